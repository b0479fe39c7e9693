#include "app/print_dialogs.h"

#include "app/file_dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

namespace zelt::app {

namespace {

// Whether the output file the owner typed reaches one of the program's own files (then its notice is
// shown over parent). Qt's dialog opens the typed path as it stands, from the working folder, and the
// printer takes a relative path from the home folder: both are checked.
bool refuseOutputFile(QWidget *parent, const QString &typed)
{
    if (typed.isEmpty())
        return false;
    if (refuseLiveFile(parent, typed))
        return true;
    return QDir::isRelativePath(typed) && refuseLiveFile(parent, QDir::homePath() + QLatin1Char('/') + typed);
}

// Puts the refusal of an output file of the program's own before the checks Qt's print dialog runs when
// its Print button is pressed (QUnixPrintWidgetPrivate::checkFields(), reached through the private slot
// _q_checkFields() on its button box's accepted()), which open that file. The dialog's output file
// field ("filename") is in use when it prints to a file.
void refuseOwnOutputFileFirst(QPrintDialog &dialog)
{
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QString(), Qt::FindDirectChildrenOnly);
    auto *fileName = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
    if (!buttons || !fileName)
        return; // then the check after the dialog still keeps the printer from the file
    QObject::disconnect(buttons, SIGNAL(accepted()), &dialog, nullptr);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, fileName] {
        if (fileName->isEnabled() && refuseOutputFile(&dialog, fileName->text()))
            return;
        // Qt's own checks (a folder, a file it cannot write, the question before replacing one), which
        // end in its accept().
        if (!QMetaObject::invokeMethod(&dialog, "_q_checkFields"))
            static_cast<QDialog &>(dialog).accept();
    });
}

} // namespace

bool choosePrinter(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    if (parent)
        dialog.setWindowModality(Qt::WindowModal);
    refuseOwnOutputFileFirst(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return !refuseLiveFile(parent, printer.outputFileName());
}

} // namespace zelt::app
