#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/column_facts.h"
#include "db/query_batch.h"

class wxMBConv;

// How text is folded when case does not count: UTF-8 folds every character,
// a single-byte encoding of Latin-1 letters folds those, anything else folds
// ASCII letters only.
enum class TextFold { Utf8, Latin1, Ascii };
TextFold FoldOf(const wxMBConv& conv);

// The order of two values of a column: below 0 when a comes first. An SQL
// NULL comes before every value. Numbers compare as numbers, DATE, DATETIME
// and TIMESTAMP texts in time order, TIME as a signed duration, text by its
// collation (its weights as the server gave them; else case folded for a
// "_ci" collation, else bytes), bytes as bytes (a shorter prefix first).
int CompareCells(const CellBytes& a, const CellBytes& b, const ColumnFacts& column, TextFold fold);

// Pieces of that order, for tests.
int CompareDecimalText(const char* a, std::size_t aSize, const char* b, std::size_t bSize);
// A TIME text ("-838:59:59.000000" to "838:59:59.000000") in microseconds.
long long TimeMicroseconds(const char* text, std::size_t size);
int CompareFolded(const char* a, std::size_t aSize, const char* b, std::size_t bSize, TextFold fold);
// Whether hay holds needle, case folded (needle is folded already: FoldText).
bool ContainsFolded(const char* hay, std::size_t haySize, const std::u32string& needle, TextFold fold);
std::u32string FoldText(const char* bytes, std::size_t size, TextFold fold);

// Text of a collation whose weights the server gave (PrepareCollationOrders)
// is ordered as the server's ORDER BY orders it; without them, as said
// above. Why a sort by this column would not give the server's order, ""
// when it does: a collation whose order was not read (yet), one that orders
// some texts by more than their characters one by one (contractions such as
// "ch"), or text in an encoding that is neither UTF-8 nor Latin-1.
std::string SortNotice(const ColumnFacts& column, TextFold fold);

// Which rows of a row set are shown and in what order.
struct RowOrderRequest {
    int sortColumn = -1;      // -1: the server's order
    bool descending = false;
    std::string filter;       // bytes in the page's encoding; empty keeps every row
    int filterColumn = -1;    // -1: any column
};

// The rows (numbers from 0) of the store's first `rows` rows that the
// request keeps, in its order. Equal values keep the server's order. Asks
// `stop` as it goes and gives up (nothing) once it is set; `progress` goes
// from 0 to 1000. No row data is copied: the index holds row numbers (4
// bytes a row). While it sorts it also holds, a row: 12 bytes for text, dates
// and bytes (8 bytes of the value's key and the row number), 16 for numbers
// (the number and the row number), 20 for decimals (the cell's place).
std::optional<std::vector<std::uint32_t>> OrderRows(const CellStore& store, int rows,
                                                    const std::vector<ColumnFacts>& columns, TextFold fold,
                                                    const RowOrderRequest& request, const std::atomic<bool>& stop,
                                                    std::atomic<int>* progress = nullptr);
