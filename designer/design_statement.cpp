// The one statement a design gives: CREATE TABLE for a new table, or one
// ALTER TABLE that carries every change to the server's table.
#include <algorithm>

#include "designer/table_design.h"

namespace {

std::string Quoted(const std::string& name, const LiteralStyle& style)
{
    return QuoteIdentifierBytes(name, style.charset);
}

std::string TableName(const std::string& database, const std::string& table, const LiteralStyle& style)
{
    return Quoted(database, style) + "." + Quoted(table, style);
}

const ColumnDesign* FindColumn(const std::vector<ColumnDesign>& columns, const std::string& originalName)
{
    for (const ColumnDesign& column : columns)
        if (!originalName.empty() && column.originalName == originalName)
            return &column;
    return nullptr;
}

template <typename Part>
const Part* FindOriginal(const std::vector<Part>& parts, const std::string& originalName)
{
    for (const Part& part : parts)
        if (!originalName.empty() && part.originalName == originalName)
            return &part;
    return nullptr;
}

std::string Validate(const TableDesign& design)
{
    if (design.name.empty())
        return "The table has no name.";
    if (design.columns.empty())
        return "The table has no column.";
    for (std::size_t i = 0; i < design.columns.size(); ++i) {
        if (design.columns[i].name.empty())
            return "Column " + std::to_string(i + 1) + " has no name.";
        if (design.columns[i].type.empty())
            return "The column " + design.columns[i].name + " has no type.";
    }
    for (const IndexDesign& index : design.indexes)
        if (index.parts.empty())
            return "The index " + index.name + " has no column.";
    for (const ForeignKeyDesign& key : design.foreignKeys)
        if (key.columns.empty() || key.refTable.empty() || key.columns.size() != key.refColumns.size())
            return "The foreign key " + key.name + " needs as many referenced columns as columns, and a table.";
    return std::string();
}

std::string OptionsSql(const TableOptionsDesign& options, const LiteralStyle& style)
{
    std::vector<std::string> parts;
    if (!options.engine.empty())
        parts.push_back("ENGINE=" + options.engine);
    if (!options.autoIncrement.empty())
        parts.push_back("AUTO_INCREMENT=" + options.autoIncrement);
    if (!options.charset.empty())
        parts.push_back("DEFAULT CHARSET=" + options.charset);
    if (!options.collation.empty())
        parts.push_back("COLLATE=" + options.collation);
    if (!options.comment.empty())
        parts.push_back("COMMENT=" + StringLiteral(options.comment, style));
    if (!options.rowFormat.empty())
        parts.push_back("ROW_FORMAT=" + options.rowFormat);
    if (!options.rest.empty())
        parts.push_back(options.rest);
    std::string sql;
    for (const std::string& part : parts)
        sql += (sql.empty() ? "" : " ") + part;
    return sql;
}

std::string CreateStatement(const TableDesign& design, const LiteralStyle& style)
{
    std::vector<std::string> elements;
    for (const ColumnDesign& column : design.columns)
        elements.push_back(ColumnDefinition(column, style));
    for (const IndexDesign& index : design.indexes)
        elements.push_back(IndexDefinition(index, style));
    for (const ForeignKeyDesign& key : design.foreignKeys)
        elements.push_back(ForeignKeyDefinition(key, style));
    for (const CheckDesign& check : design.checks)
        elements.push_back((check.name.empty() ? std::string() : "CONSTRAINT " + Quoted(check.name, style) + " ") +
                           "CHECK (" + check.condition + ")");
    std::string sql = "CREATE TABLE " + TableName(design.database, design.name, style) + " (\n";
    for (std::size_t i = 0; i < elements.size(); ++i)
        sql += "  " + elements[i] + (i + 1 < elements.size() ? ",\n" : "\n");
    sql += ")";
    const std::string options = OptionsSql(design.options, style);
    if (!options.empty())
        sql += " " + options;
    if (!design.options.partitioning.empty())
        sql += "\n" + design.options.partitioning;
    return sql;
}

std::string DropIndexClause(const IndexDesign& index, const LiteralStyle& style)
{
    if (index.kind == IndexKind::Primary)
        return "DROP PRIMARY KEY";
    return "DROP INDEX " + Quoted(index.originalName, style);
}

}  // namespace

DesignStatement DesignChangeStatement(const TableDesign* before, const TableDesign& after,
                                      const OnlineOptions& online, const LiteralStyle& style,
                                      const std::string& target)
{
    DesignStatement result;
    result.why = Validate(after);
    if (!result.why.empty())
        return result;
    if (!before) {
        result.sql = CreateStatement(after, style);
        return result;
    }

    std::vector<std::string> clauses;

    // Foreign keys first: a key that goes or changes releases the index it
    // needed before that index is dropped in the same statement.
    for (const ForeignKeyDesign& old : before->foreignKeys) {
        const ForeignKeyDesign* now = FindOriginal(after.foreignKeys, old.originalName);
        if (now && ForeignKeyDefinition(*now, style) == ForeignKeyDefinition(old, style))
            continue;
        if (now && now->name == old.name) {
            // The server refuses to drop and add a key of one name in one
            // statement (duplicate key), and two statements could leave the
            // key gone when the second one fails.
            result.why = "The changed foreign key " + old.name +
                         " keeps its name: the server cannot drop and add a key of one name in one statement."
                         " Give the changed key another name.";
            return result;
        }
        clauses.push_back("DROP FOREIGN KEY " + Quoted(old.originalName, style));
    }
    for (const IndexDesign& old : before->indexes) {
        const IndexDesign* now = FindOriginal(after.indexes, old.originalName);
        if (now && IndexDefinition(*now, style) == IndexDefinition(old, style))
            continue;
        clauses.push_back(DropIndexClause(old, style));
    }
    for (const ColumnDesign& old : before->columns)
        if (!FindColumn(after.columns, old.originalName))
            clauses.push_back("DROP COLUMN " + Quoted(old.originalName, style));

    // Columns in their new order: the order the server's table will have
    // after the drops, brought to the design's by FIRST and AFTER.
    std::vector<std::string> order;  // original names; "" for added columns
    for (const ColumnDesign& old : before->columns)
        if (FindColumn(after.columns, old.originalName))
            order.push_back(old.originalName);
    for (std::size_t i = 0; i < after.columns.size(); ++i) {
        const ColumnDesign& column = after.columns[i];
        const std::string position = i == 0 ? " FIRST" : " AFTER " + Quoted(after.columns[i - 1].name, style);
        const ColumnDesign* old = FindColumn(before->columns, column.originalName);
        if (!old) {
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(i, order.size())), std::string());
            // A column added at the end needs no position (and may then be
            // added instantly).
            const bool last = i + 1 == after.columns.size() && i + 1 == order.size();
            clauses.push_back("ADD COLUMN " + ColumnDefinition(column, style) + (last ? "" : position));
            continue;
        }
        const auto at = std::find(order.begin(), order.end(), column.originalName);
        const bool moved = at - order.begin() != static_cast<std::ptrdiff_t>(i);
        if (moved) {
            order.erase(at);
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(i, order.size())), column.originalName);
        }
        const bool changed = ColumnDefinition(column, style) != ColumnDefinition(*old, style);
        if (!moved && !changed)
            continue;
        const std::string head = column.name == old->name ? "MODIFY COLUMN " : "CHANGE COLUMN " + Quoted(old->name, style) + " ";
        clauses.push_back(head + ColumnDefinition(column, style) + (moved ? position : ""));
    }

    for (const IndexDesign& index : after.indexes) {
        const IndexDesign* old = FindOriginal(before->indexes, index.originalName);
        if (old && IndexDefinition(*old, style) == IndexDefinition(index, style))
            continue;
        clauses.push_back("ADD " + IndexDefinition(index, style));
    }
    for (const ForeignKeyDesign& key : after.foreignKeys) {
        const ForeignKeyDesign* old = FindOriginal(before->foreignKeys, key.originalName);
        if (old && ForeignKeyDefinition(*old, style) == ForeignKeyDefinition(key, style))
            continue;
        clauses.push_back("ADD " + ForeignKeyDefinition(key, style));
    }

    const TableOptionsDesign& was = before->options;
    const TableOptionsDesign& now = after.options;
    if (now.engine != was.engine && !now.engine.empty())
        clauses.push_back("ENGINE=" + now.engine);
    if (now.charset != was.charset && !now.charset.empty())
        clauses.push_back("DEFAULT CHARSET=" + now.charset);
    if (now.collation != was.collation && !now.collation.empty())
        clauses.push_back("COLLATE=" + now.collation);
    if (now.comment != was.comment)
        clauses.push_back("COMMENT=" + StringLiteral(now.comment, style));
    if (now.autoIncrement != was.autoIncrement && !now.autoIncrement.empty())
        clauses.push_back("AUTO_INCREMENT=" + now.autoIncrement);
    if (now.rowFormat != was.rowFormat)
        clauses.push_back("ROW_FORMAT=" + (now.rowFormat.empty() ? std::string("DEFAULT") : now.rowFormat));

    const bool renamed = target.empty() && (after.name != before->name || after.database != before->database);
    if (clauses.empty() && !renamed)
        return result;
    if (renamed)
        clauses.push_back("RENAME TO " + TableName(after.database, after.name, style));
    if (!online.algorithm.empty())
        clauses.push_back("ALGORITHM=" + online.algorithm);
    if (!online.lock.empty())
        clauses.push_back("LOCK=" + online.lock);

    result.sql = "ALTER TABLE " +
                 (target.empty() ? TableName(before->database, before->name, style)
                                 : TableName(before->database, target, style)) +
                 "\n";
    for (std::size_t i = 0; i < clauses.size(); ++i)
        result.sql += "  " + clauses[i] + (i + 1 < clauses.size() ? ",\n" : "");
    return result;
}

bool ForeignKeysDiffer(const TableDesign& before, const TableDesign& after)
{
    const LiteralStyle style;
    if (before.foreignKeys.size() != after.foreignKeys.size())
        return true;
    for (std::size_t i = 0; i < before.foreignKeys.size(); ++i)
        if (ForeignKeyDefinition(before.foreignKeys[i], style) != ForeignKeyDefinition(after.foreignKeys[i], style))
            return true;
    return false;
}
