#include "import/csv_reader.h"

void CsvReader::EndField()
{
    record.fields.push_back(std::move(field));
    // A moved-from field has no certain content and keeps its quoted flag, so a new one is put in
    // its place.
    field = CsvField();
}

// The last field has no separator after it, so it is closed here. A line holding only "" is kept,
// since its field is quoted.
void CsvReader::EndRecord(std::vector<CsvRecord>& ready)
{
    EndField();
    // A line with nothing on it is no record.
    if (!(record.fields.size() == 1 && record.fields[0].text.empty() && !record.fields[0].quoted))
        ready.push_back(std::move(record));
    record = CsvRecord();
    recordStarted = false;
    state = State::FieldStart;
}

namespace {

const char byteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t byteOrderMarkSize = 3;

}  // namespace

void CsvReader::Feed(const char* data, std::size_t size, std::vector<CsvRecord>& ready)
{
    if (!headDone) {
        // The mark may come in pieces: the first bytes wait until they are
        // three or differ from it.
        std::size_t taken = 0;
        while (taken < size && head.size() < byteOrderMarkSize && data[taken] == byteOrderMark[head.size()])
            head += data[taken++];
        if (head.size() < byteOrderMarkSize && taken == size)
            return;
        headDone = true;
        if (head.size() < byteOrderMarkSize)
            FeedBytes(head.data(), head.size(), ready);
        head.clear();
        data += taken;
        size -= taken;
    }
    FeedBytes(data, size, ready);
}

void CsvReader::FeedBytes(const char* data, std::size_t size, std::vector<CsvRecord>& ready)
{
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        // The LF of a CRLF that ended a record.
        if (lastWasCr) {
            lastWasCr = false;
            if (c == '\n' && state == State::FieldStart && !recordStarted)
                continue;
        }
        if (!recordStarted) {
            recordStarted = true;
            record.line = line;
        }
        switch (state) {
        case State::FieldStart:
        case State::Unquoted:
            if (c == separator) {
                EndField();
                state = State::FieldStart;
            } else if (c == '\r' || c == '\n') {
                EndRecord(ready);
                ++line;
                lastWasCr = c == '\r';
            } else if (c == '"' && state == State::FieldStart) {
                field.quoted = true;
                state = State::Quoted;
            } else {
                field.text += c;
                state = State::Unquoted;
            }
            break;
        case State::Quoted:
            if (c == '"')
                state = State::QuoteInQuoted;
            else {
                if (c == '\n')
                    ++line;
                field.text += c;
            }
            break;
        case State::QuoteInQuoted:
            if (c == '"') {
                field.text += '"';
                state = State::Quoted;
            } else if (c == separator) {
                EndField();
                state = State::FieldStart;
            } else if (c == '\r' || c == '\n') {
                EndRecord(ready);
                ++line;
                lastWasCr = c == '\r';
            } else {
                // Text after a closing quote: kept, as lenient readers do.
                field.text += c;
                state = State::Unquoted;
            }
            break;
        }
    }
}

void CsvReader::Finish(std::vector<CsvRecord>& ready)
{
    if (!headDone) {
        // A file of fewer bytes than the mark, all of them its first ones.
        headDone = true;
        FeedBytes(head.data(), head.size(), ready);
        head.clear();
    }
    if (recordStarted)
        EndRecord(ready);
}

std::vector<CsvRecord> ReadCsv(const std::string& text, char separator)
{
    CsvReader reader(separator);
    std::vector<CsvRecord> records;
    reader.Feed(text.data(), text.size(), records);
    reader.Finish(records);
    return records;
}
