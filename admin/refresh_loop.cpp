#include "admin/refresh_loop.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "admin/admin_session.h"
#include "admin/note_line.h"
#include "db/connect_server.h"
#include "db/connection.h"

namespace {

const int intervalSeconds[] = {1, 2, 5};

}  // namespace

RefreshLoop::RefreshLoop(AdminSession& session, Read read) : session(session), read(std::move(read))
{
    timer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (onTick)
            onTick();
        StartRead();
    });
}

RefreshLoop::~RefreshLoop()
{
    timer.Stop();
}

void RefreshLoop::Open(const Connection& model, wxStaticText* note, const wxString& what)
{
    session.Open(
        model,
        [this, note] {
            SetNoteLine(note, wxString());
            RefreshNow();
            SetInterval(choice ? choice->GetSelection() : 0);
        },
        [note, what](const wxString& why) { SetNoteLine(note, "The " + what + " could not connect: " + why); });
}

void RefreshLoop::SetInterval(int chosen)
{
    if (choice && choice->GetSelection() != chosen)
        choice->SetSelection(chosen);
    timer.Stop();
    if (chosen >= 0 && chosen < pausedInterval)
        timer.Start(intervalSeconds[chosen] * 1000);
}

void RefreshLoop::RefreshNow()
{
    if (reading)
        readAgain = true;
    else
        StartRead();
}

void RefreshLoop::StartRead()
{
    Connection* connection = session.Get();
    if (!connection || reading)
        return;
    reading = true;
    const unsigned long long number = ++readsStarted;
    Lifeline<RefreshLoop>::Ref ref = lifeline.Get();
    connection->Post([connection, ref, number, read = read](MYSQL* handle) {
        bool failed = false;
        std::function<void()> show = read(handle, number, &failed);
        if (failed && ReconnectHandle(handle))
            connection->NoteReconnected();
        connection->Deliver([ref, show = std::move(show)] {
            RefreshLoop* loop = ref.Get();
            if (!loop)
                return;
            loop->reading = false;
            show();
            ++loop->refreshes;
            if (loop->readAgain) {
                loop->readAgain = false;
                loop->StartRead();
            }
        });
    });
}

wxChoice* AddIntervalChoice(wxWindow* parent, wxSizer* bar, int id, int selected, RefreshLoop& loop)
{
    bar->Add(new wxStaticText(parent, wxID_ANY, "Refresh:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    auto* choice = new wxChoice(parent, id);
    for (const char* label : {"1 s", "2 s", "5 s", "Paused"})
        choice->Append(label);
    choice->SetSelection(selected);
    bar->Add(choice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    choice->Bind(wxEVT_CHOICE, [&loop](wxCommandEvent& event) { loop.SetInterval(event.GetSelection()); });
    loop.choice = choice;
    return choice;
}
