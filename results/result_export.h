#pragma once

#include <wx/string.h>

class ResultNotebook;
class wxWindow;

// Writes the single result of the last grid run as tab-separated UTF-8 lines.
void WriteResultFile(ResultNotebook* resultNotebook, const wxString& path);

// The "Save file" dialog for the export, then WriteResultFile.
void ExportResultWithDialog(wxWindow* parent, ResultNotebook* resultNotebook);
