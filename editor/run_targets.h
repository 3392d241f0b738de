#pragma once

class EditNotebook;
class wxWindow;

// What an editor needs from the window that holds it (its page's connection,
// whether completion is on): the main frame implements this; tests give an
// editor a small frame of their own. Runs are asked for with a RunRequestEvent.
class RunTargets {
public:
    virtual ~RunTargets() = default;
    virtual EditNotebook* GetEditNotebook() = 0;
    virtual bool IsAutoCompOn() const = 0;
};

// The run targets of the window that holds `window` (its nearest ancestor
// that is one), or null.
RunTargets* FindRunTargets(wxWindow* window);
