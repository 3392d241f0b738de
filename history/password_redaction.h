#pragma once

#include <string>

// The SQL text with every password literal replaced by '***': the string
// after IDENTIFIED BY, IDENTIFIED WITH plugin BY, IDENTIFIED BY PASSWORD,
// IDENTIFIED VIA plugin USING, PASSWORD(...), PASSWORD = and the
// replication options ending in PASSWORD (MASTER_PASSWORD = ...).
// Quotes and comments are respected: a keyword inside a string or comment
// does not count. Works on the bytes of any ASCII-compatible encoding.
std::string RedactPasswords(const std::string& sql);

// A server's text about the statement `sql` (a syntax error quotes part of
// it, without regard to quotes) with the statement's password literals
// replaced by *** wherever they appear in it, and its own password clauses
// redacted as above.
std::string RedactPasswordsAbout(const std::string& text, const std::string& sql);
