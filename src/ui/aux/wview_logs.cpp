/*
 * Builds the log viewer window from the kLayout table and loads the active log or one of its
 * backups into a read-only text area. Loading reads at most kMaxShownBytes from the end of the
 * file and keeps the loaded text in m_shownText for the entry counts. It also records the file's
 * size and time, so the five-second timer reloads the active log only after it changed. One window
 * exists at a time through s_instance: instance() builds it on demand, and closing deletes it.
 * Save and print both use the text as the area shows it.
 */
#include "ui/aux/wview_logs.h"

#include "app/file_dialogs.h"
#include "app/print_dialogs.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "texts/localized.h"
#include "texts/say1.h"
#include "ui/aux/log_summary.h"
#include "ui/common/controls.h"
#include "ui/common/document_window.h"

#include <QComboBox>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Kind;

namespace {

// QPointer turns null when the window is deleted on close, so the next instance() call builds a
// fresh window.
QPointer<WViewLogs> s_instance;

// Positions are at the 700 by 400 design size, and the locks letters say which edges follow the
// window when it resizes. Line1 has no locks, so the constructor's resize handler moves its right
// end.
const ControlRow kLayout[] = {
    {.name = "PMAvailableLogs", .kind = Kind::PopupMenu, .in = "window", .left = 20, .top = 14, .width = 200,
     .height = 20, .locks = "LT", .tab = 0, .events = "Open,Change"},
    {.name = "LSummary", .kind = Kind::Label, .in = "window", .left = 232, .top = 15, .width = 448, .height = 20,
     .locks = "LTR", .text = &WViewLogs::SayLSummary1},
    {.name = "TALogContents", .kind = Kind::TextArea, .in = "window", .left = 20, .top = 60, .width = 660,
     .height = 280, .locks = "LTRB", .tab = 1, .events = "TextChange", .readOnly = true},
    {.name = "BBPrint", .kind = Kind::BevelButton, .in = "window", .left = 20, .top = 358, .width = 140,
     .height = 22, .locks = "LB", .tab = 2, .text = &Say1::Print, .events = "Action"},
    {.name = "BBSave", .kind = Kind::BevelButton, .in = "window", .left = 172, .top = 358, .width = 140,
     .height = 22, .locks = "LB", .tab = 3, .text = &WViewLogs::SaySave, .events = "Action"},
    {.name = "BBCancel", .kind = Kind::BevelButton, .in = "window", .left = 540, .top = 358, .width = 140,
     .height = 22, .locks = "RB", .tab = 4, .text = &Say1::Close, .events = "Action"},
    {.name = "Line1", .kind = Kind::Line, .in = "window", .line = {20, 48, 680, 48}},
};

// The static_cast does no type check, so T must be the control's real class; a name not in the map
// gives a null pointer.
template <typename T> T *control(const zelt::ui::BuiltControls &controls, const char *name)
{
    return static_cast<T *>(controls.byName.value(QString::fromLatin1(name)));
}

// The file number of a pop-up row: row 2 to 4 are the backups, every other row the active log.
int fileNumber(int row)
{
    // Examples: row 0 and row 1 give 0, row 2 gives 1, row 4 gives 3.
    return row >= 2 && row <= 4 ? row - 1 : 0;
}

} // namespace

// Each text looks up the key "WViewLogs.<Name>" for the given language, with the English text
// passed along.
#define ZELT_VIEW_LOGS_TEXT(Name, English)                                                                     \
    QString WViewLogs::Name(const QString &language)                                                           \
    {                                                                                                          \
        return zelt::texts::lookup("WViewLogs", "WViewLogs." #Name, English, language);                        \
    }
ZELT_VIEW_LOGS_TEXT(SayWindowHeadline, "Logfile Viewer & Software Health Report")
ZELT_VIEW_LOGS_TEXT(SayCurrentLog, "Active standard logfile")
ZELT_VIEW_LOGS_TEXT(SayLog1, "Log - Backup 1")
ZELT_VIEW_LOGS_TEXT(SayLog2, "Log - Backup 2")
ZELT_VIEW_LOGS_TEXT(SayLog3, "Log - Backup 3")
ZELT_VIEW_LOGS_TEXT(SaySave, "Save as file...")
ZELT_VIEW_LOGS_TEXT(SayLSummary1, "Total entries: ")
ZELT_VIEW_LOGS_TEXT(SayLSummary2, "Warnings: ")
ZELT_VIEW_LOGS_TEXT(SayLSummary3, "Errors: ")
ZELT_VIEW_LOGS_TEXT(SaySaveDialogTitle, "Save copy of selected log file...")
ZELT_VIEW_LOGS_TEXT(SayShowsEndOnly, "This log file is large: only its last %1 MB are shown.")
#undef ZELT_VIEW_LOGS_TEXT

WViewLogs::WViewLogs() : m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("WViewLogs"));
    // Closing then deletes the window together with its timer, which also clears s_instance.
    setAttribute(Qt::WA_DeleteOnClose);
    zelt::ui::DocumentContent *content = nullptr;
    m_controls = zelt::ui::buildDocumentWindow(this, {SayWindowHeadline(), QSize(700, 400), QSize(600, 400), true},
                                               kLayout, &content);
    auto *area = control<QPlainTextEdit>(*m_controls, "TALogContents");
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPointSize(10);
    area->setFont(courier);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Keeps the divider's right end 20 pixels from the right edge, as at design size: 700 - 20 =
    // 680.
    connect(content, &zelt::ui::DocumentContent::resized, this, [this](QSize size) {
        if (auto *line = control<zelt::ui::Line>(*m_controls, "Line1"))
            line->setX2(size.width() - 20);
    });
    // The pop-up starts with its initial row; the Open handler adds the others and loads the active log.
    control<QComboBox>(*m_controls, "PMAvailableLogs")->addItem(Say1::SelectEntry());
    // Runs once, before the timer starts, so the window's first load comes from these handlers.
    for (const zelt::ui::Handler &open : std::as_const(m_controls->openHandlers))
        open();
    m_timer->setInterval(5000);
    connect(m_timer, &QTimer::timeout, this, &WViewLogs::TimerUpdateWindow_Action);
    m_timer->start();
    zelt::ui::placeAsDialog(this);
}

WViewLogs::~WViewLogs() = default;

WViewLogs &WViewLogs::instance()
{
    // The first call builds and shows the window; later calls return it as it is, without raising
    // it.
    if (!s_instance) {
        s_instance = new WViewLogs;
        s_instance->show();
    }
    return *s_instance;
}

WViewLogs *WViewLogs::current()
{
    return s_instance;
}

void WViewLogs::showWindow()
{
    WViewLogs &window = instance();
    window.show();
    window.raise();
    window.activateWindow();
}

bool WViewLogs::load(int number, bool keepView)
{
    QString reason;
    // A null stream comes with the reason filled in; the failure is logged and the area keeps its
    // old text.
    std::unique_ptr<QFile> stream = MyLog::ReadStream(number, &reason);
    if (!stream) {
        MyLog::AddEntry(QStringLiteral("Error"), QStringLiteral("WViewLogs.Load: ") + reason, true);
        return false;
    }
    // Taken before any read, so the size and time stored below are the whole file's, which the
    // timer compares against.
    const QFileInfo info(*stream);
    // A log of any size opens at once: only its end is read, from the first whole line on.
    const bool endOnly = stream->size() > kMaxShownBytes;
    if (endOnly) {
        // Example: a 10 MB file seeks to its last 4 MB, then readLine() drops the cut first line,
        // so slightly less than 4 MB is shown.
        stream->seek(stream->size() - kMaxShownBytes);
        stream->readLine();
    }
    // Bytes that are not UTF-8 show as replacement characters.
    const QString text = QString::fromUtf8(stream->readAll());
    stream->close();
    m_loadedNumber = number;
    m_loadedSize = info.size();
    m_loadedModified = info.lastModified();

    auto *area = control<QPlainTextEdit>(*m_controls, "TALogContents");
    QScrollBar *scroll = area->verticalScrollBar();
    // Both are read before setPlainText() resets the scroll bar. A reader at the bottom then
    // follows the new end; any other reader keeps the same offset.
    const bool atEnd = scroll->value() >= scroll->maximum();
    const int place = scroll->value();
    // Set before the area changes, so the summary, which is counted from m_shownText, excludes the
    // notice line.
    m_shownText = text;
    const QString notice =
        endOnly ? SayShowsEndOnly().arg(kMaxShownBytes / (1024 * 1024)) + QLatin1Char('\n') : QString();
    area->setPlainText(notice + zelt::ui::logViewText(text));
    if (keepView)
        scroll->setValue(atEnd ? scroll->maximum() : place);
    return true;
}

void WViewLogs::PMAvailableLogs_Open()
{
    auto *popup = control<QComboBox>(*m_controls, "PMAvailableLogs");
    // Blocks the pop-up's signals while the rows are added and row 1 is chosen, so these steps
    // send no change signals; the load is done explicitly below.
    const QSignalBlocker quiet(popup);
    popup->addItems({SayCurrentLog(), SayLog1(), SayLog2(), SayLog3()});
    popup->setCurrentIndex(1);
    load(0, false);
}

void WViewLogs::PMAvailableLogs_Change()
{
    // A failed load leaves the earlier text and cursor as they were.
    if (!load(fileNumber(control<QComboBox>(*m_controls, "PMAvailableLogs")->currentIndex()), false))
        return;
    auto *area = control<QPlainTextEdit>(*m_controls, "TALogContents");
    // Moves the cursor to the end so the newest entries are in view.
    QTextCursor cursor = area->textCursor();
    cursor.movePosition(QTextCursor::End);
    area->setTextCursor(cursor);
}

void WViewLogs::TALogContents_TextChange()
{
    // The area is read-only: only loads change it, so the loaded log text is what it shows.
    const QString &text = m_shownText;
    control<QLabel>(*m_controls, "LSummary")
        ->setText(zelt::ui::logSummaryText(zelt::ui::countLogSummary(text), SayLSummary1(), SayLSummary2(),
                                           SayLSummary3()));
}

void WViewLogs::TimerUpdateWindow_Action()
{
    // Only row 1, the active log row, is refreshed; backups and the initial row stay as loaded.
    if (control<QComboBox>(*m_controls, "PMAvailableLogs")->currentIndex() != 1)
        return;
    // Read again only when the file changed since the last load.
    const QFileInfo info(MyLog::logFilePath(0));
    // m_loadedNumber must also be 0. If the last successful load was a backup, the active log is
    // loaded even when its file is unchanged.
    if (m_loadedNumber == 0 && info.size() == m_loadedSize && info.lastModified() == m_loadedModified)
        return;
    // keepView keeps the reader's place, or the end when they were at the bottom.
    load(0, true);
}

void WViewLogs::BBSave_Action()
{
    const std::unique_ptr<QFileDialog> dialog =
        zelt::app::newFileDialog(this, zelt::app::FileChoice::SaveFile, SaySaveDialogTitle());
    // Starts on the desktop with a suggested file name; an empty path, when nothing is chosen,
    // writes nothing.
    dialog->setDirectory(zelt::platform::desktopFolder());
    dialog->selectFile(QStringLiteral("ZELT.AppLog.txt"));
    const QString path = zelt::app::chosenPath(*dialog);
    if (!path.isEmpty())
        saveCopy(path);
}

bool WViewLogs::saveCopy(const QString &path)
{
    if (zelt::app::refuseLiveFile(this, path))
        return false;
    // The area's text is saved, so a cut log includes the notice line at its top.
    const QByteArray bytes = control<QPlainTextEdit>(*m_controls, "TALogContents")->toPlainText().toUtf8();
    QFile file(path);
    // Truncate replaces an existing file. A short write or a failed flush counts as a failure and
    // is logged with the path and Qt's error text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("WViewLogs.BBSave.Action: ") + path + QStringLiteral(": ") + file.errorString(),
                        true);
        return false;
    }
    return true;
}

void WViewLogs::BBPrint_Action()
{
    QPrinter printer;
    if (zelt::app::choosePrinter(printer))
        printTo(printer);
}

void WViewLogs::printTo(QPrinter &printer) const
{
    // Uses the same 10-point monospace font as the area and lays the text out on 560 by 760 pages
    // before printing.
    QTextDocument document;
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPointSize(10);
    document.setDefaultFont(courier);
    document.setPlainText(control<QPlainTextEdit>(*m_controls, "TALogContents")->toPlainText());
    document.setPageSize(QSizeF(560, 760));
    document.print(&printer);
}

void WViewLogs::BBCancel_Action()
{
    close();
}
