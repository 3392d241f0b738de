#include "results/export_format.h"

#include <cstring>

#include <wx/strconv.h>
#include <wx/string.h>

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

// Tests what the converter does, not what it is called: U+00E9 must come out as C3 A9. The size
// alone would not do, since GBK also writes this character in two bytes, while Latin-1 gives one.
bool IsUtf8Conv(const wxMBConv& conv)
{
    char bytes[8] = {};
    const std::size_t size = conv.FromWChar(bytes, sizeof bytes, L"\u00e9", 1);
    return size == 2 && static_cast<unsigned char>(bytes[0]) == 0xC3 &&
           static_cast<unsigned char>(bytes[1]) == 0xA9;
}

// A cell has to stay on one table line and within its column. CR is dropped, so CR LF gives one
// "<br>" and not two.
void AppendMarkdownCell(const std::string& text, std::string& out)
{
    for (char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n')
            out += "<br>";
        else if (c != '\r')
            out += c;
    }
}

}  // namespace

// Decodes each character instead of only checking the bit patterns, because some well-formed
// patterns are still invalid. C3 A9 gives 3 << 6 | 0x29 = 0xE9 and passes; C0 AF gives 0x2F, which
// fits in one byte, and fails. Empty input is valid.
bool IsUtf8(const char* bytes, std::size_t size)
{
    auto p = reinterpret_cast<const unsigned char*>(bytes);
    const auto end = p + size;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        char32_t c = 0;
        if ((*p & 0xE0) == 0xC0) {
            more = 1;
            c = *p & 0x1F;
        } else if ((*p & 0xF0) == 0xE0) {
            more = 2;
            c = *p & 0x0F;
        } else if ((*p & 0xF8) == 0xF0) {
            more = 3;
            c = *p & 0x07;
        } else {
            return false;
        }
        // The character needs more + 1 bytes, so a sequence cut off at the end fails here before
        // p[i] is read.
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            c = c << 6 | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
        if ((more == 1 && c < 0x80) || (more == 2 && c < 0x800) || (more == 3 && c < 0x10000) ||
            c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        p += more + 1;
    }
    return true;
}

void AppendCsvField(const char* text, std::size_t size, std::string& out)
{
    out += '"';
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] == '"')
            out += '"';
        out += text[i];
    }
    out += '"';
}

void AppendJsonString(const char* text, std::size_t size, std::string& out)
{
    out += '"';
    for (std::size_t i = 0; i < size; ++i) {
        // Unsigned, because where char is signed the bytes of a UTF-8 character would be negative
        // and pass the test for control characters below. As it is, bytes from 0x80 up are copied
        // unchanged.
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hexDigits[c >> 4];
                out += hexDigits[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// Follows the JSON grammar, which is narrower than what a server may send: "-0.5e3" passes, while
// "", "+5", ".5" and "1." fail. Writers use it to decide whether a value can stand without quotes.
bool IsJsonNumber(const char* text, std::size_t size)
{
    std::size_t i = 0;
    auto digit = [&](std::size_t at) { return at < size && text[at] >= '0' && text[at] <= '9'; };
    if (i < size && text[i] == '-')
        ++i;
    if (!digit(i))
        return false;
    // After a leading zero no further digit is taken, so "007" stops at 1, fails the final length
    // test and is written as a string with its zeros kept.
    if (text[i] == '0')
        ++i;
    else
        while (digit(i))
            ++i;
    if (i < size && text[i] == '.') {
        if (!digit(++i))
            return false;
        while (digit(i))
            ++i;
    }
    if (i < size && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < size && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    return i == size;
}

void AppendBase64(const char* bytes, std::size_t size, std::string& out)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // Three bytes make 24 bits, read off as four groups of six. The shifts bind tighter than
        // the &, so v >> 12 & 63 means (v >> 12) & 63.
        const unsigned v = p[i] << 16 | p[i + 1] << 8 | p[i + 2];
        out += alphabet[v >> 18];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    // The missing bytes count as zero and "=" fills the group up to four characters. The single
    // byte 0x4D gives 0x4D0000, hence the indexes 19 and 16: "TQ==".
    if (size - i == 1) {
        const unsigned v = p[i] << 16;
        out += alphabet[v >> 18];
        out += alphabet[v >> 12 & 63];
        out += "==";
    } else if (size - i == 2) {
        const unsigned v = p[i] << 16 | p[i + 1] << 8;
        out += alphabet[v >> 18];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += '=';
    }
}

RowWriter::RowWriter(RowFormat format, ExportColumns columns) : format(format), columns(std::move(columns))
{
    utf8 = !this->columns.conv || IsUtf8Conv(*this->columns.conv);
    sqlStyle = this->columns.session;
    if (this->columns.sqlAsText)
        sqlStyle.charset = "utf8mb4";
    if (format == RowFormat::JsonLines || format == RowFormat::Json) {
        for (const std::string& name : this->columns.names) {
            std::string key;
            std::string text;
            AppendText(CellBytes{name.c_str(), name.size()}, text);
            if (!IsUtf8(text.data(), text.size())) {
                text.clear();
                AppendBase64(name.data(), name.size(), text);
            }
            AppendJsonString(text.data(), text.size(), key);
            key += ':';
            jsonKeys.push_back(std::move(key));
        }
    }
}

// A column without facts counts as text, so its numbers are quoted in JSON and in SQL.
ValueKind RowWriter::KindOf(int col) const
{
    const auto index = static_cast<std::size_t>(col);
    return index < columns.facts.size() ? columns.facts[index].kind : ValueKind::Text;
}

bool RowWriter::AppendText(const CellBytes& cell, std::string& out) const
{
    if (cell.size == 0)
        return true;
    if (utf8 && IsUtf8(cell.data, cell.size)) {
        out.append(cell.data, cell.size);
        return true;
    }
    if (!utf8) {
        const wxString text(cell.data, *columns.conv, cell.size);
        // wxString comes out empty when the conversion fails. Empty cells have returned above, so
        // here empty can only mean failure, and the raw bytes are kept.
        if (!text.empty()) {
            const wxScopedCharBuffer bytes = text.utf8_str();
            out.append(bytes.data(), bytes.length());
            return true;
        }
    }
    out.append(cell.data, cell.size);
    return false;
}

// The order of the tests matters: a number column whose value is not in JSON form, such as "007",
// falls through to the string branches. An id of 5 and a binary 0x4D give {"id":5,"b":"TQ=="}.
void RowWriter::AppendJsonObject(const CellBytes* cells, std::string& out) const
{
    out += '{';
    for (int c = 0; c < Cols(); ++c) {
        if (c > 0)
            out += ',';
        out += jsonKeys[static_cast<std::size_t>(c)];
        const CellBytes& cell = cells[c];
        const ValueKind kind = KindOf(c);
        if (cell.IsNull()) {
            out += "null";
        } else if (IsNumberKind(kind) && IsJsonNumber(cell.data, cell.size)) {
            out.append(cell.data, cell.size);
        } else if (kind == ValueKind::Binary) {
            out += '"';
            AppendBase64(cell.data, cell.size, out);
            out += '"';
        } else if (utf8 && IsUtf8(cell.data, cell.size)) {
            AppendJsonString(cell.data, cell.size, out);
        } else {
            std::string text;
            // Hexadecimal is the last resort: bytes that the converter refused but that happen to
            // be valid UTF-8 are still written as text. A lone FF becomes "0xFF".
            if (!AppendText(cell, text) && !IsUtf8(text.data(), text.size())) {
                // Bytes that are no text of the converter: shown as the grid shows them.
                text = "0x";
                for (std::size_t i = 0; i < cell.size; ++i) {
                    const auto byte = static_cast<unsigned char>(cell.data[i]);
                    text += hexDigits[byte >> 4];
                    text += hexDigits[byte & 0xF];
                }
            }
            AppendJsonString(text.data(), text.size(), out);
        }
    }
    out += '}';
}

void RowWriter::AppendSqlName(const std::string& name, std::string& out) const
{
    if (!columns.sqlAsText) {
        AppendIdentifier(name.data(), name.size(), sqlStyle.charset, out);
        return;
    }
    std::string text;
    AppendText(CellBytes{name.c_str(), name.size()}, text);
    AppendIdentifier(text.data(), text.size(), sqlStyle.charset, out);
}

void RowWriter::AppendSqlValue(const CellBytes& cell, std::string& out) const
{
    if (!columns.sqlAsText) {
        AppendStringLiteral(cell.data, cell.size, sqlStyle, out);
        return;
    }
    std::string text;
    if (AppendText(cell, text) || IsUtf8(text.data(), text.size()))
        AppendStringLiteral(text.data(), text.size(), sqlStyle, out);
    else
        AppendHexLiteral(cell.data, cell.size, out);  // bytes that are no text of the converter
}

void RowWriter::AppendSqlRow(const CellBytes* cells, std::string& out)
{
    const std::size_t before = out.size();
    if (insertRows == 0) {
        out += "INSERT INTO ";
        AppendSqlName(columns.table, out);
        out += " (";
        for (int c = 0; c < Cols(); ++c) {
            if (c > 0)
                out += ", ";
            AppendSqlName(columns.names[static_cast<std::size_t>(c)], out);
        }
        out += ") VALUES\n(";
    } else {
        out += ",\n(";
    }
    for (int c = 0; c < Cols(); ++c) {
        if (c > 0)
            out += ", ";
        const CellBytes& cell = cells[c];
        const ValueKind kind = KindOf(c);
        if (cell.IsNull())
            out += "NULL";
        else if (kind == ValueKind::Binary)
            AppendHexLiteral(cell.data, cell.size, out);
        else if (IsNumberKind(kind) && IsJsonNumber(cell.data, cell.size))
            out.append(cell.data, cell.size);
        else
            AppendSqlValue(cell, out);
    }
    out += ')';
    ++insertRows;
    insertBytes += out.size() - before;
    if (insertRows >= columns.rowsPerInsert || insertBytes >= columns.bytesPerInsert) {
        out += ";\n";
        insertRows = 0;
        insertBytes = 0;
    }
}

void RowWriter::Begin(std::string& out)
{
    switch (format) {
    case RowFormat::Csv:
        for (int c = 0; c < Cols(); ++c) {
            if (c > 0)
                out += ',';
            std::string name;
            const std::string& raw = columns.names[static_cast<std::size_t>(c)];
            AppendText(CellBytes{raw.c_str(), raw.size()}, name);
            AppendCsvField(name.data(), name.size(), out);
        }
        out += "\r\n";
        break;
    case RowFormat::Json:
        out += "[";
        break;
    case RowFormat::SqlInsert:
        // A client that reads the file (or the pasted text) in another set
        // would misread every value that is not ASCII.
        if (!sqlStyle.charset.empty())
            out += "SET NAMES " + sqlStyle.charset + ";\n";
        break;
    case RowFormat::Markdown:
        out += '|';
        for (int c = 0; c < Cols(); ++c) {
            std::string name;
            const std::string& raw = columns.names[static_cast<std::size_t>(c)];
            AppendText(CellBytes{raw.c_str(), raw.size()}, name);
            out += ' ';
            AppendMarkdownCell(name, out);
            out += " |";
        }
        out += "\n|";
        for (int c = 0; c < Cols(); ++c)
            out += IsNumberKind(KindOf(c)) ? " ---: |" : " --- |";
        out += '\n';
        break;
    default:
        break;
    }
}

void RowWriter::Row(const CellBytes* cells, std::string& out)
{
    switch (format) {
    case RowFormat::TabSeparated:
        for (int c = 0; c < Cols(); ++c) {
            if (cells[c].IsNull())
                out += "NULL";
            else
                AppendText(cells[c], out);
            out += c + 1 < Cols() ? '\t' : '\n';
        }
        break;
    case RowFormat::Csv:
        for (int c = 0; c < Cols(); ++c) {
            if (c > 0)
                out += ',';
            // Leaving the field empty without quotes keeps NULL apart from an empty string: the
            // row 1, NULL, "" is written as "1",,"".
            if (cells[c].IsNull())
                continue;
            if (utf8 && IsUtf8(cells[c].data, cells[c].size)) {
                AppendCsvField(cells[c].data, cells[c].size, out);
                continue;
            }
            std::string text;
            AppendText(cells[c], text);
            AppendCsvField(text.data(), text.size(), out);
        }
        out += "\r\n";
        break;
    case RowFormat::JsonLines:
        AppendJsonObject(cells, out);
        out += '\n';
        break;
    case RowFormat::Json:
        // rows still holds the count before this row, so only the first object goes without a
        // comma. That is why it is raised at the end of this method.
        out += rows == 0 ? "\n" : ",\n";
        AppendJsonObject(cells, out);
        break;
    case RowFormat::SqlInsert:
        AppendSqlRow(cells, out);
        break;
    case RowFormat::Markdown:
        out += '|';
        for (int c = 0; c < Cols(); ++c) {
            std::string text;
            if (cells[c].IsNull())
                text = "NULL";
            else
                AppendText(cells[c], text);
            out += ' ';
            AppendMarkdownCell(text, out);
            out += " |";
        }
        out += '\n';
        break;
    }
    ++rows;
}

void RowWriter::End(std::string& out)
{
    // Without rows the bracket from Begin is closed on the same line, giving "[]".
    if (format == RowFormat::Json)
        out += rows == 0 ? "]\n" : "\n]\n";
    // When the last row reached a limit, its statement is closed already and insertRows is 0, so
    // no stray semicolon is added.
    if (format == RowFormat::SqlInsert && insertRows > 0) {
        out += ";\n";
        insertRows = 0;
    }
}
