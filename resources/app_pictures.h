#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

// The 500 by 60 picture across the top of the connection dialog (the PNG
// handler must be registered, as start-up does first).
wxBitmap BannerBitmap();

// The 16 by 16 program icon of the dialogs, the main window and the tray.
wxIcon AppIcon();
