// Sorting text as the server sorts it: the grid's order of random texts
// against the server's own ORDER BY for each kind of collation, the cache
// file of a collation's weights, and the filter bar's word for a collation
// whose order only the server can give.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/fontmap.h>
#include <wx/grid.h>
#include <wx/stattext.h>

#include "db/collation_reader.h"
#include "db/connect_server.h"
#include "db/query_batch.h"
#include "results/collation_weights.h"
#include "results/result_grid_pane.h"
#include "results/row_order_task.h"
#include "results/row_order.h"
#include "tests/results/result_windows.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_server.h"
#include "tests/support/wx_print.h"

namespace {

// Random texts of up to 12 pieces: Latin letters with and without accents
// (ß, æ, ø and ligatures that weigh as two letters in some collations),
// Greek, Cyrillic, CJK (one beyond the Basic Multilingual Plane), a
// combining accent, blanks and tabs; the first pieces are few, so that many
// texts tie in their first characters.
std::vector<std::string> RandomTexts(int count, unsigned seed)
{
    static const char* const pieces[] = {
        "a", "A", "b", "z", "Z", "e", "n", "o", "s", "ss", "\xc3\xa1", "\xc3\x84", "\xc3\xa9", "\xc3\xb1",
        "\xc3\xb6", "\xc3\x9f", "\xc3\xa6", "\xc3\xb8", "\xc3\xa5", "\xc5\x93", "\xc5\xa1", "\xc3\xbf",
        "\xce\xb1", "\xce\xa9", "\xcf\x82", "\xd0\xb6", "\xd0\x96", "\xd1\x91", "\xd0\xb5", "\xe4\xb8\xad",
        "\xe6\x96\x87", "\xe5\xad\x97", "\xf0\xa0\x80\x80", "\xcc\x81", " ", " ", "\t", "1", "-", "_"};
    const std::size_t easy = 12;  // the first pieces, for the first characters
    std::mt19937 random(seed);
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 13);
        for (int k = 0; k < length; ++k)
            text += pieces[random() % (k < 2 ? easy : std::size(pieces))];
        texts.push_back(text);
    }
    return texts;
}

std::string Text(const CellBytes& cell)
{
    return cell.IsNull() ? std::string() : std::string(cell.data, cell.size);
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// A cache folder of the test's own for the collations' weights.
class CollationOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* before = std::getenv("XDG_CACHE_HOME");
        hadCache = before != nullptr;
        if (before)
            oldCache = before;
        setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadCache)
            setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }

    TempDir cache;
    bool hadCache = false;
    std::string oldCache;
};

TEST_F(CollationOrderTest, GridSortEqualsTheServersOrderByForEachCollation)
{
    MYSQL* handle = ConnectTestHandle(TestServerParams().db);
    ASSERT_NE(handle, nullptr);
    ExecSql(handle, "SET NAMES utf8mb4");
    const std::vector<std::string> texts = RandomTexts(10000, 11);
    struct Case {
        const char* collation;
        const char* charset;
        bool latin1Link = false;  // the rows come in latin1 (SET NAMES latin1), read as Windows-1252
    };
    const Case cases[] = {
        {"utf8mb4_general_ci", "utf8mb4"},     {"utf8mb4_unicode_ci", "utf8mb4"},
        {"utf8mb4_unicode_520_ci", "utf8mb4"}, {"utf8mb4_bin", "utf8mb4"},
        {"utf8mb4_nopad_bin", "utf8mb4"},      {"utf8mb4_general_nopad_ci", "utf8mb4"},
        {"utf8mb4_german2_ci", "utf8mb4"},     {"utf8mb3_general_ci", "utf8mb3"},
        {"latin1_swedish_ci", "latin1"},       {"latin1_bin", "latin1"},
        {"latin1_german2_ci", "latin1"},       {"cp1251_general_ci", "cp1251"},
        {"greek_general_ci", "greek"},         {"latin1_swedish_ci", "latin1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.collation) + (c.latin1Link ? " over a latin1 link" : ""));
        ExecSql(handle, std::string("CREATE OR REPLACE TABLE collation_sorted (id INT PRIMARY KEY, v VARCHAR(40) "
                                    "CHARACTER SET ") +
                            c.charset + " COLLATE " + c.collation + ")");
        // Characters the character set cannot hold are stored as "?"; every
        // 50th text is NULL.
        std::string insert = "INSERT INTO collation_sorted VALUES ";
        for (std::size_t i = 0; i < texts.size(); ++i) {
            insert += (i ? ",(" : "(") + std::to_string(i) + ",";
            insert += i % 50 == 7 ? std::string("NULL")
                                  : "CONVERT(X'" + Hex(texts[i]) + "' USING utf8mb4)";
            insert += ")";
        }
        ExecSql(handle, "SET SESSION sql_mode = ''");
        ExecSql(handle, insert);

        // The server's order, as ranks of equal values (the order of equal
        // values is not defined).
        const StreamedRowSet ranked =
            StreamFirstRowSet(handle, "SELECT id, DENSE_RANK() OVER (ORDER BY v) FROM collation_sorted");
        ASSERT_EQ(ranked.error, "");
        ASSERT_TRUE(ranked.store);
        ASSERT_EQ(ranked.store->Rows(), static_cast<int>(texts.size()));
        std::vector<long> rankOf(texts.size());
        for (const auto& chunk : ranked.store->Chunks())
            for (int r = 0; r < chunk->Rows(); ++r)
                rankOf[std::stoul(Text(chunk->Cell(r, 0)))] = std::stol(Text(chunk->Cell(r, 1)));

        // The rows as a run gets them, sorted as the grid sorts them: the
        // description names the connection's character set; the column's
        // collation is read from the catalogue, with its weights.
        if (c.latin1Link)
            ExecSql(handle, "SET NAMES latin1");
        const StreamedRowSet rows = StreamFirstRowSet(handle, "SELECT v, id FROM collation_sorted");
        ASSERT_EQ(rows.error, "");
        ASSERT_TRUE(rows.store);
        ASSERT_EQ(rows.columns.size(), 2u);
        PrepareCollationOrders(handle, {rows.columns[0].collation},
                               {{rows.columns[0].database, rows.columns[0].orgTable, rows.columns[0].orgName}});
        ResultPage page;
        page.cols = 2;
        page.rows = rows.store->Rows();
        page.cells = rows.store;
        page.conv = std::make_shared<wxCSConv>(c.latin1Link ? wxFONTENCODING_CP1252 : wxFONTENCODING_UTF8);
        const TextFold fold = c.latin1Link ? TextFold::Latin1 : TextFold::Utf8;
        EXPECT_EQ(FoldOf(*page.conv), fold);
        page.columns = rows.columns;
        std::string notice;
        std::vector<ColumnFacts> columns = rows.columns;
        columns[0] = SortFacts(page, 0, &notice);
        EXPECT_EQ(notice, "");
        EXPECT_EQ(columns[0].collation, c.collation);
        const auto order = FindCollationOrder(c.collation);
        ASSERT_TRUE(order);
        EXPECT_TRUE(order->PerCharacter());
        std::vector<long> idOfRow;
        for (const auto& chunk : rows.store->Chunks())
            for (int r = 0; r < chunk->Rows(); ++r)
                idOfRow.push_back(std::stol(Text(chunk->Cell(r, 1))));

        for (bool descending : {false, true}) {
            SCOPED_TRACE(descending ? "going down" : "going up");
            std::atomic<bool> stop{false};
            RowOrderRequest request;
            request.sortColumn = 0;
            request.descending = descending;
            const auto sorted = OrderRows(*rows.store, rows.store->Rows(), columns, fold, request, stop);
            ASSERT_TRUE(sorted);
            ASSERT_EQ(sorted->size(), texts.size());
            int wrong = 0;
            for (std::size_t i = 1; i < sorted->size() && wrong < 5; ++i) {
                const long before = rankOf[static_cast<std::size_t>(idOfRow[(*sorted)[i - 1]])];
                const long after = rankOf[static_cast<std::size_t>(idOfRow[(*sorted)[i]])];
                if (descending ? before < after : before > after) {
                    ++wrong;
                    ADD_FAILURE() << "at " << i << ": \"" << texts[static_cast<std::size_t>(idOfRow[(*sorted)[i - 1]])]
                                  << "\" (rank " << before << ") before \""
                                  << texts[static_cast<std::size_t>(idOfRow[(*sorted)[i]])] << "\" (rank " << after
                                  << ")";
                }
            }
        }
        if (c.latin1Link)
            ExecSql(handle, "SET NAMES utf8mb4");
        // Read once: the weights are in the cache folder, by server version.
        EXPECT_FALSE(FileBytes(CollationCachePath(ServerVersionOf(handle), c.collation)).empty());
    }
    ExecSql(handle, "DROP TABLE collation_sorted");
    CloseHandle(handle);
}

TEST_F(CollationOrderTest, ContractionsAreToldNotSortedAndTheCacheFileIsCheckedWhenRead)
{
    MYSQL* handle = ConnectTestHandle(TestServerParams().db);
    ASSERT_NE(handle, nullptr);
    // Czech joins c and h; Danish a and a; a name that is not a collation is
    // refused with the server's word.
    PrepareCollationOrders(handle, {"utf8mb4_czech_ci", "utf8mb4_danish_ci", "utf8mb4_no_such_ci"});
    ColumnFacts column;
    column.kind = ValueKind::Text;
    for (const char* joining : {"utf8mb4_czech_ci", "utf8mb4_danish_ci"}) {
        SCOPED_TRACE(joining);
        const auto order = FindCollationOrder(joining);
        ASSERT_TRUE(order);
        EXPECT_FALSE(order->PerCharacter());
        column.collation = joining;
        EXPECT_NE(SortNotice(column, TextFold::Utf8).find("joins letters"), std::string::npos);
    }
    column.collation = "utf8mb4_no_such_ci";
    EXPECT_NE(SortNotice(column, TextFold::Utf8).find("from the server"), std::string::npos);
    column.collation = "utf8mb4_general_ci";
    PrepareCollationOrders(handle, {column.collation});
    EXPECT_NE(SortNotice(column, TextFold::Ascii), "");

    // Single-byte text is sorted when its bytes are the Latin-1 characters
    // of their numbers; under ISO 8859-2 (0xB3 is ł) it is not.
    ResultPage page;
    page.cols = 1;
    page.columns = {column};
    for (const auto& [encoding, sorted] : {std::pair{wxFONTENCODING_ISO8859_1, true},
                                           std::pair{wxFONTENCODING_CP1252, true},
                                           std::pair{wxFONTENCODING_ISO8859_2, false}}) {
        SCOPED_TRACE(wxFontMapper::GetEncodingName(encoding).ToStdString());
        page.conv = std::make_shared<wxCSConv>(encoding);
        std::string notice;
        SortFacts(page, 0, &notice);
        EXPECT_EQ(notice.empty(), sorted) << notice;
    }

    // The file gives back what was read; a file cut short, or whose counts
    // do not add up, is not taken.
    const std::string bytes = FileBytes(CollationCachePath(ServerVersionOf(handle), "utf8mb4_czech_ci"));
    ServerCollation read;
    ASSERT_TRUE(CollationFromFileBytes(bytes, &read));
    EXPECT_EQ(read.name, "utf8mb4_czech_ci");
    EXPECT_FALSE(read.perCharacter);
    EXPECT_TRUE(read.padSpace);
    EXPECT_EQ(CollationFileBytes(read), bytes);
    EXPECT_FALSE(CollationFromFileBytes(bytes.substr(0, bytes.size() - 1), &read));
    ServerCollation other;
    EXPECT_FALSE(CollationFromFileBytes("orrery collation weights 1\nx\n1 1 5 0\n", &other));
    CloseHandle(handle);
}

TEST_F(CollationOrderTest, TheFilterBarSaysWhyAColumnIsNotSorted)
{
    ResultWindows w;
    ASSERT_TRUE(w.connection);
    // Two columns: one whose collation joins letters, one that is sorted.
    // The result names neither collation: they are the table's.
    // An ENUM is ordered by its list, not as text.
    w.Run("create or replace table collation_shown (czech varchar(10) collate utf8mb4_czech_ci, "
          "plain varchar(10) collate utf8mb4_unicode_ci, size enum('small', 'large')); "
          "insert into collation_shown values ('chata', 'chata', 'small'), ('hrad', 'hrad', 'large'), "
          "('cesta', 'cesta', 'small'), ('Ida', 'Ida', 'large')");
    w.Run("select * from collation_shown");
    ASSERT_EQ(w.notebook->GetGrids().size(), 1u);
    wxGrid* grid = w.notebook->GetGrids()[0];
    auto* pane = dynamic_cast<ResultGridPane*>(grid->GetParent());
    ASSERT_NE(pane, nullptr);
    auto settle = [&] {
        EXPECT_TRUE(WaitUntil([pane] { return !pane->Working(); }, 30000));
        RunPendingEvents(20);
    };
    pane->ClickColumnLabel(0);
    settle();
    EXPECT_EQ(pane->SortColumn(), -1);
    EXPECT_FALSE(grid->IsSortingBy(0));
    EXPECT_TRUE(pane->StateText()->GetLabel().StartsWith("Not sorted: utf8mb4_czech_ci joins letters"));
    // The server's order stays.
    EXPECT_EQ(grid->GetCellValue(0, 0), "chata");
    EXPECT_EQ(grid->GetCellValue(3, 0), "Ida");
    SaveScreenshot("results_sort_notice");
    pane->ClickColumnLabel(1);
    settle();
    EXPECT_EQ(pane->SortColumn(), 1);
    EXPECT_EQ(pane->StateText()->GetLabel(), "");
    EXPECT_EQ(grid->GetCellValue(0, 1), "cesta");
    EXPECT_EQ(grid->GetCellValue(1, 1), "chata");
    EXPECT_EQ(grid->GetCellValue(3, 1), "Ida");
    pane->ClickColumnLabel(2);
    settle();
    EXPECT_EQ(pane->SortColumn(), -1);
    EXPECT_TRUE(pane->StateText()->GetLabel().StartsWith("Not sorted: ENUM and SET"));
    EXPECT_EQ(grid->GetCellValue(0, 2), "small");
    w.Run("drop table collation_shown");
}

}  // namespace
