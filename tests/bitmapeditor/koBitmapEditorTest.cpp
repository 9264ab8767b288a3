/*
 * Tests TBitmapEditor itself: the update protocol and how it notifies subscribers, the layer stack
 * with its naming, selection, linking and positions, flattening with blend modes, opacity and
 * transparency, resizing, colour replacement, tool states and the checker and grid settings. The
 * fixture registers every kind, encoder and blend module the editor uses once per suite and gives
 * each test a fresh editor. TEditorEvents and TLayerEvents record the notification kinds they
 * receive, so a test can compare the whole sequence. The last test loads every bitmap, icon and
 * cursor of a few wine modules and checks that flattening gives back their pixels.
 */
#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"

#include "kinds/koIconEncoder.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemImage.h"
#include "model/koResourcesKinds.h"
#include "kinds/koResourceItemIconCursor.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/WineModules.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <iostream>
#include <vector>

namespace ko_bitmap_editor_test {

struct TEditorEvents : IBitmapEditorNotification {
    std::vector<int> Kinds;
    // Keeps every kind in order of arrival, including the enSubscribed sent when Subscribe is
    // called.
    void BitmapEditorNotification(IBitmapEditor*, uint8_t Kind) override { Kinds.push_back(Kind); }
};

struct TLayerEvents : IBitmapEditorLayerNotification, IBitmapEditorLayersNotification {
    TLayerEvents(QString AName, std::vector<QString>* ALog) : Name(std::move(AName)), Log(ALog) {}
    QString Name;
    std::vector<QString>* Log;
    void LayerNotification(IBitmapEditorLayer*, uint8_t Kind) override
    {
        Log->push_back(QStringLiteral("%1:%2").arg(Name).arg(Kind));
    }
    void LayersNotification(IBitmapEditorLayers*, IBitmapEditorLayer* Layer, uint8_t Kind) override
    {
        // A trailing "+" marks a notification that names a layer, so a log can tell stack events
        // about a layer from ones without it.
        Log->push_back(QStringLiteral("%1:%2%3").arg(Name).arg(Kind).arg(Layer ? "+" : ""));
    }
};

TBitmap SolidBitmap(int Width, int Height, TColor32 Color)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(Color));
    return TBitmap::FromQImage(image);
}

// Flattens the whole editor into a new bitmap for each call, so it reads the state as it is after
// the last change.
TColor32 FlatPixel(TBitmapEditor& Editor, int X, int Y, bool Opaque = false)
{
    TBitmap32 flat;
    Editor.SaveToBitmap32(flat, Opaque);
    return flat.Pixel(X, Y);
}

class BitmapEditor : public ::testing::Test {
protected:
    // Runs once before the first test of the suite; every test below depends on these
    // registrations.
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koResourcesKinds_Initialize();
        koResourceItemImage_Initialize();
        koIconEncoder_Initialize();
        koResourceItemIconCursor_Initialize();
        koResourceItemBitmap_Initialize();
    }
    TBitmapEditor Editor;
};

TEST_F(BitmapEditor, UpdatesNotifyOnceAndCommitTheFlattenedImage)
{
    Editor.SetBitmap(SolidBitmap(4, 3, 0xFF112233));
    TEditorEvents events;
    Editor.Subscribe(&events);
    int changes = 0, changed = 0;
    Editor.OnChange = [&](TBitmapEditor*) { ++changes; };
    Editor.OnChanged = [&](TBitmapEditor*) { ++changed; };

    Editor.GetImageBitmap().SetPixel(0, 0, 0xFF445566);
    // A Changed outside any update opens and closes one by itself, so subscribers hear a begin and
    // then a commit.
    Editor.Changed(QStringLiteral("Paint"));
    EXPECT_EQ(events.Kinds, (std::vector<int>{enSubscribed, enBeginUpdate, enCommitted}));
    EXPECT_EQ(Editor.Bitmap().ToQImage().pixel(0, 0), 0xFF445566u);

    events.Kinds.clear();
    Editor.BeginUpdate();
    Editor.Changed(QStringLiteral("First"));
    Editor.Changed(QStringLiteral("Second"));
    Editor.EndUpdate(true);
    // Each counter counts updates, not calls: one for the Changed at the top and one for the
    // update holding First and Second.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(changed, 2);
    // The change action is the first one named within the update; later ones don't replace it.
    EXPECT_EQ(Editor.GetChangeAction(), QStringLiteral("First"));

    events.Kinds.clear();
    Editor.BeginUpdate();
    Editor.GetImageBitmap().SetPixel(1, 0, 0xFF0000FF);
    Editor.Changed(QStringLiteral("Uncommitted"));
    Editor.EndUpdate(false);
    EXPECT_EQ(events.Kinds, (std::vector<int>{enBeginUpdate, enUncommitted}));
    // An update ended without commit leaves Bitmap() as it was, though the image bitmap holds the
    // new pixel.
    EXPECT_EQ(Editor.Bitmap().ToQImage().pixel(1, 0), 0xFF112233u);

    events.Kinds.clear();
    Editor.BeginUpdate();
    Editor.EndUpdate(true);
    EXPECT_EQ(events.Kinds, (std::vector<int>{enBeginUpdate, enUnchanged}));
    // The uncommitted update and the empty committed update together take OnChanged from 2 to 3.
    EXPECT_EQ(changed, 3);
    // The next committed change writes what the uncommitted one left too.
    Editor.Changed(QStringLiteral("Later"));
    EXPECT_EQ(Editor.Bitmap().ToQImage().pixel(1, 0), 0xFF0000FFu);
    Editor.Unsubscribe(&events);
}

TEST_F(BitmapEditor, ASelectionChangeIsOneEditorUpdate)
{
    TEditorEvents events;
    Editor.Subscribe(&events);
    Editor.GetMask()->Clear(255);
    // Clearing the mask is wrapped in one update of the editor with its own change action.
    EXPECT_EQ(events.Kinds, (std::vector<int>{enSubscribed, enBeginUpdate, enCommitted}));
    EXPECT_EQ(Editor.GetChangeAction(), QStringLiteral("Change selection"));
    Editor.Unsubscribe(&events);
}

TEST_F(BitmapEditor, SubscribersAreToldLastFirstAndOnlyTheNewOneHearsItsSubscription)
{
    std::vector<QString> log;
    struct TNamed : IBitmapEditorNotification {
        QString Name;
        std::vector<QString>* Log;
        void BitmapEditorNotification(IBitmapEditor*, uint8_t Kind) override
        {
            Log->push_back(QStringLiteral("%1:%2").arg(Name).arg(Kind));
        }
    } a, b;
    a.Name = "a", a.Log = &log, b.Name = "b", b.Log = &log;
    Editor.Subscribe(&a);
    Editor.Subscribe(&b);
    Editor.Changed(QStringLiteral("x"));
    Editor.Unsubscribe(&a);
    Editor.Unsubscribe(&a);
    // Both hear their own subscription only; during the change b, subscribed last, is told first;
    // a hears its unsubscription once, so the second Unsubscribe(&a) adds nothing.
    EXPECT_EQ(log, (std::vector<QString>{"a:0", "b:0", "b:2", "a:2", "b:3", "a:3", "a:1"}));
    Editor.Unsubscribe(&b);
}

TEST_F(BitmapEditor, UnpairedCallsAndBusyStatesAreCaught)
{
    const struct {
        const char* Text;
        std::function<void()> Call;
    } cases[] = {
        {"Unpaired TBitmapEditor.EndUpdate", [&] { Editor.EndUpdate(true); }},
        {"Unpaired TBitmapEditor.UnlockUpdate", [&] { Editor.UnlockUpdate(); }},
        {"Unpaired TBitmapEditor.UnlockFloat", [&] { Editor.UnlockFloat(); }},
        {"Unpaired TBitmapEditor.EndBusy", [&] { Editor.EndBusy(); }},
    };
    // Each call must throw EAssertionFailed whose text matches exactly; a call that returns counts
    // as a failure.
    for (const auto& c : cases) {
        try {
            c.Call();
            ADD_FAILURE() << c.Text << " was not reported";
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.Text));
        }
    }

    // A busy state left open is closed by the end of its update, which brings the cursor back.
    Editor.BeginUpdate();
    Editor.BeginBusy(QStringLiteral("Working"));
    // Reads the shape only when an override cursor is set, so a missing cursor fails as Arrow
    // instead of crashing.
    EXPECT_EQ(QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor,
              Qt::WaitCursor);
    // The outer EndUpdate ends the busy state and takes the wait cursor away; the busy count is
    // then zero, so EndBusy is unpaired.
    Editor.EndUpdate(true);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_THROW(Editor.EndBusy(), EAssertionFailed);

    Editor.BeginUpdate();
    // An empty busy text is accepted, and a nested BeginUpdate inside a busy update does not
    // throw; both updates are then closed in order.
    Editor.BeginBusy(QString());
    EXPECT_NO_THROW(Editor.BeginUpdate()); // nested: fine
    Editor.EndUpdate(true);
    Editor.EndUpdate(true);
}

TEST_F(BitmapEditor, FirstLayerTakesTheBaseImageAndFlattensToTheSamePixels)
{
    Editor.SetBitmap(SolidBitmap(5, 5, 0x80336699));
    const TColor32 before = FlatPixel(Editor, 2, 2);
    // The first layer added takes the base image's pixels and leaves the base image cleared to
    // zero, so flattening shows the same picture.
    IBitmapEditorLayer* layer = Editor.GetLayers()->Add();
    EXPECT_EQ(Editor.GetChangeAction(), QStringLiteral("Add layer"));
    EXPECT_EQ(layer->GetName(), QStringLiteral("Layer 1"));
    EXPECT_EQ(layer->GetBitmap().Pixel(2, 2), 0x80336699u);
    EXPECT_EQ(Editor.GetImageBitmap().Pixel(2, 2), 0u);
    layer->SetEnabled(true);
    layer->Select(true);
    EXPECT_EQ(Editor.Layer(), layer);
    // With a current layer, the editor's buffer is that layer's bitmap, not the base image.
    EXPECT_EQ(&Editor.GetBuffer(), &layer->GetBitmap());
    EXPECT_EQ(FlatPixel(Editor, 2, 2), before);
}

TEST_F(BitmapEditor, CurrentLayerFollowsTheLowestSelectedLayer)
{
    IBitmapEditorLayers* layers = Editor.GetLayers();
    IBitmapEditorLayer* bottom = layers->Add();
    IBitmapEditorLayer* top = layers->Add();
    top->Select(true);
    EXPECT_EQ(Editor.Layer(), top);
    // SetSelected adds to the selection, and the lower selected layer becomes current; deselecting
    // it hands the role back to top.
    bottom->SetSelected(true);
    EXPECT_EQ(Editor.Layer(), bottom);
    bottom->SetSelected(false);
    EXPECT_EQ(Editor.Layer(), top);
    // With no layer left selected there is no current layer, and the buffer falls back to the base
    // image.
    layers->Delete(top->GetIndex());
    EXPECT_EQ(Editor.Layer(), nullptr);
    EXPECT_EQ(&Editor.GetBuffer(), &Editor.GetImageBitmap());
}

TEST_F(BitmapEditor, DefaultLayerNamesContinueAfterTheHighestNumberStillInUse)
{
    IBitmapEditorLayers* layers = Editor.GetLayers();
    auto* one = dynamic_cast<TBitmapEditorLayer*>(layers->Add());
    auto* three = dynamic_cast<TBitmapEditorLayer*>(layers->Add());
    three->SetName(QStringLiteral("LAYER 3"));
    // The name is matched without regard to case, so with number 3 in use the next default name is
    // Layer 4.
    three->SetNameIndex(3);
    EXPECT_EQ(layers->Add()->GetName(), QStringLiteral("Layer 4"));
    three->SetName(QStringLiteral("Sky"));
    // Renaming to Sky frees number 3, and deleting Layer 4 at index 2 frees 4, so only 1 is still
    // in use and the next is Layer 2.
    layers->Delete(2);
    EXPECT_EQ(layers->Add()->GetName(), QStringLiteral("Layer 2"));
    EXPECT_EQ(one->GetName(), QStringLiteral("Layer 1"));
    // A duplicate is named like a new layer, not left blank.
    EXPECT_EQ(one->Duplicate()->GetName(), QStringLiteral("Layer 3"));
}

TEST_F(BitmapEditor, LayerSettersNotifyAsTheyShould)
{
    IBitmapEditorLayer* layer = Editor.GetLayers()->Add();
    std::vector<QString> log;
    TLayerEvents own("layer", &log), stack("stack", &log);
    layer->Subscribe(&own);
    Editor.GetLayers()->Subscribe(&stack);
    log.clear();

    // Setting the same opacity sends nothing, but setting the same name sends three kinds, each to
    // the layer first and then to the stack.
    layer->SetOpacity(layer->GetOpacity());
    EXPECT_TRUE(log.empty());
    layer->SetName(layer->GetName());
    EXPECT_EQ(log, (std::vector<QString>{"layer:2", "stack:2+", "layer:4", "stack:4+", "layer:3", "stack:3+"}));

    log.clear();
    // An unknown identifier becomes the empty, normal mode and still notifies; a known one is
    // stored in lower case.
    layer->SetBlendMode(QStringLiteral("no such mode"));
    EXPECT_EQ(layer->GetBlendMode(), QString());
    EXPECT_FALSE(log.empty()) << "any other identifier is a change, even one that ends in the normal mode";
    layer->SetBlendMode(QStringLiteral("MULTIPLY"));
    EXPECT_EQ(layer->GetBlendMode(), QStringLiteral("multiply"));

    log.clear();
    // Deleting the layer tells the stack with the layer named and tells the layer itself.
    Editor.GetLayers()->Delete(0);
    EXPECT_NE(std::find(log.begin(), log.end(), QStringLiteral("stack:6+")), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), QStringLiteral("layer:1")), log.end());
    Editor.GetLayers()->Unsubscribe(&stack);
}

TEST_F(BitmapEditor, LinkedLayersMoveTogetherAndRingsKeepTheirGroups)
{
    IBitmapEditorLayers* layers = Editor.GetLayers();
    auto layer = [&](int i) { return dynamic_cast<TBitmapEditorLayer*>(layers->GetLayer(i)); };
    for (int i = 0; i < 7; ++i) layers->Add();
    // Pairs (0, 1), (2, 3) and (4, 5) get groups 0, 1 and 2 in that order.
    layer(0)->LinkTo(layer(1));
    layer(2)->LinkTo(layer(3));
    layer(4)->LinkTo(layer(5));
    EXPECT_EQ(layer(5)->LinkGroupID(), 2);
    // With groups 0 and 2 in use a new pair gets 1.
    layer(2)->LinkTo(nullptr);
    EXPECT_FALSE(layer(3)->GetLinked());
    // The new pair takes 1, the lowest group number not in use.
    layer(3)->LinkTo(layer(2));
    EXPECT_EQ(layer(2)->LinkGroupID(), 1);
    EXPECT_EQ(layer(3)->LinkGroupID(), 1);

    // An unlinked layer joins a ring with the ring's number; two of one ring linked again change nothing.
    layer(0)->LinkTo(layer(6));
    EXPECT_EQ(layer(6)->LinkGroupID(), 0);
    EXPECT_EQ(layer(0)->GetLinks()->GetCount(), 3);
    // Both layers already share ring 0, so the count stays at 3.
    layer(6)->LinkTo(layer(1));
    EXPECT_EQ(layer(0)->GetLinks()->GetCount(), 3);
    EXPECT_EQ(layer(2)->GetLinks()->GetCount(), 2);

    // Moving one layer of a ring moves every layer in it and leaves the other groups where they
    // were.
    layer(1)->SetPosition({3, 0});
    for (int i : {0, 1, 6}) EXPECT_EQ(layer(i)->GetPosition(), (TFloatPoint{3, 0})) << i;
    for (int i : {2, 3, 4, 5}) EXPECT_EQ(layer(i)->GetPosition(), (TFloatPoint{0, 0})) << i;

    // Leaving a ring of three leaves two with the old number.
    layer(6)->LinkTo(nullptr);
    EXPECT_EQ(layer(6)->LinkGroupID(), -1);
    EXPECT_FALSE(layer(6)->GetLinked());
    EXPECT_EQ(layer(0)->GetLinks()->GetCount(), 2);
    EXPECT_EQ(layer(1)->LinkGroupID(), 0);
    // The two left form a ring of two, each both the next and the previous of the other.
    EXPECT_EQ(layer(0)->LinkNext(), layer(1));
    EXPECT_EQ(layer(1)->LinkNext(), layer(0));
    EXPECT_EQ(layer(0)->LinkPrevious(), layer(1));
}

TEST_F(BitmapEditor, ApplyPositionRoundsHalvesToEvenAndLosesWhatLeaves)
{
    // Each layer is 6 x 4, and row 1 holds pixels 1 to 6 by column.
    Editor.SetImageSize({6, 4});
    IBitmapEditorLayer* layer = Editor.GetLayers()->Add();
    TBitmap32& pixels = layer->GetBitmap();
    pixels.Clear(0);
    for (int x = 0; x < 6; ++x) pixels.SetPixel(x, 1, 0xFF000000u | TColor32(x + 1));
    layer->SetPosition({2.4f, -0.6f});
    // (2.4, -0.6) rounds to (2, -1): column x moves to x + 2 and row 1 to row 0; columns 4 and 5
    // land past the right edge and are lost, and the position is reset to (0, 0).
    layer->ApplyPosition();
    EXPECT_EQ(layer->GetPosition(), (TFloatPoint{0, 0}));
    EXPECT_EQ(pixels.Pixel(2, 0), 0xFF000001u);
    EXPECT_EQ(pixels.Pixel(5, 0), 0xFF000004u);
    EXPECT_EQ(pixels.Pixel(1, 0), 0u);
    EXPECT_EQ(pixels.Pixel(2, 1), 0u);

    layer->SetPosition({2.5f, 0});
    layer->ApplyPosition();
    // The pixel that landed at column 2 moves by 2 more, to column 4, since the half rounds to the
    // even 2.
    EXPECT_EQ(pixels.Pixel(4, 0), 0xFF000001u) << "2.5 rounds to 2";
}

TEST_F(BitmapEditor, ThumbnailsScaleAndTheScreenSkipsTheBottomLayerForBelowOpacity)
{
    Editor.SetImageSize({64, 64});
    IBitmapEditorLayers* layers = Editor.GetLayers();
    IBitmapEditorLayer* bottom = layers->Add();
    auto* top = dynamic_cast<TBitmapEditorLayer*>(layers->Add());
    bottom->SetEnabled(true);
    bottom->SetOpacity(10);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) top->GetBitmap().SetPixel(x + 8, y + 4, 0xFF00FF00);
    TBitmap32 thumb(16, 16);
    // A 64 x 64 layer drawn into 16 x 16 is scaled by a quarter, so the 4 x 4 block at (8..11,
    // 4..7) becomes the single pixel (2, 1).
    top->DrawToUnblended(thumb);
    EXPECT_EQ(thumb.Pixel(2, 1), 0xFF00FF00u);
    EXPECT_EQ(thumb.Pixel(1, 1), 0u);
    EXPECT_EQ(thumb.Pixel(3, 2), 0u);
    // The enabled bottom layer, at opacity 10, is not found as the visible layer below top, and
    // top's below opacity stays at 255.
    EXPECT_EQ(dynamic_cast<TBitmapEditorLayers*>(layers)->PrevVisibleLayer(top), nullptr);
    EXPECT_EQ(top->GetBelowOpacity(), 255);
}

TEST_F(BitmapEditor, BlendModesAndOpacityApplyWhenFlattening)
{
    Editor.SetBitmap(SolidBitmap(2, 1, 0xFF808080));
    IBitmapEditorLayers* layers = Editor.GetLayers();
    IBitmapEditorLayer* bottom = layers->Add();
    bottom->SetEnabled(true);
    IBitmapEditorLayer* top = layers->Add();
    top->GetBitmap().Clear(0xFF808080);
    top->SetEnabled(true);
    top->SetBlendMode(QStringLiteral("multiply"));
    // Multiplying grey 0x80 by grey 0x80 gives 128 × 128 / 256 = 0x40 in each channel.
    EXPECT_EQ(FlatPixel(Editor, 0, 0), 0xFF404040u);
    top->SetBlendMode(QString());
    top->SetOpacity(0);
    EXPECT_EQ(FlatPixel(Editor, 0, 0), 0xFF808080u);
    top->SetBlendMode(QStringLiteral("Clear"));
    top->SetOpacity(255);
    // The mode is matched without regard to case, as with MULTIPLY above.
    EXPECT_EQ(FlatPixel(Editor, 0, 0), 0x00808080u) << "what lies below is erased to transparent, its colour kept";
}

TEST_F(BitmapEditor, ResizeAnchorsPlaceTheOldPixels)
{
    const struct {
        TResizeAlignment Alignment;
        int NewWidth, NewHeight;
        QPoint Lands; // where the old pixel (0, 0) lands
    } cases[] = {
        {raTopLeft, 20, 20, {0, 0}},    {raTop, 20, 20, {5, 0}},       {raTopRight, 20, 20, {10, 0}},
        {raRight, 20, 21, {10, 5}},     {raBottomRight, 20, 20, {10, 10}}, {raBottom, 21, 20, {5, 10}},
        {raBottomLeft, 20, 20, {0, 10}}, {raLeft, 20, 20, {0, 5}},     {raCenter, 13, 13, {1, 1}},
        {raCenter, 7, 7, {-1, -1}},     {raCenter, 5, 5, {-2, -2}},
    };
    for (const auto& c : cases) {
        TBitmapEditor editor;
        editor.SetBitmap(SolidBitmap(10, 10, 0xFF000000));
        editor.GetImageBitmap().SetPixel(0, 0, 0xFFFF0000);
        editor.GetImageBitmap().SetPixel(9, 9, 0xFF00FF00);
        // Each case uses a fresh editor so that one resize cannot feed the next; the mask is
        // resized along with the image.
        editor.ResizeImage(c.NewWidth, c.NewHeight, 0, 0, c.Alignment);
        EXPECT_EQ(editor.GetChangeAction(), QStringLiteral("Change size"));
        const TBitmap32& image = editor.GetImageBitmap();
        ASSERT_EQ(image.Width(), c.NewWidth);
        EXPECT_EQ(editor.GetMask()->GetWidth(), c.NewWidth);
        const QPoint far = c.Lands + QPoint(9, 9);
        // A negative landing point is off the image, so the red corner is checked only when it
        // stays inside, and the green one only when its far corner does.
        if (c.Lands.x() >= 0) EXPECT_EQ(image.Pixel(c.Lands.x(), c.Lands.y()), 0xFFFF0000u) << c.Alignment;
        if (far.x() < c.NewWidth && far.y() < c.NewHeight)
            EXPECT_EQ(image.Pixel(far.x(), far.y()), 0xFF00FF00u) << c.Alignment;
    }
}

TEST_F(BitmapEditor, ImageSizeSetInsideAnUpdateAppliesCentredAtItsEnd)
{
    Editor.SetBitmap(SolidBitmap(4, 4, 0xFF0000FF));
    Editor.BeginUpdate();
    Editor.SetImageSize({7, 6});
    // Inside an update the new size waits; at EndUpdate it is applied centred, moving the 4 x 4
    // image by ((7 − 4) / 2, (6 − 4) / 2) = (1, 1).
    EXPECT_EQ(Editor.GetImageBitmap().Width(), 4);
    Editor.EndUpdate(true);
    EXPECT_EQ(Editor.GetImageBitmap().Width(), 7);
    EXPECT_EQ(Editor.GetImageBitmap().Pixel(0, 0), 0u);
    EXPECT_EQ(Editor.GetImageBitmap().Pixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(Editor.GetImageBitmap().Pixel(4, 4), 0xFF0000FFu);
    EXPECT_EQ(Editor.GetImageBitmap().Pixel(5, 4), 0u);
    EXPECT_EQ(Editor.Bitmap().Width(), 7);
}

TEST_F(BitmapEditor, FlatteningMakesTransparencyOpaqueOrMarksItWhite)
{
    Editor.SetBitmap(SolidBitmap(3, 1, 0));
    TBitmap32& image = Editor.GetImageBitmap();
    image.SetPixel(1, 0, 0x80000000);
    image.SetPixel(2, 0, 0x00123456);
    Editor.SetColorOpaque(0xFFFF00FF);
    // In opaque flattening both fully transparent pixels take the opaque colour, and the
    // half-transparent black one becomes 0xFF7F7F7F.
    EXPECT_EQ(FlatPixel(Editor, 0, 0, true), 0xFFFF00FFu);
    EXPECT_EQ(FlatPixel(Editor, 1, 0, true), 0xFF7F7F7Fu);
    EXPECT_EQ(FlatPixel(Editor, 2, 0, true), 0xFFFF00FFu);
    // Without opacity only an all-zero pixel becomes transparent white; a transparent pixel with a
    // colour keeps it.
    EXPECT_EQ(FlatPixel(Editor, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(FlatPixel(Editor, 2, 0), 0x00123456u);
}

TEST_F(BitmapEditor, ReplaceColorKeepsAlphaAndIgnoresAlphaOnlyDifferences)
{
    Editor.SetBitmap(SolidBitmap(2, 1, 0xFF102030));
    Editor.GetImageBitmap().SetPixel(1, 0, 0x40102030);
    // Colours that differ only in alpha count as the same, so this replaces nothing and returns
    // false.
    EXPECT_FALSE(Editor.ReplaceColor(0xFF102030, 0x00102030));
    EXPECT_TRUE(Editor.ReplaceColor(0xFF102030, 0xFFABCDEF));
    EXPECT_EQ(Editor.GetImageBitmap().Pixel(0, 0), 0xFFABCDEFu);
    // The second pixel matches by colour alone and keeps its own alpha of 0x40.
    EXPECT_EQ(Editor.GetImageBitmap().Pixel(1, 0), 0x40ABCDEFu);
    EXPECT_FALSE(Editor.ReplaceColor(0xFF102030, 0xFF000000));
}

TEST_F(BitmapEditor, PaletteImagesLoadAsTheirColoursOpaque)
{
    TBitmap mono(3, 1, pf1bit);
    mono.SetPalette({TColor(0x0000FF), TColor(0x00FF00)}); // TColor is 0x00BBGGRR
    mono.SetPixelIndex(1, 0, 1);
    Editor.SetBitmap(mono);
    // The editor remembers the source's pixel format while holding the colours as 32-bit pixels.
    EXPECT_EQ(Editor.GetPixelFormat(), pf1bit);
    EXPECT_EQ(Editor.GetImageBitmap().Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(Editor.GetImageBitmap().Pixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(Editor.GetImageSize(), QPoint(3, 1));
}

TEST_F(BitmapEditor, ToolStatesAreFoundWithoutRegardToCase)
{
    struct TState : IInterface {};
    auto state = std::make_shared<TState>();
    Editor.SetToolState(QStringLiteral("undo"), state);
    EXPECT_EQ(Editor.GetToolState(QStringLiteral("UNDO")), state);
    Editor.SetToolState(QStringLiteral("Undo"), nullptr);
    EXPECT_EQ(Editor.GetToolState(QStringLiteral("undo")), nullptr);
    // Setting nullptr drops the stored state, so only the test's own reference is left.
    EXPECT_EQ(state.use_count(), 1);
}

TEST_F(BitmapEditor, CheckerAndGridSettings)
{
    EXPECT_EQ(Editor.GetBackgroundColor(), bcMedium);
    EXPECT_EQ(Editor.CheckerColors()[1], 0xFFD0D0D0u);
    Editor.SetBackgroundColor(bcDark);
    // Choosing a preset changes the checker colours, and setting colours by hand turns the setting
    // into bcCustom.
    EXPECT_EQ(Editor.CheckerColors()[1], 0xFFB0B0B0u);
    Editor.SetCheckerColors({0xFF000000, 0xFF111111});
    EXPECT_EQ(Editor.GetBackgroundColor(), bcCustom);
    // Entry i comes from bit i: a set bit gives the first colour and a clear bit the second, so
    // bits 0 and 31 of 0x80000001 give 1 and bit 1 gives 2.
    const auto pattern = TBitmapEditor::CreateGridPattern(0x80000001, 1, 2);
    ASSERT_EQ(pattern.size(), 32u);
    EXPECT_EQ(pattern[0], 1u);
    EXPECT_EQ(pattern[1], 2u);
    EXPECT_EQ(pattern[31], 1u);
}

TEST_F(BitmapEditor, SubscribersHearOfTheEditorsEndBeforeItsLayersGo)
{
    struct TWatcher : IBitmapEditorNotification {
        int LayersWhenTold = -1;
        void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
        {
            // Counts layers at the moment the subscriber is told of its unsubscription.
            if (Kind == enUnsubscribed) LayersWhenTold = Editor->GetLayers()->GetCount();
        }
    } watcher;
    {
        TBitmapEditor editor;
        editor.GetLayers()->Add();
        editor.Subscribe(&watcher);
    }
    // Destroying the editor tells subscribers while its one layer still exists.
    EXPECT_EQ(watcher.LayersWhenTold, 1);
}

// Every bitmap, icon and cursor image of wine's modules goes into the editor and flattens back to the
// same pixels: 32-bit images with their alpha, every other depth as its opaque colours.
TEST_F(BitmapEditor, WineImagesLoadAndFlattenToTheSamePixelsInterop)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
    const QStringList modules{"shell32.dll", "user32.dll", "comctl32.dll"};
    int images = 0;
    for (const auto& [module, r] : WineResources({RT_BITMAP, RT_ICON, RT_CURSOR})) {
        if (!modules.contains(module)) continue;
        std::unique_ptr<TResourceItem> item;
        // The resource type is read from the second character of r.Type.
        const uint16_t type = r.Type[1].unicode();
        if (type == RT_BITMAP)
            item = std::make_unique<TBitmapResourceItem>(TResourceIdent(r.Name));
        else if (type == RT_ICON)
            item = std::make_unique<TIconResourceItem>(TResourceIdent(r.Name));
        else
            item = std::make_unique<TCursorResourceItem>(TResourceIdent(r.Name));
        TBytesStream data(r.Data);
        item->LoadFromStream(data, r.Data.size());
        std::unique_ptr<TBitmap> bitmap, mask, inverse;
        dynamic_cast<IGraphicTransparentResourceItem&>(*item).GetBitmaps(bitmap, mask, inverse);
        // Items without a bitmap of their own, or with an empty one, are skipped and not counted.
        if (!bitmap || bitmap->Empty()) continue; // PNG icons hold no bitmap of their own
        ++images;
        TBitmapEditor editor;
        editor.SetBitmap(*bitmap);
        TBitmap32 flat;
        editor.SaveToBitmap32(flat, false);
        ASSERT_EQ(flat.Width(), bitmap->Width()) << module.toStdString();
        ASSERT_EQ(flat.Height(), bitmap->Height()) << module.toStdString();
        int wrong = 0;
        for (int y = 0; y < bitmap->Height(); ++y) {
            const auto* words = reinterpret_cast<const TColor32*>(bitmap->ScanLine(y));
            for (int x = 0; x < bitmap->Width(); ++x) {
                TColor32 expected;
                if (bitmap->PixelFormat() == pf32bit) {
                    // For 32-bit images an all-zero word is expected back as transparent white, as
                    // flattening does; every other word comes back unchanged.
                    expected = words[x] == 0 ? 0x00FFFFFF : words[x];
                } else {
                    const TColor c = bitmap->Pixel(x, y);
                    // Other depths compare against the TColor's red, green and blue bytes, taken
                    // from its 0x00BBGGRR layout.
                    expected = Color32(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
                }
                if (flat.Pixel(x, y) != expected) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << module.toStdString() << " " << QString(r.Name).toStdString() << " at "
                            << bitmap->BitCount() << " bits";
    }
    std::cout << images << " images\n";
    // More than 50 images must have been checked, so the test can't pass by finding almost none.
    EXPECT_GT(images, 50);
}

} // namespace ko_bitmap_editor_test
