#pragma once

#include <dlfcn.h>

// A shared library the program loads when it first needs it instead of
// linking it. A library or function that cannot be found ends the program,
// as the dynamic linker would have at start: the installation is broken.
class LazyLibrary {
public:
    // Opens the library with its symbols global (as if linked: its own
    // plugins take them from there). Loaded for good.
    explicit LazyLibrary(const char* file);

    template <typename Fn>
    void Resolve(Fn& fn, const char* name) const
    {
        fn = reinterpret_cast<Fn>(dlsym(handle, name));
        if (!fn)
            ExitForMissing(file, dlerror());
    }

private:
    [[noreturn]] static void ExitForMissing(const char* file, const char* why);

    const char* file;
    void* handle;
};
