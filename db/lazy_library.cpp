/*
 * Opens a shared library and ends the process with a message when that fails.
 */
#include "db/lazy_library.h"

#include <cstdio>
#include <cstdlib>

void LazyLibrary::ExitForMissing(const char* file, const char* why)
{
    std::fprintf(stderr, "orrery: cannot load %s: %s\n", file, why ? why : "unknown error");
    // Skips atexit handlers and static destructors.
    std::_Exit(127);
}

LazyLibrary::LazyLibrary(const char* file) : file(file), handle(dlopen(file, RTLD_NOW | RTLD_GLOBAL))
{
    if (!handle)
        ExitForMissing(file, dlerror());
}
