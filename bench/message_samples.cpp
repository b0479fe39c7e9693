// Not a benchmark: writes one sample of every kind of message the program sends (a mailing, its preview,
// a command-mail reply and a system mail) as .eml files, for tools/spam_score.sh to score.
//
//   message_samples OUTPUT_FOLDER

#include "temporary_databases.h"

#include "mail/message.h"
#include "platform/app_state.h"
#include "platform/log.h"
#include "platform/mail/message_builder.h"
#include "platform/mail/smtp_server.h"
#include "platform/shared_dictionary.h"
#include "remote/command_mail_data.h"
#include "remote/tasks/command_mail_tasks.h"
#include "storage/database_set.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;
using zelt::platform::mail::OutgoingMessage;

namespace {

// Writes the message's SMTP source to NAME.eml in the folder; it returns false when the file
// cannot be opened or no byte is written, so an empty source also counts as a failure.
bool write(const QString &folder, const QString &name, const OutgoingMessage &message)
{
    QFile file(QDir(folder).filePath(name + u".eml"_s));
    return file.open(QIODevice::WriteOnly) && file.write(message.toSmtpMessage().source) > 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Exit code 2 marks a wrong call and keeps it apart from the code 1 that every later failure
    // returns.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    const zelt::bench::TemporaryHome home;
    // Log messages go to standard error, so standard output stays empty.
    MyLog::setShowHandler([](const QString &message) { std::fprintf(stderr, "%s\n", qPrintable(message)); });
    // Sets these configuration entries before any message is built, so every sample carries the
    // same example values.
    App::ConfigDetails().reset({{u"SystemMailAccountAddress"_s, u"lists@example.org"_s},
                                {u"AdminEMailAddress"_s, u"owner@example.org"_s},
                                {u"MailOrganization"_s, u"Example Studio"_s},
                                {u"MailPriority"_s, 1}});
    // Connect runs only after Create has succeeded; either failing ends the run with 1.
    if (!Databases::Create() || !Databases::Connect())
        return 1;
    const QString address = u"ann.smith@example.net"_s;
    // The one profile whose address receives every sample; its subscription entry names the
    // Newsletter list that the mailings below use.
    App::DBUserProfiles().insertRecord(u"UserProfiles"_s,
                                       {{u"EMailAddress"_s, address},
                                        {u"Salutation"_s, u"Ms"_s},
                                        {u"FirstName"_s, u"Ann"_s},
                                        {u"LastName"_s, u"Smith"_s},
                                        {u"Language"_s, u"English"_s},
                                        {u"SubscribedLists"_s, u"Newsletter,OK,2026-01-10 08:00:00|"_s},
                                        {u"ProfileStatus"_s, u"OK"_s},
                                        {u"Deliverability"_s, u"100"_s}});
    // Without this commit the inserted profile is not kept; a failed commit ends the run.
    if (!App::DBUserProfiles().commit())
        return 1;

    // The <.FirstName> and <.RemovalLink> markers are passed unchanged to CreateMailMessage.
    const QString subject = u"Our spring programme, <.FirstName>"_s;
    const QString text = u"Dear <.FirstName>,\n\nthe spring programme is ready: three evening courses and "
                         u"an open day on 12 April.\n\nKind regards,\nExample Studio\n\nTo leave the list: "
                         u"<.RemovalLink>\n"_s;
    const QString html = u"<html><body><p>Dear <.FirstName>,</p><p>the spring programme is ready: three "
                         u"evening courses and an open day on 12 April.</p><p>Kind regards,<br>Example "
                         u"Studio</p></body></html>"_s;
    // Each step is written as "... && ok" so that a failed sample does not stop the later ones.
    // The file is written only when its message was built.
    bool ok = true;
    // The first pass writes mailing.eml and the second writes preview.eml.
    for (const bool preview : {false, true}) {
        OutgoingMessage message;
        ok = Mails::CreateMailMessage(address, subject, text, html, preview, u"Newsletter"_s, message) &&
             write(output, preview ? u"preview"_s : u"mailing"_s, message) && ok;
    }

    zelt::storage::DatabaseSet databases;
    if (!databases.open())
        return 1;
    // Holds the error text that the reply reads for this run.
    zelt::platform::SharedDictionary run;
    run.set(u"CurrentCommandMailFoundErrors"_s, u"The requested command could not be understood."_s);
    const QVariantMap data{{zelt::remote::key::Recipient, address},
                           {zelt::remote::key::MailingList, u"Newsletter"_s},
                           {zelt::remote::key::Language, u"English"_s}};
    // Each entry pairs a system mail kind with its file name, giving two replies.
    const struct
    {
        RemoteManagement::SystemMail kind;
        QString name;
    } replies[] = {{RemoteManagement::SystemMail::OptInConfirmation, u"reply-opt-in-request"_s},
                   {RemoteManagement::SystemMail::ErrorNotification, u"system-error-notification"_s}};
    for (const auto &reply : replies) {
        OutgoingMessage message;
        // Only a Done result counts as success; any other result skips the write and clears ok.
        ok = RemoteManagement::CommandMailQueueReply(reply.kind, data, QDateTime::currentDateTime(), message,
                                                     databases, run) ==
                     RemoteManagement::CommandMailTaskResult::Done &&
             write(output, reply.name, message) && ok;
    }
    Databases::Disconnect();
    // Exits with 0 only when all four samples were built and written.
    return ok ? 0 : 1;
}
