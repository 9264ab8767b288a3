/*
 * Recolours an image by threshold: each pixel's value in one of nine channels is ranked below,
 * inside or above [min, max], and each of the three classes is replaced by its colour only when
 * that class is enabled. SetupPrompt builds a channel radio group, a histogram, a range bar and
 * three colour prompts, and all of them signal through ValuesChanged. ReadValues copies the
 * widgets into fields, pushes the range to the histogram and rebuilds it when the channel changes.
 * DoApplyTo works from the fields alone. ShowPrompt owns the histogram for the length of the
 * prompt and clears every widget pointer when it returns.
 */
#include "koBitmapEditorActionColorThreshold.h"

#include "pixels/koGraphics32Color.h"
#include "bitmaptools/prompts/PegtopRangeBar.h"
#include "bitmaptools/prompts/koBitmapEditorHistogramFrame.h"
#include "bitmaptools/prompts/koBitmapEditorPromptColorAlpha.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>

#include <algorithm>
#include <vector>

namespace {

const char* const SThresholdBasedOn = "&Threshold based on";
// The index of each caption is its radio-button id and the channel number used by ThresholdRowOf
// and ChannelValue, so the order must match those switches.
const char* const SChannels[] = {"RGB a&verage", "&Red channel", "&Green channel",
                                 "&Blue channel", "&Alpha channel", "&Hue",
                                 "&Saturation", "&Lightness", "L&uminance"};
// Must equal the number of entries in SChannels.
constexpr int ChannelCount = 9;
constexpr int AlphaChannel = 4;

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> ColorThresholdFactories;

// Plain TColor32-to-int functions, so the component getters can serve as THistogramWeightFunc
// values and as template arguments.
int RedValue(TColor32 c) { return RedComponent(c); }
int GreenValue(TColor32 c) { return GreenComponent(c); }
int BlueValue(TColor32 c) { return BlueComponent(c); }
int AlphaValue(TColor32 c) { return AlphaComponent(c); }

// Colours of the prompts are platform colours (red in the low byte); the action's are $AARRGGBB.
TColor ToColor(TColor32 c) { return RGBColor(RedComponent(c), GreenComponent(c), BlueComponent(c)); }
// Red comes from the low byte. For example, TColor 0x0000FF with alpha 300 gives red 255 and alpha
// clamped to 255.
TColor32 FromColor(TColor c, int Alpha)
{
    return Color32(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), std::clamp(Alpha, 0, 255));
}

// Slot colour of the chart per channel; black for those without a colour of their own.
TColor ChannelColor(int Channel)
{
    // In platform byte order, so 0x0000FF is red and 0xFF0000 is blue, matching channels 1 and 3.
    switch (Channel) {
    case 0: return TColor(0x808080);
    case 1: return TColor(0x0000FF);
    case 2: return TColor(0x008000);
    case 3: return TColor(0xFF0000);
    default: return TColor(0);
    }
}

// Returns the row container's box layout, creating a margin-less vertical one on first use.
QBoxLayout* RowLayout(TTrackBarItem* Row)
{
    QWidget* container = Row->Container();
    auto* layout = qobject_cast<QBoxLayout*>(container->layout());
    if (!layout) {
        layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    return layout;
}

// Class 0 is v < Low, class 2 is v > High, and class 1 is everything in between, both ends
// included. With Low 100 and High 200, 99 → 0, 100 → 1 and 201 → 2. A class whose Apply flag is
// off keeps the original pixel. Unless KeepTransparent is set, fully transparent pixels are
// written as 0 without being ranked.
template <THistogramWeightFunc Value, bool KeepTransparent>
void ThresholdRow(const TColor32* Src, TColor32* Dst, int Count, int Low, int High, const TColor32 (&Colors)[3],
                  const bool (&Apply)[3])
{
    for (int x = 0; x < Count; ++x) {
        const TColor32 p = Src[x];
        if (!KeepTransparent && AlphaComponent(p) == 0) {
            Dst[x] = 0;
            continue;
        }
        const int v = Value(p);
        const int cls = v < Low ? 0 : v > High ? 2 : 1;
        Dst[x] = Apply[cls] ? Colors[cls] : p;
    }
}

using TThresholdRow = void (*)(const TColor32*, TColor32*, int, int, int, const TColor32 (&)[3], const bool (&)[3]);

// Only the alpha channel keeps transparent pixels, since alpha 0 is itself a value to rank there.
// Any channel outside 0..8 yields null.
TThresholdRow ThresholdRowOf(int Channel)
{
    switch (Channel) {
    case 0: return ThresholdRow<Average, false>;
    case 1: return ThresholdRow<RedValue, false>;
    case 2: return ThresholdRow<GreenValue, false>;
    case 3: return ThresholdRow<BlueValue, false>;
    case 4: return ThresholdRow<AlphaValue, true>;
    case 5: return ThresholdRow<HueValue, false>;
    case 6: return ThresholdRow<SaturationValue, false>;
    case 7: return ThresholdRow<static_cast<int (*)(TColor32)>(Lightness), false>;
    case 8: return ThresholdRow<Luminance, false>;
    default: return nullptr;
    }
}

} // namespace

TBitmapEditorActionColorThreshold::~TBitmapEditorActionColorThreshold() = default;

// Same channel numbering as ThresholdRowOf; the histogram uses it to weigh pixels. Returns null
// outside 0..8.
THistogramWeightFunc TBitmapEditorActionColorThreshold::ChannelValue(int Channel)
{
    switch (Channel) {
    case 0: return Average;
    case 1: return RedValue;
    case 2: return GreenValue;
    case 3: return BlueValue;
    case 4: return AlphaValue;
    case 5: return HueValue;
    case 6: return SaturationValue;
    case 7: return static_cast<int (*)(TColor32)>(Lightness);
    case 8: return Luminance;
    default: return nullptr;
    }
}

const TBitmapEditorDescriptor TBitmapEditorActionColorThreshold::Descriptor{
    .Caption = "Threshold", .ShortCut = TShortCut(uint16_t('T') | 0x2000 | 0x4000), .Glyph = "ACTION_COLOR_THRESHOLD16",
    .GlyphIdent = "color.threshold"};

void TBitmapEditorActionColorThreshold::DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview)
{
    // Resized first so the fallback and the normal path both write into a Dest of the source's
    // size.
    if (&Source != &Dest) Dest.SetSize(Source.Width(), Source.Height());
    TThresholdRow row = ThresholdRowOf(FChannel);
    if (!row) {
        // An unknown channel filters nothing: the image stays as it was rather than going blank.
        FChannel = 0;
        if (&Source != &Dest) Dest.Assign(Source);
        Dest.Changed();
        return;
    }
    // Indexed by the class number that ThresholdRow computes: low, middle, high.
    const TColor32 colors[3] = {FColorLow, FColor, FColorHigh};
    const bool apply[3] = {FApplyColorLow, FApplyColor, FApplyColorHigh};
    for (int y = 0; y < Source.Height(); ++y)
        row(Source.ScanLine(y), Dest.ScanLine(y), Source.Width(), FThresholdMin, FThresholdMax, colors, apply);
    Dest.Changed();
}

// The histogram exists only while the prompt is open. TRelease's destructor runs on every way out
// of this function, including an exception. It drops the histogram and nulls the widget pointers,
// so a later ReadValues or Redraw skips all widget and histogram work.
bool TBitmapEditorActionColorThreshold::ShowPrompt(TBitmap32& Buffer)
{
    FHistogram = std::make_unique<TBitmapHistogram>();
    struct TRelease {
        TBitmapEditorActionColorThreshold* Self;
        ~TRelease()
        {
            Self->FHistogram.reset();
            Self->FHistogramSource = nullptr;
            Self->FHistogramFrame = nullptr;
            Self->FRadioGroup = nullptr;
            Self->FRadioButtons = nullptr;
            Self->FRangeBar = nullptr;
            Self->FColorPromptLow = Self->FColorPrompt = Self->FColorpromptHigh = nullptr;
        }
    } release{this};
    return inherited::ShowPrompt(Buffer);
}

// Value is $AARRGGBB, so the top byte is the alpha. The check box decides whether the class gets
// this colour at all.
TFrameColorAlphaPrompt* TBitmapEditorActionColorThreshold::AddColorPrompt(const QString& Caption, TColor32 Value,
                                                                          bool Checked)
{
    TTrackBarItem* row = Dialog()->TrackBars()->AddEmpty();
    auto* prompt = new TFrameColorAlphaPrompt(row->Container());
    RowLayout(row)->addWidget(prompt, 0, Qt::AlignTop);
    prompt->SetCaption(Caption);
    prompt->SetColor(ToColor(Value));
    prompt->SetAlpha(int(Value >> 24));
    prompt->SetCheckbox(true);
    prompt->SetChecked(Checked);
    prompt->OnChange = [this](TFrameColorPrompt*) { ValuesChanged(true); };
    return prompt;
}

void TBitmapEditorActionColorThreshold::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    TPromptValueOptions options = Dialog()->Options();
    options.Exclude(pvoHeader);
    Dialog()->SetOptions(options);

    TTrackBarItem* channelRow = Dialog()->TrackBars()->AddEmpty();
    FRadioGroup = new QGroupBox(QString::fromLatin1(SThresholdBasedOn), channelRow->Container());
    auto* grid = new QGridLayout(FRadioGroup);
    FRadioButtons = new QButtonGroup(FRadioGroup);
    // With 9 channels, rows = 5: buttons 0–4 fill column 0 and buttons 5–8 fill column 1.
    const int rows = (ChannelCount + 1) / 2;
    for (int i = 0; i < ChannelCount; ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(SChannels[i]), FRadioGroup);
        FRadioButtons->addButton(button, i);
        // Two columns, filled down the first one first.
        grid->addWidget(button, i % rows, i / rows);
    }
    // A stored channel out of range still checks a button, the nearest end.
    if (QAbstractButton* checked = FRadioButtons->button(std::clamp(FChannel, 0, ChannelCount - 1)))
        checked->setChecked(true);
    // With 5 rows this is 96 pixels.
    FRadioGroup->setMinimumHeight(rows * 16 + 16);
    RowLayout(channelRow)->addWidget(FRadioGroup, 0, Qt::AlignTop);

    // The buffer is only pointed to, and TRelease clears the pointer when the prompt ends. Setting
    // the channel to -1 matches no real channel, so the first ReadValues always builds the
    // histogram.
    FHistogramSource = &Buffer;
    FHistogramChannel = -1;
    TTrackBarItem* histogramRow = Dialog()->TrackBars()->AddEmpty();
    FHistogramFrame = new TFrameBitmapEditorHistogram(histogramRow->Container());
    FHistogramFrame->setFixedHeight(64);
    FHistogramFrame->SetScaleLinear(FHistogramScaleLinear);
    FHistogramFrame->OnRangeChanged = [this](TFrameBitmapEditorHistogram*) { HistogramRangeChanged(); };
    RowLayout(histogramRow)->addWidget(FHistogramFrame, 0, Qt::AlignTop);

    TTrackBarItem* rangeRow = Dialog()->TrackBars()->AddEmpty();
    FRangeBar = new TPegtopRangeBar(rangeRow->Container());
    FRangeBar->SetMin(0);
    FRangeBar->SetMax(255);
    FRangeBar->SetSmallChange(1);
    FRangeBar->SetDefaultPositionMin(0);
    FRangeBar->SetDefaultPositionMax(255);
    FRangeBar->SetPositions(FThresholdMin, FThresholdMax);
    FRangeBar->SetLabelCaption(QStringLiteral("Threshold: <min> - <max>"));
    FRangeBar->SetLabelMin(QStringLiteral("0"));
    FRangeBar->SetLabelMax(QStringLiteral("255"));
    FRangeBar->SetConstrained(FConstrained);
    RowLayout(rangeRow)->addWidget(FRangeBar);

    FColorPromptLow = AddColorPrompt(QStringLiteral("Low color:"), FColorLow, FApplyColorLow);
    FColorPrompt = AddColorPrompt(QStringLiteral("Color:"), FColor, FApplyColor);
    FColorpromptHigh = AddColorPrompt(QStringLiteral("High color:"), FColorHigh, FApplyColorHigh);
    int labelWidth = 0;
    // All three labels get the widest one's width plus 16, so the colour boxes line up.
    for (TFrameColorAlphaPrompt* prompt : {FColorPromptLow, FColorPrompt, FColorpromptHigh})
        labelWidth = std::max(labelWidth, prompt->LabelWidth());
    for (TFrameColorAlphaPrompt* prompt : {FColorPromptLow, FColorPrompt, FColorpromptHigh})
        prompt->SetLabelWidth(labelWidth + 16);

    // These handlers are hooked up only after the initial positions and choices are set, so
    // building the prompt does not go through them.
    FRangeBar->OnChange = [this](TPegtopTrackBar*) { ValuesChanged(true); };
    connect(FRadioButtons, &QButtonGroup::idClicked, this, [this](int) { ValuesChanged(true); });
}

void TBitmapEditorActionColorThreshold::ReadValues()
{
    // checkedId gives -1 when no button is checked; that becomes 0.
    if (FRadioButtons) FChannel = std::max(FRadioButtons->checkedId(), 0);
    if (FRangeBar) {
        FThresholdMin = FRangeBar->PositionMin();
        FThresholdMax = FRangeBar->PositionMax();
        FConstrained = FRangeBar->Constrained();
    }
    // A null prompt (after the dialog is gone) leaves that colour and flag as they were.
    const auto read = [](TFrameColorAlphaPrompt* Prompt, TColor32& Color, bool& Apply) {
        if (!Prompt) return;
        Color = FromColor(Prompt->Color(), Prompt->Alpha());
        Apply = Prompt->Checked();
    };
    read(FColorPromptLow, FColorLow, FApplyColorLow);
    read(FColorPrompt, FColor, FApplyColor);
    read(FColorpromptHigh, FColorHigh, FApplyColorHigh);
    // The range and scale are pushed inside one Begin/EndUpdate pair.
    if (FHistogramFrame) {
        FHistogramFrame->BeginUpdate();
        FHistogramFrame->SetRangeLow(FThresholdMin);
        FHistogramFrame->SetRangeHigh(FThresholdMax);
        FHistogramFrame->SetScaleLinear(FHistogramScaleLinear);
        FHistogramFrame->EndUpdate();
    }
    // The histogram is rebuilt only when the channel actually changes, cleared first so counts do
    // not pile up. An unknown channel leaves it empty but still redraws.
    if (FHistogram && FHistogramSource && FChannel != FHistogramChannel) {
        FHistogramChannel = FChannel;
        FHistogram->Clear();
        if (THistogramWeightFunc value = ChannelValue(FChannel)) FHistogram->Process(*FHistogramSource, value);
        Redraw();
    }
    inherited::ReadValues();
}

void TBitmapEditorActionColorThreshold::HistogramRangeChanged()
{
    // A range dragged on the histogram goes into the fields and the range bar, so both controls
    // show the same threshold.
    FThresholdMin = FHistogramFrame->RangeLow();
    FThresholdMax = FHistogramFrame->RangeHigh();
    FHistogramScaleLinear = FHistogramFrame->ScaleLinear();
    if (FRangeBar) FRangeBar->SetPositions(FThresholdMin, FThresholdMax);
    Redraw();
    ValuesChanged(true);
}

void TBitmapEditorActionColorThreshold::Redraw()
{
    // Does nothing outside the prompt, where both are null.
    if (!FHistogram || !FHistogramFrame) return;
    TBitmapHistogramRenderer* renderer = FHistogram->Renderer();
    // Linear or logarithmic scale follows the toggle stored from the histogram frame. The chart is
    // tinted with the channel's colour and marked at the current min and max.
    renderer->SetScale(FHistogramScaleLinear ? hrScaleLinear : hrScaleLog);
    // Slot 0 is left out: transparent pixels would dwarf everything else.
    renderer->Draw(FHistogramFrame->Bitmap(), FHistogramFrame->height(), ChannelColor(FChannel), 1, 255,
                   FThresholdMin, FThresholdMax);
    FHistogramFrame->ImageHistogram->update();
}

void koBitmapEditorActionColorThreshold_Initialize()
{
    // A second Initialize registers nothing more.
    if (!ColorThresholdFactories.empty()) return;
    ColorThresholdFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("adjust"), TBitmapEditorActionColorThreshold::ClassInfo(), QString(),
        QStringLiteral("color.threshold"), 0, 0));
}

void koBitmapEditorActionColorThreshold_Finalize()
{
    while (!ColorThresholdFactories.empty()) ColorThresholdFactories.pop_back();
}
