#include "resources/picture_inks.h"

#include <cstring>
#include <iterator>

namespace {

const PictureInk inks[] = {
    {"#202020", "#E0E0E0", "outlines"},
    {"#FFFFFF", "none", "paper"},
    {"#707070", "#A8A8A8", "lines of text on paper"},
    {"#C8C8C8", "#6A6A6A", "grey parts"},
    {"#2E6DB4", "#4F8FD8", "blue"},
    {"#8FB8E8", "#8FB8E8", "light blue"},
    {"#C08820", "#C08820", "folder, back"},
    {"#F0C040", "#F0C040", "folder, front"},
    {"#8A6414", "#F0D090", "folder outlines"},
    {"#F2D21B", "#F2D21B", "database"},
    {"#FFF3A0", "#FFF3A0", "light yellow"},
    {"#6B5A00", "#F7E27A", "database outlines"},
    {"#2FA84F", "#3CC060", "green"},
    {"#1E6E34", "#8FE0A8", "green outlines"},
    {"#D03030", "#F06060", "red marks"},
    {"#D42020", "#D42020", "stop sign"},
    {"#7A0000", "#FF9A90", "stop sign outline"},
    {"#F8F8F8", "#F8F8F8", "white that stays white"},
    {"#7B4FA0", "#B08AD8", "purple"},
};

const PictureInk* InkOf(const char* colour)
{
    for (const PictureInk& ink : inks)
        if (std::strncmp(ink.light, colour, 7) == 0)
            return &ink;
    return nullptr;
}

}  // namespace

const PictureInk* PictureInksBegin()
{
    return std::begin(inks);
}

const PictureInk* PictureInksEnd()
{
    return std::end(inks);
}

std::string PictureSvg(const char* svg, bool dark)
{
    std::string text(svg);
    if (!dark)
        return text;
    std::string turned;
    turned.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const PictureInk* ink = text[at] == '#' && at + 7 <= text.size() ? InkOf(text.c_str() + at) : nullptr;
        if (ink) {
            turned += ink->dark;
            at += 7;
        } else {
            turned += text[at++];
        }
    }
    return turned;
}

wxBitmapBundle PictureBundle(const char* svg, const wxSize& size, bool dark)
{
    return wxBitmapBundle::FromSVG(PictureSvg(svg, dark).c_str(), size);
}
