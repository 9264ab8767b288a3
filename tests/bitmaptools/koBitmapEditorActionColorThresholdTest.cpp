/*
 * Tests the threshold action, which takes one channel value per pixel, classes it below, inside or
 * above a min to max range, and paints each class with its own colour when that class's colour is
 * on. ChannelValue yields the value function for a channel index, and DoApplyTo classes a source
 * into a destination, possibly the same bitmap. The fixture tests run the action on a real editor.
 * They drive its dialog from a zero-delay timer queued before Execute, check that the histogram
 * and the range bar follow each other, then click OK and inspect the settings and pixels left
 * behind. The last test attaches units in the program's order and checks that the menus still list
 * items by id.
 */
#include "bitmaptools/actions/koBitmapEditorActionColorThreshold.h"
#include "bitmaptools/actions/koBitmapEditorActionColor.h"
#include "bitmaptools/actions/koBitmapEditorActionFilter.h"
#include "bitmaptools/actions/koBitmapEditorActionPremultiply.h"
#include "bitmaptools/actions/koBitmapEditorActionZonePlate.h"
#include "bitmaptools/prompts/PegtopRangeBar.h"
#include "bitmaptools/prompts/koBitmapEditorHistogramFrame.h"
#include "bitmaptools/prompts/koBitmapEditorPromptColorAlpha.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorAlphaPanel.h"
#include "bitmapeditor/koBitmapEditorBlend.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "ActionTestSupport.h"

#include <algorithm>
#include <memory>

namespace threshold_test {

// Black and White are also the default low and high class colours seen in the tests.
constexpr TColor32 Black = 0xFF000000, White = 0xFFFFFFFF, Blue = 0xFF0000FF;

TBitmap32 Row(std::initializer_list<TColor32> Pixels)
{
    TBitmap32 bitmap(int(Pixels.size()), 1);
    int x = 0;
    for (TColor32 p : Pixels) bitmap.SetPixel(x++, 0, p);
    return bitmap;
}

using action_test::SolidBitmap;

} // namespace threshold_test

using namespace threshold_test;

TEST(ColorThreshold, ChannelValuesOfOnePixel)
{
    // R 200, G 100, B 50: hue (50 x 65025 div 38250) div 6 = 14; saturation 150 x 255 div 250 = 153;
    // luminance (10800 + 18400 + 900) shr 8 = 117.
    const TColor32 pixel = Color32(200, 100, 50, 77);
    // Index 0 is the average (200 + 100 + 50) div 3 = 116. Then come red, green, blue and alpha,
    // then hue 14 and saturation 153. Lightness is (200 + 50) div 2 = 125, and luminance 117 is
    // last. Indices outside 0 to 8 give no function.
    const int expected[] = {116, 200, 100, 50, 77, 14, 153, 125, 117};
    for (int channel = 0; channel < 9; ++channel)
        EXPECT_EQ(TBitmapEditorActionColorThreshold::ChannelValue(channel)(pixel), expected[channel]) << channel;
    EXPECT_EQ(TBitmapEditorActionColorThreshold::ChannelValue(9), nullptr);
    EXPECT_EQ(TBitmapEditorActionColorThreshold::ChannelValue(-1), nullptr);
}

TEST(ColorThreshold, DefaultsPaintBelowBlackAboveWhiteAndKeepTheThreshold)
{
    // With no editor only DoApplyTo is used. By default the average channel is classed and the
    // inside class keeps its pixel.
    TBitmapEditorActionColorThreshold action(nullptr);
    // Averages 127, 128 and 129.
    TBitmap32 source = Row({Color32(127, 127, 127), Color32(100, 128, 156, 200), Color32(129, 129, 129, 1)});
    TBitmap32 dest;
    action.DoApplyTo(source, dest, true);
    EXPECT_EQ(dest.Pixel(0, 0), Black);
    EXPECT_EQ(dest.Pixel(1, 0), Color32(100, 128, 156, 200));
    EXPECT_EQ(dest.Pixel(2, 0), White);
}

TEST(ColorThreshold, ClassesAreBelowInsideAndAboveTheRange)
{
    TBitmapEditorActionColorThreshold action(nullptr);
    action.SetChannel(1);
    // Both range ends are inclusive: red 99 is below, 100 and 150 are inside, and 151 is above.
    action.SetThresholdMin(100);
    action.SetThresholdMax(150);
    action.SetApplyColor(true);
    action.SetColor(Blue);
    TBitmap32 source = Row({Color32(99, 1, 2), Color32(100, 1, 2), Color32(150, 1, 2), Color32(151, 1, 2)});
    TBitmap32 dest;
    action.DoApplyTo(source, dest, true);
    EXPECT_EQ(dest.Pixel(0, 0), Black);
    EXPECT_EQ(dest.Pixel(1, 0), Blue);
    EXPECT_EQ(dest.Pixel(2, 0), Blue);
    EXPECT_EQ(dest.Pixel(3, 0), White);

    // Classes whose colour is off keep their pixels.
    action.SetApplyColorLow(false);
    action.SetApplyColorHigh(false);
    action.DoApplyTo(source, dest, true);
    EXPECT_EQ(dest.Pixel(0, 0), Color32(99, 1, 2));
    EXPECT_EQ(dest.Pixel(1, 0), Blue);
    EXPECT_EQ(dest.Pixel(3, 0), Color32(151, 1, 2));
}

TEST(ColorThreshold, TransparentPixelsClearExceptOnTheAlphaChannel)
{
    TBitmapEditorActionColorThreshold action(nullptr);
    const TColor32 clear = Color32(250, 250, 250, 0);
    TBitmap32 source = Row({clear, Color32(250, 250, 250, 100)});
    TBitmap32 dest;
    // On average, red, hue and luminance an alpha-0 pixel becomes 0 instead of being classed.
    for (int channel : {0, 1, 5, 8}) {
        action.SetChannel(channel);
        action.DoApplyTo(source, dest, true);
        EXPECT_EQ(dest.Pixel(0, 0), 0u) << channel;
    }
    // On alpha a transparent pixel has value 0 and is classed like any other.
    action.SetChannel(4);
    // On alpha, 0 is below the minimum of 1 and 100 is above the maximum of 99.
    action.SetThresholdMin(1);
    action.SetThresholdMax(99);
    action.DoApplyTo(source, dest, true);
    EXPECT_EQ(dest.Pixel(0, 0), Black);
    EXPECT_EQ(dest.Pixel(1, 0), White);
    // In place as well.
    action.DoApplyTo(source, source, true);
    EXPECT_EQ(source.Pixel(0, 0), Black);
}

TEST(ColorThreshold, AnUnknownChannelLeavesTheImageAndResetsTheChannel)
{
    TBitmapEditorActionColorThreshold action(nullptr);
    // An index beyond the last channel copies the image unchanged and sets the channel back to 0.
    action.SetChannel(12);
    TBitmap32 source = Row({Color32(1, 2, 3), Color32(240, 230, 220, 9)});
    TBitmap32 dest;
    action.DoApplyTo(source, dest, true);
    EXPECT_EQ(action.Channel(), 0);
    EXPECT_EQ(dest.Pixel(0, 0), Color32(1, 2, 3));
    EXPECT_EQ(dest.Pixel(1, 0), Color32(240, 230, 220, 9));
}

TEST(ColorAlphaPrompt, OnlyTheUsersAlphaChangesNotifyAndTheBarShowsTheColour)
{
    TFrameColorAlphaPrompt prompt;
    int changes = 0;
    prompt.OnChange = [&](TFrameColorPrompt*) { ++changes; };
    // Setting alpha in code does not fire OnChange. Moving the track bar fires it once, and a
    // later SetColor keeps the alpha.
    prompt.SetAlpha(100);
    EXPECT_EQ(prompt.Alpha(), 100);
    EXPECT_EQ(changes, 0);
    prompt.FrameColorAlpha->TrackBarAlpha->SetPosition(50);
    EXPECT_EQ(prompt.Alpha(), 50);
    EXPECT_EQ(changes, 1);
    prompt.SetColor(RGBColor(10, 20, 30));
    EXPECT_EQ(prompt.FrameColorAlpha->Color(), RGBColor(10, 20, 30));
    EXPECT_EQ(prompt.Alpha(), 50);
}

class ThresholdAction : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionColorThreshold_Initialize();
    }
    static void TearDownTestSuite()
    {
        koBitmapEditorActionColorThreshold_Finalize();
        koBitmapEditorAction_Finalize();
    }
    void SetUp() override
    {
        Editor = std::make_unique<TBitmapEditor>();
        Editor->SetBitmap(SolidBitmap(4, 2, White));
        TBitmap32& buffer = Editor->GetBuffer();
        // Reds 10, 10, 60, 60, 60, 200, 200 and one transparent pixel.
        const int reds[] = {10, 10, 60, 60, 60, 200, 200, 0};
        // Pixel i goes to (i mod 4, i div 4): the first row has reds 10, 10, 60, 60, and the
        // second has 60, 200, 200 and a transparent 0 at (3, 1).
        for (int i = 0; i < 8; ++i) buffer.SetPixel(i % 4, i / 4, Color32(reds[i], 5, 5, i == 7 ? 0 : 255));
    }
    std::unique_ptr<TBitmapEditor> Editor;
};

TEST_F(ThresholdAction, RegisteredUnderAdjustWithItsShortcut)
{
    auto action = BitmapEditorActionService()->CreateAction(Editor.get(), QStringLiteral("color.threshold"));
    ASSERT_TRUE(action);
    EXPECT_EQ(action->GetCaption(), QStringLiteral("Threshold"));
    EXPECT_EQ(action->GetHint(), QStringLiteral("Threshold"));
    EXPECT_EQ(action->GetShortCut(), TShortCut(0x6054)); // Ctrl+Shift+T
}

TEST_F(ThresholdAction, HistogramAndRangeBarFollowEachOtherAndOkApplies)
{
    TBitmapEditorActionColorThreshold action(Editor.get());
    // Starts on channel 3 with a half-transparent low colour, so the dialog must switch the
    // channel and keep that alpha.
    action.SetChannel(3);
    action.SetColorLow(0x80102030);
    bool checked = false;
    // Queued before Execute, the lambda fires while the dialog is processing events, and OK ends
    // Execute.
    QTimer::singleShot(0, &action, [&] {
        TFormPromptValueTrackbar* dialog = action.Dialog();
        ASSERT_TRUE(dialog);
        // The red channel: the histogram is counted from the image shown.
        action.RadioButtons()->button(1)->click();
        // FlushChange applies the pending channel change now, so the histogram is already counted
        // for red.
        dialog->FlushChange();
        ASSERT_TRUE(action.Histogram());
        // All eight pixels are counted, the transparent one included.
        EXPECT_EQ(action.Histogram()->Count(), 8);
        EXPECT_EQ(action.Histogram()->Slot(10), 2);
        EXPECT_EQ(action.Histogram()->Slot(60), 3);
        EXPECT_EQ(action.Histogram()->Slot(200), 2);
        // Dragging on the histogram moves the thumbs.
        TFrameBitmapEditorHistogram* frame = action.HistogramFrame();
        // Sets both ends inside one update and then reads them back from the range bar.
        frame->BeginUpdate();
        frame->SetRangeLow(40);
        frame->SetRangeHigh(90);
        frame->EndUpdate();
        EXPECT_EQ(action.RangeBar()->PositionMin(), 40);
        EXPECT_EQ(action.RangeBar()->PositionMax(), 90);
        // Moving a thumb moves the histogram's band.
        action.RangeBar()->SetPositionMax(100);
        dialog->FlushChange();
        EXPECT_EQ(frame->RangeLow(), 40);
        EXPECT_EQ(frame->RangeHigh(), 100);
        // The low colour keeps its alpha through the prompt.
        EXPECT_EQ(action.ColorPromptLow()->Alpha(), 0x80);
        action.ColorPrompt()->SetChecked(true);
        checked = true;
        dialog->ButtonOK()->click();
    });
    action.Execute(Editor->GetBuffer());
    ASSERT_TRUE(checked);
    // The dialog's choices stay on the action after it closes, and the histogram is released.
    EXPECT_EQ(action.Channel(), 1);
    EXPECT_EQ(action.ThresholdMin(), 40);
    EXPECT_EQ(action.ThresholdMax(), 100);
    EXPECT_TRUE(action.ApplyColor());
    EXPECT_EQ(action.Histogram(), nullptr);
    const TBitmap32& buffer = Editor->GetBuffer();
    // With red over 40 to 100 and colours on: red 10 is below and takes the low colour, 60 is
    // inside and shows Blue, 200 is above and shows White, and the transparent pixel clears to 0.
    EXPECT_EQ(buffer.Pixel(0, 0), 0x80102030u);
    EXPECT_EQ(buffer.Pixel(2, 0), Blue);
    EXPECT_EQ(buffer.Pixel(1, 1), White);
    EXPECT_EQ(buffer.Pixel(3, 1), 0u);
}

// The Adjust and Filter menus list their items by ID whatever order the units attach them in: the
// program starts the threshold unit after the colour units, and Threshold still comes between
// "color.hsl" and "premultiply".
TEST(FilterMenus, ItemsAreListedInIdOrderNotAttachOrder)
{
    // Attaches the threshold unit after the colour units, so attach order differs from id order.
    koBitmapEditorAPI_Initialize();
    koBitmapEditorBlend_Initialize();
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionFilter_Initialize();
    koBitmapEditorActionColor_Initialize();
    koBitmapEditorActionPremultiply_Initialize();
    koBitmapEditorActionZonePlate_Initialize();
    koBitmapEditorActionColorThreshold_Initialize();
    // Gathers, from every category, the IDs of the items under the group item named Group.
    const auto children = [](const QString& Group) {
        QStringList ids;
        auto categories = BitmapEditorActionService()->GetCategories()->GetEnumerator();
        while (categories->MoveNext())
            if (auto item = categories->GetCurrent()->GetItems()->FindItem(Group)) {
                auto it = item->GetItems()->GetEnumerator();
                while (it->MoveNext()) ids << it->GetCurrent()->GetID();
            }
        return ids;
    };
    EXPECT_EQ(children(QStringLiteral("adjust")),
              (QStringList{"color.alpha", "color.brightness", "color.hsl", "color.threshold", "premultiply",
                           "unpremultiply"}));
    const QStringList filters = children(QStringLiteral("filter"));
    EXPECT_TRUE(filters.contains(QStringLiteral("filter.zoneplate"))) << filters.join(u',').toStdString();
    // The filter list must equal a case-insensitive sort of itself.
    QStringList sorted = filters;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(filters, sorted);
    // Detaches in the reverse of the attach order above.
    koBitmapEditorActionColorThreshold_Finalize();
    koBitmapEditorActionZonePlate_Finalize();
    koBitmapEditorActionPremultiply_Finalize();
    koBitmapEditorActionColor_Finalize();
    koBitmapEditorActionFilter_Finalize();
    koBitmapEditorAction_Finalize();
}
