#include "results/result_export.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/file.h>
#include <wx/log.h>

#include "results/result_notebook.h"

std::string ExportLine(const ResultPage& page, int row)
{
    std::string line;
    const std::size_t first = static_cast<std::size_t>(row) * page.cols;
    for (int c = 0; c < page.cols; ++c) {
        // The buffer may point into the string's own cache: keep the string alive.
        const wxString text = page.Cell(first + c);
        const wxScopedCharBuffer bytes = text.utf8_str();
        line.append(bytes.data(), bytes.length());
        line += c + 1 < page.cols ? '\t' : '\n';
    }
    return line;
}

void WriteResultFile(ResultNotebook* resultNotebook, const wxString& path)
{
    const ResultPageArray pages = resultNotebook->GetPages();
    if (pages.size() != 1)
        return;
    const ResultPage& page = *pages.front();

    // Written beside the target and renamed over it when complete, so a
    // failed write never leaves a half-written file.
    wxTempFile file;
    if (!file.Open(path)) {
        // The toolkit's own report does not say which file it was.
        wxLogError("can't open file '%s'", path);
        return;
    }
    constexpr std::size_t chunk = 1 << 20;
    std::string buffer;
    buffer.reserve(chunk + 4096);
    bool written = true;
    for (int row = 1; row <= page.rows && written; ++row) {
        buffer += ExportLine(page, row);
        if (buffer.size() >= chunk) {
            written = file.Write(buffer.data(), buffer.size());
            buffer.clear();
        }
    }
    if (written && !buffer.empty())
        written = file.Write(buffer.data(), buffer.size());
    if (written)
        file.Commit();
    else
        file.Discard();
}

void ExportResultWithDialog(wxWindow* parent, ResultNotebook* resultNotebook)
{
    wxFileDialog dialog(parent, "Save file", wxString(), wxString(), "Any file (*)|*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    // GetPath() comes back empty on GTK when the dialog is answered without
    // being shown; directory and file name are always right.
    const wxString path = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
    WriteResultFile(resultNotebook, path);
}
