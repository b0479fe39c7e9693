/*
 * Helpers shared by the command-mail branches: selects that keep a failed query's reason as text,
 * the subject forms and their match options, collecting error texts in a mail's data, raising run
 * counters, and reading the sender's cleaned address.
 */
#include "remote/command_mail_steps.h"

#include "mail/email_address_cleanup.h"
#include "platform/mail/mail_reader.h"
#include "platform/shared_dictionary.h"
#include "remote/command_mail_data.h"
#include "storage/sql/connection.h"

namespace zelt::remote::detail {
namespace {

// A From header is one line of a few hundred characters; a longer one is cut before the search, whose
// cost grows faster than its length on hostile input.
constexpr qsizetype kMaxSenderTextLength = 4096;

} // namespace

std::optional<sql::RecordSet> select(QString &databaseError, sql::Connection &connection,
                                     const QString &statement, const QVariantList &values)
{
    sql::RecordSet rows = connection.select(statement, values);
    if (connection.hasError()) {
        // Only the first failure's text is kept, so a later failed select does not replace the
        // reason the engine reports.
        if (databaseError.isEmpty())
            databaseError = QStringLiteral("DB engine error... ") + QString::number(connection.errorCode()) +
                            QStringLiteral(": ") + connection.errorMessage();
        return std::nullopt;
    }
    return rows;
}

std::optional<sql::RecordSet> select(MailRun &run, sql::Connection &connection, const QString &statement,
                                     const QVariantList &values)
{
    return select(run.databaseError, connection, statement, values);
}

const std::array<SubjectForm, 6> &subjectForms()
{
    // The subscription form's third group takes what follows the language up to the line's end,
    // the profile tail the subscription branch splits into nine fields.
    static const std::array<SubjectForm, 6> forms{{
        {kind::RequestSubscription,
         R"(Action:\*RequestSubscription\*\*List:\*(.+)\*\*Language:\*(.+)\*(.*)$)"},
        {kind::RequestRemoval1, R"(Action:\*RequestRemoval\*\*List:\*(.+)\*\*Language:\*(.+)\*)"},
        {kind::RequestRemoval2, R"(Subscriber:\*(.+)\*\*Action:\*RemovalLink\*\*List:\*(.+)\*)"},
        {kind::OptInRequest, R"(Subscriber:\*(.+)\*\*Action:\*OptInConfirmation\*\*List:\*(.+)\*)"},
        {kind::OptOutRequest, R"(Subscriber:\*(.+)\*\*Action:\*OptOutConfirmation\*\*List:\*(.+)\*)"},
        {kind::ReturnedMail,
         "(undelivered mail)|(returned to sender)|(back to sender)|(undeliver)|(unzustellbar)|"
         "(fehlgeschlagen)"},
    }};
    return forms;
}

platform::RegexOptions recognitionOptions()
{
    platform::RegexOptions options;
    // Non-greedy, so each (.+) stops at the first place the rest of the form matches:
    // "List:*News**Language:*en*" gives the list "News".
    options.greedy = false;
    options.multiline = true;
    return options;
}

void recordError(QVariantMap &data, const QString &text, bool unsafe)
{
    data.insert(key::ErrorFlag, true);
    if (unsafe)
        data.insert(key::UnsafeErrorFlag, true);
    // Texts accumulate in order: errors A then B leave "A\nB\n".
    data.insert(key::ErrorMessage, data.value(key::ErrorMessage).toString() + text + QLatin1Char('\n'));
}

void raiseCounter(platform::SharedDictionary &run, const QString &key)
{
    run.set(key, run.integer(key) + 1);
}

QString senderAddress(const platform::mail::MailContent &message)
{
    // The raw header is cut before decoding, so a character split at the cut becomes a replacement
    // character.
    return Mails::EMailAddressCleanup(QString::fromUtf8(message.rawFrom.left(kMaxSenderTextLength)));
}

bool isTrueText(const QString &value)
{
    // Case is ignored ("true" and "True" count), but any other text, "1" included, is false.
    return value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

void countMail(MailRun &run, const QString &kindCounter)
{
    // A mail that collected an error is counted as unknown instead of its kind, so each passing
    // mail raises exactly one counter.
    raiseCounter(run.run, run.data.contains(key::ErrorFlag) ? counter::UnknownMessages : kindCounter);
}

} // namespace zelt::remote::detail
