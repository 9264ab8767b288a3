#include "koBitmapEditorToolZoom.h"

#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "shell/koCursorService.h"

#include <cmath>

namespace {

const char* const SZoom = "Zoom";

std::unique_ptr<TBitmapEditorToolFactory> ZoomFactory;

} // namespace

QString TBitmapEditorToolZoom::GetCaption()
{
    return QString::fromLatin1(SZoom);
}

TGlyphHandle TBitmapEditorToolZoom::GetGlyph(TGlyphSize, TGlyphState)
{
    return BitmapEditorGlyphService()->LoadGlyph(QStringLiteral("TOOL_ZOOM22"), QStringLiteral("zoom"), gsMedium,
                                                  gsNormal);
}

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
    if (Shift.Contains(ssLeft))
        editor->Zoom(std::abs(editor->GetMagnification()) * 2, Pos);
    else if (Shift.Contains(ssRight))
        editor->Zoom(std::abs(editor->GetMagnification()) / 2, Pos);
    else if (Shift.Contains(ssMiddle))
        editor->SetMagnification(0);
    State = tarDone;
}

void koBitmapEditorToolZoom_Initialize()
{
    if (ZoomFactory) return;
    ZoomFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolZoom::ClassInfo(), QStringLiteral("zoom"),
                                                             QString(), 0);
}

void koBitmapEditorToolZoom_Finalize()
{
    ZoomFactory.reset();
}
