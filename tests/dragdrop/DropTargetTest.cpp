// The drop target's protocol: effects from keys and allowed effects, the answers of enter, over, leave
// and drop, registered controls, the performed effect, paste, and auto-scroll on a fake clock.
#include "DragDropTesting.h"
#include "dragdrop/MimeDataObject.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// A control at a place on a fake screen, with an optional parent and scroll bars.
class TFakeControl : public TDropTargetControl {
public:
    // Screen is the control's rectangle on the fake screen, and client coordinates are offsets
    // from its top-left corner; for a control at (100,100), screen point (150,150) is client point
    // (50,50).
    TFakeControl(QRect screen, TFakeControl* parent = nullptr) : Screen(screen), Parent(parent) {}
    QPoint ScreenToClient(const QPoint& p) const override { return p - Screen.topLeft(); }
    QPoint ClientToScreen(const QPoint& p) const override { return p + Screen.topLeft(); }
    TRect ClientRect() const override { return TRect(0, 0, Screen.width(), Screen.height()); }
    // Walks the parent chain of c, so it is true only for a proper descendant and false for the
    // control itself; c is cast to TFakeControl, so only fakes may be passed.
    bool ContainsControl(const TDropTargetControl* c) const override
    {
        for (auto* f = static_cast<const TFakeControl*>(c)->Parent; f; f = f->Parent)
            if (f == this) return true;
        return false;
    }
    bool ContainsScreenPoint(const QPoint& p) const override { return Screen.contains(p); }
    TScrollBarKinds ScrollBars() const override { return Bars; }
    TScrollInfo GetScrollInfo(TScrollBarKind kind) const override { return kind == sbVertical ? Vertical : Horizontal; }
    // Moves the chosen bar's Pos by one line and logs "v+", "v-", "h+" or "h-", so tests can
    // compare the exact order of scrolled lines.
    void ScrollLine(TScrollBarKind kind, bool forward) override
    {
        (kind == sbVertical ? Vertical : Horizontal).Pos += forward ? 1 : -1;
        Lines << QStringLiteral("%1%2").arg(kind == sbVertical ? "v" : "h", forward ? "+" : "-");
    }
    // Attached goes up on Attach and down on Detach, so 0 means the target no longer holds the
    // control.
    void Attach(TCustomDropTarget*) override { ++Attached; }
    void Detach(TCustomDropTarget*) override { --Attached; }

    QRect Screen;
    TFakeControl* Parent;
    TScrollBarKinds Bars;
    TScrollInfo Vertical{0, 99, 10, 0};
    TScrollInfo Horizontal{0, 99, 10, 0};
    QStringList Lines;
    int Attached = 0;
};

class DropTargetFixture : public ::testing::Test {
protected:
    // Global drag-drop state is reset first so tests stay independent; then the target allows all
    // three effects, takes the fake control, and reads the clock and cursor from Now and Cursor so
    // each test moves time and the mouse by hand.
    void SetUp() override
    {
        ResetDragDrop();
        Target.SetDragTypes({dtCopy, dtMove, dtLink});
        Target.Register(&Control);
        Target.TickCount = [this] { return Now; };
        Target.CursorPos = [this] { return Cursor; };
        Data = std::make_shared<TMemoryDataObject>();
        // The data offers only Unicode text, which the text target accepts.
        Data->Add(CF_UNICODETEXT, Utf16Bytes(QStringLiteral("dropped")));
    }
    HRESULT Enter(uint32_t keys, QPoint at, uint32_t& effect) { return Target.DragEnter(Data, keys, at, effect); }

    TTextDropTarget Target;
    // Covers screen x 100 to 299 and y 100 to 199, so (150,150) falls inside and (5,5) outside.
    TFakeControl Control{QRect(100, 100, 200, 100)};
    std::shared_ptr<TMemoryDataObject> Data;
    uint32_t Now = 1000;
    QPoint Cursor;
};

// With all three effects allowed, no key gives move, Ctrl gives copy, Ctrl+Shift gives link, Shift
// gives move, and Alt or mouse-button bits change nothing; when move is barred, the same keys fall
// back to copy.
TEST(DropEffects, KeysChooseOneAllowedEffect)
{
    const uint32_t all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    const struct {
        uint32_t Allowed;
        uint32_t Keys;
        uint32_t Effect;
    } cases[] = {
        {all, 0, DROPEFFECT_MOVE},
        {all, MK_CONTROL, DROPEFFECT_COPY},
        {all, MK_SHIFT, DROPEFFECT_MOVE},
        {all, MK_CONTROL | MK_SHIFT, DROPEFFECT_LINK},
        {all, MK_ALT | MK_LBUTTON, DROPEFFECT_MOVE},
        // {copy, link}: move is not allowed and the fallback picks copy.
        {DROPEFFECT_COPY | DROPEFFECT_LINK, 0, DROPEFFECT_COPY},
        {DROPEFFECT_COPY | DROPEFFECT_LINK, MK_CONTROL, DROPEFFECT_COPY},
        {DROPEFFECT_COPY | DROPEFFECT_LINK, MK_CONTROL | MK_SHIFT, DROPEFFECT_LINK},
        {DROPEFFECT_COPY | DROPEFFECT_LINK, MK_SHIFT, DROPEFFECT_COPY},
        {DROPEFFECT_LINK, MK_CONTROL, DROPEFFECT_LINK},
        {DROPEFFECT_NONE, MK_CONTROL, DROPEFFECT_NONE},
    };
    // Each row turns key bits into a shift state and then asks for one effect within the allowed
    // set.
    for (const auto& c : cases)
        EXPECT_EQ(EffectForShiftState(KeyStateToShiftState(c.Keys), c.Allowed, true), c.Effect)
            << c.Allowed << " " << c.Keys;
    // With the third argument false, Ctrl and only link allowed give none, where the table row
    // with true gives link for the same input.
    EXPECT_EQ(EffectForShiftState(KeyStateToShiftState(MK_CONTROL), DROPEFFECT_LINK, false), DROPEFFECT_NONE);
    EXPECT_EQ(KeyStateToShiftState(MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_ALT),
              (TShiftState{ssLeft, ssRight, ssMiddle, ssAlt}));
}

TEST_F(DropTargetFixture, DragTypesLimitTheSourcesEffects)
{
    // The source offers all three effects below, but copy and link alone survive; every key gets
    // the same answer on enter and over.
    Target.SetDragTypes({dtCopy, dtLink});
    const struct {
        uint32_t Keys;
        uint32_t Effect;
    } cases[] = {{0, DROPEFFECT_COPY}, {MK_CONTROL, DROPEFFECT_COPY}, {MK_CONTROL | MK_SHIFT, DROPEFFECT_LINK},
                 {MK_SHIFT, DROPEFFECT_COPY}};
    for (const auto& c : cases) {
        uint32_t effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        ASSERT_EQ(Enter(c.Keys, QPoint(150, 150), effect), S_OK);
        EXPECT_EQ(effect, c.Effect) << c.Keys;
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        ASSERT_EQ(Target.DragOver(c.Keys, QPoint(151, 150), effect), S_OK);
        EXPECT_EQ(effect, c.Effect) << c.Keys;
        // Leaving after each row lets the next Enter start a fresh drag.
        Target.DragLeave();
    }
}

// The handler sees the whole allowed set rather than the single chosen effect, plus the scroll bit
// while the point lies in a scroll band.
TEST_F(DropTargetFixture, HandlerGetsAllAllowedEffectsAndTheScrollBit)
{
    Control.Bars = {sbVertical};
    Target.SetDragTypes({dtCopy, dtLink});
    std::vector<uint32_t> seen;
    Target.OnGetDropEffect = [&seen](QObject*, TShiftState, QPoint&, uint32_t& effect) { seen.push_back(effect); };
    uint32_t effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    // With a vertical bar on a 100-pixel-high control, client y 5 lies outside the zone of 34 to
    // 66 computed in ZoneAndScrollBit.
    ASSERT_EQ(Enter(0, QPoint(150, 105), effect), S_OK); // 5 pixels below the top: in the scroll band
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    ASSERT_EQ(Target.DragOver(0, QPoint(150, 150), effect), S_OK); // the middle
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], DROPEFFECT_COPY | DROPEFFECT_LINK | DROPEFFECT_SCROLL);
    EXPECT_EQ(seen[1], DROPEFFECT_COPY | DROPEFFECT_LINK);
}

TEST_F(DropTargetFixture, Answers)
{
    // Each refused call also clears the effect to none, so a source never sees a stale effect.
    uint32_t effect = DROPEFFECT_COPY;
    // Over without a drag: no target.
    EXPECT_EQ(Target.DragOver(0, QPoint(150, 150), effect), E_UNEXPECTED);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    // Drop without an entered drag.
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(Target.Drop(Data, 0, QPoint(150, 150), effect), E_UNEXPECTED);
    EXPECT_EQ(effect, DROPEFFECT_NONE);

    // A handler that raises: unexpected, nothing held.
    Target.OnEnter = [](QObject*, TShiftState, QPoint&, uint32_t&) { throw Exception(QStringLiteral("handler")); };
    // An exception from a handler becomes E_UNEXPECTED, and the target lets go of the data object.
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(Enter(0, QPoint(150, 150), effect), E_UNEXPECTED);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(Target.DataObject(), nullptr);
    Target.OnEnter = nullptr;

    // Data the target cannot use: entered with no effect; over answers a clipboard format error.
    auto other = std::make_shared<TMemoryDataObject>();
    // The text target cannot use CF_HDROP alone: enter still answers S_OK but with no effect, and
    // over answers DV_E_CLIPFORMAT.
    other->Add(CF_HDROP, "x");
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(Target.DragEnter(other, 0, QPoint(150, 150), effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(Target.DragOver(0, QPoint(150, 150), effect), DV_E_CLIPFORMAT);
    Target.DragLeave();

    // Reading on entry, and the read fails.
    auto broken = std::make_shared<TMemoryDataObject>();
    // A medium whose reader returns false makes every read of it fail; with reading on entry
    // switched on, that failure shows up at DragEnter.
    broken->AddMedium(CF_UNICODETEXT, TYMED_HGLOBAL, [](uint32_t, TStgMedium&) { return false; });
    Target.SetGetDataOnEnter(true);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(Target.DragEnter(broken, 0, QPoint(150, 150), effect), DV_E_CLIPFORMAT);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(Target.DataObject(), nullptr);
    Target.SetGetDataOnEnter(false);
    Target.DragLeave();

    // Disabled: nothing accepted, drop refused.
    Target.SetEnabled(false);
    // A disabled target accepts nothing on enter and refuses the drop.
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(Enter(0, QPoint(150, 150), effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(Target.Drop(Data, 0, QPoint(150, 150), effect), E_UNEXPECTED);
}

TEST_F(DropTargetFixture, DropReadsTheDataWhileTheHandlerRunsOnly)
{
    QString dropped;
    uint32_t handlerEffect = 0;
    QPoint handlerPoint;
    // The handler reads the text while the drop is in progress, because the target clears it once
    // the drop is over.
    Target.OnDrop = [&](QObject*, TShiftState, QPoint& p, uint32_t& effect) {
        dropped = Target.TextFormat()->Text();
        handlerEffect = effect;
        handlerPoint = p;
    };
    uint32_t effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(Enter(MK_CONTROL, QPoint(150, 150), effect), S_OK);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(Target.Drop(Data, MK_CONTROL, QPoint(160, 170), effect), S_OK);
    EXPECT_EQ(dropped, QStringLiteral("dropped"));
    EXPECT_EQ(handlerEffect, DROPEFFECT_COPY);
    // The handler gets client coordinates: drop point (160,170) minus the control's corner
    // (100,100) gives (60,70).
    EXPECT_EQ(handlerPoint, QPoint(60, 70));
    // Ctrl picked copy out of copy and move, and the same copy is returned to the caller and
    // written back to the source as 32-bit little-endian.
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // Afterwards nothing is held.
    EXPECT_TRUE(Target.TextFormat()->Text().isEmpty());
    EXPECT_EQ(Target.DataObject(), nullptr);
    EXPECT_EQ(Target.Target(), nullptr);
    // The source was told what was done.
    EXPECT_EQ(Data->Data(RegisterClipboardFormat("Performed DropEffect")), Le32(DROPEFFECT_COPY));
}

// Without reading on entry, enter succeeds on unreadable data; the failed read at drop time still
// answers S_OK, but with no effect and without calling the handler.
TEST_F(DropTargetFixture, UnreadableDropAnswersOkWithNoEffect)
{
    auto broken = std::make_shared<TMemoryDataObject>();
    broken->AddMedium(CF_UNICODETEXT, TYMED_HGLOBAL, [](uint32_t, TStgMedium&) { return false; });
    bool fired = false;
    Target.OnDrop = [&fired](QObject*, TShiftState, QPoint&, uint32_t&) { fired = true; };
    uint32_t effect = DROPEFFECT_COPY;
    ASSERT_EQ(Target.DragEnter(broken, 0, QPoint(150, 150), effect), S_OK);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(Target.Drop(broken, 0, QPoint(150, 150), effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_FALSE(fired);
}

// With optimized move, a source that accepts SetData is told the drop performed a move, and the
// caller gets copy back; a source that refuses keeps move, and nothing is stored.
TEST_F(DropTargetFixture, OptimizedMoveTellsTheSourceCopyWhenItListens)
{
    Target.SetOptimizedMove(true);
    for (const bool listens : {true, false}) {
        Data->AcceptSetData = listens;
        // Removing the old answer keeps the second pass from seeing the value left by the first.
        Data->Remove(RegisterClipboardFormat("Performed DropEffect"));
        uint32_t effect = DROPEFFECT_MOVE;
        ASSERT_EQ(Enter(0, QPoint(150, 150), effect), S_OK);
        ASSERT_EQ(effect, DROPEFFECT_MOVE);
        ASSERT_EQ(Target.Drop(Data, 0, QPoint(150, 150), effect), S_OK);
        EXPECT_EQ(effect, listens ? DROPEFFECT_COPY : DROPEFFECT_MOVE) << listens;
        EXPECT_EQ(Data->Data(RegisterClipboardFormat("Performed DropEffect")).has_value(), listens);
    }
}

TEST(DropTargetRegistration, OrderSingleAndMultiTarget)
{
    ResetDragDrop();
    TTextDropTarget target;
    TFakeControl parent(QRect(0, 0, 100, 100));
    TFakeControl child(QRect(10, 10, 20, 20), &parent);
    TFakeControl other(QRect(200, 0, 50, 50));
    target.Register(&parent);
    // Registering the same control again is ignored, so it is attached only once.
    target.Register(&parent);
    EXPECT_EQ(target.Targets().Count(), 1);
    EXPECT_EQ(parent.Attached, 1);
    // Single target: the second replaces the first.
    target.Register(&other);
    // In single-target mode the new control replaces the old one, and the old one is detached.
    EXPECT_EQ(target.Targets().Count(), 1);
    EXPECT_EQ(parent.Attached, 0);
    EXPECT_EQ(target.Targets().Items(0), &other);

    // Multi-target mode keeps several controls at once, in the order of the list checked below.
    target.SetMultiTarget(true);
    target.Register(&parent);
    target.Register(&child); // goes right after its registered parent
    ASSERT_EQ(target.Targets().Count(), 3);
    EXPECT_EQ(target.Targets().Items(0), &other);
    EXPECT_EQ(target.Targets().Items(1), &parent);
    EXPECT_EQ(target.Targets().Items(2), &child);

    // The target under a point is the innermost registered control.
    auto data = std::make_shared<TMemoryDataObject>();
    data->Add(CF_TEXT, "t");
    uint32_t effect = DROPEFFECT_COPY;
    target.SetDragTypes({dtCopy});
    // Screen point (15,15) lies in both parent and child, and the innermost one, the child, wins;
    // LastPoint is in child coordinates, (15,15) minus (10,10).
    ASSERT_EQ(target.DragEnter(data, 0, QPoint(15, 15), effect), S_OK);
    EXPECT_EQ(target.Target(), &child);
    EXPECT_EQ(target.LastPoint(), QPoint(5, 5));
    target.DragLeave();

    {
        // Destroying a registered control takes it off the list, which drops back to 3 after the
        // block.
        TFakeControl gone(QRect(400, 0, 10, 10));
        target.Register(&gone);
        EXPECT_EQ(target.Targets().Count(), 4);
    }
    EXPECT_EQ(target.Targets().Count(), 3); // a control that goes is forgotten
    // Unregister with nullptr removes and detaches every control; unregistering one that is not on
    // the list does nothing.
    target.Unregister(nullptr);
    EXPECT_EQ(target.Targets().Count(), 0);
    EXPECT_EQ(child.Attached + parent.Attached + other.Attached, 0);
    target.Unregister(&child); // not registered: nothing
}

// An empty list gives nullptr; otherwise each rectangle is grown by one pixel and the nearest
// wins, so left reaches x 10 and right starts at 30: (27,5) is 3 from right, (14,5) is 4 from
// left, (20,5) is 10 from each, and (21,5) is 11 from left against 9 from right.
TEST(DropTargetRegistration, NearestTarget)
{
    ResetDragDrop();
    TTextDropTarget target;
    target.SetMultiTarget(true);
    EXPECT_EQ(target.FindNearestTarget(QPoint(0, 0)), nullptr);
    TFakeControl left(QRect(0, 0, 10, 10));
    TFakeControl right(QRect(30, 0, 10, 10));
    target.Register(&left);
    target.Register(&right);
    EXPECT_EQ(target.FindNearestTarget(QPoint(35, 5)), &right);
    EXPECT_EQ(target.FindNearestTarget(QPoint(10, 10)), &left); // the grown edge is inside
    EXPECT_EQ(target.FindNearestTarget(QPoint(27, 5)), &right);
    EXPECT_EQ(target.FindNearestTarget(QPoint(14, 5)), &left);
    // Ten pixels from each: the first registered wins.
    EXPECT_EQ(target.FindNearestTarget(QPoint(20, 5)), &left);
    // One pixel to the right breaks the tie in favour of the right control.
    EXPECT_EQ(target.FindNearestTarget(QPoint(21, 5)), &right);
}

TEST_F(DropTargetFixture, NoTargetUnderThePointSwitchesImagesAndScrollingOff)
{
    uint32_t effect = DROPEFFECT_COPY;
    // No control lies under (5,5), yet enter still answers S_OK and leaves copy as the effect.
    EXPECT_EQ(Enter(0, QPoint(5, 5), effect), S_OK);
    EXPECT_FALSE(Target.ShowImage());
    EXPECT_FALSE(Target.AutoScroll());
    EXPECT_EQ(effect, DROPEFFECT_COPY);
}

TEST_F(DropTargetFixture, PasteReadsTheClipboardAndTellsItsEffect)
{
    auto* mime = new QMimeData();
    mime->setText(QStringLiteral("pasted text"));
    mime->setData(QStringLiteral("application/x-kde-cutselection"), "1");
    // The KDE cut marker makes the paste report move; the handler gets an empty shift state and
    // the point (0,0).
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_TRUE(Target.CanPasteFromClipboard());
    QString text;
    uint32_t seen = 99;
    Target.OnDrop = [&](QObject*, TShiftState shift, QPoint& p, uint32_t& effect) {
        text = Target.TextFormat()->Text();
        seen = effect;
        EXPECT_TRUE(shift.IsEmpty());
        EXPECT_EQ(p, QPoint(0, 0));
    };
    EXPECT_EQ(Target.PasteFromClipboard(), DROPEFFECT_MOVE);
    EXPECT_EQ(text, QStringLiteral("pasted text"));
    EXPECT_EQ(seen, DROPEFFECT_MOVE);

    // Nothing usable: the handler still hears of the paste, with no effect.
    auto* image = new QMimeData();
    // A clipboard with only an unknown image type is not pasteable, but PasteFromClipboard still
    // calls the handler, with no effect.
    image->setData(QStringLiteral("image/x-nothing"), "x");
    QGuiApplication::clipboard()->setMimeData(image);
    EXPECT_FALSE(Target.CanPasteFromClipboard());
    seen = 99;
    EXPECT_EQ(Target.PasteFromClipboard(), DROPEFFECT_NONE);
    EXPECT_EQ(seen, DROPEFFECT_NONE);
}

TEST_F(DropTargetFixture, PreferredEffectOfZeroCountsAsRead)
{
    // A stored preferred effect of 0 still counts as read: GetData and HasData are true.
    Data->Add(RegisterClipboardFormat("Preferred DropEffect"), Le32(0));
    TPreferredDropEffectClipboardFormat format;
    EXPECT_TRUE(format.GetData(Data.get()));
    EXPECT_EQ(format.Value(), 0);
    EXPECT_TRUE(format.HasData());
}

// --- auto-scroll ---

TEST(AutoScroll, MouseSpeedIsExactAtTheLimitAndNeverWraps)
{
    // The rows fit squared pixels per second, (dx²+dy²)·1000²/elapsed²: (3,4) in 250 ms gives
    // 25·1000000/62500 = 400; a result too large for 64 bits stops at INT64_MAX.
    const struct {
        int Dx, Dy;
        uint32_t Elapsed;
        int64_t Speed2;
    } cases[] = {
        {20, 0, 1000, 400},          // exactly the limit: 20 pixels per second
        {21, 0, 1000, 441},
        {3, 4, 250, 400},            // 5 pixels in a quarter of a second
        {1000, 0, 10, 10000000000},  // 100,000 pixels per second: past 32 bits
        {0, 0, 0, 0},
        {2000000000, 0, 1, INT64_MAX}, // beyond what 64 bits hold
    };
    for (const auto& c : cases) EXPECT_EQ(MouseSpeed2(c.Dx, c.Dy, c.Elapsed), c.Speed2) << c.Dx << "," << c.Elapsed;
}

TEST_F(DropTargetFixture, ZoneAndScrollBit)
{
    // Screen x 100 to 299 and y 100 to 199, so a screen y minus 100 is the client y.
    Control.Screen = QRect(100, 100, 200, 100);
    uint32_t effect = DROPEFFECT_COPY;
    // Without scroll bars: never the scroll bit, never the timer.
    ASSERT_EQ(Enter(0, QPoint(150, 101), effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(effect & DROPEFFECT_SCROLL, 0u);
    Now += 100;
    effect = DROPEFFECT_COPY;
    Target.DragOver(0, QPoint(150, 101), effect);
    EXPECT_EQ(effect & DROPEFFECT_SCROLL, 0u);
    EXPECT_FALSE(Target.ScrollTimer()->isActive());
    Target.DragLeave();

    // A vertical bar, 100 pixels high, arrows of 17: the zone runs from 34 to 66.
    Control.Bars = {sbVertical};
    // The zone starts after two arrow heights, 2·17 = 34, and ends 34 before the bottom, 100 − 34
    // = 66; client y 33 and 66 scroll while 34 and 65 do not, so the bottom edge lies outside the
    // zone.
    effect = DROPEFFECT_COPY;
    ASSERT_EQ(Enter(0, QPoint(150, 150), effect), S_OK);
    EXPECT_EQ(Target.NoScrollZone(), TRect(0, 34, 200, 66));
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    for (const auto& [y, scroll] : std::vector<std::pair<int, bool>>{{133, true}, {134, false}, {165, false}, {166, true}}) {
        effect = DROPEFFECT_COPY;
        Now += 1000;
        Target.DragOver(0, QPoint(150, y), effect);
        EXPECT_EQ((effect & DROPEFFECT_SCROLL) != 0, scroll) << y;
    }
    // A zone set by the program stays for this drag; the next entry computes it again.
    Target.SetNoScrollZone(TRect(0, 0, 10, 10));
    effect = DROPEFFECT_COPY;
    Target.DragOver(0, QPoint(150, 150), effect);
    EXPECT_EQ(Target.NoScrollZone(), TRect(0, 0, 10, 10));
    EXPECT_NE(effect & DROPEFFECT_SCROLL, 0u);
    Target.DragLeave();
    effect = DROPEFFECT_COPY;
    Enter(0, QPoint(150, 150), effect);
    EXPECT_EQ(Target.NoScrollZone(), TRect(0, 34, 200, 66));
}

TEST_F(DropTargetFixture, ScrollingRunsOnlyWhileTheMouseRestsAlsoWithoutMoves)
{
    Control.Bars = {sbVertical};
    // With these values the bar's positions run from 0 to 3, so at most three lines can scroll
    // down.
    Control.Vertical = TScrollInfo{0, 12, 10, 0}; // positions 0 to 3
    uint32_t effect = DROPEFFECT_COPY;
    // Client y 90 is below the zone end of 66, so the point is in the lower scroll band.
    ASSERT_EQ(Enter(0, QPoint(150, 190), effect), S_OK);
    // Moving fast through the band: the timer looks between the moves and scrolls nothing.
    for (int i = 1; i <= 5; ++i) {
        // Each move covers 30 pixels in 10 ms, far above the 20 pixels per second limit, so the
        // tick 5 ms later sees a moving mouse and scrolls nothing, although every move still
        // carries the scroll bit.
        Now += 10;
        effect = DROPEFFECT_COPY;
        Cursor = QPoint(150 + 30 * i, 190);
        Target.DragOver(0, Cursor, effect);
        EXPECT_NE(effect & DROPEFFECT_SCROLL, 0u);
        if (i == 1) EXPECT_EQ(Target.ScrollTimer()->interval(), ScrollStartDelay);
        EXPECT_TRUE(Target.ScrollTimer()->isActive());
        Now += 5;
        Target.ScrollTimerTick();
    }
    EXPECT_EQ(Control.Lines, QStringList());
    // Then the mouse rests where the last fast move left it, and no move comes any more (as on X11):
    // the ticks alone find it resting and scroll one line down each, until the bar's end.
    for (int i = 0; i < 8 && Target.ScrollTimer()->isActive(); ++i) {
        Now += 50;
        Target.ScrollTimerTick();
    }
    EXPECT_EQ(Control.Lines, (QStringList{"v+", "v+", "v+"}));
    EXPECT_EQ(Control.Vertical.Pos, 3);
    EXPECT_FALSE(Target.ScrollTimer()->isActive());

    // Near the top the handler may change the pace, or stop.
    Control.Lines.clear();
    // The handler sees client (200,5) for Cursor (300,105), with up as the only direction; it sets
    // 200 ms, and on its second call it clears the directions.
    int calls = 0;
    Target.OnScroll = [&calls](QObject*, QPoint& p, TScrollDirections& scroll, int& interval) {
        EXPECT_EQ(p, QPoint(200, 5));
        EXPECT_EQ(scroll, TScrollDirections{sdUp});
        interval = 200;
        if (++calls == 2) scroll = {};
    };
    Cursor = QPoint(300, 105);
    // Three moves to one point, 10 ms apart, leave the mouse resting at client y 5, in the top
    // band.
    for (int i = 0; i < 3; ++i) {
        Now += 10;
        effect = DROPEFFECT_COPY;
        Target.DragOver(0, Cursor, effect);
    }
    Now += 50;
    // The first tick scrolls one line up and takes the 200 ms pace; at the second, the handler
    // clears the directions, so the timer stops and no second line is scrolled.
    Target.ScrollTimerTick();
    EXPECT_EQ(Target.ScrollTimer()->interval(), 200);
    EXPECT_TRUE(Target.ScrollTimer()->isActive());
    Now += 200;
    Target.ScrollTimerTick();
    EXPECT_FALSE(Target.ScrollTimer()->isActive());
    EXPECT_EQ(Control.Lines, QStringList{"v-"});
    // Leaving stops everything.
    Target.DragLeave();
    EXPECT_FALSE(Target.ScrollTimer()->isActive());
}

} // namespace
