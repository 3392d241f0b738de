#include "db/connect_attempt.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <mysql.h>

#include "db/cancellable_wait.h"
#include "db/connect_server.h"
#include "db/host_list.h"
#include "db/query_batch.h"
#include "db/ssh_tunnel.h"

namespace {

// How long cancelling waits for the attempt's thread before leaving it to
// FinishConnectAttempts: the waits on the server end at once, a name lookup
// does not.
constexpr auto joinNowLimit = std::chrono::milliseconds(100);

struct LeftThread {
    std::thread thread;
    std::shared_ptr<ConnectAttempt::Shared> shared;
};

std::mutex leftMutex;
std::vector<LeftThread> leftThreads;

// Makes the tunnel of the SSH target and connects the handle through it.
// False with the error set when either fails.
bool ConnectThroughTunnel(MYSQL* handle, const ConnectParams& params, std::shared_ptr<SshTunnel>* tunnel,
                          wxString* error)
{
    std::string why;
    std::unique_ptr<SshTunnel> made = SshTunnel::Open(params.ssh, params.host, params.port, &why);
    if (!made) {
        *error = wxString::FromUTF8(why);
        return false;
    }
    ConnectParams through = params;
    through.host = "localhost";
    through.port = 0;
    through.unixSocket = made->SocketPath();
    // The server's certificate names the host as the SSH host reaches it.
    through.tlsName = params.host.empty() ? std::string("localhost") : params.host;
    if (!ConnectWithParams(handle, through)) {
        const wxString clientError = StatusText(handle);
        const std::string explained = made->ExplainConnectFailure(std::string());
        *error = explained.empty() ? clientError : wxString::FromUTF8(explained);
        return false;
    }
    *tunnel = std::move(made);
    return true;
}

// Each listed host through a tunnel of its own, in order, until one connects
// (a single host is ConnectThroughTunnel). The notice names those passed over.
// answered is the host, as the SSH host reaches it, of the tunnel that worked.
bool ConnectListedThroughTunnels(MYSQL* handle, const ConnectParams& params, std::shared_ptr<SshTunnel>* tunnel,
                                 wxString* error, std::string* notice, std::string* answered)
{
    const std::vector<ListedHost> hosts =
        ParseHostList(params.hostList.empty() ? params.host : params.hostList, params.port);
    *answered = params.host;
    if (hosts.size() < 2)
        return ConnectThroughTunnel(handle, params, tunnel, error);
    for (const ListedHost& host : hosts) {
        ConnectParams one = params;
        one.host = host.host;
        one.port = host.port;
        ResetHandle(handle);
        error->clear();
        if (ConnectThroughTunnel(handle, one, tunnel, error)) {
            *answered = host.host;
            return true;
        }
        *notice += (notice->empty() ? "" : "; ") + ListedHostText(host.host, host.port) + ": " +
                   std::string(error->utf8_str());
    }
    *error = "No listed host could be used: " + wxString::FromUTF8(*notice);
    return false;
}

}  // namespace

struct ConnectAttempt::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    WaitCanceller canceller;
    ConnectAttempt* owner = nullptr;  // null once cancelled
    bool claimed = false;
    bool ended = false;               // the thread has nothing left to do
    ConnectOutcome outcome;
    std::thread thread;
};

ConnectAttempt::ConnectAttempt(wxEvtHandler& deliverTo, ConnectParams params,
                               std::function<void(ConnectOutcome&)> done)
    : shared(std::make_shared<Shared>()), done(std::move(done))
{
    shared->owner = this;
    shared->thread = std::thread([shared = shared, &deliverTo, params = std::move(params)] {
        ConnectOutcome outcome;
        {
            WaitCanceller::Arm arm(shared->canceller);
            MYSQL* handle = NewHandle();
            std::shared_ptr<SshTunnel> tunnel;
            std::string notice;
            std::string answered;
            const std::vector<ListedHost> listed =
                ParseHostList(params.hostList.empty() ? params.host : params.hostList, params.port);
            if (!handle)
                outcome.error = "Out of memory.";
            else if (!params.ssh.empty())
                ConnectListedThroughTunnels(handle, params, &tunnel, &outcome.error, &notice, &answered);
            else if (!ConnectToListedHosts(handle, params, &notice))
                outcome.error = notice.empty() ? StatusText(handle)
                                               : "No listed host could be used: " + wxString::FromUTF8(notice);
            if (outcome.error.empty()) {
                outcome.handle = handle;
                outcome.facts = FactsOfHandle(handle);
                outcome.facts.params.ssh = params.ssh;
                outcome.facts.params.settings = params.settings;
                if (listed.size() > 1)
                    outcome.facts.params.hostList = NormalHostList(params.hostList.empty() ? params.host : params.hostList, params.port);
                outcome.facts.connectNotice = notice;
                if (!params.ssh.empty())
                    outcome.facts.params.tlsName = answered.empty() ? std::string("localhost") : answered;
                outcome.facts.tunnel = std::move(tunnel);
            } else {
                CloseHandle(handle);
            }
            // A tunnel of a failed or cancelled connect ends here, on this thread.
            tunnel.reset();
        }
        std::unique_lock<std::mutex> lock(shared->mutex);
        if (shared->owner) {
            shared->outcome = std::move(outcome);
            outcome.handle = nullptr;
            // Checked again there: the attempt may be gone by then.
            deliverTo.CallAfter([shared, owner = shared->owner] {
                {
                    std::lock_guard<std::mutex> lock(shared->mutex);
                    if (shared->owner != owner)
                        return;
                }
                owner->Finish();
            });
            // The handle is the window thread's once it is claimed; a cancel
            // before that leaves it to this thread to close.
            shared->changed.wait(lock, [&] { return shared->claimed || !shared->owner; });
            if (!shared->claimed)
                std::swap(outcome.handle, shared->outcome.handle);
        }
        lock.unlock();
        if (outcome.handle)
            CloseHandle(outcome.handle);
        mysql_thread_end();
        lock.lock();
        shared->ended = true;
        shared->changed.notify_all();
    });
}

ConnectAttempt::~ConnectAttempt()
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->owner = nullptr;
    shared->canceller.Fire();
    shared->changed.notify_all();
    if (shared->changed.wait_for(lock, joinNowLimit, [this] { return shared->ended; })) {
        lock.unlock();
        shared->thread.join();
        return;
    }
    lock.unlock();
    std::lock_guard<std::mutex> left(leftMutex);
    leftThreads.push_back(LeftThread{std::move(shared->thread), shared});
}

void ConnectAttempt::Finish()
{
    ConnectOutcome outcome;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        outcome = std::move(shared->outcome);
        shared->outcome.handle = nullptr;
        shared->claimed = true;
        shared->changed.notify_all();
    }
    // `done` may destroy the attempt: nothing of it is used afterwards.
    auto call = done;
    call(outcome);
}

void FinishConnectAttempts()
{
    std::vector<LeftThread> threads;
    {
        std::lock_guard<std::mutex> lock(leftMutex);
        threads.swap(leftThreads);
    }
    for (LeftThread& left : threads)
        left.thread.join();
}
