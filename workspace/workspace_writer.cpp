#include "workspace/workspace_writer.h"

#include <chrono>

WorkspaceWriter::WorkspaceWriter(HeldWorkspace ownFile, std::vector<HeldWorkspace> retireFiles)
    : own(std::move(ownFile)), retire(std::move(retireFiles))
{
    thread = std::thread([this] { Run(); });
}

WorkspaceWriter::~WorkspaceWriter()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        quitting = true;
    }
    wake.notify_all();
    thread.join();
}

void WorkspaceWriter::Hand(WorkspaceChange change)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (TabState& tab : change.changed) {
            auto found = pendingTabs.find(tab.id);
            // A later state without text keeps the text still to be written.
            if (found != pendingTabs.end() && !tab.withText && found->second.withText) {
                tab.text = std::move(found->second.text);
                tab.withText = true;
            }
            pendingTabs[tab.id] = std::move(tab);
        }
        pendingOrder = std::move(change.order);
        pending = true;
    }
    wake.notify_all();
}

bool WorkspaceWriter::WaitWritten(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    return written.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this] { return !pending && !writing; });
}

std::string WorkspaceWriter::Failure() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return failure;
}

void WorkspaceWriter::Run()
{
    std::string why;
    const bool opened = own.Held() && file.Open(own.Path(), &why);
    if (!opened) {
        std::lock_guard<std::mutex> lock(mutex);
        failure = own.Held() ? why : "no workspace file";
    }
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return pending || quitting; });
        if (!pending) {
            if (quitting)
                break;
            continue;
        }
        WorkspaceChange change;
        for (auto& entry : pendingTabs)
            change.changed.push_back(std::move(entry.second));
        pendingTabs.clear();
        change.order = pendingOrder;
        pending = false;
        writing = true;
        lock.unlock();

        bool ok = false;
        why.clear();
        if (opened)
            ok = file.Write(change, &why);
        if (ok) {
            for (HeldWorkspace& old : retire)
                old.Remove();
            retire.clear();
        }

        lock.lock();
        writing = false;
        if (opened)
            failure = ok ? std::string() : why;
        if (!ok && opened) {
            // Written again with the next change (its text included).
            for (TabState& tab : change.changed) {
                auto later = pendingTabs.find(tab.id);
                if (later == pendingTabs.end())
                    pendingTabs[tab.id] = std::move(tab);
                else if (!later->second.withText && tab.withText) {
                    later->second.text = std::move(tab.text);
                    later->second.withText = true;
                }
            }
        }
        written.notify_all();
    }
}
