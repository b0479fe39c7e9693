// The send previews of the add-language, add-template and add-scheduled-mailing dialogs against the real
// SMTP peer of the test run: the message that reaches the administrator's mailbox, read back from the
// Maildir, carries what the dialog shows, and the dialog stays as it was.

#include "dialogs_fixture.h"
#include "smtp_peer_settings.h"
#include "test_peers.h"

#include "app/app.h"
#include "engines/engine_registry.h"
#include "platform/mail/mail_reader.h"
#include "platform/network_status.h"
#include "platform/paths.h"
#include "ui/common/controls.h"
#include "ui/dialogs/wadd_language.h"
#include "ui/dialogs/wadd_scheduled_mailing.h"
#include "ui/dialogs/wadd_template.h"
#include "ui/main/attachment_list.h"
#include "ui/main/background_members.h"
#include "ui/main/engine_wiring.h"
#include "ui/progress/wthread_information.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using zelt::engines::EngineRegistry;

namespace {

// Deadline in milliseconds for a send run, used both for the timer wait and for the send worker.
constexpr int kRunDeadlineMs = 60000;

class DialogPreviews : public zelt::test::DialogsTest
{
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        // Each test starts from a fresh engine registry, and TearDown resets it again once the
        // windows are gone.
        EngineRegistry::instance().reset();
        peers = zelt::test::TestPeers::get();
        // Without test peers SetUp stops here, so no preview runs.
        ASSERT_NE(peers, nullptr);
        // Points the application's SMTP settings at the test peer.
        zelt::test::useSmtpPeer(*peers);
        openMain();
    }
    void TearDown() override
    {
        zelt::ui::setAttachmentFileChooser({});
        // Waits for any send still running before windows are closed.
        if (main)
            main->sendEngine().waitForWorker(kRunDeadlineMs);
        zelt::test::closeProgressWindows();
        DialogsTest::TearDown();
        EngineRegistry::instance().reset();
        // Unset so the variable does not carry into later tests.
        qunsetenv("ZELT_MAIL_CA_FILE");
    }

    // Chooses the preview in the dialog's tasks menu and waits for the one message it sends.
    QByteArray preview(QWidget &dialog, int task)
    {
        auto *tasks = dialog.findChild<zelt::ui::MenuButton *>(u"BBTasks"_s);
        // Returns a marker instead of failing, so the marker shows in expectMessage's failure
        // output.
        if (!tasks)
            return "<no tasks button>";
        tasks->setMenuValue(task);
        emit tasks->rowChosen(task);
        // The send run is over once this timer stops.
        zelt::ui::PollTimer *timer = main->background().timer(u"TimerThreadSendMailing"_s);
        if (!QTest::qWaitFor([timer] { return !timer->isActive(); }, kRunDeadlineMs))
            return "<the run did not end>";
        // On a timeout the log is returned, so the failure shows why no message arrived.
        if (!peers->waitForMailboxCount(1))
            return "<no message: " + zelt::test::logText().toUtf8() + '>';
        return peers->mailboxMessages().constFirst();
    }
    // A file attached through the dialog's "+".
    void attach(QWidget &dialog, const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        zelt::ui::setAttachmentFileChooser([path](QWidget *) { return path; });
        QTest::mouseClick(dialog.findChild<QWidget *>(u"BBAttachmentsAdd"_s), Qt::LeftButton);
    }
    template <typename T> static T *get(QWidget &dialog, const char *name)
    {
        return dialog.findChild<T *>(QString::fromLatin1(name));
    }

    const zelt::test::TestPeers *peers = nullptr;
    QTemporaryDir files;
    // Network status forced online while the fixture lives.
    const zelt::platform::ScopedNetworkStatusOverride network{true};
};

// The message as its reader sees it: to the administrator, with this subject and these bodies (no HTML
// body when html is absent).
void expectMessage(const QByteArray &raw, const QString &subject, const QString &text, const std::optional<QString> &html)
{
    // The raw headers show that the preview goes to the administrator's mailbox.
    EXPECT_TRUE(raw.contains("\nTo: owner@zelt.test")) << raw.constData();
    const zelt::platform::mail::MailContent mail = zelt::platform::mail::MailReader::read(raw);
    ASSERT_TRUE(mail.parsed) << raw.constData();
    // Compared as UTF-8 bytes of the undecoded subject header.
    EXPECT_EQ(mail.rawSubject, subject.toUtf8());
    EXPECT_TRUE(mail.hasPlainBody);
    // Trimmed, so line ends added around the body do not matter.
    EXPECT_EQ(mail.plainBody.trimmed(), text);
    // An HTML part must be present exactly when html is given.
    EXPECT_EQ(mail.hasHtmlBody, html.has_value());
    if (html) {
        EXPECT_EQ(mail.htmlBody.trimmed(), *html);
    }
}

TEST_F(DialogPreviews, theLanguagePreviewSendsTheShownSystemMailAsPlainText)
{
    WAddLanguage &w = WAddLanguage::open();
    get<QLineEdit>(w, "TFRecordLabel")->setText(u"Dutch"_s);
    // Page 1 shows the welcome mail, which preview task 1 sends.
    w.findChild<zelt::ui::TabPanel *>(u"TPSystemMails"_s)->setValue(1);
    get<QLineEdit>(w, "TFRecordWelcomeSubject")->setText(u"Welcome aboard"_s);
    get<QPlainTextEdit>(w, "TARecordWelcomeBody")->setPlainText(u"Glad to have you with us."_s);
    get<QLineEdit>(w, "TFRecordOptInConfirmationSubject")->setText(u"Please confirm"_s);

    const QByteArray raw = preview(w, 1);
    expectMessage(raw, u"Welcome aboard"_s, u"Glad to have you with us."_s, std::nullopt);
    // The preview stores no language.
    EXPECT_EQ(App::DBMailingLanguages().count(u"SELECT COUNT(*) FROM Languages"_s), 0);
    EXPECT_EQ(get<QLineEdit>(w, "TFRecordWelcomeSubject")->text(), u"Welcome aboard"_s);
}

TEST_F(DialogPreviews, theTemplateAndScheduledMailingPreviewsCarryBothBodiesAndTheAttachments)
{
    struct Case
    {
        const char *name;
        std::function<QWidget &()> open;
        QString folder;
        // Task index of the preview in each dialog's menu: 1 for templates, 2 for scheduled
        // mailings.
        int previewTask;
    };
    const Case cases[] = {
        {"template", [] () -> QWidget & { return WAddTemplate::open(); }, u"NewTemplate/Attachments"_s, 1},
        {"scheduled mailing", [] () -> QWidget & { return WAddScheduledMailing::open(); },
         u"NewScheduledMailing/Attachments"_s, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the first message read belongs to this case.
        peers->clearMailbox();
        QWidget &w = c.open();
        get<QLineEdit>(w, "TFRecordSubject")->setText(u"Spring offer"_s);
        get<QPlainTextEdit>(w, "TAMessageBodyText")->setPlainText(u"Plain words of the offer."_s);
        get<QPlainTextEdit>(w, "TAMessageBodyHTML")->setPlainText(u"<p>Marked-up offer</p>"_s);
        attach(w, u"prices.txt"_s, "Prices of the spring.\n");

        const QByteArray raw = preview(w, c.previewTask);
        expectMessage(raw, u"Spring offer"_s, u"Plain words of the offer."_s, u"<p>Marked-up offer</p>"_s);
        // The file as an attachment under its name, its content in base 64.
        EXPECT_TRUE(raw.contains("Content-Disposition: attachment; filename=prices.txt")) << raw.constData();
        // The attachment's content appears base64-encoded in the raw message.
        EXPECT_TRUE(raw.contains(QByteArray("Prices of the spring.\n").toBase64())) << raw.constData();
        // The dialog keeps its form and its attachment; nothing is stored.
        EXPECT_EQ(get<QLineEdit>(w, "TFRecordSubject")->text(), u"Spring offer"_s);
        EXPECT_EQ(QDir(zelt::platform::workspaceFolder() + u'/' + c.folder).entryList(QDir::Files),
                  QStringList{u"prices.txt"_s});
        // Neither previewing dialog stores a row.
        EXPECT_EQ(App::DBMailingTemplates().count(u"SELECT COUNT(*) FROM Templates"_s), 0);
        EXPECT_EQ(App::DBScheduler().count(u"SELECT COUNT(*) FROM Redidaza"_s), 0);
        // Waits for the send worker, then closes with ForcedQuit set so no question blocks.
        // ForcedQuit is reset for the next case, and settle deletes the dialog.
        main->sendEngine().waitForWorker(kRunDeadlineMs);
        App::DataExchange().set(QStringLiteral("ForcedQuit"), true);
        w.close();
        App::DataExchange().set(QStringLiteral("ForcedQuit"), false);
        zelt::test::settle();
    }
}

} // namespace
