/*
 * Provides the window shared by the add dialogs. The constructor sets up a content area at the
 * design size. build() creates the controls from layout rows and wires the edit effect, and
 * evaluateForm() keeps the switched buttons and the sign in step with formComplete(). An add
 * action runs beginAdd, then keyTaken and insertRecord on one connection; a failed step goes
 * through failAddition, which logs, rolls back and refuses, while success ends in finishAdd.
 * closeEvent reads the two flags, so only a modified, unsaved form asks before it closes, and
 * closing() lets subclasses clean up.
 */
#include "ui/dialogs/add_dialog_frame.h"

#include "app/generic_dialogues.h"
#include "app/menu_bar_main.h"
#include "app/window_registry.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "storage/contents/page_rows.h"
#include "storage/contents/record_update.h"
#include "storage/date_time.h"
#include "storage/sql/connection.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/anchors.h"
#include "ui/common/controls.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>

namespace zelt::ui::dialogs {

QString sqlNow()
{
    return storage::sqlDateTimeNow();
}

AddDialogFrame::AddDialogFrame(const QString &windowName, const QString &title, const QSize &designSize)
    : m_windowName(windowName)
{
    setObjectName(windowName);
    // Deletion on close makes each opening build a fresh form, and a QPointer held by
    // showSingleInstance becomes null once the window is gone.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setWindowTitle(title);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("ContentArea"));
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, QColor(232, 232, 232));
    content->setPalette(palette);
    content->resize(designSize);
    // The design size is also the floor: the window can grow, but never shrink below the layout
    // the rows were placed for.
    content->setMinimumSize(designSize);
    content->setMaximumSize(32000, 32000);
    setCentralWidget(content);
    content->installEventFilter(this);
    MenuBarMain::instance().installOn(this);
    // Quitting asks about the input as closing does.
    App::CloseOnQuit(this);
}

AddDialogFrame::~AddDialogFrame() = default;

QWidget *AddDialogFrame::control(const QString &name) const
{
    if (!m_controls)
        return nullptr;
    // A qualified name such as "WAddList.BBAddRecord" is reduced to "BBAddRecord" only when the
    // prefix is this window's own name; any other name is looked up unchanged.
    QString bare = name;
    if (bare.startsWith(m_windowName + QLatin1Char('.')))
        bare = bare.mid(m_windowName.size() + 1);
    return m_controls->byName.value(bare);
}

void AddDialogFrame::build(std::span<const layout::ControlRow> rows, const QStringList &editControls)
{
    // The frame itself owns the handlers of every control on "window"; no tab panel gets per-page
    // owners and no trace is kept.
    m_controls = std::make_unique<BuiltControls>(buildControls(rows, contentArea(), this, QString(), {}, nullptr));
    // The controls fill themselves first: filling is no edit.
    for (const Handler &open : std::as_const(m_controls->openHandlers))
        open();
    // Binding comes only after the Open handlers ran, which is why their filling sets no flag; an
    // unknown name becomes a build problem rather than an abort.
    for (const QString &name : editControls) {
        if (QWidget *widget = control(name))
            bindEditEffect(widget);
        else
            m_controls->problems.append(QStringLiteral("no edit control %1").arg(name));
    }
    applyTabOrder(contentArea());
    // The window's height adds the menu bar's height when one is installed, e.g. a 900x406 content
    // area with a 22-pixel bar gives a 900x428 window.
    resize(contentArea()->size().width(), contentArea()->size().height() + (menuBar() ? menuBar()->sizeHint().height() : 0));
    evaluateForm();
}

void AddDialogFrame::bindEditEffect(QWidget *widget)
{
    // Each watched kind connects its own change signal to the same effect; a widget of any other
    // kind is left unbound.
    auto edit = [this] { editEffect(); };
    if (auto *field = qobject_cast<QLineEdit *>(widget))
        connect(field, &QLineEdit::textChanged, this, edit);
    else if (auto *area = qobject_cast<QPlainTextEdit *>(widget))
        connect(area, &QPlainTextEdit::textChanged, this, edit);
    else if (auto *popup = qobject_cast<QComboBox *>(widget))
        connect(popup, &QComboBox::currentIndexChanged, this, edit);
    else if (auto *list = qobject_cast<ListBox *>(widget))
        connect(list, &ListBox::rowSelectionChanged, this, edit);
    else if (auto *box = qobject_cast<QAbstractButton *>(widget))
        connect(box, &QAbstractButton::toggled, this, edit);
}

void AddDialogFrame::editEffect()
{
    m_unsavedModifications = true;
    evaluateForm();
}

void AddDialogFrame::evaluateForm()
{
    m_ready = formComplete();
    for (const QString &name : switchedButtons()) {
        if (QWidget *button = control(name))
            button->setEnabled(m_ready);
    }
    // Any edit wipes a pending refusal or information text, so an old message does not stay beside
    // a changed form.
    if (auto *status = control<QLabel>(QStringLiteral("STStatus")); status && !status->text().isEmpty())
        status->clear();
    if (QWidget *sign = control(QStringLiteral("CSignForm")))
        sign->repaint();
}

void AddDialogFrame::CSignForm_Paint(QPainter *g)
{
    g->fillRect(QRect(1, 1, 39, 19), m_ready ? QColor(178, 243, 226) : QColor(255, 112, 112));
    g->setPen(QColor(160, 160, 160));
    g->setBrush(Qt::NoBrush);
    g->drawRect(QRect(0, 0, 39, 19));
}

void AddDialogFrame::BBCancel_Action()
{
    close();
}

void AddDialogFrame::setStatus(const QString &text, QRgb colour)
{
    auto *status = control<QLabel>(QStringLiteral("STStatus"));
    if (!status)
        return;
    QPalette palette = status->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    status->setPalette(palette);
    status->setText(text);
    status->repaint();
}

void AddDialogFrame::beginAdd()
{
    if (QWidget *save = control(QStringLiteral("BBAddRecord"))) {
        save->setEnabled(false);
        save->repaint();
    }
    setStatus(SayProject::StatusAddingRecord(), kStatusWorking);
}

void AddDialogFrame::refuse(const QString &text)
{
    setStatus(text, kStatusRefusal);
    if (QWidget *save = control(QStringLiteral("BBAddRecord")))
        save->setEnabled(true);
}

void AddDialogFrame::failAddition(sql::Connection &connection)
{
    MyLog::AddEntry(QStringLiteral("Error"),
                    m_windowName + QStringLiteral(".BBAddRecord.Action: ") +
                        storage::contents::engineError(connection),
                    true);
    // Rolling back before the refusal leaves the connection without a half-done transaction when
    // the user tries again.
    connection.rollback();
    refuse(SayProject::StatusRecordAdditionFailed());
}

std::optional<bool> AddDialogFrame::keyTaken(sql::Connection &connection, zelt::storage::contents::RecordPage page,
                                             const QString &key)
{
    const std::optional<bool> taken = zelt::storage::contents::keyTaken(connection, page, key);
    if (!taken)
        failAddition(connection);
    return taken;
}

bool AddDialogFrame::insertRecord(sql::Connection &connection, const QString &table, const sql::Record &record)
{
    // The three steps short-circuit in order: a failed insert skips the error check and the
    // commit, and the commit is only tried when the insert left no error.
    if (!connection.insertRecord(table, record) || connection.hasError() || !connection.commit()) {
        failAddition(connection);
        return false;
    }
    return true;
}

void AddDialogFrame::finishAdd()
{
    m_recordSaved = true;
    close();
}

void AddDialogFrame::closeEvent(QCloseEvent *event)
{
    // A forced quit, flagged in the app's data exchange, closes without asking; a missing key
    // counts as not forced.
    const bool forced = App::DataExchange().value(QStringLiteral("ForcedQuit"), false).toBool();
    if (!forced && m_unsavedModifications && !m_recordSaved) {
        const QString answer = WGenericTwoButtonDialogue::ShowMe(
            this, SayProject::WindowDiscardInputHeadline(), SayProject::WindowDiscardInputMessage(),
            SayProject::ButtonDiscardInputYes(), SayProject::ButtonDiscardInputNo());
        // Answer "2" is the second button, keeping the input: the close is ignored and closing()
        // does not run.
        if (answer == QLatin1String("2")) {
            event->ignore();
            return;
        }
    }
    closing();
    event->accept();
}

bool AddDialogFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == contentArea() && event->type() == QEvent::Resize) {
        anchors::apply(contentArea());
        contentResized();
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace zelt::ui::dialogs
