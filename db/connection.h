#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <wx/event.h>
#include <wx/timer.h>

#include "db/cancellable_wait.h"
#include "db/connect_params.h"
#include "db/connection_id.h"
#include "db/link_facts.h"
#include "db/mysql_fwd.h"

// One open connection: the client handle and the thread that alone uses it
// while the program runs. Work for the server is posted as jobs that run in
// order on that thread; a job hands its results to the window's thread with
// Deliver. A run in flight can be stopped: a short-lived second connection,
// made with the same parameters, asks the server to interrupt it.
//
// Made and destroyed on the window's thread. Destroying it stops the job in
// flight, joins the thread, drops results not yet delivered and closes the
// handle properly.
class Connection {
public:
    // Takes the connected handle; nothing else may use it from now on. The
    // facts are those read where the handle was connected; without them they
    // are read here (not on the window's thread).
    Connection(MYSQL* handle, LinkFacts facts);
    explicit Connection(MYSQL* handle);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs job(handle) on the connection's thread after the jobs before it.
    // The job itself (with what it captured) is released on the window's
    // thread, after what it delivered, or with the connection.
    void Post(std::function<void(MYSQL*)> job);
    // Calls fn on the window's thread (from any thread), in order; dropped
    // when the connection is gone by then. Either way fn is released on the
    // window's thread: the caller keeps no copy. Many deliveries are run a
    // slice of time at a time, with the toolkit's turn in between.
    void Deliver(std::function<void()> fn);

    // Who this connection is: never the same for two connections of one run
    // of the program (ConnectionWithId finds it while it is open).
    ConnectionId Id() const { return identity.Id(); }

    // The handle, for tests and for code that runs while no job is queued or
    // running; the program's own statements go through Post.
    MYSQL* Handle() const { return handle; }
    ConnectParams Params() const;
    // Changes the settings later sessions and reconnects get (telling the
    // session itself is the caller's).
    void SetSettings(const SessionSettings& settings);
    // The server's id of this connection's session, and its version text.
    unsigned long ServerThreadId() const { return serverThreadId; }
    const std::string& ServerVersionText() const { return serverVersion; }
    // The link as it was made: host and user as the library names them (the
    // host as of the last reconnect: of several listed hosts another may
    // answer), the TLS cipher ("" when not encrypted), a local socket rather
    // than TCP.
    std::string HostBytes() const;
    const std::string& UserBytes() const { return userBytes; }
    const std::string& TlsCipherName() const { return tlsCipher; }
    bool ThroughSocket() const { return throughSocket; }
    // The SSH tunnel the link goes through, null without one. It ends with
    // the connection, after the handle is closed.
    SshTunnel* Tunnel() const { return tunnel.get(); }
    // The same tunnel, for another session of this connection that goes
    // through it (ConnectSessionLike): it ends with the last of them.
    std::shared_ptr<SshTunnel> SharedTunnel() const;
    // The host as the status bar shows it: the library's host (with its port
    // when the connection lists several hosts: "db2:3307"), or through an
    // SSH tunnel the host the user typed and the tunnel ("db1 via myhost");
    // the library names only the forward's socket there ("localhost").
    std::string HostShown() const;
    // Of several listed hosts, those the connect passed over and why (or why
    // a node chosen alone is not fit); "" otherwise. Window's thread.
    const std::string& ConnectNotice() const { return connectNotice; }
    // "The SSH tunnel to X ended: ..." when the link's tunnel has ended, else "".
    std::string TunnelEndedText() const;
    // How the session read literals when its last job ended (read there, on
    // the connection's thread): what the window's thread builds statements
    // from, never the handle itself.
    LiteralStyle SessionStyle() const;
    // Reads the session id and parameters again after the handle reconnected
    // (from the job that reconnected it), and applies the session settings
    // to the new session (cutting its link when the server refuses them).
    void NoteReconnected();
    // Connects the handle again from a job (the handle is the job's): through
    // the connection's tunnel, made again first when it has ended, or, when
    // the connection lists several hosts, to the first of them that answers
    // (ReconnectToListedHosts; notice names those passed over); then
    // NoteReconnected. False when it failed: tunnelError says why the tunnel
    // could not be made, else the handle holds the client's error.
    bool ReconnectFromJob(std::string* tunnelError, std::string* notice);

    // The name the user knows the connection by (the profile's, or the host
    // typed; UTF-8), as questions about it name it (window's thread only).
    const std::string& Name() const { return name; }
    // How questions name it: its name in quotes, or its host when it has none.
    std::string NameInQuestions() const { return name.empty() ? HostShown() : "\"" + name + "\""; }
    void SetName(const std::string& shown) { name = shown; }

    // Whether the session has a transaction open, as the server said after
    // the last run (@@in_transaction), and how many statements ran in it
    // since it began (-1 when some ran uncounted; window's thread only).
    bool TransactionOpen() const { return transactionOpen; }
    long TransactionStatements() const { return transactionStatements; }
    void NoteTransaction(bool open, long statements)
    {
        transactionOpen = open;
        transactionStatements = open ? statements : 0;
    }

    // What the window's thread last learnt of the session's current database,
    // and a count of the Refreshes asked for: kept names of the schema are
    // read again when either changes (window's thread only).
    const std::string& CurrentDatabase() const { return currentDatabase; }
    void NoteCurrentDatabase(const std::string& database) { currentDatabase = database; }
    unsigned SchemaGeneration() const { return schemaGeneration; }
    void NoteSchemaChanged() { ++schemaGeneration; }

    // A statement run is in flight on this connection (window's thread only).
    // byUser tells what the user started (a run, an import, an export, an
    // Apply) from the program's own reads (the schema tree's), which Exit
    // stops without asking.
    bool Busy() const { return busy; }
    bool BusyForUser() const { return busy && busyForUser; }
    void SetBusy(bool running, bool byUser = true);

    // Asks the server to interrupt what this connection runs now, and again
    // until the job in flight has ended (a multi-statement text goes from
    // statement to statement). A server that lets no stop connection in
    // within a few seconds is taken for gone: the job's link is cut and the
    // job ends with the client's error. A server that refuses the stop
    // connection, or refuses to interrupt the statement (the session runs
    // code another account defined), has onFailure(why) delivered to the
    // window's thread once, why in plain words (StopRefusalText); a refused
    // interrupt is asked for again while the job runs.
    void Stop(std::function<void(const std::string&)> onFailure);
    bool StopRequested() const { return stopRequested; }
    // The server refused to stop the job in flight (until the next SetBusy).
    bool StopRefused() const { return stopRefused; }
    // Why, as onFailure was told (window's thread; "" before it was told).
    const std::string& StopRefusalReason() const { return stopRefusalReason; }
    // Ends the session of the job in flight when its stop was refused: the
    // job's link is cut, so the job ends at once with the client's
    // lost-connection error (the server may still finish the statement on
    // its own), and the handle is connected again, to a new session, before
    // the next job. False when there was no refused job to end.
    bool EndSession();
    // The session was ended by EndSession since the last SetBusy(true).
    bool SessionEnded() const { return sessionEnded; }

    // Calls tick on the window's thread every `milliseconds` until StopTicker
    // (a run's progress); only one ticker at a time.
    void StartTicker(int milliseconds, std::function<void()> tick);
    void StopTicker();

    // Waits until no job is queued or running, at most `milliseconds`.
    // Returns whether the connection is idle (for tests and shutdown).
    bool WaitIdle(int milliseconds);

private:
    void WorkerLoop();
    void RunDelivered();
    void StopLoop(ConnectParams stopParams, unsigned long threadId, unsigned long long job,
                  std::function<void(const std::string&)> onFailure);
    bool JobRunning(unsigned long long job);
    void ConnectAgainAfterEndedSession();

    MYSQL* handle;
    ConnectParams params;  // guarded by mutex
    std::atomic<unsigned long> serverThreadId{0};
    std::string serverVersion;
    std::string hostBytes;  // guarded by mutex
    std::string userBytes;
    std::string tlsCipher;
    bool throughSocket = false;
    std::shared_ptr<SshTunnel> tunnel;
    std::string currentDatabase;
    std::string connectNotice;
    std::string name;
    bool transactionOpen = false;
    long transactionStatements = 0;
    LiteralStyle sessionStyle;  // guarded by mutex
    unsigned schemaGeneration = 0;
    bool busy = false;
    bool busyForUser = false;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> stopRefused{false};
    std::atomic<bool> sessionEnded{false};
    std::string stopRefusalReason;
    // The job whose session EndSession ended (0: none); guarded by mutex.
    unsigned long long endedJob = 0;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void(MYSQL*)>> jobs;
    bool quitting = false;
    bool jobActive = false;
    unsigned long long jobsStarted = 0;
    std::atomic<bool> stopping{false};
    std::atomic<bool> stopConnected{false};
    // Ends the worker's and the stop connection's waits on a server that no
    // longer answers, when the connection is destroyed.
    WaitCanceller canceller;

    class Ticker : public wxTimer {
    public:
        void Notify() override
        {
            if (tick)
                tick();
        }
        std::function<void()> tick;
    };

    class DrainTimer : public wxTimer {
    public:
        explicit DrainTimer(Connection* owner) : owner(owner) {}
        void Notify() override { owner->RunDelivered(); }

    private:
        Connection* owner;
    };

    std::mutex deliveryMutex;
    std::deque<std::function<void()>> delivered;  // guarded by deliveryMutex
    bool draining = false;                        // guarded: a run of the queue is asked for or under way
    std::shared_ptr<int> lifeToken = std::make_shared<int>(0);
    wxEvtHandler delivery;
    DrainTimer drainTimer{this};
    Ticker ticker;
    std::thread stopper;
    std::thread worker;
    // Last, so the first member to go once the destructor's body has
    // stopped the work: from then on the identity finds nothing.
    ConnectionIdentity identity{this};
};

// Why a stop did not work, in plain words: the server's error number and
// text, and whether the server refused the stop connection itself rather
// than the interrupt.
std::string StopRefusalText(unsigned int errorNo, const std::string& serverText, bool stopConnection);
