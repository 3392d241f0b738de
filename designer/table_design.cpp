#include "designer/table_design.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "db/sql_lexer.h"

namespace {

// The code tokens of a text (no blanks, no comments) with the text beside.
class TokenReader {
public:
    TokenReader(const std::string& text, const LiteralStyle& style) : text(text)
    {
        SqlLexOptions options;
        options.backslashEscapes = !style.noBackslashEscapes;
        options.delimiter.clear();
        options.charset = style.charset;
        for (const SqlToken& token : LexSql(text, options))
            if (token.IsCode())
                tokens.push_back(token);
    }

    std::size_t Size() const { return tokens.size(); }
    const SqlToken& At(std::size_t i) const { return tokens[i]; }
    std::string Text(std::size_t i) const
    {
        return i < tokens.size() ? text.substr(tokens[i].begin, tokens[i].Length()) : std::string();
    }
    // The text from token `first` to the end of token `last - 1`, as written.
    std::string Span(std::size_t first, std::size_t last) const
    {
        if (first >= last || first >= tokens.size())
            return std::string();
        return text.substr(tokens[first].begin, tokens[last - 1].end - tokens[first].begin);
    }
    bool Is(std::size_t i, std::string_view upper) const
    {
        return i < tokens.size() && tokens[i].kind == SqlTokenKind::Word && SqlWordIs(text, tokens[i], upper);
    }
    bool IsSymbol(std::size_t i, char c) const
    {
        return i < tokens.size() && tokens[i].kind == SqlTokenKind::Symbol && tokens[i].Length() == 1 &&
               text[tokens[i].begin] == c;
    }
    bool IsKind(std::size_t i, SqlTokenKind kind) const { return i < tokens.size() && tokens[i].kind == kind; }
    // The index just past the parenthesis that closes the one at `open`.
    std::size_t PastGroup(std::size_t open) const
    {
        int depth = 0;
        for (std::size_t i = open; i < tokens.size(); ++i) {
            if (IsSymbol(i, '('))
                ++depth;
            else if (IsSymbol(i, ')') && --depth == 0)
                return i + 1;
        }
        return tokens.size();
    }
    // A name token's name: a quoted name without its quotes, a word as it is.
    std::string Name(std::size_t i, const LiteralStyle& style) const
    {
        if (IsKind(i, SqlTokenKind::QuotedName))
            return UnquoteIdentifier(Text(i));
        if (IsKind(i, SqlTokenKind::String))
            return UnquoteStringLiteral(Text(i), style);
        return Text(i);
    }

private:
    const std::string& text;
    std::vector<SqlToken> tokens;
};

bool IsNumberText(const std::string& text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    if (i < n && (text[i] == '-' || text[i] == '+'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '-' || text[i] == '+'))
            ++i;
        bool exponent = false;
        for (; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            exponent = true;
        if (!exponent)
            return false;
    }
    return i == n;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool IsNumericType(const std::string& type)
{
    std::string word = Lower(type.substr(0, type.find('(')));
    static const char* const numeric[] = {"tinyint", "smallint", "mediumint", "int",   "integer", "bigint",
                                          "decimal", "dec",      "numeric",   "fixed", "float",   "double",
                                          "real",    "bool",     "boolean",   "year"};
    for (const char* name : numeric)
        if (word == name)
            return true;
    return false;
}

// The end of an expression that starts at `i` inside a column's attributes:
// a parenthesised group, a function call, a prefixed literal (b'101'), or a
// word.
std::size_t ExpressionEnd(const TokenReader& reader, std::size_t i, std::size_t end)
{
    if (reader.IsSymbol(i, '('))
        return std::min(reader.PastGroup(i), end);
    if (reader.IsSymbol(i, '-') || reader.IsSymbol(i, '+'))
        return ExpressionEnd(reader, i + 1, end);
    std::size_t next = i + 1;
    const std::string first = reader.Text(i);
    if (!first.empty() && (std::isdigit(static_cast<unsigned char>(first[0])) || first[0] == '.')) {
        // A number is read as several tokens that touch: 1 . 500, 2e - 3.
        while (next < end && reader.At(next).begin == reader.At(next - 1).end) {
            const std::string previous = reader.Text(next - 1);
            const bool sign = (reader.IsSymbol(next, '-') || reader.IsSymbol(next, '+')) &&
                              (previous.back() == 'e' || previous.back() == 'E');
            if (!reader.IsKind(next, SqlTokenKind::Word) && !reader.IsSymbol(next, '.') && !sign)
                break;
            ++next;
        }
        return next;
    }
    if (reader.IsSymbol(next, '('))
        return std::min(reader.PastGroup(next), end);
    if (reader.IsKind(next, SqlTokenKind::String) && reader.At(next).begin == reader.At(i).end)
        return next + 1;
    return next;
}

bool ParseColumn(const TokenReader& reader, std::size_t begin, std::size_t end, const LiteralStyle& style,
                 ColumnDesign* column)
{
    column->name = reader.Name(begin, style);
    column->originalName = column->name;
    std::size_t i = begin + 1;
    if (i >= end)
        return false;
    std::size_t typeEnd = i + 1;
    if (reader.IsSymbol(typeEnd, '('))
        typeEnd = reader.PastGroup(typeEnd);
    column->type = reader.Span(i, typeEnd);
    i = typeEnd;
    while (i < end) {
        if (reader.Is(i, "UNSIGNED")) {
            column->isUnsigned = true;
            ++i;
        } else if (reader.Is(i, "SIGNED")) {
            ++i;
        } else if (reader.Is(i, "ZEROFILL")) {
            column->zerofill = true;
            ++i;
        } else if (reader.Is(i, "CHARACTER") && reader.Is(i + 1, "SET")) {
            column->charset = reader.Text(i + 2);
            i += 3;
        } else if (reader.Is(i, "CHARSET")) {
            column->charset = reader.Text(i + 1);
            i += 2;
        } else if (reader.Is(i, "COLLATE")) {
            column->collation = reader.Text(i + 1);
            i += 2;
        } else if (reader.Is(i, "GENERATED") && reader.Is(i + 1, "ALWAYS")) {
            i += 2;
        } else if (reader.Is(i, "AS") && reader.IsSymbol(i + 1, '(')) {
            const std::size_t past = reader.PastGroup(i + 1);
            column->generated = reader.Span(i + 2, past - 1);
            i = past;
            if (reader.Is(i, "VIRTUAL")) {
                ++i;
            } else if (reader.Is(i, "STORED") || reader.Is(i, "PERSISTENT")) {
                column->stored = true;
                ++i;
            }
        } else if (reader.Is(i, "INVISIBLE")) {
            column->invisible = true;
            ++i;
        } else if (reader.Is(i, "NOT") && reader.Is(i + 1, "NULL")) {
            column->nullable = false;
            i += 2;
        } else if (reader.Is(i, "NULL")) {
            column->nullable = true;
            ++i;
        } else if (reader.Is(i, "DEFAULT")) {
            ++i;
            if (reader.IsKind(i, SqlTokenKind::String)) {
                column->defaultKind = DefaultKind::Literal;
                column->defaultValue = UnquoteStringLiteral(reader.Text(i), style);
                ++i;
            } else if (reader.Is(i, "NULL")) {
                // The default a nullable column has without one.
                column->defaultKind = DefaultKind::None;
                ++i;
            } else {
                const std::size_t past = ExpressionEnd(reader, i, end);
                const std::string value = reader.Span(i, past);
                column->defaultKind = IsNumberText(value) ? DefaultKind::Literal : DefaultKind::Expression;
                column->defaultValue = value;
                i = past;
            }
        } else if (reader.Is(i, "ON") && reader.Is(i + 1, "UPDATE")) {
            const std::size_t past = ExpressionEnd(reader, i + 2, end);
            column->onUpdate = reader.Span(i + 2, past);
            i = past;
        } else if (reader.Is(i, "AUTO_INCREMENT")) {
            column->autoIncrement = true;
            ++i;
        } else if (reader.Is(i, "COMMENT") && reader.IsKind(i + 1, SqlTokenKind::String)) {
            column->comment = UnquoteStringLiteral(reader.Text(i + 1), style);
            i += 2;
        } else if (reader.Is(i, "CHECK") && reader.IsSymbol(i + 1, '(')) {
            const std::size_t past = reader.PastGroup(i + 1);
            column->check = reader.Span(i + 2, past - 1);
            i = past;
        } else {
            column->rest = reader.Span(i, end);
            break;
        }
    }
    return !column->type.empty();
}

bool ParseParts(const TokenReader& reader, std::size_t open, std::size_t close, const LiteralStyle& style,
                std::vector<IndexPart>* parts)
{
    std::size_t i = open + 1;
    while (i < close) {
        if (!reader.IsKind(i, SqlTokenKind::QuotedName) && !reader.IsKind(i, SqlTokenKind::Word))
            return false;
        IndexPart part;
        part.column = reader.Name(i, style);
        ++i;
        if (reader.IsSymbol(i, '(')) {
            const std::size_t past = reader.PastGroup(i);
            part.prefix = reader.Span(i + 1, past - 1);
            i = past;
        }
        if (reader.Is(i, "DESC")) {
            part.descending = true;
            ++i;
        } else if (reader.Is(i, "ASC")) {
            ++i;
        }
        parts->push_back(part);
        if (i < close && !reader.IsSymbol(i, ','))
            return false;
        ++i;
    }
    return !parts->empty();
}

bool ParseNames(const TokenReader& reader, std::size_t open, std::size_t close, const LiteralStyle& style,
                std::vector<std::string>* names)
{
    std::vector<IndexPart> parts;
    if (!ParseParts(reader, open, close, style, &parts))
        return false;
    for (const IndexPart& part : parts) {
        if (!part.prefix.empty() || part.descending)
            return false;
        names->push_back(part.column);
    }
    return true;
}

bool ParseIndex(const TokenReader& reader, std::size_t i, std::size_t end, const LiteralStyle& style,
                IndexDesign* index)
{
    if (reader.Is(i, "PRIMARY")) {
        index->kind = IndexKind::Primary;
        index->name = "PRIMARY";
        i += 2;
    } else {
        if (reader.Is(i, "UNIQUE"))
            index->kind = IndexKind::Unique;
        else if (reader.Is(i, "FULLTEXT"))
            index->kind = IndexKind::Fulltext;
        else if (reader.Is(i, "SPATIAL"))
            index->kind = IndexKind::Spatial;
        if (!reader.Is(i, "KEY") && !reader.Is(i, "INDEX"))
            ++i;
        if (reader.Is(i, "KEY") || reader.Is(i, "INDEX"))
            ++i;
        if (!reader.IsSymbol(i, '(')) {
            index->name = reader.Name(i, style);
            ++i;
        }
    }
    index->originalName = index->name;
    if (!reader.IsSymbol(i, '('))
        return false;
    const std::size_t past = reader.PastGroup(i);
    if (!ParseParts(reader, i, past - 1, style, &index->parts))
        return false;
    i = past;
    std::vector<std::string> rest;
    while (i < end) {
        if (reader.Is(i, "COMMENT") && reader.IsKind(i + 1, SqlTokenKind::String)) {
            index->comment = UnquoteStringLiteral(reader.Text(i + 1), style);
            i += 2;
        } else if (reader.Is(i, "IGNORED")) {
            index->ignored = true;
            ++i;
        } else if (reader.Is(i, "NOT") && reader.Is(i + 1, "IGNORED")) {
            i += 2;
        } else {
            index->rest = reader.Span(i, end);
            break;
        }
    }
    return true;
}

std::string ActionText(const TokenReader& reader, std::size_t* i, std::size_t end)
{
    std::string action;
    while (*i < end && !reader.Is(*i, "ON")) {
        if (!action.empty())
            action += ' ';
        action += Upper(reader.Text(*i));
        ++*i;
    }
    return action;
}

bool ParseForeignKey(const TokenReader& reader, std::size_t i, std::size_t end, const LiteralStyle& style,
                     const std::string& name, ForeignKeyDesign* key)
{
    key->name = key->originalName = name;
    i += 2;  // FOREIGN KEY
    if (!reader.IsSymbol(i, '('))
        ++i;  // an index name of its own
    if (!reader.IsSymbol(i, '('))
        return false;
    std::size_t past = reader.PastGroup(i);
    if (!ParseNames(reader, i, past - 1, style, &key->columns))
        return false;
    i = past;
    if (!reader.Is(i, "REFERENCES"))
        return false;
    ++i;
    key->refTable = reader.Name(i, style);
    ++i;
    if (reader.IsSymbol(i, '.')) {
        key->refDatabase = key->refTable;
        key->refTable = reader.Name(i + 1, style);
        i += 2;
    }
    if (!reader.IsSymbol(i, '('))
        return false;
    past = reader.PastGroup(i);
    if (!ParseNames(reader, i, past - 1, style, &key->refColumns))
        return false;
    i = past;
    while (i < end) {
        if (reader.Is(i, "ON") && reader.Is(i + 1, "DELETE")) {
            i += 2;
            key->onDelete = ActionText(reader, &i, end);
        } else if (reader.Is(i, "ON") && reader.Is(i + 1, "UPDATE")) {
            i += 2;
            key->onUpdate = ActionText(reader, &i, end);
        } else {
            return false;
        }
    }
    return true;
}

void ParseOptions(const TokenReader& reader, std::size_t i, const LiteralStyle& style, TableOptionsDesign* options)
{
    std::vector<std::string> rest;
    auto value = [&](std::size_t at, std::size_t* next) {
        if (reader.IsSymbol(at, '='))
            ++at;
        *next = at + 1;
        return reader.Text(at);
    };
    while (i < reader.Size()) {
        std::size_t next = i + 1;
        if (reader.Is(i, "PARTITION")) {
            options->partitioning = reader.Span(i, reader.Size());
            return;
        }
        if (reader.Is(i, "ENGINE")) {
            options->engine = value(i + 1, &next);
        } else if (reader.Is(i, "AUTO_INCREMENT")) {
            options->autoIncrement = value(i + 1, &next);
        } else if (reader.Is(i, "DEFAULT") && reader.Is(i + 1, "CHARSET")) {
            options->charset = value(i + 2, &next);
        } else if (reader.Is(i, "DEFAULT") && reader.Is(i + 1, "CHARACTER") && reader.Is(i + 2, "SET")) {
            options->charset = value(i + 3, &next);
        } else if (reader.Is(i, "CHARSET")) {
            options->charset = value(i + 1, &next);
        } else if (reader.Is(i, "DEFAULT") && reader.Is(i + 1, "COLLATE")) {
            options->collation = value(i + 2, &next);
        } else if (reader.Is(i, "COLLATE")) {
            options->collation = value(i + 1, &next);
        } else if (reader.Is(i, "COMMENT")) {
            options->comment = UnquoteStringLiteral(value(i + 1, &next), style);
        } else if (reader.Is(i, "ROW_FORMAT")) {
            options->rowFormat = value(i + 1, &next);
        } else if (reader.IsSymbol(i + 1, '=')) {
            next = i + 3;
            rest.push_back(reader.Span(i, next));
        } else {
            rest.push_back(reader.Text(i));
        }
        i = next;
    }
    for (const std::string& option : rest)
        options->rest += (options->rest.empty() ? "" : " ") + option;
}

}  // namespace

std::string UnquoteIdentifier(const std::string& quoted)
{
    if (quoted.size() < 2 || quoted.front() != '`')
        return quoted;
    std::string name;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        name += quoted[i];
        if (quoted[i] == '`' && quoted[i + 1] == '`')
            ++i;
    }
    return name;
}

std::string UnquoteStringLiteral(const std::string& literal, const LiteralStyle& style)
{
    return literal.size() < 2 ? literal : StringLiteralValue(literal, style);
}

bool ParseCreateTable(const std::string& createText, const std::string& database, const LiteralStyle& style,
                      TableDesign* design, std::string* why)
{
    *design = TableDesign();
    design->database = database;
    const TokenReader reader(createText, style);
    std::size_t i = 0;
    if (!reader.Is(i, "CREATE")) {
        *why = "The server's text is no CREATE TABLE.";
        return false;
    }
    while (i < reader.Size() && !reader.Is(i, "TABLE"))
        ++i;
    ++i;
    design->name = reader.Name(i, style);
    ++i;
    if (reader.IsSymbol(i, '.')) {
        design->name = reader.Name(i + 1, style);
        i += 2;
    }
    if (!reader.IsSymbol(i, '(')) {
        *why = "The table's definition has no column list.";
        return false;
    }
    const std::size_t bodyEnd = reader.PastGroup(i) - 1;
    std::size_t element = i + 1;
    int depth = 0;
    for (std::size_t at = i + 1; at <= bodyEnd; ++at) {
        if (reader.IsSymbol(at, '('))
            ++depth;
        else if (reader.IsSymbol(at, ')') && at != bodyEnd)
            --depth;
        if (!(at == bodyEnd || (depth == 0 && reader.IsSymbol(at, ','))))
            continue;
        const std::size_t begin = element;
        const std::size_t end = at;
        element = at + 1;
        if (begin >= end)
            continue;
        bool read = false;
        if (reader.Is(begin, "PRIMARY") || reader.Is(begin, "UNIQUE") || reader.Is(begin, "KEY") ||
            reader.Is(begin, "INDEX") || reader.Is(begin, "FULLTEXT") || reader.Is(begin, "SPATIAL")) {
            IndexDesign index;
            read = ParseIndex(reader, begin, end, style, &index);
            design->indexes.push_back(index);
        } else if (reader.Is(begin, "CONSTRAINT") || reader.Is(begin, "FOREIGN") || reader.Is(begin, "CHECK")) {
            std::size_t b = begin;
            std::string name;
            if (reader.Is(b, "CONSTRAINT")) {
                if (!reader.Is(b + 1, "FOREIGN") && !reader.Is(b + 1, "CHECK")) {
                    name = reader.Name(b + 1, style);
                    ++b;
                }
                ++b;
            }
            if (reader.Is(b, "CHECK") && reader.IsSymbol(b + 1, '(')) {
                const std::size_t past = reader.PastGroup(b + 1);
                design->checks.push_back({name, reader.Span(b + 2, past - 1)});
                read = past == end;
            } else if (reader.Is(b, "FOREIGN")) {
                ForeignKeyDesign key;
                read = ParseForeignKey(reader, b, end, style, name, &key);
                design->foreignKeys.push_back(key);
            }
        } else if (reader.IsKind(begin, SqlTokenKind::QuotedName) || reader.IsKind(begin, SqlTokenKind::Word)) {
            ColumnDesign column;
            read = ParseColumn(reader, begin, end, style, &column);
            design->columns.push_back(column);
        }
        if (!read) {
            *why = "The designer cannot read this part of the table's definition: " + reader.Span(begin, end);
            return false;
        }
    }
    ParseOptions(reader, bodyEnd + 1, style, &design->options);
    return true;
}

std::string ColumnDefinition(const ColumnDesign& column, const LiteralStyle& style)
{
    std::string sql = QuoteIdentifierBytes(column.name, style.charset) + " " + column.type;
    if (column.isUnsigned)
        sql += " unsigned";
    if (column.zerofill)
        sql += " zerofill";
    if (!column.charset.empty())
        sql += " CHARACTER SET " + column.charset;
    if (!column.collation.empty())
        sql += " COLLATE " + column.collation;
    if (!column.generated.empty())
        sql += " GENERATED ALWAYS AS (" + column.generated + (column.stored ? ") STORED" : ") VIRTUAL");
    if (column.invisible)
        sql += " INVISIBLE";
    if (column.generated.empty())
        sql += column.nullable ? " NULL" : " NOT NULL";
    switch (column.defaultKind) {
    case DefaultKind::None:
        break;
    case DefaultKind::Null:
        sql += " DEFAULT NULL";
        break;
    case DefaultKind::Literal:
        if (IsNumericType(column.type) && IsNumberText(column.defaultValue))
            sql += " DEFAULT " + column.defaultValue;
        else
            sql += " DEFAULT " + StringLiteral(column.defaultValue, style);
        break;
    case DefaultKind::Expression: {
        // A function call or a group stands alone; anything else is put in
        // parentheses, which the server takes for any expression.
        const TokenReader reader(column.defaultValue, style);
        const bool whole = reader.Size() > 0 && ExpressionEnd(reader, 0, reader.Size()) == reader.Size();
        sql += whole ? " DEFAULT " + column.defaultValue : " DEFAULT (" + column.defaultValue + ")";
        break;
    }
    }
    if (!column.onUpdate.empty())
        sql += " ON UPDATE " + column.onUpdate;
    if (column.autoIncrement)
        sql += " AUTO_INCREMENT";
    if (!column.comment.empty())
        sql += " COMMENT " + StringLiteral(column.comment, style);
    if (!column.check.empty())
        sql += " CHECK (" + column.check + ")";
    if (!column.rest.empty())
        sql += " " + column.rest;
    return sql;
}

namespace {

std::string PartsSql(const std::vector<IndexPart>& parts, const LiteralStyle& style)
{
    std::string sql = "(";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            sql += ",";
        sql += QuoteIdentifierBytes(parts[i].column, style.charset);
        if (!parts[i].prefix.empty())
            sql += "(" + parts[i].prefix + ")";
        if (parts[i].descending)
            sql += " DESC";
    }
    return sql + ")";
}

std::string NamesSql(const std::vector<std::string>& names, const LiteralStyle& style)
{
    std::vector<IndexPart> parts;
    for (const std::string& name : names)
        parts.push_back({name, std::string(), false});
    return PartsSql(parts, style);
}

}  // namespace

std::string IndexDefinition(const IndexDesign& index, const LiteralStyle& style)
{
    std::string sql;
    switch (index.kind) {
    case IndexKind::Primary:
        sql = "PRIMARY KEY ";
        break;
    case IndexKind::Unique:
        sql = "UNIQUE KEY ";
        break;
    case IndexKind::Plain:
        sql = "KEY ";
        break;
    case IndexKind::Fulltext:
        sql = "FULLTEXT KEY ";
        break;
    case IndexKind::Spatial:
        sql = "SPATIAL KEY ";
        break;
    }
    if (index.kind != IndexKind::Primary && !index.name.empty())
        sql += QuoteIdentifierBytes(index.name, style.charset) + " ";
    sql += PartsSql(index.parts, style);
    if (!index.rest.empty())
        sql += " " + index.rest;
    if (!index.comment.empty())
        sql += " COMMENT " + StringLiteral(index.comment, style);
    if (index.ignored)
        sql += " IGNORED";
    return sql;
}

std::string ForeignKeyDefinition(const ForeignKeyDesign& key, const LiteralStyle& style)
{
    std::string sql;
    if (!key.name.empty())
        sql = "CONSTRAINT " + QuoteIdentifierBytes(key.name, style.charset) + " ";
    sql += "FOREIGN KEY " + NamesSql(key.columns, style) + " REFERENCES ";
    if (!key.refDatabase.empty())
        sql += QuoteIdentifierBytes(key.refDatabase, style.charset) + ".";
    sql += QuoteIdentifierBytes(key.refTable, style.charset) + " " + NamesSql(key.refColumns, style);
    if (!key.onDelete.empty())
        sql += " ON DELETE " + key.onDelete;
    if (!key.onUpdate.empty())
        sql += " ON UPDATE " + key.onUpdate;
    return sql;
}

namespace {

// A name as the lists show it: backquoted unless it is a plain word.
std::string ShownName(const std::string& name)
{
    bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char c : name)
        if (!IsSqlWordByte(static_cast<unsigned char>(c)))
            plain = false;
    return plain ? name : QuoteIdentifierBytes(name);
}

}  // namespace

std::string IndexPartsText(const std::vector<IndexPart>& parts)
{
    std::string text;
    for (const IndexPart& part : parts) {
        if (!text.empty())
            text += ", ";
        text += ShownName(part.column);
        if (!part.prefix.empty())
            text += "(" + part.prefix + ")";
        if (part.descending)
            text += " DESC";
    }
    return text;
}

bool ParseIndexParts(const std::string& text, const LiteralStyle& style, std::vector<IndexPart>* parts)
{
    parts->clear();
    const std::string group = "(" + text + ")";
    const TokenReader reader(group, style);
    if (reader.Size() < 3 || reader.PastGroup(0) != reader.Size() || !reader.IsSymbol(reader.Size() - 1, ')'))
        return false;
    int depth = 0;
    for (std::size_t i = 0; i < reader.Size(); ++i)
        depth += reader.IsSymbol(i, '(') ? 1 : reader.IsSymbol(i, ')') ? -1 : 0;
    if (depth != 0)
        return false;
    return ParseParts(reader, 0, reader.Size() - 1, style, parts);
}

std::string NameListText(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + ShownName(name);
    return text;
}

bool ParseNameList(const std::string& text, const LiteralStyle& style, std::vector<std::string>* names)
{
    names->clear();
    std::vector<IndexPart> parts;
    if (!ParseIndexParts(text, style, &parts))
        return false;
    for (const IndexPart& part : parts) {
        if (!part.prefix.empty() || part.descending)
            return false;
        names->push_back(part.column);
    }
    return true;
}
