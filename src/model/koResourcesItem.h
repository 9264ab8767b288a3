// The resource item: one resource of a module with its type, name and language, its place in the module
// and under a parent item, change batches and the notifications that views, editors and the module hear.
// The module owns every item (children included); an item's child list refers to them without owning.
#pragma once

#include "koGenerics.h"
#include "koResources.h"
#include "koResourcesIdentifier.h"
#include "platform/ClassInfo.h"
#include "platform/Exceptions.h"
#include "platform/PublishedProperties.h"
#include "platform/RowsOverBytes.h"
#include "platform/Sets.h"
#include "platform/Streams.h"

#include <QObject>
#include <QSet>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TCustomResourceItem;
struct TItemEditStart;
class TCustomResourceModule;
class TCustomResourceIdentifier;
class TResourceIdentifier;
class TResourceSymbol;
class TStringList;
class IResourceFileTypes;

enum TResourceItemCapability { rcWrite, rcCreate, rcLoad, rcSave, rcSingle };
using TResourceItemCapabilities = TSet<TResourceItemCapability>;

enum TResourceItemGlyph { rgType, rgItem };
using TResourceItemGlyphHandle = int;

enum TResourceItemNotification { rnAdded, rnRemoved, rnSubscribe, rnUnsubscribe, rnChanging, rnChanged };
enum TResourceChildNotification { chAdded, chRemoved, chChanging, chChanged };
// The resource compiler's next-identifier counters, kept as hidden symbols of the module.
enum TResourceIdentifierCounter { ricItem, ricCommand, ricControl, ricSymEdit };

class IResourceItemNotification {
public:
    virtual void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) = 0;
    // Whether the subscriber holds on to what the item decoded (its elements, as views and editors do):
    // while one does, the item keeps them (PutDecodingOff). Buttons and message contexts need the item alone.
    virtual bool HoldsDecodedData() const { return true; }

protected:
    ~IResourceItemNotification() = default;
};

class IPropertyMap {
public:
    // The caption under which the property inspector shows a published property.
    virtual QString MapPropertyName(const QString& Name) = 0;

protected:
    ~IPropertyMap() = default;
};

class IPropertyFilter {
public:
    // True hides the property.
    virtual bool FilterProperty(const QString& Name) = 0;

protected:
    ~IPropertyFilter() = default;
};

// The searchable text of an element (used by search and replace).
class IResourceTextItem {
public:
    virtual QString GetText() = 0;
    virtual void SetText(const QString& Value) = 0;

protected:
    ~IResourceTextItem() = default;
};

class IResourceItemEnumerator {
public:
    virtual ~IResourceItemEnumerator() = default;
    virtual TCustomResourceItem* GetCurrent() const = 0;
    virtual bool MoveNext() = 0;
};

// The property inspector as the model reaches it; the main window owns it.
class IAtelierPropertyInspector {
public:
    virtual void SetResourceItem(TCustomResourceItem* Item) = 0;
    virtual void AddInstance(QObject* Instance, bool Exclusive) = 0;
    virtual void RemoveInstance(QObject* Instance) = 0;
    virtual void Activate() = 0;

protected:
    ~IAtelierPropertyInspector() = default;
};

using TEnumerateResourceItemsCallback =
    std::function<void(TCustomResourceItem* ResourceItem, QObject* Item, void* Context, bool& Continue)>;

// Items are destroyed through this deleter so that subscribers and the module are told while the
// whole object still exists.
struct TResourceItemDeleter {
    void operator()(TCustomResourceItem* item) const;
};
using TResourceItemPtr = std::unique_ptr<TCustomResourceItem, TResourceItemDeleter>;

// Deletes an item as the user does: a group (IsGroup) whose last member it was goes with it, since a
// group without members is no resource. Both leave the module in one change batch of the module.
void DeleteResourceItem(TCustomResourceItem* Item);

// Class-level questions of an item kind, answered without an instance. Registries hold these.
class TResourceItemClassInfo : public TClassInfo {
public:
    virtual bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& Name, TStream* Data) const = 0;
    // The one ordinal type outside which Handles is always false (RESOURCE_ITEM_ORDINAL_TYPE), 0 when the kind
    // may take names or several types: an open asks each kind about each resource, and most need not be asked.
    virtual uint16_t OnlyOrdinalType() const = 0;
    virtual bool HandlesFile(const QString& Filename, TStream* Data) const = 0;
    virtual TResourceItemGlyphHandle GetGlyph(TResourceItemGlyph Kind) const = 0;
    virtual TResourceItemCapabilities Capabilities() const = 0;
    virtual QString ResourceTypeName() const = 0;
    virtual const TResourceItemClassInfo* ParentClass() const = 0;
    virtual const QMetaObject* MetaObject() const = 0;
    // The kind's constructor that takes a name; an abstract class raises EAssertionFailed.
    virtual TResourceItemPtr Create(const TResourceIdent& ResName) const = 0;

    // Registration with the item kind registry.
    void Register(int Priority) const;
    void Unregister() const;
    void RegisterFileType(const QString& FileType, const QString& Description, TResourceFilerCapabilities Capabilities,
                          int Priority) const;
    std::shared_ptr<IResourceFileTypes> GetFileTypes(TResourceFileCapability Capability) const;
};
using TResourceItemClass = const TResourceItemClassInfo*;

template <class T>
class TResourceItemClassOf final : public TClassInfoOf<T, TResourceItemClassInfo> {
public:
    bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& Name, TStream* Data) const override
    {
        return T::Handles(ResourceType, Name, Data);
    }
    uint16_t OnlyOrdinalType() const override
    {
        // Said by the class whose Handles this is: a kind that answers with a Handles of its own says nothing.
        if constexpr (requires { typename T::TOrdinalTypeOwner; }) {
            if constexpr (&T::Handles == &T::TOrdinalTypeOwner::Handles) return T::TOrdinalTypeOwner::OrdinalTypeOnly;
        }
        return 0;
    }
    bool HandlesFile(const QString& Filename, TStream* Data) const override { return T::HandlesFile(Filename, Data); }
    TResourceItemGlyphHandle GetGlyph(TResourceItemGlyph Kind) const override { return T::GetGlyph(Kind); }
    TResourceItemCapabilities Capabilities() const override { return T::Capabilities(); }
    QString ResourceTypeName() const override { return T::ResourceTypeName(); }
    TResourceItemClass ParentClass() const override { return T::ParentClass(); }
    const QMetaObject* MetaObject() const override { return &T::staticMetaObject; }
    TResourceItemPtr Create(const TResourceIdent& ResName) const override
    {
        if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, const TResourceIdent&>) {
            return TResourceItemPtr(new T(ResName));
        } else {
            AssertionFailure("abstract resource item class", __FILE__, __LINE__);
            return nullptr;
        }
    }
};

// Declares a kind's class-level plumbing; put it right after Q_OBJECT.
#define RESOURCE_ITEM_CLASS(Class, Base)                                                              \
public:                                                                                             \
    using inherited = Base;                                                                         \
    static TResourceItemClass ClassInfo()                                                           \
    {                                                                                               \
        static const TResourceItemClassOf<Class> info;                                              \
        return &info;                                                                               \
    }                                                                                               \
    TResourceItemClass ClassType() const override { return Class::ClassInfo(); }                   \
                                                                                                    \
private:

// Says, beside a kind's Handles, that it answers true only for resources of the ordinal type Type (RT_MENU...).
#define RESOURCE_ITEM_ORDINAL_TYPE(Class, Type)                                                       \
    using TOrdinalTypeOwner = Class;                                                                \
    static constexpr uint16_t OrdinalTypeOnly = Type;

// An ordered list of items. The module's list owns its items; an item's child list does not.
class TResourceItemList {
public:
    TResourceItemList(TCustomResourceItem* AParent, bool AOwnsObjects);
    TResourceItemList(const TResourceItemList&) = delete;
    TResourceItemList& operator=(const TResourceItemList&) = delete;
    virtual ~TResourceItemList();

    int Count() const { return static_cast<int>(FList.size()); }
    bool OwnsObjects() const { return FOwnsObjects; }
    TCustomResourceItem* Parent() const { return FParent; }
    TCustomResourceItem* Items(int index) const;
    TCustomResourceItem* operator[](int index) const { return Items(index); }

    virtual int BeginUpdate();
    virtual int EndUpdate();
    // Nothing when the item is listed already. An owning list takes ownership.
    virtual void Add(TCustomResourceItem* Item);
    void Add(TResourceItemPtr Item) { Add(Item.release()); }
    // Frees the item when it was listed and the list owns its items.
    virtual void Remove(TCustomResourceItem* Item);
    // Removes without freeing; nullptr when the item was not listed.
    virtual TCustomResourceItem* Extract(TCustomResourceItem* Item);
    virtual void Move(int OldIndex, int NewIndex);
    virtual void Clear();
    void Delete(int Index);
    bool Contains(const TCustomResourceItem* Item) const;
    int IndexOf(const TCustomResourceItem* Item) const;
    void Sort();
    std::unique_ptr<IResourceItemEnumerator> GetEnumerator() const;

    // Range-for over a snapshot-free live list, by index.
    class const_iterator {
    public:
        const_iterator(const TResourceItemList* list, int index) : FList(list), FIndex(index) {}
        TCustomResourceItem* operator*() const { return FList->Items(FIndex); }
        const_iterator& operator++()
        {
            ++FIndex;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return FIndex != other.FIndex; }

    private:
        const TResourceItemList* FList;
        int FIndex;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, Count()); }

protected:
    int UpdateCount() const { return FUpdateCount; }

private:
    std::vector<TCustomResourceItem*> FList;
    // Membership without a search: loading adds every item, and a search per item would be quadratic.
    QSet<const TCustomResourceItem*> FMembers;
    TCustomResourceItem* FParent;
    bool FOwnsObjects;
    int FUpdateCount = 0;
};

// The non-owning child list of one item; its batches are batches of the parent item.
class TResourceGroupList : public TResourceItemList {
public:
    explicit TResourceGroupList(TCustomResourceItem* AParent);
    int BeginUpdate() override;
    int EndUpdate() override;
    void Add(TCustomResourceItem* Item) override;
    TCustomResourceItem* Extract(TCustomResourceItem* Item) override;
    // Children are numbered by position: the two items exchange their names too.
    void Move(int OldIndex, int NewIndex) override;
};

class TCustomResourceItem : public QObject,
                            public IResourceSymbolNotification,
                            public IPropertyFilter,
                            public IPropertyMap {
    Q_OBJECT
    friend class TResourceGroupList;
    friend struct TResourceItemDeleter;
    friend void SetItemPendingWrite(TCustomResourceItem* Item, std::function<void()> Write);
    friend void WriteItemPending(const TCustomResourceItem* Item);
    friend bool ItemWritePending(const TCustomResourceItem* Item);
    friend void SetItemAwaitedResult(TCustomResourceItem* Item, std::function<void()> Take);
    friend bool ItemAwaitsResult(const TCustomResourceItem* Item);
    friend void RunItemWrites(const TCustomResourceItem* Item, bool TakeAwaited);
    friend void KeepItemEditStart(TCustomResourceItem* Item);

public:
    static TResourceItemClass ClassInfo()
    {
        static const TResourceItemClassOf<TCustomResourceItem> info;
        return &info;
    }
    virtual TResourceItemClass ClassType() const { return ClassInfo(); }

    TCustomResourceItem();
    TCustomResourceItem(const TResourceIdent& AResType, const TResourceIdent& AResName);
    TCustomResourceItem(uint16_t TypeID, const TResourceIdent& AResName);
    ~TCustomResourceItem() override;

Q_SIGNALS:
    // The worker's result the item's data waited for is in (ItemPendingWrite.h); told on a later turn of
    // the event loop, to those that showed the item as pending meanwhile.
    void ResultArrived();

public:

    // Class-level questions; kinds hide them with their own static functions.
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& Name, TStream* Data) { return false; }
    static bool HandlesFile(const QString& Filename, TStream* Data) { return false; }
    static TResourceItemGlyphHandle GetGlyph(TResourceItemGlyph Kind) { return -1; }
    static TResourceItemCapabilities Capabilities() { return {}; }
    static QString ResourceTypeName() { return {}; }
    static TResourceItemClass ParentClass() { return nullptr; }

    // Identity
    const TResourceIdent& ResourceType() const { return FResourceType; }
    void SetResourceType(const TResourceIdent& Value);
    bool ResourceTypeIsInteger() const;
    uint16_t ResourceTypeInteger() const; // "Operation not applicable" for a named type
    void SetResourceTypeInteger(uint16_t Value);
    QString ResourceTypeAsString() const;
    TResourceIdent Name() const;
    void SetName(const TResourceIdent& Value) { DoSetName(Value); }
    bool NameIsInteger() const;
    uint16_t NameInteger() const; // "Operation not applicable" for a named item
    void SetNameInteger(uint16_t Value);
    QString NameAsString() const;
    TResourceIdentifier* LocalID() const;
    void SetLocalID(TResourceIdentifier* Value);
    TResourceIdentifier* ID() const;
    void SetID(TResourceIdentifier* Value);
    TLanguageID Language() const { return FLanguage; }
    void SetLanguage(TLanguageID Value);
    uint32_t Version() const { return FVersion; }
    void SetVersion(uint32_t Value);
    uint32_t Characteristics() const { return FCharacteristics; }
    void SetCharacteristics(uint32_t Value);
    uint32_t DataVersion() const { return FDataVersion; }
    void SetDataVersion(uint32_t Value);
    uint16_t MemoryFlags() const { return FMemoryFlags; }
    void SetMemoryFlags(uint16_t Value);
    uint32_t CodePage() const;
    QString Filename() const { return GetFilename(); }
    void SetFilename(const QString& Value) { DoSetFilename(Value); }
    // Where the module's file held the item among its resources (-1: not read, made since); a script save
    // writes read items in that order, which compilers keep.
    int ReadIndex() const { return FReadIndex; }
    void SetReadIndex(int Value) { FReadIndex = Value; }
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    QString FriendlyName() const { return GetFriendlyName(); }
    QString FriendlyTypeName() const { return GetFriendlyTypeName(); }
    QString Description() const { return GetDescription(); }
    void SetItemType(const QString& Value) { DoSetItemType(Value); }
    bool IsGroup() const { return GetIsGroup(); }
    bool Hidden() const { return GetHidden(); }
    bool Internal() const { return GetInternal(); }
    bool Design() const { return GetDesign(); }
    // The size of the data as writers save it (a picture kind's own size does not run a waiting write:
    // it is asked while painting).
    int Size() const;
    void SetSize(int Value) { DoSetSize(Value); }

    // The bytes the item was read with, kept while nothing about it changes: any change batch or change
    // of the item or of one of its children, locked or not, drops them. Writers save an item that keeps
    // its bytes with those bytes, so a resource the user did not change stays as it was read.
    bool HasLoadedData() const { return FHasLoadedData; }
    const QByteArray& LoadedData() const { return FLoadedData; }
    // Readers call this after the item loaded Bytes.
    void KeepLoadedData(const QByteArray& Bytes);
    // The resource data as writers save it: the kept bytes, else what the kind writes.
    void SaveDataToStream(TStream& Stream);
    // The same bytes; shared rather than copied where the item holds them as they are (BytesHeld).
    QByteArray DataBytes();
    // The same for a save that writes them piece by piece: where the kind writes without waiting for a
    // worker's result (SavesAwaitingResult), Rows takes the rows on their way into that result, which the
    // bytes returned are written with, laid over them; else Rows is left empty.
    QByteArray SavedDataBytes(TRowsOver& Rows);

    // Decoding put off: a reader that already decoded the same bytes as an item of this kind (data shared
    // by several entries of a module) keeps Bytes as the item's read bytes, and the item decodes them when
    // it is first needed, so a hundred entries of one large template cost one decoding until they are
    // looked at. The bytes are the item's as read: sizes, writers and copies take them as they stand.
    void DeferDecoding(const QByteArray& Bytes);
    bool DecodePending() const { return FDecodePending; }
    // Whether a reader may put decoding off; kinds that decode little when read and show what they read
    // unasked (a picture's size in the tree) decode at once.
    virtual bool CanDeferDecoding() const { return true; }
    // A kind whose open reads its header alone (ReadHeader) and decodes the rest when first used, whichever
    // reader reads it.
    virtual bool DecodesWhenFirstUsed() const { return false; }
    // Makes the bindings of its elements that wait (TResourceSymbols::WaitBinding) where Decode does not:
    // a kind that makes its elements when first asked for them (a string table) makes them now.
    virtual void MakeWaitingBindings() {}
    // Decodes the kept bytes when decoding was put off; before anything reads or changes what the kind
    // decodes (views, editors, the inspector, search, the script writer; every change does it itself).
    // A fault found there does not raise: the item holds nothing decoded, keeps (and saves) its bytes as
    // read, refuses changes with the reason, and DecodeError says why.
    void Decode();
    // Why the kept bytes could not be decoded when first needed; empty when they were (or were not tried).
    const QString& DecodeError() const { return FDecodeError; }
    // Whether a subscriber holds on to what the item decoded (a view, an editor).
    bool HasDecodedDataHolders() const;
    // Someone (an editor, a view) hears of the item's changes.
    bool HasSubscribers() const;

    // Place
    TCustomResourceModule* Module() const { return FModule; }
    void SetModule(TCustomResourceModule* Value) { DoSetModule(Value); }
    TCustomResourceItem* Parent() const { return FParent; }
    void SetParent(TCustomResourceItem* Value) { DoSetParent(Value); }
    TResourceItemList* Items();
    bool HasItems() const;
    TStringList* PropertyMap();

    // Subscription
    void Subscribe(IResourceItemNotification* Subscriber);
    void Unsubscribe(IResourceItemNotification* Subscriber);

    // Change batches
    void BeginUpdate();
    void EndUpdate();
    // A batch of the item's name alone (its own name identifier opens it): the bytes the item was read
    // with hold no name and stay, unless the batch holds another change too. A parent's bytes go, as
    // they may name their children.
    void BeginNameUpdate();
    // Whether Identifier is the item's own name (not an identifier of one of its elements).
    bool IsNameIdentifier(const TCustomResourceIdentifier* Identifier) const;
    void LockUpdate();
    void UnlockUpdate();
    int UpdateCount() const { return FUpdateCount; }
    bool IsLocked() const { return FLockUpdate > 0; }
    virtual void Changing();
    virtual void Changed();
    // The item is again what was read or last saved (an editor undid every change since, and put back
    // what it was read with): it is unmarked, and its subscribers and the module hear rnChanged without
    // a new mark; the module is unmarked too with UnmarkModule. For an item without a parent.
    void ChangedBack(bool UnmarkModule);
    // An editor gave the item back the form and bytes it was read with while it stays marked (a save came
    // between): its subscribers hear rnChanged, so that what they show follows; the mark is left as it is.
    void NotifyGivenBack() { NotifySubscribers(rnChanged); }

    // The two questions every kind answers of its own item, whatever editor or road changed it.
    // Whether the item can be written as it stands: empty when it can, else the element that cannot (a
    // row without the name it needs), named as the user finds it; a save stops on it and names it, so
    // nothing typed is dropped.
    virtual QString IncompleteElement() const { return {}; }
    // Whether the item's content is that of Bytes, the data it was read (or last saved unmarked) with:
    // what the kind edits is compared (pixels and depth of an image, rows of a list), not how it would
    // write it. An item whose change brings it back there is unmarked and gets Bytes again, so a save
    // writes what was read. False where the kind cannot tell.
    virtual bool ContentIs(const QByteArray& Bytes) { (void)Bytes; return false; }
    // Counts the changes told (Changed outside a lock): an answer a kind found later is of one of them.
    uint64_t ChangeCount() const { return FChangeCount; }
    // Counts the saves that wrote the item: a state kept unmarked before one is not what the files hold.
    uint64_t SaveCount() const { return FSaveCount; }
    // What names the item's elements beside its bytes (the symbols of their IDs), which a script is
    // written with: compared with what was read beside the content.
    virtual QByteArray ElementNames() const { return {}; }

    // Data and life cycle
    virtual void Clear() {}
    virtual void LoadFromStream(TStream& Stream, int64_t Size) = 0;
    virtual void LoadFromFileStream(TStream& Stream);
    virtual void SaveToStream(TStream& Stream);
    // The bytes SaveToStream would write, where the item holds them as they are (shared, not copied: a big
    // picture's bytes as read are not copied to be looked at); else null.
    virtual QByteArray BytesHeld() const { return {}; }
    // Whether SaveToStream writes what the item holds while a worker's result is still awaited
    // (ItemAwaitsResult): a save then writes it without waiting for the worker.
    virtual bool SavesAwaitingResult() const { return false; }
    // For SavedDataBytes: the bytes held and the rows on their way into the result awaited, where the kind
    // has them; false, with nothing given, otherwise. What a save writes so stands for the item then.
    virtual bool HeldBytesWithRows(QByteArray& Bytes, TRowsOver& Rows) { (void)Bytes; (void)Rows; return false; }
    virtual void SaveToFileStream(TStream& Stream) { SaveToStream(Stream); }
    virtual void AfterLoad();
    virtual void BeforeSave();
    virtual void AfterSave();
    virtual TCustomResourceItem* CreateChild() { return nullptr; }
    virtual void ChildNotification(TCustomResourceItem* Child, TResourceChildNotification Notification) {}
    virtual bool EnumerateItems(void* Context, const TEnumerateResourceItemsCallback& Callback);
    TCustomResourceItem* AddChild();
    virtual void AssignChildItemIdentifier(int ID, const QByteArray& Identifier) {}
    // Names the resources its elements refer to by number (a dialog's menu, the image of a picture
    // control) by the symbols those resources have, as the module's load names them: bytes loaded anew
    // in a module (typed in the binary view) then name them as read. Nothing by default.
    virtual void BindResourceReferences() {}
    // Adds to Values the values of Kind that the item's elements use (menu commands, accelerator
    // commands, control IDs), so that a new element can be given one nobody uses.
    virtual void AddIdentifierValuesInUse(TResourceIdentifierCounter Kind, QSet<int32_t>& Values) const {}
    virtual void InitializeNewItem();
    // A new resource of this kind that comes with another resource of the same name and language (a
    // toolbar with the bitmap of its buttons' images): that one's kind and type; none by default. A new
    // resource's number is then free among both types.
    struct TCompanion {
        TResourceItemClass Kind = nullptr;
        TResourceIdent Type;
    };
    virtual TCompanion NewCompanion() const { return {}; }
    // The companion made for this new item, named and placed already, takes the content it needs.
    virtual void InitializeCompanion(TCustomResourceItem& Companion) {}
    virtual void ValidateID(const TResourceIdent& Value);
    // Raises, with the reason, where the resource must stay as it was read (TModuleReadSource::KeptAsRead):
    // asked before it is removed, renamed, or given another language or type.
    void CheckMayRestructure() const;
    // Why the resource (this item's top item) cannot be changed at all, its parts included: its module
    // would leave it as read (TModuleReadSource::ContentKeptAsRead). Empty where it may. Editors ask this
    // once and open read-only with the reason.
    QString ReadOnlyReason() const;
    // Raises when another written item of the module has this type, name and language.
    void CheckIdentityFree(const TResourceIdent& AResourceType, const TResourceIdent& AName, uint16_t ALanguage) const;
    int GetUniqueIdentifier() const;

    // Assignment: copies the header fields and the data; never name, parent, module or binding.
    virtual void Assign(QObject* Source);
    virtual void AssignTo(QObject* Dest);
    virtual void AssignToItem(TCustomResourceItem* Dest);
    virtual void AssignFromItem(TCustomResourceItem* Source) { Source->AssignToItem(this); }

    // IResourceSymbolNotification, IPropertyFilter, IPropertyMap
    void ResourceSymbolNotification(TResourceSymbol* Symbol, TResourceSymbolNotification Notification) override;
    bool FilterProperty(const QString& Name) override { return false; }
    QString MapPropertyName(const QString& Name) override;

protected:
    using TIdentifierFactory = std::unique_ptr<TResourceIdentifier> (*)(TCustomResourceItem*);
    virtual TIdentifierFactory GetIdentifierClass() const;
    virtual bool GetIsGroup() const { return false; }
    virtual void DoSetParent(TCustomResourceItem* Value);
    virtual QString GetFriendlyName() const;
    virtual QString GetFriendlyTypeName() const;
    virtual void DoSetItemType(const QString& Value);
    virtual QString GetDescription() const { return FriendlyName(); }
    virtual void DoSetModule(TCustomResourceModule* Value);
    virtual void DoSetName(const TResourceIdent& Value);
    virtual QString GetFilename() const { return FFilename; }
    virtual void DoSetFilename(const QString& Value);
    virtual int GetSize() const;
    virtual void DoSetSize(int Value) { FSize = Value; }
    virtual bool GetHidden() const { return false; }
    virtual bool GetInternal() const { return false; }
    virtual bool GetDesign() const { return false; }
    virtual void InitPropertyMap();
    // The item changes: the bytes it was read with no longer stand for it, nor for its parent's data.
    // Kinds that keep more of what they were read with drop that too.
    virtual void DropLoadedData();
    // Tells every subscriber, walking by index; an exception of one goes to the application's handler.
    void NotifySubscribers(TResourceItemNotification Notification);
    // Runs after Decode decoded bytes whose decoding was put off (and AfterLoad, when it was pending).
    virtual void AfterDecode() {}
    // What a kind reads of its bytes when their decoding is put off: a picture's header, for its size and
    // its module's budget. A fault raises, as a refused load does.
    virtual void ReadHeader(const QByteArray& Bytes) { (void)Bytes; }
    // For the getters of what a kind decodes: a reader of an item's content gets it decoded.
    void DecodeIfPending() const
    {
        if (FDecodePending) const_cast<TCustomResourceItem*>(this)->Decode();
    }
    // Gives the item the content of Bytes (ContentIs said it holds it already), so that what it holds
    // and the bytes it keeps agree; runs locked. The base loads them.
    virtual void TakeBackContent(const QByteArray& Bytes);
    // A kind whose ContentIs could not tell at once (a big picture hashed on a worker) found since that the
    // item is what was read: asked again now, it is unmarked with its module (and a parent marked only
    // through it) as a change back would have been. Nothing happens in a batch or when it is not marked.
    void ContentJudgedLater();
    // Where the item keeps no data bytes but keeps what it was read from elsewhere (a string table its
    // blocks): its content as read, in a form of its own that its ContentIs and TakeBackContent take; null
    // when it holds nothing as read. The read state takes it as a change of the unmarked item starts.
    virtual QByteArray ContentAsRead() const { return {}; }
    // Puts decoding off again: an item that Decode decoded lets go of what it decoded (LetGo frees it,
    // unheard by anyone) and decodes its kept bytes again when next needed, as a reader left it. Only an
    // unchanged item that keeps its bytes, in no batch and with no subscriber; false when it is not.
    bool PutDecodingOff(const std::function<void()>& LetGo);
    // Subscribers, module, parent and children are let go; runs once, before the object is destroyed.
    virtual void BeforeDestruction();

private:
    template <typename T>
    void SetField(T& field, const T& value);
    // A parent marked only through a child's change is unmarked once none of its children is marked.
    static void UnmarkParentOfRestored(TCustomResourceItem* Parent);

    uint16_t FLanguage = 0;
    uint32_t FVersion = 0;
    uint32_t FCharacteristics = 0;
    uint32_t FDataVersion = 0;
    TResourceIdent FResourceType;
    uint16_t FMemoryFlags = 0;
    TCustomResourceModule* FModule = nullptr;
    TCustomResourceItem* FParent = nullptr;
    std::unique_ptr<TResourceGroupList> FItems;
    std::unique_ptr<TWeakInterfaceList<IResourceItemNotification>> FSubscriptions;
    int FUpdateCount = 0;
    int FLockUpdate = 0;
    std::unique_ptr<TStringList> FPropertyMap;
    QString FFilename;
    bool FModified = false;
    uint64_t FChangeCount = 0;
    uint64_t FSaveCount = 0;
    int FReadIndex = -1;
    mutable int FSize = -1;
    // Made on first use: a constructor cannot ask the derived kind for its identifier class.
    mutable std::unique_ptr<TResourceIdentifier> FItemID;
    mutable TResourceIdent FPendingName;
    bool FDestroying = false;
    bool FHasLoadedData = false;
    QByteArray FLoadedData;
    bool FDecodePending = false;
    QString FDecodeError;
    // AfterLoad ran while decoding was put off: it runs again once the item is decoded.
    bool FAfterLoadPending = false;
    // The open batch changes the name alone so far.
    bool FNameOnlyBatch = false;
    // What the item held unmarked when its changes started (its data bytes and its header), for
    // ContentIs: a change back there unmarks it. Taken before the bytes go (its parents' too).
    struct TReadState {
        bool Valid = false;
        QByteArray Bytes;
        QByteArray Header;
        // The parent was unmarked as the change started.
        bool ParentUnmarked = false;
        // Bytes is the kind's own form (ContentAsRead), not data bytes to keep.
        bool OwnForm = false;
    };
    TReadState FReadState;
    QByteArray HeaderFingerprint() const;
    void NoteReadState(bool Starting);
    void NoteReadStateAhead();
    // The read state was noted as a locked change began (NoteReadStateAhead).
    bool FReadStateAhead = false;
    // After a change: back at the state noted, the item gets its bytes again and is unmarked.
    bool TakeBackReadState();
    void DropChangedData();
    // After a save of a changed item: the bytes written stand for it as what was read did.
    void KeepSavedData();
    // A change an editor shows but writes into the item a moment later (ItemPendingWrite.h), and how many
    // children have one: a parent's data is made of its children's.
    std::function<void()> FPendingWrite;
    int FChildWritesPending = 0;
    void RunPendingWrite();
    // A worker's result the item's data waits for (ItemPendingWrite.h): taken by its readers.
    std::function<void()> FAwaitedResult;
    // What the item held when its change under way started, for the edit check (ItemEditCheck.h).
    std::unique_ptr<TItemEditStart> FEditStart;
    TItemEditStart* EditStart();
    void KeepEditStart(bool ByBatch);
    bool TakeEditStartAhead();
};

// The published face of an item that every concrete kind derives from.
class TResourceItem : public TCustomResourceItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TResourceItem, TCustomResourceItem)
    Q_PROPERTY(TResourceIdentifier* ID READ ID WRITE SetID)
    Q_PROPERTY(QString ItemType READ FriendlyTypeName)
    Q_PROPERTY(TLanguageID Language READ Language WRITE SetLanguage)
    Q_PROPERTY(int Size READ Size)

public:
    using TCustomResourceItem::TCustomResourceItem;
};

// A memory stream that produces its item's data on the first read or seek, so that a test of the data
// costs nothing until it looks.
class TResourceItemOnDemandStream : public TMemoryStream {
public:
    explicit TResourceItemOnDemandStream(TCustomResourceItem* ResourceItem) : FResourceItem(ResourceItem) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t value) override;

private:
    void Fetch();
    // The item's bytes shared, not copied, until something writes to the stream.
    void Own();
    bool FShared = false;
    bool FHasData = false;
    TCustomResourceItem* FResourceItem;
};

// A part of Whole that shares its memory instead of copying it: the memory lives as long as any part of
// it does, and writing to a part copies that part first, as with any shared byte array.
QByteArray SharedSlice(const QByteArray& Whole, qsizetype Offset, qsizetype Size);

// A read-only stream over bytes it shares, so that kinds keeping their data take it without a copy.
class TResourceDataStream : public TCustomMemoryStream {
public:
    explicit TResourceDataStream(const QByteArray& Bytes);
    const QByteArray& Bytes() const { return FBytes; }

private:
    QByteArray FBytes;
};

// Up to Size bytes from the stream's position (fewer at its end): shared with the bytes of a
// TResourceDataStream, copied from any other stream.
QByteArray ReadResourceBytes(TStream& Stream, int64_t Size);

// The property inspector as model code reaches it: the hook installed by the main window, if any.
using TItemPropertyInspectorHook = std::function<IAtelierPropertyInspector*(TCustomResourceItem*)>;
IAtelierPropertyInspector* GetItemPropertyInspector(TCustomResourceItem* Item);
TItemPropertyInspectorHook SetItemPropertyInspectorHook(TItemPropertyInspectorHook Hook);

// Kinds name their glyphs by resource and identifier; the glyph service that turns these into handles
// lives in the shell, which installs the loader at start-up. Without a loader kinds have no glyph.
using TResourceGlyphLoader = std::function<TResourceItemGlyphHandle(const QString& ResName, const QString& Ident)>;
TResourceGlyphLoader SetResourceGlyphLoader(TResourceGlyphLoader Loader);
TResourceItemGlyphHandle LoadResourceGlyph(const QString& ResName, const QString& Ident);

void koResourcesItem_Initialize();
