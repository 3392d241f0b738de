#pragma once

#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "results/plan_tree.h"

class wxDC;
struct Palette;

// One box of a plan picture, where it is drawn and what it says.
struct PlanBox {
    const PlanNode* node = nullptr;
    int parent = -1;  // index of the parent's box; -1 for the root
    std::vector<std::string> lines;
    wxRect rect;
};

// The boxes of a plan laid out as a tree: the root on top, each node's
// children side by side below it, in the plan's order.
struct PlanLayout {
    std::vector<PlanBox> boxes;
    wxSize size;  // of the whole picture, margins included
};

// Places boxes of the given sizes (one per node, in depth-first order as
// PlanBoxesInOrder gives them) and returns the picture's size.
wxSize PlaceBoxes(std::vector<PlanBox>& boxes);

// The boxes of a plan in depth-first order with their lines, without places.
std::vector<PlanBox> PlanBoxesInOrder(const PlanNode& root);

// Measures the lines with the dc's fonts (PlanFonts) and places the boxes.
PlanLayout LayoutPlan(const PlanNode& root, wxDC& dc);

// The fill of a box with that share of the cost.
wxColour PlanBoxFill(const Palette& palette, double costShare);

// Draws the whole picture at the dc's origin.
void DrawPlan(wxDC& dc, const PlanLayout& layout, const Palette& palette);

// The box at a point of the picture; -1 when none.
int PlanBoxAt(const PlanLayout& layout, const wxPoint& point);
