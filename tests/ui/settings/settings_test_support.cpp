/*
 * Gives the settings-window tests their shared helpers and fixture. ModalScript answers modal
 * windows from a 5 ms timer, whose ticks still fire while a modal window runs its own event loop.
 * It notes each window it answers and acts on it with the next scripted step, or with a cancelling
 * click once the steps are used up. textOf, click and typeInto find controls of
 * WManageConfiguration by object name, and report a missing control as a test failure instead of
 * dereferencing null. SettingsWindowTest resets the configuration, the data exchange and the
 * engines before each test, and afterwards deletes every settings window before the databases are
 * torn down.
 */
#include "settings_test_support.h"

#include "app/app.h"
#include "app/generic_dialogues.h"
#include "app/my_identity.h"
#include "engines/engine_registry.h"
#include "platform/log.h"
#include "ui/settings/wmanage_configuration.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace zelt::test {

ModalScript::ModalScript(QStringList buttons)
{
    // Each named button becomes one step that clicks the button of that object name, or records a
    // failure if the window has none.
    for (const QString &button : buttons)
        then([button](QWidget *modal) {
            if (auto *b = modal->findChild<QAbstractButton *>(button))
                b->click();
            else
                ADD_FAILURE() << "no button " << button.toStdString() << " in " << modal->objectName().toStdString();
        });
    m_timer.setObjectName(QStringLiteral("ModalScript"));
    // The lambda captures this. The timer is a member, so its ticks end when the script is
    // destroyed.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        // With no visible modal window, the tick waits for the next one.
        if (!modal || !modal->isVisible())
            return;
        // The generic dialogues are single instances, shown again for the next question: theirs is
        // unanswered while it holds no answer; any other window once it is not the last one answered.
        if (auto *generic = qobject_cast<WGenericDialogue *>(modal); generic ? !generic->UserInput.isEmpty()
                                                                            : modal == m_last)
            return;
        // m_last is a QPointer, so a window deleted after its answer reads as null and never
        // blocks a new window at the same address.
        m_last = modal;
        const auto *headline = modal->findChild<QLabel *>(QStringLiteral("LHeadline"));
        // The window is noted before it is acted on, so a step that closes or deletes it still
        // leaves its entry.
        m_answered.append(modal->objectName() + QStringLiteral(": ") + (headline ? headline->text() : QString()));
        if (!m_steps.isEmpty()) {
            m_steps.takeFirst()(modal);
            return;
        }
        // With no steps left, the first of these buttons the window has is clicked, trying
        // cancelling buttons before the plain one.
        for (const char *name : {"BBCancel", "BBAction2", "BBAction"}) {
            if (auto *button = modal->findChild<QAbstractButton *>(QLatin1String(name))) {
                button->click();
                return;
            }
        }
    });
    // A tick every 5 ms.
    m_timer.start(5);
}

ModalScript::~ModalScript() = default;

void ModalScript::then(std::function<void(QWidget *modal)> act)
{
    m_steps.append(std::move(act));
}

QString textOf(const WManageConfiguration &window, const QString &name)
{
    // A name is tried as a line edit, then a button, then a label. The first match decides which
    // text is returned.
    if (auto *edit = window.control<QLineEdit>(name))
        return edit->text();
    if (auto *button = window.control<QAbstractButton>(name))
        return button->text();
    if (auto *label = window.control<QLabel>(name))
        return label->text();
    ADD_FAILURE() << "no control " << name.toStdString();
    return {};
}

void click(WManageConfiguration &window, const char *button)
{
    auto *b = window.control<QAbstractButton>(QLatin1String(button));
    if (!b) {
        ADD_FAILURE() << "no button " << button;
        return;
    }
    QTest::mouseClick(b, Qt::LeftButton);
}

QString logText()
{
    // Log file 0 is read whole. A missing file gives an empty text.
    QFile file(MyLog::logFilePath(0));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void typeInto(WManageConfiguration &window, const QString &field, const QString &text)
{
    auto *edit = window.control<QLineEdit>(field);
    if (!edit) {
        ADD_FAILURE() << "no field " << field.toStdString();
        return;
    }
    // The field is emptied with a key press rather than with clear(), so the emptying reaches the
    // window through the same key handling as the typed text.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void SettingsWindowTest::SetUp()
{
    // The databases come first, because creating the identity database and saving the default
    // configuration both need them.
    ContentsDatabases::SetUp();
    App::ConfigDetails().reset(App::BuildConfiguration());
    App::DataExchange().reset();
    engines::EngineRegistry::instance().reset();
    ASSERT_TRUE(MyIdentity::DatabaseCreate());
    ASSERT_TRUE(MyIdentity::ConfigSave(true));
}

void SettingsWindowTest::TearDown()
{
    // ForcedQuit is set before the windows are deleted, the same flag a confirmed restore sets for
    // its quit without questions.
    App::DataExchange().set(QStringLiteral("ForcedQuit"), true);
    // Deleting one window can leave another current, so the loop runs until none remains.
    while (WManageConfiguration *window = WManageConfiguration::current())
        delete window;
    // Objects queued for deferred deletion are destroyed now, while the databases they may use are
    // still connected.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    App::DataExchange().reset();
    engines::EngineRegistry::instance().reset();
    ContentsDatabases::TearDown();
}

} // namespace zelt::test
