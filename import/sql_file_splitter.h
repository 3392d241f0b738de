#pragma once

#include <string>
#include <vector>

// One statement of an SQL file: its bytes without the delimiter and the
// blanks around it, and the
// file line (from 1) its first byte that is no blank or comment stands on.
struct SqlFileStatement {
    std::string text;
    long long line = 0;
};

// Splits an SQL file into statements as its bytes arrive, in pieces of any
// size, the way the command-line client reads a dump: statements end at the
// current delimiter (";" at first) outside quotes ('', "", ``, with backslash
// escapes) and comments (-- , #, /* */); a "DELIMITER x" line between
// statements sets the delimiter. Versioned comments (/*! ... */) are SQL and
// stay in the text, as do comments before a statement. Texts of blanks and
// comments alone are no statements.
// Holds one statement at a time, whatever the file's size.
class SqlFileSplitter {
public:
    // Takes the next bytes; finished statements are added to `ready`.
    void Feed(const char* data, std::size_t size, std::vector<SqlFileStatement>& ready);
    // The end of the file: adds the last statement, if it has no delimiter.
    void Finish(std::vector<SqlFileStatement>& ready);
    const std::string& Delimiter() const { return delimiter; }

private:
    enum class State { Normal, Single, Double, Backtick, LineComment, BlockComment };

    enum class Pending { None, Dash, DoubleDash, Slash };

    void Byte(char c, std::vector<SqlFileStatement>& ready);
    void NormalByte(char c);
    void MarkSignificant();
    void ReleaseLine(std::vector<SqlFileStatement>& ready);
    void Emit(std::vector<SqlFileStatement>& ready);

    std::string delimiter = ";";
    std::string current;
    State state = State::Normal;
    Pending pending = Pending::None;  // a byte that may start a comment
    bool escaped = false;
    bool significant = false;  // current holds more than blanks and comments
    long long blockLength = 0;  // bytes of the block comment after "/*"
    bool lastStar = false;
    long long line = 1;
    long long startLine = 0;
    // A line that began between statements waits here until its end: it may
    // be a DELIMITER command.
    bool lineStart = true;
    bool holdingLine = false;
    std::string heldLine;
};

// Whether the line is the client's DELIMITER command; the new delimiter then.
bool IsDelimiterCommand(const std::string& line, std::string* delimiter);
// Whether a line that starts so may still turn out a DELIMITER command.
bool MayBeDelimiterCommand(const std::string& lineStart);
