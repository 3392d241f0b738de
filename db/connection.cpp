#include "db/connection.h"

#include <chrono>

#include <errmsg.h>
#include <mysql.h>

#include "db/column_facts.h"
#include "db/connect_server.h"
#include "db/handle_info.h"
#include "db/host_list.h"
#include "db/ssh_tunnel.h"
#include "db/window_thread.h"

namespace {

// How long the stop connection waits for the interrupted job to end before it
// asks the server again, and how often it asks at most.
constexpr auto stopRetryInterval = std::chrono::milliseconds(250);
constexpr int stopAttempts = 40;
// How often an interrupt the server refused is asked for again (the session
// may come back from another account's code to its own).
constexpr auto refusedRetryInterval = std::chrono::milliseconds(1000);
// The server's errors of KILL: no such session, and not this account's.
constexpr unsigned int noSuchThreadError = 1094;
constexpr unsigned int killDeniedError = 1095;
// How long the stop connection waits for the server to let it in; a server
// that does not answer by then is taken for gone and the run's link is cut.
constexpr unsigned int stopConnectSeconds = 3;
// How long destroying a connection waits for its job to end once stopped
// before it cuts the link.
constexpr auto shutdownGrace = std::chrono::milliseconds(3000);
// How long it waits for the stop connection to get in at all.
constexpr auto answerGrace = std::chrono::milliseconds(500);

// How long the window's thread runs delivered results at a stretch before
// the toolkit gets its turn (paints, input, timers).
constexpr auto deliverySlice = std::chrono::milliseconds(20);

}  // namespace

Connection::Connection(MYSQL* handle, LinkFacts facts)
    : handle(handle), params(std::move(facts.params)), serverThreadId(facts.threadId),
      serverVersion(std::move(facts.serverVersion)), hostBytes(std::move(facts.host)),
      userBytes(std::move(facts.user)), tlsCipher(std::move(facts.tlsCipher)),
      throughSocket(facts.throughSocket), tunnel(std::move(facts.tunnel)),
      currentDatabase(std::move(facts.database)), connectNotice(std::move(facts.connectNotice)),
      sessionStyle(std::move(facts.session))
{
    worker = std::thread([this] { WorkerLoop(); });
}

Connection::Connection(MYSQL* handle) : Connection(handle, FactsOfHandle(handle)) {}

Connection::~Connection()
{
    lifeToken.reset();
    StopTicker();
    {
        std::unique_lock<std::mutex> lock(mutex);
        jobs.clear();
        quitting = true;
        changed.notify_all();
        if (jobActive) {
            // Interrupt the job in flight, then wait for it; a server that does
            // not answer at all gets its link cut.
            lock.unlock();
            if (!stopping)
                Stop({});
            lock.lock();
            // A server that lets no stop connection in within a moment is not
            // answering: waiting longer would only hold the window.
            const bool ended = changed.wait_for(lock, answerGrace, [this] { return !jobActive; }) ||
                               (stopConnected &&
                                changed.wait_for(lock, shutdownGrace - answerGrace, [this] { return !jobActive; }));
            if (!ended)
                canceller.Fire();
        }
    }
    // A stop connection still trying to reach a server that does not answer
    // gives up at once.
    canceller.Fire();
    worker.join();
    stopping = false;
    if (stopper.joinable())
        stopper.join();
    // Dropped undelivered, here on the window's thread.
    drainTimer.Stop();
    delivered.clear();
}

void Connection::Post(std::function<void(MYSQL*)> job)
{
    std::lock_guard<std::mutex> lock(mutex);
    jobs.push_back(std::move(job));
    changed.notify_all();
}

void Connection::Deliver(std::function<void()> fn)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(deliveryMutex);
        delivered.push_back(std::move(fn));
        wake = !draining;
        draining = true;
    }
    if (wake)
        delivery.CallAfter([this] { RunDelivered(); });
}

void Connection::RunDelivered()
{
    const auto start = std::chrono::steady_clock::now();
    const std::weak_ptr<int> alive = lifeToken;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lock(deliveryMutex);
            if (delivered.empty()) {
                draining = false;
                return;
            }
            fn = std::move(delivered.front());
            delivered.pop_front();
        }
        fn();
        fn = nullptr;
        // What was delivered may have closed the connection.
        if (alive.expired())
            return;
        // A fast server can deliver faster than the window shows: the rest
        // waits for the loop's next turn.
        if (std::chrono::steady_clock::now() - start >= deliverySlice) {
            drainTimer.StartOnce(1);
            return;
        }
    }
}

void Connection::NoteReconnected()
{
    CheckNotWindowThread("NoteReconnected");
    serverThreadId = mysql_thread_id(handle);
    SessionSettings applied;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The handle does not know the tunnel it goes through, the name its
        // server's certificate was checked against, nor the user's settings.
        SshTarget ssh = std::move(params.ssh);
        std::string tlsName = std::move(params.tlsName);
        SessionSettings settings = std::move(params.settings);
        std::string hostList = std::move(params.hostList);
        params = ParamsOfHandle(handle);
        params.ssh = std::move(ssh);
        params.tlsName = std::move(tlsName);
        params.settings = std::move(settings);
        params.hostList = std::move(hostList);
        applied = params.settings;
        // Of several hosts, another may have answered this time.
        hostBytes = HandleHostBytes(handle);
    }
    // The new session has none of them yet; one that refuses them (a
    // read-only session that could not be made read-only) is cut, so nothing
    // runs on it. (Not under the lock: the window's thread reads the
    // parameters and must not wait on the server.)
    if (!ApplySessionSettings(handle, applied))
        mariadb_cancel(handle);
}

std::shared_ptr<SshTunnel> Connection::SharedTunnel() const
{
    return tunnel;
}

std::string Connection::HostBytes() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return hostBytes;
}

std::string Connection::HostShown() const
{
    std::string typed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Of several listed hosts, which one answered: the port tells nodes
        // of one machine apart.
        if (!params.hostList.empty() && !tunnel)
            return ListedHostText(hostBytes, params.port);
        if (!tunnel)
            return hostBytes;
        // Through a tunnel the name the certificate is checked against is the
        // host the user typed.
        typed = params.tlsName;
    }
    return (typed.empty() ? std::string("localhost") : typed) + " via " + tunnel->Target().destination;
}

std::string Connection::TunnelEndedText() const
{
    return tunnel ? tunnel->EndedText() : std::string();
}

LiteralStyle Connection::SessionStyle() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return sessionStyle;
}

ConnectParams Connection::Params() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return params;
}

void Connection::SetSettings(const SessionSettings& settings)
{
    std::lock_guard<std::mutex> lock(mutex);
    params.settings = settings;
}

void Connection::SetBusy(bool running, bool byUser)
{
    busy = running;
    busyForUser = running && byUser;
    if (running) {
        stopRequested = false;
        stopRefused = false;
        sessionEnded = false;
        stopRefusalReason.clear();
    }
}

bool Connection::EndSession()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!jobActive || !stopRefused || endedJob == jobsStarted)
        return false;
    endedJob = jobsStarted;
    sessionEnded = true;
    canceller.Fire();
    return true;
}

bool Connection::ReconnectFromJob(std::string* tunnelError, std::string* notice)
{
    CheckNotWindowThread("ReconnectFromJob");
    tunnelError->clear();
    notice->clear();
    if (SshTunnel* own = tunnel.get()) {
        // A tunnel that has ended is made again at the same socket first; it
        // leads to one host, whatever the connection lists.
        if (!own->Restart(tunnelError))
            return false;
        if (!ReconnectHandle(handle))
            return false;
    } else if (!ReconnectToListedHosts(handle, Params(), notice)) {
        return false;
    }
    NoteReconnected();
    return true;
}

void Connection::ConnectAgainAfterEndedSession()
{
    // On the worker's thread, after the job whose link was cut; a failure
    // leaves the handle as it is, and the next statement meets the lost link.
    std::string ignored;
    std::string notice;
    ReconnectFromJob(&ignored, &notice);
}

bool Connection::JobRunning(unsigned long long job)
{
    return jobActive && jobsStarted == job;
}

void Connection::Stop(std::function<void(const std::string&)> onFailure)
{
    stopRequested = true;
    // One stop connection at a time; while it works it keeps asking anyway.
    if (stopping)
        return;
    if (stopper.joinable())
        stopper.join();
    unsigned long long job;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!jobActive)
            return;
        job = jobsStarted;
    }
    // (Params takes the lock itself.)
    stopping = true;
    stopConnected = false;
    stopper = std::thread([this, stopParams = Params(), id = serverThreadId.load(), job,
                           onFailure = std::move(onFailure)]() mutable {
        StopLoop(std::move(stopParams), id, job, std::move(onFailure));
    });
}

void Connection::StopLoop(ConnectParams stopParams, unsigned long threadId, unsigned long long job,
                          std::function<void(const std::string&)> onFailure)
{
    WaitCanceller::Arm arm(canceller);
    MYSQL* stopHandle = NewHandle();
    if (stopHandle)
        mysql_optionsv(stopHandle, MYSQL_OPT_CONNECT_TIMEOUT, &stopConnectSeconds);
    if (!stopHandle || !ConnectWithParams(stopHandle, stopParams)) {
        const std::string error = stopHandle ? mysql_error(stopHandle) : "out of memory";
        const unsigned int errorNo = stopHandle ? mysql_errno(stopHandle) : 0;
        CloseHandle(stopHandle);
        mysql_thread_end();
        if (errorNo >= CR_MIN_ERROR && errorNo <= CR_MAX_ERROR) {
            // The server does not answer (or cannot be reached): the run
            // would wait on it for ever, so its link is cut; the run ends
            // with the client's lost-connection error.
            std::lock_guard<std::mutex> lock(mutex);
            if (JobRunning(job))
                canceller.Fire();
        } else {
            // The server answered and refused the stop connection.
            stopRefused = true;
            Deliver([this, onFailure, why = StopRefusalText(errorNo, error, true)] {
                stopRefusalReason = why;
                if (onFailure)
                    onFailure(why);
            });
        }
        stopping = false;
        return;
    }
    stopConnected = true;
    const std::string kill = "KILL QUERY " + std::to_string(threadId);
    bool told = false;
    int accepted = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!JobRunning(job) || quitting)
                break;
        }
        auto interval = stopRetryInterval;
        if (mysql_real_query(stopHandle, kill.data(), kill.size()) == 0) {
            if (++accepted >= stopAttempts)
                break;
        } else {
            const unsigned int errorNo = mysql_errno(stopHandle);
            // The session is gone: so is what it ran.
            if (errorNo == noSuchThreadError)
                break;
            const bool lost = errorNo >= CR_MIN_ERROR && errorNo <= CR_MAX_ERROR;
            if (!lost)
                stopRefused = true;
            if (!told) {
                told = true;
                Deliver([this, onFailure, why = StopRefusalText(errorNo, mysql_error(stopHandle), false)] {
                    stopRefusalReason = why;
                    if (onFailure)
                        onFailure(why);
                });
            }
            if (lost)
                break;
            // Refused: asked again while the job runs, more slowly.
            interval = refusedRetryInterval;
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, interval, [&] { return !JobRunning(job) || quitting; }))
            break;
    }
    CloseHandle(stopHandle);
    mysql_thread_end();
    stopping = false;
}

void Connection::StartTicker(int milliseconds, std::function<void()> tick)
{
    ticker.tick = std::move(tick);
    ticker.Start(milliseconds);
}

void Connection::StopTicker()
{
    ticker.Stop();
    ticker.tick = nullptr;
}

bool Connection::WaitIdle(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this] { return jobs.empty() && !jobActive; });
}

void Connection::WorkerLoop()
{
    WaitCanceller::Arm arm(canceller);
    for (;;) {
        std::function<void(MYSQL*)> job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return quitting || !jobs.empty(); });
            if (quitting)
                break;
            job = std::move(jobs.front());
            jobs.pop_front();
            jobActive = true;
            ++jobsStarted;
        }
        job(handle);
        // What a job holds may be the last reference to something of the
        // window's (a run with its timers and its writer to the Text page):
        // the job goes back to the window's thread to be released there,
        // after everything it delivered.
        Deliver([finished = std::move(job)] {});
        bool connectAgain = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A link cut for this job's stop stays cut (the next statement
            // finds it gone), unless the user ended the session: then the
            // handle is connected again before anything else runs on it. The
            // waits of the next job are its own again.
            connectAgain = !quitting && endedJob == jobsStarted;
            if (!quitting)
                canceller.Reset();
        }
        if (connectAgain)
            ConnectAgainAfterEndedSession();
        // A job may have changed the session's character set or sql_mode
        // (SET NAMES in a run): read here, where the handle is in use anyway.
        const LiteralStyle style = SessionLiteralStyle(handle);
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobActive = false;
            sessionStyle = style;
            changed.notify_all();
        }
    }
    // Closing says goodbye to the server: the session ends cleanly there.
    CloseHandle(handle);
    handle = nullptr;
    mysql_thread_end();
}

std::string StopRefusalText(unsigned int errorNo, const std::string& serverText, bool stopConnection)
{
    const std::string said = "Error " + std::to_string(errorNo) + ": " + serverText;
    if (stopConnection)
        return "the server did not let the stop connection in (" + said + ")";
    if (errorNo >= CR_MIN_ERROR && errorNo <= CR_MAX_ERROR)
        return "the stop connection was lost (" + said + ")";
    if (errorNo == killDeniedError)
        return "the server refused to interrupt it (" + said +
               "). The statement runs code that another account defined (a procedure, function, trigger, view "
               "or event with that account's rights), and while it does the server counts the session as that "
               "account's, which this account may not interrupt";
    return "the server refused to interrupt it (" + said + ")";
}
