#pragma once

class Edit;
class EditNotebook;
class wxChoice;
class wxStatusBar;
class wxTreeCtrl;

// The query log, when given, hears of a new connection in clear text.
void OpenNewConnection(wxTreeCtrl* schemaTree, EditNotebook* editNotebook, wxChoice* dbChoice,
                       wxStatusBar* statusBar, Edit* queryLog = nullptr);
