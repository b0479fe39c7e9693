#include "app/window_registry.h"

#include "platform/log.h"

#include <QHash>

namespace App {
namespace {

QHash<QString, WindowTextsOpener> &openers()
{
    static QHash<QString, WindowTextsOpener> instance;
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

} // namespace App
