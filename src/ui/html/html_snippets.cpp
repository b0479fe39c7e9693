/*
 * Builds the HTML texts of the body tools from constant tables and helper-window fields. The menu
 * snippets come from row tables, readHandBack splits a hand-back with a pattern built for the
 * field count, the image, link, table and list builders assemble tags from those fields, and the
 * table and list builders refuse counts above kMaxElements before they build anything.
 */
#include "ui/html/html_snippets.h"

#include "platform/regex.h"

#include <limits>

namespace zelt::ui::html {

namespace {

// The line end written after every snippet line.
const QString kLineEnd = QStringLiteral("\n");

struct MenuRow
{
    const char *text;
    std::initializer_list<const char *> lines;
};

// The position of a row here is its menu row number, the argument of htmlTagsMenuSnippet.
const MenuRow kHtmlTagsMenu[] = {
    {"<br>", {"<br>"}},
    {"<img>", {"<img src = \"...\" height=... width=... border=... alt=\"...\">"}},
    {"<a>", {"<a href = \"...\">...</a>"}},
    {"<div>", {"<div style = \"...\">...</div>"}},
    {"<table>", {"<table>", "<tr>", "<th>...</th>", "</tr>", "<tr>", "<td>...</td>", "</tr>", "</table>"}},
    {"<span>", {"<span style = \"...\">...</span>"}},
    {"<ul>", {"<ul>", "<li>...</li>", "</ul>"}},
    {"<ol>", {"<ol>", "<li>...</li>", "</ol>"}},
    {"<h1>", {"<h1>...</h1>"}},
    {"<h2>", {"<h2>...</h2>"}},
    {"<h3>", {"<h3>...</h3>"}},
    {"<hr>", {"<hr>"}},
};

const MenuRow kFontsMenu[] = {
    {"Arial, Helvetica", {"<font face = \"Arial,Helvetica,sans-serif\">...</font>"}},
    {"Times", {"<font face = \"Times,'Times New Roman',serif\">...</font>"}},
    {"Courier", {"<font face = \"'Courier New',Courier\">...</font>"}},
    {"Symbol", {"<font face = \"Symbol\">...</font>"}},
    {"Verdana", {"<font face = \"Verdana,Arial,Helvetica,sans-serif\">...</font>"}},
    {"Trebuchet MS", {"<font face = \"'Trebuchet MS',Arial,Helvetica,sans-serif\">...</font>"}},
    {"Georgia", {"<font face = \"Georgia,Palatino,Times,serif\">...</font>"}},
};

template <std::size_t N> QStringList rowTexts(const MenuRow (&menu)[N])
{
    QStringList rows;
    for (const MenuRow &row : menu)
        rows.append(QString::fromUtf8(row.text));
    return rows;
}

template <std::size_t N> QString rowSnippet(const MenuRow (&menu)[N], int row)
{
    // A row outside the table gives an empty snippet; htmlTagsMenuSnippet(6) gives
    // "<ul>\n<li>...</li>\n</ul>\n".
    if (row < 0 || row >= int(N))
        return {};
    QString snippet;
    for (const char *line : menu[row].lines)
        snippet += QString::fromUtf8(line) + kLineEnd;
    return snippet;
}

// One attribute: a blank, the name, "=" and the value in double quotes, the value as it stands.
QString attribute(const char *name, const QString &value)
{
    return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + value + QLatin1Char('"');
}

// Appends `line` + line end `count` times; the text grows once per call, not once per line.
void appendRepeated(QString &text, const QString &line, quint64 count)
{
    const QString withEnd = line + kLineEnd;
    // Reserving once for all copies means the loop below appends without growing the string again.
    text.reserve(text.size() + qsizetype(count) * withEnd.size());
    for (quint64 i = 0; i < count; ++i)
        text += withEnd;
}

} // namespace

QStringList htmlTagsMenuRows()
{
    return rowTexts(kHtmlTagsMenu);
}

QStringList fontsMenuRows()
{
    return rowTexts(kFontsMenu);
}

QString htmlTagsMenuSnippet(int row)
{
    return rowSnippet(kHtmlTagsMenu, row);
}

QString fontsMenuSnippet(int row)
{
    return rowSnippet(kFontsMenu, row);
}

std::optional<QStringList> readHandBack(const QString &handBack, int fieldCount)
{
    QStringList groups;
    for (int i = 0; i < fieldCount; ++i)
        groups.append(QStringLiteral("(.+)"));
    // A new pattern object for each reading, with the system's default options.
    const platform::Regex pattern(groups.join(QStringLiteral("\\|")));
    const platform::RegexMatch match = pattern.match(handBack);
    if (!match.hasMatch())
        return std::nullopt;
    QStringList fields;
    // Group 0 is the whole match, so the fields are groups 1 to fieldCount.
    for (int i = 1; i <= fieldCount; ++i)
        fields.append(match.captured(i));
    return fields;
}

QString imageSnippet(const QStringList &fields)
{
    // A missing field reads as an empty value; fields "a.png", "10", "20", "0", "Logo" give <img
    // src="a.png" height="10" width="20" border="0" alt="Logo"> and a line end.
    return QStringLiteral("<img") + attribute("src", fields.value(0)) + attribute("height", fields.value(1)) +
           attribute("width", fields.value(2)) + attribute("border", fields.value(3)) +
           attribute("alt", fields.value(4)) + QLatin1Char('>') + kLineEnd;
}

QString linkSnippet(const QStringList &fields)
{
    // The linked text is field 1 but goes between the tags, so the attributes take fields 0, 2 and
    // 3.
    return QStringLiteral("<a") + attribute("href", fields.value(0)) + attribute("target", fields.value(2)) +
           attribute("title", fields.value(3)) + QLatin1Char('>') + fields.value(1) + QStringLiteral("</a>") +
           kLineEnd;
}

std::optional<quint64> readCount(const QString &digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : digits) {
        // Only ASCII digits are accepted; a sign, a blank or any other character makes the whole
        // text unreadable.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const quint64 digit = quint64(c.unicode() - '0');
        // The test keeps value * 10 + digit from overflowing; once saturated, the value stays at
        // the maximum, so twenty nines read as the largest 64-bit number.
        if (value > (std::numeric_limits<quint64>::max() - digit) / 10)
            value = std::numeric_limits<quint64>::max();
        else
            value = value * 10 + digit;
    }
    return value;
}

std::optional<QString> tableSnippet(const QStringList &fields)
{
    const std::optional<quint64> rows = readCount(fields.value(0));
    const std::optional<quint64> columns = readCount(fields.value(1));
    if (!rows || !columns)
        return std::nullopt;
    // Each row costs at least its own line, so a row without cells counts as one cell.
    const quint64 perRow = *columns == 0 ? 1 : *columns;
    // Comparing against the quotient avoids overflowing rows * perRow: 100 rows of 100 columns are
    // exactly 10000 cells and pass, while 101 rows give 101 > 100 and are refused.
    if (*rows != 0 && (perRow > kMaxElements || *rows > kMaxElements / perRow))
        return std::nullopt;

    QString table = QStringLiteral("<table") + attribute("border", fields.value(2)) +
                    attribute("cellspacing", fields.value(3)) + attribute("cellpadding", fields.value(4)) +
                    QLatin1Char('>') + kLineEnd;
    QString row = QStringLiteral("<tr>") + kLineEnd;
    appendRepeated(row, QStringLiteral("<td>...</td>"), *columns);
    // appendRepeated ends each row with a line end, so the row's own last one is chopped; with 2
    // columns a row is "<tr>\n<td>...</td>\n<td>...</td>".
    row.chop(kLineEnd.size());
    appendRepeated(table, row, *rows);
    table += QStringLiteral("</table>") + kLineEnd;
    return table;
}

std::optional<QString> listSnippet(const QStringList &fields)
{
    const std::optional<quint64> items = readCount(fields.value(1));
    if (!items || *items > kMaxElements)
        return std::nullopt;
    // Only exactly "0" gives an unordered list; any other value, an empty one included, gives an
    // ordered list.
    const bool unordered = fields.value(0) == QLatin1String("0");
    QString list = (unordered ? QStringLiteral("<ul>") : QStringLiteral("<ol>")) + kLineEnd;
    appendRepeated(list, QStringLiteral("<li>...</li>"), *items);
    list += (unordered ? QStringLiteral("</ul>") : QStringLiteral("</ol>")) + kLineEnd;
    return list;
}

QString pageSkeleton()
{
    static const char *const lines[] = {
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
        "\"http://www.w3.org/TR/html4/loose.dtd\">",
        "<html>", "<head>...</head>", "<body>", "...", "</body>", "</html>",
    };
    QString skeleton;
    for (const char *line : lines)
        skeleton += QString::fromLatin1(line) + kLineEnd;
    return skeleton;
}

QString colourCode(const QColor &colour)
{
    // toRgb converts a colour held in another colour model, and each channel is written as two hex
    // digits padded with '0': red 255, green 0, blue 10 gives "#FF000A".
    const QColor rgb = colour.toRgb();
    return QStringLiteral("#%1%2%3")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace zelt::ui::html
