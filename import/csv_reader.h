#pragma once

#include <string>
#include <vector>

// One field of a CSV record: its bytes, and whether it was quoted (a quoted
// empty field is an empty text, never NULL).
struct CsvField {
    std::string text;
    bool quoted = false;
};

// One record and the file line (from 1) it starts on.
struct CsvRecord {
    std::vector<CsvField> fields;
    long long line = 0;
};

// Reads CSV (RFC 4180) as its bytes arrive in pieces of any size: fields
// split by the separator, records by CRLF or LF; a quoted field may hold
// separators, line breaks and doubled quotes. A quote inside an unquoted
// field is kept as it is. Blank lines are no records. A UTF-8 byte order
// mark at the start of the file (spreadsheets write one) is no part of the
// first field.
class CsvReader {
public:
    explicit CsvReader(char separator = ',') : separator(separator) {}
    void Feed(const char* data, std::size_t size, std::vector<CsvRecord>& ready);
    // The end of the file: the last record, if it has no line break.
    void Finish(std::vector<CsvRecord>& ready);

private:
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
    void FeedBytes(const char* data, std::size_t size, std::vector<CsvRecord>& ready);
    void EndField();
    void EndRecord(std::vector<CsvRecord>& ready);

    char separator;
    State state = State::FieldStart;
    CsvField field;
    CsvRecord record;
    long long line = 1;
    bool recordStarted = false;
    bool lastWasCr = false;
    // The file's first bytes while they may still be a byte order mark.
    std::string head;
    bool headDone = false;
};

// Reads the whole text (for previews and tests).
std::vector<CsvRecord> ReadCsv(const std::string& text, char separator);
