#include "koBitmapEditorActionMorphology.h"

#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "platform/Exceptions.h"

#include <vector>

namespace {

const char* const SMorphology = "Morphology";
const char* const SMorphologyHint = "Perform a morphological operation on the image";
const char* const SDilate = "Dilate (Grow)";
const char* const SDilateHint = "Performs morphological dilation based on lightness and alpha";
const char* const SErode = "Erode (Shrink)";
const char* const SErodeHint = "Performs morphological erosion based on lightness and alpha";
const char* const SApplyingFilter = "Applying filter...";

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> Factories;

TGlyphHandle MorphologyGlyph()
{
    return BitmapEditorGlyphService()->LoadGlyph(QStringLiteral("ACTION_FILTER_MORPHOLOGY16"),
                                                  QStringLiteral("filter.morphology"), gsSmall, gsNormal);
}

} // namespace

// --- TFilterBusy ---

TFilterBusy::TFilterBusy(IBitmapEditor* Editor, bool Preview) : FEditor(Preview ? nullptr : Editor)
{
    if (FEditor) FEditor->BeginBusy(QString::fromLatin1(SApplyingFilter));
}

TFilterBusy::~TFilterBusy()
{
    if (FEditor) FEditor->EndBusy();
}

// --- TCustomBitmapEditorActionMorphology ---

QString TCustomBitmapEditorActionMorphology::GetCaption()
{
    return QString::fromLatin1(SMorphology);
}

QString TCustomBitmapEditorActionMorphology::GetHint()
{
    return QString::fromLatin1(SMorphologyHint);
}

TGlyphHandle TCustomBitmapEditorActionMorphology::GetGlyph(TGlyphSize, TGlyphState)
{
    return MorphologyGlyph();
}

void TCustomBitmapEditorActionMorphology::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    if (FRadius == 0) FRadius = 1;
    TTrackBarItem* item = Dialog()->TrackBars()->Add();
    item->MinValue = 1;
    item->MaxValue = 10;
    item->Step = 1;
    item->DefaultValue = 1;
    item->Value = FRadius;
    item->LabelCaption = QStringLiteral("Radius: <pos>");
    item->LabelMin = QStringLiteral("1");
    item->LabelMax = QStringLiteral("10");
}

void TCustomBitmapEditorActionMorphology::ReadValues()
{
    FRadius = Dialog()->TrackBars()->Items(0)->Value.toInt();
    inherited::ReadValues();
}

void TCustomBitmapEditorActionMorphology::DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview)
{
    {
        TFilterBusy busy(BitmapEditor(), Preview);
        std::unique_ptr<TLightnessMorphologySampler> sampler = SamplerClass()();
        sampler->SetRadius(FRadius);
        sampler->Rasterize(Source, Dest);
    }
    Dest.Changed();
}

// --- dilate and erode ---

QString TBitmapEditorActionMorphologyDilate::GetCaption()
{
    return QString::fromLatin1(SDilate);
}

QString TBitmapEditorActionMorphologyDilate::GetHint()
{
    return QString::fromLatin1(SDilateHint);
}

TLightnessSamplerClass TBitmapEditorActionMorphologyDilate::SamplerClass() const
{
    return []() -> std::unique_ptr<TLightnessMorphologySampler> { return std::make_unique<TLightnessDilater>(); };
}

QString TBitmapEditorActionMorphologyErode::GetCaption()
{
    return QString::fromLatin1(SErode);
}

QString TBitmapEditorActionMorphologyErode::GetHint()
{
    return QString::fromLatin1(SErodeHint);
}

TLightnessSamplerClass TBitmapEditorActionMorphologyErode::SamplerClass() const
{
    return []() -> std::unique_ptr<TLightnessMorphologySampler> { return std::make_unique<TLightnessEroder>(); };
}

// --- TBitmapEditorActionGroupMorphology ---

QString TBitmapEditorActionGroupMorphology::GetCaption()
{
    return QString::fromLatin1(SMorphology);
}

QString TBitmapEditorActionGroupMorphology::GetHint()
{
    return QString::fromLatin1(SMorphologyHint);
}

TGlyphHandle TBitmapEditorActionGroupMorphology::GetGlyph(TGlyphSize, TGlyphState)
{
    return MorphologyGlyph();
}

void koBitmapEditorActionMorphology_Initialize()
{
    if (!Factories.empty()) return;
    Factories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("filter"), TBitmapEditorActionGroupMorphology::ClassInfo(), QString(),
        QStringLiteral("filter.morphology"), 0, 0));
    Factories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("filter.morphology"), TBitmapEditorActionMorphologyDilate::ClassInfo(), QString(),
        QStringLiteral("filter.morphology.dilate"), 0, 0));
    Factories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("filter.morphology"), TBitmapEditorActionMorphologyErode::ClassInfo(), QString(),
        QStringLiteral("filter.morphology.erode"), 0, 0));
}

void koBitmapEditorActionMorphology_Finalize()
{
    while (!Factories.empty()) Factories.pop_back();
}
