#pragma once

#include <QRgb>
#include <QString>

#include <span>

// A window's layout as data: one row per control, in creation order, with the values of the layout's
// tables. Coordinates are window pixels at the design size, also for controls that lie on a panel page,
// a rectangle, a label or a text area; the builder converts them to the parent's origin.
namespace zelt::ui::layout {

using TextGetter = QString (*)(const QString &language);

enum class Kind
{
    BevelButton,
    Label,
    TextField,
    TextArea,
    Listbox,
    PopupMenu,
    CheckBox,
    RadioButton,
    Canvas,
    TabPanel,
    Rectangle,
    Line,
};

enum class Initial
{
    Normal,
    Off,    // created disabled
    Hidden, // created invisible
};

// A control's text: a localized constant, looked up when the control is created, or a literal.
struct Text
{
    constexpr Text() = default;
    constexpr Text(TextGetter localized) : getter(localized) {}
    constexpr Text(const char *fixed) : literal(fixed) {}

    bool isEmpty() const { return !getter && !literal; }
    QString resolve() const { return getter ? getter(QString()) : QString::fromUtf8(literal ? literal : ""); }

    TextGetter getter = nullptr;
    const char *literal = nullptr;
};

struct LinePoints
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct ListSettings
{
    int columns = 1;
    const char *widths = ""; // per cent of the list's width, "5%,20%,75%"; empty: one column over the width
    bool heading = false;
    int gridH = 0, gridV = 0;
    int selection = 0; // 0 one row, 1 several rows
    bool resizable = false;
    bool requiresSelection = true;
};

struct ControlRow
{
    const char *name;
    Kind kind;
    // Where the control lies: "window", "page N" (of TPContents), "<TabPanel> page N", or a control's name.
    const char *in;
    int left = 0, top = 0, width = 0, height = 0;
    const char *locks = ""; // letters of the locked edges, in the order L T R B
    int tab = -1;           // tab index among the controls of the same parent and page
    Initial initial = Initial::Normal;
    Text text = {};
    const char *events = ""; // bound events in binding order, "Open,Change"
    // Settings that differ from the kind's defaults.
    int textSize = 0; // pixels; 0: the platform's default size
    bool bold = false;
    int textAlign = 0; // 0 left, 2 right
    QRgb textColor = 0;
    bool multiline = false;
    bool readOnly = false;
    bool hasMenu = false;
    bool tabStop = true;
    QRgb fillColor = 0;
    LinePoints line = {}; // Line: its end points in window coordinates
    ListSettings list = {};
    std::span<const TextGetter> rows = {}; // pop-up rows, or a tab panel's page captions
    int listIndex = -1;                    // the pop-up row chosen at creation
};

} // namespace zelt::ui::layout
