#include "navigate/value_picker_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "db/active_conv.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "navigate/database_search.h"
#include "results/data_grid_table.h"

namespace {

wxString Text(const std::string& bytes)
{
    return FromServerBytes(bytes.c_str());
}

const char* const noDescription = "(none)";

}  // namespace

// The rows read, shown without copying them into the list.
class ValuePickerDialog::RowList : public wxListCtrl {
public:
    RowList(ValuePickerDialog* owner, const wxSize& size)
        : wxListCtrl(owner, wxID_ANY, wxDefaultPosition, size, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
          owner(owner)
    {
    }

    wxString OnGetItemText(long item, long column) const override
    {
        owner->WantRow(item);
        return owner->ItemText(item, column);
    }

private:
    ValuePickerDialog* owner;
};

ValuePickerDialog::ValuePickerDialog(wxWindow* parent, ConnectionId connection, ForeignKey key,
                                     std::vector<std::string> allColumns, const std::string& describeFirst)
    : wxDialog(parent, wxID_ANY, "Choose " + Text(key.refDb) + "." + Text(key.refTable), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      connection(connection), key(std::move(key)), columns(std::move(allColumns)), describe(describeFirst)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    searchBox = new wxTextCtrl(this, wxID_ANY);
    searchBox->SetHint("search the key and the column beside it");
    bar->Add(searchBox, 1, wxRIGHT, 6);
    bar->Add(new wxStaticText(this, wxID_ANY, "Beside the key"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    describeChoice = new wxChoice(this, wxID_ANY);
    describeChoice->Append(noDescription);
    for (const std::string& column : columns)
        if (std::find(this->key.refColumns.begin(), this->key.refColumns.end(), column) == this->key.refColumns.end())
            describeChoice->Append(Text(column));
    const int shown = describe.empty() ? 0 : describeChoice->FindString(Text(describe), true);
    describeChoice->SetSelection(shown == wxNOT_FOUND ? 0 : shown);
    bar->Add(describeChoice, 0);
    top->Add(bar, 0, wxEXPAND | wxALL, 6);
    list = new RowList(this, FromDIP(wxSize(520, 320)));
    for (const std::string& column : this->key.refColumns)
        list->AppendColumn(Text(column), wxLIST_FORMAT_LEFT, FromDIP(140));
    list->AppendColumn(describeChoice->GetStringSelection(), wxLIST_FORMAT_LEFT, FromDIP(260));
    top->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    state = new wxStaticText(this, wxID_ANY, wxString());
    top->Add(state, 0, wxEXPAND | wxALL, 6);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);

    typing.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Restart(); });
    searchBox->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { typing.StartOnce(300); });
    describeChoice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        wxListItem column;
        column.SetText(describeChoice->GetStringSelection());
        list->SetColumn(static_cast<int>(this->key.refColumns.size()), column);
        Restart();
    });
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) { Choose(event.GetIndex()); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        Choose(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    }, wxID_OK);
    Restart();
}

ValuePickerDialog::~ValuePickerDialog() = default;

wxListCtrl* ValuePickerDialog::List() const
{
    return list;
}

void ValuePickerDialog::Restart()
{
    typing.Stop();
    ++generation;
    rows.clear();
    more = true;
    reading = false;
    search = ToServerBytes(searchBox->GetValue());
    describe = describeChoice->GetSelection() > 0 ? ToServerBytes(describeChoice->GetStringSelection()) : std::string();
    list->SetItemCount(0);
    ReadPage();
}

void ValuePickerDialog::WantRow(long index)
{
    if (more && !reading && index + pageRows / 2 >= static_cast<long>(rows.size()))
        CallAfter([this] { ReadPage(); });
}

void ValuePickerDialog::ReadPage()
{
    Connection* c = ConnectionWithId(connection);
    if (!c || reading || !more)
        return;
    reading = true;
    state->SetLabel(rows.empty() ? "Reading..." : wxString::Format("%zu rows read, reading more...", rows.size()));
    const LiteralStyle style = c->SessionStyle();
    // The rows after the last one read, in the key's order: each page is an
    // index range, however far down the list is.
    std::string selected;
    std::string order;
    for (const std::string& column : key.refColumns) {
        selected += (selected.empty() ? "" : ", ") + QuoteIdentifierBytes(column, style.charset);
        order = selected;
    }
    if (!describe.empty())
        selected += ", " + QuoteIdentifierBytes(describe, style.charset);
    std::string where;
    if (!search.empty()) {
        std::string any;
        for (const std::string& column : key.refColumns)
            any += (any.empty() ? "" : " OR ") + ColumnCondition(column, SearchMatch::Contains, search, style);
        if (!describe.empty())
            any += " OR " + ColumnCondition(describe, SearchMatch::Contains, search, style);
        where = "(" + any + ")";
    }
    if (!rows.empty()) {
        std::string last;
        for (std::size_t i = 0; i < key.refColumns.size(); ++i) {
            const CellValue& value = rows.back()[i];
            last += (last.empty() ? "" : ", ") +
                    (i < binary.size() && binary[i] ? HexLiteral(value.bytes) : StringLiteral(value.bytes, style));
        }
        where += (where.empty() ? "" : " AND ") + std::string("(") + order + ") > (" + last + ")";
    }
    const std::string sql = "SELECT " + selected + " FROM " + QualifiedName(key.refDb, key.refTable, style) +
                            (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + order +
                            " LIMIT " + std::to_string(pageRows);
    const unsigned long mine = generation;
    c->Post([c, sql, mine, me = life.Get()](MYSQL* handle) {
        StreamedRowSet read = StreamFirstRowSet(handle, sql);
        c->Deliver([mine, me, read = std::move(read)] {
            ValuePickerDialog* self = me.Get();
            if (!self || mine != self->generation)
                return;
            self->reading = false;
            if (!read.store) {
                self->more = false;
                self->state->SetLabel("The rows could not be read: " + Text(read.error));
                return;
            }
            if (self->binary.empty())
                for (const ColumnFacts& facts : read.columns)
                    self->binary.push_back(facts.Binary());
            const CellStore& store = *read.store;
            for (int row = 0; row < store.Rows(); ++row) {
                std::vector<CellValue> values;
                for (int col = 0; col < store.Cols(); ++col) {
                    const CellBytes bytes = store.Bytes(static_cast<std::size_t>(row + 1) * store.Cols() + col);
                    values.push_back(bytes.IsNull() ? CellValue::Null()
                                                    : CellValue::Of(std::string(bytes.data, bytes.size)));
                }
                self->rows.push_back(std::move(values));
            }
            self->more = store.Rows() == pageRows;
            self->list->SetItemCount(static_cast<long>(self->rows.size()));
            self->list->Refresh();
            self->state->SetLabel(wxString::Format(self->more ? "%zu rows read; more as you scroll" : "%zu rows",
                                                   self->rows.size()));
        });
    });
}

wxString ValuePickerDialog::ItemText(long item, long column) const
{
    if (item < 0 || static_cast<std::size_t>(item) >= rows.size())
        return wxString();
    const std::vector<CellValue>& row = rows[static_cast<std::size_t>(item)];
    if (column < 0 || static_cast<std::size_t>(column) >= row.size())
        return wxString();
    const CellValue& value = row[static_cast<std::size_t>(column)];
    if (value.null)
        return "NULL";
    if (static_cast<std::size_t>(column) < binary.size() && binary[static_cast<std::size_t>(column)])
        return HexText(value.bytes);
    // A long describing value shows its start.
    const std::string shown = value.bytes.size() > 200 ? value.bytes.substr(0, 200) : value.bytes;
    return FromServerBytes(shown.c_str());
}

void ValuePickerDialog::Choose(long index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size())
        return;
    const std::vector<CellValue>& row = rows[static_cast<std::size_t>(index)];
    chosen.assign(row.begin(), row.begin() + static_cast<long>(key.refColumns.size()));
    if (IsModal())
        EndModal(wxID_OK);
}
