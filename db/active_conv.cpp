/*
 * Holds the converter in use and its name, and turns server bytes into wide text and back with it.
 * Both values sit in function-local statics, which exist from the first call even when that comes
 * during another file's static initialisation.
 */
#include "db/active_conv.h"

#include <cstring>

namespace {

std::shared_ptr<const wxMBConv>& ActiveConvSlot()
{
    // Made on first use, which is during static initialisation at the latest
    // for the program; the system's default encoding.
    static std::shared_ptr<const wxMBConv> conv =
        std::make_shared<wxCSConv>(wxFONTENCODING_SYSTEM);
    return conv;
}

}  // namespace

const wxMBConv& ActiveConv()
{
    return *ActiveConvSlot();
}

// The caller's copy of the pointer keeps this converter alive after SetActiveConv has put another
// in the slot; a reference from ActiveConv has no such hold.
std::shared_ptr<const wxMBConv> ActiveConvShared()
{
    return ActiveConvSlot();
}

wxString& ActiveConvNameSlot()
{
    static wxString name = "System Default";
    return name;
}

void SetActiveConv(std::unique_ptr<wxMBConv> conv, const wxString& name)
{
    // A null converter changes neither value, so the name still fits the converter.
    if (!conv)
        return;
    ActiveConvSlot() = std::shared_ptr<const wxMBConv>(std::move(conv));
    ActiveConvNameSlot() = name;
}

wxString ActiveConvName()
{
    return ActiveConvNameSlot();
}

// For "a€" and a Latin-1 converter the whole text gives length 0, "a" alone gives 1 and "€" gives
// 0, so the result is "€" with U+20AC.
wxString UnwritableCharacter(const wxString& text, const wxMBConv& conv)
{
    // The whole text first: looking character by character only when it fails.
    if (text.empty() || text.mb_str(conv).length() != 0)
        return wxString();
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxString one(*it);
        if (one.mb_str(conv).length() == 0)
            return wxString::Format("\"%s\" (U+%04X)", one, static_cast<unsigned>((*it).GetValue()));
    }
    return wxString();
}

wxString FromServerBytes(const char* bytes, const wxMBConv& conv)
{
    if (!bytes || !*bytes)
        return wxString();
    return wxString(bytes, conv, std::strlen(bytes));
}

wxString FromServerBytes(const char* bytes)
{
    return FromServerBytes(bytes, ActiveConv());
}

std::string ToServerBytes(const wxString& text)
{
    if (text.empty())
        return std::string();
    const wxScopedCharBuffer bytes = text.mb_str(ActiveConv());
    if (bytes.length() == 0)
        return std::string();
    return std::string(bytes.data(), bytes.length());
}
