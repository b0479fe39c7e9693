#pragma once

// The steps that every branch of the command-mail recognition shares. Internal to zelt_remote.

#include "platform/regex.h"
#include "remote/command_mail.h"
#include "storage/sql/record_set.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <optional>

namespace zelt::sql {
class Connection;
}

namespace zelt::remote::detail {

// A command subject line or the bounce words: the kind it gives and its pattern.
struct SubjectForm
{
    const QString &kind;
    const char *pattern;
};

// The six subject forms in the order of the search: the first that matches anywhere in the decoded
// subject decides the kind.
const std::array<SubjectForm, 6> &subjectForms();

// The options of the recognition's expression: shortest matches, "$" at each line end, letter case
// ignored and "." stopping at a line end as always.
platform::RegexOptions recognitionOptions();

// One mail on its way through the recognition.
struct MailRun
{
    const platform::mail::MailContent &message;
    QVariantMap &data;
    storage::DatabaseSet &databases;
    platform::SharedDictionary &run;
    // The first failed select, "DB engine error... <code>: <message>"; empty while all went well.
    QString databaseError;
};

// The rows of a select with bound values; nothing, with run.databaseError set, when it fails (or the
// connection's transaction already carries an error, which dooms the engine's run anyway).
std::optional<sql::RecordSet> select(MailRun &run, sql::Connection &connection, const QString &statement,
                                     const QVariantList &values);
// The same for the security checks, which get the pieces rather than a MailRun.
std::optional<sql::RecordSet> select(QString &databaseError, sql::Connection &connection,
                                     const QString &statement, const QVariantList &values);

// The error step: "ErrorFlag", "UnsafeErrorFlag" when unsafe, and text with a line end appended to
// "ErrorMessage".
void recordError(QVariantMap &data, const QString &text, bool unsafe);

// Reads the integer under key, adds one and stores the sum.
void raiseCounter(platform::SharedDictionary &run, const QString &key);

// The cleaned sender address of the mail (Mails::EMailAddressCleanup of its From text).
QString senderAddress(const platform::mail::MailContent &message);

// Text Booleans of the list and language tables: "TRUE" in any letter case is true, anything else false.
bool isTrueText(const QString &value);

// The counter step: the kind's counter, or "CommandMailsUnknownMessages" when "ErrorFlag" is present.
void countMail(MailRun &run, const QString &kindCounter);

// The branches of the kinds. Each receives the match of its subject pattern (none for unknown mails)
// and the options of the recognition's expression, and ends with the security checks and the counter
// step.
RemoteManagement::CommandMailVerdict requestSubscription(MailRun &run, const platform::RegexMatch &match,
                                                         const platform::RegexOptions &options);
RemoteManagement::CommandMailVerdict requestRemoval(MailRun &run, const platform::RegexMatch &match,
                                                    bool sentBySubscriber);
RemoteManagement::CommandMailVerdict confirmation(MailRun &run, const platform::RegexMatch &match,
                                                  bool optIn);
RemoteManagement::CommandMailVerdict returnedMail(MailRun &run, const platform::RegexOptions &options);
RemoteManagement::CommandMailVerdict unknownMail(MailRun &run);

} // namespace zelt::remote::detail
