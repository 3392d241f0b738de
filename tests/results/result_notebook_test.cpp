#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "results/result_notebook.h"
#include "tests/support/message_page.h"
#include "tests/support/screenshot.h"
#include "tests/support/work_frame.h"
#include "tests/support/wx_print.h"
#include "ui/palette.h"

namespace {

struct Piece {
    const char* text;
    bool error;
};

// Messages and errors in any order: each error in the palette's red, each
// message in the text colour, whatever came before it, in the palette in use
// when written and in every palette after.
TEST(ResultNotebookMessages, EachErrorIsRedAloneAndFollowsTheAppearance)
{
    const std::vector<Piece> pieces = {
        {"Running /tmp/a.sql\n", false}, {"Line 2: Error 1146: no table\n", true},
        {"Line 5: Error 1064: syntax\n", true}, {"Finished.\n", false},
        {"Out of memory\n", true}, {"Exported 3 rows.\n", false},
    };
    UseDarkColours(false);
    auto* frame = new WorkFrame("messages");
    ResultNotebook* notebook = frame->resultNotebook;
    notebook->ClearMessage();
    std::vector<long> starts;
    long at = 0;
    for (const Piece& piece : pieces) {
        starts.push_back(at);
        at += static_cast<long>(wxString::FromUTF8(piece.text).length());
        if (piece.error)
            notebook->AppendError(piece.text);
        else
            notebook->AppendMessage(piece.text);
    }
    ASSERT_EQ(MessageText(notebook).length(), static_cast<size_t>(at));
    notebook->ShowPage(ResultPageName::Message);

    for (bool dark : {false, true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        UseDarkColours(dark);
        notebook->ApplyColours();
        RunPendingEvents(20);
        const Palette& palette = CurrentPalette();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            SCOPED_TRACE(pieces[i].text);
            // The first and the last character of the piece.
            const long last = (i + 1 < pieces.size() ? starts[i + 1] : at) - 2;
            const wxColour wanted = pieces[i].error ? palette.messageError : palette.messageText;
            EXPECT_EQ(MessageColourAt(notebook, starts[i]), wanted);
            EXPECT_EQ(MessageColourAt(notebook, last), wanted);
        }
        if (dark)
            SaveScreenshot("message_page_dark");
    }
    // A message written after the change takes the new colours too.
    UseDarkColours(true);
    notebook->ApplyColours();
    notebook->AppendMessage("after\n");
    EXPECT_EQ(MessageColourAt(notebook, at), DarkPalette().messageText);
    // Cleared, nothing of the errors is left to colour later text.
    notebook->ClearMessage();
    notebook->AppendMessage("plain\n");
    UseDarkColours(false);
    notebook->ApplyColours();
    EXPECT_EQ(MessageColourAt(notebook, 0), LightPalette().messageText);
    frame->Destroy();
    RunPendingEvents(20);
}

// Pages are shown by what they are, wherever other pages put them.
TEST(ResultNotebookPages, ShowPageFindsThePageByWhatItShows)
{
    auto* frame = new WorkFrame("pages");
    ResultNotebook* notebook = frame->resultNotebook;
    // A page before the notebook's own moves them all along.
    notebook->InsertPage(0, new wxWindow(notebook, wxID_ANY), "db.table", false);
    const struct {
        ResultPageName page;
        const char* tab;
    } cases[] = {
        {ResultPageName::Message, "Message"},
        {ResultPageName::Text, "Text"},
        {ResultPageName::Plan, "Plan"},
        {ResultPageName::Result, "Result"},
    };
    for (const auto& c : cases) {
        notebook->ShowPage(c.page);
        EXPECT_EQ(notebook->GetPageText(static_cast<size_t>(notebook->GetSelection())), c.tab);
    }
    frame->Destroy();
    RunPendingEvents(20);
}

}  // namespace
