/*
 * Edits a menu resource in place and keeps its undo history. The frame hosts a menu view in design
 * mode. Its undo manager, made-symbols tracker and last-seen content come from a session kept per
 * item, so they outlive the frame. Each rnChanged of the item, outside a restore, commits a step;
 * the step's state is the byte snapshot SaveMenuEditorState writes. Undo and redo run
 * RestoreMenuEditorState through TMenuEditorUndoProvider, which rebinds symbols and hands back a
 * selection path that UndoStep selects once the restore is over. FRestoring keeps the restore's
 * own notifications from committing steps.
 */
#include "koAtelierMenu.h"

#include "shell/EditorUndoActions.h"
#include "kinds/koResourceItemMenu.h"
#include "model/koResourcesIdentifier.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "views/koResourceViewMenu.h"

#include <QAction>
#include <QVBoxLayout>

const char* const SMenuPropertiesModified = "properties modified";

namespace {

const char* const SMenuEditorCaption = "Menu";

} // namespace

// Fields are written in this order: the menu bytes with their length, one symbol name per entry,
// the selection path, the extended flag, the item's name, and one byte per entry for its
// read-without-ID flag. RestoreMenuEditorState reads them in the same order, so a change to one
// must match the other.
void SaveMenuEditorState(TStream& Stream, TMenuResourceItem& Menu, const QList<int>& Selection)
{
    TMemoryStream data;
    Menu.SaveToStream(data);
    Stream.WriteDWord(uint32_t(data.Size()));
    Stream.WriteBuffer(data.Memory(), data.Size());
    QStringList symbols;
    // The names follow VisitItems order. Restore pairs the Nth visited entry of the reloaded menu
    // with the Nth name, so both visits must walk the entries the same way.
    VisitItems(Menu.Items(), [&](TResourceMenuItem* entry) {
        symbols << (entry->ID()->Symbol() ? entry->ID()->Identifier() : QString());
        return true;
    });
    Stream.WriteDWord(uint32_t(symbols.size()));
    for (const QString& name : symbols) WriteStateText(Stream, name);
    Stream.WriteDWord(uint32_t(Selection.size()));
    for (int index : Selection) Stream.WriteDWord(uint32_t(index));
    // The menu saves itself as an extended template whatever it was read as.
    Stream.WriteDWord(Menu.Extended() ? 1 : 0);
    WriteItemName(Stream, Menu);
    // Loaded again, every command without an ID would read as one read so.
    QByteArray readWithoutID;
    VisitItems(Menu.Items(), [&](TResourceMenuItem* entry) {
        readWithoutID += entry->ReadWithoutID() ? '\1' : '\0';
        return true;
    });
    Stream.WriteDWord(uint32_t(readWithoutID.size()));
    Stream.WriteBuffer(readWithoutID.constData(), readWithoutID.size());
}

QList<int> RestoreMenuEditorState(TStream& Stream, TMenuResourceItem& Menu,
                                  const std::function<TResourceSymbol*(const QString&, std::optional<int32_t>)>& Missing)
{
    // The menu bytes go into a stream of their own, so the outer stream is left at the symbol
    // names.
    const int32_t size = Stream.ReadCount(1);
    TMemoryStream data;
    data.CopyFrom(Stream, size);
    data.SetPosition(0);
    QStringList symbols;
    // Read whole before the menu changes: a damaged state leaves it as it is.
    for (int32_t n = Stream.ReadCount(4), i = 0; i < n; ++i) symbols << ReadStateText(Stream);
    QList<int> selection;
    for (int32_t n = Stream.ReadCount(4), i = 0; i < n; ++i) selection << int32_t(Stream.ReadDWord());
    const bool extended = Stream.ReadDWord() != 0;
    const TItemName itemName = ReadItemName(Stream);
    QByteArray readWithoutID(Stream.ReadCount(1), '\0');
    if (!readWithoutID.isEmpty()) Stream.ReadBuffer(readWithoutID.data(), readWithoutID.size());
    // The guard covers the load, the flag, the name and every rebinding below, not the reads
    // above.
    TUpdateGuard batch(&Menu);
    Menu.LoadFromStream(data, size);
    Menu.SetExtended(extended);
    itemName.Apply(Menu, [&Missing](const QString& Name) { return Missing ? Missing(Name, std::nullopt) : nullptr; });
    // next pairs each visited entry with its saved flag and name. Entries beyond the saved flags
    // get false.
    qsizetype next = 0;
    VisitItems(Menu.Items(), [&](TResourceMenuItem* entry) {
        entry->SetReadWithoutID(next < readWithoutID.size() && readWithoutID[next] != 0);
        const QString name = next < symbols.size() ? symbols[next++] : QString();
        // A symbol deleted since is not made again (the entry keeps its number), unless the editor's undo
        // took it away.
        if (name.isEmpty()) return true;
        // A symbol the module already has, matched without case, is used first. Only then is
        // Missing asked, with the entry's current ordinal, so a remade symbol gets the number the
        // entry holds.
        TResourceSymbol* symbol = FindSymbolIgnoringCase(&Menu, name);
        if (!symbol && Missing) symbol = Missing(name, entry->ID()->GetOrdinal());
        if (symbol) entry->ID()->SetSymbol(symbol);
        return true;
    });
    return selection;
}

void TMenuEditorUndoProvider::SaveState(TStream& Stream)
{
    // After Release the editor pointer is null. The session's manager may still hold this
    // provider, so both calls then do nothing.
    if (!FEditor) return;
    auto* menu = qobject_cast<TMenuResourceItem*>(FEditor->ResourceItem());
    if (!menu) return;
    SaveMenuEditorState(Stream, *menu, FEditor->SelectionPath());
}

void TMenuEditorUndoProvider::RestoreState(TStream& Stream)
{
    if (!FEditor) return;
    auto* menu = qobject_cast<TMenuResourceItem*>(FEditor->ResourceItem());
    if (!menu) return;
    // The inspector may show an entry that the load replaces.
    if (IAtelierPropertyInspector* inspector = GetItemPropertyInspector(menu)) inspector->RemoveInstance(nullptr);
    // The lambda captures the editor and module by value, so it does not read FEditor while the
    // restore runs. The returned path is kept for UndoStep to select afterwards.
    TFrameAtelierMenu* editor = FEditor;
    TCustomResourceModule* module = menu->Module();
    FEditor->FRestoredSelection = RestoreMenuEditorState(Stream, *menu, [editor, module](const QString& Name, std::optional<int32_t> Value) {
        return editor->FMadeSymbols->Remake(module, Name, Value);
    });
}

// ---------------------------------------------------------------------------------------------------
// TFrameAtelierMenu

TFrameAtelierMenu::TFrameAtelierMenu(QWidget* Parent) : TCustomResourceItemEditor(Parent)
{
    setObjectName(QStringLiteral("FrameAtelierMenu"));
    resize(320, 240);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const TEditorUndoActions undo = AddEditorUndoActions(this, [this] { Undo(); }, [this] { Redo(); });
    ActionEditUndo = undo.Undo;
    ActionEditRedo = undo.Redo;
    ResetUndo();
}

TFrameAtelierMenu::~TFrameAtelierMenu()
{
    // The session outlives this frame. Unregistering and releasing the provider keeps the manager
    // from calling back into a destroyed editor.
    FUndoManager->UnregisterUndoProvider(FUndoProvider);
    FUndoProvider->Release();
    if (FView) {
        // The view leaves design mode and is detached before FResourceItemView drops it.
        FView->SetDesignMode(false);
        FView->setParent(nullptr);
    }
    FView = nullptr;
    FResourceItemView.reset();
}

void TFrameAtelierMenu::ResetUndo()
{
    // The old provider leaves the old session's manager before a new session is taken.
    if (FUndoManager && FUndoProvider) FUndoManager->UnregisterUndoProvider(FUndoProvider);
    if (FUndoProvider) FUndoProvider->Release();
    auto* menu = qobject_cast<TMenuResourceItem*>(FResourceItem);
    FSession = ItemEditorSession(menu, QStringLiteral("menu"));
    FUndoManager = FSession->Undo;
    FMadeSymbols = FSession->MadeSymbols;
    FUndoProvider = std::make_shared<TMenuEditorUndoProvider>(this);
    FUndoManager->RegisterUndoProvider(FUndoProvider);
    if (!menu) return;
    // What changed while no editor of the menu was shown is a step of its own, taken back first.
    const QByteArray content = SessionContent();
    // The stored content equal to the current content means nothing changed meanwhile, and
    // SaveState only records the current state. Otherwise ResumeState records the difference as a
    // step named SChangedElsewhereStep.
    if (FUndoManager->HasState() && content == FSession->Content) FUndoManager->SaveState();
    else FUndoManager->ResumeState(QString::fromLatin1(SChangedElsewhereStep));
    FSession->Content = content;
}

QByteArray TFrameAtelierMenu::SessionContent() const
{
    auto* menu = qobject_cast<TMenuResourceItem*>(FResourceItem);
    if (!menu) return {};
    TMemoryStream state;
    // An empty selection keeps a mere selection change from counting as a content difference.
    SaveMenuEditorState(state, *menu, {});
    return QByteArray(reinterpret_cast<const char*>(state.Memory()), qsizetype(state.Size()));
}

TMenuResourceItemView* TFrameAtelierMenu::GetView()
{
    // FResourceItemView owns the view and FView is a plain pointer to it; both are set together on
    // first use.
    if (!FView) {
        auto view = std::make_shared<TMenuResourceItemView>();
        FView = view.get();
        FResourceItemView = view;
        FView->setParent(this);
        layout()->addWidget(FView);
        FView->SetDesignMode(true);
    }
    return FView;
}

void TFrameAtelierMenu::SetResourceItem(TCustomResourceItem* Item)
{
    // The subscription to the old item ends only when the item really changes.
    if (FResourceItem && Item != FResourceItem) FResourceItem->Unsubscribe(this);
    TCustomResourceItemEditor::SetResourceItem(Item);
    GetView()->SetResourceItem(Item);
    // This runs after the base call, so ResetUndo sees the new item.
    ResetUndo();
    UpdateActions();
}

void TFrameAtelierMenu::Deactivate()
{
    if (FResourceItem)
        if (IAtelierPropertyInspector* inspector = GetItemPropertyInspector(FResourceItem)) inspector->RemoveInstance(nullptr);
}

void TFrameAtelierMenu::Navigate(const IResourceMessagePtr& Target)
{
    TCustomResourceItemEditor::Navigate(Target);
    if (QObject* element = NavigationElement(Target)) GetView()->SelectItem(element);
}

QWidget* TFrameAtelierMenu::GetControl()
{
    // Through GetView this makes sure the view exists and sits in the layout before the base
    // returns the control.
    GetView()->GetControl();
    return TCustomResourceItemEditor::GetControl();
}

QString TFrameAtelierMenu::GetCaption() { return GetView()->GetCaption(); }

void TFrameAtelierMenu::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    TCustomResourceItemEditor::ResourceItemNotification(Item, Notification);
    // A made-symbols step starts only outside a restore, but it ends on any rnChanged of this
    // item.
    if (Notification == rnChanging && Item && Item == FResourceItem && !FRestoring) FMadeSymbols->StepStarts(Item->Module());
    if (Notification == rnChanged && Item && Item == FResourceItem) FMadeSymbols->StepEnded(Item->Module());
    // Only a change of this editor's own item, outside a restore, becomes a step.
    if (Notification != rnChanged || !Item || Item != FResourceItem || FRestoring) return;
    QString action = FView ? FView->TakeEditName() : QString();
    if (action.isEmpty()) action = QString::fromLatin1(SMenuPropertiesModified);
    // CommitState names the step. SaveState then records the new baseline, and the session content
    // is refreshed so a later ResetUndo compares against it.
    FUndoManager->CommitState(action);
    FUndoManager->SaveState();
    FSession->Content = SessionContent();
    // Names made by earlier steps that nothing names now (an entry deleted) leave as an undo takes them
    // back; the undo of this step makes them again.
    FMadeSymbols->TakeBackUnused(FResourceItem->Module());
    UpdateActions();
}

// ---------------------------------------------------------------------------------------------------
// Undo

QList<int> TFrameAtelierMenu::SelectionPath() const
{
    QList<int> path;
    if (!FView) return path;
    // This walks up from the selected entry and prepends each index, so path[0] is the index on
    // the bar. For example, the third child of the second bar item gives [1, 2].
    for (TActionClientItemEx* client = FView->Controller()->Selected(); client; client = client->ParentItem())
        path.prepend(client->Index());
    return path;
}

void TFrameAtelierMenu::SelectPath(const QList<int>& Path)
{
    if (!FView || Path.isEmpty()) return;
    TActionClientsEx* clients = FView->ActionManager()->Items();
    TActionClientItemEx* client = nullptr;
    for (int index : Path) {
        // After a restore the path may not fit the menu. An index out of range, or a step below an
        // entry with no children, ends the walk without selecting anything.
        if (!clients || index < 0 || index >= clients->Count()) return;
        client = (*clients)[index];
        clients = client->HasItems() ? client->Items() : nullptr;
    }
    FView->Controller()->Select(client);
}

void TFrameAtelierMenu::Undo() { UndoStep(false); }

void TFrameAtelierMenu::Redo() { UndoStep(true); }

void TFrameAtelierMenu::UndoStep(bool Forward)
{
    if (!FResourceItem || !(Forward ? FUndoManager->CanRedo() : FUndoManager->CanUndo())) return;
    // The provider fills FRestoredSelection. If it does nothing, the path stays empty and
    // SelectPath returns at once.
    FRestoredSelection.clear();
    {
        FRestoring = true;
        // TFinally clears FRestoring even when Undo or Redo throws, so later notifications commit
        // steps again.
        TFinally restored([this] { FRestoring = false; });
        // Back where it was read or saved, the item takes its bytes again and its mark away itself.
        if (Forward) FUndoManager->Redo();
        else FUndoManager->Undo();
        // Symbols the undone steps made go with them.
        FMadeSymbols->TakeBackUnused(FResourceItem->Module());
    }
    // Notifications during the restore took no step, so the session content is refreshed here.
    FSession->Content = SessionContent();
    SelectPath(FRestoredSelection);
    UpdateActions();
}

void TFrameAtelierMenu::UpdateActions()
{
    // The actions are enabled only while the item is a menu.
    UpdateEditorUndoActions({ActionEditUndo, ActionEditRedo}, *FUndoManager, qobject_cast<TMenuResourceItem*>(FResourceItem) != nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Factory

bool TMenuResourceItemEditorFactory::Handles(TCustomResourceItem* ResourceItem)
{
    return qobject_cast<TMenuResourceItem*>(ResourceItem) != nullptr;
}

IResourceItemEditorPtr TMenuResourceItemEditorFactory::CreateEditor() { return std::make_shared<TFrameAtelierMenu>(); }

// Initialize registers the factory class and Finalize unregisters it; they are meant to be called
// as a pair.
void koAtelierMenu_Initialize() { TMenuResourceItemEditorFactory::ClassInfo()->Register(0); }

void koAtelierMenu_Finalize() { TMenuResourceItemEditorFactory::ClassInfo()->Unregister(); }
