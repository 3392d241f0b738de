#pragma once

#include <wx/icon.h>
#include <wx/image.h>

// The 500 by 60 picture across the top of the connection dialog.
wxImage BannerImage();

// The 16 by 16 program icon of the dialogs, the main window and the tray.
wxIcon AppIcon();
