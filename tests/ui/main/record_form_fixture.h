/*
 * Test helpers and a fixture that drive the real main window. Free functions read the log, build
 * paths under the workspace folder, write and list files there, pack named files into a volume,
 * and read the rows of popups and lists. RecordFormWindow owns the window, which stays empty until
 * open() builds and shows it. Its accessors find controls by object name and read the text and
 * status values that tests assert on. TearDown destroys the window before the base fixture's
 * teardown runs.
 */
#pragma once

// The main window over real encrypted files for the tests of the record pages' forms: the window, its
// controls by name, the page state, files of the working folders, and an answerer of the questions
// that come up.

#include "contents_fixture.h"
#include "modal_answerer.h"
#include "wmain_test_support.h"

#include "platform/attachment_volume.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "ui/common/controls.h"
#include "ui/main/record_delete.h"
#include "ui/main/wmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace zelt::test {

using namespace Qt::StringLiterals;

inline QString logText()
{
    QFile file(MyLog::logFilePath(0));
    // If the log file cannot be opened, this gives an empty string rather than failing the test.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline QString workspacePath(const QString &relative)
{
    return platform::workspaceFolder() + u'/' + relative;
}

// A failed ASSERT here returns only from this helper, so callers that go on must check
// HasFatalFailure. The folder is created first, so a missing folder is never the cause of the
// failure.
inline void putFile(const QString &folder, const QString &name, const QByteArray &bytes = "x")
{
    ASSERT_TRUE(QDir().mkpath(workspacePath(folder)));
    QFile file(workspacePath(folder) + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QStringList filesIn(const QString &folder)
{
    // Hidden files are listed too, and folders are not, sorted by name so tests can compare whole
    // lists.
    return QDir(workspacePath(folder))
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A volume holding the named files, each holding its own name.
inline QByteArray volumeOf(const QStringList &names)
{
    // The temporary folder is removed when this function returns, which is after packFolder has
    // read it.
    QTemporaryDir folder;
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(name.toUtf8());
    }
    QByteArray volume;
    platform::packFolder(folder.path(), volume);
    return volume;
}

inline QStringList popupRows(const QComboBox *popup)
{
    QStringList rows;
    for (int i = 0; i < popup->count(); ++i)
        rows.append(popup->itemText(i));
    return rows;
}

inline QStringList column(const ui::ListBox *list, int column)
{
    QStringList texts;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        texts.append(list->model()->index(row, column).data().toString());
    return texts;
}

// The six files emptied of their sample rows, and the main window opened over them by open().
class RecordFormWindow : public ContentsDatabases
{
protected:
    void TearDown() override
    {
        Databases::setReplacementLanguagePicker({});
        // The language picker is cleared and the window destroyed before the base teardown, so the
        // window is gone by the time the base fixture's teardown runs.
        window.reset();
        ContentsDatabases::TearDown();
    }
    void open()
    {
        window = std::make_unique<WMain>();
        ASSERT_TRUE(zelt::test::showWithPagesFilled(*window));
    }
    template <typename T = QWidget> T *control(const char *name) const
    {
        return window->control<T>(QString::fromLatin1(name));
    }
    QString text(const char *name) const
    {
        QWidget *widget = control(name);
        if (auto *field = qobject_cast<QLineEdit *>(widget))
            return field->text();
        if (auto *area = qobject_cast<QPlainTextEdit *>(widget))
            return area->toPlainText();
        if (auto *label = qobject_cast<QLabel *>(widget))
            return label->text();
        if (auto *popup = qobject_cast<QComboBox *>(widget))
            return popup->currentText();
        // An unknown widget kind, or a name that finds no control, gives this marker instead of an
        // empty string.
        return u"<none>"_s;
    }
    bool enabled(const char *name) const { return control(name)->isEnabled(); }
    QString key(const char *tab) const
    {
        // The key name ends with the tab suffix; for example, "TabUserProfiles" reads
        // "DBKeyFieldTabUserProfiles".
        return window->DBStatus().text(u"DBKeyField"_s + QLatin1String(tab));
    }
    bool unsaved(const char *tab) const
    {
        return window->DBStatus().boolean(u"UnsavedActions"_s + QLatin1String(tab));
    }
    void selectRows(const char *list, const QList<int> &rows) const
    {
        auto *records = control<ui::ListBox>(list);
        // Clearing first makes the selection exactly the given rows, and an empty list selects
        // nothing. Each index in column 0 selects its whole row.
        records->selectionModel()->clearSelection();
        for (int row : rows)
            records->selectionModel()->select(records->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    std::unique_ptr<WMain> window;
};

} // namespace zelt::test
