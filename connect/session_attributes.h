#pragma once

#include "connect/profile_elements.h"
#include "db/session_settings.h"

class wxXmlNode;

// A profile's session settings, kept as the attributes `environment`,
// `environment_colour`, `read_only`, `guard_updates`, `safe_updates`,
// `manual_commit` and `one_session`. A missing attribute reads as the
// default (`guard_updates`: on for Production, off otherwise), so profiles
// without them behave as they always did.
SessionSettings ReadSessionSettings(const ProfileAttributes& conf);
// Adds only the attributes whose value is not the default, so profiles with
// default settings look as they always did.
void WriteSessionSettings(wxXmlNode& conf, const SessionSettings& settings);

// "#rrggbb" (any case) made lower case; "" for anything else.
std::string NormalColourText(const std::string& text);
