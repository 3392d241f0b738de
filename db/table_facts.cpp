#include "db/table_facts.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "db/query_batch.h"
#include "db/window_thread.h"

namespace {

std::string CellText(const ResultNode* node, int row, int col)
{
    // The first `cols` cells come before the data, hence the + 1: with 3 columns, row 0, column 2
    // is cell 5. A NULL reads as "" here, so a caller that must tell the two apart asks
    // CellIsNull.
    const char* text = node->Cell(static_cast<std::size_t>(row + 1) * node->cols + col);
    return text ? text : "";
}

bool CellIsNull(const ResultNode* node, int row, int col)
{
    return node->Cell(static_cast<std::size_t>(row + 1) * node->cols + col) == nullptr;
}

}  // namespace

TableFacts ReadTableFacts(MYSQL* handle, const std::string& db, const std::string& table,
                          const LiteralStyle& style)
{
    CheckNotWindowThread("ReadTableFacts");
    TableFacts facts;
    const std::string where = " WHERE TABLE_SCHEMA = " + StringLiteral(db, style) +
                              " AND TABLE_NAME = " + StringLiteral(table, style);
    // The reading code below depends on the order of these three statements and of their columns.
    // INDEX_NAME <> 'PRIMARY' is 0 for the primary key, which sorts it first; the rest of the
    // ordering keeps each key's rows together and its columns in key order.
    const std::string sql =
        "SELECT TABLE_TYPE, ENGINE, TABLE_ROWS FROM information_schema.TABLES" + where + ";" +
        "SELECT INDEX_NAME, COLUMN_NAME, NULLABLE FROM information_schema.STATISTICS" + where +
        " AND NON_UNIQUE = 0 ORDER BY INDEX_NAME <> 'PRIMARY', INDEX_NAME, SEQ_IN_INDEX;" +
        "SELECT COLUMN_NAME FROM information_schema.COLUMNS" + where +
        " AND (EXTRA LIKE '%VIRTUAL%' OR EXTRA LIKE '%STORED%' OR EXTRA LIKE '%PERSISTENT%')";
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    const ResultNode* node = batch->head;
    // A later statement can fail after earlier ones succeeded, so every node is checked before any
    // fact is filled in.
    for (const ResultNode* n = node; n; n = n->next) {
        if (n->kind == ResultError) {
            facts.errorNo = n->errorNo;
            facts.error = n->text.value_or(std::string());
            return facts;
        }
    }
    // The count is tested first: with three results, the steps to node->next and keys->next below
    // need no null checks.
    if (batch->count != 3 || node->kind != ResultRowSet) {
        facts.errorNo = -1;
        facts.error = "the catalogue gave no answer";
        return facts;
    }
    // No row is not an error: found stays false and errorNo stays 0.
    if (node->rows >= 1) {
        facts.found = true;
        const std::string type = CellText(node, 0, 0);
        facts.view = type == "VIEW" || type == "SYSTEM VIEW";
        const std::string engine = CellText(node, 0, 1);
        // These engines keep the count; InnoDB's is an estimate.
        if ((engine == "MyISAM" || engine == "Aria") && !CellIsNull(node, 0, 2))
            facts.exactRows = std::atoll(CellText(node, 0, 2).c_str());
    }
    const ResultNode* keys = node->next;
    for (int r = 0; r < keys->rows; ++r) {
        const std::string name = CellText(keys, r, 0);
        // One row arrives per key column, so a change of name starts a new key: rows (PRIMARY, a),
        // (PRIMARY, b), (u, c) give two keys, with columns {a, b} and {c}.
        if (facts.uniqueKeys.empty() || facts.uniqueKeys.back().name != name) {
            facts.uniqueKeys.emplace_back();
            facts.uniqueKeys.back().name = name;
            facts.uniqueKeys.back().primary = name == "PRIMARY";
        }
        facts.uniqueKeys.back().columns.push_back(CellText(keys, r, 1));
        // A single nullable column is enough to clear the flag for the whole key.
        if (CellText(keys, r, 2) == "YES")
            facts.uniqueKeys.back().notNull = false;
    }
    const ResultNode* generated = keys->next;
    for (int r = 0; r < generated->rows; ++r)
        facts.generated.push_back(CellText(generated, r, 0));
    return facts;
}

bool IsCatalogueSchema(const std::string& db)
{
    std::string lowered = db;
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered == "information_schema" || lowered == "performance_schema";
}

bool SingleBaseTable(const ColumnFactsList& fields, std::string* db, std::string* table)
{
    if (fields.empty())
        return false;
    bool any = false;
    std::string alias;
    for (const ColumnFacts& field : fields) {
        if (field.orgTable.empty())
            continue;
        // The same table under two names (a self-join) gives rows of no one table.
        if (any && (field.database != *db || field.orgTable != *table || field.table != alias))
            return false;
        *db = field.database;
        *table = field.orgTable;
        alias = field.table;
        any = true;
    }
    return any;
}

EditEligibility DecideEditability(const ColumnFactsList& fields, const TableFacts& facts)
{
    EditEligibility result;
    std::string db;
    std::string table;
    if (!SingleBaseTable(fields, &db, &table)) {
        bool anyTable = false;
        for (const ColumnFacts& field : fields)
            anyTable = anyTable || !field.orgTable.empty();
        result.reason = anyTable ? "Read-only: the result's columns come from more than one table"
                                 : "Read-only: the result's columns come from no table";
        return result;
    }
    // SHOW statements read these too. Their tables and views are the
    // server's own account of itself, never the user's data.
    if (IsCatalogueSchema(db)) {
        result.reason = "Read-only: the result comes from the server's catalogue";
        return result;
    }
    const std::string quoted = QuoteIdentifierBytes(table);
    if (facts.errorNo != 0) {
        result.reason = "Read-only: the keys of table " + quoted + " could not be read: " + facts.error;
        return result;
    }
    if (!facts.found) {
        result.reason = "Read-only: table " + quoted + " was not found";
        return result;
    }
    if (facts.view) {
        result.reason = "Read-only: " + quoted + " is a view";
        return result;
    }
    result.target.db = db;
    result.target.table = table;
    result.writable.assign(fields.size(), false);
    std::map<std::string, int> firstOfName;
    for (std::size_t c = 0; c < fields.size(); ++c) {
        const ColumnFacts& field = fields[c];
        EditColumn column;
        column.binary = field.Binary();
        column.singlePrecision = field.SinglePrecision();
        column.tableColumn = !field.orgTable.empty() && !field.orgName.empty();
        column.name = column.tableColumn ? field.orgName : field.name;
        if (column.tableColumn && !firstOfName.count(column.name)) {
            firstOfName[column.name] = static_cast<int>(c);
            result.writable[c] = std::find(facts.generated.begin(), facts.generated.end(), column.name) ==
                                 facts.generated.end();
        }
        result.target.columns.push_back(std::move(column));
    }
    bool anyKey = false;
    for (const TableKey& key : facts.uniqueKeys) {
        if (!key.primary && !key.notNull)
            continue;
        anyKey = true;
        std::vector<int> columns;
        for (const std::string& name : key.columns) {
            const auto found = firstOfName.find(name);
            if (found == firstOfName.end())
                break;
            columns.push_back(found->second);
        }
        if (columns.size() == key.columns.size()) {
            result.target.key = std::move(columns);
            result.editable = true;
            return result;
        }
    }
    result.writable.assign(fields.size(), false);
    result.reason = anyKey ? "Read-only: the result has no primary key of table " + quoted
                           : "Read-only: table " + quoted + " has no primary key and no unique key of NOT NULL columns";
    return result;
}
