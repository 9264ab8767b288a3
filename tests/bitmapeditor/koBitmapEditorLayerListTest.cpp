/*
 * Google Test suite that drives the layer list panel against a real bitmap editor and checks that
 * its rows mirror the layer stack, topmost first, and that each panel command leaves the expected
 * stack, selection and undo record. Each test builds layers with MakeLayers, then calls Attach to
 * hand the stack and editor to the panel and start recording undo steps from a clean slate.
 * Commands run by triggering the panel's QActions, and Ctrl and Alt variants are chosen through
 * the Keys field, which the panel reads via QueryModifiers. Refresh must run before any check of
 * action visibility or enabled state.
 */
#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorLayerList.h"

#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include "EditorTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ko_bitmap_editor_layer_list_test {

using Names = std::vector<QString>;

// Fresh fixture per test; members are destroyed in reverse order, so Panel goes before Editor and
// Editor before Undo.
class LayerPanel : public ::testing::Test {
protected:
    // Runs once for the whole suite, before any fixture object exists, so both initialisers
    // precede the first editor.
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
    }

    void SetUp() override
    {
        // An 8×8 canvas; MakeLayers wraps its marker pixel with i % 8 so it stays inside this
        // width.
        Editor.SetBitmap(Image(8, 8, 0));
        Panel.resize(260, 420);
        // The panel asks this lambda for the held modifiers, so a test picks a Ctrl or Alt variant
        // by assigning Keys rather than pressing keys; it captures this and is valid only while
        // the fixture lives.
        Panel.QueryModifiers = [this] { return Keys; };
    }
    // Balances the Subscribe in Attach; tests that never attach still reach this call.
    void TearDown() override { Editor.Unsubscribe(&Undo); }

    // Layers "L0" (bottom) to "L<n-1>", visible, unselected; layer i's pixel (i, 0) is opaque.
    void MakeLayers(int Count)
    {
        // The guard spans all additions, so the stack is built as one update before the panel is
        // attached.
        TUpdateGuard<IBitmapEditor> update(&Editor);
        Editor.Changed(QStringLiteral("setup"));
        for (int i = 0; i < Count; ++i) {
            IBitmapEditorLayer* layer = Layers()->Add();
            layer->SetName(QStringLiteral("L%1").arg(i));
            layer->SetEnabled(true);
            layer->GetBitmap().Clear(0);
            // Marks one opaque pixel per layer so tests can tell layers apart after merges; layer
            // 3, for example, gets Color32(30, 100, 200) at (3, 0), and layer 9 wraps to (1, 0).
            layer->GetBitmap().SetPixel(i % 8, 0, Color32(10 * i, 100, 200));
            layer->GetBitmap().Changed();
        }
        // Clears the selection, so every layer starts unselected.
        Layers()->Select(nullptr, true);
    }
    void Attach()
    {
        // The layer stack is handed over before the editor, the same order used in the
        // outliving-editor test.
        Panel.SetBitmapEditorLayers(Editor.GetLayers());
        Panel.SetBitmapEditor(&Editor);
        Editor.Subscribe(&Undo);
        // Reset after subscribing, so Steps and Begins count only what the test does after
        // attaching.
        Undo.Reset();
    }
    IBitmapEditorLayers* Layers() { return Editor.GetLayers(); }
    IBitmapEditorLayer* Layer(int Index) { return Layers()->GetLayer(Index); }
    // Replaces the selection: clears it, then marks each stack index (0 is the bottom) inside one
    // guarded update.
    void Select(std::initializer_list<int> Indexes)
    {
        TUpdateGuard<IBitmapEditorLayers> update(Layers());
        Layers()->Select(nullptr, true);
        for (int i : Indexes) Layer(i)->SetSelected(true);
    }
    // What the rows show, top row first.
    Names RowNames()
    {
        Names names;
        // Row 0 shows the topmost layer, so for a stack L0, L1, L2 this returns L2, L1, L0, the
        // reverse of StackNames.
        for (int r = 0; r < Panel.RowCount(); ++r) names.push_back(Panel.Row(r)->LabelName->text());
        return names;
    }
    Names StackNames()
    {
        Names names;
        // Stack order, bottom layer first.
        for (int i = 0; i < Layers()->GetCount(); ++i) names.push_back(Layer(i)->GetName());
        return names;
    }
    Names SelectedNames()
    {
        Names names;
        for (int i = 0; i < Layers()->GetCount(); ++i)
            if (Layer(i)->GetSelected()) names.push_back(Layer(i)->GetName());
        return names;
    }
    void Refresh()
    {
        // Pending events are handled first so queued changes reach the panel, then action
        // visibility and enabled states are recomputed from the current selection.
        QCoreApplication::processEvents();
        Panel.UpdateActions();
    }
    // Opens the layers menu for the row of layer Index (or for the list when Index is -1).
    void OpenMenu(int Index)
    {
        // The PopupComponent property records which row, or the list itself when Index is -1, the
        // menu was opened on; row-only commands such as Merge Down show only while it names a row.
        QObject* component = Index < 0 ? static_cast<QObject*>(Panel.GridPanelLayers)
                                       : Panel.Row(Panel.FindRow(Layer(Index)));
        Panel.PopupMenuLayers->setProperty("PopupComponent", QVariant::fromValue(component));
        // popup does not block, unlike exec, so the test can trigger actions while the menu stays
        // open.
        Panel.PopupMenuLayers->popup(QPoint(0, 0));
    }
    void CloseMenu()
    {
        // Hiding and then processing events lets the panel handle the menu closing before the next
        // check.
        Panel.PopupMenuLayers->hide();
        QCoreApplication::processEvents();
    }
    std::vector<TColor32> Flat()
    {
        TBitmap32 flat;
        Editor.SaveToBitmap32(flat, false);
        // Copies Width × Height pixels row by row, 64 values for the 8×8 canvas; the size_t cast
        // is applied before multiplying.
        return std::vector<TColor32>(flat.Bits(), flat.Bits() + size_t(flat.Width()) * flat.Height());
    }

    Qt::KeyboardModifiers Keys = Qt::NoModifier;
    TUndoSteps Undo;
    TBitmapEditor Editor;
    TFrameLayerList Panel;
};

TEST_F(LayerPanel, RowsListTheStackTopmostFirstAndFollowItsChanges)
{
    MakeLayers(3);
    Attach();
    EXPECT_EQ(RowNames(), (Names{"L2", "L1", "L0"}));

    // Moving the bottom L0 to index 2 makes the stack L1, L2, L0; Delete(1) then removes L2, and
    // Add puts "new" at index 2, which is row 0.
    Layers()->Move(0, 2);
    EXPECT_EQ(RowNames(), (Names{"L0", "L2", "L1"}));
    Layers()->Delete(1);
    EXPECT_EQ(RowNames(), (Names{"L0", "L1"}));
    Layers()->Add()->SetName(QStringLiteral("new"));
    EXPECT_EQ(RowNames(), (Names{"new", "L0", "L1"}));
    EXPECT_EQ(Panel.FindRow(Layer(2)), 0);

    // A state written back (as undo does) rebuilds the rows in one go.
    TBytesStream state;
    // Saves the three-layer state; the stream is rewound with SetPosition(0) before RestoreState
    // reads it back, after every layer has been deleted.
    Editor.UndoProviders()->SaveState(state);
    Select({0, 1, 2});
    Panel.ActionLayerDelete->trigger();
    EXPECT_EQ(Panel.RowCount(), 0);
    state.SetPosition(0);
    Editor.UndoProviders()->RestoreState(state);
    EXPECT_EQ(RowNames(), (Names{"new", "L0", "L1"}));
}

TEST_F(LayerPanel, AddMakesTheFirstLayerThenAddsVisibleSelectedLayersOnTop)
{
    // With no MakeLayers the stack is empty, so the first Add is recorded as "Make layer" inside
    // exactly one undo block.
    Attach();
    Panel.ActionLayerAdd->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Make layer"}));
    EXPECT_EQ(Undo.Begins, 1);
    ASSERT_EQ(Layers()->GetCount(), 1);
    EXPECT_TRUE(Layer(0)->GetEnabled());
    EXPECT_EQ(SelectedNames(), (Names{Layer(0)->GetName()}));

    Undo.Reset();
    Panel.ActionLayerAdd->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Add layer"}));
    ASSERT_EQ(Layers()->GetCount(), 2);
    EXPECT_EQ(SelectedNames(), (Names{Layer(1)->GetName()}));
    EXPECT_EQ(RowNames(), (Names{Layer(1)->GetName(), Layer(0)->GetName()}));
}

TEST_F(LayerPanel, DeleteLeavesTheTopmostRemainingLayerSelected)
{
    MakeLayers(4);
    Attach();
    // From L0..L3, deleting L1 and L3 leaves L0 and L2, and L2 becomes the selection.
    Select({1, 3});
    Panel.ActionLayerDelete->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Delete layers"}));
    EXPECT_EQ(StackNames(), (Names{"L0", "L2"}));
    EXPECT_EQ(SelectedNames(), (Names{"L2"}));
    EXPECT_EQ(RowNames(), (Names{"L2", "L0"}));

    Undo.Reset();
    Select({0});
    Panel.ActionLayerDelete->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Delete layer"}));
    EXPECT_EQ(SelectedNames(), (Names{"L2"}));

    // Before the last layer goes the opacity panel shows; with no rows left it hides and Delete
    // disables.
    Refresh();
    EXPECT_FALSE(Panel.PanelOpacity->isHidden());
    Panel.ActionLayerDelete->trigger();
    Refresh();
    EXPECT_EQ(Panel.RowCount(), 0);
    EXPECT_TRUE(Panel.PanelOpacity->isHidden());
    EXPECT_FALSE(Panel.ActionLayerDelete->isEnabled());
}

TEST_F(LayerPanel, UpAndDownMoveTheSelectedBlockAndStopAtTheEnds)
{
    MakeLayers(4);
    Attach();
    // The selected block L1, L2 moves up past L3 as one unit, giving L0, L3, L1, L2; it is then at
    // the top, so Up disables.
    Select({1, 2});
    Refresh();
    EXPECT_TRUE(Panel.ActionLayerUp->isEnabled());
    Panel.ActionLayerUp->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Move layers"}));
    EXPECT_EQ(StackNames(), (Names{"L0", "L3", "L1", "L2"}));
    EXPECT_EQ(RowNames(), (Names{"L2", "L1", "L3", "L0"}));
    Refresh();
    EXPECT_FALSE(Panel.ActionLayerUp->isEnabled());
    EXPECT_TRUE(Panel.ActionLayerDown->isEnabled());

    Undo.Reset();
    // Index 1 now holds L3; moving it down puts it at the bottom, which disables Down.
    Select({1});
    Panel.ActionLayerDown->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Move layer"}));
    EXPECT_EQ(StackNames(), (Names{"L3", "L0", "L1", "L2"}));
    Refresh();
    EXPECT_FALSE(Panel.ActionLayerDown->isEnabled());
    EXPECT_TRUE(Panel.ActionLayerUp->isEnabled());
}

TEST_F(LayerPanel, DuplicatesGoAboveTheTopmostSelectedLayerInSourceOrder)
{
    MakeLayers(5);
    Attach();
    // With L1 and L3 selected, the copies go just above L3 in source order, at indexes 4 and 5,
    // pushing L4 to 6; the pixel at (1, 0) is L1's marker, so matching it shows the bitmap was
    // copied.
    Select({1, 3});
    Refresh();
    EXPECT_FALSE(Panel.ActionLayerDuplicate->isVisible());
    EXPECT_TRUE(Panel.ActionLayerDuplicateMultiple->isVisible());
    Panel.ActionLayerDuplicateMultiple->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Duplicate layers"}));
    EXPECT_EQ(StackNames(), (Names{"L0", "L1", "L2", "L3", "L1 copy", "L3 copy", "L4"}));
    EXPECT_EQ(SelectedNames(), (Names{"L1 copy", "L3 copy"}));
    EXPECT_EQ(RowNames(), (Names{"L4", "L3 copy", "L1 copy", "L3", "L2", "L1", "L0"}));
    EXPECT_EQ(Layer(4)->GetBitmap().Pixel(1, 0), Layer(1)->GetBitmap().Pixel(1, 0));

    Undo.Reset();
    // A single selection uses the plain Duplicate action; the copy of L0 lands at index 1.
    Select({0});
    Refresh();
    Panel.ActionLayerDuplicate->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Duplicate layer"}));
    EXPECT_EQ(Layer(1)->GetName(), QStringLiteral("L0 copy"));
}

TEST_F(LayerPanel, MergeDownFromARowMenuKeepsThePictureOfAPartlyTransparentLowerLayer)
{
    MakeLayers(2);
    // L0 gets a second opaque pixel at (3, 0) and half opacity; L1 gets an opaque pixel at (2, 0)
    // for the merge to keep.
    Layer(0)->GetBitmap().SetPixel(3, 0, 0xFF0000FF);
    Layer(0)->SetOpacity(128);
    Layer(1)->GetBitmap().SetPixel(2, 0, 0xFFFF0000);
    Attach();
    const std::vector<TColor32> before = Flat();
    Select({1});
    // Outside a row's menu the command hides.
    Refresh();
    EXPECT_FALSE(Panel.ActionLayerMergeDown->isVisible());
    OpenMenu(1);
    Refresh();
    EXPECT_TRUE(Panel.ActionLayerMergeDown->isVisible());
    EXPECT_FALSE(Panel.ActionLayerMerge->isVisible());
    // Triggered while the menu is open on L1's row, so it merges L1 into the layer below.
    Panel.ActionLayerMergeDown->trigger();
    CloseMenu();
    EXPECT_EQ(Undo.Steps, (Names{"Merge layers"}));
    EXPECT_EQ(StackNames(), (Names{"L0"}));
    EXPECT_EQ(Layer(0)->GetOpacity(), 255);
    EXPECT_TRUE(Layer(0)->GetSelected());
    // The lower layer's half opacity went into its pixels; what lay on top stays opaque.
    EXPECT_EQ(AlphaComponent(Layer(0)->GetBitmap().Pixel(3, 0)), 128);
    EXPECT_EQ(Layer(0)->GetBitmap().Pixel(2, 0), 0xFFFF0000u);
    const std::vector<TColor32> after = Flat();
    // Compares each of the four 8-bit channels of every composite pixel, allowing a difference of
    // 1 for rounding.
    for (size_t i = 0; i < before.size(); ++i)
        for (int shift : {0, 8, 16, 24})
            EXPECT_NEAR(int((after[i] >> shift) & 0xFF), int((before[i] >> shift) & 0xFF), 1) << "pixel " << i;
}

TEST_F(LayerPanel, MergeJoinsTheSelectedLayersAndStampKeepsThem)
{
    MakeLayers(3);
    Attach();
    Select({0, 1});
    Refresh();
    EXPECT_TRUE(Panel.ActionLayerMerge->isEnabled());

    // Ctrl+Alt turns Merge into Stamp: the sources stay, and a new selected "L1 (merged)" goes
    // above L1 holding L0's and L1's marker pixels but not L2's at (2, 0).
    Keys = Qt::ControlModifier | Qt::AltModifier;
    Panel.ActionLayerMerge->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Stamp layers"}));
    EXPECT_EQ(StackNames(), (Names{"L0", "L1", "L1 (merged)", "L2"}));
    EXPECT_EQ(SelectedNames(), (Names{"L1 (merged)"}));
    EXPECT_EQ(Layer(2)->GetBitmap().Pixel(0, 0), Layer(0)->GetBitmap().Pixel(0, 0));
    EXPECT_EQ(Layer(2)->GetBitmap().Pixel(1, 0), Layer(1)->GetBitmap().Pixel(1, 0));
    EXPECT_EQ(Layer(2)->GetBitmap().Pixel(2, 0), 0u);

    Undo.Reset();
    Keys = Qt::ControlModifier;
    Select({0, 1});
    // A plain Ctrl merge of L0 and L1 yields one layer named L1 at index 0; L1's opacity of 100
    // ends up in the alpha of its pixel, while L0's pixel is unchanged and the layer opacity
    // returns to 255.
    Layer(1)->SetOpacity(100);
    const TColor32 bottom = Layer(0)->GetBitmap().Pixel(0, 0);
    Panel.ActionLayerMerge->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Merge layers"}));
    EXPECT_EQ(StackNames(), (Names{"L1", "L1 (merged)", "L2"}));
    EXPECT_EQ(SelectedNames(), (Names{"L1"}));
    EXPECT_EQ(Layer(0)->GetOpacity(), 255);
    EXPECT_EQ(Layer(0)->GetBitmap().Pixel(0, 0), bottom);
    EXPECT_EQ(AlphaComponent(Layer(0)->GetBitmap().Pixel(1, 0)), 100);
}

TEST_F(LayerPanel, MergeVisibleFromARowMenuMergesIntoThatRowAndKeepsHiddenLayers)
{
    MakeLayers(4);
    Layer(2)->SetEnabled(false);
    Attach();
    Select({3});
    // The menu opens on L1's row, so the visible layers L0, L1 and L3 merge into L1 and the hidden
    // L2 stays above it, still hidden, with no pixel at (2, 0).
    OpenMenu(1);
    Refresh();
    EXPECT_TRUE(Panel.ActionLayerMergeVisible->isEnabled());
    Panel.ActionLayerMergeVisible->trigger();
    CloseMenu();
    EXPECT_EQ(Undo.Steps, (Names{"Merge visible layers"}));
    EXPECT_EQ(StackNames(), (Names{"L1", "L2"}));
    EXPECT_EQ(SelectedNames(), (Names{"L1"}));
    for (int x : {0, 1, 3}) EXPECT_EQ(AlphaComponent(Layer(0)->GetBitmap().Pixel(x, 0)), 255) << x;
    EXPECT_EQ(Layer(0)->GetBitmap().Pixel(2, 0), 0u);
    EXPECT_FALSE(Layer(1)->GetEnabled());

    Undo.Reset();
    // Layer(1) is now L2; once it is visible, Alt stamps the visible layers into a new selected
    // layer at index 2 and leaves both existing layers in place.
    Layer(1)->SetEnabled(true);
    Refresh();
    Keys = Qt::AltModifier;
    Panel.ActionLayerMergeVisible->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Stamp visible layers"}));
    ASSERT_EQ(Layers()->GetCount(), 3);
    EXPECT_EQ(StackNames()[0], QStringLiteral("L1"));
    EXPECT_EQ(StackNames()[1], QStringLiteral("L2"));
    EXPECT_TRUE(Layer(2)->GetSelected());
    EXPECT_EQ(SelectedNames().size(), 1u);
}

TEST_F(LayerPanel, FlattenLeavesOnlyTheLowestVisibleLayerAndNeedsOne)
{
    MakeLayers(4);
    // With L0 and L2 hidden, Flatten keeps L1, the lowest visible layer, with L3's pixel at (3, 0)
    // and without hidden L2's at (2, 0).
    Layer(0)->SetEnabled(false);
    Layer(2)->SetEnabled(false);
    Attach();
    Refresh();
    EXPECT_TRUE(Panel.ActionLayerFlatten->isEnabled());
    Panel.ActionLayerFlatten->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Flatten image"}));
    EXPECT_EQ(StackNames(), (Names{"L1"}));
    EXPECT_NE(Layer(0)->GetBitmap().Pixel(3, 0), 0u);
    EXPECT_EQ(Layer(0)->GetBitmap().Pixel(2, 0), 0u);

    Panel.ActionLayerAdd->trigger();
    // Both layers are now hidden, so Flatten opens no undo block and the stack keeps its two
    // layers.
    for (int i = 0; i < 2; ++i) Layer(i)->SetEnabled(false);
    Undo.Reset();
    Panel.ActionLayerFlatten->trigger();
    EXPECT_EQ(Undo.Begins, 0);
    EXPECT_EQ(Layers()->GetCount(), 2);
}

TEST_F(LayerPanel, LinkMakesOneRingAndSwapsForUnlink)
{
    MakeLayers(3);
    Attach();
    Select({0, 1, 2});
    Refresh();
    EXPECT_TRUE(Panel.ActionLayerLink->isVisible());
    EXPECT_FALSE(Panel.ActionLayerUnlink->isVisible());
    // Linking all three gives L0 a link set of 3, and Unlink then replaces Link in the menu.
    Panel.ActionLayerLink->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Link layer"}));
    EXPECT_EQ(Layer(0)->GetLinks()->GetCount(), 3);
    Refresh();
    EXPECT_FALSE(Panel.ActionLayerLink->isVisible());
    EXPECT_TRUE(Panel.ActionLayerUnlink->isVisible());
    EXPECT_FALSE(Panel.Row(0)->ImageLink->isHidden());

    // Only one member selected: the marks of the whole ring still show.
    Select({2});
    // Row 2 is the bottom row, L0, which is unselected here.
    Refresh();
    EXPECT_FALSE(Panel.Row(2)->ImageLink->isHidden());

    Undo.Reset();
    Select({0, 1, 2});
    Panel.ActionLayerUnlink->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Unlink layer"}));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Layer(i)->GetLinked());
    Refresh();
    EXPECT_TRUE(Panel.Row(0)->ImageLink->isHidden());
}

TEST_F(LayerPanel, LinkGrowsTheRingOfTheSelectionOrMakesANewOne)
{
    MakeLayers(5);
    Layer(0)->Link(Layer(1));
    Layer(2)->Link(Layer(3));
    Attach();
    // Returns the stack indexes in Index's link set, bottom first.
    auto ring = [this](int Index) {
        std::vector<int> members;
        for (int i = 0; i < Layers()->GetCount(); ++i)
            if (Layer(Index)->GetLinks()->Contains(Layer(i))) members.push_back(i);
        return members;
    };
    // Selected layers of two rings and an unlinked one leave their rings and form one of their own.
    Select({1, 2, 4});
    Panel.ActionLayerLink->trigger();
    EXPECT_EQ(ring(1), (std::vector<int>{1, 2, 4}));
    EXPECT_FALSE(Layer(0)->GetLinked());
    EXPECT_FALSE(Layer(3)->GetLinked());

    // One ring and an unlinked layer: the ring takes it in, keeping its unselected members.
    Select({3, 4});
    // L4 belongs to ring {1, 2, 4} and L3 is unlinked, so L3 joins it, giving {1, 2, 3, 4}.
    Panel.ActionLayerLink->trigger();
    EXPECT_EQ(ring(4), (std::vector<int>{1, 2, 3, 4}));

    // Every selected layer linked: Link takes them out.
    Select({1, 2});
    Refresh();
    EXPECT_FALSE(Panel.ActionLayerLink->isVisible());
    // Unlinking L1 and L2 leaves only L3 and L4 in the ring.
    Panel.ActionLayerUnlink->trigger();
    EXPECT_EQ(ring(3), (std::vector<int>{3, 4}));
}

TEST_F(LayerPanel, BlendCheckMarkShowsOnlyForASharedModeAndTheMenuSetsIt)
{
    MakeLayers(3);
    Attach();
    Panel.FillBlendMenu();
    // Finds the menu action whose blender has this ID; the dynamic_cast skips menu entries that
    // are not blend actions.
    auto action = [this](const QString& ID) -> TBlendAction* {
        for (QAction* a : Panel.MenuLayerBlending->actions())
            if (auto* blend = dynamic_cast<TBlendAction*>(a); blend && blend->Blender->GetID() == ID) return blend;
        return nullptr;
    };
    TBlendAction* multiply = action(QStringLiteral("multiply"));
    ASSERT_NE(multiply, nullptr);
    EXPECT_EQ(multiply->text(), QStringLiteral("Multiply"));

    Layer(0)->SetBlendMode(QStringLiteral("multiply"));
    Layer(1)->SetBlendMode(QStringLiteral("multiply"));
    Select({0, 1});
    Refresh();
    // Both selected layers use multiply, so the panel reports it and checks its entry.
    EXPECT_EQ(Panel.BlendMode(), QStringLiteral("multiply"));
    EXPECT_TRUE(multiply->isChecked());

    Select({1, 2});
    Refresh();
    // Mixed modes are reported as "*", and no entry in the menu is checked.
    EXPECT_EQ(Panel.BlendMode(), QStringLiteral("*"));
    for (QAction* a : Panel.MenuLayerBlending->actions()) EXPECT_FALSE(a->isChecked()) << a->text().toStdString();

    TBlendAction* screen = action(QStringLiteral("screen"));
    ASSERT_NE(screen, nullptr);
    // The new mode goes to the selected L1 and L2 only, as one undo step; L0 keeps multiply.
    screen->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Change layer blending"}));
    EXPECT_EQ(Layer(1)->GetBlendMode(), QStringLiteral("screen"));
    EXPECT_EQ(Layer(2)->GetBlendMode(), QStringLiteral("screen"));
    EXPECT_EQ(Layer(0)->GetBlendMode(), QStringLiteral("multiply"));
}

TEST_F(LayerPanel, OpacityTypingAppliesOneStepToEverySelectedLayerAfterThePause)
{
    MakeLayers(3);
    Attach();
    Select({0, 2});
    Layer(0)->SetOpacity(77);
    Refresh();
    // With L0 (77) and L2 (255) selected, the box shows 77, and no timer runs until the value is
    // edited.
    EXPECT_EQ(Panel.EditOpacity->value(), 77);
    EXPECT_FALSE(Panel.TimerOpacity->isActive());

    // Two quick edits record nothing yet: the change waits for the timer.
    Panel.EditOpacity->setValue(10);
    Panel.EditOpacity->setValue(100);
    EXPECT_TRUE(Undo.Steps.empty());
    EXPECT_TRUE(Panel.TimerOpacity->isActive());
    // Waits up to 5 seconds for the step, then 250 ms more, so the check confirms only one step
    // came from both edits, carrying the last value, 100.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Undo.Steps.empty(); }, 5000));
    QTest::qWait(250);
    EXPECT_EQ(Undo.Steps, (Names{"Alter opacity"}));
    EXPECT_EQ(Layer(0)->GetOpacity(), 100);
    EXPECT_EQ(Layer(1)->GetOpacity(), 255);
    EXPECT_EQ(Layer(2)->GetOpacity(), 100);
    EXPECT_FALSE(Panel.TimerOpacity->isActive());
}

TEST_F(LayerPanel, ClicksSelectWithCtrlAndShiftAroundAnAnchor)
{
    MakeLayers(5);
    Attach();
    Panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Panel));
    auto click = [this](int Index, Qt::KeyboardModifiers Modifiers) {
        TFrameLayerItem* row = Panel.Row(Panel.FindRow(Layer(Index)));
        // Clicks 20 pixels right of the row's centre, with the given modifiers.
        QTest::mouseClick(row, Qt::LeftButton, Modifiers, row->rect().center() + QPoint(20, 0));
    };
    struct TStep {
        int Index;
        Qt::KeyboardModifiers Modifiers;
        Names Selected;
    } steps[] = {
        {1, Qt::NoModifier, {"L1"}},
        {1, Qt::ControlModifier, {"L1"}}, // the only selected layer stays
        {3, Qt::ControlModifier, {"L1", "L3"}},
        {1, Qt::ControlModifier, {"L3"}},
        {0, Qt::ShiftModifier, {"L0", "L1"}}, // from the last clicked row
        {4, Qt::ShiftModifier, {"L0", "L1", "L2", "L3", "L4"}},
        {2, Qt::NoModifier, {"L2"}},
    };
    for (const TStep& step : steps) {
        click(step.Index, step.Modifiers);
        EXPECT_EQ(SelectedNames(), step.Selected) << "click on L" << step.Index;
    }
    // Changing the selection by clicking records no undo step.
    EXPECT_TRUE(Undo.Steps.empty());

    // A new row clears the anchor: Shift then acts as a plain click.
    Layers()->Add()->SetName(QStringLiteral("new"));
    // Shift after a new row selects only L4, since no anchor is left.
    click(4, Qt::ShiftModifier);
    EXPECT_EQ(SelectedNames(), (Names{"L4"}));
}

TEST_F(LayerPanel, AutoThumbnailsFitTheListInStepsOfEight)
{
    struct TCase {
        int Layers;
        int Height;
    } cases[] = {{1, 420}, {3, 420}, {6, 420}, {12, 420}, {40, 300}, {4, 60}};
    for (const TCase& c : cases) {
        // The panel lets go of the stack before it is cleared and rebuilt.
        Panel.SetBitmapEditorLayers(nullptr);
        Layers()->Clear();
        MakeLayers(c.Layers);
        Panel.resize(260, c.Height);
        Attach();
        const int size = Panel.ThumbnailSize();
        EXPECT_GE(size, 16);
        EXPECT_LE(size, 48);
        EXPECT_EQ(size % 8, 0);
        const int room = Panel.ScrollBoxLayers->height();
        // The largest step whose rows still fit, unless the bounds decide.
        if (size > 16) {
            // A row is the thumbnail size plus 8; when the size is above 16, rows at that size
            // still fit the scroll area.
            EXPECT_LE(c.Layers * (size + 8), room) << c.Layers << " rows in " << room;
        }
        if (size < 48) {
            // Below 48, rows one step larger (size + 16 high) would not fit, so the size is the
            // largest fitting step.
            EXPECT_GT(c.Layers * (size + 16), room) << c.Layers << " rows in " << room;
        }
        EXPECT_EQ(Panel.Row(0)->height(), size + 8);
    }

    Panel.ActionThumbnailTiny->trigger();
    EXPECT_EQ(Panel.ThumbnailSize(), 16);
    Panel.ActionThumbnailLarge->trigger();
    EXPECT_EQ(Panel.ThumbnailSize(), 48);
    EXPECT_EQ(Panel.Row(0)->ThumbnailSize(), 48);
    // Large gives 48-pixel thumbnails, so each row is 56 high, plus 1 for the grid.
    EXPECT_EQ(Panel.GridPanelLayers->height(), 1 + Panel.RowCount() * 56);
}

TEST_F(LayerPanel, APanelOutlivingItsEditorLetsGoOfIt)
{
    // Owned through unique_ptr so the editor can be destroyed while the panel still exists.
    auto editor = std::make_unique<TBitmapEditor>();
    editor->SetBitmap(Image(4, 4, 0xFF000000));
    auto panel = std::make_unique<TFrameLayerList>();
    {
        TUpdateGuard<IBitmapEditor> update(editor.get());
        editor->GetLayers()->Add();
        editor->GetLayers()->Add();
    }
    panel->SetBitmapEditorLayers(editor->GetLayers());
    panel->SetBitmapEditor(editor.get());
    ASSERT_EQ(panel->RowCount(), 2);
    // Once the editor is gone the panel reports no stack and no rows; Add and UpdateActions then
    // run with no editor before the panel itself is destroyed.
    editor.reset();
    EXPECT_EQ(panel->BitmapEditorLayers(), nullptr);
    EXPECT_EQ(panel->RowCount(), 0);
    panel->ActionLayerAdd->trigger();
    panel->UpdateActions();
    panel.reset();
}

TEST_F(LayerPanel, ShortcutsAddAndStampFromTheKeyboard)
{
    MakeLayers(2);
    Attach();
    Panel.show();
    Panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Panel));
    // Ctrl+Shift+N reaches the Add command through its shortcut.
    QTest::keyClick(&Panel, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Undo.Steps, (Names{"Add layer"}));

    Undo.Reset();
    Select({0, 1});
    Refresh();
    Keys = Qt::ControlModifier | Qt::AltModifier;
    // Keys matches the pressed modifiers, so QueryModifiers tells the panel it is a Ctrl+Alt press
    // and Ctrl+Alt+E stamps.
    QTest::keyClick(&Panel, Qt::Key_E, Keys);
    EXPECT_EQ(Undo.Steps, (Names{"Stamp layers"}));
}

} // namespace ko_bitmap_editor_layer_list_test
