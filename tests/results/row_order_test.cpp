// Sorting and filtering the rows a result holds: the order of values by
// column type, the index of rows, stopping, and the grid's filter bar.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "results/result_grid_pane.h"
#include "results/result_grid_table.h"
#include "results/row_order.h"
#include "tests/results/result_windows.h"
#include "tests/support/wx_print.h"

namespace {

// A null pointer gives an empty CellBytes, which stands for NULL, while "" keeps its pointer and
// is an empty value. strlen ends at the first zero byte, so a value with one inside cannot be made
// here.
CellBytes Bytes(const char* text)
{
    return text ? CellBytes{text, std::strlen(text)} : CellBytes{};
}

ColumnFacts Kind(ValueKind kind, bool ignoresCase = false, bool isUnsigned = false)
{
    ColumnFacts facts;
    facts.kind = kind;
    facts.ignoresCase = ignoresCase;
    facts.isUnsigned = isUnsigned;
    return facts;
}

struct CompareCase {
    const char* name;
    ColumnFacts column;
    const char* a;
    const char* b;
    int order;  // -1, 0 or 1
};

TEST(CompareCells, OrdersEachTypeAsItsValues)
{
    const ColumnFacts integer = Kind(ValueKind::Integer);
    const ColumnFacts text = Kind(ValueKind::Text);
    const ColumnFacts folded = Kind(ValueKind::Text, true);
    const std::vector<CompareCase> cases = {
        {"integers as numbers, not text", integer, "9", "10", -1},
        {"negative integers", integer, "-10", "-9", -1},
        {"NULL before a number", integer, nullptr, "-999999", -1},
        {"NULL equals NULL", text, nullptr, nullptr, 0},
        {"NULL before the empty text", text, nullptr, "", -1},
        {"unsigned past the signed range", Kind(ValueKind::Integer, false, true), "18446744073709551615",
         "9223372036854775808", 1},
        {"decimals by value", Kind(ValueKind::Decimal), "2.50", "10.00", -1},
        {"decimal trailing zeros are equal", Kind(ValueKind::Decimal), "1.500", "1.5", 0},
        {"negative decimals", Kind(ValueKind::Decimal), "-0.001", "-0.01", 1},
        {"minus zero is zero", Kind(ValueKind::Decimal), "-0.00", "0", 0},
        {"floats with exponents", Kind(ValueKind::Float), "1e-5", "0.5", -1},
        {"floats above integers", Kind(ValueKind::Float), "1.5e10", "999999999", 1},
        {"dates in time order", Kind(ValueKind::Temporal), "2019-12-31 23:59:59", "2020-01-01 00:00:00", -1},
        {"negative time first", Kind(ValueKind::Time), "-01:00:00", "00:00:00", -1},
        {"time past 99 hours", Kind(ValueKind::Time), "100:00:00", "99:59:59", 1},
        {"time fractions", Kind(ValueKind::Time), "00:00:01.5", "00:00:01.25", 1},
        {"case-blind collation ignores case", folded, "apple", "APPLE", 0},
        {"case-blind collation orders letters", folded, "Banana", "apple", 1},
        {"case-blind non-ASCII", folded, "\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9", 0},
        {"trailing blanks do not count", folded, "a  ", "a", 0},
        {"the shorter text is padded with blanks: a tab after it is smaller", folded, "a", "a\t", 1},
        {"blanks, then a tab", folded, "a  ", "a \t", 1},
        {"blanks, then a letter", folded, "a  ", "a  b", -1},
        {"binary collation: bytes", text, "Banana", "apple", -1},
        {"bytes: prefix first", Kind(ValueKind::Binary), "ab", "abc", -1},
        {"bytes above 0x7F after ASCII", Kind(ValueKind::Binary), "\xff", "z", 1},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int forward = CompareCells(Bytes(c.a), Bytes(c.b), c.column, TextFold::Utf8);
        EXPECT_EQ((forward > 0) - (forward < 0), c.order);
        const int backward = CompareCells(Bytes(c.b), Bytes(c.a), c.column, TextFold::Utf8);
        EXPECT_EQ((backward > 0) - (backward < 0), -c.order);
    }
}

TEST(ContainsFolded, FindsTextWhateverItsCase)
{
    struct Case {
        const char* hay;
        const char* needle;
        TextFold fold;
        bool found;
    };
    // The fold must suit the bytes: a capital E with an acute accent is C3 89 in UTF-8 but the
    // single byte C9 in Latin-1. In aab the match for ab breaks off after the first a and has to
    // begin again at the second.
    const std::vector<Case> cases = {
        {"Hello World", "o w", TextFold::Utf8, true},
        {"Hello World", "WORLD", TextFold::Ascii, true},
        {"Hello", "hello!", TextFold::Utf8, false},
        {"caf\xc3\x89", "\xc3\xa9", TextFold::Utf8, true},
        {"caf\xc9", "\xe9", TextFold::Latin1, true},
        {"aab", "ab", TextFold::Utf8, true},
        {"", "a", TextFold::Utf8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hay) + " / " + c.needle);
        // The needle is folded beforehand, while the hay goes in as raw bytes, so both calls must
        // be given the same fold.
        const std::u32string needle = FoldText(c.needle, std::strlen(c.needle), c.fold);
        EXPECT_EQ(ContainsFolded(c.hay, std::strlen(c.hay), needle, c.fold), c.found);
    }
}

// A store of rows of two columns, each chunk `perChunk` rows.
std::shared_ptr<CellStore> MakeStore(const std::vector<std::pair<const char*, const char*>>& rows, int perChunk)
{
    auto store = std::make_shared<CellStore>(std::vector<std::string>{"k", "v"});
    std::unique_ptr<RowChunk> chunk;
    for (const auto& [k, v] : rows) {
        // A new chunk starts at the first row and whenever the current one holds perChunk rows, so
        // six rows at 2 a chunk make three chunks.
        if (!chunk || chunk->Rows() == perChunk) {
            if (chunk)
                store->Append(std::shared_ptr<const RowChunk>(chunk.release()));
            chunk = std::make_unique<RowChunk>(2, 1 << 16);
        }
        const char* values[] = {k, v};
        const unsigned long lengths[] = {k ? std::strlen(k) : 0ul, v ? std::strlen(v) : 0ul};
        chunk->AddRow(values, lengths);
    }
    if (chunk)
        store->Append(std::shared_ptr<const RowChunk>(chunk.release()));
    return store;
}

// The stop flag stays false here, so a missing order is a failure. value_or then gives an empty
// order, which lets the caller's other cases still run.
std::vector<std::uint32_t> Order(const CellStore& store, const std::vector<ColumnFacts>& columns,
                                 RowOrderRequest request)
{
    std::atomic<bool> stop{false};
    auto order = OrderRows(store, store.Rows(), columns, TextFold::Utf8, request, stop);
    EXPECT_TRUE(order.has_value());
    return order.value_or(std::vector<std::uint32_t>{});
}

TEST(OrderRows, SortsByTypeStablyWithNullsFirstAndFilters)
{
    // Equal keys keep the server's order; chunks of 2 rows make rows cross chunks.
    const auto store = MakeStore({{"10", "Ten"},
                                  {nullptr, "none"},
                                  {"9", "nine"},
                                  {"10", "ten again"},
                                  {"-1", "minus"},
                                  {nullptr, "none again"}},
                                 2);
    const std::vector<ColumnFacts> columns = {Kind(ValueKind::Integer), Kind(ValueKind::Text, true)};
    struct Case {
        const char* name;
        // The fields in order are the column to sort by, whether it goes down, the filter text and
        // the column to filter; -1 means no sort, or any column for the filter.
        RowOrderRequest request;
        std::vector<std::uint32_t> rows;
    };
    // Rows are given by their server index. Going up by integer gives the NULLs 1 and 5, then -1
    // at 4, 9 at 2, and the two 10s at 0 and 3. Going down is not that list reversed: 0 still
    // precedes 3, and 1 precedes 5. The filter n matches all six texts, so no row drops out there.
    const std::vector<Case> cases = {
        {"server order", {}, {0, 1, 2, 3, 4, 5}},
        {"integers going up, NULL first, ties in order", {0, false, "", -1}, {1, 5, 4, 2, 0, 3}},
        {"going down, NULL last, ties in order", {0, true, "", -1}, {0, 3, 2, 4, 1, 5}},
        {"text, case ignored", {1, false, "", -1}, {4, 2, 1, 5, 0, 3}},
        {"filter any column, case ignored", {-1, false, "TEN", -1}, {0, 3}},
        {"filter one column only", {-1, false, "1", 0}, {0, 3, 4}},
        {"filter and sort", {0, true, "n", 1}, {0, 3, 2, 4, 1, 5}},
        {"filter finds nothing", {-1, false, "zzz", -1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Order(*store, columns, c.request), c.rows);
    }
}

TEST(OrderRows, TextsAlikeInTheirFirstBytesAreOrderedByTheirWholeValue)
{
    // Values that agree in their first 7 or 8 bytes (folded or not), one with
    // a character whose bytes cross that boundary, blank padding and a tab,
    // and long values alike for more than 64 bytes.
    const std::string longLower = std::string(70, 'x') + "b";
    const std::string longUpper = std::string(70, 'X') + "A";
    const std::string longUpperToo = std::string(70, 'X') + "a";
    const auto store = MakeStore({{"Prefix12B", "0"},
                                  {"prefix12a", "1"},
                                  {"PREFIX12A", "2"},
                                  {"prefix12", "3"},
                                  {"prefix12 ", "4"},
                                  {"prefix12\t", "5"},
                                  {"aaaaaaa\xc3\x89x", "6"},
                                  {"AAAAAAA\xc3\xa9", "7"},
                                  {"aaaaaaa\xc3\x89", "8"},
                                  {nullptr, "9"},
                                  {longLower.c_str(), "10"},
                                  {longUpper.c_str(), "11"},
                                  {longUpperToo.c_str(), "12"}},
                                 3);
    struct Case {
        const char* name;
        ColumnFacts column;
        bool descending;
        std::vector<std::uint32_t> rows;
    };
    const std::vector<Case> cases = {
        {"case-blind going up", Kind(ValueKind::Text, true), false, {9, 7, 8, 6, 5, 3, 4, 1, 2, 0, 11, 12, 10}},
        {"case-blind going down, ties in order", Kind(ValueKind::Text, true), true,
         {10, 11, 12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"bytes going up", Kind(ValueKind::Binary), false, {9, 7, 2, 0, 11, 12, 8, 6, 3, 5, 4, 1, 10}},
        {"bytes going down", Kind(ValueKind::Binary), true, {10, 1, 4, 5, 3, 6, 8, 12, 11, 0, 2, 7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Order(*store, {c.column, Kind(ValueKind::Text)}, {0, c.descending, "", -1}), c.rows);
    }
}

TEST(OrderRows, SortsAsTheCellComparisonOrdersThem)
{
    // Many texts made of few pieces (cases, accents, blanks, a tab, Cyrillic,
    // the Kelvin sign that folds to k, a stray byte), so that they tie in
    // their first bytes in every way: the order must be the comparison's,
    // ties in the server's order.
    // The program runs in the user's locale (the toolkit sets it), where the
    // locale's rule folds more than the scripts folded by hand.
    struct UserLocale {
        std::string before = std::setlocale(LC_CTYPE, nullptr);
        UserLocale() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
        ~UserLocale() { std::setlocale(LC_CTYPE, before.c_str()); }
    } locale;
    const char* const pieces[] = {"a",  "A",          "\xc3\xa9", "\xc3\x89", " ", "\t", "\xd0\x96",
                                  "\xd0\xb6", "\xe2\x84\xaa", "k",        "b",        "\xff"};
    std::mt19937 random(7);
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 24);
        for (int k = 0; k < length; ++k)
            text += pieces[random() % (k < 10 ? 3 : std::size(pieces))];
        texts.push_back(text);
    }
    std::vector<std::pair<const char*, const char*>> rows;
    for (std::size_t i = 0; i < texts.size(); ++i)
        rows.push_back({i % 97 == 0 ? nullptr : texts[i].c_str(), "v"});
    const auto store = MakeStore(rows, 50);
    for (const ColumnFacts& column : {Kind(ValueKind::Text, true), Kind(ValueKind::Binary)})
        for (bool descending : {false, true}) {
            SCOPED_TRACE(std::string(column.ignoresCase ? "case-blind" : "bytes") + (descending ? " down" : " up"));
            std::vector<std::uint32_t> expected(rows.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
                expected[i] = static_cast<std::uint32_t>(i);
            std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
                const CellBytes x = Bytes(rows[a].first);
                const CellBytes y = Bytes(rows[b].first);
                // NULL first going up, last going down.
                if (x.IsNull() || y.IsNull())
                    return descending ? !x.IsNull() && y.IsNull() : x.IsNull() && !y.IsNull();
                const int order = CompareCells(x, y, column, TextFold::Utf8);
                return descending ? order > 0 : order < 0;
            });
            EXPECT_EQ(Order(*store, {column, Kind(ValueKind::Text)}, {0, descending, "", -1}), expected);
        }
}

TEST(OrderRows, StopsMidSortAndGivesNothing)
{
    // A million rows of text: long enough to be stopped from another thread.
    std::vector<std::string> keys;
    keys.reserve(1000000);
    // 1000003 is prime, so the million keys are all different, and they are out of order. The
    // product reaches about 7.9 billion, past a 32-bit int, hence the long factor.
    for (int i = 0; i < 1000000; ++i)
        keys.push_back(std::to_string((i * 7919L) % 1000003));
    auto store = std::make_shared<CellStore>(std::vector<std::string>{"k"});
    // One chunk of 16 MiB takes all million keys of at most 7 digits; the assertion on AddRow
    // fails the test if one does not fit.
    auto chunk = std::make_unique<RowChunk>(1, 16 << 20);
    for (const std::string& key : keys) {
        const char* values[] = {key.c_str()};
        const unsigned long lengths[] = {key.size()};
        ASSERT_TRUE(chunk->AddRow(values, lengths));
    }
    store->Append(std::shared_ptr<const RowChunk>(chunk.release()));
    const std::vector<ColumnFacts> columns = {Kind(ValueKind::Text, true)};

    std::atomic<bool> stop{true};
    EXPECT_FALSE(OrderRows(*store, store->Rows(), columns, TextFold::Utf8, {0, false, "", -1}, stop));

    stop = false;
    std::atomic<int> progress{0};
    // Waits for the first progress before it sets the flag, so the stop falls inside the work and
    // not ahead of it. If progress never left 0, this loop and the join below would not end.
    std::thread stopper([&] {
        while (progress.load() == 0)
            std::this_thread::yield();
        stop = true;
    });
    const auto started = std::chrono::steady_clock::now();
    const auto order = OrderRows(*store, store->Rows(), columns, TextFold::Utf8, {0, false, "", -1}, stop, &progress);
    stopper.join();
    EXPECT_FALSE(order.has_value());
    EXPECT_LT(progress.load(), 1000);
    // Stopped early, not after finishing the sort.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

ResultGridPane* PaneOf(wxGrid* grid)
{
    return dynamic_cast<ResultGridPane*>(grid->GetParent());
}

// Sorting and filtering go on after the call that starts them, so the grid should be read only
// once Working() is false and queued events have run.
void WaitForPane(ResultGridPane* pane)
{
    EXPECT_TRUE(WaitUntil([pane] { return !pane->Working(); }, 30000));
    RunPendingEvents(20);
}

// Gives the cell texts in the order the grid shows them, so a NULL comes back as the word NULL.
std::vector<wxString> Column(wxGrid* grid, int col)
{
    std::vector<wxString> values;
    for (int r = 0; r < grid->GetNumberRows(); ++r)
        values.push_back(grid->GetCellValue(r, col));
    return values;
}

TEST(ResultGridPane, LabelClicksSortUpDownAndBackAndTheFilterKeepsMatchingRows)
{
    ResultWindows w;
    w.Run("select * from (select 3 as n, 'Pear' as fruit union all select 20, 'apple' union all "
          "select null, 'Fig' union all select 100, 'banana') t");
    ASSERT_EQ(w.notebook->GetGrids().size(), 1u);
    wxGrid* grid = w.notebook->GetGrids()[0];
    ResultGridPane* pane = PaneOf(grid);
    ASSERT_NE(pane, nullptr);

    // A click on the label, as the grid sends it.
    auto click = [&](int col) {
        // Row -1 marks a column label, not a cell. ProcessEvent handles the event at once, and the
        // wait then covers the sort it starts.
        wxGridEvent event(grid->GetId(), wxEVT_GRID_LABEL_LEFT_CLICK, grid, -1, col);
        grid->GetEventHandler()->ProcessEvent(event);
        WaitForPane(pane);
    };
    click(0);
    EXPECT_EQ(Column(grid, 0), (std::vector<wxString>{"NULL", "3", "20", "100"}));
    EXPECT_EQ(grid->GetSortingColumn(), 0);
    EXPECT_TRUE(grid->IsSortOrderAscending());
    click(0);
    EXPECT_EQ(Column(grid, 0), (std::vector<wxString>{"100", "20", "3", "NULL"}));
    EXPECT_FALSE(grid->IsSortOrderAscending());
    click(0);
    // The third click on the same label drops the sort and brings back the server's order.
    EXPECT_EQ(Column(grid, 0), (std::vector<wxString>{"3", "20", "NULL", "100"}));
    EXPECT_FALSE(grid->IsSortingBy(0));
    click(1);
    EXPECT_EQ(Column(grid, 1), (std::vector<wxString>{"apple", "banana", "Fig", "Pear"}));

    // Typing filters after a moment, over the sorted rows.
    pane->FilterBox()->ChangeValue("A");
    // ChangeValue sends no text event, so the filter has to be applied by a direct call.
    pane->ApplyFilter();
    WaitForPane(pane);
    EXPECT_EQ(Column(grid, 1), (std::vector<wxString>{"apple", "banana", "Pear"}));
    EXPECT_EQ(pane->StateText()->GetLabel(), "3 of 4 rows");
    // n is grid column 0 but entry 1 in this list. The box still holds A, which none of the
    // numbers contains, so no rows remain.
    pane->FilterColumn()->SetSelection(1);  // "n"
    pane->ApplyFilter();
    WaitForPane(pane);
    EXPECT_EQ(grid->GetNumberRows(), 0);
    pane->FilterBox()->ChangeValue("0");
    pane->ApplyFilter();
    WaitForPane(pane);
    // 20 and 100 stand in the order of their fruit, apple before banana, because the sort on
    // column 1 still holds under the filter.
    EXPECT_EQ(Column(grid, 0), (std::vector<wxString>{"20", "100"}));
    SaveScreenshot("results_sorted_and_filtered");
    pane->FilterBox()->ChangeValue("");
    pane->ApplyFilter();
    WaitForPane(pane);
    EXPECT_EQ(grid->GetNumberRows(), 4);
}

TEST(ResultGridPane, StopLeavesTheRowsAsTheyWereShown)
{
    ResultWindows w;
    // seq_1_to_1000000 comes from MariaDB's Sequence engine, so the million rows need no stored
    // table.
    w.Run("select seq * 7919 % 1000003 as k, concat('row ', seq) as v from seq_1_to_1000000");
    wxGrid* grid = w.notebook->GetGrids()[0];
    ResultGridPane* pane = PaneOf(grid);
    pane->ClickColumnLabel(1);
    EXPECT_TRUE(pane->Working());
    pane->StopWork();
    RunPendingEvents(50);
    EXPECT_FALSE(pane->Working());
    // The stopped sort must leave no trace: the row count is whole, the server's first row is
    // still on top and the state text is empty.
    EXPECT_EQ(grid->GetNumberRows(), 1000000);
    EXPECT_EQ(grid->GetCellValue(0, 1), "row 1");
    EXPECT_EQ(pane->StateText()->GetLabel(), "");
    // A sort that is let finish shows its order.
    pane->ClickColumnLabel(0);
    WaitForPane(pane);
    EXPECT_EQ(grid->GetCellValue(0, 0), "1");
    // Shows that the sort goes by number, since as text 999999 would come last. The keys are
    // distinct and run from 1 to 1000002.
    EXPECT_EQ(grid->GetCellValue(999999, 0), "1000002");
}

}  // namespace
