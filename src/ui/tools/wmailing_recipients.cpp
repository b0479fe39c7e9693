/*
 * Shows one archived mailing's recipients in a two-column list of state word and address, plus a
 * statistics line, and can print or export them grouped by state. Open creates the window, which
 * shows itself at construction; ShowMe then stores the recipient map and fills the list. The paint
 * handlers colour the row bands and the state words as they are drawn. The tasks button, which
 * ShowMe enables only when rows exist, dispatches to printTo or exportTo. Both work from the
 * stored map through buildRecipientGroups.
 */
#include "ui/tools/wmailing_recipients.h"

#include "app/file_dialogs.h"
#include "app/print_dialogs.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "texts/localized.h"
#include "texts/say1.h"
#include "texts/say_project.h"
#include "ui/common/controls.h"
#include "ui/common/document_window.h"
#include "ui/tools/recipients_report.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPrinter>

using zelt::ui::layout::ControlRow;
using zelt::ui::layout::Kind;

namespace {

// The list has a heading and two columns, 20% for the state and 80% for the address. The tasks
// button starts Off and carries a drop-down menu whose rows BBTasks_Open adds.
const ControlRow kLayout[] = {
    {.name = "GB1", .kind = Kind::Rectangle, .in = "window", .left = 10, .top = 10, .width = 530, .height = 337,
     .locks = "LTRB", .tabStop = false, .fillColor = qRgb(232, 232, 232)},
    {.name = "LBRecipients", .kind = Kind::Listbox, .in = "window", .left = 20, .top = 22, .width = 510,
     .height = 274, .locks = "LTRB", .tab = 0, .events = "Open,CellBackgroundPaint,CellTextPaint",
     .textSize = 11, .list = {.columns = 2, .widths = "20%,80%", .heading = true, .gridV = 1, .resizable = true}},
    {.name = "STStatistics", .kind = Kind::Label, .in = "window", .left = 20, .top = 308, .width = 330,
     .height = 20, .locks = "LRB", .textSize = 11},
    {.name = "BBTasks", .kind = Kind::BevelButton, .in = "window", .left = 348, .top = 308, .width = 30,
     .height = 22, .locks = "RB", .tab = 2, .initial = zelt::ui::layout::Initial::Off, .text = "...",
     .events = "Open,Action", .hasMenu = true},
    {.name = "BBClose", .kind = Kind::BevelButton, .in = "window", .left = 390, .top = 308, .width = 140,
     .height = 22, .locks = "RB", .tab = 1, .text = &Say1::Close, .events = "Action"},
};

QString say(const char *key, const char *english, const QString &language)
{
    return zelt::texts::lookup("WMailingRecipients", key, english, language);
}

} // namespace

QString WMailingRecipients::SayTitle(const QString &language)
{
    return say("WMailingRecipients.SayTitle", "List of Recipients", language);
}
QString WMailingRecipients::SayLBResults0(const QString &language)
{
    return say("WMailingRecipients.SayLBResults0", "Status", language);
}
QString WMailingRecipients::SayBBTasksMenu1(const QString &language)
{
    return say("WMailingRecipients.SayBBTasksMenu1", "Print list of recipients...", language);
}
QString WMailingRecipients::SayBBTasksMenu2(const QString &language)
{
    return say("WMailingRecipients.SayBBTasksMenu2", "Export list of recipients...", language);
}
QString WMailingRecipients::StatisticsTemplate(const QString &language)
{
    return say("WMailingRecipients.StatisticsTemplate", "Status: 1 | 2 recipients (3 % sent)", language);
}

WMailingRecipients::WMailingRecipients(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("WMailingRecipients"));
    // The window frees itself when closed, so a pointer kept from Open must not be used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    m_controls = zelt::ui::buildDocumentWindow(this, {SayTitle(), QSize(550, 357), QSize(), true}, kLayout);
    // The Open handlers run after m_controls is set, because they find the list and the tasks
    // button through it.
    for (const zelt::ui::Handler &open : std::as_const(m_controls->openHandlers))
        open();
    show();
}

WMailingRecipients::~WMailingRecipients() = default;

WMailingRecipients *WMailingRecipients::Open(const Recipients &recipients, const QString &mailsTotal,
                                             const QString &mailsSent, const QString &redidazAtatus,
                                             const QString &mailingOrigin)
{
    // The window owns itself through WA_DeleteOnClose, so the returned pointer is valid only until
    // the user closes it.
    auto *window = new WMailingRecipients;
    window->ShowMe(recipients, mailsTotal, mailsSent, redidazAtatus, mailingOrigin);
    return window;
}

void WMailingRecipients::ShowMe(const Recipients &recipients, const QString &mailsTotal, const QString &mailsSent,
                                const QString &redidazAtatus, const QString &mailingOrigin)
{
    // The whole map is kept, including entries whose value is not a state word. Print and export
    // group m_recipients, not the listed rows.
    m_recipients = recipients;
    const QString words[] = {Say1::Okay(), Say1::Pending(), Say1::Error()};
    QList<QList<zelt::ui::RecordListModel::Cell>> rows;
    rows.reserve(recipients.size());
    // QMap iterates in key order, so rows come out sorted by address. A value matching none of the
    // three words adds no row: for keys A mapped to Okay and B mapped to some other text, only A
    // is listed.
    for (auto it = recipients.cbegin(); it != recipients.cend(); ++it) {
        for (const QString &word : words) {
            if (it.value() == word) {
                rows.append({{.text = word}, {.text = it.key()}});
                break;
            }
        }
    }
    // Read before rows is moved into the list model, after which it is no longer used.
    const bool hasRows = !rows.isEmpty();
    auto *list = static_cast<zelt::ui::ListBox *>(m_controls->byName.value(QStringLiteral("LBRecipients")));
    list->records()->setRows(std::move(rows));
    static_cast<QLabel *>(m_controls->byName.value(QStringLiteral("STStatistics")))
        ->setText(zelt::tools::recipientsStatisticsLine(StatisticsTemplate(), redidazAtatus, mailingOrigin,
                                                         mailsTotal, mailsSent));
    // This is the only place the button gets enabled. With no rows it keeps its initial Off state.
    if (hasRows)
        m_controls->byName.value(QStringLiteral("BBTasks"))->setEnabled(true);
}

void WMailingRecipients::LBRecipients_Open()
{
    auto *list = static_cast<zelt::ui::ListBox *>(m_controls->byName.value(QStringLiteral("LBRecipients")));
    list->records()->setHeading(0, SayLBResults0());
    list->records()->setHeading(1, SayProject::EMailAddress());
}

bool WMailingRecipients::LBRecipients_CellBackgroundPaint(QPainter *g, QRect cell, int row, int)
{
    // Even view rows are filled grey and odd rows white, giving alternating bands regardless of
    // content.
    g->fillRect(cell, row % 2 == 0 ? QColor(232, 232, 232) : QColor(255, 255, 255));
    return false;
}

bool WMailingRecipients::LBRecipients_CellTextPaint(QPainter *g, int row, int column, int, int)
{
    // Only the state column is coloured; the address column keeps the default pen.
    if (column != 0)
        return false;
    auto *list = static_cast<zelt::ui::ListBox *>(m_controls->byName.value(QStringLiteral("LBRecipients")));
    // row is a view row, and modelRow maps it to the model row so the colour follows the word
    // actually shown there. Only the pen is set; the text itself is not drawn here.
    const QString word = list->records()->text(list->modelRow(row), 0);
    if (word == Say1::Okay())
        g->setPen(QColor(0, 194, 144));
    else if (word == Say1::Pending())
        g->setPen(QColor(96, 96, 96));
    else if (word == Say1::Error())
        g->setPen(QColor(255, 0, 0));
    return false;
}

void WMailingRecipients::BBTasks_Open()
{
    // Order matters: BBTasks_Action treats menu value 0 as print and 1 as export.
    auto *tasks = static_cast<zelt::ui::MenuButton *>(m_controls->byName.value(QStringLiteral("BBTasks")));
    tasks->addRow(SayBBTasksMenu1());
    tasks->addRow(SayBBTasksMenu2());
}

void WMailingRecipients::BBTasks_Action()
{
    auto *tasks = static_cast<zelt::ui::MenuButton *>(m_controls->byName.value(QStringLiteral("BBTasks")));
    // The button is disabled and repainted before any dialog opens, and enabled again once the
    // task ends or is cancelled. Any menu value other than 0 or 1 does nothing.
    tasks->setEnabled(false);
    tasks->repaint();
    if (tasks->menuValue() == 0) {
        QPrinter printer;
        // Nothing is printed when choosePrinter returns false.
        if (zelt::app::choosePrinter(printer))
            printTo(printer);
    } else if (tasks->menuValue() == 1) {
        // An existing file is appended to, so it needs no confirmation.
        const std::unique_ptr<QFileDialog> dialog =
            zelt::app::newFileDialog(this, zelt::app::FileChoice::AppendToFile);
        dialog->setDirectory(zelt::platform::desktopFolder());
        const QString path = zelt::app::chosenPath(*dialog);
        // With an empty path nothing is exported.
        if (!path.isEmpty())
            exportTo(path);
    }
    tasks->setEnabled(true);
}

void WMailingRecipients::BBClose_Action()
{
    close();
}

void WMailingRecipients::printTo(QPrinter &printer) const
{
    const QStringList pages = zelt::tools::recipientPrintPages(zelt::tools::buildRecipientGroups(m_recipients));
    QPainter painter;
    // If there is no page text or the painter cannot begin on the printer, the job ends without
    // printing anything.
    if (pages.isEmpty() || !painter.begin(&printer))
        return;
    // The page is laid out in points (1/72 inch), whatever the printer's resolution.
    const double scale = printer.resolution() / 72.0;
    // For example, at 600 dpi the scale is 600 / 72 ≈ 8.33, so the 560-point text width becomes
    // about 4667 device pixels.
    painter.scale(scale, scale);
    QFont font(QStringLiteral("Courier"));
    font.setPointSizeF(10);
    painter.setFont(font);
    // Each page's text wraps at 560 points, starting 10 points from the left and top, within the
    // page's height in points.
    const QRectF area(10, 10, 560, printer.pageRect(QPrinter::Point).height());
    for (int i = 0; i < pages.size(); ++i) {
        // Each page after the first starts on a new sheet.
        if (i > 0)
            printer.newPage();
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, pages.at(i));
    }
    painter.end();
}

bool WMailingRecipients::exportTo(const QString &path)
{
    // refuseLiveFile returning true means the path is refused, and nothing is written.
    if (zelt::app::refuseLiveFile(this, path))
        return false;
    const QByteArray bytes =
        zelt::tools::recipientExportText(zelt::tools::buildRecipientGroups(m_recipients)).toUtf8();
    QFile file(path);
    // Failure covers a file that cannot be opened, a short write and a failed flush. Each logs the
    // file's error code and message and returns false.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() || !file.flush()) {
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("WMailingRecipients.BBPrint.Action: Serious error while writing export file... ") +
                            QString::number(int(file.error())) + QStringLiteral(" (") + file.errorString() +
                            QStringLiteral(")"),
                        true);
        return false;
    }
    file.close();
    return true;
}
