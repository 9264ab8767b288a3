// The dialog editor's undo state: the dialog's whole template and the selected controls.
#pragma once

#include "shell/koUndoService.h"

#include <QByteArray>
#include <QList>

#include <functional>

class TDialogResourceItem;
class TResourceSymbol;
class TFrameAtelierDialog;

// A state: Int32 length of the template, the template as the dialog saves it; the names of the symbols
// its identifiers are bound to (the template holds only their numbers: Int32 count, then per identifier
// Int32 length and UTF-16, empty when unbound); Int32 count and a byte per control, 1 when its help ID is
// generated; the dialog's own name (its symbol's, empty when unbound, and its value); Int32 N and the N
// collection indices of the selected controls. The length comes first so that the rest is found whatever
// the template reader makes of the bytes (the state never leaves one run of the program).
void SaveDialogEditorState(TStream& Stream, TDialogResourceItem& Dialog, const QList<int>& Selection);
// The state without the selection: what tells whether the dialog changed. It ends with the dialog's own
// name (WriteItemName), so a rename is a step that its undo takes back.
QByteArray DialogEditorContent(TDialogResourceItem& Dialog);
// The dialog differs from the content Before in its name alone.
bool DialogRenamedOnly(TDialogResourceItem& Dialog, const QByteArray& Before);
// Loads the template into Dialog, binds its identifiers to the symbols of those names that the module
// still has (or that Missing makes again), gives it the name the state holds where Name says so, and
// answers the selection; indices outside the dialog are dropped.
QList<int> RestoreDialogEditorState(TStream& Stream, TDialogResourceItem& Dialog,
                                    const std::function<TResourceSymbol*(const QString&)>& Missing = {}, bool Name = false);

class TDialogEditorUndoProvider : public IUndoProvider {
public:
    explicit TDialogEditorUndoProvider(TFrameAtelierDialog* DialogEditor) : FDialogEditor(DialogEditor) {}
    void SaveState(TStream& Stream) override;
    void RestoreState(TStream& Stream) override;
    // The editor is going: the provider does nothing from now on.
    void Release() { FDialogEditor = nullptr; }

private:
    TFrameAtelierDialog* FDialogEditor;
};
