/*
 * Widgets used by layout-built windows, most with std::function hooks that owners fill in and the
 * widgets call: context menus for the text controls, and paint, click, key and sort hooks for
 * ListBox. ListBox shows a RecordListModel through ListSortProxy. The view's rows are therefore
 * display rows in sorted order, while the model keeps insertion order, and modelRow() and
 * displayRow() convert between the two. Line draws between points given in a reference widget's
 * coordinates. TabPanel shows one page per tab under a centred tab bar.
 */
#include "ui/common/controls.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStyleOptionTabWidgetFrame>
#include <QStyledItemDelegate>
#include <QTabBar>

#include <algorithm>
#include <memory>

namespace zelt::ui {

namespace {

// Shows base when the handler put entries in it (reporting the chosen one), else the standard menu.
void showContextMenu(QMenu *standard, const QPoint &globalPos, const QPoint &localPos,
                     const std::function<bool(QMenu *, int, int)> &construct,
                     const std::function<bool(QAction *)> &action)
{
    // Owns the standard menu so it is deleted on every path, including when the handler's menu is
    // shown instead.
    std::unique_ptr<QMenu> standardMenu(standard);
    if (construct) {
        QMenu base;
        // The hook's return value is ignored; only whether it added entries decides which menu
        // appears.
        construct(&base, localPos.x(), localPos.y());
        if (!base.actions().isEmpty()) {
            QAction *chosen = base.exec(globalPos);
            // chosen is null when the menu is dismissed.
            if (chosen && action)
                action(chosen);
            return;
        }
    }
    standardMenu->exec(globalPos);
}

// Sorts by the cells' sort keys; for cells without one through the list's compareRows hook where it
// answers, else by the cells' texts. Numbers compare as numbers, texts without regard to letter case.
class ListSortProxy : public QSortFilterProxyModel
{
public:
    ListSortProxy(ListBox *list) : QSortFilterProxyModel(list), m_list(list) {}

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const RecordListModel *records = m_list->records();
        const int column = left.column();
        // Rows here are model rows, since lessThan receives source indices. When both cells have a
        // sort key, the compareRows hook is skipped.
        const bool keyed =
            records->hasSortKey(left.row(), column) && records->hasSortKey(right.row(), column);
        if (!keyed && m_list->compareRows) {
            int result = 0;
            // The hook returns false to decline; otherwise the sign of its result orders the rows,
            // with negative putting left first.
            if (m_list->compareRows(left.row(), right.row(), column, &result))
                return result < 0;
        }
        const QVariant a = left.data(RecordListModel::SortKeyRole);
        const QVariant b = right.data(RecordListModel::SortKeyRole);
        // Example: int keys 9 and 10 sort 9 first, but the texts "9" and "10" sort "10" first.
        if (isNumber(a) && isNumber(b))
            return a.toDouble() < b.toDouble();
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) < 0;
    }

private:
    // Only these metatypes count as numbers; a string that looks numeric compares as text.
    static bool isNumber(const QVariant &value)
    {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return true;
        default:
            return false;
        }
    }

    ListBox *m_list;
};

// Lets the list's paint hooks draw a cell's background and choose its text colour.
class ListCellDelegate : public QStyledItemDelegate
{
public:
    ListCellDelegate(ListBox *list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        // Fills opt from the model's roles, so colour and alignment from data() reach both the
        // hooks and the default paint.
        initStyleOption(&opt, index);
        const int row = index.row();
        const int column = index.column();
        if (m_list->cellBackgroundPaint) {
            painter->save();
            // Clipped to the cell and restored afterwards, so the hook cannot draw outside the
            // cell or leave painter state behind.
            painter->setClipRect(opt.rect);
            // Row and column come from the view's index, so row is a display row; true means the
            // hook drew the whole cell.
            const bool done = m_list->cellBackgroundPaint(painter, opt.rect, row, column);
            painter->restore();
            if (done)
                return;
        }
        if (m_list->cellTextPaint) {
            const QStyle *style = opt.widget ? opt.widget->style() : nullptr;
            const QRect textRect =
                style ? style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget) : opt.rect;
            painter->save();
            painter->setPen(opt.palette.color(QPalette::Text));
            // The hook gets the text's offset inside the cell and may change the pen. The pen
            // colour is read back before restore() resets it, then used for the default text; true
            // means the hook drew the text itself.
            const bool done = m_list->cellTextPaint(painter, row, column, textRect.x() - opt.rect.x(),
                                                    textRect.y() - opt.rect.y());
            const QColor chosen = painter->pen().color();
            painter->restore();
            if (done)
                return;
            opt.palette.setColor(QPalette::Text, chosen);
        }
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    ListBox *m_list;
};

} // namespace

// ---- MenuButton

MenuButton::MenuButton(QWidget *parent) : QToolButton(parent)
{
    // A click opens the menu at once, without a separate arrow part.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *rows = new QMenu(this);
    setMenu(rows);
    connect(rows, &QMenu::triggered, this, [this, rows](QAction *chosen) {
        // The value is the action's index among all menu actions, dividers included: with rows A,
        // a divider and B, choosing B gives 2.
        m_menuValue = int(rows->actions().indexOf(chosen));
        emit rowChosen(m_menuValue);
    });
}

void MenuButton::addRow(const QString &text)
{
    menu()->addAction(text);
}

void MenuButton::addDivider()
{
    menu()->addSeparator();
}

// ---- TextField, TextArea

TextField::TextField(QWidget *parent) : QLineEdit(parent) {}

void TextField::contextMenuEvent(QContextMenuEvent *event)
{
    showContextMenu(createStandardContextMenu(), event->globalPos(), event->pos(), constructContextualMenu,
                    contextualMenuAction);
}

TextArea::TextArea(QWidget *parent) : QPlainTextEdit(parent) {}

void TextArea::contextMenuEvent(QContextMenuEvent *event)
{
    showContextMenu(createStandardContextMenu(event->pos()), event->globalPos(), event->pos(),
                    constructContextualMenu, contextualMenuAction);
}

// ---- RecordListModel

RecordListModel::RecordListModel(QObject *parent) : QAbstractTableModel(parent) {}

void RecordListModel::setColumnCount(int columns)
{
    beginResetModel();
    // At least one column; existing rows and headings are padded or cut to the new count.
    m_columns = qMax(1, columns);
    m_headings.resize(m_columns);
    for (QList<Cell> &row : m_rows)
        row.resize(m_columns);
    endResetModel();
}

void RecordListModel::setHeading(int column, const QString &text)
{
    if (column < 0 || column >= m_columns)
        return;
    m_headings[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void RecordListModel::setRows(QList<QList<Cell>> rows)
{
    beginResetModel();
    // Each row is padded with empty cells or cut to the column count, so data() can index any
    // valid column.
    m_rows = std::move(rows);
    for (QList<Cell> &row : m_rows)
        row.resize(m_columns);
    endResetModel();
}

void RecordListModel::appendRow(QList<Cell> row)
{
    row.resize(m_columns);
    const int at = int(m_rows.size());
    // Announced as an insert rather than a reset, so the view keeps its selection.
    beginInsertRows(QModelIndex(), at, at);
    m_rows.append(std::move(row));
    endInsertRows();
}

void RecordListModel::setRow(int row, QList<Cell> cells)
{
    // Out-of-range rows are ignored; otherwise the whole row is reported as changed.
    if (row < 0 || row >= m_rows.size())
        return;
    cells.resize(m_columns);
    m_rows[row] = std::move(cells);
    emit dataChanged(index(row, 0), index(row, m_columns - 1));
}

void RecordListModel::clear()
{
    setRows({});
}

QString RecordListModel::text(int row, int column) const
{
    // Out-of-range cells give an empty string.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
        return QString();
    return m_rows.at(row).at(column).text;
}

QVariant RecordListModel::tag(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
        return QVariant();
    return m_rows.at(row).at(column).tag;
}

bool RecordListModel::hasSortKey(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
        return false;
    return m_rows.at(row).at(column).sortKey.isValid();
}

QList<RecordListModel::Cell> RecordListModel::row(int row) const
{
    // value() gives an empty list for a row out of range.
    return m_rows.value(row);
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    if (row >= m_rows.size() || column >= m_columns)
        return QVariant();
    const Cell &cell = m_rows.at(row).at(column);
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case TagRole:
        return cell.tag;
    case SortKeyRole:
        // Without a sort key the cell's text stands in, so every cell can be sorted.
        return cell.sortKey.isValid() ? cell.sortKey : QVariant(cell.text);
    case Qt::ForegroundRole:
        // A textColor of 0 means the cell has no colour of its own, leaving the view's default.
        return cell.textColor ? QVariant(QColor::fromRgba(cell.textColor)) : QVariant();
    case Qt::TextAlignmentRole:
        return cell.centred ? QVariant(int(Qt::AlignCenter)) : QVariant();
    default:
        return QVariant();
    }
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headings.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- ListBox

ListBox::ListBox(QWidget *parent) : QTableView(parent), m_records(new RecordListModel(this))
{
    // The proxy and the delegate take the list as parent and read its hooks at sort and paint
    // time.
    auto *proxy = new ListSortProxy(this);
    proxy->setSourceModel(m_records);
    setModel(proxy);
    setItemDelegate(new ListCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    // No sorted column until the user clicks a heading.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBox::rowSelectionChanged);
    // A reset can change the column count, so the percentage widths are applied again.
    connect(m_records, &QAbstractItemModel::modelReset, this, &ListBox::applyColumnWidths);
}

int ListBox::modelRow(int displayRow) const
{
    const QModelIndex index = model()->index(displayRow, 0);
    // Gives -1 for a row out of range. The cast holds because the constructor set the proxy as the
    // model.
    return index.isValid() ? static_cast<QSortFilterProxyModel *>(model())->mapToSource(index).row() : -1;
}

int ListBox::displayRow(int modelRow) const
{
    const QModelIndex index = m_records->index(modelRow, 0);
    return index.isValid() ? static_cast<QSortFilterProxyModel *>(model())->mapFromSource(index).row() : -1;
}

int ListBox::selectedRow() const
{
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> ListBox::selectedRows() const
{
    QList<int> rows;
    // Ranges may repeat a row; sorting and removing duplicates gives ascending, distinct display
    // rows.
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void ListBox::setSelectedRow(int displayRow)
{
    const QModelIndex index = model()->index(displayRow, 0);
    // An invalid row, such as -1, clears the selection.
    if (!index.isValid()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void ListBox::setColumnWidths(const QString &percentages)
{
    m_percentages.clear();
    // Example: "30%, 70" gives 30 and 70; a part that is not a number gives 0.
    for (const QString &part : percentages.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString number = part.trimmed();
        if (number.endsWith(QLatin1Char('%')))
            number.chop(1);
        m_percentages.append(number.toInt());
    }
    // The last column stretches only when no widths are set.
    horizontalHeader()->setStretchLastSection(m_percentages.isEmpty());
    applyColumnWidths();
}

void ListBox::setHeadingVisible(bool visible)
{
    horizontalHeader()->setVisible(visible);
    // Hiding the heading also turns off sorting by clicking it.
    setSortingEnabled(visible);
}

void ListBox::setMultipleSelection(bool multiple)
{
    setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ListBox::setColumnsResizable(bool resizable)
{
    horizontalHeader()->setSectionResizeMode(resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void ListBox::setGridLines(int horizontal, int vertical)
{
    // Qt draws one grid for both directions; any grid line asked for turns it on.
    setShowGrid(horizontal > 0 || vertical > 0);
}

void ListBox::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && cellClick) {
        const QRect cell = visualRect(index);
        // The hook gets the click's offset inside the cell. Returning true consumes the press, so
        // the view does not handle it.
        const QPoint at = event->position().toPoint() - cell.topLeft();
        if (cellClick(index.row(), index.column(), at.x(), at.y())) {
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

namespace {

// The character codes the arrow keys are handed over as: 28 left, 29 right, 30 up, 31 down.
QChar arrowKeyCharacter(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return QChar(28);
    case Qt::Key_Right:
        return QChar(29);
    case Qt::Key_Up:
        return QChar(30);
    case Qt::Key_Down:
        return QChar(31);
    default:
        return QChar();
    }
}

} // namespace

void ListBox::keyReleaseEvent(QKeyEvent *event)
{
    // Auto-repeats are skipped, so a held key reports once, on its final release.
    if (keyUp && !event->isAutoRepeat()) {
        // Delete and Backspace are checked before the key text so they arrive as 127 and 8. Arrows
        // have no text and are checked last.
        if (event->key() == Qt::Key_Delete)
            keyUp(QString(QChar(127)));
        else if (event->key() == Qt::Key_Backspace)
            keyUp(QString(QChar(8)));
        else if (!event->text().isEmpty())
            keyUp(event->text());
        else if (const QChar arrow = arrowKeyCharacter(event->key()); !arrow.isNull())
            keyUp(QString(arrow));
    }
    QTableView::keyReleaseEvent(event);
}

void ListBox::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    applyColumnWidths();
}

void ListBox::applyColumnWidths()
{
    // Example: a 400-pixel viewport and 30 make the column 120 pixels wide; columns without a
    // percentage keep their width.
    const int width = viewport()->width();
    for (int column = 0; column < m_percentages.size() && column < m_records->columnCount(); ++column)
        setColumnWidth(column, width * m_percentages.at(column) / 100);
}

// ---- Canvas, Rectangle, Line

Canvas::Canvas(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::paintEvent(QPaintEvent *)
{
    // Without a paint hook nothing is drawn.
    if (!paint)
        return;
    QPainter painter(this);
    paint(&painter);
}

void Canvas::evaluateNow()
{
    // The evaluate hook runs before the repaint is scheduled.
    if (evaluate)
        evaluate();
    update();
}

void refreshNow(QWidget *control)
{
    // A Canvas re-evaluates, any other control only repaints, and null is ignored.
    if (auto *canvas = qobject_cast<Canvas *>(control))
        canvas->evaluateNow();
    else if (control)
        control->update();
}

Rectangle::Rectangle(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Rectangle::setFillColor(const QColor &color)
{
    m_fill = color;
    update();
}

void Rectangle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_fill);
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    // Shrunk by one pixel so the right and bottom border lines fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

Line::Line(QWidget *parent, const QWidget *reference) : QWidget(parent), m_reference(reference)
{
    setFocusPolicy(Qt::NoFocus);
    // Clicks pass through the line to the controls below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Line::setPoints(int x1, int y1, int x2, int y2)
{
    m_from = QPoint(x1, y1);
    m_to = QPoint(x2, y2);
    // The points are in the reference's coordinates, the widget's box in its parent's.
    setGeometry(QRect(m_from, m_to).normalized().translated(-parentOrigin()));
    update();
}

QPoint Line::parentOrigin() const
{
    const QWidget *parent = parentWidget();
    // Zero when the parent is the reference or there is no parent.
    return parent && parent != m_reference ? parent->mapTo(m_reference, QPoint()) : QPoint();
}

void Line::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    // Back in reference coordinates, so the example above draws from (0, 0) to (660, 0).
    const QPoint origin = geometry().topLeft() + parentOrigin();
    painter.drawLine(m_from - origin, m_to - origin);
}

// ---- TabPanel

TabPanel::TabPanel(QWidget *parent) : QWidget(parent), m_tabs(new QTabBar(this))
{
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    connect(m_tabs, &QTabBar::currentChanged, this, &TabPanel::setValue);
}

QWidget *TabPanel::addPage(const QString &caption, QWidget *page)
{
    // A null page gets an empty widget.
    if (!page)
        page = new QWidget;
    page->setParent(this);
    page->setGeometry(rect());
    m_pages.append(page);
    // Only the first page starts visible.
    page->setVisible(m_pages.size() == 1);
    // Adding the first tab makes it current, which shows page 0 through setValue().
    m_tabs->addTab(caption);
    // Kept above the pages so they do not cover the tabs.
    m_tabs->raise();
    placeTabs();
    return page;
}

void TabPanel::setValue(int value)
{
    // A repeated value returns here, which ends the loop between setCurrentIndex() and
    // currentChanged.
    if (value < 0 || value >= m_pages.size() || value == m_value)
        return;
    const int previous = m_value;
    m_value = value;
    if (m_tabs->currentIndex() != value)
        m_tabs->setCurrentIndex(value);
    if (QWidget *old = m_pages.value(previous))
        old->hide();
    m_pages.at(value)->show();
    m_tabs->raise();
    // No valueChanged is sent when previous was negative, meaning no page was shown before.
    if (previous >= 0)
        emit valueChanged(value);
}

void TabPanel::resizeEvent(QResizeEvent *)
{
    for (QWidget *page : std::as_const(m_pages))
        page->setGeometry(rect());
    placeTabs();
}

void TabPanel::placeTabs()
{
    const QSize hint = m_tabs->sizeHint();
    const int width = qMin(hint.width(), this->width());
    // Example: a 300-pixel panel with a 120-pixel hint places the bar at x 90.
    m_tabs->setGeometry((this->width() - width) / 2, 0, width, hint.height());
}

void TabPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
    // The frame starts under the tabs, less the style's overlap, so the tabs sit on its top edge.
    const int top = qMax(0, m_tabs->height() - overlap);
    frame.rect = rect().adjusted(0, top, 0, 0);
    frame.tabBarRect = m_tabs->geometry();
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = m_tabs->size();
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

} // namespace zelt::ui
