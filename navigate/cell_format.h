#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

// How the cell viewer shows a value: what it is taken for, and the text it
// shows for it. Plain functions of bytes in, text out (UTF-8), so that a
// value of many megabytes can be worked on off the window's thread.

enum class CellShape { Null, Text, Json, Binary, Image };

// The picture format a value's first bytes announce: "PNG", "JPEG", "GIF",
// or "" for none.
std::string ImageFormatOf(std::string_view bytes);

// A JSON object or array, laid out one member to a line, indented by two
// blanks a level; every token is copied as stored (numbers are not rewritten,
// keys keep their order and duplicates). False, with *out unspecified, when
// the text is not exactly one JSON object or array (a bare scalar counts as
// text), when laid out it would be many times its size (nested thousands
// deep), or when *stop was set.
bool PrettyJson(std::string_view text, std::string* out, const std::atomic<bool>* stop = nullptr);

// Lines of 16 bytes: the offset, the bytes in hexadecimal, and the bytes as
// text (printable ASCII, "." for the rest). At most maxBytes are shown.
std::string HexDumpText(std::string_view bytes, std::size_t maxBytes);

// Sixteen bytes as a UUID in its usual hexadecimal form; "" for any other length.
std::string UuidText(std::string_view bytes);

// The characters of UTF-8 text (each lead byte counts; a byte that cannot
// start a character counts as one).
std::size_t Utf8CharacterCount(std::string_view text);

// What the viewer shows of one value.
struct CellPresentation {
    CellShape shape = CellShape::Null;
    // The text the viewer's text pane holds (UTF-8): the value, pretty JSON,
    // or the hex dump; empty for a picture.
    std::string text;
    // A line above: what the value is and how long.
    std::string summary;
    // Whether the text is the whole value as it reads (so it may be edited).
    bool whole = true;
    std::string imageFormat;
};

// The viewer's bytes limits: a hex dump shows the first hexLimit bytes; text
// past textLimit bytes is shown cut (a line of many megabytes would hold the
// window while the text control lays it out).
constexpr std::size_t hexLimit = 1 << 20;
constexpr std::size_t textLimit = 16 << 20;

// The presentation of a value: utf8 is the value as text in UTF-8 (the
// column's bytes converted), raw its stored bytes; binary says the column
// holds bytes. A NULL gives Null whatever the rest.
CellPresentation PresentCell(bool null, std::string_view raw, std::string_view utf8, bool binary,
                             const std::atomic<bool>* stop = nullptr);
