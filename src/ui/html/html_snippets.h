#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

// The HTML texts the body tools write, built before any text area is touched: the snippets of the
// two tool-bar menus, the tags built from a helper window's hand-back, the page skeleton and the colour
// code. Every line ends in "\n", the last one included; the colour code has none.
namespace zelt::ui::html {

// The row texts of the "HTML tags" menu (12) and of the fonts menu (7), in menu order.
QStringList htmlTagsMenuRows();
QStringList fontsMenuRows();
// The lines a chosen row inserts, each followed by a line end; empty for a row outside the menu.
QString htmlTagsMenuSnippet(int row);
QString fontsMenuSnippet(int row);

// Reads a hand-back with fieldCount greedy groups "(.+)" joined by "\|" (case ignored, "." stopping
// at a line end): the fields in order, or nothing when the text does not match.
std::optional<QStringList> readHandBack(const QString &handBack, int fieldCount);

// The image tag of the five image fields (src, height, width, border, alt) and the link of the four
// link fields (address, linked text, target, title), each as one line.
QString imageSnippet(const QStringList &fields);
QString linkSnippet(const QStringList &fields);

// The ceiling of table cells and list items: a larger table or list is refused.
inline constexpr quint64 kMaxElements = 10000;

// A count field's digits read as a number; nothing when the text holds anything but digits. Leading
// zeros do not matter; a number too large for 64 bits reads as the largest one.
std::optional<quint64> readCount(const QString &digits);

// The table of the five table fields (rows, columns, border, cell spacing, cell padding): the table
// tag, per row "<tr>" and one "<td>...</td>" per column (rows are never closed), "</table>". Nothing
// when a count is not a number or the table would have more than kMaxElements cells (a row without
// columns counting as one).
std::optional<QString> tableSnippet(const QStringList &fields);
// The list of the two list fields (type "0" unordered, else ordered; number of items). Nothing when
// the count is not a number or exceeds kMaxElements.
std::optional<QString> listSnippet(const QStringList &fields);

// The HTML 4.01 Transitional page skeleton, seven lines.
QString pageSkeleton();
// "#RRGGBB" in upper-case hexadecimal digits.
QString colourCode(const QColor &colour);

} // namespace zelt::ui::html
