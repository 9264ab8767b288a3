/*
 * Builds the HSL picker frame around a single THSLColorPicker and registers a factory for it. Each
 * change on the control is passed on through Notify as a primary-colour pick, while SelectColor
 * only sets the control. The factory lives in a file-level pointer that Initialize fills once and
 * Finalize clears.
 */
#include "koBitmapEditorColorPickerHSL.h"

#include <QVBoxLayout>

namespace {

std::unique_ptr<TBitmapEditorColorPickerHSLFactory> HSLFactory;

} // namespace

TFrameBitmapEditorColorPickerHSL::TFrameBitmapEditorColorPickerHSL(QWidget* AOwner) : TFrameBitmapEditorColorPicker(AOwner)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMaximumHeight(200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FColorPicker = new THSLColorPicker(this);
    FColorPicker->setObjectName(QStringLiteral("ColorPicker"));
    layout->addWidget(FColorPicker);
    // Only the luminance bar gets a fixed hand cursor here; the hue-saturation field's cursor is
    // set later by the factory through SetColorPickerCursor.
    FColorPicker->SetLPickerCursor(crHandPoint);
    FColorPicker->SetHSPickerHintFormat(tr("Hue: %h\rSaturation: %s"));
    FColorPicker->SetLPickerHintFormat(tr("Luminance: %l"));
    FColorPicker->OnChange = [this](TCustomColorPickerControl*) { Notify(cpnPrimaryPicked); };

    PopupMenu1 = new QMenu(this);
    WebSafecolors1 = PopupMenu1->addAction(tr("Web Safe colors"));
    WebSafecolors1->setCheckable(true);
    connect(WebSafecolors1, &QAction::toggled, this, [this](bool Checked) { FColorPicker->SetWebSafe(Checked); });
    // The menu is handed out only through the dynamic "PopupMenu" property. It is parented to the
    // frame, so Qt deletes it along with the frame.
    setProperty("PopupMenu", QVariant::fromValue<QObject*>(PopupMenu1));
}

QString TFrameBitmapEditorColorPickerHSL::GetCaption()
{
    return tr("HSL");
}

TColor TFrameBitmapEditorColorPickerHSL::GetColor()
{
    return FColorPicker->SelectedColor();
}

int TFrameBitmapEditorColorPickerHSL::SelectColor(TColor Color, int)
{
    FColorPicker->SetSelectedColor(Color);
    // The Index argument is ignored, and the result is -1 whatever colour is passed.
    return -1;
}

std::unique_ptr<IBitmapEditorColorPicker> TBitmapEditorColorPickerHSLFactory::CreateColorPicker(IBitmapEditor* BitmapEditor)
{
    std::unique_ptr<IBitmapEditorColorPicker> picker = TBitmapEditorColorPickerFactory::CreateColorPicker(BitmapEditor);
    // The cast succeeds only when the base factory built this frame class; any other picker is
    // returned unchanged, with no cursor set.
    if (auto* frame = dynamic_cast<TFrameBitmapEditorColorPickerHSL*>(picker.get()))
        frame->SetColorPickerCursor(ToolColorPickerCursor());
    return picker;
}

void koBitmapEditorColorPickerHSL_Initialize()
{
    // A second Initialize before Finalize does nothing, so only one factory exists at a time.
    if (HSLFactory) return;
    HSLFactory = std::make_unique<TBitmapEditorColorPickerHSLFactory>(
        TFrameBitmapEditorColorPickerHSL::ClassInfo(), QStringLiteral("hsl"), TBitmapEditorColorPickerKinds{cpRGB}, 0);
}

void koBitmapEditorColorPickerHSL_Finalize()
{
    HSLFactory.reset();
}
