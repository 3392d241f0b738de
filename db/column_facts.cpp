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

bool ColumnFacts::AutoIncrement() const
{
    return (flags & AUTO_INCREMENT_FLAG) != 0;
}

bool ColumnFacts::SinglePrecision() const
{
    return type == MYSQL_TYPE_FLOAT;
}

ColumnFactsList ColumnFactsOf(MYSQL* handle, MYSQL_RES* result)
{
    CheckNotWindowThread("ColumnFactsOf");
    ColumnFactsList columns;
    const unsigned int count = mysql_num_fields(result);
    const MYSQL_FIELD* fields = mysql_fetch_fields(result);
    columns.reserve(count);
    auto text = [](const char* bytes, unsigned int length) {
        return bytes ? std::string(bytes, length) : std::string();
    };
    for (unsigned int c = 0; c < count; ++c) {
        const MYSQL_FIELD& field = fields[c];
        ColumnFacts facts;
        facts.name = text(field.name, field.name_length);
        facts.orgName = text(field.org_name, field.org_name_length);
        facts.table = text(field.table, field.table_length);
        facts.orgTable = text(field.org_table, field.org_table_length);
        facts.database = text(field.db, field.db_length);
        facts.flags = field.flags;
        facts.type = static_cast<int>(field.type);
        facts.charsetNumber = field.charsetnr;
        facts.kind = KindOfType(field.type, field.charsetnr);
        facts.isUnsigned = (field.flags & UNSIGNED_FLAG) != 0;
        MARIADB_CHARSET_INFO* charset = nullptr;
        if (mariadb_get_infov(handle, MARIADB_CHARSET_ID, &charset, field.charsetnr) == 0 && charset &&
            charset->name)
            facts.collation = charset->name;
        facts.ignoresCase = facts.kind == ValueKind::Text && EndsWith(facts.collation, "_ci");
        columns.push_back(std::move(facts));
    }
    return columns;
}

LiteralStyle SessionLiteralStyle(MYSQL* handle)
{
    CheckNotWindowThread("SessionLiteralStyle");
    LiteralStyle style;
    if (!handle)
        return style;
    if (const char* charset = mysql_character_set_name(handle))
        style.charset = charset;
    unsigned int status = 0;
    if (mariadb_get_infov(handle, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0)
        style.noBackslashEscapes = (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) != 0;
    return style;
}
