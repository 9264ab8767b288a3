/*
 * Registers and runs the ellipse tool. On release, EndAction reads the drawing options by name,
 * restores the editor's backup, works out a centre and radii from the press point and the release
 * point, and then draws a circle or an ellipse into the buffer. A factory that only the initialize
 * and finalize pair creates and frees publishes the tool.
 */
#include "koBitmapEditorToolCircle.h"

#include "koBitmapEditorToolCircleOptions.h"
#include "koBitmapEditorToolPen.h"
#include "pixels/koGraphics32Circle.h"

#include "shell/koCursorService.h"

#include <cmath>
#include <cstdlib>

namespace {

std::unique_ptr<TBitmapEditorToolFactory> CircleFactory;

} // namespace

void TBitmapEditorToolCircleOptions::ResetDefaults()
{
    TBitmapEditorToolOptions::ResetDefaults();
    // Matches the class info's defaults and adds the real-valued ones: a one-pixel outline and no
    // feather.
    FTransparent = true;
    FFilled = false;
    FAntiAlias = true;
    FOutlineWidth = 1.0f;
    FFeather = 0;
}

const TBitmapEditorDescriptor TBitmapEditorToolCircle::Descriptor{
    .Caption = "Circle", .Glyph = "TOOL_CIRCLE22", .GlyphIdent = "circle"};

bool TBitmapEditorToolCircle::GetCursor(TCursor& Cursor)
{
    Cursor = CursorService()->GetCursor(QStringLiteral("TOOL_CIRCLE"), crDefault);
    return true;
}

void TBitmapEditorToolCircle::CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options)
{
    Options = std::make_shared<TBitmapEditorToolCircleOptions>();
    Name = QStringLiteral("Circle");
}

std::unique_ptr<IBitmapEditorToolOptionsPanel> TBitmapEditorToolCircle::CreateOptionsPanel()
{
    return std::make_unique<TFrameBitmapEditorToolCircleOptions>(this);
}

void TBitmapEditorToolCircle::EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult&)
{
    // Without a buffer there is nothing to draw on, so the backup is left alone too.
    if (!Buffer()) return;
    // The shape is then drawn onto the picture as it was at the press.
    BitmapEditor()->RestoreBackup();
    ISettingValues* options = OptionValues();
    const bool blend = options->GetValue(QStringLiteral("Transparent")).toBool();
    const bool antiAlias = options->GetValue(QStringLiteral("AntiAlias")).toBool();
    const float width = options->GetValue(QStringLiteral("OutlineWidth")).toFloat();
    const float feather = options->GetValue(QStringLiteral("Feather")).toFloat();
    // A fill of 0 means no fill. The inverted active colour is taken with the shift state of the
    // last move, not with Shift.
    const TColor32 fill = options->GetValue(QStringLiteral("Filled")).toBool() ? ActiveColor(FLastShift, true) : 0;
    const TColor32 colour = ActiveColor(FLastShift, false);
    // With Alt the drag spans the whole box. Otherwise the press point is the centre. Example:
    // press (10,10), release (30,20) gives dx=20, dy=10. With Alt the centre is (20,15) and the
    // radii are 10 and 5. Without Alt the centre is (10,10) and the radii are 20 and 10.
    const bool centred = Shift.Contains(ssAlt);
    const float dx = float(Pos.x() - FStartPos.x());
    const float dy = float(Pos.y() - FStartPos.y());
    const float cx = centred ? FStartPos.x() + dx / 2 : float(FStartPos.x());
    const float cy = centred ? FStartPos.y() + dy / 2 : float(FStartPos.y());
    const float scale = centred ? 0.5f : 1.0f;
    // Shift uses the drag length as the radius. Example: dx=20, dy=10 gives a radius of about
    // 22.4, or about 11.2 with Alt.
    if (Shift.Contains(ssShift))
        DrawCircle32(*Buffer(), colour, fill, cx, cy, std::sqrt(dx * dx + dy * dy) * scale, width, feather, antiAlias,
                     blend);
    else
        DrawEllipse32(*Buffer(), colour, fill, cx, cy, std::abs(dx) * scale, std::abs(dy) * scale, width, feather,
                      antiAlias, blend);
    // Reports the edit under the tool's caption.
    BitmapEditor()->Changed(GetCaption());
}

void koBitmapEditorToolCircle_Initialize()
{
    // A second call keeps the existing registration.
    if (CircleFactory) return;
    CircleFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolCircle::ClassInfo(),
                                                               QStringLiteral("circle"), QStringLiteral("shape"), 0);
}

void koBitmapEditorToolCircle_Finalize()
{
    // Unregisters by freeing the factory. Initialize may then run again.
    CircleFactory.reset();
}
