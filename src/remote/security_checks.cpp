#include "remote/command_mail.h"

#include "mail/confirmation_token.h"
#include "platform/app_state.h"
#include "platform/mail/mail_reader.h"
#include "platform/regex.h"
#include "platform/shared_dictionary.h"
#include "remote/command_mail_data.h"
#include "remote/command_mail_steps.h"
#include "storage/database_set.h"
#include "storage/mail_address.h"
#include "storage/subscriptions.h"

#include <QStringList>

using zelt::platform::Regex;
using zelt::platform::RegexOptions;
namespace remote = zelt::remote;
namespace key = zelt::remote::key;

namespace {

// Check 1: an entry of the declined-domains list found anywhere in the address, letter case ignored.
// The entries are taken literally; an empty entry (a stray separator) declines nothing.
bool atDeclinedDomain(const QString &recipient)
{
    RegexOptions options;
    options.greedy = false;
    for (const QString &entry : App::DeclinedMailDomains()) {
        if (Regex(zelt::platform::escape(entry), options).matches(recipient))
            return true;
    }
    return false;
}

// Check 3: the system's own addresses, letter case ignored. An empty own address equals an empty
// recipient.
bool isOwnAddress(const QString &recipient)
{
    for (const char *setting :
         {"SystemMailAccountAddress", "AdminEMailAddress", "CopiesOfCommandMailRepliesRecipient"}) {
        if (recipient.compare(App::ConfigDetails().text(QString::fromLatin1(setting)), Qt::CaseInsensitive) ==
            0)
            return true;
    }
    return false;
}

// Check 5, for opt-in and opt-out confirmations: the subject carries the token of the pending entry,
// "…**List:*<list>**Token:*<token>*". The From header proves nothing, so only the receiver of the
// confirmation request can complete it. Nothing after a failed select.
std::optional<bool> carriesValidToken(const QVariantMap &data, zelt::storage::DatabaseSet &databases,
                                      QString &databaseError)
{
    const QString kind = data.value(key::CommandMail).toString();
    const bool optIn = kind == remote::kind::OptInRequest;
    const QString subject = data.value(key::Subject).toString();
    zelt::platform::RegexMatch line;
    for (const remote::detail::SubjectForm &form : remote::detail::subjectForms()) {
        if (form.kind == kind)
            line =
                Regex(QString::fromLatin1(form.pattern), remote::detail::recognitionOptions()).match(subject);
    }
    if (!line.hasMatch())
        return false;
    const zelt::platform::RegexMatch token =
        Regex(QStringLiteral(R"(^\*Token:\*([^*]+)\*)")).match(subject.mid(line.capturedEnd(0)));
    if (!token.hasMatch())
        return false;

    const QString recipient = data.value(key::Recipient).toString();
    const QString list = data.value(key::MailingList).toString();
    const QString state = optIn ? zelt::storage::kSubscriptionOptIn : zelt::storage::kSubscriptionOptOut;
    const QString action = QLatin1StringView(optIn ? zelt::mail::kOptInConfirmationAction
                                                   : zelt::mail::kOptOutConfirmationAction);
    // The token ignores the letter case of the address, and so does the search for its pending entry.
    auto rows = remote::detail::select(
        databaseError, databases.userProfiles(),
        QStringLiteral("SELECT SubscribedLists FROM UserProfiles WHERE ") + zelt::storage::kProfileByAddress,
        {recipient});
    if (!rows)
        return std::nullopt;
    for (; !rows->eof(); rows->next()) {
        const auto entry =
            zelt::storage::SubscriptionList::parse(rows->field(QStringLiteral("SubscribedLists"))).find(list);
        if (entry && entry->state == state &&
            zelt::mail::verifyConfirmationToken(recipient, list, action, entry->date, token.captured(1)))
            return true;
    }
    return false;
}

} // namespace

namespace RemoteManagement {

CommandMailVerdict CommandMailSecurityChecks(const zelt::platform::mail::MailContent &message,
                                             const QVariantMap &data, zelt::storage::DatabaseSet &databases,
                                             zelt::platform::SharedDictionary &run, QString *databaseError)
{
    const QString recipient = data.value(key::Recipient).toString();
    const QString kind = data.value(key::CommandMail).toString();

    // The checks run in this order and the first that fails refuses the mail.
    bool refused = atDeclinedDomain(recipient);
    if (!refused) {
        QString error;
        const auto blocked = remote::detail::select(
            error, databases.userProfiles(),
            QStringLiteral("SELECT EMailAddress FROM UserProfiles WHERE ") + zelt::storage::kProfileByAddress +
                QStringLiteral(" AND ProfileStatus = 'BLOCKED' LIMIT 1"),
            {recipient});
        if (!blocked) {
            if (databaseError)
                *databaseError = error;
            return CommandMailVerdict::DatabaseError;
        }
        refused = !blocked->eof();
    }
    refused = refused || isOwnAddress(recipient);
    // A returned mail comes from a mail server, not from the subscriber; every other command must come
    // from the address it concerns.
    if (!refused && kind.compare(remote::kind::ReturnedMail, Qt::CaseInsensitive) != 0)
        refused = recipient.compare(remote::detail::senderAddress(message), Qt::CaseInsensitive) != 0;

    const bool confirmation = kind == remote::kind::OptInRequest || kind == remote::kind::OptOutRequest;
    if (!refused && confirmation) {
        QString error;
        const std::optional<bool> valid = carriesValidToken(data, databases, error);
        if (!valid) {
            if (databaseError)
                *databaseError = error;
            return CommandMailVerdict::DatabaseError;
        }
        refused = !*valid;
    }

    if (refused) {
        remote::detail::raiseCounter(run, remote::counter::SecurityAlerts);
        return CommandMailVerdict::Refused;
    }
    return CommandMailVerdict::Accepted;
}

} // namespace RemoteManagement
