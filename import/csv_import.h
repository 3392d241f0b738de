#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "db/mysql_fwd.h"
#include "db/sql_quote.h"
#include "import/csv_reader.h"

struct CsvImportOptions {
    std::string path;
    char separator = ',';
    bool header = true;        // the first record names the columns
    bool emptyIsNull = false;  // an unquoted empty field is NULL, not ''
    std::string database;      // UTF-8
    std::string table;
    // The table's columns to fill and, for each, the file column (from 0)
    // that fills it.
    std::vector<std::string> tableColumns;
    std::vector<int> fileColumns;
};

struct CsvImportError {
    long long line = 0;
    std::string text;
};

struct CsvImportProgress {
    std::atomic<long long> bytesRead{0};
    std::atomic<long long> rows{0};
    long long fileSize = 0;
};

struct CsvImportSummary {
    long long rows = 0;       // rows imported (0 unless committed)
    bool committed = false;
    bool stopped = false;
    std::vector<CsvImportError> errors;  // the first ones
    std::string readError;
};

// The most errors an import collects before it gives up.
constexpr std::size_t csvListedErrors = 10;

// Imports the file into the table on the handle (on the connection's
// thread) inside one transaction, committed only when every row went in.
// The rows go as one LOAD DATA LOCAL INFILE statement fed from the parsed
// records (never from a file the server names); when the server takes that
// with any warning or error, it is rolled back and the rows go again as
// multi-row INSERTs in batches, where a failing batch is tried row by row to
// name the file lines before everything is rolled back. Stop rolls back too.
// The file's text is taken as UTF-8.
CsvImportSummary RunCsvImport(MYSQL* handle, const CsvImportOptions& options, CsvImportProgress& progress,
                              const std::function<bool()>& stopRequested);

// The string literal for a field's UTF-8 text: _utf8mb4'...', escaped as the
// session of that style reads it.
std::string CsvValueLiteral(const std::string& text, const LiteralStyle& style);
// `db`.`table`, and "INSERT INTO `db`.`table` (`a`, `b`) VALUES ", every name
// quoted for a session of that character set.
std::string CsvTableName(const CsvImportOptions& options, const std::string& charset);
std::string CsvInsertPrefix(const CsvImportOptions& options, const std::string& charset);

// For each table column, the file column of the same name (ignoring case),
// or -1; without a header, column n takes file column n when there is one.
std::vector<int> DefaultCsvMapping(const std::vector<std::string>& tableColumns,
                                   const std::vector<std::string>& fileHeader, bool header,
                                   std::size_t fileColumns);
