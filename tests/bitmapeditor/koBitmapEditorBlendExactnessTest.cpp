// The row forms of the blend modes and of the plain merge (what the drawing code runs) must give the
// very pixels of the per-pixel forms, for every mode, alpha pair and master alpha.
#include "bitmapeditor/koBitmapEditorBlend.h"

#include "platform/Draw32.h"
#include "platform/PixelCombine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class BlendRows : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { koBitmapEditorBlend_Initialize(); }

    // Every registered mode, the normal one included (its empty event means the plain merge).
    static std::vector<std::shared_ptr<IBitmapEditorBlender>> Modes()
    {
        std::vector<std::shared_ptr<IBitmapEditorBlender>> modes;
        const auto e = BitmapEditorBlendService()->GetEnumerator();
        while (e->MoveNext()) modes.push_back(e->GetCurrent()->GetBlender());
        return modes;
    }
};

// A fixed sequence of words, so that failures repeat.
class TWords
{
public:
    uint32_t Next()
    {
        FState ^= FState << 13;
        FState ^= FState >> 7;
        FState ^= FState << 17;
        return uint32_t(FState >> 16);
    }

private:
    uint64_t FState = 0x2545F4914F6CDD1Dull;
};

std::string Hex(TColor32 Value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", Value);
    return text;
}

// Runs Src onto Dst once through the row the drawing code calls and once pixel by pixel through
// Blend, and reports the first pixel where they part.
::testing::AssertionResult SameAsPixels(const IBitmapEditorBlender& Blender, const std::vector<TColor32>& Src,
                                        const std::vector<TColor32>& Dst, TColor32 M)
{
    TPixelCombineEvent event;
    Blender.GetBlendFunc(event);
    std::vector<TColor32> rows = Dst;
    CombineLine(Src.data(), rows.data(), int(Src.size()), M, event);
    for (size_t i = 0; i < Src.size(); ++i) {
        TColor32 pixel = Dst[i];
        Blender.Blend(Src[i], pixel, M);
        if (rows[i] != pixel)
            return ::testing::AssertionFailure()
                   << Blender.GetName().toStdString() << ": F=" << Hex(Src[i]) << " B=" << Hex(Dst[i])
                   << " M=" << Hex(M) << " row " << Hex(rows[i]) << ", pixel " << Hex(pixel);
    }
    return ::testing::AssertionSuccess();
}

TEST_F(BlendRows, EveryAlphaPairUnderEveryKindOfMaster)
{
    // Full masters, a scaled layer, a scaled backdrop, both scaled (alphas of 0 come with the pairs).
    const TColor32 masters[] = {0xFFFF, 0xFFA0, 0x80FF, 0x3C7F};
    TWords words;
    std::vector<TColor32> src(65536), dst(65536);
    for (const auto& blender : Modes())
        for (const TColor32 m : masters) {
            for (uint32_t i = 0; i < 65536; ++i) {
                src[i] = (words.Next() & 0xFFFFFF) | (i & 0xFF) << 24;
                dst[i] = (words.Next() & 0xFFFFFF) | (i >> 8) << 24;
            }
            ASSERT_TRUE(SameAsPixels(*blender, src, dst, m));
        }
}

TEST_F(BlendRows, EveryChannelPairAtTheAlphaBoundaries)
{
    // Each channel value against each, in all three channels at once; the other channels vary so that
    // the whole-pixel modes see many colours.
    const std::pair<uint32_t, uint32_t> alphas[] = {{255, 255}, {255, 0}, {128, 255}, {77, 200}};
    std::vector<TColor32> src(65536), dst(65536);
    for (const auto& blender : Modes())
        for (const auto& [fa, ba] : alphas) {
            for (uint32_t i = 0; i < 65536; ++i) {
                const uint32_t f = i & 0xFF, b = i >> 8;
                src[i] = fa << 24 | f << 16 | (f ^ 0x5A) << 8 | (255 - f);
                dst[i] = ba << 24 | b << 16 | (255 - f) << 8 | b;
            }
            ASSERT_TRUE(SameAsPixels(*blender, src, dst, 0xFFFF));
        }
}

TEST_F(BlendRows, HslModesOverGreysTiesAndLightnessEdges)
{
    // Colours whose channels sit at the edges of the HSL formulas: greys, two channels sharing the
    // maximum, lightness 127 against 128, black and white; each over each of a coarser set of them.
    const auto colors = [](std::initializer_list<int> levels) {
        std::vector<TColor32> result;
        for (int r : levels)
            for (int g : levels)
                for (int b : levels) result.push_back(Color32(r, g, b));
        return result;
    };
    const std::vector<TColor32> layers = colors({0, 1, 2, 63, 64, 127, 128, 129, 191, 254, 255});
    const std::vector<TColor32> backdrops = colors({0, 1, 127, 128, 254, 255});
    std::vector<TColor32> src, dst;
    for (const TColor32 f : layers)
        for (const TColor32 b : backdrops) {
            src.push_back(f);
            dst.push_back(b);
            src.push_back(b);
            dst.push_back(f);
        }
    for (const char* id : {"Hue", "Saturation", "Color", "Luminosity", "Darker", "Lighter"}) {
        const auto blender = BitmapEditorBlendService()->BlenderByID(QString::fromLatin1(id));
        ASSERT_TRUE(blender) << id;
        EXPECT_TRUE(SameAsPixels(*blender, src, dst, 0xFFFF));
        EXPECT_TRUE(SameAsPixels(*blender, src, dst, 0xFFA0));
    }
}

TEST_F(BlendRows, NormalRowKeepsTheMergeShortcuts)
{
    // An opaque layer replaces the backdrop, a transparent one leaves it, and nothing over nothing
    // gives 0 whatever the colour bits said.
    const std::vector<TColor32> src = {Color32(1, 2, 3), Color32(9, 9, 9, 0), Color32(9, 9, 9, 0), 0x00ABCDEF,
                                       Color32(200, 200, 200, 128)};
    std::vector<TColor32> dst = {Color32(200, 100, 50, 7), Color32(200, 100, 50, 7), Color32(40, 50, 60),
                                 0x00123456, Color32(100, 100, 100, 128)};
    CombineLine(src.data(), dst.data(), int(src.size()), 0xFFFF, TPixelCombineEvent{});
    EXPECT_EQ(dst[0], Color32(1, 2, 3));
    EXPECT_EQ(dst[1], Color32(200, 100, 50, 7));
    EXPECT_EQ(dst[2], Color32(40, 50, 60));
    EXPECT_EQ(dst[3], 0u);
    EXPECT_EQ(dst[4], 0xBFA6A6A6u);
}

TEST_F(BlendRows, OpaqueAndEmptyLayersMergeLikeTheirPixels)
{
    // Rows longer than a block and not a multiple of it, whose layer is wholly opaque, wholly empty or
    // empty but for its last pixel, under masters that keep or change each alpha; some backdrop pixels
    // have colour bits under an alpha of 0.
    const auto normal = BitmapEditorBlendService()->BlenderByID(QString());
    ASSERT_TRUE(normal);
    TWords words;
    std::vector<TColor32> dst(300);
    for (TColor32& pixel : dst) pixel = words.Next();
    for (size_t i = 0; i < dst.size(); i += 7) dst[i] &= 0x00FFFFFF;
    for (const uint32_t alpha : {255u, 0u}) {
        std::vector<TColor32> src(dst.size());
        for (TColor32& pixel : src) pixel = (words.Next() & 0xFFFFFF) | alpha << 24;
        for (const TColor32 m : {0xFFFFu, 0xFF00u, 0x80FFu, 0xFFA0u, 0x0000u}) {
            EXPECT_TRUE(SameAsPixels(*normal, src, dst, m));
            std::vector<TColor32> lastSet = src;
            lastSet.back() |= 0xFF000000u;
            EXPECT_TRUE(SameAsPixels(*normal, lastSet, dst, m));
        }
    }
}

TEST_F(BlendRows, StretchedLayersDrawLikeTheirPixels)
{
    // Through the drawing code, unscaled and at twice the size (each layer pixel then covers a 2 x 2
    // block), for a channel mode, an HSL mode and the merge.
    TWords words;
    TBitmap32 layer(7, 5);
    for (int y = 0; y < layer.Height(); ++y)
        for (int x = 0; x < layer.Width(); ++x) layer.SetPixel(x, y, words.Next());
    for (const char* id : {"", "multiply", "Hue"}) {
        const auto blender = BitmapEditorBlendService()->BlenderByID(QString::fromLatin1(id));
        ASSERT_TRUE(blender);
        TPixelCombineEvent event;
        blender->GetBlendFunc(event);
        for (const int scale : {1, 2}) {
            SCOPED_TRACE(testing::Message() << id << " scale " << scale);
            const QRect rect(1, 2, 7 * scale, 5 * scale);
            TBitmap32 target(16, 12);
            for (int y = 0; y < target.Height(); ++y)
                for (int x = 0; x < target.Width(); ++x) target.SetPixel(x, y, words.Next());
            const TBitmap32 before = target;
            StretchNearest(target, rect, QRect(0, 0, 16, 12), layer, 0xFFB4, event);
            for (int y = 0; y < target.Height(); ++y)
                for (int x = 0; x < target.Width(); ++x) {
                    TColor32 expected = before.Pixel(x, y);
                    if (rect.contains(x, y))
                        blender->Blend(layer.Pixel((x - 1) / scale, (y - 2) / scale), expected, 0xFFB4);
                    ASSERT_EQ(target.Pixel(x, y), expected) << x << ", " << y;
                }
        }
    }
}

} // namespace
