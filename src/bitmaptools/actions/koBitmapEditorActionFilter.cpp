#include "koBitmapEditorActionFilter.h"

#include "bitmapeditor/koBitmapEditorGlyphs.h"

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> Factories;

} // namespace

QString TBitmapEditorActionGroupFilter::GetCaption()
{
    return QStringLiteral("Filter");
}

QString TBitmapEditorActionGroupFilter::GetHint()
{
    return QStringLiteral("Applies a filter to the bitmap");
}

TGlyphHandle TBitmapEditorActionGroupFilter::GetGlyph(TGlyphSize, TGlyphState)
{
    return BitmapEditorGlyphService()->LoadGlyph(QStringLiteral("ACTION_FILTER16"), QStringLiteral("filter"), gsSmall,
                                                  gsNormal);
}

QString TBitmapEditorActionGroupAdjust::GetCaption()
{
    return QStringLiteral("Adjust");
}

QString TBitmapEditorActionGroupAdjust::GetHint()
{
    return QStringLiteral("Adjust image properties");
}

TGlyphHandle TBitmapEditorActionGroupAdjust::GetGlyph(TGlyphSize, TGlyphState)
{
    return BitmapEditorGlyphService()->LoadGlyph(QStringLiteral("ACTION_ADJUST16"), QStringLiteral("adjust"), gsSmall,
                                                  gsNormal);
}

void koBitmapEditorActionFilter_Initialize()
{
    if (!Factories.empty()) return;
    Factories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionGroupFilter::ClassInfo(), QStringLiteral("filter"), QStringLiteral("filter"), 0, 0));
    Factories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionGroupAdjust::ClassInfo(), QStringLiteral("filter"), QStringLiteral("adjust"), 0, 0));
}

void koBitmapEditorActionFilter_Finalize()
{
    while (!Factories.empty()) Factories.pop_back();
}
