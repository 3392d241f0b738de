#pragma once

// Splitting an SQL text into statements the way the server does when it runs
// a multi-statement text, and finding a statement again from a caret position
// or from the number of results a run gave back before it failed.
//
// Positions are byte offsets into the UTF-8 form of the text. The styled text
// control keeps its document in UTF-8 and counts its positions the same way,
// so a position from here is a position in the editor (plus the offset at
// which the text was taken from the page).
#include <string>
#include <vector>

#include <wx/string.h>

// A range [start, end) of a text.
struct StatementSpan {
    int start = -1;
    int end = -1;
    bool IsValid() const { return start >= 0 && end >= start; }
};

// One statement, in the order the server runs them. Statements end after a ';'
// that the SQL lexer (db/sql_lexer.h) reads as the delimiter: outside quotes
// and comments; the contents of executable comments are code.
struct SqlStatement {
    // First byte that is not white space: the server counts the lines of the
    // statement's error messages from the line holding it.
    int serverStart = 0;
    // Where the statement is shown to begin: serverStart, or later when comments
    // on the line of the previous statement's ';' trail that statement.
    int start = 0;
    // Just past the ';' that ends the statement, or past its last byte that is
    // not white space when the text ends without one.
    int end = 0;
    // False for an empty statement (a lone ';') or one of comments only; the
    // server still counts those (the first gives an error, the second a result).
    bool hasCode = false;
};

// Every statement of the text. White space after the last ';' is no statement.
std::vector<SqlStatement> SplitStatementsUtf8(const std::string& utf8);
std::vector<SqlStatement> SplitStatements(const wxString& text);

// Index of the statement with code that holds position: the last one that
// starts at or before it, so white space and trailing comments between two
// statements belong to the one before; a position before the first statement
// belongs to the first. -1 when no statement has code.
int StatementIndexAt(const std::vector<SqlStatement>& statements, int position);

// The span of the statement holding position in text, as shown (start to end).
// Invalid when the text holds no statement with code.
StatementSpan StatementAtPosition(const wxString& text, int position);

// The span, in the page, of the statement with index `index` (from 0) of a text
// that was sent from `sentOffset` in the page. Invalid when there is no such
// statement.
StatementSpan SentStatementSpan(const wxString& sent, int sentOffset, int index);

// N of a server error message that ends in "at line N"; 0 when it does not.
int ServerErrorLine(const wxString& message);

// Where a run failed, in the page.
struct FailedStatement {
    StatementSpan span;
    // Line of the error counted from the line holding span.start (1 for that
    // line); 0 when the message named no line.
    int line = 0;
    bool IsValid() const { return span.IsValid(); }
};

// The failing statement of a run: `sent` was taken from `sentOffset` in the
// page, `resultsBefore` results came back before the error (so the statement
// with that index failed; a CALL that returns several results would make this
// count past its own statement), and `errorText` is the server's message.
FailedStatement LocateFailedStatement(const wxString& sent, int sentOffset, int resultsBefore,
                                      const wxString& errorText);
