/*
 * Holds the colour filters as free functions (monochrome, pixelize, posterize, alpha level,
 * brightness/contrast and hue/saturation/lightness) together with the editor actions that run
 * them. Desaturate and Monochrome act directly on the buffer inside an update guard. The other
 * actions are prompting actions: SetupPrompt adds integer rows, ReadValues reads them back clamped
 * through ReadRow, and DoApply runs the filter. During a preview, TApplyBusy leaves the editor
 * alone. The factories sit in a static vector that is filled once.
 */
#include "koBitmapEditorActionColor.h"

#include "platform/Draw32.h"
#include "platform/ShortCuts.h"
#include "platform/UpdateGuard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Filled once by Initialize and emptied by Finalize.
std::vector<std::unique_ptr<TBitmapEditorActionFactory>> ColorFactories;

// Busy only for the real run: a preview computes off the user-interface thread and must not touch the
// editor.
class TApplyBusy {
public:
    // In a preview the editor pointer is dropped, so neither BeginBusy nor EndBusy is called.
    TApplyBusy(IBitmapEditor* Editor, bool Preview) : FEditor(Preview ? nullptr : Editor)
    {
        if (FEditor) FEditor->BeginBusy(QString());
    }
    ~TApplyBusy()
    {
        if (FEditor) FEditor->EndBusy();
    }
    // A copy would call EndBusy a second time for a single BeginBusy.
    TApplyBusy(const TApplyBusy&) = delete;
    TApplyBusy& operator=(const TApplyBusy&) = delete;

private:
    IBitmapEditor* FEditor;
};

// One integer trackbar row. No step is set, unlike the float rows of the blur actions.
struct TRow {
    int Min, Max, Default, Value;
    const char* Caption;
    const char* LabelMin;
    const char* LabelMax;
};

// Rows are read back by index, so the order of the AddRow calls fixes each row's index.
void AddRow(TFormPromptValueTrackbar* Dialog, const TRow& Row)
{
    TTrackBarItem* item = Dialog->TrackBars()->Add();
    item->MinValue = Row.Min;
    item->MaxValue = Row.Max;
    item->DefaultValue = Row.Default;
    item->Value = Row.Value;
    item->LabelCaption = QString::fromUtf8(Row.Caption);
    item->LabelMin = QString::fromUtf8(Row.LabelMin);
    item->LabelMax = QString::fromUtf8(Row.LabelMax);
}

// Row Index's value kept within Min..Max; the kept value goes back to the row.
int ReadRow(TFormPromptValueTrackbar* Dialog, int Index, int Min, int Max, int Current)
{
    // With no dialog, or no row at Index, the current value is kept unchanged.
    if (!Dialog || Index >= Dialog->TrackBars()->Count()) return Current;
    TTrackBarItem* item = Dialog->TrackBars()->Items(Index);
    // The value is rounded before clamping. Example: 2.6 becomes 3, and 300 in a 2 to 256 row
    // becomes 256.
    const int value = std::clamp(int(std::lround(item->Value.toDouble())), Min, Max);
    item->Value = value;
    return value;
}

void MonochromeLine(const TColor32* Src, TColor32* Dst, int Count, const std::array<TColor32, 256>& Table)
{
    // The pixel's lightness picks the colour from the table, and the pixel's own alpha is kept.
    for (int i = 0; i < Count; ++i) Dst[i] = (Src[i] & 0xFF000000u) | Table[size_t(Lightness(Src[i]))];
}

// Adds the channels of every pixel with alpha into the sums of its block (alpha, red, green, blue).
void PixelizeSumLine(const TColor32* Line, int Count, int Size, uint32_t* Sums)
{
    // Sums holds four counters per block of Size pixels. Fully transparent pixels add nothing to
    // them.
    for (int x = 0; x < Count; ++x) {
        const TColor32 c = Line[x];
        if (AlphaComponent(c) == 0) continue;
        uint32_t* s = Sums + size_t(x / Size) * 4;
        s[0] += uint32_t(AlphaComponent(c));
        s[1] += uint32_t(RedComponent(c));
        s[2] += uint32_t(GreenComponent(c));
        s[3] += uint32_t(BlueComponent(c));
    }
}

void PixelizeFillLine(TColor32* Line, int Count, int Size, const TColor32* Colors)
{
    // Every pixel takes the colour of its block, x / Size.
    for (int x = 0; x < Count; ++x) Line[x] = Colors[x / Size];
}

} // namespace

void Monochrome(const TBitmap32& Source, TBitmap32& Dest, TColor32 Color)
{
    std::array<TColor32, 256> table{};
    // Entry i is Color scaled by i / 255 with alpha 0; the alpha comes from the source pixel in
    // MonochromeLine. Example: red 200 at i 128 gives 25600 / 255 = 100.
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = Color32(MulDiv(RedComponent(Color), i, 255), MulDiv(GreenComponent(Color), i, 255),
                                   MulDiv(BlueComponent(Color), i, 255), 0);
    // Dest may be Source itself, as the action uses it. This function does not call Changed.
    if (&Source != &Dest) Dest.SetSize(Source.Width(), Source.Height());
    for (int y = 0; y < Source.Height(); ++y) MonochromeLine(Source.ScanLine(y), Dest.ScanLine(y), Source.Width(), table);
}

void Pixelize(TBitmap32& Bitmap, int PixelSize)
{
    // A size below 1 is treated as 1.
    const int size = std::max(PixelSize, 1);
    const int width = Bitmap.Width(), height = Bitmap.Height();
    if (width == 0 || height == 0) return;
    // Blocks are counted with the last one partial. Example: width 10 with size 4 gives 3 blocks,
    // the last 2 pixels wide.
    const int blocks = (width + size - 1) / size;
    std::vector<uint32_t> sums(size_t(blocks) * 4);
    std::vector<TColor32> colors(static_cast<size_t>(blocks));
    for (int top = 0; top < height; top += size) {
        // The last strip of rows may be shorter than size.
        const int rows = std::min(size, height - top);
        std::fill(sums.begin(), sums.end(), 0u);
        for (int y = top; y < top + rows; ++y) PixelizeSumLine(Bitmap.ScanLine(y), width, size, sums.data());
        for (int b = 0; b < blocks; ++b) {
            // n counts every pixel in the block, transparent ones included, so transparent pixels
            // pull the averages toward zero. Example: the last block above, with 4 rows, has n = 2
            // × 4 = 8.
            const uint32_t n = uint32_t(std::min(size, width - b * size) * rows);
            const uint32_t* s = sums.data() + size_t(b) * 4;
            // Color32 takes red, green and blue first, then alpha, which sits in s[0].
            colors[size_t(b)] = Color32(int(s[1] / n), int(s[2] / n), int(s[3] / n), int(s[0] / n));
        }
        for (int y = top; y < top + rows; ++y) PixelizeFillLine(Bitmap.ScanLine(y), width, size, colors.data());
    }
}

void BuildPosterizeTable(TLevelsTable& Table, int Levels)
{
    // trunc(trunc((i + s / 2) / s) * s) with s = 255 / (Levels - 1), in exact integers: floating point
    // lands just below whole numbers for some level counts and loses the top value.
    const int steps = std::clamp(Levels, 2, 256) - 1;
    for (int i = 0; i < 256; ++i) {
        // q is i × steps / 255 rounded to the nearest integer. Example: 4 levels give 3 steps; i
        // 128 gives (768 + 255) / 510 = 2, so the entry is 2 × 255 / 3 = 170, and i 255 gives 3,
        // so the entry is 255.
        const int q = (2 * i * steps + 255) / 510;
        Table[size_t(i)] = uint8_t(q * 255 / steps);
    }
}

void Posterize(TBitmap32& Bitmap, int Levels)
{
    TLevelsTable table;
    BuildPosterizeTable(table, Levels);
    ApplyColorTable(Bitmap, table);
}

void BuildAlphaLevelTable(TLevelsTable& Table, int Level)
{
    // Level 0 keeps every alpha value. Negative levels scale alpha down: -50 maps 200 to 100.
    // Positive levels move it toward 255: +50 maps 100 to 155 × 50 / 100 + 100 = 177. Entry 0
    // stays 0 at every level, so fully transparent pixels stay transparent.
    const int level = std::clamp(Level, -100, 100);
    Table[0] = 0;
    for (int i = 1; i < 256; ++i) {
        int a = i;
        if (level < 0)
            a = i * (level + 100) / 100;
        else if (level > 0)
            a = (255 - i) * level / 100 + i;
        Table[size_t(i)] = uint8_t(a);
    }
}

namespace {

void AlphaTableLine(TColor32* Line, int Count, const TLevelsTable& Table)
{
    // Only the alpha channel is replaced through the table.
    for (int i = 0; i < Count; ++i) Line[i] = SetAlpha(Line[i], Table[size_t(AlphaComponent(Line[i]))]);
}

} // namespace

void AdjustAlphaLevel(TBitmap32& Bitmap, int Level)
{
    TLevelsTable table;
    BuildAlphaLevelTable(table, Level);
    for (int y = 0; y < Bitmap.Height(); ++y) AlphaTableLine(Bitmap.ScanLine(y), Bitmap.Width(), table);
}

void AdjustBrightnessContrast(TBitmap32& Bitmap, int BrightnessLevel, int ContrastLevel)
{
    TLevelsTable table;
    // Both levels are clamped to -100..100 before narrowing to int8_t, so the cast cannot wrap.
    BuildLevelsTable(table, int8_t(std::clamp(BrightnessLevel, -100, 100)), int8_t(std::clamp(ContrastLevel, -100, 100)),
                     0, 0, 127, 255, 0, 255);
    ApplyColorTable(Bitmap, table);
}

void AdjustHueSaturationLightness(TBitmap32& Bitmap, int HueLevel, int SaturationLevel, int LightnessLevel)
{
    // Hue in degrees maps onto -128..128, and saturation and lightness onto -255..255. Example:
    // hue 90 gives 64, and saturation 50 gives 127.
    const int hue = std::clamp(HueLevel, -180, 180) * 128 / 180;
    const int saturation = std::clamp(SaturationLevel, -100, 100) * 255 / 100;
    const int lightness = std::clamp(LightnessLevel, -100, 100) * 255 / 100;
    AdjustHSL(Bitmap, Bitmap, int16_t(hue), int16_t(saturation), int16_t(lightness));
}

// --- TBitmapEditorActionGroupColor ---

const TBitmapEditorDescriptor TBitmapEditorActionGroupColor::Descriptor{
    .Caption = "Color", .Hint = "Modifies the color of the bitmap", .Glyph = "ACTION_COLOR16",
    .GlyphIdent = "filter.color"};

// --- TBitmapEditorActionColorDesaturate ---

const TBitmapEditorDescriptor TBitmapEditorActionColorDesaturate::Descriptor{
    .Caption = "Desaturate", .ShortCut = TShortCut(uint16_t(scCtrl | scShift | 'U')),
    .Glyph = "ACTION_COLOR_DESATURATE16", .GlyphIdent = "desaturate"};

void TBitmapEditorActionColorDesaturate::Execute(TBitmap32& Buffer)
{
    // Here the change is recorded before the edit. The keeper is taken before Desaturate and
    // restored after it, and Changed is called only when Restore returns true.
    TUpdateGuard<IBitmapEditor> update(BitmapEditor());
    BitmapEditor()->Changed(GetCaption());
    const TClearPixelsKeeper clear(Buffer);
    Desaturate(Buffer);
    if (clear.Restore(Buffer)) Buffer.Changed();
}

// --- TBitmapEditorActionColorMonochrome ---

const TBitmapEditorDescriptor TBitmapEditorActionColorMonochrome::Descriptor{
    .Caption = "Monochrome", .Hint = "Convert to monochrome", .Glyph = "ACTION_COLOR_MONOCHROME16",
    .GlyphIdent = "monochrome"};

// Monochrome tints toward the primary colour and records the change after the edit.
void TBitmapEditorActionColorMonochrome::Execute(TBitmap32& Buffer)
{
    TUpdateGuard<IBitmapEditor> update(BitmapEditor());
    const TClearPixelsKeeper clear(Buffer);
    Monochrome(Buffer, Buffer, BitmapEditor()->GetColorPrimary());
    clear.Restore(Buffer);
    Buffer.Changed();
    BitmapEditor()->Changed(GetCaption());
}

// --- TBitmapEditorActionColorSepia ---

const TBitmapEditorDescriptor TBitmapEditorActionColorSepia::Descriptor{
    .Caption = "Sepia", .Glyph = "ACTION_COLOR_SEPIA16", .GlyphIdent = "serpia"};

void TBitmapEditorActionColorSepia::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    // The density runs 0 to 100 and defaults to 30.
    AddRow(Dialog(), {0, 100, 30, FDensity, "Density: <pos>%", "0%", "100%"});
}

void TBitmapEditorActionColorSepia::ReadValues()
{
    FDensity = ReadRow(Dialog(), 0, 0, 100, FDensity);
    inherited::ReadValues();
}

void TBitmapEditorActionColorSepia::DoApply(TBitmap32& Buffer, bool Preview)
{
    // Busy covers only the real run, and the density is clamped again before use.
    TApplyBusy busy(BitmapEditor(), Preview);
    Sepia(Buffer, std::clamp(FDensity, 0, 100));
}

// --- TBitmapEditorActionColorPosterize ---

const TBitmapEditorDescriptor TBitmapEditorActionColorPosterize::Descriptor{
    .Caption = "Posterize", .Hint = "Reduces the number of color levels", .Glyph = "ACTION_COLOR_POSTERIZE16",
    .GlyphIdent = "posterize"};

void TBitmapEditorActionColorPosterize::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    // The default is the current level count, so resetting the row leaves the value as it is.
    AddRow(Dialog(), {2, 256, FLevels, FLevels, "Levels: <pos>", "", ""});
}

void TBitmapEditorActionColorPosterize::ReadValues()
{
    FLevels = ReadRow(Dialog(), 0, 2, 256, FLevels);
    inherited::ReadValues();
}

void TBitmapEditorActionColorPosterize::DoApply(TBitmap32& Buffer, bool Preview)
{
    {
        // The inner scope ends the busy state before Changed is reported.
        TApplyBusy busy(BitmapEditor(), Preview);
        Posterize(Buffer, FLevels);
    }
    Buffer.Changed();
}

// --- TBitmapEditorActionColorPixelize ---

const TBitmapEditorDescriptor TBitmapEditorActionColorPixelize::Descriptor{
    .Caption = "Pixelize", .Hint = "Reduces the resolution of the bitmap", .Glyph = "ACTION_COLOR_PIXELIZE16",
    .GlyphIdent = "pixelize"};

void TBitmapEditorActionColorPixelize::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    // The pixel size runs 2 to 256 and defaults to 2.
    AddRow(Dialog(), {2, 256, 2, PixelSize, "Pixel size: <pos>", "", ""});
}

void TBitmapEditorActionColorPixelize::ReadValues()
{
    PixelSize = ReadRow(Dialog(), 0, 2, 256, PixelSize);
    inherited::ReadValues();
}

void TBitmapEditorActionColorPixelize::DoApply(TBitmap32& Buffer, bool Preview)
{
    {
        TApplyBusy busy(BitmapEditor(), Preview);
        Pixelize(Buffer, PixelSize);
    }
    Buffer.Changed();
}

// --- TBitmapEditorActionColorAdjustBC ---

const TBitmapEditorDescriptor TBitmapEditorActionColorAdjustBC::Descriptor{
    .Caption = "Brightness/Contrast", .Hint = "Adjust Brightness and Contrast", .Glyph = "ACTION_COLOR_BRIGHTNESS16",
    .GlyphIdent = "brightness"};

void TBitmapEditorActionColorAdjustBC::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    AddRow(Dialog(), {-100, 100, 0, FBrightnessLevel, "Brightness: <pos>", "-100", "+100"});
    AddRow(Dialog(), {-100, 100, 0, FContrastLevel, "Contrast: <pos>", "-100", "+100"});
}

void TBitmapEditorActionColorAdjustBC::ReadValues()
{
    FBrightnessLevel = ReadRow(Dialog(), 0, -100, 100, FBrightnessLevel);
    FContrastLevel = ReadRow(Dialog(), 1, -100, 100, FContrastLevel);
    inherited::ReadValues();
}

void TBitmapEditorActionColorAdjustBC::DoApply(TBitmap32& Buffer, bool Preview)
{
    {
        TApplyBusy busy(BitmapEditor(), Preview);
        // Both levels were already clamped by ReadRow, and the function clamps them again.
        AdjustBrightnessContrast(Buffer, FBrightnessLevel, FContrastLevel);
    }
    Buffer.Changed();
}

// --- TBitmapEditorActionColorAdjustHSL ---

const TBitmapEditorDescriptor TBitmapEditorActionColorAdjustHSL::Descriptor{
    .Caption = "Hue/Saturation", .Hint = "Adjust Hue, Saturation and Lightness",
    .ShortCut = TShortCut(uint16_t(scCtrl | 'U')), .Glyph = "ACTION_COLOR_HSL16", .GlyphIdent = "hsl"};

void TBitmapEditorActionColorAdjustHSL::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    AddRow(Dialog(), {-180, 180, 0, FHueLevel, "Hue: <pos>", "-180", "+180"});
    AddRow(Dialog(), {-100, 100, 0, FSaturationLevel, "Saturation: <pos>", "-100", "+100"});
    AddRow(Dialog(), {-100, 100, 0, FLightnessLevel, "Lightness: <pos>", "-100", "+100"});
}

void TBitmapEditorActionColorAdjustHSL::ReadValues()
{
    FHueLevel = ReadRow(Dialog(), 0, -180, 180, FHueLevel);
    FSaturationLevel = ReadRow(Dialog(), 1, -100, 100, FSaturationLevel);
    FLightnessLevel = ReadRow(Dialog(), 2, -100, 100, FLightnessLevel);
    inherited::ReadValues();
}

void TBitmapEditorActionColorAdjustHSL::DoApply(TBitmap32& Buffer, bool Preview)
{
    // AdjustHSL reports the change itself.
    TApplyBusy busy(BitmapEditor(), Preview);
    AdjustHueSaturationLightness(Buffer, FHueLevel, FSaturationLevel, FLightnessLevel);
}

// --- TBitmapEditorActionAdjustAlpha ---

const TBitmapEditorDescriptor TBitmapEditorActionAdjustAlpha::Descriptor{
    .Caption = "Adjust alpha", .Hint = "Adjusts the transparency of the bitmap", .Glyph = "ACTION_COLOR_ALPHA16",
    .GlyphIdent = "alpha"};

void TBitmapEditorActionAdjustAlpha::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    AddRow(Dialog(), {-100, 100, 0, FLevel, "Alpha level: <pos>%", "-100%", "100%"});
}

void TBitmapEditorActionAdjustAlpha::ReadValues()
{
    FLevel = ReadRow(Dialog(), 0, -100, 100, FLevel);
    inherited::ReadValues();
}

void TBitmapEditorActionAdjustAlpha::DoApply(TBitmap32& Buffer, bool Preview)
{
    // Level 0 maps every alpha to itself, so the work and the Changed call are skipped.
    if (FLevel == 0) return;
    {
        TApplyBusy busy(BitmapEditor(), Preview);
        AdjustAlphaLevel(Buffer, FLevel);
    }
    Buffer.Changed();
}

void koBitmapEditorActionColor_Initialize()
{
    // A repeated call registers nothing.
    if (!ColorFactories.empty()) return;
    auto add = [](const char* Parent, TBitmapEditorActionClass Class, const char* ID) {
        // Each factory gets a parent ID and its own ID, with an empty third string.
        ColorFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
            QString::fromLatin1(Parent), Class, QString(), QString::fromLatin1(ID), 0, 0));
    };
    // Children are listed in the order they are attached, so each parent's are registered by ID, the
    // order the menus show equal orders in. The parents must be registered first.
    add("filter", TBitmapEditorActionGroupColor::ClassInfo(), "filter.color");
    add("filter", TBitmapEditorActionColorPixelize::ClassInfo(), "pixelize");
    add("filter.color", TBitmapEditorActionColorDesaturate::ClassInfo(), "color.desaturate");
    add("filter.color", TBitmapEditorActionColorMonochrome::ClassInfo(), "color.grayscale");
    add("filter.color", TBitmapEditorActionColorPosterize::ClassInfo(), "color.posterize");
    // The ID's spelling is what saved settings and menus know it by.
    add("filter.color", TBitmapEditorActionColorSepia::ClassInfo(), "color.serpia");
    add("adjust", TBitmapEditorActionAdjustAlpha::ClassInfo(), "color.alpha");
    add("adjust", TBitmapEditorActionColorAdjustBC::ClassInfo(), "color.brightness");
    add("adjust", TBitmapEditorActionColorAdjustHSL::ClassInfo(), "color.hsl");
}

// Pops the factories, destroying them in the reverse order of registration.
void koBitmapEditorActionColor_Finalize()
{
    while (!ColorFactories.empty()) ColorFactories.pop_back();
}
