/*
 * Checks the toolbar resource view against a toolbar item and a bitmap item of the same name held
 * in one module. Toolbar data is a row of 16-bit words: a leading 1, the button width and height,
 * the entry count, then one ID per entry, where 0 gives a separator. Bitmaps are painted strips
 * whose cells each have one colour. Each view is shown so that real geometry, tooltips and icons
 * can be read back. The fixture registers the view in SetUp and finalizes the registrations in
 * TearDown, so every test starts from a fresh view database.
 */
#include "../model/TestKinds.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemToolbar.h"
#include "model/koResourcesModule.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "views/koResourceViewToolbar.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
const QRgb Grey = qRgb(0xC0, 0xC0, 0xC0); // the key: the strip's bottom-left pixel
// Cells cycle through these four colours, none of which equals Grey.
const QRgb Colours[] = {qRgb(0xF0, 0x20, 0x20), qRgb(0x20, 0xA0, 0x20), qRgb(0x20, 0x20, 0xF0), qRgb(0xF0, 0xF0, 0x20)};

// Each value goes through TMemoryStream::WriteWord, so the bytes come out in the stream's own word
// order, the same order the toolbar loader reads them in.
QByteArray Words(std::initializer_list<uint16_t> words)
{
    TMemoryStream s;
    for (uint16_t w : words) s.WriteWord(w);
    return s.ToByteArray();
}

// A strip of Width x Height at 24 bits: the column x is Colours[x / CellWidth], its bottom-left pixel Grey.
TBitmap Strip(int Width, int Height, int CellWidth)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y) image.setPixel(x, y, Colours[(x / std::max(CellWidth, 1)) % 4]);
    // Drawn after the fill, so only cell 0 carries the key pixel; every other cell has no grey
    // pixel and stays fully opaque.
    image.setPixel(0, Height - 1, Grey);
    return TBitmap::FromQImage(image);
}

// The buttons and separators of the toolbar, in toolbar order.
QList<QWidget*> Entries(const TToolbarResourceItemView& View)
{
    // The child list does not follow layout order, so entries are sorted by row and then by x;
    // stable_sort keeps the child order for widgets at the same spot.
    QList<QWidget*> entries = View.ToolBar1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::stable_sort(entries.begin(), entries.end(), [](QWidget* a, QWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return entries;
}

class ToolbarView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registers the view class for this test; TearDown undoes it along with the general view
        // registrations.
        koResourceViewToolbar_Initialize();
        Module.SetDeferDefaultSymbols(true);
        // Ordinal 7 is shared with every bitmap AddBitmap creates, which is how the view pairs the
        // toolbar with its image strip.
        Toolbar = new TToolbarResourceItem(TResourceIdent::FromOrdinal(7));
        Module.Items()->Add(Toolbar);
    }
    void TearDown() override
    {
        koResourceViewToolbar_Finalize();
        koResourceView_Finalize();
    }
    void LoadToolbar(const QByteArray& Bytes)
    {
        TBytesStream data(Bytes);
        Toolbar->LoadFromStream(data, data.Size());
    }
    // The language argument lets a test give the bitmap a language other than the toolbar's.
    void AddBitmap(const TBitmap& Bitmap, uint16_t Language = 0x0409)
    {
        auto* item = new TBitmapResourceItem(TResourceIdent::FromOrdinal(7));
        item->SetLanguage(Language);
        item->SetBitmap(Bitmap);
        Module.Items()->Add(item);
    }
    std::unique_ptr<TToolbarResourceItemView> Show(int Width = 400)
    {
        auto view = std::make_unique<TToolbarResourceItemView>();
        view->SetResourceItem(Toolbar);
        view->resize(Width, 200);
        // GetControl builds the widgets and show() lays them out; the exposure wait makes the
        // geometry read afterwards final.
        view->GetControl();
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
    TResourceModule Module;
    // Points into Module's item list; a test that clears the list must create and add a new
    // toolbar.
    TToolbarResourceItem* Toolbar = nullptr;
};
} // namespace

TEST_F(ToolbarView, ButtonsTakeTheirImagesFromTheBitmapOfTheSameName)
{
    // Three 16-by-15 buttons with IDs 1000-1002, and a separator after the first.
    LoadToolbar(Words({1, 16, 15, 4, 1000, 0, 1001, 1002}));
    AddBitmap(Strip(48, 15, 16), 0x0407); // another language than the toolbar's
    auto view = Show();
    EXPECT_EQ(view->GetCaption(), "Toolbar");
    EXPECT_FALSE(view->PanelError->isVisible());
    // The 48-pixel strip cut into 16-pixel cells gives three images; the separator takes none.
    EXPECT_EQ(view->ImageList1->Count(), 3);

    const QList<QWidget*> entries = Entries(*view);
    ASSERT_EQ(entries.size(), 4);
    const char* hints[] = {"Button #1 (1000)", "Separator", "Button #2 (1001)", "Button #3 (1002)"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(entries[i]->toolTip(), hints[i]) << i;
    // Separators are 8 pixels wide, and each entry starts exactly where the previous one ends, so
    // the bar leaves no gaps.
    EXPECT_EQ(entries[1]->width(), 8);
    EXPECT_EQ(entries[0]->y(), entries[3]->y()) << "one row";
    for (int i = 1; i < 4; ++i) EXPECT_EQ(entries[i]->x(), entries[i - 1]->x() + entries[i - 1]->width()) << i;

    // Button n shows cell n of the strip; the key colour is transparent.
    const int cells[] = {0, -1, 1, 2};
    // Index 1 is the separator, so cells[1] = -1 is never read.
    for (int i : {0, 2, 3}) {
        auto* button = qobject_cast<QToolButton*>(entries[i]);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->iconSize(), QSize(16, 15));
        const QImage icon = button->icon().pixmap(QSize(16, 15)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(icon.size(), QSize(16, 15)) << i;
        EXPECT_EQ(icon.pixel(8, 7), Colours[cells[i]]) << i;
        // The bottom-left pixel (0,14) is Grey only in cell 0, so only button #1 shows it as
        // transparent.
        EXPECT_EQ(qAlpha(icon.pixel(0, 14)), i == 0 ? 0 : 255) << i;
    }
    // The bitmap strip shows through the first button's own pixels.
    const QImage shown = entries[2]->grab().toImage();
    const QPoint centre = shown.rect().center();
    // Button #2 maps to cell 1, so its centre shows Colours[1].
    EXPECT_EQ(shown.pixel(centre), Colours[1]);
}

TEST_F(ToolbarView, ProblemsShowInTheStripAndTheButtonsStillCome)
{
    const QString notFound = "Bitmap resource not found!\nA toolbar resource requires a bitmap resource with the same ID as the toolbar.";
    const QString mismatch = "Bitmap dimensions does not match toolbar dimensions!";
    struct Case {
        const char* name;
        uint16_t width, height;
        QSize bitmap; // empty: no bitmap
        QString error;
        int images;
    } cases[] = {
        {"strip of three", 16, 15, {48, 15}, {}, 3},
        {"two rows of three", 16, 15, {48, 30}, {}, 3},
        {"width not a multiple", 16, 15, {50, 15}, mismatch, 3},
        {"height not a multiple", 16, 15, {48, 20}, mismatch, 3},
        {"button wider than the bitmap", 64, 15, {48, 15}, mismatch, 0},
        {"no button size", 0, 0, {48, 15}, mismatch, 0},
        {"button far taller than the bitmap", 16, 60000, {48, 15}, mismatch, 3},
        {"no bitmap", 16, 15, {}, notFound, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty module with a newly made toolbar.
        Module.Items()->Clear();
        Toolbar = new TToolbarResourceItem(TResourceIdent::FromOrdinal(7));
        Module.Items()->Add(Toolbar);
        // Button 1, a separator and button 2, so entries[2] is always the second button.
        LoadToolbar(Words({1, c.width, c.height, 3, 1, 0, 2}));
        // The strip's cells are c.width wide, so a 64-pixel button against a 48-pixel strip leaves
        // no whole cell.
        if (!c.bitmap.isEmpty()) AddBitmap(Strip(c.bitmap.width(), c.bitmap.height(), c.width));
        auto view = Show();
        EXPECT_EQ(view->PanelError->isVisible(), !c.error.isEmpty());
        if (!c.error.isEmpty()) {
            EXPECT_EQ(view->LabelError->text(), c.error);
        }
        // A mismatch still yields images when whole cells fit: 50 / 16 gives 3, while 48 / 64 and
        // a zero button size give none.
        EXPECT_EQ(view->ImageList1->Count(), c.images);
        const QList<QWidget*> entries = Entries(*view);
        ASSERT_EQ(entries.size(), 3);
        auto* second = qobject_cast<QToolButton*>(entries[2]);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->toolTip(), "Button #2 (2)");
        // Button #2 uses image 1, so it lacks an icon whenever fewer than two images exist.
        EXPECT_EQ(second->icon().isNull(), c.images < 2);
    }

    // Data under the bitmap's name that is no bitmap.
    Module.Items()->Clear();
    Toolbar = new TToolbarResourceItem(TResourceIdent::FromOrdinal(7));
    Module.Items()->Add(Toolbar);
    LoadToolbar(Words({1, 16, 15, 1, 1}));
    // A raw item of bitmap type under the toolbar's name, whose bytes do not parse as a bitmap.
    auto* junk = new TTestItem(TResourceIdent::FromOrdinal(RT_BITMAP), TResourceIdent::FromOrdinal(7));
    junk->Data = QByteArray("not a bitmap");
    Module.Items()->Add(junk);
    auto view = Show();
    EXPECT_TRUE(view->PanelError->isVisible());
    EXPECT_EQ(view->LabelError->text(), "Invalid bitmap resource!");
    // The toolbar's single button is still laid out despite the error.
    EXPECT_EQ(Entries(*view).size(), 1);
}

TEST_F(ToolbarView, NarrowPaneWrapsTheButtonsAndAChangeRebuildsThem)
{
    LoadToolbar(Words({1, 16, 15, 6, 1, 2, 3, 4, 5, 6}));
    AddBitmap(Strip(96, 15, 16));
    // The 80-pixel pane is too narrow for six buttons in one row, so they must wrap.
    auto view = Show(80);
    QList<QWidget*> entries = Entries(*view);
    ASSERT_EQ(entries.size(), 6);
    const auto secondRow = std::find_if(entries.begin(), entries.end(),
                                        [&](QWidget* entry) { return entry->y() > entries.first()->y(); });
    ASSERT_NE(secondRow, entries.end()) << "wrapped onto a second row";
    EXPECT_EQ((*secondRow)->x(), entries.first()->x()) << "which starts at the left edge";
    // The second row begins directly below the first, one entry height down.
    EXPECT_EQ((*secondRow)->y(), entries.first()->y() + entries.first()->height()) << "under the first";
    for (QWidget* entry : entries) EXPECT_LE(entry->geometry().right(), view->ToolBar1->width()) << "inside the bar";

    view->resize(600, 200);
    // Layout follows the resize asynchronously, so the test waits until the bar has grown past 500
    // pixels.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->ToolBar1->width() > 500; }));
    entries = Entries(*view);
    EXPECT_EQ(entries.last()->y(), entries.first()->y()) << "one row again";

    // Deleting a button rebuilds the bar with no explicit refresh, leaving five buttons with
    // button 5 last.
    Toolbar->Buttons()->Delete(5);
    entries = Entries(*view);
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries.last()->toolTip(), "Button #5 (5)");
}

TEST_F(ToolbarView, FactoryTakesToolbarItemsOnly)
{
    // Same resource type and well-formed toolbar words, but a plain test item rather than a
    // TToolbarResourceItem.
    TTestItem other(TResourceIdent::FromOrdinal(RT_TOOLBAR), TResourceIdent("X"));
    other.Data = Words({1, 16, 15, 0});
    EXPECT_EQ(ResourceItemViewDatabase()->Find(Toolbar), TToolbarResourceItemViewFactory::ClassInfo());
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&other), nullptr) << "raw data of the toolbar type is no toolbar";
}
