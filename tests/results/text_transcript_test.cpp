#include <cstring>
#include <functional>

#include <gtest/gtest.h>
#include <wx/grid.h>

#include "db/active_conv.h"
#include "results/text_transcript.h"
#include "tests/results/result_page_builder.h"
#include "tests/results/result_windows.h"
#include "tests/support/wx_print.h"
#include "ui/palette.h"

namespace {

const char* const row1 = "***************************** 1. row *****************************\n";
const char* const row2 = "***************************** 2. row *****************************\n";

// "中文 é" in UTF-8 and in GBK.
const std::string utf8Text = "\xe4\xb8\xad\xe6\x96\x87 \xc3\xa9";
const std::string gbkText = "\xd6\xd0\xce\xc4 \xa8\xa6";

// Each case pairs a list of pages with the exact text expected for the whole list, so it also
// fixes what stands between row sets, which is nothing. Values with a zero byte are built with an
// explicit length, because a plain literal would end at the zero: "v: ab\0cd\n" is 3 + 5 + 1 = 9
// bytes.
TEST(TranscriptText, WritesOneRecordPerRow)
{
    const struct {
        const char* title;
        ResultPageArray pages;
        wxString text;
    } cases[] = {
        {"NULL and an empty string",
         {RowSetPage({"id", "name"}, {{"1", std::nullopt}, {"2", ""}}, SystemConv())},
         wxString(row1) + "id: 1\nname: NULL\n" + row2 + "id: 2\nname: \n"},
        {"empty row set", {RowSetPage({"id"}, {}, SystemConv())}, ""},
        {"a value with a line break and a tab, written as it is",
         {RowSetPage({"v"}, {{"a\nb\tc"}}, SystemConv())}, wxString(row1) + "v: a\nb\tc\n"},
        {"row numbers restart in every row set; other pages write nothing",
         {RowSetPage({"a"}, {{"x"}}, SystemConv()), StatusPage(ResultStatus, "\nQuery OK, 0 rows affected\n"),
          StatusPage(ResultError, "\nError 1: e\n"), RowSetPage({"b"}, {{"y"}, {"z"}}, SystemConv())},
         wxString(row1) + "a: x\n" + row1 + "b: y\n" + row2 + "b: z\n"},
        {"non-ASCII under System Default (UTF-8 here)",
         {RowSetPage({"n\xc3\xa4me"}, {{utf8Text}}, SystemConv())},
         wxString(row1) + wxString::FromUTF8("n\xc3\xa4me: " + utf8Text + "\n")},
        {"non-ASCII under UTF-8", {RowSetPage({"v"}, {{utf8Text}}, Utf8Conv())},
         wxString(row1) + wxString::FromUTF8("v: " + utf8Text + "\n")},
        {"non-ASCII under GBK", {RowSetPage({"v"}, {{gbkText}}, GbkConv())},
         wxString(row1) + wxString::FromUTF8("v: " + utf8Text + "\n")},
        {"bytes that are no UTF-8 show as hexadecimal, as in the grid",
         {RowSetPage({"v"}, {{"\xff\xfe"}}, Utf8Conv())}, wxString(row1) + "v: 0xFFFE\n"},
        {"a binary value with a zero byte inside under UTF-8",
         {RowSetPage({"v"}, {{std::string("\xff\0\xfe", 3)}}, Utf8Conv())}, wxString(row1) + "v: 0xFF00FE\n"},
        {"a binary value with a zero byte inside under GBK",
         {RowSetPage({"v"}, {{std::string("\xff\0\xfe", 3)}}, GbkConv())}, wxString(row1) + "v: 0xFF00FE\n"},
        {"GBK bytes that are not GBK show as hexadecimal, the rest of the rows still convert",
         {RowSetPage({"v"}, {{gbkText}, {"\x81"}, {"ok"}}, GbkConv())},
         wxString(row1) + wxString::FromUTF8("v: " + utf8Text + "\n") + row2 + "v: 0x81\n" +
             "***************************** 3. row *****************************\nv: ok\n"},
        {"a zero byte inside a text value keeps the whole value under UTF-8",
         {RowSetPage({"v"}, {{std::string("ab\0cd", 5)}}, Utf8Conv())},
         wxString(row1) + wxString::FromUTF8(std::string("v: ab\0cd\n", 9))},
        {"a zero byte inside a text value keeps the whole value under GBK",
         {RowSetPage({"v"}, {{std::string("\xd6\xd0\0\xce\xc4", 5)}}, GbkConv())},
         wxString(row1) + wxString::FromUTF8(std::string("v: \xe4\xb8\xad\0\xe6\x96\x87\n", 11))},
        {"a column name that does not convert shows as the grid's label does",
         {RowSetPage({"\xff"}, {{"1"}}, Utf8Conv())}, wxString(row1) + "0xFF: 1\n"},
    };
    // TranscriptText and TranscriptBytes are held to the same expectation, the second as its UTF-8
    // form. A GBK page must therefore come out as UTF-8 bytes too, not in the encoding its values
    // arrived in.
    for (const auto& c : cases) {
        EXPECT_EQ(TranscriptText(c.pages), c.text) << c.title;
        // The Text page stores exactly these bytes.
        EXPECT_EQ(TranscriptBytes(c.pages), c.text.utf8_string()) << c.title;
    }
}

// The transcript as the grid's texts would write it: every cell as the
// page's Cell gives it, converted on its own with the page's converter.
std::string TranscriptFromCells(const ResultPage& page)
{
    wxString text;
    // Cell numbers run through the page row by row, with the column names as row 0, so data rows
    // count from 1. In a page of 4 columns the name of column 2 is cell 2 and its value in the
    // first data row is cell 1 * 4 + 2 = 6. A page without rows gives an empty string.
    for (int r = 1; r <= page.rows; ++r) {
        text << "***************************** " << r << ". row *****************************\n";
        for (int c = 0; c < page.cols; ++c)
            text << page.Cell(static_cast<std::size_t>(c)) << ": "
                 << page.Cell(static_cast<std::size_t>(r * page.cols + c)) << '\n';
    }
    return text.utf8_string();
}

// Compares TranscriptBytes with the slow rebuild above instead of with written-out texts, so the
// expectation follows the grid's own conversion whatever bytes come in. A value added to the list
// is covered under all three converters without further work.
TEST(TranscriptBytes, SameAsTheGridShowsEveryCellForAnyBytesAndConverter)
{
    // Well-formed and broken UTF-8 and GBK, control characters and line ends,
    // values long enough for the cell block's longer length tags.
    const std::vector<std::optional<std::string>> values = {
        std::nullopt, "", "plain", "tab\there", "crlf\r\nnext", utf8Text, gbkText,
        "\xef\xbf\xbe nonchar", "\xf0\x9f\x98\x80 emoji", "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80",
        "\xed\xa0\x80 surrogate", "\xc0\x80 overlong", "\xe0\x80\x80", "cut \xe4\xb8", "\x80 lone",
        "\x81\x40 gbk pair", "\x81", "a\x7f\x01", std::string(300, 'x'), std::string(70000, 'y'),
        std::string("nul\0after", 9), std::string("\0", 1), std::string("\xff\0\xfe", 3),
        std::string("\xd6\xd0\0\xce\xc4", 5), std::string("\xe4\xb8\xad\0\xe6\x96\x87", 7),
        std::string(70000, '\xff'), std::string("ends in zero\0", 13)};
    std::vector<ByteRow> rows;
    // Each row puts a value beside the one seven places on, so that differing kinds of value,
    // convertible or not, meet in one row. The modulus wraps the end of the list: with 28 values,
    // row 21 takes value 28 % 28 = 0, the NULL.
    for (std::size_t i = 0; i < values.size(); ++i)
        rows.push_back({values[i], values[(i + 7) % values.size()], std::to_string(i), "x"});
    for (const auto& conv : {SystemConv(), Utf8Conv(), GbkConv()}) {
        // The last name converts in no encoding here.
        const auto page = RowSetPage({"a", "n\xc3\xa4me", "i", std::string("b\xff\0", 3)}, rows, conv);
        EXPECT_EQ(TranscriptBytes({page}), TranscriptFromCells(*page));
        // Value by value, so that a mismatch names its value.
        for (const auto& value : values) {
            const auto one = RowSetPage({"v"}, {{value}}, conv);
            // The failure message takes at most the first 20 bytes, as some values are 70,000
            // bytes long. A NULL has no string to cut and is named by hand.
            EXPECT_EQ(TranscriptBytes({one}), TranscriptFromCells(*one))
                << (value ? value->substr(0, 20) : "NULL");
        }
    }
}

// The limit is a static setting of TranscriptWriter, shared by whatever writes a transcript in
// this process. The fixture reads it when it is constructed, before the test body can change it,
// and TearDown puts it back even when an ASSERT leaves the body early.
class TranscriptLimit : public testing::Test {
protected:
    void TearDown() override { TranscriptWriter::SetLimit(saved); }
    std::size_t saved = TranscriptWriter::Limit();
};

TEST_F(TranscriptLimit, TextRunOutputIsNotUndoneAndStopsAtTheLimitWithARedLine)
{
    ResultWindows w;
    ExecSql(w.handle,
            "create temporary table five (id int primary key, name varchar(20));"
            "insert into five values (1, 'one'), (2, 'two'), (3, 'three'), (4, 'four'), (5, 'five')");
    Edit* text = w.notebook->GetTextCtrl();

    // Under the limit: the whole transcript, which undo leaves alone; an
    // edit made after it is undone on its own.
    w.Run("select id, name from five order by id", true);
    const wxString whole = text->GetText();
    ASSERT_TRUE(whole.StartsWith(row1 + wxString("id: 1\nname: one\n") + row2)) << whole;
    EXPECT_FALSE(text->CanUndo());
    text->Undo();
    EXPECT_EQ(text->GetText(), whole);
    text->DocumentEnd();
    text->AddText("typed");
    text->Undo();
    EXPECT_EQ(text->GetText(), whole);

    // A limit that the third row would pass: two rows, then the red line,
    // which tells the row set's final count.
    const std::size_t twoRows = whole.Find("***************************** 3. row");
    TranscriptWriter::SetLimit(twoRows + 10);
    w.Run("select id, name from five order by id; select 'second' as s", true);
    const wxString line = "Transcript cut at 2 rows of 5; run the query in a grid or export it for the rest.\n";
    EXPECT_EQ(text->GetText(), whole.Left(twoRows) + line + "Transcript cut at 0 rows of 1; run the query in a grid or export it for the rest.\n");
    EXPECT_EQ(w.Messages(), "\n5 rows in set\n\n1 rows in set\n");
    for (const int at : {0, static_cast<int>(twoRows) - 1})
        EXPECT_EQ(text->IndicatorValueAt(wxSTC_INDIC_CONTAINER, at), 0) << at;
    for (const int at : {static_cast<int>(twoRows), static_cast<int>(twoRows + line.length()) - 2})
        EXPECT_NE(text->IndicatorValueAt(wxSTC_INDIC_CONTAINER, at), 0) << at;
    EXPECT_EQ(text->IndicatorGetStyle(wxSTC_INDIC_CONTAINER), wxSTC_INDIC_TEXTFORE);
    EXPECT_EQ(text->IndicatorGetForeground(wxSTC_INDIC_CONTAINER), LightPalette().messageError);
    EXPECT_FALSE(text->CanUndo());
    text->Undo();
    EXPECT_EQ(text->GetText().Left(twoRows), whole.Left(twoRows));
    w.notebook->ShowPage(ResultPageName::Text);
    SaveScreenshot("results_transcript_cut");

    // The next run starts the page afresh and undo does not bring the old text back.
    TranscriptWriter::SetLimit(saved);
    w.Run("select 1 as one", true);
    EXPECT_EQ(text->GetText(), wxString(row1) + "one: 1\n");
    text->Undo();
    EXPECT_EQ(text->GetText(), wxString(row1) + "one: 1\n");
}

// Bytes shown as hexadecimal take two characters each plus "0x", so a limit counted on the raw
// value would let through more than twice as much text. Both value sizes must give the same
// result, although they reach the control in different slices.
TEST_F(TranscriptLimit, AValueShownAsHexadecimalCountsAtItsShownLength)
{
    ResultWindows w;
    Edit* text = w.notebook->GetTextCtrl();
    const std::string first = std::string(row1) + "v: x\n";
    const struct {
        const char* title;
        std::string binary;
    } cases[] = {
        {"a short value: both rows in one slice", std::string(10, '\xff')},
        {"a long value: a slice of its own", std::string(200000, '\xff')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const auto page = RowSetPage({"v"}, {{"x"}, {c.binary}}, Utf8Conv());
        const std::string whole = TranscriptBytes({page});
        // Three more bytes stand for "v: ", so this is where the second value starts. The record
        // then ends with "0x", two digits per byte and a line break: for ten bytes that is 2 + 20
        // + 1 = 23 more.
        const std::size_t secondStart = first.size() + std::strlen(row2) + 3;
        ASSERT_EQ(whole.size(), secondStart + 2 + 2 * c.binary.size() + 1);
        // Room for the value's bytes but not for its hexadecimal: the row is
        // cut; room for the hexadecimal: all of it.
        for (const std::size_t limit : {secondStart + c.binary.size() + 1, whole.size()}) {
            TranscriptWriter::SetLimit(limit);
            // The control is shared by all rounds, so what the previous writer left must go before
            // the next one starts.
            ClearTranscript(text);
            TranscriptWriter writer(text);
            writer.BeginRowSet(*page);
            for (const auto& chunk : page->cells->Chunks())
                writer.RowsArrive(chunk);
            // The row count given here is the total that the red line quotes, "1 rows of 2", even
            // though the second row is not written.
            writer.EndRowSet(2);
            writer.Flush();
            const wxCharBuffer raw = text->GetTextRaw();
            const std::string shown(raw.data(), raw.length());
            if (limit == whole.size()) {
                EXPECT_EQ(shown, whole);
                EXPECT_EQ(writer.BytesWritten(), whole.size());
            } else {
                EXPECT_EQ(shown, first + "Transcript cut at 1 rows of 2; run the query in a grid or export it for "
                                         "the rest.\n");
                // The count covers the records alone. The red line is in the control but is not
                // part of the written bytes.
                EXPECT_EQ(writer.BytesWritten(), first.size());
            }
        }
    }
}

// The same statement's result in the grid and on the Text page, column by
// column, under each encoding of the choice but the system's.
TEST(TranscriptAndGrid, ShowTheSameValuesUnderEachEncoding)
{
    ResultWindows w;
    const wxString sql = "select x'FF00FE' as raw, 'a\\0b' as zero, unhex('E4B8AD00E69687') as utf8_zero, "
                         "unhex('D6D000CEC4') as gbk_zero, 'plain' as p, null as n, '' as e";
    const wxString zero = wxString("a") + wxUniChar(0) + "b";
    const wxString zhongZeroWen = wxString::FromUTF8("\xe4\xb8\xad") + wxUniChar(0) + wxString::FromUTF8("\xe6\x96\x87");
    const struct {
        const char* encoding;
        std::function<std::unique_ptr<wxMBConv>()> make;
        std::vector<wxString> shown;
    } cases[] = {
        {"UTF-8", [] { return std::make_unique<wxCSConv>(wxFONTENCODING_UTF8); },
         {"0xFF00FE", zero, zhongZeroWen, "0xD6D000CEC4", "plain", "NULL", ""}},
        {"GBK", [] { return std::make_unique<wxCSConv>("GBK"); },
         {"0xFF00FE", zero, "0xE4B8AD00E69687", zhongZeroWen, "plain", "NULL", ""}},
    };
    const std::vector<wxString> labels = {"raw", "zero", "utf8_zero", "gbk_zero", "p", "n", "e"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        SetActiveConv(c.make(), c.encoding);
        w.Run(sql);
        ASSERT_EQ(w.notebook->GetGrids().size(), 1u);
        wxGrid* grid = w.notebook->GetGrids()[0];
        ASSERT_EQ(grid->GetNumberCols(), static_cast<int>(labels.size()));
        wxString fromGrid = row1;
        for (int col = 0; col < grid->GetNumberCols(); ++col) {
            EXPECT_EQ(grid->GetColLabelValue(col), labels[col]);
            EXPECT_EQ(grid->GetTable()->GetValue(0, col), c.shown[col]) << labels[col];
            fromGrid << grid->GetColLabelValue(col) << ": " << grid->GetTable()->GetValue(0, col) << "\n";
        }
        w.Run(sql, true);
        const wxCharBuffer raw = w.notebook->GetTextCtrl()->GetTextRaw();
        EXPECT_EQ(std::string(raw.data(), raw.length()), fromGrid.utf8_string());
    }
    w.notebook->ShowPage(ResultPageName::Text);
    SaveScreenshot("results_transcript_hex_gbk");
    SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_SYSTEM));
}

TEST(TranscriptWriter, StopDropsTheRowsStillWaitingAndEndsWithTheRedLine)
{
    ResultWindows w;
    Edit* text = w.notebook->GetTextCtrl();
    ClearTranscript(text);
    std::vector<ByteRow> rows;
    for (int i = 1; i <= 6; ++i)
        rows.push_back({std::to_string(i)});
    const auto page = RowSetPage({"n"}, rows, Utf8Conv());  // three chunks of two rows
    const auto& chunks = page->cells->Chunks();
    ASSERT_EQ(chunks.size(), 3u);

    bool stop = false;
    TranscriptWriter writer(text, [&stop] { return stop; });
    writer.BeginRowSet(*page);
    writer.RowsArrive(chunks[0]);
    // The first chunk has to be on the control before the flag changes. Without this wait it could
    // still be waiting itself and be dropped with the others, and the expected two rows would not
    // be certain.
    EXPECT_TRUE(WaitUntil([&] { return !writer.Writing(); }));
    stop = true;
    writer.RowsArrive(chunks[1]);
    writer.RowsArrive(chunks[2]);
    // The final count is still reported after the stop, so the red line can say 2 of 6 for one
    // chunk written and two dropped.
    writer.EndRowSet(6);
    writer.Flush();
    EXPECT_FALSE(writer.Writing());
    EXPECT_EQ(text->GetText(), wxString(row1) + "n: 1\n" + row2 + "n: 2\n" +
                                   "Transcript cut at 2 rows of 6; run the query in a grid or export it for the rest.\n");
}

TEST(TranscriptWriter, RowsWaitingForTheControlAreWrittenInOrder)
{
    ResultWindows w;
    Edit* text = w.notebook->GetTextCtrl();
    ClearTranscript(text);
    // One chunk of 100,000 rows takes the control longer than a slice of
    // time, so the rest of it, and what follows, waits.
    auto store = std::make_shared<CellStore>(std::vector<std::string>{"id", "v"});
    // A row carries at most 5 + 40 = 45 bytes of values, about 4.5 million in all, against the 8
    // << 20 = 8,388,608 given to the chunk. The ASSERT on AddRow makes sure that the rows really
    // stay in one chunk.
    auto chunk = std::make_shared<RowChunk>(2, 8 << 20);
    for (int i = 0; i < 100000; ++i) {
        const std::string id = std::to_string(i);
        const std::string value(40, static_cast<char>('a' + i % 26));
        const char* values[] = {id.c_str(), value.c_str()};
        const unsigned long lengths[] = {id.size(), value.size()};
        ASSERT_TRUE(chunk->AddRow(values, lengths));
    }
    store->Append(chunk);
    auto big = std::make_shared<ResultPage>();
    big->cols = 2;
    big->rows = store->Rows();
    big->cells = store;
    big->conv = Utf8Conv();
    // The loop below lists both pages in braces, which needs one common type, so the page under
    // construction is handed on as a pointer to const.
    const std::shared_ptr<const ResultPage> first = big;
    const auto second = RowSetPage({"b"}, {{"x"}}, GbkConv());

    // Everything arrives at once, as results the toolkit hands on together.
    TranscriptWriter writer(text);
    bool written = false;
    for (const auto& page : {first, second}) {
        writer.BeginRowSet(*page);
        for (const auto& chunk : page->cells->Chunks())
            writer.RowsArrive(chunk);
        writer.EndRowSet(page->rows);
    }
    // Still writing after the last call shows that work was left over. If the control ever took
    // everything within these calls, this check would fail instead of the test silently no longer
    // covering the queue.
    EXPECT_TRUE(writer.Writing());
    writer.WhenWritten([&written] { written = true; });
    EXPECT_TRUE(WaitUntil([&] { return written; }, 60000));
    EXPECT_FALSE(writer.Writing());
    // Comparing from a bare char pointer stops at the first zero byte, which is enough here
    // because none of the values contains one.
    EXPECT_EQ(text->GetTextRaw().data(), TranscriptBytes({first, second}));
    EXPECT_EQ(writer.BytesWritten(), TranscriptBytes({first, second}).size());
}

}  // namespace
