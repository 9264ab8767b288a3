/*
 * Tests the resize prompt and the canvas resize prompt through their setters and child widgets. It
 * covers the locked-aspect arithmetic with its minimum sizes, the lock checkbox and link panel,
 * and the resampler list and its change event. It also covers the 3x3 anchor button grid and live
 * typing into the width edit. A small helper sends key press and release pairs straight to a
 * widget.
 */
#include "bitmaptools/prompts/koBitmapEditorPromptResize.h"
#include "bitmaptools/prompts/koBitmapEditorPromptResizeCanvas.h"
#include "bitmapeditor/koBitmapEditorValueEdits.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <string>

TEST(PromptResize, TheLockedEditFollowsWithItsFloors)
{
    struct Case {
        const char* Name;
        int OriginalW, OriginalH;
        bool EditWidth;
        int Typed;
        int ExpectedW, ExpectedH;
    };
    // With the lock on, the side not typed is scaled from the typed one. For example, width 50 on
    // 200 x 100 gives height 50 * 100 / 200 = 25, and height 33 gives width 66. When the followed
    // side would fall below its floor, the floor wins and the typed side is recomputed from it.
    // Height 2 on a 500 x 1 original gives width 2 * 500 = 1000.
    const Case cases[] = {
        {"width of 200 x 100", 200, 100, true, 50, 50, 25},
        {"height of 200 x 100", 200, 100, false, 33, 66, 33},
        {"too thin: the height becomes 2", 500, 1, true, 1, 1000, 2},
        {"too narrow: the width becomes 1", 1, 1000, false, 1, 1, 1000},
        {"an empty original counts as 1 x 1", 0, 0, true, 7, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFrameResizePrompt frame;
        frame.SetOriginalImageWidth(c.OriginalW);
        frame.SetOriginalImageHeight(c.OriginalH);
        // The current size starts at the original, but at least 1 x 1, before the lock is turned
        // on.
        frame.SetImageWidth(std::max(1, c.OriginalW));
        frame.SetImageHeight(std::max(1, c.OriginalH));
        frame.SetLockAspect(true);
        if (c.EditWidth)
            frame.SetImageWidth(c.Typed);
        else
            frame.SetImageHeight(c.Typed);
        EXPECT_EQ(frame.ImageWidth(), c.ExpectedW);
        EXPECT_EQ(frame.ImageHeight(), c.ExpectedH);
    }
}

TEST(PromptResize, UnlockedEditsAreFreeAndTickingTheLockMakesTheHeightFollow)
{
    TFrameResizePrompt frame;
    frame.SetOriginalImageWidth(200);
    frame.SetOriginalImageHeight(100);
    frame.SetLockAspect(false);
    // The link panel is shown only while the aspect is locked.
    EXPECT_FALSE(frame.PanelLink()->isVisibleTo(&frame));
    frame.SetImageWidth(80);
    frame.SetImageHeight(70);
    EXPECT_EQ(frame.ImageHeight(), 70);
    // Ticking the lock recomputes the height from the width: 80 * 100 / 200 = 40, replacing the
    // typed 70.
    frame.CheckBoxLink()->click();
    EXPECT_TRUE(frame.LockAspect());
    EXPECT_TRUE(frame.PanelLink()->isVisibleTo(&frame));
    EXPECT_EQ(frame.ImageHeight(), 40);
}

TEST(PromptResize, TheFilterListIsInResamplerOrderAndReportsChanges)
{
    TFrameResizePrompt frame;
    // The combo box item index equals the resampler enum value, which is why itemText is indexed
    // by brLanczos and brSinsh.
    ASSERT_EQ(frame.ComboBoxResample()->count(), 13);
    EXPECT_EQ(frame.ComboBoxResample()->itemText(brLanczos), QStringLiteral("Lanczos"));
    EXPECT_EQ(frame.ComboBoxResample()->itemText(brSinsh), QStringLiteral("Sinsh"));
    int changes = 0;
    frame.OnChange = [&](TFrameCustomResizePrompt*) { ++changes; };
    frame.SetResampler(brGaussian);
    EXPECT_EQ(frame.Resampler(), brGaussian);
    EXPECT_EQ(changes, 1);
}

TEST(PromptResizeCanvas, AnchorImagesPointAwayFromTheAnchor)
{
    TFrameResizeCanvasPrompt frame;
    EXPECT_EQ(frame.ResizeAlignment(), raCenter);
    // Reads the image index shown on each cell of the 3x3 grid, row by row.
    auto images = [&] {
        std::vector<std::vector<int>> grid(3, std::vector<int>(3));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) grid[size_t(r)][size_t(c)] = frame.ImageIndex(r, c);
        return grid;
    };
    EXPECT_EQ(images(), (std::vector<std::vector<int>>{{raTopLeft, raTop, raTopRight},
                                                       {raLeft, 8, raRight},
                                                       {raBottomLeft, raBottom, raBottomRight}}));
    // After anchoring top-left, the anchor cell shows image 8 and its neighbours show the arrows
    // pointing away from it. Cells two steps away show -1 and have no icon.
    frame.Button(0, 0)->trigger();
    EXPECT_EQ(frame.ResizeAlignment(), raTopLeft);
    EXPECT_EQ(images(), (std::vector<std::vector<int>>{{8, raRight, -1}, {raBottom, raBottomRight, -1}, {-1, -1, -1}}));
    EXPECT_TRUE(frame.Button(2, 2)->icon().isNull()) << "a cell beyond the neighbours shows nothing";
    // Anchoring at the right edge shifts the same pattern, so the left column is empty.
    frame.Button(1, 2)->trigger();
    EXPECT_EQ(frame.ResizeAlignment(), raRight);
    EXPECT_EQ(images(), (std::vector<std::vector<int>>{{-1, raTopLeft, raTop}, {-1, raLeft, 8}, {-1, raBottomLeft, raBottom}}));
}

namespace {

// Sends the press and release directly to the target, with optional text for printable keys.
void Key(QWidget* Target, int Key, const QString& Text = {})
{
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
    QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
    QApplication::sendEvent(Target, &press);
    QApplication::sendEvent(Target, &release);
}

} // namespace

TEST(PromptResize, AnEntryBeingTypedIsLeftAloneUntilItIsANumber)
{
    TFrameResizePrompt frame;
    frame.SetOriginalImageWidth(200);
    frame.SetOriginalImageHeight(100);
    frame.SetImageWidth(200);
    frame.SetImageHeight(100);
    frame.SetLockAspect(true);
    // The frame is shown and activated so the edit can really hold focus, which the assert below
    // confirms before typing.
    frame.show();
    QApplication::setActiveWindow(&frame);
    frame.EditWidth()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(frame.EditWidth()->hasFocus());
    frame.EditWidth()->selectAll();
    // Select-all followed by Backspace empties the edit. The test expects an empty entry to leave
    // the height unchanged.
    Key(frame.EditWidth(), Qt::Key_Backspace);
    EXPECT_EQ(frame.ImageHeight(), 100) << "an empty entry changes nothing";
    Key(frame.EditWidth(), Qt::Key_5, QStringLiteral("5"));
    Key(frame.EditWidth(), Qt::Key_0, QStringLiteral("0"));
    // Only after "50" is typed does the height follow: 50 * 100 / 200 = 25.
    EXPECT_EQ(frame.ImageWidth(), 50);
    EXPECT_EQ(frame.ImageHeight(), 25);
}
