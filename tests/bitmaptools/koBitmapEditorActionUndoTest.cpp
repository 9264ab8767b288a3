/*
 * Tests the undo and redo actions on an 8 x 8 white editor that has pen and eraser tools. Stroke
 * drives a tool through BeginOperation, ContinueOperation and EndOperation, so each stroke is
 * recorded as one step. Stack() reaches the TUndoStack that both actions share in order to count
 * steps. The tests cover captions and hints that carry the step name, going back and forth,
 * dropping the redo history, recording only committed changes, how long the shared history lives,
 * recovery after a failed restore, registration, selections, and the storage cost of a stroke on
 * one of several layers.
 */
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "bitmaptools/tools/koBitmapEditorToolEraser.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace undo_test {

constexpr TColor32 White = 0xFFFFFFFF;
constexpr TColor32 Ink = 0xFF0000C0;

// An ARGB32 image filled with Color and converted to the editor's bitmap type.
TBitmap SolidBitmap(int Width, int Height, TColor32 Color)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(Color));
    return TBitmap::FromQImage(image);
}

// copy() detaches the snapshot, so later edits to the buffer do not change a state already taken.
QImage Pixels(TBitmapEditor& Editor)
{
    return Editor.GetBuffer().ToQImage().copy();
}

// Records the kind of each notification in arrival order; the failed-restore test uses it to see
// whether an update is still open.
struct TKinds : IBitmapEditorNotification {
    std::vector<int> Kinds;
    void BitmapEditorNotification(IBitmapEditor*, uint8_t Kind) override { Kinds.push_back(Kind); }
};

class UndoRedo : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionUndo_Initialize();
        koBitmapEditorToolPen_Initialize();
        koBitmapEditorToolEraser_Initialize();
    }
    static void TearDownTestSuite()
    {
        koBitmapEditorToolEraser_Finalize();
        koBitmapEditorToolPen_Finalize();
        koBitmapEditorActionUndo_Finalize();
        koBitmapEditorAction_Finalize();
        koBitmapEditorTool_Finalize();
    }
    void SetUp() override
    {
        // Each test gets a fresh white editor, and Ink is the primary colour, so pen strokes paint
        // Ink.
        Editor = std::make_unique<TBitmapEditor>();
        Editor->SetBitmap(SolidBitmap(8, 8, White));
        Editor->SetColorPrimary(Ink);
        Undo = BitmapEditorActionService()->CreateAction(Editor.get(), QStringLiteral("undo"));
        Redo = BitmapEditorActionService()->CreateAction(Editor.get(), QStringLiteral("redo"));
        ASSERT_TRUE(Undo && Redo);
        // Pen and eraser are added under their IDs, which is how Stroke finds them through
        // ToolByIdent.
        for (const char* id : {"pen", "erase"}) {
            auto tool = BitmapEditorToolService()->CreateTool(Editor.get(), QString::fromLatin1(id));
            Editor->AddTool(tool, QString::fromLatin1(id));
        }
    }
    void TearDown() override
    {
        // Actions are released while the editor still exists; AnEditorThatGoesFirst covers the
        // reverse order.
        Undo.reset();
        Redo.reset();
        Editor.reset();
    }

    // A stroke of the tool ID through the operation engine: press, moves, release.
    void Stroke(const char* ID, const std::vector<QPoint>& Points)
    {
        // Points must not be empty because front() is read; a one-point stroke is just a press and
        // a release.
        Editor->SetTool(Editor->ToolByIdent(QString::fromLatin1(ID)));
        Editor->BeginOperation(Editor->GetBuffer(), {ssLeft}, Points.front());
        for (size_t i = 1; i < Points.size(); ++i) Editor->ContinueOperation({ssLeft}, Points[i]);
        // Passing true ends the operation as committed, which is what records the step.
        Editor->EndOperation(true);
    }
    void Run(const std::shared_ptr<IBitmapEditorAction>& Action)
    {
        // Asserting enabled first keeps a test from silently executing an action that the user
        // could not run.
        ASSERT_TRUE(Action->GetEnabled());
        Action->Execute(Editor->GetBuffer());
    }
    // The reference cast throws std::bad_cast if Undo is not a TCustomBitmapEditorActionUndo; the
    // pointer cast yields null if the stack is not a TUndoStack.
    TUndoStack* Stack() { return dynamic_cast<TUndoStack*>(dynamic_cast<TCustomBitmapEditorActionUndo&>(*Undo).Stack()); }

    std::unique_ptr<TBitmapEditor> Editor;
    std::shared_ptr<IBitmapEditorAction> Undo;
    std::shared_ptr<IBitmapEditorAction> Redo;
};

} // namespace undo_test

using namespace undo_test;

// With no step to name, the caption ends in a bare space and the hint in empty parentheses.
TEST_F(UndoRedo, WithoutHistoryBothAreDisabledAndTheirTextsHaveNoName)
{
    EXPECT_FALSE(Undo->GetEnabled());
    EXPECT_FALSE(Redo->GetEnabled());
    EXPECT_EQ(Undo->GetCaption(), QStringLiteral("Undo "));
    EXPECT_EQ(Redo->GetCaption(), QStringLiteral("Redo "));
    EXPECT_EQ(Undo->GetHint(), QStringLiteral("Undo the last modification ()"));
    EXPECT_EQ(Redo->GetHint(), QStringLiteral("Redo the last undone modification ()"));
}

TEST_F(UndoRedo, OneStrokeIsOneStepThatUndoTakesBackAndRedoBringsBack)
{
    // The pen stroke runs from (1, 1) to (4, 1) and then down to (4, 5), so (4, 3), which is read
    // after the undo, lies on it.
    const QImage before = Pixels(*Editor);
    Stroke("pen", {{1, 1}, {4, 1}, {4, 5}});
    const QImage after = Pixels(*Editor);
    ASSERT_NE(before, after);
    EXPECT_EQ(Stack()->Count(), 1) << "a press, moves and a release record one step";
    EXPECT_TRUE(Undo->GetEnabled());
    EXPECT_FALSE(Redo->GetEnabled());
    EXPECT_EQ(Undo->GetCaption(), QStringLiteral("Undo Pencil"));
    EXPECT_EQ(Undo->GetHint(), QStringLiteral("Undo the last modification (Pencil)"));

    Run(Undo);
    EXPECT_EQ(Pixels(*Editor), before);
    EXPECT_EQ(Editor->Bitmap().ToQImage().pixel(4, 3), White) << "the flattened image follows the undo";
    EXPECT_FALSE(Undo->GetEnabled());
    EXPECT_EQ(Undo->GetCaption(), QStringLiteral("Undo "));
    EXPECT_TRUE(Redo->GetEnabled());
    EXPECT_EQ(Redo->GetCaption(), QStringLiteral("Redo Pencil"));
    EXPECT_EQ(Redo->GetHint(), QStringLiteral("Redo the last undone modification (Pencil)"));

    Run(Redo);
    EXPECT_EQ(Pixels(*Editor), after);
    EXPECT_EQ(Undo->GetCaption(), QStringLiteral("Undo Pencil"));
    EXPECT_FALSE(Redo->GetEnabled());
}

TEST_F(UndoRedo, StepsGoBackAndForthThroughSeveralChangesWithTheirNames)
{
    // states[i] is the picture after i strokes, so undoing step i must restore states[i - 1].
    std::vector<QImage> states{Pixels(*Editor)};
    Stroke("pen", {{0, 0}, {7, 7}});
    states.push_back(Pixels(*Editor));
    Stroke("erase", {{2, 2}, {5, 5}});
    states.push_back(Pixels(*Editor));
    Stroke("pen", {{0, 7}});
    states.push_back(Pixels(*Editor));

    const QStringList names{"Pencil", "Eraser", "Pencil"};
    for (int i = 3; i > 0; --i) {
        EXPECT_EQ(Undo->GetCaption(), QStringLiteral("Undo ") + names[i - 1]);
        Run(Undo);
        EXPECT_EQ(Pixels(*Editor), states[size_t(i - 1)]) << "after undoing step " << i;
        EXPECT_EQ(Redo->GetCaption(), QStringLiteral("Redo ") + names[i - 1]);
    }
    EXPECT_FALSE(Undo->GetEnabled());
    // The count is taken after the undos, to show that the redos and the later round trip add no
    // steps.
    const int count = Stack()->Count();
    for (int i = 1; i <= 3; ++i) {
        Run(Redo);
        EXPECT_EQ(Pixels(*Editor), states[size_t(i)]) << "after redoing step " << i;
    }
    EXPECT_FALSE(Redo->GetEnabled());
    // Restoring records nothing: going back and forth leaves the history as long as it was.
    Run(Undo);
    Run(Redo);
    EXPECT_EQ(Stack()->Count(), count);
    EXPECT_EQ(Pixels(*Editor), states[3]);
}

TEST_F(UndoRedo, ANewChangeAfterUndoDropsTheRedoHistory)
{
    // Undoing the second pen stroke and then erasing must drop that stroke from redo; the next
    // undo then returns to first.
    Stroke("pen", {{1, 1}});
    const QImage first = Pixels(*Editor);
    Stroke("pen", {{2, 2}});
    Run(Undo);
    ASSERT_TRUE(Redo->GetEnabled());
    Stroke("erase", {{1, 1}});
    EXPECT_FALSE(Redo->GetEnabled());
    EXPECT_EQ(Redo->GetCaption(), QStringLiteral("Redo "));
    EXPECT_EQ(Undo->GetCaption(), QStringLiteral("Undo Eraser"));
    Run(Undo);
    EXPECT_EQ(Pixels(*Editor), first);
    EXPECT_EQ(Undo->GetCaption(), QStringLiteral("Undo Pencil"));
}

TEST_F(UndoRedo, OnlyCommittedChangesAreRecorded)
{
    Editor->BeginUpdate();
    Editor->EndUpdate(true); // nothing changed
    // A change marked but ended with false is discarded, just like an update with no change at
    // all.
    Editor->BeginUpdate();
    Editor->GetBuffer().SetPixel(0, 0, Ink);
    Editor->Changed(QStringLiteral("Trial"));
    Editor->EndUpdate(false);
    EXPECT_EQ(Stack()->Count(), 0);
    EXPECT_FALSE(Undo->GetEnabled());
    // A pen stroke cancelled for want of a button records nothing either.
    Editor->SetTool(Editor->ToolByIdent(QStringLiteral("pen")));
    // An empty button set makes the pen cancel, so no step appears.
    Editor->BeginOperation(Editor->GetBuffer(), {}, {3, 3});
    EXPECT_EQ(Stack()->Count(), 0);
}

TEST_F(UndoRedo, BothActionsShareTheEditorsHistoryUntilTheLastGoes)
{
    auto* undo = dynamic_cast<TCustomBitmapEditorActionUndo*>(Undo.get());
    auto* redo = dynamic_cast<TCustomBitmapEditorActionUndo*>(Redo.get());
    ASSERT_TRUE(undo && redo);
    ASSERT_NE(undo->Stack(), nullptr);
    EXPECT_EQ(undo->Stack(), redo->Stack());
    // While the actions live, the editor holds their stack as tool state; after both are released
    // it is gone, and a new undo starts with no history.
    EXPECT_EQ(std::dynamic_pointer_cast<IUndoStack>(Editor->GetToolState(QStringLiteral("UNDO"))).get(), undo->Stack());
    Undo.reset();
    Redo.reset();
    EXPECT_EQ(Editor->GetToolState(QStringLiteral("undo")), nullptr);
    // A new pair starts a new history.
    Undo = BitmapEditorActionService()->CreateAction(Editor.get(), QStringLiteral("undo"));
    EXPECT_FALSE(Undo->GetEnabled());
}

TEST_F(UndoRedo, AnEditorThatGoesFirstLeavesItsActionsSafe)
{
    Stroke("pen", {{1, 1}});
    // Destroying the editor first must detach the stack from the action, leaving it disabled with
    // no step name.
    Editor.reset();
    EXPECT_EQ(dynamic_cast<TCustomBitmapEditorActionUndo&>(*Undo).Stack(), nullptr);
    EXPECT_FALSE(Undo->GetEnabled());
    EXPECT_EQ(Undo->GetCaption(), QStringLiteral("Undo "));
    Undo.reset(); // must not reach the editor any more
}

namespace undo_test {

// A part of the editor's state whose restore fails.
class TFailingProvider : public IUndoProvider {
public:
    // Saving writes one value, so this provider adds state to each step; restoring always throws.
    void SaveState(TStream& Stream) override { Stream.WriteDWord(1); }
    void RestoreState(TStream&) override { throw std::runtime_error("restore failed"); }
};

} // namespace undo_test

TEST_F(UndoRedo, AFailedRestoreClosesEverythingItOpened)
{
    auto failing = std::make_shared<TFailingProvider>();
    // Registered before the stroke so its state is saved with that step; the undo then fails while
    // restoring it.
    Editor->UndoProviders()->RegisterProvider(failing);
    Stroke("pen", {{1, 1}});
    EXPECT_THROW(Undo->Execute(Editor->GetBuffer()), std::runtime_error);
    Editor->UndoProviders()->UnregisterProvider(failing);

    // After the throw, the stack is no longer changing and the float lock has been released:
    // UnlockFloat asserts if no lock is held.
    EXPECT_FALSE(Stack()->GetChanging());
    EXPECT_THROW(Editor->UnlockFloat(), EAssertionFailed) << "the float lock was released";
    TKinds kinds;
    Editor->Subscribe(&kinds);
    Editor->BeginUpdate();
    Editor->EndUpdate(true);
    Editor->Unsubscribe(&kinds);
    // If the failed undo had left an update open, this pair would be nested and would not report
    // enUnchanged.
    EXPECT_EQ(kinds.Kinds, (std::vector<int>{enSubscribed, enBeginUpdate, enUnchanged, enUnsubscribed}))
        << "the editor update was closed: the next one is outermost";
    // Recording works again afterwards.
    Stroke("pen", {{2, 2}});
    // A new stroke records again and names itself.
    EXPECT_EQ(Undo->GetCaption(), QStringLiteral("Undo Pencil"));
}

TEST_F(UndoRedo, RegistrationShortcutsAndGlyphs)
{
    const auto edit = BitmapEditorActionService()->GetCategories()->FindCategory(QStringLiteral("edit"));
    ASSERT_TRUE(edit);
    QStringList ids;
    // The edit category holds exactly undo and redo, in that order.
    const auto e = edit->GetExtensions()->GetEnumerator();
    while (e->MoveNext()) ids << e->GetCurrent();
    EXPECT_EQ(ids, (QStringList{"undo", "redo"}));
    EXPECT_EQ(Undo->GetShortCut(), TShortCut(0x405A)); // Ctrl+Z
    EXPECT_EQ(Redo->GetShortCut(), TShortCut(0x605A)); // Ctrl+Shift+Z
    for (const auto& action : {Undo, Redo}) {
        // One glyph serves every size and state, undo and redo have different glyphs, and neither
        // action has settings or a key.
        const TGlyphHandle glyph = action->GetGlyph(gsSmall, gsNormal);
        EXPECT_NE(glyph, -1);
        EXPECT_EQ(action->GetGlyph(gsLarge, gsHot), glyph);
        auto* provider = dynamic_cast<ISettingsProvider*>(action.get());
        ISettings* settings = nullptr;
        QString key;
        ASSERT_TRUE(provider);
        EXPECT_FALSE(provider->GetSettings(settings, key));
        EXPECT_TRUE(key.isEmpty());
    }
    EXPECT_NE(Undo->GetGlyph(gsSmall, gsNormal), Redo->GetGlyph(gsSmall, gsNormal));
}

TEST_F(UndoRedo, UndoingAStrokeIntoASelectionBringsBackTheImageAndTheSelection)
{
    const QImage before = Pixels(*Editor);
    // The square selection covers x and y 2 to 5 inside the 8 x 8 picture; the steps it records
    // are counted first.
    Editor->SetSelection({FixedPoint(2, 2), FixedPoint(6, 2), FixedPoint(6, 6), FixedPoint(2, 6)});
    const int selected = Stack()->Count();
    // The row-3 stroke lands only where the selection is, leaving it floating until
    // UnfloatSelection.
    Stroke("pen", {{0, 3}, {7, 3}});
    Editor->UnfloatSelection(true);
    ASSERT_NE(Pixels(*Editor), before);
    while (Undo->GetEnabled() && Stack()->StackPointer() > selected) Run(Undo);
    // Undoing back to the stack pointer taken after the selection restores the pixels but keeps
    // the selection.
    EXPECT_EQ(Pixels(*Editor), before);
    EXPECT_TRUE(Editor->GetMask()->GetHasMask()) << "the selection made before the stroke stays";
    while (Redo->GetEnabled()) Run(Redo);
    Editor->UnfloatSelection(true);
    // After redoing everything, row 3 holds Ink only at x 2 to 5.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(Editor->GetBuffer().Pixel(x, 3), x >= 2 && x < 6 ? Ink : White) << x;
}

// The history keeps each band of a layer's rows once: the state a stroke leaves on one layer of several
// costs the rows it touched, not the picture again; undo and redo still bring back every pixel exactly.
TEST_F(UndoRedo, AStrokeOnOneLayerOfSeveralCostsTheHistoryOnlyTheRowsItTouched)
{
    // Three 256 x 256 layers of patterned pixels are each added in their own update with a Fill
    // step, so the history already holds them before the stroke.
    constexpr int Side = 256;
    Editor->SetBitmap(SolidBitmap(Side, Side, White));
    IBitmapEditorLayers* layers = Editor->GetLayers();
    for (int i = 0; i < 3; ++i) {
        Editor->BeginUpdate();
        IBitmapEditorLayer* layer = layers->Add();
        layer->SetEnabled(true);
        layer->Select(true);
        TBitmap32& pixels = layer->GetBitmap();
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) pixels.SetPixel(x, y, 0x80000000u | uint32_t((x * 7 + y * 13 + i * 101) & 0xFFFFFF));
        pixels.Changed();
        Editor->Changed(QStringLiteral("Fill"));
        Editor->EndUpdate(true);
    }
    auto layerPixels = [&] {
        std::vector<std::vector<TColor32>> all;
        for (int i = 0; i < layers->GetCount(); ++i) {
            const TBitmap32& b = layers->GetLayer(i)->GetBitmap();
            // Copies each layer's pixels row-major, Width * Height values per layer.
            all.emplace_back(b.Bits(), b.Bits() + size_t(b.Width()) * b.Height());
        }
        return all;
    };
    const auto before = layerPixels();
    // kept is the history's pixel storage before the stroke, the baseline for the growth checks.
    const int64_t kept = Editor->UndoPixelBytes();
    // A horizontal stroke at y = 100 touches only the band of rows that holds row 100.
    Stroke("pen", {{10, 100}, {200, 100}});
    const auto after = layerPixels();
    ASSERT_NE(before, after);

    // The stroke and its undo keep one new band of the top layer (the state after the stroke, for redo).
    Run(Undo);
    // The growth is 256 pixels * 16 rows * 4 bytes = 16384: one band of the top layer, kept for
    // redo.
    EXPECT_EQ(Editor->UndoPixelBytes() - kept, int64_t(Side) * 16 * 4);
    EXPECT_EQ(layerPixels(), before);
    Run(Redo);
    EXPECT_EQ(layerPixels(), after);
    // Going back and forth keeps nothing new.
    const int64_t settled = Editor->UndoPixelBytes();
    Run(Undo);
    Run(Redo);
    EXPECT_EQ(Editor->UndoPixelBytes(), settled);
    EXPECT_EQ(layerPixels(), after);
}
