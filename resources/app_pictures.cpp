#include "resources/app_pictures.h"

#include <cstdlib>
#include <cstring>

#include <wx/image.h>

#include "resources/app_icon.xpm"

namespace {

// resources/conn_banner.ppm: a binary PPM, a short text header and then the
// pixels as RGB bytes, which the image takes as they stand. (Decoding the
// same picture as PNG took half a millisecond on the way to the dialog.)
const unsigned char bannerPpm[] = {
#include "resources/conn_banner_ppm.inc"
};

}  // namespace

wxImage BannerImage()
{
    constexpr int width = 500;
    constexpr int height = 60;
    static const char header[] = "P6\n500 60\n255\n";
    constexpr std::size_t headerBytes = sizeof header - 1;
    constexpr std::size_t pixelBytes = std::size_t(width) * height * 3;
    if (sizeof bannerPpm != headerBytes + pixelBytes ||
        std::memcmp(bannerPpm, header, headerBytes) != 0)
        return wxImage(width, height);
    // The image frees its pixels with free().
    auto* pixels = static_cast<unsigned char*>(std::malloc(pixelBytes));
    if (!pixels)
        return wxImage(width, height);
    std::memcpy(pixels, bannerPpm + headerBytes, pixelBytes);
    return wxImage(width, height, pixels);
}

wxIcon AppIcon()
{
    return wxIcon(app_icon_xpm);
}
