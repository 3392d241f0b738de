#pragma once

#include <string>

// The SQL text with every password literal replaced by '***': the string
// after IDENTIFIED BY, IDENTIFIED WITH plugin BY, IDENTIFIED BY PASSWORD,
// IDENTIFIED VIA plugin USING, PASSWORD(...), PASSWORD = and the
// replication options ending in PASSWORD (MASTER_PASSWORD = ...).
// Quotes and comments are respected: a keyword inside a string or comment
// does not count. Works on the bytes of any ASCII-compatible encoding.
std::string RedactPasswords(const std::string& sql);
