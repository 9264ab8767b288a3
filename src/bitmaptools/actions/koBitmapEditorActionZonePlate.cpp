/*
 * Draws a greyscale zone plate into the action's result and lets the prompt set its scale.
 * SetupPrompt adds one track bar and ReadValues reads it back, clamped to 0.1–10, into FScale.
 * DoApplyTo draws through DrawZonePlate, which computes each column's phase once and adds each
 * row's phase in ZonePlateLine.
 */
#include "koBitmapEditorActionZonePlate.h"

#include "platform/Draw32.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

const char* const SZonePlateBusy = "Applying zone plate filter...";

constexpr float MinScale = 0.1f;
constexpr float MaxScale = 10.0f;

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> ZonePlateFactories;

void ZonePlateLine(TColor32* Line, const double* PhaseX, int Count, double PhaseY)
{
    for (int i = 0; i < Count; ++i) {
        // A phase of 0 gives 127.5, which rounds half-even to 128, so g = 127 (the centre is mid
        // grey). A phase of pi/2 gives 255, so g = 0 (black).
        const int g = 255 - RoundHalfEven(std::sin(PhaseX[i] + PhaseY) * 127.5 + 127.5);
        Line[i] = Color32(g, g, g, 255);
    }
}

} // namespace

void DrawZonePlate(TBitmap32& Dest, int Width, int Height, float Scale)
{
    Dest.SetSize(Width, Height);
    // The size is set before the check, so an empty side still leaves Dest resized and draws
    // nothing.
    if (Width <= 0 || Height <= 0) return;
    const float kx = std::numbers::pi_v<float> / float(Width) * Scale;
    const float ky = std::numbers::pi_v<float> / float(Height) * Scale;
    // Integer halves put x = 0 right of the middle on even sides: width 4 gives hw = 2, so x = 0
    // falls at column 2.
    const int hw = Width / 2, hh = Height / 2;
    // Built from x squared, so columns at the same distance from the centre get the same phase.
    // The factors are single precision, the phases wider, as the arithmetic of the formula has it.
    std::vector<double> phaseX(static_cast<size_t>(Width));
    for (int i = 0; i < Width; ++i) {
        const int x = i - hw;
        phaseX[size_t(i)] = double(kx) * double(x) * double(x);
    }
    for (int j = 0; j < Height; ++j) {
        const int y = j - hh;
        ZonePlateLine(Dest.ScanLine(j), phaseX.data(), Width, double(ky) * double(y) * double(y));
    }
}

const TBitmapEditorDescriptor TBitmapEditorActionZonePlate::Descriptor{
    .Caption = "Zone plate", .Hint = "Produces a sinusodial zone plate", .Glyph = "ACTION_FILTER_ZONEPLATE16",
    .GlyphIdent = "filter.zoneplate"};

void TBitmapEditorActionZonePlate::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    // Any nonzero stored value, even one out of range, reaches the track bar as it is until
    // ReadValues clamps it.
    if (FScale == 0) FScale = 1;
    TTrackBarItem* item = Dialog()->TrackBars()->Add();
    item->MinValue = 0.1;
    item->MaxValue = 10.0;
    item->Step = 0.1;
    item->DefaultValue = 1.0;
    item->Value = double(FScale);
    item->LabelCaption = QStringLiteral("Scale: <pos>");
    item->LabelMin = QStringLiteral("0");
    item->LabelMax = QStringLiteral("10");
}

void TBitmapEditorActionZonePlate::ReadValues()
{
    if (Dialog() && Dialog()->TrackBars()->Count() > 0) {
        TTrackBarItem* item = Dialog()->TrackBars()->Items(0);
        const double value = item->Value.toDouble();
        // A stored setting may be anything; keep the rings within what the prompt offers.
        FScale = std::isfinite(value) ? std::clamp(float(value), MinScale, MaxScale) : 1.0f;
        // Written back so that the track bar shows the value in use: a stored 25 shows as 10.
        item->Value = double(FScale);
    }
    inherited::ReadValues();
}

void TBitmapEditorActionZonePlate::DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview)
{
    // A non-finite scale set through SetScale or the property draws at 1 instead of producing NaN
    // phases.
    const float scale = std::isfinite(FScale) ? FScale : 1.0f;
    if (!Preview) BitmapEditor()->BeginBusy(QString::fromLatin1(SZonePlateBusy));
    // Busy is ended on both paths, so a throwing draw does not leave the editor busy; previews
    // never enter it.
    try {
        DrawZonePlate(Dest, Source.Width(), Source.Height(), scale);
    } catch (...) {
        if (!Preview) BitmapEditor()->EndBusy();
        throw;
    }
    if (!Preview) BitmapEditor()->EndBusy();
    Dest.Changed();
}

void koBitmapEditorActionZonePlate_Initialize()
{
    if (!ZonePlateFactories.empty()) return;
    ZonePlateFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("filter"), TBitmapEditorActionZonePlate::ClassInfo(), QString(),
        QStringLiteral("filter.zoneplate"), 0, 0));
}

void koBitmapEditorActionZonePlate_Finalize()
{
    while (!ZonePlateFactories.empty()) ZonePlateFactories.pop_back();
}
