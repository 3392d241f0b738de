// Placeholder until the export lands.
#include "results/result_export.h"

void WriteResultFile(ResultNotebook*, const wxString&) {}

void ExportResultWithDialog(wxWindow*, ResultNotebook*) {}
