#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "workspace/tab_state.h"
#include "workspace/workspace_writer.h"

class Edit;
class EditNotebook;
class wxStyledTextEvent;

// Keeps the editor notebook's tabs in a workspace file. A few times a second
// it compares each tab's small state (caret, selection, scroll, caption,
// file, database, connection) with what it last handed over; a tab whose
// text changed since is copied whole. Only what changed goes to the writer,
// which writes it on its own thread. Window's thread only.
class WorkspaceKeeper : public wxEvtHandler {
public:
    // Fills in what a page's tab belongs to (its connection, or what it waits
    // to connect to) and its current database.
    using LinkOfPage = std::function<void(int page, TabState& state)>;

    WorkspaceKeeper(EditNotebook* notebook, std::unique_ptr<WorkspaceWriter> writer, LinkOfPage linkOf);
    // Hands the last changes over, and waits for the writer to write them.
    ~WorkspaceKeeper() override;

    // Compares now and hands over what changed.
    void TakeChanges();
    WorkspaceWriter& Writer() { return *writer; }

    // How often the tabs are compared.
    static constexpr int periodMilliseconds = 300;

private:
    struct Kept {
        wxWeakRef<Edit> editor;
        long long id = 0;
        TabState last;  // without its text
        bool textChanged = true;
    };
    class Ticker : public wxTimer {
    public:
        explicit Ticker(WorkspaceKeeper* owner) : owner(owner) {}
        void Notify() override { owner->TakeChanges(); }

    private:
        WorkspaceKeeper* owner;
    };

    void OnModified(wxStyledTextEvent& event);
    Kept& KeptFor(Edit* editor);

    EditNotebook* notebook;
    std::unique_ptr<WorkspaceWriter> writer;
    LinkOfPage linkOf;
    std::vector<Kept> kept;
    std::vector<long long> lastOrder;
    long long nextId = 1;
    Ticker ticker{this};
};
