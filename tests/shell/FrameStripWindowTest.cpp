// The Frames pane of an animation with many frames in the real main window: one painted list whose rows
// are chosen by a click, by keys and from their menu, numbered from their places through deletions and
// additions, and painted with each frame's thumbnail.
#include "FrameStripTesting.h"
#include "MainWindowTesting.h"
#include "../model/TestKinds.h"
#include "../platform/GifTestSupport.h"

#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemGIF.h"
#include "model/koResourceModuleRes.h"
#include "platform/Streams.h"
#include "shell/koAtelierFrameCommands.h"
#include "shell/koTreeView.h"
#include "views/koResourceViewGraphics.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QFile>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int FrameCount = 300;
constexpr int Side = 8;

// Frame i is filled with colour i % 64 of the GIF's map: no two neighbours alike.
TColor FrameColour(int Frame)
{
    const int c = Frame % 64;
    return RGBColor(40 + (c & 3) * 60, 40 + (c >> 2 & 3) * 60, 40 + (c >> 4 & 3) * 60);
}
QRgb FrameRgb(int Frame)
{
    const TColor c = FrameColour(Frame);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A RES file holding one GIF of Count frames of Side x Side under the type named GIF.
void WriteGifRes(const QString& Name, int Count)
{
    giftest::TGifRecipe recipe;
    recipe.Width = recipe.Height = Side;
    for (int c = 0; c < 64; ++c) recipe.GlobalMap.push_back(FrameColour(c));
    for (int i = 0; i < Count; ++i)
        recipe.Frames.push_back(giftest::Frame(0, 0, Side, Side, QByteArray(Side * Side, char(i % 64))));
    WriteGifResFile(Name, giftest::MakeGif(recipe));
}

class FrameStripWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeResourceKinds();
        koResourceViewGraphics_Initialize();
        Form = ShowMainWindow(Prompts);
        const QString file = Dir.filePath(QStringLiteral("frames.res"));
        ASSERT_NO_FATAL_FAILURE(WriteGifRes(file, Frames()));
        Prompts->OpenName = file;
        Form->Action("ActionFileOpen")->trigger();
        Settle();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        for (TCustomResourceItem* item : *Atelier()->ResourceModule()->Items())
            if (auto* found = qobject_cast<TGIFResourceItem*>(item)) Gif = found;
        ASSERT_NE(Gif, nullptr);
        // The GIF chosen in the tree, as a person chooses it: its frames are made then.
        ASSERT_NO_FATAL_FAILURE(ChooseInTree(Atelier(), Gif));
        Settle();
        ASSERT_EQ(Gif->Items()->Count(), Frames());
        Strip = Atelier()->FrameStrip();
        ASSERT_TRUE(Strip->isVisible());
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koResourceViewGraphics_Finalize();
        FinalizeResourceKinds();
    }
    virtual int Frames() const { return FrameCount; }
    TFrameAtelier* Atelier() const { return Form->FrameAtelier(); }
    QString Number(int Row) const { return Strip->RowCaption(Row).section(QLatin1Char('\n'), 0, 0); }
    QImage Preview() const { return ShownPreview(Form.get()); }
    static bool Holds(const QImage& Image, QRgb Colour)
    {
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                if ((Image.pixel(x, y) & 0xFFFFFF) == (Colour & 0xFFFFFF)) return true;
        return false;
    }
    // The frame's thumbnail shows at the middle of its row's glyph (16 pixels high, 2 from the top).
    void ExpectThumbnail(int Row, int Frame)
    {
        SCOPED_TRACE(Row);
        const QImage row = PaintedFrameRow(Strip, Row);
        ASSERT_FALSE(row.isNull());
        EXPECT_EQ(row.pixel(row.width() / 2, 2 + 8) & 0xFFFFFF, FrameRgb(Frame) & 0xFFFFFF);
    }
    void ClickToolButton(const char* Action)
    {
        Settle();
        QAction* action = Atelier()->ItemCommands()->Action(QString::fromLatin1(Action));
        ASSERT_TRUE(action->isEnabled()) << Action;
        QWidget* button = nullptr;
        for (QToolBar* bar : Atelier()->PanelFrames()->findChildren<QToolBar*>())
            if (QWidget* found = bar->widgetForAction(action)) button = found;
        ASSERT_NE(button, nullptr) << Action;
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }

    QTemporaryDir Dir;
    TMainWindowUnits Units;
    TScriptedPrompts* Prompts = nullptr;
    std::unique_ptr<TFormMain> Form;
    TGIFResourceItem* Gif = nullptr;
    TResourceItemStrip* Strip = nullptr;
};

} // namespace

TEST_F(FrameStripWindow, ManyFramesShowInOneListWhoseRowsAreChosenByClickAndKeys)
{
    ASSERT_EQ(Strip->Count(), FrameCount);
    // One widget for the list, however many frames: no button or widget per frame.
    EXPECT_LT(Atelier()->PanelFrames()->findChildren<QWidget*>().size(), 40);
    EXPECT_EQ(Strip->viewport()->findChildren<QWidget*>().size(), 0);
    for (int row = 0; row < FrameCount; ++row) ASSERT_EQ(Strip->Item(row), Gif->Items()->Items(row));

    ClickFrameRow(Strip, 150);
    Settle();
    EXPECT_EQ(Atelier()->FrameResourceItem(), Gif->Items()->Items(150));
    EXPECT_EQ(Strip->CurrentRow(), 150);
    EXPECT_TRUE(Holds(Preview(), FrameRgb(150)));
    EXPECT_FALSE(Holds(Preview(), FrameRgb(149)));
    // The keys go where the click left the focus.
    ASSERT_EQ(QApplication::focusWidget(), Strip);
    struct TStep {
        Qt::Key Key;
        int Row;
    } steps[] = {{Qt::Key_Down, 151}, {Qt::Key_Up, 150}, {Qt::Key_Up, 149}, {Qt::Key_End, FrameCount - 1},
                 {Qt::Key_Down, FrameCount - 1}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, -1}};
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Key);
        QTest::keyClick(QApplication::focusWidget(), step.Key);
        Settle();
        // A page down goes as far as the pane shows rows.
        const int row = step.Row >= 0 ? step.Row : Strip->CurrentRow();
        EXPECT_GT(row, step.Row >= 0 ? -1 : 0);
        EXPECT_EQ(Strip->CurrentRow(), row);
        EXPECT_EQ(Atelier()->FrameResourceItem(), Gif->Items()->Items(row));
        // The chosen row is in sight.
        EXPECT_TRUE(Strip->viewport()->rect().contains(Strip->RowRect(row)));
        EXPECT_TRUE(Holds(Preview(), FrameRgb(row)));
    }
}

TEST_F(FrameStripWindow, DeletingAndAddingFramesKeepsTheRowsNumberedFromTheirPlaces)
{
    ClickFrameRow(Strip, 120);
    Settle();
    TCustomResourceItem* next = Gif->Items()->Items(121);
    ClickToolButton("ActionResourceFrameDelete");
    ASSERT_EQ(Gif->Items()->Count(), FrameCount - 1);
    ASSERT_EQ(Strip->Count(), FrameCount - 1);
    // The frame after the deleted one takes its place and its number, and is chosen.
    EXPECT_EQ(Strip->Item(120), next);
    EXPECT_EQ(Strip->CurrentRow(), 120);
    EXPECT_EQ(Atelier()->FrameResourceItem(), next);
    EXPECT_TRUE(Holds(Preview(), FrameRgb(121)));
    for (const int row : {0, 119, 120, 121, FrameCount - 2}) {
        EXPECT_EQ(Number(row), QStringLiteral("Frame #%1").arg(row));
        EXPECT_EQ(Strip->Item(row), Gif->Items()->Items(row));
    }
    ExpectThumbnail(120, 121);
    ExpectThumbnail(119, 119);

    ClickToolButton("ActionResourceFrameAdd");
    ASSERT_EQ(Gif->Items()->Count(), FrameCount);
    ASSERT_EQ(Strip->Count(), FrameCount);
    const int added = FrameCount - 1;
    EXPECT_EQ(Strip->Item(added), Gif->Items()->Items(added));
    EXPECT_EQ(Number(added), QStringLiteral("Frame #%1").arg(added));
    EXPECT_EQ(Strip->CurrentRow(), added);
    EXPECT_EQ(Atelier()->FrameResourceItem(), Gif->Items()->Items(added));
    EXPECT_TRUE(Strip->viewport()->rect().contains(Strip->RowRect(added)));
}

TEST_F(FrameStripWindow, ARowsMenuActsOnItsFrameAndTheRowsInSightShowTheirThumbnails)
{
    for (const int row : {0, 1, 63, 64, 200}) ExpectThumbnail(row, row);

    ClickFrameRow(Strip, 10);
    Settle();
    // The menu opened on another row deletes that row's frame, not the chosen one.
    TCustomResourceItem* target = Gif->Items()->Items(12);
    Strip->ScrollToRow(12);
    const QPoint at = Strip->RowRect(12).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, Strip->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Strip->viewport(), &menuEvent);
    Settle();
    QMenu* menu = nullptr;
    for (QMenu* popup : Atelier()->findChildren<QMenu*>(QStringLiteral("PopupMenuFrames"))) menu = popup;
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    QAction* remove = Atelier()->ItemCommands()->Action(QStringLiteral("ActionResourceFrameDelete"));
    ASSERT_TRUE(remove->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
    Settle();
    EXPECT_FALSE(menu->isVisible());
    ASSERT_EQ(Strip->Count(), FrameCount - 1);
    EXPECT_EQ(Strip->RowOfItem(target), -1);
    EXPECT_EQ(Gif->Items()->IndexOf(target), -1);
    EXPECT_EQ(Number(12), QStringLiteral("Frame #12"));
    ExpectThumbnail(12, 13);
}

// An animation of 40,000 frames: the list scrolled as a person scrolls it (the wheel, the scroll bar) shows at
// each place the rows of that place, numbered from it and painted with their own frames, and a click there
// chooses that frame. Opening it decodes no frame's pixels: only the frames chosen are decoded, and saved
// unchanged the module gives the bytes it was read from.
class FrameStripManyFrames : public FrameStripWindow {
protected:
    int Frames() const override { return 40000; }
    // The frames decoded that no row in sight or choice showed.
    QList<int> DecodedUnshown() const
    {
        QList<int> unshown;
        for (int i = 0; i < Gif->Image().FrameCount(); ++i)
            if (!Gif->Image().Frames(i)->PixelsPending() && !Shown.contains(i)) unshown.append(i);
        return unshown;
    }
    // Notes the rows in sight and the row chosen.
    void NoteShown()
    {
        for (int row = 0; row < Strip->Count(); ++row) {
            const QRect rect = Strip->RowRect(row);
            if (rect.top() > Strip->viewport()->height()) break;
            if (Strip->viewport()->rect().intersects(rect)) Shown.insert(row);
        }
        Shown.insert(Strip->CurrentRow());
    }
    QSet<int> Shown;
};

TEST_F(FrameStripManyFrames, RowsScrolledToShowTheirOwnFramesAndAClickChoosesTheOneUnderIt)
{
    ASSERT_EQ(Strip->Count(), Frames());
    EXPECT_EQ(Strip->viewport()->findChildren<QWidget*>().size(), 0);
    NoteShown();
    EXPECT_LE(Shown.size(), 40);
    EXPECT_EQ(DecodedUnshown(), QList<int>()) << "frames decoded before they are shown";
    QScrollBar* bar = Strip->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const auto wheel = [this](int Notches) {
        const QPoint at = Strip->viewport()->rect().center();
        QWheelEvent event(at, Strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * Notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Strip->viewport(), &event);
    };
    const struct {
        const char* Name;
        std::function<void()> Scroll;
        int From, To; // where the row in the middle of the pane lies
    } gestures[] = {
        {"two notches of the wheel", [&] { wheel(2); }, 1, 40},
        {"a middle click half way down the scroll bar",
         [&] { QTest::mouseClick(bar, Qt::MiddleButton, {}, QPoint(bar->width() / 2, bar->height() / 2)); }, Frames() * 2 / 5,
         Frames() * 3 / 5},
        {"End on the scroll bar", [&] { QTest::keyClick(bar, Qt::Key_End); }, Frames() - 40, Frames() - 1},
        {"three notches back up", [&] { wheel(-3); }, Frames() - 80, Frames() - 2},
    };
    for (const auto& gesture : gestures) {
        SCOPED_TRACE(gesture.Name);
        gesture.Scroll();
        Settle();
        const int middle = Strip->RowAt(Strip->viewport()->rect().center());
        ASSERT_GE(middle, gesture.From) << "the pane did not go there";
        ASSERT_LE(middle, gesture.To);
        for (int row = std::max(0, middle - 1); row <= std::min(Frames() - 1, middle + 1); ++row) {
            EXPECT_EQ(Number(row), QStringLiteral("Frame #%1").arg(row));
            EXPECT_EQ(Strip->Item(row), Gif->Items()->Items(row));
            if (Strip->viewport()->rect().contains(Strip->RowRect(row))) ExpectThumbnail(row, row);
        }
        QTest::mouseClick(Strip->viewport(), Qt::LeftButton, {}, Strip->RowRect(middle).center());
        Settle();
        EXPECT_EQ(Strip->CurrentRow(), middle);
        EXPECT_EQ(Atelier()->FrameResourceItem(), Gif->Items()->Items(middle));
        EXPECT_TRUE(Holds(Preview(), FrameRgb(middle)));
        NoteShown();
        EXPECT_EQ(DecodedUnshown(), QList<int>()) << "frames decoded that were not shown";
    }
    QFile read(Dir.filePath(QStringLiteral("frames.res")));
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    TBytesStream saved;
    TResourceModuleWriterRes().SaveToStream(Atelier()->ResourceModule(), saved, QString(), QString());
    EXPECT_TRUE(saved.Bytes() == read.readAll()) << "frames shown, nothing changed: the bytes read";
}

// The chosen row follows its item through every change of the list, and each row keeps its item.
TEST(ResourceItemStrip, TheChosenRowFollowsItsItemThroughInsertsRemovalsAndMoves)
{
    std::vector<std::unique_ptr<TTestItem>> owned;
    for (int i = 0; i < 7; ++i) owned.push_back(std::make_unique<TTestItem>(TResourceIdent::FromOrdinal(uint16_t(i + 1))));
    const auto item = [&](int I) -> TCustomResourceItem* { return owned[size_t(I)].get(); };
    struct TCase {
        const char* Name;
        std::function<void(TResourceItemStrip&)> Change;
        std::vector<int> Rows; // the items of the rows after it
        int Current;           // the chosen row after it
    } cases[] = {
        {"insert before", [&](TResourceItemStrip& s) { s.Insert(0, item(5)); }, {5, 0, 1, 2, 3, 4}, 3},
        {"insert after", [&](TResourceItemStrip& s) { s.Insert(3, item(5)); }, {0, 1, 2, 5, 3, 4}, 2},
        {"remove before", [&](TResourceItemStrip& s) { s.Remove(1); }, {0, 2, 3, 4}, 1},
        {"remove after", [&](TResourceItemStrip& s) { s.Remove(4); }, {0, 1, 2, 3}, 2},
        {"remove the chosen", [&](TResourceItemStrip& s) { s.Remove(2); }, {0, 1, 3, 4}, -1},
        {"move the chosen down", [&](TResourceItemStrip& s) { s.Move(2, 4); }, {0, 1, 3, 4, 2}, 4},
        {"move the chosen up", [&](TResourceItemStrip& s) { s.Move(2, 0); }, {2, 0, 1, 3, 4}, 0},
        {"move one from above below", [&](TResourceItemStrip& s) { s.Move(0, 3); }, {1, 2, 3, 0, 4}, 1},
        {"move one from below above", [&](TResourceItemStrip& s) { s.Move(4, 1); }, {0, 4, 1, 2, 3}, 3},
        {"move past it", [&](TResourceItemStrip& s) { s.Move(3, 4); }, {0, 1, 2, 4, 3}, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TResourceItemStrip strip;
        strip.SetItems({item(0), item(1), item(2), item(3), item(4)});
        strip.SetCurrentRow(2);
        c.Change(strip);
        ASSERT_EQ(strip.Count(), int(c.Rows.size()));
        for (int row = 0; row < strip.Count(); ++row) {
            EXPECT_EQ(strip.Item(row), item(c.Rows[size_t(row)])) << row;
            EXPECT_EQ(strip.RowOfItem(item(c.Rows[size_t(row)])), row);
            EXPECT_EQ(strip.RowCaption(row).section(QLatin1Char('\n'), 0, 0), QStringLiteral("Frame #%1").arg(row));
        }
        EXPECT_EQ(strip.CurrentRow(), c.Current);
    }
}
