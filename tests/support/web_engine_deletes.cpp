// Under the address sanitizer, in a test program that loads the HTML preview's web engine: the engine's
// own teardown of a page deletes objects of its own through a pointer to a smaller type, which the
// sanitizer's new/delete size check reports as a fault of the process. A sized delete whose size does not
// match its block, called from the engine's own code, is handed to the sanitizer without its size; every
// other sized delete, ours and Qt's included, and every one called from a handler of ours that the engine
// calls, keeps the check.
#if defined(__SANITIZE_ADDRESS__)

#include <cstddef>
#include <cstring>

#include <dlfcn.h>

// The sanitizer's allocator interface (GCC ships no header of it).
extern "C" {
int __sanitizer_get_ownership(const volatile void *block);
std::size_t __sanitizer_get_allocated_size(const volatile void *block);
}

namespace {

constexpr char kEngineLibrary[] = "libQt6WebEngineCore.so";

using SizedDelete = void (*)(void *, std::size_t) noexcept;
using UnsizedDelete = void (*)(void *) noexcept;

// The sanitizer's own operator of the given symbol, which this file's stands in front of.
template <typename Operator> Operator sanitizers(const char *symbol)
{
    return reinterpret_cast<Operator>(dlsym(RTLD_NEXT, symbol));
}

bool inEngine(const void *code)
{
    Dl_info info;
    return dladdr(code, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, kEngineLibrary);
}

// Deletes block of size, called from caller: without its size when the size is not the block's and the
// caller lies in the engine, else with it, which the sanitizer checks.
void deleteSized(void *block, std::size_t size, const void *caller, SizedDelete sized, UnsizedDelete unsized)
{
    if (block && __sanitizer_get_ownership(block) && __sanitizer_get_allocated_size(block) != size &&
        inEngine(caller)) {
        unsized(block);
        return;
    }
    sized(block, size);
}

UnsizedDelete unsizedDelete()
{
    static const auto unsized = sanitizers<UnsizedDelete>("_ZdlPv");
    return unsized;
}

UnsizedDelete unsizedArrayDelete()
{
    static const auto unsized = sanitizers<UnsizedDelete>("_ZdaPv");
    return unsized;
}

} // namespace

void operator delete(void *block) noexcept
{
    unsizedDelete()(block);
}

void operator delete[](void *block) noexcept
{
    unsizedArrayDelete()(block);
}

void operator delete(void *block, std::size_t size) noexcept
{
    static const auto sized = sanitizers<SizedDelete>("_ZdlPvm");
    deleteSized(block, size, __builtin_return_address(0), sized, unsizedDelete());
}

void operator delete[](void *block, std::size_t size) noexcept
{
    static const auto sized = sanitizers<SizedDelete>("_ZdaPvm");
    deleteSized(block, size, __builtin_return_address(0), sized, unsizedArrayDelete());
}

#endif
