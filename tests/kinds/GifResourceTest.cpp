#include "../platform/GifTestSupport.h"
#include "../platform/PeerTools.h"
#include "kinds/koResourceItemAnimatedIconCursor.h"
#include "kinds/koResourceItemGIF.h"
#include "model/koResourcesFiler.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "model/OrdinalIdent.h"

#include <QBuffer>
#include <QImage>
#include <QDir>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace giftest;

namespace gif_resource_test {

QByteArray Indices(std::initializer_list<int> Values)
{
    QByteArray bytes;
    for (const int v : Values) bytes.append(char(v));
    return bytes;
}

void LoadItem(TGIFResourceItem& Item, const QByteArray& Data)
{
    TBytesStream stream(Data);
    Item.LoadFromStream(stream, Data.size());
}

QByteArray SaveItem(TGIFResourceItem& Item)
{
    TBytesStream stream;
    Item.SaveToStream(stream);
    return stream.Bytes();
}

// One frame of Width x Height over a global map of 256 entries whose first Colors are distinct;
// pixels cycle through those colours.
TGifRecipe ManyColors(int Colors, int Width, int Height, int Transparent = -1)
{
    TGifRecipe recipe;
    recipe.Width = Width;
    recipe.Height = Height;
    for (int i = 0; i < 256; ++i) recipe.GlobalMap.push_back(RGBColor(i * 7 % 256, i * 13 % 256, 255 - i));
    TFrameRecipe frame;
    frame.Width = Width;
    frame.Height = Height;
    for (int i = 0; i < Width * Height; ++i) frame.Pixels.append(char(i % Colors));
    if (Transparent >= 0) {
        frame.Control = true;
        frame.Transparent = Transparent;
    }
    recipe.Frames = {frame};
    return recipe;
}

TGifRecipe TwoFrames(int Loop)
{
    TGifRecipe recipe;
    recipe.Width = 2;
    recipe.Height = 2;
    recipe.GlobalMap = {RGBColor(255, 0, 0), RGBColor(0, 0, 255)};
    recipe.Loop = Loop;
    recipe.Frames = {Frame(0, 0, 2, 2, Indices({0, 1, 1, 0})), Frame(1, 1, 1, 1, Indices({1}))};
    return recipe;
}

bool HasLoopExtension(const QByteArray& Data) { return Data.contains("NETSCAPE2.0"); }

// A RES file of the one resource: GIF 7.
QByteArray GifRes(const QByteArray& File)
{
    QByteArray res = QByteArray::fromHex("0000000020000000ffff0000ffff0000") + QByteArray(16, '\0');
    const auto dword = [&res](uint32_t v) { res.append(reinterpret_cast<const char*>(&v), 4); };
    dword(uint32_t(File.size()));
    dword(36);
    res.append(reinterpret_cast<const char*>(u"GIF"), 8);
    dword(0x0007FFFFu);
    dword(0);
    dword(0x04091030u);
    dword(0);
    dword(0);
    res += File;
    while (res.size() % 4) res.append('\0');
    return res;
}

// The units a module of GIF resources needs, for as long as the module read from Res lives; Item is its GIF 7.
struct TGifModule {
    struct TUnits {
        TUnits()
        {
            koResourcesKinds_Initialize();
            koResourceItemGIF_Initialize();
        }
        ~TUnits()
        {
            koResourceItemGIF_Finalize();
            koResourcesKinds_Finalize();
            koResourcesFiler_Finalize();
        }
    } Units;
    std::unique_ptr<TCustomResourceModule> Module;
    TGIFResourceItem* Item = nullptr;
    explicit TGifModule(const QByteArray& Res)
    {
        TBytesStream stream(Res);
        Module = TResourceModuleReaderRes().LoadFromStream(stream);
        Item = qobject_cast<TGIFResourceItem*>(Module->Find(TResourceIdent(QStringLiteral("GIF")), Ord(7)));
    }
};

TEST(GifResources, AnyTypeWithTheSignatureIsAGifItem)
{
    koResourcesKinds_Initialize();
    koResourceItemGIF_Initialize();
    TCustomResourceItemDatabase* kinds = ResourceItemDatabase();
    for (const char* signature : {"GIF87a", "GIF89a"}) {
        TBytesStream data(QByteArray(signature) + QByteArray(10, '\0'));
        EXPECT_EQ(kinds->Find(Ord(10), Ord(1), &data), TGIFResourceItem::ClassInfo()) << signature;
        EXPECT_EQ(kinds->Find(TResourceIdent(QStringLiteral("ANYTHING")), Ord(1), &data), TGIFResourceItem::ClassInfo());
        EXPECT_EQ(data.Position(), 0);
    }
    TBytesStream other(QByteArray("GIF88a"));
    EXPECT_NE(kinds->Find(Ord(10), Ord(1), &other), TGIFResourceItem::ClassInfo());
    EXPECT_TRUE(TGIFResourceItem::HandlesFile(QStringLiteral("a.GIF"), nullptr));
    EXPECT_EQ(kinds->FindFileType(QStringLiteral("a.gif"), {fcSave}), TGIFResourceItem::ClassInfo());
    koResourceItemGIF_Finalize();
    koResourcesKinds_Finalize();
    koResourcesFiler_Finalize();
}

TEST(GifResources, FramesAreChildItemsStandingForTheImageFrames)
{
    TGIFResourceItem item(Ord(1));
    LoadItem(item, MakeGif(TwoFrames(-1)));
    EXPECT_EQ(item.ResourceType(), TResourceIdent(QStringLiteral("GIF")));
    ASSERT_EQ(item.FrameCount(), 2);
    EXPECT_EQ(item.Frame(1)->Frame(), item.Image().Frames(1));
    EXPECT_EQ(item.Frame(1)->Left(), 1);
    EXPECT_EQ(item.Frame(0)->Name(), Ord(0));
    EXPECT_TRUE(item.Frame(0)->SharedPalette());
    EXPECT_EQ(item.Frame(0)->ColorDepth(), 1);
    EXPECT_FALSE(item.Loop());

    // Moving a frame moves the platform frame alike.
    TGIFFrame* second = item.Image().Frames(1);
    item.MoveFrame(1, 0);
    EXPECT_EQ(item.Image().Frames(0), second);
    EXPECT_EQ(item.Frame(0)->Frame(), second);

    // A frame item that goes takes its frame out of the image.
    TResourceItemPtr gone(item.Frame(0));
    gone->SetParent(nullptr);
    gone.reset();
    ASSERT_EQ(item.Image().FrameCount(), 1);
    EXPECT_EQ(item.Frame(0)->Frame(), item.Image().Frames(0));

    // Saved data reads back the same frames.
    TGIFResourceItem back(Ord(2));
    LoadItem(back, SaveItem(item));
    ASSERT_EQ(back.FrameCount(), 1);
    EXPECT_EQ(back.Image().Frames(0)->Pixels(), Indices({0, 1, 1, 0}));

    // Without frames nothing is written.
    item.Clear();
    EXPECT_TRUE(SaveItem(item).isEmpty());
    EXPECT_EQ(item.Size(), 0);
    EXPECT_FALSE(item.Loop());
}

TEST(GifResources, LoopingFollowsTheFirstFrame)
{
    TGIFResourceItem item(Ord(1));
    LoadItem(item, MakeGif(TwoFrames(0)));
    EXPECT_TRUE(item.Loop());
    EXPECT_EQ(item.LoopCount(), 0);
    item.SetLoop(false);
    EXPECT_FALSE(HasLoopExtension(SaveItem(item)));

    LoadItem(item, MakeGif(TwoFrames(-1)));
    item.SetLoop(true);
    item.SetLoopCount(3);
    const QByteArray saved = SaveItem(item);
    TGIFResourceItem back(Ord(2));
    LoadItem(back, saved);
    EXPECT_TRUE(back.Loop());
    EXPECT_EQ(back.LoopCount(), 3);
    EXPECT_NE(back.Image().Frames(0)->FindExtension<TGIFLoopExtension>(), nullptr);
    EXPECT_EQ(back.Image().Frames(1)->FindExtension<TGIFLoopExtension>(), nullptr);
}

TEST(GifResources, NewItemsUseTheColourCube)
{
    const TColorArray cube = TGIFResourceItem::DefaultPalette();
    ASSERT_EQ(cube.size(), 216u);
    // Channel values span 0..255: the cube is not 216 near-black colours.
    EXPECT_EQ(cube[0], RGBColor(0, 0, 0));
    EXPECT_EQ(cube[1], RGBColor(51, 0, 0));
    EXPECT_EQ(cube[6], RGBColor(0, 51, 0));
    EXPECT_EQ(cube[36], RGBColor(0, 0, 51));
    EXPECT_EQ(cube[215], RGBColor(255, 255, 255));
    EXPECT_EQ(QSet<uint32_t>(reinterpret_cast<const uint32_t*>(cube.data()),
                             reinterpret_cast<const uint32_t*>(cube.data()) + cube.size())
                  .size(),
              216);

    TGIFResourceItem item;
    item.InitializeNewItem();
    EXPECT_EQ(item.Palette(), cube);
    ASSERT_EQ(item.FrameCount(), 1);
    EXPECT_EQ(item.Frame(0)->Width(), 16);
    EXPECT_TRUE(item.Frame(0)->SharedPalette());
    EXPECT_EQ(item.Width(), 16);

    // A new frame copies the transparency of the first transparent frame.
    item.Frame(0)->SetTransparent(true);
    item.Frame(0)->SetTransparentColorIndex(5);
    auto* added = static_cast<TGIFResourceItemFrame*>(item.AddChild());
    added->InitializeNewItem();
    EXPECT_TRUE(added->Transparent());
    EXPECT_EQ(added->TransparentColorIndex(), 5);
    EXPECT_EQ(added->Frame()->Pixels(), QByteArray(256, char(5)));
    EXPECT_EQ(item.Image().FrameCount(), 2);
}

// A frame added to a picture is the picture's size, whatever the size of its other frames; it saves and
// reads back so.
TEST(GifResources, AFrameAddedTakesThePicturesSize)
{
    const struct {
        const char* Name;
        TGifRecipe Recipe;
    } cases[] = {{"8 x 8", ManyColors(4, 8, 8)}, {"40 x 3", ManyColors(4, 40, 3)}, {"2 x 2, a frame of 1 x 1 last", TwoFrames(-1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGIFResourceItem item(Ord(1));
        LoadItem(item, MakeGif(c.Recipe));
        auto* added = static_cast<TGIFResourceItemFrame*>(item.AddChild());
        added->InitializeNewItem();
        EXPECT_EQ(std::make_pair(added->Width(), added->Height()), std::make_pair(c.Recipe.Width, c.Recipe.Height));
        EXPECT_EQ(added->Frame()->Pixels().size(), c.Recipe.Width * c.Recipe.Height);
        EXPECT_EQ(std::make_pair(item.Width(), item.Height()), std::make_pair(c.Recipe.Width, c.Recipe.Height));
        TGIFResourceItem back(Ord(2));
        LoadItem(back, SaveItem(item));
        ASSERT_EQ(back.FrameCount(), item.FrameCount());
        const TGIFResourceItemFrame* last = back.Frame(back.FrameCount() - 1);
        EXPECT_EQ(std::make_pair(last->Width(), last->Height()), std::make_pair(c.Recipe.Width, c.Recipe.Height));
    }
}

TEST(GifResources, ControlAndCommentExtensionsAreMadeOnlyWhenNeeded)
{
    TGIFResourceItem item(Ord(1));
    LoadItem(item, MakeGif(TwoFrames(-1)));
    TGIFResourceItemFrame* frame = item.Frame(1);
    frame->SetDelay(0);
    frame->SetTransparent(false);
    frame->SetDisposal(dmNone);
    EXPECT_TRUE(frame->Frame()->Extensions().empty());
    frame->SetDisposal(dmPrevious);
    frame->SetDelay(25);
    EXPECT_EQ(frame->Frame()->Extensions().size(), 1u);
    frame->SetComment({QStringLiteral("one"), QStringLiteral("two")});
    TGIFResourceItem back(Ord(2));
    LoadItem(back, SaveItem(item));
    EXPECT_EQ(back.Frame(1)->Disposal(), dmPrevious);
    EXPECT_EQ(back.Frame(1)->Delay(), 25);
    EXPECT_EQ(back.Frame(1)->Comment(), (QStringList{"one", "two"}));
    back.Frame(1)->SetComment({});
    EXPECT_EQ(back.Frame(1)->Frame()->FindExtension<TGIFCommentExtension>(), nullptr);
}

TEST(GifResources, SharedPaletteSwitches)
{
    TGIFResourceItem item(Ord(1));
    LoadItem(item, MakeGif(TwoFrames(-1)));
    const TColorArray global = item.Palette();
    // The first frame leaves; the second still uses the global map.
    item.Frame(0)->SetSharedPalette(false);
    EXPECT_EQ(item.Frame(0)->Frame()->ColorMap().ExportPalette(), global);
    EXPECT_EQ(item.Palette(), global);
    // The last user leaves: the global map empties.
    item.Frame(1)->SetSharedPalette(false);
    EXPECT_TRUE(item.Palette().empty());
    // Back again: the global map takes the frame's own colours.
    item.Frame(1)->SetSharedPalette(true);
    EXPECT_EQ(item.Palette(), global);
    EXPECT_TRUE(item.Frame(1)->Frame()->ColorMap().Empty());
}

TEST(GifResources, ColourDepthChanges)
{
    struct TCase {
        const char* Name;
        int Colors;
        int Transparent;
        int Depth;
        int MaxEntries;
    } cases[] = {
        {"100 colours to 16", 100, -1, 4, 16},
        {"100 colours, transparent, to 15 + 1", 100, 7, 4, 16},
        {"3 colours stay 3", 3, -1, 4, 3},
        {"3 colours, transparent, 3 + 1", 3, 2, 4, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGIFResourceItem item(Ord(1));
        LoadItem(item, MakeGif(ManyColors(c.Colors, 20, 10, c.Transparent)));
        TGIFResourceItemFrame* frame = item.Frame(0);
        const QByteArray before = frame->Frame()->Pixels();
        const TColorArray oldMap = item.Palette();
        frame->SetColorDepth(c.Depth);
        const TGIFColorMap& map = frame->Frame()->ActiveColorMap();
        EXPECT_LE(map.Count(), c.MaxEntries);
        if (c.Colors <= (1 << c.Depth) - (c.Transparent >= 0 ? 1 : 0)) {
            // Few colours: each is kept exactly, the transparent colour as the last entry.
            const int opaque = c.Colors - (c.Transparent >= 0 && c.Transparent < c.Colors ? 1 : 0);
            EXPECT_EQ(map.Count(), opaque + (c.Transparent >= 0 ? 1 : 0));
            for (int i = 0; i < before.size(); ++i)
                if (uint8_t(before[i]) != c.Transparent) {
                    EXPECT_EQ(map.Colors(uint8_t(frame->Frame()->Pixels()[i])), oldMap[uint8_t(before[i])]) << i;
                }
        }
        if (c.Transparent >= 0) {
            EXPECT_EQ(frame->TransparentColorIndex(), map.Count() - 1);
            EXPECT_EQ(map.Colors(map.Count() - 1), oldMap[size_t(c.Transparent)]);
            for (int i = 0; i < before.size(); ++i)
                EXPECT_EQ(uint8_t(frame->Frame()->Pixels()[i]) == frame->TransparentColorIndex(),
                          uint8_t(before[i]) == c.Transparent)
                    << i;
        }
        for (const char p : frame->Frame()->Pixels()) EXPECT_LT(uint8_t(p), map.Count());
    }

    // A shared map is reduced for every frame that uses it: the same colour gets the same entry.
    {
        TGifRecipe shared = ManyColors(100, 10, 10);
        shared.Frames.push_back(shared.Frames[0]);
        TGIFResourceItem item(Ord(1));
        LoadItem(item, MakeGif(shared));
        item.Frame(1)->SetColorDepth(3);
        EXPECT_LE(item.Palette().size(), 8u);
        EXPECT_EQ(item.Frame(0)->Frame()->Pixels(), item.Frame(1)->Frame()->Pixels());
        for (const char p : item.Frame(0)->Frame()->Pixels()) EXPECT_LT(uint8_t(p), item.Palette().size());
        EXPECT_LE(item.Frame(0)->ColorDepth(), 3); // the quantizer may leave fewer entries
    }

    // Raising 4 to 8 bits appends 240 black entries and changes no pixel.
    TGIFResourceItem item(Ord(1));
    TGifRecipe recipe = ManyColors(16, 4, 4);
    recipe.GlobalMap.resize(16);
    LoadItem(item, MakeGif(recipe));
    const QByteArray pixels = item.Frame(0)->Frame()->Pixels();
    item.Frame(0)->SetColorDepth(8);
    EXPECT_EQ(item.Palette().size(), 256u);
    EXPECT_EQ(item.Palette()[16], clBlack);
    EXPECT_EQ(item.Palette()[255], clBlack);
    EXPECT_EQ(item.Frame(0)->Frame()->Pixels(), pixels);
    EXPECT_EQ(item.Frame(0)->ColorDepth(), 8);
}

TEST(GifResources, FacesGiveAndTakeBitmapsWithTheMask)
{
    TGifRecipe recipe = TwoFrames(-1);
    recipe.Frames[0].Control = true;
    recipe.Frames[0].Transparent = 1;
    TGIFResourceItem item(Ord(1));
    LoadItem(item, MakeGif(recipe));
    EXPECT_TRUE(item.Transparent());
    EXPECT_EQ(item.GetTransparencyMethod(), rtmMask);
    std::unique_ptr<TBitmap> bitmap, mask, inverse;
    item.GetBitmaps(bitmap, mask, inverse);
    ASSERT_TRUE(bitmap && mask);
    EXPECT_EQ(bitmap->PixelFormat(), pf8bit);
    EXPECT_EQ(bitmap->Palette(), item.Palette());
    EXPECT_EQ(bitmap->PixelIndex(1, 0), 1);
    EXPECT_EQ(mask->PixelIndex(0, 0), 1);
    EXPECT_EQ(mask->PixelIndex(1, 0), 0);

    // Where the mask is clear the pixel becomes the transparent index, whatever the bitmap holds.
    TBitmap newBitmap(3, 1, pf8bit);
    TBitmap newMask(3, 1, pf1bit);
    newMask.SetPixelIndex(0, 0, 1);
    newMask.SetPixelIndex(2, 0, 1);
    item.SetBitmaps(newBitmap, &newMask, nullptr);
    EXPECT_EQ(item.Frame(0)->Frame()->Pixels(), Indices({0, 1, 0}));
    EXPECT_THROW(item.SetBitmaps(TBitmap(1, 1, pf24bit), nullptr, nullptr), Exception);

    // The palette face changes colours in place and never the size.
    TColorArray palette{RGBColor(1, 2, 3), RGBColor(4, 5, 6), RGBColor(7, 8, 9)};
    item.Frame(0)->SetPalette(palette);
    EXPECT_EQ(item.Palette(), (TColorArray{RGBColor(1, 2, 3), RGBColor(4, 5, 6)}));
}

// Rows written into a frame in its own indices: the rows given change and no other, a pixel keeps its index
// where that entry shows its colour (a colour the map holds twice), a clear pixel of a transparent frame takes
// the key and a pixel shown never does; rows that do not fit or a colour in no entry change nothing.
TEST(GifResources, FrameRowsTakeTheFramesOwnIndices)
{
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0), clear = qRgba(9, 9, 9, 0);
    // Red twice (entries 0 and 2), green the key of the keyed cases.
    const QByteArray read = Indices({2, 1, 0, 1, 0, 2, 1, 3, 1, 1, 3, 3});
    struct TCase {
        const char* Case;
        int Key;
        int Top;
        std::vector<std::vector<QRgb>> Rows;
        bool Taken;
        QByteArray Pixels; // the frame's indices after
    };
    const std::vector<TCase> cases{
        {"unchanged colours keep their indices, a new red takes the first red", -1, 1,
         {{red, red, blue, blue}}, true, Indices({2, 1, 0, 1, 0, 2, 1, 1, 1, 1, 3, 3})},
        {"the last row, clear pixels of an opaque frame keep their colour", -1, 2,
         {{qRgba(255, 0, 0, 0), red, qRgba(0, 255, 0, 0), green}}, true, Indices({2, 1, 0, 1, 0, 2, 1, 3, 0, 0, 3, 3})},
        {"two rows", -1, 0, {{blue, blue, red, blue}, {red, red, red, red}}, true,
         Indices({1, 1, 0, 1, 0, 2, 0, 0, 1, 1, 3, 3})},
        {"clear pixels take the key", 3, 1, {{clear, red, clear, blue}}, true,
         Indices({2, 1, 0, 1, 3, 2, 3, 1, 1, 1, 3, 3})},
        {"a pixel shown in the key's colour", 3, 0, {{green, red, red, blue}}, false, read},
        {"a colour in no entry", -1, 0, {{red, qRgb(1, 2, 3), red, blue}}, false, read},
        {"rows past the frame", -1, 2, {{red, red, red, red}, {red, red, red, red}}, false, read},
        {"rows narrower than the frame", -1, 0, {{red, red, red}}, false, read},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Case);
        TGifRecipe recipe;
        recipe.Width = 4;
        recipe.Height = 3;
        recipe.GlobalMap = {RGBColor(255, 0, 0), RGBColor(0, 0, 255), RGBColor(255, 0, 0), RGBColor(0, 255, 0)};
        recipe.Frames = {Frame(0, 0, 4, 3, read)};
        if (c.Key >= 0) {
            recipe.Frames[0].Control = true;
            recipe.Frames[0].Transparent = c.Key;
        }
        TGIFResourceItem item(Ord(1));
        LoadItem(item, MakeGif(recipe));
        item.SetModified(false);
        TGIFResourceItemFrame* frame = item.Frame(0);
        QImage rows(int(c.Rows[0].size()), int(c.Rows.size()), QImage::Format_ARGB32);
        for (int y = 0; y < rows.height(); ++y)
            for (int x = 0; x < rows.width(); ++x) rows.setPixel(x, y, c.Rows[size_t(y)][size_t(x)]);
        EXPECT_EQ(frame->SetFrameRows(c.Top, rows), c.Taken);
        EXPECT_EQ(frame->Frame()->Pixels(), c.Pixels);
        EXPECT_EQ(item.Modified(), c.Taken);
        EXPECT_EQ(item.Palette().size(), 4u) << "the map is kept";
        // What is saved holds the rows, read back by Qt's own GIF reader.
        QImage saved;
        ASSERT_TRUE(saved.loadFromData(SaveItem(item), "GIF"));
        const std::array<QRgb, 4> shown{red, blue, red, green};
        for (int i = 0; i < c.Pixels.size(); ++i) {
            const int index = uint8_t(c.Pixels[i]);
            const QRgb pixel = saved.pixel(i % 4, i / 4);
            if (index == c.Key)
                EXPECT_EQ(qAlpha(pixel), 0) << i;
            else
                EXPECT_EQ(pixel, shown[size_t(index)]) << i;
        }
    }
}

TEST(GifResources, AnimatedCursorsImportGifFrames)
{
    // Frames that draw over each other are composed; undrawn pixels stay clear.
    TGifRecipe recipe;
    recipe.Width = 4;
    recipe.Height = 2;
    recipe.GlobalMap = {RGBColor(255, 0, 0), RGBColor(0, 255, 0)};
    for (int i = 0; i < 5; ++i) {
        TFrameRecipe frame = Frame(i % 4, 0, 1, 1, Indices({i == 4 ? 1 : 0}));
        frame.Control = true;
        frame.Delay = 10;
        recipe.Frames.push_back(frame);
    }
    TBytesStream file(MakeGif(recipe));
    TAnimatedCursorResourceItem animation(Ord(1));
    animation.LoadFromFileStream(file);
    ASSERT_EQ(animation.FrameCount(), 5);
    EXPECT_EQ(animation.DefaultDisplayRate(), 5);
    TBitmap last;
    animation.Frame(4)->AssignTo(last);
    const QImage shown = last.ToQImage();
    EXPECT_EQ(shown.size(), QSize(4, 2));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 255, 0)); // frame 4 drew over frame 0
    EXPECT_EQ(shown.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(3, 0), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(shown.pixel(0, 1)), 0);
    QPoint hotspot;
    dynamic_cast<IGraphicHotspotResourceItem*>(animation.Frame(0))->GetHotspot(hotspot);
    EXPECT_EQ(hotspot, QPoint(2, 1));

    // Frames that all restore the previous picture stand alone, the hot spot moved with them.
    for (TFrameRecipe& frame : recipe.Frames) frame.Disposal = 3;
    recipe.Frames.resize(1);
    recipe.Frames[0].Left = 1;
    TBytesStream single(MakeGif(recipe));
    animation.LoadFromFileStream(single);
    ASSERT_EQ(animation.FrameCount(), 1);
    EXPECT_EQ(animation.Frame(0)->Width(), 1);
    dynamic_cast<IGraphicHotspotResourceItem*>(animation.Frame(0))->GetHotspot(hotspot);
    EXPECT_EQ(hotspot, QPoint(0, 0)); // (2 - 1, 1 - 0) lies outside a 1 x 1 frame: held inside it

    // Damaged GIF data is refused.
    TBytesStream damaged(MakeGif(recipe).left(20));
    EXPECT_THROW(animation.LoadFromFileStream(damaged), Exception);
}

// A GIF made by ImageMagick and compiled by windres under a named type loads from the RES file with
// its frames, and the RES we write holds a GIF that giflib and Qt read with the same frames.
TEST(GifResources, WindresResourceLoadsAndSavesBackInterop)
{
    const QString convert = FindPeerTool("convert"), windres = FindPeerTool("x86_64-w64-mingw32-windres");
    if (convert.isEmpty() || windres.isEmpty()) GTEST_SKIP() << "ImageMagick or windres is not installed";
    QTemporaryDir temp;
    const QDir dir(temp.path());
    const TPeerToolResult made = RunPeerTool(
        convert, {"-delay", "20", "-size", "12x10", "xc:red", "xc:blue", "-size", "5x4", "xc:green", "-interlace", "GIF",
                  "-loop", "2", "anim.gif"},
        60000, dir.path());
    ASSERT_TRUE(made.Ok()) << made.Describe().toStdString();
    QFile script(dir.filePath("x.rc"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("7 GIF \"anim.gif\"\n");
    script.close();
    const TPeerToolResult compiled = RunPeerTool(
        windres, {"-i", "x.rc", "-o", "x.res", "--input-format=rc", "--output-format=res"}, 60000, dir.path());
    ASSERT_TRUE(compiled.Ok()) << compiled.Describe().toStdString();

    koResourcesKinds_Initialize();
    koResourceItemGIF_Initialize();
    QFile res(dir.filePath("x.res"));
    ASSERT_TRUE(res.open(QIODevice::ReadOnly));
    TBytesStream stream(res.readAll());
    auto module = TResourceModuleReaderRes().LoadFromStream(stream);
    auto* item = qobject_cast<TGIFResourceItem*>(module->Find(TResourceIdent(QStringLiteral("GIF")), Ord(7)));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->FrameCount(), 3);
    EXPECT_TRUE(item->Loop());
    EXPECT_EQ(item->LoopCount(), 1); // ImageMagick stores "-loop 2" as one repetition
    EXPECT_EQ(item->Frame(0)->Delay(), 20);
    EXPECT_TRUE(item->Frame(0)->Interlaced());
    const TGIFImage original(item->Image());

    TBytesStream written;
    TResourceModuleWriterRes().SaveToStream(module.get(), written, QString(), QString());
    written.SetPosition(0);
    auto again = TResourceModuleReaderRes().LoadFromStream(written);
    auto* back = qobject_cast<TGIFResourceItem*>(again->Find(TResourceIdent(QStringLiteral("GIF")), Ord(7)));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->FrameCount(), 3);
    EXPECT_EQ(back->LoopCount(), 1);
    TBytesStream gifBytes;
    back->SaveToStream(gifBytes);
    TReadState state;
    GifFileType* gif = Slurp(gifBytes.Bytes(), state);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(gif->ImageCount, 3);
    for (int i = 0; i < 3; ++i) {
        const TGIFFrame* frame = original.Frames(i);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(gif->SavedImages[i].RasterBits),
                             frame->Width() * frame->Height()),
                  frame->Pixels())
            << i;
        EXPECT_TRUE(gif->SavedImages[i].ImageDesc.Interlace) << i;
    }
    DGifCloseFile(gif, nullptr);
    QBuffer buffer;
    buffer.setData(gifBytes.Bytes());
    QImageReader reader(&buffer, "gif");
    EXPECT_EQ(reader.imageCount(), 3);
    EXPECT_EQ(reader.read().pixel(0, 0), qRgb(255, 0, 0));
    koResourceItemGIF_Finalize();
    koResourcesKinds_Finalize();
    koResourcesFiler_Finalize();
}

// An animation of many small frames of every size and colour count: saved with nothing changed it gives the
// bytes it was read from; with one frame edited, every frame is written, which ImageMagick reads back
// frame by frame, and which decodes to the frames as they were but the one edited.
TEST(GifResources, ManyFramesSaveAsReadAndOneEditedFrameWritesThemAllInterop)
{
    const QString identify = FindPeerTool("identify");
    if (identify.isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    uint32_t seed = 99;
    TGifRecipe recipe;
    recipe.Width = 9;
    recipe.Height = 7;
    recipe.Loop = 0;
    for (int i = 0; i < 16; ++i) recipe.GlobalMap.push_back(RGBColor(i * 16, 255 - i * 16, i * 5));
    const int count = 700;
    for (int i = 0; i < count; ++i) {
        TFrameRecipe frame;
        frame.Left = i % 3;
        frame.Width = 1 + i % 7;
        frame.Height = 1 + i % 5;
        frame.Interlace = i % 4 == 1;
        frame.Control = true;
        frame.Delay = i % 9;
        const int colours = i % 11 == 0 ? 4 : 16;
        if (colours == 4) frame.LocalMap = {RGBColor(1, 2, 3), RGBColor(40, 50, 60), RGBColor(7, 8, 9), RGBColor(200, 0, 0)};
        for (int p = 0; p < frame.Width * frame.Height; ++p) {
            seed = seed * 1103515245u + 12345u;
            frame.Pixels.append(char((seed >> 16) % uint32_t(colours)));
        }
        recipe.Frames.push_back(frame);
    }
    const QByteArray file = MakeGif(recipe);
    const QByteArray res = GifRes(file);
    TGifModule opened(res);
    const auto& module = opened.Module;
    TGIFResourceItem* item = opened.Item;
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->FrameCount(), count);
    TBytesStream unedited;
    TResourceModuleWriterRes().SaveToStream(module.get(), unedited, QString(), QString());
    EXPECT_TRUE(unedited.Bytes() == res) << "nothing changed: the bytes read";

    const int edited = count / 2;
    TGIFResourceItemFrame* frame = item->Frame(edited);
    std::unique_ptr<TBitmap> bitmap, mask, inverse;
    frame->GetBitmaps(bitmap, mask, inverse);
    bitmap->SetPixelIndex(0, 0, (bitmap->PixelIndex(0, 0) + 1) % 16);
    frame->SetBitmaps(*bitmap, mask.get(), nullptr);
    QByteArray expected = recipe.Frames[size_t(edited)].Pixels;
    expected[0] = char((uint8_t(expected[0]) + 1) % 16);
    const QByteArray saved = SaveItem(*item);
    ASSERT_FALSE(saved == file);

    QTemporaryDir temp;
    const QString path = QDir(temp.path()).filePath("saved.gif");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(saved);
    out.close();
    const TPeerToolResult read = RunPeerTool(identify, {"-format", "%wx%h%X%Y\n", path}, 60000);
    ASSERT_TRUE(read.Ok()) << read.Describe().toStdString();
    const QStringList lines = QString::fromLatin1(read.Out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), count);
    for (int i = 0; i < count; ++i) {
        const TFrameRecipe& f = recipe.Frames[size_t(i)];
        EXPECT_EQ(lines[i], QStringLiteral("%1x%2+%3+%4").arg(f.Width).arg(f.Height).arg(f.Left).arg(f.Top)) << i;
    }
    TGIFResourceItem back;
    LoadItem(back, saved);
    ASSERT_EQ(back.FrameCount(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(back.Frame(i)->Frame()->Pixels(), i == edited ? expected : recipe.Frames[size_t(i)].Pixels) << i;
}

// Frames are indexed when the item is read and each decodes when first shown; damage inside one frame's
// codes stays with that frame: the others show, and the module saves the bytes as read, also after a
// property is changed and typed back.
TEST(GifResources, FramesDecodeWhenShownAndDamageStaysWithItsFrame)
{
    QByteArray file = MakeGif(TwoFrames(-1));
    // The last frame's one data block (2 bytes) before its terminator and the trailer: clear, then code 7,
    // which no string has yet.
    ASSERT_EQ(file[file.size() - 5], '\x02');
    file[file.size() - 4] = '\xFC';
    const QByteArray res = GifRes(file);
    TGifModule opened(res);
    const auto& module = opened.Module;
    module->AfterLoad(); // as the program's reading ends
    TGIFResourceItem* item = opened.Item;
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->FrameCount(), 2);
    EXPECT_EQ(item->Frame(1)->Left(), 1);
    EXPECT_EQ(item->Frame(1)->Width(), 1);
    EXPECT_TRUE(item->Image().Frames(0)->PixelsPending());
    EXPECT_TRUE(item->Image().Frames(1)->PixelsPending());

    std::unique_ptr<TBitmap> bitmap, mask, inverse;
    item->Frame(0)->GetBitmaps(bitmap, mask, inverse);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->PixelIndex(1, 0), 1);
    EXPECT_EQ(bitmap->PixelIndex(1, 1), 0);
    EXPECT_TRUE(item->Image().Frames(1)->PixelsPending());
    try {
        item->Frame(1)->GetBitmaps(bitmap, mask, inverse);
        ADD_FAILURE() << "the damaged frame decoded";
    } catch (const EGIFError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("LZW data of frame 1 at offset"))) << e.what();
    }
    // An edit of the damaged frame's pixels is refused with nothing changed.
    TBitmap one(1, 1, pf8bit);
    for (const auto& edit : std::vector<std::function<void()>>{
             [&] { item->Frame(1)->SetBitmaps(one, nullptr, nullptr); }, [&] { item->Frame(1)->SetWidth(2); },
             [&] { item->Frame(1)->SetInterlaced(true); }, [&] { item->Frame(1)->SetColorDepth(2); }}) {
        EXPECT_THROW(edit(), EGIFError);
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(item->Frame(1)->Modified());
        EXPECT_FALSE(module->Modified());
    }
    EXPECT_EQ(item->Frame(1)->Width(), 1);
    EXPECT_FALSE(item->Frame(1)->Interlaced());
    const auto saved = [&module] {
        TBytesStream out;
        TResourceModuleWriterRes().SaveToStream(module.get(), out, QString(), QString());
        return out.Bytes();
    };
    EXPECT_TRUE(saved() == res) << "nothing changed: the bytes read";

    item->Frame(0)->SetDelay(5);
    EXPECT_TRUE(item->Modified());
    item->Frame(0)->SetDelay(0);
    EXPECT_FALSE(item->Modified());
    EXPECT_TRUE(saved() == res) << "typed back: the bytes read";
}



// 40,000 frames of 1 x 1 and, at Shown, one of the whole 3 x 2 screen, over a global map of 4 colours.
TGifRecipe ManyTinyFrames(int Count, int Shown)
{
    TGifRecipe recipe;
    recipe.Width = 3;
    recipe.Height = 2;
    recipe.Loop = 0;
    recipe.GlobalMap = {RGBColor(255, 0, 0), RGBColor(0, 128, 0), RGBColor(0, 0, 255), RGBColor(250, 240, 10)};
    recipe.Frames.reserve(size_t(Count));
    for (int i = 0; i < Count; ++i) {
        TFrameRecipe frame = i == Shown ? Frame(0, 0, 3, 2, Indices({3, 1, 0, 2, 2, 1}))
                                        : Frame(i % 3, i % 2, 1, 1, Indices({i % 4}));
        frame.Control = true;
        frame.Delay = 10;
        recipe.Frames.push_back(frame);
    }
    return recipe;
}

// Opening a module with a GIF of 40,000 frames decodes none of them; the frame shown is decoded alone and
// shows the pixels ImageMagick reads for that frame; saved unchanged (a frame shown or not), the module
// gives the bytes it was read from.
TEST(GifResources, ManyFramesDecodeWhenShownAndSaveAsReadInterop)
{
    const QString convert = FindPeerTool("convert");
    if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    const int count = 40000, shown = 31234;
    const QByteArray file = MakeGif(ManyTinyFrames(count, shown));
    const QByteArray res = GifRes(file);
    TGifModule opened(res);
    opened.Module->AfterLoad(); // as the program's reading ends
    TGIFResourceItem* item = opened.Item;
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->FrameCount(), count);
    const auto decoded = [item] {
        int n = 0;
        for (int i = 0; i < item->Image().FrameCount(); ++i) n += item->Image().Frames(i)->PixelsPending() ? 0 : 1;
        return n;
    };
    EXPECT_EQ(decoded(), 0) << "opening decodes no frame";

    TGIFResourceItemFrame* frame = item->Frame(shown);
    std::unique_ptr<TBitmap> bitmap, mask, inverse;
    frame->GetBitmaps(bitmap, mask, inverse);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(decoded(), 1) << "only the frame shown is decoded";

    QTemporaryDir temp;
    const QString path = QDir(temp.path()).filePath("many.gif");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    const TPeerToolResult read =
        RunPeerTool(convert, {QStringLiteral("%1[%2]").arg(path).arg(shown), "-depth", "8", "rgb:-"}, 120000);
    ASSERT_TRUE(read.Ok()) << read.Describe().toStdString();
    ASSERT_EQ(read.Out.size(), 3 * 2 * 3);
    const QImage seen = frame->Frame()->ToQImage();
    ASSERT_EQ(seen.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const auto* rgb = reinterpret_cast<const uint8_t*>(read.Out.constData()) + (y * 3 + x) * 3;
            EXPECT_EQ(seen.pixel(x, y), qRgb(rgb[0], rgb[1], rgb[2])) << x << "," << y;
            EXPECT_EQ(bitmap->PixelIndex(x, y), uint8_t(Indices({3, 1, 0, 2, 2, 1})[y * 3 + x])) << x << "," << y;
        }

    TBytesStream unedited;
    TResourceModuleWriterRes().SaveToStream(opened.Module.get(), unedited, QString(), QString());
    EXPECT_TRUE(unedited.Bytes() == res) << "nothing changed: the bytes read";
    EXPECT_FALSE(opened.Module->Modified()) << "showing a frame changes nothing";
}

} // namespace gif_resource_test
