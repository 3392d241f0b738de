#include "db/query_batch.h"

#include <cstdlib>
#include <cstring>

#include <mysql.h>

#include "db/active_conv.h"

CellStore::CellStore(int rows, int cols, std::size_t textBytes)
    : rows(rows), cols(cols), offsets(static_cast<std::size_t>(rows + 1) * cols, nullOffset)
{
    text.resize(textBytes);
}

const char* CellStore::At(std::size_t slot) const
{
    if (slot >= offsets.size() || offsets[slot] == nullOffset)
        return nullptr;
    return text.data() + offsets[slot];
}

void CellStore::Set(std::size_t slot, const char* bytes, std::size_t length)
{
    // Values are kept as the NUL-terminated text of their bytes: a value that
    // holds a zero byte reads up to it.
    if (used + length + 1 > text.size())
        text.resize(used + length + 1);
    offsets[slot] = used;
    if (length)
        std::memcpy(text.data() + used, bytes, length);
    text[used + length] = '\0';
    used += length + 1;
}

void CellStore::SetNull(std::size_t slot)
{
    offsets[slot] = nullOffset;
}

namespace {

// Copies a stored result into one cell block: a first pass sums the text
// sizes so the block is allocated once at its final size.
std::shared_ptr<const CellStore> CopyRows(MYSQL_RES* result, int rows, int cols)
{
    MYSQL_FIELD* fields = mysql_fetch_fields(result);
    std::size_t bytes = 0;
    for (int c = 0; c < cols; ++c)
        bytes += std::strlen(fields[c].name) + 1;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        unsigned long* lengths = mysql_fetch_lengths(result);
        for (int c = 0; c < cols; ++c)
            if (row[c])
                bytes += lengths[c] + 1;
    }
    mysql_data_seek(result, 0);

    auto store = std::make_shared<CellStore>(rows, cols, bytes);
    for (int c = 0; c < cols; ++c)
        store->Set(c, fields[c].name, std::strlen(fields[c].name));
    std::size_t slot = cols;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        unsigned long* lengths = mysql_fetch_lengths(result);
        for (int c = 0; c < cols; ++c, ++slot) {
            if (row[c])
                store->Set(slot, row[c], lengths[c]);
            else
                store->SetNull(slot);
        }
    }
    return store;
}

}  // namespace

QueryBatch* RunBatch(MYSQL* handle, const char* sql)
{
    auto* batch = new QueryBatch;
    // The result of the query is not examined: a failure shows up as the
    // first node's error.
    mysql_real_query(handle, sql, std::strlen(sql));
    ResultNode* last = nullptr;
    for (;;) {
        MYSQL_RES* result = mysql_store_result(handle);
        auto* node = new ResultNode;
        if (last)
            last->next = node;
        else
            batch->head = node;
        last = node;
        if (result) {
            node->rows = static_cast<int>(mysql_num_rows(result));
            node->affected = node->rows;
            node->cols = static_cast<int>(mysql_num_fields(result));
            node->cells = CopyRows(result, node->rows, node->cols);
            node->kind = ResultRowSet;
        } else {
            MakeStatusNode(handle, node);
        }
        ++batch->count;
        if (result)
            mysql_free_result(result);
        // 0: another result follows; -1: no more; above 0: the next statement
        // failed and its error stays in the handle.
        if (mysql_next_result(handle) != 0)
            break;
    }
    return batch;
}

ResultNode* MakeStatusNode(MYSQL* handle, ResultNode* node)
{
    if (!node)
        node = new ResultNode;
    node->text.reset();
    node->next = nullptr;
    node->cells.reset();
    if (unsigned int error = mysql_errno(handle)) {
        node->kind = ResultError;
        node->errorNo = static_cast<int>(error);
        node->text = std::string(mysql_error(handle));
    } else {
        node->kind = ResultStatus;
        if (const char* info = mysql_info(handle))
            node->text = std::string(info);
        else
            node->affected = static_cast<long long>(mysql_affected_rows(handle));
    }
    return node;
}

void FreeNode(ResultNode* node)
{
    delete node;
}

void FreeBatch(QueryBatch* batch)
{
    if (!batch)
        return;
    ResultNode* node = batch->head;
    while (node) {
        ResultNode* next = node->next;
        FreeNode(node);
        node = next;
    }
    delete batch;
}

double ServerVersionFromText(const char* versionText)
{
    // atof stops at the second point: "5.0.67" is 5.0.
    return versionText ? std::atof(versionText) : 0.0;
}

double ServerVersion(MYSQL* handle)
{
    return ServerVersionFromText(handle->server_version);
}

wxString StatusText(MYSQL* handle)
{
    NodePtr node(MakeStatusNode(handle, nullptr));
    return node->text ? FromServerBytes(node->text->c_str()) : wxString();
}
