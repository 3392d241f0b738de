#include "schema/schema_statements.h"

#include "db/sql_lexer.h"
#include "db/sql_quote.h"
#include "schema/schema_tree.h"
#include "ui/window_ids.h"

wxString UseStatement(const wxString& db)
{
    return "use " + QuoteIdentifier(db);
}

wxString QualifiedName(const wxString& db, const wxString& table)
{
    return QuoteIdentifier(db) + "." + QuoteIdentifier(table);
}

wxString ServerNodeLabel(const wxString& name, const wxString& versionText,
                         const wxString& tlsCipher)
{
    // The cipher's part brings its own comma and blank, so an empty cipher leaves no gap: "shop
    // (MySQL 8.0)" against "shop (TLS X, MySQL 8.0)".
    const wxString tls = tlsCipher.empty() ? wxString() : "TLS " + tlsCipher + ", ";
    return name + " (" + tls + "MySQL " + versionText + ")";
}

wxString TableListQuery(const LiteralStyle& style, const wxString& db)
{
    return "select table_name from information_schema.TABLES where table_type<>'VIEW' and "
           "table_schema=" +
           QuoteStringLiteral(style, db);
}

wxString GroupQuery(const LiteralStyle& style, int groupKind, const wxString& db)
{
    const wxString routines =
        "select ROUTINE_NAME from information_schema.ROUTINES where routine_schema = ";
    switch (groupKind) {
    case KindProcedureGroup:
        return routines + QuoteStringLiteral(style, db) + " and ROUTINE_TYPE='PROCEDURE'";
    case KindFunctionGroup:
        return routines + QuoteStringLiteral(style, db) + " and ROUTINE_TYPE='FUNCTION'";
    case KindViewGroup:
        // Views only: sequences and system tables are no views.
        return "select table_name from information_schema.tables where table_type='VIEW' "
               "and table_schema=" +
               QuoteStringLiteral(style, db);
    default:
        return wxString();
    }
}

wxString TableCommandStatement(const LiteralStyle& style, int id, const wxString& db, const wxString& table,
                               bool* asText)
{
    *asText = false;
    switch (id) {
    case ID_SCHEMA_TABLE_PREVIEW:
        return "SELECT * FROM " + QualifiedName(db, table) + " limit 30";
    case ID_SCHEMA_TABLE_CREATE:
        *asText = true;
        return "SHOW CREATE TABLE " + QualifiedName(db, table);
    case ID_SCHEMA_TABLE_STRUCTURE:
        return "desc " + QualifiedName(db, table);
    case ID_SCHEMA_TABLE_INDEX:
        return "SHOW INDEX FROM " + QualifiedName(db, table);
    case ID_SCHEMA_TABLE_PROPERTY:
        *asText = true;
        return "SHOW TABLE STATUS FROM " + QuoteIdentifier(db) + " LIKE " +
               QuoteStringLiteral(style, LikePatternOf(table));
    default:
        return wxString();
    }
}

wxString RoutineParamQuery(const LiteralStyle& style, const wxString& procTable, const wxString& db,
                           const wxString& routine, bool function)
{
    // A procedure and a function may share a name.
    return "select param_list from " + procTable + " where db=" + QuoteStringLiteral(style, db) +
           " and name=" + QuoteStringLiteral(style, routine) + " and type=" +
           (function ? "'FUNCTION'" : "'PROCEDURE'");
}

wxString LikePatternOf(const wxString& name)
{
    // For example a_b% becomes a\_b\%. The backslash is escaped as well, or one in the name would
    // take away the special meaning of the character after it.
    wxString pattern;
    for (wxUniChar c : name) {
        if (c == '\\' || c == '%' || c == '_')
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

wxString RoutineParamFallbackQuery(const LiteralStyle& style, const wxString& db, const wxString& routine,
                                   bool function)
{
    const wxString type = function ? "'FUNCTION'" : "'PROCEDURE'";
    const wxString schema = QuoteStringLiteral(style, db);
    const wxString name = QuoteStringLiteral(style, routine);
    // Ordinal 0 is a function's return value, not a parameter.
    return "select count(*) from information_schema.ROUTINES where ROUTINE_SCHEMA=" + schema +
           " and ROUTINE_NAME=" + name + " and ROUTINE_TYPE=" + type +
           ";select PARAMETER_MODE, PARAMETER_NAME, DTD_IDENTIFIER from "
           "information_schema.PARAMETERS where SPECIFIC_SCHEMA=" +
           schema + " and SPECIFIC_NAME=" + name + " and ROUTINE_TYPE=" + type +
           " and ORDINAL_POSITION>0 order by ORDINAL_POSITION";
}

wxString ParamDeclaration(const wxString& mode, const wxString& name, const wxString& type,
                          bool function)
{
    if (function || mode.empty())
        return name + " " + type;
    return mode + " " + name + " " + type;
}

wxArrayString SplitParamList(const wxString& list)
{
    // A comma inside a type's parentheses, a quoted text or a comment, as in
    // DECIMAL(10,2) or ENUM('a,b'), belongs to that parameter.
    const wxScopedCharBuffer utf8 = list.utf8_str();
    const std::string_view text(utf8.data(), utf8.length());
    SqlLexOptions options;
    options.delimiter.clear();
    wxArrayString pieces;
    std::size_t pieceBegin = 0;
    auto add = [&](std::size_t end) {
        wxString piece = wxString::FromUTF8(text.data() + pieceBegin, end - pieceBegin);
        pieces.Add(piece.Trim(false));
    };
    int depth = 0;
    for (const SqlToken& token : LexSql(text, options)) {
        if (token.kind != SqlTokenKind::Symbol)
            continue;
        const char c = text[token.begin];
        if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (c == ',' && depth == 0) {
            add(token.begin);
            pieceBegin = token.end;
        }
    }
    if (pieceBegin < text.size())
        add(text.size());
    return pieces;
}

wxString ShowCreateRoutineStatement(const wxString& db, const wxString& routine, int definitionKind)
{
    return (definitionKind == 0 ? "show create procedure " : "show create function ") +
           QualifiedName(db, routine);
}

wxString ShowCreateViewStatement(const wxString& db, const wxString& view)
{
    return "show create view " + QualifiedName(db, view);
}

// From 5.1 on the answer has six columns (routine) or four (view); 5.0 gave
// three or two. The CREATE text is the first data row's third or second column.
int RoutineDefinitionCell(double serverVersion)
{
    // Cells count on from the header row: with six columns the header takes 0 to 5, and the third
    // column of the first data row is 6 + 2 = 8. With three columns it is 3 + 2 = 5.
    if (serverVersion >= 5.1)
        return 8;
    if (serverVersion >= 5.0)
        return 5;
    return -1;
}

int ViewDefinitionCell(double serverVersion)
{
    // The second column here: 4 + 1 = 5, and for the older answer 2 + 1 = 3.
    if (serverVersion >= 5.1)
        return 5;
    if (serverVersion >= 5.0)
        return 3;
    return -1;
}
