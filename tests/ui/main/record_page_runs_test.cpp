// The runs the archive and templates pages start, against the real SMTP peer of the test run: resuming an
// archived mailing, a failed resume, the send preview of a template; the delivered messages read back from
// the peer's Maildir.

#include "send_peer_fixture.h"

#include "modal_answerer.h"

#include "platform/mail/mail_reader.h"
#include "ui/common/controls.h"
#include "ui/main/engine_wiring.h"
#include "ui/main/form_controls.h"

#include <QProgressBar>
#include <QSet>

using namespace Qt::StringLiterals;

namespace zelt::test {
namespace {

class RecordPageRuns : public SendPeerWindow
{
protected:
    void SetUp() override
    {
        SendPeerWindow::SetUp();
        if (HasFatalFailure())
            return;
        addList(u"News"_s);
        addLanguage(u"English"_s);
        const QString subscribed = u"News,OK,2026-12-01 10:00:00|"_s;
        addProfile({.email = u"ann@zelt.test"_s, .firstName = u"Ann"_s, .subscribedLists = subscribed});
        addProfile({.email = u"bob@zelt.test"_s, .firstName = u"Bob"_s, .subscribedLists = subscribed});
    }
    // An archived mailing with a merge field in both bodies and one attachment.
    static void archive(const QString &identifier, const QString &pending, const QString &failed)
    {
        insert(App::DBMailArchive(), "Archive",
               {{u"Identifier"_s, identifier}, {u"Subject"_s, u"Hello <.FirstName>"_s},
                {u"MessageBodyText"_s, u"<.FirstName>Okay"_s}, {u"MessageBodyHTML"_s, u"<p><.FirstName>Okay</p>"_s},
                {u"Attachments"_s, volumeOf({u"agenda.txt"_s})}, {u"MailsTotal"_s, u"3"_s},
                {u"MailsSent"_s, u"1"_s}, {u"RedidazAtatus"_s, u"PAUSED"_s}, {u"MailingOrigin"_s, u"USER"_s},
                {u"TargetList"_s, u"News"_s}, {u"Language"_s, u"English"_s},
                {u"RecipientsSuccess"_s, u"carl@zelt.test|"_s}, {u"RecipientsPending"_s, pending},
                {u"RecipientsFailed"_s, failed}, {u"AdditionDate"_s, u"2010-05-03 09:00:00"_s}});
    }
    void clickRow(const char *listName, int row) const
    {
        auto *list = control<ui::ListBox>(listName);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 1)).center());
    }
    void choose(const char *button, int row) const
    {
        auto *tasks = control<ui::MenuButton>(button);
        tasks->setMenuValue(row);
        emit tasks->rowChosen(row);
    }
    static QString archiveStatus(const QString &identifier)
    {
        return App::DBMailArchive()
            .select(u"SELECT RedidazAtatus FROM Archive WHERE Identifier = ?"_s, {identifier})
            .field(u"RedidazAtatus"_s);
    }
    // The delivered messages: recipient address found in the message, then its plain body.
    QMap<QString, QString> delivered() const
    {
        QMap<QString, QString> messages;
        for (const QByteArray &raw : peers->mailboxMessages()) {
            EXPECT_TRUE(raw.contains("agenda.txt"));
            const platform::mail::MailContent content = platform::mail::MailReader::read(raw);
            QString to = u"?"_s;
            for (const QString &address : {u"ann@zelt.test"_s, u"bob@zelt.test"_s, u"owner@zelt.test"_s})
                if (raw.contains(address.toUtf8()))
                    to = address;
            messages.insert(to, content.plainBody.trimmed());
        }
        return messages;
    }

};

TEST_F(RecordPageRuns, resumingDeliversThePendingAndFailedRecipientsWithTheMailingsOwnFiles)
{
    archive(u"m1"_s, u"ann@zelt.test|"_s, u"bob@zelt.test|"_s);
    open();
    clickRow("Tab5LBRecords", 0);
    // Whatever the working folder holds, the mailing's own volume is sent.
    QFile::remove(workspacePath(u"CurrentArchive/Attachments/agenda.txt"_s));
    choose("Tab5BBTasks", 5);
    EXPECT_EQ(control<ui::ListBox>("Tab5LBRecords")->records()->tag(0, 0).toString(), u"ACTIVE"_s) << logText().toStdString();
    EXPECT_FALSE(enabled("Tab5BBTasks"));
    ASSERT_TRUE(runEnded()) << logText().toStdString();
    ASSERT_TRUE(peers->waitForMailboxCount(2)) << logText().toStdString();
    const QMap<QString, QString> messages = delivered();
    EXPECT_EQ(messages.keys(), (QStringList{u"ann@zelt.test"_s, u"bob@zelt.test"_s}));
    EXPECT_EQ(messages.value(u"ann@zelt.test"_s), u"AnnOkay"_s);
    EXPECT_EQ(messages.value(u"bob@zelt.test"_s), u"BobOkay"_s);
    EXPECT_EQ(archiveStatus(u"m1"_s), u"OK"_s);
}

// A resume whose recipients the server all refuses (the mailing is too large for them): the window ends
// as a failure with the server's reply, the row keeps its stored state, and the archive page's statistics
// count no refused recipient as sent.
TEST_F(RecordPageRuns, aResumeRefusedForEveryRecipientIsShownAsNotDelivered)
{
    const QString subscribed = u"News,OK,2026-12-01 10:00:00|"_s;
    for (const QString &address : {u"toobig-dan@zelt.test"_s, u"toobig-eve@zelt.test"_s})
        addProfile({.email = address, .subscribedLists = subscribed});
    archive(u"m1"_s, u"toobig-dan@zelt.test|"_s, u"toobig-eve@zelt.test|"_s);
    open();
    clickRow("Tab5LBRecords", 0);
    choose("Tab5BBTasks", 5);
    ASSERT_TRUE(runEnded()) << logText().toStdString();

    WThreadInformation *progress = window->background().engines().WThreadSendMailingInfo.data();
    ASSERT_NE(progress, nullptr);
    const auto *status = progress->findChild<QLabel *>(u"STThreadStatus"_s);
    EXPECT_EQ(status->text(), u"Sorry, the task could not be completed successfully."_s);
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    const QString information = progress->findChild<QLabel *>(u"STThreadInformation"_s)->text();
    EXPECT_TRUE(
        information.endsWith(u"\n\nThe mailing could not be delivered: the mail server refused every "
                             "recipient.\nLast refusal of the mail server: 552 5.3.4 Message size exceeds "
                             "the limit for this recipient"_s))
        << information.toStdString();
    EXPECT_FALSE(information.contains(u"has been delivered"_s)) << information.toStdString();
    EXPECT_EQ(peers->mailboxCount(), 0);
    EXPECT_EQ(archiveStatus(u"m1"_s), u"OK"_s);

    clickRow("Tab5LBRecords", 0);
    EXPECT_EQ(text("Tab5STRecordStatistics"), u"Status: Completed | 3 recipients (33 % sent) | refused: 2"_s);
}

TEST_F(RecordPageRuns, aResumeWhoseStartFailsEndsThroughItsWindowAndLeavesTheRowAsItWas)
{
    archive(u"m1"_s, u"ann@zelt.test|"_s, QString());
    // The archive refuses to mark the mailing active.
    App::DBMailArchive().execute(u"CREATE TRIGGER refuseActive BEFORE UPDATE OF RedidazAtatus ON Archive "
                                 "WHEN NEW.RedidazAtatus = 'ACTIVE' BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    ASSERT_TRUE(App::DBMailArchive().commit());
    open();
    clickRow("Tab5LBRecords", 0);
    const QString rowText = control<ui::ListBox>("Tab5LBRecords")->records()->text(0, 0);
    choose("Tab5BBTasks", 5);
    ASSERT_TRUE(runEnded()) << logText().toStdString();

    WThreadInformation *progress = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *view = qobject_cast<WThreadInformation *>(widget))
            progress = view;
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->findChild<QAbstractButton *>(u"BBCancelThread"_s)->text(), u"Close"_s);
    const QString shown = progress->findChild<QLabel *>(u"STThreadInformation"_s)->text() + u' ' +
                          progress->findChild<QLabel *>(u"STThreadStatus"_s)->text();
    EXPECT_TRUE(shown.contains(u"database"_s, Qt::CaseInsensitive)) << shown.toStdString();
    EXPECT_NE(progress->findChild<QProgressBar *>(u"PBTask"_s)->value(), 100);

    EXPECT_EQ(archiveStatus(u"m1"_s), u"PAUSED"_s);
    EXPECT_EQ(control<ui::ListBox>("Tab5LBRecords")->records()->text(0, 0), rowText);
    EXPECT_TRUE(enabled("Tab5BBTasks"));
    EXPECT_TRUE(enabled("Tab5BBDeleteRecords"));
    EXPECT_EQ(peers->mailboxCount(), 0);
}

// A new mailing whose first run ended before its recipients were stored (the program was killed in its
// first moments) reached nobody: it is not taken for a completed mailing, and the resume chooses its
// recipients as the start would have.
TEST_F(RecordPageRuns, resumingAMailingThatNeverStoredItsRecipientsDeliversToTheListsSubscribers)
{
    archive(u"m1"_s, QString(), QString());
    App::DBMailArchive().execute(
        u"UPDATE Archive SET RecipientsSuccess = '', MailsTotal = '0', MailsSent = '0' WHERE Identifier = 'm1'"_s);
    ASSERT_TRUE(App::DBMailArchive().commit());
    open();
    clickRow("Tab5LBRecords", 0);
    const ModalAnswerer answerer;
    choose("Tab5BBTasks", 5);
    ASSERT_TRUE(runEnded()) << logText().toStdString();
    EXPECT_EQ(answerer.answered(), QStringList());
    ASSERT_TRUE(peers->waitForMailboxCount(2)) << logText().toStdString();
    EXPECT_EQ(delivered().keys(), (QStringList{u"ann@zelt.test"_s, u"bob@zelt.test"_s}));
    EXPECT_EQ(archiveStatus(u"m1"_s), u"OK"_s);
    clickRow("Tab5LBRecords", 0);
    EXPECT_EQ(text("Tab5STRecordStatistics"), u"Status: Completed | 2 recipients (100 % sent)"_s);
}

// Quit while a mailing of 1,001 recipients is being sent, "Yes, abort execution", start again and resume
// from the archive page, three times over, then let the resume finish. Each quit comes while the server,
// having stored a message, still takes its time to confirm it (the peer does so for "slow" recipients):
// every answer the server gave before the program ended is recorded, so nobody gets the mailing twice.
TEST_F(RecordPageRuns, aQuitThatAbortsASendRecordsEveryAnswerSoNobodyGetsTheMailingTwice)
{
    QStringList recipients{u"ann@zelt.test"_s, u"bob@zelt.test"_s};
    QStringList slow;
    sql::Connection &profiles = App::DBUserProfiles();
    for (int i = 1; i <= 999; ++i) {
        recipients.append((i % 250 == 0 ? u"slowreader%1@zelt.test"_s : u"reader%1@zelt.test"_s).arg(i));
        if (i % 250 == 0)
            slow.append(recipients.last());
        ASSERT_TRUE(profiles.insertRecord(u"UserProfiles"_s,
                                          {{u"EMailAddress"_s, recipients.last()},
                                           {u"Language"_s, u"English"_s},
                                           {u"SubscribedLists"_s, u"News,OK,2026-12-01 10:00:00|"_s},
                                           {u"ProfileStatus"_s, u"OK"_s},
                                           {u"Deliverability"_s, u"100"_s}}));
    }
    ASSERT_TRUE(profiles.commit());
    open();
    for (const auto &[popup, label] :
         {std::pair{"Tab2PMMailingList", u"News"_s}, std::pair{"Tab2PMMailingLanguage", u"English"_s}}) {
        auto *menu = control<QComboBox>(popup);
        menu->setCurrentIndex(ui::form::popupRowOf(*menu, label));
    }
    QTest::keyClicks(control("Tab2TFSubject"), u"Hello <.FirstName>"_s);
    QTest::keyClicks(control("Tab2TAMessageBodyText"), u"Dear reader"_s);
    QTest::mouseClick(control("Tab2BBRedidazAend"), Qt::LeftButton);

    QStringList accepted;
    // The mailing is in the archive once its send has started: the quit asks about the running send only.
    const QStringList questions{u"Do you really want to abort these running background tasks ?"_s};
    for (const QString &stored : std::as_const(slow)) {
        SCOPED_TRACE(stored.toStdString());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return peers->acceptedRecipients().contains(stored); }, kRunDeadlineMs))
            << logText().toStdString();
        {
            Answers answers({u"BBAction1"_s, u"BBAction1"_s});
            // The quit runs in the application's main loop, as the program's does.
            QTimer::singleShot(0, qApp, [this] {
                QTest::mouseClick(control("BBQuit"), Qt::LeftButton);
                if (!logText().endsWith(u"Info | Goodbye.\n"_s))
                    QCoreApplication::exit(-1);
            });
            ASSERT_EQ(QApplication::exec(), 0) << "the quit was refused";
            EXPECT_EQ(answers.asked(), questions);
        }
        accepted += peers->acceptedRecipients();

        // Started again: the mailing is paused, and its resume sends what it still owes.
        window.reset();
        closeProgressWindows();
        ASSERT_TRUE(App::Event_Open()) << logText().toStdString();
        useSmtpPeer(*peers);
        open();
        ASSERT_EQ(control<ui::ListBox>("Tab5LBRecords")->records()->rowCount(), 1);
        EXPECT_EQ(control<ui::ListBox>("Tab5LBRecords")->records()->tag(0, 0).toString(), u"PAUSED"_s);
        clickRow("Tab5LBRecords", 0);
        choose("Tab5BBTasks", 5);
    }
    ASSERT_TRUE(runEnded()) << logText().toStdString();
    accepted += peers->acceptedRecipients();

    QStringList twice;
    QSet<QString> seen;
    for (const QString &address : std::as_const(accepted)) {
        if (seen.contains(address))
            twice.append(address);
        seen.insert(address);
    }
    EXPECT_EQ(twice, QStringList());
    EXPECT_EQ(seen, QSet<QString>(recipients.cbegin(), recipients.cend()));
}

TEST_F(RecordPageRuns, theTemplatePreviewGoesToTheAdministratorWithTheTemplatesFiles)
{
    addTemplate(u"Offer"_s, u"Hello <.FirstName>"_s, volumeOf({u"agenda.txt"_s}));
    App::DBMailingTemplates().execute(
        u"UPDATE Templates SET MessageBodyText = '<.FirstName>Okay', MessageBodyHTML = '<p>x</p>'"_s);
    open();
    clickRow("Tab7LBRecords", 0);
    choose("Tab7BBTasks", 3);
    ASSERT_TRUE(runEnded()) << logText().toStdString();
    ASSERT_TRUE(peers->waitForMailboxCount(1)) << logText().toStdString();
    const QMap<QString, QString> messages = delivered();
    EXPECT_EQ(messages.keys(), QStringList{u"owner@zelt.test"_s});
    EXPECT_TRUE(messages.first().endsWith(u"Okay"_s)) << messages.first().toStdString();
    EXPECT_EQ(App::DBMailArchive().count(u"SELECT COUNT(*) FROM Archive"_s), 0);
    EXPECT_TRUE(enabled("Tab7BBTasks"));
    EXPECT_FALSE(unsaved("TabTemplates"));
}

} // namespace
} // namespace zelt::test
