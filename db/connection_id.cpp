#include "db/connection_id.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

std::atomic<ConnectionId> lastId{0};

struct Registry {
    std::mutex mutex;
    std::unordered_map<ConnectionId, Connection*> open;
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
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.open.erase(id);
}

Connection* ConnectionWithId(ConnectionId id)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.open.find(id);
    return found == registry.open.end() ? nullptr : found->second;
}
