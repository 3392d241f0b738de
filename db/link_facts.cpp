#include "db/link_facts.h"

#include <mysql.h>

#include "db/column_facts.h"
#include "db/handle_info.h"
#include "db/tls_settings.h"
#include "db/window_thread.h"

LinkFacts FactsOfHandle(MYSQL* handle)
{
    CheckNotWindowThread("FactsOfHandle");
    LinkFacts facts;
    if (!handle)
        return facts;
    facts.params = ParamsOfHandle(handle);
    facts.threadId = mysql_thread_id(handle);
    facts.serverVersion = handle->server_version ? handle->server_version : "";
    facts.host = HandleHostBytes(handle);
    facts.user = HandleUserBytes(handle);
    facts.database = HandleDbBytes(handle);
    facts.tlsCipher = TlsCipher(handle).utf8_string();
    facts.throughSocket = ConnectedThroughSocket(handle);
    facts.session = SessionLiteralStyle(handle);
    return facts;
}
