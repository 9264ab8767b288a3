/*
 * Tests the factory that turns a TDialogControlTemplate (class name, style, extended style, text,
 * rectangle and mode) into a Qt widget, plus the helpers around it: DialogControlClassKey,
 * DialogControlGlyph, and the classic style and palette. Most cases go through Make, which fills
 * one template and calls CreateDialogControl without a parent, so a unique_ptr owns the result.
 * The big table test checks each widget's exact meta-object class, its geometry, its enabled state
 * and a per-row detail. Further tests cover keywords against ordinals, placeholders for unknown
 * classes, common window bits, mode-dependent input, combo layout, text flags, link markup, static
 * images and glyphs.
 */
#include "editors/koDialogControlFactory.h"

#include "model/koResources.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Base style for nearly every case; tests OR the class-specific bits onto it, so a control is a
// visible child unless a case leaves this out on purpose.
constexpr uint32_t Visible = WS_CHILD | WS_VISIBLE;

// Turns a numeric class atom into the ident string the factory accepts as a ClassName; the key
// test below shows 0x80 keyed as "BUTTON".
QString Ordinal(uint16_t Value) { return TResourceIdent::FromOrdinal(Value); }

// Without a parent the returned unique_ptr is the only owner, and the widget is deleted when it
// leaves scope. The defaults are design mode, no extended style and a 120 by 60 rectangle at the
// origin.
std::unique_ptr<QWidget> Make(const QString& ClassName, uint32_t Style, TDialogControlMode Mode = dcmDesign,
                              const QString& Text = QString(), uint32_t ExStyle = 0, QRect Rect = QRect(0, 0, 120, 60))
{
    TDialogControlTemplate control;
    control.ClassName = ClassName;
    control.Style = Style;
    control.ExStyle = ExStyle;
    control.Text = Text;
    control.Rect = Rect;
    control.Mode = Mode;
    return std::unique_ptr<QWidget>(CreateDialogControl(control, nullptr));
}

// Uses qobject_cast, so a widget of another type gives nullptr instead of a bad pointer.
template <class T> T* As(const std::unique_ptr<QWidget>& Widget) { return qobject_cast<T*>(Widget.get()); }

// One table case. Style is ORed onto Visible, Type is compared with the most-derived meta-object
// name, and Check receives the widget to cast to the type the row names.
struct TRow {
    const char* Name;
    QString ClassName;
    uint32_t Style;
    const char* Type;
    std::function<void(QWidget*)> Check;
};

} // namespace

TEST(DialogControlFactory, ClassesAndStylesMakeTheirWidgets)
{
    // The six numeric classes 0x80 to 0x85, in the same order the keyword test pairs with its
    // names.
    const QString button = Ordinal(0x80), edit = Ordinal(0x81), stat = Ordinal(0x82), list = Ordinal(0x83);
    const QString scroll = Ordinal(0x84), combo = Ordinal(0x85);
    // Used by rows where the class name alone is the assertion.
    const auto none = [](QWidget*) {};
    // In the button rows the low bits pick the kind, while flags such as 0x20, 0x1000 and 0x8000
    // alter it. Each row's check confirms the effect its name claims.
    const TRow rows[] = {
        {"push", button, 0, "TDialogPushButton", [](QWidget* w) {
             // Style 0 is the plain case: not checkable and not default, unlike the row with style
             // 1.
             auto* b = qobject_cast<QPushButton*>(w);
             EXPECT_FALSE(b->isCheckable());
             EXPECT_FALSE(b->isDefault());
         }},
        {"default push", button, 1, "TDialogPushButton", [](QWidget* w) { EXPECT_TRUE(qobject_cast<QPushButton*>(w)->isDefault()); }},
        {"flat push", button, 0x8000, "TDialogPushButton", [](QWidget* w) { EXPECT_TRUE(qobject_cast<QPushButton*>(w)->isFlat()); }},
        {"check", button, 2, "QCheckBox", [](QWidget* w) { EXPECT_FALSE(qobject_cast<QCheckBox*>(w)->isTristate()); }},
        {"auto check", button, 3, "QCheckBox", [](QWidget* w) { EXPECT_TRUE(qobject_cast<QCheckBox*>(w)->isCheckable()); }},
        {"3state", button, 5, "QCheckBox", [](QWidget* w) { EXPECT_TRUE(qobject_cast<QCheckBox*>(w)->isTristate()); }},
        {"auto 3state", button, 6, "QCheckBox", [](QWidget* w) { EXPECT_TRUE(qobject_cast<QCheckBox*>(w)->isTristate()); }},
        {"left text", button, 3 | 0x20, "QCheckBox", [](QWidget* w) { EXPECT_EQ(w->layoutDirection(), Qt::RightToLeft); }},
        {"push-like check", button, 3 | 0x1000, "TDialogPushButton", [](QWidget* w) { EXPECT_TRUE(qobject_cast<QPushButton*>(w)->isCheckable()); }},
        {"radio", button, 4, "QRadioButton", none},
        {"auto radio", button, 9, "QRadioButton", [](QWidget* w) { EXPECT_FALSE(qobject_cast<QRadioButton*>(w)->autoExclusive()); }},
        {"group", button, 7, "QGroupBox", [](QWidget* w) {
             // The group box must not fill its background. Its title keeps the ampersand exactly
             // as the template text has it.
             EXPECT_FALSE(w->autoFillBackground());
             EXPECT_EQ(qobject_cast<QGroupBox*>(w)->title(), QStringLiteral("&Text"));
         }},
        {"user button", button, 8, "TDialogHatchedControl", none},
        {"owner-draw button", button, 0xB, "TDialogHatchedControl", none},
        {"split", button, 0xC, "QToolButton", [](QWidget* w) { EXPECT_EQ(qobject_cast<QToolButton*>(w)->popupMode(), QToolButton::MenuButtonPopup); }},
        {"command link", button, 0xE, "QCommandLinkButton", none},
        {"edit", edit, 0x80, "QLineEdit", [](QWidget* w) {
             // With neither a border style nor extended edge bits, the edit has no frame. The
             // other defaults are normal echo, editable and left alignment.
             auto* e = qobject_cast<QLineEdit*>(w);
             EXPECT_EQ(e->echoMode(), QLineEdit::Normal);
             EXPECT_FALSE(e->isReadOnly());
             EXPECT_TRUE(e->alignment() & Qt::AlignLeft);
             EXPECT_FALSE(e->hasFrame());
         }},
        {"password", edit, 0x20, "QLineEdit", [](QWidget* w) { EXPECT_EQ(qobject_cast<QLineEdit*>(w)->echoMode(), QLineEdit::Password); }},
        {"read-only right", edit, 0x800 | 2, "QLineEdit", [](QWidget* w) {
             // The read-only bit and right alignment combine without one masking the other.
             auto* e = qobject_cast<QLineEdit*>(w);
             EXPECT_TRUE(e->isReadOnly());
             EXPECT_TRUE(e->alignment() & Qt::AlignRight);
         }},
        {"centred bordered", edit, 1 | 0x00800000, "QLineEdit", [](QWidget* w) {
             // Low bits 1 centre the text, and the 0x00800000 style bit alone is enough to turn
             // the frame on.
             auto* e = qobject_cast<QLineEdit*>(w);
             EXPECT_TRUE(e->alignment() & Qt::AlignHCenter);
             EXPECT_TRUE(e->hasFrame());
         }},
        {"number", edit, 0x2000, "QLineEdit", [](QWidget* w) {
             // A letter after digits must make the whole text Invalid, not merely Intermediate, so
             // the validator refuses the keystroke.
             QString text = QStringLiteral("12a");
             int pos = 0;
             EXPECT_EQ(qobject_cast<QLineEdit*>(w)->validator()->validate(text, pos), QValidator::Invalid);
         }},
        {"multi-line", edit, 4, "QPlainTextEdit", [](QWidget* w) { EXPECT_FALSE(qobject_cast<QPlainTextEdit*>(w)->isReadOnly()); }},
        {"multi-line read-only", edit, 4 | 0x800, "QPlainTextEdit", [](QWidget* w) { EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(w)->isReadOnly()); }},
        {"static text", stat, 0, "TDialogStaticControl", [](QWidget* w) { EXPECT_EQ(qobject_cast<TDialogStaticControl*>(w)->Text(), QStringLiteral("&Text")); }},
        {"etched line", stat, 0x10, "TDialogStaticControl", [](QWidget* w) { EXPECT_EQ(qobject_cast<TDialogStaticControl*>(w)->Kind(), 0x10u); }},
        {"icon", stat, 3, "TDialogStaticControl", [](QWidget* w) { EXPECT_FALSE(qobject_cast<TDialogStaticControl*>(w)->Image().isNull()); }},
        {"owner-draw static", stat, 0xD, "TDialogHatchedControl", none},
        {"list box", list, 0, "QListWidget", [](QWidget* w) { EXPECT_EQ(qobject_cast<QListWidget*>(w)->selectionMode(), QAbstractItemView::SingleSelection); }},
        {"extended list box", list, 0x800, "QListWidget", [](QWidget* w) { EXPECT_EQ(qobject_cast<QListWidget*>(w)->selectionMode(), QAbstractItemView::ExtendedSelection); }},
        {"multi-column list box", list, 0x200, "QListWidget", [](QWidget* w) { EXPECT_TRUE(qobject_cast<QListWidget*>(w)->isWrapping()); }},
        {"horizontal scroll bar", scroll, 0, "QScrollBar", [](QWidget* w) { EXPECT_EQ(qobject_cast<QScrollBar*>(w)->orientation(), Qt::Horizontal); }},
        {"vertical scroll bar", scroll, 1, "QScrollBar", [](QWidget* w) { EXPECT_EQ(qobject_cast<QScrollBar*>(w)->orientation(), Qt::Vertical); }},
        {"size box", scroll, 8, "TDialogSizeBoxControl", none},
        {"simple combo", combo, 1, "TDialogComboControl", [](QWidget* w) { EXPECT_EQ(qobject_cast<TDialogComboControl*>(w)->ComboBox(), nullptr); }},
        {"drop-down combo", combo, 2, "TDialogComboControl", [](QWidget* w) { EXPECT_TRUE(qobject_cast<TDialogComboControl*>(w)->ComboBox()->isEditable()); }},
        {"drop-down list combo", combo, 3, "TDialogComboControl", [](QWidget* w) { EXPECT_FALSE(qobject_cast<TDialogComboControl*>(w)->ComboBox()->isEditable()); }},
        {"combo ex", QStringLiteral("ComboBoxEx32"), 3, "TDialogComboControl", none},
        {"report view", QStringLiteral("SysListView32"), 1, "QTreeWidget", [](QWidget* w) { EXPECT_FALSE(qobject_cast<QTreeWidget*>(w)->isHeaderHidden()); }},
        {"report without header", QStringLiteral("SysListView32"), 1 | 0x4000, "QTreeWidget", [](QWidget* w) { EXPECT_TRUE(qobject_cast<QTreeWidget*>(w)->isHeaderHidden()); }},
        {"icon view", QStringLiteral("SysListView32"), 0, "QListWidget", [](QWidget* w) { EXPECT_EQ(qobject_cast<QListWidget*>(w)->viewMode(), QListView::IconMode); }},
        {"list view", QStringLiteral("SysListView32"), 3, "QListWidget", [](QWidget* w) { EXPECT_EQ(qobject_cast<QListWidget*>(w)->viewMode(), QListView::ListMode); }},
        {"tree", QStringLiteral("SysTreeView32"), 0, "QTreeWidget", [](QWidget* w) { EXPECT_TRUE(qobject_cast<QTreeWidget*>(w)->isHeaderHidden()); }},
        {"up-down", QStringLiteral("msctls_updown32"), 0, "TDialogUpDownControl", [](QWidget* w) { EXPECT_FALSE(qobject_cast<TDialogUpDownControl*>(w)->Horizontal()); }},
        {"horizontal up-down", QStringLiteral("msctls_updown32"), 0x40, "TDialogUpDownControl", [](QWidget* w) { EXPECT_TRUE(qobject_cast<TDialogUpDownControl*>(w)->Horizontal()); }},
        {"progress", QStringLiteral("msctls_progress32"), 0, "QProgressBar", [](QWidget* w) { EXPECT_EQ(qobject_cast<QProgressBar*>(w)->orientation(), Qt::Horizontal); }},
        {"vertical progress", QStringLiteral("msctls_progress32"), 4, "QProgressBar", [](QWidget* w) { EXPECT_EQ(qobject_cast<QProgressBar*>(w)->orientation(), Qt::Vertical); }},
        {"trackbar", QStringLiteral("msctls_trackbar32"), 1, "QSlider", [](QWidget* w) {
             // Style 1 gives a horizontal slider with ticks below.
             auto* s = qobject_cast<QSlider*>(w);
             EXPECT_EQ(s->orientation(), Qt::Horizontal);
             EXPECT_EQ(s->tickPosition(), QSlider::TicksBelow);
         }},
        {"vertical trackbar, both ticks", QStringLiteral("msctls_trackbar32"), 2 | 8, "QSlider", [](QWidget* w) {
             // Bit 2 makes the slider vertical and bit 8 puts ticks on both sides.
             auto* s = qobject_cast<QSlider*>(w);
             EXPECT_EQ(s->orientation(), Qt::Vertical);
             EXPECT_EQ(s->tickPosition(), QSlider::TicksBothSides);
         }},
        {"trackbar without ticks", QStringLiteral("msctls_trackbar32"), 0x10 | 1, "QSlider", [](QWidget* w) { EXPECT_EQ(qobject_cast<QSlider*>(w)->tickPosition(), QSlider::NoTicks); }},
        {"tab", QStringLiteral("SysTabControl32"), 0, "QTabWidget", [](QWidget* w) { EXPECT_EQ(qobject_cast<QTabWidget*>(w)->count(), 0); }},
        {"animate", QStringLiteral("SysAnimate32"), 0, "QFrame", none},
        {"date-time", QStringLiteral("SysDateTimePick32"), 0, "QDateTimeEdit", [](QWidget* w) { EXPECT_EQ(qobject_cast<QDateTimeEdit*>(w)->date(), QDate(2000, 1, 1)); }},
        {"link", QStringLiteral("SysLink"), 0, "QLabel", [](QWidget* w) { EXPECT_EQ(qobject_cast<QLabel*>(w)->textFormat(), Qt::RichText); }},
        {"header", QStringLiteral("SysHeader32"), 0, "QHeaderView", none},
        {"hot key", QStringLiteral("msctls_hotkey32"), 0, "QLineEdit", [](QWidget* w) { EXPECT_EQ(qobject_cast<QLineEdit*>(w)->text(), QStringLiteral("None")); }},
        {"month calendar", QStringLiteral("SysMonthCal32"), 0, "QCalendarWidget", [](QWidget* w) { EXPECT_EQ(qobject_cast<QCalendarWidget*>(w)->selectedDate(), QDate(2000, 1, 1)); }},
        {"rich edit", QStringLiteral("RICHEDIT50W"), 0x800, "QTextEdit", [](QWidget* w) { EXPECT_TRUE(qobject_cast<QTextEdit*>(w)->isReadOnly()); }},
        {"rich edit 2", QStringLiteral("RichEdit20W"), 0, "QTextEdit", none},
        {"status bar", QStringLiteral("msctls_statusbar32"), 0x100, "QStatusBar", [](QWidget* w) { EXPECT_TRUE(qobject_cast<QStatusBar*>(w)->isSizeGripEnabled()); }},
        {"ip address", QStringLiteral("SysIPAddress32"), 0, "QLineEdit", [](QWidget* w) { EXPECT_FALSE(qobject_cast<QLineEdit*>(w)->inputMask().isEmpty()); }},
        {"rich list box", QStringLiteral("REListBox20W"), 0, "QListWidget", none},
    };
    // A nonzero origin catches a factory that keeps the size but drops the position.
    const QRect rect(5, 7, 120, 60);
    for (const TRow& row : rows) {
        // Names the row in any failure inside this iteration.
        SCOPED_TRACE(row.Name);
        const auto widget = Make(row.ClassName, Visible | row.Style, dcmDesign, QStringLiteral("&Text"), 0, rect);
        // ASSERT returns from the whole test, so a null widget stops every remaining row; it
        // guards the dereferences below.
        ASSERT_TRUE(widget);
        // The comparison is against the most-derived meta-object name, so a subclass of the
        // expected type fails the row.
        EXPECT_STREQ(widget->metaObject()->className(), row.Type);
        // No control may take another size than its template's, or a move would write it back.
        EXPECT_EQ(widget->geometry(), rect);
        // No row sets a disabling bit, so every control must come out enabled.
        EXPECT_TRUE(widget->isEnabled());
        // Runs only after the generic checks, on the same widget.
        row.Check(widget.get());
    }
}

// Class keywords in any letter case must key and build the same as the ordinal at 0x80 plus their
// index.
TEST(DialogControlFactory, KeywordsMakeTheSameControlsAsOrdinals)
{
    // The mixed case shows that keyword matching ignores case. The order must match ordinals 0x80
    // to 0x85.
    const char* const keywords[] = {"button", "EDIT", "Static", "ListBox", "scrollBAR", "combobox"};
    for (uint16_t i = 0; i < 6; ++i) {
        EXPECT_EQ(DialogControlClassKey(QLatin1String(keywords[i])), DialogControlClassKey(Ordinal(0x80 + i)));
        // Several style values per class, so the comparison reaches more than the default branch
        // of each class.
        for (const uint32_t style : {0u, 1u, 2u, 3u, 4u, 7u, 0xBu, 0xDu, 0x10u}) {
            const auto byName = Make(QLatin1String(keywords[i]), Visible | style);
            const auto byOrdinal = Make(Ordinal(0x80 + i), Visible | style);
            // Only the class names are compared, because the two widgets are separate objects.
            EXPECT_STREQ(byName->metaObject()->className(), byOrdinal->metaObject()->className()) << keywords[i] << " " << style;
        }
    }
    // Known ordinals key to their upper-case keyword. Ordinal 0x86 is past the six and keys as "#"
    // plus decimal 134, and named classes are upper-cased.
    EXPECT_EQ(DialogControlClassKey(Ordinal(0x80)), QStringLiteral("BUTTON"));
    EXPECT_EQ(DialogControlClassKey(Ordinal(0x85)), QStringLiteral("COMBOBOX"));
    EXPECT_EQ(DialogControlClassKey(Ordinal(0x86)), QStringLiteral("#134"));
    EXPECT_EQ(DialogControlClassKey(QStringLiteral("SysLink")), QStringLiteral("SYSLINK"));
}

// Anything the factory does not map becomes a placeholder that shows the class as given, with
// ordinals shown as "#" and their decimal value.
TEST(DialogControlFactory, UnknownClassesGetAPlaceholder)
{
    struct Case { QString ClassName; QString Shown; };
    // An empty class name is shown as empty, and 0x90 appears as "#144".
    const Case cases[] = {
        {QStringLiteral("ToolbarWindow32"), QStringLiteral("ToolbarWindow32")},
        {QStringLiteral("MyCustomClass"), QStringLiteral("MyCustomClass")},
        {QString(), QString()},
        {Ordinal(0x90), QStringLiteral("#144")},
    };
    for (const Case& c : cases) {
        // All low style bits and every extended bit are set. The result must still be a
        // placeholder that keeps its caption and can be rendered by grab.
        const auto widget = Make(c.ClassName, Visible | 0xFFFF, dcmDesign, QStringLiteral("caption"), 0xFFFFFFFF);
        auto* placeholder = As<TDialogPlaceholderControl>(widget);
        ASSERT_NE(placeholder, nullptr) << c.ClassName.toStdString();
        EXPECT_EQ(placeholder->ClassName(), c.Shown);
        EXPECT_EQ(placeholder->Text(), QStringLiteral("caption"));
        EXPECT_FALSE(widget->grab().isNull());
    }
}

TEST(DialogControlFactory, CommonWindowBits)
{
    const QString list = QStringLiteral("listbox");
    // The 0x08000000 bit disables both a plain button and a tree view, so it is applied across
    // classes.
    EXPECT_FALSE(Make(QStringLiteral("button"), Visible | 0x08000000)->isEnabled());
    EXPECT_FALSE(Make(QStringLiteral("SysTreeView32"), Visible | 0x08000000)->isEnabled());

    // Not visible: dimmed but there for the designer, hidden when the dialog is tried.
    QWidget form;
    // These widgets are parented to form, which deletes them with itself.
    TDialogControlTemplate control;
    control.ClassName = QStringLiteral("button");
    // Without WS_VISIBLE in design mode, the control stays shown but carries a graphics effect
    // that dims it.
    control.Style = WS_CHILD;
    QWidget* designed = CreateDialogControl(control, &form);
    EXPECT_FALSE(designed->isHidden());
    EXPECT_NE(designed->graphicsEffect(), nullptr);
    // The same template in test mode yields a hidden widget.
    control.Mode = dcmTest;
    EXPECT_TRUE(CreateDialogControl(control, &form)->isHidden());
    // A visible control in test mode is shown with no effect attached.
    control.Style = Visible;
    QWidget* shown = CreateDialogControl(control, &form);
    EXPECT_FALSE(shown->isHidden());
    EXPECT_EQ(shown->graphicsEffect(), nullptr);

    struct FrameCase { uint32_t Style, ExStyle; int Shape, Shadow, LineWidth; };
    // Each case gives the expected frame. The 0x00800000 style bit gives a plain box, and extended
    // 0x200 gives a sunken panel two pixels wide. The border bit with extended 0x20000 gives a
    // sunken panel one pixel wide.
    const FrameCase frames[] = {
        {0, 0, QFrame::NoFrame, QFrame::Plain, 1},
        {0x00800000, 0, QFrame::Box, QFrame::Plain, 1},
        {0, 0x200, QFrame::Panel, QFrame::Sunken, 2},
        {0x00800000, 0x20000, QFrame::Panel, QFrame::Sunken, 1},
    };
    for (const FrameCase& f : frames) {
        const auto widget = Make(list, Visible | f.Style, dcmDesign, {}, f.ExStyle);
        auto* frame = As<QFrame>(widget);
        EXPECT_EQ(frame->frameShape(), f.Shape) << f.Style << " " << f.ExStyle;
        // With no frame, shadow and width do not affect drawing, so they are not checked.
        if (f.Shape != QFrame::NoFrame) {
            EXPECT_EQ(frame->frameShadow(), f.Shadow);
            EXPECT_EQ(frame->lineWidth(), f.LineWidth);
        }
    }
    // An edit uses QLineEdit's frame flag rather than a QFrame shape; extended bit 0x200 must turn
    // it on.
    EXPECT_TRUE(As<QLineEdit>(Make(QStringLiteral("edit"), Visible, dcmDesign, {}, 0x200))->hasFrame());

    struct ScrollCase { uint32_t Style; Qt::ScrollBarPolicy Vertical, Horizontal; };
    // Each case checks both axes, so a scroll bit must not leak onto the other bar. 0x00200000
    // drives the vertical bar and 0x00100000 the horizontal one.
    const ScrollCase scrolls[] = {
        {0, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
        {0x00200000, Qt::ScrollBarAsNeeded, Qt::ScrollBarAlwaysOff},
        {0x00100000, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAsNeeded},
        // LBS_DISABLENOSCROLL keeps the bar even when there is nothing to scroll.
        {0x00200000 | 0x1000, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOff},
    };
    for (const ScrollCase& s : scrolls) {
        auto* area = As<QAbstractScrollArea>(Make(list, Visible | s.Style));
        EXPECT_EQ(area->verticalScrollBarPolicy(), s.Vertical) << s.Style;
        EXPECT_EQ(area->horizontalScrollBarPolicy(), s.Horizontal) << s.Style;
    }
}

// Every widget of a control, internal children included, must use the classic style and palette.
// Design mode makes all of them transparent to the mouse and unfocusable, and test mode must leave
// mouse input on.
TEST(DialogControlFactory, EveryWidgetOfAControlIsClassicAndDesignedOnesTakeNoInput)
{
    // Style 2 is ORed onto each class, so combobox takes its drop-down kind and button its check
    // kind, as in the table above.
    const char* const classes[] = {"combobox", "SysDateTimePick32", "SysMonthCal32", "listbox", "edit", "msctls_statusbar32", "button"};
    for (const char* name : classes) {
        for (const TDialogControlMode mode : {dcmDesign, dcmTest}) {
            const auto widget = Make(QLatin1String(name), Visible | 2, mode);
            // findChildren searches recursively, and prepending the root checks the top widget as
            // well.
            QList<QWidget*> widgets = widget->findChildren<QWidget*>();
            widgets.prepend(widget.get());
            for (QWidget* w : widgets) {
                // Children that are windows of their own are exempt from these checks.
                if (w->isWindow()) continue;
                SCOPED_TRACE(std::string(name) + " " + w->metaObject()->className());
                // This compares pointers: every widget must share the one classic style object.
                EXPECT_EQ(w->style(), ClassicDialogStyle());
                EXPECT_EQ(w->palette().color(QPalette::Button), ClassicDialogPalette().color(QPalette::Button));
                // Equality with the mode check means test mode must not set the attribute at all.
                EXPECT_EQ(w->testAttribute(Qt::WA_TransparentForMouseEvents), mode == dcmDesign);
                if (mode == dcmDesign) {
                    EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
                }
            }
        }
    }
}

// A real mouse click through the form's window must reach the button only in test mode.
TEST(DialogControlFactory, OnlyTestModeButtonsCanBeClicked)
{
    for (const TDialogControlMode mode : {dcmDesign, dcmTest}) {
        QWidget form;
        // The form is large enough to hold the 80 by 24 button at (10, 10), so the click at (30,
        // 20) lands inside it.
        form.resize(200, 100);
        TDialogControlTemplate control;
        control.ClassName = Ordinal(0x80);
        control.Text = QStringLiteral("OK");
        control.Rect = QRect(10, 10, 80, 24);
        control.Mode = mode;
        auto* button = qobject_cast<QAbstractButton*>(CreateDialogControl(control, &form));
        ASSERT_NE(button, nullptr);
        // The form waits for exposure before any event is sent, so the synthetic click has a
        // mapped window to hit.
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        // The click targets the form's window. In design mode the button is transparent to the
        // mouse, so the click passes through and clicked must not fire.
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, QPoint(30, 20));
        EXPECT_EQ(clicked.count(), mode == dcmTest ? 1 : 0) << mode;
    }
}

TEST(DialogControlFactory, ComboBoxesKeepTheirTemplateRectangle)
{
    // Kind 1 is the simple combo with no QComboBox; kinds 2 and 3 have a closed box.
    for (const uint32_t kind : {1u, 2u, 3u}) {
        const QRect rect(10, 20, 100, 80);
        const auto widget = Make(QStringLiteral("COMBOBOX"), Visible | kind, dcmDesign, {}, 0, rect);
        auto* combo = As<TDialogComboControl>(widget);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(widget->geometry(), rect);
        // Lets show() run the real layout without putting a window on screen. The resize then
        // checks that the layout follows the new size.
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
        widget->resize(140, 90);
        EXPECT_EQ(widget->size(), QSize(140, 90)) << kind;
        if (QComboBox* box = combo->ComboBox()) {
            // The closed box at its own height at the top, not stretched over the dropped height.
            EXPECT_EQ(box->geometry().topLeft(), QPoint(0, 0));
            EXPECT_EQ(box->width(), 140);
            EXPECT_LT(box->height(), 90);
            // The box takes its own size-hint height, leaving the rest of the rectangle for the
            // dropped list.
            EXPECT_EQ(box->height(), box->sizeHint().height());
        } else {
            auto* list = widget->findChild<QListWidget*>();
            ASSERT_NE(list, nullptr);
            // QRect::bottom() is top plus height minus one, so 89 means the list reaches the last
            // row of the 90-pixel control.
            EXPECT_EQ(list->geometry().bottom(), 89);
        }
    }
    // A template lower than the closed box cuts it to the rectangle.
    const auto low = Make(QStringLiteral("COMBOBOX"), Visible | 3, dcmDesign, {}, 0, QRect(0, 0, 100, 8));
    // At height 8 the box is cut to 8 instead of growing to its size hint.
    low->setAttribute(Qt::WA_DontShowOnScreen);
    low->show();
    EXPECT_EQ(As<TDialogComboControl>(low)->ComboBox()->height(), 8);
}

TEST(DialogControlFactory, TextFlagsFollowTheStyle)
{
    // Each case requires every Expected bit and forbids every Absent bit. Other bits are free, and
    // an Absent of 0 checks nothing.
    struct Case { uint32_t Style; int Expected; int Absent; };
    const int mnemonic = Qt::TextShowMnemonic;
    // For statics, 0 is left-aligned, top and wrapping, 1 centres and 2 right-aligns. 0xB, 0xC and
    // 0x4000 force a single line, 0x80 drops the mnemonic, and 0x200 centres vertically in place
    // of top.
    const Case statics[] = {
        {0, mnemonic | Qt::AlignLeft | Qt::TextWordWrap | Qt::AlignTop, 0},
        {1, mnemonic | Qt::AlignHCenter | Qt::TextWordWrap, 0},
        {2, mnemonic | Qt::AlignRight, 0},
        {0xC, Qt::TextSingleLine, Qt::TextWordWrap},
        {0xB, Qt::TextSingleLine, Qt::TextWordWrap},
        {0x80, Qt::AlignLeft, mnemonic},
        {0x200, Qt::AlignVCenter, Qt::AlignTop},
        {0x4000, Qt::TextSingleLine, Qt::TextWordWrap},
    };
    for (const Case& c : statics) {
        const TDialogStaticControl label(c.Style, QStringLiteral("&File"));
        EXPECT_EQ(label.TextFlags() & c.Expected, c.Expected) << c.Style;
        EXPECT_EQ(label.TextFlags() & c.Absent, 0) << c.Style;
    }
    // For buttons the default is centred both ways on one line. The 0x300 and 0xC00 fields pick
    // horizontal and vertical alignment, with all bits set meaning centre, and 0x2000 turns on
    // wrapping.
    const Case buttons[] = {
        {0, mnemonic | Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, 0},
        {0x100 | 0x400, Qt::AlignLeft | Qt::AlignTop, Qt::AlignHCenter},
        {0x200 | 0x800, Qt::AlignRight | Qt::AlignBottom, Qt::AlignVCenter},
        {0x300 | 0xC00, Qt::AlignHCenter | Qt::AlignVCenter, 0},
        {0x2000, Qt::TextWordWrap, Qt::TextSingleLine},
    };
    for (const Case& c : buttons) {
        const TDialogPushButton button(c.Style, QStringLiteral("&OK"));
        EXPECT_EQ(button.TextFlags() & c.Expected, c.Expected) << c.Style;
        EXPECT_EQ(button.TextFlags() & c.Absent, 0) << c.Style;
    }
}

TEST(DialogControlFactory, LinksKeepOnlyAnchorsAsMarkup)
{
    // The text mixes other markup, a bare ampersand, an anchor with href, an upper-case anchor and
    // an unclosed one.
    const auto widget = Make(QStringLiteral("SysLink"), Visible, dcmDesign,
                             QStringLiteral("a <b>bold</b> & <a href=\"x\">link</a> <A>two</A> <a>open"));
    const QString text = As<QLabel>(widget)->text();
    // Non-anchor tags and the ampersand must come out escaped as literal text.
    EXPECT_TRUE(text.contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; "))) << text.toStdString();
    // All three anchors become "<a href=" tags, including those written without href, and the
    // unclosed one gets a closing tag.
    EXPECT_EQ(text.count(QStringLiteral("<a href=")), 3);
    EXPECT_EQ(text.count(QStringLiteral("</a>")), 3);
}

TEST(DialogControlFactory, StaticImagesCanBeReplacedAndCleared)
{
    // An icon static (style 3) given a resource name gets a default image at once.
    TDialogStaticControl icon(3, QStringLiteral("1"));
    EXPECT_FALSE(icon.Image().isNull());
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    icon.SetImage(IDialogStaticImageControl::itIcon, red);
    icon.resize(32, 32);
    // The 16-pixel red image must cover point (4, 4) of the 32-pixel control.
    EXPECT_EQ(icon.grab().toImage().pixelColor(4, 4), QColor(Qt::red));
    icon.SetImage(IDialogStaticImageControl::itIcon, QImage());
    // Clearing leaves a null image, but the control must still paint.
    EXPECT_TRUE(icon.Image().isNull());
    EXPECT_FALSE(icon.grab().isNull());
}

// Glyphs for known classes and for an unknown class must have the requested size and show drawn
// content.
TEST(DialogControlFactory, GlyphsShowTheControl)
{
    struct Entry { const char* Name; uint32_t Style; };
    const Entry entries[] = {{"button", 0}, {"edit", 0x00800000}, {"combobox", 3}, {"msctls_trackbar32", 1}, {"static", 0x12}, {"NoSuchClass", 0}};
    for (const auto& [name, style] : entries) {
        for (const int size : {16, 24}) {
            const QIcon icon = DialogControlGlyph(QLatin1String(name), style, size);
            const QImage image = icon.pixmap(size, size).toImage();
            // The pixmap must have exactly the requested size at both sizes.
            ASSERT_EQ(image.size(), QSize(size, size)) << name;
            // Not one flat colour: something was drawn.
            bool varied = false;
            // Compares each pixel with the top-left one and stops at the first difference.
            for (int y = 0; y < size && !varied; ++y)
                for (int x = 0; x < size && !varied; ++x) varied = image.pixel(x, y) != image.pixel(0, 0);
            EXPECT_TRUE(varied) << name << " " << size;
        }
    }
}
