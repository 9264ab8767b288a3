/*
 * Tests the value prompt dialog and the prompting action built on it. It covers track bar rows
 * that map values to positions and captions, and the option rules for the preview checkbox and
 * pane. It covers the 200 ms poll timer that debounces changes, and OK, cancel and exceptions
 * during an action run. It also covers background preview computation and tile geometry for
 * previews. Test doubles count float locks, record editor notifications, and provide a level
 * action whose hooks can throw, block on a semaphore or replace the prompt.
 */
#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>
#include <thread>

namespace prompt_value_test {

// Opaque white in 32-bit ARGB.
constexpr TColor32 White = 0xFFFFFFFF;

// Builds an ARGB32 image of the given size filled with one colour, and converts it to an editor
// bitmap.
TBitmap SolidBitmap(int Width, int Height, TColor32 Color)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(Color));
    return TBitmap::FromQImage(image);
}

TColor32 Grey(int Level)
{
    // Copies the level into all three colour bytes under full alpha. For example, Grey(10) is
    // 0xFF0A0A0A.
    return 0xFF000000u | TColor32(Level) * 0x010101u;
}

// Runs the event loop until Done holds (or a generous limit passes, for a failing test to end).
template <class F>
bool WaitUntil(F Done)
{
    QElapsedTimer clock;
    clock.start();
    // Each round handles events for up to 10 ms, then sleeps 1 ms so a worker thread can progress.
    // Done is checked once more after the loop, so a condition met right at the limit still
    // counts.
    while (!Done() && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return Done();
}

void SendKey(QWidget* Target, QEvent::Type Type, int Key)
{
    // The press carries the Alt modifier and the release carries none, matching a key held and
    // then let go.
    QKeyEvent event(Type, Key, Type == QEvent::KeyPress ? Qt::AltModifier : Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &event);
}

// An editor that counts the float locks held.
class TCountingEditor : public TBitmapEditor {
public:
    // Incremented in LockFloat and decremented in UnlockFloat, each forwarding to the base editor.
    // The tests expect 0 after every Execute, including runs that throw.
    int Locks = 0;
    void LockFloat() override
    {
        ++Locks;
        TBitmapEditor::LockFloat();
    }
    void UnlockFloat() override
    {
        --Locks;
        TBitmapEditor::UnlockFloat();
    }
};

// Records each notification kind in arrival order. Count tallies one kind.
struct TKinds : IBitmapEditorNotification {
    std::vector<int> Kinds;
    void BitmapEditorNotification(IBitmapEditor*, uint8_t Kind) override { Kinds.push_back(Kind); }
    int Count(int Kind) const { return int(std::count(Kinds.begin(), Kinds.end(), Kind)); }
};

// Fills the image with the grey of its one row's value, clamped to 200.
class TLevelAction : public TBitmapEditorPromptingAction {
public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;

    // Holds the value read from row 0. It starts at 10, the row default, and SetupPrompt writes it
    // back into the row.
    int Level = 10;
    int ReadCount = 0;
    // Set if ReadValues runs while a preview is inside DoApply. One test expects it to stay false.
    bool ReadWhileComputing = false;
    // Atomic because the preview writes it on a worker thread while the interface thread reads it.
    std::atomic<bool> Computing{false};
    std::thread::id PreviewThread;
    // When set, each preview blocks on this semaphore. This lets a test hold a preview
    // mid-computation and release it step by step.
    std::binary_semaphore* Gate = nullptr;
    bool ThrowInSetup = false;
    bool ThrowInApply = false;
    bool WithPreview = false;
    // Replaces the base ShowPrompt when set, so a test can drive the dialog itself.
    std::function<bool(TLevelAction&, TBitmap32&)> Prompt;

    QString GetCaption() override { return QStringLiteral("Level"); }
    void SetupPrompt(TBitmap32&) override
    {
        // Throws before any row is added, to test cleanup when setup fails.
        if (ThrowInSetup)
            throw Exception(QStringLiteral("setup"));
        TTrackBarItem* row = Dialog()->TrackBars()->Add();
        row->MaxValue = 255;
        row->Value = Level;
        row->DefaultValue = 10;
        // Adds pvoPreviewVisible, so the pane appears when the dialog is shown.
        if (WithPreview)
            Dialog()->SetOptions(Dialog()->Options() + TPromptValueOptions{pvoPreviewVisible});
    }
    void ReadValues() override
    {
        ++ReadCount;
        if (Computing)
            ReadWhileComputing = true;
        TTrackBarItem* row = Dialog()->TrackBars()->Items(0);
        Level = row->Value.toInt();
        // Values above 200 are clamped, and the clamped value is written back into the row.
        if (Level > 200) {
            Level = 200;
            row->Value = Level;
        }
    }
    bool ShowPrompt(TBitmap32& Buffer) override
    {
        return Prompt ? Prompt(*this, Buffer) : TBitmapEditorPromptingAction::ShowPrompt(Buffer);
    }
    void DoApply(TBitmap32& Buffer, bool Preview) override
    {
        // The preview path marks Computing, records its thread and may block on the gate. The
        // final path may instead throw before touching the buffer.
        if (Preview) {
            Computing = true;
            PreviewThread = std::this_thread::get_id();
            if (Gate)
                Gate->acquire();
        } else if (ThrowInApply) {
            throw Exception(QStringLiteral("apply"));
        }
        // Both paths paint the whole buffer grey at the current level.
        Buffer.Clear(Grey(Level));
        Computing = false;
    }
};

class PromptFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Initialised once for the whole suite rather than per test.
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
    }
    void SetUp() override
    {
        // Each test gets a fresh 8 x 6 white editor, subscribed to the recorder, and an action
        // built on that editor's pointer.
        Editor = std::make_unique<TCountingEditor>();
        Editor->SetBitmap(SolidBitmap(8, 6, White));
        Editor->Subscribe(&Changes);
        Action = std::make_shared<TLevelAction>(Editor.get());
    }
    void TearDown() override
    {
        // The action is released before the editor it was built on is unsubscribed and destroyed.
        Action.reset();
        Editor->Unsubscribe(&Changes);
        Editor.reset();
    }
    // copy() returns an image detached from the buffer, so later edits do not change a saved
    // snapshot.
    QImage Pixels() { return Editor->GetBuffer().ToQImage().copy(); }

    std::unique_ptr<TCountingEditor> Editor;
    TKinds Changes;
    std::shared_ptr<TLevelAction> Action;
};

TPromptTrackBar* BarOf(TTrackBarItem* Row)
{
    // qobject_cast yields null if the row has no bar of this type. The caller asserts against
    // that.
    return qobject_cast<TPromptTrackBar*>(Row->TrackBar());
}

} // namespace prompt_value_test

using namespace prompt_value_test;

TEST(PromptRows, ValuesMapToTrackPositionsAndBack)
{
    struct TCase {
        QVariant Step, Min, Max, Value;
        int TrackMin, TrackMax, Position;
        QString Shown;
        int MovedTo;
        QVariant ReadBack;
    };
    // Each case gives a step, range and value, the expected track range, position and shown text,
    // then a position to move to and the value read back. For example, step 0.1 over 0..10 gives
    // 100 positions, so 1.2 sits at 12 and position 50 reads 5.0.
    const TCase cases[] = {
        // A float step divides: 0..10 by 0.5 is a track of 0..20, and position 7 reads 3.5.
        {0.5, 0, 10, 2.0, 0, 20, 4, QStringLiteral("2.0"), 7, 3.5},
        {0.1, 0, 10, 1.2, 0, 100, 12, QStringLiteral("1.2"), 50, 5.0},
        // An integer step is the small change; positions are values.
        {5, -50, 50, 20, -50, 50, 20, QStringLiteral("20"), -35, -35},
        // Halves round to even: 0.25 / 0.5 and 0.75 / 0.5.
        {0.5, 0.25, 10.75, 0.75, 0, 22, 2, QStringLiteral("1.0"), 0, 0.0},
        // A value outside the range is shown at the nearer end and read back so.
        {1, 0, 10, 50, 0, 10, 10, QStringLiteral("10"), 10, 10},
        // An unassigned value counts as 0.
        {1, -5, 5, QVariant(), -5, 5, 0, QStringLiteral("0"), 0, 0},
    };
    QWidget parent;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Step.toString().toStdString() + " " + c.Value.toString().toStdString());
        // A fresh row set per case, so rows do not accumulate across cases.
        TTrackBars bars(&parent);
        int changes = 0;
        bars.OnChange = [&](TTrackBarItem*) { ++changes; };
        TTrackBarItem* row = bars.Add();
        row->Step = c.Step;
        row->MinValue = c.Min;
        row->MaxValue = c.Max;
        row->Value = c.Value;
        // Pushes the row values into its track bar. The check below expects that not to raise
        // OnChange.
        row->ApplyValue();
        TPromptTrackBar* bar = BarOf(row);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->Min(), c.TrackMin);
        EXPECT_EQ(bar->Max(), c.TrackMax);
        EXPECT_EQ(bar->Position(), c.Position);
        EXPECT_EQ(bar->PositionText(), c.Shown);
        EXPECT_EQ(changes, 0) << "writing values into the track bar is no change";
        bar->SetPosition(c.MovedTo);
        row->ReadValue();
        EXPECT_EQ(row->Value, c.ReadBack);
        // The type must match as well: a float step reads back a double, and an integer step reads
        // back an int.
        EXPECT_EQ(row->Value.typeId(), c.ReadBack.typeId());
    }
}

TEST(PromptRows, CaptionsHintsHeightsAndReset)
{
    QWidget parent;
    TTrackBars bars(&parent);
    std::vector<TTrackBarItem*> changed;
    bars.OnChange = [&](TTrackBarItem* Item) { changed.push_back(Item); };
    TTrackBarItem* angle = bars.Add();
    angle->Step = 0.5;
    angle->MaxValue = 90;
    angle->Value = 12.5;
    angle->DefaultValue = 45;
    // <pos> in the caption is replaced by the shown value, as "Angle: 12.5°" shows, while the hint
    // keeps the raw placeholder.
    angle->LabelCaption = QStringLiteral("Angle: <pos>\u00B0");
    angle->LabelMin = QStringLiteral("0\u00B0");
    angle->LabelMax = QStringLiteral("90\u00B0");
    angle->Hint = QStringLiteral("<pos> degrees");
    TTrackBarItem* plain = bars.Add();
    TTrackBarItem* empty = bars.AddEmpty();
    bars.ApplyValues();

    EXPECT_EQ(BarOf(angle)->CaptionText(), QStringLiteral("Angle: 12.5\u00B0"));
    EXPECT_EQ(BarOf(angle)->LabelMin(), QStringLiteral("0\u00B0"));
    EXPECT_EQ(BarOf(angle)->DragHint(), QStringLiteral("<pos> degrees"));
    // A row with a caption and end labels is expected to be 44 high, against 28 for a bare row.
    EXPECT_EQ(BarOf(angle)->height(), 44);
    EXPECT_EQ(BarOf(plain)->height(), 28);
    EXPECT_FALSE(BarOf(plain)->CaptionVisible());
    // An empty row has a container but no track bar.
    EXPECT_EQ(empty->TrackBar(), nullptr);
    EXPECT_TRUE(empty->Container());
    EXPECT_TRUE(changed.empty());

    // Reset moves every bar to its default and reports each moved row; the empty row does nothing.
    bars.ResetValues();
    // Default 45 at step 0.5 is position 90. Only the angle row is reported, because the plain row
    // did not move.
    EXPECT_EQ(BarOf(angle)->Position(), 90);
    EXPECT_EQ(changed, std::vector<TTrackBarItem*>({angle}));
    bars.ReadValues();
    EXPECT_EQ(angle->Value, QVariant(45.0));
    EXPECT_EQ(plain->Value, QVariant(0));

    // Rows stack in insertion order.
    parent.resize(300, 200);
    parent.show();
    EXPECT_LT(angle->Container()->y(), plain->Container()->y());
    EXPECT_LT(plain->Container()->y(), empty->Container()->y());
}

TEST(PromptOptions, AssignmentRules)
{
    struct TCase {
        TPromptValueOptions Assigned;
        TPromptValueOptions Stored;
        bool CheckBox, Preview, Header;
    };
    const TCase cases[] = {
        {{pvoHeader, pvoAllowPreview, pvoPreviewCheckbox}, {pvoHeader, pvoAllowPreview, pvoPreviewCheckbox}, true,
         false, true},
        {{pvoAllowPreview, pvoPreviewVisible}, {pvoAllowPreview, pvoPreviewVisible}, false, true, false},
        // Without leave to preview, neither the check box nor the pane appears.
        {{pvoHeader, pvoPreviewCheckbox, pvoPreviewVisible}, {pvoHeader}, false, false, true},
        {{}, {}, false, false, false},
    };
    // The checkbox should appear only with pvoAllowPreview plus pvoPreviewCheckbox, and the pane
    // only with pvoAllowPreview plus pvoPreviewVisible.
    for (const TCase& c : cases) {
        TFormPromptValueTrackbar dialog;
        dialog.SetOptions(c.Assigned);
        EXPECT_EQ(dialog.Options(), c.Stored);
        EXPECT_EQ(!dialog.CheckBoxPreview()->isHidden(), c.CheckBox);
        EXPECT_EQ(dialog.PreviewVisible(), c.Preview);
        // Pane visibility is read on the preview's parent widget.
        EXPECT_EQ(!dialog.Preview()->parentWidget()->isHidden(), c.Preview);
    }

    // The check box switches the preview through the options.
    TFormPromptValueTrackbar dialog;
    EXPECT_FALSE(dialog.PreviewVisible());
    // Each click toggles pvoPreviewVisible in the options, and the visible preview follows it.
    dialog.CheckBoxPreview()->click();
    EXPECT_TRUE(dialog.Options().Contains(pvoPreviewVisible));
    EXPECT_TRUE(dialog.PreviewVisible());
    dialog.CheckBoxPreview()->click();
    EXPECT_FALSE(dialog.Options().Contains(pvoPreviewVisible));
    EXPECT_FALSE(dialog.PreviewVisible());
}

TEST(PromptDebounce, FiveQuickMovesGiveOneNotificationForTheLastRow)
{
    TFormPromptValueTrackbar dialog;
    TTrackBarItem* row = dialog.TrackBars()->Add();
    dialog.TrackBars()->ApplyValues();
    std::vector<QVariant> seen;
    std::vector<TTrackBarItem*> rows;
    // Records the row value and the row the dialog says changed, for each notification.
    dialog.OnChange = [&](TFormPromptValueTrackbar* Sender) {
        seen.push_back(Sender->TrackBars()->Items(0)->Value);
        rows.push_back(Sender->ChangedTrackbar());
    };
    dialog.show();
    // The notification that follows creation.
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 1; }));
    // That first notification names no changed row.
    EXPECT_EQ(rows.back(), nullptr);

    // Five moves inside one debounce period give no notification yet. The dialog keeps the row and
    // leaves the 200 ms poll timer running.
    for (int i = 1; i <= 5; ++i)
        row->TrackBar()->SetPosition(10 * i);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(dialog.TimerTrackbarPoll()->isActive());
    EXPECT_EQ(dialog.TimerTrackbarPoll()->interval(), 200);
    EXPECT_EQ(dialog.ChangedTrackbar(), row);
    // One notification arrives, carrying the last position 50. After it, the changed row is
    // cleared and the timer stopped.
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back(), QVariant(50));
    EXPECT_EQ(rows.back(), row);
    EXPECT_EQ(dialog.ChangedTrackbar(), nullptr);
    EXPECT_FALSE(dialog.TimerTrackbarPoll()->isActive());
}

TEST(PromptDebounce, HiddenFormIgnoresAndClampedValuesReturnToTheTrack)
{
    TFormPromptValueTrackbar dialog;
    TTrackBarItem* row = dialog.TrackBars()->Add();
    dialog.TrackBars()->ApplyValues();
    int calls = 0;
    dialog.OnChange = [&](TFormPromptValueTrackbar* Sender) {
        ++calls;
        TTrackBarItem* r = Sender->TrackBars()->Items(0);
        // The handler clamps the value to 60, to check that the dialog pushes it back to the
        // track.
        if (r->Value.toInt() > 60)
            r->Value = 60;
    };
    row->TrackBar()->SetPosition(80);
    // ProcessChange on a form not yet shown notifies no one.
    dialog.ProcessChange();
    EXPECT_EQ(calls, 0) << "a hidden form tells nobody";

    dialog.show();
    dialog.ProcessChange();
    EXPECT_EQ(calls, 1);
    // After the handler runs, the clamped 60 is written back to both the bar position and its
    // caption.
    EXPECT_EQ(row->TrackBar()->Position(), 60);
    EXPECT_EQ(BarOf(row)->PositionText(), QStringLiteral("60"));
}

TEST_F(PromptFixture, OkRightAfterAMoveAppliesTheMovedValue)
{
    // The dialog is shown without a modal loop, moved, and confirmed before the 200 ms debounce
    // runs out.
    Action->Prompt = [](TLevelAction& Self, TBitmap32& Buffer) {
        TFormPromptValueTrackbar* dialog = Self.Dialog();
        dialog->TrackBars()->ApplyValues();
        dialog->SetSourceBuffer(&Buffer);
        dialog->show();
        // Moved, then OK before the debounce ends.
        dialog->TrackBars()->Items(0)->TrackBar()->SetPosition(77);
        EXPECT_TRUE(dialog->TimerTrackbarPoll()->isActive());
        // OK flushes the pending change and stops the timer, so the action reads 77 rather than
        // the earlier 10.
        dialog->ButtonOK()->click();
        EXPECT_FALSE(dialog->TimerTrackbarPoll()->isActive());
        return dialog->result() == QDialog::Accepted;
    };
    Action->Execute(Editor->GetBuffer());
    EXPECT_EQ(Action->Level, 77);
    EXPECT_EQ(Pixels().pixel(3, 3), Grey(77));
    // One commit is named by the action caption. The dialog is released and the float locks are
    // balanced.
    EXPECT_EQ(Changes.Count(enCommitted), 1);
    EXPECT_EQ(Editor->GetChangeAction(), QStringLiteral("Level"));
    EXPECT_EQ(Action->Dialog(), nullptr);
    EXPECT_EQ(Editor->Locks, 0);
}

TEST_F(PromptFixture, CancelAfterPreviewsLeavesPixelsAndHistoryAndReadsTheRows)
{
    const QImage before = Pixels();
    Action->WithPreview = true;
    QVariant rowValue;
    bool previewShown = false;
    Action->Prompt = [&](TLevelAction& Self, TBitmap32& Buffer) {
        TFormPromptValueTrackbar* dialog = Self.Dialog();
        // The zero-delay timer runs the script once the base ShowPrompt processes events. That
        // lets the clicks happen while its dialog is up.
        QTimer::singleShot(0, dialog, [&, dialog] {
            for (int level : {30, 90, 150}) {
                dialog->TrackBars()->Items(0)->TrackBar()->SetPosition(level);
                // Delivers the pending change at once, instead of after the debounce.
                dialog->FlushChange();
                // Showing the pane started a preview of its own; changes queue behind it.
                while (dialog->PreviewComputing())
                    dialog->WaitForPreview();
                // Set if at least one of the three previews showed its own level.
                previewShown = previewShown || dialog->PreviewBuffer().Pixel(1, 1) == Grey(level);
            }
            // The last move is not flushed before Cancel. The row value is still expected to read
            // 40 afterwards.
            dialog->TrackBars()->Items(0)->TrackBar()->SetPosition(40);
            dialog->ButtonCancel()->click();
        });
        const bool result = Self.TBitmapEditorPromptingAction::ShowPrompt(Buffer);
        rowValue = dialog->TrackBars()->Items(0)->Value;
        return result;
    };
    Action->Execute(Editor->GetBuffer());
    EXPECT_TRUE(previewShown);
    // Cancel leaves the pixels as they were and records no commit.
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(Changes.Count(enCommitted), 0);
    EXPECT_EQ(rowValue, QVariant(40));
    EXPECT_EQ(Editor->Locks, 0);
}

TEST_F(PromptFixture, ExecShowsThePromptAndOkApplies)
{
    Action->Level = 120;
    bool shown = false;
    Action->Prompt = [&](TLevelAction& Self, TBitmap32& Buffer) {
        TFormPromptValueTrackbar* dialog = Self.Dialog();
        QTimer::singleShot(0, dialog, [&, dialog] {
            // Records whether the dialog was visible and titled with the action caption when the
            // timer fired.
            shown = dialog->isVisible() && dialog->windowTitle() == QStringLiteral("Level");
            dialog->ButtonOK()->click();
        });
        return Self.TBitmapEditorPromptingAction::ShowPrompt(Buffer);
    };
    Action->Execute(Editor->GetBuffer());
    EXPECT_TRUE(shown);
    // Level 120 went into the row in SetupPrompt, and OK applies it unchanged.
    EXPECT_EQ(Pixels().pixel(0, 0), Grey(120));
    EXPECT_EQ(Changes.Count(enCommitted), 1);
}

TEST(PromptKeys, AltShowsResetInPlaceOfCancelAndResetGoesThroughTheDebounce)
{
    TFormPromptValueTrackbar dialog;
    TTrackBarItem* row = dialog.TrackBars()->Add();
    row->DefaultValue = 25;
    row->Value = 70;
    dialog.TrackBars()->ApplyValues();
    dialog.show();
    // Stopping the poll timer here lets the later isActive check show that Reset itself started
    // it.
    dialog.TimerTrackbarPoll()->stop();
    QWidget* focus = row->TrackBar();

    // Holding Alt on the focused bar swaps Cancel for Reset.
    SendKey(focus, QEvent::KeyPress, Qt::Key_Alt);
    EXPECT_FALSE(dialog.ButtonReset()->isHidden());
    EXPECT_TRUE(dialog.ButtonCancel()->isHidden());
    dialog.ButtonReset()->click();
    // Reset moves the bar to its default 25. It marks the row as changed and leaves the
    // notification to the debounce.
    EXPECT_EQ(row->TrackBar()->Position(), 25);
    EXPECT_EQ(dialog.ChangedTrackbar(), row);
    EXPECT_TRUE(dialog.TimerTrackbarPoll()->isActive());

    SendKey(focus, QEvent::KeyRelease, Qt::Key_Alt);
    EXPECT_TRUE(dialog.ButtonReset()->isHidden());
    EXPECT_FALSE(dialog.ButtonCancel()->isHidden());
}

TEST_F(PromptFixture, ExceptionsReleaseTheDialogTheFloatLockAndTheUpdate)
{
    const QImage before = Pixels();
    Action->ThrowInSetup = true;
    // Setup throws: the lock count returns to 0 and the dialog is released.
    EXPECT_THROW(Action->Execute(Editor->GetBuffer()), Exception);
    EXPECT_EQ(Editor->Locks, 0);
    EXPECT_EQ(Action->Dialog(), nullptr);

    Action->ThrowInSetup = false;
    // The prompt throws: likewise, and no pixel changes.
    Action->Prompt = [](TLevelAction&, TBitmap32&) -> bool { throw Exception(QStringLiteral("prompt")); };
    EXPECT_THROW(Action->Execute(Editor->GetBuffer()), Exception);
    EXPECT_EQ(Editor->Locks, 0);
    EXPECT_EQ(Action->Dialog(), nullptr);
    EXPECT_EQ(Pixels(), before);

    Action->ThrowInApply = true;
    Action->Prompt = [](TLevelAction&, TBitmap32&) { return true; };
    // The final apply throws after the prompt returns true. The lock count is still expected back
    // at 0.
    EXPECT_THROW(Action->Execute(Editor->GetBuffer()), Exception);
    EXPECT_EQ(Editor->Locks, 0);
    // The update was closed: the next change stands on its own.
    Action->ThrowInApply = false;
    Changes.Kinds.clear();
    Action->Execute(Editor->GetBuffer());
    EXPECT_EQ(Changes.Count(enBeginUpdate), 1);
    EXPECT_EQ(Changes.Count(enCommitted), 1);
}

TEST_F(PromptFixture, PreviewComputesOffTheInterfaceThreadAndHoldsChangesBack)
{
    std::binary_semaphore gate(0);
    Action->WithPreview = true;
    bool checked = false;
    Action->Prompt = [&](TLevelAction& Self, TBitmap32& Buffer) {
        TFormPromptValueTrackbar* dialog = Self.Dialog();
        dialog->TrackBars()->ApplyValues();
        dialog->SetSourceBuffer(&Buffer);
        dialog->show();
        dialog->TimerTrackbarPoll()->stop();
        // The preview the shown pane asks for first.
        EXPECT_TRUE(WaitUntil([&] { return !dialog->PreviewComputing(); }));
        // The first preview, at the default level 10.
        EXPECT_EQ(dialog->Preview()->Buffer().Pixel(0, 0), Grey(10));
        Self.Gate = &gate;
        TPegtopTrackBar* bar = dialog->TrackBars()->Items(0)->TrackBar();

        // Flushing starts a preview at 30, which now blocks on the gate.
        bar->SetPosition(30);
        dialog->FlushChange();
        EXPECT_TRUE(dialog->PreviewComputing());
        const int reads = Self.ReadCount;
        // Changes while the worker runs wait for it.
        bar->SetPosition(60);
        dialog->FlushChange();
        // Asking for new values while a preview runs reads no rows, so ReadCount and Level stay
        // unchanged.
        Self.ValuesChanged(false);
        EXPECT_EQ(Self.ReadCount, reads);
        EXPECT_EQ(Self.Level, 30);
        EXPECT_EQ(dialog->Preview()->Buffer().Pixel(0, 0), Grey(10)) << "the shown preview is not written meanwhile";

        // One release lets the preview at 30 finish. The queued value 60 is then read and starts a
        // preview that blocks again.
        gate.release();
        EXPECT_TRUE(WaitUntil([&] { return Self.Level == 60 && dialog->PreviewComputing(); }));
        // The second release lets the preview at 60 finish, and it becomes the shown preview.
        gate.release();
        EXPECT_TRUE(WaitUntil([&] { return !dialog->PreviewComputing(); }));
        EXPECT_EQ(dialog->Preview()->Buffer().Pixel(0, 0), Grey(60));
        // The preview ran on a thread other than the test's.
        EXPECT_NE(Self.PreviewThread, std::this_thread::get_id());
        checked = true;
        // The prompt is rejected, so nothing is applied and the pixels stay white.
        dialog->reject();
        return false;
    };
    Action->Execute(Editor->GetBuffer());
    EXPECT_TRUE(checked);
    EXPECT_FALSE(Action->ReadWhileComputing);
    EXPECT_EQ(Pixels().pixel(0, 0), White);
}

TEST_F(PromptFixture, OkWaitsForARunningPreviewAndAppliesTheLatestValue)
{
    std::binary_semaphore gate(0);
    Action->WithPreview = true;
    Action->Prompt = [&](TLevelAction& Self, TBitmap32& Buffer) {
        TFormPromptValueTrackbar* dialog = Self.Dialog();
        dialog->TrackBars()->ApplyValues();
        dialog->SetSourceBuffer(&Buffer);
        dialog->show();
        EXPECT_TRUE(WaitUntil([&] { return !dialog->PreviewComputing(); }));
        Self.Gate = &gate;
        TPegtopTrackBar* bar = dialog->TrackBars()->Items(0)->TrackBar();
        bar->SetPosition(30);
        dialog->FlushChange();
        bar->SetPosition(90);
        dialog->FlushChange(); // held back behind the running preview
        // One release lets the running preview at 30 finish. OK is then expected to apply the
        // latest value 90, not 30.
        gate.release();
        dialog->ButtonOK()->click();
        return dialog->result() == QDialog::Accepted;
    };
    Action->Execute(Editor->GetBuffer());
    EXPECT_EQ(Action->Level, 90);
    EXPECT_EQ(Pixels().pixel(0, 0), Grey(90));
}

TEST(PromptTiles, PreviewTilesFollowTheViewPortWithTheirMargins)
{
    TFormPromptValueTrackbar dialog;
    TBitmap32 source(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            source.SetPixel(x, y, 0xFF000000u | TColor32(x << 8) | TColor32(y));
    dialog.SetSourceBuffer(&source);
    TBitmapEditorPreview* preview = dialog.Preview();
    // Made 94 high so that its view area is 80, as TileRect confirms.
    preview->resize(100, 80 + 14);
    preview->Buffer().Assign(source);
    preview->BufferChanged();
    preview->SetScale(4);
    // 100 x 80 view pixels at 4x around the centre (20, 15): columns 7..32, rows 5..24.
    ASSERT_EQ(dialog.PreviewViewPort(), QRect(QPoint(7, 5), QPoint(32, 24)));
    // TileRect is in view pixels and covers the whole 100 x 80 view.
    EXPECT_EQ(dialog.TileRect(), QRect(0, 0, 100, 80));

    TBitmap32 tile;
    // With margins of 2, 3, 4 and 5 the tile is (26 + 2 + 4) by (20 + 3 + 5). Its (0, 0) is source
    // (7 - 2, 5 - 3) = (5, 2), and its (31, 27) is source (36, 29).
    dialog.CreatePreviewTile(tile, QMargins(2, 3, 4, 5));
    ASSERT_EQ(tile.Width(), 26 + 2 + 4);
    ASSERT_EQ(tile.Height(), 20 + 3 + 5);
    EXPECT_EQ(tile.Pixel(0, 0), source.Pixel(5, 2));
    EXPECT_EQ(tile.Pixel(31, 27), source.Pixel(36, 29));

    // Only the inner part lands, at the view port.
    preview->Buffer().Clear(0);
    tile.Clear(0xFFABCDEF);
    // Drawing writes only the inner 26 x 20 into the view port. The pixels just outside it stay 0.
    dialog.DrawPreviewTile(tile, QMargins(2, 3, 4, 5));
    EXPECT_EQ(preview->Buffer().Pixel(7, 5), 0xFFABCDEFu);
    EXPECT_EQ(preview->Buffer().Pixel(32, 24), 0xFFABCDEFu);
    EXPECT_EQ(preview->Buffer().Pixel(6, 5), 0u);
    EXPECT_EQ(preview->Buffer().Pixel(33, 24), 0u);
    EXPECT_EQ(preview->Buffer().Pixel(7, 25), 0u);

    // At the image's edges the margin reaches outside the source and is left unwritten.
    preview->SetScale(1);
    ASSERT_EQ(dialog.PreviewViewPort(), QRect(0, 0, 40, 30));
    // At scale 1 the view port is the whole 40 x 30 image, so the tile is 44 x 34. Its margin lies
    // outside the source and stays 0.
    dialog.CreatePreviewTile(tile, QMargins(2, 2, 2, 2));
    ASSERT_EQ(tile.Width(), 44);
    EXPECT_EQ(tile.Pixel(0, 0), 0u);
    EXPECT_EQ(tile.Pixel(2, 2), source.Pixel(0, 0));
    EXPECT_EQ(tile.Pixel(41, 31), source.Pixel(39, 29));
    EXPECT_EQ(tile.Pixel(43, 33), 0u);
}

TEST(PromptTiles, ViewportTilesAreInViewPixels)
{
    TFormPromptValueTrackbar dialog;
    TBitmap32 source(40, 30);
    source.Clear(0xFF00FF00);
    source.SetPixel(20, 15, 0xFFFF0000);
    dialog.SetSourceBuffer(&source);
    TBitmapEditorPreview* preview = dialog.Preview();
    preview->resize(100, 80 + 14);
    preview->Buffer().Assign(source);
    preview->BufferChanged();
    preview->SetScale(4);

    TBitmap32 tile;
    dialog.CreateViewportTile(tile, QMargins(1, 1, 1, 1));
    // 100 x 80 view pixels plus a one-pixel margin on each side.
    ASSERT_EQ(tile.Width(), 102);
    ASSERT_EQ(tile.Height(), 82);
    // Bitmap pixel (20, 15) is 4 x 4 view pixels from (50, 40); the tile starts one pixel earlier.
    EXPECT_EQ(tile.Pixel(51, 41), 0xFFFF0000u);
    EXPECT_EQ(tile.Pixel(54, 44), 0xFFFF0000u);
    // Tile x 55 is view x 54, which lies past view pixels 50..53 of bitmap pixel 20, so it shows
    // the next, green pixel.
    EXPECT_EQ(tile.Pixel(55, 44), 0xFF00FF00u);

    dialog.DrawViewportTile(tile, QMargins(1, 1, 1, 1));
    // The tile buffer holds only the inner 100 x 80. The red pixel stays at view (50, 40).
    EXPECT_EQ(dialog.TileBuffer().Width(), 100);
    EXPECT_EQ(dialog.TileBuffer().Pixel(50, 40), 0xFFFF0000u);
    // In bitmap units the view spans 100 / 4 = 25 by 80 / 4 = 20 around centre (20, 15), so it
    // starts at 20 - 12.5 = 7.5 and 15 - 10 = 5.
    EXPECT_EQ(preview->TileLocation(), QRectF(7.5, 5, 25, 20));
}
