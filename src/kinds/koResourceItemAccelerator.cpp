#include "koResourceItemAccelerator.h"

#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"
#include "model/NewElementValues.h"
#include "platform/BinaryReader.h"
#include "platform/Format.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
const char* const SAccelerator = "Accelerator";
const char* const SNone = "(None)";
const char* const SShift = "Shift+";
const char* const SCtrl = "Ctrl+";
const char* const SAlt = "Alt+";
const char* const SEmptyTable = "%s %s has no entries: it is written empty, and a program that loads it gets no accelerator table";
const int EntrySize = 8;

// The entry flags and the bits of TAccelerator that stand for them.
const struct {
    uint16_t Flag;
    uint16_t Bit;
} FlagBits[] = {{FVIRTKEY, atVirtualKey}, {FSHIFT, atShift}, {FCONTROL, atCtrl}, {FALT, atAlt}};

// An ASCII key: a control character shows as Ctrl and its letter; the other modifiers go in front.
QString ASCIIKeyText(uint16_t c, bool shift, bool ctrl, bool alt)
{
    QString text = c < 32 ? QString::fromLatin1(SCtrl) + QChar(c + 64) : QString(QChar(c));
    if (shift) text.prepend(QString::fromLatin1(SShift));
    if (alt) text.prepend(QString::fromLatin1(SAlt));
    if (ctrl && c >= 32) text.prepend(QString::fromLatin1(SCtrl));
    return text;
}

bool StartsWithIgnoringCase(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1StringView(prefix), Qt::CaseInsensitive);
}
} // namespace

// Text forms

QString AcceleratorToText(TAccelerator Value)
{
    const uint16_t v = Value.Value;
    if (v & atVirtualKey)
        return (v & 0x0FFF) ? ShortCutToText(TShortCut(uint16_t(v & ~atVirtualKey))) : QString::fromLatin1(SNone);
    if (v == 0) return QString::fromLatin1(SNone);
    return ASCIIKeyText(v & 0xFF, v & atShift, v & atCtrl, v & atAlt);
}

QString AccelToText(const ACCEL& Accel)
{
    if (Accel.key == 0) return QString::fromLatin1(SNone);
    if (Accel.fVirt & FVIRTKEY) {
        uint16_t value = Accel.key;
        if (Accel.fVirt & FCONTROL) value += scCtrl;
        if (Accel.fVirt & FALT) value += scAlt;
        if (Accel.fVirt & FSHIFT) value += scShift;
        return ShortCutToText(TShortCut(value));
    }
    return ASCIIKeyText(Accel.key, Accel.fVirt & FSHIFT, Accel.fVirt & FCONTROL, Accel.fVirt & FALT);
}

void TextToAccelerator(const QString& Text, TAccelerator& Value)
{
    if (Text == QLatin1StringView(SNone))
        Value = 0;
    else if (Value.Value & atVirtualKey)
        Value = uint16_t(TextToShortCut(Text).Value | atVirtualKey);
    else
        Value = TextToCharacterAccelerator(Text);
}

TAccelerator TextToCharacterAccelerator(const QString& Text)
{
    const TAccelerator ascii = TextToASCIIAccelerator(Text);
    const uint16_t modifiers = ascii.Value & (atShift | atCtrl | atAlt);
    if (modifiers == 0) return ascii;
    // "^Q" is the control character Ctrl+Q types, which the platform matches as a character.
    const uint16_t key = ascii.Value & 0x00FF;
    if (Text.startsWith(QLatin1Char('^')) && modifiers == atCtrl && key >= '@' && key <= 'z' && (key <= '_' || key >= 'a'))
        return uint16_t(key & 0x1F);
    // The platform honours Ctrl, Alt and Shift only with a virtual key: the typed shortcut becomes one,
    // and a text no virtual key spells gives an entry without a key.
    return uint16_t(TextToShortCut(Text).Value | atVirtualKey);
}

TAccelerator TextToASCIIAccelerator(const QString& Text)
{
    uint16_t flags = 0;
    QString rest = Text;
    for (bool stripped = true; stripped;) {
        stripped = false;
        if (StartsWithIgnoringCase(rest, SShift)) {
            flags |= atShift;
            rest.remove(0, int(strlen(SShift)));
            stripped = true;
        } else if (StartsWithIgnoringCase(rest, "^")) {
            flags |= atCtrl;
            rest.remove(0, 1);
            stripped = true;
        } else if (StartsWithIgnoringCase(rest, SCtrl)) {
            flags |= atCtrl;
            rest.remove(0, int(strlen(SCtrl)));
            stripped = true;
        } else if (StartsWithIgnoringCase(rest, SAlt)) {
            flags |= atAlt;
            rest.remove(0, int(strlen(SAlt)));
            stripped = true;
        }
    }
    if (rest.isEmpty()) return 0;
    for (uint8_t code : {uint8_t(8), uint8_t(9), uint8_t(27), uint8_t(13), uint8_t(32)}) {
        if (rest.compare(KeyNameOf(code), Qt::CaseInsensitive) == 0) {
            if (code < 32) flags &= ~atCtrl;
            return uint16_t(flags | code);
        }
    }
    int32_t code;
    if (rest.size() >= 2 && rest.startsWith(QLatin1Char('#')))
        code = StrToInt(rest.mid(1));
    else
        code = rest.at(0).unicode();
    if (code < 1 || code > 255) return 0;
    return uint16_t(flags | code);
}

// TAcceleratorItem

TAcceleratorItem::TAcceleratorItem(TCustomResourceItemItems* ACollection)
    : TResourceItemItem<TAcceleratorResourceItem>(ACollection)
{
}

TAcceleratorItem::~TAcceleratorItem() = default;

TAcceleratorItem::TResourceAcceleratorIdentifier* TAcceleratorItem::Command() const
{
    if (!FCommand)
        FCommand = std::make_unique<TResourceAcceleratorIdentifier>(Collection()->ResourceItem(),
                                                                    const_cast<TAcceleratorItem*>(this));
    return FCommand.get();
}

void TAcceleratorItem::SetCommand(const TCustomResourceIdentifier* Value)
{
    TUpdateGuard batch(Collection());
    Command()->Assign(Value);
}

void TAcceleratorItem::SetShortcut(TAccelerator Value)
{
    if (Value.Value == FShortcut.Value) return;
    // A batch, so the table's change starts before the key goes: the edit check and the script's read
    // text see the table as it was.
    TUpdateGuard batch(this);
    FShortcut = Value;
    // The entry is written from now on: its command is counted, unless it took another one meanwhile.
    if (FHeldBackCommand && ItemToAccelerator().key != 0) {
        const int32_t held = std::exchange(FHeldBackCommand, 0);
        TCustomResourceModule* module = ResourceItem() ? ResourceItem()->Module() : nullptr;
        if (module && Command()->GetOrdinal() == held) {
            CountHeldBackValue(*module, ricCommand, held);
            NameNewCommand(*module);
        }
    }
}

void TAcceleratorItem::NameNewCommand(TCustomResourceModule& Module)
{
    if (!NewElementNamesHeader(Module, ResourceItem()) || !Command()->Identifier().isEmpty()) return;
    QStringList names;
    TAcceleratorItems* entries = ResourceItem()->Accelerators();
    for (int i = 0; i < entries->Count(); ++i)
        if (const QString name = entries->Items(i)->Command()->Identifier(); !name.isEmpty()) names << name;
    NameNewElementValue(Module, *Command(),
                        SymbolNamePrefix(names, QStringLiteral("ID_")) + QStringLiteral("ACCELERATOR") + QString::number(Command()->OrdinalValue()));
}

void TAcceleratorItem::HoldBackCommand()
{
    TCustomResourceModule* module = ResourceItem() ? ResourceItem()->Module() : nullptr;
    const int32_t command = Command()->GetOrdinal();
    if (!module || ItemToAccelerator().key != 0 || command == 0) return;
    FHeldBackCommand = command;
    HoldBackNewValue(*module, ricCommand, command);
}

void TAcceleratorItem::SetNoInvert(bool Value)
{
    if (Value == FNoInvert) return;
    TUpdateGuard batch(this);
    FNoInvert = Value;
}

void TAcceleratorItem::SetAcceleratorType(TAcceleratorType Value)
{
    if (Value == AcceleratorType()) return;
    TUpdateGuard batch(this);
    if (Value == atASCII)
        FShortcut = uint16_t(FShortcut.Value & 0x00FF);
    else
        FShortcut = uint16_t(FShortcut.Value | atVirtualKey);
}

QString TAcceleratorItem::DisplayName() const
{
    return Format(QStringLiteral("%s: %s"), {AcceleratorToText(FShortcut), Command()->ID()});
}

void TAcceleratorItem::AcceleratorToItem(const ACCEL& Accel)
{
    TUpdateGuard batch(Collection());
    Command()->SetOrdinalValue(Accel.cmd);
    uint16_t value = Accel.key;
    for (const auto& f : FlagBits)
        if (Accel.fVirt & f.Flag) value |= f.Bit;
    SetShortcut(value);
    SetNoInvert(Accel.fVirt & FNOINVERT);
}

ACCEL TAcceleratorItem::ItemToAccelerator() const
{
    ACCEL accel;
    for (const auto& f : FlagBits)
        if (FShortcut.Value & f.Bit) accel.fVirt |= f.Flag;
    if (FNoInvert) accel.fVirt |= FNOINVERT;
    accel.key = uint16_t(FShortcut.Value & ((FShortcut.Value & atVirtualKey) ? 0x0FFF : 0x00FF));
    accel.cmd = Command()->OrdinalValue();
    return accel;
}

// TAcceleratorItems

TAcceleratorItem* TAcceleratorItems::Add(const ACCEL& Accel)
{
    TUpdateGuard batch(this);
    // The entry comes with its command: none is drawn for it (a table read again whole would look
    // through the module once per entry).
    TAcceleratorItem* item = nullptr;
    {
        const bool wasAddingRecord = std::exchange(FAddingRecord, true);
        TFinally restore([&] { FAddingRecord = wasAddingRecord; });
        item = Add();
    }
    item->AcceleratorToItem(Accel);
    return item;
}

void TAcceleratorItems::TakeNeighboursForm(TAcceleratorItem* Entry)
{
    // The entry before it, else the one after: the row it is written beside.
    const int at = Entry->Index();
    const TAcceleratorItem* neighbour = at > 0 ? Items(at - 1) : at + 1 < Count() ? Items(at + 1) : nullptr;
    // Without one, a virtual key: the key a person presses is taken as it is.
    Entry->SetShortcut(uint16_t((neighbour ? neighbour->Shortcut().Value : atVirtualKey) & atVirtualKey));
    Entry->SetNoInvert(neighbour && neighbour->NoInvert());
}

void TAcceleratorItems::Notify(TCustomResourceItemItem* Item, TCollectionNotification Action)
{
    TResourceItemItems::Notify(Item, Action);
    if (Action != cnAdded || FAddingRecord) return;
    TCustomResourceModule* module = ResourceItem()->Module();
    if (module && module->ModuleState().Contains(msLoading)) return;
    auto* entry = static_cast<TAcceleratorItem*>(Item);
    TakeNeighboursForm(entry);
    if (!module) return;
    module->GiveNewResourceID(ricCommand, entry->Command());
    entry->HoldBackCommand();
    // Named at once, as a new menu entry's command is: the row shows the name it will be saved under.
    entry->NameNewCommand(*module);
}

// TAcceleratorResourceItem

TAcceleratorResourceItem::TAcceleratorResourceItem(const TResourceIdent& AResName)
    : TResourceItem(TResourceIdent::FromOrdinal(RT_ACCELERATOR), AResName),
      FAccelerators(std::make_unique<TAcceleratorItems>(this))
{
}

TAcceleratorResourceItem::~TAcceleratorResourceItem()
{
    // The entries' identifiers let go of their symbols while the item is whole.
    LockUpdate();
    FAccelerators.reset();
}

bool TAcceleratorResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    return ResourceType == TResourceIdent::FromOrdinal(RT_ACCELERATOR);
}

QString TAcceleratorResourceItem::ResourceTypeName() { return QString::fromLatin1(SAccelerator); }

TResourceItemGlyphHandle TAcceleratorResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgType) return LoadResourceGlyph(QStringLiteral("RES_ACCEL_TYPE"), QStringLiteral("accelerator.type"));
    return LoadResourceGlyph(QStringLiteral("RES_ACCEL_ITEM"), QStringLiteral("accelerator.item"));
}

void TAcceleratorResourceItem::Clear()
{
    TUpdateGuard batch(this);
    TResourceItem::Clear();
    FAccelerators->Clear();
    FEntriesDiffer = -1;
}

void TAcceleratorResourceItem::InitializeNewItem()
{
    TUpdateGuard batch(this);
    TResourceItem::InitializeNewItem();
}

void TAcceleratorResourceItem::BeforeSave()
{
    TResourceItem::BeforeSave();
    // Compilers build a table without entries, but the loader refuses it (a program's LoadAccelerators
    // gives none): it is written as it is, and the person is told.
    if (Module() && !Hidden() && !Internal() && Accelerators()->Count() == 0)
        LogMessage(Format(QString::fromLatin1(SEmptyTable), {FriendlyTypeName(), FriendlyName()}), rmWarning, this);
}

void TAcceleratorResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    TUpdateGuard batch(this);
    Clear();
    // Only whole entries count: a table cut in the middle of one keeps those before it.
    const QByteArray bytes = Stream.ReadBytes(std::max<int64_t>(Size, 0));
    const TBinaryReader data(bytes);
    TUpdateGuard entriesBatch(FAccelerators.get());
    for (int64_t offset = 0; data.Has(offset, EntrySize); offset += EntrySize) {
        ACCEL accel;
        accel.fVirt = data.U16(offset);
        accel.key = data.U16(offset + 2);
        accel.cmd = data.U16(offset + 4);
        FAccelerators->Add(accel);
        if (accel.fVirt & FLASTENTRY) break;
    }
    // Where the entries write other bytes than those read (bits of no flag, a key's unused bits, the last
    // word not 0, the last entry's mark moved), the bytes are kept only where the bytes themselves are.
    TMemoryStream written;
    WriteEntries(written);
    const QByteArray again = written.ToByteArray();
    const qsizetype common = std::min(again.size(), bytes.size());
    qsizetype at = 0;
    while (at < common && again[at] == bytes[at]) ++at;
    FEntriesDiffer = at < common || again.size() != bytes.size() ? int(at) : -1;
}

void TAcceleratorResourceItem::Changing()
{
    TResourceItem::Changing();
    // What bytes loaded before gave (those read) is no concern of this change.
    FEntriesDiffer = -1;
}

void TAcceleratorResourceItem::SaveToStream(TStream& Stream)
{
    // Bytes whose decoding was put off (data shared by entries of a module) are written as they decode.
    Decode();
    WriteEntries(Stream);
}

void TAcceleratorResourceItem::WriteEntries(TStream& Stream) const
{
    // Every entry the table holds, one added and given no key yet (key 0) too: the views show what the
    // table holds, and a save stops on such an entry (IncompleteElement) rather than dropping it.
    const int last = FAccelerators->Count() - 1;
    for (int i = 0; i <= last; ++i) {
        ACCEL accel = FAccelerators->Items(i)->ItemToAccelerator();
        if (i == last) accel.fVirt |= FLASTENTRY;
        Stream.WriteWord(accel.fVirt);
        Stream.WriteWord(accel.key);
        Stream.WriteWord(accel.cmd);
        Stream.WriteWord(0);
    }
}

void TAcceleratorResourceItem::AddIdentifierValuesInUse(TResourceIdentifierCounter Kind, QSet<int32_t>& Values) const
{
    if (Kind != ricCommand) return;
    for (int i = 0; i < FAccelerators->Count(); ++i) Values.insert(FAccelerators->Items(i)->Command()->OrdinalValue());
}

QString TAcceleratorResourceItem::IncompleteElement() const
{
    // Unmarked, the table is what its file holds.
    if (!Modified()) return {};
    for (int i = 0; i < FAccelerators->Count(); ++i)
        if (const TAcceleratorItem* entry = FAccelerators->Items(i); entry->ItemToAccelerator().key == 0)
            return Format(QStringLiteral("the accelerator of command %s has no key"), {entry->Command()->ID()});
    return {};
}

bool TAcceleratorResourceItem::ContentIs(const QByteArray& Bytes)
{
    const TResourceItemPtr other = ClassType()->Create(TResourceIdent());
    auto* read = static_cast<TAcceleratorResourceItem*>(other.get());
    TBytesStream stream(Bytes);
    read->LoadFromStream(stream, stream.Size());
    Decode();
    const TAcceleratorItems* entries = read->Accelerators();
    if (entries->Count() != FAccelerators->Count()) return false;
    for (int i = 0; i < entries->Count(); ++i) {
        const TAcceleratorItem* was = entries->Items(i);
        const TAcceleratorItem* is = FAccelerators->Items(i);
        const ACCEL a = was->ItemToAccelerator(), b = is->ItemToAccelerator();
        if (a.fVirt != b.fVirt || a.key != b.key || a.cmd != b.cmd || was->NoInvert() != is->NoInvert()) return false;
    }
    return true;
}

QByteArray TAcceleratorResourceItem::ElementNames() const
{
    TMemoryStream names;
    for (int i = 0; i < FAccelerators->Count(); ++i) {
        const TCustomResourceIdentifier* command = FAccelerators->Items(i)->Command();
        const QString name = command->Symbol() ? command->Identifier() : QString();
        names.WriteDWord(uint32_t(name.size()));
        names.WriteBuffer(name.constData(), name.size() * int64_t(sizeof(QChar)));
    }
    return names.ToByteArray();
}

void TAcceleratorResourceItem::AssignChildItemIdentifier(int ID, const QByteArray& Identifier)
{
    TResourceItem::AssignChildItemIdentifier(ID, Identifier);
    const QString name = QString::fromLatin1(Identifier);
    for (int i = 0; i < FAccelerators->Count(); ++i) {
        TAcceleratorItem* entry = FAccelerators->Items(i);
        if (entry->Command()->OrdinalValue() == ID) entry->Command()->SetIdentifier(name);
    }
}

void koResourceItemAccelerator_Initialize() { TAcceleratorResourceItem::ClassInfo()->Register(0); }

void koResourceItemAccelerator_Finalize() { TAcceleratorResourceItem::ClassInfo()->Unregister(); }
