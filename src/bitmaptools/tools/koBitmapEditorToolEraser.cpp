#include "koBitmapEditorToolEraser.h"

#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "shell/koCursorService.h"

#include <memory>

namespace {

const char* const SEraser = "Eraser";

std::unique_ptr<TBitmapEditorToolFactory> EraserFactory;

} // namespace

QString TBitmapEditorToolEraser::GetCaption()
{
    return QString::fromLatin1(SEraser);
}

TGlyphHandle TBitmapEditorToolEraser::GetGlyph(TGlyphSize, TGlyphState)
{
    return BitmapEditorGlyphService()->LoadGlyph(QStringLiteral("TOOL_ERASER22"), QStringLiteral("erase"),
                                                  gsMedium, gsNormal);
}

bool TBitmapEditorToolEraser::GetCursor(TCursor& Cursor)
{
    Cursor = CursorService()->GetCursor(QStringLiteral("TOOL_ERASER"), crDefault);
    return true;
}

TColor32 TBitmapEditorToolEraser::ActiveColor(TShiftState, bool)
{
    return BitmapEditor()->GetColorTransparent();
}

void koBitmapEditorToolEraser_Initialize()
{
    if (EraserFactory) return;
    EraserFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolEraser::ClassInfo(),
                                                               QStringLiteral("erase"), QString(), 0);
}

void koBitmapEditorToolEraser_Finalize()
{
    EraserFactory.reset();
}
