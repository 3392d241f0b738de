/*
 * Reads the file in 1 MiB pieces through CsvReader, turns each record into a parenthesised list of
 * literals and sends these lists in multi-row INSERTs inside one transaction. In RunCsvImport,
 * take checks a record and adds it to the batch, and flush sends the batch once it is full or the
 * file ends. Both report trouble through the shared failed flag, which ends the read loop. After
 * the loop the transaction is either rolled back or committed, and only a successful COMMIT puts a
 * row count in the summary.
 */
#include "import/csv_import.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "db/counted_statement.h"
#include "db/query_batch.h"

namespace {

constexpr std::size_t readBytes = 1 << 20;
// A batch ends at this many bytes of statement (well below the server's
// smallest usual max_allowed_packet) or rows.
constexpr std::size_t batchBytes = 1 << 20;
// Both limits are tested after a row is added, so a batch can run past batchBytes by up to one
// row's text.
constexpr std::size_t batchRows = 5000;

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The cast to unsigned char matters: std::tolower is undefined for the negative values that bytes
// above 127 have where char is signed.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string CsvValueLiteral(const std::string& text, bool noBackslashEscapes)
{
    // The introducer makes the server read the bytes as utf8mb4 whatever the connection's
    // character set. For example, it's becomes _utf8mb4'it''s'. Without the doubling, a backslash
    // at the end of a field would escape the closing quote; under NO_BACKSLASH_ESCAPES it is an
    // ordinary character and doubling would store two.
    std::string literal = "_utf8mb4'";
    literal.reserve(text.size() + 12);
    for (char c : text) {
        if (c == '\'')
            literal += "''";
        else if (c == '\\' && !noBackslashEscapes)
            literal += "\\\\";
        else
            literal += c;
    }
    return literal + "'";
}

// The names keep the order of tableColumns, and take writes its values in the order of
// fileColumns, so the two vectors must run in parallel.
std::string CsvInsertPrefix(const CsvImportOptions& options)
{
    std::string prefix = "INSERT INTO " + QuoteNameBytes(options.database) + "." + QuoteNameBytes(options.table) + " (";
    for (std::size_t i = 0; i < options.tableColumns.size(); ++i) {
        if (i > 0)
            prefix += ", ";
        prefix += QuoteNameBytes(options.tableColumns[i]);
    }
    return prefix + ") VALUES ";
}

std::vector<int> DefaultCsvMapping(const std::vector<std::string>& tableColumns,
                                   const std::vector<std::string>& fileHeader, bool header,
                                   std::size_t fileColumns)
{
    std::vector<int> mapping(tableColumns.size(), -1);
    for (std::size_t t = 0; t < tableColumns.size(); ++t) {
        if (header) {
            // The first file column wins when a header repeats a name. Header ID,name with table
            // columns name, id, note gives 1, 0, -1: an unmatched name does not fall back to its
            // position.
            for (std::size_t f = 0; f < fileHeader.size(); ++f)
                if (Lower(fileHeader[f]) == Lower(tableColumns[t])) {
                    mapping[t] = static_cast<int>(f);
                    break;
                }
        } else if (t < fileColumns) {
            mapping[t] = static_cast<int>(t);
        }
    }
    return mapping;
}

CsvImportSummary RunCsvImport(MYSQL* handle, const CsvImportOptions& options, CsvImportProgress& progress,
                              const std::function<bool()>& stopRequested)
{
    CsvImportSummary summary;
    // Binary mode keeps CR and LF as they are in the file, so the reader sees every byte and
    // bytesRead can be compared with the file's size.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(options.path.c_str(), "rb"));
    if (!file) {
        summary.readError = std::strerror(errno);
        return summary;
    }
    const bool noBackslash = NoBackslashEscapes(handle);
    const std::string prefix = CsvInsertPrefix(options);
    CountedOutcome begun = RunCountedStatement(handle, "START TRANSACTION");
    if (begun.errorNo != 0) {
        summary.errors.push_back({0, "Error " + std::to_string(begun.errorNo) + ": " + begun.errorText});
        return summary;
    }

    CsvReader reader(options.separator);
    std::vector<CsvRecord> records;
    std::vector<char> buffer(readBytes);
    std::size_t expectedFields = 0;
    bool firstRecord = true;
    bool failed = false;
    long long rows = 0;
    // The batch: its rows' texts and lines.
    std::vector<std::string> batchValues;
    std::vector<long long> batchLines;
    // The length of the batched row texts, with one byte more for each row's comma.
    std::size_t batchSize = 0;

    // Sends the batch as one INSERT and empties it. It must also run once after the last record,
    // or the rows of a partly filled batch would be lost.
    auto flush = [&]() {
        if (batchValues.empty())
            return;
        if (stopRequested()) {
            summary.stopped = true;
            failed = true;
            return;
        }
        std::string sql = prefix;
        sql.reserve(batchSize + prefix.size());
        for (std::size_t i = 0; i < batchValues.size(); ++i) {
            if (i > 0)
                sql += ',';
            sql += batchValues[i];
        }
        const CountedOutcome outcome = RunCountedStatement(handle, sql);
        if (outcome.errorNo == 0) {
            rows += static_cast<long long>(batchValues.size());
            progress.rows = rows;
        } else if (!stopRequested()) {
            // Each row alone names the lines that fail; a failed statement
            // leaves the transaction's other rows as they were.
            for (std::size_t i = 0; i < batchValues.size() && summary.errors.size() < csvListedErrors; ++i) {
                // Rows that go in here stay in the transaction, so a row that clashes with an
                // earlier one of the same batch fails again and is named. They are not added to
                // rows, because failed leads to the ROLLBACK.
                const CountedOutcome single = RunCountedStatement(handle, prefix + batchValues[i]);
                if (single.errorNo != 0)
                    summary.errors.push_back(
                        {batchLines[i], "Error " + std::to_string(single.errorNo) + ": " + single.errorText});
            }
            // When every row goes in alone, only the joined statement was refused, so its own
            // error is listed at the batch's first line.
            if (summary.errors.empty())
                summary.errors.push_back({batchLines.front(),
                                          "Error " + std::to_string(outcome.errorNo) + ": " + outcome.errorText});
            // Not reached when a stop cut the statement short: no row is blamed then, and a later
            // stop check sets summary.stopped, which needs stopRequested to keep returning true.
            failed = true;
        }
        batchValues.clear();
        batchLines.clear();
        batchSize = 0;
    };

    auto take = [&](const CsvRecord& record) {
        // The first record sets the field count for the whole file, even when it is a header and
        // is not imported.
        if (firstRecord) {
            firstRecord = false;
            expectedFields = record.fields.size();
            if (options.header)
                return;
        }
        // A record of another length ends the import at once: 2 fields under a 3-field header give
        // "2 fields, 3 expected".
        if (record.fields.size() != expectedFields) {
            summary.errors.push_back({record.line, std::to_string(record.fields.size()) + " fields, " +
                                                       std::to_string(expectedFields) + " expected"});
            failed = true;
            return;
        }
        std::string values = "(";
        for (std::size_t i = 0; i < options.fileColumns.size(); ++i) {
            if (i > 0)
                values += ',';
            const int column = options.fileColumns[i];
            const CsvField* field =
                column >= 0 && static_cast<std::size_t>(column) < record.fields.size() ? &record.fields[column] : nullptr;
            // A file column of -1, or one past the record's end, gives NULL. With emptyIsNull, the
            // record 1,,"" becomes (_utf8mb4'1',NULL,_utf8mb4''), since the quoted field is an
            // empty text.
            if (!field || (options.emptyIsNull && field->text.empty() && !field->quoted))
                values += "NULL";
            else
                values += CsvValueLiteral(field->text, noBackslash);
        }
        values += ')';
        batchSize += values.size() + 1;
        batchValues.push_back(std::move(values));
        batchLines.push_back(record.line);
        if (batchSize >= batchBytes || batchValues.size() >= batchRows)
            flush();
    };

    bool atEnd = false;
    while (!failed && !atEnd) {
        if (stopRequested()) {
            summary.stopped = true;
            break;
        }
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        // fread returns 0 both at the end of the file and on a read error; ferror tells them
        // apart, so a broken read is not committed as a complete file.
        if (got == 0) {
            if (std::ferror(file.get())) {
                summary.readError = "the file could not be read";
                failed = true;
                break;
            }
            // A last record without a line break comes out only here, and then passes through take
            // like the others.
            reader.Finish(records);
            atEnd = true;
        } else {
            progress.bytesRead += static_cast<long long>(got);
            reader.Feed(buffer.data(), got, records);
        }
        for (const CsvRecord& record : records) {
            take(record);
            if (failed)
                break;
        }
        // The reader appends to records, so rows left here would be imported again with the next
        // piece.
        records.clear();
        if (atEnd && !failed)
            flush();
    }
    // A stop during the last statement leaves failed unset, so it has to be caught here, before
    // COMMIT.
    if (!summary.stopped && stopRequested())
        summary.stopped = true;
    if (failed || summary.stopped) {
        // Stop interrupts the connection's statements until the job ends, and
        // may catch the ROLLBACK too: a transaction left open would take in
        // whatever the user runs next.
        for (int attempt = 0; attempt < 50; ++attempt)
            if (RunCountedStatement(handle, "ROLLBACK").errorNo == 0)
                break;
        return summary;
    }
    const CountedOutcome committed = RunCountedStatement(handle, "COMMIT");
    if (committed.errorNo != 0) {
        summary.errors.push_back({0, "Error " + std::to_string(committed.errorNo) + ": " + committed.errorText});
        return summary;
    }
    summary.committed = true;
    summary.rows = rows;
    return summary;
}
