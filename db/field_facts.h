#pragma once

#include <string>
#include <vector>

// What the server says of one column of a result: its name in the result,
// the table column it comes from (empty for an expression), that column's
// table and database, and the column's flags, type and character set as the
// client library numbers them. Names are the server's bytes.
struct FieldFacts {
    std::string name;
    std::string orgName;
    std::string table;
    std::string orgTable;
    std::string db;
    unsigned int flags = 0;
    int type = 0;
    unsigned int charsetNumber = 0;

    // The column holds bytes, not text (BINARY, VARBINARY, BLOB, BIT...).
    bool Binary() const;
    // The server numbers the column's new rows (AUTO_INCREMENT).
    bool AutoIncrement() const;
    // FLOAT: its shown text is not the stored value (DOUBLE's is).
    bool SinglePrecision() const;
};

using FieldFactsList = std::vector<FieldFacts>;
