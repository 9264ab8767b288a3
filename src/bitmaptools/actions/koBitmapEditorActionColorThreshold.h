/*
 * Declares the threshold action: its settings are Qt properties with class-info defaults, and the
 * action works on a buffer through the prompting action's four overrides. While the prompt is
 * open, the action holds pointers to its controls and owns a histogram of one channel of a source
 * bitmap. The histogram is computed with the weight function ChannelValue returns.
 * FHistogramChannel records which channel the histogram was built for.
 */
#pragma once

// The threshold action: every pixel is classed by one of nine channel values as below, inside or above
// a range, and each class may be painted with a colour of its own. The prompt shows a live histogram of
// the channel on which the range can be dragged, a two-thumb range bar and three colours with alpha.

#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"
#include "pixels/koGraphics32Histogram.h"

#include <memory>

class QButtonGroup;
class QGroupBox;
class TFrameBitmapEditorHistogram;
class TFrameColorAlphaPrompt;
class TPegtopRangeBar;

// HistogramScaleLinear has no class-info default, so only its field initialiser sets its starting
// value. Constrained and HistogramScaleLinear have getters but no setters; they change only
// through their properties.
class TBitmapEditorActionColorThreshold : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionColorThreshold, TBitmapEditorPromptingAction)
    Q_PROPERTY(int Channel MEMBER FChannel)
    Q_PROPERTY(int ThresholdMin MEMBER FThresholdMin)
    Q_PROPERTY(int ThresholdMax MEMBER FThresholdMax)
    Q_PROPERTY(uint ColorLow MEMBER FColorLow)
    Q_PROPERTY(uint Color MEMBER FColor)
    Q_PROPERTY(uint ColorHigh MEMBER FColorHigh)
    Q_PROPERTY(bool ApplyColorLow MEMBER FApplyColorLow)
    Q_PROPERTY(bool ApplyColor MEMBER FApplyColor)
    Q_PROPERTY(bool ApplyColorHigh MEMBER FApplyColorHigh)
    Q_PROPERTY(bool Constrained MEMBER FConstrained)
    Q_PROPERTY(bool HistogramScaleLinear MEMBER FHistogramScaleLinear)
    Q_CLASSINFO("default:Channel", "0")
    Q_CLASSINFO("default:ThresholdMin", "128")
    Q_CLASSINFO("default:ThresholdMax", "128")
    Q_CLASSINFO("default:ColorLow", "4278190080")
    Q_CLASSINFO("default:Color", "4278190335")
    Q_CLASSINFO("default:ColorHigh", "4294967295")
    Q_CLASSINFO("default:ApplyColorLow", "true")
    Q_CLASSINFO("default:ApplyColor", "false")
    Q_CLASSINFO("default:ApplyColorHigh", "true")
    Q_CLASSINFO("default:Constrained", "false")

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    ~TBitmapEditorActionColorThreshold() override;

    // The value of a pixel by channel: 0 RGB average, 1 red, 2 green, 3 blue, 4 alpha, 5 hue,
    // 6 saturation, 7 lightness, 8 luminance; null outside 0..8.
    static THistogramWeightFunc ChannelValue(int Channel);

    int Channel() const { return FChannel; }
    void SetChannel(int Value) { FChannel = Value; }
    // Neither bound is checked against the other or against a range, so a minimum above the
    // maximum is stored as given.
    int ThresholdMin() const { return FThresholdMin; }
    void SetThresholdMin(int Value) { FThresholdMin = Value; }
    int ThresholdMax() const { return FThresholdMax; }
    void SetThresholdMax(int Value) { FThresholdMax = Value; }
    // The colours are stored as TColor32 but exposed as uint properties, so the property values
    // are the raw 32-bit numbers.
    TColor32 ColorLow() const { return FColorLow; }
    void SetColorLow(TColor32 Value) { FColorLow = Value; }
    TColor32 Color() const { return FColor; }
    void SetColor(TColor32 Value) { FColor = Value; }
    TColor32 ColorHigh() const { return FColorHigh; }
    void SetColorHigh(TColor32 Value) { FColorHigh = Value; }
    // Each flag pairs with the colour of the same class above: low, inside, high.
    bool ApplyColorLow() const { return FApplyColorLow; }
    void SetApplyColorLow(bool Value) { FApplyColorLow = Value; }
    bool ApplyColor() const { return FApplyColor; }
    void SetApplyColor(bool Value) { FApplyColor = Value; }
    bool ApplyColorHigh() const { return FApplyColorHigh; }
    void SetApplyColorHigh(bool Value) { FApplyColorHigh = Value; }
    bool Constrained() const { return FConstrained; }
    bool HistogramScaleLinear() const { return FHistogramScaleLinear; }

    // The overrides of the prompting action; the prompt's controls below exist only between prompt
    // setup and its close.
    bool ShowPrompt(TBitmap32& Buffer) override;
    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview) override;

    // The prompt's controls, while it is open.
    QGroupBox* RadioGroup() const { return FRadioGroup; }
    QButtonGroup* RadioButtons() const { return FRadioButtons; }
    TPegtopRangeBar* RangeBar() const { return FRangeBar; }
    TFrameBitmapEditorHistogram* HistogramFrame() const { return FHistogramFrame; }
    TFrameColorAlphaPrompt* ColorPromptLow() const { return FColorPromptLow; }
    TFrameColorAlphaPrompt* ColorPrompt() const { return FColorPrompt; }
    TFrameColorAlphaPrompt* ColorPromptHigh() const { return FColorpromptHigh; }
    // Alive only while the prompt is shown.
    TBitmapHistogram* Histogram() const { return FHistogram.get(); }

private:
    void HistogramRangeChanged();
    void Redraw();
    // Makes one colour-with-alpha frame from a caption, a starting colour and a checked state, and
    // returns it.
    TFrameColorAlphaPrompt* AddColorPrompt(const QString& Caption, TColor32 Value, bool Checked);

    // An index into ChannelValue's nine channels; a value outside 0..8 gives a null weight
    // function.
    int FChannel = 0;
    // Both bounds start at 128, so the inside range starts as a single value.
    int FThresholdMin = 128;
    int FThresholdMax = 128;
    TColor32 FColorLow = 0xFF000000;
    TColor32 FColor = 0xFF0000FF;
    TColor32 FColorHigh = 0xFFFFFFFF;
    bool FApplyColorLow = true;
    bool FApplyColor = false;
    bool FApplyColorHigh = true;
    bool FConstrained = false;
    bool FHistogramScaleLinear = false;

    // Null until the prompt builds its controls.
    QGroupBox* FRadioGroup = nullptr;
    QButtonGroup* FRadioButtons = nullptr;
    TPegtopRangeBar* FRangeBar = nullptr;
    TFrameColorAlphaPrompt* FColorPromptLow = nullptr;
    TFrameColorAlphaPrompt* FColorPrompt = nullptr;
    TFrameColorAlphaPrompt* FColorpromptHigh = nullptr;
    // The histogram is owned here; Histogram() hands it out without passing ownership.
    std::unique_ptr<TBitmapHistogram> FHistogram;
    // The bitmap the histogram was taken from.
    TBitmap32* FHistogramSource = nullptr;
    TFrameBitmapEditorHistogram* FHistogramFrame = nullptr;
    // Starts at -1, outside 0..8, so it matches none of the nine channels.
    int FHistogramChannel = -1;
};

// Registers "color.threshold" under "adjust".
void koBitmapEditorActionColorThreshold_Initialize();
// Undoes the registration that the Initialize function makes.
void koBitmapEditorActionColorThreshold_Finalize();
