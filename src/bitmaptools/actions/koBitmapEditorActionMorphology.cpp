/*
 * Implements the prompted dilate and erode filters. SetupPrompt adds one radius trackbar and
 * ReadValues takes it back. DoApplyTo then builds a sampler through the subclass's SamplerClass,
 * sets its radius and rasterizes Source into Dest. The abstract base holds the shared radius, and
 * dilate and erode differ only in the sampler factory they return. TFilterBusy brackets each
 * non-preview run with the editor's busy state, and the initialize and finalize functions register
 * and release the group and both actions.
 */
#include "koBitmapEditorActionMorphology.h"

#include "platform/Exceptions.h"

#include <vector>

namespace {

constexpr const char* SMorphology = "Morphology";
constexpr const char* SMorphologyHint = "Perform a morphological operation on the image";
constexpr const char* SMorphologyGlyph = "ACTION_FILTER_MORPHOLOGY16";
constexpr const char* SMorphologyGlyphIdent = "filter.morphology";
const char* const SApplyingFilter = "Applying filter...";

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> MorphologyFactories;

} // namespace

// --- TFilterBusy ---

TFilterBusy::TFilterBusy(IBitmapEditor* Editor, bool Preview) : FEditor(Preview ? nullptr : Editor)
{
    // FEditor is null for a preview, so both BeginBusy and the destructor's EndBusy are skipped.
    // Because both test the same member, each BeginBusy is paired with exactly one EndBusy.
    if (FEditor) FEditor->BeginBusy(QString::fromLatin1(SApplyingFilter));
}

TFilterBusy::~TFilterBusy()
{
    if (FEditor) FEditor->EndBusy();
}

// --- TCustomBitmapEditorActionMorphology ---

const TBitmapEditorDescriptor TCustomBitmapEditorActionMorphology::Descriptor{
    .Caption = SMorphology, .Hint = SMorphologyHint, .Glyph = SMorphologyGlyph, .GlyphIdent = SMorphologyGlyphIdent};

void TCustomBitmapEditorActionMorphology::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    // A radius of 0, the member's starting value, would lie below the trackbar's minimum of 1, so
    // it is raised to 1 before the trackbar takes it as its value.
    if (FRadius == 0) FRadius = 1;
    // ReadValues reads trackbar 0 back as the radius, so this must be the first trackbar in the
    // dialog after the inherited setup has run.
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
    // Takes the radius from trackbar 0, the one SetupPrompt added with the range 1 to 10.
    FRadius = Dialog()->TrackBars()->Items(0)->Value.toInt();
    inherited::ReadValues();
}

void TCustomBitmapEditorActionMorphology::DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview)
{
    {
        // The inner scope ends the busy state before Dest.Changed, and also when the sampler
        // raises. In that case Changed is not reached.
        TFilterBusy busy(BitmapEditor(), Preview);
        // SamplerClass returns a factory, and calling it makes a fresh sampler for every
        // application. The sampler is owned here and freed when the scope ends.
        std::unique_ptr<TLightnessMorphologySampler> sampler = SamplerClass()();
        sampler->SetRadius(FRadius);
        sampler->Rasterize(Source, Dest);
    }
    Dest.Changed();
}

// --- dilate and erode ---

const TBitmapEditorDescriptor TBitmapEditorActionMorphologyDilate::Descriptor{
    .Caption = "Dilate (Grow)", .Hint = "Performs morphological dilation based on lightness and alpha",
    .Glyph = SMorphologyGlyph, .GlyphIdent = SMorphologyGlyphIdent};

// Each call returns a capture-free lambda, and each call of that lambda makes a new
// TLightnessDilater.
TLightnessSamplerClass TBitmapEditorActionMorphologyDilate::SamplerClass() const
{
    return []() -> std::unique_ptr<TLightnessMorphologySampler> { return std::make_unique<TLightnessDilater>(); };
}

const TBitmapEditorDescriptor TBitmapEditorActionMorphologyErode::Descriptor{
    .Caption = "Erode (Shrink)", .Hint = "Performs morphological erosion based on lightness and alpha",
    .Glyph = SMorphologyGlyph, .GlyphIdent = SMorphologyGlyphIdent};

// Same as dilate, but the lambda makes a TLightnessEroder.
TLightnessSamplerClass TBitmapEditorActionMorphologyErode::SamplerClass() const
{
    return []() -> std::unique_ptr<TLightnessMorphologySampler> { return std::make_unique<TLightnessEroder>(); };
}

// --- TBitmapEditorActionGroupMorphology ---

const TBitmapEditorDescriptor TBitmapEditorActionGroupMorphology::Descriptor{
    .Caption = SMorphology, .Hint = SMorphologyHint, .Glyph = SMorphologyGlyph, .GlyphIdent = SMorphologyGlyphIdent};

// Each factory names its parent path first and its own path last. The group hangs under "filter",
// and dilate and erode hang under "filter.morphology". A repeated call returns at once.
void koBitmapEditorActionMorphology_Initialize()
{
    if (!MorphologyFactories.empty()) return;
    MorphologyFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("filter"), TBitmapEditorActionGroupMorphology::ClassInfo(), QString(),
        QStringLiteral("filter.morphology"), 0, 0));
    MorphologyFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("filter.morphology"), TBitmapEditorActionMorphologyDilate::ClassInfo(), QString(),
        QStringLiteral("filter.morphology.dilate"), 0, 0));
    MorphologyFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("filter.morphology"), TBitmapEditorActionMorphologyErode::ClassInfo(), QString(),
        QStringLiteral("filter.morphology.erode"), 0, 0));
}

// Releases the factories in reverse order of registration.
void koBitmapEditorActionMorphology_Finalize()
{
    while (!MorphologyFactories.empty()) MorphologyFactories.pop_back();
}
