#include "workspace/workspace_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "history/sqlite_statement.h"

namespace {

// PRAGMA user_version of the files this program writes; a file of a later
// version is not read (its rows may mean something else).
constexpr int formatVersion = 1;
constexpr int busyMilliseconds = 2000;

const char* const schemaSql =
    "CREATE TABLE IF NOT EXISTS tabs("
    " id INTEGER PRIMARY KEY, position INTEGER NOT NULL, caption TEXT NOT NULL, text BLOB NOT NULL,"
    " caret INTEGER NOT NULL, anchor INTEGER NOT NULL, first_line INTEGER NOT NULL,"
    " x_offset INTEGER NOT NULL, file_path TEXT NOT NULL, modified INTEGER NOT NULL,"
    " current_db TEXT NOT NULL, profile TEXT NOT NULL, host TEXT NOT NULL, port INTEGER NOT NULL,"
    " user TEXT NOT NULL, db TEXT NOT NULL, tls_mode INTEGER NOT NULL, tls_ca TEXT NOT NULL,"
    " ssh_destination TEXT NOT NULL, ssh_jump TEXT NOT NULL, ssh_identity TEXT NOT NULL,"
    " environment INTEGER NOT NULL, environment_colour TEXT NOT NULL, read_only INTEGER NOT NULL,"
    " guard_updates INTEGER NOT NULL, safe_updates INTEGER NOT NULL, manual_commit INTEGER NOT NULL,"
    " one_session INTEGER NOT NULL, link_group INTEGER NOT NULL, file_stamped INTEGER NOT NULL,"
    " file_size INTEGER NOT NULL, file_mtime_s INTEGER NOT NULL, file_mtime_ns INTEGER NOT NULL,"
    " file_device INTEGER NOT NULL, file_inode INTEGER NOT NULL, file_encoding INTEGER NOT NULL);"
    "PRAGMA user_version = 1;";

// Every column but id and text, in the order of the statements below.
const char* const stateColumns =
    "position, caption, caret, anchor, first_line, x_offset, file_path, modified, current_db,"
    " profile, host, port, user, db, tls_mode, tls_ca, ssh_destination, ssh_jump, ssh_identity,"
    " environment, environment_colour, read_only, guard_updates, safe_updates, manual_commit,"
    " one_session, link_group, file_stamped, file_size, file_mtime_s, file_mtime_ns, file_device,"
    " file_inode, file_encoding";
constexpr int stateColumnCount = 34;

using Statement = SqliteStatement;

std::string Text(sqlite3_stmt* stmt, int column)
{
    const void* bytes = sqlite3_column_blob(stmt, column);
    const int length = sqlite3_column_bytes(stmt, column);
    return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(length)) : std::string();
}

void BindText(sqlite3_stmt* stmt, int index, const std::string& text)
{
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Binds the state columns from index first on; returns the next index.
int BindState(sqlite3_stmt* stmt, int first, const TabState& tab, int position)
{
    int i = first;
    sqlite3_bind_int(stmt, i++, position);
    BindText(stmt, i++, tab.caption);
    sqlite3_bind_int(stmt, i++, tab.caret);
    sqlite3_bind_int(stmt, i++, tab.anchor);
    sqlite3_bind_int(stmt, i++, tab.firstLine);
    sqlite3_bind_int(stmt, i++, tab.xOffset);
    BindText(stmt, i++, tab.filePath);
    sqlite3_bind_int(stmt, i++, tab.modified ? 1 : 0);
    BindText(stmt, i++, tab.currentDatabase);
    const TabLink& link = tab.link;
    BindText(stmt, i++, link.profile);
    BindText(stmt, i++, link.host);
    sqlite3_bind_int64(stmt, i++, link.port);
    BindText(stmt, i++, link.user);
    BindText(stmt, i++, link.database);
    sqlite3_bind_int(stmt, i++, static_cast<int>(link.tlsMode));
    BindText(stmt, i++, link.tlsCa);
    BindText(stmt, i++, link.sshDestination);
    BindText(stmt, i++, link.sshJump);
    BindText(stmt, i++, link.sshIdentity);
    const SessionSettings& settings = link.settings;
    sqlite3_bind_int(stmt, i++, static_cast<int>(settings.environment));
    BindText(stmt, i++, settings.environmentColour);
    sqlite3_bind_int(stmt, i++, settings.readOnly ? 1 : 0);
    sqlite3_bind_int(stmt, i++, settings.guardUpdates ? 1 : 0);
    sqlite3_bind_int(stmt, i++, settings.safeUpdates ? 1 : 0);
    sqlite3_bind_int(stmt, i++, settings.manualCommit ? 1 : 0);
    sqlite3_bind_int(stmt, i++, settings.oneSession ? 1 : 0);
    sqlite3_bind_int64(stmt, i++, link.group);
    sqlite3_bind_int(stmt, i++, tab.fileStamped ? 1 : 0);
    sqlite3_bind_int64(stmt, i++, tab.fileSize);
    sqlite3_bind_int64(stmt, i++, tab.fileModifiedSeconds);
    sqlite3_bind_int64(stmt, i++, tab.fileModifiedNanoseconds);
    sqlite3_bind_int64(stmt, i++, tab.fileDevice);
    sqlite3_bind_int64(stmt, i++, tab.fileInode);
    sqlite3_bind_int(stmt, i++, tab.fileEncoding);
    return i;
}

// The state columns from index first on (position skipped).
void ReadState(sqlite3_stmt* stmt, int first, TabState& tab)
{
    int i = first + 1;
    tab.caption = Text(stmt, i++);
    tab.caret = sqlite3_column_int(stmt, i++);
    tab.anchor = sqlite3_column_int(stmt, i++);
    tab.firstLine = sqlite3_column_int(stmt, i++);
    tab.xOffset = sqlite3_column_int(stmt, i++);
    tab.filePath = Text(stmt, i++);
    tab.modified = sqlite3_column_int(stmt, i++) != 0;
    tab.currentDatabase = Text(stmt, i++);
    TabLink& link = tab.link;
    link.profile = Text(stmt, i++);
    link.host = Text(stmt, i++);
    link.port = static_cast<unsigned int>(sqlite3_column_int64(stmt, i++));
    link.user = Text(stmt, i++);
    link.database = Text(stmt, i++);
    const int tls = sqlite3_column_int(stmt, i++);
    // A mode this program does not know is read as the strictest it has
    // without a CA file, as the profile file reads one.
    link.tlsMode = tls >= 0 && tls <= static_cast<int>(TlsMode::Verified) ? static_cast<TlsMode>(tls)
                                                                            : TlsMode::Required;
    link.tlsCa = Text(stmt, i++);
    link.sshDestination = Text(stmt, i++);
    link.sshJump = Text(stmt, i++);
    link.sshIdentity = Text(stmt, i++);
    SessionSettings& settings = link.settings;
    const int environment = sqlite3_column_int(stmt, i++);
    settings.environment = environment >= 0 && environment <= static_cast<int>(Environment::Production)
                               ? static_cast<Environment>(environment)
                               : Environment::None;
    settings.environmentColour = Text(stmt, i++);
    settings.readOnly = sqlite3_column_int(stmt, i++) != 0;
    settings.guardUpdates = sqlite3_column_int(stmt, i++) != 0;
    settings.safeUpdates = sqlite3_column_int(stmt, i++) != 0;
    settings.manualCommit = sqlite3_column_int(stmt, i++) != 0;
    settings.oneSession = sqlite3_column_int(stmt, i++) != 0;
    link.group = sqlite3_column_int64(stmt, i++);
    tab.fileStamped = sqlite3_column_int(stmt, i++) != 0;
    tab.fileSize = sqlite3_column_int64(stmt, i++);
    tab.fileModifiedSeconds = sqlite3_column_int64(stmt, i++);
    tab.fileModifiedNanoseconds = sqlite3_column_int64(stmt, i++);
    tab.fileDevice = sqlite3_column_int64(stmt, i++);
    tab.fileInode = sqlite3_column_int64(stmt, i++);
    tab.fileEncoding = sqlite3_column_int(stmt, i++);
}

std::string Error(sqlite3* db, const std::string& path)
{
    return path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

bool Exec(sqlite3* db, const char* sql, std::string* whyNot)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (whyNot)
        *whyNot = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// Opens the file read-only and checks it is a whole workspace of a format
// this program reads. Null, with the reason, otherwise.
sqlite3* OpenForReading(const std::string& path, std::string* whyNot)
{
    sqlite3* db = nullptr;
    // Read-write: a journal left by a write that never finished is rolled
    // back first (a read-only open could not), so the last whole write is read.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        if (whyNot)
            *whyNot = Error(db, path);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, busyMilliseconds);
    std::string why;
    {
        Statement check(db, "PRAGMA quick_check");
        if (!check.stmt || sqlite3_step(check.stmt) != SQLITE_ROW)
            why = sqlite3_errmsg(db);
        else if (Text(check.stmt, 0) != "ok")
            why = "damaged (" + Text(check.stmt, 0) + ")";
    }
    if (why.empty()) {
        Statement version(db, "PRAGMA user_version");
        const int found = version.stmt && sqlite3_step(version.stmt) == SQLITE_ROW
                              ? sqlite3_column_int(version.stmt, 0)
                              : -1;
        if (found > formatVersion)
            why = "written by a later version of Orrery";
        else if (found != formatVersion)
            why = "not a workspace";
    }
    if (why.empty()) {
        Statement columns(db, std::string("SELECT id, text, ") + stateColumns + " FROM tabs LIMIT 0");
        if (!columns.stmt)
            why = "not a workspace (" + std::string(sqlite3_errmsg(db)) + ")";
    }
    if (why.empty())
        return db;
    if (whyNot)
        *whyNot = path + ": " + why;
    sqlite3_close_v2(db);
    return nullptr;
}

}  // namespace

WorkspaceFile::~WorkspaceFile()
{
    sqlite3_close_v2(db);
}

bool WorkspaceFile::Open(const std::string& path, std::string* whyNot)
{
    // Made private before SQLite opens it; the journal takes the same mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        if (whyNot)
            *whyNot = Error(db, path);
        sqlite3_close_v2(db);
        db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db, busyMilliseconds);
    // Every commit on the disk before the next change is taken: a power cut
    // loses at most the changes of the last moment.
    if (!Exec(db, "PRAGMA synchronous = FULL", whyNot) || !Exec(db, schemaSql, whyNot)) {
        sqlite3_close_v2(db);
        db = nullptr;
        return false;
    }
    return true;
}

bool WorkspaceFile::Write(const WorkspaceChange& change, std::string* whyNot)
{
    if (!db) {
        if (whyNot)
            *whyNot = "the workspace file is not open";
        return false;
    }
    if (!Exec(db, "BEGIN IMMEDIATE", whyNot))
        return false;
    auto positionOf = [&change](long long id) {
        for (std::size_t i = 0; i < change.order.size(); ++i)
            if (change.order[i] == id)
                return static_cast<int>(i);
        return -1;
    };
    std::string placeholders;
    for (int i = 0; i < stateColumnCount; ++i)
        placeholders += i ? ", ?" : "?";
    Statement replace(db, std::string("INSERT OR REPLACE INTO tabs(id, text, ") + stateColumns +
                              ") VALUES (?, ?, " + placeholders + ")");
    std::string assignments;
    {
        std::string columns = stateColumns;
        std::size_t start = 0;
        while (start < columns.size()) {
            std::size_t comma = columns.find(',', start);
            if (comma == std::string::npos)
                comma = columns.size();
            std::string name = columns.substr(start, comma - start);
            name.erase(0, name.find_first_not_of(' '));
            assignments += (assignments.empty() ? "" : ", ") + name + " = ?";
            start = comma + 1;
        }
    }
    Statement update(db, "UPDATE tabs SET " + assignments + " WHERE id = ?");
    Statement place(db, "UPDATE tabs SET position = ? WHERE id = ?");
    bool ok = replace.stmt && update.stmt && place.stmt;
    for (const TabState& tab : change.changed) {
        if (!ok)
            break;
        const int position = positionOf(tab.id);
        if (position < 0)
            continue;
        sqlite3_stmt* stmt = tab.withText ? replace.stmt : update.stmt;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (tab.withText) {
            sqlite3_bind_int64(stmt, 1, tab.id);
            sqlite3_bind_blob(stmt, 2, tab.text.data(), static_cast<int>(tab.text.size()), SQLITE_STATIC);
            BindState(stmt, 3, tab, position);
        } else {
            const int next = BindState(stmt, 1, tab, position);
            sqlite3_bind_int64(stmt, next, tab.id);
        }
        ok = sqlite3_step(stmt) == SQLITE_DONE;
    }
    std::string kept;
    for (std::size_t i = 0; ok && i < change.order.size(); ++i) {
        sqlite3_reset(place.stmt);
        sqlite3_bind_int(place.stmt, 1, static_cast<int>(i));
        sqlite3_bind_int64(place.stmt, 2, change.order[i]);
        ok = sqlite3_step(place.stmt) == SQLITE_DONE;
        kept += (i ? "," : "") + std::to_string(change.order[i]);
    }
    if (ok) {
        const std::string drop = "DELETE FROM tabs WHERE id NOT IN (" + kept + ")";
        ok = Exec(db, drop.c_str(), whyNot);
    } else if (whyNot) {
        *whyNot = sqlite3_errmsg(db);
    }
    if (ok)
        return Exec(db, "COMMIT", whyNot);
    Exec(db, "ROLLBACK", nullptr);
    return false;
}

bool ReadWorkspaceTabs(const std::string& path, std::vector<TabState>& tabs, std::string* whyNot)
{
    sqlite3* db = OpenForReading(path, whyNot);
    if (!db)
        return false;
    bool ok = false;
    {
        Statement rows(db, std::string("SELECT id, text, ") + stateColumns + " FROM tabs ORDER BY position, id");
        int step = SQLITE_ERROR;
        while (rows.stmt && (step = sqlite3_step(rows.stmt)) == SQLITE_ROW) {
            TabState tab;
            tab.id = sqlite3_column_int64(rows.stmt, 0);
            tab.text = Text(rows.stmt, 1);
            ReadState(rows.stmt, 2, tab);
            tabs.push_back(std::move(tab));
        }
        ok = step == SQLITE_DONE;
        if (!ok && whyNot)
            *whyNot = Error(db, path);
    }
    sqlite3_close_v2(db);
    return ok;
}

int CountWorkspaceTabs(const std::string& path, std::string* whyNot)
{
    sqlite3* db = OpenForReading(path, whyNot);
    if (!db)
        return -1;
    int count = -1;
    {
        Statement rows(db, "SELECT count(*) FROM tabs");
        if (rows.stmt && sqlite3_step(rows.stmt) == SQLITE_ROW)
            count = sqlite3_column_int(rows.stmt, 0);
        else if (whyNot)
            *whyNot = Error(db, path);
    }
    sqlite3_close_v2(db);
    return count;
}
