#pragma once

class ResultNotebook;
class wxStatusBar;
class wxChoice;
class Edit;
class EditNotebook;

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
