// The HTML body tools on large bodies: the table snippet of a 100 x 100 table built and inserted into
// the middle of a 1 MB body as one edit; a 5 MB HTML file read, decoded and put into a body.
#include "filled_databases_main.h"

#include "ui/common/controls.h"
#include "ui/html/global_gui.h"
#include "ui/html/html_file.h"
#include "ui/html/html_snippets.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>

#include <benchmark/benchmark.h>

namespace {

// Appends the same ASCII paragraph line until the text holds at least the requested number of
// characters. The result can run past that number by up to one line, and its UTF-8 form has the
// same length because every character is ASCII.
QString body(qsizetype bytes)
{
    QString text;
    const QString line = QStringLiteral("<p>Some paragraph of the mailing, with a few words in it.</p>\n");
    while (text.size() < bytes)
        text += line;
    return text;
}

void TableIntoOneMegabyteBody(benchmark::State &state)
{
    zelt::ui::TextArea area;
    const QString start = body(1024 * 1024);
    for (auto _ : state) {
        // The area gets back the same 1 MB text with the cursor at its middle while the timer is
        // paused, so each round times only building the table and inserting it.
        state.PauseTiming();
        area.setPlainText(start);
        QTextCursor middle = area.textCursor();
        middle.setPosition(int(start.size() / 2));
        area.setTextCursor(middle);
        state.ResumeTiming();
        const auto table = zelt::ui::html::tableSnippet({QStringLiteral("100"), QStringLiteral("100"),
                                                         QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")});
        zelt::ui::html::insertAtSelection(&area, *table);
        // Events queued by the edit are handled inside the timed part, so their cost counts toward
        // the round.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(TableIntoOneMegabyteBody)->Unit(benchmark::kMillisecond);

void ImportFiveMegabyteFile(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("big.html"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(body(5 * 1024 * 1024).toUtf8());
    }
    zelt::ui::TextArea area;
    for (auto _ : state) {
        state.PauseTiming();
        area.clear();
        state.ResumeTiming();
        const zelt::ui::html::HtmlFile file = zelt::ui::html::readHtmlFile(path);
        // The cursor selects the whole document, so one insertText replaces whatever the area
        // holds in a single edit.
        QTextCursor all(area.document());
        all.select(QTextCursor::Document);
        all.insertText(file.text);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(ImportFiveMegabyteFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The platform choice comes before the QApplication is constructed, in the same order
    // OffscreenDatabases keeps by declaring its Platform member ahead of m_application.
    zelt::bench::useOffscreenPlatform();
    QApplication application(argc, argv);
    zelt::bench::runBenchmarks(argc, argv);
    return 0;
}
