#include "db/sql_statement_class.h"

#include <algorithm>
#include <initializer_list>

#include "db/sql_quote.h"

namespace {

// How deep EXECUTE IMMEDIATE and PREPARE of literals are read into.
constexpr int literalDepth = 8;
// How much of a statement other than UPDATE and DELETE its class keeps.
constexpr std::size_t excerptBytes = 200;

// The code of one statement: its tokens without blanks, comments and the
// marks of executable comments. A compound statement keeps the delimiters
// inside it.
struct Statement {
    std::string_view text;
    std::vector<SqlToken> code;
    // Whether blanks or comments stood before code[k] (so its text keeps a
    // blank there).
    std::vector<bool> spaced;
    bool compound = false;
    bool routine = false;

    std::size_t Size() const { return code.size(); }
    bool IsWord(std::size_t k) const { return k < code.size() && code[k].kind == SqlTokenKind::Word; }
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
    bool DelimiterAt(std::size_t k) const { return k < code.size() && code[k].kind == SqlTokenKind::Delimiter; }
    std::string Upper(std::size_t k) const
    {
        std::string word(text.substr(code[k].begin, code[k].Length()));
        for (char& c : word)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return word;
    }
    // The code from `from` to `to` as written, a blank where comments or
    // blanks stood.
    std::string Text(std::size_t from, std::size_t to, std::size_t limit = std::string::npos) const
    {
        std::string out;
        for (std::size_t k = from; k < to && k < code.size() && out.size() < limit; ++k) {
            if (k > from && spaced[k])
                out += ' ';
            out.append(text.substr(code[k].begin, code[k].Length()));
        }
        return out;
    }
    // Calls fn(k) for the words outside parentheses from `from` on, until
    // fn returns false.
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
    // The first outer word from `from` on that is one of uppers; Size() when none.
    std::size_t FindOuter(std::size_t from, std::initializer_list<std::string_view> uppers) const
    {
        std::size_t found = code.size();
        ForOuterWords(from, [&](std::size_t k) {
            if (WordIsAny(k, uppers)) {
                found = k;
                return false;
            }
            return true;
        });
        return found;
    }
    Statement Slice(std::size_t from, std::size_t to) const
    {
        Statement s{text, {}, {}};
        for (std::size_t k = from; k < to && k < code.size(); ++k) {
            s.code.push_back(code[k]);
            s.spaced.push_back(spaced[k]);
        }
        return s;
    }
};

// Follows the blocks of a compound statement as its tokens come, the way the
// server's parser finds where such a statement ends: BEGIN ... END, IF ...
// END IF, CASE ... END [CASE], the loops. Only what can open a block where it
// stands counts: IF, the loops and a CASE statement at the start of a
// statement inside a block, BEGIN in a block or a stored program's body, and
// BEGIN NOT ATOMIC, IF, CASE or a loop as a whole statement of their own.
class BlockTracker {
public:
    bool Open() const { return !blocks.empty(); }

    // Takes the statement's code token k, with the token after it in s when
    // there is one.
    void Take(Statement& s, std::size_t k)
    {
        const bool afterEnd = justEnded;
        justEnded = false;
        if (!s.IsWord(k))
            return;
        // A name, not a keyword: after '.' or '@' (t.case, @if), or a
        // qualifier before '.'.
        if ((k > 0 && (s.SymbolIs(k - 1, '.') || s.SymbolIs(k - 1, '@'))) || s.SymbolIs(k + 1, '.'))
            return;
        if (k == 0 || (k == 2 && s.SymbolIs(1, ':')))
            firstWord = k;
        NoteRoutine(s, k);
        const bool inExpression = !blocks.empty() && blocks.back() == 'E';
        if (s.WordIs(k, "END")) {
            if (!blocks.empty()) {
                justEnded = blocks.back() != 'E';
                blocks.pop_back();
            }
            return;
        }
        // END IF, END LOOP ... close; the word opens nothing.
        if (afterEnd && s.WordIsAny(k, {"IF", "CASE", "LOOP", "WHILE", "REPEAT", "FOR"}))
            return;
        const bool topStart = blocks.empty() && k == firstWord && !s.routine;
        const bool start = topStart || (!inExpression && StatementStart(s, k));
        if (s.WordIs(k, "CASE")) {
            blocks.push_back(start ? 'C' : 'E');
            s.compound = s.compound || topStart;
            return;
        }
        if (inExpression)
            return;
        if (s.WordIs(k, "BEGIN")) {
            // BEGIN is no reserved word: a column may have its name.
            if (s.SymbolIs(k + 1, ',') || s.SymbolIs(k + 1, ')') || s.SymbolIs(k + 1, '=') || s.DelimiterAt(k + 1) ||
                s.WordIsAny(k + 1, {"FROM", "AS", "INTO", "WHERE"}))
                return;
            if (!blocks.empty() || s.routine) {
                blocks.push_back('B');
            } else if (topStart) {
                beginAt = k;  // a block only with NOT ATOMIC after it
            }
            return;
        }
        if (s.WordIs(k, "ATOMIC") && beginAt + 2 == k && s.WordIs(k - 1, "NOT") && blocks.empty()) {
            blocks.push_back('B');
            s.compound = true;
            return;
        }
        if (!start)
            return;
        static const std::pair<std::string_view, char> openers[] = {
            {"IF", 'I'}, {"LOOP", 'L'}, {"WHILE", 'W'}, {"REPEAT", 'R'}, {"FOR", 'F'}};
        for (const auto& [word, kind] : openers)
            if (s.WordIs(k, word)) {
                blocks.push_back(kind);
                s.compound = s.compound || topStart;
                return;
            }
    }

private:
    // Whether the word at k starts a statement inside the innermost block.
    bool StatementStart(const Statement& s, std::size_t k) const
    {
        if (blocks.empty() || k == 0)
            return false;
        const char block = blocks.back();
        const std::size_t p = k - 1;
        if (s.DelimiterAt(p) || s.SymbolIs(p, ':'))
            return true;
        if (s.WordIsAny(p, {"BEGIN", "ATOMIC"}))
            return block == 'B';
        if (s.WordIsAny(p, {"THEN", "ELSE"}))
            return block == 'I' || block == 'C';
        if (s.WordIs(p, "DO"))
            return block == 'W' || block == 'F';
        if (s.WordIs(p, "LOOP"))
            return block == 'L';
        if (s.WordIs(p, "REPEAT"))
            return block == 'R';
        return false;
    }

    // CREATE or ALTER of a procedure, function, trigger, event or package:
    // its body is read as blocks from its first BEGIN on.
    void NoteRoutine(Statement& s, std::size_t k)
    {
        if (routineDecided)
            return;
        if (k == 0) {
            routineDecided = !s.WordIsAny(0, {"CREATE", "ALTER"});
            return;
        }
        if (s.WordIsAny(k, {"PROCEDURE", "FUNCTION", "TRIGGER", "EVENT", "PACKAGE"})) {
            s.routine = true;
            routineDecided = true;
        } else if (s.WordIsAny(k, {"TABLE", "VIEW", "INDEX", "DATABASE", "SCHEMA", "USER", "ROLE", "SERVER",
                                   "SEQUENCE", "TABLESPACE", "LOGFILE"}) ||
                   k > 12) {
            routineDecided = true;
        }
    }

    std::vector<char> blocks;  // B, I, C (a CASE statement), E (a CASE expression), L, W, R, F
    std::size_t firstWord = 0;
    std::size_t beginAt = static_cast<std::size_t>(-3);
    bool justEnded = false;
    bool routineDecided = false;
};

std::vector<Statement> Statements(std::string_view sql, const SqlLexOptions& options)
{
    std::vector<Statement> statements;
    Statement current{sql, {}, {}};
    BlockTracker blocks;
    // The tracker reads each token once the one after it is known.
    std::size_t taken = 0;
    const auto catchUp = [&](std::size_t upTo) {
        for (; taken < upTo; ++taken)
            blocks.Take(current, taken);
    };
    bool spaced = false;
    SqlLexOptions lexing = options;
    lexing.delimiter = ";";
    ForEachSqlToken(sql, lexing, [&](const SqlToken& token) {
        switch (token.kind) {
        case SqlTokenKind::Delimiter:
            catchUp(current.code.size());
            if (blocks.Open()) {
                current.code.push_back(token);
                current.spaced.push_back(spaced);
                spaced = false;
                break;
            }
            if (!current.code.empty())
                statements.push_back(std::move(current));
            current = Statement{sql, {}, {}};
            blocks = BlockTracker();
            taken = 0;
            spaced = false;
            break;
        case SqlTokenKind::Space:
        case SqlTokenKind::Comment:
        case SqlTokenKind::ExecutableStart:
        case SqlTokenKind::ExecutableEnd:
            spaced = true;
            break;
        default:
            current.code.push_back(token);
            current.spaced.push_back(spaced);
            spaced = false;
            catchUp(current.code.size() - 1);
        }
    });
    if (!current.code.empty())
        statements.push_back(std::move(current));
    return statements;
}

std::vector<SqlStatementClass> ClassifyAll(std::string_view sql, const SqlLexOptions& options, int depth);

SqlStatementClass Classify(const Statement& s, std::size_t k, const SqlLexOptions& options, int depth);

// The most telling escape of a text's statements.
ReadOnlyEscape FirstEscape(const std::vector<SqlStatementClass>& classes)
{
    for (const SqlStatementClass& c : classes)
        if (c.escape != ReadOnlyEscape::None)
            return c.escape;
    return ReadOnlyEscape::None;
}

// PREPARE name FROM x and EXECUTE IMMEDIATE x: a literal x is read as the
// statement it holds; anything else cannot be read before it runs.
SqlStatementClass ClassifyLiteralRun(const Statement& s, std::size_t literal, const SqlLexOptions& options,
                                     int depth, bool runsNow)
{
    SqlStatementClass c;
    const bool plain = literal < s.Size() && s.code[literal].kind == SqlTokenKind::String &&
                       (literal + 1 == s.Size() || s.WordIs(literal + 1, "USING"));
    if (!plain || depth >= literalDepth) {
        c.escape = ReadOnlyEscape::HiddenCode;
        return c;
    }
    const SqlToken& token = s.code[literal];
    LiteralStyle style;
    style.charset = options.charset;
    style.noBackslashEscapes = !options.backslashEscapes;
    const std::string inner = StringLiteralValue(s.text.substr(token.begin, token.Length()), style);
    const std::vector<SqlStatementClass> classes = ClassifyAll(inner, options, depth + 1);
    if (runsNow && classes.size() == 1 && !classes.front().inBlock)
        return classes.front();
    c.escape = FirstEscape(classes);
    c.writes = std::any_of(classes.begin(), classes.end(), [](const SqlStatementClass& x) { return x.writes; });
    return c;
}

bool EnablesReadOnly(const Statement& s, std::size_t value, std::size_t end)
{
    return value + 1 == end && (s.WordIsAny(value, {"1", "ON", "TRUE"}));
}

// The assignments of SET (or SET STATEMENT's, up to `end`): which escape
// they amount to.
ReadOnlyEscape AssignmentsEscape(const Statement& s, std::size_t from, std::size_t end)
{
    ReadOnlyEscape escape = ReadOnlyEscape::None;
    bool global = false;
    std::size_t a = from;
    while (a < end) {
        // The assignment's end: the next ',' outside parentheses.
        std::size_t next = a;
        int parens = 0;
        for (; next < end; ++next) {
            if (s.SymbolIs(next, '('))
                ++parens;
            else if (s.SymbolIs(next, ')'))
                parens = std::max(0, parens - 1);
            else if (parens == 0 && s.SymbolIs(next, ','))
                break;
        }
        std::size_t name = a;
        bool user = false;
        if (s.WordIsAny(a, {"GLOBAL", "PERSIST", "PERSIST_ONLY"})) {
            global = true;
            name = a + 1;
        } else if (s.WordIsAny(a, {"SESSION", "LOCAL"})) {
            global = false;
            name = a + 1;
        } else if (s.SymbolIs(a, '@') && s.SymbolIs(a + 1, '@')) {
            name = a + 2;
            if (s.SymbolIs(a + 3, '.')) {
                if (s.WordIs(a + 2, "GLOBAL"))
                    escape = ReadOnlyEscape::GlobalSetting;
                name = a + 4;
            } else if (global) {
                escape = ReadOnlyEscape::GlobalSetting;
            }
        } else if (s.SymbolIs(a, '@')) {
            user = true;
        } else if (global) {
            escape = ReadOnlyEscape::GlobalSetting;
        }
        if (global && name != a + 2 && !user)
            escape = ReadOnlyEscape::GlobalSetting;
        if (!user && s.WordIsAny(name, {"TX_READ_ONLY", "TRANSACTION_READ_ONLY"})) {
            std::size_t value = name + 1;
            while (value < next && (s.SymbolIs(value, '=') || s.SymbolIs(value, ':')))
                ++value;
            if (!EnablesReadOnly(s, value, next) && escape == ReadOnlyEscape::None)
                escape = ReadOnlyEscape::TransactionMode;
        }
        if (escape == ReadOnlyEscape::GlobalSetting)
            return escape;
        a = next + 1;
    }
    return escape;
}

SqlStatementClass ClassifySet(const Statement& s, std::size_t k, const SqlLexOptions& options, int depth)
{
    SqlStatementClass c;
    c.keyword = "SET";
    c.writes = false;
    std::size_t n = k + 1;
    if (s.WordIs(n, "STATEMENT")) {
        const std::size_t forAt = s.FindOuter(n + 1, {"FOR"});
        const ReadOnlyEscape own = AssignmentsEscape(s, n + 1, forAt);
        if (forAt >= s.Size())
            return c;
        SqlStatementClass inner = Classify(s, forAt + 1, options, depth);
        if (own != ReadOnlyEscape::None)
            inner.escape = own;
        return inner;
    }
    const bool global = s.WordIs(n, "GLOBAL");
    if (s.WordIsAny(n, {"GLOBAL", "SESSION", "LOCAL"}) && s.WordIs(n + 1, "TRANSACTION"))
        ++n;
    if (s.WordIs(n, "TRANSACTION")) {
        if (global) {
            c.escape = ReadOnlyEscape::GlobalSetting;
        } else {
            s.ForOuterWords(n + 1, [&](std::size_t w) {
                if (s.WordIs(w, "READ") && s.WordIs(w + 1, "WRITE")) {
                    c.escape = ReadOnlyEscape::TransactionMode;
                    return false;
                }
                return true;
            });
        }
        c.writes = c.escape != ReadOnlyEscape::None;
        return c;
    }
    if (s.WordIsAny(n, {"PASSWORD", "ROLE"}) || (s.WordIs(n, "DEFAULT") && s.WordIs(n + 1, "ROLE"))) {
        c.writes = true;
        return c;
    }
    if (s.WordIsAny(n, {"NAMES", "CHARSET"}) || (s.WordIs(n, "CHARACTER") && s.WordIs(n + 1, "SET")))
        return c;
    c.escape = AssignmentsEscape(s, n, s.Size());
    c.writes = c.escape != ReadOnlyEscape::None;
    return c;
}

// UPDATE and DELETE: where their WHERE, LIMIT and tables are.
void ClassifyRowChange(const Statement& s, std::size_t k, SqlStatementClass& c)
{
    c.withoutWhere = s.FindOuter(k + 1, {"WHERE"}) == s.Size();
    c.hasLimit = s.FindOuter(k + 1, {"LIMIT"}) != s.Size();
    std::size_t from = k + 1;
    while (s.WordIsAny(from, {"LOW_PRIORITY", "QUICK", "IGNORE"}))
        ++from;
    std::size_t to = s.Size();
    if (c.keyword == "UPDATE") {
        to = s.FindOuter(from, {"SET"});
    } else if (s.WordIs(from, "FROM")) {
        ++from;
        to = s.FindOuter(from, {"WHERE", "ORDER", "LIMIT", "RETURNING", "USING"});
    } else {
        to = s.FindOuter(from, {"FROM", "USING"});
    }
    c.target = s.Text(from, to);
    c.text = s.Text(k, s.Size());
}

SqlStatementClass Classify(const Statement& s, std::size_t k, const SqlLexOptions& options, int depth)
{
    SqlStatementClass c;
    while (s.SymbolIs(k, '('))
        ++k;
    if (k >= s.Size() || s.code[k].kind != SqlTokenKind::Word)
        return c;
    c.keyword = s.Upper(k);
    c.text = s.Text(k, s.Size(), excerptBytes);
    const auto is = [&](std::initializer_list<std::string_view> words) {
        return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return c.keyword == w; });
    };
    if (c.keyword == "WITH") {
        // The statement after the common table expressions.
        const std::size_t main = s.FindOuter(k + 1, {"SELECT", "INSERT", "UPDATE", "DELETE", "REPLACE", "VALUES"});
        if (main == s.Size())
            return c;
        SqlStatementClass inner = Classify(s, main, options, depth);
        inner.text = inner.keyword == "UPDATE" || inner.keyword == "DELETE" ? s.Text(k, s.Size()) : c.text;
        return inner;
    }
    if (c.keyword == "ANALYZE") {
        // ANALYZE [FORMAT=JSON] statement runs the statement; ANALYZE TABLE
        // updates statistics.
        std::size_t next = k + 1;
        if (s.WordIs(next, "FORMAT"))
            next += s.SymbolIs(next + 1, '=') ? 3 : 2;
        if (next < s.Size() && !s.WordIsAny(next, {"TABLE", "TABLES", "LOCAL", "NO_WRITE_TO_BINLOG"})) {
            SqlStatementClass inner = Classify(s, next, options, depth);
            inner.keyword = c.keyword;
            return inner;
        }
        c.escape = ReadOnlyEscape::Statistics;
        return c;
    }
    if (c.keyword == "SELECT") {
        c.writes = false;
        s.ForOuterWords(k + 1, [&](std::size_t w) {
            if (s.WordIs(w, "INTO") && s.WordIsAny(w + 1, {"OUTFILE", "DUMPFILE"})) {
                c.writes = true;
                c.escape = ReadOnlyEscape::ServerFile;
                return false;
            }
            return true;
        });
        return c;
    }
    if (c.keyword == "SET") {
        SqlStatementClass set = ClassifySet(s, k, options, depth);
        if (set.keyword == "SET")
            set.text = c.text;
        return set;
    }
    if (is({"SHOW", "DESCRIBE", "DESC", "EXPLAIN", "HELP", "USE", "DO", "VALUES"}))
        c.writes = false;
    if (c.keyword == "UPDATE" || c.keyword == "DELETE")
        ClassifyRowChange(s, k, c);
    if (is({"KILL", "FLUSH", "RESET", "PURGE", "SHUTDOWN", "BINLOG", "STOP"}) ||
        (c.keyword == "CHANGE" && s.WordIsAny(k + 1, {"MASTER", "REPLICATION"})) ||
        (c.keyword == "START" && s.WordIsAny(k + 1, {"SLAVE", "REPLICA", "ALL"})) ||
        (c.keyword == "CACHE" && s.WordIs(k + 1, "INDEX")) || (c.keyword == "LOAD" && s.WordIs(k + 1, "INDEX")))
        c.escape = ReadOnlyEscape::ServerCommand;
    if (c.keyword == "START" && s.WordIs(k + 1, "TRANSACTION")) {
        s.ForOuterWords(k + 2, [&](std::size_t w) {
            if (s.WordIs(w, "READ") && s.WordIs(w + 1, "WRITE")) {
                c.escape = ReadOnlyEscape::TransactionMode;
                return false;
            }
            return true;
        });
    }
    if (c.keyword == "CALL")
        c.escape = ReadOnlyEscape::HiddenCode;
    if (c.keyword == "PREPARE") {
        const std::size_t fromAt = s.FindOuter(k + 1, {"FROM"});
        SqlStatementClass prepared = ClassifyLiteralRun(s, fromAt + 1, options, depth, false);
        c.escape = prepared.escape;
    }
    if (c.keyword == "EXECUTE" && s.WordIs(k + 1, "IMMEDIATE")) {
        SqlStatementClass run = ClassifyLiteralRun(s, k + 2, options, depth, true);
        if (!run.keyword.empty())
            return run;
        c.escape = run.escape;
    }
    return c;
}

// The start of the statement inside a piece of a compound statement, past
// the block syntax before it (labels, BEGIN, END, IF ... THEN, ELSE, the
// loops' heads, a handler's conditions); Size() when the piece holds none.
std::size_t PieceStatementStart(const Statement& s, std::size_t k, bool first)
{
    if (first && s.routine) {
        // The definition itself is the statement's own class; its body
        // begins after its first BEGIN.
        const std::size_t begin = s.FindOuter(0, {"BEGIN"});
        if (begin == s.Size())
            return s.Size();
        k = begin;
    }
    for (;;) {
        if (s.IsWord(k) && s.SymbolIs(k + 1, ':')) {
            k += 2;
        } else if (s.WordIs(k, "BEGIN")) {
            k += (s.WordIs(k + 1, "NOT") && s.WordIs(k + 2, "ATOMIC")) ? 3 : 1;
        } else if (s.WordIs(k, "END")) {
            // END [IF | LOOP | ...] [label]: a block's end holds no statement.
            return s.Size();
        } else if (s.WordIsAny(k, {"IF", "ELSEIF", "WHEN"})) {
            const std::size_t then = s.FindOuter(k + 1, {"THEN"});
            k = then == s.Size() ? then : then + 1;
        } else if (s.WordIsAny(k, {"WHILE", "FOR"})) {
            const std::size_t doAt = s.FindOuter(k + 1, {"DO"});
            k = doAt == s.Size() ? doAt : doAt + 1;
        } else if (s.WordIs(k, "CASE")) {
            k = s.FindOuter(k + 1, {"WHEN"});
        } else if (s.WordIsAny(k, {"ELSE", "LOOP", "REPEAT"})) {
            ++k;
        } else if (s.WordIs(k, "DECLARE")) {
            // Only a handler holds a statement: after its conditions.
            const std::size_t handler = s.FindOuter(k + 1, {"HANDLER"});
            if (handler == s.Size() || !s.WordIs(handler + 1, "FOR"))
                return s.Size();
            k = handler + 2;
            while (k < s.Size() && (s.WordIsAny(k, {"SQLEXCEPTION", "SQLWARNING", "NOT", "FOUND", "SQLSTATE", "VALUE"}) ||
                                    s.code[k].kind == SqlTokenKind::String || s.SymbolIs(k, ',') ||
                                    (s.IsWord(k) && s.text[s.code[k].begin] >= '0' && s.text[s.code[k].begin] <= '9')))
                ++k;
        } else if (s.WordIs(k, "UNTIL")) {
            return s.Size();
        } else {
            return k;
        }
    }
}

void AddBlockStatements(const Statement& s, const SqlLexOptions& options, int depth,
                        std::vector<SqlStatementClass>& classes)
{
    std::size_t begin = 0;
    bool first = true;
    for (std::size_t k = 0; k <= s.Size(); ++k) {
        if (k < s.Size() && !s.DelimiterAt(k))
            continue;
        Statement piece = s.Slice(begin, k);
        piece.routine = s.routine && first;
        const std::size_t start = PieceStatementStart(piece, 0, first);
        if (start < piece.Size()) {
            // The piece's own class, as if it stood alone.
            Statement alone = piece.Slice(start, piece.Size());
            SqlStatementClass c = Classify(alone, 0, options, depth);
            c.inBlock = true;
            c.inDefinition = s.routine;
            classes.push_back(std::move(c));
        }
        begin = k + 1;
        first = false;
    }
}

std::vector<SqlStatementClass> ClassifyAll(std::string_view sql, const SqlLexOptions& options, int depth)
{
    std::vector<SqlStatementClass> classes;
    for (const Statement& statement : Statements(sql, options)) {
        if (statement.compound || statement.routine) {
            SqlStatementClass own;
            own.keyword = statement.Upper(statement.SymbolIs(1, ':') && statement.IsWord(2) ? 2 : 0);
            own.text = statement.Text(0, statement.Size(), excerptBytes);
            if (statement.routine)
                own = Classify(statement, 0, options, depth);
            classes.push_back(own);
            AddBlockStatements(statement, options, depth, classes);
        } else {
            classes.push_back(Classify(statement, 0, options, depth));
        }
    }
    return classes;
}

}  // namespace

std::vector<SqlStatementClass> ClassifyStatements(std::string_view sql, const SqlLexOptions& options)
{
    return ClassifyAll(sql, options, 0);
}

SqlStatementClass ClassifyStatement(std::string_view sql)
{
    const std::vector<Statement> statements = Statements(sql, SqlLexOptions());
    if (statements.empty()) {
        SqlStatementClass none;
        none.writes = false;
        return none;
    }
    return Classify(statements.front(), 0, SqlLexOptions(), 0);
}

bool IsPlainSelectStatement(std::string_view sql)
{
    const std::vector<SqlStatementClass> classes = ClassifyStatements(sql);
    return !classes.empty() && std::all_of(classes.begin(), classes.end(), [](const SqlStatementClass& c) {
        return c.keyword == "SELECT" && !c.writes;
    });
}
