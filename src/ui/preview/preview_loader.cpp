#include "ui/preview/preview_loader.h"

#include "app/app.h"
#include "app/menu_bar_main.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

namespace zelt::ui {
namespace {

using ShowPreview = void (*)(const QStringList &texts, MenuBarMain &menuBar);

// The preview library's entry, loaded once; nullptr (logged) when it cannot be loaded.
ShowPreview previewEntry(const QString &libraryPath)
{
    static QString loadedFrom;
    static ShowPreview entry = nullptr;
    if (entry && loadedFrom == libraryPath)
        return entry;
    QLibrary library(libraryPath);
    // Every symbol is resolved now, so a library that does not fit fails here and not in the middle of
    // a preview.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    entry = reinterpret_cast<ShowPreview>(library.resolve("zeltShowPreview"));
    if (!entry) {
        MyLog::AddEntry(QStringLiteral("Error"),
                        QStringLiteral("WPreviewHTML.Load: the HTML preview cannot be opened: ") +
                            library.errorString(),
                        true);
        return nullptr;
    }
    // The library stays loaded to the end of the process: its windows and the web engine live on.
    loadedFrom = libraryPath;
    return entry;
}

} // namespace

QString previewLibraryPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(ZELT_PREVIEW_LIBRARY_NAME));
}

void RegisterPreviewWindowOnDemand(const QString &libraryPath)
{
    App::SetWindowTextsOpener(QStringLiteral("WPreviewHTML"), [libraryPath](const QStringList &texts) {
        if (const ShowPreview show = previewEntry(libraryPath))
            show(texts, MenuBarMain::instance());
    });
}

} // namespace zelt::ui
