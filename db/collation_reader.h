#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/mysql_fwd.h"

// How a server collation orders text, as the server itself weighs each
// character (WEIGHT_STRING): enough to order any text of the collation's
// character set as its ORDER BY does, when the collation weighs characters
// one by one.
struct ServerCollation {
    std::string name;
    // Trailing blanks do not count: the shorter text is compared as padded
    // with blanks (PAD SPACE). False for the NO PAD collations.
    bool padSpace = true;
    // A text's weights are its characters' weights one after another. False
    // when a pair of characters weighs otherwise than its two characters
    // (contractions such as "ch", or weights compared level by level).
    bool perCharacter = true;
    // lengths[c]: how many bytes of weights code point c has, in order from
    // 0; absent for a code point the character set cannot hold.
    static constexpr std::uint8_t absent = 0xFF;
    std::vector<std::uint8_t> lengths;
    std::string weights;  // the weights of the code points, one after another
};

// Reads the collation from the server (one query for every character, one
// for how pairs weigh). Not on the window's thread. What came of it: read,
// refused (the server's error, or no such collation: asking again gives the
// same), or cut short (the link lost, the statement interrupted: it may be
// read another time); error says why.
enum class CollationRead { Read, Refused, CutShort };
CollationRead ReadServerCollation(MYSQL* handle, const std::string& collation, ServerCollation* out,
                                  std::string* error);

// The server's version text, for keeping what was read per server.
std::string ServerVersionOf(MYSQL* handle);

// Where a result's column comes from: a column of a table (or view).
struct ColumnOrigin {
    std::string db;
    std::string table;
    std::string column;
    bool operator<(const ColumnOrigin& other) const
    {
        return db != other.db ? db < other.db : table != other.table ? table < other.table : column < other.column;
    }
};

// The collation of each column named, as the server's catalogue tells ("" for
// one it does not name, or when it cannot be read). A result's description
// names the connection's character set for every text column, not the
// column's own collation. Not on the window's thread.
std::vector<std::string> ReadColumnCollations(MYSQL* handle, const std::vector<ColumnOrigin>& columns);

// Whether a column's flags (ColumnFacts::flags) make it an ENUM or SET, whose
// values the server orders by their place in the column's list, not as text.
bool OrderedByList(unsigned int flags);
