// The branches of the command-mail recognition, one per kind: subscription requests, removal requests,
// opt-in and opt-out confirmations, returned and unknown mails.

#include "platform/mail/mail_reader.h"
#include "remote/command_mail_data.h"
#include "remote/command_mail_steps.h"
#include "storage/database_set.h"
#include "storage/mail_address.h"
#include "storage/subscriptions.h"
#include "texts/say_threads.h"

using RemoteManagement::CommandMailVerdict;
using zelt::platform::Regex;
using zelt::platform::RegexMatch;
using zelt::platform::RegexOptions;

namespace zelt::remote::detail {
namespace {

// The bodies of a bounce are the first 50 lines of a mail; more than this is not searched for the
// returned address (lines of a bounce stay far below it).
constexpr qsizetype kMaxBounceTextLength = 256 * 1024;

const QString kSelectProfile =
    QStringLiteral("SELECT EMailAddress FROM UserProfiles WHERE ") + storage::kProfileByAddress +
    QStringLiteral(" LIMIT 1");
const QString kSelectSubscriptions =
    QStringLiteral("SELECT SubscribedLists FROM UserProfiles WHERE ") + storage::kProfileByAddress;

// Whether a profile exists for the address; nothing after a failed select.
std::optional<bool> profileExists(MailRun &run, const QString &address)
{
    const auto rows = select(run, run.databases.userProfiles(), kSelectProfile, {address});
    if (!rows)
        return std::nullopt;
    return !rows->eof();
}

// Whether the list is closed to command mails: missing, or internal. Nothing after a failed select.
std::optional<bool> listUnusable(MailRun &run, const QString &label)
{
    const auto rows =
        select(run, run.databases.mailingLists(),
               QStringLiteral("SELECT Label,InternalList FROM Lists WHERE Label = ? LIMIT 1"), {label});
    if (!rows)
        return std::nullopt;
    return rows->eof() || isTrueText(rows->field(QStringLiteral("InternalList")));
}

// Drops "Language" when no language has the label; nothing after a failed select.
bool dropUnknownLanguage(MailRun &run)
{
    const auto rows = select(run, run.databases.mailingLanguages(),
                             QStringLiteral("SELECT Label FROM Languages WHERE Label = ? LIMIT 1"),
                             {run.data.value(key::Language).toString()});
    if (!rows)
        return false;
    if (rows->eof())
        run.data.remove(key::Language);
    return true;
}

// Whether a profile of the address has an entry of the list (in the given state; any state when state
// is empty). The entry must name the list exactly: "News" is not satisfied by "Newsletter" or "MyNews".
std::optional<bool> hasSubscription(MailRun &run, const QString &address, const QString &label,
                                    const QString &state)
{
    auto rows = select(run, run.databases.userProfiles(), kSelectSubscriptions, {address});
    if (!rows)
        return std::nullopt;
    for (; !rows->eof(); rows->next()) {
        const auto entry =
            storage::SubscriptionList::parse(rows->field(QStringLiteral("SubscribedLists"))).find(label);
        if (entry && (state.isEmpty() || entry->state == state))
            return true;
    }
    return false;
}

// The security checks, then the counter step. Accepted lets the recognition go on to the language
// fallback.
CommandMailVerdict finish(MailRun &run, const QString &kindCounter)
{
    const CommandMailVerdict verdict = RemoteManagement::CommandMailSecurityChecks(
        run.message, run.data, run.databases, run.run, &run.databaseError);
    if (verdict != CommandMailVerdict::Accepted)
        return verdict;
    countMail(run, kindCounter);
    return CommandMailVerdict::Accepted;
}

} // namespace

CommandMailVerdict requestSubscription(MailRun &run, const RegexMatch &match, const RegexOptions &options)
{
    run.data.insert(key::Recipient, senderAddress(run.message));
    run.data.insert(key::MailingList, match.captured(1));
    run.data.insert(key::Language, match.captured(2));
    const QString recipient = run.data.value(key::Recipient).toString();

    // A new address: the task creates its profile, from the profile tail when one came with the request.
    const std::optional<bool> known = profileExists(run, recipient);
    if (!known)
        return CommandMailVerdict::DatabaseError;
    if (!*known) {
        run.data.insert(key::CreateNewUserProfileFlag, true);
        const QString tail = match.captured(3);
        if (!tail.isEmpty()) {
            const RegexMatch fields =
                Regex(QStringLiteral(R"(\|(.*)\|(.*)\|(.*)\|(.*)\|(.*)\|(.*)\|(.*)\|(.*)\|(.*)\|)"), options)
                    .match(tail);
            for (int field = 1; fields.hasMatch() && field <= 9; ++field) {
                if (!fields.captured(field).isEmpty())
                    run.data.insert(key::profileData(field), fields.captured(field));
            }
        }
    }

    const std::optional<bool> unusable = listUnusable(run, run.data.value(key::MailingList).toString());
    if (!unusable)
        return CommandMailVerdict::DatabaseError;
    if (*unusable) {
        recordError(run.data, SayThreads::ErrorRemoteManagementNoSuchMailingList(),
                    run.data.contains(key::CreateNewUserProfileFlag));
    }

    if (!dropUnknownLanguage(run))
        return CommandMailVerdict::DatabaseError;
    return finish(run, counter::RequestSubscriptions);
}

CommandMailVerdict requestRemoval(MailRun &run, const RegexMatch &match, bool sentBySubscriber)
{
    // The first form comes from the subscriber himself; the second names him in the subject.
    run.data.insert(key::Recipient, sentBySubscriber ? senderAddress(run.message) : match.captured(1));
    run.data.insert(key::MailingList, sentBySubscriber ? match.captured(1) : match.captured(2));
    if (sentBySubscriber)
        run.data.insert(key::Language, match.captured(2));
    const QString recipient = run.data.value(key::Recipient).toString();
    const QString list = run.data.value(key::MailingList).toString();

    // Every check runs whatever the earlier ones found, so one mail can collect several texts.
    const std::optional<bool> known = profileExists(run, recipient);
    if (!known)
        return CommandMailVerdict::DatabaseError;
    if (!*known)
        recordError(run.data, SayThreads::ErrorRemoteManagementNoSuchUserProfile(), true);

    const std::optional<bool> unusable = listUnusable(run, list);
    if (!unusable)
        return CommandMailVerdict::DatabaseError;
    if (*unusable)
        recordError(run.data, SayThreads::ErrorRemoteManagementNoSuchMailingList(), false);

    const std::optional<bool> subscribed = hasSubscription(run, recipient, list, QString());
    if (!subscribed)
        return CommandMailVerdict::DatabaseError;
    if (!*subscribed)
        recordError(run.data, SayThreads::ErrorRemoteManagementIllogicalAction(), false);

    if (sentBySubscriber && !dropUnknownLanguage(run))
        return CommandMailVerdict::DatabaseError;
    return finish(run, counter::RequestRemovals);
}

CommandMailVerdict confirmation(MailRun &run, const RegexMatch &match, bool optIn)
{
    run.data.insert(key::Recipient, match.captured(1));
    run.data.insert(key::MailingList, match.captured(2));
    const QString recipient = match.captured(1);
    const QString list = match.captured(2);

    const std::optional<bool> known = profileExists(run, recipient);
    if (!known)
        return CommandMailVerdict::DatabaseError;
    if (!*known)
        recordError(run.data, SayThreads::ErrorRemoteManagementNoSuchUserProfile(), true);

    const std::optional<bool> unusable = listUnusable(run, list);
    if (!unusable)
        return CommandMailVerdict::DatabaseError;
    if (*unusable)
        recordError(run.data, SayThreads::ErrorRemoteManagementNoSuchMailingList(), false);

    const std::optional<bool> pending = hasSubscription(
        run, recipient, list, optIn ? storage::kSubscriptionOptIn : storage::kSubscriptionOptOut);
    if (!pending)
        return CommandMailVerdict::DatabaseError;
    if (!*pending)
        recordError(run.data, SayThreads::ErrorRemoteManagementIllogicalAction(), false);

    return finish(run, optIn ? counter::OptInRequests : counter::OptOutRequests);
}

CommandMailVerdict returnedMail(MailRun &run, const RegexOptions &options)
{
    // The bounce names the address that failed in its body; the first address there is it.
    RegexOptions greedy = options;
    greedy.greedy = true;
    const QString bodies = (run.message.plainBody + run.message.htmlBody).left(kMaxBounceTextLength);
    const RegexMatch found =
        Regex(QStringLiteral(R"(\b()") + zelt::storage::kLocalPartClass +
                  QStringLiteral(R"(+@[a-z0-9\.\-_]+\.{1}[a-z0-9\.\-_]+)\b)"),
              greedy)
            .match(bodies);
    run.data.insert(key::Recipient, found.hasMatch() ? found.captured(1) : senderAddress(run.message));

    const std::optional<bool> known = profileExists(run, run.data.value(key::Recipient).toString());
    if (!known)
        return CommandMailVerdict::DatabaseError;
    if (!*known)
        recordError(run.data, SayThreads::ErrorRemoteManagementNoSuchUserProfile(), true);

    return finish(run, counter::ReturnedMessages);
}

CommandMailVerdict unknownMail(MailRun &run)
{
    run.data.insert(key::Recipient, senderAddress(run.message));

    // Here the security checks come before the profile check.
    const CommandMailVerdict verdict = RemoteManagement::CommandMailSecurityChecks(
        run.message, run.data, run.databases, run.run, &run.databaseError);
    if (verdict != CommandMailVerdict::Accepted)
        return verdict;

    const std::optional<bool> known = profileExists(run, run.data.value(key::Recipient).toString());
    if (!known)
        return CommandMailVerdict::DatabaseError;
    if (!*known)
        recordError(run.data, SayThreads::ErrorRemoteManagementNoSuchUserProfile(), true);

    raiseCounter(run.run, counter::UnknownMessages);
    return CommandMailVerdict::Accepted;
}

} // namespace zelt::remote::detail
