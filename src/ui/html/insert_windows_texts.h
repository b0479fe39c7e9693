/*
 * Holds the texts of the four HTML helper windows as X-macro tables, one per window, each row
 * pairing a constant's name with its English default. A window class passes its table to
 * ZELT_HTML_WINDOW_TEXT_GETTER_DECLARATION, which turns every row into a static QString getter of
 * that name taking an optional language. helperWindowTexts walks the same tables, so a row's place
 * in its table is also its place in that list. The default texts are ordinary strings: a line
 * break in them, as in the result errors, is written as \n and shows as two lines.
 */
#pragma once

#include "texts/localized.h"

// The helper windows' own texts, one table per window (X(Name, "English default")), looked up under
// "<Window>.<Name>". Adding a constant is one row here.
#define ZELT_WHTMLINSERTIMAGE_TEXTS(X)                                                                       \
    X(SayHeadline, "HTML helper: Create an <img> HTML tag (external image)")                                 \
    X(SaySTLink, "Image address (URL):")                                                                     \
    X(SaySTHeight, "Height (pixels):")                                                                       \
    X(SaySTWidth, "Width (pixels):")                                                                         \
    X(SaySTBorder, "Border (pixels):")                                                                       \
    X(SaySTAltText, "Alternative text:")                                                                     \
    X(SayBBVerifyLink, "Validate...")                                                                        \
    X(SayButtonInsert, "Insert HTML code...")                                                                \
    X(SayResultOkay, "The image URL has been successfully validated.")                                       \
    X(SayResultError, "The image URL may not be available.\nPlease check your entries and try it again.")

// The link window's table uses several of the image table's names (SayHeadline, SaySTLink,
// SayBBVerifyLink, SayButtonInsert and both result texts). They do not clash, because each getter
// is a member of its own window class and each lookup is prefixed by that window's name. Only the
// wording differs, such as "URL" in place of "image URL" in the two results.
#define ZELT_WHTMLINSERTLINK_TEXTS(X)                                                                        \
    X(SayHeadline, "HTML helper: Create an <a> HTML tag (external link)")                                    \
    X(SaySTLink, "Link address (URL):")                                                                      \
    X(SaySTLinkText, "Linked text:")                                                                         \
    X(SaySTTarget, "Link target:")                                                                           \
    X(SaySTTitle, "Link title:")                                                                             \
    X(SayBBVerifyLink, "Validate...")                                                                        \
    X(SayButtonInsert, "Insert HTML code...")                                                                \
    X(SayResultOkay, "The URL has been successfully validated.")                                             \
    X(SayResultError, "Cannot find this URL.\nPlease check your entries and try it again.")

// The table window derives straight from HTMLHelperWindow and not from LinkWindow, so its table
// has no address, Validate or result rows. It has one label per number field (rows, columns,
// border, cell spacing, cell padding) and the Insert button's text.
#define ZELT_WHTMLINSERTTABLE_TEXTS(X)                                                                       \
    X(SayHeadline, "HTML helper: Create a <table> HTML tag")                                                 \
    X(SaySTRows, "Number of rows:")                                                                          \
    X(SaySTColumns, "Number of columns:")                                                                    \
    X(SaySTBorder, "Border (pixels):")                                                                       \
    X(SaySTCellSpacing, "Cell spacing (px):")                                                                \
    X(SaySTCellPadding, "Cell padding (px):")                                                                \
    X(SayButtonInsert, "Insert HTML code...")

// SayPMEntries1 and SayPMEntries2 name the two list types in the order the window's header gives
// them: 1 is unordered and 2 is ordered. Unlike the other tables, SayButtonInsert comes second
// here, before the labels; that order is the one helperWindowTexts follows.
#define ZELT_WHTMLINSERTLIST_TEXTS(X)                                                                        \
    X(SayHeadline, "HTML helper: Create a list (<ul> or <ol> tags)")                                         \
    X(SayButtonInsert, "Insert HTML code...")                                                                \
    X(SaySTType, "List type:")                                                                               \
    X(SaySTItems, "Number of items:")                                                                        \
    X(SayPMEntries1, "Unordered")                                                                            \
    X(SayPMEntries2, "Ordered")

// Declares one static getter per row inside a window's class.
#define ZELT_HTML_WINDOW_TEXT_GETTER_DECLARATION(Name, English)                                              \
    static QString Name(const QString &language = QString());

namespace zelt::ui::html {

// Every text of the four helper windows' tables, in table order.
QList<zelt::texts::TextEntry> helperWindowTexts();

} // namespace zelt::ui::html
