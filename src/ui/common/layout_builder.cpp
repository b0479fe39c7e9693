/*
 * Turns a table of ControlRow entries into widgets on a content area. Each row names its place:
 * "window", an earlier control, or a tab page called "<panel> page <n>". A row is therefore built
 * only after the row that creates its place. For each row the builder creates the control by kind,
 * then sets its text, font, geometry relative to the place, edge locks, initial state and kind
 * settings. It then resolves each listed event to a "<name>_<event>" handler and wires it to a
 * signal or hook. Failures are collected in built.problems instead of stopping the build.
 * applyTabOrder later chains keyboard focus through the built controls by their tab indexes.
 */
#include "ui/common/layout_builder.h"

#include "ui/common/anchors.h"
#include "ui/common/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <algorithm>
#include <functional>

namespace zelt::ui {

using layout::ControlRow;
using layout::Kind;

namespace {

// Where controls can be placed: a widget, its top-left corner in window coordinates, its size at the
// design size and the object that holds the handlers of the controls placed on it.
struct Place
{
    QWidget *widget = nullptr;
    // Rows give positions in window coordinates; subtracting this origin turns them into
    // coordinates local to widget.
    QPoint origin;
    QSize size;
    QObject *owner = nullptr;
};

// A stored "&&" shows as one "&"; on controls that read "&" as a mnemonic marker it is escaped again.
QString shownText(QString text, bool mnemonicControl)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    // For example, "Save && Quit" becomes "Save & Quit" on a label and "Save && Quit" again on a
    // button, which shows one "&". A lone "&" on a button is doubled too, so it never becomes a
    // mnemonic.
    if (mnemonicControl)
        text.replace(QStringLiteral("&"), QStringLiteral("&&"));
    return text;
}

QWidget *create(const ControlRow &row, QWidget *parent, QWidget *content)
{
    switch (row.kind) {
    case Kind::BevelButton:
        // A bevel button with a menu becomes a MenuButton, so its Action fires on a chosen menu
        // row rather than on a click.
        if (row.hasMenu)
            return new MenuButton(parent);
        return new QPushButton(parent);
    case Kind::Label:
        return new QLabel(parent);
    case Kind::TextField:
        return new TextField(parent);
    case Kind::TextArea:
        return new TextArea(parent);
    case Kind::Listbox:
        return new ListBox(parent);
    case Kind::PopupMenu:
        return new QComboBox(parent);
    case Kind::CheckBox:
        return new QCheckBox(parent);
    case Kind::RadioButton:
        return new QRadioButton(parent);
    case Kind::Canvas:
        return new Canvas(parent);
    case Kind::TabPanel:
        return new TabPanel(parent);
    case Kind::Rectangle:
        return new Rectangle(parent);
    case Kind::Line:
        // The content area is the line's reference, so its points stay in content coordinates
        // whatever the line's parent is.
        return new Line(parent, content);
    }
    return nullptr;
}

void setText(QWidget *control, Kind kind, const QString &text)
{
    switch (kind) {
    case Kind::BevelButton:
        static_cast<QAbstractButton *>(control)->setText(shownText(text, true));
        break;
    case Kind::CheckBox:
    case Kind::RadioButton:
        static_cast<QAbstractButton *>(control)->setText(shownText(text, true));
        break;
    case Kind::Label:
        static_cast<QLabel *>(control)->setText(shownText(text, false));
        break;
    case Kind::TextField:
        // Text fields and areas take the stored text verbatim, without the "&&" handling; kinds
        // not listed here keep no text (pop-up rows come from row.rows).
        static_cast<QLineEdit *>(control)->setText(text);
        break;
    case Kind::TextArea:
        static_cast<QPlainTextEdit *>(control)->setPlainText(text);
        break;
    default:
        break;
    }
}

void setFont(QWidget *control, const ControlRow &row)
{
    // Text areas start from the system's fixed-width font rather than the control's own font.
    QFont font =
        row.kind == Kind::TextArea ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : control->font();
    // The layout's sizes come in two units, pixels and the platform's default unit, the point of a
    // 72-dpi screen, which is a pixel too; on other screens a point is larger, so both are set as pixels.
    if (row.textSize > 0)
        font.setPixelSize(row.textSize);
    // Bold is only ever added; a row without it keeps the font's weight.
    if (row.bold)
        font.setBold(true);
    control->setFont(font);
}

void applyKindSettings(QWidget *control, const ControlRow &row)
{
    switch (row.kind) {
    case Kind::Label: {
        auto *label = static_cast<QLabel *>(control);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(row.multiline);
        // textAlign 2 means right, 1 means centre, and any other value means left.
        const Qt::Alignment horizontal = row.textAlign == 2   ? Qt::AlignRight
                                         : row.textAlign == 1 ? Qt::AlignHCenter
                                                              : Qt::AlignLeft;
        // Wrapping labels read from the top; single-line labels are centred vertically.
        label->setAlignment(horizontal | (row.multiline ? Qt::AlignTop : Qt::AlignVCenter));
        // A zero colour leaves the palette's text colour unchanged.
        if (row.textColor) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, QColor::fromRgb(row.textColor));
            label->setPalette(palette);
        }
        break;
    }
    case Kind::TextArea: {
        auto *area = static_cast<TextArea *>(control);
        area->setReadOnly(row.readOnly);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab moves focus instead of inserting a tab character, so the area can take part in the
        // tab chain.
        area->setTabChangesFocus(true);
        break;
    }
    case Kind::TextField:
        static_cast<QLineEdit *>(control)->setReadOnly(row.readOnly);
        break;
    case Kind::Listbox: {
        auto *list = static_cast<ListBox *>(control);
        list->records()->setColumnCount(row.list.columns);
        list->setHeadingVisible(row.list.heading);
        list->setColumnsResizable(row.list.resizable);
        list->setColumnWidths(QString::fromLatin1(row.list.widths));
        list->setGridLines(row.list.gridH, row.list.gridV);
        // Only selection mode 1 allows several rows; every other value keeps single selection.
        list->setMultipleSelection(row.list.selection == 1);
        break;
    }
    case Kind::PopupMenu: {
        auto *popup = static_cast<QComboBox *>(control);
        for (layout::TextGetter rowText : row.rows)
            popup->addItem(rowText(QString()));
        // A pop-up starts with the row the layout chooses, or none.
        popup->setCurrentIndex(row.listIndex);
        break;
    }
    case Kind::Rectangle:
        static_cast<Rectangle *>(control)->setFillColor(QColor::fromRgb(row.fillColor));
        break;
    case Kind::TabPanel:
        // The tab bar is the panel's focus stop, so refusing focus is applied to the bar, and the
        // panel itself is left out of the check at the end.
        if (!row.tabStop)
            static_cast<TabPanel *>(control)->tabBar()->setFocusPolicy(Qt::NoFocus);
        break;
    default:
        break;
    }
    if (!row.tabStop && row.kind != Kind::TabPanel)
        control->setFocusPolicy(Qt::NoFocus);
}

// Whether method fits the event of a control kind (the arguments the event hands over).
bool fitsControlEvent(const QString &event, const QMetaMethod &method)
{
    // These four events hand over no arguments. Parameter types are compared by meta type, and any
    // event not named here fits no method, so resolveHandler reports it as a signature problem.
    if (event == QLatin1String("Action") || event == QLatin1String("Open") ||
        event == QLatin1String("Change") || event == QLatin1String("TextChange"))
        return Handler::hasSignature<void>(method);
    if (event == QLatin1String("Paint"))
        return Handler::hasSignature<void, QPainter *>(method);
    if (event == QLatin1String("CellBackgroundPaint"))
        return Handler::hasSignature<bool, QPainter *, QRect, int, int>(method);
    if (event == QLatin1String("CellTextPaint"))
        return Handler::hasSignature<bool, QPainter *, int, int, int, int>(method);
    if (event == QLatin1String("CellClick"))
        return Handler::hasSignature<bool, int, int, int, int>(method);
    if (event == QLatin1String("CompareRows"))
        return Handler::hasSignature<bool, int, int, int, int *>(method);
    if (event == QLatin1String("KeyUp"))
        return Handler::hasSignature<void, QString>(method);
    if (event == QLatin1String("ConstructContextualMenu"))
        return Handler::hasSignature<bool, QMenu *, int, int>(method);
    if (event == QLatin1String("ContextualMenuAction"))
        return Handler::hasSignature<bool, QAction *>(method);
    return false;
}

// Connects the control's event to the handler; false when the kind has no such event.
bool connectEvent(QWidget *control, Kind kind, const QString &event, const Handler &handler,
                  BuiltControls &built)
{
    // Open handlers are accepted for any kind and only collected for later calls; no signal is
    // connected.
    if (event == QLatin1String("Open")) {
        built.openHandlers.append(handler);
        return true;
    }
    // Each lambda holds a copy of the Handler; since its owner is a QPointer, a call after the
    // owner is destroyed does nothing.
    auto call = [handler] { handler(); };
    if (event == QLatin1String("Action")) {
        // MenuButton is tested before the plain bevel-button case because it is also of that kind.
        if (auto *menuButton = qobject_cast<MenuButton *>(control))
            QObject::connect(menuButton, &MenuButton::rowChosen, menuButton, call);
        else if (kind == Kind::CheckBox || kind == Kind::RadioButton)
            // Runs also when code changes the value, as the value-change handlers expect.
            QObject::connect(static_cast<QAbstractButton *>(control), &QAbstractButton::toggled, control,
                             call);
        else if (kind == Kind::BevelButton)
            QObject::connect(static_cast<QAbstractButton *>(control), &QAbstractButton::clicked, control,
                             call);
        else
            return false;
        return true;
    }
    if (event == QLatin1String("Change")) {
        if (kind == Kind::PopupMenu)
            QObject::connect(static_cast<QComboBox *>(control), &QComboBox::currentIndexChanged, control,
                             call);
        else if (kind == Kind::TabPanel)
            QObject::connect(static_cast<TabPanel *>(control), &TabPanel::valueChanged, control, call);
        else if (kind == Kind::Listbox)
            QObject::connect(static_cast<ListBox *>(control), &ListBox::rowSelectionChanged, control, call);
        else
            return false;
        return true;
    }
    if (event == QLatin1String("TextChange")) {
        if (kind == Kind::TextField)
            QObject::connect(static_cast<QLineEdit *>(control), &QLineEdit::textChanged, control, call);
        else if (kind == Kind::TextArea)
            QObject::connect(static_cast<QPlainTextEdit *>(control), &QPlainTextEdit::textChanged, control,
                             call);
        else
            return false;
        return true;
    }
    // An unbound call returns false, which the fields read as not handled, so the standard edit
    // menu appears.
    auto construct = [handler](QMenu *base, int x, int y) { return handler.call(false, base, x, y); };
    auto menuAction = [handler](QAction *hit) { return handler.call(false, hit); };
    if (auto *field = qobject_cast<TextField *>(control)) {
        if (event == QLatin1String("ConstructContextualMenu"))
            field->constructContextualMenu = construct;
        else if (event == QLatin1String("ContextualMenuAction"))
            field->contextualMenuAction = menuAction;
        else
            return false;
        return true;
    }
    if (auto *area = qobject_cast<TextArea *>(control)) {
        if (event == QLatin1String("ConstructContextualMenu"))
            area->constructContextualMenu = construct;
        else if (event == QLatin1String("ContextualMenuAction"))
            area->contextualMenuAction = menuAction;
        else
            return false;
        return true;
    }
    // Paint is accepted only on a canvas; on other kinds it falls through to the list test and
    // then to false.
    if (auto *canvas = qobject_cast<Canvas *>(control); canvas && event == QLatin1String("Paint")) {
        canvas->paint = [handler](QPainter *g) { handler(g); };
        return true;
    }
    // The list hooks return false when the handler is gone, leaving the list to its default click,
    // sort or painting.
    if (auto *list = qobject_cast<ListBox *>(control)) {
        if (event == QLatin1String("CellClick"))
            list->cellClick = [handler](int row, int column, int x, int y) {
                return handler.call(false, row, column, x, y);
            };
        else if (event == QLatin1String("KeyUp"))
            list->keyUp = [handler](const QString &key) { handler(key); };
        else if (event == QLatin1String("CompareRows"))
            list->compareRows = [handler](int row1, int row2, int column, int *result) {
                return handler.call(false, row1, row2, column, result);
            };
        else if (event == QLatin1String("CellBackgroundPaint"))
            list->cellBackgroundPaint = [handler](QPainter *g, const QRect &cell, int row, int column) {
                return handler.call(false, g, cell, row, column);
            };
        else if (event == QLatin1String("CellTextPaint"))
            list->cellTextPaint = [handler](QPainter *g, int row, int column, int x, int y) {
                return handler.call(false, g, row, column, x, y);
            };
        else
            return false;
        return true;
    }
    // Any other kind or event reaches here, and the caller records "no event ... on this kind".
    return false;
}

} // namespace

QStringList splitList(const char *list)
{
    // Entries are split at commas with empty ones dropped, so "Action,,Change" gives two events;
    // spaces are not trimmed and stay part of the event name.
    return QString::fromLatin1(list).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Resolves the handler "<name>_<event>" on owner; a problem when it is missing or does not fit.
Handler resolveHandler(QObject *owner, const QString &name, const QString &event, HandlerTrace *trace,
                       QStringList &problems, const std::function<bool(const QMetaMethod &)> &fits)
{
    // For example, member "Tab3BBTasks" with event "Action" looks for Tab3BBTasks_Action.
    const QString handlerName = name + QLatin1Char('_') + event;
    // A null owner is reported the same way as a missing method.
    const QMetaMethod method = owner ? findHandler(owner, handlerName) : QMetaMethod();
    if (!method.isValid()) {
        problems.append(QStringLiteral("no handler %1").arg(handlerName));
        return {};
    }
    // A method with the right name but the wrong signature is reported and left unbound, so it
    // never receives arguments of mismatched types.
    if (!fits(method)) {
        problems.append(QStringLiteral("handler %1 has the signature %2")
                            .arg(handlerName, QString::fromLatin1(method.methodSignature())));
        return {};
    }
    return Handler(owner, method, trace);
}

BuiltControls buildControls(std::span<const ControlRow> rows, QWidget *content, QObject *windowOwner,
                            const QString &pagesPanel, const QList<QWidget *> &contentsPages,
                            HandlerTrace *trace)
{
    BuiltControls built;
    QHash<QString, Place> places;
    // The content area is the root place: origin (0, 0), its current size, and the window as the
    // handler owner.
    places.insert(QStringLiteral("window"), Place{content, QPoint(0, 0), content->size(), windowOwner});

    for (const ControlRow &row : rows) {
        const QString name = QString::fromLatin1(row.name);
        QString in = QString::fromLatin1(row.in);
        // "page 2" is read as a page of the contents panel, matching the page names given below;
        // with an empty pagesPanel it becomes " page 2", which matches no place.
        if (in.startsWith(QLatin1String("page ")))
            in = pagesPanel + QLatin1Char(' ') + in;
        const auto found = places.constFind(in);
        // A row whose place is not built yet is skipped, and so is every later row placed on it.
        if (found == places.constEnd()) {
            built.problems.append(QStringLiteral("%1: no place \"%2\"").arg(name, in));
            continue;
        }
        const Place parent = *found;

        QWidget *control = create(row, parent.widget, content);
        control->setObjectName(name);
        // With a duplicate name, byName keeps the later control while names lists both.
        built.byName.insert(name, control);
        built.names.append(name);

        // An empty text leaves the control's default.
        if (!row.text.isEmpty())
            setText(control, row.kind, row.text.resolve());
        setFont(control, row);

        if (row.kind == Kind::Line) {
            // A line keeps its content coordinates and gets no local geometry, locks or tab index,
            // so it never enters the tab chain.
            static_cast<Line *>(control)->setPoints(row.line.x1, row.line.y1, row.line.x2, row.line.y2);
        } else {
            // For example, a row at left 120, top 80 on a panel whose origin is (100, 50) lands at
            // (20, 30) inside it.
            const QRect local(row.left - parent.origin.x(), row.top - parent.origin.y(), row.width,
                              row.height);
            control->setGeometry(local);
            anchors::setDesign(control, QString::fromLatin1(row.locks), local, parent.size);
            // The tab index is stored as a property that applyTabOrder later sorts by.
            control->setProperty(kTabIndexProperty, row.tab);
        }
        if (row.initial == layout::Initial::Off)
            control->setEnabled(false);
        else if (row.initial == layout::Initial::Hidden)
            control->setVisible(false);
        // Kind settings run after text and font, so a text area's read-only state and a list's
        // columns are set on the finished control.
        applyKindSettings(control, row);

        // The control becomes a place for later rows, with its window-coordinate origin and its
        // parent's handler owner.
        const Place own{control, QPoint(row.left, row.top), QSize(row.width, row.height), parent.owner};
        places.insert(name, own);
        if (row.kind == Kind::TabPanel) {
            auto *panel = static_cast<TabPanel *>(control);
            const bool contents = name == pagesPanel;
            for (int i = 0; i < int(row.rows.size()); ++i) {
                QWidget *page = panel->addPage(shownText(row.rows[i](QString()), true),
                                               contents ? contentsPages.value(i) : nullptr);
                // Pages are numbered from 1, e.g. "Tabs page 1", which is the place name later
                // rows use.
                page->setObjectName(QStringLiteral("%1 page %2").arg(name).arg(i + 1));
                // Each page is locked on all four sides over the whole panel, so it follows the
                // panel's size.
                anchors::setDesign(page, QStringLiteral("LTRB"), QRect(QPoint(), own.size), own.size);
                // A page shares the panel's origin because it covers the panel. On the contents
                // panel the page itself owns the handlers of its controls; elsewhere the panel's
                // owner does.
                places.insert(page->objectName(),
                              Place{page, own.origin, own.size, contents && page ? page : parent.owner});
            }
        }

        for (const QString &event : splitList(row.events)) {
            const Handler handler =
                resolveHandler(own.owner, name, event, trace, built.problems,
                               [&event](const QMetaMethod &m) { return fitsControlEvent(event, m); });
            // An unresolved handler has already been reported, so only a bound handler that the
            // kind cannot take adds a second problem.
            if (handler.isBound() && !connectEvent(control, row.kind, event, handler, built))
                built.problems.append(QStringLiteral("%1: no event %2 on this kind").arg(name, event));
        }
    }
    return built;
}

void applyTabOrder(QWidget *content)
{
    // Depth first: the controls of one parent by tab index, each followed by what lies on it.
    QList<QWidget *> chain;
    // Only widgets carrying a tab index take part; pages and other helper widgets are passed
    // through by the recursion without entering the chain.
    std::function<void(QWidget *)> collect = [&](QWidget *parent) {
        QList<QWidget *> children;
        for (QObject *child : parent->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            if (widget && widget->property(kTabIndexProperty).isValid())
                children.append(widget);
        }
        // The sort is stable, so controls with equal tab indexes keep their creation order.
        std::stable_sort(children.begin(), children.end(), [](QWidget *a, QWidget *b) {
            return a->property(kTabIndexProperty).toInt() < b->property(kTabIndexProperty).toInt();
        });
        for (QWidget *control : std::as_const(children)) {
            if (auto *panel = qobject_cast<TabPanel *>(control)) {
                // A tab panel is represented by its tab bar, followed by the controls of each page
                // in tab order.
                chain.append(panel->tabBar());
                for (int i = 0; i < panel->pageCount(); ++i)
                    collect(panel->page(i));
            } else {
                chain.append(control);
                // Controls lying on another control, such as on a rectangle, follow it directly in
                // the chain.
                collect(control);
            }
        }
    };
    collect(content);
    QWidget *previous = nullptr;
    for (QWidget *widget : std::as_const(chain)) {
        // Widgets that refuse tab focus are skipped, and the chain links the next focusable one
        // across the gap.
        if (!(widget->focusPolicy() & Qt::TabFocus))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

} // namespace zelt::ui
