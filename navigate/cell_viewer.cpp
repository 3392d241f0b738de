#include "navigate/cell_viewer.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/grid.h>
#include <wx/mstream.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>

#include "db/active_conv.h"
#include "results/grid_editing.h"
#include "ui/palette.h"
#include "ui/window_ids.h"

namespace {

// Bytes put into the text pane at a time: each slice is a few milliseconds.
constexpr std::size_t sliceBytes = 256 << 10;

// Empties the text pane. Deleting megabytes of text line by line costs the
// window's thread a tenth of a second; a fresh document costs nothing, and
// the old one is freed whole.
void ClearText(wxStyledTextCtrl* text)
{
    if (text->GetLength() < (1 << 20)) {
        text->SetReadOnly(false);
        text->ClearAll();
        return;
    }
    void* fresh = text->CreateDocument();
    text->SetDocPointer(fresh);
    text->ReleaseDocument(fresh);
    // Settings a document keeps of its own.
    text->SetCodePage(wxSTC_CP_UTF8);
}

// The value as UTF-8 text, false when its bytes are no text of the set.
bool TextOf(const std::string& bytes, const wxMBConv& conv, std::string* utf8)
{
    utf8->clear();
    if (bytes.empty())
        return true;
    const wxString text(bytes.data(), conv, bytes.size());
    if (text.empty())
        return false;
    const wxScopedCharBuffer buffer = text.utf8_str();
    utf8->assign(buffer.data(), buffer.length());
    return true;
}

// Fits a picture into a pane, shrinking it only.
class PicturePane : public wxPanel {
public:
    PicturePane(wxWindow* parent, const wxImage* picture) : wxPanel(parent, wxID_ANY), picture(picture)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &PicturePane::OnPaint, this);
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            scaled = wxBitmap();
            Refresh();
            event.Skip();
        });
    }
    void PictureChanged()
    {
        scaled = wxBitmap();
        Refresh();
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        if (!picture->IsOk())
            return;
        const wxSize room = GetClientSize();
        if (room.x <= 0 || room.y <= 0)
            return;
        if (!scaled.IsOk()) {
            const double scale = std::min({1.0, double(room.x) / picture->GetWidth(),
                                           double(room.y) / picture->GetHeight()});
            const int w = std::max(1, int(picture->GetWidth() * scale));
            const int h = std::max(1, int(picture->GetHeight() * scale));
            scaled = wxBitmap(scale < 1.0 ? picture->Scale(w, h, wxIMAGE_QUALITY_HIGH) : *picture);
        }
        dc.DrawBitmap(scaled, (room.x - scaled.GetWidth()) / 2, (room.y - scaled.GetHeight()) / 2, true);
    }

    const wxImage* picture;
    wxBitmap scaled;
};

}  // namespace

// What the worker made of a value.
struct CellViewer::Laid {
    CellPresentation presentation;
    wxImage picture;
};

CellViewer::CellViewer(wxWindow* parent, wxWindowID id) : wxPanel(parent, id)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);

    auto* top = new wxBoxSizer(wxVERTICAL);
    summary = new wxStaticText(this, wxID_ANY, "No cell selected", wxDefaultPosition, wxDefaultSize,
                               wxST_ELLIPSIZE_END);
    top->Add(summary, 0, wxEXPAND | wxALL, 3);
    book = new wxSimplebook(this, wxID_ANY);
    text = new wxStyledTextCtrl(book, ID_CELL_VIEWER_TEXT);
    text->SetMarginWidth(1, 0);
    // The toolkit copies the text of every change into its change event:
    // megabytes put in or cleared would be converted on the window's thread
    // for an event nobody reads.
    text->SetModEventMask(0);
    text->SetUseHorizontalScrollBar(true);
    text->SetReadOnly(true);
    book->AddPage(text, "Text");
    picturePane = new PicturePane(book, &picture);
    book->AddPage(picturePane, "Picture");
    top->Add(book, 1, wxEXPAND);
    note = new wxStaticText(this, wxID_ANY, wxString());
    top->Add(note, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 3);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    setButton = new wxButton(this, ID_CELL_VIEWER_SET, "Set", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    setButton->SetToolTip("Put the text into the cell's pending changes");
    revertButton = new wxButton(this, ID_CELL_VIEWER_REVERT, "Revert", wxDefaultPosition, wxDefaultSize,
                                wxBU_EXACTFIT);
    revertButton->SetToolTip("Give up the text typed here");
    buttons->Add(setButton, 0, wxRIGHT, 3);
    buttons->Add(revertButton, 0);
    top->Add(buttons, 0, wxALL, 3);
    SetSizer(top);

    sliceTimer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { AppendSlice(generation); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetCell(); }, ID_CELL_VIEWER_SET);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Revert(); }, ID_CELL_VIEWER_REVERT);
    // After the control's event, not inside it: laying the buttons out
    // makes the control send events of its own, and the toolkit's list of
    // the control's handlers (from which it drops its idle handler as it
    // goes) must not be walked again from inside itself.
    auto typed = [this](wxStyledTextEvent& event) {
        CallAfter([this] { UpdateButtons(); });
        event.Skip();
    };
    text->Bind(wxEVT_STC_SAVEPOINTLEFT, typed);
    text->Bind(wxEVT_STC_SAVEPOINTREACHED, typed);
    ApplyColours();
    UpdateButtons();
}

CellViewer::~CellViewer()
{
    StopWork();
    for (std::thread& old : retired)
        old.join();
}

void CellViewer::StopWork()
{
    ++generation;
    sliceTimer.Stop();
    if (stop)
        *stop = true;
    // A worker still converting a large value is not waited for here: it
    // ends on its own (its answer is dropped) and is joined later.
    if (worker.joinable()) {
        retired.push_back(std::move(worker));
        retiredDone.push_back(done);
    }
    done.reset();
    for (std::size_t i = 0; i < retired.size();) {
        if (*retiredDone[i]) {
            retired[i].join();
            retired.erase(retired.begin() + static_cast<long>(i));
            retiredDone.erase(retiredDone.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    stop.reset();
    working = false;
    pendingText.clear();
    pendingAt = 0;
}

void CellViewer::ApplyColours()
{
    const Palette& palette = CurrentPalette();
    const wxFont mono(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
    text->StyleSetFont(wxSTC_STYLE_DEFAULT, mono);
    text->StyleSetBackground(wxSTC_STYLE_DEFAULT, palette.editorBackground);
    text->StyleSetForeground(wxSTC_STYLE_DEFAULT, palette.editorText);
    text->StyleClearAll();
    text->SetCaretForeground(palette.caret);
    text->SetSelBackground(true, palette.selectionBackground);
    // JSON's parts; the text and hex dump stay in the default style.
    struct Colour {
        int style;
        const char* light;
        const char* dark;
    };
    const Colour colours[] = {
        {wxSTC_JSON_NUMBER, "#0B6E4F", "#8FD694"},   {wxSTC_JSON_STRING, "#A31515", "#E8A97B"},
        {wxSTC_JSON_PROPERTYNAME, "#1F3FA3", "#8CB8FF"}, {wxSTC_JSON_KEYWORD, "#7A1FA2", "#D6A5F0"},
        {wxSTC_JSON_OPERATOR, "#555555", "#B8B8B8"},  {wxSTC_JSON_ESCAPESEQUENCE, "#A35A00", "#F0C674"},
    };
    for (const Colour& colour : colours)
        text->StyleSetForeground(colour.style, wxColour(palette.dark ? colour.dark : colour.light));
    text->SetKeyWords(0, "true false null");
    picturePane->SetBackgroundColour(palette.editorBackground);
    ColourNote(note, !note->GetLabel().empty() && note->GetForegroundColour() != GetForegroundColour());
    Refresh();
}

void CellViewer::Follow(wxGrid* newGrid, int row, int col)
{
    if (haveCell && grid && text->IsModified())
        CommitTyped();
    grid = newGrid;
    haveCell = newGrid && ReadGridCell(newGrid, row, col, &cell);
    Start();
}

void CellViewer::FollowLater(wxGrid* newGrid, int row, int col)
{
    followPending = true;
    wxWeakRef<wxGrid> later(newGrid);
    CallAfter([this, later, row, col] {
        followPending = false;
        Follow(later.get(), row, col);
    });
}

void CellViewer::Refresh()
{
    if (grid && haveCell)
        haveCell = ReadGridCell(grid.get(), cell.row, cell.col, &cell);
    else
        haveCell = false;
    Start();
}

void CellViewer::Start()
{
    StopWork();
    ShowNote(wxString(), false);
    picture = wxImage();
    static_cast<PicturePane*>(picturePane)->PictureChanged();
    ClearText(text);
    text->SetReadOnly(true);
    text->SetSavePoint();
    if (!haveCell) {
        shown = CellPresentation();
        summary->SetLabel(grid ? "No cell selected" : "Select a cell of a result grid or a data page");
        book->SetSelection(0);
        UpdateButtons();
        return;
    }
    summary->SetLabel(cell.columnName + ": reading...");
    working = true;
    stop = std::make_shared<std::atomic<bool>>(false);
    const unsigned long mine = generation;
    std::shared_ptr<wxMBConv> conv(cell.conv ? cell.conv->Clone() : ActiveConv().Clone());
    done = std::make_shared<std::atomic<bool>>(false);
    worker = std::thread([this, mine, flag = stop, ended = done, conv, value = cell.value, binary = cell.binary] {
        struct Ended {
            std::shared_ptr<std::atomic<bool>> flag;
            ~Ended() { *flag = true; }
        } mark{ended};
        auto laid = std::make_shared<Laid>();
        std::string utf8;
        const bool isText = !binary && !value.null && TextOf(value.bytes, *conv, &utf8);
        laid->presentation = PresentCell(value.null, value.bytes, utf8, binary || !isText, flag.get());
        if (laid->presentation.shape == CellShape::Image) {
            wxMemoryInputStream stream(value.bytes.data(), value.bytes.size());
            wxLogNull quiet;  // a damaged picture is reported below, not in a box
            laid->picture.LoadFile(stream);
        }
        if (*flag)
            return;
        CallAfter([this, mine, laid] {
            if (mine != generation)
                return;
            if (worker.joinable())
                worker.join();
            done.reset();
            working = false;
            stop.reset();
            Show(laid);
        });
    });
}

void CellViewer::Show(std::shared_ptr<Laid> laid)
{
    shown = std::move(laid->presentation);
    summary->SetLabel(cell.columnName + ": " + wxString::FromUTF8(shown.summary));
    if (shown.shape == CellShape::Image) {
        picture = std::move(laid->picture);
        if (!picture.IsOk()) {
            // Announced as a picture but not one: its bytes, then.
            shown.shape = CellShape::Binary;
            shown.text = HexDumpText(cell.value.bytes, hexLimit);
            ShowNote("The " + wxString(shown.imageFormat) + " picture cannot be read; its bytes are shown.", true);
        } else {
            summary->SetLabel(summary->GetLabel() +
                              wxString::Format(", %d x %d", picture.GetWidth(), picture.GetHeight()));
            static_cast<PicturePane*>(picturePane)->PictureChanged();
            book->SetSelection(1);
            UpdateButtons();
            return;
        }
    }
    book->SetSelection(0);
    text->SetLexer(shown.shape == CellShape::Json ? wxSTC_LEX_JSON : wxSTC_LEX_NULL);
    // Laid-out JSON has short lines of its own; wrapping them would only
    // have the control lay out megabytes in the background.
    text->SetWrapMode(shown.shape == CellShape::Text || shown.shape == CellShape::Null ? wxSTC_WRAP_WORD
                                                                                         : wxSTC_WRAP_NONE);
    text->SetViewWhiteSpace(wxSTC_WS_INVISIBLE);
    text->StyleSetItalic(wxSTC_STYLE_DEFAULT, shown.shape == CellShape::Null);
    text->StyleSetItalic(0, shown.shape == CellShape::Null);
    pendingText = std::move(shown.text);
    shown.text.clear();
    pendingAt = 0;
    // Room for the whole text at once: growing the control's buffer slice
    // by slice would copy what it holds again and again.
    if (pendingText.size() > sliceBytes)
        text->Allocate(static_cast<int>(pendingText.size() + 1));
    AppendSlice(generation);
}

void CellViewer::AppendSlice(unsigned long mine)
{
    if (mine != generation)
        return;
    const std::size_t count = std::min(sliceBytes, pendingText.size() - pendingAt);
    text->SetReadOnly(false);
    if (count > 0)
        text->AppendTextRaw(pendingText.data() + pendingAt, static_cast<int>(count));
    pendingAt += count;
    if (pendingAt < pendingText.size()) {
        text->SetReadOnly(true);
        // By a timer, not a queued call: the toolkit runs queued calls one
        // after the other without a turn for anything else in between.
        sliceTimer.StartOnce(1);
        return;
    }
    pendingText.clear();
    pendingText.shrink_to_fit();
    pendingAt = 0;
    text->EmptyUndoBuffer();
    text->SetSavePoint();
    text->GotoPos(0);
    text->SetReadOnly(!Editing());
    UpdateButtons();
}

bool CellViewer::Editing() const
{
    return haveCell && cell.writable && grid && shown.whole &&
           (shown.shape == CellShape::Text || shown.shape == CellShape::Json);
}

void CellViewer::UpdateButtons()
{
    const bool typed = Editing() && Ready() && text->IsModified();
    setButton->Show(Editing());
    revertButton->Show(Editing());
    setButton->Enable(typed);
    revertButton->Enable(typed);
    Layout();
}

void CellViewer::ShowNote(const wxString& line, bool error)
{
    note->SetLabel(line);
    ColourNote(note, error);
}

wxString CellViewer::Summary() const
{
    return summary->GetLabel();
}

wxString CellViewer::Note() const
{
    return note->GetLabel();
}

bool CellViewer::CommitTyped()
{
    if (!Editing() || !Ready())
        return false;
    const wxString typed = text->GetText();
    if (shown.shape == CellShape::Json) {
        std::string laidOut;
        const wxScopedCharBuffer utf8 = typed.utf8_str();
        if (!PrettyJson(std::string_view(utf8.data(), utf8.length()), &laidOut)) {
            ShowNote("The value is not taken: it is not valid JSON.", true);
            return false;
        }
    }
    wxString why;
    if (!WriteGridCellText(grid.get(), cell.row, cell.col, typed, &why)) {
        ShowNote("The value is not taken: " + why, true);
        return false;
    }
    ShowNote(wxString(), false);
    text->SetSavePoint();
    UpdateButtons();
    return true;
}

bool CellViewer::SetCell()
{
    if (!CommitTyped())
        return false;
    // The cell as the grid holds it now.
    Refresh();
    return true;
}

void CellViewer::Revert()
{
    Refresh();
}
