// The history file: entries written and read back, the full-text search,
// password literals never stored, unusable files, and two writers at once
// (two connections of one program, and two programs).
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <wx/filename.h>

#include "history/history_recorder.h"
#include "history/history_store.h"
#include "history/password_redaction.h"
#include "tests/support/screenshot.h"

namespace {

// Takes the history from its text rules up to its own writing thread. Redaction and the building
// of the match query are checked as plain functions, then stores and recorders work on a real file
// below a temporary folder that the fixture makes and removes. Entries go in through Add on a
// store or through RecordHistory while a recorder lives, and come back through Search and Count.
// The tests that open a store first call MakeHistoryFolder; with a recorder the test may leave
// that out, since the recorder copes with a missing folder itself.
struct RedactionCase {
    const char* sql;
    const char* stored;
};

TEST(PasswordRedaction, PasswordLiteralsAreReplaced)
{
    const RedactionCase cases[] = {
        {"CREATE USER 'bob'@'%' IDENTIFIED BY 'secret'", "CREATE USER 'bob'@'%' IDENTIFIED BY '***'"},
        {"create user bob identified by \"secret\"", "create user bob identified by '***'"},
        {"ALTER USER bob IDENTIFIED BY PASSWORD '*94BDCEBE19083CE2A1F959FD02F964C7AF4CFC29'",
         "ALTER USER bob IDENTIFIED BY PASSWORD '***'"},
        {"ALTER USER bob IDENTIFIED WITH mysql_native_password BY 'pw'",
         "ALTER USER bob IDENTIFIED WITH mysql_native_password BY '***'"},
        {"CREATE USER bob IDENTIFIED VIA ed25519 USING PASSWORD('pw')",
         "CREATE USER bob IDENTIFIED VIA ed25519 USING PASSWORD('***')"},
        {"CREATE USER bob IDENTIFIED VIA mysql_native_password USING '*AB' OR unix_socket",
         "CREATE USER bob IDENTIFIED VIA mysql_native_password USING '***' OR unix_socket"},
        {"SET PASSWORD FOR bob = PASSWORD('pw')", "SET PASSWORD FOR bob = PASSWORD('***')"},
        {"SET PASSWORD = 'pw'", "SET PASSWORD = '***'"},
        {"GRANT ALL ON *.* TO bob IDENTIFIED BY 'it''s'", "GRANT ALL ON *.* TO bob IDENTIFIED BY '***'"},
        {"CREATE USER bob IDENTIFIED BY 'a\\'b'", "CREATE USER bob IDENTIFIED BY '***'"},
        {"CREATE USER bob IDENTIFIED BY _utf8mb4'pw'", "CREATE USER bob IDENTIFIED BY '***'"},
        {"CREATE USER bob IDENTIFIED /* c */ BY\n  'pw'", "CREATE USER bob IDENTIFIED /* c */ BY\n  '***'"},
        {"CHANGE MASTER TO MASTER_USER='r', MASTER_PASSWORD='pw'",
         "CHANGE MASTER TO MASTER_USER='r', MASTER_PASSWORD='***'"},
        {"create user a identified by 'x'; create user b identified by 'y'",
         "create user a identified by '***'; create user b identified by '***'"},
        // The server runs executable comments: their passwords are code.
        {"/*M!100000 CREATE USER 'u'@'%' IDENTIFIED BY 'x' */",
         "/*M!100000 CREATE USER 'u'@'%' IDENTIFIED BY '***' */"},
        {"/*!50706 ALTER USER u IDENTIFIED BY 'x' */;", "/*!50706 ALTER USER u IDENTIFIED BY '***' */;"},
        // Written without quotes (a syntax error the server quotes back).
        {"CREATE USER bob IDENTIFIED BY pw", "CREATE USER bob IDENTIFIED BY ***"},
        {"ALTER USER bob IDENTIFIED BY p@ss!w0rd, joe IDENTIFIED BY 'y'",
         "ALTER USER bob IDENTIFIED BY ***, joe IDENTIFIED BY '***'"},
        {"GRANT ALL ON *.* TO bob IDENTIFIED BY PASSWORD hash1", "GRANT ALL ON *.* TO bob IDENTIFIED BY PASSWORD ***"},
        {"SET PASSWORD = PASSWORD(pw)", "SET PASSWORD = PASSWORD(***)"},
        {"CHANGE MASTER TO MASTER_PASSWORD=pw;select 1", "CHANGE MASTER TO MASTER_PASSWORD=***;select 1"},
        // Not passwords: left as they are.
        {"ALTER USER bob PASSWORD EXPIRE", "ALTER USER bob PASSWORD EXPIRE"},
        {"CREATE USER bob IDENTIFIED BY 'x' PASSWORD EXPIRE NEVER",
         "CREATE USER bob IDENTIFIED BY '***' PASSWORD EXPIRE NEVER"},
        {"/* IDENTIFIED BY 'x' */ SELECT 1 # IDENTIFIED BY y", "/* IDENTIFIED BY 'x' */ SELECT 1 # IDENTIFIED BY y"},
        {"/*Main IDENTIFIED BY 'x' */ SELECT 1", "/*Main IDENTIFIED BY 'x' */ SELECT 1"},
        {"SELECT 'IDENTIFIED BY x', name FROM t ORDER BY 'name'",
         "SELECT 'IDENTIFIED BY x', name FROM t ORDER BY 'name'"},
        {"SELECT * FROM t; SELECT a FROM t GROUP BY 'x'", "SELECT * FROM t; SELECT a FROM t GROUP BY 'x'"},
        {"SELECT password FROM users WHERE id = 1", "SELECT password FROM users WHERE id = 1"},
        {"-- IDENTIFIED BY 'x'\nSELECT 'y'", "-- IDENTIFIED BY 'x'\nSELECT 'y'"},
        {"", ""},
    };
    for (const RedactionCase& c : cases)
        EXPECT_EQ(RedactPasswords(c.sql), c.stored) << c.sql;
}

// The server's words about a statement quote it without regard to its
// quotes: the statement's own password literals are found wherever they are.
TEST(PasswordRedaction, ErrorTextsQuotingTheStatement)
{
    struct Case {
        const char* text;
        const char* sql;
        const char* stored;
    };
    const Case cases[] = {
        {"Error 1064: ... near 'identified by 'hunter2'' at line 1", "create user x identified by 'hunter2'",
         "Error 1064: ... near 'identified by '***'' at line 1"},
        {"Error 1064: ... near 'hunter2' ; select 1' at line 1", "create user x identified by hunter2'; select 1",
         "Error 1064: ... near '***' ; select 1' at line 1"},
        // An unquoted password is found as a whole word only.
        {"Error 1064: You have an error in your SQL syntax; ... near 'y' at line 1",
         "create user x identified by y", "Error 1064: You have an error in your SQL syntax; ... near '***' at line 1"},
        {"Error 1064: ... near 'a\\'b' at line 1", "create user x identified by 'a\\'b' x",
         "Error 1064: ... near '***' at line 1"},
        {"Error 1146: Table 'shop.t' doesn't exist", "select 'IDENTIFIED BY x' from t",
         "Error 1146: Table 'shop.t' doesn't exist"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RedactPasswordsAbout(c.text, c.sql), c.stored) << c.sql;
}

// A typed word becomes a quoted string with a star behind it, so it is looked up as the start of a
// word and none of its characters act as query syntax.
TEST(HistoryMatchQuery, TypedTextCannotChangeTheQuery)
{
    EXPECT_EQ(HistoryMatchQuery(""), "");
    EXPECT_EQ(HistoryMatchQuery("   "), "");
    // Two words give two quoted prefixes side by side, and an entry must match both: "select
    // customers" further down finds the select but not the update.
    EXPECT_EQ(HistoryMatchQuery("sel users"), "\"sel\"* \"users\"*");
    // The quote inside the word is doubled so that it can't end the string early, and OR in quotes
    // is a word to look for, not an operator.
    EXPECT_EQ(HistoryMatchQuery("a\"b OR"), "\"a\"\"b\"* \"OR\"*");
    // Outside quotes the colon would name a column and NEAR( would start a function, which could
    // fail or search something else.
    EXPECT_EQ(HistoryMatchQuery("sql:drop NEAR(x"), "\"sql:drop\"* \"NEAR(x\"*");
}

class HistoryFile : public testing::Test {
protected:
    void SetUp() override
    {
        // CreateTempFileName creates an empty file to claim a unique name. The file has to go
        // before mkdir, which fails when the name exists.
        folder = wxFileName::CreateTempFileName("orrery-history").utf8_string();
        std::remove(folder.c_str());
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        // The orrery folder in between is not made here, so the tests see how the code under test
        // makes it.
        path = folder + "/orrery/history.sqlite";
    }
    // Removes whatever lies beside the database as well, such as its -wal file. The tests' stores
    // are local to their bodies, so they are closed by now.
    void TearDown() override { wxFileName::Rmdir(wxString::FromUTF8(folder), wxPATH_RMDIR_RECURSIVE); }

    static HistoryEntry Entry(const std::string& sql, const std::string& host = "db1", unsigned port = 3306)
    {
        HistoryEntry entry;
        entry.sql = sql;
        entry.host = host;
        entry.port = port;
        entry.user = "bob";
        entry.database = "shop";
        // Every entry gets the same start time, so the newest-first order the tests expect has to
        // come from the order of adding. The value also needs more than 32 bits.
        entry.startedMs = 1700000000000;
        entry.durationMs = 12;
        entry.rows = 3;
        return entry;
    }

    std::string folder;
    std::string path;
};

TEST_F(HistoryFile, EntriesAreWrittenAndFoundNewestFirst)
{
    std::string whyNot;
    ASSERT_TRUE(MakeHistoryFolder(path, &whyNot)) << whyNot;
    HistoryStore store;
    ASSERT_TRUE(store.Open(path)) << store.Error();
    HistoryEntry failed = Entry("select * from orders where total > 10", "db2", 3307);
    failed.error = "Error 1146: Table 'shop.orders' doesn't exist";
    ASSERT_TRUE(store.Add(Entry("select * from customers")));
    ASSERT_TRUE(store.Add(failed));
    ASSERT_TRUE(store.Add(Entry("update customers set name = 'Zoë' where id = 7")));
    // A syntax error quotes the statement, password and all.
    HistoryEntry secret = Entry("create user x identified by 'hunter2'");
    secret.error = "Error 1064: You have an error in your SQL syntax; check the manual that corresponds to your "
                   "MariaDB server version for the right syntax to use near 'identified by 'hunter2'' at line 1";
    ASSERT_TRUE(store.Add(secret));

    // Private file in a private folder.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder + "/orrery").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const std::vector<HistoryEntry> all = store.Search("", HistoryFilter(), 100);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].sql, "create user x identified by '***'");
    EXPECT_EQ(all[1].sql, "update customers set name = 'Zoë' where id = 7");
    EXPECT_EQ(all[2].error, failed.error);
    EXPECT_EQ(all[2].host, "db2");
    EXPECT_EQ(all[2].port, 3307u);
    EXPECT_EQ(all[3].user, "bob");
    EXPECT_EQ(all[3].database, "shop");
    EXPECT_EQ(all[3].startedMs, 1700000000000);
    EXPECT_EQ(all[3].durationMs, 12);
    EXPECT_EQ(all[3].rows, 3);
    // The secret reached no part of the file.
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::ifstream wal(path + "-wal", std::ios::binary);
    bytes.append((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("hunter2"), std::string::npos);

    struct SearchCase {
        const char* words;
        bool allConnections;
        std::vector<std::string> found;
    };
    const SearchCase cases[] = {
        {"customers", true,
         {"update customers set name = 'Zoë' where id = 7", "select * from customers"}},
        {"CUSTOM", true, {"update customers set name = 'Zoë' where id = 7", "select * from customers"}},
        {"select customers", true, {"select * from customers"}},
        {"zoë", true, {"update customers set name = 'Zoë' where id = 7"}},
        {"orders", false, {}},
        {"customers", false,
         {"update customers set name = 'Zoë' where id = 7", "select * from customers"}},
        {"hunter2", true, {}},
        {"\"", true, {}},
        {"nothing-like-this", true, {}},
    };
    for (const SearchCase& c : cases) {
        HistoryFilter filter;
        filter.allConnections = c.allConnections;
        filter.host = "db1";
        filter.port = 3306;
        filter.user = "bob";
        std::vector<std::string> found;
        for (const HistoryEntry& entry : store.Search(c.words, filter, 100))
            found.push_back(entry.sql);
        EXPECT_EQ(found, c.found) << c.words;
    }
}

// Passwords the old reading of comments let through: one in an executable
// comment (which the server runs), one written without quotes and quoted
// back by the server's syntax error.
TEST_F(HistoryFile, PasswordsInExecutableCommentsAndUnquotedStayOut)
{
    std::string whyNot;
    ASSERT_TRUE(MakeHistoryFolder(path, &whyNot)) << whyNot;
    HistoryStore store;
    ASSERT_TRUE(store.Open(path)) << store.Error();
    ASSERT_TRUE(store.Add(Entry("/*M!100000 CREATE USER 'u'@'%' IDENTIFIED BY 'hunter3' */")));
    HistoryEntry unquoted = Entry("create user x identified by hunter4");
    unquoted.error = "Error 1064: You have an error in your SQL syntax; check the manual that corresponds to your "
                     "MariaDB server version for the right syntax to use near 'hunter4' at line 1";
    ASSERT_TRUE(store.Add(unquoted));
    const std::vector<HistoryEntry> all = store.Search("", HistoryFilter(), 100);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].sql, "create user x identified by ***");
    EXPECT_EQ(all[1].sql, "/*M!100000 CREATE USER 'u'@'%' IDENTIFIED BY '***' */");
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::ifstream wal(path + "-wal", std::ios::binary);
    bytes.append((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("hunter3"), std::string::npos);
    EXPECT_EQ(bytes.find("hunter4"), std::string::npos);
}

// Of the entries 0 to 11 the last five, 7 to 11, stay. The search for "0" at the end can match
// "select 0" but not the kept "select 10", because a word is matched from its start.
TEST_F(HistoryFile, OldestEntriesGoBeyondTheLimit)
{
    ASSERT_TRUE(MakeHistoryFolder(path, nullptr));
    HistoryStore store;
    ASSERT_TRUE(store.Open(path)) << store.Error();
    store.SetLimit(5);
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(store.Add(Entry("select " + std::to_string(i))));
    EXPECT_EQ(store.Count(), 5);
    const std::vector<HistoryEntry> left = store.Search("", HistoryFilter(), 100);
    ASSERT_EQ(left.size(), 5u);
    EXPECT_EQ(left.front().sql, "select 11");
    EXPECT_EQ(left.back().sql, "select 7");
    // The index forgot the dropped texts too.
    EXPECT_TRUE(store.Search("0", HistoryFilter(), 100).empty());
}

TEST_F(HistoryFile, TwoWritersAtOnceLoseNothing)
{
    ASSERT_TRUE(MakeHistoryFolder(path, nullptr));
    {
        // Creates the database and closes it again before the threads start, so they compete in
        // writing and not in setting up the file.
        HistoryStore first;
        ASSERT_TRUE(first.Open(path));
    }
    // Each thread opens a store of its own. The result goes out through a pointer, and the loop
    // ends at the first failed Add so that a failure isn't overwritten by a later success.
    auto write = [this](const std::string& who, bool* ok) {
        HistoryStore store;
        *ok = store.Open(path);
        for (int i = 0; *ok && i < 150; ++i)
            *ok = store.Add(Entry(who + " " + std::to_string(i)));
    };
    bool okA = false;
    bool okB = false;
    std::thread a(write, "alpha", &okA);
    std::thread b(write, "beta", &okB);
    // Both threads must have ended before the flags are read; until then they may still write
    // them.
    a.join();
    b.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
    HistoryStore reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.Count(), 300);
    // The limit of 1000 lies well above the 150 expected, so it can't hide surplus entries.
    EXPECT_EQ(reader.Search("alpha", HistoryFilter(), 1000).size(), 150u);
    EXPECT_EQ(reader.Search("beta", HistoryFilter(), 1000).size(), 150u);
}

// A file kept by an earlier Orrery (its word index over the table's texts)
// keeps its runs: after opening they are found, and new ones join them.
TEST_F(HistoryFile, EarlierFilesKeepTheirRunsSearchable)
{
    ASSERT_TRUE(MakeHistoryFolder(path, nullptr));
    sqlite3* old = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &old), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(old,
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE history(id INTEGER PRIMARY KEY, sql TEXT NOT NULL, host TEXT NOT NULL,"
                           " port INTEGER NOT NULL, user TEXT NOT NULL, db TEXT NOT NULL, started INTEGER NOT NULL,"
                           " duration INTEGER NOT NULL, rows INTEGER NOT NULL, error TEXT NOT NULL);"
                           "CREATE INDEX history_link ON history(host, port, user, id);"
                           "CREATE VIRTUAL TABLE history_text USING fts5(sql, content='history', content_rowid='id');"
                           "CREATE TRIGGER history_added AFTER INSERT ON history BEGIN"
                           " INSERT INTO history_text(rowid, sql) VALUES (new.id, new.sql); END;"
                           "INSERT INTO history VALUES (1, 'select * from customers', 'db1', 3306, 'bob', 'shop',"
                           " 1, 2, 3, ''), (2, 'select * from orders', 'db2', 3306, 'bob', 'shop', 1, 2, 3, '');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(old);

    HistoryStore store;
    ASSERT_TRUE(store.Open(path)) << store.Error();
    ASSERT_TRUE(store.Add(Entry("update customers set x = 1")));
    std::vector<std::string> found;
    for (const HistoryEntry& entry : store.Search("customers", HistoryFilter(), 10))
        found.push_back(entry.sql);
    EXPECT_EQ(found, (std::vector<std::string>{"update customers set x = 1", "select * from customers"}));
    HistoryFilter db2;
    db2.allConnections = false;
    db2.host = "db2";
    db2.port = 3306;
    db2.user = "bob";
    ASSERT_EQ(store.Search("sel", db2, 10).size(), 1u);
    EXPECT_EQ(store.Search("sel", db2, 10)[0].sql, "select * from orders");
    // Opening it again leaves the index as it is: nothing found twice.
    HistoryStore again;
    ASSERT_TRUE(again.Open(path)) << again.Error();
    EXPECT_EQ(again.Search("customers", HistoryFilter(), 10).size(), 2u);
}

// Two programs (this binary run twice, as HistoryWriterProcess below) start
// on a history file that does not exist yet and write through their
// recorders at the same moment.
// The environment of a child run of this test program: the request first,
// then this one's without the GTEST_ settings (each child runs once, whatever
// repeat or filter this run was given).
std::vector<std::string> ChildEnvironment(const std::string& request)
{
    std::vector<std::string> environment{request};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0)
            environment.push_back(*e);
    return environment;
}

// The strings as an exec call takes them, ended by a null.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

TEST_F(HistoryFile, TwoProgramsWritingAtOnceKeepEveryEntry)
{
    const std::string go = folder + "/go";
    std::vector<pid_t> children;
    for (const char* name : {"alpha", "beta"}) {
        std::vector<std::string> environment =
            ChildEnvironment("ORRERY_HISTORY_WRITER=" + path + "\n" + name + "\n" + go);
        std::vector<char*> envp = Pointers(environment);
        std::string program = "/proc/self/exe";
        std::string filter = "--gtest_filter=HistoryWriterProcess.*";
        char* argv[] = {program.data(), filter.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        children.push_back(pid);
    }
    std::ofstream(go).put('1');
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (pid_t pid : children) {
        int status = -1;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "a writer did not end";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The child's own failures (a problem reported, an entry lost) are in its output above.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << pid << " status " << status;
    }
    HistoryStore reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error();
    EXPECT_EQ(reader.Count(), 400);
    EXPECT_EQ(reader.Search("alpha", HistoryFilter(), 1000).size(), 200u);
    EXPECT_EQ(reader.Search("beta", HistoryFilter(), 1000).size(), 200u);
}

// One of the two programs above; skipped when run on its own.
TEST(HistoryWriterProcess, WritesTwoHundredEntries)
{
    const char* request = std::getenv("ORRERY_HISTORY_WRITER");
    if (!request)
        GTEST_SKIP() << "run by TwoProgramsWritingAtOnceKeepEveryEntry";
    std::string text = request;
    const std::string path = text.substr(0, text.find('\n'));
    text.erase(0, path.size() + 1);
    const std::string name = text.substr(0, text.find('\n'));
    const std::string go = text.substr(name.size() + 1);
    // Both start together.
    for (int i = 0; i < 1000 && ::access(go.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> problems;
    {
        HistoryRecorder recorder(path, [&problems](const std::string& problem) { problems.push_back(problem); });
        for (int i = 0; i < 200; ++i) {
            HistoryEntry entry;
            entry.sql = "select '" + name + "', " + std::to_string(i);
            entry.host = name;
            RecordHistory(entry);
            if (i % 20 == 0) {
                EXPECT_TRUE(recorder.WaitWritten(30000));
            }
        }
        EXPECT_TRUE(recorder.WaitWritten(30000));
        RunPendingEvents(50);
    }
    RunPendingEvents(50);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// A file that cannot be used: the recorder says so once, then drops entries
// without delaying anyone.
TEST_F(HistoryFile, UnusableFileIsReportedOnce)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;
        const char* reasonHas;
    };
    const Case cases[] = {
        {"corrupt",
         [](const std::string& file) {
             std::ofstream out(file, std::ios::binary);
             out << std::string(8192, 'x');
         },
         "not a database"},
        {"read-only",
         [](const std::string& file) {
             std::ofstream out(file, std::ios::binary);
             out.close();
             ::chmod(file.c_str(), 0400);
         },
         ""},
        {"folder is a file",
         [this](const std::string&) {
             std::ofstream out(folder + "/orrery", std::ios::binary);
         },
         ""},
    };
    // Root may write a read-only file; that case tells nothing then.
    const bool root = ::geteuid() == 0;
    for (const Case& c : cases) {
        if (root && std::string(c.name) == "read-only")
            continue;
        TearDown();
        SetUp();
        if (std::string(c.name) != "folder is a file") {
            ASSERT_TRUE(MakeHistoryFolder(path, nullptr));
        }
        c.spoil(path);
        std::vector<std::string> problems;
        {
            HistoryRecorder recorder(path, [&problems](const std::string& problem) { problems.push_back(problem); });
            for (int i = 0; i < 3; ++i) {
                RecordHistory(Entry("select " + std::to_string(i)));
                EXPECT_TRUE(recorder.WaitWritten(10000));
            }
            WaitUntil([&problems] { return !problems.empty(); }, 5000);
            RunPendingEvents(50);
        }
        ASSERT_EQ(problems.size(), 1u) << c.name;
        EXPECT_NE(problems[0].find(c.reasonHas), std::string::npos) << problems[0];
    }
}

TEST_F(HistoryFile, RecorderWritesOnItsOwnThread)
{
    int written = 0;
    {
        // The folder is not made beforehand here. The first callback turns a reported problem into
        // a test failure, the second counts notices of written entries.
        HistoryRecorder recorder(path, [](const std::string& problem) { ADD_FAILURE() << problem; },
                                 [&written] { ++written; });
        for (int i = 0; i < 20; ++i)
            RecordHistory(Entry("select " + std::to_string(i)));
        EXPECT_TRUE(recorder.WaitWritten(10000));
        // Asks for one notice at least, not 20, so the test doesn't depend on how many entries a
        // notice stands for.
        EXPECT_TRUE(WaitUntil([&written] { return written > 0; }, 5000));
    }
    // Without a recorder entries go nowhere.
    RecordHistory(Entry("select 'lost'"));
    // Opened after the recorder is gone, so the count shows what really reached the file.
    HistoryStore reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.Count(), 20);
    EXPECT_TRUE(reader.Search("lost", HistoryFilter(), 10).empty());
}

}  // namespace

// A disk with no room left is said in plain words, not as SQLite's "disk
// I/O error" or "database or disk is full": the history file lies on a small
// file system of its own (a tmpfs mounted in a mount namespace of a child
// process, which takes it away when it ends) that is then filled up.
TEST_F(HistoryFile, AFullDiskIsSaidPlainly)
{
    const std::string disk = folder + "/disk";
    const std::string result = folder + "/result";
    ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    std::vector<std::string> environment = ChildEnvironment("ORRERY_HISTORY_FULL=" + disk + "\n" + result);
    std::vector<char*> envp = Pointers(environment);
    std::vector<std::string> args = {
        "unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
        "mount -t tmpfs -o size=256k orrery-full \"$1\" && exec \"$2\" --gtest_filter=HistoryFullDiskProcess.*",
        "sh", disk, self};
    std::vector<char*> argv = Pointers(args);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "unshare", nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::ifstream in(result);
    if (!in)
        GTEST_SKIP() << "no file system of its own could be mounted (this needs root)";
    std::string error((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_NE(error.find("history: the disk is full"), std::string::npos) << error;
}

// The child of the test above; skipped when run on its own.
TEST(HistoryFullDiskProcess, WritesUntilTheDiskIsFull)
{
    const char* request = std::getenv("ORRERY_HISTORY_FULL");
    if (!request)
        GTEST_SKIP() << "run by AFullDiskIsSaidPlainly";
    const std::string text = request;
    const std::string disk = text.substr(0, text.find('\n'));
    const std::string result = text.substr(disk.size() + 1);
    HistoryStore store;
    ASSERT_TRUE(store.Open(disk + "/history.sqlite")) << store.Error();
    {
        // What room is left goes to another file.
        std::ofstream filler(disk + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }
    HistoryEntry entry;
    entry.host = "db1";
    entry.sql = "select '" + std::string(8192, 'y') + "'";
    bool written = true;
    for (int i = 0; i < 1000 && written; ++i)
        written = store.Add(entry);
    EXPECT_FALSE(written);
    std::ofstream(result) << store.Error();
}
