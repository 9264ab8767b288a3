/*
 * Converts every pixel of a bitmap between straight and premultiplied alpha, one scan line at a
 * time. PremultiplyBitmap and UnpremultiplyBitmap convert without telling anyone. The two actions
 * go through Convert instead, which runs the pass under the editor's update guard, marks the
 * buffer changed and records one editor change named by the action's caption. Both actions are
 * registered under "adjust".
 */
#include "koBitmapEditorActionPremultiply.h"

#include "platform/UpdateGuard.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> PremultiplyFactories;

void PremultiplyLine(TColor32* Line, int Count)
{
    for (int i = 0; i < Count; ++i) {
        const TColor32 c = Line[i];
        const int a = AlphaComponent(c);
        // With alpha 255 each channel would come out as c * 255 / 255 = c, so the pixel is
        // skipped.
        if (a == 255) continue;
        // Example: alpha 128 and red 200 give 128 * 200 / 255 = 100 (from 100.39, truncated).
        // Alpha 0 gives black.
        Line[i] = Color32(a * RedComponent(c) / 255, a * GreenComponent(c) / 255, a * BlueComponent(c) / 255, a);
    }
}

void UnpremultiplyLine(TColor32* Line, int Count)
{
    for (int i = 0; i < Count; ++i) {
        const TColor32 c = Line[i];
        const int a = AlphaComponent(c);
        // Alpha 0 would divide by zero, and its colour is lost anyway, so the pixel is left as it
        // is.
        if (a == 0) continue;
        // Example: alpha 128 and channel 100 give 25500 / 128 = 199. A channel of 200 would give
        // 398 and is capped at 255. Note that 200 premultiplied to 100 comes back as 199, not 200.
        auto channel = [a](int v) { return std::min(v * 255 / a, 255); };
        Line[i] = Color32(channel(RedComponent(c)), channel(GreenComponent(c)), channel(BlueComponent(c)), a);
    }
}

void Convert(IBitmapEditor* Editor, TBitmap32& Buffer, void (*Line)(TColor32*, int), const QString& Caption)
{
    TUpdateGuard<IBitmapEditor> update(Editor);
    // Each row is handed to Line with the image width as its pixel count. A zero height does
    // nothing, but the change is still reported.
    for (int y = 0; y < Buffer.Height(); ++y) Line(Buffer.ScanLine(y), Buffer.Width());
    Buffer.Changed();
    // The action's caption becomes the name of the recorded change.
    Editor->Changed(Caption);
}

} // namespace

// Runs the same per-line pass without an editor, a guard or any change notification, so the caller
// must signal the change itself.
void PremultiplyBitmap(TBitmap32& Bitmap)
{
    for (int y = 0; y < Bitmap.Height(); ++y) PremultiplyLine(Bitmap.ScanLine(y), Bitmap.Width());
}

void UnpremultiplyBitmap(TBitmap32& Bitmap)
{
    for (int y = 0; y < Bitmap.Height(); ++y) UnpremultiplyLine(Bitmap.ScanLine(y), Bitmap.Width());
}

const TBitmapEditorDescriptor TBitmapEditorActionPremultiply::Descriptor{
    .Caption = "Premultiply", .Hint = "Premultiply alpha", .Glyph = "ACTION_PREMULTIPLY16",
    .GlyphIdent = "premultiply"};

void TBitmapEditorActionPremultiply::Execute(TBitmap32& Buffer)
{
    Convert(BitmapEditor(), Buffer, &PremultiplyLine, GetCaption());
}

const TBitmapEditorDescriptor TBitmapEditorActionUnpremultiply::Descriptor{
    .Caption = "Unpremultiply", .Hint = "Unpremultiply alpha", .Glyph = "ACTION_UNPREMULTIPLY16",
    .GlyphIdent = "unpremultiply"};

void TBitmapEditorActionUnpremultiply::Execute(TBitmap32& Buffer)
{
    Convert(BitmapEditor(), Buffer, &UnpremultiplyLine, GetCaption());
}

// Both actions hang under the "adjust" group. A repeated call returns at once.
void koBitmapEditorActionPremultiply_Initialize()
{
    if (!PremultiplyFactories.empty()) return;
    PremultiplyFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("adjust"), TBitmapEditorActionPremultiply::ClassInfo(), QString(), QStringLiteral("premultiply"),
        0, 0));
    PremultiplyFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("adjust"), TBitmapEditorActionUnpremultiply::ClassInfo(), QString(),
        QStringLiteral("unpremultiply"), 0, 0));
}

void koBitmapEditorActionPremultiply_Finalize()
{
    while (!PremultiplyFactories.empty()) PremultiplyFactories.pop_back();
}
