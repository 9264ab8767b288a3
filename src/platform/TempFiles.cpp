/*
 * Keeps large byte arrays out of memory in temporary files that are unlinked as soon as they are
 * created, so only their descriptors reach them. TKeptBytes::Spill hands its bytes to a shared
 * TSpill record and starts a worker. The worker creates a TTempFile, writes the bytes with
 * WriteAt, and then, under the record's lock, swaps the memory for the file. Bytes reads the
 * record under the same lock and, once a file is there, reads it back with ReadAt outside the
 * lock. The worker catches Exception, so a failed spill leaves the bytes in memory.
 */
#include "TempFiles.h"

#include "MappedFiles.h"
#include "PictureWorkers.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>

#include <QThreadPool>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString TempFolder()
{
    // Qt answers an empty path for a TMPDIR that does not exist (which would put the files in the
    // root folder); keep the folder the user named, so that creating a file there fails and says so.
    QString folder = QDir::tempPath();
    if (folder.isEmpty()) folder = QDir::cleanPath(qEnvironmentVariable("TMPDIR"));
    if (folder.isEmpty()) folder = QStringLiteral("/tmp");
    // With a trailing slash a file name can be appended directly: "/var/tmp" becomes "/var/tmp/",
    // and a TMPDIR of "/nope//x" falls back to "/nope/x/".
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

TTempFile::TTempFile(const QString& fileName, int handle) : FFileName(fileName), FHandle(handle) {}

TTempFile::~TTempFile()
{
    // A handle of -1 means none. Because the file is already unlinked, this close is what frees
    // its data.
    if (FHandle >= 0) ::close(FHandle);
}

std::unique_ptr<TTempFile> TTempFile::CreateNew(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    int handle;
    // Retries only when a signal interrupted the call. O_EXCL makes an existing name fail with
    // EEXIST instead of opening the file already there.
    do
        handle = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        // EEXIST tells the caller to try another name. errno is read right after open, before
        // anything else can change it.
        if (errno == EEXIST) return nullptr;
        RaiseLastOSError();
    }
    // Unlinking frees the name while the open descriptor keeps the data. errno is saved first
    // because close may overwrite it.
    if (::unlink(path.constData()) != 0) {
        const int error = errno;
        ::close(handle);
        RaiseLastOSError(error);
    }
    return std::unique_ptr<TTempFile>(new TTempFile(fileName, handle));
}

// Loops because pread may move fewer bytes than asked. A return of 0 means end of file, so the
// result is short only there: a 10-byte file read for 16 bytes at offset 4 gives 6.
int64_t TTempFile::ReadAt(int64_t offset, void* buffer, int64_t count)
{
    auto* bytes = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(FHandle, bytes + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseLastOSError();
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

void TTempFile::WriteAt(int64_t offset, const void* buffer, int64_t count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(FHandle, bytes + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Disk full, file too big and quota exceeded all surface with the streams' own
            // write-error message.
            if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)
                throw EWriteError(QStringLiteral("Stream write error"));
            RaiseLastOSError();
        }
        // A write that moves nothing would loop forever, so it counts as a failed write.
        if (n == 0) throw EWriteError(QStringLiteral("Stream write error"));
        done += n;
    }
}

int64_t TTempFile::Size()
{
    struct stat info {};
    if (::fstat(FHandle, &info) != 0) RaiseLastOSError();
    // The size comes from the descriptor, because the unlinked name can no longer be looked up.
    return info.st_size;
}

// Shared by the worker and by every TKeptBytes copy made after Spill. The mutex guards the
// hand-over from Bytes to File.
struct TKeptBytes::TSpill {
    std::mutex Lock;
    // Under Lock: the bytes until the file holds them, then the file.
    QByteArray Bytes;
    std::shared_ptr<TTempFile> File;
};

bool TKeptBytes::Shares(const TKeptBytes& Other) const
{
    // Spilled holders compare only by their shared record. A copy made before the spill keeps
    // FSpill null, so it never shares with the spilled one.
    if (FSpill || Other.FSpill) return FSpill == Other.FSpill;
    return FBytes.isSharedWith(Other.FBytes) || (FNull && Other.FNull);
}

void TKeptBytes::Spill(int64_t MinSize)
{
    // Bytes mapped from a private copy of their file wait there already, outside the process's memory.
    if (FSpill || FSize < MinSize || IsMappedBytes(FBytes)) return;
    // One counter serves every spill in the process. It starts from a value computed from the
    // process id, and each name tried advances it.
    static std::atomic<uint32_t> counter{uint32_t(::getpid()) * 2654435761u};
    auto spill = std::make_shared<TSpill>();
    // FBytes is emptied on the calling thread. Copies made before still share the old array.
    spill->Bytes = std::exchange(FBytes, QByteArray());
    FSpill = spill;
    // The lambda holds its own reference to the record, so the record outlives this object if need
    // be. The size is captured by value rather than read from the object later.
    PictureWorkers()->start([spill, folder = TempFolder(), size = FSize] {
        YieldToTheWindow();
        try {
            std::unique_ptr<TTempFile> file;
            // Tries up to 256 names, each the next counter value as eight hex digits, such as
            // kept0000001f.tmp. Any error other than an existing name raises and ends the spill.
            for (int tries = 0; tries < 256 && !file; ++tries)
                file = TTempFile::CreateNew(folder + QStringLiteral("kept%1.tmp").arg(counter++, 8, 16, QLatin1Char('0')));
            // No free name was found, so the bytes stay in the record's memory.
            if (!file) return;
            QByteArray bytes;
            {
                const std::lock_guard<std::mutex> guard(spill->Lock);
                // The copy shares the array, so the write below runs without the lock and Bytes()
                // is not blocked meanwhile.
                bytes = spill->Bytes;
            }
            file->WriteAt(0, bytes.constData(), size);
            const std::lock_guard<std::mutex> guard(spill->Lock);
            // The file replaces the memory only after the whole write has succeeded; a failed
            // write raises before this point.
            spill->File = std::move(file);
            spill->Bytes = QByteArray();
        } catch (const Exception&) {
            // Kept in memory, as before.
        }
    });
}

// Until the worker finishes, the record's bytes are returned. Afterwards each call reads the file
// back into a fresh array, using a file pointer copied under the lock.
QByteArray TKeptBytes::Bytes() const
{
    if (!FSpill) return FBytes;
    std::shared_ptr<TTempFile> file;
    {
        const std::lock_guard<std::mutex> guard(FSpill->Lock);
        if (!FSpill->File) return FSpill->Bytes;
        file = FSpill->File;
    }
    QByteArray bytes(qsizetype(FSize), Qt::Uninitialized);
    // A short read is reported like a stream's ReadBuffer failure.
    if (file->ReadAt(0, bytes.data(), FSize) != FSize) throw EReadError(QStringLiteral("Stream read error"));
    return bytes;
}
