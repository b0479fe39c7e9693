#pragma once

#include <QString>
#include <QStringList>

namespace zelt::sql {
class Connection;
}

// Who receives a run of the mailing-delivery engine, and a scheduled mailing resumed by the
// remote-management engine.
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

// The recipients of a resumed mailing, as resumeRecipients chose them.
struct ResumedRecipients
{
    // Where choosing stopped: nothing failed, a read of the profiles or a write of the archive row failed
    // (that connection holds the error, nothing of it is committed), or the recount failed (it has logged
    // why; the archive connection is not rolled back yet).
    enum class Failure
    {
        None,
        Profiles,
        Archive,
        Recount,
    };
    Failure failure = Failure::None;
    // Those to send to, in order (resumedRecipients of the row's columns, less the ones left out).
    QStringList recipients;
    // How many were left out because they no longer receive the list's mailings.
    qsizetype leftOut = 0;
};

// Resumes the archived mailing identifier to listLabel whose row holds pending and failed (its
// RecipientsPending and RecipientsFailed as just read, with the journal folded in): its recipients are
// those of the two columns whom keepListRecipients keeps. The others leave both columns of the row and its
// counters are recounted, in one commit made before any message goes out ("OK" when nobody is left); an
// Info line under routine says how many were left out.
ResumedRecipients resumeRecipients(sql::Connection &profiles, sql::Connection &archive,
                                   const QString &identifier, const QString &listLabel,
                                   const QString &pending, const QString &failed, const QString &routine);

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
