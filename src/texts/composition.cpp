/*
 * Builds the program's user-facing texts from the localised strings of Say1, SayProject,
 * SayConfiguration and SayThreads: quit questions, status and progress lines, statistics blocks,
 * menu entries and captions. Most functions join fixed strings with numbers. The statistics texts
 * instead split a translated template into pieces with a pattern and let interleave() place the
 * values between them. Counts stored as text are read with leadingNumber(); shares use the
 * rounding wholePercent() or the truncating archiveSentPercentage(). Nothing is kept between calls
 * apart from function-local statics: two compiled patterns and the month table.
 */
#include "texts/composition.h"

#include "platform/regex.h"
#include "texts/say1.h"
#include "texts/say_configuration.h"
#include "texts/say_project.h"
#include "texts/say_threads.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zelt::texts {

namespace {

// These are what the composed texts join with: a line end, the five-space indent of sub-lines, and
// the single space between words and numbers.
const QString kLineEnd = QStringLiteral("\n");
const QString kIndent = QStringLiteral("     ");
const QString kBlank = QStringLiteral(" ");

// Plain digits without group separators, so 12345 stays 12345 whatever the locale.
QString number(qint64 value)
{
    return QString::number(value);
}

// A share in whole percent, rounded to the nearest whole number (halves away from zero).
qint64 wholePercent(double part, double whole)
{
    // Callers keep whole above zero. For example, 2 of 3 gives 66.67 and so 67, and 1 of 8 gives
    // 12.5 and so 13.
    return std::llround(part * 100.0 / whole);
}

// A stored count read as a number: its leading number, 0 when it starts with none (so "" is 0).
double leadingNumber(const QString &text)
{
    // Optional leading blanks and sign, then digits with an optional fraction, or a fraction
    // alone: "  42 sent" reads 42, "-3.5x" reads -3.5, ".5" reads 0.5 and "abc" reads 0. The
    // pattern is compiled once and kept.
    static const platform::Regex leading(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const platform::RegexMatch match = leading.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

// At most two decimals without trailing zeros and without a lone decimal sign, like the pattern "0.##".
QString upToTwoDecimals(double value, QLocale locale)
{
    // Grouping is turned off on this copy of the locale, so 1234.5 shows no thousands separator;
    // fixed notation with two decimals gives the text that is then trimmed.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', 2);
    const QString point = locale.decimalPoint();
    // Zeros are chopped only when a decimal sign is present, so "100" keeps its zeros, while
    // "2.50" becomes "2.5" and "3.00" becomes "3".
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

// The template's pieces put between the values, in the template's order.
QString interleave(const QStringList &pieces, const QStringList &values, bool startsWithValue)
{
    // The pieces drive the loop: values beyond the piece count are dropped, and pieces beyond the
    // value count stand alone. With pieces A, B, C and values 1, 2, the result is "1A2BC" when
    // starting with a value and "A1B2C" otherwise.
    QString result;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (startsWithValue && i < values.size())
            result += values.at(i);
        result += pieces.at(i);
        if (!startsWithValue && i < values.size())
            result += values.at(i);
    }
    return result;
}

} // namespace

QString singularOrPlural(qint64 value, const QString &singular, const QString &plural)
{
    // Only exactly 1 takes the singular; 0 and negative counts read as plural.
    return value == 1 ? singular : plural;
}

QuitQuestion runningTasksQuestion(const RunningEngines &running)
{
    QuitQuestion question;
    // The message always opens with the general sentence and gains one line per running engine.
    // ask is true only when at least one engine runs, so the caller can skip the question
    // otherwise.
    question.message = SayProject::ThreadRunningMessage() + kLineEnd;
    if (running.remoteManagement)
        question.message += SayProject::ThreadRunningRemoteManagement() + kLineEnd;
    if (running.mailing)
        question.message += SayProject::ThreadRunningRedidaza() + kLineEnd;
    if (running.dataExchange)
        question.message += SayProject::ThreadRunningDataExchange() + kLineEnd;
    question.ask = running.remoteManagement || running.mailing || running.dataExchange;
    question.headline = SayProject::ThreadRunningHeadline();
    question.goAheadCaption = SayProject::ButtonAbortThreadsYes();
    question.abandonCaption = SayProject::ButtonAbortThreadsNo();
    return question;
}

QuitQuestion unsavedChangesQuestion(const UnsavedPages &unsaved)
{
    // Pairs each page's flag with the getter of its line; this table fixes the order in which
    // unsaved pages are listed.
    const struct
    {
        bool flag;
        QString (*item)(const QString &);
    } pages[] = {
        {unsaved.mailing, &SayProject::UnsavedActionMailing},
        {unsaved.userProfiles, &SayProject::UnsavedActionUserProfiles},
        {unsaved.lists, &SayProject::UnsavedActionLists},
        {unsaved.languages, &SayProject::UnsavedActionLanguages},
        {unsaved.templates, &SayProject::UnsavedActionTemplates},
        {unsaved.scheduler, &SayProject::UnsavedActionScheduler},
    };
    QuitQuestion question;
    question.message = SayProject::UnsavedActionsMessage() + kLineEnd;
    for (const auto &page : pages) {
        if (page.flag) {
            // Each getter is given an empty text argument. ask is set only here, when at least one
            // page has unsaved changes.
            question.message += page.item(QString()) + kLineEnd;
            question.ask = true;
        }
    }
    question.headline = SayProject::WindowDiscardInputHeadline();
    question.goAheadCaption = SayProject::ButtonUnsavedActionsIgnore();
    question.abandonCaption = Say1::Cancel();
    return question;
}

QString templateSavedLine(const QString &templateLabel)
{
    return SayProject::StatusTemplateAdded() + kBlank + templateLabel;
}

QString recipientCountLine(qint64 recipients)
{
    // The count comes first, followed by the selected-recipients caption.
    return number(recipients) + kBlank + SayProject::StatusRecipientsSelected();
}

QString recipientStatusWord(RecipientGroup group)
{
    // Every group has its word; the empty text after the switch covers a value outside the
    // enumeration.
    switch (group) {
    case RecipientGroup::Succeeded:
        return Say1::Okay();
    case RecipientGroup::Pending:
        return Say1::Pending();
    case RecipientGroup::Failed:
        return Say1::Error();
    }
    return QString();
}

QString recipientGroupHeading(RecipientGroup group)
{
    // Reads as the recipients-list caption, " | ", the status caption, ": " and the group's word.
    return SayProject::RecipientsList() + QStringLiteral(" | ") + SayProject::Status() +
           QStringLiteral(": ") + recipientStatusWord(group);
}

QString fileInUseMessage(const QString &file)
{
    // The path fills the message's placeholder with the platform's separators, so on Windows its
    // slashes show as backslashes.
    return SayProject::WindowNotificationFileInUseMessage().arg(QDir::toNativeSeparators(file));
}

QString sentenceStart(const QString &reason)
{
    // Only the first character is raised to upper case and the rest keeps its case; an empty
    // reason comes back as it is.
    return reason.isEmpty() ? reason : reason.at(0).toUpper() + reason.mid(1);
}

QString profilesListsLanguagesStatistics(const ProfilesListsLanguagesCounts &counts)
{
    // Others are all profiles not counted as active, so the two indented lines add up to the
    // total.
    const qint64 p = counts.profiles;
    const qint64 a = counts.activeProfiles;
    const qint64 o = p - a;

    QString text = SayProject::OverallStatsUserProfilesOverview() + kLineEnd + kLineEnd;
    text +=
        number(p) + kBlank +
        singularOrPlural(p, SayProject::OverallStatsTotalProfile(), SayProject::OverallStatsTotalProfiles()) +
        kLineEnd;
    // Without profiles, the share, new and updated lines are left out, which also keeps
    // wholePercent from dividing by zero. The single line end keeps a blank line before the lists
    // overview.
    if (p != 0) {
        const QString ofTotal =
            QStringLiteral(" % ") + SayProject::OverallStatsOfTotalProfiles() + QStringLiteral(").");
        // Each share is rounded on its own, so 1 active profile of 8 shows 13 while the 7 others
        // show 88.
        text += kIndent + number(a) + kBlank +
                singularOrPlural(a, SayProject::OverallStatsActiveProfile(),
                                 SayProject::OverallStatsActiveProfiles()) +
                QStringLiteral(" (") + number(wholePercent(a, p)) + ofTotal + kLineEnd;
        text += kIndent + number(o) + kBlank +
                singularOrPlural(o, SayProject::OverallStatsOtherProfile(),
                                 SayProject::OverallStatsOtherProfiles()) +
                QStringLiteral(" (") + number(wholePercent(o, p)) + ofTotal + kLineEnd + kLineEnd;
        text += number(counts.newProfiles) + kBlank +
                singularOrPlural(counts.newProfiles, SayProject::OverallStatsNewProfileSince30Days(),
                                 SayProject::OverallStatsNewProfilesSince30Days()) +
                kLineEnd;
        text += number(counts.updatedProfiles) + kBlank +
                singularOrPlural(counts.updatedProfiles, SayProject::OverallStatsUpdatedProfileSince30Days(),
                                 SayProject::OverallStatsUpdatedProfilesSince30Days()) +
                kLineEnd + kLineEnd;
    } else {
        text += kLineEnd;
    }
    text += SayProject::OverallStatsListsLanguagesOverview() + kLineEnd + kLineEnd;
    // The internal-list count stands in parentheses behind the total number of lists.
    text += number(counts.lists) + kBlank +
            singularOrPlural(counts.lists, SayProject::OverallStatsTotalMailingList(),
                             SayProject::OverallStatsTotalMailingLists()) +
            QStringLiteral(" (") + number(counts.internalLists) + kBlank +
            SayProject::OverallStatsInternalLists() + QStringLiteral(").") + kLineEnd;
    // The default language's label sits between the languages count and its caption, and the block
    // ends without a line end.
    text += number(counts.languages) + kBlank +
            singularOrPlural(counts.languages, SayProject::OverallStatsLanguage(),
                             SayProject::OverallStatsLanguages()) +
            kBlank + counts.defaultLanguage + kBlank + SayProject::OverallStatsDefaultLanguage();
    return text;
}

QString remoteManagementSentence(const RemoteManagementSettings &settings)
{
    // Three cases: disabled, enabled for manual runs only, or enabled with an interval.
    if (!settings.remoteManagementStatus)
        return SayProject::RemoteManagementDisabled() + QStringLiteral(".");
    if (!settings.remoteManagementRunAtIntervals) {
        return SayProject::RemoteManagementEnabled() + QStringLiteral(" (") +
               SayProject::RemoteManagementManualExecutionOnly() + QStringLiteral(").");
    }
    // Ticks to minutes in the general number form: whole minutes without decimals, others with up to
    // seven significant digits.
    const double minutes = double(settings.remoteManagementInterval) / 60.0 / 60.0;
    // Format 'g' with seven significant digits drops an empty fraction, so 15 minutes show as "15"
    // and two and a half minutes as "2.5".
    return SayProject::RemoteManagementEnabled() + QStringLiteral(" (") +
           SayProject::RunsAutomaticallyEvery() + kBlank + QString::number(minutes, 'g', 7) + kBlank +
           SayProject::Minutes() + QStringLiteral(").");
}

QString schedulerSentence(bool scheduledRedidazaStatus)
{
    return scheduledRedidazaStatus ? SayProject::SchedulerEnabled() : SayProject::SchedulerDisabled();
}

QString subscriptionsRemoteManagementStatistics(const SubscriptionCounts &counts,
                                                const RemoteManagementSettings &settings,
                                                const QDateTime &countTime, const QLocale &locale)
{
    // Only counts.profiles decides whether the per-profile lines appear; the total number of
    // entries is shown first either way.
    const qint64 p = counts.profiles;
    QString text = SayProject::OverallStatsSubscriptionsOverview() + kLineEnd + kLineEnd;
    text += number(counts.entries) + kBlank +
            singularOrPlural(counts.entries, SayProject::OverallStatsTotalSubscription(),
                             SayProject::OverallStatsTotalSubscriptions()) +
            kLineEnd;
    if (p != 0) {
        // The average uses upToTwoDecimals in the given locale: 7 subscriptions over 3 profiles
        // give 2.33, and 6 over 3 give 2.
        text += kIndent + number(counts.subscriptions) + kBlank +
                singularOrPlural(counts.subscriptions, SayProject::OverallStatsSubscription(),
                                 SayProject::OverallStatsSubscriptions()) +
                QStringLiteral(" (\u00F8") +
                upToTwoDecimals(double(counts.subscriptions) / double(p), locale) + kBlank +
                SayProject::OverallStatsSubscriptionsForEachProfile() + QStringLiteral(").") + kLineEnd;
        text += kIndent + number(counts.optInWaiters) + kBlank + SayProject::OverallStatsOptInWaiters() +
                QStringLiteral(".") + kLineEnd;
        text += kIndent + number(counts.optOutWaiters) + kBlank + SayProject::OverallStatsOptOutWaiters() +
                QStringLiteral(".") + kLineEnd;
    }
    // The empty line before the remote-management overview stands with and without profiles.
    text += kLineEnd;
    text += SayProject::OverallStatsRemoteManagementOverview() + kLineEnd + kLineEnd;
    text += remoteManagementSentence(settings) + kLineEnd +
            schedulerSentence(settings.scheduledRedidazaStatus) + kLineEnd;
    // The time of the count follows, its date and its time each in the locale's long form.
    text += kLineEnd + SayProject::OverallStatsLastUpdate() + QStringLiteral(": ") +
            locale.toString(countTime.date(), QLocale::LongFormat) + kBlank +
            locale.toString(countTime.time(), QLocale::LongFormat);
    return text;
}

QString activityLine(const RunningEngines &running)
{
    // With no engine running, a single ready text comes back; otherwise each running engine adds
    // an indented line below the heading.
    if (!running.mailing && !running.remoteManagement && !running.dataExchange)
        return SayProject::OverallStatsReadyToUse();
    QString line = SayProject::OverallStatsActiveThreads();
    if (running.mailing)
        line += kLineEnd + kIndent + SayProject::OverallStatsActiveThreadsMailing();
    if (running.remoteManagement)
        line += kLineEnd + kIndent + SayProject::OverallStatsActiveThreadsRemoteManagement();
    if (running.dataExchange)
        line += kLineEnd + kIndent + SayProject::OverallStatsActiveThreadsDataExchange();
    return line;
}

std::optional<QStringList> splitStatisticsTemplate(const QString &templateText, const QString &pattern)
{
    // The pattern is compiled on every call. Each capture group after the whole match becomes a
    // piece, in order. A template the pattern does not match gives nothing, and the callers then
    // return an empty text.
    const platform::Regex regex(pattern);
    const platform::RegexMatch match = regex.match(templateText);
    if (!match.hasMatch())
        return std::nullopt;
    QStringList pieces;
    for (int group = 1; group <= match.capturedCount(); ++group)
        pieces.append(match.captured(group));
    return pieces;
}

QString listStatisticsText(qint64 members, qint64 subscribers, qint64 optIns, qint64 optOuts)
{
    // The four counts go in front of the template's first four pieces.
    const auto pieces = splitStatisticsTemplate(SayProject::ListStatisticsTemplate(),
                                                QString::fromLatin1(kListStatisticsPattern));
    if (!pieces)
        return QString();
    return interleave(*pieces, {number(members), number(subscribers), number(optIns), number(optOuts)}, true);
}

QString archiveStateWord(const QString &redidazAtatus)
{
    // Stored status words are compared letter case aside, as the loader's button states are.
    const auto is = [&redidazAtatus](const char *word) {
        return redidazAtatus.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    if (is("OK"))
        return SayProject::RedidazAtatusOK();
    if (is("ACTIVE"))
        return SayProject::RedidazAtatusRunning();
    if (is("PAUSED"))
        return SayProject::RedidazAtatusPaused();
    return QString();
}

QString recipientsWindowStateText(const QString &redidazAtatus, const QString &mailingOrigin)
{
    // The state word is empty for an unknown status, yet the scheduler note is still added for
    // that origin. The origin is compared with exact letter case.
    QString text = archiveStateWord(redidazAtatus);
    if (mailingOrigin == QLatin1String("SCHEDULER"))
        text += QStringLiteral(" (") + SayProject::Scheduler() + QStringLiteral(")");
    return text;
}

qint64 archiveSentPercentage(const QString &mailsTotal, const QString &mailsSent)
{
    // Both counts are stored as text; a total that is 0, empty or no number shows 0 %.
    const double total = leadingNumber(mailsTotal);
    if (total == 0.0)
        return 0; // a mailing without recipients has sent nothing
    // The fraction is dropped: 2 of 3 sent is 66 %, never a full share before the last is sent.
    const double share = std::trunc(leadingNumber(mailsSent) * 100.0 / total);
    // Clamping keeps the value inside qint64 range before the conversion, and a result that is not
    // finite gives 0.
    return std::isfinite(share) ? qint64(std::clamp(share, -1e15, 1e15)) : 0;
}

QString fillArchiveStatisticsTemplate(const QString &templateText, const QString &stateText,
                                      const QString &mailsTotal, const QString &mailsSent)
{
    // Here each value follows its piece: the state word, the stored total as written, then the
    // sent percentage.
    const auto pieces = splitStatisticsTemplate(templateText, QString::fromLatin1(kArchiveStatisticsPattern));
    if (!pieces)
        return QString();
    return interleave(*pieces, {stateText, mailsTotal, number(archiveSentPercentage(mailsTotal, mailsSent))},
                      false);
}

QString archiveStatisticsText(const QString &redidazAtatus, const QString &mailsTotal,
                              const QString &mailsSent, qint64 refused)
{
    // MailsSent counts every answered recipient; the share shown leaves out those the server refused.
    const QString delivered =
        refused > 0 ? number(qint64(std::max(0.0, leadingNumber(mailsSent) - double(refused)))) : mailsSent;
    // With refusals, the sent count is read as a number, reduced by them and kept at 0 or above:
    // 10 sent with 3 refused shows 7, and the percentage uses 7. Without refusals, the stored text
    // goes through untouched.
    QString text = fillArchiveStatisticsTemplate(SayProject::ArchiveStatisticsTemplate(),
                                                 archiveStateWord(redidazAtatus), mailsTotal, delivered);
    // The refused note is added only when the template could be filled, so a failed fill stays
    // empty.
    if (refused > 0 && !text.isEmpty())
        text += kBlank + SayProject::ArchiveStatisticsRefused() + kBlank + number(refused);
    return text;
}

QString languageStatisticsText(qint64 languageProfiles, qint64 totalProfiles)
{
    // Without profiles there is no share to give, so the text stays empty; 5 of 20 profiles would
    // show 25.
    if (totalProfiles == 0)
        return QString();
    const auto pieces = splitStatisticsTemplate(SayProject::LanguageStatisticsTemplate(),
                                                QString::fromLatin1(kLanguageStatisticsPattern));
    if (!pieces)
        return QString();
    return interleave(
        *pieces, {number(languageProfiles), number(wholePercent(languageProfiles, totalProfiles))}, true);
}

QStringList profileStatusEntries()
{
    // Captions of the active, disabled and blocked states, in that order.
    return {SayProject::UserProfileStatusActive(), SayProject::UserProfileStatusDisabled(),
            SayProject::UserProfileStatusBlocked()};
}

QString storedProfileStatus(int position)
{
    // A place outside kProfileStatuses gives an empty text instead of reading past the array.
    if (position < 0 || position >= int(std::size(kProfileStatuses)))
        return QString();
    return QString::fromLatin1(kProfileStatuses[position]);
}

int profileStatusPosition(const QString &storedStatus)
{
    // Stored words match in any letter case, and the first match gives the place; an unknown word
    // gives -1.
    for (int position = 0; position < int(std::size(kProfileStatuses)); ++position) {
        if (storedStatus.compare(QLatin1String(kProfileStatuses[position]), Qt::CaseInsensitive) == 0)
            return position;
    }
    return -1;
}

QString subscriptionStateWord(const QString &state)
{
    // Unlike archiveStateWord, the states compare with exact letter case; any other text is shown
    // as stored.
    if (state == QLatin1String("OK"))
        return Say1::Okay();
    if (state == QLatin1String("OPTIN"))
        return SayProject::OptIn();
    if (state == QLatin1String("OPTOUT"))
        return SayProject::OptOut();
    return state;
}

QString subscriptionsCellText(const QList<SubscriptionCellEntry> &entries)
{
    QStringList shown;
    shown.reserve(entries.size());
    // Each entry becomes "label -> word", and entries are joined by " | ", so two entries read
    // "News -> word | Team -> word".
    for (const SubscriptionCellEntry &entry : entries)
        shown.append(entry.label + QStringLiteral(" -> ") + subscriptionStateWord(entry.state));
    return shown.join(QStringLiteral(" | "));
}

QList<FilterFieldEntry> filterFieldEntries()
{
    // Pairs each caption with its column name, spelled as filterOperatorEntries compares it.
    return {
        {SayProject::EMailAddress(), QStringLiteral("EMailAddress")},
        {SayProject::Salutation(), QStringLiteral("Salutation")},
        {SayProject::FirstName(), QStringLiteral("FirstName")},
        {SayProject::LastName(), QStringLiteral("LastName")},
        {SayProject::CustomField1(), QStringLiteral("CustomField1")},
        {SayProject::CustomField2(), QStringLiteral("CustomField2")},
        {SayProject::CustomField3(), QStringLiteral("CustomField3")},
        {SayProject::CustomField4(), QStringLiteral("CustomField4")},
        {SayProject::CustomField5(), QStringLiteral("CustomField5")},
        {SayProject::CustomField6(), QStringLiteral("CustomField6")},
        {SayProject::SubscribedLists(), QStringLiteral("SubscribedLists")},
        {SayProject::Language(), QStringLiteral("Language")},
        {SayProject::Deliverability(), QStringLiteral("Deliverability")},
    };
}

QList<FilterOperatorEntry> filterOperatorEntries(const QString &column)
{
    // Deliverability gets equality and the two comparisons. SubscribedLists and Language get
    // contains, does-not-contain and equality. Every other column adds begins-with and ends-with
    // to those three. Column names compare with exact case.
    if (column == QLatin1String("Deliverability")) {
        return {{Say1::CompareIsEqualTo(), FilterOperator::IsEqualTo},
                {Say1::CompareGreaterThan(), FilterOperator::GreaterThan},
                {Say1::CompareLessThan(), FilterOperator::LessThan}};
    }
    if (column == QLatin1String("SubscribedLists") || column == QLatin1String("Language")) {
        return {{Say1::CompareContains(), FilterOperator::Contains},
                {Say1::CompareDoesNotContain(), FilterOperator::DoesNotContain},
                {Say1::CompareIsEqualTo(), FilterOperator::IsEqualTo}};
    }
    return {{Say1::CompareContains(), FilterOperator::Contains},
            {Say1::CompareDoesNotContain(), FilterOperator::DoesNotContain},
            {Say1::CompareIsEqualTo(), FilterOperator::IsEqualTo},
            {Say1::CompareBeginsWith(), FilterOperator::BeginsWith},
            {Say1::CompareEndsWith(), FilterOperator::EndsWith}};
}

QList<BlockOperatorEntry> blockOperatorEntries()
{
    // The second part of each pair is keyword text ending in a space, ready for an operand to
    // follow.
    return {
        {Say1::CompareContains(), QStringLiteral("CONTAINS ")},
        {Say1::CompareDoesNotContain(), QStringLiteral("NOT CONTAINS ")},
        {Say1::CompareIsEqualTo(), QStringLiteral("EQUAL ")},
        {Say1::CompareIsNotEqualTo(), QStringLiteral("NOT EQUAL ")},
        {Say1::CompareGreaterThan(), QStringLiteral("GREATER THAN ")},
        {Say1::CompareLessThan(), QStringLiteral("LESS THAN ")},
    };
}

QString customFieldLabel(int number, const QString &configuredName)
{
    // A configured name wins; otherwise fields 1 to 6 get their default caption, and any other
    // number an empty one.
    if (!configuredName.isEmpty())
        return configuredName;
    switch (number) {
    case 1:
        return SayProject::CustomField1();
    case 2:
        return SayProject::CustomField2();
    case 3:
        return SayProject::CustomField3();
    case 4:
        return SayProject::CustomField4();
    case 5:
        return SayProject::CustomField5();
    case 6:
        return SayProject::CustomField6();
    }
    return QString();
}

QString languageListEntry(const QString &label, bool isDefaultLanguage)
{
    return isDefaultLanguage ? label + kBlank + SayProject::DefaultLanguage() : label;
}

QStringList systemMailTabNames()
{
    return {SayProject::TabOptInConfirmationMail(), SayProject::TabWelcomeMail(),
            SayProject::TabOptOutConfirmationMail(), SayProject::TabGoodbyeMail(),
            SayProject::TabErrorNotification()};
}

QStringList mailBodyTabNames()
{
    return {SayProject::TabMailBodies1(), SayProject::TabMailBodies2()};
}

QList<TasksMenuEntry> tasksMenuEntries(TasksMenu menu, const QStringList &ownEntries)
{
    QList<TasksMenuEntry> entries;
    // The caller's own entries come first, each tagged with its place in ownEntries.
    for (qsizetype i = 0; i < ownEntries.size(); ++i)
        entries.append({ownEntries.at(i), EditorTask::Own, int(i)});
    // Saving as a template is offered only when adding a scheduled mailing, while link validation
    // is always offered. The language menus get the active-tab preview instead of the plain one.
    if (menu == TasksMenu::AddScheduledMailing)
        entries.append({SayProject::SaveMailingAsTemplate(), EditorTask::SaveMailingAsTemplate});
    entries.append({SayProject::ValidateLinks(), EditorTask::ValidateLinks});
    if (menu == TasksMenu::LanguagesPage || menu == TasksMenu::AddLanguage)
        entries.append({SayProject::SendPreviewActiveTab(), EditorTask::SendPreviewActiveTab});
    else
        entries.append({SayProject::SendPreview(), EditorTask::SendPreview});
    return entries;
}

QList<SettingsTasksEntry> settingsTasksMenuEntries()
{
    // Entries with a blank caption and the Separator task split the menu into three groups.
    return {
        {SayConfiguration::BBTasksMenu1(), SettingsTask::RestoreCurrentSettings},
        {SayConfiguration::BBTasksMenu2(), SettingsTask::ResetToFactoryDefaults},
        {kBlank, SettingsTask::Separator},
        {SayConfiguration::BBTasksMenu3(), SettingsTask::PrintConfigurationSheet},
        {SayConfiguration::BBTasksMenu4(), SettingsTask::SaveConfigurationSheet},
        {kBlank, SettingsTask::Separator},
        {SayConfiguration::BBTasksMenu5(), SettingsTask::ExportConfiguration},
        {SayConfiguration::BBTasksMenu6(), SettingsTask::ImportConfiguration},
    };
}

bool settingsTaskAsksFirst(SettingsTask task)
{
    // Restoring, resetting and importing ask first; the other tasks do not.
    return task == SettingsTask::RestoreCurrentSettings || task == SettingsTask::ResetToFactoryDefaults ||
           task == SettingsTask::ImportConfiguration;
}

QList<BodyMenuEntry> bodyContextMenuEntries(const QStringList &commandTags)
{
    QList<BodyMenuEntry> entries;
    // Room is reserved for every tag plus the separator and the block-builder entry.
    entries.reserve(commandTags.size() + 2);
    for (const QString &tag : commandTags)
        entries.append({tag, BodyMenuAction::InsertCommandTag});
    // Choosing the empty entry would otherwise replace the selection with nothing.
    entries.append({QString(), BodyMenuAction::Separator});
    entries.append({SayProject::IfThenElseConditionsTool(), BodyMenuAction::OpenBlockBuilder});
    return entries;
}

QString monthName(int month)
{
    using Getter = QString (*)(const QString &);
    // The getters are in month order, so month 1 reads index 0; each is called with an empty text
    // argument.
    static const Getter months[] = {&Say1::January,   &Say1::February, &Say1::March,    &Say1::April,
                                    &Say1::May,       &Say1::June,     &Say1::July,     &Say1::August,
                                    &Say1::September, &Say1::October,  &Say1::November, &Say1::December};
    // Months outside 1 to 12 give an empty name, which dateRuleText takes as the sign to keep the
    // rule as stored.
    if (month < 1 || month > 12)
        return QString();
    return months[month - 1](QString());
}

QString backupGenerationCaption(const QDate &made)
{
    // The looked-up restore-backup caption is followed by a space and the date in the default
    // locale's short form.
    return lookup("WManageConfiguration", "WManageConfiguration.SayRestoreBackup", "Backup from") + u' ' +
           QLocale().toString(made, QLocale::ShortFormat);
}

QString dateRuleText(const QString &timeCode)
{
    // A yearly date is the first day-and-month anywhere in the rule; the day stays as stored and the month
    // is named when it is written as one of "1" to "12".
    static const zelt::platform::Regex yearlyDate(QStringLiteral(R"((\d{1,2})\.(\d{1,2}))"));
    // The pattern is not anchored, so the first day-and-month anywhere in the rule counts; "24.12"
    // gives "24. " followed by December's name.
    const zelt::platform::RegexMatch date = yearlyDate.match(timeCode);
    if (date.hasMatch()) {
        const QString month = date.captured(2);
        // A month written with a leading zero, as in "5.03", or outside 1 to 12, as in "5.13",
        // keeps the whole rule as stored.
        const QString name = month.startsWith(u'0') ? QString() : monthName(month.toInt());
        if (name.isEmpty())
            return timeCode;
        return date.captured(1) + QStringLiteral(". ") + name;
    }
    // Any other rule is a count of days: "1" takes the singular caption, and every other text, "7"
    // among them, takes the plural.
    return timeCode + kBlank +
           (timeCode == QLatin1String("1") ? SayProject::DayAfterSubscription()
                                           : SayProject::DaysAfterSubscription());
}

QString linkCheckTimeoutText()
{
    // Two lines: the timeout word with " !", then the not-responding note.
    return Say1::Timeout() + QStringLiteral(" !") + kLineEnd + SayProject::ServerNotRespondingNetworkDown();
}

QString countingLine(const QString &text, qint64 current, qint64 total)
{
    // Reads as the text, the current count, the NumberOf word and the total, each separated by a
    // space.
    return text + kBlank + number(current) + kBlank + Say1::NumberOf() + kBlank + number(total);
}

QString partlyDeliveredText(qint64 delivered, qint64 refused)
{
    return SayThreads::InfoMailingPartlyDelivered() + kBlank + number(delivered) + kBlank +
           SayThreads::InfoMailingPartlyRefused() + kBlank + number(refused) + kBlank +
           SayThreads::InfoMailingRefusedCanBeResumed();
}

QString lastRefusalLine(const QString &reply)
{
    // An empty reply adds nothing; otherwise the line starts with its own line end so it can be
    // appended to a message.
    if (reply.isEmpty())
        return {};
    return QStringLiteral("\n") + SayThreads::InfoMailServerLastRefusal() + kBlank + reply;
}

QString optConfirmationsLine(qint64 optIns, qint64 optOuts)
{
    // The opt-in and opt-out counts each stand before their caption, separated by a comma.
    return SayThreads::InfoRemoteManagementOptConfirmations() + kBlank + number(optIns) + kBlank +
           SayProject::OptIn() + QStringLiteral(", ") + number(optOuts) + kBlank + SayProject::OptOut();
}

QString failedActionsLine(qint64 returnedMails, qint64 unknownMails, qint64 securityAlerts)
{
    return SayThreads::InfoRemoteManagementFailedActions() + kBlank + number(returnedMails) + kBlank +
           SayProject::ReturnedMails() + QStringLiteral(", ") + number(unknownMails) + kBlank +
           SayProject::UnknownCommandMails() + QStringLiteral(", ") + number(securityAlerts) + kBlank +
           SayProject::SecurityAlerts();
}

QString scheduledMailingsProcessedLine(qint64 scheduledMailings)
{
    // Exactly 1 mailing takes the first caption; every other count takes the second.
    return number(scheduledMailings) + kBlank +
           singularOrPlural(scheduledMailings, SayThreads::InfoScheduledRedidazAent(),
                            SayThreads::InfoScheduledRedidazaSent()) +
           QStringLiteral(".");
}

} // namespace zelt::texts
