#pragma once

// The bucket fill: fills the 4-connected region around the clicked pixel whose colours lie within a
// tolerance of the clicked colour, with a strength that falls off towards the tolerance when
// anti-aliased. The seed fill engine, the colour distances and the options base are shared with the
// magic wand, which turns the same strength map into a selection.

#include "bitmapeditor/koBitmapEditorTool.h"
#include "platform/ByteMap.h"

#include <QPoint>

#include <cstdint>
#include <vector>

enum TColorDistanceMethod { dmRGB, dmHue, dmSaturation, dmBrightness };

// The distance of a pixel colour P from the seed colour S, 0 .. 255.
using TColorDistanceProc = int (*)(TColor32 S, TColor32 P);

// A weighted distance of the colours premultiplied by their own alphas, plus the alpha difference.
int ColorDistanceRGB(TColor32 S, TColor32 P);
// As ColorDistanceRGB, but any two colours that are both not fully opaque count as equal.
int ColorDistanceRGBAlpha(TColor32 S, TColor32 P);
// Differences of the byte hue, saturation and lightness; the hue does not wrap around.
int ColorDistanceHue(TColor32 S, TColor32 P);
int ColorDistanceSaturation(TColor32 S, TColor32 P);
int ColorDistanceBrightness(TColor32 S, TColor32 P);

// The strength of a pixel at distance D: 255 at Lower and below, falling linearly to 0 at Upper; 0
// beyond Upper.
class TToleranceRamp {
public:
    TToleranceRamp(int Upper, int Lower)
        : FUpper(Upper), FLower(Lower), FFactor(Upper == Lower ? 0xFFFFFF : 0xFFFFFF / (Upper - Lower))
    {
    }
    uint8_t Strength(int D) const
    {
        if (D > FUpper) return 0;
        const int over = D > FLower ? D - FLower : 0;
        return uint8_t(255 - ((uint32_t(FFactor) * uint32_t(over)) >> 16));
    }
    bool Inside(int D) const { return D <= FUpper; }

private:
    int FUpper;
    int FLower;
    int FFactor;
};

// The seed fill engine: a scanline fill with an explicit span stack, so its cost follows the filled
// area and deep regions cannot overflow the call stack. The bitmap must outlive the engine.
class TSeedFill {
public:
    explicit TSeedFill(TBitmap32& Bitmap);

    // Kept for callers that show the fill as it runs; the engine never animates.
    bool Animate() const { return FAnimate; }
    void SetAnimate(bool Value) { FAnimate = Value; }
    // Records the seed pixel's colour; a point outside the bitmap raises EInvalidOperation.
    void SetFillPoint(const QPoint& Pos);
    QPoint FillPoint() const { return FFillPoint; }
    TColor32 SeedColor() const { return FSeedColor; }
    int UpperLimit() const { return FUpper; }
    void SetUpperLimit(int Value) { FUpper = Value; }
    int LowerLimit() const { return FLower; }
    void SetLowerLimit(int Value) { FLower = Value; }

    // The strength of every pixel of the 4-connected region around the fill point whose distance is at
    // most the upper limit; 0 elsewhere.
    void ComputeToleranceMap(TColorDistanceProc DistanceProc);
    // The map of the last computation: one byte per pixel, rows top to bottom.
    TByteMap& ToleranceMap() { return FToleranceMap; }
    TBitmap32& Bitmap() { return FBitmap; }

private:
    template <typename TDistance>
    void Fill(TDistance Distance);

    TBitmap32& FBitmap;
    bool FAnimate = true;
    QPoint FFillPoint;
    TColor32 FSeedColor = 0;
    int FUpper = 0;
    int FLower = 0;
    TByteMap FToleranceMap;
};

// The fill options, shared with the magic wand.
class TCustomBitmapEditorToolFloodFillOptions : public TBitmapEditorToolOptions {
    Q_OBJECT
    // A TColorDistanceMethod.
    Q_PROPERTY(int Mode READ Mode WRITE SetMode)
    Q_PROPERTY(int Tolerance READ Tolerance WRITE SetTolerance)
    Q_PROPERTY(bool AntiAlias READ AntiAlias WRITE SetAntiAlias)
    Q_CLASSINFO("default:Mode", "0")
    Q_CLASSINFO("default:Tolerance", "0")
    Q_CLASSINFO("default:AntiAlias", "true")

public:
    using TBitmapEditorToolOptions::TBitmapEditorToolOptions;

    int Mode() const { return FMode; }
    // A stored value that names no method is taken as dmRGB.
    void SetMode(int Value);
    int Tolerance() const { return FTolerance; }
    // Kept to a byte.
    void SetTolerance(int Value);
    bool AntiAlias() const { return FAntiAlias; }
    void SetAntiAlias(bool Value) { FAntiAlias = Value; }

private:
    int FMode = dmRGB;
    int FTolerance = 0;
    bool FAntiAlias = true;
};

class TBitmapEditorToolFloodFillOptions : public TCustomBitmapEditorToolFloodFillOptions {
    Q_OBJECT
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_CLASSINFO("default:Transparent", "true")

public:
    using TCustomBitmapEditorToolFloodFillOptions::TCustomBitmapEditorToolFloodFillOptions;

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }

private:
    bool FTransparent = true;
};

// Sets the engine's limits from the options (the lower limit is 0 with anti-aliasing, so the strength
// falls over the whole tolerance) and picks the distance of the options' mode; Alt picks the RGB
// variant that ignores differences between colours that are not fully opaque.
void SetupSeedFill(ISettings* Options, TShiftState Shift, TSeedFill& Fill, TColorDistanceProc& DistanceProc);

// Paints Color through the strength map: merged with the strength as its opacity when Transparent,
// otherwise replacing every pixel of non-zero strength. Map has the bitmap's size.
void FillThroughMap(TBitmap32& Bitmap, const TByteMap& Map, TColor32 Color, bool Transparent);

class TBitmapEditorToolFloodFill : public TCustomBitmapEditorTool {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolFloodFill, TCustomBitmapEditorTool)

public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;

    QString GetCaption() override;
    TGlyphHandle GetGlyph(TGlyphSize Size, TGlyphState State) override;
    bool GetCursor(TCursor& Cursor) override;
    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override;
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override;
    // One click fills; there is no drag.
    void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
};

void koBitmapEditorToolFloodFill_Initialize();
void koBitmapEditorToolFloodFill_Finalize();
