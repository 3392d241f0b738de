// Placeholder until the record transcript lands.
#include "results/text_transcript.h"

wxString TranscriptText(const ResultPageArray&)
{
    return wxString();
}

void ShowResultsAsText(ResultNotebook*, const ResultPageArray&, int) {}
