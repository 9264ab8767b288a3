// The form designer over a form of real widgets, driven by QTest input (which passes the application's
// event filters as real input does).
#include "DesignSamples.h"

#include "designer/Components.h"
#include "designer/koDesignFormDesigner.h"
#include "designer/koDesignObjectInspector.h"
#include "platform/Exceptions.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A control that keeps the mouse for itself while designed (as a tab bar that switches pages).
class TDesignHitButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // The designer asks with a TDesignHitTestEvent whether a point belongs to the control.
    // Accepting means the control keeps the mouse, and here that is the left half only.
    bool event(QEvent* Event) override
    {
        if (Event->type() == TDesignHitTestEvent::EventType()) {
            Event->setAccepted(static_cast<TDesignHitTestEvent*>(Event)->Pos().x() < width() / 2);
            return true;
        }
        return QPushButton::event(Event);
    }
};

// Offers two verbs, "Verb 0" and "Verb 1". Running one appends the component's name and the index
// to the log it was given.
class TVerbEditor : public TRunTimeComponentEditor {
public:
    TVerbEditor(QObject* C, TRunTimeCustomFormDesigner* D, QStringList* Log) : TRunTimeComponentEditor(C, D), FLog(Log) {}
    int GetVerbCount() override { return 2; }
    QString GetVerb(int Index) override { return QStringLiteral("Verb %1").arg(Index); }
    void ExecuteVerb(int Index) override { *FLog << QStringLiteral("%1 verb %2").arg(Component()->objectName()).arg(Index); }

private:
    QStringList* FLog;
};

// Gives each test a shown and active form with the sample widgets. The designer's menus, resets
// and exceptions are all recorded so tests can check them.
class FormDesigner : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window = std::make_unique<QWidget>();
        Sample = std::make_unique<TDesignSampleForm>(Window.get());
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        // Key clicks are sent to the window, so it must be the active one.
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        Designer = new TRunTimeFormDesigner(&Owner);
        // The presenter only records the action texts and counts the menus, so no modal menu
        // blocks the test. A separator shows up as empty text.
        Designer->MenuPresenter = [this](QMenu* Menu, QPoint) {
            for (QAction* a : Menu->actions()) Shown << a->text();
            ++MenusShown;
        };
        // Tests look for "Reset" after Escape, and again after a selected control is freed.
        Designer->OnReset = [this](QObject*) { Log << QStringLiteral("Reset"); };
        // Exceptions raised while handling events are collected here, and TearDown fails if any
        // arrived. The previous handler is put back in TearDown.
        Previous = SetApplicationExceptionHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const Exception& e) {
                Errors << e.Message();
            } catch (...) {
                Errors << QStringLiteral("?");
            }
        });
    }
    void TearDown() override
    {
        delete Designer;
        Sample.reset();
        Window.reset();
        SetApplicationExceptionHandler(Previous);
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
    }

    // Options are set before the form and the activation, then the selection is emptied.
    void Design(TDesignerOptions Options = {doAllowMultiSelect, doDisplayGrid, doAlwaysDisplaySingleDragImage})
    {
        Designer->SetOptions(Options);
        Designer->SetActiveForm(Window.get());
        Designer->SetActive(true);
        Designer->NoSelection();
    }
    // Input goes through the window to the widget under the point, as a person's would.
    QPoint At(QWidget* W, QPoint Offset = QPoint(-1, -1)) const
    {
        if (Offset == QPoint(-1, -1)) Offset = W->rect().center();
        return W->mapTo(Window.get(), Offset);
    }
    void Press(QPoint Pos, Qt::KeyboardModifiers Mods = {}, Qt::MouseButton Button = Qt::LeftButton)
    {
        QTest::mousePress(Window->windowHandle(), Button, Mods, Pos);
    }
    void MoveTo(QPoint Pos) { QTest::mouseMove(Window->windowHandle(), Pos); }
    void Release(QPoint Pos, Qt::KeyboardModifiers Mods = {}, Qt::MouseButton Button = Qt::LeftButton)
    {
        QTest::mouseRelease(Window->windowHandle(), Button, Mods, Pos);
    }
    void Click(QWidget* W, Qt::KeyboardModifiers Mods = {})
    {
        const QPoint p = At(W);
        Press(p, Mods);
        Release(p, Mods);
    }
    void Drag(QPoint From, QPoint To, Qt::KeyboardModifiers Mods = {})
    {
        Press(From, Mods);
        // The midpoint gives the designer a move before the last point, as a real drag would.
        MoveTo((From + To) / 2);
        MoveTo(To);
        Release(To, Mods);
    }
    void Key(int K, Qt::KeyboardModifiers Mods = {})
    {
        QTest::keyClick(Window->windowHandle(), Qt::Key(K), Mods);
    }
    QList<QObject*> Selection()
    {
        QList<QObject*> list;
        Designer->GetSelections(list);
        return list;
    }
    // Grabs are children of the window and are kept hidden between uses. Only the ones showing
    // count.
    QList<TRunTimeDesignerGrab*> VisibleGrabs()
    {
        QList<TRunTimeDesignerGrab*> grabs;
        for (auto* g : Window->findChildren<TRunTimeDesignerGrab*>())
            if (g->Shown()) grabs << g;
        return grabs;
    }

    QObject Owner;
    std::unique_ptr<QWidget> Window;
    std::unique_ptr<TDesignSampleForm> Sample;
    TRunTimeFormDesigner* Designer = nullptr;
    QStringList Log, Shown, Errors;
    int MenusShown = 0;
    TApplicationExceptionHandler Previous;
};

} // namespace

TEST_F(FormDesigner, AClickSelectsWithEightGrabsInsteadOfPressingTheButton)
{
    Design();
    // The spy staying at 0 shows the designer took the press before the button did.
    QSignalSpy clicked(Sample->A, &QPushButton::clicked);
    Click(Sample->A);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->A});
    EXPECT_EQ(Designer->ActiveComponent(), Sample->A);
    const QList<TRunTimeDesignerGrab*> grabs = VisibleGrabs();
    // A single selection gets eight grabs, one for each corner and one for each edge.
    ASSERT_EQ(grabs.size(), 8);
    // The grabs straddle the edges of the button (at 16, 16, size 80 x 24, grab size 5).
    for (TRunTimeDesignerGrab* g : grabs) {
        // Grabs are centred on the corner pixels: 16 - 5 / 2 = 14 at the top left, and the last
        // pixels 95 and 39, minus 2, give 93 and 37.
        if (g->Position() == gpTopLeft) {
            EXPECT_EQ(g->geometry(), QRect(14, 14, 5, 5));
        }
        if (g->Position() == gpBottomRight) {
            EXPECT_EQ(g->geometry(), QRect(93, 37, 5, 5));
        }
    }
    EXPECT_EQ(Sample->A->geometry(), QRect(16, 16, 80, 24)); // no drag without moving

    // A second control replaces the first; Ctrl adds, and Ctrl on a selected one of two drops it.
    Click(Sample->B);
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->B});
    // Ctrl adds the new control at the front of the list.
    Click(Sample->C, Qt::ControlModifier);
    EXPECT_EQ(Selection(), (QList<QObject*>{Sample->C, Sample->B}));
    EXPECT_EQ(VisibleGrabs().size(), 8); // four corners each, inside the controls
    // Ctrl on a control that is already selected drops it, since two were selected.
    Click(Sample->B, Qt::ControlModifier);
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->C});
    Click(Sample->C, Qt::ControlModifier); // the last one stays
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->C});

    // The grabs of a multiple selection sit inside; the active one's use the highlight colour.
    Designer->SetSelectedHighlightColor(TColor(0x0000FF));
    Designer->SetSelections({Sample->A, Sample->B});
    // The control selected last is the active one.
    ASSERT_EQ(Designer->ActiveComponent(), Sample->B);
    for (TRunTimeDesignerGrab* g : VisibleGrabs()) {
        const QImage image = g->grab().toImage();
        const bool active = g->FocusControl() == Sample->B;
        // Grabs of controls that are not active are drawn grey, 0x808080.
        EXPECT_EQ(image.pixelColor(2, 2), active ? QColor(Qt::red) : QColor(0x80, 0x80, 0x80));
        if (g->FocusControl() == Sample->A && g->Position() == gpTopLeft) {
            // In a multiple selection the top-left grab starts at the control's own corner, (16,
            // 16).
            EXPECT_EQ(g->geometry(), QRect(16, 16, 5, 5));
        }
    }
}

TEST_F(FormDesigner, DisabledAndInnerWidgetsSelectTheirControlAndScrollBarsStillWork)
{
    Design();
    // A click on the check box selects it.
    Click(Sample->Check);
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->Check});
    // The list's viewport stands for the list.
    Click(Sample->List->viewport());
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->List});
    // The press never reached the list, so no row became current.
    EXPECT_EQ(Sample->List->currentRow(), -1);
    // Its scroll bar takes the press: the list scrolls instead of moving.
    QScrollBar* bar = Sample->List->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QRect before = Sample->List->geometry();
    // The point is 4 pixels above the bottom of the bar.
    const QPoint down = At(bar, QPoint(bar->width() / 2, bar->height() - 4));
    Press(down);
    Release(down);
    // The bar scrolled down, and the list's geometry below stays the same.
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(Sample->List->geometry(), before);
    // A control in a group box is itself, not the box.
    Click(Sample->Inner);
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->Inner});
}

TEST_F(FormDesigner, DragsAndSizesSnapToTheGridAndReportInOrder)
{
    Design({doAllowMultiSelect, doSnapToGrid, doDisplayGrid, doAlwaysDisplaySingleDragImage});
    // Each hook appends a line, so the log records the order of the calls.
    Designer->OnInitAction = [this](QObject*, QObject* c, QPoint, TShiftState, TDesignerMouseAction& a) {
        Log << QStringLiteral("InitAction %1 %2").arg(c ? c->objectName() : QString()).arg(a);
    };
    Designer->OnSelectComponent = [this](QObject*, QObject* c, bool multi) {
        Log << QStringLiteral("Select %1 %2").arg(c ? c->objectName() : QStringLiteral("nil")).arg(multi);
    };
    Designer->OnStartAction = [this](QObject*, QObject* c, TDesignerMouseAction, const TRect&, QPoint) {
        Log << QStringLiteral("StartAction %1").arg(c->objectName());
    };
    Designer->OnAction = [this](QObject*, QObject*, TDesignerMouseAction, const TRect& r, QPoint) {
        // The rectangle is in screen coordinates, and the form's origin is taken away to log form
        // coordinates.
        Log << QStringLiteral("Action %1,%2").arg(r.Left - Window->mapToGlobal(QPoint()).x()).arg(r.Top - Window->mapToGlobal(QPoint()).y());
    };
    Designer->OnMoveSizeComponent = [this](QObject*, QObject* c, int l, int t, int w, int h) {
        Log << QStringLiteral("MoveSize %1 %2 %3 %4 %5").arg(c->objectName()).arg(l).arg(t).arg(w).arg(h);
    };
    Designer->OnEndAction = [this](QObject*, QObject* c, TDesignerMouseAction, const TRect&, QPoint) {
        Log << QStringLiteral("EndAction %1").arg(c->objectName());
    };
    // A handler that does nothing must not disturb the drag.
    Designer->OnMouseMove = [](QObject*, QObject*, TDesignerMouseAction, TShiftState, QPoint) {};

    // The button at 16, 16 dragged by (13, 6): left 29 snaps to 32, top 22 to 24.
    const QPoint from = At(Sample->A);
    // The action is dragging as soon as the press happens, and an overlay frame exists.
    Press(from);
    EXPECT_EQ(Designer->Action(), maDragging);
    ASSERT_NE(Designer->Overlay(), nullptr);
    MoveTo(from + QPoint(13, 6));
    EXPECT_EQ(Sample->A->geometry(), QRect(16, 16, 80, 24)); // only the frame moves while dragging
    Release(from + QPoint(13, 6));
    EXPECT_EQ(Sample->A->geometry(), QRect(32, 24, 80, 24));
    // Select Button1 appears twice: once on the press, and again just before the move is applied.
    // The MoveSize entry carries the snapped bounds.
    EXPECT_EQ(Log, (QStringList{QStringLiteral("InitAction Button1 1"), QStringLiteral("Select Button1 0"),
                                QStringLiteral("StartAction Button1"), QStringLiteral("Action 32,24"),
                                QStringLiteral("Select Button1 0"), QStringLiteral("MoveSize Button1 32 24 80 24"),
                                QStringLiteral("EndAction Button1")}));
    EXPECT_EQ(Designer->Action(), maNone);

    // The bottom-right grab sizes: right 112 + 13 = 125 snaps to 128, bottom 48 + 3 = 51 to 48.
    TRunTimeDesignerGrab* corner = nullptr;
    // The bottom-right grab is found by its position, not by its place in the list.
    for (TRunTimeDesignerGrab* g : VisibleGrabs())
        if (g->Position() == gpBottomRight) corner = g;
    ASSERT_NE(corner, nullptr);
    const QPoint grip = At(corner);
    Press(grip);
    EXPECT_EQ(Designer->Action(), maSizing);
    MoveTo(grip + QPoint(13, 3));
    Release(grip + QPoint(13, 3));
    // Sizing from the right only changes the width: 128 - 32 = 96.
    EXPECT_EQ(Sample->A->geometry(), QRect(32, 24, 96, 24));

    // A drag direction without the vertical keeps the row; Escape cancels a drag where it is.
    Designer->OnGetDragDirection = [](QObject*, QObject*, TDesignerMouseAction, TDesignerDragDirection& d) {
        d.Exclude(ddVertical);
    };
    Log.clear();
    Drag(At(Sample->B), At(Sample->B) + QPoint(16, 40));
    EXPECT_EQ(Sample->B->geometry(), QRect(32, 56, 80, 24));
    Press(At(Sample->C));
    MoveTo(At(Sample->C) + QPoint(40, 0));
    // Escape ends the drag at once and the designer reports a reset. The release that follows
    // moves nothing.
    Key(Qt::Key_Escape);
    EXPECT_EQ(Designer->Action(), maNone);
    EXPECT_TRUE(Log.contains(QStringLiteral("Reset")));
    Release(At(Sample->C) + QPoint(40, 0));
    EXPECT_EQ(Sample->C->geometry(), QRect(16, 96, 80, 24));
}

TEST_F(FormDesigner, TheBandSelectsTheControlsItTouches)
{
    Design();
    Designer->OnSelectComponent = [this](QObject*, QObject* c, bool multi) {
        Log << QStringLiteral("Select %1 %2").arg(c ? c->objectName() : QStringLiteral("nil")).arg(multi);
    };
    Designer->OnStartAction = [this](QObject*, QObject* c, TDesignerMouseAction a, const TRect& r, QPoint) {
        Log << QStringLiteral("StartAction %1 %2 %3").arg(c->objectName()).arg(a).arg(r.IsEmpty());
    };
    Designer->OnEndAction = [this](QObject*, QObject* c, TDesignerMouseAction, const TRect&, QPoint) {
        Log << QStringLiteral("EndAction %1").arg(c->objectName());
    };
    // The name is set so the log can show Form1.
    Window->setObjectName(QStringLiteral("Form1"));
    // From the empty form left of the buttons down across all three.
    Press(QPoint(6, 20));
    EXPECT_EQ(Designer->Action(), maRangeSelecting);
    MoveTo(QPoint(8, 22));
    MoveTo(QPoint(30, 110));
    EXPECT_GE(Designer->ActionCount(), 1);
    Release(QPoint(30, 110));
    const QList<QObject*> selected = Selection();
    EXPECT_EQ(selected.size(), 3);
    for (QObject* c : {static_cast<QObject*>(Sample->A), static_cast<QObject*>(Sample->B), static_cast<QObject*>(Sample->C)})
        EXPECT_TRUE(selected.contains(c));
    // The band first clears the selection. It then adds each control it touches, and every control
    // after the first comes with multi set.
    EXPECT_EQ(Log, (QStringList{QStringLiteral("Select nil 0"), QStringLiteral("StartAction Form1 4 1"),
                                QStringLiteral("Select Button1 0"), QStringLiteral("Select Button2 1"),
                                QStringLiteral("Select Button3 1"), QStringLiteral("EndAction Form1")}));

    // Shift on a control starts a band too; aligned to the first one's left and spaced evenly.
    Sample->B->move(40, 50);
    Sample->C->move(20, 110);
    // A is the reference, so the lefts of B and C become 16.
    Designer->AlignSelection(hmLeft, vmNoChange, Sample->A, nullptr);
    EXPECT_EQ(Sample->B->x(), 16);
    EXPECT_EQ(Sample->C->x(), 16);
    Designer->AlignSelection(hmNoChange, vmSpace);
    // Tops 16, 50 and 110: equal steps of (110 - 16) div 2 = 47.
    EXPECT_EQ(Sample->A->y(), 16);
    EXPECT_EQ(Sample->B->y(), 63);
    EXPECT_EQ(Sample->C->y(), 110);
    // Shift makes a press on a control start a band instead of selecting it.
    Press(At(Sample->Edit), Qt::ShiftModifier);
    EXPECT_EQ(Designer->Action(), maRangeSelecting);
    Release(At(Sample->Edit), Qt::ShiftModifier);
}

TEST_F(FormDesigner, KeysMoveSizeAndSelectNeighbours)
{
    Design();
    Click(Sample->B);
    // Ctrl moves by 1 pixel, Shift with Ctrl by 8 (17 to 25), and Shift alone widens by 1.
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Sample->B->geometry(), QRect(17, 56, 80, 24));
    Key(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Sample->B->geometry(), QRect(25, 56, 80, 24));
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Sample->B->geometry(), QRect(25, 56, 81, 24));
    // Up and Down select the neighbouring control in that direction.
    Key(Qt::Key_Up);
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->A});
    Key(Qt::Key_Down);
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->B});
    // Tab goes through the form's components in their order.
    Key(Qt::Key_Tab);
    // The Tab order follows the order of the form's components.
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->C});
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->B});

    // Moves are kept inside the limit the host gives.
    Designer->OnLimitMove = [](QObject*, QObject*, TRect& limit) { limit = TRect(0, 0, 100, 100); };
    Sample->B->move(-5, 0);
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Sample->B->pos(), QPoint(0, 0));
    Key(Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier);
    // A step of 8 down stays inside the limit.
    EXPECT_EQ(Sample->B->pos(), QPoint(0, 8));
    // Escape selects the parent, or nothing on the form.
    Click(Sample->Inner);
    // Escape on Inner selects the group box Panel. A second Escape from there selects nothing.
    Key(Qt::Key_Escape);
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->Panel});
    Key(Qt::Key_Escape);
    EXPECT_TRUE(Selection().isEmpty());
}

TEST_F(FormDesigner, DeleteDeletesOnceWhileTheHostActionOnDeleteStaysQuiet)
{
    // The host has its own action on the Delete key, to check that the key reaches only one of
    // them.
    auto* hostDelete = new QAction(Window.get());
    hostDelete->setShortcut(QKeySequence::Delete);
    Window->addAction(hostDelete);
    QSignalSpy host(hostDelete, &QAction::triggered);
    Design();
    int deletions = 0;
    Designer->OnDeleteComponent = [&](QObject*) { ++deletions; };
    QPointer<QWidget> a = Sample->A, b = Sample->B, inner = Sample->Inner;
    Click(Sample->A);
    // The designer takes the key, frees A, reports one deletion and leaves the host's action
    // untriggered.
    Key(Qt::Key_Delete);
    EXPECT_TRUE(a.isNull());
    EXPECT_FALSE(b.isNull());
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(host.count(), 0);
    EXPECT_TRUE(Selection().isEmpty()); // the form was its parent
    // Deleting the only control of a group box selects the box.
    Click(Sample->Inner);
    // The freed control's box becomes the selection.
    Key(Qt::Key_Delete);
    EXPECT_TRUE(inner.isNull());
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->Panel});
    // Without the designer the host's action has the key again.
    Designer->SetActive(false);
    // With the designer inactive, the key reaches the host's action.
    Key(Qt::Key_Delete);
    EXPECT_EQ(host.count(), 1);
}

// A group box and a control on it, both selected: freeing the box frees the control, which is then
// neither asked about nor freed again, in whichever order they were selected.
TEST_F(FormDesigner, DeletingABoxWithItsSelectedControlFreesEachOnce)
{
    // Both selection orders are run, each on its own form.
    for (const bool boxFirst : {true, false}) {
        SCOPED_TRACE(boxFirst ? "box first" : "control first");
        if (!boxFirst) {
            // A fresh form for the second round.
            Designer->SetActive(false);
            // The designer lets go of the form before the form is freed.
            Designer->SetActiveForm(nullptr);
            Sample.reset();
            Window = std::make_unique<QWidget>();
            Sample = std::make_unique<TDesignSampleForm>(Window.get());
            Window->show();
            Window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        }
        Design();
        QStringList asked;
        Designer->OnCanDelete = [&](QObject*, QObject* c, bool&) { asked << c->objectName(); };
        QPointer<QWidget> box = Sample->Panel, inner = Sample->Inner, a = Sample->A;
        // The point (150, 90) is inside the box but away from Inner.
        const QPoint onBox = At(Sample->Panel, QPoint(150, 90));
        const QPoint onInner = At(Sample->Inner);
        Press(boxFirst ? onBox : onInner);
        Release(boxFirst ? onBox : onInner);
        Press(boxFirst ? onInner : onBox, Qt::ControlModifier);
        Release(boxFirst ? onInner : onBox, Qt::ControlModifier);
        ASSERT_EQ(Selection().size(), 2);
        Key(Qt::Key_Delete);
        EXPECT_TRUE(box.isNull());
        EXPECT_TRUE(inner.isNull());
        EXPECT_FALSE(a.isNull());
        // The box is asked about once. Its control is asked about at most once, however it was
        // selected.
        EXPECT_LE(asked.count(QStringLiteral("Button4")), 1);
        EXPECT_EQ(asked.count(QStringLiteral("GroupBox1")), 1);
    }
}

TEST_F(FormDesigner, ProtectedControlsWorkAndLockedOnesStay)
{
    Design();
    QSignalSpy clicked(Sample->C, &QPushButton::clicked);
    Click(Sample->C);
    // Protecting the selected control removes it from the selection.
    Designer->ProtectComponent(Sample->C);
    EXPECT_TRUE(Selection().isEmpty());
    // Clicks now reach the protected button and select nothing.
    Click(Sample->C);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(Selection().isEmpty());

    // With the locked sense inverted and nothing listed, every control is locked: selected, not moved.
    Designer->SetOptions(Designer->Options() + TDesignerOptions{doLockedInverse});
    // Under doLockedInverse the drag selects A but leaves it where it was.
    Drag(At(Sample->A), At(Sample->A) + QPoint(30, 30));
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->A});
    EXPECT_EQ(Sample->A->geometry(), QRect(16, 16, 80, 24));
    EXPECT_FALSE(Designer->CanMove(Sample->A));
    EXPECT_EQ(VisibleGrabs().size(), 8); // in the locked colours
    // Delete leaves a locked control alone.
    Key(Qt::Key_Delete);
    EXPECT_FALSE(QPointer<QWidget>(Sample->A).isNull());
}

TEST_F(FormDesigner, FocusStaysOutOfTheFormAndKeysFollowTheLastPress)
{
    // The form inside a host window, beside an edit of the host, as the dialog editor shows it.
    QWidget host;
    host.resize(640, 320);
    auto* form = new QWidget(&host);
    // The widget inside the host is marked as the form, so the designer treats it as one.
    Components::SetIsForm(form, true);
    TDesignSampleForm sample(form);
    auto* outside = new QLineEdit(&host);
    outside->setGeometry(460, 20, 100, 24);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // The designer is declared after host, so it is destroyed first.
    TRunTimeFormDesigner designer(&Owner);
    designer.SetActiveForm(form);
    designer.SetActive(true);
    auto click = [&](QWidget* w) {
        const QPoint p = w->mapTo(&host, w->rect().center());
        QTest::mousePress(host.windowHandle(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(host.windowHandle(), Qt::LeftButton, {}, p);
    };
    auto key = [&](int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(host.windowHandle(), Qt::Key(k), mods); };
    QList<QObject*> selection;

    click(sample.Edit);
    // The click selects the edit without giving it the keyboard focus.
    EXPECT_FALSE(sample.Edit->hasFocus());
    designer.GetSelections(selection);
    EXPECT_EQ(selection, QList<QObject*>{sample.Edit});
    // A press on the host's edit gives it the keyboard.
    click(outside);
    // A press outside the form follows normal focus rules. Left moves the cursor from 3 to 2, and
    // the designer's selection stays as it was.
    EXPECT_TRUE(outside->hasFocus());
    outside->setText(QStringLiteral("abc"));
    outside->setCursorPosition(3);
    key(Qt::Key_Left);
    EXPECT_EQ(outside->cursorPosition(), 2);
    designer.GetSelections(selection);
    EXPECT_EQ(selection, QList<QObject*>{sample.Edit});
    // Back in the form, the arrows are the designer's again, wherever the focus is.
    click(sample.A);
    // After a press on the form, Ctrl+Right moves A by a pixel and the outside edit's cursor does
    // not move.
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(sample.A->x(), 17);
    EXPECT_EQ(outside->cursorPosition(), 2);
    designer.SetActive(false);
    EXPECT_EQ(sample.Edit->focusPolicy(), Qt::StrongFocus); // given back
}

TEST_F(FormDesigner, TheContextMenuNeedsPressAndReleaseOnOneComponent)
{
    QMenu user;
    QAction* align = user.addAction(QStringLiteral("Align to grid"));
    // The submenu is not copied, so only the top-level action is shown.
    user.addMenu(QStringLiteral("Sub"))->addAction(QStringLiteral("Not copied"));
    QSignalSpy triggered(align, &QAction::triggered);
    Designer->SetPopupMenu(&user);
    Design();
    // Pressing on A and releasing on B shows no menu.
    Press(At(Sample->A), {}, Qt::RightButton);
    Release(At(Sample->B), {}, Qt::RightButton);
    EXPECT_EQ(MenusShown, 0);
    Press(At(Sample->B), {}, Qt::RightButton);
    Release(At(Sample->B), {}, Qt::RightButton);
    EXPECT_EQ(MenusShown, 1);
    EXPECT_EQ(Shown, QStringList{QStringLiteral("Align to grid")});
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->B});
    // The first entry of the menu the designer built triggers the host's own action.
    Designer->LocalPopupMenu()->actions().first()->trigger();
    EXPECT_EQ(triggered.count(), 1);
}

TEST_F(FormDesigner, NonVisualComponentsAreSelectedWithoutGrabsAndNeverTransparent)
{
    // A plain QObject inserted into the form serves as a non-visual component.
    auto* timer = new QObject(Window.get());
    timer->setObjectName(QStringLiteral("Timer1"));
    Components::InsertComponent(Window.get(), timer);
    Design();
    Designer->SelectComponent(timer, true);
    EXPECT_EQ(Selection(), QList<QObject*>{timer});
    EXPECT_TRUE(VisibleGrabs().isEmpty());
    // Making a non-visual component or nullptr transparent is ignored, and the selection keeps the
    // timer.
    Designer->TransparentComponent(timer);
    Designer->TransparentComponent(nullptr);
    EXPECT_EQ(Selection(), QList<QObject*>{timer});
    EXPECT_FALSE(Designer->IsTransparentComponent(timer));
    // A control made transparent leaves the selection.
    Click(Sample->A);
    // A control made transparent leaves the selection and is reported as transparent.
    Designer->TransparentComponent(Sample->A);
    EXPECT_TRUE(Selection().isEmpty());
    EXPECT_TRUE(Designer->IsTransparentComponent(Sample->A));
}

TEST_F(FormDesigner, ClosingTheFormWithComponentCaptionsShownHidesThemSafely)
{
    // Hiding the form hides each child in turn; a caption is a sibling of its component's box, so the
    // box must not delete it while the form goes through its children (it crashed on closing).
    auto* timer = new QObject(Window.get());
    timer->setObjectName(QStringLiteral("Timer1"));
    Components::InsertComponent(Window.get(), timer);
    Design({doDisplayGrid, doShowComponents, doShowComponentCaptions});
    auto captions = [&] {
        int shown = 0;
        for (auto* caption : Window->findChildren<TRunTimeComponentCaption*>())
            if (caption->isVisible() && caption->Text() == QStringLiteral("Timer1")) ++shown;
        return shown;
    };
    ASSERT_EQ(captions(), 1);
    // Each round closes the form and runs the deferred deletions, so the captions are counted only
    // after freed objects are gone. Showing the form again must bring the caption back.
    for (int round = 0; round < 3; ++round) {
        Window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(captions(), 0);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        EXPECT_EQ(captions(), 1);
    }
}

TEST_F(FormDesigner, SimpleSelectingReportsTheLimitedBandAndSelectsNothing)
{
    Design();
    // The hook makes every press a simple selection.
    Designer->OnInitAction = [](QObject*, QObject*, QPoint, TShiftState, TDesignerMouseAction& a) { a = maSimpleSelecting; };
    // The band may be no smaller than 40 by 30.
    Designer->OnLimitSize = [](QObject*, QObject*, QPoint& minSize, QPoint&) { minSize = QPoint(40, 30); };
    TRect reported;
    Designer->OnEndAction = [&](QObject*, QObject*, TDesignerMouseAction a, const TRect& r, QPoint) {
        EXPECT_EQ(a, maSimpleSelecting);
        reported = r;
    };
    // The band runs from the press (200, 200), not from the first move, to (210, 260): 10 wide, raised to 40.
    Press(QPoint(200, 200));
    MoveTo(QPoint(205, 230));
    MoveTo(QPoint(210, 260));
    Release(QPoint(210, 260));
    const QPoint origin = Window->mapToGlobal(QPoint(0, 0));
    // Width 10 is raised to 40, giving right 200 + 40 = 240. Height 60 is over 30 and stays. The
    // rectangle is reported in screen coordinates.
    EXPECT_EQ(reported, TRect(200, 200, 240, 260).Offset(origin.x(), origin.y()));
    EXPECT_TRUE(Selection().isEmpty());
}

TEST_F(FormDesigner, ADesignHitTakesThePressAndVerbsAndDoubleClicksReachTheHost)
{
    // The control spans 120 pixels, so its left half ends at x 60.
    auto* tabs = Sample->Add<TDesignHitButton>(Window.get(), QStringLiteral("Tabs1"), QRect(16, 220, 120, 24));
    tabs->show();
    QSignalSpy clicked(tabs, &QPushButton::clicked);
    Design();
    // Its left half wants the mouse: selected, and the press reaches it.
    const QPoint left = At(tabs, QPoint(10, 12));
    // At x 10 the control keeps the mouse: it is selected and also clicked.
    Press(left);
    Release(left);
    EXPECT_EQ(Selection(), QList<QObject*>{tabs});
    EXPECT_EQ(clicked.count(), 1);
    const QRect before = tabs->geometry();
    // At x 100 the designer drags it. No grid snapping is set, so it moves by exactly 24.
    Drag(At(tabs, QPoint(100, 12)), At(tabs, QPoint(100, 12)) + QPoint(24, 0));
    EXPECT_EQ(tabs->geometry(), before.translated(24, 0));

    // The host's component editor: its verbs head the context menu; a double click runs verb 0.
    QMenu user;
    user.addAction(QStringLiteral("Host entry"));
    Designer->SetPopupMenu(&user);
    // Only A gets the verb editor.
    Designer->OnGetComponentEditorClass = [this](QObject*, QObject* c, TRunTimeComponentEditorClass& editor) {
        if (c == Sample->A)
            editor = [this](QObject* component, TRunTimeCustomFormDesigner* designer) {
                return std::make_unique<TVerbEditor>(component, designer, &Log);
            };
    };
    QStringList doubleClicked;
    Designer->OnMouseDblClick = [&](QObject*, QObject* c, TDesignerMouseAction, TShiftState, QPoint) {
        doubleClicked << c->objectName();
    };
    Press(At(Sample->A), {}, Qt::RightButton);
    Release(At(Sample->A), {}, Qt::RightButton);
    // The verbs come first, then a separator with empty text, then the host's entry.
    EXPECT_EQ(Shown, (QStringList{QStringLiteral("Verb 0"), QStringLiteral("Verb 1"), QString(), QStringLiteral("Host entry")}));
    // Entry 1 is "Verb 1".
    Designer->LocalPopupMenu()->actions().at(1)->trigger();
    // A double click on A runs verb 0 of its editor. B has no editor, so its double click goes to
    // OnMouseDblClick instead.
    QTest::mouseDClick(Window->windowHandle(), Qt::LeftButton, {}, At(Sample->A));
    QTest::mouseDClick(Window->windowHandle(), Qt::LeftButton, {}, At(Sample->B));
    EXPECT_EQ(Log, (QStringList{QStringLiteral("Button1 verb 1"), QStringLiteral("Button1 verb 0")}));
    EXPECT_EQ(doubleClicked, QStringList{QStringLiteral("Button2")});
}

TEST_F(FormDesigner, AFormFreedWhileDesignedLeavesTheDesignerInactive)
{
    Design();
    Click(Sample->A);
    Click(Sample->B, Qt::ControlModifier);
    Press(At(Sample->B));
    MoveTo(At(Sample->B) + QPoint(10, 10)); // a drag under way
    // The form is freed with two controls selected and a drag under way.
    Sample.reset();
    Window.reset();
    EXPECT_FALSE(Designer->Active());
    EXPECT_EQ(Designer->ActiveForm(), nullptr);
    EXPECT_TRUE(Selection().isEmpty());
    EXPECT_EQ(Designer->Action(), maNone);
    // Input elsewhere is no business of the designer any more.
    QPushButton other;
    other.show();
    QSignalSpy clicked(&other, &QPushButton::clicked);
    // The click reaches the button, so the designer no longer takes input.
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(FormDesigner, ActivationHooksOnceAndTheMainFormIsLeftAlone)
{
    // Repeated activations and deactivations are harmless. Once inactive, the click reaches the
    // button.
    Designer->SetActiveForm(Window.get());
    Designer->SetActive(true);
    Designer->SetActive(true);
    Designer->SetActive(false);
    Designer->SetActive(false);
    QSignalSpy clicked(Sample->A, &QPushButton::clicked);
    Click(Sample->A);
    EXPECT_EQ(clicked.count(), 1);

    // The application's main form without a container window: designing is on, no input is taken.
    Components::SetApplicationMainForm(Window.get());
    // As the main form the designer counts as active, yet the click still presses the button.
    Designer->SetActive(true);
    EXPECT_TRUE(Designer->Active());
    Click(Sample->A);
    EXPECT_EQ(clicked.count(), 2);
    Designer->SetActive(false);
    Components::SetApplicationMainForm(nullptr);

    // A container window limits design to its children.
    Designer->SetContainerWindow(Sample->Panel);
    // With Panel as the container, A outside it keeps working as a button while Inner is selected.
    Designer->SetActive(true);
    Click(Sample->A);
    EXPECT_EQ(clicked.count(), 3);
    Click(Sample->Inner);
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->Inner});

    QWidget other;
    auto* panel = new QWidget(&other);
    // A panel on another window is refused.
    EXPECT_THROW(Designer->SetContainerWindow(panel), EFormDesigner);
    QPushButton button;
    // A button with no parent is refused too.
    EXPECT_THROW(Designer->SetContainerWindow(&button), EFormDesigner);
}

TEST_F(FormDesigner, TheInspectorShowsTheSelectionAndItsValuesMoveTheControl)
{
    TRunTimeObjectInspector inspector;
    inspector.resize(320, 400);
    inspector.SetDesigner(Designer);
    Design();
    // Each selection is passed on to the inspector.
    Designer->OnSelectComponent = [&](QObject*, QObject* c, bool multi) {
        if (c) inspector.AddInstance(c, !multi);
    };
    Click(Sample->A);
    ASSERT_EQ(inspector.Instance(), Sample->A);
    inspector.show();
    inspector.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    const int row = inspector.RowOf(QStringLiteral("Left"));
    ASSERT_GE(row, 0);
    // A click on the Left row's name opens its editor.
    QTest::mouseClick(inspector.viewport(), Qt::LeftButton, {}, inspector.NameRect(row).center());
    ASSERT_NE(inspector.Editor(), nullptr);
    inspector.Editor()->selectAll();
    // Typing 40 and Return moves A to x 40. The top-left grab then sits at 40 - 2 = 38.
    QTest::keyClicks(inspector.Editor(), QStringLiteral("40"));
    QTest::keyClick(inspector.Editor(), Qt::Key_Return);
    EXPECT_EQ(Sample->A->x(), 40);
    // The grabs followed the button.
    for (TRunTimeDesignerGrab* g : VisibleGrabs()) {
        if (g->Position() == gpTopLeft) {
            EXPECT_EQ(g->geometry().topLeft(), QPoint(38, 14));
        }
    }
    EXPECT_EQ(Selection(), QList<QObject*>{Sample->A});
}

TEST_F(FormDesigner, SettersKeepTheirLimits)
{
    struct Case {
        void (TRunTimeCustomFormDesigner::*Set)(int);
        int (TRunTimeCustomFormDesigner::*Get)() const;
        int Value, Stored;
    };
    // The X grid size is held between 2 and 128, and the grab size between 3 and 32. A value of 12
    // stays as it is.
    const Case cases[] = {
        {&TRunTimeCustomFormDesigner::SetGridSizeX, &TRunTimeCustomFormDesigner::GridSizeX, 1, 2},
        {&TRunTimeCustomFormDesigner::SetGridSizeX, &TRunTimeCustomFormDesigner::GridSizeX, 500, 128},
        {&TRunTimeCustomFormDesigner::SetGridSizeY, &TRunTimeCustomFormDesigner::GridSizeY, 12, 12},
        {&TRunTimeCustomFormDesigner::SetGrabSize, &TRunTimeCustomFormDesigner::GrabSize, 40, 32},
        {&TRunTimeCustomFormDesigner::SetGrabSize, &TRunTimeCustomFormDesigner::GrabSize, 1, 3},
    };
    for (const Case& c : cases) {
        (Designer->*c.Set)(c.Value);
        EXPECT_EQ((Designer->*c.Get)(), c.Stored) << c.Value;
    }
    Designer->SetOptions({doShowComponentCaptions, doDisplayGrid});
    // doShowComponentCaptions is dropped when doShowComponents is not set.
    EXPECT_EQ(Designer->Options(), TDesignerOptions{doDisplayGrid});
    // The highlight colour may equal the selected colour.
    Designer->SetSelectedHighlightColor(Designer->SelectedColor());
    EXPECT_EQ(Designer->SelectedHighlightColor(), Designer->SelectedColor());
}

TEST_F(FormDesigner, TheGridShowsAtEveryStepFromTheFormsOrigin)
{
    Design();
    // With a step of 10, columns 200 and 210 are grid lines and 205 is not. Row 240 is on the Y
    // grid and 244 is not.
    Designer->SetGridSizeX(10);
    Designer->SetGridColor(TColor(0x0000FF));
    const QImage image = Window->grab().toImage();
    EXPECT_EQ(image.pixelColor(200, 240), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(210, 240), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(205, 240), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(200, 244), QColor(Qt::red));
}

TEST_F(FormDesigner, FreeingASelectedControlResetsAndWithoutOwnerTheFormGoesOnPainting)
{
    Design();
    Click(Sample->B);
    // Freeing a selected control empties the selection and reports a reset.
    delete Sample->B;
    Sample->B = nullptr;
    EXPECT_TRUE(Selection().isEmpty());
    EXPECT_TRUE(Log.contains(QStringLiteral("Reset")));

    // A designer nobody owns takes nothing from the form (it would not even paint otherwise).
    TRunTimeFormDesigner orphan;
    // The owned designer lets go of the form before the orphan takes it.
    Designer->SetActiveForm(nullptr);
    orphan.SetOptions({doDisplayGrid});
    orphan.SetGridColor(TColor(0x0000FF));
    orphan.SetActiveForm(Window.get());
    orphan.SetActive(true);
    // With no owner the designer draws no grid, so the pixel is not red.
    const QImage image = Window->grab().toImage();
    EXPECT_NE(image.pixelColor(200, 240), QColor(Qt::red));
    // The orphan lets go of the form before it is destroyed.
    orphan.SetActiveForm(nullptr);
}

TEST_F(FormDesigner, CreatesWithFreeNamesAndAlignsAndSizesTheSelection)
{
    Design();
    // The factory makes a 75 by 23 button and the designer places it.
    auto factory = [](QObject*) -> QObject* {
        auto* button = new QPushButton;
        button->resize(75, 23);
        return button;
    };
    const QPoint origin = Window->mapToGlobal(QPoint(0, 0));
    // The position is given in screen coordinates and lands at (10, 34) inside Panel.
    QObject* made = Designer->CreateComponent(QStringLiteral("TButton"), factory, Sample->Panel, origin.x() + 130,
                                              origin.y() + 90, 8, 9);
    ASSERT_NE(made, nullptr);
    auto* button = qobject_cast<QPushButton*>(made);
    EXPECT_EQ(made->objectName(), QStringLiteral("Button5")); // Button1..4 are taken
    EXPECT_EQ(button->parentWidget(), Sample->Panel);
    EXPECT_EQ(button->geometry(), QRect(10, 34, 75, 9)); // a width of 8 keeps its own, 9 is taken
    EXPECT_EQ(Selection(), QList<QObject*>{made});
    EXPECT_EQ(Components::Owner(made), Window.get());
    EXPECT_EQ(Designer->UniqueName(QStringLiteral("TButton")), QStringLiteral("Button6"));
    // A parent outside the form gives no component.
    EXPECT_EQ(Designer->CreateComponent(QStringLiteral("TButton"), factory, &Owner, 0, 0, 0, 0), nullptr);

    Sample->A->resize(80, 24);
    Sample->B->resize(60, 30);
    Designer->SetSelections({Sample->A, Sample->B});
    // smValue with 0 keeps the widths, and smToLargest raises both heights to 30.
    Designer->SizeSelection(smValue, 0, smToLargest, 0);
    EXPECT_EQ(Sample->A->size(), QSize(80, 30));
    EXPECT_EQ(Sample->B->size(), QSize(60, 30));
    // Centring needs one parent: a control in the box stops it.
    Designer->SetSelections({Sample->A, Sample->Inner});
    const QPoint innerPos = Sample->Inner->pos();
    // The selection spans two parents, so centring moves nothing.
    Designer->AlignSelection(hmCenter, vmCenter);
    EXPECT_EQ(Sample->Inner->pos(), innerPos);
}
