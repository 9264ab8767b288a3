#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemImage.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"
#include "platform/BinaryReader.h"
#include "platform/WineModules.h"
#include "platform/Streams.h"
#include "model/OrdinalIdent.h"
#include "model/ItemPendingWrite.h"
#include "platform/PictureWorkers.h"
#include "platform/UpdateGuard.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cstring>
#include <gtest/gtest.h>

namespace bitmap_resource_test {

void Put16(QByteArray& b, int at, uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void Put32(QByteArray& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// RT_BITMAP data: a header of the given size, a palette, the masks of a 40-byte bit-field header, and
// zero pixels of a width x height image.
QByteArray ResourceData(uint32_t headerSize, int width, int height, int bits, uint32_t clrUsed = 0,
                        uint32_t compression = 0)
{
    QByteArray data(headerSize, '\0');
    Put32(data, 0, headerSize);
    int colors = 0;
    if (headerSize == 12) {
        Put16(data, 4, uint16_t(width));
        Put16(data, 6, uint16_t(height));
        Put16(data, 8, 1);
        Put16(data, 10, uint16_t(bits));
        colors = bits <= 8 ? 1 << bits : 0;
        data += QByteArray(3 * colors, '\x40');
    } else {
        Put32(data, 4, uint32_t(width));
        Put32(data, 8, uint32_t(height));
        Put16(data, 12, 1);
        Put16(data, 14, uint16_t(bits));
        Put32(data, 16, compression);
        Put32(data, 32, clrUsed);
        if (headerSize >= 52 && compression == BI_BITFIELDS) {
            Put32(data, 40, bits == 16 ? 0xF800 : 0xFF0000);
            Put32(data, 44, bits == 16 ? 0x07E0 : 0xFF00);
            Put32(data, 48, bits == 16 ? 0x001F : 0xFF);
            if (headerSize >= 56) Put32(data, 52, bits == 16 ? 0 : 0xFF000000u);
        }
        if (headerSize == 40 && compression == BI_BITFIELDS) {
            QByteArray masks(12, '\0');
            Put32(masks, 0, bits == 16 ? 0xF800 : 0xFF0000);
            Put32(masks, 4, bits == 16 ? 0x07E0 : 0xFF00);
            Put32(masks, 8, bits == 16 ? 0x001F : 0xFF);
            data += masks;
        }
        colors = clrUsed ? int(clrUsed) : (bits <= 8 ? 1 << bits : 0);
        data += QByteArray(4 * colors, '\x40');
    }
    const int row = ((width * bits + 31) / 32) * 4;
    data += QByteArray(row * height, '\0');
    return data;
}

class TCollector : public IResourceMessageLogSubscriber {
public:
    void LogMessage(const IResourceMessagePtr& Msg) override { Messages << Msg->GetMessage(); }
    QStringList Messages;
};

class BitmapResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemImage_Initialize();
        koResourceItemBitmap_Initialize();
        MessageLogger()->Subscribe(Log);
    }
    void TearDown() override
    {
        MessageLogger()->Unsubscribe(Log);
        koResourceItemBitmap_Finalize();
        koResourceItemImage_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
        koResourcesMessages_Finalize();
    }
    // The bitmap file the resource data became, as the bitmap keeps it until changed.
    static QByteArray FileForm(const QByteArray& data)
    {
        TBitmap bitmap;
        TBytesStream stream(data);
        TCustomBitmapResourceItem::LoadBitmapResource(bitmap, stream, data.size());
        TMemoryStream file;
        bitmap.SaveToStream(file);
        return file.ToByteArray();
    }
    std::shared_ptr<TCollector> Log = std::make_shared<TCollector>();
};

TEST_F(BitmapResources, PixelOffsetComesFromHeaderMasksAndPalette)
{
    struct TCase {
        const char* what;
        QByteArray data;
        uint32_t offBits;
    } cases[] = {
        {"16x16 4-bit", ResourceData(40, 16, 16, 4), 118},
        {"1-bit", ResourceData(40, 16, 16, 1), 62},
        {"24-bit", ResourceData(40, 16, 16, 24), 54},
        {"8-bit with 20 colours used", ResourceData(40, 4, 4, 8, 20), 54 + 80},
        {"core header 8-bit", ResourceData(12, 8, 8, 8), 794},
        {"40-byte header with bit fields", ResourceData(40, 8, 8, 16, 0, BI_BITFIELDS), 66},
        {"V4 header 32-bit bit fields", ResourceData(108, 8, 8, 32, 0, BI_BITFIELDS), 122},
        {"V5 header 32-bit bit fields", ResourceData(124, 8, 8, 32, 0, BI_BITFIELDS), 138},
        {"V5 header 8-bit", ResourceData(124, 8, 8, 8), 138 + 1024},
    };
    for (const auto& c : cases) {
        const QByteArray file = FileForm(c.data);
        TBinaryReader reader(file);
        EXPECT_EQ(reader.U32(10), c.offBits) << c.what;
        EXPECT_EQ(reader.U32(2), uint32_t(c.data.size() + 14)) << c.what;
        // The resource data itself is kept byte for byte after the file header.
        EXPECT_EQ(file.mid(14), c.data) << c.what;
    }
}

TEST_F(BitmapResources, TruncatedOldHeaderIsRepairedWithOneWarning)
{
    // First WORD 4 (the bit count of a header that lost its first fields), image size 128 at offset 6.
    QByteArray data(26, '\0');
    Put16(data, 0, 4);
    Put32(data, 6, 128);
    data += QByteArray(16 * 4, '\x11') + QByteArray(128, '\x21');
    TBitmap bitmap;
    TBytesStream stream(data);
    TCustomBitmapResourceItem::LoadBitmapResource(bitmap, stream, data.size());
    EXPECT_EQ(bitmap.Width(), 16);
    EXPECT_EQ(bitmap.Height(), 16);
    EXPECT_EQ(bitmap.PixelFormat(), pf4bit);
    EXPECT_EQ(Log->Messages, QStringList{QStringLiteral("Invalid bitmap header")});
}

TEST_F(BitmapResources, DataThatIsNoBitmapIsRefused)
{
    const QByteArray shortData(20, '\0');
    QByteArray oddHeader = ResourceData(40, 4, 4, 24);
    Put32(oddHeader, 0, 20);
    for (const QByteArray& data : {shortData, oddHeader}) {
        TBitmap bitmap;
        TBytesStream stream(data);
        EXPECT_THROW(TCustomBitmapResourceItem::LoadBitmapResource(bitmap, stream, data.size()), Exception);
    }
    try {
        TBitmap bitmap;
        TBytesStream stream(oddHeader);
        TCustomBitmapResourceItem::LoadBitmapResource(bitmap, stream, oddHeader.size());
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unsupported bitmap format"));
    }
    // A preview asks any item for a bitmap: no bitmap is an answer, not an error.
    TResourceItemGeneric raw(Ord(1));
    TBytesStream bytes(QByteArray("not a bitmap at all, just text"));
    raw.LoadFromStream(bytes, bytes.Size());
    EXPECT_EQ(TCustomBitmapResourceItem::ItemToBitmap(&raw), nullptr);
}

TEST_F(BitmapResources, PixelsSurviveSaveAndLoadAtEveryDepth)
{
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        TBitmap source(7, 5, format);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                source.SetPixel(x, y, RGBColor(x * 36, y * 60, (x + y) * 20));
                if (format == pf32bit) source.SetPixelAlpha(x, y, 30 * x);
            }
        TBitmapResourceItem item(Ord(1));
        item.SetBitmap(source);
        TMemoryStream saved;
        item.SaveToStream(saved);
        EXPECT_EQ(saved.Size(), item.Size()) << format;
        saved.SetPosition(0);
        TBitmapResourceItem loaded(Ord(1));
        loaded.LoadFromStream(saved, saved.Size());
        ASSERT_EQ(loaded.Bitmap().PixelFormat(), format);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                EXPECT_EQ(loaded.Bitmap().Pixel(x, y), source.Pixel(x, y)) << format << " " << x << "," << y;
                if (format == pf32bit) {
                    EXPECT_EQ(loaded.Bitmap().PixelAlpha(x, y), 30 * x);
                }
            }
    }
}

// A picture read run-length encoded keeps its form when an edit changes its pixels, and when it changes a
// palette entry too (a colour chosen in the bitmap editor redefines its entry): only a change of size or
// depth lets it go.
TEST_F(BitmapResources, RleBitmapStaysRleThroughPixelAndPaletteEdits)
{
    const int width = 64, height = 16;
    QByteArray data = ResourceData(40, width, height, 8, 16, 1 /* BI_RLE8 */);
    data.truncate(40 + 16 * 4);
    data += QByteArray::fromHex("0001"); // end of bitmap: every pixel index 0
    const struct {
        const char* Name;
        bool ChangePalette;
    } cases[] = {{"pixels", false}, {"pixels and a palette entry", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmapResourceItem item(Ord(1));
        TMemoryStream read;
        read.WriteBuffer(data.constData(), data.size());
        read.SetPosition(0);
        item.LoadFromStream(read, read.Size());
        // As the editor hands its pixels back: a bitmap of its own, with none of the header read.
        TBitmap edited(width, height, pf8bit);
        TColorArray palette = item.Bitmap().Palette();
        if (c.ChangePalette) palette[5] = RGBColor(200, 10, 20);
        edited.SetPalette(palette);
        for (int y = 0; y < height; ++y) std::memcpy(edited.ScanLine(y), item.Bitmap().ScanLine(y), size_t(edited.RowSize()));
        edited.ScanLine(3)[10] = 5;
        item.SetBitmap(edited);
        TMemoryStream saved;
        item.SaveToStream(saved);
        const QByteArray bytes = saved.ToByteArray();
        const TBinaryReader r(bytes);
        EXPECT_EQ(r.U32(16), 1u) << "written uncompressed";
        EXPECT_LT(bytes.size(), width * height / 2);
        saved.SetPosition(0);
        TBitmapResourceItem again(Ord(1));
        again.LoadFromStream(saved, saved.Size());
        EXPECT_EQ(again.Bitmap().Pixel(10, 3), edited.Pixel(10, 3));
        EXPECT_EQ(again.Bitmap().Pixel(11, 3), edited.Pixel(11, 3));
    }
}

// Pixels of another size given to an RLE8 bitmap (a picture loaded into it, its canvas resized): at its
// depth written RLE8 again; at another depth uncompressed; pixels read from a bitmap file of their own
// are written as that file holds them.
TEST_F(BitmapResources, RleBitmapGivenPixelsOfAnotherSizeStaysRleAtItsDepth)
{
    QByteArray data = ResourceData(40, 64, 16, 8, 16, 1 /* BI_RLE8 */);
    data.truncate(40 + 16 * 4);
    data += QByteArray::fromHex("0001");
    const auto picture = [](TPixelFormat Format) {
        TBitmap bitmap(40, 10, Format);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 40; ++x) bitmap.SetPixel(x, y, x < 20 ? clWhite : RGBColor(255, 0, 0));
        return bitmap;
    };
    TBitmap ownFile;
    {
        TMemoryStream file;
        picture(pf8bit).SaveToStream(file);
        file.SetPosition(0);
        ownFile.LoadFromStream(file);
    }
    const struct {
        const char* Name;
        TBitmap Pixels;
        uint32_t Compression;
        int Bits;
    } cases[] = {
        {"8 bits", picture(pf8bit), 1, 8},
        {"24 bits", picture(pf24bit), 0, 24},
        {"8 bits read from a file of their own", ownFile, 0, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmapResourceItem item(Ord(1));
        TBytesStream read(data);
        item.LoadFromStream(read, read.Size());
        item.SetBitmap(c.Pixels);
        TMemoryStream saved;
        item.SaveToStream(saved);
        const QByteArray bytes = saved.ToByteArray();
        const TBinaryReader r(bytes);
        ASSERT_TRUE(r.Has(0, 40));
        EXPECT_EQ(r.U32(4), 40u);
        EXPECT_EQ(r.U32(8), 10u);
        EXPECT_EQ(r.U16(14), c.Bits);
        EXPECT_EQ(r.U32(16), c.Compression);
        if (c.Pixels.Untouched()) {
            TMemoryStream file;
            c.Pixels.SaveToStream(file);
            EXPECT_EQ(bytes, file.ToByteArray().mid(14));
        }
        saved.SetPosition(0);
        TBitmapResourceItem again(Ord(1));
        again.LoadFromStream(saved, saved.Size());
        EXPECT_EQ(again.Bitmap().Pixel(0, 9), clWhite);
        EXPECT_EQ(again.Bitmap().Pixel(39, 0), RGBColor(255, 0, 0));
    }
}

TEST_F(BitmapResources, EmptyAndNewItems)
{
    TBitmapResourceItem empty(Ord(1));
    TMemoryStream nothing;
    empty.SaveToStream(nothing);
    EXPECT_EQ(nothing.Size(), 0);
    EXPECT_EQ(empty.Size(), 0);

    TBitmapResourceItem fresh(Ord(2));
    fresh.InitializeNewItem();
    EXPECT_EQ(fresh.Width(), 16);
    EXPECT_EQ(fresh.Height(), 16);
    EXPECT_EQ(fresh.ColorDepth(), 24);
    EXPECT_EQ(fresh.Bitmap().Pixel(3, 9), clWhite);
    EXPECT_THROW(fresh.SetWidth(0), Exception);
    EXPECT_EQ(fresh.Width(), 16);
}

TEST_F(BitmapResources, ColorDepthChanges)
{
    TBitmapResourceItem item(Ord(1));
    TBitmap gradient(64, 8, pf24bit);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) gradient.SetPixel(x, y, RGBColor(x * 4, y * 32, 255 - x * 4));
    item.SetBitmap(gradient);
    item.SetColorDepth(2); // not supported: nothing changes
    EXPECT_EQ(item.ColorDepth(), 24);
    item.SetColorDepth(8);
    EXPECT_EQ(item.ColorDepth(), 8);
    EXPECT_LE(item.Bitmap().Palette().size(), 256u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) EXPECT_LT(size_t(item.Bitmap().PixelIndex(x, y)), item.Bitmap().Palette().size());
}

TEST_F(BitmapResources, KindsChosenByTypeAndData)
{
    TCustomResourceModule module;
    module.SetDeferDefaultSymbols(true);
    module.BeforeLoad();
    const QByteArray dib = ResourceData(40, 4, 4, 24);
    QByteArray file = FileForm(dib);
    TBytesStream dibStream(dib), fileStream(file);
    TCustomResourceItem* bitmap = LoadResourceItem(&module, Ord(RT_BITMAP), Ord(1), 0, dibStream, dib.size());
    TCustomResourceItem* inData = LoadResourceItem(&module, Ord(RT_RCDATA), Ord(2), 0, fileStream, file.size());
    module.AfterLoad();
    EXPECT_EQ(bitmap->ClassType(), TBitmapResourceItem::ClassInfo());
    EXPECT_EQ(inData->ClassType(), TDIBResourceItem::ClassInfo());
    TMemoryStream saved;
    inData->SaveToStream(saved);
    EXPECT_EQ(saved.ToByteArray(), file);
    EXPECT_EQ(inData->Size(), file.size());
}

// Every bitmap of wine's modules is a bitmap here, and an untouched one is written back as it was read.
TEST_F(BitmapResources, WineBitmapsLoadAndSaveBackInterop)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
    int count = 0, v4v5 = 0;
    for (const auto& [module, r] : WineResources({RT_BITMAP})) {
        ++count;
        if (r.Data.size() >= 4 && (uint8_t(r.Data[0]) == 108 || uint8_t(r.Data[0]) == 124)) ++v4v5;
        TBitmapResourceItem item(r.Name);
        TBytesStream data(r.Data);
        ASSERT_NO_THROW(item.LoadFromStream(data, r.Data.size())) << module.toStdString();
        TMemoryStream saved;
        item.SaveToStream(saved);
        EXPECT_EQ(saved.ToByteArray(), r.Data) << module.toStdString();
        EXPECT_EQ(item.Size(), r.Data.size()) << module.toStdString();
    }
    std::cout << count << " bitmaps, " << v4v5 << " with V4 or V5 headers\n";
    EXPECT_GT(count, 0);
}

// A bitmap is saved as a script from the bytes it was read with: one the decoder refuses (a header of 0
// bits per pixel, bit fields at 8 bits) still gets its file, with a warning that names it, and a
// compiler makes the same resource of that file again.
TEST_F(BitmapResources, BitmapsSavedAsScriptKeepTheirBytesDecodedOrNotInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    koResourceModuleRes_Initialize();
    koResourceModuleRC_Initialize();
    struct TCase {
        uint16_t Name;
        QByteArray Data;
        const char* Refusal; // part of the warning; null for a bitmap that decodes
    } cases[] = {
        {1, ResourceData(40, 4, 4, 0), "unsupported compression 0 at 0 bits per pixel"},
        {2, ResourceData(40, 4, 4, 8, 0, BI_BITFIELDS), "unsupported compression 3 at 8 bits per pixel"},
        {3, ResourceData(40, 4, 4, 24), nullptr},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        TResourceModule built;
        for (const TCase& c : cases) {
            auto* item = new TBitmapResourceItem(Ord(c.Name));
            TBytesStream data(c.Data);
            item->LoadFromStream(data, c.Data.size());
            built.Items()->Add(item);
        }
        built.SaveToFile(dir.filePath(QStringLiteral("in.res")));
    }
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(dir.filePath(QStringLiteral("in.res")));
    Log->Messages.clear();
    ASSERT_NO_THROW(module->SaveToFile(dir.filePath(QStringLiteral("out.rc"))));

    for (const TCase& c : cases) {
        const std::string where = "bitmap " + std::to_string(c.Name);
        TCustomResourceItem* item = nullptr;
        for (TCustomResourceItem* candidate : *module->Items())
            if (candidate->NameIsInteger() && candidate->NameInteger() == c.Name) item = candidate;
        ASSERT_NE(item, nullptr) << where;
        // The writer's name for the file of an item that had none.
        const QByteArray file = ReadAll(dir.filePath(QStringLiteral("BITMAP_%1_0000.bmp").arg(c.Name)));
        EXPECT_EQ(file.mid(14), c.Data) << where;
        EXPECT_TRUE(file.startsWith("BM")) << where;
        const QStringList warnings = Log->Messages.filter(QStringLiteral("could not be decoded"));
        const QStringList named = warnings.filter(QStringLiteral("bitmap %1 ").arg(item->FriendlyName()));
        if (c.Refusal) {
            ASSERT_EQ(named.size(), 1) << where << ": " << Log->Messages.join(u'\n').toStdString();
            EXPECT_TRUE(named.first().contains(QLatin1String(c.Refusal))) << named.first().toStdString();
        } else {
            EXPECT_TRUE(named.isEmpty()) << where;
        }
    }
    EXPECT_EQ(Log->Messages.filter(QStringLiteral("could not be decoded")).size(), 2);

    const TPeerToolResult run = RunPeerTool(
        windres, ResourceCompilerArguments(TResourceCompiler::Windres, QStringLiteral("out.rc"), QStringLiteral("out.res")),
        60000, dir.path());
    ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
    std::map<QString, QByteArray> compiled;
    for (const TResRecord& r : ReadResRecords(ReadAll(dir.filePath(QStringLiteral("out.res")))))
        if (r.Type == QLatin1String("#2")) compiled[r.Name] = r.Data;
    for (const TCase& c : cases) EXPECT_EQ(compiled[QStringLiteral("#%1").arg(c.Name)], c.Data) << c.Name;

    koResourceModuleRC_Finalize();
    koResourceModuleRes_Finalize();
}

// Asked which view or editor takes a bitmap whose edited rows wait for a worker's copy of its bytes (the
// editor's registry reads the item's data), the item gives its bytes as they stand: the header says what
// they are and nothing waits for the copy. A reader of the data itself takes the awaited result first.
TEST_F(BitmapResources, ProbingAnItemThatAwaitsAResultDoesNotWaitForIt)
{
    const QByteArray data = ResourceData(40, 4, 4, 24);
    TBitmapResourceItem item(Ord(1));
    TBytesStream in(data);
    item.LoadFromStream(in, data.size());
    int taken = 0;
    SetItemAwaitedResult(&item, [&] {
        ++taken;
        SetItemAwaitedResult(&item, {});
    });
    TResourceItemOnDemandStream probe(&item);
    QByteArray header(40, '\0');
    ASSERT_EQ(probe.Read(header.data(), header.size()), 40);
    EXPECT_EQ(header, data.left(40));
    EXPECT_EQ(taken, 0) << "the probe waited for the awaited result";
    EXPECT_TRUE(ItemAwaitsResult(&item));
    EXPECT_EQ(item.DataBytes(), data);
    EXPECT_EQ(taken, 1);
    EXPECT_FALSE(ItemAwaitsResult(&item));
}


// A bitmap whose bytes are shared (the module's bytes as read) has rows written into it while a worker
// copies those bytes (held here until let go), and whoever reads it meanwhile or after: a save writes the
// bytes with the rows laid over them without waiting for the worker, which still holds its copy (a PE
// module's save takes the bytes and the rows apart, to write them piece by piece); a second
// write once the worker is done takes its copy, rows and all, and leaves nothing awaited. Whatever the
// order, the bytes the item ends with are those read with every row written laid over them.
TEST_F(BitmapResources, RowsWrittenWhileTheBytesAreCopiedAreSavedWithoutWaitingForTheCopy)
{
    int argc = 0;
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, nullptr);
    constexpr int Side = 8;
    const QByteArray read = ResourceData(40, Side, Side, 32);
    const auto rowsOf = [](uint32_t Colour, int Count) {
        TBitmap rows(Side, Count, pf32bit);
        for (int y = 0; y < Count; ++y)
            for (int x = 0; x < Side; ++x) reinterpret_cast<uint32_t*>(rows.ScanLine(y))[x] = Colour;
        return rows;
    };
    // The bytes read with Rows at Top laid over them (bottom-up rows).
    const auto laid = [](QByteArray Bytes, int Top, const TBitmap& Rows) {
        for (int y = 0; y < Rows.Height(); ++y)
            std::memcpy(Bytes.data() + 40 + qsizetype(Side - 1 - (Top + y)) * Side * 4, Rows.ScanLine(y), size_t(Side) * 4);
        return Bytes;
    };
    const TBitmap first = rowsOf(0xFF102030u, 2), second = rowsOf(0xFF405060u, 1);
    const struct {
        const char* Name;
        // Saved while the worker is held, else written again once it is done.
        bool SaveWhileHeld;
        // The save takes the bytes and the rows laid over them apart (SavedDataBytes).
        bool InPieces;
    } cases[] = {{"a save while the copy is made", true, false},
                 {"a save in pieces while the copy is made", true, true},
                 {"a second write once the copy is made", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmapResourceItem item(Ord(1));
        TResourceDataStream in(read);
        item.LoadFromStream(in, read.size());
        auto gate = std::make_shared<QSemaphore>(), started = std::make_shared<QSemaphore>();
        TCustomBitmapResourceItem::DataRowsCopyStarts = [gate, started] {
            started->release();
            // Let go by the test; after a while in any case, so that a wait for it fails rather than hangs.
            gate->tryAcquire(1, 30000);
        };
        const TFinally unhook([gate] {
            TCustomBitmapResourceItem::DataRowsCopyStarts = nullptr;
            gate->release();
            PictureWorkers()->waitForDone();
        });
        item.PrepareDataRows();
        ASSERT_TRUE(started->tryAcquire(1, 30000)) << "no worker copies the bytes";
        ASSERT_TRUE(item.SetBitmapRows(3, first));
        EXPECT_TRUE(ItemAwaitsResult(&item));
        QByteArray expected = laid(read, 3, first);
        if (c.SaveWhileHeld && c.InPieces) {
            TRowsOver rows;
            const QByteArray bytes = item.SavedDataBytes(rows);
            EXPECT_TRUE(ItemAwaitsResult(&item)) << "the save waited for the worker";
            EXPECT_FALSE(rows.empty()) << "the rows were laid into the bytes on the window's thread";
            EXPECT_TRUE(bytes == read) << "the rows went into the bytes held, not beside them";
            EXPECT_TRUE(BytesOverAre(bytes, rows, expected));
            gate->release();
            PictureWorkers()->waitForDone();
        } else if (c.SaveWhileHeld) {
            TMemoryStream saved;
            item.SaveDataToStream(saved);
            EXPECT_TRUE(ItemAwaitsResult(&item)) << "the save waited for the worker";
            EXPECT_EQ(saved.ToByteArray(), expected);
            gate->release();
            PictureWorkers()->waitForDone();
        } else {
            gate->release();
            PictureWorkers()->waitForDone();
            ASSERT_TRUE(item.SetBitmapRows(6, second));
            EXPECT_FALSE(ItemAwaitsResult(&item)) << "the copy taken by the write is still awaited";
            expected = laid(expected, 6, second);
        }
        EXPECT_EQ(item.BytesAsRead(), expected);
        EXPECT_FALSE(ItemAwaitsResult(&item));
        TMemoryStream saved;
        item.SaveDataToStream(saved);
        EXPECT_EQ(saved.ToByteArray(), expected);
    }
}

} // namespace bitmap_resource_test
