#pragma once

// Answers for the administration pages' dialogs: a text or password typed
// into a text entry dialog, privileges chosen in the grant dialog, an entry
// picked from a single-choice dialog.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checklst.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "admin/grant_dialog.h"
#include "tests/support/wx_print.h"

class ExpectTextEntry : public wxExpectModalBase<wxTextEntryDialog, ExpectTextEntry> {
public:
    // `title`: the dialog's caption; `current`: what it offers first (not
    // checked when empty).
    ExpectTextEntry(const wxString& title, const wxString& current, const wxString& value, int answer = wxID_OK)
        : title(title), current(current), value(value), answer(answer)
    {
    }

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), title);
        if (!current.empty())
            EXPECT_EQ(dialog->GetValue(), current);
        dialog->SetValue(value);
        return answer;
    }

private:
    wxString title;
    wxString current;
    wxString value;
    int answer;
};

class ExpectGrant : public wxExpectModalBase<GrantDialog, ExpectGrant> {
public:
    ExpectGrant(std::vector<wxString> privileges, int kind, const wxString& database, const wxString& object = "",
                const wxString& columns = "", bool grantOption = false)
        : privileges(std::move(privileges)), kind(kind), database(database), object(object), columns(columns),
          grantOption(grantOption)
    {
    }

protected:
    int OnInvoked(GrantDialog* dialog) const override
    {
        for (const wxString& privilege : privileges) {
            const int at = dialog->privilegeList->FindString(privilege);
            EXPECT_NE(at, wxNOT_FOUND) << "the server's list lacks " << privilege;
            if (at != wxNOT_FOUND)
                dialog->privilegeList->Check(static_cast<unsigned>(at));
        }
        dialog->kindChoice->SetSelection(kind);
        dialog->databaseText->SetValue(database);
        dialog->objectText->SetValue(object);
        dialog->columnsText->SetValue(columns);
        dialog->grantOption->SetValue(grantOption);
        return wxID_OK;
    }

private:
    std::vector<wxString> privileges;
    int kind;
    wxString database;
    wxString object;
    wxString columns;
    bool grantOption;
};

class ExpectChoice : public wxExpectModalBase<wxSingleChoiceDialog, ExpectChoice> {
public:
    // Picks the entry at `index`.
    explicit ExpectChoice(int index) : index(index) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        EXPECT_GE(index, 0);
        dialog->SetSelection(index);
        return wxID_OK;
    }

private:
    int index;
};
