// Value edits: the 0..240 colour scale, RGB and HSL edits that fire only for the user, labels that drag
// their spin edit's value, and the popup that lends a spin edit a window over its label.
#include "bitmapeditor/koBitmapEditorValueEdits.h"

#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// One expected row: a colour and its hue, luminance and saturation on the 0..240 scale.
struct THLS {
    TColor Color;
    int Hue, Luminance, Saturation;
};

// Drags a label with the left button from X0 through the given X positions (widget coordinates).
void Drag(QWidget* Label, int X0, std::initializer_list<int> Xs, bool Release = true)
{
    // Presses at (X0, 5), moves through each X at the same height and, if asked, releases at the
    // last X, which needs Xs to be non-empty.
    QTest::mousePress(Label, Qt::LeftButton, {}, QPoint(X0, 5));
    for (int x : Xs) QTest::mouseMove(Label, QPoint(x, 5));
    if (Release) QTest::mouseRelease(Label, Qt::LeftButton, {}, QPoint(*(Xs.end() - 1), 5));
}

} // namespace

TEST(ColorHLS, TheDialogScaleAtItsCornersAndGreys)
{
    // Hand-computed on the 0..240 scale: greys have hue 160 and no saturation.
    const THLS table[] = {
        {RGBColor(0, 0, 0), 160, 0, 0},         {RGBColor(255, 255, 255), 160, 240, 0},
        {RGBColor(127, 127, 127), 160, 120, 0}, {RGBColor(255, 0, 0), 0, 120, 240},
        {RGBColor(0, 255, 0), 80, 120, 240},    {RGBColor(0, 0, 255), 160, 120, 240},
        {RGBColor(255, 255, 0), 40, 120, 240},  {RGBColor(0, 255, 255), 120, 120, 240},
    };
    // Each row is checked both ways: the colour to HLS, and the expected HLS back to the exact
    // colour.
    for (const THLS& row : table) {
        int h = -1, l = -1, s = -1;
        ColorRGBToHLS(row.Color, h, l, s);
        EXPECT_EQ(h, row.Hue) << std::hex << row.Color.Value;
        EXPECT_EQ(l, row.Luminance) << std::hex << row.Color.Value;
        EXPECT_EQ(s, row.Saturation) << std::hex << row.Color.Value;
        EXPECT_EQ(ColorHLSToRGB(row.Hue, row.Luminance, row.Saturation), row.Color) << std::hex << row.Color.Value;
    }
}

TEST(ColorHLS, RoundTripsStayWithinOneStepPerChannel)
{
    // 16 reds, 6 greens and 4 blues make 384 colours, with each channel's ends 0 and 255 included;
    // each colour must come back within 2 of itself in every channel.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 85) {
                int h, l, s;
                ColorRGBToHLS(RGBColor(r, g, b), h, l, s);
                ASSERT_GE(h, 0);
                ASSERT_LE(h, 240);
                const TColor back = ColorHLSToRGB(h, l, s);
                EXPECT_NEAR(GetRValue(back), r, 2) << r << "," << g << "," << b;
                EXPECT_NEAR(GetGValue(back), g, 2) << r << "," << g << "," << b;
                EXPECT_NEAR(GetBValue(back), b, 2) << r << "," << g << "," << b;
            }
}

TEST(ColorEditRGB, CodeNeverFiresOnChangeButTheUserDoes)
{
    TFrameBitmapEditorColorEditRGB edit;
    int changes = 0;
    edit.OnChange = [&](TFrameBitmapEditorColorEdit*) { ++changes; };
    // Red is the third byte from the bottom and blue the lowest, so 0x10, 0x20 and 0x30 show as
    // 16, 32 and 48.
    edit.SetColor(0x80102030);
    EXPECT_EQ(edit.LabelColorRedValue->text(), QStringLiteral("16"));
    EXPECT_EQ(edit.LabelColorGreenValue->text(), QStringLiteral("32"));
    EXPECT_EQ(edit.LabelColorBlueValue->text(), QStringLiteral("48"));
    EXPECT_EQ(edit.EditColorGreen->Value(), 32);
    // The same colour is set again from code, and no change is told.
    edit.SetColor(0x80102030);
    EXPECT_EQ(changes, 0);

    // A value set on the spin edit counts as the user's and fires once.
    edit.EditColorGreen->SetValue(200);
    EXPECT_EQ(changes, 1);
    // The edit gives channels only; the host keeps the alpha.
    EXPECT_EQ(edit.Color(), 0x0010C830u);
    EXPECT_EQ(edit.LabelColorGreenValue->text(), QStringLiteral("200"));
}

TEST(ColorEditHSL, GreysShowHue160AndEditsKeepTheValuesAsEntered)
{
    TFrameBitmapEditorColorEditHSL edit;
    int changes = 0;
    edit.OnChange = [&](TFrameBitmapEditorColorEdit*) { ++changes; };
    // 0x80 in each channel: 128 x 240 / 255 = 120.47, shown as luminance 120.
    edit.SetColor(0x00808080);
    EXPECT_EQ(edit.LabelColorHValue->text(), QStringLiteral("160"));
    EXPECT_EQ(edit.LabelColorSValue->text(), QStringLiteral("0"));
    EXPECT_EQ(edit.LabelColorLValue->text(), QStringLiteral("120"));
    EXPECT_EQ(changes, 0);

    // A hue on a grey gives the grey of luminance 120 back, and still shows what was typed.
    edit.EditColorH->SetValue(40);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(edit.ColorH(), 40);
    EXPECT_EQ(edit.LabelColorHValue->text(), QStringLiteral("40"));
    // Hue 40 with saturation 0 and luminance 120 comes back as 0x7F in each channel, one below the
    // 0x80 that was set, while ColorH keeps 40.
    EXPECT_EQ(edit.Color(), 0x007F7F7Fu);
    edit.EditColorS->SetValue(240);
    EXPECT_EQ(changes, 2);
    // Full saturation at hue 40 and luminance 120 is the yellow of the HLS table above.
    EXPECT_EQ(edit.Color(), 0x00FFFF00u) << std::hex << edit.Color();
}

TEST(ValueTracker, DraggingANameLabelMovesItsValueByPixelsWithinItsLimits)
{
    TFrameBitmapEditorColorEditRGB edit;
    edit.show();
    int changes = 0;
    edit.OnChange = [&](TFrameBitmapEditorColorEdit*) { ++changes; };
    edit.SetColor(0x00F00000);
    // Red starts at 240 (0xF0); a 10-pixel drag to the right, held without release, gives 250, one
    // step per pixel.
    Drag(edit.LabelColorRed, 5, {15}, false);
    EXPECT_EQ(edit.EditColorRed->Value(), 250);
    EXPECT_EQ(edit.Color(), 0x00FA0000u);
    // 395 pixels from the start would pass 255 by far, so the value stops at 255.
    QTest::mouseMove(edit.LabelColorRed, QPoint(400, 5));
    EXPECT_EQ(edit.EditColorRed->Value(), 255);
    // Moving 5 pixels back from the limit gives 250: each move adds to the value as it now stands,
    // so the pixels past the limit are not owed back.
    QTest::mouseMove(edit.LabelColorRed, QPoint(395, 5));
    EXPECT_EQ(edit.EditColorRed->Value(), 250);
    QTest::mouseRelease(edit.LabelColorRed, Qt::LeftButton, {}, QPoint(395, 5));
    const int afterRelease = changes;
    EXPECT_GT(afterRelease, 0);
    // After the release the label no longer drags.
    QTest::mouseMove(edit.LabelColorRed, QPoint(10, 5));
    EXPECT_EQ(edit.EditColorRed->Value(), 250);
    EXPECT_EQ(changes, afterRelease);

    // Dragging left stops at the minimum.
    Drag(edit.LabelColorBlue, 300, {0, -300});
    // Blue is 0 from the start; dragging 600 pixels to the left keeps it at 0.
    EXPECT_EQ(edit.EditColorBlue->Value(), 0);
}

TEST(ValueTracker, AttachesOnlyToUnhandledLabelsOfSpinEditsAtAnyDepth)
{
    QWidget root;
    auto* inner = new QWidget(&root);
    auto* deep = new QWidget(inner);
    auto* tracked = new QLabel(QStringLiteral("Size:"), deep);
    auto* trackedEdit = new TBMDSpinEdit(deep);
    trackedEdit->SetMaxValue(100);
    trackedEdit->SetIncrement(2);
    tracked->setBuddy(trackedEdit);
    auto* clicked = new QLabel(QStringLiteral("7"), deep);
    auto* clickedEdit = new TBMDSpinEdit(deep);
    clickedEdit->SetMaxValue(100);
    clicked->setBuddy(clickedEdit);
    int clicks = 0;
    TLabelMouseHandlers::Of(clicked, true)->OnClick = [&](QLabel*) { ++clicks; };
    auto* plain = new QLabel(QStringLiteral("no edit"), deep);
    root.show();

    int presses = 0;
    // Every label under root, however deep, that has a spin edit buddy and no mouse handler of its
    // own gets a tracker. The callback runs on its press and starts the drag from the press's
    // global x.
    AttachValueTrackers(&root, [&](QLabel* Label, QMouseEvent* Event) {
        ++presses;
        TrackValue(Label, qobject_cast<TBMDSpinEdit*>(Label->buddy()), qRound(Event->globalPosition().x()));
    });
    // The label without a buddy gets no handlers, so asking with false finds none.
    EXPECT_FALSE(TLabelMouseHandlers::Of(plain, false));
    // The program's own cursor, not a system shape.
    EXPECT_EQ(tracked->cursor().shape(), Qt::BitmapCursor);

    Drag(tracked, 0, {5});
    // One press reached the callback, so one tracker was started.
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(trackedEdit->Value(), 10); // increment 2 per pixel

    // A label with a click of its own keeps it and drags nothing.
    Drag(clicked, 0, {5});
    // The press count stays 1, because the click handler set before attaching keeps this label.
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(clickedEdit->Value(), 0);
    EXPECT_EQ(clicks, 1);
}

TEST(ValueTracker, ACallbackEndsTheDragBySayingStop)
{
    QLabel label(QStringLiteral("drag"));
    label.show();
    std::vector<float> seen;
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(0, 5));
    // Started by hand with tag 7 from the press's global x. The values seen show 0.5 per pixel
    // from 0, so x = 2 gives 1 and x = 4 gives 2.
    QPointer<TValueTracker> tracker = TrackValue(&label, label.mapToGlobal(QPoint(0, 5)).x(), 7, 0.5f, 10, -10, 0,
                                                 [&](int Tag, bool& Continue, float Value) {
                                                     EXPECT_EQ(Tag, 7);
                                                     seen.push_back(Value);
                                                     if (Value >= 2) Continue = false;
                                                 });
    float done = -1;
    // OnDone gets the last value when the drag ends.
    tracker->OnDone = [&](float Value) { done = Value; };
    for (int x : {2, 4, 6, 8}) QTest::mouseMove(&label, QPoint(x, 5));
    // Setting Continue to false at 2 ends the drag, so the moves to 6 and 8 reach no callback.
    EXPECT_EQ(seen, (std::vector<float>{1, 2}));
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(tracker->Tracking());
}

TEST(ControlPopup, AValueLabelShowsItsEditOverItUntilEnterOrEsc)
{
    TFrameBitmapEditorColorEditRGB edit;
    edit.show();
    edit.SetColor(0x00123456);
    // A click on the value label moves the spin edit into a popup window of its own.
    QTest::mouseClick(edit.LabelColorGreenValue, Qt::LeftButton, {}, QPoint(3, 3));
    auto* popup = qobject_cast<TControlPopupForm*>(edit.EditColorGreen->window());
    ASSERT_TRUE(popup);
    QPointer<TControlPopupForm> alive(popup);
    EXPECT_EQ(popup->Control(), edit.EditColorGreen);
    EXPECT_TRUE(edit.EditColorGreen->isVisible());
    // Over the value, wide enough to show the largest value whole beside its buttons, the digits' right edge
    // where the value's was.
    const QRect value(edit.LabelColorGreenValue->mapToGlobal(QPoint(0, 0)), edit.LabelColorGreenValue->size());
    const QRect shown(popup->pos(), popup->size());
    EXPECT_TRUE(shown.contains(value)) << "popup " << shown.width() << "x" << shown.height();
    EXPECT_EQ(shown.right(), value.right());
    EXPECT_EQ(shown.top(), value.top());
    QLineEdit* digits = edit.EditColorGreen->findChild<QLineEdit*>();
    ASSERT_NE(digits, nullptr);
    // Green 0x34 shows as 52.
    EXPECT_EQ(digits->text(), QStringLiteral("52"));
    // The digits must be wide enough for the widest value, 255, in the font they use.
    EXPECT_GE(digits->contentsRect().width(), digits->fontMetrics().horizontalAdvance(QStringLiteral("255")))
        << "255 fits";
    EXPECT_GE(edit.EditColorGreen->width(), edit.EditColorGreen->sizeHint().width());

    // Escape gives the spin edit back to the frame, hidden, and the popup is deleted later.
    QTest::keyClick(edit.EditColorGreen, Qt::Key_Escape);
    EXPECT_EQ(edit.EditColorGreen->parentWidget(), &edit);
    EXPECT_FALSE(edit.EditColorGreen->isVisible());
    // Runs the deferred deletions, so the popup is gone and the guarded pointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);

    // A second round works the same, and Enter closes it too.
    QTest::mouseClick(edit.LabelColorRedValue, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(qobject_cast<TControlPopupForm*>(edit.EditColorRed->window()));
    // Return closes the popup as Escape did.
    QTest::keyClick(edit.EditColorRed, Qt::Key_Return);
    EXPECT_EQ(edit.EditColorRed->parentWidget(), &edit);
    EXPECT_FALSE(edit.EditColorRed->isVisible());
}
