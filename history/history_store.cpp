#include "history/history_store.h"

#include <cctype>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "history/password_redaction.h"
#include "history/sqlite_statement.h"

namespace {

// How long a writer waits for another program's write to end.
constexpr int busyMilliseconds = 5000;
// How long the window's thread waits for one.
constexpr int readerBusyMilliseconds = 200;

const char* const schemaSql =
    "CREATE TABLE IF NOT EXISTS history("
    " id INTEGER PRIMARY KEY, sql TEXT NOT NULL, host TEXT NOT NULL, port INTEGER NOT NULL,"
    " user TEXT NOT NULL, db TEXT NOT NULL, started INTEGER NOT NULL, duration INTEGER NOT NULL,"
    " rows INTEGER NOT NULL, error TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS history_link ON history(host, port, user, id);";

// The word index: the texts, and a token naming the entry's connection, so
// that a search within one connection is answered by the index alone (with
// a join on the table, a connection with few entries made a common word
// look up every entry). Short prefixes, the first keys typed, have indexes
// of their own. Contentless: the texts are in the table.
const char* const wordsSql =
    "DROP TRIGGER IF EXISTS history_added; DROP TRIGGER IF EXISTS history_dropped;"
    "DROP TABLE IF EXISTS history_text;"
    "CREATE VIRTUAL TABLE history_words USING fts5(sql, link, content='', prefix='1 2');"
    "INSERT INTO history_words(rowid, sql, link)"
    " SELECT id, sql, 'c' || hex(host || ':' || port || '@' || user) FROM history;"
    "CREATE TRIGGER history_words_added AFTER INSERT ON history BEGIN"
    " INSERT INTO history_words(rowid, sql, link)"
    " VALUES (new.id, new.sql, 'c' || hex(new.host || ':' || new.port || '@' || new.user)); END;"
    "CREATE TRIGGER history_words_dropped AFTER DELETE ON history BEGIN"
    " INSERT INTO history_words(history_words, rowid, sql, link)"
    " VALUES ('delete', old.id, old.sql, 'c' || hex(old.host || ':' || old.port || '@' || old.user)); END;";

using Statement = SqliteStatement;

std::string Column(sqlite3_stmt* stmt, int column)
{
    // SQLite's pointer lasts only until the next step or finalize, so the text is copied; SQL NULL
    // becomes "".
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

HistoryStore::~HistoryStore()
{
    sqlite3_close_v2(db);
}

namespace {

// The reason given for a failed step: plain words for a full disk.
std::string FailureReason(int sqliteCode, int systemErrno, const std::string& sqliteMessage)
{
    // SQLite says "disk I/O error" for a write the file system refused for
    // want of room (the shared-memory index, a sync), and "database or disk
    // is full" for the rest: both are the disk being full.
    const int primary = sqliteCode & 0xff;
    if (primary == SQLITE_FULL || (primary == SQLITE_IOERR && systemErrno == ENOSPC))
        return "the disk is full";
    if (primary == SQLITE_IOERR && systemErrno == EDQUOT)
        return "the disk quota is used up";
    return sqliteMessage;
}

}  // namespace

void HistoryStore::Fail(const std::string& what)
{
    error = what;
    if (db) {
        const char* message = sqlite3_errmsg(db);
        const std::string reason = FailureReason(sqlite3_extended_errcode(db), sqlite3_system_errno(db),
                                                  message ? message : "");
        if (!reason.empty())
            error += ": " + reason;
    }
    sqlite3_close_v2(db);
    db = nullptr;
}

bool HistoryStore::Exec(const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool HistoryStore::Open(const std::string& path)
{
    error.clear();
    // The history holds what the user ran: made readable by the user alone.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        Fail(path);
        return false;
    }
    sqlite3_busy_timeout(db, busyMilliseconds);
    if (sqlite3_db_readonly(db, "main") == 1) {
        Fail(path + ": the file is read-only");
        return false;
    }
    // Two programs making the file at once can meet in a lock neither waits
    // for (the switch to WAL, a read turning into a write): SQLite then says
    // "locked" at once. The set-up is tried again until the wait is over.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMilliseconds);
    for (;;) {
        const int result = SetUp();
        if (result == SQLITE_OK)
            return true;
        const int primary = result & 0xff;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() > giveUp) {
            Fail(path);
            return false;
        }
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int HistoryStore::SetUp()
{
    {
        Statement wal(db, "PRAGMA journal_mode=WAL");
        if (!wal.stmt)
            return sqlite3_errcode(db);
        const int stepped = sqlite3_step(wal.stmt);
        if (stepped != SQLITE_ROW)
            return stepped;
        if (Column(wal.stmt, 0) != "wal")
            return SQLITE_ERROR;
    }
    int result = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // In one transaction, so that of two programs opening a file at once
    // only the first makes (or fills) the index.
    if (result == SQLITE_OK)
        result = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_exec(db, schemaSql, nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) {
        Statement words(db, "SELECT 1 FROM sqlite_master WHERE name = 'history_words'");
        if (!words.stmt)
            return sqlite3_errcode(db);
        const int stepped = sqlite3_step(words.stmt);
        if (stepped == SQLITE_DONE)
            result = sqlite3_exec(db, wordsSql, nullptr, nullptr, nullptr);
        else if (stepped != SQLITE_ROW)
            result = stepped;
    }
    if (result == SQLITE_OK)
        result = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return result;
}

bool HistoryStore::OpenForReading(const std::string& path)
{
    error.clear();
    // Without the create flag a missing file is an error, and none is made. The open can succeed
    // before the tables exist; Search then fails to prepare its query and returns nothing.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        Fail(path);
        return false;
    }
    sqlite3_busy_timeout(db, readerBusyMilliseconds);
    return true;
}

bool HistoryStore::Add(const HistoryEntry& entry)
{
    if (!db)
        return false;
    Statement insert(db,
                     "INSERT INTO history(sql, host, port, user, db, started, duration, rows, error)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert.stmt) {
        Fail("history");
        return false;
    }
    const std::string sql = RedactPasswords(entry.sql);
    sqlite3_bind_text(insert.stmt, 1, sql.data(), static_cast<int>(sql.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.stmt, 2, entry.host.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert.stmt, 3, entry.port);
    sqlite3_bind_text(insert.stmt, 4, entry.user.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.stmt, 5, entry.database.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert.stmt, 6, entry.startedMs);
    sqlite3_bind_int64(insert.stmt, 7, entry.durationMs);
    sqlite3_bind_int64(insert.stmt, 8, entry.rows);
    // A server's syntax error quotes the statement, password and all.
    const std::string errorText = RedactPasswordsAbout(entry.error, entry.sql);
    sqlite3_bind_text(insert.stmt, 9, errorText.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(insert.stmt) != SQLITE_DONE) {
        Fail("history");
        return false;
    }
    const long long id = sqlite3_last_insert_rowid(db);
    Statement trim(db, "DELETE FROM history WHERE id <= ?");
    sqlite3_bind_int64(trim.stmt, 1, id - limit);
    if (!trim.stmt || sqlite3_step(trim.stmt) != SQLITE_DONE) {
        Fail("history");
        return false;
    }
    return true;
}

// Turns sel "a into "sel"* """a"*: a quote inside a word is doubled, and the star makes the word a
// prefix. Terms with a space between them must all match in FTS5.
std::string HistoryMatchQuery(const std::string& words)
{
    std::string query;
    std::size_t i = 0;
    while (i < words.size()) {
        while (i < words.size() && std::isspace(static_cast<unsigned char>(words[i])))
            ++i;
        const std::size_t begin = i;
        while (i < words.size() && !std::isspace(static_cast<unsigned char>(words[i])))
            ++i;
        // Only blanks were left after the last word.
        if (i == begin)
            break;
        // A quoted string is a phrase to the index: no operator or column
        // filter in the typed text can change the query.
        std::string term = "\"";
        for (std::size_t k = begin; k < i; ++k) {
            term += words[k];
            if (words[k] == '"')
                term += '"';
        }
        term += "\"*";
        if (!query.empty())
            query += ' ';
        query += term;
    }
    return query;
}

std::vector<HistoryEntry> HistoryStore::Search(const std::string& words, const HistoryFilter& filter,
                                               int most) const
{
    std::vector<HistoryEntry> entries;
    if (!db)
        return entries;
    const std::string match = HistoryMatchQuery(words);
    std::string sql =
        "SELECT h.id, h.sql, h.host, h.port, h.user, h.db, h.started, h.duration, h.rows, h.error FROM ";
    if (match.empty()) {
        sql += "history h";
        if (!filter.allConnections)
            sql += " WHERE h.host = ?2 AND h.port = ?3 AND h.user = ?4";
        sql += " ORDER BY h.id DESC LIMIT ?5";
    } else {
        sql += "history_words w JOIN history h ON h.id = w.rowid WHERE history_words MATCH ";
        if (filter.allConnections)
            sql += "'sql : (' || ?1 || ')'";
        else
            sql += "'link : c' || hex(?2 || ':' || ?3 || '@' || ?4) || ' AND sql : (' || ?1 || ')'";
        sql += " ORDER BY w.rowid DESC LIMIT ?5";
    }
    Statement select(db, sql);
    if (!select.stmt)
        return entries;
    if (!match.empty())
        sqlite3_bind_text(select.stmt, 1, match.c_str(), -1, SQLITE_TRANSIENT);
    if (!filter.allConnections) {
        sqlite3_bind_text(select.stmt, 2, filter.host.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(select.stmt, 3, filter.port);
        sqlite3_bind_text(select.stmt, 4, filter.user.c_str(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_bind_int(select.stmt, 5, most);
    while (sqlite3_step(select.stmt) == SQLITE_ROW) {
        HistoryEntry entry;
        entry.id = sqlite3_column_int64(select.stmt, 0);
        entry.sql = Column(select.stmt, 1);
        entry.host = Column(select.stmt, 2);
        entry.port = static_cast<unsigned int>(sqlite3_column_int64(select.stmt, 3));
        entry.user = Column(select.stmt, 4);
        entry.database = Column(select.stmt, 5);
        entry.startedMs = sqlite3_column_int64(select.stmt, 6);
        entry.durationMs = sqlite3_column_int64(select.stmt, 7);
        entry.rows = sqlite3_column_int64(select.stmt, 8);
        entry.error = Column(select.stmt, 9);
        entries.push_back(std::move(entry));
    }
    return entries;
}

long long HistoryStore::Count() const
{
    if (!db)
        return 0;
    Statement count(db, "SELECT count(*) FROM history");
    return count.stmt && sqlite3_step(count.stmt) == SQLITE_ROW ? sqlite3_column_int64(count.stmt, 0) : 0;
}

std::string DefaultHistoryPath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string folder;
    // A relative XDG_DATA_HOME is ignored, as an empty one is, and the folder under HOME is used.
    if (data && *data == '/')
        folder = data;
    else {
        const char* home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.local/share";
    }
    return folder + "/orrery/history.sqlite";
}

bool MakeHistoryFolder(const std::string& path, std::string* whyNot)
{
    const std::size_t slash = path.rfind('/');
    // A bare file name or a file directly under the root has no folder to make.
    if (slash == std::string::npos || slash == 0)
        return true;
    const std::string folder = path.substr(0, slash);
    // The parents as the user's umask makes them; the folder itself private.
    for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
        ::mkdir(folder.substr(0, at).c_str(), 0755);
    // Failures for the parents are not checked above, as this call fails too when one is missing.
    // For /a/b/h.sqlite the loop makes /a and this line /a/b. A folder that exists already counts
    // as success and keeps its mode.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (whyNot)
            *whyNot = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
