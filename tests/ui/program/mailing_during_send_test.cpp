// The mailing page while its mailing is being sent, in the program as the executable assembles it: the
// page stays editable, and what is typed or attached there meanwhile is a new draft that the run's end
// leaves alone. The send is held by a scripted SMTP server that answers the message's end of data only
// when the test lets it, so every edit is made while the run still waits.

#include "file_dialog_answerer.h"
#include "modal_answerer.h"
#include "sending_program_fixture.h"

#include "scripted_peer.h"

#include "app/app.h"
#include "app/menu_bar_main.h"
#include "engines/engine_registry.h"
#include "engines/send_mailing/send_mailing_engine.h"
#include "platform/network_status.h"
#include "platform/paths.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "ui/common/controls.h"
#include "ui/main/background_members.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <ostream>

using namespace Qt::StringLiterals;
using zelt::engines::Engine;
using zelt::engines::EngineRegistry;
using zelt::test::Answers;
using zelt::test::FileDialogAnswerer;
using zelt::test::ModalAnswerer;
using zelt::test::ScriptedPeer;

namespace {

const QString kSubject = u"Spring news"_s;
const QString kBody = u"Dear reader, the meeting is on Friday."_s;
const QString kDiscardInput = u"Do you want to discard your input ?"_s;

// What the owner does on the mailing page while its mailing is sent.
enum class Edit
{
    Nothing,
    SubjectTyped,
    BodyTyped,
    TypedAndUndone, // counts as an edit: the page is kept
    AttachmentAdded,
    AttachmentRemoved,
    SendRefusedWhileBusy, // typed, then "Send mailing now !" again, refused while the first run sends
};

struct EditCase
{
    const char *name;
    Edit edit;
    // The page after the run's end; a page that is kept holds its unsaved mark.
    QString subject;
    QString body;
    QStringList attachments;
};

void PrintTo(const EditCase &c, std::ostream *out)
{
    *out << c.name;
}

const EditCase kEditCases[] = {
    {"nothing", Edit::Nothing, {}, {}, {}},
    {"subjectTyped", Edit::SubjectTyped, kSubject + u", again"_s, kBody, {u"agenda.txt"_s}},
    {"bodyTyped", Edit::BodyTyped, kSubject, kBody + u" Bring a friend."_s, {u"agenda.txt"_s}},
    {"typedAndUndone", Edit::TypedAndUndone, kSubject, kBody, {u"agenda.txt"_s}},
    {"attachmentAdded", Edit::AttachmentAdded, kSubject, kBody, {u"agenda.txt"_s, u"minutes.txt"_s}},
    {"attachmentRemoved", Edit::AttachmentRemoved, kSubject, kBody, {}},
    {"sendRefusedWhileBusy", Edit::SendRefusedWhileBusy, kSubject + u"!"_s, kBody, {u"agenda.txt"_s}},
};

class MailingDuringSend : public zelt::test::SendingProgram, public ::testing::WithParamInterface<EditCase>
{
protected:
    void SetUp() override
    {
        SendingProgram::SetUp();
        if (HasFatalFailure())
            return;
        // The end of the message's data is answered only once the test has made its edit.
        peer = std::make_unique<ScriptedPeer>(
            ScriptedPeer::Scripted, "220 test ESMTP\r\n",
            QHash<QByteArray, QByteArray>{{"EHLO", "250-test\r\n250-STARTTLS\r\n250 AUTH PLAIN"},
                                          {"STARTTLS", "220 go ahead"},
                                          {"AUTH", "235 ok"},
                                          {"MAIL", "250 ok"},
                                          {"RCPT", "250 ok"},
                                          {"DATA", "354 go ahead"},
                                          {".", QByteArray(ScriptedPeer::kUntilReleased) + "250 queued"}});
        peer->offerTls(peers->runDir + u"/server.pem"_s, peers->runDir + u"/server.key"_s);
        qputenv("ZELT_MAIL_CA_FILE", peers->caFile.toUtf8());
        zelt::platform::SharedDictionary &config = App::ConfigDetails();
        config.set(u"SystemMailAccountAddress"_s, u"list@zelt.test"_s);
        config.set(u"AdminEMailAddress"_s, u"owner@zelt.test"_s);
        config.set(u"SMTPServerAddress"_s, u"localhost"_s);
        config.set(u"SMTPPort"_s, QString::number(peer->port()));
        config.set(u"SMTPUserName"_s, u"zelt"_s);
        config.set(u"SMTPPassword"_s, u"s3cret"_s);
        config.set(u"SMTPConnectionMethod"_s, 0);
        // One subscriber of the fresh installation's list.
        zelt::sql::Connection &profiles = App::DBUserProfiles();
        profiles.insertRecord(u"UserProfiles"_s,
                              {{u"EMailAddress"_s, u"ann@zelt.test"_s},
                               {u"FirstName"_s, u"Ann"_s},
                               {u"SubscribedLists"_s, u"Newsletter,OK,2026-03-01 10:00:00|"_s},
                               {u"Language"_s, u"English"_s},
                               {u"ProfileStatus"_s, u"OK"_s},
                               {u"Deliverability"_s, 100},
                               {u"AdditionDate"_s, u"2026-03-01 10:00:00"_s},
                               {u"UpdateDate"_s, u"2026-03-01 10:00:00"_s}});
        ASSERT_FALSE(profiles.hasError());
        ASSERT_TRUE(profiles.commit());
        window = openMainWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->waitingPages(); }, 30000));
    }
    void TearDown() override
    {
        // A run still waiting is let go, so nothing outlives the test.
        if (peer)
            peer->release();
        SendingProgram::TearDown();
    }

    void click(const char *name) const { QTest::mouseClick(control(name), Qt::LeftButton); }
    void choose(const char *popupName, const QString &label) const
    {
        auto *popup = control<QComboBox>(popupName);
        popup->setCurrentIndex(popup->findText(label));
    }
    // "+" on the mailing page, the file chosen in the file dialog.
    void attach(const QString &name, const QByteArray &bytes)
    {
        QFile file(picked.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        FileDialogAnswerer answerer(file.fileName());
        click("Tab2BBAttachmentsAdd");
    }
    bool unsaved() const { return window->DBStatus().boolean(u"UnsavedActionsTabMailing"_s); }
    static QString staging() { return zelt::platform::workspaceFolder() + u"/NewMailing/Attachments"_s; }
    static QStringList stagedFiles() { return QDir(staging()).entryList(QDir::Files, QDir::Name); }
    bool sending() const
    {
        return EngineRegistry::instance().isRunning(Engine::SendMailing) &&
               !peer->transcript().contains(u"C: QUIT"_s);
    }

    std::unique_ptr<ScriptedPeer> peer;
    QTemporaryDir picked;
};

// The run's end empties the page only while it still holds the mailing that went: after any edit made
// during the send (even one undone again, an attachment added or removed, or a second send refused
// while the first still ran) the page keeps its text, its attachments with their files and its unsaved
// mark, so a quit asks about it.
TEST_P(MailingDuringSend, theRunsEndKeepsWhatWasEditedMeanwhile)
{
    const EditCase &c = GetParam();
    MenuBarMain::instance().action(u"MIRedidazaNew"_s)->trigger();
    choose("Tab2PMMailingList", u"Newsletter"_s);
    choose("Tab2PMMailingLanguage", u"English"_s);
    QTest::keyClicks(control("Tab2TFSubject"), kSubject);
    QTest::keyClicks(control("Tab2TAMessageBodyText"), kBody);
    attach(u"agenda.txt"_s, "Agenda of the spring meeting.\n");
    ASSERT_EQ(stagedFiles(), QStringList{u"agenda.txt"_s});
    ASSERT_TRUE(control("Tab2BBRedidazAend")->isEnabled());

    click("Tab2BBRedidazAend");
    ASSERT_TRUE(QTest::qWaitFor([this] { return peer->transcript().contains(u"C: ."_s); }, kDeadlineMs))
        << peer->transcript().join(u'\n').toStdString();
    ASSERT_TRUE(sending());
    EXPECT_FALSE(unsaved());

    switch (c.edit) {
    case Edit::Nothing:
        break;
    case Edit::SubjectTyped:
        QTest::keyClicks(control("Tab2TFSubject"), u", again"_s);
        break;
    case Edit::BodyTyped:
        QTest::keyClicks(control("Tab2TAMessageBodyText"), u" Bring a friend."_s);
        break;
    case Edit::TypedAndUndone:
        QTest::keyClicks(control("Tab2TFSubject"), u"x"_s);
        QTest::keyClick(control("Tab2TFSubject"), Qt::Key_Backspace);
        break;
    case Edit::AttachmentAdded:
        attach(u"minutes.txt"_s, "Minutes of the last meeting.\n");
        break;
    case Edit::AttachmentRemoved: {
        control<zelt::ui::ListBox>("Tab2LBAttachments")->setSelectedRow(0);
        Answers answers({u"BBAction1"_s});
        click("Tab2BBAttachmentsDelete");
        break;
    }
    case Edit::SendRefusedWhileBusy: {
        QTest::keyClicks(control("Tab2TFSubject"), u"!"_s);
        ModalAnswerer answerer;
        click("Tab2BBRedidazAend");
        EXPECT_EQ(answerer.answered(),
                  QStringList{u"WGenericOneButtonDialogue: Currently running an other task !"_s});
        break;
    }
    }
    // Every edit was made while the message's answer was still awaited.
    ASSERT_TRUE(sending());
    peer->release();
    zelt::ui::PollTimer *poller = window->background().timer(u"TimerThreadSendMailing"_s);
    ASSERT_TRUE(QTest::qWaitFor([poller] { return !poller->isActive(); }, kDeadlineMs));
    // The mailing went as it was when sent, and the run ended delivered.
    zelt::sql::RecordSet row = App::DBMailArchive().select(u"SELECT Subject, RedidazAtatus FROM Archive"_s);
    ASSERT_FALSE(row.eof());
    EXPECT_EQ(row.field(u"Subject"_s), kSubject);
    EXPECT_EQ(row.field(u"RedidazAtatus"_s), u"OK"_s);

    const bool kept = c.edit != Edit::Nothing;
    EXPECT_EQ(control<QLineEdit>("Tab2TFSubject")->text(), c.subject);
    EXPECT_EQ(control<QPlainTextEdit>("Tab2TAMessageBodyText")->toPlainText(), c.body);
    EXPECT_EQ(control<QComboBox>("Tab2PMMailingList")->currentText(), kept ? u"Newsletter"_s : QString());
    EXPECT_EQ(stagedFiles(), c.attachments);
    EXPECT_EQ(control<zelt::ui::ListBox>("Tab2LBAttachments")->records()->rowCount(), c.attachments.size());
    if (c.edit == Edit::AttachmentAdded) {
        EXPECT_EQ(zelt::test::fileBytes(staging() + u"/minutes.txt"_s), "Minutes of the last meeting.\n");
    }
    EXPECT_EQ(unsaved(), kept);

    // A quit asks about the kept page; going back keeps the program running.
    Answers answers({u"BBAction2"_s});
    EXPECT_EQ(App::CancelCloseTasks(), kept);
    EXPECT_EQ(answers.asked(), kept ? QStringList{kDiscardInput} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(EditKinds, MailingDuringSend, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
