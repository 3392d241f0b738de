#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/string.h>

// The built-in pictures by name, compared exactly ("Icon/new.xpm", "Icon/open.xpm",
// "Icon/save.xpm", "Icon/run.xpm", "Icon/run_line.xpm"); any other name gives a
// null bitmap.
wxBitmap BitmapFromName(const wxString& name);

// "Icon/mysql.xpm", the 16 by 16 program icon; any other name gives a null icon.
wxIcon IconFromName(const wxString& name);

// The two toolbar pictures that have no name.
wxBitmap NewConnectionBitmap();
wxBitmap RunInTextBitmap();
wxBitmap StopBitmap();
// The data page's Apply: a table and a check mark.
wxBitmap ApplyDataBitmap();
