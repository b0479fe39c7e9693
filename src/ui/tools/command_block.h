#pragma once

#include <QString>
#include <QStringList>

// The command-block builder's rules without its window: which command tags it offers, how a block is
// written and which inputs it refuses.
namespace zelt::tools {

// The 20 tags of the tag pop-up, in the fixed tag order (no list description, removal, opt-in, opt-out
// or error tags).
QStringList builderCommandTags();
// The 23 tags of the text areas' context menus: the pop-up's tags plus "<.ListDescription>",
// "<.RemovalLink>" and "<.RemovalSubject>", in the fixed tag order.
QStringList builderContextMenuTags();

// The block: "<IF " tag " " operator "\"" value "\" THEN>" line end, the then-text and a line end, when
// the else-text is not empty "<ELSE>" line end, the else-text and a line end, then "</IF>" with nothing
// after it. The operator is the one whose operator word equals operatorWord (the first in table order);
// the texts go in exactly as typed.
QString createCommandBlock(const QString &tag, const QString &operatorWord, const QString &value,
                           const QString &thenText, const QString &elseText);

struct BlockCheck
{
    bool accepted = false;
    QString message; // the reserved-keyword refusal, else empty
};

// Refuses, without a message, a block without tag, operator, value or then-text; refuses with the
// reserved-keyword message a value, then-text or else-text holding "<IF", "THEN>", "<ELSE>" or "</IF>"
// in any letter case.
BlockCheck checkCommandBlock(bool tagChosen, bool operatorChosen, const QString &value,
                             const QString &thenText, const QString &elseText,
                             const QString &reservedKeywordsMessage);

} // namespace zelt::tools
