#include "../model/TestKinds.h"
#include "../platform/GifTestSupport.h"
#include "fixtures/PoolHeld.h"
#include "kinds/koResourceItemGIF.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemImage.h"
#include "model/PictureBudget.h"
#include "model/koResourcesModule.h"
#include "platform/BinaryReader.h"
#include "platform/Bitmap.h"
#include "platform/Icon.h"
#include "platform/JpegImage.h"
#include "platform/PictureWorkers.h"
#include "platform/PngImage.h"
#include "platform/WineModules.h"
#include "shell/koAtelierFrameButtons.h"
#include "views/koResourceViewCompressedBitmap.h"
#include "views/koResourceViewGraphics.h"

#include <QAction>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QGuiApplication>
#include <QScreen>
#include <QSemaphore>
#include <QThreadPool>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace {
// A picture format of the tests: "TIMG", width and height (16 bits each), then ARGB pixels (32 bits).
class TTestImage : public TGraphic {
public:
    static const char* StaticClassName() { return "TTestImage"; }
    const char* ClassName() const override { return StaticClassName(); }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TTestImage>(*this); }
    bool Empty() const override { return FImage.isNull(); }
    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    void LoadFromStream(TStream& Stream) override
    {
        const QByteArray bytes = Stream.ReadBytes(Stream.Size() - Stream.Position());
        const TBinaryReader reader(bytes);
        const int w = reader.U16(4, "test image header"), h = reader.U16(6, "test image header");
        QImage image(w, h, QImage::Format_ARGB32);
        for (int i = 0; i < w * h; ++i) image.setPixel(i % w, i / w, reader.U32(8 + 4 * i, "test image pixels"));
        FImage = image;
    }
    void SaveToStream(TStream& Stream) const override { Stream.WriteBytes(Encode(FImage)); }
    QImage ToQImage() const override { return FImage; }

    static QByteArray Encode(const QImage& Image)
    {
        QByteArray bytes("TIMG");
        auto put = [&](uint32_t v, int n) {
            for (int i = 0; i < n; ++i) bytes.append(char((v >> (8 * i)) & 0xFF));
        };
        put(Image.width(), 2);
        put(Image.height(), 2);
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x) put(Image.pixel(x, y), 4);
        return bytes;
    }

private:
    QImage FImage;
};

// Fails to draw, as a damaged picture would.
class TBrokenImage : public TTestImage {
public:
    static const char* StaticClassName() { return "TBrokenImage"; }
    const char* ClassName() const override { return StaticClassName(); }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBrokenImage>(*this); }
    QImage ToQImage() const override { throw EInvalidGraphic(QStringLiteral("Picture cannot be drawn")); }
};

// Asymmetric colours, so that a swap of red and blue shows.
const QRgb Rust = qRgb(0xF0, 0x80, 0x10);
const QRgb Sea = qRgb(0x10, 0x80, 0xF0);
const QRgb Clear = qRgba(0x10, 0x20, 0x30, 0);

QImage Picture3x2()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    const QRgb pixels[] = {Rust, Sea, Rust, Sea, Clear, Sea};
    for (int i = 0; i < 6; ++i) image.setPixel(i % 3, i / 3, pixels[i]);
    return image;
}

const QRgb Key = qRgb(0x20, 0xC0, 0x60);

// A picture kind whose transparency is a key colour: clNone keys the bottom-left pixel's colour.
class TKeyedPictureItem : public TBasicGraphicResourceItem, public IGraphicTransparentResourceItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TKeyedPictureItem, TBasicGraphicResourceItem)

public:
    TKeyedPictureItem(const TBitmap& Bitmap, TColor KeyColor, const TResourceIdent& Type = TResourceIdent("KEYED"),
                      const QByteArray& Data = {})
        : TBasicGraphicResourceItem(Type, TResourceIdent("K")), FBitmap(Bitmap), FKey(KeyColor), FData(Data)
    {
    }
    static TResourceItemCapabilities Capabilities() { return {rcWrite}; }
    static QString ResourceTypeName() { return QStringLiteral("Keyed picture"); }
    void LoadFromStream(TStream&, int64_t) override {}
    void SaveToStream(TStream& Stream) override { Stream.WriteBytes(FData); }
    TResourceItemTransparencyMethod GetTransparencyMethod() override { return rtmChromaKey; }
    TColor GetTransparentColor() override { return FKey; }
    bool GetSupportsInverseMask() override { return false; }
    void GetBitmaps(std::unique_ptr<TBitmap>& Bitmap, std::unique_ptr<TBitmap>&, std::unique_ptr<TBitmap>&) override
    {
        Bitmap = std::make_unique<TBitmap>(FBitmap);
    }
    void SetBitmaps(const TBitmap&, const TBitmap*, const TBitmap*) override {}

protected:
    int GetHeight() const override { return FBitmap.Height(); }
    int GetWidth() const override { return FBitmap.Width(); }

private:
    TBitmap FBitmap;
    TColor FKey;
    QByteArray FData;
};

// A picture with a hot spot, as cursor images have.
class THotspotPictureItem : public TKeyedPictureItem, public IGraphicHotspotResourceItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(THotspotPictureItem, TKeyedPictureItem)

public:
    using TKeyedPictureItem::TKeyedPictureItem;
    void GetHotspot(QPoint& Hotspot) override { Hotspot = {}; }
    void SetHotspot(const QPoint&) override {}
};

// 24 bits: Rust Sea Key / Key Rust Sea.
TBitmap KeyedBitmap()
{
    TBitmap bitmap(3, 2, pf24bit);
    const QRgb pixels[] = {Rust, Sea, Key, Key, Rust, Sea};
    for (int i = 0; i < 6; ++i) bitmap.SetPixel(i % 3, i / 3, QRgbToColor(pixels[i]));
    return bitmap;
}

// A packed DIB (RT_BITMAP data) of 2 x 1 pixels at 24 bits, left pixel Rust, right Sea.
QByteArray Dib2x1()
{
    QByteArray dib;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) dib.append(char((v >> (8 * i)) & 0xFF));
    };
    put(40, 4), put(2, 4), put(1, 4), put(1, 2), put(24, 2), put(0, 4), put(8, 4);
    put(0, 4), put(0, 4), put(0, 4), put(0, 4);
    dib.append(QByteArray::fromHex("1080f0" "f08010" "0000")); // B G R per pixel, row padded to 8 bytes
    return dib;
}

// RT_CURSOR data: the hot spot (1, 0), then a 2 x 2 DIB at 32 bits (Rust over Sea) with its AND mask.
QByteArray Cursor2x2()
{
    QByteArray data;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) data.append(char((v >> (8 * i)) & 0xFF));
    };
    put(1, 2), put(0, 2);
    put(40, 4), put(2, 4), put(4, 4), put(1, 2), put(32, 2), put(0, 4), put(0, 4);
    put(0, 4), put(0, 4), put(0, 4), put(0, 4);
    for (QRgb pixel : {Sea, Sea, Rust, Rust}) put(pixel, 4); // rows bottom-up
    put(0, 4), put(0, 4);                                    // AND mask: all visible
    return data;
}

QByteArray PngOf(const QImage& Image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, "PNG");
    return bytes;
}

// An icon image, or a cursor image whose bytes start with HotSpot, holding Png as read.
std::unique_ptr<TCustomIconCursorResourceItem> PngImageItem(bool Cursor, const QByteArray& HotSpot, const QByteArray& Png)
{
    std::unique_ptr<TCustomIconCursorResourceItem> item;
    if (Cursor)
        item = std::make_unique<TCursorResourceItem>();
    else
        item = std::make_unique<TIconResourceItem>();
    TMemoryStream data;
    data.WriteBytes(Cursor ? HotSpot + Png : Png);
    data.SetPosition(0);
    item->LoadFromStream(data, data.Size());
    return item;
}

QByteArray Compress(const QByteArray& Data)
{
    uLongf size = compressBound(uLong(Data.size()));
    QByteArray out(int(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(Data.constData()),
              uLong(Data.size()), Z_BEST_COMPRESSION);
    out.truncate(int(size));
    return out;
}

QByteArray Hex(const char* Text) { return QByteArray::fromHex(Text); }

class GraphicsView : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourceItemImage_Initialize();
        koResourceViewGraphics_Initialize();
        koResourceViewCompressedBitmap_Initialize();
        ImageFormats().Add(GraphicClassOf<TTestImage>(), QByteArray("TIMG"), {});
    }
    void TearDown() override
    {
        koResourceViewCompressedBitmap_Finalize();
        koResourceViewGraphics_Finalize();
        koResourceView_Finalize();
        koResourceItemImage_Finalize();
    }
    // A shown view of the item, the second pane closed.
    static std::unique_ptr<TGraphicResourceItemView> Show(TCustomResourceItem* Item, bool Compressed = false)
    {
        std::unique_ptr<TGraphicResourceItemView> view;
        if (Compressed)
            view = std::make_unique<TCompressedBitmapResourceItemView>();
        else
            view = std::make_unique<TGraphicResourceItemView>();
        view->SetResourceItem(Item);
        view->resize(300, 200);
        view->GetControl();
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
};
} // namespace

TEST(GraphicTargetRect, FitsScalesStretchesAndCentres)
{
    struct Case {
        QSize pane, image;
        bool stretch, primary;
        QRect expected;
    } cases[] = {
        {{300, 200}, {16, 16}, false, true, {142, 92, 16, 16}},   // fits: own size, centred
        {{300, 200}, {16, 16}, false, false, {50, 0, 200, 200}},  // second pane: the shorter side
        {{300, 200}, {16, 16}, true, true, {0, 0, 300, 200}},
        {{300, 200}, {16, 16}, true, false, {0, 0, 300, 200}},
        {{320, 320}, {640, 480}, false, true, {0, 40, 320, 240}}, // too large: scaled down
        {{300, 50}, {400, 100}, false, false, {50, 0, 200, 50}},  // wide, limited by the height
        {{50, 300}, {100, 400}, false, false, {0, 50, 50, 200}},  // tall, limited by the width
        {{100, 100}, {3, 2}, false, false, {0, 17, 100, 66}},     // sizes truncated
        {{300, 200}, {0, 16}, false, false, {150, 92, 0, 16}},    // no width: own size
        {{300, 200}, {400, 0}, false, true, {-50, 100, 400, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GraphicTargetRect(c.pane, c.image, c.stretch, c.primary), c.expected)
            << c.image.width() << "x" << c.image.height() << " in " << c.pane.width() << "x" << c.pane.height()
            << (c.primary ? " primary" : " secondary") << (c.stretch ? " stretched" : "");
}

TEST_F(GraphicsView, CompressedViewTakesRCDataWithAZlibHeader)
{
    struct Case {
        const char* name;
        uint16_t type;
        QByteArray data;
        int64_t position;
        bool expected;
    } cases[] = {
        {"78 9C", RT_RCDATA, Hex("789c0300000000"), 0, true},
        {"78 DA, read from the position", RT_RCDATA, Hex("000078da0300000000"), 2, true},
        {"78 9D: bad check bits", RT_RCDATA, Hex("789d0300000000"), 0, false},
        {"6 bytes", RT_RCDATA, Hex("789c03000000"), 0, false},
        {"6 bytes after the position", RT_RCDATA, Hex("00789c03000000"), 1, false},
        {"CM 7", RT_RCDATA, Hex("77090300000000"), 0, false},
        {"CINFO 8", RT_RCDATA, Hex("881c0300000000"), 0, false},
        {"CINFO 0", RT_RCDATA, Hex("081d0300000000"), 0, true},
        {"not RCDATA", RT_BITMAP, Hex("789c0300000000"), 0, false},
    };
    TResourceItemViewFactoryClass factory = TCompressedBitmapResourceItemViewFactory::ClassInfo();
    for (const Case& c : cases) {
        TBytesStream data(c.data);
        data.SetPosition(c.position);
        EXPECT_EQ(factory->Handles(TResourceIdent::FromOrdinal(c.type), TResourceIdent("X"), &data), c.expected)
            << c.name;
        EXPECT_EQ(data.Position(), c.position) << c.name << ": later factories look at the same bytes";
    }
}

TEST_F(GraphicsView, FactoriesAndCaptions)
{
    const QByteArray picture = TTestImage::Encode(Picture3x2());
    TTestItem plain(TResourceIdent("PICTURE"), TResourceIdent("P"));
    plain.Data = picture;
    TTestItem compressed(TResourceIdent("C"));
    compressed.Data = Compress(picture);
    TTestItem unknown(TResourceIdent("PICTURE"), TResourceIdent("U"));
    unknown.Data = QByteArray("not a picture");
    TTestItem empty(TResourceIdent("PICTURE"), TResourceIdent("E"));

    EXPECT_EQ(ResourceItemViewDatabase()->Find(&plain), TGraphicResourceItemViewFactory::ClassInfo());
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&compressed), TCompressedBitmapResourceItemViewFactory::ClassInfo());
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&unknown), nullptr);
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&empty), nullptr);
    TBytesStream none(QByteArray{});
    EXPECT_TRUE(TGraphicResourceItemViewFactory::ClassInfo()->Handles(TResourceIdent::FromOrdinal(RT_CURSOR),
                                                                        TResourceIdent("X"), &none))
        << "cursors, icons and bitmaps whatever their data";

    struct Case {
        TCustomResourceItem* item;
        bool compressed;
        const char* caption;
        bool hasImage;
    } cases[] = {
        {&plain, false, "Test", true},
        {&compressed, true, "Compressed Test", true},
        {&unknown, false, "Image", false},
        {&unknown, true, "Compressed Image", false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TGraphicResourceItemView> view;
        if (c.compressed)
            view = std::make_unique<TCompressedBitmapResourceItemView>();
        else
            view = std::make_unique<TGraphicResourceItemView>();
        view->SetResourceItem(c.item);
        if (c.compressed && c.item == &unknown) {
            EXPECT_THROW(view->GetControl(), EZDecompressionError) << "data that does not inflate";
            continue;
        }
        QSize size;
        EXPECT_EQ(view->GetImageSize(size), c.hasImage) << c.caption;
        EXPECT_EQ(size, c.hasImage ? QSize(3, 2) : QSize(0, 0)) << c.caption;
        EXPECT_EQ(view->GetCaption(), c.caption);
    }
}

TEST_F(GraphicsView, ShowsThePicturesPixels)
{
    TTestItem item(TResourceIdent("PICTURE"), TResourceIdent("P"));
    item.Data = TTestImage::Encode(Picture3x2());
    auto view = Show(&item);
    const QSize pane = view->PaintBoxPrimary->size();
    const QRect at = GraphicTargetRect(pane, {3, 2}, false, true);
    ASSERT_EQ(at.size(), QSize(3, 2)) << "a small picture keeps its size";

    const QImage shown = view->PaintBoxPrimary->grab().toImage();
    EXPECT_EQ(shown.pixel(at.left(), at.top()), Rust);
    EXPECT_EQ(shown.pixel(at.left() + 1, at.top()), Sea);
    EXPECT_EQ(shown.pixel(at.left() + 1, at.top() + 1), qRgb(0xFF, 0xFF, 0xFF)) << "transparent on white";
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0xFF, 0xFF, 0xFF));

    view->ActionView1Stretch->setChecked(true);
    const QImage stretched = view->PaintBoxPrimary->grab().toImage();
    EXPECT_EQ(stretched.pixel(0, 0), Rust);
    EXPECT_EQ(stretched.pixel(pane.width() - 1, pane.height() - 1), Sea);

    // Thumbnails: the whole rectangle, nothing painted around.
    QImage thumb(6, 4, QImage::Format_ARGB32);
    thumb.fill(qRgb(0, 0, 0));
    {
        QPainter canvas(&thumb);
        view->Draw(canvas, QRect(0, 0, 6, 4));
    }
    EXPECT_EQ(thumb.pixel(1, 1), Rust);
    EXPECT_EQ(thumb.pixel(2, 0), Sea);
    EXPECT_EQ(thumb.pixel(2, 2), qRgb(0, 0, 0)) << "a transparent pixel leaves the canvas";
}

TEST_F(GraphicsView, IconsShowWithTheirTransparency)
{
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Rust);
    picture.setPixel(0, 0, Clear);
    TIcon icon;
    icon.SetImage(picture);
    TGraphicResourceItemView view;
    view.resize(300, 200);
    view.show();
    view.SetImage(&icon);
    QSize size;
    ASSERT_TRUE(view.GetImageSize(size));
    EXPECT_EQ(size, QSize(16, 16));

    const QImage shown = view.PaintBoxPrimary->grab().toImage();
    const QRect at = GraphicTargetRect(view.PaintBoxPrimary->size(), size, false, true);
    EXPECT_EQ(shown.pixel(at.topLeft()), qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(shown.pixel(at.topLeft() + QPoint(1, 0)), Rust);
    EXPECT_EQ(shown.pixel(at.bottomRight()), Rust);
    EXPECT_EQ(shown.pixel(at.bottomRight() + QPoint(1, 1)), qRgb(0xFF, 0xFF, 0xFF)) << "drawn at its own size";
}

TEST_F(GraphicsView, CompressedPictureIsInflatedBeforeItIsShown)
{
    TTestItem item(TResourceIdent("C"));
    item.Data = Compress(TTestImage::Encode(Picture3x2()));
    auto view = Show(&item, true);
    view->ActionView1Stretch->setChecked(true);
    const QImage shown = view->PaintBoxPrimary->grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0), Rust);
    EXPECT_EQ(shown.pixel(shown.width() - 1, 0), Rust);

    // A change to data that does not inflate: the message in the strip, the change kept.
    const QByteArray bad = Hex("789c0300ffff0000");
    item.SetData(bad);
    EXPECT_EQ(item.Data, bad);
    EXPECT_TRUE(view->PanelError->isVisible());
    EXPECT_FALSE(view->LabelError->text().isEmpty());
    QSize size;
    EXPECT_FALSE(view->GetImageSize(size));

    TTestItem cut(TResourceIdent("C"));
    cut.Data = item.Data.left(10);
    TCompressedBitmapResourceItemView truncated;
    truncated.SetResourceItem(&cut);
    EXPECT_THROW(truncated.GetControl(), EZDecompressionError) << "a stream that ends early";
}

TEST(ZlibData, InflatesUpToTheLimitAndNoFurther)
{
    const QByteArray zeros(300000, '\0');
    TBytesStream source(Compress(zeros));
    TMemoryStream inflated;
    ZDecompressStream(source, inflated, zeros.size());
    EXPECT_EQ(inflated.ToByteArray(), zeros);
    TBytesStream again(Compress(zeros));
    TMemoryStream capped;
    EXPECT_THROW(ZDecompressStream(again, capped, zeros.size() - 1), EZDecompressionError);
    EXPECT_LT(capped.Size(), zeros.size());
}

TEST_F(GraphicsView, UndecodablePictureShowsTheMessage)
{
    // Recognised by its signature, too short to decode.
    TTestItem item(TResourceIdent("PICTURE"), TResourceIdent("P"));
    item.Data = QByteArray("TIMG\x02\x00\x02\x00", 8);
    QString expected;
    try {
        TTestImage probe;
        TBytesStream data(item.Data);
        probe.LoadFromStream(data);
    } catch (const Exception& error) {
        expected = error.Message();
    }
    ASSERT_FALSE(expected.isEmpty());

    auto view = Show(&item);
    EXPECT_TRUE(view->PanelError->isVisible());
    EXPECT_EQ(view->LabelError->text(), expected);
    EXPECT_EQ(view->GetCaption(), "Image");
    const QImage shown = view->PaintBoxPrimary->grab().toImage();
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), qRgb(0xFF, 0xFF, 0xFF));
}

TEST_F(GraphicsView, PaintErrorShowsInTheStripUntilReloaded)
{
    TTestItem item(TResourceIdent("PICTURE"), TResourceIdent("P"));
    item.Data = TTestImage::Encode(Picture3x2());
    auto view = Show(&item);
    EXPECT_FALSE(view->PanelError->isVisible());
    const TBrokenImage broken;
    view->SetImage(&broken);
    view->PaintBoxPrimary->repaint();
    QTest::qWait(0);
    EXPECT_TRUE(view->PanelError->isVisible());
    EXPECT_FALSE(view->PaintBoxPrimary->isVisible());
    EXPECT_EQ(view->LabelError->text(), "Picture cannot be drawn");

    item.SetData(TTestImage::Encode(Picture3x2()));
    EXPECT_FALSE(view->PanelError->isVisible());
    EXPECT_TRUE(view->PaintBoxPrimary->isVisible());
}

TEST_F(GraphicsView, SplittersOpenAndCloseTheSecondPane)
{
    TTestItem item(TResourceIdent("PICTURE"), TResourceIdent("P"));
    item.Data = TTestImage::Encode(Picture3x2());
    auto view = Show(&item);
    EXPECT_EQ(view->SecondaryView(), svNone);
    EXPECT_EQ(view->PanelRight->width(), 1);
    EXPECT_EQ(view->PanelBottom->height(), 1);

    // Drags a splitter's handle by Delta pixels along its axis.
    auto drag = [](QSplitter* splitter, int delta) {
        QSplitterHandle* handle = splitter->handle(1);
        const QPoint from = handle->rect().center();
        const QPoint by = splitter->orientation() == Qt::Horizontal ? QPoint(delta, 0) : QPoint(0, delta);
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from + by);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from + by);
    };
    drag(view->SplitterVertical, -40);
    EXPECT_EQ(view->SecondaryView(), svNone) << "under 50 pixels";
    EXPECT_EQ(view->PanelRight->width(), 1);

    drag(view->SplitterVertical, -100);
    EXPECT_EQ(view->SecondaryView(), svRight);
    EXPECT_GE(view->PanelRight->width(), 50);
    EXPECT_EQ(view->PaintBoxSecondary->parentWidget(), view->PanelRight);

    drag(view->SplitterHorizontal, -80);
    EXPECT_EQ(view->SecondaryView(), svRight) << "the bottom pane stays shut while the right one is open";
    EXPECT_EQ(view->PanelBottom->height(), 1);

    drag(view->SplitterVertical, view->PanelRight->width() - 20);
    EXPECT_EQ(view->SecondaryView(), svNone);
    EXPECT_EQ(view->PanelRight->width(), 1);

    drag(view->SplitterHorizontal, -80);
    EXPECT_EQ(view->SecondaryView(), svBottom);
    EXPECT_EQ(view->PaintBoxSecondary->parentWidget(), view->PanelBottom);
    drag(view->SplitterVertical, -100);
    EXPECT_EQ(view->SecondaryView(), svBottom);
    EXPECT_EQ(view->PanelRight->width(), 1) << "the right pane stays shut while the bottom one is open";

    // The second pane scales the picture to its shorter side.
    const QImage shown = view->PaintBoxSecondary->grab().toImage();
    const QRect at = GraphicTargetRect(view->PaintBoxSecondary->size(), {3, 2}, false, false);
    EXPECT_GT(at.width(), 3);
    EXPECT_EQ(shown.pixel(at.left(), at.top()), Rust);
    EXPECT_EQ(shown.pixel(at.right(), at.bottom()), Sea);
}

TEST_F(GraphicsView, KeyColourIsTransparentWhileTheSwitchIsOn)
{
    const QRgb white = qRgb(0xFF, 0xFF, 0xFF);
    struct Case {
        const char* name;
        TColor key;
        QPoint hidden, kept;
    } cases[] = {
        {"the bottom-left pixel's colour", clNone, {2, 0}, {1, 0}},
        {"a colour of its own", QRgbToColor(Sea), {1, 0}, {2, 0}},
    };
    for (const Case& c : cases) {
        TKeyedPictureItem item(KeyedBitmap(), c.key);
        auto view = Show(&item);
        view->ActionView1Stretch->setChecked(true);
        EXPECT_TRUE(view->ActionView1Transparent->isChecked()) << c.name;
        EXPECT_TRUE(view->ActionView2Transparent->isChecked()) << c.name;
        EXPECT_EQ(view->GetCaption(), "Keyed picture");
        // Pane pixel of picture pixel (x, y) when stretched.
        auto at = [&](const QImage& shown, QPoint p) {
            return shown.pixel(p.x() * shown.width() / 3 + 1, p.y() * shown.height() / 2 + 1);
        };
        QImage shown = view->PaintBoxPrimary->grab().toImage();
        EXPECT_EQ(at(shown, c.hidden), white) << c.name;
        EXPECT_EQ(at(shown, c.kept), c.key == clNone ? Sea : Key) << c.name;
        EXPECT_EQ(at(shown, {0, 0}), Rust) << c.name;

        view->ActionView1Transparent->setChecked(false);
        shown = view->PaintBoxPrimary->grab().toImage();
        EXPECT_EQ(at(shown, {2, 0}), Key) << c.name << ": opaque";
        EXPECT_EQ(at(shown, {1, 0}), Sea) << c.name << ": opaque";
    }
}

TEST_F(GraphicsView, BitmapsShowTheirPixelsAndAlpha)
{
    // A 32-bit bitmap keeps its alpha whatever the switch says.
    TBitmapResourceItem item(TResourceIdent("B"));
    item.SetBitmap(TBitmap::FromQImage(Picture3x2()));
    auto view = Show(&item);
    EXPECT_EQ(view->GetCaption(), "Bitmap");
    EXPECT_FALSE(view->ActionView1Transparent->isChecked());
    view->ActionView1Stretch->setChecked(true);
    for (bool transparent : {false, true}) {
        view->ActionView1Transparent->setChecked(transparent);
        const QImage shown = view->PaintBoxPrimary->grab().toImage();
        EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() - 2), qRgb(0xFF, 0xFF, 0xFF)) << transparent;
        EXPECT_EQ(shown.pixel(1, 1), Rust) << transparent;
        EXPECT_EQ(shown.pixel(shown.width() - 2, shown.height() - 2), Sea) << transparent;
    }

    // Raw RT_BITMAP data of a kind that does not decode it.
    TTestItem raw(TResourceIdent::FromOrdinal(RT_BITMAP), TResourceIdent("R"));
    raw.Data = Dib2x1();
    auto rawView = Show(&raw);
    EXPECT_EQ(rawView->GetCaption(), "Bitmap");
    QSize size;
    EXPECT_TRUE(rawView->GetImageSize(size));
    EXPECT_EQ(size, QSize(2, 1));
    rawView->ActionView1Stretch->setChecked(true);
    const QImage shown = rawView->PaintBoxPrimary->grab().toImage();
    EXPECT_EQ(shown.pixel(1, 1), Rust);
    EXPECT_EQ(shown.pixel(shown.width() - 2, 1), Sea);
}

TEST_F(GraphicsView, CompressedPng)
{
    TTestItem item(TResourceIdent("C"));
    item.Data = Compress(PngOf(Picture3x2()));
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&item), TCompressedBitmapResourceItemViewFactory::ClassInfo());
    auto view = Show(&item, true);
    EXPECT_EQ(view->GetCaption(), "Compressed Png");
    view->ActionView1Stretch->setChecked(true);
    const QImage shown = view->PaintBoxPrimary->grab().toImage();
    EXPECT_EQ(shown.pixel(1, 1), Rust);
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() - 2), qRgb(0xFF, 0xFF, 0xFF));
}

TEST_F(GraphicsView, DraggingOverAPictureWithAHotSpotScribblesUntilRelease)
{
    const QRgb white = qRgb(0xFF, 0xFF, 0xFF), black = qRgb(0, 0, 0);
    THotspotPictureItem item(KeyedBitmap(), clNone);
    auto view = Show(&item);
    QWidget* pane = view->PaintBoxPrimary;
    const QPoint from(10, 10), to(30, 10);
    ASSERT_EQ(pane->grab().toImage().pixel(20, 10), white);

    QTest::mousePress(pane, Qt::LeftButton, {}, from);
    EXPECT_EQ(pane->grab().toImage().pixel(from), black) << "the pixel under the mouse inverted";
    QTest::mouseMove(pane, to);
    const QImage scribbled = pane->grab().toImage();
    EXPECT_EQ(scribbled.pixel(20, 10), black) << "a line back to where the mouse was";
    EXPECT_EQ(scribbled.pixel(20, 12), white);
    QTest::mouseRelease(pane, Qt::LeftButton, {}, to);
    EXPECT_EQ(pane->grab().toImage().pixel(20, 10), white) << "wiped on release";

    // Without a hot spot the mouse draws nothing.
    TKeyedPictureItem plain(KeyedBitmap(), clNone);
    auto plainView = Show(&plain);
    QTest::mousePress(plainView->PaintBoxPrimary, Qt::LeftButton, {}, from);
    QTest::mouseMove(plainView->PaintBoxPrimary, to);
    EXPECT_EQ(plainView->PaintBoxPrimary->grab().toImage().pixel(20, 10), white);
    QTest::mouseRelease(plainView->PaintBoxPrimary, Qt::LeftButton, {}, to);
}

TEST_F(GraphicsView, CursorWithoutALiveCursorSaysSo)
{
    TKeyedPictureItem item(KeyedBitmap(), clNone, TResourceIdent::FromOrdinal(RT_CURSOR), QByteArray("no cursor"));
    auto view = Show(&item);
    EXPECT_TRUE(view->PanelError->isVisible());
    EXPECT_EQ(view->LabelError->text(), "Failed to load live cursor preview");
    EXPECT_EQ(view->PanelPrimary->cursor().shape(), Qt::ArrowCursor);
    QSize size;
    EXPECT_TRUE(view->GetImageSize(size)) << "the picture still shows";
}

// A view that only paints a thumbnail (a variant's button) makes no live cursor, which decodes the
// whole cursor again; the view on show makes it.
TEST_F(GraphicsView, LiveCursorIsMadeWhenTheViewIsFirstShown)
{
    TKeyedPictureItem item(KeyedBitmap(), clNone, TResourceIdent::FromOrdinal(RT_CURSOR), QByteArray("no cursor"));
    auto view = std::make_unique<TGraphicResourceItemView>();
    view->SetResourceItem(&item);
    QSize size;
    ASSERT_TRUE(view->GetImageSize(size));
    QImage thumbnail(size, QImage::Format_ARGB32);
    thumbnail.fill(Qt::transparent);
    {
        QPainter canvas(&thumbnail);
        view->Draw(canvas, thumbnail.rect());
    }
    EXPECT_NE(thumbnail.pixel(0, 0), qRgba(0, 0, 0, 0)) << "the thumbnail is painted";
    EXPECT_TRUE(view->PanelError->isHidden()) << "no cursor was tried";
    view->resize(300, 200);
    view->show();
    EXPECT_FALSE(view->PanelError->isHidden());
    EXPECT_EQ(view->LabelError->text(), "Failed to load live cursor preview");
}

TEST_F(GraphicsView, CursorItemBecomesTheMousePointerOverThePanes)
{
    TKeyedPictureItem item(KeyedBitmap(), clNone, TResourceIdent::FromOrdinal(RT_CURSOR), Cursor2x2());
    auto view = Show(&item);
    EXPECT_FALSE(view->PanelError->isVisible());
    for (QWidget* panel : {view->PanelPrimary, view->PanelRight, view->PanelBottom}) {
        const QCursor cursor = panel->cursor();
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.hotSpot(), QPoint(1, 0));
        const QImage image = cursor.pixmap().toImage();
        ASSERT_EQ(image.size(), QSize(2, 2));
        EXPECT_EQ(image.pixel(0, 0), Rust);
        EXPECT_EQ(image.pixel(1, 1), Sea);
    }

    // Raw cursor data shows as a picture only.
    TTestItem raw(TResourceIdent::FromOrdinal(RT_CURSOR), TResourceIdent("R"));
    raw.Data = Cursor2x2();
    auto rawView = Show(&raw);
    EXPECT_EQ(rawView->PanelPrimary->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(rawView->GetCaption(), "Cursor");
    rawView->ActionView1Stretch->setChecked(true);
    const QImage shown = rawView->PaintBoxPrimary->grab().toImage();
    EXPECT_EQ(shown.pixel(1, 1), Rust);
    EXPECT_EQ(shown.pixel(shown.width() - 2, shown.height() - 2), Sea);
}

// RT_ICON data: a 2 x 2 image at 4 bits, its top row a screen-inverting pixel and a transparent one,
// its bottom row Rust.
QByteArray Icon4Bit2x2()
{
    QByteArray data;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) data.append(char((v >> (8 * i)) & 0xFF));
    };
    put(40, 4), put(2, 4), put(4, 4), put(1, 2), put(4, 2), put(0, 4), put(0, 4);
    put(0, 4), put(0, 4), put(16, 4), put(0, 4);
    put(0, 4), put(0x00F08010, 4), put(0x00FFFFFF, 4); // palette B G R 0: black, Rust, white
    for (int i = 3; i < 16; ++i) put(0, 4);
    put(0x11, 4), put(0x20, 4); // rows bottom-up: Rust Rust / white black
    put(0x00, 4), put(0xC0, 4); // AND mask: the top row masked
    return data;
}

TEST_F(GraphicsView, IconImageShowsItsInvertingPixelsInTheirOwnColour)
{
    TIconResourceItem item;
    TMemoryStream data;
    data.WriteBytes(Icon4Bit2x2());
    data.SetPosition(0);
    item.LoadFromStream(data, data.Size());
    auto view = Show(&item);
    EXPECT_TRUE(view->ActionView1Transparent->isChecked());
    QImage thumb(2, 2, QImage::Format_ARGB32);
    thumb.fill(Sea);
    QPainter canvas(&thumb);
    view->Draw(canvas, thumb.rect());
    canvas.end();
    EXPECT_EQ(thumb.pixel(0, 0), qRgb(0xD2, 0xFF, 0xD2)) << "inverting";
    EXPECT_EQ(thumb.pixel(1, 0), Sea) << "transparent";
    EXPECT_EQ(thumb.pixel(0, 1), Rust);
    EXPECT_EQ(thumb.pixel(1, 1), Rust);
}

TEST_F(GraphicsView, CursorImageItemBecomesTheMousePointer)
{
    TCursorResourceItem item;
    TMemoryStream data;
    data.WriteBytes(Cursor2x2());
    data.SetPosition(0);
    item.LoadFromStream(data, data.Size());
    auto view = Show(&item);
    EXPECT_FALSE(view->PanelError->isVisible());
    const QCursor cursor = view->PanelPrimary->cursor();
    ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(1, 0));
    EXPECT_EQ(cursor.pixmap().toImage().pixel(0, 0), Rust);
}

// A PNG icon or cursor image as read shows from its bytes at the size shown: the item decodes nothing, not
// even for its size and depth; a thumbnail (drawn without the view being shown) is decoded at its own size.
TEST_F(GraphicsView, PngImageAsReadShowsWithoutDecodingTheItem)
{
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Rust);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x) picture.setPixel(x, y, Sea);
    picture.setPixel(0, 0, Clear);
    const QByteArray png = PngOf(picture);
    for (const bool cursor : {false, true}) {
        SCOPED_TRACE(cursor ? "cursor" : "icon");
        const std::unique_ptr<TCustomIconCursorResourceItem> item = PngImageItem(cursor, QByteArray::fromHex("03000200"), png);
        EXPECT_EQ(item->Width(), 40);
        EXPECT_EQ(item->ColorDepth(), 32);

        // The button's way: measured and drawn at 8 x 4 without being shown.
        TGraphicResourceItemView thumbnail;
        thumbnail.SetResourceItem(item.get());
        QSize size;
        ASSERT_TRUE(thumbnail.GetImageSize(size));
        EXPECT_EQ(size, QSize(40, 20));
        QImage drawn(8, 4, QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        {
            QPainter canvas(&drawn);
            thumbnail.Draw(canvas, drawn.rect());
        }
        EXPECT_EQ(drawn.pixel(0, 0), Rust);
        EXPECT_EQ(drawn.pixel(7, 3), Sea);

        auto view = Show(item.get());
        EXPECT_FALSE(view->PanelError->isVisible());
        ASSERT_TRUE(view->GetImageSize(size));
        EXPECT_EQ(size, QSize(40, 20));
        const QImage shown = view->PaintBoxPrimary->grab().toImage();
        const QRect at = GraphicTargetRect(view->PaintBoxPrimary->size(), size, false, true);
        EXPECT_EQ(shown.pixel(at.topLeft()), qRgb(0xFF, 0xFF, 0xFF)) << "transparent over white";
        EXPECT_EQ(shown.pixel(at.topLeft() + QPoint(1, 0)), Rust);
        EXPECT_EQ(shown.pixel(at.bottomRight()), Sea);
        EXPECT_EQ(item->DecodeCount(), 0);
    }
}

// A picture of more than 2^20 pixels whose every pixel differs from its neighbours, so that a pixel
// taken from the wrong row or column shows.
QImage BigPatternPicture()
{
    QImage picture(1280, 1024, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) line[x] = qRgb((x * 7 + y) & 0xFF, (y * 5 + x * 3) & 0xFF, (x ^ y) & 0xFF);
    }
    return picture;
}

// The whole picture reduced to Shown by the pixel at the middle of each shown pixel.
QImage ReducedFromWhole(const QImage& Whole, QSize Shown)
{
    QImage reduced(Shown, QImage::Format_ARGB32);
    for (int y = 0; y < Shown.height(); ++y)
        for (int x = 0; x < Shown.width(); ++x)
            reduced.setPixel(x, y, Whole.pixel(int((int64_t(x) * 2 + 1) * Whole.width() / (int64_t(Shown.width()) * 2)),
                                               int((int64_t(y) * 2 + 1) * Whole.height() / (int64_t(Shown.height()) * 2))));
    return reduced;
}

// A big PNG icon or cursor image as read is read by a worker at the size shown: the view measures it from
// its header meanwhile, then holds and paints the whole picture reduced, pixel for pixel; a cursor's live
// cursor comes from that picture, its hot spot scaled. The item decodes nothing, and a view dropped
// while its worker reads goes quietly.
TEST_F(GraphicsView, BigPngImageIsReadOnAWorkerAtTheSizeShown)
{
    const QImage whole = BigPatternPicture();
    const QByteArray png = PngOf(whole);
    for (const bool cursor : {false, true}) {
        SCOPED_TRACE(cursor ? "cursor" : "icon");
        // A cursor's hot spot: (640, 512), the middle.
        const std::unique_ptr<TCustomIconCursorResourceItem> item = PngImageItem(cursor, QByteArray::fromHex("80020002"), png);

        // Until the window's thread takes the worker's result, the view is reading.
        {
            TGraphicResourceItemView dropped;
            dropped.SetResourceItem(item.get());
            dropped.GetControl();
            EXPECT_TRUE(dropped.Reading());
        }
        auto view = std::make_unique<TGraphicResourceItemView>();
        view->SetResourceItem(item.get());
        view->resize(300, 200);
        view->GetControl();
        ASSERT_TRUE(view->Reading());
        // Nothing is decoded on the window's thread meanwhile (not even reduced from the raw bytes, which
        // would also take the whole picture's room from the module's budget).
        EXPECT_EQ(view->Image(), nullptr);
        QSize size;
        ASSERT_TRUE(view->GetImageSize(size));
        EXPECT_EQ(size, QSize(1280, 1024));
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!view->Reading()); }, 30000)) << "still waiting: !view->Reading()";
        EXPECT_FALSE(view->PanelError->isVisible());
        ASSERT_TRUE(view->GetImageSize(size));
        EXPECT_EQ(size, QSize(1280, 1024));
        ASSERT_NE(view->Image(), nullptr);
        const QImage held = view->Image()->ToQImage().convertToFormat(QImage::Format_ARGB32);
        // Views hold at most the screen's sides, and at least 1024.
        const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
        const int side = std::max({1024, screen.width(), screen.height()});
        const QSize shown = ShownWithin(QSize(1280, 1024), QSize(side, side));
        ASSERT_EQ(held.size(), shown);
        EXPECT_EQ(held, ReducedFromWhole(whole, shown));
        // Painted: the picture covers the part of the main pane it is fitted into.
        const QImage painted = view->PaintBoxPrimary->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect at = GraphicTargetRect(view->PaintBoxPrimary->size(), shown, false, true);
        int white = 0, samples = 0;
        for (int y = at.top(); y <= at.bottom(); y += 5)
            for (int x = at.left(); x <= at.right(); x += 5, ++samples) white += painted.pixel(x, y) == qRgb(0xFF, 0xFF, 0xFF);
        EXPECT_GT(samples, 100);
        EXPECT_LT(white, samples / 50);


        if (cursor) {
            const QCursor live = view->PanelPrimary->cursor();
            ASSERT_EQ(live.shape(), Qt::BitmapCursor);
            EXPECT_EQ(live.pixmap().size(), QSize(256, 204));
            EXPECT_EQ(live.hotSpot(), QPoint(128, 102));
        }
        EXPECT_EQ(item->DecodeCount(), 0);
    }
}

// The thumbnail of such a picture: the view hands a job that reads it at the thumbnail's size (the
// whole picture reduced); a list's row shows an empty glyph of the thumbnail's size until the job is
// done, then the picture.
TEST_F(GraphicsView, BigPngThumbnailIsReadOnAWorker)
{
    const QImage whole = BigPatternPicture();
    const QByteArray png = PngOf(whole);
    TIconResourceItem item;
    TMemoryStream data;
    data.WriteBytes(png);
    data.SetPosition(0);
    item.LoadFromStream(data, data.Size());

    TGraphicResourceItemView thumbnail;
    thumbnail.SetResourceItem(&item);
    const auto job = thumbnail.DrawJob(QSize(80, 64));
    ASSERT_TRUE(job);
    const QImage read = job(nullptr);
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), ReducedFromWhole(whole, QSize(80, 64)));
    const std::atomic<bool> stop{true};
    EXPECT_TRUE(job(&stop).isNull()) << "stopped";

    // A small PNG is drawn at once, with no job.
    QImage small(40, 20, QImage::Format_ARGB32);
    small.fill(Rust);
    TIconResourceItem smallItem;
    TMemoryStream smallData;
    smallData.WriteBytes(PngOf(small));
    smallData.SetPosition(0);
    smallItem.LoadFromStream(smallData, smallData.Size());
    TGraphicResourceItemView smallThumbnail;
    smallThumbnail.SetResourceItem(&smallItem);
    EXPECT_FALSE(smallThumbnail.DrawJob(QSize(80, 40)));

    // In a list of variants: the glyph (80 x 64, centred, 2 below the row's top) as painted.
    TResourceVariantStrip list;
    list.resize(200, 300);
    list.SetItems({&item});
    list.show();
    const auto glyphPainted = [&] {
        const QRect row = list.RowRect(0);
        const QImage painted = list.viewport()->grab(row).toImage().convertToFormat(QImage::Format_RGB32);
        return painted.copy((row.width() - 80) / 2, 2, 80, 64);
    };
    const QImage empty = glyphPainted();
    ASSERT_EQ(empty.size(), QSize(80, 64));
    EXPECT_EQ(empty.pixel(0, 0), empty.pixel(40, 32)) << "empty while the worker reads";
    EXPECT_TRUE(list.RowCaption(0).contains(QStringLiteral("1280x1024"))) << list.RowCaption(0).toStdString();
    const QImage expected = ReducedFromWhole(whole, QSize(80, 64)).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(QTest::qWaitFor([&] { return glyphPainted() == expected; }, 30000)) << "the thumbnail never showed";
    EXPECT_EQ(item.DecodeCount(), 0);
}

// A bitmap item larger than the screen shows from its bytes read at the size shown, without the item
// decoding its picture (of 2^20 pixels or more, on a worker: the size comes from the header meanwhile); a
// bitmap file in raw data likewise. Both hold the whole picture reduced.
TEST_F(GraphicsView, BigBitmapIsReadAtTheSizeShown)
{
    QImage picture(2100, 1300, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) line[x] = qRgb((x * 7 + y) & 0xFF, (y * 5 + x * 3) & 0xFF, (x ^ y) & 0xFF);
    }
    const TBitmap whole = TBitmap::FromQImage(picture);
    ASSERT_EQ(whole.PixelFormat(), pf24bit);
    const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
    const int side = std::max({1024, screen.width(), screen.height()});
    const QSize shown = picture.size().scaled(side, side, Qt::KeepAspectRatio);
    QImage expected(shown, QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            expected.setPixel(x, y, picture.pixel(x * 2100 / shown.width(), y * 1300 / shown.height()));

    TBitmapResourceItem item(TResourceIdent("B"));
    TMemoryStream data;
    data.WriteBytes(whole.SaveToDIB());
    data.SetPosition(0);
    item.LoadFromStream(data, data.Size());
    auto view = Show(&item);
    EXPECT_FALSE(view->PanelError->isVisible());
    QSize size;
    ASSERT_TRUE(view->GetImageSize(size));
    EXPECT_EQ(size, QSize(2100, 1300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!view->Reading()); }, 30000)) << "still waiting: !view->Reading()";
    EXPECT_FALSE(view->PanelError->isVisible());
    ASSERT_NE(view->Image(), nullptr);
    EXPECT_EQ(view->Image()->ToQImage().convertToFormat(QImage::Format_RGB32), expected);
    EXPECT_FALSE(item.UndecodedFile().isEmpty()) << "the item decoded its picture";

    TMemoryStream file;
    whole.SaveToStream(file);
    QSize full;
    const QImage raw = ShownRawPicture(file.ToByteArray(), QSize(side, side), &full);
    EXPECT_EQ(full, QSize(2100, 1300));
    EXPECT_EQ(raw.convertToFormat(QImage::Format_RGB32), expected);
}


// An RLE8 bitmap resource (a DIB) of Width x Height: runs of a few lengths per row; Tail ends the runs
// (the end of bitmap, or bytes that damage them).
QByteArray Rle8Dib(int Width, int Height, const QByteArray& Tail = QByteArray::fromHex("0001"))
{
    QByteArray d;
    const auto add32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) d.append(char(v >> (8 * i))); };
    add32(40), add32(uint32_t(Width)), add32(uint32_t(Height));
    d.append(Hex("01000800")), add32(1), add32(0), add32(2835), add32(2835), add32(0), add32(0);
    for (int i = 0; i < 256; ++i) add32(uint32_t(i) | uint32_t((i * 7) & 0xFF) << 8 | uint32_t(255 - i) << 16);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width;) {
            const int n = std::min({255, Width - x, 1 + (x + y * 3) % 50});
            d.append(char(n)), d.append(char(((x / 3) ^ (y / 5)) & 0xFF));
            x += n;
        }
        d.append(Hex("0000"));
    }
    return d + Tail;
}

// The decoder's reading of such a DIB: as a bitmap file.
TBitmap DecodedDib(const QByteArray& Dib)
{
    QByteArray file("BM");
    for (const uint32_t v : {uint32_t(14 + Dib.size()), 0u, uint32_t(14 + 40 + 256 * 4)})
        for (int i = 0; i < 4; ++i) file.append(char(v >> (8 * i)));
    TBitmap bitmap;
    TBytesStream stream(QByteArray(file + Dib));
    bitmap.LoadFromStream(stream);
    return bitmap;
}

// An RLE bitmap item larger than the screen is read on a worker at the size shown: the view measures it
// from its header meanwhile and paints nothing, then holds the whole picture reduced, pixel for pixel;
// the item decodes nothing. Damaged runs show the decoder's own message.
TEST_F(GraphicsView, BigRleBitmapIsReadOnAWorkerAtTheSizeShown)
{
    const int width = 2100, height = 1300;
    const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
    const int side = std::max({1024, screen.width(), screen.height()});
    const QSize shown = QSize(width, height).scaled(side, side, Qt::KeepAspectRatio);
    const QByteArray dib = Rle8Dib(width, height);
    const TBitmap whole = DecodedDib(dib);
    const QImage wholeImage = whole.ToQImage().convertToFormat(QImage::Format_RGB32);
    QImage expected(shown, QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) expected.setPixel(x, y, wholeImage.pixel(x * width / shown.width(), y * height / shown.height()));

    TBitmapResourceItem item(TResourceIdent("B"));
    TMemoryStream data;
    data.WriteBytes(dib);
    data.SetPosition(0);
    item.LoadFromStream(data, data.Size());
    // The picture workers held while the view is looked at: else the reading can end while the window is exposed.
    TPoolHeld workers(PictureWorkers());
    auto view = Show(&item);
    EXPECT_TRUE(view->Reading());
    EXPECT_EQ(view->Image(), nullptr);
    QSize size;
    ASSERT_TRUE(view->GetImageSize(size));
    EXPECT_EQ(size, QSize(width, height));
    workers.Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!view->Reading()); }, 30000)) << "still waiting: !view->Reading()";
    EXPECT_FALSE(view->PanelError->isVisible());
    ASSERT_NE(view->Image(), nullptr);
    EXPECT_EQ(view->Image()->ToQImage().convertToFormat(QImage::Format_RGB32), expected);
    ASSERT_TRUE(view->GetImageSize(size));
    EXPECT_EQ(size, QSize(width, height));
    const QImage painted = view->PaintBoxPrimary->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Painted: the picture (no white in its palette) covers the part of the pane it is fitted into.
    const QRect at = GraphicTargetRect(view->PaintBoxPrimary->size(), shown, false, true);
    int white = 0, samples = 0;
    for (int y = at.top(); y <= at.bottom(); y += 5)
        for (int x = at.left(); x <= at.right(); x += 5, ++samples) white += painted.pixel(x, y) == qRgb(0xFF, 0xFF, 0xFF);
    EXPECT_GT(samples, 100);
    EXPECT_EQ(white, 0);
    EXPECT_FALSE(item.UndecodedFile().isEmpty()) << "the item decoded its picture";

    // Its thumbnail: measured from the header, read by a job at the thumbnail's size.
    TGraphicResourceItemView thumbnail;
    thumbnail.SetResourceItem(&item);
    ASSERT_TRUE(thumbnail.GetImageSize(size));
    EXPECT_EQ(size, QSize(width, height));
    EXPECT_FALSE(thumbnail.Reading());
    const QSize thumb(84, 52);
    const auto job = thumbnail.DrawJob(thumb);
    ASSERT_TRUE(job);
    QImage expectedThumb(thumb, QImage::Format_RGB32);
    for (int y = 0; y < thumb.height(); ++y)
        for (int x = 0; x < thumb.width(); ++x)
            expectedThumb.setPixel(x, y, wholeImage.pixel(x * width / thumb.width(), y * height / thumb.height()));
    EXPECT_EQ(job(nullptr).convertToFormat(QImage::Format_RGB32), expectedThumb);
    EXPECT_FALSE(item.UndecodedFile().isEmpty()) << "the item decoded its picture";

    // A run above the top row.
    const QByteArray damaged = Rle8Dib(width, height, Hex("0000") + Hex("FF01"));
    QString message;
    try {
        DecodedDib(damaged);
    } catch (const Exception& error) {
        message = error.Message();
    }
    ASSERT_FALSE(message.isEmpty());
    TBitmapResourceItem broken(TResourceIdent("D"));
    TMemoryStream brokenData;
    brokenData.WriteBytes(damaged);
    brokenData.SetPosition(0);
    broken.LoadFromStream(brokenData, brokenData.Size());
    auto brokenView = Show(&broken);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!brokenView->Reading()); }, 30000)) << "still waiting: !brokenView->Reading()";
    EXPECT_TRUE(brokenView->PanelError->isVisible());
    EXPECT_EQ(brokenView->LabelError->text(), message);
}

// Raw JPEG data of a million pixels and more is decoded on a worker at the size shown, whatever segment
// it starts with (here an Adobe one in place of JFIF's): measured from its header meanwhile, then held
// as the decoder reduces it.
TEST_F(GraphicsView, BigRawJpegIsReadOnAWorker)
{
    QImage picture(2100, 1300, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb((x / 50) * 40 & 0xFF, (y / 50) * 30 & 0xFF, 0x80));
    QByteArray jfif;
    {
        QBuffer buffer(&jfif);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "JPEG", 90));
    }
    ASSERT_EQ(uint8_t(jfif[3]), 0xE0);
    const int app0 = 4 + (uint8_t(jfif[4]) << 8 | uint8_t(jfif[5]));
    const QByteArray adobe = Hex("ffd8ffee000e") + QByteArray("Adobe") + Hex("006400000000") + Hex("01") + jfif.mid(app0);
    const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
    const int side = std::max({1024, screen.width(), screen.height()});
    for (const QByteArray& jpeg : {jfif, adobe}) {
        SCOPED_TRACE(uint8_t(jpeg[3]));
        TTestItem item(TResourceIdent::FromOrdinal(RT_RCDATA), TResourceIdent("J"));
        item.Data = jpeg;
        TBytesStream data(jpeg);
        ASSERT_TRUE(TGraphicResourceItemViewFactory::Handles(item.ResourceType(), item.Name(), &data));
        TPoolHeld workers(PictureWorkers());
        auto view = Show(&item);
        EXPECT_TRUE(view->Reading());
        EXPECT_EQ(view->Image(), nullptr);
        QSize size;
        ASSERT_TRUE(view->GetImageSize(size));
        EXPECT_EQ(size, QSize(2100, 1300));
        workers.Release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!view->Reading()); }, 30000)) << "still waiting: !view->Reading()";
        EXPECT_FALSE(view->PanelError->isVisible());
        ASSERT_NE(view->Image(), nullptr);
        const QImage expected = ReadJpegScaled(jpeg, QSize(side, side)).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(view->Image()->ToQImage().convertToFormat(QImage::Format_RGB32), expected);
        ASSERT_TRUE(view->GetImageSize(size));
        EXPECT_EQ(size, QSize(2100, 1300));
        EXPECT_EQ(view->GetCaption(), "JPEG");

        // Its thumbnail: measured from the header, read by a job at the thumbnail's size.
        TGraphicResourceItemView thumbnail;
        thumbnail.SetResourceItem(&item);
        ASSERT_TRUE(thumbnail.GetImageSize(size));
        EXPECT_EQ(size, QSize(2100, 1300));
        EXPECT_FALSE(thumbnail.Reading());
        const auto job = thumbnail.DrawJob(QSize(84, 52));
        ASSERT_TRUE(job);
        EXPECT_EQ(job(nullptr).convertToFormat(QImage::Format_RGB32),
                  ReadJpegScaled(jpeg, QSize(84, 52)).convertToFormat(QImage::Format_RGB32));
    }
}

namespace {
// Picture's pixels written by libjpeg with progressive scans, as CMYK (or YCCK) stored inverted behind an
// Adobe marker, as Adobe's programs write it: Qt's writer has no CMYK. Black is in K alone, so that C, M
// and Y read back times K give red, green and blue.
QByteArray ProgressiveCmykJpeg(const QImage& Picture, J_COLOR_SPACE Stored)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(Picture.width());
    info.image_height = JDIMENSION(Picture.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, Stored);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(Picture.width()) * 4);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < Picture.width(); ++x) {
            const QRgb pixel = Picture.pixel(x, int(info.next_scanline));
            const unsigned char cmyk[4] = {uchar(qRed(pixel)), uchar(qGreen(pixel)), uchar(qBlue(pixel)), 255};
            std::copy(cmyk, cmyk + 4, row.begin() + 4 * x);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray result(reinterpret_cast<const char*>(out), int(size));
    std::free(out);
    return result;
}

// The same data whose frame header claims other sides, cut after that header: any decoding fails.
QByteArray JpegClaimingSides(const QByteArray& Jpeg, int Width, int Height)
{
    const auto u8 = [&](int At) { return int(uint8_t(Jpeg[At])); };
    for (int at = 2; at + 9 <= Jpeg.size();) {
        const int marker = u8(at + 1), length = u8(at + 2) << 8 | u8(at + 3);
        if (marker == 0xC0 || marker == 0xC2) {
            QByteArray claiming = Jpeg.left(at + 2 + length);
            claiming[at + 5] = char(Height >> 8);
            claiming[at + 6] = char(Height);
            claiming[at + 7] = char(Width >> 8);
            claiming[at + 8] = char(Width);
            return claiming;
        }
        at += 2 + length;
    }
    return {};
}
} // namespace

// A progressive JPEG, however small, is decoded on a worker: libjpeg takes in every scan over the whole
// picture before a row comes out. The window's thread meanwhile holds nothing decoded; then the panes
// show its pixels, CMYK and YCCK turned into their colours. One whose header claims more than the module's
// budget is refused from that header, with its figures, and never decoded.
TEST_F(GraphicsView, ProgressiveJpegIsReadOnAWorker)
{
    const QRgb colours[4] = {qRgb(0xE0, 0x20, 0x20), qRgb(0x20, 0xC0, 0x30), qRgb(0x30, 0x40, 0xE0), qRgb(0xF0, 0xE0, 0x40)};
    QImage picture(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, colours[(x >= 120) + 2 * (y >= 80)]);
    QByteArray written;
    {
        QBuffer buffer(&written);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(95);
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(picture)) << qPrintable(writer.errorString());
    }
    const struct {
        const char* Name;
        QByteArray Jpeg;
    } cases[] = {
        {"YCbCr (Qt's writer)", written},
        {"CMYK", ProgressiveCmykJpeg(picture, JCS_CMYK)},
        {"YCCK", ProgressiveCmykJpeg(picture, JCS_YCCK)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TJpegHeaderInfo header;
        ASSERT_TRUE(ReadJpegHeaderInfo(c.Jpeg, header));
        ASSERT_TRUE(header.Progressive);
        EXPECT_EQ(header.Size, picture.size());
        TCustomResourceModule module;
        auto* item = new TTestItem(TResourceIdent("JPEG"), TResourceIdent("1"));
        module.Items()->Add(item);
        item->Data = c.Jpeg;
        // Qt's painting hands big fills to the global pool and waits for them: the reading keeps out of
        // it, and comes while every thread of it is held (the view is not shown meanwhile, so that no
        // painting waits for them).
        auto view = std::make_unique<TGraphicResourceItemView>();
        QSize size;
        {
            const TPoolHeld held;
            view->SetResourceItem(item);
            view->resize(300, 200);
            view->GetControl();
            EXPECT_TRUE(view->Reading());
            EXPECT_EQ(view->Image(), nullptr);
            ASSERT_TRUE(view->GetImageSize(size));
            EXPECT_EQ(size, picture.size());
            QElapsedTimer waited;
            waited.start();
            while (view->Reading() && waited.elapsed() < 10000) QTest::qWait(10);
            ASSERT_FALSE(view->Reading()) << "the reading waits for Qt's global pool";
        }
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_FALSE(view->PanelError->isVisible()) << qPrintable(view->LabelError->text());
        EXPECT_EQ(view->GetCaption(), "JPEG");
        // Painted at its own size in the middle of the pane: each quadrant's colour, give or take the
        // compression.
        const QImage painted = view->PaintBoxPrimary->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect at = GraphicTargetRect(view->PaintBoxPrimary->size(), picture.size(), false, true);
        ASSERT_EQ(at.size(), picture.size());
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            const QPoint middle = at.topLeft() + QPoint(60 + 120 * (quadrant % 2), 40 + 80 * (quadrant / 2));
            const QRgb seen = painted.pixel(middle), wanted = colours[quadrant];
            EXPECT_LE(std::abs(qRed(seen) - qRed(wanted)) + std::abs(qGreen(seen) - qGreen(wanted)) +
                          std::abs(qBlue(seen) - qBlue(wanted)),
                      24)
                << "quadrant " << quadrant << ": " << std::hex << seen << " for " << wanted;
        }
        view.reset();
        EXPECT_EQ(module.PictureBudget()->Used(), 0);

        // 60000 x 60000 claimed: past the budget, refused before anything is decoded (the data ends after
        // its frame header, so a decoding would say something else).
        item->Data = JpegClaimingSides(c.Jpeg, 60000, 60000);
        ASSERT_FALSE(item->Data.isEmpty());
        auto refused = std::make_unique<TGraphicResourceItemView>();
        refused->SetResourceItem(item);
        refused->resize(300, 200);
        refused->GetControl();
        EXPECT_FALSE(refused->Reading());
        EXPECT_EQ(refused->Image(), nullptr);
        EXPECT_EQ(refused->LabelError->text(), PictureBudgetMessage(QStringLiteral("picture"), 60000, 60000, *module.PictureBudget()));
        EXPECT_EQ(module.PictureBudget()->Used(), 0);
        // A thumbnail of it neither reads nor measures it.
        TGraphicResourceItemView thumbnail;
        thumbnail.SetResourceItem(item);
        EXPECT_FALSE(thumbnail.DrawJob(QSize(84, 56)));
        EXPECT_FALSE(thumbnail.GetImageSize(size));
    }
}

// A GIF larger than the screen shows its first frame sampled from the colour indices at the size shown, on a
// worker: the GIF item and the frame's own item alike, the frame's key index see-through, pixel for pixel what the whole
// frame reduced shows.
TEST_F(GraphicsView, BigGifFrameShowsAtTheSizeShown)
{
    const int width = 2100, height = 1300;
    const std::vector<TColor> colours{RGBColor(0xFF, 0, 0), RGBColor(0, 0x80, 0), RGBColor(0, 0, 0xFF), RGBColor(0xFF, 0xFF, 0)};
    QByteArray indices(width * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) indices[y * width + x] = char(((x / 3) ^ (y / 5)) & 3);
    const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
    const int side = std::max({1024, screen.width(), screen.height()});
    const QSize shown = QSize(width, height).scaled(side, side, Qt::KeepAspectRatio);
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "index 2 transparent" : "opaque");
        giftest::TGifRecipe recipe;
        recipe.Width = width;
        recipe.Height = height;
        recipe.GlobalMap = colours;
        giftest::TFrameRecipe frame = giftest::Frame(0, 0, width, height, indices);
        frame.Control = keyed;
        frame.Transparent = keyed ? 2 : -1;
        recipe.Frames.push_back(frame);
        TGIFResourceItem item;
        TMemoryStream data;
        data.WriteBytes(giftest::MakeGif(recipe));
        data.SetPosition(0);
        item.LoadFromStream(data, data.Size());
        ASSERT_EQ(item.FrameCount(), 1);
        QImage expected(shown, QImage::Format_ARGB32);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const int index = uint8_t(indices[(y * height / shown.height()) * width + x * width / shown.width()]);
                const TColor c = colours[size_t(index)];
                expected.setPixel(x, y, qRgba(GetRValue(c), GetGValue(c), GetBValue(c), keyed && index == 2 ? 0 : 255));
            }
        for (TCustomResourceItem* shownItem : {static_cast<TCustomResourceItem*>(&item), static_cast<TCustomResourceItem*>(item.Frame(0))}) {
            auto view = Show(shownItem);
            EXPECT_FALSE(view->PanelError->isVisible());
            QSize size;
            ASSERT_TRUE(view->GetImageSize(size));
            EXPECT_EQ(size, QSize(width, height));
            // Sampled on a worker: the window's thread only starts it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!view->Reading()); }, 30000)) << "still waiting: !view->Reading()";
            EXPECT_EQ(view->Image() ? QSize(view->Image()->Width(), view->Image()->Height()) : QSize(), shown);
            ASSERT_NE(view->Image(), nullptr);
            QImage held = view->Image()->ToQImage().convertToFormat(QImage::Format_ARGB32);
            if (!keyed) held = held.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(held, expected);
        }
    }
}

// Every bitmap, icon and cursor image of wine's modules shows, at the size its decoder gives.
TEST_F(GraphicsView, WinePicturesShowInterop)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
    int count = 0;
    for (const auto& [module, r] : WineResources({RT_BITMAP, RT_ICON, RT_CURSOR})) {
        const uint16_t type = ResourceIdentOrdinal(r.Type);
        TTestItem item(r.Type, r.Name);
        item.Data = r.Data;
        QSize expected;
        if (type == RT_BITMAP) {
            const std::unique_ptr<TBitmap> bitmap = TCustomBitmapResourceItem::ItemToBitmap(&item);
            ASSERT_TRUE(bitmap) << module.toStdString();
            expected = QSize(bitmap->Width(), bitmap->Height());
        } else {
            const std::unique_ptr<TIcon> icon = ItemToIcon(&item, type == RT_ICON);
            expected = QSize(icon->Width(), icon->Height());
        }
        ++count;
        IResourceItemViewPtr view = ResourceItemViewDatabase()->Find(&item)->CreateView();
        view->SetResourceItem(&item);
        QSize size;
        ASSERT_TRUE(view->GetImageSize(size)) << module.toStdString();
        EXPECT_EQ(size, expected) << module.toStdString();
        QImage thumb(16, 16, QImage::Format_ARGB32);
        thumb.fill(0);
        QPainter canvas(&thumb);
        EXPECT_NO_THROW(view->Draw(canvas, thumb.rect())) << module.toStdString();
    }
    EXPECT_GT(count, 0);
}

#include "GraphicsViewTest.moc"
