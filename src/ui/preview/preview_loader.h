#pragma once

#include <QString>

// The HTML preview outside the executable: the web engine's libraries are large and slow to load, and
// only the preview uses them, so the preview window lives in a library of its own (the preview
// library) that is loaded when the first preview opens.
namespace zelt::ui {

// The preview library beside the running executable.
QString previewLibraryPath();

// Registers "WPreviewHTML" (texts: subject, HTML) with the application core: the first preview loads
// the library at libraryPath and every preview opens through it. A library that cannot be loaded is
// logged as an error and shown; the preview then does not open.
void RegisterPreviewWindowOnDemand(const QString &libraryPath = previewLibraryPath());

} // namespace zelt::ui
