#pragma once

class EditNotebook;
class wxChoice;
class wxStatusBar;
class wxTreeCtrl;

void OpenNewConnection(wxTreeCtrl* schemaTree, EditNotebook* editNotebook, wxChoice* dbChoice,
                       wxStatusBar* statusBar);
