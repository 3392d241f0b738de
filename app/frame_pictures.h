#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/icon.h>
#include <wx/string.h>

// The toolbar pictures, 32 by 32, drawn for the palette in use unless told
// which (PaletteFor's dark). Each tool of the main frame's toolbar that has a
// picture is listed once, with its id; a new tool gets its light and dark
// pictures by one line in that list.
wxBitmapBundle ToolPicture(int toolId, bool dark);
wxBitmapBundle ToolPicture(int toolId);
// The tools that have a picture, in the list's order, and a tool's drawing
// (SVG drawn with the inks of picture_inks.h; nullptr for a tool without one).
std::vector<int> PicturedTools();
const char* ToolDrawing(int toolId);

// The built-in pictures by name, compared exactly ("Icon/new.xpm", "Icon/open.xpm",
// "Icon/save.xpm", "Icon/run.xpm", "Icon/run_line.xpm"); any other name gives a
// null bitmap.
wxBitmap BitmapFromName(const wxString& name);

// "Icon/mysql.xpm", the 16 by 16 program icon; any other name gives a null icon.
wxIcon IconFromName(const wxString& name);
