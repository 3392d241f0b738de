#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "results/result_page.h"

class Edit;
class ResultNotebook;
class RowChunk;

// The record transcript of a row set: one block per row (a header line with
// the row's number, counted from 1 in every row set), then one line per
// column: the name, ": " and the value ("NULL" for an SQL NULL), written as
// it is. Names and values are converted with the page's converter, as its
// grid shows them, into the UTF-8 bytes the Text page stores.
class TranscriptRecords {
public:
    // The column names and converter of a row-set page.
    explicit TranscriptRecords(const ResultPage& page);

    // Appends to out the records of the chunk's rows first to end - 1,
    // numbered from `number`. A UTF-8 converter's bytes are copied as they
    // are; other converters convert the rows in one call. Only a value the
    // converter cannot read (which shows as an empty text) goes alone.
    void Append(const RowChunk& chunk, int first, int end, long long number, std::string& out) const;

private:
    void AppendRowsSource(const RowChunk& chunk, int first, int end, long long number,
                          std::string& out) const;
    void AppendRowsByCell(const RowChunk& chunk, int first, int end, long long number,
                          std::string& out) const;
    void AppendRowsUtf8(const RowChunk& chunk, int first, int end, long long number,
                        std::string& out) const;

    std::shared_ptr<const wxMBConv> conv;
    bool utf8 = false;
    std::vector<std::string> names;        // "name: " in UTF-8
    std::vector<std::string> sourceNames;  // "name: " in the converter's bytes
};

// The whole transcript of a run's row-set pages, as the Text page holds it.
std::string TranscriptBytes(const ResultPageArray& pages);
wxString TranscriptText(const ResultPageArray& pages);

// Writes a text run's transcript to the Text page while the rows arrive.
// Output is appended as bytes with the control's change notifications and
// undo collection off, and is not undoable: undo history starts after it.
// A run's output stops before it would pass Limit() bytes; the row set that
// reaches the limit ends with a red line telling how many of its rows were
// written.
class TranscriptWriter {
public:
    explicit TranscriptWriter(Edit* textCtrl);

    void BeginRowSet(const ResultPage& page);
    void RowsArrive(const RowChunk& chunk);
    // rows: the row set's final count.
    void EndRowSet(long long rows);

    bool Cut() const { return cut; }
    std::size_t BytesWritten() const { return written; }

    // The most bytes of records a run writes (200 MB unless set otherwise).
    static std::size_t Limit();
    static void SetLimit(std::size_t bytes);

private:
    void Write(const std::string& bytes);

    Edit* textCtrl;
    std::unique_ptr<TranscriptRecords> records;
    long long rowsWritten = 0;
    long long rowsSeen = 0;
    std::size_t written = 0;
    bool cut = false;       // this row set stopped at the limit
    bool runFull = false;   // some row set of the run reached the limit
    std::string buffer;
};

// The red line that ends a row set cut at the limit.
wxString TranscriptCutLine(long long written, long long rows);

// Empties the Text page without keeping the old text for undo.
void ClearTranscript(Edit* textCtrl);

// All of a run's pages at once: the transcript on the Text page, messages on
// the Message page.
void ShowResultsAsText(ResultNotebook* resultNotebook, const ResultPageArray& pages, int rowSetCount);
