#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The bytes of one cell: null data for an SQL NULL. The bytes are followed by
// a zero byte, so `data` also reads as a C string (up to a zero byte inside
// the value); `size` is the value's whole length.
struct CellBytes {
    const char* data = nullptr;
    std::size_t size = 0;
    bool IsNull() const { return data == nullptr; }
};

// A run of whole rows of one row set, filled by the thread that reads them and
// never changed once handed on. Each cell is a length tag (one byte for short
// values), its bytes and a zero byte; each row starts at a 4-byte offset. A
// row set of short values costs little more than its text.
class RowChunk {
public:
    // Room for about `byteCapacity` bytes of cells; nothing is touched until used.
    RowChunk(int cols, std::size_t byteCapacity);
    // A complete chunk whose cells and row starts, laid out as a filled
    // chunk's, live in memory that `keeper` keeps (a read-only map of a file).
    RowChunk(int cols, int rows, const char* cells, std::size_t bytes, const std::uint32_t* rowStarts,
             std::shared_ptr<const void> keeper);
    ~RowChunk();
    RowChunk(const RowChunk&) = delete;
    RowChunk& operator=(const RowChunk&) = delete;

    int Rows() const { return rows; }
    int Cols() const { return cols; }
    std::size_t Bytes() const { return used; }
    CellBytes Cell(int row, int col) const;
    // Every cell of a row, in column order, into cells[0..Cols()-1]: one walk
    // along the row instead of one per cell.
    void RowCells(int row, CellBytes* cells) const;
    // The chunk's layout, for copying it elsewhere whole.
    const char* CellData() const { return data; }
    const std::uint32_t* RowStarts() const { return rowStarts; }
    bool Mapped() const { return keeper != nullptr; }

    // The bytes a row of these values takes (lengths[c] for values[c]; a null
    // value is an SQL NULL).
    static std::size_t RowBytes(int cols, const char* const* values, const unsigned long* lengths);
    // Whether a row of rowBytes still fits.
    bool Fits(std::size_t rowBytes) const;
    // Adds a row that fits; returns false (nothing added) when it does not.
    bool AddRow(const char* const* values, const unsigned long* lengths);
    // Gives back the room left unused: the chunk is complete.
    void Seal();

private:
    int cols;
    int rows = 0;
    std::size_t capacity;
    std::size_t used = 0;
    std::size_t rowCapacity;
    char* data = nullptr;
    std::uint32_t* rowStarts = nullptr;
    std::shared_ptr<const void> keeper;  // set when data and rowStarts are not ours
};
