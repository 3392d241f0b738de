#include "admin/note_line.h"

#include <wx/stattext.h>

void SetNoteLine(wxStaticText* note, const wxString& text)
{
    if (note->GetLabel() == text)
        return;
    note->SetLabel(text);
    note->Show(!text.empty());
    note->GetParent()->Layout();
}
