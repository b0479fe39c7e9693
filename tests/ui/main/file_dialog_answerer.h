#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <utility>

namespace zelt::test {

// While it lives, answers every file dialog that comes up with a path (or cancels it when the path is
// empty). The dialog fills its folder view in the background, which may complete a typed name: the path
// is typed again on every tick until the dialog holds exactly it, and only then accepted.
class FileDialogAnswerer
{
public:
    explicit FileDialogAnswerer(QString path) : m_path(std::move(path))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            m_acceptMode = dialog->acceptMode();
            if (m_path.isEmpty()) {
                dialog->reject();
                return;
            }
            const QFileInfo chosen(m_path);
            if (dialog->selectedFiles() != QStringList{chosen.absoluteFilePath()}) {
                // selectFile() leaves the name field alone while it has the focus: typed in, as a user would.
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(chosen.absoluteFilePath());
                return;
            }
            // QFileDialog::accept() reads the chosen file; reached through QDialog, where it is public.
            static_cast<QDialog *>(dialog)->accept();
        });
        m_timer.start(10);
    }
    std::optional<QFileDialog::AcceptMode> acceptMode() const { return m_acceptMode; }

private:
    QString m_path;
    QTimer m_timer;
    std::optional<QFileDialog::AcceptMode> m_acceptMode;
};

} // namespace zelt::test
