#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// E-mail addresses as the program stores and finds them: the one form check every entry point uses
// (the dialogs, the pages' saves, the settings, the imports) and the one rule by which a profile is found
// by its address.
namespace zelt::storage {

// Whether text is one address: a local part, exactly one "@" and a domain. The local part is a dot-atom:
// runs of ASCII letters, digits and !#$%&'*+/=?^_`{|}~- joined by single dots (no dot first, last or
// doubled). The domain is a run of ASCII letters, digits, ".", "-" and "_" with a "." that is neither its
// first nor its last character. Blanks, quotes, control characters and every other character fail.
bool isMailAddress(QStringView text);
// The same check on the bytes of a line of an import file; a byte outside ASCII fails.
bool isMailAddress(QByteArrayView text);

// The characters of a local part beside its dots, as a class of a regular expression: searches for an
// address in free text (a sender, a bounce) take the same local part as the check above, so that
// "anna+news@example.org" is found whole and never as "news@example.org".
inline const QString kLocalPartClass = QStringLiteral(R"([a-z0-9!#$%&'*+/=?^_`{|}~\.\-])");

// The condition on UserProfiles that finds the profiles of an address, its one value bound: an address
// names the same subscriber whatever its letter case. The layout indexes the column in that order, so the
// lookup stays an index search.
inline const QString kProfileByAddress = QStringLiteral("EMailAddress = ? COLLATE NOCASE");

} // namespace zelt::storage
