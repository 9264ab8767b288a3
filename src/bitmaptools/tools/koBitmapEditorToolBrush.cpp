/*
 * Implements the brush tools declared in the header. A stroke starts in BeginAction: CreateBrush
 * makes the dab brush, and a TBrushLine built over it with GetStep as spacing draws the path.
 * ContinueAction and EndAction extend that line and report only the rectangle each segment can
 * have touched. EndAction, or EndOperation after an interrupted stroke, frees the line first and
 * then ends and frees the brush. Separately, the size outline is rebuilt from the Size option
 * whenever the cursor is requested or that size changes. The circular brush draws its disc into a
 * square bitmap, and the smudge brush reuses that disc through an overridden brush class.
 */
#include "koBitmapEditorToolBrush.h"

#include "koBitmapEditorToolBrushOptions.h"
#include "koBitmapEditorToolBrushSmudgeOptions.h"
#include "koBitmapEditorToolCustomBrushOptions.h"
#include "pixels/koGraphics32Circle.h"

#include "platform/Draw32.h"
#include "platform/Exceptions.h"
#include "shell/koCursorService.h"

#include <cmath>

namespace {

// The factories exist only between koBitmapEditorToolBrush_Initialize and
// koBitmapEditorToolBrush_Finalize.
std::unique_ptr<TBitmapEditorToolFactory> BrushFactory;
std::unique_ptr<TBitmapEditorToolFactory> SmudgeFactory;

// Without option values this returns an invalid QVariant, so callers' toFloat, toInt and toBool
// give 0 or false.
QVariant Option(TCustomBitmapEditorTool* Tool, const char* Name)
{
    ISettingValues* values = Tool->OptionValues();
    return values ? values->GetValue(QString::fromLatin1(Name)) : QVariant();
}

} // namespace

void TBitmapEditorToolCustomBrushOptions::ResetDefaults()
{
    // The base reset runs first, so the two values set after it are the ones that remain.
    TBitmapEditorToolOptions::ResetDefaults();
    FAntiAlias = true;
    FSize = 10.0f;
}

// --- TBitmapEditorToolBrush ---

TBitmapEditorToolBrush::~TBitmapEditorToolBrush() = default;

// Only the circular and smudge tools get factories, so this descriptor carries just a caption.
const TBitmapEditorDescriptor TBitmapEditorToolBrush::Descriptor{.Caption = "Brush"};

void TBitmapEditorToolBrush::CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options)
{
    // The base options hold only AntiAlias and Size; Hardness and Step come with the subclasses'
    // options.
    Options = std::make_shared<TBitmapEditorToolCustomBrushOptions>();
    Name = QStringLiteral("Brush");
}

std::unique_ptr<IBitmapEditorToolOptionsPanel> TBitmapEditorToolBrush::CreateOptionsPanel()
{
    return std::make_unique<TFrameBitmapEditorToolCustomBrushOptions>(this);
}

void TBitmapEditorToolBrush::SettingsNotification(ISettings* Settings, TSettingsNotificationKind Kind)
{
    // The base handles the notification first. The size comparison below keeps changes to other
    // options, such as Hardness, from rebuilding the outline.
    inherited::SettingsNotification(Settings, Kind);
    // Growing from a size without outline must show one, so the current tool rebuilds either way.
    if (Kind == snkChanged && (FHasVectorCursor || FCurrent) && OptionSize() != FCursorSize)
        FHasVectorCursor = UpdateVectorCursor();
}

void TBitmapEditorToolBrush::Activate(bool& Continue)
{
    inherited::Activate(Continue);
    // Set after the base activation; SettingsNotification relies on it to rebuild the outline even
    // when none is currently shown.
    FCurrent = true;
}

void TBitmapEditorToolBrush::Deactivate()
{
    FCurrent = false;
    // The editor takes the outline away with the tool.
    FHasVectorCursor = false;
    inherited::Deactivate();
}

std::unique_ptr<TCustomBrush> TBitmapEditorToolBrush::CreateBrush(TColor32)
{
    // The base has no dab shape of its own; each concrete tool overrides this.
    AssertionFailure("abstract brush", __FILE__, __LINE__);
}

void TBitmapEditorToolBrush::BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos,
                                         TToolActionResult& State)
{
    inherited::BeginAction(Buffer, Shift, Pos, State);
    if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight)) {
        State = tarCancel;
        return;
    }
    if (Buffer->Width() < 2 || Buffer->Height() < 2) {
        State = tarCancel;
        return;
    }
    // FLastPos anchors the first segment that ContinueAction reports.
    FLastPos = Pos;
    std::unique_ptr<TCustomBrush> brush = CreateBrush(ActiveColor(Shift, false));
    // A stroke must not already be running; EndOperation clears any that an exception left behind.
    ATELIER_ASSERT(!FBrushLine);
    FBrush = std::move(brush);
    // The brush is prepared on the buffer before the line that steps it along the path is built
    // over it.
    FBrush->BeginBrush(*Buffer);
    FBrushLine = std::make_unique<TBrushLine>(*Buffer, float(GetStep()), *FBrush);
    FBrushLine->MoveTo(float(Pos.x()), float(Pos.y()), true);
    // With From equal to To, the area is just the brush's reach around the starting point.
    Buffer->Changed(SegmentArea(Pos, Pos));
    BitmapEditor()->Changed(GetCaption());
}

void TBitmapEditorToolBrush::ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult&)
{
    // Moves are ignored after a cancelled BeginAction or once no button is held.
    if (!FBrushLine || (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight))) return;
    FBrushLine->LineTo(float(Pos.x()), float(Pos.y()), false);
    // Only the span between the previous and the new position, plus the brush reach, is reported
    // as changed.
    Buffer()->Changed(SegmentArea(FLastPos, Pos));
    FLastPos = Pos;
    BitmapEditor()->Changed(GetCaption());
}

void TBitmapEditorToolBrush::EndAction(TShiftState, const QPoint& Pos, TToolActionResult&)
{
    if (!FBrushLine) return;
    // A release at the last reported position adds no segment.
    if (Pos != FLastPos) {
        FBrushLine->LineTo(float(Pos.x()), float(Pos.y()), false);
        Buffer()->Changed(SegmentArea(FLastPos, Pos));
        FLastPos = Pos;
        BitmapEditor()->Changed(GetCaption());
    }
    // The line was built over *FBrush, so it is released before the brush is ended and freed.
    FBrushLine.reset();
    FBrush->EndBrush();
    FBrush.reset();
}

void TBitmapEditorToolBrush::EndOperation()
{
    // FBrush may already be null here because EndAction frees it, hence the check.
    FBrushLine.reset();
    if (FBrush) {
        FBrush->EndBrush();
        FBrush.reset();
    }
    inherited::EndOperation();
}

TCursor TBitmapEditorToolBrush::NamedCursor()
{
    return CursorService()->GetCursor(QStringLiteral("TOOL_BRUSH"), crDefault);
}

bool TBitmapEditorToolBrush::GetCursor(TCursor& Cursor)
{
    Cursor = NamedCursor();
    // Rebuilt on each request, so the outline follows the current magnification.
    FHasVectorCursor = UpdateVectorCursor();
    return true;
}

QRect TBitmapEditorToolBrush::SegmentArea(const QPoint& From, const QPoint& To) const
{
    // Dabs are centred on the path; a pixel of margin covers their rounding.
    const int reachX = FBrush ? FBrush->Width() / 2 + 2 : 0;
    const int reachY = FBrush ? FBrush->Height() / 2 + 2 : 0;
    // normalized() handles strokes drawn right to left. Example: Width 12 gives reachX = 12/2 + 2
    // = 8; from (20,5) to (10,5), the x range 10..20 becomes 2..28.
    return QRect(From, To).normalized().adjusted(-reachX, -reachY, reachX, reachY);
}

float TBitmapEditorToolBrush::OptionSize()
{
    return Option(this, "Size").toFloat();
}

bool TBitmapEditorToolBrush::UpdateVectorCursor()
{
    // Recorded so SettingsNotification can tell whether the size really changed.
    FCursorSize = OptionSize();
    const double r = FCursorSize / 2.0;
    // A radius of 1 or less means a Size of 2 or less.
    if (r <= 1) {
        // An outline shown for a larger size would stay behind.
        if (FHasVectorCursor) BitmapEditor()->SetToolVectorCursor({}, 0, 0, 0, {});
        return false;
    }
    // The vertex count grows with the on-screen radius and is made even, plus 4. Example: r = 5 at
    // magnification 1.4 gives 7, then 8, then 12 vertices.
    int n = RoundHalfEven(r * std::fabs(BitmapEditor()->GetMagnification()));
    n = n + (n & 1) + 4;
    TArrayOfFixedPoint polygon(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double angle = 2 * M_PI * k / n;
        // Vertices are in image pixels around the origin, radius r.
        polygon[size_t(k)] = FixedPoint(r * std::cos(angle), r * std::sin(angle));
    }
    BitmapEditor()->SetToolVectorCursor(polygon, 0, 0, 0, {0x80FFFFFF, 0x80000000});
    return true;
}

// --- TBitmapEditorToolCircularBrush ---

const TBitmapEditorDescriptor TBitmapEditorToolCircularBrush::Descriptor{
    .Caption = "Brush", .Glyph = "TOOL_BRUSH22", .GlyphIdent = "brush"};

void TBitmapEditorToolCircularBrush::CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options)
{
    Options = std::make_shared<TBitmapEditorToolBrushOptions>();
    Name = QStringLiteral("Brush.Circular");
}

std::unique_ptr<IBitmapEditorToolOptionsPanel> TBitmapEditorToolCircularBrush::CreateOptionsPanel()
{
    return std::make_unique<TFrameBitmapEditorToolBrushOptions>(this);
}

TBitmapBrushClass TBitmapEditorToolCircularBrush::GetBrushClass()
{
    // A plain bitmap brush; the smudge tool overrides only this, so CreateBrush is shared.
    return [](int Width, int Height) -> std::unique_ptr<TBitmapBrush> {
        return std::make_unique<TBitmapBrush>(Width, Height);
    };
}

std::unique_ptr<TCustomBrush> TBitmapEditorToolCircularBrush::CreateBrush(TColor32 Color)
{
    const float size = OptionSize();
    const bool antiAlias = Option(this, "AntiAlias").toBool();
    // Example: Size 10 gives a 12-pixel square dab, and Size 0.1 gives 3.
    const int side = int(std::ceil(size)) + 2;
    std::unique_ptr<TBitmapBrush> brush = GetBrushClass()(side, side);
    TBitmap32& dab = brush->Bitmap();
    dab.Clear(0x00FFFFFF);
    // The feather widens as hardness drops. Example: Size 10 at Hardness 75 gives feather 10 − 7.5
    // = 2.5 and a solid radius of 3.75. Without anti-aliasing the feather is 0 and the radius is
    // Size/2. A centre of 12/2 − 0.5 = 5.5 is the middle of a 12-pixel dab.
    const float feather = antiAlias ? size - size / 100 * float(Option(this, "Hardness").toInt()) : 0.0f;
    DrawCircle32(dab, Color, Color, float(dab.Width()) / 2 - 0.5f, float(dab.Height()) / 2 - 0.5f, (size - feather) / 2,
                 0, feather, antiAlias, true);
    return brush;
}

int TBitmapEditorToolCircularBrush::GetStep()
{
    // Without options this reads 0.
    return Option(this, "Step").toInt();
}

TCursor TBitmapEditorToolCircularBrush::NamedCursor()
{
    return CursorService()->GetCursor(QStringLiteral("TOOL_BRUSH"), crDefault);
}

// --- TBitmapEditorToolSmudgeBrush ---

const TBitmapEditorDescriptor TBitmapEditorToolSmudgeBrush::Descriptor{
    .Caption = "Smudge", .Glyph = "TOOL_SMUDGE22", .GlyphIdent = "brush.smudge"};

void TBitmapEditorToolSmudgeBrush::CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options)
{
    Options = std::make_shared<TBitmapEditorToolBrushSmudgeOptions>();
    Name = QStringLiteral("Brush.Smudge");
}

std::unique_ptr<IBitmapEditorToolOptionsPanel> TBitmapEditorToolSmudgeBrush::CreateOptionsPanel()
{
    return std::make_unique<TFrameBitmapEditorToolBrushSmudgeOptions>(this);
}

TBitmapBrushClass TBitmapEditorToolSmudgeBrush::GetBrushClass()
{
    return [](int Width, int Height) -> std::unique_ptr<TBitmapBrush> {
        return std::make_unique<TSmudgeBrush>(Width, Height);
    };
}

std::unique_ptr<TCustomBrush> TBitmapEditorToolSmudgeBrush::CreateBrush(TColor32 Color)
{
    // The base builds the dab through the overridden GetBrushClass, so the brush is a TSmudgeBrush
    // and the cast below holds.
    std::unique_ptr<TCustomBrush> brush = TBitmapEditorToolCircularBrush::CreateBrush(SetAlpha(Color, 255));
    static_cast<TSmudgeBrush&>(*brush).SetPressure(Option(this, "Pressure").toInt());
    return brush;
}

TCursor TBitmapEditorToolSmudgeBrush::NamedCursor()
{
    return CursorService()->GetCursor(QStringLiteral("TOOL_SMUDGE"), crDefault);
}

void koBitmapEditorToolBrush_Initialize()
{
    // Later calls keep the existing factories.
    if (BrushFactory) return;
    BrushFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolCircularBrush::ClassInfo(),
                                                              QStringLiteral("brush"), QStringLiteral("pen"), 0);
    SmudgeFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolSmudgeBrush::ClassInfo(),
                                                               QStringLiteral("brush.smudge"), QStringLiteral("pen"), 0);
}

void koBitmapEditorToolBrush_Finalize()
{
    // Released in the reverse order of creation.
    SmudgeFactory.reset();
    BrushFactory.reset();
}
