#pragma once

#include "storage/contents/page_rows.h"
#include "storage/sql/record.h"
#include "ui/common/layout_builder.h"

#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <span>

namespace zelt::sql {
class Connection;
}

namespace zelt::ui::dialogs {

// Status line colours of the dialogs.
inline constexpr QRgb kStatusWorking = 0xFF00C290;     // RGB(0,194,144)
inline constexpr QRgb kStatusRefusal = 0xFFFF0000;     // RGB(255,0,0)
inline constexpr QRgb kStatusInformation = 0xFF163EFF; // RGB(22,62,255)

// The frame every add dialog shares: a document window beside the main window whose controls come from
// its layout rows, the two edit flags, the status sign CSignForm (one evaluation after every edit
// switches the dialog's buttons and clears the status line; painting only draws), the status line
// STStatus, Cancel and the discard question on every close, and the steps of the add action. The
// window is deleted when it closes, so the next opening starts with an empty form.
class AddDialogFrame : public QMainWindow
{
    Q_OBJECT

public:
    ~AddDialogFrame() override;

    // A control by its name; nullptr for an unknown one.
    QWidget *control(const QString &name) const;
    template <typename T> T *control(const QString &name) const { return qobject_cast<T *>(control(name)); }
    // The content area: the origin of the layout's coordinates.
    QWidget *contentArea() const { return centralWidget(); }
    // What the build could not do; empty when the window is complete.
    QStringList buildProblems() const { return m_controls ? m_controls->problems : QStringList(); }

    bool FlagRecordSaved() const { return m_recordSaved; }
    bool FlagUnsavedModifications() const { return m_unsavedModifications; }
    // Whether the status sign shows the form as complete.
    bool formReady() const { return m_ready; }

    // The sign: mint when the form is complete, light red otherwise, in a grey frame.
    Q_INVOKABLE void CSignForm_Paint(QPainter *g);
    // Requests the close; the discard question decides.
    Q_INVOKABLE void BBCancel_Action();

protected:
    // windowName prefixes log lines ("WAddList"); designSize is the content's design and minimum size.
    AddDialogFrame(const QString &windowName, const QString &title, const QSize &designSize);

    // Builds the rows on the content area, runs the Open handlers (the controls fill themselves), binds
    // the edit effect to editControls (text changes, selections, ticks, chosen rows), sets the tab order
    // and evaluates the form.
    void build(std::span<const layout::ControlRow> rows, const QStringList &editControls);

    // The dialog's rule of a complete form, and the buttons the sign switches with it.
    virtual bool formComplete() const = 0;
    virtual QStringList switchedButtons() const { return {QStringLiteral("BBAddRecord")}; }
    // Runs after the locks have re-placed the controls for a new content size.
    virtual void contentResized() {}
    // Runs when the window closes for good (after the discard question let it go).
    virtual void closing() {}

    // An edit: marks the form modified and evaluates it.
    void editEffect();
    // Evaluates the form: switches the buttons, clears the status line and repaints the sign.
    void evaluateForm();

    // The status line's text in a colour, redrawn at once.
    void setStatus(const QString &text, QRgb colour);
    // Add action, first steps: Save disabled and the working text shown at once.
    void beginAdd();
    // A refusal: the red text and Save enabled again.
    void refuse(const QString &text);

    // Whether a record of the page already holds the key, letter case aside (the storage layer's one
    // duplicate test); nothing when the SELECT failed, which is logged and refused as a failed addition.
    std::optional<bool> keyTaken(sql::Connection &connection, zelt::storage::contents::RecordPage page,
                                 const QString &key);
    // Inserts the record and commits; on an engine error (insert or commit) logs, rolls back and refuses
    // with StatusRecordAdditionFailed; true once committed.
    bool insertRecord(sql::Connection &connection, const QString &table, const sql::Record &record);
    // Logs a database failure of the add action (shown) and refuses with StatusRecordAdditionFailed.
    void failAddition(sql::Connection &connection);
    // The record is stored: the window closes without a question.
    void finishAdd();

    QString windowName() const { return m_windowName; }

    void closeEvent(QCloseEvent *event) override;
    // The content area's resizes re-place the locked controls.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindEditEffect(QWidget *control);

    QString m_windowName;
    std::unique_ptr<BuiltControls> m_controls;
    bool m_recordSaved = false;
    bool m_unsavedModifications = false;
    bool m_ready = false;
};

// The single instance of a dialog class: the open window brought to the front, or a new one shown.
template <typename Window> Window &showSingleInstance(QPointer<Window> &instance)
{
    if (!instance)
        instance = new Window;
    instance->show();
    instance->raise();
    instance->activateWindow();
    return *instance;
}

// The date and time of an addition as SQL date-time text, taken once.
QString sqlNow();

} // namespace zelt::ui::dialogs
