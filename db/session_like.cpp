#include "db/session_like.h"

#include "db/connection.h"

std::unique_ptr<ConnectAttempt> ConnectSessionLike(const Connection& model, wxEvtHandler& deliverTo,
                                                   std::function<void(ConnectOutcome&)> done)
{
    const ConnectParams params = model.Params();
    // Through a tunnel the parameters already name its forward's socket and
    // the host the certificate is checked against: the new session goes that
    // way, and the attempt opens no tunnel of its own.
    ConnectParams through = params;
    through.ssh = SshTarget();
    // Of several listed hosts, the one the connection runs on: a
    // connection's sessions stay on one server.
    through.hostList.clear();
    return std::make_unique<ConnectAttempt>(
        deliverTo, std::move(through),
        [done = std::move(done), ssh = params.ssh, tlsName = params.tlsName, hostList = params.hostList,
         tunnel = model.SharedTunnel()](ConnectOutcome& outcome) {
            if (outcome.handle) {
                outcome.facts.params.ssh = ssh;
                outcome.facts.params.hostList = hostList;
                outcome.facts.params.tlsName = tlsName;
                outcome.facts.tunnel = tunnel;
            }
            done(outcome);
        });
}
