// A process that starts one mailing and waits for its worker; the crash test kills it in the middle.
//   send_mailing_child HOST PORT LIST
// ZELT_HOME names the base folder whose databases it uses. Prints the mailing's identifier first.

#include "engines/send_mailing/send_mailing_engine.h"
#include "platform/app_state.h"
#include "storage/databases.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: send_mailing_child HOST PORT LIST\n");
        return 2;
    }
    App::ConfigDetails().reset({{u"SystemMailAccountAddress"_s, u"system@zelt.test"_s},
                                {u"SMTPServerAddress"_s, args.at(1)},
                                {u"SMTPPort"_s, args.at(2)},
                                {u"SMTPConnectionMethod"_s, 0}});
    if (!Databases::Connect())
        return 3;
    zelt::engines::send_mailing::SendMailingEngine engine;
    zelt::engines::send_mailing::NewMailing mailing;
    mailing.subject = u"Crash test for <.FirstName>"_s;
    mailing.messageBodyText = u"Dear <.FirstName>, this is your copy."_s;
    mailing.targetList = args.at(3);
    mailing.language = u"English"_s;
    QString identifier;
    if (!engine.StartNewMailing(mailing, QString(), &identifier))
        return 4;
    std::printf("%s\n", qPrintable(identifier));
    std::fflush(stdout);
    engine.waitForWorker(30 * 60 * 1000);
    return 0;
}
