/*
 * Packs rows of byte strings into one contiguous block and reads them back by walking length tags.
 * AddRow writes the cells, Seal trims the spare room, and Cell and RowCells decode through
 * ReadTag. TagBytes, ReadTag and AddRow each spell out the same layout, so a change to one has to
 * be made in the others. A chunk either owns its two malloc blocks or points into memory held by
 * keeper, and keeper decides whether rows are taken, room is trimmed and blocks are freed.
 */
#include "db/row_chunk.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Length tags: below shortLimit the tag is the length itself.
constexpr unsigned char shortLimit = 251;
// The three markers start at shortLimit, so a first byte is either a length (0 to 250) or a
// marker, not both.
constexpr unsigned char nullTag = 251;
constexpr unsigned char twoByteTag = 252;
constexpr unsigned char fourByteTag = 253;

// Must agree with what AddRow writes: length 250 takes 1 byte, 251 and 65535 take 3, 65536 takes
// 5.
std::size_t TagBytes(std::size_t length)
{
    if (length < shortLimit)
        return 1;
    return length <= 0xFFFF ? 3 : 5;
}

// Reads the tag at p: the value's start and length; null start for NULL.
const char* ReadTag(const char* p, std::size_t* length)
{
    // Where plain char is signed, tag 252 would read as -4 and pass for a short length, hence the
    // cast.
    const auto tag = static_cast<unsigned char>(*p);
    if (tag < shortLimit) {
        *length = tag;
        return p + 1;
    }
    if (tag == nullTag) {
        *length = 0;
        return nullptr;
    }
    // Lengths are stored low byte first: 300 is 252, 0x2C, 0x01 and reads back as 44 + 256.
    const auto* b = reinterpret_cast<const unsigned char*>(p + 1);
    if (tag == twoByteTag) {
        *length = static_cast<std::size_t>(b[0]) | static_cast<std::size_t>(b[1]) << 8;
        return p + 3;
    }
    *length = static_cast<std::size_t>(b[0]) | static_cast<std::size_t>(b[1]) << 8 |
              static_cast<std::size_t>(b[2]) << 16 | static_cast<std::size_t>(b[3]) << 24;
    return p + 5;
}

// The cell after the one at p.
const char* SkipCell(const char* p)
{
    std::size_t length = 0;
    const char* value = ReadTag(p, &length);
    // A NULL is its tag alone, with no zero byte after it. An empty string is tag 0 plus the zero
    // byte, so its start is not null and the step is two bytes.
    return value ? value + length + 1 : p + 1;
}

template <typename T>
T* Allocate(std::size_t count)
{
    // malloc leaves the pages untouched: room a chunk never uses costs no memory.
    void* block = std::malloc(count ? count * sizeof(T) : 1);
    if (!block)
        throw std::bad_alloc();
    return static_cast<T*>(block);
}

}  // namespace

// Both blocks get their final size here and do not grow later. With 4 columns and 100 bytes there
// is room for 26 row starts, while rows of only NULLs use up the bytes after 25.
RowChunk::RowChunk(int cols, std::size_t byteCapacity)
    : cols(cols < 1 ? 1 : cols), capacity(byteCapacity)
{
    // A row takes at least one byte a column (all NULL).
    rowCapacity = capacity / static_cast<std::size_t>(this->cols) + 1;
    data = Allocate<char>(capacity);
    // The destructor does not run when a constructor throws, so data has to be freed here.
    try {
        rowStarts = Allocate<std::uint32_t>(rowCapacity);
    } catch (...) {
        std::free(data);
        throw;
    }
}

RowChunk::RowChunk(int cols, int rows, const char* cells, std::size_t bytes, const std::uint32_t* rowStarts,
                   std::shared_ptr<const void> keeper)
    : cols(cols < 1 ? 1 : cols), rows(rows), capacity(bytes), used(bytes),
      rowCapacity(static_cast<std::size_t>(rows)),
      // Never written through: a full chunk takes no row (Fits), and Seal
      // leaves kept memory alone.
      data(const_cast<char*>(cells)), rowStarts(const_cast<std::uint32_t*>(rowStarts)),
      keeper(std::move(keeper))
{
}

RowChunk::~RowChunk()
{
    // Kept memory did not come from malloc here; dropping keeper releases this chunk's hold on it.
    if (keeper)
        return;
    std::free(data);
    std::free(rowStarts);
}

std::size_t RowChunk::RowBytes(int cols, const char* const* values, const unsigned long* lengths)
{
    std::size_t bytes = 0;
    for (int c = 0; c < cols; ++c)
        bytes += values[c] ? TagBytes(lengths[c]) + lengths[c] + 1 : 1;
    return bytes;
}

bool RowChunk::Fits(std::size_t rowBytes) const
{
    // The last test keeps offsets within the 32 bits of a row start, however large the capacity.
    return !keeper && used + rowBytes <= capacity && static_cast<std::size_t>(rows) < rowCapacity &&
           used + rowBytes <= 0xFFFFFFFFu;
}

bool RowChunk::AddRow(const char* const* values, const unsigned long* lengths)
{
    // The whole row is measured before anything is written, so a refused row leaves the chunk
    // unchanged.
    if (!Fits(RowBytes(cols, values, lengths)))
        return false;
    rowStarts[rows++] = static_cast<std::uint32_t>(used);
    char* p = data + used;
    for (int c = 0; c < cols; ++c) {
        if (!values[c]) {
            *p++ = static_cast<char>(nullTag);
            continue;
        }
        const std::size_t length = lengths[c];
        if (length < shortLimit) {
            *p++ = static_cast<char>(length);
        } else if (length <= 0xFFFF) {
            *p++ = static_cast<char>(twoByteTag);
            *p++ = static_cast<char>(length & 0xFF);
            *p++ = static_cast<char>(length >> 8 & 0xFF);
        } else {
            *p++ = static_cast<char>(fourByteTag);
            for (int shift = 0; shift < 32; shift += 8)
                *p++ = static_cast<char>(length >> shift & 0xFF);
        }
        if (length)
            std::memcpy(p, values[c], length);
        p += length;
        *p++ = '\0';
    }
    used = static_cast<std::size_t>(p - data);
    return true;
}

void RowChunk::Seal()
{
    if (keeper)
        return;
    // Shrinking in place: nothing is copied.
    if (void* shrunk = std::realloc(data, used ? used : 1))
        data = static_cast<char*>(shrunk);
    // A failed realloc leaves the old block valid, so the pointer changes only on success. The
    // size is kept above 0 because realloc to 0 may free the block.
    if (void* shrunk = std::realloc(rowStarts, (rows ? rows : 1) * sizeof(std::uint32_t)))
        rowStarts = static_cast<std::uint32_t*>(shrunk);
    // With no spare capacity Fits refuses further rows, as a row needs at least one byte.
    capacity = used;
    rowCapacity = static_cast<std::size_t>(rows);
}

CellBytes RowChunk::Cell(int row, int col) const
{
    if (row < 0 || row >= rows || col < 0 || col >= cols)
        return {};
    const char* p = data + rowStarts[row];
    // Only rows have stored offsets, so the cost grows with the column number; RowCells suits
    // reading a whole row.
    for (int c = 0; c < col; ++c)
        p = SkipCell(p);
    std::size_t length = 0;
    const char* value = ReadTag(p, &length);
    return value ? CellBytes{value, length} : CellBytes{};
}

void RowChunk::RowCells(int row, CellBytes* cells) const
{
    if (row < 0 || row >= rows) {
        // The caller's array is filled even for a row out of range, so no cells of an earlier row
        // stay in it.
        for (int c = 0; c < cols; ++c)
            cells[c] = {};
        return;
    }
    const char* p = data + rowStarts[row];
    for (int c = 0; c < cols; ++c) {
        std::size_t length = 0;
        const char* value = ReadTag(p, &length);
        cells[c] = value ? CellBytes{value, length} : CellBytes{};
        p = value ? value + length + 1 : p + 1;
    }
}
