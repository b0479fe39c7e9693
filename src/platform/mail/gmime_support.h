#pragma once

// Internal to the mail adapter: what every user of GMime here needs.

#include <gmime/gmime.h>

#include <memory>
#include <mutex>

namespace zelt::platform::mail {

// Initialises GMime once per process, whichever thread gets there first.
inline void ensureGMimeInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

template <typename T> struct GObjectDeleter
{
    void operator()(T *object) const
    {
        if (object)
            g_object_unref(object);
    }
};
// Owns one reference to a GObject.
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

} // namespace zelt::platform::mail
