// Benchmarks of the history, Run SQL File and the CSV import.
//
//   import_bench [--pairs N] [--dump-mb M] [CASE...]   cases: history sqlfile csv
//
// sqlfile: a dump made by mariadb-dump of M megabytes (default 200) run by the
//   code behind File > Run SQL File (RunSqlFile on a connection, in a process
//   of its own), against `mariadb db < dump.sql`.
// csv: 1,000,000 rows x 10 columns imported by the code behind "Import
//   CSV..." (RunCsvImport), against LOAD DATA LOCAL INFILE through `mariadb`.
// history: the search behind the History pane's box over 100,000 entries,
//   the time of each search.
// Each comparison runs one warm-up pair (not counted), then N pairs (default
// 5), both sides back to back in alternating order, and prints every pair
// with the one-minute load and the median of the pairs' ratios.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <wx/init.h>

#include "bench/bench_support.h"
#include "db/connect_server.h"
#include "history/history_store.h"
#include "import/csv_import.h"
#include "import/sql_file_run.h"

namespace {

// Both sides of the sqlfile and csv comparisons write into this database; the "_src" one beside it
// holds the rows that get dumped. The name is joined into SQL and shell text without quoting, so
// it must stay a plain identifier.
const char* const benchDb = "orrery_import_bench";

// The folder ends up unquoted in shell commands and inside a quoted SQL path, so it must hold no
// spaces, quotes or shell characters.
std::string Dir()
{
    const char* dir = std::getenv("ORRERY_BENCH_DIR");
    return dir ? dir : "/tmp";
}

// The client honours --no-defaults only as its first option, so callers append theirs after this
// text.
std::string ClientArgs(const bench::Server& server)
{
    // The password goes through MYSQL_PWD (set in main), never a shell word.
    return "mariadb --no-defaults -h " + server.host + " -P " + std::to_string(server.port) + " -u " +
           server.user;
}

// Sorts its own copy, so the caller's order stays. With an even count it takes the upper of the
// two middle values: {1, 2, 3, 4} gives 3.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs in the process that SqlFileCase starts from this same program. It opens its own connection,
// so connecting is part of the child's work, and any statement error turns into a failing exit
// status.
int ChildSqlFile(const std::string& path)
{
    MYSQL* handle = bench::Connect(bench::ServerFromEnvironment(), benchDb);
    if (!handle)
        return 1;
    SqlFileOptions options;
    options.path = path;
    SqlFileProgress progress;
    // The callback always answers false, so the run is never asked to stop early.
    const SqlFileSummary summary = RunSqlFile(handle, options, progress, [] { return false; });
    CloseHandle(handle);
    std::printf("statements %lld\nerrors %lld\n", summary.statements, summary.errorCount);
    return summary.errorCount == 0 ? 0 : 1;
}

int ChildCsv(const std::string& path)
{
    MYSQL* handle = bench::Connect(bench::ServerFromEnvironment(), benchDb);
    if (!handle)
        return 1;
    CsvImportOptions options;
    options.path = path;
    // CsvCase writes no heading line; the first line is already row 1.
    options.header = false;
    options.database = benchDb;
    options.table = "csv_target";
    // File column n goes to table column cn. The count of ten must match both the file and the
    // table that CsvCase makes.
    for (int c = 0; c < 10; ++c) {
        options.tableColumns.push_back("c" + std::to_string(c));
        options.fileColumns.push_back(c);
    }
    CsvImportProgress progress;
    const CsvImportSummary summary = RunCsvImport(handle, options, progress, [] { return false; });
    CloseHandle(handle);
    std::printf("rows %lld\n", summary.rows);
    // Success is judged by the commit, not by the number of rows.
    return summary.committed ? 0 : 1;
}

void SqlFileCase(int pairs, int dumpMb)
{
    const bench::Server server = bench::ServerFromEnvironment();
    MYSQL* handle = bench::Connect(server, nullptr);
    bench::Exec(handle, std::string("CREATE DATABASE IF NOT EXISTS ") + benchDb + "_src");
    bench::Exec(handle, std::string("USE ") + benchDb + "_src");
    bench::Exec(handle, "DROP TABLE IF EXISTS rows_t; CREATE TABLE rows_t (id int primary key, a varchar(40), "
                        "b varchar(40), c int, d double, e text) ENGINE=InnoDB");
    // About 100 bytes a row in the dump.
    const long rows = static_cast<long>(dumpMb) * 1024 * 1024 / 100;
    bench::Exec(handle, "INSERT INTO rows_t SELECT seq, CONCAT('name ', seq), MD5(seq), seq % 1000, seq / 7, "
                        "REPEAT('x', 20) FROM seq_1_to_" + std::to_string(rows));
    CloseHandle(handle);
    const std::string dump = Dir() + "/bench-dump.sql";
    const std::string command = "mariadb-dump --no-defaults -h " + server.host + " -P " +
                                std::to_string(server.port) + " -u " + server.user + " " + benchDb + "_src > " + dump;
    if (std::system(command.c_str()) != 0) {
        std::printf("mariadb-dump failed\n");
        return;
    }
    std::ifstream in(dump, std::ios::binary | std::ios::ate);
    std::printf("dump of %ld rows, %.1f MB\n", rows, in.tellg() / 1048576.0);
    auto prepare = [&server] {
        MYSQL* h = bench::Connect(server, nullptr);
        bench::Exec(h, std::string("DROP DATABASE IF EXISTS ") + benchDb + "; CREATE DATABASE " + benchDb);
        CloseHandle(h);
    };
    bench::CompareChildren("sqlfile", pairs, {bench::SelfPath(), "--child-sqlfile", dump},
            {"/bin/sh", "-c", ClientArgs(server) + " " + benchDb + " < " + dump}, prepare);
}

void CsvCase(int pairs)
{
    const bench::Server server = bench::ServerFromEnvironment();
    const std::string path = Dir() + "/bench-1m.csv";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (int row = 1; row <= 1000000; ++row) {
            out << row;
            for (int c = 1; c < 10; ++c)
                out << ",\"value " << row << "-" << c << "\"";
            out << "\n";
        }
    }
    auto prepare = [&server] {
        MYSQL* h = bench::Connect(server, nullptr);
        bench::Exec(h, std::string("CREATE DATABASE IF NOT EXISTS ") + benchDb);
        bench::Exec(h, std::string("USE ") + benchDb);
        std::string create = "DROP TABLE IF EXISTS csv_target; CREATE TABLE csv_target (c0 int";
        for (int c = 1; c < 10; ++c)
            create += ", c" + std::to_string(c) + " varchar(40)";
        bench::Exec(h, create + ") ENGINE=InnoDB");
        CloseHandle(h);
    };
    const std::string load = "LOAD DATA LOCAL INFILE '" + path +
                             "' INTO TABLE csv_target FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\\\"' "
                             "LINES TERMINATED BY '\\\\n'";
    bench::CompareChildren("csv", pairs, {bench::SelfPath(), "--child-csv", path},
            {"/bin/sh", "-c", ClientArgs(server) + " --local-infile=1 " + benchDb + " -e \"" + load + "\""},
            prepare);
}

void HistoryCase()
{
    const std::string path = Dir() + "/bench-history/history.sqlite";
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((path + suffix).c_str());
    MakeHistoryFolder(path, nullptr);
    {
        HistoryStore store;
        if (!store.Open(path)) {
            std::printf("history: %s\n", store.Error().c_str());
            return;
        }
        store.SetLimit(100000);
        const char* words[] = {"customers", "orders", "items", "invoices", "payments", "users", "events"};
        for (int i = 0; i < 100000; ++i) {
            HistoryEntry entry;
            entry.sql = std::string("select * from ") + words[i % 7] + " where id = " + std::to_string(i) +
                        " and name like '%" + words[(i / 7) % 7] + "%'";
            entry.host = i % 10000 == 5 ? "rare.example" : i % 3 ? "127.0.0.1" : "db.example";
            entry.port = 3306;
            entry.user = "orrery";
            entry.startedMs = 1700000000000LL + i;
            store.Add(entry);
        }
    }
    HistoryFilter mine;
    mine.allConnections = false;
    mine.host = "db.example";
    mine.port = 3306;
    mine.user = "orrery";
    // A connection with ten entries among the 100,000.
    HistoryFilter rare = mine;
    rare.host = "rare.example";
    const HistoryFilter all;
    std::printf("== history: 100,000 entries (%s)\n", bench::LoadAverage().c_str());
    // The pane opens the file on its first search: open and search together.
    {
        std::vector<double> times;
        for (int i = 0; i < 21; ++i) {
            const double start = bench::Now();
            HistoryStore fresh;
            fresh.OpenForReading(path);
            fresh.Search("", all, 1000);
            times.push_back((bench::Now() - start) * 1000);
        }
        std::printf("  first search after opening: median %.1f ms, highest %.1f ms (target 50 ms)\n",
                    Median(times), *std::max_element(times.begin(), times.end()));
    }
    HistoryStore reader;
    reader.OpenForReading(path);
    struct Search {
        const char* words;
        const HistoryFilter* filter;
        const char* scope;
    };
    const Search searches[] = {{"", &all, ""},
                               {"s", &all, " (every entry)"},
                               {"1", &all, " (11,111 numbers)"},
                               {"cust", &all, ""},
                               {"customers orders", &all, ""},
                               {"12345", &all, ""},
                               {"pay", &mine, " (one connection)"},
                               {"", &rare, " (a connection with 10 entries)"},
                               {"s", &rare, " (a connection with 10 entries)"},
                               {"1", &rare, " (a connection with 10 entries)"},
                               {"nothing-matches", &all, ""}};
    std::vector<double> every;
    for (const Search& search : searches) {
        std::vector<double> times;
        std::size_t found = 0;
        for (int i = 0; i < 21; ++i) {
            const double start = bench::Now();
            found = reader.Search(search.words, *search.filter, 1000).size();
            times.push_back((bench::Now() - start) * 1000);
        }
        every.insert(every.end(), times.begin(), times.end());
        std::printf("  \"%s\"%s: %zu shown, median %.1f ms, highest %.1f ms (target 50 ms)\n", search.words,
                    search.scope, found, Median(times), *std::max_element(times.begin(), times.end()));
    }
    // Typing a word key by key, each prefix once (as the pane searches).
    const char* typed = "customers 4242";
    std::vector<double> keys;
    for (std::size_t n = 1; typed[n - 1]; ++n) {
        const double start = bench::Now();
        reader.Search(std::string(typed, n), all, 1000);
        keys.push_back((bench::Now() - start) * 1000);
    }
    every.insert(every.end(), keys.begin(), keys.end());
    std::printf("  typing \"%s\" key by key: median %.1f ms, highest %.1f ms\n", typed, Median(keys),
                *std::max_element(keys.begin(), keys.end()));
    std::sort(every.begin(), every.end());
    std::printf("  every search above (%zu): median %.1f ms, 90%% %.1f ms, 99%% %.1f ms, highest %.1f ms\n",
                every.size(), every[every.size() / 2], every[every.size() * 9 / 10], every[every.size() * 99 / 100],
                every.back());
}

}  // namespace

int main(int argc, char** argv)
{
    // The child modes come first, so a measured process skips the toolkit start and the option
    // parsing below.
    if (argc == 3 && std::strcmp(argv[1], "--child-sqlfile") == 0)
        return ChildSqlFile(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--child-csv") == 0)
        return ChildCsv(argv[2]);
    wxInitializer wx;
    // Line buffering shows each pair as soon as it is finished, even when the output goes to a
    // file or pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Must precede the cases: the mariadb and mariadb-dump processes inherit it from this
    // environment.
    setenv("MYSQL_PWD", bench::ServerFromEnvironment().password.c_str(), 1);
    int pairs = 5;
    int dumpMb = 200;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        // atoi gives 0 for text that is no number, which max() raises to 1. An option without its
        // value falls through to the case names and is reported as unknown.
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--dump-mb") == 0 && i + 1 < argc)
            dumpMb = std::max(1, std::atoi(argv[++i]));
        else
            cases.push_back(argv[i]);
    }
    if (cases.empty())
        cases = {"history", "sqlfile", "csv"};
    for (const std::string& c : cases) {
        if (c == "history")
            HistoryCase();
        else if (c == "sqlfile")
            SqlFileCase(pairs, dumpMb);
        else if (c == "csv")
            CsvCase(pairs);
        else
            std::fprintf(stderr, "unknown case %s\n", c.c_str());
    }
    return 0;
}
