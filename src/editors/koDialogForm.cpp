/*
 * Shows a dialog template as a window in the classic look for the designer. The form widget holds
 * the controls and is a child of a frame widget that paints the border and caption, and the frame
 * is what sits in the caller's parent. The frame always sizes itself to the form plus margins that
 * depend on the border style, and the form and frame clear each other's back pointers when either
 * is destroyed. Style bits of the template decide the border style, caption buttons and font. A
 * disabled menu bar is filled from a menu resource. Designer controls each hold a live widget from
 * the control factory and decide which clicks select them.
 */
#include "koDialogForm.h"

#include "kinds/DialogControlPictures.h"

#include "designer/Components.h"
#include "editors/koDialogControlFactory.h"
#include "editors/koDialogUnits.h"
#include "kinds/koResourceItemMenu.h"
#include "platform/Exceptions.h"
#include "platform/VirtualKeys.h"
#include "shell/PlainText.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace {

// Window and dialog style bits.
constexpr uint32_t WsPopup = 0x80000000, WsClipSiblings = 0x04000000, WsBorder = 0x00800000, WsDlgFrame = 0x00400000;
// A caption is two bits, so a test for it compares the masked style with both bits rather than
// testing for any bit.
constexpr uint32_t WsCaption = WsBorder | WsDlgFrame;
constexpr uint32_t WsSysMenu = 0x00080000, WsThickFrame = 0x00040000, WsMinimizeBox = 0x00020000, WsMaximizeBox = 0x00010000;
constexpr uint32_t DsFixedSys = 0x08, DsModalFrame = 0x80;
constexpr uint32_t WsExDlgModalFrame = 0x1, WsExTransparent = 0x20, WsExToolWindow = 0x80, WsExWindowEdge = 0x100;
constexpr uint32_t WsExContextHelp = 0x400;

// Edges and captions of the classic look at 96 DPI.
constexpr int SizingEdge = 4;
constexpr int FixedEdge = 3;
constexpr int ThinEdge = 1;
constexpr int CaptionBarHeight = 18;
constexpr int SmallCaptionBarHeight = 15;
// The strip of a sizing edge, from the corner, that sizes both ways.
constexpr int CornerGrip = 16;
// How far in from its sides a group box's frame takes a click.
constexpr int GroupBoxEdge = 4;

// The stock fonts: the system font is a bold sans face, the fixed one a monospace face, both at 10
// points (13 pixels at 96 DPI), which gives base units close to the platform's 8 x 16 and 8 x 15.
constexpr int StockFontPoints = 10;

// The icon of a window that has none of its own: a small window.
QIcon DefaultWindowIcon()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(QRect(1, 2, 14, 12), Qt::white);
    // The same dark blue as the active caption's fade start in TDialogFormFrame::Paint.
    painter.fillRect(QRect(1, 2, 14, 3), QColor(0x0A, 0x24, 0x6A));
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawRect(QRect(1, 2, 13, 11));
    return QIcon(picture);
}

// Marks what FillDialogMenuBar made, so that the next fill takes it away and nothing else.
constexpr char DialogMenuEntry[] = "atelierDialogMenuEntry";

QFont SystemFont()
{
    QFont font = DialogFont(QStringLiteral("MS Sans Serif"), StockFontPoints, 700);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont FixedSystemFont()
{
    // Takes the first of the listed monospace families that is installed, matched
    // case-insensitively, and otherwise keeps the platform's fixed font family.
    const QStringList families = QFontDatabase::families();
    QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    for (const char* candidate : {"DejaVu Sans Mono", "Liberation Mono", "Nimbus Mono PS"})
        if (families.contains(QLatin1String(candidate), Qt::CaseInsensitive)) {
            family = QLatin1String(candidate);
            break;
        }
    QFont font = DialogFont(family, StockFontPoints);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

QKeySequence KeySequenceOf(TShortCut ShortCut)
{
    // The low byte is the virtual key. A key with no Qt equivalent gives an empty sequence, so the
    // entry shows no shortcut even if modifier bits are set.
    const int key = QtKeyOfVirtualKey(uint8_t(ShortCut.Value & 0xFF));
    if (key == 0) return {};
    int modifiers = 0;
    if (ShortCut.Value & scShift) modifiers |= Qt::ShiftModifier;
    if (ShortCut.Value & scCtrl) modifiers |= Qt::ControlModifier;
    if (ShortCut.Value & scAlt) modifiers |= Qt::AltModifier;
    return QKeySequence(key | modifiers);
}

// The caption, a blank for none, and the text after the first TAB, which menus show as the shortcut.
QString EntryText(const TResourceMenuItem* Entry)
{
    QString text = Entry->Caption();
    if (text.isEmpty()) text = QStringLiteral(" ");
    const QString& full = Entry->Text();
    // For a Text of "&Open\tCtrl+O", the result is Caption() followed by "\tCtrl+O". Qt shows the
    // part after the tab in the shortcut column.
    const qsizetype tab = full.indexOf(QLatin1Char('\t'));
    if (tab >= 0) text += full.mid(tab);
    return text;
}

template <class T> T* Marked(T* Object)
{
    // A dynamic property; FillDialogMenuBar deletes only the children where it is true, so the
    // bar's other children survive a refill.
    Object->setProperty(DialogMenuEntry, true);
    return Object;
}

void ApplyEntry(QAction* Action, const TResourceMenuItem* Entry)
{
    // Only checked entries are made checkable, so an unchecked entry draws no check mark.
    Action->setCheckable(Entry->Checked());
    Action->setChecked(Entry->Checked());
    Action->setEnabled(Entry->Enabled());
    Action->setToolTip(PlainToolTip(Action->toolTip())); // the caption comes from the file
    // The default entry is shown in bold, as the platform's menus show it.
    if (Entry->Default()) {
        QFont font = Action->font();
        font.setBold(true);
        Action->setFont(font);
    }
}

// Target is the bar or one of its menus; everything made is a child of Bar.
void AddEntries(QMenuBar* Bar, QWidget* Target, TResourceMenuItems* Entries)
{
    // Submenus recurse with the new menu as Target, but every object is still parented to Bar.
    // This keeps every entry, at any depth, a direct child that FillDialogMenuBar can find.
    for (int i = 0; i < Entries->Count(); ++i) {
        const TResourceMenuItem* entry = Entries->Items(i);
        if (entry->Separator()) {
            QAction* separator = Marked(new QAction(Bar));
            separator->setSeparator(true);
            Target->addAction(separator);
        } else if (entry->HasSubItems()) {
            QMenu* menu = Marked(new QMenu(EntryText(entry), Bar));
            // The menu is a popup window of its own, so the bar's style, palette and font are
            // handed over explicitly. The style is passed on only when one was set on the bar.
            if (Bar->testAttribute(Qt::WA_SetStyle)) menu->setStyle(Bar->style());
            menu->setPalette(Bar->palette());
            menu->setFont(Bar->font());
            ApplyEntry(menu->menuAction(), entry);
            Target->addAction(menu->menuAction());
            AddEntries(Bar, menu, entry->Items());
        } else {
            QAction* action = Marked(new QAction(EntryText(entry), Bar));
            ApplyEntry(action, entry);
            action->setShortcut(KeySequenceOf(entry->ShortCut()));
            // Shown, never used: the host window's own shortcuts must keep working.
            action->setShortcutContext(Qt::WidgetShortcut);
            Target->addAction(action);
        }
    }
}

// The dialog's menu bar. It is disabled so that its mnemonics (which Qt grabs for the whole window)
// and its entries' shortcuts never fire, or the host window's keys would be ambiguous; it paints
// as an enabled bar.
class TDialogMenuBar : public QMenuBar {
public:
    explicit TDialogMenuBar(QWidget* Parent) : QMenuBar(Parent)
    {
        // A non-native bar is drawn inside the form instead of being taken over by a platform-wide
        // menu bar.
        setNativeMenuBar(false);
        setEnabled(false);
        setStyle(ClassicDialogStyle());
        // The bar starts hidden; showEvent places it when it appears.
        hide();
    }

    void Arrange()
    {
        // Spans the parent's width at its top, with its height taken from the size hint. The
        // events below call this again whenever entries, font or style can change that height.
        if (QWidget* parent = parentWidget()) setGeometry(0, 0, parent->width(), sizeHint().height());
    }

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        // The disabled flag alone, without the events setEnabled sends: the bar looks enabled.
        setAttribute(Qt::WA_Disabled, false);
        GuardedCall([&] { QMenuBar::paintEvent(Event); });
        setAttribute(Qt::WA_Disabled, true);
    }
    void showEvent(QShowEvent* Event) override
    {
        QMenuBar::showEvent(Event);
        Arrange();
    }
    void actionEvent(QActionEvent* Event) override
    {
        QMenuBar::actionEvent(Event);
        Arrange();
    }
    void changeEvent(QEvent* Event) override
    {
        QMenuBar::changeEvent(Event);
        if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange) Arrange();
    }
};

} // namespace

// Each style bit present narrows the candidate set by intersection, and the first candidate left
// in the listed order wins. For example, a style of 0 keeps {bsNone, bsSingle} and answers bsNone,
// while WS_BORDER alone leaves {bsSingle}.
TFormBorderStyle DialogBorderStyle(uint32_t Style, uint32_t ExStyle)
{
    using TStyles = TSet<TFormBorderStyle>;
    TStyles styles{bsNone, bsSingle};
    if ((Style & WsCaption) == WsCaption) styles = styles * TStyles{bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWindow};
    if (Style & WsPopup) styles = styles * TStyles{bsNone, bsDialog};
    if (Style & WsBorder) styles = styles * TStyles{bsSingle, bsToolWindow};
    if (Style & WsThickFrame) styles = styles * TStyles{bsSizeable, bsSizeToolWindow};
    if ((Style & (WsDlgFrame | DsModalFrame)) || (ExStyle & (WsExDlgModalFrame | WsExWindowEdge)))
        styles = styles * TStyles{bsDialog};
    if (ExStyle & WsExToolWindow) styles = styles * TStyles{bsToolWindow, bsSizeToolWindow};
    // A combination that rules out every candidate falls back to a sizeable border.
    if (styles.IsEmpty()) return bsSizeable;
    for (const TFormBorderStyle style : {bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWindow})
        if (styles.Contains(style)) return style;
    return bsSizeable;
}

TBorderIcons DialogBorderIcons(uint32_t Style, uint32_t ExStyle)
{
    TBorderIcons icons;
    if (Style & WsSysMenu) icons.Include(biSystemMenu);
    if (Style & WsMinimizeBox) icons.Include(biMinimize);
    if (Style & WsMaximizeBox) icons.Include(biMaximize);
    if (ExStyle & WsExContextHelp) icons.Include(biHelp);
    return icons;
}

// Relies on the template carrying a font whenever DS_SETFONT is set. A bold flag raises the weight
// to at least 700: a bold font of weight 400 is drawn at 700, and a weight of 900 is kept.
QFont DialogFormFont(const TDialogResourceItem& Dialog)
{
    const uint32_t style = Dialog.Style();
    if (style & DS_SETFONT) {
        const TDialogFont* font = Dialog.Font();
        // With DS_FIXEDSYS as well, the template's face name is replaced by "MS Shell Dlg", but
        // its size, weight and italic are still used.
        const QString name = (style & DsFixedSys) ? QStringLiteral("MS Shell Dlg") : font->Name();
        int weight = font->Weight();
        if (font->IsBold() && weight < 700) weight = 700;
        return DialogFont(name, font->Size(), weight, font->IsItalic());
    }
    return (style & DsFixedSys) ? FixedSystemFont() : SystemFont();
}

void FillDialogMenuBar(QMenuBar* Bar, TMenuResourceItem* Menu)
{
    ATELIER_ASSERT(Bar);
    // clear() only detaches the actions; the objects stay alive as children of Bar until the
    // marked ones are deleted below. The child list is copied first because each delete shrinks
    // Bar's own list. A null Menu leaves the bar empty.
    Bar->clear();
    const QObjectList children = Bar->children();
    for (QObject* child : children)
        if (child->property(DialogMenuEntry).toBool()) delete child;
    if (Menu) AddEntries(Bar, Bar, Menu->Items());
}

// --- TDialogForm ------------------------------------------------------------------------------------

TDialogForm::TDialogForm(TDialogResourceItem* ResourceItem, QWidget* Parent)
    : QWidget(nullptr), FResourceItem(ResourceItem), FControlPictures(std::make_unique<TDialogControlPictures>())
{
    // The form is made without a parent and then put inside its new frame, so the frame is what is
    // placed in Parent. FFrame is set before any call that reaches FollowForm.
    FFrame = new TDialogFormFrame(this, Parent);
    setParent(FFrame);
    Components::SetIsForm(this, true);
    setStyle(ClassicDialogStyle());
    setPalette(ClassicDialogPalette());
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    // Made before ApplyDialogStyle, which arranges it.
    FMenuBar = new TDialogMenuBar(this);
    ApplyDialogStyle();
    // Done last so the margins reflect the border style that ApplyDialogStyle just set.
    FFrame->FollowForm();
}

TDialogForm::~TDialogForm()
{
    // Destroyed on its own rather than with its frame: the frame goes too. It must not find the form
    // among its children when it does.
    if (TDialogFormFrame* frame = FFrame) {
        FFrame = nullptr;
        // Clearing both links and leaving the frame keeps the frame's destructor from touching
        // this form, and stops the frame's child deletion from deleting the form a second time.
        frame->FForm = nullptr;
        setParent(nullptr);
        delete frame;
    }
}

void TDialogForm::ApplyDialogStyle()
{
    // Without a resource item, the caption, font, border style and icons all keep their current
    // values.
    if (!FResourceItem) return;
    const uint32_t style = FResourceItem->Style();
    const uint32_t exStyle = FResourceItem->ExStyle();
    FCaption = FResourceItem->Caption();
    setWindowTitle(FCaption);
    setFont(DialogFormFont(*FResourceItem));
    FBorderIcons = DialogBorderIcons(style, exStyle);
    FBorderStyle = DialogBorderStyle(style, exStyle);
    // For example, WS_SYSMENU with DS_MODALFRAME gets a close button but no icon at the caption's
    // left.
    FCaptionIcon = FBorderIcons.Contains(biSystemMenu) && !(style & DsModalFrame) && !(exStyle & WsExDlgModalFrame);
    ArrangeMenuBar();
    if (FFrame) FFrame->FollowForm();
}

void TDialogForm::SetBorderStyle(TFormBorderStyle Value)
{
    FBorderStyle = Value;
    if (FFrame) FFrame->FollowForm();
}

// The form refuses to close while it is being designed.
bool TDialogForm::CloseQuery() { return !Components::IsDesigning(this); }

void TDialogForm::Invalidate()
{
    if (FFrame) FFrame->update();
    update();
    // The search is recursive, and windows (such as the menu bar's popup menus) are left out.
    for (QWidget* child : findChildren<QWidget*>())
        if (!child->isWindow()) child->update();
}

QMenuBar* TDialogForm::MenuBar() const { return FMenuBar; }

void TDialogForm::setVisible(bool Visible)
{
    QWidget::setVisible(Visible);
    // The frame is the widget that sits in the parent, so it must be shown or hidden together with
    // the form, or the form would not appear.
    if (FFrame) FFrame->setVisible(Visible);
}

void TDialogForm::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    GuardedCall([this] {
        // Each form resize re-fits the menu bar to the new width and regrows the frame around the
        // form.
        ArrangeMenuBar();
        if (FFrame) FFrame->FollowForm();
    });
}

void TDialogForm::ArrangeMenuBar()
{
    if (FMenuBar) static_cast<TDialogMenuBar*>(FMenuBar)->Arrange();
}

// --- TDialogFormFrame -------------------------------------------------------------------------------

TDialogFormFrame::TDialogFormFrame(TDialogForm* Form, QWidget* Parent) : QWidget(Parent), FForm(Form)
{
    setStyle(ClassicDialogStyle());
    setPalette(ClassicDialogPalette());
    setMouseTracking(true);
}

TDialogFormFrame::~TDialogFormFrame()
{
    // When the frame goes first (for example, with its parent), the form is deleted with it as its
    // child. The null FFrame then keeps the form's destructor from deleting the frame again.
    if (FForm) FForm->FFrame = nullptr;
}

int TDialogFormFrame::EdgeWidth() const
{
    // A missing form counts as bsNone, so the frame has no edge and no caption.
    switch (FForm ? FForm->BorderStyle() : bsNone) {
    case bsSingle: return ThinEdge;
    case bsDialog:
    case bsToolWindow: return FixedEdge;
    case bsSizeable:
    case bsSizeToolWindow: return SizingEdge;
    default: return 0;
    }
}

int TDialogFormFrame::CaptionHeight() const
{
    switch (FForm ? FForm->BorderStyle() : bsNone) {
    case bsNone: return 0;
    case bsToolWindow:
    case bsSizeToolWindow: return SmallCaptionBarHeight;
    default: return CaptionBarHeight;
    }
}

bool TDialogFormFrame::Sizeable() const
{
    return FForm && (FForm->BorderStyle() == bsSizeable || FForm->BorderStyle() == bsSizeToolWindow);
}

QMargins TDialogFormFrame::FrameMargins() const
{
    const int edge = EdgeWidth();
    const int caption = CaptionHeight();
    // A line of the frame's colour parts the caption from the client area.
    return QMargins(edge, edge + (caption > 0 ? caption + 1 : 0), edge, edge);
}

QRect TDialogFormFrame::CaptionRect() const
{
    const int caption = CaptionHeight();
    if (caption == 0) return {};
    const int edge = EdgeWidth();
    // Lies inside the edges and never has a negative width on a very narrow frame.
    return QRect(edge, edge, qMax(0, width() - 2 * edge), caption);
}

void TDialogFormFrame::FollowForm()
{
    if (!FForm) return;
    const QMargins margins = FrameMargins();
    // The form sits at the margins' top left. A 200 x 100 form with a bsDialog border gives a
    // frame of 206 x 125.
    FForm->move(margins.left(), margins.top());
    resize(FForm->width() + margins.left() + margins.right(), FForm->height() + margins.top() + margins.bottom());
    update();
}

TDialogFormFrame::TSizeEdge TDialogFormFrame::EdgeAt(const QPoint& Pos) const
{
    // Only the right and bottom edges size the form. For example, on a sizeable 300 x 200 frame,
    // (298, 190) is within CornerGrip of the bottom and counts as the corner, while (298, 50)
    // counts as the right edge.
    if (!Sizeable() || !rect().contains(Pos)) return seNone;
    const int edge = EdgeWidth();
    const bool right = Pos.x() >= width() - edge;
    const bool bottom = Pos.y() >= height() - edge;
    if ((right && Pos.y() >= height() - CornerGrip) || (bottom && Pos.x() >= width() - CornerGrip)) return seCorner;
    if (right) return seRight;
    if (bottom) return seBottom;
    return seNone;
}

void TDialogFormFrame::paintEvent(QPaintEvent*)
{
    GuardedCall([this] {
        QPainter painter(this);
        Paint(painter);
    });
}

void TDialogFormFrame::Paint(QPainter& Painter)
{
    if (!FForm) return;
    const QPalette& pal = palette();
    // The background is painted first, then the border (a black line for bsSingle, the style's
    // window frame for the other bordered styles), then the caption.
    Painter.fillRect(rect(), pal.color(QPalette::Window));
    const TFormBorderStyle borderStyle = FForm->BorderStyle();
    if (borderStyle == bsSingle) {
        Painter.setPen(Qt::black);
        Painter.setBrush(Qt::NoBrush);
        Painter.drawRect(rect().adjusted(0, 0, -1, -1));
    } else if (borderStyle != bsNone) {
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = rect();
        frame.lineWidth = EdgeWidth();
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Active;
        style()->drawPrimitive(QStyle::PE_FrameWindow, &frame, &Painter, this);
    }
    const QRect captionRect = CaptionRect();
    if (captionRect.isEmpty()) return;

    const bool tool = borderStyle == bsToolWindow || borderStyle == bsSizeToolWindow;
    const TBorderIcons icons = FForm->BorderIcons();
    const bool systemMenu = icons.Contains(biSystemMenu);
    // Minimize and maximize are shown only with a system menu and never on a tool window, whatever
    // the icons ask for.
    const bool minimize = systemMenu && !tool && icons.Contains(biMinimize);
    const bool maximize = systemMenu && !tool && icons.Contains(biMaximize);
    QStyleOptionTitleBar bar;
    bar.initFrom(this);
    bar.rect = captionRect;
    bar.state |= QStyle::State_Active | QStyle::State_Enabled;
    bar.titleBarState = Qt::WindowActive;
    // A tool window is told by its smaller bar alone: the style draws no buttons on a tool's bar.
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint;
    bar.subControls = QStyle::SC_TitleBarLabel;
    bar.activeSubControls = QStyle::SC_None;
    // The buttons are kept in a list as well, because their rectangles later bound the caption
    // text.
    QList<QStyle::SubControl> buttons;
    if (systemMenu) {
        bar.titleBarFlags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        buttons << QStyle::SC_TitleBarCloseButton;
        // The icon at the left is drawn only for a caption icon on a full-size bar;
        // DefaultWindowIcon stands in for the window's own icon.
        if (FForm->CaptionIcon() && !tool) {
            bar.subControls |= QStyle::SC_TitleBarSysMenu;
            bar.icon = DefaultWindowIcon();
        }
        if (minimize) {
            bar.titleBarFlags |= Qt::WindowMinimizeButtonHint;
            buttons << QStyle::SC_TitleBarMinButton;
        }
        if (maximize) {
            bar.titleBarFlags |= Qt::WindowMaximizeButtonHint;
            buttons << QStyle::SC_TitleBarMaxButton;
        }
        // The platform shows help only on a caption without minimize and maximize.
        if (icons.Contains(biHelp) && !tool && !minimize && !maximize) {
            bar.titleBarFlags |= Qt::WindowContextHelpButtonHint;
            buttons << QStyle::SC_TitleBarContextHelpButton;
        }
    }
    for (const QStyle::SubControl button : buttons) bar.subControls |= button;
    // Active caption colours: the style fades from Highlight to Base.
    bar.palette.setColor(QPalette::Highlight, QColor(0x0A, 0x24, 0x6A));
    bar.palette.setColor(QPalette::Base, QColor(0xA6, 0xCA, 0xF0));
    bar.palette.setColor(QPalette::HighlightedText, Qt::white);
    style()->drawComplexControl(QStyle::CC_TitleBar, &bar, &Painter, this);

    // The text is drawn here: the style keeps room for an icon whenever there is a system menu.
    QRect textRect = captionRect.adjusted(3, 0, -2, 0);
    if (bar.subControls & QStyle::SC_TitleBarSysMenu)
        textRect.setLeft(style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarSysMenu, this).right() + 3);
    for (const QStyle::SubControl button : buttons)
        textRect.setRight(qMin(textRect.right(), style()->subControlRect(QStyle::CC_TitleBar, &bar, button, this).left() - 3));
    if (textRect.width() <= 0) return;
    Painter.save();
    // The caption always uses this 8-point bold face, whatever the dialog's own font is.
    Painter.setFont(DialogFont(QStringLiteral("MS Shell Dlg"), 8, 700));
    Painter.setPen(bar.palette.color(QPalette::HighlightedText));
    const QString text = Painter.fontMetrics().elidedText(FForm->Caption(), Qt::ElideRight, textRect.width());
    Painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    Painter.restore();
}

void TDialogFormFrame::mousePressEvent(QMouseEvent* Event)
{
    GuardedCall([&] {
        const QPoint pos = Event->position().toPoint();
        if (Event->button() == Qt::LeftButton && FForm) {
            const TSizeEdge edge = EdgeAt(pos);
            // A press on a sizing edge starts a drag and returns, so it never also counts as a
            // press on the caption.
            if (edge != seNone) {
                FSizing = edge;
                FSizeOrigin = Event->globalPosition().toPoint();
                FSizeStart = FForm->size();
                return;
            }
        }
        // A press on the caption only notifies the callback, if one is set; the frame itself does
        // not move.
        if (CaptionRect().contains(pos) && OnCaptionPressed) OnCaptionPressed();
    });
}

void TDialogFormFrame::mouseMoveEvent(QMouseEvent* Event)
{
    GuardedCall([&] {
        // Outside a drag, moves only set the sizing cursor. Mouse tracking, turned on in the
        // constructor, brings these moves even with no button held.
        if (FSizing == seNone || !FForm) {
            switch (EdgeAt(Event->position().toPoint())) {
            case seRight: setCursor(Qt::SizeHorCursor); break;
            case seBottom: setCursor(Qt::SizeVerCursor); break;
            case seCorner: setCursor(Qt::SizeFDiagCursor); break;
            default: unsetCursor();
            }
            return;
        }
        // The size is the start size plus the pointer's travel since the press, never below zero.
        // For example, a 200 x 100 form dragged 30 pixels right by its right edge becomes 230 x
        // 100.
        const QPoint delta = Event->globalPosition().toPoint() - FSizeOrigin;
        QSize size = FSizeStart;
        if (FSizing & seRight) size.setWidth(qMax(0, FSizeStart.width() + delta.x()));
        if (FSizing & seBottom) size.setHeight(qMax(0, FSizeStart.height() + delta.y()));
        // The form's resize is what the designer reports; the frame follows it.
        FForm->resize(size);
    });
}

void TDialogFormFrame::mouseReleaseEvent(QMouseEvent* Event)
{
    // Ending the drag on release returns later moves to setting the cursor only.
    if (Event->button() == Qt::LeftButton) FSizing = seNone;
}

// --- TDialogDesignerControl -------------------------------------------------------------------------

TDialogDesignerControl::TDialogDesignerControl(QWidget* Parent) : QWidget(Parent) {}

TDialogDesignerControl::~TDialogDesignerControl() = default;

void TDialogDesignerControl::SetItem(TDialogResourceItemControl* Value)
{
    // Setting the same item again does nothing. A new item rebuilds the live widget only once a
    // handle exists; before that, it is only stored.
    if (Value == FItem) return;
    FItem = Value;
    if (FItem && HandleAllocated()) CreateHandle();
}

QRect DialogControlRect(const TDialogResourceItemControl& Item, const TDialogBaseUnits& Units, int MenuOffset)
{
    // Left and Top go through int16_t, so a stored 0xFFF6 becomes -10 dialog units and a control
    // can sit partly outside the form. MenuOffset moves every control down below the menu bar.
    return QRect(DialogUnitsToPixelsX(int16_t(Item.Left()), Units), DialogUnitsToPixelsY(int16_t(Item.Top()), Units) + MenuOffset,
                 DialogUnitsToPixelsX(Item.Width(), Units), DialogUnitsToPixelsY(Item.Height(), Units));
}

TDialogControlTemplate DialogControlTemplate(const TDialogResourceItemControl& Item, const QRect& Rect,
                                             TDialogControlMode Mode)
{
    TDialogControlTemplate control;
    control.ClassName = Item.ClassName();
    control.Style = Item.Style();
    control.ExStyle = Item.ExStyle();
    control.Text = Item.Text();
    control.CreationData = Item.Extra();
    control.Rect = Rect;
    control.Mode = Mode;
    return control;
}

void TDialogDesignerControl::CreateHandle()
{
    // A designer control cannot build its widget without an item.
    if (!FItem) throw EInvalidOperation(QStringLiteral("A designer control has no dialog control to show."));
    if (QWidget* old = FLiveControl.data()) {
        // Made again while the form follows a change: an event may still be on its way to the old one.
        old->hide();
        // The old widget is hidden at once but deleted later, after any event already sent to it
        // has been delivered.
        old->deleteLater();
    }
    // The live widget is placed at the designer control's own local rectangle, so it fills the
    // control.
    TDialogControlTemplate control = DialogControlTemplate(*FItem, rect(), dcmDesign);
    control.Style |= WsClipSiblings;
    control.ExStyle |= WsExTransparent;
    QWidget* live = CreateDialogControl(control, this);
    FLiveControl = live;
    // The factory leaves a control without WS_VISIBLE hidden (dimmed); the designer shows every one.
    live->show();
    if (auto* image = dynamic_cast<IDialogStaticImageControl*>(live)) {
        auto* form = qobject_cast<TDialogForm*>(parentWidget());
        // Static controls with images get their picture through the item's control style. The
        // form's picture store is passed when the parent is a TDialogForm, and null otherwise.
        FItem->ControlStyle()->UpdateControl(image, form ? form->ControlPictures() : nullptr);
    }
}

bool TDialogDesignerControl::HitsAt(const QPoint& Pos) const
{
    if (!rect().contains(Pos)) return false;
    // A group box takes clicks only on its caption strip and on 4-pixel bands along its other
    // sides, so controls inside it can be picked. For example, on a 100 x 60 box with a 13-pixel
    // font, (50, 30) misses and (2, 30) hits.
    if (auto* group = qobject_cast<QGroupBox*>(FLiveControl.data())) {
        // The caption's line across the top, and a few pixels of the etched frame on the other sides.
        const int caption = std::max(group->fontMetrics().height(), GroupBoxEdge);
        return Pos.y() < caption || Pos.x() < GroupBoxEdge || Pos.x() >= width() - GroupBoxEdge ||
               Pos.y() >= height() - GroupBoxEdge;
    }
    // A combo takes only clicks on its closed box, not on the outlined dropped area. The simple
    // kind has no combo box and takes clicks everywhere in its rectangle.
    if (auto* combo = qobject_cast<TDialogComboControl*>(FLiveControl.data()); combo && combo->ComboBox())
        return combo->ComboBox()->geometry().contains(combo->mapFrom(this, Pos));
    return true;
}

void TDialogDesignerControl::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // Keeps the live widget covering the whole designer control after every resize.
    if (FLiveControl) FLiveControl->setGeometry(rect());
}
