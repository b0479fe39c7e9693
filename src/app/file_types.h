#pragma once

#include <QString>

// The file types the system's file dialogs offer.
namespace FTHTML {

// The file-dialog filter that admits only HTML files (names ending in ".htm" or ".html").
inline QString All()
{
    return QStringLiteral("HTML (*.htm *.html)");
}

} // namespace FTHTML
