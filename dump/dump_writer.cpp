#include "dump/dump_writer.h"

#include <algorithm>
#include <memory>

#include "db/column_facts.h"
#include "db/counted_statement.h"
#include "db/query_batch.h"
#include "db/sql_quote.h"
#include "results/export_format.h"

namespace {

// What the dump's own session is set to before it reads: every text in
// utf8mb4 (the file's set), TIMESTAMP values in UTC (as the file reads them
// back), an empty sql_mode so that SHOW CREATE gives the plain forms and
// literals read with backslashes as the file's session reads them, and no
// server timeout while a slow sink holds the rows back.
const char* const sessionSetup[] = {
    "SET NAMES utf8mb4",
    "SET SESSION time_zone = '+00:00'",
    "SET SESSION sql_mode = ''",
    "SET SESSION net_write_timeout = 86400",
    "SET SESSION net_read_timeout = 86400",
};

// The sql_mode the file's statements are read in (kept by the header):
// a zero in an AUTO_INCREMENT column is a value, not "the next number".
const char* const loadSqlMode = "NO_AUTO_VALUE_ON_ZERO";

std::string Name(const std::string& name)
{
    return QuoteIdentifierBytes(name);
}

std::string Literal(const std::string& text)
{
    return StringLiteral(text, LiteralStyle{});
}

std::string ErrorText(int errorNo, const std::string& text)
{
    return "Error " + std::to_string(errorNo) + ": " + text;
}

// Writes the rows of one table's SELECT as INSERT statements to the sink,
// as their chunks arrive, on the connection's thread.
class TableData : public BatchReceiver {
public:
    TableData(const std::string& table, const DumpOptions& options, DumpSink& sink, DumpProgress& progress,
              const std::function<bool()>& stopRequested, const std::function<void()>& askStop)
        : table(table), options(options), sink(sink), progress(progress), stopRequested(stopRequested),
          askStop(askStop)
    {
    }

    bool KeepsRows() const override { return false; }
    void RowSetColumns(ColumnFactsList list, LiteralStyle style) override
    {
        facts = std::move(list);
        session = std::move(style);
    }
    void RowSetBegins(std::vector<std::string> names) override
    {
        ExportColumns columns;
        columns.names = std::move(names);
        columns.facts = std::move(facts);
        columns.table = table;
        columns.session = session;
        columns.rowsPerInsert = options.rowsPerInsert;
        columns.bytesPerInsert = options.bytesPerInsert;
        writer = std::make_unique<RowWriter>(RowFormat::SqlInsert, std::move(columns));
        cells.resize(static_cast<std::size_t>(writer->Cols()));
    }
    void RowsArrive(std::shared_ptr<const RowChunk> chunk) override
    {
        if (!writer || failed || stopped)
            return;
        if (stopRequested()) {
            // The rest is read and dropped unless the read is interrupted.
            stopped = true;
            askStop();
            return;
        }
        for (int r = 0; r < chunk->Rows(); ++r) {
            chunk->RowCells(r, cells.data());
            writer->Row(cells.data(), buffer);
            if (!writer->StatementOpen() && !Send())
                return;
        }
        progress.rows += chunk->Rows();
        rows += chunk->Rows();
    }
    void RowSetEnds(long long) override
    {
        if (!writer || failed || stopped)
            return;
        writer->End(buffer);
        Send();
    }
    void Status(ResultNode* node) override
    {
        NodePtr owned(node);
        if (node->kind == ResultError && errorNo == 0) {
            errorNo = node->errorNo;
            errorText = node->text.value_or(std::string());
        }
    }

    bool failed = false;
    bool stopped = false;
    int errorNo = 0;
    std::string errorText;
    long long rows = 0;

private:
    // The buffer holds one whole statement ended by ";\n".
    bool Send()
    {
        if (buffer.empty())
            return true;
        std::size_t size = buffer.size();
        while (size > 0 && (buffer[size - 1] == '\n' || buffer[size - 1] == ';'))
            --size;
        buffer.resize(size);
        const bool sent = sink.Statement(buffer);
        buffer.clear();
        progress.bytes = sink.Bytes();
        if (!sent) {
            failed = true;
            // The rest of the rows would only be read to be dropped.
            askStop();
        }
        return sent;
    }

    const std::string& table;
    const DumpOptions& options;
    DumpSink& sink;
    DumpProgress& progress;
    const std::function<bool()>& stopRequested;
    const std::function<void()>& askStop;
    ColumnFactsList facts;
    LiteralStyle session;
    std::unique_ptr<RowWriter> writer;
    std::vector<CellBytes> cells;
    std::string buffer;
};

class Dumper {
public:
    Dumper(MYSQL* handle, const DumpOptions& options, DumpSink& sink, DumpProgress& progress,
           const std::function<bool()>& stopRequested, const std::function<void()>& askStop)
        : handle(handle), options(options), sink(sink), progress(progress), stopRequested(stopRequested),
          askStop(askStop)
    {
    }

    DumpOutcome Run()
    {
        if (SetUp() && ReadCatalogue() && BeginReading() && Header() && Tables() && StandIns() && Routines() &&
            Views() && Triggers() && Events() && Footer())
            outcome.complete = true;
        EndReading();
        if (!outcome.complete && stopRequested() && !outcome.sinkFailed) {
            outcome.stopped = true;
            outcome.error.clear();
        }
        return outcome;
    }

private:
    bool Fail(const std::string& error)
    {
        if (outcome.error.empty())
            outcome.error = error;
        return false;
    }
    bool Stopped() { return stopRequested() ? Fail("stopped") : false; }
    bool Sent(bool sent)
    {
        progress.bytes = sink.Bytes();
        if (sent)
            return !Stopped();
        outcome.sinkFailed = true;
        return Fail(sink.Error());
    }
    bool Statement(const std::string& sql) { return Sent(sink.Statement(sql)); }
    bool Comment(const std::string& text) { return Sent(sink.Comment(text)); }

    bool Exec(const std::string& sql)
    {
        const CountedOutcome result = RunCountedStatement(handle, sql);
        if (result.errorNo == 0)
            return true;
        return Fail(ErrorText(result.errorNo, result.errorText));
    }

    bool SetUp()
    {
        for (const char* sql : sessionSetup)
            if (!Exec(sql))
                return false;
        return Exec("USE " + Name(options.database));
    }

    bool ReadCatalogue()
    {
        catalogue = ReadDumpCatalogue(handle, options.database, options.selection);
        if (!catalogue.error.empty())
            return Fail(catalogue.error);
        progress.tablesTotal = static_cast<int>(catalogue.tables.size() + catalogue.views.size());
        return !Stopped();
    }

    bool BeginReading()
    {
        if (!options.data)
            return true;
        if (options.lockTables) {
            // Every table read, views too (their tables are locked with them).
            std::string sql;
            for (const std::vector<DumpTable>* list : {&catalogue.tables, &catalogue.views})
                for (const DumpTable& table : *list)
                    sql += (sql.empty() ? "LOCK TABLES " : ", ") + Name(table.name) + " READ";
            if (sql.empty())
                return true;
            locked = true;
            return Exec(sql);
        }
        if (!Exec("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"))
            return false;
        inTransaction = true;
        return Exec("START TRANSACTION WITH CONSISTENT SNAPSHOT");
    }

    void EndReading()
    {
        if (locked)
            RunCountedStatement(handle, "UNLOCK TABLES");
        if (inTransaction)
            RunCountedStatement(handle, "COMMIT");
    }

    bool Header()
    {
        if (!Comment("Database " + catalogue.database + ", written by Orrery") ||
            !Sent(sink.DatabaseBegins(catalogue.charset, catalogue.collation)))
            return false;
        for (const std::string& sql : DumpHeaderStatements())
            if (!Statement(sql))
                return false;
        return true;
    }

    bool Footer()
    {
        for (const std::string& sql : DumpFooterStatements())
            if (!Statement(sql))
                return false;
        return Comment("Dump complete");
    }

    bool Tables()
    {
        for (const DumpTable& table : catalogue.tables) {
            if (options.structure) {
                if (!Comment("Table " + table.name))
                    return false;
                if (options.dropFirst && !Statement((table.sequence ? "DROP SEQUENCE IF EXISTS " : "DROP TABLE IF EXISTS ") +
                                                    Name(table.name)))
                    return false;
                if (!Statement(table.createText))
                    return false;
            }
            if (options.data && !Data(table))
                return false;
            ++progress.tablesDone;
            ++outcome.tables;
        }
        return true;
    }

    bool Data(const DumpTable& table)
    {
        if (table.sequence)
            return SequenceData(table);
        std::string select;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            if (table.generated[c])
                continue;
            select += select.empty() ? "SELECT " : ", ";
            select += Name(table.columns[c]);
        }
        if (select.empty())
            return true;
        select += " FROM " + Name(table.name);
        if (!Sent(sink.DataBegins(table.name)))
            return false;
        TableData data(table.name, options, sink, progress, stopRequested, askStop);
        const StreamSummary summary = StreamBatch(handle, select, data);
        outcome.rows += data.rows;
        if (data.failed) {
            outcome.sinkFailed = true;
            return Fail(sink.Error());
        }
        if (data.stopped || stopRequested())
            return Fail("stopped");
        if (data.errorNo != 0)
            return Fail(ErrorText(data.errorNo, data.errorText));
        if (summary.lateErrorNo != 0)
            return Fail(ErrorText(summary.lateErrorNo, summary.lateErrorText));
        if (summary.outOfMemory || summary.diskFull)
            return Fail("the rows of " + table.name + " could not be read");
        return Sent(sink.DataEnds());
    }

    // A sequence's state is one number: where it goes on.
    bool SequenceData(const DumpTable& table)
    {
        BatchPtr batch(RunBatch(handle, ("SELECT next_not_cached_value FROM " + Name(table.name)).c_str()));
        const ResultNode* node = batch->head;
        if (!node || node->kind != ResultRowSet || node->rows < 1)
            return Fail(node && node->text ? ErrorText(node->errorNo, *node->text)
                                           : "the sequence " + table.name + " could not be read");
        const char* next = node->Cell(static_cast<std::size_t>(node->cols));
        return Statement("DO SETVAL(" + Name(table.name) + ", " + std::string(next ? next : "1") + ", 0)");
    }

    // Views that other views read get a table of their columns first, so
    // that every view can be made whatever the order.
    bool StandIns()
    {
        if (!options.structure)
            return true;
        for (std::size_t v = 0; v < catalogue.views.size(); ++v) {
            bool read = false;
            for (std::size_t w = 0; w < catalogue.views.size() && !read; ++w)
                for (std::size_t named : ViewsNamedIn(catalogue.views[w].createText, catalogue.views, w))
                    read = read || named == v;
            if (!read)
                continue;
            const DumpTable& view = catalogue.views[v];
            if (!Comment("Stand-in table for view " + view.name))
                return false;
            if (options.dropFirst &&
                (!Statement("DROP TABLE IF EXISTS " + Name(view.name)) ||
                 !Statement("DROP VIEW IF EXISTS " + Name(view.name))))
                return false;
            if (!Statement(StandInTableStatement(view)))
                return false;
            standIns.push_back(view.name);
        }
        return true;
    }

    bool Views()
    {
        for (const DumpTable& view : catalogue.views) {
            if (options.structure) {
                if (!Comment("View " + view.name))
                    return false;
                const bool standIn = std::find(standIns.begin(), standIns.end(), view.name) != standIns.end();
                if (standIn && !Statement("DROP TABLE IF EXISTS " + Name(view.name)))
                    return false;
                if (options.dropFirst && !Statement("DROP VIEW IF EXISTS " + Name(view.name)))
                    return false;
                if (!SessionOf(view.charsetClient, view.collationConnection) ||
                    !Statement(view.createText) || !Restore(false))
                    return false;
            }
            ++progress.tablesDone;
            ++outcome.views;
        }
        return true;
    }

    // The settings a stored program or view was made under, for making it
    // again: its SHOW CREATE reports them with it.
    bool SessionOf(const std::string& charset, const std::string& collation)
    {
        if (!charset.empty() && !Statement("SET character_set_client = " + Literal(charset)))
            return false;
        if (!charset.empty() && !Statement("SET character_set_results = " + Literal(charset)))
            return false;
        return collation.empty() || Statement("SET collation_connection = " + Literal(collation));
    }
    bool Restore(bool sqlMode)
    {
        if (!Statement("SET NAMES utf8mb4"))
            return false;
        return !sqlMode || Statement(std::string("SET sql_mode = '") + loadSqlMode + "'");
    }

    bool Programs(const std::vector<DumpProgram>& programs)
    {
        for (const DumpProgram& program : programs) {
            if (!options.structure)
                return true;
            if (!Comment(program.kind.substr(0, 1) + ToLower(program.kind.substr(1)) + " " + program.name))
                return false;
            if (options.dropFirst && !Statement("DROP " + program.kind + " IF EXISTS " + Name(program.name)))
                return false;
            if (!SessionOf(program.charsetClient, program.collationConnection) ||
                !Statement("SET sql_mode = " + Literal(program.sqlMode)))
                return false;
            if (!program.timeZone.empty() && !Statement("SET time_zone = " + Literal(program.timeZone)))
                return false;
            if (!Sent(sink.Program(program.createText)))
                return false;
            if (!program.timeZone.empty() && !Statement("SET time_zone = '+00:00'"))
                return false;
            if (!Restore(true))
                return false;
            ++outcome.programs;
        }
        return true;
    }
    static std::string ToLower(std::string text)
    {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    }
    bool Routines() { return Programs(catalogue.routines); }
    bool Triggers() { return Programs(catalogue.triggers); }
    bool Events() { return Programs(catalogue.events); }

    MYSQL* handle;
    const DumpOptions& options;
    DumpSink& sink;
    DumpProgress& progress;
    const std::function<bool()>& stopRequested;
    const std::function<void()>& askStop;
    DumpCatalogue catalogue;
    DumpOutcome outcome;
    std::vector<std::string> standIns;
    bool locked = false;
    bool inTransaction = false;
};

}  // namespace

std::vector<std::string> DumpHeaderStatements()
{
    return {
        "SET @OLD_CHARACTER_SET_CLIENT = @@CHARACTER_SET_CLIENT, @OLD_CHARACTER_SET_RESULTS = "
        "@@CHARACTER_SET_RESULTS, @OLD_COLLATION_CONNECTION = @@COLLATION_CONNECTION",
        "SET NAMES utf8mb4",
        "SET @OLD_TIME_ZONE = @@TIME_ZONE, TIME_ZONE = '+00:00'",
        "SET @OLD_UNIQUE_CHECKS = @@UNIQUE_CHECKS, UNIQUE_CHECKS = 0",
        "SET @OLD_FOREIGN_KEY_CHECKS = @@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS = 0",
        std::string("SET @OLD_SQL_MODE = @@SQL_MODE, SQL_MODE = '") + loadSqlMode + "'",
        "SET @OLD_SQL_NOTES = @@SQL_NOTES, SQL_NOTES = 0",
    };
}

std::vector<std::string> DumpFooterStatements()
{
    return {
        "SET SQL_NOTES = @OLD_SQL_NOTES",
        "SET SQL_MODE = @OLD_SQL_MODE",
        "SET FOREIGN_KEY_CHECKS = @OLD_FOREIGN_KEY_CHECKS",
        "SET UNIQUE_CHECKS = @OLD_UNIQUE_CHECKS",
        "SET TIME_ZONE = @OLD_TIME_ZONE",
        "SET CHARACTER_SET_CLIENT = @OLD_CHARACTER_SET_CLIENT, CHARACTER_SET_RESULTS = @OLD_CHARACTER_SET_RESULTS, "
        "COLLATION_CONNECTION = @OLD_COLLATION_CONNECTION",
    };
}

std::string StandInTableStatement(const DumpTable& view)
{
    std::string sql = "CREATE TABLE " + Name(view.name) + " (";
    for (std::size_t c = 0; c < view.columns.size(); ++c) {
        if (c > 0)
            sql += ", ";
        sql += Name(view.columns[c]) + " tinyint";
    }
    return sql + ")";
}

DumpOutcome RunDump(MYSQL* handle, const DumpOptions& options, DumpSink& sink, DumpProgress& progress,
                    const std::function<bool()>& stopRequested, const std::function<void()>& askStop)
{
    return Dumper(handle, options, sink, progress, stopRequested, askStop).Run();
}
