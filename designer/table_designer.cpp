#include "designer/table_designer.h"

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "db/active_conv.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "designer/online_check.h"
#include "editor/edit.h"
#include "results/grid_editing.h"
#include "results/result_notebook.h"
#include "ui/connection_busy.h"
#include "ui/window_ids.h"

namespace {

enum ColumnCol {
    ColName, ColType, ColUnsigned, ColZerofill, ColNull, ColDefaultKind, ColDefault, ColOnUpdate,
    ColAutoIncrement, ColCharset, ColCollation, ColComment, ColGenerated, ColStored, ColInvisible, ColumnCols
};
const char* const columnLabels[] = {"Name",      "Type",        "Unsigned", "Zerofill",      "Null",
                                    "Default",   "Value",       "On update", "Auto increment", "Character set",
                                    "Collation", "Comment",     "Generated as", "Stored",   "Invisible"};
// In the order of DefaultKind.
const char* const defaultKinds[] = {"none", "NULL", "value", "expression"};

enum IndexCol { IdxName, IdxKind, IdxColumns, IdxComment, IdxIgnored, IndexCols };
const char* const indexLabels[] = {"Name", "Kind", "Columns", "Comment", "Ignored"};
const char* const indexKinds[] = {"PRIMARY", "UNIQUE", "INDEX", "FULLTEXT", "SPATIAL"};

enum KeyCol { KeyName, KeyColumns, KeyRefDb, KeyRefTable, KeyRefColumns, KeyOnDelete, KeyOnUpdate, KeyCols };
const char* const keyLabels[] = {"Name", "Columns", "Referenced database", "Referenced table", "Referenced columns",
                                 "On delete", "On update"};
const char* const keyActions[] = {"", "RESTRICT", "CASCADE", "SET NULL", "NO ACTION", "SET DEFAULT"};

const char* const algorithms[] = {"default", "INSTANT", "INPLACE", "COPY"};
const char* const locks[] = {"default", "NONE", "SHARED", "EXCLUSIVE"};

wxString Text(const std::string& bytes)
{
    return FromServerBytes(bytes.c_str());
}

std::string Bytes(const wxString& text)
{
    return ToServerBytes(text);
}

wxArrayString Choices(const char* const* names, std::size_t count)
{
    wxArrayString choices;
    for (std::size_t i = 0; i < count; ++i)
        choices.Add(names[i]);
    return choices;
}

wxGrid* MakeGrid(wxWindow* parent, const char* const* labels, int cols)
{
    auto* grid = new wxGrid(parent, wxID_ANY);
    grid->CreateGrid(0, cols, wxGrid::wxGridSelectRows);
    grid->SetRowLabelSize(parent->FromDIP(36));
    for (int col = 0; col < cols; ++col)
        grid->SetColLabelValue(col, labels[col]);
    return grid;
}

void SetBoolColumn(wxGrid* grid, int col)
{
    grid->SetColFormatBool(col);
}

void SetChoiceColumn(wxGrid* grid, int col, const wxArrayString& choices)
{
    auto* attr = new wxGridCellAttr;
    attr->SetEditor(new wxGridCellChoiceEditor(choices));
    grid->SetColAttr(col, attr);
}

bool Flag(wxGrid* grid, int row, int col)
{
    const wxString value = grid->GetCellValue(row, col);
    return !value.empty() && value != "0";
}

void SetFlag(wxGrid* grid, int row, int col, bool on)
{
    grid->SetCellValue(row, col, on ? "1" : "");
}

}  // namespace

wxString CheckVerdictText(const std::string& accepted, long long rows)
{
    if (accepted == "INSTANT")
        return "instant";
    if (accepted == "INPLACE NONE")
        return "in place, table stays writable";
    if (accepted == "INPLACE SHARED")
        return "in place, table locked for writes";
    if (accepted == "NOTHING")
        return "nothing to change";
    return wxString::Format("copies the table (%lld rows)", rows);
}

TableDesigner::TableDesigner(wxWindow* parent, Connection* connection, Edit* queryLog, const wxString& db,
                             const wxString& table, std::function<void()> applied)
    : wxPanel(parent, wxID_ANY),
      connectionId(connection ? connection->Id() : 0),
      style(connection ? connection->SessionStyle() : LiteralStyle()),
      queryLog(queryLog),
      db(db),
      tableName(table),
      applied(std::move(applied)),
      creating(table.empty())
{
    Build();
    current.database = Bytes(db);
    if (table.empty()) {
        ColumnDesign id;
        id.name = "id";
        id.type = "int(11)";
        id.nullable = false;
        id.autoIncrement = true;
        current.columns.push_back(id);
        IndexDesign key;
        key.name = "PRIMARY";
        key.kind = IndexKind::Primary;
        key.parts.push_back({"id", "", false});
        current.indexes.push_back(key);
        current.options.engine = "InnoDB";
        ShowDesign();
        UpdateStatement();
    } else {
        Reload();
    }
}

TableDesigner::~TableDesigner()
{
    for (wxGrid* grid : {columnsGrid, indexesGrid, keysGrid})
        if (grid->IsCellEditControlShown())
            grid->DisableCellEditControl();
}

void TableDesigner::Build()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* nameBar = new wxBoxSizer(wxHORIZONTAL);
    nameBar->Add(new wxStaticText(this, wxID_ANY, "Table " + QuoteIdentifier(db) + "."), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    nameBox = new wxTextCtrl(this, wxID_ANY, tableName, wxDefaultPosition, FromDIP(wxSize(260, -1)));
    nameBox->SetToolTip("The table's name; a new name renames the table with the same statement");
    nameBar->Add(nameBox, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(nameBar, 0, wxEXPAND | wxALL, 3);

    lists = new wxNotebook(this, wxID_ANY);
    auto listPage = [this](const wxString& caption, wxGrid** grid, const char* const* labels, int cols) {
        auto* page = new wxPanel(lists);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        *grid = MakeGrid(page, labels, cols);
        sizer->Add(*grid, 1, wxEXPAND);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        wxGrid* target = *grid;
        struct RowButton {
            int id;
            const char* label;
        };
        for (const RowButton& b : {RowButton{ID_DESIGNER_ADD_ROW, "Add"}, RowButton{ID_DESIGNER_REMOVE_ROW, "Remove"},
                                   RowButton{ID_DESIGNER_ROW_UP, "Up"}, RowButton{ID_DESIGNER_ROW_DOWN, "Down"}}) {
            auto* button = new wxButton(page, b.id, b.label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
            buttons->Add(button, 0, wxRIGHT, 2);
            button->Bind(wxEVT_BUTTON, [this, target, id = b.id](wxCommandEvent&) {
                if (id == ID_DESIGNER_ADD_ROW)
                    AddRow(target);
                else if (id == ID_DESIGNER_REMOVE_ROW)
                    RemoveRow(target);
                else
                    MoveRow(target, id == ID_DESIGNER_ROW_UP ? -1 : 1);
            });
        }
        sizer->Add(buttons, 0, wxALL, 2);
        page->SetSizer(sizer);
        lists->AddPage(page, caption);
        (*grid)->Bind(wxEVT_GRID_CELL_CHANGED, &TableDesigner::OnCellChanged, this);
    };
    listPage("Columns", &columnsGrid, columnLabels, ColumnCols);
    listPage("Indexes", &indexesGrid, indexLabels, IndexCols);
    listPage("Foreign Keys", &keysGrid, keyLabels, KeyCols);
    for (int col : {ColUnsigned, ColZerofill, ColNull, ColAutoIncrement, ColStored, ColInvisible})
        SetBoolColumn(columnsGrid, col);
    SetChoiceColumn(columnsGrid, ColDefaultKind, Choices(defaultKinds, 4));
    SetBoolColumn(indexesGrid, IdxIgnored);
    SetChoiceColumn(indexesGrid, IdxKind, Choices(indexKinds, 5));
    SetChoiceColumn(keysGrid, KeyOnDelete, Choices(keyActions, 6));
    SetChoiceColumn(keysGrid, KeyOnUpdate, Choices(keyActions, 6));

    auto* optionsPage = new wxPanel(lists);
    auto* form = new wxFlexGridSizer(2, FromDIP(wxSize(6, 4)));
    form->AddGrowableCol(1);
    auto field = [&](const char* label, wxTextCtrl** box, long flags) {
        form->Add(new wxStaticText(optionsPage, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        *box = new wxTextCtrl(optionsPage, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, flags);
        form->Add(*box, 1, wxEXPAND);
        if (!(flags & wxTE_READONLY))
            (*box)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
                if (!filling)
                    UpdateStatement();
            });
    };
    field("Engine", &engineBox, 0);
    field("Character set", &charsetBox, 0);
    field("Collation", &collationBox, 0);
    field("Comment", &commentBox, 0);
    field("AUTO_INCREMENT", &autoIncrementBox, 0);
    field("Row format", &rowFormatBox, 0);
    field("Kept as they are", &keptOptionsBox, wxTE_READONLY | wxTE_MULTILINE);
    keptOptionsBox->SetToolTip("Options and partitioning the designer keeps unchanged");
    auto* optionsSizer = new wxBoxSizer(wxVERTICAL);
    optionsSizer->Add(form, 1, wxEXPAND | wxALL, 6);
    optionsPage->SetSizer(optionsSizer);
    lists->AddPage(optionsPage, "Options");
    top->Add(lists, 3, wxEXPAND);

    top->Add(new wxStaticText(this, wxID_ANY, "Statement"), 0, wxLEFT | wxTOP, 4);
    statementPane = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxTE_RICH);
    statementPane->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
    // Always in sight, however short the page.
    statementPane->SetMinSize(FromDIP(wxSize(-1, 80)));
    lists->SetMinSize(FromDIP(wxSize(-1, 120)));
    top->Add(statementPane, 1, wxEXPAND);
    messageLine = new wxStaticText(this, wxID_ANY, wxString());
    top->Add(messageLine, 0, wxEXPAND | wxALL, 3);

    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    bar->Add(new wxStaticText(this, wxID_ANY, "Algorithm"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    algorithmChoice = new wxChoice(this, ID_DESIGNER_ALGORITHM, wxDefaultPosition, wxDefaultSize, Choices(algorithms, 4));
    algorithmChoice->SetSelection(0);
    bar->Add(algorithmChoice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    bar->Add(new wxStaticText(this, wxID_ANY, "Lock"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
    lockChoice = new wxChoice(this, ID_DESIGNER_LOCK, wxDefaultPosition, wxDefaultSize, Choices(locks, 4));
    lockChoice->SetSelection(0);
    bar->Add(lockChoice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    checkButton = new wxButton(this, ID_DESIGNER_CHECK, "Check");
    checkButton->SetToolTip("Ask the server, on an empty copy of the table, whether the change is instant, "
                            "in place or a copy; the table itself is not changed");
    bar->Add(checkButton, 0, wxRIGHT, 4);
    bar->AddStretchSpacer();
    auto* reloadButton = new wxButton(this, ID_DESIGNER_RELOAD, "Reload");
    reloadButton->SetToolTip("Read the table again, dropping the edits");
    bar->Add(reloadButton, 0, wxRIGHT, 4);
    applyButton = new wxButton(this, ID_DESIGNER_APPLY, "Apply");
    applyButton->SetToolTip("Run the statement above");
    bar->Add(applyButton, 0, wxRIGHT, 4);
    auto* closeButton = new wxButton(this, ID_DESIGNER_CLOSE, "Close");
    closeButton->SetToolTip("Close this page");
    bar->Add(closeButton, 0);
    top->Add(bar, 0, wxEXPAND | wxALL, 3);
    SetSizer(top);

    nameBox->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!filling)
            UpdateStatement();
    });
    algorithmChoice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateStatement(); });
    lockChoice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateStatement(); });
    checkButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Check(); });
    reloadButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Reload(); });
    applyButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Apply(); });
    closeButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClosePage(); });
    // Escape belongs to the cell being edited, not to the frame (which
    // takes it for Exit).
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            for (wxGrid* grid : {columnsGrid, indexesGrid, keysGrid})
                if (CancelCellEdit(grid))
                    return;
        event.Skip();
    });
}

void TableDesigner::ClosePage()
{
    if (HasUnappliedChanges() &&
        wxMessageBox("The table's design has changes that were not applied. Close it anyway?", "Close",
                     wxYES_NO | wxICON_QUESTION, nullptr) != wxYES)
        return;
    auto* book = dynamic_cast<wxAuiNotebook*>(GetParent());
    if (!book)
        return;
    // Not from inside this page's own handler: the page goes once it returns.
    book->CallAfter([book, self = this] {
        const int index = book->GetPageIndex(self);
        if (index != wxNOT_FOUND)
            book->DeletePage(static_cast<size_t>(index));
    });
}

bool TableDesigner::AnyUnappliedIn(wxWindow* notebook)
{
    auto* book = dynamic_cast<wxAuiNotebook*>(notebook);
    if (!book)
        return false;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<TableDesigner*>(book->GetPage(i)); page && page->HasUnappliedChanges())
            return true;
    return false;
}

Connection* TableDesigner::LiveConnection() const
{
    return ConnectionWithId(connectionId);
}

Connection* TableDesigner::FreeConnection(const wxString& whenClosed)
{
    Connection* connection = LiveConnection();
    if (!connection) {
        ShowMessage(whenClosed, true);
        return nullptr;
    }
    if (!ConnectionIsFree(connection)) {
        TellConnectionBusy();
        return nullptr;
    }
    return connection;
}

OnlineOptions TableDesigner::Online() const
{
    OnlineOptions online;
    if (algorithmChoice->GetSelection() > 0)
        online.algorithm = algorithms[algorithmChoice->GetSelection()];
    if (lockChoice->GetSelection() > 0)
        online.lock = locks[lockChoice->GetSelection()];
    return online;
}

void TableDesigner::SetDesign(const TableDesign& design)
{
    current = design;
    ShowDesign();
    UpdateStatement();
}

void TableDesigner::FillColumnRow(int row)
{
    const ColumnDesign& c = current.columns[static_cast<std::size_t>(row)];
    columnsGrid->SetCellValue(row, ColName, Text(c.name));
    columnsGrid->SetCellValue(row, ColType, Text(c.type));
    SetFlag(columnsGrid, row, ColUnsigned, c.isUnsigned);
    SetFlag(columnsGrid, row, ColZerofill, c.zerofill);
    SetFlag(columnsGrid, row, ColNull, c.nullable);
    columnsGrid->SetCellValue(row, ColDefaultKind, defaultKinds[static_cast<int>(c.defaultKind)]);
    columnsGrid->SetCellValue(row, ColDefault, Text(c.defaultValue));
    columnsGrid->SetCellValue(row, ColOnUpdate, Text(c.onUpdate));
    SetFlag(columnsGrid, row, ColAutoIncrement, c.autoIncrement);
    columnsGrid->SetCellValue(row, ColCharset, Text(c.charset));
    columnsGrid->SetCellValue(row, ColCollation, Text(c.collation));
    columnsGrid->SetCellValue(row, ColComment, Text(c.comment));
    columnsGrid->SetCellValue(row, ColGenerated, Text(c.generated));
    SetFlag(columnsGrid, row, ColStored, c.stored);
    SetFlag(columnsGrid, row, ColInvisible, c.invisible);
}

void TableDesigner::ShowDesign()
{
    filling = true;
    auto resize = [](wxGrid* grid, std::size_t rows) {
        if (grid->GetNumberRows() > 0)
            grid->DeleteRows(0, grid->GetNumberRows());
        if (rows > 0)
            grid->AppendRows(static_cast<int>(rows));
    };
    nameBox->ChangeValue(Text(current.name));
    resize(columnsGrid, current.columns.size());
    for (int row = 0; row < columnsGrid->GetNumberRows(); ++row)
        FillColumnRow(row);
    resize(indexesGrid, current.indexes.size());
    for (int row = 0; row < indexesGrid->GetNumberRows(); ++row) {
        const IndexDesign& index = current.indexes[static_cast<std::size_t>(row)];
        indexesGrid->SetCellValue(row, IdxName, Text(index.name));
        indexesGrid->SetCellValue(row, IdxKind, indexKinds[static_cast<int>(index.kind)]);
        indexesGrid->SetCellValue(row, IdxColumns, Text(IndexPartsText(index.parts)));
        indexesGrid->SetCellValue(row, IdxComment, Text(index.comment));
        SetFlag(indexesGrid, row, IdxIgnored, index.ignored);
    }
    resize(keysGrid, current.foreignKeys.size());
    for (int row = 0; row < keysGrid->GetNumberRows(); ++row) {
        const ForeignKeyDesign& key = current.foreignKeys[static_cast<std::size_t>(row)];
        keysGrid->SetCellValue(row, KeyName, Text(key.name));
        keysGrid->SetCellValue(row, KeyColumns, Text(NameListText(key.columns)));
        keysGrid->SetCellValue(row, KeyRefDb, Text(key.refDatabase));
        keysGrid->SetCellValue(row, KeyRefTable, Text(key.refTable));
        keysGrid->SetCellValue(row, KeyRefColumns, Text(NameListText(key.refColumns)));
        keysGrid->SetCellValue(row, KeyOnDelete, Text(key.onDelete));
        keysGrid->SetCellValue(row, KeyOnUpdate, Text(key.onUpdate));
    }
    const TableOptionsDesign& o = current.options;
    engineBox->ChangeValue(Text(o.engine));
    charsetBox->ChangeValue(Text(o.charset));
    collationBox->ChangeValue(Text(o.collation));
    commentBox->ChangeValue(Text(o.comment));
    autoIncrementBox->ChangeValue(Text(o.autoIncrement));
    rowFormatBox->ChangeValue(Text(o.rowFormat));
    keptOptionsBox->ChangeValue(Text(o.rest + (o.rest.empty() || o.partitioning.empty() ? "" : "\n") + o.partitioning));
    for (wxGrid* grid : {columnsGrid, indexesGrid, keysGrid})
        grid->AutoSizeColumns(false);
    filling = false;
}

void TableDesigner::ReadGrids()
{
    partsUnreadable = false;
    current.name = Bytes(nameBox->GetValue());
    for (int row = 0; row < columnsGrid->GetNumberRows(); ++row) {
        ColumnDesign& c = current.columns[static_cast<std::size_t>(row)];
        c.name = Bytes(columnsGrid->GetCellValue(row, ColName));
        c.type = Bytes(columnsGrid->GetCellValue(row, ColType).Strip(wxString::both));
        c.isUnsigned = Flag(columnsGrid, row, ColUnsigned);
        c.zerofill = Flag(columnsGrid, row, ColZerofill);
        c.nullable = Flag(columnsGrid, row, ColNull);
        const wxString kind = columnsGrid->GetCellValue(row, ColDefaultKind);
        c.defaultKind = DefaultKind::None;
        for (int k = 0; k < 4; ++k)
            if (kind == defaultKinds[k])
                c.defaultKind = static_cast<DefaultKind>(k);
        c.defaultValue = Bytes(columnsGrid->GetCellValue(row, ColDefault));
        c.onUpdate = Bytes(columnsGrid->GetCellValue(row, ColOnUpdate).Strip(wxString::both));
        c.autoIncrement = Flag(columnsGrid, row, ColAutoIncrement);
        c.charset = Bytes(columnsGrid->GetCellValue(row, ColCharset).Strip(wxString::both));
        c.collation = Bytes(columnsGrid->GetCellValue(row, ColCollation).Strip(wxString::both));
        c.comment = Bytes(columnsGrid->GetCellValue(row, ColComment));
        c.generated = Bytes(columnsGrid->GetCellValue(row, ColGenerated).Strip(wxString::both));
        c.stored = Flag(columnsGrid, row, ColStored);
        c.invisible = Flag(columnsGrid, row, ColInvisible);
    }
    for (int row = 0; row < indexesGrid->GetNumberRows(); ++row) {
        IndexDesign& index = current.indexes[static_cast<std::size_t>(row)];
        const wxString kind = indexesGrid->GetCellValue(row, IdxKind);
        for (int k = 0; k < 5; ++k)
            if (kind == indexKinds[k])
                index.kind = static_cast<IndexKind>(k);
        index.name = index.kind == IndexKind::Primary ? "PRIMARY" : Bytes(indexesGrid->GetCellValue(row, IdxName));
        if (!ParseIndexParts(Bytes(indexesGrid->GetCellValue(row, IdxColumns)), style, &index.parts))
            partsUnreadable = true;
        index.comment = Bytes(indexesGrid->GetCellValue(row, IdxComment));
        index.ignored = Flag(indexesGrid, row, IdxIgnored);
    }
    for (int row = 0; row < keysGrid->GetNumberRows(); ++row) {
        ForeignKeyDesign& key = current.foreignKeys[static_cast<std::size_t>(row)];
        key.name = Bytes(keysGrid->GetCellValue(row, KeyName));
        if (!ParseNameList(Bytes(keysGrid->GetCellValue(row, KeyColumns)), style, &key.columns) ||
            !ParseNameList(Bytes(keysGrid->GetCellValue(row, KeyRefColumns)), style, &key.refColumns))
            partsUnreadable = true;
        key.refDatabase = Bytes(keysGrid->GetCellValue(row, KeyRefDb).Strip(wxString::both));
        key.refTable = Bytes(keysGrid->GetCellValue(row, KeyRefTable).Strip(wxString::both));
        key.onDelete = Bytes(keysGrid->GetCellValue(row, KeyOnDelete));
        key.onUpdate = Bytes(keysGrid->GetCellValue(row, KeyOnUpdate));
    }
    TableOptionsDesign& o = current.options;
    o.engine = Bytes(engineBox->GetValue().Strip(wxString::both));
    o.charset = Bytes(charsetBox->GetValue().Strip(wxString::both));
    o.collation = Bytes(collationBox->GetValue().Strip(wxString::both));
    o.comment = Bytes(commentBox->GetValue());
    o.autoIncrement = Bytes(autoIncrementBox->GetValue().Strip(wxString::both));
    o.rowFormat = Bytes(rowFormatBox->GetValue().Strip(wxString::both));
}

void TableDesigner::UpdateStatement()
{
    if (loading)
        return;
    ReadGrids();
    if (!creating && !original) {
        // A table that could not be read is never "created" from what the
        // page shows.
        statement = DesignStatement();
        statement.why = "The table could not be read, so nothing can be changed here: " + Bytes(readError);
    } else if (partsUnreadable) {
        statement = DesignStatement();
        statement.why = "A list of columns cannot be read: write names separated by commas, "
                        "each with an optional (length) and DESC.";
    } else {
        statement = DesignChangeStatement(original.get(), current, Online(), style);
    }
    statementPane->ChangeValue(Text(statement.sql.empty() ? std::string() : statement.sql + ";"));
    if (!statement.why.empty())
        ShowMessage(Text(statement.why), true);
    else if (statement.sql.empty())
        ShowMessage("No change.", false);
    else
        ShowMessage(wxString(), false);
    applyButton->Enable(!statement.sql.empty() && !Busy());
    checkButton->Enable(original && !statement.sql.empty() && !Busy());
}

void TableDesigner::ShowMessage(const wxString& text, bool error)
{
    messageLine->SetLabel(text);
    ColourNote(messageLine, error);
    Layout();
}

wxString TableDesigner::Message() const
{
    return messageLine->GetLabel();
}

void TableDesigner::OnCellChanged(wxGridEvent& event)
{
    event.Skip();
    if (filling)
        return;
    UpdateStatement();
}

void TableDesigner::AddRow(wxGrid* grid)
{
    ReadGrids();
    const int at = grid->GetGridCursorRow() >= 0 ? grid->GetGridCursorRow() + 1 : grid->GetNumberRows();
    if (grid == columnsGrid) {
        ColumnDesign column;
        column.name = "column" + std::to_string(current.columns.size() + 1);
        column.type = "int(11)";
        current.columns.insert(current.columns.begin() + std::min<std::size_t>(at, current.columns.size()), column);
    } else if (grid == indexesGrid) {
        IndexDesign index;
        index.name = "index" + std::to_string(current.indexes.size() + 1);
        if (!current.columns.empty())
            index.parts.push_back({current.columns.front().name, "", false});
        current.indexes.push_back(index);
    } else {
        ForeignKeyDesign key;
        key.name = current.name + "_fk" + std::to_string(current.foreignKeys.size() + 1);
        current.foreignKeys.push_back(key);
    }
    ShowDesign();
    UpdateStatement();
}

void TableDesigner::RemoveRow(wxGrid* grid)
{
    const int row = grid->GetGridCursorRow();
    if (row < 0 || row >= grid->GetNumberRows())
        return;
    ReadGrids();
    if (grid == columnsGrid)
        current.columns.erase(current.columns.begin() + row);
    else if (grid == indexesGrid)
        current.indexes.erase(current.indexes.begin() + row);
    else
        current.foreignKeys.erase(current.foreignKeys.begin() + row);
    ShowDesign();
    UpdateStatement();
}

void TableDesigner::MoveRow(wxGrid* grid, int by)
{
    const int row = grid->GetGridCursorRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= grid->GetNumberRows())
        return;
    ReadGrids();
    if (grid == columnsGrid)
        std::swap(current.columns[static_cast<std::size_t>(row)], current.columns[static_cast<std::size_t>(to)]);
    else if (grid == indexesGrid)
        std::swap(current.indexes[static_cast<std::size_t>(row)], current.indexes[static_cast<std::size_t>(to)]);
    else
        std::swap(current.foreignKeys[static_cast<std::size_t>(row)],
                  current.foreignKeys[static_cast<std::size_t>(to)]);
    ShowDesign();
    grid->SetGridCursor(to, grid->GetGridCursorCol());
    UpdateStatement();
}

void TableDesigner::Reload()
{
    Connection* connection = FreeConnection("The connection is closed: the table cannot be read.");
    if (!connection)
        return;
    loading = true;
    applyButton->Disable();
    checkButton->Disable();
    connection->SetBusy(true, false);
    const std::string sql = "SHOW CREATE TABLE " + QuoteIdentifierBytes(Bytes(db), style.charset) + "." +
                            QuoteIdentifierBytes(Bytes(tableName), style.charset);
    connection->Post([connection, page = life.Get(), sql](MYSQL* handle) {
        BatchPtr batch(RunBatch(handle, sql.c_str()));
        int errorNo = 0;
        std::string text;
        const ResultNode* node = batch->head;
        if (node && node->kind == ResultRowSet && node->rows > 0 && node->cols > 1) {
            const char* cell = node->Cell(static_cast<std::size_t>(node->cols) + 1);
            text = cell ? cell : "";
        } else {
            errorNo = node ? node->errorNo : -1;
            text = node && node->text ? *node->text : "The server sent no definition.";
        }
        connection->Deliver([connection, page, errorNo, text] {
            connection->SetBusy(false);
            if (TableDesigner* designer = page.Get())
                designer->Loaded(errorNo, text);
        });
    });
}

void TableDesigner::Loaded(int errorNo, const std::string& text)
{
    loading = false;
    if (announceApplied) {
        announceApplied = false;
        if (applied)
            applied();
    }
    if (Connection* connection = LiveConnection())
        style = connection->SessionStyle();
    TableDesign design;
    std::string why;
    if (errorNo != 0 || !ParseCreateTable(text, Bytes(db), style, &design, &why)) {
        readError = errorNo != 0 ? Text(text) : Text(why);
        original.reset();
        UpdateStatement();
        return;
    }
    creating = false;
    original = std::make_unique<TableDesign>(design);
    current = design;
    ShowDesign();
    UpdateStatement();
}

void TableDesigner::Apply()
{
    UpdateStatement();
    if (statement.sql.empty() || Busy())
        return;
    Connection* connection = FreeConnection("The connection is closed: nothing was sent.");
    if (!connection)
        return;
    applying = true;
    applyButton->Disable();
    checkButton->Disable();
    ShowMessage("Applying...", false);
    connection->SetBusy(true);
    const std::string sql = statement.sql;
    connection->Post([connection, page = life.Get(), sql](MYSQL* handle) {
        BatchPtr batch(RunBatch(handle, sql.c_str()));
        int errorNo = 0;
        std::string error;
        for (const ResultNode* node = batch->head; node && errorNo == 0; node = node->next)
            if (node->kind == ResultError) {
                errorNo = node->errorNo;
                error = node->text.value_or(std::string());
            }
        connection->Deliver([connection, page, sql, errorNo, error] {
            connection->SetBusy(false);
            TableDesigner* designer = page.Get();
            if (!designer)
                return;
            designer->applying = false;
            if (errorNo != 0) {
                // The server ran nothing of the statement: the design stays as edited.
                designer->UpdateStatement();
                designer->ShowMessage(wxString::Format("The server refused the statement (error %d): ", errorNo) +
                                          Text(error),
                                      true);
                return;
            }
            if (designer->queryLog) {
                const bool readOnly = designer->queryLog->GetReadOnly();
                designer->queryLog->SetReadOnly(false);
                designer->queryLog->AppendText(Text(sql) + ";\n");
                designer->queryLog->SetReadOnly(readOnly);
            }
            designer->tableName = Text(designer->current.name);
            designer->db = Text(designer->current.database);
            // Told once the table is read again, when the connection is free
            // for what the caller does next (the tree's new list).
            designer->announceApplied = true;
            designer->Reload();
        });
    });
}

void TableDesigner::Check()
{
    UpdateStatement();
    if (!original || statement.sql.empty() || Busy())
        return;
    Connection* connection = FreeConnection("The connection is closed: nothing was checked.");
    if (!connection)
        return;
    checking = true;
    checkAnswer.clear();
    applyButton->Disable();
    checkButton->Disable();
    ShowMessage("Checking on an empty copy of the table...", false);
    connection->SetBusy(true);
    connection->Post([connection, page = life.Get(), before = *original, after = current, style = style](MYSQL* handle) {
        OnlineCheck check = CheckOnEmptyCopy(handle, before, after, style);
        connection->Deliver([connection, page, check] {
            connection->SetBusy(false);
            TableDesigner* designer = page.Get();
            if (!designer)
                return;
            designer->checking = false;
            designer->UpdateStatement();
            if (!check.error.empty()) {
                designer->ShowMessage("Check: " + Text(check.error), true);
                return;
            }
            designer->checkAnswer = CheckVerdictText(check.accepted, check.rows);
            wxString text = "Check: " + designer->checkAnswer +
                            ". Tried on an empty copy: it tells how the server makes the change, not whether the "
                            "table's rows fit it.";
            if (check.foreignKeysLeftOut)
                text += " Foreign key changes were left out (the copy has no foreign keys).";
            designer->ShowMessage(text, false);
        });
    });
}
