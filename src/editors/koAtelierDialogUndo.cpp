#include "koAtelierDialogUndo.h"

#include "editors/koAtelierDialog.h"
#include "editors/koAtelierDialogClipboard.h"
#include "editors/koDialogForm.h"
#include "kinds/koResourceItemDialog.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/UpdateGuard.h"

#include <QClipboard>
#include <QDataStream>
#include <QGuiApplication>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QMimeData>

#include <algorithm>
#include <utility>

namespace {

// The identifiers of a dialog that can be bound to symbols, in a fixed order: the menu, then for each
// control its ID, its text (an image reference) and its help ID. The template holds their numbers only.
QList<TCustomResourceIdentifier*> SymbolReferences(TDialogResourceItem& Dialog)
{
    QList<TCustomResourceIdentifier*> result{Dialog.Menu()};
    TResourceDialogItems* items = Dialog.Items();
    for (int i = 0; i < items->Count(); ++i) {
        TDialogResourceItemControl* control = items->Items(i);
        result << control->ID() << control->TextID() << control->HelpID();
    }
    return result;
}

} // namespace

QByteArray DialogEditorContent(TDialogResourceItem& Dialog)
{
    TMemoryStream data;
    Dialog.SaveToStream(data);
    TMemoryStream content;
    content.WriteDWord(uint32_t(data.Size()));
    content.WriteBuffer(data.Memory(), data.Size());
    const QList<TCustomResourceIdentifier*> references = SymbolReferences(Dialog);
    content.WriteDWord(uint32_t(references.size()));
    for (TCustomResourceIdentifier* reference : references) WriteStateText(content, reference->Symbol() ? reference->Identifier() : QString());
    TResourceDialogItems* items = Dialog.Items();
    content.WriteDWord(uint32_t(items->Count()));
    for (int i = 0; i < items->Count(); ++i) content.WriteByte(items->Items(i)->HelpID()->Generate() ? 1 : 0);
    // Last, so that a rename alone leaves the rest as it was (DialogRenamedOnly).
    WriteItemName(content, Dialog);
    return content.ToByteArray();
}

bool DialogRenamedOnly(TDialogResourceItem& Dialog, const QByteArray& Before)
{
    const QByteArray now = DialogEditorContent(Dialog);
    if (now == Before) return false;
    TMemoryStream name;
    WriteItemName(name, Dialog);
    const qsizetype rest = now.size() - qsizetype(name.Size());
    return rest > 0 && Before.size() > rest && Before.left(rest) == now.left(rest);
}

void SaveDialogEditorState(TStream& Stream, TDialogResourceItem& Dialog, const QList<int>& Selection)
{
    const QByteArray content = DialogEditorContent(Dialog);
    Stream.WriteBuffer(content.constData(), content.size());
    Stream.WriteDWord(uint32_t(Selection.size()));
    for (int index : Selection) Stream.WriteDWord(uint32_t(index));
    // The statement each control was read from: the template holds none of it, and a script written
    // after an undo keeps the lines it was read with.
    TResourceDialogItems* items = Dialog.Items();
    Stream.WriteDWord(uint32_t(items->Count()));
    for (int i = 0; i < items->Count(); ++i) {
        const TDialogResourceItemControl::TReadStatement read = items->Items(i)->ReadStatement();
        Stream.WriteDWord(read.Style);
        Stream.WriteDWord(read.Bits);
        WriteStateText(Stream, read.Keyword);
        Stream.WriteDWord(uint32_t(read.Class));
        WriteStateText(Stream, read.ClassName);
    }
}

QList<int> RestoreDialogEditorState(TStream& Stream, TDialogResourceItem& Dialog,
                                    const std::function<TResourceSymbol*(const QString&)>& Missing, bool Name)
{
    const int64_t size = Stream.ReadCount(1);
    TMemoryStream data;
    data.CopyFrom(Stream, size);
    data.SetPosition(0);
    // Read whole before the dialog changes: a damaged state leaves it as it is.
    QStringList symbols;
    for (int64_t n = Stream.ReadCount(4), i = 0; i < n; ++i) symbols << ReadStateText(Stream);
    QList<bool> generated;
    for (int64_t n = Stream.ReadCount(1), i = 0; i < n; ++i) generated << (Stream.ReadByte() != 0);
    const TItemName itemName = ReadItemName(Stream);
    QList<int> indices;
    for (int64_t n = Stream.ReadCount(4), i = 0; i < n; ++i) indices << int32_t(Stream.ReadDWord());
    QList<TDialogResourceItemControl::TReadStatement> statements;
    for (int64_t n = Stream.ReadCount(4), i = 0; i < n; ++i) {
        TDialogResourceItemControl::TReadStatement read;
        read.Style = Stream.ReadDWord();
        read.Bits = Stream.ReadDWord();
        read.Keyword = ReadStateText(Stream);
        read.Class = TResourceDialogControlClass(Stream.ReadDWord());
        read.ClassName = ReadStateText(Stream);
        statements << read;
    }

    TUpdateGuard batch(&Dialog);
    Dialog.LoadFromStream(data, size);
    if (Name) itemName.Apply(Dialog, Missing);
    const QList<TCustomResourceIdentifier*> references = SymbolReferences(Dialog);
    for (qsizetype i = 0; i < references.size(); ++i) {
        TCustomResourceIdentifier* reference = references[i];
        const QString name = i < symbols.size() ? symbols[i] : QString();
        if (name.isEmpty()) {
            if (reference->Symbol()) reference->SetSymbol(nullptr);
            continue;
        }
        // A symbol deleted since is not made again (the identifier keeps its number), unless the editor's
        // undo took it away.
        TResourceSymbol* symbol = FindSymbolIgnoringCase(&Dialog, name);
        if (!symbol && Missing) symbol = Missing(name);
        if (symbol) reference->SetSymbol(symbol);
    }
    TResourceDialogItems* items = Dialog.Items();
    for (int i = 0; i < items->Count() && i < generated.size(); ++i) {
        if (!generated[i]) continue;
        try {
            items->Items(i)->HelpID()->SetGenerate(true);
        } catch (const Exception&) {
            // The help symbol cannot be made again (the module has no symbol file now): the number stays.
        }
    }
    for (int i = 0; i < items->Count() && i < statements.size(); ++i) items->Items(i)->SetReadStatement(statements[i]);
    QList<int> selection;
    for (int index : indices)
        if (index >= 0 && index < items->Count()) selection << index;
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
    // The other items one definition gives values of together with the dialog's: a step that changed that
    // definition changed them too, and gives them back with it.
    QByteArray linked;
    {
        QDataStream out(&linked, QIODevice::WriteOnly);
        FDialogEditor->FLinked->Write(out, FDialogEditor->FResourceItem);
    }
    Stream.WriteDWord(uint32_t(linked.size()));
    Stream.WriteBuffer(linked.constData(), linked.size());
    SaveDialogEditorState(Stream, *FDialogEditor->FResourceItem, selection);
    FDialogEditor->FStateContent = DialogEditorContent(*FDialogEditor->FResourceItem);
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
    TCustomResourceModule* module = editor->FResourceItem->Module();
    QByteArray linked(qsizetype(Stream.ReadCount(1)), Qt::Uninitialized);
    Stream.ReadBuffer(linked.data(), linked.size());
    // An undo takes the step back and asks nothing: every state given back was accepted when it was made
    // (after a save, the next edit or the save judges what the files then need). The linked items first, so
    // that the dialog back at what was read finds no other item marked.
    TItemEditCheckPause pause;
    {
        QDataStream in(linked);
        editor->FLinked->Read(in);
    }
    const QList<int> selection = RestoreDialogEditorState(
        Stream, *editor->FResourceItem,
        [editor, module](const QString& Name) { return editor->FMadeSymbols->Remake(module, Name); }, editor->FRestoresName);
    editor->FSaveSelection.clear();
    for (int index : selection) editor->FSaveSelection << editor->FResourceItem->Items()->Items(index);
}

// ---------------------------------------------------------------------------------------------------
// Controls that share an ID

const char* const SSharedControlID = "Controls of the dialog share the ID %s: %s";

void TFrameAtelierDialog::ReportSharedIDs()
{
    if (!FResourceItem) return;
    // Labels (-1) may all share theirs.
    QMap<uint16_t, QList<TDialogResourceItemControl*>> byID;
    TResourceDialogItems* items = FResourceItem->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (TDialogResourceItemControl* control = items->Items(i); control->IDValue() != 0xFFFF) byID[control->IDValue()] << control;
    QHash<QString, IResourceMessagePtr> shared;
    for (auto it = byID.cbegin(); it != byID.cend(); ++it) {
        const QList<TDialogResourceItemControl*>& controls = it.value();
        if (controls.size() < 2) continue;
        // Told again when the controls that share it change: the message names them and leads to one.
        QString key = QString::number(it.key()) + QLatin1Char(':');
        for (TDialogResourceItemControl* control : controls) key += QString::number(quintptr(control), 16) + QLatin1Char(',');
        if (IResourceMessagePtr told = FSharedIDs.take(key)) {
            shared.insert(key, told);
            continue;
        }
        QStringList names;
        for (TDialogResourceItemControl* control : controls) names << control->DisplayName();
        TCustomResourceIdentifier* id = controls.last()->ID();
        const QString idText = id->Symbol() ? id->Identifier() : id->Value();
        auto message = std::make_shared<TResourceMessageItem>(
            Format(QString::fromLatin1(SSharedControlID), {idText, names.join(QStringLiteral(", "))}), controls.last(), rmWarning);
        {
            TMessageContextScope scope(FResourceItem);
            LogResourceMessage(message);
        }
        shared.insert(key, message);
    }
    // What is left is no longer true.
    WithdrawSharedIDs();
    FSharedIDs = shared;
}

void TFrameAtelierDialog::WithdrawSharedIDs()
{
    const QHash<QString, IResourceMessagePtr> told = std::exchange(FSharedIDs, {});
    for (const IResourceMessagePtr& message : told) WithdrawResourceMessage(message);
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
    const bool joins = (FCurrentAction == maDragging || FCurrentAction == maSizing) && FCurrentAction == FLastUndoAction &&
                       Action == QLatin1String(SMoveResize);
    // A change refused as it ends leaves the dialog as it was: no step, and the pending state is still
    // the dialog's own.
    FResourceItem->EndUpdate();
    if (!joins) {
        FLastUndoAction = FCurrentAction;
        FUndoManager->CommitState(Action);
    }
    // Another step of the same mouse action joins its undo step; the pending state still follows the
    // dialog, or the next step's undo (and a redo) would lose this one.
    FUndoManager->SaveState();
    FSession->Content = DialogEditorContent(*FResourceItem);
    ReportSharedIDs();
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
        // The first undo keeps the pending state for its redo: taken again, it holds the selection the
        // user has now (a pasted or drawn control), not the one the step's end saw.
        if (!Forward && !FUndoManager->CanRedo()) FUndoManager->SaveState();
        // Only a rename's step gives a name back: a rename in the tree since is no step, and stays.
        FRestoresName = (Forward ? FUndoManager->PeekRedo() : FUndoManager->PeekUndo()) == QLatin1String(SDialogRename);
        TFinally named([this] { FRestoresName = false; });
        if (Forward) FUndoManager->Redo();
        else FUndoManager->Undo();
        // Symbols the undone steps made go with them.
        FMadeSymbols->TakeBackUnused(FResourceItem->Module());
    }
    FSession->Content = DialogEditorContent(*FResourceItem);
    ReportSharedIDs();
    LoadDialog(true);
    UpdateActions();
}

// ---------------------------------------------------------------------------------------------------
// Clipboard

QList<TDialogResourceItemControl*> TFrameAtelierDialog::SelectedControls() const
{
    QList<QObject*> selection;
    FDialogDesigner->GetSelections(selection);
    QList<TDialogResourceItemControl*> controls;
    for (QObject* c : selection)
        if (auto* control = qobject_cast<TDialogDesignerControl*>(c); control && control->Item()) controls << control->Item();
    // Whatever the order of selecting: copies keep the originals' tab order.
    std::sort(controls.begin(), controls.end(),
              [](TDialogResourceItemControl* a, TDialogResourceItemControl* b) { return a->Index() < b->Index(); });
    return controls;
}

void TFrameAtelierDialog::CopyToClipboard()
{
    if (!FResourceItem) return;
    const QList<TDialogResourceItemControl*> controls = SelectedControls();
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

void TFrameAtelierDialog::PasteBlock(const QString& Action, const QByteArray& Block)
{
    FSaveSelection.clear();
    if (Block.isEmpty()) return;
    // The block is read whole before the dialog changes: a damaged one changes nothing.
    QList<TDialogResourceItemControl*> pasted;
    RunBatch(Action, [&] {
        pasted = ReadDialogControlsBlock(FResourceItem, Block);
        SeparateFromOriginals(*FResourceItem, pasted);
        PlaceInsideDialog(*FResourceItem, pasted);
    });
    FSaveSelection = pasted;
    LoadDialog(true);
    UpdateActions();
}

void TFrameAtelierDialog::PasteFromClipboard()
{
    if (!FResourceItem) return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    PasteBlock(ActionEditPaste->text(), data ? data->data(QString::fromLatin1(DialogItemClipboardFormat)) : QByteArray());
}

void TFrameAtelierDialog::DuplicateSelection()
{
    if (FDesignerMode != dmSelect || !FResourceItem) return;
    const QList<TDialogResourceItemControl*> controls = SelectedControls();
    if (!controls.isEmpty()) PasteBlock(ActionEditDuplicate->text(), WriteDialogControlsBlock(controls));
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
