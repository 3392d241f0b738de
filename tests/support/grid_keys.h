#pragma once

// Keys typed into a grid through the X server, each waited for by its effect.
#include <functional>

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/uiaction.h>

#include "tests/support/screenshot.h"

// Presses a key (with modifiers held) and expects `done` to come true.
inline void PressGridKey(int key, int modifiers, const std::function<bool()>& done)
{
    wxUIActionSimulator().Char(key, modifiers);
    EXPECT_TRUE(WaitUntil(done)) << "key " << key;
}

// F2 opens the cursor cell's editor, which takes the keys from then on
// (without a window manager the focus is moved to it here).
inline void StartCellEditing(wxGrid* grid)
{
    PressGridKey(WXK_F2, wxMOD_NONE, [&] { return grid->IsCellEditControlShown(); });
    wxGridCellEditor* editor = grid->GetCellEditor(grid->GetGridCursorRow(), grid->GetGridCursorCol());
    wxWindow* control = editor->GetControl();
    editor->DecRef();
    if (!WaitUntil([&] { return wxWindow::FindFocus() == control; }, 1000))
        control->SetFocus();
    EXPECT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == control; }));
}
