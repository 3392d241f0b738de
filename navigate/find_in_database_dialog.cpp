#include "navigate/find_in_database_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/time.h>
#include <wx/tokenzr.h>

#include "db/active_conv.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "db/session_like.h"
#include "ui/window_ids.h"

namespace {

wxString Text(const std::string& bytes)
{
    return FromServerBytes(bytes.c_str());
}

const char* const matchLabels[] = {"contains", "equals", "matches the regular expression"};
const char* const typeLabels[] = {"Text", "Numbers", "Dates and times", "Binary"};

}  // namespace

FindInDatabaseDialog::FindInDatabaseDialog(wxWindow* parent, ConnectionId connection, const wxString& db)
    : wxDialog(parent, wxID_ANY, "Find in Database " + db, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model(connection), db(db)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* form = new wxFlexGridSizer(2, wxSize(6, 6));
    form->AddGrowableCol(1);
    form->Add(new wxStaticText(this, wxID_ANY, "A value that"), 0, wxALIGN_CENTER_VERTICAL);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    matchChoice = new wxChoice(this, wxID_ANY);
    for (const char* label : matchLabels)
        matchChoice->Append(label);
    matchChoice->SetSelection(0);
    line->Add(matchChoice, 0, wxRIGHT, 6);
    textBox = new wxTextCtrl(this, ID_FIND_DB_TEXT, wxString(), wxDefaultPosition, FromDIP(wxSize(260, -1)),
                             wxTE_PROCESS_ENTER);
    line->Add(textBox, 1, wxEXPAND);
    form->Add(line, 1, wxEXPAND);
    form->Add(new wxStaticText(this, wxID_ANY, "In tables"), 0, wxALIGN_CENTER_VERTICAL);
    tablesBox = new wxTextCtrl(this, wxID_ANY);
    tablesBox->SetHint("every table; or names separated by commas");
    form->Add(tablesBox, 1, wxEXPAND);
    form->Add(new wxStaticText(this, wxID_ANY, "Columns of"), 0, wxALIGN_CENTER_VERTICAL);
    auto* kinds = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 4; ++i) {
        typeBoxes[i] = new wxCheckBox(this, wxID_ANY, typeLabels[i]);
        typeBoxes[i]->SetValue(i != 3);
        kinds->Add(typeBoxes[i], 0, wxRIGHT, 8);
    }
    typeBoxes[3]->SetToolTip("Bytes are compared with the text's bytes");
    form->Add(kinds, 1, wxEXPAND);
    top->Add(form, 0, wxEXPAND | wxALL, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    findButton = new wxButton(this, ID_FIND_DB_START, "Find");
    stopButton = new wxButton(this, ID_FIND_DB_STOP, "Stop");
    stopButton->Disable();
    gauge = new wxGauge(this, wxID_ANY, 1000);
    buttons->Add(findButton, 0, wxRIGHT, 6);
    buttons->Add(stopButton, 0, wxRIGHT, 6);
    buttons->Add(gauge, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    state = new wxStaticText(this, wxID_ANY, "Values are looked for in each table in turn.");
    top->Add(state, 0, wxEXPAND | wxALL, 8);
    results = new wxListCtrl(this, ID_FIND_DB_RESULTS, wxDefaultPosition, FromDIP(wxSize(560, 260)),
                             wxLC_REPORT | wxLC_SINGLE_SEL);
    results->AppendColumn("Table", wxLIST_FORMAT_LEFT, FromDIP(220));
    results->AppendColumn("Column", wxLIST_FORMAT_LEFT, FromDIP(200));
    results->AppendColumn("Rows", wxLIST_FORMAT_RIGHT, FromDIP(100));
    top->Add(results, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    auto* close = new wxButton(this, wxID_CLOSE, "Close");
    top->Add(close, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Find(); }, ID_FIND_DB_START);
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Find(); }, ID_FIND_DB_TEXT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StopSearch(); }, ID_FIND_DB_STOP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    results->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) { Open(event.GetIndex()); });
}

FindInDatabaseDialog::~FindInDatabaseDialog()
{
    attempt.reset();
    // The statement in flight is stopped rather than waited for.
    if (session && searching)
        session->Stop({});
    session.reset();
}

wxCheckBox* FindInDatabaseDialog::TypeBox(ColumnGroup group) const
{
    switch (group) {
    case ColumnGroup::Text: return typeBoxes[0];
    case ColumnGroup::Number: return typeBoxes[1];
    case ColumnGroup::Date: return typeBoxes[2];
    case ColumnGroup::Binary: return typeBoxes[3];
    case ColumnGroup::Other: break;
    }
    return nullptr;
}

void FindInDatabaseDialog::ShowState(const wxString& line)
{
    state->SetLabel(line);
}

bool FindInDatabaseDialog::Find()
{
    if (searching)
        return false;
    const wxString typed = textBox->GetValue();
    if (typed.empty()) {
        ShowState("Type the value to look for.");
        return false;
    }
    if (!UnwritableCharacter(typed, ActiveConv()).empty()) {
        ShowState("The character " + UnwritableCharacter(typed, ActiveConv()) + " cannot be written in the encoding " +
                  ActiveConvName() + ".");
        return false;
    }
    Connection* connection = ConnectionWithId(model);
    if (!connection) {
        ShowState("The connection is closed.");
        return false;
    }
    text = ToServerBytes(typed);
    match = static_cast<SearchMatch>(std::max(0, matchChoice->GetSelection()));
    types.text = typeBoxes[0]->GetValue();
    types.numbers = typeBoxes[1]->GetValue();
    types.dates = typeBoxes[2]->GetValue();
    types.binary = typeBoxes[3]->GetValue();
    onlyTables.clear();
    wxStringTokenizer names(tablesBox->GetValue(), ",");
    while (names.HasMoreTokens()) {
        wxString name = names.GetNextToken();
        name.Trim(true).Trim(false);
        if (!name.empty())
            onlyTables.push_back(ToServerBytes(name));
    }
    hits.clear();
    results->DeleteAllItems();
    tables.clear();
    done = 0;
    searching = true;
    stopping = false;
    started = wxGetLocalTimeMillis().GetValue();
    findButton->Disable();
    stopButton->Enable();
    gauge->SetValue(0);
    if (session) {
        ReadCatalogue();
        return true;
    }
    ShowState("Connecting a session for the search...");
    attempt = ConnectSessionLike(*connection, *this, [this](ConnectOutcome& outcome) {
        attempt.reset();
        if (!outcome.handle) {
            Finish("The search's session could not connect: " + outcome.error);
            return;
        }
        Connected(std::make_unique<Connection>(outcome.handle, std::move(outcome.facts)));
    });
    return true;
}

void FindInDatabaseDialog::Connected(std::unique_ptr<Connection> connection)
{
    session = std::move(connection);
    if (stopping) {
        Finish("Stopped.");
        return;
    }
    ReadCatalogue();
}

void FindInDatabaseDialog::ReadCatalogue()
{
    ShowState("Reading the tables of " + db + "...");
    Connection* c = session.get();
    const std::string dbBytes = ToServerBytes(db);
    const LiteralStyle style = c->SessionStyle();
    c->Post([c, dbBytes, style, me = life.Get()](MYSQL* handle) {
        StreamedRowSet read = StreamFirstRowSet(handle, SearchCatalogueStatement(dbBytes, style));
        c->Deliver([me, read = std::move(read)] {
            FindInDatabaseDialog* self = me.Get();
            if (!self)
                return;
            if (!read.store) {
                self->Finish("The tables could not be read: " + Text(read.error));
                return;
            }
            self->tables = SearchTablesOfRows(*read.store);
            if (!self->onlyTables.empty()) {
                std::vector<SearchTable> kept;
                for (SearchTable& table : self->tables)
                    if (std::find(self->onlyTables.begin(), self->onlyTables.end(), table.name) != self->onlyTables.end())
                        kept.push_back(std::move(table));
                self->tables = std::move(kept);
            }
            self->NextTable();
        });
    });
}

void FindInDatabaseDialog::NextTable()
{
    const std::size_t total = tables.size();
    if (stopping) {
        Finish(wxString::Format("Stopped after %zu of %zu tables.", done, total));
        return;
    }
    std::vector<std::string> columns;
    while (done < total && (columns = SearchedColumns(tables[done], types, match, text)).empty())
        ++done;
    if (done >= total) {
        const double seconds = (wxGetLocalTimeMillis().GetValue() - started) / 1000.0;
        Finish(wxString::Format("%zu %s searched in %.1f s: %zu %s found.", total,
                                wxPLURAL("table", "tables", total), seconds, hits.size(),
                                wxPLURAL("column", "columns", hits.size())));
        return;
    }
    gauge->SetValue(static_cast<int>(done * 1000 / std::max<std::size_t>(total, 1)));
    const std::string table = tables[done].name;
    ShowState(wxString::Format("Table %zu of %zu: ", done + 1, total) + Text(table));
    Connection* c = session.get();
    const LiteralStyle style = c->SessionStyle();
    const std::string sql = TableSearchStatement(ToServerBytes(db), table, columns, match, text, style);
    std::vector<std::string> conditions;
    for (const std::string& column : columns)
        conditions.push_back(ColumnCondition(column, match, text, style));
    c->Post([c, sql, table, columns, conditions, me = life.Get()](MYSQL* handle) {
        StreamedRowSet read = StreamFirstRowSet(handle, sql);
        c->Deliver([me, table, columns, conditions, read = std::move(read)] {
            FindInDatabaseDialog* self = me.Get();
            if (!self)
                return;
            if (self->stopping) {
                self->NextTable();
                return;
            }
            if (!read.store) {
                // A pattern the server refuses fails on every table alike.
                if (self->match == SearchMatch::Pattern) {
                    self->Finish("The search stopped at " + Text(table) + ": " + Text(read.error));
                    return;
                }
                const long item = self->results->InsertItem(self->results->GetItemCount(), Text(table));
                self->results->SetItem(item, 2, "not searched: " + Text(read.error));
            } else if (read.store->Rows() == 1) {
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    const char* count = read.store->At(static_cast<std::size_t>(read.store->Cols()) + i);
                    const long long rows = count ? std::atoll(count) : 0;
                    if (rows <= 0)
                        continue;
                    self->hits.push_back(Hit{table, columns[i], rows, conditions[i]});
                    const long item = self->results->InsertItem(self->results->GetItemCount(), Text(table));
                    self->results->SetItem(item, 1, Text(columns[i]));
                    self->results->SetItem(item, 2, wxString::Format("%lld", rows));
                    self->results->SetItemData(item, static_cast<long>(self->hits.size() - 1));
                }
            }
            ++self->done;
            self->NextTable();
        });
    });
}

void FindInDatabaseDialog::StopSearch()
{
    if (!searching || stopping)
        return;
    stopping = true;
    ShowState("Stopping...");
    if (session)
        session->Stop({});
    else if (attempt) {
        attempt.reset();
        Finish("Stopped.");
    }
}

void FindInDatabaseDialog::Finish(const wxString& line)
{
    searching = false;
    stopping = false;
    findButton->Enable();
    stopButton->Disable();
    if (!tables.empty() && done >= tables.size())
        gauge->SetValue(1000);
    ShowState(line);
}

void FindInDatabaseDialog::Open(long index)
{
    if (index < 0 || index >= results->GetItemCount() || !onOpen)
        return;
    const long hit = static_cast<long>(results->GetItemData(index));
    // A table that could not be searched has no rows to open.
    if (results->GetItemText(index, 1).empty() || hit < 0 || static_cast<std::size_t>(hit) >= hits.size())
        return;
    const Hit& chosen = hits[static_cast<std::size_t>(hit)];
    onOpen(model, db, Text(chosen.table), Text(chosen.condition));
}
