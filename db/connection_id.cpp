#include "db/connection_id.h"

#include <atomic>
#include <mutex>
#include <map>
#include <unordered_map>

namespace {

std::atomic<ConnectionId> lastId{0};

struct Registry {
    std::mutex mutex;
    std::unordered_map<ConnectionId, Connection*> open;
    unsigned lastWatch = 0;
    std::map<unsigned, std::function<void(ConnectionId)>> watchers;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

}  // namespace

ConnectionIdentity::ConnectionIdentity(Connection* connection) : id(++lastId)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.open[id] = connection;
}

ConnectionIdentity::~ConnectionIdentity()
{
    Registry& registry = TheRegistry();
    std::vector<std::function<void(ConnectionId)>> watchers;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.open.erase(id);
        for (const auto& watcher : registry.watchers)
            watchers.push_back(watcher.second);
    }
    for (const auto& watcher : watchers)
        watcher(id);
}

Connection* ConnectionWithId(ConnectionId id)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.open.find(id);
    return found == registry.open.end() ? nullptr : found->second;
}

std::vector<Connection*> OpenConnections()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::vector<Connection*> open;
    open.reserve(registry.open.size());
    for (const auto& entry : registry.open)
        open.push_back(entry.second);
    return open;
}

unsigned WatchConnectionClose(std::function<void(ConnectionId)> closed)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.watchers[++registry.lastWatch] = std::move(closed);
    return registry.lastWatch;
}

void UnwatchConnectionClose(unsigned watch)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.watchers.erase(watch);
}
