#pragma once

#include <string>

#include <wx/string.h>

// Which colours the windows use: the desktop's choice, or always light or
// always dark.
enum class Appearance { System = 0, Light = 1, Dark = 2 };

// "System", "Light", "Dark".
const char* AppearanceName(Appearance appearance);

// The setting in the text of the appearance file ("Appearance=Dark" on a line
// of its own); System when the text has no valid setting.
Appearance ParseAppearanceText(const std::string& text);
std::string AppearanceText(Appearance appearance);

// Whether the windows use the dark palette.
bool UsesDarkColours(Appearance appearance, bool desktopDark);

// The file that keeps the setting: "appearance" in the program's
// configuration folder ($XDG_CONFIG_HOME/orrery); empty when there is none.
std::string AppearanceFilePath();
// The setting kept in the file; System when there is none or it cannot be read.
Appearance LoadAppearance();
// Keeps the setting; empty on success, else why it failed.
wxString SaveAppearance(Appearance appearance);

// What the toolkit says of the desktop's appearance: dark when the toolkit
// finds the theme's colours dark, the desktop prefers dark, or the theme's
// name says so ("Adwaita-dark").
bool DesktopLooksDark(bool toolkitSaysDark, bool prefersDark, const std::string& themeName);
bool DesktopIsDark();
// Has every window told (wxEVT_SYS_COLOUR_CHANGED) when the desktop's
// preference for dark changes, which the toolkit does not watch itself.
void WatchDesktopAppearance();
// Makes the toolkit's own widgets (menus, tree, toolbar, scroll bars) follow
// the setting: with Light or Dark the theme's light or dark variant is asked
// for, with System the desktop's preference is given back.
void ApplyAppearanceToToolkit(Appearance appearance);

// The setting in force for this process.
Appearance CurrentAppearance();
// Sets the setting in force, applies it to the toolkit and picks the palette
// (UseDarkColours). Windows already made take it with their ApplyColours.
void SetCurrentAppearance(Appearance appearance);
// Picks the palette again for the setting in force (after the desktop's
// appearance changed). True when the palette changed.
bool RefreshDarkColours();
