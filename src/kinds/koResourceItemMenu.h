// Menus: the standard and the extended menu templates read into a tree of entries whose IDs and help
// IDs can be bound to symbols; written in the template they were read in while it can hold them.
#pragma once

#include "model/koResourcesItemItems.h"
#include "platform/ShortCuts.h"

#include <QList>
#include <QPointer>

#include <cstdint>
#include <memory>

class TBinaryReader;
class TMenuResourceItem;
class TResourceMenuItem;

class TResourceMenuIdentifier;

// The entries of one level of a menu. An entry added outside reading takes a command no element of the
// module and no symbol of the project holds, whichever road adds it (the bar, the Items list, a new menu).
class TResourceMenuItems : public TResourceItemItems<TMenuResourceItem, TResourceMenuItem> {
public:
    using TResourceItemItems::TResourceItemItems;
    // A separator is no command: it takes none.
    TResourceMenuItem* InsertSeparator(int Index);
    // The entry whose sub-entries these are; nullptr for the menu's top level.
    TResourceMenuItem* OwnerEntry() const { return FOwner; }

protected:
    // A new entry draws its command, is captioned "New item" when it comes without a caption, and its
    // command is named in the project's header; the first entry of an entry makes it a pop-up, which
    // gives back a command it drew.
    void Notify(TCustomResourceItemItem* Item, TCollectionNotification Action) override;

private:
    friend class TResourceMenuItem;
    TResourceMenuItem* FOwner = nullptr;
};
Q_DECLARE_METATYPE(TResourceMenuItems*)

// Where an entry starts a new column: mbBreak without, mbBarBreak with a dividing line.
enum TMenuBreak { mbNone, mbBreak, mbBarBreak };

// Bits of an entry's type and state that the model keeps; every other bit read is dropped.
inline constexpr uint32_t MenuTypeMask = 0x6B64;
inline constexpr uint32_t MenuStateMask = 0x100B;
inline constexpr uint32_t MFT_SEPARATOR = 0x0800;
inline constexpr uint32_t MFT_MENUBARBREAK = 0x0020;
inline constexpr uint32_t MFT_MENUBREAK = 0x0040;
inline constexpr uint32_t MFS_GRAYED = 0x0003;
inline constexpr uint32_t MFS_CHECKED = 0x0008;
inline constexpr uint32_t MFS_DEFAULT = 0x1000;

// One entry of a menu: a command, a separator or a popup holding entries of its own. Its sub-entries
// belong to the same menu item, so a change anywhere in the tree is a change of the menu.
class TResourceMenuItem : public TResourceItemItem<TMenuResourceItem>, public IResourceTextItem {
    Q_OBJECT
    Q_PROPERTY(TCustomResourceOrdinalWordIdentifier* ID READ ID WRITE SetID)
    Q_PROPERTY(TCustomResourceHelpIdentifier* HelpID READ HelpID WRITE SetHelpID)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(TShortCut ShortCut READ ShortCut WRITE SetShortCut)
    Q_PROPERTY(uint32_t MenuType READ MenuType WRITE SetMenuType)
    Q_PROPERTY(uint32_t State READ State WRITE SetState)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool Separator READ Separator WRITE SetSeparator)
    Q_CLASSINFO("nocycle:Separator", "a separator loses its caption")
    Q_PROPERTY(TMenuBreak Break READ Break WRITE SetBreak)
    Q_CLASSINFO("words:Break", "None|New column|New column with a line")
    Q_PROPERTY(TResourceMenuItems* Items READ Items)

public:
    // The help ID of an entry: generated from the entry's ID and the menu's name.
    class TResourcemenuHelpIdentifier : public TResourceHelpChildIdentifier<TResourceMenuItem> {
    public:
        using TResourceHelpChildIdentifier<TResourceMenuItem>::TResourceHelpChildIdentifier;

    protected:
        TCustomResourceOrdinalIdentifier* GetItemIdentifier() const override;
    };

    explicit TResourceMenuItem(TCustomResourceItemItems* ACollection);
    ~TResourceMenuItem() override;

    // The sub-entries, made on first use.
    TResourceMenuItems* Items() const;
    // True when the entry holds sub-entries (a popup that has none is written as a plain entry).
    bool HasSubItems() const { return FItems && FItems->Count() > 0; }
    // A pop-up: it holds sub-entries, or was read as one without any (it opens onto nothing until it is
    // given its first entry).
    bool IsPopup() const { return FReadAsPopup || HasSubItems(); }
    // Read from its file as a command without an ID: written so again. An undo state that loads the
    // menu's bytes again gives it back, so that an ID typed empty stays one that was typed.
    bool ReadWithoutID() const { return FReadWithoutID; }
    void SetReadWithoutID(bool Value) { FReadWithoutID = Value; }
    // The collection that holds the entry.
    TResourceMenuItems* ParentItems() const { return static_cast<TResourceMenuItems*>(Collection()); }
    // Moves the entry to the end of another collection of the same menu; never into its own sub-entries.
    void SetCollection(TCustomResourceItemItems* Value) override;

    TResourceMenuIdentifier* ID() const { return FID.get(); }
    // Takes the value and the symbol of the given identifier.
    void SetID(const TCustomResourceIdentifier* Value);
    TResourcemenuHelpIdentifier* HelpID() const { return FHelpID.get(); }
    void SetHelpID(const TCustomResourceIdentifier* Value);

    // The caption, a TAB, and the shortcut's text.
    const QString& Text() const { return FText; }
    // "-" makes the entry a separator; otherwise the first backspace becomes a TAB. (It is also the
    // searchable text's setter.)
    void SetText(const QString& Value) override;
    // The text up to its first TAB.
    QString Caption() const;
    void SetCaption(const QString& Value);
    // The shortcut named after the first TAB; 0 when there is none.
    TShortCut ShortCut() const;
    void SetShortCut(TShortCut Value);
    uint32_t MenuType() const { return FMenuType; }
    void SetMenuType(uint32_t Value);
    uint32_t State() const { return FState; }
    void SetState(uint32_t Value);
    bool Enabled() const { return (FState & MFS_GRAYED) == 0; }
    void SetEnabled(bool Value);
    bool Checked() const { return (FState & MFS_CHECKED) != 0; }
    void SetChecked(bool Value);
    bool Default() const { return (FState & MFS_DEFAULT) != 0; }
    void SetDefault(bool Value);
    bool Separator() const;
    void SetSeparator(bool Value);
    TMenuBreak Break() const;
    void SetBreak(TMenuBreak Value);
    // "<caption> (<ID>)"; "-" for a separator.
    QString DisplayName() const override;

    bool FilterProperty(const QString& Name) override;
    bool EnumerateItems(void* Context, const TEnumerateResourceItemsCallback& Callback) override;

    QString GetText() override { return FText; }
    // The text a separator is written with: the one it was read with (a template holds "" or "-"
    // alike), empty for a new one. The entry shows "-" either way.
    const QString& SeparatorText() const { return FSeparatorText; }

private:
    friend class TMenuResourceItem;
    friend class TResourceMenuItems;
    void StoreText(const QString& Value);
    // The command drawn for a new entry is named from its caption and its pop-ups' (ID_FILE_OPEN, in the
    // prefix the menu's names use), this entry's and those of the entries below it.
    void NameDrawnCommands();
    void NameDrawnCommand(TCustomResourceModule& Module);
    // A new entry made a pop-up: the command it drew goes back, with the symbol made for it.
    void GiveBackDrawnCommand();
    // A new command from the module's new-value service, named in the project's header.
    void DrawCommand(TCustomResourceModule& Module);
    // Its last sub-entry is leaving: it is an entry from now on, with a command of its own.
    void EmptiedPopup(TCustomResourceModule& Module);
    // True when Value is the sub-entry collection of this entry or of one below it, empty or not.
    bool HoldsCollection(const TCustomResourceItemItems* Value) const;

    mutable std::unique_ptr<TResourceMenuItems> FItems;
    uint32_t FState = 0;
    uint32_t FMenuType = 0;
    QString FText;
    QString FSeparatorText;
    bool FReadAsPopup = false;
    // Read as a command without an ID (written so again); a command given none since cannot be written.
    bool FReadWithoutID = false;
    // The command drawn for the entry as a new one; 0 for an entry read, or once it took another.
    int32_t FDrawnCommand = 0;
    std::unique_ptr<TResourceMenuIdentifier> FID;
    std::unique_ptr<TResourcemenuHelpIdentifier> FHelpID;
};

// The command ID of an entry: 16 bits in a standard template, 32 in an extended one, whose entries
// hold a DWORD ID (65535 is then a value of its own, not -1).
class TResourceMenuIdentifier : public TResourceOrdinalChildIdentifier<TResourceMenuItem> {
public:
    using TResourceOrdinalChildIdentifier<TResourceMenuItem>::TResourceChildIdentifierOf;
    // The value as the menu's template holds it.
    uint32_t MenuValue() const;

protected:
    QString GetValue() const override;

private:
    bool Wide() const;
};

class TMenuResourceItem : public TResourceItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TMenuResourceItem, TResourceItem)
    Q_PROPERTY(bool Extended READ Extended WRITE SetExtended)
    Q_CLASSINFO("nocycle:Extended", "the form the menu is written in")
    Q_PROPERTY(TResourceMenuItems* Items READ Items)
    Q_PROPERTY(uint32_t HelpID READ HelpID WRITE SetHelpID)

public:
    explicit TMenuResourceItem(const TResourceIdent& AResName = TResourceIdent());
    ~TMenuResourceItem() override;
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*);
    RESOURCE_ITEM_ORDINAL_TYPE(TMenuResourceItem, RT_MENU)
    static TResourceItemCapabilities Capabilities() { return {rcWrite, rcCreate}; }
    static QString ResourceTypeName();
    static TResourceItemGlyphHandle GetGlyph(TResourceItemGlyph Kind);

    TResourceMenuItems* Items() const
    {
        DecodeIfPending();
        return FItems.get();
    }
    uint32_t HelpID() const
    {
        DecodeIfPending();
        return FHelpID;
    }
    void SetHelpID(uint32_t Value);
    // The data was read as an extended template (a new menu is extended).
    bool Extended() const
    {
        DecodeIfPending();
        return FExtended;
    }
    void SetExtended(bool Value);
    // A menu read as a standard template is written as one while every entry fits it, so that a new
    // symbol value or caption leaves the template it is compiled to.
    bool WritesStandardTemplate() const;

    void Clear() override;
    void InitializeNewItem() override;
    // Raises "Malformed menu resource" for a template it cannot read; never reads past Size bytes.
    void LoadFromStream(TStream& Stream, int64_t Size) override;
    void SaveToStream(TStream& Stream) override;
    void AfterLoad() override;
    bool EnumerateItems(void* Context, const TEnumerateResourceItemsCallback& Callback) override;
    void AssignChildItemIdentifier(int ID, const QByteArray& Identifier) override;
    void AddIdentifierValuesInUse(TResourceIdentifierCounter Kind, QSet<int32_t>& Values) const override;
    bool FilterProperty(const QString& Name) override;
    // A command (not a pop-up, not a separator) that was given no ID.
    QString IncompleteElement() const override;
    // The entries' texts, IDs, types, states and help IDs and the menu's form, as a save writes them.
    bool ContentIs(const QByteArray& Bytes) override;
    // The symbols of the entries' IDs and help IDs, depth first.
    QByteArray ElementNames() const override;

protected:
    void Changing() override;
    // The entries (and the symbols they are named by) are kept: they hold what was read already.
    void TakeBackContent(const QByteArray&) override {}

private:
    friend class TResourceMenuItem;
    friend class TResourceMenuItems;
    // The entries of the level at the cursor, up to the end of the data or the entry marked last.
    static void ReadStandardItems(TBinaryReader& Data, TResourceMenuItems* Items, int Depth);
    // TextEnd: where the text of the last entry read ends.
    static void ReadExtendedItems(TBinaryReader& Data, TResourceMenuItems* Items, int Depth, int64_t& TextEnd);

    std::unique_ptr<TResourceMenuItems> FItems;
    uint32_t FHelpID = 0;
    bool FExtended = true;
    // The extended template read had padding after its last entry (compilers differ); a new one has none.
    bool FPadsLastEntry = false;
    // Entries arriving now keep the command they come with: read from a template, moved, or separators.
    bool FAddsKeepCommands = false;
    // Pop-ups emptied while the menu was locked, that draw their command when its change is told.
    QList<QPointer<TResourceMenuItem>> FEmptiedPopups;
};

// The flags of a standard template's entry that stand for the entry's type and state; -1 when a
// standard template has no room for them (a popup's ID, a help ID, an ID beyond 16 bits, a type or
// state without an option word, a separator with an ID).
int StandardMenuFlags(TResourceMenuItem* Item);

// Depth first: an entry before its sub-entries, entries in order. Visit returns False to stop.
template <typename TVisit>
bool VisitItems(TResourceMenuItems* Items, const TVisit& Visit)
{
    for (int i = 0; i < Items->Count(); ++i) {
        TResourceMenuItem* item = Items->Items(i);
        if (!Visit(item)) return false;
        if (item->HasSubItems() && !VisitItems(item->Items(), Visit)) return false;
    }
    return true;
}

void koResourceItemMenu_Initialize();
void koResourceItemMenu_Finalize();
