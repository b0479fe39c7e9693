#pragma once

#include "storage/contents/list_cell.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPoint>
#include <QStringList>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QMenu;
class QPainter;
class QTabBar;

// The control kinds of the window layouts that Qt has no class for, and the small extensions of Qt's
// own classes that carry the layouts' events (context menus, cell clicks, menu rows). Each event hook
// is a plain std::function that the layout binds to its handler; an unbound hook does nothing.
namespace zelt::ui {

// A push button with a drop-down menu: a click opens the menu, choosing a row sets menuValue() and
// emits rowChosen(). The menu starts empty; its Open handler fills it.
class MenuButton : public QToolButton
{
    Q_OBJECT

public:
    explicit MenuButton(QWidget *parent = nullptr);

    // Index of the row chosen last (0 before any choice).
    int menuValue() const { return m_menuValue; }
    void setMenuValue(int row) { m_menuValue = row; }
    // Adds a row at the end of the menu.
    void addRow(const QString &text);
    // Adds a divider between groups of rows at the end of the menu: it counts as a row for the indexes
    // of the rows after it, but cannot be chosen.
    void addDivider();

signals:
    void rowChosen(int row);

private:
    int m_menuValue = 0;
};

// A one-line entry whose context menu is built by its ConstructContextualMenu handler.
class TextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit TextField(QWidget *parent = nullptr);

    // Fills the (empty) menu base at the click position; when it adds entries, base is shown instead of
    // the standard edit menu and the chosen entry goes to contextualMenuAction.
    std::function<bool(QMenu *base, int x, int y)> constructContextualMenu;
    std::function<bool(QAction *hitItem)> contextualMenuAction;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};

// A multi-line plain-text entry (HTML bodies are edited as source) with the same context-menu hooks.
class TextArea : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TextArea(QWidget *parent = nullptr);

    std::function<bool(QMenu *base, int x, int y)> constructContextualMenu;
    std::function<bool(QAction *hitItem)> contextualMenuAction;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};

// The rows of a record list: cells with a text, a tag (the value a handler keys on, such as a record
// identifier or a score), a sort key, a text colour and an alignment, replaced in one reset.
class RecordListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using Cell = storage::contents::ListCell;
    // The role under which a cell's tag is stored.
    static constexpr int TagRole = Qt::UserRole + 1;
    // The value the list sorts a cell by: its sort key, else its text.
    static constexpr int SortKeyRole = Qt::UserRole + 2;

    explicit RecordListModel(QObject *parent = nullptr);

    // Number of columns (at least one); existing rows are padded or cut.
    void setColumnCount(int columns);
    // Heading of one column (shown when the list shows headings).
    void setHeading(int column, const QString &text);
    // Replaces every row at once; short rows are padded with empty cells.
    void setRows(QList<QList<Cell>> rows);
    // Adds one row at the end (a sorted list shows it at its place); a short row is padded.
    void appendRow(QList<Cell> row);
    // Replaces the cells of one model row (padded or cut to the columns); a sorted list moves it to its
    // place. Nothing for a row outside the list.
    void setRow(int row, QList<Cell> cells);
    void clear();

    // A cell's text and tag by model row; empty for a cell outside the list.
    QString text(int row, int column) const;
    QVariant tag(int row, int column) const;
    // Whether the cell carries a sort key of its own.
    bool hasSortKey(int row, int column) const;
    // The cells of a model row; empty outside the list.
    QList<Cell> row(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int m_columns = 1;
    QStringList m_headings;
    QList<QList<Cell>> m_rows;
};

// A list with columns over a RecordListModel, sortable by its headings. Rows given to and by the hooks
// are display rows (what the user sees from the top), except in compareRows, which sorts model rows.
class ListBox : public QTableView
{
    Q_OBJECT

public:
    explicit ListBox(QWidget *parent = nullptr);

    // The rows shown, in model order (the list may show them sorted).
    RecordListModel *records() const { return m_records; }
    // Model row of a display row and back (-1 when out of range).
    int modelRow(int displayRow) const;
    int displayRow(int modelRow) const;
    // The topmost selected display row, -1 when none is selected.
    int selectedRow() const;
    // The selected display rows in ascending order, read from the selection's ranges (asking row by row
    // costs the number of ranges for each row, too slow for thousands of marks).
    QList<int> selectedRows() const;
    // Selects only that display row (none for -1) and shows it, without any click or key handling.
    void setSelectedRow(int displayRow);

    // Column widths as per cent of the list's width, "8%,30%,20%,15%,27%"; empty: one column over the width.
    void setColumnWidths(const QString &percentages);
    void setHeadingVisible(bool visible);
    void setMultipleSelection(bool multiple);
    void setColumnsResizable(bool resizable);
    void setGridLines(int horizontal, int vertical);

    // Called on a mouse press on a cell, before the selection moves; true cancels the click.
    std::function<bool(int row, int column, int x, int y)> cellClick;
    // Called when a key is released: the key's text, Chr(127) for Delete, Chr(8) for Backspace, Chr(28)-Chr(31)
    // for the arrow keys left, right, up and down.
    std::function<void(const QString &key)> keyUp;
    // Orders two model rows for the sorted column: true when it set result (<0, 0, >0). Asked only for
    // cells without a sort key of their own.
    std::function<bool(int row1, int row2, int column, int *result)> compareRows;
    // Paints a cell's background before the list draws it; true: the hook painted everything.
    std::function<bool(QPainter *g, const QRect &cell, int row, int column)> cellBackgroundPaint;
    // Sets the text pen of a cell (the list then draws the text with it); true: the hook drew the text.
    std::function<bool(QPainter *g, int row, int column, int x, int y)> cellTextPaint;

signals:
    // The selected rows changed (by the user or by code).
    void rowSelectionChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColumnWidths();

    RecordListModel *m_records;
    QList<int> m_percentages;
};

// A painted area: its Paint handler draws it (status signs).
class Canvas : public QWidget
{
    Q_OBJECT

public:
    explicit Canvas(QWidget *parent = nullptr);

    std::function<void(QPainter *g)> paint;
    // A status sign's evaluation: works out what the sign stands for (its colour, the form's status
    // line and buttons) so that paint only draws. Run by evaluateNow(), never by a paint.
    std::function<void()> evaluate;

    // Runs the evaluation (when there is one) before returning, then schedules a paint.
    void evaluateNow();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Brings a control up to date at once: a canvas with an evaluation evaluates, any other control is
// scheduled for a paint.
void refreshNow(QWidget *control);

// A filled box with a one-pixel grey frame; controls can lie on it.
class Rectangle : public QWidget
{
    Q_OBJECT

public:
    explicit Rectangle(QWidget *parent = nullptr);

    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill = Qt::white;
};

// A one-pixel line between two points given in the coordinates of a reference widget (the window's
// content area), whatever widget it lies on.
class Line : public QWidget
{
    Q_OBJECT

public:
    Line(QWidget *parent, const QWidget *reference);

    int x1() const { return m_from.x(); }
    int y1() const { return m_from.y(); }
    int x2() const { return m_to.x(); }
    int y2() const { return m_to.y(); }
    void setPoints(int x1, int y1, int x2, int y2);
    void setX2(int x2) { setPoints(m_from.x(), m_from.y(), x2, m_to.y()); }
    // Moves both ends to the same height.
    void setY(int y) { setPoints(m_from.x(), y, m_to.x(), y); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the parent's top-left corner lies in the reference's coordinates.
    QPoint parentOrigin() const;

    const QWidget *m_reference;
    QPoint m_from;
    QPoint m_to;
};

// A panel of pages with tabs at its top. Every page covers the whole panel, so a control placed on a
// page keeps the panel's origin whatever height the style gives the tabs; only the page shown is visible.
class TabPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TabPanel(QWidget *parent = nullptr);

    // Adds a page with its tab caption; page is reparented to the panel (nullptr: a new empty page).
    QWidget *addPage(const QString &caption, QWidget *page = nullptr);
    // The pages in tab order, and the tabs (the panel's keyboard focus stop).
    int pageCount() const { return m_pages.size(); }
    QWidget *page(int index) const { return m_pages.value(index); }
    QTabBar *tabBar() const { return m_tabs; }

    // The page shown, 0-based.
    int value() const { return m_value; }
    void setValue(int value);

signals:
    void valueChanged(int value);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeTabs();

    QTabBar *m_tabs;
    QList<QWidget *> m_pages;
    int m_value = -1;
};

} // namespace zelt::ui
