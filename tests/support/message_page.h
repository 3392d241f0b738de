#pragma once

// The result notebook's Message page as the user sees it: the page found by
// its tab, its text and the colour of a character of it.

#include <wx/textctrl.h>

#include "results/result_notebook.h"

inline wxTextCtrl* MessagePage(ResultNotebook* notebook)
{
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        if (notebook->GetPageText(i) == "Message")
            return dynamic_cast<wxTextCtrl*>(notebook->GetPage(i));
    return nullptr;
}

inline wxString MessageText(ResultNotebook* notebook)
{
    return MessagePage(notebook)->GetValue();
}

inline wxColour MessageColourAt(ResultNotebook* notebook, long position)
{
    wxTextAttr style;
    MessagePage(notebook)->GetStyle(position, style);
    return style.GetTextColour();
}
