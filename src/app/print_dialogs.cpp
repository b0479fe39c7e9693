#include "app/print_dialogs.h"

#include "app/file_dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMetaMethod>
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

} // namespace

namespace detail {

void refuseOwnOutputFileFirst(QPrintDialog &dialog, const char *qtChecks)
{
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QString(), Qt::FindDirectChildrenOnly);
    auto *fileName = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
    const int slot = dialog.metaObject()->indexOfSlot(QMetaObject::normalizedSignature(qtChecks));
    if (!buttons || !fileName || slot < 0)
        return; // Qt's checks stay; the check after the dialog keeps the printer from the file
    // Only the connection to Qt's checks is moved, and only once it is known to be there.
    const QMetaMethod checks = dialog.metaObject()->method(slot);
    if (!QObject::disconnect(buttons, QMetaMethod::fromSignal(&QDialogButtonBox::accepted), &dialog, checks))
        return;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, fileName, checks] {
        if (fileName->isEnabled() && refuseOutputFile(&dialog, fileName->text()))
            return;
        // Qt's own checks (a folder, a file it cannot write, the question before replacing one), which
        // end in its accept().
        checks.invoke(&dialog);
    });
}

} // namespace detail

bool choosePrinter(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    if (parent)
        dialog.setWindowModality(Qt::WindowModal);
    detail::refuseOwnOutputFileFirst(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return !refuseLiveFile(parent, printer.outputFileName());
}

} // namespace zelt::app
