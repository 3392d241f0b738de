#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/combo.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include "import/csv_reader.h"

class wxCheckBox;
class wxChoice;
class wxStaticText;
class FileColumnList;

// A report list whose texts are asked for when a row is drawn: a wide or
// long file costs nothing until it is seen.
class LazyList : public wxListCtrl {
public:
    using TextOf = std::function<wxString(long row, long column)>;
    LazyList(wxWindow* parent, const wxSize& size, TextOf textOf);

protected:
    wxString OnGetItemText(long item, long column) const override;

private:
    TextOf textOf;
};

// Picks one of many file columns: the list is drawn as it scrolls, so ten
// thousand columns cost no more than ten. Sends wxEVT_COMBOBOX when the user
// picks one.
class FileColumnPicker : public wxComboCtrl {
public:
    explicit FileColumnPicker(wxWindow* parent);
    // The entries: index 0 stands for "not imported", then the file columns.
    void SetEntries(std::vector<wxString> entries);
    void SetSelection(int entry);
    int GetSelection() const { return selected; }
    unsigned int GetCount() const { return static_cast<unsigned int>(entries.size()); }
    // As the user's pick in the list does it (the event included).
    void Pick(int entry);

private:
    std::vector<wxString> entries;
    int selected = 0;
    FileColumnList* list = nullptr;
};

// Asked before a CSV file is imported into a table: the separator, whether
// the first row is a header, what an empty field means, and which file
// column fills each table column (by header name at first). Shows the first
// 20 rows as the file reads with the choices made (line breaks in a field as
// a mark, long fields cut, the first columns of a very wide file).
class CsvImportDlg : public wxDialog {
public:
    // tableColumns: the table's column names as shown.
    CsvImportDlg(wxWindow* parent, const wxString& path, const wxString& table,
                 const std::vector<wxString>& tableColumns);

    char Separator() const;
    bool Header() const;
    bool EmptyIsNull() const;
    // For each table column, the file column (from 0), or -1: not imported.
    std::vector<int> Mapping() const { return mapping; }

    wxChoice* SeparatorChoice() const { return separator; }
    wxCheckBox* HeaderBox() const { return header; }
    wxChoice* EmptyChoice() const { return empty; }
    wxListCtrl* Preview() const { return preview; }
    // The table's columns with the file column each takes; the picker below
    // it sets the file column of the selected one.
    wxListCtrl* MappingList() const { return mappingList; }
    FileColumnPicker* ColumnPicker() const { return picker; }
    // Reads the preview again with the choices made (the controls call it).
    void Reparse();

private:
    void ShowPickedFor(long tableColumn);

    std::string head;  // the file's first bytes
    std::vector<wxString> tableColumns;
    std::vector<wxString> titles;                // of the file's columns
    std::vector<std::vector<wxString>> shownRows;  // the preview's cells, as shown
    std::vector<int> mapping;
    long pickedFor = 0;  // the table column the picker is for
    wxChoice* separator = nullptr;
    wxCheckBox* header = nullptr;
    wxChoice* empty = nullptr;
    LazyList* preview = nullptr;
    wxStaticText* previewNote = nullptr;
    LazyList* mappingList = nullptr;
    wxStaticText* pickerLabel = nullptr;
    FileColumnPicker* picker = nullptr;
};

// The rows the preview shows.
constexpr std::size_t csvPreviewRows = 20;
// The file columns the preview shows (the choices offer every one).
constexpr std::size_t csvPreviewColumns = 200;
// The characters of a field the preview shows.
constexpr std::size_t csvPreviewCellChars = 200;

// A field as the preview shows it: each line break (CR LF, LF or CR) as "↵",
// at most csvPreviewCellChars characters ("…" after a cut).
wxString CsvPreviewCell(const std::string& field);
