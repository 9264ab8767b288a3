/*
 * Converts between file paths and item ID lists (byte lists of size-prefixed items ending in a
 * two-byte zero) and carries those lists through drag and drop. PathToPIDL builds a list from a
 * root item plus one UTF-16 item per path component, and PIDLToPath reads such a list back.
 * FilenamesToPIDLs stores the files' common folder as the first list of a TPIDLList and each
 * file's remaining items as the lists after it. ReadIDListArray and
 * TPIDLClipboardFormat::WriteData move such a TPIDLList to and from a block holding a count, an
 * offset table and the lists. TPIDLDataFormat fills the list from that block or from file names,
 * and TPIDLList reports its changes to the data format through OnChanging.
 */
#include "DragDropPIDL.h"

#include "DragDropFile.h"
#include "platform/Format.h"

#include <QRegularExpression>
#include <QtEndian>
#include <cstring>

namespace {

// Item types of our namespace: a root ("C:\" or "/") in a drive item's layout, and a named component.
constexpr uint8_t RootItemType = 0x2F;
constexpr int RootItemSize = 25; // size field, type, 22 bytes of zero-padded root text
constexpr uint8_t ComponentItemType = 0x31;
constexpr uint8_t ComponentItemMark = 0x01;

// Reads the little-endian size of the item at At, or 0 when fewer than two bytes remain, so
// callers stop there as at a terminator.
uint16_t ItemSize(const QByteArray& List, qsizetype At)
{
    if (At + 2 > List.size()) return 0;
    return qFromLittleEndian<uint16_t>(List.constData() + At);
}

// PathToPIDL passes only "X:\" or "/", so the text fits the 22 bytes and leaves the zeros
// PIDLToPath uses to find its end.
QByteArray RootItem(const QByteArray& Root)
{
    QByteArray item(RootItemSize, '\0');
    qToLittleEndian<uint16_t>(RootItemSize, item.data());
    item[2] = char(RootItemType);
    std::memcpy(item.data() + 3, Root.constData(), size_t(Root.size()));
    return item;
}

// The item is size, type, mark, the UTF-16 name and a two-byte zero, so "ab" takes 4 + 4 + 2 = 10
// bytes; a name too long for the 16-bit size gives an empty array, which PathToPIDL treats as
// failure.
QByteArray ComponentItem(const QString& Name)
{
    QByteArray item(4, '\0');
    item[2] = char(ComponentItemType);
    item[3] = char(ComponentItemMark);
    item.append(reinterpret_cast<const char*>(Name.utf16()), Name.size() * 2);
    item.append(2, '\0');
    if (item.size() > 0xFFFF) return QByteArray();
    qToLittleEndian<uint16_t>(uint16_t(item.size()), item.data());
    return item;
}

// Gives -1 when neither separator occurs.
qsizetype LastDelimiter(const QString& Path)
{
    return std::max(Path.lastIndexOf(QLatin1Char('\\')), Path.lastIndexOf(QLatin1Char('/')));
}

const TConversionCapabilities BothWays{ccWriteToDataFormat, ccReadFromDataFormat};

} // namespace

// --- item ID lists ---

int GetPIDLSize(const QByteArray& PIDL)
{
    if (PIDL.isEmpty()) return 0;
    // Returns the bytes up to and including the first zero size: a root of 25 and a component of
    // 10 give 25 + 10 + 2 = 37.
    qsizetype at = 0;
    // Bounded by the bytes held: a list without its terminator ends with them.
    while (at + 2 <= PIDL.size()) {
        const uint16_t size = ItemSize(PIDL, at);
        if (size == 0) return int(at + 2);
        // A size of 1 could not advance the walk, so the list is cut before that item.
        if (size < 2) break;
        at += size;
    }
    // The last item can claim more bytes than remain, hence the clamp.
    return int(std::min(at, PIDL.size()));
}

QByteArray PIDLToString(const QByteArray& PIDL)
{
    return PIDL.left(GetPIDLSize(PIDL));
}

QByteArray StringToPIDL(const QByteArray& S)
{
    return PIDLToString(S);
}

QByteArray JoinPIDLStrings(const QByteArray& Parent, const QByteArray& Child)
{
    // Drops the parent's terminator so the child's items follow it; a parent of only the
    // terminator leaves the child alone.
    return (Parent.size() > 2 ? Parent.left(Parent.size() - 2) : QByteArray()) + Child;
}

QByteArray PathToPIDL(const QString& Path)
{
    // Only a drive letter, a colon and a separator count as a drive path; "C:" alone, relative and
    // backslash-led paths get the empty result.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    QByteArray list;
    QStringList components;
    if (drive.match(Path).hasMatch()) {
        // The letter is upper-cased and the root always ends in a backslash, so "c:/Temp" and
        // "C:\Temp" give the same list.
        list = RootItem(Path.left(2).toLatin1().toUpper() + '\\');
        // Doubled or trailing separators add no items; "c:/Temp/a.txt" gives 25 + 14 + 16 + 2 = 57
        // bytes.
        components = Path.mid(3).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    } else if (Path.startsWith(QLatin1Char('/'))) {
        list = RootItem("/");
        components = Path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    } else {
        return QByteArray();
    }
    for (const QString& component : components) {
        const QByteArray item = ComponentItem(component);
        if (item.isEmpty()) return QByteArray();
        list += item;
    }
    return list + QByteArray(2, '\0');
}

QString PIDLToPath(const QByteArray& PIDL)
{
    const int size = GetPIDLSize(PIDL);
    qsizetype at = 0;
    const uint16_t first = ItemSize(PIDL, 0);
    // Only lists shaped like PathToPIDL's output are read: the fixed root size and type, with room
    // for a terminator.
    if (first != RootItemSize || size < RootItemSize + 2 || uint8_t(PIDL[2]) != RootItemType) return QString();
    const QByteArray rootField = PIDL.mid(3, RootItemSize - 3);
    const QString root = QString::fromLatin1(rootField.left(rootField.indexOf('\0')));
    // The root already ends in its separator, so the first component is appended without one.
    const QString separator = root == QLatin1String("/") ? QStringLiteral("/") : QStringLiteral("\\");
    QString path = root;
    bool firstComponent = true;
    at = RootItemSize;
    while (at + 2 <= size) {
        const uint16_t item = ItemSize(PIDL, at);
        if (item == 0) break;
        // Each item needs the header plus one code unit, must end inside the measured list and
        // carry the component type and mark, or the whole path is refused.
        if (item < 6 || at + item > size || uint8_t(PIDL[at + 2]) != ComponentItemType ||
            uint8_t(PIDL[at + 3]) != ComponentItemMark)
            return QString();
        // A 16-byte item gives 6 code units, "a.txt" and its stored zero, which is then cut off.
        QString name(reinterpret_cast<const QChar*>(PIDL.constData() + at + 4), (item - 4) / 2);
        const qsizetype zero = name.indexOf(QChar(0));
        if (zero >= 0) name.truncate(zero);
        if (!firstComponent) path += separator;
        path += name;
        firstComponent = false;
        at += item;
    }
    // A list holding only the root gives the root itself, such as "C:\".
    return path;
}

// --- TPIDLList ---

void TPIDLList::Changing()
{
    if (OnChanging) OnChanging(this);
}

void TPIDLList::Add(const QByteArray& PIDL)
{
    // Empty arrays are ignored without notice; others are stored trimmed to their measured size.
    if (PIDL.isEmpty()) return;
    FList.push_back(PIDLToString(PIDL));
    Changing();
}

void TPIDLList::Assign(const TPIDLList& Source)
{
    if (&Source == this) return;
    FList = Source.FList;
    Changing();
}

void TPIDLList::Clear()
{
    FList.clear();
    Changing();
}

// --- TPIDLsToFilenamesStrings ---

int TPIDLsToFilenamesStrings::GetCount() const
{
    // The first list is the common parent, so only the lists after it are file names.
    return FPIDLs->Count() > 1 ? FPIDLs->Count() - 1 : 0;
}

QString TPIDLsToFilenamesStrings::Get(int Index) const
{
    if (Index < 0 || Index > FPIDLs->Count() - 2) throw Exception(QStringLiteral("Filename index out of range"));
    // Index 0 maps to the second list, joined with the parent to give the file's full list.
    return PIDLToPath(JoinPIDLStrings(FPIDLs->GetPIDL(0), FPIDLs->GetPIDL(Index + 1)));
}

void TPIDLsToFilenamesStrings::Assign(const TUnicodeStrings& Source)
{
    BeginUpdate();
    // EndUpdate runs on both paths, so a throw from GetParentPIDL does not leave BeginUpdate
    // unmatched.
    try {
        FilenamesToPIDLs(Source, *FPIDLs);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TPIDLsToFilenamesStrings::Assign(const QStringList& Source)
{
    BeginUpdate();
    try {
        FilenamesToPIDLs(Source, *FPIDLs);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// --- paths and lists ---

QByteArray GetParentPIDL(const QStringList& Filenames)
{
    if (Filenames.isEmpty()) return QByteArray();
    QByteArray result;
    qsizetype common = 0;
    for (qsizetype n = 0; n < Filenames.size(); ++n) {
        // A name without a separator gives an empty folder, which PathToPIDL rejects.
        const QString folder = Filenames[n].left(LastDelimiter(Filenames[n]) + 1);
        const QByteArray list = PathToPIDL(folder);
        if (list.isEmpty()) throw Exception(Format(QStringLiteral("Invalid filename: %s"), {folder}));
        if (n == 0) {
            result = list;
            common = result.size() - 2;
            continue;
        }
        // Once the roots differ nothing more can be shared, so later names are not compared.
        if (common == 0) break; // the desktop holds everything
        qsizetype walked = 0;
        while (walked < common) {
            const uint16_t a = ItemSize(result, walked), b = ItemSize(list, walked);
            // An item is shared only when its size and bytes match and it ends within the other
            // list's items.
            if (a == 0 || a != b || walked + a > list.size() - 2 ||
                std::memcmp(result.constData() + walked, list.constData() + walked, a) != 0)
                break;
            walked += a;
        }
        // "C:\Temp\a" and "C:\Other\b" keep only the root; "C:\x" and "D:\y" keep just the two
        // zero bytes.
        if (walked != common) {
            common = walked;
            result = result.left(common) + QByteArray(2, '\0');
        }
    }
    return result;
}

bool FilenamesToPIDLs(const QStringList& Filenames, TPIDLList& PIDLs)
{
    PIDLs.Clear();
    if (Filenames.isEmpty()) return false;
    const QByteArray parent = GetParentPIDL(Filenames);
    if (parent.isEmpty()) return false;
    PIDLs.Add(parent);
    // Dropping the parent's items leaves the file's own: with parent items of 39 bytes and a
    // 57-byte list, the child is 18 bytes, "a.txt" plus terminator.
    const qsizetype parentItems = parent.size() - 2;
    for (const QString& name : Filenames) {
        const QByteArray absolute = PathToPIDL(name);
        // On any failure the list is emptied, so it never holds a partial set.
        if (absolute.isEmpty() || absolute.size() < parentItems + 2) {
            PIDLs.Clear();
            return false;
        }
        PIDLs.Add(absolute.mid(parentItems));
    }
    return true;
}

bool FilenamesToPIDLs(const TUnicodeStrings& Filenames, TPIDLList& PIDLs)
{
    QStringList names;
    Filenames.AssignTo(names);
    return FilenamesToPIDLs(names, PIDLs);
}

bool ReadIDListArray(const char* Data, int64_t Size, TPIDLList& PIDLs)
{
    PIDLs.Clear();
    // The block is a 32-bit count, count + 1 offsets from its start (parent first, then one per
    // file) and the lists they point to.
    if (!Data || Size < 4) return false;
    const auto* p = reinterpret_cast<const uchar*>(Data);
    const int64_t count = qFromLittleEndian<uint32_t>(p);
    // A count of 2 needs 4 + 4 * 3 = 16 bytes of table; in 64 bits no 32-bit count overflows.
    const int64_t tableEnd = 4 + 4 * (count + 1);
    if (tableEnd > Size) return false;
    std::vector<QByteArray> lists;
    int64_t total = 0;
    for (int64_t i = 0; i <= count; ++i) {
        const int64_t offset = qFromLittleEndian<uint32_t>(p + 4 + 4 * i);
        int64_t at = offset;
        for (;;) {
            if (at + 2 > Size) return false;
            const uint16_t item = qFromLittleEndian<uint16_t>(p + at);
            if (item == 0) break;
            // A size below 2 would not advance, so the read fails.
            if (item < 2) return false;
            at += item;
        }
        const int64_t length = at + 2 - offset;
        // Lists of a real array do not overlap, so together they fit in the block; shared ones that
        // would multiply a small block into a huge copy are refused.
        total += length;
        if (total > Size) return false;
        lists.emplace_back(Data + offset, qsizetype(length));
    }
    // Lists are added only after all were read, so a failed read leaves the list empty.
    for (const QByteArray& list : lists) PIDLs.Add(list);
    // Success needs the parent and at least one file.
    return PIDLs.Count() > 1;
}

// --- TPIDLClipboardFormat ---

uint16_t TPIDLClipboardFormat::GetClipboardFormat()
{
    static const uint16_t id = RegisterClipboardFormat(QStringLiteral("Shell IDList Array"));
    return id;
}

bool TPIDLClipboardFormat::ReadData(const char* Value, int32_t Size)
{
    return ReadIDListArray(Value, Size, FPIDLs);
}

int32_t TPIDLClipboardFormat::GetSize()
{
    // The count and one offset per list come first: a parent of 41 bytes and a child of 18 give 12
    // + 59 = 71.
    int64_t size = 4 * (int64_t(FPIDLs.Count()) + 1);
    for (int i = 0; i < FPIDLs.Count(); ++i) size += GetPIDLSize(FPIDLs.GetPIDL(i));
    return int32_t(std::min<int64_t>(size, INT32_MAX));
}

bool TPIDLClipboardFormat::WriteData(char* Value, int32_t Size)
{
    if (FPIDLs.Count() == 0 || Size < GetSize()) return false;
    // The stored count excludes the parent, as ReadIDListArray reads count + 1 offsets.
    qToLittleEndian<uint32_t>(uint32_t(FPIDLs.Count() - 1), Value);
    int64_t offset = 4 * (int64_t(FPIDLs.Count()) + 1);
    for (int i = 0; i < FPIDLs.Count(); ++i) {
        const QByteArray list = FPIDLs.GetPIDLAsString(i);
        // Lists are packed in order after the table, the first at 4 * (Count + 1).
        qToLittleEndian<uint32_t>(uint32_t(offset), Value + 4 + 4 * i);
        std::memcpy(Value + offset, list.constData(), size_t(list.size()));
        offset += list.size();
    }
    return true;
}

// --- TPIDLDataFormat ---

TPIDLDataFormat::TPIDLDataFormat(TDragDropComponent* AOwner) : TCustomDataFormat(AOwner)
{
    // Each change to the lists, Assign included, is reported as a change of this data format.
    FPIDLs.OnChanging = [this](TPIDLList*) { Changing(); };
}

TPIDLDataFormat::TPIDLDataFormat(TDataFormatDirection Direction) : TCustomDataFormat(Direction)
{
    FPIDLs.OnChanging = [this](TPIDLList*) { Changing(); };
}

void TPIDLDataFormat::RegisterCompatibleFormats()
{
    ClassInfo()->RegisterCompatibleFormat(TPIDLClipboardFormat::ClassInfo(), 0, BothWays);
    ClassInfo()->RegisterCompatibleFormat(TFileClipboardFormat::ClassInfo(), 1, BothWays);
}

bool TPIDLDataFormat::Assign(TClipboardFormat* Source)
{
    if (auto* pidl = dynamic_cast<TPIDLClipboardFormat*>(Source)) {
        FPIDLs.Assign(pidl->PIDLs());
        return true;
    }
    // False when the names do not form a valid set of lists.
    if (auto* files = dynamic_cast<TFileClipboardFormat*>(Source)) return FilenamesToPIDLs(files->Files(), FPIDLs);
    return TCustomDataFormat::Assign(Source);
}

bool TPIDLDataFormat::AssignTo(TClipboardFormat* Dest)
{
    if (auto* pidl = dynamic_cast<TPIDLClipboardFormat*>(Dest)) {
        pidl->PIDLs().Assign(FPIDLs);
        return true;
    }
    if (auto* files = dynamic_cast<TFileClipboardFormat*>(Dest)) {
        // The file format receives FFilenames, not the lists themselves.
        files->Files().Assign(FFilenames);
        return true;
    }
    return TCustomDataFormat::AssignTo(Dest);
}

void DragDropPIDL_Initialize()
{
    TPIDLDataFormat::ClassInfo()->RegisterDataFormat();
    TPIDLClipboardFormat::ClassInfo()->RegisterFormat();
}

void DragDropPIDL_Finalize()
{
    // The core's shutdown discards the whole map.
}
