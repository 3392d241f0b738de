#include "import/csv_import.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "db/column_facts.h"
#include "db/counted_statement.h"
#include "db/local_infile.h"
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

using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The cast to unsigned char matters: std::tolower is undefined for the negative values that bytes
// above 127 have where char is signed.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string CsvValueLiteral(const std::string& text, const LiteralStyle& style)
{
    // The file's text is UTF-8 whatever the session's set: the introducer
    // says so, and the escaping follows the session's set, in which the
    // server reads the literal's bytes.
    std::string literal = "_utf8mb4";
    literal.reserve(text.size() + 12);
    AppendStringLiteral(text.data(), text.size(), style, literal);
    return literal;
}

std::string CsvTableName(const CsvImportOptions& options, const std::string& charset)
{
    return QuoteIdentifierBytes(options.database, charset) + "." + QuoteIdentifierBytes(options.table, charset);
}

std::string CsvInsertPrefix(const CsvImportOptions& options, const std::string& charset)
{
    std::string prefix = "INSERT INTO " + CsvTableName(options, charset) + " (";
    for (std::size_t i = 0; i < options.tableColumns.size(); ++i) {
        if (i > 0)
            prefix += ", ";
        AppendIdentifier(options.tableColumns[i].data(), options.tableColumns[i].size(), charset, prefix);
    }
    return prefix + ") VALUES ";
}

std::vector<int> DefaultCsvMapping(const std::vector<std::string>& tableColumns,
                                   const std::vector<std::string>& fileHeader, bool header,
                                   std::size_t fileColumns)
{
    std::vector<int> mapping(tableColumns.size(), -1);
    // The first file column of each name: wide files and tables meet once.
    std::unordered_map<std::string, int> byName;
    if (header)
        for (std::size_t f = 0; f < fileHeader.size(); ++f)
            byName.emplace(Lower(fileHeader[f]), static_cast<int>(f));
    for (std::size_t t = 0; t < tableColumns.size(); ++t) {
        if (header) {
            const auto found = byName.find(Lower(tableColumns[t]));
            if (found != byName.end())
                mapping[t] = found->second;
        } else if (t < fileColumns) {
            mapping[t] = static_cast<int>(t);
        }
    }
    return mapping;
}

namespace {

std::string ErrorText(int errorNo, const std::string& text)
{
    return "Error " + std::to_string(errorNo) + ": " + text;
}

// The file's records, read in pieces and checked: the header left out, and
// every record with as many fields as the first one.
class RecordStream {
public:
    RecordStream(std::FILE* file, const CsvImportOptions& options, CsvImportProgress& progress)
        : file(file), options(options), progress(progress), reader(options.separator), buffer(readBytes)
    {
    }

    // The next records, into `records` (emptied first); false at the end of
    // the file or after a fault (then readError or fieldError says which).
    bool Next(std::vector<CsvRecord>& records)
    {
        records.clear();
        while (records.empty() && !atEnd && !Failed()) {
            std::vector<CsvRecord> read;
            const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
            if (got == 0) {
                if (std::ferror(file)) {
                    readError = "the file could not be read";
                    return false;
                }
                reader.Finish(read);
                atEnd = true;
            } else {
                progress.bytesRead += static_cast<long long>(got);
                reader.Feed(buffer.data(), got, read);
            }
            for (CsvRecord& record : read) {
                if (firstRecord) {
                    firstRecord = false;
                    expectedFields = record.fields.size();
                    if (options.header)
                        continue;
                }
                if (record.fields.size() != expectedFields) {
                    fieldError = {record.line, std::to_string(record.fields.size()) + " fields, " +
                                                   std::to_string(expectedFields) + " expected"};
                    // The records before it still go.
                    break;
                }
                records.push_back(std::move(record));
            }
        }
        return !records.empty();
    }

    bool Failed() const { return !readError.empty() || fieldError.line != 0; }

    std::string readError;
    CsvImportError fieldError;

private:
    std::FILE* file;
    const CsvImportOptions& options;
    CsvImportProgress& progress;
    CsvReader reader;
    std::vector<char> buffer;
    std::size_t expectedFields = 0;
    bool firstRecord = true;
    bool atEnd = false;
};

// The file column for table column i of the record, or null (NULL is sent).
const CsvField* MappedField(const CsvImportOptions& options, const CsvRecord& record, std::size_t i)
{
    const int column = options.fileColumns[i];
    const CsvField* field =
        column >= 0 && static_cast<std::size_t>(column) < record.fields.size() ? &record.fields[column] : nullptr;
    if (!field || (options.emptyIsNull && field->text.empty() && !field->quoted))
        return nullptr;
    return field;
}

// How an import ended: committed, or not and why.
enum class Ending { Committed, Stopped, Failed, Unsure };

void RollBack(MYSQL* handle)
{
    // Stop interrupts the connection's statements until the job ends, and may
    // catch the ROLLBACK too: a transaction left open would take in whatever
    // the user runs next.
    for (int attempt = 0; attempt < 50; ++attempt)
        if (RunCountedStatement(handle, "ROLLBACK").errorNo == 0)
            break;
}

// The chosen file for reading; null, with the reason in summary, when it
// cannot be opened.
FilePtr OpenImportFile(const CsvImportOptions& options, CsvImportSummary& summary)
{
    FilePtr file(std::fopen(options.path.c_str(), "rb"));
    if (!file)
        summary.readError = std::strerror(errno);
    return file;
}

// The whole file as one LOAD DATA LOCAL INFILE statement whose data are the
// mapped fields, tab-separated and escaped, read from our own records. Only
// a load the server took without a single warning is kept: with LOCAL the
// server turns errors into warnings (a bad number becomes 0, a duplicate key
// is skipped), so anything else is Unsure and the rows go in again by
// INSERTs, which name the failing lines.
Ending ImportByLoadData(MYSQL* handle, const CsvImportOptions& options, CsvImportProgress& progress,
                        const std::function<bool()>& stopRequested, CsvImportSummary& summary)
{
    FilePtr file = OpenImportFile(options, summary);
    if (!file)
        return Ending::Failed;
    const LiteralStyle style = SessionLiteralStyle(handle);
    // Tab and line feed are written as themselves, so the statement reads the
    // same with and without NO_BACKSLASH_ESCAPES; the escape character is a
    // backslash either way. No path goes into the text: the data are ours.
    std::string sql = "LOAD DATA LOCAL INFILE 'csv-import' INTO TABLE " + CsvTableName(options, style.charset) +
                      " CHARACTER SET utf8mb4 FIELDS TERMINATED BY '\t' ENCLOSED BY '' ESCAPED BY " +
                      StringLiteral("\\", style) + " LINES TERMINATED BY '\n' STARTING BY '' (";
    for (std::size_t i = 0; i < options.tableColumns.size(); ++i) {
        if (i > 0)
            sql += ", ";
        AppendIdentifier(options.tableColumns[i].data(), options.tableColumns[i].size(), style.charset, sql);
    }
    sql += ")";

    RecordStream stream(file.get(), options, progress);
    std::vector<CsvRecord> records;
    std::string pending;
    std::size_t sent = 0;
    long long rows = 0;
    bool stopped = false;
    LocalInfileSource source;
    source.read = [&](char* out, unsigned int size) -> long {
        while (sent == pending.size()) {
            if (stopRequested()) {
                stopped = true;
                source.error = "stopped";
                return -1;
            }
            pending.clear();
            sent = 0;
            if (!stream.Next(records)) {
                if (stream.Failed()) {
                    source.error = "the file was not sent whole";
                    return -1;
                }
                return 0;
            }
            for (const CsvRecord& record : records) {
                for (std::size_t i = 0; i < options.tableColumns.size(); ++i) {
                    if (i > 0)
                        pending += '\t';
                    const CsvField* field = MappedField(options, record, i);
                    if (!field) {
                        pending += "\\N";
                        continue;
                    }
                    for (char c : field->text) {
                        switch (c) {
                        case '\\': pending += "\\\\"; break;
                        case '\t': pending += "\\t"; break;
                        case '\n': pending += "\\n"; break;
                        case '\r': pending += "\\r"; break;
                        case '\0': pending += "\\0"; break;
                        default: pending += c;
                        }
                    }
                }
                pending += '\n';
            }
            rows += static_cast<long long>(records.size());
            progress.rows = rows;
        }
        const std::size_t n = std::min<std::size_t>(size, pending.size() - sent);
        std::memcpy(out, pending.data() + sent, n);
        sent += n;
        return static_cast<long>(n);
    };
    unsigned int warnings = 0;
    const CountedOutcome outcome = RunLocalInfileStatement(handle, sql, source, &warnings);
    if (stopped || stopRequested()) {
        summary.stopped = true;
        return Ending::Stopped;
    }
    if (!stream.readError.empty()) {
        summary.readError = stream.readError;
        return Ending::Failed;
    }
    if (stream.fieldError.line != 0) {
        summary.errors.push_back(stream.fieldError);
        return Ending::Failed;
    }
    if (outcome.errorNo != 0 || warnings != 0 || outcome.affected != rows)
        return Ending::Unsure;
    summary.rows = rows;
    return Ending::Committed;
}

// The rows as multi-row INSERTs in batches; on an error the failing batch is
// tried row by row to name the file lines.
Ending ImportByInserts(MYSQL* handle, const CsvImportOptions& options, CsvImportProgress& progress,
                       const std::function<bool()>& stopRequested, CsvImportSummary& summary)
{
    FilePtr file = OpenImportFile(options, summary);
    if (!file)
        return Ending::Failed;
    const LiteralStyle style = SessionLiteralStyle(handle);
    const std::string prefix = CsvInsertPrefix(options, style.charset);
    RecordStream stream(file.get(), options, progress);
    std::vector<CsvRecord> records;
    long long rows = 0;
    std::vector<std::string> batchValues;
    std::vector<long long> batchLines;
    std::size_t batchSize = 0;

    // False when the import ends here.
    auto flush = [&]() {
        if (batchValues.empty())
            return true;
        if (stopRequested()) {
            summary.stopped = true;
            return false;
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
            batchValues.clear();
            batchLines.clear();
            batchSize = 0;
            return true;
        }
        if (stopRequested()) {
            summary.stopped = true;
            return false;
        }
        // Each row alone names the lines that fail; a failed statement
        // leaves the transaction's other rows as they were.
        for (std::size_t i = 0; i < batchValues.size() && summary.errors.size() < csvListedErrors; ++i) {
            const CountedOutcome single = RunCountedStatement(handle, prefix + batchValues[i]);
            if (single.errorNo != 0)
                summary.errors.push_back({batchLines[i], ErrorText(single.errorNo, single.errorText)});
        }
        if (summary.errors.empty())
            summary.errors.push_back({batchLines.front(), ErrorText(outcome.errorNo, outcome.errorText)});
        return false;
    };

    for (;;) {
        if (stopRequested()) {
            summary.stopped = true;
            return Ending::Stopped;
        }
        const bool more = stream.Next(records);
        for (const CsvRecord& record : records) {
            std::string values = "(";
            for (std::size_t i = 0; i < options.tableColumns.size(); ++i) {
                if (i > 0)
                    values += ',';
                const CsvField* field = MappedField(options, record, i);
                values += field ? CsvValueLiteral(field->text, style) : std::string("NULL");
            }
            values += ')';
            batchSize += values.size() + 1;
            batchValues.push_back(std::move(values));
            batchLines.push_back(record.line);
            if ((batchSize >= batchBytes || batchValues.size() >= batchRows) && !flush())
                return summary.stopped ? Ending::Stopped : Ending::Failed;
        }
        if (!more)
            break;
    }
    // The rows before a bad record are tried too, so that their errors come first.
    if (!flush())
        return summary.stopped ? Ending::Stopped : Ending::Failed;
    if (!stream.readError.empty()) {
        summary.readError = stream.readError;
        return Ending::Failed;
    }
    if (stream.fieldError.line != 0) {
        summary.errors.push_back(stream.fieldError);
        return Ending::Failed;
    }
    summary.rows = rows;
    return Ending::Committed;
}

bool Begin(MYSQL* handle, CsvImportSummary& summary)
{
    const CountedOutcome begun = RunCountedStatement(handle, "START TRANSACTION");
    if (begun.errorNo != 0)
        summary.errors.push_back({0, ErrorText(begun.errorNo, begun.errorText)});
    return begun.errorNo == 0;
}

}  // namespace

CsvImportSummary RunCsvImport(MYSQL* handle, const CsvImportOptions& options, CsvImportProgress& progress,
                              const std::function<bool()>& stopRequested)
{
    CsvImportSummary summary;
    if (!Begin(handle, summary))
        return summary;
    Ending ending = ImportByLoadData(handle, options, progress, stopRequested, summary);
    if (ending == Ending::Unsure) {
        RollBack(handle);
        progress.bytesRead = 0;
        progress.rows = 0;
        if (!Begin(handle, summary))
            return summary;
        ending = ImportByInserts(handle, options, progress, stopRequested, summary);
    }
    if (ending == Ending::Committed && stopRequested()) {
        summary.stopped = true;
        ending = Ending::Stopped;
    }
    if (ending != Ending::Committed) {
        summary.rows = 0;
        RollBack(handle);
        return summary;
    }
    const CountedOutcome committed = RunCountedStatement(handle, "COMMIT");
    if (committed.errorNo != 0) {
        summary.rows = 0;
        summary.errors.push_back({0, ErrorText(committed.errorNo, committed.errorText)});
        return summary;
    }
    summary.committed = true;
    return summary;
}
