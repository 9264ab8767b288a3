/*
 * Turns a dialog control template into a Qt widget that looks like that control, for the designer
 * (dcmDesign) and for a test run (dcmTest). CreateDialogControl normalises the class name with
 * DialogControlClassKey and lets CreateForKey pick a creator by that key and the style bits. When
 * the class is unknown, or a creator raises, it uses a TDialogPlaceholderControl instead; it then
 * parents, places and prepares the widget. Every widget of a control gets the one style from
 * ClassicDialogStyle and the palette from ClassicDialogPalette, and in design mode none of them
 * takes mouse or focus. The TDialog…Control classes paint what Qt has no widget for, drawing their
 * borders through PaintEdges first, while DialogControlCost weighs controls and DialogControlGlyph
 * renders one into an icon through the same path.
 */
#include "koDialogControlFactory.h"
#include "koDialogForm.h"

#include "kinds/DialogControlPictures.h"
#include "kinds/koResourceItemDialogControls.h"
#include "model/koResources.h"
#include "platform/Exceptions.h"
#include "shell/PlainText.h"

#include <QApplication>
#include <climits>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateTimeEdit>
#include <qdrawutil.h>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSlider>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using namespace DialogTypes;
// The style bits the model names, by class.
using TButton = TDialogControlButtonProperties;
using TEdit = TDialogControlEditProperties;
using TStatic = TDialogControlStaticProperties;
using TListBox = TDialogControlListboxProperties;
using TScrollBar = TDialogControlScrollbarProperties;

// Button kinds.
enum : uint32_t {
    BsPushButton = 0, BsDefPushButton = 1, BsCheckBox = 2, BsAutoCheckBox = 3, BsRadioButton = 4, Bs3State = 5,
    BsAuto3State = 6, BsGroupBox = 7, BsUserButton = 8, BsAutoRadioButton = 9, BsPushBox = 0xA, BsOwnerDraw = 0xB,
    BsSplitButton = 0xC, BsDefSplitButton = 0xD, BsCommandLink = 0xE, BsDefCommandLink = 0xF,
};
// The kind sits in the low four bits and is compared whole; the flags elsewhere in the low word
// (push-like, left text, flat and the rest) are tested separately.
constexpr uint32_t BsTypeMask = 0x0F;

// Edit alignment, the low bits (the model names the others).
constexpr uint32_t EsCenter = 1, EsRight = 2;

// Static kinds.
enum : uint32_t {
    SsLeft = 0, SsCenter = 1, SsRight = 2, SsIcon = 3, SsBlackRect = 4, SsGrayRect = 5, SsWhiteRect = 6,
    SsBlackFrame = 7, SsGrayFrame = 8, SsWhiteFrame = 9, SsUserItem = 0xA, SsSimple = 0xB, SsLeftNoWordWrap = 0xC,
    SsOwnerDraw = 0xD, SsBitmap = 0xE, SsEnhMetafile = 0xF, SsEtchedHorz = 0x10, SsEtchedVert = 0x11,
    SsEtchedFrame = 0x12,
};

// Scroll bar orientation.
constexpr uint32_t SbsVert = 1;

// The ellipsis bits of a static control, as one field.
constexpr uint32_t SsEllipsisMask = TStatic::EllipsisMask;

// Combo box kinds.
constexpr uint32_t CbsSimple = 1, CbsDropDown = 2;

// Common controls.
constexpr uint32_t LvsTypeMask = 3, LvsReport = 1, LvsSmallIcon = 2, LvsList = 3, LvsNoColumnHeader = 0x4000;
constexpr uint32_t UdsHorz = 0x40;
constexpr uint32_t PbsVertical = 4;
constexpr uint32_t TbsAutoTicks = 1, TbsVert = 2, TbsLeft = 4, TbsBoth = 8, TbsNoTicks = 0x10;
constexpr uint32_t DtsUpDown = 1, DtsLongDateFormat = 4, DtsTimeFormat = 9;
constexpr uint32_t SbarsSizeGrip = 0x100;

// Fixed so that pictures of a dialog do not change from day to day.
const QDate FixedDate(2000, 1, 1);

// Colours shared by ClassicDialogPalette and the painted controls below.
const QColor BtnFace(0xF0, 0xF0, 0xF0);
const QColor BtnShadow(0xA0, 0xA0, 0xA0);
const QColor BtnHighlight(0xFF, 0xFF, 0xFF);
const QColor BtnDarkShadow(0x69, 0x69, 0x69);
const QColor GrayRect(0x80, 0x80, 0x80);

// Class-specific style bits are read from the low 16 bits; the WS_ window bits are tested against
// the full style, as CreateEdit does for WS_HScroll.
uint32_t LowWord(uint32_t Style) { return Style & 0xFFFF; }

QPen DottedPen(const QColor& Color)
{
    QPen pen(Color);
    pen.setStyle(Qt::DotLine);
    return pen;
}

// A shadow outline, then a highlight outline one pixel down and right, which together read as a
// groove.
void DrawEtchedRect(QPainter& Painter, const QRect& Rect)
{
    Painter.setBrush(Qt::NoBrush);
    Painter.setPen(BtnShadow);
    Painter.drawRect(Rect.adjusted(0, 0, -1, -1));
    Painter.setPen(BtnHighlight);
    Painter.drawRect(Rect.adjusted(1, 1, 0, 0));
}

// Only <a ...> and </a> stay markup; everything else shows as typed.
QString LinkMarkup(const QString& Text)
{
    // An opening tag matches only when the a is followed by whitespace or >, so <abbr> stays text;
    // case is ignored, so </A> closes a link.
    static const QRegularExpression Anchor(QStringLiteral("<a(\\s[^>]*)?>|</a>"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = Anchor.globalMatch(Text);
    bool open = false;
    // Each match copies the escaped text before it, then keeps the tag only when it changes state:
    // a second opening while a link is open and a closing with none open are dropped. For example
    // x<y <a href=q>go</A> becomes x&lt;y <a href="#">go</a>.
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += Text.mid(last, match.capturedStart() - last).toHtmlEscaped();
        const bool closing = match.captured(0).startsWith(QLatin1String("</"));
        if (closing && open) {
            out += QLatin1String("</a>");
            open = false;
        } else if (!closing && !open) {
            // Every link looks the same; where it leads does not matter here.
            out += QLatin1String("<a href=\"#\">");
            open = true;
        }
        last = match.capturedEnd();
    }
    out += Text.mid(last).toHtmlEscaped();
    // An opening tag that is never closed still gives balanced markup.
    if (open) out += QLatin1String("</a>");
    return out;
}

void ApplyScrollBars(QAbstractScrollArea* Area, uint32_t Style, bool KeepShown)
{
    // A bar is off unless its WS_ bit is set; with the bit, KeepShown picks always-on over
    // as-needed. WS_VScroll alone with KeepShown false gives a vertical bar when needed and never
    // a horizontal one.
    const auto policy = [&](uint32_t Bit) {
        if (!(Style & Bit)) return Qt::ScrollBarAlwaysOff;
        return KeepShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    };
    Area->setVerticalScrollBarPolicy(policy(WS_VScroll));
    Area->setHorizontalScrollBarPolicy(policy(WS_HScroll));
}

void ApplyFrame(QFrame* Frame, uint32_t Style, uint32_t ExStyle)
{
    // Only one frame is used, chosen in this order: client edge (two-pixel sunken panel), static
    // edge (one-pixel sunken), WS_Border (plain box), else none. A control with both client edge
    // and border shows only the sunken panel, unlike PaintEdges, which draws each edge inside the
    // last.
    if (ExStyle & ws_ex_ClientEdge) {
        Frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Frame->setLineWidth(2);
    } else if (ExStyle & ws_ex_StaticEdge) {
        Frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Frame->setLineWidth(1);
    } else if (Style & WS_Border) {
        Frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        Frame->setLineWidth(1);
    } else {
        Frame->setFrameStyle(QFrame::NoFrame);
    }
}

// True for any of the three edges ApplyFrame knows.
bool HasEdges(uint32_t Style, uint32_t ExStyle) { return (Style & WS_Border) || (ExStyle & (ws_ex_ClientEdge | ws_ex_StaticEdge)); }

QWidget* CreateButton(const TDialogControlTemplate& Control)
{
    const uint32_t style = LowWord(Control.Style);
    const uint32_t kind = style & BsTypeMask;
    const bool pushLike = style & TButton::bs_PushLike;
    // The default branch takes the plain and default push buttons, BsPushBox and any kind not
    // listed, all as a TDialogPushButton.
    switch (kind) {
    case BsCheckBox:
    case BsAutoCheckBox:
    case Bs3State:
    case BsAuto3State: {
        const bool tristate = kind == Bs3State || kind == BsAuto3State;
        // A push-like check box becomes a checkable push button, which has two states, so the
        // three-state kinds lose their third state here.
        if (pushLike) {
            auto* button = new TDialogPushButton(Control.Style, Control.Text);
            button->setCheckable(true);
            return button;
        }
        auto* box = new QCheckBox(Control.Text);
        box->setTristate(tristate);
        // Right-to-left layout puts the box to the right of its text.
        if (style & TButton::bs_LeftText) box->setLayoutDirection(Qt::RightToLeft);
        return box;
    }
    case BsRadioButton:
    case BsAutoRadioButton: {
        if (pushLike) {
            auto* button = new TDialogPushButton(Control.Style, Control.Text);
            button->setCheckable(true);
            // Push-like radio buttons exclude each other in a test run whether or not their kind
            // is automatic, unlike the round ones below.
            button->setAutoExclusive(Control.Mode == dcmTest);
            return button;
        }
        auto* radio = new QRadioButton(Control.Text);
        // A designed radio button must not switch off its neighbours.
        radio->setAutoExclusive(Control.Mode == dcmTest && kind == BsAutoRadioButton);
        if (style & TButton::bs_LeftText) radio->setLayoutDirection(Qt::RightToLeft);
        return radio;
    }
    case BsGroupBox: {
        auto* group = new QGroupBox(Control.Text);
        // The contents of a group box show through it, as they do on the platform.
        group->setAutoFillBackground(false);
        group->setAttribute(Qt::WA_NoSystemBackground);
        // It takes no input: clicks pass to the controls inside it, though it lies above them.
        if (Control.Mode == dcmTest) group->setAttribute(Qt::WA_TransparentForMouseEvents);
        return group;
    }
    case BsUserButton:
    case BsOwnerDraw: {
        // The template carries no drawing for user and owner-drawn buttons, so a hatched box of
        // the control's size is shown instead.
        auto* box = new TDialogHatchedControl;
        box->SetEdges(Control.Style, Control.ExStyle);
        return box;
    }
    case BsSplitButton:
    case BsDefSplitButton: {
        auto* button = new QToolButton;
        button->setText(Control.Text);
        // MenuButtonPopup splits the button into a text part and an arrow part.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        // A menu makes the arrow part show; it has no entries.
        button->setMenu(new QMenu(button));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return button;
    }
    case BsCommandLink:
    case BsDefCommandLink: {
        auto* link = new QCommandLinkButton(Control.Text);
        link->setDefault(kind == BsDefCommandLink);
        return link;
    }
    default: {
        auto* button = new TDialogPushButton(Control.Style, Control.Text);
        button->setDefault(kind == BsDefPushButton);
        button->setFlat(style & TButton::bs_Flat);
        return button;
    }
    }
}

QWidget* CreateEdit(const TDialogControlTemplate& Control, bool Rich)
{
    const uint32_t style = LowWord(Control.Style);
    const bool readOnly = style & TEdit::es_ReadOnly;
    Qt::Alignment alignment = Qt::AlignLeft;
    // The alignment is the two lowest bits: EsCenter or EsRight pick centre or right, and both
    // bits set (3) leaves the text left-aligned.
    if ((style & 3) == EsCenter) alignment = Qt::AlignHCenter;
    if ((style & 3) == EsRight) alignment = Qt::AlignRight;
    // Rich edit classes and multi-line edits become scroll areas; the rich ones get a QTextEdit
    // that accepts no rich text, so the template text is never read as markup.
    if (Rich || (style & TEdit::es_MultiLine)) {
        QAbstractScrollArea* area = nullptr;
        if (Rich) {
            auto* edit = new QTextEdit;
            edit->setAcceptRichText(false);
            edit->setPlainText(Control.Text);
            edit->setReadOnly(readOnly);
            edit->setAlignment(alignment);
            // A horizontal scroll bar style means lines are not wrapped; without it they wrap at
            // the widget's width.
            edit->setLineWrapMode((Control.Style & WS_HScroll) ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
            area = edit;
        } else {
            auto* edit = new QPlainTextEdit(Control.Text);
            edit->setReadOnly(readOnly);
            edit->setLineWrapMode((Control.Style & WS_HScroll) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
            area = edit;
        }
        ApplyFrame(area, Control.Style, Control.ExStyle);
        // KeepShown is true, so a multi-line edit with a scroll bar style shows that bar even with
        // nothing to scroll.
        ApplyScrollBars(area, Control.Style, true);
        return area;
    }
    auto* edit = new QLineEdit(Control.Text);
    // A QLineEdit frame is only on or off, so any of the three edges turns it on and which kind it
    // was is lost.
    edit->setFrame(HasEdges(Control.Style, Control.ExStyle));
    edit->setAlignment(alignment | Qt::AlignVCenter);
    edit->setReadOnly(readOnly);
    if (style & TEdit::es_Password) edit->setEchoMode(QLineEdit::Password);
    // Digits only; the empty text is accepted too, since the pattern allows zero digits.
    if (style & TEdit::es_Number)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    if (style & (TEdit::es_UpperCase | TEdit::es_LowerCase)) {
        const bool upper = style & TEdit::es_UpperCase;
        // textEdited fires for typing but not for the setText below, so the handler does not call
        // itself; the cursor position is put back because setText moves it to the end.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, upper](const QString& Text) {
            const QString changed = upper ? Text.toUpper() : Text.toLower();
            if (changed == Text) return;
            const int cursor = edit->cursorPosition();
            edit->setText(changed);
            edit->setCursorPosition(cursor);
        });
    }
    return edit;
}

QWidget* CreateListBox(const TDialogControlTemplate& Control)
{
    const uint32_t style = LowWord(Control.Style);
    auto* list = new QListWidget;
    ApplyFrame(list, Control.Style, Control.ExStyle);
    // lbs_DisableNoScroll keeps a styled scroll bar shown when the list is short.
    ApplyScrollBars(list, Control.Style, style & TListBox::lbs_DisableNoScroll);
    // Multi-column lists run down and wrap into further columns.
    if (style & TListBox::lbs_MultiColumn) {
        list->setFlow(QListView::TopToBottom);
        list->setWrapping(true);
    }
    // Without any of these bits the list keeps QListWidget's single selection; NoSel wins over
    // ExtendedSel, which wins over MultipleSel.
    if (style & TListBox::lbs_NoSel)
        list->setSelectionMode(QAbstractItemView::NoSelection);
    else if (style & TListBox::lbs_ExtendedSel)
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    else if (style & TListBox::lbs_MultipleSel)
        list->setSelectionMode(QAbstractItemView::MultiSelection);
    return list;
}

QWidget* CreateScrollBar(const TDialogControlTemplate& Control)
{
    const uint32_t style = LowWord(Control.Style);
    // Either the size box or the size grip bit makes a grip instead of a scroll bar.
    if (style & (TScrollBar::sbs_SizeBox | TScrollBar::sbs_SizeGrip)) return new TDialogSizeBoxControl;
    return new QScrollBar((style & SbsVert) ? Qt::Vertical : Qt::Horizontal);
}

QWidget* CreateListView(const TDialogControlTemplate& Control)
{
    const uint32_t style = LowWord(Control.Style);
    QAbstractItemView* view = nullptr;
    // Report view becomes a one-column tree with an empty header title, hidden when
    // LvsNoColumnHeader is set; the other three types become a QListWidget.
    if ((style & LvsTypeMask) == LvsReport) {
        auto* tree = new QTreeWidget;
        tree->setRootIsDecorated(false);
        tree->setHeaderHidden(style & LvsNoColumnHeader);
        tree->setHeaderLabels({QString()});
        view = tree;
    } else {
        auto* list = new QListWidget;
        switch (style & LvsTypeMask) {
        case LvsSmallIcon:
            list->setViewMode(QListView::ListMode);
            list->setFlow(QListView::LeftToRight);
            list->setWrapping(true);
            break;
        case LvsList:
            list->setViewMode(QListView::ListMode);
            list->setFlow(QListView::TopToBottom);
            list->setWrapping(true);
            break;
        // Type 0, the icon view, lands here.
        default:
            list->setViewMode(QListView::IconMode);
        }
        view = list;
    }
    ApplyFrame(view, Control.Style, Control.ExStyle);
    ApplyScrollBars(view, Control.Style, false);
    return view;
}

QWidget* CreateTrackBar(const TDialogControlTemplate& Control)
{
    const uint32_t style = LowWord(Control.Style);
    auto* slider = new QSlider((style & TbsVert) ? Qt::Vertical : Qt::Horizontal);
    slider->setRange(0, 10);
    slider->setTickInterval(1);
    // The tick bits are checked in this order, so TbsNoTicks wins over every other and TbsBoth
    // over TbsLeft.
    if (style & TbsNoTicks)
        slider->setTickPosition(QSlider::NoTicks);
    else if (style & TbsBoth)
        slider->setTickPosition(QSlider::TicksBothSides);
    else if (style & TbsLeft)
        slider->setTickPosition(QSlider::TicksAbove);
    else if (style & TbsAutoTicks)
        slider->setTickPosition(QSlider::TicksBelow);
    else {
        // Without automatic ticks the platform still draws the first and last one.
        slider->setTickPosition(QSlider::TicksBelow);
        // With the 0 to 10 range, an interval of 10 puts ticks only at 0 and 10.
        slider->setTickInterval(10);
    }
    return slider;
}

QWidget* CreateDateTime(const TDialogControlTemplate& Control)
{
    const uint32_t style = LowWord(Control.Style);
    // Noon on FixedDate, so every picture of the control shows the same value.
    auto* edit = new QDateTimeEdit(QDateTime(FixedDate, QTime(12, 0)));
    // DtsTimeFormat shares its lowest bit with DtsUpDown, so both bits are checked together. A
    // time-format control therefore has the up-down bit as well and gets no calendar pop-up below.
    if ((style & DtsTimeFormat) == DtsTimeFormat)
        edit->setDisplayFormat(QStringLiteral("h:mm:ss AP"));
    else if (style & DtsLongDateFormat)
        edit->setDisplayFormat(QStringLiteral("dddd, MMMM d, yyyy"));
    else
        edit->setDisplayFormat(QStringLiteral("M/d/yyyy"));
    edit->setCalendarPopup(!(style & DtsUpDown));
    return edit;
}

QWidget* CreateStatusBar(const TDialogControlTemplate& Control)
{
    auto* bar = new QStatusBar;
    bar->setSizeGripEnabled(LowWord(Control.Style) & SbarsSizeGrip);
    // The text, if any, fills the bar as one stretched label.
    if (!Control.Text.isEmpty()) bar->addWidget(CreatePlainLabel(Control.Text), 1);
    return bar;
}

QWidget* CreateHeader()
{
    auto* header = new QHeaderView(Qt::Horizontal);
    // The model belongs to the header and has one empty column, so the header shows a single blank
    // section stretched over its width.
    auto* model = new QStandardItemModel(0, 1, header);
    model->setHorizontalHeaderLabels({QString()});
    header->setModel(model);
    header->setStretchLastSection(true);
    return header;
}

// Keys are the upper-case names or #ordinal forms from DialogControlClassKey, compared exactly. An
// unknown key answers nullptr, which CreateDialogControl turns into a placeholder.
QWidget* CreateForKey(const QString& Key, const TDialogControlTemplate& Control)
{
    const uint32_t style = LowWord(Control.Style);
    if (Key == QLatin1String("BUTTON")) return CreateButton(Control);
    if (Key == QLatin1String("EDIT")) return CreateEdit(Control, false);
    if (Key == QLatin1String("STATIC")) {
        // The static kind is compared over five bits, since the static kinds run past 0x0F up to
        // SsEtchedFrame.
        if ((style & 0x1F) == SsOwnerDraw) {
            auto* box = new TDialogHatchedControl;
            box->SetEdges(Control.Style, Control.ExStyle);
            return box;
        }
        auto* label = new TDialogStaticControl(Control.Style, Control.Text);
        label->SetEdges(Control.Style, Control.ExStyle);
        return label;
    }
    if (Key == QLatin1String("LISTBOX") || Key == QLatin1String("RELISTBOX20W")) return CreateListBox(Control);
    if (Key == QLatin1String("SCROLLBAR")) return CreateScrollBar(Control);
    // All three combo box classes share one widget; only the style decides its kind.
    if (Key == QLatin1String("COMBOBOX") || Key == QLatin1String("COMBOBOXEX32") || Key == QLatin1String("RECOMBOBOX20W"))
        return new TDialogComboControl(Control.Style);
    if (Key == QLatin1String("SYSLISTVIEW32")) return CreateListView(Control);
    if (Key == QLatin1String("SYSTREEVIEW32")) {
        auto* tree = new QTreeWidget;
        tree->setHeaderHidden(true);
        ApplyFrame(tree, Control.Style, Control.ExStyle);
        ApplyScrollBars(tree, Control.Style, false);
        return tree;
    }
    if (Key == QLatin1String("MSCTLS_UPDOWN32")) {
        auto* arrows = new TDialogUpDownControl(style & UdsHorz);
        arrows->SetEdges(Control.Style, Control.ExStyle);
        return arrows;
    }
    if (Key == QLatin1String("MSCTLS_PROGRESS32")) {
        auto* bar = new QProgressBar;
        bar->setOrientation((style & PbsVertical) ? Qt::Vertical : Qt::Horizontal);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    if (Key == QLatin1String("MSCTLS_TRACKBAR32")) return CreateTrackBar(Control);
    // A tab control shows as an empty tab widget, since the template gives it no pages.
    if (Key == QLatin1String("SYSTABCONTROL32")) return new QTabWidget;
    if (Key == QLatin1String("SYSANIMATE32")) {
        auto* frame = new QFrame;
        ApplyFrame(frame, Control.Style, Control.ExStyle);
        return frame;
    }
    if (Key == QLatin1String("SYSDATETIMEPICK32")) return CreateDateTime(Control);
    if (Key == QLatin1String("SYSLINK")) {
        // The format before the text: only the markup LinkMarkup makes is read as markup.
        auto* label = new QLabel;
        label->setTextFormat(Qt::RichText);
        label->setText(LinkMarkup(Control.Text));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        ApplyFrame(label, Control.Style, Control.ExStyle);
        return label;
    }
    if (Key == QLatin1String("SYSHEADER32")) return CreateHeader();
    if (Key == QLatin1String("MSCTLS_HOTKEY32")) {
        // A hot-key control shows the fixed text None and cannot be edited.
        auto* edit = new QLineEdit(QStringLiteral("None"));
        edit->setReadOnly(true);
        return edit;
    }
    if (Key == QLatin1String("SYSMONTHCAL32")) {
        auto* calendar = new QCalendarWidget;
        calendar->setSelectedDate(FixedDate);
        calendar->setCurrentPage(FixedDate.year(), FixedDate.month());
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        return calendar;
    }
    if (Key == QLatin1String("RICHEDIT") || Key == QLatin1String("RICHEDIT20A") || Key == QLatin1String("RICHEDIT20W") ||
        Key == QLatin1String("RICHEDIT50W"))
        return CreateEdit(Control, true);
    if (Key == QLatin1String("MSCTLS_STATUSBAR32")) return CreateStatusBar(Control);
    if (Key == QLatin1String("SYSIPADDRESS32")) {
        auto* edit = new QLineEdit;
        // Four groups of up to three digits; the underscore marks the blank places.
        edit->setInputMask(QStringLiteral("000.000.000.000;_"));
        edit->setAlignment(Qt::AlignHCenter);
        return edit;
    }
    return nullptr;
}

// Qt styles do not pass to children, and the designer must get every click.
void Prepare(QWidget* Root, TDialogControlMode Mode)
{
    // Root comes first so that it is prepared too; findChildren reaches every depth, including the
    // widgets a creator made inside the control.
    QList<QWidget*> widgets = Root->findChildren<QWidget*>();
    widgets.prepend(Root);
    QStyle* style = ClassicDialogStyle();
    const QPalette palette = ClassicDialogPalette();
    for (QWidget* widget : widgets) {
        // Menus of split buttons are windows of their own.
        if (widget->isWindow()) continue;
        widget->setStyle(style);
        widget->setPalette(palette);
        // Being transparent for mouse events lets every press fall through to the widget below,
        // and NoFocus keeps keyboard focus out of the control.
        if (Mode == dcmDesign) {
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget->setFocusPolicy(Qt::NoFocus);
        }
    }
}

// Paints a widget's background as auto-fill would, without the widget counting as opaque.
class TSeeThroughBackground : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // The background is filled region by region before the widget paints; returning false lets
        // the widget's own paint event run afterwards, on top of it.
        if (Event->type() == QEvent::Paint)
            if (auto* widget = qobject_cast<QWidget*>(Watched)) {
                QPainter painter(widget);
                const QBrush brush = widget->palette().brush(widget->backgroundRole());
                for (const QRect& rect : static_cast<QPaintEvent*>(Event)->region()) painter.fillRect(rect, brush);
            }
        return false;
    }
};

// A widget drawn through an effect is not opaque, but Qt still counts its opaque children as covering
// the widgets below: those then keep whatever they last painted there (another dialog's controls),
// which the dimmed control lets show through. No part of the control counts as opaque.
void DimSeeThrough(QWidget* Root)
{
    // The filter belongs to Root, so it is deleted with the control.
    auto* filler = new TSeeThroughBackground(Root);
    QList<QWidget*> widgets = Root->findChildren<QWidget*>();
    widgets.prepend(Root);
    for (QWidget* widget : widgets) {
        if (widget->isWindow()) continue;
        // Clearing WA_OpaquePaintEvent and auto-fill makes Qt paint what lies below; the filter
        // then restores the background that the auto-fill widgets had.
        widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
        if (widget->autoFillBackground()) {
            widget->setAutoFillBackground(false);
            widget->installEventFilter(filler);
        }
    }
    auto* dim = new QGraphicsOpacityEffect(Root);
    // At 0.4 opacity an invisible control still shows, faintly, in the designer, where
    // CreateDialogControl dims it instead of hiding it.
    dim->setOpacity(0.4);
    Root->setGraphicsEffect(dim);
}

} // namespace

// An ordinal from 0x80 to 0x85 maps to one of the six predefined names, so 0x82 gives STATIC. Any
// other ordinal gives '#' and its decimal number, so 0x90 gives #144. A name is upper-cased, so
// SysListView32 gives SYSLISTVIEW32.
QString DialogControlClassKey(const QString& ClassName)
{
    static const char* const Predefined[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    if (IsOrdinalResourceIdent(ClassName)) {
        const uint16_t ordinal = ResourceIdentOrdinal(ClassName);
        if (ordinal >= 0x80 && ordinal <= 0x85) return QLatin1String(Predefined[ordinal - 0x80]);
        return QLatin1Char('#') + QString::number(ordinal);
    }
    return ClassName.toUpper();
}

int DialogControlCost(const QString& ClassName)
{
    // Weights go by key, so a name and its ordinal form cost the same; classes not listed count as
    // one plain control.
    const QString key = DialogControlClassKey(ClassName);
    if (key == QLatin1String("SYSMONTHCAL32")) return 40;
    if (key.startsWith(QLatin1String("RICHEDIT")) || key == QLatin1String("SYSLISTVIEW32") || key == QLatin1String("SYSTREEVIEW32"))
        return 10;
    if (key == QLatin1String("SYSDATETIMEPICK32") || key == QLatin1String("SYSTABCONTROL32") || key == QLatin1String("SYSHEADER32"))
        return 4;
    return 1;
}

int DialogControlCost(const TDialogResourceItemControl& Control)
{
    const int cost = DialogControlCost(Control.ControlClassName());
    const uint32_t kind = Control.Style() & 0x1F;
    // Only static icons and bitmaps add a share for their size; all other controls cost just their
    // class weight.
    if (Control.ControlClass() != ccStatic || (kind != SsIcon && kind != SsBitmap)) return cost;
    // A picture costs by the pixels it can show (within its dialog), at the base units of the usual 8-point
    // font (6 x 13 pixels): one plain control per 64 x 64 pixels.
    const TDialogResourceItem* dialog = Control.Dialog();
    // Left and Top are read as signed 16-bit values, so a control placed left of or above the
    // dialog gets a negative origin, and only its part inside the dialog counts.
    QRect shown(int16_t(Control.Left()), int16_t(Control.Top()), Control.Width(), Control.Height());
    // With no dialog, the whole control rectangle counts.
    if (dialog) shown = shown.intersected(QRect(0, 0, dialog->Width(), dialog->Height()));
    if (shown.isEmpty()) return cost;
    // Dialog units become pixels as width times 6/4 and height times 13/8, computed in 64 bits. A
    // 128 x 64 control gives 192 x 104 = 19968 pixels; 19968 / 4096 = 4, so with class weight 1
    // the cost is 5. The sum is capped at INT_MAX / 2.
    const int64_t pixels = (int64_t(shown.width()) * 6 / 4) * (int64_t(shown.height()) * 13 / 8);
    return int(std::min<int64_t>(cost + pixels / (64 * 64), INT_MAX / 2));
}

QWidget* CreateDialogControl(const TDialogControlTemplate& Control, QWidget* Parent)
{
    const QString key = DialogControlClassKey(Control.ClassName);
    QWidget* widget = nullptr;
    // A creator that raises an Exception also leads to the placeholder; exceptions of other types
    // are not caught here.
    try {
        widget = CreateForKey(key, Control);
    } catch (const Exception&) {
        widget = nullptr;
    }
    if (!widget) {
        // The placeholder shows the key for an ordinal class (such as #144) and the name as
        // written otherwise.
        const QString name = IsOrdinalResourceIdent(Control.ClassName) ? key : Control.ClassName;
        auto* placeholder = new TDialogPlaceholderControl(name, Control.Text);
        placeholder->SetEdges(Control.Style, Control.ExStyle);
        widget = placeholder;
    }
    widget->setObjectName(key);
    // setParent hides a widget, so a visible control is shown again below; a control without a
    // parent, as made for a glyph, stays unshown.
    widget->setParent(Parent);
    widget->setGeometry(Control.Rect);
    widget->setEnabled(!(Control.Style & WS_Disabled));
    // Prepare runs after parenting and before hiding or dimming, so dimmed widgets already carry
    // the shared style and palette.
    Prepare(widget, Control.Mode);
    if (!(Control.Style & WS_VISIBLE)) {
        // A control without WS_VISIBLE is hidden in a test run but dimmed in the designer, where
        // it can still be seen and placed.
        if (Control.Mode == dcmTest) {
            widget->hide();
        } else {
            DimSeeThrough(widget);
        }
    } else if (Parent) {
        widget->show();
    }
    return widget;
}

QIcon DialogControlGlyph(const QString& ClassName, uint32_t Style, int Size)
{
    // Drawn larger than the glyph, so that the control's own margins do not crowd it out.
    const int scale = 2;
    TDialogControlTemplate control;
    control.ClassName = ClassName;
    // WS_VISIBLE is added so the glyph is never dimmed.
    control.Style = Style | WS_CHILD | WS_VISIBLE;
    control.Rect = QRect(0, 0, Size * scale, Size * scale);
    // With no parent, the unique_ptr owns the widget and deletes it after rendering.
    std::unique_ptr<QWidget> widget(CreateDialogControl(control, nullptr));
    // The widget never shows on screen; ensurePolished applies the style so render draws the
    // control as a dialog would.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->ensurePolished();
    QPixmap picture(widget->size());
    // Filled with the dialog's window colour first, so parts the control leaves unpainted do not
    // come out transparent.
    picture.fill(ClassicDialogPalette().color(QPalette::Window));
    widget->render(&picture);
    // Rendered at twice the size, then scaled to Size x Size; Size 16 renders a 32 x 32 control.
    return QIcon(picture.scaled(Size, Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QStyle* ClassicDialogStyle()
{
    // One style for every control; it dies with the application.
    static QPointer<QStyle> Shared;
    // The QPointer turns null if the style is deleted, and the next call creates a new one; Fusion
    // is used when this Qt build has no Windows style.
    if (!Shared) {
        Shared = QStyleFactory::create(QStringLiteral("Windows"));
        if (!Shared) Shared = QStyleFactory::create(QStringLiteral("Fusion"));
        // Parented to the application, so it lives as long as the application.
        Shared->setParent(qApp);
    }
    return Shared;
}

QPalette ClassicDialogPalette()
{
    // Starts from the face colour for every role, then sets the roles the controls use.
    QPalette palette(BtnFace);
    palette.setColor(QPalette::Window, BtnFace);
    palette.setColor(QPalette::Button, BtnFace);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, BtnFace);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Light, BtnHighlight);
    palette.setColor(QPalette::Midlight, QColor(0xE3, 0xE3, 0xE3));
    palette.setColor(QPalette::Mid, BtnShadow);
    palette.setColor(QPalette::Dark, BtnShadow);
    palette.setColor(QPalette::Shadow, BtnDarkShadow);
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x00, 0x66, 0xCC));
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    // Disabled text is gray in all three text roles, and a disabled edit's base turns to the face
    // colour.
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, GrayRect);
    palette.setColor(QPalette::Disabled, QPalette::Base, BtnFace);
    return palette;
}

// Painted controls.

void TDialogPaintedControl::SetEdges(uint32_t Style, uint32_t ExStyle)
{
    FStyle = Style;
    FExStyle = ExStyle;
}

QRect TDialogPaintedControl::PaintEdges(QPainter& Painter) const
{
    // Edges are drawn from the outside in, each shrinking the inner rectangle: client edge by 2,
    // static edge by 1, border by 1. A 40 x 20 control with client edge and border leaves a 34 x
    // 14 inner rectangle for its content.
    QRect inner = rect();
    Painter.setBrush(Qt::NoBrush);
    if (FExStyle & ws_ex_ClientEdge) {
        qDrawWinPanel(&Painter, inner, palette(), true);
        inner.adjust(2, 2, -2, -2);
    }
    if (FExStyle & ws_ex_StaticEdge) {
        qDrawShadePanel(&Painter, inner, palette(), true, 1);
        inner.adjust(1, 1, -1, -1);
    }
    if (FStyle & WS_Border) {
        Painter.setPen(Qt::black);
        Painter.drawRect(inner.adjusted(0, 0, -1, -1));
        inner.adjust(1, 1, -1, -1);
    }
    return inner;
}

void TDialogHatchedControl::paintEvent(QPaintEvent*)
{
    // Exceptions thrown while painting are swallowed, so none leaves the paint event.
    try {
        QPainter painter(this);
        const QRect inner = PaintEdges(painter);
        // Face colour first, then the cross hatch over it, then an outline in the shadow colour.
        painter.fillRect(inner, BtnFace);
        painter.fillRect(inner, QBrush(BtnShadow, Qt::DiagCrossPattern));
        painter.setPen(BtnShadow);
        painter.drawRect(inner.adjusted(0, 0, -1, -1));
    } catch (...) {
    }
}

TDialogStaticControl::TDialogStaticControl(uint32_t Style, const QString& Text, QWidget* Parent)
    : TDialogPaintedControl(Parent), FStyle(Style), FText(Text)
{
    const uint32_t kind = Kind();
    // Picture kinds start with the image DialogMissingImage gives for their type, until SetImage
    // or SetPicture supplies one.
    if (kind == SsIcon || kind == SsBitmap || kind == SsEnhMetafile)
        FImage = DialogMissingImage(kind == SsIcon ? itIcon : kind == SsBitmap ? itBitmap : itEnhMetafile);
    FImageType = kind == SsIcon ? itIcon : itBitmap;
}

int TDialogStaticControl::TextFlags() const
{
    const uint32_t style = LowWord(FStyle);
    // Mnemonics are shown unless ss_NoPrefix is set, so &File draws File with the F underlined.
    int flags = (style & TStatic::ss_NoPrefix) ? 0 : int(Qt::TextShowMnemonic);
    switch (Kind()) {
    case SsCenter: flags |= Qt::AlignHCenter | Qt::TextWordWrap; break;
    case SsRight: flags |= Qt::AlignRight | Qt::TextWordWrap; break;
    case SsSimple:
    case SsLeftNoWordWrap: flags |= Qt::AlignLeft | Qt::TextSingleLine; break;
    default: flags |= Qt::AlignLeft | Qt::TextWordWrap;
    }
    // Any ellipsis bit turns word wrap off for a single line, which Paint then elides to the
    // width.
    if ((style & SsEllipsisMask) != 0) flags = (flags & ~Qt::TextWordWrap) | Qt::TextSingleLine;
    flags |= (style & TStatic::ss_CenterImage) ? Qt::AlignVCenter : Qt::AlignTop;
    return flags;
}

void TDialogStaticControl::SetImage(int ImageType, const QImage& Image)
{
    FImageType = ImageType;
    FImage = Image;
    // The old picture's Changed signal is disconnected so that it no longer repaints this control.
    if (FPicture) disconnect(FPicture.get(), nullptr, this, nullptr);
    FPicture.reset();
    update();
}

void TDialogStaticControl::SetPicture(int ImageType, std::shared_ptr<TDialogControlPicture> Picture, QSize Full, QRect Area)
{
    if (FPicture) disconnect(FPicture.get(), nullptr, this, nullptr);
    FImageType = ImageType;
    FPicture = std::move(Picture);
    FFull = Full;
    FArea = Area;
    // FImage becomes the missing image, which Shown falls back to when the picture is neither
    // ready nor pending.
    FImage = DialogMissingImage(ImageType);
    // The pending image is made once and kept across later pictures.
    if (FPending.isNull()) FPending = DialogPendingImage(ImageType);
    if (FPicture) connect(FPicture.get(), &TDialogControlPicture::Changed, this, [this] { update(); });
    update();
}

QSize TDialogStaticControl::PictureBox() const
{
    // Within the dialog: a control larger than its dialog shows no more than the dialog does. Not cut by
    // what holds the dialog: the editor's panes may have no size yet while the dialog's controls are made.
    QRect box = rect();
    // Walking up to the dialog form, each parent's area is moved into this control's coordinates
    // and cut from the box. A control at x = -10, 50 wide, in a parent 30 wide keeps x 10 to 39.
    QPoint offset(0, 0);
    for (const QWidget* widget = this; widget->parentWidget() && !widget->isWindow(); widget = widget->parentWidget()) {
        offset += widget->pos();
        box = box.intersected(QRect(-offset, widget->parentWidget()->size()));
        if (qobject_cast<const TDialogForm*>(widget->parentWidget())) break;
    }
    // Answers the size from the control's origin to the bottom-right of its visible part, at most
    // the control's own size, and 1 x 1 when nothing is visible; in the example the width is 40.
    return box.isEmpty() ? QSize(1, 1) : QSize(box.right() + 1, box.bottom() + 1).boundedTo(size());
}

QImage TDialogStaticControl::Shown(QRect& Part) const
{
    if (!FPicture) {
        Part = QRect(QPoint(0, 0), FImage.size());
        return FImage;
    }
    switch (FPicture->State()) {
    case TDialogControlPicture::psReady: {
        const QImage& image = FPicture->Image();
        // Part is the requested area cut to what the picture holds, in the coordinates of the full
        // picture; the image's pixels begin at the picture's own Area.
        Part = FArea.intersected(FPicture->Area());
        return image.isNull() ? QImage() : image;
    }
    case TDialogControlPicture::psPending:
        Part = QRect(QPoint(0, 0), FPending.size());
        return FPending;
    default:
        Part = QRect(QPoint(0, 0), FImage.size());
        return FImage;
    }
}

QImage TDialogStaticControl::Image() const
{
    QRect part;
    const QImage image = Shown(part);
    // For a ready picture, only the shown part is copied out, after moving Part to the image's own
    // origin.
    if (FPicture && FPicture->State() == TDialogControlPicture::psReady)
        return image.copy(part.translated(-FPicture->Area().topLeft()));
    return image;
}

void TDialogStaticControl::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        Paint(painter);
    } catch (...) {
    }
}

void TDialogStaticControl::Paint(QPainter& Painter)
{
    QRect inner = PaintEdges(Painter);
    // A sunken static gets a one-pixel shaded panel inside its other edges.
    if (LowWord(FStyle) & TStatic::ss_Sunken) {
        qDrawShadePanel(&Painter, inner, palette(), true, 1);
        inner.adjust(1, 1, -1, -1);
    }
    const QRect box = inner.adjusted(0, 0, -1, -1);
    // The rectangle, frame and etched kinds draw only their shape and never their text.
    switch (Kind()) {
    case SsBlackRect: Painter.fillRect(inner, Qt::black); return;
    case SsGrayRect: Painter.fillRect(inner, GrayRect); return;
    case SsWhiteRect: Painter.fillRect(inner, Qt::white); return;
    case SsBlackFrame: Painter.setPen(Qt::black); Painter.drawRect(box); return;
    case SsGrayFrame: Painter.setPen(GrayRect); Painter.drawRect(box); return;
    case SsWhiteFrame: Painter.setPen(Qt::white); Painter.drawRect(box); return;
    case SsEtchedFrame: DrawEtchedRect(Painter, inner.adjusted(0, 0, -1, -1)); return;
    case SsEtchedHorz:
        Painter.setPen(BtnShadow);
        Painter.drawLine(inner.left(), inner.top(), inner.right(), inner.top());
        Painter.setPen(BtnHighlight);
        Painter.drawLine(inner.left(), inner.top() + 1, inner.right(), inner.top() + 1);
        return;
    case SsEtchedVert:
        Painter.setPen(BtnShadow);
        Painter.drawLine(inner.left(), inner.top(), inner.left(), inner.bottom());
        Painter.setPen(BtnHighlight);
        Painter.drawLine(inner.left() + 1, inner.top(), inner.left() + 1, inner.bottom());
        return;
    case SsIcon:
    case SsBitmap:
    case SsEnhMetafile: {
        QRect part;
        const QImage image = Shown(part);
        if (image.isNull()) return;
        const bool picture = FPicture && FPicture->State() == TDialogControlPicture::psReady;
        // A ready picture is placed at its full size FFull, and only its visible part is drawn, at
        // that part's offset; other images are drawn at their own size. ss_CenterImage centres the
        // target on the inner area.
        QRect target(inner.topLeft(), picture ? FFull : image.size());
        if (LowWord(FStyle) & TStatic::ss_CenterImage) target.moveCenter(inner.center());
        if (!picture) {
            Painter.drawImage(target, image);
            return;
        }
        // The part shown, where it lies in the picture; the picture's pixels start at its own area.
        const QRect source = part.translated(-FPicture->Area().topLeft());
        Painter.drawImage(QRect(target.topLeft() + part.topLeft(), part.size()), image, source);
        return;
    }
    case SsUserItem:
        return;
    default:
        break;
    }
    // Text kinds and any kind not handled above reach this point.
    QString text = FText;
    const int flags = TextFlags();
    const uint32_t ellipsis = LowWord(FStyle) & SsEllipsisMask;
    if (ellipsis) {
        // Path ellipsis cuts the middle of the text; the other ellipsis kinds cut its end.
        const Qt::TextElideMode mode = ellipsis == TStatic::ss_PathEllipsis ? Qt::ElideMiddle : Qt::ElideRight;
        // Passing the mnemonic flag tells elidedText that & marks a mnemonic, so the & is not
        // counted in the width.
        text = fontMetrics().elidedText(text, mode, inner.width(), flags & Qt::TextShowMnemonic);
    }
    // Disabled controls take the disabled WindowText colour, which ClassicDialogPalette makes
    // gray.
    Painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    Painter.drawText(inner, flags, text);
}

TDialogPushButton::TDialogPushButton(uint32_t Style, const QString& Text, QWidget* Parent)
    : QPushButton(Text, Parent), FStyle(Style)
{
}

int TDialogPushButton::TextFlags() const
{
    const uint32_t style = LowWord(FStyle);
    int flags = Qt::TextShowMnemonic;
    // Left and right both set, or neither, centres the text horizontally; top and bottom work the
    // same way vertically.
    switch (style & (TButton::bs_Left | TButton::bs_Right)) {
    case TButton::bs_Left: flags |= Qt::AlignLeft; break;
    case TButton::bs_Right: flags |= Qt::AlignRight; break;
    default: flags |= Qt::AlignHCenter;
    }
    switch (style & (TButton::bs_Top | TButton::bs_Bottom)) {
    case TButton::bs_Top: flags |= Qt::AlignTop; break;
    case TButton::bs_Bottom: flags |= Qt::AlignBottom; break;
    default: flags |= Qt::AlignVCenter;
    }
    flags |= (style & TButton::bs_MultiLine) ? Qt::TextWordWrap : Qt::TextSingleLine;
    return flags;
}

void TDialogPushButton::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The style draws only the bevel, without text or icon; the text follows, with the
        // button's own alignment flags.
        option.text.clear();
        option.icon = QIcon();
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
        // Image buttons show their image, which the template does not hold.
        if (LowWord(FStyle) & (TButton::bs_Icon | TButton::bs_Bitmap)) return;
        // Half the style's button margin plus two pixels on every side.
        const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) / 2 + 2;
        QRect area = rect().adjusted(margin, margin, -margin, -margin);
        // Pressed or checked buttons move their text by the style's shift metrics, in step with
        // the sunken bevel.
        if (isDown() || isChecked())
            area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
        style()->drawItemText(&painter, area, TextFlags(), palette(), isEnabled(), text(), QPalette::ButtonText);
    } catch (...) {
    }
}

TDialogComboControl::TDialogComboControl(uint32_t Style, QWidget* Parent) : QWidget(Parent)
{
    // CbsSimple gets an edit with a list below it; the other kinds get a QComboBox, editable only
    // for CbsDropDown.
    const uint32_t kind = LowWord(Style) & 3;
    if (kind == CbsSimple) {
        FEdit = new QLineEdit(this);
        auto* list = new QListWidget(this);
        ApplyScrollBars(list, Style, false);
        FList = list;
    } else {
        FComboBox = new QComboBox(this);
        FComboBox->setEditable(kind == CbsDropDown);
    }
    Arrange();
}

void TDialogComboControl::Arrange()
{
    if (FComboBox) {
        // The combo box keeps its closed height, cut to the control; the rest of the control's
        // height is left to paintEvent.
        const int height = qMin(FComboBox->sizeHint().height(), this->height());
        FComboBox->setGeometry(0, 0, width(), height);
    } else {
        // The edit takes its own height at the top, and the list fills whatever remains.
        const int editHeight = qMin(FEdit->sizeHint().height(), height());
        FEdit->setGeometry(0, 0, width(), editHeight);
        FList->setGeometry(0, editHeight, width(), height() - editHeight);
    }
}

void TDialogComboControl::resizeEvent(QResizeEvent*)
{
    Arrange();
}

void TDialogComboControl::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // The closed height is the style's, which the factory sets after construction.
    if (Event->type() == QEvent::StyleChange || Event->type() == QEvent::FontChange) Arrange();
}

void TDialogComboControl::paintEvent(QPaintEvent*)
{
    try {
        if (!FComboBox) return;
        // The area below the closed combo box, where its list would drop, gets a dotted outline;
        // nothing is drawn when the combo box fills the control.
        const int top = FComboBox->geometry().bottom() + 1;
        if (top >= height()) return;
        QPainter painter(this);
        painter.setPen(DottedPen(BtnShadow));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(0, top, width(), height() - top).adjusted(0, 0, -1, -1));
    } catch (...) {
    }
}

TDialogUpDownControl::TDialogUpDownControl(bool Horizontal, QWidget* Parent)
    : TDialogPaintedControl(Parent), FHorizontal(Horizontal)
{
}

void TDialogUpDownControl::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        const QRect inner = PaintEdges(painter);
        // The inner area is split in half; with an odd size the second part gets the extra pixel,
        // so a height of 21 gives 10 and 11.
        QRect first = inner, second = inner;
        if (FHorizontal) {
            first.setWidth(inner.width() / 2);
            second.setLeft(first.right() + 1);
        } else {
            first.setHeight(inner.height() / 2);
            second.setTop(first.bottom() + 1);
        }
        const QStyle::PrimitiveElement arrows[2] = {FHorizontal ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowUp,
                                                    FHorizontal ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowDown};
        const QRect parts[2] = {first, second};
        for (int i = 0; i < 2; ++i) {
            QStyleOptionButton option;
            option.initFrom(this);
            option.rect = parts[i];
            // Each half is drawn as a raised bevel, then its arrow two pixels inside it.
            option.state |= QStyle::State_Raised;
            style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
            option.rect = parts[i].adjusted(2, 2, -2, -2);
            style()->drawPrimitive(arrows[i], &option, &painter, this);
        }
    } catch (...) {
    }
}

void TDialogSizeBoxControl::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        // Window colour first, then the style's size grip in the bottom-right corner.
        painter.fillRect(rect(), palette().color(QPalette::Window));
        QStyleOptionSizeGrip option;
        option.initFrom(this);
        option.corner = Qt::BottomRightCorner;
        style()->drawControl(QStyle::CE_SizeGrip, &option, &painter, this);
    } catch (...) {
    }
}

TDialogPlaceholderControl::TDialogPlaceholderControl(const QString& ClassName, const QString& Text, QWidget* Parent)
    : TDialogPaintedControl(Parent), FClassName(ClassName), FText(Text)
{
}

void TDialogPlaceholderControl::paintEvent(QPaintEvent*)
{
    try {
        QPainter painter(this);
        const QRect inner = PaintEdges(painter);
        painter.setPen(DottedPen(BtnDarkShadow));
        painter.drawRect(inner.adjusted(0, 0, -1, -1));
        // Only the class name when there is no text, else the name above the text, both centred
        // and wrapped inside the dotted outline.
        const QString lines = FText.isEmpty() ? FClassName : FClassName + QLatin1Char('\n') + FText;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(inner.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap, lines);
    } catch (...) {
    }
}
