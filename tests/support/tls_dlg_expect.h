#pragma once

// wxExpectModal<TlsDlg>: answers the TLS dialog inside wxTEST_DIALOG as a user
// would: picks a mode (through the radio box's own event), types a CA file
// when one is given, and presses OK, or Cancel.
//
//   wxTEST_DIALOG(Click(connDlg, ID_CONN_TLS),
//                 wxExpectModal<TlsDlg>(TlsMode::Verified).CaFile(path));

#include <optional>

#include <gtest/gtest.h>
#include <wx/radiobox.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "connect/tls_dlg.h"

template <>
class wxExpectModal<TlsDlg> : public wxExpectModalBase<TlsDlg> {
public:
    explicit wxExpectModal(TlsMode mode) : m_mode(mode) {}

    wxExpectModal CaFile(const wxString& path) const
    {
        wxExpectModal copy(*this);
        copy.m_ca = path;
        return copy;
    }
    wxExpectModal Cancel() const
    {
        wxExpectModal copy(*this);
        copy.m_cancel = true;
        return copy;
    }

protected:
    int OnInvoked(TlsDlg* dlg) const override
    {
        dlg->modeBox->SetSelection(static_cast<int>(m_mode));
        wxCommandEvent chosen(wxEVT_RADIOBOX, dlg->modeBox->GetId());
        chosen.SetEventObject(dlg->modeBox);
        chosen.SetInt(static_cast<int>(m_mode));
        dlg->modeBox->GetEventHandler()->ProcessEvent(chosen);
        if (m_ca) {
            EXPECT_TRUE(dlg->caText->IsEnabled()) << "the CA file is typed in a disabled field";
            dlg->caText->ChangeValue(*m_ca);
        }
        return m_cancel ? wxID_CANCEL : wxID_OK;
    }

    wxString GetDefaultDescription() const override
    {
        return wxString::Format("TlsDlg answered with mode %s", TlsModeName(m_mode));
    }

private:
    TlsMode m_mode;
    std::optional<wxString> m_ca;
    bool m_cancel = false;
};
