#pragma once
// Gives a test's later neighbours the appearance they start with: System,
// nothing kept, and the desktop light.
#include <cstdio>

#include <gtk/gtk.h>

#include "app/appearance.h"
#include "tests/support/screenshot.h"

inline void RestoreSystemAppearance()
{
    std::remove(AppearanceFilePath().c_str());
    SetCurrentAppearance(Appearance::System);
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    RunPendingEvents(50);
}
