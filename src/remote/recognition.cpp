/*
 * Recognizes one command mail: its subject is decoded and stored, the subject forms are searched
 * in their fixed order, the kind found is stored under CommandMail, and that kind's branch gives
 * the verdict. An accepted mail then gets a language label from languageFallback. The branch and
 * the fallback share one MailRun, which keeps the text of the first failed select for the caller.
 */
#include "remote/command_mail.h"

#include "platform/mail/mail_reader.h"
#include "remote/command_mail_data.h"
#include "remote/command_mail_steps.h"
#include "remote/subject_decoding.h"
#include "storage/database_set.h"
#include "storage/mail_address.h"

using zelt::platform::Regex;
using zelt::platform::RegexMatch;
using zelt::platform::RegexOptions;
namespace remote = zelt::remote;
namespace key = zelt::remote::key;

namespace {

// Makes sure the data name a language for any answer: the subject's (kept by the branch when it
// exists), else the profile's as stored (also when empty), else the default language's. With no default
// language at all the label is empty.
bool languageFallback(remote::detail::MailRun &run)
{
    if (run.data.contains(key::Language))
        return true;
    const auto profile = remote::detail::select(
        run, run.databases.userProfiles(),
        QStringLiteral("SELECT Language FROM UserProfiles WHERE ") + zelt::storage::kProfileByAddress +
            QStringLiteral(" LIMIT 1"),
        {run.data.value(key::Recipient).toString()});
    // A failed select returns false, and the caller turns an accepted verdict into DatabaseError.
    if (!profile)
        return false;
    if (!profile->eof()) {
        run.data.insert(key::Language, profile->field(QStringLiteral("Language")));
        return true;
    }
    const auto fallback = remote::detail::select(
        run, run.databases.mailingLanguages(),
        QStringLiteral("SELECT Label FROM Languages WHERE DefaultLanguage = 'TRUE' LIMIT 1"), {});
    if (!fallback)
        return false;
    run.data.insert(key::Language, fallback->eof() ? QString() : fallback->field(QStringLiteral("Label")));
    return true;
}

} // namespace

namespace RemoteManagement {

CommandMailVerdict CommandMailGetData(const zelt::platform::mail::MailContent &message, QVariantMap &data,
                                      zelt::storage::DatabaseSet &databases,
                                      zelt::platform::SharedDictionary &run, QString *databaseError)
{
    // databaseError starts empty and is filled only by the first failed select of the branch or of
    // the fallback.
    remote::detail::MailRun mail{message, data, databases, run, {}};

    const RegexOptions options = remote::detail::recognitionOptions();

    // The subject is stored under Subject even when decoding fails, so the unknown-mail branch
    // still sees the text.
    const bool decoded = CommandMailNormalizeMessageSubject(QString::fromUtf8(message.rawSubject), data);
    const QString subject = data.value(key::Subject).toString();

    // Kind stays UnknownMail, with an empty match, when decoding failed or no form matched.
    QString kind = remote::kind::UnknownMail;
    RegexMatch match;
    // A subject that could not be decoded is not searched: whatever came out of it is no command.
    if (decoded) {
        for (const remote::detail::SubjectForm &form : remote::detail::subjectForms()) {
            // The order of the forms settles overlaps: a subject matching both the second and the
            // fourth form takes the second's kind.
            const Regex pattern(QString::fromLatin1(form.pattern), options);
            match = pattern.match(subject);
            if (match.hasMatch()) {
                kind = form.kind;
                break;
            }
        }
    }
    // This is stored before the branch runs, since the security checks read the kind back from
    // data.
    data.insert(key::CommandMail, kind);

    CommandMailVerdict verdict = CommandMailVerdict::Accepted;
    if (kind == remote::kind::RequestSubscription)
        verdict = remote::detail::requestSubscription(mail, match, options);
    else if (kind == remote::kind::RequestRemoval1)
        verdict = remote::detail::requestRemoval(mail, match, true);
    else if (kind == remote::kind::RequestRemoval2)
        verdict = remote::detail::requestRemoval(mail, match, false);
    else if (kind == remote::kind::OptInRequest)
        verdict = remote::detail::confirmation(mail, match, true);
    else if (kind == remote::kind::OptOutRequest)
        verdict = remote::detail::confirmation(mail, match, false);
    else if (kind == remote::kind::ReturnedMail)
        verdict = remote::detail::returnedMail(mail, options);
    else
        verdict = remote::detail::unknownMail(mail);

    // Only accepted mails get a language; refused mails and database errors keep their verdict.
    if (verdict == CommandMailVerdict::Accepted && !languageFallback(mail))
        verdict = CommandMailVerdict::DatabaseError;
    // The error text reaches the caller only on DatabaseError and only when a pointer was passed.
    if (verdict == CommandMailVerdict::DatabaseError && databaseError)
        *databaseError = mail.databaseError;
    return verdict;
}

} // namespace RemoteManagement
