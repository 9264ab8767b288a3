#include "koResourceModuleRCMenuWriter.h"

#include "kinds/koResourceItemMenu.h"
#include "kinds/rcwriter/RcNumbers.h"

namespace {
// Flags of a standard template's entry and the option words that set them.
const uint16_t MF_POPUP = 0x0010;
const uint16_t MF_END = 0x0080;
const struct {
    const char* Word;
    uint16_t Flag;
} StandardOptions[] = {{"GRAYED", 0x0001},       {"INACTIVE", 0x0002},  {"CHECKED", 0x0008},
                       {"MENUBARBREAK", 0x0020}, {"MENUBREAK", 0x0040}, {"HELP", 0x4000}};

struct TStandardEntry {
    uint16_t Flags = 0;
    uint16_t ID = 0;
    QString Text;
};

// One entry at Offset; false when the bytes end first.
bool ReadStandardEntry(const QByteArray& Bytes, qsizetype& Offset, TStandardEntry& Entry)
{
    const auto word = [&](uint16_t& Value) {
        if (Offset + 2 > Bytes.size()) return false;
        Value = uint16_t(uint8_t(Bytes[Offset]) | (uint8_t(Bytes[Offset + 1]) << 8));
        Offset += 2;
        return true;
    };
    if (!word(Entry.Flags)) return false;
    if (!(Entry.Flags & MF_POPUP) && !word(Entry.ID)) return false;
    Entry.Text.clear();
    for (uint16_t c = 0;;) {
        if (!word(c)) return false;
        if (c == 0) break;
        Entry.Text += QChar(c);
    }
    return true;
}

uint16_t OptionFlags(uint16_t Flags)
{
    uint16_t result = 0;
    for (const auto& option : StandardOptions) result |= Flags & option.Flag;
    return result;
}

// The entries of one level match the tree and every flag has its word.
bool MatchesStandard(TResourceMenuItems* Items, const QByteArray& Bytes, qsizetype& Offset)
{
    for (int i = 0; i < Items->Count(); ++i) {
        TResourceMenuItem* item = Items->Items(i);
        TStandardEntry entry;
        if (!ReadStandardEntry(Bytes, Offset, entry)) return false;
        const bool last = i == Items->Count() - 1;
        if (bool(entry.Flags & MF_END) != last || bool(entry.Flags & MF_POPUP) != item->HasSubItems()) return false;
        if ((entry.Flags & ~(MF_END | MF_POPUP)) != OptionFlags(entry.Flags)) return false;
        if (!(entry.Flags & MF_POPUP) && item->ID()->OrdinalValue() != entry.ID) return false;
        if (item->HasSubItems() && !MatchesStandard(item->Items(), Bytes, Offset)) return false;
    }
    return Items->Count() > 0;
}
// A standard menu changed since it was read, written from its tree as long as a MENU statement holds it:
// a new symbol value or caption keeps the template the program reads, as its RES save does.
bool WritesStandardTree(TMenuResourceItem* Menu) { return Menu && !Menu->HasLoadedData() && Menu->WritesStandardTemplate(); }

} // namespace

QStringList RCMenuOptionWords(uint16_t Flags)
{
    QStringList words;
    for (const auto& option : StandardOptions)
        if (Flags & option.Flag) words.append(QString::fromLatin1(option.Word));
    return words;
}

namespace {
// A MENU statement's entry line: its text spelled as a literal, its ID and its option words.
QString StandardEntryLine(bool Popup, bool Separator, const QString& Literal, const QString& Id, uint16_t Flags)
{
    const QStringList options = RCMenuOptionWords(Flags);
    const QString tail = options.isEmpty() ? QString() : QStringLiteral(", ") + options.join(QStringLiteral(", "));
    if (Popup) return QStringLiteral("POPUP ") + Literal + tail;
    if (Separator) return QStringLiteral("MENUITEM SEPARATOR");
    return QStringLiteral("MENUITEM ") + Literal + QStringLiteral(", ") + Id + tail;
}
} // namespace

// Types and states of MENUEX entries are numbers whatever the symbolic setting: no header names every
// combination.
QString RCMenuEntryLine(TResourceMenuItem* Item, bool Standard, const TRCLiteralSpelling& Literal)
{
    const QString id = Item->ID()->ID();
    if (Standard)
        return StandardEntryLine(Item->HasSubItems(), Item->MenuType() & MFT_SEPARATOR, Literal(Item->Text()), id,
                                 static_cast<uint16_t>(StandardMenuFlags(Item)));
    const bool typeOrState = Item->MenuType() != 0 || Item->State() != 0;
    const bool popup = Item->HasSubItems();
    // Only a pop-up has a help ID.
    const bool help = popup && Item->HelpID()->OrdinalValue() != 0;
    // A separator with the text it was read with: "-" would make the compiled entry longer.
    const QString& text = !popup && (Item->MenuType() & MFT_SEPARATOR) ? Item->SeparatorText() : Item->Text();
    QString line = (popup ? QStringLiteral("POPUP ") : QStringLiteral("MENUITEM ")) + Literal(text);
    if (id != QLatin1String("0") || typeOrState || help) line += QStringLiteral(", ") + id;
    if (typeOrState || help) line += QStringLiteral(", ") + rctokens::SpellNumber(Item->MenuType(), rctokens::FlagsForm());
    if (Item->State() != 0 || help) line += QStringLiteral(", ") + rctokens::SpellNumber(Item->State(), rctokens::FlagsForm());
    if (help) line += QStringLiteral(", ") + Item->HelpID()->ID();
    return line;
}

bool WritesStandardMenu(TMenuResourceItem* Menu)
{
    if (WritesStandardTree(Menu)) return true;
    if (!Menu || Menu->Extended() || !Menu->HasLoadedData()) return false;
    const QByteArray& bytes = Menu->LoadedData();
    // The header: version 0 and no extra header bytes.
    if (bytes.size() < 4 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 0 || bytes[3] != 0) return false;
    qsizetype offset = 4;
    return MatchesStandard(Menu->Items(), bytes, offset) && offset == bytes.size();
}

bool TRCItemMenuWriter::Handles(TCustomResourceItem* Item) { return qobject_cast<TMenuResourceItem*>(Item) != nullptr; }

QString TRCItemMenuWriter::GetItemType(TCustomResourceItem* Item)
{
    if (WritesStandardMenu(qobject_cast<TMenuResourceItem*>(Item))) return QStringLiteral("MENU");
    return TCustomRCItemWriter::GetItemType(Item);
}

void TRCItemMenuWriter::SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool)
{
    auto* menu = qobject_cast<TMenuResourceItem*>(Item);
    ATELIER_ASSERT(menu != nullptr);
    WriteItem(Encoder, Item);
    BeginBlock(&Encoder);
    if (!WritesStandardTree(menu) && WritesStandardMenu(menu)) {
        qsizetype offset = 4;
        WriteStandardItems(Encoder, menu->Items(), menu->LoadedData(), offset);
    } else {
        // A MENUEX statement has no place for the menu's own help ID.
        WriteTree(Encoder, menu->Items(), WritesStandardTree(menu));
    }
    EndBlock(&Encoder);
    WriteLine(Encoder, QString(), false);
}

void TRCItemMenuWriter::WriteTree(TRCEncoder& Encoder, TResourceMenuItems* Items, bool Standard)
{
    const auto literal = [&](const QString& Text) { return Encoder.Escape(Text, true); };
    for (int i = 0; i < Items->Count(); ++i) {
        TResourceMenuItem* item = Items->Items(i);
        WriteLine(Encoder, RCMenuEntryLine(item, Standard, literal));
        if (!item->HasSubItems()) continue;
        BeginBlock(&Encoder);
        WriteTree(Encoder, item->Items(), Standard);
        EndBlock(&Encoder);
    }
}

void TRCItemMenuWriter::WriteStandardItems(TRCEncoder& Encoder, TResourceMenuItems* Items, const QByteArray& Bytes,
                                           qsizetype& Offset)
{
    for (int i = 0; i < Items->Count(); ++i) {
        TResourceMenuItem* item = Items->Items(i);
        TStandardEntry entry;
        ReadStandardEntry(Bytes, Offset, entry);
        // The text as read: the tree shows an empty one as "-".
        const bool separator = entry.Flags == MF_END * (i == Items->Count() - 1) && entry.ID == 0 && entry.Text.isEmpty();
        WriteLine(Encoder, StandardEntryLine(item->HasSubItems(), separator, Encoder.Escape(entry.Text, true), item->ID()->ID(), entry.Flags));
        if (!item->HasSubItems()) continue;
        BeginBlock(&Encoder);
        WriteStandardItems(Encoder, item->Items(), Bytes, Offset);
        EndBlock(&Encoder);
    }
}

void koResourceModuleRCMenuWriter_Initialize() { TRCItemMenuWriter::ClassInfo()->Register(0); }

void koResourceModuleRCMenuWriter_Finalize() { TRCItemMenuWriter::ClassInfo()->Unregister(); }
