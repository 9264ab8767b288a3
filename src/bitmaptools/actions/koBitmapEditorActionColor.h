#pragma once

// The colour filters (desaturate, monochrome, sepia, posterize, pixelize) and the tone adjustments
// (brightness and contrast, hue and saturation, alpha level) of the bitmap editor, with the pixel
// routines they run.

#include "pixels/koGraphics32Color.h"
#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"

// Every pixel of Dest becomes its own alpha with the colour of Color scaled by the lightness of the
// Source pixel. Transparent pixels are recoloured too. Source and Dest may be the same bitmap.
void Monochrome(const TBitmap32& Source, TBitmap32& Dest, TColor32 Color);
// Every PixelSize x PixelSize block (cut at the right and bottom edges) takes the mean of its pixels;
// fully transparent pixels add nothing to the sums but still count. PixelSize below 1 counts as 1.
void Pixelize(TBitmap32& Bitmap, int PixelSize);
// Levels evenly spaced values; Levels is kept within 2..256.
void BuildPosterizeTable(TLevelsTable& Table, int Levels);
void Posterize(TBitmap32& Bitmap, int Levels);
// Level in percent, -100..100 (kept there): below 0 scales alpha down, above 0 moves it towards 255;
// alpha 0 stays 0.
void BuildAlphaLevelTable(TLevelsTable& Table, int Level);
void AdjustAlphaLevel(TBitmap32& Bitmap, int Level);
// Levels in percent, -100..100 (kept there).
void AdjustBrightnessContrast(TBitmap32& Bitmap, int BrightnessLevel, int ContrastLevel);
// Hue in degrees (-180..180), saturation and lightness in percent (-100..100), all kept in range.
void AdjustHueSaturationLightness(TBitmap32& Bitmap, int HueLevel, int SaturationLevel, int LightnessLevel);

// The "Color" submenu of the filter menu; a menu node only.
class TBitmapEditorActionGroupColor : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionGroupColor, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;
    void Execute(TBitmap32&) override {}
};

// Greys every pixel with alpha of the whole buffer, whatever is selected.
class TBitmapEditorActionColorDesaturate : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionColorDesaturate, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;
    void Execute(TBitmap32& Buffer) override;
};

// Tints the whole buffer with the primary colour by lightness.
class TBitmapEditorActionColorMonochrome : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionColorMonochrome, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;
    void Execute(TBitmap32& Buffer) override;
};

class TBitmapEditorActionColorSepia : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionColorSepia, TBitmapEditorPromptingAction)
    Q_PROPERTY(int Density MEMBER FDensity)

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    void DoApply(TBitmap32& Buffer, bool Preview) override;

    int Density() const { return FDensity; }
    void SetDensity(int Value) { FDensity = Value; }

private:
    int FDensity = 30;
};

class TBitmapEditorActionColorPosterize : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionColorPosterize, TBitmapEditorPromptingAction)
    Q_PROPERTY(int Levels MEMBER FLevels)

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    void DoApply(TBitmap32& Buffer, bool Preview) override;

    int Levels() const { return FLevels; }
    void SetLevels(int Value) { FLevels = Value; }

private:
    int FLevels = 4;
};

class TBitmapEditorActionColorPixelize : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionColorPixelize, TBitmapEditorPromptingAction)

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    void DoApply(TBitmap32& Buffer, bool Preview) override;

    // Lasts as long as the action; not kept in the settings.
    int PixelSize = 2;
};

class TBitmapEditorActionColorAdjustBC : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionColorAdjustBC, TBitmapEditorPromptingAction)
    Q_PROPERTY(int BrightnessLevel MEMBER FBrightnessLevel)
    Q_PROPERTY(int ContrastLevel MEMBER FContrastLevel)
    Q_CLASSINFO("default:BrightnessLevel", "0")
    Q_CLASSINFO("default:ContrastLevel", "0")

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    void DoApply(TBitmap32& Buffer, bool Preview) override;

    int BrightnessLevel() const { return FBrightnessLevel; }
    int ContrastLevel() const { return FContrastLevel; }

private:
    int FBrightnessLevel = 0;
    int FContrastLevel = 0;
};

class TBitmapEditorActionColorAdjustHSL : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionColorAdjustHSL, TBitmapEditorPromptingAction)
    Q_PROPERTY(int HueLevel MEMBER FHueLevel)
    Q_PROPERTY(int SaturationLevel MEMBER FSaturationLevel)
    Q_PROPERTY(int LightnessLevel MEMBER FLightnessLevel)
    Q_CLASSINFO("default:HueLevel", "0")
    Q_CLASSINFO("default:SaturationLevel", "0")
    Q_CLASSINFO("default:LightnessLevel", "0")

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    void DoApply(TBitmap32& Buffer, bool Preview) override;

    int HueLevel() const { return FHueLevel; }
    int SaturationLevel() const { return FSaturationLevel; }
    int LightnessLevel() const { return FLightnessLevel; }

private:
    int FHueLevel = 0;
    int FSaturationLevel = 0;
    int FLightnessLevel = 0;
};

class TBitmapEditorActionAdjustAlpha : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionAdjustAlpha, TBitmapEditorPromptingAction)
    Q_PROPERTY(int Level MEMBER FLevel)
    Q_CLASSINFO("default:Level", "0")

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    void DoApply(TBitmap32& Buffer, bool Preview) override;

    int Level() const { return FLevel; }

private:
    int FLevel = 0;
};

// Registers the colour group and its filters under "filter", and the adjustments under "adjust".
void koBitmapEditorActionColor_Initialize();
void koBitmapEditorActionColor_Finalize();
