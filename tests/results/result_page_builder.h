/*
 * Builds ResultPage objects in memory, without a server, for tests of code that reads pages. Row
 * sets go row by row through RowChunk into a CellStore, status pages get just a kind and a
 * message, and small helpers make the converter a row set is given for its bytes.
 */
#pragma once

// Row-set pages made directly from byte values, as the connection layer would
// hold them, for the plain text functions' tables of cases.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "results/result_page.h"

using ByteRow = std::vector<std::optional<std::string>>;

// Each row needs one value per name, because the chunk is told only cols and not how long the
// arrays are.
inline std::shared_ptr<const ResultPage> RowSetPage(const std::vector<std::string>& names,
                                                    const std::vector<ByteRow>& rows,
                                                    std::shared_ptr<const wxMBConv> conv)
{
    const int cols = static_cast<int>(names.size());
    auto store = std::make_shared<CellStore>(names);
    // Two rows a chunk, so that lookups cross chunks as streamed row sets do.
    std::shared_ptr<RowChunk> chunk;
    for (const ByteRow& row : rows) {
        std::vector<const char*> values;
        std::vector<unsigned long> lengths;
        for (const auto& value : row) {
            // nullopt becomes a null pointer, while an empty string keeps a valid pointer with
            // length 0, so NULL and '' stay distinct.
            values.push_back(value ? value->data() : nullptr);
            lengths.push_back(value ? static_cast<unsigned long>(value->size()) : 0);
        }
        const std::size_t rowBytes = RowChunk::RowBytes(cols, values.data(), lengths.data());
        if (!chunk || chunk->Rows() == 2 || !chunk->Fits(rowBytes)) {
            if (chunk)
                store->Append(chunk);
            // A row of more than 65536 bytes gets a chunk of its own size: 70000 bytes ask for
            // 70000.
            chunk = std::make_shared<RowChunk>(cols, std::max<std::size_t>(1 << 16, rowBytes));
        }
        chunk->AddRow(values.data(), lengths.data());
    }
    // The last chunk is still open here: five rows give chunks of 2, 2 and 1, and no rows give
    // none.
    if (chunk)
        store->Append(chunk);
    auto page = std::make_shared<ResultPage>();
    page->cols = cols;
    page->rows = static_cast<int>(rows.size());
    page->cells = store;
    page->conv = std::move(conv);
    page->message = RowSetMessage(page->rows);
    return page;
}

inline std::shared_ptr<const ResultPage> StatusPage(int kind, const wxString& message)
{
    auto page = std::make_shared<ResultPage>();
    page->kind = kind;
    page->message = message;
    return page;
}

inline std::shared_ptr<const wxMBConv> SystemConv()
{
    return std::make_shared<wxCSConv>(wxFONTENCODING_SYSTEM);
}
inline std::shared_ptr<const wxMBConv> GbkConv()
{
    return std::make_shared<wxCSConv>("GBK");
}
inline std::shared_ptr<const wxMBConv> Utf8Conv()
{
    return std::make_shared<wxCSConv>(wxFONTENCODING_UTF8);
}
