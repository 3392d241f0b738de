#pragma once

// A message box whose text and caption are checked before it is answered:
//   wxTEST_DIALOG(code, ExpectBox("Text is not saved...", "Close", wxID_NO));
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "tests/support/wx_print.h"

class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
public:
    ExpectBox(const wxString& message, const wxString& caption, int answer)
        : message(message), caption(caption), answer(answer)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage(), message);
        EXPECT_EQ(dialog->GetTitle(), caption);
        return answer;
    }

private:
    wxString message;
    wxString caption;
    int answer;
};
