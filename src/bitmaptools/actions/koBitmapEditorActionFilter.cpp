/*
 * Registers the two action-bar groups "filter" and "adjust" and keeps their factories alive until
 * finalization. Both groups have an empty Execute, so they serve only as parents for filter
 * actions registered by other units.
 */
#include "koBitmapEditorActionFilter.h"


#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> FilterFactories;

} // namespace

const TBitmapEditorDescriptor TBitmapEditorActionGroupFilter::Descriptor{
    .Caption = "Filter", .Hint = "Applies a filter to the bitmap", .Glyph = "ACTION_FILTER16", .GlyphIdent = "filter"};

const TBitmapEditorDescriptor TBitmapEditorActionGroupAdjust::Descriptor{
    .Caption = "Adjust", .Hint = "Adjust image properties", .Glyph = "ACTION_ADJUST16", .GlyphIdent = "adjust"};

void koBitmapEditorActionFilter_Initialize()
{
    // A second call returns at once, so each group is registered only once.
    if (!FilterFactories.empty()) return;
    FilterFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionGroupFilter::ClassInfo(), QStringLiteral("filter"), QStringLiteral("filter"), 0, 0));
    FilterFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionGroupAdjust::ClassInfo(), QStringLiteral("filter"), QStringLiteral("adjust"), 0, 0));
}

// Pops the factories one by one, so they are destroyed last-registered first. An empty list leaves
// the loop at once.
void koBitmapEditorActionFilter_Finalize()
{
    while (!FilterFactories.empty()) FilterFactories.pop_back();
}
