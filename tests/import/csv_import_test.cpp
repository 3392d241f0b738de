// CSV: the reader's records, and imports into tables on the test server.
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "db/connect_server.h"
#include "import/csv_import.h"
#include "import/csv_reader.h"
#include "tests/support/test_server.h"

namespace {

// Tests CSV import from the bytes to the table. The reader turns text into records with their line
// numbers, small helpers build the SQL literals, the INSERT prefix and the column mapping, and
// RunCsvImport joins these on a real connection. The fixture writes the given text to a file, maps
// its header to the table's columns and runs the import on its own handle, whose session settings
// therefore apply. An import goes in whole or not at all: a bad row or a stop leaves the table
// empty.
struct ReadCase {
    const char* name;
    std::string text;
    std::vector<std::vector<std::string>> records;
    // The line each record starts on, counted from 1.
    std::vector<long long> lines;
};

TEST(CsvReader, RecordsFieldsAndLines)
{
    const ReadCase cases[] = {
        {"plain", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}, {1, 2}},
        {"crlf and no last break", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"quotes", "\"a,b\",\"say \"\"hi\"\"\",\"\"\n", {{"a,b", "say \"hi\"", ""}}, {1}},
        {"line breaks in a field", "1,\"two\nlines\r\nhere\",3\n4,5,6\n",
         {{"1", "two\nlines\r\nhere", "3"}, {"4", "5", "6"}}, {1, 4}},
        {"blank lines", "a\n\n\nb\n", {{"a"}, {"b"}}, {1, 4}},
        {"empty fields", ",,\n", {{"", "", ""}}, {1}},
        {"quote inside unquoted", "ab\"c,d\n", {{"ab\"c", "d"}}, {1}},
        // A spreadsheet's byte order mark is no part of the first name.
        {"byte order mark", "\xEF\xBB\xBFid,name\r\n1,a\r\n", {{"id", "name"}, {"1", "a"}}, {1, 2}},
        {"byte order mark before a quote", "\xEF\xBB\xBF\"id\",x\n", {{"id", "x"}}, {1}},
        {"the mark later is text", "a\n\xEF\xBB\xBF" "b\n", {{"a"}, {"\xEF\xBB\xBF" "b"}}, {1, 2}},
        {"the mark's first bytes only", "\xEF\xBBx\n", {{"\xEF\xBBx"}}, {1}},
        {"a file of the mark's first bytes", "\xEF\xBB", {{"\xEF\xBB"}}, {1}},
    };
    for (const ReadCase& c : cases) {
        std::vector<std::vector<std::string>> records;
        std::vector<long long> lines;
        // Whole, and one byte at a time.
        for (int pass = 0; pass < 2; ++pass) {
            CsvReader reader(',');
            std::vector<CsvRecord> read;
            if (pass == 0)
                reader.Feed(c.text.data(), c.text.size(), read);
            else
                for (char byte : c.text)
                    reader.Feed(&byte, 1, read);
            reader.Finish(read);
            records.clear();
            lines.clear();
            for (const CsvRecord& record : read) {
                std::vector<std::string> fields;
                for (const CsvField& field : record.fields)
                    fields.push_back(field.text);
                records.push_back(fields);
                lines.push_back(record.line);
            }
            EXPECT_EQ(records, c.records) << c.name;
            EXPECT_EQ(lines, c.lines) << c.name;
        }
    }
    const std::vector<CsvRecord> semicolons = ReadCsv("a;b\tc\n", ';');
    ASSERT_EQ(semicolons.size(), 1u);
    EXPECT_EQ(semicolons[0].fields.size(), 2u);
    EXPECT_TRUE(ReadCsv("\"\"\n", ',')[0].fields[0].quoted);
}

TEST(CsvImport, LiteralsAndNames)
{
    EXPECT_EQ(CsvValueLiteral("it's \\ ok", LiteralStyle{"gbk", false}), "_utf8mb4'it\\'s \\\\ ok'");
    CsvImportOptions options;
    options.database = "d`b";
    options.table = "t";
    options.tableColumns = {"a`b", "c"};
    EXPECT_EQ(CsvInsertPrefix(options, "utf8mb4"), "INSERT INTO `d``b`.`t` (`a``b`, `c`) VALUES ");
    EXPECT_EQ(DefaultCsvMapping({"id", "Name", "note"}, {"NAME", "x", "ID"}, true, 3),
              (std::vector<int>{2, 0, -1}));
    EXPECT_EQ(DefaultCsvMapping({"id", "name", "note"}, {}, false, 2), (std::vector<int>{0, 1, -1}));
}

class CsvImportTest : public testing::Test {
protected:
    void SetUp() override
    {
        handle = ConnectTestHandle(TestServerParams().db);
        // Strict mode makes a bad number an error where the server might otherwise store a changed
        // value with a warning. InnoDB is needed because the tests expect a rollback to remove the
        // rows.
        ExecSql(handle, "DROP TABLE IF EXISTS csv_t; SET SESSION sql_mode = 'STRICT_ALL_TABLES';"
                        "CREATE TABLE csv_t (id int, `na``me` varchar(40), note text) ENGINE=InnoDB "
                        "DEFAULT CHARSET=utf8mb4");
    }
    void TearDown() override
    {
        ExecSql(handle, "DROP TABLE IF EXISTS csv_t");
        CloseHandle(handle);
        std::remove(path.c_str());
    }

    CsvImportSummary Import(const std::string& text, bool emptyIsNull = false,
                            std::function<bool()> stop = [] { return false; })
    {
        path = (wxFileName::GetTempDir() + "/orrery-import.csv").utf8_string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        // Takes the header from the text up to the first line break, so a test's header must not
        // have a break inside a field.
        const std::vector<CsvRecord> head = ReadCsv(text.substr(0, text.find('\n')), ',');
        std::vector<std::string> header;
        for (const CsvField& field : head.at(0).fields)
            header.push_back(field.text);
        CsvImportOptions options;
        options.path = path;
        options.emptyIsNull = emptyIsNull;
        options.database = TestServerParams().db;
        options.table = "csv_t";
        options.tableColumns = {"id", "na`me", "note"};
        options.fileColumns = DefaultCsvMapping(options.tableColumns, header, true, header.size());
        CsvImportProgress progress;
        return RunCsvImport(handle, options, progress, stop);
    }

    // CONCAT_WS leaves out NULL arguments along with their separator, so a NULL name doesn't show
    // here: row 2 reads "2|two\nlines". The test checks that NULL with a query of its own.
    std::string Rows() { return QueryValue(handle, "SELECT GROUP_CONCAT(CONCAT_WS('|', id, `na``me`, IFNULL(note, 'NULL')) ORDER BY id SEPARATOR ';') FROM csv_t"); }

    std::string Status(const char* name)
    {
        return QueryValue(handle, std::string("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
                                              "WHERE VARIABLE_NAME = '") + name + "'");
    }

    MYSQL* handle = nullptr;
    std::string path;
};

TEST_F(CsvImportTest, QuotesLineBreaksAndHostileNames)
{
    const std::string loadsBefore = Status("COM_LOAD");
    const std::string insertsBefore = Status("COM_INSERT");
    // Tabs, line breaks and backslashes are what the bulk load's own format
    // is made of: each must arrive as the file has it.
    const CsvImportSummary summary =
        Import("note,NA`ME,id,\"x`); DROP TABLE csv_t; --\"\n"
               "\"a, \"\"b\"\"\",O'Brien \\ z,1,q\n"
               "\"two\nlines\",,2,q\n"
               "'); DROP TABLE csv_t; --,Zoë,3,q\n"
               "\"tab\there \\N\",\\N,4,q\n"
               "\"cr\r\nlf\",end\\,5,q\n",
               true);
    EXPECT_TRUE(summary.committed);
    EXPECT_TRUE(summary.errors.empty()) << summary.errors[0].text;
    EXPECT_EQ(summary.rows, 5);
    EXPECT_EQ(Rows(), "1|O'Brien \\ z|a, \"b\";2|two\nlines;3|Zoë|'); DROP TABLE csv_t; --;"
                      "4|\\N|tab\there \\N;5|end\\|cr\r\nlf");
    EXPECT_EQ(QueryValue(handle, "SELECT COUNT(*) FROM csv_t WHERE `na``me` IS NULL"), "1");
    // A clean file goes in by one bulk load, with no INSERT.
    EXPECT_EQ(std::stoll(Status("COM_LOAD")), std::stoll(loadsBefore) + 1);
    EXPECT_EQ(Status("COM_INSERT"), insertsBefore);
}

TEST_F(CsvImportTest, BadRowsAreReportedWithTheirLinesAndNothingIsImported)
{
    struct Case {
        const char* name;
        std::string text;
        long long line;
        const char* errorHas;
    };
    const Case cases[] = {
        {"bad number", "id,na`me\n1,a\n2,b\nx7,c\n4,d\n", 4, "Error 1366"},
        {"missing column", "id,na`me\n1,a\n2\n3,c\n", 3, "1 fields, 2 expected"},
        {"bad number after a field with a line break", "id,note\n1,\"a\nb\"\nbad,c\n", 4, "Error 1366"},
    };
    for (const Case& c : cases) {
        const CsvImportSummary summary = Import(c.text);
        EXPECT_FALSE(summary.committed) << c.name;
        ASSERT_FALSE(summary.errors.empty()) << c.name;
        EXPECT_EQ(summary.errors[0].line, c.line) << c.name;
        EXPECT_NE(summary.errors[0].text.find(c.errorHas), std::string::npos) << summary.errors[0].text;
        // Asked on the importing connection, which would see its own uncommitted rows, so 0 means
        // they were really rolled back.
        EXPECT_EQ(QueryValue(handle, "SELECT COUNT(*) FROM csv_t"), "0") << c.name;
    }
}

// On a gbk session the INSERTs' literals are read in gbk: a UTF-8 field whose
// last bytes and a backslash make one gbk character must not take the
// closing quote in.
TEST_F(CsvImportTest, TheInsertFallbackOnAGbkSessionImportsTheFieldExactly)
{
    ExecSql(handle, "SET NAMES gbk");
    const std::string insertsBefore = Status("COM_INSERT");
    // \xe4\xb8\xad is a CJK character in UTF-8; in gbk its last byte and a
    // backslash are one character. Blanks past a VARCHAR's length are cut with a note: a bulk load with a
    // note is not trusted, and the rows go again by INSERTs, where a note is
    // no error.
    const CsvImportSummary summary =
        Import("id,na`me\n1,\xe4\xb8\xad\\\n2,\"\xe4\xb8\xad\\'\"\n3,x" + std::string(50, ' ') + "\n");
    EXPECT_TRUE(summary.committed);
    EXPECT_TRUE(summary.errors.empty()) << summary.errors[0].text;
    EXPECT_GT(std::stoll(Status("COM_INSERT")), std::stoll(insertsBefore));
    EXPECT_EQ(QueryValue(handle, "SELECT GROUP_CONCAT(HEX(`na``me`) ORDER BY id) FROM csv_t WHERE id < 3"),
              "E4B8AD5C,E4B8AD5C27");
    EXPECT_EQ(QueryValue(handle, "SELECT COUNT(*) FROM csv_t"), "3");
    ExecSql(handle, "SET NAMES utf8mb4");
}

TEST_F(CsvImportTest, StopMidImportLeavesNothing)
{
    std::string text = "id,note\n";
    for (int i = 0; i < 30000; ++i)
        text += std::to_string(i) + ",row " + std::to_string(i) + "\n";
    // The fourth question is answered with yes. The 30000 rows are there so that the import is
    // still under way at that point.
    int asked = 0;
    // Stop once some batches went in.
    const CsvImportSummary summary = Import(text, false, [&asked] { return ++asked > 3; });
    EXPECT_TRUE(summary.stopped);
    EXPECT_FALSE(summary.committed);
    EXPECT_EQ(QueryValue(handle, "SELECT COUNT(*) FROM csv_t"), "0");
    // The connection is out of the transaction: what follows is kept.
    ExecSql(handle, "INSERT INTO csv_t (id) VALUES (99)");
    // A second connection sees committed rows only, so finding row 99 proves that the INSERT was
    // not left in an open transaction.
    MYSQL* other = ConnectTestHandle(TestServerParams().db);
    EXPECT_EQ(QueryValue(other, "SELECT COUNT(*) FROM csv_t"), "1");
    CloseHandle(other);
}

// Stop as the program makes it: the flag, and KILL QUERY from a second
// connection while the bulk load is in flight.
TEST_F(CsvImportTest, StopInterruptingTheLoadOnTheServerLeavesNothing)
{
    std::string text = "id,note\n";
    for (int i = 0; i < 400000; ++i)
        text += std::to_string(i) + ",row " + std::to_string(i) + "\n";
    path = (wxFileName::GetTempDir() + "/orrery-import-kill.csv").utf8_string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    CsvImportOptions options;
    options.path = path;
    options.database = TestServerParams().db;
    options.table = "csv_t";
    options.tableColumns = {"id", "note"};
    options.fileColumns = {0, 1};
    CsvImportProgress progress;
    std::atomic<bool> stop{false};
    CsvImportSummary summary;
    const std::string kill = "KILL QUERY " + QueryValue(handle, "SELECT CONNECTION_ID()");
    std::thread import([&] { summary = RunCsvImport(handle, options, progress, [&stop] { return stop.load(); }); });
    std::atomic<bool> ended{false};
    MYSQL* killer = ConnectTestHandle();
    for (int i = 0; i < 2000 && progress.rows < 50000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    std::thread kills([&] {
        for (int i = 0; i < 100 && !ended; ++i) {
            ExecSql(killer, kill);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    import.join();
    ended = true;
    kills.join();
    CloseHandle(killer);
    EXPECT_TRUE(summary.stopped);
    EXPECT_FALSE(summary.committed);
    EXPECT_EQ(QueryValue(handle, "SELECT COUNT(*) FROM csv_t"), "0");
    ExecSql(handle, "INSERT INTO csv_t (id) VALUES (99)");
    MYSQL* other = ConnectTestHandle(TestServerParams().db);
    EXPECT_EQ(QueryValue(other, "SELECT COUNT(*) FROM csv_t"), "1");
    CloseHandle(other);
}

}  // namespace
