/*
 * Tests the blur, drop shadow and emboss actions by driving them in two ways. TAnswered fills
 * prompt rows and accepts or cancels them. TDriven and TZoomedPreview instead run the real prompt
 * and press its buttons from a zero-delay timer. The fixture paints a 16x12 picture: an opaque
 * yellow block over a translucent blue background whose alpha rises by column. It keeps that
 * picture as Before and counts commit notifications. Results are checked against direct calls to
 * the blur routines, either pixel for pixel or within a small tolerance.
 */
#include "bitmaptools/actions/koBitmapEditorActionBlur.h"
#include "bitmaptools/actions/koBitmapEditorActionEmboss.h"
#include "bitmaptools/prompts/koBitmapEditorPromptColor.h"
#include "pixels/koGraphics32Blur.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "bitmaptools/prompts/PegtopTrackBar.h"
#include "bitmaptools/prompts/koBitmapEditorPreview.h"

#include "ActionTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace blur_action_test {

using action_test::SolidBitmap;
using action_test::TAnswered;
using action_test::TKinds;

// Runs the real prompt: once it shows, the preview is switched on and computed, then OK is pressed.
template <class TAction>
class TDriven : public TAction {
public:
    using TAction::TAction;
    // Set when any pixel of the finished preview differs from the dialog's source buffer. It stays
    // false if there is no source buffer.
    bool PreviewChanged = false;
    bool ShowPrompt(TBitmap32& Buffer) override
    {
        TFormPromptValueTrackbar* dialog = this->Dialog();
        // The zero-delay timer queues these steps to run once the base ShowPrompt below has the
        // dialog up and its event loop turning.
        QTimer::singleShot(0, dialog, [this, dialog] {
            dialog->CheckBoxPreview()->click();
            // FlushChange pushes the pending setting at once, and the loop waits out any
            // computation, so the comparison sees a finished preview.
            dialog->FlushChange();
            while (dialog->PreviewComputing()) dialog->WaitForPreview();
            const TBitmap32* source = dialog->SourceBuffer();
            const TBitmap32& preview = dialog->Preview()->Buffer();
            // Walks Width * Height pixels of the source, so the preview buffer is taken to be at
            // least that large.
            for (int i = 0; source && i < source->Width() * source->Height(); ++i)
                PreviewChanged = PreviewChanged || preview.Bits()[i] != source->Bits()[i];
            dialog->ButtonOK()->click();
        });
        // The qualified call goes straight to the prompting base class, bypassing any ShowPrompt
        // override that TAction itself declares.
        return TBitmapEditorPromptingAction::ShowPrompt(Buffer);
    }
};

class BlurActions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionBlur_Initialize();
        koBitmapEditorActionEmboss_Initialize();
    }
    static void TearDownTestSuite()
    {
        koBitmapEditorActionEmboss_Finalize();
        koBitmapEditorActionBlur_Finalize();
        koBitmapEditorAction_Finalize();
    }
    // Yellow covers columns 5..9 and rows 4..7. Elsewhere the pixel is blue with alpha x * 16, so
    // column 0 is fully transparent and column 15 has alpha 240.
    void SetUp() override
    {
        Editor = std::make_unique<TBitmapEditor>();
        Editor->SetBitmap(SolidBitmap(16, 12, 0));
        TBitmap32& buffer = Editor->GetBuffer();
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                buffer.SetPixel(x, y, x >= 5 && x < 10 && y >= 4 && y < 8 ? Color32(250, 240, 10, 255)
                                                                          : Color32(20, 90, 200, x * 16));
        // Copied before subscribing, so tests can build expected results from the untouched
        // picture and check that Cancel leaves it alone.
        Before = buffer;
        Editor->Subscribe(&Kinds);
        Kinds.Kinds.clear();
    }
    void TearDown() override
    {
        Editor->Unsubscribe(&Kinds);
        Editor.reset();
    }
    // Counts notifications of kind 3. An applied action is expected to add exactly one, and a
    // cancelled one none.
    int Commits() const { return int(std::count(Kinds.Kinds.begin(), Kinds.Kinds.end(), 3)); }

    std::unique_ptr<TBitmapEditor> Editor;
    TBitmap32 Before;
    TKinds Kinds;
};

// A fatal assertion in a void helper returns only from the helper, so the first mismatch ends the
// comparison with its coordinates.
void ExpectSame(const TBitmap32& A, const TBitmap32& B)
{
    ASSERT_EQ(A.Width(), B.Width());
    ASSERT_EQ(A.Height(), B.Height());
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x) ASSERT_EQ(A.Pixel(x, y), B.Pixel(x, y)) << x << "," << y;
}

TEST_F(BlurActions, RegisteredUnderFilterWithCaptions)
{
    // The selective blur has no picture of its own.
    const struct {
        const char* id;
        const char* caption;
        bool glyph;
    } cases[] = {{"blur.gaussian", "Gaussian blur", true},
                 {"blur.selective", "Selective blur", false},
                 {"blur.box", "Box blur", true},
                 {"blur.dropshadow", "Drop shadow", true},
                 {"filter.emboss", "Emboss", true}};
    for (const auto& c : cases) {
        auto action = BitmapEditorActionService()->CreateAction(Editor.get(), QString::fromLatin1(c.id));
        ASSERT_TRUE(action) << c.id;
        EXPECT_EQ(action->GetCaption(), QString::fromLatin1(c.caption));
        // A glyph index below zero is read as no glyph.
        EXPECT_EQ(action->GetGlyph(gsLarge, gsHot) >= 0, c.glyph) << c.id;
    }
}

TEST_F(BlurActions, GaussianOkWithoutChangesBlursWithTheStoredRadius)
{
    TAnswered<TBitmapEditorActionGaussianBlur> action(Editor.get());
    // The prompt is accepted with its rows untouched, so the stored radius is the one applied.
    action.SetRadius(0);
    action.Execute(Editor->GetBuffer());
    // A radius of 0 stands for the default 2.
    EXPECT_FLOAT_EQ(action.Radius(), 2.0f);
    // Sigma is derived from the radius taken as a full width at half maximum: 2 *
    // GaussianFWHMToSigma.
    EXPECT_FLOAT_EQ(action.Sigma, 2.0f * GaussianFWHMToSigma);
    TBitmap32 expected;
    // The expected result is the blur routine applied to the untouched copy, and the match must be
    // exact.
    GaussianBlur32(Before, expected, 2.0f * GaussianFWHMToSigma);
    ExpectSame(Editor->GetBuffer(), expected);
    EXPECT_EQ(Commits(), 1);
}

TEST_F(BlurActions, GaussianRadiusAndSigmaRowsFollowEachOther)
{
    TAnswered<TBitmapEditorActionGaussianBlur> bySigma(Editor.get());
    // Row 1 is the sigma row. Setting it to 4 * GaussianFWHMToSigma makes the radius read back as
    // 4, even though this run is cancelled.
    bySigma.Rows = {{1, 4.0 * GaussianFWHMToSigma}};
    bySigma.Accept = false;
    bySigma.Execute(Editor->GetBuffer());
    EXPECT_NEAR(bySigma.Radius(), 4.0f, 1e-4);

    TAnswered<TBitmapEditorActionGaussianBlur> byRadius(Editor.get());
    byRadius.Rows = {{0, 7.5}};
    byRadius.Accept = false;
    // Calls ReadValues itself, so the sigma row can be checked after the radius row of 7.5 has
    // updated it to 7.5 * GaussianFWHMToSigma.
    byRadius.BeforeRead = [](auto& Action) {
        Action.ReadValues();
        EXPECT_NEAR(Action.Dialog()->TrackBars()->Items(1)->Value.toDouble(), 7.5 * GaussianFWHMToSigma, 1e-4);
    };
    byRadius.Execute(Editor->GetBuffer());
    EXPECT_FLOAT_EQ(byRadius.Radius(), 7.5f);
    // Cancel leaves the pixels and records nothing.
    ExpectSame(Editor->GetBuffer(), Before);
    EXPECT_EQ(Commits(), 0);
}

TEST_F(BlurActions, GaussianPreviewComputesTheViewWithItsReachAndNothingElse)
{
    TBitmap32 source(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) source.SetPixel(x, y, Color32(x * 6, y * 8, (x * y) & 255, (x + y) % 3 ? 255 : 90));
    TBitmap32 full;
    // The reference is the whole image blurred with radius 3, the same value the radius row is
    // given below.
    GaussianBlur32(source, full, 3.0f * GaussianFWHMToSigma);
    TAnswered<TBitmapEditorActionGaussianBlur> action(Editor.get());
    action.Rows = {{0, 3.0}};
    action.Accept = false;
    action.BeforeRead = [&](auto& Action) {
        Action.ReadValues();
        TFormPromptValueTrackbar* dialog = Action.Dialog();
        dialog->SetSourceBuffer(&source);
        TBitmapEditorPreview* preview = dialog->Preview();
        preview->resize(100, 80 + 14);
        preview->Buffer().Assign(source);
        preview->BufferChanged();
        // The whole image in view: the tile is the image, and the preview is the final result.
        preview->SetScale(1);
        Action.PreviewTo(source, preview->Buffer());
        ExpectSame(preview->Buffer(), full);
        // Zoomed in on columns 7..32, rows 5..24: only those are computed, from their neighbours too.
        preview->Buffer().Assign(source);
        preview->SetScale(4);
        // At scale 4 the 100x80 area spans 25 by 20 source pixels around the centre. Columns
        // 7.5..32.5 touch columns 7..32, and the rows are 5..24.
        ASSERT_EQ(dialog->PreviewViewPort(), QRect(QPoint(7, 5), QPoint(32, 24)));
        Action.PreviewTo(source, preview->Buffer());
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const TColor32 p = preview->Buffer().Pixel(x, y);
                // Pixels outside the view must keep the source's values exactly, while those
                // inside may differ from the whole-image blur by at most 1 per channel.
                if (!dialog->PreviewViewPort().contains(x, y)) {
                    ASSERT_EQ(p, source.Pixel(x, y)) << x << "," << y;
                    continue;
                }
                const TColor32 q = full.Pixel(x, y);
                for (int shift = 0; shift < 32; shift += 8)
                    ASSERT_NEAR(int((p >> shift) & 255), int((q >> shift) & 255), 1) << x << "," << y;
            }
    };
    action.Execute(Editor->GetBuffer());
}

TEST_F(BlurActions, BoxSplitsTheRadiusOverTheIterations)
{
    // Radius 10 in 3 iterations: two passes of 4 and one of 2, alpha-weighted.
    TAnswered<TBitmapEditorActionBoxBlur> action(Editor.get());
    action.Rows = {{0, 10}, {1, 3}};
    action.Execute(Editor->GetBuffer());
    TBitmap32 expected = Before;
    // Two passes of 4 in one call, then one pass of 2, give 4 + 4 + 2 = 10.
    BoxBlurPremultiplied32(expected, 4, 2);
    BoxBlurPremultiplied32(expected, 2, 1);
    ExpectSame(Editor->GetBuffer(), expected);

    // The radius is never below the iterations; the radius row's lower end follows.
    TAnswered<TBitmapEditorActionBoxBlur> clamped(Editor.get());
    // Radius 3 with 5 iterations: the radius is raised to 5, and the radius row's minimum and its
    // label read 5.
    clamped.Rows = {{0, 3}, {1, 5}};
    clamped.Accept = false;
    clamped.BeforeRead = [](auto& Action) {
        Action.ReadValues();
        EXPECT_EQ(Action.Dialog()->TrackBars()->Items(0)->MinValue.toInt(), 5);
        EXPECT_EQ(Action.Dialog()->TrackBars()->Items(0)->LabelMin, QStringLiteral("5"));
    };
    clamped.Execute(Editor->GetBuffer());
    EXPECT_EQ(clamped.Radius(), 5);
    EXPECT_EQ(clamped.Iterations(), 5);
}

// The prompt zoomed to 300 % on a picture larger than the preview shows: the preview is computed, kept,
// and OK pressed.
template <class TAction>
class TZoomedPreview : public TAction {
public:
    using TAction::TAction;
    // The preview pixels and the rectangle in view, both captured just before OK.
    TBitmap32 Shown;
    QRect ViewPort;
    bool ShowPrompt(TBitmap32& Buffer) override
    {
        TFormPromptValueTrackbar* dialog = this->Dialog();
        QTimer::singleShot(0, dialog, [this, dialog] {
            // The scale is set before the preview is switched on, so the first computed preview
            // already covers only the zoomed view.
            dialog->Preview()->SetScale(3);
            dialog->CheckBoxPreview()->click();
            dialog->FlushChange();
            while (dialog->PreviewComputing()) dialog->WaitForPreview();
            Shown = dialog->Preview()->Buffer();
            ViewPort = dialog->PreviewViewPort();
            dialog->ButtonOK()->click();
        });
        return TBitmapEditorPromptingAction::ShowPrompt(Buffer);
    }
};

TEST_F(BlurActions, APreviewAtThreeHundredPercentShowsWhatOkGives)
{
    // Hard edges, translucent areas and colour under transparent pixels, so that a tile without its
    // margin or a blur without the alpha weights shows up along the view's edges.
    TBitmap32 picture(150, 110);
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 150; ++x)
            picture.SetPixel(x, y, Color32((x * 7) & 255, ((x / 9 + y / 7) % 2) * 200, (y * 5) & 255,
                                           (x / 13 + y / 11) % 3 == 0 ? 0 : (x / 13 + y / 11) % 3 == 1 ? 120 : 255));
    auto check = [&](auto& Action, const char* Name, int Tolerance) {
        // SetBitmap first gives the editor a 150x110 buffer, so the picture can then be assigned
        // at its own size.
        Editor->SetBitmap(SolidBitmap(150, 110, 0));
        Editor->GetBuffer().Assign(picture);
        Action.Execute(Editor->GetBuffer());
        const TBitmap32& result = Editor->GetBuffer();
        ASSERT_FALSE(Action.ViewPort.isEmpty()) << Name;
        // A view narrower than the picture puts the preview tile's edges inside the image, where a
        // missing margin would show.
        ASSERT_LT(Action.ViewPort.width(), 150) << Name << ": the view shows a part of the picture";
        int worst = 0;
        for (int y = Action.ViewPort.top(); y <= Action.ViewPort.bottom(); ++y)
            for (int x = Action.ViewPort.left(); x <= Action.ViewPort.right(); ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((Action.Shown.Pixel(x, y) >> shift) & 255) -
                                                     int((result.Pixel(x, y) >> shift) & 255)));
        EXPECT_LE(worst, Tolerance) << Name << " over " << Action.ViewPort.x() << "," << Action.ViewPort.y() << " "
                                    << Action.ViewPort.width() << "x" << Action.ViewPort.height();
    };
    TZoomedPreview<TBitmapEditorActionBoxBlur> box(Editor.get());
    box.SetRadius(12);
    box.SetIterations(3);
    // A tolerance of 0: over the view, the preview must equal what OK applied.
    check(box, "box", 0);
    TZoomedPreview<TBitmapEditorActionSelectiveBlur> selective(Editor.get());
    selective.SetRadius(6);
    selective.SetDelta(60);
    check(selective, "selective", 0);
}

TEST(RollAndTint, MoveRightAndDownAndRecolour)
{
    TBitmap32 bitmap(4, 3);
    bitmap.Clear(0);
    bitmap.SetPixel(0, 0, 0xFF112233);
    bitmap.SetPixel(3, 2, 0x80445566);
    // Shifts without wrapping. (0, 0) moves to (2, 1), and uncovered cells such as (0, 0) and (1,
    // 2) take the fill colour. (3, 2) receives the empty (1, 1), so the pixel from (3, 2) is lost.
    RollBitmap(bitmap, 2, 1, 0x01020304);
    EXPECT_EQ(bitmap.Pixel(2, 1), 0xFF112233u);
    EXPECT_EQ(bitmap.Pixel(0, 0), 0x01020304u);
    EXPECT_EQ(bitmap.Pixel(1, 2), 0x01020304u);
    EXPECT_EQ(bitmap.Pixel(3, 2), 0u);
    // Shifting back by (-2, -1) returns the pixel to (0, 0) and empties (3, 2) again.
    RollBitmap(bitmap, -2, -1, 0);
    EXPECT_EQ(bitmap.Pixel(0, 0), 0xFF112233u);

    TBitmap32 tinted;
    // The result takes the colour's RGB and the pixel's alpha scaled by the last argument. Alpha
    // 255 gives 0xFFFF0000, and at 128 it gives 0x80FF0000. The colour's own alpha of 0x40 does
    // not appear.
    TintBitmap(bitmap, tinted, 0x40FF0000, 255);
    EXPECT_EQ(tinted.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(tinted.Pixel(3, 2), 0x00FF0000u);
    TintBitmap(bitmap, tinted, 0x40FF0000, 128);
    EXPECT_EQ(tinted.Pixel(0, 0), 0x80FF0000u);
    TintBitmap(bitmap, tinted, 0x40FF0000, 0);
    EXPECT_EQ(tinted.Pixel(0, 0), 0u);
}

TEST_F(BlurActions, DropShadowHardShadowOffsetAndOpacity)
{
    TBitmap32 source(6, 5);
    source.Clear(0x00FFFFFF);
    source.SetPixel(1, 1, 0xFFFFFFFF);
    TBitmapEditorActionDropShadow action(Editor.get());
    action.SetRadius(0);
    action.SetShiftX(2);
    action.SetShiftY(1);
    action.SetColor(0xFFFF0000);
    TBitmap32 dest;
    // Radius 0 gives a hard shadow: red at (1 + 2, 1 + 1) = (3, 2) under the opaque white pixel.
    // The transparent white elsewhere comes out as 0.
    action.DoApplyTo(source, dest, false);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const TColor32 expected = x == 1 && y == 1 ? 0xFFFFFFFF : x == 3 && y == 2 ? 0xFFFF0000 : 0;
            EXPECT_EQ(dest.Pixel(x, y), expected) << x << "," << y;
        }
    // Opacity 0: the image over nothing, as it was.
    action.SetOpacity(0);
    action.SetRadius(3);
    action.DoApplyTo(Before, dest, false);
    // Only pixels with some alpha are compared, and fully transparent ones are skipped.
    for (int y = 0; y < Before.Height(); ++y)
        for (int x = 0; x < Before.Width(); ++x)
            if (AlphaComponent(Before.Pixel(x, y)) != 0) EXPECT_EQ(dest.Pixel(x, y), Before.Pixel(x, y)) << x << "," << y;
}

TEST_F(BlurActions, DropShadowBlursUnderTheImageAndAPreviewOfATinyBlurIsHard)
{
    TBitmap32 source(15, 15);
    source.Clear(0);
    source.SetPixel(5, 5, 0xFFFFFFFF);
    TBitmapEditorActionDropShadow action(Editor.get());
    action.SetRadius(4);
    action.SetShiftX(3);
    action.SetShiftY(3);
    TBitmap32 dest;
    // With shift (3, 3) the soft shadow is centred at (8, 8), and the white pixel stays on top at
    // (5, 5).
    action.DoApplyTo(source, dest, false);
    EXPECT_EQ(dest.Pixel(5, 5), 0xFFFFFFFFu);
    // Black, soft, around the shifted spot, symmetric about it.
    EXPECT_GT(AlphaComponent(dest.Pixel(8, 8)), 0);
    EXPECT_LT(AlphaComponent(dest.Pixel(8, 8)), 255);
    EXPECT_EQ(dest.Pixel(8, 8) & 0xFFFFFF, 0u);
    EXPECT_NEAR(AlphaComponent(dest.Pixel(7, 8)), AlphaComponent(dest.Pixel(9, 8)), 1);
    EXPECT_GT(AlphaComponent(dest.Pixel(7, 8)), 0);

    action.SetRadius(0.1f);
    // As a preview, a radius of 0.1 gives a hard shadow: one opaque black pixel with nothing
    // around it.
    action.DoApplyTo(source, dest, true);
    EXPECT_EQ(dest.Pixel(8, 8), 0xFF000000u);
    EXPECT_EQ(dest.Pixel(7, 8), 0u);
}

TEST_F(BlurActions, DropShadowThroughThePromptIsOneStep)
{
    TAnswered<TBitmapEditorActionDropShadow> action(Editor.get());
    action.Rows = {{0, 0.0}, {1, -1}, {2, 0}, {3, 255}};
    action.Execute(Editor->GetBuffer());
    // Row 1 is the horizontal shift, as ShiftX reads back -1.
    EXPECT_EQ(action.ShiftX(), -1);
    EXPECT_EQ(Commits(), 1);
    // The block's black shadow, one pixel to the left, lies under the partly transparent pixel there.
    EXPECT_EQ(Editor->GetBuffer().Pixel(5, 5), Color32(250, 240, 10, 255));
    // (4, 5) sits just left of the block and has alpha 4 * 16 = 64. The opaque shadow under it
    // makes it fully opaque.
    EXPECT_EQ(AlphaComponent(Editor->GetBuffer().Pixel(4, 5)), 255);

    // The colour row gives the shadow its colour, here where the image is fully transparent.
    Editor->GetBuffer().Assign(Before);
    TAnswered<TBitmapEditorActionDropShadow> blue(Editor.get());
    // A shift of -5 moves the block's shadow onto columns 0..4. Column 0 has alpha 0, so it shows
    // the pure blue shadow, 0xFF0000FF.
    blue.Rows = {{0, 0.0}, {1, -5}, {2, 0}, {3, 255}};
    blue.BeforeRead = [](auto& Action) {
        ASSERT_TRUE(Action.ColorPrompt());
        Action.ColorPrompt()->SetColor(RGBColor(0, 0, 255));
    };
    blue.Execute(Editor->GetBuffer());
    EXPECT_EQ(blue.Color() & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(Editor->GetBuffer().Pixel(0, 5), 0xFF0000FFu);
    // The colour prompt exists only while the prompt is open. Once Execute returns it is gone.
    EXPECT_EQ(blue.ColorPrompt(), nullptr);
}

// Message boxes that show while Run runs, each closed as it shows: their texts.
QStringList BoxesShownDuring(const std::function<void()>& Run)
{
    QStringList shown;
    QTimer watch;
    // The timer fires only while Run turns an event loop, such as a modal prompt's, and each
    // visible box is recorded as title|text.
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                shown << box->windowTitle() + QLatin1Char('|') + box->text();
                // Closing the box lets its own loop return, so Run can go on.
                box->done(QMessageBox::Ok);
            }
    });
    watch.start(20);
    Run();
    return shown;
}

// The emboss is offered as a finished filter: no box before its prompt, whose rows name their units (degrees
// for the light's angles only); Cancel changes nothing, and a flat picture bumped by a light from straight
// above comes out white.
TEST_F(BlurActions, EmbossRunsWithoutAWarningAndItsRowsNameTheirUnits)
{
    // The real prompt, cancelled once its rows show: the captions its track bars paint.
    class TCaptionsRead : public TBitmapEditorActionEmboss {
    public:
        using TBitmapEditorActionEmboss::TBitmapEditorActionEmboss;
        QStringList Captions;
        bool ShowPrompt(TBitmap32& Buffer) override
        {
            TFormPromptValueTrackbar* dialog = Dialog();
            QTimer::singleShot(0, dialog, [this, dialog] {
                TTrackBars* rows = dialog->TrackBars();
                // Each caption with its row's value taken out: only its unit is left to compare.
                for (int i = 1; i < rows->Count(); ++i)
                    if (auto* bar = dynamic_cast<TPromptTrackBar*>(rows->Items(i)->TrackBar()))
                        Captions << bar->CaptionText().replace(QString::number(bar->Position()), QStringLiteral("#"));
                dialog->ButtonCancel()->click();
            });
            return TBitmapEditorPromptingAction::ShowPrompt(Buffer);
        }
    } cancelled(Editor.get());
    // An empty list means no message box appeared before or during the cancelled prompt.
    EXPECT_EQ(BoxesShownDuring([&] { cancelled.Execute(Editor->GetBuffer()); }), QStringList());
    EXPECT_EQ(cancelled.Captions, QStringList({QStringLiteral("Azimuth: #\u00B0"), QStringLiteral("Elevation: #\u00B0"),
                                               QStringLiteral("Radius: # px"), QStringLiteral("Depth: #")}));
    EXPECT_EQ(Commits(), 0);
    ExpectSame(Editor->GetBuffer(), Before);

    Editor->GetBuffer().Clear(Color32(90, 90, 90, 255));
    TAnswered<TBitmapEditorActionEmboss> action(Editor.get());
    // The bump-map button is checked before the rows are read, so the mode is part of what is
    // applied.
    action.BeforeRead = [](auto& Action) { Action.ModeButtons()->button(emBump)->setChecked(true); };
    // No blur of the heights: its windows keep their full divisor at the image's edges, which lowers them.
    action.Rows = {{2, 90}, {3, 0}};
    EXPECT_EQ(BoxesShownDuring([&] { action.Execute(Editor->GetBuffer()); }), QStringList());
    EXPECT_EQ(action.Mode(), emBump);
    // A flat height field lit from 90 degrees gives sin 90° * 255 = 255 on every pixel.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(Editor->GetBuffer().Pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
}

// The picture's own lightness gives the heights: a flat picture stays flat (grey of the light's elevation
// as a bump map, its colours as an emboss), and a light band on a dark ground, lit from the left, is
// lighter on its left edge, darker on its right one and flat on top and beyond.
TEST_F(BlurActions, EmbossLightsTheSideOfARiseThatFacesTheLight)
{
    const TColor32 ground = Color32(40, 60, 80, 255), band = Color32(200, 190, 180, 255);
    const auto paint = [&](bool Banded) {
        TBitmap32& buffer = Editor->GetBuffer();
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) buffer.SetPixel(x, y, Banded && x >= 6 && x < 11 ? band : ground);
    };
    // sin 45° * 255 = 180.3, rounded to 180.
    const int flatGrey = int(std::lround(std::sin(45.0 * M_PI / 180.0) * 255)); // 180
    const struct {
        const char* Name;
        TEmbossMode Mode;
        bool Banded;
    } cases[] = {{"flat, bump map", emBump, false}, {"flat, emboss", emEmboss, false},
                 {"band, bump map", emBump, true}, {"band, emboss", emEmboss, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        paint(c.Banded);
        const TBitmap32 before = Editor->GetBuffer();
        TAnswered<TBitmapEditorActionEmboss> action(Editor.get());
        // Azimuth 180 lights from the left, with elevation 45, radius 0 and depth 3.
        action.Rows = {{1, 180}, {2, 45}, {3, 0}, {4, 3}};
        const TEmbossMode mode = c.Mode;
        action.BeforeRead = [mode](auto& Action) { Action.ModeButtons()->button(mode)->setChecked(true); };
        action.Execute(Editor->GetBuffer());
        const TBitmap32& out = Editor->GetBuffer();
        // The grey of a bump map, or the lightness of the picture's own colour, at a pixel.
        const auto level = [&](int X) {
            const TColor32 p = out.Pixel(X, 6);
            return c.Mode == emBump ? int(BlueComponent(p)) : int(RedComponent(p) + GreenComponent(p) + BlueComponent(p));
        };
        // For a bump map the unlit level is flatGrey, and for an emboss it is the RGB sum of the
        // unlit colour.
        const auto levelOf = [&](TColor32 P) {
            return c.Mode == emBump ? flatGrey : int(RedComponent(P) + GreenComponent(P) + BlueComponent(P));
        };
        // A flat picture must come out exact: flatGrey grey for a bump map, and the picture
        // unchanged for an emboss.
        if (!c.Banded) {
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(out.Pixel(x, y), c.Mode == emBump ? Color32(flatGrey, flatGrey, flatGrey, 255) : before.Pixel(x, y))
                        << x << "," << y;
            continue;
        }
        for (int y = 0; y < 12; ++y) ASSERT_EQ(AlphaComponent(out.Pixel(3, y)), 255);
        EXPECT_NEAR(level(2), levelOf(ground), 1) << "flat ground";
        EXPECT_NEAR(level(8), levelOf(band), 1) << "flat top";
        // The band spans columns 6..10. Columns 5 and 6 face the rise on the lit side, 10 and 11
        // face the fall, and 2 and 8 stay flat.
        EXPECT_GT(level(6), levelOf(band)) << "the left edge faces the light";
        EXPECT_LT(level(10), levelOf(band)) << "the right edge faces away";
        EXPECT_GT(level(5), levelOf(ground)) << "the foot of the rise faces the light";
        EXPECT_LT(level(11), levelOf(ground)) << "the foot of the fall faces away";
    }
}

TEST_F(BlurActions, EmbossFollowsTheSelectionInsteadOfTheImage)
{
    TByteMap mask(16, 12);
    for (int y = 3; y < 9; ++y)
        for (int x = 4; x < 12; ++x) mask.SetValue(x, y, 255);
    Editor->GetMask()->SetMask(mask);
    Editor->GetBuffer().Clear(Color32(90, 90, 90, 255));
    TAnswered<TBitmapEditorActionEmboss> action(Editor.get());
    // Light from the left (azimuth 180), no blur, bump map.
    action.Rows = {{1, 180}, {2, 45}, {3, 0}, {4, 3}};
    action.BeforeRead = [](auto& Action) { Action.ModeButtons()->button(emBump)->setChecked(true); };
    action.Execute(Editor->GetBuffer());
    const TBitmap32& out = Editor->GetBuffer();
    // (0, 0) lies outside the selection and shows the flat level, about 180 for elevation 45.
    const int flat = BlueComponent(out.Pixel(0, 0));
    EXPECT_NEAR(flat, 180, 1);
    // Plateau top flat, its left side facing the light brighter, its right side darker.
    EXPECT_EQ(BlueComponent(out.Pixel(7, 5)), flat);
    EXPECT_GT(BlueComponent(out.Pixel(4, 5)), flat);
    EXPECT_LT(BlueComponent(out.Pixel(11, 5)), flat);
}

TEST_F(BlurActions, EmbossOfAMovedLayerTakesTheSelectionUnderIt)
{
    IBitmapEditorLayer* layer = Editor->GetLayers()->Add();
    layer->Select(true);
    layer->SetPosition({4, 2});
    TBitmap32& buffer = Editor->GetBuffer();
    // The buffer being edited is the new layer's bitmap.
    ASSERT_EQ(&buffer, &layer->GetBitmap());
    buffer.Clear(Color32(90, 90, 90, 255));
    TByteMap mask(16, 12);
    for (int y = 3; y < 9; ++y)
        for (int x = 8; x < 14; ++x) mask.SetValue(x, y, 255);
    Editor->GetMask()->SetMask(mask);
    TAnswered<TBitmapEditorActionEmboss> action(Editor.get());
    action.Rows = {{1, 180}, {2, 45}, {3, 0}, {4, 3}};
    action.BeforeRead = [](auto& Action) { Action.ModeButtons()->button(emBump)->setChecked(true); };
    action.Execute(buffer);
    // Applying bakes the layer's position into its pixels first, so the relief lines up with the
    // selection in the image: bright on its left side at column 8, dark on its right at 13, and flat
    // beyond it.
    ASSERT_EQ(layer->GetPosition(), (TFloatPoint{0, 0}));
    const TBitmap32& out = layer->GetBitmap();
    const int flat = BlueComponent(out.Pixel(3, 5));
    EXPECT_NEAR(flat, 180, 1);
    EXPECT_GT(BlueComponent(out.Pixel(8, 5)), flat);
    EXPECT_EQ(BlueComponent(out.Pixel(10, 5)), flat);
    EXPECT_LT(BlueComponent(out.Pixel(13, 5)), flat);
    EXPECT_EQ(BlueComponent(out.Pixel(5, 5)), flat);
}

// Each action starts from Before with an empty commit list. It must change the preview, commit
// once and change the buffer.
TEST_F(BlurActions, ThePromptPreviewsAndOkApplies)
{
    auto run = [&](auto& Action, const char* Name) {
        Editor->GetBuffer().Assign(Before);
        Kinds.Kinds.clear();
        Action.Execute(Editor->GetBuffer());
        EXPECT_TRUE(Action.PreviewChanged) << Name;
        EXPECT_EQ(Commits(), 1) << Name;
        bool changed = false;
        for (int i = 0; i < Before.Width() * Before.Height(); ++i)
            changed = changed || Editor->GetBuffer().Bits()[i] != Before.Bits()[i];
        EXPECT_TRUE(changed) << Name;
    };
    TDriven<TBitmapEditorActionGaussianBlur> gaussian(Editor.get());
    run(gaussian, "gaussian");
    TDriven<TBitmapEditorActionSelectiveBlur> selective(Editor.get());
    // A delta of 256 exceeds any difference of two byte values.
    selective.SetDelta(256);
    run(selective, "selective");
    TDriven<TBitmapEditorActionBoxBlur> box(Editor.get());
    run(box, "box");
    TDriven<TBitmapEditorActionDropShadow> shadow(Editor.get());
    run(shadow, "drop shadow");
    TDriven<TBitmapEditorActionEmboss> emboss(Editor.get());
    run(emboss, "emboss");
}

} // namespace blur_action_test
