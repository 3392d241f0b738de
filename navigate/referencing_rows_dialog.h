#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "navigate/foreign_keys.h"

class wxListCtrl;
class wxListEvent;

// A key that points at one row, and how many rows of its table do.
struct ReferencingKey {
    ForeignKey key;
    long long count = -1;  // -1: not counted (note says why)
    std::string condition;  // the WHERE that keeps those rows
    std::string note;
};

// The tables and keys that point at a row, with their counts; a double-click
// (or Open) opens a data page of the rows of one. Modeless: the windows stay
// usable while it is open.
class ReferencingRowsDialog : public wxDialog {
public:
    ReferencingRowsDialog(wxWindow* parent, const wxString& table, std::vector<ReferencingKey> keys);

    std::function<void(const ReferencingKey&)> onOpen;
    wxListCtrl* List() const { return list; }
    // Opens the rows of the listed key (as a double-click on it does).
    void Open(long index);

private:
    void OnActivated(wxListEvent& event);

    std::vector<ReferencingKey> keys;
    wxListCtrl* list = nullptr;
};
