#pragma once

#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/scrolwin.h>

#include "results/plan_picture.h"
#include "results/plan_tree.h"

// The picture of a query plan, scrolled when it is larger than the page.
// Hovering a box shows all its fields.
class PlanView : public wxScrolledCanvas {
public:
    PlanView(wxWindow* parent, wxWindowID id);

    // Shows a plan (null: none), laid out with the palette in use.
    void SetPlan(std::unique_ptr<PlanNode> root);
    const PlanNode* Plan() const { return plan.get(); }
    const PlanLayout& Layout() const { return layout; }
    // Lays the plan out and repaints it in the palette in use.
    void ApplyColours();

    // The picture as a file; empty on success, else why it failed.
    wxString SavePng(const wxString& path) const;
    wxString SaveSvg(const wxString& path) const;
    // The text shown on hover of a point of the picture (scrolled
    // coordinates of the window); empty over no box.
    wxString HoverTextAt(const wxPoint& windowPoint) const;

private:
    void Relayout();
    void OnPaint(wxPaintEvent& event);
    void OnMotion(wxMouseEvent& event);

    std::unique_ptr<PlanNode> plan;
    PlanLayout layout;
    int hoveredBox = -1;
};

// The "Plan" page: a line of buttons to save the picture above the picture.
class PlanPage : public wxPanel {
public:
    explicit PlanPage(wxWindow* parent);
    PlanView* View() const { return view; }
    // Asks for a file name and saves the picture as PNG (png true) or SVG.
    void SaveWithDialog(bool png);

private:
    void OnSave(wxCommandEvent& event);
    PlanView* view = nullptr;
};
