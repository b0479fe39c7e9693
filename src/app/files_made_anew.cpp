#include "app/files_made_anew.h"

#include "app/generic_dialogues.h"
#include "storage/databases.h"
#include "storage/file_checks.h"
#include "texts/say_project.h"

namespace App {

bool AskAboutFilesMadeAnew(QWidget *parent)
{
    const QList<zelt::storage::DatabaseFile> files = Databases::FilesMadeAnew();
    if (files.isEmpty())
        return true;
    const QString answer = WGenericTwoButtonDialogue::ShowMe(
        parent, SayProject::WindowQuestionFilesMadeAnewHeadline(),
        SayProject::WindowQuestionFilesMadeAnewMessage().arg(zelt::storage::madeAnewAdvice(files)),
        SayProject::ButtonGoOnWithEmptyDatabase(), SayProject::ButtonWaitForRestore());
    return answer == QStringLiteral("1") && Databases::GoOnWithFilesMadeAnew();
}

} // namespace App
