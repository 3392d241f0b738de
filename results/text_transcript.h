#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "results/result_page.h"

class Edit;
class ResultNotebook;
class RowChunk;

// The record transcript of a row set: one block per row (a header line with
// the row's number, counted from 1 in every row set), then one line per
// column: the name, ": " and the value ("NULL" for an SQL NULL), written as
// it is. Names and values show as the page's grid shows them, in the UTF-8
// bytes the Text page stores: converted with the page's converter, every
// byte counted (a zero byte inside a value is kept), and bytes that do not
// convert as "0x" and their hexadecimal digits.
class TranscriptRecords {
public:
    // The column names and converter of a row-set page.
    explicit TranscriptRecords(const ResultPage& page);

    // Appends to out the records of the chunk's rows first to end - 1,
    // numbered from `number`. A UTF-8 converter's bytes are copied as they
    // are, but for a value that is no UTF-8; other converters convert the
    // rows in one call, and value by value only when that call fails.
    void Append(const RowChunk& chunk, int first, int end, long long number, std::string& out) const;

private:
    void AppendRowsSource(const RowChunk& chunk, int first, int end, long long number,
                          std::string& out) const;
    // wide: room for `room` characters, which the conversions reuse.
    void AppendRowsByCell(const RowChunk& chunk, int first, int end, long long number, wchar_t* wide,
                          std::size_t room, std::string& out) const;
    void AppendRowsUtf8(const RowChunk& chunk, int first, int end, long long number,
                        std::string& out) const;

    std::shared_ptr<const wxMBConv> conv;
    bool utf8 = false;
    std::vector<std::string> names;        // "name: " in UTF-8
    std::vector<std::string> sourceNames;  // "name: " in the converter's bytes, hexadecimal where needed
};

// The whole transcript of a run's row-set pages, as the Text page holds it.
std::string TranscriptBytes(const ResultPageArray& pages);
wxString TranscriptText(const ResultPageArray& pages);

// Writes a text run's transcript to the Text page while the rows arrive.
// Output is appended as bytes with the control's change notifications and
// undo collection off, and is not undoable: undo history starts after it.
// A run's output stops before it would pass Limit() bytes; the row set that
// reaches the limit, and one whose rows Stop dropped, ends with a red line
// telling how many of its rows were written.
//
// Rows can arrive faster than the control takes text. They wait in order
// and are written from a timer a slice of time at a time, so that the window
// paints and answers between slices.
class TranscriptWriter {
public:
    // stopRequested: asked between slices; once true, rows still waiting are dropped.
    explicit TranscriptWriter(Edit* textCtrl, std::function<bool()> stopRequested = {});
    ~TranscriptWriter();
    TranscriptWriter(const TranscriptWriter&) = delete;
    TranscriptWriter& operator=(const TranscriptWriter&) = delete;

    void BeginRowSet(const ResultPage& page);
    void RowsArrive(std::shared_ptr<const RowChunk> chunk);
    // rows: the row set's final count.
    void EndRowSet(long long rows);

    // Whether output is still waiting to be written.
    bool Writing() const { return !queue.empty(); }
    // done is called, from the event loop, once nothing waits any more.
    void WhenWritten(std::function<void()> done);
    // Writes everything waiting now.
    void Flush();

    std::size_t BytesWritten() const { return written; }

    // The most bytes of records a run writes (200 MB unless set otherwise).
    static std::size_t Limit();
    static void SetLimit(std::size_t bytes);

private:
    struct Step {
        enum Kind { Begin, Rows, End } kind;
        std::shared_ptr<const TranscriptRecords> records;  // Begin
        std::shared_ptr<const RowChunk> chunk;             // Rows
        int nextRow = 0;                                    // Rows: the first row not yet handled
        long long rows = 0;                                 // End: the row set's count
    };
    class SliceTimer : public wxTimer {
    public:
        explicit SliceTimer(TranscriptWriter* writer) : writer(writer) {}
        void Notify() override { writer->Continue(); }

    private:
        TranscriptWriter* writer;
    };

    void Add(Step step);
    void Continue();
    // Works through the queue for about `seconds`; false when steps remain.
    bool WriteFor(double seconds);
    // Handles some rows of the first step; true when the step is done.
    bool WriteRows(Step& step);
    void WriteCutLine(long long rows);
    void Write(const std::string& bytes);

    Edit* textCtrl;
    std::function<bool()> stopRequested;
    std::deque<Step> queue;
    SliceTimer timer{this};
    std::function<void()> whenWritten;
    bool writing = false;
    bool dropping = false;  // Stop was asked for: waiting rows are dropped

    std::shared_ptr<const TranscriptRecords> records;
    long long nextNumber = 1;
    long long rowsWritten = 0;
    std::size_t written = 0;
    bool cut = false;       // this row set stopped short
    bool runFull = false;   // some row set of the run reached the limit
    bool reserved = false;  // the control has room for the whole transcript
    std::string buffer;
};

// The red line that ends a row set cut at the limit.
wxString TranscriptCutLine(long long written, long long rows);

// Empties the Text page without keeping the old text for undo.
void ClearTranscript(Edit* textCtrl);
