#include "results/text_transcript.h"

#include <algorithm>
#include <climits>

#include <wx/app.h>
#include <wx/time.h>

#include "db/active_conv.h"
#include "db/row_chunk.h"
#include "editor/edit.h"
#include "results/result_notebook.h"
#include "ui/palette.h"

namespace {

const char headStart[] = "***************************** ";
const char headEnd[] = ". row *****************************\n";
const char nullText[] = "NULL";

// The red of the line that ends a cut transcript; an indicator, so the
// lexer's styling of the page leaves it alone.
constexpr int cutIndicator = wxSTC_INDIC_CONTAINER;

std::size_t transcriptLimit = static_cast<std::size_t>(200) * 1024 * 1024;

// Transcripts longer than this get their whole room in the control at once;
// the red lines of cut row sets need a little more.
constexpr std::size_t reserveAfterBytes = 1024 * 1024;
constexpr std::size_t cutLineRoom = 64 * 1024;

// The records of a chunk are appended this many bytes or so at a time.
constexpr std::size_t sliceBytes = 256 * 1024;

// The longest the window's thread writes records before it lets the window
// paint and answer again.
constexpr double sliceSeconds = 0.03;

void AppendNumber(std::string& out, long long number)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    unsigned long long n = number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                                      : static_cast<unsigned long long>(number);
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    if (number < 0)
        *--p = '-';
    out.append(p, static_cast<std::size_t>(end - p));
}

void AppendHeader(std::string& out, long long number)
{
    out.append(headStart, sizeof headStart - 1);
    AppendNumber(out, number);
    out.append(headEnd, sizeof headEnd - 1);
}

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF): exactly what the toolkit's UTF-8 converters accept.
bool IsUtf8(const unsigned char* p, std::size_t length)
{
    const unsigned char* end = p + length;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const unsigned char c = *p;
        std::size_t extra;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) <= extra || p[1] < low || p[1] > high)
            return false;
        for (std::size_t i = 2; i <= extra; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        p += extra + 1;
    }
    return true;
}

// "0x" and the value's bytes in upper-case hexadecimal, as the grid shows a
// value that does not convert: twice the value's length and two bytes more.
void AppendHex(std::string& out, const CellBytes& cell)
{
    static const char digits[] = "0123456789ABCDEF";
    const std::size_t start = out.size();
    out.resize(start + 2 + 2 * cell.size);
    char* p = &out[start];
    *p++ = '0';
    *p++ = 'x';
    for (std::size_t i = 0; i < cell.size; ++i) {
        const auto byte = static_cast<unsigned char>(cell.data[i]);
        *p++ = digits[byte >> 4];
        *p++ = digits[byte & 0xF];
    }
}

// Whether the grid shows the value as text rather than hexadecimal: an empty
// value, or bytes (zero bytes among them) that conv turns into at least one
// character. No text is made.
bool Converts(const CellBytes& cell, const wxMBConv& conv)
{
    if (cell.size == 0)
        return true;
    const std::size_t length = conv.ToWChar(nullptr, 0, cell.data, cell.size);
    return length != wxCONV_FAILED && length > 0;
}

// The value as the grid shows it, in UTF-8, through a wide string: for the
// few values the quicker ways cannot take.
void AppendShown(std::string& out, const CellBytes& cell, const wxMBConv& conv)
{
    if (cell.size == 0)
        return;
    const wxString text(cell.data, conv, cell.size);
    if (text.empty())
        AppendHex(out, cell);
    else
        out += text.utf8_string();
}

// Appends size bytes converted by conv to out in UTF-8; false, with out as it
// was, when they do not convert to at least one character. One pass into
// `wide`, room for `room` characters: asked for the length first, the
// toolkit's iconv converters would make a second pass, eight characters a call.
bool AppendThroughWide(std::string& out, const char* data, std::size_t size, const wxMBConv& conv,
                       wchar_t* wide, std::size_t room)
{
    if (size == 0)
        return true;
    const std::size_t length = conv.ToWChar(wide, room, data, size);
    if (length == wxCONV_FAILED || length == 0)
        return false;
    const std::size_t bytes = wxConvUTF8.FromWChar(nullptr, 0, wide, length);
    if (bytes == wxCONV_FAILED)
        return false;
    const std::size_t start = out.size();
    out.resize(start + bytes);
    wxConvUTF8.FromWChar(&out[start], bytes, wide, length);
    return true;
}

// The records of rows first to end-1 of a chunk, numbered from number: each
// column's name, then its value written by appendValue (NULL as "NULL").
template <typename AppendValue>
void AppendRecordsOf(const RowChunk& chunk, int first, int end, long long number,
                     const std::vector<std::string>& columnNames, std::string& out, AppendValue appendValue)
{
    const int cols = chunk.Cols();
    for (int r = first; r < end; ++r, ++number) {
        AppendHeader(out, number);
        for (int c = 0; c < cols && static_cast<std::size_t>(c) < columnNames.size(); ++c) {
            out += columnNames[static_cast<std::size_t>(c)];
            const CellBytes cell = chunk.Cell(r, c);
            if (cell.IsNull())
                out.append(nullText, sizeof nullText - 1);
            else
                appendValue(cell);
            out += '\n';
        }
    }
}

}  // namespace

TranscriptRecords::TranscriptRecords(const ResultPage& page)
    : conv(page.conv ? page.conv : ActiveConvShared())
{
    utf8 = conv->IsUTF8();
    const int cols = page.cells ? page.cells->Cols() : 0;
    names.reserve(static_cast<std::size_t>(cols));
    sourceNames.reserve(static_cast<std::size_t>(cols));
    for (int c = 0; c < cols; ++c) {
        // The grid's column label, with the converter the records use.
        const CellBytes name = page.cells->Bytes(static_cast<std::size_t>(c));
        std::string shown;
        if (name.IsNull())
            shown = nullText;
        else
            AppendShown(shown, name, *conv);
        names.push_back(shown + ": ");
        std::string source;
        if (name.IsNull())
            source = nullText;
        else if (Converts(name, *conv))
            source.assign(name.data, name.size);
        else
            AppendHex(source, name);
        sourceNames.push_back(source + ": ");
    }
}

void TranscriptRecords::Append(const RowChunk& chunk, int first, int end, long long number,
                               std::string& out) const
{
    if (end > chunk.Rows())
        end = chunk.Rows();
    if (first >= end)
        return;
    if (utf8) {
        AppendRowsUtf8(chunk, first, end, number, out);
        return;
    }
    // The rows in the converter's own bytes, converted in one call. The fixed
    // parts are ASCII, which every encoding the page can have shares, and a
    // line break or blank never continues a multi-byte character; so the
    // text converts exactly as its pieces would one by one, unless a piece
    // cannot be converted at all, which fails the whole call. Then the rows
    // are converted value by value.
    std::string source;
    AppendRowsSource(chunk, first, end, number, source);
    // A byte makes at most one character in the encodings a page has; where
    // one made more, the conversion fails and the slower ways take the text.
    const std::size_t room = source.size() + 1;
    const std::unique_ptr<wchar_t[]> wide(new wchar_t[room]);
    if (!AppendThroughWide(out, source.data(), source.size(), *conv, wide.get(), room))
        AppendRowsByCell(chunk, first, end, number, wide.get(), room, out);
}

void TranscriptRecords::AppendRowsUtf8(const RowChunk& chunk, int first, int end, long long number,
                                       std::string& out) const
{
    AppendRecordsOf(chunk, first, end, number, names, out, [&](const CellBytes& cell) {
        if (IsUtf8(reinterpret_cast<const unsigned char*>(cell.data), cell.size))
            out.append(cell.data, cell.size);
        else
            AppendShown(out, cell, *conv);
    });
}

void TranscriptRecords::AppendRowsSource(const RowChunk& chunk, int first, int end, long long number,
                                         std::string& out) const
{
    AppendRecordsOf(chunk, first, end, number, sourceNames, out,
                    [&](const CellBytes& cell) { out.append(cell.data, cell.size); });
}

void TranscriptRecords::AppendRowsByCell(const RowChunk& chunk, int first, int end, long long number,
                                         wchar_t* wide, std::size_t room, std::string& out) const
{
    AppendRecordsOf(chunk, first, end, number, names, out, [&](const CellBytes& cell) {
        if (!AppendThroughWide(out, cell.data, cell.size, *conv, wide, room))
            AppendShown(out, cell, *conv);
    });
}

std::string TranscriptBytes(const ResultPageArray& pages)
{
    std::string bytes;
    for (const auto& page : pages) {
        if (page->kind != ResultRowSet || !page->cells)
            continue;
        const TranscriptRecords records(*page);
        long long number = 1;
        for (const auto& chunk : page->cells->Chunks()) {
            records.Append(*chunk, 0, chunk->Rows(), number, bytes);
            number += chunk->Rows();
        }
    }
    return bytes;
}

wxString TranscriptText(const ResultPageArray& pages)
{
    return wxString::FromUTF8(TranscriptBytes(pages));
}

wxString TranscriptCutLine(long long written, long long rows)
{
    return wxString::Format("Transcript cut at %lld rows of %lld; run the query in a grid or export it for the rest.",
                            written, rows);
}

namespace {

// Output is no edit of the user's: while it is written the control neither
// reports the change (its notification would copy the whole text into a
// string) nor records it for undo, and undo history starts after it.
class OutputScope {
public:
    explicit OutputScope(Edit* textCtrl) : textCtrl(textCtrl), eventMask(textCtrl->GetModEventMask())
    {
        textCtrl->SetModEventMask(0);
        textCtrl->SetUndoCollection(false);
    }
    ~OutputScope()
    {
        textCtrl->SetUndoCollection(true);
        textCtrl->EmptyUndoBuffer();
        textCtrl->SetSavePoint();
        textCtrl->SetModEventMask(eventMask);
    }
    OutputScope(const OutputScope&) = delete;
    OutputScope& operator=(const OutputScope&) = delete;

private:
    Edit* textCtrl;
    int eventMask;
};

}  // namespace

void ClearTranscript(Edit* textCtrl)
{
    OutputScope scope(textCtrl);
    textCtrl->ClearAll();
    // A transcript is no SQL to fold, and with folding on every paint of a
    // long text walks the whole of it (about half a second for 100,000
    // records): the page keeps its lexer's colours but not its folds.
    textCtrl->SetProperty("fold", "0");
}

TranscriptWriter::TranscriptWriter(Edit* textCtrl, std::function<bool()> stopRequested)
    : textCtrl(textCtrl), stopRequested(std::move(stopRequested))
{
}

TranscriptWriter::~TranscriptWriter()
{
    timer.Stop();
}

std::size_t TranscriptWriter::Limit()
{
    return transcriptLimit;
}

void TranscriptWriter::SetLimit(std::size_t bytes)
{
    transcriptLimit = bytes;
}

void TranscriptWriter::BeginRowSet(const ResultPage& page)
{
    Step step{Step::Begin};
    step.records = std::make_shared<TranscriptRecords>(page);
    Add(std::move(step));
}

void TranscriptWriter::RowsArrive(std::shared_ptr<const RowChunk> chunk)
{
    if (!chunk || chunk->Rows() == 0)
        return;
    Step step{Step::Rows};
    step.chunk = std::move(chunk);
    Add(std::move(step));
}

void TranscriptWriter::EndRowSet(long long rows)
{
    Step step{Step::End};
    step.rows = rows;
    Add(std::move(step));
}

void TranscriptWriter::Add(Step step)
{
    queue.push_back(std::move(step));
    // Written from the timer, not here: the toolkit hands on every result
    // that has arrived before it paints again, and writing each one at once
    // would keep the window from painting and answering until all are done.
    if (!writing && !timer.IsRunning())
        timer.StartOnce(1);
}

void TranscriptWriter::Continue()
{
    if (!WriteFor(sliceSeconds))
        timer.StartOnce(1);
}

void TranscriptWriter::Flush()
{
    timer.Stop();
    WriteFor(-1);
}

void TranscriptWriter::WhenWritten(std::function<void()> done)
{
    whenWritten = std::move(done);
    if (queue.empty() && whenWritten) {
        wxTheApp->CallAfter(std::move(whenWritten));
        whenWritten = nullptr;
    }
}

bool TranscriptWriter::WriteFor(double seconds)
{
    writing = true;
    const wxLongLong start = wxGetLocalTimeMillis();
    while (!queue.empty()) {
        if (!dropping && stopRequested && stopRequested())
            dropping = true;
        Step& step = queue.front();
        switch (step.kind) {
        case Step::Begin:
            records = step.records;
            nextNumber = 1;
            rowsWritten = 0;
            cut = runFull;
            queue.pop_front();
            break;
        case Step::Rows:
            if (WriteRows(step))
                queue.pop_front();
            break;
        case Step::End:
            if (cut && step.rows > rowsWritten)
                WriteCutLine(step.rows);
            records.reset();
            queue.pop_front();
            break;
        }
        if (seconds >= 0 && !queue.empty() && (wxGetLocalTimeMillis() - start).ToDouble() >= seconds * 1000) {
            writing = false;
            return false;
        }
    }
    writing = false;
    if (whenWritten) {
        // From the event loop: the caller may be about to go away.
        wxTheApp->CallAfter(std::move(whenWritten));
        whenWritten = nullptr;
    }
    return true;
}

bool TranscriptWriter::WriteRows(Step& step)
{
    const RowChunk& chunk = *step.chunk;
    const int rows = chunk.Rows();
    if (!records || cut || dropping) {
        if (dropping && records && step.nextRow < rows)
            cut = true;
        nextNumber += rows - step.nextRow;
        return true;
    }
    // About sliceBytes of records at a time, so that the text waiting to be
    // appended stays small.
    const std::size_t rowBytes = std::max<std::size_t>(1, chunk.Bytes() / static_cast<std::size_t>(rows));
    const int count = static_cast<int>(std::max<std::size_t>(1, sliceBytes / (2 * rowBytes)));
    const int first = step.nextRow;
    const int end = std::min(rows, first + count);
    buffer.clear();
    records->Append(chunk, first, end, nextNumber, buffer);
    if (written + buffer.size() <= Limit()) {
        rowsWritten += end - first;
        nextNumber += end - first;
        Write(buffer);
        step.nextRow = end;
        return end == rows;
    }
    // The slice that reaches the limit: as many whole rows as still fit; none
    // when the slice is one row (a long value, perhaps written as
    // hexadecimal, which takes twice its bytes and two more).
    buffer.clear();
    int fits = first;
    for (; fits < end && end - first > 1; ++fits) {
        const std::size_t before = buffer.size();
        records->Append(chunk, fits, fits + 1, nextNumber + (fits - first), buffer);
        if (written + buffer.size() > Limit()) {
            buffer.resize(before);
            break;
        }
    }
    rowsWritten += fits - first;
    Write(buffer);
    nextNumber += rows - first;
    cut = runFull = true;
    return true;
}

void TranscriptWriter::WriteCutLine(long long rows)
{
    OutputScope scope(textCtrl);
    const int start = textCtrl->GetLength();
    const std::string line = TranscriptCutLine(rowsWritten, rows).utf8_string() + "\n";
    textCtrl->AppendTextRaw(line.data(), static_cast<int>(line.size()));
    textCtrl->IndicatorSetStyle(cutIndicator, wxSTC_INDIC_TEXTFORE);
    textCtrl->IndicatorSetForeground(cutIndicator, CurrentPalette().messageError);
    textCtrl->SetIndicatorCurrent(cutIndicator);
    textCtrl->IndicatorFillRange(start, textCtrl->GetLength() - start);
}

void TranscriptWriter::Write(const std::string& bytes)
{
    if (bytes.empty())
        return;
    OutputScope scope(textCtrl);
    // The control's buffers would grow by a sixth at a time, copying the
    // whole text each time. Room for a whole transcript is taken at once
    // instead; pages it never fills cost address space only.
    if (!reserved && static_cast<std::size_t>(textCtrl->GetLength()) + bytes.size() > reserveAfterBytes) {
        textCtrl->Allocate(static_cast<int>(std::min<std::size_t>(Limit() + cutLineRoom, INT_MAX / 2)));
        reserved = true;
    }
    textCtrl->AppendTextRaw(bytes.data(), static_cast<int>(bytes.size()));
    written += bytes.size();
}

