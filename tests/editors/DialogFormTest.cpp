// The dialog editor's live dialog: border style, icons and font from the dialog's styles, the painted
// frame and its sizing, the dialog's menu bar, and the designer's controls, driven by QTest input.
#include "editors/koDialogForm.h"

#include "designer/Components.h"
#include "designer/koDesignFormDesigner.h"
#include "editors/koDialogControlFactory.h"
#include "editors/koDialogUnits.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/koResourceItemMenu.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "model/OrdinalIdent.h"

#include <QCoreApplication>
#include <QAction>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace dialog_form_test {

// Window style bits, as the platform's headers give them.
constexpr uint32_t Caption = 0x00C00000, Border = 0x00800000, DlgFrame = 0x00400000, SysMenu = 0x00080000;
constexpr uint32_t ThickFrame = 0x00040000, MinimizeBox = 0x00020000, MaximizeBox = 0x00010000;
constexpr uint32_t Popup = 0x80000000, Child = 0x40000000, Visible = 0x10000000;
// These three are dialog style bits in the low byte of the same style word as the window bits
// above, so tests combine them with | into one Style value.
constexpr uint32_t ModalFrame = 0x80, FixedSys = 0x08, SetFont = 0x40;
// These go in the separate extended style word, passed as the second argument or through
// SetExStyle, never mixed into Style.
constexpr uint32_t ExDlgModalFrame = 0x1, ExToolWindow = 0x80, ExWindowEdge = 0x100, ExContextHelp = 0x400;
// The usual dialog look: a popup with caption, system menu and modal frame that takes its font
// from the resource; the border style table expects it to give bsSizeable.
constexpr uint32_t TypicalDialog = Popup | Caption | SysMenu | ModalFrame | SetFont;

// The fixture registers the resource kinds and puts dialog 1, captioned "About" with an 8 point
// "MS Shell Dlg" font, into a module, gives it a 640x480 host widget, and collects every exception
// the application handler receives so that TearDown can fail the test on any of them.
class DialogForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemDialog_Initialize();
        koResourceItemDialogControls_Initialize();
        koResourceItemMenu_Initialize();
        // Dialog stays a raw pointer into Module's items; the fixture never deletes it itself.
        Dialog = new TDialogResourceItem(Ord(1));
        Module.Items()->Add(Dialog);
        Dialog->SetStyle(TypicalDialog);
        Dialog->SetCaption(QStringLiteral("About"));
        Dialog->Font()->SetName(QStringLiteral("MS Shell Dlg"));
        Dialog->Font()->SetSize(8);
        Host = std::make_unique<QWidget>();
        Host->resize(640, 480);
        // Errors derived from Exception are kept by message and anything else as "?"; the handler
        // in place before is kept in Previous so TearDown can put it back.
        Previous = SetApplicationExceptionHandler([this](std::exception_ptr Error) {
            try {
                std::rethrow_exception(Error);
            } catch (const Exception& E) {
                Errors << E.Message();
            } catch (...) {
                Errors << QStringLiteral("?");
            }
        });
    }
    void TearDown() override
    {
        // The host goes first, taking every form and frame parented to it, while the kinds are
        // still registered and this test's handler still collects what goes wrong during that
        // teardown.
        Host.reset();
        SetApplicationExceptionHandler(Previous);
        // Finalizing runs in the reverse order of SetUp's initializing.
        koResourceItemMenu_Finalize();
        koResourceItemDialogControls_Finalize();
        koResourceItemDialog_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
        // Checked last, so errors raised while tearing down also fail the test.
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
    }

    // A form in the host window, shown and active.
    TDialogForm* ShowForm(QSize ClientSize = QSize(240, 160))
    {
        auto* form = new TDialogForm(Dialog, Host.get());
        form->resize(ClientSize);
        form->Frame()->move(20, 10);
        form->show();
        Host->show();
        // Waiting for exposure and activation lets the QTest mouse and key events sent to the
        // host's window handle reach the widgets.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
        Host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Host.get()));
        return form;
    }
    // Drag and the QTest clicks send positions in host coordinates, so points inside a widget are
    // mapped through this first.
    QPoint InHost(QWidget* W, QPoint Pos) const { return W->mapTo(Host.get(), Pos); }
    // A press, a move to the midpoint, a move to the target and a release, so handlers see an
    // intermediate move; from (100, 100) to (130, 120) it passes (115, 110).
    void Drag(QPoint From, QPoint To)
    {
        QTest::mousePress(Host->windowHandle(), Qt::LeftButton, {}, From);
        QTest::mouseMove(Host->windowHandle(), (From + To) / 2);
        QTest::mouseMove(Host->windowHandle(), To);
        QTest::mouseRelease(Host->windowHandle(), Qt::LeftButton, {}, To);
    }
    // Appends a new control to the dialog's items and sets its class, style and text in that
    // order; Text defaults to empty.
    TDialogResourceItemControl* AddControl(TResourceDialogControlClass Class, uint32_t Style, const QString& Text = {})
    {
        TDialogResourceItemControl* control = Dialog->Items()->Add();
        control->SetControlClass(Class);
        control->SetStyle(Style);
        control->SetText(Text);
        return control;
    }

    TResourceModule Module;
    TDialogResourceItem* Dialog = nullptr;
    std::unique_ptr<QWidget> Host;
    QStringList Errors;
    TApplicationExceptionHandler Previous;
};

// Compares red, green and blue within Tolerance each and ignores alpha; (10, 36, 106) and (20, 40,
// 100) differ by 10, 4 and 6, so they are near at the default 24.
bool Near(QColor A, QColor B, int Tolerance = 24)
{
    return qAbs(A.red() - B.red()) <= Tolerance && qAbs(A.green() - B.green()) <= Tolerance &&
           qAbs(A.blue() - B.blue()) <= Tolerance;
}

// Each row pairs a style and extended style with the border style the form should get: with no
// frame bits bsNone stays, Border alone gives bsSingle, and any caption, dialog frame, thick or
// modal frame bit or the listed extended bits give bsSizeable.
TEST(DialogFormStyles, BorderStyleNarrowsFromNoneAndSingle)
{
    const struct {
        const char* Case;
        uint32_t Style;
        uint32_t ExStyle;
        TFormBorderStyle Expected;
    } cases[] = {
        {"no bits", 0, 0, bsNone},
        {"child page", Child | Visible, 0, bsNone},
        {"popup", Popup, 0, bsNone},
        {"system menu alone changes nothing", Popup | SysMenu | MinimizeBox, ExContextHelp, bsNone},
        {"border", Border, 0, bsSingle},
        {"border with a system menu", Border | SysMenu, 0, bsSingle},
        {"popup with a border: nothing left", Popup | Border, 0, bsSizeable},
        {"caption: the border and dialog frame bits leave nothing", Caption, 0, bsSizeable},
        {"dialog frame without the border", DlgFrame, 0, bsSizeable},
        {"thick frame", ThickFrame, 0, bsSizeable},
        {"modal frame", ModalFrame, 0, bsSizeable},
        {"extended modal frame", 0, ExDlgModalFrame, bsSizeable},
        {"window edge", 0, ExWindowEdge, bsSizeable},
        {"tool window", 0, ExToolWindow, bsSizeable},
        {"tool window with a caption", Caption, ExToolWindow, bsSizeable},
        {"popup, caption, modal frame", TypicalDialog, 0, bsSizeable},
        {"popup, thick frame", Popup | ThickFrame, 0, bsSizeable},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE names the failing row in the message, since all rows share one EXPECT.
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(DialogBorderStyle(c.Style, c.ExStyle), c.Expected);
    }
}

// Each icon follows its own bit alone: a caption or modal frame adds none, and tool window or
// extended modal frame bits take none away.
TEST(DialogFormStyles, BorderIconsFollowTheirBits)
{
    const struct {
        uint32_t Style;
        uint32_t ExStyle;
        TBorderIcons Expected;
    } cases[] = {
        {0, 0, {}},
        {Caption | ModalFrame, 0, {}},
        {SysMenu, 0, {biSystemMenu}},
        {MinimizeBox, 0, {biMinimize}},
        {MaximizeBox, 0, {biMaximize}},
        {0, ExContextHelp, {biHelp}},
        {SysMenu | MinimizeBox | MaximizeBox, ExContextHelp, {biSystemMenu, biMinimize, biMaximize, biHelp}},
        {SysMenu, ExToolWindow | ExDlgModalFrame, {biSystemMenu}},
    };
    // The style words are streamed in hex so a failing row can be told from the others.
    for (const auto& c : cases) EXPECT_EQ(DialogBorderIcons(c.Style, c.ExStyle), c.Expected) << std::hex << c.Style << " " << c.ExStyle;
}

TEST_F(DialogForm, FontFollowsSetFontAndFixedSys)
{
    Dialog->Font()->SetName(QStringLiteral("Courier New"));
    Dialog->Font()->SetSize(9);
    Dialog->Font()->SetStyle(DialogTypes::TDialogFontStyle(DialogTypes::Italic));
    // Nine points at 96 dots per inch: 9 * 96 / 72 = 12 pixels.
    const int ninePoints = MulDiv(9, 96, 72);

    // With FixedSys and SetFont together, the family comes from "MS Shell Dlg" through
    // DialogFontFamily while size and italic still come from the dialog's font.
    Dialog->SetStyle(Popup | SetFont | FixedSys);
    const QFont shell = DialogFormFont(*Dialog);
    EXPECT_EQ(shell.family(), DialogFontFamily(QStringLiteral("MS Shell Dlg")));
    EXPECT_EQ(shell.pixelSize(), ninePoints);
    EXPECT_TRUE(shell.italic());

    // SetFont alone keeps the dialog's own family, here "Courier New".
    Dialog->SetStyle(Popup | SetFont);
    const QFont own = DialogFormFont(*Dialog);
    EXPECT_EQ(own.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(own.pixelSize(), ninePoints);
    EXPECT_TRUE(own.italic());
    EXPECT_FALSE(own.bold());
    // Setting the style to Bold alone makes the next font bold.
    Dialog->Font()->SetStyle(DialogTypes::TDialogFontStyle(DialogTypes::Bold));
    EXPECT_TRUE(DialogFormFont(*Dialog).bold());

    // Without DS_SETFONT the dialog's font is not used at all.
    Dialog->SetStyle(Popup | FixedSys);
    const QFont fixed = DialogFormFont(*Dialog);
    EXPECT_TRUE(QFontInfo(fixed).fixedPitch());
    EXPECT_NE(fixed.family(), QStringLiteral("Courier New"));
    EXPECT_GT(fixed.pixelSize(), 0);

    // Neither bit: the stock font is proportional and bold.
    Dialog->SetStyle(Popup);
    const QFont system = DialogFormFont(*Dialog);
    EXPECT_FALSE(QFontInfo(system).fixedPitch());
    EXPECT_TRUE(system.bold());
    EXPECT_NE(system.family(), QStringLiteral("Courier New"));
    // Both stock fonts give base units near the platform's, whatever the screen.
    for (const QFont& font : {fixed, system}) {
        // Base units from either stock font must stay within 6 to 10 pixels wide and 13 to 19
        // high.
        const TDialogBaseUnits units = CalcDialogBaseUnits(font);
        EXPECT_GE(units.cx, 6);
        EXPECT_LE(units.cx, 10);
        EXPECT_GE(units.cy, 13);
        EXPECT_LE(units.cy, 19);
    }
}

// The form lives on the stack, so it is destroyed at the end of the test, before the fixture
// resets the host.
TEST_F(DialogForm, AppliesTheDialogsStyleToFormAndFrame)
{
    Dialog->SetStyle(TypicalDialog | MinimizeBox);
    Dialog->SetExStyle(ExContextHelp);
    TDialogForm form(Dialog, Host.get());
    EXPECT_TRUE(Components::IsForm(&form));
    EXPECT_EQ(form.ResourceItem(), Dialog);
    EXPECT_EQ(form.Caption(), QStringLiteral("About"));
    EXPECT_EQ(form.BorderStyle(), bsSizeable);
    EXPECT_EQ(form.BorderIcons(), (TBorderIcons{biSystemMenu, biMinimize, biHelp}));
    EXPECT_EQ(form.font().family(), DialogFontFamily(QStringLiteral("MS Shell Dlg")));
    EXPECT_EQ(form.palette().color(QPalette::Window), ClassicDialogPalette().color(QPalette::Window));
    // The form owns a menu bar from construction, but with no menu filled in it is not shown.
    EXPECT_EQ(form.MenuBar()->parentWidget(), &form);
    EXPECT_FALSE(form.MenuBar()->isVisibleTo(&form));

    // A child page has no frame at all; applying the style again takes the margins away.
    Dialog->SetStyle(Child | Visible);
    Dialog->SetExStyle(0);
    Dialog->SetCaption(QStringLiteral("Page"));
    form.ApplyDialogStyle();
    EXPECT_EQ(form.Caption(), QStringLiteral("Page"));
    EXPECT_EQ(form.BorderStyle(), bsNone);
    EXPECT_EQ(form.BorderIcons(), TBorderIcons());
    EXPECT_EQ(form.Frame()->FrameMargins(), QMargins());
    // With empty margins the form sits at the frame's origin and has its size.
    EXPECT_EQ(form.pos(), QPoint(0, 0));
    EXPECT_EQ(form.Frame()->size(), form.size());

    // CloseQuery allows closing until the form is marked as designing.
    EXPECT_TRUE(form.CloseQuery());
    Components::SetDesigning(&form, true);
    EXPECT_FALSE(form.CloseQuery());
}

// Each row gives a border style's edge width on left, right and bottom and whether a caption makes
// the top margin larger than the edge.
TEST_F(DialogForm, FrameSitsAroundTheFormAndGrowsWithIt)
{
    TDialogForm* form = ShowForm(QSize(200, 120));
    TDialogFormFrame* frame = form->Frame();
    EXPECT_EQ(frame->parentWidget(), Host.get());
    EXPECT_EQ(form->parentWidget(), frame);

    struct Row {
        TFormBorderStyle Style;
        int Edge;
        bool Caption;
    };
    int normalCaption = 0, smallCaption = 0;
    for (const Row& row : {Row{bsNone, 0, false}, Row{bsSingle, 1, true}, Row{bsDialog, 3, true}, Row{bsSizeable, 4, true},
                           Row{bsToolWindow, 3, true}, Row{bsSizeToolWindow, 4, true}}) {
        SCOPED_TRACE(int(row.Style));
        form->SetBorderStyle(row.Style);
        const QMargins m = frame->FrameMargins();
        EXPECT_EQ(m.left(), row.Edge);
        EXPECT_EQ(m.right(), row.Edge);
        EXPECT_EQ(m.bottom(), row.Edge);
        EXPECT_EQ(m.top() > row.Edge, row.Caption);
        // The caption height is the top margin less the edge; the sizeable tool window's must come
        // out smaller than the normal one's.
        if (row.Style == bsSizeable) normalCaption = m.top() - row.Edge;
        if (row.Style == bsSizeToolWindow) smallCaption = m.top() - row.Edge;
        // The form sits just inside the margins and keeps its 200x120 client size, while the frame
        // adds the margins; with a 4 pixel edge the frame is 208 wide.
        EXPECT_EQ(form->pos(), QPoint(m.left(), m.top()));
        EXPECT_EQ(form->size(), QSize(200, 120));
        EXPECT_EQ(frame->size(), QSize(200 + m.left() + m.right(), 120 + m.top() + m.bottom()));
        EXPECT_EQ(frame->CaptionRect().isEmpty(), !row.Caption);
    }
    EXPECT_LT(smallCaption, normalCaption);

    // Whoever sizes the form, the frame follows; its place in the host stays.
    form->SetBorderStyle(bsSizeable);
    const QMargins m = frame->FrameMargins();
    form->resize(260, 90);
    // The frame stays at (20, 10), where ShowForm put it, and only grows by the margins around the
    // new 260x90.
    EXPECT_EQ(frame->geometry(), QRect(20, 10, 260 + m.left() + m.right(), 90 + m.top() + m.bottom()));
    EXPECT_EQ(form->geometry(), QRect(m.left(), m.top(), 260, 90));

    // The frame shows and hides with the form.
    form->hide();
    EXPECT_FALSE(frame->isVisible());
    form->show();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(DialogForm, FramePaintsTheCaptionAndItsButtons)
{
    Dialog->SetStyle(Popup | Caption | SysMenu);
    TDialogForm* form = ShowForm(QSize(200, 80));
    TDialogFormFrame* frame = form->Frame();
    const QRect caption = frame->CaptionRect();
    ASSERT_FALSE(caption.isEmpty());
    // Grabs the whole frame on every call, so each sample reflects the style applied just before.
    const auto pixel = [&](QPoint P) { return QColor(frame->grab().toImage().pixel(P)); };
    // Half a caption height in from the caption's right end, on its middle line; with a caption
    // ending at 203 and 18 high that is x = 194.
    const QPoint rightEnd(caption.right() - caption.height() / 2, caption.center().y());

    // The active caption's dark end at the left; at the right, the close button of the system menu.
    EXPECT_TRUE(Near(pixel(caption.topLeft() + QPoint(0, 1)), QColor(0x0A, 0x24, 0x6A))) << pixel(caption.topLeft()).name().toStdString();
    const QColor withButton = pixel(rightEnd);
    // With the system menu the sampled point must differ from the caption's light colour even
    // within the tight tolerance of 8.
    EXPECT_FALSE(Near(withButton, QColor(0xA6, 0xCA, 0xF0), 8)) << withButton.name().toStdString();

    // Dropping SysMenu and applying the style again removes the button, so the same point shows
    // the caption colour.
    Dialog->SetStyle(Popup | Caption);
    form->ApplyDialogStyle();
    EXPECT_TRUE(Near(pixel(rightEnd), QColor(0xA6, 0xCA, 0xF0))) << pixel(rightEnd).name().toStdString();

    // No frame: the form covers it all.
    form->SetBorderStyle(bsNone);
    // With bsNone the pixel at the frame's origin belongs to the form and shows the classic window
    // colour.
    EXPECT_EQ(pixel(QPoint(0, 0)), ClassicDialogPalette().color(QPalette::Window));
}

TEST_F(DialogForm, SizeableFrameIsDraggedByItsEdgesAndCorner)
{
    TDialogForm* form = ShowForm(QSize(200, 120));
    TDialogFormFrame* frame = form->Frame();
    ASSERT_EQ(form->BorderStyle(), bsSizeable);
    int captionPresses = 0;
    frame->OnCaptionPressed = [&] { ++captionPresses; };
    // Recomputed on each call because the frame's size changes between drags.
    const auto corner = [&] { return InHost(frame, QPoint(frame->width() - 2, frame->height() - 2)); };

    // Dragging the corner by (30, 20) grows the 200x120 client to 230x140.
    Drag(corner(), corner() + QPoint(30, 20));
    EXPECT_EQ(form->size(), QSize(230, 140));
    EXPECT_EQ(frame->size(), form->size() + QSize(frame->FrameMargins().left() + frame->FrameMargins().right(),
                                                  frame->FrameMargins().top() + frame->FrameMargins().bottom()));

    // The right edge sizes the width only, the bottom edge the height only; never below nothing.
    const QPoint right = InHost(frame, QPoint(frame->width() - 1, frame->height() / 2));
    // The vertical part of this drag is ignored: the width goes from 230 to 190 and the height
    // stays 140.
    Drag(right, right + QPoint(-40, 25));
    EXPECT_EQ(form->size(), QSize(190, 140));
    const QPoint bottom = InHost(frame, QPoint(frame->width() / 2, frame->height() - 1));
    // Dragging 500 pixels up would give a negative height; it stops at 0.
    Drag(bottom, bottom + QPoint(15, -500));
    EXPECT_EQ(form->size(), QSize(190, 0));
    EXPECT_EQ(captionPresses, 0);

    // The caption bar is no handle for sizing; a press on it is reported.
    const QPoint onCaption = InHost(frame, frame->CaptionRect().center());
    // The caption drag leaves the size at 190x0 and calls OnCaptionPressed once.
    Drag(onCaption, onCaption + QPoint(30, 30));
    EXPECT_EQ(form->size(), QSize(190, 0));
    EXPECT_EQ(captionPresses, 1);

    // A frame of a fixed kind does not size.
    form->resize(200, 120);
    for (const TFormBorderStyle style : {bsDialog, bsSingle, bsToolWindow}) {
        form->SetBorderStyle(style);
        Drag(corner(), corner() + QPoint(30, 20));
        EXPECT_EQ(form->size(), QSize(200, 120)) << int(style);
    }
    // The sizeable tool window does size: 200x120 plus (10, 5) gives 210x125.
    form->SetBorderStyle(bsSizeToolWindow);
    Drag(corner(), corner() + QPoint(10, 5));
    EXPECT_EQ(form->size(), QSize(210, 125));
}

TEST_F(DialogForm, DesignerReportsTheClientSizeTheFrameIsDraggedTo)
{
    TDialogForm* form = ShowForm(QSize(200, 120));
    QObject owner;
    TRunTimeFormDesigner designer(&owner);
    QList<QSize> reported;
    // Only reports about the form are kept; the last one must carry the client size reached by the
    // drag.
    designer.OnMoveSizeComponent = [&](QObject*, QObject* Component, int, int, int Width, int Height) {
        if (Component == form) reported << QSize(Width, Height);
    };
    auto* designed = new TDialogDesignerControl(form);
    designed->setObjectName(QStringLiteral("List"));
    // A list box, so the live control has a viewport and a scroll bar to click on.
    designed->SetItem(AddControl(ccListbox, Child | Visible | 0x00A00000 /* WS_BORDER | WS_VSCROLL */));
    designed->setGeometry(10, 10, 100, 60);
    designed->CreateHandle();
    designed->show();
    // Registering the control among the form's components lets the designer select it.
    Components::InsertComponent(form, designed);
    designer.SetActiveForm(form);
    designer.SetActive(true);

    TDialogFormFrame* frame = form->Frame();
    const QPoint corner = InHost(frame, QPoint(frame->width() - 2, frame->height() - 2));
    // Dragging by (24, 12) gives 200x120 plus that, 224x132, for both the form and the last
    // report.
    Drag(corner, corner + QPoint(24, 12));
    EXPECT_EQ(form->size(), QSize(224, 132));
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.last(), QSize(224, 132));

    // A click on the live list (its viewport, its scroll bar) selects the designer's control.
    for (const QPoint at : {QPoint(40, 30), QPoint(96, 50)}) {
        designer.NoSelection();
        const QPoint p = InHost(designed, at);
        QTest::mouseClick(Host->windowHandle(), Qt::LeftButton, {}, p);
        QList<QObject*> selection;
        designer.GetSelections(selection);
        EXPECT_EQ(selection, QList<QObject*>{designed}) << at.x();
    }
    // Clicking selects without moving or sizing the control.
    EXPECT_EQ(designed->geometry(), QRect(10, 10, 100, 60));
    // The designer is made inactive before the fixture resets the host.
    designer.SetActive(false);
}

TEST_F(DialogForm, FormAndFrameGoTogether)
{
    auto* form = new TDialogForm(Dialog, Host.get());
    QPointer<TDialogFormFrame> frame = form->Frame();
    // Deleting the form deletes its frame too.
    delete form;
    EXPECT_TRUE(frame.isNull());

    auto* second = new TDialogForm(Dialog, Host.get());
    QPointer<TDialogForm> form2 = second;
    // Deleting the frame deletes the form, its child.
    delete second->Frame();
    EXPECT_TRUE(form2.isNull());

    // And both with the host.
    auto* third = new TDialogForm(Dialog, Host.get());
    QPointer<TDialogFormFrame> frame3 = third->Frame();
    // The frame is a child of the host, so resetting the host deletes it and the form inside.
    Host.reset();
    EXPECT_TRUE(frame3.isNull());
}

// A sample menu, id 5: "&File" with six entries and a sub menu under "&Recent", then "&Help" with
// none.
struct TSampleMenu {
    TMenuResourceItem Menu{Ord(5)};
    TResourceMenuItem* File;
    TResourceMenuItem* Open;
    TResourceMenuItem* Help;

    TSampleMenu()
    {
        File = Menu.Items()->Add();
        File->SetText(QStringLiteral("&File"));
        Open = File->Items()->Add();
        // Text after the tab is the shortcut the bar must parse; the item is also the default.
        Open->SetText(QStringLiteral("&Open...\tCtrl+O"));
        Open->SetDefault(true);
        File->Items()->Add()->SetSeparator(true);
        TResourceMenuItem* disabled = File->Items()->Add();
        disabled->SetText(QStringLiteral("&Print"));
        disabled->SetEnabled(false);
        TResourceMenuItem* checked = File->Items()->Add();
        checked->SetText(QStringLiteral("&Wrap"));
        checked->SetChecked(true);
        // An entry without text, which the bar shows as a single space.
        File->Items()->Add(); // no caption
        TResourceMenuItem* recent = File->Items()->Add();
        recent->SetText(QStringLiteral("&Recent"));
        recent->Items()->Add()->SetText(QStringLiteral("One"));
        Help = Menu.Items()->Add();
        Help->SetText(QStringLiteral("&Help"));
    }
};

// A snapshot of the properties of a shown action; the defaults describe an enabled plain entry
// with no sub menu.
struct TShown {
    QString Text;
    bool Separator = false;
    bool Enabled = true;
    bool Checkable = false;
    bool Checked = false;
    bool Bold = false;
    bool SubMenu = false;
    // The defaulted == lets EXPECT_EQ compare snapshots, and PrintTo prints them on failure.
    bool operator==(const TShown&) const = default;
};

// Brace initialization in the order of TShown's fields.
TShown Shown(const QAction* Action)
{
    return {Action->text(), Action->isSeparator(), Action->isEnabled(), Action->isCheckable(), Action->isChecked(),
            Action->font().bold(), Action->menu() != nullptr};
}

// GoogleTest finds this by argument type and uses it for TShown in failure messages.
void PrintTo(const TShown& S, std::ostream* Out)
{
    *Out << '"' << S.Text.toStdString() << "\" sep " << S.Separator << " en " << S.Enabled << " chk " << S.Checkable
         << S.Checked << " bold " << S.Bold << " sub " << S.SubMenu;
}

TEST_F(DialogForm, MenuBarShowsTheMenuEntries)
{
    TSampleMenu sample;
    QMenuBar bar;
    FillDialogMenuBar(&bar, &sample.Menu);

    const QList<QAction*> top = bar.actions();
    ASSERT_EQ(top.size(), 2);
    // File carries a sub menu, Help does not, since it has no entries.
    EXPECT_EQ(Shown(top[0]), (TShown{"&File", false, true, false, false, false, true}));
    EXPECT_EQ(Shown(top[1]), (TShown{"&Help"}));
    const QList<QAction*> file = top[0]->menu()->actions();
    ASSERT_EQ(file.size(), 6);
    // The default entry is bold, and the text after the tab becomes Ctrl+O.
    EXPECT_EQ(Shown(file[0]), (TShown{"&Open...\tCtrl+O", false, true, false, false, true}));
    EXPECT_EQ(file[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_TRUE(file[1]->isSeparator());
    EXPECT_EQ(Shown(file[2]), (TShown{"&Print", false, false}));
    EXPECT_EQ(Shown(file[3]), (TShown{"&Wrap", false, true, true, true}));
    EXPECT_EQ(Shown(file[4]), (TShown{" "}));
    EXPECT_EQ(Shown(file[5]), (TShown{"&Recent", false, true, false, false, false, true}));
    ASSERT_EQ(file[5]->menu()->actions().size(), 1);
    EXPECT_EQ(file[5]->menu()->actions()[0]->text(), QStringLiteral("One"));
    // Every action, or its sub menu where it has one, is a child of the bar, so refilling the bar
    // deletes them all.
    for (QAction* action : file) {
        QObject* owner = action->menu() ? static_cast<QObject*>(action->menu()) : action;
        EXPECT_EQ(owner->parent(), &bar) << action->text().toStdString();
    }

    // Filling again replaces everything; no menu empties the bar.
    QPointer<QAction> oldOpen = file[0];
    QPointer<QMenu> oldMenu = top[0]->menu();
    // Once File's entries are cleared and the bar is filled again, the old action and menu are
    // gone and File has no sub menu.
    sample.File->Items()->Clear();
    FillDialogMenuBar(&bar, &sample.Menu);
    EXPECT_TRUE(oldOpen.isNull());
    EXPECT_TRUE(oldMenu.isNull());
    ASSERT_EQ(bar.actions().size(), 2);
    EXPECT_EQ(Shown(bar.actions()[0]), (TShown{"&File"}));
    FillDialogMenuBar(&bar, nullptr);
    EXPECT_TRUE(bar.actions().isEmpty());
    QMenuBar empty;
    // Compared with a fresh bar's own child actions, so only the bar's built-in ones remain and no
    // menus.
    EXPECT_EQ(bar.findChildren<QAction*>().size(), empty.findChildren<QAction*>().size());
    EXPECT_TRUE(bar.findChildren<QMenu*>().isEmpty());
}

TEST_F(DialogForm, FormMenuBarSitsOnTopAndLeavesTheHostsKeysAlone)
{
    TSampleMenu sample;
    // The host's Ctrl+O and Alt+F match the dialog's Open shortcut and File mnemonic.
    QAction hostOpen(QStringLiteral("Open"), Host.get());
    hostOpen.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction hostFile(QStringLiteral("File"), Host.get());
    hostFile.setShortcut(QKeySequence(Qt::ALT | Qt::Key_F));
    Host->addAction(&hostOpen);
    Host->addAction(&hostFile);
    int opened = 0, filed = 0;
    QObject::connect(&hostOpen, &QAction::triggered, [&] { ++opened; });
    QObject::connect(&hostFile, &QAction::triggered, [&] { ++filed; });

    TDialogForm* form = ShowForm(QSize(220, 120));
    QMenuBar* bar = form->MenuBar();
    FillDialogMenuBar(bar, &sample.Menu);
    bar->show();
    EXPECT_TRUE(bar->actions()[0]->isEnabled());
    const int height = bar->sizeHint().height();
    EXPECT_GT(height, 0);
    // The bar sits at the form's top at its sizeHint height and follows the form's width, from 220
    // to 300.
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 220, height));
    form->resize(300, 140);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 300, height));

    // It looks like an enabled bar: its captions are black, not greyed.
    const QImage picture = bar->grab().toImage();
    // The darkest grey in the bar must be below 60, so its captions are drawn enabled.
    int darkest = 255;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) darkest = qMin(darkest, qGray(picture.pixel(x, y)));
    EXPECT_LT(darkest, 60);

    // The dialog's mnemonic and shortcut must not make the host's own ambiguous.
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(Host->windowHandle(), Qt::Key_O, Qt::ControlModifier);
        QTest::keyClick(Host->windowHandle(), Qt::Key_F, Qt::AltModifier);
    }
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(filed, 2);
}

TEST_F(DialogForm, DesignerControlHoldsItsLiveControl)
{
    TDialogForm* form = ShowForm();
    auto* designed = new TDialogDesignerControl(form);
    // With no item there is nothing to build, so CreateHandle throws and leaves no handle.
    EXPECT_THROW(designed->CreateHandle(), EInvalidOperation);
    EXPECT_FALSE(designed->HandleAllocated());

    TDialogResourceItemControl* button = AddControl(ccButton, Child | Visible, QStringLiteral("&OK"));
    TDialogResourceItemControl* combo = AddControl(ccCombobox, Child | Visible | 2, QString());
    designed->SetItem(button);
    EXPECT_EQ(designed->Item(), button);
    EXPECT_FALSE(designed->HandleAllocated()); // made on request only
    designed->setGeometry(10, 20, 80, 24);
    designed->show();
    designed->CreateHandle();
    QWidget* live = designed->LiveControl();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->parentWidget(), designed);
    EXPECT_EQ(designed->findChildren<QWidget*>(Qt::FindDirectChildrenOnly), QList<QWidget*>{live});
    ASSERT_NE(qobject_cast<QPushButton*>(live), nullptr);
    EXPECT_EQ(qobject_cast<QPushButton*>(live)->text(), QStringLiteral("&OK"));
    // The live control fills the designer's control from its origin and follows its resizes.
    EXPECT_EQ(live->geometry(), QRect(0, 0, 80, 24));
    EXPECT_EQ(live->font().family(), form->font().family());
    designed->resize(120, 30);
    EXPECT_EQ(live->geometry(), QRect(0, 0, 120, 30));

    // Another item makes another live control; the same one leaves it.
    QPointer<QWidget> old = live;
    // Setting the same item keeps the live control; another item builds a new one.
    designed->SetItem(button);
    EXPECT_EQ(designed->LiveControl(), live);
    designed->SetItem(combo);
    // The old one goes once the event loop runs: an event may still be on its way to it.
    ASSERT_FALSE(old.isNull());
    EXPECT_TRUE(old->isHidden());
    // Sending the posted deferred deletes runs them without an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(designed->LiveControl(), nullptr);
    EXPECT_NE(qobject_cast<TDialogComboControl*>(designed->LiveControl()), nullptr);
    EXPECT_EQ(designed->LiveControl()->geometry(), QRect(0, 0, 120, 30));
    // Forgetting the item (before it is freed) keeps what shows.
    designed->SetItem(nullptr);
    EXPECT_NE(designed->LiveControl(), nullptr);

    // None of the live subtree takes the mouse or the focus: a press anywhere finds the designer's control.
    QList<QWidget*> subtree = designed->LiveControl()->findChildren<QWidget*>();
    subtree << designed->LiveControl();
    for (QWidget* w : subtree) {
        if (w->isWindow()) continue;
        EXPECT_TRUE(w->testAttribute(Qt::WA_TransparentForMouseEvents)) << w->metaObject()->className();
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->metaObject()->className();
    }
    // A hit anywhere inside the control, at three points across its width, finds the designer's
    // control itself.
    for (const QPoint at : {QPoint(5, 5), QPoint(60, 10), QPoint(115, 25)})
        EXPECT_EQ(Host->childAt(InHost(designed, at)), designed) << at.x();
}

TEST_F(DialogForm, DesignerControlShowsHiddenControlsAndStaticImages)
{
    TDialogForm* form = ShowForm();
    // Without Visible, the live control still shows in the designer.
    TDialogResourceItemControl* hidden = AddControl(ccButton, Child, QStringLiteral("Hidden"));
    // SS_ICON naming a system icon by number.
    TDialogResourceItemControl* icon = AddControl(ccStatic, Child | Visible | SS_ICON, Ord(32512));

    TDialogDesignerControl hiddenControl(form);
    hiddenControl.SetItem(hidden);
    hiddenControl.setGeometry(0, 0, 60, 20);
    hiddenControl.show();
    hiddenControl.CreateHandle();
    EXPECT_TRUE(hiddenControl.LiveControl()->isVisible());

    TDialogDesignerControl iconControl(form);
    iconControl.SetItem(icon);
    iconControl.setGeometry(0, 30, 40, 40);
    iconControl.CreateHandle();
    auto* image = qobject_cast<TDialogStaticControl*>(iconControl.LiveControl());
    ASSERT_NE(image, nullptr);
    // Both images are converted to ARGB32 first so that only their pixels are compared, not their
    // formats.
    EXPECT_EQ(image->Image().convertToFormat(QImage::Format_ARGB32), DialogSystemIcon(32512).convertToFormat(QImage::Format_ARGB32));
}

} // namespace dialog_form_test
