#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "import/csv_reader.h"

class wxCheckBox;
class wxChoice;
class wxFlexGridSizer;
class wxListCtrl;
class wxScrolledWindow;

// Asked before a CSV file is imported into a table: the separator, whether
// the first row is a header, what an empty field means, and which file
// column fills each table column (by header name at first). Shows the first
// 20 rows as the file reads with the choices made.
class CsvImportDlg : public wxDialog {
public:
    // tableColumns: the table's column names as shown.
    CsvImportDlg(wxWindow* parent, const wxString& path, const wxString& table,
                 const std::vector<wxString>& tableColumns);

    char Separator() const;
    bool Header() const;
    bool EmptyIsNull() const;
    // For each table column, the file column (from 0), or -1: not imported.
    std::vector<int> Mapping() const;

    wxChoice* SeparatorChoice() const { return separator; }
    wxCheckBox* HeaderBox() const { return header; }
    wxChoice* EmptyChoice() const { return empty; }
    wxListCtrl* Preview() const { return preview; }
    // Reads the preview again with the choices made (the controls call it).
    void Reparse();

private:
    std::string head;  // the file's first bytes
    std::vector<wxString> tableColumns;
    wxChoice* separator = nullptr;
    wxCheckBox* header = nullptr;
    wxChoice* empty = nullptr;
    wxListCtrl* preview = nullptr;
    std::vector<wxChoice*> columnChoices;
};

// The rows the preview shows.
constexpr std::size_t csvPreviewRows = 20;
