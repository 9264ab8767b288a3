#include "koResourceModulePE.h"

#include "FileStamps.h"
#include "koResourcesKinds.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/BinaryReader.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/MappedFiles.h"
#include "platform/PEImage.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <tuple>
#include <vector>

namespace {
const char* const SOperationNotApplicable = "Operation not applicable";
const char* const SFailedToLoad = "Failed to load resource module: %s";
const char* const SSourceMissing = "Source file does not exist: %s";
const char* const SMultipleMUI = "Multiple MUI items not supported";
const char* const SLoading = "Loading";
const char* const SNoResourceDirectory = "The module has no resources: it has no resource directory.";
const char* const SEmptyResourceDirectory = "The module has no resources: its resource directory is empty.";
const char* const SSaving = "Saving";
const char* const SDescription = "PE (Win32) module";
const char* const Extensions[] = {"exe", "dll", "bpl", "cpl", "scr", "ocx", "msstyles", "mui"};
// Module files from this size on are mapped as a private copy: for a file of some megabytes the kernel's copy
// costs less than filling as much fresh memory of the process's own.
constexpr int64_t ModuleMappedMinSize = int64_t(4) << 20;

// Size uninitialized bytes for a whole module file. Large ones lie in huge pages where the system has them:
// filling a large file's worth of small pages costs more than reading it.
QByteArray AllocateLarge(qsizetype Size)
{
    constexpr qsizetype HugePage = qsizetype(1) << 21;
    if (Size < HugePage) return QByteArray(Size, Qt::Uninitialized);
    // Room for the bytes to start on a huge page and end on one; the pages never touched take no memory.
    QByteArray whole(Size + 2 * HugePage, Qt::Uninitialized);
    const auto address = reinterpret_cast<quintptr>(whole.constData());
    const qsizetype offset = qsizetype((HugePage - address % HugePage) % HugePage);
#ifdef MADV_HUGEPAGE
    madvise(whole.data() + offset, size_t((Size + HugePage - 1) / HugePage * HugePage), MADV_HUGEPAGE);
#endif
    return SharedSlice(whole, offset, Size);
}

void RegisterFileTypesOf(TResourceModuleFilerClass filer)
{
    for (const char* ext : Extensions) filer->RegisterFileType(QString::fromLatin1(ext), QString::fromLatin1(SDescription), 0);
}

bool SameFile(const QString& a, const QString& b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

[[noreturn]] void RaiseCannotCreate(const QString& FileName, const QString& Reason)
{
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, Reason));
}

// Writes the pieces to the file descriptor, many at a time.
bool WritePieces(int fd, const TPEImageParts& Parts)
{
    static const char zeros[0x10000] = {};
    std::vector<iovec> batch;
    const auto flush = [&]() {
        size_t first = 0;
        while (first < batch.size()) {
            const ssize_t written = ::writev(fd, batch.data() + first, int(std::min<size_t>(batch.size() - first, IOV_MAX)));
            if (written < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            // A short write leaves the rest of the batch, the iovec it ended in cut at its front.
            size_t done = size_t(written);
            while (first < batch.size() && done >= batch[first].iov_len) done -= batch[first++].iov_len;
            if (first < batch.size()) {
                batch[first].iov_base = static_cast<char*>(batch[first].iov_base) + done;
                batch[first].iov_len -= done;
            }
        }
        batch.clear();
        return true;
    };
    for (const TPEImagePiece& piece : Parts.Pieces) {
        for (int64_t done = 0; done < piece.Size;) {
            const int64_t n = piece.Data ? piece.Size - done : std::min<int64_t>(piece.Size - done, sizeof(zeros));
            batch.push_back({const_cast<char*>(piece.Data ? piece.Data + done : zeros), size_t(n)});
            done += n;
            if (batch.size() == IOV_MAX && !flush()) return false;
        }
    }
    return flush();
}

// Replaces the file with the pieces, or leaves it as it was.
void WriteFileAtomically(const QString& FileName, const TPEImageParts& Parts, QFileDevice::Permissions Permissions)
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) RaiseCannotCreate(FileName, file.errorString());
    // A big module takes the system a while to copy and to flush to the disk: the window answers meanwhile.
    QString failure;
    RunAnswering([&] {
        if (!WritePieces(file.handle(), Parts)) failure = QString::fromLocal8Bit(std::strerror(errno));
    });
    if (!failure.isNull()) {
        file.cancelWriting();
        RaiseCannotCreate(FileName, failure);
    }
    bool committed = false;
    RunAnswering([&] { committed = file.commit(); });
    if (!committed) RaiseCannotCreate(FileName, file.errorString());
    QFile::setPermissions(FileName, Permissions);
}

void WriteFileAtomically(const QString& FileName, const QByteArray& Bytes, QFileDevice::Permissions Permissions)
{
    TPEImageParts parts;
    parts.Pieces.push_back({Bytes.constData(), Bytes.size(), {}});
    WriteFileAtomically(FileName, parts, Permissions);
}

// The module's stamp of the file written is taken from the pieces as they were written: not read back, and
// digested only if a changed time ever asks. Held tells what keeps the pieces' bytes alive meanwhile (the
// source's bytes and those of the resources written).
void NoteWritten(TCustomResourceModule* Module, const QString& FileName, std::vector<TPEImagePiece> Pieces,
                 std::vector<QByteArray> Held)
{
    int64_t size = 0;
    for (const TPEImagePiece& piece : Pieces) size += piece.Size;
    auto written = std::make_shared<const std::pair<std::vector<TPEImagePiece>, std::vector<QByteArray>>>(
        std::move(Pieces), std::move(Held));
    Module->FileStamps().NoteWritten(FileName, size, [written] {
        TWrittenDigest digest;
        for (const TPEImagePiece& piece : written->first) digest.Add(piece.Data, piece.Size);
        return digest.Result();
    });
}

// The resources the image's directory shows, as the reader reads them; nothing when it cannot be read.
std::optional<QList<TPEResource>> ResourcesOf(const QByteArray& Image)
{
    try {
        return TPEImage(Image).Resources({}, TPEImage::View);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// True when Present (a directory as read) shows exactly these resources, data included.
bool HoldsExactly(const QList<TPEResource>& Present, const QList<TPEResource>& Resources)
{
    if (Present.size() != Resources.size()) return false;
    const auto sorted = [](const QList<TPEResource>& List) {
        std::vector<const TPEResource*> result;
        result.reserve(size_t(List.size()));
        for (const TPEResource& r : List) result.push_back(&r);
        std::sort(result.begin(), result.end(), [](const TPEResource* a, const TPEResource* b) {
            return std::tie(a->Type, a->Name, a->Language) < std::tie(b->Type, b->Name, b->Language);
        });
        return result;
    };
    const std::vector<const TPEResource*> a = sorted(Present), b = sorted(Resources);
    for (size_t i = 0; i < a.size(); ++i) {
        const TPEResource& x = *a[i];
        const TPEResource& y = *b[i];
        if (x.Type != y.Type || x.Name != y.Name || x.Language != y.Language || x.Data.size() != y.Data.size())
            return false;
        if (!y.Over.empty()) {
            if (!BytesOverAre(y.Data, y.Over, x.Data)) return false;
            continue;
        }
        // Unchanged items share the image's memory.
        if (x.Data.constData() != y.Data.constData() && x.Data != y.Data) return false;
    }
    return true;
}
} // namespace

// TModuleFileBytes

namespace {
// The stamp of an open file or of a path; false when there is no file.
bool FileStamp(int Handle, const QString& FileName, std::array<int64_t, 7>& Stamp)
{
    struct stat info {};
    if ((Handle >= 0 ? ::fstat(Handle, &info) : ::stat(QFile::encodeName(FileName).constData(), &info)) != 0)
        return false;
    Stamp = {int64_t(info.st_dev), int64_t(info.st_ino), int64_t(info.st_size), int64_t(info.st_mtim.tv_sec),
             int64_t(info.st_mtim.tv_nsec), int64_t(info.st_ctim.tv_sec), int64_t(info.st_ctim.tv_nsec)};
    return true;
}
} // namespace

TModuleFileBytes TModuleFileBytes::Read(const QString& FileName)
{
    TModuleFileBytes result;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    result.Known = FileStamp(file.handle(), FileName, result.Stamp);
    // The items keep parts of these bytes, and a file changed by another program while it is open must not
    // change or take them away: a big file is mapped as a private copy (its pages not the process's to
    // hold), a small one read.
    qsizetype done = 0;
    if (std::optional<QByteArray> mapped = MapFileCopy(file.handle(), file.size(), ModuleMappedMinSize)) {
        result.Bytes = *mapped;
        done = result.Bytes.size();
    } else {
        QByteArray bytes = AllocateLarge(static_cast<qsizetype>(file.size()));
        while (done < bytes.size()) {
            const qint64 n = file.read(bytes.data() + done, bytes.size() - done);
            if (n < 0) throw EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, file.errorString()));
            if (n == 0) break;
            done += static_cast<qsizetype>(n);
        }
        bytes.truncate(done);
        result.Bytes = bytes;
    }
    // A file that changed while it was read is not known to hold these bytes.
    std::array<int64_t, 7> after{};
    result.Known = result.Known && FileStamp(file.handle(), FileName, after) && after == result.Stamp &&
                   result.Stamp[2] == done;
    return result;
}

bool TModuleFileBytes::StillHeldBy(const QString& FileName) const
{
    std::array<int64_t, 7> now{};
    return Known && FileStamp(-1, FileName, now) && now == Stamp;
}

// TResourceModulePE

TResourceModulePE::TResourceModulePE(const QString& AFilename) { SetFilename(AFilename); }

std::optional<QByteArray> TResourceModulePE::BytesAsRead(const QString& File) const
{
    // A mapped copy is this process's own: nobody else changes it, so it stands for the file as read too.
    if (!FSource.Known || File != Filename()) return TResourceModule::BytesAsRead(File);
    return FSource.Bytes;
}

namespace {

// The COFF file header's machine and characteristics, from a module's bytes; nothing when they are not a
// PE image's.
std::optional<std::pair<uint16_t, uint16_t>> FileHeaderOf(const QByteArray& Bytes)
{
    const auto word = [&](qsizetype At) { return uint16_t(uint8_t(Bytes[At]) | uint8_t(Bytes[At + 1]) << 8); };
    if (Bytes.size() < 0x40 || !Bytes.startsWith("MZ")) return std::nullopt;
    const qsizetype pe = qsizetype(word(0x3C)) | qsizetype(word(0x3E)) << 16;
    if (pe < 0 || pe > Bytes.size() - 24 || QByteArrayView(Bytes).sliced(pe, 4) != QByteArrayView("PE\0\0", 4)) return std::nullopt;
    return std::pair(word(pe + 4), word(pe + 22));
}

} // namespace

std::optional<TModuleMachine> ModuleMachine(const TCustomResourceModule& Module)
{
    const auto* pe = qobject_cast<const TResourceModulePE*>(&Module);
    const auto header = pe ? FileHeaderOf(pe->Source().Bytes) : std::nullopt;
    if (!header) return std::nullopt;
    TModuleMachine machine;
    switch (header->first) {
    case 0x014C: machine.Architecture = QStringLiteral("x86"); break;
    case 0x8664: machine.Architecture = QStringLiteral("amd64"); break;
    case 0xAA64: machine.Architecture = QStringLiteral("arm64"); break;
    case 0x0200: machine.Architecture = QStringLiteral("ia64"); break;
    case 0x01C0:
    case 0x01C4: machine.Architecture = QStringLiteral("arm"); break;
    default: machine.Architecture = QStringLiteral("*"); break;
    }
    constexpr uint16_t ImageFileDll = 0x2000;
    machine.Library = (header->second & ImageFileDll) != 0;
    return machine;
}

bool TResourceModulePE::Handles(const QString& FileName)
{
    const QString ext = ExtractFileExt(FileName).mid(1);
    for (const char* known : Extensions)
        if (SameText(ext, QString::fromLatin1(known))) return true;
    return false;
}

// Reader

bool TResourceModuleReaderPE::Handles(TStream* Stream)
{
    if (!MatchSignature(Stream, "MZ", QByteArray("\xFF\xFF", 2), 0)) return false;
    const int64_t position = Stream->Position();
    QByteArray offsetBytes;
    TFinally restore([&] { Stream->SetPosition(position); });
    Stream->SetPosition(60);
    offsetBytes = Stream->ReadBytes(4);
    if (offsetBytes.size() < 4) return false;
    const uint32_t offset = TBinaryReader(offsetBytes).U32(0, "DOS header");
    return MatchSignature(Stream, QByteArray("PE\0\0", 4), QByteArray(4, char(0xFF)), offset);
}

std::unique_ptr<TCustomResourceModule> TResourceModuleReaderPE::LoadFromStream(TStream&)
{
    throw EInvalidOperation(QString::fromLatin1(SOperationNotApplicable));
}

std::unique_ptr<TCustomResourceModule> TResourceModuleReaderPE::LoadFromFile(const QString& Filename)
{
    TModuleFileBytes file = TModuleFileBytes::Read(Filename);
    const QByteArray bytes = file.Bytes;
    const TPEImage image(bytes);
    // Said once the file has opened: a save can keep only what a module that opened holds.
    const QString cut = image.CutShortWarning();
    // A module without resources opens as an empty module. The items share their data with the file's bytes.
    const QList<TPEResource> resources =
        image.Resources([](const QString& warning) { LogMessage(warning, rmWarning); }, TPEImage::View);
    auto module = std::make_unique<TResourceModulePE>(Filename);
    file.Resources = resources;
    module->SetSource(std::move(file));
    module->BeforeLoad();
    FProgressMax = static_cast<int>(resources.size());
    FProgressCount = 0;
    DoProgress(psBegin, 0, FProgressMax, QString::fromLatin1(SLoading));
    TFinally end([&] { DoProgress(psEnd, FProgressCount, FProgressMax, QString::fromLatin1(SLoading)); });
    TUpdateGuard batch(module.get());
    TProgressPacer pacer;
    // Entries that share data share the file's bytes; one item of a kind decodes them, the others when needed.
    TSharedResourceData shared;
    shared.DeferAny();
    for (const TPEResource& resource : resources) {
        try {
            // A name in the directory stays a name, whatever its text ("#12" too).
            const TResourceIdent type(resource.Type);
            const TResourceIdent name(resource.Name);
            TMessageContextScope context(type, name);
            TResourceDataStream data(resource.Data.isEmpty()
                                         ? QByteArray()
                                         : SharedSlice(bytes, resource.Data.constData() - bytes.constData(),
                                                       resource.Data.size()));
            TCustomResourceItem* item = LoadResourceItem(module.get(), type, name, resource.Language, data, data.Size(), {}, &shared);
            ++FProgressCount;
            if (pacer.Due()) DoProgress(psProgress, FProgressCount, FProgressMax, ResourceItemProgressText(item));
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            const auto* error = dynamic_cast<const Exception*>(&e);
            throw Exception(Format(QString::fromLatin1(SFailedToLoad),
                                   {error ? error->Message() : QString::fromUtf8(e.what())}));
        }
    }
    if (!cut.isEmpty()) LogMessage(cut, rmWarning);
    // An empty tree would otherwise leave the user to guess whether the reading failed.
    if (resources.isEmpty())
        LogMessage(QString::fromLatin1(image.DataDirectory(TPEImage::ddResource).VirtualAddress == 0 ? SNoResourceDirectory
                                                                                                       : SEmptyResourceDirectory),
                   rmInfo);
    return module;
}

void TResourceModuleReaderPE::RegisterFileTypes() { RegisterFileTypesOf(ClassInfo()); }

// Writer

namespace {

bool IsPEFile(const QString& FileName)
{
    if (!QFileInfo(FileName).isFile()) return false;
    try {
        TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
        return TResourceModuleReaderPE::Handles(&file);
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

bool TResourceModuleWriterPE::Handles(TCustomResourceModule* Module, const QString& FileName)
{
    if (!qobject_cast<TResourceModulePE*>(Module) || !QFileInfo::exists(Module->Filename())) return false;
    // A module saved in another format (a RES file) has no PE file left to make the copy from; its own
    // name and extension now belong to that format's writer.
    if (!IsPEFile(Module->Filename())) return false;
    // Modules come with many extensions (drivers, MUI files, UEFI images...): whatever the reader took
    // is written back under its own name, its own extension or over another PE file.
    if (TResourceModulePE::Handles(FileName) || SameFile(Module->Filename(), FileName) ||
        SameText(ExtractFileExt(FileName), ExtractFileExt(Module->Filename())))
        return true;
    return IsPEFile(FileName);
}

void TResourceModuleWriterPE::SaveToStream(TCustomResourceModule*, TStream&, const QString&, const QString&)
{
    throw EInvalidOperation(QString::fromLatin1(SOperationNotApplicable));
}

void TResourceModuleWriterPE::SaveToFile(TCustomResourceModule* Module, const QString& FileName, const QString&)
{
    auto* module = qobject_cast<TResourceModulePE*>(Module);
    ATELIER_ASSERT(module != nullptr);
    const QString source = Module->Filename();
    if (!QFileInfo::exists(source)) throw Exception(Format(QString::fromLatin1(SSourceMissing), {source}));
    // The bytes read when the module was opened serve while the file still holds them.
    const TModuleFileBytes sourceFile =
        module->Source().StillHeldBy(source) ? module->Source() : TModuleFileBytes::Read(source);
    const QByteArray& sourceBytes = sourceFile.Bytes;
    const QFileDevice::Permissions permissions = QFileInfo(source).permissions();

    const std::vector<TCustomResourceItem*> items = WritableResourceItems(Module);
    const int count = static_cast<int>(items.size());
    DoProgress(psBegin, 0, count, QString::fromLatin1(SSaving));
    TFinally end([&] { DoProgress(psEnd, count, count, QString::fromLatin1(SSaving)); });
    QList<TPEResource> resources;
    resources.reserve(count);
    int index = 0;
    TProgressPacer pacer;
    for (TCustomResourceItem* item : items) {
        ++index;
        if (pacer.Due()) DoProgress(psProgress, index, count, ResourceItemProgressText(item));
        // Unchanged items hand over the bytes they were read with, which share the source's memory. A
        // picture whose last rows are still on their way into a worker's copy of its bytes hands over the
        // bytes and those rows, written laid over them: the save does not wait for the worker.
        TPEResource resource{item->ResourceType(), item->Name(), item->Language(), 0, {}, {}};
        resource.Data = item->SavedDataBytes(resource.Over);
        resources.append(std::move(resource));
    }

    // Nothing to change: the file stays as it is (no backup either), a copy is the file's own bytes.
    const std::optional<QList<TPEResource>> present = sourceFile.Resources ? sourceFile.Resources : ResourcesOf(sourceBytes);
    if (present && HoldsExactly(*present, resources)) {
        if (!SameFile(source, FileName)) WriteFileAtomically(FileName, sourceBytes, permissions);
        NoteWritten(Module, FileName, {{sourceBytes.constData(), sourceBytes.size(), {}}}, {sourceBytes});
        return;
    }

    // The directory is rebuilt whole, so a module's one MUI item needs no pass of its own; two are refused.
    const TResourceIdent mui(QStringLiteral("MUI"));
    if (TCustomResourceItem* first = Module->Find(mui)) {
        for (TCustomResourceItem* item : *Module->Items())
            if (item != first && item->ResourceType() == mui) throw Exception(QString::fromLatin1(SMultipleMUI));
    }
    const TPEImageParts image = ReplacePEResourcesInParts(sourceBytes, resources, [](const QString& warning) {
        LogMessage(warning, rmWarning);
    });

    if (SameFile(source, FileName)) {
        // The old file stays beside the new one; without it nothing is overwritten.
        const QString backup = FileName + QStringLiteral(".backup");
        WriteFileAtomically(backup, sourceBytes, permissions);
    }
    WriteFileAtomically(FileName, image, permissions);
    std::vector<QByteArray> held{sourceBytes};
    held.reserve(size_t(resources.size()) + 1);
    for (const TPEResource& resource : resources) held.push_back(resource.Data);
    NoteWritten(Module, FileName, image.Pieces, std::move(held));
}

void TResourceModuleWriterPE::RegisterFileTypes() { RegisterFileTypesOf(ClassInfo()); }

void koResourceModulePE_Initialize()
{
    TResourceModuleReaderPE::ClassInfo()->Register(0);
    TResourceModuleReaderPE::RegisterFileTypes();
    TResourceModuleWriterPE::ClassInfo()->Register(0);
    TResourceModuleWriterPE::RegisterFileTypes();
}

void koResourceModulePE_Finalize()
{
    TResourceModuleWriterPE::ClassInfo()->Unregister();
    TResourceModuleReaderPE::ClassInfo()->Unregister();
}
