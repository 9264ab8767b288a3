#include "MappedFiles.h"

#include "AnswerWhileBusy.h"
#include "HugePages.h"
#include "TempFiles.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include <cerrno>
#include <csignal>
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
    int Lease = -1; // the slot of a mapping of the file itself (MapFileInPlace); -1 for a private copy
    int64_t Bytes = 0; // the file's, without the zeros after them
};

// A mapping of a file itself, as the lease signal's handler sees it: no lock, no allocation. The state moves
// Leased -> Copying -> Copied in the handler, Leased -> Releasing in ReleaseUnusedMappings, never both.
enum TLeaseState : int { lsFree, lsLeased, lsCopying, lsCopied, lsReleasing };
struct TLeaseSlot {
    std::atomic<int> State{lsFree};
    int Handle = -1;
    char* Data = nullptr;
    size_t Length = 0;
};
constexpr int LeaseSlots = 64;
TLeaseSlot LeaseTable[LeaseSlots];
// The signal the system sends when another program opens a leased file for writing or cuts it.
constexpr int LeaseSignal = SIGIO;
struct sigaction PreviousLeaseAction {};

// The mapped bytes copied into memory of the process's own at the same addresses (the pages swapped at
// once, so a reader meanwhile reads the same bytes), and the lease given back. Only system calls: it runs
// in the signal handler.
void CopyLeasedMapping(TLeaseSlot& Slot)
{
    int expected = lsLeased;
    if (!Slot.State.compare_exchange_strong(expected, lsCopying)) return;
    void* copy = ::mmap(nullptr, Slot.Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy != MAP_FAILED) {
        std::memcpy(copy, Slot.Data, Slot.Length);
        ::mprotect(copy, Slot.Length, PROT_READ);
        if (::mremap(copy, Slot.Length, Slot.Length, MREMAP_MAYMOVE | MREMAP_FIXED, Slot.Data) == MAP_FAILED)
            ::munmap(copy, Slot.Length);
    }
    // Without memory for the copy the lease is given back all the same: the other program must go on.
    ::fcntl(Slot.Handle, F_SETLEASE, F_UNLCK);
    Slot.State.store(lsCopied);
}

void OnLeaseSignal(int Signal, siginfo_t* Info, void* Context)
{
    bool ours = false;
    // Signals of one kind may arrive merged: every lease being broken is answered, not only Info's.
    for (TLeaseSlot& slot : LeaseTable) {
        if (slot.State.load() != lsLeased) continue;
        if (Info && Info->si_fd == slot.Handle) ours = true;
        if (::fcntl(slot.Handle, F_GETLEASE) != F_RDLCK) {
            ours = true;
            CopyLeasedMapping(slot);
        }
    }
    if (ours) return;
    if ((PreviousLeaseAction.sa_flags & SA_SIGINFO) && PreviousLeaseAction.sa_sigaction)
        PreviousLeaseAction.sa_sigaction(Signal, Info, Context);
    else if (!(PreviousLeaseAction.sa_flags & SA_SIGINFO) && PreviousLeaseAction.sa_handler != SIG_DFL &&
             PreviousLeaseAction.sa_handler != SIG_IGN && PreviousLeaseAction.sa_handler)
        PreviousLeaseAction.sa_handler(Signal);
}

bool InstallLeaseHandler()
{
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = OnLeaseSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        return ::sigaction(LeaseSignal, &action, &PreviousLeaseAction) == 0;
    }();
    return installed;
}

// Called with the mappings' lock held: slots are taken and given back only under it.
int FreeLeaseSlot()
{
    for (int i = 0; i < LeaseSlots; ++i)
        if (LeaseTable[i].State.load() == lsFree) return i;
    return -1;
}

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
    int Release() { return std::exchange(FHandle, -1); }

private:
    int FHandle;
};

} // namespace

std::optional<QByteArray> MapFileCopy(int Handle, int64_t Size)
{
    if (Size < MappedFileMinSize || Handle < 0) return std::nullopt;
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
    Mappings().push_back({header, static_cast<char*>(at), size_t(Size + 1), -1, Size});
    return bytes;
}

std::optional<QByteArray> MapFileInPlace(const QString& FileName, int64_t Size)
{
    if (Size <= 0 || !InstallLeaseHandler()) return std::nullopt;
    ReleaseUnusedMappings();
    THandle file(::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) return std::nullopt;
    // The lease first, then the size: a file cut before the lease was taken is not mapped past its end.
    struct stat info {};
    if (::fcntl(file.Get(), F_SETSIG, LeaseSignal) != 0 || ::fcntl(file.Get(), F_SETLEASE, F_RDLCK) != 0 ||
        ::fstat(file.Get(), &info) != 0 || info.st_size != Size)
        return std::nullopt;
    // A page of zeros after the file's last page: a zero byte past the end, as arrays of their own have,
    // whatever the file's size.
    const auto page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t fileLength = (size_t(Size) + page - 1) / page * page;
    const size_t length = fileLength + page;
    void* at = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return std::nullopt;
    if (::mmap(at, size_t(Size), PROT_READ, MAP_PRIVATE | MAP_FIXED, file.Get(), 0) == MAP_FAILED) {
        ::munmap(at, length);
        return std::nullopt;
    }
    auto [header, unused] = QTypedArrayData<char>::allocate(1);
    (void)unused;
    if (!header) {
        ::munmap(at, length);
        throw std::bad_alloc();
    }
    std::lock_guard<std::mutex> guard(MappingsLock());
    const int slot = FreeLeaseSlot();
    if (slot < 0) {
        QTypedArrayData<char>::deallocate(header);
        ::munmap(at, length);
        return std::nullopt;
    }
    TLeaseSlot& lease = LeaseTable[slot];
    lease.Handle = file.Release();
    lease.Data = static_cast<char*>(at);
    lease.Length = length;
    lease.State.store(lsLeased);
    // A break that came between the lease and the slot found no slot: answered now.
    if (::fcntl(lease.Handle, F_GETLEASE) != F_RDLCK) CopyLeasedMapping(lease);
    QByteArray bytes(QByteArray::DataPointer(static_cast<QTypedArrayData<char>*>(header), static_cast<char*>(at),
                                             qsizetype(Size)));
    header->ref();
    Mappings().push_back({header, static_cast<char*>(at), length, slot, Size});
    return bytes;
}

bool IsMappedBytes(const QByteArray& Bytes)
{
    if (Bytes.isEmpty()) return false;
    std::lock_guard<std::mutex> guard(MappingsLock());
    return MappingOf(Bytes.constData()) != nullptr;
}

bool IsMappedCopy(const QByteArray& Bytes)
{
    if (Bytes.isEmpty()) return false;
    std::lock_guard<std::mutex> guard(MappingsLock());
    const TMapping* mapping = MappingOf(Bytes.constData());
    return mapping && mapping->Lease < 0;
}

void ReleaseMappedPages(const void* Data, int64_t Count)
{
    if (!Data || Count <= 0) return;
    std::lock_guard<std::mutex> guard(MappingsLock());
    const TMapping* mapping = MappingOf(Data);
    // A file's own pages are the system's to drop as they are; once copied (a lease broken) they are the
    // only copy, and letting them go would read zeros.
    if (!mapping || mapping->Lease >= 0) return;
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
        if (it->Lease >= 0) {
            TLeaseSlot& lease = LeaseTable[it->Lease];
            int expected = lsLeased;
            // A copy under way in the handler, on another thread, ends first.
            while (!lease.State.compare_exchange_weak(expected, lsReleasing) && expected != lsCopied) expected = lsLeased;
            ::close(lease.Handle);
            lease.Handle = -1;
            lease.State.store(lsFree);
        }
        QTypedArrayData<char>::deallocate(it->Header);
        ::munmap(it->Data, it->Length);
    }
    mappings.erase(unused, mappings.end());
}

int64_t MappedBytesTotal()
{
    std::lock_guard<std::mutex> guard(MappingsLock());
    int64_t total = 0;
    for (const TMapping& mapping : Mappings()) total += mapping.Bytes;
    return total;
}
