#pragma once

// A named look for lexer styles. Colours are names of the toolkit's colour
// database; an empty face means the default face.
struct StyleInfo {
    const char* name;
    const char* foreground;
    const char* background;
    const char* fontName;
    int fontSize;
    int fontStyle;   // sum of the StyleFlag values
    int letterCase;  // 0 mixed, 1 upper, 2 lower
};

enum StyleFlag {
    STYLE_FLAG_BOLD = 1,
    STYLE_FLAG_ITALIC = 2,
    STYLE_FLAG_UNDERLINE = 4,
    STYLE_FLAG_HIDDEN = 8,
};

// Row numbers of StyleTable, used as style types by the language table.
enum StyleType {
    STYLE_TYPE_NONE = -1,
    STYLE_TYPE_DEFAULT = 0,
    STYLE_TYPE_WORD1,
    STYLE_TYPE_WORD2,
    STYLE_TYPE_WORD3,
    STYLE_TYPE_WORD4,
    STYLE_TYPE_WORD5,
    STYLE_TYPE_WORD6,
    STYLE_TYPE_COMMENT,
    STYLE_TYPE_COMMENT_DOC,
    STYLE_TYPE_COMMENT_LINE,
    STYLE_TYPE_COMMENT_SPECIAL,
    STYLE_TYPE_CHARACTER,
    STYLE_TYPE_CHARACTER_EOL,
    STYLE_TYPE_STRING,
    STYLE_TYPE_STRING_EOL,
    STYLE_TYPE_DELIMITER,
    STYLE_TYPE_PUNCTUATION,
    STYLE_TYPE_OPERATOR,
    STYLE_TYPE_BRACE,
    STYLE_TYPE_COMMAND,
    STYLE_TYPE_IDENTIFIER,
    STYLE_TYPE_LABEL,
    STYLE_TYPE_NUMBER,
    STYLE_TYPE_PARAMETER,
    STYLE_TYPE_REGEX,
    STYLE_TYPE_UUID,
    STYLE_TYPE_VALUE,
    STYLE_TYPE_PREPROCESSOR,
    STYLE_TYPE_SCRIPT,
    STYLE_TYPE_ERROR,
    STYLE_TYPE_UNDEFINED,
    STYLE_TYPE_COUNT
};

extern const StyleInfo StyleTable[STYLE_TYPE_COUNT];
