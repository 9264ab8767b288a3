/*
 * Provides four prompting blur filters (Gaussian, selective Gaussian, box and drop shadow) and the
 * pixel helpers the drop shadow uses. For each action, Execute fills in a default for a zero field
 * and hands over to the base class. SetupPrompt adds trackbar rows, and ReadValues reads them back
 * by index into the fields. DoApplyTo then either filters a tile around the visible preview or
 * filters the whole source into Dest, and Apply wraps the final run in the editor's busy state.
 * The factories live in one static vector that Initialize fills once and Finalize empties.
 */
#include "koBitmapEditorActionBlur.h"

#include "bitmaptools/prompts/koBitmapEditorPromptColor.h"
#include "pixels/koGraphics32Blur.h"
#include "platform/Graphics.h"
#include "platform/PixelCombine.h"

#include <QLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The busy message for the final run of the three blurs; the drop shadow passes an empty message
// instead.
const char* const SApplyingBlur = "Applying blur...";

// Owns the registered factories. Initialize fills it only while it is empty, so a second call adds
// nothing.
std::vector<std::unique_ptr<TBitmapEditorActionFactory>> BlurFactories;

// Appends one trackbar row. Each ReadValues reads its rows back by index, so the order of the
// AddRow calls in SetupPrompt fixes which index is which value.
TTrackBarItem* AddRow(TFormPromptValueTrackbar* Dialog, QVariant Min, QVariant Max, QVariant Step, QVariant Default,
                      QVariant Value, const char* Caption, const QString& LabelMin = {}, const QString& LabelMax = {})
{
    TTrackBarItem* row = Dialog->TrackBars()->Add();
    row->MinValue = Min;
    row->MaxValue = Max;
    row->Step = Step;
    row->DefaultValue = Default;
    row->Value = Value;
    row->LabelCaption = QString::fromUtf8(Caption);
    row->LabelMin = LabelMin;
    row->LabelMax = LabelMax;
    return row;
}

// Busy over the whole of the final run; previews run elsewhere and must not touch the editor.
template <class TRun>
void Busy(IBitmapEditor* Editor, const QString& Message, TRun Run)
{
    Editor->BeginBusy(Message);
    // EndBusy runs on both the normal and the throwing path, and the rethrow hands the original
    // exception on to the caller.
    try {
        Run();
    } catch (...) {
        Editor->EndBusy();
        throw;
    }
    Editor->EndBusy();
}

// The visible part of the preview plus Margin, filtered by Filter(tile, result) and drawn back; the
// margin gives the kernel the pixels it reaches beyond the view. It stops at the image's edges, so the
// filter treats them as it does on the whole image.
template <class TFilter>
void PreviewTile(TFormPromptValueTrackbar* Dialog, int Margin, TFilter Filter)
{
    const QRect view = Dialog->PreviewViewPort();
    const TBitmap32* source = Dialog->SourceBuffer();
    const int width = source ? source->Width() : 0, height = source ? source->Height() : 0;
    // Each side takes Margin but never more than the pixels between the view and that image edge.
    // Example: with view.left() 3 and Margin 8 the left margin is 3, and a view whose right() is
    // width - 1 gets 0 on the right. With no source buffer, width and height are 0, so the
    // negative right and bottom values clamp to 0.
    const QMargins margins(std::clamp(view.left(), 0, Margin), std::clamp(view.top(), 0, Margin),
                           std::clamp(width - 1 - view.right(), 0, Margin),
                           std::clamp(height - 1 - view.bottom(), 0, Margin));
    TBitmap32 tile;
    Dialog->CreatePreviewTile(tile, margins);
    TBitmap32 result;
    Filter(tile, result);
    Dialog->DrawPreviewTile(result, margins);
}

int MarginOf(float Radius)
{
    // Twice the radius, rounded up and capped at 1000. Example: radius 2.3 gives 4.6, so the
    // margin is 5. A negative radius gives 0.
    return int(std::ceil(std::clamp(2.0f * Radius, 0.0f, 1000.0f)));
}

} // namespace

void RollBitmap(TBitmap32& Bitmap, int DeltaX, int DeltaY, TColor32 Fill)
{
    const int width = Bitmap.Width(), height = Bitmap.Height();
    // A zero shift returns before Changed, so the bitmap reports no change.
    if (DeltaX == 0 && DeltaY == 0) return;
    // The source row is copied out first because, with DeltaY 0, the source row is the destination
    // row, and a horizontal shift would overwrite pixels before they are read.
    std::vector<TColor32> row(size_t(std::max(width, 0)));
    // Rows are visited in the order that reads each one before it is overwritten.
    const int first = DeltaY > 0 ? height - 1 : 0, last = DeltaY > 0 ? -1 : height, step = DeltaY > 0 ? -1 : 1;
    for (int y = first; y != last; y += step) {
        // Example: with DeltaY 2, row 5 takes row 3. Rows run from the bottom up, so row 3 still
        // holds its old pixels at that point.
        const int from = y - DeltaY;
        TColor32* dst = Bitmap.ScanLine(y);
        // These are the rows uncovered by the shift, for example the top DeltaY rows when moving
        // down; they take Fill.
        if (from < 0 || from >= height) {
            std::fill(dst, dst + width, Fill);
            continue;
        }
        std::memcpy(row.data(), Bitmap.ScanLine(from), size_t(width) * sizeof(TColor32));
        for (int x = 0; x < width; ++x) {
            // Example: with DeltaX 3, pixels 0 to 2 have no source and take Fill, and pixel x
            // takes old pixel x - 3.
            const int sx = x - DeltaX;
            dst[x] = sx >= 0 && sx < width ? row[size_t(sx)] : Fill;
        }
    }
    Bitmap.Changed();
}

void TintBitmap(const TBitmap32& Source, TBitmap32& Target, TColor32 Color, int Opacity)
{
    const int width = Source.Width(), height = Source.Height();
    // Target may be Source itself: each pixel is read before the same index is written, so an
    // in-place tint works.
    if (&Target != &Source) Target.SetSize(width, height);
    // The tint's own alpha is dropped; the output alpha comes only from Source and Opacity.
    const TColor32 rgb = Color & 0x00FFFFFF;
    Opacity = std::clamp(Opacity, 0, 255);
    for (int y = 0; y < height; ++y) {
        const TColor32* src = Source.ScanLine(y);
        TColor32* dst = Target.ScanLine(y);
        // At zero opacity the colour channels are cleared as well, not just the alpha.
        if (Opacity == 0) {
            std::fill(dst, dst + width, TColor32(0));
        } else if (Opacity == 255) {
            for (int x = 0; x < width; ++x) dst[x] = (src[x] & 0xFF000000) | rgb;
        } else {
            // Example: Opacity 128 on alpha 255 gives 128, and on alpha 100 gives 12800 / 255 =
            // 50. The largest product, 255 × 255, fits easily in TColor32.
            for (int x = 0; x < width; ++x) dst[x] = (TColor32(Opacity) * (src[x] >> 24) / 255) << 24 | rgb;
        }
    }
    Target.Changed();
}

// --- Gaussian ---

TBitmapEditorActionGaussianBlur::TBitmapEditorActionGaussianBlur(IBitmapEditor* ABitmapEditor)
    : TBitmapEditorPromptingAction(ABitmapEditor)
{
}

const TBitmapEditorDescriptor TBitmapEditorActionGaussianBlur::Descriptor{
    .Caption = "Gaussian blur", .Hint = "Blurs the bitmap with a Gaussian kernel", .Glyph = "ACTION_FILTER_BLURGAUSS16",
    .GlyphIdent = "blur.gaussian"};

void TBitmapEditorActionGaussianBlur::Execute(TBitmap32& Buffer)
{
    // A zero radius becomes 2 before the prompt opens, and Sigma is derived here so both rows
    // start out agreeing.
    if (FRadius == 0) FRadius = 2;
    Sigma = FRadius * GaussianFWHMToSigma;
    inherited::Execute(Buffer);
}

void TBitmapEditorActionGaussianBlur::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    const double k = GaussianFWHMToSigma;
    // Row 0 is the radius and row 1 shows the same value in sigma units; ReadValues relies on
    // these two indexes.
    AddRow(Dialog(), 0.1, 100.0, 0.1, 2.0, double(FRadius), "Radius: <pos>", QStringLiteral("0"), QStringLiteral("100"));
    AddRow(Dialog(), 0.1 * k, 20.0 * k, 0.05 * k, 2.0 * k, double(FRadius) * k, "Sigma (\u03C3): <pos>",
           QStringLiteral("0"), QString::number(std::lrint(20.0 * k)));
}

void TBitmapEditorActionGaussianBlur::ReadValues()
{
    TTrackBars* rows = Dialog()->TrackBars();
    TTrackBarItem* changed = Dialog()->ChangedTrackbar();
    const float radius = rows->Items(0)->Value.toFloat();
    const float sigma = rows->Items(1)->Value.toFloat();
    // Without a changed row (values set from outside) the row that differs from the fields wins.
    const bool sigmaWins = changed ? changed == rows->Items(1) : radius == FRadius && sigma != Sigma;
    if (sigmaWins) {
        Sigma = sigma;
        // Radius is derived back from sigma and written to row 0, so the two rows show one value
        // again.
        FRadius = Sigma / GaussianFWHMToSigma;
        rows->Items(0)->Value = double(FRadius);
    } else {
        FRadius = radius;
        Sigma = FRadius * GaussianFWHMToSigma;
        rows->Items(1)->Value = double(Sigma);
    }
    inherited::ReadValues();
}

void TBitmapEditorActionGaussianBlur::Apply(TBitmap32& Buffer)
{
    // Busy spans the whole inherited apply, including any exception it throws.
    Busy(BitmapEditor(), QString::fromLatin1(SApplyingBlur), [&] { inherited::Apply(Buffer); });
}

void TBitmapEditorActionGaussianBlur::DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview)
{
    // Sigma is copied so the preview filter works on a value that cannot change under it.
    const float sigma = Sigma;
    if (Preview && Dialog()) {
        // The margin comes from the radius, not from sigma: MarginOf reaches twice the radius
        // beyond the view.
        PreviewTile(Dialog(), MarginOf(FRadius), [sigma](TBitmap32& Tile, TBitmap32& Result) {
            GaussianBlur32(Tile, Result, sigma);
        });
        return;
    }
    // Dest takes the source's size before the blur writes into it.
    Dest.SetSize(Source.Width(), Source.Height());
    GaussianBlur32(Source, Dest, sigma);
    Dest.Changed();
}

// --- Selective ---

const TBitmapEditorDescriptor TBitmapEditorActionSelectiveBlur::Descriptor{
    .Caption = "Selective blur", .Hint = "Selectively blurs the bitmap", .Glyph = "ACTION_FILTER_BLURSELECT16",
    .GlyphIdent = "blur.selective"};

void TBitmapEditorActionSelectiveBlur::Execute(TBitmap32& Buffer)
{
    // Zero fields become radius 2 and threshold 5 before the prompt shows them.
    if (FRadius == 0) FRadius = 2;
    if (FDelta == 0) FDelta = 5;
    inherited::Execute(Buffer);
}

void TBitmapEditorActionSelectiveBlur::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    AddRow(Dialog(), 0.1, 50.0, 0.1, 10.0, double(FRadius), "Radius: <pos>", QStringLiteral("0"), QStringLiteral("50"));
    AddRow(Dialog(), 1, 256, 1, 5, FDelta, "Threshold: <pos>", QStringLiteral("1"), QStringLiteral("256"));
}

void TBitmapEditorActionSelectiveBlur::ReadValues()
{
    TTrackBars* rows = Dialog()->TrackBars();
    // Both values are clamped to their row ranges and written back, so the rows show what will be
    // applied.
    FRadius = std::clamp(rows->Items(0)->Value.toFloat(), 0.1f, 50.0f);
    FDelta = std::clamp(rows->Items(1)->Value.toInt(), 1, 256);
    rows->Items(0)->Value = double(FRadius);
    rows->Items(1)->Value = FDelta;
    inherited::ReadValues();
}

void TBitmapEditorActionSelectiveBlur::Apply(TBitmap32& Buffer)
{
    Busy(BitmapEditor(), QString::fromLatin1(SApplyingBlur), [&] { inherited::Apply(Buffer); });
}

void TBitmapEditorActionSelectiveBlur::DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview)
{
    // Copies taken for the preview filter. Note that SelectiveGaussianBlur32 takes the threshold
    // before the radius.
    const float radius = FRadius;
    const int delta = FDelta;
    if (Preview && Dialog()) {
        PreviewTile(Dialog(), MarginOf(radius), [radius, delta](TBitmap32& Tile, TBitmap32& Result) {
            SelectiveGaussianBlur32(Tile, Result, delta, radius);
        });
        return;
    }
    Dest.SetSize(Source.Width(), Source.Height());
    SelectiveGaussianBlur32(Source, Dest, delta, radius);
    Dest.Changed();
}

// --- Box ---

const TBitmapEditorDescriptor TBitmapEditorActionBoxBlur::Descriptor{
    .Caption = "Box blur", .Hint = "Blurs the bitmap with a box filter", .Glyph = "ACTION_FILTER_BLURBOX16",
    .GlyphIdent = "blur.box"};

void TBitmapEditorActionBoxBlur::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    // Radius starts with a minimum of 3, but ReadValues moves that minimum to the iteration count.
    // The returned row pointers are kept in FItemRadius and FItemIterations.
    FItemRadius = AddRow(Dialog(), 3, 100, 1, 1, FRadius, "Radius: <pos>", QStringLiteral("3"), QStringLiteral("100"));
    FItemIterations =
        AddRow(Dialog(), 1, 10, 1, 3, FIterations, "Iterations: <pos>", QStringLiteral("1"), QStringLiteral("10"));
}

void TBitmapEditorActionBoxBlur::ReadValues()
{
    TTrackBars* rows = Dialog()->TrackBars();
    TTrackBarItem* radius = rows->Items(0);
    TTrackBarItem* iterations = rows->Items(1);
    FIterations = std::clamp(iterations->Value.toInt(), 1, 10);
    // The radius row's minimum follows the iteration count. Example: iterations 5 raise the
    // minimum to 5, and a radius of 3 is then clamped up to 5.
    radius->MinValue = FIterations;
    radius->LabelMin = QString::number(FIterations);
    FRadius = std::clamp(radius->Value.toInt(), FIterations, 100);
    radius->Value = FRadius;
    iterations->Value = FIterations;
    inherited::ReadValues();
}

void TBitmapEditorActionBoxBlur::Apply(TBitmap32& Buffer)
{
    Busy(BitmapEditor(), QString::fromLatin1(SApplyingBlur), [&] { inherited::Apply(Buffer); });
}

void TBitmapEditorActionBoxBlur::DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview)
{
    if (Preview && Dialog()) {
        // The tile reaches as far as all the passes together, so the view shows what OK gives.
        PreviewTile(Dialog(), Reach(), [this](TBitmap32& Tile, TBitmap32& Result) {
            // The tile is moved, not copied, into Result, and DoApply then blurs it in place.
            Result = std::move(Tile);
            DoApply(Result, true);
        });
        return;
    }
    // The whole source is copied into Dest first, because DoApply blurs in place.
    Dest.Assign(Source);
    DoApply(Dest, Preview);
}

TBitmapEditorActionBoxBlur::TPasses TBitmapEditorActionBoxBlur::Passes() const
{
    // Iterations passes whose radii add up to Radius, the larger ones first.
    const int iterations = std::max(FIterations, 1);
    const int radius = std::max(FRadius, iterations);
    // a is the iteration share of the radius, rounded up. c is how many full passes of a fit into
    // the radius, and the rest passes use what is left over. Example: radius 10 with 3 iterations
    // gives a = 4, c = 2, rest radius 2 and rest count 1, so the passes are 4, 4 and 2.
    const int a = (radius + iterations - 1) / iterations;
    const int c = radius / a;
    return {a, c, radius - a * c, iterations - c};
}

int TBitmapEditorActionBoxBlur::Reach() const
{
    const TPasses passes = Passes();
    // The sum of all pass radii. Rest values below zero count as 0. Example: radius 10 with 3
    // iterations gives 4 × 2 + 2 × 1 = 10.
    return passes.Radius * passes.Count + std::max(passes.RestRadius, 0) * std::max(passes.RestCount, 0);
}

void TBitmapEditorActionBoxBlur::DoApply(TBitmap32& Buffer, bool)
{
    // The preview runs the same alpha-weighted blur as the result.
    const TPasses passes = Passes();
    // The full passes run first, then the rest passes only when there are any. The Preview flag is
    // not used.
    BoxBlurPremultiplied32(Buffer, passes.Radius, passes.Count);
    if (passes.RestCount > 0) BoxBlurPremultiplied32(Buffer, passes.RestRadius, passes.RestCount);
    Buffer.Changed();
}

// --- Drop shadow ---

const TBitmapEditorDescriptor TBitmapEditorActionDropShadow::Descriptor{
    .Caption = "Drop shadow", .Hint = "Adds a drop shadow to the bitmap", .Glyph = "ACTION_FILTER_DROPSHADOW16",
    .GlyphIdent = "blur.dropshadow"};

void TBitmapEditorActionDropShadow::Execute(TBitmap32& Buffer)
{
    // A zero blur becomes 4. TForget sets FColorPrompt back to null when Execute returns or
    // throws, so ReadValues and ColorPrompt() see null outside this run.
    if (FRadius == 0) FRadius = 4;
    struct TForget {
        TFrameColorPrompt*& Prompt;
        ~TForget() { Prompt = nullptr; }
    } forget{FColorPrompt};
    inherited::Execute(Buffer);
}

void TBitmapEditorActionDropShadow::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    TPromptValueOptions options = Dialog()->Options();
    // The prompt is shown without its header.
    options.Exclude(pvoHeader);
    Dialog()->SetOptions(options);
    // Rows 0 to 3 are blur, offset X, offset Y and opacity, the indexes ReadValues reads.
    AddRow(Dialog(), 0.0, 20.0, 0.1, 4.0, double(FRadius), "Blur: <pos>");
    AddRow(Dialog(), -20, 20, 1, 1, FShiftX, "Offset X: <pos>");
    AddRow(Dialog(), -20, 20, 1, 1, FShiftY, "Offset Y: <pos>");
    TTrackBarItem* opacity = AddRow(Dialog(), 0, 255, 1, 255, FOpacity, "Opacity: <pos>");
    // The colour prompt sits in the opacity row's container and joins its layout when that
    // container has one.
    FColorPrompt = new TFrameColorPrompt(opacity->Container());
    FColorPrompt->SetCaption(QStringLiteral("Shadow color:"));
    FColorPrompt->SetColor(QRgbToColor(FColor));
    if (QLayout* layout = opacity->Container()->layout()) {
        layout->addWidget(FColorPrompt);
        layout->setAlignment(FColorPrompt, Qt::AlignLeft);
    }
    // The colour is not a trackbar row, so its changes are reported through ValuesChanged(true).
    FColorPrompt->OnChange = [this](TFrameColorPrompt*) { ValuesChanged(true); };
}

void TBitmapEditorActionDropShadow::ReadValues()
{
    TTrackBars* rows = Dialog()->TrackBars();
    FRadius = std::clamp(rows->Items(0)->Value.toFloat(), 0.0f, 20.0f);
    FShiftX = std::clamp(rows->Items(1)->Value.toInt(), -20, 20);
    FShiftY = std::clamp(rows->Items(2)->Value.toInt(), -20, 20);
    FOpacity = std::clamp(rows->Items(3)->Value.toInt(), 0, 255);
    // The colour is always stored with alpha 255. Without a prompt, FColor keeps its value.
    if (FColorPrompt) FColor = ColorToQRgb(FColorPrompt->Color(), 255);
    inherited::ReadValues();
}

void TBitmapEditorActionDropShadow::Apply(TBitmap32& Buffer)
{
    Busy(BitmapEditor(), QString(), [&] { inherited::Apply(Buffer); });
}

void TBitmapEditorActionDropShadow::DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview)
{
    const float radius = FRadius;
    const int shiftX = FShiftX, shiftY = FShiftY, opacity = FOpacity;
    const TColor32 color = FColor;
    // The lambda captures copies of the fields, so the same code serves both the preview tile and
    // the whole image.
    auto shadow = [=](const TBitmap32& From, TBitmap32& To) {
        To.SetSize(From.Width(), From.Height());
        // A preview of a blur too small to see takes the hard path, which is much quicker.
        if (radius > 0 && !(Preview && int(5 * radius) == 0)) {
            // The shifted copy is blurred into To, then tinted in place, so the tint uses the
            // blurred alpha.
            TBitmap32 moved = From;
            RollBitmap(moved, shiftX, shiftY, 0);
            GaussianBlur32(moved, To, radius * GaussianFWHMToSigma);
            TintBitmap(To, To, color, opacity);
        } else {
            // The hard path tints first and then shifts; the uncovered pixels become fully
            // transparent.
            TintBitmap(From, To, color, opacity);
            RollBitmap(To, shiftX, shiftY, 0);
        }
        // Each line of From is merged onto the shadow in To.
        for (int y = 0; y < From.Height(); ++y) MergeLine(From.ScanLine(y), To.ScanLine(y), From.Width(), 0xFFFF);
        To.Changed();
    };
    if (Preview && Dialog()) {
        // The larger of the two shifts is added, so pixels that the offset brings into view are
        // inside the tile.
        const int margin = MarginOf(radius) + std::max(std::abs(shiftX), std::abs(shiftY));
        PreviewTile(Dialog(), margin, shadow);
        return;
    }
    shadow(Source, Dest);
}

void koBitmapEditorActionBlur_Initialize()
{
    // Registering twice would duplicate the factories, so a second call returns early.
    if (!BlurFactories.empty()) return;
    // Every blur factory goes under "filter" with the given ID.
    auto add = [](TBitmapEditorActionClass Class, const char* ID) {
        BlurFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
            QStringLiteral("filter"), Class, QStringLiteral("filter"), QLatin1String(ID), 0, 0));
    };
    add(TBitmapEditorActionGaussianBlur::ClassInfo(), "blur.gaussian");
    add(TBitmapEditorActionSelectiveBlur::ClassInfo(), "blur.selective");
    add(TBitmapEditorActionBoxBlur::ClassInfo(), "blur.box");
    add(TBitmapEditorActionDropShadow::ClassInfo(), "blur.dropshadow");
}

// Pops the factories one by one, destroying them in the reverse order of registration.
void koBitmapEditorActionBlur_Finalize()
{
    while (!BlurFactories.empty()) BlurFactories.pop_back();
}
