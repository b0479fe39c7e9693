/*
 * Reads and rewrites the SubscribedLists column of a profile. parse() splits the value at "|" into
 * pieces, each keeping its exact text and, when it reads as label, state and date, a parsed entry.
 * set(), remove() and changeEntries() change only entry pieces and rewrite their text, and
 * toString() joins every piece back, so malformed pieces survive unchanged. findIn() answers a
 * single lookup straight from the column text, and receivesMailingsOf() builds the mailing rule on
 * it.
 */
#include "storage/subscriptions.h"

#include "storage/date_time.h"

namespace zelt::storage {
namespace {

// States match in any letter case and come back in the constants' spelling, so "optin" becomes
// "OPTIN"; anything else gives nothing.
std::optional<QString> normalState(const QString &state)
{
    for (const QString *known : {&kSubscriptionOk, &kSubscriptionOptIn, &kSubscriptionOptOut}) {
        if (state.compare(*known, Qt::CaseInsensitive) == 0)
            return *known;
    }
    return std::nullopt;
}

bool validLabel(const QString &label)
{
    // A label may hold commas because parseEntry reads state and date from the right, but never
    // "|", which ends a piece.
    return !label.isEmpty() && !label.contains(u'|');
}

} // namespace

bool sameListLabel(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isSubscriptionState(const QString &state)
{
    return normalState(state).has_value();
}

bool receivesMailingsOf(const QString &profileStatus, const QString &subscribedLists,
                        const QString &listLabel)
{
    // The profile status compares with exact letter case; only "OK" receives anything.
    if (profileStatus != QLatin1String("OK"))
        return false;
    const std::optional<SubscriptionEntry> entry = SubscriptionList::findIn(subscribedLists, listLabel);
    // Parsed states are always the capital constants, so comparing exactly against them is enough.
    return entry && (entry->state == kSubscriptionOk || entry->state == kSubscriptionOptOut);
}

SubscriptionList SubscriptionList::parse(const QString &column)
{
    SubscriptionList list;
    // An empty column gives no piece at all, so isEmpty() is true and toString() gives "" again.
    if (column.isEmpty())
        return list;
    const QStringList pieces = column.split(u'|');
    // A value ending in "|" splits into a last empty text that is no piece of its own.
    const qsizetype count = column.endsWith(u'|') ? pieces.size() - 1 : pieces.size();
    for (qsizetype i = 0; i < count; ++i) {
        Piece piece;
        piece.text = pieces.at(i);
        // "a|b|" splits into a, b and an empty rest; both pieces count and both are terminated.
        // "a|b" gives two pieces, the last with terminated false, so toString() writes no "|"
        // after it.
        piece.terminated = i + 1 < pieces.size();
        piece.entry = parseEntry(piece.text);
        list.m_pieces.append(piece);
    }
    return list;
}

std::optional<SubscriptionEntry> SubscriptionList::parseEntry(const QString &text)
{
    // Read from the right: state and date never hold a comma, so a label may.
    const qsizetype dateComma = text.lastIndexOf(u',');
    // A piece needs two commas with text before the first; no comma, or one only at the front,
    // leaves malformed text. "Team, Sales,optout,D" gives the label "Team, Sales", the state
    // "OPTOUT" and the date D, provided D has the SQL date-time shape.
    if (dateComma <= 0)
        return std::nullopt;
    const qsizetype stateComma = text.lastIndexOf(u',', dateComma - 1);
    if (stateComma <= 0)
        return std::nullopt;
    SubscriptionEntry entry;
    entry.label = text.left(stateComma);
    entry.date = text.mid(dateComma + 1);
    const std::optional<QString> state = normalState(text.mid(stateComma + 1, dateComma - stateComma - 1));
    if (!state || !hasSqlDateTimeShape(entry.date))
        return std::nullopt;
    entry.state = *state;
    return entry;
}

QString SubscriptionList::entryText(const SubscriptionEntry &entry)
{
    // No "|" is added here; the piece's terminated flag adds it in toString().
    return entry.label + u',' + entry.state + u',' + entry.date;
}

QString SubscriptionList::toString() const
{
    QString column;
    for (const Piece &piece : m_pieces) {
        column += piece.text;
        if (piece.terminated)
            column += u'|';
    }
    return column;
}

QList<SubscriptionEntry> SubscriptionList::entries() const
{
    QList<SubscriptionEntry> result;
    for (const Piece &piece : m_pieces) {
        if (piece.entry)
            result.append(*piece.entry);
    }
    return result;
}

std::optional<SubscriptionEntry> SubscriptionList::find(const QString &label) const
{
    // Only the first matching entry is returned; a later entry with the same label stays hidden.
    for (const Piece &piece : m_pieces) {
        if (piece.entry && sameListLabel(piece.entry->label, label))
            return piece.entry;
    }
    return std::nullopt;
}

std::optional<SubscriptionEntry> SubscriptionList::findIn(const QString &column, const QString &label)
{
    const QStringView text(column);
    // Walks the pieces in place, without splitting the column or parsing entries of other lists.
    // The size test keeps at(label.size()) in range and skips the empty pieces that "||" leaves.
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf(u'|', start);
        if (end < 0)
            end = text.size();
        const QStringView piece = text.mid(start, end - start);
        // Only a piece that begins with the label and a comma can be its entry.
        if (piece.size() > label.size() && piece.at(label.size()) == u',' &&
            piece.startsWith(label, Qt::CaseInsensitive)) {
            // The prefix test also lets through a longer label that holds a comma: for the label
            // "A", the piece "A,B,OK,D" parses to the label "A,B" and is passed over.
            const std::optional<SubscriptionEntry> entry = parseEntry(piece.toString());
            if (entry && sameListLabel(entry->label, label))
                return entry;
        }
        start = end + 1;
    }
    return std::nullopt;
}

bool SubscriptionList::set(const QString &label, const QString &state, const QString &date)
{
    const std::optional<QString> normal = normalState(state);
    // Everything is checked before the list is touched, so a refusal leaves it as it was; the
    // state is stored in its capital form.
    if (!validLabel(label) || !normal || !hasSqlDateTimeShape(date))
        return false;
    for (Piece &piece : m_pieces) {
        if (piece.entry && sameListLabel(piece.entry->label, label)) {
            // The stored label keeps its spelling; only state and date change.
            piece.entry->state = *normal;
            piece.entry->date = date;
            piece.text = entryText(*piece.entry);
            // A rewritten piece is always terminated, even when it was the unterminated last one.
            piece.terminated = true;
            return true;
        }
    }
    // An entry appended behind a last piece written without "|" must not run into it.
    if (!m_pieces.isEmpty())
        m_pieces.last().terminated = true;
    Piece piece;
    piece.entry = SubscriptionEntry{label, *normal, date};
    piece.text = entryText(*piece.entry);
    m_pieces.append(piece);
    return true;
}

int SubscriptionList::remove(const QString &label)
{
    // Every matching entry goes, not only the first; the count tells how many.
    return changeEntries([&label](SubscriptionEntry &entry) {
        return sameListLabel(entry.label, label) ? EntryAction::Remove : EntryAction::Keep;
    });
}

int SubscriptionList::changeEntries(const std::function<EntryAction(SubscriptionEntry &entry)> &visit)
{
    int changed = 0;
    for (qsizetype i = 0; i < m_pieces.size();) {
        Piece &piece = m_pieces[i];
        // Malformed pieces are never shown to the visitor and stay exactly as they were.
        if (!piece.entry) {
            ++i;
            continue;
        }
        // The visitor works on a copy, so a change that fails the checks below leaves the piece
        // untouched.
        SubscriptionEntry entry = *piece.entry;
        const EntryAction action = visit(entry);
        if (action == EntryAction::Remove) {
            // After removal the following piece moves to index i, so i is not advanced.
            m_pieces.removeAt(i);
            ++changed;
            continue;
        }
        if (action == EntryAction::Change) {
            const std::optional<QString> normal = normalState(entry.state);
            // A change counts only when label, state and date pass the same checks as set(); Keep
            // and ignored changes add nothing to the count.
            if (normal && hasSqlDateTimeShape(entry.date) && validLabel(entry.label)) {
                piece.entry->label = entry.label;
                piece.entry->state = *normal;
                piece.entry->date = entry.date;
                piece.text = entryText(*piece.entry);
                piece.terminated = true;
                ++changed;
            }
        }
        ++i;
    }
    return changed;
}

} // namespace zelt::storage
