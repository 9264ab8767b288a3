/*
 * Draws two-colour gradients and runs the gradient tool's drag. The press draws a dot. Each move
 * puts back the backup and draws a one-pixel axis line that blends from one colour to the other.
 * The release puts back the backup and merges the full supersampled linear gradient over the
 * buffer. The press point, last point and shift state are kept between these calls, and
 * registration creates the tool's factory only once.
 */
#include "koBitmapEditorToolGradient.h"

#include "koBitmapEditorToolPen.h"

#include "platform/PixelCombine.h"
#include "shell/koCursorService.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

std::unique_ptr<TBitmapEditorToolFactory> GradientFactory;

// The colour a fraction T of the way from Color0 to Color1, channel by channel.
TColor32 Mix(TColor32 Color0, TColor32 Color1, double T)
{
    // All four bytes, alpha included, are interpolated and rounded separately. The callers here
    // always pass T within [0, 1], which keeps every byte in range; 0x00 to 0xFF at T = 0.5 gives
    // lround(127.5) = 128.
    TColor32 result = 0;
    for (int shift = 0; shift <= 24; shift += 8) {
        const double a = (Color0 >> shift) & 0xFF;
        const double b = (Color1 >> shift) & 0xFF;
        result |= TColor32(std::lround(a + (b - a) * T)) << shift;
    }
    return result;
}

// The parameter along the axis is linear in x: T(x) = Base + x * Slope for the row's sub-sample lines.
struct TGradientRow {
    double Slope;      // per pixel along x
    double SubX;       // a third of a pixel along x
    TColor32 Color0, Color1;
};

void GradientRow(TColor32* Row, int Width, const double Base[3], const TGradientRow& G)
{
    for (int x = 0; x < Width; ++x) {
        double sum = 0;
        // Three sub-rows (the three Base values) times three sub-columns (k = -1..1, SubX apart)
        // give nine parameters, each clamped to [0, 1] before they are summed, so the mean sum / 9
        // is also in [0, 1].
        for (int j = 0; j < 3; ++j) {
            const double centre = Base[j] + x * G.Slope;
            for (int k = -1; k <= 1; ++k) sum += std::clamp(centre + k * G.SubX, 0.0, 1.0);
        }
        MergePixel(Mix(G.Color0, G.Color1, sum / 9), Row[x]);
    }
}

// The offset at step I of N along a coordinate that changes by Delta: nearest, halves away from the start.
int StepOffset(int64_t I, int Delta, int64_t N)
{
    // 64-bit products keep 2 * I * |Delta| from overflowing. For example, I = 1, Delta = 3, N = 2
    // gives (6 + 2) / 4 = 2, so the exact 1.5 goes away from the start; Delta = -3 gives -2.
    const int64_t magnitude = (2 * I * std::abs(int64_t(Delta)) + N) / (2 * N);
    return int(Delta < 0 ? -magnitude : magnitude);
}

} // namespace

void DrawLinearGradient32(TBitmap32& Bitmap, const QPoint& From, const QPoint& To, TColor32 Color0, TColor32 Color1)
{
    const double dx = double(To.x()) - From.x();
    const double dy = double(To.y()) - From.y();
    const double len2 = dx * dx + dy * dy;
    // No axis, no direction: nothing to project on.
    if (len2 == 0 || Bitmap.Empty()) return;
    // A point p has the parameter (p - From)·(To - From) / len2, which is 0 at From and 1 at To.
    // Its x part changes by dx / len2 per pixel, and a third of that per sub-column.
    const TGradientRow g{dx / len2, dx / len2 / 3, Color0, Color1};
    for (int y = 0; y < Bitmap.Height(); ++y) {
        double base[3];
        // Base[j] is the parameter at x = 0 for the row's y shifted by -1/3, 0 or +1/3. For
        // example, From (0,0) and To (10,0) give base 0 and slope 0.1, so pixel 5 gets T = 0.5.
        for (int j = 0; j < 3; ++j) base[j] = (-From.x() * dx + (y + (j - 1) / 3.0 - From.y()) * dy) / len2;
        GradientRow(Bitmap.ScanLine(y), Bitmap.Width(), base, g);
    }
    Bitmap.Changed();
}

void DrawGradientLine32(TBitmap32& Bitmap, const QPoint& From, const QPoint& To, TColor32 Color0, TColor32 Color1)
{
    const int dx = To.x() - From.x();
    const int dy = To.y() - From.y();
    // n is the larger of |dx| and |dy|, so the loop puts n + 1 pixels, one per step along the
    // major axis. When n is 0, one pixel at From gets Color0.
    const int64_t n = std::max(std::abs(int64_t(dx)), std::abs(int64_t(dy)));
    for (int64_t i = 0; i <= n; ++i) {
        const QPoint at(From.x() + (n ? StepOffset(i, dx, n) : 0), From.y() + (n ? StepOffset(i, dy, n) : 0));
        PutPixel32(Bitmap, at, Mix(Color0, Color1, n ? double(i) / double(n) : 0), true);
    }
    Bitmap.Changed();
}

const TBitmapEditorDescriptor TBitmapEditorToolGradient::Descriptor{
    .Caption = "Gradient", .Glyph = "TOOL_GRADIENT22", .GlyphIdent = "gradient"};

bool TBitmapEditorToolGradient::GetCursor(TCursor& Cursor)
{
    Cursor = CursorService()->GetCursor(QStringLiteral("TOOL_GRADIENT"), crDefault);
    return true;
}

void TBitmapEditorToolGradient::BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos,
                                            TToolActionResult& State)
{
    inherited::BeginAction(Buffer, Shift, Pos, State);
    // Without a mouse button the action is cancelled before any position is stored.
    if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight)) {
        State = tarCancel;
        return;
    }
    FStartPos = Pos;
    FLastPos = Pos;
    FLastShift = Shift;
    PutPixel32(*Buffer, Pos, ActiveColor(Shift, false), false);
    BitmapEditor()->Changed(GetCaption());
}

void TBitmapEditorToolGradient::ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult&)
{
    if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight)) return;
    if (!Buffer()) return;
    FLastShift = Shift;
    // Each move starts again from the backup, so only the latest axis line is shown.
    BitmapEditor()->RestoreBackup();
    // When the pointer is back on the press point, the backup alone is shown.
    if (Pos != FStartPos)
        DrawGradientLine32(*Buffer(), FStartPos, Pos, ActiveColor(FLastShift, false), ActiveColor(FLastShift, true));
    FLastPos = Pos;
}

void TBitmapEditorToolGradient::EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult&)
{
    if (!Buffer()) return;
    BitmapEditor()->RestoreBackup();
    // The colours come from the release's Shift here, while the moves used FLastShift.
    DrawLinearGradient32(*Buffer(), FStartPos, Pos, ActiveColor(Shift, false), ActiveColor(Shift, true));
    BitmapEditor()->Changed(GetCaption());
}

void koBitmapEditorToolGradient_Initialize()
{
    // Calling it again keeps the existing factory.
    if (GradientFactory) return;
    GradientFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolGradient::ClassInfo(),
                                                                 QStringLiteral("gradient"), QStringLiteral("xfill"), 0);
}

void koBitmapEditorToolGradient_Finalize()
{
    GradientFactory.reset();
}
