/*
 * Lays out the questions asked before an SQL file runs and turns the selected positions into
 * answers. The failure question is there in every case, while the encoding question is built only
 * for a bad line above zero; otherwise its pointer stays null and the encoding answer is empty.
 */
#include "import/sql_file_dlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// The constructor's loop stops at the closing nullptr, so a new name goes before it.
const char* const sqlFileEncodings[] = {"ISO-8859-1", "Windows-1252", "ISO-8859-15", "Windows-1251",
                                        "GBK",        "Big5",         "Shift_JIS",   "EUC-KR",
                                        nullptr};

SqlFileDlg::SqlFileDlg(wxWindow* parent, const wxString& path, long long badLine)
    : wxDialog(parent, wxID_ANY, "Run SQL File")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, path), 0, wxALL, FromDIP(8));
    // Policy() reads index 1 as going on, so the order of these two texts matters.
    const wxString choices[] = {"Stop at the first error", "Go on and list the errors at the end"};
    policy = new wxRadioBox(this, wxID_ANY, "When a statement fails", wxDefaultPosition, wxDefaultSize, 2,
                            choices, 1, wxRA_SPECIFY_COLS);
    policy->SetSelection(0);
    sizer->Add(policy, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
    // FirstNonUtf8Line() gives -1 for a file it cannot read, which skips the question just as 0
    // does.
    if (badLine > 0) {
        sizer->Add(new wxStaticText(this, wxID_ANY,
                                    wxString::Format("The file is not UTF-8 (line %lld). Its encoding:", badLine)),
                   0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
        encoding = new wxChoice(this, wxID_ANY);
        encoding->Append("Send the bytes as they are");
        for (const char* const* name = sqlFileEncodings; *name; ++name)
            encoding->Append(*name);
        encoding->SetSelection(0);
        sizer->Add(encoding, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    }
    auto* buttons = new wxStdDialogButtonSizer;
    auto* run = new wxButton(this, wxID_OK, "Run");
    run->SetDefault();
    buttons->AddButton(run);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
    SetSizerAndFit(sizer);
    Centre();
}

SqlFileErrorPolicy SqlFileDlg::Policy() const
{
    return policy->GetSelection() == 1 ? SqlFileErrorPolicy::GoOn : SqlFileErrorPolicy::StopAtFirst;
}

wxString SqlFileDlg::FileEncoding() const
{
    // -1 means no selection and 0 the unchanged bytes; index 2 gives "Windows-1252".
    if (!encoding || encoding->GetSelection() <= 0)
        return wxString();
    return encoding->GetStringSelection();
}
