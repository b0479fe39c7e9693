/*
 * Builds the command-tag contents of one message. CreateCommandTagsContents first gathers each
 * tag's value into an array indexed by the tag's 1-based number in GetCommandTags(). The values
 * come from the per-second clock texts, the configuration, the profile and list rows and the
 * command subjects it builds. Only after that are they set into the contents in kFillOrder.
 * CommandTagsContents is a small ordered list searched linearly, so a tag keeps the position it
 * was first given.
 */
#include "mail/command_tags.h"

#include "mail/confirmation_token.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "storage/databases.h"
#include "storage/date_time.h"
#include "storage/mail_address.h"
#include "storage/sql/connection.h"
#include "storage/subscriptions.h"
#include "texts/say1.h"
#include "texts/say_threads.h"

#include <QDateTime>
#include <QLocale>

namespace GlobalGUI {

QStringList GetCommandTags()
{
    // A tag's position in this list is its number everywhere else: tag n is at index n - 1.
    // Inserting or reordering here shifts every number in kFillOrder and in
    // CreateCommandTagsContents.
    return {
        QStringLiteral("<.EMailAddress>"),
        QStringLiteral("<.Salutation>"),
        QStringLiteral("<.FirstName>"),
        QStringLiteral("<.LastName>"),
        QStringLiteral("<.CustomField1>"),
        QStringLiteral("<.CustomField2>"),
        QStringLiteral("<.CustomField3>"),
        QStringLiteral("<.CustomField4>"),
        QStringLiteral("<.CustomField5>"),
        QStringLiteral("<.CustomField6>"),
        QStringLiteral("<.Language>"),
        QStringLiteral("<.ListLabel>"),
        QStringLiteral("<.ListDescription>"),
        QStringLiteral("<.LocalShortDate>"),
        QStringLiteral("<.LocalLongDate>"),
        QStringLiteral("<.LocalShortTime>"),
        QStringLiteral("<.LocalLongTime>"),
        QStringLiteral("<.SQLDate>"),
        QStringLiteral("<.SQLDateTime>"),
        QStringLiteral("<.AdminEMailAddress>"),
        QStringLiteral("<.SystemMailAccountAddress>"),
        QStringLiteral("<.RemovalLink>"),
        QStringLiteral("<.RemovalSubject>"),
        QStringLiteral("<.OptInConfirmationLink>"),
        QStringLiteral("<.OptInConfirmationSubject>"),
        QStringLiteral("<.OptOutConfirmationLink>"),
        QStringLiteral("<.OptOutConfirmationSubject>"),
        QStringLiteral("<.FoundErrors>"),
    };
}

} // namespace GlobalGUI

namespace Mails {

namespace {

// Tag numbers (1-based, as in GlobalGUI::GetCommandTags()) in the order the contents are filled and
// so applied: values a subscriber can write (profile and list, numbers 1 to 13) come last, so that a
// tag written into a name is never expanded into somebody's link or the administrator's address.
constexpr int kFillOrder[] = {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                              28, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13};

// The profile columns of tags 1 to 11, in tag order: tag n reads kProfileColumns[n - 1].
const QString kProfileColumns[] = {
    QStringLiteral("EMailAddress"), QStringLiteral("Salutation"),   QStringLiteral("FirstName"),
    QStringLiteral("LastName"),     QStringLiteral("CustomField1"), QStringLiteral("CustomField2"),
    QStringLiteral("CustomField3"), QStringLiteral("CustomField4"), QStringLiteral("CustomField5"),
    QStringLiteral("CustomField6"), QStringLiteral("Language"),
};

// Always returns false, so a caller can return its result directly; the message is also handed
// back through *error when error is not null.
bool lookupFailed(const char *routine, const zelt::sql::Connection &connection, QString *error)
{
    const QString message = QStringLiteral("Mails.%1: DB engine error... %2: %3")
                                .arg(QLatin1StringView(routine))
                                .arg(connection.errorCode())
                                .arg(connection.errorMessage());
    MyLog::AddEntry(QStringLiteral("Error"), message, true);
    if (error)
        *error = message;
    return false;
}

// "Subscriber:*A**Action:*<action>**List:*L*", with the token after the list field when given.
QString commandSubject(const QString &address, const QString &action, const QString &listLabel,
                       const QString &token = QString())
{
    QString subject = QStringLiteral("Subscriber:*") + address + QStringLiteral("**Action:*") + action +
                      QStringLiteral("**List:*") + listLabel;
    // Only a null token leaves the field out; an empty but non-null token still appends
    // "**Token:*". For address A, action RemovalLink and list L the result is
    // Subscriber:*A**Action:*RemovalLink**List:*L*.
    if (!token.isNull())
        subject += QStringLiteral("**Token:*") + token;
    return subject + QLatin1Char('*');
}

// The six date and time tags of one second.
struct DateTimeTexts
{
    qint64 second = -1;
    QString texts[6]; // tags 14 to 19
};

// The texts of the current second. Every tag shows at most seconds, so messages built within one second
// show the same texts whether they are made anew or not; making them costs more than the rest of the
// contents (the local time zone and the system's formats are consulted each time).
const DateTimeTexts &currentDateTimeTexts()
{
    // There is one cache per thread, so worker threads and the GUI thread never share it. The
    // whole second is the cache key, and the starting -1 never matches a real one.
    thread_local DateTimeTexts cached;
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (second != cached.second) {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(second);
        const QLocale locale = QLocale::system();
        cached.second = second;
        cached.texts[0] = locale.toString(now.date(), QLocale::ShortFormat);
        cached.texts[1] = locale.toString(now.date(), QLocale::LongFormat);
        cached.texts[2] = locale.toString(now.time(), QLocale::ShortFormat);
        cached.texts[3] = locale.toString(now.time(), QLocale::LongFormat);
        cached.texts[5] = zelt::storage::sqlDateTime(now);
        // The SQLDate text is the first ten characters of the SQL date-time text, which is why
        // texts[5] is filled before texts[4].
        cached.texts[4] = cached.texts[5].left(10);
    }
    return cached;
}

} // namespace

void CommandTagsContents::set(const QString &tag, const QString &value)
{
    // A linear search: a tag already present keeps its position and only gets the new value, so
    // the same tag never gets a second entry.
    for (auto &entry : m_entries) {
        if (entry.first == tag) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({tag, value});
}

// The pointer points into m_entries, so a later set that appends an entry can invalidate it.
const QString *CommandTagsContents::find(const QString &tag) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == tag)
            return &entry.second;
    }
    return nullptr;
}

QString CommandTagsContents::value(const QString &tag) const
{
    const QString *found = find(tag);
    return found ? *found : QString();
}

bool CreateCommandTagsContents(bool preview, const QString &address, const QString &listLabel,
                               CommandTagsContents &contents, const CommandTagsSources &sources,
                               QString *error)
{
    // The contents are cleared first, and every set below happens only after both lookups, so a
    // failed lookup leaves the caller with empty contents.
    contents = CommandTagsContents();
    const QStringList tags = GlobalGUI::GetCommandTags();
    const auto tag = [&tags](int number) -> const QString & { return tags.at(number - 1); };

    // Each tag, in fill order, gets its own text followed by the Okay text; no database,
    // configuration or clock is read.
    if (preview) {
        const QString okay = Say1::Okay();
        for (const int number : kFillOrder)
            contents.set(tag(number), tag(number) + okay);
        return true;
    }

    // Index 0 is unused so that values[n] holds tag n; a tag whose source has nothing stays an
    // empty string.
    QString values[29];
    const DateTimeTexts &moment = currentDateTimeTexts();
    for (int number = 14; number <= 19; ++number)
        values[number] = moment.texts[number - 14];

    const zelt::platform::SharedDictionary &config = App::ConfigDetails();
    values[20] = config.text(QStringLiteral("AdminEMailAddress"));
    const QString systemAddress = config.text(QStringLiteral("SystemMailAccountAddress"));
    values[21] = systemAddress;

    zelt::sql::Connection &profiles = sources.userProfiles ? *sources.userProfiles : App::DBUserProfiles();
    const zelt::sql::RecordSet profile = profiles.select(
        QStringLiteral("SELECT EMailAddress,Salutation,FirstName,LastName,CustomField1,CustomField2,"
                       "CustomField3,CustomField4,CustomField5,CustomField6,Language,SubscribedLists "
                       "FROM UserProfiles WHERE ") +
            zelt::storage::kProfileByAddress,
        {address});
    // A failed statement leaves no columns; a query that merely found nothing has them.
    if (profile.columns().isEmpty())
        return lookupFailed("CreateCommandTagsContents", profiles, error);
    // Stays empty when the address has no profile or the profile has no entry for listLabel; the
    // tokens are then made with an empty date.
    QString pendingDate;
    if (!profile.eof()) {
        // Tags 1 to 11 come from the row; with no row they stay empty and the lookup still counts
        // as a success.
        for (int number = 1; number <= 11; ++number)
            values[number] = profile.field(kProfileColumns[number - 1]);
        const auto entry =
            zelt::storage::SubscriptionList::parse(profile.field(QStringLiteral("SubscribedLists")))
                .find(listLabel);
        if (entry)
            pendingDate = entry->date;
    }

    // The empty label names no list, even if a row with an empty label exists.
    if (!listLabel.isEmpty()) {
        zelt::sql::Connection &lists = sources.mailingLists ? *sources.mailingLists : App::DBMailingLists();
        const zelt::sql::RecordSet list =
            lists.select(QStringLiteral("SELECT Label,Description FROM Lists WHERE Label = ?"), {listLabel});
        if (list.columns().isEmpty())
            return lookupFailed("CreateCommandTagsContents", lists, error);
        if (!list.eof()) {
            values[12] = list.field(QStringLiteral("Label"));
            values[13] = list.field(QStringLiteral("Description"));
        }
    }

    // Each link is this mailto prefix followed by its subject, so the subjects are built first:
    // link 22 uses subject 23, 24 uses 25, and 26 uses 27.
    const QString mailto = QStringLiteral("mailto:") + systemAddress + QStringLiteral("?Subject=");
    const QString optIn = QLatin1StringView(zelt::mail::kOptInConfirmationAction);
    const QString optOut = QLatin1StringView(zelt::mail::kOptOutConfirmationAction);
    values[23] = commandSubject(address, QStringLiteral("RemovalLink"), listLabel);
    // The opt-in and opt-out subjects carry a token made from the address, the label, the action
    // word and pendingDate, so they change when the pending entry's date changes.
    values[25] = commandSubject(address, optIn, listLabel,
                                zelt::mail::confirmationToken(address, listLabel, optIn, pendingDate));
    values[27] = commandSubject(address, optOut, listLabel,
                                zelt::mail::confirmationToken(address, listLabel, optOut, pendingDate));
    values[22] = mailto + values[23];
    values[24] = mailto + values[25];
    values[26] = mailto + values[27];

    // Without a remote-management dictionary tag 28 gets no entry at all, so the loop below skips
    // it and the contents hold 27 entries instead of 28.
    const bool hasFoundErrors = sources.remoteManagementCommunication != nullptr;
    if (hasFoundErrors) {
        values[28] = sources.remoteManagementCommunication->text(
            QStringLiteral("CurrentCommandMailFoundErrors"), SayThreads::ErrorRemoteManagementUnknownMail());
    }

    // Setting the tags in kFillOrder gives the entries this order, since set appends each new tag
    // at the end.
    for (const int number : kFillOrder) {
        if (number == 28 && !hasFoundErrors)
            continue;
        contents.set(tag(number), values[number]);
    }
    return true;
}

} // namespace Mails
