#pragma once

// A restore of a backup generation through the settings window, as the owner makes it, for the program
// tests: the button clicked, "Proceed" answered, and the notice that follows answered.

#include "modal_answerer.h"
#include "program_fixture.h"

#include "app/app.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QStringList>

namespace zelt::test {

// Clicks "Backup from …" of the generation in the settings window and answers "Proceed" and then the notice
// that follows; what was asked, each as "headline | message".
inline QStringList restoreThroughTheSettingsWindow(int generation = 1)
{
    if (!App::ShowWindow(QStringLiteral("WManageConfiguration")) ||
        !Program::shownWindow(QStringLiteral("WManageConfiguration")))
        return {QStringLiteral("(no settings window)")};
    auto *restore =
        Program::shownWindow(QStringLiteral("WManageConfiguration"))
            ->findChild<QAbstractButton *>(QStringLiteral("BBRestoreBackup") + QString::number(generation));
    if (!restore)
        return {QStringLiteral("(no restore button)")};
    Answers answers({QStringLiteral("BBAction1"), QStringLiteral("BBAction")}, Answers::Unexpected::Fail);
    restore->click();
    QStringList asked;
    for (qsizetype i = 0; i < answers.asked().size(); ++i)
        asked.append(answers.asked().at(i) + QStringLiteral(" | ") + answers.messages().value(i));
    return asked;
}

// Restores, through the settings window, the generation of the first restore button that the advice names,
// once that button reads as the advice says; what was asked, as restoreThroughTheSettingsWindow().
inline QStringList restoreAsTold(const QString &advice)
{
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral(R"re(the (first|second|third) restore button, "([^"]+)")re"))
            .match(advice);
    if (!named.hasMatch())
        return {QStringLiteral("(the advice names no restore button)")};
    const int generation =
        QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}.indexOf(
            named.captured(1)) +
        1;
    if (!App::ShowWindow(QStringLiteral("WManageConfiguration")) ||
        !Program::shownWindow(QStringLiteral("WManageConfiguration")))
        return {QStringLiteral("(no settings window)")};
    const auto *button =
        Program::shownWindow(QStringLiteral("WManageConfiguration"))
            ->findChild<QAbstractButton *>(QStringLiteral("BBRestoreBackup") + QString::number(generation));
    if (!button || button->text() != named.captured(2))
        return {QStringLiteral("(the button reads otherwise: ") + (button ? button->text() : QString()) +
                u')'};
    return restoreThroughTheSettingsWindow(generation);
}

} // namespace zelt::test
