/*
 * Holds the schema tree's pictures as XPM text and turns them into one image list whose indices
 * are the item kinds. Each picture is an array of strings: a header, one line per colour, then the
 * rows of pixels. In "16 16 5 1" the numbers are width, height, colours and characters per pixel,
 * so five colour lines and sixteen rows of sixteen characters must follow. A colour of None marks
 * transparent pixels. The arrays are private to this file and are reached only through the list,
 * where the folder appears three times and the parameter picture twice.
 */
#include "resources/tree_pictures.h"

#include <wx/bitmap.h>

namespace {

// A computer monitor on its stand.
const char* const serverXpm[] = {
    "16 16 5 1",
    "  c None",
    ". c #000000",
    "g c #C0C0C0",
    "b c #3A6EA5",
    "d c #808080",
    "                ",
    " .............. ",
    " .gggggggggggg. ",
    " .g..........g. ",
    " .g.bbbbbbbb.g. ",
    " .g.bbbbbbbb.g. ",
    " .g.bbbbbbbb.g. ",
    " .g.bbbbbbbb.g. ",
    " .g.bbbbbbbb.g. ",
    " .g..........g. ",
    " .gggggggggggg. ",
    " .............. ",
    "      .dd.      ",
    "    ........    ",
    "   .gggggggg.   ",
    "   ..........   ",
};

// A yellow cylinder.
const char* const databaseXpm[] = {
    "16 16 5 1",
    "  c None",
    ". c #6B5A00",
    "l c #FFF3A0",
    "y c #F2D21B",
    "o c #C9A800",
    "                ",
    "    ........    ",
    "  ..llllllll..  ",
    " .llllllllllll. ",
    " ..llllllllll.. ",
    " .yy........yy. ",
    " .yyyyyyyyyyyy. ",
    " .yyyyyyyyyyyy. ",
    " .yyyyyyyyyyyy. ",
    " .yyyyyyyyyyyy. ",
    " .yyyyyyyyyyyy. ",
    " .oyyyyyyyyyyo. ",
    " ..oyyyyyyyyo.. ",
    "  ..oooooooo..  ",
    "    ........    ",
    "                ",
};

// A window with lines of text.
const char* const tableXpm[] = {
    "16 16 5 1",
    "  c None",
    ". c #1F2F5F",
    "b c #4F7FC8",
    "w c #FFFFFF",
    "d c #8C8C8C",
    "                ",
    " .............. ",
    " .bbbbbbbbbbbb. ",
    " .............. ",
    " .wwwwwwwwwwww. ",
    " .wddddddddddw. ",
    " .wwwwwwwwwwww. ",
    " .wddddddddwww. ",
    " .wwwwwwwwwwww. ",
    " .wddddddddddw. ",
    " .wwwwwwwwwwww. ",
    " .wdddddddwwww. ",
    " .wwwwwwwwwwww. ",
    " .............. ",
    "                ",
    "                ",
};

// A folder.
const char* const folderXpm[] = {
    "16 16 4 1",
    "  c None",
    ". c #8A6414",
    "F c #F7D488",
    "f c #E8B64A",
    "                ",
    "                ",
    "  .....         ",
    " .FFFFF.......  ",
    " .FFFFFFFFFFFF. ",
    " .............. ",
    " .ffffffffffff. ",
    " .ffffffffffff. ",
    " .ffffffffffff. ",
    " .ffffffffffff. ",
    " .ffffffffffff. ",
    " .ffffffffffff. ",
    " .ffffffffffff. ",
    " .............. ",
    "                ",
    "                ",
};

// A window with a dotted list.
const char* const procedureXpm[] = {
    "16 16 6 1",
    "  c None",
    ". c #1F3F1F",
    "g c #3C9A5C",
    "w c #FFFFFF",
    "k c #C03030",
    "d c #8C8C8C",
    "                ",
    " .............. ",
    " .gggggggggggg. ",
    " .............. ",
    " .wwwwwwwwwwww. ",
    " .wkwddddddddw. ",
    " .wwwwwwwwwwww. ",
    " .wkwddddddwww. ",
    " .wwwwwwwwwwww. ",
    " .wkwddddddddw. ",
    " .wwwwwwwwwwww. ",
    " .wkwdddddwwww. ",
    " .wwwwwwwwwwww. ",
    " .............. ",
    "                ",
    "                ",
};

// Two stacked sheets.
const char* const parameterXpm[] = {
    "16 16 5 1",
    "  c None",
    ". c #303030",
    "s c #D0D0D0",
    "w c #FFFFFF",
    "d c #7A7A7A",
    "                ",
    "    .........   ",
    "    .sssssss.   ",
    "    .sssssss.   ",
    "  .........s.   ",
    "  .wwwwwww.s.   ",
    "  .wdddddw.s.   ",
    "  .wwwwwww.s.   ",
    "  .wdddddw.s.   ",
    "  .wwwwwww.s.   ",
    "  .wdddwww.s.   ",
    "  .wwwwwww...   ",
    "  .wwwwwww.     ",
    "  .........     ",
    "                ",
    "                ",
};

// A window with a small document in it.
const char* const functionXpm[] = {
    "16 16 6 1",
    "  c None",
    ". c #2F1F3F",
    "p c #7B4FA0",
    "w c #FFFFFF",
    "y c #FFF6C8",
    "d c #8C8C8C",
    "                ",
    " .............. ",
    " .pppppppppppp. ",
    " .............. ",
    " .wwwwwwwwwwww. ",
    " .www......www. ",
    " .www.yyyy.www. ",
    " .www.yddy.www. ",
    " .www.yyyy.www. ",
    " .www.yddy.www. ",
    " .www.yyyy.www. ",
    " .www......www. ",
    " .wwwwwwwwwwww. ",
    " .............. ",
    "                ",
    "                ",
};

// A sheet with a grid of cells.
const char* const viewXpm[] = {
    "16 16 4 1",
    "  c None",
    ". c #203050",
    "c c #5A8FD0",
    "w c #FFFFFF",
    "                ",
    "  ............  ",
    "  .cccccccccc.  ",
    "  .cwwcwwcwwc.  ",
    "  .cccccccccc.  ",
    "  .cwwcwwcwwc.  ",
    "  .cccccccccc.  ",
    "  .cwwcwwcwwc.  ",
    "  .cccccccccc.  ",
    "  .cwwcwwcwwc.  ",
    "  .cccccccccc.  ",
    "  .cwwcwwcwwc.  ",
    "  .cccccccccc.  ",
    "  ............  ",
    "                ",
    "                ",
};

}  // namespace

// A picture's place in the array is its index in the list. Counted from 0, server is 0, table 2,
// the three folders 3, 6 and 9, and view 10. A new kind therefore goes at the same place here as
// among the kinds, and a shared drawing is listed again for each kind, or every later index would
// shift. The list belongs to the caller; a tree given it with AssignImageList deletes it itself,
// so the unique_ptr must release it then.
std::unique_ptr<wxImageList> MakeTreeImageList()
{
    // In kind order: server, database, table, procedure folder, procedure,
    // procedure parameter, function folder, function, function parameter,
    // view folder, view.
    const char* const* const pictures[] = {
        serverXpm,  databaseXpm,  tableXpm,     folderXpm, procedureXpm, parameterXpm,
        folderXpm,  functionXpm,  parameterXpm, folderXpm, viewXpm,
    };
    // The true asks for masks, which carry the transparency of the None pixels. The count, 11
    // here, only sets the room reserved at first; the list starts empty and grows with each Add().
    // Both 16s must match the size in the XPM headers.
    auto images = std::make_unique<wxImageList>(16, 16, true, static_cast<int>(std::size(pictures)));
    for (const char* const* picture : pictures)
        images->Add(wxBitmap(picture));
    // The list keeps its own hold on the pictures, so the temporary bitmaps of the loop need not
    // outlive it.
    return images;
}
