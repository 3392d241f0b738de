#pragma once

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/window.h>

typedef struct _GtkWidget GtkWidget;

// The toolkit's native look with a cheaper splitter sash. The native renderer
// reads the sash's width from a GtkPaned it keeps in a hidden pop-up window,
// which it makes and realises (an X window, with its style) the first time a
// splitter is laid out: some 2 ms on the way to the connection dialog. This
// one reads the same themed width from a GtkPaned that has no window, and
// draws the sash with the same style nodes, so nothing needs realising.
// Everything else is the native renderer's.
class SplitterRenderer : public wxDelegateRendererNative {
public:
    SplitterRenderer();
    ~SplitterRenderer() override;
    SplitterRenderer(const SplitterRenderer&) = delete;
    SplitterRenderer& operator=(const SplitterRenderer&) = delete;

    wxSplitterRenderParams GetSplitterParams(const wxWindow* win) override;
    void DrawSplitterSash(wxWindow* win, wxDC& dc, const wxSize& size, wxCoord position,
                          wxOrientation orient, int flags = 0) override;

private:
    // The sash's full width for a splitter of that orientation.
    int SashWidth(wxOrientation orient);

    // One GtkPaned per orientation, made when first asked.
    GtkWidget* paneds[2] = {nullptr, nullptr};
};

// Installs a SplitterRenderer for the life of the object (the window's thread
// makes and ends it, between the toolkit's start and end).
class SplitterRendererInstall {
public:
    SplitterRendererInstall();
    ~SplitterRendererInstall();
    SplitterRendererInstall(const SplitterRendererInstall&) = delete;
    SplitterRendererInstall& operator=(const SplitterRendererInstall&) = delete;

private:
    wxRendererNative* previous = nullptr;
};
