/*
 * Flips the chosen colour channels of each pixel by passing every row, with a per-channel mask, to
 * XorLineCopy. SetupPrompt adds one check box per channel, and each click calls ValuesChanged.
 * ReadValues copies the boxes into plain bool fields, and DoApplyTo reads only those fields. After
 * OK, ShowPrompt waits for the preview and reads once more, so the final apply uses the last state
 * of the boxes. Initialize registers a single factory under "filter.color", and Finalize releases
 * it.
 */
#include "koBitmapEditorActionColorInvert.h"

#include "pixels/koGraphics32Color.h"
#include "platform/ShortCuts.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// Owns the registered factory, which lives from Initialize to Finalize.
std::vector<std::unique_ptr<TBitmapEditorActionFactory>> ColorInvertFactories;

} // namespace

// With every flag false the mask is 0, which DoApplyTo treats as having nothing to flip.
TColor32 ChannelMask(bool Alpha, bool Red, bool Green, bool Blue)
{
    return Color32(Red ? 0xFF : 0, Green ? 0xFF : 0, Blue ? 0xFF : 0, Alpha ? 0xFF : 0);
}

const TBitmapEditorDescriptor TBitmapEditorActionColorInvert::Descriptor{
    .Caption = "Invert", .ShortCut = TShortCut(uint16_t(scCtrl | scShift | 'I')), .Glyph = "ACTION_COLOR_INVERT16",
    .GlyphIdent = "invert"};

void TBitmapEditorActionColorInvert::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    // The fields are reset together with the boxes, so a ReadValues before any click sees the same
    // choice as the widgets.
    FRed = FGreen = FBlue = true;
    FAlpha = false;
    // Each box gets its own empty track-bar row. The row's box layout is reused if present,
    // otherwise a margin-less vertical one is made.
    auto add = [this](const char* Caption, bool Checked) {
        QWidget* container = Dialog()->TrackBars()->AddEmpty()->Container();
        auto* layout = qobject_cast<QBoxLayout*>(container->layout());
        if (!layout) {
            layout = new QVBoxLayout(container);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        auto* box = new QCheckBox(QString::fromLatin1(Caption), container);
        box->setChecked(Checked);
        layout->addWidget(box, 0, Qt::AlignTop);
        connect(box, &QCheckBox::clicked, this, [this] { ValuesChanged(true); });
        return box;
    };
    FCheckBoxRed = add("Invert &red channel", true);
    FCheckBoxGreen = add("Invert &green channel", true);
    FCheckBoxBlue = add("Invert &blue channel", true);
    FCheckBoxAlpha = add("Invert &alpha channel", false);
}

bool TBitmapEditorActionColorInvert::ShowPrompt(TBitmap32& Buffer)
{
    const bool result = inherited::ShowPrompt(Buffer);
    // A click in the last moments before OK may not have reached ReadValues through the debounce.
    if (result) {
        Dialog()->WaitForPreview(true);
        ReadValues();
    }
    return result;
}

void TBitmapEditorActionColorInvert::ReadValues()
{
    if (FCheckBoxRed) FRed = FCheckBoxRed->isChecked();
    if (FCheckBoxGreen) FGreen = FCheckBoxGreen->isChecked();
    if (FCheckBoxBlue) FBlue = FCheckBoxBlue->isChecked();
    if (FCheckBoxAlpha) FAlpha = FCheckBoxAlpha->isChecked();
    inherited::ReadValues();
}

void TBitmapEditorActionColorInvert::DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool)
{
    const TColor32 mask = ChannelMask(FAlpha, FRed, FGreen, FBlue);
    // With no channel chosen the source is only copied across; in place nothing is touched and
    // Changed is not sent.
    if (mask == 0) {
        if (&Source != &Dest) Dest.Assign(Source);
        return;
    }
    // Only a separate Dest needs resizing; in place the sizes already match.
    if (&Source != &Dest) Dest.SetSize(Source.Width(), Source.Height());
    for (int y = 0; y < Source.Height(); ++y) XorLineCopy(Source.ScanLine(y), Dest.ScanLine(y), Source.Width(), mask);
    Dest.Changed();
}

void koBitmapEditorActionColorInvert_Initialize()
{
    // A second Initialize registers nothing more.
    if (!ColorInvertFactories.empty()) return;
    ColorInvertFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        QStringLiteral("filter.color"), TBitmapEditorActionColorInvert::ClassInfo(), QString(), QStringLiteral("invert"), 0,
        0));
}

void koBitmapEditorActionColorInvert_Finalize()
{
    while (!ColorInvertFactories.empty()) ColorInvertFactories.pop_back();
}
