/*
 * Implements copy, cut and paste for the bitmap editor. Copy chooses what to send to the
 * clipboard: the whole buffer, the floating pixels or a masked copy. Cut derives from copy: it
 * records the change, runs the copy and then clears what was copied, all inside one update. Paste
 * checks the clipboard picture against the editor's limits and the image size, both before and
 * after decoding, and only then floats it. The factories are held in a static vector that is
 * filled once and emptied by Finalize.
 */
#include "koBitmapEditorActionClip.h"

#include "koGraphics32Clipboard.h"

#include "bitmapeditor/koBitmapEditor.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/UpdateGuard.h"

#include <memory>
#include <vector>

namespace {

// The format values are, in order, the clipboard picture's width and height, then the image's
// width and height.
const char* const SClipPasteTooLarge = "The picture on the clipboard (%d x %d) is larger than the image (%d x %d).";

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> ClipFactories;

} // namespace

// --- TBitmapEditorActionClipCopy ---

const TBitmapEditorDescriptor TBitmapEditorActionClipCopy::Descriptor{
    .Caption = "Copy", .Hint = "Copies the selected area to the clipboard",
    .ShortCut = TShortCut(uint16_t(scCtrl | 'C')), .Glyph = "ACTION_COPY16", .GlyphIdent = "copy"};

void TBitmapEditorActionClipCopy::Execute(TBitmap32& Buffer)
{
    IBitmapEditor* editor = BitmapEditor();
    IBitmapEditorMask* mask = editor->GetMask();
    // Without a selection, the whole buffer is copied.
    if (!mask->GetHasMask()) {
        CopyBitmap32ToClipboard(Buffer);
        return;
    }
    // A floating selection with its own bitmap is copied as it stands, and the buffer is not read.
    if (IBitmapEditorFloatingSelection* floating = editor->GetFloatingSelection(); floating && floating->GetBitmap()) {
        CopyBitmap32ToClipboard(*floating->GetBitmap());
        return;
    }
    TBitmap32 selected;
    // Otherwise, the masked copy of the buffer is what goes to the clipboard.
    mask->MaskedCopy(Buffer, selected);
    CopyBitmap32ToClipboard(selected);
}

// --- TBitmapEditorActionClipCut ---

const TBitmapEditorDescriptor TBitmapEditorActionClipCut::Descriptor{
    .Caption = "Cut", .Hint = "Cuts the selected area to the clipboard", .ShortCut = TShortCut(uint16_t(scCtrl | 'X')),
    .Glyph = "ACTION_CUT16", .GlyphIdent = "cut"};

bool TBitmapEditorActionClipCut::GetEnabled()
{
    // Cut is offered only while a selection exists.
    return BitmapEditor()->GetMask()->GetHasMask();
}

void TBitmapEditorActionClipCut::Execute(TBitmap32& Buffer)
{
    IBitmapEditor* editor = BitmapEditor();
    // The outermost update drops floating pixels into the buffer, so the copy is the masked one.
    TUpdateGuard<IBitmapEditor> update(editor);
    // The change is recorded before the copy and the clear, inside the same update, so both form
    // one step.
    editor->Changed(GetCaption());
    inherited::Execute(Buffer);
    IBitmapEditorMask* mask = editor->GetMask();
    // Only the whole-buffer branch calls Buffer.Changed itself.
    if (mask->GetHasMask()) {
        mask->MaskedClear(Buffer, editor->GetColorTransparent());
    } else {
        Buffer.Clear(editor->GetColorTransparent());
        Buffer.Changed();
    }
}

// --- TBitmapEditorActionClipPaste ---

const TBitmapEditorDescriptor TBitmapEditorActionClipPaste::Descriptor{
    .Caption = "Paste", .Hint = "Paste a bitmap from the clipboard", .ShortCut = TShortCut(uint16_t(scCtrl | 'V')),
    .Glyph = "ACTION_PASTE16", .GlyphIdent = "paste"};

bool TBitmapEditorActionClipPaste::GetEnabled()
{
    return CanPasteBitmap32();
}

void TBitmapEditorActionClipPaste::Execute(TBitmap32&)
{
    IBitmapEditor* editor = BitmapEditor();
    // The pixels float over the image and cannot stick out of it: refused before anything changes, and
    // measured from the clipboard's header before they are decoded.
    const QPoint image = editor->GetImageSize();
    // The editor's general limits are checked first, then the picture's size against the image.
    auto checkSize = [&](int64_t width, int64_t height) {
        CheckIncomingPictureSize(editor, width, height, QStringLiteral("picture on the clipboard"));
        if (width > image.x() || height > image.y())
            throw Exception(Format(QString::fromLatin1(SClipPasteTooLarge), {width, height, image.x(), image.y()}));
    };
    int64_t width = 0, height = 0;
    // The header size is used only when the clipboard can report it, so an oversized picture can
    // be refused before it is decoded.
    if (ClipboardPictureSides(width, height)) checkSize(width, height);
    TBitmap32 pasted;
    // Nothing to float: the user's selection stays and no empty step is recorded.
    if (!PasteBitmap32FromClipboard(pasted) || pasted.Empty()) return;
    // The check runs again on the decoded size, which covers a clipboard that gave no header
    // sides.
    checkSize(pasted.Width(), pasted.Height());
    CheckIncomingPictureColors(editor, pasted);
    // The change is recorded and the bitmap floated at (0, 0) within one update, only after every
    // check has passed.
    TUpdateGuard<IBitmapEditor> update(editor);
    editor->Changed(GetCaption());
    editor->FloatBitmap(0, 0, pasted, true);
}

void koBitmapEditorActionClip_Initialize()
{
    // A repeated call registers nothing.
    if (!ClipFactories.empty()) return;
    ClipFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionClipCopy::ClassInfo(), QStringLiteral("clipboard"), QStringLiteral("copy"), 0, 0));
    ClipFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionClipCut::ClassInfo(), QStringLiteral("clipboard"), QStringLiteral("cut"), 1, 0));
    ClipFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionClipPaste::ClassInfo(), QStringLiteral("clipboard"), QStringLiteral("paste"), 2, 0));
}

// Pops the factories, destroying them in the reverse order of registration.
void koBitmapEditorActionClip_Finalize()
{
    while (!ClipFactories.empty()) ClipFactories.pop_back();
}
