#pragma once

#include "mail/command_tags.h"

#include <QString>

// The three merge steps that turn a subject or a body written with command tags and command blocks
// into the text for one recipient. A body goes through them in this order: blocks with ELSE, blocks
// without ELSE, then tags; a subject through the tag step only.
//
// A command block: "<IF ", a tag, a blank, an operator (CONTAINS, NOT CONTAINS, EQUAL, NOT EQUAL,
// GREATER THAN, LESS THAN), a blank, the comparison value in double quotes, " THEN>" and one whitespace
// character, the then-text, optionally "<ELSE>", one whitespace character and the else-text, then "</IF>",
// which takes one whitespace character after it along when one follows (a block whose "</IF>" stands
// before a word or at the end of the text ends there all the same). Keywords and operators are matched
// in capitals only; every part ends at the earliest point from which the rest can still follow, so a
// block ends at the first "</IF>" after it and each pass decides the first block from the start of the
// text (a kept text that holds a whole block has it decided in a later pass). The then-text of a block
// with ELSE never reaches past a "</IF>" that closes no block opened inside it, so a block without ELSE
// that comes before a block with ELSE ends at its own "</IF>". A tag written with "Okay" directly after
// it (the preview form) is looked up without that word.
//
// Conditions: CONTAINS and NOT CONTAINS take the comparison value as a regular expression with the
// system's defaults (letter case ignored); a value that is no valid expression is compared as plain
// text, letter case ignored, and logged once. EQUAL to LESS THAN compare two texts that both read as
// decimal numbers by their value, others as text without regard to letter case. A tag without an
// entry in the contents counts as the empty text.
namespace Mails {

// text with every block that has an ELSE part replaced by its then-text or its else-text.
QString ProcessIfThenElseConditions(const QString &text, const CommandTagsContents &contents);

// text with every block without ELSE replaced by its then-text, or removed when the condition fails.
QString ProcessIfThenConditions(const QString &text, const CommandTagsContents &contents);

// text with every tag that has a non-empty value replaced by it (case-sensitive, literal, left to right,
// values never searched again for the same tag), then every tag with the empty value removed: first a
// blank, the tag and a blank become one blank, then the remaining occurrences go. Tags without an
// entry and other text in angle brackets stay.
QString ProcessCommandTags(const QString &text, const CommandTagsContents &contents);

} // namespace Mails
