/*
 * Writes menu resources into RC scripts in one of three forms, chosen in SaveToStream. When a
 * standard menu's loaded bytes match its item tree entry for entry, with nothing left over, a MENU
 * statement takes captions and option words from those bytes. When a standard menu has no loaded
 * data and WritesStandardTemplate holds, a MENU statement is built from the tree. Otherwise the
 * base writer's statement carries numeric types and states. GetItemType makes the same choice
 * through WritesStandardMenu, so the keyword matches the body.
 */
#include "koResourceModuleRCMenuWriter.h"

#include "koResourceItemMenu.h"
#include "platform/Format.h"

namespace {
// Flags of a standard template's entry and the option words that set them.
const uint16_t MF_POPUP = 0x0010;
const uint16_t MF_END = 0x0080;
// OptionFlags, OptionWords and WriteStandardItems all walk this table in order, so option words
// always appear on a line in this order.
const struct {
    const char* Word;
    uint16_t Flag;
} StandardOptions[] = {{"GRAYED", 0x0001},       {"INACTIVE", 0x0002},  {"CHECKED", 0x0008},
                       {"MENUBARBREAK", 0x0020}, {"MENUBREAK", 0x0040}, {"HELP", 0x4000}};

// ID keeps its default of 0 for popups, whose entries carry no ID word.
struct TStandardEntry {
    uint16_t Flags = 0;
    uint16_t ID = 0;
    QString Text;
};

// One entry at Offset; false when the bytes end first.
bool ReadStandardEntry(const QByteArray& Bytes, qsizetype& Offset, TStandardEntry& Entry)
{
    // Reads a little-endian 16-bit word: bytes 0x34, 0x12 give 0x1234. It fails without advancing
    // when fewer than two bytes remain.
    const auto word = [&](uint16_t& Value) {
        if (Offset + 2 > Bytes.size()) return false;
        Value = uint16_t(uint8_t(Bytes[Offset]) | (uint8_t(Bytes[Offset + 1]) << 8));
        Offset += 2;
        return true;
    };
    if (!word(Entry.Flags)) return false;
    // A popup entry goes straight from its flags to its text.
    if (!(Entry.Flags & MF_POPUP) && !word(Entry.ID)) return false;
    Entry.Text.clear();
    // The text is UTF-16 code units ending at a zero unit. Running out of bytes before the
    // terminator fails, leaving Offset partway through the entry.
    for (uint16_t c = 0;;) {
        if (!word(c)) return false;
        if (c == 0) break;
        Entry.Text += QChar(c);
    }
    return true;
}

// Keeps only the bits that have an option word: 0x0089 gives 0x0009 (GRAYED and CHECKED), dropping
// MF_END.
uint16_t OptionFlags(uint16_t Flags)
{
    uint16_t result = 0;
    for (const auto& option : StandardOptions) result |= Flags & option.Flag;
    return result;
}

// The entries of one level match the tree and every flag has its word.
bool MatchesStandard(TResourceMenuItems* Items, const QByteArray& Bytes, qsizetype& Offset)
{
    // The template stores a popup's children directly after the popup, so recursing at each popup
    // consumes the shared Offset in file order.
    for (int i = 0; i < Items->Count(); ++i) {
        TResourceMenuItem* item = Items->Items(i);
        TStandardEntry entry;
        if (!ReadStandardEntry(Bytes, Offset, entry)) return false;
        const bool last = i == Items->Count() - 1;
        // MF_END must be set exactly on a level's last entry, and MF_POPUP exactly on the items
        // with subitems.
        if (bool(entry.Flags & MF_END) != last || bool(entry.Flags & MF_POPUP) != item->HasSubItems()) return false;
        // Any other bit, such as 0x0004 or 0x0100, has no word a MENU line could write back, so
        // the bytes are refused.
        if ((entry.Flags & ~(MF_END | MF_POPUP)) != OptionFlags(entry.Flags)) return false;
        // The entry's number must equal the ordinal value of the tree item's ID.
        if (!(entry.Flags & MF_POPUP) && item->ID()->OrdinalValue() != entry.ID) return false;
        if (item->HasSubItems() && !MatchesStandard(item->Items(), Bytes, Offset)) return false;
    }
    // An empty level never matches.
    return Items->Count() > 0;
}
// A standard menu changed since it was read, written from its tree as long as a MENU statement holds it:
// a new symbol value or caption keeps the template the program reads, as its RES save does.
bool WritesStandardTree(TMenuResourceItem* Menu) { return Menu && !Menu->HasLoadedData() && Menu->WritesStandardTemplate(); }

// The entries of Items as MENU lines.
QStringList OptionWords(uint16_t Flags)
{
    // Flags 0x0009 give "GRAYED" and "CHECKED".
    QStringList words;
    for (const auto& option : StandardOptions)
        if (Flags & option.Flag) words.append(QString::fromLatin1(option.Word));
    return words;
}
} // namespace

// A changed standard menu counts without any byte check. Otherwise the menu needs loaded,
// non-extended data that parses completely.
bool WritesStandardMenu(TMenuResourceItem* Menu)
{
    if (WritesStandardTree(Menu)) return true;
    if (!Menu || Menu->Extended() || !Menu->HasLoadedData()) return false;
    const QByteArray& bytes = Menu->LoadedData();
    // The header: version 0 and no extra header bytes.
    if (bytes.size() < 4 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 0 || bytes[3] != 0) return false;
    // Entries start after the 4-byte header checked above.
    qsizetype offset = 4;
    // Trailing bytes after the last entry refuse the MENU form, so no data is dropped when writing
    // it.
    return MatchesStandard(Menu->Items(), bytes, offset) && offset == bytes.size();
}

// Every menu item, extended or not, goes to this writer.
bool TRCItemMenuWriter::Handles(TCustomResourceItem* Item) { return qobject_cast<TMenuResourceItem*>(Item) != nullptr; }

// Keeps the statement keyword in step with the body that SaveToStream chooses.
QString TRCItemMenuWriter::GetItemType(TCustomResourceItem* Item)
{
    if (WritesStandardMenu(qobject_cast<TMenuResourceItem*>(Item))) return QStringLiteral("MENU");
    return TCustomRCItemWriter::GetItemType(Item);
}

void TRCItemMenuWriter::SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool)
{
    auto* menu = qobject_cast<TMenuResourceItem*>(Item);
    ATELIER_ASSERT(menu != nullptr);
    // WritesStandardMenu is also true when WritesStandardTree is, so excluding that case leaves
    // only menus with loaded bytes for the byte path.
    if (!WritesStandardTree(menu) && WritesStandardMenu(menu)) {
        WriteItem(Encoder, Item);
        BeginBlock(&Encoder);
        // Skips the header that WritesStandardMenu already checked.
        qsizetype offset = 4;
        WriteStandardItems(Encoder, menu->Items(), menu->LoadedData(), offset);
        EndBlock(&Encoder);
        // An empty line follows each menu's block.
        WriteLine(Encoder, QString(), false);
        return;
    }
    if (WritesStandardTree(menu)) {
        WriteItem(Encoder, Item);
        BeginBlock(&Encoder);
        WriteStandardTree(Encoder, menu->Items());
        EndBlock(&Encoder);
        WriteLine(Encoder, QString(), false);
        return;
    }
    // The statement has no place for the menu's own help ID.
    WriteItem(Encoder, Item);
    // The general form, used for extended menus and for loaded bytes that did not match.
    BeginBlock(&Encoder);
    WriteMenuItems(Encoder, menu->Items());
    EndBlock(&Encoder);
    WriteLine(Encoder, QString(), false);
}

// Types and states are numbers whatever the symbolic setting: no header names every combination.
void TRCItemMenuWriter::WriteMenuItems(TRCEncoder& Encoder, TResourceMenuItems* Items)
{
    // Optional fields are positional, so writing a later one forces the earlier ones. For example,
    // ID "0", type 0 and state 0x8 give ", 0, 0x00000000L, 0x00000008L".
    for (int i = 0; i < Items->Count(); ++i) {
        TResourceMenuItem* item = Items->Items(i);
        const QString id = item->ID()->ID();
        const bool typeOrState = item->MenuType() != 0 || item->State() != 0;
        if (!item->HasSubItems()) {
            // A separator with the text it was read with: "-" would make the compiled entry longer.
            const QString& text = (item->MenuType() & MFT_SEPARATOR) ? item->SeparatorText() : item->Text();
            QString line = QStringLiteral("MENUITEM ") + Encoder.Escape(text, true);
            if (id != QLatin1String("0") || typeOrState) line += QStringLiteral(", ") + id;
            if (typeOrState) line += Format(QStringLiteral(", 0x%.8XL"), {item->MenuType()});
            if (item->State() != 0) line += Format(QStringLiteral(", 0x%.8XL"), {item->State()});
            WriteLine(Encoder, line);
            continue;
        }
        // The help ID is the popup's last field, so a nonzero one forces ID, type and state onto
        // the line.
        const bool help = item->HelpID()->OrdinalValue() != 0;
        QString line = QStringLiteral("POPUP ") + Encoder.Escape(item->Text(), true);
        if (id != QLatin1String("0") || typeOrState || help) line += QStringLiteral(", ") + id;
        if (typeOrState || help) line += Format(QStringLiteral(", 0x%.8XL"), {item->MenuType()});
        if (item->State() != 0 || help) line += Format(QStringLiteral(", 0x%.8XL"), {item->State()});
        if (help) line += QStringLiteral(", ") + item->HelpID()->ID();
        WriteLine(Encoder, line);
        BeginBlock(&Encoder);
        WriteMenuItems(Encoder, item->Items());
        EndBlock(&Encoder);
    }
}

void TRCItemMenuWriter::WriteStandardItems(TRCEncoder& Encoder, TResourceMenuItems* Items, const QByteArray& Bytes,
                                           qsizetype& Offset)
{
    for (int i = 0; i < Items->Count(); ++i) {
        TResourceMenuItem* item = Items->Items(i);
        TStandardEntry entry;
        // MatchesStandard already walked these bytes in the same order, so the result is not
        // checked again here.
        ReadStandardEntry(Bytes, Offset, entry);
        QStringList options;
        // MF_END and MF_POPUP have no word and never appear among the options.
        for (const auto& option : StandardOptions)
            if (entry.Flags & option.Flag) options.append(QString::fromLatin1(option.Word));
        if (!item->HasSubItems()) {
            // The text as read: the tree shows an empty one as "-".
            const bool separator = entry.Flags == MF_END * (i == Items->Count() - 1) && entry.ID == 0 && entry.Text.isEmpty();
            if (separator) {
                WriteLine(Encoder, QStringLiteral("MENUITEM SEPARATOR"));
                continue;
            }
            // The tree's ID symbol is written, which MatchesStandard found equal in value to the
            // stored number.
            QString line = QStringLiteral("MENUITEM ") + Encoder.Escape(entry.Text, true) + QStringLiteral(", ") + item->ID()->ID();
            if (!options.isEmpty()) line += QStringLiteral(", ") + options.join(QStringLiteral(", "));
            WriteLine(Encoder, line);
            continue;
        }
        // POPUP lines in this form carry no ID.
        QString line = QStringLiteral("POPUP ") + Encoder.Escape(entry.Text, true);
        if (!options.isEmpty()) line += QStringLiteral(", ") + options.join(QStringLiteral(", "));
        WriteLine(Encoder, line);
        BeginBlock(&Encoder);
        WriteStandardItems(Encoder, item->Items(), Bytes, Offset);
        EndBlock(&Encoder);
    }
}

void TRCItemMenuWriter::WriteStandardTree(TRCEncoder& Encoder, TResourceMenuItems* Items)
{
    for (int i = 0; i < Items->Count(); ++i) {
        TResourceMenuItem* item = Items->Items(i);
        // The tree's flags are narrowed to 16 bits, and only bits with a word in StandardOptions
        // are written.
        const QStringList options = OptionWords(static_cast<uint16_t>(StandardMenuFlags(item)));
        const QString tail = options.isEmpty() ? QString() : QStringLiteral(", ") + options.join(QStringLiteral(", "));
        if (item->HasSubItems()) {
            WriteLine(Encoder, QStringLiteral("POPUP ") + Encoder.Escape(item->Text(), true) + tail);
            BeginBlock(&Encoder);
            WriteStandardTree(Encoder, item->Items());
            EndBlock(&Encoder);
        } else if (item->MenuType() & MFT_SEPARATOR) {
            WriteLine(Encoder, QStringLiteral("MENUITEM SEPARATOR"));
        } else {
            WriteLine(Encoder, QStringLiteral("MENUITEM ") + Encoder.Escape(item->Text(), true) + QStringLiteral(", ") +
                                   item->ID()->ID() + tail);
        }
    }
}

// Registers the menu writer with argument 0. Finalize undoes this.
void koResourceModuleRCMenuWriter_Initialize() { TRCItemMenuWriter::ClassInfo()->Register(0); }

void koResourceModuleRCMenuWriter_Finalize() { TRCItemMenuWriter::ClassInfo()->Unregister(); }
