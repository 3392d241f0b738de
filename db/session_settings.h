#pragma once

#include <string>

#include "db/mysql_fwd.h"

// Which kind of server a connection talks to, as the user marked it.
enum class Environment { None, Development, Staging, Production };

// What the user chose for every session of one connection (a saved profile's
// attributes, or the connection dialog's choices for a typed connection).
// Kept with the connection's parameters, so each new session and each
// reconnect of the connection gets the same.
struct SessionSettings {
    Environment environment = Environment::None;
    // The band's colour as "#rrggbb"; "" for the environment's own colour.
    std::string environmentColour;
    // Every session made read-only on the server, and writes refused here.
    bool readOnly = false;
    // Ask before an UPDATE or DELETE without WHERE (and without LIMIT).
    bool guardUpdates = false;
    // sql_safe_updates set on every session.
    bool safeUpdates = false;
    // autocommit off: Commit and Rollback are the user's.
    bool manualCommit = false;
    // New query tabs share the connection's first session instead of each
    // opening one of its own.
    bool oneSession = false;
};

// The environment's word as every sign of it shows it ("Development",
// "Staging", "Production"); "" for none.
std::string EnvironmentWord(Environment environment);
inline std::string EnvironmentWord(const SessionSettings& settings)
{
    return EnvironmentWord(settings.environment);
}

// The environment's name in the profile file ("development", "staging",
// "production"; "" for none), and back (None for anything else, any case).
std::string EnvironmentFileName(Environment environment);
Environment EnvironmentFromFileName(const std::string& name);

// Whether UPDATE and DELETE without WHERE are guarded when the user has not
// said: on for Production, off otherwise.
bool GuardUpdatesByDefault(Environment environment);

// How every question about a connection names it (UTF-8): "the Production
// connection "shop"", or "the connection "shop"" without an
// environment. Questions start with it or put it after a verb: "Apply 3
// changes to the Production connection "shop"?".
std::string ConnectionInQuestions(const SessionSettings& settings, const std::string& name);

// Sets on a freshly connected (or reconnected) session what the settings ask
// of the server: READ ONLY transactions, sql_safe_updates, autocommit off.
// On the thread that owns the handle. False, with the server's error left in
// the handle, when the server refused one: such a session must not be used.
bool ApplySessionSettings(MYSQL* handle, const SessionSettings& settings);
