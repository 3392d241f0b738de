// Test main for tests on real windows: a wxApp under the test display, toolkit
// asserts as test failures, log output on stderr, and a last modal hook that
// fails the test instead of blocking on a dialog nobody expected.
#include <cstdio>

#include <optional>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include "db/ssh_askpass.h"
#include "tests/support/real_dialogs.h"

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override
    {
        wxImage::AddHandler(new wxXPMHandler);
        wxImage::AddHandler(new wxPNGHandler);
        wxImage::AddHandler(new wxJPEGHandler);
        wxImage::AddHandler(new wxGIFHandler);
        return true;
    }
};

class UnexpectedDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        if (RealDialogsAllowed::Active()) {
            RealDialogsAllowed::Shown(dialog);
            return wxID_NONE;
        }
        ADD_FAILURE() << "unexpected modal dialog: " << dialog->GetTitle().utf8_string()
                      << " (class " << dialog->GetClassInfo()->GetClassName() << ")";
        return wxID_CANCEL;
    }
    void Exit(wxDialog* dialog) override
    {
        RealDialogsAllowed::Closed(dialog);
    }
};

void AssertAsFailure(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "wx assert in " << func.utf8_string() << ": " << cond.utf8_string() << " "
        << msg.utf8_string();
}

}  // namespace

int main(int argc, char** argv)
{
    // The tests' SSH tunnels run this binary as ssh's askpass, like the program.
    if (const std::optional<int> status = RunSshAskpassIfAsked(argc, argv))
        return *status;
    testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(AssertAsFailure);
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return 1;
    }
    int result = 0;
    {
        UnexpectedDialogHook hook;
        hook.Register();
        result = RUN_ALL_TESTS();
        hook.Unregister();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
