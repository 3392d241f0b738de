// The program end to end beside the references a skeptic would pick, in the
// same run, side by side: the real main frame on a connection to a private
// server, driven by its run keys, against the command-line client; start-up
// against a toolkit program showing a dialog with the same controls (and a
// bare dialog with none); the schema tree against its bare catalogue queries.
//
// Usage: orrery_bench [--pairs N] [CASE...]      (scripts/bench.sh runs it)
//   cases: grid-100k grid-1m wide-200k text-10k text-100k text-1m startup
//          startup-empty schema stop-sleep stop-stream gap gap-text gap-1000
//          grid-10m sort-int sort-text sort-text-utf8 filter export-10m end-10m
//          grid-100m (not in the default set: a 12 GB spill file)
//          (default: all)
//
// Every measured run is a process of its own, so its peak resident size is
// its own: the program's side is this program again in a child mode, which
// builds the real frame; the references are the client, bench/same_controls_dialog and
// bench/bare_dialog.
// Each pair runs both sides back to back, in alternating order; a case
// reports every pair with the machine's load, the median of the pairs'
// ratios and their spread, and `uptime` before and after.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/frame_case.h"
#include "bench/sort_case.h"
#include "bench/startup_case.h"
#include "db/connect_server.h"
#include "db/query_batch.h"

namespace bench {
namespace {

// Tables in this database are kept from one run to the next and reused when their row count still
// matches. schemaDb is the opposite: SchemaCase rebuilds it from nothing and drops it again.
const char* const benchDb = "orrery_bench";
const char* const schemaDb = "orrery_schema_bench";
// Keep this a multiple of 250. CreateSchemaDatabase sends a batch only after a full 250
// statements, so 5000 gives exactly 20 batches, while a remainder at the end would never be sent.
// The case title in SchemaCase spells out 5,000 and 200 by hand and has to follow a change here.
constexpr int schemaTables = 5000;
constexpr int schemaRoutines = 200;

// The name carries the row count, so tables of several sizes stand side by side: 10000 gives
// orrery_bench.rows_10000. It is qualified with the database, so it works whatever database a
// connection has selected.
std::string RowsTable(long long rows)
{
    return std::string(benchDb) + ".rows_" + std::to_string(rows);
}

std::string WideTable(long long rows)
{
    return std::string(benchDb) + ".wide_" + std::to_string(rows);
}

// Returns -1 when the query yields no row set, as for a table that does not exist yet. No caller
// asks for -1 rows, so the Ensure functions take that as a mismatch and build the table.
long long CountRows(MYSQL* handle, const std::string& table)
{
    BatchPtr count(RunBatch(handle, ("select count(*) from " + table).c_str()));
    if (count->head->kind == ResultRowSet && count->head->Cell(1))
        return std::atoll(count->head->Cell(1));
    return -1;
}

// rows x 10 columns of 10 characters: about 100 bytes of text a row.
bool EnsureRowsTable(MYSQL* handle, long long rows)
{
    const std::string table = RowsTable(rows);
    // The row count is the only test for reuse. A table left partly filled has another count and
    // is rebuilt, but a change to the column definitions below goes unnoticed while an old table
    // of the same size exists; drop that table by hand after such a change.
    if (CountRows(handle, table) == rows)
        return true;
    std::printf("creating %s...\n", table.c_str());
    std::fflush(stdout);
    std::string columns, values;
    // Builds the column list and the select list in step, so that column cN gets the letter 'a' +
    // N and the row number padded to nine digits. Row 42 has a000000042 in c0 and c000000042 in
    // c2, ten characters either way. RowOrderCase depends on this layout when it cuts the number
    // back out of c0.
    for (int c = 0; c < 10; ++c) {
        columns += (c ? ", c" : "c") + std::to_string(c) + " varchar(16) not null";
        values += std::string(c ? ", " : "") + "concat('" + char('a' + c) + "', lpad(seq, 9, '0'))";
    }
    // The && chain stops at the first statement that fails. The drop has to come first, since a
    // table with the wrong count may still hold the name. The rows come from MariaDB's sequence
    // engine, whose seq_1_to_N tables exist without being created.
    return Exec(handle, "drop table if exists " + table) &&
           Exec(handle, "create table " + table + " (" + columns + ")") &&
           Exec(handle, "insert into " + table + " select " + values + " from " + std::string(benchDb) + ".seq_1_to_" + std::to_string(rows));
}

// rows of an id and a 400-byte text.
bool EnsureWideTable(MYSQL* handle, long long rows)
{
    const std::string table = WideTable(rows);
    if (CountRows(handle, table) == rows)
        return true;
    std::printf("creating %s...\n", table.c_str());
    std::fflush(stdout);
    // The text is 10 digits of row number followed by 39 repeats of 10 letters, 400 bytes in all.
    // The leading number makes the value differ from row to row.
    return Exec(handle, "drop table if exists " + table) &&
           Exec(handle, "create table " + table + " (id int primary key, t text not null)") &&
           Exec(handle, "insert into " + table +
                            " select seq, concat(lpad(seq, 10, '0'), repeat('abcdefghij', 39)) from " + std::string(benchDb) + ".seq_1_to_" +
                            std::to_string(rows));
}

bool CreateSchemaDatabase(MYSQL* handle)
{
    const std::string db = std::string("`") + schemaDb + "`";
    // Three statements in one call, so the connection has to accept several statements at once.
    // The USE matters for what follows: the tables and procedures below are created under
    // unqualified names and land in whatever database the connection has selected.
    if (!Exec(handle, "DROP DATABASE IF EXISTS " + db + "; CREATE DATABASE " + db + "; USE " + db))
        return false;
    std::string batch;
    for (int i = 0; i < schemaTables; ++i) {
        batch += "CREATE TABLE t" + std::to_string(i) + " (id INT PRIMARY KEY, label VARCHAR(20));";
        // Sends the tables 250 at a time, which takes 20 round trips instead of 5000. The first
        // batch leaves at i = 249 and covers t0 to t249.
        if ((i + 1) % 250 == 0) {
            if (!Exec(handle, batch))
                return false;
            batch.clear();
        }
    }
    // The procedures go one to a call. If one fails, the database stays behind partly built, and
    // the DROP DATABASE IF EXISTS at the top clears it on the next run.
    for (int i = 0; i < schemaRoutines; ++i)
        if (!Exec(handle, "CREATE PROCEDURE p" + std::to_string(i) + "(IN a INT, OUT b INT) SET b = a"))
            return false;
    return true;
}

// `count` statements, each a row set of one row.
std::string ManySelects(int count)
{
    // ManySelects(2) gives "select 0 as n0;" and "select 1 as n1;" on lines of their own. The
    // differing column names keep the row sets distinguishable.
    std::string sql;
    for (int i = 0; i < count; ++i)
        sql += "select " + std::to_string(i) + " as n" + std::to_string(i) + ";\n";
    return sql;
}

// A median of 0.953 between 0.9 and 1.2 prints as "0.95x [0.90-1.20]".
std::string Ratio(const Spread& s)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2fx [%.2f-%.2f]", s.median, s.low, s.high);
    return text;
}

// Rounds to three significant digits, so 12.345 prints as 12.3. A value of 1000 or more turns to
// exponent form: 1234 prints as 1.23e+03.
std::string Figure(const Spread& s, const char* unit)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3g %s [%.3g-%.3g]", s.median, unit, s.low, s.high);
    return text;
}

// One line of the closing table.
struct Summary {
    // The fields are text already formatted by the case, because cases differ in what they measure
    // and in which unit. A field left empty prints as a blank column, except target, which prints
    // as "(none set)".
    std::string name, against, time, memory, other, target, load;
};
// Filled by the case functions in the order they run, as their last step before returning true,
// and read by PrintTable. A case that fails on the way adds nothing, so it is absent from the
// closing table.
std::vector<Summary> summaries;

// The verdict is only text for the table. A missed target does not make a case return false, so
// the exit status says whether the runs completed, not whether the targets were met.
const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// One way of running the client as a reference: label heads its column in the pair table, and
// options are the arguments that set it apart from the other references.
struct ClientRef {
    std::string label;
    std::vector<std::string> options;
};

ChildRun RunClient(const Server& server, const ClientRef& ref, const std::string& sql)
{
    // The client accepts --no-defaults only as its first argument, so it has to stay ahead of the
    // reference's own options. It keeps option files on the machine from changing how the client
    // fetches or prints.
    std::vector<std::string> args = {"mariadb", "--no-defaults"};
    args.insert(args.end(), ref.options.begin(), ref.options.end());
    args.insert(args.end(), {"-h", server.host, "-P", std::to_string(server.port), "-u", server.user, "-e", sql});
    // The password goes through the environment, not the command line.
    return RunChild(args, false, {"MYSQL_PWD=" + server.password});
}

// Starts this program again in its --child mode. The arguments are positional and main reads them
// back by index, so the two places must change together: main expects exactly seven entries, the
// program name included. Callers without a row count to check pass -1.
ChildRun RunFrame(const char* kind, const std::string& sql, long long expectRows = -1,
                  double stopAfter = 1.0, bool stopOnRows = false)
{
    return RunChild({SelfPath(), "--child", kind, sql, std::to_string(expectRows), std::to_string(stopAfter),
                     stopOnRows ? "1" : "0"},
                    true);
}

void CaseHeader(const std::string& title)
{
    // The flush here, as after the pair lines, makes the text appear before the next long run even
    // when the output goes to a pipe or a file, where stdio would otherwise hold it back.
    std::printf("\n== %s\n   at start: %s\n", title.c_str(), LoadAverage().c_str());
    std::fflush(stdout);
}

std::string CaseEnd()
{
    // The load is read once, printed and returned, so the closing table repeats the same reading
    // instead of taking a later one.
    const std::string load = LoadAverage();
    std::printf("   at end: %s\n", load.c_str());
    std::fflush(stdout);
    return load;
}

// A grid or transcript case: the real frame beside the client, pair by pair.
bool ResultCase(const Server& server, const std::string& name, const std::string& title, bool text,
                const std::string& sql, long long rows, int pairs, bool scroll = false)
{
    const std::vector<ClientRef> refs =
        text ? std::vector<ClientRef>{{"--vertical", {"--vertical"}}}
             : std::vector<ClientRef>{{"--batch", {"--batch"}}, {"--batch --quick", {"--batch", "--quick"}}};
    CaseHeader(title);
    std::printf("   %-4s %5s", "pair", "load");
    for (const ClientRef& ref : refs)
        std::printf("  %20s", ("client " + ref.label).c_str());
    std::printf("  %20s %9s %9s %8s %8s %8s\n", "Orrery", "own MB", "1st rows", "time x", "peak x",
                text ? "growth/B" : "own x");

    std::vector<double> timeRatio, peakRatio, ownRatio, quickPeakRatio, firstRows, peaks, growthPerByte, bytes, ownMbs;
    std::vector<double> scrollLast, scrollFirst;
    for (int pair = -1; pair < pairs; ++pair) {
        const double load = LoadNow();
        std::vector<ChildRun> client(refs.size());
        ChildRun frame;
        auto runClients = [&] {
            for (std::size_t i = 0; i < refs.size(); ++i)
                client[i] = RunClient(server, refs[i], sql);
        };
        auto runFrame = [&] { frame = RunFrame(text ? "text" : scroll ? "grid-scroll" : "grid", sql, text ? -1 : rows); };
        if (pair % 2 == 0) {
            runClients();
            runFrame();
        } else {
            runFrame();
            runClients();
        }
        bool ok = frame.ok;
        for (const ChildRun& c : client)
            ok = ok && c.ok;
        if (!ok) {
            std::printf("   a run failed (Orrery %s)\n", frame.ok ? "ok" : "failed");
            return false;
        }
        const double seconds = frame.Number("seconds");
        const double ownMb = (frame.Number("peak_kb") - frame.Number("rss_before_kb")) / 1024.0;
        const double transcript = frame.Number("text_bytes", 0);
        std::printf("   %-4s %5.2f", pair < 0 ? "warm" : std::to_string(pair + 1).c_str(), load);
        for (const ChildRun& c : client)
            std::printf("  %8.3f s %7.1f MB", c.seconds, c.peakMb);
        std::printf("  %8.3f s %7.1f MB %9.1f %9.3f %7.2fx %7.2fx", seconds, frame.peakMb, ownMb,
                    frame.Number("first_rows"), seconds / client[0].seconds, frame.peakMb / client[0].peakMb);
        if (text)
            std::printf(" %7.2f  (%.1f MB of text)\n", ownMb * 1024 * 1024 / transcript, transcript / 1048576.0);
        else
            std::printf(" %7.2fx\n", ownMb / client[0].peakMb);
        if (scroll)
            std::printf("   %-4s scrolled to the last row (\"%s\") and painted in %.1f ms, back to the first in %.1f ms\n",
                        "", frame.report.count("last_row") ? frame.report.at("last_row").c_str() : "?",
                        frame.Number("scroll_last_ms"), frame.Number("scroll_first_ms"));
        std::fflush(stdout);
        if (pair < 0)
            continue;  // warm-up: caches and the display's first GL load
        timeRatio.push_back(seconds / client[0].seconds);
        peakRatio.push_back(frame.peakMb / client[0].peakMb);
        ownRatio.push_back(ownMb / client[0].peakMb);
        ownMbs.push_back(ownMb);
        if (!text)
            quickPeakRatio.push_back(frame.peakMb / client[1].peakMb);
        firstRows.push_back(frame.Number("first_rows"));
        peaks.push_back(frame.peakMb);
        growthPerByte.push_back(ownMb * 1024 * 1024 / std::max(transcript, 1.0));
        bytes.push_back(transcript);
        if (scroll) {
            scrollLast.push_back(frame.Number("scroll_last_ms"));
            scrollFirst.push_back(frame.Number("scroll_first_ms"));
        }
    }
    const std::string load = CaseEnd();
    Summary s;
    s.name = name;
    s.load = load;
    s.time = Ratio(SpreadOf(timeRatio));
    s.memory = Ratio(SpreadOf(peakRatio));
    const Spread time = SpreadOf(timeRatio), peak = SpreadOf(peakRatio), own = SpreadOf(ownRatio);
    std::printf("   median of %d pairs: time %s, whole-process peak %s", pairs, Ratio(time).c_str(),
                Ratio(peak).c_str());
    if (text) {
        const Spread growth = SpreadOf(growthPerByte);
        s.against = "mariadb --vertical";
        s.other = "growth " + Figure(growth, "x text") + ", peak " + Figure(SpreadOf(peaks), "MB");
        std::printf(", memory growth %.2fx the transcript's %.1f MB [%.2f-%.2f], peak %.0f MB\n", growth.median,
                    SpreadOf(bytes).median / 1048576.0, growth.low, growth.high, SpreadOf(peaks).median);
        if (rows >= 1000000)
            s.target = std::string("completes, peak < 1 GB: ") + Verdict(SpreadOf(peaks).high < 1024);
        else
            s.target = std::string("time <= 3x: ") + Verdict(time.median <= 3) +
                       "; growth <= 3x: " + Verdict(growth.median <= 3);
    } else {
        s.against = "mariadb --batch";
        s.other = "own " + Ratio(own) + ", peak vs --quick " + Ratio(SpreadOf(quickPeakRatio)) + ", 1st rows " +
                  Figure(SpreadOf(firstRows), "s");
        std::printf(", result's own cost %s of the client's peak; vs --quick peak %s; first rows painted %s\n",
                    Ratio(own).c_str(), Ratio(SpreadOf(quickPeakRatio)).c_str(),
                    Figure(SpreadOf(firstRows), "s").c_str());
        if (rows >= 10000000) {
            // Rows past the budget are on disk: the program holds little more than the budget.
            const double budgetMb = static_cast<double>(ResultMemoryBudget()) / 1048576.0;
            const Spread ownMb = SpreadOf(ownMbs);
            s.other += ", own " + Figure(ownMb, "MB");
            s.target = std::string("peak <= 0.2x: ") + Verdict(peak.median <= 0.2) +
                       "; own <= budget + 32 MB (" + std::to_string(static_cast<int>(budgetMb + 32)) + " MB): " +
                       Verdict(ownMb.high <= budgetMb + 32) + "; time <= 1.0x: " + Verdict(time.median <= 1.0);
        }
        if (scroll) {
            const Spread last = SpreadOf(scrollLast), first = SpreadOf(scrollFirst);
            s.other += ", scroll to last " + Figure(last, "ms") + ", back " + Figure(first, "ms");
            s.target += std::string("; scroll repaint <= 50 ms: ") + Verdict(last.high <= 50 && first.high <= 50);
            std::printf("   scrolling: to the last row %s, back to the first %s\n", Figure(last, "ms").c_str(),
                        Figure(first, "ms").c_str());
        }
        else if (rows >= 1000000 && !text)
            s.target = std::string("peak <= 1.0x: ") + Verdict(peak.median <= 1.0) + "; own <= 0.7x: " +
                       Verdict(own.median <= 0.7) + "; time <= 1.2x: " + Verdict(time.median <= 1.2) +
                       "; 1st rows <= 0.1 s: " + Verdict(SpreadOf(firstRows).median <= 0.1);
        else if (name == "wide-200k")
            s.target = std::string("own <= 1.0x: ") + Verdict(own.median <= 1.0);
    }
    summaries.push_back(s);
    return true;
}

std::string BenchDir()
{
    // An empty variable counts as unset and falls back to /tmp.
    const char* dir = std::getenv("ORRERY_BENCH_DIR");
    return dir && *dir ? dir : "/tmp";
}

// Start-ups vary the most from run to run on shared machines (either program
// may run a third slower in one run than the next) and take a fraction of a
// second each, so their cases take at least 15 pairs.
constexpr int minimumStartupPairs = 15;

bool StartupCase(const std::string& name, bool withProfiles, int pairs)
{
    // Raises a smaller request: the default of 5 becomes 15, while 20 stays 20.
    pairs = std::max(pairs, minimumStartupPairs);
    // The directory is named after the case. That keeps the profiles saved for "startup" out of
    // the directory "startup-empty" starts in, where no profile file is expected.
    const std::string dir = BenchDir() + "/" + name;
    if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0)
        return false;
    // Open before any program of the case runs, the profile saver included.
    StartupWatch watch;
    if (!watch.Ok())
        return false;
    if (withProfiles) {
        // The profiles are written by a child in the --save-profiles mode, which changes into dir
        // first. Doing this in a child leaves the working directory of the measuring process as it
        // was.
        const ChildRun saved = RunChild({SelfPath(), "--save-profiles", dir, "3"}, true);
        if (!saved.ok) {
            std::printf("   the profiles could not be saved\n");
            return false;
        }
    }
    // The reference dialogs are looked up beside this executable and the main program one
    // directory above it, so the layout of the build tree matters here. From
    // build/bench/orrery_bench, the dialogs are in build/bench and the program is build/orrery.
    const std::string binDir = SelfPath().substr(0, SelfPath().rfind('/'));
    const std::vector<std::string> bare = {binDir + "/bare_dialog"};
    const std::vector<std::string> same = {binDir + "/same_controls_dialog"};
    // Lets another build of the program be measured against the same references without moving
    // files. Unset or empty means the one in the build tree.
    const char* otherProgram = std::getenv("ORRERY_BENCH_PROGRAM");
    const std::vector<std::string> orrery = {otherProgram && *otherProgram ? otherProgram : binDir + "/../orrery"};
    CaseHeader(withProfiles ? "start-up to the mapped connection dialog, 3 saved profiles with stored passwords"
                            : "start-up to the mapped connection dialog, no profile file");
    std::printf("   %-4s %5s  %19s  %19s  %19s %8s %8s %8s\n", "pair", "load", "bare toolkit dialog",
                "same controls", "Orrery", "x same", "x bare", "peak x");
    std::vector<double> sameRatio, bareRatio, peakRatio;
    for (int pair = -1; pair < pairs; ++pair) {
        const double load = LoadNow();
        StartupRun b, c, o;
        // The three in turn, each pair starting with a different one.
        const int first = (pair + 3) % 3;
        for (int k = 0; k < 3; ++k) {
            switch ((first + k) % 3) {
            case 0: b = watch.Run(bare, dir); break;
            case 1: c = watch.Run(same, dir); break;
            default: o = watch.Run(orrery, dir); break;
            }
        }
        // All three runs are needed for the ratios of a round, so one failed start ends the case.
        if (!b.ok || !c.ok || !o.ok) {
            std::printf("   a start failed (bare %d, same controls %d, Orrery %d)\n", b.ok, c.ok, o.ok);
            return false;
        }
        std::printf("   %-4s %5.2f  %7.3f s %6.1f MB  %7.3f s %6.1f MB  %7.3f s %6.1f MB %7.2fx %7.2fx %7.2fx\n",
                    pair < 0 ? "warm" : std::to_string(pair + 1).c_str(), load, b.seconds, b.peakMb, c.seconds,
                    c.peakMb, o.seconds, o.peakMb, o.seconds / c.seconds, o.seconds / b.seconds,
                    o.peakMb / c.peakMb);
        std::fflush(stdout);
        if (pair < 0)
            continue;
        sameRatio.push_back(o.seconds / c.seconds);
        bareRatio.push_back(o.seconds / b.seconds);
        // Memory is compared only with the same-controls dialog. The bare dialog serves as a
        // reference for time alone.
        peakRatio.push_back(o.peakMb / c.peakMb);
    }
    Summary s;
    s.name = name;
    s.load = CaseEnd();
    s.against = "same-controls dialog";
    const Spread time = SpreadOf(sameRatio);
    const Spread bareTime = SpreadOf(bareRatio);
    s.time = Ratio(time);
    s.memory = Ratio(SpreadOf(peakRatio));
    s.other = "x bare " + Ratio(bareTime);
    s.target = std::string("time <= 1.1x same controls: ") + Verdict(time.median <= 1.1) +
               "; <= 1.5x bare: " + Verdict(bareTime.median <= 1.5);
    std::printf("   median of %d pairs: time %s of the same-controls dialog, %s of the bare one; peak %s\n",
                pairs, s.time.c_str(), Ratio(bareTime).c_str(), s.memory.c_str());
    summaries.push_back(s);
    return true;
}

bool SchemaCase(const Server& server, int pairs)
{
    // This connection builds and drops the database; the measuring happens in the child.
    MYSQL* handle = Connect(server, nullptr);
    if (!handle)
        return false;
    std::printf("\ncreating %s: %d tables, %d procedures...\n", schemaDb, schemaTables, schemaRoutines);
    std::fflush(stdout);
    const bool created = CreateSchemaDatabase(handle);
    if (!created) {
        CloseHandle(handle);
        return false;
    }
    CaseHeader("schema tree: open a database of 5,000 tables, fill its \"Stored Procedure\" folder (200)");
    // Unlike the grid cases, a single child goes through all the pairs. It is asked for one more
    // than the count, because its first pass is the warm-up: 5 pairs give the report keys pair0 to
    // pair5.
    const ChildRun run = RunChild({SelfPath(), "--child-schema", schemaDb, std::to_string(pairs + 1)}, true);
    // Dropped before the child's result is looked at, so a failed run does not leave 5,000 tables
    // on the server.
    Exec(handle, std::string("DROP DATABASE `") + schemaDb + "`");
    CloseHandle(handle);
    if (!run.ok) {
        std::printf("   the schema case failed\n");
        return false;
    }
    std::printf("   %-4s %5s  %12s %12s %8s   %12s %12s %8s\n", "pair", "load", "bare queries", "open db",
                "ratio", "bare queries", "fill folder", "ratio");
    std::vector<double> openRatio, fillRatio, openMs, bareMs;
    for (int pair = 0; pair <= pairs; ++pair) {
        // A missing key means the child reported fewer passes than asked for, and the case fails
        // rather than taking a median of what is there.
        const auto found = run.report.find("pair" + std::to_string(pair));
        if (found == run.report.end())
            return false;
        double bareDb = 0, open = 0, bareF = 0, fill = 0, load = 0;
        std::size_t tables = 0, procedures = 0;
        // The order of the fields is an agreement with the schema child that writes the line: bare
        // time and tree time for opening, the same two for the folder, two counts, then the load.
        // Times are in seconds and are multiplied by 1000 for printing and for the target below.
        std::sscanf(found->second.c_str(), "%lf %lf %lf %lf %zu %zu %lf", &bareDb, &open, &bareF, &fill, &tables,
                    &procedures, &load);
        std::printf("   %-4s %5.2f  %9.1f ms %9.1f ms %7.2fx   %9.1f ms %9.1f ms %7.2fx   (%zu items, %zu procedures)\n",
                    pair == 0 ? "warm" : std::to_string(pair).c_str(), load, bareDb * 1000, open * 1000,
                    open / bareDb, bareF * 1000, fill * 1000, fill / bareF, tables, procedures);
        if (pair == 0)
            continue;
        openRatio.push_back(open / bareDb);
        fillRatio.push_back(fill / bareF);
        openMs.push_back(open * 1000);
        bareMs.push_back(bareDb * 1000);
    }
    Summary s;
    s.name = "schema";
    s.load = CaseEnd();
    s.against = "bare catalogue queries";
    s.time = "open " + Ratio(SpreadOf(openRatio)) + "; folder " + Ratio(SpreadOf(fillRatio));
    const double open = SpreadOf(openMs).median, bare = SpreadOf(bareMs).median;
    s.other = "open " + Figure(SpreadOf(openMs), "ms");
    // The allowance has a fixed part, so that very fast bare queries do not make the target
    // unreachable. With a bare median of 30 ms the limit is 2 x 30 + 100 = 160 ms.
    s.target = std::string("open <= 2x bare + 100 ms: ") + Verdict(open <= 2 * bare + 100);
    std::printf("   median of %d pairs: open %s, fill %s\n", pairs, Ratio(SpreadOf(openRatio)).c_str(),
                Ratio(SpreadOf(fillRatio)).c_str());
    summaries.push_back(s);
    return true;
}

// A result far past the memory budget, most of it on the spill file (in the
// benchmark's own folder): the result's own memory against the budget. The
// rows are generated by the server (10 short columns, as the rows tables), so
// no table of their size is made; no client holds them for comparison.
bool BudgetCase(const std::string& name, long long rows, int pairs)
{
    std::string columns;
    for (int c = 0; c < 10; ++c)
        columns += std::string(c ? ", " : "") + "concat('" + char('a' + c) + "', lpad(seq, 9, '0')) as c" +
                   std::to_string(c);
    const std::string sql =
        "select " + columns + " from " + std::string(benchDb) + ".seq_1_to_" + std::to_string(rows);
    CaseHeader("grid: " + std::to_string(rows) + " generated rows x 10 short columns (F5), the rows past the budget "
               "on the spill file: the result's own memory");
    const double budgetMb = static_cast<double>(ResultMemoryBudget()) / 1048576.0;
    std::printf("   %-4s %5s  %10s %10s %10s\n", "run", "load", "time", "peak", "own");
    std::vector<double> own, seconds;
    for (int run = -1; run < pairs; ++run) {
        const double load = LoadNow();
        const ChildRun frame = RunFrame("grid", sql, rows);
        if (!frame.ok) {
            std::printf("   the run failed\n");
            return false;
        }
        const double ownMb = (frame.Number("peak_kb") - frame.Number("rss_before_kb")) / 1024.0;
        std::printf("   %-4s %5.2f  %8.1f s %7.1f MB %7.1f MB\n", run < 0 ? "warm" : std::to_string(run + 1).c_str(),
                    load, frame.Number("seconds"), frame.peakMb, ownMb);
        std::fflush(stdout);
        if (run < 0)
            continue;
        own.push_back(ownMb);
        seconds.push_back(frame.Number("seconds"));
    }
    Summary s;
    s.name = name;
    s.load = CaseEnd();
    s.against = "none";
    s.time = Figure(SpreadOf(seconds), "s");
    s.memory = "own " + Figure(SpreadOf(own), "MB");
    s.target = "own <= budget + 32 MB (" + std::to_string(static_cast<int>(budgetMb + 32)) +
               " MB): " + Verdict(SpreadOf(own).high <= budgetMb + 32);
    std::printf("   own memory %s against a budget of %.0f MB\n", Figure(SpreadOf(own), "MB").c_str(), budgetMb);
    summaries.push_back(s);
    return true;
}

// How soon the program is gone after Exit or SIGTERM when it holds big
// results: after two exports of 10,000,000 rows, and with a grid of them
// (most on the spill file). Timed from the command or the signal, sent by
// the program's own frame once the figures are taken, to the process reaped.
bool EndCase(const std::string& name, const std::string& sql, int pairs)
{
    CaseHeader("Exit and SIGTERM after two Export Query runs of " + sql + ", and with its grid, to the process gone");
    const struct {
        const char* kind;
        const char* label;
    } ways[] = {{"export-exit", "exports, Exit"},
                {"export-term", "exports, TERM"},
                {"grid-exit", "grid, Exit"},
                {"grid-term", "grid, TERM"}};
    std::printf("   %-4s %5s", "run", "load");
    for (const auto& way : ways)
        std::printf("  %16s %9s", way.label, "held");
    std::printf("\n");
    std::vector<double> seconds[4];
    for (int run = -1; run < pairs; ++run) {
        std::printf("   %-4s %5.2f", run < 0 ? "warm" : std::to_string(run + 1).c_str(), LoadNow());
        for (std::size_t w = 0; w < 4; ++w) {
            const ChildRun child = RunFrame(ways[w].kind, sql);
            unlink((BenchDir() + "/export.csv").c_str());
            const double at = child.Number("end_at");
            if (!child.ok || at < 0) {
                std::printf("\n   a run failed (%s)\n", ways[w].label);
                return false;
            }
            const double ended = child.endedAt - at;
            std::printf("  %14.3f s %6.0f MB", ended, (child.Number("rss_end_kb") - child.Number("rss_before_kb")) / 1024);
            std::fflush(stdout);
            if (run >= 0)
                seconds[w].push_back(ended * 1000);
        }
        std::printf("\n");
    }
    Summary s;
    s.name = name;
    s.load = CaseEnd();
    s.against = "none";
    bool met = true;
    for (std::size_t w = 0; w < 4; ++w) {
        const Spread spread = SpreadOf(seconds[w]);
        met = met && spread.high <= 500;
        s.time += std::string(w ? "; " : "") + ways[w].label + " " + Figure(spread, "ms");
    }
    s.target = std::string("every end <= 500 ms: ") + Verdict(met);
    std::printf("   %s\n", s.time.c_str());
    summaries.push_back(s);
    return true;
}

// Export Query of a whole result to a CSV file through the real frame's
// Tools menu, beside the client writing the same rows to a file.
bool ExportCase(const Server& server, const std::string& name, const std::string& sql, int pairs)
{
    CaseHeader("Export Query (Tools menu) of " + sql +
               " to CSV, against mariadb --batch -e ... > file (and with --quick, which streams)");
    const std::string clientFile = BenchDir() + "/client-export.tsv";
    const std::string frameFile = BenchDir() + "/export.csv";
    std::printf("   %-4s %5s  %22s  %22s  %22s %10s %8s %8s %8s\n", "pair", "load", "client --batch > file",
                "client --quick > file", "Orrery", "above idle", "held", "time x", "x quick");
    std::vector<double> timeRatio, quickRatio, aboveIdle, heldAtEnd;
    for (int pair = -1; pair < pairs; ++pair) {
        const double load = LoadNow();
        ChildRun client, quick, frame;
        double clientMb = -1;
        auto runClient = [&](ChildRun& run, bool streaming) {
            std::vector<std::string> args = {"sh", "-c", "out=$1; shift; exec \"$@\" > \"$out\"", "sh",
                                             clientFile, "mariadb", "--no-defaults", "--batch"};
            if (streaming)
                args.push_back("--quick");
            args.insert(args.end(), {"-h", server.host, "-P", std::to_string(server.port), "-u", server.user, "-e", sql});
            // The shell only sends the output to the file: exec leaves the client in its place.
            run = RunChild(args, false, {"MYSQL_PWD=" + server.password});
            struct stat written {};
            clientMb = stat(clientFile.c_str(), &written) == 0 ? written.st_size / 1048576.0 : -1;
            unlink(clientFile.c_str());
        };
        auto runClients = [&] {
            runClient(client, false);
            runClient(quick, true);
        };
        auto runFrame = [&] {
            frame = RunFrame("export", sql);
            unlink(frameFile.c_str());
        };
        if (pair % 2 == 0) {
            runClients();
            runFrame();
        } else {
            runFrame();
            runClients();
        }
        if (!client.ok || !quick.ok || !frame.ok) {
            std::printf("   a run failed (client %s, Orrery %s)\n", client.ok && quick.ok ? "ok" : "failed",
                        frame.ok ? "ok" : "failed");
            return false;
        }
        const double seconds = frame.Number("seconds");
        const double above = (frame.Number("peak_kb") - frame.Number("rss_before_kb")) / 1024.0;
        // What the program still holds once the export has ended.
        const double held = (frame.Number("rss_end_kb") - frame.Number("rss_before_kb")) / 1024.0;
        std::printf("   %-4s %5.2f  %8.3f s %7.1f MB pk  %8.3f s %7.1f MB pk  %8.3f s %7.1f MB pk %7.1f MB %5.1f MB "
                    "%7.2fx %7.2fx  (files: client %.0f MB TSV, Orrery %.0f MB CSV)\n",
                    pair < 0 ? "warm" : std::to_string(pair + 1).c_str(), load, client.seconds, client.peakMb,
                    quick.seconds, quick.peakMb, seconds, frame.peakMb, above, held, seconds / client.seconds,
                    seconds / quick.seconds, clientMb, frame.Number("export_bytes") / 1048576.0);
        std::fflush(stdout);
        if (pair < 0)
            continue;
        timeRatio.push_back(seconds / client.seconds);
        quickRatio.push_back(seconds / quick.seconds);
        aboveIdle.push_back(above);
        heldAtEnd.push_back(held);
    }
    Summary s;
    s.name = name;
    s.load = CaseEnd();
    s.against = "mariadb --batch > file";
    const Spread time = SpreadOf(timeRatio), above = SpreadOf(aboveIdle);
    s.time = Ratio(time);
    s.memory = "+" + Figure(above, "MB");
    const Spread held = SpreadOf(heldAtEnd);
    s.other = "vs --quick " + Ratio(SpreadOf(quickRatio)) + "; held at the end +" + Figure(held, "MB");
    s.target = std::string("time <= 1.1x: ") + Verdict(time.median <= 1.1) +
               "; peak <= idle + 64 MB: " + Verdict(above.high <= 64) +
               "; given back (held <= idle + 16 MB): " + Verdict(held.high <= 16);
    std::printf("   median of %d pairs: time %s (against --quick %s), peak above the idle program %s, held at the "
                "end %s\n",
                pairs, s.time.c_str(), Ratio(SpreadOf(quickRatio)).c_str(), Figure(above, "MB").c_str(),
                Figure(held, "MB").c_str());
    summaries.push_back(s);
    return true;
}

// Sorting or filtering 1,000,000 held rows: the time itself, run by run.
bool RowOrderCase(const Server& server, const std::string& name, double limit, int runs)
{
    CaseHeader(name == "filter"           ? "filter 1,000,000 held rows by a text in any of 2 columns"
               : name == "sort-text-utf8" ? "sort 1,000,000 held rows by a utf8mb4_general_ci text column that "
                                            "starts with Cyrillic and accented Latin letters"
                                          : "sort 1,000,000 held rows by an " +
                                                std::string(name == "sort-int" ? "integer" : "utf8mb4_general_ci text") +
                                                " column");
    MYSQL* handle = Connect(server, nullptr);
    if (!handle)
        return false;
    // The integer and the text are in no order the sort could profit from.
    // The table's text is in the server's default character set (latin1):
    // sort-text converts it, to sort by the collation its title names.
    const std::string text = name == "sort-text"
                                 ? "convert(reverse(c1) using utf8mb4) collate utf8mb4_general_ci as t"
                                 : "reverse(c1) as t";
    const std::vector<double> seconds = TimeRowOrder(
        handle,
        "select cast(substr(c0, 2) as unsigned) * 7919 % 1000003 as n, " + text +
            std::string(name == "sort-text-utf8"
                            ? ", convert(concat(elt(1 + cast(substr(c0, 2) as unsigned) % 4, 'Жук ', 'жар ', 'Éte ', 'éra '), convert(reverse(c1) using utf8mb4)) using "
                              "utf8mb4) collate utf8mb4_general_ci as u"
                            : "") +
            " from " + RowsTable(1000000),
        name, runs);
    CloseHandle(handle);
    if (seconds.empty()) {
        std::printf("   the case failed\n");
        return false;
    }
    Summary s;
    s.name = name;
    s.load = CaseEnd();
    s.against = "-";
    const Spread spread = SpreadOf(seconds);
    s.other = Figure(spread, "s");
    char target[64];
    std::snprintf(target, sizeof target, "<= %g s: ", limit);
    s.target = target + std::string(Verdict(spread.median <= limit));
    std::printf("   median of %d runs: %s\n", runs, s.other.c_str());
    summaries.push_back(s);
    return true;
}

// Cases without a reference: the figure itself, run by run.
bool FigureCase(const std::string& name, const std::string& title, const char* kind, const std::string& sql,
                double stopAfter, bool stopOnRows, const char* key, const char* unit, double scale, double limit,
                int runs)
{
    CaseHeader(title);
    std::vector<double> values;
    // Starts at -1 for a warm-up run, which is printed but left out of the values. A failure in it
    // is reported as run 0.
    for (int run = -1; run < runs; ++run) {
        const double load = LoadNow();
        const ChildRun frame = RunFrame(kind, sql, -1, stopAfter, stopOnRows);
        if (!frame.ok) {
            std::printf("   run %d failed\n", run + 1);
            return false;
        }
        // The scale converts the reported figure to the printed unit: stop_seconds is multiplied
        // by 1000 to give ms, while max_gap_ms is taken as it is. The limit is compared after
        // scaling, so it has to be given in the printed unit.
        const double value = frame.Number(key) * scale;
        // A child that reports row_sets has to report reachable too, because at() throws on a
        // missing key. This note, like the one on error 1317 below, is for the reader and does not
        // enter the verdict.
        const std::string reachable =
            frame.report.count("row_sets")
                ? ", " + frame.report.at("reachable") + " of " + frame.report.at("row_sets") + " row sets reachable"
                : "";
        std::printf("   %-4s load %5.2f: %s %.1f %s (run %.3f s, %s rows shown, peak %.1f MB%s%s)\n",
                    run < 0 ? "warm" : std::to_string(run + 1).c_str(), load, key, value, unit,
                    frame.Number("run_seconds"), frame.report.count("rows") ? frame.report.at("rows").c_str() : "-",
                    frame.peakMb,
                    frame.report.count("stopped_1317") ? (frame.Number("stopped_1317") > 0 ? ", error 1317 shown"
                                                                                          : ", NO error 1317")
                                                       : "",
                    reachable.c_str());
        std::fflush(stdout);
        if (run >= 0)
            values.push_back(value);
    }
    Summary s;
    s.name = name;
    s.load = CaseEnd();
    s.against = "-";
    const Spread spread = SpreadOf(values);
    s.other = Figure(spread, unit);
    char target[64];
    std::snprintf(target, sizeof target, "<= %g %s: ", limit, unit);
    // Judged by the highest value, so all the counted runs have to stay within the limit. One long
    // freeze of the window is what these cases look for, and a median would hide it.
    s.target = target + std::string(Verdict(spread.high <= limit));
    std::printf("   median of %d runs: %s\n", runs, s.other.c_str());
    summaries.push_back(s);
    return true;
}

void PrintTable()
{
    std::printf("\n== summary (ratios: Orrery / reference, median of the pairs [lowest-highest])\n");
    std::printf("%-14s %-22s %-26s %-26s %s\n", "case", "reference", "time", "whole-process peak", "");
    for (const Summary& s : summaries) {
        std::printf("%-14s %-22s %-26s %-26s %s\n", s.name.c_str(), s.against.c_str(), s.time.c_str(),
                    s.memory.c_str(), s.other.c_str());
        // The target and the load go on a second line because their length varies too much for a
        // column.
        std::printf("%-14s target: %s; %s\n", "", s.target.empty() ? "(none set)" : s.target.c_str(),
                    s.load.c_str());
    }
}

int Compare(int pairs, std::vector<std::string> cases)
{
    const std::vector<std::string> all = {"grid-100k", "grid-1m",     "wide-200k",     "text-10k",
                                          "text-100k", "text-1m",     "startup",       "startup-empty",
                                          "schema",    "stop-sleep",  "stop-stream",   "gap",
                                          "gap-text",  "gap-1000",    "grid-10m",      "sort-int",
                                          "sort-text", "filter",      "sort-text-utf8", "export-10m",
                                          "end-10m",   "grid-100m"};
    if (cases.empty()) {
        // Every case but the one that writes a spill file of 12 GB.
        cases = all;
        cases.erase(std::find(cases.begin(), cases.end(), "grid-100m"));
    }
    for (const std::string& c : cases)
        if (std::find(all.begin(), all.end(), c) == all.end()) {
            std::fprintf(stderr, "unknown case %s\n", c.c_str());
            return 1;
        }
    const Server server = ServerFromEnvironment();
    MYSQL* handle = Connect(server, nullptr);
    if (!handle || !Exec(handle, std::string("create database if not exists ") + benchDb))
        return 1;
    auto wants = [&](const char* c) { return std::find(cases.begin(), cases.end(), c) != cases.end(); };
    bool ready = true;
    if (wants("grid-100k") || wants("text-100k") || wants("gap-text"))
        ready = ready && EnsureRowsTable(handle, 100000);
    if (wants("grid-10m") || wants("export-10m") || wants("end-10m"))
        ready = ready && EnsureRowsTable(handle, 10000000);
    if (wants("grid-1m") || wants("text-1m") || wants("sort-int") || wants("sort-text") || wants("filter") ||
        wants("sort-text-utf8"))
        ready = ready && EnsureRowsTable(handle, 1000000);
    if (wants("text-10k"))
        ready = ready && EnsureRowsTable(handle, 10000);
    if (wants("wide-200k"))
        ready = ready && EnsureWideTable(handle, 200000);
    CloseHandle(handle);
    if (!ready)
        return 1;
    std::printf("%d pairs a case, after one warm-up pair that is shown but not counted; %ld cores\n", pairs,
                sysconf(_SC_NPROCESSORS_ONLN));

    bool ok = true;
    auto select = [](const std::string& table) { return "select * from " + table; };
    for (const std::string& c : cases) {
        if (c == "grid-100k")
            ok &= ResultCase(server, c, "grid: SELECT * of 100,000 rows x 10 short columns (F5)", false,
                             select(RowsTable(100000)), 100000, pairs);
        else if (c == "grid-1m")
            ok &= ResultCase(server, c, "grid: SELECT * of 1,000,000 rows x 10 short columns (F5)", false,
                             select(RowsTable(1000000)), 1000000, pairs);
        else if (c == "grid-10m")
            ok &= ResultCase(server, c, "grid: SELECT * of 10,000,000 rows x 10 short columns (F5)", false,
                             select(RowsTable(10000000)), 10000000, pairs, true);
        else if (c == "export-10m")
            ok &= ExportCase(server, c, select(RowsTable(10000000)), pairs);
        else if (c == "grid-100m")
            ok &= BudgetCase(c, 100000000, pairs);
        else if (c == "end-10m")
            ok &= EndCase(c, select(RowsTable(10000000)), pairs);
        else if (c == "sort-int")
            ok &= RowOrderCase(server, c, 1.0, pairs);
        else if (c == "sort-text")
            ok &= RowOrderCase(server, c, 2.0, pairs);
        else if (c == "filter")
            ok &= RowOrderCase(server, c, 0.5, pairs);
        else if (c == "sort-text-utf8")
            ok &= RowOrderCase(server, c, 2.0, pairs);
        else if (c == "wide-200k")
            ok &= ResultCase(server, c, "grid: SELECT * of 200,000 rows with a 400-byte text column (F5)", false,
                             select(WideTable(200000)), 200000, pairs);
        else if (c == "text-10k")
            ok &= ResultCase(server, c, "record transcript: 10,000 rows x 10 columns (F7)", true,
                             select(RowsTable(10000)), 10000, pairs);
        else if (c == "text-100k")
            ok &= ResultCase(server, c, "record transcript: 100,000 rows x 10 columns (F7)", true,
                             select(RowsTable(100000)), 100000, pairs);
        else if (c == "text-1m")
            ok &= ResultCase(server, c, "record transcript: 1,000,000 rows x 10 columns (F7)", true,
                             select(RowsTable(1000000)), 1000000, pairs);
        else if (c == "startup")
            ok &= StartupCase(c, true, pairs);
        else if (c == "startup-empty")
            ok &= StartupCase(c, false, pairs);
        else if (c == "schema")
            ok &= SchemaCase(server, pairs);
        else if (c == "stop-sleep")
            ok &= FigureCase(c, "Stop during SELECT SLEEP(30), 1 s after F5: Stop to the idle window", "stop",
                             "select sleep(30)", 1.0, false, "stop_seconds", "ms", 1000, 1000, pairs);
        else if (c == "stop-stream")
            ok &= FigureCase(c, "Stop while 10,000,000 rows stream into the grid, 1 s after F5: Stop to the idle window",
                             "stop", "select seq, concat('row ', seq) as label from orrery_bench.seq_1_to_10000000", 1.0, true,
                             "stop_seconds", "ms", 1000, 1000, pairs);
        else if (c == "gap")
            ok &= FigureCase(c, "window-thread timer of 10 ms during SELECT SLEEP(3): the longest gap", "gap",
                             "select sleep(3)", 0, false, "max_gap_ms", "ms", 1, 100, pairs);
        else if (c == "gap-text")
            ok &= FigureCase(c, "window-thread timer of 10 ms during the transcript of 100,000 rows (F7): the longest gap",
                             "gap-text", select(RowsTable(100000)), 0, false, "max_gap_ms", "ms", 1, 100, pairs);
        else if (c == "gap-1000")
            ok &= FigureCase(c, "window-thread timer of 10 ms during 1,000 SELECTs of one row (F5), to the result painted: the longest gap",
                             "gap-many", ManySelects(1000), 0, false, "max_gap_ms", "ms", 1, 100, pairs);
    }
    PrintTable();
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv)
{
    using namespace bench;
    if (argc == 7 && std::strcmp(argv[1], "--child") == 0) {
        FrameCase plan;
        const std::string kind = argv[2];
        plan.kind = kind == "text"                       ? FrameCase::Text
                    : kind == "stop" || kind == "stop-text" ? FrameCase::Stop
                    : kind == "gap" || kind == "gap-text" || kind == "gap-many" ? FrameCase::Gap
                    : kind == "export" || kind == "export-exit" || kind == "export-term" ? FrameCase::Export
                                                                                 : FrameCase::Grid;
        if (kind == "export-exit" || kind == "export-term")
            plan.exports = 2;
        if (kind == "export-exit" || kind == "grid-exit")
            plan.end = FrameCase::ByExit;
        if (kind == "export-term" || kind == "grid-term")
            plan.end = FrameCase::BySignal;
        plan.scroll = kind == "grid-scroll";
        if (plan.kind == FrameCase::Export)
            plan.exportPath = BenchDir() + "/export.csv";
        plan.textRun = kind == "stop-text" || kind == "gap-text";
        plan.gapToIdle = kind == "gap-many";
        plan.sql = argv[3];
        plan.expectRows = std::atoll(argv[4]);
        plan.stopAfter = std::atof(argv[5]);
        plan.stopOnRows = std::strcmp(argv[6], "1") == 0;
        plan.db = benchDb;
        return RunFrameCase(plan);
    }
    if (argc == 4 && std::strcmp(argv[1], "--child-schema") == 0)
        return RunSchemaCase(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--save-profiles") == 0) {
        if (chdir(argv[2]) != 0)
            return 1;
        return SaveBenchProfiles(std::atoi(argv[3]));
    }

    int pairs = 5;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (argv[i][0] != '-')
            cases.push_back(argv[i]);
        else {
            std::fprintf(stderr, "usage: %s [--pairs N] [CASE...]\n", argv[0]);
            return 1;
        }
    }
    return Compare(pairs, cases);
}
