#pragma once

// The bucket fill: fills the 4-connected region around the clicked pixel whose colours lie within a
// tolerance of the clicked colour, with a strength that falls off towards the tolerance when
// anti-aliased. Its options base is shared with the magic wand, which turns the same strength map into
// a selection.

#include "pixels/koGraphics32SeedFill.h"

#include "bitmapeditor/koBitmapEditorTool.h"

enum TColorDistanceMethod { dmRGB, dmHue, dmSaturation, dmBrightness };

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

class TBitmapEditorToolFloodFill : public TCustomBitmapEditorTool {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolFloodFill, TCustomBitmapEditorTool)

public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;
    static const TBitmapEditorDescriptor Descriptor;

    bool GetCursor(TCursor& Cursor) override;
    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override;
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override;
    // One click fills; there is no drag.
    void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
};

void koBitmapEditorToolFloodFill_Initialize();
void koBitmapEditorToolFloodFill_Finalize();
