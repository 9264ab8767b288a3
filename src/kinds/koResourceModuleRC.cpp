// Resource scripts: the encoders, the item writer registry and the base and general item writers, the
// data blocks, language texts and keywords, the TEXTINCLUDE kind and the unit's start-up.
#include "koResourceModuleRC.h"
#include "koResourceModuleRCPrivate.h"

#include "kinds/rcwriter/RcScriptSource.h"
#include "kinds/rcwriter/RcNumbers.h"
#include "kinds/koResourceItemString.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResourcesSymbols.h"
#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QHash>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

using namespace rcmodule;

namespace {
// Format for the error thrown when an item still has no file name after SaveToStream tried to give
// it one. The first %s is the type's friendly name and the second is the item's name.
const char* const SExternalFileRequired =
    "External %s file required for the %s resource item and no file writer has been registered";
// Base of a generated external file name: the type label, the name label (each passed through
// RCFileNamePart), then the language as four upper-case hex digits. For example, type label "T",
// name label "N" and language 0x409 give "T_N_0409".
const char* const SExternalFileName = "%s_%s_%.4X";
// Words windres or llvm-rc read as part of the language where a name stands (upper case, sorted).
const char* const RCKeywords[] = {
    "ACCELERATORS", "ALT", "ANICURSOR", "ANIICON", "ASCII", "AUTO3STATE", "AUTOCHECKBOX", "AUTORADIOBUTTON",
    "BEDIT", "BEGIN", "BITMAP", "BLOCK", "BUTTON", "CAPTION", "CHARACTERISTICS", "CHECKBOX", "CHECKED",
    "CLASS", "COMBOBOX", "CONTROL", "CTEXT", "CURSOR", "DEFPUSHBUTTON", "DIALOG", "DIALOGEX", "DISCARDABLE",
    "DLGINCLUDE", "DLGINIT", "EDITTEXT", "END", "EXSTYLE", "FILEFLAGS", "FILEFLAGSMASK", "FILEOS",
    "FILESUBTYPE", "FILETYPE", "FILEVERSION", "FIXED", "FONT", "FONTDIR", "GRAYED", "GROUPBOX", "HEDIT",
    "HELP", "HTML", "ICON", "IEDIT", "IMPURE", "INACTIVE", "LANGUAGE", "LISTBOX", "LOADONCALL", "LTEXT",
    "MANIFEST", "MENU", "MENUBARBREAK", "MENUBREAK", "MENUEX", "MENUITEM", "MESSAGETABLE", "MOVEABLE",
    "NOINVERT", "NOT", "OWNERDRAW", "PLUGPLAY", "POPUP", "PRELOAD", "PRODUCTVERSION", "PURE", "PUSHBOX",
    "PUSHBUTTON", "RADIOBUTTON", "RCDATA", "RTEXT", "SCROLLBAR", "SEPARATOR", "SHIFT", "STATE3", "STRINGTABLE",
    "STYLE", "TOOLBAR", "USERBUTTON", "VALUE", "VERSION", "VERSIONINFO", "VIRTKEY", "VXD"};

// InSortedList searches this with a binary search, so the included names must be in ascending
// strcmp order.
const char* const HeaderMacros[] = {
#include "koResourceModuleRCHeaderMacros.inc"
};

// Binary search on the word's Latin-1 bytes, compared with strcmp. The list must be sorted in that
// byte order, which is why RCKeywords holds upper case only and IsRCKeyword upper-cases the word
// first.
template <size_t N>
bool InSortedList(const char* const (&List)[N], const QString& Word)
{
    // Kept in a local so the pointer from constData stays valid for the whole search.
    const QByteArray latin = Word.toLatin1();
    return std::binary_search(std::begin(List), std::end(List), latin.constData(),
                              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

// The folder the module's other resource files stand in, as their names spell it ("res\\"), where most of
// them share one below the script's; empty where they stand beside the script or share none.
QString NeighboursFolder(const TCustomResourceItem* Item)
{
    // Counts only other items with relative names that do not climb out with "..". A name with no
    // separator counts as a file but belongs to no folder, so files beside the script lower every
    // folder's share.
    const TCustomResourceModule* module = Item->Module();
    if (!module) return {};
    QHash<QString, int> counts;
    int files = 0;
    // The loop only reads the items. The cast just reaches Items() through the const module
    // pointer.
    for (const TCustomResourceItem* other : *const_cast<TCustomResourceModule*>(module)->Items()) {
        const QString name = other->Filename();
        if (other == Item || name.isEmpty() || !PathIsRelative(name) || name.startsWith(QLatin1String(".."))) continue;
        ++files;
        // Takes whichever separator comes last. With neither, both lookups give -1, so cut is not
        // above 0 and no folder is counted.
        const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
        if (cut > 0) ++counts[name.left(cut + 1)];
    }
    QString folder;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() * 2 > files) folder = it.key();
    return folder;
}

bool IsAsciiLetter(QChar C) { return (C >= QLatin1Char('A') && C <= QLatin1Char('Z')) || (C >= QLatin1Char('a') && C <= QLatin1Char('z')); }
bool IsAsciiDigit(QChar C) { return C >= QLatin1Char('0') && C <= QLatin1Char('9'); }

// Besides letters, digits and '_', these are the only characters IsPlainName lets through.
// RCNameMacros splits a name into parts at them.
bool IsNameSeparator(QChar C) { return C == QLatin1Char('.') || C == QLatin1Char('/') || C == QLatin1Char('-'); }

// Both compilers read such a word as one name ("DLLS/ATL/X86_64-WINDOWS/ATL.RES"): the preprocessor
// keeps its tokens together, as long as no "//" or "/*" makes a comment of the rest.
bool IsPlainName(const QString& Name)
{
    // The first character must be an ASCII letter or '_', so "1ABC" and ".X" are quoted instead.
    if (Name.isEmpty() || !(IsAsciiLetter(Name.at(0)) || Name.at(0) == QLatin1Char('_'))) return false;
    if (Name.contains(QLatin1String("//")) || Name.contains(QLatin1String("/*"))) return false;
    return std::all_of(Name.cbegin(), Name.cend(), [](QChar c) {
        return IsAsciiLetter(c) || IsAsciiDigit(c) || c == QLatin1Char('_') || IsNameSeparator(c);
    });
}

// Escape breaks a literal with a backslash and CR LF once a segment would grow past this many
// characters.
const int LiteralContinuation = 4000;
// Most bytes WriteTextLines puts into one line. A longer line is cut at this count.
const int TextLineLength = 200;
// Words per line in WriteWords.
const int WordsPerLine = 8;
// UTF-16 units per literal in WriteUnicodePieces.
const int UnicodePieceLength = 64;

// Created on first use. koResourceModuleRC_Finalize resets it after the writers have unregistered.
TRegistrySingleton<TRCItemWriterDatabase, TRCItemWriterDatabase>& Registry()
{
    static TRegistrySingleton<TRCItemWriterDatabase, TRCItemWriterDatabase> registry;
    return registry;
}

bool IsOctalDigit(QChar C) { return C >= QLatin1Char('0') && C <= QLatin1Char('7'); }

// The fixed escape of S[i]; nullptr when the character is written as itself or through EscapeChar.
// A zero before an octal digit has none: "\0" and the digit would read as one octal escape.
const char* FixedEscape(const QString& S, qsizetype i)
{
    switch (S.at(i).unicode()) {
    // For example, a zero followed by '7' gets no fixed escape, since "\0" then "7" would be read
    // as the single escape "\07".
    case 0: return (i + 1 < S.size() && IsOctalDigit(S.at(i + 1))) ? nullptr : "\\0";
    case 8: return "\\a"; // compilers read \a as 8
    case 9: return "\\t";
    case 10: return "\\n";
    case 13: return "\\r";
    // A quote inside an rc literal is written doubled rather than with a backslash.
    case '"': return "\"\"";
    case '\\': return "\\\\";
    default: return nullptr;
    }
}

// The characters Escape copies as themselves. The upper bound 127 is included here, while
// EscapeBytes copies only 32 to 126.
bool IsLiteralChar(char16_t C) { return C >= 32 && C <= 127 && C != '"' && C != '\\'; }

// True exactly for the characters Escape hands to EscapeChar. Escape uses it in its first pass to
// learn whether any such character needs a wide escape.
bool GoesToEscapeChar(const QString& S, qsizetype i)
{
    return !FixedEscape(S, i) && !IsLiteralChar(S.at(i).unicode());
}

// The categories TRCUnicodeEncoder writes as escapes rather than as themselves.
bool IsUnprintableCategory(QChar C)
{
    const QChar::Category category = C.category();
    return category == QChar::Other_Control || category == QChar::Other_NotAssigned ||
           category == QChar::Other_PrivateUse;
}

// Lower-case digits are used for the words of WriteWords. The upper-case set is used for escapes
// and file name parts.
const char HexDigits[] = "0123456789abcdef";
const char UpperHexDigits[] = "0123456789ABCDEF";

// Bytes as the body of a narrow literal that compiles back to exactly these bytes, whatever code page
// the compiler reads the script with: everything outside printable ASCII is a two-digit escape.
QString EscapeBytes(const QByteArray& Bytes)
{
    // Each byte a character of its own value: the escapes of text literals serve (a zero before an octal
    // digit has none, and is a hex escape).
    const QString text = QString::fromLatin1(Bytes);
    // Two extra characters are reserved for the quotes. Escapes make the result longer than that
    // when needed.
    QString result;
    result.reserve(Bytes.size() + 2);
    result += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // For example, the bytes 'A', 0x0D, 0x0A, 0xE9 become "A\r\n\xE9": the fixed escapes come
        // first, then printable ASCII as itself, then hex for everything else.
        if (const char* fixed = FixedEscape(text, i))
            result += QLatin1String(fixed);
        else if (c >= 32 && c <= 126)
            result += QChar(c);
        else
            result += QLatin1String("\\x") + QLatin1Char(UpperHexDigits[c >> 4]) + QLatin1Char(UpperHexDigits[c & 15]);
    }
    result += QLatin1Char('"');
    return result;
}

void WriteDataLine(TRCEncoder& Encoder, const QString& Margin, const QString& Line, bool More)
{
    // Each line is one item of a comma-separated data block. Only the last line goes without a
    // comma.
    QString text = Margin + Line;
    if (More) text += QLatin1Char(',');
    Encoder.WriteLine(text);
}

// Lines end after CR LF, a single CR or LF, or a run of zeros; a longer line is cut.
void WriteTextLines(TRCEncoder& Encoder, const QByteArray& Data, const QString& Margin)
{
    // For example, "ab\r\ncd" gives the lines "ab\r\n" and "cd". "x\0\0\0y" gives "x\0\0\0" and
    // "y", because the whole run of zeros stays on the line of the first zero.
    const qsizetype size = Data.size();
    qsizetype pos = 0;
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && end - pos < TextLineLength) {
            const char c = Data[end++];
            if (c == '\r') {
                if (end < size && Data[end] == '\n') ++end;
                break;
            }
            if (c == '\n') break;
            if (c == '\0') {
                while (end < size && Data[end] == '\0' && end - pos < TextLineLength) ++end;
                break;
            }
        }
        const QByteArray line = Data.mid(pos, end - pos);
        pos = end;
        // pos has already moved past the line, so pos < size means another line follows and this
        // one needs a comma.
        WriteDataLine(Encoder, Margin, EscapeBytes(line), pos < size);
    }
}

void WriteUnicodePieces(TRCEncoder& Encoder, const QByteArray& Data, const QString& Margin)
{
    // Each pair of bytes is one little-endian UTF-16 unit, low byte first.
    const qsizetype units = Data.size() / 2;
    QString text(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(static_cast<char16_t>(static_cast<uint8_t>(Data[2 * i]) | (static_cast<uint8_t>(Data[2 * i + 1]) << 8)));
    qsizetype pos = 0;
    while (pos < units) {
        qsizetype length = std::min<qsizetype>(UnicodePieceLength, units - pos);
        // A surrogate pair stays in one literal.
        if (pos + length < units && length > 1 && text.at(pos + length - 1).isHighSurrogate()) --length;
        const QString piece = text.mid(pos, length);
        pos += length;
        // Quote and ForceWide are both set, so every piece is its own wide literal whatever
        // characters it holds.
        WriteDataLine(Encoder, Margin, Encoder.Escape(piece, true, true), pos < units);
    }
}

// 16-bit words; an odd last byte is a one-byte literal, so the data keeps its length.
void WriteWords(TRCEncoder& Encoder, const QByteArray& Data, const QString& Margin)
{
    // Each pair of bytes is read little-endian and printed high byte first. For example, 0x34 0x12
    // 0x56 give `0x1234, "V"`: the odd last byte becomes the one-byte literal from EscapeBytes.
    const qsizetype size = Data.size();
    qsizetype pos = 0;
    while (pos < size) {
        QString line;
        for (int k = 0; k < WordsPerLine && pos < size; ++k) {
            if (k > 0) line += QLatin1String(", ");
            if (pos + 1 < size) {
                const auto low = static_cast<uint8_t>(Data[pos]);
                const auto high = static_cast<uint8_t>(Data[pos + 1]);
                const char word[] = {'0', 'x', HexDigits[high >> 4], HexDigits[high & 15], HexDigits[low >> 4],
                                     HexDigits[low & 15]};
                line += QLatin1String(word, sizeof word);
                pos += 2;
            } else {
                line += EscapeBytes(Data.mid(pos, 1));
                pos += 1;
            }
        }
        WriteDataLine(Encoder, Margin, line, pos < size);
    }
}

IResourceFileTypesPtr SaveFileTypes(TResourceItemClass Kind)
{
    try {
        // Exceptions from GetFileTypes are caught here, so callers only ever check for null.
        return Kind->GetFileTypes(fcSave);
    } catch (const Exception&) {
        // A kind that never registered offers no file types.
        return nullptr;
    }
}

// The words an external file name is made of: the type as statements write it, the bound symbol or
// the name.
QString TypeLabel(TCustomResourceItem* Item)
{
    // The label of an integer type is its script keyword. A named type is used as it stands, and
    // RCFileNamePart later makes it usable in a file name.
    if (Item->ResourceTypeIsInteger()) return ResourceTypeIDToRCKeyword(Item->ResourceTypeInteger());
    return Item->ResourceType();
}

QString NameLabel(TCustomResourceItem* Item)
{
    // A bound symbol is preferred over the name's own text.
    const QString identifier = Item->LocalID()->Identifier();
    return identifier.isEmpty() ? ResourceIdentToText(Item->Name()) : identifier;
}
} // namespace

// A null module gives an empty result. A module read from a script answers with the script file
// its read source recorded.
QString RCScriptFileOf(const TCustomResourceModule* Module)
{
    if (!Module) return {};
    if (const auto* source = dynamic_cast<const TRCScriptSource*>(Module->ReadSource())) return source->ScriptFile;
    // A script read whose source the module does not keep: its own file.
    const QString own = Module->Filename();
    // Otherwise the module's own file counts only if it is absolute and ends in "rc", in any case.
    // Anything else gives an empty string.
    return QFileInfo(own).suffix().compare(QLatin1String("rc"), Qt::CaseInsensitive) == 0 && QFileInfo(own).isAbsolute()
               ? QDir::cleanPath(own)
               : QString();
}

// Copied tells the caller whether the result names a new file that must be copied. It is false
// when File already lies under the script folder.
QString RCAddedFileName(const TCustomResourceItem* Item, const QString& ScriptFolder, const QString& File, bool& Copied)
{
    const QString folder = QDir::cleanPath(ScriptFolder);
    const QString path = QDir::cleanPath(QFileInfo(File).absoluteFilePath());
    TCustomResourceModule* module = Item->Module();
    // The separator the script's own file names use.
    QChar separator = QLatin1Char('/');
    // The first other relative name that contains a separator decides which one to use. A
    // backslash selects '\\', a slash keeps '/', and names with neither are skipped.
    if (module)
        for (const TCustomResourceItem* other : *module->Items()) {
            const QString name = other->Filename();
            if (other == Item || name.isEmpty() || !PathIsRelative(name)) continue;
            if (name.contains(QLatin1Char('\\'))) {
                separator = QLatin1Char('\\');
                break;
            }
            if (name.contains(QLatin1Char('/'))) break;
        }
    const auto spelled = [separator](QString Name) {
        if (separator != QLatin1Char('/')) Name.replace(QLatin1Char('/'), separator);
        return Name;
    };
    // Turns an item's file name into a cleaned absolute path below the script folder. Backslashes
    // become '/' first, so both spellings compare equal.
    const auto resolved = [&folder](const QString& Name) {
        return QDir::cleanPath(PathIsRelative(Name) ? folder + QLatin1Char('/') + QString(Name).replace(QLatin1Char('\\'), QLatin1Char('/'))
                                                    : Name);
    };
    // For example, with folder "C:/p", the file "C:/p/res/a.ico" becomes "res/a.ico", or
    // "res\\a.ico" when the script's names use backslashes.
    if (path.startsWith(folder + QLatin1Char('/'))) {
        Copied = false;
        return spelled(QDir(folder).relativeFilePath(path));
    }
    Copied = true;
    // Names other resources give (resolved), which a copy must not take.
    QSet<QString> taken;
    if (module)
        for (const TCustomResourceItem* other : *module->Items())
            if (other != Item && !other->Filename().isEmpty()) taken.insert(resolved(other->Filename()).toLower());
    const QString place = NeighboursFolder(Item);
    const QFileInfo source(path);
    // completeBaseName keeps every dot but the last. "a.b.ico" splits into "a.b" and ".ico", and a
    // file without a suffix gets an empty extension.
    const QString base = source.completeBaseName(), extension = source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
    const auto sameBytes = [&path](const QString& Other) {
        QFile a(path), b(Other);
        // Sizes are compared before anything is read. A file of equal size and bytes can be named
        // again, since the copy would change nothing.
        return a.size() == b.size() && a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll();
    };
    return FreeFileName(place + base, extension, [&](const QString& Name) {
        // A candidate is refused if another item uses it, or if a different file already exists
        // there.
        return taken.contains(resolved(Name).toLower()) || (QFileInfo::exists(resolved(Name)) && !sameBytes(resolved(Name)));
    });
}

// TRCEncoder

QString TRCEncoder::EscapeChar(QChar C, bool) { return QString(C); }

// Used by Escape for a literal that is wide only because of non-ASCII characters. ForceWide and
// wide escapes always get a plain "L".
QString TRCEncoder::UnicodePrefix() { return QStringLiteral("L"); }

void TRCEncoder::Write(const void* Data, int64_t Size) { FStream->WriteBuffer(Data, Size); }

// Without Quote, only the body comes back: no prefix, no quotes.
QString TRCEncoder::Escape(const QString& S, bool Quote, bool ForceWide)
{
    // The escapes depend on the kind of literal, so decide that first.
    bool nonAscii = false;
    bool wideEscapes = false;
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (S.at(i).unicode() >= 128) nonAscii = true;
        if (GoesToEscapeChar(S, i) && NeedsWideEscape(S.at(i))) wideEscapes = true;
    }
    // EscapeChar's output depends on Wide, so both flags have to be known before the second pass.
    // Any character of 128 or above makes the escapes wide.
    const bool Wide = ForceWide || wideEscapes || nonAscii;
    QString result;
    if (Quote) {
        if (ForceWide || wideEscapes)
            result = QStringLiteral("L");
        else if (nonAscii)
            result = UnicodePrefix();
        result += QLatin1Char('"');
    }
    int i = 1;
    auto append = [&](const QString& piece) {
        // i counts the segments already started, so a break comes each time the total passes
        // another 4000. At 3999 characters, a 2-character piece gives 4001 > 4000 and starts
        // segment 2. The next break comes past 8000.
        if ((result.size() + piece.size()) / i > LiteralContinuation) {
            result += QLatin1String("\\\r\n");
            ++i;
        }
        result += piece;
    };
    for (qsizetype k = 0; k < S.size(); ++k) {
        const QChar c = S.at(k);
        if (const char* fixed = FixedEscape(S, k))
            append(QString::fromLatin1(fixed));
        else if (IsLiteralChar(c.unicode()))
            append(QString(c));
        else
            append(EscapeChar(c, Wide));
    }
    if (Quote) result += QLatin1Char('"');
    return result;
}

// TRCAnsiEncoder

TRCAnsiEncoder::TRCAnsiEncoder(TStream& AStream, uint32_t ACodePage) : TRCEncoder(AStream), FCodePage(ACodePage) {}

QString TRCAnsiEncoder::EscapeChar(QChar C, bool Wide)
{
    // Escape only asks for narrow escapes when every character is below 128, so two digits are
    // enough there. For example, 'é' comes here only in a wide literal, as "\x00E9".
    return Format(Wide ? QStringLiteral("\\x%.4X") : QStringLiteral("\\x%.2X"), {int(C.unicode())});
}

void TRCAnsiEncoder::WriteItemStringData(TCustomResourceItem* Item)
{
    // Only the item's bytes up to its first zero are written, and they go out unconverted.
    const QByteArray text = UpToFirstZero(ItemData(Item));
    Write(text.constData(), text.size());
}

void TRCAnsiEncoder::WriteString(const QString& S)
{
    // An empty string writes nothing.
    if (S.isEmpty()) return;
    // The text is converted to the encoder's code page, so the script's bytes match the code page
    // it was opened with.
    const QByteArray bytes = UnicodeToCodePage(S, FCodePage);
    Write(bytes.constData(), bytes.size());
}

void TRCAnsiEncoder::WriteLine(const QString& S)
{
    WriteString(S);
    Write("\r\n", 2);
}

// TRCUnicodeEncoder

QString TRCUnicodeEncoder::EscapeChar(QChar C, bool)
{
    // In the UTF-16 script only control, unassigned and private-use characters become four-digit
    // escapes. Every other character is written as itself.
    if (IsUnprintableCategory(C)) return Format(QStringLiteral("\\x%.4X"), {int(C.unicode())});
    return QString(C);
}

// Such a character turns on Escape's wideEscapes, which forces the "L" prefix, since its escape
// has four digits.
bool TRCUnicodeEncoder::NeedsWideEscape(QChar C) { return IsUnprintableCategory(C); }

// Byte order mark for little-endian UTF-16, written before the script text.
void TRCUnicodeEncoder::WritePreamble() { Write("\xFF\xFE", 2); }

void TRCUnicodeEncoder::WriteItemStringData(TCustomResourceItem* Item)
{
    // The bytes up to the first zero are read one character per byte (Latin-1) before being
    // encoded as UTF-16.
    const QByteArray bytes = RCUtf16Bytes(QString::fromLatin1(UpToFirstZero(ItemData(Item))));
    Write(bytes.constData(), bytes.size());
}

void TRCUnicodeEncoder::WriteString(const QString& S)
{
    const QByteArray bytes = RCUtf16Bytes(S);
    Write(bytes.constData(), bytes.size());
}

// CR LF is appended before encoding, so the line ends are also two-byte units.
void TRCUnicodeEncoder::WriteLine(const QString& S) { WriteString(S + QStringLiteral("\r\n")); }

// Item writer registry

void TRCItemWriterClassInfo::Register(int Priority) const { RCItemWriterDatabase()->Add(this, Priority); }

void TRCItemWriterClassInfo::Unregister() const { RCItemWriterDatabase()->Remove(this); }

// The new entry goes before the first entry whose priority is not lower. Among equal priorities,
// the later registration comes first. For example, External (0), then RcData (0), then Binary
// (1024) registered in that order are searched as RcData, External, Binary.
void TRCItemWriterDatabase::Add(TRCItemWriterClass WriterClass, int Priority)
{
    auto it = FItems.begin();
    while (it != FItems.end() && (*it)->Priority < Priority) ++it;
    FItems.insert(it, std::make_unique<TItemWriterEntry>(Priority, WriterClass));
}

// Only the first entry holding the class is removed.
void TRCItemWriterDatabase::Remove(TRCItemWriterClass WriterClass)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if ((*it)->WriterClass == WriterClass) {
            FItems.erase(it);
            return;
        }
}

// Returns the first class in priority order whose Handles accepts the item, or nullptr when none
// does.
TRCItemWriterClass TRCItemWriterDatabase::Find(TCustomResourceItem* Item) const
{
    for (const auto& entry : FItems)
        if (entry->WriterClass->Handles(Item)) return entry->WriterClass;
    return nullptr;
}

TRCItemWriterClass TRCItemWriterDatabase::Items(int Index) const
{
    // An index outside 0 to Count()-1 throws instead of reading past the list.
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FItems[static_cast<size_t>(Index)]->WriterClass;
}

TRCItemWriterDatabase* RCItemWriterDatabase() { return Registry().Get(); }

// TCustomRCItemWriter

QString TCustomRCItemWriter::GetItemName(TCustomResourceItem* Item)
{
    // A bound symbol or an integer name is written through ID(). Only a string name goes through
    // RCNameText, which quotes it when it is not plain or is a keyword.
    TResourceIdentifier* id = Item->LocalID();
    if (!id->Identifier().isEmpty() || Item->NameIsInteger()) return id->ID();
    return RCNameText(Item->Name());
}

QString TCustomRCItemWriter::GetItemType(TCustomResourceItem* Item)
{
    if (Item->ResourceTypeIsInteger()) return ResourceTypeIDToRCKeyword(Item->ResourceTypeInteger());
    // Wide: windres joins two narrow literals in a row, a quoted name and a quoted type, into one.
    return RCNameText(Item->ResourceType(), true);
}

QString TCustomRCItemWriter::PadText(const QString& Text, int Width) { return PadTo(Text, Width); }

// A null encoder, or WriteKeyword false, only raises the level. BEGIN is written before the level
// rises.
void TCustomRCItemWriter::BeginBlock(TRCEncoder* Encoder, bool WriteKeyword, bool Indent)
{
    if (Encoder && WriteKeyword) WriteLine(*Encoder, QStringLiteral("BEGIN"), Indent);
    ++FBlockLevel;
}

void TCustomRCItemWriter::EndBlock(TRCEncoder* Encoder, bool WriteKeyword, bool Indent)
{
    // Every EndBlock must match an earlier BeginBlock. END is written after the level has dropped.
    ATELIER_ASSERT(FBlockLevel > 0);
    --FBlockLevel;
    if (Encoder && WriteKeyword) WriteLine(*Encoder, QStringLiteral("END"), Indent);
}

void TCustomRCItemWriter::WriteLine(TRCEncoder& Encoder, const QString& Text, bool Indent)
{
    Encoder.WriteLine(Indent ? GetIndent() + Text : Text);
}

void TCustomRCItemWriter::WriteText(TRCEncoder& Encoder, const QString& Text, bool Indent)
{
    Encoder.WriteString(Indent ? GetIndent() + Text : Text);
}

// For example, name "N", type "T" and file "a.ico" give `N T "a.ico"`. An empty name leaves no
// leading space.
QString TCustomRCItemWriter::GetItemHeader(TRCEncoder& Encoder, TCustomResourceItem* Item)
{
    const QString name = GetItemName(Item);
    const QString start = name.isEmpty() ? name : name + QLatin1Char(' ');
    if (Item->Filename().isEmpty()) return Format(QStringLiteral("%s%s"), {start, GetItemType(Item)});
    // Escape is called without quoting, so the format supplies the quotes. A backslash in the file
    // name is written doubled.
    return Format(QStringLiteral("%s%s \"%s\""), {start, GetItemType(Item), Encoder.Escape(ScriptFileName(Item->Filename()), false)});
}

// A file beside the script or below it is named from the script, so that the project can move.
QString TCustomRCItemWriter::ScriptFileName(const QString& FileName) const
{
    // For example, with FPath "C:/p", the file "C:/p/res/a.ico" becomes "res/a.ico". "C:/q/a.ico"
    // would begin with "..", so it keeps its absolute name.
    if (FPath.isEmpty() || PathIsRelative(FileName)) return FileName;
    const QString relative = QDir(FPath).relativeFilePath(FileName);
    if (relative.isEmpty() || relative.startsWith(QLatin1String("..")) || !PathIsRelative(relative)) return FileName;
    return relative;
}

// The header line is written at no indent. The optional statements below it are one level deeper.
void TCustomRCItemWriter::WriteItem(TRCEncoder& Encoder, TCustomResourceItem* Item, const QString& Suffix)
{
    WriteLine(Encoder, GetItemHeader(Encoder, Item) + Suffix, false);
    if (!WritesOptionalStatements(Item)) return;
    BeginBlock(nullptr);
    // The level is restored even when writing a statement throws, so a failed item does not shift
    // the next one.
    TFinally level([this] { EndBlock(nullptr); });
    WriteOptionalStatements(Encoder, Item);
}

void TCustomRCItemWriter::WriteOptionalStatements(TRCEncoder& Encoder, TCustomResourceItem* Item)
{
    // CHARACTERISTICS and VERSION are written only when they are not zero. LANGUAGE is always
    // written.
    if (Item->Characteristics() != 0)
        WriteLine(Encoder, QStringLiteral("CHARACTERISTICS ") + rctokens::SpellNumber(Item->Characteristics(), rctokens::FlagsForm()));
    const uint16_t language = Item->Language();
    QString languageText;
    // Without symbolic values, the language is written as numbers. With them, the symbol lookup
    // scans the module's whole symbol list, so when FLanguageTexts is set each language's text is
    // built once and reused.
    if (!FSymbolicValues) {
        languageText = FormatRCLanguage(language);
    } else if (!FLanguageTexts) {
        languageText = FormatRCLanguageSymbols(Item->Module(), language);
    } else {
        auto found = FLanguageTexts->constFind(language);
        if (found == FLanguageTexts->cend()) found = FLanguageTexts->insert(language, FormatRCLanguageSymbols(Item->Module(), language));
        languageText = *found;
    }
    WriteLine(Encoder, QStringLiteral("LANGUAGE ") + languageText);
    if (Item->Version() != 0) WriteLine(Encoder, QStringLiteral("VERSION ") + rctokens::SpellNumber(Item->Version(), rctokens::FlagsForm()));
}

void TCustomRCItemWriter::WriteData(TRCEncoder& Encoder, TStream& Stream)
{
    TResourceModuleWriterRC::WriteData(Encoder, Stream, GetIndent());
}

// Inside a save, the file waits in the context's pending list. Outside one, it is written at once
// with its backup name.
void TCustomRCItemWriter::WriteExternalFile(const QString& FileName, const QByteArray& Data)
{
    if (FSaveContext)
        FSaveContext->PendingFiles.push_back({FileName, Data, BackupFileName(FileName)});
    else
        WriteRCPendingFiles({{FileName, Data, BackupFileName(FileName)}}, nullptr);
}

// TRCItemExternalFileWriter

bool TRCItemExternalFileWriter::Handles(TCustomResourceItem* Item)
{
    // Only kinds that can save take this writer, and only if they already have a file name or
    // their kind offers a file type to save as.
    if (!Item->ClassType()->Capabilities().Contains(rcSave)) return false;
    if (!Item->Filename().isEmpty()) return true;
    const IResourceFileTypesPtr types = SaveFileTypes(Item->ClassType());
    return types && types->GetCount() > 0;
}

void TRCItemExternalFileWriter::SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool SaveExternals)
{
    const bool named = !Item->Filename().isEmpty();
    if (!named) {
        const IResourceFileTypesPtr types = SaveFileTypes(Item->ClassType());
        if (types && types->GetCount() > 0) {
            // Beside the other resources' files, in the folder the project keeps them in.
            const QString base = NeighboursFolder(Item) + Format(QString::fromLatin1(SExternalFileName),
                                                                 {RCFileNamePart(TypeLabel(Item)), RCFileNamePart(NameLabel(Item)),
                                                                  int(Item->Language())});
            const QString extension = QLatin1Char('.') + types->GetFileType(0)->GetFileType();
            QString fileName = base + extension;
            if (FSaveContext) {
                // Within one save, a name already handed out is skipped and the chosen one is
                // recorded, so two items never share a generated file.
                fileName = FreeFileName(base, extension, [this](const QString& Name) { return FSaveContext->UsedFileNames.contains(FileNameKey(Name)); });
                FSaveContext->UsedFileNames.insert(FileNameKey(fileName));
            }
            Item->LockUpdate();
            // Update notifications are held while the name is set and released even if setting it
            // throws.
            TFinally unlock([Item] { Item->UnlockUpdate(); });
            Item->SetFilename(fileName);
        }
    }
    // Reached when no name was given and the kind offers no save file type.
    if (Item->Filename().isEmpty())
        throw Exception(Format(QString::fromLatin1(SExternalFileRequired),
                               {ResourceTypeToFriendlyName(Item->ResourceType()), ResourceIdentToString(Item->Name())}));
    if (SaveExternals) {
        // A relative name is resolved against the script's folder before the file is written.
        const QString fileName = PathIsRelative(Item->Filename()) ? PathAppend(FPath, Item->Filename()) : Item->Filename();
        // If the folder cannot be made, the save stops.
        if (!EnsureFileDirectory(fileName, Item->Filename())) Abort();
        // The file is recorded with its backup name whether or not it is rewritten below.
        if (FSaveContext) FSaveContext->BackupClaims.push_back({fileName, BackupFileName(fileName)});
        // An unchanged item's file is left as it is: made again it need not come out byte for byte (an
        // icon file's layout), and nothing in it changed.
        if (!(named && !RCItemEdited(Item) && FSaveContext && FSaveContext->OwnScript && QFileInfo(fileName).isFile())) {
            TMemoryStream data;
            Item->SaveToFileStream(data);
            WriteExternalFile(fileName, data.ToByteArray());
        }
    }
    // Written after the file name is settled, so the header quotes the name just given.
    WriteItem(Encoder, Item);
}

// TRCItemBinaryWriter

QString TRCItemBinaryWriter::GetItemType(TCustomResourceItem* Item)
{
    // Inline data with an integer type other than RT_RCDATA is written with the type's number
    // rather than its keyword.
    if (Item->Filename().isEmpty() && Item->ResourceTypeIsInteger() && Item->ResourceTypeInteger() != RT_RCDATA)
        return rctokens::SpellNumber(Item->ResourceTypeInteger());
    return inherited::GetItemType(Item);
}

void TRCItemBinaryWriter::SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool SaveExternals)
{
    // Data with a file goes through the external file path instead.
    if (!Item->Filename().isEmpty()) {
        inherited::SaveToStream(Encoder, Item, SaveExternals);
        return;
    }
    WriteItem(Encoder, Item);
    WriteLine(Encoder, QStringLiteral("BEGIN"));
    // The data lines are indented two spaces past BEGIN. A blank line after END separates this
    // item from the next.
    TResourceModuleWriterRC::WriteItemData(Encoder, Item, GetIndent() + QStringLiteral("  "));
    WriteLine(Encoder, QStringLiteral("END"));
    WriteLine(Encoder, QString(), false);
}

// TRCItemRcDataWriter

bool TRCItemRcDataWriter::Handles(TCustomResourceItem* Item)
{
    // Takes exactly the RT_RCDATA items. Registered with the same priority as the external writer
    // but later, it is asked first.
    return Item->ResourceTypeIsInteger() && Item->ResourceTypeInteger() == RT_RCDATA;
}

bool TRCItemRcDataWriter::WritesOptionalStatements(TCustomResourceItem* Item)
{
    // Only when there is more to say than the LANGUAGE line before the statement: llvm-rc takes no
    // statement there (it reads the first word as a file name).
    return Item->Filename().isEmpty() && (Item->Characteristics() != 0 || Item->Version() != 0);
}

// Language texts and keywords

QString FormatRCLanguage(uint16_t LangID)
{
    // The primary language is the low 10 bits and the sublanguage is the high 6. For example,
    // 0x0409 gives primary 0x09 and sub 0x01, followed by the language's display name in a
    // comment.
    const rctokens::TNumberForm hex = rctokens::HexForm(2);
    return rctokens::SpellNumber(LangID & 0x3FF, hex) + QLatin1Char(',') + rctokens::SpellNumber((LangID >> 10) & 0x3F, hex) +
           QStringLiteral(" // ") + LanguageIDToString(LangID);
}

QString FormatRCLanguageSymbols(TCustomResourceModule* Module, uint16_t LangID)
{
    const int primary = LangID & 0x3FF;
    const int sub = (LangID >> 10) & 0x3F;
    TResourceSymbols* symbols = Module ? Module->Symbols() : nullptr;
    auto hasSymbol = [symbols](const QString& name) { return symbols && symbols->Find(name); };
    // The names of a value with a prefix; those the compilers know first (LANG_ORIYA before LANG_ODIA).
    auto findSymbols = [symbols](const QString& prefix, int value) {
        QStringList known, unknown;
        for (int i = 0; symbols && i < symbols->Count(); ++i) {
            const TResourceSymbol* symbol = symbols->Items(i);
            // The name first: it rules out nearly every symbol of a big header at its first letters.
            if (symbol->Symbol().startsWith(prefix) && symbol->IsNumeric() && symbol->Value().toInt() == value)
                (IsRCHeaderMacro(symbol->Symbol()) ? known : unknown) << symbol->Symbol();
        }
        return known + unknown;
    };

    // Primary 0 uses LANG_NEUTRAL when the symbols define it. Any other value takes every LANG_
    // name of that number, those the compilers know first.
    QStringList primaryNames;
    if (primary == 0 && hasSymbol(QStringLiteral("LANG_NEUTRAL")))
        primaryNames << QStringLiteral("LANG_NEUTRAL");
    else
        primaryNames = findSymbols(QStringLiteral("LANG_"), primary);
    const QString primaryName = primaryNames.value(0);

    QString subName;
    // LangID ≤ 0x17FF keeps sub between 0 and 5, so it indexes the six default names. For example,
    // 0x0400 looks for SUBLANG_DEFAULT.
    if ((primary == 0 || primary == 0x7F) && LangID <= 0x17FF) {
        static const char* const Defaults[] = {"SUBLANG_NEUTRAL", "SUBLANG_DEFAULT", "SUBLANG_SYS_DEFAULT",
                                               "SUBLANG_CUSTOM_DEFAULT", "SUBLANG_CUSTOM_UNSPECIFIED",
                                               "SUBLANG_UI_CUSTOM_DEFAULT"};
        const QString name = QString::fromLatin1(sub <= 5 ? Defaults[sub] : Defaults[0]);
        if (hasSymbol(name)) subName = name;
    }
    // Languages that share a primary number keep their sublanguages under their own names
    // (SUBLANG_BOSNIAN_... under LANG_BOSNIAN, which is LANG_CROATIAN's number).
    for (const QString& name : primaryNames) {
        // The search stops once the sublanguage has a name the compilers know. Otherwise a known
        // candidate under a later primary name replaces an unknown one.
        if (!subName.isEmpty() && IsRCHeaderMacro(subName)) break;
        const QString candidate = findSymbols(QStringLiteral("SUB") + name, sub).value(0);
        if (!candidate.isEmpty() && (subName.isEmpty() || IsRCHeaderMacro(candidate))) subName = candidate;
    }

    // A name the compilers' headers lack would stop them: its number goes in its place.
    auto text = [](const QString& name, int value) {
        const QString number = rctokens::SpellNumber(value, rctokens::HexForm(2));
        if (name.isEmpty()) return number;
        if (IsRCHeaderMacro(name)) return name;
        return QString(number + QStringLiteral(" /* ") + name + QStringLiteral(" */"));
    };
    return Format(QStringLiteral("%s,%s // %s"),
                  {text(primaryName, primary), text(subName, sub), LanguageIDToString(LangID)});
}

QString RCCommandText(const TCustomResourceOrdinalWordIdentifier* Command)
{
    // A bound symbol is written by name, and otherwise the ordinal is written as a number.
    return Command->Symbol() ? Command->ID() : rctokens::SpellNumber(Command->OrdinalValue());
}

// Upper-cased first, so "Menu" and "menu" are keywords too.
bool IsRCKeyword(const QString& Word) { return InSortedList(RCKeywords, Word.toUpper()); }

bool IsRCHeaderMacro(const QString& Name)
{
    // Names beginning "__" or "_" plus an upper-case letter are treated as known without looking
    // them up.
    if (Name.startsWith(QLatin1String("__")) ||
        (Name.size() > 1 && Name.at(0) == QLatin1Char('_') && Name.at(1) >= QLatin1Char('A') && Name.at(1) <= QLatin1Char('Z')))
        return true;
    return InSortedList(HeaderMacros, Name);
}

QString RCNameText(const QString& Name, bool Wide)
{
    // For example, "ABOUT" stays bare, while "MENU" (a keyword) and "my name" come back quoted.
    if (IsPlainName(Name) && !IsRCKeyword(Name)) return Name;
    // ASCII whatever the script's encoding: characters beyond it become escapes of a wide literal.
    TBytesStream unused;
    // Escape builds a string only and never writes to the stream. Code page 1252 just fills the
    // constructor argument.
    TRCAnsiEncoder encoder(unused, 1252);
    return encoder.Escape(Name, true, Wide);
}

QStringList RCNameMacros(const QString& Name, const QSet<QString>* Symbols)
{
    QStringList result;
    // A name that is not plain gives no macros at all.
    if (!IsPlainName(Name)) return result;
    QStringList parts;
    qsizetype start = 0;
    // For example, "DLLS/ATL.RES" splits into DLLS, ATL and RES. Two separators in a row leave an
    // empty part, which the next loop skips.
    for (qsizetype i = 0; i <= Name.size(); ++i)
        if (i == Name.size() || IsNameSeparator(Name.at(i))) {
            parts << Name.mid(start, i - start);
            start = i + 1;
        }
    for (const QString& part : parts) {
        // A part that starts with a digit is part of a number to the preprocessor.
        if (part.isEmpty() || IsAsciiDigit(part.at(0)) || result.contains(part)) continue;
        // A part is listed if it is a header macro or one of the given symbols. Each part appears
        // once, in its order in the name.
        if (IsRCHeaderMacro(part) || (Symbols && Symbols->contains(part))) result << part;
    }
    return result;
}

QString RCFileNamePart(const QString& Text)
{
    const int MaxLength = 96;
    const QByteArray bytes = Text.toUtf8();
    QString result;
    for (const char byte : bytes) {
        const auto b = static_cast<uint8_t>(byte);
        const QChar c = QLatin1Char(byte);
        // Only ASCII letters, digits, '_' and '-' are kept. Every other UTF-8 byte becomes %XX, so
        // "a b" gives "a%20b" and "é" gives "%C3%A9".
        if (b < 128 && (IsAsciiLetter(c) || IsAsciiDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('-'))) {
            result += c;
        } else {
            result += QLatin1Char('%');
            result += QLatin1Char(UpperHexDigits[b >> 4]);
            result += QLatin1Char(UpperHexDigits[b & 15]);
        }
    }
    // A result longer than 96 characters keeps its first 87, then '~' and the 8-digit FNV-1a hash
    // of the whole UTF-8 text: 87+1+8 = 96. Names that share a long start still differ this way.
    if (result.size() > MaxLength) {
        uint32_t hash = 2166136261u;
        for (const char byte : bytes) hash = (hash ^ static_cast<uint8_t>(byte)) * 16777619u;
        result = result.left(MaxLength - 9) + QLatin1Char('~') +
                 QString::number(hash, 16).toUpper().rightJustified(8, QLatin1Char('0'));
    }
    return result;
}

// TResourceModuleRC

bool TResourceModuleRC::Handles(const QString& FileName)
{
    return SameText(ExtractFileExt(FileName), QStringLiteral(".rc"));
}

// TResourceModuleWriterRC: the data blocks the item writers share

void TResourceModuleWriterRC::WriteData(TRCEncoder& Encoder, TStream& Source, const QString& Margin)
{
    // The whole stream is read from its start, whatever its position was.
    Source.SetPosition(0);
    const QByteArray data = Source.ReadBytes(Source.Size());
    TBytesStream probe(data);
    // The detection looks at the start only; a byte above 127 further on would need a narrow escape
    // that not every compiler takes (llvm-rc refuses them), so such data is written as words.
    const bool ascii = IsASCIIText(probe) &&
                       std::none_of(data.cbegin(), data.cend(), [](char c) { return static_cast<uint8_t>(c) > 127; });
    // ASCII data is written as text lines, UTF-16 data as wide pieces, and anything else as 16-bit
    // words.
    const bool unicode = !ascii && IsUnicodeText(probe);
    if (ascii)
        WriteTextLines(Encoder, data, Margin);
    else if (unicode)
        WriteUnicodePieces(Encoder, data, Margin);
    else
        WriteWords(Encoder, data, Margin);
}

void TResourceModuleWriterRC::WriteItemData(TRCEncoder& Encoder, TCustomResourceItem* Item, const QString& Margin)
{
    // A data block compiles to the resource it holds: the resource's own bytes, never its file form (an
    // icon image would come back with a file header in front).
    Item->Decode();
    TMemoryStream data;
    Item->SaveToStream(data);
    WriteData(Encoder, data, Margin);
}

// TResourceItemTextInclude

TResourceItemTextInclude::TResourceItemTextInclude(const TResourceIdent& AResName)
    : TResourceItemGenericPersistable(TextIncludeType(), AResName)
{
}

bool TResourceItemTextInclude::Handles(const TResourceIdent& ResourceType, const TResourceIdent& Name, TStream*)
{
    // Only TEXTINCLUDE resources with ordinal names are this kind.
    return ResourceType == QLatin1StringView(STextIncludeType) && IsOrdinalResourceIdent(Name);
}

QString TResourceItemTextInclude::SubType() const
{
    // Names 1 to 3 have descriptions. Any other number, or a string name, gives "Unknown".
    if (NameIsInteger()) {
        switch (NameInteger()) {
        case 1: return QStringLiteral("Primary symbol file name");
        case 2: return QStringLiteral("Include file block");
        case 3: return QStringLiteral("Additional defines");
        default: break;
        }
    }
    return QStringLiteral("Unknown");
}

// Unit start-up

void koResourceModuleRC_Initialize()
{
    // The reader's default configuration is loaded before the reader registers.
    TResourceModuleReaderRC::LoadDefaultConfig();
    TResourceModuleReaderRC::ClassInfo()->Register(0);
    TResourceModuleReaderRC::RegisterFileTypes();
    TResourceItemTextInclude::ClassInfo()->Register(0);
    TResourceModuleWriterRC::ClassInfo()->Register(0);
    TResourceModuleWriterRC::RegisterFileTypes();
    TRCItemExternalFileWriter::ClassInfo()->Register(0);
    TRCItemRcDataWriter::ClassInfo()->Register(0);
    // Priority 1024 puts the binary writer after the other two writers, so it gets only the items
    // neither of them takes.
    TRCItemBinaryWriter::ClassInfo()->Register(1024);
}

void koResourceModuleRC_Finalize()
{
    TRCItemBinaryWriter::ClassInfo()->Unregister();
    TRCItemRcDataWriter::ClassInfo()->Unregister();
    TRCItemExternalFileWriter::ClassInfo()->Unregister();
    // The registry is reset only after the item writers have removed their entries.
    Registry().Reset();
    TResourceModuleWriterRC::ClassInfo()->Unregister();
    TResourceModuleReaderRC::ClassInfo()->Unregister();
    TResourceItemTextInclude::ClassInfo()->Unregister();
}
