#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The subscription entries of a profile, the column UserProfiles.SubscribedLists: one entry per list,
// each the list label, ",", the state, ",", the SQL date-time of the entry and "|". This is the only
// code that splits or writes that column.
namespace zelt::storage {

// The three states of an entry.
inline const QString kSubscriptionOk = QStringLiteral("OK");
inline const QString kSubscriptionOptIn = QStringLiteral("OPTIN");   // subscription awaiting confirmation
inline const QString kSubscriptionOptOut = QStringLiteral("OPTOUT"); // removal awaiting confirmation

struct SubscriptionEntry
{
    QString label;
    QString state; // always one of the three states, in capitals
    QString date;  // SQL date-time text
};

// What a visitor of SubscriptionList::changeEntries decides for one entry.
enum class EntryAction
{
    Keep,
    Remove,
    Change, // write back the label, state and date the visitor put into the entry
};

// A parsed SubscribedLists value. Pieces that are not well-formed entries are kept exactly as they were
// and never match a label, so formatting an unchanged list gives back the text it was parsed from.
// Labels match whole and without regard to letter case ("News" never matches "Newsletter").
class SubscriptionList
{
public:
    SubscriptionList() = default;
    // Splits a column value into its pieces; a NULL or empty value is the empty list.
    static SubscriptionList parse(const QString &column);
    // The column value: every piece in order, each followed by "|".
    QString toString() const;

    // True when the value held no piece at all (malformed pieces count).
    bool isEmpty() const { return m_pieces.isEmpty(); }
    // The well-formed entries in stored order.
    QList<SubscriptionEntry> entries() const;
    // The first entry of the list label, if any.
    std::optional<SubscriptionEntry> find(const QString &label) const;
    bool contains(const QString &label) const { return find(label).has_value(); }
    // parse(column).find(label) without parsing the other entries, for passes over many profiles.
    static std::optional<SubscriptionEntry> findIn(const QString &column, const QString &label);

    // Gives the list's first entry the state and date, or appends a new entry when the list has none.
    // Refuses (false, nothing changed) an empty label, a label holding "|", a state other than the three
    // and a date that is not SQL date-time text.
    bool set(const QString &label, const QString &state, const QString &date);
    // Removes every entry of the list label; returns how many went.
    int remove(const QString &label);
    // Lets visit decide for each well-formed entry, in order, whether it stays, goes or changes; a change
    // to an invalid label, state or date is ignored. Returns the number of entries removed or changed.
    int changeEntries(const std::function<EntryAction(SubscriptionEntry &entry)> &visit);

private:
    struct Piece
    {
        QString text;           // without its "|"
        bool terminated = true; // only a last piece written without "|" is false
        std::optional<SubscriptionEntry> entry;
    };
    static std::optional<SubscriptionEntry> parseEntry(const QString &text);
    static QString entryText(const SubscriptionEntry &entry);

    QList<Piece> m_pieces;
};

// Whether two list labels name the same list: whole labels, letter case aside.
bool sameListLabel(const QString &a, const QString &b);

// Whether a profile receives the mailings of a list: its ProfileStatus is "OK" ("DISABLED" and "BLOCKED"
// profiles receive nothing) and its entry for the list is "OK" or "OPTOUT" (removal asked but not yet
// confirmed); an "OPTIN" entry (subscription not yet confirmed) or none does not. The one rule by which a
// mailing chooses its recipients, when it starts and again when it is resumed.
bool receivesMailingsOf(const QString &profileStatus, const QString &subscribedLists,
                        const QString &listLabel);

// True for "OK", "OPTIN" and "OPTOUT" in any letter case.
bool isSubscriptionState(const QString &state);

} // namespace zelt::storage
