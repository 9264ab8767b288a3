/*
 * Implements the in-memory transfer layer. A global block is a zero-filled byte array with a lock
 * count. A stream reads and writes a block at its own position. A storage is a list of named byte
 * arrays. TMemoryDataObject keeps entries keyed by format id and item index behind a mutex.
 * GetData picks the lowest medium bit that both the entry and the request allow, then wraps a
 * fresh copy of the bytes in a block or a stream; SetData turns a medium back into an entry
 * through MediumBytes. Registered format names live in one process-wide list whose index gives the
 * id.
 */
#include "DataTransfer.h"

#include <QMutexLocker>
#include <algorithm>
#include <cstring>
#include <limits>

// --- global blocks ---

std::shared_ptr<TGlobalBlock> TGlobalBlock::Alloc(int64_t size)
{
    // Negative sizes and sizes above half of qsizetype's maximum return nullptr, as does a failed
    // allocation.
    if (size < 0 || size > std::numeric_limits<qsizetype>::max() / 2) return nullptr;
    auto block = std::make_shared<TGlobalBlock>();
    try {
        block->FData = QByteArray(qsizetype(size), '\0');
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return block;
}

std::shared_ptr<TGlobalBlock> TGlobalBlock::FromBytes(const QByteArray& bytes, int64_t padding)
{
    auto block = std::make_shared<TGlobalBlock>();
    block->FData = bytes;
    // Padding adds zero bytes after the data, so Size() exceeds the content, e.g. 5 bytes with
    // padding 3 give a block of 8.
    if (padding > 0) block->FData.append(QByteArray(qsizetype(padding), '\0'));
    return block;
}

char* TGlobalBlock::Lock()
{
    // A block that cannot be locked returns nullptr and does not count a lock.
    if (!FLockable) return nullptr;
    ++FLockCount;
    return FData.data();
}

void TGlobalBlock::Unlock()
{
    // An extra Unlock leaves the count at zero rather than going negative.
    if (FLockCount > 0) --FLockCount;
}

bool TGlobalBlock::Resize(int64_t size)
{
    if (size < 0 || size > std::numeric_limits<qsizetype>::max() / 2) return false;
    try {
        const qsizetype old = FData.size();
        FData.resize(qsizetype(size));
        // QByteArray::resize leaves grown bytes uninitialised, so the new tail is zeroed here;
        // Alloc and streams rely on zero fill.
        if (size > old) std::memset(FData.data() + old, 0, size_t(size - old));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// --- streams ---

HRESULT IStream::CopyTo(IStream* dest, uint64_t cb, uint64_t* pcbRead, uint64_t* pcbWritten)
{
    // Copies in chunks of up to 64 KiB, e.g. cb 100000 reads 65536 and then 34464; the loop also
    // ends on a failed or empty read, and the returned code is that of the last Write.
    uint64_t read = 0, written = 0;
    HRESULT result = S_OK;
    char buffer[65536];
    while (cb > 0) {
        uint32_t got = 0;
        const uint32_t want = uint32_t(std::min<uint64_t>(cb, sizeof buffer));
        if (!Succeeded(Read(buffer, want, &got)) || got == 0) break;
        read += got;
        uint32_t put = 0;
        result = dest->Write(buffer, got, &put);
        written += put;
        if (!Succeeded(result)) break;
        cb -= got;
    }
    if (pcbRead) *pcbRead = read;
    if (pcbWritten) *pcbWritten = written;
    return result;
}

TGlobalStream::TGlobalStream(TGlobalBlockPtr block, QString name) : FBlock(std::move(block)), FName(std::move(name))
{
}

HRESULT TGlobalStream::Read(void* pv, uint32_t cb, uint32_t* pcbRead)
{
    if (pcbRead) *pcbRead = 0;
    if (FailRead) return E_FAIL;
    const uint64_t size = uint64_t(FBlock->Size());
    // Reading at or past the end gives 0 bytes with S_OK, e.g. size 10, position 8, cb 5 reads 2
    // bytes.
    const uint64_t count = FPosition >= size ? 0 : std::min<uint64_t>(cb, size - FPosition);
    if (count > 0) {
        std::memcpy(pv, FBlock->Lock() + FPosition, size_t(count));
        FBlock->Unlock();
    }
    FPosition += count;
    if (pcbRead) *pcbRead = uint32_t(count);
    return S_OK;
}

HRESULT TGlobalStream::Write(const void* pv, uint32_t cb, uint32_t* pcbWritten)
{
    if (pcbWritten) *pcbWritten = 0;
    // Writing past the end grows the block to position + cb, and Resize zero-fills the gap, e.g.
    // size 4, position 10, writing 3 gives 13 bytes with bytes 4 to 9 zero.
    if (FPosition + cb > uint64_t(FBlock->Size()) && !FBlock->Resize(int64_t(FPosition + cb))) return E_OUTOFMEMORY;
    if (cb > 0) {
        std::memcpy(FBlock->Lock() + FPosition, pv, cb);
        FBlock->Unlock();
    }
    FPosition += cb;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
}

HRESULT TGlobalStream::Seek(int64_t move, uint32_t origin, uint64_t* newPosition)
{
    int64_t base = 0;
    switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = int64_t(FPosition); break;
    case STREAM_SEEK_END: base = FBlock->Size(); break;
    default: return STG_E_INVALIDFUNCTION;
    }
    // Seeking past the end is allowed and only a negative position is refused; a later Write fills
    // the gap.
    if (base + move < 0) return STG_E_INVALIDFUNCTION;
    FPosition = uint64_t(base + move);
    if (newPosition) *newPosition = FPosition;
    return S_OK;
}

HRESULT TGlobalStream::Stat(TStatStg& stat, uint32_t flags)
{
    if (FailStat) return E_FAIL;
    // ReportedSize replaces the real block size in Stat only; Read still goes by the block.
    stat.cbSize = ReportedSize ? *ReportedSize : uint64_t(FBlock->Size());
    stat.Name = (flags & STATFLAG_NONAME) ? std::nullopt : std::optional<QString>(FName);
    return S_OK;
}

IStreamPtr CreateStreamOnHGlobal(TGlobalBlockPtr block)
{
    // A null block gets an empty one, so the stream always has a block to grow.
    if (!block) block = TGlobalBlock::Alloc(0);
    return std::make_shared<TGlobalStream>(std::move(block));
}

// --- storages ---

void TMemoryStorage::AddStream(const QString& name, const QByteArray& data)
{
    // Names are not checked for duplicates; OpenStream returns the first match.
    FStreams.append({name, data});
}

QList<QString> TMemoryStorage::StreamNames() const
{
    QList<QString> names;
    for (const auto& s : FStreams) names.append(s.first);
    return names;
}

IStreamPtr TMemoryStorage::OpenStream(const QString& name) const
{
    for (const auto& s : FStreams)
        if (s.first == name) return std::make_shared<TGlobalStream>(TGlobalBlock::FromBytes(s.second), name);
    return nullptr;
}

void ReleaseStgMedium(TStgMedium& medium)
{
    // The callback is taken out before the medium is reset, so it runs once, after the medium is
    // already empty; a second release finds no callback.
    std::function<void()> released = std::move(medium.OnRelease);
    medium = TStgMedium();
    if (released) released();
}

std::optional<QByteArray> MediumBytes(const TStgMedium& medium)
{
    // A block gives its whole size, padding included.
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) return medium.hGlobal->Bytes();
    if (medium.tymed != TYMED_ISTREAM || !medium.stream) return std::nullopt;
    QByteArray bytes;
    char buffer[65536];
    // Reading starts from position 0 and moves the stream's own position to its end.
    if (!Succeeded(medium.stream->Seek(0, STREAM_SEEK_SET, nullptr))) return std::nullopt;
    for (;;) {
        uint32_t got = 0;
        if (!Succeeded(medium.stream->Read(buffer, sizeof buffer, &got))) return std::nullopt;
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    return bytes;
}

// --- the memory data object ---

void TMemoryDataObject::Add(uint16_t cf, const QByteArray& data, uint32_t mediums, int32_t lindex, int64_t padding)
{
    QMutexLocker lock(&FLock);
    // The same format and item index replace the earlier entry in place, keeping its position
    // among the entries.
    for (TEntry& e : FEntries)
        if (e.cf == cf && e.lindex == lindex) {
            e = TEntry{cf, lindex, mediums, data, padding, {}};
            return;
        }
    FEntries.push_back(TEntry{cf, lindex, mediums, data, padding, {}});
}

void TMemoryDataObject::AddMedium(uint16_t cf, uint32_t mediums, std::function<bool(uint32_t, TStgMedium&)> render,
                                  int32_t lindex)
{
    QMutexLocker lock(&FLock);
    // AddMedium always appends, so Find returns the earlier entry if this format and index were
    // already present.
    FEntries.push_back(TEntry{cf, lindex, mediums, QByteArray(), 0, std::move(render)});
}

void TMemoryDataObject::Remove(uint16_t cf)
{
    QMutexLocker lock(&FLock);
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(), [cf](const TEntry& e) { return e.cf == cf; }),
                   FEntries.end());
}

std::optional<QByteArray> TMemoryDataObject::Data(uint16_t cf, int32_t lindex) const
{
    QMutexLocker lock(&FLock);
    const TEntry* e = Find(cf, lindex);
    // Rendered entries hold no bytes, so they give nothing here.
    return e && !e->render ? std::optional<QByteArray>(e->data) : std::nullopt;
}

const TMemoryDataObject::TEntry* TMemoryDataObject::Find(uint16_t cf, int32_t lindex) const
{
    for (const TEntry& e : FEntries)
        if (e.cf == cf && e.lindex == lindex) return &e;
    return nullptr;
}

HRESULT TMemoryDataObject::QueryGetData(const TFormatEtc& format)
{
    QMutexLocker lock(&FLock);
    // Every question is recorded before it is checked, including the ones that are refused.
    FQueries.append(format);
    if (format.HasTargetDevice || format.dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
    const TEntry* e = Find(format.cfFormat, format.lindex);
    if (!e) return DV_E_FORMATETC;
    return (e->mediums & format.tymed) ? S_OK : DV_E_TYMED;
}

HRESULT TMemoryDataObject::GetData(const TFormatEtc& format, TStgMedium& medium)
{
    QMutexLocker lock(&FLock);
    medium = TStgMedium();
    if (format.HasTargetDevice || format.dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
    const TEntry* e = Find(format.cfFormat, format.lindex);
    if (!e) return DV_E_FORMATETC;
    const uint32_t usable = e->mediums & format.tymed;
    if (!usable) return DV_E_TYMED;
    // The lowest medium kind both sides accept.
    const uint32_t tymed = usable & (~usable + 1);
    if (e->render) return e->render(tymed, medium) ? S_OK : E_FAIL;
    if (tymed == TYMED_HGLOBAL) {
        medium.tymed = TYMED_HGLOBAL;
        medium.hGlobal = TGlobalBlock::FromBytes(e->data, e->padding);
        return S_OK;
    }
    if (tymed == TYMED_ISTREAM) {
        medium.tymed = TYMED_ISTREAM;
        // The stream copy carries no padding, unlike the block above.
        medium.stream = std::make_shared<TGlobalStream>(TGlobalBlock::FromBytes(e->data));
        return S_OK;
    }
    return DV_E_TYMED;
}

HRESULT TMemoryDataObject::SetData(const TFormatEtc& format, TStgMedium& medium, bool release)
{
    // The medium is read before any lock is taken; Add then takes the lock and replaces any entry
    // with the same format and index.
    const std::optional<QByteArray> bytes = MediumBytes(medium);
    const bool accept = AcceptSetData && bytes;
    if (accept) Add(format.cfFormat, *bytes, TYMED_HGLOBAL | TYMED_ISTREAM, format.lindex);
    // A refused medium stays the caller's to release.
    if (accept && release) ReleaseStgMedium(medium);
    return accept ? S_OK : E_NOTIMPL;
}

QList<TFormatEtc> TMemoryDataObject::EnumFormatEtc()
{
    QMutexLocker lock(&FLock);
    QList<TFormatEtc> result;
    for (const TEntry& e : FEntries)
        for (uint32_t bit = 1; bit <= TYMED_ENHMF; bit <<= 1)
            if (e.mediums & bit) result.append(TFormatEtc{e.cf, false, DVASPECT_CONTENT, e.lindex, bit});
    return result;
}

QList<TFormatEtc> TMemoryDataObject::Queries() const
{
    QMutexLocker lock(&FLock);
    return FQueries;
}

void TMemoryDataObject::ClearQueries()
{
    QMutexLocker lock(&FLock);
    FQueries.clear();
}

// --- the format registry ---

namespace {

struct TFormatRegistry {
    QMutex Lock;
    QList<QString> Names; // index i holds id 0xC000 + i
};

TFormatRegistry& Registry()
{
    static TFormatRegistry registry;
    return registry;
}

const char* const QtWindowsMimePrefix = "application/x-qt-windows-mime;value=\"";

} // namespace

uint16_t RegisterClipboardFormat(const QString& name)
{
    if (name.isEmpty()) return 0;
    TFormatRegistry& r = Registry();
    QMutexLocker lock(&r.Lock);
    for (qsizetype i = 0; i < r.Names.size(); ++i)
        if (r.Names[i].compare(name, Qt::CaseInsensitive) == 0) return uint16_t(0xC000 + i);
    // 0x4000 names use up the ids 0xC000 to 0xFFFF; a full registry returns 0, as an empty name
    // does.
    if (r.Names.size() >= 0x4000) return 0;
    r.Names.append(name);
    return uint16_t(0xC000 + r.Names.size() - 1);
}

QString GetClipboardFormatName(uint16_t id)
{
    if (id < 0xC000) return QString();
    TFormatRegistry& r = Registry();
    QMutexLocker lock(&r.Lock);
    const qsizetype i = id - 0xC000;
    // An id above the last registered one gives an empty name.
    return i < r.Names.size() ? r.Names[i] : QString();
}

QString MimeTypeOfClipboardFormatName(const QString& name)
{
    return QString::fromLatin1(QtWindowsMimePrefix) + name + QLatin1Char('"');
}

QString ClipboardFormatNameOfMimeType(const QString& mimeType)
{
    const QString prefix = QString::fromLatin1(QtWindowsMimePrefix);
    if (!mimeType.startsWith(prefix, Qt::CaseInsensitive) || !mimeType.endsWith(QLatin1Char('"'))) return QString();
    // The prefix is matched without regard to case and then cut off together with the closing
    // quote, e.g. the prefix followed by Foo and a quote gives Foo.
    return mimeType.mid(prefix.size(), mimeType.size() - prefix.size() - 1);
}
