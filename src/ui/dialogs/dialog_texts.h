#pragma once

#include "texts/localized.h"

#include <QString>

// A window's own localized constant as a static member: Name() looks up "Window.Name" in the current
// language, with the English default otherwise.
#define ZELT_WINDOW_TEXT(Window, Name, English)                                                              \
    static QString Name(const QString &language = QString())                                               \
    {                                                                                                        \
        return zelt::texts::lookup(#Window, #Window "." #Name, English, language);                           \
    }
