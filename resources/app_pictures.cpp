#include "resources/app_pictures.h"

#include "resources/app_icon.xpm"
#include "resources/conn_banner.xpm"

wxBitmap BannerBitmap()
{
    return wxBitmap(conn_banner_xpm);
}

wxIcon AppIcon()
{
    return wxIcon(app_icon_xpm);
}
