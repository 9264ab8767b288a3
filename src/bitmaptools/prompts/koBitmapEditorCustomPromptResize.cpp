/*
 * Builds the size part of a resize prompt: two whole-number edits for the new width and height, a
 * check box that locks them to the proportions of the original size, and a bracket with a chain
 * link shown beside the edits while the lock is on. When the lock is on, each change of one edit
 * recomputes the other from the reference size set through SetOriginalImageWidth and
 * SetOriginalImageHeight. The shared FChanging flag makes every handler return at once while
 * another is running, so writing one edit from inside the other's handler cannot start a loop.
 * Descendants add further group boxes to the outer vertical layout.
 */
#include "koBitmapEditorCustomPromptResize.h"

#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "platform/Bitmap.h"
#include "platform/Draw32.h"
#include "platform/Exceptions.h"
#include "platform/UpdateGuard.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The chain link and the bracket that joins the two edits while the proportions are kept.
class TLinkPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Draws a bracket whose left side is open toward the edits, with a link symbol near its right
    // edge, in the palette's mid and text colours.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor edge = palette().color(QPalette::Mid);
        painter.setPen(edge);
        // Flat bevels on the top, right and bottom edges.
        const int r = width() - 1, b = height() - 1;
        painter.drawLine(0, 0, r, 0);
        painter.drawLine(r, 0, r, b);
        painter.drawLine(0, b, r, b);
        // The link, 16 x 16, centred on the bracket.
        const QRectF link(r - 20, (height() - 16) / 2.0, 16, 16);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
        // The link is two rounded 8 x 7 rectangles stacked so that they touch at the middle of the
        // 16 px square.
        painter.drawRoundedRect(QRectF(link.left() + 4, link.top() + 1, 8, 7), 3, 3);
        painter.drawRoundedRect(QRectF(link.left() + 4, link.top() + 8, 8, 7), 3, 3);
    }
};

// Each edit accepts whole numbers from 1 to MaxBitmapSide, in steps of 1.
TBMDSpinEdit* SizeEdit(QWidget* Parent)
{
    auto* edit = new TBMDSpinEdit(Parent);
    // Any size the editor can hold: an image larger than a small bound would be shown, and resized, at that
    // bound.
    edit->SetMinValue(1);
    edit->SetMaxValue(MaxBitmapSide);
    edit->SetIncrement(1);
    // With no decimals the edit holds only whole sizes, so the truncation in ImageWidth and
    // ImageHeight removes nothing in normal use.
    edit->SetPrecision(0);
    edit->SetGaugeHeight(1);
    edit->setFixedWidth(85);
    // Typing updates the other edit as the digits come.
    edit->setKeyboardTracking(true);
    return edit;
}

} // namespace

TFrameCustomResizePrompt::TFrameCustomResizePrompt(QWidget* Owner) : QWidget(Owner)
{
    setFixedWidth(314);
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSizeConstraint(QLayout::SetMinimumSize);
    FGroupSize = new QGroupBox(QStringLiteral(" &Size "), this);
    FLayout->addWidget(FGroupSize);

    auto* grid = new QGridLayout(FGroupSize);
    auto* labelWidth = new QLabel(QStringLiteral("&Width:"), FGroupSize);
    auto* labelHeight = new QLabel(QStringLiteral("&Height:"), FGroupSize);
    FEditWidth = SizeEdit(FGroupSize);
    FEditHeight = SizeEdit(FGroupSize);
    labelWidth->setBuddy(FEditWidth);
    labelHeight->setBuddy(FEditHeight);
    FPanelLink = new TLinkPanel(FGroupSize);
    FPanelLink->setFixedWidth(28);
    FCheckBoxLink = new QCheckBox(QStringLiteral("&Maintain aspect ratio"), FGroupSize);
    grid->addWidget(labelWidth, 0, 0);
    grid->addWidget(FEditWidth, 0, 1);
    grid->addWidget(labelHeight, 1, 0);
    grid->addWidget(FEditHeight, 1, 1);
    grid->addWidget(FPanelLink, 0, 2, 2, 1);
    // Columns 0 to 2 hold the labels, the edits and the bracket spanning both rows; the check box
    // spans all four columns, and the stretch on column 3 keeps everything packed to the left.
    grid->addWidget(FCheckBoxLink, 2, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    // The bracket stays hidden until the lock is turned on.
    FPanelLink->setVisible(false);

    FEditWidth->OnChange = [this](TBMDSpinEdit*) { EditWidthChange(); };
    FEditHeight->OnChange = [this](TBMDSpinEdit*) { EditHeightChange(); };
    // QAbstractButton::clicked is emitted only when the user clicks, never by setChecked, so
    // SetLockAspect has to update the bracket itself.
    connect(FCheckBoxLink, &QCheckBox::clicked, this, [this] { GuardedCall([this] { CheckBoxLinkClick(); }); });
}

int TFrameCustomResizePrompt::ImageWidth() const
{
    // The edit's value is truncated toward zero, so 12.7 becomes 12.
    return int(std::trunc(FEditWidth->Value()));
}

void TFrameCustomResizePrompt::SetImageWidth(int Value)
{
    FEditWidth->SetValue(Value);
}

int TFrameCustomResizePrompt::ImageHeight() const
{
    return int(std::trunc(FEditHeight->Value()));
}

void TFrameCustomResizePrompt::SetImageHeight(int Value)
{
    FEditHeight->SetValue(Value);
}

bool TFrameCustomResizePrompt::LockAspect() const
{
    return FCheckBoxLink->isChecked();
}

void TFrameCustomResizePrompt::SetLockAspect(bool Value)
{
    FCheckBoxLink->setChecked(Value);
    FPanelLink->setVisible(Value);
}

// The other edit follows only while the lock is on and this edit either holds input it accepts or
// does not have focus.
bool TFrameCustomResizePrompt::MayFollow(TBMDSpinEdit* Edit) const
{
    // An entry still being typed is left alone.
    return LockAspect() && (Edit->hasAcceptableInput() || !Edit->hasFocus());
}

void TFrameCustomResizePrompt::HeightFromWidth()
{
    // ReferenceWidth and ReferenceHeight are never below 1, so neither MulDiv call divides by
    // zero.
    const int w = ReferenceWidth(), h = ReferenceHeight();
    int height = MulDiv(ImageWidth(), h, w);
    // With an original of 1000 x 10 and a width of 40, the height comes out as 0.4 and lands at 0.
    // It is raised to 2, and the width becomes MulDiv(2, 1000, 10) = 200.
    if (height < 1) {
        height = 2;
        SetImageWidth(MulDiv(2, w, h));
    }
    SetImageHeight(height);
}

void TFrameCustomResizePrompt::EditWidthChange()
{
    // Re-entry guard: TFinally clears the flag on every exit, so a change this handler makes to
    // the height edit reaches EditHeightChange with the flag still set and is ignored.
    if (FChanging) return;
    FChanging = true;
    TFinally done([this] { FChanging = false; });
    if (MayFollow(FEditWidth)) HeightFromWidth();
}

void TFrameCustomResizePrompt::EditHeightChange()
{
    if (FChanging) return;
    FChanging = true;
    TFinally done([this] { FChanging = false; });
    // The guard is taken before this check, so it also covers a handler that changes nothing.
    if (!MayFollow(FEditHeight)) return;
    const int w = ReferenceWidth(), h = ReferenceHeight();
    int width = MulDiv(ImageHeight(), w, h);
    // For an original of 10 x 1000 and a height of 40, the width comes out at 0.4. It is set to 1,
    // and the height becomes MulDiv(1, 1000, 10) = 100.
    if (width < 1) {
        width = 1;
        SetImageHeight(MulDiv(1, h, w));
    }
    SetImageWidth(width);
}

void TFrameCustomResizePrompt::CheckBoxLinkClick()
{
    if (FChanging) return;
    FChanging = true;
    TFinally done([this] { FChanging = false; });
    FPanelLink->setVisible(LockAspect());
    // When the lock is turned on, the current width is kept and the height is recomputed from it.
    if (LockAspect()) HeightFromWidth();
}

void TFrameCustomResizePrompt::Change()
{
    if (FChanging) return;
    FChanging = true;
    TFinally done([this] { FChanging = false; });
    FPanelLink->setVisible(LockAspect());
    // Shows the bracket to match the check box, then notifies the owner. While another handler is
    // running, the FChanging guard suppresses both.
    if (OnChange) OnChange(this);
}
