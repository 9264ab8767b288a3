/*
 * Builds the HSV picker frame: a hue-saturation wheel and a value bar side by side, with the wheel
 * taking the spare width. ColorPickerChange and VColorPickerChange keep the two controls in step,
 * and the FChanging flag stops the updates each one makes to the other from echoing back. Only the
 * wheel's colour is reported, as a primary-colour pick, and SelectColor sets both controls without
 * notifying. A file-level factory is created once by Initialize and released by Finalize.
 */
#include "koBitmapEditorColorPickerHSV.h"

#include "platform/UpdateGuard.h"

#include <QHBoxLayout>

namespace {

std::unique_ptr<TBitmapEditorColorPickerHSVFactory> HSVFactory;

} // namespace

TFrameBitmapEditorColorPickerHSV::TFrameBitmapEditorColorPickerHSV(QWidget* AOwner) : TFrameBitmapEditorColorPicker(AOwner)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMaximumHeight(200);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FColorPicker = new THSVColorPicker(this);
    FColorPicker->setObjectName(QStringLiteral("ColorPicker"));
    FVColorPicker = new TVColorPicker(this);
    FVColorPicker->setObjectName(QStringLiteral("VColorPicker"));
    layout->addWidget(FColorPicker, 1);
    layout->addWidget(FVColorPicker);
    SetColorPickerCursor(crCross);
    FColorPicker->SetHintFormat(tr("Hue: %h\rSaturation: %s"));
    FVColorPicker->setCursor(Qt::PointingHandCursor);
    FVColorPicker->SetHintFormat(tr("Value: %v"));
    FVColorPicker->SetNewArrowStyle(true);
    // The bar starts on the wheel's hue, saturation and value, so both show the same colour before
    // any change.
    FVColorPicker->SetHue(FColorPicker->Hue());
    FVColorPicker->SetSaturation(FColorPicker->Saturation());
    FVColorPicker->SetValue(FColorPicker->Value());
    // The handlers are attached only after the bar has been primed, so the priming calls above
    // cannot reach ColorPickerChange or Notify.
    FColorPicker->OnChange = [this](TCustomColorPickerControl*) { ColorPickerChange(); };
    FVColorPicker->OnChange = [this](TCustomColorPickerControl*) { VColorPickerChange(); };

    PopupMenu1 = new QMenu(this);
    WebSafecolors1 = PopupMenu1->addAction(tr("Web Safe colors"));
    WebSafecolors1->setCheckable(true);
    connect(WebSafecolors1, &QAction::toggled, this, [this](bool Checked) {
        FColorPicker->SetWebSafe(Checked);
        FVColorPicker->SetWebSafe(Checked);
    });
    setProperty("PopupMenu", QVariant::fromValue<QObject*>(PopupMenu1));
}

void TFrameBitmapEditorColorPickerHSV::SetColorPickerCursor(TCursor Value)
{
    // FCursor keeps the requested value even when the fallback cross is what is actually shown.
    FCursor = Value;
    const HCURSOR handle = ScreenCursors().Handle(Value);
    // crDefault, crCross, or a cursor with no screen handle or no frames all fall back to Qt's
    // cross cursor; otherwise the first frame of the screen cursor is used.
    if (Value != crDefault && Value != crCross && handle && !handle->Frames.empty())
        FColorPicker->setCursor(handle->Frames.front());
    else
        FColorPicker->setCursor(Qt::CrossCursor);
}

QString TFrameBitmapEditorColorPickerHSV::GetCaption()
{
    return tr("HSV");
}

TColor TFrameBitmapEditorColorPickerHSV::GetColor()
{
    return FColorPicker->SelectedColor();
}

int TFrameBitmapEditorColorPickerHSV::SelectColor(TColor Color, int)
{
    // While another update is running, the call is dropped and Color is not shown.
    if (FChanging) return -1;
    FChanging = true;
    // TFinally clears FChanging even if a setter throws, so the frame is never left blocking every
    // later change.
    TFinally done([this] { FChanging = false; });
    FColorPicker->SetSelectedColor(Color);
    // Both setters run under FChanging, so any OnChange they raise returns early and no pick is
    // notified.
    FVColorPicker->SetSelectedColor(Color);
    return -1;
}

void TFrameBitmapEditorColorPickerHSV::ColorPickerChange()
{
    if (FChanging) return;
    {
        FChanging = true;
        TFinally done([this] { FChanging = false; });
        // Only hue and saturation are copied unconditionally; the value is copied only when it
        // differs.
        FVColorPicker->SetHue(FColorPicker->Hue());
        FVColorPicker->SetSaturation(FColorPicker->Saturation());
        // A pick on the wheel of a black colour lifts the value: the bar follows.
        if (FVColorPicker->Value() != FColorPicker->Value()) FVColorPicker->SetValue(FColorPicker->Value());
    }
    // Notify runs after the guarded block, so FChanging is already false when listeners react, and
    // a SelectColor call from them is not dropped.
    Notify(cpnPrimaryPicked);
}

void TFrameBitmapEditorColorPickerHSV::VColorPickerChange()
{
    if (FChanging) return;
    // The wheel takes the bar's value and reports it as its own change.
    FColorPicker->SetValue(FVColorPicker->Value());
    // This call, and not the wheel's own OnChange, is what syncs the bar and notifies, because the
    // bar's change may arrive while FChanging is set.
    ColorPickerChange();
}

std::unique_ptr<IBitmapEditorColorPicker> TBitmapEditorColorPickerHSVFactory::CreateColorPicker(IBitmapEditor* BitmapEditor)
{
    std::unique_ptr<IBitmapEditorColorPicker> picker = TBitmapEditorColorPickerFactory::CreateColorPicker(BitmapEditor);
    if (auto* frame = dynamic_cast<TFrameBitmapEditorColorPickerHSV*>(picker.get()))
        frame->SetColorPickerCursor(ToolColorPickerCursor());
    return picker;
}

void koBitmapEditorColorPickerHSV_Initialize()
{
    if (HSVFactory) return;
    HSVFactory = std::make_unique<TBitmapEditorColorPickerHSVFactory>(
        TFrameBitmapEditorColorPickerHSV::ClassInfo(), QStringLiteral("HSV"), TBitmapEditorColorPickerKinds{cpRGB}, 0);
}

void koBitmapEditorColorPickerHSV_Finalize()
{
    HSVFactory.reset();
}
