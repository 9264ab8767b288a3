// Accelerator tables: a flat list of keys with modifiers and the command each one sends, and the text
// forms of such keys used by the property inspector, the views and the RC writer.
#pragma once

#include "model/koResourcesItemItems.h"
#include "platform/ShortCuts.h"

#include <QMetaType>
#include <QObject>
#include <cstdint>
#include <memory>

class TAcceleratorResourceItem;
class TAcceleratorItem;

// The key in the low bits (a virtual-key code, or a character code for an ASCII accelerator) with the
// flags below. With atVirtualKey the value without it is a shortcut value (see TShortCut).
struct TAccelerator {
    uint16_t Value = 0;
    constexpr TAccelerator() = default;
    constexpr TAccelerator(uint16_t value) : Value(value) {}
    constexpr operator uint16_t() const { return Value; }
};
Q_DECLARE_METATYPE(TAccelerator)

inline constexpr uint16_t atVirtualKey = 0x1000;
inline constexpr uint16_t atShift = 0x2000;
inline constexpr uint16_t atCtrl = 0x4000;
inline constexpr uint16_t atAlt = 0x8000;

// Known to the meta-object system, so the inspector offers the entry's kind.
namespace AcceleratorTypes {
Q_NAMESPACE
enum TAcceleratorType { atVirtual, atASCII };
Q_ENUM_NS(TAcceleratorType)
} // namespace AcceleratorTypes

using AcceleratorTypes::atASCII;
using AcceleratorTypes::atVirtual;
using AcceleratorTypes::TAcceleratorType;

// One entry of an accelerator table as the platform hands it over; the file holds it in 8 bytes
// (flags, key, command ID, padding).
struct ACCEL {
    uint16_t fVirt = 0;
    uint16_t key = 0;
    uint16_t cmd = 0;
};

inline constexpr uint16_t FVIRTKEY = 0x01;
inline constexpr uint16_t FNOINVERT = 0x02;
inline constexpr uint16_t FSHIFT = 0x04;
inline constexpr uint16_t FCONTROL = 0x08;
inline constexpr uint16_t FALT = 0x10;
// Marks the last entry of a table.
inline constexpr uint16_t FLASTENTRY = 0x80;

// The text of a key: "Ctrl+S", "Shift+Ctrl+A"; "(None)" for no key.
QString AcceleratorToText(TAccelerator Value);
QString AccelToText(const ACCEL& Accel);
// The kind of the current value decides how the text is read: a shortcut text for a virtual key, an
// ASCII text otherwise. "(None)" clears the key.
void TextToAccelerator(const QString& Text, TAccelerator& Value);
// The text typed for a character entry: "^Q" is the control character; a key typed with Ctrl, Alt or
// Shift is a virtual-key entry (the platform ignores modifiers on characters), without a key (0x1000)
// when no virtual key has that name.
TAccelerator TextToCharacterAccelerator(const QString& Text);
// "Shift+", "Ctrl+" or "^", "Alt+" prefixes, then a key name, "#" and a decimal code, or a character;
// 0 when the code is outside 1..255. A "#" with no number raises EConvertError.
TAccelerator TextToASCIIAccelerator(const QString& Text);

class TAcceleratorItem : public TResourceItemItem<TAcceleratorResourceItem>, public IResourceSymbolNotification {
    Q_OBJECT
    Q_PROPERTY(TCustomResourceOrdinalWordIdentifier* Command READ Command WRITE SetCommand)
    Q_PROPERTY(TAccelerator Shortcut READ Shortcut WRITE SetShortcut)
    Q_PROPERTY(AcceleratorTypes::TAcceleratorType AcceleratorType READ AcceleratorType WRITE SetAcceleratorType)
    Q_CLASSINFO("nocycle:AcceleratorType", "a character entry loses the entry's Ctrl, Shift and Alt")
    Q_CLASSINFO("words:AcceleratorType", "Virtual key|Character")

public:
    // The command ID of an entry; may be bound to a symbol of the table's module.
    class TResourceAcceleratorIdentifier : public TResourceOrdinalChildIdentifier<TAcceleratorItem> {
    public:
        using TResourceOrdinalChildIdentifier<TAcceleratorItem>::TResourceChildIdentifierOf;
    };

    explicit TAcceleratorItem(TCustomResourceItemItems* ACollection);
    ~TAcceleratorItem() override;

    // Made on first use, bound to the table.
    TResourceAcceleratorIdentifier* Command() const;
    // Takes the value and the symbol of the given identifier.
    void SetCommand(const TCustomResourceIdentifier* Value);
    TAccelerator Shortcut() const { return FShortcut; }
    void SetShortcut(TAccelerator Value);
    TAcceleratorType AcceleratorType() const { return (FShortcut.Value & atVirtualKey) ? atVirtual : atASCII; }
    // To ASCII the key keeps its low byte only (the modifiers go too); to virtual it gains the flag.
    void SetAcceleratorType(TAcceleratorType Value);
    // "key: command", the command by its symbol name when bound.
    QString DisplayName() const override;
    // The entry was read with FNOINVERT and keeps it: the flag does nothing on 32-bit Windows, but a
    // table saved without it would no longer compile to what its script did.
    bool NoInvert() const { return FNoInvert; }
    void SetNoInvert(bool Value);

    // A new entry is not written until it has a key: the designer's counter does not count the command
    // it was given until then (HoldBackNewValue).
    void HoldBackCommand();
    // A new entry's command is named in the project's header (ID_ACCELERATOR40005, in the prefix the
    // table's names use) when it is added; nothing where it has a name.
    void NameNewCommand(TCustomResourceModule& Module);
    void AcceleratorToItem(const ACCEL& Accel);
    // The flags never hold the last-entry mark: the table adds it.
    ACCEL ItemToAccelerator() const;

    void ResourceSymbolNotification(TResourceSymbol*, TResourceSymbolNotification) override {}

private:
    TAccelerator FShortcut;
    bool FNoInvert = false;
    int32_t FHeldBackCommand = 0; // the command a new entry without a key was given, not yet counted
    mutable std::unique_ptr<TResourceAcceleratorIdentifier> FCommand;
};

class TAcceleratorItems : public TResourceItemItems<TAcceleratorResourceItem, TAcceleratorItem> {
public:
    using TResourceItemItems::TResourceItemItems;
    using TResourceItemItems::Add;
    TAcceleratorItem* Add(const ACCEL& Accel);

protected:
    // A new entry outside loading takes its neighbours' form and a command no element of the module uses
    // (the module's next command ID when it keeps counters); an entry added with its record keeps the
    // record's form and command.
    void Notify(TCustomResourceItemItem* Item, TCollectionNotification Action) override;

private:
    // A new entry is of its neighbours' form (a virtual key or a character, NOINVERT), so that the key
    // typed for it is read as theirs and its line is spelled as theirs; no key yet.
    void TakeNeighboursForm(TAcceleratorItem* Entry);

    bool FAddingRecord = false;
};

Q_DECLARE_METATYPE(TAcceleratorItems*)

class TAcceleratorResourceItem : public TResourceItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TAcceleratorResourceItem, TResourceItem)
    Q_PROPERTY(TAcceleratorItems* Accelerators READ Accelerators)

public:
    explicit TAcceleratorResourceItem(const TResourceIdent& AResName = TResourceIdent());
    ~TAcceleratorResourceItem() override;
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*);
    RESOURCE_ITEM_ORDINAL_TYPE(TAcceleratorResourceItem, RT_ACCELERATOR)
    static TResourceItemCapabilities Capabilities() { return {rcWrite, rcCreate}; }
    static QString ResourceTypeName();
    static TResourceItemGlyphHandle GetGlyph(TResourceItemGlyph Kind);

    TAcceleratorItems* Accelerators() const
    {
        DecodeIfPending();
        return FAccelerators.get();
    }
    void Clear() override;
    void InitializeNewItem() override;
    // Entries of 8 bytes up to the one marked last; a cut entry at the end is dropped.
    void LoadFromStream(TStream& Stream, int64_t Size) override;
    void SaveToStream(TStream& Stream) override;
    // A table without entries is named in Messages: it is written, but no program can load it.
    void BeforeSave() override;
    // The offset of the first byte, of those loaded by the change under way, that the entries write
    // otherwise; -1 when they write them all back, or the change loaded no bytes.
    int EntriesDiffer() const { return FEntriesDiffer; }
    void Changing() override;
    // Every entry with the command ID is bound to the symbol.
    void AssignChildItemIdentifier(int ID, const QByteArray& Identifier) override;
    void AddIdentifierValuesInUse(TResourceIdentifierCounter Kind, QSet<int32_t>& Values) const override;
    // An entry without a key, which the table cannot write.
    QString IncompleteElement() const override;
    // The entries' keys, flags and commands, in order.
    bool ContentIs(const QByteArray& Bytes) override;
    // The symbols of the entries' commands, in order.
    QByteArray ElementNames() const override;

protected:
    // The entries (and the symbols they are named by) are kept: they hold what was read already.
    void TakeBackContent(const QByteArray&) override {}

private:
    void WriteEntries(TStream& Stream) const;

    std::unique_ptr<TAcceleratorItems> FAccelerators;
    int FEntriesDiffer = -1;
};

void koResourceItemAccelerator_Initialize();
void koResourceItemAccelerator_Finalize();
