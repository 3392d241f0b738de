#pragma once

// What the dump tests share: databases loaded from the test data, the
// command-line client, a dump to a file, and a fingerprint of a database
// that two copies of it must share.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/connect_server.h"
#include "db/query_batch.h"
#include "db/sql_quote.h"
#include "dump/dump_file_sink.h"
#include "dump/dump_writer.h"
#include "import/sql_file_run.h"
#include "tests/support/test_server.h"
#include "ui/safe_file_writer.h"

struct HandleCloser {
    void operator()(MYSQL* handle) const { CloseHandle(handle); }
};
using HandlePtr = std::unique_ptr<MYSQL, HandleCloser>;

inline std::string SourceDir()
{
    const char* dir = std::getenv("ORRERY_SOURCE_DIR");
    return dir && *dir ? dir : ".";
}

// A word for the shell, quoted whatever it holds.
inline std::string ShellWord(const std::string& text)
{
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

inline std::string Quoted(const std::string& name)
{
    return QuoteIdentifierBytes(name);
}

// Every row of the first result, NULL as "<NULL>".
inline std::vector<std::vector<std::string>> Rows(MYSQL* handle, const std::string& sql)
{
    std::vector<std::vector<std::string>> rows;
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    const ResultNode* node = batch->head;
    if (!node || node->kind != ResultRowSet) {
        ADD_FAILURE() << sql << ": " << (node && node->text ? *node->text : "no rows");
        return rows;
    }
    for (int r = 1; r <= node->rows; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < node->cols; ++c) {
            const CellBytes cell = node->cells->Bytes(static_cast<std::size_t>(r) * node->cols + c);
            row.push_back(cell.data ? std::string(cell.data, cell.size) : "<NULL>");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Runs the command-line client on a file into a database; its exit status,
// with what it wrote to stderr in `output`.
inline int LoadWithClient(const std::string& database, const std::string& file, std::string& output)
{
    const TestServer& server = TestServerParams();
    const std::string errors = file + ".client-errors";
    // The password goes through the environment, never the command line.
    ::setenv("MYSQL_PWD", server.password.c_str(), 1);
    const std::string command = "mariadb --no-defaults --protocol=tcp -h " + server.host + " -P " +
                                std::to_string(server.port) + " -u " + ShellWord(server.user) + " " +
                                (database.empty() ? std::string() : ShellWord(database)) + " < " +
                                ShellWord(file) + " 2> " + ShellWord(errors);
    const int status = std::system(command.c_str());
    ::unsetenv("MYSQL_PWD");
    output.clear();
    if (FILE* f = std::fopen(errors.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            output.append(buffer, n);
        std::fclose(f);
    }
    std::remove(errors.c_str());
    return status;
}

// A fresh database of the name (dropped first), with the server's defaults
// or those of `like`.
inline void MakeDatabase(MYSQL* handle, const std::string& name, const std::string& like = std::string())
{
    ExecSql(handle, "DROP DATABASE IF EXISTS " + Quoted(name));
    std::string create = "CREATE DATABASE " + Quoted(name);
    if (!like.empty()) {
        const auto rows = Rows(handle, "SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM "
                                       "information_schema.SCHEMATA WHERE SCHEMA_NAME = " +
                                           StringLiteral(like, LiteralStyle{}));
        if (!rows.empty())
            create += " CHARACTER SET " + rows[0][0] + " COLLATE " + rows[0][1];
    }
    ExecSql(handle, create);
}

// Dumps the database to the file, committed when the dump is complete.
inline DumpOutcome DumpToFile(MYSQL* handle, const DumpOptions& options, const std::string& path,
                              const std::function<bool()>& stop = [] { return false; })
{
    auto file = std::make_unique<SafeFileWriter>();
    EXPECT_TRUE(file->Open(wxString::FromUTF8(path))) << file->Error();
    FileDumpSink sink(std::move(file));
    DumpProgress progress;
    DumpOutcome outcome = RunDump(handle, options, sink, progress, stop, [] {});
    if (outcome.complete) {
        if (!sink.Commit()) {
            outcome.complete = false;
            outcome.error = sink.Error();
        }
    } else {
        sink.Discard();
    }
    return outcome;
}

// Runs the file with Run SQL File's own reader into the database.
inline SqlFileSummary LoadWithRunSqlFile(MYSQL* handle, const std::string& database, const std::string& path)
{
    ExecSql(handle, "USE " + Quoted(database));
    SqlFileOptions options;
    options.path = path;
    SqlFileProgress progress;
    return RunSqlFile(handle, options, progress, [] { return false; });
}

// What two copies of a database must share: per table its checksum, row
// count and SHOW CREATE; per view, routine, trigger and event its SHOW
// CREATE with the settings it was made under (times of making left out).
inline std::map<std::string, std::string> Fingerprint(MYSQL* handle, const std::string& database)
{
    std::map<std::string, std::string> facts;
    ExecSql(handle, "USE " + Quoted(database));
    const std::string literal = StringLiteral(database, LiteralStyle{});
    for (const auto& row : Rows(handle, "SHOW FULL TABLES")) {
        const std::string name = Quoted(row[0]);
        if (row[1] == "VIEW") {
            const auto create = Rows(handle, "SHOW CREATE VIEW " + name);
            facts["view " + row[0]] = create.at(0).at(1) + " | " + create[0][2] + " | " + create[0][3];
            continue;
        }
        facts["table " + row[0]] = Rows(handle, "SHOW CREATE TABLE " + name).at(0).at(1);
        if (row[1] == "SEQUENCE") {
            facts["next " + row[0]] = Rows(handle, "SELECT next_not_cached_value FROM " + name).at(0).at(0);
            continue;
        }
        facts["checksum " + row[0]] = Rows(handle, "CHECKSUM TABLE " + name).at(0).at(1);
        facts["rows " + row[0]] = Rows(handle, "SELECT COUNT(*) FROM " + name).at(0).at(0);
    }
    for (const auto& row : Rows(handle, "SELECT ROUTINE_TYPE, ROUTINE_NAME FROM information_schema.ROUTINES "
                                        "WHERE ROUTINE_SCHEMA = " +
                                            literal)) {
        const auto create = Rows(handle, "SHOW CREATE " + row[0] + " " + Quoted(row[1]));
        facts[row[0] + " " + row[1]] = create.at(0).at(1) + " | " + create[0][2] + " | " + create[0][3] + " | " +
                                      create[0][4] + " | " + create[0][5];
    }
    for (const auto& row : Rows(handle, "SELECT TRIGGER_NAME, ACTION_ORDER FROM information_schema.TRIGGERS "
                                        "WHERE TRIGGER_SCHEMA = " +
                                            literal)) {
        const auto create = Rows(handle, "SHOW CREATE TRIGGER " + Quoted(row[0]));
        facts["trigger " + row[0]] = create.at(0).at(1) + " | " + create[0][2] + " | " + create[0][3] + " | " +
                                    create[0][4] + " | order " + row[1];
    }
    for (const auto& row :
         Rows(handle, "SELECT EVENT_NAME FROM information_schema.EVENTS WHERE EVENT_SCHEMA = " + literal)) {
        const auto create = Rows(handle, "SHOW CREATE EVENT " + Quoted(row[0]));
        facts["event " + row[0]] =
            create.at(0).at(1) + " | " + create[0][2] + " | " + create[0][3] + " | " + create[0][4];
    }
    return facts;
}

inline void ExpectSameFingerprint(const std::map<std::string, std::string>& source,
                                  const std::map<std::string, std::string>& copy)
{
    for (const auto& [what, value] : source) {
        const auto found = copy.find(what);
        if (found == copy.end())
            ADD_FAILURE() << "missing from the copy: " << what;
        else
            EXPECT_EQ(found->second, value) << what;
    }
    for (const auto& [what, value] : copy)
        EXPECT_TRUE(source.count(what)) << "only in the copy: " << what;
}

// Loads a database from files of the test data with the command-line
// client, once per test run (kept when it is there already).
inline void LoadTestDatabase(MYSQL* handle, const std::string& database, const std::vector<std::string>& files,
                             bool createFirst = true)
{
    if (!Rows(handle, "SELECT 1 FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = " +
                          StringLiteral(database, LiteralStyle{}))
             .empty())
        return;
    // Files that make their database themselves are loaded without one.
    if (createFirst)
        ExecSql(handle, "CREATE DATABASE " + Quoted(database));
    for (const std::string& file : files) {
        std::string output;
        ASSERT_EQ(LoadWithClient(createFirst ? database : std::string(), SourceDir() + "/" + file, output), 0)
            << file << ": " << output;
    }
}
