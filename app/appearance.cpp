#include "app/appearance.h"

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>

#include <wx/settings.h>
#include <wx/toplevel.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "connect/profile_path.h"
#include "ui/palette.h"
#include "ui/safe_file_writer.h"

namespace {

const char* const kKey = "Appearance";
const char* const kFileName = "appearance";

// Changed only by SetCurrentAppearance; it also tells whose value the toolkit's dark preference
// holds, the desktop's with System, otherwise the program's.
Appearance current = Appearance::System;

#ifdef __WXGTK__
// The desktop's own preference, read before the program first changes it.
std::optional<gboolean> desktopPrefersDark;
#endif

// Carriage returns count as blanks, so a file with CRLF line ends parses too; text of blanks alone
// gives an empty string.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

const char* AppearanceName(Appearance appearance)
{
    switch (appearance) {
    case Appearance::Light:
        return "Light";
    case Appearance::Dark:
        return "Dark";
    case Appearance::System:
        break;
    }
    return "System";
}

Appearance ParseAppearanceText(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    Appearance found = Appearance::System;
    while (std::getline(lines, line)) {
        // Splits at the first '=': "Appearance = Dark" gives the key "Appearance" and the value
        // "Dark" once both are trimmed.
        const size_t equals = line.find('=');
        if (equals == std::string::npos || Trimmed(line.substr(0, equals)) != kKey)
            continue;
        const std::string value = Trimmed(line.substr(equals + 1));
        // The last line with the key decides, even with an unknown value: "Appearance=Dark"
        // followed by "Appearance=Blue" gives System. Case matters, so "dark" is unknown as well.
        found = Appearance::System;
        for (Appearance candidate : {Appearance::Light, Appearance::Dark})
            if (value == AppearanceName(candidate))
                found = candidate;
    }
    return found;
}

std::string AppearanceText(Appearance appearance)
{
    return std::string(kKey) + "=" + AppearanceName(appearance) + "\n";
}

bool UsesDarkColours(Appearance appearance, bool desktopDark)
{
    return appearance == Appearance::Dark || (appearance == Appearance::System && desktopDark);
}

std::string AppearanceFilePath()
{
    const std::string folder = CurrentConfigFolder();
    return folder.empty() ? std::string() : folder + "/" + kFileName;
}

Appearance LoadAppearance()
{
    const std::string path = AppearanceFilePath();
    if (path.empty())
        return Appearance::System;
    std::ifstream file(path);
    if (!file)
        return Appearance::System;
    std::ostringstream text;
    text << file.rdbuf();
    return ParseAppearanceText(text.str());
}

wxString SaveAppearance(Appearance appearance)
{
    const std::string path = AppearanceFilePath();
    // The reasons returned here have no capital and no full stop, because OnAppearanceCommand puts
    // them inside a sentence of its own.
    if (path.empty())
        return "there is no configuration folder (neither XDG_CONFIG_HOME nor HOME is set)";
    const std::string folderError = MakeProfileFolder(path);
    if (!folderError.empty())
        return wxString::FromUTF8(folderError);
    return WriteFileSafely(wxString::FromUTF8(path), AppearanceText(appearance));
}

bool DesktopLooksDark(bool toolkitSaysDark, bool prefersDark, const std::string& themeName)
{
    std::string lowered = themeName;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return toolkitSaysDark || prefersDark || lowered.find("dark") != std::string::npos;
}

bool DesktopIsDark()
{
    bool prefersDark = false;
    std::string themeName;
#ifdef __WXGTK__
    if (GtkSettings* settings = gtk_settings_get_default()) {
        // Ours while Light or Dark is in force: the desktop's is the one noted.
        gboolean prefers = FALSE;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers, nullptr);
        // With Light or Dark the property holds the program's own value, so the noted one is used;
        // value_or covers the case that none was noted.
        prefersDark = current == Appearance::System ? prefers : desktopPrefersDark.value_or(prefers);
        gchar* name = nullptr;
        g_object_get(settings, "gtk-theme-name", &name, nullptr);
        if (name)
            themeName = name;
        // g_object_get returns a copy of the string that the caller must free; g_free accepts
        // null.
        g_free(name);
    }
#endif
    return DesktopLooksDark(wxSystemSettings::GetAppearance().IsDark(), prefersDark, themeName);
}

void ApplyAppearanceToToolkit(Appearance appearance)
{
#ifdef __WXGTK__
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return;
    gboolean prefersDark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefersDark, nullptr);
    // Noted only when nothing is noted yet: on a later call the property may already hold what the
    // program wrote. With TRUE noted, Light writes FALSE and a later System writes TRUE back.
    if (!desktopPrefersDark)
        desktopPrefersDark = prefersDark;
    gboolean wanted = *desktopPrefersDark;
    if (appearance == Appearance::Light)
        wanted = FALSE;
    else if (appearance == Appearance::Dark)
        wanted = TRUE;
    // An equal value is not written, since a write can emit the notify signal even without a
    // change, and that would run OnDesktopSetting and have every window told for nothing.
    if (wanted != prefersDark)
        g_object_set(settings, "gtk-application-prefer-dark-theme", wanted, nullptr);
#else
    (void)appearance;
#endif
}

#ifdef __WXGTK__
namespace {

// The preference for dark changed (the desktop's, or ours for Light and
// Dark). The toolkit reads the theme's colours again when the theme is set,
// but does not watch the preference: the theme is set again, as it is, and
// every window is told, as the toolkit tells them of a theme it noticed.
void OnDesktopSetting(GObject* object, GParamSpec*, gpointer)
{
    GtkSettings* settings = GTK_SETTINGS(object);
    gchar* name = nullptr;
    g_object_get(settings, "gtk-theme-name", &name, nullptr);
    if (name)
        g_object_set(settings, "gtk-theme-name", name, nullptr);
    g_free(name);
    wxSysColourChangedEvent event;
    for (wxWindow* window : wxTopLevelWindows) {
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
}

}  // namespace
#endif

// Further calls do nothing, so the handler is connected once. Without toolkit settings the flag
// stays false, and a later call can still connect.
void WatchDesktopAppearance()
{
#ifdef __WXGTK__
    static bool watching = false;
    GtkSettings* settings = gtk_settings_get_default();
    if (watching || !settings)
        return;
    watching = true;
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(OnDesktopSetting),
                     nullptr);
#endif
}

Appearance CurrentAppearance()
{
    return current;
}

void SetCurrentAppearance(Appearance appearance)
{
    // Must come before the toolkit is told: a changed preference can run the windows' colour
    // handlers at once, and RefreshDarkColours, called from there, reads this value.
    current = appearance;
    ApplyAppearanceToToolkit(appearance);
    RefreshDarkColours();
}

bool RefreshDarkColours()
{
#ifdef __WXGTK__
    // With System the preference is the desktop's own: note it, to give it
    // back after a later Light or Dark.
    if (current == Appearance::System) {
        if (GtkSettings* settings = gtk_settings_get_default()) {
            gboolean prefersDark = FALSE;
            g_object_get(settings, "gtk-application-prefer-dark-theme", &prefersDark, nullptr);
            desktopPrefersDark = prefersDark;
        }
    }
#endif
    // The desktop is asked only when the setting leaves it the choice.
    const bool dark = UsesDarkColours(current, current == Appearance::System && DesktopIsDark());
    // Compared before UseDarkColours replaces the palette in use; afterwards the two would agree
    // and no change would be reported.
    const bool changed = dark != DarkColoursInUse();
    UseDarkColours(dark);
    return changed;
}
