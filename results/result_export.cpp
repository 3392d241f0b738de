#include "results/result_export.h"

#include <wx/grid.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "results/result_grid_pane.h"
#include "results/result_grid_table.h"
#include "results/result_notebook.h"
#include "ui/file_dialogs.h"
#include "ui/safe_file_writer.h"

namespace {

void AppendUtf8(std::string& line, const wxString& text)
{
    // The buffer may point into the string's own cache: keep the string alive.
    const wxScopedCharBuffer bytes = text.utf8_str();
    // The length is passed along, so a NUL character inside the text does not cut the value short.
    line.append(bytes.data(), bytes.length());
}

// A value's text in UTF-8; a value that does not convert goes out as its
// bytes, as they are.
void AppendValue(std::string& line, const ResultPage& page, std::size_t slot)
{
    if (!page.CellConverts(slot)) {
        const CellBytes bytes = page.cells->Bytes(slot);
        line.append(bytes.data, bytes.size);
        return;
    }
    AppendUtf8(line, page.Cell(slot));
}

// False, too, when the page has no cells or the slot is past their end; only a slot that exists
// and holds a null pointer counts as NULL.
bool IsNull(const ResultPage& page, std::size_t slot)
{
    return page.cells && slot < page.cells->SlotCount() && page.cells->At(slot) == nullptr;
}

}  // namespace

std::string ExportLine(const ResultPage& page, int row)
{
    std::string line;
    // Slots run row by row: in a page of 3 columns, row 2 starts at slot 6. The cast comes before
    // the multiplication so that a large page does not overflow int.
    const std::size_t first = static_cast<std::size_t>(row) * page.cols;
    for (int c = 0; c < page.cols; ++c) {
        AppendValue(line, page, first + c);
        line += c + 1 < page.cols ? '\t' : '\n';
    }
    return line;
}

std::string CsvLine(const ResultPage& page, int row)
{
    std::string line;
    const std::size_t first = static_cast<std::size_t>(row) * page.cols;
    for (int c = 0; c < page.cols; ++c) {
        // The comma goes out before the NULL test, so a NULL still holds its place: a, NULL, b
        // becomes "a",,"b".
        if (c > 0)
            line += ',';
        if (IsNull(page, first + c))
            continue;
        std::string field;
        AppendValue(field, page, first + c);
        line += '"';
        // A value a"b becomes "a""b". In UTF-8 the quote's byte is never part of a longer
        // character, so single bytes can be compared.
        for (char ch : field) {
            if (ch == '"')
                line += '"';
            line += ch;
        }
        line += '"';
    }
    line += "\r\n";
    return line;
}

void WriteResultFile(ResultNotebook* resultNotebook, const wxString& path, ExportFormat format)
{
    const ResultPageArray pages = resultNotebook->GetPages();
    if (pages.size() != 1)
        return;
    const ResultPage& page = *pages.front();

    SafeFileWriter file;
    if (!file.Open(path)) {
        wxLogError("can't open file '%s' (%s)", path, file.Error());
        return;
    }
    constexpr std::size_t chunk = 1 << 20;
    std::string buffer;
    buffer.reserve(chunk + 4096);
    bool written = true;
    // The rows as the grid shows them: its sort and filter.
    const ResultGridTable* shown = nullptr;
    for (wxGrid* grid : resultNotebook->GetGrids()) {
        // An editable grid shows the edits' table; its pane keeps the order.
        auto* pane = dynamic_cast<ResultGridPane*>(grid->GetParent());
        const ResultGridTable* table = pane ? pane->Table() : dynamic_cast<const ResultGridTable*>(grid->GetTable());
        if (table && table->Page() == &page)
            shown = table;
    }
    const int rows = shown && shown->Order() ? static_cast<int>(shown->Order()->size()) : page.rows;
    // The tab-separated file has data rows only; CSV starts with the column names.
    if (format == ExportFormat::Csv && page.cols > 0)
        buffer += CsvLine(page, 0);
    for (int i = 0; i < rows && written; ++i) {
        const int row = (shown && shown->Order() ? shown->PageRow(i) : i) + 1;
        buffer += format == ExportFormat::Csv ? CsvLine(page, row) : ExportLine(page, row);
        if (buffer.size() >= chunk) {
            written = file.Write(buffer.data(), buffer.size());
            buffer.clear();
        }
    }
    if (written && !buffer.empty())
        written = file.Write(buffer.data(), buffer.size());
    if (!written || !file.Commit())
        wxLogError("can't write file '%s' (%s)", path, file.Error());
}

wxString NothingToExport(std::size_t resultCount)
{
    if (resultCount == 0)
        return "There is no result to export: run a query into the grid first.";
    return wxString::Format("The last run gave %zu results; only the result of a run with exactly "
                            "one result can be exported.",
                            resultCount);
}

void ExportResultWithDialog(wxWindow* parent, ResultNotebook* resultNotebook)
{
    // Said before a file is asked for: otherwise the file would be chosen,
    // its replacement confirmed, and nothing written.
    const std::size_t resultCount = resultNotebook->GetPages().size();
    if (resultCount != 1) {
        wxMessageBox(NothingToExport(resultCount), "Export Result", wxOK | wxICON_INFORMATION,
                     nullptr);
        return;
    }
    const FileChoice choice = AskFileToSave(parent, "Save file",
                                            "Tab-separated text (*)|*|CSV, comma-separated values (*.csv)|*.csv");
    if (!choice.Chosen())
        return;
    WriteResultFile(resultNotebook, choice.path, choice.type == 1 ? ExportFormat::Csv : ExportFormat::TabSeparated);
}
