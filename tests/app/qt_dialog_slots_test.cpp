// Where the program puts its own checks before the private slots of Qt's dialogs, a Qt without such a
// slot (another version) keeps the safe side: the print dialog keeps Qt's own checks of its output file
// at its Print button, and a file dialog whose deletion or accepting cannot be taken over deletes nothing.

#include "app_test_support.h"

#include "app/file_dialogs.h"
#include "app/print_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// A slot that no dialog has.
constexpr char kMissingSlot[] = "_q_noSuchSlot()";

// Acts on the modal windows that come up while it lives, on every tick: act is handed the questions of
// Qt's asked so far while dialog is the modal window; such a question is noted and answered with answer.
class ModalAnswers
{
public:
    ModalAnswers(QDialog &dialog, std::function<void(const QStringList &questions)> act,
                 QMessageBox::StandardButton answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &dialog, act, answer] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal == &dialog) {
                act(m_questions);
            } else if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->isVisible()) {
                m_questions.append(box->text());
                if (QAbstractButton *button = box->button(answer))
                    button->click();
            }
        });
        m_timer.start(10);
    }
    QStringList questions() const { return m_questions; }

private:
    QTimer m_timer;
    QStringList m_questions;
};

// A file at path holding "kept".
void writeKept(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
}

class PrintDialogChecks : public zelt::test::AppTest, public ::testing::WithParamInterface<const char *>
{
};

// An existing output file, confirmed with the Print button, brings up Qt's question whether to replace
// it, whether or not the program finds Qt's slot of those checks (it puts its own check first only when
// it does); "No" keeps the dialog open, and the file stays as it was.
TEST_P(PrintDialogChecks, qtsQuestionBeforeReplacingAFileStays)
{
    QTemporaryDir folder;
    const QString existing = QDir(folder.path()).filePath(u"existing.pdf"_s);
    writeKept(existing);
    QPrinter printer;
    QPrintDialog dialog(&printer);
    zelt::app::detail::refuseOwnOutputFileFirst(dialog, GetParam());

    bool confirmed = false;
    ModalAnswers answers(
        dialog,
        [&](const QStringList &questions) {
            if (confirmed) {
                if (!questions.isEmpty())
                    dialog.reject();
                return;
            }
            auto *printers = dialog.findChild<QComboBox *>(u"printers"_s);
            auto *field = dialog.findChild<QLineEdit *>(u"filename"_s);
            auto *buttons = dialog.findChild<QDialogButtonBox *>();
            ASSERT_TRUE(printers && field && buttons);
            printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
            field->setText(existing);
            // The question comes after this tick and is answered at a later one.
            QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), &QAbstractButton::click,
                                      Qt::QueuedConnection);
            confirmed = true;
        },
        QMessageBox::No);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    ASSERT_EQ(answers.questions().size(), 1);
    EXPECT_TRUE(answers.questions().constFirst().contains(existing))
        << answers.questions().constFirst().toStdString();
    EXPECT_EQ(zelt::test::fileBytes(existing), "kept");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutQtsSlot, PrintDialogChecks,
                         ::testing::Values(zelt::app::detail::kQtChecksSlot, kMissingSlot));

// Which of Qt's private slots of a file dialog the program does not find.
struct MissingFileDialogSlot
{
    const char *deletion;
    const char *activation;
};

std::ostream &operator<<(std::ostream &out, const MissingFileDialogSlot &c)
{
    return out << (c.deletion == kMissingSlot ? "deletion" : "activation") << " slot missing";
}

class FileDialogDeletion : public zelt::test::AppTest,
                           public ::testing::WithParamInterface<MissingFileDialogSlot>
{
};

// Qt's deletion in a file dialog whose deletion or activation slot the program does not find (the
// dialog is read-only then, so that no name can be edited while the dialog could accept): the selected
// file is not deleted, also when Qt's question would be answered "Yes".
TEST_P(FileDialogDeletion, notFoundDeletesNothing)
{
    QTemporaryDir folder;
    const QString plain = QDir(folder.path()).filePath(u"plain.txt"_s);
    writeKept(plain);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(folder.path());
    zelt::app::detail::guardLiveFiles(dialog, GetParam().deletion, GetParam().activation);
    EXPECT_TRUE(dialog.testOption(QFileDialog::ReadOnly));
    dialog.selectFile(plain);

    bool deleting = false;
    ModalAnswers answers(
        dialog,
        [&](const QStringList &) {
            if (!deleting) {
                deleting = true;
                // Qt's deletion of the selection, as its context menu's "Delete" and its Delete key run it.
                QMetaObject::invokeMethod(
                    &dialog, [&] { QMetaObject::invokeMethod(&dialog, "_q_deleteCurrent"); },
                    Qt::QueuedConnection);
                QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
            }
        },
        QMessageBox::Yes);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(answers.questions(), QStringList());
    EXPECT_EQ(zelt::test::fileBytes(plain), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    EitherSlot, FileDialogDeletion,
    ::testing::Values(MissingFileDialogSlot{kMissingSlot, zelt::app::detail::kQtActivationSlot},
                      MissingFileDialogSlot{zelt::app::detail::kQtDeletionSlot, kMissingSlot}));

} // namespace
