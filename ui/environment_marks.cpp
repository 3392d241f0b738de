#include "ui/environment_marks.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>

#include "db/connection.h"
#include "editor/edit_notebook.h"
#include "ui/environment_colours.h"
#include "ui/palette.h"
#include "ui/status_fields.h"
#include "ui/window_ids.h"

namespace {

// Room around the marks' texts, and between them and the caption.
constexpr int markPadding = 4;
constexpr int markGap = 6;
const char* const wordSeparator = ": ";

wxString WordOf(const SessionSettings& settings)
{
    return wxString::FromUTF8(EnvironmentWord(settings));
}

}  // namespace

TabMark TabMarkOf(const Connection* connection)
{
    TabMark mark;
    if (!connection)
        return mark;
    mark.settings = connection->Params().settings;
    mark.transactionOpen = connection->TransactionOpen();
    mark.statements = connection->TransactionStatements();
    return mark;
}

wxString TransactionText(bool open, long statements)
{
    if (!open)
        return wxString();
    if (statements < 0)
        return "Transaction open";
    return wxString::Format("Transaction open (%ld %s)", statements, statements == 1 ? "statement" : "statements");
}

EnvironmentTabArt::EnvironmentTabArt(Lookup lookup) : lookup(std::move(lookup)) {}

wxAuiTabArt* EnvironmentTabArt::Clone()
{
    return new EnvironmentTabArt(*this);
}

int EnvironmentTabArt::MarksWidth(wxDC& dc, const TabMark& mark) const
{
    int width = 0;
    const wxString word = WordOf(mark.settings);
    if (!word.empty())
        width += markGap + dc.GetTextExtent(word).x + 2 * markPadding;
    const wxString transaction = TransactionText(mark.transactionOpen, mark.statements);
    if (!transaction.empty())
        width += markGap + dc.GetTextExtent(transaction).x + 2 * markPadding;
    return width;
}

wxSize EnvironmentTabArt::GetTabSize(wxDC& dc, wxWindow* wnd, const wxString& caption, const wxBitmapBundle& bitmap,
                                     bool active, int closeButtonState, int* xExtent)
{
    wxSize size = wxAuiGenericTabArt::GetTabSize(dc, wnd, caption, bitmap, active, closeButtonState, xExtent);
    if (!lookup)
        return size;
    dc.SetFont(m_measuringFont);
    const int extra = MarksWidth(dc, lookup(nullptr, caption));
    size.x += extra;
    if (xExtent)
        *xExtent += extra;
    return size;
}

void EnvironmentTabArt::DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& inRect,
                                int closeButtonState, wxRect* outTabRect, wxRect* outButtonRect, int* xExtent)
{
    // The toolkit sizes the tab through GetTabSize above, so the room for the
    // marks is left between the caption and the close button.
    wxAuiGenericTabArt::DrawTab(dc, wnd, page, inRect, closeButtonState, outTabRect, outButtonRect, xExtent);
    if (!lookup)
        return;
    const TabMark mark = lookup(page.window, page.caption);
    const wxString word = WordOf(mark.settings);
    const wxString transaction = TransactionText(mark.transactionOpen, mark.statements);
    if (word.empty() && transaction.empty())
        return;
    const wxRect tab = *outTabRect;
    const bool hasButton = closeButtonState != wxAUI_BUTTON_STATE_HIDDEN && outButtonRect &&
                           outButtonRect->width > 0;
    int right = hasButton ? outButtonRect->x - 2 : tab.GetRight() - markPadding;
    dc.SetFont(m_measuringFont);
    const int textHeight = dc.GetTextExtent("Ag").y;
    const int top = tab.y + std::max(2, (tab.height - textHeight - 4) / 2 + 1);
    const int height = std::min(tab.height - 3, textHeight + 4);
    dc.SetClippingRegion(tab);
    const wxColour tabColour = TabColour(page.active);
    if (!transaction.empty()) {
        const int width = dc.GetTextExtent(transaction).x + 2 * markPadding;
        const wxRect box(right - width, top, width, height);
        // Framed in the text colour: the word says it, the frame sets it apart.
        const wxColour text = ContrastRatio(*wxBLACK, tabColour) >= ContrastRatio(*wxWHITE, tabColour) ? *wxBLACK
                                                                                                       : *wxWHITE;
        dc.SetPen(wxPen(text));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(box);
        dc.SetTextForeground(text);
        dc.DrawText(transaction, box.x + markPadding, box.y + (box.height - textHeight) / 2);
        right = box.x - markGap;
    }
    if (!word.empty()) {
        const EnvironmentBand band = EnvironmentBandOn(mark.settings, tabColour);
        const int width = dc.GetTextExtent(word).x + 2 * markPadding;
        const wxRect box(right - width, top, width, height);
        dc.SetPen(wxPen(band.band));
        dc.SetBrush(wxBrush(band.band));
        dc.DrawRectangle(box);
        dc.SetTextForeground(band.text);
        dc.DrawText(word, box.x + markPadding, box.y + (box.height - textHeight) / 2);
    }
    dc.DestroyClippingRegion();
}

wxString UnmarkedServerLabel(const wxString& label)
{
    for (Environment environment : {Environment::Development, Environment::Staging, Environment::Production}) {
        const wxString prefix = wxString::FromUTF8(EnvironmentWord(environment)) + wordSeparator;
        if (label.StartsWith(prefix))
            return label.Mid(prefix.length());
    }
    return label;
}

void MarkServerNodes(wxTreeCtrl* tree, const std::function<const Connection*(wxTreeItemId server)>& connectionOf)
{
    const wxTreeItemId root = tree->GetRootItem();
    if (!root.IsOk())
        return;
    const wxColour background = tree->GetBackgroundColour();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId server = tree->GetFirstChild(root, cookie); server.IsOk();
         server = tree->GetNextChild(root, cookie)) {
        const Connection* connection = connectionOf(server);
        if (!connection)
            continue;
        const SessionSettings settings = connection->Params().settings;
        const wxString label = UnmarkedServerLabel(tree->GetItemText(server));
        const wxString word = WordOf(settings);
        if (word.empty()) {
            tree->SetItemText(server, label);
            tree->SetItemBackgroundColour(server, wxNullColour);
            tree->SetItemTextColour(server, wxNullColour);
            continue;
        }
        const EnvironmentBand band = EnvironmentBandOn(settings, background);
        tree->SetItemText(server, word + wordSeparator + label);
        tree->SetItemBackgroundColour(server, band.band);
        tree->SetItemTextColour(server, band.text);
    }
}

void ShowTransactionState(const Connection* connection, wxStatusBar* statusBar)
{
    if (!connection || !statusBar)
        return;
    wxWindow* top = wxGetTopLevelParent(statusBar);
    auto* notebook = top ? dynamic_cast<EditNotebook*>(top->FindWindow(ID_EDIT_NOTEBOOK)) : nullptr;
    if (!notebook || notebook->CurrentConnection() == connection)
        ShowStatusTransaction(statusBar, connection->TransactionOpen(), connection->TransactionStatements());
    if (notebook)
        notebook->Refresh();
}

wxString TitleNamingConnection(const wxString& title, const Connection& connection)
{
    return title + ": " + wxString::FromUTF8(ConnectionInQuestions(connection.Params().settings, connection.Name()));
}
