#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/collation_reader.h"
#include "db/mysql_fwd.h"

// A server collation's weights as sort keys: each character's weights coded
// as bytes whose order is the weights' order, so that the bytes of a text's
// characters one after another compare as the server compares the texts.
// Weights of 16 or 24 bits are coded in 1 to 5 bytes the way UTF-8 codes
// characters (small weights, such as those of ASCII letters, take fewer
// bytes); weights of single bytes are kept as they are.
class CollationOrder {
public:
    explicit CollationOrder(ServerCollation server);

    const std::string& Name() const { return server.name; }
    bool PadSpace() const { return server.padSpace; }
    // Whether texts can be ordered from the characters' weights alone.
    bool PerCharacter() const { return server.perCharacter; }

    // The key bytes of code point c. A code point the character set cannot
    // hold, or that is not one (a byte that is no UTF-8), sorts after every
    // character.
    void KeyOf(char32_t c, const unsigned char** bytes, std::size_t* size) const
    {
        std::uint32_t from = unknown;
        std::uint32_t to = unknown + 1;
        if (c < characters) {
            if (lengthOf[c] != ServerCollation::absent) {
                from = offsets[c];
                to = offsets[c + 1];
            }
        } else if (c < 0x110000 && beyondTo != beyondFrom) {
            from = beyondFrom;
            to = beyondTo;
        }
        *bytes = reinterpret_cast<const unsigned char*>(keys.data()) + from;
        *size = to - from;
    }
    // Whether every ASCII character's key is one byte (as in most
    // collations), and that byte: the common case, looked up directly.
    bool AsciiSingle() const { return asciiSingle; }
    unsigned char AsciiKey(unsigned char c) const { return asciiKey[c]; }
    // The key bytes of a blank: what a shorter text is padded with.
    const std::string& BlankKey() const { return blank; }

private:
    ServerCollation server;  // its lengths; the weights are in keys
    const std::uint8_t* lengthOf = nullptr;
    std::uint32_t characters = 0;
    std::vector<std::uint32_t> offsets;  // into keys, a code point's first byte
    std::string keys;                    // ends with the byte of unknown characters
    std::uint32_t unknown = 0;
    // The one key of every character past `characters` (beyondFrom ==
    // beyondTo: none, they are unknown).
    std::uint32_t beyondFrom = 0;
    std::uint32_t beyondTo = 0;
    static constexpr std::uint32_t bmp = 0x10000;
    std::string blank;
    bool asciiSingle = false;
    unsigned char asciiKey[128] = {};
};

// The orders read so far in this program, by collation name. Null for a
// collation not read (yet).
std::shared_ptr<const CollationOrder> FindCollationOrder(const std::string& collation);
// Why a collation's order could not be read from the server, "" when it was
// not tried or was read.
std::string CollationOrderFailure(const std::string& collation);
void KeepCollationOrder(std::shared_ptr<const CollationOrder> order);

// Makes sure the order of each collation named is known, on the connection's
// own thread (never the window's): from this program's memory, from the cache
// folder ($XDG_CACHE_HOME/orrery/collations, one file per server version and
// collation), or from the server, then kept in the cache folder. The
// collations of the table columns named are read first (ColumnCollation).
void PrepareCollationOrders(MYSQL* handle, std::vector<std::string> collations,
                            const std::vector<ColumnOrigin>& columns = {});

// Whether a column's collation is read from the catalogue: not for the
// server's own schemas (information_schema, performance_schema), whose text
// is sorted as the connection's.
bool CollationFromCatalogue(const ColumnOrigin& column);

// The collation of a table's column as last read (PrepareCollationOrders):
// "" when not read (`read` false) or when the catalogue does not name it (a
// temporary table's). Columns are known by database, table and name: of two
// servers with the same names, the one read last counts.
std::string ColumnCollation(const ColumnOrigin& column, bool* read);

// The cache file of a collation of a server version (a path in the cache
// folder; "" when there is no cache folder).
std::string CollationCachePath(const std::string& serverVersion, const std::string& collation);
// A collation as the cache file holds it, and back; false for a file that is
// not one.
std::string CollationFileBytes(const ServerCollation& collation);
bool CollationFromFileBytes(const std::string& bytes, ServerCollation* collation);
