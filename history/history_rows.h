#pragma once

#include <wx/string.h>

#include "history/history_entry.h"

// The History pane's columns, in order.
enum HistoryColumn {
    HistoryTimeColumn,
    HistoryStatementColumn,
    HistoryResultColumn,
    HistoryRowsColumn,
    HistoryDurationColumn,
    HistoryDatabaseColumn,
    HistoryConnectionColumn,
    HistoryColumnCount
};

// The column's title.
wxString HistoryColumnTitle(int column);
// What the pane shows of an entry in a column: the local start time, the
// text on one line (at most 300 characters), "OK" or the error, the rows, the
// duration, the database, and user@host:port.
wxString HistoryCellText(const HistoryEntry& entry, int column);
