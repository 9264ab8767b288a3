/*
 * Picks a colour at the pointer on the press and on every move while a button is held. It reads
 * from the current buffer, or with Alt from the composite the editor renders. The left button sets
 * the primary colour and the right button the secondary, and points outside the bitmap give 0.
 */
#include "koBitmapEditorToolDropper.h"

#include "shell/koCursorService.h"

namespace {

std::unique_ptr<TBitmapEditorToolFactory> DropperFactory;

// Pixels outside a bitmap read as its outer colour.
constexpr TColor32 OuterColor = 0;

TColor32 PixelOrOuter(const TBitmap32& Bitmap, const QPoint& Pos)
{
    // Both negative coordinates and coordinates at or past the width or height count as outside.
    if (Pos.x() < 0 || Pos.y() < 0 || Pos.x() >= Bitmap.Width() || Pos.y() >= Bitmap.Height()) return OuterColor;
    return Bitmap.Pixel(Pos.x(), Pos.y());
}

} // namespace

const TBitmapEditorDescriptor TBitmapEditorToolDropper::Descriptor{
    .Caption = "Dropper", .Glyph = "TOOL_DROPPER22", .GlyphIdent = "dropper"};

bool TBitmapEditorToolDropper::GetCursor(TCursor& Cursor)
{
    Cursor = CursorService()->GetCursor(QStringLiteral("TOOL_DROPPER"), crDefault);
    return true;
}

void TBitmapEditorToolDropper::BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos,
                                           TToolActionResult& State)
{
    inherited::BeginAction(Buffer, Shift, Pos, State);
    // The press point is picked as well, not only the moves that follow.
    ContinueAction(Shift, Pos, State);
}

void TBitmapEditorToolDropper::ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State)
{
    // Releasing both buttons ends the action.
    if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight)) {
        State = tarCancel;
        return;
    }
    IBitmapEditor* editor = BitmapEditor();
    TColor32 colour;
    if (Shift.Contains(ssAlt)) {
        // The composite is in image coordinates; a floating selection's positions are its own.
        QPoint at = Pos;
        // Buffer positions are offset by the floating selection's position so that they land on
        // the same composite pixel.
        if (IBitmapEditorFloatingSelection* floating = editor->GetFloatingSelection()) at += floating->GetPosition();
        TBitmap32 composite;
        // The composite is rendered anew for every pick.
        editor->SaveToBitmap32(composite, false);
        colour = PixelOrOuter(composite, at);
    } else {
        // Without a buffer nothing is picked and no colour changes.
        if (!Buffer()) return;
        colour = PixelOrOuter(*Buffer(), Pos);
    }
    // When both buttons are held, the left one wins.
    if (Shift.Contains(ssLeft))
        editor->SetColorPrimary(colour);
    else
        editor->SetColorSecondary(colour);
    State = tarContinue;
}

void koBitmapEditorToolDropper_Initialize()
{
    // A second call keeps the existing registration.
    if (DropperFactory) return;
    DropperFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolDropper::ClassInfo(), QStringLiteral("dropper"),
                                                             QString(), 0);
}

void koBitmapEditorToolDropper_Finalize()
{
    DropperFactory.reset();
}
