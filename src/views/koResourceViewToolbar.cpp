/*
 * Shows a toolbar resource as a live row of tool buttons. LoadView finds the bitmap resource with
 * the toolbar's name in the same module, cuts it into button-sized cells in an image list, then
 * walks the toolbar's entries, giving each button the next cell as its icon and each separator a
 * fixed-width widget. Bitmap problems are reported in an error strip above the bar, and the
 * buttons are still built. TToolbarFlowLayout places the buttons on the strip widget and, once
 * loading is done, wraps them into rows that fit the pane's width.
 */
#include "koResourceViewToolbar.h"

#include "koResourceViewGraphics.h"

#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemToolbar.h"
#include "model/koResourcesModule.h"
#include "platform/Bitmap.h"
#include "platform/Format.h"
#include "shell/PlainText.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char* const SCaption = "Toolbar";
const char* const SBitmapNotFound =
    "Bitmap resource not found!\rA toolbar resource requires a bitmap resource with the same ID as the toolbar.";
const char* const SInvalidBitmap = "Invalid bitmap resource!";
const char* const SDimensionMismatch = "Bitmap dimensions does not match toolbar dimensions!";
const char* const SSeparatorHint = "Separator";
// Filled with the 1-based button number and the command ID; separators are not counted.
const char* const SButtonHint = "Button #%u (%s)";
const int SeparatorWidth = 8;
// PanelColor is both the pane's background and the top of the strip's gradient, so the bar fades
// out of the panel.
const QColor PanelColor(0xF4, 0xF4, 0xF4);
const QColor BarColor(0xE1, 0xE1, 0xE1);

QString Str(const char* Text) { return QString::fromUtf8(Text); }

// The toolbar's face: a vertical gradient with a border on all four edges.
class TToolbarStrip : public QWidget {
public:
    explicit TToolbarStrip(QWidget* Parent) : QWidget(Parent)
    {
        // The gradient fills every pixel, so Qt need not clear the background before painting.
        setAttribute(Qt::WA_OpaquePaintEvent);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Height for width lets the parent ask the flow layout how tall the wrapped rows are at a
        // given width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter canvas(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, PanelColor);
        gradient.setColorAt(1, BarColor);
        canvas.fillRect(rect(), gradient);
        canvas.setPen(palette().color(QPalette::Mid));
        // The rectangle is shrunk by one so the right and bottom border lines fall inside the
        // widget instead of one pixel past it.
        canvas.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// A separator entry: a fixed gap with an etched line down its middle.
class TToolbarSeparator : public QWidget {
public:
    explicit TToolbarSeparator(QWidget* Parent) : QWidget(Parent) { setToolTip(Str(SSeparatorHint)); }
    // The height stays 0 until LoadView sets it to the tallest button's height, so a separator
    // never makes the row taller.
    QSize sizeHint() const override { return {SeparatorWidth, FHeight}; }
    void SetHeight(int Value)
    {
        FHeight = Value;
        // updateGeometry tells the layout that the size hint has changed.
        updateGeometry();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter canvas(this);
        QStyleOption option;
        option.initFrom(this);
        option.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &canvas, this);
    }

private:
    int FHeight = 0;
};
} // namespace

// TToolbarFlowLayout

TToolbarFlowLayout::TToolbarFlowLayout(QWidget* Parent) : QLayout(Parent)
{
    // The layout adds no margin or gap of its own; the view gives it a one-pixel margin for the
    // strip's border.
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

// Each item taken is deleted, but the widgets themselves stay with their parent.
TToolbarFlowLayout::~TToolbarFlowLayout()
{
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void TToolbarFlowLayout::SetWrapable(bool Value)
{
    // An unchanged value skips invalidate, so repeated calls cause no relayout.
    if (Value == FWrapable) return;
    FWrapable = Value;
    invalidate();
}

void TToolbarFlowLayout::addItem(QLayoutItem* Item) { FItems.append(Item); }

QLayoutItem* TToolbarFlowLayout::takeAt(int Index)
{
    // Out-of-range indexes return null, which ends the destructor's loop.
    if (Index < 0 || Index >= FItems.size()) return nullptr;
    return FItems.takeAt(Index);
}

QSize TToolbarFlowLayout::sizeHint() const
{
    // Unwrapped, the row is as wide as all its widgets.
    int width = 0, height = 0;
    for (const QLayoutItem* item : FItems) {
        const QSize size = item->sizeHint();
        width += size.width();
        height = std::max(height, size.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize TToolbarFlowLayout::minimumSize() const
{
    // A pane smaller than the bar cuts it off: a damaged button size must not blow up the window.
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

// Measures only. The rectangle's height is unused: the rows are laid into the width, and the
// height they need is returned.
int TToolbarFlowLayout::heightForWidth(int Width) const { return DoLayout(QRect(0, 0, Width, 0), false); }

void TToolbarFlowLayout::setGeometry(const QRect& Rect)
{
    QLayout::setGeometry(Rect);
    DoLayout(Rect, true);
}

int TToolbarFlowLayout::DoLayout(const QRect& Rect, bool Apply) const
{
    const QRect area = Rect.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), rowHeight = 0;
    for (QLayoutItem* item : FItems) {
        const QSize size = item->sizeHint();
        // A widget moves to a new row only if its row already holds something, so a widget wider
        // than the whole width sits alone instead of leaving an empty row. Example: with width 100
        // and three 40-pixel buttons, the third starts at 80, and 80+40 exceeds 100, so it begins
        // row two at y equal to the first row's height.
        if (FWrapable && x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight;
            rowHeight = 0;
        }
        // Each widget always gets its own size hint; the layout never stretches or shrinks it.
        if (Apply) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
    const QMargins margins = contentsMargins();
    // The height used is the rows' span from the area's top plus the vertical margins.
    return y + rowHeight - area.y() + margins.top() + margins.bottom();
}

// TToolbarResourceItemView

TToolbarResourceItemView::TToolbarResourceItemView(QWidget* Parent)
    : TCustomResourceItemView(Parent), ImageList1(std::make_unique<TImageList>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel2 = new QWidget(this);
    Panel2->setAutoFillBackground(true);
    QPalette palette = Panel2->palette();
    palette.setColor(QPalette::Window, PanelColor);
    Panel2->setPalette(palette);
    layout->addWidget(Panel2);
    auto* panelLayout = new QVBoxLayout(Panel2);
    // The panel's margins and padding together.
    panelLayout->setContentsMargins(6, 6, 6, 6);
    panelLayout->setSpacing(0);

    const TViewErrorStrip strip = CreateViewErrorStrip(Panel2, ViewErrorGlyph(), QString());
    PanelError = strip.Panel;
    Image1 = strip.Image;
    LabelError = strip.Label;
    panelLayout->addWidget(PanelError);

    ToolBar1 = new TToolbarStrip(Panel2);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    FToolBarLayout = new TToolbarFlowLayout(ToolBar1);
    // Inside the border.
    FToolBarLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->addWidget(ToolBar1);
    // The stretch keeps the bar at its natural height at the top of the panel instead of spreading
    // it down.
    panelLayout->addStretch(1);
}

TToolbarResourceItemView::~TToolbarResourceItemView() = default;

QString TToolbarResourceItemView::GetCaption() { return Str(SCaption); }

void TToolbarResourceItemView::SetResourceItem(TCustomResourceItem* Item)
{
    TCustomResourceItemView::SetResourceItem(Item);
}

void TToolbarResourceItemView::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    TCustomResourceItemView::ResourceItemNotification(Item, Notification);
}

void TToolbarResourceItemView::ShowError(const QString& Message)
{
    QString text = Message;
    // Messages use \r as their line break; the label needs \n.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    LabelError->setText(text);
    PanelError->show();
}

void TToolbarResourceItemView::LoadView()
{
    // Everything from the previous item is dropped first: the cut images and every button and
    // separator on the strip.
    ImageList1->Clear();
    for (QWidget* child : ToolBar1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
    // Wrapping stays off while widgets are added. Switching it back on at the end is then a real
    // change, so it forces one fresh layout.
    FToolBarLayout->SetWrapable(false);
    PanelError->hide();
    auto* toolbar = dynamic_cast<TToolbarResourceItem*>(ResourceItem());
    if (!toolbar) return;
    // Negative dimensions count as 0, which the dimension check below reports.
    const QSize buttonSize(std::max(toolbar->Width(), 0), std::max(toolbar->Height(), 0));

    // The bitmap is looked up by the toolbar's own name under the bitmap resource type; without a
    // module there is nothing to find.
    TCustomResourceItem* bitmapItem = toolbar->Module() ? toolbar->Module()->Find(TResourceIdent::FromOrdinal(RT_BITMAP),
                                                                                 toolbar->Name())
                                                        : nullptr;
    // The list is sized to the buttons even when no cells are added on error.
    ImageList1->SetSize(buttonSize.width(), buttonSize.height());
    if (!bitmapItem) {
        ShowError(Str(SBitmapNotFound));
    } else if (const std::unique_ptr<TBitmap> bitmap = TCustomBitmapResourceItem::ItemToBitmap(bitmapItem);
               !bitmap || bitmap->Empty()) {
        ShowError(Str(SInvalidBitmap));
    } else {
        const int w = buttonSize.width(), h = buttonSize.height();
        // The error is shown, but cutting still goes on when both sizes are positive. With
        // 16-pixel buttons and a 70-pixel-wide bitmap, the mismatch is reported, yet cells at 0,
        // 16, 32 and 48 are still made and the leftover 6 pixels are dropped.
        if (w == 0 || h == 0 || bitmap->Width() % w != 0 || bitmap->Height() % h != 0) ShowError(Str(SDimensionMismatch));
        if (w > 0 && h > 0) {
            const QImage strip = bitmap->ToQImage();
            // Rows under the bitmap would only be transparent: a damaged height costs no memory.
            ImageList1->SetSize(w, std::min(h, strip.height()));
            // Only a 32-bit bitmap whose alpha is not ignored keeps its own transparency. Others
            // are masked with the bitmap's transparent colour, reduced to its 24 RGB bits.
            const bool alpha = bitmap->PixelFormat() == pf32bit && bitmap->AlphaFormat() != afIgnored;
            const int key = int(ColorToQRgb(ColorToRGB(bitmap->TransparentColor())) & 0xFFFFFF);
            for (int x = 0; x + w <= strip.width(); x += w) {
                const QImage cell = strip.copy(x, 0, w, ImageList1->Height());
                // A picture with its own alpha needs no key colour.
                if (alpha)
                    ImageList1->Add(cell);
                else
                    ImageList1->AddMasked(cell, key);
            }
        }
    }

    // Separators are collected so their height can be set once the tallest button is known.
    std::vector<TToolbarSeparator*> separators;
    int rowHeight = 0;
    // Counts buttons only. It serves both as the image index and, after the increment, as the
    // 1-based number in the tooltip. For button, separator, button, the images are 0 and 1 and the
    // tooltips say #1 and #2.
    unsigned number = 0;
    TResourceToolbarItems* buttons = toolbar->Buttons();
    for (int i = 0; i < buttons->Count(); ++i) {
        TResourceToolbarItem* entry = buttons->Items(i);
        if (entry->Separator()) {
            auto* separator = new TToolbarSeparator(ToolBar1);
            separators.push_back(separator);
            FToolBarLayout->addWidget(separator);
            continue;
        }
        auto* button = new QToolButton(ToolBar1);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIconSize(buttonSize);
        const QImage image = ImageList1->Image(int(number));
        // When the bitmap had fewer cells than there are buttons, the extra buttons get no icon.
        if (!image.isNull()) button->setIcon(QIcon(QPixmap::fromImage(image)));
        ++number;
        button->setToolTip(PlainToolTip(Format(Str(SButtonHint), {number, entry->Command()->ID()})));
        FToolBarLayout->addWidget(button);
        rowHeight = std::max(rowHeight, button->sizeHint().height());
    }
    for (TToolbarSeparator* separator : separators) separator->SetHeight(rowHeight);
    // Turning wrapping on invalidates the layout once, so the finished bar is laid out again in
    // rows for the current width.
    FToolBarLayout->SetWrapable(true);
}

// TToolbarResourceItemViewFactory

bool TToolbarResourceItemViewFactory::Handles(TCustomResourceItem* ResourceItem)
{
    // Every toolbar item gets this view, whatever state its bitmap is in.
    return dynamic_cast<TToolbarResourceItem*>(ResourceItem) != nullptr;
}

IResourceItemViewPtr TToolbarResourceItemViewFactory::CreateView() { return std::make_shared<TToolbarResourceItemView>(); }

void koResourceViewToolbar_Initialize() { TToolbarResourceItemViewFactory::ClassInfo()->Register(0); }

void koResourceViewToolbar_Finalize() { TToolbarResourceItemViewFactory::ClassInfo()->Unregister(); }
