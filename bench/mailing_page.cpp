// The mailing page with 100,000 profiles and 50 lists, in real encrypted files of a temporary base folder,
// on the offscreen platform:
//
//   mailing_page
//
// Prints: the recipient count of a list change (each of the 50 lists with a language chosen), one
// keystroke in a 1 MB HTML body (the unsaved mark and the sign's evaluation), and the GUI thread's time
// from the press of "Send mailing now !" with 20 MB of attachments to the worker's start (the mail server
// is a closed port, so the run ends at once after the start).

#include "main_window_shown.h"
#include "filled_databases_main.h"
#include "reference_data.h"

#include "engines/send_mailing/send_mailing_engine.h"
#include "platform/app_state.h"
#include "platform/network_status.h"
#include "platform/paths.h"
#include "storage/databases.h"
#include "storage/sql/connection.h"
#include "ui/main/attachment_list.h"
#include "ui/main/wmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using zelt::bench::kLists;
using zelt::bench::kProfiles;

// The fixed seed gives the same data on each run. Each profile gets 1 to 3 entries, because
// bounded(3) yields 0 to 2; an entry may name a list already chosen. OK fills three of the five
// state slots, so it is picked with probability 3/5. Every tenth profile (i % 10 == 9) is DISABLED
// and odd ones are English. Returns the commit's result.
bool fill()
{
    QRandomGenerator random(20110315);
    const QStringList lists = zelt::bench::addLists(kLists);
    for (const char *language : {"English", "German"})
        App::DBMailingLanguages().insertRecord(QStringLiteral("Languages"),
                                               {{QStringLiteral("Label"), QLatin1String(language)}});
    const char *states[] = {"OK", "OK", "OK", "OPTIN", "OPTOUT"};
    for (int i = 0; i < kProfiles; ++i) {
        QString subscribed;
        for (int e = 1 + random.bounded(3); e > 0; --e)
            subscribed += lists.at(random.bounded(kLists)) + QLatin1Char(',') +
                          QLatin1String(states[random.bounded(5)]) + QStringLiteral(",2026-01-01 10:00:00|");
        App::DBUserProfiles().insertRecord(
            QStringLiteral("UserProfiles"),
            {{QStringLiteral("EMailAddress"), zelt::bench::profileAddress(i)},
             {QStringLiteral("SubscribedLists"), subscribed},
             {QStringLiteral("Language"), i % 2 ? QStringLiteral("English") : QStringLiteral("German")},
             {QStringLiteral("ProfileStatus"), i % 10 == 9 ? QStringLiteral("DISABLED") : QStringLiteral("OK")},
             {QStringLiteral("Deliverability"), 100},
             {QStringLiteral("AdditionDate"), QStringLiteral("2026-01-01 10:00:00")},
             {QStringLiteral("UpdateDate"), QStringLiteral("2026-01-01 10:00:00")}});
    }
    return zelt::bench::commitTables();
}

// Sorts its own copy of the list; the median is the element at size / 2, which is element 25 of 50
// runs. With one run, the median and the maximum are the same value.
void report(const char *what, QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %8.2f ms   max %8.2f ms   (%lld runs)\n", what, ms.at(ms.size() / 2), ms.last(),
                qlonglong(ms.size()));
}

} // namespace

int main(int argc, char **argv)
{
    const zelt::bench::OffscreenDatabases databases(argc, argv);
    // A database that did not open, or a failed fill, ends the run with exit code 1.
    if (!databases.isOpen() || !fill())
        return 1;
    // Declared before the window, so the network status stays overridden for the window's whole
    // life.
    const zelt::platform::ScopedNetworkStatusOverride network{true};
    auto window = std::make_unique<WMain>();
    zelt::bench::showWithPagesFilled(*window);

    auto *list = window->control<QComboBox>(QStringLiteral("Tab2PMMailingList"));
    auto *language = window->control<QComboBox>(QStringLiteral("Tab2PMMailingLanguage"));
    // A language is chosen before the loop, so every list change is counted with a language set.
    language->setCurrentIndex(0);
    QList<double> counts;
    // Each change of row is timed on its own. setCurrentIndex does its work before it returns, so
    // the measured span covers the recount.
    for (int row = 0; row < list->count(); ++row) {
        QElapsedTimer clock;
        clock.start();
        list->setCurrentIndex(row);
        counts.append(clock.nsecsElapsed() / 1e6);
    }
    report("recipient count on a list change", counts);

    auto *html = window->control<QPlainTextEdit>(QStringLiteral("Tab2TAMessageBodyHTML"));
    QString body;
    // Adds lines of 99 'h' plus a newline, 100 characters each, until the body reaches 1,048,576
    // characters: 10486 lines, or 1,048,600 characters.
    while (body.size() < 1024 * 1024)
        body += QString(99, QLatin1Char('h')) + QLatin1Char('\n');
    html->setPlainText(body);
    QList<double> baseline;
    {
        // The same keystroke in a plain text area without any handler, for comparison.
        QPlainTextEdit bare;
        bare.setPlainText(body);
        // Shown so the key clicks reach a visible widget, as they do in the window. The widget is
        // destroyed at the end of the block.
        bare.show();
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(&bare, Qt::Key_A);
            baseline.append(clock.nsecsElapsed() / 1e6);
        }
    }
    report("keystroke in a bare 1 MB text area", baseline);
    QList<double> keys;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer clock;
        clock.start();
        // The same 50 clicks as the baseline, so the difference is the cost of the body's
        // handlers.
        QTest::keyClick(html, Qt::Key_A);
        keys.append(clock.nsecsElapsed() / 1e6);
    }
    report("keystroke in a 1 MB HTML body", keys);

    // Four files of 5 MB each, 20 MB in all. Each is added through a short-lived AttachmentList
    // built on the window's attachment list box and the NewMailing/Attachments folder.
    QTemporaryDir files;
    for (int i = 0; i < 4; ++i) {
        QFile file(files.filePath(QStringLiteral("part%1.bin").arg(i)));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(5 * 1024 * 1024, char('a' + i)));
        file.close();
        zelt::ui::AttachmentList(window->control<zelt::ui::ListBox>(QStringLiteral("Tab2LBAttachments")),
                                 zelt::platform::workspaceFolder() + QStringLiteral("/NewMailing/Attachments"),
                                 window.get())
            .addFile(file.fileName());
    }
    auto &config = App::ConfigDetails();
    for (const char *key : {"SystemMailAccountAddress", "AdminEMailAddress"})
        config.set(QLatin1String(key), QStringLiteral("owner@example.org"));
    // Port 1 on the loopback address, which the header describes as a closed port, so the worker
    // ends soon after it starts.
    config.set(QStringLiteral("SMTPServerAddress"), QStringLiteral("127.0.0.1"));
    config.set(QStringLiteral("SMTPPort"), QStringLiteral("1"));
    config.set(QStringLiteral("SMTPUserName"), QStringLiteral("u"));
    config.set(QStringLiteral("SMTPPassword"), QStringLiteral("p"));
    window->control<QLineEdit>(QStringLiteral("Tab2TFSubject"))->setText(QStringLiteral("Subject"));
    list->setCurrentIndex(0);
    auto *send = window->control<QAbstractButton>(QStringLiteral("Tab2BBRedidazAend"));
    // The subject and list are set first; if Send is still disabled, no timing would mean
    // anything, so the run stops with exit code 1.
    if (!send->isEnabled()) {
        std::fprintf(stderr, "Send is not enabled\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    // Only the time until click() returns is counted, that is, the GUI thread's part.
    send->click();
    report("press of Send with 20 MB to the worker's start", {clock.nsecsElapsed() / 1e6});
    // Waits up to 60000 ms for the worker before the window is destroyed.
    window->sendEngine().waitForWorker(60000);
    window.reset();
    return 0;
}
