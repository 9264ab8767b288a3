// A GIF read from a module is known by its blocks' headers at the open (its screen's size, what its frames
// claim of the picture budget, charged then); its image and frame items are made when first used. Never
// used, it saves the bytes it was read with; a change typed back gives them back; damaged blocks are still
// refused at the open.
#include <gtest/gtest.h>

#include "../platform/ByteBuilder.h"
#include "ScriptUnits.h"
#include "kinds/koResourceItemGIF.h"
#include "model/PictureBudget.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace GifFirstUseTest {

// Frames of 1 x 1 (a graphic control block each, delay 10), the first carrying a loop extension of Loops.
QByteArray Gif(int Frames, int Loops)
{
    QByteArray gif = QByteArray("GIF89a\x04\x00\x03\x00\x80\x00\x00", 13) + QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);
    gif += QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    Add16(gif, uint16_t(Loops));
    gif += '\0';
    const QByteArray frame = QByteArray("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8) +
                             QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10) + QByteArray("\x02\x02\x44\x01\x00", 5);
    for (int i = 0; i < Frames; ++i) gif += frame;
    return gif + ';';
}

void AddEntry(QByteArray& Res, const QString& Type, uint16_t Name, const QByteArray& Data)
{
    QByteArray names;
    for (const QChar c : Type) Add16(names, c.unicode());
    Add16(names, 0);
    while (names.size() % 4) names += '\0';
    Add16(names, 0xFFFF);
    Add16(names, Name);
    Add32(Res, uint32_t(Data.size()));
    Add32(Res, uint32_t(8 + names.size() + 16));
    Res += names;
    Add32(Res, 0);
    Add16(Res, 0x1030);
    Add16(Res, 0x409);
    Add32(Res, 0);
    Add32(Res, 0);
    Res += Data;
    while (Res.size() % 4) Res += '\0';
}

QByteArray ResFile(const QByteArray& Gif, const QByteArray& Other)
{
    QByteArray res(32, '\0');
    res[4] = 32;
    res[8] = res[9] = res[12] = res[13] = char(0xFF);
    AddEntry(res, QStringLiteral("GIF"), 1, Gif);
    if (!Other.isEmpty()) AddEntry(res, QStringLiteral("GIF"), 2, Other);
    return res;
}

QByteArray FileBytes(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class GifFirstUse : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeScriptUnits();
        ASSERT_TRUE(Dir.isValid());
    }
    void TearDown() override
    {
        Module.reset();
        FinalizeScriptUnits();
    }
    QString Path(const QString& Name) const { return QDir(Dir.path()).filePath(Name); }
    void Open(const QByteArray& Res)
    {
        Source = Path(QStringLiteral("module.res"));
        QFile file(Source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Res);
        file.close();
        Module = TCustomResourceModule::LoadFromFile(Source);
        ASSERT_TRUE(Module);
    }
    TCustomResourceItem* Item(uint16_t Name) const
    {
        return Module->Find(TResourceIdent(QStringLiteral("GIF")), TResourceIdent::FromOrdinal(Name), 0x409);
    }
    int64_t Used() const { return Module->PictureBudget()->Used(); }

    QTemporaryDir Dir;
    QString Source;
    std::unique_ptr<TCustomResourceModule> Module;
};

} // namespace GifFirstUseTest

using namespace GifFirstUseTest;

// Opened: the screen's size and the charge are there, no frame item is; saved unchanged, the file is the
// same, and with another resource added the GIF's bytes are written as read, still undecoded. First used,
// the frames come with the loop, charged once.
TEST_F(GifFirstUse, AGifNeverUsedKeepsItsBytesAndMakesItsFramesWhenFirstAsked)
{
    const QByteArray gif = Gif(500, 3);
    Open(ResFile(gif, {}));
    auto* item = dynamic_cast<TGIFResourceItem*>(Item(1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Width(), 4);
    EXPECT_EQ(item->Height(), 3);
    EXPECT_EQ(item->Size(), gif.size());
    EXPECT_EQ(Used(), 12 + 500);
    EXPECT_FALSE(item->HasItems());

    const QString same = Path(QStringLiteral("same.res"));
    Module->SaveToFile(same);
    EXPECT_EQ(FileBytes(same), FileBytes(Source));

    auto* added = new TResourceItemGeneric(TResourceIdent::FromOrdinal(7));
    added->SetResourceType(TResourceIdent::FromOrdinal(RT_RCDATA));
    Module->Items()->Add(added);
    const QString laidOut = Path(QStringLiteral("laid-out.res"));
    Module->SaveToFile(laidOut);
    EXPECT_NE(FileBytes(laidOut), FileBytes(Source));
    EXPECT_TRUE(FileBytes(laidOut).contains(gif));
    EXPECT_FALSE(item->HasItems());

    EXPECT_EQ(item->FrameCount(), 500);
    EXPECT_EQ(item->Frame(499)->Delay(), 10);
    EXPECT_TRUE(item->Loop());
    EXPECT_EQ(item->LoopCount(), 3);
    EXPECT_EQ(Used(), 12 + 500);
    EXPECT_FALSE(item->Modified());
}

// A change is made on the image the bytes decode to: typed back to the value read, the item is unmarked
// and gives the read bytes again; saved, it reads back with the change. Find reaches the frames of a GIF
// never shown.
TEST_F(GifFirstUse, ChangesAndFindWorkOnTheFramesMadeWhenFirstUsed)
{
    const QByteArray gif = Gif(3, 3);
    Open(ResFile(gif, Gif(2, 0)));
    auto* item = dynamic_cast<TGIFResourceItem*>(Item(1));
    ASSERT_NE(item, nullptr);
    item->SetLoopCount(5);
    EXPECT_TRUE(item->Modified());
    EXPECT_EQ(item->FrameCount(), 3);
    item->SetLoopCount(3);
    EXPECT_FALSE(item->Modified());
    EXPECT_EQ(item->DataBytes(), gif);

    item->SetLoopCount(5);
    const QString saved = Path(QStringLiteral("saved.res"));
    Module->SaveToFile(saved);
    auto again = TCustomResourceModule::LoadFromFile(saved);
    auto* read = dynamic_cast<TGIFResourceItem*>(
        again->Find(TResourceIdent(QStringLiteral("GIF")), TResourceIdent::FromOrdinal(1), 0x409));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->LoopCount(), 5);
    EXPECT_EQ(read->FrameCount(), 3);

    auto* other = dynamic_cast<TGIFResourceItem*>(Item(2));
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->HasItems());
    int frames = 0;
    Module->EnumerateItems(nullptr, [&](TCustomResourceItem*, QObject* Element, void*, bool&) {
        if (auto* frame = dynamic_cast<TGIFResourceItemFrame*>(Element); frame && frame->Parent() == other) ++frames;
    });
    EXPECT_EQ(frames, 2);
}

// The blocks are still walked at the open: a GIF cut inside a frame's blocks is refused then and kept as
// raw data with its bytes; one past the budget is known by its headers and saves its bytes.
TEST_F(GifFirstUse, DamagedBlocksAndGifsPastTheBudgetAreFoundAtTheOpen)
{
    const QByteArray whole = Gif(4, 0);
    const QByteArray cut = whole.left(whole.size() - 8);
    QByteArray huge = Gif(1, 0);
    huge[6] = huge[7] = huge[8] = huge[9] = char(0xFF); // a screen of 65535 x 65535
    Open(ResFile(cut, huge));
    TCustomResourceItem* refused = Item(1);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(dynamic_cast<TGIFResourceItem*>(refused), nullptr);
    EXPECT_EQ(refused->DataBytes(), cut);

    auto* past = dynamic_cast<TGIFResourceItem*>(Item(2));
    ASSERT_NE(past, nullptr);
    EXPECT_EQ(past->Width(), 65535);
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(past->FrameCount(), 0);
    EXPECT_EQ(past->DataBytes(), huge);
    const auto bitmaps = [past] {
        std::unique_ptr<TBitmap> bitmap, mask, inverse;
        past->GetBitmaps(bitmap, mask, inverse);
    };
    EXPECT_THROW(bitmaps(), EPictureBudget);
}
