#pragma once

#include <memory>

#include <wx/fdrepdlg.h>
#include <wx/stc/stc.h>
#include <wx/timer.h>

#include "editor/statement_split.h"
#include "editor/text_file.h"

struct LanguageInfo;

// The SQL editor: editor pages, the result notebook's Text page, the query log.
// With runKeys, F5/F6/F7 run the selection, text or caret line through the
// RunTargets found among the parent windows, Ctrl+Enter runs the statement that
// holds the caret, Ctrl+F/Ctrl+H/F3 find and replace, and letters open keyword
// completion.
class CompletionNames;
class Connection;

class Edit : public wxStyledTextCtrl {
public:
    Edit(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
         bool runKeys);
    ~Edit() override;

    // Loads path (or fileName when path is empty) and picks the language from
    // its name. A file that cannot be read, or is no regular file, changes
    // nothing: false, with the reason in whyNot.
    bool LoadFile(const wxString& path, wxString* whyNot = nullptr);
    // Saves to fileName, asking for one first when it is empty.
    bool SaveFile();
    // Saves in the encoding the file was read in (asking before UTF-8 takes
    // its place); a failure is told in a "Save file" box.
    // Before writing over fileName that another program changed since this
    // page read or saved it, asks first; No writes nothing (false).
    bool SaveFile(const wxString& path);
    bool Modified();
    // The file the text was loaded from or saved to; empty for none.
    const wxString& FilePath() const { return fileName; }
    // Makes the page one without a file (New).
    void ForgetFile();

    // Whether fileName was changed on disk by another program since this page
    // read or saved it: asks whether to reload it (saying that unsaved changes
    // would be lost), once per change; says once that it is gone when it was
    // deleted or renamed away, and keeps the text. Only a stat unless the user
    // reloads. Nothing for a page without a file.
    void CheckFileOnDisk();
    // The same once the events in hand have run, if this page is shown then:
    // for page changes and the window's activation, which must not be held
    // up by a question box.
    void CheckFileOnDiskSoon();
    static wxString LanguageForFile(const wxString& fileName);
    bool ApplyLanguage(const wxString& name);
    // Colours the text, margins, caret, selection and marks with the palette
    // in use (CurrentPalette); called again when the appearance changes.
    void ApplyColours();

    // Statements. Positions are the control's own (bytes of its UTF-8 text).
    // The statement that holds the caret; invalid when the text has none.
    StatementSpan StatementAtCaret();
    // Runs the statement that holds the caret the way the run keys run a text
    // and marks it for a moment.
    void RunStatementAtCaret();
    // The one place the editor's keys, the Build items and Run Statement start
    // a run: on the current page's connection, through the RunTargets among the
    // parents. sentOffset is where sql starts in this editor's text (-1: not
    // from it); a statement that fails is then marked. False when there is
    // nothing to run on or the connection is busy.
    bool RunText(const wxString& sql, bool asText, int sentOffset = -1);
    // Marks [start, end) as the text that ran; the mark goes after a moment or
    // at the next edit.
    void MarkRanStatement(int start, int end);
    // Marks [start, end) as the statement that failed and puts the caret at its
    // start, or at line lineInStatement of it (1 for the line holding start;
    // 0 when unknown). The mark goes at the next edit or ClearFailureMark.
    void MarkFailedStatement(int start, int end, int lineInStatement);
    void ClearFailureMark();
    // Indicator numbers of the two marks, for IndicatorValueAt and friends.
    static constexpr int ranIndicator = 8;
    static constexpr int failureIndicator = 9;
    static constexpr int ranMarkMilliseconds = 600;

    // Find and replace. Opens the toolkit's find (or replace) dialog, filled
    // with the selection when it is one line.
    void ShowFindDialog(bool replace);
    // The next match of the last search (in its direction, or the other way
    // with reverse); opens the find dialog when nothing was searched yet.
    void FindAgain(bool reverse);
    wxFindReplaceDialog* GetFindDialog() const { return findDialog; }

    wxString fileName;
    const LanguageInfo* language = nullptr;
    // The encoding fileName was read in, and is written back in.
    wxFontEncoding fileEncoding = wxFONTENCODING_SYSTEM;
    // The file as this page last read or wrote it, and the name it was
    // stamped under: a fileName set otherwise is not compared.
    FileStamp fileStamp;
    wxString fileStampName;

private:
    void OnSize(wxSizeEvent& event);
    void OnMarginClick(wxStyledTextEvent& event);
    void OnCharAdded(wxStyledTextEvent& event);
    void OnModified(wxStyledTextEvent& event);
    void OnEditorKeyDown(wxKeyEvent& event);
    void OnRanMarkTimer(wxTimerEvent& event);
    void OnFindDialog(wxFindDialogEvent& event);

    void SetUpMarks();
    // fileName's stamp as this page just read or wrote it.
    void TakeFileStamp(const FileStamp& stamp, bool fromSave);
    bool HasFileStamp() const { return fileStamp.known && !fileName.empty() && fileStampName == fileName; }
    // Reads fileName again (Yes to the reload question), keeping the caret's
    // line and column; says why when it cannot.
    void ReloadFile();
    // The connection of this editor's page, null when it has none.
    Connection* PageConnection() const;
    // Completion's schema names, made on first use.
    CompletionNames& Names();
    // After "name.": closes an open list; with AutoComp on, that table's columns.
    void ShowColumnCompletion();
    std::unique_ptr<CompletionNames> completionNames;
    void ClearIndicator(int indicator);
    // Selects the next match of what from the selection on, wrapping around;
    // says so when there is none.
    bool FindMatch(const wxString& what, int flags);
    void ReplaceMatch(const wxString& what, const wxString& replacement, int flags);
    int ReplaceAll(const wxString& what, const wxString& replacement, int flags);
    void SayNotFound(const wxString& what);

    // The file on disk the user chose not to reload: not asked about again.
    FileStamp declinedStamp;
    // The stamp came from a save (else from reading): for the save question.
    bool stampFromSave = false;
    // The file's absence was told.
    bool fileGoneTold = false;
    bool fileCheckQueued = false;
    // A question about a file is on the screen (one at a time, for any page).
    static bool askingAboutFile;

    wxTimer ranMarkTimer;
    bool ranMarked = false;
    bool failureMarked = false;
    wxFindReplaceData findData{wxFR_DOWN};
    wxFindReplaceDialog* findDialog = nullptr;

    int lineNumberMargin = 0;
    int lineNumberWidth = 0;
    int foldingMargin = 2;
    int foldingWidth = 16;
    int dividerMargin = 1;

    wxDECLARE_EVENT_TABLE();
};
