#pragma once
// Picks an item of the next popup menu with the keyboard, as a user would.
// Popup menus run their own event loop until they close, so the keys are sent
// from inside that loop once the menu reports that it is open.
#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/uiaction.h>

class MenuPicker : public wxEventFilter {
public:
    // Presses Down `downs` times, then Return.
    explicit MenuPicker(int downs) : downs(downs) { wxEvtHandler::AddFilter(this); }
    ~MenuPicker() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MENU_OPEN && !opened) {
            opened = true;
            const int count = downs;
            wxTheApp->CallAfter([count] {
                wxUIActionSimulator keys;
                for (int i = 0; i < count; ++i)
                    keys.Char(WXK_DOWN);
                keys.Char(WXK_RETURN);
            });
        }
        return Event_Skip;
    }

    bool opened = false;

private:
    int downs;
};
