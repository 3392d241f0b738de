#include "results/result_page.h"

#include "db/active_conv.h"

std::size_t ResultPage::CellCount() const
{
    return cells ? cells->SlotCount() : 0;
}

wxString ResultPage::Cell(std::size_t slot) const
{
    if (!cells || slot >= cells->SlotCount())
        return wxString();
    const char* bytes = cells->At(slot);
    if (!bytes)
        return "NULL";
    return FromServerBytes(bytes, conv ? *conv : ActiveConv());
}
