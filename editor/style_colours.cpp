#include "editor/style_colours.h"

#include "editor/style_table.h"
#include "ui/palette.h"

namespace {

// Hand-picked for a dark background, one for each style table row, in its
// order: the hues of the light looks, lightened so they read on #1E1E1E.
const char* const darkStyleColours[STYLE_TYPE_COUNT] = {
    "#D4D4D4",  // Default
    "#569CD6",  // Keyword1
    "#4FC1FF",  // Keyword2
    "#9CDCFE",  // Keyword3
    "#4EC9B0",  // Keyword4
    "#A8A8A8",  // Keyword5
    "#B4B4B4",  // Keyword6
    "#6A9955",  // Comment
    "#6A9955",  // Comment (Doc)
    "#6A9955",  // Comment line
    "#7FB069",  // Special comment
    "#CE9178",  // Character
    "#D7BA7D",  // Character (EOL)
    "#CE9178",  // String
    "#D69D85",  // String (EOL)
    "#E5A55C",  // Delimiter
    "#E5A55C",  // Punctuation
    "#D4D4D4",  // Operator
    "#C586C0",  // Label
    "#569CD6",  // Command
    "#D4D4D4",  // Identifier
    "#C586C0",  // Label
    "#B5CEA8",  // Number
    "#C586C0",  // Parameter
    "#E07B7B",  // Regular expression
    "#DA70D6",  // UUID
    "#DA70D6",  // Value
    "#B4B4B4",  // Preprocessor
    "#A8A8A8",  // Script
    "#F48771",  // Error
    "#E5A55C",  // Undefined
};

}  // namespace

wxColour StyleForeground(int styleType, bool dark)
{
    if (styleType < 0 || styleType >= STYLE_TYPE_COUNT)
        return PaletteFor(dark).editorText;
    if (dark)
        return wxColour(darkStyleColours[styleType]);
    // The style table's own colours, darkened where they would not read on white.
    const StyleInfo& look = StyleTable[styleType];
    return ReadableOn(wxColour(look.foreground), LightPalette().editorBackground);
}
