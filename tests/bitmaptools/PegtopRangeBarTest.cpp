#include "bitmaptools/prompts/PegtopRangeBar.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace range_bar_test {

void Click(QWidget* Widget, int X)
{
    const QPointF pos(X, 30);
    QMouseEvent press(QEvent::MouseButtonPress, pos, Widget->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, Widget->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(Widget, &release);
}

class RangeBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        Bar.SetMin(0);
        Bar.SetMax(255);
        Bar.SetPositions(100, 150);
        Bar.OnChange = [this](TPegtopTrackBar*) { ++Changes; };
    }
    void Expect(int Low, int High, int ChangeCount)
    {
        EXPECT_EQ(Bar.PositionMin(), Low);
        EXPECT_EQ(Bar.PositionMax(), High);
        EXPECT_EQ(Changes, ChangeCount);
    }
    TPegtopRangeBar Bar;
    int Changes = 0;
};

} // namespace range_bar_test

using namespace range_bar_test;

TEST_F(RangeBar, ThumbsStayOrderedAndWithinTheRange)
{
    Bar.SetPositionMin(120);
    Expect(120, 150, 1);
    // A thumb pushed past the other takes it along.
    Bar.SetPositionMin(170);
    Expect(170, 170, 2);
    Bar.SetPositionMax(20);
    Expect(20, 20, 3);
    Bar.SetPositionMax(300);
    Expect(20, 255, 4);
    Bar.SetPositions(90, -4);
    Expect(0, 90, 5);
    // Nothing moves, nothing fires.
    Bar.SetPositionMin(0);
    Bar.SetPositions(90, 0);
    Expect(0, 90, 5);
}

TEST_F(RangeBar, ConstrainedThumbsKeepTheRangeWidth)
{
    Bar.SetConstrained(true);
    Bar.SetPositionMin(110);
    Expect(110, 160, 1);
    Bar.SetPositionMax(100);
    Expect(50, 100, 2);
    // The range stops at the ends with its width.
    Bar.SetPositionMax(250);
    Bar.SetPositionMin(240);
    Expect(205, 255, 4);
}

TEST_F(RangeBar, CaptionShowsBothPositionsAndResetGoesToTheDefaults)
{
    Bar.SetLabelCaption(QStringLiteral("Threshold: <min> - <max>"));
    EXPECT_EQ(Bar.CaptionText(), QStringLiteral("Threshold: 100 - 150"));
    Bar.SetDefaultPositionMin(0);
    Bar.SetDefaultPositionMax(255);
    Bar.ResetPositions();
    Expect(0, 255, 1);
    EXPECT_EQ(Bar.CaptionText(), QStringLiteral("Threshold: 0 - 255"));
}

// What the user reads is the painted bar: a caption with placeholders paints exactly as the same bar
// whose caption holds the positions as plain text, and not as one with other numbers.
TEST_F(RangeBar, PaintedCaptionShowsThePositions)
{
    const auto paint = [](const QString& Caption) {
        TPegtopRangeBar bar;
        bar.SetMin(0);
        bar.SetMax(255);
        bar.SetPositions(100, 150);
        bar.SetLabelCaption(Caption);
        bar.resize(300, 44);
        return bar.grab().toImage();
    };
    const QImage withPlaceholders = paint(QStringLiteral("Threshold: <min> - <max>"));
    EXPECT_EQ(withPlaceholders, paint(QStringLiteral("Threshold: 100 - 150")));
    EXPECT_NE(withPlaceholders, paint(QStringLiteral("Threshold: 101 - 150")));
}

TEST_F(RangeBar, TheMouseMovesTheNearerThumb)
{
    Bar.resize(300, 44);
    // Left of the track is its minimum, right of it the maximum.
    Click(&Bar, 0);
    EXPECT_EQ(Bar.PositionMin(), 0);
    EXPECT_EQ(Bar.PositionMax(), 150);
    Click(&Bar, 299);
    EXPECT_EQ(Bar.PositionMin(), 0);
    EXPECT_EQ(Bar.PositionMax(), 255);
    // The keys move the thumb pressed last.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&Bar, &key);
    EXPECT_EQ(Bar.PositionMax(), 254);
    EXPECT_EQ(Bar.PositionMin(), 0);
}
