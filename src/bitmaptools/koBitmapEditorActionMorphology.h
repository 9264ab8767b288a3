#pragma once

// Grey-level dilation and erosion on whole pixels: within a square window around each pixel, the pixel
// with the highest (dilate) or lowest (erode) alpha-weighted lightness is copied, all four channels
// together.

#include "bitmaptools/koBitmapEditorPromptValue.h"
#include "platform/Bitmap32.h"

#include <memory>

// Picks one whole pixel of the (2 Radius + 1)^2 window around each pixel by its value. Ties keep the
// pixel met first scanning the window row by row, top to bottom and left to right. Window cells outside
// the image take no part, so the border is judged by the pixels that are there.
class TLightnessMorphologySampler {
public:
    virtual ~TLightnessMorphologySampler() = default;

    int Radius() const { return FRadius; }
    // Negative counts as 0.
    void SetRadius(int Value) { FRadius = Value < 0 ? 0 : Value; }

    // Dest takes Source's size; Source and Dest must differ.
    void Rasterize(const TBitmap32& Source, TBitmap32& Dest) const;

protected:
    // True to keep the highest value (whose start is transparent black at value 0), false to keep the
    // lowest (whose start loses to any pixel).
    virtual bool KeepsHighest() const = 0;
    virtual void Values(const TColor32* Pixels, uint8_t* Values, int Count) const = 0;

private:
    int FRadius = 1;
};

class TLightnessDilater : public TLightnessMorphologySampler {
public:
    // 0 when transparent, else A (L shr 1) div 255 with L = max + min of R, G, B.
    static int Value(TColor32 Color);

protected:
    bool KeepsHighest() const override { return true; }
    void Values(const TColor32* Pixels, uint8_t* Values, int Count) const override;
};

class TLightnessEroder : public TLightnessMorphologySampler {
public:
    // 0 when transparent, else A L div 510 with L = max + min of R, G, B.
    static int Value(TColor32 Color);

protected:
    bool KeepsHighest() const override { return false; }
    void Values(const TColor32* Pixels, uint8_t* Values, int Count) const override;
};

using TLightnessSamplerClass = std::unique_ptr<TLightnessMorphologySampler> (*)();

class TCustomBitmapEditorActionMorphology : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TCustomBitmapEditorActionMorphology, TBitmapEditorPromptingAction)
    Q_PROPERTY(int Radius MEMBER FRadius)

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;

    int Radius() const { return FRadius; }
    void SetRadius(int Value) { FRadius = Value; }

    QString GetCaption() override;
    QString GetHint() override;
    TGlyphHandle GetGlyph(TGlyphSize Size, TGlyphState State) override;
    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview) override;

    virtual TLightnessSamplerClass SamplerClass() const = 0;

private:
    int FRadius = 0;
};

class TBitmapEditorActionMorphologyDilate : public TCustomBitmapEditorActionMorphology {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionMorphologyDilate, TCustomBitmapEditorActionMorphology)

public:
    using TCustomBitmapEditorActionMorphology::TCustomBitmapEditorActionMorphology;
    QString GetCaption() override;
    QString GetHint() override;
    TLightnessSamplerClass SamplerClass() const override;
};

class TBitmapEditorActionMorphologyErode : public TCustomBitmapEditorActionMorphology {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionMorphologyErode, TCustomBitmapEditorActionMorphology)

public:
    using TCustomBitmapEditorActionMorphology::TCustomBitmapEditorActionMorphology;
    QString GetCaption() override;
    QString GetHint() override;
    TLightnessSamplerClass SamplerClass() const override;
};

// The menu group of the morphology actions; running it does nothing.
class TBitmapEditorActionGroupMorphology : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionGroupMorphology, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    QString GetCaption() override;
    QString GetHint() override;
    TGlyphHandle GetGlyph(TGlyphSize Size, TGlyphState State) override;
    void Execute(TBitmap32&) override {}
};

// Registers the group "filter.morphology" under "filter" and dilate and erode under the group.
void koBitmapEditorActionMorphology_Initialize();
void koBitmapEditorActionMorphology_Finalize();
