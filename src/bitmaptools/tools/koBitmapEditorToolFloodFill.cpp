/*
 * Implements the bucket fill. BeginAction checks the button and the point, configures a seed fill
 * from the named options with SetupSeedFill, builds its tolerance map and then paints the active
 * colour through that map. The options setters keep the mode and tolerance in range, and the
 * factory is registered once.
 */
#include "koBitmapEditorToolFloodFill.h"

#include "koBitmapEditorToolFloodFillOptions.h"

#include "pixels/koGraphics32Color.h"
#include "platform/Exceptions.h"
#include "platform/PixelCombine.h"
#include "shell/koCursorService.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

std::unique_ptr<TBitmapEditorToolFactory> FloodFillFactory;

} // namespace

// --- Options ---

void TCustomBitmapEditorToolFloodFillOptions::SetMode(int Value)
{
    // A mode outside dmRGB..dmBrightness falls back to dmRGB.
    FMode = Value >= dmRGB && Value <= dmBrightness ? Value : dmRGB;
}

void TCustomBitmapEditorToolFloodFillOptions::SetTolerance(int Value)
{
    // Tolerance is kept within 0 to 255.
    FTolerance = std::clamp(Value, 0, 255);
}

// Values are read by name and clamped again here, because they may be set without passing through
// the setters.
void SetupSeedFill(ISettings* Options, TShiftState Shift, TSeedFill& Fill, TColorDistanceProc& DistanceProc)
{
    auto* values = dynamic_cast<ISettingValues*>(Options);
    ATELIER_ASSERT(values);
    const int tolerance = std::clamp(values->GetValue(QStringLiteral("Tolerance")).toInt(), 0, 255);
    const bool antiAlias = values->GetValue(QStringLiteral("AntiAlias")).toBool();
    Fill.SetUpperLimit(tolerance);
    // With anti-alias the lower limit drops to 0. Example: tolerance 40 gives limits 0..40, and
    // without anti-alias 40..40.
    Fill.SetLowerLimit(antiAlias ? 0 : tolerance);
    switch (values->GetValue(QStringLiteral("Mode")).toInt()) {
    case dmHue: DistanceProc = &ColorDistanceHue; break;
    case dmSaturation: DistanceProc = &ColorDistanceSaturation; break;
    case dmBrightness: DistanceProc = &ColorDistanceBrightness; break;
    // The RGB mode and any unknown mode compare plain RGB. With Alt, alpha is compared as well.
    default: DistanceProc = Shift.Contains(ssAlt) ? &ColorDistanceRGBAlpha : &ColorDistanceRGB; break;
    }
}

// --- TBitmapEditorToolFloodFill ---

const TBitmapEditorDescriptor TBitmapEditorToolFloodFill::Descriptor{
    .Caption = "Bucket fill", .Glyph = "TOOL_BUCKET22", .GlyphIdent = "fill"};

bool TBitmapEditorToolFloodFill::GetCursor(TCursor& Cursor)
{
    Cursor = CursorService()->GetCursor(QStringLiteral("TOOL_BUCKET"), crDefault);
    return true;
}

void TBitmapEditorToolFloodFill::CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options)
{
    Options = std::make_shared<TBitmapEditorToolFloodFillOptions>();
    Name = QStringLiteral("FloodFill");
}

std::unique_ptr<IBitmapEditorToolOptionsPanel> TBitmapEditorToolFloodFill::CreateOptionsPanel()
{
    return std::make_unique<TFrameBitmapEditorToolFloodFillOptions>(this);
}

void TBitmapEditorToolFloodFill::BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos,
                                             TToolActionResult& State)
{
    inherited::BeginAction(Buffer, Shift, Pos, State);
    // A press with no mouse button ends the action without painting.
    if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle)) {
        State = tarDone;
        return;
    }
    // A press outside the buffer cancels the action instead of filling.
    if (!Buffer || Pos.x() < 0 || Pos.y() < 0 || Pos.x() >= Buffer->Width() || Pos.y() >= Buffer->Height()) {
        State = tarCancel;
        return;
    }
    TSeedFill fill(*Buffer);
    fill.SetAnimate(false);
    fill.SetFillPoint(Pos);
    TColorDistanceProc distance = nullptr;
    // This must run before ComputeToleranceMap, which needs the limits and the distance function
    // it sets.
    SetupSeedFill(GetOptions(), Shift, fill, distance);
    fill.ComputeToleranceMap(distance);
    // Paints in the colour of the pressed button. The Transparent option is passed along, and the
    // painted rectangle comes back.
    const QRect painted = FillThroughMap(*Buffer, fill.ToleranceMap(), ActiveColor(Shift, false),
                                         OptionValues()->GetValue(QStringLiteral("Transparent")).toBool());
    // Reported, so that the layer's thumbnail and the picture's changed rows follow the fill.
    if (!painted.isEmpty()) Buffer->Changed(painted);
    BitmapEditor()->Changed(GetCaption());
    // The fill is done in a single press, so the action ends here.
    State = tarDone;
}

void koBitmapEditorToolFloodFill_Initialize()
{
    // A second call keeps the existing registration.
    if (FloodFillFactory) return;
    FloodFillFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolFloodFill::ClassInfo(),
                                                                  QStringLiteral("fill"), QStringLiteral("xfill"), 0);
}

void koBitmapEditorToolFloodFill_Finalize()
{
    // Frees the factory, which allows registration again.
    FloodFillFactory.reset();
}
