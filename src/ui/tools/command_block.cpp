/*
 * Derives the block builder's tag lists by filtering the global command tag list, writes an IF
 * block from chosen parts and checks those parts. The functions share no state. createCommandBlock
 * itself checks nothing, so the refusal rules live only in checkCommandBlock.
 */
#include "ui/tools/command_block.h"

#include "mail/command_tags.h"
#include "platform/regex.h"
#include "texts/composition.h"

namespace zelt::tools {

namespace {

// The platform line end, the one the text areas produce.
const QString kLineEnd = QStringLiteral("\n");

// Keeps the global tags in their own order and drops each one listed in excluded; an excluded tag
// that is not in the global list has no effect.
QStringList tagsWithout(const QStringList &excluded)
{
    QStringList tags;
    for (const QString &tag : GlobalGUI::GetCommandTags()) {
        if (!excluded.contains(tag))
            tags.append(tag);
    }
    return tags;
}

} // namespace

QStringList builderCommandTags()
{
    return tagsWithout({QStringLiteral("<.ListDescription>"), QStringLiteral("<.RemovalLink>"),
                        QStringLiteral("<.RemovalSubject>"), QStringLiteral("<.OptInConfirmationLink>"),
                        QStringLiteral("<.OptInConfirmationSubject>"), QStringLiteral("<.OptOutConfirmationLink>"),
                        QStringLiteral("<.OptOutConfirmationSubject>"), QStringLiteral("<.FoundErrors>")});
}

QStringList builderContextMenuTags()
{
    return tagsWithout({QStringLiteral("<.OptInConfirmationLink>"), QStringLiteral("<.OptInConfirmationSubject>"),
                        QStringLiteral("<.OptOutConfirmationLink>"),
                        QStringLiteral("<.OptOutConfirmationSubject>"), QStringLiteral("<.FoundErrors>")});
}

QString createCommandBlock(const QString &tag, const QString &operatorWord, const QString &value,
                           const QString &thenText, const QString &elseText)
{
    // Looks up the operator by its display word and stops at the first match; when no entry
    // matches, blockOperator stays empty and the block reads the tag, a space, then the quoted
    // value directly.
    QString blockOperator;
    for (const texts::BlockOperatorEntry &entry : texts::blockOperatorEntries()) {
        if (entry.text == operatorWord) {
            blockOperator = entry.blockOperator;
            break;
        }
    }
    QString block = QStringLiteral("<IF ") + tag + QLatin1Char(' ') + blockOperator + QLatin1Char('"') + value +
                    QLatin1Char('"') + QStringLiteral(" THEN>") + kLineEnd + thenText + kLineEnd;
    // An empty else-text leaves out the ELSE section entirely, so the then-text's line end is
    // followed straight by "</IF>".
    if (!elseText.isEmpty())
        block += QStringLiteral("<ELSE>") + kLineEnd + elseText + kLineEnd;
    block += QStringLiteral("</IF>");
    return block;
}

BlockCheck checkCommandBlock(bool tagChosen, bool operatorChosen, const QString &value,
                             const QString &thenText, const QString &elseText,
                             const QString &reservedKeywordsMessage)
{
    BlockCheck check;
    // A missing tag, operator, value or then-text refuses the block with an empty message; the
    // else-text may be empty.
    check.accepted = tagChosen && operatorChosen && !value.isEmpty() && !thenText.isEmpty();
    // Built once on the first call and shared by every later call.
    static const platform::Regex reserved(QStringLiteral("(<IF)|(THEN>)|(<ELSE>)|(</IF>)"));
    // All three texts are checked even after a hit, and a hit sets the message even when the first
    // check had already refused the block.
    for (const QString *text : {&value, &thenText, &elseText}) {
        if (reserved.matches(*text)) {
            check.accepted = false;
            check.message = reservedKeywordsMessage;
        }
    }
    return check;
}

} // namespace zelt::tools
