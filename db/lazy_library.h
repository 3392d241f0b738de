#pragma once

#include <dlfcn.h>

// A shared library the program loads when it first needs it instead of
// linking it. A library or function that cannot be found ends the program,
// as the dynamic linker would have at start: the installation is broken.

// Opens the library with its symbols global (as if linked: its own plugins
// take them from there).
void* OpenLibraryOrExit(const char* file);

[[noreturn]] void ExitForMissingLibrary(const char* file, const char* why);

template <typename Fn>
void ResolveOrExit(void* library, const char* file, Fn& fn, const char* name)
{
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    if (!fn)
        ExitForMissingLibrary(file, dlerror());
}
