/*
 * Exercises the bitmap editor's tool operations, floating selections and selection outlines
 * through a scripted tool whose answers each test sets before it drives the editor. The fixture
 * gives every test a fresh 32 by 32 white editor with the scripted tool registered under the ident
 * Script and made current, then subscribes an event recorder. Tests call BeginOperation,
 * ContinueOperation and EndOperation in that order, then check the notification kinds, the active
 * tool and the pixels. A history writer saves undo state as each update begins, so the last test
 * can tell whether a cancel restores from those saved bands or from a copy.
 */
#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include "EditorTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace ko_bitmap_editor_operations_test {

// A tool whose answers the test scripts; it paints one pixel per step and records what it was asked.
class TScriptTool : public IBitmapEditorTool {
public:
    // Every callback appends here in call order; tests read the last entries to learn which step
    // ran last and with what position or state.
    std::vector<QString> Calls;
    // Handed back by each BeginAction and ContinueAction: tarContinue keeps the operation open,
    // while the tests show tarDone committing it and tarCancel restoring the pixels.
    TToolActionResult BeginAnswer = tarContinue;
    TToolActionResult ContinueAnswer = tarContinue;
    // Empty: keep what the editor passed.
    std::function<void(TToolActionResult&)> EndAnswer;
    // Answer to GetAutoFloat; the tests show that with a selection present the editor then floats
    // the selected pixels before BeginAction.
    bool AutoFloat = false;
    // The throw comes only after the pixel is drawn and the change is named, so the test can check
    // that the drawn pixel survives the failure.
    bool ThrowInBegin = false;
    // Passed back through Activate's Continue flag, so a test can make activation report failure.
    bool ActivateAnswer = true;
    // Each step reports the pixel it drew, as the drawing tools do; or first gives back the buffer as it
    // was before the operation, as the shape tools do before they draw afresh.
    bool Report = false;
    // Calls Editor without a null check, so Editor must be set before a step runs; the fixture
    // sets it.
    bool RestoreFirst = false;
    // Set by BeginAction and drawn on by ContinueAction, so a ContinueAction must follow a
    // BeginAction.
    TBitmap32* Buffer = nullptr;
    // Every step paints this value, and the tests compare pixels against it.
    TColor32 Ink = 0xFF0000FF;
    // Tools name their change; the engine itself changes nothing.
    IBitmapEditor* Editor = nullptr;

    bool GetAvailable() override { return true; }
    bool GetEnabled() override { return true; }
    QString GetCaption() override { return QStringLiteral("Script"); }
    QString GetHint() override { return {}; }
    TShortCut GetShortCut() override { return {}; }
    TGlyphHandle GetGlyph(TGlyphSize, TGlyphState) override { return -1; }
    void Shutdown() override { Calls.push_back("Shutdown"); }
    void Reserved() override {}
    void Activate(bool& Continue) override
    {
        Calls.push_back("Activate");
        Continue = ActivateAnswer;
    }
    void Deactivate() override { Calls.push_back("Deactivate"); }
    void BeginOperation(bool&) override { Calls.push_back("BeginOperation"); }
    void EndOperation() override { Calls.push_back("EndOperation"); }
    // Logs the position, keeps the buffer for the later steps, paints one pixel, then optionally
    // reports the one-pixel rectangle and names the change before it throws or answers.
    void BeginAction(TBitmap32* ABuffer, TShiftState, const QPoint& Pos, TToolActionResult& State) override
    {
        Calls.push_back(QStringLiteral("BeginAction %1,%2").arg(Pos.x()).arg(Pos.y()));
        Buffer = ABuffer;
        Buffer->SetPixel(Pos.x(), Pos.y(), Ink);
        if (Report) Buffer->Changed(QRect(Pos, QSize(1, 1)));
        if (Editor) Editor->Changed(QStringLiteral("Script"));
        if (ThrowInBegin) throw std::runtime_error("tool failed");
        State = BeginAnswer;
    }
    void ContinueAction(TShiftState, const QPoint& Pos, TToolActionResult& State) override
    {
        Calls.push_back(QStringLiteral("ContinueAction %1,%2").arg(Pos.x()).arg(Pos.y()));
        // With the backup restored first, only the current step's pixel differs from the state
        // before the operation, and the BeginAction pixel is wiped as well.
        if (RestoreFirst) Editor->RestoreBackup();
        Buffer->SetPixel(Pos.x(), Pos.y(), Ink);
        if (Report) Buffer->Changed(QRect(Pos, QSize(1, 1)));
        State = ContinueAnswer;
    }
    void EndAction(TShiftState, const QPoint&, TToolActionResult& State) override
    {
        // The state is logged as the editor passed it, before EndAnswer can overwrite it; the
        // tests expect 2 after EndOperation(true) and 1 after EndOperation(false).
        Calls.push_back(QStringLiteral("EndAction %1").arg(int(State)));
        if (EndAnswer) EndAnswer(State);
    }
    void MouseDown(TMouseButton, TShiftState, const QPoint&) override {}
    void MouseMove(TShiftState, const QPoint&) override {}
    void MouseUp(TMouseButton, TShiftState, const QPoint&) override {}
    void KeyDown(uint16_t&, TShiftState) override {}
    void KeyUp(uint16_t&, TShiftState) override {}
    bool GetCursor(TCursor&) override { return false; }
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override { return nullptr; }
    bool GetSnapToGrid() override { return false; }
    bool GetAutoFloat() override { return AutoFloat; }
};

// Collects each notification kind in arrival order, so a test can compare the whole sequence at
// once.
struct TEditorEvents : IBitmapEditorNotification {
    std::vector<int> Kinds;
    void BitmapEditorNotification(IBitmapEditor*, uint8_t Kind) override { Kinds.push_back(Kind); }
};

// Writes the editor's state as each update begins, as the history does.
struct THistoryWriter : IBitmapEditorNotification {
    // Turned off by the band test in the case where it saves the state itself and then changes the
    // layer.
    bool Write = true;
    void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
    {
        if (Kind != enBeginUpdate || !Write) return;
        // Only the act of saving matters; the stream is a local that goes out of scope at once.
        TBytesStream state;
        Editor->UndoProviders()->SaveState(state);
    }
};

// Fills a QImage with one ARGB value, so the fill is the same 32-bit value that pixels are later
// compared with.
TBitmap SolidBitmap(int Width, int Height, TColor32 Color)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(Color));
    return TBitmap::FromQImage(image);
}

// Corners run clockwise from the top left; the tests show Rectangle(10, 10, 12, 12) giving mask
// bounds 2 by 2, so Right and Bottom are exclusive.
TArrayOfFixedPoint Rectangle(int Left, int Top, int Right, int Bottom)
{
    return {{Fixed(Left), Fixed(Top)}, {Fixed(Right), Fixed(Top)}, {Fixed(Right), Fixed(Bottom)}, {Fixed(Left), Fixed(Bottom)}};
}

class BitmapEditorOperations : public ::testing::Test {
protected:
    // Runs once for the suite, before any fixture builds its editor.
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
    }
    // The tool gets Editor before any step can name a change, and Events subscribes last and is
    // cleared, so the recorded kinds start empty.
    void SetUp() override
    {
        Editor.SetBitmap(SolidBitmap(32, 32, 0xFFFFFFFF));
        Tool->Editor = &Editor;
        Editor.AddTool(Tool, QStringLiteral("Script"));
        Editor.SetTool(Tool);
        Editor.Subscribe(&Events);
        Events.Kinds.clear();
    }
    // Events is destroyed before Editor, so it must unsubscribe first or the editor would keep a
    // dangling subscriber.
    void TearDown() override { Editor.Unsubscribe(&Events); }

    TBitmapEditor Editor;
    // Shared, because AddTool and SetTool take shared tools and the tests keep reading its state
    // afterwards.
    std::shared_ptr<TScriptTool> Tool = std::make_shared<TScriptTool>();
    TEditorEvents Events;
};

// A tool that answers done inside BeginAction ends the operation at once: a begin and a commit, no
// active tool, and EndOperation as the last callback.
TEST_F(BitmapEditorOperations, AOneClickToolMakesOneCommittedUpdate)
{
    Tool->BeginAnswer = tarDone;
    Editor.BeginOperation(Editor.GetBuffer(), {}, {3, 4});
    EXPECT_EQ(Events.Kinds, (std::vector<int>{enBeginUpdate, enCommitted}));
    EXPECT_EQ(Editor.ActiveTool(), nullptr);
    EXPECT_EQ(Editor.Bitmap().ToQImage().pixel(3, 4), 0xFF0000FFu);
    EXPECT_EQ(Tool->Calls.back(), QStringLiteral("EndOperation"));
}

// Steps of a drag stay inside one open update; a cancel answer ends it, restores every drawn
// pixel, and leaves no operation to continue.
TEST_F(BitmapEditorOperations, ADragIsOneUpdateAndCancelRestoresThePixels)
{
    Editor.BeginOperation(Editor.GetBuffer(), {}, {1, 1});
    Editor.ContinueOperation({}, {2, 1});
    EXPECT_EQ(Editor.ActiveTool(), Tool);
    EXPECT_EQ(Events.Kinds, (std::vector<int>{enBeginUpdate}));
    Tool->ContinueAnswer = tarCancel;
    Editor.ContinueOperation({}, {3, 1});
    EXPECT_EQ(Editor.ActiveTool(), nullptr);
    // Only the count is checked: the opening begin plus the kind that closes the cancelled update.
    EXPECT_EQ(Events.Kinds.size(), 2u);
    for (int x = 1; x <= 3; ++x) EXPECT_EQ(Editor.GetBuffer().Pixel(x, 1), 0xFFFFFFFFu) << x;
    EXPECT_THROW(Editor.ContinueOperation({}, {4, 1}), EInvalidOperation);
}

// EndOperation hands its choice to EndAction as a state the tool may change; an answer of continue
// keeps the operation open, and a cancel restores the pixel.
TEST_F(BitmapEditorOperations, EndOperationCancelsOrLetsTheToolContinue)
{
    Editor.BeginOperation(Editor.GetBuffer(), {}, {5, 5});
    Tool->EndAnswer = [](TToolActionResult& State) { State = tarContinue; };
    Editor.EndOperation(true);
    EXPECT_EQ(Tool->Calls.back(), QStringLiteral("EndAction 2"));
    EXPECT_EQ(Editor.ActiveTool(), Tool) << "a tool that answers continue keeps its operation";
    EXPECT_EQ(Events.Kinds, (std::vector<int>{enBeginUpdate}));

    Tool->EndAnswer = nullptr;
    Editor.EndOperation(false);
    // Once the operation ends, EndAction is no longer the last call, so its entry is read second
    // from last.
    EXPECT_EQ(Tool->Calls[Tool->Calls.size() - 2], QStringLiteral("EndAction 1"));
    EXPECT_EQ(Editor.GetBuffer().Pixel(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(Editor.ActiveTool(), nullptr);
}

// An exception from BeginAction still closes the update as committed and ends the operation before
// it reaches the caller.
TEST_F(BitmapEditorOperations, AFailingToolEndsItsOperationAndKeepsWhatItDrew)
{
    Tool->ThrowInBegin = true;
    EXPECT_THROW(Editor.BeginOperation(Editor.GetBuffer(), {}, {7, 7}), std::runtime_error);
    EXPECT_EQ(Events.Kinds, (std::vector<int>{enBeginUpdate, enCommitted}));
    EXPECT_EQ(Editor.GetBuffer().Pixel(7, 7), 0xFF0000FFu);
    EXPECT_EQ(Editor.ActiveTool(), nullptr);
    Editor.BeginUpdate(); // the update depth is balanced again
    Editor.EndUpdate(true);
}

// PushTool returns the tool it displaced; the pushed tool stays through an operation finished
// inside BeginOperation, and only an operation closed by EndOperation brings the old tool back.
TEST_F(BitmapEditorOperations, APushedToolGivesWayAfterItsFirstRealOperation)
{
    auto other = std::make_shared<TScriptTool>();
    EXPECT_EQ(Editor.PushTool(other), Tool);
    EXPECT_EQ(Editor.Tool(), other);
    other->BeginAnswer = tarDone;
    Editor.BeginOperation(Editor.GetBuffer(), {}, {1, 1});
    EXPECT_EQ(Editor.Tool(), other) << "an operation ended inside BeginOperation never ran";
    other->BeginAnswer = tarContinue;
    Editor.BeginOperation(Editor.GetBuffer(), {}, {1, 1});
    Editor.EndOperation(true);
    EXPECT_EQ(Editor.Tool(), Tool);

    EXPECT_EQ(Editor.PopTool(), Tool) << "nothing pushed: the current tool goes";
    EXPECT_EQ(Editor.Tool(), nullptr);
}

// The change handler vetoes every change it is asked about; the test counts how often it is asked
// and how often the change is reported.
TEST_F(BitmapEditorOperations, ToolChangesAskFirstAndTellAfter)
{
    int asked = 0, told = 0;
    Editor.OnToolChange = [&](TBitmapEditor*, IBitmapEditorTool*, IBitmapEditorTool*, bool& Allow) {
        ++asked;
        Allow = false;
    };
    Editor.OnToolChanged = [&](TBitmapEditor*, IBitmapEditorTool*, IBitmapEditorTool*) { ++told; };
    // Choosing the tool that is already current succeeds without asking.
    EXPECT_TRUE(Editor.ChangeCurrentTool(Tool, false));
    EXPECT_EQ(asked, 0);
    auto other = std::make_shared<TScriptTool>();
    EXPECT_FALSE(Editor.ChangeCurrentTool(other, false));
    EXPECT_EQ(Editor.Tool(), Tool);
    other->ActivateAnswer = false;
    // Forcing skips the veto, so the tool still switches, but the result carries Activate's
    // refusal.
    EXPECT_FALSE(Editor.ChangeCurrentTool(other, true)) << "forced, but the new tool's Activate said no";
    EXPECT_EQ(Editor.Tool(), other);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(Tool->Calls.back(), QStringLiteral("Deactivate"));
    // The lookup ignores case, since the tool was added as Script; a tool never added has an empty
    // ident.
    EXPECT_EQ(Editor.ToolByIdent(QStringLiteral("SCRIPT")), Tool);
    EXPECT_EQ(Editor.IdentByTool(other.get()), QString());
}

// With no selection, an auto-floating tool draws straight on the buffer and nothing floats.
TEST_F(BitmapEditorOperations, AutoFloatingToolsDrawOnTheBufferWithoutASelection)
{
    Tool->AutoFloat = true;
    Tool->BeginAnswer = tarDone;
    Editor.BeginOperation(Editor.GetBuffer(), {}, {2, 2});
    EXPECT_FALSE(Editor.GetIsFloating());
    EXPECT_EQ(Tool->Buffer, &Editor.GetBuffer());
    EXPECT_EQ(Editor.GetBuffer().Pixel(2, 2), 0xFF0000FFu);
}

// With a selection, the selected pixels float and the tool draws into the floating bitmap in its
// own coordinates: the click at 11,11 reaches the tool as 1,1.
TEST_F(BitmapEditorOperations, AutoFloatingToolsMoveTheSelectedPixels)
{
    Editor.GetBuffer().SetPixel(10, 10, 0xFF00FF00);
    Editor.SetSelection(Rectangle(10, 10, 12, 12));
    Tool->AutoFloat = true;
    Editor.BeginOperation(Editor.GetBuffer(), {}, {11, 11});
    ASSERT_TRUE(Editor.GetIsFloating());
    EXPECT_EQ(Tool->Buffer, Editor.GetFloatingSelection()->GetBitmap());
    EXPECT_EQ(Tool->Calls.back(), QStringLiteral("BeginAction 1,1")) << "positions are relative to the floating bitmap";
    Editor.EndOperation(true);
    EXPECT_TRUE(Editor.GetIsFloating()) << "the float lock kept it floating through the operation";
    Editor.GetFloatingSelection()->SetOffset({5, 0});
    Editor.UnfloatSelection(true);
    EXPECT_EQ(Editor.GetBuffer().Pixel(15, 10), 0xFF00FF00u);
    // The tool's pixel at float 1,1 lands at 10 + 1 + 5, 10 + 1, which is 16,11 once the float is
    // offset by 5.
    EXPECT_EQ(Editor.GetBuffer().Pixel(16, 11), 0xFF0000FFu);
    EXPECT_EQ(Editor.GetBuffer().Pixel(10, 10) >> 24, 0u) << "the cut left a hole";
    EXPECT_EQ(Editor.GetMask()->GetBounds(255), QRect(15, 10, 2, 2));
}

// Floating again while a selection floats either keeps the same floating object or drops it and
// starts a new one, depending on the pair of actions in the table below.
TEST_F(BitmapEditorOperations, FloatingKeepsOrDropsBySelectionKind)
{
    Editor.SetSelection(Rectangle(4, 4, 8, 8));
    const struct {
        TFloatSelectionAction First, Second;
        bool SameObjectKept;
    } cases[] = {
        {faCutMove, faCutMove, true},   {faCutMove, faCopyMove, false}, {faCopyMove, faCutMove, true},
        {faMoveMask, faMoveLayer, false}, {faMoveMask, faMoveMask, true}, {faCutMove, faMoveMask, false},
        {faMoveLayer, faNone, true},
    };
    for (const auto& c : cases) {
        IBitmapEditorFloatingSelection* first = Editor.FloatSelection(c.First);
        ASSERT_NE(first, nullptr);
        TBitmap32* bitmap = first->GetBitmap();
        const int width = bitmap->Width();
        first->SetOffset({1, 0});
        IBitmapEditorFloatingSelection* second = Editor.FloatSelection(c.Second);
        ASSERT_NE(second, nullptr);
        // A kept selection keeps its offset; a dropped one starts again from where it was dropped.
        EXPECT_EQ(second->GetOffset() == QPoint(1, 0), c.SameObjectKept) << c.First << " " << c.Second;
        // A kept float also keeps its bitmap, so its width is unchanged.
        if (c.SameObjectKept) EXPECT_EQ(second->GetBitmap()->Width(), width);
        // Each case ends unfloated without applying, so the next case floats afresh.
        Editor.UnfloatSelection(false);
    }
}

// Unfloating without applying throws away the floated pixels, so the hole left by the cut stays.
TEST_F(BitmapEditorOperations, UnfloatingWithoutApplyingDiscardsTheCut)
{
    Editor.GetBuffer().Clear(0xFF112233);
    Editor.SetSelection(Rectangle(2, 2, 4, 4));
    Editor.FloatSelection(faCutMove);
    Editor.UnfloatSelection(false);
    EXPECT_FALSE(Editor.GetIsFloating());
    EXPECT_EQ(Editor.GetBuffer().Pixel(2, 2) >> 24, 0u);
    // 4,4 lies just past the exclusive corner, so it keeps the fill.
    EXPECT_EQ(Editor.GetBuffer().Pixel(4, 4), 0xFF112233u);
}

TEST_F(BitmapEditorOperations, PastedBitmapsFloatWhereTheyBelong)
{
    TBitmap32 paste(10, 10);
    paste.Clear(0xFFABCDEF);
    Editor.FloatBitmap(5, 5, paste, true);
    ASSERT_TRUE(Editor.GetIsFloating());
    // The mask bounds are 0,0 to 10,10, while the offset places the pasted pixels at 5,5.
    EXPECT_EQ(Editor.GetMask()->GetBounds(255), QRect(0, 0, 10, 10));
    EXPECT_EQ(Editor.GetFloatingSelection()->GetOffset(), QPoint(5, 5));
    EXPECT_EQ(Editor.GetChangeAction(), QStringLiteral("Change selection"));
    Editor.UnfloatSelection(true);
    EXPECT_EQ(Editor.GetBuffer().Pixel(5, 5), 0xFFABCDEFu);
    EXPECT_EQ(Editor.GetBuffer().Pixel(4, 4), 0xFFFFFFFFu);

    // Forty pixels is wider than the 32 by 32 image, so the paste cannot match its mask rectangle
    // and must fail with that message.
    TBitmap32 large(40, 40);
    large.Clear(0xFF000000);
    try {
        Editor.FloatBitmap(0, 0, large, true);
        ADD_FAILURE() << "a paste larger than the image must fail";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Floating bitmap size must equal mask rect");
    }
    EXPECT_FALSE(Editor.GetIsFloating());
    // Naming a change after the failed paste must leave the buffer untouched, which the white
    // corner shows.
    Editor.Changed(QStringLiteral("Next"));
    EXPECT_EQ(Editor.GetBuffer().Pixel(0, 0), 0xFFFFFFFFu) << "no stale pixels dropped after a failed paste";
}

// Outside BeginSelection a polygon replaces the mask directly and leaves HasSelection false;
// between BeginSelection and EndSelection only the outline changes until the end combines it with
// the mask.
TEST_F(BitmapEditorOperations, SelectionPolygonsReplaceTheMaskOnlyOutsideATool)
{
    Editor.SetSelection(Rectangle(0, 0, 4, 4));
    EXPECT_EQ(Editor.GetMask()->GetBounds(255), QRect(0, 0, 4, 4));
    EXPECT_FALSE(Editor.HasSelection());

    Editor.BeginSelection();
    Editor.SetSelection(Rectangle(8, 8, 10, 10));
    EXPECT_TRUE(Editor.HasSelection()) << "inside a tool's selection only the outline changes";
    EXPECT_EQ(Editor.GetMask()->GetBounds(255), QRect(0, 0, 4, 4));
    Editor.EndSelection(soInclude);
    // Include joins the old 0..4 mask with the new 8..10 outline, so the bounds span 0,0 to 10,10.
    EXPECT_EQ(Editor.GetMask()->GetBounds(255), QRect(0, 0, 10, 10));

    Editor.ClearSelection();
    EXPECT_FALSE(Editor.GetMask()->GetHasMask());
}

// A layer of many of the history's bands, stroked down its height and cancelled: every pixel comes back,
// whether the tool reported its rows or not and after it drew afresh from the backup. The bands the history
// wrote as the update began stand for the layer instead of a copy; a layer changed after its bands were
// written is copied, so that the change stays.
TEST_F(BitmapEditorOperations, ACancelledStrokeAcrossALayerGivesBackEveryPixel)
{
    const int width = 48, height = 200;
    Editor.SetBitmap(SolidBitmap(width, height, 0xFFFFFFFF));
    IBitmapEditorLayer* layer = Editor.GetLayers()->Add();
    layer->SetEnabled(true);
    layer->SetSelected(true);
    TBitmap32& pixels = layer->GetBitmap();
    // The selected layer's bitmap is the buffer the editor hands to tools, so tool steps change
    // these pixels directly.
    ASSERT_EQ(&Editor.GetBuffer(), &pixels);
    THistoryWriter history;
    Editor.Subscribe(&history);
    struct TCase {
        const char* Case;
        bool Report;
        bool RestoreFirst;
        bool ChangedAfterBands;
        bool FromBands;
    };
    const TCase cases[] = {
        {"rows reported", true, false, false, true},
        {"rows not reported", false, false, false, true},
        {"drawn afresh from the backup at each step", true, true, false, true},
        {"the layer changed after its bands were written", true, false, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Case);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.SetPixel(x, y, 0xFF000000u | uint32_t(y) << 8 | uint32_t(x));
        // A full change notice before each case, so the previous case's pixels count as a new
        // state.
        pixels.Changed();
        // In the last case the state is saved by hand and the layer changed afterwards, so the
        // saved bands are stale and the backup must be a copy.
        history.Write = !c.ChangedAfterBands;
        if (c.ChangedAfterBands) {
            TBytesStream state;
            Editor.UndoProviders()->SaveState(state);
            pixels.SetPixel(40, 100, 0xFF00FF00);
            pixels.Changed(QRect(40, 100, 1, 1));
        }
        // Taken after any extra change, so it is exactly the state a cancel must give back.
        const std::vector<TColor32> before = Pixels(pixels);
        Tool->Report = c.Report;
        Tool->RestoreFirst = c.RestoreFirst;
        Tool->ContinueAnswer = tarContinue;
        Editor.BeginOperation(Editor.GetBuffer(), {}, {1, 1});
        EXPECT_EQ(Editor.OperationBackup().FromBands(), c.FromBands);
        QPoint last;
        for (int y = 3; y < height; y += 9) {
            // Steps run at y = 3, 12, ... 192, with x = y * 5 mod 48: y = 3 gives 15, y = 12 gives
            // 12, and the last step, y = 192, gives 0,192.
            last = QPoint(y * 5 % width, y);
            Editor.ContinueOperation({}, last);
        }
        if (c.RestoreFirst) {
            std::vector<TColor32> expected = before;
            expected[size_t(last.y() * width + last.x())] = Tool->Ink;
            EXPECT_EQ(Pixels(pixels), expected) << "only the last step's pixel is drawn";
        } else {
            // Without restoring, every step's pixel remains, so the layer must differ from its
            // snapshot.
            EXPECT_NE(Pixels(pixels), before);
        }
        Tool->ContinueAnswer = tarCancel;
        // This step still draws at the far corner before answering cancel, so the restore must
        // undo that pixel as well.
        Editor.ContinueOperation({}, {width - 1, height - 1});
        ASSERT_EQ(Editor.ActiveTool(), nullptr);
        EXPECT_EQ(Pixels(pixels), before);
    }
    // Unsubscribed before the local writer goes out of scope.
    Editor.Unsubscribe(&history);
}

} // namespace ko_bitmap_editor_operations_test
