/*
 * Makes the client handle as soon as a default session is constructed.
 */
#include "db/db_session.h"

#include "db/connect_server.h"

DbSession::DbSession() : handle(NewHandle()) {}
