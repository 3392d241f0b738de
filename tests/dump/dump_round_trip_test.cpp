// Dumps of real databases loaded back by the command-line client and by Run
// SQL File's reader: what was dumped is what comes back.
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/mount.h>
#include <unistd.h>

#include "dump/dump_copy_sink.h"
#include "import/sql_file_splitter.h"
#include "tests/dump/dump_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

const char* const sakila = "sakila";
// A name that needs quoting everywhere it goes.
const char* const corpus = "dump `corpus' -- x;";
const char* const typeCorpus = "type_corpus";
const char* const million = "dump million";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class DumpRoundTrip : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        HandlePtr handle(ConnectTestHandle());
        ASSERT_TRUE(handle);
        LoadTestDatabase(handle.get(), sakila,
                         {"tests/data/sakila/sakila-mv-schema.sql", "tests/data/sakila/sakila-mv-data.sql"}, false);
        LoadTestDatabase(handle.get(), corpus, {"tests/data/dump/corpus.sql"});
        // The table designer's corpus of every column type (it makes its two
        // databases itself), and a table of 1,000,000 rows.
        LoadTestDatabase(handle.get(), typeCorpus, {"tests/data/type_corpus.sql"}, false);
        if (Rows(handle.get(), "SELECT 1 FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = 'dump million'").empty())
            ExecSql(handle.get(), "CREATE DATABASE `dump million`; CREATE TABLE `dump million`.t "
                                  "(id INT PRIMARY KEY, v VARCHAR(20), b VARBINARY(8)) ENGINE=InnoDB; "
                                  "INSERT INTO `dump million`.t SELECT seq, CONCAT('v', seq), UNHEX(HEX(seq)) "
                                  "FROM `dump million`.seq_1_to_1000000");
    }

    void SetUp() override
    {
        handle.reset(ConnectTestHandle());
        ASSERT_TRUE(handle);
    }

    HandlePtr handle;
    TempDir dir;
};

TEST_F(DumpRoundTrip, LoadsBackTheSameDatabaseWithTheClientAndWithRunSqlFile)
{
    struct Case {
        const char* what;
        const char* database;
        std::size_t rowsPerInsert;
        std::size_t bytesPerInsert;
        bool lockTables;
    };
    const Case cases[] = {
        {"sakila, in a snapshot", sakila, 1000, 1 << 20, false},
        {"the corpus, in a snapshot", corpus, 1000, 1 << 20, false},
        // Statements cut after every row or few hundred bytes; the tables locked instead.
        {"the corpus, short INSERTs, locked", corpus, 1, 300, true},
        {"the designer's corpus of every column type", typeCorpus, 1000, 1 << 20, false},
        {"a table of 1,000,000 rows", million, 1000, 1 << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DumpOptions options;
        options.database = c.database;
        options.rowsPerInsert = c.rowsPerInsert;
        options.bytesPerInsert = c.bytesPerInsert;
        options.lockTables = c.lockTables;
        const std::string path = dir.path + "/dump.sql";
        const DumpOutcome outcome = DumpToFile(handle.get(), options, path);
        ASSERT_TRUE(outcome.complete) << outcome.error;
        const auto source = Fingerprint(handle.get(), c.database);

        const std::string byClient = std::string(c.database) + " by client";
        MakeDatabase(handle.get(), byClient, c.database);
        std::string output;
        EXPECT_EQ(LoadWithClient(byClient, path, output), 0) << output;
        ExpectSameFingerprint(source, Fingerprint(handle.get(), byClient));

        const std::string byOrrery = std::string(c.database) + " by run";
        MakeDatabase(handle.get(), byOrrery, c.database);
        const SqlFileSummary summary = LoadWithRunSqlFile(handle.get(), byOrrery, path);
        EXPECT_EQ(summary.errorCount, 0) << (summary.errors.empty() ? std::string() : summary.errors[0].text)
                                         << " at line " << (summary.errors.empty() ? 0 : summary.errors[0].line);
        ExpectSameFingerprint(source, Fingerprint(handle.get(), byOrrery));
        // The file put the session back as it found it.
        EXPECT_EQ(QueryValue(handle.get(), "SELECT @@FOREIGN_KEY_CHECKS"), "1");
        ExecSql(handle.get(), "DROP DATABASE " + Quoted(byClient) + "; DROP DATABASE " + Quoted(byOrrery));
    }
}

TEST_F(DumpRoundTrip, TheFileKeepsTheSessionSettingsAndTheOrderThatReplays)
{
    DumpOptions options;
    options.database = corpus;
    const std::string path = dir.path + "/dump.sql";
    ASSERT_TRUE(DumpToFile(handle.get(), options, path).complete);
    const std::string text = ReadFile(path);
    auto at = [&](const std::string& what) {
        const std::size_t found = text.find(what);
        EXPECT_NE(found, std::string::npos) << what;
        return found;
    };
    // Set before anything is made, put back at the end.
    EXPECT_LT(at("SET NAMES utf8mb4;"), at("CREATE TABLE"));
    EXPECT_LT(at("FOREIGN_KEY_CHECKS = 0;"), at("CREATE TABLE"));
    EXPECT_LT(at("UNIQUE_CHECKS = 0;"), at("CREATE TABLE"));
    EXPECT_LT(at("TIME_ZONE = '+00:00';"), at("INSERT INTO"));
    EXPECT_LT(at("SQL_MODE = 'NO_AUTO_VALUE_ON_ZERO';"), at("INSERT INTO"));
    EXPECT_GT(at("SET FOREIGN_KEY_CHECKS = @OLD_FOREIGN_KEY_CHECKS;"), at("CREATE DEFINER"));
    // The view that is read by another stands in as a table until it is made,
    // and is made before the view that reads it; the function before the view that calls it.
    EXPECT_LT(at("CREATE TABLE `b view`"), at("VIEW `a view`"));
    EXPECT_LT(at("VIEW `b view`"), at("VIEW `a view`"));
    EXPECT_LT(at("FUNCTION `half;;`"), at("VIEW `calls half`"));
    // Stored programs in DELIMITER blocks of a delimiter their text lacks, with their definers.
    EXPECT_NE(at("DELIMITER $$\nCREATE DEFINER="), std::string::npos);
    // Computed columns are left out of the rows; the hidden one is kept.
    const std::size_t insert = at("INSERT INTO `odd ``name`` ; -- x` (");
    const std::string columns = text.substr(insert, text.find('\n', insert) - insert);
    EXPECT_EQ(columns.find("sum"), std::string::npos) << columns;
    EXPECT_NE(columns.find("`hidden`"), std::string::npos) << columns;
    // Bytes as hexadecimal.
    at("X'DEADBEEF00'");
    // Every statement is one Run SQL File's reader finds, none of them a fault.
    SqlFileSplitter splitter;
    std::vector<SqlFileStatement> statements;
    splitter.Feed(text.data(), text.size(), statements);
    splitter.Finish(statements);
    for (const SqlFileStatement& statement : statements)
        EXPECT_TRUE(statement.problem.empty()) << statement.problem << " at line " << statement.line;
    EXPECT_EQ(splitter.Delimiter(), ";");
}

// A table's own dump: that table and its triggers, nothing of the others
// and none of the database's routines and events.
TEST_F(DumpRoundTrip, AChosenTableComesWithItsTriggersAlone)
{
    DumpOptions options;
    options.database = corpus;
    options.selection.tables = {"plain"};
    options.selection.routines = false;
    options.selection.events = false;
    const std::string path = dir.path + "/plain.sql";
    ASSERT_TRUE(DumpToFile(handle.get(), options, path).complete);
    const std::string copy = "dump one table";
    MakeDatabase(handle.get(), copy, corpus);
    std::string output;
    ASSERT_EQ(LoadWithClient(copy, path, output), 0) << output;
    const auto source = Fingerprint(handle.get(), corpus);
    const auto copied = Fingerprint(handle.get(), copy);
    std::vector<std::string> names;
    for (const auto& [what, value] : copied) {
        names.push_back(what);
        EXPECT_EQ(value, source.at(what)) << what;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"checksum plain", "rows plain", "table plain", "trigger count ins",
                                               "trigger second"}));
    ExecSql(handle.get(), "DROP DATABASE " + Quoted(copy));
}

TEST(DumpFileSink, ProgramDelimiterIsOneTheTextLacks)
{
    const struct {
        const char* text;
        const char* delimiter;
    } cases[] = {
        {"BEGIN SELECT 1; END", ";;"},
        {"BEGIN SELECT ';;'; END", "$$"},
        {"BEGIN SELECT ';;$$'; END", "//"},
        {"BEGIN SELECT ';;$$//@@;#~#'; END", ";;;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramDelimiter(c.text), c.delimiter) << c.text;
}

// Two tables whose sums always match at a commit: money moved from one to
// the other in one transaction, again and again, while the dump reads.
TEST_F(DumpRoundTrip, ADumpDuringWritesIsAStateTheDatabaseHad)
{
    const std::string db = "dump consistency";
    MakeDatabase(handle.get(), db);
    ExecSql(handle.get(), "USE " + Quoted(db));
    ExecSql(handle.get(),
            "CREATE TABLE a (id INT PRIMARY KEY, v BIGINT) ENGINE=InnoDB;"
            "CREATE TABLE b (id INT PRIMARY KEY, v BIGINT) ENGINE=InnoDB;"
            "INSERT INTO a SELECT seq, 1000 FROM seq_1_to_100000;"
            "INSERT INTO b SELECT seq, 0 FROM seq_1_to_100000");
    std::atomic<bool> done{false};
    std::atomic<int> moves{0};
    std::thread writer([&] {
        HandlePtr other(ConnectTestHandle(db));
        for (int i = 0; !done; ++i) {
            const std::string id = std::to_string(1 + (i * 7919) % 100000);
            ExecSql(other.get(), "START TRANSACTION; UPDATE a SET v = v - 7 WHERE id = " + id +
                                     "; UPDATE b SET v = v + 7 WHERE id = " + id + "; COMMIT");
            ++moves;
        }
    });
    // The dump starts once the writes are under way.
    while (moves < 20)
        std::this_thread::yield();
    DumpOptions options;
    options.database = db;
    const std::string path = dir.path + "/dump.sql";
    const DumpOutcome outcome = DumpToFile(handle.get(), options, path);
    const int movesDuring = moves;
    done = true;
    writer.join();
    ASSERT_TRUE(outcome.complete) << outcome.error;
    EXPECT_GT(moves - movesDuring + movesDuring, 20);
    const std::string copy = "dump consistency copy";
    MakeDatabase(handle.get(), copy);
    std::string output;
    ASSERT_EQ(LoadWithClient(copy, path, output), 0) << output;
    ExecSql(handle.get(), "USE " + Quoted(copy));
    EXPECT_EQ(QueryValue(handle.get(), "SELECT (SELECT SUM(v) FROM a) + (SELECT SUM(v) FROM b)"), "100000000");
    EXPECT_NE(QueryValue(handle.get(), "SELECT SUM(v) FROM b"), "0") << "no write came before the snapshot";
    ExecSql(handle.get(), "DROP DATABASE " + Quoted(db) + "; DROP DATABASE " + Quoted(copy));
}

TEST_F(DumpRoundTrip, StopHalfwayLeavesTheOldFile)
{
    const std::string db = "dump stop";
    MakeDatabase(handle.get(), db);
    ExecSql(handle.get(), "USE " + Quoted(db) +
                              "; CREATE TABLE big (id INT PRIMARY KEY, t VARCHAR(40)) ENGINE=InnoDB;"
                              "INSERT INTO big SELECT seq, REPEAT('x', 40) FROM seq_1_to_300000");
    const std::string path = dir.path + "/backup.sql";
    {
        std::ofstream old(path, std::ios::binary);
        old << "the old backup";
    }
    DumpOptions options;
    options.database = db;
    options.rowsPerInsert = 100;
    // Stop is asked for once some rows are in, while the table is read.
    auto file = std::make_unique<SafeFileWriter>();
    ASSERT_TRUE(file->Open(wxString::FromUTF8(path)));
    FileDumpSink sink(std::move(file));
    DumpProgress progress;
    const DumpOutcome outcome =
        RunDump(handle.get(), options, sink, progress, [&] { return progress.rows > 5000; }, [] {});
    sink.Discard();
    EXPECT_FALSE(outcome.complete);
    EXPECT_TRUE(outcome.stopped) << outcome.error;
    EXPECT_GT(progress.rows.load(), 5000);
    EXPECT_EQ(ReadFile(path), "the old backup");
    EXPECT_EQ(FolderEntries(dir.path), std::vector<std::string>{"backup.sql"}) << "a temporary file stayed";
    ExecSql(handle.get(), "DROP DATABASE " + Quoted(db));
}

TEST_F(DumpRoundTrip, AFullDiskEndsWithTheReasonAndNoHalfFile)
{
    char pattern[] = "/tmp/orrery-dump-disk-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string disk = pattern;
    if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0) {
        ::rmdir(disk.c_str());
        GTEST_SKIP() << "no tmpfs could be mounted";
    }
    DumpOptions options;
    options.database = sakila;  // about 3 MB of statements
    const std::string path = disk + "/sakila.sql";
    const DumpOutcome outcome = DumpToFile(handle.get(), options, path);
    EXPECT_FALSE(outcome.complete);
    EXPECT_TRUE(outcome.sinkFailed);
    EXPECT_NE(outcome.error.find("No space left on device"), std::string::npos) << outcome.error;
    EXPECT_TRUE(FolderEntries(disk).empty()) << "a half file stayed";
    ::umount2(disk.c_str(), MNT_DETACH);
    ::rmdir(disk.c_str());
}

// The copy's two sides on two sessions of their own, the writer on a
// thread of its own as the program runs it.
struct CopyEnd {
    DumpOutcome read;
    CopyWriteOutcome written;
};
CopyEnd Copy(MYSQL* from, MYSQL* to, const DumpOptions& options, const std::string& target)
{
    StatementPipe pipe(1 << 20);
    CopyEnd end;
    std::thread writer([&] { end.written = WriteCopyStatements(to, pipe); });
    CopyDumpSink sink(pipe, target);
    DumpProgress progress;
    end.read = RunDump(from, options, sink, progress, [] { return false; }, [] {});
    pipe.Close(end.read.complete);
    writer.join();
    return end;
}

TEST_F(DumpRoundTrip, CopyToAnotherServerMakesTheSameDatabase)
{
    const TlsTestServer* other = TlsTestServerParams();
    ASSERT_TRUE(other);
    const TestServer& server = TestServerParams();
    HandlePtr to(NewHandle());
    ASSERT_TRUE(RealConnect(to.get(), server.host.c_str(), server.user.c_str(), server.password.c_str(), nullptr,
                            other->port));
    ExecSql(to.get(), "DROP DATABASE IF EXISTS " + Quoted(std::string(corpus) + " copied"));
    DumpOptions options;
    options.database = corpus;
    options.dropFirst = false;
    const CopyEnd end = Copy(handle.get(), to.get(), options, std::string(corpus) + " copied");
    ASSERT_TRUE(end.read.complete) << end.read.error;
    EXPECT_EQ(end.written.errorNo, 0) << end.written.errorText;
    ExpectSameFingerprint(Fingerprint(handle.get(), corpus), Fingerprint(to.get(), std::string(corpus) + " copied"));

    // Again into the same database: without the user's choice to drop, the
    // first table that is there already ends the copy, and nothing is dropped.
    ExecSql(to.get(), "INSERT INTO `plain` VALUES (777, 'kept')");
    const CopyEnd again = Copy(handle.get(), to.get(), options, std::string(corpus) + " copied");
    EXPECT_EQ(again.written.errorNo, 1050) << again.written.errorText;  // table exists
    EXPECT_EQ(QueryValue(to.get(), "SELECT v FROM `plain` WHERE k = 777"), "kept");

    // With it, the copy replaces them.
    options.dropFirst = true;
    const CopyEnd replaced = Copy(handle.get(), to.get(), options, std::string(corpus) + " copied");
    ASSERT_TRUE(replaced.read.complete) << replaced.read.error;
    ExpectSameFingerprint(Fingerprint(handle.get(), corpus), Fingerprint(to.get(), std::string(corpus) + " copied"));
    ExecSql(to.get(), "DROP DATABASE " + Quoted(std::string(corpus) + " copied"));
}

}  // namespace
