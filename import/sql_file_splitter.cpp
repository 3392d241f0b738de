/*
 * Cuts a stream of bytes into SQL statements with a state machine that survives from one Feed() to
 * the next, so a piece may end anywhere, even inside a quote or a comment mark. Feed() holds back
 * a line that could be a DELIMITER command; other bytes go through Byte(), which tracks quotes and
 * comments and calls Emit() when the text ends in the delimiter. Finish() must come last, as it
 * releases a held line and the final statement.
 */
#include "import/sql_file_splitter.h"

#include <cctype>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

const char delimiterWord[] = "delimiter";
constexpr std::size_t delimiterWordLength = sizeof delimiterWord - 1;

}  // namespace

bool IsDelimiterCommand(const std::string& line, std::string* delimiter)
{
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    for (std::size_t k = 0; k < delimiterWordLength; ++k, ++i) {
        if (i >= line.size() || std::tolower(static_cast<unsigned char>(line[i])) != delimiterWord[k])
            return false;
    }
    // A blank must follow the word: "delimiters" and "delimiter;" are no commands.
    if (i >= line.size() || !IsBlank(line[i]))
        return false;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    std::size_t end = i;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    if (end == i)
        return false;
    if (delimiter)
        *delimiter = line.substr(i, end - i);
    return true;
}

bool MayBeDelimiterCommand(const std::string& lineStart)
{
    std::size_t i = 0;
    while (i < lineStart.size() && IsBlank(lineStart[i]) && lineStart[i] != '\n')
        ++i;
    for (std::size_t k = 0; k < delimiterWordLength && i < lineStart.size(); ++k, ++i) {
        if (std::tolower(static_cast<unsigned char>(lineStart[i])) != delimiterWord[k])
            return false;
    }
    // The word is complete, so only a blank after it keeps the line open. "del" is still possible,
    // while "drop" is refused at its second letter.
    if (i < lineStart.size())
        return IsBlank(lineStart[i]);
    return true;
}

void SqlFileSplitter::Feed(const char* data, std::size_t size, std::vector<SqlFileStatement>& ready)
{
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (holdingLine) {
            heldLine += c;
            if (c == '\n' || !MayBeDelimiterCommand(heldLine))
                ReleaseLine(ready);
            continue;
        }
        // Lines are held only between statements, so the word delimiter inside a procedure body or
        // a quote is left alone.
        if (lineStart && !significant && state == State::Normal && pending == Pending::None && c != '\n') {
            lineStart = false;
            holdingLine = true;
            heldLine.assign(1, c);
            if (!MayBeDelimiterCommand(heldLine))
                ReleaseLine(ready);
            continue;
        }
        lineStart = false;
        Byte(c, ready);
    }
}

// A held line ended, or can no longer be a DELIMITER command.
void SqlFileSplitter::ReleaseLine(std::vector<SqlFileStatement>& ready)
{
    holdingLine = false;
    std::string held;
    held.swap(heldLine);
    std::string newDelimiter;
    if (held.back() == '\n' && IsDelimiterCommand(held, &newDelimiter)) {
        delimiter = newDelimiter;
        // Comments gathered since the last statement are dropped together with the command.
        current.clear();
        significant = false;
        // The command never passes through Byte(), so its line end is counted here.
        ++line;
        lineStart = true;
        return;
    }
    // Replayed through Byte() and not Feed(), so the line is not held a second time.
    for (char c : held)
        Byte(c, ready);
}

void SqlFileSplitter::MarkSignificant()
{
    // Only the first call per statement fixes the start line; comments above it do not count.
    if (!significant) {
        significant = true;
        startLine = line;
    }
}

void SqlFileSplitter::NormalByte(char c)
{
    // A "-" or "/" waits for the next byte: "-- " and "/*" start comments.
    const Pending was = pending;
    pending = Pending::None;
    if (was == Pending::DoubleDash) {
        // Two dashes open a comment only before a blank or control character; in "5--3" the 3
        // makes them operators. A line end here closes the comment at once.
        if (IsBlank(c) || std::iscntrl(static_cast<unsigned char>(c))) {
            state = c == '\n' ? State::Normal : State::LineComment;
            return;
        }
        MarkSignificant();
    } else if (was == Pending::Dash) {
        if (c == '-') {
            pending = Pending::DoubleDash;
            return;
        }
        MarkSignificant();
    } else if (was == Pending::Slash) {
        if (c == '*') {
            state = State::BlockComment;
            blockLength = 0;
            lastStar = false;
            return;
        }
        MarkSignificant();
    }
    switch (c) {
    case '\'':
        state = State::Single;
        MarkSignificant();
        break;
    case '"':
        state = State::Double;
        MarkSignificant();
        break;
    case '`':
        state = State::Backtick;
        MarkSignificant();
        break;
    case '#':
        state = State::LineComment;
        break;
    case '-':
        pending = Pending::Dash;
        break;
    case '/':
        pending = Pending::Slash;
        break;
    default:
        if (!IsBlank(c))
            MarkSignificant();
    }
}

void SqlFileSplitter::Byte(char c, std::vector<SqlFileStatement>& ready)
{
    current += c;
    switch (state) {
    case State::Normal:
        NormalByte(c);
        break;
    case State::Single:
    case State::Double:
    case State::Backtick: {
        const char quote = state == State::Single ? '\'' : state == State::Double ? '"' : '`';
        // A doubled quote needs no case of its own: the first closes the text and the second opens
        // it again.
        if (escaped)
            escaped = false;
        else if (c == '\\' && state != State::Backtick)
            escaped = true;
        else if (c == quote)
            state = State::Normal;
        break;
    }
    case State::LineComment:
        if (c == '\n')
            state = State::Normal;
        break;
    case State::BlockComment:
        // "/*!" and "/*M!" hold SQL for the server.
        if (blockLength == 0 && (c == '!' || c == 'M'))
            MarkSignificant();
        if (lastStar && c == '/' && blockLength > 0)
            state = State::Normal;
        lastStar = c == '*';
        ++blockLength;
        break;
    }

    if (c == '\n') {
        ++line;
        lineStart = true;
    }

    // Tested after each byte that leaves the state outside quotes and comments. With the delimiter
    // "$$", "END$$" matches at its second $ and shrinks to "END".
    if (state == State::Normal && current.size() >= delimiter.size() &&
        current.compare(current.size() - delimiter.size(), delimiter.size(), delimiter) == 0) {
        current.resize(current.size() - delimiter.size());
        Emit(ready);
    }
}

void SqlFileSplitter::Emit(std::vector<SqlFileStatement>& ready)
{
    std::size_t end = current.size();
    while (end > 0 && IsBlank(current[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && IsBlank(current[begin]))
        ++begin;
    if (significant && end > begin) {
        current.resize(end);
        current.erase(0, begin);
        ready.push_back({std::move(current), startLine});
    }
    // The text may have been moved from, which leaves its content unspecified, so it is cleared in
    // either case.
    current.clear();
    significant = false;
    pending = Pending::None;
    state = State::Normal;
    escaped = false;
}

void SqlFileSplitter::Finish(std::vector<SqlFileStatement>& ready)
{
    if (holdingLine) {
        // The added line end lets a last DELIMITER line without one count as a command.
        heldLine += '\n';
        ReleaseLine(ready);
    }
    // Dashes or a slash still waiting can no longer open a comment, so they count as SQL.
    if (pending != Pending::None)
        MarkSignificant();
    Emit(ready);
}
