#pragma once

#include <string>

#include <wx/string.h>

#include "results/result_page.h"

class ResultNotebook;
class wxWindow;

// One data row of a row set (row 1 is the first data row) as its export line:
// the UTF-8 texts of the cells, tab-separated, ended by a line feed. No
// quoting: tabs and line breaks inside values are written as they are.
std::string ExportLine(const ResultPage& page, int row);

// Writes the single result of the last grid run as tab-separated UTF-8 lines.
// Nothing is written when the last grid run had no result or several.
void WriteResultFile(ResultNotebook* resultNotebook, const wxString& path);

// The "Save file" dialog for the export, then WriteResultFile.
void ExportResultWithDialog(wxWindow* parent, ResultNotebook* resultNotebook);
