#include "admin/admin_pane.h"

#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "db/connection.h"

AdminPane::AdminPane(wxWindow* parent, const wxString& what, PageMaker makePage)
    : wxPanel(parent, wxID_ANY), what(what), makePage(std::move(makePage))
{
    book = new wxSimplebook(this, wxID_ANY);
    auto* nonePage = new wxPanel(book, wxID_ANY);
    none = new wxStaticText(nonePage, wxID_ANY, wxString());
    auto* noneSizer = new wxBoxSizer(wxVERTICAL);
    noneSizer->Add(none, 0, wxALL, 8);
    nonePage->SetSizer(noneSizer);
    book->AddPage(nonePage, wxString());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(book, 1, wxEXPAND);
    SetSizer(sizer);
    // Connections close on the window's thread, inside their destruction:
    // the page goes right after.
    watch = WatchConnectionClose([this](ConnectionId closed) {
        CallAfter([this, closed] { Close(closed); });
    });
}

AdminPane::~AdminPane()
{
    UnwatchConnectionClose(watch);
}

wxWindow* AdminPane::PageOf(ConnectionId connection) const
{
    const auto found = pages.find(connection);
    return found == pages.end() ? nullptr : found->second.first;
}

void AdminPane::Open(const Connection& model, const wxString& name)
{
    if (!PageOf(model.Id())) {
        wxWindow* page = makePage(book, model, name);
        pages[model.Id()] = {page, name};
        book->AddPage(page, name);
    }
    Follow(&model);
}

void AdminPane::Follow(const Connection* model)
{
    const auto found = model ? pages.find(model->Id()) : pages.end();
    if (found == pages.end()) {
        none->SetLabel("No " + what + " is open for this connection.");
        book->ChangeSelection(0);
        shownName.clear();
    } else {
        book->ChangeSelection(static_cast<std::size_t>(book->FindPage(found->second.first)));
        shownName = found->second.second;
    }
    if (onChange)
        onChange();
}

void AdminPane::Close(ConnectionId connection)
{
    const auto found = pages.find(connection);
    if (found == pages.end())
        return;
    wxWindow* page = found->second.first;
    const bool shown = book->GetCurrentPage() == page;
    pages.erase(found);
    book->DeletePage(static_cast<std::size_t>(book->FindPage(page)));
    if (shown) {
        book->ChangeSelection(0);
        none->SetLabel("No " + what + " is open for this connection.");
        shownName.clear();
    }
    if (onChange)
        onChange();
}
