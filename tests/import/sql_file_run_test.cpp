// Files run on the test server: a dump with procedures, triggers, DELIMITER
// blocks and binary data; text in another encoding; errors at a line under
// both policies; Stop; and the File menu's command on a real frame.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/radiobox.h>
#include <wx/choice.h>
#include <wx/srchctrl.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "db/connection.h"
#include "db/sql_quote.h"
#include "db/window_thread.h"
#include "history/history_pane.h"
#include "history/history_recorder.h"
#include "history/history_store.h"
#include "import/sql_file_dlg.h"
#include "import/sql_file_run.h"
#include "tests/app/appearance_reset.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/message_page.h"
#include "tests/support/wx_print.h"
#include "ui/palette.h"
#include "ui/status_fields.h"
#include "ui/window_ids.h"

using namespace std::string_literals;

// Answers the dialog asked before a run: the policy (0 or 1) and the
// encoding's entry (when the dialog offers one).
template <>
class wxExpectModal<SqlFileDlg> : public wxExpectModalBase<SqlFileDlg> {
public:
    // Without a pointer the expectation doesn't report whether an encoding was offered.
    wxExpectModal(int policy, int encoding = 0, int* offeredEncoding = nullptr)
        : policy(policy), encoding(encoding), offeredEncoding(offeredEncoding)
    {
    }

protected:
    int OnInvoked(SqlFileDlg* dialog) const override
    {
        // Entry 0 stops at the first error, entry 1 goes on.
        dialog->PolicyBox()->SetSelection(policy);
        // Stores 1 or 0, so a caller that starts with -1 can tell "not offered" from "dialog not
        // shown".
        if (offeredEncoding)
            *offeredEncoding = dialog->EncodingChoice() != nullptr;
        // The choice is null when the dialog has no encoding to ask for.
        if (dialog->EncodingChoice())
            dialog->EncodingChoice()->SetSelection(encoding);
        return wxID_OK;
    }

private:
    int policy;
    int encoding;
    int* offeredEncoding;
};

namespace {

// Takes the bytes as a string with its length and writes in binary mode, so NUL bytes and line
// breaks reach the file unchanged. The stream is closed on return, before the caller opens the
// path.
std::string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string path = (wxFileName::GetTempDir() + "/").utf8_string() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path;
}

// The s suffix at the end applies to the whole joined literal and keeps its full length. Without
// it the text would end at the NUL byte in the binary value.
const std::string dump =
    "-- a dump; with semicolons in comments\n"
    "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE */;\n"
    "/*!40101 SET NAMES utf8mb4 */;\n"
    "DROP TABLE IF EXISTS sf_t;\n"
    "CREATE TABLE sf_t (id int primary key, name varchar(20), data blob) DEFAULT CHARSET=utf8mb4;\n"
    "# another comment; here\n"
    "INSERT INTO sf_t VALUES (1,'a;b /* not */ -- no',_binary '\x00\xff\\'\\\\\x80\\n'),(2,'Zoë',NULL);\n"
    "DROP PROCEDURE IF EXISTS sf_p;\n"
    "DROP TABLE IF EXISTS sf_log;\n"
    "CREATE TABLE sf_log (id int);\n"
    "DELIMITER ;;\n"
    "CREATE PROCEDURE sf_p()\nBEGIN\n  SELECT id FROM sf_t;\n  SELECT 1;\nEND ;;\n"
    "/*!50003 CREATE*/ /*!50003 TRIGGER sf_tr AFTER INSERT ON sf_t FOR EACH ROW BEGIN\n"
    "  INSERT INTO sf_log VALUES (NEW.id);\nEND */;;\n"
    "DELIMITER ;\n"
    "INSERT INTO sf_t VALUES (3,'c',NULL);\n"
    "CALL sf_p();\n"
    "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\n"s;

class SqlFileRunTest : public testing::Test {
protected:
    void SetUp() override { handle = ConnectTestHandle(TestServerParams().db); }
    void TearDown() override
    {
        // Dropping sf_t takes its trigger along. The tests share these names, so leftovers would
        // disturb the next one.
        ExecSql(handle, "DROP TABLE IF EXISTS sf_t, sf_log, sf_e; DROP PROCEDURE IF EXISTS sf_p");
        CloseHandle(handle);
    }

    SqlFileSummary Run(const std::string& path, SqlFileErrorPolicy policy, std::function<bool()> stop = {})
    {
        SqlFileOptions options;
        options.path = path;
        options.policy = policy;
        SqlFileProgress progress;
        // An empty stop function is replaced by one that says no, so the run gets one it can call.
        return RunSqlFile(handle, options, progress, stop ? stop : [] { return false; });
    }

    MYSQL* handle = nullptr;
};

TEST_F(SqlFileRunTest, DumpWithProceduresTriggersAndBinaryData)
{
    const std::string path = WriteFile("orrery-dump.sql", dump);
    EXPECT_EQ(FirstNonUtf8Line(path), 7);
    const SqlFileSummary summary = Run(path, SqlFileErrorPolicy::StopAtFirst);
    EXPECT_EQ(summary.errorCount, 0) << (summary.errors.empty() ? "" : summary.errors[0].text);
    // The versioned comments that carry SQL count as statements; plain comments and the DELIMITER
    // lines don't. The CREATE PROCEDURE counts once in spite of the semicolons in its body.
    EXPECT_EQ(summary.statements, 13);
    // Equals the file's size, so the run read through to the end, the NUL byte included.
    EXPECT_EQ(summary.bytesRead, static_cast<long long>(dump.size()));
    // The procedure's two result sets: three ids and one row.
    EXPECT_EQ(summary.rows, 4);
    EXPECT_EQ(QueryValue(handle, "SELECT name FROM sf_t WHERE id = 1"), "a;b /* not */ -- no");
    EXPECT_EQ(QueryValue(handle, "SELECT HEX(data) FROM sf_t WHERE id = 1"), "00FF275C800A");
    // The ë is stored as C3AB, its UTF-8 form, so it wasn't converted a second time.
    EXPECT_EQ(QueryValue(handle, "SELECT HEX(name) FROM sf_t WHERE id = 2"), "5A6FC3AB");
    // The trigger is created after rows 1 and 2 went in, so it logs row 3 alone.
    EXPECT_EQ(QueryValue(handle, "SELECT GROUP_CONCAT(id) FROM sf_log"), "3");
    std::remove(path.c_str());
}

TEST_F(SqlFileRunTest, ErrorAtLineUnderBothPolicies)
{
    const std::string path = WriteFile("orrery-errors.sql",
                                       "CREATE TABLE IF NOT EXISTS sf_e (id int);\n"
                                       "INSERT INTO sf_e VALUES (1);\n"
                                       "\n"
                                       "INSERT INTO sf_missing VALUES (2);\n"
                                       "INSERT INTO sf_e VALUES (3);\n"
                                       "INSERT INTO sf_e\n  VALUES (4, 5);\n"
                                       "INSERT INTO sf_e VALUES (6);\n");
    struct Case {
        SqlFileErrorPolicy policy;
        long long statements;
        std::vector<long long> errorLines;
        const char* ids;
    };
    const Case cases[] = {
        {SqlFileErrorPolicy::StopAtFirst, 3, {4}, "1"},
        {SqlFileErrorPolicy::GoOn, 6, {4, 6}, "1,3,6"},
    };
    for (const Case& c : cases) {
        // Both cases run the same file, whose CREATE has IF NOT EXISTS, so rows of the first run
        // would otherwise show up in the second.
        ExecSql(handle, "DROP TABLE IF EXISTS sf_e");
        const SqlFileSummary summary = Run(path, c.policy);
        EXPECT_EQ(summary.statements, c.statements);
        std::vector<long long> lines;
        for (const SqlFileError& error : summary.errors)
            lines.push_back(error.line);
        EXPECT_EQ(lines, c.errorLines);
        EXPECT_EQ(summary.errors.front().errorNo, 1146);
        EXPECT_EQ(QueryValue(handle, "SELECT GROUP_CONCAT(id ORDER BY id) FROM sf_e"), c.ids);
        const std::vector<wxString> report = SqlFileSummaryLines(summary, "errors.sql");
        EXPECT_TRUE(std::find(report.begin(), report.end(),
                              "Line 4: Error 1146: Table '" + TestServerParams().db + ".sf_missing' doesn't exist") !=
                    report.end());
    }
    std::remove(path.c_str());
}

TEST_F(SqlFileRunTest, TextInAnotherEncodingIsConverted)
{
    // "Zoë" in ISO-8859-1.
    const std::string path = WriteFile("orrery-latin1.sql",
                                       "CREATE TABLE sf_e (name varchar(10)) DEFAULT CHARSET=utf8mb4;\n"
                                       "INSERT INTO sf_e VALUES ('Zo\xeb');\n");
    EXPECT_EQ(FirstNonUtf8Line(path), 2);
    // The connection's character set has to agree with serverConv, since the server reads the
    // converted text by it.
    ExecSql(handle, "DROP TABLE IF EXISTS sf_e; SET NAMES utf8mb4");
    SqlFileOptions options;
    options.path = path;
    options.fileConv = std::make_shared<wxCSConv>("ISO-8859-1");
    options.serverConv = std::make_shared<wxCSConv>(wxFONTENCODING_UTF8);
    SqlFileProgress progress;
    const SqlFileSummary summary = RunSqlFile(handle, options, progress, [] { return false; });
    EXPECT_EQ(summary.errorCount, 0);
    // The single byte EB of the file has become C3AB, while "Zo" stays 5A6F.
    EXPECT_EQ(QueryValue(handle, "SELECT HEX(name) FROM sf_e"), "5A6FC3AB");
    std::remove(path.c_str());
}

// In gbk a character may end in 0x5C: the file is split as the server reads
// it, when its bytes go as they are to a gbk session (or one the file's own
// SET NAMES makes gbk) and when they are converted from GBK first; each row
// arrives whole, in its own statement.
TEST_F(SqlFileRunTest, AGbkFileIsSplitInItsCharacterSet)
{
    const std::string rows = "CREATE TABLE sf_e (id int, name varchar(10)) DEFAULT CHARSET=utf8mb4;\n"
                             "INSERT INTO sf_e VALUES (1, '\x81\x5c');\n"
                             "INSERT INTO sf_e VALUES (2, '\x95\x5c\x81\x5c');\n";
    struct Case {
        const char* what;
        const char* session;
        bool converted;
        std::string head;
        long long statements;
    };
    const Case cases[] = {
        {"bytes as they are", "gbk", false, "", 3},
        {"bytes after the file's SET NAMES", "utf8mb4", false, "/*!40101 SET NAMES gbk */;\n", 4},
        {"converted from GBK", "utf8mb4", true, "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteFile("orrery-gbk.sql", c.head + rows);
        ExecSql(handle, "DROP TABLE IF EXISTS sf_e");
        ExecSql(handle, std::string("SET NAMES ") + c.session);
        SqlFileOptions options;
        options.path = path;
        if (c.converted) {
            options.fileConv = std::make_shared<wxCSConv>("GBK");
            options.serverConv = std::make_shared<wxCSConv>(wxFONTENCODING_UTF8);
            options.fileCharset = SqlFileCharset("GBK");
        }
        SqlFileProgress progress;
        const SqlFileSummary summary = RunSqlFile(handle, options, progress, [] { return false; });
        EXPECT_EQ(summary.errorCount, 0) << (summary.errors.empty() ? "" : summary.errors[0].text);
        EXPECT_EQ(summary.statements, c.statements);
        ExecSql(handle, "SET NAMES utf8mb4");
        EXPECT_EQ(QueryValue(handle, "SELECT GROUP_CONCAT(id, ':', HEX(name) ORDER BY id) FROM sf_e"),
                  "1:E4B997,2:E6989EE4B997");
        std::remove(path.c_str());
    }
}

// Every encoding the dialog offers whose characters may end in a backslash
// byte is split by the server's rules of that set, not byte by byte.
TEST(SqlFileCharset, EveryOfferedEncodingWithAsciiTrailsHasItsSet)
{
    for (const char* const* name = sqlFileEncodings; *name; ++name) {
        SCOPED_TRACE(*name);
        const wxCSConv conv(*name);
        ASSERT_TRUE(conv.IsOk());
        bool backslashTrails = false;
        for (int lead = 0x80; lead <= 0xFF && !backslashTrails; ++lead) {
            const char pair[] = {static_cast<char>(lead), '\\'};
            const wxString text(pair, conv, sizeof pair);
            backslashTrails = text.length() == 1;
        }
        const std::string charset = SqlFileCharset(*name);
        EXPECT_EQ(AsciiMayTrail(charset), backslashTrails) << charset;
    }
}

TEST_F(SqlFileRunTest, StopEndsTheRunBeforeTheNextStatement)
{
    std::string file = "CREATE TABLE sf_e (id int);\n";
    for (int i = 0; i < 200; ++i)
        file += "INSERT INTO sf_e VALUES (" + std::to_string(i) + ");\n";
    const std::string path = WriteFile("orrery-stop.sql", file);
    ExecSql(handle, "DROP TABLE IF EXISTS sf_e");
    // Made here and not through Run because the stop function has to read the counter while the
    // file runs.
    SqlFileProgress progress;
    SqlFileOptions options;
    options.path = path;
    const SqlFileSummary summary =
        RunSqlFile(handle, options, progress, [&progress] { return progress.statements >= 51; });
    EXPECT_TRUE(summary.stopped);
    // The CREATE and 50 INSERTs make 51. The question comes before the next statement, so the 52nd
    // isn't sent, and the rows already inserted stay.
    EXPECT_EQ(summary.statements, 51);
    EXPECT_EQ(QueryValue(handle, "SELECT COUNT(*) FROM sf_e"), "50");
    std::remove(path.c_str());
}

TEST_F(SqlFileRunTest, CommentsAloneSendNothingAndALoneDelimiterIsIncomplete)
{
    const std::string path = WriteFile("orrery-comments.sql",
                                       "/*Main table*/;\n"
                                       "SELECT 1;\n"
                                       "DELIMITER\n"
                                       "SELECT 2;\n");
    struct Case {
        SqlFileErrorPolicy policy;
        long long statements;
    };
    for (const Case& c : {Case{SqlFileErrorPolicy::StopAtFirst, 1}, Case{SqlFileErrorPolicy::GoOn, 2}}) {
        const SqlFileSummary summary = Run(path, c.policy);
        EXPECT_EQ(summary.statements, c.statements);
        ASSERT_EQ(summary.errors.size(), 1u);
        EXPECT_EQ(summary.errors[0].line, 3);
        EXPECT_EQ(summary.errors[0].errorNo, 0);
        const std::vector<wxString> report = SqlFileSummaryLines(summary, "comments.sql");
        EXPECT_NE(std::find(report.begin(), report.end(),
                            "Line 3: DELIMITER without a delimiter after it: the command is incomplete."),
                  report.end());
    }
    std::remove(path.c_str());
}

// A never-closed quote makes the rest of the file one statement: longer than
// the server takes, it is not sent, and the connection stays as it was.
TEST_F(SqlFileRunTest, AStatementLongerThanTheServerTakesIsNotSent)
{
    const long long maxPacket = std::stoll(QueryValue(handle, "SELECT @@max_allowed_packet"));
    ASSERT_LE(maxPacket, 64LL << 20) << "the test writes a file of that size";
    const std::string file = "SELECT 1;\nINSERT INTO t VALUES ('" + std::string(maxPacket + (4 << 20), 'x') + "\n";
    const std::string path = WriteFile("orrery-long.sql", file);
    const SqlFileSummary summary = Run(path, SqlFileErrorPolicy::StopAtFirst);
    EXPECT_EQ(summary.statements, 1);
    // Stopping at this error, the run reads no further than the server's limit.
    EXPECT_LT(summary.bytesRead, static_cast<long long>(file.size()));
    ASSERT_EQ(summary.errors.size(), 1u);
    EXPECT_EQ(summary.errors[0].line, 2);
    EXPECT_EQ(summary.errors[0].errorNo, 0);
    EXPECT_EQ(summary.errors[0].text, "The statement from line 2 is longer than the server's max_allowed_packet (" +
                                          std::to_string(maxPacket) + " bytes): it was not sent.");
    EXPECT_EQ(QueryValue(handle, "SELECT 2"), "2");
    std::remove(path.c_str());
}

TEST_F(SqlFileRunTest, ALineOfAMillionBlanksRuns)
{
    const std::string path = WriteFile("orrery-blanks.sql", std::string(1000000, ' ') + "SELECT 1;\n");
    const SqlFileSummary summary = Run(path, SqlFileErrorPolicy::StopAtFirst);
    EXPECT_EQ(summary.statements, 1);
    EXPECT_EQ(summary.errorCount, 0);
    std::remove(path.c_str());
}

// A named pipe whose writer has sent one statement and half of the next.
class SqlPipeTest : public SqlFileRunTest {
protected:
    void SetUp() override
    {
        SqlFileRunTest::SetUp();
        pipe = (wxFileName::GetTempDir() + "/").utf8_string() + "orrery-pipe.sql";
        std::remove(pipe.c_str());
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        writer = ::open(pipe.c_str(), O_RDWR);
        ASSERT_GE(writer, 0);
        const std::string sent = "SELECT 1;\nSELECT 'still coming";
        ASSERT_EQ(::write(writer, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    }
    void TearDown() override
    {
        CloseWriter();
        std::remove(pipe.c_str());
        SqlFileRunTest::TearDown();
    }
    // Lets a reader that missed its stop see the end of the file.
    void CloseWriter()
    {
        if (writer >= 0)
            ::close(writer);
        writer = -1;
    }
    static bool WaitFor(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 1000 && !condition(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return condition();
    }

    std::string pipe;
    int writer = -1;
};

TEST_F(SqlPipeTest, StopEndsARunStillReadingItsFile)
{
    SqlFileOptions options;
    options.path = pipe;
    SqlFileProgress progress;
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    SqlFileSummary summary;
    std::thread run([&] {
        summary = RunSqlFile(handle, options, progress, [&] { return stop.load(); });
        ended = true;
    });
    EXPECT_TRUE(WaitFor([&] { return progress.statements >= 1; })) << "the first statement did not run";
    stop = true;
    const bool endedByStop = WaitFor([&] { return ended.load(); });
    CloseWriter();
    run.join();
    EXPECT_TRUE(endedByStop);
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(summary.statements, 1);
}

// The program's end (also on SIGTERM) closes the connection: its thread,
// still reading the file, ends with it.
TEST_F(SqlPipeTest, ClosingTheConnectionEndsARunStillReadingItsFile)
{
    auto connection = std::make_unique<Connection>(ConnectTestHandle(TestServerParams().db));
    Connection* owner = connection.get();
    SqlFileOptions options;
    options.path = pipe;
    auto progress = std::make_shared<SqlFileProgress>();
    connection->Post([options, progress, owner](MYSQL* h) {
        RunSqlFile(h, options, *progress, [owner] { return owner->StopRequested(); });
    });
    EXPECT_TRUE(WaitFor([&] { return progress->statements >= 1; })) << "the first statement did not run";
    std::atomic<bool> closed{false};
    std::atomic<bool> safetyUsed{false};
    std::thread safety([&] {
        WaitFor([&] { return closed.load(); });
        if (!closed) {
            safetyUsed = true;
            CloseWriter();
        }
    });
    connection.reset();
    closed = true;
    safety.join();
    EXPECT_FALSE(safetyUsed) << "the connection waited for the file's end";
}

// The File menu's command on a real frame: the dialog, the report on the
// Message page, and Stop from the frame while a statement of the file runs.
class SqlFileFrameTest : public FrameTest {
protected:
    // The command reads the file on the connection's thread before it asks
    // how to run it: this sends the command and waits for the question.
    void StartFromMenu(const int& asked)
    {
        frame->ProcessCommand(ID_MENU_RUN_SQL_FILE);
        // The answer comes through the window's events: none ran yet.
        EXPECT_EQ(asked, -1) << "the file was read on the window's thread";
        EXPECT_TRUE(frame->editNotebook->CurrentConnection()->Busy());
        EXPECT_TRUE(WaitUntil([&asked] { return asked != -1; }, 20000)) << "no question asked";
    }
};

// The report's error lines are in the palette's red, and stay so, in the
// new palette, through changes of appearance; the lines around them keep
// the page's text colour.
TEST_F(SqlFileFrameTest, ReportErrorsAreRedInEitherAppearanceAndOnlyThey)
{
    // The appearance menu keeps its setting: gone again afterwards.
    struct Reset {
        ~Reset() { RestoreSystemAppearance(); }
    } reset;
    const std::string path =
        WriteFile("orrery-red.sql", "SELECT 1;\nINSERT INTO nowhere_red VALUES (1);\nSELECT 2;\n");
    int asked = -1;
    wxTEST_DIALOG(StartFromMenu(asked), wxExpectModal<wxFileDialog>(wxString::FromUTF8(path)),
                  wxExpectModal<SqlFileDlg>(1, 0, &asked));
    WaitForRuns();
    const wxString messages = MessageText(frame->CurrentResults());
    const long error = messages.Find("Line 2: Error 1146");
    const long finished = messages.Find("Finished: ");
    const long counts = messages.Find("3 statements run");
    ASSERT_NE(error, wxNOT_FOUND) << messages;
    ASSERT_NE(finished, wxNOT_FOUND) << messages;
    ASSERT_NE(counts, wxNOT_FOUND) << messages;
    for (int item : {ID_MENU_APPEARANCE_LIGHT, ID_MENU_APPEARANCE_DARK, ID_MENU_APPEARANCE_LIGHT}) {
        Menu(item);
        const Palette& palette = PaletteFor(item == ID_MENU_APPEARANCE_DARK);
        SCOPED_TRACE(item);
        EXPECT_EQ(MessageColourAt(frame->CurrentResults(), error + 2), palette.messageError);
        EXPECT_EQ(MessageColourAt(frame->CurrentResults(), finished + 2), palette.messageText);
        EXPECT_EQ(MessageColourAt(frame->CurrentResults(), counts + 2), palette.messageText);
        if (item == ID_MENU_APPEARANCE_DARK)
            SaveScreenshot("run-sql-file-report-dark");
    }
    // What the page gets next is not red.
    frame->RunOnCurrentPage("select 'after'", false);
    WaitForRuns();
    EXPECT_EQ(MessageColourAt(frame->CurrentResults(), 2), LightPalette().messageText);
    std::remove(path.c_str());
}

TEST_F(SqlFileFrameTest, RunFromTheMenuAndStop)
{
    const std::string path = WriteFile("orrery-menu.sql",
                                       "DROP TABLE IF EXISTS sf_e;\nCREATE TABLE sf_e (id int);\n"
                                       "INSERT INTO sf_e VALUES (1);\nINSERT INTO nowhere VALUES (1);\n"
                                       "INSERT INTO sf_e VALUES (2);\n");
    int offered = -1;
    wxTEST_DIALOG(StartFromMenu(offered), wxExpectModal<wxFileDialog>(wxString::FromUTF8(path)),
                  wxExpectModal<SqlFileDlg>(1, 0, &offered));
    WaitForRuns();
    EXPECT_EQ(offered, 0);
    const wxString messages = MessageText(frame->CurrentResults());
    EXPECT_TRUE(messages.Contains("5 statements run")) << messages;
    EXPECT_TRUE(messages.Contains("Line 4: Error 1146")) << messages;
    SaveScreenshot("run-sql-file-report");
    // The history has the run of the file, not its statements.
    ASSERT_TRUE(frame->historyRecorder->WaitWritten(20000));
    HistoryStore history;
    ASSERT_TRUE(history.OpenForReading(frame->historyRecorder->Path()));
    const std::vector<HistoryEntry> runs = history.Search("orrery-menu.sql", HistoryFilter(), 10);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].sql, "-- Run SQL File: " + path + " (5 statements)");
    EXPECT_NE(runs[0].error.find("Line 4: Error 1146"), std::string::npos) << runs[0].error;
    EXPECT_EQ(runs[0].database, TestServerParams().db);
    EXPECT_TRUE(history.Search("sf_e", HistoryFilter(), 10).empty());
    // As the History pane lists it.
    frame->ProcessCommand(ID_MENU_HISTORY);
    frame->historyPane->SearchBox()->SetValue("orrery-menu.sql");
    RunPendingEvents(50);
    EXPECT_EQ(frame->historyPane->Entries().size(), 1u);
    SaveScreenshot("history-sql-file");

    // A long statement in the file: Stop interrupts it and the rest never runs.
    const std::string slow = WriteFile("orrery-slow.sql", "SELECT SLEEP(30);\nINSERT INTO sf_e VALUES (3);\n");
    int asked = -1;
    wxTEST_DIALOG(StartFromMenu(asked), wxExpectModal<wxFileDialog>(wxString::FromUTF8(slow)),
                  wxExpectModal<SqlFileDlg>(0, 0, &asked));
    ASSERT_TRUE(frame->editNotebook->CurrentConnection()->Busy());
    RunPendingEvents(300);
    frame->ProcessCommand(ID_MENU_STOP);
    WaitForRuns();
    EXPECT_TRUE(MessageText(frame->CurrentResults()).Contains("Stopped: "));
    MYSQL* check = ConnectTestHandle(TestServerParams().db);
    EXPECT_EQ(QueryValue(check, "SELECT GROUP_CONCAT(id ORDER BY id) FROM sf_e"), "1,2");
    ExecSql(check, "DROP TABLE sf_e");
    CloseHandle(check);
    std::remove(path.c_str());
    std::remove(slow.c_str());
}

// A file the server would refuse part of: the Message page says what and
// where, and the page's connection answers the next run.
TEST_F(SqlFileFrameTest, FaultsOfTheFileAreSaidAndThePageStaysUsable)
{
    MYSQL* check = ConnectTestHandle();
    const long long maxPacket = std::stoll(QueryValue(check, "SELECT @@max_allowed_packet"));
    CloseHandle(check);
    ASSERT_LE(maxPacket, 64LL << 20) << "the test writes a file of that size";
    const std::string path = WriteFile("orrery-faults.sql", "SELECT 1;\nDELIMITER\nINSERT INTO t VALUES ('" +
                                                                std::string(maxPacket, 'x') + "\n");
    int asked = -1;
    wxTEST_DIALOG(StartFromMenu(asked), wxExpectModal<wxFileDialog>(wxString::FromUTF8(path)),
                  wxExpectModal<SqlFileDlg>(1, 0, &asked));
    WaitForRuns();
    const wxString messages = MessageText(frame->CurrentResults());
    EXPECT_TRUE(messages.Contains("1 statements run")) << messages;
    EXPECT_TRUE(messages.Contains("Line 2: DELIMITER without a delimiter after it: the command is incomplete.\n"))
        << messages;
    EXPECT_TRUE(messages.Contains(wxString::Format(
        "Line 3: The statement from line 3 is longer than the server's max_allowed_packet (%lld bytes): "
        "it was not sent.\n",
        maxPacket)))
        << messages;
    SaveScreenshot("run-sql-file-faults");
    Editor()->SetText("select 'next' as after_file");
    Menu(ID_MENU_RUN_ALL);
    EXPECT_EQ(MessageText(frame->CurrentResults()), "\n1 rows in set\n");
    std::remove(path.c_str());
}

}  // namespace

// In manual commit a file's statements stay in a transaction: the window
// says so once the file has run, and the next Run SQL File asks about it
// first, naming the connection.
TEST_F(SqlFileFrameTest, AFileRunLeavesItsTransactionInSightAndTheNextOneSettlesItFirst)
{
    MYSQL* observer = ConnectTestHandle(TestServerParams().db);
    ExecSql(observer, "drop table if exists file_marks; create table file_marks (n int primary key) engine=InnoDB");
    frame->RunOnCurrentPage("set autocommit = 0", false);
    WaitForRuns();
    const std::string path = WriteFile("orrery-transaction.sql", "INSERT INTO file_marks VALUES (1);\n");
    const int field = static_cast<int>(StatusField::Transaction);

    int asked = -1;
    wxTEST_DIALOG(StartFromMenu(asked), wxExpectModal<wxFileDialog>(wxString::FromUTF8(path)),
                  wxExpectModal<SqlFileDlg>(1, 0, &asked));
    WaitForRuns();
    EXPECT_TRUE(WaitUntil([&] { return Status(field) == "Transaction open"; }, 5000)) << Status(field);
    EXPECT_EQ(QueryValue(observer, "select count(*) from file_marks"), "0");

    asked = -1;
    wxTEST_DIALOG(StartFromMenu(asked), wxExpectModal<wxFileDialog>(wxString::FromUTF8(path)),
                  ExpectBox("The connection \"test\" has a transaction open.\n\nCommit it or roll it back before "
                            "running the file?",
                            "Run SQL File", wxID_YES),
                  wxExpectModal<SqlFileDlg>(1, 0, &asked));
    WaitForRuns();
    // The first run's insert was committed on the answer, before the file
    // ran again (where the same insert fails as a duplicate).
    EXPECT_EQ(QueryValue(observer, "select count(*) from file_marks"), "1");
    frame->RunOnCurrentPage("rollback", false);
    WaitForRuns();
    ExecSql(observer, "drop table file_marks");
    CloseHandle(observer);
}
