#include "koBitmapEditorActionPremultiply.h"

#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "platform/UpdateGuard.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const char* const SPremultiply = "Premultiply";
const char* const SPremultiplyHint = "Premultiply alpha";
const char* const SUnpremultiply = "Unpremultiply";
const char* const SUnpremultiplyHint = "Unpremultiply alpha";

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> Factories;

void PremultiplyLine(TColor32* Line, int Count)
{
    for (int i = 0; i < Count; ++i) {
        const TColor32 c = Line[i];
        const int a = AlphaComponent(c);
        if (a == 255) continue;
        Line[i] = Color32(a * RedComponent(c) / 255, a * GreenComponent(c) / 255, a * BlueComponent(c) / 255, a);
    }
}

void UnpremultiplyLine(TColor32* Line, int Count)
{
    for (int i = 0; i < Count; ++i) {
        const TColor32 c = Line[i];
        const int a = AlphaComponent(c);
        if (a == 0) continue;
        auto channel = [a](int v) { return std::min(v * 255 / a, 255); };
        Line[i] = Color32(channel(RedComponent(c)), channel(GreenComponent(c)), channel(BlueComponent(c)), a);
    }
}

void Convert(IBitmapEditor* Editor, TBitmap32& Buffer, void (*Line)(TColor32*, int), const QString& Caption)
{
    TUpdateGuard<IBitmapEditor> update(Editor);
    for (int y = 0; y < Buffer.Height(); ++y) Line(Buffer.ScanLine(y), Buffer.Width());
    Buffer.Changed();
    Editor->Changed(Caption);
}


} // namespace

void PremultiplyBitmap(TBitmap32& Bitmap)
{
    for (int y = 0; y < Bitmap.Height(); ++y) PremultiplyLine(Bitmap.ScanLine(y), Bitmap.Width());
}

void UnpremultiplyBitmap(TBitmap32& Bitmap)
{
    for (int y = 0; y < Bitmap.Height(); ++y) UnpremultiplyLine(Bitmap.ScanLine(y), Bitmap.Width());
}

QString TBitmapEditorActionPremultiply::GetCaption()
{
    return QString::fromLatin1(SPremultiply);
}

QString TBitmapEditorActionPremultiply::GetHint()
{
    return QString::fromLatin1(SPremultiplyHint);
}

TGlyphHandle TBitmapEditorActionPremultiply::GetGlyph(TGlyphSize, TGlyphState)
{
    return ActionGlyph("ACTION_PREMULTIPLY16", "premultiply");
}

void TBitmapEditorActionPremultiply::Execute(TBitmap32& Buffer)
{
    Convert(BitmapEditor(), Buffer, &PremultiplyLine, GetCaption());
}

QString TBitmapEditorActionUnpremultiply::GetCaption()
{
    return QString::fromLatin1(SUnpremultiply);
}

QString TBitmapEditorActionUnpremultiply::GetHint()
{
    return QString::fromLatin1(SUnpremultiplyHint);
}

TGlyphHandle TBitmapEditorActionUnpremultiply::GetGlyph(TGlyphSize, TGlyphState)
{
    return ActionGlyph("ACTION_UNPREMULTIPLY16", "unpremultiply");
}

void TBitmapEditorActionUnpremultiply::Execute(TBitmap32& Buffer)
{
    Convert(BitmapEditor(), Buffer, &UnpremultiplyLine, GetCaption());
}

void koBitmapEditorActionPremultiply_Initialize()
{
    if (!Factories.empty()) return;
    Factories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("adjust"), TBitmapEditorActionPremultiply::ClassInfo(), QString(), QStringLiteral("premultiply"),
        0, 0));
    Factories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("adjust"), TBitmapEditorActionUnpremultiply::ClassInfo(), QString(),
        QStringLiteral("unpremultiply"), 0, 0));
}

void koBitmapEditorActionPremultiply_Finalize()
{
    while (!Factories.empty()) Factories.pop_back();
}
