#include "results/update_guard.h"

#include <memory>

#include <wx/msgdlg.h>

#include "db/active_conv.h"
#include "db/connection.h"
#include "db/sql_statement_class.h"

std::vector<GuardedStatement> StatementsToGuard(std::string_view utf8)
{
    std::vector<GuardedStatement> guarded;
    for (const SqlStatementClass& c : ClassifyStatements(utf8)) {
        if ((c.keyword != "UPDATE" && c.keyword != "DELETE") || !c.EveryRow() || c.inDefinition)
            continue;
        guarded.push_back({c.keyword, c.target, c.text});
    }
    return guarded;
}

namespace {

wxString RowsText(long long rows)
{
    return wxString::Format(rows == 1 ? "about %lld row" : "about %lld rows", rows);
}

wxString EstimateText(const RowEstimate& estimate, const std::string& target)
{
    if (!estimate.error.empty())
        return "the server could not estimate the rows (" + wxString::FromUTF8(estimate.error) + ")";
    if (estimate.tables.empty())
        return "the server could not estimate the rows";
    wxString text;
    for (const RowEstimate::Table& table : estimate.tables) {
        if (!text.empty())
            text += ", ";
        // EXPLAIN of a DELETE of every row names no table.
        text += RowsText(table.rows) + " of " + wxString::FromUTF8(table.name.empty() ? target : table.name);
    }
    return text + ", as the server estimates them";
}

}  // namespace

wxString GuardQuestionText(Environment environment, const wxString& connectionName,
                           const std::vector<GuardedStatement>& statements, const std::vector<RowEstimate>& estimates)
{
    const wxString word = EnvironmentWord(environment);
    wxString text = word.empty() ? "On " + connectionName + ":" : "On the " + word + " connection " + connectionName + ":";
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const GuardedStatement& s = statements[i];
        const wxString verb = s.keyword == "UPDATE" ? "changes" : "deletes";
        text += "\n\n" + wxString::FromUTF8(s.keyword) + " without WHERE " + verb + " every row of " +
                wxString::FromUTF8(s.target);
        if (i < estimates.size())
            text += ": " + EstimateText(estimates[i], s.target);
        text += ".";
    }
    text += statements.size() == 1 ? "\n\nRun it?" : "\n\nRun them?";
    return text;
}

void AskBeforeEveryRow(Connection* connection, std::vector<GuardedStatement> statements,
                       std::function<void()> run, std::function<void()> declined)
{
    std::vector<std::string> bytes;
    for (const GuardedStatement& s : statements)
        bytes.push_back(ToServerBytes(wxString::FromUTF8(s.text)));
    connection->SetBusy(true);
    connection->Post([connection, bytes = std::move(bytes), statements = std::move(statements),
                      run = std::move(run), declined = std::move(declined)](MYSQL* handle) mutable {
        std::vector<RowEstimate> estimates;
        for (const std::string& statement : bytes)
            estimates.push_back(EstimateRows(handle, statement));
        connection->Deliver([connection, statements = std::move(statements), estimates = std::move(estimates),
                             run = std::move(run), declined = std::move(declined)] {
            connection->SetBusy(false);
            const SessionSettings settings = connection->Params().settings;
            const wxString caption = statements.front().keyword == "UPDATE" && statements.size() == 1
                                         ? "Update every row"
                                         : statements.size() == 1 ? "Delete every row" : "Change every row";
            const int answer = wxMessageBox(
                GuardQuestionText(settings.environment, wxString::FromUTF8(connection->NameInQuestions()), statements,
                                  estimates),
                caption, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, nullptr);
            if (answer == wxYES)
                run();
            else
                declined();
        });
    });
}
