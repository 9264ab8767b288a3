#include "koResourceModuleRCAcceleratorWriter.h"
#include "kinds/rcwriter/RcNumbers.h"

#include "kinds/koResourceItemAccelerator.h"
#include "model/koResourcesSymbols.h"

namespace {
const int KeyColumn = 20;
const int CommandColumn = 25;
const int OptionsColumn = 20;

} // namespace

// One walk over the symbols per table, so a long table does not search them once per entry.
TRCVirtualKeyNames RCVirtualKeyNames(TCustomResourceModule* Module)
{
    QHash<int, QString> names;
    if (!Module) return names;
    TResourceSymbols* symbols = Module->Symbols();
    for (int i = 0; i < symbols->Count(); ++i) {
        const TResourceSymbol* symbol = symbols->Items(i);
        if (!symbol->Symbol().startsWith(QLatin1StringView("VK_")) || !symbol->IsNumeric()) continue;
        const int value = symbol->Value().toInt();
        if (!names.contains(value)) names.insert(value, symbol->Symbol());
    }
    return names;
}

bool TRCItemAcceleratorWriter::Handles(TCustomResourceItem* Item)
{
    return qobject_cast<TAcceleratorResourceItem*>(Item) != nullptr;
}

// Keys are written so that both resource compilers read them back as they were: control characters and
// "^" of ASCII entries as numbers (a literal starting with "^" means Ctrl and a letter, which one compiler
// reads as a virtual key, and some such letters break the literal or are refused), and only letters and
// digits of virtual keys quoted.
QString RCAcceleratorKeyText(TAcceleratorItem* Entry, const TRCVirtualKeyNames& VirtualKeys, bool Symbolic)
{
    const uint16_t shortcut = Entry->Shortcut();
    const bool ascii = Entry->AcceleratorType() == atASCII;
    const int k = shortcut & (ascii ? 0x00FF : 0x0FFF);
    bool quoted;
    if (ascii)
        quoted = (k >= 32 && k <= 95 && k != '"' && k != '\'' && k != '\\' && k != '^') || (k >= 97 && k <= 126);
    else
        quoted = (k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z');
    if (quoted) return QLatin1Char('"') + QChar(k) + QLatin1Char('"');
    if (!ascii && Symbolic)
        if (const auto symbol = VirtualKeys.constFind(k); symbol != VirtualKeys.cend()) return *symbol;
    return rctokens::SpellNumber(k);
}

QStringList RCAcceleratorOptionWords(TAcceleratorItem* Entry)
{
    const uint16_t shortcut = Entry->Shortcut();
    QStringList words;
    if (shortcut & atShift) words << QStringLiteral("SHIFT");
    if (shortcut & atCtrl) words << QStringLiteral("CONTROL");
    if (shortcut & atAlt) words << QStringLiteral("ALT");
    words << (Entry->AcceleratorType() == atVirtual ? QStringLiteral("VIRTKEY") : QStringLiteral("ASCII"));
    if (Entry->NoInvert()) words << QStringLiteral("NOINVERT");
    return words;
}

QString RCAcceleratorEntryLine(TAcceleratorItem* Entry, const TRCVirtualKeyNames& VirtualKeys, bool Symbolic)
{
    return TRCItemAcceleratorWriter::EntryText(RCAcceleratorKeyText(Entry, VirtualKeys, Symbolic),
                                               RCCommandText(Entry->Command()),
                                               RCAcceleratorOptionWords(Entry).join(QStringLiteral(", ")));
}

QString TRCItemAcceleratorWriter::EntryText(const QString& Key, const QString& Command, const QString& Options)
{
    return PadText(Key + QLatin1Char(','), KeyColumn) + PadText(Command + QLatin1Char(','), CommandColumn) + Options;
}

void TRCItemAcceleratorWriter::SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool)
{
    auto* table = qobject_cast<TAcceleratorResourceItem*>(Item);
    WriteItem(Encoder, Item);
    BeginBlock(&Encoder);
    TAcceleratorItems* entries = table->Accelerators();
    const TRCVirtualKeyNames virtualKeys = RCVirtualKeyNames(Item->Module());
    for (int i = 0; i < entries->Count(); ++i) {
        TAcceleratorItem* entry = entries->Items(i);
        QString comment = AcceleratorToText(entry->Shortcut());
        // A backslash ending a line comment would join the next line to it in the preprocessor.
        if (comment.endsWith(QLatin1Char('\\')))
            comment = QStringLiteral("/* ") + comment + QStringLiteral(" */");
        else
            comment = QStringLiteral("// ") + comment;
        WriteLine(Encoder, EntryText(RCAcceleratorKeyText(entry, virtualKeys, SymbolicValues()), RCCommandText(entry->Command()),
                                     PadText(RCAcceleratorOptionWords(entry).join(QStringLiteral(", ")), OptionsColumn)) +
                               comment);
    }
    EndBlock(&Encoder);
    WriteLine(Encoder, QString(), false);
}

void koResourceModuleRCAcceleratorWriter_Initialize() { TRCItemAcceleratorWriter::ClassInfo()->Register(0); }

void koResourceModuleRCAcceleratorWriter_Finalize() { TRCItemAcceleratorWriter::ClassInfo()->Unregister(); }
