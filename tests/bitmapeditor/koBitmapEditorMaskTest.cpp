/*
 * Tests the selection mask, a map of one byte per pixel where 255 is fully selected and 0 not
 * selected. Bytes are allocated only when first needed, and bounds, emptiness and the outline are
 * cached until a change. Changes reach subscribers inside BeginUpdate and EndUpdate brackets that
 * carry the change kind only when something changed; TRecorder and TWatch capture these. The tests
 * cover combining byte maps, alpha and outlines by the selection operations, resizing, moving and
 * cropping, scans with callbacks, and copying, moving and clearing pixels under the mask. They
 * also cover feathering, growing and shrinking, and saving and restoring undo state.
 */
#include "bitmapeditor/koBitmapEditorMask.h"

#include "platform/Exceptions.h"
#include "platform/PixelCombine.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace ko_bitmap_editor_mask_test {

// Rectangle edges as left, top, right and bottom, so comparisons and failures show all four
// numbers.
struct TLTRB {
    int L, T, R, B;
    bool operator==(const TLTRB&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TLTRB& r)
{
    return os << "(" << r.L << ", " << r.T << ", " << r.R << ", " << r.B << ")";
}
// Right and bottom are exclusive: QRect(2, 2, 6, 4) becomes (2, 2, 8, 6).
TLTRB LTRB(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

// Returns the message of an E thrown by action; another exception type passes through, and no
// throw gives a text that no expected message equals.
template <typename E, typename F>
QString MessageOf(F&& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return QStringLiteral("<nothing raised>");
}

TArrayOfFixedPoint Polygon(std::initializer_list<std::pair<double, double>> points)
{
    TArrayOfFixedPoint result;
    for (auto [x, y] : points) result.push_back(FixedPoint(x, y));
    return result;
}

// Right and bottom are exclusive edges, so Rectangle(2, 2, 8, 6) selects columns 2 to 7 and rows 2
// to 5.
TArrayOfFixedPoint Rectangle(int l, int t, int r, int b)
{
    return Polygon({{l, t}, {r, t}, {r, b}, {l, b}});
}

// A freehand outline: a circle of many short strokes.
TArrayOfFixedPoint Circle(double cx, double cy, double radius, int strokes = 180)
{
    TArrayOfFixedPoint result;
    for (int i = 0; i < strokes; ++i) {
        // Angles step by 360 / strokes degrees; with the default 180 every point has a mirror
        // image across the vertical line through the centre, which the freehand test relies on.
        const double angle = 2 * std::numbers::pi * i / strokes;
        result.push_back(FixedPoint(cx + radius * std::cos(angle), cy + radius * std::sin(angle)));
    }
    return result;
}

// Reads one byte through the byte map, x as the column and y as the row.
uint8_t At(TBitmapEditorMask& mask, int x, int y) { return mask.GetMask().Value(x, y); }

// Every byte: 255 inside r, 0 elsewhere.
bool IsCrisp(TBitmapEditorMask& mask, const QRect& r)
{
    for (int y = 0; y < mask.GetHeight(); ++y)
        for (int x = 0; x < mask.GetWidth(); ++x)
            if (At(mask, x, y) != (r.contains(x, y) ? 255 : 0)) return false;
    return true;
}

// The total of all bytes; divided by 255 it gives the selected area, so a fully selected 20 x 20
// mask sums to 400 * 255.
long Sum(TBitmapEditorMask& mask)
{
    long sum = 0;
    for (int i = 0; i < mask.GetCount(); ++i) sum += mask.GetBits()[i];
    return sum;
}

// Records each notification's kind and mask; given a shared log it also appends its name with the
// kind, so the order across several recorders can be checked.
class TRecorder : public IBitmapEditorMaskNotification {
public:
    explicit TRecorder(std::vector<std::pair<char, int>>* log = nullptr, char name = 'a') : FLog(log), FName(name) {}
    void MaskNotification(IBitmapEditorMask* Mask, uint8_t Kind) override
    {
        Kinds.push_back(Kind);
        Masks.push_back(Mask);
        if (FLog) FLog->push_back({FName, Kind});
    }
    std::vector<int> Kinds;
    std::vector<IBitmapEditorMask*> Masks;

private:
    std::vector<std::pair<char, int>>* FLog;
    char FName;
};

// Subscribes for the length of a test and starts its record after the subscription.
struct TWatch {
    explicit TWatch(TBitmapEditorMask& mask) : Mask(mask)
    {
        Mask.Subscribe(&Recorder);
        // Drops the subscription notice so a test sees only what its own actions cause.
        Recorder.Kinds.clear();
        Recorder.Masks.clear();
    }
    ~TWatch() { Mask.Unsubscribe(&Recorder); }
    // Returns the kinds so far and empties the record for the next step.
    std::vector<int> Take() { return std::exchange(Recorder.Kinds, {}); }
    TBitmapEditorMask& Mask;
    TRecorder Recorder;
};

// What a bracket sends when something changed, and when nothing did.
const std::vector<int> ChangedBracket{mnBeginUpdate, mnChanged, mnEndUpdate};
const std::vector<int> EmptyBracket{mnBeginUpdate, mnEndUpdate};

// --- Allocation, caches, errors ---

TEST(BitmapEditorMask, NewMaskIsEmptyAndAllocatesOnFirstQuestion)
{
    // Before the first question the bounds come back inverted, with left and top past right and
    // bottom.
    TBitmapEditorMask mask(10, 10);
    EXPECT_FALSE(mask.GetHasMask());
    EXPECT_EQ(LTRB(mask.GetBounds(255)), (TLTRB{9, 9, 0, 0}));
    // The allocation primed the bounds cache.
    EXPECT_EQ(LTRB(mask.GetBounds(255)), (TLTRB{0, 0, 0, 0}));
    EXPECT_TRUE(mask.GetBounds(255).isEmpty());
    EXPECT_TRUE(mask.MaskEmpty(255));
    // The count is width times height even before any bytes exist; tolerance 0 and display
    // threshold 127 are the defaults.
    EXPECT_EQ(mask.GetCount(), 100);
    EXPECT_EQ(mask.Tolerance(), 0);
    EXPECT_EQ(mask.DisplayThreshold(), 127);
}

TEST(BitmapEditorMask, SizeErrors)
{
    TBitmapEditorMask unsized;
    // Without a size, reading or clearing the bytes throws, and a size with a zero or negative
    // side is refused.
    EXPECT_EQ(MessageOf<Exception>([&] { unsized.GetMask(); }), "Mask dimensions has not been specified");
    EXPECT_EQ(MessageOf<Exception>([&] { unsized.Clear(255); }), "Mask dimensions has not been specified");
    EXPECT_FALSE(unsized.GetHasMask());
    EXPECT_EQ(MessageOf<Exception>([&] { unsized.SetSize(0, 5); }), "Invalid mask dimensions");
    EXPECT_EQ(MessageOf<Exception>([&] { unsized.SetSize(5, -1); }), "Invalid mask dimensions");
    // A count that an Integer cannot hold.
    EXPECT_EQ(MessageOf<Exception>([&] { unsized.SetSize(70000, 70000); }), "Invalid mask dimensions");

    TBitmapEditorMask mask(4, 3);
    // A 3 x 4 map against a 4 x 3 mask: the counts match but the sides do not, and SetMask and
    // ApplyMask refuse it with different messages.
    TByteMap wrong(3, 4);
    EXPECT_EQ(MessageOf<Exception>([&] { mask.SetMask(wrong); }), "Invalid mask dimensions");
    EXPECT_EQ(MessageOf<Exception>([&] { mask.ApplyMask(wrong, soReplace); }), "Mask size mismatch");
}

TEST(BitmapEditorMask, ByteMapOfTheMaskSizeAppliesToAnUnallocatedMask)
{
    TBitmapEditorMask mask(4, 3);
    TByteMap map(4, 3);
    map.SetValue(1, 2, 200);
    // Include onto unallocated bytes treats them as 0, so the result is the map itself: only (1,
    // 2) holds 200.
    mask.ApplyMask(map, soInclude);
    EXPECT_EQ(At(mask, 1, 2), 200);
    EXPECT_EQ(Sum(mask), 200);
}

TEST(BitmapEditorMask, CachesFollowChangesThroughTheBits)
{
    TBitmapEditorMask mask(8, 8);
    EXPECT_TRUE(mask.MaskEmpty(0));
    // Byte (5, 3) is written directly; only Changed tells the mask that its caches are stale.
    mask.GetBits()[3 * 8 + 5] = 40;
    mask.Changed();
    // MaskEmpty and GetBounds count only bytes above their argument: 40 counts for 0 but not for
    // 40, and that one byte's bounds are (5, 3, 6, 4).
    EXPECT_FALSE(mask.MaskEmpty(0));
    EXPECT_TRUE(mask.MaskEmpty(40));
    EXPECT_EQ(LTRB(mask.GetBounds(0)), (TLTRB{5, 3, 6, 4}));
    EXPECT_TRUE(mask.GetBounds(40).isEmpty());
    // GetHasMask uses the tolerance the same way: 40 hides the byte, 39 shows it.
    mask.SetTolerance(40);
    EXPECT_FALSE(mask.GetHasMask());
    mask.SetTolerance(39);
    EXPECT_TRUE(mask.GetHasMask());

    // Locked, a change drops the caches but tells nobody.
    TWatch watch(mask);
    mask.LockUpdate();
    mask.GetBits()[0] = 90;
    mask.Changed();
    mask.UnlockUpdate();
    // The unlock sends nothing, yet the bounds now reach out to byte (0, 0).
    EXPECT_TRUE(watch.Take().empty());
    EXPECT_EQ(LTRB(mask.GetBounds(0)), (TLTRB{0, 0, 6, 4}));
}

// --- Notifications ---

TEST(BitmapEditorMask, UpdateBracketsNotifyOnceAtTheOutermostLevel)
{
    TBitmapEditorMask mask(4, 4);
    TRecorder recorder;
    mask.Subscribe(&recorder);
    // Subscribing sends one notice, with no mask.
    EXPECT_EQ(recorder.Kinds, std::vector<int>{mnSubscribed});
    EXPECT_EQ(recorder.Masks.back(), nullptr);
    recorder.Kinds.clear();
    recorder.Masks.clear();

    int onChanged = 0;
    mask.OnChanged = [&](TBitmapEditorMask* sender) {
        EXPECT_EQ(sender, &mask);
        ++onChanged;
    };
    // Nested brackets: only the outer BeginUpdate is sent at once; the inner EndUpdate sends
    // nothing, and the outer one sends the change kind and the end together.
    mask.BeginUpdate();
    mask.Clear(255);
    mask.BeginUpdate();
    mask.MoveMask(1, 1);
    mask.EndUpdate();
    EXPECT_EQ(recorder.Kinds, std::vector<int>{mnBeginUpdate});
    mask.EndUpdate();
    EXPECT_EQ(recorder.Kinds, ChangedBracket);
    // OnChanged runs once for the whole outer bracket, with the mask as sender.
    EXPECT_EQ(onChanged, 1);
    for (IBitmapEditorMask* m : recorder.Masks) EXPECT_EQ(m, &mask);

    // An empty bracket ends without the change kind.
    recorder.Kinds.clear();
    mask.BeginUpdate();
    mask.EndUpdate();
    EXPECT_EQ(recorder.Kinds, EmptyBracket);
    EXPECT_EQ(onChanged, 1);

    recorder.Kinds.clear();
    mask.Unsubscribe(&recorder);
    // Unsubscribing sends one notice with no mask; after it the recorder hears nothing, so the
    // count stays at 1.
    EXPECT_EQ(recorder.Kinds, std::vector<int>{mnUnsubscribed});
    EXPECT_EQ(recorder.Masks.back(), nullptr);
    mask.Changed();
    EXPECT_EQ(recorder.Kinds.size(), 1u);
}

TEST(BitmapEditorMask, UnpairedCallsAreAssertions)
{
    TBitmapEditorMask mask(2, 2);
    // Each call without a matching begin or lock throws EAssertionFailed naming itself.
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { mask.EndUpdate(); }), "Unpaired TBitmapEditorMask.EndUpdate");
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { mask.UnlockUpdate(); }), "Unpaired TBitmapEditorMask.UnlockUpdate");
    // The counters were not disturbed: a bracket still works.
    TWatch watch(mask);
    mask.Changed();
    // Changed outside any bracket wraps itself in a full bracket.
    EXPECT_EQ(watch.Take(), ChangedBracket);
}

TEST(BitmapEditorMask, SubscribersAreToldFromLastToFirst)
{
    std::vector<std::pair<char, int>> log;
    TRecorder a(&log, 'a'), b(&log, 'b'), c(&log, 'c');
    auto mask = std::make_unique<TBitmapEditorMask>(3, 3);
    mask->Subscribe(&a);
    mask->Subscribe(&b);
    mask->Subscribe(&c);
    log.clear();
    mask->Clear(7);
    // The log holds raw kind values: each kind goes to all subscribers, newest first, before the
    // next kind goes out.
    const std::vector<std::pair<char, int>> expected{{'c', 2}, {'b', 2}, {'a', 2}, {'c', 3}, {'b', 3},
                                                     {'a', 3}, {'c', 4}, {'b', 4}, {'a', 4}};
    EXPECT_EQ(log, expected);

    // Going away, the mask tells each remaining subscriber, naming itself.
    log.clear();
    IBitmapEditorMask* self = mask.get();
    // Destroying the mask tells each subscriber still registered, newest first, passing the mask's
    // own pointer.
    mask.reset();
    EXPECT_EQ(log, (std::vector<std::pair<char, int>>{{'c', 1}, {'b', 1}, {'a', 1}}));
    EXPECT_EQ(a.Masks.back(), self);
}

TEST(BitmapEditorMask, SubscriberLeavingWhileToldSkipsNobody)
{
    // Declared before the mask, so they are still there when it goes and tells them.
    TRecorder a, c;
    struct TLeaver : IBitmapEditorMaskNotification {
        TBitmapEditorMask* Mask = nullptr;
        int Told = 0;
        void MaskNotification(IBitmapEditorMask*, uint8_t Kind) override
        {
            if (Kind == mnBeginUpdate) {
                ++Told;
                // Leaves during the first notice of the bracket.
                Mask->Unsubscribe(this);
            }
        }
    } leaver;
    TBitmapEditorMask mask(3, 3);
    leaver.Mask = &mask;
    mask.Subscribe(&a);
    mask.Subscribe(&leaver);
    mask.Subscribe(&c);
    a.Kinds.clear();
    c.Kinds.clear();
    // Told newest first (c, the leaver, then a), a still gets every notice although the list
    // shrank during the loop, and the leaver hears only the begin.
    mask.Clear(1);
    EXPECT_EQ(a.Kinds, ChangedBracket);
    EXPECT_EQ(c.Kinds, ChangedBracket);
    EXPECT_EQ(leaver.Told, 1);
}

TEST(BitmapEditorMask, FailingOperationStillEndsItsBracket)
{
    TBitmapEditorMask mask(3, 3);
    TWatch watch(mask);
    TBitmap32 empty;
    // The empty bitmap fails the size check inside the bracket, yet the bracket still closes,
    // without the change kind.
    EXPECT_EQ(MessageOf<Exception>([&] { mask.AlphaToMask(empty, moReplace); }), "Invalid mask dimensions");
    EXPECT_EQ(watch.Take(), EmptyBracket);
    // The counters were restored: the next change is bracketed as usual.
    mask.Changed();
    EXPECT_EQ(watch.Take(), ChangedBracket);
}

// --- Combining ---

TEST(BitmapEditorMask, CombineTable)
{
    struct Case {
        uint8_t m, s;
        TSelectionOperation op;
        uint8_t expected;
    };
    // Replace takes the new byte. Include adds and exclude subtracts, both limited to 0 to 255:
    // 200 + 100 gives 255 and 100 - 200 gives 0. Intersect gives the geometric mean rounded down:
    // sqrt(255 * 64) is about 127.7, giving 127.
    const Case cases[] = {
        {10, 200, soReplace, 200}, {200, 0, soReplace, 0},   {200, 100, soInclude, 255}, {20, 30, soInclude, 50},
        {100, 200, soExclude, 0},  {200, 50, soExclude, 150}, {255, 64, soIntersect, 127}, {0, 255, soIntersect, 0},
        {255, 255, soIntersect, 255}, {100, 100, soIntersect, 100},
    };
    for (const Case& c : cases) {
        TBitmapEditorMask mask(1, 1);
        mask.Clear(c.m);
        // A 1 x 1 mask reads a single byte from the pointer.
        mask.ApplyMask(&c.s, c.op);
        EXPECT_EQ(At(mask, 0, 0), c.expected) << int(c.m) << " op " << c.op << " " << int(c.s);
    }
}

TEST(BitmapEditorMask, AlphaToMaskTable)
{
    struct Case {
        uint8_t m, alpha;
        TMaskOperation op;
        uint8_t expected;
    };
    // Add and subtract are limited like include and exclude: 200 + 100 gives 255, 100 - 200 gives
    // 0, and replace takes the alpha as it is. Only column 1 is read; both columns get the same
    // alpha.
    const Case cases[] = {
        {0x0F, 0xF0, moInclude, 0xFF}, {0xFF, 0x0F, moExclude, 0xF0}, {200, 100, moAdd, 255},
        {100, 200, moSubtract, 0},     {200, 50, moSubtract, 150},     {77, 13, moReplace, 13},
    };
    for (const Case& c : cases) {
        TBitmapEditorMask mask(2, 1);
        mask.Clear(c.m);
        TBitmap32 bitmap(2, 1);
        bitmap.Clear(Color32(1, 2, 3, c.alpha));
        mask.AlphaToMask(bitmap, c.op);
        EXPECT_EQ(At(mask, 1, 0), c.expected) << int(c.m) << " op " << c.op << " " << int(c.alpha);
    }
}

TEST(BitmapEditorMask, AlphaAndMaskRoundTripKeepsColours)
{
    TBitmapEditorMask mask(3, 2);
    mask.GetBits()[4] = 99;
    TBitmap32 bitmap(3, 2);
    bitmap.Clear(Color32(10, 20, 30, 255));
    // MaskToAlpha writes each byte into the alpha at the same place and keeps the colours; byte 4
    // is (1, 1) in the 3-wide mask.
    mask.MaskToAlpha(bitmap);
    EXPECT_EQ(bitmap.Pixel(1, 1), Color32(10, 20, 30, 99));
    EXPECT_EQ(bitmap.Pixel(0, 0), Color32(10, 20, 30, 0));

    // A bitmap of another size resizes the mask and replaces its bytes.
    TBitmap32 other(5, 1);
    other.Clear(Color32(0, 0, 0, 40));
    mask.AlphaToMask(other, moInclude);
    EXPECT_EQ(mask.GetWidth(), 5);
    EXPECT_EQ(mask.GetHeight(), 1);
    // Five bytes of 40 each: the old bytes were dropped, not included into.
    EXPECT_EQ(Sum(mask), 200);
}

TEST(BitmapEditorMask, TriangleSelectedThenExcluded)
{
    TBitmapEditorMask mask(20, 20);
    const TArrayOfFixedPoint triangle = Polygon({{2, 2}, {18, 2}, {2, 18}});
    // The triangle has legs of 16, so its area is 128 pixels; the slanted edge leaves partial
    // bytes.
    mask.ApplySelection(triangle, soReplace);
    EXPECT_EQ(At(mask, 4, 4), 255);
    EXPECT_EQ(At(mask, 15, 15), 0);
    EXPECT_EQ(At(mask, 1, 1), 0);
    int partial = 0;
    for (int i = 0; i < mask.GetCount(); ++i)
        if (mask.GetBits()[i] > 0 && mask.GetBits()[i] < 255) ++partial;
    EXPECT_GT(partial, 10);
    // Half of a 16 x 16 square.
    EXPECT_NEAR(Sum(mask) / 255.0, 128.0, 1.0);

    // Excluding the same outline removes exactly what it added, down to zero, and the mask reports
    // no selection.
    mask.ApplySelection(triangle, soExclude);
    EXPECT_EQ(Sum(mask), 0);
    EXPECT_FALSE(mask.GetHasMask());
}

TEST(BitmapEditorMask, IntegerRectanglesAreCrispAndCombineByTheFourOperations)
{
    TBitmapEditorMask mask(16, 12);
    mask.ApplySelection(Rectangle(2, 2, 8, 6), soReplace);
    EXPECT_TRUE(IsCrisp(mask, QRect(2, 2, 6, 4)));
    EXPECT_EQ(LTRB(mask.GetBounds(255)), (TLTRB{2, 2, 8, 6}));

    // The union of (2, 2, 8, 6) and (5, 4, 12, 10), still with no partial bytes.
    mask.ApplySelection(Rectangle(5, 4, 12, 10), soInclude);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = QRect(2, 2, 6, 4).contains(x, y) || QRect(5, 4, 7, 6).contains(x, y);
            ASSERT_EQ(At(mask, x, y), inside ? 255 : 0) << x << "," << y;
        }

    // Excluding the top five rows leaves only rows 5 and below.
    mask.ApplySelection(Rectangle(0, 0, 16, 5), soExclude);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = y >= 5 && (QRect(2, 2, 6, 4).contains(x, y) || QRect(5, 4, 7, 6).contains(x, y));
            ASSERT_EQ(At(mask, x, y), inside ? 255 : 0) << x << "," << y;
        }

    // Columns 6 to 8 of what is left, which hold rows 5 to 9.
    mask.ApplySelection(Rectangle(6, 0, 9, 12), soIntersect);
    EXPECT_TRUE(IsCrisp(mask, QRect(6, 5, 3, 5)));

    // A rectangle reaching past the mask is cut at its edges.
    mask.ApplySelection(Rectangle(-5, 8, 30, 40), soReplace);
    EXPECT_TRUE(IsCrisp(mask, QRect(0, 8, 16, 4)));
}

TEST(BitmapEditorMask, FreehandSelectionCombinesWithRectangles)
{
    TBitmapEditorMask mask(64, 64);
    mask.ApplySelection(Circle(32, 32, 20), soReplace);
    // A radius of 20 gives an area of about 1256.6 pixels.
    EXPECT_NEAR(Sum(mask) / 255.0, std::numbers::pi * 400, 8.0);
    EXPECT_EQ(At(mask, 32, 32), 255);
    EXPECT_EQ(At(mask, 2, 2), 0);
    // Mirror images of each other.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_NEAR(At(mask, x, y), At(mask, 63 - x, y), 2) << x << "," << y;

    // Intersect with the left half, include a square on the right, exclude the circle's core.
    TBitmapEditorMask before(mask);
    // Partial bytes may rise: against the rectangle's 255, a byte of 64 becomes sqrt(64 * 255),
    // about 127.
    mask.ApplySelection(Rectangle(0, 0, 32, 64), soIntersect);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int was = At(before, x, y), now = At(mask, x, y);
            if (x >= 32 || was == 0 || was == 255)
                ASSERT_EQ(now, x >= 32 ? 0 : was) << x << "," << y;
            else // a partial byte meets a full one: the geometric mean is not less than the byte
                ASSERT_GE(now, was) << x << "," << y;
        }
    mask.ApplySelection(Rectangle(50, 0, 60, 10), soInclude);
    EXPECT_EQ(At(mask, 55, 5), 255);
    // The core circle of radius 5 clears (30, 32) while (20, 32), outside it, stays full.
    mask.ApplySelection(Circle(32, 32, 5), soExclude);
    EXPECT_EQ(At(mask, 30, 32), 0);
    EXPECT_EQ(At(mask, 20, 32), 255);
}

TEST(BitmapEditorMask, SelfCrossingOutlineFillsEvenOdd)
{
    TBitmapEditorMask mask(12, 12);
    // An outer square and an inner one walked the same way: the inner part is crossed twice.
    mask.ApplySelection(Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}}),
                        soReplace);
    // Point (5, 5) lies inside both squares and is crossed twice, so the even-odd rule leaves it
    // out, where a nonzero rule would fill it.
    EXPECT_EQ(At(mask, 1, 1), 255);
    EXPECT_EQ(At(mask, 5, 5), 0);
    EXPECT_EQ(At(mask, 8, 8), 255);
}

TEST(BitmapEditorMask, EmptyPolygonReplacesWithNothingAndOtherwiseChangesNothing)
{
    TBitmapEditorMask mask(8, 8);
    mask.Clear(255);
    TWatch watch(mask);
    // Rounds to a rectangle without area.
    mask.ApplySelection(Polygon({{2.1, 2}, {2.3, 6}, {2.2, 7}}), soInclude);
    // Including nothing sends only the empty bracket and keeps every byte.
    EXPECT_EQ(watch.Take(), EmptyBracket);
    EXPECT_EQ(Sum(mask), 64 * 255);
    // Replace with an empty outline still clears the whole mask.
    mask.ApplySelection({}, soReplace);
    EXPECT_EQ(watch.Take(), ChangedBracket);
    EXPECT_EQ(Sum(mask), 0);
    EXPECT_FALSE(mask.GetHasMask());
}

TEST(BitmapEditorMask, ExcludeOnAnUnallocatedMaskChangesNothing)
{
    TBitmapEditorMask mask(8, 8);
    TWatch watch(mask);
    // With nothing selected there is nothing to take away: exclude sends only the empty bracket,
    // for outlines and byte maps alike.
    mask.ApplySelection(Rectangle(1, 1, 5, 5), soExclude);
    EXPECT_EQ(watch.Take(), EmptyBracket);
    const uint8_t bytes[64] = {};
    TBitmapEditorMask other(8, 8);
    TWatch otherWatch(other);
    other.ApplyMask(bytes, soExclude);
    EXPECT_EQ(otherWatch.Take(), EmptyBracket);
    // Include allocates and changes the bytes, so the full bracket follows.
    mask.ApplySelection(Rectangle(1, 1, 5, 5), soInclude);
    EXPECT_EQ(watch.Take(), ChangedBracket);
}

// --- Geometry ---

TEST(BitmapEditorMask, ResizeShiftsContent)
{
    TBitmapEditorMask mask(4, 4);
    mask.GetBits()[0] = 11;
    mask.GetBits()[15] = 22;
    mask.Changed();
    // Negative offsets move the content right and down: byte (0, 0) goes to (2, 3) and byte (3, 3)
    // to (5, 6).
    mask.Resize(8, 9, -2, -3);
    EXPECT_EQ(mask.GetWidth(), 8);
    EXPECT_EQ(mask.GetHeight(), 9);
    EXPECT_EQ(At(mask, 2, 3), 11);
    EXPECT_EQ(At(mask, 5, 6), 22);
    EXPECT_EQ(Sum(mask), 33);

    // Shrinking with a positive offset drops what falls off.
    mask.Resize(4, 4, 3, 4);
    // Positive offsets move it left and up: (5, 6) goes to (2, 2), and (2, 3) would go to (-1,
    // -1), outside.
    EXPECT_EQ(At(mask, 2, 2), 22);
    EXPECT_EQ(Sum(mask), 22);

    // The same size ignores the offsets.
    mask.Resize(4, 4, 1, 1);
    EXPECT_EQ(At(mask, 2, 2), 22);

    // An offset of the whole width leaves nothing.
    mask.Resize(6, 6, 4, 0);
    // The remaining byte at (2, 2) would move to (-2, 2), so nothing is left.
    EXPECT_FALSE(mask.GetHasMask());
}

TEST(BitmapEditorMask, ResizeLimits)
{
    TBitmapEditorMask mask(5, 5);
    mask.Clear(255);
    TWatch watch(mask);
    // Zero by zero is allowed and counts as a change; a later resize brings back an empty mask.
    mask.Resize(0, 0, 0, 0);
    EXPECT_EQ(watch.Take(), ChangedBracket);
    EXPECT_EQ(mask.GetWidth(), 0);
    EXPECT_EQ(mask.GetCount(), 0);
    EXPECT_FALSE(mask.GetHasMask());
    EXPECT_EQ(MessageOf<Exception>([&] { mask.Resize(-1, 5, 0, 0); }), "Invalid mask dimensions");
    mask.Resize(3, 3, 0, 0);
    EXPECT_TRUE(mask.MaskEmpty(255));
}

TEST(BitmapEditorMask, MoveMaskByWholeAndAlmostWholeWidth)
{
    TBitmapEditorMask mask(5, 3);
    for (int y = 0; y < 3; ++y) mask.GetBits()[y * 5] = uint8_t(10 + y);
    mask.Changed();
    TBitmapEditorMask copy(mask);
    // Moving by 4 in a width of 5 shifts column 0 to column 4 and keeps every byte.
    copy.MoveMask(4, 0);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(At(copy, 4, y), 10 + y);
    EXPECT_EQ(Sum(copy), 33);
    // Left 1 and down 1: column 4 goes to 3, rows 0 and 1 to rows 1 and 2, and row 2 with its 12
    // falls off, leaving 10 + 11.
    copy.MoveMask(-1, 1);
    EXPECT_EQ(At(copy, 3, 1), 10);
    EXPECT_EQ(At(copy, 3, 2), 11);
    EXPECT_EQ(Sum(copy), 21);

    // A move of the whole width takes everything out.
    mask.MoveMask(5, 0);
    EXPECT_EQ(Sum(mask), 0);

    // Nothing to move on an empty mask: no bracket at all.
    TBitmapEditorMask empty(5, 3);
    TWatch watch(empty);
    empty.MoveMask(1, 1);
    EXPECT_TRUE(watch.Take().empty());
}

TEST(BitmapEditorMask, Crop)
{
    TBitmapEditorMask mask(6, 5);
    for (int i = 0; i < 30; ++i) mask.GetBits()[i] = uint8_t(i);
    mask.Changed();
    TWatch watch(mask);
    // Cropping to the full size sends nothing at all.
    mask.Crop(0, 0, 6, 5);
    EXPECT_TRUE(watch.Take().empty());
    // A zero width, or an origin at the right edge, is refused.
    EXPECT_EQ(MessageOf<Exception>([&] { mask.Crop(1, 1, 0, 3); }), "Invalid crop rectangle");
    EXPECT_EQ(MessageOf<Exception>([&] { mask.Crop(6, 0, 3, 3); }), "Invalid crop rectangle");

    // The width past the mask is cut to 6 - 2 = 4; new (0, 0) is old byte 1 * 6 + 2 = 8 and new
    // (3, 1) is old byte 2 * 6 + 5 = 17.
    mask.Crop(2, 1, 10, 2);
    EXPECT_EQ(watch.Take(), ChangedBracket);
    EXPECT_EQ(mask.GetWidth(), 4);
    EXPECT_EQ(mask.GetHeight(), 2);
    EXPECT_EQ(At(mask, 0, 0), 8);
    EXPECT_EQ(At(mask, 3, 1), 17);
}

TEST(BitmapEditorMask, CropWithANegativeOriginKeepsOnlyTheMaskPart)
{
    TBitmapEditorMask mask(6, 5);
    for (int i = 0; i < 30; ++i) mask.GetBits()[i] = uint8_t(i + 1);
    mask.Changed();
    // The rectangle spans columns -2 to 2 and rows -1 to 2; only columns 0 to 2 and rows 0 to 2
    // lie on the mask, kept as a 3 x 3 mask without shifting.
    mask.Crop(-2, -1, 5, 4);
    ASSERT_EQ(mask.GetWidth(), 3);
    ASSERT_EQ(mask.GetHeight(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(mask, x, y), y * 6 + x + 1);

    // Without bytes the crop only sizes.
    TBitmapEditorMask empty(6, 5);
    empty.Crop(1, 1, 2, 2);
    // The 2 x 2 size gives a count of 4 but no bytes.
    EXPECT_EQ(empty.GetCount(), 4);
    EXPECT_FALSE(empty.GetHasMask());
}

// --- Hit test and outline ---

TEST(BitmapEditorMask, HitTestAgainstTheDisplayThreshold)
{
    TBitmapEditorMask mask(4, 1);
    mask.GetBits()[0] = 127;
    mask.GetBits()[1] = 126;
    mask.GetBits()[2] = 0;
    mask.GetBits()[3] = 128;
    mask.Changed();
    // A byte at the display threshold of 127 is a hit, a nonzero byte below it is hidden, and 0 or
    // a point outside is a miss.
    EXPECT_EQ(mask.HitTest(0, 0), mhHit);
    EXPECT_EQ(mask.HitTest(1, 0), mhHidden);
    EXPECT_EQ(mask.HitTest(2, 0), mhMiss);
    EXPECT_EQ(mask.HitTest(4, 0), mhMiss);
    EXPECT_EQ(mask.HitTest(-1, 0), mhMiss);
    // The outline takes 127 as outside.
    const TBorderArray border = mask.GetBorderMask();
    EXPECT_TRUE(border[0].IsEmpty());
    EXPECT_TRUE(border[3].Contains(sbInside));
}

TEST(BitmapEditorMask, OutlineFlags)
{
    TBitmapEditorMask mask(5, 4);
    mask.GetBits()[1 * 5 + 1] = 255; // alone
    mask.GetBits()[3 * 5 + 3] = 200; // a run of two in the last row, to the last column
    mask.GetBits()[3 * 5 + 4] = 200;
    mask.Changed();
    const TBorderArray border = mask.GetBorderMask();
    // One set of flags per pixel, row by row.
    ASSERT_EQ(border.Length(), 20);
    // A lone pixel gets all five flags, 31 as bits; a side is flagged where the neighbour is
    // unselected or the mask ends.
    EXPECT_EQ(border[1 * 5 + 1], (TSelectionBorder{sbInside, sbLeft, sbRight, sbTop, sbBottom}));
    EXPECT_EQ(border[1 * 5 + 1].Bits(), 31);
    // The two pixels of the run do not flag the side they share; the last column still flags its
    // right side at the mask's edge.
    EXPECT_EQ(border[3 * 5 + 3], (TSelectionBorder{sbInside, sbLeft, sbTop, sbBottom}));
    EXPECT_EQ(border[3 * 5 + 4], (TSelectionBorder{sbInside, sbRight, sbTop, sbBottom}));
    EXPECT_EQ(TSelectionBorder({sbRight}).Bits(), 4);
    int flagged = 0;
    for (int i = 0; i < 20; ++i) flagged += !border[i].IsEmpty();
    // Unselected pixels get no flags, so only the three selected ones count.
    EXPECT_EQ(flagged, 3);

    // Cached until the next change; a copy kept by a caller stays as it was.
    EXPECT_TRUE(mask.GetBorderMask().SameCells(border));
    mask.Clear(0);
    const TBorderArray cleared = mask.GetBorderMask();
    // After Clear the outline is built again, while the copy taken earlier still reads 31.
    EXPECT_FALSE(cleared.SameCells(border));
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(cleared[i].IsEmpty());
    EXPECT_EQ(border[1 * 5 + 1].Bits(), 31);
}

TEST(BitmapEditorMask, OutlineFollowsTheDisplayThreshold)
{
    TBitmapEditorMask mask(3, 1);
    mask.GetBits()[1] = 100;
    mask.Changed();
    // Inside the outline only above the display threshold: 100 is outside at 127 and inside at 50.
    EXPECT_TRUE(mask.GetBorderMask()[1].IsEmpty());
    mask.SetDisplayThreshold(50);
    EXPECT_TRUE(mask.GetBorderMask()[1].Contains(sbInside));
}

// --- Scans ---

TEST(BitmapEditorMask, ScanClipsAndStops)
{
    TBitmapEditorMask mask(4, 3);
    // Written without Changed: the static scan reads the bytes as they are.
    mask.GetBits()[5] = 9;
    int cells = 0;
    int nines = 0;
    auto count = [&](const QPoint& pos, uint8_t m, TColor32&, uint8_t tolerance, void*& param, bool&) {
        ++cells;
        if (m == 9) {
            ++nines;
            EXPECT_EQ(pos, QPoint(1, 1));
        }
        EXPECT_EQ(tolerance, 7);
        // The change is seen by the next call.
        param = reinterpret_cast<void*>(reinterpret_cast<intptr_t>(param) + 1);
        EXPECT_EQ(reinterpret_cast<intptr_t>(param), cells);
    };
    // Right and bottom of -1: to the edges.
    EXPECT_TRUE(TByteMask::ScanMask(mask.GetBits(), 4, 3, TMaskCallback::Bind(count), QRect(-5, -5, 4, 4), 7, nullptr));
    // All 4 x 3 cells are visited, and the tolerance reaches each call unchanged.
    EXPECT_EQ(cells, 12);
    EXPECT_EQ(nines, 1);

    cells = 0;
    // The rectangle is clipped to the mask: from (3, 2) only that corner cell remains, and one
    // starting at column 6 leaves none.
    EXPECT_TRUE(TByteMask::ScanMask(mask.GetBits(), 4, 3, TMaskCallback::Bind(count), QRect(3, 2, 5, 5), 7, nullptr));
    EXPECT_EQ(cells, 1);
    cells = 0;
    EXPECT_TRUE(TByteMask::ScanMask(mask.GetBits(), 4, 3, TMaskCallback::Bind(count), QRect(6, 0, 2, 2), 7, nullptr));
    EXPECT_EQ(cells, 0);

    std::vector<QPoint> visited;
    auto stop = [&](const QPoint& pos, uint8_t m, TColor32&, uint8_t, void*&, bool& cont) {
        visited.push_back(pos);
        if (m == 9) cont = false;
    };
    // Clearing cont stops the scan after the current cell and makes it return false; going row by
    // row it visits the 4 cells of row 0, then (0, 1) and (1, 1).
    EXPECT_FALSE(mask.ScanMask(TMaskCallback::Bind(stop), 0, nullptr));
    EXPECT_EQ(visited.size(), 6u);
    EXPECT_EQ(visited.back(), QPoint(1, 1));
}

TEST(BitmapEditorMask, ScanWritesBitmapPixels)
{
    TBitmapEditorMask mask(3, 2);
    mask.GetBits()[4] = 200;
    TBitmap32 bitmap(3, 2);
    auto paint = [](const QPoint&, uint8_t m, TColor32& pixel, uint8_t tolerance, void*&, bool&) {
        if (m > tolerance) pixel = 0xFF112233;
    };
    // Each pixel is passed by reference, so the callback paints the bitmap; only byte 4, at (1,
    // 1), is above the tolerance of 100.
    EXPECT_TRUE(mask.ScanMask(bitmap, TMaskCallback::Bind(paint), 100, nullptr));
    EXPECT_EQ(bitmap.Pixel(1, 1), 0xFF112233u);
    EXPECT_EQ(bitmap.Pixel(0, 0), 0u);

    // A bitmap with swapped sides is refused.
    TBitmap32 wrong(2, 3);
    EXPECT_EQ(MessageOf<Exception>([&] { mask.ScanMask(wrong, TMaskCallback::Bind(paint), 0, nullptr); }),
              "Mask and Bitmap dimension mismatch");
    // The bitmap overloads of the byte-mask scan take the bitmap's own size.
    EXPECT_TRUE(TByteMask::ScanMask(mask.GetBits(), bitmap, TMaskCallback::Bind(paint), 0, nullptr));
}

TEST(BitmapEditorMask, ShiftStateToSelectionOperation)
{
    // Shift includes, Alt excludes and both together intersect; Ctrl and the mouse button flags do
    // not change the result.
    const std::pair<TShiftState, TSelectionOperation> cases[] = {
        {{}, soReplace},
        {{ssCtrl}, soReplace},
        {{ssShift}, soInclude},
        {{ssAlt}, soExclude},
        {{ssShift, ssAlt}, soIntersect},
        {{ssShift, ssAlt, ssCtrl}, soIntersect},
        {{ssAlt, ssLeft, ssDouble}, soExclude},
    };
    for (auto [shift, expected] : cases) EXPECT_EQ(ShiftStateToSelectionOperation(shift), expected) << shift.Bits();
}

// --- Pixels under the mask ---

TEST(BitmapEditorMask, MaskedCopy)
{
    TBitmapEditorMask mask(4, 4);
    TBitmap32 source(4, 4);
    source.Clear(Color32(10, 20, 30, 255));
    source.SetPixel(2, 1, Color32(1, 2, 3, 100));
    TBitmap32 target(1, 1);
    target.Clear(0xDEADBEEF);
    // Nothing is above the tolerance, so the target keeps both its size and its pixel.
    mask.MaskedCopy(source, target);
    EXPECT_EQ(target.Pixel(0, 0), 0xDEADBEEFu) << "nothing selected, nothing copied";

    // Selected are (1, 1) by half and (2, 1) and (2, 2) fully, so the target becomes their 2 x 2
    // bounds starting at (1, 1).
    mask.GetBits()[1 * 4 + 1] = 128;
    mask.GetBits()[1 * 4 + 2] = 255;
    mask.GetBits()[2 * 4 + 2] = 255;
    mask.Changed();
    int changes = 0;
    target.OnChange = [&](TBitmap32&) { ++changes; };
    mask.MaskedCopy(source, target);
    ASSERT_EQ(target.Width(), 2);
    ASSERT_EQ(target.Height(), 2);
    // Each alpha is scaled by its mask byte: 255 * 128 / 255 = 128, and (2, 1)'s alpha 100 stays
    // 100 under 255; the unselected (1, 2) comes out as transparent white.
    EXPECT_EQ(target.Pixel(0, 0), Color32(10, 20, 30, 128));
    EXPECT_EQ(target.Pixel(1, 0), Color32(1, 2, 3, 100));
    EXPECT_EQ(target.Pixel(0, 1), 0x00FFFFFFu);
    EXPECT_EQ(target.Pixel(1, 1), Color32(10, 20, 30, 255));
    // The target reports one change for the whole copy.
    EXPECT_EQ(changes, 1);

    // Bytes at or below the tolerance are not copied.
    mask.SetTolerance(128);
    // With tolerance 128 only column 2 qualifies, so the target shrinks to width 1.
    mask.MaskedCopy(source, target);
    EXPECT_EQ(target.Width(), 1);
    EXPECT_EQ(target.Pixel(0, 0), Color32(1, 2, 3, 100));

    TBitmap32 wrong(3, 3);
    EXPECT_EQ(MessageOf<Exception>([&] { mask.MaskedCopy(wrong, target); }), "Mask and Bitmap dimension mismatch");
}

TEST(BitmapEditorMask, MaskedMoveLeavesWhatLaidBackGivesThePixel)
{
    const uint8_t masks[] = {1, 60, 128, 200, 254};
    const uint8_t alphas[] = {1, 30, 128, 200, 255};
    for (uint8_t m : masks)
        for (uint8_t a : alphas) {
            TBitmapEditorMask mask(1, 1);
            mask.Clear(m);
            TBitmap32 source(1, 1);
            const TColor32 pixel = Color32(40, 80, 120, a);
            source.SetPixel(0, 0, pixel);
            TBitmap32 target;
            mask.MaskedMove(source, target);
            ASSERT_EQ(target.Width(), 1);
            // The moved part's alpha is a * m / 255: with m 128 and a 200 that is 25600 / 255,
            // about 100; the colour goes along unchanged.
            EXPECT_EQ(target.Pixel(0, 0) >> 24, Div255(uint32_t(a) * m));
            EXPECT_EQ(target.Pixel(0, 0) & 0xFFFFFF, pixel & 0xFFFFFF);
            // What stays in the source never gains alpha.
            EXPECT_LE(source.Pixel(0, 0) >> 24, a);
            // Put back unmoved: the floating part merged over what stayed.
            TColor32 back = source.Pixel(0, 0);
            // Merging the moved part back over what stayed brings the alpha back within 1 of the
            // original.
            MergePixel(target.Pixel(0, 0), back);
            EXPECT_NEAR(int(back >> 24), int(a), 1) << "mask " << int(m) << " alpha " << int(a);
            EXPECT_EQ(back & 0xFFFFFF, pixel & 0xFFFFFF);
        }
}

TEST(BitmapEditorMask, MaskedMoveOfWholeAndUnselectedPixels)
{
    TBitmapEditorMask mask(3, 1);
    mask.GetBits()[0] = 255;
    mask.GetBits()[2] = 255;
    mask.Changed();
    TBitmap32 source(3, 1);
    source.SetPixel(0, 0, Color32(9, 8, 7, 255));
    source.SetPixel(1, 0, Color32(1, 1, 1, 255));
    source.SetPixel(2, 0, Color32(5, 5, 5, 0));
    TBitmap32 target;
    mask.MaskedMove(source, target);
    ASSERT_EQ(target.Width(), 3);
    // A fully selected pixel moves whole and leaves its colour behind with alpha 0.
    EXPECT_EQ(target.Pixel(0, 0), Color32(9, 8, 7, 255));
    EXPECT_EQ(source.Pixel(0, 0), Color32(9, 8, 7, 0));
    // An unselected pixel stays in the source; the target gets its colour with alpha 0.
    EXPECT_EQ(target.Pixel(1, 0), Color32(1, 1, 1, 0));
    EXPECT_EQ(source.Pixel(1, 0), Color32(1, 1, 1, 255));
    EXPECT_EQ(target.Pixel(2, 0), Color32(5, 5, 5, 0));
}

TEST(BitmapEditorMask, MaskedClear)
{
    TBitmapEditorMask mask(3, 1);
    mask.GetBits()[0] = 255;
    mask.GetBits()[1] = 128;
    mask.Changed();
    TBitmap32 target(3, 1);
    target.Clear(Color32(255, 0, 0, 255));
    mask.MaskedClear(target, Color32(0, 0, 255, 255));
    // A fully selected pixel takes the new colour, and an unselected one keeps its own.
    EXPECT_EQ(target.Pixel(0, 0), Color32(0, 0, 255, 255));
    EXPECT_EQ(target.Pixel(2, 0), Color32(255, 0, 0, 255));
    // Half of the pixel stays over the colour.
    const TColor32 half = target.Pixel(1, 0);
    EXPECT_EQ(half >> 24, 255u);
    EXPECT_NEAR(RedComponent(half), 127, 1);
    EXPECT_NEAR(BlueComponent(half), 128, 1);

    // Clearing to transparent keeps nothing of a fully selected pixel.
    mask.MaskedClear(target, 0);
    // With a transparent colour, the fully selected pixel ends as all zeros, colour included.
    EXPECT_EQ(target.Pixel(0, 0), 0u);
    TBitmap32 wrong(1, 1);
    EXPECT_EQ(MessageOf<Exception>([&] { mask.MaskedClear(wrong, 0); }), "Mask and Bitmap dimension mismatch");
}

// --- Feather, grow, shrink ---

TEST(BitmapEditorMask, FeatherSoftensTheEdgeOnly)
{
    TBitmapEditorMask mask(60, 40);
    mask.ApplySelection(Rectangle(20, 10, 40, 30), soReplace);
    TWatch watch(mask);
    // A blur of radius 4 on a crisp 20 x 20 square is reported as one change.
    mask.Blur(4);
    EXPECT_EQ(watch.Take(), ChangedBracket);
    // The centre, 10 pixels from every edge, stays nearly full, and far outside stays empty.
    EXPECT_GE(At(mask, 30, 20), 250);
    EXPECT_EQ(At(mask, 2, 20), 0);
    // The edge lies between columns 19 and 20.
    EXPECT_NEAR(At(mask, 19, 20) + At(mask, 20, 20), 255, 3);
    EXPECT_GT(At(mask, 19, 20), 60);
    // Rising steadily across the left edge, symmetric about the centre column.
    for (int x = 10; x < 30; ++x) EXPECT_LE(At(mask, x, 20), At(mask, x + 1, 20)) << x;
    // Column 59 - x mirrors x about the line between columns 29 and 30, the square's centre.
    for (int x = 0; x < 60; ++x) EXPECT_NEAR(At(mask, x, 20), At(mask, 59 - x, 20), 1) << x;
    // The selected amount stays the same.
    EXPECT_NEAR(Sum(mask) / 255.0, 400.0, 4.0);

    TBitmapEditorMask empty(10, 10);
    empty.Blur(5);
    // Blurring nothing allocates nothing.
    EXPECT_FALSE(empty.GetHasMask());
}

TEST(BitmapEditorMask, GrowAndShrink)
{
    TBitmapEditorMask mask(20, 20);
    mask.GetBits()[10 * 20 + 10] = 255;
    mask.GetBits()[3 * 20 + 3] = 90;
    mask.BeginUpdate();
    // Grown by 2, each byte takes the largest within 2 in each direction: (10, 10) spreads to the
    // 5 x 5 square from (8, 8), and (3, 3) to the one from (1, 1). This runs inside a bracket,
    // with Changed before EndUpdate.
    mask.Dilate(2);
    mask.Changed();
    mask.EndUpdate();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const int expected = QRect(8, 8, 5, 5).contains(x, y) ? 255 : QRect(1, 1, 5, 5).contains(x, y) ? 90 : 0;
            ASSERT_EQ(At(mask, x, y), expected) << x << "," << y;
        }

    // Shrinking by 1 takes the smallest within 1, so the squares shrink to 3 x 3 from (9, 9) and
    // (2, 2); Changed comes before the bounds are read, which span (2, 2) to (12, 12).
    mask.Erode(1);
    mask.Changed();
    EXPECT_EQ(LTRB(mask.GetBounds(0)), (TLTRB{2, 2, 12, 12}));
    EXPECT_EQ(At(mask, 9, 9), 255);
    EXPECT_EQ(At(mask, 8, 8), 0);
    EXPECT_EQ(At(mask, 3, 3), 90);
    EXPECT_EQ(At(mask, 1, 1), 0);

    // The mask's edge is not outside: a full mask stays full; a huge radius is no harder.
    mask.Clear(255);
    // Pixels past the edge do not count as unselected, so eroding a full mask keeps all 400 bytes
    // at 255.
    mask.Erode(3);
    EXPECT_EQ(Sum(mask), 400 * 255);
    mask.Clear(0);
    mask.GetBits()[0] = 1;
    // A radius far past the mask still spreads the single 1 to all 400 bytes.
    mask.Dilate(1000000);
    EXPECT_EQ(Sum(mask), 400);
}

TEST(BitmapEditorMask, GrowByTheWholeWidthOfAThinMask)
{
    TBitmapEditorMask mask(7, 1);
    mask.GetBits()[3] = 50;
    mask.GetBits()[5] = 70;
    mask.Dilate(1);
    // Grown by 1 from {0, 0, 0, 50, 0, 70, 0}: x 4 sees 50 and 70 and keeps 70, and x 6 sees only
    // 70 and the edge.
    const uint8_t dilated[] = {0, 0, 50, 50, 70, 70, 70};
    for (int x = 0; x < 7; ++x) EXPECT_EQ(At(mask, x, 0), dilated[x]) << x;
    mask.Erode(2);
    // Shrunk by 2: x 4 takes the least of x 2 to 6 (50), x 6 the least of x 4 to 6 (70), and x 3
    // reaches the 0 at x 1.
    const uint8_t eroded[] = {0, 0, 0, 0, 50, 50, 70};
    for (int x = 0; x < 7; ++x) EXPECT_EQ(At(mask, x, 0), eroded[x]) << x;
}

// --- Copies and undo ---

TEST(BitmapEditorMask, CloneCreateAndSetMask)
{
    TBitmapEditorMask mask(3, 2);
    mask.GetBits()[2] = 5;
    TBitmapEditorMask other(7, 7);
    // Clone takes the other mask's size and its own copy of the bytes, so later writes stay apart.
    other.Clone(mask);
    EXPECT_EQ(other.GetWidth(), 3);
    EXPECT_EQ(At(other, 2, 0), 5);
    other.GetBits()[2] = 6;
    EXPECT_EQ(At(mask, 2, 0), 5);

    // CreateMask returns a new mask of the given size with no bytes.
    auto created = mask.CreateMask(4, 5);
    EXPECT_EQ(created->GetWidth(), 4);
    EXPECT_EQ(created->GetHeight(), 5);
    EXPECT_FALSE(created->GetHasMask());

    // CopyMask returns an independent byte map; SetMask writes a map of the same size back.
    std::unique_ptr<TByteMap> copy = mask.CopyMask();
    copy->SetValue(0, 0, 44);
    EXPECT_EQ(At(mask, 0, 0), 0);
    mask.SetMask(*copy);
    EXPECT_EQ(At(mask, 0, 0), 44);
}

TEST(BitmapEditorMask, TransposeSwapsRowsAndColumns)
{
    TByteMap source(3, 2);
    for (int i = 0; i < 6; ++i) source.Bits()[i] = uint8_t(i);
    TByteMap dest;
    // The 3 x 2 source becomes 2 x 3, with the value at (x, y) moving to (y, x).
    TBitmapEditorMask::Transpose(source, dest, 3, 2);
    ASSERT_EQ(dest.Width(), 2);
    ASSERT_EQ(dest.Height(), 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(dest.Value(y, x), source.Value(x, y));
}

TEST(BitmapEditorMask, UndoStateRoundTrip)
{
    TBitmapEditorMask mask(5, 4);
    TMemoryStream empty;
    // A mask without bytes saves three words: 0, then the width and the height.
    mask.SaveState(empty);
    EXPECT_EQ(empty.Size(), 12);
    empty.SetPosition(0);
    EXPECT_EQ(empty.ReadDWord(), 0u);
    EXPECT_EQ(empty.ReadDWord(), 5u);
    EXPECT_EQ(empty.ReadDWord(), 4u);

    mask.ApplySelection(Rectangle(1, 1, 3, 4), soReplace);
    TMemoryStream state;
    mask.SaveState(state);
    // With bytes the state grows by one byte per pixel, 5 * 4 = 20.
    EXPECT_EQ(state.Size(), 12 + 20);

    TBitmapEditorMask other(9, 9);
    other.Clear(255);
    TWatch watch(other);
    state.SetPosition(0);
    // Restoring takes the saved size and bytes and reports one change.
    other.RestoreState(state);
    EXPECT_EQ(watch.Take(), ChangedBracket);
    EXPECT_EQ(other.GetWidth(), 5);
    EXPECT_EQ(other.GetHeight(), 4);
    EXPECT_TRUE(IsCrisp(other, QRect(1, 1, 2, 3)));

    // No selection in the state: cleared, the size taken.
    empty.SetPosition(0);
    other.Resize(2, 2, 0, 0);
    // A state saved without bytes clears the mask and sets the saved 5 x 4 size.
    other.RestoreState(empty);
    EXPECT_EQ(other.GetCount(), 20);
    EXPECT_FALSE(other.GetHasMask());
}

TEST(BitmapEditorMask, BrokenUndoStatesAreRefused)
{
    TBitmapEditorMask mask(2, 2);
    mask.Clear(9);
    TMemoryStream wrongCount;
    // A first word that does not fit a 2 x 2 mask is refused as an assertion failure.
    for (uint32_t v : {5u, 2u, 2u}) wrongCount.WriteDWord(v);
    for (int i = 0; i < 5; ++i) wrongCount.WriteByte(1);
    wrongCount.SetPosition(0);
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { mask.RestoreState(wrongCount); }), "Assertion failure");

    TMemoryStream cut;
    // The right first word but only one byte of four: reading runs out and throws EReadError.
    for (uint32_t v : {4u, 2u, 2u}) cut.WriteDWord(v);
    cut.WriteByte(1);
    cut.SetPosition(0);
    EXPECT_THROW(mask.RestoreState(cut), EReadError);
    // Neither broken state changed the mask's bytes.
    EXPECT_EQ(Sum(mask), 4 * 9);
}

} // namespace ko_bitmap_editor_mask_test
