#pragma once

#include "results/result_page.h"

class Edit;
class ResultNotebook;

// The record transcript of a run's row sets (one block per row, one line per
// column), written to the Text page; messages go to the Message page.
wxString TranscriptText(const ResultPageArray& pages);
// The records of data rows first to last (1-based, numbered from 1 within
// the row set) of a row-set page.
wxString TranscriptRecords(const ResultPage& page, int first, int last);
// Appends those records to the Text page's control.
void AppendTranscriptRecords(Edit* textCtrl, const ResultPage& page, int first, int last);
void ShowResultsAsText(ResultNotebook* resultNotebook, const ResultPageArray& pages, int rowSetCount);
