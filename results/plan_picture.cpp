#include "results/plan_picture.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <wx/dc.h>
#include <wx/font.h>

#include "ui/palette.h"

namespace {

constexpr int margin = 16;
constexpr int padding = 6;
constexpr int columnGap = 18;
constexpr int rowGap = 34;
constexpr int lineGap = 2;

void AddBoxes(const PlanNode& node, int parent, std::vector<PlanBox>& boxes)
{
    PlanBox box;
    box.node = &node;
    box.parent = parent;
    box.lines = PlanBoxLines(node);
    boxes.push_back(std::move(box));
    // An index stays valid while the recursion grows the vector; a reference to the box could
    // dangle after a reallocation.
    const int self = static_cast<int>(boxes.size()) - 1;
    for (const auto& child : node.children)
        AddBoxes(*child, self, boxes);
}

wxFont PlanFont(bool bold)
{
    wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_SWISS));
    if (bold)
        font.SetWeight(wxFONTWEIGHT_BOLD);
    return font;
}

unsigned char Mix(unsigned char from, unsigned char to, double t)
{
    // The operands are promoted to int, so a falling channel works too: from 200 to 100 at 0.25
    // gives 175.
    return static_cast<unsigned char>(std::lround(from + (to - from) * t));
}

}  // namespace

std::vector<PlanBox> PlanBoxesInOrder(const PlanNode& root)
{
    std::vector<PlanBox> boxes;
    AddBoxes(root, -1, boxes);
    return boxes;
}

// Needs the width and height of each rect set beforehand and fills in x and y. Depths and row
// heights come first, then subtree widths from the leaves up, then positions from the root down.
wxSize PlaceBoxes(std::vector<PlanBox>& boxes)
{
    const int count = static_cast<int>(boxes.size());
    if (count == 0)
        return wxSize(2 * margin, 2 * margin);
    std::vector<std::vector<int>> children(count);
    std::vector<int> depth(count, 0);
    int deepest = 0;
    for (int i = 1; i < count; ++i) {
        // The parent's depth is already known here, because its index is lower than the child's.
        children[boxes[i].parent].push_back(i);
        depth[i] = depth[boxes[i].parent] + 1;
        deepest = std::max(deepest, depth[i]);
    }
    // Each row is as high as its highest box.
    std::vector<int> rowHeight(deepest + 1, 0);
    for (int i = 0; i < count; ++i)
        rowHeight[depth[i]] = std::max(rowHeight[depth[i]], boxes[i].rect.height);
    std::vector<int> rowTop(deepest + 1, margin);
    // With a first row 44 high, the second starts at 16 + 44 + 34 = 94.
    for (int d = 1; d <= deepest; ++d)
        rowTop[d] = rowTop[d - 1] + rowHeight[d - 1] + rowGap;

    // Children come after their parent in depth-first order: widths from the end.
    std::vector<int> treeWidth(count, 0);
    for (int i = count - 1; i >= 0; --i) {
        int below = 0;
        for (int child : children[i])
            below += treeWidth[child];
        if (!children[i].empty())
            below += columnGap * (static_cast<int>(children[i].size()) - 1);
        // A subtree is as wide as its box or its row of child subtrees, whichever is wider.
        // Children 50 and 70 wide need 50 + 18 + 70 = 138, so a parent 60 wide gets a subtree
        // width of 138.
        treeWidth[i] = std::max(boxes[i].rect.width, below);
    }
    std::function<void(int, int)> place = [&](int box, int left) {
        // Centres the box over its subtree: 60 within 138 from left 16 gives x = 16 + 39 = 55,
        // with the children at 16 and 84.
        boxes[box].rect.x = left + (treeWidth[box] - boxes[box].rect.width) / 2;
        boxes[box].rect.y = rowTop[depth[box]];
        // Starting one gap below zero cancels the gap added after the last child.
        int below = -columnGap;
        for (int child : children[box])
            below += treeWidth[child] + columnGap;
        // When the box is wider than its children together, they are centred under it: one child
        // of 50 under a box of 200 starts 75 further right.
        int x = left + (treeWidth[box] - std::max(below, 0)) / 2;
        for (int child : children[box]) {
            place(child, x);
            x += treeWidth[child] + columnGap;
        }
    };
    place(0, margin);
    return wxSize(treeWidth[0] + 2 * margin, rowTop[deepest] + rowHeight[deepest] + margin);
}

PlanLayout LayoutPlan(const PlanNode& root, wxDC& dc)
{
    PlanLayout layout;
    layout.boxes = PlanBoxesInOrder(root);
    for (PlanBox& box : layout.boxes) {
        int width = 0;
        int height = 0;
        for (size_t line = 0; line < box.lines.size(); ++line) {
            // The first line is measured in bold because DrawPlan draws it so; the two must use
            // the same fonts or the text will not fit its box.
            dc.SetFont(PlanFont(line == 0));
            const wxSize extent = dc.GetTextExtent(wxString::FromUTF8(box.lines[line]));
            width = std::max(width, extent.x);
            height += extent.y + lineGap;
        }
        box.rect.SetSize(wxSize(width + 2 * padding, height - lineGap + 2 * padding));
    }
    layout.size = PlaceBoxes(layout.boxes);
    return layout;
}

wxColour PlanBoxFill(const Palette& palette, double costShare)
{
    // Keeps the mixed channels between the two palette colours, and so within the range of an
    // unsigned char.
    const double t = std::clamp(costShare, 0.0, 1.0);
    const wxColour& a = palette.planCheapBox;
    const wxColour& b = palette.planCostlyBox;
    return wxColour(Mix(a.Red(), b.Red(), t), Mix(a.Green(), b.Green(), t), Mix(a.Blue(), b.Blue(), t));
}

void DrawPlan(wxDC& dc, const PlanLayout& layout, const Palette& palette)
{
    dc.SetBackground(wxBrush(palette.planBackground));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(palette.planBackground));
    dc.DrawRectangle(wxPoint(0, 0), layout.size);

    // Lines from each box to its parent, under the boxes.
    dc.SetPen(wxPen(palette.planLine, 1));
    for (const PlanBox& box : layout.boxes) {
        if (box.parent < 0)
            continue;
        const wxRect& up = layout.boxes[box.parent].rect;
        // Boxes of one depth share their top, so the horizontal parts of siblings' lines meet at
        // one height, halfway up the gap above them. Under a parent shorter than its row, the
        // first vertical part is just longer.
        const int middle = box.rect.y - rowGap / 2;
        const wxPoint points[] = {{up.x + up.width / 2, up.GetBottom()},
                                  {up.x + up.width / 2, middle},
                                  {box.rect.x + box.rect.width / 2, middle},
                                  {box.rect.x + box.rect.width / 2, box.rect.y}};
        dc.DrawLines(4, points);
    }

    dc.SetTextForeground(palette.planText);
    for (const PlanBox& box : layout.boxes) {
        const PlanNode& node = *box.node;
        const bool marked = node.fullScanOfLargeTable || node.filesortOfLargeTable;
        // Two signals share the border: colour and thickness mark a full scan or filesort of a
        // large table, and dashes mark a node that is not known.
        wxPen border(marked ? palette.planWarning : palette.planBoxBorder, marked ? 3 : 1,
                     node.known ? wxPENSTYLE_SOLID : wxPENSTYLE_SHORT_DASH);
        dc.SetPen(border);
        dc.SetBrush(wxBrush(PlanBoxFill(palette, node.costShare)));
        dc.DrawRoundedRectangle(box.rect, 4);
        int y = box.rect.y + padding;
        for (size_t line = 0; line < box.lines.size(); ++line) {
            dc.SetFont(PlanFont(line == 0));
            const wxString text = wxString::FromUTF8(box.lines[line]);
            dc.DrawText(text, box.rect.x + padding, y);
            // Advances by the same height and gap that LayoutPlan added up, so the last line ends
            // at the bottom padding.
            y += dc.GetTextExtent(text).y + lineGap;
        }
    }
}

// The point must be in the picture's own coordinates, as the rects are. Margins and the gaps
// between boxes belong to no box and give -1.
int PlanBoxAt(const PlanLayout& layout, const wxPoint& point)
{
    for (size_t i = 0; i < layout.boxes.size(); ++i)
        if (layout.boxes[i].rect.Contains(point))
            return static_cast<int>(i);
    return -1;
}
