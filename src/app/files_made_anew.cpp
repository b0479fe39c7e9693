#include "app/files_made_anew.h"

#include "app/generic_dialogues.h"
#include "app/work_progress.h"
#include "platform/log.h"
#include "storage/databases.h"
#include "storage/file_checks.h"
#include "texts/say_project.h"

namespace App {

bool AskAboutFilesMadeAnew(QWidget *parent)
{
    const QList<zelt::storage::DatabaseFile> files = Databases::FilesMadeAnew();
    if (files.isEmpty())
        return true;
    const QMap<zelt::storage::DatabaseFile, QString> unread = Databases::MadeAnewMarksUnread();
    // The advice reads every backup of the files whole: off the GUI thread, its progress shown when it is
    // long.
    QString advice;
    RunWithProgress(parent, SayProject::WindowProgressReadingBackups(),
                    [&files, &unread, &advice](const auto &) {
                        advice = zelt::storage::madeAnewAdvice(files, unread);
                        return true;
                    });
    // Nothing tells that a file whose mark cannot be read was made anew and is empty.
    const bool madeAnewUnknown = unread.size() == files.size();
    const QString headline = madeAnewUnknown ? SayProject::WindowQuestionMadeAnewUnknownHeadline()
                                             : SayProject::WindowQuestionFilesMadeAnewHeadline();
    const QString message = (madeAnewUnknown ? SayProject::WindowQuestionMadeAnewUnknownMessage()
                                             : SayProject::WindowQuestionFilesMadeAnewMessage())
                                .arg(advice);
    // The log keeps the question whole, as the owner reads it.
    MyLog::AddEntry(QStringLiteral("Warning"),
                    QStringLiteral("App.AskAboutFilesMadeAnew: ") + headline + u'\n' + message, false);
    const QString answer = WGenericTwoButtonDialogue::ShowMe(
        parent, headline, message,
        madeAnewUnknown ? SayProject::ButtonGoOnWithDatabaseAsItIs()
                        : SayProject::ButtonGoOnWithEmptyDatabase(),
        madeAnewUnknown ? SayProject::ButtonWait() : SayProject::ButtonWaitForRestore());
    // The owner may have copied a backup over a file while the question was open: nothing is written into
    // the copy, and the program must be started again to use it (the watcher of replaced files tells so).
    if (!Databases::FilesReplaced().isEmpty())
        return false;
    return answer == QStringLiteral("1") && Databases::GoOnWithFilesMadeAnew();
}

} // namespace App
