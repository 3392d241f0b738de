/*
 * Keeps the first 256 KiB of the file in memory and shows how they read with the chosen separator
 * and header setting. The constructor builds the controls, then Reparse fills the preview and the
 * column choices, and runs again whenever the separator or the header box changes. The getters
 * read the controls directly, so the caller gets what is selected at that moment. Two orders tie
 * the parts together: columnChoices runs parallel to tableColumns, and entry 0 of each choice
 * means not imported, which shifts file columns up by one.
 */
#include "import/csv_import_dlg.h"

#include <fstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "import/csv_import.h"

namespace {

// Enough of the file for the preview's rows, unless they are huge.
constexpr std::size_t headBytes = 256 * 1024;

// In the order of the entries of the separator choice, whose selection is the index here. A plain
// char array has no terminator, so sizeof gives the number of separators.
const char separators[] = {',', ';', '\t', '|'};

}  // namespace

CsvImportDlg::CsvImportDlg(wxWindow* parent, const wxString& path, const wxString& table,
                           const std::vector<wxString>& tableColumns)
    : wxDialog(parent, wxID_ANY, "Import CSV", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      tableColumns(tableColumns)
{
    {
        std::ifstream file(std::string(path.fn_str()), std::ios::binary);
        // The buffer is made full size for the read and then cut to the bytes that arrived. A file
        // that cannot be opened gives a count of 0, so the head and the preview are empty.
        head.resize(headBytes);
        file.read(&head[0], static_cast<std::streamsize>(headBytes));
        head.resize(static_cast<std::size_t>(file.gcount()));
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Import " + path + " into " + table), 0, wxALL, FromDIP(8));

    auto* choices = new wxBoxSizer(wxHORIZONTAL);
    choices->Add(new wxStaticText(this, wxID_ANY, "Separator:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    separator = new wxChoice(this, wxID_ANY);
    for (const char* name : {"Comma (,)", "Semicolon (;)", "Tab", "Bar (|)"})
        separator->Append(name);
    separator->SetSelection(0);
    choices->Add(separator, 0, wxRIGHT, FromDIP(12));
    header = new wxCheckBox(this, wxID_ANY, "First row is a header");
    header->SetValue(true);
    choices->Add(header, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(12));
    choices->Add(new wxStaticText(this, wxID_ANY, "Empty field:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    empty = new wxChoice(this, wxID_ANY);
    empty->Append("Empty text");
    empty->Append("NULL");
    empty->SetSelection(0);
    choices->Add(empty, 0);
    sizer->Add(choices, 0, wxLEFT | wxRIGHT, FromDIP(8));

    preview = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(640, 220)), wxLC_REPORT);
    sizer->Add(preview, 1, wxEXPAND | wxALL, FromDIP(8));

    sizer->Add(new wxStaticText(this, wxID_ANY, "Each table column takes the file column chosen:"), 0, wxLEFT | wxRIGHT, FromDIP(8));
    auto* mapping = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(640, 160)));
    auto* grid = new wxFlexGridSizer(2, FromDIP(4), FromDIP(12));
    // One choice per table column, added in order, so that columnChoices[t] always belongs to
    // tableColumns[t]. The choices are children of the scrolled window, so they scroll with their
    // labels.
    for (const wxString& column : tableColumns) {
        grid->Add(new wxStaticText(mapping, wxID_ANY, column), 0, wxALIGN_CENTER_VERTICAL);
        auto* choice = new wxChoice(mapping, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(240, -1)));
        grid->Add(choice);
        columnChoices.push_back(choice);
    }
    mapping->SetSizer(grid);
    // A horizontal rate of 0 leaves only vertical scrolling, for tables with many columns.
    mapping->SetScrollRate(0, FromDIP(10));
    sizer->Add(mapping, 0, wxEXPAND | wxALL, FromDIP(8));

    auto* buttons = new wxStdDialogButtonSizer;
    auto* import = new wxButton(this, wxID_OK, "Import");
    import->SetDefault();
    // The sizer recognises the buttons by their standard ids and puts them in the platform's order
    // when Realize is called, so Realize comes after both are added. With these ids wxDialog
    // closes itself without a handler here.
    buttons->AddButton(import);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
    SetSizerAndFit(sizer);

    // The empty-field choice needs no handler: it changes neither how the file is split nor what
    // the preview shows.
    separator->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { Reparse(); });
    header->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Reparse(); });
    // Setting a control's value from code sends no event, so the first fill has to be asked for,
    // once all the controls exist.
    Reparse();
    Centre();
}

// Rebuilds everything that depends on how the text is split. The column choices are filled afresh
// too, so a mapping picked by hand gives way to the default one.
void CsvImportDlg::Reparse()
{
    // The last line of the head may be cut short: it is left out unless the
    // head is the whole file.
    std::string text = head;
    // A full buffer means there may be more file. A head ending in "5,Ann", a line break and
    // "6,Bo" is cut after the break, so the half-read row 6 is not shown. Without any break the
    // text is kept whole.
    if (head.size() == headBytes) {
        const std::size_t lastBreak = text.rfind('\n');
        if (lastBreak != std::string::npos)
            text.resize(lastBreak + 1);
    }
    const std::vector<CsvRecord> records = ReadCsv(text, Separator());
    std::size_t columns = 0;
    // The widest record decides the number of columns. With a header, the limit covers the header
    // and the 20 rows below it.
    for (std::size_t i = 0; i < records.size() && i <= csvPreviewRows; ++i)
        columns = std::max(columns, records[i].fields.size());
    std::vector<std::string> names;
    if (Header() && !records.empty())
        for (const CsvField& field : records[0].fields)
            names.push_back(field.text);

    preview->ClearAll();
    std::vector<wxString> titles;
    for (std::size_t c = 0; c < columns; ++c) {
        // Columns beyond the header's names, and all columns without a header, are numbered from
        // 1: index 2 becomes Column 3.
        wxString title = c < names.size() ? wxString::FromUTF8(names[c]) : wxString::Format("Column %zu", c + 1);
        titles.push_back(title);
        preview->AppendColumn(title, wxLIST_FORMAT_LEFT, FromDIP(110));
    }
    const std::size_t first = Header() ? 1 : 0;
    for (std::size_t r = first; r < records.size() && r < first + csvPreviewRows; ++r) {
        const long row = preview->InsertItem(preview->GetItemCount(), wxString());
        for (std::size_t c = 0; c < records[r].fields.size() && c < columns; ++c) {
            wxString cell = wxString::FromUTF8(records[r].fields[c].text);
            // A quoted field may hold line breaks, but a list cell is a single line.
            cell.Replace("\n", " ");
            preview->SetItem(row, static_cast<int>(c), cell);
        }
    }

    // Converted to UTF-8 because DefaultCsvMapping compares them with the header's raw bytes.
    std::vector<std::string> tableNames;
    for (const wxString& column : tableColumns)
        tableNames.push_back(column.utf8_string());
    const std::vector<int> defaults = DefaultCsvMapping(tableNames, names, Header(), columns);
    for (std::size_t t = 0; t < columnChoices.size(); ++t) {
        wxChoice* choice = columnChoices[t];
        choice->Clear();
        choice->Append("(not imported)");
        for (const wxString& title : titles)
            choice->Append(title);
        // The entry for "(not imported)" comes first, so -1 selects entry 0 and file column 2
        // selects entry 3. Mapping takes the 1 off again.
        choice->SetSelection(defaults[t] + 1);
    }
}

char CsvImportDlg::Separator() const
{
    // With nothing selected wxWidgets returns -1, which falls back to the comma.
    const int index = separator->GetSelection();
    return index >= 0 && index < static_cast<int>(sizeof separators) ? separators[index] : ',';
}

bool CsvImportDlg::Header() const
{
    return header->GetValue();
}

bool CsvImportDlg::EmptyIsNull() const
{
    // Entry 1 is NULL, in the order the constructor appends them.
    return empty->GetSelection() == 1;
}

std::vector<int> CsvImportDlg::Mapping() const
{
    std::vector<int> mapping;
    for (wxChoice* choice : columnChoices)
        mapping.push_back(choice->GetSelection() - 1);
    return mapping;
}
