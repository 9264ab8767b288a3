/*
 * Checks the bitmap preview widget: its zoom steps and limits, the zoom label, the mouse wheel and
 * middle button, panning with its notices, and the static background painter. Each case builds a
 * TPreviewFixture, which sizes the widget before filling and announcing its buffer. The case then
 * drives the preview through direct calls, button clicks or Qt events delivered synchronously to
 * its image view, and reads back scale, viewport, label and button states. The lowest scale is the
 * fit of the bitmap to the view, capped at 1.
 */
#include "bitmaptools/prompts/koBitmapEditorPreview.h"

#include "shell/koCursorService.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <vector>

namespace preview_test {

// A preview whose view is 342 x 168 pixels inside its 8 px over-size, holding a Width x Height bitmap.
class TPreviewFixture {
public:
    TPreviewFixture(int Width, int Height)
    {
        Preview.resize(358, 198);
        Preview.Buffer().SetSize(Width, Height);
        Preview.Buffer().Clear(0xFF336699);
        Preview.BufferChanged();
    }
    TBitmapEditorPreview Preview;
};

void SendMouse(QWidget* Target, QEvent::Type Type, QPoint Pos, Qt::MouseButton Button, Qt::MouseButtons Buttons)
{
    // The event carries widget and global positions; sendEvent delivers it at once, so the next
    // line sees its effect without an event loop.
    QMouseEvent event(Type, QPointF(Pos), QPointF(Target->mapToGlobal(Pos)), Button, Buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &event);
}

} // namespace preview_test

using namespace preview_test;

TEST(PreviewZoom, StepsAndLimits)
{
    struct TCase {
        int Size;
        float Start;
        bool In;
        std::vector<float> Steps;
    };
    // 2000 px bitmaps fit at 168 / 2000 = 0.084; 20 px bitmaps never zoom below 1.
    const TCase cases[] = {
        {20, 1, true, {2, 3, 4, 5, 6, 7, 8, 9, 10, 10}},
        {2000, 0.3f, true, {0.6f, 1, 2}},
        {2000, 2.5f, false, {2, 1, 0.5f, 0.25f, 0.125f, 0.084f, 0.084f}},
        {20, 1, false, {1}},
    };
    // Zooming in from 1 goes in whole steps and stops at 10. From 0.3 it doubles to 0.6, then goes
    // to 1 and 2. Zooming out from 2.5 goes to 2 and 1, then halves until it clamps at 168 / 2000
    // = 0.084.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Start);
        TPreviewFixture f(c.Size, c.Size);
        f.Preview.SetScale(c.Start);
        ASSERT_FLOAT_EQ(float(f.Preview.Scale()), c.Start);
        for (float expected : c.Steps) {
            if (c.In)
                f.Preview.ZoomIn();
            else
                f.Preview.ZoomOut();
            EXPECT_FLOAT_EQ(float(f.Preview.Scale()), expected);
        }
        // Each run ends on a limit, and a button stays enabled only while its limit is unreached.
        const bool atMax = float(f.Preview.Scale()) == f.Preview.MaxScale();
        const bool atMin = float(f.Preview.Scale()) == f.Preview.MinScale();
        EXPECT_EQ(f.Preview.ButtonZoomIn()->isEnabled(), !atMax);
        EXPECT_EQ(f.Preview.ButtonZoomOut()->isEnabled(), !atMin);
    }
}

TEST(PreviewZoom, LabelTruncatesAndMiddleClickGoesBackToOne)
{
    TPreviewFixture f(2000, 2000);
    // Percentages are truncated: 0.333 shows 33%.
    const std::pair<float, const char*> labels[] = {{0.333f, "33%"}, {0.6f, "60%"}, {2.5f, "250%"}, {1, "100%"}};
    for (const auto& [scale, text] : labels) {
        f.Preview.SetScale(scale);
        EXPECT_EQ(f.Preview.LabelZoom()->text(), QString::fromLatin1(text));
    }
    // The wheel zooms the view under it.
    QWheelEvent up(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    // One notch up (delta 120) from 1 zooms to 2, and one notch down returns to 1; the event is
    // accepted, so it goes no further.
    QCoreApplication::sendEvent(f.Preview.ImageView(), &up);
    EXPECT_FLOAT_EQ(float(f.Preview.Scale()), 2);
    EXPECT_TRUE(up.isAccepted());
    QWheelEvent down(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.Preview.ImageView(), &down);
    EXPECT_FLOAT_EQ(float(f.Preview.Scale()), 1);

    f.Preview.SetScale(4);
    // The middle button returns to 1 from any scale.
    SendMouse(f.Preview.ImageView(), QEvent::MouseButtonPress, {50, 50}, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_FLOAT_EQ(float(f.Preview.Scale()), 1);
    EXPECT_EQ(f.Preview.LabelZoom()->text(), QStringLiteral("100%"));
}

TEST(PreviewZoom, ALargeBitmapKeepsItsScaleAndMayShrinkToTheFit)
{
    TPreviewFixture f(2000, 1000);
    // A large bitmap opens at 1 and is not fitted down on its own.
    EXPECT_FLOAT_EQ(float(f.Preview.Scale()), 1);
    // The fit is the tighter of 342 / 2000 ≈ 0.171 and 168 / 1000 = 0.168.
    EXPECT_FLOAT_EQ(f.Preview.MinScale(), 168.0f / 1000);
    EXPECT_TRUE(f.Preview.ButtonZoomOut()->isEnabled());
    for (int i = 0; i < 5; ++i)
        f.Preview.ButtonZoomOut()->click();
    // Halving reaches 0.25 after two clicks, and the third clamps to 0.168; the extra clicks show
    // that it stays there.
    EXPECT_FLOAT_EQ(float(f.Preview.Scale()), f.Preview.MinScale());
    EXPECT_FALSE(f.Preview.ButtonZoomOut()->isEnabled());

    // The buttons carry the program's glyphs.
    EXPECT_FALSE(f.Preview.ButtonZoomIn()->icon().isNull());
    EXPECT_FALSE(f.Preview.ButtonZoomOut()->icon().isNull());
    EXPECT_TRUE(LoadProgramCursor(QStringLiteral("PREVIEW_HOVER")));
    EXPECT_TRUE(LoadProgramCursor(QStringLiteral("PREVIEW_MOVE")));

    // A small bitmap is fitted up only as far as 1.
    TPreviewFixture small(10, 10);
    // A 10 px bitmap would fit at 16.8, but the scale is capped at 1, and the whole bitmap is in
    // view.
    EXPECT_FLOAT_EQ(float(small.Preview.Scale()), 1);
    EXPECT_FLOAT_EQ(small.Preview.MinScale(), 1);
    EXPECT_EQ(small.Preview.ViewPort(), QRect(0, 0, 10, 10));
}

TEST(PreviewPan, OnePanReportsOneChangeAndKeepsTheGrabbedPointUnderTheMouse)
{
    TPreviewFixture f(2000, 2000);
    int changes = 0, begins = 0, ends = 0;
    f.Preview.OnChanged = [&](TBitmapEditorPreview*) { ++changes; };
    f.Preview.OnBeginPan = [&](TBitmapEditorPreview*) { ++begins; };
    f.Preview.OnEndPan = [&](TBitmapEditorPreview*) { ++ends; };
    const QRect before = f.Preview.ViewPort();
    QWidget* view = f.Preview.ImageView();

    SendMouse(view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(f.Preview.Panning());
    for (int i = 1; i <= 100; ++i)
        SendMouse(view, QEvent::MouseMove, {100 - i, 100 - i / 2}, Qt::NoButton, Qt::LeftButton);
    // Moves send no change notice; the release sends exactly one.
    EXPECT_EQ(changes, 0);
    SendMouse(view, QEvent::MouseButtonRelease, {0, 50}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(f.Preview.Panning());
    // At scale 1 the viewport shifts by the mouse's travel reversed, (100, 50), so the grabbed
    // point stays under the cursor.
    EXPECT_EQ(f.Preview.ViewPort().topLeft() - before.topLeft(), QPoint(100, 50));

    // A handler's own view changes are not reported again.
    f.Preview.OnChanged = [&](TBitmapEditorPreview* Sender) {
        ++changes;
        Sender->SetScale(2);
    };
    f.Preview.ZoomOut();
    // The zoom-out is reported once. The handler's own SetScale(2) is not reported again, and its
    // scale stays.
    EXPECT_EQ(changes, 2);
    EXPECT_FLOAT_EQ(float(f.Preview.Scale()), 2);
}

TEST(PreviewBackground, MatFrameShadowAndCheckerboard)
{
    // shadow starts empty, and the same holder goes to all three calls.
    std::unique_ptr<TBitmap32> shadow;
    TBitmap32 dest(40, 40);
    // A 4 x 4 bitmap: a 4 px mat and the plain strip shadow.
    TBitmapEditorPreview::PaintBackground(dest, QRect(6, 6, 4, 4), QRect(0, 0, 40, 40), shadow);
    // With the bitmap at x 6..9, the mat fills 2..5 and 10..13, and the one-pixel frame sits at 1
    // and 14.
    EXPECT_EQ(dest.Pixel(1, 8), 0xFF7F7F7Fu);  // frame
    EXPECT_EQ(dest.Pixel(14, 8), 0xFF7F7F7Fu); // frame, right
    EXPECT_EQ(dest.Pixel(2, 8), 0xFFFFFFFFu);  // mat
    EXPECT_EQ(dest.Pixel(5, 8), 0xFFFFFFFFu);
    EXPECT_EQ(dest.Pixel(0, 8), 0xFFEBEBEBu);  // background
    // Squares align to the destination, and white where x / 8 + y / 8 is even: (6, 6) and (9, 9)
    // are white, (8, 6) and (6, 8) grey.
    EXPECT_EQ(dest.Pixel(6, 6), 0xFFFFFFFFu);  // squares of 8 on the grid
    EXPECT_EQ(dest.Pixel(8, 6), 0xFFD0D0D0u);
    EXPECT_EQ(dest.Pixel(6, 8), 0xFFD0D0D0u);
    EXPECT_EQ(dest.Pixel(9, 9), 0xFFFFFFFFu);
    EXPECT_NE(dest.Pixel(16, 10), 0xFFEBEBEBu); // shadow strip, right
    EXPECT_NE(dest.Pixel(10, 16), 0xFFEBEBEBu); // and below
    // The strip ends before x 18 and does not reach the rows above or the columns left of the
    // bitmap.
    EXPECT_EQ(dest.Pixel(18, 10), 0xFFEBEBEBu);
    EXPECT_EQ(dest.Pixel(16, 2), 0xFFEBEBEBu);
    EXPECT_EQ(dest.Pixel(2, 16), 0xFFEBEBEBu);

    // Above 16 on-screen pixels the mat is 8 px.
    TBitmap32 wide(60, 40);
    // Width 17 is over 16, so the mat is 8 px: x 2..9 before the bitmap at 10, with the frame at
    // 1.
    TBitmapEditorPreview::PaintBackground(wide, QRect(10, 10, 17, 4), QRect(0, 0, 60, 40), shadow);
    EXPECT_EQ(wide.Pixel(1, 12), 0xFF7F7F7Fu);
    EXPECT_EQ(wide.Pixel(2, 12), 0xFFFFFFFFu);
    EXPECT_EQ(wide.Pixel(9, 12), 0xFFFFFFFFu);

    // The clip limits the board, not the mat.
    TBitmap32 clipped(40, 40);
    TBitmapEditorPreview::PaintBackground(clipped, QRect(6, 6, 4, 4), QRect(0, 0, 8, 40), shadow);
    EXPECT_EQ(clipped.Pixel(6, 8), 0xFFD0D0D0u);
    // (8, 6) lies outside the clip's x range 0..7, so it keeps the mat's white.
    EXPECT_EQ(clipped.Pixel(8, 6), 0xFFFFFFFFu);
}
