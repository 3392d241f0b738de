#include "designer/online_check.h"

#include <cstdlib>

#include "db/query_batch.h"

namespace {

// Runs one statement; "" when it worked, else the server's error.
std::string Run(MYSQL* handle, const std::string& sql)
{
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    for (const ResultNode* node = batch->head; node; node = node->next)
        if (node->kind == ResultError)
            return node->text.value_or("error " + std::to_string(node->errorNo));
    return std::string();
}

// The copy's name: the table's with a mark that says whose it is, within
// the server's 64 characters.
std::string CopyName(const std::string& table)
{
    std::string name = "orrery_check_" + table;
    if (name.size() > 64)
        name.resize(64);
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
        name.pop_back();
    if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0)
        name.pop_back();
    return name;
}

}  // namespace

OnlineCheck CheckOnEmptyCopy(MYSQL* handle, const TableDesign& before, const TableDesign& after,
                             const LiteralStyle& style)
{
    OnlineCheck check;
    TableDesign from = before;
    TableDesign to = after;
    check.foreignKeysLeftOut = ForeignKeysDiffer(before, after);
    from.foreignKeys.clear();
    to.foreignKeys.clear();
    to.name = from.name;
    to.database = from.database;

    const std::string copy = CopyName(before.name);
    const std::string copied = QuoteIdentifierBytes(before.database, style.charset) + "." +
                               QuoteIdentifierBytes(copy, style.charset);
    const std::string table = QuoteIdentifierBytes(before.database, style.charset) + "." +
                              QuoteIdentifierBytes(before.name, style.charset);
    Run(handle, "DROP TABLE IF EXISTS " + copied);
    std::string error = Run(handle, "CREATE TABLE " + copied + " LIKE " + table);
    if (!error.empty()) {
        check.error = "No empty copy of the table could be made: " + error;
        return check;
    }
    struct Form {
        const char* algorithm;
        const char* lock;
        const char* accepted;
    };
    const Form forms[] = {{"INSTANT", "", "INSTANT"}, {"INPLACE", "NONE", "INPLACE NONE"},
                          {"INPLACE", "SHARED", "INPLACE SHARED"}};
    bool anyStatement = false;
    for (const Form& form : forms) {
        const DesignStatement statement = DesignChangeStatement(&from, to, {form.algorithm, form.lock}, style, copy);
        if (statement.sql.empty())
            break;
        anyStatement = true;
        // A refused form changes nothing, so the next one is tried on the
        // same copy.
        if (Run(handle, statement.sql).empty()) {
            check.accepted = form.accepted;
            break;
        }
    }
    Run(handle, "DROP TABLE IF EXISTS " + copied);
    if (!anyStatement) {
        check.accepted = check.foreignKeysLeftOut ? "" : "NOTHING";
        if (check.foreignKeysLeftOut)
            check.error = "Only foreign keys change, which the check cannot try.";
        return check;
    }
    if (check.accepted.empty()) {
        BatchPtr batch(RunBatch(handle, ("SELECT COUNT(*) FROM " + table).c_str()));
        if (batch->head && batch->head->kind == ResultRowSet && batch->head->rows > 0) {
            const char* cell = batch->head->Cell(1);
            check.rows = cell ? std::atoll(cell) : 0;
        }
    }
    return check;
}
