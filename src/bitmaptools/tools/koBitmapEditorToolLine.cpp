/*
 * Snaps line ends to the nearest 45-degree direction and draws the line tool's final stroke. The
 * press point FStartPos and the shift state FLastShift come from the shape base class. At the
 * release the backup is put back, and the line is drawn with the options' transparency,
 * anti-aliasing and width. Shift snaps the end point; Alt draws with the plain line routines and
 * ignores the width option.
 */
#include "koBitmapEditorToolLine.h"

#include "koBitmapEditorToolLineOptions.h"
#include "koBitmapEditorToolPen.h"
#include "pixels/koGraphics32Line.h"

#include "shell/koCursorService.h"

#include <cmath>
#include <cstdlib>

namespace {

std::unique_ptr<TBitmapEditorToolFactory> LineFactory;

} // namespace

void SnapLine45(const QPoint& Start, QPoint& Stop)
{
    const int vx = Stop.x() - Start.x();
    const int vy = Stop.y() - Start.y();
    // Projections on (1, 1) and (-1, 1), rounded half to even, and the distances from those diagonals.
    const double t1 = (double(vx) + vy) / 2;
    const double t2 = (double(vy) - vx) / 2;
    const QPoint p1(int(std::nearbyint(t1)), int(std::nearbyint(t1)));
    const QPoint p2(int(std::nearbyint(-t2)), int(std::nearbyint(t2)));
    const double d1 = std::abs(double(vx) - vy) / std::sqrt(2.0);
    const double d2 = std::abs(double(vx) + vy) / std::sqrt(2.0);
    // d1 is the distance of v from the (1, 1) diagonal and d2 its distance from (-1, 1). When d1
    // equals d2, nearer is p2.
    const QPoint nearer = d1 < d2 ? p1 : p2;
    const int ax = std::abs(vx);
    const int ay = std::abs(vy);
    QPoint v;
    // The diagonal wins when the smaller component is at least its distance from that diagonal.
    // For example, v = (5, 2) gives t1 = 3.5, which rounds to 4, d1 ≈ 2.12 and d2 ≈ 4.95; since 2
    // is below both, v becomes (5, 0). v = (5, 3) gives d1 ≈ 1.41 and becomes (4, 4). When |vx|
    // equals |vy| the diagonal is forced; (0, 0) stays (0, 0).
    if (ax > ay)
        v = ay >= d1 ? nearer : ay >= d2 ? p2 : QPoint(vx, 0);
    else
        v = (ax == ay || ax >= d1) ? nearer : ax >= d2 ? p2 : QPoint(0, vy);
    Stop = Start + v;
}

void TBitmapEditorToolLineOptions::ResetDefaults()
{
    // The fields start at false and 0 in their declarations, so the defaults set here are the
    // working ones.
    TBitmapEditorToolOptions::ResetDefaults();
    FTransparent = true;
    FAntiAlias = true;
    FWidth = 1.0f;
}

const TBitmapEditorDescriptor TBitmapEditorToolLine::Descriptor{
    .Caption = "Line", .Glyph = "TOOL_LINE22", .GlyphIdent = "line"};

bool TBitmapEditorToolLine::GetCursor(TCursor& Cursor)
{
    Cursor = CursorService()->GetCursor(QStringLiteral("TOOL_LINE"), crDefault);
    return true;
}

void TBitmapEditorToolLine::CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options)
{
    Options = std::make_shared<TBitmapEditorToolLineOptions>();
    Name = QStringLiteral("Line");
}

std::unique_ptr<IBitmapEditorToolOptionsPanel> TBitmapEditorToolLine::CreateOptionsPanel()
{
    return std::make_unique<TFrameBitmapEditorToolLineOptions>(this);
}

void TBitmapEditorToolLine::EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult&)
{
    if (!Buffer()) return;
    BitmapEditor()->RestoreBackup();
    ISettingValues* options = OptionValues();
    const bool transparent = options->GetValue(QStringLiteral("Transparent")).toBool();
    const bool antiAlias = options->GetValue(QStringLiteral("AntiAlias")).toBool();
    QPoint stop = Pos;
    // The end is snapped only at the release.
    if (Shift.Contains(ssShift)) SnapLine45(FStartPos, stop);
    // The colour follows the shift state stored during the drag, not the release's Shift.
    const TColor32 colour = ActiveColor(FLastShift, false);
    if (Shift.Contains(ssAlt)) {
        if (antiAlias)
            DrawLineAA32(*Buffer(), FStartPos, stop, colour);
        else
            DrawLine32(*Buffer(), FStartPos, stop, colour, transparent, true);
    } else {
        // The width is read fresh from the options at each release.
        DrawWideLine32(*Buffer(), FStartPos.x(), FStartPos.y(), stop.x(), stop.y(),
                       options->GetValue(QStringLiteral("Width")).toFloat(), colour, transparent, antiAlias, true);
    }
    BitmapEditor()->Changed(GetCaption());
}

void koBitmapEditorToolLine_Initialize()
{
    // Calling it again keeps the existing factory.
    if (LineFactory) return;
    LineFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolLine::ClassInfo(), QStringLiteral("line"),
                                                             QStringLiteral("shape"), 0);
}

void koBitmapEditorToolLine_Finalize()
{
    LineFactory.reset();
}
