// The opacity picker: its label text, which changes report back, the five step cells, the track bar
// and its fading background, the label drag, and the switching between its three forms.
#include "bitmapeditor/koBitmapEditorAlphaPanel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture that shows a 200 × 30 frame and appends every value OnChange reports to Reported,
// checking that the sender is the frame itself, so an empty Reported means no change was reported.
class AlphaPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        Frame = std::make_unique<TFrameColorAlpha>();
        Frame->resize(200, 30);
        Frame->show();
        Frame->OnChange = [this](TFrameColorAlpha* Sender) {
            EXPECT_EQ(Sender, Frame.get());
            Reported.push_back(Sender->Value());
        };
    }
    // Sends a synthetic enter event at local (1, 1), so the widget sees the pointer arrive without
    // the real cursor moving.
    void Enter(QWidget* Widget)
    {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), Widget->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(Widget, &enter);
    }
    // Sends a bare Leave event, which is what drives the frame back from the strip or track bar to
    // its label.
    void Leave(QWidget* Widget)
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(Widget, &leave);
    }
    void ShowSteps()
    {
        // A Ctrl-click on the image label opens the five-cell strip; processing events afterwards
        // lets the layout give ImageAlpha its real width before the cells are measured.
        QTest::mouseClick(Frame->ImageLabelAlpha, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
        QApplication::processEvents();
        ASSERT_EQ(Frame->AlphaMode(), amSteps);
    }

    std::unique_ptr<TFrameColorAlpha> Frame;
    std::vector<int> Reported;
};

} // namespace

// The expected percentages fit value / 256 with one decimal (254 gives 99.2, 128 gives 50.0, 64
// gives 25.0), while 255 shows 100.0 rather than 99.6.
TEST(AlphaPanelText, TwoHundredFiftyFiveCountsAsAWhole)
{
    const std::pair<int, const char*> table[] = {
        {255, "Alpha: 255 (100.0%)"}, {0, "Alpha: 0 (0.0%)"}, {128, "Alpha: 128 (50.0%)"},
        {64, "Alpha: 64 (25.0%)"},    {254, "Alpha: 254 (99.2%)"},
    };
    for (const auto& [value, text] : table) EXPECT_EQ(TFrameColorAlpha::AlphaText(value), QString::fromLatin1(text));
}

// The corner pixels pin down 8-pixel squares: (7, 7) still matches (0, 0), and (8, 0) and (0, 8)
// share the other colour.
TEST(AlphaPanelPattern, TheCarriedCheckerTileIsTwoByTwoSquares)
{
    const QImage pattern = AlphaCheckerPattern();
    ASSERT_EQ(pattern.size(), QSize(16, 16));
    EXPECT_EQ(pattern.pixel(0, 0), pattern.pixel(15, 15));
    EXPECT_EQ(pattern.pixel(8, 0), pattern.pixel(0, 8));
    EXPECT_NE(pattern.pixel(0, 0), pattern.pixel(8, 0));
    EXPECT_EQ(pattern.pixel(7, 7), pattern.pixel(0, 0));
}

// Setting the value and colour from code must update the label, the track bar position, its
// caption and its background, yet report nothing.
TEST_F(AlphaPanel, CodeSetsValueAndColourWithoutReportingBack)
{
    EXPECT_EQ(Frame->Value(), 0);
    EXPECT_EQ(Frame->LabelAlpha->text(), QStringLiteral("Alpha: 0 (0.0%)"));
    Frame->SetValue(128);
    Frame->SetColor(RGBColor(255, 0, 0));
    EXPECT_EQ(Frame->LabelAlpha->text(), QStringLiteral("Alpha: 128 (50.0%)"));
    EXPECT_EQ(Frame->TrackBarAlpha->Position(), 128);
    EXPECT_EQ(Frame->TrackBarAlpha->LabelCaption(), Frame->LabelAlpha->text());
    EXPECT_EQ(Frame->TrackBarAlpha->BackgroundColor(), RGBColor(255, 0, 0));
    EXPECT_TRUE(Reported.empty());
}

// Each cell is width / 5 wide. The clicks land in the last cell (255), the third (128), the first
// (0) and at x = cell, the first pixel of the second cell (64). The order is not monotonic, so
// every click changes the value and is reported.
TEST_F(AlphaPanel, StepCellsPickZeroToFullAndReport)
{
    ShowSteps();
    const int width = Frame->ImageAlpha->width();
    ASSERT_GE(width, 5);
    const int cell = width / 5;
    QTest::mouseClick(Frame->ImageAlpha, Qt::LeftButton, {}, QPoint(width - 1, 5));
    QTest::mouseClick(Frame->ImageAlpha, Qt::LeftButton, {}, QPoint(2 * cell + 1, 5));
    QTest::mouseClick(Frame->ImageAlpha, Qt::LeftButton, {}, QPoint(1, 5));
    QTest::mouseClick(Frame->ImageAlpha, Qt::LeftButton, {}, QPoint(cell, 5));
    EXPECT_EQ(Reported, (std::vector<int>{255, 128, 0, 64}));
    EXPECT_EQ(Frame->Value(), 64);
}

// With a 4-pixel strip, width / 5 is 0, so no cell can be hit; the click must neither report nor
// move the value off 0.
TEST_F(AlphaPanel, AStripNarrowerThanItsCellsPicksNothing)
{
    ShowSteps();
    Frame->ImageAlpha->setFixedWidth(4);
    QApplication::processEvents();
    ASSERT_LT(Frame->ImageAlpha->width(), 5);
    QTest::mouseClick(Frame->ImageAlpha, Qt::LeftButton, {}, QPoint(3, 5));
    EXPECT_TRUE(Reported.empty());
    EXPECT_EQ(Frame->Value(), 0);
}

TEST_F(AlphaPanel, TheTrackBarAndTheLabelDragReport)
{
    // A plain click on the image label, without Ctrl, opens the track bar rather than the strip.
    QTest::mouseClick(Frame->ImageLabelAlpha, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(Frame->AlphaMode(), amTrackbar);
    EXPECT_TRUE(Frame->TrackBarAlpha->isVisible());
    QTest::mousePress(Frame->TrackBarAlpha, Qt::LeftButton, {}, QPoint(Frame->TrackBarAlpha->width() - 1, 10));
    QTest::mouseRelease(Frame->TrackBarAlpha, Qt::LeftButton, {}, QPoint(Frame->TrackBarAlpha->width() - 1, 10));
    EXPECT_EQ(Reported, (std::vector<int>{255}));
    EXPECT_EQ(Frame->LabelAlpha->text(), QStringLiteral("Alpha: 255 (100.0%)"));

    // Leaving the track bar brings the label back; dragging the label 10 px left lowers by 10.
    Leave(Frame->TrackBarAlpha);
    ASSERT_EQ(Frame->AlphaMode(), amLabel);
    QTest::mousePress(Frame->LabelAlpha, Qt::LeftButton, {}, QPoint(50, 5));
    QTest::mouseMove(Frame->LabelAlpha, QPoint(40, 5));
    QTest::mouseMove(Frame->LabelAlpha, QPoint(500, 5));
    QTest::mouseRelease(Frame->LabelAlpha, Qt::LeftButton, {}, QPoint(500, 5));
    // The second move lands 460 px right of the 40 px point, far past the top of the range, so the
    // value stops at 255 and is reported once more.
    EXPECT_EQ(Reported, (std::vector<int>{255, 245, 255}));
}

TEST_F(AlphaPanel, TrackBackgroundFadesTheColourInOverTheChecker)
{
    // A standalone bar 256 px wide with a maximum of 255 gives one column per alpha value. A solid
    // pattern makes column 0 equal the pattern and column 255 equal the colour, and the 0xFFFFFF
    // masks compare RGB only.
    TAlphaTrackBar bar;
    bar.SetMax(255);
    bar.SetLabelOptions({});
    bar.resize(256, 20);
    QImage pattern(2, 2, QImage::Format_RGB32);
    pattern.fill(qRgb(10, 20, 30));
    bar.SetBackgroundPattern(pattern);
    bar.SetBackgroundColor(RGBColor(250, 0, 0));
    const QImage& background = bar.Background();
    ASSERT_EQ(background.width(), 256);
    EXPECT_EQ(background.pixel(0, 5) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF);
    EXPECT_EQ(background.pixel(255, 5) & 0xFFFFFF, qRgb(250, 0, 0) & 0xFFFFFF);
    // Red never falls as the bands go right.
    for (int x = 1; x < 256; ++x) EXPECT_GE(qRed(background.pixel(x, 5)), qRed(background.pixel(x - 1, 5))) << x;
    // A new colour rebuilds it.
    bar.SetBackgroundColor(RGBColor(0, 0, 250));
    EXPECT_EQ(bar.Background().pixel(255, 5) & 0xFFFFFF, qRgb(0, 0, 250) & 0xFFFFFF);
}

// Ctrl is ignored until an enter event marks the pointer as over the frame. Pressing it shows the
// strip and releasing it shows the track bar. Once the strip is no longer an enabled form,
// pressing Ctrl leaves the label in place. None of these switches reports a value.
TEST_F(AlphaPanel, CtrlSwitchesStripAndTrackBarOnlyOverTheFrameAndOnlyToEnabledForms)
{
    QTest::keyPress(Frame.get(), Qt::Key_Control);
    EXPECT_EQ(Frame->AlphaMode(), amLabel); // the pointer is elsewhere
    Enter(Frame.get());
    QTest::keyPress(Frame.get(), Qt::Key_Control);
    EXPECT_EQ(Frame->AlphaMode(), amSteps);
    EXPECT_TRUE(Frame->PanelSteps->isVisible());
    EXPECT_FALSE(Frame->PanelLabelAlpha->isVisible());
    QTest::keyRelease(Frame.get(), Qt::Key_Control);
    EXPECT_EQ(Frame->AlphaMode(), amTrackbar);
    Leave(Frame->TrackBarAlpha);
    EXPECT_EQ(Frame->AlphaMode(), amLabel);

    Frame->SetEnabledAlphaModes({amLabel, amTrackbar});
    QTest::keyPress(Frame.get(), Qt::Key_Control);
    EXPECT_EQ(Frame->AlphaMode(), amLabel);
    EXPECT_TRUE(Reported.empty());
}

// Creating and destroying a second frame must not stop this frame from reacting to Ctrl.
TEST_F(AlphaPanel, AnotherFrameGoingAwayLeavesCtrlWorkingHere)
{
    {
        TFrameColorAlpha second;
        second.show();
    }
    Enter(Frame.get());
    QTest::keyPress(Frame.get(), Qt::Key_Control);
    EXPECT_EQ(Frame->AlphaMode(), amSteps);
}

// Leaving the strip must restore the label panel and hide the steps panel, not merely change the
// mode value.
TEST_F(AlphaPanel, LeavingTheStripBringsBackTheLabel)
{
    ShowSteps();
    Enter(Frame->ImageAlpha);
    Leave(Frame->ImageAlpha);
    EXPECT_EQ(Frame->AlphaMode(), amLabel);
    EXPECT_TRUE(Frame->PanelLabelAlpha->isVisible());
    EXPECT_FALSE(Frame->PanelSteps->isVisible());
}
