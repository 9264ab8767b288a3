#include "ViewTestTools.h"

#include "platform/Exceptions.h"

#include "pixels/koGraphics32DropShadow.h"

#include <QCursor>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace viewtest;

namespace {

// Sends a wheel turn of Delta eighths of a degree at a view pixel.
void Wheel(QWidget* Viewport, const QPoint& Pos, int Delta)
{
    QWheelEvent event(QPointF(Pos), QPointF(Viewport->mapToGlobal(Pos)), QPoint(), QPoint(0, Delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Viewport, &event);
}

class BitmapEditorView : public ::testing::Test {
protected:
    void Show(int ViewWidth, int ViewHeight, const TBitmap& Image)
    {
        Shown = std::make_unique<TShownEditor>(ViewWidth, ViewHeight, Image);
    }
    TBitmapEditor& Editor() { return *Shown->Editor; }
    TImgView32Ex& View() { return *Shown->View(); }
    std::shared_ptr<TRecordingTool> UseTool()
    {
        auto tool = std::make_shared<TRecordingTool>();
        Editor().SetTool(tool);
        tool->Events.clear();
        return tool;
    }

    std::unique_ptr<TShownEditor> Shown;
};

// --- Rendering ---

TEST_F(BitmapEditorView, CheckerSquaresStayEightViewPixelsAtEveryZoom)
{
    Show(300, 240, TransparentImage(64, 64));
    Editor().SetCheckerColors({0xFF111111, 0xFF222222});
    for (float scale : {0.5f, 1.0f, 3.0f, 8.0f}) {
        Editor().SetMagnification(scale);
        const TBitmap32 buffer = Shown->Render();
        const QRect image = View().GetBitmapRect() & QRect(0, 0, buffer.Width(), buffer.Height());
        // Every whole square inside the image: its corners in one colour, the next square in the other.
        int squares = 0;
        for (int y = (image.top() + 7) / 8 * 8; y + 8 < image.top() + image.height(); y += 8) {
            for (int x = (image.left() + 7) / 8 * 8; x + 8 < image.left() + image.width(); x += 8) {
                const TColor32 expected = ((x / 8 + y / 8) % 2) ? 0xFF222222 : 0xFF111111;
                const TColor32 other = expected == 0xFF111111 ? 0xFF222222 : 0xFF111111;
                ASSERT_EQ(buffer.Pixel(x, y), expected) << scale << " at " << x << "," << y;
                ASSERT_EQ(buffer.Pixel(x + 7, y + 7), expected) << scale;
                ASSERT_EQ(buffer.Pixel(x + 8, y), other) << scale;
                ASSERT_EQ(buffer.Pixel(x, y + 8), other) << scale;
                ++squares;
            }
        }
        EXPECT_GT(squares, 3) << scale;
    }
}

TEST_F(BitmapEditorView, ImageBlocksEndAtExactViewPixels)
{
    Show(200, 200, OpaqueImage(4, 4));
    struct TCase {
        float Scale;
        int Starts[5]; // first view column of image columns 0..3, and the column after the image
    };
    // Hand-computed: column X shows image pixel floor((X - left) / scale).
    const TCase cases[] = {
        {8, {0, 8, 16, 24, 32}},
        {1.5f, {0, 2, 3, 5, 6}},
        {1, {0, 1, 2, 3, 4}},
        {32, {0, 32, 64, 96, 128}},
    };
    for (const TCase& c : cases) {
        Editor().SetMagnification(c.Scale);
        const TBitmap32 buffer = Shown->Render();
        const int left = View().ImageLeft(), top = View().ImageTop();
        const int y = View().BitmapToControlY(2); // a view row of image row 2
        (void)top;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(buffer.Pixel(left + c.Starts[i], y), PixelColor(i, 2)) << c.Scale << " column " << i;
            EXPECT_EQ(buffer.Pixel(left + c.Starts[i + 1] - 1, y), PixelColor(i, 2)) << c.Scale << " column " << i;
        }
        // The backdrop starts right after the image: the white mat around it.
        EXPECT_EQ(buffer.Pixel(left + c.Starts[4], y), 0xFFFFFFFFu) << c.Scale;
        EXPECT_EQ(View().GetBitmapRect().width(), c.Starts[4]) << c.Scale;
    }
}

TEST_F(BitmapEditorView, BackdropHasGreyGroundFramedMatAndShadow)
{
    Show(400, 400, OpaqueImage(64, 64));
    Editor().SetMagnification(1);
    const TBitmap32 buffer = Shown->Render();
    const QRect image = View().GetBitmapRect();
    const int right = image.left() + image.width(), bottom = image.top() + image.height();
    EXPECT_EQ(buffer.Pixel(2, 2), 0xFFEBEBEBu);
    // The mat reaches 9 pixels out; its outermost pixels are the frame.
    EXPECT_EQ(buffer.Pixel(image.left() - 8, image.top() - 8), 0xFFFFFFFFu);
    EXPECT_EQ(buffer.Pixel(image.left() - 9, image.top() - 9), 0xFF7F7F7Fu);
    EXPECT_EQ(buffer.Pixel(right + 8, bottom + 8), 0xFF7F7F7Fu);
    EXPECT_EQ(buffer.Pixel(image.left() - 10, image.top() + 20), 0xFFEBEBEBu);
    // The shadow darkens the ground right of and below the mat, not left of or above it.
    const TColor32 beside = buffer.Pixel(right + 10, image.top() + 32);
    const TColor32 below = buffer.Pixel(image.left() + 32, bottom + 10);
    EXPECT_LT(RedComponent(beside), 0xEB);
    EXPECT_LT(RedComponent(below), 0xEB);
    EXPECT_EQ(buffer.Pixel(right + 40, image.top() + 32), 0xFFEBEBEBu);
}

TEST_F(BitmapEditorView, RenderingAPartDrawsTheSamePixelsAsAWholeRender)
{
    Show(300, 200, OpaqueImage(40, 30));
    Editor().SetMagnification(3);
    Editor().SetGrid(true);
    const TBitmap32 whole = Shown->Render();
    TBitmap32 part(whole.Width(), whole.Height());
    part.Clear(0xFF00FF00);
    const QRect clip(37, 21, 55, 61);
    Editor().RenderView(part, clip);
    for (int y = 0; y < whole.Height(); ++y)
        for (int x = 0; x < whole.Width(); ++x) {
            if (clip.contains(x, y))
                ASSERT_EQ(part.Pixel(x, y), whole.Pixel(x, y)) << x << "," << y;
            else
                ASSERT_EQ(part.Pixel(x, y), 0xFF00FF00u) << x << "," << y;
        }
}

// The composed layers are kept between paints; every change of a layer shows at the next paint.
TEST_F(BitmapEditorView, LayerChangesShowAtTheNextPaint)
{
    Show(200, 200, OpaqueImage(16, 16));
    Editor().SetMagnification(4);
    IBitmapEditorLayer* layer = Editor().GetLayers()->Add();
    layer->SetEnabled(true);
    const QPoint at = View().BitmapToControl(QPoint(3, 3));
    EXPECT_EQ(Shown->Render().Pixel(at.x(), at.y()), PixelColor(3, 3));
    // Drawn inside an editor update.
    Editor().BeginUpdate();
    layer->GetBitmap().SetPixel(3, 3, 0xFF0000FF);
    Editor().Changed(QStringLiteral("Draw"));
    Editor().EndUpdate();
    EXPECT_EQ(Shown->Render().Pixel(at.x(), at.y()), 0xFF0000FFu);
    // A layer shown or hidden on its own.
    layer->SetEnabled(false);
    EXPECT_NE(Shown->Render().Pixel(at.x(), at.y()), 0xFF0000FFu);
    layer->SetEnabled(true);
    EXPECT_EQ(Shown->Render().Pixel(at.x(), at.y()), 0xFF0000FFu);
    layer->SetOpacity(0);
    EXPECT_NE(Shown->Render().Pixel(at.x(), at.y()), 0xFF0000FFu);
}

// One opaque layer over the whole picture is drawn as it is, without a composed copy; it must show as
// the composition would, pixels of every alpha, and it takes the picture's memory from the base image.
TEST_F(BitmapEditorView, OneLayerShowsAsItsComposition)
{
    Show(200, 160, OpaqueImage(24, 20));
    Editor().SetMagnification(5);
    IBitmapEditorLayer* layer = Editor().GetLayers()->Add();
    layer->SetEnabled(true);
    EXPECT_EQ(layer->GetBitmap().Pixel(7, 9), PixelColor(7, 9));
    const TBitmap32& base = Editor().GetImageBitmap();
    for (int y = 0; y < base.Height(); ++y)
        for (int x = 0; x < base.Width(); ++x) ASSERT_EQ(base.Pixel(x, y), 0u) << x << "," << y;
    Editor().BeginUpdate();
    TBitmap32& pixels = layer->GetBitmap();
    // Clear with a colour left in, half transparent, and a row of opaque red.
    for (int x = 0; x < 24; ++x) {
        pixels.SetPixel(x, 2, 0x00FF00FFu);
        pixels.SetPixel(x, 3, 0x8000FF00u);
        pixels.SetPixel(x, 4, 0xFFFF0000u);
    }
    Editor().Changed(QStringLiteral("Draw"));
    Editor().EndUpdate();
    const QImage alone = Shown->Render().ToQImage().copy();
    // A second layer that holds nothing makes the view compose them.
    IBitmapEditorLayer* empty = Editor().GetLayers()->Add();
    empty->SetEnabled(true);
    EXPECT_EQ(Shown->Render().ToQImage(), alone);
    EXPECT_EQ(alone.pixel(View().BitmapToControl(QPoint(5, 4)) + QPoint(2, 2)), 0xFFFF0000u);
}

// Pixels a layer reports by area are composed again there only; the picture must equal a composition
// of everything, also where the change lay outside the part on show at the time.
TEST_F(BitmapEditorView, PixelsReportedByAreaShowAsAfterAWholeComposition)
{
    Show(220, 180, OpaqueImage(48, 40));
    Editor().SetMagnification(3);
    IBitmapEditorLayer* lower = Editor().GetLayers()->Add();
    IBitmapEditorLayer* upper = Editor().GetLayers()->Add();
    lower->SetEnabled(true);
    upper->SetEnabled(true);
    upper->SetOpacity(160);
    for (IBitmapEditorLayer* layer : {lower, upper}) {
        TBitmap32& pixels = layer->GetBitmap();
        for (int y = 0; y < pixels.Height(); ++y)
            for (int x = 0; x < pixels.Width(); ++x)
                pixels.SetPixel(x, y, layer == lower ? PixelColor(x, y) : Color32(x * 5, 0, y * 6, (x + y) * 3));
        pixels.Changed();
    }
    auto whole = [this] {
        Editor().Invalidate();
        return Shown->Render().ToQImage().copy();
    };
    auto draw = [](IBitmapEditorLayer* Layer, const QRect& Area, TColor32 Color) {
        TBitmap32& pixels = Layer->GetBitmap();
        for (int y = Area.top(); y <= Area.bottom(); ++y)
            for (int x = Area.left(); x <= Area.right(); ++x) pixels.SetPixel(x, y, Color);
        pixels.Changed(Area);
    };
    Shown->Render();

    // Two reports before the next paint, on different layers.
    draw(lower, QRect(5, 6, 3, 2), 0xFF112233);
    draw(upper, QRect(20, 4, 1, 9), 0x80FFEE00);
    EXPECT_EQ(Shown->Render().ToQImage(), whole());

    // A change beyond the part on show shows once it is scrolled into view.
    Editor().SetMagnification(1);
    const QPoint at = View().BitmapToControl(QPoint(46, 38));
    const QRgb before = Shown->Render().ToQImage().pixel(at);
    Editor().SetMagnification(8);
    Shown->Render();
    ASSERT_FALSE(View().GetViewportRect().contains(View().BitmapToControl(QPoint(46, 38))));
    draw(upper, QRect(45, 37, 2, 2), 0xFF00FF00);
    Shown->Render();
    Editor().SetMagnification(1);
    const QImage afterScroll = Shown->Render().ToQImage().copy();
    EXPECT_NE(afterScroll.pixel(at), before);
    EXPECT_EQ(afterScroll, whole());
}

// --- Mouse mapping ---

// A click anywhere on the image reaches the tool as the pixel drawn under the mouse, at fractional
// scales too.
TEST_F(BitmapEditorView, ClickReachesTheToolAsThePixelDrawnThere)
{
    Show(320, 240, OpaqueImage(200, 150));
    auto tool = UseTool();
    for (float scale : {1.0f / 3, 2.0f / 3, 1.0f, 1.5f, 8.0f, 32.0f}) {
        Editor().SetMagnification(scale);
        const TBitmap32 buffer = Shown->Render();
        const QRect visible = View().GetBitmapRect() & QRect(0, 0, buffer.Width(), buffer.Height());
        ASSERT_FALSE(visible.isEmpty()) << scale;
        int checked = 0;
        for (int y = visible.top(); y < visible.top() + visible.height(); y += 7) {
            for (int x = visible.left(); x < visible.left() + visible.width(); x += 5) {
                // QTest clicks a widget's middle when given (0, 0).
                if (x == 0 && y == 0) continue;
                tool->Events.clear();
                QTest::mouseClick(Shown->Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
                const TToolEvent* down = tool->Last("MouseDown");
                ASSERT_NE(down, nullptr);
                const TColor32 drawn = buffer.Pixel(x, y);
                ASSERT_EQ(PixelColor(down->Pos.x(), down->Pos.y()), drawn)
                    << "scale " << scale << " at " << x << "," << y << " tool got " << down->Pos.x() << ","
                    << down->Pos.y();
                ++checked;
            }
        }
        EXPECT_GT(checked, 20) << scale;
    }
}

// A snapping tool gets the nearest pixel corner: at scale 8 a click 3 view pixels into a pixel stays
// on it, 4 or more goes to the next corner.
TEST_F(BitmapEditorView, SnappingToolGetsTheNearestPixelCorner)
{
    Show(300, 300, OpaqueImage(16, 16));
    auto tool = UseTool();
    tool->SnapToGrid = true;
    Editor().SetMagnification(8);
    const QPoint start = View().BitmapToControl(QPoint(5, 6));
    for (int into : {0, 3, 4, 7}) {
        tool->Events.clear();
        QTest::mouseClick(Shown->Viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(into, into));
        const TToolEvent* down = tool->Last("MouseDown");
        ASSERT_NE(down, nullptr);
        const QPoint expected = into < 4 ? QPoint(5, 6) : QPoint(6, 7);
        EXPECT_EQ(down->Pos, expected) << "offset " << into;
    }
}

// --- Input routing ---

TEST_F(BitmapEditorView, PressDragReleaseDriveOneOperation)
{
    Show(300, 300, OpaqueImage(32, 32));
    auto tool = UseTool();
    Editor().SetMagnification(4);
    const QPoint a = View().BitmapToControl(QPoint(2, 3)), b = View().BitmapToControl(QPoint(9, 3));
    QTest::mousePress(Shown->Viewport(), Qt::LeftButton, Qt::NoModifier, a);
    EXPECT_TRUE(Editor().ActiveTool());
    QTest::mouseMove(Shown->Viewport(), a + QPoint(1, 0)); // the same image pixel: nothing to tell
    QTest::mouseMove(Shown->Viewport(), b);
    QTest::mouseRelease(Shown->Viewport(), Qt::LeftButton, Qt::NoModifier, b);
    EXPECT_FALSE(Editor().ActiveTool());
    std::vector<QString> kinds;
    for (const auto& e : tool->Events)
        if (e.Kind != "MouseMove" || !kinds.empty()) kinds.push_back(e.Kind);
    const std::vector<QString> expected{"MouseDown", "BeginOperation", "BeginAction", "MouseMove",
                                        "ContinueAction", "MouseUp", "EndAction", "EndOperation"};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(tool->Last("BeginAction")->Pos, QPoint(2, 3));
    EXPECT_EQ(tool->Last("ContinueAction")->Pos, QPoint(9, 3));
}

TEST_F(BitmapEditorView, ToolCancellingInADragEndsTheOperation)
{
    Show(300, 300, OpaqueImage(32, 32));
    auto tool = UseTool();
    tool->ContinueAnswer = tarCancel;
    Editor().SetMagnification(4);
    const QPoint a = View().BitmapToControl(QPoint(2, 3));
    QTest::mousePress(Shown->Viewport(), Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(Shown->Viewport(), a + QPoint(8, 0));
    EXPECT_FALSE(Editor().ActiveTool());
    EXPECT_EQ(tool->Count("EndOperation"), 1);
    // The release still reaches the tool, but no operation is left to end.
    QTest::mouseRelease(Shown->Viewport(), Qt::LeftButton, Qt::NoModifier, a + QPoint(8, 0));
    EXPECT_EQ(tool->Count("MouseUp"), 1);
    EXPECT_EQ(tool->Count("EndAction"), 0);
}

// A stroke whose commit is refused (the item cannot take the picture and says why) still ends its
// operation: the next stroke begins an operation of its own instead of ending an update never begun.
TEST_F(BitmapEditorView, AStrokeWhoseCommitIsRefusedEndsAndTheNextStrokeWorks)
{
    // Changes the picture as it begins, as a pen does.
    class TChangingTool : public TRecordingTool {
    public:
        TBitmapEditor* Editor = nullptr;
        void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override
        {
            TRecordingTool::BeginAction(Buffer, Shift, Pos, State);
            Editor->Changed(QStringLiteral("Draw"));
        }
    };
    Show(300, 300, OpaqueImage(32, 32));
    auto tool = std::make_shared<TChangingTool>();
    tool->Editor = &Editor();
    Editor().SetTool(tool);
    Editor().SetMagnification(4);
    int commits = 0;
    Editor().OnChanged = [&commits](TBitmapEditor*) {
        if (++commits == 1) throw Exception(QStringLiteral("Invalid image size"));
    };
    QStringList shown;
    const TApplicationExceptionHandler previous = SetApplicationExceptionHandler([&shown](std::exception_ptr Error) {
        try {
            std::rethrow_exception(Error);
        } catch (const Exception& E) {
            shown << QStringLiteral("%1: %2").arg(QString::fromLatin1(E.ClassName()), E.Message());
        }
    });
    for (int stroke = 0; stroke < 2; ++stroke) {
        SCOPED_TRACE(stroke);
        tool->Events.clear();
        const QPoint a = View().BitmapToControl(QPoint(2, 3 + stroke)), b = View().BitmapToControl(QPoint(9, 3 + stroke));
        QTest::mousePress(Shown->Viewport(), Qt::LeftButton, Qt::NoModifier, a);
        QTest::mouseMove(Shown->Viewport(), b);
        QTest::mouseRelease(Shown->Viewport(), Qt::LeftButton, Qt::NoModifier, b);
        EXPECT_FALSE(Editor().ActiveTool());
        EXPECT_EQ(tool->Count("BeginOperation"), 1);
        EXPECT_EQ(tool->Count("EndOperation"), 1);
    }
    SetApplicationExceptionHandler(previous);
    EXPECT_EQ(commits, 2);
    // The refusal is told once, and nothing else goes wrong.
    EXPECT_EQ(shown.join(QStringLiteral(" | ")).toStdString(), "Exception: Invalid image size");
}

TEST_F(BitmapEditorView, ShiftPressedDuringADragReachesTheToolAtOnce)
{
    Show(300, 300, OpaqueImage(32, 32));
    auto tool = UseTool();
    Editor().SetMagnification(4);
    const QPoint a = View().BitmapToControl(QPoint(2, 3)), b = View().BitmapToControl(QPoint(6, 3));
    QTest::mousePress(Shown->Viewport(), Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(Shown->Viewport(), b);
    QCursor::setPos(Shown->Viewport()->mapToGlobal(b));
    tool->Events.clear();
    QTest::keyPress(&View(), Qt::Key_Shift);
    ASSERT_EQ(tool->Count("KeyDown"), 1);
    const TToolEvent* step = tool->Last("ContinueAction");
    ASSERT_NE(step, nullptr) << "the modifier did not reach the drag before the mouse moved";
    EXPECT_TRUE(step->Shift.Contains(ssShift));
    EXPECT_EQ(step->Pos, QPoint(6, 3));
    tool->Events.clear();
    QTest::keyRelease(&View(), Qt::Key_Shift);
    ASSERT_NE(tool->Last("ContinueAction"), nullptr);
    EXPECT_FALSE(tool->Last("ContinueAction")->Shift.Contains(ssShift));
    QTest::mouseRelease(Shown->Viewport(), Qt::LeftButton, Qt::NoModifier, b);
}

// A key pressed on the canvas after a click reaches the tool by its virtual-key code, as the tools of a
// module's own program take it: the keypad's digits and operators by their own codes, the others by the
// main keys', modifiers pressed alone by theirs.
TEST_F(BitmapEditorView, KeysReachTheToolByTheirVirtualKeyCodes)
{
    Show(300, 300, OpaqueImage(32, 32));
    auto tool = UseTool();
    QApplication::setActiveWindow(Shown->Editor.get());
    const QPoint at = View().BitmapToControl(QPoint(4, 4));
    QTest::mouseClick(Shown->Viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus == &View() || focus == &Editor()) << "the click left the focus elsewhere";
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        uint16_t Code;
    } cases[] = {
        {Qt::Key_5, Qt::NoModifier, '5'},
        {Qt::Key_5, Qt::KeypadModifier, 0x65},
        {Qt::Key_Minus, Qt::NoModifier, 0xBD},
        {Qt::Key_Minus, Qt::KeypadModifier, 0x6D},
        {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
        {Qt::Key_Plus, Qt::ShiftModifier, 0xBB},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 0x6A},
        {Qt::Key_Enter, Qt::KeypadModifier, 0x0D},
        {Qt::Key_Semicolon, Qt::NoModifier, 0xBA},
        {Qt::Key_BracketLeft, Qt::NoModifier, 0xDB},
        {Qt::Key_Tab, Qt::NoModifier, 0x09},
        {Qt::Key_Backtab, Qt::ShiftModifier, 0x09},
        {Qt::Key_Escape, Qt::NoModifier, 0x1B},
        {Qt::Key_Print, Qt::NoModifier, 0x2C},
        {Qt::Key_Control, Qt::ControlModifier, 0x11},
        {Qt::Key_Alt, Qt::AltModifier, 0x12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Key << " " << c.Modifiers);
        tool->Events.clear();
        QTest::keyClick(QApplication::focusWidget(), c.Key, c.Modifiers);
        // The modifiers go down before the key and up after it.
        const TToolEvent* down = tool->Last("KeyDown");
        const auto up = std::find_if(tool->Events.begin(), tool->Events.end(), [](const TToolEvent& e) { return e.Kind == "KeyUp"; });
        ASSERT_TRUE(down && up != tool->Events.end());
        EXPECT_EQ(down->Key, c.Code);
        EXPECT_EQ(up->Key, c.Code);
    }
}

TEST_F(BitmapEditorView, MiddleButtonReturnsToFitMode)
{
    Show(300, 300, OpaqueImage(32, 32));
    auto tool = UseTool();
    Editor().SetMagnification(4);
    QTest::mouseClick(Shown->Viewport(), Qt::MiddleButton, Qt::NoModifier, QPoint(150, 150));
    EXPECT_LT(Editor().GetMagnification(), 0);
    EXPECT_EQ(tool->Count("BeginAction"), 0);
}

// --- Zoom ---

TEST_F(BitmapEditorView, StepsToMaginificationFollowsTheStepTable)
{
    Show(400, 400, OpaqueImage(32, 32));
    struct TCase {
        float From;
        int Steps;
        float Expected;
    };
    const TCase cases[] = {
        {128, 1, 128}, {0.1f, -1, 0.1f}, {1, 3, 8},   {1, -5, 0.1f}, {1, 1, 2},
        {1, -1, 0.5f}, {1.5f, 1, 2},     {1.5f, -1, 1}, {1, 20, 128}, {1, 0, 0},
    };
    for (const TCase& c : cases) {
        Editor().SetMagnification(c.From);
        EXPECT_FLOAT_EQ(Editor().StepsToMaginification(c.Steps), c.Expected) << c.From << " by " << c.Steps;
    }
}

TEST_F(BitmapEditorView, OneStepFromFitModeGoesToTheNextTableEntry)
{
    // 64 + 2 x 6 image pixels in 50 view pixels: the fit scale lies between 0.5 and 1.
    Show(50, 50, OpaqueImage(64, 64));
    Editor().SetMagnification(0);
    const float fit = Editor().GetMagnification();
    ASSERT_LT(fit, -0.5f);
    ASSERT_GT(fit, -1.0f);
    EXPECT_FLOAT_EQ(Editor().StepsToMaginification(1), 1);
    EXPECT_FLOAT_EQ(Editor().StepsToMaginification(-1), 0.5f);
}

TEST_F(BitmapEditorView, SetMagnificationKeepsToTheLimitsAndZeroFits)
{
    Show(300, 200, OpaqueImage(64, 64));
    Editor().SetMagnification(200);
    EXPECT_FLOAT_EQ(Editor().GetMagnification(), 128);
    Editor().SetMagnification(0.01f);
    EXPECT_FLOAT_EQ(Editor().GetMagnification(), 0.1f);
    Editor().SetMagnification(0);
    ASSERT_LT(Editor().GetMagnification(), 0);
    // Fit: the image and its margin of 6 fill the smaller side.
    EXPECT_FLOAT_EQ(-Editor().GetMagnification(), 200.0f / (64 + 12));
    const QRect image = View().GetBitmapRect();
    EXPECT_NEAR(image.left() + image.width() / 2.0, 150, 1);
    EXPECT_NEAR(image.top() + image.height() / 2.0, 100, 1);
}

TEST_F(BitmapEditorView, ResizingWhileZoomedReturnsToFitMode)
{
    Show(300, 200, OpaqueImage(64, 64));
    Editor().resize(310, 210); // the first fit while shown
    Editor().SetMagnification(4);
    Editor().resize(320, 220);
    EXPECT_FLOAT_EQ(-Editor().GetMagnification(), 220.0f / 76);
    // In fit mode, later resizes wait for the debounce before they fit again.
    Editor().resize(400, 400);
    EXPECT_FLOAT_EQ(-Editor().GetMagnification(), 220.0f / 76);
    Editor().ResizeTimerTimer();
    EXPECT_FLOAT_EQ(-Editor().GetMagnification(), 400.0f / 76);
}

// The animation's frames with a clock that moves only when the editor waits.
class BitmapEditorZoomAnimation : public BitmapEditorView {
protected:
    void SetUp() override
    {
        Show(300, 300, OpaqueImage(64, 64));
        Editor().resize(310, 310); // the first fit while shown: later zooms may animate
        Editor().SetAnimateZoom(true);
        Editor().SetZoomClock({[this] { return Now; },
                               [this](uint32_t Ms) {
                                   Now += Ms;
                                   Frames.push_back(Editor().GetMagnification());
                               }});
    }
    uint32_t Now = 1000;
    std::vector<float> Frames;
};

TEST_F(BitmapEditorZoomAnimation, ZoomFromTwoToFourShowsIntermediateScales)
{
    Editor().Zoom(2.0f, QPoint(32, 32));
    Frames.clear();
    Editor().Zoom(4.0f, QPoint(32, 32));
    ASSERT_GE(Frames.size(), 2u);
    for (size_t i = 0; i < Frames.size(); ++i) {
        EXPECT_GT(Frames[i], 2.0f);
        EXPECT_LT(Frames[i], 4.0f);
        if (i > 0) {
            EXPECT_GT(Frames[i], Frames[i - 1]);
        }
    }
    // The first frame already moves: 5 ms of a 300 ms ease-out from 2 to 4.
    EXPECT_NEAR(Frames.front(), 2.06611, 1e-4);
    EXPECT_FLOAT_EQ(Editor().GetMagnification(), 4);
}

TEST_F(BitmapEditorZoomAnimation, ZoomFromOneToTwoJumpsAtOnce)
{
    Editor().Zoom(1.0f, QPoint(32, 32));
    Frames.clear();
    Editor().Zoom(2.0f, QPoint(32, 32));
    EXPECT_TRUE(Frames.empty()) << "the first eased step (about 0.033) is below 0.05";
    EXPECT_FLOAT_EQ(Editor().GetMagnification(), 2);
}

TEST_F(BitmapEditorView, WheelZoomKeepsTheImagePointUnderTheMouse)
{
    Show(400, 300, OpaqueImage(256, 256));
    Editor().SetMagnification(4);
    for (const QPoint mouse : {QPoint(123, 77), QPoint(301, 222)}) {
        const QPoint before = View().ControlToBitmap(mouse);
        const float scale = Editor().GetMagnification();
        Wheel(Shown->Viewport(), mouse, 120);
        ASSERT_FLOAT_EQ(Editor().GetMagnification(), scale * 2);
        EXPECT_EQ(View().ControlToBitmap(mouse), before) << mouse.x() << "," << mouse.y();
        Wheel(Shown->Viewport(), mouse, -120);
        ASSERT_FLOAT_EQ(Editor().GetMagnification(), scale);
        EXPECT_EQ(View().ControlToBitmap(mouse), before);
    }
}

// Fine wheels send small deltas: they add up to a notch and never throw the view back to fit mode.
TEST_F(BitmapEditorView, SmallWheelDeltasAddUpToWholeNotches)
{
    Show(400, 300, OpaqueImage(64, 64));
    Editor().SetMagnification(2);
    const QPoint mouse(200, 150);
    Wheel(Shown->Viewport(), mouse, 60);
    EXPECT_FLOAT_EQ(Editor().GetMagnification(), 2);
    Wheel(Shown->Viewport(), mouse, 40);
    EXPECT_FLOAT_EQ(Editor().GetMagnification(), 2);
    Wheel(Shown->Viewport(), mouse, 20);
    EXPECT_FLOAT_EQ(Editor().GetMagnification(), 4);
    Wheel(Shown->Viewport(), mouse, -360);
    EXPECT_FLOAT_EQ(Editor().GetMagnification(), 0.5f);
}

// --- Cursors ---

TEST_F(BitmapEditorView, VectorCursorShowsOnlyWhileActiveAndTheMouseIsOver)
{
    Show(200, 200, OpaqueImage(16, 16));
    Editor().SetMagnification(4);
    const TArrayOfFixedPoint square{FixedPoint(-2, -2), FixedPoint(2, -2), FixedPoint(2, 2), FixedPoint(-2, 2)};
    Editor().SetToolVectorCursor(square, 0, 0, 0xFFFF0000, {0xFF000000, 0xFFFFFFFF});
    TCursorLayer* cursor = Editor().CursorLayer();
    ASSERT_NE(cursor, nullptr);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&Editor(), &leave);
    EXPECT_FALSE(cursor->Visible());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&Editor(), &enter);
    EXPECT_TRUE(cursor->Visible());
    EXPECT_TRUE(cursor->TimerActive());
    Editor().SetCursorActive(false);
    EXPECT_FALSE(cursor->Visible());
    EXPECT_FALSE(cursor->TimerActive());
    Editor().SetCursorActive(true);
    EXPECT_TRUE(cursor->Visible());
    QCoreApplication::sendEvent(&Editor(), &leave);
    EXPECT_FALSE(cursor->Visible());
}

TEST_F(BitmapEditorView, DebugShowsRendererFiguresInAToolWindow)
{
    Show(200, 200, OpaqueImage(16, 16));
    const auto debugWindow = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QStringLiteral("Layer renderer")) return w;
        return static_cast<QWidget*>(nullptr);
    };
    Editor().SetDebug(true);
    Shown->Render();
    QWidget* window = debugWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QLabel* label = window->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Frames: 1\nTicks: "))) << label->text().toStdString();
    EXPECT_TRUE(label->text().endsWith(QStringLiteral(" FPS")));
    Editor().SetDebug(false);
    EXPECT_EQ(debugWindow(), nullptr);
}

TEST(BitmapEditorDropShadow, SmallRectanglesGetAPlainStrip)
{
    TBitmap32 dest(40, 40);
    dest.Clear(0xFFFFFFFF);
    std::unique_ptr<TBitmap32> cache;
    DrawDropShadow(cache, dest, QRect(5, 5, 10, 10), 200, 0xFF000000, 2);
    EXPECT_FALSE(cache) << "the strip needs no shadow picture";
    // Right strip: columns 15..17 from row 7 to row 17; bottom strip: rows 15..17 from column 7 to 14.
    EXPECT_EQ(dest.Pixel(15, 7), 0xFF000000u);
    EXPECT_EQ(dest.Pixel(17, 17), 0xFF000000u);
    EXPECT_EQ(dest.Pixel(18, 10), 0xFFFFFFFFu);
    EXPECT_EQ(dest.Pixel(15, 6), 0xFFFFFFFFu);
    EXPECT_EQ(dest.Pixel(7, 16), 0xFF000000u);
    EXPECT_EQ(dest.Pixel(6, 16), 0xFFFFFFFFu);
}

TEST(BitmapEditorDropShadow, LargeRectanglesFadeOutwardsAndTheCacheIsMadeOnce)
{
    TBitmap32 dest(200, 200);
    dest.Clear(0xFFFFFFFF);
    std::unique_ptr<TBitmap32> cache;
    const QRect rect(10, 10, 100, 80);
    DrawDropShadow(cache, dest, rect, 255, 0, 2);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->Width(), 64);
    const TBitmap32 first = dest;
    // Right of the rectangle, half way down: darkest next to it, white 16 pixels out.
    const int y = 50;
    EXPECT_LT(RedComponent(dest.Pixel(110, y)), 60);
    EXPECT_LT(RedComponent(dest.Pixel(110, y)), RedComponent(dest.Pixel(118, y)));
    EXPECT_LT(RedComponent(dest.Pixel(118, y)), RedComponent(dest.Pixel(125, y)));
    EXPECT_EQ(dest.Pixel(126, y), 0xFFFFFFFFu);
    EXPECT_EQ(dest.Pixel(5, y), 0xFFFFFFFFu);
    // A second draw with the cache draws the same shadow again.
    dest.Clear(0xFFFFFFFF);
    DrawDropShadow(cache, dest, rect, 255, 0, 2);
    for (int yy = 0; yy < 200; ++yy)
        for (int xx = 0; xx < 200; ++xx) ASSERT_EQ(dest.Pixel(xx, yy), first.Pixel(xx, yy));
}

} // namespace
