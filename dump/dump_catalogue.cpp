#include "dump/dump_catalogue.h"

#include <algorithm>
#include <map>
#include <set>

#include "db/counted_statement.h"
#include "db/query_batch.h"
#include "db/sql_quote.h"

namespace {

using Row = std::vector<std::string>;

// The rows of the statement's first result, every value as bytes (NULL as
// ""); false with the server's error when it failed.
bool ReadRows(MYSQL* handle, const std::string& sql, std::vector<Row>& rows, std::string& error)
{
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    const ResultNode* node = batch ? batch->head : nullptr;
    if (!node || node->kind != ResultRowSet) {
        error = node && node->text ? *node->text : "no result";
        if (node && node->errorNo != 0)
            error = "Error " + std::to_string(node->errorNo) + ": " + error;
        error += " (" + sql.substr(0, 120) + ")";
        return false;
    }
    for (int r = 1; r <= node->rows; ++r) {
        Row row;
        for (int c = 0; c < node->cols; ++c) {
            const CellBytes cell = node->cells->Bytes(static_cast<std::size_t>(r) * node->cols + c);
            row.emplace_back(cell.data ? std::string(cell.data, cell.size) : std::string());
        }
        rows.push_back(std::move(row));
    }
    return true;
}

bool Run(MYSQL* handle, const std::string& sql, std::string& error)
{
    const CountedOutcome outcome = RunCountedStatement(handle, sql);
    if (outcome.errorNo == 0)
        return true;
    error = "Error " + std::to_string(outcome.errorNo) + ": " + outcome.errorText + " (" + sql.substr(0, 120) + ")";
    return false;
}

// The database's literal in the catalogue's queries; the session reads
// literals plainly (the dump's session has an empty sql_mode).
std::string Literal(const std::string& bytes)
{
    return StringLiteral(bytes, LiteralStyle{});
}

std::string Name(const std::string& name)
{
    return QuoteIdentifierBytes(name);
}

// SHOW CREATE's row: the columns wanted by name position.
bool ShowCreate(MYSQL* handle, const std::string& what, const std::string& name, Row& row, std::string& error)
{
    std::vector<Row> rows;
    if (!ReadRows(handle, "SHOW CREATE " + what + " " + Name(name), rows, error))
        return false;
    if (rows.empty()) {
        error = "SHOW CREATE " + what + " " + name + " gave nothing";
        return false;
    }
    row = std::move(rows.front());
    return true;
}

bool ReadProgram(MYSQL* handle, DumpProgram& program, std::string& error)
{
    Row row;
    if (!ShowCreate(handle, program.kind, program.name, row, error))
        return false;
    // PROCEDURE/FUNCTION: name, sql_mode, text, client set, collation, db collation.
    // TRIGGER: name, sql_mode, text, client set, collation, db collation, created.
    // EVENT: name, sql_mode, time_zone, text, client set, collation, db collation.
    const bool event = program.kind == "EVENT";
    const std::size_t textAt = event ? 3 : 2;
    if (row.size() < textAt + 3) {
        error = "SHOW CREATE " + program.kind + " " + program.name + " gave too few columns";
        return false;
    }
    program.sqlMode = row[1];
    if (event)
        program.timeZone = row[2];
    program.createText = row[textAt];
    program.charsetClient = row[textAt + 1];
    program.collationConnection = row[textAt + 2];
    if (program.createText.empty()) {
        error = "The definition of " + program.kind + " " + program.name +
                " cannot be read (the account may not see it)";
        return false;
    }
    return true;
}

bool Wanted(const DumpSelection& selection, const std::string& name)
{
    return selection.tables.empty() ||
           std::find(selection.tables.begin(), selection.tables.end(), name) != selection.tables.end();
}

// Everything after the table list, with the session's results in binary so
// that definitions come as stored, in the set they were made in.
bool ReadDefinitions(MYSQL* handle, const std::string& database, const DumpSelection& selection,
                     DumpCatalogue& catalogue, std::string& error)
{
    for (DumpTable& view : catalogue.views) {
        Row row;
        if (!ShowCreate(handle, "VIEW", view.name, row, error))
            return false;
        if (row.size() < 4) {
            error = "SHOW CREATE VIEW " + view.name + " gave too few columns";
            return false;
        }
        view.createText = row[1];
        view.charsetClient = row[2];
        view.collationConnection = row[3];
    }
    std::vector<Row> rows;
    if (selection.routines && selection.tables.empty()) {
        if (!ReadRows(handle,
                      "SELECT ROUTINE_TYPE, ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = " +
                          Literal(database) +
                          " AND ROUTINE_TYPE IN ('FUNCTION', 'PROCEDURE') ORDER BY ROUTINE_TYPE, ROUTINE_NAME",
                      rows, error))
            return false;
        for (const Row& row : rows) {
            DumpProgram routine;
            routine.kind = row[0];
            routine.name = row[1];
            if (!ReadProgram(handle, routine, error))
                return false;
            catalogue.routines.push_back(std::move(routine));
        }
    }
    if (selection.triggers) {
        rows.clear();
        // In the order they fire, so that made again one after the other
        // they fire in the same order.
        if (!ReadRows(handle,
                      "SELECT TRIGGER_NAME, EVENT_OBJECT_TABLE FROM information_schema.TRIGGERS WHERE "
                      "TRIGGER_SCHEMA = " +
                          Literal(database) + " ORDER BY EVENT_OBJECT_TABLE, ACTION_ORDER, TRIGGER_NAME",
                      rows, error))
            return false;
        for (const Row& row : rows) {
            if (!Wanted(selection, row[1]))
                continue;
            DumpProgram trigger;
            trigger.kind = "TRIGGER";
            trigger.name = row[0];
            trigger.table = row[1];
            if (!ReadProgram(handle, trigger, error))
                return false;
            catalogue.triggers.push_back(std::move(trigger));
        }
    }
    if (selection.events && selection.tables.empty()) {
        rows.clear();
        if (!ReadRows(handle,
                      "SELECT EVENT_NAME FROM information_schema.EVENTS WHERE EVENT_SCHEMA = " + Literal(database) +
                          " ORDER BY EVENT_NAME",
                      rows, error))
            return false;
        for (const Row& row : rows) {
            DumpProgram event;
            event.kind = "EVENT";
            event.name = row[0];
            if (!ReadProgram(handle, event, error))
                return false;
            catalogue.events.push_back(std::move(event));
        }
    }
    return true;
}

}  // namespace

DumpTableList ReadDumpTableList(MYSQL* handle, const std::string& database)
{
    DumpTableList list;
    std::vector<Row> rows;
    if (!ReadRows(handle,
                  "SELECT t.TABLE_NAME, t.TABLE_TYPE, COALESCE(t.ENGINE, ''), COALESCE(e.TRANSACTIONS, 'NO') "
                  "FROM information_schema.TABLES t LEFT JOIN information_schema.ENGINES e ON e.ENGINE = t.ENGINE "
                  "WHERE t.TABLE_SCHEMA = " +
                      Literal(database) + " ORDER BY t.TABLE_NAME",
                  rows, list.error))
        return list;
    for (const Row& row : rows) {
        DumpListedTable table;
        table.name = row[0];
        table.view = row[1] == "VIEW" || row[1] == "SYSTEM VIEW";
        table.engine = row[2];
        // A view holds nothing of its own; a sequence is one row the dump reads at once.
        table.transactional = table.view || row[1] == "SEQUENCE" || row[3] == "YES";
        list.tables.push_back(std::move(table));
    }
    return list;
}

std::vector<std::size_t> ViewsNamedIn(const std::string& text, const std::vector<DumpTable>& views,
                                      std::size_t self)
{
    std::vector<std::size_t> named;
    // The text's own name comes before " AS "; what it reads comes after.
    const std::size_t body = text.find(" AS ");
    const std::string tail = body == std::string::npos ? text : text.substr(body);
    for (std::size_t v = 0; v < views.size(); ++v) {
        if (v != self && tail.find(Name(views[v].name)) != std::string::npos)
            named.push_back(v);
    }
    return named;
}

std::vector<std::size_t> ViewCreationOrder(const std::vector<std::vector<std::size_t>>& reads)
{
    const std::size_t count = reads.size();
    std::vector<int> state(count, 0);  // 0 not placed, 1 being placed, 2 placed
    std::vector<std::size_t> order;
    // Depth first, reads before the view; a view met again while it is being
    // placed closes a loop, which is cut there.
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    for (std::size_t start = 0; start < count; ++start) {
        if (state[start] != 0)
            continue;
        stack.push_back({start, 0});
        state[start] = 1;
        while (!stack.empty()) {
            auto& [view, next] = stack.back();
            if (next < reads[view].size()) {
                const std::size_t read = reads[view][next++];
                if (read < count && state[read] == 0) {
                    state[read] = 1;
                    stack.push_back({read, 0});
                }
                continue;
            }
            state[view] = 2;
            order.push_back(view);
            stack.pop_back();
        }
    }
    return order;
}

DumpCatalogue ReadDumpCatalogue(MYSQL* handle, const std::string& database, const DumpSelection& selection)
{
    DumpCatalogue catalogue;
    catalogue.database = database;
    const DumpTableList list = ReadDumpTableList(handle, database);
    if (!list.error.empty()) {
        catalogue.error = list.error;
        return catalogue;
    }
    std::vector<Row> rows;
    if (!ReadRows(handle,
                  "SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA "
                  "WHERE SCHEMA_NAME = " +
                      Literal(database),
                  rows, catalogue.error))
        return catalogue;
    if (rows.empty()) {
        catalogue.error = "There is no database " + database + ".";
        return catalogue;
    }
    catalogue.charset = rows[0][0];
    catalogue.collation = rows[0][1];
    rows.clear();
    if (!ReadRows(handle,
                  "SELECT TABLE_NAME, COLUMN_NAME, COALESCE(GENERATION_EXPRESSION, '') <> '' FROM "
                  "information_schema.COLUMNS WHERE TABLE_SCHEMA = " +
                      Literal(database) + " ORDER BY TABLE_NAME, ORDINAL_POSITION",
                  rows, catalogue.error))
        return catalogue;
    std::map<std::string, std::vector<const Row*>> columnsOf;
    for (const Row& row : rows)
        columnsOf[row[0]].push_back(&row);
    std::vector<DumpTable> views;
    for (const DumpListedTable& listed : list.tables) {
        if (!Wanted(selection, listed.name) || (listed.view && !selection.views))
            continue;
        DumpTable table;
        table.name = listed.name;
        table.engine = listed.engine;
        table.view = listed.view;
        table.transactional = listed.transactional;
        for (const Row* column : columnsOf[listed.name]) {
            table.columns.push_back((*column)[1]);
            table.generated.push_back((*column)[2] == "1");
        }
        if (listed.view) {
            views.push_back(std::move(table));
            continue;
        }
        Row row;
        if (!ShowCreate(handle, "TABLE", table.name, row, catalogue.error))
            return catalogue;
        table.createText = row.size() > 1 ? row[1] : std::string();
        table.sequence = table.createText.compare(0, 15, "CREATE SEQUENCE") == 0;
        catalogue.tables.push_back(std::move(table));
    }
    catalogue.views = std::move(views);
    std::string error;
    if (!Run(handle, "SET character_set_results = binary", catalogue.error))
        return catalogue;
    const bool read = ReadDefinitions(handle, database, selection, catalogue, error);
    if (!Run(handle, "SET character_set_results = utf8mb4", catalogue.error))
        return catalogue;
    if (!read) {
        catalogue.error = error;
        return catalogue;
    }
    std::vector<std::vector<std::size_t>> reads;
    for (std::size_t v = 0; v < catalogue.views.size(); ++v)
        reads.push_back(ViewsNamedIn(catalogue.views[v].createText, catalogue.views, v));
    std::vector<DumpTable> ordered;
    for (std::size_t v : ViewCreationOrder(reads))
        ordered.push_back(std::move(catalogue.views[v]));
    catalogue.views = std::move(ordered);
    return catalogue;
}
