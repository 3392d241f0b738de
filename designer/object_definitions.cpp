#include "designer/object_definitions.h"

#include "db/sql_lexer.h"

namespace {

const char* KindWord(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Procedure:
        return "PROCEDURE";
    case ObjectKind::Function:
        return "FUNCTION";
    case ObjectKind::View:
        return "VIEW";
    case ObjectKind::Trigger:
        return "TRIGGER";
    case ObjectKind::Event:
        return "EVENT";
    }
    return "";
}

std::string Qualified(const std::string& database, const std::string& name, const LiteralStyle& style)
{
    return QuoteIdentifierBytes(database, style.charset) + "." + QuoteIdentifierBytes(name, style.charset);
}

std::string UseLine(const std::string& database, const LiteralStyle& style)
{
    return "USE " + QuoteIdentifierBytes(database, style.charset) + ";\n";
}

}  // namespace

std::string ShowCreateStatement(ObjectKind kind, const std::string& database, const std::string& name,
                                const LiteralStyle& style)
{
    return std::string("SHOW CREATE ") + KindWord(kind) + " " + Qualified(database, name, style);
}

int DefinitionColumn(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::View:
        return 1;
    case ObjectKind::Event:
        return 3;
    default:
        return 2;
    }
}

std::string ReplacingDefinition(ObjectKind kind, const std::string& database, const std::string& createText,
                                const LiteralStyle& style)
{
    SqlLexOptions options;
    options.delimiter.clear();
    options.charset = style.charset;
    options.backslashEscapes = !style.noBackslashEscapes;
    const std::vector<SqlToken> tokens = LexSql(createText, options);
    // The first word must be CREATE, and the object's kind must follow among
    // the clauses before its name (DEFINER=..., ALGORITHM=..., SQL SECURITY ...).
    const SqlToken* create = nullptr;
    bool kindSeen = false;
    for (const SqlToken& token : tokens) {
        if (!token.IsCode())
            continue;
        if (!create) {
            if (!SqlWordIs(createText, token, "CREATE"))
                return std::string();
            create = &token;
            continue;
        }
        if (token.kind == SqlTokenKind::Word && SqlWordIs(createText, token, KindWord(kind))) {
            kindSeen = true;
            break;
        }
    }
    if (!create || !kindSeen)
        return std::string();
    std::string statement;
    if (kind == ObjectKind::Event)
        statement = "ALTER" + createText.substr(create->end);
    else if (kind != ObjectKind::Event)
        statement = createText.substr(0, create->end) + " OR REPLACE" + createText.substr(create->end);
    return UseLine(database, style) + statement;
}

std::string NewObjectTemplate(ObjectKind kind, const std::string& database, const std::string& table,
                              const LiteralStyle& style)
{
    std::string body;
    switch (kind) {
    case ObjectKind::Procedure:
        body = "CREATE OR REPLACE PROCEDURE `new_procedure`(IN value INT)\n"
               "SQL SECURITY DEFINER\n"
               "BEGIN\n"
               "  SELECT value;\n"
               "END";
        break;
    case ObjectKind::Function:
        body = "CREATE OR REPLACE FUNCTION `new_function`(value INT) RETURNS INT\n"
               "DETERMINISTIC\n"
               "SQL SECURITY DEFINER\n"
               "RETURN value + 1";
        break;
    case ObjectKind::View:
        body = "CREATE OR REPLACE SQL SECURITY DEFINER VIEW `new_view` AS\n"
               "SELECT 1 AS one";
        break;
    case ObjectKind::Trigger:
        body = "CREATE OR REPLACE TRIGGER `new_trigger` BEFORE INSERT ON " +
               QuoteIdentifierBytes(table.empty() ? std::string("table_name") : table, style.charset) +
               "\nFOR EACH ROW\n"
               "BEGIN\n"
               "  SET @last_insert = NOW();\n"
               "END";
        break;
    case ObjectKind::Event:
        body = "CREATE OR REPLACE EVENT `new_event`\n"
               "ON SCHEDULE EVERY 1 DAY\n"
               "DO SELECT 1";
        break;
    }
    return UseLine(database, style) + body;
}

std::string DropObjectStatement(ObjectKind kind, const std::string& database, const std::string& name,
                                const LiteralStyle& style)
{
    return std::string("DROP ") + KindWord(kind) + " " + Qualified(database, name, style);
}

std::string DropTableStatement(const std::string& database, const std::string& table, const LiteralStyle& style)
{
    return "DROP TABLE " + Qualified(database, table, style);
}

std::string RenameTableStatement(const std::string& database, const std::string& from, const std::string& to,
                                 const LiteralStyle& style)
{
    return "RENAME TABLE " + Qualified(database, from, style) + " TO " + Qualified(database, to, style);
}
