/*
 * Defines the distance transform actions. The base class adds one scale slider to the trackbar
 * prompt and stores its value back into Factor. The chamfer subclass runs TDistanceMapBuilder with
 * that factor on the buffer. Registration adds one factory, and a second call does nothing until
 * Finalize empties the list.
 */
#include "koBitmapEditorActionDistanceTransform.h"

#include "bitmaptools/actions/koBitmapEditorActionMorphology.h"
#include "pixels/koGraphics32DistanceTransform.h"

#include <memory>
#include <vector>

namespace {

// Keeps the registered factory alive until Finalize.
std::vector<std::unique_ptr<TBitmapEditorActionFactory>> DistanceTransformFactories;

} // namespace

const TBitmapEditorDescriptor TCustomBitmapEditorActionDistanceTransform::Descriptor{
    .Caption = "Distance transform", .Hint = "Perform distance transformation on the image",
    .Glyph = "ACTION_FILTER_MORPHOLOGY16", .GlyphIdent = "filter.morphology"};

void TCustomBitmapEditorActionDistanceTransform::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    // The field starts at 0, below the slider's 0.1 minimum. It is raised to 1, the slider's
    // default, before the slider is given its value.
    if (FFactor == 0) FFactor = 1;
    TTrackBarItem* item = Dialog()->TrackBars()->Add();
    item->MinValue = 0.1;
    item->MaxValue = 10.0;
    item->Step = 0.1;
    item->DefaultValue = 1.0;
    item->Value = double(FFactor);
    item->LabelCaption = QStringLiteral("Scale: <pos>");
    item->LabelMin = QStringLiteral("0");
    item->LabelMax = QStringLiteral("10");
}

void TCustomBitmapEditorActionDistanceTransform::ReadValues()
{
    // Row 0 is taken as the scale slider; the factor is stored before the inherited read runs.
    FFactor = float(Dialog()->TrackBars()->Items(0)->Value.toDouble());
    inherited::ReadValues();
}

const TBitmapEditorDescriptor TBitmapEditorActionDistanceTransform5x5Chamfer::Descriptor{
    .Caption = "Distance transform (5-7-11 chamfer)",
    .Hint = "Approximated Euclidean Distance Transform using a two pass 5-7-11 chamfer mask",
    .Glyph = "ACTION_FILTER_MORPHOLOGY16", .GlyphIdent = "filter.morphology"};

void TBitmapEditorActionDistanceTransform5x5Chamfer::DoApply(TBitmap32& Buffer, bool Preview)
{
    {
        TFilterBusy busy(BitmapEditor(), Preview);
        TDistanceMapBuilder builder;
        builder.SetFactor(Factor());
        builder.Execute(Buffer);
    }
    Buffer.Changed();
}

void koBitmapEditorActionDistanceTransform_Initialize()
{
    // A second call returns here, so no duplicate factory is registered.
    if (!DistanceTransformFactories.empty()) return;
    DistanceTransformFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("filter.morphology"), TBitmapEditorActionDistanceTransform5x5Chamfer::ClassInfo(), QString(),
        QStringLiteral("filter.morphology.distancetransform"), 0, 0));
}

void koBitmapEditorActionDistanceTransform_Finalize()
{
    while (!DistanceTransformFactories.empty()) DistanceTransformFactories.pop_back();
}
