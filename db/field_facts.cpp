#include "db/field_facts.h"

#include <mysql.h>

namespace {

// The client library's number of the "binary" character set.
constexpr unsigned int binaryCharset = 63;

}  // namespace

bool FieldFacts::AutoIncrement() const
{
    return (flags & AUTO_INCREMENT_FLAG) != 0;
}

bool FieldFacts::Binary() const
{
    if (type == MYSQL_TYPE_BIT)
        return true;
    // Numbers and dates also come with the binary set: they are text on the wire.
    switch (type) {
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
        return charsetNumber == binaryCharset;
    default:
        return false;
    }
}

bool FieldFacts::SinglePrecision() const
{
    return type == MYSQL_TYPE_FLOAT;
}
