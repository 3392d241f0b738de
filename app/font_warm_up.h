#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

typedef struct _cairo_font_options cairo_font_options_t;
typedef struct _PangoFontMap PangoFontMap;

// The connection dialog's texts are the first the window's thread measures,
// and measuring them first means reading the font configuration (some fifty
// files under /etc/fonts), then matching, opening and measuring the font. A
// second thread does all of that while the toolkit starts, in a font map of its
// own; the window's thread then takes that font map over as its default, so
// the dialog's labels find the font matched, opened and its glyphs measured.
//
// Cached fonts are shared only where the look is the same (font, rendering
// options, resolution), so the thread measures twice: first in the toolkit's
// usual font, which needs nothing from the toolkit and shares the matching and
// the font's file; then, once the window's thread has read the toolkit's
// settings, in exactly the look the labels will have.
class FontWarmUp {
public:
    FontWarmUp();
    // Joins the thread; a font map not taken over is released.
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Window's thread: the look the toolkit draws its texts in (a font name
    // such as "Sans 10", its rendering options, dots per inch).
    void SetLook(const std::string& fontName, const cairo_font_options_t* options,
                 double resolution);
    // The same, read from the toolkit's settings. The toolkit reads them (its
    // theme too) when the first window is made; read a little earlier, they
    // reach the thread while that window is made.
    void SetLookFromToolkit();
    // Window's thread, before its first text is measured: waits for the thread
    // and makes the prepared font map the thread's default. Once only.
    void Adopt();

private:
    struct Look {
        std::string fontName;
        cairo_font_options_t* options = nullptr;
        double resolution = -1;
    };
    void Run();
    // Stops waiting for a look, lets a measure under way finish, joins; once
    // over, no dialog can take the warm-up over any more.
    void EndThread();

    std::mutex mutex;
    std::condition_variable lookSet;
    Look look;
    bool haveLook = false;
    bool adopting = false;
    PangoFontMap* fontMap = nullptr;
    std::thread thread;
};

// Takes over the font map of the warm-up running now, if there is one (the
// first connection dialog calls it before it makes its controls).
void AdoptWarmedFonts();
