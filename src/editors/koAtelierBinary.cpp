#include "koAtelierBinary.h"

#include "shell/EditorUndoActions.h"
#include "ItemEditorSessions.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "shell/koUndoService.h"
#include "views/HexDump.h"
#include "views/koResourceViewGeneric.h"

#include <QAction>
#include <QDataStream>
#include <QFontDatabase>
#include <QHash>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstring>

namespace {
const char* const STypingStep = "typing in the binary data";
} // namespace

// A step's state: the item's bytes and the names its elements' numbers are bound to.
class TBinaryEditorUndoProvider : public IUndoProvider {
public:
    explicit TBinaryEditorUndoProvider(TFrameAtelierBinary* Editor) : FEditor(Editor) {}
    void Release() { FEditor = nullptr; }
    void SaveState(TStream& Stream) override
    {
        TCustomResourceItem* item = FEditor ? FEditor->ResourceItem() : nullptr;
        if (!item) return;
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << item->DataBytes();
        const TElementSymbols bound = ElementSymbols(item);
        out << qint32(bound.size());
        for (const auto& binding : bound) out << qint32(binding.first) << binding.second;
        const int64_t size = bytes.size();
        Stream.Write(&size, sizeof size);
        Stream.Write(bytes.constData(), size);
    }
    void RestoreState(TStream& Stream) override
    {
        if (!FEditor || !FEditor->ResourceItem()) return;
        int64_t size = 0;
        Stream.Read(&size, sizeof size);
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        Stream.Read(bytes.data(), size);
        QDataStream in(bytes);
        QByteArray data;
        qint32 count = 0;
        in >> data >> count;
        TElementSymbols bound;
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            qint32 number = 0;
            QString name;
            in >> number >> name;
            bound.emplace_back(number, name);
        }
        FEditor->RestoreData(data, bound);
    }

private:
    TFrameAtelierBinary* FEditor;
};

TFrameAtelierBinary::TFrameAtelierBinary(QWidget* Parent)
    : TCustomResourceItemEditor(Parent), FData(std::make_unique<TMemoryStream>())
{
    QFont frameFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    frameFont.setPixelSize(13);
    setFont(frameFont);
    FHexDump = CreateHexDump(this);
    FHexDump->setFont(font());
    FHexDump->SetBorder(bsNone);
    FHexDump->hide();
    FHexDump->OnChanged = [this] { DataChanged(); };
    FHexDump->installEventFilter(this);
    FHexDump->viewport()->installEventFilter(this);
    const TEditorUndoActions undo = AddEditorUndoActions(this, [this] { Undo(); }, [this] { Redo(); });
    ActionEditUndo = undo.Undo;
    ActionEditRedo = undo.Redo;
    // The Edit pane's menu and the dump's context menu list them.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    ResetUndo();
}

TFrameAtelierBinary::~TFrameAtelierBinary()
{
    FUndoManager->UnregisterUndoProvider(FUndoProvider);
    FUndoProvider->Release();
    FHexDump->OnChanged = nullptr;
    FHexDump->SetDataSize(0);
    FHexDump->SetAddress(nullptr);
}

QString TFrameAtelierBinary::GetCaption() { return QStringLiteral("Binary data"); }

void TFrameAtelierBinary::SetResourceItem(TCustomResourceItem* Item)
{
    TCustomResourceItemEditor::SetResourceItem(Item);
    ResetUndo();
    LoadData();
}

bool TFrameAtelierBinary::eventFilter(QObject* Watched, QEvent* Event)
{
    // The caret put elsewhere by a click, a key that types nothing or the focus leaving ends a run of typing.
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::FocusOut: FTypingRun = false; break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(Event);
        if (key->text().isEmpty() || key->text().at(0) < QChar(32) || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            FTypingRun = false;
        break;
    }
    default: break;
    }
    return TCustomResourceItemEditor::eventFilter(Watched, Event);
}

void TFrameAtelierBinary::ResetUndo()
{
    if (FUndoManager && FUndoProvider) FUndoManager->UnregisterUndoProvider(FUndoProvider);
    if (FUndoProvider) FUndoProvider->Release();
    FTypingRun = false;
    // The steps stay with the item: another editor of it shown in between takes none of them away.
    FSession = ItemEditorSession(ResourceItem(), QStringLiteral("binary"));
    FUndoManager = FSession->Undo;
    FUndoProvider = std::make_shared<TBinaryEditorUndoProvider>(this);
    FUndoManager->RegisterUndoProvider(FUndoProvider);
    if (ResourceItem()) FUndoManager->ResumeState(QString::fromLatin1(SChangedElsewhereStep));
    UpdateUndoActions();
}

void TFrameAtelierBinary::UndoStep(bool Forward)
{
    if (!ResourceItem() || !(Forward ? FUndoManager->CanRedo() : FUndoManager->CanUndo())) return;
    FTypingRun = false;
    if (Forward) FUndoManager->Redo();
    else FUndoManager->Undo();
    UpdateUndoActions();
}

void TFrameAtelierBinary::UpdateUndoActions()
{
    UpdateEditorUndoActions({ActionEditUndo, ActionEditRedo}, *FUndoManager, ResourceItem() != nullptr);
}

void TFrameAtelierBinary::RestoreData(const QByteArray& Bytes, const TElementSymbols& Bound)
{
    FData->Clear();
    FData->Write(Bytes.constData(), Bytes.size());
    SaveData(&Bound);
    LoadData();
}

void TFrameAtelierBinary::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    TCustomResourceItemEditor::ResourceItemNotification(Item, Notification);
    if (Item && Item == ResourceItem() && Notification == rnChanged && !FSaving) {
        // Changed in another pane while shown here: a step of its own, so that an undo here takes it back first.
        FTypingRun = false;
        if (FUndoManager->ResumeState(QString::fromLatin1(SChangedElsewhereStep))) UpdateUndoActions();
        LoadData();
    }
}

void TFrameAtelierBinary::ResourceItemGivenBack(TCustomResourceItem* Item)
{
    if (!Item || Item != ResourceItem()) return;
    // The caret stays on the refused byte: the next key goes where the person typed.
    QTimer::singleShot(0, this, [this] {
        if (ResourceItem()) ReloadKeepingCaret();
    });
}

void TFrameAtelierBinary::ReloadKeepingCaret()
{
    const int32_t line = FHexDump->CurrentLine(), position = FHexDump->CurrentLinePos();
    const bool low = FHexDump->LowNibble();
    LoadData();
    if (int64_t(line) * FHexDump->BytesPerLine() + position < FHexDump->DataSize()) {
        FHexDump->SetCurrentLine(line);
        FHexDump->SetCurrentLinePos(position);
        FHexDump->SetLowNibble(low);
    }
}

void TFrameAtelierBinary::NoteElementNames()
{
    if (!ResourceItem()) return;
    TElementSymbols& known = FSession->ElementNames;
    QHash<int32_t, size_t> at;
    for (size_t i = 0; i < known.size(); ++i) at.insert(known[i].first, i);
    for (const auto& binding : ElementSymbols(ResourceItem())) {
        if (const auto found = at.constFind(binding.first); found != at.constEnd()) {
            known[*found].second = binding.second;
            continue;
        }
        at.insert(binding.first, known.size());
        known.push_back(binding);
    }
}

void TFrameAtelierBinary::LoadData()
{
    NoteElementNames();
    LoadHexDumpFromItem(FHexDump, ResourceItem(), *FData, palette().color(QPalette::Window));
    FHexDump->SetNonprintableReplacement(QChar(0x2219));
    FHexDump->show();
}

void TFrameAtelierBinary::DataChanged()
{
    if (!ResourceItem()) return;
    const QByteArray before = ResourceItem()->DataBytes();
    if (!GuardedEdit([this] { SaveData(); })) {
        GiveBackData();
        return;
    }
    // A digit typed over the same one, or bytes the kind refused, change nothing and make no step.
    if (!ResourceItem() || ResourceItem()->DataBytes() == before) return;
    if (!FTypingRun) FUndoManager->CommitState(QString::fromLatin1(STypingStep));
    FTypingRun = true;
    FUndoManager->SaveState();
    UpdateUndoActions();
}

void TFrameAtelierBinary::GiveBackData()
{
    // Bytes the kind refused: the dump shows what the item holds again, its caret and scroll kept.
    if (!ResourceItem()) return;
    TMemoryStream held;
    ResourceItem()->SaveDataToStream(held);
    if (held.Size() != FData->Size()) {
        ReloadKeepingCaret();
        return;
    }
    std::memcpy(const_cast<uint8_t*>(FData->Memory()), held.Memory(), size_t(held.Size()));
    FHexDump->viewport()->update();
}

void TFrameAtelierBinary::SaveData(const TElementSymbols* Bound)
{
    // The item may have gone while the editor is still shown.
    if (!ResourceItem()) return;
    FSaving = true;
    TFinally saved([this] { FSaving = false; });
    FData->SetPosition(0);
    const QByteArray typed(reinterpret_cast<const char*>(FData->Memory()), qsizetype(FData->Size()));
    // The elements are read anew from the bytes: those whose numbers are still there keep their
    // symbols' names, as the script's reader gave them.
    const TElementSymbols named = Bound ? *Bound : ElementSymbols(ResourceItem());
    // The check of an edit of a script's resource may change more than the bytes typed (a shared
    // definition edited, the other values it gives with it): the item then holds and shows what it writes.
    const TCustomResourceModule* module = ResourceItem()->Module();
    const bool checked = module && module->ReadSource();
    QByteArray asTyped;
    {
        TUpdateGuard<TCustomResourceItem> change(ResourceItem());
        ResourceItem()->LoadFromStream(*FData, FData->Size());
        if (checked) asTyped = ResourceItem()->DataBytes();
        // Named in the same change, so that the item judges its content with its names: a number typed
        // back gets the name it had, and the item is back at what was read.
        QSet<int32_t> inUse;
        for (TResourceIdentifierCounter kind : {ricItem, ricCommand, ricControl, ricSymEdit})
            ResourceItem()->AddIdentifierValuesInUse(kind, inUse);
        // A 16-bit ID bound to a negative symbol (IDC_STATIC, -1) holds it as read back from the bytes
        // (65535): the same number.
        for (const int32_t value : QSet<int32_t>(inUse))
            if (value >= 0x8000 && value <= 0xFFFF) inUse.insert(int32_t(int16_t(uint16_t(value))));
        TElementSymbols kept;
        QSet<int32_t> keptNumbers;
        for (const auto& binding : named)
            if (inUse.contains(binding.first)) {
                kept.push_back(binding);
                keptNumbers.insert(binding.first);
            }
        // A number typed (not an undo's state, which names its own) whose symbol still holds it.
        TCustomResourceModule* own = ResourceItem()->Module();
        for (const auto& binding : Bound || !own ? TElementSymbols() : FSession->ElementNames) {
            if (!inUse.contains(binding.first) || keptNumbers.contains(binding.first)) continue;
            const TResourceSymbol* symbol = own->Symbols()->Find(binding.second);
            if (!symbol || !symbol->IsNumeric() || symbol->Value().toInt() != binding.first) continue;
            kept.push_back(binding);
            keptNumbers.insert(binding.first);
        }
        BindElementSymbols(ResourceItem(), kept);
        // The resources its elements name by number (an ICON control's icon) by their symbols, as read.
        ResourceItem()->BindResourceReferences();
    }
    NoteElementNames();
    // Typed back to what was read, the item holds the bytes read again: the view shows them where they
    // differ from the bytes typed (the same content written otherwise).
    const bool typedBack = !ResourceItem()->Modified();
    const bool changedFurther = (checked && ResourceItem()->DataBytes() != asTyped) || typedBack;
    // What the user typed is what the resource holds, also where its kind would write it otherwise (a
    // dialog template read as DIALOG is written as DIALOGEX).
    if (changedFurther) {
        if (ResourceItem()->DataBytes() != typed)
            QTimer::singleShot(0, this, [this] {
                if (ResourceItem()) LoadData();
            });
    } else {
        ResourceItem()->KeepLoadedData(typed);
    }
}

bool TBinaryResourceItemEditorFactory::Handles(TCustomResourceItem* ResourceItem)
{
    return ResourceItem && ResourceItem->ClassType()->Capabilities().Contains(rcWrite);
}

IResourceItemEditorPtr TBinaryResourceItemEditorFactory::CreateEditor() { return std::make_shared<TFrameAtelierBinary>(); }

void koAtelierBinary_Initialize() { TBinaryResourceItemEditorFactory::ClassInfo()->Register(1024); }

void koAtelierBinary_Finalize() { TBinaryResourceItemEditorFactory::ClassInfo()->Unregister(); }
