#pragma once

#include <functional>
#include <vector>

#include <wx/string.h>
#include <wx/timer.h>

#include "db/connection_id.h"
#include "editor/run_request.h"

class Edit;

// Runs asked for in tabs that share one server session while it is busy:
// each waits its turn and is started, in the order asked, once the session
// is free. Window's thread only.
class TabRunQueue : public wxTimer {
public:
    struct Request {
        ConnectionId session = 0;
        Edit* editor = nullptr;
        wxString sql;
        bool asText = false;
        RunEndHandler onEnd;
    };
    // start(request) starts the run; changed(editor) is told when the
    // editor's tab gets or loses a waiting run.
    TabRunQueue(std::function<void(Request&)> start, std::function<void(Edit*)> changed);

    void Push(Request request);
    // Whether a run waits for this session / of this editor's tab.
    bool Waiting(ConnectionId session) const;
    bool Waiting(const Edit* editor) const;
    // Drops the editor's waiting runs (Stop, or its tab closing).
    void Forget(const Edit* editor);
    // The editor whose run the session started last (null for none).
    Edit* Running(ConnectionId session) const;
    void NoteStarted(ConnectionId session, Edit* editor);

    void Notify() override;

private:
    std::function<void(Request&)> start;
    std::function<void(Edit*)> changed;
    std::vector<Request> waiting;
    std::vector<std::pair<ConnectionId, Edit*>> running;
};
