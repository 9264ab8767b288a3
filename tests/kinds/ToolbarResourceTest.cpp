#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemToolbar.h"
#include "model/LogCapture.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

QByteArray Words(std::initializer_list<uint16_t> words)
{
    TMemoryStream s;
    for (uint16_t w : words) s.WriteWord(w);
    return s.ToByteArray();
}

// A RES file holding one resource of the given ordinal type, name 1, language 0x0409.
QByteArray ResFile(uint16_t type, const QByteArray& data)
{
    TMemoryStream s;
    auto record = [&](uint16_t recordType, const QByteArray& bytes) {
        s.WriteDWord(uint32_t(bytes.size()));
        s.WriteDWord(32);
        s.WriteWord(0xFFFF);
        s.WriteWord(recordType);
        s.WriteWord(0xFFFF);
        s.WriteWord(recordType ? 1 : 0);
        s.WriteDWord(0);
        s.WriteWord(recordType ? 0x1030 : 0);
        s.WriteWord(recordType ? 0x0409 : 0);
        s.WriteDWord(0);
        s.WriteDWord(0);
        s.WriteBytes(bytes);
        while (s.Size() % 4) s.WriteByte(0);
    };
    record(0, {});
    record(type, data);
    return s.ToByteArray();
}

std::vector<uint16_t> Commands(const TToolbarResourceItem& toolbar)
{
    std::vector<uint16_t> commands;
    for (int i = 0; i < toolbar.Buttons()->Count(); ++i)
        commands.push_back(toolbar.Buttons()->Items(i)->Command()->OrdinalValue());
    return commands;
}

class Toolbars : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemToolbar_Initialize();
        koResourceModuleRes_Initialize();
        Module.SetDeferDefaultSymbols(true);
        Toolbar = new TToolbarResourceItem(TResourceIdent::FromOrdinal(1));
        Module.Items()->Add(Toolbar);
    }
    void TearDown() override
    {
        koResourceModuleRes_Finalize();
        koResourceItemToolbar_Finalize();
        koResourcesKinds_Finalize();
    }
    void Load(const QByteArray& bytes)
    {
        TBytesStream data(bytes);
        Toolbar->LoadFromStream(data, data.Size());
    }
    QByteArray Save()
    {
        TMemoryStream s;
        Toolbar->SaveToStream(s);
        return s.ToByteArray();
    }
    TResourceModule Module;
    TToolbarResourceItem* Toolbar = nullptr;
};

} // namespace

TEST_F(Toolbars, LoadsAndSavesTheSameBytes)
{
    const QByteArray bytes = QByteArray::fromHex("01001000 0F000300 E8030000 E903");
    Load(bytes);
    EXPECT_EQ(Toolbar->Width(), 16);
    EXPECT_EQ(Toolbar->Height(), 15);
    EXPECT_EQ(Commands(*Toolbar), (std::vector<uint16_t>{1000, 0, 1001}));
    EXPECT_TRUE(Toolbar->Buttons()->Items(1)->Separator());
    EXPECT_EQ(Save(), bytes);
    EXPECT_EQ(Toolbar->Size(), bytes.size());
}

TEST_F(Toolbars, ShortOrPaddedDataGivesTheButtonsThatFit)
{
    struct {
        const char* name;
        QByteArray bytes;
        std::vector<uint16_t> commands;
        int width, height;
    } cases[] = {
        {"count past the data", Words({1, 24, 22, 1000, 5, 6}), {5, 6}, 24, 22},
        {"half a command at the end", Words({1, 16, 15, 3, 7}) + QByteArray(1, 'x'), {7}, 16, 15},
        {"bytes after the last entry", Words({1, 16, 15, 1, 9, 0xBEEF, 0xBEEF}), {9}, 16, 15},
        {"header cut short", Words({1, 20}), {}, 20, 0},
    };
    for (const auto& c : cases) {
        Toolbar->Clear();
        Load(c.bytes);
        EXPECT_EQ(Commands(*Toolbar), c.commands) << c.name;
        EXPECT_EQ(Toolbar->Width(), c.width) << c.name;
        EXPECT_EQ(Toolbar->Height(), c.height) << c.name;
    }
}

TEST_F(Toolbars, AnotherVersionIsRefusedAndTheModuleKeepsTheBytes)
{
    Load(Words({1, 16, 15, 1, 42}));
    for (uint16_t version : {0, 2, 0xFFFF}) {
        const QByteArray bytes = Words({version, 16, 15, 1, 42});
        TBytesStream data(bytes);
        try {
            Toolbar->LoadFromStream(data, data.Size());
            ADD_FAILURE() << "version " << version << " loaded";
        } catch (const EAssertionFailed&) {
            ADD_FAILURE() << "bad bytes are not a programming error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Assertion failure (koResourceItemToolbar, line ")))
                << e.Message().toStdString();
            // Said where a person meets it (a byte typed in the binary view): what the toolbar needs.
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral("a toolbar's version must be 1, not %1").arg(version))) << e.Message().toStdString();
        }
        // Refused before anything changed.
        EXPECT_EQ(Commands(*Toolbar), (std::vector<uint16_t>{42}));
    }

    const QByteArray bytes = Words({2, 16, 15, 2, 1000, 1001});
    TBytesStream res(ResFile(RT_TOOLBAR, bytes));
    TLogCapture log;
    auto module = TResourceModuleReaderRes().LoadFromStream(res);
    ASSERT_EQ(module->Items()->Count(), 1);
    auto* raw = qobject_cast<TResourceItemGeneric*>(module->Items()->Items(0));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->ResourceType(), TResourceIdent::FromOrdinal(RT_TOOLBAR));
    EXPECT_EQ(raw->Data()->ToByteArray(), bytes);
    ASSERT_FALSE(log.Messages().isEmpty());
    EXPECT_TRUE(log.Messages().join('\n').contains(QStringLiteral("Assertion failure"))) << log.Messages().join('\n').toStdString();
}

TEST_F(Toolbars, GoodToolbarLoadsThroughAModule)
{
    const QByteArray bytes = Words({1, 32, 30, 2, 7, 0});
    TBytesStream res(ResFile(RT_TOOLBAR, bytes));
    auto module = TResourceModuleReaderRes().LoadFromStream(res);
    ASSERT_EQ(module->Items()->Count(), 1);
    auto* toolbar = qobject_cast<TToolbarResourceItem*>(module->Items()->Items(0));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(Commands(*toolbar), (std::vector<uint16_t>{7, 0}));
    EXPECT_EQ(toolbar->FriendlyTypeName(), QStringLiteral("Toolbar"));
    TMemoryStream out;
    toolbar->SaveToStream(out);
    EXPECT_EQ(out.ToByteArray(), bytes);
}

// A TOOLBAR statement as GNU windres compiles it (no version, every field a double word: 16 x 15, a
// button, a separator, a button) opens from a RES as a toolbar, not as raw bytes; changed and changed back
// its content is what was read; written, it takes the layout of the Windows headers. Bytes that only
// look alike (a size that does not match the count, a high word set) are refused as before.
TEST_F(Toolbars, TheLayoutWindresWritesOpensAsAToolbar)
{
    const auto doubleWords = [](std::initializer_list<uint32_t> Values) {
        QByteArray bytes;
        for (const uint32_t value : Values)
            for (int shift = 0; shift < 32; shift += 8) bytes.append(char((value >> shift) & 0xFF));
        return bytes;
    };
    const QByteArray windres = doubleWords({16, 15, 3, 201, 0, 202});
    TBytesStream res(ResFile(RT_TOOLBAR, windres));
    auto module = TResourceModuleReaderRes().LoadFromStream(res);
    ASSERT_EQ(module->Items()->Count(), 1);
    auto* toolbar = qobject_cast<TToolbarResourceItem*>(module->Items()->Items(0));
    ASSERT_NE(toolbar, nullptr) << "read as raw bytes";
    EXPECT_EQ(Commands(*toolbar), (std::vector<uint16_t>{201, 0, 202}));
    EXPECT_EQ(toolbar->Width(), 16);
    EXPECT_EQ(toolbar->Height(), 15);
    EXPECT_TRUE(toolbar->ContentIs(windres));
    toolbar->SetWidth(24);
    EXPECT_FALSE(toolbar->ContentIs(windres));
    toolbar->SetWidth(16);
    EXPECT_TRUE(toolbar->ContentIs(windres));
    TMemoryStream out;
    toolbar->SaveToStream(out);
    EXPECT_EQ(out.ToByteArray(), Words({1, 16, 15, 3, 201, 0, 202}));

    for (const QByteArray& bad : {doubleWords({16, 15, 3, 201, 0}), doubleWords({16, 0x10000, 1, 201})}) {
        TBytesStream data(bad);
        EXPECT_THROW(toolbar->LoadFromStream(data, data.Size()), Exception) << bad.toHex(' ').toStdString();
        EXPECT_EQ(Commands(*toolbar), (std::vector<uint16_t>{201, 0, 202}));
    }
}

// A new button takes a command of its own as a new menu entry does, from 40001: never 1, 2 or 3 (IDOK,
// IDCANCEL and IDABORT, which a program's dialogs send too).
TEST_F(Toolbars, NewButtonsTakeTheNextCommand)
{
    Toolbar->InitializeNewItem();
    EXPECT_EQ(Toolbar->Width(), 16);
    EXPECT_EQ(Toolbar->Height(), 15);
    EXPECT_EQ(Commands(*Toolbar), (std::vector<uint16_t>{40001}));
    EXPECT_EQ(Save(), Words({1, 16, 15, 1, 40001}));

    const struct {
        const char* Name;
        std::vector<uint16_t> Read;
        uint16_t Expected;
    } cases[] = {
        {"small commands only: 40001", {1000, 0, 5}, 40001},
        {"above the highest, taken as unsigned", {40001, 0, 0xA000}, 0xA001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Toolbar->Clear();
        TMemoryStream read;
        for (uint16_t w : {uint16_t(1), uint16_t(16), uint16_t(15), uint16_t(c.Read.size())}) read.WriteWord(w);
        for (uint16_t w : c.Read) read.WriteWord(w);
        Load(read.ToByteArray());
        Toolbar->Buttons()->Add();
        std::vector<uint16_t> expected = c.Read;
        expected.push_back(c.Expected);
        EXPECT_EQ(Commands(*Toolbar), expected);
    }
}

TEST_F(Toolbars, SeparatorToggles)
{
    Load(Words({1, 16, 15, 3, 1, 0, 300}));
    TResourceToolbarItem* separator = Toolbar->Buttons()->Items(1);
    separator->SetSeparator(true);
    EXPECT_EQ(separator->Command()->OrdinalValue(), 0);
    // A command of its own, as a new button gets.
    separator->SetSeparator(false);
    EXPECT_EQ(Commands(*Toolbar), (std::vector<uint16_t>{1, 40001, 300}));
    TResourceToolbarItem* button = Toolbar->Buttons()->Items(2);
    button->SetSeparator(false);
    EXPECT_EQ(button->Command()->OrdinalValue(), 300);
    button->SetSeparator(true);
    EXPECT_EQ(button->Command()->OrdinalValue(), 0);
}

TEST_F(Toolbars, DisplayNamesShowSymbolsAndSeparators)
{
    Module.Symbols()->Add(QStringLiteral("ID_FILE_OPEN"))->SetLiteralValue(QStringLiteral("1000"));
    Load(Words({1, 16, 15, 4, 1000, 0, 1001, 1000}));
    Toolbar->AssignChildItemIdentifier(1000, "ID_FILE_OPEN");
    Toolbar->AssignChildItemIdentifier(4242, "ID_NONE");
    QStringList names;
    for (int i = 0; i < Toolbar->Buttons()->Count(); ++i) names << Toolbar->Buttons()->Items(i)->DisplayName();
    EXPECT_EQ(names, (QStringList{"ID_FILE_OPEN", "-", "1001", "ID_FILE_OPEN"}));
    EXPECT_EQ(Save(), Words({1, 16, 15, 4, 1000, 0, 1001, 1000}));
}

TEST_F(Toolbars, SizeIsHeaderAndCommandsWithWidthAndHeightCut)
{
    Toolbar->SetWidth(0x10020);
    Toolbar->SetHeight(48);
    Toolbar->Buttons()->Add();
    Toolbar->Buttons()->Add();
    EXPECT_EQ(Toolbar->Size(), 12);
    EXPECT_EQ(Save(), Words({1, 0x20, 48, 2, 40001, 40002}));
}

namespace {

// A 16-colour bitmap of Count images of 16 x 15, image i filled with palette entry i + 1: read with the
// toolbar (its bytes kept, unmarked), in the module beside it.
TBitmapResourceItem* ReadImages(TResourceModule& Module, int Count, uint16_t Language = 0)
{
    TBitmap pixels(16 * Count, 15, pf4bit);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 16 * Count; ++x) pixels.SetPixelIndex(x, y, x / 16 + 1);
    TBitmapResourceItem writer(TResourceIdent::FromOrdinal(1));
    writer.SetBitmap(pixels);
    TMemoryStream bytes;
    writer.SaveToStream(bytes);
    auto* images = new TBitmapResourceItem(TResourceIdent::FromOrdinal(1));
    TBytesStream data(bytes.ToByteArray());
    images->LoadFromStream(data, data.Size());
    images->KeepLoadedData(bytes.ToByteArray());
    images->SetLanguage(Language);
    images->SetModified(false);
    Module.Items()->Add(images);
    return images;
}

// The palette entry each image of the bitmap shows at its centre; 0 for a blank (face colour) image.
std::vector<int> ImageEntries(const TCustomBitmapResourceItem& Images)
{
    std::vector<int> entries;
    const TBitmap& pixels = Images.Bitmap();
    for (int x = 8; x < pixels.Width(); x += 16) {
        const int entry = pixels.PixelIndex(x, 7);
        entries.push_back(pixels.Palette().at(size_t(entry)) == RGBColor(0xC0, 0xC0, 0xC0) ? 0 : entry);
    }
    return entries;
}

} // namespace

// The bitmap of a toolbar's images follows its buttons in the same change: each button keeps its image
// (moves too), a new or unseparated button gets a blank one, a removed or separated one's image goes;
// the bitmap keeps its depth and palette. Another button size keeps each image's top left pixels.
TEST_F(Toolbars, TheBitmapHoldsOneImagePerButton)
{
    const struct {
        const char* Name;
        std::function<void(TResourceToolbarItems*)> Change;
        std::vector<int> Images;
    } cases[] = {
        {"button added at the end", [](TResourceToolbarItems* b) { b->Add(); }, {1, 2, 3, 0}},
        {"button inserted first", [](TResourceToolbarItems* b) { b->Insert(0); }, {0, 1, 2, 3}},
        {"first button deleted", [](TResourceToolbarItems* b) { b->Delete(0); }, {2, 3}},
        {"separator deleted", [](TResourceToolbarItems* b) { b->Delete(1); }, {1, 2, 3}},
        {"last button moved first", [](TResourceToolbarItems* b) { b->Move(3, 0); }, {3, 1, 2}},
        {"button made a separator", [](TResourceToolbarItems* b) { b->Items(2)->SetSeparator(true); }, {1, 3}},
        {"separator made a button", [](TResourceToolbarItems* b) { b->Items(1)->SetSeparator(false); }, {1, 0, 2, 3}},
    };
    // Wider buttons: each image keeps its pixels at its left, the rest is blank (face colour at the right
    // of every image).
    const struct {
        const char* Name;
        int Width;
    } sizes[] = {{"wider", 24}, {"narrower", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Toolbar->Clear();
        Load(Words({1, 16, 15, 4, 100, 0, 101, 102}));
        Toolbar->SetModified(false);
        TBitmapResourceItem* images = ReadImages(Module, 3);
        const TColorArray palette = images->Bitmap().Palette();
        c.Change(Toolbar->Buttons());
        EXPECT_EQ(ImageEntries(*images), c.Images);
        EXPECT_EQ(images->Width(), 16 * int(c.Images.size()));
        EXPECT_EQ(images->Height(), 15);
        EXPECT_EQ(images->Bitmap().PixelFormat(), pf4bit);
        EXPECT_EQ(images->Bitmap().Palette(), palette);
        // A separator removed changes no image.
        EXPECT_EQ(images->Modified(), c.Images != std::vector<int>({1, 2, 3}));
        delete images;
    }
    for (const auto& z : sizes) {
        SCOPED_TRACE(z.Name);
        Toolbar->Clear();
        Load(Words({1, 16, 15, 4, 100, 0, 101, 102}));
        TBitmapResourceItem* images = ReadImages(Module, 3);
        Toolbar->SetWidth(z.Width);
        const TBitmap& pixels = images->Bitmap();
        ASSERT_EQ(pixels.Width(), 3 * z.Width);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pixels.PixelIndex(i * z.Width, 7), i + 1) << i;
            EXPECT_EQ(pixels.PixelIndex(i * z.Width + std::min(z.Width, 16) - 1, 7), i + 1) << i;
            if (z.Width > 16) EXPECT_EQ(pixels.Pixel(i * z.Width + 16, 7), RGBColor(0xC0, 0xC0, 0xC0)) << i;
        }
        delete images;
    }
}

// Back at the buttons it was read with, the bitmap is unmarked and saved with the bytes it was read with;
// a bitmap that holds no image per button (another layout), or one of another language, is left alone.
TEST_F(Toolbars, TheBitmapComesBackAndOtherLayoutsStay)
{
    Load(Words({1, 16, 15, 2, 100, 101}));
    Toolbar->SetModified(false);
    TBitmapResourceItem* images = ReadImages(Module, 2);
    const QByteArray read = images->LoadedData();
    Toolbar->Buttons()->Add();
    EXPECT_EQ(images->Width(), 48);
    Toolbar->Buttons()->Delete(2);
    EXPECT_EQ(images->Width(), 32);
    EXPECT_FALSE(images->Modified());
    EXPECT_EQ(images->DataBytes(), read);
    delete images;

    const struct {
        const char* Name;
        int Count;
        uint16_t Language;
    } others[] = {{"three images for two buttons", 3, 0}, {"another language", 2, 0x0409}};
    for (const auto& o : others) {
        SCOPED_TRACE(o.Name);
        TBitmapResourceItem* other = ReadImages(Module, o.Count, o.Language);
        const QByteArray bytes = other->DataBytes();
        Toolbar->Buttons()->Add();
        EXPECT_FALSE(other->Modified());
        EXPECT_EQ(other->DataBytes(), bytes);
        Toolbar->Buttons()->Delete(Toolbar->Buttons()->Count() - 1);
        delete other;
    }
}

// Removed with the toolbar is its own bitmap only: not one that a toolbar of another language without a
// bitmap of its own shows, nor one a dialog's picture control shows, unless those go with it.
TEST_F(Toolbars, OwnImagesAreTheOnesNothingElseShows)
{
    Load(Words({1, 16, 15, 1, 100}));
    TBitmapResourceItem* images = ReadImages(Module, 1);
    EXPECT_EQ(TToolbarResourceItem::OwnCompanion(Toolbar), images);
    const struct {
        const char* Name;
        std::function<TCustomResourceItem*()> Make;
    } users[] = {
        {"a German toolbar of the same name",
         [] {
             auto* other = new TToolbarResourceItem(TResourceIdent::FromOrdinal(1));
             other->SetLanguage(0x0407);
             return other;
         }},
        {"a dialog's picture control",
         [] {
             auto* dialog = new TDialogResourceItem(TResourceIdent::FromOrdinal(5));
             dialog->Items()->Add()->SetText(TResourceIdent::FromOrdinal(1));
             return dialog;
         }},
    };
    for (const auto& u : users) {
        SCOPED_TRACE(u.Name);
        TCustomResourceItem* user = u.Make();
        Module.Items()->Add(user);
        EXPECT_EQ(TToolbarResourceItem::OwnCompanion(Toolbar), nullptr);
        // Removed together, nothing is left to show it.
        EXPECT_EQ(TToolbarResourceItem::OwnCompanion(Toolbar, {Toolbar, user}), images);
        delete user;
        EXPECT_EQ(TToolbarResourceItem::OwnCompanion(Toolbar), images);
    }
    delete images;
}
