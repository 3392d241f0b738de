#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "db/mysql_fwd.h"

// The cells of one row set: (rows + 1) x cols slots, row-major, row 0 holding
// the column names. All texts live in one immutable block so that a run's pages
// and grid tables can share it instead of copying every cell.
class CellStore {
public:
    CellStore(int rows, int cols, std::size_t textBytes);

    int Rows() const { return rows; }
    int Cols() const { return cols; }
    std::size_t SlotCount() const { return offsets.size(); }

    // The NUL-terminated bytes of a slot, or null for an SQL NULL.
    const char* At(std::size_t slot) const;

    // Filling, used only while the store is built.
    void Set(std::size_t slot, const char* bytes, std::size_t length);
    void SetNull(std::size_t slot);

private:
    static constexpr std::size_t nullOffset = static_cast<std::size_t>(-1);
    int rows;
    int cols;
    std::vector<char> text;
    std::vector<std::size_t> offsets;
    std::size_t used = 0;
};

enum ResultKind { ResultRowSet = 0, ResultStatus = 1, ResultError = 2 };

// One result of a batch.
struct ResultNode {
    std::shared_ptr<const CellStore> cells;  // row sets only
    int rows = 0;
    int cols = 0;
    int kind = ResultRowSet;
    int errorNo = 0;
    long long affected = 0;
    std::optional<std::string> text;  // error text (kind 2) or info text (kind 1)
    ResultNode* next = nullptr;

    // The bytes of a slot (row 0 = column names), null for an SQL NULL.
    const char* Cell(std::size_t slot) const { return cells ? cells->At(slot) : nullptr; }
};

// The results of one SQL text.
struct QueryBatch {
    ResultNode* head = nullptr;
    int count = 0;
};

QueryBatch* RunBatch(MYSQL* handle, const char* sql);
ResultNode* MakeStatusNode(MYSQL* handle, ResultNode* node);
void FreeNode(ResultNode* node);
void FreeBatch(QueryBatch* batch);

struct BatchDeleter {
    void operator()(QueryBatch* batch) const { FreeBatch(batch); }
};
using BatchPtr = std::unique_ptr<QueryBatch, BatchDeleter>;

struct NodeDeleter {
    void operator()(ResultNode* node) const { FreeNode(node); }
};
using NodePtr = std::unique_ptr<ResultNode, NodeDeleter>;

// atof of the server version string: "5.0.67" gives 5.0, "4.1.22" gives 4.1.
double ServerVersion(MYSQL* handle);
double ServerVersionFromText(const char* versionText);

// The last error's text, or the info text, or "", through ActiveConv.
wxString StatusText(MYSQL* handle);
