// A loaded resource container: the list that owns all its items (children included), its change
// batches, its subscribers, its file name and modified state.
#pragma once

#include "FileStamps.h"
#include "koGenerics.h"
#include "koResourcesItem.h"
#include "koResourcesMessages.h"
#include "platform/Sets.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QPair>
#include <QPointer>
#include <memory>
#include <optional>

class TCustomResourceModule;
class TResourceSymbols;
class TResourceScriptSymbolFile;
class TCustomResourceModuleFiler;
class TCustomResourceOrdinalIdentifier;
class TPictureBudget;
class TResourceSymbolFile;

enum TResourceModuleStateFlag { msDestroying, msLoading, msSaving };
using TResourceModuleState = TSet<TResourceModuleStateFlag>;

// The module's own list: it owns its items, and adding or extracting an item sets the item's module.
class TResourceModuleItemList : public TResourceItemList {
public:
    explicit TResourceModuleItemList(TCustomResourceModule* AModule);
    int BeginUpdate() override;
    int EndUpdate() override;
    void Add(TCustomResourceItem* Item) override;
    using TResourceItemList::Add;
    TCustomResourceItem* Extract(TCustomResourceItem* Item) override;
    TCustomResourceModule* Module() const { return FModule; }

private:
    TCustomResourceModule* FModule;
};

// What a reader kept of the file a module was read from, for its writer (a script's text and where each
// statement stood). Owned by the module; only the reader and writer of that format know what it holds.
class TModuleReadSource {
public:
    virtual ~TModuleReadSource() = default;
    // The files besides the module's own that were read with it and that a save may write.
    virtual QStringList Files() const { return {}; }
    // The bytes a file of Files() (or the module's own) was read as, where they were kept.
    virtual std::optional<QByteArray> ReadBytes(const QString& File) const { (void)File; return std::nullopt; }
    // An item of the module is about to change (it still holds what it held).
    virtual void ItemChanging(TCustomResourceItem* Item) { (void)Item; }
    // A save to a file this source was not read from is about to unmark these items (edited since the
    // last save, their children too): they still differ from what was read there.
    virtual void ItemsSavedElsewhere(const std::vector<TCustomResourceItem*>& Marked) { (void)Marked; }
    // The language new resources take, where the file has one that most of its resources share.
    virtual std::optional<uint16_t> MainLanguage() const { return std::nullopt; }
    // Why Item (a resource of the module, or a part of one) stays as it was read: neither removed nor
    // renamed nor given another language or type, since a save would leave it as read; empty where it may.
    virtual QString KeptAsRead(const TCustomResourceItem* Item) const
    {
        (void)Item;
        return {};
    }
    // Why no value of Item can change (its editor opens read-only); empty where some may (a resource kept as
    // read whose values other files of the module give). By default what KeptAsRead says.
    virtual QString ContentKeptAsRead(const TCustomResourceItem* Item) const { return KeptAsRead(Item); }
    // Where the module's own files use the name Symbol in text that the reading skips and a save never
    // writes (what only a build compiles), as "file, line N"; empty where they use it nowhere there.
    virtual QString UnreadUse(const QString& Symbol) const
    {
        (void)Symbol;
        return {};
    }
    // The resources of Module whose statements, as read, name Symbol where they take a value from it (a
    // string define's text in a string table or a caption), in the order the file holds them.
    virtual std::vector<TCustomResourceItem*> TextUses(const QString& Symbol, TCustomResourceModule& Module) const
    {
        (void)Symbol;
        (void)Module;
        return {};
    }
    // The header a new symbol that Item (a resource or a part of one) uses goes into, where the file
    // holding its statement reads its names from a header of its own; null: the module's main file.
    virtual TResourceSymbolFile* NewSymbolsFile(const TCustomResourceItem* Item) const
    {
        (void)Item;
        return nullptr;
    }
    // Why no new symbol may be defined in File (a header NewSymbolsFile gave) now, as words that follow
    // "its #define would go into ..."; empty where one may.
    virtual QString NewSymbolsFileRefusal(const TResourceSymbolFile* File) const
    {
        (void)File;
        return {};
    }
};

class TCustomResourceModule : public QObject {
    Q_OBJECT

public:
    TCustomResourceModule();
    ~TCustomResourceModule() override;

    TResourceItemList* Items();
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    void Subscribe(IResourceItemNotification* Subscriber);
    void Unsubscribe(IResourceItemNotification* Subscriber);
    // Called by items and by the module's own batches.
    virtual void ItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification);
    // An item is again what was read or saved (TCustomResourceItem::ChangedBack): subscribers hear
    // rnChanged while the module keeps its mark, or loses it with Unmark.
    void ItemChangedBack(TCustomResourceItem* Item, bool Unmark);
    // How many changes the module heard that no item's own mark stands for (items added or removed, a
    // batch of the module); it only grows.
    int StructureChanges() const { return FStructureChanges; }
    // Nothing but Except changed since StructureChanges was Count: no other item is marked.
    bool OnlyItemChangedSince(const TCustomResourceItem* Except, int Count) const;

    TCustomResourceItem* Find(const TResourceIdent& ResourceType) const;
    TCustomResourceItem* Find(const TResourceIdent& ResourceType, const TResourceIdent& Name) const;
    TCustomResourceItem* Find(const TResourceIdent& ResourceType, const TResourceIdent& Name, uint16_t Language) const;
    // The items with the ordinal name Ordinal whose kind takes a parent of ParentKind (the images a group
    // of that kind may hold), in module order; null when none. While the module loads, every group binds
    // against one index (built again when the item count changed), so binding stays linear in the module's
    // size; outside a load it is built for the call. The entries may have gone or been renamed since:
    // callers check what they take.
    const std::vector<QPointer<TCustomResourceItem>>* ChildCandidates(TResourceItemClass ParentKind, uint16_t Ordinal) const;
    bool EnumerateItems(void* Context, const TEnumerateResourceItemsCallback& Callback);

    // Items, symbols and the file name go; the symbol files stay.
    virtual void Clear();

    // The symbol table; the default symbols of Windows constants are loaded on first access.
    TResourceSymbols* Symbols();
    TResourceScriptSymbolFile* SymbolFile() const { return FSymbolFile.get(); }
    bool DeferDefaultSymbols() const { return FDeferDefaultSymbols; }
    void SetDeferDefaultSymbols(bool Value) { FDeferDefaultSymbols = Value; }
    // The counter's value; unless Peek the counter moves on. A missing counter starts at its default.
    int GetNextResourceID(TResourceIdentifierCounter Kind, bool Peek);
    // True when the module keeps any of the resource compiler's next-identifier counters.
    bool UsesIdentifierCounters();
    // The counter's value as the module holds it, null without one; set back, a counter a command moved
    // for values nobody names (the images of an icon loaded) returns to it.
    QVariant CounterValue(TResourceIdentifierCounter Kind);
    void SetCounterValue(TResourceIdentifierCounter Kind, const QVariant& Value);
    // Gives Identifier the counter's next value and moves the counter on. Should the identifier take
    // another value before anything else is taken from that counter (an ID that exists), the value goes
    // back: a counter moves only for a new value that is used.
    void TakeResourceID(TResourceIdentifierCounter Kind, TCustomResourceOrdinalIdentifier* Identifier);
    // A new element numbered apart from the counter (a string by its neighbours) is counted: the counter
    // moves past its value, so that it never gives a value the new name holds; the element going again
    // (an undo) gives it back as TakeResourceID's does.
    void CountNewElementValue(TResourceIdentifierCounter Kind, TCustomResourceOrdinalIdentifier* Identifier);
    // Gives the identifier of a new element a value of Kind that no item of the module uses: the
    // counter's next such value when the module keeps counters (the counter moves past values in use),
    // else one above the highest in use and at least the counter's start value (40001 for commands).
    // Neighbours, when given, are the values of the elements the new one sits beside (a dialog's other
    // controls): the highest of them, not of the whole module, is the one climbed above.
    void GiveNewResourceID(TResourceIdentifierCounter Kind, TCustomResourceOrdinalIdentifier* Identifier,
                           const QSet<int32_t>* Neighbours = nullptr);
    // A symbol made for a new element's value (a new menu entry's or accelerator's command): until a save
    // writes it, a save drops it once nothing refers to it (the entry went, or took another name).
    void NoteMadeSymbol(TResourceSymbol* Symbol);
    bool IsMadeSymbol(const TResourceSymbol* Symbol) const;
    // The symbols made for new elements that nothing uses any more (their element went) leave the table.
    void DropUnusedMadeSymbols();
    // The values of Kind the module's items use (TCustomResourceItem::AddIdentifierValuesInUse).
    QSet<int32_t> IdentifierValuesInUse(TResourceIdentifierCounter Kind) const;
    // Called by an ordinal identifier of an item of this module whose value changed.
    void OrdinalIdentifierChanged(TCustomResourceOrdinalIdentifier* Identifier, int32_t OldValue, int32_t NewValue);

    // The loaded module, or nullptr when no reader handles the file.
    static std::unique_ptr<TCustomResourceModule> LoadFromFile(const QString& FileName, void* ProgressContext = nullptr,
                                                               const TResourceProgress& OnProgress = {});
    static std::unique_ptr<TCustomResourceModule> LoadFromStream(TStream& Stream, void* ProgressContext = nullptr,
                                                                 const TResourceProgress& OnProgress = {});
    // The reader is chosen by the file name; nullptr when none handles it.
    static std::unique_ptr<TCustomResourceModule> LoadFromStream(TStream& Stream, const QString& FileName,
                                                                 void* ProgressContext = nullptr,
                                                                 const TResourceProgress& OnProgress = {});
    // Raises "Unable to locate a resource module writer for \"%s\"" before anything changes.
    void SaveToFile(const QString& FileName, void* ProgressContext = nullptr, const TResourceProgress& OnProgress = {});

    const QString& Encoding() const { return FEncoding; }
    void SetEncoding(const QString& Value) { FEncoding = Value; }
    bool NeedFix() const { return FNeedFix; }
    void SetNeedFix(bool Value) { FNeedFix = Value; }
    const QString& Filename() const { return FFilename; }
    // Whether a save keeps the names of symbols (a script's header does; a compiled module holds
    // numbers only): a new name is refused where it would be dropped.
    virtual bool KeepsSymbolNames() const { return true; }
    void SetFilename(const QString& Value) { FFilename = Value; }
    bool Modified() const { return FModified; }
    // Moves on with every change the module hears of (an item's or its own, in a batch or not, marked or
    // not): what was worked out from the module at one mark holds while the mark stays.
    uint64_t EditMark() const { return FEditMark; }
    // The mark as a save found the module, before its items made ready for it (a string table's blocks):
    // those changes are the save's own, not an edit since. The edit mark outside a save.
    uint64_t SaveStartMark() const { return FModuleState.Contains(msSaving) ? FSaveStartMark : FEditMark; }
    void SetModified(bool Value)
    {
        FModified = Value;
        if (!Value) FChangedBeside = false;
    }
    // An editor brought Item back to what was read or last saved: the item is unmarked, and the module too
    // when nothing else of it is changed since (no other item marked, none added or removed, no change of
    // the module itself). Subscribers hear rnChanged of the item, without marking anything again: the
    // module's Modified() then says whether it is still changed.
    void ItemRestored(TCustomResourceItem* Item);
    bool ItemAdded() const { return FItemAdded; }
    // From HoldNotifications to ReleaseNotifications the subscribers hear nothing, so that an attempt
    // that may fail tells nobody: Deliver sends what was held, in order (an item deleted meanwhile is
    // left out); otherwise it is dropped and the modified state is put back as it was at the hold.
    void HoldNotifications();
    void ReleaseNotifications(bool Deliver);
    bool NotificationsHeld() const { return FHeld != nullptr; }
    TResourceModuleState ModuleState() const { return FModuleState; }
    // The files (absolute paths) a save of this module kept a backup of. Later saves keep that first
    // backup: it holds the file as it was before the program replaced it.
    QSet<QString>& BackedUpFiles() { return FBackedUpFiles; }
    // The resources' files this module's saves made where no file was (absolute paths): a file of them
    // that no resource names any more goes at the next save.
    QSet<QString>& MadeFiles() { return FMadeFiles; }
    // What the files read or written held then; a save asks before it replaces one changed elsewhere.
    TFileStamps& FileStamps() { return FFileStamps; }
    TModuleReadSource* ReadSource() const { return FReadSource.get(); }
    // The bytes File (the module's own file or one read with it) was read as, where the module keeps them
    // in memory: its stamp is taken of them rather than of the file read again.
    virtual std::optional<QByteArray> BytesAsRead(const QString& File) const
    {
        return FReadSource ? FReadSource->ReadBytes(File) : std::nullopt;
    }
    // True when the bytes BytesAsRead gives stay with the module as long as it lives.
    virtual bool KeepsBytesAsRead() const { return false; }
    // Made as a new project (File > New): it keeps its symbols in the script until its first save as a
    // script gives them a header, and names its new elements there meanwhile (ProjectMainHeader).
    bool NewProject() const { return FNewProject; }
    void SetNewProject(bool Value) { FNewProject = Value; }
    void SetReadSource(std::unique_ptr<TModuleReadSource> Value) { FReadSource = std::move(Value); }
    // The pixels its picture items hold decoded, charged before they decode (PictureBudget.h).
    const std::shared_ptr<TPictureBudget>& PictureBudget() const { return FPictureBudget; }

    virtual void BeforeLoad();
    virtual void AfterLoad();
    // Raises, naming the item and its element, when an item cannot be written as it stands
    // (IncompleteElement): a save stops before anything is written.
    void CheckComplete();
    virtual void BeforeSave();
    virtual void AfterSave();

protected:
    virtual std::unique_ptr<TResourceItemList> CreateItemList();

private:
    void LoadDefaultSymbols();
    // Children are numbered 1, 2, 3... per type across all parents, in the order of their names.
    void NumberChildItems();
    static std::unique_ptr<TCustomResourceModule> FinishLoad(std::unique_ptr<TCustomResourceModule> Module,
                                                             const QString& FileName);

    std::unique_ptr<TResourceItemList> FItems;
    std::unique_ptr<TWeakInterfaceList<IResourceItemNotification>> FSubscriptions;
    int FUpdateCount = 0;
    std::unique_ptr<TResourceSymbols> FSymbols;
    std::unique_ptr<TResourceScriptSymbolFile> FSymbolFile;
    QString FEncoding;
    bool FNeedFix = false;
    QString FFilename;
    bool FModified = false;
    bool FNewProject = false;
    uint64_t FEditMark = 0;
    uint64_t FSaveStartMark = 0;
    // A change that no item's mark records happened since the last load or save.
    bool FChangedBeside = false;
    // What of FChangedBeside a removal or a return can take back: the items added since the last load or
    // save that are still here, those that were there then and went (each until the very item comes back,
    // as an undo of its removal gives it; one freed meanwhile never does), whether anything else of the
    // module changed, and whether the batch open now added or removed an item (its end is that change, not
    // one of its own) and whether it took away one of those added or gave back one of those gone.
    struct TStructureSinceClean {
        QSet<const TCustomResourceItem*> Added;
        QHash<const TCustomResourceItem*, QPointer<TCustomResourceItem>> Removed;
        bool Other = false;
        bool BatchAddsOrRemoves = false;
        bool BatchTookBackAdded = false;
    };
    TStructureSinceClean FSinceClean;
    TStructureSinceClean FHeldSinceClean;
    void MarkClean();
    int FStructureChanges = 0;
    bool FItemAdded = false;
    bool FDeferDefaultSymbols = false;
    bool FDefaultSymbolsLoaded = false;
    TResourceModuleState FModuleState;
    QSet<QString> FBackedUpFiles;
    QSet<QString> FMadeFiles;
    TFileStamps FFileStamps;
    std::unique_ptr<TModuleReadSource> FReadSource;
    std::shared_ptr<TPictureBudget> FPictureBudget;
    // Items by type and name (the first of each), while the module loads: binding after a load looks
    // items up by name for every element that refers to one, and a search each time would be quadratic.
    mutable QHash<QPair<QString, QString>, QPointer<TCustomResourceItem>> FLoadIndex;
    mutable int FLoadIndexCount = -1;
    // Items that take a parent, by their parent's kind and ordinal name (ChildCandidates).
    mutable QHash<QPair<const void*, uint16_t>, std::vector<QPointer<TCustomResourceItem>>> FChildIndex;
    mutable int FChildIndexCount = -1;
    struct THeldNotification {
        QPointer<TCustomResourceItem> Item;
        bool HasItem;
        TResourceItemNotification Notification;
    };
    // A counter's value handed to an identifier: given back when the identifier lets it go first.
    struct TCounterLoan {
        TResourceIdentifierCounter Kind;
        int32_t Value;
        QPointer<TCustomResourceOrdinalIdentifier> Identifier;
    };
    QHash<const TCustomResourceOrdinalIdentifier*, TCounterLoan> FCounterLoans;
    // Values given back, by value: an identifier that takes one again (an undo) takes it from the
    // counter again, so that the counter never hands out a value in use.
    QHash<int32_t, TResourceIdentifierCounter> FCounterReturns;
    void Lend(TResourceIdentifierCounter Kind, int32_t Value, TCustomResourceOrdinalIdentifier* Identifier);
    void ReturnToCounter(const TCounterLoan& Taken);
    QList<QPointer<TResourceSymbol>> FMadeSymbols;
    std::unique_ptr<std::vector<THeldNotification>> FHeld;
    bool FHeldModified = false;
    bool FHeldChangedBeside = false;
    bool FHeldItemAdded = false;
    void ClearLoadIndex() const;
};

class TResourceModule : public TCustomResourceModule {
    Q_OBJECT

public:
    using TCustomResourceModule::TCustomResourceModule;
};
