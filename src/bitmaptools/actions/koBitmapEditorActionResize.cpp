/*
 * Implements Resize, which resamples the image to a new size, and Resize Canvas, which changes the
 * image size and places the existing pixels by an alignment. Each Execute builds a dialog with a
 * size frame and holds both in FDialog and FResizePrompt only while ShowPrompt runs. It then reads
 * back the chosen values and returns if the size is unchanged. Otherwise it checks the size
 * against the limits and changes the image inside one editor update and busy state. Resize hands
 * each layer's bitmap, or the buffer when there are no layers, to Apply. DoApplyTo resamples with
 * the kernel that CreateResamplerKernel picks.
 */
#include "koBitmapEditorActionResize.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "bitmapeditor/koBitmapEditorLayerFile.h"
#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "bitmaptools/prompts/koBitmapEditorPromptResizeCanvas.h"
#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "pixels/Resampler.h"
#include "platform/UpdateGuard.h"

#include <QLayout>

namespace {

// Ctrl and Alt with the key in the low byte.
constexpr uint16_t CtrlAlt = 0x4000 | 0x8000;

// A prompt without header or preview holding Frame at the top of its container.
std::unique_ptr<TFormPromptValueTrackbar> ResizeDialog(const QString& Caption)
{
    auto dialog = std::make_unique<TFormPromptValueTrackbar>();
    dialog->setWindowTitle(Caption);
    // Removes only the header and preview options from the dialog's defaults and keeps the rest.
    dialog->SetOptions(dialog->Options() - TPromptValueOptions{pvoHeader, pvoAllowPreview});
    return dialog;
}

// A size the editor cannot hold, in one bitmap or in all its layers, is refused before anything changes.
void CheckSize(IBitmapEditor* Editor, int Width, int Height)
{
    // The product is taken in 64 bits because 50000 x 50000 = 2.5e9 would overflow a 32-bit int.
    if (int64_t(Width) * Height > MaxBitmapPixels)
        throw EInvalidGraphicOperation(
            QStringLiteral("A bitmap of %1 x %2 pixels is too large.").arg(Width).arg(Height));
    // The size is then checked against the current layer count and the incoming-picture limits.
    // All of these checks run before the editor is touched.
    CheckPicturePixels(Width, Height, Editor->GetLayers()->GetCount());
    CheckIncomingPictureSize(Editor, Width, Height, QStringLiteral("picture"));
}

void Place(TFormPromptValueTrackbar& Dialog, TFrameCustomResizePrompt* Frame)
{
    QWidget* container = Dialog.Container();
    // The frame is reparented into the container. It is added to the container's layout only when
    // the container has one.
    Frame->setParent(container);
    if (QLayout* layout = container->layout()) layout->addWidget(Frame);
    Frame->show();
    // The prompt opens with the caret in the width, so the new size can be typed at once.
    Frame->EditWidth()->setFocus();
}

} // namespace

std::unique_ptr<TCustomKernel> CreateResamplerKernel(TBitmapResampler Resampler)
{
    switch (Resampler) {
    case brBox: return std::make_unique<TBoxKernel>();
    case brLinear: return std::make_unique<TLinearKernel>();
    case brCosine: return std::make_unique<TCosineKernel>();
    case brSpline: return std::make_unique<TSplineKernel>();
    case brMitchell: return std::make_unique<TMitchellKernel>();
    case brCubic: return std::make_unique<TCubicKernel>();
    case brHermite: return std::make_unique<THermiteKernel>();
    case brLanczos: return std::make_unique<TLanczosKernel>();
    case brGaussian: return std::make_unique<TGaussianKernel>();
    case brBlackman: return std::make_unique<TBlackmanKernel>();
    case brHann: return std::make_unique<THannKernel>();
    case brHamming: return std::make_unique<THammingKernel>();
    case brSinsh: return std::make_unique<TSinshKernel>();
    }
    // A value outside the listed cases falls back to the box kernel.
    return std::make_unique<TBoxKernel>();
}

// --- TBitmapEditorActionResize ---

const TBitmapEditorDescriptor TBitmapEditorActionResize::Descriptor{
    .Caption = "Resize", .Hint = "Resize the bitmap", .ShortCut = TShortCut(uint16_t(CtrlAlt | 'I')),
    .Glyph = "ACTION_RESIZE16", .GlyphIdent = "transform.resize"};

bool TBitmapEditorActionResize::ShowPrompt(TBitmap32& Buffer)
{
    // FDialog is set only inside Execute, so ShowPrompt can run only from there.
    return FDialog->Execute(Buffer);
}

void TBitmapEditorActionResize::Execute(TBitmap32& Buffer)
{
    IBitmapEditor* editor = BitmapEditor();
    // The prompt starts at the current image size with the aspect locked. FResampler is not reset,
    // so the last chosen resampler is offered again.
    const QPoint size = editor->GetImageSize();
    FWidth = size.x();
    FHeight = size.y();
    FLockAspect = true;
    {
        auto dialog = ResizeDialog(QStringLiteral("Resize"));
        auto* frame = new TFrameResizePrompt(dialog.get());
        Place(*dialog, frame);
        frame->SetOriginalImageWidth(size.x());
        frame->SetOriginalImageHeight(size.y());
        frame->SetImageWidth(FWidth);
        frame->SetImageHeight(FHeight);
        frame->SetLockAspect(FLockAspect);
        frame->SetResampler(FResampler);
        FDialog = dialog.get();
        FResizePrompt = frame;
        // Clears both pointers whenever the block is left, whether on cancel, on an exception or
        // normally, so they never point past the dialog's lifetime.
        TFinally forget([this] {
            FDialog = nullptr;
            FResizePrompt = nullptr;
        });
        // Cancelling returns before any value is taken or anything changes.
        if (!ShowPrompt(Buffer)) return;
        FWidth = frame->ImageWidth();
        FHeight = frame->ImageHeight();
        FLockAspect = frame->LockAspect();
        FResampler = frame->Resampler();
    }
    // The same size would resample nothing: OK on an untouched prompt is no edit.
    if (FWidth == size.x() && FHeight == size.y()) return;
    CheckSize(editor, FWidth, FHeight);

    // The update is ended by TFinally, so it closes even when resampling raises. The change
    // "Resize" is recorded inside the update, before any pixel moves.
    editor->BeginUpdate();
    TFinally endUpdate([editor] { editor->EndUpdate(true); });
    editor->Changed(QStringLiteral("Resize"));
    editor->BeginBusy(QStringLiteral("Resampling..."));
    TFinally endBusy([editor] { editor->EndBusy(); });
    IBitmapEditorLayers* layers = editor->GetLayers();
    const int count = layers->GetCount();
    // An editor without layers resamples the buffer itself. Otherwise each layer is resampled
    // inside its own BeginUpdate/EndUpdate, with progress reported as i of count.
    if (count == 0) {
        Apply(Buffer);
    } else {
        for (int i = 0; i < count; ++i) {
            editor->Progress(Format(QStringLiteral("Resampling layer %u..."), {i, i, count}), i, count);
            IBitmapEditorLayer* layer = layers->GetLayer(i);
            layer->BeginUpdate();
            TFinally endLayer([layer] { layer->EndUpdate(); });
            Apply(layer->GetBitmap());
        }
    }
    // The image size is set only after every layer has been resampled.
    editor->SetImageSize({FWidth, FHeight});
}

void TBitmapEditorActionResize::DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool)
{
    // Dest is resized before Source is read, so the two must be different bitmaps.
    ATELIER_ASSERT(&Source != &Dest);
    // An unchanged size needs no resampling, so the source is just copied.
    if (FWidth == Source.Width() && FHeight == Source.Height()) {
        Dest.Assign(Source);
        return;
    }
    Dest.SetSize(FWidth, FHeight);
    // The kernel is a temporary that lives until ResampleBitmap returns.
    ResampleBitmap(Dest, Source, *CreateResamplerKernel(FResampler));
}

// --- TBitmapEditorActionResizeCanvas ---

const TBitmapEditorDescriptor TBitmapEditorActionResizeCanvas::Descriptor{
    .Caption = "Resize Canvas", .Hint = "Resize the canvas", .ShortCut = TShortCut(uint16_t(CtrlAlt | 'C')),
    .Glyph = "ACTION_RESIZE_CANVAS16", .GlyphIdent = "transform.size"};

bool TBitmapEditorActionResizeCanvas::ShowPrompt(TBitmap32& Buffer)
{
    return FDialog->Execute(Buffer);
}

// Unlike Resize, every run starts from the current size, with the aspect locked and the alignment
// centred.
void TBitmapEditorActionResizeCanvas::Execute(TBitmap32& Buffer)
{
    IBitmapEditor* editor = BitmapEditor();
    const QPoint size = editor->GetImageSize();
    {
        auto dialog = ResizeDialog(QStringLiteral("Resize Canvas"));
        auto* frame = new TFrameResizeCanvasPrompt(dialog.get());
        Place(*dialog, frame);
        frame->SetOriginalImageWidth(size.x());
        frame->SetOriginalImageHeight(size.y());
        frame->SetImageWidth(size.x());
        frame->SetImageHeight(size.y());
        frame->SetLockAspect(true);
        frame->SetResizeAlignment(raCenter);
        FDialog = dialog.get();
        FResizePrompt = frame;
        TFinally forget([this] {
            FDialog = nullptr;
            FResizePrompt = nullptr;
        });
        if (!ShowPrompt(Buffer)) return;
        FWidth = frame->ImageWidth();
        FHeight = frame->ImageHeight();
        FLockAspect = frame->LockAspect();
        FAlignment = frame->ResizeAlignment();
    }
    // An unchanged size is no edit, so nothing is recorded.
    if (FWidth == size.x() && FHeight == size.y()) return;
    CheckSize(editor, FWidth, FHeight);

    editor->BeginUpdate();
    TFinally endUpdate([editor] { editor->EndUpdate(true); });
    editor->Changed(QStringLiteral("Resize Canvas"));
    editor->BeginBusy(QStringLiteral("Resizing..."));
    TFinally endBusy([editor] { editor->EndBusy(); });
    // The editor resizes the image itself, with offsets 0, 0 and the chosen alignment. The buffer
    // is marked changed afterwards.
    editor->ResizeImage(FWidth, FHeight, 0, 0, FAlignment);
    Buffer.Changed();
}
