/*
 * Builds a colour prompt row: a caption that is either a label or a check box, then a sunken
 * swatch filled with the current colour. Clicking the swatch runs ColorDialogExecute on a copy of
 * the colour and passes an accepted choice to SetColor. SetColor refreshes the swatch and its
 * tooltip and fires OnChange, and so does toggling the check box. Both caption controls always
 * carry the same text, and AutoSizeLabel decides whether they refit to it.
 */
#include "koBitmapEditorPromptColor.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {

const char* const SColorCaption = "Color:";
// Qt's hint window breaks lines at \n only.
const char* const SColorHint = "Color: $%0:.2X%1:.2X%2:.2X\nRed: %0:u\nGreen: %1:u\nBlue: %2:u";

constexpr int CaptionHeight = 22;
constexpr int SwatchSize = 22;

void SetSwatch(QWidget* Panel, TColor Value)
{
    // The colour goes into the Window role, which shows only because the panel has
    // autoFillBackground set.
    QPalette palette = Panel->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(ColorToQRgb(Value)));
    Panel->setPalette(palette);
}

} // namespace

// FColor starts as red, so the SetColor(clBlack) at the end passes its equality check and sets
// both swatch and tooltip; OnChange is still empty then, so nothing fires.
TFrameColorPrompt::TFrameColorPrompt(QWidget* AOwner) : QWidget(AOwner), FColor(RGBColor(255, 0, 0))
{
    setAutoFillBackground(true);
    FLayout = new QHBoxLayout(this);
    // Padding 8 px at the sides; the children's own top and bottom margins are 4 px.
    FLayout->setContentsMargins(8, 4, 8, 4);
    FLayout->setSpacing(0);
    // The row takes its layout's size hint as its fixed size, so it grows or shrinks whenever a
    // caption is refitted or shown.
    FLayout->setSizeConstraint(QLayout::SetFixedSize);

    LabelCaption = new QLabel(QString::fromLatin1(SColorCaption), this);
    LabelCaption->setFixedHeight(CaptionHeight);
    LabelCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabelCaption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FLayout->addWidget(LabelCaption);

    CheckBoxCaption = new QCheckBox(QString::fromLatin1(SColorCaption), this);
    CheckBoxCaption->setFixedHeight(CaptionHeight);
    CheckBoxCaption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    CheckBoxCaption->hide();
    FLayout->addWidget(CheckBoxCaption);
    // toggled fires on user clicks and on SetChecked alike, whenever the state actually changes.
    connect(CheckBoxCaption, &QCheckBox::toggled, this, [this] { GuardedCall([this] { CheckBoxCaptionClick(); }); });

    FLayout->addSpacing(12);

    PanelColorBorder = new QFrame(this);
    PanelColorBorder->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelColorBorder->setLineWidth(2);
    PanelColorBorder->setFixedSize(SwatchSize, SwatchSize);
    auto* border = new QHBoxLayout(PanelColorBorder);
    border->setContentsMargins(2, 2, 2, 2);
    PanelColor = new QWidget(PanelColorBorder);
    PanelColor->setAutoFillBackground(true);
    PanelColor->setCursor(Qt::PointingHandCursor);
    // Clicks on the inner panel are caught in eventFilter below; the sunken frame around it does
    // not react.
    PanelColor->installEventFilter(this);
    border->addWidget(PanelColor);
    FLayout->addWidget(PanelColorBorder);
    SetSwatch(PanelColor, FColor);

    ColorDialogExecute = [](TFrameColorPrompt* Frame, TColor& Value) {
        const QColor chosen = QColorDialog::getColor(QColor::fromRgb(ColorToQRgb(Value)), Frame->parentWidget(),
                                                     QString(), QColorDialog::DontUseNativeDialog);
        // A cancelled dialog returns an invalid colour, so false comes back and Value keeps the
        // colour passed in.
        if (!chosen.isValid()) return false;
        Value = QRgbToColor(chosen.rgb());
        return true;
    };

    SetColor(clBlack);
    SetAutoSizeLabel(true);
}

TFrameColorPrompt::~TFrameColorPrompt() = default;

QString TFrameColorPrompt::Caption() const
{
    return LabelCaption->text();
}

void TFrameColorPrompt::SetCaption(const QString& Value)
{
    LabelCaption->setText(Value);
    CheckBoxCaption->setText(Value);
    if (FAutoSizeLabel) {
        FitCaption(LabelCaption);
        FitCaption(CheckBoxCaption);
    }
}

QString TFrameColorPrompt::ColorHint(TColor Value)
{
    const uint32_t v = Value.Value;
    // Red sits in the low byte: for Value 0x00FF8000 this passes 0x00, 0x80 and 0xFF, so the hint
    // reads $0080FF with Red 0, Green 128, Blue 255.
    return Format(QString::fromLatin1(SColorHint), {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF});
}

void TFrameColorPrompt::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    SetSwatch(PanelColor, Value);
    PanelColor->setToolTip(ColorHint(Value));
    DoChange();
}

QWidget* TFrameColorPrompt::CaptionControl() const
{
    return FCheckbox ? static_cast<QWidget*>(CheckBoxCaption) : static_cast<QWidget*>(LabelCaption);
}

int TFrameColorPrompt::LabelWidth() const
{
    return CaptionControl()->width();
}

void TFrameColorPrompt::SetLabelWidth(int Value)
{
    // Auto sizing goes off first, so a later SetCaption keeps this width; only the caption control
    // now in use is fixed, the hidden one keeps its own width.
    SetAutoSizeLabel(false);
    CaptionControl()->setFixedWidth(Value);
}

void TFrameColorPrompt::FitCaption(QWidget* Control)
{
    // Both limits are cleared so a width fixed earlier by a fit or by SetLabelWidth goes, then the
    // width is fixed to what the current text needs.
    Control->setMinimumWidth(0);
    Control->setMaximumWidth(QWIDGETSIZE_MAX);
    Control->setFixedWidth(Control->sizeHint().width());
}

void TFrameColorPrompt::SetAutoSizeLabel(bool Value)
{
    FAutoSizeLabel = Value;
    // Off keeps the widths the captions have now, as a label that stops sizing itself does.
    if (Value) {
        FitCaption(LabelCaption);
        FitCaption(CheckBoxCaption);
    }
}

void TFrameColorPrompt::SetCheckbox(bool Value)
{
    if (Value == FCheckbox) return;
    FCheckbox = Value;
    LabelCaption->setVisible(!Value);
    CheckBoxCaption->setVisible(Value);
}

bool TFrameColorPrompt::Checked() const
{
    return CheckBoxCaption->isChecked();
}

void TFrameColorPrompt::SetChecked(bool Value)
{
    CheckBoxCaption->setChecked(Value);
}

void TFrameColorPrompt::DoChange()
{
    if (OnChange) OnChange(this);
}

void TFrameColorPrompt::CheckBoxCaptionClick()
{
    DoChange();
}

void TFrameColorPrompt::PanelColorClick()
{
    // The dialog edits a copy, so a cancel leaves FColor alone; choosing the colour already shown
    // makes SetColor return early and OnChange stays quiet.
    TColor chosen = FColor;
    if (ColorDialogExecute && ColorDialogExecute(this, chosen)) SetColor(chosen);
}

bool TFrameColorPrompt::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == PanelColor && Event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        // Only a left-button release inside the swatch counts, so pressing and dragging off the
        // swatch opens nothing; a handled release is consumed.
        if (mouse->button() == Qt::LeftButton && PanelColor->rect().contains(mouse->position().toPoint())) {
            GuardedCall([this] { PanelColorClick(); });
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
