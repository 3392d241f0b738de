// The schema tree's pictures, 16 by 16, as SVG drawn with the inks of
// picture_inks.h.
#include "resources/tree_pictures.h"


#include "resources/picture_inks.h"
#include "ui/palette.h"

namespace {

// A computer monitor on its stand.
const char* const serverPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<rect x="1.5" y="1.5" width="13" height="10" rx="1" fill="#C8C8C8" stroke="#202020"/>
<rect x="3.5" y="3.5" width="9" height="6" fill="#2E6DB4"/>
<path d="M6.5 11.5h3v2h-3z" fill="#C8C8C8" stroke="#202020"/>
<rect x="3.5" y="13.5" width="9" height="1.5" fill="#C8C8C8" stroke="#202020"/>
</svg>)";

// A yellow cylinder.
const char* const databasePicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<path d="M2.5 4v8c0 1.7 2.5 3 5.5 3s5.5-1.3 5.5-3V4" fill="#F2D21B" stroke="#6B5A00"/>
<ellipse cx="8" cy="4" rx="5.5" ry="2.5" fill="#FFF3A0" stroke="#6B5A00"/>
</svg>)";

// A window with lines of text.
const char* const tablePicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<rect x="1.5" y="1.5" width="13" height="12" fill="#FFFFFF" stroke="#202020"/>
<rect x="1.5" y="1.5" width="13" height="3" fill="#2E6DB4" stroke="#202020"/>
<path d="M4 6.5h8M4 8.5h6M4 10.5h8" fill="none" stroke="#707070"/>
</svg>)";

// A folder.
const char* const folderPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<path d="M1.5 13.5v-10h5l1.5 1.5h6.5v8.5z" fill="#C08820" stroke="#8A6414" stroke-linejoin="round"/>
<rect x="1.5" y="6.5" width="13" height="7" fill="#F0C040" stroke="#8A6414"/>
</svg>)";

// A window with a dotted list.
const char* const procedurePicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<rect x="1.5" y="1.5" width="13" height="12" fill="#FFFFFF" stroke="#202020"/>
<rect x="1.5" y="1.5" width="13" height="3" fill="#2FA84F" stroke="#202020"/>
<path d="M3.5 6h2v2h-2zM3.5 9.5h2v2h-2z" fill="#D03030"/>
<path d="M6.5 7.5h6M6.5 10.5h5" fill="none" stroke="#707070"/>
</svg>)";

// Two stacked sheets.
const char* const parameterPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<path d="M5.5 4.5v-3h8v10h-3v-7z" fill="#C8C8C8" stroke="#202020" stroke-linejoin="round"/>
<rect x="2.5" y="4.5" width="8" height="10" fill="#FFFFFF" stroke="#202020"/>
<path d="M4.5 7.5h4M4.5 9.5h4M4.5 11.5h2" fill="none" stroke="#707070"/>
</svg>)";

// A window with a small document in it.
const char* const functionPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<rect x="1.5" y="1.5" width="13" height="12" fill="#FFFFFF" stroke="#202020"/>
<rect x="1.5" y="1.5" width="13" height="3" fill="#7B4FA0" stroke="#202020"/>
<rect x="5.5" y="6" width="5" height="6" fill="#FFF3A0" stroke="#202020"/>
<path d="M7 8.5h2M7 10.5h2" fill="none" stroke="#707070"/>
</svg>)";

// A sheet with a grid of cells.
const char* const viewPicture = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
<rect x="2.5" y="1.5" width="11" height="13" fill="#FFFFFF" stroke="#202020"/>
<rect x="2.5" y="1.5" width="11" height="3" fill="#2E6DB4" stroke="#202020"/>
<path d="M6.5 4.5v10M9.5 4.5v10M2.5 7.5h11M2.5 10.5h11" fill="none" stroke="#2E6DB4"/>
</svg>)";

}  // namespace

std::vector<const char*> TreePictures()
{
    // In kind order: server, database, table, procedure folder, procedure,
    // procedure parameter, function folder, function, function parameter,
    // view folder, view.
    return {
        serverPicture,    databasePicture, tablePicture,     folderPicture, procedurePicture, parameterPicture,
        folderPicture,    functionPicture, parameterPicture, folderPicture, viewPicture,
    };
}

std::unique_ptr<wxImageList> MakeTreeImageList(bool dark)
{
    const std::vector<const char*> pictures = TreePictures();
    const wxSize size(16, 16);
    auto images = std::make_unique<wxImageList>(size.x, size.y, false, static_cast<int>(pictures.size()));
    for (const char* picture : pictures)
        images->Add(PictureBundle(picture, size, dark).GetBitmap(size));
    return images;
}

std::unique_ptr<wxImageList> MakeTreeImageList()
{
    return MakeTreeImageList(DarkColoursInUse());
}
