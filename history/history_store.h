#pragma once

#include <string>
#include <vector>

#include "history/history_entry.h"

struct sqlite3;

// The history file: one SQLite database in WAL mode, with a full-text index
// over the texts. Several programs may write it at once. Not thread-safe:
// each thread opens its own store.
class HistoryStore {
public:
    HistoryStore() = default;
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Opens (and makes, when missing, with mode 600) the file. False with a
    // reason in Error() when it cannot be read or written: read-only, not a
    // database, locked for longer than the wait.
    bool Open(const std::string& path);
    // Opens an existing file for searching only, waiting little for a
    // writer: the window's thread reads through this.
    bool OpenForReading(const std::string& path);
    bool IsOpen() const { return db != nullptr; }
    const std::string& Error() const { return error; }

    // Adds the entry (its text redacted first) and drops the oldest entries
    // beyond the limit. False, with Error(), when it could not be written.
    bool Add(const HistoryEntry& entry);
    void SetLimit(long long entries) { limit = entries; }

    // The newest entries first, at most `most`; with a search text only those
    // whose text holds every word of it (as word prefixes).
    std::vector<HistoryEntry> Search(const std::string& words, const HistoryFilter& filter,
                                     int most) const;
    long long Count() const;

private:
    bool Exec(const char* sql);
    // Switches the open file to WAL and makes the tables: SQLITE_OK or why not.
    int SetUp();
    void Fail(const std::string& what);

    sqlite3* db = nullptr;
    std::string error;
    long long limit = 100000;
    long long addsSinceTrim = 0;
};

// The full-text query for a search text: each word as a quoted prefix term,
// all required; "" for a text without words.
std::string HistoryMatchQuery(const std::string& words);

// $XDG_DATA_HOME/orrery/history.sqlite, or ~/.local/share/... without it.
std::string DefaultHistoryPath();
// Makes the file's folder (and its parents) when missing; the folder itself
// gets mode 700. False with a reason when it cannot be made.
bool MakeHistoryFolder(const std::string& path, std::string* whyNot);
