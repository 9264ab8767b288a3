/*
 * Implements the file-related clipboard formats, which turn raw blocks (a drop-files list, single
 * names, name maps, file group descriptors and file contents) into strings, streams or storages
 * and back, and the three data formats a program reads them through. Receiving runs from a data
 * object into a clipboard format by ReadData or GetData, then into a data format by Assign or
 * AssignTo; offering runs the other way and ends in WriteData or DoSetData. Blocks are parsed by
 * bounded helpers that never read past the stated size, with little-endian counts and fixed-width
 * name fields. DragDropFile_Initialize registers the data format classes and then the clipboard
 * format classes, whose static procedures add prioritized entries to the core's format map.
 */
#include "DragDropFile.h"

#include "DragDropPIDL.h"
#include "DropTarget.h"
#include "TextCodePages.h"
#include "platform/Format.h"
#include "platform/Streams.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

// Both capabilities at once; nearly every registration in this file uses it.
const TConversionCapabilities BothWays{ccWriteToDataFormat, ccReadFromDataFormat};

// Registers the name each time it is called, so every caller keeps the result in a function-local
// static and the registration happens once per name.
uint16_t NamedFormat(const char* Name)
{
    return RegisterClipboardFormat(QString::fromLatin1(Name));
}

// Names of a list, as QStrings; the scan never leaves the Size bytes.
QStringList ScanNameList(const char* Data, int64_t Size, bool Wide)
{
    QStringList names;
    // A null block or a size of zero or less gives an empty list rather than an error.
    if (!Data || Size <= 0) return names;
    int64_t at = 0;
    // Wide names are 2-byte little-endian units; a zero unit where a name would start ends the
    // list, and an odd last byte is ignored because at + 2 must fit.
    if (Wide) {
        const auto* p = reinterpret_cast<const uchar*>(Data);
        while (at + 2 <= Size && qFromLittleEndian<uint16_t>(p + at) != 0) {
            QString name;
            while (at + 2 <= Size) {
                const char16_t c = qFromLittleEndian<uint16_t>(p + at);
                at += 2;
                if (c == 0) break;
                name.append(QChar(c));
            }
            names.append(name);
        }
    } else {
        // ANSI example: Data "ab\0c\0\0" with Size 6 gives "ab" (at becomes 3), then "c" (at
        // becomes 5), then Data[5] is zero and the scan stops. A last name with no zero takes the
        // rest of the block and pushes at past Size, ending the loop.
        while (at < Size && Data[at] != 0) {
            const char* start = Data + at;
            const void* zero = std::memchr(start, 0, size_t(Size - at));
            const int64_t length = zero ? static_cast<const char*>(zero) - start : Size - at;
            names.append(AnsiToUnicode(QByteArray(start, qsizetype(length)), 0));
            at += length + 1;
        }
    }
    return names;
}

// Writes as many names as fit, in order, stopping at the first that does not; returns true when at
// least one was written.
bool WriteNameList(char* Data, int64_t Size, bool Wide, const QStringList& Names)
{
    if (!Data || Size <= 0) return false;
    const int width = Wide ? 2 : 1;
    int64_t at = 0;
    bool wrote = false;
    for (const QString& name : Names) {
        const QByteArray bytes =
            Wide ? QByteArray(reinterpret_cast<const char*>(name.utf16()), name.size() * 2) : UnicodeToAnsi(name, 0);
        // The name, its zero and the list's closing zero must fit.
        if (at + bytes.size() + 2 * width > Size) break;
        std::memcpy(Data + at, bytes.constData(), size_t(bytes.size()));
        std::memset(Data + at + bytes.size(), 0, size_t(width));
        at += bytes.size() + width;
        wrote = true;
    }
    // The closing zero is written even when no name fit, so an empty list is a lone terminator
    // whenever there is room for one.
    if (at + width <= Size) std::memset(Data + at, 0, size_t(width));
    return wrote;
}

QStringList ListOf(const TUnicodeStrings& Strings)
{
    QStringList list;
    Strings.AssignTo(list);
    return list;
}

// Bytes of the names after conversion, each with its own zero but without the list's closing zero,
// which callers add.
int64_t AnsiListSize(const QStringList& Names)
{
    int64_t size = 0;
    for (const QString& name : Names) size += UnicodeToAnsi(name, 0).size() + 1;
    return size;
}

// Counts UTF-16 units (QString::size), so a surrogate pair counts two, matching the bytes
// WriteNameList copies; callers double it for bytes and add the closing zero.
int64_t WideListSize(const QStringList& Names)
{
    int64_t size = 0;
    for (const QString& name : Names) size += name.size() + 1;
    return size;
}

// The zero-terminated name of a field of at most MaxDescriptorName characters.
QString WideField(const char* Field)
{
    QString name;
    const auto* p = reinterpret_cast<const uchar*>(Field);
    for (int i = 0; i < MaxDescriptorName; ++i) {
        const char16_t c = qFromLittleEndian<uint16_t>(p + 2 * i);
        if (c == 0) break;
        name.append(QChar(c));
    }
    return name;
}

QByteArray AnsiField(const char* Field)
{
    // memchr looks no further than MaxDescriptorName bytes, so a field filled to the end yields
    // all of them without needing a zero.
    const void* zero = std::memchr(Field, 0, MaxDescriptorName);
    return QByteArray(Field, zero ? qsizetype(static_cast<const char*>(zero) - Field) : MaxDescriptorName);
}

void PutWideField(char* Field, const QString& Value)
{
    // The whole field is zeroed first and the text cut to MaxDescriptorName - 1 units, so the
    // field always ends in at least one zero unit.
    std::memset(Field, 0, 2 * MaxDescriptorName);
    const QString name = Value.left(MaxDescriptorName - 1);
    for (qsizetype i = 0; i < name.size(); ++i) qToLittleEndian<uint16_t>(name[i].unicode(), Field + 2 * i);
}

void PutAnsiField(char* Field, const QByteArray& Value)
{
    std::memset(Field, 0, MaxDescriptorName);
    // Same rule for bytes: at most MaxDescriptorName - 1 bytes are copied into the zeroed field.
    std::memcpy(Field, Value.constData(), size_t(std::min<qsizetype>(Value.size(), MaxDescriptorName - 1)));
}

// A memory copy of the whole stream, read from its start; the source is left at its start.
std::unique_ptr<TMemoryStream> CopyStream(IStream* Source)
{
    TStatStg stat;
    // Returns nullptr only when Stat fails; every other outcome yields a copy, possibly empty.
    if (!Succeeded(Source->Stat(stat, STATFLAG_NONAME))) return nullptr;
    const uint32_t size = uint32_t(stat.cbSize); // the low 32 bits
    // Grown as the bytes come rather than sized up front: a source may claim more than it holds, and
    // the copy then ends where the source's bytes end.
    auto copy = std::make_unique<TMemoryStream>();
    Source->Seek(0, STREAM_SEEK_SET, nullptr);
    uint32_t done = 0;
    // The buffer is capped at 1 << 20 bytes plus one, so a huge claimed size never allocates it
    // all at once, and the + 1 keeps the buffer non-empty.
    std::vector<char> buffer(std::min<uint32_t>(size, 1 << 20) + 1);
    while (done < size) {
        uint32_t got = 0;
        const uint32_t want = std::min<uint32_t>(size - done, uint32_t(buffer.size()));
        // A failed or empty read ends the copy, which then holds only what arrived.
        if (!Succeeded(Source->Read(buffer.data(), want, &got)) || got == 0) break;
        // Clamped in case a source reports more bytes than were asked for, so no more than the
        // buffer's share is written.
        got = std::min(got, want);
        copy->WriteBuffer(buffer.data(), got);
        done += got;
    }
    copy->SetPosition(0);
    Source->Seek(0, STREAM_SEEK_SET, nullptr);
    return copy;
}

// Used by on-demand contents, which need the drop target's live data object; it asserts, and
// yields nullptr if the assertion returns.
TCustomDropTarget* OwningDropTarget(TClipboardFormat* Format)
{
    TCustomDataFormat* dataFormat = Format->DataFormat();
    auto* target = dataFormat ? dynamic_cast<TCustomDropTarget*>(dataFormat->Owner()) : nullptr;
    ATELIER_ASSERT(target != nullptr);
    return target;
}

} // namespace

// --- name lists ---

bool ReadNullSeparatedList(const char* Data, int64_t Size, bool Wide, TUnicodeStrings& Strings)
{
    // Appends to Strings without clearing it, and reports whether the block held any names.
    const QStringList names = ScanNameList(Data, Size, Wide);
    for (const QString& name : names) Strings.Add(name);
    return !names.isEmpty();
}

bool ReadNullSeparatedList(const char* Data, int64_t Size, bool Wide, QStringList& Strings)
{
    // Wraps the QStringList so the TUnicodeStrings overload above does the work.
    TUnicodeStringsAdapter adapter(&Strings);
    return ReadNullSeparatedList(Data, Size, Wide, adapter);
}

bool WriteNullSeparatedList(char* Data, int64_t Size, bool Wide, const TUnicodeStrings& Strings)
{
    return WriteNameList(Data, Size, Wide, ListOf(Strings));
}

bool WriteNullSeparatedList(char* Data, int64_t Size, bool Wide, const QStringList& Strings)
{
    return WriteNameList(Data, Size, Wide, Strings);
}

// Files is cleared first, so on false it is left empty.
bool ReadDropFiles(const char* DropFiles, int64_t Size, TUnicodeStrings& Files)
{
    Files.Clear();
    if (!DropFiles || Size < 20) return false;
    const auto* p = reinterpret_cast<const uchar*>(DropFiles);
    // Header of at least 20 bytes: the first four give the list's offset and the four at 16 flag
    // wide names when not zero. Example: offset 20 in a 28-byte block leaves 8 bytes for the list.
    const uint32_t offset = qFromLittleEndian<uint32_t>(p);
    const bool wide = qFromLittleEndian<uint32_t>(p + 16) != 0;
    if (int64_t(offset) >= Size) return false;
    ReadNullSeparatedList(DropFiles + offset, Size - offset, wide, Files);
    return Files.Count() > 0;
}

// --- TFileClipboardFormat ---

bool TFileClipboardFormat::ReadData(const char* Value, int32_t Size)
{
    // Strictly more than the 20-byte header, so at least one byte of list must follow.
    if (Size <= 20) return false;
    return ReadDropFiles(Value, Size, FFiles);
}

bool TFileClipboardFormat::WriteData(char* Value, int32_t Size)
{
    if (Size <= 20) return false;
    // The block is zeroed first, so the header bytes between 4 and 15 and any space left after the
    // list end up zero. The result is true even when no name fit.
    std::memset(Value, 0, size_t(Size));
    qToLittleEndian<uint32_t>(20, Value);
    qToLittleEndian<uint32_t>(FWide ? 1 : 0, Value + 16);
    WriteNullSeparatedList(Value + 20, Size - 20, FWide, FFiles);
    return true;
}

int32_t TFileClipboardFormat::GetSize()
{
    const QStringList names = ListOf(FFiles);
    const int64_t sum = FWide ? 2 * WideListSize(names) : AnsiListSize(names);
    // Example: ANSI files ["a.txt"] sum to 6 bytes, giving 28: a 20-byte header, "a.txt", its
    // zero, the closing zero and one spare. Wide ["a.txt"] is 2 * 6 = 12, giving 34. Sizes past
    // INT32_MAX are clamped.
    return int32_t(std::min<int64_t>(22 + sum, INT32_MAX));
}

bool TFileClipboardFormat::Assign(TCustomDataFormat* Source)
{
    // Another file data format's list is copied whole; any other source goes to the base class.
    if (auto* files = dynamic_cast<TFileDataFormat*>(Source)) {
        FFiles.Assign(files->Files());
        return true;
    }
    return TCustomSimpleClipboardFormat::Assign(Source);
}

bool TFileClipboardFormat::AssignTo(TCustomDataFormat* Dest)
{
    if (auto* files = dynamic_cast<TFileDataFormat*>(Dest)) {
        files->Files().Assign(FFiles);
        return true;
    }
    return TCustomSimpleClipboardFormat::AssignTo(Dest);
}

// --- single names ---

void TAnsiFilenameClipboardFormat::RegisterDataConversions()
{
    // Registered from the clipboard format's side, priority 3; the Unicode single name uses 2,
    // while TFileDataFormat registers its own list formats at 0 and 1.
    ClassInfo()->RegisterDataConversion(TFileDataFormat::ClassInfo(), 3, BothWays);
}

// Registered on the first call and cached for the process.
uint16_t TAnsiFilenameClipboardFormat::GetClipboardFormat()
{
    static const uint16_t id = NamedFormat("FileName");
    return id;
}

bool TAnsiFilenameClipboardFormat::Assign(TCustomDataFormat* Source)
{
    if (auto* files = dynamic_cast<TFileDataFormat*>(Source)) {
        // Only the first file travels in this format; an empty list refuses the assignment so the
        // next format can be tried.
        if (files->Files().Count() == 0) return false;
        SetFilename(UnicodeToAnsi(files->Files().Strings(0), 0));
        return true;
    }
    return inherited::Assign(Source);
}

// Replaces the destination's files with this single name.
bool TAnsiFilenameClipboardFormat::AssignTo(TCustomDataFormat* Dest)
{
    if (auto* files = dynamic_cast<TFileDataFormat*>(Dest)) {
        files->Files().Clear();
        files->Files().Add(AnsiToUnicode(Filename(), 0));
        return true;
    }
    return inherited::AssignTo(Dest);
}

void TUnicodeFilenameClipboardFormat::RegisterDataConversions()
{
    ClassInfo()->RegisterDataConversion(TFileDataFormat::ClassInfo(), 2, BothWays);
}

uint16_t TUnicodeFilenameClipboardFormat::GetClipboardFormat()
{
    static const uint16_t id = NamedFormat("FileNameW");
    return id;
}

bool TUnicodeFilenameClipboardFormat::Assign(TCustomDataFormat* Source)
{
    if (auto* files = dynamic_cast<TFileDataFormat*>(Source)) {
        if (files->Files().Count() == 0) return false;
        SetFilename(files->Files().Strings(0));
        return true;
    }
    return inherited::Assign(Source);
}

bool TUnicodeFilenameClipboardFormat::AssignTo(TCustomDataFormat* Dest)
{
    if (auto* files = dynamic_cast<TFileDataFormat*>(Dest)) {
        // Files is not cleared here, so the name is added after any names it already holds.
        files->Files().Add(Filename());
        return true;
    }
    return inherited::AssignTo(Dest);
}

// --- name maps ---

uint16_t TAnsiFilenameMapClipboardFormat::GetClipboardFormat()
{
    static const uint16_t id = NamedFormat("FileNameMap");
    return id;
}

bool TAnsiFilenameMapClipboardFormat::ReadData(const char* Value, int32_t Size)
{
    // Appends to FFileMaps without clearing it.
    return ReadNullSeparatedList(Value, Size, false, FFileMaps);
}

bool TAnsiFilenameMapClipboardFormat::WriteData(char* Value, int32_t Size)
{
    return WriteNullSeparatedList(Value, Size, false, FFileMaps);
}

int32_t TAnsiFilenameMapClipboardFormat::GetSize()
{
    // One byte for the closing zero. Example: ["a", "bc"] gives 1 + 2 + 3 = 6 bytes, "a\0bc\0\0".
    return int32_t(std::min<int64_t>(1 + AnsiListSize(FFileMaps), INT32_MAX));
}

uint16_t TUnicodeFilenameMapClipboardFormat::GetClipboardFormat()
{
    static const uint16_t id = NamedFormat("FileNameMapW");
    return id;
}

bool TUnicodeFilenameMapClipboardFormat::ReadData(const char* Value, int32_t Size)
{
    return ReadNullSeparatedList(Value, Size, true, FFileMaps);
}

bool TUnicodeFilenameMapClipboardFormat::WriteData(char* Value, int32_t Size)
{
    return WriteNullSeparatedList(Value, Size, true, FFileMaps);
}

int32_t TUnicodeFilenameMapClipboardFormat::GetSize()
{
    // Example: ["a", "bc"] gives 2 * (1 + 2 + 3) = 12 bytes, the names, their zeros and the
    // closing zero unit.
    return int32_t(std::min<int64_t>(2 * (1 + WideListSize(ListOf(FFileMaps))), INT32_MAX));
}

// --- TFileDataFormat ---

TFileDataFormat::TFileDataFormat(TDragDropComponent* AOwner) : TCustomDataFormat(AOwner)
{
    // Any change to FFiles calls Changing, so OnChanging hears list edits as well as whole
    // assignments; the other constructor sets the same hook.
    FFiles.OnChanging = [this](TUnicodeStrings*) { Changing(); };
}

TFileDataFormat::TFileDataFormat(TDataFormatDirection Direction) : TCustomDataFormat(Direction)
{
    FFiles.OnChanging = [this](TUnicodeStrings*) { Changing(); };
}

void TFileDataFormat::RegisterCompatibleFormats()
{
    // Two list formats map to TFileDataFormat from here; the single-name formats add theirs from
    // the clipboard side.
    ClassInfo()->RegisterCompatibleFormat(TFileClipboardFormat::ClassInfo(), 0, BothWays);
    ClassInfo()->RegisterCompatibleFormat(TPIDLClipboardFormat::ClassInfo(), 1, BothWays);
}

bool TFileDataFormat::Assign(TClipboardFormat* Source)
{
    if (auto* hdrop = dynamic_cast<TFileClipboardFormat*>(Source)) {
        FFiles.Assign(hdrop->Files());
        return true;
    }
    if (auto* pidl = dynamic_cast<TPIDLClipboardFormat*>(Source)) {
        // Items that are no files have no path; they are left out, and without any files the next
        // format is tried.
        QStringList names;
        for (int i = 0; i < pidl->Filenames().Count(); ++i) {
            const QString name = pidl->Filenames().Strings(i);
            if (!name.isEmpty()) names.append(name);
        }
        // Assigned even when empty, so a PIDL source with no file paths still clears FFiles before
        // returning false.
        FFiles.Assign(names);
        return !names.isEmpty();
    }
    return TCustomDataFormat::Assign(Source);
}

bool TFileDataFormat::AssignTo(TClipboardFormat* Dest)
{
    if (auto* hdrop = dynamic_cast<TFileClipboardFormat*>(Dest)) {
        hdrop->Files().Assign(FFiles);
        return true;
    }
    if (auto* pidl = dynamic_cast<TPIDLClipboardFormat*>(Dest)) {
        // All files are handed over as the PIDL format's names.
        pidl->Filenames().Assign(FFiles);
        return true;
    }
    return TCustomDataFormat::AssignTo(Dest);
}

// --- TFileMapDataFormat ---

TFileMapDataFormat::TFileMapDataFormat(TDragDropComponent* AOwner) : TCustomDataFormat(AOwner)
{
    FFileMaps.OnChanging = [this](TUnicodeStrings*) { Changing(); };
}

TFileMapDataFormat::TFileMapDataFormat(TDataFormatDirection Direction) : TCustomDataFormat(Direction)
{
    FFileMaps.OnChanging = [this](TUnicodeStrings*) { Changing(); };
}

void TFileMapDataFormat::RegisterCompatibleFormats()
{
    // Priorities 0 for ANSI and -1 for Unicode.
    ClassInfo()->RegisterCompatibleFormat(TAnsiFilenameMapClipboardFormat::ClassInfo(), 0, BothWays);
    ClassInfo()->RegisterCompatibleFormat(TUnicodeFilenameMapClipboardFormat::ClassInfo(), -1, BothWays);
}

bool TFileMapDataFormat::Assign(TClipboardFormat* Source)
{
    if (auto* ansi = dynamic_cast<TAnsiFilenameMapClipboardFormat*>(Source)) {
        FFileMaps.Assign(ansi->FileMaps());
        return true;
    }
    if (auto* wide = dynamic_cast<TUnicodeFilenameMapClipboardFormat*>(Source)) {
        FFileMaps.Assign(wide->FileMaps());
        return true;
    }
    return TCustomDataFormat::Assign(Source);
}

bool TFileMapDataFormat::AssignTo(TClipboardFormat* Dest)
{
    if (auto* ansi = dynamic_cast<TAnsiFilenameMapClipboardFormat*>(Dest)) {
        // Copies this format's list into the ANSI clipboard format's list.
        FFileMaps.AssignTo(ansi->FileMaps());
        return true;
    }
    if (auto* wide = dynamic_cast<TUnicodeFilenameMapClipboardFormat*>(Dest)) {
        wide->FileMaps().Assign(FFileMaps);
        return true;
    }
    return TCustomDataFormat::AssignTo(Dest);
}

// --- file group descriptors ---

int TFileGroupDescriptorCustomClipboardFormat::Count() const
{
    // The first four bytes are the little-endian entry count; a buffer shorter than that counts as
    // empty.
    if (FBuffer.size() < 4) return 0;
    return int(qFromLittleEndian<uint32_t>(FBuffer.constData()));
}

void TFileGroupDescriptorCustomClipboardFormat::SetCount(int N)
{
    Clear();
    // A negative N is taken as 0; the block is zero-filled to the descriptor size with the count
    // written in front.
    FBuffer = QByteArray(qsizetype(GetDescriptorSize(std::max(N, 0))), '\0');
    qToLittleEndian<uint32_t>(uint32_t(std::max(N, 0)), FBuffer.data());
}

void TFileGroupDescriptorCustomClipboardFormat::CopyFrom(const QByteArray& Descriptor)
{
    Clear();
    // A block shorter than its count's size is refused, leaving the buffer as Clear left it; extra
    // trailing bytes are cut off by left().
    if (Descriptor.size() < 4) return;
    const int64_t size = GetDescriptorSize(qFromLittleEndian<uint32_t>(Descriptor.constData()));
    if (size > Descriptor.size()) return;
    FBuffer = Descriptor.left(qsizetype(size));
}

bool TFileGroupDescriptorCustomClipboardFormat::ReadData(const char* Value, int32_t Size)
{
    // 64-bit sizes: a count no block can hold is refused, never wrapped round into a small one.
    if (!Value || Size < 4) return false;
    const uint32_t count = qFromLittleEndian<uint32_t>(Value);
    // The size is computed in 64 bits, so a count above INT32_MAX or one claiming more bytes than
    // Size holds is refused.
    if (count > INT32_MAX || GetDescriptorSize(count) > Size) return false;
    CopyFrom(QByteArray(Value, qsizetype(GetDescriptorSize(count))));
    return true;
}

bool TFileGroupDescriptorCustomClipboardFormat::WriteData(char* Value, int32_t Size)
{
    // Needs a filled buffer and a block at least as large as the descriptor; only that many bytes
    // are copied, the rest of Value is left untouched.
    if (FBuffer.isEmpty() || !Value || Size < GetDescriptorSize(Count())) return false;
    std::memcpy(Value, FBuffer.constData(), size_t(GetDescriptorSize(Count())));
    return true;
}

int32_t TFileGroupDescriptorCustomClipboardFormat::GetSize()
{
    // Zero while the buffer is empty, which WriteData also refuses.
    return FBuffer.isEmpty() ? 0 : int32_t(GetDescriptorSize(Count()));
}

void TFileGroupDescriptorCustomClipboardFormat::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw Exception(Format(QStringLiteral("Filename index out of bounds (%d)"), {Index}));
}

char* TFileGroupDescriptorCustomClipboardFormat::NameField(int Index)
{
    CheckIndex(Index);
    // Entry i starts after the 4-byte count at i times the entry size, and the name sits
    // FileDescriptorNameOffset bytes into it; CheckIndex has already thrown for an index outside
    // 0..Count()-1.
    return FBuffer.data() + 4 + int64_t(DescriptorEntrySize()) * Index + FileDescriptorNameOffset;
}

const char* TFileGroupDescriptorCustomClipboardFormat::NameField(int Index) const
{
    CheckIndex(Index);
    return FBuffer.constData() + 4 + int64_t(DescriptorEntrySize()) * Index + FileDescriptorNameOffset;
}

uint16_t TAnsiFileGroupDescriptorClipboardFormat::GetClipboardFormat()
{
    static const uint16_t id = NamedFormat("FileGroupDescriptor");
    return id;
}

QString TAnsiFileGroupDescriptorClipboardFormat::GetFilename(int Index) const
{
    return AnsiToUnicode(AnsiField(NameField(Index)), 0);
}

void TAnsiFileGroupDescriptorClipboardFormat::SetFilename(int Index, const QString& Value)
{
    // Characters are cut before conversion, and PutAnsiField cuts the converted bytes again if
    // they still exceed the field.
    PutAnsiField(NameField(Index), UnicodeToAnsi(Value.left(MaxDescriptorName - 1), 0));
}

uint16_t TUnicodeFileGroupDescriptorClipboardFormat::GetClipboardFormat()
{
    static const uint16_t id = NamedFormat("FileGroupDescriptorW");
    return id;
}

QString TUnicodeFileGroupDescriptorClipboardFormat::GetFilename(int Index) const
{
    return WideField(NameField(Index));
}

void TUnicodeFileGroupDescriptorClipboardFormat::SetFilename(int Index, const QString& Value)
{
    // PutWideField zero-fills the field and keeps at most MaxDescriptorName - 1 units.
    PutWideField(NameField(Index), Value);
}

// --- contents ---

uint16_t FileContentsClipboardFormatId()
{
    static const uint16_t id = NamedFormat("FileContents");
    return id;
}

TFileContentsClipboardFormat::TFileContentsClipboardFormat()
{
    // lindex starts at 0; GetData and DoSetData of the related formats set lindex per request
    // instead.
    FFormatEtc.lindex = 0;
    FTrimZeroes = false;
}

TFileContentsStreamClipboardFormat::TFileContentsStreamClipboardFormat()
    : TClipboardFormat(uint32_t(TYMED_ISTREAM | TYMED_ISTORAGE))
{
}

void TFileContentsStreamClipboardFormat::RegisterDataConversions()
{
    // One-argument form: only toward TDataStreamDataFormat, with the priority and direction the
    // header describes.
    ClassInfo()->RegisterDataConversion(TDataStreamDataFormat::ClassInfo());
}

namespace {

// The names of a drop's virtual files from its descriptor, Preferred first; nothing without one.
std::optional<QStringList> DescriptorNames(IDataObject* DataObject, bool PreferWide)
{
    TUnicodeFileGroupDescriptorClipboardFormat wide;
    TAnsiFileGroupDescriptorClipboardFormat ansi;
    // The preferred descriptor is used when the data object offers it; otherwise the other one is
    // tried whether offered or not, and if its GetData fails there is no name list.
    TFileGroupDescriptorCustomClipboardFormat* first = PreferWide ? static_cast<TFileGroupDescriptorCustomClipboardFormat*>(&wide) : &ansi;
    TFileGroupDescriptorCustomClipboardFormat* second = PreferWide ? static_cast<TFileGroupDescriptorCustomClipboardFormat*>(&ansi) : &wide;
    // Both descriptor objects are locals, so the names are copied out before they go.
    TFileGroupDescriptorCustomClipboardFormat* descriptor = first->HasValidFormats(DataObject) ? first : second;
    if (!descriptor->GetData(DataObject)) return std::nullopt;
    QStringList names;
    for (int i = 0; i < descriptor->Count(); ++i) names.append(descriptor->GetFilename(i));
    return names;
}

} // namespace

bool TFileContentsStreamClipboardFormat::GetData(IDataObject* DataObject)
{
    FStreams.Clear();
    const std::optional<QStringList> described = DescriptorNames(DataObject, true);
    // Without a descriptor one unnamed request is made with lindex -1; with one, each named file
    // is requested by its index.
    const QStringList names = described ? *described : QStringList{QString()};
    const bool single = !described;
    bool result = false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        TFormatEtc query = FormatEtc();
        query.lindex = single ? -1 : int32_t(i);
        query.tymed = TYMED_ISTREAM | TYMED_ISTORAGE;
        TStgMedium medium;
        // The first refused request ends the loop; streams already copied stay and the result
        // still reports them.
        if (DataObject->GetData(query, medium) != S_OK) break;
        IStreamPtr stream;
        if (medium.tymed == TYMED_ISTORAGE) {
            stream = StorageToStream(medium.storage.get());
            // A storage that cannot become a stream makes the whole call return false, even if
            // earlier files were copied.
            if (!stream) {
                ReleaseStgMedium(medium);
                result = false;
                break;
            }
        } else if (medium.tymed == TYMED_ISTREAM && medium.stream) {
            stream = medium.stream;
        } else {
            ReleaseStgMedium(medium);
            continue;
        }
        try {
            std::unique_ptr<TMemoryStream> copy = CopyStream(stream.get());
            if (copy) {
                // After release the unique_ptr no longer deletes the copy; it is handed to
                // FStreams under the file's name.
                FStreams.AddNamed(copy.release(), names[i]);
                result = true;
            }
        } catch (...) {
            ReleaseStgMedium(medium);
            throw;
        }
        ReleaseStgMedium(medium);
    }
    return result;
}

bool TFileContentsStreamClipboardFormat::AssignTo(TCustomDataFormat* Dest)
{
    if (auto* streams = dynamic_cast<TDataStreamDataFormat*>(Dest)) {
        streams->Streams().Assign(FStreams);
        return true;
    }
    return TClipboardFormat::AssignTo(Dest);
}

TFileContentsStreamOnDemandClipboardFormat::TFileContentsStreamOnDemandClipboardFormat()
    : TClipboardFormat(uint32_t(TYMED_HGLOBAL | TYMED_ISTREAM))
{
}

bool TFileContentsStreamOnDemandClipboardFormat::GetData(IDataObject*)
{
    // The contents are fetched one file at a time, by GetStream.
    FGotData = true;
    return true;
}

IStreamPtr TFileContentsStreamOnDemandClipboardFormat::GetStream(int Index)
{
    // The data object is asked at the time of the call, so this only works while the owning drop
    // target still holds one.
    TCustomDropTarget* target = OwningDropTarget(this);
    IDataObject* data = target->DataObject();
    if (!data) return nullptr;
    TFormatEtc query = FormatEtc();
    query.lindex = Index;
    // Storage is accepted besides the format's own mediums and turned into a stream.
    query.tymed |= TYMED_ISTORAGE;
    TStgMedium medium;
    if (data->GetData(query, medium) != S_OK) return nullptr;
    IStreamPtr result;
    // HGLOBAL contents are wrapped in a stream and stream mediums returned as they are; other
    // kinds give a null result.
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal)
        result = CreateStreamOnHGlobal(medium.hGlobal);
    else if (medium.tymed == TYMED_ISTREAM)
        result = medium.stream;
    else if (medium.tymed == TYMED_ISTORAGE)
        result = StorageToStream(medium.storage.get());
    ReleaseStgMedium(medium);
    return result;
}

bool TFileContentsStreamOnDemandClipboardFormat::Assign(TCustomDataFormat* Source)
{
    if (dynamic_cast<TVirtualFileStreamDataFormat*>(Source)) {
        // No data is copied; the stream is produced later by OnGetStream when DoSetData is asked
        // for it.
        FDataRequested = true;
        return true;
    }
    return TClipboardFormat::Assign(Source);
}

bool TFileContentsStreamOnDemandClipboardFormat::AssignTo(TCustomDataFormat* Dest)
{
    // Accepted without copying; the virtual file data format reads the contents through GetStream.
    if (dynamic_cast<TVirtualFileStreamDataFormat*>(Dest)) return true;
    return TClipboardFormat::AssignTo(Dest);
}

bool TFileContentsStreamOnDemandClipboardFormat::DoSetData(const TFormatEtc& FormatEtcIn, TStgMedium& Medium)
{
    // lindex -1 means the first file. The request must share a medium with this format, and a
    // handler must be set.
    const int index = FormatEtcIn.lindex == -1 ? 0 : FormatEtcIn.lindex;
    if (!OnGetStream || (FormatEtcIn.tymed & FormatEtc().tymed) == 0 || index < 0) return false;
    IStreamPtr stream;
    OnGetStream(this, index, stream);
    if (!stream) return false;
    // A stream is handed over directly when the requester accepts one; HGLOBAL is the fallback.
    if (FormatEtcIn.tymed & TYMED_ISTREAM) {
        Medium.tymed = TYMED_ISTREAM;
        Medium.stream = stream;
        return true;
    }
    if (!(FormatEtcIn.tymed & TYMED_HGLOBAL)) return false;
    TStatStg stat;
    // Streams larger than INT32_MAX bytes are refused for HGLOBAL. Example: a 1000-byte stream
    // gives a 1000-byte block read from offset 0, and any short read fails the call.
    if (!Succeeded(stream->Stat(stat, STATFLAG_NONAME)) || stat.cbSize > uint64_t(INT32_MAX)) return false;
    TGlobalBlockPtr block = TGlobalBlock::Alloc(int64_t(stat.cbSize));
    if (!block || !Succeeded(stream->Seek(0, STREAM_SEEK_SET, nullptr))) return false;
    char* p = block->Lock();
    if (!p) return false;
    uint32_t got = 0;
    const HRESULT read = stream->Read(p, uint32_t(stat.cbSize), &got);
    block->Unlock();
    if (!Succeeded(read) || got != stat.cbSize) return false;
    Medium.tymed = TYMED_HGLOBAL;
    Medium.hGlobal = block;
    return true;
}

TFileContentsStorageClipboardFormat::TFileContentsStorageClipboardFormat() : TClipboardFormat(uint32_t(TYMED_ISTORAGE)) {}

bool TFileContentsStorageClipboardFormat::GetData(IDataObject* DataObject)
{
    FStorages.Clear();
    const std::optional<QStringList> described = DescriptorNames(DataObject, false);
    const QStringList names = described ? *described : QStringList{QString()};
    bool result = false;
    for (qsizetype i = 0; i < names.size(); ++i) {
        TFormatEtc query = FormatEtc();
        // Here the ANSI descriptor is preferred; as with streams, no descriptor means one request
        // with lindex -1.
        query.lindex = described ? int32_t(i) : -1;
        query.tymed = TYMED_ISTORAGE;
        TStgMedium medium;
        if (DataObject->GetData(query, medium) != S_OK) break;
        // Only real storages are kept; other mediums are released and the next file is tried.
        if (medium.tymed == TYMED_ISTORAGE && medium.storage) {
            FStorages.AddNamed(medium.storage, names[i]);
            result = true;
        }
        ReleaseStgMedium(medium);
    }
    return result;
}

bool TFileContentsStorageClipboardFormat::DoSetData(const TFormatEtc& FormatEtcIn, TStgMedium& Medium)
{
    const int index = FormatEtcIn.lindex == -1 ? 0 : FormatEtcIn.lindex;
    // lindex -1 maps to the first storage; an index outside the stored range refuses the request.
    if (!(FormatEtcIn.tymed & TYMED_ISTORAGE) || index < 0 || index >= FStorages.Count()) return false;
    Medium.tymed = TYMED_ISTORAGE;
    Medium.storage = FStorages.Storages(index);
    return true;
}

// --- TFileDescriptorToFilenameStrings ---

QString TFileDescriptorToFilenameStrings::Get(int Index) const
{
    // Reads the wide name field of descriptor Index.
    return WideField(FFileDescriptors->Items(Index).constData() + FileDescriptorNameOffset);
}

void TFileDescriptorToFilenameStrings::Insert(int Index, const QString& S)
{
    // Only appending is supported: an insert anywhere but at the end is ignored. The new
    // descriptor is zero-filled apart from its name.
    if (Index != Count()) return;
    QByteArray descriptor(WideFileDescriptorSize, '\0');
    PutWideField(descriptor.data() + FileDescriptorNameOffset, S);
    FFileDescriptors->Add(descriptor);
    // FObjects runs parallel to the descriptors, one slot per entry, and each change below keeps
    // the two the same length.
    FObjects.push_back(nullptr);
}

void TFileDescriptorToFilenameStrings::AddDescriptor(const QByteArray& Descriptor)
{
    FFileDescriptors->Add(Descriptor);
    FObjects.push_back(nullptr);
}

void TFileDescriptorToFilenameStrings::Delete(int Index)
{
    FFileDescriptors->Delete(Index);
    FObjects.erase(FObjects.begin() + Index);
}

void TFileDescriptorToFilenameStrings::Clear()
{
    FFileDescriptors->Clear();
    FObjects.clear();
}

void TFileDescriptorToFilenameStrings::Assign(const QStringList& Source, const std::vector<void*>& Objects)
{
    Clear();
    for (qsizetype i = 0; i < Source.size(); ++i) {
        Add(Source[i]);
        // Where Objects has an entry at the same index, it replaces the null slot the add left
        // last.
        if (size_t(i) < Objects.size()) FObjects.back() = Objects[size_t(i)];
    }
}

QStringList TFileDescriptorToFilenameStrings::Strings() const
{
    QStringList list;
    for (int i = 0; i < Count(); ++i) list.append(Get(i));
    return list;
}

// --- TVirtualFileStreamDataFormat ---

TVirtualFileStreamDataFormat::TVirtualFileStreamDataFormat(TDragDropComponent* AOwner) : TCustomDataFormat(AOwner)
{
    // Keeps typed pointers to three members of CompatibleFormats; static_cast does not check, so
    // GetFormat must return an object of the class it was asked for. The OnGetStream accessors
    // test the contents pointer for null.
    TClipboardFormats& formats = CompatibleFormats();
    FFileContentsClipboardFormat = static_cast<TFileContentsStreamOnDemandClipboardFormat*>(
        formats.GetFormat(TFileContentsStreamOnDemandClipboardFormat::ClassInfo()));
    FAnsiFileGroupDescriptorClipboardFormat = static_cast<TAnsiFileGroupDescriptorClipboardFormat*>(
        formats.GetFormat(TAnsiFileGroupDescriptorClipboardFormat::ClassInfo()));
    FUnicodeFileGroupDescriptorClipboardFormat = static_cast<TUnicodeFileGroupDescriptorClipboardFormat*>(
        formats.GetFormat(TUnicodeFileGroupDescriptorClipboardFormat::ClassInfo()));
}

void TVirtualFileStreamDataFormat::RegisterCompatibleFormats()
{
    // Contents 0, ANSI descriptor 1, Unicode descriptor 0.
    ClassInfo()->RegisterCompatibleFormat(TFileContentsStreamOnDemandClipboardFormat::ClassInfo(), 0, BothWays);
    ClassInfo()->RegisterCompatibleFormat(TAnsiFileGroupDescriptorClipboardFormat::ClassInfo(), 1, BothWays);
    ClassInfo()->RegisterCompatibleFormat(TUnicodeFileGroupDescriptorClipboardFormat::ClassInfo(), 0, BothWays);
}

bool TVirtualFileStreamDataFormat::Assign(TClipboardFormat* Source)
{
    // An InheritsFrom check, so descendants of the on-demand contents format are accepted too;
    // only whether it has data is recorded.
    if (Source->ClassType()->InheritsFrom(TFileContentsStreamOnDemandClipboardFormat::ClassInfo())) {
        FHasContents = Source->HasData();
        return true;
    }
    if (auto* ansi = dynamic_cast<TAnsiFileGroupDescriptorClipboardFormat*>(Source)) {
        FFileNames.Clear();
        // Each ANSI entry becomes a wide descriptor: bytes before the name field are copied as
        // they are and the name is rewritten as wide.
        for (int i = 0; i < ansi->Count(); ++i) {
            QByteArray descriptor(WideFileDescriptorSize, '\0');
            std::memcpy(descriptor.data(), ansi->FileGroupDescriptor().constData() + 4 + int64_t(i) * AnsiFileDescriptorSize,
                        FileDescriptorNameOffset);
            PutWideField(descriptor.data() + FileDescriptorNameOffset, ansi->GetFilename(i));
            FFileNames.AddDescriptor(descriptor);
        }
        return true;
    }
    if (auto* wide = dynamic_cast<TUnicodeFileGroupDescriptorClipboardFormat*>(Source)) {
        FFileNames.Clear();
        // Wide entries are sliced out of the block unchanged.
        for (int i = 0; i < wide->Count(); ++i)
            FFileNames.AddDescriptor(
                wide->FileGroupDescriptor().mid(4 + qsizetype(i) * WideFileDescriptorSize, WideFileDescriptorSize));
        return true;
    }
    return TCustomDataFormat::Assign(Source);
}

bool TVirtualFileStreamDataFormat::AssignTo(TClipboardFormat* Dest)
{
    // Hands over to the contents format's Assign, which records that the data was requested.
    if (Dest->ClassType()->InheritsFrom(TFileContentsStreamOnDemandClipboardFormat::ClassInfo()))
        return Dest->Assign(this);
    // FFileDescriptors and FFileNames are read at the same index below, so both must hold the same
    // entries in the same order. With no files no descriptor is offered.
    const int count = FFileDescriptors.Count();
    if (auto* ansi = dynamic_cast<TAnsiFileGroupDescriptorClipboardFormat*>(Dest)) {
        if (count == 0) return false;
        // Block: the 4-byte count then one entry per file, each the header bytes plus the name
        // converted to ANSI; CopyFrom checks the size again.
        QByteArray block(qsizetype(4 + int64_t(AnsiFileDescriptorSize) * count), '\0');
        qToLittleEndian<uint32_t>(uint32_t(count), block.data());
        for (int i = 0; i < count; ++i) {
            char* entry = block.data() + 4 + int64_t(i) * AnsiFileDescriptorSize;
            std::memcpy(entry, FFileDescriptors.Items(i).constData(), FileDescriptorNameOffset);
            PutAnsiField(entry + FileDescriptorNameOffset, UnicodeToAnsi(FFileNames.Get(i), 0));
        }
        ansi->CopyFrom(block);
        return true;
    }
    if (auto* wide = dynamic_cast<TUnicodeFileGroupDescriptorClipboardFormat*>(Dest)) {
        if (count == 0) return false;
        QByteArray block(4, '\0');
        qToLittleEndian<uint32_t>(uint32_t(count), block.data());
        // Wide descriptors are stored whole, so they are concatenated after the count.
        for (int i = 0; i < count; ++i) block += FFileDescriptors.Items(i);
        wide->CopyFrom(block);
        return true;
    }
    return TCustomDataFormat::AssignTo(Dest);
}

void TVirtualFileStreamDataFormat::Clear()
{
    // Changing runs before anything is emptied, so listeners see the old data; the OnGetStream
    // handler is kept.
    Changing();
    FFileNames.Clear();
    FHasContents = false;
}

bool TVirtualFileStreamDataFormat::HasData()
{
    // Descriptors alone are not enough: contents must have arrived or a handler must be able to
    // produce them.
    return FFileDescriptors.Count() > 0 && (FHasContents || bool(OnGetStream()));
}

bool TVirtualFileStreamDataFormat::NeedsData()
{
    // True when either the names or the contents are still missing.
    return FFileDescriptors.Count() == 0 || !FHasContents;
}

TOnGetStreamEvent TVirtualFileStreamDataFormat::OnGetStream() const
{
    // The handler lives on the contents clipboard format, not here; without that format it reads
    // as empty and setting it does nothing.
    return FFileContentsClipboardFormat ? FFileContentsClipboardFormat->OnGetStream : TOnGetStreamEvent();
}

void TVirtualFileStreamDataFormat::SetOnGetStream(TOnGetStreamEvent Value)
{
    if (FFileContentsClipboardFormat) FFileContentsClipboardFormat->OnGetStream = std::move(Value);
}

// --- registration ---

void DragDropFile_Initialize()
{
    // Data format classes first, then clipboard format classes; each RegisterFormat runs that
    // class's static RegisterDataConversions.
    TFileDataFormat::ClassInfo()->RegisterDataFormat();
    TFileMapDataFormat::ClassInfo()->RegisterDataFormat();
    TVirtualFileStreamDataFormat::ClassInfo()->RegisterDataFormat();
    TAnsiFilenameClipboardFormat::ClassInfo()->RegisterFormat();
    TFileClipboardFormat::ClassInfo()->RegisterFormat();
    TPIDLClipboardFormat::ClassInfo()->RegisterFormat();
    TUnicodeFilenameClipboardFormat::ClassInfo()->RegisterFormat();
    TAnsiFilenameMapClipboardFormat::ClassInfo()->RegisterFormat();
    TUnicodeFilenameMapClipboardFormat::ClassInfo()->RegisterFormat();
    TAnsiFileGroupDescriptorClipboardFormat::ClassInfo()->RegisterFormat();
    TUnicodeFileGroupDescriptorClipboardFormat::ClassInfo()->RegisterFormat();
    TFileContentsClipboardFormat::ClassInfo()->RegisterFormat();
    TFileContentsStreamClipboardFormat::ClassInfo()->RegisterFormat();
    TFileContentsStorageClipboardFormat::ClassInfo()->RegisterFormat();
}

void DragDropFile_Finalize()
{
    // The core's shutdown discards the whole map.
}
