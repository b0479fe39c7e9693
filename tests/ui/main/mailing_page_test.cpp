// The mailing page driven like its user: list and language chosen, subject and bodies typed, files added
// through "+", then "Send mailing now !" or the preview, against the real SMTP peer of the test run and
// real encrypted files; and the refusals that keep everything as it was.

#include "send_peer_fixture.h"

#include "modal_answerer.h"

#include "app/app.h"
#include "engines/engine_registry.h"
#include "platform/attachment_volume.h"
#include "platform/network_status.h"
#include "storage/sql/connection.h"
#include "ui/main/attachment_list.h"
#include "ui/main/background_members.h"
#include "ui/main/engine_wiring.h"
#include "ui/main/form_controls.h"
#include "ui/main/mail_tasks.h"
#include "ui/progress/wthread_information.h"

#include <QMenu>
#include <QTextCursor>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;
using zelt::engines::EngineMember;
using zelt::engines::EngineRegistry;

namespace zelt::test {
namespace {

const QString kStaging = u"NewMailing/Attachments"_s;
const QString kDelivery = u"ActiveMailing/Attachments"_s;

// Builds one subscribedLists entry from a list name, a subscription state and a fixed time stamp,
// closed by '|'; for example, entry("News", "OK") gives "News,OK," followed by that time stamp and
// "|".
QString entry(const QString &list, const QString &state)
{
    return list + u',' + state + u",2026-12-01 10:00:00|"_s;
}

class MailingPage : public SendPeerWindow
{
protected:
    // Seeds two lists, two languages and six profiles before the window opens. Traced against the
    // counts below, News with English reaches only ann and bob: carl is still OPTIN, dora is
    // DISABLED and fritz is German.
    void SetUp() override
    {
        SendPeerWindow::SetUp();
        // Stops when the base SetUp has already failed, so no rows are added against a fixture
        // that is not ready.
        if (HasFatalFailure())
            return;
        addList(u"News"_s);
        addList(u"MyNews"_s);
        addLanguage(u"English"_s);
        addLanguage(u"German"_s);
        addProfile({.email = u"ann@zelt.test"_s, .firstName = u"Ann"_s, .subscribedLists = entry(u"News"_s, u"OK"_s)});
        // A removal asked but not confirmed still receives the mailing.
        addProfile({.email = u"bob@zelt.test"_s, .firstName = u"Bob"_s,
                    .subscribedLists = entry(u"News"_s, u"OPTOUT"_s)});
        // carl's OPTIN state keeps him out of the News counts in the tests below.
        addProfile({.email = u"carl@zelt.test"_s, .subscribedLists = entry(u"News"_s, u"OPTIN"_s)});
        addProfile({.email = u"dora@zelt.test"_s, .status = u"DISABLED"_s,
                    .subscribedLists = entry(u"News"_s, u"OK"_s)});
        // emil is the only MyNews member and has no language set, so neither language yields a
        // MyNews recipient in these tests.
        addProfile({.email = u"emil@zelt.test"_s, .subscribedLists = entry(u"MyNews"_s, u"OK"_s)});
        addProfile({.email = u"fritz@zelt.test"_s, .subscribedLists = entry(u"News"_s, u"OK"_s),
                    .language = u"German"_s});
        // Opened only after every row is in place, so the page's pop-ups and its recipient count
        // read the full set.
        open();
    }
    void TearDown() override
    {
        // Resets the file chooser to empty so a lambda set by one test is not called after that
        // test ends.
        ui::setAttachmentFileChooser({});
        SendPeerWindow::TearDown();
    }

    // Picks the row whose label matches through popupRowOf, so the page reacts as it does to a
    // user's choice.
    void choose(const char *popupName, const QString &label) const
    {
        auto *popup = control<QComboBox>(popupName);
        popup->setCurrentIndex(ui::form::popupRowOf(*popup, label));
    }
    void click(const char *name) const { QTest::mouseClick(control(name), Qt::LeftButton); }
    // List, language, subject and both bodies as a user enters them, and two files through "+".
    void compose()
    {
        choose("Tab2PMMailingList", u"News"_s);
        choose("Tab2PMMailingLanguage", u"English"_s);
        QTest::keyClicks(control("Tab2TFSubject"), u"Hello <.FirstName>"_s);
        QTest::keyClicks(control("Tab2TAMessageBodyText"), u"Dear reader, see http://zelt.test/news today."_s);
        // Switches the bodies panel to its second page before typing into the HTML area, as a user
        // would.
        control<ui::TabPanel>("Tab2TPMailBodies")->setValue(1);
        QTest::keyClicks(control("Tab2TAMessageBodyHTML"), u"<p>Dear reader</p>"_s);
        // Both files are written into the fixture's temporary folder; the chooser hands out their
        // paths in order through takeFirst, so the first "+" adds agenda.txt and the second adds
        // _notes.txt.
        QStringList chosen{source(u"agenda.txt"_s, "Agenda of the spring meeting.\n"),
                           source(u"_notes.txt"_s, "Notes.\n")};
        ui::setAttachmentFileChooser([&chosen](QWidget *) { return chosen.takeFirst(); });
        click("Tab2BBAttachmentsAdd");
        click("Tab2BBAttachmentsAdd");
    }
    // Writes the bytes to a file of that name in the fixture's temporary folder and returns its
    // full path. The EXPECT lets the caller go on even when the write fails.
    QString source(const QString &name, const QByteArray &bytes)
    {
        QFile file(picked.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // The send progress window of a run that ended without sending: the failure shown, closable.
    void expectFailureShownAndClosable() const
    {
        // The send progress window is reached through the engines of the window's background
        // members; a null pointer here means no send run was ever started.
        WThreadInformation *progress = window->background().engines().WThreadSendMailingInfo.data();
        ASSERT_NE(progress, nullptr);
        const auto *close = progress->findChild<QAbstractButton *>(u"BBCancelThread"_s);
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->isEnabled());
        EXPECT_EQ(close->text(), u"Close"_s);
    }
    // Counts rows straight from the Archive table, independent of what the page's archive list
    // shows.
    static qint64 archiveRows() { return App::DBMailArchive().count(u"SELECT COUNT(*) FROM Archive"_s); }

    // Holds the source files the chooser hands out; it is removed together with the fixture.
    QTemporaryDir picked;
};

TEST_F(MailingPage, theRecipientCountIsTheEnginesChoiceAndTheSignFollowsTheForm)
{
    EXPECT_FALSE(enabled("Tab2BBRedidazAend"));
    EXPECT_FALSE(enabled("Tab2BBMailingReset"));
    choose("Tab2PMMailingLanguage", u"English"_s);
    // Only one of the two chosen: no count, yet the form is edited.
    EXPECT_EQ(text("Tab2STStatistics"), QString());
    EXPECT_TRUE(unsaved("TabMailing"));
    EXPECT_TRUE(enabled("Tab2BBMailingReset"));
    choose("Tab2PMMailingList", u"News"_s);
    // News with English: ann and bob; bob's unconfirmed removal still counts.
    EXPECT_EQ(text("Tab2STStatistics"), u"2 recipients selected."_s);
    choose("Tab2PMMailingLanguage", u"German"_s);
    // News with German leaves only fritz.
    EXPECT_EQ(text("Tab2STStatistics"), u"1 recipients selected."_s);
    choose("Tab2PMMailingList", u"MyNews"_s);
    // MyNews holds only emil, who has no German language set, so the count drops to zero.
    EXPECT_EQ(text("Tab2STStatistics"), u"0 recipients selected."_s);

    QTest::keyClicks(control("Tab2TFSubject"), u"Hi"_s);
    QTest::keyClicks(control("Tab2TAMessageBodyText"), u"Body"_s);
    // Complete, but no one to send to.
    EXPECT_TRUE(enabled("Tab2BBRedidazAaveAsTemplate"));
    EXPECT_TRUE(enabled("Tab2BBTasks"));
    // The form is complete, yet with zero recipients the send stays off.
    EXPECT_FALSE(enabled("Tab2BBRedidazAend"));
    EXPECT_EQ(text("Tab2STStatus"), u"Set up your mailing..."_s);
    choose("Tab2PMMailingList", u"News"_s);
    EXPECT_TRUE(enabled("Tab2BBRedidazAend"));
    EXPECT_EQ(text("Tab2STStatus"), u"Ready to send..."_s);
    // A subject without body is not complete.
    control<QPlainTextEdit>("Tab2TAMessageBodyText")->clear();
    EXPECT_FALSE(enabled("Tab2BBRedidazAend"));
    EXPECT_FALSE(enabled("Tab2BBTasks"));
    EXPECT_TRUE(enabled("Tab2BBMailingReset"));

    // Reset after its question empties the page.
    Answers answers({u"BBAction1"_s});
    // The single queued answer, BBAction1, confirms the reset question.
    click("Tab2BBMailingReset");
    EXPECT_EQ(text("Tab2TFSubject"), QString());
    EXPECT_FALSE(unsaved("TabMailing"));
    EXPECT_FALSE(enabled("Tab2BBMailingReset"));
}

TEST_F(MailingPage, sendingArchivesTheMailingDeliversItToEveryRecipientAndClearsThePage)
{
    compose();
    // Both files are a few bytes, so each rounds to 0.00 MB in the size column.
    EXPECT_EQ(column(control<ui::ListBox>("Tab2LBAttachments"), 0),
              (QStringList{u"0.00 MB | agenda.txt"_s, u"0.00 MB | _notes.txt"_s}));
    EXPECT_TRUE(unsaved("TabMailing"));
    ASSERT_TRUE(enabled("Tab2BBRedidazAend"));
    // The row count is taken before the send, so the new archive row is expected at index
    // archiveListRows.
    const int archiveListRows = control<ui::ListBox>("Tab5LBRecords")->records()->rowCount();

    click("Tab2BBRedidazAend");
    EXPECT_FALSE(enabled("Tab2BBRedidazAend"));
    // Staged for delivery and archived before the worker started.
    EXPECT_EQ(filesIn(kDelivery), (QStringList{u"_notes.txt"_s, u"agenda.txt"_s}));
    const ui::ListBox *archiveList = control<ui::ListBox>("Tab5LBRecords");
    ASSERT_EQ(archiveList->records()->rowCount(), archiveListRows + 1);
    // Column 1's tag carries the archive identifier used in the queries below.
    const QString identifier = archiveList->records()->tag(archiveListRows, 1).toString();
    EXPECT_EQ(archiveList->records()->text(archiveListRows, 3), u"Hello <.FirstName>"_s);
    EXPECT_EQ(text("Tab5STDBContents"), u"1 record in database."_s);
    sql::RecordSet row = App::DBMailArchive().select(
        u"SELECT Subject, MessageBodyHTML, TargetList, Language, MailingOrigin, Attachments FROM Archive "
        "WHERE Identifier = ?"_s,
        {identifier});
    ASSERT_FALSE(row.eof());
    EXPECT_EQ(row.field(u"Subject"_s), u"Hello <.FirstName>"_s);
    EXPECT_EQ(row.field(u"MessageBodyHTML"_s), u"<p>Dear reader</p>"_s);
    EXPECT_EQ(row.field(u"TargetList"_s) + row.field(u"Language"_s), u"NewsEnglish"_s);
    EXPECT_EQ(row.field(u"MailingOrigin"_s), u"USER"_s);
    QTemporaryDir unpacked;
    platform::UnpackReport report;
    // The Attachments field holds the packed volume; unpacking it shows that both staged files
    // went into the archive.
    ASSERT_TRUE(platform::unpackVolume(row.value(u"Attachments"_s).toByteArray(), unpacked.path(), report));
    EXPECT_EQ(QDir(unpacked.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{u"_notes.txt"_s, u"agenda.txt"_s}));

    ASSERT_TRUE(runEnded()) << logText().toStdString();
    // Two messages are expected, one each for ann and bob, the only News recipients with English.
    ASSERT_TRUE(peers->waitForMailboxCount(2)) << logText().toStdString();
    QStringList recipients;
    for (const QByteArray &raw : peers->mailboxMessages()) {
        const QString message = QString::fromUtf8(raw);
        EXPECT_TRUE(raw.contains("agenda.txt") && raw.contains("_notes.txt"));
        // "?" marks a message addressed to neither, so an unexpected recipient shows up in the
        // sorted list.
        recipients.append(message.contains(u"ann@zelt.test"_s) ? u"ann"_s
                          : message.contains(u"bob@zelt.test"_s) ? u"bob"_s
                                                                  : u"?"_s);
    }
    recipients.sort();
    EXPECT_EQ(recipients, (QStringList{u"ann"_s, u"bob"_s}));
    // After the run, the archive row's RedidazAtatus reads "OK".
    EXPECT_EQ(App::DBMailArchive()
                  .select(u"SELECT RedidazAtatus FROM Archive WHERE Identifier = ?"_s, {identifier})
                  .field(u"RedidazAtatus"_s),
              u"OK"_s);

    // The run's end clears the page and its staging folder.
    EXPECT_EQ(text("Tab2TFSubject"), QString());
    EXPECT_EQ(text("Tab2TAMessageBodyText"), QString());
    EXPECT_EQ(control<QComboBox>("Tab2PMMailingList")->currentIndex(), -1);
    EXPECT_TRUE(filesIn(kStaging).isEmpty());
    EXPECT_EQ(control<ui::ListBox>("Tab2LBAttachments")->records()->rowCount(), 0);
    EXPECT_FALSE(unsaved("TabMailing"));
}

// Once the send has started the mailing is in the archive and the run's end empties the page: the page
// holds no unsaved mark from then on, and a quit (during the send or after it) asks nothing about a
// mailing waiting to be sent.
TEST_F(MailingPage, aStartedSendLeavesNoUnsavedMailingToAskAboutOnQuit)
{
    compose();
    ASSERT_TRUE(unsaved("TabMailing"));
    click("Tab2BBRedidazAend");
    // The unsaved mark is already cleared right after the click, before the run has ended.
    EXPECT_FALSE(unsaved("TabMailing"));
    {
        // A send still running is stopped as the quit asks.
        Answers answers({u"BBAction1"_s});
        // The queued BBAction1 answers the question about the running send; the check is that no
        // question about discarding the input comes up.
        EXPECT_FALSE(App::CancelCloseTasks());
        EXPECT_FALSE(answers.asked().contains(u"Do you want to discard your input ?"_s))
            << answers.asked().join(u" | "_s).toStdString();
    }
    ASSERT_TRUE(runEnded()) << logText().toStdString();
    EXPECT_EQ(text("Tab2TFSubject"), QString());
    EXPECT_FALSE(unsaved("TabMailing"));
    // No answers are queued, so any question asked during this quit would appear in asked().
    Answers answers({});
    EXPECT_FALSE(App::CancelCloseTasks());
    EXPECT_EQ(answers.asked(), QStringList());
}

TEST_F(MailingPage, thePreviewGoesToTheAdministratorAndLeavesPageAndArchiveAlone)
{
    compose();
    // The tasks menu holds two entries: the first checks links (used in the last test) and the
    // second sends the preview.
    const QList<QAction *> entries = control<ui::MenuButton>("Tab2BBTasks")->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(1)->text(), u"Send preview to administrator"_s);
    entries.at(1)->trigger();
    EXPECT_TRUE(enabled("Tab2BBTasks"));
    ASSERT_TRUE(runEnded()) << logText().toStdString();
    ASSERT_TRUE(peers->waitForMailboxCount(1)) << logText().toStdString();
    const QByteArray raw = peers->mailboxMessages().constFirst();
    // The preview goes to the fixture's owner address rather than to any list member.
    EXPECT_TRUE(raw.contains("owner@zelt.test"));
    EXPECT_TRUE(raw.contains("agenda.txt"));
    // A preview writes no archive row and keeps the staged files, so the composed mailing stays
    // unsaved and can still be sent.
    EXPECT_EQ(archiveRows(), 0);
    EXPECT_EQ(text("Tab2TFSubject"), u"Hello <.FirstName>"_s);
    EXPECT_EQ(filesIn(kStaging), (QStringList{u"_notes.txt"_s, u"agenda.txt"_s}));
    EXPECT_TRUE(unsaved("TabMailing"));
}

TEST_F(MailingPage, aRefusedSendShowsItsNoticeWritesNothingAndEnablesSendAgain)
{
    // Each case names a refusal, prepares the state that causes it and gives the notice text it
    // must show.
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString notice;
    };
    const QString configuration = u"WFeatureRequiresConfiguration: "_s;
    std::vector<Case> cases;
    // One case per send setting, each emptying that single setting so the feature asks for
    // configuration.
    for (const char *key : ui::kSendSettings) {
        cases.push_back({key, [key] { App::ConfigDetails().set(QLatin1String(key), QString()); },
                         configuration});
    }
    cases.push_back({"no network", [] { platform::setNetworkStatusOverride(false); },
                     u"WGenericOneButtonDialogue: No network connection available !"_s});
    cases.push_back({"busy", [] { EngineRegistry::instance().setActive(EngineMember::ThreadDataImport, true); },
                     u"WGenericOneButtonDialogue: Currently running an other task !"_s});
    compose();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every send setting is saved before the case changes one, so the loop's end can put all
        // of them back.
        QHash<QString, QString> saved;
        for (const char *key : ui::kSendSettings)
            saved.insert(QLatin1String(key), App::ConfigDetails().text(QLatin1String(key)));
        c.arrange();
        {
            // Exactly one modal dialog is expected, and the answerer records its text.
            ModalAnswerer answerer;
            click("Tab2BBRedidazAend");
            ASSERT_EQ(answerer.answered().size(), 1);
            // The check uses startsWith because the notice may continue after the prefix it names.
            EXPECT_TRUE(answerer.answered().constFirst().startsWith(c.notice)) << answerer.answered().constFirst().toStdString();
        }
        // The buttons come back as the sign says, not only Send.
        for (const char *button : {"Tab2BBRedidazAend", "Tab2BBTasks", "Tab2BBMailingReset"})
            EXPECT_TRUE(enabled(button)) << button;
        EXPECT_EQ(archiveRows(), 0);
        EXPECT_TRUE(filesIn(kDelivery).isEmpty());
        EXPECT_FALSE(window->background().timer(u"TimerThreadSendMailing"_s)->isActive());
        EXPECT_EQ(filesIn(kStaging), (QStringList{u"_notes.txt"_s, u"agenda.txt"_s}));
        // The settings, the network override and the import flag are restored, so the next case
        // meets only its own refusal.
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            App::ConfigDetails().set(it.key(), it.value());
        platform::setNetworkStatusOverride(true);
        EngineRegistry::instance().setActive(EngineMember::ThreadDataImport, false);
    }
}


TEST_F(MailingPage, aStartWhoseArchiveWriteFailsKeepsTheComposedMailingForAnotherTry)
{
    compose();
    sql::Connection &archive = App::DBMailArchive();
    // Renaming the table makes the archive write at start fail while the rest of the database
    // stays intact.
    archive.execute(u"ALTER TABLE Archive RENAME TO ArchiveAside"_s);
    ASSERT_FALSE(archive.hasError());
    // Committed so the rename is in effect when the page tries its archive write.
    archive.commit();
    const int archiveListRows = control<ui::ListBox>("Tab5LBRecords")->records()->rowCount();

    click("Tab2BBRedidazAend");
    // Send is enabled again right after the failed click.
    EXPECT_TRUE(enabled("Tab2BBRedidazAend"));
    ASSERT_TRUE(runEnded());
    expectFailureShownAndClosable();
    // The log line names the database error as the reason the start failed.
    EXPECT_TRUE(logText().contains(u"WMain.Tab2BBRedidazAend.Action: DB engine error"_s));

    // Nothing of the composed mailing went: page, list and staging folder as they were.
    EXPECT_EQ(text("Tab2TFSubject"), u"Hello <.FirstName>"_s);
    EXPECT_EQ(control<QComboBox>("Tab2PMMailingList")->currentText(), u"News"_s);
    EXPECT_EQ(filesIn(kStaging), (QStringList{u"_notes.txt"_s, u"agenda.txt"_s}));
    EXPECT_EQ(control<ui::ListBox>("Tab2LBAttachments")->records()->rowCount(), 2);
    EXPECT_EQ(control<ui::ListBox>("Tab5LBRecords")->records()->rowCount(), archiveListRows);
    EXPECT_EQ(peers->mailboxCount(), 0);
    // The table gets its name back, and zero rows then shows that nothing was written to it under
    // either name.
    archive.execute(u"ALTER TABLE ArchiveAside RENAME TO Archive"_s);
    archive.commit();
    EXPECT_EQ(archiveRows(), 0);
}


TEST_F(MailingPage, attachmentsThatCannotBePackedFailTheStartInItsProgressWindowAndKeepTheMailing)
{
    compose();
    // A file put beside the listed ones under a name no volume can carry.
    putFile(kStaging, u"line\nbreak"_s);

    click("Tab2BBRedidazAend");
    ASSERT_TRUE(runEnded());
    expectFailureShownAndClosable();
    EXPECT_TRUE(logText().contains(u"WMain.Tab2BBRedidazAend.Action: the attachments could not be packed"_s))
        << logText().toStdString();

    for (const char *button : {"Tab2BBRedidazAend", "Tab2BBTasks", "Tab2BBMailingReset"})
        EXPECT_TRUE(enabled(button)) << button;
    EXPECT_EQ(text("Tab2TFSubject"), u"Hello <.FirstName>"_s);
    // The added file stays in the staging folder along with the listed ones; nothing is moved to
    // delivery.
    EXPECT_EQ(filesIn(kStaging), (QStringList{u"_notes.txt"_s, u"agenda.txt"_s, u"line\nbreak"_s}));
    EXPECT_EQ(archiveRows(), 0);
    EXPECT_TRUE(filesIn(kDelivery).isEmpty());
    EXPECT_EQ(peers->mailboxCount(), 0);
}

TEST_F(MailingPage, aCancelledReplacementOfAnAttachmentLeavesTheFormUnedited)
{
    compose();
    // The unsaved mark is cleared directly, so a cancelled replacement can be shown to leave it
    // clear.
    window->DBStatus().set(u"UnsavedActionsTabMailing"_s, false);
    QTemporaryDir other;
    // AGENDA.txt differs from the staged agenda.txt only in case, which is enough for "+" to ask
    // about replacing.
    QFile file(other.filePath(u"AGENDA.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Another agenda.\n");
    file.close();
    ui::setAttachmentFileChooser([&file](QWidget *) { return file.fileName(); });
    {
        // BBAction2 declines the replacement: the staging folder and the unsaved mark stay as they
        // were.
        Answers answers({u"BBAction2"_s});
        click("Tab2BBAttachmentsAdd");
        EXPECT_EQ(answers.asked(), QStringList{u"Do you want to replace this file ?"_s});
    }
    EXPECT_FALSE(unsaved("TabMailing"));
    EXPECT_EQ(filesIn(kStaging), (QStringList{u"_notes.txt"_s, u"agenda.txt"_s}));
    {
        Answers answers({u"BBAction1"_s});
        click("Tab2BBAttachmentsAdd");
    }
    EXPECT_TRUE(unsaved("TabMailing"));
    // After the confirmed replacement, AGENDA.txt takes agenda.txt's place and sorts first,
    // because uppercase letters come before '_'.
    EXPECT_EQ(filesIn(kStaging), (QStringList{u"AGENDA.txt"_s, u"_notes.txt"_s}));
}

TEST_F(MailingPage, theCommandTagMenusOfferTheirFieldsTagsAndPutTheChoiceOverTheSelection)
{
    struct Case
    {
        const char *field;
        qsizetype entries;
        bool offersRemoval;
    };
    // The subject menu offers 20 tags, and neither the removal link nor the If/Then/Else entry;
    // each body offers 25, including both.
    for (const Case &c : {Case{"Tab2TFSubject", 20, false}, Case{"Tab2TAMessageBodyText", 25, true},
                          Case{"Tab2TAMessageBodyHTML", 25, true}}) {
        SCOPED_TRACE(c.field);
        QMenu menu;
        QWidget *field = control(c.field);
        auto *line = qobject_cast<ui::TextField *>(field);
        auto *area = qobject_cast<ui::TextArea *>(field);
        // Built through the field's bound handler, as the field's context menu does.
        EXPECT_FALSE(line ? line->constructContextualMenu(&menu, 0, 0) : area->constructContextualMenu(&menu, 0, 0));
        QStringList texts;
        for (const QAction *action : menu.actions())
            texts.append(action->text());
        EXPECT_EQ(texts.size(), c.entries);
        EXPECT_EQ(texts.contains(u"<.RemovalLink>"_s), c.offersRemoval);
        EXPECT_FALSE(texts.contains(u"<.FoundErrors>"_s) || texts.contains(u"<.OptInConfirmationLink>"_s));
        EXPECT_EQ(texts.contains(u"If/Then/Else Statement"_s), c.offersRemoval);

        QTest::keyClicks(field, u"Dear NAME,"_s);
        QAction *firstName = menu.actions().at(int(texts.indexOf(u"<.FirstName>"_s)));
        if (line) {
            // In "Dear NAME," the selection starts at offset 5 and covers 4 characters, exactly
            // "NAME", so the tag replaces it and leaves the comma in place.
            line->setSelection(5, 4);
            line->contextualMenuAction(firstName);
        } else {
            QTextCursor cursor = area->textCursor();
            // Offsets 5 to 9 select the same "NAME" in the text areas.
            cursor.setPosition(5);
            cursor.setPosition(9, QTextCursor::KeepAnchor);
            area->setTextCursor(cursor);
            area->contextualMenuAction(firstName);
        }
        EXPECT_EQ(text(c.field), u"Dear <.FirstName>,"_s);
        EXPECT_TRUE(unsaved("TabMailing"));
    }
}


TEST_F(MailingPage, aTemplateFillsTheFormOnlyWhenConfirmedAndAGoneOneLeavesItAlone)
{
    // The window is closed first, so the templates added next are loaded when it is opened again.
    window.reset();
    addTemplate(u"Offer"_s, u"Our offer"_s, volumeOf({u"price.pdf"_s}));
    addTemplate(u"Gone"_s, u"Gone"_s);
    open();
    QTest::keyClicks(control("Tab2TFSubject"), u"Mine"_s);
    {
        // BBAction2 declines the template: the pop-up returns to no choice and the typed subject
        // stays.
        Answers answers({u"BBAction2"_s});
        choose("Tab2PMMailingTemplate", u"Offer"_s);
        EXPECT_EQ(answers.asked(), QStringList{u"Do you want to use the contents of the template ?"_s});
    }
    EXPECT_EQ(control<QComboBox>("Tab2PMMailingTemplate")->currentIndex(), -1);
    EXPECT_EQ(text("Tab2TFSubject"), u"Mine"_s);
    {
        Answers answers({u"BBAction1"_s});
        choose("Tab2PMMailingTemplate", u"Offer"_s);
    }
    EXPECT_EQ(text("Tab2TFSubject"), u"Our offer"_s);
    EXPECT_EQ(text("Tab2PMMailingTemplate"), u"Offer"_s);
    // Confirming the template replaces the subject and unpacks its volume into the staging folder,
    // which shows up in the attachment list.
    EXPECT_EQ(filesIn(kStaging), QStringList{u"price.pdf"_s});
    EXPECT_EQ(column(control<ui::ListBox>("Tab2LBAttachments"), 0), QStringList{u"0.00 MB | price.pdf"_s});
    EXPECT_TRUE(unsaved("TabMailing"));

    // Deleted while the pop-up still offers it: logged and shown, the form stays.
    App::DBMailingTemplates().execute(u"DELETE FROM Templates WHERE Label = 'Gone'"_s);
    App::DBMailingTemplates().commit();
    {
        Answers answers({u"BBAction1"_s});
        choose("Tab2PMMailingTemplate", u"Gone"_s);
    }
    EXPECT_EQ(control<QComboBox>("Tab2PMMailingTemplate")->currentIndex(), -1);
    EXPECT_EQ(text("Tab2TFSubject"), u"Our offer"_s);
    EXPECT_EQ(filesIn(kStaging), QStringList{u"price.pdf"_s});
    EXPECT_TRUE(logText().contains(u"the template \"Gone\" is no longer stored"_s));

    // "-" follows the selection and deletes after its question.
    EXPECT_FALSE(enabled("Tab2BBAttachmentsDelete"));
    // Selecting a row is what enables "-"; it goes off again once the list is empty.
    control<ui::ListBox>("Tab2LBAttachments")->setSelectedRow(0);
    EXPECT_TRUE(enabled("Tab2BBAttachmentsDelete"));
    {
        Answers answers({u"BBAction1"_s});
        click("Tab2BBAttachmentsDelete");
    }
    EXPECT_TRUE(filesIn(kStaging).isEmpty());
    EXPECT_EQ(control<ui::ListBox>("Tab2LBAttachments")->records()->rowCount(), 0);
    EXPECT_FALSE(enabled("Tab2BBAttachmentsDelete"));
}


TEST_F(MailingPage, savingAsTemplateAndValidatingLinksLeaveTheComposedMailingAsItIs)
{
    compose();
    click("Tab2BBRedidazAaveAsTemplate");
    // The status names the label the template was saved under, and that label is checked in the
    // Templates table below.
    EXPECT_EQ(text("Tab2STStatus"), u"Saved as: Mailing0000"_s);
    EXPECT_FALSE(enabled("Tab2BBRedidazAaveAsTemplate"));
    EXPECT_FALSE(unsaved("TabMailing"));
    EXPECT_EQ(App::DBMailingTemplates().count(u"SELECT COUNT(*) FROM Templates WHERE Label = 'Mailing0000'"_s), 1);

    // The links of both bodies go to the link checker, the text body's first.
    QStringList checked;
    // Replaces the link window's opener with a capture, so the links handed to it can be compared.
    App::SetWindowTextsOpener(u"WValidateLinks"_s, [&checked](const QStringList &links) { checked = links; });
    control<QPlainTextEdit>("Tab2TAMessageBodyHTML")->setPlainText(u"<a href=\"https://zelt.test/a\">a</a> end"_s);
    control<ui::MenuButton>("Tab2BBTasks")->menu()->actions().at(0)->trigger();
    // The opener is reset right after the trigger, so later code does not call into the captured
    // local list.
    App::SetWindowTextsOpener(u"WValidateLinks"_s, {});
    // The text body's link comes first. The HTML link runs up to the next space, so it keeps the
    // quote and tags that follow the address.
    EXPECT_EQ(checked, (QStringList{u"http://zelt.test/news"_s, u"https://zelt.test/a\">a</a>"_s}));
    EXPECT_TRUE(enabled("Tab2BBTasks"));
    EXPECT_EQ(text("Tab2TFSubject"), u"Hello <.FirstName>"_s);
}

} // namespace
} // namespace zelt::test
