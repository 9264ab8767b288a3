/*
 * Makes an eraser from the pen tool by overriding only the cursor and the colour. Every stroke
 * then draws the editor's transparent colour, and a factory created and freed by the initialize
 * and finalize pair registers the tool.
 */
#include "koBitmapEditorToolEraser.h"

#include "shell/koCursorService.h"

#include <memory>

namespace {

std::unique_ptr<TBitmapEditorToolFactory> EraserFactory;

} // namespace

const TBitmapEditorDescriptor TBitmapEditorToolEraser::Descriptor{
    .Caption = "Eraser", .Glyph = "TOOL_ERASER22", .GlyphIdent = "erase"};

bool TBitmapEditorToolEraser::GetCursor(TCursor& Cursor)
{
    Cursor = CursorService()->GetCursor(QStringLiteral("TOOL_ERASER"), crDefault);
    return true;
}

// Both the shift state and the inversion are ignored, so either button erases the same way.
TColor32 TBitmapEditorToolEraser::ActiveColor(TShiftState, bool)
{
    return BitmapEditor()->GetColorTransparent();
}

void koBitmapEditorToolEraser_Initialize()
{
    if (EraserFactory) return;
    // A second call returns early, so only one factory is ever registered.
    EraserFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolEraser::ClassInfo(),
                                                               QStringLiteral("erase"), QString(), 0);
}

void koBitmapEditorToolEraser_Finalize()
{
    EraserFactory.reset();
}
