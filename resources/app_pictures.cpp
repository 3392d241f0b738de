/*
 * Builds the banner from PNG bytes and the icon from XPM data compiled into the program, so no
 * picture file is opened at run time.
 */
#include "resources/app_pictures.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include "resources/app_icon.xpm"

namespace {

const unsigned char bannerPng[] = {
#include "resources/conn_banner_png.inc"
};

}  // namespace

wxImage BannerImage()
{
    wxMemoryInputStream stream(bannerPng, sizeof bannerPng);
    const wxImage image(stream, wxBITMAP_TYPE_PNG);
    // Without a registered PNG handler decoding fails too, and a plain 500 by 60 image stands in.
    return image.IsOk() ? image : wxImage(500, 60);
}

wxIcon AppIcon()
{
    return wxIcon(app_icon_xpm);
}
