#pragma once

// The table corpus (tests/data/type_corpus.sql) on the test server, and the
// reads the designer's tests compare.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/query_batch.h"
#include "designer/table_design.h"
#include "tests/support/test_server.h"

// Makes the corpus's two databases afresh.
inline void LoadTypeCorpus()
{
    std::ifstream file(std::string(ORRERY_TEST_DATA) + "/type_corpus.sql");
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_FALSE(text.str().empty());
    ExecAdminSql(text.str());
}

// SHOW CREATE TABLE's text, "" when it fails.
inline std::string ShowCreateTable(MYSQL* handle, const std::string& db, const std::string& table)
{
    const std::string sql =
        "SHOW CREATE TABLE " + QuoteIdentifierBytes(db) + "." + QuoteIdentifierBytes(table);
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    const ResultNode* node = batch->head;
    if (!node || node->kind != ResultRowSet || node->rows < 1) {
        ADD_FAILURE() << sql << ": " << (node && node->text ? *node->text : std::string());
        return std::string();
    }
    const char* cell = node->Cell(static_cast<std::size_t>(node->cols) + 1);
    return cell ? cell : "";
}

// The corpus's base tables (sequences left out).
inline std::vector<std::string> CorpusTables(MYSQL* handle)
{
    std::vector<std::string> tables;
    BatchPtr batch(RunBatch(handle,
                            "SELECT table_name FROM information_schema.TABLES WHERE table_schema = 'type_corpus'"
                            " AND table_type IN ('BASE TABLE', 'SYSTEM VERSIONED') ORDER BY table_name"));
    const ResultNode* node = batch->head;
    for (int row = 1; node && node->kind == ResultRowSet && row <= node->rows; ++row)
        tables.push_back(node->Cell(static_cast<std::size_t>(row) * node->cols));
    return tables;
}

// A design as comparable text: the columns in order, the indexes and keys
// in any order (the server lists them in an order of its own), the options.
inline std::string DesignText(const TableDesign& design, const LiteralStyle& style)
{
    std::string text;
    for (const ColumnDesign& column : design.columns)
        text += ColumnDefinition(column, style) + "\n";
    std::vector<std::string> keys;
    for (const IndexDesign& index : design.indexes)
        keys.push_back(IndexDefinition(index, style));
    for (const ForeignKeyDesign& key : design.foreignKeys)
        keys.push_back(ForeignKeyDefinition(key, style));
    for (const CheckDesign& check : design.checks)
        keys.push_back("CHECK " + check.name + " " + check.condition);
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys)
        text += key + "\n";
    const TableOptionsDesign& o = design.options;
    text += "ENGINE=" + o.engine + " CHARSET=" + o.charset + " COLLATE=" + o.collation + " COMMENT=" + o.comment +
            " AUTO_INCREMENT=" + o.autoIncrement + " ROW_FORMAT=" + o.rowFormat + " " + o.rest + "\n" +
            o.partitioning;
    return text;
}
