#pragma once

#include <memory>
#include <vector>

#include <wx/imaglist.h>

// The schema tree's pictures, 16 by 16, one at the index of each item kind
// (the three folders share one drawing, the two parameter kinds another), for
// a dark background or a light one. The caller hands the list to the tree
// with AssignImageList.
std::unique_ptr<wxImageList> MakeTreeImageList(bool dark);
// Their SVG text (drawn with the inks of picture_inks.h), in the same order.
std::vector<const char*> TreePictures();
// For the palette in use.
std::unique_ptr<wxImageList> MakeTreeImageList();
