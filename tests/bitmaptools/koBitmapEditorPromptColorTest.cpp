/*
 * Tests the colour prompt frame through its public setters and child widgets. It checks the
 * initial black colour and the tooltip hint built from the colour, and that one caption stays
 * visible whichever mode the checkbox is in. It also checks fixed versus auto-sized label width.
 * Finally, clicks either raise OnChange or go through the ColorDialogExecute hook. The helpers
 * read the hint line by line and simulate a left click on the swatch.
 */
#include "bitmaptools/prompts/koBitmapEditorPromptColor.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace color_prompt_test {

// The swatch tooltip holds one hint item per line, so the tests split it and compare the lines as
// a list.
QStringList HintLines(const TFrameColorPrompt& Frame)
{
    return Frame.PanelColor->toolTip().split(QLatin1Char('\n'));
}

void ClickSwatch(TFrameColorPrompt& Frame)
{
    QWidget* swatch = Frame.PanelColor;
    // The click lands a few pixels inside the swatch. Its global position is mapped from the
    // swatch, as a real click would carry it.
    const QPointF at(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, at, swatch->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The release reports no buttons still held, which completes a press-release pair on the same
    // widget.
    QMouseEvent release(QEvent::MouseButtonRelease, at, swatch->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(swatch, &press);
    QApplication::sendEvent(swatch, &release);
}

TEST(ColorPromptFrame, NewFrameShowsBlackAndTheHintFollowsTheColour)
{
    TFrameColorPrompt frame;
    EXPECT_EQ(frame.Color(), clBlack);
    EXPECT_EQ(HintLines(frame), (QStringList{"Color: $000000", "Red: 0", "Green: 0", "Blue: 0"}));
    EXPECT_EQ(frame.PanelColor->palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_TRUE(frame.AutoSizeLabel());

    int changes = 0;
    frame.OnChange = [&](TFrameColorPrompt*) { ++changes; };
    // The low byte is red. 0x00336699 gives red 0x99 = 153, green 0x66 = 102 and blue 0x33 = 51,
    // and the hint writes them red first as $996633.
    frame.SetColor(TColor(0x00336699));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(HintLines(frame), (QStringList{"Color: $996633", "Red: 153", "Green: 102", "Blue: 51"}));
    EXPECT_EQ(frame.PanelColor->palette().color(QPalette::Window), QColor(0x99, 0x66, 0x33));

    // The same colour again: no event, hint untouched.
    frame.PanelColor->setToolTip(QStringLiteral("marker"));
    frame.SetColor(TColor(0x00336699));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(frame.PanelColor->toolTip(), QStringLiteral("marker"));
}

TEST(ColorPromptFrame, CheckboxModeKeepsExactlyOneCaptionAtTheLeft)
{
    TFrameColorPrompt frame;
    frame.SetCaption(QStringLiteral("Shadow color:"));
    EXPECT_EQ(frame.CheckBoxCaption->text(), QStringLiteral("Shadow color:"));
    // Toggling on, off, on, off checks both directions twice, so a switch back cannot leave both
    // captions shown or neither.
    for (bool on : {true, false, true, false}) {
        frame.SetCheckbox(on);
        // Runs the layout now, so the geometry read below reflects the caption that was just
        // switched in.
        frame.layout()->activate();
        EXPECT_EQ(frame.LabelCaption->isVisibleTo(&frame), !on);
        EXPECT_EQ(frame.CheckBoxCaption->isVisibleTo(&frame), on);
        QWidget* shown = on ? static_cast<QWidget*>(frame.CheckBoxCaption) : frame.LabelCaption;
        EXPECT_EQ(shown->geometry().left(), 8);
        EXPECT_LT(shown->geometry().right(), frame.PanelColorBorder->geometry().left());
    }
}

TEST(ColorPromptFrame, FixedLabelWidthStopsFollowingTheText)
{
    TFrameColorPrompt frame;
    // Giving a fixed width turns auto size off, so later caption changes keep the width at 100.
    frame.SetLabelWidth(100);
    EXPECT_FALSE(frame.AutoSizeLabel());
    EXPECT_EQ(frame.LabelWidth(), 100);
    frame.SetCaption(QStringLiteral("A much longer caption than before:"));
    EXPECT_EQ(frame.LabelWidth(), 100);

    // Back to auto size: the width follows the text again.
    frame.SetAutoSizeLabel(true);
    EXPECT_GT(frame.LabelWidth(), 100);
}

TEST(ColorPromptFrame, ClicksAndTheColourDialog)
{
    TFrameColorPrompt frame;
    frame.SetCheckbox(true);
    int changes = 0;
    frame.OnChange = [&](TFrameColorPrompt*) { ++changes; };

    frame.CheckBoxCaption->click();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(frame.Checked());
    frame.SetChecked(false);
    EXPECT_EQ(changes, 2);
    // Setting the state it already has raises no event, so the count stays at 2.
    frame.SetChecked(false);
    EXPECT_EQ(changes, 2);

    struct TAnswer {
        bool Ok;
        TColor Color;
    };
    // Successive swatch clicks use the three scripted answers in order: cancel, then OK with the
    // unchanged black, then OK with a new colour.
    std::vector<TAnswer> answers{{false, TColor(0x0000FF)}, {true, clBlack}, {true, TColor(0x00FF00)}};
    size_t asked = 0;
    TColor offered;
    // The hook gets the current colour by reference, records it and overwrites it with the answer.
    // Its return value tells the frame whether the dialog was confirmed.
    frame.ColorDialogExecute = [&](TFrameColorPrompt*, TColor& Value) {
        offered = Value;
        const TAnswer answer = answers[asked++];
        Value = answer.Color;
        return answer.Ok;
    };
    // On cancel the frame keeps black, even though the hook wrote 0x0000FF into Value.
    ClickSwatch(frame); // cancelled
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(offered, clBlack);
    EXPECT_EQ(frame.Color(), clBlack);
    EXPECT_EQ(changes, 2);
    // Confirming the colour the frame already has is not a change.
    ClickSwatch(frame); // OK with the colour it had
    EXPECT_EQ(changes, 2);
    ClickSwatch(frame); // OK with a new colour
    EXPECT_EQ(asked, 3u);
    EXPECT_EQ(frame.Color(), TColor(0x00FF00));
    EXPECT_EQ(changes, 3);
}

} // namespace color_prompt_test
