/*
 * Measures the dialog's texts on a second thread, in a font map of its own, and lets the window's
 * thread take that map over with its caches filled. SetLook hands over the exact look and
 * EndThread asks the thread to finish; both set a flag under the mutex and then signal lookSet, on
 * which Run waits. The finished map is read only after the join.
 */
#include "app/font_warm_up.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

namespace {

// Every character the connection dialog shows before anything is typed.
constexpr const char* dialogTexts =
    "  Connect to MySQL Server Instance  Saved: Host: Port: User: Pwd: DB: "
    "Save As: TLS... Save & Connect Connect! Cancel 0123456789.";

// The warm-up a dialog may take over; set and cleared on the window's thread.
FontWarmUp* running = nullptr;

// The size itself is thrown away: asking for it is what makes Pango load the font and its glyph
// measures into the map. Null options or a resolution not above 0 leave the context's defaults.
void MeasureDialogTexts(PangoFontMap* fontMap, const char* fontName,
                        const cairo_font_options_t* options, double resolution)
{
    PangoContext* context = pango_font_map_create_context(fontMap);
    if (options)
        pango_cairo_context_set_font_options(context, options);
    if (resolution > 0)
        pango_cairo_context_set_resolution(context, resolution);
    PangoFontDescription* font = pango_font_description_from_string(fontName);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, dialogTexts, -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    pango_font_description_free(font);
    g_object_unref(context);
}

}  // namespace

// The thread is the last member declared, so the mutex, the flags and the look that Run uses are
// already constructed when it starts.
FontWarmUp::FontWarmUp() : thread([this] { Run(); })
{
    running = this;
}

FontWarmUp::~FontWarmUp()
{
    EndThread();
    if (fontMap)
        g_object_unref(fontMap);
    if (look.options)
        cairo_font_options_destroy(look.options);
}

void FontWarmUp::SetLook(const std::string& fontName, const cairo_font_options_t* options,
                         double resolution)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The first look wins, and none is taken once the thread is asked to end. Run may be using
        // the stored options without the lock, so they must not be replaced.
        if (haveLook || adopting)
            return;
        look.fontName = fontName;
        look.options = options ? cairo_font_options_copy(options) : nullptr;
        look.resolution = resolution;
        haveLook = true;
    }
    lookSet.notify_all();
}

void FontWarmUp::SetLookFromToolkit()
{
    GtkSettings* settings = gtk_settings_get_default();
    GdkScreen* screen = gdk_screen_get_default();
    if (!settings || !screen)
        return;
    gchar* fontName = nullptr;
    g_object_get(settings, "gtk-font-name", &fontName, nullptr);
    if (fontName)
        SetLook(fontName, gdk_screen_get_font_options(screen), gdk_screen_get_resolution(screen));
    g_free(fontName);
}

// May run twice, from Adopt and again from the destructor: the second time the thread is no longer
// joinable.
void FontWarmUp::EndThread()
{
    if (running == this)
        running = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        adopting = true;
    }
    lookSet.notify_all();
    if (thread.joinable())
        thread.join();
}

void FontWarmUp::Adopt()
{
    EndThread();
    if (!fontMap)
        return;
    // Pango's default font map belongs to the calling thread, so this must run on the window's
    // thread. The call takes a reference of its own; ours is dropped and the pointer cleared, so
    // the destructor does not release it again.
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(fontMap));
    g_object_unref(fontMap);
    fontMap = nullptr;
}

void FontWarmUp::Run()
{
    FcInit();
    // A font map made for the purpose (not this thread's default), to be
    // handed to the window's thread once the thread has ended.
    PangoFontMap* map = pango_cairo_font_map_new();
    bool measured = false;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // Tested before adopting, so a look that arrived in time is still measured when the dialog
        // is already waiting. With no look, adopting ends the loop at once.
        if (haveLook) {
            // Copies the options pointer, not the options; they stay valid because the destructor
            // frees them only after the join.
            const Look exact = look;
            lock.unlock();
            MeasureDialogTexts(map, exact.fontName.c_str(), exact.options, exact.resolution);
            lock.lock();
            break;
        }
        if (adopting)
            break;
        if (measured) {
            lookSet.wait(lock);
            continue;
        }
        // The lock is released while measuring, so SetLook on the window's thread does not wait
        // for it; the loop then checks both flags again.
        lock.unlock();
        MeasureDialogTexts(map, "Sans 10", nullptr, -1);
        measured = true;
        lock.lock();
    }
    fontMap = map;
}

void AdoptWarmedFonts()
{
    // Adopt clears the pointer through EndThread, so a second call finds nothing to take over.
    if (running)
        running->Adopt();
}
