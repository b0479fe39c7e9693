/*
 * Builds the readable run report of a remote-management run from a snapshot of its run record, and
 * rates how the run's deliveries went. GetStatisticsRemoteManagement() takes one snapshot and
 * hands it to four section builders that only read it. It then writes every section back into the
 * record, empty ones included. RemoteManagementDeliveryResult() rates the replies and the
 * scheduled mailings separately and returns the greater of the two ratings by the order of
 * DeliveryResult.
 */
#include "engines/remote_management/run_report.h"

#include "engines/delivery_outcome.h"
#include "engines/remote_management/remote_management_keys.h"
#include "engines/send_mailing/mailing_statistics.h"
#include "platform/app_state.h"
#include "platform/shared_dictionary.h"
#include "platform/ticks.h"
#include "remote/command_mail_data.h"
#include "texts/composition.h"
#include "texts/say_threads.h"

#include <QVariantMap>

#include <algorithm>

namespace Mails {
namespace {

using namespace zelt::engines::remote_management;
namespace counter = zelt::remote::counter;

// A subject longer than this many characters is cut in the mailing line.
constexpr qsizetype kSubjectCharacters = 50;
const QString kLineEnd = QStringLiteral("\n");

// A value of the snapshot as a whole number, or fallback when the key is absent.
qint64 number(const QVariantMap &values, const QString &key, qint64 fallback = 0)
{
    const auto found = values.constFind(key);
    // A present value that is not a number converts to 0, not to fallback; fallback applies only
    // to an absent key.
    return found == values.cend() ? fallback : found->toLongLong();
}

QString section1(const QVariantMap &values)
{
    const qint64 total = number(values, Key::InboxTotalMessages);
    // A negative total hides section 1 altogether; a total of zero shows only the empty-inbox
    // sentence, without counters.
    if (total < 0)
        return {};
    if (total == 0)
        return SayThreads::InfoRemoteManagementInboxEmpty();
    // The number of the mail in hand: 1 before the first one is counted, all processed from the last on;
    // an intake whose writes were rolled back processed none of them.
    QString text =
        values.contains(Key::CommandMailsLeftFlag) ? SayThreads::InfoRemoteManagementCommandMailsLeft()
        : number(values, Key::InboxMessagesProcessed) != total
            ? zelt::texts::countingLine(SayThreads::InfoRemoteManagementCurrentlyProcessingCommandMail(),
                                        number(values, Key::InboxMessagesProcessed, 1), total)
            : SayThreads::InfoRemoteManagementAllCommandMailsProcessed();
    // Counters absent from the snapshot read 0, so every counter line is shown even before the
    // intake has counted anything.
    text += kLineEnd + SayThreads::InfoRemoteManagementRequestingSubscriptions() + u' ' +
            QString::number(number(values, counter::RequestSubscriptions));
    text += kLineEnd + SayThreads::InfoRemoteManagementRequestingRemovals() + u' ' +
            QString::number(number(values, counter::RequestRemovals));
    text += kLineEnd + zelt::texts::optConfirmationsLine(number(values, counter::OptInRequests),
                                                         number(values, counter::OptOutRequests));
    text += kLineEnd + zelt::texts::failedActionsLine(number(values, counter::ReturnedMessages),
                                                      number(values, counter::UnknownMessages),
                                                      number(values, counter::SecurityAlerts));
    return text;
}

QString section2(const QVariantMap &values)
{
    // This switch is read from the configuration, not the snapshot, so turning scheduled mailings
    // off while a run is shown changes this section at the next call.
    if (!App::ConfigDetails().boolean(QStringLiteral("ScheduledRedidazaStatus"), false))
        return SayThreads::InfoRemoteManagementScheduledRedidazaDisabled();
    const int status = int(number(values, Key::Status));
    const bool looking = values.contains(Key::LookingForScheduledRedidazaFlag);
    QString text;
    // The "preparing" sentence shows only while the search flag is set and the status is the
    // scheduled-search or the next-scheduled stage.
    if (looking && (status == kStatusScheduledSearch || status == kStatusNextScheduled))
        text = SayThreads::InfoRemoteManagementPreparingScheduledRedidaza();
    // This test comes after the "preparing" test, so "no scheduled mailing" wins when both hold;
    // when neither holds, the section stays empty.
    if ((looking && values.contains(Key::NoScheduledRedidazaFlag)) ||
        values.contains(Key::ScheduledRedidazaSearchAlreadyDoneFlag))
        text = SayThreads::InfoRemoteManagementNoScheduledRedidaza();
    return text;
}

QString section3(const QVariantMap &values)
{
    // No section appears until the reply phase has set its flag, whatever the counters say.
    if (!values.contains(Key::SendingCommandMailRepliesFlag))
        return {};
    QString text;
    // A missing pending count reads -1, so the counting line shows until the phase stores a count
    // of 0. For example, 3 pending of 5 passes 3 and 5 to countingLine().
    if (number(values, Key::StatsCommandMailsPending, -1) != 0) {
        text = zelt::texts::countingLine(SayThreads::InfoRemoteManagementCurrentlySendingCommandMail(),
                                         number(values, Key::StatsCommandMailsPending),
                                         number(values, Key::StatsCommandMailsTotal));
    } else {
        // "Sent" only when the server took them all.
        switch (zelt::engines::deliveryResult(number(values, Key::StatsCommandMailsSuccess),
                                              number(values, Key::StatsCommandMailsFailed))) {
        case zelt::engines::DeliveryResult::Delivered:
            text = SayThreads::InfoRemoteManagementAllCommandMailRepliesSent();
            break;
        case zelt::engines::DeliveryResult::PartlyDelivered:
            text = SayThreads::InfoRemoteManagementCommandMailRepliesRefused();
            break;
        case zelt::engines::DeliveryResult::NotDelivered:
            text = SayThreads::InfoRemoteManagementNoCommandMailReplyDelivered();
            break;
        }
    }
    text += kLineEnd + SayThreads::InfoRedidazAuccessfullySentMessages() + u' ' +
            QString::number(number(values, Key::StatsCommandMailsSuccess));
    text += kLineEnd + SayThreads::InfoMailingFailedMessages() + u' ' +
            QString::number(number(values, Key::StatsCommandMailsFailed));
    text += kLineEnd + SayThreads::InfoRemoteManagementExpiredMessages() + u' ' +
            QString::number(number(values, Key::StatsCommandMailsExpired));
    // This is the last server refusal as the sending phase stored it; an absent key passes an
    // empty text.
    text += zelt::texts::lastRefusalLine(values.value(zelt::engines::kLastServerRefusalKey).toString());
    return text;
}

// The subject as the mailing line shows it; characters are counted, not UTF-16 units.
QString subjectPart(const QString &subject)
{
    // toUcs4() counts a character outside the Basic Multilingual Plane as one character, so a
    // surrogate pair is never split at the cut.
    const QList<uint> characters = subject.toUcs4();
    if (characters.size() <= kSubjectCharacters)
        return subject + QStringLiteral(" -> ");
    // A 60-character subject keeps its first 50 characters and gains "... -> ", while a subject of
    // exactly 50 characters is shown whole.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), kSubjectCharacters) +
           QStringLiteral("... -> ");
}

QString section4(const QVariantMap &values)
{
    QString text;
    // The mailing line shows only once a mailing has started (its start time is stored) and only
    // when the search did not flag that there were none.
    if (!values.contains(Key::NoScheduledRedidazaFlag) && values.contains(Key::ScheduledRedidazaStartTime)) {
        const qint64 elapsed = zelt::platform::ticks() - number(values, Key::ScheduledRedidazaStartTime);
        text = SayThreads::InfoMailing() + u' ' + subjectPart(values.value(Key::Subject).toString()) +
               mailingSizeText(quint64(std::max<qint64>(0, number(values, Key::RedidazAize)))) + kLineEnd +
               kLineEnd;
        text += SayThreads::InfoMailingRecipientsTotal() + u' ' +
                QString::number(number(values, Key::StatsRecipientsTotal)) + QStringLiteral(" | ") +
                SayThreads::InfoElapsedTime() + u' ' + elapsedTimeText(elapsed) + kLineEnd;
        text += SayThreads::InfoRedidazAuccessfullySentMessages() + u' ' +
                QString::number(number(values, Key::StatsRecipientsSuccess)) + kLineEnd;
        text += SayThreads::InfoMailingFailedMessages() + u' ' +
                QString::number(number(values, Key::StatsRecipientsFailed));
        if (const qint64 leftOut = number(values, Key::StatsRecipientsLeftOut); leftOut > 0)
            text += kLineEnd + SayThreads::InfoMailingRecipientsLeftOut().arg(leftOut);
    }
    // Once the run is complete with at least one scheduled mailing, this summary replaces the
    // mailing line built above. A missing total reads -1 and keeps the mailing line.
    const qint64 total = number(values, Key::TotalScheduledRedidaza, -1);
    if (number(values, Key::Status) == kStatusComplete && total > 0) {
        text = zelt::texts::scheduledMailingsProcessedLine(total);
        // "Processed" is not "delivered": refusals are counted, and a mailing nobody got is named.
        const qint64 refused = number(values, Key::ScheduledRedidazaRecipientsFailed);
        if (refused > 0)
            text += kLineEnd + SayThreads::InfoRedidazAuccessfullySentMessages() + u' ' +
                    QString::number(number(values, Key::ScheduledRedidazaRecipientsSuccess)) + kLineEnd +
                    SayThreads::InfoMailingFailedMessages() + u' ' + QString::number(refused);
        if (const qint64 leftOut = number(values, Key::ScheduledRedidazaRecipientsLeftOut); leftOut > 0)
            text += kLineEnd + SayThreads::InfoMailingRecipientsLeftOut().arg(leftOut);
        if (number(values, Key::ScheduledRedidazaNotDelivered) > 0)
            text += kLineEnd + SayThreads::InfoMailingNotDelivered();
    }
    return text;
}

} // namespace

zelt::engines::DeliveryResult RemoteManagementDeliveryResult(const QVariantMap &values)
{
    using zelt::engines::DeliveryResult;
    // Replies and mailings are rated separately; a single mailing that nobody got makes the
    // mailings NotDelivered, whatever the recipient counts say.
    const DeliveryResult replies = zelt::engines::deliveryResult(
        number(values, Key::StatsCommandMailsSuccess), number(values, Key::StatsCommandMailsFailed));
    const DeliveryResult mailings =
        number(values, Key::ScheduledRedidazaNotDelivered) > 0
            ? DeliveryResult::NotDelivered
            : zelt::engines::deliveryResult(number(values, Key::ScheduledRedidazaRecipientsSuccess),
                                            number(values, Key::ScheduledRedidazaRecipientsFailed));
    // std::max returns the larger enum value, so the ranking rests on the order in which
    // DeliveryResult declares its values.
    return std::max(replies, mailings);
}

QString GetStatisticsRemoteManagement(zelt::platform::SharedDictionary &run)
{
    const QVariantMap values = run.snapshot();
    if (!values.contains(Key::InboxTotalMessages))
        return SayThreads::InfoRemoteManagementRetrievingMails();

    // All four sections are built from the same snapshot before any is written back, so storing a
    // StatisticsPart key cannot change what a later section reads.
    const QString sections[] = {section1(values), section2(values), section3(values), section4(values)};
    const QString keys[] = {Key::StatisticsPart1, Key::StatisticsPart2, Key::StatisticsPart3,
                            Key::StatisticsPart4};
    QString report;
    for (int part = 0; part < 4; ++part) {
        // Every section is stored, empty ones too, so a section that has gone empty clears the
        // text an earlier call stored.
        run.set(keys[part], sections[part]);
        if (!sections[part].isEmpty())
            report += sections[part] + kLineEnd + kLineEnd;
    }
    return report;
}

} // namespace Mails
