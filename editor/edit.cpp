#include "editor/edit.h"

#include "editor/completion_names.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "editor/editor_defaults.h"
#include "editor/language_lookup.h"
#include "editor/language_table.h"
#include "editor/style_table.h"
#include "editor/text_file.h"
#include "ui/file_dialogs.h"
#include "ui/palette.h"
#include "ui/safe_file_writer.h"

namespace {

wxFont EditorFont(int pointSize, const wxString& face)
{
    return wxFont(pointSize, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                  face);
}

struct FoldProperty {
    const char* name;
    int flag;
};
// Pairs a lexer property with its bit in the language's folds value. ApplyLanguage writes the
// whole table, "1" or "0", so that no setting is left over from the language before.
const FoldProperty foldProperties[] = {
    {"fold.comment", FOLD_COMMENT},
    {"fold.compact", FOLD_COMPACT},
    {"fold.preprocessor", FOLD_PREPROCESSOR},
    {"fold.html", FOLD_HTML},
    {"fold.html.preprocessor", FOLD_HTML_PREPROCESSOR},
    {"fold.comment.python", FOLD_COMMENT_PYTHON},
    {"fold.quotes.python", FOLD_QUOTES_PYTHON},
};

}  // namespace

wxBEGIN_EVENT_TABLE(Edit, wxStyledTextCtrl)
    EVT_SIZE(Edit::OnSize)
    EVT_STC_MARGINCLICK(wxID_ANY, Edit::OnMarginClick)
    EVT_STC_CHARADDED(wxID_ANY, Edit::OnCharAdded)
    EVT_STC_MODIFIED(wxID_ANY, Edit::OnModified)
wxEND_EVENT_TABLE()

Edit::Edit(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
           bool runKeys)
    : wxStyledTextCtrl(parent, id, position, size, style)
{
    SetViewEOL(editorDefaults.showLineEnds);
    SetIndentationGuides(editorDefaults.indentationGuides);
    SetEdgeMode(editorDefaults.longLineMarker ? wxSTC_EDGE_LINE : wxSTC_EDGE_NONE);
    SetViewWhiteSpace(editorDefaults.whiteSpace ? wxSTC_WS_VISIBLEALWAYS : wxSTC_WS_INVISIBLE);
    SetOvertype(editorDefaults.overtype);
    SetReadOnly(editorDefaults.readOnly);
    SetWrapMode(editorDefaults.wordWrap ? wxSTC_WRAP_WORD : wxSTC_WRAP_NONE);

    StyleSetFont(wxSTC_STYLE_DEFAULT, EditorFont(10, wxString()));
    StyleSetForeground(wxSTC_STYLE_DEFAULT, CurrentPalette().editorText);
    StyleSetBackground(wxSTC_STYLE_DEFAULT, CurrentPalette().editorBackground);

    ApplyLanguage(wxGetTranslation("<default>"));

    SetVisiblePolicy(wxSTC_VISIBLE_STRICT | wxSTC_VISIBLE_SLOP, 1);
    SetXCaretPolicy(wxSTC_CARET_EVEN | wxSTC_CARET_STRICT | wxSTC_CARET_SLOP, 1);
    SetYCaretPolicy(wxSTC_CARET_EVEN | wxSTC_CARET_STRICT | wxSTC_CARET_SLOP, 1);

    MarkerDefine(wxSTC_MARKNUM_FOLDER, wxSTC_MARK_DOTDOTDOT);
    MarkerDefine(wxSTC_MARKNUM_FOLDEROPEN, wxSTC_MARK_ARROWDOWN);
    MarkerDefine(wxSTC_MARKNUM_FOLDERSUB, wxSTC_MARK_EMPTY);
    MarkerDefine(wxSTC_MARKNUM_FOLDEREND, wxSTC_MARK_DOTDOTDOT);
    MarkerDefine(wxSTC_MARKNUM_FOLDEROPENMID, wxSTC_MARK_ARROWDOWN);
    MarkerDefine(wxSTC_MARKNUM_FOLDERMIDTAIL, wxSTC_MARK_EMPTY);
    MarkerDefine(wxSTC_MARKNUM_FOLDERTAIL, wxSTC_MARK_EMPTY);

    lineNumberWidth = TextWidth(wxSTC_STYLE_LINENUMBER, "_999999");
    foldingWidth = 16;

    CmdKeyClear(wxSTC_KEY_TAB, 0);
    // The window's keys for tabs reach the menus, not the editor's own
    // commands (Ctrl+T transposes lines, Ctrl+Shift+T copies one).
    CmdKeyClear('T', wxSTC_KEYMOD_CTRL);
    CmdKeyClear('T', wxSTC_KEYMOD_CTRL | wxSTC_KEYMOD_SHIFT);
    CmdKeyClear('W', wxSTC_KEYMOD_CTRL);
    CmdKeyClear(wxSTC_KEY_PRIOR, wxSTC_KEYMOD_CTRL);
    CmdKeyClear(wxSTC_KEY_NEXT, wxSTC_KEYMOD_CTRL);

    SetLayoutCache(wxSTC_CACHE_PAGE);
    SetTabWidth(4);
    SetTabIndents(true);
    SetUseTabs(true);

    // Every new editor starts as an SQL editor; this also turns tabs off again.
    ApplyLanguage(LanguageForFile(".sql"));

    if (runKeys)
        Bind(wxEVT_KEY_DOWN, &Edit::OnEditorKeyDown, this);

    SetUpMarks();
    ranMarkTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &Edit::OnRanMarkTimer, this, ranMarkTimer.GetId());

    SetFocus();

    AutoCompSetAutoHide(false);
    AutoCompSetIgnoreCase(true);
    AutoCompStops(" ");
}

Edit::~Edit()
{
    // The find dialog belongs to the frame; without its editor it has no use.
    if (findDialog)
        findDialog->Destroy();
}

wxString Edit::LanguageForFile(const wxString& name)
{
    return LanguageNameForFile(name);
}

// The order matters: StyleClearAll overwrites every style, so it runs before any font is set, and
// ApplyColours runs last because it reads the language field assigned here. An unknown name
// returns false and leaves the lexer and the language field as they were.
bool Edit::ApplyLanguage(const wxString& name)
{
    StyleClearAll();
    const LanguageInfo* entry = FindLanguage(name);
    if (!entry)
        return false;
    SetLexer(entry->lexer);
    language = entry;

    SetMarginType(lineNumberMargin, wxSTC_MARGIN_NUMBER);
    SetMarginWidth(lineNumberMargin, 0);

    // Goes past the 32 language slots up to the calltip style, so that line numbers, braces and
    // the like get the base font too. The highlighting below then replaces the font of the slots
    // the language uses.
    for (int style = 0; style <= wxSTC_STYLE_CALLTIP; ++style)
        StyleSetFont(style, EditorFont(10, wxString()));

    if (editorDefaults.syntaxHighlighting) {
        // Counts only the slots that bring words, not all slots: if slots 3 and 7 are the ones
        // with words, they fill keyword sets 0 and 1.
        int keywordSet = 0;
        for (int slot = 0; slot < 32; ++slot) {
            const LanguageStyle& languageStyle = entry->styles[slot];
            if (languageStyle.type < 0 || languageStyle.type >= STYLE_TYPE_COUNT)
                continue;
            const StyleInfo& look = StyleTable[languageStyle.type];
            // The colours come from the palette (ApplyColours, below).
            StyleSetFont(slot, EditorFont(look.fontSize, look.fontName));
            StyleSetBold(slot, (look.fontStyle & STYLE_FLAG_BOLD) != 0);
            StyleSetItalic(slot, (look.fontStyle & STYLE_FLAG_ITALIC) != 0);
            StyleSetUnderline(slot, (look.fontStyle & STYLE_FLAG_UNDERLINE) != 0);
            StyleSetVisible(slot, (look.fontStyle & STYLE_FLAG_HIDDEN) == 0);
            StyleSetCase(slot, look.letterCase);
            if (languageStyle.words)
                SetKeyWords(keywordSet++, languageStyle.words);
        }
    }

    SetMarginType(dividerMargin, wxSTC_MARGIN_SYMBOL);
    SetMarginWidth(dividerMargin, 0);
    SetMarginSensitive(dividerMargin, false);

    SetMarginType(foldingMargin, wxSTC_MARGIN_SYMBOL);
    SetMarginMask(foldingMargin, wxSTC_MASK_FOLDERS);
    SetMarginWidth(foldingMargin, 0);
    SetMarginSensitive(foldingMargin, false);
    // A margin of width 0 is hidden, so the folding margin appears only when folding is wanted and
    // the language has at least one fold flag. The "fold" property is the lexer's main switch; the
    // table's properties refine it.
    if (editorDefaults.folding) {
        const bool folds = entry->folds != 0;
        SetMarginWidth(foldingMargin, folds ? foldingWidth : 0);
        SetMarginSensitive(foldingMargin, folds);
        SetProperty("fold", folds ? "1" : "0");
        for (const FoldProperty& property : foldProperties)
            SetProperty(property.name, (entry->folds & property.flag) ? "1" : "0");
    }
    SetFoldFlags(wxSTC_FOLDFLAG_LINEBEFORE_CONTRACTED | wxSTC_FOLDFLAG_LINEAFTER_CONTRACTED);

    SetTabWidth(4);
    SetUseTabs(false);
    SetTabIndents(true);
    SetBackSpaceUnIndents(true);
    // An indent of 0 makes Scintilla use the tab width, so a level is 4 columns wide in that case.
    SetIndent(editorDefaults.indentation ? INDENT_SIZE : 0);

    SetViewEOL(editorDefaults.showLineEnds);
    SetIndentationGuides(editorDefaults.indentationGuides);
    SetEdgeColumn(EDGE_COLUMN);
    SetEdgeMode(editorDefaults.longLineMarker ? wxSTC_EDGE_LINE : wxSTC_EDGE_NONE);
    SetViewWhiteSpace(editorDefaults.whiteSpace ? wxSTC_WS_VISIBLEALWAYS : wxSTC_WS_INVISIBLE);
    SetOvertype(editorDefaults.overtype);
    SetReadOnly(editorDefaults.readOnly);
    SetWrapMode(editorDefaults.wordWrap ? wxSTC_WRAP_WORD : wxSTC_WRAP_NONE);
    ApplyColours();
    return true;
}

void Edit::OnSize(wxSizeEvent& event)
{
    // The scroll range follows the window and not the longest line: a client width of 800 with
    // folding on and line numbers off gives 816.
    const int width = GetClientSize().x + (editorDefaults.lineNumbers ? lineNumberWidth : 0) +
                      (editorDefaults.folding ? foldingWidth : 0);
    if (width > 0)
        SetScrollWidth(width);
    // Lets the control's own size handling run as well.
    event.Skip();
}

void Edit::OnMarginClick(wxStyledTextEvent& event)
{
    if (event.GetMargin() != foldingMargin)
        return;
    const int line = LineFromPosition(event.GetPosition());
    // Only a line that starts a fold carries the header flag; a click beside any other line does
    // nothing.
    if (GetFoldLevel(line) & wxSTC_FOLDLEVELHEADERFLAG)
        ToggleFold(line);
}

void Edit::OnCharAdded(wxStyledTextEvent& event)
{
    if (event.GetKey() == '.') {
        ShowColumnCompletion();
        return;
    }
    if (event.GetKey() != '\n')
        return;
    const int line = GetCurrentLine();
    if (line <= 0)
        return;
    // The new line takes over the indentation of the line above: after a line indented by 8
    // columns it starts with 8, and the caret is moved behind them. The first line has none above
    // it, hence the test before.
    const int indent = GetLineIndentation(line - 1);
    if (indent == 0)
        return;
    SetLineIndentation(line, indent);
    GotoPos(GetLineIndentPosition(line));
}

bool Edit::LoadFile(const wxString& path, wxString* whyNot)
{
    // The whole file is read before anything changes: on failure the page
    // keeps its text, file name and undo history.
    const wxString name = path.empty() ? fileName : path;
    std::string bytes;
    wxString reason;
    FileStamp stamp;
    if (!ReadTextFile(name, bytes, reason, &stamp)) {
        if (whyNot)
            *whyNot = reason;
        return false;
    }
    wxString text;
    fileEncoding = DecodeText(bytes, text);
    fileName = name;
    TakeFileStamp(stamp, false);

    // Line ends typed later follow those of the file's first line.
    const size_t lineEnd = text.find_first_of("\r\n");
    if (lineEnd != wxString::npos) {
        if (text[lineEnd] == '\n')
            SetEOLMode(wxSTC_EOL_LF);
        else if (lineEnd + 1 < text.length() && text[lineEnd + 1] == '\n')
            SetEOLMode(wxSTC_EOL_CRLF);
        else
            SetEOLMode(wxSTC_EOL_CR);
    }
    SetText(text);
    EmptyUndoBuffer();
    SetSavePoint();
    ApplyLanguage(LanguageForFile(wxFileName(fileName).GetFullName()));
    return true;
}

bool Edit::SaveFile()
{
    if (!Modified())
        return true;
    if (fileName.empty()) {
        const FileChoice choice = AskFileToSave(this, "Save file", "Any file (*)|*");
        if (!choice.Chosen())
            return false;
        fileName = choice.path;
        // A page without a file holds new text: it goes out in the system's encoding.
        fileEncoding = wxFONTENCODING_SYSTEM;
    }
    return SaveFile(fileName);
}

bool Edit::SaveFile(const wxString& path)
{
    if (!Modified())
        return true;
    // Another program's newer file is never written over without asking.
    if (path == fileName && HasFileStamp()) {
        bool present = false;
        const FileStamp onDisk = StampOfFile(path, present);
        if (present && onDisk != fileStamp &&
            wxMessageBox(wxString::Format("\"%s\" was changed on disk since it was %s. Overwrite it?", path,
                                          stampFromSave ? "last saved" : "read"),
                         "Save file", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, nullptr) != wxYES)
            return false;
    }
    // Written back in the encoding the file was read in; text that encoding
    // cannot hold is saved as UTF-8 only when the user agrees.
    const wxString text = GetText();
    wxFontEncoding encoding = fileEncoding;
    std::string bytes;
    if (!EncodeText(text, encoding, bytes)) {
        const int answer = wxMessageBox(
            wxString::Format("The text holds characters that %s, the encoding of \"%s\", cannot "
                             "hold. Save it as UTF-8?",
                             EncodingName(encoding), path),
            "Save file", wxYES_NO | wxICON_QUESTION, nullptr);
        if (answer != wxYES)
            return false;
        encoding = wxFONTENCODING_UTF8;
        EncodeText(text, encoding, bytes);
    }
    const wxString failure = WriteFileSafely(path, bytes);
    if (!failure.empty()) {
        wxMessageBox(wxString::Format("\"%s\" could not be saved: %s.", path, failure), "Save file",
                     wxOK | wxICON_EXCLAMATION, nullptr);
        return false;
    }
    fileEncoding = encoding;
    SetSavePoint();
    if (path == fileName) {
        bool present = false;
        const FileStamp written = StampOfFile(path, present);
        TakeFileStamp(written, true);
    }
    return true;
}

bool Edit::Modified()
{
    // A read-only page counts as unmodified, so both forms of SaveFile return true for it without
    // writing.
    return GetModify() && !GetReadOnly();
}
