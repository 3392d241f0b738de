#pragma once

#include <string>
#include <vector>

#include "db/sql_lexer.h"

// One statement of an SQL file: its bytes without the delimiter and the
// blanks around it, and the file line (from 1) its first byte of code stands
// on. With a problem, it is no statement but a fault of the file at that line
// (a client command that cannot be carried out), in words for the user.
struct SqlFileStatement {
    std::string text;
    long long line = 0;
    std::string problem;
};

// Splits an SQL file into statements as its bytes arrive, in pieces of any
// size, the way the command-line client reads a dump: statements end at the
// current delimiter (";" at first) where the SQL lexer finds it, outside
// quotes and comments; a "DELIMITER x" line between statements sets the
// delimiter. Executable comments (/*! ... */) are SQL and stay in the text,
// as do comments before a statement. Texts of blanks and comments alone are
// no statements. Holds one statement at a time, whatever the file's size,
// and looks at each byte a bounded number of times.
class SqlFileSplitter {
public:
    // `charset`: the character set the file's bytes are in, by the server's
    // name (a character of gbk, big5 or sjis may end in a backslash or a
    // backquote byte that is none). With followSetNames the bytes go to the
    // server as they are, so after a "SET NAMES x" (or "SET CHARACTER SET
    // x") statement the rest is read in x, as the server will read it.
    explicit SqlFileSplitter(const std::string& charset = "utf8mb4", bool followSetNames = false);

    // Takes the next bytes; finished statements are added to `ready`.
    void Feed(const char* data, std::size_t size, std::vector<SqlFileStatement>& ready);
    // The end of the file: adds the last statement, if it has no delimiter.
    void Finish(std::vector<SqlFileStatement>& ready);
    const std::string& Delimiter() const { return lexer.Delimiter(); }
    // The bytes of code the statement being read has so far (its text
    // will be at least as long), and the line it starts on.
    std::size_t UnfinishedStatementBytes() const;
    long long UnfinishedStatementLine() const { return startLine; }

private:
    void Process(bool atEnd, std::vector<SqlFileStatement>& ready);
    // Reads the line of a DELIMITER command once its end is there; false
    // while it is not.
    bool ReadDelimiterLine(bool atEnd, std::vector<SqlFileStatement>& ready);
    void EmitStatement(std::vector<SqlFileStatement>& ready);
    // Follows the statement's code tokens for a SET NAMES.
    void NoteSetNames(const SqlToken& token);

    SqlLexer lexer;
    std::string buffer;  // from the current statement's first byte on
    std::vector<SqlToken> tokens;
    std::size_t consumed = 0;  // bytes of the buffer done with
    static constexpr std::size_t none = std::string::npos;
    std::size_t textBegin = none;  // the statement's first byte that is no blank
    std::size_t textEnd = 0;
    bool hasCode = false;
    long long line = 1;
    long long startLine = 0;
    // Only blanks so far on the current line: a DELIMITER command may start.
    bool lineBlank = true;
    bool inDelimiterLine = false;
    std::size_t delimiterLineBegin = 0;
    std::size_t searchedTo = 0;
    bool followSetNames = false;
    // How far the statement's code is into "SET NAMES x": 0 at its start,
    // 4 once x is read (then namesCharset), -1 when it is another statement.
    int namesStep = 0;
    std::string namesCharset;
};

// Whether the line is the client's DELIMITER command; the new delimiter then.
bool IsDelimiterCommand(const std::string& line, std::string* delimiter);
