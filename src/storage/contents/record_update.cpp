/*
 * Saves an edited record of one page inside one transaction over every file the change touches,
 * and returns the list row the refill would build from the saved values. Each update function
 * first calls startWrite, or startMailingWrite, which packs the attachments folder before that.
 * Either one opens the transactions, tests the typed key and finds the rowid of the shown record,
 * and any early end rolls every file back through refuse. The function then writes by rowid,
 * carries a renamed label into the profiles and scheduled mailings where the page needs it, and
 * finish commits every file. rebuiltSubscriptions and deliverabilityWithStatus are also used by
 * the bulk profile tasks.
 */
#include "storage/contents/record_update.h"

#include "storage/attachments.h"
#include "storage/contents/records_internal.h"
#include "storage/mail_address.h"
#include "storage/sql/connection.h"
#include "storage/sql/sql_text.h"
#include "storage/subscriptions.h"
#include "texts/composition.h"

#include <QFileInfo>
#include <QSet>

namespace zelt::storage::contents {

namespace {

// Flags are stored as these texts. isTrue reads them ignoring letter case, so "true" also counts,
// and any other text counts as false.
const QString kTrue = QStringLiteral("TRUE");
const QString kFalse = QStringLiteral("FALSE");

QString flag(bool on)
{
    return on ? kTrue : kFalse;
}

bool isTrue(const QString &stored)
{
    return stored.compare(kTrue, Qt::CaseInsensitive) == 0;
}

// How a log line names a record of a page.
QString recordName(RecordPage page, const QString &key)
{
    // Indexed by the RecordPage value, so the order must follow that enum. For example, Lists with
    // key "News" gives: list "News".
    static const char *const names[] = {"profile",  "list",     "archived mailing",
                                        "language", "template", "scheduled mailing"};
    return QString::fromLatin1(names[int(page)]) + QStringLiteral(" \"") + key + QLatin1Char('"');
}

// The row that holds the shown key, found before anything is written.
struct Located
{
    // Tells the caller which key test failed; error is filled only for Failed.
    KeyProblem problem = KeyProblem::None;
    QString error;
    qint64 rowid = -1; // -1: no row holds the shown key
};

// The key tests, and the rowid of the shown record. With typed null only the shown row is looked up.
Located locate(sql::Connection &connection, RecordPage page, const QString *typed, const QString &shown)
{
    Located located;
    // A typed key is tested before any SELECT: a mail address on the profiles page, a label key on
    // the others. An invalid key returns with rowid still -1.
    if (typed && !(page == RecordPage::UserProfiles ? isMailAddress(*typed) : isLabelKey(*typed))) {
        located.problem = KeyProblem::Invalid;
        return located;
    }
    const RecordTable &table = recordTable(page);
    const QString from = QStringLiteral(" FROM ") + QString::fromLatin1(table.table) +
                         QStringLiteral(" WHERE ") + QString::fromLatin1(table.key);
    // LIMIT 2 reads just enough rows to tell one holder of the shown key from several.
    sql::RecordSet shownRows = connection.select(
        QStringLiteral("SELECT rowid AS RecordRow") + from + QStringLiteral(" = ? LIMIT 2"), {shown});
    if (!connection.hasError() && !shownRows.eof())
        located.rowid = shownRows.integer(QStringLiteral("RecordRow"));
    // The key tests run only when a key was typed and both earlier steps left no engine error.
    if (typed && !connection.hasError()) {
        // Two records under the shown key cannot be told apart: neither is saved.
        if (shownRows.rowCount() > 1)
            located.problem = KeyProblem::Taken;
        else if (*typed != shown && keyTaken(connection, page, *typed, located.rowid).value_or(false))
            located.problem = KeyProblem::Taken;
    }
    // An engine error from either query overrides any earlier finding and reports Failed with the
    // engine's message.
    if (connection.hasError()) {
        located.problem = KeyProblem::Failed;
        located.error = engineError(connection);
    }
    return located;
}

// The outcome of a save that ends before its writes; every file is rolled back.
RecordSave endEarly(std::initializer_list<FileWrite> files, SaveStatus status, const QString &error = {})
{
    RecordSave save;
    save.status = status;
    // Every file is rolled back, and the status carries the reason for the caller.
    save.write = refuse(files, error);
    return save;
}

// Opens the transaction on every file and locates the shown record inside it; a refusal, an engine error
// or a record that is gone ends the save.
std::optional<RecordSave> startWrite(std::initializer_list<FileWrite> files, RecordPage page,
                                     const QString *typed, const QString &shown, qint64 &rowid)
{
    RecordSave save;
    // If a transaction cannot be opened, the RecordSave that beginAll filled is returned as it
    // stands.
    if (!beginAll(files, save.write))
        return save;
    // The record is looked up through the first file's connection, so each update function lists
    // its page's own file first.
    const Located located = locate(files.begin()->connection, page, typed, shown);
    switch (located.problem) {
    case KeyProblem::Invalid:
        return endEarly(files, SaveStatus::InvalidKey);
    case KeyProblem::Taken:
        return endEarly(files, SaveStatus::KeyTaken);
    case KeyProblem::Failed:
        return endEarly(files, SaveStatus::Failed, located.error);
    case KeyProblem::None:
        break;
    }
    // No key problem but no row found: the shown record has gone since the list was filled. For
    // example: The list "News" is no longer stored.
    if (located.rowid < 0)
        return endEarly(files, SaveStatus::Failed,
                        QStringLiteral("The ") + recordName(page, shown) +
                            QStringLiteral(" is no longer stored."));
    rowid = located.rowid;
    // Returning nothing tells the caller to go on and write, with rowid now set.
    return std::nullopt;
}

RecordSave finish(std::initializer_list<FileWrite> files, ListRow row)
{
    RecordSave save;
    // Only a commit that succeeds sets Saved and the row; on a failure the caller gets finishAll's
    // error and no row.
    save.write = finishAll(files);
    if (save.write.ok) {
        save.status = SaveStatus::Saved;
        save.row = std::move(row);
    }
    return save;
}

// The start of a mailing's save: its working folder packed (a file that cannot be packed ends the save
// before anything is written, naming the file; a folder that is not there holds none), the file's
// transaction opened and the shown record located.
std::optional<RecordSave> startMailingWrite(std::initializer_list<FileWrite> files, RecordPage page,
                                            const QString *typed, const QString &shown, const QString &folder,
                                            QByteArray &packed, qint64 &rowid)
{
    QString error;
    RecordSave save;
    // Packing runs before any transaction is opened, so a file that cannot be packed needs no
    // rollback; only the error is filled.
    if (!packAttachments(folder, packed, &error)) {
        save.write.error = QStringLiteral("The attachments could not be packed: ") + error;
        return save;
    }
    return startWrite(files, page, typed, shown, rowid);
}

} // namespace

bool isLabelKey(const QString &text)
{
    // Keys may hold only ASCII digits and letters. An empty text, "a-b" or a text with an accented
    // letter is refused. This keeps keys plain ASCII, which keyTaken's NOCASE match relies on.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

QString rebuiltSubscriptions(const QString &stored, const QStringList &selectedLists, const QString &saveTime,
                             ActiveSelectedEntry active)
{
    // Labels are lower-cased on both sides, so the selection matches entries in any letter case.
    QSet<QString> selected;
    for (const QString &label : selectedLists)
        selected.insert(label.toLower());
    QSet<QString> done;
    SubscriptionList rebuilt = SubscriptionList::parse(stored);
    rebuilt.changeEntries([&](SubscriptionEntry &entry) {
        const QString list = entry.label.toLower();
        // An entry of a list that is not selected is removed when it is active; a pending entry
        // stays.
        if (!selected.contains(list))
            return entry.state == kSubscriptionOk ? EntryAction::Remove : EntryAction::Keep;
        // A selected list keeps one entry: its first, active from now on unless it already was and
        // keeps its date.
        if (done.contains(list))
            return EntryAction::Remove;
        done.insert(list);
        if (entry.state == kSubscriptionOk && active == ActiveSelectedEntry::KeepsItsDate)
            return EntryAction::Keep;
        // With TakesTheTime, an already active entry is dated anew as well.
        entry.state = kSubscriptionOk;
        entry.date = saveTime;
        return EntryAction::Change;
    });
    // A selected list that has no entry after the pass gets a new active entry. For example, with
    // A active, B pending and the selection B and C, A goes, B becomes active at saveTime and C is
    // added.
    for (const QString &label : selectedLists) {
        if (!rebuilt.contains(label))
            rebuilt.set(label, kSubscriptionOk, saveTime);
    }
    return rebuilt.toString();
}

QString deliverabilityWithStatus(int status, const QString &stored)
{
    // Status 1 or 2 (disabled or blocked) stores "-1". For status 0, a stored "-1" becomes "100"
    // and any other stored rate stays.
    if (status > 0)
        return QStringLiteral("-1");
    return stored == QLatin1String("-1") ? QStringLiteral("100") : stored;
}

std::optional<bool> keyTaken(sql::Connection &connection, RecordPage page, const QString &key, qint64 exceptRow,
                             QString *error)
{
    // Keys are ASCII, so the engine's NOCASE is the whole letter-case rule; an address is found the way
    // every lookup of a subscriber finds it.
    const RecordTable &table = recordTable(page);
    // Profiles match their address as kProfileByAddress does; the other pages match their key
    // column ignoring letter case.
    const QString match = page == RecordPage::UserProfiles
                              ? kProfileByAddress
                              : QString::fromLatin1(table.key) + QStringLiteral(" = ? COLLATE NOCASE");
    const bool taken = connection.exists(QStringLiteral("SELECT 1 FROM ") + QString::fromLatin1(table.table) +
                                             QStringLiteral(" WHERE ") + match +
                                             QStringLiteral(" AND rowid <> ? LIMIT 1"),
                                         {key, exceptRow});
    // On an engine error, nothing is returned and the message goes to *error when a pointer was
    // given.
    if (connection.hasError()) {
        if (error)
            *error = engineError(connection);
        return std::nullopt;
    }
    return taken;
}

KeyTest testKey(sql::Connection &connection, RecordPage page, const QString &typed, const QString &shown)
{
    // Runs the same tests a save runs, on the connection as it is, without opening a transaction
    // or writing.
    const Located located = locate(connection, page, &typed, shown);
    return {located.problem, located.error};
}

RecordSave updateProfile(sql::Connection &profiles, const QString &shownKey, const ProfileForm &form,
                         const QString &saveTime, const QLocale &locale)
{
    const auto files = {FileWrite{profiles, "UserProfiles.db"}};
    qint64 rowid = -1;
    if (std::optional<RecordSave> ended =
            startWrite(files, RecordPage::UserProfiles, &form.email, shownKey, rowid))
        return *ended;

    // Read inside the transaction, so the rebuild and the rate start from the values stored now.
    sql::RecordSet stored = profiles.select(
        QStringLiteral(
            "SELECT SubscribedLists,ProfileStatus,Deliverability FROM UserProfiles WHERE rowid = ?"),
        {rowid});
    const QString subscriptions =
        rebuiltSubscriptions(stored.field(QStringLiteral("SubscribedLists")), form.selectedLists, saveTime);
    QString status = stored.field(QStringLiteral("ProfileStatus"));
    QString deliverability = stored.field(QStringLiteral("Deliverability"));
    // A status outside 0 to 2 leaves both the stored status and the deliverability as they are.
    if (form.status >= 0 && form.status <= 2) {
        status = QString::fromLatin1(texts::kProfileStatuses[form.status]);
        deliverability = deliverabilityWithStatus(form.status, deliverability);
    }
    // The values must follow the statement's places in order. There are six custom field places,
    // so form.customFields must hold six texts for the later values to line up.
    QVariantList values{form.email, form.salutation, form.firstName, form.lastName};
    for (const QString &custom : form.customFields)
        values.append(custom);
    values << form.language << saveTime << subscriptions << status << deliverability << rowid;
    profiles.execute(
        QStringLiteral("UPDATE UserProfiles SET EMailAddress = ?, Salutation = ?, FirstName = ?, "
                       "LastName = ?, CustomField1 = ?, CustomField2 = ?, CustomField3 = ?, "
                       "CustomField4 = ?, CustomField5 = ?, CustomField6 = ?, Language = ?, "
                       "UpdateDate = ?, SubscribedLists = ?, ProfileStatus = ?, Deliverability = ? "
                       "WHERE rowid = ?"),
        values);
    return finish(files, profileRow({form.email, form.firstName, form.lastName, subscriptions, status,
                                     deliverability, saveTime},
                                    locale));
}

std::optional<bool> isListChange(sql::Connection &lists, const QString &shownKey, const ListForm &form,
                                 QString *error)
{
    // Read by label outside any transaction. A list that is no longer stored gives nothing, with
    // the reason in *error.
    sql::RecordSet stored = lists.select(QStringLiteral("SELECT InternalList,SendWelcomeMail,SendGoodbyeMail,"
                                                        "RequireOptOut FROM Lists WHERE Label = ? LIMIT 1"),
                                         {shownKey});
    if (lists.hasError() || stored.eof()) {
        if (error)
            *error = lists.hasError() ? engineError(lists)
                                      : QStringLiteral("The ") + recordName(RecordPage::Lists, shownKey) +
                                            QStringLiteral(" is no longer stored.");
        return std::nullopt;
    }
    // The label is compared case-sensitively, so a change in letter case alone counts as a change.
    return form.label != shownKey || isTrue(stored.field(QStringLiteral("InternalList"))) != form.internal ||
           isTrue(stored.field(QStringLiteral("SendWelcomeMail"))) != form.sendWelcome ||
           isTrue(stored.field(QStringLiteral("SendGoodbyeMail"))) != form.sendGoodbye ||
           isTrue(stored.field(QStringLiteral("RequireOptOut"))) != form.requireOptOut;
}

RecordSave updateList(sql::Connection &lists, sql::Connection &profiles, sql::Connection &scheduler,
                      const QString &shownKey, const ListForm &form, bool confirmedChange,
                      const QString &saveTime)
{
    const auto files = {FileWrite{lists, "MailingLists.db"}, FileWrite{profiles, "UserProfiles.db"},
                        FileWrite{scheduler, "Scheduler.db"}};
    qint64 rowid = -1;
    if (std::optional<RecordSave> ended = startWrite(files, RecordPage::Lists, &form.label, shownKey, rowid))
        return *ended;
    lists.execute(
        QStringLiteral("UPDATE Lists SET Label = ?, Description = ?, InternalList = ?, "
                       "SendWelcomeMail = ?, SendGoodbyeMail = ?, RequireOptOut = ?, UpdateDate = ? "
                       "WHERE rowid = ?"),
        {form.label, form.description, flag(form.internal), flag(form.sendWelcome), flag(form.sendGoodbye),
         flag(form.requireOptOut), saveTime, rowid});

    if (confirmedChange) {
        // Only when confirmed: in every profile's subscriptions, entries of the old label in any
        // letter case are handled. Pending entries are dropped and active ones take the new label.
        // For example, renaming "News" to "Letters" makes an active "news" entry "Letters" and
        // drops a pending "News" one.
        rewriteListEntries(profiles, shownKey, [&](SubscriptionList &entries) {
            return entries.changeEntries([&](SubscriptionEntry &entry) {
                if (entry.label.compare(shownKey, Qt::CaseInsensitive) != 0)
                    return EntryAction::Keep;
                if (entry.state != kSubscriptionOk)
                    return EntryAction::Remove;
                if (entry.label == form.label)
                    return EntryAction::Keep;
                entry.label = form.label;
                return EntryAction::Change;
            });
        });
    }
    // Labels are unique ignoring letter case, so a target written in another case is this list's too.
    scheduler.execute(QStringLiteral("UPDATE Redidaza SET TargetList = ? WHERE TargetList = ? COLLATE NOCASE"),
                      {form.label, shownKey});
    return finish(files, listRow(0, form.label, form.description));
}

RecordSave updateLanguage(sql::Connection &languages, sql::Connection &profiles, sql::Connection &scheduler,
                          const QString &shownKey, const LanguageForm &form, const QString &saveTime)
{
    const auto files = {FileWrite{languages, "MailingLanguages.db"}, FileWrite{profiles, "UserProfiles.db"},
                        FileWrite{scheduler, "Scheduler.db"}};
    qint64 rowid = -1;
    if (std::optional<RecordSave> ended =
            startWrite(files, RecordPage::Languages, &form.label, shownKey, rowid))
        return *ended;
    // The label, then form.texts filling the ten subject and body places in the statement's order,
    // then saveTime and rowid.
    QVariantList values{form.label};
    for (const QString &text : form.texts)
        values.append(text);
    values << saveTime << rowid;
    languages.execute(
        QStringLiteral("UPDATE Languages SET Label = ?, OptInSubject = ?, OptInMessageBody = ?, "
                       "WelcomeSubject = ?, WelcomeMessageBody = ?, OptOutSubject = ?, "
                       "OptOutMessageBody = ?, GoodbyeSubject = ?, GoodbyeMessageBody = ?, "
                       "ErrorNotificationSubject = ?, ErrorNotificationMessageBody = ?, "
                       "UpdateDate = ? WHERE rowid = ?"),
        values);
    // An unchanged label would only write every value back. Labels are unique ignoring letter case, so
    // a language written in another case is this language's too.
    if (form.label != shownKey) {
        profiles.execute(QStringLiteral("UPDATE UserProfiles SET Language = ? WHERE Language = ? COLLATE NOCASE"),
                         {form.label, shownKey});
        scheduler.execute(QStringLiteral("UPDATE Redidaza SET Language = ? WHERE Language = ? COLLATE NOCASE"),
                          {form.label, shownKey});
    }
    // The default mark is not part of the form, so it is read back for the row.
    sql::RecordSet stored =
        languages.select(QStringLiteral("SELECT DefaultLanguage FROM Languages WHERE rowid = ?"), {rowid});
    const bool isDefault = isTrue(stored.field(QStringLiteral("DefaultLanguage")));
    return finish(files, languageRow(form.label, isDefault));
}

RecordSave updateTemplate(sql::Connection &templates, const QString &shownKey, const QString &label,
                          const MailingForm &form, const QString &saveTime)
{
    const auto files = {FileWrite{templates, "MailingTemplates.db"}};
    QByteArray packed;
    qint64 rowid = -1;
    // The label is passed on its own and tested as the typed key; the folder is packed before the
    // transaction opens.
    if (std::optional<RecordSave> ended = startMailingWrite(files, RecordPage::Templates, &label, shownKey,
                                                            form.attachmentsFolder, packed, rowid))
        return *ended;
    templates.execute(
        QStringLiteral("UPDATE Templates SET Label = ?, Subject = ?, MessageBodyText = ?, "
                       "MessageBodyHTML = ?, UpdateDate = ?, Attachments = ? WHERE rowid = ?"),
        {label, form.subject, form.bodyText, form.bodyHtml, saveTime, storedAttachments(packed), rowid});
    // The "X" column is decided from the bytes just packed, as the refill decides it from the
    // stored value.
    return finish(files, templateRow(0, label, form.subject, isAttachmentVolume(packed)));
}

RecordSave updateScheduledMailing(sql::Connection &scheduler, const QString &identifier,
                                  const ScheduleForm &schedule, const MailingForm &form,
                                  const QString &saveTime, int year)
{
    const auto files = {FileWrite{scheduler, "Scheduler.db"}};
    QByteArray packed;
    qint64 rowid = -1;
    // Identifiers are not edited, so no typed key is passed: only the shown record is looked up.
    if (std::optional<RecordSave> ended = startMailingWrite(files, RecordPage::Scheduler, nullptr, identifier,
                                                            form.attachmentsFolder, packed, rowid))
        return *ended;
    scheduler.execute(
        QStringLiteral("UPDATE Redidaza SET Language = ?, TargetList = ?, TimeCode = ?, Subject = ?, "
                       "MessageBodyText = ?, MessageBodyHTML = ?, UpdateDate = ?, Attachments = ? "
                       "WHERE rowid = ?"),
        {schedule.language, schedule.targetList, schedule.timeCode, form.subject, form.bodyText,
         form.bodyHtml, saveTime, storedAttachments(packed), rowid});
    // year orders the date rule's sort key, as the refill does for the scheduler page.
    return finish(files, schedulerRow({identifier, schedule.timeCode, schedule.targetList, schedule.language,
                                       form.subject, isAttachmentVolume(packed)},
                                      year));
}

} // namespace zelt::storage::contents
