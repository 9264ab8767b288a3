/*
 * Implements the zoom tool: each press changes the editor's magnification and finishes at once, so
 * no drag follows. The cursor comes from the cursor service, with the default cursor as its
 * fallback. The factory is created once by Initialize and released by Finalize.
 */
#include "koBitmapEditorToolZoom.h"

#include "shell/koCursorService.h"

#include <cmath>

namespace {

std::unique_ptr<TBitmapEditorToolFactory> ZoomFactory;

} // namespace

const TBitmapEditorDescriptor TBitmapEditorToolZoom::Descriptor{
    .Caption = "Zoom", .Glyph = "TOOL_ZOOM22", .GlyphIdent = "zoom"};

bool TBitmapEditorToolZoom::GetCursor(TCursor& Cursor)
{
    Cursor = CursorService()->GetCursor(QStringLiteral("TOOL_ZOOM"), crDefault);
    return true;
}

void TBitmapEditorToolZoom::BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos,
                                        TToolActionResult& State)
{
    inherited::BeginAction(Buffer, Shift, Pos, State);
    IBitmapEditor* editor = BitmapEditor();
    // The absolute magnification is doubled or halved around the press, so -4 and 4 both become 8
    // on a left press and 2 on a right one. A middle press sets the magnification to 0.
    if (Shift.Contains(ssLeft))
        editor->Zoom(std::abs(editor->GetMagnification()) * 2, Pos);
    else if (Shift.Contains(ssRight))
        editor->Zoom(std::abs(editor->GetMagnification()) / 2, Pos);
    else if (Shift.Contains(ssMiddle))
        editor->SetMagnification(0);
    // A press with none of the three buttons still ends as done, without zooming.
    State = tarDone;
}

void koBitmapEditorToolZoom_Initialize()
{
    // Repeated calls keep the first factory.
    if (ZoomFactory) return;
    ZoomFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolZoom::ClassInfo(), QStringLiteral("zoom"),
                                                             QString(), 0);
}

void koBitmapEditorToolZoom_Finalize()
{
    ZoomFactory.reset();
}
