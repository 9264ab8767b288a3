#include "platform/Bitmap32.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <utility>

namespace {

TBitmap32 Numbered(int w, int h)
{
    TBitmap32 bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, Color32(x * 10, y * 10, x + y, 100 + x));
    return bmp;
}

} // namespace

TEST(Bitmap32, ColorComponents)
{
    struct Case { int r, g, b, a; TColor32 word; };
    const Case cases[] = {
        {0, 0, 0, 0, 0x00000000u},
        {255, 0, 0, 255, 0xFFFF0000u},
        {0, 255, 0, 128, 0x8000FF00u},
        {0, 0, 255, 1, 0x010000FFu},
        {0x12, 0x34, 0x56, 0x78, 0x78123456u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Color32(c.r, c.g, c.b, c.a), c.word);
        EXPECT_EQ(RedComponent(c.word), c.r);
        EXPECT_EQ(GreenComponent(c.word), c.g);
        EXPECT_EQ(BlueComponent(c.word), c.b);
        EXPECT_EQ(AlphaComponent(c.word), c.a);
    }
    EXPECT_EQ(Color32(1, 2, 3), 0xFF010203u);
    EXPECT_EQ(SetAlpha(0x12345678u, 0xAB), 0xAB345678u);
    EXPECT_EQ(SetAlpha(0xFF345678u, 0), 0x00345678u);
}

TEST(Bitmap32, SizeClearAndPixels)
{
    TBitmap32 bmp;
    EXPECT_TRUE(bmp.Empty());
    EXPECT_TRUE(bmp.ToQImage().isNull());

    bmp.SetSize(3, 2);
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(bmp.Pixel(x, y), 0u);

    bmp.Clear(0x80112233u);
    bmp.SetPixel(2, 1, 0xFF00FF00u);
    EXPECT_EQ(bmp.Pixel(0, 0), 0x80112233u);
    EXPECT_EQ(bmp.Pixel(2, 1), 0xFF00FF00u);
    // Rows follow each other without padding.
    EXPECT_EQ(bmp.ScanLine(1), bmp.Bits() + 3);
    EXPECT_EQ(bmp.ScanLine(1)[2], 0xFF00FF00u);

    bmp.SetSize(3, 2); // same size keeps pixels
    EXPECT_EQ(bmp.Pixel(2, 1), 0xFF00FF00u);
    bmp.SetSize(2, 3); // new size starts from zeros
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(bmp.Pixel(x, y), 0u);

    bmp.SetSize(5, 0);
    EXPECT_TRUE(bmp.Empty());
}

namespace {
// The process's resident bytes now.
int64_t ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}
} // namespace

// A big new bitmap (a layer's empty base, a grown canvas) costs memory only where it is drawn on, and
// every pixel still reads 0, also after it held other pixels at another size.
TEST(Bitmap32, ANewSizeCostsNoMemoryUntilDrawnOn)
{
    constexpr int64_t MiB = int64_t(1) << 20;
    TBitmap32 bmp(300, 200);
    bmp.Clear(0xFFFFFFFFu);
    const int64_t before = ResidentBytes();
    bmp.SetSize(4096, 4096); // 64 MiB
    const int64_t allocated = ResidentBytes();
    for (int y : {0, 2047, 4095}) {
        EXPECT_EQ(bmp.Pixel(0, y), 0u);
        EXPECT_EQ(bmp.Pixel(4095, y), 0u);
    }
    EXPECT_LT(allocated - before, 8 * MiB);
    for (int y = 0; y < 1024; ++y) std::fill_n(bmp.ScanLine(y), 4096, 0xFF102030u);
    EXPECT_GT(ResidentBytes() - before, 12 * MiB) << "a quarter drawn on is resident";
    EXPECT_EQ(bmp.Pixel(100, 1024), 0u);
    bmp.SetSize(300, 200);
    for (int y = 0; y < 200; y += 50) EXPECT_EQ(bmp.Pixel(299, y), 0u);
}

TEST(Bitmap32, OutOfRangeAccessAsserts)
{
    TBitmap32 bmp(2, 2);
    EXPECT_THROW(bmp.Pixel(2, 0), EAssertionFailed);
    EXPECT_THROW(bmp.Pixel(0, -1), EAssertionFailed);
    EXPECT_THROW(bmp.SetPixel(-1, 0, 0), EAssertionFailed);
    EXPECT_THROW(bmp.ScanLine(2), EAssertionFailed);
    EXPECT_THROW(bmp.SetSize(-1, 2), EAssertionFailed);
}

TEST(Bitmap32, CopiesAreIndependentAndKeepTheirHandlers)
{
    TBitmap32 a = Numbered(4, 3);
    int calls = 0;
    a.OnChange = [&](TBitmap32&) { ++calls; };

    TBitmap32 b(a);
    EXPECT_FALSE(b.OnChange);
    b.SetPixel(0, 0, 0xDEADBEEFu);
    EXPECT_NE(a.Pixel(0, 0), 0xDEADBEEFu);

    TBitmap32 c(1, 1);
    int cCalls = 0;
    c.OnChange = [&](TBitmap32&) { ++cCalls; };
    c = a;
    ASSERT_EQ(c.Width(), 4);
    ASSERT_EQ(c.Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(c.Pixel(x, y), a.Pixel(x, y));
    c.Changed();
    EXPECT_EQ(cCalls, 1);
    EXPECT_EQ(calls, 0);

    c.Assign(c);
    EXPECT_EQ(c.Pixel(3, 2), a.Pixel(3, 2));

    TBitmap32 moved(std::move(c));
    EXPECT_EQ(moved.Pixel(3, 2), a.Pixel(3, 2));
    EXPECT_TRUE(c.Empty()); // NOLINT(bugprone-use-after-move): moved-from state is defined
}

TEST(Bitmap32, QImageViewSharesMemory)
{
    TBitmap32 bmp = Numbered(5, 4);
    QImage view = bmp.ToQImage();
    ASSERT_EQ(view.format(), QImage::Format_ARGB32);
    ASSERT_EQ(view.size(), QSize(5, 4));
    EXPECT_EQ(view.constBits(), reinterpret_cast<const uchar*>(bmp.Bits()));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(view.pixel(x, y), bmp.Pixel(x, y));

    view.setPixel(1, 2, 0x40ABCDEFu);
    EXPECT_EQ(bmp.Pixel(1, 2), 0x40ABCDEFu);
    EXPECT_EQ(view.bits(), reinterpret_cast<uchar*>(bmp.Bits()));

    const TBitmap32& constBmp = bmp;
    const QImage readOnly = constBmp.ToQImage();
    EXPECT_EQ(readOnly.constBits(), reinterpret_cast<const uchar*>(bmp.Bits()));
    EXPECT_EQ(readOnly.pixel(1, 2), 0x40ABCDEFu);
}

TEST(Bitmap32, FromQImageConvertsToStraightArgb)
{
    QImage argb(3, 2, QImage::Format_ARGB32);
    argb.fill(0u);
    argb.setPixel(2, 1, 0x80FF4020u);
    TBitmap32 a(argb);
    EXPECT_EQ(a.Pixel(2, 1), 0x80FF4020u);
    EXPECT_EQ(a.Pixel(0, 0), 0u);

    QImage rgb(2, 2, QImage::Format_RGB888);
    rgb.fill(QColor(10, 20, 30));
    TBitmap32 b(rgb);
    EXPECT_EQ(b.Pixel(1, 1), 0xFF0A141Eu);

    // Premultiplied input comes back as straight alpha.
    QImage pre(1, 1, QImage::Format_ARGB32_Premultiplied);
    pre.setPixel(0, 0, qPremultiply(qRgba(200, 100, 0, 255)));
    TBitmap32 c(pre);
    EXPECT_EQ(c.Pixel(0, 0), 0xFFC86400u);

    TBitmap32 d(4, 4);
    d.Assign(QImage());
    EXPECT_TRUE(d.Empty());

    // A round trip through a copy of the view keeps every pixel.
    TBitmap32 src = Numbered(6, 3);
    TBitmap32 back(src.ToQImage().copy());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(back.Pixel(x, y), src.Pixel(x, y));
}

// Fills and copies go by whole blocks: every pixel of an odd count (the last ones too) takes the colour,
// a copy into a bitmap of the same or another size holds every pixel and stays apart from its source,
// and a bitmap given its own view keeps its pixels.
TEST(Bitmap32, FillsAndCopiesReachEveryPixel)
{
    struct Case { int w, h; };
    for (const Case& c : {Case{1, 1}, Case{7, 1}, Case{3, 5}, Case{1001, 999}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        TBitmap32 filled(c.w, c.h);
        filled.Clear(0x80A0B0C0u);
        const TColor32* bits = std::as_const(filled).Bits();
        const size_t count = size_t(c.w) * size_t(c.h);
        EXPECT_EQ(std::count(bits, bits + count, 0x80A0B0C0u), ptrdiff_t(count));

        TBitmap32 source = Numbered(c.w, c.h);
        TBitmap32 sameSize(c.w, c.h), otherSize(2, 2);
        sameSize.Clear(0xFFFFFFFFu);
        sameSize = source;
        otherSize = source;
        TBitmap32 constructed(source);
        source.ToQImage().fill(0u); // the copies are their own
        const TBitmap32 expected = Numbered(c.w, c.h);
        for (const TBitmap32* copy : {&sameSize, &otherSize, &constructed}) {
            ASSERT_EQ(copy->Width(), c.w);
            ASSERT_EQ(copy->Height(), c.h);
            EXPECT_TRUE(std::equal(copy->Bits(), copy->Bits() + count, expected.Bits()));
        }

        TBitmap32 self = Numbered(c.w, c.h);
        self.Assign(std::as_const(self).ToQImage());
        EXPECT_TRUE(std::equal(self.Bits(), self.Bits() + count, expected.Bits()));
    }
}

// A copy of a bitmap nothing has drawn on reads 0 everywhere and, as its source, costs no memory until
// drawn on; once drawn on, a copy is a copy of the pixels.
TEST(Bitmap32, ACopyOfABlankBitmapCostsNoMemoryUntilDrawnOn)
{
    constexpr int64_t MiB = int64_t(1) << 20;
    const TBitmap32 blank(4096, 4096); // 64 MiB
    const int64_t before = ResidentBytes();
    TBitmap32 copy(blank), assigned(16, 16);
    assigned.Clear(0xFFFFFFFFu);
    assigned = blank;
    EXPECT_LT(ResidentBytes() - before, 8 * MiB);
    for (const TBitmap32* b : {&copy, &assigned}) {
        EXPECT_TRUE(b->KnownBlank());
        for (int y : {0, 2047, 4095}) EXPECT_EQ(b->Pixel(4095, y), 0u);
    }
    copy.SetPixel(5, 6, 0xFF010203u);
    const TBitmap32 drawnCopy(copy);
    EXPECT_FALSE(drawnCopy.KnownBlank());
    EXPECT_EQ(drawnCopy.Pixel(5, 6), 0xFF010203u);
    EXPECT_EQ(drawnCopy.Pixel(4095, 4095), 0u);
}
