#include "db/collation_reader.h"

#include <mysql.h>

#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "db/column_facts.h"
#include "db/row_edit_statements.h"
#include "db/sql_quote.h"
#include "db/window_thread.h"

namespace {

// Collation and character set names are letters, digits and underscores:
// anything else is not put into a statement.
bool PlainName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// The numbers 0 to 16^digits - 1 as a derived table with the column n, from
// plain SELECTs every server takes.
std::string Numbers(int digits)
{
    std::string digit = "(SELECT 0 AS v";
    for (int d = 1; d < 16; ++d)
        digit += " UNION ALL SELECT " + std::to_string(d);
    digit += ")";
    std::string sum;
    std::string from;
    for (int i = 0; i < digits; ++i) {
        const std::string alias = "d" + std::to_string(i);
        sum += (i ? " + " : "") + alias + ".v" + (i ? " * " + std::to_string(1 << (4 * i)) : std::string());
        from += (i ? ", " : "") + digit + " " + alias;
    }
    return "(SELECT " + sum + " AS n FROM " + from + ")";
}

std::string Character(const std::string& codePoint, const std::string& charset)
{
    return "CONVERT(CHAR(" + codePoint + " USING utf32) USING " + charset + ")";
}

// Whether the character set holds the character (it comes back unchanged).
std::string Holds(const std::string& codePoint, const std::string& charset)
{
    return "HEX(CONVERT(" + Character(codePoint, charset) + " USING utf32)) = HEX(CHAR(" + codePoint +
           " USING utf32))";
}

bool ServerError(MYSQL* handle, std::string* error)
{
    if (error)
        *error = mysql_error(handle);
    return false;
}

constexpr unsigned int interrupted = 1317;

CollationRead Failure(MYSQL* handle)
{
    const unsigned int number = mysql_errno(handle);
    return number >= 2000 || number == interrupted ? CollationRead::CutShort : CollationRead::Refused;
}

// The first row's values of a query's single result, as text.
bool QueryRow(MYSQL* handle, const std::string& sql, std::vector<std::string>* values, std::string* error)
{
    if (mysql_real_query(handle, sql.data(), sql.size()) != 0)
        return ServerError(handle, error);
    MYSQL_RES* result = mysql_store_result(handle);
    if (!result)
        return ServerError(handle, error);
    const unsigned int cols = mysql_num_fields(result);
    MYSQL_ROW row = mysql_fetch_row(result);
    values->clear();
    if (row) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        for (unsigned int c = 0; c < cols; ++c)
            values->push_back(row[c] ? std::string(row[c], lengths[c]) : std::string());
    }
    mysql_free_result(result);
    return true;
}

}  // namespace

std::string ServerVersionOf(MYSQL* handle)
{
    const char* version = mysql_get_server_info(handle);
    return version ? version : "";
}

CollationRead ReadServerCollation(MYSQL* handle, const std::string& collation, ServerCollation* out,
                                  std::string* error)
{
    CheckNotWindowThread("ReadServerCollation");
    if (!PlainName(collation)) {
        if (error)
            *error = "not a collation name";
        return CollationRead::Refused;
    }
    std::vector<std::string> facts;
    if (!QueryRow(handle,
                  "SELECT c.CHARACTER_SET_NAME, s.MAXLEN FROM information_schema.COLLATIONS c "
                  "JOIN information_schema.CHARACTER_SETS s ON s.CHARACTER_SET_NAME = c.CHARACTER_SET_NAME "
                  "WHERE c.COLLATION_NAME = '" + collation + "'",
                  &facts, error))
        return Failure(handle);
    if (facts.size() != 2 || !PlainName(facts[0])) {
        if (error)
            *error = "the server has no collation " + collation;
        return CollationRead::Refused;
    }
    const std::string charset = facts[0];
    // Every character of Unicode for the character sets that hold them all,
    // the Basic Multilingual Plane for the others (the rest cannot be stored).
    const bool unicode = charset.rfind("utf", 0) == 0 || charset == "ucs2";
    const bool wholeUnicode = unicode && std::atoi(facts[1].c_str()) >= 4;
    const std::string as = " COLLATE " + collation;

    std::vector<std::string> pad;
    if (!QueryRow(handle,
                  "SELECT CONVERT(_utf8mb4'a' USING " + charset + ")" + as + " = CONVERT(_utf8mb4'a ' USING " +
                      charset + ")" + as,
                  &pad, error))
        return Failure(handle);
    out->name = collation;
    out->padSpace = !pad.empty() && pad[0] == "1";

    // Pairs of characters of the scripts whose collations join letters:
    // Latin with its accents and combining marks, Greek, Cyrillic, Sinhala,
    // Thai and Lao, the joiners, kana. One pair that weighs otherwise than
    // its two characters is enough to tell.
    const std::string numbers = Numbers(3);
    const struct {
        int first;
        int count;
    } scripts[] = {{0x20, 95},    {0xA0, 432},  {0x300, 112}, {0x370, 448}, {0xD80, 128},
                   {0xE00, 256}, {0x200C, 2}, {0x3040, 192}};
    std::string codes;
    for (const auto& script : scripts)
        codes += (codes.empty() ? "" : " UNION ALL ") + std::string("SELECT ") + std::to_string(script.first) +
                 " + n AS cp FROM " + numbers + " t WHERE n < " + std::to_string(script.count);
    const std::string repertoire = "(SELECT " + Character("cp", charset) + as + " AS s FROM (" + codes + ") r" +
                                   (unicode ? std::string() : " WHERE " + Holds("cp", charset)) + ")";
    std::vector<std::string> mismatches;
    if (!QueryRow(handle,
                  "SELECT COUNT(*) FROM " + repertoire + " x, " + repertoire +
                      " y WHERE WEIGHT_STRING(CONCAT(x.s, y.s)) <> CONCAT(WEIGHT_STRING(x.s), WEIGHT_STRING(y.s))",
                  &mismatches, error))
        return Failure(handle);
    out->perCharacter = !mismatches.empty() && mismatches[0] == "0";

    // Every character's weights.
    const std::string cp = "p.v * 65536 + n.n";
    std::string planes = "(SELECT 0 AS v";
    for (int plane = 1; wholeUnicode && plane <= 16; ++plane)
        planes += " UNION ALL SELECT " + std::to_string(plane);
    planes += ")";
    std::string where = " WHERE (" + cp + " < 55296 OR " + cp + " > 57343)";
    if (!unicode)
        where += " AND " + Holds(cp, charset);
    const std::string sql = "SELECT " + cp + ", WEIGHT_STRING(" + Character(cp, charset) + as + ") FROM " + planes +
                            " p, " + Numbers(4) + " n" + where;
    if (mysql_real_query(handle, sql.data(), sql.size()) != 0 || !mysql_field_count(handle)) {
        ServerError(handle, error);
        return Failure(handle);
    }
    MYSQL_RES* result = mysql_use_result(handle);
    if (!result) {
        ServerError(handle, error);
        return Failure(handle);
    }
    const std::size_t count = wholeUnicode ? 0x110000 : 0x10000;
    std::vector<std::string> each(count);
    std::vector<bool> held(count, false);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        if (!row[0])
            continue;
        const unsigned long code = std::strtoul(row[0], nullptr, 10);
        if (code >= count || lengths[1] >= ServerCollation::absent)
            continue;
        held[code] = true;
        if (row[1])
            each[code].assign(row[1], lengths[1]);
    }
    if (mysql_errno(handle) != 0) {
        ServerError(handle, error);
        const CollationRead failure = Failure(handle);
        mysql_free_result(result);
        return failure;
    }
    mysql_free_result(result);
    out->lengths.assign(count, ServerCollation::absent);
    out->weights.clear();
    for (std::size_t c = 0; c < count; ++c) {
        if (!held[c])
            continue;
        out->lengths[c] = static_cast<std::uint8_t>(each[c].size());
        out->weights += each[c];
    }
    return CollationRead::Read;
}

std::vector<std::string> ReadColumnCollations(MYSQL* handle, const std::vector<ColumnOrigin>& columns)
{
    CheckNotWindowThread("ReadColumnCollations");
    std::vector<std::string> collations(columns.size());
    std::set<std::pair<std::string, std::string>> tables;
    for (const ColumnOrigin& column : columns)
        tables.insert({column.db, column.table});
    if (tables.empty())
        return collations;
    const LiteralStyle style = SessionLiteralStyle(handle);
    std::string where;
    for (const auto& [db, table] : tables)
        where += std::string(where.empty() ? "" : " OR ") + "(TABLE_SCHEMA = " + StringLiteral(db, style) +
                 " AND TABLE_NAME = " + StringLiteral(table, style) + ")";
    const std::string sql = "SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, COLLATION_NAME FROM "
                            "information_schema.COLUMNS WHERE COLLATION_NAME IS NOT NULL AND (" + where + ")";
    if (mysql_real_query(handle, sql.data(), sql.size()) != 0)
        return collations;
    MYSQL_RES* result = mysql_store_result(handle);
    if (!result)
        return collations;
    std::map<ColumnOrigin, std::string> found;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        if (row[0] && row[1] && row[2] && row[3])
            found[ColumnOrigin{std::string(row[0], lengths[0]), std::string(row[1], lengths[1]),
                               std::string(row[2], lengths[2])}] = std::string(row[3], lengths[3]);
    }
    mysql_free_result(result);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (const auto at = found.find(columns[i]); at != found.end())
            collations[i] = at->second;
    return collations;
}

bool OrderedByList(unsigned int flags)
{
    return (flags & (ENUM_FLAG | SET_FLAG)) != 0;
}
