/*
 * Implements the Transform menu (flips, quarter turns, free rotation and a rotation benchmark) and
 * registers the two resize actions under the same group.
 * TCustomBitmapEditorActionTransform::Execute first asks its question about the pixels that would
 * change and checks the result size against the picture limits. It then works inside one float
 * lock, one editor update and a busy state. There it either transforms a floating selection
 * together with its mask, or runs Apply on every layer and resizes the image. Rotate uses one
 * affine transformation for both the result size and the pixels, resamples with a Lanczos table
 * except in previews, and reaches its dialog through FDialog only while Prompt runs.
 */
#include "koBitmapEditorActionTransform.h"

#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "bitmapeditor/koBitmapEditorLayerFile.h"
#include "bitmaptools/actions/koBitmapEditorActionResize.h"
#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"
#include "platform/AffineTransform.h"
#include "platform/Draw32.h"
#include "platform/Exceptions.h"
#include "platform/QuarterTurns.h"
#include "platform/Stipple32.h"
#include "pixels/Transformer.h"
#include "platform/UpdateGuard.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Owns the group and child factories between Initialize and Finalize; a non-empty list means
// registration has run.
std::vector<std::unique_ptr<TBitmapEditorActionFactory>> TransformFactories;

// Dest becomes the Rect part of Source, the rest of Dest 0.
TBitmap32 CopyPart(const TBitmap32& Source, const QRect& Rect, int Width, int Height)
{
    TBitmap32 part(Width, Height);
    // Source is drawn at minus the rect's corner, so the part's (0, 0) is Source's (10, 5) when
    // Rect starts at (10, 5); whatever falls outside Width x Height is cut off.
    CopyBitmap(part, -Rect.left(), -Rect.top(), Source);
    return part;
}

} // namespace

// --- TBitmapEditorActionGroupTransform ---

const TBitmapEditorDescriptor TBitmapEditorActionGroupTransform::Descriptor{
    .Caption = "Transform", .Hint = "Performs transformations on the bitmap", .Glyph = "ACTION_TRANSFORM16",
    .GlyphIdent = "transform"};

// --- TCustomBitmapEditorActionTransform ---

bool TCustomBitmapEditorActionTransform::Prompt(TBitmap32&)
{
    // The default asks nothing and always goes on; Rotate overrides it with its dialog.
    return true;
}

void TCustomBitmapEditorActionTransform::Execute(TBitmap32& Buffer)
{
    IBitmapEditor* editor = BitmapEditor();
    IBitmapEditorMask* mask = editor->GetMask();
    // The question comes before any change, so a cancelled prompt floats nothing and records no step.
    QSize subjectSize;
    {
        TBitmap32 selected;
        // The prompt and the size check see what would be transformed: the floating bitmap first,
        // else a masked copy of the buffer, else the whole buffer.
        TBitmap32* subject = &Buffer;
        IBitmapEditorFloatingSelection* floating = editor->GetFloatingSelection();
        if (floating && floating->GetBitmap()) {
            subject = floating->GetBitmap();
        } else if (mask->GetHasMask()) {
            mask->MaskedCopy(Buffer, selected);
            subject = &selected;
        }
        if (!Prompt(*subject)) return;
        // Only the size is kept; the masked copy is freed at the end of this block.
        subjectSize = QSize(subject->Width(), subject->Height());
    }
    // A whole picture takes the result's size, a selection's pixels and mask turn into two bitmaps of it:
    // one that would pass what a picture may hold is refused before anything runs.
    const bool whole = !(editor->GetFloatingSelection() && editor->GetFloatingSelection()->GetBitmap()) && !mask->GetHasMask();
    const QSize size = ResultSize(subjectSize.width(), subjectSize.height());
    // The whole-image check counts every layer, since each one is resized; an unchanged size needs
    // no check.
    if (whole && size != subjectSize)
        CheckPicturePixels(size.width(), size.height(), editor->GetLayers()->GetCount());
    if (!whole && size != subjectSize && 2 * PicturePixels(size.width(), size.height(), 1) > MaxLayerFilePixels)
        throw EInvalidGraphicOperation(
            QStringLiteral("The selection of %1 x %2 pixels would become %3 x %4 pixels, which with its mask would hold "
                           "more than the %5 pixels a picture may hold.")
                .arg(subjectSize.width())
                .arg(subjectSize.height())
                .arg(size.width())
                .arg(size.height())
                .arg(MaxLayerFilePixels));

    // Teardown runs in reverse order: EndUpdate(true) first, then UnlockFloat, so the update
    // closes while the float is still locked.
    editor->LockFloat();
    TFinally unlockFloat([editor] { editor->UnlockFloat(); });
    editor->BeginUpdate();
    TFinally endUpdate([editor] { editor->EndUpdate(true); });
    editor->Changed(GetCaption());

    IBitmapEditorFloatingSelection* floating = editor->GetFloatingSelection();
    // With no floating selection yet, one is floated by cutting; the mask test below picks the
    // branch.
    if (!floating) floating = editor->FloatSelection(faCutMove);
    if (mask->GetHasMask() && floating && floating->GetBitmap()) {
        // Taken before the mask is rewritten, so it still marks where the selection sits in the
        // image.
        const QRect bounds = mask->GetBounds(0);
        TBitmap32 pixels = *floating->GetBitmap();
        const int w0 = pixels.Width(), h0 = pixels.Height();
        int dx = 0, dy = 0;
        {
            editor->BeginBusy(QString());
            TFinally endBusy([editor] { editor->EndBusy(); });
            Apply(pixels);
            // The mask goes through the same transformation as the pixels, as the alpha of a bitmap.
            TBitmap32 maskBitmap;
            mask->MaskToAlpha(maskBitmap);
            // The mask's part under the selection is cut to the floating bitmap's original size,
            // so Apply turns it the same way as the pixels.
            TBitmap32 shape = CopyPart(maskBitmap, bounds, w0, h0);
            Apply(shape);
            maskBitmap.Clear(0);
            // This is half the change in size, truncated toward zero, plus the old bounds' corner:
            // a 40 x 20 selection at (100, 50) turned to 20 x 40 gives dx 10 + 100 = 110 and dy
            // -10 + 50 = 40.
            dx = (w0 - shape.Width()) / 2 + bounds.left();
            dy = (h0 - shape.Height()) / 2 + bounds.top();
            CopyBitmap(maskBitmap, 0, 0, shape);
            // The turned shape is placed at the corner of the cleared bitmap and replaces the
            // mask, so GetBounds then measures only the turned shape.
            mask->AlphaToMask(maskBitmap, moReplace);
            const QRect shaped = mask->GetBounds(0);
            // Where the turned mask covers less than the turned pixels, the pixels are cut to it;
            // std::max keeps an empty bounds from giving a negative size.
            if (shaped != QRect(0, 0, pixels.Width(), pixels.Height()))
                pixels = CopyPart(pixels, shaped, std::max(0, shaped.width()), std::max(0, shaped.height()));
        }
        if (dx != 0 || dy != 0) floating->SetOffset(floating->GetOffset() + QPoint(dx, dy));
        editor->FloatBitmap(0, 0, pixels, false);
    } else {
        editor->BeginBusy(QString());
        TFinally endBusy([editor] { editor->EndBusy(); });
        // Every layer turns with the current one: the image size follows the result, and a layer left as it
        // was would be cut to that size.
        IBitmapEditorLayers* layers = editor->GetLayers();
        const int count = layers->GetCount();
        // Buffer may be one of the layers' bitmaps; if none is, it is transformed on its own, so
        // it turns exactly once.
        bool bufferDone = false;
        for (int i = 0; i < count; ++i) {
            IBitmapEditorLayer* layer = layers->GetLayer(i);
            layer->BeginUpdate();
            // Each layer's update closes at the end of its own iteration, also when Apply raises.
            TFinally endLayer([layer] { layer->EndUpdate(); });
            Apply(layer->GetBitmap());
            bufferDone = bufferDone || &layer->GetBitmap() == &Buffer;
        }
        if (!bufferDone) Apply(Buffer);
    }
    // In the selection branch Buffer is untouched, so the image keeps its size; otherwise the
    // transformed buffer's size becomes the image size.
    editor->SetImageSize({Buffer.Width(), Buffer.Height()});
}

// --- Flips and quarter turns ---

const TBitmapEditorDescriptor TBitmapEditorActionFlipVertical::Descriptor{
    .Caption = "Flip vertical", .Hint = "Flips the bitmap or selected area vertically", .Glyph = "ACTION_FLIP_VER16",
    .GlyphIdent = "transform.flip.ver"};

void TBitmapEditorActionFlipVertical::DoApply(TBitmap32& Buffer, bool)
{
    FlipVert(Buffer);
    Buffer.Changed();
}

const TBitmapEditorDescriptor TBitmapEditorActionFlipHorizontal::Descriptor{
    .Caption = "Flip horizontal", .Hint = "Flips the bitmap or selected area horizontally",
    .Glyph = "ACTION_FLIP_HOR16", .GlyphIdent = "transform.flip.hor"};

void TBitmapEditorActionFlipHorizontal::DoApply(TBitmap32& Buffer, bool)
{
    FlipHorz(Buffer);
    Buffer.Changed();
}

const TBitmapEditorDescriptor TBitmapEditorActionRotate90CW::Descriptor{
    .Caption = "Rotate 90° clockwise", .Hint = "Rotates the bitmap or selected area 90° clockwise",
    .Glyph = "ACTION_ROTATE_90CW16", .GlyphIdent = "transform.rotate.90cw"};

void TBitmapEditorActionRotate90CW::DoApply(TBitmap32& Buffer, bool)
{
    // A quarter turn swaps width and height, and Execute then carries that change to the image
    // size.
    RotateClockwise(Buffer);
    Buffer.Changed();
}

const TBitmapEditorDescriptor TBitmapEditorActionRotate90CCW::Descriptor{
    .Caption = "Rotate 90° counter clockwise",
    .Hint = "Rotates the bitmap or selected area 90° counter clockwise", .Glyph = "ACTION_ROTATE_90CCW16",
    .GlyphIdent = "transform.rotate.90ccw"};

void TBitmapEditorActionRotate90CCW::DoApply(TBitmap32& Buffer, bool)
{
    RotateCounterClockwise(Buffer);
    Buffer.Changed();
}

// --- TBitmapEditorActionRotate ---

const TBitmapEditorDescriptor TBitmapEditorActionRotate::Descriptor{
    .Caption = "Rotate", .Hint = "Rotates the bitmap or selected area", .Glyph = "ACTION_ROTATE16",
    .GlyphIdent = "transform.rotate"};

bool TBitmapEditorActionRotate::WholeTurn(float Angle)
{
    // A damaged stored angle turns nothing rather than asking for a picture of no size.
    if (!std::isfinite(Angle)) return true;
    const double turns = double(Angle) / 360.0;
    // A value counts as whole within 1/3600 of a turn (0.1°) of a whole number of turns counted
    // toward zero: 0.05, 360.05 and -360.05 count as whole, while 0.2 and 45 do not.
    return std::abs(turns - std::trunc(turns)) < 1.0 / 3600;
}

namespace {

// The turned picture's bounds, and the rounded size that holds them.
QRectF TurnedBounds(TAffineTransformation& Transformation, int Width, int Height, float Angle)
{
    Transformation.SetSrcRect(QRectF(0, 0, Width, Height));
    Transformation.Rotate(Angle);
    return Transformation.GetTransformedBounds();
}

QSize TurnedSize(const QRectF& Bounds)
{
    // The allowance keeps a result of 50.0000001 pixels at 50.
    return {int(std::ceil(Bounds.width() - 0.00001)), int(std::ceil(Bounds.height() - 0.00001))};
}

} // namespace

QSize TBitmapEditorActionRotate::ResultSize(int Width, int Height) const
{
    // A whole turn keeps the size, so Execute runs no size check for it.
    if (WholeTurn(FAngle)) return {Width, Height};
    TAffineTransformation transformation;
    return TurnedSize(TurnedBounds(transformation, Width, Height, FAngle));
}

void TBitmapEditorActionRotate::Rotate(const TBitmap32& Source, TBitmap32& Dest, bool Preview, int TableSize,
                                       int ResultWidth, int ResultHeight)
{
    TAffineTransformation transformation;
    // The same transformation first measures the turned bounds and then, once translated, maps the
    // pixels.
    const QRectF bounds = TurnedBounds(transformation, Source.Width(), Source.Height(), FAngle);
    const double w = bounds.width(), h = bounds.height();
    const QSize turned = TurnedSize(bounds);
    // A positive result size is used as given; the benchmark passes the source size, so its frame
    // never grows.
    const int width = ResultWidth > 0 ? ResultWidth : turned.width();
    const int height = ResultHeight > 0 ? ResultHeight : turned.height();
    // Centres the bounds in the result: a 50 x 100 bounds starting at (-50, 0) in a 50 x 100
    // result moves by (50, 0).
    transformation.Translate((width - w) / 2 - bounds.left(), (height - h) / 2 - bounds.top());

    std::unique_ptr<TKernelTable> table;
    // Only a final apply builds a Lanczos table, with the quality clamped to 1..16 whatever was
    // stored; a preview passes no table.
    if (!Preview) table = std::make_unique<TKernelTable>(TLanczosKernel(std::clamp(FQuality, 1, 16)), TableSize);
    Dest.SetSize(width, height);
    TransformBitmap(Dest, Source, transformation, table.get());

    if (Preview) {
        // The preview draws where the source's four corners land, as a closed stippled outline
        // over the result.
        const double sw = Source.Width(), sh = Source.Height();
        std::vector<QPointF> outline;
        for (const QPointF& corner : {QPointF(0, 0), QPointF(sw, 0), QPointF(sw, sh), QPointF(0, sh)})
            outline.push_back(transformation.Transform(corner));
        DrawStippledPolylineAA(Dest, outline, true, {0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000});
    }
}

void TBitmapEditorActionRotate::DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview)
{
    // Rotate resizes Dest before reading Source, so the two must be separate bitmaps.
    ATELIER_ASSERT(&Source != &Dest);
    if (WholeTurn(FAngle)) {
        Dest.Assign(Source);
        return;
    }
    // A preview runs off the user-interface thread and must leave the editor alone.
    if (!Preview) BitmapEditor()->BeginBusy(QStringLiteral("Rotating..."));
    TFinally endBusy([this, Preview] {
        if (!Preview) BitmapEditor()->EndBusy();
    });
    // Uses a 256-entry kernel table; the two zeros let the turned bounds set the size.
    Rotate(Source, Dest, Preview, 256, 0, 0);
}

bool TBitmapEditorActionRotate::ShowPrompt(TBitmap32& Bitmap)
{
    // FDialog is set only while Prompt runs.
    return FDialog->Execute(Bitmap);
}

void TBitmapEditorActionRotate::ReadPromptValues()
{
    TTrackBars* rows = FDialog->TrackBars();
    // Row 0 is the angle and row 1 the quality, in the order Prompt adds them.
    FAngle = rows->Items(0)->Value.toFloat();
    const int quality = rows->Items(1)->Value.toInt();
    // A value above 16 is capped, and the capped value is written back so the row shows what will
    // be used; the lower bound is left to Rotate's clamp.
    FQuality = std::min(quality, 16);
    if (FQuality != quality) rows->Items(1)->Value = FQuality;
}

void TBitmapEditorActionRotate::DialogChange()
{
    // The values are read first, so the preview started below renders them.
    ReadPromptValues();
    if (FDialog->Options().Contains(pvoPreviewVisible))
        FDialog->StartPreview([this](TBitmap32& Source, TBitmap32& Dest) { PreviewTo(Source, Dest); });
}

bool TBitmapEditorActionRotate::Prompt(TBitmap32& Bitmap)
{
    auto dialog = std::make_unique<TFormPromptValueTrackbar>();
    FDialog = dialog.get();
    // forget is made after the dialog and destroyed before it, so FDialog is null before the
    // dialog is freed.
    TFinally forget([this] { FDialog = nullptr; });
    dialog->setWindowTitle(GetCaption());
    dialog->SetOptions(dialog->Options() - TPromptValueOptions{pvoHeader});

    TTrackBarItem* angle = dialog->TrackBars()->Add();
    angle->MinValue = -360;
    angle->MaxValue = 360;
    angle->Step = 0.1;
    angle->DefaultValue = 0;
    angle->Value = FAngle;
    angle->LabelCaption = QString::fromUtf8("Angle: <pos>°");
    angle->LabelMin = QStringLiteral("-360");
    angle->LabelMax = QStringLiteral("360");

    TTrackBarItem* quality = dialog->TrackBars()->Add();
    quality->MinValue = 1;
    quality->MaxValue = 16;
    quality->Step = 1;
    quality->DefaultValue = 4;
    // A stored quality below 1 shows as 1, the row's minimum.
    quality->Value = std::max(FQuality, 1);
    quality->LabelCaption = QStringLiteral("Quality: <pos>");
    quality->LabelMin = QStringLiteral("Low");
    quality->LabelMax = QStringLiteral("Extreme");

    dialog->OnChange = [this](TFormPromptValueTrackbar*) { DialogChange(); };
    // Switching preview on restarts it with the current values; switching it off starts nothing.
    dialog->OnPreviewChange = [this](TFormPromptValueTrackbar*) {
        if (FDialog->Options().Contains(pvoPreviewVisible)) DialogChange();
    };
    const bool confirmed = ShowPrompt(Bitmap);
    // The values shown are kept also when the prompt is cancelled.
    dialog->WaitForPreview(true);
    // Read only after the wait, since a preview started in DialogChange works on this action.
    ReadPromptValues();
    // A whole turn changes no pixel: like a cancel it floats nothing and records nothing.
    return confirmed && !WholeTurn(FAngle);
}

// --- TBitmapEditorActionRotateBenchmark ---

const TBitmapEditorDescriptor TBitmapEditorActionRotateBenchmark::Descriptor{
    .Caption = "Benchmark rotate quality", .Hint = "Measures the quality of the rotate algorithm",
    .Glyph = "ACTION_ROTATE16", .GlyphIdent = "transform.rotate"};

void TBitmapEditorActionRotateBenchmark::DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview)
{
    ATELIER_ASSERT(&Source != &Dest);
    if (WholeTurn(Angle())) {
        Dest.Assign(Source);
        return;
    }
    // The 36 turns by Angle add up, so at 10° they make 360°.
    FIterations = 36;
    if (!Preview) BitmapEditor()->BeginBusy(QStringLiteral("Benchmarking..."));
    TFinally endBusy([this, Preview] {
        if (!Preview) BitmapEditor()->EndBusy();
    });
    TBitmap32 work = Source;
    TBitmap32 next;
    for (int i = 0; i < FIterations; ++i) {
        // Every pass is a full-quality pass with a 1024-entry table, even in a preview, and the
        // frame stays at the source size, so corners turned outside it are cut off on each pass.
        Rotate(work, next, false, 1024, Source.Width(), Source.Height());
        std::swap(work, next);
    }
    Dest.Assign(work);
}

// --- Registration ---

void koBitmapEditorActionTransform_Initialize()
{
    // Registration runs once; a second call adds nothing.
    if (!TransformFactories.empty()) return;
    const QString parent = QStringLiteral("transform");
    auto child = [&](TBitmapEditorActionClass Class, const char* ID, int Order) {
        TransformFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(parent, Class, QString(),
                                                                         QString::fromLatin1(ID), Order, 0));
    };
    TransformFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionGroupTransform::ClassInfo(), QStringLiteral("filter"), parent, 0, 0));
    // Resize and Resize Canvas are placed under this group, both with order 0.
    child(TBitmapEditorActionResize::ClassInfo(), "transform.resize", 0);
    child(TBitmapEditorActionResizeCanvas::ClassInfo(), "transform.size", 0);
    child(TBitmapEditorActionFlipVertical::ClassInfo(), "transform.flip.ver", 16);
    child(TBitmapEditorActionFlipHorizontal::ClassInfo(), "transform.flip.hor", 17);
    child(TBitmapEditorActionRotate90CW::ClassInfo(), "transform.rotate.90cw", 32);
    child(TBitmapEditorActionRotate90CCW::ClassInfo(), "transform.rotate.90ccw", 33);
    child(TBitmapEditorActionRotate::ClassInfo(), "transform.rotate", 34);
    child(TBitmapEditorActionRotateBenchmark::ClassInfo(), "transform.rotate.benchmark", 35);
}

// Factories are destroyed from the back, so the children go first and the group last.
void koBitmapEditorActionTransform_Finalize()
{
    while (!TransformFactories.empty()) TransformFactories.pop_back();
}
