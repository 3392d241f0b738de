#include "navigate/cell_format.h"

#include <cstdio>
#include <vector>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The end of the string token starting at text[at] ('"'), or npos when it is
// not a valid one.
std::size_t StringEnd(std::string_view text, std::size_t at)
{
    std::size_t i = at + 1;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"')
            return i + 1;
        if (c < 0x20)
            return std::string_view::npos;
        if (c != '\\') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size())
            return std::string_view::npos;
        const char escaped = text[i + 1];
        if (escaped == 'u') {
            if (i + 6 > text.size())
                return std::string_view::npos;
            for (std::size_t k = i + 2; k < i + 6; ++k)
                if (!IsHexDigit(text[k]))
                    return std::string_view::npos;
            i += 6;
        } else if (std::string_view("\"\\/bfnrt").find(escaped) != std::string_view::npos) {
            i += 2;
        } else {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

std::size_t DigitsEnd(std::string_view text, std::size_t i)
{
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i;
}

// The end of the number token at text[at], or npos.
std::size_t NumberEnd(std::string_view text, std::size_t at)
{
    std::size_t i = at;
    if (i < text.size() && text[i] == '-')
        ++i;
    if (i >= text.size())
        return std::string_view::npos;
    if (text[i] == '0')
        ++i;
    else if (IsDigit(text[i]))
        i = DigitsEnd(text, i);
    else
        return std::string_view::npos;
    if (i < text.size() && text[i] == '.') {
        const std::size_t end = DigitsEnd(text, i + 1);
        if (end == i + 1)
            return std::string_view::npos;
        i = end;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t end = DigitsEnd(text, i);
        if (end == i)
            return std::string_view::npos;
        i = end;
    }
    return i;
}

// Indentation stops growing past this depth: a value nested thousands deep
// would otherwise lay out to gigabytes of blanks.
constexpr std::size_t deepestIndent = 32;

void NewLine(std::string* out, std::size_t depth)
{
    out->push_back('\n');
    out->append(std::min(depth, deepestIndent) * 2, ' ');
}

}  // namespace

std::string ImageFormatOf(std::string_view bytes)
{
    if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8))
        return "PNG";
    if (bytes.size() >= 3 && bytes.substr(0, 3) == std::string_view("\xFF\xD8\xFF", 3))
        return "JPEG";
    if (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a")
        return "GIF";
    return std::string();
}

bool PrettyJson(std::string_view text, std::string* out, const std::atomic<bool>* stop)
{
    // What may come next.
    enum class Expect { Value, ValueOrClose, Key, KeyOrClose, Colon, CommaOrClose };
    std::vector<char> open;  // the containers entered, '{' or '['
    Expect expect = Expect::Value;
    bool began = false;
    out->clear();
    out->reserve(text.size() + text.size() / 4);
    const std::size_t outputBudget = text.size() * 16 + (1 << 20);
    std::size_t i = 0;
    std::size_t nextCheck = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
    };
    // After a whole value: the container goes on, or the text ends.
    auto valueDone = [&] { expect = Expect::CommaOrClose; };
    while (true) {
        skipBlanks();
        if (i >= text.size())
            return began && open.empty() && expect == Expect::CommaOrClose;
        if (i >= nextCheck) {
            nextCheck = i + 65536;
            if (stop && *stop)
                return false;
            // Short tokens each on a line of their own: shown as the text it is.
            if (out->size() > outputBudget)
                return false;
        }
        // Only blanks may follow the outermost value.
        if (began && open.empty())
            return false;
        const char c = text[i];
        if (!began && c != '{' && c != '[')
            return false;
        switch (expect) {
        case Expect::Colon:
            if (c != ':')
                return false;
            out->append(": ");
            ++i;
            expect = Expect::Value;
            continue;
        case Expect::CommaOrClose:
            if (c == ',') {
                out->push_back(',');
                NewLine(out, open.size());
                ++i;
                expect = open.back() == '{' ? Expect::Key : Expect::Value;
                continue;
            }
            if ((c == '}' && open.back() == '{') || (c == ']' && open.back() == '[')) {
                open.pop_back();
                NewLine(out, open.size());
                out->push_back(c);
                ++i;
                valueDone();
                continue;
            }
            return false;
        case Expect::KeyOrClose:
        case Expect::ValueOrClose:
            // An empty container stays on one line.
            if ((c == '}' && expect == Expect::KeyOrClose) || (c == ']' && expect == Expect::ValueOrClose)) {
                open.pop_back();
                out->push_back(c);
                ++i;
                valueDone();
                continue;
            }
            NewLine(out, open.size());
            expect = expect == Expect::KeyOrClose ? Expect::Key : Expect::Value;
            continue;
        case Expect::Key: {
            if (c != '"')
                return false;
            const std::size_t end = StringEnd(text, i);
            if (end == std::string_view::npos)
                return false;
            out->append(text.substr(i, end - i));
            i = end;
            expect = Expect::Colon;
            continue;
        }
        case Expect::Value:
            break;
        }
        began = true;
        if (c == '{' || c == '[') {
            open.push_back(c);
            out->push_back(c);
            ++i;
            expect = c == '{' ? Expect::KeyOrClose : Expect::ValueOrClose;
            continue;
        }
        std::size_t end = std::string_view::npos;
        if (c == '"')
            end = StringEnd(text, i);
        else if (c == '-' || IsDigit(c))
            end = NumberEnd(text, i);
        else
            for (std::string_view word : {"true", "false", "null"})
                if (text.substr(i, word.size()) == word)
                    end = i + word.size();
        if (end == std::string_view::npos)
            return false;
        out->append(text.substr(i, end - i));
        i = end;
        valueDone();
    }
}

std::string HexDumpText(std::string_view bytes, std::size_t maxBytes)
{
    const std::size_t shown = std::min(bytes.size(), maxBytes);
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve((shown / 16 + 1) * 78);
    for (std::size_t line = 0; line < shown; line += 16) {
        char offset[24];
        std::snprintf(offset, sizeof offset, "%08zX  ", line);
        out += offset;
        const std::size_t end = std::min(line + 16, shown);
        for (std::size_t k = line; k < line + 16; ++k) {
            if (k < end) {
                const auto b = static_cast<unsigned char>(bytes[k]);
                out.push_back(digits[b >> 4]);
                out.push_back(digits[b & 15]);
                out.push_back(' ');
            } else {
                out.append("   ");
            }
            if (k == line + 7)
                out.push_back(' ');
        }
        out.append(" |");
        for (std::size_t k = line; k < end; ++k) {
            const char b = bytes[k];
            out.push_back(b >= 0x20 && b < 0x7F ? b : '.');
        }
        out.append("|\n");
    }
    return out;
}

std::string UuidText(std::string_view bytes)
{
    if (bytes.size() != 16)
        return std::string();
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t k = 0; k < 16; ++k) {
        if (k == 4 || k == 6 || k == 8 || k == 10)
            out.push_back('-');
        const auto b = static_cast<unsigned char>(bytes[k]);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::size_t Utf8CharacterCount(std::string_view text)
{
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

namespace {

std::string Grouped(std::size_t n)
{
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string BytesText(std::size_t n)
{
    return Grouped(n) + (n == 1 ? " byte" : " bytes");
}

}  // namespace

CellPresentation PresentCell(bool null, std::string_view raw, std::string_view utf8, bool binary,
                             const std::atomic<bool>* stop)
{
    CellPresentation shown;
    if (null) {
        shown.shape = CellShape::Null;
        shown.text = "NULL";
        shown.summary = "NULL";
        shown.whole = false;
        return shown;
    }
    if (binary) {
        shown.imageFormat = ImageFormatOf(raw);
        if (!shown.imageFormat.empty()) {
            shown.shape = CellShape::Image;
            shown.summary = shown.imageFormat + " picture, " + BytesText(raw.size());
            shown.whole = false;
            return shown;
        }
        shown.shape = CellShape::Binary;
        shown.summary = "Binary, " + BytesText(raw.size());
        const std::string uuid = UuidText(raw);
        if (!uuid.empty())
            shown.summary += "; as a UUID: " + uuid;
        if (raw.size() > hexLimit)
            shown.summary += "; the first " + BytesText(hexLimit) + " shown";
        shown.text = HexDumpText(raw, hexLimit);
        shown.whole = false;
        return shown;
    }
    const std::string characters = Grouped(Utf8CharacterCount(utf8));
    std::string pretty;
    if (PrettyJson(utf8, &pretty, stop)) {
        shown.shape = CellShape::Json;
        shown.text = std::move(pretty);
        shown.summary = "JSON, " + characters + " characters";
        return shown;
    }
    shown.shape = CellShape::Text;
    shown.summary = "Text, " + characters + " characters";
    if (utf8.size() > textLimit) {
        // Cut at a character's start.
        std::size_t cut = textLimit;
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        shown.text.assign(utf8.substr(0, cut));
        shown.summary += "; the first " + BytesText(cut) + " shown";
        shown.whole = false;
    } else {
        shown.text.assign(utf8);
    }
    return shown;
}
