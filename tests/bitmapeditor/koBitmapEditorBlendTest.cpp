/*
 * Checks the registered blend modes, pixel by pixel: per-channel results for opaque greys at
 * formula boundaries, how partial and master alphas composite, the whole-pixel and alpha-only
 * modes, a sweep of every mode, and the catalogue's order and lookup. Every result goes through
 * Blended, which also checks that the mode's blend function, when it has one, gives the same pixel
 * as Blend. BlendModes initializes the built-in modes once per suite. BlendRegistry instead
 * empties the registry before each test and restores the built-in modes afterwards, so its own
 * dummy blenders never reach other tests.
 */
#include "bitmapeditor/koBitmapEditorBlend.h"

#include "platform/Exceptions.h"
#include "platform/PixelCombine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Expected pixels below are worked out by hand from the mode formulas at their boundary points.

namespace {

// A missing ID records a non-fatal failure and returns null, so callers either assert on the
// result or crash on dereference.
std::shared_ptr<IBitmapEditorBlender> Mode(const QString& ID)
{
    std::shared_ptr<IBitmapEditorBlender> blender = BitmapEditorBlendService()->BlenderByID(ID);
    if (!blender) ADD_FAILURE() << "no blend mode " << ID.toStdString();
    return blender;
}

// The pixel through Blend and through the blend function the layers call; both must agree.
TColor32 Blended(const IBitmapEditorBlender& Blender, TColor32 F, TColor32 B, TColor32 M = 0xFFFF)
{
    // Blend works on a copy of B; the function path starts from its own copy, so both see the same
    // input.
    TColor32 direct = B;
    Blender.Blend(F, direct, M);
    TPixelCombineEvent func;
    Blender.GetBlendFunc(func);
    // Normal leaves the function empty (see NormalHasNoBlendFunctionAndBlendsLikeTheMerge), so for
    // it only Blend is checked.
    if (func) {
        TColor32 viaFunc = B;
        func(F, viaFunc, M);
        EXPECT_EQ(viaFunc, direct) << "blend function and Blend differ for " << Blender.GetName().toStdString();
    }
    return direct;
}

// Alpha defaults to 255, so a grey pair with no alpha argument takes the opaque path, where the
// result is the mixed value itself.
TColor32 Gray(int v, int a = 255) { return Color32(v, v, v, a); }

// IDs of the modes mixed channel by channel. Their case varies as registered; the lookup ignores
// case.
const char* const ChannelModes[] = {"under", "Darken", "multiply", "ColorBurn", "LinearBurn", "Lighten",
                                    "screen", "ColorDodge", "Add", "Overlay", "SoftLight", "HardLight",
                                    "VividLight", "LinearLight", "PinLight", "HardMix", "Difference",
                                    "Exclusion", "Negation"};

// Modes composited like the channel modes, with a mixed colour from the whole pixel.
const char* const MixedPixelModes[] = {"Darker", "Lighter", "Hue", "Saturation", "Color", "Luminosity"};

class BlendModes : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { koBitmapEditorBlend_Initialize(); }
};

// --- channel values: both pixels opaque, so the result is exactly the mixed value ---

struct ChannelCase
{
    const char* ID;
    // f and b are the layer and backdrop levels, used in all three channels.
    int f, b, expected;
};

// Worked entries: multiply 128 × 128 / 255 = 64.25 gives 64, and 127 × 128 / 255 = 63.75 gives 63.
// LinearBurn 128 + 128 − 255 = 1, while 127 + 128 − 255 falls to 0. Add 127 + 128 reaches 255.
// Screen 128, 128 is 255 minus multiply of the inverses 127, 127 (63), giving 192.
const ChannelCase ChannelCases[] = {
    {"under", 0, 255, 255}, {"under", 255, 0, 0}, {"under", 128, 127, 127},

    {"Darken", 0, 255, 0}, {"Darken", 255, 0, 0}, {"Darken", 127, 128, 127}, {"Darken", 254, 255, 254},
    {"Darken", 128, 128, 128},

    {"multiply", 255, 255, 255}, {"multiply", 128, 128, 64}, {"multiply", 0, 255, 0}, {"multiply", 127, 255, 127},
    {"multiply", 254, 254, 253}, {"multiply", 127, 128, 63},

    {"ColorBurn", 0, 255, 0}, {"ColorBurn", 255, 255, 255}, {"ColorBurn", 255, 0, 0}, {"ColorBurn", 128, 255, 255},
    {"ColorBurn", 128, 128, 2}, {"ColorBurn", 127, 128, 0}, {"ColorBurn", 127, 129, 3}, {"ColorBurn", 254, 1, 0},
    {"ColorBurn", 1, 254, 0}, {"ColorBurn", 1, 255, 255}, {"ColorBurn", 254, 127, 127},

    {"LinearBurn", 127, 127, 0}, {"LinearBurn", 127, 128, 0}, {"LinearBurn", 128, 128, 1},
    {"LinearBurn", 255, 255, 255}, {"LinearBurn", 254, 0, 0}, {"LinearBurn", 255, 0, 0}, {"LinearBurn", 255, 1, 1},

    {"Lighten", 0, 255, 255}, {"Lighten", 127, 128, 128}, {"Lighten", 254, 255, 255}, {"Lighten", 0, 0, 0},
    {"Lighten", 255, 0, 255},

    {"screen", 0, 0, 0}, {"screen", 255, 0, 255}, {"screen", 0, 255, 255}, {"screen", 128, 128, 192},
    {"screen", 127, 127, 191}, {"screen", 1, 1, 2},

    {"ColorDodge", 255, 0, 255}, {"ColorDodge", 0, 0, 0}, {"ColorDodge", 0, 255, 255}, {"ColorDodge", 254, 1, 255},
    {"ColorDodge", 127, 127, 253}, {"ColorDodge", 128, 127, 255}, {"ColorDodge", 128, 126, 252},
    {"ColorDodge", 0, 128, 128},

    {"Add", 127, 128, 255}, {"Add", 127, 127, 254}, {"Add", 255, 255, 255}, {"Add", 0, 0, 0},

    {"Overlay", 0, 0, 0}, {"Overlay", 255, 127, 254}, {"Overlay", 255, 128, 255}, {"Overlay", 0, 128, 1},
    {"Overlay", 128, 127, 127}, {"Overlay", 128, 128, 128}, {"Overlay", 255, 255, 255}, {"Overlay", 0, 255, 255},
    {"Overlay", 255, 0, 0},

    {"SoftLight", 0, 0, 0}, {"SoftLight", 255, 255, 255}, {"SoftLight", 255, 0, 0}, {"SoftLight", 0, 255, 255},
    {"SoftLight", 128, 128, 128}, {"SoftLight", 255, 128, 191}, {"SoftLight", 0, 128, 64},
    {"SoftLight", 127, 127, 126},

    {"HardLight", 127, 255, 254}, {"HardLight", 128, 255, 255}, {"HardLight", 128, 0, 1},
    {"HardLight", 127, 128, 127}, {"HardLight", 128, 128, 128}, {"HardLight", 0, 255, 0},
    {"HardLight", 255, 0, 255},

    {"VividLight", 0, 255, 0}, {"VividLight", 1, 255, 255}, {"VividLight", 1, 254, 127}, {"VividLight", 1, 0, 0},
    {"VividLight", 127, 0, 0}, {"VividLight", 127, 1, 0}, {"VividLight", 127, 2, 1}, {"VividLight", 127, 128, 127},
    {"VividLight", 127, 255, 255}, {"VividLight", 128, 0, 0}, {"VividLight", 128, 127, 127},
    {"VividLight", 128, 128, 128}, {"VividLight", 128, 255, 255}, {"VividLight", 254, 0, 0},
    {"VividLight", 254, 1, 85}, {"VividLight", 254, 2, 170}, {"VividLight", 254, 3, 255}, {"VividLight", 200, 100, 230},
    {"VividLight", 255, 0, 255},

    {"LinearLight", 255, 255, 255}, {"LinearLight", 0, 0, 0}, {"LinearLight", 127, 0, 0}, {"LinearLight", 127, 1, 0},
    {"LinearLight", 127, 2, 1}, {"LinearLight", 127, 255, 254}, {"LinearLight", 128, 77, 77},
    {"LinearLight", 129, 254, 255}, {"LinearLight", 129, 253, 255}, {"LinearLight", 129, 252, 254},
    {"LinearLight", 255, 0, 254}, {"LinearLight", 0, 255, 0},

    {"PinLight", 127, 255, 254}, {"PinLight", 127, 0, 0}, {"PinLight", 128, 0, 0}, {"PinLight", 128, 255, 255},
    {"PinLight", 255, 0, 254}, {"PinLight", 0, 255, 0}, {"PinLight", 255, 255, 255}, {"PinLight", 64, 200, 128},
    {"PinLight", 200, 100, 144},

    {"HardMix", 128, 127, 0}, {"HardMix", 128, 128, 255}, {"HardMix", 127, 128, 0}, {"HardMix", 127, 129, 255},
    {"HardMix", 0, 255, 0}, {"HardMix", 255, 0, 255}, {"HardMix", 1, 254, 0}, {"HardMix", 254, 1, 0},
    {"HardMix", 254, 2, 255},

    {"Difference", 0, 255, 255}, {"Difference", 255, 0, 255}, {"Difference", 127, 128, 1},
    {"Difference", 128, 127, 1}, {"Difference", 254, 254, 0},

    {"Exclusion", 255, 255, 1}, {"Exclusion", 0, 0, 0}, {"Exclusion", 255, 0, 255}, {"Exclusion", 0, 255, 255},
    {"Exclusion", 128, 128, 128}, {"Exclusion", 127, 127, 127}, {"Exclusion", 255, 128, 128},
    {"Exclusion", 1, 1, 1},

    {"Negation", 0, 255, 0}, {"Negation", 255, 255, 255}, {"Negation", 0, 0, 255}, {"Negation", 127, 128, 254},
};

TEST_F(BlendModes, ChannelValuesAtBoundaries)
{
    for (const ChannelCase& c : ChannelCases) {
        // The trace names the mode and inputs, since one loop runs every case.
        SCOPED_TRACE(testing::Message() << c.ID << " f=" << c.f << " b=" << c.b);
        const auto blender = Mode(QString::fromLatin1(c.ID));
        ASSERT_TRUE(blender);
        EXPECT_EQ(Blended(*blender, Gray(c.f), Gray(c.b)), Gray(c.expected));
    }
}

// Channels with different values in one pixel show no cross-talk. For multiply, 255 × 128 / 255 =
// 128, 128 × 128 gives 64, and 0 stays 0. The ColorBurn green pair 128, 128 gives 2, as in the
// grey table.
TEST_F(BlendModes, ChannelsMixWithTheirOwnCounterpart)
{
    // Red with red, green with green, blue with blue.
    const auto multiply = Mode("multiply");
    EXPECT_EQ(Blended(*multiply, Color32(255, 128, 0), Color32(128, 128, 255)), Color32(128, 64, 0));
    const auto burn = Mode("ColorBurn");
    EXPECT_EQ(Blended(*burn, Color32(0, 128, 255), Color32(255, 128, 0)), Color32(0, 2, 0));
}

TEST_F(BlendModes, HardMixGivesOnlyFullOrEmptyChannels)
{
    // A full 256 × 256 sweep. Each result must be opaque black or opaque white, never a channel in
    // between.
    const auto hardMix = Mode("HardMix");
    for (int f = 0; f < 256; ++f)
        for (int b = 0; b < 256; ++b) {
            const TColor32 r = Blended(*hardMix, Gray(f), Gray(b));
            ASSERT_TRUE(r == Gray(0) || r == Gray(255)) << "f=" << f << " b=" << b;
        }
}

// --- alpha handling of the composite ---

TEST_F(BlendModes, TransparentForegroundLeavesTheBackdrop)
{
    // Over opaque and half-covered backdrops, with the layer transparent by its own alpha or by the
    // master alpha's low byte. Normal is the plain merge the layers use when a mode has no function.
    const TColor32 backdrops[] = {Color32(0x12, 0x34, 0x56), Color32(0xFE, 0x01, 0x80, 0x80), Color32(0, 0, 0, 1)};
    // M's low byte scales the layer's alpha and its high byte scales the backdrop's, so 0xFF00
    // hides an opaque layer completely. Each pair is a layer and the master used with it.
    const std::pair<TColor32, TColor32> layers[] = {{Color32(200, 100, 50, 0), 0xFFFF}, {Color32(200, 100, 50), 0xFF00},
                                                    {Color32(255, 255, 255), 0xFF00}};
    // Mask and alpha are left out because they take the backdrop's alpha from the layer even when
    // it is transparent; a mask with layer alpha 0 empties the backdrop (see PixelCases).
    std::vector<QString> ids{QString()};
    for (const char* id : ChannelModes) ids.push_back(QString::fromLatin1(id));
    for (const char* id : MixedPixelModes) ids.push_back(QString::fromLatin1(id));
    ids.push_back(QStringLiteral("Clear"));
    for (const TColor32 b : backdrops)
        for (const auto& [f, m] : layers) {
            SCOPED_TRACE(testing::Message() << std::hex << "f=" << f << " b=" << b << " m=" << m);
            // MergePixel is run on its own as well, since normal mode falls back to it.
            TColor32 merged = b;
            MergePixel(f, merged, m);
            EXPECT_EQ(merged, b);
            for (const QString& id : ids) {
                const auto blender = Mode(id);
                ASSERT_TRUE(blender);
                EXPECT_EQ(Blended(*blender, f, b, m), b) << id.toStdString();
            }
        }
}

TEST_F(BlendModes, TwoTransparentPixelsGiveNothing)
{
    // Clear and mask are left out here and checked below, because they keep the backdrop's colour
    // bits instead of giving 0.
    std::vector<QString> ids{QString()};
    for (const char* id : ChannelModes) ids.push_back(QString::fromLatin1(id));
    for (const char* id : MixedPixelModes) ids.push_back(QString::fromLatin1(id));
    ids.push_back(QStringLiteral("alpha"));
    for (const QString& id : ids)
        EXPECT_EQ(Blended(*Mode(id), 0x00ABCDEF, 0x00123456), 0u) << id.toStdString();
    // The alpha-only modes keep the backdrop's colour bits under an alpha of 0.
    EXPECT_EQ(Blended(*Mode("Clear"), 0x00ABCDEF, 0x00123456), 0x00123456u);
    EXPECT_EQ(Blended(*Mode("mask"), 0x00ABCDEF, 0x00123456), 0x00123456u);
}

TEST_F(BlendModes, BackdropMasterAlphaZeroMakesTheLayerReplaceTheBackdrop)
{
    // M = 0x00FF: the backdrop counts as transparent, so every channel mode (and the plain merge)
    // gives the layer's own pixel.
    const TColor32 f = Color32(200, 100, 7, 128);
    const TColor32 b = Color32(100, 250, 60);
    for (const char* id : ChannelModes)
        EXPECT_EQ(Blended(*Mode(QString::fromLatin1(id)), f, b, 0x00FF), f) << id;
    TColor32 merged = b;
    MergePixel(f, merged, 0x00FF);
    EXPECT_EQ(merged, f);
}

struct CompositeCase
{
    const char* ID;
    // M packs the backdrop master in its high byte and the layer master in its low byte.
    TColor32 F, B, M, expected;
};

// With multiply, 200 × 100 / 255 ≈ 78, so half a layer over 100 lands near 100 − 22 × 128 / 255 ≈
// 89, expected 0x58 = 88. At 0xFF80 the layer alpha falls to 128 × 128 / 255 ≈ 64 and the colour
// to 0x5E = 94. With both alphas at 128, the result alpha is 128 + 128 − 128 × 128 / 255 = 191.75,
// stored as 0xBF.
const CompositeCase CompositeCases[] = {
    // No scaling with M = 0xFFFF: half a layer over an opaque backdrop.
    {"multiply", Color32(200, 200, 200, 128), Gray(100), 0xFFFF, 0xFF585858},
    // Layer opacity 128 halves the layer's alpha first.
    {"multiply", Color32(200, 200, 200, 128), Gray(100), 0xFF80, 0xFF5E5E5E},
    // A half-covered backdrop takes only half of the mixed value.
    {"multiply", Gray(200), Gray(100, 128), 0xFFFF, 0xFF8A8A8A},
    // Both half covered: the result's alpha and the foreground's share below 255.
    {"multiply", Color32(200, 200, 200, 128), Gray(100, 128), 0xFFFF, 0xBF7D7D7D},
    {"", Color32(200, 200, 200, 128), Gray(100, 128), 0xFFFF, 0xBFA6A6A6},
    // The backdrop master alpha halves the backdrop's alpha.
    {"under", Gray(200, 128), Gray(100), 0x80FF, 0xBF848484},
};

TEST_F(BlendModes, CompositeWithPartialAlphas)
{
    for (const CompositeCase& c : CompositeCases) {
        SCOPED_TRACE(testing::Message() << c.ID << std::hex << " M=" << c.M);
        // Each case goes through Blended, so the function path is checked against Blend here too.
        EXPECT_EQ(Blended(*Mode(QString::fromLatin1(c.ID)), c.F, c.B, c.M), c.expected);
    }
}

TEST_F(BlendModes, NormalHasNoBlendFunctionAndBlendsLikeTheMerge)
{
    const auto normal = Mode(QString());
    TPixelCombineEvent func;
    // The function is preset to a non-empty lambda, so EXPECT_FALSE proves GetBlendFunc clears it
    // rather than leaving it untouched.
    func.Func = [](const void*, TColor32, TColor32&, TColor32) {};
    normal->GetBlendFunc(func);
    EXPECT_FALSE(func);
    TColor32 b = Gray(100, 128);
    normal->Blend(Color32(200, 200, 200, 128), b, 0xFFFF);
    EXPECT_EQ(b, 0xBFA6A6A6u);
    TColor32 merged = Gray(100, 128);
    MergePixel(Color32(200, 200, 200, 128), merged, 0xFFFF);
    EXPECT_EQ(merged, 0xBFA6A6A6u);
}

// --- whole-pixel modes ---

const CompositeCase PixelCases[] = {
    // Backdrop lightness 45 below the layer's 100: the backdrop's colour.
    {"Darker", Color32(200, 0, 0), Color32(0, 90, 90), 0xFFFF, Color32(0, 90, 90)},
    {"Lighter", Color32(200, 0, 0), Color32(0, 90, 90), 0xFFFF, Color32(200, 0, 0)},
    // Equal lightness (100) takes the layer's colour in both.
    {"Darker", Gray(100), Color32(200, 0, 0), 0xFFFF, Gray(100)},
    {"Lighter", Gray(100), Color32(200, 0, 0), 0xFFFF, Gray(100)},
    // Green (hue 85, saturation 255, lightness 127) over (128, 64, 64) (hue 0, saturation 85, lightness 96).
    {"Hue", Color32(0, 255, 0), Color32(128, 64, 64), 0xFFFF, Color32(66, 127, 65)},
    {"Saturation", Color32(0, 255, 0), Color32(128, 64, 64), 0xFFFF, Color32(191, 1, 1)},
    {"Color", Color32(0, 255, 0), Color32(128, 64, 64), 0xFFFF, Color32(3, 191, 1)},
    {"Luminosity", Color32(0, 255, 0), Color32(128, 64, 64), 0xFFFF, Color32(169, 85, 85)},
    // Half a layer: the mixed colour composited like a channel mode.
    {"Color", Color32(0, 255, 0, 128), Color32(128, 64, 64), 0xFFFF, Color32(65, 127, 32)},
    // Alpha modes change only the backdrop's alpha.
    {"Clear", Color32(255, 255, 255, 128), Color32(0x33, 0x66, 0x99), 0xFFFF, 0x7F336699},
    {"Clear", Color32(255, 255, 255), Color32(0x33, 0x66, 0x99), 0xFFFF, 0x00336699},
    {"mask", Color32(0, 0, 0, 128), Color32(0x33, 0x66, 0x99), 0xFFFF, 0x80336699},
    {"mask", Color32(0, 0, 0, 128), Color32(0x33, 0x66, 0x99, 128), 0xFFFF, 0x40336699},
    {"mask", Color32(0, 0, 0, 0), Color32(0x33, 0x66, 0x99), 0xFFFF, 0x00336699},
    {"alpha", Color32(30, 60, 90), Color32(0x33, 0x66, 0x99), 0xFFFF, 0x3C336699},
    {"alpha", Color32(255, 255, 254), Color32(0x33, 0x66, 0x99), 0xFFFF, 0xFE336699},
    {"alpha", Color32(30, 60, 90, 128), Color32(0x33, 0x66, 0x99), 0xFFFF, 0x1E336699},
    {"alpha", Color32(30, 60, 90), Color32(0x33, 0x66, 0x99, 128), 0xFFFF, 0x1E336699},
    {"alpha", Color32(30, 60, 90), Color32(0x33, 0x66, 0x99), 0xFF00, 0},
    {"alpha", Color32(30, 60, 90), Color32(0x33, 0x66, 0x99, 0), 0xFFFF, 0},
};

// Runs PixelCases. Clear lowers the backdrop alpha by the layer's (255 − 128 = 0x7F), and mask
// scales it by the layer's (128 × 128 / 255 gives 0x40). Both keep the backdrop's colour bits.
TEST_F(BlendModes, WholePixelModes)
{
    for (const CompositeCase& c : PixelCases) {
        SCOPED_TRACE(testing::Message() << c.ID << std::hex << " F=" << c.F << " B=" << c.B << " M=" << c.M);
        EXPECT_EQ(Blended(*Mode(QString::fromLatin1(c.ID)), c.F, c.B, c.M), c.expected);
    }
}

// Steps of 3 give 86 levels of f and b, so 7396 pixel pairs per mode. Each pair varies colour and
// both alphas at once.
TEST_F(BlendModes, EveryModeOverAllValuesAndAlphas)
{
    // Div255 asserts on sums past 255 * 255, and Blend and the blend function must agree everywhere.
    // Modes composited over the backdrop cover at least as much as either pixel; the alpha modes only
    // take alpha away from the backdrop and keep its colour.
    const auto e = BitmapEditorBlendService()->GetEnumerator();
    while (e->MoveNext()) {
        const auto item = e->GetCurrent();
        const auto blender = item->GetBlender();
        // The group string is how the alpha-only modes (Clear, mask, alpha) are recognised,
        // matching the catalogue below.
        const bool alphaMode = item->GetGroup() == "60alpha";
        SCOPED_TRACE(blender->GetName().toStdString());
        for (int f = 0; f < 256; f += 3)
            for (int b = 0; b < 256; b += 3) {
                const TColor32 fp = Color32(f, 255 - f, b, 255 - b), bp = Color32(b, f, 255 - b, f);
                const TColor32 r = Blended(*blender, fp, bp);
                if (alphaMode) {
                    ASSERT_LE(r >> 24, bp >> 24) << f << " " << b;
                    // A result of 0 is allowed to drop the backdrop colour, since alpha can empty
                    // a pixel altogether (its last PixelCases entries).
                    if (r != 0) {
                        ASSERT_EQ(r & 0xFFFFFF, bp & 0xFFFFFF) << f << " " << b;
                    }
                } else {
                    // Modes composited over the backdrop may only add coverage: the result alpha
                    // is at least that of either input.
                    ASSERT_GE(r >> 24, std::max(fp >> 24, bp >> 24)) << f << " " << b;
                }
            }
    }
}

// --- catalogue and service ---

TEST_F(BlendModes, CatalogueInMenuOrder)
{
    // Group strings sort by their numeric prefix, and the empty group of Normal and Under comes
    // first.
    struct Row
    {
        const char* ID;
        const char* Name;
        const char* Group;
    };
    const Row expected[] = {
        {"", "Normal", ""},
        {"under", "Under", ""},
        {"Darken", "Darken", "10darken"},
        {"multiply", "Multiply", "10darken"},
        {"ColorBurn", "Color Burn", "10darken"},
        {"LinearBurn", "Linear Burn", "10darken"},
        {"Darker", "Darker color", "10darken"},
        {"Lighten", "Lighten", "20lighten"},
        {"screen", "Screen", "20lighten"},
        {"ColorDodge", "Color Dodge", "20lighten"},
        {"Add", "Linear Dodge (Add)", "20lighten"},
        {"Lighter", "Lighter color", "20lighten"},
        {"Overlay", "Overlay", "30contrast"},
        {"SoftLight", "Soft Light", "30contrast"},
        {"HardLight", "Hard Light", "30contrast"},
        {"VividLight", "Vivid Light", "30contrast"},
        {"LinearLight", "Linear Light", "30contrast"},
        {"PinLight", "Pin Light", "30contrast"},
        {"HardMix", "Hard Mix", "30contrast"},
        {"Difference", "Difference", "40compare"},
        {"Exclusion", "Exclusion", "40compare"},
        {"Negation", "Negation", "40compare"},
        {"Hue", "Hue", "50composite"},
        {"Saturation", "Saturation", "50composite"},
        {"Color", "Color", "50composite"},
        {"Luminosity", "Luminosity", "50composite"},
        {"Clear", "Clear", "60alpha"},
        {"mask", "Mask", "60alpha"},
        {"alpha", "Alpha", "60alpha"},
    };
    // A second start-up call registers nothing more.
    koBitmapEditorBlend_Initialize();
    // The enumerator is taken after the second initialize call, so a duplicate registration would
    // show up as extra rows.
    const auto e = BitmapEditorBlendService()->GetEnumerator();
    size_t i = 0;
    for (; e->MoveNext(); ++i) {
        ASSERT_LT(i, std::size(expected));
        const auto item = e->GetCurrent();
        EXPECT_EQ(item->GetBlender()->GetID(), QString::fromLatin1(expected[i].ID)) << i;
        EXPECT_EQ(item->GetBlender()->GetName(), QString::fromLatin1(expected[i].Name)) << i;
        EXPECT_EQ(item->GetGroup(), QString::fromLatin1(expected[i].Group)) << i;
    }
    // The count check catches a catalogue shorter than the table, which the loop alone would let
    // pass.
    EXPECT_EQ(i, std::size(expected));
    EXPECT_FALSE(e->MoveNext());
}

TEST_F(BlendModes, BlenderByID)
{
    const auto service = BitmapEditorBlendService();
    // Lookup ignores case ("MULTIPLY", "add"), and an empty ID finds Normal.
    EXPECT_EQ(service->BlenderByID("MULTIPLY")->GetName(), "Multiply");
    EXPECT_EQ(service->BlenderByID(QString())->GetName(), "Normal");
    EXPECT_EQ(service->BlenderByID("add")->GetName(), "Linear Dodge (Add)");
    EXPECT_EQ(service->BlenderByID("Luminosity")->GetName(), "Luminosity");
    EXPECT_EQ(service->BlenderByID("Luminosity"), service->BlenderByID("luminosity"));
    // Found by identifier only, not by display name.
    EXPECT_EQ(service->BlenderByID("Linear Dodge (Add)"), nullptr);
    EXPECT_EQ(service->BlenderByID("Dissolve"), nullptr);
}

// --- registration order, on a registry of its own ---

class NamedBlender : public TBitmapEditorBlender
{
public:
    explicit NamedBlender(QString Name) : FName(std::move(Name)) {}
    // Only the name is overridden. Listed reads GetID and expects these names back, so the base
    // blender's ID follows the name here.
    QString GetName() const override { return FName; }

private:
    QString FName;
};

class BlendRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The blend registry is finalized before the API it lives in. Only the API is started
        // again, so each test begins with no modes at all.
        koBitmapEditorBlend_Finalize();
        koBitmapEditorAPI_Finalize();
        koBitmapEditorAPI_Initialize();
    }
    void TearDown() override
    {
        // Tears down the dummy registry and re-registers the built-in modes for the suites that
        // follow.
        koBitmapEditorBlend_Finalize();
        koBitmapEditorAPI_Finalize();
        koBitmapEditorBlend_Initialize();
    }

    static void Add(const char* Name, const char* Group, int Order)
    {
        BitmapEditorBlendService()->Register(std::make_shared<NamedBlender>(QString::fromLatin1(Name)),
                                             QString::fromLatin1(Group), Order);
    }

    static QStringList Listed()
    {
        QStringList names;
        const auto e = BitmapEditorBlendService()->GetEnumerator();
        while (e->MoveNext()) names << e->GetCurrent()->GetBlender()->GetID();
        return names;
    }
};

// Groups sort without regard to case ("10DARKEN" joins "10darken"), then by ascending order. Among
// equal orders the newest comes first: u2 before u, and d1b before d1.
TEST_F(BlendRegistry, SortsByGroupThenOrderNewestFirstAmongEqualOrders)
{
    Add("n", "", 0);
    Add("d1", "10darken", 1);
    Add("u", "", 1);
    Add("d0", "10darken", 0);
    Add("x5", "05x", 5);
    Add("d1b", "10darken", 1);
    Add("D2", "10DARKEN", 2);
    Add("u2", "", 1);
    Add("z", "zz", 0);
    Add("l", "20lighten", 0);
    EXPECT_EQ(Listed(), QStringList({"n", "u2", "u", "x5", "d0", "d1b", "d1", "D2", "l", "z"}));
}

// "DUP" is registered last, but its group "05y" sorts before "30x". The case-insensitive lookup
// therefore returns it: list order decides, not registration order.
TEST_F(BlendRegistry, FirstInListOrderWinsALookup)
{
    Add("dup", "30x", 0);
    Add("other", "05y", 0);
    auto early = std::make_shared<NamedBlender>("DUP");
    BitmapEditorBlendService()->Register(early, "05y", 1);
    EXPECT_EQ(BitmapEditorBlendService()->BlenderByID("dup"), early);
}

TEST_F(BlendRegistry, EnumeratorStaysPastTheEnd)
{
    // Before any MoveNext, and after the end, GetCurrent throws EAssertionFailed; extra MoveNext
    // calls past the end keep returning false.
    const auto empty = BitmapEditorBlendService()->GetEnumerator();
    EXPECT_FALSE(empty->MoveNext());
    EXPECT_FALSE(empty->MoveNext());
    EXPECT_THROW(empty->GetCurrent(), EAssertionFailed);

    Add("a", "g", 0);
    const auto e = BitmapEditorBlendService()->GetEnumerator();
    EXPECT_THROW(e->GetCurrent(), EAssertionFailed);
    ASSERT_TRUE(e->MoveNext());
    const auto item = e->GetCurrent();
    EXPECT_EQ(item->GetGroup(), "g");
    EXPECT_FALSE(e->MoveNext());
    EXPECT_FALSE(e->MoveNext());
    // An item keeps its values after the registry has gone.
    koBitmapEditorAPI_Finalize();
    EXPECT_EQ(item->GetBlender()->GetID(), "a");
    EXPECT_FALSE(e->MoveNext());
}

TEST_F(BlendRegistry, RegisteringNothingIsAProgrammingError)
{
    // A null blender is rejected at registration with EAssertionFailed.
    EXPECT_THROW(BitmapEditorBlendService()->Register(nullptr, "", 0), EAssertionFailed);
}

} // namespace
