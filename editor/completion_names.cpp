#include "editor/completion_names.h"

#include <algorithm>

#include "db/active_conv.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "db/sql_quote.h"

namespace {

// Accepts ASCII letters, digits, _ and $, with no digit in front: order_id passes, while 2fa, a
// name with a blank and the empty name do not, so CompletionName quotes them.
bool IsPlainWord(const wxString& name)
{
    if (name.empty() || wxIsdigit(name[0]))
        return false;
    for (wxUniChar c : name)
        if (!(wxIsalnum(c) || c == '_' || c == '$') || c.GetValue() > 127)
            return false;
    return true;
}

// "`a``b`" or "a" as the plain name.
wxString PlainName(wxString typed)
{
    if (typed.length() >= 2 && typed.StartsWith("`") && typed.EndsWith("`")) {
        typed = typed.Mid(1, typed.length() - 2);
        typed.Replace("``", "`");
    }
    return typed;
}

}  // namespace

wxString CompletionName(const wxString& name)
{
    return IsPlainWord(name) ? name : QuoteIdentifier(name);
}

wxString CompletionList(std::vector<wxString> names)
{
    // Scintilla finds entries in the list by a search that compares as bytes.
    std::sort(names.begin(), names.end());
    // unique drops only equal neighbours, so the sort has to come first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    wxString list;
    for (const wxString& name : names) {
        if (!list.empty())
            list += ' ';
        list += name;
    }
    return list;
}

bool CompletionNames::Update(Connection* connection)
{
    if (!connection)
        return false;
    const bool current = names && names->database == connection->CurrentDatabase() &&
                         names->generation == connection->SchemaGeneration();
    if (current || reading || connection->Busy())
        return current;
    reading = true;
    Lifeline<CompletionNames>::Ref owner = life.Get();
    const unsigned generation = connection->SchemaGeneration();
    const std::shared_ptr<const wxMBConv> conv = ActiveConvShared();
    connection->Post([connection, owner, generation, conv](MYSQL* handle) {
        auto read = std::make_shared<Names>();
        read->generation = generation;
        BatchPtr batch(RunBatch(handle,
                                "select database(), table_name, column_name from information_schema.columns "
                                "where table_schema = database() order by table_name, ordinal_position"));
        BatchPtr db(RunBatch(handle, "select database()"));
        if (db->head->kind == ResultRowSet && db->head->rows >= 1 && db->head->Cell(1))
            read->database = db->head->Cell(1);
        const ResultNode* node = batch->head;
        wxString lastTable;
        for (int row = 1; node->kind == ResultRowSet && node->cols >= 3 && row <= node->rows; ++row) {
            const std::size_t first = static_cast<std::size_t>(row) * node->cols;
            const wxString table = FromServerBytes(node->Cell(first + 1), *conv);
            const wxString column = FromServerBytes(node->Cell(first + 2), *conv);
            if (table != lastTable) {
                read->tables.push_back(CompletionName(table));
                lastTable = table;
            }
            read->columns[table.Lower()].push_back(CompletionName(column));
        }
        connection->Deliver([owner, read] {
            if (CompletionNames* self = owner.Get()) {
                self->names = read;
                self->reading = false;
            }
        });
    });
    return false;
}

wxString CompletionNames::TableList(const wxString& keywords) const
{
    if (!names || names->tables.empty())
        return keywords;
    std::vector<wxString> all = names->tables;
    for (const wxString& keyword : wxSplit(keywords, ' '))
        if (!keyword.empty())
            all.push_back(keyword);
    return CompletionList(all);
}

wxString CompletionNames::ColumnList(const wxString& table) const
{
    if (!names)
        return wxString();
    const auto found = names->columns.find(PlainName(table).Lower());
    return found == names->columns.end() ? wxString() : CompletionList(found->second);
}
