// Pictures of a module are decoded when first needed, each charged from its header to one budget of the
// module; an item past the budget says why and keeps its bytes, and an unchanged item saves what it read.
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemGIF.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemImage.h"
#include "kinds/koResourceItemPNG.h"
#include "model/PictureBudget.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"
#include "platform/BinaryReader.h"
#include "platform/Streams.h"
#include "model/OrdinalIdent.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>

namespace picture_budget_test {

QByteArray Bytes(std::initializer_list<uint8_t> Values)
{
    QByteArray bytes;
    for (const uint8_t v : Values) bytes += char(v);
    return bytes;
}
QByteArray Le16(uint16_t v) { return Bytes({uint8_t(v), uint8_t(v >> 8)}); }
QByteArray Le32(uint32_t v) { return Le16(uint16_t(v & 0xFFFF)) + Le16(uint16_t(v >> 16)); }
QByteArray Be32(uint32_t v) { return Bytes({uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); }

// RT_BITMAP data of an 8-bit RLE picture of any size whose only code ends the bitmap: a few bytes that
// decode to Width x Height bytes.
QByteArray Rle8(int Width, int Height, uint8_t Shade = 0x40)
{
    QByteArray data = Le32(40) + Le32(uint32_t(Width)) + Le32(uint32_t(Height)) + Le16(1) + Le16(8) + Le32(1) + Le32(2) +
                      Le32(0) + Le32(0) + Le32(2) + Le32(0);
    data += QByteArray(3, char(Shade)) + '\0' + QByteArray(4, '\0');
    return data + QByteArray::fromHex("0001");
}

// A PNG that is only its header chunk: enough to be charged, never decoded past the budget.
QByteArray PngHeaderOnly(uint32_t Width, uint32_t Height)
{
    const QByteArray ihdr = Be32(Width) + Be32(Height) + QByteArray::fromHex("0806000000");
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + Be32(13) + "IHDR" + ihdr + Be32(0) + Be32(0) + "IEND" + Be32(0);
}

QByteArray PngOf(int Width, int Height)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A GIF of Frames frames of Width x Height pixels, each holding the LZW codes of two zero indices: the
// headers claim the pixels, which a larger frame's data could not fill.
QByteArray GifClaiming(int Width, int Height, int Frames)
{
    QByteArray gif = QByteArray("GIF89a") + Le16(uint16_t(Width)) + Le16(uint16_t(Height)) + Bytes({0x80, 0, 0}) +
                     Bytes({0, 0, 0, 255, 255, 255});
    for (int i = 0; i < Frames; ++i)
        gif += ',' + Le16(0) + Le16(0) + Le16(uint16_t(Width)) + Le16(uint16_t(Height)) + Bytes({0, 2, 2, 0x04, 0x0A, 0});
    return gif + ';';
}

QByteArray Saved(TCustomResourceItem* Item)
{
    TMemoryStream data;
    Item->SaveToStream(data);
    return data.ToByteArray();
}

QString MessageOf(const std::function<void()>& Run)
{
    try {
        Run();
    } catch (const EPictureBudget& e) {
        return e.Message();
    }
    return {};
}

QString Refusal(const char* What, int Width, int Height, int64_t Used)
{
    // A picture larger than the whole budget is told so: no room given back would let it in.
    const QString why = int64_t(Width) * Height > 33554432
                            ? QStringLiteral("by itself it would hold more than the 33554432 pixels the open file's pictures may hold decoded")
                            : QStringLiteral("with the open file's other pictures it would hold more than 33554432 pixels (%1 are decoded)").arg(Used);
    return QStringLiteral("The %1 of %2 x %3 pixels is not decoded: %4. Its data is kept unchanged.")
        .arg(QLatin1String(What))
        .arg(Width)
        .arg(Height)
        .arg(why);
}

class PictureBudget : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemImage_Initialize();
        koResourceItemBitmap_Initialize();
        koResourceItemPNG_Initialize();
        koResourceItemIconCursor_Initialize();
        koResourceItemGIF_Initialize();
        Module.SetDeferDefaultSymbols(true);
    }
    void TearDown() override
    {
        Module.Clear();
        koResourceItemGIF_Finalize();
        koResourceItemIconCursor_Finalize();
        koResourceItemPNG_Finalize();
        koResourceItemBitmap_Finalize();
        koResourceItemImage_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
        koResourcesMessages_Finalize();
    }
    TCustomResourceItem* Load(const TResourceIdent& Type, uint16_t Name, const QByteArray& Data)
    {
        TBytesStream stream(Data);
        return LoadResourceItem(&Module, Type, Ord(Name), 0x409, stream, Data.size());
    }
    int64_t Used() const { return Module.PictureBudget()->Used(); }

    TCustomResourceModule Module;
};

// Sixteen RLE bitmaps of 2^28 pixels in a few hundred bytes: loading reads headers only; each one past the
// budget is refused before anything is allocated, keeps its bytes and saves them unchanged.
TEST_F(PictureBudget, PicturesPastTheBudgetAreRefusedFromTheirHeaderAndKeepTheirBytes)
{
    const QByteArray huge = Rle8(16384, 16384);
    std::vector<TCustomBitmapResourceItem*> items;
    for (int i = 0; i < 16; ++i) {
        auto* item = dynamic_cast<TCustomBitmapResourceItem*>(Load(Ord(RT_BITMAP), uint16_t(i + 1), huge));
        ASSERT_NE(item, nullptr);
        items.push_back(item);
    }
    EXPECT_EQ(Used(), 0);
    TCustomBitmapResourceItem* first = items[0];
    // What the header says is known without decoding.
    EXPECT_EQ(first->Width(), 16384);
    EXPECT_EQ(first->Height(), 16384);
    EXPECT_EQ(first->ColorDepth(), 8);
    EXPECT_EQ(first->Size(), huge.size());

    const QString refused = Refusal("bitmap", 16384, 16384, 0);
    const struct {
        const char* Name;
        std::function<void()> Run;
    } asks[] = {
        {"pixels", [&] { first->Bitmap(); }},
        {"the transparent face", [&] { std::unique_ptr<TBitmap> b, m, i; first->GetBitmaps(b, m, i); }},
        {"a width change", [&] { first->SetWidth(10); }},
        {"a depth change", [&] { first->SetColorDepth(24); }},
    };
    for (const auto& ask : asks) {
        SCOPED_TRACE(ask.Name);
        Module.SetModified(false);
        EXPECT_EQ(MessageOf(ask.Run), refused);
        EXPECT_EQ(Used(), 0);
        EXPECT_FALSE(Module.Modified());
        EXPECT_EQ(first->Width(), 16384);
    }
    // Previews asking for a picture get none.
    EXPECT_EQ(TCustomBitmapResourceItem::ItemToBitmap(first), nullptr);
    for (TCustomBitmapResourceItem* item : items) EXPECT_EQ(Saved(item), huge);

    // A whole new picture replaces bytes that could not be decoded.
    TBitmap small(4, 3, pf24bit);
    small.Fill(RGBColor(255, 0, 0));
    items[1]->SetBitmap(small);
    EXPECT_EQ(Used(), 12);
    EXPECT_EQ(items[1]->Width(), 4);
    EXPECT_NE(Saved(items[1]), huge);
}

// The budget is one over the module: pictures decoded from bytes they still hold make room for others,
// those decoded longest ago first, and decode again when asked; edited pictures make room as well, written
// into their bytes first, and decode the edit again from them; an item that goes gives its pixels back.
TEST_F(PictureBudget, OneBudgetOverTheModule)
{
    // 4096 x 4096 is 2^24 pixels: two fill the budget.
    const int64_t quarter = int64_t(1) << 24;
    const QByteArray greyA = Rle8(4096, 4096, 0x11);
    const QByteArray png = PngOf(3, 2);
    auto* a = dynamic_cast<TCustomBitmapResourceItem*>(Load(Ord(RT_BITMAP), 1, greyA));
    auto* b = dynamic_cast<TCustomBitmapResourceItem*>(Load(Ord(RT_BITMAP), 2, Rle8(4096, 4096, 0x22)));
    auto* c = dynamic_cast<TCustomBitmapResourceItem*>(Load(Ord(RT_BITMAP), 3, Rle8(4096, 4096, 0x33)));
    auto* wide = dynamic_cast<TCustomBitmapResourceItem*>(Load(Ord(RT_BITMAP), 4, Rle8(8192, 4096)));
    auto* p = dynamic_cast<TPNGResourceItem*>(Load(TResourceIdent(QStringLiteral("PNG")), 5, png));
    auto* bigPng = dynamic_cast<TPNGResourceItem*>(Load(TResourceIdent(QStringLiteral("PNG")), 6, PngHeaderOnly(8192, 8192)));
    ASSERT_TRUE(a && b && c && wide && p && bigPng);
    EXPECT_EQ(bigPng->Width(), 8192);
    EXPECT_EQ(bigPng->ColorDepth(), 32);

    EXPECT_EQ(a->Bitmap().Palette().at(0), RGBColor(0x11, 0x11, 0x11));
    EXPECT_EQ(b->Bitmap().Palette().at(0), RGBColor(0x22, 0x22, 0x22));
    EXPECT_EQ(Used(), 2 * quarter);
    // The third one takes the room of the first, which still answers from its header and saves its bytes.
    EXPECT_EQ(c->Bitmap().Palette().at(0), RGBColor(0x33, 0x33, 0x33));
    EXPECT_EQ(Used(), 2 * quarter);
    EXPECT_EQ(a->Width(), 4096);
    EXPECT_EQ(Saved(a), greyA);
    EXPECT_EQ(a->Bitmap().Palette().at(0), RGBColor(0x11, 0x11, 0x11));
    EXPECT_EQ(p->Image().Width(), 3);
    EXPECT_EQ(Used(), quarter + 6);
    EXPECT_EQ(Saved(p), png);
    // A picture larger than the whole budget drops nothing.
    EXPECT_EQ(MessageOf([&] { bigPng->Image(); }), Refusal("PNG image", 8192, 8192, quarter + 6));
    EXPECT_EQ(Used(), quarter + 6);
    EXPECT_EQ(Saved(bigPng), PngHeaderOnly(8192, 8192));

    // An edit charges what it made; a picture that fits only without it takes its room, the edit kept in
    // the item's bytes, from which it decodes again (taking the room of the unchanged one in turn).
    a->SetWidth(2048);
    EXPECT_EQ(Used(), quarter / 2 + 6);
    const QByteArray edited = Saved(a);
    EXPECT_NE(edited, greyA);
    delete p;
    EXPECT_EQ(Used(), quarter / 2);
    EXPECT_EQ(wide->Bitmap().Width(), 8192);
    EXPECT_EQ(Used(), 2 * quarter);
    EXPECT_FALSE(a->PixelsDecoded());
    EXPECT_EQ(a->Width(), 2048);
    EXPECT_EQ(Saved(a), edited);
    EXPECT_EQ(a->Bitmap().Width(), 2048);
    EXPECT_EQ(a->Bitmap().Palette().at(0), RGBColor(0x11, 0x11, 0x11));
    EXPECT_EQ(Used(), quarter / 2);
    EXPECT_EQ(b->Bitmap().Width(), 4096);
    EXPECT_EQ(Used(), quarter / 2 + quarter);
    c->Clear();
    EXPECT_EQ(c->Size(), 0);
    EXPECT_EQ(c->Bitmap().Width(), 0);

    // Clearing the module gives everything back.
    Module.Clear();
    EXPECT_EQ(Used(), 0);
}

// Icon images are charged as the other pictures: an image past the budget answers its size and depth from
// its header, says why it is not decoded and saves its bytes; one that fits decodes, gives its room to
// other pictures while unchanged and decodes again when asked.
TEST_F(PictureBudget, IconImagesAreChargedFromTheirHeader)
{
    const int64_t quarter = int64_t(1) << 24;
    const QByteArray huge = PngHeaderOnly(8192, 8192);
    const QByteArray small = PngOf(3, 2);
    auto* big = dynamic_cast<TCustomIconCursorResourceItem*>(Load(Ord(RT_ICON), 1, huge));
    auto* icon = dynamic_cast<TCustomIconCursorResourceItem*>(Load(Ord(RT_ICON), 2, small));
    ASSERT_TRUE(big && icon);
    EXPECT_EQ(big->Width(), 8192);
    EXPECT_EQ(big->Height(), 8192);
    EXPECT_EQ(big->ColorDepth(), 32);
    EXPECT_EQ(big->DecodeCount(), 0);
    const QString refused = Refusal("icon image", 8192, 8192, 0);
    EXPECT_EQ(MessageOf([&] { TBitmap b; big->AssignTo(b); }), refused);
    EXPECT_EQ(MessageOf([&] { std::unique_ptr<TBitmap> b, m, i; big->GetBitmaps(b, m, i); }), refused);
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(Saved(big), huge);

    // Two bitmaps fill the budget; the icon takes the room of the one decoded first.
    auto* a = dynamic_cast<TCustomBitmapResourceItem*>(Load(Ord(RT_BITMAP), 3, Rle8(4096, 4096, 0x11)));
    auto* b = dynamic_cast<TCustomBitmapResourceItem*>(Load(Ord(RT_BITMAP), 4, Rle8(4096, 4096, 0x22)));
    ASSERT_TRUE(a && b);
    a->Bitmap();
    b->Bitmap();
    EXPECT_EQ(Used(), 2 * quarter);
    TBitmap shown;
    icon->AssignTo(shown);
    EXPECT_EQ(shown.Width(), 3);
    EXPECT_EQ(Used(), quarter + 6);
    EXPECT_EQ(icon->DecodeCount(), 1);
    // The first bitmap back drops the second (older than the icon); the icon's pixels stay.
    a->Bitmap();
    EXPECT_EQ(Used(), quarter + 6);
    EXPECT_TRUE(icon->HasBitmaps());
    b->Bitmap();
    EXPECT_EQ(Used(), 2 * quarter);
    // Now the icon, decoded longest ago, is dropped first, and decodes again when asked.
    EXPECT_FALSE(icon->HasBitmaps());
    EXPECT_EQ(Saved(icon), small);
    icon->AssignTo(shown);
    EXPECT_EQ(shown.Width(), 3);
    EXPECT_EQ(icon->DecodeCount(), 2);

    // An edit is charged and kept: the bitmaps it made are the only copy.
    Module.Clear();
    EXPECT_EQ(Used(), 0);
    auto* edited = dynamic_cast<TCustomIconCursorResourceItem*>(Load(Ord(RT_ICON), 5, small));
    ASSERT_NE(edited, nullptr);
    edited->SetWidth(40);
    EXPECT_EQ(Used(), 80);
    EXPECT_NE(Saved(edited), small);
}

// A GIF decodes its frames at load, so it is charged there from its block headers: past the budget it
// keeps its bytes undecoded, says why in its pictures and saves them unchanged.
TEST_F(PictureBudget, GifFramesAreChargedFromTheirHeaders)
{
    const QByteArray huge = GifClaiming(8192, 8192, 8);
    auto* refused = dynamic_cast<TGIFResourceItem*>(Load(TResourceIdent(QStringLiteral("GIF")), 1, huge));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(refused->FrameCount(), 0);
    EXPECT_EQ(refused->Width(), 8192);
    EXPECT_EQ(refused->Height(), 8192);
    const QString message = QStringLiteral("The GIF image of 8 frames (603979776 pixels with its screen) is not decoded: "
                                           "by itself it would hold more than the 33554432 pixels the open file's pictures may hold decoded. Its data is kept unchanged.");
    EXPECT_EQ(MessageOf([&] { TBitmap b; refused->AssignTo(b); }), message);
    EXPECT_EQ(MessageOf([&] { std::unique_ptr<TBitmap> b, m, i; refused->GetBitmaps(b, m, i); }), message);
    EXPECT_EQ(Saved(refused), huge);

    const QByteArray two = GifClaiming(2, 1, 2);
    auto* small = dynamic_cast<TGIFResourceItem*>(Load(TResourceIdent(QStringLiteral("GIF")), 2, two));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->FrameCount(), 2);
    // The screen and both frames.
    EXPECT_EQ(Used(), 6);
    delete small;
    EXPECT_EQ(Used(), 0);
}

// PNG sides are read as 32 bits unsigned: their product, and that of larger figures, is refused as past
// the budget, never computed with overflow.
TEST_F(PictureBudget, SidesOfThirtyTwoBitsAreRefusedWithoutOverflow)
{
    const QByteArray huge = PngHeaderOnly(0xFFFFFFFFu, 0xFFFFFFFFu);
    auto* icon = dynamic_cast<TCustomIconCursorResourceItem*>(Load(Ord(RT_ICON), 1, huge));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(MessageOf([&] { TBitmap b; icon->AssignTo(b); }).startsWith(
        QStringLiteral("The icon image of 4294967295 x 4294967295 pixels is not decoded")));
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(Saved(icon), huge);
    for (const auto& [width, height] : {std::pair<int64_t, int64_t>{INT64_MAX, INT64_MAX}, {int64_t(1) << 40, int64_t(1) << 40},
                                        {INT64_MAX, 2}}) {
        EXPECT_EQ(PictureArea(width, height), INT64_MAX);
        TPictureCharge charge;
        EXPECT_THROW(charge.Take(&Module, width, height, true, QStringLiteral("picture")), EPictureBudget);
        EXPECT_EQ(Used(), 0);
    }
    EXPECT_EQ(PictureArea(-5, 7), 0);
    EXPECT_EQ(PictureArea(5792, 5792), int64_t(5792) * 5792);
}

// The editor's picture holds the budget, so a run-length encoded bitmap's bytes as read cannot be decoded
// beside it when the edited pixels come back: they replace the bytes, written run-length encoded again
// (a stroke must not turn a small file into its whole uncompressed size).
TEST_F(PictureBudget, PixelsReplacingUndecodableRleBytesAreWrittenRleAgain)
{
    auto* item = dynamic_cast<TCustomBitmapResourceItem*>(Load(Ord(RT_BITMAP), 1, Rle8(4096, 4096)));
    ASSERT_NE(item, nullptr);
    const int64_t held = Module.PictureBudget()->Limit() - Module.PictureBudget()->Used() - 1000;
    Module.PictureBudget()->Charge(held);
    TBitmap edited(4096, 4096, pf8bit);
    edited.ScanLine(5)[7] = 1;
    item->SetBitmap(edited);
    Module.PictureBudget()->Release(held);
    TMemoryStream saved;
    item->SaveToStream(saved);
    const QByteArray bytes = saved.ToByteArray();
    const TBinaryReader r(bytes);
    EXPECT_EQ(r.U32(16), uint32_t(BI_RLE8));
    EXPECT_LT(bytes.size(), 4096 * 4096 / 50);
    TBitmapResourceItem again(Ord(1));
    saved.SetPosition(0);
    again.LoadFromStream(saved, saved.Size());
    EXPECT_EQ(again.Bitmap().PixelIndex(7, 5), 1);
    EXPECT_EQ(again.Bitmap().PixelIndex(8, 5), 0);
}

} // namespace picture_budget_test

