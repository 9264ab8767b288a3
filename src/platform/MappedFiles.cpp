#include "MappedFiles.h"

#include "AnswerWhileBusy.h"
#include "HugePages.h"
#include "TempFiles.h"

#include <QFile>

#include <algorithm>
#include <mutex>
#include <vector>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#if __has_include(<linux/fs.h>)
#include <linux/fs.h>
#endif

namespace {

struct TMapping {
    QArrayData* Header;
    char* Data;
    size_t Length;
};

std::mutex& MappingsLock()
{
    static std::mutex lock;
    return lock;
}

// Never destroyed: arrays may outlive static destructors run in no set order.
std::vector<TMapping>& Mappings()
{
    static auto* mappings = new std::vector<TMapping>;
    return *mappings;
}

const TMapping* MappingOf(const void* Data)
{
    const auto* at = static_cast<const char*>(Data);
    for (const TMapping& mapping : Mappings())
        if (at >= mapping.Data && at < mapping.Data + mapping.Length) return &mapping;
    return nullptr;
}

// A file that only this process reaches, gone when its descriptor closes.
int PrivateFile()
{
    const QByteArray folder = QFile::encodeName(TempFolder());
#ifdef O_TMPFILE
    const int handle = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (handle >= 0) return handle;
#endif
    QByteArray name = folder + "atelier-mapXXXXXX";
    const int made = ::mkostemp(name.data(), O_CLOEXEC);
    if (made >= 0) ::unlink(name.constData());
    return made;
}

constexpr int64_t CopyPiece = int64_t(8) << 20;

// Size bytes of From copied into To: shared extents where the file system has them, else in the kernel,
// else through a small buffer; never through the process's memory at once. False when any of it fails.
// Copied a piece at a time, the window answering between pieces: a big module on a slow or busy disk
// takes seconds.
bool CopyFile(int From, int To, int64_t Size)
{
#ifdef FICLONE
    struct stat info {};
    if (::fstat(From, &info) == 0 && info.st_size == Size && ::ioctl(To, FICLONE, From) == 0) return true;
#endif
    loff_t in = 0, out = 0;
    bool kernel = true;
    while (kernel && in < Size) {
        const ssize_t n = ::copy_file_range(From, &in, To, &out, size_t(std::min<int64_t>(Size - in, CopyPiece)), 0);
        if (n > 0) {
            AnswerWhileBusy();
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM) return false;
        kernel = false;
    }
    if (in >= Size) return true;
    // Only where the kernel could not copy: a megabyte of fresh memory is 256 page faults.
    std::vector<char> buffer(size_t(1) << 20);
    while (in < Size) {
        const ssize_t n = ::pread(From, buffer.data(), size_t(std::min<int64_t>(Size - in, int64_t(buffer.size()))), in);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(To, buffer.data() + done, size_t(n - done), in + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
        in += n;
        AnswerWhileBusy();
    }
    return true;
}

class THandle {
public:
    explicit THandle(int Handle) : FHandle(Handle) {}
    ~THandle()
    {
        if (FHandle >= 0) ::close(FHandle);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    int Get() const { return FHandle; }

private:
    int FHandle;
};

} // namespace

std::optional<QByteArray> MapFileCopy(int Handle, int64_t Size, int64_t MinSize)
{
    if (Size < MinSize || Size <= 0 || Handle < 0) return std::nullopt;
    ReleaseUnusedMappings();
    const THandle copy(PrivateFile());
    if (copy.Get() < 0) return std::nullopt;
    // A zero byte past the end, as arrays of their own have: code that reads up to a terminator stops there.
    if (!CopyFile(Handle, copy.Get(), Size) || ::ftruncate(copy.Get(), Size + 1) != 0) return std::nullopt;
    // Read-only: nothing writes the mapping (the arrays copy first), so its pages can always be dropped.
    void* at = ::mmap(nullptr, size_t(Size + 1), PROT_READ, MAP_PRIVATE, copy.Get(), 0);
    if (at == MAP_FAILED) return std::nullopt;
    // The array's header is an ordinary one of its own; its data pointer is the mapping. The mapping's
    // reference keeps every array that shares it from writing in place.
    auto [header, unused] = QTypedArrayData<char>::allocate(1);
    (void)unused;
    if (!header) {
        ::munmap(at, size_t(Size + 1));
        throw std::bad_alloc();
    }
    QByteArray bytes(QByteArray::DataPointer(static_cast<QTypedArrayData<char>*>(header), static_cast<char*>(at),
                                             qsizetype(Size)));
    header->ref();
    std::lock_guard<std::mutex> guard(MappingsLock());
    Mappings().push_back({header, static_cast<char*>(at), size_t(Size + 1)});
    return bytes;
}

bool IsMappedBytes(const QByteArray& Bytes)
{
    if (Bytes.isEmpty()) return false;
    std::lock_guard<std::mutex> guard(MappingsLock());
    return MappingOf(Bytes.constData()) != nullptr;
}

void ReleaseMappedPages(const void* Data, int64_t Count)
{
    if (!Data || Count <= 0) return;
    std::lock_guard<std::mutex> guard(MappingsLock());
    const TMapping* mapping = MappingOf(Data);
    if (!mapping) return;
    const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(mapping->Data);
    const uintptr_t end = start + mapping->Length;
    // Whole pages, also those the range shares with its neighbours: the mapping is only ever read, so a
    // page let go is read again as it was.
    const uintptr_t from = std::max(start, reinterpret_cast<uintptr_t>(Data) & ~(page - 1));
    const uintptr_t to = std::min(end, (reinterpret_cast<uintptr_t>(Data) + uintptr_t(Count) + page - 1) & ~(page - 1));
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

QByteArray DetachedBytes(const QByteArray& Bytes)
{
    if (!IsMappedBytes(Bytes)) {
        QByteArray copy = Bytes;
        copy.detach();
        return copy;
    }
    QByteArray copy(Bytes.size(), Qt::Uninitialized);
    // Written once whole: a fault every 2 MiB rather than every 4 KiB.
    AdviseHugePages(copy.constData(), size_t(copy.size()));
    constexpr qsizetype Band = qsizetype(4) << 20;
    for (qsizetype at = 0; at < Bytes.size(); at += Band) {
        const qsizetype count = std::min(Band, Bytes.size() - at);
        std::memcpy(copy.data() + at, Bytes.constData() + at, size_t(count));
        ReleaseMappedPages(Bytes.constData() + at, count);
    }
    return copy;
}

void ReleaseUnusedMappings()
{
    std::lock_guard<std::mutex> guard(MappingsLock());
    auto& mappings = Mappings();
    // Only the mapping's own reference is left: no array can take another from it any more.
    const auto unused = std::partition(mappings.begin(), mappings.end(),
                                       [](const TMapping& mapping) { return mapping.Header->ref_.loadAcquire() != 1; });
    for (auto it = unused; it != mappings.end(); ++it) {
        QTypedArrayData<char>::deallocate(it->Header);
        ::munmap(it->Data, it->Length);
    }
    mappings.erase(unused, mappings.end());
}

int64_t MappedBytesTotal()
{
    std::lock_guard<std::mutex> guard(MappingsLock());
    int64_t total = 0;
    // Each mapping holds a zero past its bytes.
    for (const TMapping& mapping : Mappings()) total += int64_t(mapping.Length) - 1;
    return total;
}
