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

// One row of a row set as a CSV record (RFC 4180): row 0 gives the column
// names. Every value is quoted, with its quotes doubled, and an SQL NULL is an
// empty unquoted field, so NULL, 'NULL' and '' stay apart; ended by CR LF.
std::string CsvLine(const ResultPage& page, int row);

enum class ExportFormat { TabSeparated, Csv };

// Writes the single result of the last grid run in UTF-8: tab-separated data
// lines, or CSV with a header record. Nothing is written when the last grid
// run had no result or several. The file is replaced safely (SafeFileWriter);
// failures go to the toolkit's log.
void WriteResultFile(ResultNotebook* resultNotebook, const wxString& path,
                     ExportFormat format = ExportFormat::TabSeparated);

// Why nothing can be exported after a run that gave resultCount results.
wxString NothingToExport(std::size_t resultCount);

// Says why when there is nothing to export; otherwise the "Save file" dialog,
// whose file types choose the format, then WriteResultFile.
void ExportResultWithDialog(wxWindow* parent, ResultNotebook* resultNotebook);
