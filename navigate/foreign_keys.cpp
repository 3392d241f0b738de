#include "navigate/foreign_keys.h"

#include "db/query_batch.h"

std::string ForeignKeysStatement(const std::string& db, const std::string& table, bool outgoing,
                                 const LiteralStyle& style)
{
    const std::string side = outgoing ? "" : "REFERENCED_";
    return "SELECT CONSTRAINT_NAME, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, REFERENCED_TABLE_SCHEMA, "
           "REFERENCED_TABLE_NAME, REFERENCED_COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE " +
           side + "TABLE_SCHEMA = " + StringLiteral(db, style) + " AND " + side +
           "TABLE_NAME = " + StringLiteral(table, style) +
           " AND REFERENCED_TABLE_NAME IS NOT NULL"
           " ORDER BY TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, ORDINAL_POSITION";
}

std::vector<ForeignKey> ForeignKeysOfRows(const CellStore& rows)
{
    std::vector<ForeignKey> keys;
    if (rows.Cols() < 7)
        return keys;
    auto cell = [&rows](int row, int col) {
        const char* bytes = rows.At(static_cast<std::size_t>(row + 1) * rows.Cols() + col);
        return bytes ? std::string(bytes) : std::string();
    };
    for (int row = 0; row < rows.Rows(); ++row) {
        const std::string name = cell(row, 0);
        const std::string db = cell(row, 1);
        const std::string table = cell(row, 2);
        // A key's columns come one a row, in order, under one name.
        if (keys.empty() || keys.back().name != name || keys.back().db != db || keys.back().table != table) {
            ForeignKey key;
            key.name = name;
            key.db = db;
            key.table = table;
            key.refDb = cell(row, 4);
            key.refTable = cell(row, 5);
            keys.push_back(std::move(key));
        }
        keys.back().columns.push_back(cell(row, 3));
        keys.back().refColumns.push_back(cell(row, 6));
    }
    return keys;
}

bool ReadForeignKeys(MYSQL* handle, const std::string& db, const std::string& table, bool outgoing,
                     const LiteralStyle& style, std::vector<ForeignKey>* keys, std::string* error)
{
    const StreamedRowSet read = StreamFirstRowSet(handle, ForeignKeysStatement(db, table, outgoing, style));
    if (!read.store) {
        *error = read.error.empty() ? std::string("The catalogue gave no rows.") : read.error;
        return false;
    }
    *keys = ForeignKeysOfRows(*read.store);
    return true;
}

std::vector<const ForeignKey*> KeysWithColumn(const std::vector<ForeignKey>& keys, const std::string& column)
{
    std::vector<const ForeignKey*> found;
    for (const ForeignKey& key : keys)
        for (const std::string& name : key.columns)
            if (name == column) {
                found.push_back(&key);
                break;
            }
    return found;
}

bool KeyCondition(const std::vector<std::string>& columns, const std::vector<CellValue>& values,
                  const std::vector<bool>& binary, const LiteralStyle& style, std::string* condition)
{
    condition->clear();
    if (columns.empty() || values.size() != columns.size())
        return false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (values[i].null)
            return false;
        if (i > 0)
            *condition += " AND ";
        *condition += QuoteIdentifierBytes(columns[i], style.charset) + " = ";
        if (i < binary.size() && binary[i])
            *condition += HexLiteral(values[i].bytes);
        else
            *condition += StringLiteral(values[i].bytes, style);
    }
    return true;
}

std::string QualifiedName(const std::string& db, const std::string& table, const LiteralStyle& style)
{
    return QuoteIdentifierBytes(db, style.charset) + "." + QuoteIdentifierBytes(table, style.charset);
}
