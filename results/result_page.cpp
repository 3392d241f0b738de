#include "results/result_page.h"

#include "db/active_conv.h"

std::size_t ResultPage::CellCount() const
{
    return cells ? cells->SlotCount() : 0;
}

wxString ResultPage::Cell(std::size_t slot) const
{
    if (!cells || slot >= cells->SlotCount())
        return wxString();
    const char* bytes = cells->At(slot);
    if (!bytes)
        return "NULL";
    return FromServerBytes(bytes, conv ? *conv : ActiveConv());
}

wxString RowSetMessage(int rows)
{
    return wxString::Format("\n%d rows in set\n", rows);
}

wxString ErrorMessage(int errorNo, const wxString& text)
{
    return wxString::Format("\nError %d: ", errorNo) + text + "\n";
}

wxString StatusMessage(const ResultNode& node, const wxMBConv& conv)
{
    // An info line (INSERT of several rows, LOAD DATA...) is shown as the
    // server wrote it, with no line break after it.
    if (node.text)
        return "\n" + FromServerBytes(node.text->c_str(), conv);
    // Only the low 32 bits of the count are shown.
    return wxString::Format("\nQuery OK, %d rows affected\n", static_cast<int>(node.affected));
}

RunPages BuildResultPages(const QueryBatch& batch, std::shared_ptr<const wxMBConv> conv)
{
    RunPages run;
    for (const ResultNode* node = batch.head; node; node = node->next) {
        auto page = std::make_shared<ResultPage>();
        page->conv = conv;
        switch (node->kind) {
        case ResultRowSet:
            page->kind = ResultRowSet;
            page->rows = node->rows;
            page->cols = node->cols;
            page->cells = node->cells;
            page->message = RowSetMessage(static_cast<int>(node->affected));
            ++run.rowSetCount;
            break;
        case ResultError:
            page->kind = ResultError;
            page->message =
                ErrorMessage(node->errorNo, FromServerBytes(node->text ? node->text->c_str() : nullptr, *conv));
            run.errorNo = node->errorNo;
            break;
        default:
            page->kind = ResultStatus;
            page->message = StatusMessage(*node, *conv);
            break;
        }
        run.pages.push_back(std::move(page));
    }
    return run;
}
