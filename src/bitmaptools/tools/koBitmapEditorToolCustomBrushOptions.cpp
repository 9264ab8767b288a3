/*
 * Builds the shared brush panel: a size edit, an anti-alias checkbox, further spin edits that
 * descendants bind to named options, and a preview of one dab. Each edit goes through Change and
 * Changed to UpdatePreview. The preview builds a throwaway tool of the same class, saves the panel
 * into it, asks it for a brush and renders that brush. Loading and saving run inside update
 * batches, and the values are scaled and typed per option.
 */
#include "koBitmapEditorToolCustomBrushOptions.h"

#include "koBitmapEditorToolBrush.h"

#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "shell/koConfigurationService.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// Keeps an options update batch open for a scope, so a failing write still closes it.
class TOptionsBatch {
public:
    // Any copy would end the batch twice, so copying is deleted.
    explicit TOptionsBatch(ISettings* Options) : FOptions(Options) { FOptions->BeginUpdate(); }
    ~TOptionsBatch() { FOptions->EndUpdate(); }
    TOptionsBatch(const TOptionsBatch&) = delete;
    TOptionsBatch& operator=(const TOptionsBatch&) = delete;

private:
    ISettings* FOptions;
};

} // namespace

// The public form loads at once, for panels with no controls beyond the base's.
TFrameBitmapEditorToolCustomBrushOptions::TFrameBitmapEditorToolCustomBrushOptions(TCustomBitmapEditorTool* ATool)
    : TFrameBitmapEditorToolCustomBrushOptions(ATool, true)
{
}

// With Load false, a descendant adds its own rows first and then calls LoadOptions itself, so no
// load sees half-built controls.
TFrameBitmapEditorToolCustomBrushOptions::TFrameBitmapEditorToolCustomBrushOptions(TCustomBitmapEditorTool* ATool,
                                                                                   bool Load)
    : TFrameBitmapEditorToolOptions(ATool)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    Grid = new QGridLayout();
    layout->addLayout(Grid);
    // Size has its own handling in Load and Save, so it is added unbound: 0.1 to 100 with one
    // decimal.
    EditWidth = AddEdit("EditWidth", QStringLiteral("Size:"), 0.1, 100, 0.1, 1, &LabelWidth);
    CheckBoxAntiAlias = new QCheckBox(QStringLiteral("Anti-alias"), this);
    CheckBoxAntiAlias->setObjectName(QStringLiteral("CheckBoxAntiAlias"));
    layout->addWidget(CheckBoxAntiAlias);
    connect(CheckBoxAntiAlias, &QCheckBox::toggled, this, [this] { Change(); });
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFixedHeight(1);
    layout->addWidget(separator);
    PanelPreview = new QFrame(this);
    PanelPreview->setObjectName(QStringLiteral("PanelPreview"));
    // The frame and the label share a 57×56 box. UpdatePreview scales large dabs to fit it.
    PanelPreview->setFixedSize(57, 56);
    PanelPreview->setAutoFillBackground(true);
    QPalette palette = PanelPreview->palette();
    palette.setColor(QPalette::Window, Qt::white);
    PanelPreview->setPalette(palette);
    ImagePreview = new QLabel(PanelPreview);
    ImagePreview->setObjectName(QStringLiteral("ImagePreview"));
    ImagePreview->setGeometry(0, 0, 57, 56);
    ImagePreview->setAlignment(Qt::AlignCenter);
    layout->addWidget(PanelPreview);
    layout->addStretch();
    // Calls the virtual LoadOptions, so it runs even for a descendant's constructor call.
    if (Load) LoadOptions(ATool->GetOptions());
}

TBMDSpinEdit* TFrameBitmapEditorToolCustomBrushOptions::AddEdit(const char* Name, const QString& Caption, double Min,
                                                                double Max, double Increment, int Decimals,
                                                                QLabel** Label)
{
    // The row count of the grid gives the next free row, so rows appear in the order the edits are
    // added.
    const int row = Grid->rowCount();
    auto* label = new QLabel(Caption, this);
    auto* edit = new TBMDSpinEdit(this);
    edit->setObjectName(QString::fromLatin1(Name));
    edit->SetPrecision(Decimals);
    edit->SetMinValue(Min);
    edit->SetMaxValue(Max);
    edit->SetIncrement(Increment);
    label->setBuddy(edit);
    Grid->addWidget(label, row, 0);
    Grid->addWidget(edit, row, 1);
    edit->OnChange = [this](TBMDSpinEdit*) { Change(); };
    if (Label) *Label = label;
    return edit;
}

TBMDSpinEdit* TFrameBitmapEditorToolCustomBrushOptions::AddOptionEdit(const char* Name, const QString& Caption,
                                                                      const char* Option, double Min, double Max,
                                                                      double Scale, QLabel** Label)
{
    // Bound edits hold whole numbers and step by 1.
    TBMDSpinEdit* edit = AddEdit(Name, Caption, Min, Max, 1, 0, Label);
    // The value shown is the option's value times Scale, and the value saved is divided by it.
    // Example: with Scale 100, an option of 0.25 shows as 25.
    FBoundEdits.push_back({edit, QString::fromLatin1(Option), Scale});
    return edit;
}

void TFrameBitmapEditorToolCustomBrushOptions::LoadOptions(ISettings* Options)
{
    // The update is held during the load and closed again even if a read throws, before the
    // exception is passed on.
    BeginUpdate();
    try {
        TFrameBitmapEditorToolOptions::LoadOptions(Options);
        if (auto* values = dynamic_cast<ISettingValues*>(Options)) {
            EditWidth->SetValue(values->GetValue(QStringLiteral("Size")).toDouble());
            // A descendant may hide the checkbox. Its option is then neither read nor written.
            if (!CheckBoxAntiAlias->isHidden())
                CheckBoxAntiAlias->setChecked(values->GetValue(QStringLiteral("AntiAlias")).toBool());
            for (const TBoundEdit& bound : FBoundEdits)
                bound.Edit->SetValue(values->GetValue(bound.Option).toDouble() * bound.Scale);
            // Values that no bound edit shows are read here, still inside the update.
            LoadValues(values);
        }
        // The preview follows whatever was loaded.
        Change();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TFrameBitmapEditorToolCustomBrushOptions::SaveOptions(ISettings* Options)
{
    TFrameBitmapEditorToolOptions::SaveOptions(Options);
    auto* values = dynamic_cast<ISettingValues*>(Options);
    if (!values) return;
    // Batches all the writes below on Options.
    const TOptionsBatch batch(Options);
    // Each value keeps the type of its option: a real number, or an integer truncated.
    const auto save = [values](const QString& Option, double Value) {
        // Example: for the integer Step, an edit showing 12.7 saves 12. A float option keeps 12.7.
        if (values->GetValue(Option).typeId() == QMetaType::Int)
            values->SetValue(Option, int(Value));
        else
            values->SetValue(Option, float(Value));
    };
    save(QStringLiteral("Size"), EditWidth->Value());
    if (!CheckBoxAntiAlias->isHidden()) values->SetValue(QStringLiteral("AntiAlias"), CheckBoxAntiAlias->isChecked());
    // Divides by Scale to undo the scaling applied on load.
    for (const TBoundEdit& bound : FBoundEdits) save(bound.Option, bound.Edit->Value() / bound.Scale);
    SaveValues(values);
    // Called while the batch is still open, after every value has been written.
    Options->Changed();
}

void TFrameBitmapEditorToolCustomBrushOptions::Changed()
{
    TFrameBitmapEditorToolOptions::Changed();
    // Every reported change redraws the dab.
    UpdatePreview();
}

void TFrameBitmapEditorToolCustomBrushOptions::UpdatePreview()
{
    // A tool of its own, so that trying values out leaves the real tool's options alone.
    const std::shared_ptr<TCustomBitmapEditorTool> preview = Tool()->ClassType()->Create(Tool()->BitmapEditor());
    ISettings* settings = preview->GetOptions();
    auto* brushTool = dynamic_cast<IBitmapEditorToolBrush*>(preview.get());
    auto* values = dynamic_cast<ISettingValues*>(settings);
    // A tool that is not a brush, or that has no named options, gets an empty preview.
    if (!settings || !brushTool || !values) {
        FPreview = TBitmap32();
        ImagePreview->clear();
        return;
    }
    // Writes the panel's current values into the throwaway tool's options, whatever they are.
    SaveOptions(settings);
    // The dab is drawn in opaque black on white.
    const std::unique_ptr<TCustomBrush> brush = brushTool->CreateBrush(0xFF000000);
    // Sizes under 5 get a 5×5 picture. Larger ones take the brush's own dimensions.
    if (values->GetValue(QStringLiteral("Size")).toDouble() < 5)
        FPreview.SetSize(5, 5);
    else
        FPreview.SetSize(brush->Width(), brush->Height());
    FPreview.Clear(0xFFFFFFFF);
    brush->DrawPreview(FPreview);
    // The copy gives the pixmap an image of its own rather than one that shares storage.
    QPixmap pixmap = QPixmap::fromImage(FPreview.ToQImage().copy());
    // A picture at least as wide as the label is shrunk to fit it with its aspect kept. Example:
    // an 80-pixel dab is scaled to 56 pixels high. Narrower pictures are shown at their real size.
    if (FPreview.Width() >= ImagePreview->width())
        pixmap = pixmap.scaled(ImagePreview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    ImagePreview->setPixmap(pixmap);
}
