#include "connect/session_attributes.h"

#include <cctype>

#include <wx/xml/xml.h>

namespace {

// "1", "true", "yes" and "on" are true, "0", "false", "no" and "off" false
// (any case); anything else, missing included, is the fallback.
bool FlagValue(const ProfileAttributes& conf, const char* name, bool fallback)
{
    std::string value = AttributeValue(conf, name);
    for (char& c : value)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (value == "1" || value == "true" || value == "yes" || value == "on")
        return true;
    if (value == "0" || value == "false" || value == "no" || value == "off")
        return false;
    return fallback;
}

void WriteFlag(wxXmlNode& conf, const char* name, bool value, bool fallback)
{
    if (value != fallback)
        conf.AddAttribute(name, value ? "1" : "0");
}

}  // namespace

std::string NormalColourText(const std::string& text)
{
    if (text.size() != 7 || text[0] != '#')
        return std::string();
    std::string normal = "#";
    for (size_t i = 1; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c))
            return std::string();
        normal += static_cast<char>(std::tolower(c));
    }
    return normal;
}

SessionSettings ReadSessionSettings(const ProfileAttributes& conf)
{
    SessionSettings settings;
    settings.environment = EnvironmentFromFileName(AttributeValue(conf, "environment"));
    settings.environmentColour = NormalColourText(AttributeValue(conf, "environment_colour"));
    settings.readOnly = FlagValue(conf, "read_only", false);
    settings.guardUpdates = FlagValue(conf, "guard_updates", GuardUpdatesByDefault(settings.environment));
    settings.safeUpdates = FlagValue(conf, "safe_updates", false);
    settings.manualCommit = FlagValue(conf, "manual_commit", false);
    settings.oneSession = FlagValue(conf, "one_session", false);
    return settings;
}

void WriteSessionSettings(wxXmlNode& conf, const SessionSettings& settings)
{
    const std::string environment = EnvironmentFileName(settings.environment);
    if (!environment.empty())
        conf.AddAttribute("environment", environment);
    const std::string colour = NormalColourText(settings.environmentColour);
    if (!colour.empty())
        conf.AddAttribute("environment_colour", colour);
    WriteFlag(conf, "read_only", settings.readOnly, false);
    WriteFlag(conf, "guard_updates", settings.guardUpdates, GuardUpdatesByDefault(settings.environment));
    WriteFlag(conf, "safe_updates", settings.safeUpdates, false);
    WriteFlag(conf, "manual_commit", settings.manualCommit, false);
    WriteFlag(conf, "one_session", settings.oneSession, false);
}
