/*
 * Tests the copy, cut and paste actions of the bitmap editor against a real editor and the system
 * clipboard. The fixture loads a 32 x 32 picture with distinct pixels and subscribes a sink that
 * records the name of every committed change. It then creates the four actions by id through the
 * action service, and helpers run them by their index in that list and read the clipboard back as
 * a 32-bit bitmap. The tests check registration, what each action puts on or takes from the
 * clipboard, the mask and floating selection left afterwards, the undo step recorded, and the
 * refusal of oversized or text-only clipboard contents.
 */
#include "bitmaptools/actions/koBitmapEditorActionClip.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "bitmaptools/actions/koGraphics32Clipboard.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "platform/Exceptions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

#include <vector>

namespace clip_actions_test {

// Keeps the change action name of each commit the editor reports and ignores every other
// notification kind, so a test can tell how many steps an action recorded and under what name.
struct TSteps : IBitmapEditorNotification {
    QStringList Committed;
    void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
    {
        if (Kind == enCommitted) Committed << Editor->GetChangeAction();
    }
};

// A 32 x 32 image whose pixel (x, y) is unique and half of them translucent.
TBitmap Picture()
{
    // Red and green are x and y times 8 (0 to 248), so no two pixels match. Alpha alternates by
    // the parity of x + y: (0, 0) has 200 and (1, 0) has 255.
    QImage image(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) image.setPixel(x, y, qRgba(x * 8, y * 8, 77, (x + y) % 2 ? 255 : 200));
    return TBitmap::FromQImage(image);
}

class ClipActions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionClip_Initialize();
        koBitmapEditorActionUndo_Initialize();
    }
    static void TearDownTestSuite()
    {
        koBitmapEditorActionUndo_Finalize();
        koBitmapEditorActionClip_Finalize();
        koBitmapEditorAction_Finalize();
    }
    void SetUp() override
    {
        // A new editor for each test keeps the mask, floating selection and undo history of one
        // test out of the next.
        Editor = std::make_unique<TBitmapEditor>();
        Editor->SetBitmap(Picture());
        Editor->Subscribe(&Steps);
        // The order of these ids fixes the indices used by Run: 0 copy, 1 cut, 2 paste, 3 undo.
        for (const char* id : {"copy", "cut", "paste", "undo"})
            Actions.push_back(BitmapEditorActionService()->CreateAction(Editor.get(), QString::fromLatin1(id)));
        // Stops this test before any helper indexes a null action if an id is not registered.
        ASSERT_TRUE(Actions[0] && Actions[1] && Actions[2] && Actions[3]);
    }
    void TearDown() override
    {
        // Releases the actions, which were created for this editor, and unsubscribes the sink
        // before the editor is destroyed.
        Actions.clear();
        Editor->Unsubscribe(&Steps);
        Editor.reset();
    }
    void Run(int Index) { Actions[size_t(Index)]->Execute(Editor->GetBuffer()); }
    void Copy() { Run(0); }
    void Cut() { Run(1); }
    void Paste() { Run(2); }
    // Selects the rectangle fully.
    void Select(const QRect& Rect)
    {
        IBitmapEditorMask* mask = Editor->GetMask();
        // The mask holds one byte per pixel, row by row at the mask's width. QRect's right and
        // bottom are inclusive, so QRect(2, 3, 4, 5) marks x 2..5 and y 3..7. soReplace drops any
        // earlier selection.
        std::vector<uint8_t> bytes(size_t(mask->GetCount()), 0);
        for (int y = Rect.top(); y <= Rect.bottom(); ++y)
            for (int x = Rect.left(); x <= Rect.right(); ++x) bytes[size_t(y * mask->GetWidth() + x)] = 255;
        mask->ApplyMask(bytes.data(), soReplace);
    }
    TBitmap32 Clipboard()
    {
        TBitmap32 result;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions
        // returning void. On failure the default-constructed bitmap comes back.
        EXPECT_TRUE(PasteBitmap32FromClipboard(result));
        return result;
    }

    std::unique_ptr<TBitmapEditor> Editor;
    std::vector<std::shared_ptr<IBitmapEditorAction>> Actions;
    TSteps Steps;
};

} // namespace clip_actions_test

using namespace clip_actions_test;

TEST_F(ClipActions, RegisteredInTheClipboardCategoryWithTheirKeys)
{
    const struct {
        int Index;
        const char* Caption;
        uint16_t Key;
    } cases[] = {{0, "Copy", 0x4043}, {1, "Cut", 0x4058}, {2, "Paste", 0x4056}};
    for (const auto& c : cases) {
        EXPECT_EQ(Actions[size_t(c.Index)]->GetCaption(), QString::fromLatin1(c.Caption));
        EXPECT_EQ(Actions[size_t(c.Index)]->GetShortCut().Value, c.Key) << c.Caption;
    }
    auto category = BitmapEditorActionService()->GetCategories()->FindCategory(QStringLiteral("clipboard"));
    ASSERT_TRUE(category);
    QStringList ids;
    auto it = category->GetExtensions()->GetEnumerator();
    while (it->MoveNext()) ids << it->GetCurrent();
    EXPECT_EQ(ids, (QStringList{"copy", "cut", "paste"}));
}

TEST_F(ClipActions, CopyWithoutSelectionThenPasteFloatsTheWholeImageAtTheCorner)
{
    // A copy of the buffer taken before anything runs, to compare against the clipboard and the
    // floating pixels.
    const TBitmap32 before = Editor->GetBuffer();
    Copy();
    EXPECT_TRUE(Steps.Committed.isEmpty()) << "a copy records nothing";
    const TBitmap32 copied = Clipboard();
    ASSERT_EQ(copied.Width(), 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(copied.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;

    // Paste is enabled once the clipboard holds a bitmap.
    ASSERT_TRUE(Actions[2]->GetEnabled());
    Paste();
    EXPECT_EQ(Steps.Committed, QStringList{"Paste"});
    IBitmapEditorFloatingSelection* floating = Editor->GetFloatingSelection();
    ASSERT_TRUE(floating && floating->GetBitmap());
    EXPECT_EQ(floating->GetPosition(), QPoint(0, 0));
    // The pasted rectangle becomes the full-strength selection.
    EXPECT_EQ(Editor->GetMask()->GetBounds(255), QRect(0, 0, 32, 32));
    // A pixel far from the origin shows that the floating bitmap is not shifted or cropped.
    EXPECT_EQ(floating->GetBitmap()->Pixel(31, 30), before.Pixel(31, 30));
}

TEST_F(ClipActions, CopyOfAFeatheredSelectionTakesItsBoundsWithScaledAlpha)
{
    // Mask byte 128 over (4, 5)-(7, 7), 255 at its first pixel.
    IBitmapEditorMask* mask = Editor->GetMask();
    // Mask 128 over x 4..6 and y 5..6. The copy is cropped to the bounds of the nonzero mask, 3 x
    // 2, whatever the strength.
    std::vector<uint8_t> bytes(size_t(mask->GetCount()), 0);
    for (int y = 5; y <= 6; ++y)
        for (int x = 4; x <= 6; ++x) bytes[size_t(y * 32 + x)] = 128;
    bytes[size_t(5 * 32 + 4)] = 255;
    mask->ApplyMask(bytes.data(), soReplace);
    Copy();
    const TBitmap32 copied = Clipboard();
    ASSERT_EQ(copied.Width(), 3);
    ASSERT_EQ(copied.Height(), 2);
    const TBitmap32& image = Editor->GetBuffer();
    EXPECT_EQ(copied.Pixel(0, 0), image.Pixel(4, 5)) << "fully selected";
    // 200 and 255 at mask 128: about half.
    for (const QPoint p : {QPoint(1, 0), QPoint(2, 1), QPoint(0, 1)}) {
        // Every source pixel checked here has x + y even, so alpha 200. At mask 128 the copied
        // alpha must be 100 within one, while the low 24 bits (the colour) stay exactly as they
        // were.
        const TColor32 source = image.Pixel(4 + p.x(), 5 + p.y());
        const TColor32 pixel = copied.Pixel(p.x(), p.y());
        EXPECT_EQ(pixel & 0xFFFFFFu, source & 0xFFFFFFu);
        EXPECT_NEAR(AlphaComponent(pixel), AlphaComponent(source) / 2, 1);
    }
}

TEST_F(ClipActions, CopyWhileFloatingCopiesTheFloatingPixelsAndLeavesThemFloating)
{
    // Lifts the 2 x 2 corner and moves it to (10, 7), so the copy must take the floating bitmap
    // rather than the image at either position.
    Select(QRect(0, 0, 2, 2));
    IBitmapEditorFloatingSelection* floating = Editor->FloatSelection(faCutMove);
    ASSERT_TRUE(floating && floating->GetBitmap());
    floating->SetOffset({10, 7});
    // Snapshot of the lifted pixels, taken before Copy so the comparison does not depend on what
    // Copy does to them.
    const TBitmap32 lifted = *floating->GetBitmap();
    Copy();
    EXPECT_TRUE(Editor->GetFloatingSelection() && Editor->GetFloatingSelection()->GetBitmap());
    const TBitmap32 copied = Clipboard();
    ASSERT_EQ(copied.Width(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(copied.Pixel(x, y), lifted.Pixel(x, y));
}

TEST_F(ClipActions, CutClearsTheSelectionToTheTransparentColourAsOneStep)
{
    // Without a selection there is nothing to cut, so the action reports itself disabled.
    EXPECT_FALSE(Actions[1]->GetEnabled()) << "nothing selected";
    const TBitmap32 before = Editor->GetBuffer();
    Select(QRect(2, 3, 4, 5));
    ASSERT_TRUE(Actions[1]->GetEnabled());
    // Drops anything recorded so far, so the check sees only what Cut commits.
    Steps.Committed.clear();
    Cut();
    EXPECT_EQ(Steps.Committed, QStringList{"Cut"});
    const TBitmap32& after = Editor->GetBuffer();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Inside the cut rectangle only alpha is checked, as zero. Outside it every pixel must
            // be bit-identical.
            const bool inside = QRect(2, 3, 4, 5).contains(x, y);
            if (inside)
                ASSERT_EQ(AlphaComponent(after.Pixel(x, y)), 0) << x << "," << y;
            else
                ASSERT_EQ(after.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;
        }
    EXPECT_EQ(Editor->GetMask()->GetBounds(255), QRect(2, 3, 4, 5)) << "the selection stays";
    const TBitmap32 copied = Clipboard();
    // The clipboard holds the 4 x 5 selection. Its pixel (3, 4) comes from (2 + 3, 3 + 4) = (5,
    // 7), the rectangle's last corner.
    ASSERT_EQ(copied.Width(), 4);
    EXPECT_EQ(copied.Pixel(3, 4), before.Pixel(5, 7));

    ASSERT_TRUE(Actions[3]->GetEnabled());
    // The undo caption names the last committed step, and running it restores every pixel.
    EXPECT_EQ(Actions[3]->GetCaption(), QStringLiteral("Undo Cut"));
    Run(3);
    const TBitmap32& restored = Editor->GetBuffer();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(restored.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;
}

TEST_F(ClipActions, PasteSelectsThePastedRectangle)
{
    // A half-transparent 10 x 10 bitmap put on the clipboard directly, with no copy action
    // involved.
    TBitmap32 small(10, 10);
    small.Clear(0x80336699);
    CopyBitmap32ToClipboard(small);
    Paste();
    EXPECT_EQ(Editor->GetMask()->GetBounds(255), QRect(0, 0, 10, 10));
    ASSERT_TRUE(Editor->GetFloatingSelection());
    EXPECT_EQ(Editor->GetFloatingSelection()->GetBitmap()->Pixel(9, 9), 0x80336699u);
}

TEST_F(ClipActions, PasteLargerThanTheImageSaysSoAndChangesNothing)
{
    Select(QRect(2, 2, 4, 4));
    // copy() takes a deep copy, so later changes to the buffer cannot reach the snapshot.
    const QImage before = Editor->GetBuffer().ToQImage().copy();
    const struct {
        int Width, Height;
    } cases[] = {{40, 40}, {33, 1}, {1, 33}};
    for (const auto& c : cases) {
        Steps.Committed.clear();
        TBitmap32 large(c.Width, c.Height);
        large.Clear(0xFF000000);
        CopyBitmap32ToClipboard(large);
        // Paste must throw; reaching ADD_FAILURE means it floated the bitmap.
        try {
            Paste();
            ADD_FAILURE() << "a " << c.Width << " x " << c.Height << " bitmap floated on a 32 x 32 image";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("The picture on the clipboard (%1 x %2) is larger than the image (32 x 32).")
                                       .arg(c.Width)
                                       .arg(c.Height));
        }
        // After a refusal nothing is committed, nothing floats, and the selection and pixels are
        // as before.
        EXPECT_TRUE(Steps.Committed.isEmpty()) << c.Width << " x " << c.Height;
        EXPECT_FALSE(Editor->GetFloatingSelection() && Editor->GetFloatingSelection()->GetBitmap());
        EXPECT_EQ(Editor->GetMask()->GetBounds(255), QRect(2, 2, 4, 4));
        EXPECT_EQ(Editor->GetBuffer().ToQImage(), before);
    }
    // A picture of the image's own size still pastes.
    TBitmap32 same(32, 32);
    // A picture exactly the image's size is accepted, so only a strictly larger one is refused.
    same.Clear(0x80112233);
    CopyBitmap32ToClipboard(same);
    Paste();
    EXPECT_EQ(Steps.Committed, QStringList{QStringLiteral("Paste")});
    ASSERT_TRUE(Editor->GetFloatingSelection() && Editor->GetFloatingSelection()->GetBitmap());
}

TEST_F(ClipActions, TextOnlyClipboardDisablesPasteAndKeepsTheSelection)
{
    Select(QRect(1, 1, 3, 3));
    Steps.Committed.clear();
    // QClipboard::setMimeData takes ownership of the object, so it is not deleted here.
    auto* text = new QMimeData;
    text->setText(QStringLiteral("words"));
    QGuiApplication::clipboard()->setMimeData(text);
    EXPECT_FALSE(Actions[2]->GetEnabled());
    // Paste runs while disabled and must then change nothing.
    Paste();
    EXPECT_TRUE(Steps.Committed.isEmpty());
    EXPECT_EQ(Editor->GetMask()->GetBounds(255), QRect(1, 1, 3, 3));
}
