#pragma once

// The layer blend modes. Channel modes mix each colour channel of the layer with the one below and
// are composited by the base class; the others work on the whole pixel. All arithmetic is integer.

#include "bitmapeditor/koBitmapEditorAPI.h"

#include <cstdint>

class TBitmapEditorBlender : public IBitmapEditorBlender
{
public:
    QString GetID() const override;
    // B's alpha and F's alpha are scaled by M before BlendPixel sees them.
    void Blend(TColor32 F, TColor32& B, TColor32 M) const override;
    void GetBlendFunc(TPixelCombineEvent& Func) const override;

    // FColor and BColor carry only the colour bits.
    virtual TColor32 BlendPixel(TColor32 FColor, uint8_t FA, TColor32 BColor, uint8_t BA) const;
    virtual uint8_t BlendChannel(uint8_t f, uint8_t b) const;

    // The composite of the separable modes with each channel's mixed value taken from Mix.
    static TColor32 BlendMixed(TColor32 FColor, uint8_t FA, TColor32 BColor, uint8_t BA, TColor32 Mix);
};

// Drawn by the caller's plain source-over: it hands out no blend function.
class TBitmapEditorBlenderNormal final : public TBitmapEditorBlender
{
public:
    QString GetID() const override;
    QString GetName() const override;
    void Blend(TColor32 F, TColor32& B, TColor32 M) const override;
    void GetBlendFunc(TPixelCombineEvent& Func) const override;
    uint8_t BlendChannel(uint8_t f, uint8_t b) const override;
};

// Channel modes: Blend and the blend function run the mode's channel formula inline.
#define KO_DECLARE_CHANNEL_BLENDER(Class)                                                               \
    class Class final : public TBitmapEditorBlender                                                     \
    {                                                                                                   \
    public:                                                                                             \
        QString GetID() const override;                                                                 \
        QString GetName() const override;                                                               \
        void Blend(TColor32 F, TColor32& B, TColor32 M) const override;                                 \
        void GetBlendFunc(TPixelCombineEvent& Func) const override;                                     \
        uint8_t BlendChannel(uint8_t f, uint8_t b) const override;                                      \
    };

#define KO_DECLARE_PIXEL_BLENDER(Class)                                                                 \
    class Class final : public TBitmapEditorBlender                                                     \
    {                                                                                                   \
    public:                                                                                             \
        QString GetID() const override;                                                                 \
        QString GetName() const override;                                                               \
        void Blend(TColor32 F, TColor32& B, TColor32 M) const override;                                 \
        void GetBlendFunc(TPixelCombineEvent& Func) const override;                                     \
        TColor32 BlendPixel(TColor32 FColor, uint8_t FA, TColor32 BColor, uint8_t BA) const override;   \
    };

KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderUnder)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderDarken)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderMultiply)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderColorBurn)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderLinearBurn)
KO_DECLARE_PIXEL_BLENDER(TBitmapEditorBlenderDarkerColor)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderLighten)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderScreen)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderColorDodge)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderLinearDodge)
KO_DECLARE_PIXEL_BLENDER(TBitmapEditorBlenderLighterColor)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderOverlay)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderSoftLight)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderHardLight)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderVividLight)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderLinearLight)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderPinLight)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderHardMix)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderDifference)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderExclusion)
KO_DECLARE_CHANNEL_BLENDER(TBitmapEditorBlenderNegation)
KO_DECLARE_PIXEL_BLENDER(TBitmapEditorBlenderHue)
KO_DECLARE_PIXEL_BLENDER(TBitmapEditorBlenderSaturation)
KO_DECLARE_PIXEL_BLENDER(TBitmapEditorBlenderColor)
KO_DECLARE_PIXEL_BLENDER(TBitmapEditorBlenderLuminance)
KO_DECLARE_PIXEL_BLENDER(TBitmapEditorBlenderClear)
KO_DECLARE_PIXEL_BLENDER(TBitmapEditorBlenderMask)
KO_DECLARE_PIXEL_BLENDER(TBitmapEditorBlenderAlpha)

#undef KO_DECLARE_CHANNEL_BLENDER
#undef KO_DECLARE_PIXEL_BLENDER

// Registers one instance of every mode with the blend service, once; initializes koBitmapEditorAPI
// first when that has not happened yet.
void koBitmapEditorBlend_Initialize();
// Lets the next Initialize register again (after koBitmapEditorAPI has been finalized and restarted).
void koBitmapEditorBlend_Finalize();
