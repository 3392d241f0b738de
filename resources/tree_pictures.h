#pragma once

#include <memory>

#include <wx/imaglist.h>

// The schema tree's pictures, 16 by 16 with masks, one at the index of each
// item kind (the three folders share one drawing, the two parameter kinds
// another). The caller hands the list to the tree with AssignImageList.
std::unique_ptr<wxImageList> MakeTreeImageList();
