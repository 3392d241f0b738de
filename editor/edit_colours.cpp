// The editor's colours: the language's looks in the palette in use, and the
// colours of everything around the text.
#include "editor/edit.h"
#include "editor/style_colours.h"
#include "editor/editor_defaults.h"
#include "editor/language_table.h"
#include "editor/style_table.h"
#include "ui/palette.h"

// Sets colours and the bold of the two brace styles but no font, lexer or margin width, so it can
// run again on its own when the palette changes. After a StyleClearAll it has to run again, since
// that resets what is set here.
void Edit::ApplyColours()
{
    const Palette& palette = CurrentPalette();
    const bool dark = palette.dark;

    StyleSetForeground(wxSTC_STYLE_DEFAULT, palette.editorText);
    StyleSetBackground(wxSTC_STYLE_DEFAULT, palette.editorBackground);
    // Slots the language leaves empty read as its plain text.
    for (int slot = 0; slot < 32; ++slot) {
        int type = STYLE_TYPE_DEFAULT;
        // The type indexes a table, so it is checked at both ends: -1 or STYLE_TYPE_COUNT falls
        // back to the default type, as does every slot when there is no language or highlighting
        // is off.
        if (language && editorDefaults.syntaxHighlighting && language->styles[slot].type >= 0 &&
            language->styles[slot].type < STYLE_TYPE_COUNT)
            type = language->styles[slot].type;
        StyleSetForeground(slot, StyleForeground(type, dark));
        StyleSetBackground(slot, palette.editorBackground);
    }
    StyleSetForeground(wxSTC_STYLE_LINENUMBER, palette.lineNumberText);
    StyleSetBackground(wxSTC_STYLE_LINENUMBER, palette.lineNumberBackground);
    StyleSetForeground(wxSTC_STYLE_INDENTGUIDE, palette.indentGuide);
    StyleSetBackground(wxSTC_STYLE_INDENTGUIDE, palette.editorBackground);
    StyleSetForeground(wxSTC_STYLE_BRACELIGHT, palette.braceText);
    StyleSetBackground(wxSTC_STYLE_BRACELIGHT, palette.braceBackground);
    StyleSetBold(wxSTC_STYLE_BRACELIGHT, true);
    StyleSetForeground(wxSTC_STYLE_BRACEBAD, palette.badBraceText);
    StyleSetBackground(wxSTC_STYLE_BRACEBAD, palette.editorBackground);
    StyleSetBold(wxSTC_STYLE_BRACEBAD, true);
    StyleSetForeground(wxSTC_STYLE_CONTROLCHAR, palette.editorText);
    StyleSetBackground(wxSTC_STYLE_CONTROLCHAR, palette.editorBackground);

    SetCaretForeground(palette.caret);
    SetSelBackground(true, palette.selectionBackground);
    SetWhitespaceForeground(true, palette.indentGuide);
    SetEdgeColour(palette.indentGuide);
    // Scintilla draws the fold margin as a pattern of two colours; giving both the same value
    // makes it plain.
    SetFoldMarginColour(true, palette.editorBackground);
    SetFoldMarginHiColour(true, palette.editorBackground);

    // The same seven marks the constructor defines; one added there needs its colours here.
    const int folderMarks[] = {wxSTC_MARKNUM_FOLDER,        wxSTC_MARKNUM_FOLDEROPEN,
                               wxSTC_MARKNUM_FOLDERSUB,     wxSTC_MARKNUM_FOLDEREND,
                               wxSTC_MARKNUM_FOLDEROPENMID, wxSTC_MARKNUM_FOLDERMIDTAIL,
                               wxSTC_MARKNUM_FOLDERTAIL};
    for (int mark : folderMarks) {
        // These two marks belong to folds nested in another fold. They get a fill colour of their
        // own, while the other five use the line colour for both parts.
        const bool hollow = mark == wxSTC_MARKNUM_FOLDEREND || mark == wxSTC_MARKNUM_FOLDEROPENMID;
        MarkerSetForeground(mark, palette.foldMarkLine);
        MarkerSetBackground(mark, hollow ? palette.foldMarkFill : palette.foldMarkLine);
    }

    // Indicators 8 and 9 lie above 0 to 7, which Scintilla leaves to lexers.
    IndicatorSetForeground(ranIndicator, palette.ranMark);
    IndicatorSetForeground(failureIndicator, palette.failureMark);
    Refresh();
}
