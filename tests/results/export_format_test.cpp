// The formats Export Query and Copy as write, value by value and row by row.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/strconv.h>

#include "results/export_format.h"
#include "tests/support/temp_folder.h"

namespace {

// Three columns: an integer, a text and bytes; rows with NULL, quotes, a tab,
// a line break, non-ASCII text and binary bytes.
struct Fixture {
    ExportColumns columns;
    std::vector<std::vector<std::optional<std::string>>> rows;

    Fixture()
    {
        columns.names = {"id", "na\"me", "raw"};
        ColumnFacts integer;
        integer.kind = ValueKind::Integer;
        ColumnFacts text;
        ColumnFacts binary;
        binary.kind = ValueKind::Binary;
        columns.facts = {integer, text, binary};
        columns.table = "t`1";
        columns.session = LiteralStyle{"utf8mb4", false};
        rows = {
            {std::string("1"), std::string("plain"), std::string("\x01\xff", 2)},
            {std::string("-2"), std::string("say \"hi\"\tthen\nbye, O'Neil \\"), std::string()},
            {std::nullopt, std::string("caf\xc3\xa9"), std::nullopt},
        };
    }

    std::string Write(RowFormat format) const
    {
        RowWriter writer(format, columns);
        std::string out;
        writer.Begin(out);
        for (const auto& row : rows) {
            // An empty string still has a non-null data pointer with size 0, while NULL becomes a
            // default CellBytes; that difference is how the writer can tell them apart. The cells
            // point into the fixture's rows and copy nothing.
            std::vector<CellBytes> cells;
            for (const auto& value : row)
                cells.push_back(value ? CellBytes{value->data(), value->size()} : CellBytes{});
            writer.Row(cells.data(), out);
        }
        // What follows a row depends on whether another comes, so the closing text is left to End:
        // "]" for JSON, ";" for an INSERT.
        writer.End(out);
        return out;
    }
};

TEST(RowWriter, EachFormatWritesTheRowsAsItsReaderExpects)
{
    const Fixture fixture;
    struct Case {
        RowFormat format;
        const char* name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {RowFormat::TabSeparated, "tab-separated",
         std::string("1\tplain\t\x01\xff\n") + "-2\tsay \"hi\"\tthen\nbye, O'Neil \\\t\n" +
             "NULL\tcaf\xc3\xa9\tNULL\n"},
        {RowFormat::Csv, "CSV",
         std::string("\"id\",\"na\"\"me\",\"raw\"\r\n") + "\"1\",\"plain\",\"\x01\xff\"\r\n" +
             "\"-2\",\"say \"\"hi\"\"\tthen\nbye, O'Neil \\\",\"\"\r\n" + ",\"caf\xc3\xa9\",\r\n"},
        {RowFormat::JsonLines, "JSON Lines",
         "{\"id\":1,\"na\\\"me\":\"plain\",\"raw\":\"Af8=\"}\n"
         "{\"id\":-2,\"na\\\"me\":\"say \\\"hi\\\"\\tthen\\nbye, O'Neil \\\\\",\"raw\":\"\"}\n"
         "{\"id\":null,\"na\\\"me\":\"caf\xc3\xa9\",\"raw\":null}\n"},
        {RowFormat::Json, "JSON",
         "[\n{\"id\":1,\"na\\\"me\":\"plain\",\"raw\":\"Af8=\"},\n"
         "{\"id\":-2,\"na\\\"me\":\"say \\\"hi\\\"\\tthen\\nbye, O'Neil \\\\\",\"raw\":\"\"},\n"
         "{\"id\":null,\"na\\\"me\":\"caf\xc3\xa9\",\"raw\":null}\n]\n"},
        {RowFormat::SqlInsert, "SQL INSERT",
         "SET NAMES utf8mb4;\n"
         "INSERT INTO `t``1` (`id`, `na\"me`, `raw`) VALUES\n"
         "(1, 'plain', X'01FF'),\n"
         "(-2, 'say \\\"hi\\\"\tthen\\nbye, O\\'Neil \\\\', X''),\n"
         "(NULL, 'caf\xc3\xa9', NULL);\n"},
        {RowFormat::Markdown, "Markdown",
         std::string("| id | na\"me | raw |\n| ---: | --- | --- |\n") + "| 1 | plain | \x01\xff |\n" +
             "| -2 | say \"hi\"\tthen<br>bye, O'Neil \\ |  |\n" + "| NULL | caf\xc3\xa9 | NULL |\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fixture.Write(c.format), c.expected);
    }
}

TEST(RowWriter, InsertsAreSplitIntoBatchesAndNoRowsWriteNoInsert)
{
    Fixture fixture;
    fixture.columns.rowsPerInsert = 2;
    const std::string out = fixture.Write(RowFormat::SqlInsert);
    EXPECT_EQ(out.find("INSERT"), out.find("INSERT INTO"));
    std::size_t inserts = 0;
    for (std::size_t at = out.find("INSERT INTO"); at != std::string::npos; at = out.find("INSERT INTO", at + 1))
        ++inserts;
    EXPECT_EQ(inserts, 2u);
    EXPECT_NE(out.find("'plain', X'01FF'),\n(-2"), std::string::npos);
    EXPECT_NE(out.find("X'');\nINSERT INTO"), std::string::npos);

    fixture.rows.clear();
    EXPECT_EQ(fixture.Write(RowFormat::SqlInsert), "SET NAMES utf8mb4;\n");
    EXPECT_EQ(fixture.Write(RowFormat::Json), "[]\n");
}

TEST(RowWriter, NumbersStayNumbersOnlyWhereTheTextIsOne)
{
    struct Case {
        ValueKind kind;
        std::string value;
        std::string json;
    };
    // JSON allows no leading zeros, so 007 has to be a string even in an integer column. The
    // digits are passed on as text, not reparsed: -0.50 keeps its last zero. A text column stays
    // quoted though its value looks like a number.
    const std::vector<Case> cases = {
        {ValueKind::Decimal, "-0.50", "-0.50"},
        {ValueKind::Float, "1.5e-7", "1.5e-7"},
        {ValueKind::Integer, "007", "\"007\""},  // ZEROFILL
        {ValueKind::Text, "12", "\"12\""},
        {ValueKind::Temporal, "2020-01-02", "\"2020-01-02\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ExportColumns columns;
        columns.names = {"v"};
        ColumnFacts facts;
        facts.kind = c.kind;
        columns.facts = {facts};
        RowWriter writer(RowFormat::JsonLines, columns);
        std::string out;
        const CellBytes cell{c.value.data(), c.value.size()};
        // JSON Lines has nothing before or after its rows, so Row alone gives the full output.
        // With one column, the address of the cell serves as the array.
        writer.Row(&cell, out);
        EXPECT_EQ(out, "{\"v\":" + c.json + "}\n");
    }
}

TEST(RowWriter, TextOfAnotherEncodingIsWrittenAsUtf8)
{
    ExportColumns columns;
    columns.names = {"n\xe9"};  // "né" in Latin-1
    // The conversion applies to the names as well as the cells: E9 becomes C3 A9 in both.
    columns.conv = std::make_shared<wxCSConv>(wxFONTENCODING_ISO8859_1);
    RowWriter writer(RowFormat::Csv, columns);
    std::string out;
    writer.Begin(out);
    const std::string value = "caf\xe9";
    const CellBytes cell{value.data(), value.size()};
    writer.Row(&cell, out);
    EXPECT_EQ(out, "\"n\xc3\xa9\"\r\n\"caf\xc3\xa9\"\r\n");
}

// SQL as text (Copy as) is UTF-8 whatever the session's set: values convert
// as in the other formats, and bytes that are no text of the converter go as
// hexadecimal; the session's mode still decides the escaping. As a file it
// keeps the session's set and bytes.
TEST(RowWriter, SqlAsTextIsUtf8AndAFileKeepsTheSessionsSet)
{
    ExportColumns columns;
    columns.names = {"n\xd5\xc5"};  // "n张" in GBK
    columns.conv = std::make_shared<wxCSConv>("GBK");
    columns.table = "t";
    columns.session = LiteralStyle{"gbk", true};
    const std::string name = "\xd5\xc5'\\";
    const std::string broken = "\x81";  // a lead byte alone: no GBK text
    const CellBytes cells[] = {{name.data(), name.size()}, {broken.data(), broken.size()}};
    struct Case {
        bool asText;
        std::string expected;
    };
    const Case cases[] = {
        {true, "SET NAMES utf8mb4;\nINSERT INTO `t` (`n\xe5\xbc\xa0`) VALUES\n('\xe5\xbc\xa0''\\'),\n(X'81');\n"},
        {false, "SET NAMES gbk;\nINSERT INTO `t` (`n\xd5\xc5`) VALUES\n('\xd5\xc5''\\'),\n('\x81');\n"},
    };
    for (const Case& c : cases) {
        columns.sqlAsText = c.asText;
        RowWriter writer(RowFormat::SqlInsert, columns);
        std::string out;
        writer.Begin(out);
        writer.Row(&cells[0], out);
        writer.Row(&cells[1], out);
        writer.End(out);
        EXPECT_EQ(out, c.expected) << c.asText;
    }
}

// CSV and JSON Lines read back by Python's own parsers give the values.
TEST(RowWriter, CsvAndJsonLinesReadBackByRealParsers)
{
    const Fixture fixture;
    TempDir folder;
    struct Case {
        RowFormat format;
        const char* file;
        const char* script;
    };
    // With newline='' the csv module sees the CR LF and the breaks inside quotes unchanged, and
    // surrogateescape lets the byte FF through, which is not valid UTF-8. CSV reads NULL back as
    // an empty string. The JSON script reads line by line, which works because a break inside a
    // value is written as \n.
    const std::vector<Case> cases = {
        {RowFormat::Csv, "rows.csv",
         "import csv,sys\n"
         "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8',errors='surrogateescape')))\n"
         "assert rows[0]==['id','na\"me','raw'],rows[0]\n"
         "assert rows[2]==['-2','say \"hi\"\\tthen\\nbye, O\\'Neil \\\\',''],rows[2]\n"
         "assert rows[3]==['','caf\\u00e9',''],rows[3]\n"
         "assert len(rows)==4\n"},
        {RowFormat::JsonLines, "rows.jsonl",
         "import json,sys,base64\n"
         "rows=[json.loads(l) for l in open(sys.argv[1],encoding='utf-8')]\n"
         "assert rows[0]=={'id':1,'na\"me':'plain','raw':base64.b64encode(b'\\x01\\xff').decode()},rows[0]\n"
         "assert rows[1]['na\"me']=='say \"hi\"\\tthen\\nbye, O\\'Neil \\\\',rows[1]\n"
         "assert rows[2]=={'id':None,'na\"me':'caf\\u00e9','raw':None},rows[2]\n"
         "assert len(rows)==3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.File(c.file);
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // Python opens it. Binary mode keeps the CR LF bytes as written.
        std::ofstream(path, std::ios::binary) << fixture.Write(c.format);
        const std::string script = folder.File("check.py");
        std::ofstream(script) << c.script;
        // Joining stderr to stdout brings Python's traceback into the failure message.
        const std::string command = "/usr/bin/python3 " + script + " " + path + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char chunk[256];
        while (fgets(chunk, sizeof chunk, pipe))
            output += chunk;
        // A failed assert in the script ends Python with a nonzero status, which pclose returns.
        // The loop above has read to the end by then, so the child is not stuck on a full pipe.
        EXPECT_EQ(pclose(pipe), 0) << output;
    }
}

}  // namespace
