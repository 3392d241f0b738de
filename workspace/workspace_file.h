#pragma once

#include <string>
#include <vector>

#include "workspace/tab_state.h"

struct sqlite3;

// A workspace file: one SQLite database holding one row per open tab.
class WorkspaceFile {
public:
    WorkspaceFile() = default;
    ~WorkspaceFile();
    WorkspaceFile(const WorkspaceFile&) = delete;
    WorkspaceFile& operator=(const WorkspaceFile&) = delete;

    // Opens (making it, mode 600, when missing) the file for writing.
    bool Open(const std::string& path, std::string* whyNot);
    // Writes the change in one transaction, synced to the disk before it
    // returns: the changed tabs (a tab without text keeps the text it has in
    // the file), positions from the order, and no row for a tab not in it.
    bool Write(const WorkspaceChange& change, std::string* whyNot);

private:
    sqlite3* db = nullptr;
};

// Reads every tab of the file in order, text included. False when the file
// cannot be read as a workspace (damaged, not a workspace, or of a newer
// format), with the reason.
bool ReadWorkspaceTabs(const std::string& path, std::vector<TabState>& tabs, std::string* whyNot);
// The number of tabs, without reading their texts; -1 when the file cannot be
// read as a workspace.
int CountWorkspaceTabs(const std::string& path, std::string* whyNot);
