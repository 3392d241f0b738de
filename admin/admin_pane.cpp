#include "admin/admin_pane.h"

#include <vector>

#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "db/connection.h"

AdminPane::AdminPane(wxWindow* parent, const wxString& what, PageMaker makePage, KeyAlive alive)
    : wxPanel(parent, wxID_ANY), what(what), makePage(std::move(makePage)), alive(std::move(alive))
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
    // once it is over, the pages of connections no longer open go.
    watch = WatchConnectionClose([this](ConnectionId) {
        CallAfter([this] {
            std::vector<unsigned long> gone;
            for (const auto& [key, page] : pages)
                if (!this->alive || !this->alive(key))
                    gone.push_back(key);
            for (unsigned long key : gone)
                Close(key);
        });
    });
}

AdminPane::~AdminPane()
{
    UnwatchConnectionClose(watch);
}

wxWindow* AdminPane::PageOf(unsigned long key) const
{
    const auto found = pages.find(key);
    return found == pages.end() ? nullptr : found->second.first;
}

void AdminPane::Open(unsigned long key, const Connection& model, const wxString& name)
{
    if (!PageOf(key)) {
        wxWindow* page = makePage(book, model, name);
        pages[key] = {page, name};
        book->AddPage(page, name);
    }
    Follow(key);
}

void AdminPane::Follow(unsigned long key)
{
    const auto found = pages.find(key);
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

void AdminPane::Close(unsigned long key)
{
    const auto found = pages.find(key);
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
