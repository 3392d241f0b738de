#pragma once

#include <string>
#include <vector>

#include "db/connect_params.h"
#include "db/mysql_fwd.h"

// A connection may name several servers in its host field, in order,
// separated by commas: "db1, db2:3307, [fe80::1]:3308" (a cluster's nodes, or
// a primary and its replicas). A host without its own port takes the
// connection's port.
struct ListedHost {
    std::string host;
    unsigned int port = 0;
    bool operator==(const ListedHost& other) const { return host == other.host && port == other.port; }
};

// The hosts of the text, in order, blanks around each dropped; a text without
// a comma is one host as it stands (its port the default's). An IPv6 address
// with a port is written in brackets; without brackets a text with more than
// one colon is an address. Empty entries are skipped.
std::vector<ListedHost> ParseHostList(const std::string& text, unsigned int defaultPort);

// Why the connected server should not be used while other hosts may answer:
// a Galera node that is not ready or not "Synced" (a donor, a joiner). ""
// for any other server, and for a synced node. Reads the session's status;
// on the handle's thread.
std::string GaleraNodeUnfitReason(MYSQL* handle);

// Connects the fresh handle to the first listed host that answers and is fit
// (GaleraNodeUnfitReason), in order. A node that is not fit is left for the
// next host, unless it is the only one that answered: then it is kept, and
// the notice says so. The notice names what was passed over and why
// ("db1:3306: Can't connect ...; db2:3306: Galera node not synced (Donor/Desynced)");
// "" when the first host answered. Returns the handle, or null with the last
// host's error in it (the notice then holds every host's). With fewer than
// two hosts this is ConnectWithParams, the notice saying why the node is not
// fit (it is kept: the user chose it alone). Through an SSH tunnel each host is
// reached by the caller; here params name the host directly.
MYSQL* ConnectToListedHosts(MYSQL* handle, const ConnectParams& params, std::string* notice);

// After a lost link: with several hosts (params.hostList) the handle is made
// fresh and connected to the first of them that answers, in the list's order
// (never silently to where it was unless that comes first); otherwise the
// handle's own reconnect (ReconnectHandle). Null on failure.
MYSQL* ReconnectToListedHosts(MYSQL* handle, const ConnectParams& params, std::string* notice);

// The list with every host's port written out (the default port for those
// without one), as the connection keeps it: after a connect its own port is
// the answering server's.
std::string NormalHostList(const std::string& text, unsigned int defaultPort);

// "host:port" as the status bar names one of several hosts.
std::string ListedHostText(const std::string& host, unsigned int port);
