/*
 * Turns the client library's description of a result's columns into facts that own their strings,
 * and reads two settings of the connection. ColumnFactsOf classifies each field through
 * KindOfType, copies its names, then looks up its collation, from which case-insensitivity
 * follows. The functions that take a handle check first that they are not on the window's thread.
 */
#include "db/column_facts.h"

#include <mysql.h>

#include "db/window_thread.h"

namespace {

constexpr unsigned int binaryCharset = 63;

bool EndsWith(const std::string& text, const char* tail)
{
    const std::string end(tail);
    // The size test must come first: for a shorter text the subtraction would wrap and compare
    // would throw. "utf8mb4_general_ci" (18 characters) compares the 3 from position 15 with
    // "_ci".
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

ValueKind KindOfType(int fieldType, unsigned int charsetNumber)
{
    switch (fieldType) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
        return ValueKind::Integer;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return ValueKind::Decimal;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return ValueKind::Float;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
        return ValueKind::Temporal;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
        return ValueKind::Time;
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
        return ValueKind::Binary;
    // Named apart from the default, where collation number 63 would make it Binary.
    case MYSQL_TYPE_NULL:
        return ValueKind::Text;
    default:
        // Strings, blobs, JSON, ENUM and SET: bytes when their collation is binary.
        return charsetNumber == binaryCharset ? ValueKind::Binary : ValueKind::Text;
    }
}

bool IsNumberKind(ValueKind kind)
{
    return kind == ValueKind::Integer || kind == ValueKind::Decimal || kind == ValueKind::Float;
}

std::vector<ColumnFacts> ColumnFactsOf(MYSQL* handle, MYSQL_RES* result)
{
    CheckNotWindowThread("ColumnFactsOf");
    std::vector<ColumnFacts> columns;
    const unsigned int count = mysql_num_fields(result);
    const MYSQL_FIELD* fields = mysql_fetch_fields(result);
    columns.reserve(count);
    for (unsigned int c = 0; c < count; ++c) {
        const MYSQL_FIELD& field = fields[c];
        ColumnFacts facts;
        facts.kind = KindOfType(field.type, field.charsetnr);
        facts.isUnsigned = (field.flags & UNSIGNED_FLAG) != 0;
        // The names may be null, which a std::string cannot be assigned; the fact then stays "".
        if (field.table)
            facts.table = field.table;
        if (field.org_table)
            facts.orgTable = field.org_table;
        if (field.db)
            facts.database = field.db;
        MARIADB_CHARSET_INFO* charset = nullptr;
        // Zero means success. A failed lookup leaves the collation empty, and so ignoresCase
        // false.
        if (mariadb_get_infov(handle, MARIADB_CHARSET_ID, &charset, field.charsetnr) == 0 && charset &&
            charset->name)
            facts.collation = charset->name;
        // Needs the kind and collation set above: "utf8mb4_bin" gives false, as does any Binary
        // column.
        facts.ignoresCase = facts.kind == ValueKind::Text && EndsWith(facts.collation, "_ci");
        columns.push_back(std::move(facts));
    }
    return columns;
}

std::string ConnectionCharsetName(MYSQL* handle)
{
    CheckNotWindowThread("ConnectionCharsetName");
    // This query fills a structure of the caller's.
    MY_CHARSET_INFO charset{};
    if (mariadb_get_infov(handle, MARIADB_CONNECTION_MARIADB_CHARSET_INFO, &charset) != 0 || !charset.csname)
        return std::string();
    return charset.csname;
}

bool NoBackslashEscapes(MYSQL* handle)
{
    unsigned int status = 0;
    // A failed query gives the same answer as the mode being off.
    if (mariadb_get_infov(handle, MARIADB_CONNECTION_SERVER_STATUS, &status) != 0)
        return false;
    return (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) != 0;
}
