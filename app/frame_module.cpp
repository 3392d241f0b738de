#include "app/frame_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include <wx/string.h>

namespace {

using CreateMainFrameFunction = wxFrame* (*)(DbSession*);

std::string ProgramDir()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    const std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

// Where the module is looked for, in order, for a program in `programDir`:
// beside it (the build folder), then where it is installed.
std::vector<std::string> FrameModuleCandidates(const std::string& programDir)
{
    // The installed place, relative to the program's folder ("../lib/...").
    std::string installedDir = programDir;
    std::string relative = ORRERY_FRAME_MODULE_FROM_PROGRAM;
    while (relative.compare(0, 3, "../") == 0) {
        installedDir = installedDir.substr(0, installedDir.rfind('/'));
        relative.erase(0, 3);
    }
    return {programDir + "/" ORRERY_FRAME_MODULE, installedDir + "/" + relative + "/" ORRERY_FRAME_MODULE};
}

}  // namespace

wxFrame* CreateMainFrameFromModule(DbSession* dbSession, wxString* why)
{
    // Loaded for good: the main window and its classes live until the end.
    static void* module = nullptr;
    if (!module) {
        const std::vector<std::string> candidates = FrameModuleCandidates(ProgramDir());
        for (const std::string& path : candidates) {
            if (access(path.c_str(), F_OK) != 0)
                continue;
            module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                *why = wxString::Format("The main window's module could not be loaded: %s",
                                        wxString::FromUTF8(dlerror()));
                return nullptr;
            }
            break;
        }
        if (!module) {
            *why = wxString::Format("The main window's module %s is missing (looked for %s and %s).",
                                    ORRERY_FRAME_MODULE, wxString::FromUTF8(candidates[0]),
                                    wxString::FromUTF8(candidates[1]));
            return nullptr;
        }
    }
    auto create = reinterpret_cast<CreateMainFrameFunction>(dlsym(module, mainFrameEntry));
    if (!create) {
        *why = wxString::Format("The main window's module has no %s.", mainFrameEntry);
        return nullptr;
    }
    return create(dbSession);
}
