#include "ui/status_fields.h"

#include <algorithm>
#include <vector>

#include <wx/statusbr.h>

namespace {

// The host field's width unless its text needs more.
constexpr int hostFieldWidth = 100;

void Write(wxStatusBar* statusBar, StatusField field, const wxString& text)
{
    if (statusBar && statusBar->GetFieldsCount() > static_cast<int>(field))
        statusBar->SetStatusText(text, static_cast<int>(field));
}

}  // namespace

void SetUpStatusFields(wxStatusBar* statusBar)
{
    // The time field is wide enough for a run's progress ("123456 rows, 12.3 sec")
    // and a time with warnings ("123.45678 sec, 65535 warnings").
    const int widths[statusFieldCount] = {-1, hostFieldWidth, 100, 100, 250};
    statusBar->SetFieldsCount(statusFieldCount, widths);
}

void ShowStatusNotice(wxStatusBar* statusBar, const wxString& text)
{
    Write(statusBar, StatusField::Notice, text);
}

void ShowStatusHost(wxStatusBar* statusBar, const wxString& host)
{
    if (!statusBar)
        return;
    const int field = static_cast<int>(StatusField::Host);
    const int fields = statusBar->GetFieldsCount();
    // Room for the field's borders and the text's margins.
    const int wanted = std::max(hostFieldWidth, statusBar->GetTextExtent(host).x + 16);
    if (fields > field && statusBar->GetStatusWidth(field) != wanted) {
        std::vector<int> widths(static_cast<std::size_t>(fields));
        for (int i = 0; i < fields; ++i)
            widths[static_cast<std::size_t>(i)] = statusBar->GetStatusWidth(i);
        widths[static_cast<std::size_t>(field)] = wanted;
        statusBar->SetStatusWidths(fields, widths.data());
    }
    Write(statusBar, StatusField::Host, host);
}

void ShowStatusUser(wxStatusBar* statusBar, const wxString& user)
{
    Write(statusBar, StatusField::User, user);
}

void ShowStatusDatabase(wxStatusBar* statusBar, const wxString& database)
{
    Write(statusBar, StatusField::Database, database);
}

void ShowStatusTime(wxStatusBar* statusBar, const wxString& text)
{
    Write(statusBar, StatusField::Time, text);
}
