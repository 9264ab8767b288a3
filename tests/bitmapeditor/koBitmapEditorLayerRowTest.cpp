/*
 * Tests the rows of the layer list panel over a live bitmap editor: toggling the eye, renaming,
 * dragging to move or duplicate layers, thumbnails, showing selection, loading a layer's alpha as
 * the selection, and loading or saving a layer's picture. The fixture builds four layers in one
 * update bracket and attaches the panel. It subscribes the undo recorder only after that, so each
 * test starts with an empty Undo.Steps listing the names of the changes it records. Modifiers come
 * from Keys through QueryModifiers, and each row reads the time from Now through its Clock, so
 * tests set Alt or Ctrl and advance hold time without real keys or waiting. File dialogs are
 * replaced by an ExecuteDialog hook that selects a path and accepts.
 */
#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorLayerList.h"

#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "shell/koCursorService.h"

#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include "EditorTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace ko_bitmap_editor_layer_row_test {

using Names = std::vector<QString>;

// A shown panel over an editor with layers "L0" (bottom) to "L3", each with one opaque pixel.
class LayerRow : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so the editor API and the blend code are
    // initialised before any fixture builds an editor.
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
    }

    void SetUp() override
    {
        // The 8 x 8 size is what the thumbnail, mask and pixel checks below compute with.
        Editor.SetBitmap(Image(8, 8, 0));
        {
            // The guard brackets the whole setup as one change named "setup"; it closes before the
            // recorder subscribes, so it never appears in Undo.Steps.
            TUpdateGuard<IBitmapEditor> update(&Editor);
            Editor.Changed(QStringLiteral("setup"));
            for (int i = 0; i < 4; ++i) {
                IBitmapEditorLayer* layer = Layers()->Add();
                layer->SetName(QStringLiteral("L%1").arg(i));
                layer->SetEnabled(true);
                layer->GetBitmap().Clear(0);
                // Layer i gets one pixel at (i, 0) with red 40 * i: L0 at (0, 0) has red 0, L2 at
                // (2, 0) red 80 and L3 at (3, 0) red 120, the values the thumbnail, save and load
                // tests look for.
                layer->GetBitmap().SetPixel(i, 0, Color32(40 * i, 100, 200));
                layer->GetBitmap().Changed();
            }
            // No layer is passed here; the selection test below expects row L2 to start with a
            // plain, unselected name.
            Layers()->Select(nullptr, true);
        }
        Panel.resize(260, 420);
        // The panel reads modifiers through this, so assigning Keys is how a test holds Alt or
        // Ctrl.
        Panel.QueryModifiers = [this] { return Keys; };
        Panel.SetBitmapEditorLayers(Layers());
        Panel.SetBitmapEditor(&Editor);
        // The thumbnail tests rely on this setting giving 32 x 32 pixmaps for the 8 x 8 image.
        Panel.ActionThumbnailNormal->trigger();
        Panel.show();
        // Mouse positions are mapped through global coordinates, which need the window shown and
        // placed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Panel));
        Editor.Subscribe(&Undo);
        // Only rows that exist now get this clock; each returns Now, so a test passes the drag
        // hold by adding to Now.
        for (int r = 0; r < Panel.RowCount(); ++r) Panel.Row(r)->Clock = [this] { return Now; };
    }
    // Unsubscribes while both the editor and the recorder still exist.
    void TearDown() override { Editor.Unsubscribe(&Undo); }

    IBitmapEditorLayers* Layers() { return Editor.GetLayers(); }
    IBitmapEditorLayer* Layer(int Index) { return Layers()->GetLayer(Index); }
    // Layer indices count from the bottom while rows run top down, so row 0 shows L3; FindRow maps
    // the layer to its row.
    TFrameLayerItem* RowOf(int Index) { return Panel.Row(Panel.FindRow(Layer(Index))); }
    Names StackNames()
    {
        Names names;
        for (int i = 0; i < Layers()->GetCount(); ++i) names.push_back(Layer(i)->GetName());
        return names;
    }
    // A point on the row's name area, away from the eye and the thumbnail.
    static QPoint NameSpot(TFrameLayerItem* Row) { return Row->LabelName->geometry().center() + Row->PanelName->pos(); }
    // The pressed row holds the mouse: the moves and the release over another widget come to it.
    static QPoint Over(TFrameLayerItem* Row, QWidget* Target, const QPoint& Spot)
    {
        // Goes through global coordinates because the event is sent to the pressing row, not to
        // Target.
        return Row->mapFromGlobal(Target->mapToGlobal(Spot));
    }

    // Modifiers reported to the panel; tests change it to hold Alt or Ctrl.
    Qt::KeyboardModifiers Keys = Qt::NoModifier;
    // Time returned by every row's Clock; tests add to it instead of waiting.
    qint64 Now = 1000;
    // Receives the editor's changes; tests check its Steps and Begins and clear it with Reset.
    TUndoSteps Undo;
    TBitmapEditor Editor;
    TFrameLayerList Panel;
};

TEST_F(LayerRow, EyeTogglesVisibilityAndWithAltShowsOnlyThatLayer)
{
    // A visible layer shows an eye icon and a hidden one none; each toggle is one undo step named
    // for its direction.
    EXPECT_FALSE(RowOf(1)->ActionEnabled->icon().isNull());
    RowOf(1)->ActionEnabled->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Hide layer"}));
    EXPECT_FALSE(Layer(1)->GetEnabled());
    EXPECT_TRUE(RowOf(1)->ActionEnabled->icon().isNull());
    RowOf(1)->ActionEnabled->trigger();
    EXPECT_EQ(Undo.Steps, (Names{"Hide layer", "Show layer"}));
    EXPECT_TRUE(Layer(1)->GetEnabled());

    // Set directly on the layer after Reset, so the Alt toggle below is the only step recorded.
    Undo.Reset();
    Layer(3)->SetEnabled(false);
    // With Alt, the eye of hidden L3 shows it and hides the three others, yet only one step is
    // recorded.
    Keys = Qt::AltModifier;
    RowOf(3)->ActionEnabled->trigger();
    // Recorded like any visibility change, so the image written back shows it.
    EXPECT_EQ(Undo.Steps, (Names{"Show layer"}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Layer(i)->GetEnabled(), i == 3) << i;
}

TEST_F(LayerRow, EnterRenamesAndEscapeCancelsBothClosingTheEdit)
{
    TFrameLayerItem* row = RowOf(2);
    // A double click on the name area opens the edit filled with the current name.
    QTest::mouseDClick(row, Qt::LeftButton, Qt::NoModifier, NameSpot(row));
    ASSERT_TRUE(row->Renaming());
    EXPECT_EQ(row->EditName->text(), QStringLiteral("L2"));
    row->EditName->setText(QStringLiteral("Sky"));
    // Escape closes the edit and drops the typed text: the name stays and no step is recorded.
    QTest::keyClick(row->EditName, Qt::Key_Escape);
    EXPECT_FALSE(row->Renaming());
    EXPECT_EQ(Layer(2)->GetName(), QStringLiteral("L2"));
    EXPECT_TRUE(Undo.Steps.empty());

    // StartRename opens the same edit without a double click.
    row->StartRename();
    row->EditName->setText(QStringLiteral("Sky"));
    QTest::keyClick(row->EditName, Qt::Key_Return);
    EXPECT_FALSE(row->Renaming());
    // After Return the label is shown again with the new name, and one properties step is
    // recorded.
    EXPECT_FALSE(row->LabelName->isHidden());
    EXPECT_EQ(Layer(2)->GetName(), QStringLiteral("Sky"));
    EXPECT_EQ(row->LabelName->text(), QStringLiteral("Sky"));
    EXPECT_EQ(Undo.Steps, (Names{"Change layer properties"}));
}

TEST_F(LayerRow, HoldingStillStartsADragAndAQuickClickOnlySelects)
{
    TFrameLayerItem* row = RowOf(1);
    // The hold timeout is called by hand; the row compares Now with the time of the press.
    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, NameSpot(row));
    // 499 after the press is one short of the hold, so no drag starts and the release only selects
    // L1.
    Now += 499;
    row->DragHoldTimeout();
    EXPECT_EQ(row->DragObject(), nullptr);
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, NameSpot(row));
    EXPECT_EQ(row->DragObject(), nullptr);
    EXPECT_TRUE(Layer(1)->GetSelected());

    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, NameSpot(row));
    // Exactly 500 after the press reaches the hold: the drag starts with the row as its control.
    Now += 500;
    row->DragHoldTimeout();
    ASSERT_NE(row->DragObject(), nullptr);
    EXPECT_EQ(row->DragObject()->Control(), row);
    // The three drag cursors must be loadable under these names.
    for (const char* name : {"DRAG_LAYER_MOVE", "DRAG_LAYER_COPY", "DRAG_LAYER_REJECT"})
        EXPECT_NE(LoadProgramCursor(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_FALSE(row->DragObject()->GetDragImage().isNull());
    // Esc ends the drag without a drop.
    QTest::keyClick(row, Qt::Key_Escape);
    EXPECT_EQ(row->DragObject(), nullptr);
    // The release after Esc finds no drag, so the order stays and nothing is recorded.
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, NameSpot(row));
    EXPECT_EQ(StackNames(), (Names{"L0", "L1", "L2", "L3"}));
    EXPECT_TRUE(Undo.Steps.empty());
}

TEST_F(LayerRow, MovingPastTheDragRectangleStartsADragOnlyAfterAMoment)
{
    TLayerDragDetector detector;
    // Press at (100, 100) at time 0 with a 4 x 4 drag rectangle.
    detector.Press(QPoint(100, 100), 0, QSize(4, 4));
    // 20 pixels away but only 99 after the press: still pending.
    EXPECT_EQ(detector.Move(QPoint(120, 100), 99), TLayerDragDetector::drPending);
    // At 150 an offset of 4 each way is still inside the rectangle.
    EXPECT_EQ(detector.Move(QPoint(104, 104), 150), TLayerDragDetector::drPending);
    // One pixel more (offset 5) at 150 leaves the rectangle late enough: a drag is reported and
    // the detector stops being active.
    EXPECT_EQ(detector.Move(QPoint(105, 100), 150), TLayerDragDetector::drDrag);
    EXPECT_FALSE(detector.Active());

    // Input keeps the hold from counting.
    detector.Press(QPoint(100, 100), 0, QSize(4, 4));
    // A move inside the rectangle at 400 restarts the hold: 600 is only 200 after it, while 900 is
    // 500 after it.
    EXPECT_EQ(detector.Move(QPoint(101, 100), 400), TLayerDragDetector::drPending);
    EXPECT_EQ(detector.Idle(600), TLayerDragDetector::drPending);
    EXPECT_EQ(detector.Idle(900), TLayerDragDetector::drDrag);
}

TEST_F(LayerRow, DroppingOnAnotherRowMovesTheLayerIntoItsPlace)
{
    TFrameLayerItem* row = RowOf(0);
    TFrameLayerItem* target = RowOf(2);
    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, NameSpot(row));
    // 200 after the press and far outside the drag rectangle, the move itself starts the drag,
    // with no call to the hold timeout.
    Now += 200;
    QTest::mouseMove(row, Over(row, target, NameSpot(target)));
    ASSERT_NE(row->DragObject(), nullptr);
    // Released over L2's row: L0 takes L2's index 2 and the layers between move down, giving L1,
    // L2, L0, L3.
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, Over(row, target, NameSpot(target)));
    EXPECT_EQ(row->DragObject(), nullptr);
    EXPECT_EQ(Undo.Steps, (Names{"Move layer"}));
    EXPECT_EQ(StackNames(), (Names{"L1", "L2", "L0", "L3"}));
    Names rows;
    // Rows read top down, so they show the stack reversed.
    for (int r = 0; r < Panel.RowCount(); ++r) rows.push_back(Panel.Row(r)->LabelName->text());
    EXPECT_EQ(rows, (Names{"L3", "L0", "L2", "L1"}));
}

TEST_F(LayerRow, CtrlDroppingARowOnItselfPutsACopyAboveIt)
{
    TFrameLayerItem* row = RowOf(1);
    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, NameSpot(row));
    Now += 500;
    row->DragHoldTimeout();
    ASSERT_NE(row->DragObject(), nullptr);
    // Without Ctrl the row refuses itself: nothing happens.
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, NameSpot(row));
    EXPECT_TRUE(Undo.Steps.empty());

    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, NameSpot(row));
    Now += 500;
    row->DragHoldTimeout();
    // Ctrl at release makes the drop a copy named "L1 copy" at index 2, just above L1, with L1's
    // pixel.
    QTest::mouseRelease(row, Qt::LeftButton, Qt::ControlModifier, NameSpot(row));
    EXPECT_EQ(Undo.Steps, (Names{"Duplicate layer"}));
    EXPECT_EQ(StackNames(), (Names{"L0", "L1", "L1 copy", "L2", "L3"}));
    EXPECT_EQ(Layer(2)->GetBitmap().Pixel(1, 0), Layer(1)->GetBitmap().Pixel(1, 0));
}

TEST_F(LayerRow, DroppingBelowTheRowsMovesTheLayerToTheBottom)
{
    TFrameLayerItem* row = RowOf(3);
    // The scroll area's viewport, whose lower part lies below the last row.
    QWidget* below = Panel.ScrollBoxLayers->viewport();
    const QPoint spot(below->width() / 2, below->height() - 5);
    // The spot must lie below the grid of rows, or the drop would land on a row.
    ASSERT_GT(spot.y(), Panel.GridPanelLayers->height());
    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, NameSpot(row));
    Now += 500;
    row->DragHoldTimeout();
    QTest::mouseMove(row, Over(row, below, spot));
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, Over(row, below, spot));
    EXPECT_EQ(Undo.Steps, (Names{"Move layer"}));
    // L3 goes to index 0, the bottom, and the others move up one place.
    EXPECT_EQ(StackNames(), (Names{"L3", "L0", "L1", "L2"}));
}

TEST_F(LayerRow, ThumbnailFollowsAPixelEditOverACheckerboard)
{
    TFrameLayerItem* row = RowOf(0);
    // 8 x 8 image at 32 pixels: each image pixel is a 4 x 4 block; block (0, 0) holds L0's pixel.
    QImage thumb = row->ImageThumbnail->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // Converted to ARGB32 so pixel() returns 0xAARRGGBB values that compare with Color32.
    ASSERT_EQ(thumb.size(), QSize(32, 32));
    EXPECT_EQ(thumb.pixel(1, 1), Color32(0, 100, 200));
    EXPECT_EQ(thumb.pixel(5, 1), 0xFFD0D0D0u); // checker square (1, 0)
    EXPECT_EQ(thumb.pixel(1, 5), 0xFFD0D0D0u);
    // Checker squares alternate by 4 x 4 block: (1, 0) and (0, 1) grey, (1, 1) white.
    EXPECT_EQ(thumb.pixel(5, 5), 0xFFFFFFFFu);

    {
        // The pencil change is bracketed like an editor operation; the thumbnail is read again
        // only after the bracket closes.
        TUpdateGuard<IBitmapEditor> update(&Editor);
        Editor.Changed(QStringLiteral("Pencil"));
        Layer(0)->GetBitmap().SetPixel(1, 1, 0xFFFF0000);
        Layer(0)->GetBitmap().Changed();
    }
    thumb = row->ImageThumbnail->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // Image pixel (1, 1) is block (1, 1), covering thumbnail pixel (5, 5), which turns red.
    EXPECT_EQ(thumb.pixel(5, 5), 0xFFFF0000u);
}

TEST_F(LayerRow, ThumbnailShowsASelectionDrawnIntoWhereItFloats)
{
    // L0 is selected, so the selection is lifted from L0.
    Layers()->Select(Layer(0), true);
    // The left half of the image selected: L0's pixel (0, 0) is in it.
    Editor.SetSelection({{Fixed(0), Fixed(0)}, {Fixed(4), Fixed(0)}, {Fixed(4), Fixed(8)}, {Fixed(0), Fixed(8)}});
    // A pen's operation in the selection: it lifts the selected pixels (a hole in L0) and draws into them.
    Editor.LockFloat();
    {
        TUpdateGuard<IBitmapEditor> update(&Editor);
        Editor.Changed(QStringLiteral("Pencil"));
        // faCutMove lifts the selected pixels out of L0; the stroke goes into the floating bitmap
        // at (1, 1).
        IBitmapEditorFloatingSelection* floating = Editor.FloatSelection(faCutMove);
        ASSERT_NE(floating, nullptr);
        floating->GetBitmap()->SetPixel(1, 1, 0xFFFF0000);
        floating->GetBitmap()->Changed();
    }
    // Unlocking leaves the drawn pixels floating, as the next assertion checks.
    Editor.UnlockFloat();
    ASSERT_NE(Editor.GetFloatingSelection(), nullptr) << "what was drawn floats until the next change";
    const auto thumbnail = [this](int Index) {
        return RowOf(Index)->ImageThumbnail->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    // 8 x 8 at 32 pixels: block (0, 0) holds L0's pixel, block (1, 1) the stroke.
    const struct {
        int Layer;
        QPoint At;
        QRgb Shown;
    } cases[] = {
        {0, {1, 1}, Color32(0, 100, 200)}, {0, {5, 5}, 0xFFFF0000u}, {0, {17, 1}, 0xFFFFFFFFu},
        {1, {5, 5}, 0xFFFFFFFFu},          {1, {5, 1}, Color32(40, 100, 200)},
    };
    // Each pass checks the same values: the first with the pixels floating, the second after the
    // Deselect bracket at the end of the first pass has dropped them into L0. L0 shows its pixel
    // at block (0, 0) and the stroke at block (1, 1), block (4, 0) is a white checker square, and
    // L1 shows its own pixel at block (1, 0) but never the stroke.
    for (int step = 0; step < 2; ++step) {
        for (const auto& c : cases)
            EXPECT_EQ(thumbnail(c.Layer).pixel(c.At), c.Shown) << "layer " << c.Layer << " at " << c.At.x() << ", "
                                                                 << c.At.y() << (step ? ", dropped into L0" : ", floating");
        // The next change drops the floating pixels into L0: its thumbnail shows the same.
        TUpdateGuard<IBitmapEditor> update(&Editor);
        Editor.Changed(QStringLiteral("Deselect"));
    }
    EXPECT_EQ(Editor.GetFloatingSelection(), nullptr);
}

TEST_F(LayerRow, RowsShowSelectionAndRightPressSelectsAnUnselectedLayer)
{
    TFrameLayerItem* row = RowOf(2);
    EXPECT_FALSE(row->LabelName->font().bold());
    // A right press on an unselected row selects its layer; the row shows this with a bold name on
    // the highlight colour.
    QTest::mousePress(row, Qt::RightButton, Qt::NoModifier, NameSpot(row));
    QTest::mouseRelease(row, Qt::RightButton, Qt::NoModifier, NameSpot(row));
    EXPECT_TRUE(Layer(2)->GetSelected());
    EXPECT_TRUE(row->LabelName->font().bold());
    EXPECT_EQ(row->PanelName->palette().color(QPalette::Window), row->palette().color(QPalette::Highlight));
}

TEST_F(LayerRow, CtrlClickOnAThumbnailSelectsTheLayerAndLoadsItsAlphaAsSelection)
{
    TFrameLayerItem* row = RowOf(3);
    // The thumbnail's centre in row coordinates, since the click is sent to the row.
    const QPoint thumb = row->ImageThumbnail->mapTo(row, row->ImageThumbnail->rect().center());
    // Ctrl on the thumbnail selects L3 and loads its alpha as the mask, recorded as one "Load
    // selection" step.
    QTest::mouseClick(row, Qt::LeftButton, Qt::ControlModifier, thumb);
    EXPECT_TRUE(Layer(3)->GetSelected());
    EXPECT_EQ(Undo.Steps, (Names{"Load selection"}));
    IBitmapEditorMask* mask = Editor.GetMask();
    ASSERT_EQ(mask->GetWidth(), 8);
    // Mask bytes run row by row over the 8-wide image: byte 3 is L3's opaque pixel (3, 0), byte 2
    // is (2, 0) and byte 11 is (3, 1).
    EXPECT_EQ(mask->GetBits()[3], 255);
    EXPECT_EQ(mask->GetBits()[2], 0);
    EXPECT_EQ(mask->GetBits()[8 + 3], 0);
}

TEST_F(LayerRow, LoadingAPictureFillsTheLayerOpaqueOrStretched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TFrameLayerItem* row = RowOf(0);

    // 24 bits, the layer's size: copied, every pixel opaque.
    QImage same(8, 8, QImage::Format_RGB888);
    same.fill(QColor(10, 20, 30));
    same.setPixelColor(7, 7, QColor(200, 0, 0));
    const QString samePath = dir.filePath(QStringLiteral("same.bmp"));
    ASSERT_TRUE(same.save(samePath));
    // Loaded by path with no dialog: (10, 20, 30) becomes 0xFF0A141E with full alpha.
    row->LoadLayerBitmap(samePath);
    EXPECT_EQ(Undo.Steps, (std::vector<QString>{"Load layer from file"}));
    EXPECT_EQ(Layer(0)->GetBitmap().Pixel(0, 0), 0xFF0A141Eu);
    EXPECT_EQ(Layer(0)->GetBitmap().Pixel(7, 7), 0xFFC80000u);

    // 2 x 2 with alpha: each picture pixel covers a 4 x 4 quarter of the layer, alpha kept.
    QImage small(2, 2, QImage::Format_ARGB32);
    small.setPixel(0, 0, 0x80FF0000);
    small.setPixel(1, 0, 0xFF00FF00);
    small.setPixel(0, 1, 0xFF0000FF);
    small.setPixel(1, 1, 0x00000000);
    const QString smallPath = dir.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(small.save(smallPath));
    Undo.Reset();
    // The hook runs in place of the dialog: it treats it as a QFileDialog, picks the file and
    // accepts, so LoadFromFile goes on as if the user chose it.
    row->ExecuteDialog = [&](QDialog& Dialog) {
        auto& files = static_cast<QFileDialog&>(Dialog);
        files.selectFile(smallPath);
        return int(QDialog::Accepted);
    };
    row->LoadFromFile();
    // The row keeps the chosen path.
    EXPECT_EQ(row->Filename(), smallPath);
    EXPECT_EQ(Undo.Steps, (std::vector<QString>{"Load layer from file"}));
    const TBitmap32& pixels = Layer(0)->GetBitmap();
    // Stretched from 2 x 2 to 8 x 8: pixels 0 to 3 each way carry the half-alpha red, (4, 0) the
    // green, (3, 4) the blue and (7, 7) the transparent pixel.
    EXPECT_EQ(pixels.Pixel(0, 0), 0x80FF0000u);
    EXPECT_EQ(pixels.Pixel(3, 3), 0x80FF0000u);
    EXPECT_EQ(pixels.Pixel(4, 0), 0xFF00FF00u);
    EXPECT_EQ(pixels.Pixel(3, 4), 0xFF0000FFu);
    EXPECT_EQ(AlphaComponent(pixels.Pixel(7, 7)), 0);

    // A file that is no picture changes nothing and records nothing.
    const QString junkPath = dir.filePath(QStringLiteral("junk.xyz"));
    QFile junk(junkPath);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    Undo.Reset();
    // The unreadable file throws before any undo bracket begins, and the layer keeps the small
    // picture's pixels.
    EXPECT_THROW(row->LoadLayerBitmap(junkPath), Exception);
    EXPECT_EQ(Undo.Begins, 0);
    EXPECT_EQ(pixels.Pixel(4, 0), 0xFF00FF00u);
}

TEST_F(LayerRow, SavingWritesPngWithAlphaForAnyCaseOfPngElseA32BitBmp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TFrameLayerItem* row = RowOf(2);
    // Alpha 0x40 on L2's pixel (0, 0) shows whether each format keeps alpha.
    Layer(2)->GetBitmap().SetPixel(0, 0, 0x40112233);
    struct TCase {
        const char* Name;
        const char* Format;
    } cases[] = {{"a.PNG", "png"}, {"b.png", "png"}, {"c.bmp", "bmp"}, {"d.layer", "bmp"}};
    // The hook selects each path in turn: "a.PNG" shows that the extension check ignores case, and
    // "d.layer" that any other extension gets a BMP.
    for (const TCase& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.Name));
        row->ExecuteDialog = [&](QDialog& Dialog) {
            static_cast<QFileDialog&>(Dialog).selectFile(path);
            return int(QDialog::Accepted);
        };
        row->SaveToFile();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.Name;
        const QByteArray bytes = file.readAll();
        QImage image;
        // PNG files start with the PNG signature; BMP files start with "BM" and must read back as
        // 32 bits per pixel.
        if (QByteArray(c.Format) == "png") {
            EXPECT_TRUE(bytes.startsWith("\x89PNG")) << c.Name;
            image = QImage::fromData(bytes, "png").convertToFormat(QImage::Format_ARGB32);
        } else {
            ASSERT_TRUE(bytes.startsWith("BM")) << c.Name;
            TBitmap bitmap;
            TBytesStream stream(bytes);
            bitmap.LoadFromStream(stream);
            EXPECT_EQ(bitmap.PixelFormat(), pf32bit) << c.Name;
            image = bitmap.ToQImage();
        }
        ASSERT_EQ(image.size(), QSize(8, 8)) << c.Name;
        EXPECT_EQ(image.pixel(0, 0), 0x40112233u) << c.Name;
        // L2's own pixel (2, 0) has red 80; (5, 5) was never set and stays transparent.
        EXPECT_EQ(image.pixel(2, 0), Color32(80, 100, 200)) << c.Name;
        EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0) << c.Name;
    }
    // Saving records no undo step.
    EXPECT_TRUE(Undo.Steps.empty());
}

TEST_F(LayerRow, SaveAndLoadFromTheLayersMenuActOnTheRowItOpenedFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("layer.png"));
    int dialogs = 0;
    Panel.ExecuteDialog = [&](QDialog& Dialog) {
        ++dialogs;
        static_cast<QFileDialog&>(Dialog).selectFile(path);
        return int(QDialog::Accepted);
    };
    // Opened on the list below the rows: no row, no dialog.
    Panel.PopupMenuLayers->setProperty("PopupComponent", QVariant::fromValue<QObject*>(Panel.GridPanelLayers));
    Panel.ActionLayerSave->trigger();
    EXPECT_EQ(dialogs, 0);

    // With a row as the popup's component, Save acts on that row: L3's pixel (3, 0) with red 120
    // lands in the file.
    Panel.PopupMenuLayers->setProperty("PopupComponent", QVariant::fromValue<QObject*>(RowOf(3)));
    Panel.ActionLayerSave->trigger();
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_ARGB32).pixel(3, 0), Color32(120, 100, 200));

    Panel.PopupMenuLayers->setProperty("PopupComponent", QVariant::fromValue<QObject*>(RowOf(0)));
    // Load on row L0 replaces L0 with the saved L3 picture: (3, 0) now holds L3's pixel and L0's
    // own pixel (0, 0) is gone.
    Panel.ActionLayerLoad->trigger();
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(Undo.Steps, (Names{"Load layer from file"}));
    EXPECT_EQ(Layer(0)->GetBitmap().Pixel(3, 0), Color32(120, 100, 200));
    EXPECT_EQ(AlphaComponent(Layer(0)->GetBitmap().Pixel(0, 0)), 0);
}

} // namespace ko_bitmap_editor_layer_row_test
