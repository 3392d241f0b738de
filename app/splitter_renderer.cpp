#include "app/splitter_renderer.h"

#include <gtk/gtk.h>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/window.h>

namespace {

// Each node's style context has the one before as its parent, as the
// toolkit's own widgets have: window, then paned, then its separator.
class SashStyle {
public:
    explicit SashStyle(int scale) : path(gtk_widget_path_new()), scale(scale) {}
    ~SashStyle()
    {
        if (context)
            g_object_unref(context);
        gtk_widget_path_free(path);
    }
    SashStyle(const SashStyle&) = delete;
    SashStyle& operator=(const SashStyle&) = delete;

    SashStyle& Add(GType type, const char* objectName, const char* styleClass)
    {
        gtk_widget_path_append_type(path, type);
        gtk_widget_path_iter_set_object_name(path, -1, objectName);
        if (styleClass)
            gtk_widget_path_iter_add_class(path, -1, styleClass);
        GtkStyleContext* node = gtk_style_context_new();
        gtk_style_context_set_scale(node, scale);
        gtk_style_context_set_path(node, path);
        if (context) {
            gtk_style_context_set_parent(node, context);
            g_object_unref(context);
        }
        context = node;
        return *this;
    }

    GtkStyleContext* Context() const { return context; }

private:
    GtkWidgetPath* const path;
    const int scale;
    GtkStyleContext* context = nullptr;
};

}  // namespace

SplitterRenderer::SplitterRenderer() : wxDelegateRendererNative(wxRendererNative::GetDefault()) {}

SplitterRenderer::~SplitterRenderer()
{
    for (GtkWidget* paned : paneds)
        if (paned)
            g_object_unref(paned);
}

int SplitterRenderer::SashWidth(wxOrientation orient)
{
    GtkWidget*& paned = paneds[orient == wxHORIZONTAL ? 0 : 1];
    if (!paned) {
        paned = gtk_paned_new(orient == wxHORIZONTAL ? GTK_ORIENTATION_HORIZONTAL
                                                     : GTK_ORIENTATION_VERTICAL);
        g_object_ref_sink(paned);
    }
    gint width = 0;
    gtk_widget_style_get(paned, "handle-size", &width, nullptr);
    // Narrower sashes are too hard to take hold of.
    return width < 5 ? 5 : width;
}

wxSplitterRenderParams SplitterRenderer::GetSplitterParams(const wxWindow*)
{
    // No border is drawn; the sash lights up under the pointer.
    return wxSplitterRenderParams(SashWidth(wxHORIZONTAL), 0, true);
}

void SplitterRenderer::DrawSplitterSash(wxWindow* win, wxDC& dc, const wxSize& size,
                                        wxCoord position, wxOrientation orient, int flags)
{
    if (!win->GTKGetDrawingWindow())
        return;  // not realised yet
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    if (!graphics)
        return;
    auto* cairo = static_cast<cairo_t*>(graphics->GetNativeContext());
    if (!cairo)
        return;

    // A vertical sash divides a splitter split left and right.
    const int width = SashWidth(orient);
    GdkRectangle rect;
    if (orient == wxVERTICAL)
        rect = {position, 0, width, size.y};
    else
        rect = {0, position, size.x, width};

    SashStyle style(static_cast<int>(dc.GetContentScaleFactor()));
    style.Add(GTK_TYPE_WINDOW, "window", "background");
    gtk_render_background(style.Context(), cairo, rect.x, rect.y, rect.width, rect.height);
    style.Add(GTK_TYPE_PANED, "paned", "pane-separator");
    style.Add(G_TYPE_NONE, "separator", nullptr);
    gtk_style_context_set_state(style.Context(), (flags & wxCONTROL_CURRENT)
                                                     ? GTK_STATE_FLAG_PRELIGHT
                                                     : GTK_STATE_FLAG_NORMAL);
    gtk_render_handle(style.Context(), cairo, rect.x, rect.y, rect.width, rect.height);
}

SplitterRendererInstall::SplitterRendererInstall()
{
    // The toolkit sets its own renderer up on the first Get(), replacing one
    // Set() before it.
    wxRendererNative::Get();
    previous = wxRendererNative::Set(new SplitterRenderer);
}

SplitterRendererInstall::~SplitterRendererInstall()
{
    delete wxRendererNative::Set(previous);
}
