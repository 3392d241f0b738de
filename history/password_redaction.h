#pragma once

#include <string>

// The SQL text with every password replaced: a literal by '***', a password
// written without quotes (a syntax error the server quotes back) by ***. The
// password is what follows IDENTIFIED BY, IDENTIFIED WITH plugin BY,
// IDENTIFIED BY PASSWORD, IDENTIFIED VIA plugin USING, PASSWORD(...),
// PASSWORD = and the replication options ending in PASSWORD
// (MASTER_PASSWORD = ...). The text is read by the SQL lexer: a keyword in a
// string or comment does not count, one in an executable comment (which the
// server runs) does. Works on the bytes of any ASCII-compatible encoding.
std::string RedactPasswords(const std::string& sql);

// A server's text about the statement `sql` (a syntax error quotes part of
// it, without regard to quotes) with the statement's password literals
// replaced by *** wherever they appear in it, and its own password clauses
// redacted as above.
std::string RedactPasswordsAbout(const std::string& text, const std::string& sql);
