#include "results/row_order.h"

#include <wctype.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include <wx/strconv.h>

#include "results/collation_weights.h"

namespace {

// Thrown by a comparison once stop is set, and caught where the sort began:
// it never leaves OrderRows.
struct Stopped {};

// Reduces a 64-bit difference to -1, 0 or 1; a plain cast to int could drop the high bits and with
// them the sign.
int Sign(long long value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

int CompareBytes(const char* a, std::size_t aSize, const char* b, std::size_t bSize)
{
    // memcmp compares bytes as unsigned, so 0xE9 comes after 'z'. When the common part is equal
    // the shorter text comes first: "ab" before "abc".
    const int common = std::memcmp(a, b, std::min(aSize, bSize));
    if (common != 0)
        return common < 0 ? -1 : 1;
    return aSize < bSize ? -1 : aSize > bSize ? 1 : 0;
}

// One character of text at p (not past end), advancing p. Bytes that are
// no UTF-8 count as themselves.
char32_t NextCharacter(const unsigned char*& p, const unsigned char* end, TextFold fold)
{
    const unsigned char lead = *p++;
    if (fold != TextFold::Utf8 || lead < 0x80)
        return lead;
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // A stray continuation byte or a sequence cut off by the end consumes just this one byte. Its
    // value moves to 0xDC80 to 0xDCFF, which well-formed UTF-8 does not produce, so it cannot be
    // mistaken for a real character.
    if (more == 0 || end - p < more)
        return 0xDC00 + lead;
    // The mask keeps the payload bits of the lead byte. For 0xC3 0xA9, more is 1 and the mask
    // 0x1F: 0xC3 gives 3, then 3 << 6 | 0x29 is 0xE9.
    char32_t c = lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        // p has not moved past the lead yet, so after a broken sequence the next call starts at
        // the byte right behind it.
        if ((p[i] & 0xC0) != 0x80)
            return 0xDC00 + lead;
        c = c << 6 | (p[i] & 0x3F);
    }
    p += more;
    return c;
}

// The small letter of c for the scripts whose cases pair up simply (Latin,
// Greek, Cyrillic), whatever the process's locale; the locale's own rule
// for the rest.
char32_t LowerCase(char32_t c)
{
    // In these ranges the small letter sits 0x20 higher: 0xC9 becomes 0xE9. 0xD7 is the
    // multiplication sign and 0x3A2 is unassigned, so both stay out.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    // Here capital and small letter are neighbours with the capital on the even number; in the
    // ranges of the next test it is on the odd one.
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && c % 2 == 0)
        return c + 1;
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1)
        return c + 1;
    // The small letter of this capital lies back in the Latin-1 block, so no neighbour rule
    // reaches it.
    if (c == 0x178)
        return 0xFF;
    if (c < 0x250)
        return c;
    return static_cast<char32_t>(towlower(static_cast<wint_t>(c)));
}

// Folds one character to exactly one character, which lets ContainsFolded match a folded needle
// position by position. ASCII is folded under all three settings; the setting decides only what
// happens from 0x80 up.
char32_t FoldCharacter(char32_t c, TextFold fold)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (fold == TextFold::Ascii || (fold == TextFold::Latin1 && c > 0xFF))
        return c;
    return LowerCase(c);
}

// A decimal text taken apart: sign, integer digits without leading zeros,
// fraction digits without trailing zeros.
struct DecimalParts {
    bool negative = false;
    // Both pointers lead into the text that was split, so the parts are valid only as long as that
    // text.
    const char* whole = nullptr;
    std::size_t wholeSize = 0;
    const char* fraction = nullptr;
    std::size_t fractionSize = 0;
};

// Fills parts and returns whether the whole text was a plain decimal. "-007.50" gives negative,
// whole "7" and fraction "5"; "1e5" stops at the 'e' and returns false, as does an empty text.
bool SplitDecimal(const char* text, std::size_t size, DecimalParts* parts)
{
    const char* p = text;
    const char* end = text + size;
    if (p < end && (*p == '-' || *p == '+'))
        parts->negative = *p++ == '-';
    while (p < end && *p == '0')
        ++p;
    parts->whole = p;
    while (p < end && *p >= '0' && *p <= '9')
        ++p;
    parts->wholeSize = static_cast<std::size_t>(p - parts->whole);
    parts->fraction = p;
    if (p < end && *p == '.') {
        parts->fraction = ++p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        parts->fractionSize = static_cast<std::size_t>(p - parts->fraction);
        while (parts->fractionSize > 0 && parts->fraction[parts->fractionSize - 1] == '0')
            --parts->fractionSize;
    }
    if (parts->wholeSize == 0 && parts->fractionSize == 0)
        parts->negative = false;  // -0 is 0
    return p == end && size > 0;
}

int CompareMagnitude(const DecimalParts& a, const DecimalParts& b)
{
    // With leading zeros gone, more integer digits mean a larger number: 100 is above 99 before a
    // digit is looked at. With equal lengths, digit order is number order. Fractions compare from
    // the left, so .5 comes before .51.
    if (a.wholeSize != b.wholeSize)
        return a.wholeSize < b.wholeSize ? -1 : 1;
    if (int whole = std::memcmp(a.whole, b.whole, a.wholeSize))
        return whole < 0 ? -1 : 1;
    return CompareBytes(a.fraction, a.fractionSize, b.fraction, b.fractionSize);
}

// Sort keys as unsigned numbers in the values' order.
std::uint64_t SignedKey(long long value)
{
    // Flipping the top bit moves negative numbers below the others: -1 becomes 0x7FFFFFFFFFFFFFFF
    // and 0 becomes 0x8000000000000000.
    return static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << 63);
}

std::uint64_t DoubleKey(double value)
{
    if (value == 0)
        value = 0;  // -0 is 0
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Bit patterns of positive doubles already rise with the value and only need to go above the
    // negatives. Those of negative doubles rise with the magnitude, so they are inverted: -2.0
    // gets 0x3FFF... and -1.0 gets 0x400F..., in the right order.
    return (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
}

// The number key of a value of a numeric or TIME column; false when the text
// does not parse (the column is then compared as text of numbers).
bool NumberKey(const CellBytes& cell, const ColumnFacts& column, std::uint64_t* key)
{
    const char* begin = cell.data;
    const char* end = cell.data + cell.size;
    switch (column.kind) {
    case ValueKind::Integer:
        if (column.isUnsigned) {
            std::uint64_t value = 0;
            const auto parsed = std::from_chars(begin, end, value);
            *key = value;
            // The number must fit and take up the whole text; a value with anything behind the
            // digits has no key.
            return parsed.ec == std::errc() && parsed.ptr == end;
        } else {
            long long value = 0;
            const auto parsed = std::from_chars(begin, end, value);
            *key = SignedKey(value);
            return parsed.ec == std::errc() && parsed.ptr == end;
        }
    case ValueKind::Float: {
        double value = 0;
        const auto parsed = std::from_chars(begin, end, value);
        *key = DoubleKey(value);
        // Infinities and NaN parse too, but are turned away so that they go through the text
        // comparison.
        return parsed.ec == std::errc() && parsed.ptr == end && std::isfinite(value);
    }
    case ValueKind::Time:
        *key = SignedKey(TimeMicroseconds(cell.data, cell.size));
        return true;
    default:
        return false;
    }
}

// Where each chunk's rows begin, to find a row's chunk.
class RowFinder {
public:
    // Keeps a reference to the store's chunk list, so the store must outlive the finder.
    explicit RowFinder(const CellStore& store) : chunks(store.Chunks())
    {
        int first = 0;
        for (const auto& chunk : chunks) {
            firstRows.push_back(first);
            first += chunk->Rows();
        }
    }
    std::pair<const RowChunk*, int> Find(int row) const
    {
        // The chunk wanted is the one before the first that begins after row. With beginnings 0,
        // 100 and 250, row 100 stops at 250 and yields chunk 1, row 0 in it. An empty chunk shares
        // its beginning with the next one, and the later of the two is picked. The row must lie in
        // the store.
        const auto after = std::upper_bound(firstRows.begin(), firstRows.end(), row);
        const std::size_t chunk = static_cast<std::size_t>(after - firstRows.begin()) - 1;
        return {chunks[chunk].get(), row - firstRows[chunk]};
    }

private:
    const std::vector<std::shared_ptr<const RowChunk>>& chunks;
    std::vector<int> firstRows;
};

// The cells of one column, rows 0 to rows - 1, walking the chunks in order.
std::vector<CellBytes> ColumnCells(const CellStore& store, int rows, int col)
{
    std::vector<CellBytes> cells;
    cells.reserve(static_cast<std::size_t>(rows));
    for (const auto& chunk : store.Chunks()) {
        // The cells describe bytes held by the chunks, so the store has to stay alive while they
        // are in use. The count stops at rows even if the store holds more.
        for (int r = 0; r < chunk->Rows() && static_cast<int>(cells.size()) < rows; ++r)
            cells.push_back(chunk->Cell(r, col));
    }
    return cells;
}

// Shared by the sort and the filter to report how far they are and to notice a stop. Step can
// throw Stopped, even from inside a sort's comparison, so callers must hold nothing that needs a
// manual clean-up.
class Progress {
public:
    Progress(const std::atomic<bool>& stop, std::atomic<int>* progress, double expected)
        : stop(stop), progress(progress), expected(expected > 1 ? expected : 1)
    {
    }
    // Counts one step; every so many it looks at stop and shows how far.
    void Step()
    {
        // Only one step in 65536 goes on to the atomics, which keeps the cost of a comparison low.
        // Shorter work never gets there; OrderRows checks stop itself between its phases.
        if ((++steps & 0xFFFF) != 0)
            return;
        if (stop.load(std::memory_order_relaxed))
            throw Stopped{};
        // The expected count is an estimate, so the share is capped at 1 and cannot run past the
        // phase's span.
        if (progress)
            *progress = base + static_cast<int>(std::min(1.0, steps / expected) * span);
    }
    // Starts a new stretch of the scale, from to from + width, and counts its steps from zero. At
    // least one step is expected, which rules out a division by zero.
    void Phase(int from, int width, double steps)
    {
        base = from;
        span = width;
        expected = steps > 1 ? steps : 1;
        this->steps = 0;
        if (progress)
            *progress = from;
    }

private:
    const std::atomic<bool>& stop;
    std::atomic<int>* progress;
    double expected;
    unsigned long long steps = 0;
    int base = 0;
    int span = 1000;
};

// A text or bytes value seen as the bytes whose order is its order, read a
// window at a time from `skip` on, as a big-endian number: a smaller number
// means a value that comes first.
// - A text of a collation whose weights the server gave is its characters'
//   key bytes (CollationOrder), 8 of them a window, past its end a blank's
//   key bytes again and again for a PAD SPACE collation; for a NO PAD one 7
//   of them and the count left, as bytes.
// - A case-blind text of a collation not known is its folded characters in
//   UTF-8 (whose bytes are in the characters' order; one byte a character
//   for a single-byte encoding), 8 of them a window, blanks past its end
//   (the comparison pads the shorter text with blanks).
// - Bytes are 7 of them and, in the last byte, how many are left (8 for more
//   than 7): a value that ends comes before a longer one alike so far.
// `more` says whether the value goes on past the window.
struct KeyPart {
    std::uint64_t key = 0;
    bool more = false;
};

enum class KeyMode { Bytes, Folded, Padded, Unpadded };

std::size_t KeyWindow(KeyMode mode)
{
    return mode == KeyMode::Folded || mode == KeyMode::Padded ? 8 : 7;
}

// One character of text, as the page's encoding gives it. A single-byte
// text is taken as the server's latin1 writes it: Windows-1252, whose bytes
// 0x80 to 0x9F are letters and signs (Š, œ, €) where ISO 8859-1 has none.
char32_t NextCodePoint(const unsigned char*& p, const unsigned char* end, TextFold fold)
{
    static const char16_t windows1252[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (*p < 0x80)
        return *p++;
    if (fold != TextFold::Utf8) {
        const unsigned char byte = *p++;
        return byte < 0xA0 ? windows1252[byte - 0x80] : byte;
    }
    return NextCharacter(p, end, fold);
}

// The key bytes of a text of a known collation from `skip` on, at most `want`
// of them; how many there are up to the text's end comes back in `used`, the
// whole count of its key bytes in `total` when the text ended before.
bool WeightedBytes(const CellBytes& cell, const CollationOrder& order, TextFold fold, std::size_t skip,
                   std::size_t want, unsigned char* key, std::size_t* used, std::size_t* total)
{
    auto p = reinterpret_cast<const unsigned char*>(cell.data);
    const auto end = p + cell.size;
    std::size_t at = 0;
    *used = 0;
    const bool ascii = order.AsciiSingle();
    while (p < end && *used < want) {
        if (ascii && *p < 0x80) {
            if (at++ >= skip)
                key[(*used)++] = order.AsciiKey(*p);
            ++p;
            continue;
        }
        const unsigned char* bytes = nullptr;
        std::size_t size = 0;
        order.KeyOf(NextCodePoint(p, end, fold), &bytes, &size);
        for (std::size_t b = 0; b < size; ++b, ++at)
            if (at >= skip && *used < want)
                key[(*used)++] = bytes[b];
    }
    *total = at;
    // More when a character was cut, or characters are left.
    return at > skip + *used || p < end;
}

KeyPart WeightedKeyAt(const CellBytes& cell, const CollationOrder& order, TextFold fold, std::size_t skip)
{
    unsigned char key[8];
    std::size_t used = 0;
    std::size_t total = 0;
    KeyPart part;
    const bool left = WeightedBytes(cell, order, fold, skip, 8, key, &used, &total);
    if (order.PadSpace()) {
        part.more = left;
        // Past the end: a blank's key, repeated from where the text ended.
        const std::string& blank = order.BlankKey();
        for (std::size_t q = skip + used; used < 8; ++q)
            key[used++] = blank.empty() ? 0 : static_cast<unsigned char>(blank[(q - total) % blank.size()]);
    } else {
        part.more = used > 7;
        std::memset(key + used, 0, 8 - used);
        key[7] = static_cast<unsigned char>(used);
    }
    for (unsigned char byte : key)
        part.key = part.key << 8 | byte;
    return part;
}

KeyPart KeyAt(const CellBytes& cell, KeyMode mode, TextFold fold, std::size_t skip)
{
    unsigned char key[8];
    std::size_t used = 0;
    KeyPart part;
    auto p = reinterpret_cast<const unsigned char*>(cell.data);
    const auto end = p + cell.size;
    if (mode == KeyMode::Bytes) {
        const std::size_t left = cell.size - std::min(skip, cell.size);
        used = std::min<std::size_t>(left, 7);
        std::memcpy(key, p + (cell.size - left), used);
        std::memset(key + used, 0, 7 - used);
        key[7] = static_cast<unsigned char>(std::min<std::size_t>(left, 8));
        part.more = left > 7;
    } else {
        std::size_t at = 0;  // bytes of the folded text so far
        auto put = [&](unsigned char byte) {
            if (at++ >= skip && used < 8)
                key[used++] = byte;
        };
        while (p < end && used < 8) {
            if (*p < 0x80) {
                const unsigned char c = *p++;
                put(c >= 'A' && c <= 'Z' ? c + 32 : c);
                continue;
            }
            const char32_t c = FoldCharacter(NextCharacter(p, end, fold), fold);
            // (A few characters fold to ASCII: the Kelvin sign to k.)
            if (fold != TextFold::Utf8 || c < 0x80) {
                put(static_cast<unsigned char>(c));
            } else if (c < 0x800) {
                put(static_cast<unsigned char>(0xC0 | c >> 6));
                put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
            } else if (c < 0x10000) {
                put(static_cast<unsigned char>(0xE0 | c >> 12));
                put(static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F)));
                put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
            } else {
                put(static_cast<unsigned char>(0xF0 | (c >> 18 & 0x07)));
                put(static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F)));
                put(static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F)));
                put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
            }
        }
        // A character cut at the 8th byte, or anything after it, is more.
        part.more = at > skip + 8 || p < end;
        std::memset(key + used, ' ', 8 - used);
    }
    for (unsigned char byte : key)
        part.key = part.key << 8 | byte;
    return part;
}

// The order of a text column's collation as the server gave it, when the
// rows can be ordered by it; null otherwise (the column is then ordered as
// CompareFolded or by bytes).
std::shared_ptr<const CollationOrder> UsableOrder(const ColumnFacts& column, TextFold fold)
{
    if (column.kind != ValueKind::Text || column.collation.empty() || fold == TextFold::Ascii)
        return nullptr;
    auto order = FindCollationOrder(column.collation);
    return order && order->PerCharacter() ? order : nullptr;
}

// Reads a text's key bytes one at a time.
class KeyStream {
public:
    KeyStream(const CellBytes& cell, const CollationOrder& order, TextFold fold)
        : p(reinterpret_cast<const unsigned char*>(cell.data)), end(p + cell.size), order(order), fold(fold)
    {
    }
    // The next byte, or -1 past the text's end.
    int Next()
    {
        while (at == size) {
            if (p == end)
                return -1;
            order.KeyOf(NextCodePoint(p, end, fold), &bytes, &size);
            at = 0;
        }
        return bytes[at++];
    }

private:
    const unsigned char* p;
    const unsigned char* end;
    const CollationOrder& order;
    TextFold fold;
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
};

int CompareWeighted(const CellBytes& a, const CellBytes& b, const CollationOrder& order, TextFold fold)
{
    KeyStream x(a, order, fold);
    KeyStream y(b, order, fold);
    for (;;) {
        const int p = x.Next();
        const int q = y.Next();
        if (p < 0 && q < 0)
            return 0;
        if (p >= 0 && q >= 0) {
            if (p != q)
                return p < q ? -1 : 1;
            continue;
        }
        // One has ended. Without padding it comes first; with padding the
        // rest of the other is compared with blanks.
        const std::string& blank = order.BlankKey();
        if (!order.PadSpace() || blank.empty())
            return p < 0 ? -1 : 1;
        const int longer = p < 0 ? 1 : -1;
        KeyStream& rest = p < 0 ? y : x;
        std::size_t i = 0;
        for (int c = p < 0 ? q : p; c >= 0; c = rest.Next(), i = (i + 1) % blank.size()) {
            const int pad = static_cast<unsigned char>(blank[i]);
            if (c != pad)
                return c > pad ? longer : -longer;
        }
        return 0;
    }
}

// The order of two values as CompareCells gives it, but for text of a
// collation whose weights are not used.
int CompareUnweighted(const CellBytes& a, const CellBytes& b, const ColumnFacts& column, TextFold fold);

// With the weights the sort began with (null: none), whatever was read since.
int CompareValues(const CellBytes& a, const CellBytes& b, const ColumnFacts& column, const CollationOrder* order,
                  TextFold fold)
{
    if (order && !a.IsNull() && !b.IsNull())
        return CompareWeighted(a, b, *order, fold);
    return CompareUnweighted(a, b, column, fold);
}

// A row with 8 bytes of its key, 12 bytes in all (two halves keep it free of
// padding).
struct KeyedRow {
    std::uint32_t high;
    std::uint32_t low;
    std::uint32_t row;
    void SetKey(std::uint64_t key)
    {
        high = static_cast<std::uint32_t>(key >> 32);
        low = static_cast<std::uint32_t>(key);
    }
    bool SameKey(const KeyedRow& other) const { return high == other.high && low == other.low; }
};

// After this many windows, rows still alike are compared whole.
constexpr int keyRounds = 8;

class PrefixSort {
public:
    PrefixSort(const CellStore& store, int col, const ColumnFacts& column, const CollationOrder* weights,
               bool descending, TextFold fold, Progress& progress)
        : finder(store), col(col), column(column), weights(weights), descending(descending), fold(fold),
          progress(progress),
          mode(weights                                      ? (weights->PadSpace() ? KeyMode::Padded : KeyMode::Unpadded)
               : column.kind == ValueKind::Text && column.ignoresCase ? KeyMode::Folded
                                                                      : KeyMode::Bytes)
    {
    }

    std::vector<std::uint32_t> Sort(const CellStore& store, int rows)
    {
        std::vector<std::uint32_t> nulls;
        std::vector<KeyedRow> keyed;
        keyed.reserve(static_cast<std::size_t>(rows));
        progress.Phase(0, 100, rows);
        std::uint32_t row = 0;
        for (const auto& chunk : store.Chunks()) {
            for (int r = 0; r < chunk->Rows() && row < static_cast<std::uint32_t>(rows); ++r, ++row) {
                progress.Step();
                const CellBytes cell = chunk->Cell(r, col);
                if (cell.IsNull()) {
                    nulls.push_back(row);
                    continue;
                }
                keyed.push_back({0, 0, row});
                keyed.back().SetKey(Directed(Key(cell, 0).key));
            }
        }
        const double n = static_cast<double>(keyed.size());
        progress.Phase(100, 890, n * std::log2(n + 2) * 1.5);
        SortByKey(keyed.begin(), keyed.end());
        Refine(keyed.begin(), keyed.end(), 0);

        std::vector<std::uint32_t> order;
        const std::size_t total = nulls.size() + keyed.size();
        // NULL is the smallest value: first going up, last going down.
        if (!descending)
            order = std::move(nulls);
        order.reserve(total);
        for (const KeyedRow& k : keyed)
            order.push_back(k.row);
        if (descending)
            order.insert(order.end(), nulls.begin(), nulls.end());
        return order;
    }

private:
    using Iter = std::vector<KeyedRow>::iterator;

    std::uint64_t Directed(std::uint64_t key) const { return descending ? ~key : key; }

    CellBytes CellOf(std::uint32_t row) const
    {
        const auto [chunk, inChunk] = finder.Find(static_cast<int>(row));
        return chunk->Cell(inChunk, col);
    }

    void SortByKey(Iter begin, Iter end)
    {
        std::sort(begin, end, [this](const KeyedRow& a, const KeyedRow& b) {
            progress.Step();
            if (a.high != b.high)
                return a.high < b.high;
            if (a.low != b.low)
                return a.low < b.low;
            return a.row < b.row;
        });
    }

    // Orders each run of rows alike in their key bytes [depth, depth + 8),
    // [begin, end) being sorted by those already.
    void Refine(Iter begin, Iter end, std::size_t depth)
    {
        for (Iter run = begin; run != end;) {
            Iter runEnd = run + 1;
            while (runEnd != end && runEnd->SameKey(*run))
                ++runEnd;
            if (runEnd - run > 1)
                RefineRun(run, runEnd, depth);
            run = runEnd;
        }
    }

    void RefineRun(Iter begin, Iter end, std::size_t depth)
    {
        const std::size_t next = depth + KeyWindow(mode);
        if (next >= keyRounds * KeyWindow(mode)) {
            // Alike this far: the values decide, then the row numbers.
            std::sort(begin, end, [this](const KeyedRow& a, const KeyedRow& b) {
                progress.Step();
                if (const int order = CompareValues(CellOf(a.row), CellOf(b.row), column, weights, fold))
                    return descending ? order > 0 : order < 0;
                return a.row < b.row;
            });
            return;
        }
        bool more = false;
        for (Iter k = begin; k != end; ++k) {
            progress.Step();
            const KeyPart part = Key(CellOf(k->row), next);
            k->SetKey(Directed(part.key));
            more = more || part.more;
        }
        SortByKey(begin, end);
        // When no value goes past this window, the rows alike in it are equal.
        if (more)
            Refine(begin, end, next);
    }

    const RowFinder finder;
    const int col;
    KeyPart Key(const CellBytes& cell, std::size_t skip) const
    {
        return weights ? WeightedKeyAt(cell, *weights, fold, skip) : KeyAt(cell, mode, fold, skip);
    }

    const ColumnFacts& column;
    const CollationOrder* weights;  // null: a collation not known
    const bool descending;
    const TextFold fold;
    Progress& progress;
    const KeyMode mode;
};

std::vector<std::uint32_t> SortRows(const CellStore& store, int rows, const ColumnFacts& column, int col,
                                    bool descending, TextFold fold, Progress& progress)
{
    if (column.kind == ValueKind::Text || column.kind == ValueKind::Binary || column.kind == ValueKind::Temporal)
        return PrefixSort(store, col, column, UsableOrder(column, fold).get(), descending, fold, progress)
            .Sort(store, rows);
    // Numbers and durations: a key each, then the keys sorted with the row
    // number as the tie-break, which keeps equal values in the server's order.
    if (column.kind == ValueKind::Integer || column.kind == ValueKind::Float || column.kind == ValueKind::Time) {
        std::vector<std::uint32_t> nulls;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
        keyed.reserve(static_cast<std::size_t>(rows));
        bool keysHold = true;
        std::uint32_t row = 0;
        for (const auto& chunk : store.Chunks()) {
            for (int r = 0; keysHold && r < chunk->Rows() && row < static_cast<std::uint32_t>(rows); ++r, ++row) {
                const CellBytes cell = chunk->Cell(r, col);
                std::uint64_t key = 0;
                if (cell.IsNull())
                    nulls.push_back(row);
                else if (NumberKey(cell, column, &key))
                    keyed.emplace_back(descending ? ~key : key, row);
                else
                    keysHold = false;
            }
        }
        if (keysHold) {
            const double n = static_cast<double>(keyed.size());
            progress.Phase(0, 990, n * std::log2(n + 2) * 1.2);
            std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
                progress.Step();
                return a < b;
            });
            std::vector<std::uint32_t> order;
            const std::size_t total = nulls.size() + keyed.size();
            // NULL is the smallest value: first going up, last going down.
            if (!descending)
                order = std::move(nulls);
            order.reserve(total);
            for (const auto& k : keyed)
                order.push_back(k.second);
            if (descending)
                order.insert(order.end(), nulls.begin(), nulls.end());
            return order;
        }
    }

    // Decimals, and numbers that do not all parse: compared as decimal text.
    const std::vector<CellBytes> cells = ColumnCells(store, rows, col);
    std::vector<std::uint32_t> nulls;
    std::vector<std::uint32_t> values;
    values.reserve(cells.size());
    for (std::size_t r = 0; r < cells.size(); ++r)
        (cells[r].IsNull() ? nulls : values).push_back(static_cast<std::uint32_t>(r));
    const double n = static_cast<double>(values.size());
    progress.Phase(0, 990, n * std::log2(n + 2) * 1.2);
    ColumnFacts compared = column;
    if (IsNumberKind(compared.kind))
        compared.kind = ValueKind::Decimal;
    std::stable_sort(values.begin(), values.end(), [&](std::uint32_t a, std::uint32_t b) {
        progress.Step();
        const int order = CompareCells(cells[a], cells[b], compared, fold);
        return descending ? order > 0 : order < 0;
    });
    // NULL is the smallest value: first going up, last going down.
    if (descending) {
        values.insert(values.end(), nulls.begin(), nulls.end());
        return values;
    }
    nulls.insert(nulls.end(), values.begin(), values.end());
    return nulls;
}

std::vector<std::uint32_t> FilterRows(const CellStore& store, std::vector<std::uint32_t> order, int cols,
                                      const RowOrderRequest& request, TextFold fold, Progress& progress)
{
    // Folded once here, since it is compared with every cell looked at. Case is ignored in the
    // filter even for columns that sort by bytes.
    const std::u32string needle = FoldText(request.filter.data(), request.filter.size(), fold);
    const RowFinder finder(store);
    // One buffer reused for each row; RowCells fills it, so cols has to be the store's column
    // count.
    std::vector<CellBytes> cells(static_cast<std::size_t>(cols));
    std::size_t kept = 0;
    progress.Phase(990 - static_cast<int>(order.size() ? 490 : 0), 490, static_cast<double>(order.size()));
    for (std::uint32_t row : order) {
        progress.Step();
        const auto [chunk, inChunk] = finder.Find(static_cast<int>(row));
        bool match = false;
        if (request.filterColumn >= 0) {
            const CellBytes cell = chunk->Cell(inChunk, request.filterColumn);
            // A NULL cell never matches, not even a filter reading "null".
            match = !cell.IsNull() && ContainsFolded(cell.data, cell.size, needle, fold);
        } else {
            chunk->RowCells(inChunk, cells.data());
            for (const CellBytes& cell : cells)
                if (!cell.IsNull() && ContainsFolded(cell.data, cell.size, needle, fold)) {
                    match = true;
                    break;
                }
        }
        // Kept rows are packed to the front of the same vector. kept cannot pass the row being
        // read, so nothing unread is overwritten, and the order from the sort survives.
        if (match)
            order[kept++] = row;
    }
    order.resize(kept);
    return order;
}

}  // namespace

TextFold FoldOf(const wxMBConv& conv)
{
    // How the converter writes e with an acute accent tells its family.
    char bytes[8] = {};
    // The length of 1 leaves out the terminating zero, so size counts the bytes of the letter
    // alone. A converter that cannot write it returns a failure value matching neither size below,
    // and only ASCII is folded.
    const std::size_t size = conv.FromWChar(bytes, sizeof bytes, L"\u00e9", 1);
    if (size == 2 && static_cast<unsigned char>(bytes[0]) == 0xC3 && static_cast<unsigned char>(bytes[1]) == 0xA9)
        return TextFold::Utf8;
    if (size == 1 && static_cast<unsigned char>(bytes[0]) == 0xE9)
        return TextFold::Latin1;
    return TextFold::Ascii;
}

int CompareDecimalText(const char* a, std::size_t aSize, const char* b, std::size_t bSize)
{
    DecimalParts first;
    DecimalParts second;
    // If either text is no plain decimal, both are compared as bytes.
    if (!SplitDecimal(a, aSize, &first) || !SplitDecimal(b, bSize, &second))
        return CompareBytes(a, aSize, b, bSize);
    if (first.negative != second.negative)
        return first.negative ? -1 : 1;
    const int magnitude = CompareMagnitude(first, second);
    // Among negative numbers the larger magnitude comes first: 2 is below 10, so the result is
    // turned round and -2 lands after -10.
    return first.negative ? -magnitude : magnitude;
}

// "-01:02:03.5" gives parts 1, 2 and 3, that is 3723 seconds, and micro 500000: -3723500000 in
// all. The sign is taken off first and applied to the total, so it covers minutes, seconds and
// fraction as well.
long long TimeMicroseconds(const char* text, std::size_t size)
{
    const char* p = text;
    const char* end = text + size;
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    long long parts[3] = {0, 0, 0};
    int part = 0;
    for (; p < end && *p != '.'; ++p) {
        if (*p == ':') {
            if (++part > 2)
                break;
        } else if (*p >= '0' && *p <= '9') {
            parts[part] = parts[part] * 10 + (*p - '0');
        }
    }
    long long micro = 0;
    int digits = 0;
    if (p < end && *p == '.')
        for (++p; p < end && digits < 6 && *p >= '0' && *p <= '9'; ++p, ++digits)
            micro = micro * 10 + (*p - '0');
    // Scales a short fraction to six digits: ".5" is read as 5 with one digit and multiplied by 10
    // five times. Digits after the sixth are not read.
    for (; digits < 6; ++digits)
        micro *= 10;
    const long long total = ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000000 + micro;
    return negative ? -total : total;
}

int CompareFolded(const char* a, std::size_t aSize, const char* b, std::size_t bSize, TextFold fold)
{
    auto p = reinterpret_cast<const unsigned char*>(a);
    auto q = reinterpret_cast<const unsigned char*>(b);
    const auto pEnd = p + aSize;
    const auto qEnd = q + bSize;
    // ASCII, most text, folds by itself; the rest goes character by character.
    while (p < pEnd && q < qEnd && *p < 0x80 && *q < 0x80) {
        const unsigned char x = *p >= 'A' && *p <= 'Z' ? *p + 32 : *p;
        const unsigned char y = *q >= 'A' && *q <= 'Z' ? *q + 32 : *q;
        if (x != y)
            return x < y ? -1 : 1;
        ++p;
        ++q;
    }
    while (p < pEnd && q < qEnd) {
        const char32_t x = FoldCharacter(NextCharacter(p, pEnd, fold), fold);
        const char32_t y = FoldCharacter(NextCharacter(q, qEnd, fold), fold);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // The shorter text counts as padded with blanks, as in the server's PAD
    // SPACE collations: trailing blanks do not count, and what follows them
    // compares with a blank (a tab after "a" puts it before "a").
    const int longer = p < pEnd ? 1 : -1;
    auto rest = p < pEnd ? p : q;
    const auto restEnd = p < pEnd ? pEnd : qEnd;
    while (rest < restEnd) {
        const char32_t c = FoldCharacter(NextCharacter(rest, restEnd, fold), fold);
        if (c != ' ')
            return c > ' ' ? longer : -longer;
    }
    return 0;
}

// Gives one element per character, the form ContainsFolded needs; use the same fold for both.
std::u32string FoldText(const char* bytes, std::size_t size, TextFold fold)
{
    std::u32string folded;
    auto p = reinterpret_cast<const unsigned char*>(bytes);
    const auto end = p + size;
    while (p < end)
        folded += FoldCharacter(NextCharacter(p, end, fold), fold);
    return folded;
}

bool ContainsFolded(const char* hay, std::size_t haySize, const std::u32string& needle, TextFold fold)
{
    if (needle.empty())
        return true;
    auto start = reinterpret_cast<const unsigned char*>(hay);
    const auto end = start + haySize;
    const char32_t first = needle[0];
    while (start < end) {
        auto p = start;
        const char32_t c = FoldCharacter(NextCharacter(p, end, fold), fold);
        // The rest of the needle is tried only where its first character fits, and the hay is
        // folded as it is read, so no folded copy of a large cell is made.
        if (c == first) {
            auto q = p;
            std::size_t matched = 1;
            while (matched < needle.size() && q < end &&
                   FoldCharacter(NextCharacter(q, end, fold), fold) == needle[matched])
                ++matched;
            if (matched == needle.size())
                return true;
        }
        // Moves on by a whole character, so a match cannot begin in the middle of a multi-byte
        // one.
        start = p;
    }
    return false;
}

namespace {

int CompareUnweighted(const CellBytes& a, const CellBytes& b, const ColumnFacts& column, TextFold fold)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() == b.IsNull() ? 0 : a.IsNull() ? -1 : 1;
    switch (column.kind) {
    case ValueKind::Integer:
    case ValueKind::Decimal:
        return CompareDecimalText(a.data, a.size, b.data, b.size);
    case ValueKind::Float: {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        if (NumberKey(a, column, &x) && NumberKey(b, column, &y))
            return x < y ? -1 : x > y ? 1 : 0;
        return CompareDecimalText(a.data, a.size, b.data, b.size);
    }
    case ValueKind::Time:
        return Sign(TimeMicroseconds(a.data, a.size) - TimeMicroseconds(b.data, b.size));
    case ValueKind::Text:
        if (column.ignoresCase)
            return CompareFolded(a.data, a.size, b.data, b.size, fold);
        return CompareBytes(a.data, a.size, b.data, b.size);
    case ValueKind::Temporal:
    case ValueKind::Binary:
    default:
        return CompareBytes(a.data, a.size, b.data, b.size);
    }
}

}  // namespace

int CompareCells(const CellBytes& a, const CellBytes& b, const ColumnFacts& column, TextFold fold)
{
    if (const auto order = UsableOrder(column, fold); order && !a.IsNull() && !b.IsNull())
        return CompareWeighted(a, b, *order, fold);
    return CompareUnweighted(a, b, column, fold);
}

std::string SortNotice(const ColumnFacts& column, TextFold fold)
{
    if (column.kind != ValueKind::Text || column.collation.empty())
        return std::string();
    const std::string& name = column.collation;
    if (fold == TextFold::Ascii)
        return "Not sorted: " + name + " text in this encoding";
    const auto order = FindCollationOrder(name);
    if (!order) {
        const std::string failure = CollationOrderFailure(name);
        if (!failure.empty())
            return "Not sorted: no order of " + name + " from the server (" + failure + ")";
        return "Not sorted yet: the order of " + name + " is read when the run ends";
    }
    if (!order->PerCharacter())
        return "Not sorted: " + name + " joins letters (as \"ch\")";
    return std::string();
}

std::optional<std::vector<std::uint32_t>> OrderRows(const CellStore& store, int rows,
                                                    const std::vector<ColumnFacts>& columns, TextFold fold,
                                                    const RowOrderRequest& request, const std::atomic<bool>& stop,
                                                    std::atomic<int>* progress)
{
    // The caller's row count is held to what the store has, so a count too high or negative does
    // no harm.
    rows = std::clamp(rows, 0, store.Rows());
    Progress steps(stop, progress, rows);
    try {
        std::vector<std::uint32_t> order;
        // A sort column outside the store is treated like -1: the rows keep the server's order. A
        // column without known facts gets default ones.
        if (request.sortColumn >= 0 && request.sortColumn < store.Cols()) {
            const ColumnFacts column = static_cast<std::size_t>(request.sortColumn) < columns.size()
                                           ? columns[static_cast<std::size_t>(request.sortColumn)]
                                           : ColumnFacts{};
            order = SortRows(store, rows, column, request.sortColumn, request.descending, fold, steps);
        } else {
            order.resize(static_cast<std::size_t>(rows));
            for (int r = 0; r < rows; ++r)
                order[static_cast<std::size_t>(r)] = static_cast<std::uint32_t>(r);
        }
        // Catches a stop that came in a phase too short for Step to look at the flag.
        if (stop)
            return std::nullopt;
        // An empty filter must skip this step: FilterRows would drop a row whose cells are all
        // NULL, as a NULL does not match even an empty needle.
        if (!request.filter.empty())
            order = FilterRows(store, std::move(order), store.Cols(), request, fold, steps);
        if (stop)
            return std::nullopt;
        if (progress)
            *progress = 1000;
        return order;
    } catch (const Stopped&) {
        // The sort or filter was left midway and its vectors are freed by the unwinding. Running
        // out of memory gives the same empty result, so the caller cannot tell the two apart by
        // it.
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
