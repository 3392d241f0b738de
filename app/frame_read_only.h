#pragma once

#include <wx/menu.h>
#include <wx/treebase.h>

class Orrery;

// The server node's "Read-Only" switch: a check item in its context menu,
// on while the connection is read-only.
void AddReadOnlySwitch(wxMenu& menu, Orrery* frame, wxTreeItemId item);
void BindReadOnlySwitch(Orrery* frame);
