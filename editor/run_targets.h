#pragma once

class ResultNotebook;
class wxStatusBar;
class wxChoice;
class Edit;
class EditNotebook;
class wxWindow;

// What an editor's run keys need from the window that holds it: the main frame
// implements this; tests give an editor a small frame of their own.
class RunTargets {
public:
    virtual ~RunTargets() = default;
    virtual EditNotebook* GetEditNotebook() = 0;
    virtual ResultNotebook* GetResultNotebook() = 0;
    virtual wxStatusBar* GetRunStatusBar() = 0;
    virtual wxChoice* GetDbChoice() = 0;
    virtual Edit* GetQueryLog() = 0;
    virtual bool IsAutoCompOn() const = 0;
};

// The run targets of the window that holds `window` (its nearest ancestor
// that is one), or null.
RunTargets* FindRunTargets(wxWindow* window);
