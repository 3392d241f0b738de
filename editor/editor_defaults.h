#pragma once

// The fixed view switches every editor starts from; there is no way to change
// them at run time.
struct EditorDefaults {
    bool syntaxHighlighting = true;
    bool folding = true;
    bool indentation = true;
    bool readOnly = false;
    bool overtype = false;
    bool wordWrap = false;
    bool showLineEnds = false;
    bool indentationGuides = false;
    bool lineNumbers = true;
    bool longLineMarker = false;
    bool whiteSpace = false;
};

inline constexpr EditorDefaults editorDefaults{};
inline constexpr int EDGE_COLUMN = 80;
inline constexpr int INDENT_SIZE = 4;
