#pragma once

#include <string>
#include <vector>

#include "db/session_settings.h"
#include "db/tls_settings.h"

// The connection a tab belongs to, as the workspace keeps it: what it takes
// to connect again, never the password.
struct TabLink {
    // The saved profile the connection was opened from; "" for a typed one.
    std::string profile;
    std::string host;
    unsigned int port = 0;
    std::string user;
    std::string database;  // the default database it was opened with
    TlsMode tlsMode = TlsMode::Off;
    std::string tlsCa;
    std::string sshDestination;
    std::string sshJump;
    std::string sshIdentity;
    SessionSettings settings;
    // Tabs of one connection share it; only equality counts.
    long long group = 0;

    bool SameServer(const TabLink& other) const
    {
        return host == other.host && port == other.port && user == other.user &&
               sshDestination == other.sshDestination && sshJump == other.sshJump &&
               sshIdentity == other.sshIdentity;
    }
};

// One editor tab as the workspace keeps it. Positions are the editor's own
// (bytes of its UTF-8 text); the text is the editor's bytes as they are.
struct TabState {
    long long id = 0;  // the tab's key in the file, for this program's run
    std::string caption;
    std::string text;
    bool withText = true;  // false: the file's text for the tab stands
    int caret = 0;
    int anchor = 0;
    int firstLine = 0;
    int xOffset = 0;
    std::string filePath;   // "" for a tab without a file
    bool modified = false;  // the text differs from the file (or, without one, is unsaved)
    // The file as the tab last read or wrote it (so that a change by another
    // program since is noticed), and the encoding it is written back in.
    bool fileStamped = false;
    long long fileSize = 0;
    long long fileModifiedSeconds = 0;
    long long fileModifiedNanoseconds = 0;
    long long fileDevice = 0;
    long long fileInode = 0;
    int fileEncoding = 0;
    std::string currentDatabase;
    TabLink link;
};

// What changed since the last hand-over: the tabs whose state changed, and
// the ids of every open tab in order (a tab missing from it was closed).
struct WorkspaceChange {
    std::vector<TabState> changed;
    std::vector<long long> order;
};
