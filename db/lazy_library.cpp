#include "db/lazy_library.h"

#include <cstdio>
#include <cstdlib>

void ExitForMissingLibrary(const char* file, const char* why)
{
    std::fprintf(stderr, "orrery: cannot load %s: %s\n", file, why ? why : "unknown error");
    std::_Exit(127);
}

void* OpenLibraryOrExit(const char* file)
{
    void* library = dlopen(file, RTLD_NOW | RTLD_GLOBAL);
    if (!library)
        ExitForMissingLibrary(file, dlerror());
    return library;
}
