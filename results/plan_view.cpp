#include "results/plan_view.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcsvg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/sizer.h>

#include "ui/file_dialogs.h"
#include "ui/palette.h"
#include "ui/safe_file_writer.h"
#include "ui/window_ids.h"

PlanView::PlanView(wxWindow* parent, wxWindowID id)
    : wxScrolledCanvas(parent, id, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL)
{
    // Tells wxWidgets that OnPaint fills the background itself, so no separate erase makes the
    // picture flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetScrollRate(10, 10);
    Bind(wxEVT_PAINT, &PlanView::OnPaint, this);
    Bind(wxEVT_MOTION, &PlanView::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        // Forgetting the box makes OnMotion set the tooltip again when the pointer comes back to
        // the same one.
        hoveredBox = -1;
        UnsetToolTip();
        event.Skip();
    });
    ApplyColours();
}

void PlanView::SetPlan(std::unique_ptr<PlanNode> root)
{
    // This frees the old plan while the layout still refers to its nodes; nothing may read the
    // layout until Relayout has replaced it.
    plan = std::move(root);
    hoveredBox = -1;
    UnsetToolTip();
    Relayout();
    Scroll(0, 0);
}

void PlanView::ApplyColours()
{
    SetBackgroundColour(CurrentPalette().planBackground);
    Relayout();
}

void PlanView::Relayout()
{
    if (plan) {
        wxClientDC dc(this);
        layout = LayoutPlan(*plan, dc);
    } else {
        layout = PlanLayout();
    }
    // The scroll range follows the picture. Without a plan it is the size of an empty layout.
    SetVirtualSize(layout.size);
    Refresh();
}

void PlanView::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // Shifts the origin by the scroll position, so DrawPlan can use picture coordinates.
    DoPrepareDC(dc);
    const Palette& palette = CurrentPalette();
    dc.SetBackground(wxBrush(palette.planBackground));
    dc.Clear();
    if (plan)
        DrawPlan(dc, layout, palette);
}

wxString PlanView::HoverTextAt(const wxPoint& windowPoint) const
{
    // Boxes are stored in picture coordinates: scrolled down by 100 pixels, a window point at y =
    // 20 is looked up at y = 120.
    const int box = PlanBoxAt(layout, CalcUnscrolledPosition(windowPoint));
    if (box < 0)
        return wxString();
    return wxString::FromUTF8(PlanNodeDetails(*layout.boxes[box].node));
}

void PlanView::OnMotion(wxMouseEvent& event)
{
    const int box = PlanBoxAt(layout, CalcUnscrolledPosition(event.GetPosition()));
    // The details are built only when the pointer enters another box, not on every movement within
    // one.
    if (box != hoveredBox) {
        hoveredBox = box;
        if (box < 0)
            UnsetToolTip();
        else
            SetToolTip(wxString::FromUTF8(PlanNodeDetails(*layout.boxes[box].node)));
    }
    event.Skip();
}

wxString PlanView::SavePng(const wxString& path) const
{
    if (!plan)
        return "there is no plan";
    wxBitmap bitmap(layout.size.x, layout.size.y, 24);
    {
        // The inner block ends the drawing context before the conversion: a bitmap has to be
        // released by its memory DC before it is used elsewhere.
        wxMemoryDC dc(bitmap);
        DrawPlan(dc, layout, CurrentPalette());
    }
    // Encoded in memory first, so the target file is not touched when encoding fails.
    wxMemoryOutputStream stream;
    if (!bitmap.ConvertToImage().SaveFile(stream, wxBITMAP_TYPE_PNG))
        return "the picture could not be made";
    std::string bytes(stream.GetLength(), '\0');
    stream.CopyTo(bytes.data(), bytes.size());
    return WriteFileSafely(path, bytes);
}

wxString PlanView::SaveSvg(const wxString& path) const
{
    if (!plan)
        return "there is no plan";
    // The toolkit's SVG writer writes a file of its own when it is done: made
    // in a temporary file and then written where asked, like every file.
    const wxString temporary = wxFileName::CreateTempFileName("orrery-plan");
    if (temporary.empty())
        return "no temporary file could be made";
    {
        // The SVG is complete only once this context is destroyed, hence the block around it and
        // the reading after it.
        wxSVGFileDC dc(temporary, layout.size.x, layout.size.y, 96, "Query plan");
        DrawPlan(dc, layout, CurrentPalette());
    }
    std::ifstream file(temporary.fn_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    // Closed before removal, because Windows does not delete a file that is open in this way.
    file.close();
    wxRemoveFile(temporary);
    // An empty result is how a failed drawing or reading shows up here.
    if (bytes.str().empty())
        return "the picture could not be made";
    return WriteFileSafely(path, bytes.str());
}

PlanPage::PlanPage(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_PLAN_SAVE_PNG, "Save as PNG..."), 0, wxALL, 4);
    buttons->Add(new wxButton(this, ID_PLAN_SAVE_SVG, "Save as SVG..."), 0, wxALL, 4);
    view = new PlanView(this, ID_PLAN_VIEW);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(buttons, 0);
    sizer->Add(view, 1, wxEXPAND);
    SetSizer(sizer);
    // Binds the whole range of ids between the two, so the PNG id must not be the larger. OnSave
    // treats any id but the PNG one as SVG.
    Bind(wxEVT_BUTTON, &PlanPage::OnSave, this, ID_PLAN_SAVE_PNG, ID_PLAN_SAVE_SVG);
}

void PlanPage::OnSave(wxCommandEvent& event)
{
    SaveWithDialog(event.GetId() == ID_PLAN_SAVE_PNG);
}

void PlanPage::SaveWithDialog(bool png)
{
    if (!view->Plan()) {
        wxMessageBox("There is no plan to save.", "Save picture", wxOK | wxICON_EXCLAMATION, nullptr);
        return;
    }
    const FileChoice choice = AskFileToSave(this, "Save picture",
                                            png ? "PNG picture (*.png)|*.png" : "SVG picture (*.svg)|*.svg",
                                            png ? "plan.png" : "plan.svg");
    if (!choice.Chosen())
        return;
    const wxString path = choice.path;
    const wxString failure = png ? view->SavePng(path) : view->SaveSvg(path);
    if (!failure.empty())
        wxMessageBox(wxString::Format("\"%s\" could not be saved: %s.", path, failure), "Save picture",
                     wxOK | wxICON_EXCLAMATION, nullptr);
}
