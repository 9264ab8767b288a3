// Every item answers for itself whether it is back at what was read and whether it can be written,
// whatever changed it: read from RES files compiled by windres, saved, and read back by icotool and
// xmllint.
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemManifest.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemPNG.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModulePE.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesSymbols.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/ByteBuilder.h"
#include "platform/PeerTools.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "../rccompiler/CompilerSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace item_state_interop_test {

namespace {

// An .ico (or, Cursor, a .cur with its hot spot at (3, 5)) file of one BMP image of Size x Size at Bits
// (1, 4 or 8), pixels in bands of its colours, a transparent corner. Its table holds black and every
// entry, or (Own) colours of its own without black: Used entries (0: all); at 1 bit dark blue and yellow.
QByteArray IconFile(int Size, int Bits, bool Own = false, int Used = 0, bool Cursor = false)
{
    const int stride = (Size * Bits + 31) / 32 * 4, maskStride = (Size + 31) / 32 * 4;
    const int colors = Used ? Used : 1 << Bits;
    QByteArray dib;
    Add32(dib, 40);
    Add32(dib, uint32_t(Size));
    Add32(dib, uint32_t(2 * Size));
    Add16(dib, 1);
    Add16(dib, uint16_t(Bits));
    Add32(dib, 0);
    Add32(dib, uint32_t((stride + maskStride) * Size));
    Add32(dib, 0);
    Add32(dib, 0);
    Add32(dib, uint32_t(Used));
    Add32(dib, 0);
    // Blue, green, red: no entry is black.
    if (Own && Bits == 1)
        dib.append(char(128)).append('\0').append('\0').append('\0').append('\0').append(char(255)).append(char(255)).append('\0');
    for (int i = 0; i < colors && Own && Bits > 1; ++i) dib.append(char(40 + i * 3)).append(char(200 - i)).append(char(90 + i * 2)).append('\0');
    for (int i = 0; i < colors && !Own; ++i) {
        // A 1-bit image is black and white whatever its table says.
        const int v = i == 0 ? 0 : Bits == 1 ? 255 : 255 - i * (255 / colors);
        if (Bits == 1)
            dib.append(char(v)).append(char(v)).append(char(v)).append('\0');
        else
            dib.append(char(v)).append(char((v * 3) & 0xFF)).append(char(i == 0 ? 0 : 255 - v)).append('\0');
    }
    for (int y = 0; y < Size; ++y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < Size; ++x) {
            const int index = ((x + y) / 3) % colors;
            const int bit = x * Bits;
            row[bit / 8] = char(uint8_t(row[bit / 8]) | uint8_t(index << (8 - Bits - bit % 8)));
        }
        dib += row;
    }
    for (int y = 0; y < Size; ++y) {
        QByteArray row(maskStride, '\0');
        if (y >= Size - 4) row[0] = char(0xF0); // bottom-up: the first rows are the image's last
        dib += row;
    }
    QByteArray file;
    Add16(file, 0);
    Add16(file, Cursor ? 2 : 1);
    Add16(file, 1);
    file.append(char(Size)).append(char(Size)).append(char(Bits < 8 ? 1 << Bits : 0)).append('\0');
    Add16(file, Cursor ? 3 : 1);
    Add16(file, Cursor ? 5 : uint16_t(Bits));
    Add32(file, uint32_t(dib.size()));
    Add32(file, 22);
    return file + dib;
}

// icotool's listing of an .ico file: one line per image with its size and bit depth.
QString IcotoolList(const QString& Icotool, const QString& File)
{
    const TPeerToolResult run = RunPeerTool(Icotool, {QStringLiteral("-l"), File});
    return run.Ok() ? QString::fromLocal8Bit(run.Out).trimmed() : QStringLiteral("(icotool failed: %1)").arg(run.Describe());
}

// The colour ImageMagick reads at (X, Y) of File, as #RRGGBB.
QString MagickPixel(const QString& Convert, const QString& File, int X, int Y)
{
    const TPeerToolResult run = RunPeerTool(Convert, {File, QStringLiteral("-crop"), QStringLiteral("1x1+%1+%2").arg(X).arg(Y),
                                                      QStringLiteral("+repage"), QStringLiteral("-depth"), QStringLiteral("8"),
                                                      QStringLiteral("-alpha"), QStringLiteral("off"), QStringLiteral("txt:-")});
    if (!run.Ok()) return QStringLiteral("(convert failed: %1)").arg(run.Describe());
    const QString text = QString::fromLocal8Bit(run.Out);
    // After the enumeration's heading: "0,0: (r,g,b)  #RRGGBB  srgb(...)".
    const qsizetype hash = text.indexOf(QLatin1Char('#'), text.indexOf(QLatin1String("0,0:")));
    return hash < 0 ? text : text.mid(hash, 7).toUpper();
}

class ItemStateInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        koResourcesKinds_Initialize();
        InitializeResourceKinds();
        koResourceModuleRes_Initialize();
        koResourceModulePE_Initialize();
    }
    void TearDown() override
    {
        koResourceModulePE_Finalize();
        koResourceModuleRes_Finalize();
        FinalizeResourceKinds();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    QString Path(const QString& Name) const { return Dir.filePath(Name); }
    // The script compiled by windres into a RES file; empty when windres failed.
    QString Compile(const QString& Windres, const char* Script)
    {
        const QString rc = Path(QStringLiteral("module.rc")), res = Path(QStringLiteral("module.res"));
        EXPECT_TRUE(WriteAll(rc, Script));
        const TPeerToolResult run = RunPeerTool(Windres, ResourceCompilerArguments(TResourceCompiler::Windres, rc, res), 60000, Dir.path());
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
        return run.Ok() ? res : QString();
    }
    static TCustomResourceItem* ItemOf(TCustomResourceModule& Module, uint16_t Type)
    {
        for (TCustomResourceItem* item : *Module.Items())
            if (item->ResourceType() == TResourceIdent::FromOrdinal(Type)) return item;
        return nullptr;
    }

    QTemporaryDir Dir;
};

} // namespace

// An icon's or cursor's size typed and typed back, by whatever road: the image is what was read again,
// unmarked with its group and the module, and a save writes the RES as read. A size changed and kept
// keeps the bit depth and the palette where the colours fit (black for the new transparent area takes a
// spare entry, or an entry of a full table that no pixel uses; a 1-bit image keeps its two colours,
// whatever they are), which icotool reads from the exported file; a 4-bit table full without black whose
// every entry a pixel uses grows to 8 bits, its colours kept, and typed back it is the image read again.
TEST_F(ItemStateInterop, IconSizeTypedBackIsAsReadAndAResizeKeepsItsDepth)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    REQUIRE_PEER_TOOL(icotool, "icotool");
    REQUIRE_PEER_TOOL(identify, "identify");
    const struct {
        int Size, Bits;
        bool Own;
        int Used, ResizedBits;
        bool Cursor;
    } cases[] = {{16, 4, false, 0, 4, false}, {32, 8, false, 0, 8, false}, {16, 1, false, 0, 1, false},
                 {16, 4, true, 6, 4, false},  {16, 8, true, 40, 8, false}, {16, 4, true, 0, 4, false},
                 {32, 4, true, 0, 8, false},  {16, 1, true, 0, 1, false},  {16, 1, true, 0, 1, true},
                 {16, 4, true, 6, 4, true},   {32, 8, false, 0, 8, true},  {16, 4, true, 0, 4, true},
                 {32, 4, true, 0, 8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Cursor ? "cursor " : "icon ") << c.Size << " x " << c.Size << " at "
                                        << c.Bits << " bits, own colours " << c.Own << ", entries " << c.Used);
        const QString ico = Path(c.Cursor ? QStringLiteral("app.cur") : QStringLiteral("app.ico"));
        ASSERT_TRUE(WriteAll(ico, IconFile(c.Size, c.Bits, c.Own, c.Used, c.Cursor)));
        ASSERT_TRUE(IcotoolList(icotool, ico).contains(QStringLiteral("--bit-depth=%1").arg(c.Bits))) << IcotoolList(icotool, ico).toStdString();
        const QString res = Compile(windres, c.Cursor ? "1 CURSOR \"app.cur\"\n" : "1 ICON \"app.ico\"\n");
        ASSERT_FALSE(res.isEmpty());
        const QByteArray read = ReadAll(res);

        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(res);
        ASSERT_NE(module, nullptr);
        auto* image = qobject_cast<TCustomIconCursorResourceItem*>(ItemOf(*module, c.Cursor ? 1 : 3));
        ASSERT_NE(image, nullptr);
        TCustomResourceItem* group = image->Parent();
        ASSERT_NE(group, nullptr);

        // Typed, typed back: nothing marked, the bytes as read saved.
        image->SetWidth(c.Size + 8);
        EXPECT_TRUE(image->Modified());
        EXPECT_TRUE(module->Modified());
        image->SetWidth(c.Size);
        EXPECT_FALSE(image->Modified());
        EXPECT_FALSE(group->Modified());
        EXPECT_FALSE(module->Modified());
        const QString saved = Path(QStringLiteral("saved.res"));
        module->SaveToFile(saved);
        EXPECT_EQ(ReadAll(saved).toHex(), read.toHex());

        // Typed and kept: a wider image of the same depth, as icotool reads it.
        image->SetWidth(c.Size + 8);
        EXPECT_EQ(image->ColorDepth(), c.ResizedBits);
        TMemoryStream file;
        group->SaveToFileStream(file);
        const QString exported = Path(c.Cursor ? QStringLiteral("wider.cur") : QStringLiteral("wider.ico"));
        ASSERT_TRUE(WriteAll(exported, file.ToByteArray()));
        const QString listing = IcotoolList(icotool, exported);
        EXPECT_TRUE(listing.contains(QStringLiteral("--width=%1").arg(c.Size + 8))) << listing.toStdString();
        EXPECT_TRUE(listing.contains(QStringLiteral("--height=%1").arg(c.Size))) << listing.toStdString();
        EXPECT_TRUE(listing.contains(QStringLiteral("--bit-depth=%1").arg(c.ResizedBits))) << listing.toStdString();
        if (c.Cursor) EXPECT_TRUE(listing.contains(QStringLiteral("--hotspot-x=3 --hotspot-y=5"))) << listing.toStdString();
        if (c.Bits == 1 && c.Own) {
            // ImageMagick reads the two colours of the table read, not black and white.
            const TPeerToolResult verbose = RunPeerTool(identify, {QStringLiteral("-verbose"), exported});
            ASSERT_TRUE(verbose.Ok()) << verbose.Describe().toStdString();
            const QString text = QString::fromLocal8Bit(verbose.Out);
            EXPECT_TRUE(text.contains(QStringLiteral("#000080")) && text.contains(QStringLiteral("#FFFF00"))) << text.toStdString();
        }
        // The pixels kept are the pixels read; the new column is transparent.
        const TPeerToolResult extract = RunPeerTool(icotool, {QStringLiteral("-x"), QStringLiteral("-o"), Path(QStringLiteral("wider.png")), exported});
        ASSERT_TRUE(extract.Ok()) << extract.Describe().toStdString();
        const TPeerToolResult original = RunPeerTool(icotool, {QStringLiteral("-x"), QStringLiteral("-o"), Path(QStringLiteral("read.png")), ico});
        ASSERT_TRUE(original.Ok()) << original.Describe().toStdString();
        QImage wider(Path(QStringLiteral("wider.png"))), before(Path(QStringLiteral("read.png")));
        wider = wider.convertToFormat(QImage::Format_ARGB32);
        before = before.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(wider.size(), QSize(c.Size + 8, c.Size));
        // A transparent pixel's colour is nothing anyone sees.
        int differ = 0;
        for (int y = 0; y < c.Size; ++y)
            for (int x = 0; x < c.Size; ++x) {
                const QRgb is = wider.pixel(x, y), was = before.pixel(x, y);
                differ += qAlpha(is) != qAlpha(was) || (qAlpha(was) != 0 && is != was);
            }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(qAlpha(wider.pixel(c.Size + 3, 0)), 0);
    }
}

// A dependent assembly without a name is never written: Save stops, names it, and writes nothing; the
// manifest keeps what was typed. Named, it saves, and xmllint reads the name.
TEST_F(ItemStateInterop, ManifestWithANamelessDependencyIsNotWritten)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    REQUIRE_PEER_TOOL(xmllint, "xmllint");
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("app.manifest")), R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Test.App" version="1.0.0.0"/>
</assembly>
)"));
    const QString res = Compile(windres, "1 24 \"app.manifest\"\n");
    ASSERT_FALSE(res.isEmpty());
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(res);
    ASSERT_NE(module, nullptr);
    auto* manifest = qobject_cast<TManifestResourceItem*>(ItemOf(*module, 24));
    ASSERT_NE(manifest, nullptr);
    EXPECT_TRUE(manifest->IncompleteElement().isEmpty());

    const auto give = [&](const QByteArray& Elements) {
        const QByteArray text = QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Test.App" version="1.0.0.0"/>
)") + Elements + "\n</assembly>\n";
        TBytesStream data(text);
        manifest->LoadFromStream(data, data.Size());
    };
    const QString saved = Path(QStringLiteral("saved.res"));
    const struct {
        const char* Elements;
        const char* Named; // the element the save names
    } incomplete[] = {
        {R"(<dependency><dependentAssembly><assemblyIdentity type="win32" version="6.0.0.0" language="*"/></dependentAssembly></dependency>)",
         "a dependent assembly (version 6.0.0.0, language *) has no name"},
        {R"(<dependency><dependentAssembly><assemblyIdentity type="win32" name=" "/></dependentAssembly></dependency>)",
         "a dependent assembly has no name"},
        {R"(<file name="" hash="0123456789abcdef" hashalg="SHA1"/>)", "a file (hash 0123456789abcdef, hashalg SHA1) has no name"},
        {"<broken", "its text is not well-formed XML (Couldn't find end of Start Tag broken (line 5))"},
        // A version a loader does not take, typed in the dependency grid's Version cell or the General page.
        {R"(<dependency><dependentAssembly><assemblyIdentity type="win32" name="1.0.0.0" version="amd64"/></dependentAssembly></dependency>)",
         "the dependent assembly 1.0.0.0 has the version \"amd64\", not four numbers such as 1.0.0.0"},
        {R"(<dependency><dependentAssembly><assemblyIdentity type="win32" name="A.B" version="6.0.70000.0"/></dependentAssembly></dependency>)",
         "the dependent assembly A.B has the version \"6.0.70000.0\", not four numbers such as 1.0.0.0"},
    };
    for (const auto& c : incomplete) {
        SCOPED_TRACE(c.Elements);
        give(c.Elements);
        try {
            module->SaveToFile(saved);
            ADD_FAILURE() << "saved";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Manifest 1 cannot be written: %1. Nothing was saved.").arg(QString::fromLatin1(c.Named))) << e.Message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(saved));
        EXPECT_TRUE(manifest->Modified());
        EXPECT_TRUE(manifest->Data().contains(c.Elements)) << "what was given stays";
    }

    give(R"(<dependency><dependentAssembly><assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0" language="*"/></dependentAssembly></dependency>)");
    module->SaveToFile(saved);
    // The manifest record of the RES, as the tests' own RES reader finds it, read by xmllint.
    QByteArray record;
    for (const TResRecord& r : ReadResRecords(ReadAll(saved)))
        if (r.Type == QLatin1String("#24")) record = r.Data;
    const QString xml = Path(QStringLiteral("written.manifest"));
    ASSERT_TRUE(WriteAll(xml, record));
    const TPeerToolResult lint = RunPeerTool(xmllint, {QStringLiteral("--xpath"),
                                                       QStringLiteral("string(//*[local-name()='dependentAssembly']/*[local-name()='assemblyIdentity']/@name)"), xml});
    ASSERT_TRUE(lint.Ok()) << lint.Describe().toStdString();
    EXPECT_EQ(QString::fromUtf8(lint.Out).trimmed(), QStringLiteral("Microsoft.Windows.Common-Controls"));
}

// A program built by mingw-w64: its module keeps numbers only, so a name typed for a control's ID is
// refused at once with the reason (a save would drop it); a dependency without a name stops the save and
// the program still starts under wine; named, it is written and the program starts with it.
TEST_F(ItemStateInterop, BuiltProgramKeepsNumbersAndStartsWithItsManifestInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    REQUIRE_PEER_TOOL(gcc, "x86_64-w64-mingw32-gcc");
    const QString wine = FindPeerTool(QStringLiteral("wine64"), {QStringLiteral("/usr/lib/wine")});
    if (wine.isEmpty()) GTEST_SKIP() << "wine64 is not installed";
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("app.manifest")), R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Test.App" version="1.0.0.0"/>
</assembly>
)"));
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("app.rc")), "#include <windows.h>\n1 24 \"app.manifest\"\n"
                                                         "100 DIALOG 0, 0, 100, 40\nBEGIN\n    PUSHBUTTON \"Go\", 1001, 4, 4, 40, 14\nEND\n"));
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("main.c")), "#include <stdio.h>\nint main(void) { puts(\"OK\"); return 0; }\n"));
    const TPeerToolResult object = RunPeerTool(windres, {QStringLiteral("--include-dir=") + QString::fromLatin1(MingwIncludeDir), QStringLiteral("-i"),
                                                         Path(QStringLiteral("app.rc")), QStringLiteral("-O"), QStringLiteral("coff"),
                                                         QStringLiteral("-o"), Path(QStringLiteral("app.o"))},
                                               60000, Dir.path());
    ASSERT_TRUE(object.Ok()) << object.Describe().toStdString();
    const QString exe = Path(QStringLiteral("app.exe"));
    const TPeerToolResult build =
        RunPeerTool(gcc, {Path(QStringLiteral("main.c")), Path(QStringLiteral("app.o")), QStringLiteral("-o"), exe}, 120000, Dir.path());
    ASSERT_TRUE(build.Ok()) << build.Describe().toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    const auto starts = [&] {
        const TPeerToolResult run = RunPeerTool(wine, {exe}, 180000, Dir.path(), environment);
        return run.Ok() && run.Out.contains("OK") ? QString() : run.Describe();
    };

    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(exe);
    ASSERT_NE(module, nullptr);
    auto* dialog = qobject_cast<TDialogResourceItem*>(ItemOf(*module, 5));
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->Items()->Count(), 1);
    TCustomResourceOrdinalWordIdentifier* id = dialog->Items()->Items(0)->IDIdentifier();
    const int symbols = module->Symbols()->Count();
    try {
        id->SetIdentifier(QStringLiteral("IDC_GO"));
        FAIL() << "taken";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("keeps no symbol names"))) << e.Message().toStdString();
    }
    EXPECT_EQ(id->GetOrdinal(), 1001);
    EXPECT_TRUE(id->Identifier().isEmpty());
    EXPECT_EQ(module->Symbols()->Count(), symbols);
    EXPECT_FALSE(dialog->Modified());
    EXPECT_FALSE(module->Modified());

    auto* manifest = qobject_cast<TManifestResourceItem*>(ItemOf(*module, 24));
    ASSERT_NE(manifest, nullptr);
    const auto give = [&](const char* Identity) {
        const QByteArray text = QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Test.App" version="1.0.0.0"/>
  <dependency><dependentAssembly>)") + Identity + "</dependentAssembly></dependency>\n</assembly>\n";
        TBytesStream data(text);
        manifest->LoadFromStream(data, data.Size());
    };
    const QByteArray built = ReadAll(exe);
    give(R"(<assemblyIdentity type="win32"/>)");
    EXPECT_THROW(module->SaveToFile(exe), Exception);
    EXPECT_EQ(ReadAll(exe), built);
    EXPECT_EQ(starts(), QString());

    give(R"(<assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>)");
    module->SaveToFile(exe);
    EXPECT_NE(ReadAll(exe), built);
    EXPECT_EQ(starts(), QString());
}


// A picture changed by the item's own roads and brought back: resized there and back, or loaded from a
// file of the same pixels and depth encoded otherwise (a run-length bitmap loaded uncompressed, a PNG
// compressed harder). The item judges its own content, a big picture on a worker: unmarked with its
// module, and a save writes the RES as read, run-length encoding and all. One pixel changed stays marked,
// and ImageMagick reads the exported picture with that pixel.
TEST_F(ItemStateInterop, PictureBroughtBackByItsOwnRoadsIsAsRead)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    REQUIRE_PEER_TOOL(convert, "convert");
    // The big picture's worker hands its answer over through the event loop.
    int argc = 0;
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, nullptr);
    const struct {
        const char* Name;
        QStringList Make;      // convert's arguments that make the picture read ("%S": its sides)
        QStringList Otherwise; // the same pixels and depth, encoded otherwise
        const char* File;
        const char* Script;
    } cases[] = {
        {"24-bit bitmap", {"-size", "%S", "gradient:red-blue", "-type", "truecolor", "BMP3:pic.bmp"},
         {"pic.bmp", "-alpha", "off", "-type", "truecolor", "BMP:other.bmp"}, "pic.bmp", "1 BITMAP \"pic.bmp\"\n"},
        {"RLE8 bitmap", {"-size", "%S", "gradient:green-navy", "-colors", "50", "-type", "palette", "-compress", "RLE", "BMP3:pic.bmp"},
         {"pic.bmp", "-compress", "none", "BMP3:other.bmp"}, "pic.bmp", "1 BITMAP \"pic.bmp\"\n"},
        {"PNG", {"-size", "%S", "gradient:yellow-navy", "-depth", "8", "-define", "png:compression-level=1", "PNG24:pic.png"},
         {"pic.png", "-define", "png:compression-level=9", "PNG24:other.png"}, "pic.png", "1 PNG \"pic.png\"\n"},
    };
    // The big one just past the size whose answer a worker gives (2^20 pixels).
    for (const QSize sides : {QSize(40, 30), QSize(1100, 1000)})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << " of " << sides.width() << " x " << sides.height());
            QDir(Dir.path()).remove(QStringLiteral("other.bmp"));
            QDir(Dir.path()).remove(QStringLiteral("other.png"));
            QStringList make = c.Make;
            make.replaceInStrings(QStringLiteral("%S"), QStringLiteral("%1x%2").arg(sides.width()).arg(sides.height()));
            for (const QStringList& arguments : {make, c.Otherwise}) {
                const TPeerToolResult made = RunPeerTool(convert, arguments, 120000, Dir.path());
                ASSERT_TRUE(made.Ok()) << made.Describe().toStdString();
            }
            const bool png = QString::fromLatin1(c.File).endsWith(QLatin1String(".png"));
            const QString other = Path(png ? QStringLiteral("other.png") : QStringLiteral("other.bmp"));
            ASSERT_NE(ReadAll(other), ReadAll(Path(QString::fromLatin1(c.File)))) << "encoded otherwise";
            const QString res = Compile(windres, c.Script);
            ASSERT_FALSE(res.isEmpty());
            const QByteArray read = ReadAll(res);
            const QString saved = Path(QStringLiteral("saved.res"));

            std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(res);
            ASSERT_NE(module, nullptr);
            ASSERT_EQ(module->Items()->Count(), 1);
            auto* item = dynamic_cast<TCustomGraphicResourceItem*>((*module->Items())[0]);
            ASSERT_NE(item, nullptr);
            auto* bitmap = dynamic_cast<TCustomBitmapResourceItem*>(item);
            auto* pngItem = dynamic_cast<TPNGResourceItem*>(item);
            ASSERT_TRUE(png ? pngItem != nullptr : bitmap != nullptr);
            const auto setWidth = [&](int Width) {
                if (bitmap)
                    bitmap->SetWidth(Width);
                else
                    pngItem->SetWidth(Width);
            };
            // A big picture's answer comes from a worker: the events are let through until it has.
            const auto settle = [&](bool Marked) {
                QDeadlineTimer deadline(60000);
                while (item->Modified() != Marked && !deadline.hasExpired()) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                    QThread::msleep(10);
                }
            };
            const auto expectAsRead = [&](const char* Road) {
                SCOPED_TRACE(Road);
                settle(false);
                EXPECT_FALSE(item->Modified());
                EXPECT_FALSE(module->Modified());
                module->SaveToFile(saved);
                EXPECT_TRUE(ReadAll(saved) == read) << "the RES as read";
            };

            setWidth(sides.width() + 8);
            EXPECT_TRUE(item->Modified());
            EXPECT_TRUE(module->Modified());
            setWidth(sides.width());
            expectAsRead("resized there and back");

            {
                TFileStream file(other, fmOpenRead);
                item->LoadFromFileStream(file);
            }
            expectAsRead("loaded from the same picture encoded otherwise");

            // One pixel changed to the colour of another: marked still once the worker has looked, and
            // read back with it.
            const QPoint at(sides.width() - 10, sides.height() - 10);
            TBitmap picture = bitmap ? bitmap->Bitmap() : pngItem->ToBitmap();
            const TColor colour = picture.Pixel(0, 0);
            ASSERT_NE(uint32_t(picture.Pixel(at.x(), at.y())), uint32_t(colour));
            picture.SetPixel(at.x(), at.y(), colour);
            if (bitmap)
                bitmap->SetBitmap(picture);
            else
                pngItem->AssignBitmap(picture);
            // A small picture is judged at once; a big one is given the time its worker takes to look.
            const bool big = int64_t(sides.width()) * sides.height() > (int64_t(1) << 20);
            const QDeadlineTimer looked(big ? 1500 : 0);
            while (!looked.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            EXPECT_TRUE(item->Modified());
            EXPECT_TRUE(module->Modified());
            TMemoryStream exported;
            item->SaveToFileStream(exported);
            const QString changed = Path(png ? QStringLiteral("changed.png") : QStringLiteral("changed.bmp"));
            ASSERT_TRUE(WriteAll(changed, exported.ToByteArray()));
            const QString expected = QStringLiteral("#%1%2%3")
                                         .arg(GetRValue(colour), 2, 16, QLatin1Char('0'))
                                         .arg(GetGValue(colour), 2, 16, QLatin1Char('0'))
                                         .arg(GetBValue(colour), 2, 16, QLatin1Char('0'))
                                         .toUpper();
            EXPECT_EQ(MagickPixel(convert, changed, at.x(), at.y()), expected);
            EXPECT_EQ(MagickPixel(convert, changed, 0, 0), expected);
        }
}

} // namespace item_state_interop_test
