// The in-memory loader on DLLs that mingw builds here: a 64-bit one that imports from a "host.dll" the
// test supplies (two functions by name, one by ordinal) and exports code and relocated pointers, and a
// 32-bit one that can be mapped but not run (sources in tests/fixtures/memmodule/).
#include "model/MemoryModule.h"
#include "platform/PEImage.h"
#include "platform/PeerTools.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include "TestPaths.h"

#if defined(__x86_64__)
// The fixtures are Windows DLLs, so on x86-64 the host functions they call use the Microsoft
// calling convention. On other targets the macro is empty.
#define HOST_ABI __attribute__((ms_abi))
#else
#define HOST_ABI
#endif

namespace {

// What the fixture's imports did.
struct THostLog {
    // The argument pairs HostAdd received, in call order.
    QList<QPair<int, int>> Added;
    // The reasons passed to HostNotify, in order. The tests expect DLL_PROCESS_ATTACH on load and
    // DLL_PROCESS_DETACH on free.
    QList<unsigned> Notified;
};
// Shared by all tests through the extern "C" functions below, and cleared by the fixture class
// before each test.
THostLog HostLog;

extern "C" {
HOST_ABI int HostAdd(int a, int b)
{
    HostLog.Added.append({a, b});
    return a + b;
}
HOST_ABI void HostNotify(unsigned reason) { HostLog.Notified.append(reason); }
HOST_ABI int HostOrdinal() { return 7; }
}

// Supplies host.dll; what it lacks is set per test. Counts the libraries handed out and freed.
class THostResolver : public TMemoryModuleResolver {
public:
    // When false, no library is handed out at all.
    bool HasLibrary = true;
    // Names for which GetProcAddress answers null, so that a by-name import fails.
    QSet<QByteArray> MissingNames;
    bool HasOrdinal = true;
    // Each successful LoadLibrary appends the same handle, so Loaded and Freed compare equal only
    // when every load was matched by a free.
    QList<void*> Loaded;
    QList<void*> Freed;

    // Only host.dll, compared without regard to case, is known. The handle is the address of
    // FHandle, which both GetProcAddress overloads check.
    void* LoadLibrary(const QString& Name) override
    {
        if (!HasLibrary || Name.compare(QStringLiteral("host.dll"), Qt::CaseInsensitive) != 0) return nullptr;
        Loaded.append(&FHandle);
        return &FHandle;
    }
    void* GetProcAddress(void* Library, const QByteArray& Name) override
    {
        if (Library != &FHandle || MissingNames.contains(Name)) return nullptr;
        if (Name == "HostAdd") return reinterpret_cast<void*>(&HostAdd);
        if (Name == "HostNotify") return reinterpret_cast<void*>(&HostNotify);
        return nullptr;
    }
    void* GetProcAddress(void* Library, uint16_t Ordinal) override
    {
        // Ordinal 7 is the only ordinal served, and only while HasOrdinal is set.
        return Library == &FHandle && HasOrdinal && Ordinal == 7 ? reinterpret_cast<void*>(&HostOrdinal) : nullptr;
    }
    void FreeLibrary(void* Library) override { Freed.append(Library); }

private:
    int FHandle = 0;
};

// The lines of /proc/self/maps but the heap's, whose end moves with every allocation.
QStringList ProcessMappings()
{
    QFile file(QStringLiteral("/proc/self/maps"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList result;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty() && !line.endsWith("[heap]")) result.append(QString::fromLatin1(line));
    return result;
}

// "rwx" letters ('-' for none) of the mapping that holds p; empty when p is not mapped.
QString AccessAt(const void* p)
{
    // Each maps line begins "start-end perms". The range is split on '-' and read as hex, and the
    // first three permission letters are returned, dropping the fourth.
    const auto address = reinterpret_cast<uintptr_t>(p);
    for (const QString& line : ProcessMappings()) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QStringList range = fields.value(0).split(QLatin1Char('-'));
        if (range.size() != 2) continue;
        if (address >= range[0].toULongLong(nullptr, 16) && address < range[1].toULongLong(nullptr, 16))
            return fields.value(1).left(3);
    }
    return {};
}

// Holds the given address range so that a module preferring it must go elsewhere.
class TBlockedRange {
public:
    TBlockedRange(uint64_t address, size_t size) : FSize(size)
    {
        // MAP_FIXED_NOREPLACE fails rather than replace an existing mapping, and PROT_NONE leaves
        // the range inaccessible. FBase is MAP_FAILED when the range could not be taken.
        FBase = mmap(reinterpret_cast<void*>(address), size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                     -1, 0);
    }
    ~TBlockedRange()
    {
        if (FBase != MAP_FAILED) munmap(FBase, FSize);
    }
    // Tests check this before relying on the block, since the mapping has to sit exactly at the
    // requested address.
    bool Held(uint64_t address) const { return FBase == reinterpret_cast<void*>(address); }

private:
    void* FBase;
    size_t FSize;
};

struct TFixtures {
    QString Skip;           // why the fixtures are not there
    QByteArray Module;      // 64-bit, DllMain returns TRUE
    QByteArray Refusing;    // 64-bit, DllMain returns FALSE
    QByteArray Module32;    // 32-bit
    QList<uint32_t> Dir64;  // RVAs of Module's DIR64 relocations, as objdump reads them
};

// Builds every fixture with the mingw tools. It makes an import library for host.dll from
// host.def, the 64-bit module twice (ATTACH_RESULT 1 and 0) with preferred base 0x340000000, the
// 32-bit module without that import library, and an objdump listing of the first module. A missing
// tool or any failed run returns with only Skip set.
TFixtures BuildFixtures()
{
    TFixtures f;
    const QString gcc = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc"));
    const QString gcc32 = FindPeerTool(QStringLiteral("i686-w64-mingw32-gcc"));
    const QString dlltool = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-dlltool"));
    const QString objdump = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-objdump"));
    if (gcc.isEmpty() || gcc32.isEmpty() || dlltool.isEmpty() || objdump.isEmpty()) {
        f.Skip = QStringLiteral("the mingw-w64 tools are not installed");
        return f;
    }
    // The temporary directory and its files are deleted when this function returns, so each output
    // is read into memory before then.
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QLatin1String(name)); };
    const auto source = [](const char* name) -> QString {
        return QStringLiteral(ATELIER_SOURCE_DIR "/tests/fixtures/memmodule/") + QLatin1String(name);
    };
    const auto read = [&](const char* name) {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QStringList common{QStringLiteral("-shared"), QStringLiteral("-nostdlib"), QStringLiteral("-O1"),
                             QStringLiteral("-fno-stack-protector")};
    QList<TPeerToolResult> runs;
    runs << RunPeerTool(dlltool, {QStringLiteral("-d"), source("host.def"), QStringLiteral("-l"), path("libhost.a")});
    // "1" builds fixture.dll, whose DllMain succeeds, and "0" builds refusing.dll.
    for (const char* result : {"1", "0"})
        runs << RunPeerTool(gcc, QStringList(common)
                                     << QStringLiteral("-mno-stack-arg-probe") << QStringLiteral("-DATTACH_RESULT=") + QLatin1String(result)
                                     << QStringLiteral("-Wl,--entry=DllMain") << QStringLiteral("-Wl,--image-base=0x340000000")
                                     << QStringLiteral("-o") << path(*result == '1' ? "fixture.dll" : "refusing.dll")
                                     << source("module.c") << path("libhost.a"));
    runs << RunPeerTool(gcc32, QStringList(common) << QStringLiteral("-Wl,--entry=_DllMain@12") << QStringLiteral("-o")
                                                   << path("fixture32.dll") << source("module32.c"));
    const TPeerToolResult dump = RunPeerTool(objdump, {QStringLiteral("-p"), path("fixture.dll")});
    runs << dump;
    for (const TPeerToolResult& run : runs)
        if (!run.Ok()) {
            f.Skip = QStringLiteral("building the fixtures failed: ") + run.Describe();
            return f;
        }
    f.Module = read("fixture.dll");
    f.Refusing = read("refusing.dll");
    f.Module32 = read("fixture32.dll");
    // The bracketed hex number on each DIR64 line of objdump's relocation listing is the RVA of
    // the 8-byte slot being relocated.
    static const QRegularExpression reloc(QStringLiteral(R"(reloc\s+\d+\s+offset\s+[0-9a-f]+\s+\[([0-9a-f]+)\]\s+DIR64)"));
    for (auto it = reloc.globalMatch(QString::fromLatin1(dump.Out)); it.hasNext();)
        f.Dir64.append(it.next().captured(1).toUInt(nullptr, 16));
    return f;
}

const TFixtures& Fixtures()
{
    // A function-local static, built on first use and then shared by every test for the rest of
    // the run, even when it holds only Skip.
    static const TFixtures fixtures = BuildFixtures();
    return fixtures;
}

// Binds F for the test body, and skips the test with the reason when the fixtures could not be
// built.
#define REQUIRE_FIXTURES()                                                                                    \
    const TFixtures& F = Fixtures();                                                                           \
    if (!F.Skip.isEmpty()) GTEST_SKIP() << F.Skip.toStdString()

uint64_t ImageBaseOf(const QByteArray& image)
{
    const TPEImage pe(image);
    // ImageBase is the 8 bytes at offset 24 of a PE32+ optional header. In a PE32 header it is the
    // 4 bytes at offset 28, after BaseOfData.
    const char* field = image.constData() + pe.OptionalHeaderOffset() + (pe.Is64() ? 24 : 28);
    return pe.Is64() ? qFromLittleEndian<uint64_t>(field) : qFromLittleEndian<uint32_t>(field);
}

// Bytes patched into a copy of the image, at an offset relative to a header.
QByteArray Patched(QByteArray image, int64_t offset, uint64_t value, int width)
{
    // The image is taken by value, so the shared fixture stays untouched. Widths other than 8 or 4
    // write 2 bytes, and the caller must keep offset + width inside the image.
    if (width == 8)
        qToLittleEndian<uint64_t>(value, image.data() + offset);
    else if (width == 4)
        qToLittleEndian<uint32_t>(uint32_t(value), image.data() + offset);
    else
        qToLittleEndian<uint16_t>(uint16_t(value), image.data() + offset);
    return image;
}

int64_t SectionHeaderOffset(const QByteArray& image, const char* name)
{
    const TPEImage pe(image);
    for (int i = 0; i < pe.Sections().size(); ++i)
        if (pe.Sections()[i].Name.startsWith(name)) return pe.SectionTableOffset() + 40 * i;
    return -1;
}

const TPESection* SectionNamed(const TPEImage& pe, const char* name)
{
    for (const TPESection& s : pe.Sections())
        if (s.Name.startsWith(name)) return &s;
    return nullptr;
}

class MemoryModuleInterop : public ::testing::Test {
protected:
    // HostLog is global, so each test starts with an empty log.
    void SetUp() override { HostLog = {}; }
};

} // namespace

#if defined(__x86_64__)

// With nothing in the way, the module maps at the base it prefers, DllMain runs once with
// DLL_PROCESS_ATTACH, and host.dll is loaded exactly once.
TEST_F(MemoryModuleInterop, LoadsAtPreferredBaseRunsEntryPointImportsAndExports)
{
    REQUIRE_FIXTURES();
    // Taken before loading so that, after the free, all of the process's mappings except the heap
    // can be compared whole.
    const QStringList before = ProcessMappings();
    THostResolver resolver;
    QString error;
    PMemoryModule module = MemoryLoadLibrary(F.Module.constData(), size_t(F.Module.size()), resolver, &error);
    ASSERT_NE(module, nullptr) << error.toStdString();
    EXPECT_EQ(reinterpret_cast<uint64_t>(module->CodeBase), ImageBaseOf(F.Module));
    EXPECT_TRUE(module->Initialized);
    EXPECT_EQ(HostLog.Notified, QList<unsigned>{DLL_PROCESS_ATTACH});
    EXPECT_EQ(resolver.Loaded.size(), 1);
    // The mapped headers name the base they were mapped at.
    EXPECT_EQ(ImageBaseOf(QByteArray::fromRawData(module->CodeBase, 0x400)), reinterpret_cast<uint64_t>(module->CodeBase));

    // At its own base nothing is relocated: the pointers hold what the file holds.
    auto* global = static_cast<int*>(MemoryGetProcAddress(module, "Global"));
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(*global, 42);
    EXPECT_EQ(*static_cast<int**>(MemoryGetProcAddress(module, "GlobalPointer")), global);
    EXPECT_STREQ(*static_cast<const char**>(MemoryGetProcAddress(module, "TextPointer")), "fixture");

    using TCallHost = int(HOST_ABI*)(int, int);
    auto callHost = reinterpret_cast<TCallHost>(MemoryGetProcAddress(module, "CallHost"));
    ASSERT_NE(callHost, nullptr);
    // The expected value combines HostAdd's 2 + 3 with HostOrdinal's 7, and HostLog confirms that
    // HostAdd was reached once.
    EXPECT_EQ(callHost(2, 3), 507); // HostAdd by name, HostOrdinal by ordinal
    EXPECT_EQ(HostLog.Added, (QList<QPair<int, int>>{{2, 3}}));

    // Exact names only.
    for (const char* name : {"Missing", "callhost", "CallHos", "CallHostX", ""})
        EXPECT_EQ(MemoryGetProcAddress(module, name), nullptr) << name;

    // Freeing calls DllMain with DLL_PROCESS_DETACH, returns host.dll to the resolver and leaves
    // the mappings as they were before loading.
    MemoryFreeLibrary(module);
    EXPECT_EQ(HostLog.Notified, (QList<unsigned>{DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH}));
    EXPECT_EQ(resolver.Freed, resolver.Loaded);
    EXPECT_EQ(ProcessMappings(), before);
    // A null module is accepted.
    MemoryFreeLibrary(nullptr);
}

// With the preferred range held, the loader has to map the module elsewhere and apply every DIR64
// relocation. Comparing section bytes from the two loads shows that each relocated 8-byte slot
// differs by exactly the load delta and every other readable byte is equal.
TEST_F(MemoryModuleInterop, ElsewhereOnlyRelocatedPointersShift)
{
    REQUIRE_FIXTURES();
    ASSERT_FALSE(F.Dir64.isEmpty());
    const TPEImage pe(F.Module);
    const uint64_t preferred = ImageBaseOf(F.Module);

    // The readable bytes of every section of a loaded module.
    const auto snapshot = [&](PMemoryModule module) {
        QList<QByteArray> sections;
        for (const TPESection& s : pe.Sections()) {
            const char* at = module->CodeBase + s.VirtualAddress;
            // A section whose first page is not readable contributes empty bytes, so both
            // snapshots keep one entry per section.
            sections.append(AccessAt(at).startsWith(QLatin1Char('r')) ? QByteArray(at, s.VirtualSize) : QByteArray());
        }
        return sections;
    };
    THostResolver resolver;
    PMemoryModule home = MemoryLoadLibrary(F.Module.constData(), size_t(F.Module.size()), resolver);
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(reinterpret_cast<uint64_t>(home->CodeBase), preferred);
    const QList<QByteArray> atHome = snapshot(home);
    // The first load must be freed before the range is blocked, or the block would find the range
    // taken and Held would fail.
    MemoryFreeLibrary(home);

    const TBlockedRange blocked(preferred, pe.SizeOfImage());
    ASSERT_TRUE(blocked.Held(preferred));
    PMemoryModule moved = MemoryLoadLibrary(F.Module.constData(), size_t(F.Module.size()), resolver);
    ASSERT_NE(moved, nullptr);
    const uint64_t delta = reinterpret_cast<uint64_t>(moved->CodeBase) - preferred;
    ASSERT_NE(delta, 0u);
    const QList<QByteArray> elsewhere = snapshot(moved);

    int compared = 0;
    for (int i = 0; i < pe.Sections().size(); ++i) {
        const TPESection& s = pe.Sections()[i];
        const QByteArray& a = atHome[i];
        const QByteArray& b = elsewhere[i];
        ASSERT_EQ(a.size(), b.size()) << s.Name.constData();
        for (qsizetype at = 0; at < a.size(); ++at) {
            const uint32_t rva = s.VirtualAddress + uint32_t(at);
            if (F.Dir64.contains(rva)) {
                EXPECT_EQ(qFromLittleEndian<uint64_t>(b.constData() + at) - qFromLittleEndian<uint64_t>(a.constData() + at),
                          delta)
                    << "relocation at RVA " << std::hex << rva;
                ++compared;
                // Skips the other 7 bytes of the slot just compared.
                at += 7;
                continue;
            }
            EXPECT_EQ(a[at], b[at]) << "RVA " << std::hex << rva;
        }
    }
    EXPECT_EQ(compared, F.Dir64.size()); // every relocation lies in a readable section
    // The moved module still runs: its code reaches its own data and the host.
    auto* global = static_cast<int*>(MemoryGetProcAddress(moved, "Global"));
    using TAddressOf = int*(HOST_ABI*)();
    // AddressOfGlobal returns an address worked out by the moved code, which must equal the
    // exported Global.
    EXPECT_EQ(reinterpret_cast<TAddressOf>(MemoryGetProcAddress(moved, "AddressOfGlobal"))(), global);
    EXPECT_EQ(*static_cast<int**>(MemoryGetProcAddress(moved, "GlobalPointer")), global);
    using TCallHost = int(HOST_ABI*)(int, int);
    EXPECT_EQ(reinterpret_cast<TCallHost>(MemoryGetProcAddress(moved, "CallHost"))(40, 2), 4207);
    MemoryFreeLibrary(moved);
}

// .xdata is made discardable by setting 0x02000000 in the Characteristics field, which sits 36
// bytes into its 40-byte section header. It must end up with no access, while every section after
// it still gets its own protection.
TEST_F(MemoryModuleInterop, SectionsGetProtectionsDiscardableOnesAreDecommitted)
{
    REQUIRE_FIXTURES();
    // .xdata made discardable: the sections after it must still be protected.
    const int64_t xdata = SectionHeaderOffset(F.Module, ".xdata");
    ASSERT_GE(xdata, 0);
    const TPEImage original(F.Module);
    const uint32_t characteristics = SectionNamed(original, ".xdata")->Characteristics;
    const QByteArray image = Patched(F.Module, xdata + 36, characteristics | 0x02000000, 4);
    THostResolver resolver;
    PMemoryModule module = MemoryLoadLibrary(image.constData(), size_t(image.size()), resolver);
    ASSERT_NE(module, nullptr);
    const TPEImage pe(image);
    const struct {
        const char* Section;
        const char* Access;
    } expected[] = {{".text", "r-x"}, {".data", "rw-"}, {".rdata", "r--"}, {".pdata", "r--"},
                    {".xdata", "---"}, {".edata", "r--"}, {".idata", "rw-"}};
    for (const auto& e : expected) {
        const TPESection* s = SectionNamed(pe, e.Section);
        ASSERT_NE(s, nullptr) << e.Section;
        EXPECT_EQ(AccessAt(module->CodeBase + s->VirtualAddress), QLatin1String(e.Access)) << e.Section;
    }
    // Exports in the sections after the discarded one are still found.
    EXPECT_NE(MemoryGetProcAddress(module, "CallHost"), nullptr);
    MemoryFreeLibrary(module);

    // With the export directory itself discarded, lookups find nothing instead of touching its pages.
    const int64_t edata = SectionHeaderOffset(F.Module, ".edata");
    const QByteArray noExports =
        Patched(F.Module, edata + 36, SectionNamed(original, ".edata")->Characteristics | 0x02000000, 4);
    module = MemoryLoadLibrary(noExports.constData(), size_t(noExports.size()), resolver);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(AccessAt(module->CodeBase + SectionNamed(original, ".edata")->VirtualAddress), QLatin1String("---"));
    // The export directory's pages have no access, so the lookup has to report no match rather
    // than read them.
    EXPECT_EQ(MemoryGetProcAddress(module, "CallHost"), nullptr);
    MemoryFreeLibrary(module);
}

// Zeroing AddressOfEntryPoint, at byte 16 of the optional header, leaves no DllMain to call. The
// module loads with Initialized false, nothing is notified on load or free, and every library and
// mapping is still returned.
TEST_F(MemoryModuleInterop, WithoutEntryPointLoadsUninitializedAndReleasesFully)
{
    REQUIRE_FIXTURES();
    const TPEImage pe(F.Module);
    const QByteArray image = Patched(F.Module, pe.OptionalHeaderOffset() + 16, 0, 4);
    const QStringList before = ProcessMappings();
    THostResolver resolver;
    PMemoryModule module = MemoryLoadLibrary(image.constData(), size_t(image.size()), resolver);
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(module->Initialized);
    MemoryFreeLibrary(module);
    EXPECT_TRUE(HostLog.Notified.isEmpty());
    EXPECT_EQ(resolver.Freed, resolver.Loaded);
    EXPECT_EQ(ProcessMappings(), before);
}

// A 32-bit image with an entry point is refused, and the error names its machine type, 0x14C. With
// the entry point zeroed it maps as data below 4 GiB, and its 4-byte GlobalPointer holds Global's
// address at either base.
TEST_F(MemoryModuleInterop, ImagesOf32BitsMapAsDataButNeverRun)
{
    REQUIRE_FIXTURES();
    const TPEImage pe(F.Module32);
    ASSERT_FALSE(pe.Is64());
    THostResolver resolver;
    QString error;
    const QStringList before = ProcessMappings();
    EXPECT_EQ(MemoryLoadLibrary(F.Module32.constData(), size_t(F.Module32.size()), resolver, &error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("0x14C"))) << error.toStdString();
    EXPECT_EQ(ProcessMappings(), before);

    // Without an entry point nothing has to run: the image maps, relocated (HIGHLOW) when moved.
    const QByteArray data = Patched(F.Module32, pe.OptionalHeaderOffset() + 16, 0, 4);
    const uint64_t preferred = ImageBaseOf(data);
    for (bool block : {false, true}) {
        SCOPED_TRACE(block ? "moved" : "at home");
        // Only the second pass blocks the preferred range, so the loop checks the home mapping
        // first and then a relocated one.
        std::optional<TBlockedRange> blocked;
        if (block) blocked.emplace(preferred, pe.SizeOfImage());
        PMemoryModule module = MemoryLoadLibrary(data.constData(), size_t(data.size()), resolver, &error);
        ASSERT_NE(module, nullptr) << error.toStdString();
        const auto base = reinterpret_cast<uint64_t>(module->CodeBase);
        EXPECT_EQ(base == preferred, !block);
        // The image's pointers are 4 bytes wide, so the whole mapping must end at or below
        // UINT32_MAX.
        EXPECT_LE(base + pe.SizeOfImage(), uint64_t(UINT32_MAX));
        const auto global = reinterpret_cast<uint64_t>(MemoryGetProcAddress(module, "Global"));
        ASSERT_NE(global, 0u);
        EXPECT_EQ(qFromLittleEndian<uint32_t>(MemoryGetProcAddress(module, "GlobalPointer")), global);
        MemoryFreeLibrary(module);
    }
}

// Each case loads a broken image, or uses a resolver that lacks something. It expects null, an
// error naming the cause, no mapping left over, every library handed back, and no detach call.
TEST_F(MemoryModuleInterop, FailuresReturnNothingAndLeaveNothingMapped)
{
    REQUIRE_FIXTURES();
    const TPEImage pe(F.Module);
    const int64_t text = SectionHeaderOffset(F.Module, ".text");
    const TPESection* reloc = SectionNamed(pe, ".reloc");
    const TPESection* idata = SectionNamed(pe, ".idata");
    ASSERT_TRUE(reloc && idata && text >= 0);
    const int64_t relocData = reloc->PointerToRawData;
    // The first import descriptor's Name field, as a file offset.
    const int64_t importName = pe.RvaToOffset(pe.DataDirectory(TPEImage::ddImport).VirtualAddress, 20) + 12;
    // The export directory's fields that the export cases overwrite are NumberOfFunctions at 20,
    // NumberOfNames at 24, the name table RVA at 32 and the ordinal table RVA at 36.
    const int64_t exports = pe.RvaToOffset(pe.DataDirectory(TPEImage::ddExport).VirtualAddress, 40);
    // A relocation directory and its first block spanning 128 MiB of an image made large: only the file's
    // size ends the walk soon.
    const int64_t relocSize = pe.OptionalHeaderOffset() + 112 + 8 * TPEImage::ddBaseReloc + 4;
    // SizeOfImage (byte 56) becomes 256 MiB, and both the relocation directory's Size and its
    // first block's SizeOfBlock become 128 MiB, more than the file holds.
    const QByteArray relocsPastFile = Patched(
        Patched(Patched(F.Module, pe.OptionalHeaderOffset() + 56, 0x10000000, 4), relocSize, 0x08000000, 4),
        relocData + 4, 0x08000000, 4);

    const struct {
        const char* Case;
        QByteArray Image;
        std::function<void(THostResolver&)> Resolver;
        bool Moved;           // the preferred base is taken
        const char* Message;  // part of the reason given
    } cases[] = {
        {"entry point refuses", F.Refusing, {}, false, "refused"},
        {"library not present", F.Module, [](THostResolver& r) { r.HasLibrary = false; }, false, "host.dll"},
        {"import by name missing", F.Module, [](THostResolver& r) { r.MissingNames = {"HostNotify"}; }, false,
         "HostNotify"},
        {"import by ordinal missing", F.Module, [](THostResolver& r) { r.HasOrdinal = false; }, false, "ordinal 7"},
        {"cut inside the headers", F.Module.left(0x100), {}, false, "optional header"},
        {"cut inside a section", F.Module.left(relocData + 4), {}, false, "runs past the end of the file"},
        {"headers larger than the file", Patched(F.Module, pe.OptionalHeaderOffset() + 60, 0x100000, 4), {}, false,
         "SizeOfHeaders"},
        {"section beyond the image", Patched(F.Module, text + 12, 0x7FFFF000, 4), {}, false, "outside the image"},
        {"PE header beyond the file", Patched(F.Module, 0x3C, 0x7FFFFFF0, 4), {}, false, "PE header"},
        {"empty relocation block", Patched(F.Module, relocData + 4, 0, 4), {}, true, "relocation block"},
        {"relocation beyond the image", Patched(F.Module, relocData, 0x7FFFF000, 4), {}, true, "outside the image"},
        {"relocation blocks larger than the file", relocsPastFile, {}, true, "more than the file"},
        {"relocations stripped", Patched(F.Module, pe.FileHeaderOffset() + 18, qFromLittleEndian<uint16_t>(F.Module.constData() + pe.FileHeaderOffset() + 18) | 1, 2), {}, true, "stripped"},
        {"import name beyond the image", Patched(F.Module, importName, 0x7FFFFFF0, 4), {}, false, "import library name"},
        {"entry point beyond the image", Patched(F.Module, pe.OptionalHeaderOffset() + 16, 0x7FFFFFF0, 4), {}, false,
         "entry point"},
        // Counts of the export tables are bound by the file, not by the image's size.
        {"more export names than the file holds", Patched(F.Module, exports + 24, 0x00FFFFFF, 4), {}, false,
         "declares 16777215 names"},
        {"more exported functions than the file holds", Patched(F.Module, exports + 20, 0x00FFFFFF, 4), {}, false,
         "declares 16777215 functions"},
        {"export name table beyond the image", Patched(F.Module, exports + 32, 0x7FFFFFF0, 4), {}, false,
         "names at RVA 0x7FFFFFF0"},
        {"export ordinals beyond the image", Patched(F.Module, exports + 36, 0x7FFFFFF0, 4), {}, false,
         "name ordinals at RVA 0x7FFFFFF0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        HostLog = {};
        THostResolver resolver;
        if (c.Resolver) c.Resolver(resolver);
        std::optional<TBlockedRange> blocked;
        // Moved cases take the preferred base so that the relocation data is applied and its fault
        // is reached.
        if (c.Moved) blocked.emplace(ImageBaseOf(F.Module), pe.SizeOfImage());
        const QStringList before = ProcessMappings();
        QString error;
        EXPECT_EQ(MemoryLoadLibrary(c.Image.constData(), size_t(c.Image.size()), resolver, &error), nullptr);
        EXPECT_TRUE(error.contains(QLatin1String(c.Message))) << error.toStdString();
        EXPECT_EQ(ProcessMappings(), before);
        EXPECT_EQ(resolver.Freed, resolver.Loaded);
        // A module that failed to attach is never told to detach.
        EXPECT_FALSE(HostLog.Notified.contains(DLL_PROCESS_DETACH));
    }
}

// The import descriptor is crafted so that its name list lags its address list by one 8-byte slot,
// and every address the loader writes becomes the next name it reads. The checker must still stop
// within the file's size and report too many libraries and functions.
TEST_F(MemoryModuleInterop, ImportsThatReadTheirOwnAddressesEndWithinTheFile)
{
    REQUIRE_FIXTURES();
    const TPEImage pe(F.Module);
    const int64_t descriptor = pe.RvaToOffset(pe.DataDirectory(TPEImage::ddImport).VirtualAddress, 20);
    const uint32_t names = qFromLittleEndian<uint32_t>(F.Module.constData() + descriptor);
    const uint32_t addresses = qFromLittleEndian<uint32_t>(F.Module.constData() + descriptor + 16);
    const uint32_t library = qFromLittleEndian<uint32_t>(F.Module.constData() + descriptor + 12);
    // The names are read one slot behind the addresses, so each address written is read as the next
    // name; the image is made large, so that only the file's size can end the walk soon.
    QByteArray image = Patched(F.Module, descriptor, addresses - 8, 4);
    image = Patched(image, pe.RvaToOffset(addresses - 8, 8),
                    qFromLittleEndian<uint64_t>(F.Module.constData() + pe.RvaToOffset(names, 8)), 8);
    // SizeOfImage is raised to 256 MiB.
    image = Patched(image, pe.OptionalHeaderOffset() + 56, 0x10000000, 4);

    // Every import resolves to an address that reads as the name of the library.
    class TEchoResolver : public TMemoryModuleResolver {
    public:
        // Name - 2, once written into a slot and read back as a name entry, points at a 2-byte
        // hint followed by the library's own name string. Each lookup therefore yields another
        // name that reads as valid.
        explicit TEchoResolver(uint32_t Name) : FAddress(reinterpret_cast<void*>(uintptr_t(Name - 2))) {}
        int Lookups = 0;
        void* LoadLibrary(const QString&) override { return this; }
        // Counts every lookup, and the count is checked below against a quarter of the file's
        // size.
        void* GetProcAddress(void*, const QByteArray&) override { return ++Lookups, FAddress; }
        void* GetProcAddress(void*, uint16_t) override { return ++Lookups, FAddress; }
        void FreeLibrary(void*) override {}

    private:
        void* FAddress;
    } resolver(library);
    try {
        // Failure is reported by throwing EMemoryModuleError, so reaching the next line means the
        // image was accepted.
        MemoryCheckImage(image.constData(), size_t(image.size()), resolver);
        ADD_FAILURE() << "accepted";
    } catch (const EMemoryModuleError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("more libraries and functions than the file")))
            << e.Message().toStdString();
    }
    EXPECT_LE(resolver.Lookups, image.size() / 4);
}

#endif
