#include "koResourceItemMenu.h"

#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "model/NewElementValues.h"
#include "platform/BinaryReader.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/PublishedProperties.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {
const char* const SMalformedMenu = "Malformed menu resource";
const char* const SMenu = "Menu";
const char* const SNewItem = "New item";
const char* const SMoveIntoItself = "A menu item cannot be moved into its own sub-items";

// Flags of a standard template's entry.
const uint16_t MF_POPUP = 0x0010;
const uint16_t MF_END = 0x0080;
// Flags of an extended template's entry.
const uint16_t MenuExPopup = 0x0001;
const uint16_t MenuExEnd = 0x0080;
// Menus nest a few levels. A template nested deeper is damaged, and reading, writing or freeing its
// tree would take a stack frame per level.
const int MaxMenuDepth = 256;

const QChar Tab(9);
const QChar Backspace(8);
const QString SeparatorCaption = QStringLiteral("-");

[[noreturn]] void RaiseMalformed() { throw Exception(QString::fromLatin1(SMalformedMenu)); }

// A field cut off by the end of the data makes the template malformed: the reader never reads on.
uint16_t ReadWord(TBinaryReader& Data)
{
    if (Data.Remaining() < 2) RaiseMalformed();
    return Data.ReadU16();
}

uint32_t ReadDWord(TBinaryReader& Data)
{
    if (Data.Remaining() < 4) RaiseMalformed();
    return Data.ReadU32();
}

// A zero-terminated UTF-16 string of at most MaxChars code units, the zero included; a string that
// does not end within them or within the data stops there.
QString ReadMenuString(TBinaryReader& Data, int64_t MaxChars)
{
    QString text;
    for (int64_t i = 0; i < MaxChars && Data.Remaining() >= 2; ++i) {
        const uint16_t unit = Data.ReadU16();
        if (unit == 0) break;
        text.append(QChar(unit));
    }
    return text;
}

// A backspace stands where a TAB starts the shortcut text. A text that has its TAB keeps its
// backspaces: turning one more into a TAB on every read would change the text each time it is read.
QString BackspaceToTab(QString Text)
{
    const qsizetype at = Text.indexOf(Backspace);
    if (at >= 0 && !Text.contains(Tab)) Text[at] = Tab;
    return Text;
}

// AtEnd: the entries end the template, where windres and the program's compiler put no padding after
// the last one.
void WriteItems(TStream& Stream, TResourceMenuItems* Items, bool AtEnd)
{
    static const char Zeros[4] = {};
    for (int i = 0; i < Items->Count(); ++i) {
        TResourceMenuItem* item = Items->Items(i);
        const int64_t start = Stream.Position();
        const bool popup = item->HasSubItems();
        Stream.WriteDWord(item->MenuType());
        Stream.WriteDWord(item->State());
        Stream.WriteDWord(item->ID()->MenuValue());
        Stream.WriteWord(static_cast<uint16_t>((popup ? MenuExPopup : 0) | (i == Items->Count() - 1 ? MenuExEnd : 0)));
        // A separator goes with the text it was read with (empty for a new one), as its script line does.
        WriteWideString(Stream, (item->MenuType() & MFT_SEPARATOR) ? item->SeparatorText() : item->Text(), true);
        const int64_t written = Stream.Position() - start;
        const bool last = AtEnd && i == Items->Count() - 1;
        if (!last || popup) Stream.WriteBuffer(Zeros, (4 - written % 4) % 4);
        if (popup) {
            Stream.WriteDWord(item->HelpID()->OrdinalValue());
            WriteItems(Stream, item->Items(), last);
        }
    }
}

// Standard option flags: grayed, inactive, checked, menu bar break, menu break, help.
const uint16_t StandardOptionMask = 0x0001 | 0x0002 | 0x0008 | 0x0020 | 0x0040 | 0x4000;
const uint16_t MF_POPUP_STANDARD = 0x0010;
const uint16_t MF_END_STANDARD = 0x0080;

bool FitsStandard(TResourceMenuItems* Items)
{
    for (int i = 0; i < Items->Count(); ++i) {
        TResourceMenuItem* item = Items->Items(i);
        if (StandardMenuFlags(item) < 0) return false;
        if (item->HasSubItems() && !FitsStandard(item->Items())) return false;
    }
    return true;
}

// A standard template's entries: flags, the ID of a command, the text; a popup's entries follow it.
void WriteStandardItems(TStream& Stream, TResourceMenuItems* Items)
{
    for (int i = 0; i < Items->Count(); ++i) {
        TResourceMenuItem* item = Items->Items(i);
        const bool popup = item->HasSubItems();
        const uint16_t flags = static_cast<uint16_t>(StandardMenuFlags(item)) | (popup ? MF_POPUP_STANDARD : 0) |
                               (i == Items->Count() - 1 ? MF_END_STANDARD : 0);
        Stream.WriteWord(flags);
        if (!popup) Stream.WriteWord(item->ID()->OrdinalValue());
        // A separator as MENUITEM SEPARATOR compiles: no flags, no ID, no text (which is what makes it one).
        WriteWideString(Stream, (item->MenuType() & MFT_SEPARATOR) ? QString() : item->Text(), true);
        if (popup) WriteStandardItems(Stream, item->Items());
    }
}

// The entries of a module's menus by ID (the first depth first), kept while the module loads: every
// menu binding its help IDs asks, and a search per question would make loading quadratic. Menus and
// their entries do not change while a module binds its symbols.
class TMenuLookup {
public:
    TResourceMenuItem* Entry(TMenuResourceItem* Menu, uint16_t ID)
    {
        TCustomResourceModule* module = Menu->Module();
        if (!module || !module->ModuleState().Contains(msLoading)) {
            TResourceMenuItem* found = nullptr;
            VisitItems(Menu->Items(), [&](TResourceMenuItem* item) {
                if (item->ID()->OrdinalValue() == ID) found = item;
                return found == nullptr;
            });
            FEntries.clear();
            return found;
        }
        // Every cached menu and entry is held weakly and checked, so a menu that went, or a new one at
        // its address, is never taken for what was cached.
        TMenuEntries& cached = FEntries[Menu];
        for (int pass = 0; pass < 2; ++pass) {
            if (pass > 0 || cached.Menu != Menu) {
                cached.Menu = Menu;
                cached.ByID.clear();
                VisitItems(Menu->Items(), [&](TResourceMenuItem* item) {
                    if (!cached.ByID.contains(item->ID()->OrdinalValue())) cached.ByID.insert(item->ID()->OrdinalValue(), item);
                    return true;
                });
            }
            const auto found = cached.ByID.constFind(ID);
            if (found == cached.ByID.cend()) return nullptr;
            TResourceMenuItem* entry = found->data();
            if (entry && entry->ResourceItem() == Menu && entry->ID()->OrdinalValue() == ID) return entry;
        }
        return nullptr;
    }

private:
    struct TMenuEntries {
        QPointer<TMenuResourceItem> Menu;
        QHash<uint16_t, QPointer<TResourceMenuItem>> ByID;
    };
    QHash<const TMenuResourceItem*, TMenuEntries> FEntries;
};

TMenuLookup& MenuLookup()
{
    thread_local TMenuLookup lookup;
    return lookup;
}

// A help ID read with the menu is tied to the help symbol it was generated as, when one can tell.
void BindHelpID(TMenuResourceItem* Menu, TResourceMenuItem* Item)
{
    Item->HelpID()->BindLoaded([Menu](uint16_t Hi, uint16_t Lo) -> TCustomResourceHelpIdentifier* {
        TCustomResourceModule* module = Menu->Module();
        auto* partner = module ? qobject_cast<TMenuResourceItem*>(module->Find(Menu->ResourceType(), TResourceIdent::FromOrdinal(Hi)))
                               : nullptr;
        TResourceMenuItem* other = partner ? MenuLookup().Entry(partner, Lo) : nullptr;
        return other ? other->HelpID() : nullptr;
    });
}
} // namespace

int StandardMenuFlags(TResourceMenuItem* Item)
{
    if (Item->HelpID()->OrdinalValue() != 0) return -1;
    const uint32_t flags = Item->MenuType() | Item->State();
    // MENUITEM SEPARATOR has no ID: a separator that carries one needs the extended template.
    if (Item->MenuType() & MFT_SEPARATOR)
        return flags == MFT_SEPARATOR && !Item->HasSubItems() && Item->ID()->GetOrdinal() == 0 ? 0 : -1;
    if (Item->HasSubItems()) {
        // A classic template has no ID for a pop-up (an entry made one keeps the command it had, unseen):
        // only a menu read or made extended keeps it.
        const auto* menu = qobject_cast<const TMenuResourceItem*>(Item->ResourceItem());
        if (Item->ID()->GetOrdinal() != 0 && (!menu || menu->Extended())) return -1;
    } else {
        const int32_t id = Item->ID()->GetOrdinal();
        if (id < -1 || id > 0xFFFF) return -1;
    }
    return (flags & ~uint32_t(StandardOptionMask)) == 0 ? int(flags) : -1;
}

// TResourceMenuIdentifier

bool TResourceMenuIdentifier::Wide() const
{
    const auto* menu = qobject_cast<const TMenuResourceItem*>(ResourceItem());
    return menu && menu->Extended();
}

uint32_t TResourceMenuIdentifier::MenuValue() const
{
    return Wide() ? static_cast<uint32_t>(GetOrdinal()) : OrdinalValue();
}

QString TResourceMenuIdentifier::GetValue() const
{
    if (!Wide()) return GetOrdinal() == -1 ? QStringLiteral("-1") : TResourceOrdinalChildIdentifier<TResourceMenuItem>::GetValue();
    return GetOrdinal() == -1 ? QStringLiteral("-1") : QString::number(static_cast<uint32_t>(GetOrdinal()));
}

// TResourceMenuItem

TCustomResourceOrdinalIdentifier* TResourceMenuItem::TResourcemenuHelpIdentifier::GetItemIdentifier() const
{
    return FItem->ID();
}

TResourceMenuItem::TResourceMenuItem(TCustomResourceItemItems* ACollection)
    : TResourceItemItem<TMenuResourceItem>(ACollection),
      FID(std::make_unique<TResourceMenuIdentifier>(ACollection->ResourceItem(), this)),
      FHelpID(std::make_unique<TResourcemenuHelpIdentifier>(ACollection->ResourceItem(), this))
{
}

TResourceMenuItem::~TResourceMenuItem()
{
    // Sub-entries go first: their identifiers let go of their symbols while this entry is whole.
    FItems.reset();
}

TResourceMenuItems* TResourceMenuItem::Items() const
{
    if (!FItems) {
        FItems = std::make_unique<TResourceMenuItems>(ResourceItem());
        FItems->FOwner = const_cast<TResourceMenuItem*>(this);
    }
    return FItems.get();
}

bool TResourceMenuItem::HoldsCollection(const TCustomResourceItemItems* Value) const
{
    if (!FItems) return false;
    if (FItems.get() == Value) return true;
    for (int i = 0; i < FItems->Count(); ++i)
        if (FItems->Items(i)->HoldsCollection(Value)) return true;
    return false;
}

void TResourceMenuItem::SetCollection(TCustomResourceItemItems* Value)
{
    if (Value == Collection()) return;
    if (HoldsCollection(Value))
        throw EInvalidOperation(QString::fromLatin1(SMoveIntoItself));
    TCustomResourceItemItems* old = Collection();
    TUpdateGuard oldBatch(old);
    TUpdateGuard newBatch(Value);
    TMenuResourceItem* menu = ResourceItem();
    const bool keep = std::exchange(menu->FAddsKeepCommands, true);
    TFinally restore([&] { menu->FAddsKeepCommands = keep; });
    TResourceItemItem<TMenuResourceItem>::SetCollection(Value);
}

// TResourceMenuItems

TResourceMenuItem* TResourceMenuItems::InsertSeparator(int Index)
{
    TUpdateGuard batch(this);
    TMenuResourceItem* menu = ResourceItem();
    TResourceMenuItem* entry = nullptr;
    {
        const bool keep = std::exchange(menu->FAddsKeepCommands, true);
        TFinally restore([&] { menu->FAddsKeepCommands = keep; });
        entry = Insert(Index);
    }
    entry->SetSeparator(true);
    return entry;
}

void TResourceMenuItems::Notify(TCustomResourceItemItem* Item, TCollectionNotification Action)
{
    TResourceItemItems::Notify(Item, Action);
    TMenuResourceItem* menu = ResourceItem();
    TCustomResourceModule* module = menu->Module();
    if (!module || module->ModuleState().Contains(msLoading)) return;
    if (Action != cnAdded) {
        // The last entry leaving: a template has no empty pop-up, so the one holding it is an entry
        // again, and an entry sends a command no other element holds, never 0.
        if (FOwner && Count() == 1) FOwner->EmptiedPopup(*module);
        return;
    }
    // Moved in or new: the entry holding these is a pop-up now, which sends no command.
    if (FOwner && Count() == 1) FOwner->GiveBackDrawnCommand();
    if (menu->FAddsKeepCommands) return;
    auto* entry = static_cast<TResourceMenuItem*>(Item);
    // A caption a person sees and can edit, as the bar gives its new entries.
    if (entry->Text().isEmpty()) entry->StoreText(QString::fromLatin1(SNewItem));
    entry->DrawCommand(*module);
}

void TResourceMenuItem::DrawCommand(TCustomResourceModule& Module)
{
    Module.GiveNewResourceID(ricCommand, ID());
    FDrawnCommand = ID()->GetOrdinal();
    NameDrawnCommand(Module);
}

void TResourceMenuItem::EmptiedPopup(TCustomResourceModule& Module)
{
    TUpdateGuard batch(this);
    FReadAsPopup = false;
    // A command it has (a pop-up of an extended menu can have one) stays.
    if (Separator() || ID()->GetOrdinal() != 0 || ID()->Symbol()) return;
    TMenuResourceItem* menu = ResourceItem();
    // The menu bar frees entries with the menu locked and tells of the change after: the command is drawn
    // then, inside the change its editor records (the pop-up may be going as a whole meanwhile).
    if (menu->IsLocked()) menu->FEmptiedPopups << this;
    else DrawCommand(Module);
}

void TResourceMenuItem::NameDrawnCommands()
{
    TMenuResourceItem* menu = ResourceItem();
    TCustomResourceModule* module = menu ? menu->Module() : nullptr;
    if (!module || module->ModuleState().Contains(msLoading)) return;
    NameDrawnCommand(*module);
    if (HasSubItems())
        VisitItems(Items(), [&](TResourceMenuItem* entry) {
            entry->NameDrawnCommand(*module);
            return true;
        });
}

void TResourceMenuItem::NameDrawnCommand(TCustomResourceModule& Module)
{
    if (FDrawnCommand == 0 || FID->GetOrdinal() != FDrawnCommand || Separator() || !NewElementNamesHeader(Module, ResourceItem())) return;
    // The names of the menu's other commands tell the prefix; its pop-ups' captions go in front of its own
    // unless the names of its neighbours leave them out.
    QStringList names;
    VisitItems(ResourceItem()->Items(), [&](TResourceMenuItem* entry) {
        if (entry != this && !entry->ID()->Identifier().isEmpty() && !Module.IsMadeSymbol(entry->ID()->Symbol()))
            names << entry->ID()->Identifier();
        return true;
    });
    const QString prefix = SymbolNamePrefix(names, QStringLiteral("ID_"));
    QStringList words;
    for (TResourceMenuItem* popup = ParentItems()->OwnerEntry(); popup; popup = popup->ParentItems()->OwnerEntry())
        if (const QString word = SymbolNameWord(popup->Caption()); !word.isEmpty()) words.prepend(word);
    if (!words.isEmpty()) {
        const QString withPopups = prefix + words.join(QLatin1Char('_')) + QLatin1Char('_');
        bool named = false, withThem = false;
        for (int i = 0; i < ParentItems()->Count(); ++i) {
            const TResourceMenuItem* sibling = ParentItems()->Items(i);
            const QString name = sibling->ID()->Identifier();
            if (sibling == this || name.isEmpty() || !name.startsWith(prefix) || Module.IsMadeSymbol(sibling->ID()->Symbol())) continue;
            named = true;
            withThem = withThem || name.startsWith(withPopups);
        }
        if (named && !withThem) words.clear();
    }
    const QString own = SymbolNameWord(Caption());
    words << (own.isEmpty() ? QString::number(FDrawnCommand) : own);
    NameNewElementValue(Module, *FID, prefix + words.join(QLatin1Char('_')));
}

void TResourceMenuItem::GiveBackDrawnCommand()
{
    const int32_t drawn = std::exchange(FDrawnCommand, 0);
    if (drawn == 0 || FID->GetOrdinal() != drawn) return;
    TMenuResourceItem* menu = ResourceItem();
    TCustomResourceModule* module = menu ? menu->Module() : nullptr;
    TUpdateGuard batch(this);
    TResourceSymbol* symbol = FID->Symbol();
    FID->SetSymbol(nullptr);
    FID->SetOrdinal(0);
    // The symbol made for it names nothing now; one the person typed stays theirs.
    if (module && symbol && module->IsMadeSymbol(symbol) && !symbol->HasReferences() && module->Symbols()->Users(symbol).empty())
        module->Symbols()->Delete(symbol);
}

void TResourceMenuItem::SetID(const TCustomResourceIdentifier* Value)
{
    if (Value == FID.get()) return;
    TUpdateGuard batch(this);
    FID->Assign(Value);
}

void TResourceMenuItem::SetHelpID(const TCustomResourceIdentifier* Value)
{
    if (Value == FHelpID.get()) return;
    TUpdateGuard batch(this);
    FHelpID->Assign(Value);
}

void TResourceMenuItem::StoreText(const QString& Value)
{
    if (Value == FText) return;
    TUpdateGuard batch(this);
    const QString caption = Caption();
    FText = Value;
    if (FDrawnCommand != 0 || HasSubItems())
        if (Caption() != caption) NameDrawnCommands();
}

void TResourceMenuItem::SetText(const QString& Value)
{
    if (Value == FText) return;
    if (Value == SeparatorCaption) {
        SetSeparator(true);
        return;
    }
    StoreText(BackspaceToTab(Value));
}

QString TResourceMenuItem::Caption() const
{
    const qsizetype tab = FText.indexOf(Tab);
    return tab < 0 ? FText : FText.left(tab);
}

void TResourceMenuItem::SetCaption(const QString& Value)
{
    if (Value == Caption()) return;
    if (Value == SeparatorCaption) {
        SetSeparator(true);
        return;
    }
    const qsizetype tab = FText.indexOf(Tab);
    StoreText(tab < 0 ? Value : Value + FText.mid(tab));
}

TShortCut TResourceMenuItem::ShortCut() const
{
    const qsizetype tab = FText.indexOf(Tab);
    if (tab < 0 || tab == FText.size() - 1) return TShortCut();
    return TextToShortCut(FText.mid(tab + 1));
}

void TResourceMenuItem::SetShortCut(TShortCut Value)
{
    if (Value == ShortCut()) return;
    StoreText(Value == TShortCut() ? Caption() : Caption() + Tab + ShortCutToText(Value));
}

void TResourceMenuItem::SetMenuType(uint32_t Value)
{
    Value &= MenuTypeMask;
    if (Value == FMenuType) return;
    TUpdateGuard batch(this);
    FMenuType = Value;
}

void TResourceMenuItem::SetState(uint32_t Value)
{
    Value &= MenuStateMask;
    if (Value == FState) return;
    TUpdateGuard batch(this);
    FState = Value;
}

void TResourceMenuItem::SetEnabled(bool Value) { SetState(Value ? FState & ~MFS_GRAYED : FState | MFS_GRAYED); }

void TResourceMenuItem::SetChecked(bool Value) { SetState(Value ? FState | MFS_CHECKED : FState & ~MFS_CHECKED); }

void TResourceMenuItem::SetDefault(bool Value) { SetState(Value ? FState | MFS_DEFAULT : FState & ~MFS_DEFAULT); }

bool TResourceMenuItem::Separator() const { return (FMenuType & MFT_SEPARATOR) != 0 || FText == SeparatorCaption; }

void TResourceMenuItem::SetSeparator(bool Value)
{
    if (Value == ((FMenuType & MFT_SEPARATOR) != 0)) return;
    TUpdateGuard batch(this);
    if (Value) {
        SetMenuType(FMenuType | MFT_SEPARATOR);
        StoreText(SeparatorCaption);
        SetState(0);
    } else {
        SetMenuType(FMenuType & ~MFT_SEPARATOR);
    }
}

TMenuBreak TResourceMenuItem::Break() const
{
    if (FMenuType & MFT_MENUBREAK) return mbBreak;
    if (FMenuType & MFT_MENUBARBREAK) return mbBarBreak;
    return mbNone;
}

void TResourceMenuItem::SetBreak(TMenuBreak Value)
{
    const uint32_t rest = FMenuType & ~(MFT_MENUBREAK | MFT_MENUBARBREAK);
    switch (Value) {
    case mbBreak: SetMenuType(rest | MFT_MENUBREAK); break;
    case mbBarBreak: SetMenuType(rest | MFT_MENUBARBREAK); break;
    case mbNone: SetMenuType(rest); break;
    }
}

QString TResourceMenuItem::DisplayName() const
{
    // A separator has no caption of its own; "-" is how menus write one.
    if (Separator()) return QStringLiteral("-");
    const QString caption = Caption();
    return Format(QStringLiteral("%s (%s)"), {caption.isEmpty() ? QStringLiteral("(no caption)") : caption, FID->ID()});
}

bool TResourceMenuItem::FilterProperty(const QString& Name)
{
    if (!ResourceItem()->Extended()) {
        if (Name == QLatin1String("HelpID")) return true;
        if (Name == QLatin1String("ID") && HasSubItems()) return true;
    }
    return TResourceItemItem<TMenuResourceItem>::FilterProperty(Name);
}

bool TResourceMenuItem::EnumerateItems(void* Context, const TEnumerateResourceItemsCallback& Callback)
{
    if (!TResourceItemItem<TMenuResourceItem>::EnumerateItems(Context, Callback)) return false;
    return !FItems || FItems->EnumerateItems(Context, Callback);
}

// TMenuResourceItem

TMenuResourceItem::TMenuResourceItem(const TResourceIdent& AResName)
    : TResourceItem(TResourceIdent::FromOrdinal(RT_MENU), AResName), FItems(std::make_unique<TResourceMenuItems>(this))
{
}

TMenuResourceItem::~TMenuResourceItem()
{
    // The entries' identifiers let go of their symbols while the item is whole.
    LockUpdate();
    FItems.reset();
}

bool TMenuResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    return ResourceType == TResourceIdent::FromOrdinal(RT_MENU);
}

QString TMenuResourceItem::ResourceTypeName() { return QString::fromLatin1(SMenu); }

TResourceItemGlyphHandle TMenuResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    return Kind == rgType ? LoadResourceGlyph(QStringLiteral("RES_MENU_TYPE"), QStringLiteral("menu.type"))
                          : LoadResourceGlyph(QStringLiteral("RES_MENU_ITEM"), QStringLiteral("menu.item"));
}

void TMenuResourceItem::Changing()
{
    TCustomResourceItem::Changing();
    if (IsLocked() || FEmptiedPopups.isEmpty()) return;
    const QList<QPointer<TResourceMenuItem>> emptied = std::exchange(FEmptiedPopups, {});
    TCustomResourceModule* module = Module();
    if (!module) return;
    // Part of the change that starts: no change of its own.
    LockUpdate();
    TFinally unlock([this] { UnlockUpdate(); });
    for (TResourceMenuItem* entry : emptied)
        if (entry && !entry->HasSubItems() && !entry->Separator() && entry->ID()->GetOrdinal() == 0 && !entry->ID()->Symbol())
            entry->DrawCommand(*module);
}

void TMenuResourceItem::SetHelpID(uint32_t Value)
{
    if (Value == FHelpID) return;
    TUpdateGuard batch(this);
    FHelpID = Value;
}

void TMenuResourceItem::SetExtended(bool Value)
{
    if (Value == FExtended) return;
    TUpdateGuard batch(this);
    FExtended = Value;
}

void TMenuResourceItem::Clear()
{
    TUpdateGuard batch(this);
    TResourceItem::Clear();
    FItems->Clear();
    SetHelpID(0);
    FPadsLastEntry = false;
}

void TMenuResourceItem::InitializeNewItem()
{
    TUpdateGuard batch(this);
    TResourceItem::InitializeNewItem();
    // The classic form until something only the extended one holds is used: every compiler takes it.
    SetExtended(false);
    // The entry takes a command of its own as it is added, as every new entry does.
    FItems->Add()->SetCaption(QString::fromLatin1(SNewItem));
}

void TMenuResourceItem::ReadStandardItems(TBinaryReader& Data, TResourceMenuItems* Items, int Depth)
{
    if (Depth > MaxMenuDepth) RaiseMalformed();
    const int64_t start = Data.Offset();
    const int64_t limit = Data.Remaining();
    const auto count = [&] { return Data.Offset() - start; };
    while (count() < limit) {
        const uint16_t flags = ReadWord(Data);
        TResourceMenuItem* item = Items->Add();
        uint16_t id = 0;
        QString text;
        if (flags & MF_POPUP) {
            text = ReadMenuString(Data, (limit - count()) / 2);
            ReadStandardItems(Data, item->Items(), Depth + 1);
            // A popup without text or entries is written as a plain entry, and a plain entry without text
            // reads as a separator: it is one from the start, so that a save reads back as it was shown.
            if (text.isEmpty() && item->Items()->Count() == 0) text = SeparatorCaption;
        } else {
            id = ReadWord(Data);
            text = ReadMenuString(Data, (limit - count()) / 2);
            if (text.isEmpty()) text = SeparatorCaption;
        }
        item->ID()->SetOrdinalValue(id);
        item->FReadWithoutID = id == 0;
        item->SetMenuType(flags & MenuTypeMask);
        item->SetState(flags & MenuStateMask);
        // An entry flagged as a separator reads "-" whatever its text (and is written without one); any
        // other entry takes its text through the separator rule of SetText.
        if (flags & MFT_SEPARATOR)
            item->StoreText(SeparatorCaption);
        else
            item->SetText(text);
        item->FReadAsPopup = (flags & MF_POPUP) && !item->Separator();
        if (flags & MF_END) break;
    }
}

void TMenuResourceItem::ReadExtendedItems(TBinaryReader& Data, TResourceMenuItems* Items, int Depth, int64_t& TextEnd)
{
    if (Depth > MaxMenuDepth) RaiseMalformed();
    const int64_t start = Data.Offset();
    const int64_t limit = Data.Remaining();
    const auto count = [&] { return Data.Offset() - start; };
    while (count() < limit) {
        const uint32_t type = ReadDWord(Data);
        const uint32_t state = ReadDWord(Data);
        const uint32_t id = ReadDWord(Data);
        const uint16_t flags = ReadWord(Data);
        QString text = ReadMenuString(Data, (limit - count()) / 2);
        const QString read = text;
        TextEnd = Data.Offset();
        if (type & MFT_SEPARATOR) text = SeparatorCaption;
        // Padding is counted from the first entry of the level; the last entry may go without it.
        Data.Seek(std::min(start + ((count() + 3) & ~int64_t(3)), Data.Size()));
        const uint32_t helpID = (flags & MenuExPopup) ? ReadDWord(Data) : 0;
        TResourceMenuItem* item = Items->Add();
        item->HelpID()->SetOrdinalValue(helpID);
        item->ID()->SetOrdinal(static_cast<int32_t>(id));
        item->FReadWithoutID = id == 0;
        item->SetMenuType(type & MenuTypeMask);
        item->SetState(state & MenuStateMask);
        // Stored as read: a separator keeps its state and the text it is written with.
        item->StoreText(BackspaceToTab(text));
        if (type & MFT_SEPARATOR) item->FSeparatorText = read;
        item->FReadAsPopup = (flags & MenuExPopup) && !(type & MFT_SEPARATOR);
        if (flags & MenuExPopup) ReadExtendedItems(Data, item->Items(), Depth + 1, TextEnd);
        if (flags & MenuExEnd) break;
    }
}

// Reads only the Size bytes of the template: whatever its counts and strings say, nothing past them.
void TMenuResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    TUpdateGuard batch(this);
    const bool keep = std::exchange(FAddsKeepCommands, true);
    TFinally restore([&] { FAddsKeepCommands = keep; });
    Clear();
    const QByteArray bytes = Stream.ReadBytes(std::max<int64_t>(Size, 0));
    TBinaryReader data(bytes);
    const uint16_t version = ReadWord(data);
    if (version == 0) {
        SetExtended(false);
        if (ReadWord(data) != 0) RaiseMalformed();
        ReadStandardItems(data, FItems.get(), 0);
    } else if (version == 1) {
        SetExtended(true);
        const uint16_t offset = ReadWord(data);
        if (offset < 4) RaiseMalformed();
        SetHelpID(ReadDWord(data));
        if (data.Remaining() < offset - 4) RaiseMalformed();
        data.Skip(offset - 4);
        int64_t textEnd = data.Offset();
        ReadExtendedItems(data, FItems.get(), 0, textEnd);
        FPadsLastEntry = data.Size() > textEnd;
    } else {
        RaiseMalformed();
    }
}

QString TMenuResourceItem::IncompleteElement() const
{
    // Unmarked, the menu is what its file holds.
    if (!Modified()) return {};
    QString incomplete;
    VisitItems(FItems.get(), [&](TResourceMenuItem* entry) {
        if (entry->IsPopup() || entry->Separator() || entry->FReadWithoutID || entry->ID()->GetOrdinal() != 0) return true;
        incomplete = Format(QStringLiteral("the menu item \"%s\" has no ID"), {entry->Caption()});
        return false;
    });
    return incomplete;
}

namespace {

QByteArray MenuData(TMenuResourceItem& Menu)
{
    TMemoryStream data;
    Menu.SaveToStream(data);
    return data.ToByteArray();
}

void WriteName(TMemoryStream& Names, const TCustomResourceIdentifier* Identifier)
{
    const QString name = Identifier->Symbol() ? Identifier->Identifier() : QString();
    Names.WriteDWord(uint32_t(name.size()));
    Names.WriteBuffer(name.constData(), name.size() * int64_t(sizeof(QChar)));
}

} // namespace

bool TMenuResourceItem::ContentIs(const QByteArray& Bytes)
{
    const TResourceItemPtr other = ClassType()->Create(TResourceIdent());
    auto* read = static_cast<TMenuResourceItem*>(other.get());
    TBytesStream stream(Bytes);
    read->LoadFromStream(stream, stream.Size());
    return read->FExtended == FExtended && read->FHelpID == FHelpID && MenuData(*read) == MenuData(*this);
}

QByteArray TMenuResourceItem::ElementNames() const
{
    TMemoryStream names;
    VisitItems(FItems.get(), [&](TResourceMenuItem* entry) {
        WriteName(names, entry->ID());
        WriteName(names, entry->HelpID());
        return true;
    });
    return names.ToByteArray();
}

bool TMenuResourceItem::WritesStandardTemplate() const
{
    return !FExtended && FHelpID == 0 && FItems->Count() > 0 && FitsStandard(FItems.get());
}

void TMenuResourceItem::SaveToStream(TStream& Stream)
{
    // Bytes whose decoding was put off (data shared by entries of a module) are written as they decode.
    Decode();
    if (WritesStandardTemplate()) {
        Stream.WriteWord(0);
        Stream.WriteWord(0);
        WriteStandardItems(Stream, FItems.get());
        return;
    }
    Stream.WriteWord(1);
    Stream.WriteWord(4);
    Stream.WriteDWord(FHelpID);
    WriteItems(Stream, FItems.get(), !FPadsLastEntry);
}

void TMenuResourceItem::AfterLoad()
{
    TResourceItem::AfterLoad();
    // Binding names what the menu holds and changes none of it: the menu keeps the bytes it was read
    // with, which a change back to what was read finds, and its mark.
    const bool hadData = HasLoadedData();
    const QByteArray data = LoadedData();
    const bool modified = Modified();
    VisitItems(FItems.get(), [this](TResourceMenuItem* item) {
        BindHelpID(this, item);
        return true;
    });
    if (hadData && !HasLoadedData()) KeepLoadedData(data);
    SetModified(modified);
}

bool TMenuResourceItem::EnumerateItems(void* Context, const TEnumerateResourceItemsCallback& Callback)
{
    return TResourceItem::EnumerateItems(Context, Callback) && FItems->EnumerateItems(Context, Callback);
}

void TMenuResourceItem::AddIdentifierValuesInUse(TResourceIdentifierCounter Kind, QSet<int32_t>& Values) const
{
    if (Kind != ricCommand) return;
    VisitItems(FItems.get(), [&](TResourceMenuItem* item) {
        Values.insert(int32_t(item->ID()->MenuValue()));
        return true;
    });
}

void TMenuResourceItem::AssignChildItemIdentifier(int ID, const QByteArray& Identifier)
{
    TResourceItem::AssignChildItemIdentifier(ID, Identifier);
    const QString name = QString::fromLatin1(Identifier);
    VisitItems(FItems.get(), [&](TResourceMenuItem* item) {
        const uint32_t value = item->ID()->MenuValue();
        const bool match = FExtended ? value == static_cast<uint32_t>(ID)
                                     : int(value) == ID || (value == 0xFFFF && ID == -1);
        if (match) item->ID()->SetIdentifier(name);
        return true;
    });
}

bool TMenuResourceItem::FilterProperty(const QString& Name)
{
    if (!FExtended && Name == QLatin1String("HelpID")) return true;
    return TResourceItem::FilterProperty(Name);
}

void koResourceItemMenu_Initialize()
{
    TMenuResourceItem::ClassInfo()->Register(0);
    RegisterPropertyType(QMetaType::fromType<TMenuBreak>(),
                         {QStringLiteral("TMenuBreak"),
                          [](const QVariant& v) -> QString {
                              switch (v.value<TMenuBreak>()) {
                              case mbBreak: return QStringLiteral("mbBreak");
                              case mbBarBreak: return QStringLiteral("mbBarBreak");
                              default: return QStringLiteral("mbNone");
                              }
                          },
                          [](const QString& text) {
                              if (text == QLatin1String("mbNone")) return QVariant::fromValue(mbNone);
                              if (text == QLatin1String("mbBreak")) return QVariant::fromValue(mbBreak);
                              if (text == QLatin1String("mbBarBreak")) return QVariant::fromValue(mbBarBreak);
                              throw EConvertError(QStringLiteral("'%1' is not a valid break").arg(text));
                          }});
}

void koResourceItemMenu_Finalize() { TMenuResourceItem::ClassInfo()->Unregister(); }
