#pragma once

#include <string>
#include <vector>

// Where the workspace files live: $XDG_STATE_HOME/orrery, or
// ~/.local/state/orrery when XDG_STATE_HOME is unset or not absolute.
std::string WorkspaceFolder();
// Makes the folder (mode 700; an existing one is made 700 too) and its parents.
bool MakeWorkspaceFolder(const std::string& folder, std::string* whyNot);

// A workspace file this program holds: an exclusive lock on it, which the
// system drops when the program ends in any way. Moves, never copies.
class HeldWorkspace {
public:
    HeldWorkspace() = default;
    HeldWorkspace(std::string path, int fd) : path(std::move(path)), fd(fd) {}
    ~HeldWorkspace() { Release(); }
    HeldWorkspace(HeldWorkspace&& other) noexcept;
    HeldWorkspace& operator=(HeldWorkspace&& other) noexcept;
    HeldWorkspace(const HeldWorkspace&) = delete;
    HeldWorkspace& operator=(const HeldWorkspace&) = delete;

    const std::string& Path() const { return path; }
    bool Held() const { return fd >= 0; }
    void Release();
    // Deletes the file (and a journal beside it), then releases it.
    void Remove();

private:
    std::string path;
    int fd = -1;
};

// A new workspace file of this program's own in the folder, held: made under
// a name no other program looks at, locked, then given its name. Not held on
// failure, with the reason.
HeldWorkspace MakeOwnWorkspace(const std::string& folder, std::string* whyNot);

// The folder's workspace files that no running program holds.
struct FreeWorkspaces {
    std::vector<HeldWorkspace> files;  // oldest first, each with tabs
    int tabCount = 0;
    // Files that could not be read: each kept aside under a new name, with
    // what to tell the user ("... kept as ...").
    std::vector<std::string> damaged;
};

// Takes every free workspace file of the folder: those with tabs are held
// (so no other program starting now offers them too), empty ones are
// deleted, unreadable ones renamed aside (never deleted) and told of.
FreeWorkspaces TakeFreeWorkspaces(const std::string& folder);
