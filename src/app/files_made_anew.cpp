#include "app/files_made_anew.h"

#include "app/generic_dialogues.h"
#include "app/work_progress.h"
#include "storage/databases.h"
#include "storage/file_checks.h"
#include "texts/say_project.h"

namespace App {

bool AskAboutFilesMadeAnew(QWidget *parent)
{
    const QList<zelt::storage::DatabaseFile> files = Databases::FilesMadeAnew();
    if (files.isEmpty())
        return true;
    // The advice reads every backup of the files whole: off the GUI thread, its progress shown when it is
    // long.
    QString advice;
    RunWithProgress(parent, SayProject::WindowProgressReadingBackups(), [&files, &advice](const auto &) {
        advice = zelt::storage::madeAnewAdvice(files);
        return true;
    });
    const QString answer = WGenericTwoButtonDialogue::ShowMe(
        parent, SayProject::WindowQuestionFilesMadeAnewHeadline(),
        SayProject::WindowQuestionFilesMadeAnewMessage().arg(advice),
        SayProject::ButtonGoOnWithEmptyDatabase(), SayProject::ButtonWaitForRestore());
    return answer == QStringLiteral("1") && Databases::GoOnWithFilesMadeAnew();
}

} // namespace App
