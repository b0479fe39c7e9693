/*
 * Runs one raw mail through the command-mail recognition and checks the outcome against fixed
 * rules. The subject decoder and address cleanup first see the text directly, then the counters
 * are zeroed and CommandMailGetData reads the parsed mail. Afterwards the data must hold subject,
 * command-mail and recipient keys, an accepted mail must name a language, exactly one counter must
 * have risen, and a refused mail's counter must be the security alert. The first broken rule is
 * returned as text.
 */
#include "command_mail_harness.h"

#include "mail/email_address_cleanup.h"
#include "platform/mail/mail_reader.h"
#include "platform/shared_dictionary.h"
#include "remote/command_mail.h"
#include "remote/command_mail_data.h"
#include "remote/subject_decoding.h"

#include <QStringList>

namespace zelt::fuzz {
namespace {

// The counters zeroed before each mail and summed after it; one left out of this list would be
// neither reset nor counted.
const QStringList &counters()
{
    static const QStringList names{remote::counter::RequestSubscriptions, remote::counter::RequestRemovals,
                                   remote::counter::OptInRequests,        remote::counter::OptOutRequests,
                                   remote::counter::ReturnedMessages,     remote::counter::UnknownMessages,
                                   remote::counter::SecurityAlerts};
    return names;
}

} // namespace

QString feedRawMail(const QByteArray &raw, storage::DatabaseSet &databases, platform::SharedDictionary &run,
                    QVariantMap *dataOut)
{
    // The decoder and the cleanup also see the input unparsed, so their own corners are reached even
    // where the mail reader would reject or reshape the text.
    const QString text = QString::fromUtf8(raw.left(2 * remote::kMaxDecodedSubjectLength));
    // Their results are dropped; the calls only reach the decoder's and cleanup's own corners.
    remote::decodeCommandMailSubject(text);
    Mails::EMailAddressCleanup(text);

    QVariantMap start;
    for (const QString &name : counters())
        start.insert(name, 0);
    // Zeroed for each mail, so the sum below counts this mail alone.
    run.reset(start);

    QVariantMap local;
    QVariantMap &data = dataOut ? *dataOut : local;
    // Cleared so keys left by an earlier mail in the caller's map cannot satisfy the checks.
    data.clear();
    QString databaseError;
    const RemoteManagement::CommandMailVerdict verdict = RemoteManagement::CommandMailGetData(
        platform::mail::MailReader::read(raw), data, databases, run, &databaseError);

    if (verdict == RemoteManagement::CommandMailVerdict::DatabaseError)
        return QStringLiteral("database error: ") + databaseError;
    for (const QString &name : {remote::key::Subject, remote::key::CommandMail, remote::key::Recipient}) {
        if (!data.contains(name))
            return QStringLiteral("no ") + name;
    }
    // An accepted mail names a language for any answer; a refused one raised only the alert.
    const bool accepted = verdict == RemoteManagement::CommandMailVerdict::Accepted;
    if (accepted && !data.contains(remote::key::Language))
        return QStringLiteral("accepted without a language");
    // Exactly one: an accepted opt-in raising only OptInRequests sums to 1, while a mail counted
    // both as unknown and as a security alert sums to 2 and is reported as "2 counters raised".
    qint64 raised = 0;
    for (const QString &name : counters())
        raised += run.integer(name);
    if (raised != 1)
        return QStringLiteral("%1 counters raised").arg(raised);
    // The single counter of a refused mail must be SecurityAlerts.
    if (!accepted && run.integer(remote::counter::SecurityAlerts) != 1)
        return QStringLiteral("refused without a security alert");
    return {};
}

} // namespace zelt::fuzz
