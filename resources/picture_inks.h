#pragma once

#include <string>

#include <wx/bmpbndl.h>
#include <wx/gdicmn.h>

// The program's pictures are SVG drawn for a light background, with colours
// only from a small set of inks. Each ink has a counterpart for a dark
// background (outlines turn light, paper turns transparent, colours brighten
// where they would sink into the dark), so every picture has a dark variant
// of the same shapes without being drawn twice.
struct PictureInk {
    const char* light;  // "#RRGGBB", as written in the pictures
    const char* dark;   // what it becomes on a dark background ("none" for transparent)
    const char* use;
};

// Every ink, each light colour once.
const PictureInk* PictureInksBegin();
const PictureInk* PictureInksEnd();

// The picture's SVG text for the background asked for: the text itself for a
// light one, its inks turned for a dark one.
std::string PictureSvg(const char* svg, bool dark);

// The picture drawn at size (its default size in the bundle).
wxBitmapBundle PictureBundle(const char* svg, const wxSize& size, bool dark);
