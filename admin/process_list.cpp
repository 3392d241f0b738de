#include "admin/process_list.h"

#include <algorithm>
#include <cstdlib>

#include "db/query_batch.h"

namespace {

// PROGRESS is the server's own column (MariaDB); a server without it is
// asked again without.
const char* const listWithProgress =
    "SELECT ID, USER, HOST, DB, COMMAND, TIME, STATE, PROGRESS, INFO FROM information_schema.PROCESSLIST";
const char* const listWithoutProgress =
    "SELECT ID, USER, HOST, DB, COMMAND, TIME, STATE, NULL, INFO FROM information_schema.PROCESSLIST";
// Whether the account holds PROCESS itself (a role's grant shows as sessions
// of other accounts in the list).
const char* const processPrivilege =
    "SELECT COUNT(*), SUBSTRING_INDEX(CURRENT_USER(), '@', 1) FROM information_schema.USER_PRIVILEGES "
    "WHERE PRIVILEGE_TYPE = 'PROCESS' AND GRANTEE = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), "
    "'''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')";

std::string Text(const CellStore& store, int row, int col, bool* null = nullptr)
{
    const CellBytes bytes = store.Bytes(static_cast<std::size_t>(row + 1) * store.Cols() + col);
    if (null)
        *null = bytes.IsNull();
    return bytes.IsNull() ? std::string() : std::string(bytes.data, bytes.size);
}

char Folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Contains(const std::string& text, const std::string& foldedNeedle)
{
    if (foldedNeedle.empty())
        return true;
    return std::search(text.begin(), text.end(), foldedNeedle.begin(), foldedNeedle.end(),
                       [](char a, char b) { return Folded(a) == b; }) != text.end();
}

int CompareFolded(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(Folded(a[i]));
        const unsigned char y = static_cast<unsigned char>(Folded(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename T>
int CompareValues(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

ProcessSnapshot ReadProcessList(MYSQL* handle)
{
    ProcessSnapshot snapshot;
    StreamedRowSet list = StreamFirstRowSet(handle, listWithProgress);
    if (!list.store)
        list = StreamFirstRowSet(handle, listWithoutProgress);
    if (!list.store) {
        snapshot.error = list.error.empty() ? "The server listed no sessions." : list.error;
        return snapshot;
    }
    const CellStore& store = *list.store;
    snapshot.rows.reserve(static_cast<std::size_t>(store.Rows()));
    for (int r = 0; r < store.Rows(); ++r) {
        ProcessRow row;
        row.id = std::strtoull(Text(store, r, 0).c_str(), nullptr, 10);
        row.user = Text(store, r, 1);
        row.host = Text(store, r, 2);
        row.database = Text(store, r, 3, &row.databaseNull);
        row.command = Text(store, r, 4);
        row.seconds = std::atoll(Text(store, r, 5).c_str());
        row.state = Text(store, r, 6);
        bool noProgress = true;
        const std::string progress = Text(store, r, 7, &noProgress);
        row.progress = noProgress ? -1 : std::atof(progress.c_str());
        row.statement = Text(store, r, 8, &row.statementNull);
        snapshot.rows.push_back(std::move(row));
    }
    const StreamedRowSet privilege = StreamFirstRowSet(handle, processPrivilege);
    if (privilege.store && privilege.store->Rows() > 0) {
        const std::string ownUser = Text(*privilege.store, 0, 1);
        snapshot.seesAll = std::atoll(Text(*privilege.store, 0, 0).c_str()) > 0 ||
                           std::any_of(snapshot.rows.begin(), snapshot.rows.end(),
                                       [&](const ProcessRow& row) { return row.user != ownUser; });
    }
    return snapshot;
}

const char* ProcessColumnLabel(int column)
{
    static const char* const labels[ProcessColumnCount] = {
        "Id", "User", "Host", "Database", "Command", "Time", "State", "Progress", "Statement"};
    return column >= 0 && column < ProcessColumnCount ? labels[column] : "";
}

const char* SessionMarkLabel(SessionMark mark)
{
    switch (mark) {
    case SessionMark::Orrery:
        return "Orrery";
    case SessionMark::ThisList:
        return "this list";
    case SessionMark::Replication:
        return "replication";
    case SessionMark::None:
        break;
    }
    return "";
}

bool IsSleeping(const ProcessRow& row)
{
    return row.command == "Sleep";
}

bool IsReplicationThread(const ProcessRow& row)
{
    return row.command.rfind("Binlog Dump", 0) == 0 || row.command.rfind("Slave_", 0) == 0 ||
           row.command.rfind("Replica_", 0) == 0;
}

bool RowShown(const ProcessRow& row, const std::string& filter, bool hideSleeping)
{
    if (hideSleeping && IsSleeping(row))
        return false;
    if (filter.empty())
        return true;
    std::string folded(filter);
    for (char& c : folded)
        c = Folded(c);
    return Contains(std::to_string(row.id), folded) || Contains(row.user, folded) ||
           Contains(row.host, folded) || Contains(row.database, folded) || Contains(row.command, folded) ||
           Contains(row.state, folded) || Contains(row.statement, folded);
}

bool RowBefore(const ProcessRow& a, const ProcessRow& b, int column, bool ascending)
{
    int order = 0;
    switch (column) {
    case ColUser:
        order = CompareFolded(a.user, b.user);
        break;
    case ColHost:
        order = CompareFolded(a.host, b.host);
        break;
    case ColDatabase:
        order = CompareFolded(a.database, b.database);
        break;
    case ColCommand:
        order = CompareFolded(a.command, b.command);
        break;
    case ColTime:
        order = CompareValues(a.seconds, b.seconds);
        break;
    case ColState:
        order = CompareFolded(a.state, b.state);
        break;
    case ColProgress:
        order = CompareValues(a.progress, b.progress);
        break;
    case ColStatement:
        order = CompareFolded(a.statement, b.statement);
        break;
    default:
        break;
    }
    if (order == 0)
        order = CompareValues(a.id, b.id);
    return ascending ? order < 0 : order > 0;
}

std::vector<ProcessRow> ShownRows(const std::vector<ProcessRow>& rows, const std::string& filter,
                                  bool hideSleeping, int sortColumn, bool ascending)
{
    std::vector<ProcessRow> shown;
    shown.reserve(rows.size());
    for (const ProcessRow& row : rows)
        if (RowShown(row, filter, hideSleeping))
            shown.push_back(row);
    std::sort(shown.begin(), shown.end(), [&](const ProcessRow& a, const ProcessRow& b) {
        return RowBefore(a, b, sortColumn, ascending);
    });
    return shown;
}

std::vector<std::string> KillStatements(const std::vector<unsigned long long>& ids, bool queryOnly)
{
    std::vector<std::string> statements;
    statements.reserve(ids.size());
    for (unsigned long long id : ids)
        statements.push_back((queryOnly ? "KILL QUERY " : "KILL CONNECTION ") + std::to_string(id));
    return statements;
}

std::string KillQuestion(std::size_t count, bool queryOnly, const std::string& connectionName,
                         Environment environment)
{
    const std::string sessions = count == 1 ? "1 session" : std::to_string(count) + " sessions";
    SessionSettings settings;
    settings.environment = environment;
    const std::string where = ConnectionInQuestions(settings, connectionName);
    return (queryOnly ? "Kill the statements running in " + sessions + " on " + where +
                            "? The sessions stay connected."
                      : "Kill " + sessions + " on " + where + "? Their clients lose the connection.");
}
