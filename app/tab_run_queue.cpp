#include "app/tab_run_queue.h"

#include <algorithm>

#include "db/connection.h"

namespace {

// How often a waiting run looks whether its session is free.
constexpr int queueMilliseconds = 50;

}  // namespace

TabRunQueue::TabRunQueue(std::function<void(Request&)> start, std::function<void(Edit*)> changed)
    : start(std::move(start)), changed(std::move(changed))
{
}

void TabRunQueue::Push(Request request)
{
    Edit* editor = request.editor;
    waiting.push_back(std::move(request));
    changed(editor);
    if (!IsRunning())
        Start(queueMilliseconds);
}

bool TabRunQueue::Waiting(ConnectionId session) const
{
    return std::any_of(waiting.begin(), waiting.end(),
                       [session](const Request& request) { return request.session == session; });
}

bool TabRunQueue::Waiting(const Edit* editor) const
{
    return std::any_of(waiting.begin(), waiting.end(),
                       [editor](const Request& request) { return request.editor == editor; });
}

void TabRunQueue::Forget(const Edit* editor)
{
    const auto before = waiting.size();
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                 [editor](const Request& request) { return request.editor == editor; }),
                  waiting.end());
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [editor](const auto& entry) { return entry.second == editor; }),
                  running.end());
    if (waiting.size() != before)
        changed(const_cast<Edit*>(editor));
}

Edit* TabRunQueue::Running(ConnectionId session) const
{
    for (const auto& entry : running)
        if (entry.first == session)
            return entry.second;
    return nullptr;
}

void TabRunQueue::NoteStarted(ConnectionId session, Edit* editor)
{
    for (auto& entry : running) {
        if (entry.first == session) {
            entry.second = editor;
            return;
        }
    }
    running.emplace_back(session, editor);
}

void TabRunQueue::Notify()
{
    // At most one start per session: after it the session is busy again.
    std::vector<ConnectionId> started;
    for (std::size_t i = 0; i < waiting.size();) {
        const ConnectionId session = waiting[i].session;
        Connection* connection = ConnectionWithId(session);
        if (!connection) {
            Edit* editor = waiting[i].editor;
            waiting.erase(waiting.begin() + static_cast<long>(i));
            changed(editor);
            continue;
        }
        if (connection->Busy() || std::find(started.begin(), started.end(), session) != started.end()) {
            ++i;
            continue;
        }
        Request request = std::move(waiting[i]);
        waiting.erase(waiting.begin() + static_cast<long>(i));
        started.push_back(session);
        NoteStarted(session, request.editor);
        changed(request.editor);
        start(request);
    }
    if (waiting.empty())
        Stop();
}
