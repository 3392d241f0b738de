#pragma once

#include "results/result_page.h"

class ResultNotebook;

// The record transcript of a run's row sets (one block per row, one line per
// column), written to the Text page at once; messages go to the Message page.
wxString TranscriptText(const ResultPageArray& pages);
void ShowResultsAsText(ResultNotebook* resultNotebook, const ResultPageArray& pages, int rowSetCount);
