#pragma once

#include "contents_fixture.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

class QWidget;
class WManageConfiguration;

namespace zelt::test {

// Answers the modal windows that come up, one after the other, by clicking the named buttons in order
// ("BBAction1", "BBAction2", "BBCancel" ...); once the list is used up, every further modal window gets
// its cancelling button. Notes each window answered as "<object name>: <headline>".
class ModalScript
{
public:
    explicit ModalScript(QStringList buttons = {});
    ~ModalScript();
    // Runs act on the next modal window instead of clicking (typing into a sheet, then clicking).
    void then(std::function<void(QWidget *modal)> act);
    QStringList answered() const { return m_answered; }

private:
    QTimer m_timer;
    QList<std::function<void(QWidget *)>> m_steps;
    QStringList m_answered;
    QPointer<QWidget> m_last;
};

// The text of a line edit or the caption of a button of the window, by name.
QString textOf(const WManageConfiguration &window, const QString &name);
// Clicks a button of the window with the mouse, as the user does.
void click(WManageConfiguration &window, const char *button);
// The active log file's text.
QString logText();
// Types text into a field of the window as the user does (the field emptied first).
void typeInto(WManageConfiguration &window, const QString &field, const QString &text);

// The six database files connected, the configuration at its defaults, a settings database, no flags,
// no engine running; every settings window gone afterwards.
class SettingsWindowTest : public ContentsDatabases
{
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace zelt::test
