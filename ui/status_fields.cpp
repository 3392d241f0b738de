#include "ui/status_fields.h"

#include <algorithm>
#include <vector>

#include <wx/dcclient.h>
#include <wx/statusbr.h>

#include "ui/environment_colours.h"
#include "ui/environment_marks.h"

namespace {

// The host field's width unless its text needs more.
constexpr int hostFieldWidth = 100;

void Write(wxStatusBar* statusBar, StatusField field, const wxString& text)
{
    if (statusBar && statusBar->GetFieldsCount() > static_cast<int>(field))
        statusBar->SetStatusText(text, static_cast<int>(field));
}

// The band of the environment field: a child of the bar laid over the
// field, painted with the word (which the field's own text also holds).
class EnvironmentBadge : public wxWindow {
public:
    explicit EnvironmentBadge(wxStatusBar* bar) : wxWindow(bar, wxID_ANY), bar(bar)
    {
        SetName("environmentBand");
        Bind(wxEVT_PAINT, &EnvironmentBadge::OnPaint, this);
        bar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            event.Skip();
            Place();
        });
    }

    void Show(const SessionSettings& shown)
    {
        settings = shown;
        word = wxString::FromUTF8(EnvironmentWord(settings));
        Place();
        wxWindow::Show(!word.empty());
        Refresh();
    }

    const EnvironmentBand& Colours() const { return colours; }

private:
    void Place()
    {
        wxRect field;
        if (!bar->GetFieldRect(static_cast<int>(StatusField::Environment), field))
            return;
        field.Deflate(1);
        SetSize(field);
        colours = EnvironmentBandOn(settings, bar->GetBackgroundColour());
    }

    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        if (word.empty())
            return;
        const wxSize size = GetClientSize();
        dc.SetPen(wxPen(colours.band));
        dc.SetBrush(wxBrush(colours.band));
        dc.DrawRectangle(0, 0, size.x, size.y);
        dc.SetFont(bar->GetFont());
        dc.SetTextForeground(colours.text);
        const wxSize text = dc.GetTextExtent(word);
        dc.DrawText(word, (size.x - text.x) / 2, (size.y - text.y) / 2);
    }

    wxStatusBar* bar;
    SessionSettings settings;
    wxString word;
    EnvironmentBand colours;
};

}  // namespace

void SetUpStatusFields(wxStatusBar* statusBar)
{
    // The time field is wide enough for a run's progress ("123456 rows, 12.3 sec")
    // and a time with warnings ("123.45678 sec, 65535 warnings").
    const int widths[statusFieldCount] = {-1, hostFieldWidth, 100, 100, 250, 110, 210};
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

void ShowStatusEnvironment(wxStatusBar* statusBar, const SessionSettings& settings)
{
    if (!statusBar || statusBar->GetFieldsCount() <= static_cast<int>(StatusField::Environment))
        return;
    Write(statusBar, StatusField::Environment, wxString::FromUTF8(EnvironmentWord(settings)));
    auto* badge = dynamic_cast<EnvironmentBadge*>(statusBar->FindWindow("environmentBand"));
    if (!badge) {
        if (settings.environment == Environment::None)
            return;
        badge = new EnvironmentBadge(statusBar);
    }
    badge->Show(settings);
}

void ShowStatusTransaction(wxStatusBar* statusBar, bool open, long statements)
{
    Write(statusBar, StatusField::Transaction, TransactionText(open, statements));
}
