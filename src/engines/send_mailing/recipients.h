#pragma once

#include <QString>
#include <QStringList>

namespace zelt::sql {
class Connection;
}

// Who receives a run of the mailing-delivery engine.
namespace zelt::engines::send_mailing {

// The recipients of a new mailing to listLabel in language, in profile order: every profile of that
// language that receives the list's mailings (storage::receivesMailingsOf: ProfileStatus "OK", the entry
// for exactly that list "OK" or "OPTOUT"); "OPTIN" entries and entries of other lists whose labels merely
// contain the label do not count. Each address once. False when the database reported an error (the
// connection holds it).
bool selectMailingRecipients(sql::Connection &profiles, const QString &listLabel, const QString &language,
                             QStringList *recipients);

// The recipients of a resumed mailing: the pending addresses, then the failed ones, each address once,
// empty items dropped.
QStringList resumedRecipients(const QString &recipientsPending, const QString &recipientsFailed);

// Keeps in *recipients, in their order, those whom a new mailing to listLabel would choose now, whatever
// their language: a profile with that address (letter case aside, as profiles are found) still receives
// the list's mailings. The others (no profile, a profile that is not "OK", no entry for the list or an
// "OPTIN" one) are moved to *leftOut. False when the database reported an error (the connection holds it).
bool keepListRecipients(sql::Connection &profiles, const QString &listLabel, QStringList *recipients,
                        QStringList *leftOut);

// A recipient column holding the addresses in order, each followed by "|".
QString recipientColumn(const QStringList &addresses);

// Whether an archived mailing still waits for its recipients: a mailing of the mailing page (origin
// "USER") that is not finished (status other than "OK") and holds no address in any of its three recipient
// columns. The start stores the row and the worker its recipients a moment later; a run that ended in
// between (a crash, a failed write) left such a row, and a resume chooses its recipients as the start
// would have.
bool awaitsRecipients(const QString &origin, const QString &status, const QString &pending,
                      const QString &success, const QString &failed);

} // namespace zelt::engines::send_mailing
