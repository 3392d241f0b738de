#include "workspace/workspace_keeper.h"

#include <algorithm>

#include <wx/stc/stc.h>

#include "editor/edit.h"
#include "editor/edit_notebook.h"

namespace {

bool SameLink(const TabLink& a, const TabLink& b)
{
    const SessionSettings &x = a.settings, &y = b.settings;
    return a.profile == b.profile && a.SameServer(b) && a.database == b.database && a.tlsMode == b.tlsMode &&
           a.tlsCa == b.tlsCa && a.group == b.group && x.environment == y.environment &&
           x.environmentColour == y.environmentColour && x.readOnly == y.readOnly &&
           x.guardUpdates == y.guardUpdates && x.safeUpdates == y.safeUpdates &&
           x.manualCommit == y.manualCommit && x.oneSession == y.oneSession;
}

bool SameState(const TabState& a, const TabState& b)
{
    return a.caption == b.caption && a.caret == b.caret && a.anchor == b.anchor && a.firstLine == b.firstLine &&
           a.xOffset == b.xOffset && a.filePath == b.filePath && a.modified == b.modified &&
           a.currentDatabase == b.currentDatabase && a.fileStamped == b.fileStamped && a.fileSize == b.fileSize &&
           a.fileModifiedSeconds == b.fileModifiedSeconds && a.fileModifiedNanoseconds == b.fileModifiedNanoseconds &&
           a.fileDevice == b.fileDevice && a.fileInode == b.fileInode && a.fileEncoding == b.fileEncoding &&
           SameLink(a.link, b.link);
}

}  // namespace

WorkspaceKeeper::WorkspaceKeeper(EditNotebook* notebook, std::unique_ptr<WorkspaceWriter> writer,
                                 LinkOfPage linkOf)
    : notebook(notebook), writer(std::move(writer)), linkOf(std::move(linkOf))
{
    TakeChanges();
    ticker.Start(periodMilliseconds);
}

WorkspaceKeeper::~WorkspaceKeeper()
{
    ticker.Stop();
    TakeChanges();
    // The writer writes what it was handed before its thread is joined.
    writer.reset();
}

WorkspaceKeeper::Kept& WorkspaceKeeper::KeptFor(Edit* editor)
{
    for (Kept& tab : kept)
        if (tab.editor.get() == editor)
            return tab;
    Kept tab;
    tab.editor = editor;
    tab.id = nextId++;
    editor->Bind(wxEVT_STC_MODIFIED, &WorkspaceKeeper::OnModified, this);
    kept.push_back(std::move(tab));
    return kept.back();
}

void WorkspaceKeeper::OnModified(wxStyledTextEvent& event)
{
    event.Skip();
    if (!(event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)))
        return;
    for (Kept& tab : kept)
        if (tab.editor.get() == event.GetEventObject())
            tab.textChanged = true;
}

void WorkspaceKeeper::TakeChanges()
{
    // Tabs whose editor is gone were closed.
    kept.erase(std::remove_if(kept.begin(), kept.end(), [](const Kept& tab) { return !tab.editor; }),
               kept.end());

    WorkspaceChange change;
    const std::vector<Edit*> editors = notebook->GetPageEditors();
    for (std::size_t page = 0; page < editors.size(); ++page) {
        Edit* editor = editors[page];
        if (!editor)
            continue;
        const int index = static_cast<int>(page);
        Kept& tab = KeptFor(editor);
        change.order.push_back(tab.id);
        TabState state;
        state.id = tab.id;
        state.caption = notebook->GetPageText(page).utf8_string();
        state.caret = editor->GetCurrentPos();
        state.anchor = editor->GetAnchor();
        state.firstLine = editor->GetFirstVisibleLine();
        state.xOffset = editor->GetXOffset();
        state.filePath = editor->fileName.utf8_string();
        state.modified = editor->GetModify();
        const FileStamp& stamp = editor->fileStamp;
        state.fileStamped = stamp.known && !editor->fileName.empty() && editor->fileStampName == editor->fileName;
        if (state.fileStamped) {
            state.fileSize = static_cast<long long>(stamp.size);
            state.fileModifiedSeconds = static_cast<long long>(stamp.modified.tv_sec);
            state.fileModifiedNanoseconds = static_cast<long long>(stamp.modified.tv_nsec);
            state.fileDevice = static_cast<long long>(stamp.device);
            state.fileInode = static_cast<long long>(stamp.inode);
        }
        state.fileEncoding = static_cast<int>(editor->fileEncoding);
        linkOf(index, state);
        if (!tab.textChanged && SameState(state, tab.last))
            continue;
        state.withText = tab.textChanged;
        tab.last = state;
        if (tab.textChanged) {
            // One copy of the text, straight from the control's own buffer.
            const int length = editor->GetLength();
            const char* bytes = editor->GetCharacterPointer();
            state.text.assign(bytes ? bytes : "", bytes ? static_cast<std::size_t>(length) : 0);
        }
        tab.textChanged = false;
        change.changed.push_back(std::move(state));
    }
    if (change.changed.empty() && change.order == lastOrder)
        return;
    lastOrder = change.order;
    writer->Hand(std::move(change));
}
