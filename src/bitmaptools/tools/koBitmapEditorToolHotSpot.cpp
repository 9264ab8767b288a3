#include "koBitmapEditorToolHotSpot.h"

#include "shell/koCursorService.h"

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
    // A click on the hot spot where it already is changes nothing, so it records nothing.
    if (Pos == BitmapEditor()->GetHotSpot()) return;
    BitmapEditor()->SetHotSpot(Pos);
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
