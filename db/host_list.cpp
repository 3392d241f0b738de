#include "db/host_list.h"

#include <cstdlib>

#include <mysql.h>

#include "db/connect_server.h"
#include "db/window_thread.h"

namespace {

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// One entry: "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address.
ListedHost ParseEntry(const std::string& entry, unsigned int defaultPort)
{
    ListedHost listed;
    listed.port = defaultPort;
    std::string portText;
    if (!entry.empty() && entry.front() == '[') {
        const auto close = entry.find(']');
        listed.host = entry.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos && close + 1 < entry.size() && entry[close + 1] == ':')
            portText = entry.substr(close + 2);
    } else {
        const auto colon = entry.find(':');
        if (colon != std::string::npos && entry.find(':', colon + 1) == std::string::npos) {
            listed.host = entry.substr(0, colon);
            portText = entry.substr(colon + 1);
        } else {
            listed.host = entry;
        }
    }
    if (!portText.empty()) {
        char* end = nullptr;
        const long port = std::strtol(portText.c_str(), &end, 10);
        if (end && *end == '\0' && port > 0 && port <= 65535)
            listed.port = static_cast<unsigned int>(port);
    }
    return listed;
}

// The first row's column of the query's result; "" when there is none.
std::string FirstValue(MYSQL* handle, const std::string& query, unsigned int column)
{
    if (mysql_real_query(handle, query.c_str(), static_cast<unsigned long>(query.size())) != 0)
        return std::string();
    MYSQL_RES* result = mysql_store_result(handle);
    if (!result)
        return std::string();
    std::string value;
    if (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        if (mysql_num_fields(result) > column && row[column])
            value.assign(row[column], lengths[column]);
    }
    mysql_free_result(result);
    return value;
}

// One status variable of the session's server; "" when there is none.
std::string StatusValue(MYSQL* handle, const char* name)
{
    return FirstValue(handle, std::string("SHOW GLOBAL STATUS LIKE '") + name + "'", 1);
}

// Why the connect to the host failed, as the library says it.
std::string FailureText(MYSQL* handle, const ListedHost& host)
{
    return ListedHostText(host.host, host.port) + ": " + mysql_error(handle);
}

}  // namespace

std::vector<ListedHost> ParseHostList(const std::string& text, unsigned int defaultPort)
{
    std::vector<ListedHost> hosts;
    if (text.find(',') == std::string::npos) {
        ListedHost only;
        only.host = text;
        only.port = defaultPort;
        hosts.push_back(only);
        return hosts;
    }
    std::string::size_type start = 0;
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        const std::string entry =
            Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!entry.empty())
            hosts.push_back(ParseEntry(entry, defaultPort));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return hosts;
}

std::string ListedHostText(const std::string& host, unsigned int port)
{
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return port ? shown + ":" + std::to_string(port) : shown;
}

std::string GaleraNodeUnfitReason(MYSQL* handle)
{
    CheckNotWindowThread("GaleraNodeUnfitReason");
    // Servers without a cluster list wsrep_ready too (as OFF): only a node
    // with replication switched on is asked.
    if (FirstValue(handle, "SELECT @@GLOBAL.wsrep_on", 0) != "1")
        return std::string();
    const std::string ready = StatusValue(handle, "wsrep_ready");
    const std::string state = StatusValue(handle, "wsrep_local_state_comment");
    if (ready != "ON")
        return "Galera node not ready (wsrep_ready " + (ready.empty() ? std::string("unknown") : ready) + ", " +
               state + ")";
    if (state != "Synced")
        return "Galera node not synced (" + state + ")";
    return std::string();
}

MYSQL* ConnectToListedHosts(MYSQL* handle, const ConnectParams& params, std::string* notice)
{
    CheckNotWindowThread("ConnectToListedHosts");
    notice->clear();
    const std::vector<ListedHost> hosts =
        ParseHostList(params.hostList.empty() ? params.host : params.hostList, params.port);
    if (hosts.size() < 2) {
        if (!ConnectWithParams(handle, params))
            return nullptr;
        // A node the user chose alone is kept, and the user told.
        *notice = GaleraNodeUnfitReason(handle);
        return handle;
    }
    std::string passed;
    auto pass = [&passed](const std::string& why) {
        passed += (passed.empty() ? "" : "; ") + why;
    };
    // The first host that answered but was not fit, kept in case no other does.
    ListedHost unfitHost;
    std::string unfitWhy;
    for (const ListedHost& host : hosts) {
        ConnectParams one = params;
        one.host = host.host;
        one.port = host.port;
        ResetHandle(handle);
        if (!ConnectWithParams(handle, one)) {
            pass(FailureText(handle, host));
            continue;
        }
        const std::string unfit = GaleraNodeUnfitReason(handle);
        if (unfit.empty()) {
            *notice = passed;
            return handle;
        }
        pass(ListedHostText(host.host, host.port) + ": " + unfit);
        if (unfitWhy.empty()) {
            unfitHost = host;
            unfitWhy = unfit;
        }
    }
    if (!unfitWhy.empty()) {
        // Better a node that answered than none: the user is told.
        ConnectParams one = params;
        one.host = unfitHost.host;
        one.port = unfitHost.port;
        ResetHandle(handle);
        if (ConnectWithParams(handle, one)) {
            *notice = passed + "; no other host answered: connected to " +
                      ListedHostText(unfitHost.host, unfitHost.port) + " anyway";
            return handle;
        }
        pass(FailureText(handle, unfitHost));
    }
    *notice = passed;
    return nullptr;
}

MYSQL* ReconnectToListedHosts(MYSQL* handle, const ConnectParams& params, std::string* notice)
{
    CheckNotWindowThread("ReconnectToListedHosts");
    notice->clear();
    if (params.hostList.empty() || ParseHostList(params.hostList, params.port).size() < 2)
        return ReconnectHandle(handle);
    return ConnectToListedHosts(handle, params, notice);
}

std::string NormalHostList(const std::string& text, unsigned int defaultPort)
{
    std::string list;
    for (const ListedHost& host : ParseHostList(text, defaultPort ? defaultPort : MYSQL_PORT))
        list += (list.empty() ? "" : ", ") + ListedHostText(host.host, host.port);
    return list;
}
