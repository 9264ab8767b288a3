/*
 * Tests three things: TBitmapHistogram's counting, its renderer's bar images, and the
 * TFrameBitmapEditorHistogram widget turning mouse positions into a selected slot range. Process
 * adds one count per pixel to the slot that a caller-supplied function returns for its colour, and
 * counts add up across calls until Clear. Renderer()->Draw paints one column per slot in the range
 * it is given. Each bar runs up from the bottom in the given colour, scaled to the tallest slot
 * shown, with a grey band over a selected range and white everywhere else. The fixture class sizes
 * the frame so that X maps to slot Round(X x 255 / 256), and counts each OnRangeChanged call, to
 * check when the frame notifies and how often.
 */
#include "bitmaptools/prompts/koBitmapEditorHistogramFrame.h"
#include "pixels/koGraphics32Histogram.h"

#include "platform/Exceptions.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <vector>

namespace histogram_test {

// The red value is the slot, so the fixture's reds fill slots 0, 5 and 7.
int RedSlot(TColor32 Color) { return RedComponent(Color); }
// Red 255 gives 256, one past the last of the 256 slots, which provokes the range assertion.
int OutOfRange(TColor32 Color) { return RedComponent(Color) + 1; }

// Reds 0, 0, 7, 7, 7, 5: slot 0 holds 2, slot 5 holds 1, slot 7 holds 3.
TBitmap32 Fixture()
{
    TBitmap32 bitmap(3, 2);
    const int reds[] = {0, 0, 7, 7, 7, 5};
    // Pixel i goes to column i % 3 and row i / 3; its alpha of i x 40 differs in each pixel, yet
    // every pixel is counted.
    for (int i = 0; i < 6; ++i) bitmap.SetPixel(i % 3, i / 3, Color32(reds[i], 99, 200, i * 40));
    return bitmap;
}

// The first row of Column that is not white or the band's grey: the top of its bar, Height if none.
int BarTop(const QImage& Image, int Column, QRgb Bar)
{
    // The alpha byte is forced to 0xFF on both sides before comparing. From the first bar pixel
    // down, every pixel must be bar colour, so a bar is one solid run that reaches the bottom.
    for (int y = 0; y < Image.height(); ++y) {
        const QRgb pixel = Image.pixel(Column, y) | 0xFF000000u;
        if (pixel == (Bar | 0xFF000000u)) {
            for (int below = y; below < Image.height(); ++below)
                EXPECT_EQ(Image.pixel(Column, below) | 0xFF000000u, Bar | 0xFF000000u) << "bar broken in " << Column;
            return y;
        }
    }
    // No bar pixel means an empty bar, reported as the full height.
    return Image.height();
}

} // namespace histogram_test

using namespace histogram_test;

TEST(BitmapHistogram, CountsPixelsIntoSlotsAndAddsUp)
{
    TBitmapHistogram histogram;
    histogram.Process(Fixture(), RedSlot);
    EXPECT_EQ(histogram.Count(), 6);
    for (int s = 0; s < 256; ++s) EXPECT_EQ(histogram.Slot(s), s == 0 ? 2 : s == 5 ? 1 : s == 7 ? 3 : 0) << s;
    // A second pass over the fixture doubles every slot, and an empty bitmap adds nothing: 12 in
    // all, 6 in slot 7.
    histogram.Process(Fixture(), RedSlot);
    histogram.Process(TBitmap32(), RedSlot);
    EXPECT_EQ(histogram.Count(), 12);
    EXPECT_EQ(histogram.Slot(7), 6);
    histogram.Clear();
    EXPECT_EQ(histogram.Count(), 0);
    EXPECT_EQ(histogram.Slot(7), 0);
}

TEST(BitmapHistogram, RejectsAMissingFunctionAndSlotsOutOfRange)
{
    TBitmapHistogram histogram;
    EXPECT_THROW(histogram.Process(Fixture(), nullptr), EAssertionFailed);
    TBitmap32 white(2, 2);
    white.Clear(Color32(255, 255, 255));
    // White has red 255, which maps to slot 256. The count of 0 afterwards shows that neither
    // failed call left counts behind.
    EXPECT_THROW(histogram.Process(white, OutOfRange), EAssertionFailed);
    EXPECT_EQ(histogram.Count(), 0);
}

TEST(BitmapHistogramRenderer, DrawsBarsBandAndScales)
{
    TBitmapHistogram histogram;
    histogram.Process(Fixture(), RedSlot);
    const QRgb red = qRgb(255, 0, 0), band = qRgb(0xC0, 0xC0, 0xC0), white = qRgb(255, 255, 255);
    struct Case {
        THistogramRendererScale Scale;
        int Top0, Top5, Top7;
    };
    // Height 6, largest count 3: linear 6 x 2 / 3 = 4 and 6 x 1 / 3 = 2; on log2, 6 x 1 / 1.585 rounds to
    // 4 and a single pixel (log2 1 = 0) draws nothing.
    for (const Case& c : {Case{hrScaleLinear, 2, 4, 0}, Case{hrScaleLog, 2, 6, 0}}) {
        histogram.Renderer()->SetScale(c.Scale);
        QImage image;
        // Height 6, slots 0 to 9 (so 10 columns), band over slots 2 to 3; the TColor 0x0000FF
        // comes out as qRgb red.
        histogram.Renderer()->Draw(image, 6, TColor(0x0000FF), 0, 9, 2, 3);
        ASSERT_EQ(image.size(), QSize(10, 6));
        EXPECT_EQ(BarTop(image, 0, red), c.Top0);
        EXPECT_EQ(BarTop(image, 5, red), c.Top5);
        EXPECT_EQ(BarTop(image, 7, red), c.Top7);
        for (int y = 0; y < 6; ++y) {
            EXPECT_EQ(image.pixel(2, y), band);
            EXPECT_EQ(image.pixel(3, y), band);
            EXPECT_EQ(image.pixel(1, y), white);
            EXPECT_EQ(image.pixel(9, y), white);
        }
    }
}

TEST(BitmapHistogramRenderer, ShowsOnlyItsSlotsAndHandlesTrivialCounts)
{
    TBitmapHistogram histogram;
    histogram.Process(Fixture(), RedSlot);
    QImage image;
    // Slots 1 to 6: slot 5 is now the largest shown; no band with a range of -1.
    histogram.Renderer()->Draw(image, 4, TColor(0x008000), 1, 6, -1, 6);
    ASSERT_EQ(image.size(), QSize(6, 4));
    EXPECT_EQ(BarTop(image, 4, qRgb(0, 0x80, 0)), 0);
    for (int column : {0, 1, 2, 3, 5})
        for (int y = 0; y < 4; ++y) EXPECT_EQ(image.pixel(column, y), qRgb(255, 255, 255)) << column;

    // Every count 1 on the log scale: no height to divide by, so each bar is full.
    histogram.Renderer()->SetScale(hrScaleLog);
    // Slots 5 to 6: slot 5 (count 1) fills column 0, and slot 6 (count 0) leaves column 1 empty.
    histogram.Renderer()->Draw(image, 4, TColor(0x008000), 5, 6, -1, -1);
    EXPECT_EQ(BarTop(image, 0, qRgb(0, 0x80, 0)), 0);
    EXPECT_EQ(BarTop(image, 1, qRgb(0, 0x80, 0)), 4);

    // An empty histogram leaves only white and the band.
    TBitmapHistogram empty;
    // 256 columns for slots 0 to 255; a band from slot 10 to 10 colours just that column.
    empty.Renderer()->Draw(image, 3, TColor(0), 0, 255, 10, 10);
    ASSERT_EQ(image.size(), QSize(256, 3));
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(image.pixel(x, 1), x == 10 ? qRgb(0xC0, 0xC0, 0xC0) : qRgb(255, 255, 255)) << x;
}

class HistogramFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 256-pixel-wide image gives 255 / 256 slots per pixel.
        Frame.resize(256, 64);
        // Activating the layout gives the image its width before the assertion checks it.
        Frame.layout()->activate();
        ASSERT_EQ(Frame.ImageHistogram->width(), 256);
        Frame.OnRangeChanged = [this](TFrameBitmapEditorHistogram*) { ++Notifications; };
    }
    TFrameBitmapEditorHistogram Frame;
    int Notifications = 0;
};

TEST_F(HistogramFrame, DraggingSelectsAnOrderedRange)
{
    // Slot = Round(X x 255 / 256): 200 -> 199, 50 -> 50 (49.8), 128 -> 128 (127.5 to even).
    Frame.ImageHistogramMouseDown(Qt::LeftButton, 200);
    // A press sets both ends to one slot and notifies once.
    EXPECT_EQ(Frame.RangeLow(), 199);
    EXPECT_EQ(Frame.RangeHigh(), 199);
    EXPECT_EQ(Notifications, 1);
    // Dragging left moves the low end while the slot pressed stays the high end, keeping low <=
    // high.
    Frame.ImageHistogramMouseMove(50);
    EXPECT_EQ(Frame.RangeLow(), 50);
    EXPECT_EQ(Frame.RangeHigh(), 199);
    EXPECT_EQ(Notifications, 2);
    Frame.ImageHistogramMouseUp(Qt::LeftButton, 128);
    EXPECT_EQ(Frame.RangeLow(), 128);
    EXPECT_EQ(Frame.RangeHigh(), 199);
    // Select mode has ended; positions beyond the image clamp.
    Frame.ImageHistogramMouseMove(0);
    EXPECT_EQ(Frame.RangeLow(), 128);
    // X = 400 lies beyond the image and clamps to slot 255.
    Frame.ImageHistogramMouseDown(Qt::LeftButton, 400);
    EXPECT_EQ(Frame.RangeLow(), 255);
    EXPECT_EQ(Frame.RangeHigh(), 255);
}

TEST_F(HistogramFrame, AClickSelectsOneSlotWithOneNotification)
{
    Frame.ImageHistogramMouseDown(Qt::LeftButton, 20);
    // Releasing on the pressed slot leaves the range unchanged, so no second notification follows.
    Frame.ImageHistogramMouseUp(Qt::LeftButton, 20);
    EXPECT_EQ(Frame.RangeLow(), 20);
    EXPECT_EQ(Frame.RangeHigh(), 20);
    EXPECT_EQ(Notifications, 1);
    // The right button selects nothing.
    Frame.ImageHistogramMouseDown(Qt::RightButton, 90);
    EXPECT_EQ(Frame.RangeLow(), 20);
    EXPECT_EQ(Notifications, 1);
}

TEST_F(HistogramFrame, UpdatesNotifyOnceAndOnlyForChanges)
{
    // Setting values the frame already holds raises no notification.
    Frame.SetRangeLow(0);
    Frame.SetScaleLinear(true);
    EXPECT_EQ(Notifications, 0);
    Frame.BeginUpdate();
    Frame.SetRangeLow(3);
    Frame.SetRangeHigh(9);
    Frame.SetScaleLinear(false);
    EXPECT_EQ(Notifications, 0);
    // The three changes made between BeginUpdate and EndUpdate produce a single notification.
    Frame.EndUpdate();
    EXPECT_EQ(Notifications, 1);
    EXPECT_FALSE(Frame.MenuItemScaleLinear->isChecked());
    EXPECT_TRUE(Frame.MenuItemScaleLogarithmic->isChecked());

    // Triggering the menu item changes the scale, checks that item and notifies.
    Frame.MenuItemScaleLinear->trigger();
    EXPECT_TRUE(Frame.ScaleLinear());
    EXPECT_TRUE(Frame.MenuItemScaleLinear->isChecked());
    EXPECT_EQ(Notifications, 2);
}

TEST_F(HistogramFrame, TheImageHandsItsMouseToTheFrame)
{
    auto send = [this](QEvent::Type Type, int X, Qt::MouseButtons Buttons) {
        const QPointF pos(X, 10);
        // The position is in the image's own coordinates; the frame, not the test, turns these
        // events into range changes.
        QMouseEvent event(Type, pos, Frame.ImageHistogram->mapToGlobal(pos), Qt::LeftButton, Buttons, Qt::NoModifier);
        QApplication::sendEvent(Frame.ImageHistogram, &event);
    };
    send(QEvent::MouseButtonPress, 100, Qt::LeftButton);
    send(QEvent::MouseMove, 140, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 160, Qt::NoButton);
    // 100 x 255 / 256 = 99.6, 160 x 255 / 256 = 159.4.
    EXPECT_EQ(Frame.RangeLow(), 100);
    EXPECT_EQ(Frame.RangeHigh(), 159);
    // One notification each for the press, the move (140 gives 139) and the release.
    EXPECT_EQ(Notifications, 3);
}
