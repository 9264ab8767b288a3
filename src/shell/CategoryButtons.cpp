/*
 * Builds a scrollable column of collapsible categories, each a clickable header drawn above a body
 * of checkable tool buttons bound to actions. Categories are kept in FCategories in the order they
 * are added, and that position is the index every method takes. Clicking a header toggles the
 * body's visibility and calls OnCategoryExpanded when it opens. Arrange reapplies button style and
 * size to a category whenever a button is added, the button size changes or full-size mode
 * changes. Lookups by action scan every button of every category.
 */
#include "CategoryButtons.h"

#include "platform/Exceptions.h"

#include <QAction>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A category's header: bold caption on the category's colour with a plus or minus sign.
class TCategoryHeader : public QWidget {
public:
    TCategoryHeader(const QString& Caption, const QColor& Color, QWidget* Parent)
        : QWidget(Parent), FCaption(Caption), FColor(Color)
    {
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
        // The header is the bold font's height plus 6 pixels.
        setFixedHeight(fontMetrics().height() + 6);
        setCursor(Qt::PointingHandCursor);
    }
    void SetCollapsed(bool Value)
    {
        FCollapsed = Value;
        update();
    }
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), FColor);
        // The 9 by 9 sign is centred vertically, 4 pixels from the left: a height of 20 puts its
        // top at (20 - 9) / 2 = 5.
        const QRect sign(4, (height() - 9) / 2, 9, 9);
        p.setPen(palette().color(QPalette::Shadow));
        p.fillRect(sign, palette().color(QPalette::Base));
        p.drawRect(sign.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Text));
        p.drawLine(sign.left() + 2, sign.center().y(), sign.right() - 2, sign.center().y());
        // The horizontal bar is always drawn and the vertical one only when collapsed, so a
        // collapsed header shows plus and an open one minus.
        if (FCollapsed) p.drawLine(sign.center().x(), sign.top() + 2, sign.center().x(), sign.bottom() - 2);
        p.drawText(rect().adjusted(sign.right() + 5, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, FCaption);
    }
    void mousePressEvent(QMouseEvent*) override
    {
        // The click handler runs through GuardedCall rather than directly.
        if (OnClick) GuardedCall(OnClick);
    }

private:
    QString FCaption;
    QColor FColor;
    bool FCollapsed = false;
};

} // namespace

// Header and Body are children of FContent and the buttons children of Body, so Qt parents own the
// widgets.
struct TCategoryButtons::TCategory {
    QString Caption;
    TCategoryHeader* Header = nullptr;
    QWidget* Body = nullptr;
    QList<QToolButton*> Buttons;
    bool Collapsed = false;
};

TCategoryButtons::TCategoryButtons(QWidget* Parent) : TScrollBox(Parent)
{
    // The content follows the viewport width and never scrolls sideways, so full-size buttons fill
    // the row.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    FContent = new QWidget;
    FLayout = new QVBoxLayout(FContent);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(1);
    // The trailing stretch keeps categories at the top; AddCategory inserts before it.
    FLayout->addStretch(1);
    setWidget(FContent);
}

TCategoryButtons::~TCategoryButtons() = default;

int TCategoryButtons::AddCategory(const QString& Caption, const QColor& Color, bool Collapsed)
{
    auto category = std::make_unique<TCategory>();
    category->Caption = Caption;
    category->Header = new TCategoryHeader(Caption, Color, FContent);
    category->Body = new QWidget(FContent);
    auto* body = new QVBoxLayout(category->Body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    const int index = int(FCategories.size());
    // The header captures its position, which stays right only while categories keep their places
    // in FCategories.
    category->Header->OnClick = [this, index] { Toggle(index); };
    // Before the stretch that keeps everything at the top.
    FLayout->insertWidget(FLayout->count() - 1, category->Header);
    FLayout->insertWidget(FLayout->count() - 1, category->Body);
    FCategories.push_back(std::move(category));
    // Applies the starting state to both the header sign and the body's visibility.
    SetCollapsed(index, Collapsed);
    return index;
}

QToolButton* TCategoryButtons::AddButton(int Category, QAction* Action)
{
    // at() throws std::out_of_range for a bad category index.
    TCategory& category = *FCategories.at(size_t(Category));
    auto* button = new QToolButton(category.Body);
    button->setDefaultAction(Action);
    button->setAutoRaise(true);
    // Checkable so SetSelectedItem can mark the selected action's button.
    button->setCheckable(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(FButtonSize.height() + 2);
    static_cast<QVBoxLayout*>(category.Body->layout())->addWidget(button);
    category.Buttons << button;
    Arrange(category);
    return button;
}

QString TCategoryButtons::CategoryCaption(int Category) const { return FCategories.at(size_t(Category))->Caption; }

bool TCategoryButtons::Collapsed(int Category) const { return FCategories.at(size_t(Category))->Collapsed; }

void TCategoryButtons::SetCollapsed(int Category, bool Value)
{
    TCategory& category = *FCategories.at(size_t(Category));
    category.Collapsed = Value;
    category.Header->SetCollapsed(Value);
    category.Body->setVisible(!Value);
}

void TCategoryButtons::Toggle(int Category)
{
    // expand is true when the category was collapsed; the callback fires only on opening, after
    // the body is shown.
    const bool expand = Collapsed(Category);
    SetCollapsed(Category, !expand);
    if (expand && OnCategoryExpanded) OnCategoryExpanded(Category);
}

int TCategoryButtons::CategoryOf(QAction* Action) const
{
    for (size_t i = 0; i < FCategories.size(); ++i)
        for (QToolButton* button : FCategories[i]->Buttons)
            if (button->defaultAction() == Action) return int(i);
    // -1 when no button has Action.
    return -1;
}

QToolButton* TCategoryButtons::ButtonOf(QAction* Action) const
{
    for (const auto& category : FCategories)
        for (QToolButton* button : category->Buttons)
            if (button->defaultAction() == Action) return button;
    return nullptr;
}

void TCategoryButtons::SetSelectedItem(QAction* Action)
{
    FSelected = Action;
    for (const auto& category : FCategories)
        for (QToolButton* button : category->Buttons) button->setChecked(button->defaultAction() == Action);
}

void TCategoryButtons::ScrollIntoView(QAction* Action)
{
    if (QToolButton* button = ButtonOf(Action)) ensureWidgetVisible(button, 0, 0);
}

void TCategoryButtons::SetButtonSize(QSize Value)
{
    FButtonSize = Value;
    for (const auto& category : FCategories) Arrange(*category);
}

void TCategoryButtons::SetFullSize(bool Value)
{
    // Setting the same value skips rearranging every button.
    if (FFullSize == Value) return;
    FFullSize = Value;
    for (const auto& category : FCategories) Arrange(*category);
}

void TCategoryButtons::Arrange(TCategory& Category)
{
    for (QToolButton* button : Category.Buttons) {
        button->setToolButtonStyle(FFullSize ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        // Icons stay 16 by 16 whatever FButtonSize is; the button is 2 pixels larger than
        // FButtonSize in height, and in width too when not full size.
        button->setIconSize(QSize(16, 16));
        button->setFixedHeight(FButtonSize.height() + 2);
        // In full size the width limit is removed so the expanding policy fills the row; otherwise
        // the width is fixed.
        if (FFullSize) {
            button->setMinimumWidth(0);
            button->setMaximumWidth(QWIDGETSIZE_MAX);
        } else
            button->setFixedWidth(FButtonSize.width() + 2);
    }
}

void TCategoryButtons::resizeEvent(QResizeEvent* Event)
{
    TScrollBox::resizeEvent(Event);
    // OnResize runs after the base class has handled the resize.
    if (OnResize) GuardedCall(OnResize);
}
