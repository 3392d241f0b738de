#include "results/result_page.h"

#include "db/active_conv.h"

ValueKind ResultPage::KindOf(int col) const
{
    // Pages from BuildResultPages leave columns empty, so each of their columns takes this way
    // out.
    if (col < 0 || static_cast<std::size_t>(col) >= columns.size())
        return ValueKind::Text;
    return columns[static_cast<std::size_t>(col)].kind;
}

namespace {

// The text of size bytes through conv; false when they do not convert.
bool ConvertBytes(const char* data, std::size_t size, const wxMBConv& conv, wxString* text)
{
    // An empty value has to be settled first: below, an empty string is the sign of a failed
    // conversion.
    if (size == 0) {
        text->clear();
        return true;
    }
    *text = wxString(data, conv, size);
    return !text->empty();
}

wxString HexText(const char* data, std::size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    wxString text = "0x";
    text.reserve(2 + size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // Without the cast a byte from 0x80 up could be negative and index before the digits. 0xAF
        // gives 10 and 15, so "AF".
        const auto byte = static_cast<unsigned char>(data[i]);
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

}  // namespace

bool ResultPage::CellConverts(std::size_t slot) const
{
    // A slot outside the store and an SQL NULL both count as converting, as neither has bytes that
    // could fail.
    if (!cells || slot >= cells->SlotCount())
        return true;
    const CellBytes bytes = cells->Bytes(slot);
    wxString text;
    return bytes.IsNull() || ConvertBytes(bytes.data, bytes.size, conv ? *conv : ActiveConv(), &text);
}

wxString ResultPage::Cell(std::size_t slot) const
{
    if (!cells || slot >= cells->SlotCount())
        return wxString();
    const CellBytes bytes = cells->Bytes(slot);
    if (bytes.IsNull())
        return "NULL";
    // Every byte counts, zero bytes too; what does not convert shows as hexadecimal.
    wxString text;
    if (ConvertBytes(bytes.data, bytes.size, conv ? *conv : ActiveConv(), &text))
        return text;
    return HexText(bytes.data, bytes.size);
}

wxString ResultPage::CellPreview(std::size_t slot, std::size_t maxBytes) const
{
    if (!cells || slot >= cells->SlotCount())
        return wxString();
    const CellBytes bytes = cells->Bytes(slot);
    if (bytes.IsNull() || bytes.size <= maxBytes)
        return Cell(slot);
    const wxMBConv& converter = conv ? *conv : ActiveConv();
    // The cut may split a character: step back a few bytes until the prefix converts.
    wxString text;
    // Four lengths are tried, maxBytes down to maxBytes - 3 (4000 to 3997), enough to get back to
    // the start of a four-byte character.
    for (std::size_t cut = maxBytes; cut + 4 > maxBytes && cut > 0; --cut)
        if (ConvertBytes(bytes.data, cut, converter, &text))
            return text + wxString::FromUTF8("\xe2\x80\xa6");
    // Each byte takes two digits, so half the bytes fill the same width: 4000 gives 2000 bytes and
    // 4000 digits.
    return HexText(bytes.data, maxBytes / 2) + wxString::FromUTF8("\xe2\x80\xa6");
}

wxString RowSetMessage(int rows)
{
    return wxString::Format("\n%d rows in set\n", rows);
}

wxString ErrorMessage(int errorNo, const wxString& text)
{
    return wxString::Format("\nError %d: ", errorNo) + text + "\n";
}

wxString StatusMessage(const ResultNode& node, const wxMBConv& conv)
{
    // An info line (INSERT of several rows, LOAD DATA...) is shown as the
    // server wrote it, with no line break after it.
    if (node.text)
        return "\n" + FromServerBytes(node.text->c_str(), conv);
    // Only the low 32 bits of the count are shown.
    return wxString::Format("\nQuery OK, %d rows affected\n", static_cast<int>(node.affected));
}

wxString WarningCount(unsigned long long count)
{
    return wxString::Format("%llu %s", count, count == 1 ? "warning" : "warnings");
}

wxString WarningsMessage(const StatementWarnings& warnings, const wxMBConv& conv)
{
    if (!warnings.readable)
        return WarningCount(warnings.count) +
               ", not listed: the text's next statement had run (run this one alone to list them)\n";
    if (!warnings.readError.empty())
        return WarningCount(warnings.count) + ", not listed: " +
               FromServerBytes(warnings.readError.c_str(), conv) + "\n";
    wxString text;
    for (const StatementWarning& warning : warnings.listed)
        text += FromServerBytes(warning.level.c_str(), conv) + wxString::Format(" (Code %u): ", warning.code) +
                FromServerBytes(warning.message.c_str(), conv) + "\n";
    const std::size_t listed = warnings.listed.size();
    if (warnings.count > listed)
        text += listed == 0 ? WarningCount(warnings.count) + "\n"
                            : wxString::Format("... and %llu more %s\n", warnings.count - listed,
                                               warnings.count - listed == 1 ? "warning" : "warnings");
    return text;
}
