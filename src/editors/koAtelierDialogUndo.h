// The dialog editor's undo state: the dialog's whole template and the selected controls.
#pragma once

#include "shell/koUndoService.h"

#include <QList>

class TDialogResourceItem;
class TFrameAtelierDialog;

// A state: Int32 length of the template, the template as the dialog saves it, Int32 N and the N
// collection indices of the selected controls. The length comes first so that the selection is found
// whatever the template reader makes of the bytes (the state never leaves one run of the program).
void SaveDialogEditorState(TStream& Stream, TDialogResourceItem& Dialog, const QList<int>& Selection);
// Loads the template into Dialog and answers the selection; indices outside the dialog are dropped.
QList<int> RestoreDialogEditorState(TStream& Stream, TDialogResourceItem& Dialog);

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
