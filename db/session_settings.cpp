#include "db/session_settings.h"

#include <cctype>
#include <cstring>

#include <mysql.h>

#include "db/window_thread.h"

namespace {

bool Run(MYSQL* handle, const char* statement)
{
    return mysql_real_query(handle, statement, static_cast<unsigned long>(strlen(statement))) == 0;
}

}  // namespace

bool ApplySessionSettings(MYSQL* handle, const SessionSettings& settings)
{
    CheckNotWindowThread("ApplySessionSettings");
    if (settings.readOnly && !Run(handle, "SET SESSION TRANSACTION READ ONLY"))
        return false;
    if (settings.safeUpdates && !Run(handle, "SET SESSION sql_safe_updates = 1"))
        return false;
    if (settings.manualCommit && !Run(handle, "SET SESSION autocommit = 0"))
        return false;
    return true;
}

std::string EnvironmentWord(Environment environment)
{
    switch (environment) {
    case Environment::Development:
        return "Development";
    case Environment::Staging:
        return "Staging";
    case Environment::Production:
        return "Production";
    case Environment::None:
        break;
    }
    return std::string();
}

std::string EnvironmentFileName(Environment environment)
{
    std::string word = EnvironmentWord(environment);
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

Environment EnvironmentFromFileName(const std::string& name)
{
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (Environment environment : {Environment::Development, Environment::Staging, Environment::Production})
        if (lower == EnvironmentFileName(environment))
            return environment;
    return Environment::None;
}

bool GuardUpdatesByDefault(Environment environment)
{
    return environment == Environment::Production;
}

std::string ConnectionInQuestions(const SessionSettings& settings, const std::string& name)
{
    const std::string word = EnvironmentWord(settings);
    std::string text = word.empty() ? "the connection" : "the " + word + " connection";
    if (!name.empty())
        text += " \"" + name + "\"";
    return text;
}
