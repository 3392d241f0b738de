#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "db/column_facts.h"
#include "db/row_chunk.h"
#include "db/sql_quote.h"

class wxMBConv;

// The formats rows are written in, by Export Query and by Copy as.
enum class RowFormat {
    TabSeparated,  // values as they are, tab-separated, one line a row, no header; NULL reads "NULL"
    Csv,           // a header record, every value quoted, NULL an empty unquoted field, CR LF
    JsonLines,     // one object a row
    Json,          // one array of those objects
    SqlInsert,     // multi-row INSERT statements
    Markdown,      // a table, header first
};

// What a format needs to know of a row set's columns.
struct ExportColumns {
    std::vector<std::string> names;  // as the server sent them (its character set)
    ColumnFactsList facts;  // may be empty: every column is then text
    // Turns the server's bytes into text; null reads them as UTF-8.
    std::shared_ptr<const wxMBConv> conv;
    // SQL INSERT: the table written to (the server's bytes), and how the
    // session the rows were read on reads literals: its character set (the
    // values' bytes are in it) and its NO_BACKSLASH_ESCAPES.
    std::string table;
    LiteralStyle session;
    // SQL INSERT as UTF-8 text (for the clipboard): names and values
    // converted with conv as the other formats are, "SET NAMES utf8mb4".
    // Otherwise the statements are in the session's character set, its
    // bytes as they came, after "SET NAMES" of that set.
    bool sqlAsText = false;
    // SQL INSERT: rows in one statement at most, and its bytes at most.
    std::size_t rowsPerInsert = 1000;
    std::size_t bytesPerInsert = 1 << 20;
};

// Writes rows in a format, one call a row, appending to a byte buffer that
// the caller empties wherever it likes. Text formats are UTF-8; SQL is in
// the session's character set, as its values come (or UTF-8 text, see
// ExportColumns).
class RowWriter {
public:
    RowWriter(RowFormat format, ExportColumns columns);

    // What comes before the first row (a header), after it one row's cells
    // (Cols() of them), and what closes the output.
    void Begin(std::string& out);
    void Row(const CellBytes* cells, std::string& out);
    void End(std::string& out);

    int Cols() const { return static_cast<int>(columns.names.size()); }
    long long Rows() const { return rows; }
    // SQL INSERT: a statement has rows and awaits more (or End); false right
    // after a statement was closed with ";\n", which happens once it has
    // rowsPerInsert rows or bytesPerInsert bytes.
    bool StatementOpen() const { return insertRows > 0; }

private:
    ValueKind KindOf(int col) const;
    // A value as UTF-8 text: its bytes when they are UTF-8 already, else
    // converted; bytes that do not convert are kept as they are (false).
    bool AppendText(const CellBytes& cell, std::string& out) const;
    void AppendJsonObject(const CellBytes* cells, std::string& out) const;
    void AppendSqlRow(const CellBytes* cells, std::string& out);
    void AppendSqlName(const std::string& name, std::string& out) const;
    void AppendSqlValue(const CellBytes& cell, std::string& out) const;

    RowFormat format;
    ExportColumns columns;
    bool utf8 = true;
    LiteralStyle sqlStyle;  // how the SQL written is read
    std::vector<std::string> jsonKeys;  // "\"name\":" for each column
    long long rows = 0;
    std::size_t insertRows = 0;   // rows of the INSERT being written
    std::size_t insertBytes = 0;
};

// Pieces of the formats, for tests and other writers.
// A CSV field: quoted, quotes doubled.
void AppendCsvField(const char* text, std::size_t size, std::string& out);
// A JSON string of UTF-8 text, with its quotes.
void AppendJsonString(const char* text, std::size_t size, std::string& out);
// Whether text is a number as JSON writes one.
bool IsJsonNumber(const char* text, std::size_t size);
void AppendBase64(const char* bytes, std::size_t size, std::string& out);
// Whether bytes are valid UTF-8.
bool IsUtf8(const char* bytes, std::size_t size);
