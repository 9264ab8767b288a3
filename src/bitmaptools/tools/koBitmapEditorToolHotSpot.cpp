#include "koBitmapEditorToolHotSpot.h"

#include "shell/koCursorService.h"

#include <algorithm>

namespace {

std::unique_ptr<TBitmapEditorToolFactory> HotSpotFactory;

} // namespace

const TBitmapEditorDescriptor TBitmapEditorToolHotSpot::Descriptor{
    .Caption = "HotSpot", .Glyph = "TOOL_HOTSPOT22", .GlyphIdent = "hotspot"};

bool TBitmapEditorToolHotSpot::GetCursor(TCursor& Cursor)
{
    Cursor = CursorService()->GetCursor(QStringLiteral("TOOL_HOTSPOT"), crDefault);
    return true;
}

void TBitmapEditorToolHotSpot::BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos,
                                           TToolActionResult& State)
{
    inherited::BeginAction(Buffer, Shift, Pos, State);
    ContinueAction(Shift, Pos, State);
}

void TBitmapEditorToolHotSpot::ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State)
{
    if (!Shift.Contains(ssLeft)) {
        State = tarCancel;
        return;
    }
    // The hot spot stays on the image: a click or drag beside it pins it to the nearest edge pixel
    // (a point outside has no meaning to the system, and the item keeps it in 16 unsigned bits).
    const QPoint size = BitmapEditor()->GetImageSize();
    if (size.x() <= 0 || size.y() <= 0) return;
    const QPoint spot(std::clamp(Pos.x(), 0, size.x() - 1), std::clamp(Pos.y(), 0, size.y() - 1));
    // A click on the hot spot where it already is changes nothing, so it records nothing.
    if (spot == BitmapEditor()->GetHotSpot()) return;
    BitmapEditor()->SetHotSpot(spot);
    BitmapEditor()->Changed(GetCaption());
}

void koBitmapEditorToolHotSpot_Initialize()
{
    if (HotSpotFactory) return;
    HotSpotFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolHotSpot::ClassInfo(), QStringLiteral("hotspot"),
                                                             QString(), 0);
}

void koBitmapEditorToolHotSpot_Finalize()
{
    HotSpotFactory.reset();
}
