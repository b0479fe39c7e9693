/*
 * Drives the generic one-, two- and three-button dialogues and the configuration notice through
 * their blocking ShowMe calls. Before each call, a callback is registered with answerNextModal or
 * clickInNextModal; it inspects the open dialogue (labels found by object name, title, modality,
 * buttons, menu bar) and presses a button. ShowMe then returns that button's number. The callback
 * writes what it saw into locals captured by reference, and the test checks them only after ShowMe
 * returns. Some tests reach the dialogue through instance(), the same object each parentless
 * showing uses, so what one showing leaves behind can be seen by the next.
 */
#include "app_test_support.h"

#include "app/app.h"
#include "app/generic_dialogues.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <ostream>

namespace {

using zelt::test::labelText;

// Which dialogue, which button the user presses, and what ShowMe hands back.
struct AnswerCase
{
    const char *name;
    // Picks the dialogue in show(): 1 and 2 give the one- and two-button dialogues, and any other
    // value gives the three-button one.
    int buttons;
    // Object name of the button the callback clicks: BBAction in the one-button dialogue,
    // BBAction1 onward in the others.
    const char *pressed;
    // Expected ShowMe result, the pressed button's number as text, so the twoSecond row expects
    // "2".
    const char *answer;
};

// Test names and failure messages show the row by its name.
void PrintTo(const AnswerCase &row, std::ostream *out)
{
    *out << row.name;
}

// Shows the dialogue for the given button count with a fixed headline and a two-line message, and
// returns what ShowMe returns. It does not return until a callback registered beforehand presses a
// button.
QString show(int buttons, QWidget *parent)
{
    const QString headline = QStringLiteral("Headline ?");
    const QString message = QStringLiteral("Line one\nLine two");
    switch (buttons) {
    case 1:
        return WGenericOneButtonDialogue::ShowMe(parent, headline, message, QStringLiteral("Okay"));
    case 2:
        return WGenericTwoButtonDialogue::ShowMe(parent, headline, message, QStringLiteral("Proceed"),
                                                 QStringLiteral("Cancel"));
    default:
        return WGenericThreeButtonDialogue::ShowMe(parent, headline, message, QStringLiteral("Replace"),
                                                   QStringLiteral("Append"), QStringLiteral("Cancel"));
    }
}

class GenericDialogue : public zelt::test::AppTest, public ::testing::WithParamInterface<AnswerCase>
{
};

// For each row, the test reads the open dialogue's labels, title, modality, menu bar and buttons,
// presses the row's button, and then checks the answer and what was read.
TEST_P(GenericDialogue, returnsTheNumberOfThePressedButtonAsText)
{
    const AnswerCase &row = GetParam();
    QMainWindow parent;
    parent.show();
    QString headline, message, title;
    QStringList captions;
    Qt::WindowModality modality = Qt::NonModal;
    bool menuBar = true;
    // Registered before show(), because show() blocks until a button in the modal is pressed.
    zelt::test::answerNextModal([&](QWidget *modal) {
        headline = labelText(modal, QStringLiteral("LHeadline"));
        message = labelText(modal, QStringLiteral("LMessage"));
        title = modal->windowTitle();
        menuBar = modal->findChild<QMenuBar *>() != nullptr;
        modality = modal->windowModality();
        // Each button is recorded as objectName=text, for example BBAction1=Proceed, so the check
        // below covers naming, captions and order together.
        for (QPushButton *button : modal->findChildren<QPushButton *>())
            captions << button->objectName() + QLatin1Char('=') + button->text();
        // Escape is no answer to a question: it stays until a button is pressed (a notice's keys are in
        // notice_keys_test).
        if (row.buttons > 1) {
            // In a QDialog, Escape leads to reject(), so calling it directly and then finding the
            // dialogue still visible shows that a question ignores that path.
            qobject_cast<QDialog *>(modal)->reject();
            EXPECT_TRUE(modal->isVisible());
        }
        zelt::test::clickButton(modal, QString::fromLatin1(row.pressed));
    });

    // Compared as std::string so the QString result can be matched against the row's C string.
    EXPECT_EQ(show(row.buttons, &parent).toStdString(), row.answer);
    EXPECT_EQ(headline, QStringLiteral("Headline ?"));
    EXPECT_EQ(message, QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(title, QStringLiteral("Notification"));
    // With a parent the dialogue is window-modal; the parentless test below expects
    // application-modal.
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_FALSE(menuBar) << "a notice shows no menu bar";
    if (row.buttons == 2) {
        EXPECT_EQ(captions,
                  (QStringList{QStringLiteral("BBAction1=Proceed"), QStringLiteral("BBAction2=Cancel")}));
    }
}

// Six rows cover every button of every dialogue; the last argument names each instantiated test
// after its row.
INSTANTIATE_TEST_SUITE_P(Buttons, GenericDialogue,
                         ::testing::Values(AnswerCase{"oneButton", 1, "BBAction", "1"},
                                           AnswerCase{"twoFirst", 2, "BBAction1", "1"},
                                           AnswerCase{"twoSecond", 2, "BBAction2", "2"},
                                           AnswerCase{"threeFirst", 3, "BBAction1", "1"},
                                           AnswerCase{"threeSecond", 3, "BBAction2", "2"},
                                           AnswerCase{"threeThird", 3, "BBAction3", "3"}),
                         [](const auto &info) { return std::string(info.param.name); });

class Dialogues : public zelt::test::AppTest
{
};

// A notice's message, long as a refused start's advice can be, is read whole in the dialogue and copied
// whole with the keyboard while its button has the focus.
TEST_F(Dialogues, aLongMessageIsReadWholeAndCopiedWithTheKeyboard)
{
    // Repeated below to build messages of different lengths and shapes from one sentence.
    const QString sentence = QStringLiteral(
        "Put a whole backup file in its place, then start again; or keep the files as they are. ");
    const struct
    {
        const char *name;
        QString message;
    } cases[] = {
        {"one long paragraph",
         QStringLiteral("The restore cannot be finished now. ") + sentence.repeated(12)},
        // As the start's advice comes: paragraphs, each of several lines.
        {"paragraphs", QStringList(5, sentence.repeated(4)).join(QStringLiteral("\n\n"))},
        // Whole paths that no line break splits, as the advice names them.
        {"long paths",
         QStringList(4, QStringLiteral("Copy /tmp/zelt-home-a1b2c3/Workspace/Databases/Backups/"
                                       "UserProfiles.db.backup1 to /tmp/zelt-home-a1b2c3/Workspace/Databases/"
                                       "UserProfiles.db and start the program. ") +
                            sentence.repeated(2))
             .join(QStringLiteral("\n\n"))},
        // Taller than the screen: the dialogue stays on it and the message scrolls.
        {"taller than the screen", QStringList(60, sentence.repeated(3)).join(QStringLiteral("\n\n"))},
    };
    // Each case registers its own callback, which answers that case's showing only.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString copied;
        int bottom = 0;
        zelt::test::answerNextModal([&](QWidget *modal) {
            // After this helper runs, the clipboard is expected to hold the message exactly, with
            // nothing added or cut.
            zelt::test::expectMessageReadableAndCopyable(modal);
            copied = QGuiApplication::clipboard()->text();
            // frameGeometry includes the window frame, so the comparison with the screen's
            // available area counts the title bar and borders as well.
            bottom = modal->frameGeometry().bottom();
            zelt::test::clickButton(modal, QStringLiteral("BBAction"));
        });
        EXPECT_EQ(WGenericOneButtonDialogue::ShowMe(nullptr, QStringLiteral("Headline"), c.message,
                                                    QStringLiteral("Okay")),
                  QStringLiteral("1"));
        EXPECT_EQ(copied, c.message);
        // For the taller-than-the-screen case, this holds only if the dialogue limits its own
        // height and lets the message scroll.
        EXPECT_LE(bottom, QGuiApplication::primaryScreen()->availableGeometry().bottom());
    }
}

// Each showing takes the height its own message needs: a short question asked after a longer one is as tall
// as when it is asked alone, its headline at the top.
TEST_F(Dialogues, aShortQuestionAfterALongOneTakesItsOwnHeight)
{
    // Shows the two-button question with the given message, records the dialogue's size while it
    // is open, answers with the second button and returns that size.
    const auto sizeOf = [](const QString &message) {
        QSize size;
        zelt::test::answerNextModal([&size](QWidget *modal) {
            size = modal->size();
            zelt::test::clickButton(modal, QStringLiteral("BBAction2"));
        });
        EXPECT_EQ(WGenericTwoButtonDialogue::ShowMe(nullptr, QStringLiteral("Headline ?"), message,
                                                    QStringLiteral("Go ahead"), QStringLiteral("Wait")),
                  QStringLiteral("2"));
        return size;
    };
    const QString shortMessage = QStringLiteral("A message of one line.");
    // A dialogue made anew has shown no other message.
    delete &WGenericTwoButtonDialogue::instance();
    // Baseline: the height the short message takes on a dialogue that has shown nothing else.
    const QSize alone = sizeOf(shortMessage);
    // An invalid size would mean the callback never ran, which would make every comparison below
    // meaningless.
    ASSERT_TRUE(alone.isValid());

    const QString paragraph = QStringLiteral("Go on with the empty database, or wait for a restore. ");
    const struct
    {
        const char *name;
        QString message;
    } longer[] = {
        {"a few paragraphs", QStringList(4, paragraph.repeated(3)).join(QStringLiteral("\n\n"))},
        {"taller than the screen", QStringList(60, paragraph.repeated(3)).join(QStringLiteral("\n\n"))},
    };
    for (const auto &c : longer) {
        SCOPED_TRACE(c.name);
        // Each long message must make the dialogue taller. The short question asked right after it
        // must come back to exactly the baseline size, width included.
        EXPECT_GT(sizeOf(c.message).height(), alone.height());
        EXPECT_EQ(sizeOf(shortMessage), alone);
    }
}

// The owner may put the keyboard into the message with a click; Tab leads from there to the button the
// dialogue opens on (a question's that abandons), not to one that acts.
TEST_F(Dialogues, tabLeadsFromTheMessageToTheButtonTheDialogueOpensOn)
{
    // The expected target is the last-numbered button: BBAction for one button, BBAction2 for two,
    // BBAction3 for three.
    for (const int buttons : {1, 2, 3}) {
        SCOPED_TRACE(buttons);
        QString reached;
        zelt::test::answerNextModal([&reached](QWidget *modal) {
            // The window must be active before the click and the key, or the focus changes checked
            // below would not happen in it.
            modal->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(modal, zelt::test::kStateWaitMs));
            auto *message = modal->findChild<QLabel *>(QStringLiteral("LMessage"));
            // A click at (4, 4), inside the message label, is expected to give the label keyboard
            // focus.
            QTest::mouseClick(message, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
            EXPECT_EQ(QApplication::focusWidget(), message);
            // Sent to the window handle, so the Tab passes through the window as a real key press
            // would.
            QTest::keyClick(modal->windowHandle(), Qt::Key_Tab);
            reached = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            // Any button ends the dialogue; the first one found is clicked because this test does
            // not check the answer.
            modal->findChildren<QPushButton *>().constFirst()->click();
        });
        show(buttons, nullptr);
        EXPECT_EQ(reached,
                  buttons == 1 ? QStringLiteral("BBAction") : QStringLiteral("BBAction%1").arg(buttons));
    }
}

TEST_F(Dialogues, withoutAParentTheDialogueIsApplicationModalAndStaysOneInstance)
{
    Qt::WindowModality modality = Qt::NonModal;
    QWidget *seen = nullptr;
    zelt::test::answerNextModal([&](QWidget *modal) {
        modality = modal->windowModality();
        seen = modal;
        zelt::test::clickButton(modal, QStringLiteral("BBAction"));
    });
    EXPECT_EQ(WGenericOneButtonDialogue::ShowMe(nullptr, QStringLiteral("H"), QStringLiteral("M"),
                                                QStringLiteral("Okay")),
              QStringLiteral("1"));
    EXPECT_EQ(modality, Qt::ApplicationModal);
    // The modal the callback saw is the very object instance() returns.
    EXPECT_EQ(seen, &WGenericOneButtonDialogue::instance());
    // UserInput still holds the answer after ShowMe has returned.
    EXPECT_EQ(WGenericOneButtonDialogue::instance().UserInput, QStringLiteral("1"));
}

TEST_F(Dialogues, aParentClosingAfterAQuestionDoesNotTakeTheDialogueWithIt)
{
    auto *parent = new QMainWindow;
    parent->show();
    zelt::test::clickInNextModal(QStringLiteral("BBAction2"));
    EXPECT_EQ(show(2, parent), QStringLiteral("2"));
    // If the dialogue were still the parent's child, deleting the parent would destroy it too. The
    // parentless showing after this checks that the dialogue still answers.
    delete parent;
    zelt::test::clickInNextModal(QStringLiteral("BBAction1"));
    EXPECT_EQ(show(2, nullptr), QStringLiteral("1"));
}

TEST_F(Dialogues, theConfigurationNoticeOpensTheSettingsWindowWithOneAndCancelsWithTwo)
{
    int settingsShown = 0;
    // Replaces the opener for WManageConfiguration with a counter, so pressing the open button is
    // counted instead of opening a window.
    App::SetWindowOpener(QStringLiteral("WManageConfiguration"), [&](const QString &) { ++settingsShown; });
    QString headline, message, caption;
    bool menuBar = true;
    zelt::test::answerNextModal([&](QWidget *modal) {
        menuBar = modal->findChild<QMenuBar *>() != nullptr;
        headline = labelText(modal, QStringLiteral("LHeadline"));
        message = labelText(modal, QStringLiteral("LMessage"));
        caption = modal->findChild<QAbstractButton *>(QStringLiteral("BBOpenConfiguration"))->text();
        zelt::test::clickButton(modal, QStringLiteral("BBOpenConfiguration"));
    });
    // This ShowMe returns an int: 1 for the open-settings button, 2 for BBCancel.
    EXPECT_EQ(WFeatureRequiresConfiguration::ShowMe(nullptr), 1);
    EXPECT_EQ(settingsShown, 1);
    EXPECT_FALSE(menuBar);
    EXPECT_EQ(headline, QStringLiteral("This feature requires proper software configuration !"));
    EXPECT_EQ(
        message,
        QStringLiteral("My configuration is incomplete; please go to the configuration window and fill in "
                       "all required elements."));
    EXPECT_EQ(caption, QStringLiteral("Edit preferences..."));

    zelt::test::clickInNextModal(QStringLiteral("BBCancel"));
    EXPECT_EQ(WFeatureRequiresConfiguration::ShowMe(nullptr), 2);
    // Cancel leaves the count at one, so it opened nothing.
    EXPECT_EQ(settingsShown, 1);
    // Cleared so that no later test calls a lambda holding a reference to this test's local.
    App::SetWindowOpener(QStringLiteral("WManageConfiguration"), {});
}

} // namespace
