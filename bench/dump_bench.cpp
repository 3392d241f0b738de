// Benchmarks of Dump to SQL File and Copy to...
//
//   dump_bench [--pairs N] [--mb M] [CASE...]   cases: dump copy
//
// A generated database of about M megabytes (default 1024): a table of short
// rows (10,000 per megabyte asked for: 10M for 1 GB), a BLOB table of about
// a quarter of M, views, routines and triggers.
// dump: the code behind "Dump to SQL File..." (RunDump into the safe file
//   writer, in a process of its own) against `mariadb-dump
//   --single-transaction db > file`; the peak memory of both, and of a
//   process of ours that only connects (idle).
// copy: the code behind "Copy to..." (RunDump through the statement pipe to a
//   session of the second server, on its own thread) against `mariadb-dump
//   --single-transaction db | mariadb` between the same two servers.
// Each comparison runs one warm-up pair (not counted), then N pairs (default
// 5), both sides back to back in alternating order, and prints every pair
// with the one-minute load and the median of the pairs' ratios.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/init.h>

#include "bench/bench_support.h"
#include "db/connect_server.h"
#include "dump/dump_copy_sink.h"
#include "dump/dump_file_sink.h"
#include "dump/dump_writer.h"
#include "ui/safe_file_writer.h"

namespace {

const char* const sourceDb = "orrery_dump_bench";
const char* const targetDb = "orrery_dump_bench_copy";

std::string Dir()
{
    const char* dir = std::getenv("ORRERY_BENCH_DIR");
    return dir ? dir : "/tmp";
}

unsigned int SecondPort()
{
    const char* port = std::getenv("ORRERY_TLS_PORT");
    return port ? static_cast<unsigned int>(std::atoi(port)) : 0;
}

std::string ClientArgs(const bench::Server& server, const char* program, unsigned int port)
{
    // The password goes through MYSQL_PWD (set in main), never a shell word.
    return std::string(program) + " --no-defaults -h " + server.host + " -P " + std::to_string(port) + " -u " +
           server.user;
}

int ChildIdle()
{
    MYSQL* handle = bench::Connect(bench::ServerFromEnvironment(), sourceDb);
    if (!handle)
        return 1;
    CloseHandle(handle);
    return 0;
}

DumpOptions Options()
{
    DumpOptions options;
    options.database = sourceDb;
    return options;
}

int ChildDump(const std::string& path)
{
    MYSQL* handle = bench::Connect(bench::ServerFromEnvironment(), nullptr);
    if (!handle)
        return 1;
    auto file = std::make_unique<SafeFileWriter>();
    if (!file->Open(wxString::FromUTF8(path)))
        return 1;
    FileDumpSink sink(std::move(file));
    DumpProgress progress;
    const DumpOutcome outcome = RunDump(handle, Options(), sink, progress, [] { return false; }, [] {});
    const bool written = outcome.complete && sink.Commit();
    CloseHandle(handle);
    std::printf("rows %lld\nbytes %llu\n", outcome.rows, sink.Bytes());
    if (!written)
        std::fprintf(stderr, "dump failed: %s\n", outcome.error.c_str());
    return written ? 0 : 1;
}

int ChildCopy()
{
    bench::Server server = bench::ServerFromEnvironment();
    MYSQL* from = bench::Connect(server, nullptr);
    server.port = SecondPort();
    MYSQL* to = bench::Connect(server, nullptr);
    if (!from || !to)
        return 1;
    StatementPipe pipe;
    CopyWriteOutcome written;
    std::thread writer([&] { written = WriteCopyStatements(to, pipe); });
    CopyDumpSink sink(pipe, targetDb);
    DumpProgress progress;
    const DumpOutcome outcome = RunDump(from, Options(), sink, progress, [] { return false; }, [] {});
    pipe.Close(outcome.complete);
    writer.join();
    CloseHandle(from);
    CloseHandle(to);
    std::printf("rows %lld\nstatements %lld\n", outcome.rows, written.statements);
    if (!outcome.complete || written.errorNo != 0)
        std::fprintf(stderr, "copy failed: %s %s\n", outcome.error.c_str(), written.errorText.c_str());
    return outcome.complete && written.errorNo == 0 ? 0 : 1;
}

void Generate(int mb)
{
    const bench::Server server = bench::ServerFromEnvironment();
    MYSQL* handle = bench::Connect(server, nullptr);
    const long shortRows = static_cast<long>(mb) * 10000;
    const long blobs = std::max(1L, static_cast<long>(mb) * 4);  // 64 KB each: a quarter of M
    const double start = bench::Now();
    bench::Exec(handle, std::string("DROP DATABASE IF EXISTS ") + sourceDb + "; CREATE DATABASE " + sourceDb +
                            "; USE " + sourceDb);
    bench::Exec(handle,
                "CREATE TABLE short_rows (id INT PRIMARY KEY, n INT, s VARCHAR(20), d DATE) ENGINE=InnoDB;"
                "CREATE TABLE blobs (id INT PRIMARY KEY, data LONGBLOB) ENGINE=InnoDB;"
                "CREATE TABLE log (id INT AUTO_INCREMENT PRIMARY KEY, what VARCHAR(40)) ENGINE=InnoDB;"
                "CREATE VIEW short_view AS SELECT id, s FROM short_rows;"
                "CREATE VIEW counted AS SELECT COUNT(*) AS n FROM short_view;"
                "CREATE PROCEDURE add_log(IN w VARCHAR(40)) INSERT INTO log (what) VALUES (w);"
                "CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC RETURN x * 2;"
                "CREATE TRIGGER short_ins AFTER INSERT ON blobs FOR EACH ROW INSERT INTO log (what) VALUES ('blob')");
    for (long first = 1; first <= shortRows; first += 1000000) {
        const long last = std::min(shortRows, first + 999999);
        bench::Exec(handle, "INSERT INTO short_rows SELECT seq, seq % 1000, CONCAT('row ', seq), "
                            "'2020-01-01' + INTERVAL (seq % 3650) DAY FROM seq_" +
                                std::to_string(first) + "_to_" + std::to_string(last));
    }
    bench::Exec(handle, "INSERT INTO blobs SELECT seq, RANDOM_BYTES(1024) FROM seq_1_to_" + std::to_string(blobs));
    bench::Exec(handle, "UPDATE blobs SET data = REPEAT(data, 64)");
    CloseHandle(handle);
    std::printf("generated %ld short rows and %ld BLOBs of 64 KB in %.0f s\n", shortRows, blobs, bench::Now() - start);
}

void DumpCase(int pairs)
{
    const bench::Server server = bench::ServerFromEnvironment();
    const std::string ours = Dir() + "/orrery-dump.sql";
    const std::string theirs = Dir() + "/mariadb-dump.sql";
    const bench::ChildRun idle = bench::RunChild({bench::SelfPath(), "--child-idle"}, true);
    std::printf("idle process of ours: peak %.0f MB\n", idle.peakMb);
    bench::CompareChildren("dump", pairs, {bench::SelfPath(), "--child-dump", ours},
            {"/bin/sh", "-c",
             ClientArgs(server, "mariadb-dump", server.port) + " --single-transaction " + sourceDb + " > " + theirs},
            [] {}, idle.peakMb);
    std::ifstream a(ours, std::ios::binary | std::ios::ate);
    std::ifstream b(theirs, std::ios::binary | std::ios::ate);
    std::printf("  files: orrery %.1f MB, mariadb-dump %.1f MB\n", a.tellg() / 1048576.0, b.tellg() / 1048576.0);
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
}

void CopyCase(int pairs)
{
    const bench::Server server = bench::ServerFromEnvironment();
    if (SecondPort() == 0) {
        std::printf("copy: no second server\n");
        return;
    }
    const bench::ChildRun idle = bench::RunChild({bench::SelfPath(), "--child-idle"}, true);
    auto prepare = [&server] {
        bench::Server second = server;
        second.port = SecondPort();
        MYSQL* h = bench::Connect(second, nullptr);
        bench::Exec(h, std::string("DROP DATABASE IF EXISTS ") + targetDb + "; CREATE DATABASE " + targetDb);
        CloseHandle(h);
    };
    bench::CompareChildren("copy", pairs, {bench::SelfPath(), "--child-copy"},
            {"/bin/sh", "-c",
             ClientArgs(server, "mariadb-dump", server.port) + " --single-transaction " + sourceDb + " | " +
                 ClientArgs(server, "mariadb", SecondPort()) + " " + targetDb},
            prepare, idle.peakMb);
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer toolkit;
    if (argc == 2 && std::strcmp(argv[1], "--child-idle") == 0)
        return ChildIdle();
    if (argc == 3 && std::strcmp(argv[1], "--child-dump") == 0)
        return ChildDump(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--child-copy") == 0)
        return ChildCopy();
    int pairs = 5;
    int mb = 1024;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--mb") == 0 && i + 1 < argc)
            mb = std::max(1, std::atoi(argv[++i]));
        else
            cases.push_back(argv[i]);
    }
    if (cases.empty())
        cases = {"dump", "copy"};
    ::setenv("MYSQL_PWD", bench::ServerFromEnvironment().password.c_str(), 1);
    std::printf("database of about %d MB\n", mb);
    Generate(mb);
    for (const std::string& c : cases) {
        if (c == "dump")
            DumpCase(pairs);
        else if (c == "copy")
            CopyCase(pairs);
        else
            std::printf("unknown case %s\n", c.c_str());
    }
    return 0;
}
