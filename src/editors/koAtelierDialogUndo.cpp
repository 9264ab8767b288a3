#include "koAtelierDialogUndo.h"

#include "editors/koAtelierDialog.h"
#include "editors/koAtelierDialogClipboard.h"
#include "editors/koDialogForm.h"
#include "kinds/koResourceItemDialog.h"
#include "platform/Exceptions.h"
#include "platform/UpdateGuard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void SaveDialogEditorState(TStream& Stream, TDialogResourceItem& Dialog, const QList<int>& Selection)
{
    TMemoryStream data;
    Dialog.SaveToStream(data);
    Stream.WriteDWord(uint32_t(data.Size()));
    Stream.WriteBuffer(data.Memory(), data.Size());
    Stream.WriteDWord(uint32_t(Selection.size()));
    for (int index : Selection) Stream.WriteDWord(uint32_t(index));
}

QList<int> RestoreDialogEditorState(TStream& Stream, TDialogResourceItem& Dialog)
{
    const int64_t size = Stream.ReadCount(1);
    TMemoryStream data;
    data.CopyFrom(Stream, size);
    data.SetPosition(0);
    Dialog.LoadFromStream(data, size);
    QList<int> selection;
    const int64_t count = Stream.ReadCount(4);
    for (int64_t i = 0; i < count; ++i) {
        const int index = int32_t(Stream.ReadDWord());
        if (index >= 0 && index < Dialog.Items()->Count()) selection << index;
    }
    return selection;
}

void TDialogEditorUndoProvider::SaveState(TStream& Stream)
{
    if (!FDialogEditor || !FDialogEditor->FResourceItem) return;
    QList<int> selection;
    QList<QObject*> list;
    FDialogEditor->FDialogDesigner->GetSelections(list);
    for (QObject* c : list)
        if (auto* control = qobject_cast<TDialogDesignerControl*>(c); control && control->Item())
            selection << control->Item()->Index();
    SaveDialogEditorState(Stream, *FDialogEditor->FResourceItem, selection);
}

void TDialogEditorUndoProvider::RestoreState(TStream& Stream)
{
    TFrameAtelierDialog* editor = FDialogEditor;
    if (!editor || !editor->FResourceItem) return;
    ++editor->FLockUpdate;
    TFinally unlock([editor] { --editor->FLockUpdate; });
    if (IAtelierPropertyInspector* inspector = GetItemPropertyInspector(editor->FResourceItem))
        inspector->RemoveInstance(nullptr);
    // The designer controls point to the controls the load replaces.
    editor->FreeDesignerControls();
    const QList<int> selection = RestoreDialogEditorState(Stream, *editor->FResourceItem);
    editor->FSaveSelection.clear();
    for (int index : selection) editor->FSaveSelection << editor->FResourceItem->Items()->Items(index);
}

// ---------------------------------------------------------------------------------------------------
// Change batches

void TFrameAtelierDialog::BeginItemUpdate()
{
    if (FUpdateCount++ == 0 && FLockUpdate == 0 && FResourceItem) FResourceItem->BeginUpdate();
}

void TFrameAtelierDialog::EndItemUpdate(const QString& Action)
{
    ATELIER_ASSERT(FUpdateCount > 0);
    if (--FUpdateCount != 0 || FLockUpdate != 0 || !FResourceItem) return;
    ++FLockUpdate;
    TFinally unlock([this] { --FLockUpdate; });
    // Only moves and sizes join: a deletion after a keyboard move is a step of its own.
    if ((FCurrentAction == maDragging || FCurrentAction == maSizing) && FCurrentAction == FLastUndoAction &&
        Action == QLatin1String(SMoveResize)) {
        // Another step of the same mouse action joins its undo step; the pending state still follows the
        // dialog, or the next step's undo (and a redo) would lose this one.
        FResourceItem->EndUpdate();
        FUndoManager->SaveState();
    } else {
        FLastUndoAction = FCurrentAction;
        FUndoManager->CommitState(Action);
        FResourceItem->EndUpdate();
        FUndoManager->SaveState();
    }
    UpdateActions();
}

void TFrameAtelierDialog::RunBatch(const QString& Action, const std::function<void()>& Change)
{
    BeginItemUpdate();
    TFinally end([this, &Action] { EndItemUpdate(Action); });
    Change();
}

// ---------------------------------------------------------------------------------------------------
// Undo

void TFrameAtelierDialog::Undo() { UndoStep(false); }

void TFrameAtelierDialog::Redo() { UndoStep(true); }

void TFrameAtelierDialog::UndoStep(bool Forward)
{
    if (FDesignerMode != dmSelect || !(Forward ? FUndoManager->CanRedo() : FUndoManager->CanUndo())) return;
    {
        ++FLockUpdate;
        TFinally unlock([this] { --FLockUpdate; });
        if (Forward) FUndoManager->Redo();
        else FUndoManager->Undo();
    }
    LoadDialog(true);
    UpdateActions();
}

// ---------------------------------------------------------------------------------------------------
// Clipboard

void TFrameAtelierDialog::CopyToClipboard()
{
    if (!FResourceItem) return;
    QList<QObject*> selection;
    FDialogDesigner->GetSelections(selection);
    QList<TDialogResourceItemControl*> controls;
    // From the last selected to the first.
    for (auto it = selection.crbegin(); it != selection.crend(); ++it)
        if (auto* control = qobject_cast<TDialogDesignerControl*>(*it); control && control->Item()) controls << control->Item();
    if (controls.isEmpty()) return;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(DialogItemClipboardFormat), WriteDialogControlsBlock(controls));
    QGuiApplication::clipboard()->setMimeData(data);
    UpdateActions();
}

bool TFrameAtelierDialog::CanPaste() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(DialogItemClipboardFormat));
}

void TFrameAtelierDialog::PasteFromClipboard()
{
    if (!FResourceItem) return;
    FSaveSelection.clear();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QByteArray block = data ? data->data(QString::fromLatin1(DialogItemClipboardFormat)) : QByteArray();
    if (block.isEmpty()) return;
    // The block is read whole before the dialog changes: a damaged one changes nothing.
    QList<TDialogResourceItemControl*> pasted;
    RunBatch(ActionEditPaste->text(), [&] { pasted = ReadDialogControlsBlock(FResourceItem, block); });
    FSaveSelection = pasted;
    LoadDialog(true);
    UpdateActions();
}

void TFrameAtelierDialog::CutSelection()
{
    if (FDesignerMode != dmSelect) return;
    RunBatch(ActionEditCut->text(), [this] {
        CopyToClipboard();
        FDialogDesigner->DeleteSelection();
    });
    LoadDialog(false);
    UpdateActions();
}

void TFrameAtelierDialog::DeleteSelection()
{
    if (FDesignerMode != dmSelect) return;
    RunBatch(ActionEditDelete->text(), [this] { FDialogDesigner->DeleteSelection(); });
    LoadDialog(false);
    UpdateActions();
}
