/*
 * Reads and writes clipboard formats whose content is one block of bytes, along with the drag
 * feedback formats and the lists that hold dropped streams, interfaces and memory blocks. On the
 * read path, DoGetData checks the medium and its size, and ReadDataInto gathers the bytes either
 * from a locked global block or through chunked stream reads. It then passes them to the
 * subclass's ReadData. On the write path, DoSetData asks GetSize for the length and allocates a
 * block for WriteData to fill, then offers it either wrapped in a TFixedStreamAdapter or as the
 * block itself. TFeedbackDataFormat copies its values to and from the feedback clipboard formats,
 * whose registered ids are cached in namespace variables on first use. The stream and interface
 * lists call OnChanging before they change.
 */
#include "DragDropFormats.h"

#include "platform/CodePages.h"
#include "platform/Streams.h"

#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Releases a medium's lock on every path out of a read.
class TBlockLock {
public:
    // Locks only a non-null block; Data() is null when there is no block or Lock gives nothing
    // back.
    explicit TBlockLock(TGlobalBlock* block) : FBlock(block), FData(block ? block->Lock() : nullptr) {}
    ~TBlockLock()
    {
        // Unlocks only when Lock returned a pointer, so a failed lock is never paired with an
        // unlock.
        if (FData) FBlock->Unlock();
    }
    char* Data() const { return FData; }

private:
    TGlobalBlock* FBlock;
    char* FData;
};

// The size a stream reports, refused when it does not fit the 32-bit sizes the formats work with.
std::optional<int32_t> StreamSize(IStream* stream)
{
    TStatStg stat;
    // A null stream or a failed Stat gives nullopt; STATFLAG_NONAME asks Stat for no name.
    if (!stream || !Succeeded(stream->Stat(stat, STATFLAG_NONAME))) return std::nullopt;
    // For example, a 3 GiB stream exceeds 2147483647 and is refused rather than turning negative
    // in the cast.
    if (stat.cbSize > uint64_t(INT32_MAX)) return std::nullopt;
    return int32_t(stat.cbSize);
}

// The text form of a line list: lines split at CR LF, a lone CR or a lone LF; a zero ends the text.
QStringList SplitLines(const QString& text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Example: "a\r\nb\rc\n" gives "a", "b", "c"; the final LF brings i to n, so no empty last
    // line is added, while "a\n\nb" keeps its empty middle line and empty text gives an empty
    // list.
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text[i] != QChar(0) && text[i] != u'\r' && text[i] != u'\n') ++i;
        lines.append(text.mid(start, i - start));
        // The line before the zero is already appended; nothing after the zero is split.
        if (i < n && text[i] == QChar(0)) break;
        if (i < n && text[i] == u'\r') ++i;
        if (i < n && text[i] == u'\n') ++i;
    }
    return lines;
}

uint16_t RegisteredFormat(uint16_t& id, const char* name)
{
    // Registers on first call and stores the id in the referenced variable; if registration
    // returns zero, the next call tries again.
    if (id == 0) id = RegisterClipboardFormat(QString::fromLatin1(name));
    return id;
}

// Zero until the matching GetClipboardFormat first registers the name.
uint16_t CF_PREFERREDDROPEFFECT = 0;
uint16_t CF_PERFORMEDDROPEFFECT = 0;
uint16_t CF_LOGICALPERFORMEDDROPEFFECT = 0;
uint16_t CF_PASTESUCCEEDED = 0;
uint16_t CF_INSHELLDRAGLOOP = 0;
uint16_t CF_TARGETCLSID = 0;

} // namespace

// --- TCustomSimpleClipboardFormat ---

TCustomSimpleClipboardFormat::TCustomSimpleClipboardFormat() : TClipboardFormat(TYMED_HGLOBAL | TYMED_ISTREAM) {}

bool TCustomSimpleClipboardFormat::DoGetData(IDataObject* DataObject, const TStgMedium& Medium)
{
    // A global block or stream of size zero counts as success without calling ReadData, so the
    // format keeps whatever it held before.
    switch (Medium.tymed) {
    case TYMED_HGLOBAL: {
        if (!Medium.hGlobal) return false;
        const int64_t size = Medium.hGlobal->Size();
        if (size <= 0) return true;
        // ReadData takes an int32_t size, so a larger block is refused here.
        if (size > INT32_MAX) return false;
        return ReadDataInto(DataObject, Medium, int32_t(size));
    }
    case TYMED_ISTREAM: {
        const std::optional<int32_t> size = StreamSize(Medium.stream.get());
        if (!size) return false;
        if (*size <= 0) return true;
        return ReadDataInto(DataObject, Medium, *size);
    }
    case TYMED_ISTORAGE: {
        if (!Medium.storage) return false;
        // StorageToStream returns nullptr, so StreamSize yields nullopt and this case returns
        // false.
        IStreamPtr stream = StorageToStream(Medium.storage.get());
        const std::optional<int32_t> size = StreamSize(stream.get());
        if (!size) return false;
        TStgMedium streamMedium;
        streamMedium.tymed = TYMED_ISTREAM;
        streamMedium.stream = stream;
        return ReadDataInto(DataObject, streamMedium, *size);
    }
    default:
        return false;
    }
}

bool TCustomSimpleClipboardFormat::ReadDataInto(IDataObject*, const TStgMedium& Medium, int32_t Size)
{
    // Callers that treat an empty medium as success check this before calling.
    if (Size < 1) return false;
    if (Medium.tymed == TYMED_HGLOBAL) {
        // The block must hold at least Size bytes; a larger block is read only up to Size.
        if (!Medium.hGlobal || Medium.hGlobal->Size() < Size) return false;
        TBlockLock lock(Medium.hGlobal.get());
        return lock.Data() && ReadData(lock.Data(), Size);
    }
    if (Medium.tymed == TYMED_ISTREAM && Medium.stream) {
        // Zero-filled, so a stream that ends early hands on zeros rather than whatever memory held.
        QByteArray buffer(Size, '\0');
        // Reads start at offset zero whatever the stream's current position.
        if (!Succeeded(Medium.stream->Seek(0, STREAM_SEEK_SET, nullptr))) return false;
        TGlobalBlockPtr transfer = TGlobalBlock::Alloc(TransferBlockSize);
        if (!transfer) return false;
        TBlockLock lock(transfer.get());
        if (!lock.Data()) return false;
        int32_t done = 0;
        bool failed = false;
        while (done < Size) {
            uint32_t got = 0;
            // Each Read asks for at most one transfer block; for a Size of 2,500,000 that is
            // 1,048,576, then 1,048,576, then 402,848.
            const uint32_t want = uint32_t(std::min(TransferBlockSize, Size - done));
            if (!Succeeded(Medium.stream->Read(lock.Data(), want, &got))) {
                failed = true;
                break;
            }
            // A stream that runs dry ends the loop without failing, and ReadData still gets all
            // Size bytes, the unread tail left zero.
            if (got == 0) break;
            // Clamping keeps the memcpy inside both the transfer block and buffer if a stream
            // reports more than was asked.
            got = std::min(got, want);
            std::memcpy(buffer.data() + done, lock.Data(), got);
            done += int32_t(got);
        }
        // Only a failed Read is treated as an error.
        return !failed && ReadData(buffer.constData(), Size);
    }
    return false;
}

bool TCustomSimpleClipboardFormat::WriteDataInto(const TFormatEtc&, TStgMedium& Medium, const char* Value, int32_t Size)
{
    // A global block must already be at least Size bytes, and only Size bytes are written into it.
    if (!Value || Size <= 0) return false;
    if (Medium.tymed == TYMED_HGLOBAL && Medium.hGlobal) {
        if (Medium.hGlobal->Size() < Size) return false;
        TBlockLock lock(Medium.hGlobal.get());
        if (!lock.Data()) return false;
        std::memcpy(lock.Data(), Value, size_t(Size));
        return true;
    }
    if (Medium.tymed == TYMED_ISTREAM && Medium.stream) {
        Medium.stream->Seek(0, STREAM_SEEK_SET, nullptr);
        int32_t done = 0;
        while (done < Size) {
            uint32_t put = 0;
            if (!Succeeded(Medium.stream->Write(Value + done, uint32_t(Size - done), &put))) return false;
            // A stream that accepts no bytes ends the loop, and the method still returns true.
            if (put == 0) break;
            done += int32_t(put);
        }
        return true;
    }
    return false;
}

bool TCustomSimpleClipboardFormat::DoSetData(const TFormatEtc& FormatEtcIn, TStgMedium& Medium)
{
    // GetSize sets the block size; zero or less means there is nothing to offer.
    const int32_t size = GetSize();
    if (size <= 0) return false;
    const uint32_t own = FormatEtc().tymed;
    // A stream is offered only when both the request and this format allow it; a request tymed of
    // 0xFFFFFFFF skips this branch and can only be served as a global block.
    if (FormatEtcIn.tymed != 0xFFFFFFFFu && (FormatEtcIn.tymed & TYMED_ISTREAM) && (own & TYMED_ISTREAM)) {
        TGlobalBlockPtr block = TGlobalBlock::Alloc(size);
        if (!block) return false;
        bool written = false;
        // An exception from WriteData becomes a false result, and the lock's destructor unlocks
        // before the block is turned into a stream.
        try {
            TBlockLock lock(block.get());
            written = lock.Data() && WriteData(lock.Data(), size);
        } catch (...) {
            written = false;
        }
        if (!written) return false; // the block goes with its last reference
        IStreamPtr stream = CreateStreamOnHGlobal(block);
        // The position is left at the end; TFixedStreamAdapter rewinds on the first Read if nobody
        // has sought.
        stream->Seek(0, STREAM_SEEK_END, nullptr);
        Medium.tymed = TYMED_ISTREAM;
        Medium.stream = std::make_shared<TFixedStreamAdapter>(stream);
        return true;
    }
    if ((FormatEtcIn.tymed & TYMED_HGLOBAL) && (own & TYMED_HGLOBAL)) {
        // The block sits in the medium while it is written, so on failure it is reset and the
        // medium is left without one.
        Medium.hGlobal = TGlobalBlock::Alloc(size);
        if (!Medium.hGlobal) return false;
        bool written = false;
        try {
            TBlockLock lock(Medium.hGlobal.get());
            written = lock.Data() && WriteData(lock.Data(), size);
        } catch (...) {
            written = false;
        }
        if (!written) {
            Medium.hGlobal.reset();
            return false;
        }
        Medium.tymed = TYMED_HGLOBAL;
        return true;
    }
    return false;
}

// --- byte strings, line lists, values ---

bool TCustomAnsiStringClipboardFormat::ReadData(const char* Value, int32_t Size)
{
    // All Size bytes are kept, including any zeros and whatever follows them.
    FData = QByteArray(Value, Size);
    if (FTrimZeroes) {
        // With trimming on, "ab\0cd" becomes "ab".
        const qsizetype zero = FData.indexOf('\0');
        if (zero >= 0) FData.truncate(zero);
    }
    return true;
}

bool TCustomAnsiStringClipboardFormat::WriteData(char* Value, int32_t Size)
{
    // Size may exceed the data by at most one byte, which is then the zero QByteArray keeps after
    // its data; GetSize reports the length without it.
    if (FData.size() + 1 < Size) return false;
    // constData() is followed by a zero, which goes along when Size asks for it.
    std::memcpy(Value, FData.constData(), size_t(Size));
    return true;
}

int32_t TCustomAnsiStringClipboardFormat::GetSize()
{
    return int32_t(FData.size());
}

QByteArray TCustomStringListClipboardFormat::AnsiText() const
{
    QString text;
    // Every line, the last included, ends with CR LF; for example {"a", "b"} becomes "a\r\nb\r\n"
    // before conversion to CP_ACP.
    for (const QString& line : FLines) text += line + QStringLiteral("\r\n");
    return UnicodeToCodePage(text, CP_ACP);
}

bool TCustomStringListClipboardFormat::ReadData(const char* Value, int32_t Size)
{
    QByteArray bytes(Value, Size);
    const qsizetype zero = bytes.indexOf('\0');
    // Text after the first zero is dropped before decoding.
    if (zero >= 0) bytes.truncate(zero);
    FLines = SplitLines(CodePageToUnicode(bytes, CP_ACP));
    return true;
}

bool TCustomStringListClipboardFormat::WriteData(char* Value, int32_t Size)
{
    const QByteArray bytes = AnsiText();
    // Size must equal the encoded text plus its terminating zero, as GetSize reports; {"a", "b"}
    // needs 7 bytes.
    if (Size != bytes.size() + 1) return false;
    std::memcpy(Value, bytes.constData(), size_t(Size));
    return true;
}

int32_t TCustomStringListClipboardFormat::GetSize()
{
    // AnsiText is rebuilt on each call, so GetSize and WriteData each convert the lines.
    return int32_t(AnsiText().size() + 1);
}

bool TCustomDWORDClipboardFormat::ReadData(const char* Value, int32_t Size)
{
    // Only the first four bytes are read, as little-endian; a longer block is accepted.
    if (Size < 4) return false;
    FValue = qFromLittleEndian<uint32_t>(Value);
    return true;
}

bool TCustomDWORDClipboardFormat::WriteData(char* Value, int32_t Size)
{
    // Writing needs exactly four bytes, matching GetSize.
    if (Size != 4) return false;
    qToLittleEndian<uint32_t>(FValue, Value);
    return true;
}

// --- TFixedStreamAdapter ---

TFixedStreamAdapter::TFixedStreamAdapter(IStreamPtr Stream) : FStream(std::move(Stream)) {}

HRESULT TFixedStreamAdapter::Read(void* pv, uint32_t cb, uint32_t* pcbRead)
{
    // Consumers read a stream handed out at its end without seeking first.
    if (!FHasSeeked) Seek(0, STREAM_SEEK_SET, nullptr);
    return FStream->Read(pv, cb, pcbRead);
}

HRESULT TFixedStreamAdapter::Write(const void* pv, uint32_t cb, uint32_t* pcbWritten)
{
    return FStream->Write(pv, cb, pcbWritten);
}

HRESULT TFixedStreamAdapter::Seek(int64_t move, uint32_t origin, uint64_t* newPosition)
{
    const HRESULT result = FStream->Seek(move, origin, newPosition);
    // The flag is set even when the inner Seek fails.
    FHasSeeked = true;
    return result;
}

HRESULT TFixedStreamAdapter::Stat(TStatStg& stat, uint32_t flags)
{
    const HRESULT result = FStream->Stat(stat, flags);
    // The name is dropped whatever the flags asked for.
    stat.Name.reset();
    return result;
}

HRESULT TFixedStreamAdapter::CopyTo(IStream* dest, uint64_t cb, uint64_t* pcbRead, uint64_t* pcbWritten)
{
    uint64_t read = 0, written = 0;
    HRESULT result = S_OK;
    try {
        // A count of 2^63 or more means copy everything: if the position is at or past the end, it
        // rewinds to zero, otherwise it stays where it was.
        if (cb >= (uint64_t(1) << 63)) {
            uint64_t position = 0, end = 0;
            Seek(0, STREAM_SEEK_CUR, &position);
            Seek(0, STREAM_SEEK_END, &end);
            Seek(int64_t(position >= end ? 0 : position), STREAM_SEEK_SET, nullptr);
        }
        // The buffer holds at most one transfer block, and less when cb is smaller.
        QByteArray buffer(qsizetype(std::min<uint64_t>(cb, uint64_t(TCustomSimpleClipboardFormat::TransferBlockSize))),
                          '\0');
        while (cb > 0) {
            uint32_t got = 0;
            const uint32_t want = uint32_t(std::min<uint64_t>(uint64_t(buffer.size()), cb));
            // A failed or empty Read ends the copy with the current result, which is still S_OK
            // unless a Write failed.
            if (!Succeeded(Read(buffer.data(), want, &got)) || got == 0) break;
            read += got;
            uint32_t put = 0;
            result = dest->Write(buffer.constData(), got, &put);
            written += put;
            // A short write turns into E_FAIL so the loop stops.
            if (Succeeded(result) && put < got) result = E_FAIL;
            if (!Succeeded(result)) break;
            cb -= put;
        }
    } catch (...) {
        // Exceptions, such as a failed buffer allocation, become E_UNEXPECTED, and the counts so
        // far are still reported.
        result = E_UNEXPECTED;
    }
    if (pcbRead) *pcbRead = read;
    if (pcbWritten) *pcbWritten = written;
    return result;
}

IStreamPtr StorageToStream(IStorage*)
{
    // No compound-file writer: a storage medium is answered as "no stream", which every reader handles.
    return nullptr;
}

// --- feedback formats ---

uint16_t TPreferredDropEffectClipboardFormat::GetClassClipboardFormat()
{
    // The name is registered through RegisterClipboardFormat on first use and cached in
    // CF_PREFERREDDROPEFFECT.
    return RegisteredFormat(CF_PREFERREDDROPEFFECT, "Preferred DropEffect");
}

uint16_t TPerformedDropEffectClipboardFormat::GetClipboardFormat()
{
    return RegisteredFormat(CF_PERFORMEDDROPEFFECT, "Performed DropEffect");
}

uint16_t TLogicalPerformedDropEffectClipboardFormat::GetClipboardFormat()
{
    return RegisteredFormat(CF_LOGICALPERFORMEDDROPEFFECT, "Logical Performed DropEffect");
}

uint16_t TPasteSucceededClipboardFormat::GetClipboardFormat()
{
    return RegisteredFormat(CF_PASTESUCCEEDED, "Paste Succeeded");
}

uint16_t TInShellDragLoopClipboardFormat::GetClipboardFormat()
{
    return RegisteredFormat(CF_INSHELLDRAGLOOP, "InShellDragLoop");
}

uint16_t TTargetCLSIDClipboardFormat::GetClipboardFormat()
{
    return RegisteredFormat(CF_TARGETCLSID, "TargetCLSID");
}

bool TTargetCLSIDClipboardFormat::ReadData(const char* Value, int32_t Size)
{
    if (Size != 16) return false;
    const auto* b = reinterpret_cast<const uchar*>(Value);
    // Bytes 0 to 3 are Data1, 4 and 5 Data2, 6 and 7 Data3, all little-endian; bytes 8 to 15 are
    // taken in order.
    FCLSID = QUuid(qFromLittleEndian<uint32_t>(b), qFromLittleEndian<uint16_t>(b + 4), qFromLittleEndian<uint16_t>(b + 6),
                   b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return true;
}

bool TTargetCLSIDClipboardFormat::WriteData(char* Value, int32_t Size)
{
    if (Size != 16) return false;
    auto* b = reinterpret_cast<uchar*>(Value);
    qToLittleEndian<uint32_t>(FCLSID.data1, b);
    qToLittleEndian<uint16_t>(FCLSID.data2, b + 4);
    qToLittleEndian<uint16_t>(FCLSID.data3, b + 6);
    // data4 is copied unchanged, mirroring the read order.
    std::memcpy(b + 8, FCLSID.data4, 8);
    return true;
}

// --- TFeedbackDataFormat ---

void TFeedbackDataFormat::RegisterCompatibleFormats()
{
    // Each feedback clipboard format can be both read into and written from this data format.
    const TConversionCapabilities both{ccWriteToDataFormat, ccReadFromDataFormat};
    ClassInfo()->RegisterCompatibleFormat(TPreferredDropEffectClipboardFormat::ClassInfo(), 0, both);
    ClassInfo()->RegisterCompatibleFormat(TPerformedDropEffectClipboardFormat::ClassInfo(), 0, both);
    ClassInfo()->RegisterCompatibleFormat(TPasteSucceededClipboardFormat::ClassInfo(), 0, both);
    ClassInfo()->RegisterCompatibleFormat(TInShellDragLoopClipboardFormat::ClassInfo(), 0, both);
    ClassInfo()->RegisterCompatibleFormat(TTargetCLSIDClipboardFormat::ClassInfo(), 0, both);
    ClassInfo()->RegisterCompatibleFormat(TLogicalPerformedDropEffectClipboardFormat::ClassInfo(), 0, both);
}

bool TFeedbackDataFormat::Assign(TClipboardFormat* Source)
{
    // The first matching class wins; any other format goes to the base class.
    if (auto* f = dynamic_cast<TPreferredDropEffectClipboardFormat*>(Source)) {
        FPreferredDropEffect = f->Value();
    } else if (auto* f = dynamic_cast<TPerformedDropEffectClipboardFormat*>(Source)) {
        FPerformedDropEffect = f->Value();
    } else if (auto* f = dynamic_cast<TLogicalPerformedDropEffectClipboardFormat*>(Source)) {
        FLogicalPerformedDropEffect = f->Value();
    } else if (auto* f = dynamic_cast<TPasteSucceededClipboardFormat*>(Source)) {
        FPasteSucceeded = f->Value();
    } else if (auto* f = dynamic_cast<TTargetCLSIDClipboardFormat*>(Source)) {
        FTargetCLSID = f->CLSID();
    } else if (auto* f = dynamic_cast<TInShellDragLoopClipboardFormat*>(Source)) {
        FInShellDragLoop = f->InShellDragLoop();
        // Marks that the value arrived, since false is also a real value.
        FGotInShellDragLoop = true;
    } else {
        return TCustomDataFormat::Assign(Source);
    }
    return true;
}

bool TFeedbackDataFormat::AssignTo(TClipboardFormat* Dest)
{
    if (auto* f = dynamic_cast<TPreferredDropEffectClipboardFormat*>(Dest)) {
        f->SetValue(FPreferredDropEffect);
    } else if (auto* f = dynamic_cast<TPerformedDropEffectClipboardFormat*>(Dest)) {
        f->SetValue(FPerformedDropEffect);
    } else if (auto* f = dynamic_cast<TLogicalPerformedDropEffectClipboardFormat*>(Dest)) {
        f->SetValue(FLogicalPerformedDropEffect);
    } else if (auto* f = dynamic_cast<TPasteSucceededClipboardFormat*>(Dest)) {
        f->SetValue(FPasteSucceeded);
    } else if (auto* f = dynamic_cast<TTargetCLSIDClipboardFormat*>(Dest)) {
        f->SetCLSID(FTargetCLSID);
    } else if (auto* f = dynamic_cast<TInShellDragLoopClipboardFormat*>(Dest)) {
        f->SetInShellDragLoop(FInShellDragLoop);
    } else {
        return TCustomDataFormat::AssignTo(Dest);
    }
    return true;
}

void TFeedbackDataFormat::Clear()
{
    // Changing is called before any field changes.
    Changing();
    // Every field, so that a cleared format reports no data.
    FPreferredDropEffect = 0;
    FPerformedDropEffect = 0;
    FLogicalPerformedDropEffect = 0;
    FPasteSucceeded = 0;
    FInShellDragLoop = false;
    FGotInShellDragLoop = false;
    FTargetCLSID = QUuid();
}

bool TFeedbackDataFormat::HasData()
{
    // The logical performed effect and the target CLSID do not count toward HasData or NeedsData.
    return FPreferredDropEffect != 0 || FPerformedDropEffect != 0 || FPasteSucceeded != 0 || FGotInShellDragLoop;
}

bool TFeedbackDataFormat::NeedsData()
{
    // True while any of the four tracked values is missing; with only PreferredDropEffect set,
    // both HasData and NeedsData are true.
    return FPreferredDropEffect == 0 || FPerformedDropEffect == 0 || FPasteSucceeded == 0 || !FGotInShellDragLoop;
}

void TFeedbackDataFormat::SetPreferredDropEffect(int32_t v)
{
    Changing();
    FPreferredDropEffect = v;
}

void TFeedbackDataFormat::SetPerformedDropEffect(int32_t v)
{
    Changing();
    FPerformedDropEffect = v;
}

void TFeedbackDataFormat::SetLogicalPerformedDropEffect(int32_t v)
{
    Changing();
    FLogicalPerformedDropEffect = v;
}

void TFeedbackDataFormat::SetPasteSucceeded(int32_t v)
{
    Changing();
    FPasteSucceeded = v;
}

void TFeedbackDataFormat::SetInShellDragLoop(bool v)
{
    Changing();
    FInShellDragLoop = v;
}

void TFeedbackDataFormat::SetTargetCLSID(const QUuid& v)
{
    Changing();
    FTargetCLSID = v;
}

// --- TStreamList ---

TStreamList::~TStreamList()
{
    // Every stream still held is deleted.
    Clear();
}

void TStreamList::Changing()
{
    if (OnChanging) OnChanging(this);
}

int TStreamList::AddNamed(TStream* Stream, const QString& Name)
{
    Changing();
    FStreams.emplace_back(Name, Stream);
    return int(FStreams.size()) - 1;
}

TStream* TStreamList::Delete(int Index)
{
    // at() throws std::out_of_range before Changing, so a bad index notifies no one.
    TStream* stream = FStreams.at(size_t(Index)).second;
    Changing();
    FStreams.erase(FStreams.begin() + Index);
    return stream;
}

void TStreamList::Clear()
{
    Changing();
    // Swapping first leaves FStreams empty while its streams are deleted.
    std::vector<std::pair<QString, TStream*>> list;
    list.swap(FStreams);
    for (auto& entry : list) delete entry.second;
}

void TStreamList::Assign(TStreamList& Value)
{
    // Without this check, Clear would delete the very streams about to be kept.
    if (&Value == this) return;
    Clear();
    // The streams move over without Value's OnChanging being called, and clear() leaves Value
    // definitely empty.
    FStreams = std::move(Value.FStreams);
    Value.FStreams.clear();
}

QStringList TStreamList::Names() const
{
    QStringList names;
    for (const auto& entry : FStreams) names.append(entry.first);
    return names;
}

// --- TDataStreamDataFormat ---

TDataStreamDataFormat::TDataStreamDataFormat(TDragDropComponent* AOwner) : TCustomDataFormat(AOwner)
{
    // Each change to the stream list is reported as a change to this data format.
    FStreams.OnChanging = [this](TStreamList*) { Changing(); };
}

TDataStreamDataFormat::TDataStreamDataFormat(TDataFormatDirection Direction) : TCustomDataFormat(Direction)
{
    FStreams.OnChanging = [this](TStreamList*) { Changing(); };
}

void TDataStreamDataFormat::Clear()
{
    // Changing fires twice: here and again through OnChanging inside FStreams.Clear.
    Changing();
    FStreams.Clear();
}

// --- TNamedInterfaceList ---

TNamedInterfaceList::~TNamedInterfaceList()
{
    // The listener is dropped first, so destruction notifies no one.
    OnChanging = nullptr;
    Clear();
}

void TNamedInterfaceList::Changing()
{
    if (OnChanging) OnChanging(this);
}

int TNamedInterfaceList::AddNamed(std::shared_ptr<ITransferObject> Item, const QString& Name)
{
    Changing();
    FList.emplace_back(Name, std::move(Item));
    return int(FList.size()) - 1;
}

void TNamedInterfaceList::Delete(int Index)
{
    (void)FList.at(size_t(Index));
    Changing();
    FList.erase(FList.begin() + Index);
}

void TNamedInterfaceList::Clear()
{
    Changing();
    FList.clear();
}

void TNamedInterfaceList::Assign(const TNamedInterfaceList& Value)
{
    Changing();
    // Copying first keeps iteration valid when Value is this list; assigning a list to itself
    // doubles its entries.
    const auto source = Value.FList; // Value may be this list
    for (const auto& entry : source) FList.push_back(entry);
}

// --- TMemoryList ---

int TMemoryList::Add(const QByteArray& Block)
{
    // This list sends no change notifications.
    FList.push_back(Block);
    return int(FList.size()) - 1;
}

void TMemoryList::Delete(int Index)
{
    (void)FList.at(size_t(Index));
    FList.erase(FList.begin() + Index);
}

void TMemoryList::Clear()
{
    // Deletes from the back, so each Delete erases the last element.
    for (int i = Count() - 1; i >= 0; --i) Delete(i);
}

// --- registration ---

void DragDropFormats_Initialize()
{
    // Registers both data formats, then the six feedback clipboard formats, with their class
    // registries.
    TDataStreamDataFormat::ClassInfo()->RegisterDataFormat();
    TFeedbackDataFormat::ClassInfo()->RegisterDataFormat();
    TPreferredDropEffectClipboardFormat::ClassInfo()->RegisterFormat();
    TPerformedDropEffectClipboardFormat::ClassInfo()->RegisterFormat();
    TLogicalPerformedDropEffectClipboardFormat::ClassInfo()->RegisterFormat();
    TPasteSucceededClipboardFormat::ClassInfo()->RegisterFormat();
    TInShellDragLoopClipboardFormat::ClassInfo()->RegisterFormat();
    TTargetCLSIDClipboardFormat::ClassInfo()->RegisterFormat();
}

void DragDropFormats_Finalize()
{
    // The core's shutdown discards the whole map.
}
