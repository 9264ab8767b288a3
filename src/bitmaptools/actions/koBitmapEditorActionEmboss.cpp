/*
 * Defines the emboss filter. Execute takes a copy of the editor's selection and the buffer's layer
 * offset before the prompt runs. SetupPrompt builds a mode choice and four sliders, and ReadValues
 * clamps their values into the fields. DoApplyTo builds a height map, either from the copied
 * selection or from the image's lightness, optionally blurs it, and lights it with Emboss.
 * Previews read only the stored copy and show no busy state.
 */
#include "koBitmapEditorActionEmboss.h"

#include "pixels/koGraphics32BumpMap.h"
#include "pixels/koGraphics32Emboss.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

const char* const SEmbossing = "Embossing...";

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> EmbossFactories;

constexpr float DegreeToRadian = float(M_PI / 180.0);

// Adds one integer slider row with step 1. Value is separate from Default, so the row opens on the
// stored setting rather than the default.
TTrackBarItem* AddRow(TFormPromptValueTrackbar* Dialog, int Min, int Max, int Default, QVariant Value,
                      const char* Caption, const char* LabelMin, const char* LabelMax)
{
    TTrackBarItem* row = Dialog->TrackBars()->Add();
    row->MinValue = Min;
    row->MaxValue = Max;
    row->Step = 1;
    row->DefaultValue = Default;
    row->Value = Value;
    row->LabelCaption = QString::fromUtf8(Caption);
    row->LabelMin = QString::fromLatin1(LabelMin);
    row->LabelMax = QString::fromLatin1(LabelMax);
    return row;
}

} // namespace

const TBitmapEditorDescriptor TBitmapEditorActionEmboss::Descriptor{
    .Caption = "Emboss", .Glyph = "ACTION_FILTER_EMBOSS16", .GlyphIdent = "filter.emboss"};

void TBitmapEditorActionEmboss::Execute(TBitmap32& Buffer)
{
    IBitmapEditorMask* mask = BitmapEditor()->GetMask();
    // No mask interface, or one without a mask, leaves an empty copy and FHasMask false.
    FHasMask = mask && mask->GetHasMask();
    if (FHasMask)
        FMask.Assign(mask->GetMask());
    else
        FMask.SetSize(0, 0);
    FMaskOffset = LayerOffset(Buffer);
    // The copy is released whether the prompt ends normally or throws.
    try {
        inherited::Execute(Buffer);
    } catch (...) {
        FMask.SetSize(0, 0);
        throw;
    }
    FMask.SetSize(0, 0);
}

// Finds the layer whose bitmap is this very buffer by address and rounds its position. For
// example, a position of (3.6, -2.4) becomes (4, -2). It returns (0, 0) when there are no layers
// or no layer owns the buffer.
QPoint TBitmapEditorActionEmboss::LayerOffset(TBitmap32& Buffer)
{
    if (IBitmapEditorLayers* layers = BitmapEditor()->GetLayers())
        for (int i = 0; i < layers->GetCount(); ++i)
            if (IBitmapEditorLayer* layer = layers->GetLayer(i); layer && &layer->GetBitmap() == &Buffer) {
                const TFloatPoint position = layer->GetPosition();
                return QPoint(int(std::lround(position.X)), int(std::lround(position.Y)));
            }
    return {};
}

void TBitmapEditorActionEmboss::Apply(TBitmap32& Buffer)
{
    // The editor's update has just baked the layer's position into its pixels.
    FMaskOffset = LayerOffset(Buffer);
    inherited::Apply(Buffer);
}

void TBitmapEditorActionEmboss::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    // An empty row hosts the mode group; it comes before the four sliders.
    TTrackBarItem* modeRow = Dialog()->TrackBars()->AddEmpty();
    FModeRadioGroup = new QGroupBox(QStringLiteral("&Mode"), modeRow->Container());
    auto* buttons = new QVBoxLayout(FModeRadioGroup);
    FModeButtons = new QButtonGroup(FModeRadioGroup);
    const char* const items[] = {"&Emboss", "&Bump map"};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(items[i]), FModeRadioGroup);
        buttons->addWidget(button);
        // Button ids 0 and 1 match emEmboss and emBump, so checkedId can be passed to SetMode.
        FModeButtons->addButton(button, i);
    }
    // 16 a row and 32 for the frame at least; a larger font or DPI takes what the style asks (the layout
    // follows the font), or the last button is cut by the frame's bottom edge.
    FModeRadioGroup->setMinimumHeight(16 * 2 + 32);
    FModeRadioGroup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Any mode other than emBump checks the emboss button.
    FModeButtons->button(FMode == emBump ? emBump : emEmboss)->setChecked(true);
    QObject::connect(FModeButtons, &QButtonGroup::idClicked, FModeRadioGroup, [this](int) { ValuesChanged(true); });
    // The container gets a layout only if it has none.
    if (!modeRow->Container()->layout()) new QVBoxLayout(modeRow->Container());
    modeRow->Container()->layout()->addWidget(FModeRadioGroup);
    // These rows sit at indices 1 to 4 after the mode row, which is how ReadValues finds them.
    AddRow(Dialog(), 0, 360, 135, double(FAzimuth), "Azimuth: <pos>\u00B0", "0", "360");
    // The elevation slider runs from 1 to 179 though its labels read 0 and 180.
    AddRow(Dialog(), 1, 179, 30, double(FElevation), "Elevation: <pos>\u00B0", "0", "180");
    // The radius of the heights' blur is a distance in pixels; the depth a strength with no unit.
    AddRow(Dialog(), 0, 100, 2, FRadius, "Radius: <pos> px", "0", "100");
    AddRow(Dialog(), 1, 100, 3, FDepth, "Depth: <pos>", "0", "100");
}

void TBitmapEditorActionEmboss::ReadValues()
{
    TTrackBars* rows = Dialog()->TrackBars();
    // checkedId is -1 when no button is checked; the mode then stays as it was.
    if (FModeButtons && FModeButtons->checkedId() >= 0) SetMode(FModeButtons->checkedId());
    FAzimuth = std::clamp(rows->Items(1)->Value.toFloat(), 0.0f, 360.0f);
    FElevation = std::clamp(rows->Items(2)->Value.toFloat(), 1.0f, 179.0f);
    FRadius = std::clamp(rows->Items(3)->Value.toInt(), 0, 100);
    FDepth = std::clamp(rows->Items(4)->Value.toInt(), 1, 100);
    // Only elevation and depth are written back, as their minimum of 1 differs from the label's 0.
    // For example, a depth of 0 is stored as 1 and the slider shows 1.
    rows->Items(2)->Value = double(FElevation);
    rows->Items(4)->Value = FDepth;
    inherited::ReadValues();
}

void TBitmapEditorActionEmboss::DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview)
{
    // Only a final apply gets the editor, so previews never start a busy state.
    IBitmapEditor* editor = Preview ? nullptr : BitmapEditor();
    if (editor) editor->BeginBusy(QString::fromLatin1(SEmbossing));
    try {
        TIntegerMap map;
        if (FHasMask) {
            // The heights in the buffer's own pixels: a layer that is smaller than the image or moved
            // takes the part of the selection under it, and what lies beyond the mask is flat.
            map.SetSize(Source.Width(), Source.Height());
            const int ox = FMaskOffset.x(), oy = FMaskOffset.y();
            // Buffer pixel x reads mask pixel x + ox. For example, with mask width 100, buffer
            // width 50 and ox 70, left is 0 and right is 30. Buffer columns 0..29 then read mask
            // columns 70..99.
            const int left = std::clamp(-ox, 0, Source.Width());
            const int right = std::clamp(FMask.Width() - ox, left, Source.Width());
            // Rows are cut the same way: y runs where both y and y + oy lie inside their bitmaps.
            for (int y = std::max(-oy, 0); y < std::min(Source.Height(), FMask.Height() - oy); ++y) {
                const uint8_t* src = FMask.ScanLine(y + oy);
                int32_t* dst = map.ScanLine(y);
                for (int x = left; x < right; ++x) dst[x] = src[x + ox];
            }
        } else {
            // Without a selection, the heights come from each pixel's lightness.
            BuildHeightMap(Source, map, &LightnessHeight, 1);
        }
        // A radius of 0 skips the blur.
        if (FRadius > 0) BlurIntegerMap(map, FRadius, 2);
        Dest.SetSize(Source.Width(), Source.Height());
        // Emboss mode passes the source so its colours are shaded; bump mode passes null. The
        // angles go in radians.
        Emboss(FDepth, map, Dest, FAzimuth * DegreeToRadian, FElevation * DegreeToRadian,
               FMode == emEmboss ? &Source : nullptr);
    } catch (...) {
        if (editor) editor->EndBusy();
        throw;
    }
    if (editor) editor->EndBusy();
    Dest.Changed();
}

void koBitmapEditorActionEmboss_Initialize()
{
    // A second call does nothing, so the factory is registered once.
    if (!EmbossFactories.empty()) return;
    EmbossFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("filter"), TBitmapEditorActionEmboss::ClassInfo(), QString(), QStringLiteral("filter.emboss"), 0, 0));
}

void koBitmapEditorActionEmboss_Finalize()
{
    while (!EmbossFactories.empty()) EmbossFactories.pop_back();
}
