#include "db/sql_quote.h"

#include "db/active_conv.h"

namespace {

bool In(unsigned char b, unsigned lo, unsigned hi)
{
    return b >= lo && b <= hi;
}

// The multi-byte character sets, by the rules of the server's own tables:
// the bytes that start a character and the forms a whole character takes.
enum class Family { Single, Big5, Sjis, Gbk, Gb18030, Euckr, Gb2312, Ujis, Utf8mb3, Utf8mb4 };

Family FamilyOf(const std::string& charset)
{
    // Names as SET NAMES and the client library give them.
    struct Name {
        const char* name;
        Family family;
    };
    static const Name names[] = {
        {"big5", Family::Big5},       {"cp932", Family::Sjis},      {"sjis", Family::Sjis},
        {"gbk", Family::Gbk},         {"gb18030", Family::Gb18030}, {"euckr", Family::Euckr},
        {"gb2312", Family::Gb2312},   {"ujis", Family::Ujis},       {"eucjpms", Family::Ujis},
        {"utf8mb3", Family::Utf8mb3}, {"utf8", Family::Utf8mb3},    {"utf8mb4", Family::Utf8mb4},
    };
    // Every value of an export asks for the same set: the last answer is kept.
    thread_local std::string lastName;
    thread_local Family lastFamily = Family::Single;
    if (charset == lastName)
        return lastFamily;
    Family family = Family::Single;
    for (const Name& n : names)
        if (charset == n.name)
            family = n.family;
    lastName = charset;
    lastFamily = family;
    return family;
}

// The length of a well-formed UTF-8 character of at most `most` bytes at p, or 1.
std::size_t Utf8Length(const unsigned char* p, std::size_t left, std::size_t most)
{
    const unsigned char c = p[0];
    auto continuation = [&](std::size_t i) { return i < left && In(p[i], 0x80, 0xBF); };
    if (In(c, 0xC2, 0xDF))
        return continuation(1) ? 2 : 1;
    if (In(c, 0xE0, 0xEF)) {
        if (!continuation(1) || !continuation(2))
            return 1;
        if (c == 0xE0 && p[1] < 0xA0)  // overlong
            return 1;
        return 3;
    }
    if (most == 4 && In(c, 0xF0, 0xF4)) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 1;
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))  // overlong, past U+10FFFF
            return 1;
        return 4;
    }
    return 1;
}

std::size_t LengthIn(Family family, const unsigned char* p, const unsigned char* end)
{
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (left < 2 || p[0] < 0x80)
        return 1;
    const unsigned char a = p[0];
    const unsigned char b = p[1];
    switch (family) {
    case Family::Single:
        return 1;
    case Family::Big5:
        return In(a, 0xA1, 0xF9) && (In(b, 0x40, 0x7E) || In(b, 0xA1, 0xFE)) ? 2 : 1;
    case Family::Sjis:
        return (In(a, 0x81, 0x9F) || In(a, 0xE0, 0xFC)) && (In(b, 0x40, 0x7E) || In(b, 0x80, 0xFC)) ? 2 : 1;
    case Family::Gbk:
        return In(a, 0x81, 0xFE) && (In(b, 0x40, 0x7E) || In(b, 0x80, 0xFE)) ? 2 : 1;
    case Family::Gb18030:
        if (!In(a, 0x81, 0xFE))
            return 1;
        if (In(b, 0x40, 0x7E) || In(b, 0x80, 0xFE))
            return 2;
        return left >= 4 && In(b, 0x30, 0x39) && In(p[2], 0x81, 0xFE) && In(p[3], 0x30, 0x39) ? 4 : 1;
    case Family::Euckr:
        return In(a, 0x81, 0xFE) && (In(b, 0x41, 0x5A) || In(b, 0x61, 0x7A) || In(b, 0x81, 0xFE)) ? 2 : 1;
    case Family::Gb2312:
        return In(a, 0xA1, 0xF7) && In(b, 0xA1, 0xFE) ? 2 : 1;
    case Family::Ujis:
        if (a == 0x8E)
            return In(b, 0xA1, 0xDF) ? 2 : 1;
        if (a == 0x8F)
            return left >= 3 && In(b, 0xA1, 0xFE) && In(p[2], 0xA1, 0xFE) ? 3 : 1;
        return In(a, 0xA1, 0xFE) && In(b, 0xA1, 0xFE) ? 2 : 1;
    case Family::Utf8mb3:
        return Utf8Length(p, left, 3);
    case Family::Utf8mb4:
        return Utf8Length(p, left, 4);
    }
    return 1;
}

bool IsLeadIn(Family family, unsigned char byte)
{
    switch (family) {
    case Family::Single:
        return false;
    case Family::Big5:
        return In(byte, 0xA1, 0xF9);
    case Family::Sjis:
        return In(byte, 0x81, 0x9F) || In(byte, 0xE0, 0xFC);
    case Family::Gbk:
    case Family::Gb18030:
    case Family::Euckr:
        return In(byte, 0x81, 0xFE);
    case Family::Gb2312:
        return In(byte, 0xA1, 0xF7);
    case Family::Ujis:
        return byte == 0x8E || byte == 0x8F || In(byte, 0xA1, 0xFE);
    case Family::Utf8mb3:
        return In(byte, 0xC2, 0xEF);
    case Family::Utf8mb4:
        return In(byte, 0xC2, 0xF4);
    }
    return false;
}

bool AsciiMayTrailIn(Family family)
{
    switch (family) {
    case Family::Big5:
    case Family::Sjis:
    case Family::Gbk:
    case Family::Gb18030:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::size_t CharacterLength(const std::string& charset, const unsigned char* p, const unsigned char* end)
{
    return LengthIn(FamilyOf(charset), p, end);
}

bool IsLeadByte(const std::string& charset, unsigned char byte)
{
    return IsLeadIn(FamilyOf(charset), byte);
}

bool AsciiMayTrail(const std::string& charset)
{
    return AsciiMayTrailIn(FamilyOf(charset));
}

void AppendIdentifier(const char* name, std::size_t size, const std::string& charset, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    const auto* end = p + size;
    const Family family = FamilyOf(charset);
    bool endsInSingleByte = false;
    out += '`';
    while (p < end) {
        const std::size_t length = LengthIn(family, p, end);
        if (length == 1 && *p == '`')
            out += '`';
        out.append(reinterpret_cast<const char*>(p), length);
        endsInSingleByte = length == 1;
        p += length;
    }
    // A name whose last byte would make one character with the closing
    // backquote is no text of the set and names nothing; its closing
    // backquote is doubled, so that the name still ends there.
    if (endsInSingleByte && AsciiMayTrailIn(family)) {
        const unsigned char pair[2] = {static_cast<unsigned char>(name[size - 1]), '`'};
        if (LengthIn(family, pair, pair + 2) == 2)
            out += '`';
    }
    out += '`';
}

std::string QuoteIdentifierBytes(const std::string& name, const std::string& charset)
{
    std::string out;
    out.reserve(name.size() + 2);
    AppendIdentifier(name.data(), name.size(), charset, out);
    return out;
}

void AppendStringLiteral(const char* bytes, std::size_t size, const LiteralStyle& style, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto* end = p + size;
    // Where a backslash can be a character's second byte, a byte that starts
    // a character but is not followed by a whole one is escaped itself:
    // otherwise it and the backslash of the escape after it would read as
    // one character, and the escaped byte (a quote) would end the literal.
    const Family family = FamilyOf(style.charset);
    const bool escapeLoneLeads = !style.noBackslashEscapes && AsciiMayTrailIn(family);
    out += '\'';
    while (p < end) {
        const std::size_t length = LengthIn(family, p, end);
        if (length > 1) {
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
            continue;
        }
        const unsigned char c = *p++;
        if (style.noBackslashEscapes) {
            // Only the quote is special: it is doubled.
            if (c == '\'')
                out += '\'';
            out += static_cast<char>(c);
            continue;
        }
        switch (c) {
        case '\0': out += "\\0"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case 0x1A: out += "\\Z"; break;
        case '\\':
        case '\'':
        case '"':
            out += '\\';
            out += static_cast<char>(c);
            break;
        default:
            if (escapeLoneLeads && IsLeadIn(family, c))
                out += '\\';
            out += static_cast<char>(c);
        }
    }
    out += '\'';
}

std::string StringLiteralValue(std::string_view literal, const LiteralStyle& style)
{
    std::string value;
    if (literal.size() < 2)
        return value;
    const char quote = literal.front();
    const std::string_view body = literal.substr(1, literal.size() - 2);
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const auto* end = p + body.size();
    while (p < end) {
        const std::size_t length = CharacterLength(style.charset, p, end);
        if (length > 1) {
            value.append(reinterpret_cast<const char*>(p), length);
            p += length;
            continue;
        }
        const char c = static_cast<char>(*p++);
        if (c == quote && p < end && static_cast<char>(*p) == quote) {
            value += quote;
            ++p;
        } else if (c == '\\' && !style.noBackslashEscapes && p < end) {
            const char e = static_cast<char>(*p++);
            switch (e) {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case '0': value += '\0'; break;
            case 'Z': value += '\x1a'; break;
            case 'b': value += '\b'; break;
            case '%':
            case '_':
                value += '\\';
                value += e;
                break;
            default: value += e;
            }
        } else {
            value += c;
        }
    }
    return value;
}

std::string StringLiteral(const std::string& bytes, const LiteralStyle& style)
{
    std::string out;
    out.reserve(bytes.size() + 2);
    AppendStringLiteral(bytes.data(), bytes.size(), style, out);
    return out;
}

void AppendHexLiteral(const char* bytes, std::size_t size, std::string& out)
{
    static const char digits[] = "0123456789ABCDEF";
    out.reserve(out.size() + 3 + size * 2);
    out += "X'";
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    out += '\'';
}

std::string HexLiteral(const std::string& bytes)
{
    std::string out;
    AppendHexLiteral(bytes.data(), bytes.size(), out);
    return out;
}

wxString QuoteIdentifier(const wxString& name)
{
    // As text every character is whole: only the backquote itself is doubled.
    wxString quoted = name;
    quoted.Replace("`", "``");
    return "`" + quoted + "`";
}

wxString QuoteStringLiteral(const LiteralStyle& style, const wxString& text)
{
    const wxMBConv& conv = ActiveConv();
    const wxScopedCharBuffer bytes = text.mb_str(conv);
    if (!text.empty() && bytes.length() == 0)
        return "NULL";  // cannot be written in the encoding: matches nothing
    std::string literal;
    AppendStringLiteral(bytes.data(), bytes.length(), style, literal);
    const wxString quoted(literal.data(), conv, literal.size());
    // Bytes of another character set than the encoding's do not convert back.
    return quoted.empty() ? wxString("NULL") : quoted;
}
