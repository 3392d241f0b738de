#include "db/sql_statement_class.h"

#include <algorithm>
#include <initializer_list>

#include "db/sql_lexer.h"

namespace {

// The code of one statement: its tokens without blanks, comments and the
// marks of executable comments.
struct Statement {
    std::string_view text;
    std::vector<SqlToken> code;

    bool WordIs(std::size_t k, std::string_view upper) const
    {
        return k < code.size() && SqlWordIs(text, code[k], upper);
    }
    bool WordIsAny(std::size_t k, std::initializer_list<std::string_view> uppers) const
    {
        return std::any_of(uppers.begin(), uppers.end(), [&](std::string_view u) { return WordIs(k, u); });
    }
    bool SymbolIs(std::size_t k, char c) const
    {
        return k < code.size() && code[k].kind == SqlTokenKind::Symbol && text[code[k].begin] == c;
    }
    std::string Upper(std::size_t k) const
    {
        std::string word(text.substr(code[k].begin, code[k].Length()));
        for (char& c : word)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return word;
    }
    // The indices of the words outside parentheses from `from` on.
    template <typename Fn>
    void ForOuterWords(std::size_t from, Fn fn) const
    {
        int depth = 0;
        for (std::size_t k = from; k < code.size(); ++k) {
            if (SymbolIs(k, '('))
                ++depth;
            else if (SymbolIs(k, ')'))
                depth = std::max(0, depth - 1);
            else if (depth == 0 && code[k].kind == SqlTokenKind::Word && !fn(k))
                return;
        }
    }
};

std::vector<Statement> Statements(std::string_view sql)
{
    std::vector<Statement> statements;
    Statement current{sql, {}};
    ForEachSqlToken(sql, SqlLexOptions(), [&](const SqlToken& token) {
        switch (token.kind) {
        case SqlTokenKind::Delimiter:
            if (!current.code.empty())
                statements.push_back(std::move(current));
            current = Statement{sql, {}};
            break;
        case SqlTokenKind::Space:
        case SqlTokenKind::Comment:
        case SqlTokenKind::ExecutableStart:
        case SqlTokenKind::ExecutableEnd:
            break;
        default:
            current.code.push_back(token);
        }
    });
    if (!current.code.empty())
        statements.push_back(std::move(current));
    return statements;
}

SqlStatementClass Classify(const Statement& s, std::size_t k)
{
    SqlStatementClass c;
    while (s.SymbolIs(k, '('))
        ++k;
    if (k >= s.code.size() || s.code[k].kind != SqlTokenKind::Word)
        return c;
    c.keyword = s.Upper(k);
    if (c.keyword == "WITH") {
        // The statement after the common table expressions.
        std::size_t main = s.code.size();
        s.ForOuterWords(k + 1, [&](std::size_t w) {
            if (s.WordIsAny(w, {"SELECT", "INSERT", "UPDATE", "DELETE", "REPLACE", "VALUES"})) {
                main = w;
                return false;
            }
            return true;
        });
        if (main == s.code.size())
            return c;
        return Classify(s, main);
    }
    if (c.keyword == "ANALYZE") {
        // ANALYZE [FORMAT=JSON] statement runs the statement; ANALYZE TABLE
        // updates statistics.
        std::size_t next = k + 1;
        if (s.WordIs(next, "FORMAT")) {
            next += s.SymbolIs(next + 1, '=') ? 3 : 2;
        }
        if (next < s.code.size() && !s.WordIsAny(next, {"TABLE", "TABLES", "LOCAL", "NO_WRITE_TO_BINLOG"})) {
            SqlStatementClass inner = Classify(s, next);
            inner.keyword = c.keyword;
            return inner;
        }
        return c;
    }
    if (c.keyword == "SELECT") {
        c.writes = false;
        s.ForOuterWords(k + 1, [&](std::size_t w) {
            if (s.WordIs(w, "INTO") && s.WordIsAny(w + 1, {"OUTFILE", "DUMPFILE"})) {
                c.writes = true;
                return false;
            }
            return true;
        });
        return c;
    }
    if (c.keyword == "SET") {
        c.writes = false;
        s.ForOuterWords(k + 1, [&](std::size_t w) {
            if (s.WordIsAny(w, {"GLOBAL", "PERSIST", "PERSIST_ONLY", "PASSWORD", "ROLE"})) {
                c.writes = true;
                return false;
            }
            return true;
        });
        return c;
    }
    for (const char* reader : {"SHOW", "DESCRIBE", "DESC", "EXPLAIN", "HELP", "USE", "DO", "VALUES"})
        if (c.keyword == reader)
            c.writes = false;
    if (c.keyword == "UPDATE" || c.keyword == "DELETE") {
        c.withoutWhere = true;
        s.ForOuterWords(k + 1, [&](std::size_t w) {
            if (s.WordIs(w, "WHERE")) {
                c.withoutWhere = false;
                return false;
            }
            return true;
        });
    }
    return c;
}

}  // namespace

std::vector<SqlStatementClass> ClassifyStatements(std::string_view sql)
{
    std::vector<SqlStatementClass> classes;
    for (const Statement& statement : Statements(sql))
        classes.push_back(Classify(statement, 0));
    return classes;
}

SqlStatementClass ClassifyStatement(std::string_view sql)
{
    const std::vector<Statement> statements = Statements(sql);
    if (statements.empty()) {
        SqlStatementClass none;
        none.writes = false;
        return none;
    }
    return Classify(statements.front(), 0);
}

bool IsPlainSelectStatement(std::string_view sql)
{
    const std::vector<SqlStatementClass> classes = ClassifyStatements(sql);
    return !classes.empty() && std::all_of(classes.begin(), classes.end(), [](const SqlStatementClass& c) {
        return c.keyword == "SELECT" && !c.writes;
    });
}
