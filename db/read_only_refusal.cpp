#include "db/read_only_refusal.h"

#include <map>
#include <string>
#include <vector>

#include <mysql.h>

#include "db/query_batch.h"
#include "db/window_thread.h"

namespace {

// The start of a statement as the refusal quotes it.
std::string Quoted(const SqlStatementClass& statement)
{
    constexpr std::size_t shown = 60;
    std::string text = statement.text.substr(0, shown);
    if (statement.text.size() > shown)
        text += "...";
    return "\"" + text + "\"";
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// What a stored function's body does that a read-only session still runs:
// its reason, "" for nothing.
std::string BodyReason(const std::string& body)
{
    const std::string definition = "CREATE FUNCTION f() RETURNS INT " + body;
    for (const bool escapes : {true, false}) {
        SqlLexOptions options;
        options.backslashEscapes = escapes;
        for (SqlStatementClass statement : ClassifyStatements(definition, options)) {
            if (!statement.inBlock && statement.keyword == "CREATE")
                continue;
            const std::string reason = ReadOnlyReasonOf(statement);
            if (!reason.empty())
                return reason;
        }
    }
    // A body of one statement, without BEGIN.
    return ReadOnlyRefusal(body);
}

// Whether the text names `name` (in small letters): as a word or a quoted
// name, or anywhere inside a string.
bool Names(std::string_view text, const std::string& name)
{
    bool found = false;
    ForEachSqlToken(text, SqlLexOptions(), [&](const SqlToken& token) {
        if (found)
            return;
        std::string_view bytes = text.substr(token.begin, token.Length());
        if (token.kind == SqlTokenKind::Word) {
            found = Lower(bytes) == name;
        } else if (token.kind == SqlTokenKind::QuotedName && bytes.size() >= 2) {
            found = Lower(bytes.substr(1, bytes.size() - 2)) == name;
        } else if (token.kind == SqlTokenKind::String) {
            // A prepared text may name it: as a word of its own in the string.
            const std::string lower = Lower(bytes);
            for (std::size_t at = lower.find(name); at != std::string::npos && !found;
                 at = lower.find(name, at + 1)) {
                const std::size_t after = at + name.size();
                found = (at == 0 || !IsSqlWordByte(static_cast<unsigned char>(lower[at - 1]))) &&
                        (after >= lower.size() || !IsSqlWordByte(static_cast<unsigned char>(lower[after])));
            }
        }
    });
    return found;
}

// The rows of a query's first result: each row's cells, "" for NULL, with
// whether each was NULL.
struct Row {
    std::vector<std::string> cells;
    std::vector<bool> null;
};

std::vector<Row> Rows(MYSQL* handle, const std::string& sql, bool* failed)
{
    std::vector<Row> rows;
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    const ResultNode* first = batch ? batch->head : nullptr;
    if (!first || first->kind != ResultRowSet) {
        *failed = true;
        return rows;
    }
    for (int r = 1; r <= first->rows; ++r) {
        Row row;
        for (int c = 0; c < first->cols; ++c) {
            const char* cell = first->Cell(static_cast<std::size_t>(r) * first->cols + c);
            row.cells.push_back(cell ? cell : "");
            row.null.push_back(cell == nullptr);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::string ReadOnlyReasonOf(const SqlStatementClass& statement)
{
    const std::string what = Quoted(statement);
    switch (statement.escape) {
    case ReadOnlyEscape::None:
        return std::string();
    case ReadOnlyEscape::TransactionMode:
        return what + " would make the session's transactions read-write";
    case ReadOnlyEscape::GlobalSetting:
        return what + " changes a global setting of the server, which a read-only session does not prevent";
    case ReadOnlyEscape::ServerCommand:
        return what + " acts on the whole server (" + statement.keyword +
               "), which a read-only session does not prevent";
    case ReadOnlyEscape::ServerFile:
        return what + " writes a file on the server's host";
    case ReadOnlyEscape::Statistics:
        return what + " rewrites the table's statistics";
    case ReadOnlyEscape::HiddenCode:
        if (statement.keyword == "CALL")
            return what + " runs a procedure, whose body may do what a read-only session does not prevent "
                          "(SET GLOBAL, KILL, FLUSH)";
        return what + " runs a statement that cannot be read before it runs";
    }
    return std::string();
}

std::string ReadOnlyRefusal(std::string_view sql)
{
    for (const bool escapes : {true, false}) {
        SqlLexOptions options;
        options.backslashEscapes = escapes;
        for (const SqlStatementClass& statement : ClassifyStatements(sql, options)) {
            const std::string reason = ReadOnlyReasonOf(statement);
            if (!reason.empty())
                return reason;
        }
    }
    return std::string();
}

std::string StoredCodeRefusal(MYSQL* handle, std::string_view sql)
{
    CheckNotWindowThread("StoredCodeRefusal");
    bool failed = false;
    const std::vector<Row> functions = Rows(
        handle,
        "SELECT ROUTINE_SCHEMA, ROUTINE_NAME, ROUTINE_DEFINITION FROM information_schema.ROUTINES "
        "WHERE ROUTINE_TYPE = 'FUNCTION'",
        &failed);
    if (failed)
        return "the stored functions it may call could not be read (" + std::string(mysql_error(handle)) + ")";
    // Names in small letters (the server's are case-blind), with why each is
    // refused. Schemas are not told apart: a name of any schema counts.
    std::map<std::string, std::string> refused;
    for (const Row& f : functions) {
        const std::string what = "the function " + f.cells[0] + "." + f.cells[1];
        const std::string reason = f.null[2] ? "its body cannot be read" : BodyReason(f.cells[2]);
        if (!reason.empty())
            refused.emplace(Lower(f.cells[1]), what + ", whose body " + (f.null[2] ? reason : "holds " + reason));
    }
    if (refused.empty())
        return std::string();
    // Functions that call those, views that read them, and views of views,
    // a few levels deep. The views are read once, only when there is such a
    // function at all.
    const std::vector<Row> views = Rows(
        handle, "SELECT TABLE_SCHEMA, TABLE_NAME, VIEW_DEFINITION FROM information_schema.VIEWS", &failed);
    if (failed)
        return "the views it may read could not be read (" + std::string(mysql_error(handle)) + ")";
    for (int level = 0; level < 4; ++level) {
        std::map<std::string, std::string> found;
        const auto follow = [&](const Row& row, const std::string& kind, const std::string& verb) {
            const std::string name = Lower(row.cells[1]);
            if (refused.count(name) || found.count(name) || row.null[2])
                return;
            for (const auto& [other, why] : refused)
                if (Names(row.cells[2], other)) {
                    found.emplace(name, kind + " " + row.cells[0] + "." + row.cells[1] + ", which " + verb + " " + why);
                    return;
                }
        };
        for (const Row& f : functions)
            follow(f, "the function", "calls");
        for (const Row& v : views)
            follow(v, "the view", "reads");
        if (found.empty())
            break;
        refused.insert(found.begin(), found.end());
    }
    for (const auto& [name, why] : refused)
        if (Names(sql, name))
            return "it names " + why;
    return std::string();
}
