#include "koBitmapEditorActionDistanceTransform.h"

#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "bitmaptools/actions/koBitmapEditorActionMorphology.h"
#include "pixels/koGraphics32DistanceTransform.h"

#include <memory>
#include <vector>

namespace {

const char* const SDistanceTransform = "Distance transform";
const char* const SDistanceTransformHint = "Perform distance transformation on the image";
const char* const SDistanceTransformChamfer = "Distance transform (5-7-11 chamfer)";
const char* const SDistanceTransformChamferHint =
    "Approximated Euclidean Distance Transform using a two pass 5-7-11 chamfer mask";

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> Factories;

} // namespace

QString TCustomBitmapEditorActionDistanceTransform::GetCaption()
{
    return QString::fromLatin1(SDistanceTransform);
}

QString TCustomBitmapEditorActionDistanceTransform::GetHint()
{
    return QString::fromLatin1(SDistanceTransformHint);
}

TGlyphHandle TCustomBitmapEditorActionDistanceTransform::GetGlyph(TGlyphSize, TGlyphState)
{
    return BitmapEditorGlyphService()->LoadGlyph(QStringLiteral("ACTION_FILTER_MORPHOLOGY16"),
                                                  QStringLiteral("filter.morphology"), gsSmall, gsNormal);
}

void TCustomBitmapEditorActionDistanceTransform::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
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
    FFactor = float(Dialog()->TrackBars()->Items(0)->Value.toDouble());
    inherited::ReadValues();
}

QString TBitmapEditorActionDistanceTransform5x5Chamfer::GetCaption()
{
    return QString::fromLatin1(SDistanceTransformChamfer);
}

QString TBitmapEditorActionDistanceTransform5x5Chamfer::GetHint()
{
    return QString::fromLatin1(SDistanceTransformChamferHint);
}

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
    if (!Factories.empty()) return;
    Factories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("filter.morphology"), TBitmapEditorActionDistanceTransform5x5Chamfer::ClassInfo(), QString(),
        QStringLiteral("filter.morphology.distancetransform"), 0, 0));
}

void koBitmapEditorActionDistanceTransform_Finalize()
{
    while (!Factories.empty()) Factories.pop_back();
}
