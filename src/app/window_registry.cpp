#include "app/window_registry.h"

#include "platform/log.h"

#include <QApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace App {
namespace {

QHash<QString, WindowTextsOpener> &openers()
{
    static QHash<QString, WindowTextsOpener> instance;
    return instance;
}

QList<QPointer<QWidget>> &closedOnQuit()
{
    static QList<QPointer<QWidget>> instance;
    return instance;
}

} // namespace

void SetWindowOpener(const QString &window, WindowOpener opener)
{
    if (opener)
        SetWindowTextsOpener(
            window, [opener = std::move(opener)](const QStringList &texts) { opener(texts.value(0)); });
    else
        SetWindowTextsOpener(window, {});
}

void SetWindowTextsOpener(const QString &window, WindowTextsOpener opener)
{
    if (opener)
        openers().insert(window, std::move(opener));
    else
        openers().remove(window);
}

bool ShowWindow(const QString &window, const QString &argument)
{
    return ShowWindowWithTexts(window, argument.isNull() ? QStringList() : QStringList{argument});
}

bool ShowWindowWithTexts(const QString &window, const QStringList &texts)
{
    const WindowTextsOpener opener = openers().value(window);
    if (!opener) {
        MyLog::AddEntry(QStringLiteral("Info"),
                        QStringLiteral("App.ShowWindow: The window ") + window +
                            QStringLiteral(" is not available yet."),
                        false);
        return false;
    }
    opener(texts);
    return true;
}

void CloseOnQuit(QWidget *window)
{
    QList<QPointer<QWidget>> &windows = closedOnQuit();
    windows.removeAll(nullptr);
    if (window && !windows.contains(window))
        windows.append(window);
}

bool CloseWindowsOnQuit()
{
    // A copy: a window's question runs an event loop in which windows may come and go.
    const QList<QPointer<QWidget>> windows = closedOnQuit();
    // A window already asking its close question (the other windows stay usable beside it) would take a
    // second close for done and let the quit discard its input: the quit waits for that answer instead.
    if (QWidget *question = QApplication::activeModalWidget()) {
        for (QWidget *owner = question->parentWidget(); owner; owner = owner->parentWidget()) {
            if (windows.contains(owner->window())) {
                question->raise();
                question->activateWindow();
                return false;
            }
        }
    }
    for (const QPointer<QWidget> &window : windows) {
        if (window && window->isVisible() && !window->close())
            return false;
    }
    return true;
}

} // namespace App
