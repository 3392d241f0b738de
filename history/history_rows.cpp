/*
 * Turns one entry into the texts of the pane's cells, with the column number choosing the field
 * and its format. Numbers outside the known columns give an empty text.
 */
#include "history/history_rows.h"

#include <wx/datetime.h>

namespace {

constexpr std::size_t statementChars = 300;

}  // namespace

wxString HistoryColumnTitle(int column)
{
    static const char* const titles[HistoryColumnCount] = {"Time",     "Statement", "Result",    "Rows",
                                                           "Duration", "Database",  "Connection"};
    return column >= 0 && column < HistoryColumnCount ? titles[column] : "";
}

wxString HistoryCellText(const HistoryEntry& entry, int column)
{
    switch (column) {
    case HistoryTimeColumn:
        return wxDateTime(wxLongLong(entry.startedMs)).Format("%Y-%m-%d %H:%M:%S");
    case HistoryDurationColumn:
        // Milliseconds become seconds with three decimals: 1234 gives "1.234 sec".
        return wxString::Format("%.3f sec", entry.durationMs * 0.001);
    case HistoryRowsColumn:
        return entry.rows < 0 ? wxString() : wxString::Format("%lld", entry.rows);
    case HistoryDatabaseColumn:
        return wxString::FromUTF8(entry.database);
    case HistoryConnectionColumn:
        return wxString::FromUTF8(entry.user) + "@" + wxString::FromUTF8(entry.host) +
               wxString::Format(":%u", entry.port);
    case HistoryResultColumn:
        return entry.error.empty() ? wxString("OK") : wxString::FromUTF8(entry.error);
    case HistoryStatementColumn: {
        wxString text = wxString::FromUTF8(entry.sql);
        // The pair goes first, so a Windows line end becomes one space and leaves no stray
        // carriage return.
        text.Replace("\r\n", " ");
        text.Replace("\n", " ");
        text.Replace("\t", " ");
        text.Trim(false).Trim(true);
        // Checked after trimming, so outer blanks do not count; a text of 301 characters shows its
        // first 300 and the ellipsis.
        if (text.length() > statementChars)
            text = text.Left(statementChars) + wxString::FromUTF8("…");
        return text;
    }
    }
    return wxString();
}
