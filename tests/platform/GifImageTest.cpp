#include "GifTestSupport.h"
#include "platform/Bitmap.h"
#include "platform/GifImage.h"
#include "platform/Streams.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>

using namespace giftest;

namespace gif_image_test {

const TColor Red = RGBColor(255, 0, 0);
const TColor Green = RGBColor(0, 255, 0);
const TColor Blue = RGBColor(0, 0, 255);
const TColor White = RGBColor(255, 255, 255);

QByteArray Indices(std::initializer_list<int> Values)
{
    QByteArray bytes;
    for (const int v : Values) bytes.append(char(v));
    return bytes;
}

// Three frames: a full-screen one on the global map with control, loop and comment extensions; an
// interlaced one with a local map at an offset; one without extensions.
TGifRecipe ThreeFrames()
{
    TGifRecipe recipe;
    recipe.Width = 4;
    recipe.Height = 9;
    recipe.Background = 1;
    recipe.GlobalMap = {Red, Green, Blue, White};
    recipe.Loop = 0;
    TFrameRecipe first;
    first.Width = 4;
    first.Height = 9;
    for (int i = 0; i < 36; ++i) first.Pixels.append(char(i % 4));
    first.Control = true;
    first.Disposal = 2;
    first.Transparent = 2;
    first.Delay = 10;
    first.Comment = "made\r\nby hand";
    TFrameRecipe second;
    second.Left = 1;
    second.Top = 1;
    second.Width = 2;
    second.Height = 9 - 1;
    for (int i = 0; i < 16; ++i) second.Pixels.append(char((i / 2) % 2));
    second.LocalMap = {RGBColor(10, 20, 30), RGBColor(40, 50, 60)};
    second.Interlace = true;
    TFrameRecipe third;
    third.Width = 1;
    third.Height = 1;
    third.Pixels = Indices({3});
    recipe.Frames = {first, second, third};
    return recipe;
}

TGIFImage Load(const QByteArray& Data)
{
    TBytesStream stream(Data);
    TGIFImage image;
    image.LoadFromStream(stream);
    return image;
}

QByteArray Save(const TGIFImage& Image)
{
    TBytesStream stream;
    Image.SaveToStream(stream);
    return stream.Bytes();
}

// A file whose one frame claims Width x Height pixels and holds Blocks full sub-blocks of zero bytes
// (LZW codes of a single colour), then the data's terminator; a comment of CommentBytes follows.
QByteArray ClaimingFrame(int Width, int Height, int Blocks, int CommentBytes = 0)
{
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
    gif += QByteArray(6, '\0'); // two black entries
    gif += '\x2C';
    gif += QByteArray(4, '\0');
    gif += char(Width & 0xFF);
    gif += char(Width >> 8);
    gif += char(Height & 0xFF);
    gif += char(Height >> 8);
    gif += '\0';
    gif += '\x02'; // LZW minimum code size
    for (int i = 0; i < Blocks; ++i) gif += '\xFF' + QByteArray(255, '\0');
    gif += '\0';
    if (CommentBytes > 0) {
        gif += "\x21\xFE";
        for (int left = CommentBytes; left > 0; left -= 255) {
            const int n = std::min(left, 255);
            gif += char(n) + QByteArray(n, 'c');
        }
        gif += '\0';
    }
    return gif + ';';
}

TEST(GifImage, LoadsFramesMapsAndExtensionsInOrder)
{
    const TGifRecipe recipe = ThreeFrames();
    const TGIFImage image = Load(MakeGif(recipe));
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Height(), 9);
    EXPECT_EQ(image.BackgroundColorIndex(), 1);
    EXPECT_EQ(image.GlobalColorMap().ExportPalette(), recipe.GlobalMap);
    ASSERT_EQ(image.FrameCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const TGIFFrame* frame = image.Frames(i);
        const TFrameRecipe& f = recipe.Frames[size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(frame->Left(), f.Left);
        EXPECT_EQ(frame->Top(), f.Top);
        EXPECT_EQ(frame->Width(), f.Width);
        EXPECT_EQ(frame->Height(), f.Height);
        EXPECT_EQ(frame->Interlaced(), f.Interlace);
        EXPECT_EQ(frame->Pixels(), f.Pixels); // interlaced rows come back in picture order
        EXPECT_EQ(frame->ColorMap().ExportPalette(), f.LocalMap);
    }
    const TGIFFrame* first = image.Frames(0);
    // Loop, comment, control: the order giflib wrote them in.
    ASSERT_EQ(first->Extensions().size(), 3u);
    EXPECT_NE(dynamic_cast<TGIFLoopExtension*>(first->Extensions()[0].get()), nullptr);
    EXPECT_EQ(first->FindExtension<TGIFLoopExtension>()->LoopCount, 0);
    EXPECT_EQ(first->FindExtension<TGIFCommentExtension>()->Text, (QStringList{"made", "by hand"}));
    EXPECT_TRUE(first->Transparent());
    EXPECT_EQ(first->TransparentColorIndex(), 2);
    EXPECT_EQ(first->TransparentColor(), Blue);
    EXPECT_EQ(first->Delay(), 10);
    EXPECT_EQ(first->Disposal(), dmBackground);
    EXPECT_EQ(&image.Frames(1)->ActiveColorMap(), &image.Frames(1)->ColorMap());
    EXPECT_EQ(&image.Frames(2)->ActiveColorMap(), &image.GlobalColorMap());
    EXPECT_TRUE(image.Frames(2)->Extensions().empty());
    EXPECT_TRUE(image.IsTransparent());
}

TEST(GifImage, OutputDecodesTheSameInGiflibAndQt)
{
    const TGifRecipe recipe = ThreeFrames();
    const QByteArray ours = Save(Load(MakeGif(recipe)));
    ASSERT_TRUE(ours.startsWith("GIF89a"));

    TReadState state;
    GifFileType* gif = Slurp(ours, state);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(gif->ImageCount, 3);
    EXPECT_EQ(gif->SWidth, 4);
    EXPECT_EQ(gif->SBackGroundColor, 1);
    for (int i = 0; i < 3; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        const TFrameRecipe& f = recipe.Frames[size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(saved.ImageDesc.Left, f.Left);
        EXPECT_EQ(saved.ImageDesc.Top, f.Top);
        EXPECT_EQ(bool(saved.ImageDesc.Interlace), f.Interlace);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(saved.RasterBits), f.Width * f.Height), f.Pixels);
        EXPECT_EQ(saved.ImageDesc.ColorMap != nullptr, !f.LocalMap.empty());
    }
    GraphicsControlBlock gcb;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, 0, &gcb), GIF_OK);
    EXPECT_EQ(gcb.DisposalMode, 2);
    EXPECT_EQ(gcb.DelayTime, 10);
    EXPECT_EQ(gcb.TransparentColor, 2);
    DGifCloseFile(gif, nullptr);

    // Qt composes the frames itself: the first shows the global colours with the transparent index clear.
    QBuffer buffer;
    buffer.setData(ours);
    QImageReader reader(&buffer, "gif");
    EXPECT_EQ(reader.imageCount(), 3);
    const QImage shown = reader.read();
    ASSERT_FALSE(shown.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(shown.size(), QSize(4, 9));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(qAlpha(shown.pixel(2, 0)), 0);
    EXPECT_EQ(shown.pixel(3, 0), qRgb(255, 255, 255));
    // Our own composition agrees.
    const QImage composed = Load(ours).ToQImage();
    for (int x = 0; x < 4; ++x)
        if (qAlpha(shown.pixel(x, 0)) != 0) {
            EXPECT_EQ(composed.pixel(x, 0), shown.pixel(x, 0)) << x;
        }
}

TEST(GifImage, MapsOfAnyCountUpTo256)
{
    TGIFImage image;
    image.SetWidth(3);
    image.SetHeight(1);
    image.GlobalColorMap().SetPalette({Red, Green, Blue});
    auto* frame = new TGIFFrame(&image);
    frame->SetSize(3, 1);
    for (int x = 0; x < 3; ++x) frame->SetPixel(x, 0, uint8_t(x));
    // Three colours are padded to the four the format can hold; the pixels keep their colours.
    const TGIFImage back = Load(Save(image));
    EXPECT_EQ(back.GlobalColorMap().ExportPalette(), (TColorArray{Red, Green, Blue, clBlack}));
    EXPECT_EQ(back.Frames(0)->Pixels(), Indices({0, 1, 2}));

    TGIFColorMap map;
    map.SetPalette(TColorArray(256, White));
    EXPECT_THROW(map.Add(Red), EGIFError);
    EXPECT_THROW(map.SetPalette(TColorArray(257, White)), EGIFError);
    EXPECT_EQ(map.Count(), 256);

    // A frame without any map still writes: the codec gets black entries covering its indices.
    TGIFImage bare;
    auto* lone = new TGIFFrame(&bare);
    lone->SetSize(2, 1);
    lone->SetPixel(1, 0, 5);
    EXPECT_EQ(Load(Save(bare)).Frames(0)->Pixels(), Indices({0, 5}));
}

TEST(GifImage, DamagedDataIsRefusedWithAMessage)
{
    const QByteArray good = MakeGif(ThreeFrames());
    // A 2-byte frame that claims 65535 x 65535 pixels.
    QByteArray huge = QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13) + QByteArray(6, '\0') +
                      QByteArray("\x2C\0\0\0\0\xFF\xFF\xFF\xFF\x00\x02\x02\x44\x01\x00\x3B", 16);
    const char* const invalid = "GIF image is not valid";
    const struct {
        const char* Name;
        QByteArray Data;
        const char* Message; // how the message starts
    } cases[] = {
        {"empty", QByteArray(), invalid},
        {"no signature", QByteArray("PNG89a") + good.mid(6), invalid},
        {"cut in the screen descriptor", good.left(9), invalid},
        {"cut inside the pixels", good.left(good.size() / 2), invalid},
        {"no trailer or further record", good.left(good.size() - 1), invalid},
        {"frame larger than the data", huge, invalid},
        // Refused before decoding: 97 KB of image data cannot fill 65535 x 24000 pixels.
        {"huge frame", ClaimingFrame(65535, 24000, 380),
         "GIF image is not valid: frame of 65535x24000 pixels in 96900 bytes of image data"},
        // Only the frame's own data counts: the comment after it fills no pixels.
        {"data after the frame", ClaimingFrame(4000, 4000, 0, 8000),
         "GIF image is not valid: frame of 4000x4000 pixels in 0 bytes of image data"},
        // Data enough for the pixels it claims, but more than a frame may have.
        {"beyond what can be shown", ClaimingFrame(10000, 10000, 160), "GIF image is too large: frame of 10000x10000"},
        // Within the bound: decoding finds the data too short, and the frame goes.
        {"data ends early", ClaimingFrame(3000, 3000, 16), invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBytesStream stream(c.Data);
        TGIFImage image;
        try {
            image.LoadFromStream(stream);
            ADD_FAILURE() << "accepted";
        } catch (const EGIFError& e) {
            EXPECT_TRUE(QString::fromStdString(e.what()).startsWith(QLatin1String(c.Message))) << e.what();
        }
        EXPECT_EQ(image.FrameCount(), 0);
    }
}

// Frames whose LZW codes reach every width, fill the table (where the encoder starts again, or the
// decoder must stop adding), repeat the last string (a code the table is only about to hold), at every
// code size: what giflib encoded comes back index for index.
TEST(GifImage, FramesDecodeIndexForIndex)
{
    uint32_t seed = 12345;
    const auto noise = [&seed](int Count, int Colors) {
        QByteArray bytes(Count, '\0');
        for (char& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = char((seed >> 16) % uint32_t(Colors));
        }
        return bytes;
    };
    const auto runs = [](int Count, int Colors) {
        QByteArray bytes(Count, '\0');
        for (int i = 0; i < Count; ++i) bytes[i] = char((i / 37) % Colors);
        return bytes;
    };
    const struct {
        const char* Name;
        int Width, Height, Colors;
        bool Interlace;
        QByteArray Pixels;
    } cases[] = {
        {"two colours of noise", 61, 47, 2, false, noise(61 * 47, 2)},
        {"four colours, runs", 128, 9, 4, false, runs(128 * 9, 4)},
        {"sixteen colours of noise, interlaced", 33, 70, 16, true, noise(33 * 70, 16)},
        {"256 colours of noise past a full table", 300, 200, 256, false, noise(300 * 200, 256)},
        {"256 colours of noise, interlaced", 257, 129, 256, true, noise(257 * 129, 256)},
        {"one colour (the last string again and again)", 500, 300, 2, false, QByteArray(500 * 300, '\1')},
        {"one row", 4000, 1, 8, false, noise(4000, 8)},
        {"one column, interlaced", 1, 999, 4, true, noise(999, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGifRecipe recipe;
        recipe.Width = c.Width;
        recipe.Height = c.Height;
        recipe.GlobalMap.resize(size_t(c.Colors));
        for (int i = 0; i < c.Colors; ++i) recipe.GlobalMap[size_t(i)] = RGBColor(i, 255 - i, i / 2);
        TFrameRecipe frame = Frame(0, 0, c.Width, c.Height, c.Pixels);
        frame.Interlace = c.Interlace;
        // A second frame after the first: the first one's data ends where it should.
        TFrameRecipe second = Frame(1, 0, 1, 1, Indices({1}));
        recipe.Frames = {frame, second};
        const TGIFImage image = Load(MakeGif(recipe));
        ASSERT_EQ(image.FrameCount(), 2);
        EXPECT_EQ(image.Frames(0)->Pixels(), c.Pixels);
        EXPECT_EQ(image.Frames(1)->Pixels(), Indices({1}));
        EXPECT_EQ(image.Frames(1)->Left(), 1);
    }
}

// Files of another encoder (ImageMagick's): the indices are those giflib reads from the same file.
TEST(GifImage, OtherEncodersFilesDecodeAsGiflibReadsThemInterop)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char* Name;
        QStringList Args;
    } cases[] = {
        {"256 colours", {"-size", "211x97", "gradient:red-blue", "-seed", "7", "+noise", "Random", "-colors", "256"}},
        {"interlaced", {"-size", "64x301", "xc:gray", "-seed", "3", "+noise", "Gaussian", "-colors", "32", "-interlace", "GIF"}},
        {"two colours", {"-size", "150x150", "pattern:checkerboard", "-monochrome"}},
        {"frames", {"-size", "40x30", "xc:red", "xc:blue", "-seed", "5", "+noise", "Random", "-colors", "64"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = folder.filePath(QString::fromLatin1(c.Name) + QStringLiteral(".gif"));
        QProcess magick;
        magick.start(convert, c.Args + QStringList{file});
        ASSERT_TRUE(magick.waitForFinished(60000));
        ASSERT_EQ(magick.exitCode(), 0) << magick.readAllStandardError().toStdString();
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray data = in.readAll();

        TReadState state;
        GifFileType* gif = Slurp(data, state);
        ASSERT_NE(gif, nullptr);
        const TGIFImage image = Load(data);
        ASSERT_EQ(image.FrameCount(), gif->ImageCount);
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& saved = gif->SavedImages[i];
            const int pixels = saved.ImageDesc.Width * saved.ImageDesc.Height;
            EXPECT_EQ(image.Frames(i)->Pixels(), QByteArray(reinterpret_cast<const char*>(saved.RasterBits), pixels)) << i;
        }
        DGifCloseFile(gif, nullptr);
    }
}

TEST(GifImage, LargeFramesOfFewBytesStillLoad)
{
    // One colour compresses best: thousands of pixels per byte, still within the bound.
    for (const bool interlace : {false, true}) {
        SCOPED_TRACE(interlace);
        TGifRecipe recipe;
        recipe.Width = 2000;
        recipe.Height = 1999;
        recipe.GlobalMap = {Red, Green};
        TFrameRecipe frame = Frame(0, 0, 2000, 1999, QByteArray(2000 * 1999, '\1'));
        frame.Interlace = interlace;
        // A marked row shows that the rows come back in picture order.
        std::memset(frame.Pixels.data() + 3 * 2000, 0, 2000);
        recipe.Frames = {frame};
        const QByteArray file = MakeGif(recipe);
        ASSERT_LT(file.size(), 2000 * 1999 / 1000);
        const TGIFImage image = Load(file);
        ASSERT_EQ(image.FrameCount(), 1);
        EXPECT_EQ(image.Frames(0)->Pixels(), frame.Pixels);
    }
}

TEST(GifImage, RendererHonoursTheFourDisposals)
{
    // Frame 0 paints the screen red, frame 1 paints pixel 0 green with the disposal under test, frame 2
    // paints pixel 1 blue: pixel 0 then shows what the disposal left.
    const struct {
        int Disposal;
        QRgb Pixel0;
    } cases[] = {
        {0, qRgb(0, 255, 0)},
        {1, qRgb(0, 255, 0)},
        {2, qRgba(0, 0, 255, 0)}, // background colour, nothing drawn
        {3, qRgb(255, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Disposal);
        TGifRecipe recipe;
        recipe.Width = 2;
        recipe.Height = 1;
        recipe.GlobalMap = {Red, Green, Blue, White};
        TFrameRecipe all = Frame(0, 0, 2, 1, Indices({0, 0}));
        TFrameRecipe left = Frame(0, 0, 1, 1, Indices({1}));
        left.Control = true;
        left.Disposal = c.Disposal;
        TFrameRecipe right = Frame(1, 0, 1, 1, Indices({2}));
        recipe.Frames = {all, left, right};
        const TGIFImage image = Load(MakeGif(recipe));
        TGIFRenderer renderer(image);
        renderer.SetBackgroundColor(Blue);
        EXPECT_EQ(renderer.Canvas().pixel(0, 0), qRgb(255, 0, 0));
        renderer.NextFrame();
        EXPECT_EQ(renderer.Canvas().pixel(0, 0), qRgb(0, 255, 0));
        renderer.NextFrame();
        EXPECT_EQ(renderer.FrameIndex(), 2);
        EXPECT_EQ(renderer.Canvas().pixel(0, 0), c.Pixel0);
        EXPECT_EQ(renderer.Canvas().pixel(1, 0), qRgb(0, 0, 255));
        renderer.NextFrame();
        EXPECT_EQ(renderer.FrameIndex(), 0); // starts again
    }
}

TEST(GifImage, FrameTakesPicturesAndCopiesDeep)
{
    // A 32-bit picture: exact colours, the clear pixel gets an index of its own.
    TBitmap bitmap(3, 1, pf32bit);
    bitmap.SetAlphaFormat(afDefined);
    bitmap.SetPixel(0, 0, Red);
    bitmap.SetPixelAlpha(0, 0, 255);
    bitmap.SetPixel(1, 0, Green);
    bitmap.SetPixelAlpha(1, 0, 255);
    bitmap.SetPixelAlpha(2, 0, 0);
    TGIFImage image;
    image.Assign(bitmap);
    ASSERT_EQ(image.FrameCount(), 1);
    const TGIFFrame* frame = image.Frames(0);
    EXPECT_EQ(image.Width(), 3);
    ASSERT_TRUE(frame->Transparent());
    EXPECT_EQ(frame->Pixel(2, 0), frame->TransparentColorIndex());
    EXPECT_EQ(frame->ColorMap().Colors(frame->Pixel(0, 0)), Red);
    EXPECT_EQ(frame->ColorMap().Colors(frame->Pixel(1, 0)), Green);
    const QImage shown = frame->ToQImage();
    EXPECT_EQ(qAlpha(shown.pixel(2, 0)), 0);
    EXPECT_EQ(shown.pixel(1, 0), qRgb(0, 255, 0));

    // A palette bitmap keeps its indices and palette.
    TBitmap indexed(2, 1, pf8bit);
    indexed.SetPalette({Blue, White, Red});
    indexed.SetPixelIndex(1, 0, 2);
    TGIFImage other;
    other.Assign(indexed);
    EXPECT_EQ(other.Frames(0)->Pixels(), Indices({0, 2}));
    EXPECT_EQ(other.Frames(0)->ColorMap().ExportPalette(), (TColorArray{Blue, White, Red}));

    // Copies share nothing.
    TGIFImage copy(image);
    copy.Frames(0)->SetPixel(0, 0, 1);
    copy.Frames(0)->GraphicControlExtension().Delay = 7;
    EXPECT_NE(image.Frames(0)->Pixel(0, 0), 1);
    EXPECT_EQ(image.Frames(0)->Delay(), 0);
    copy.MoveFrame(0, 0);
    copy.DeleteFrame(copy.Frames(0));
    EXPECT_EQ(copy.FrameCount(), 0);
    EXPECT_EQ(image.FrameCount(), 1);
}

// Saving keeps nothing behind, whichever frames have maps of their own (a modified GIF item is saved
// each time its size is asked for). The heap in use is the same after many saves as after one.
TEST(GifImage, SavingKeepsNoMemoryBehind)
{
    const struct {
        const char* Name;
        std::vector<bool> LocalMaps; // per frame
    } cases[] = {
        {"a local map, then none", {true, false}},
        {"none, then a local map", {false, true}},
        {"local maps, then none, twice", {true, true, false, true, false}},
        {"none at all", {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGifRecipe recipe;
        recipe.Width = 2;
        recipe.Height = 1;
        recipe.GlobalMap = {Red, Green};
        for (const bool local : c.LocalMaps) {
            TFrameRecipe frame = Frame(0, 0, 2, 1, Indices({1, 0}));
            if (local) frame.LocalMap = {Blue, White};
            recipe.Frames.push_back(frame);
        }
        const TGIFImage image = Load(MakeGif(recipe));
        const QByteArray first = Save(image);
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < 4000; ++i) ASSERT_EQ(Save(image), first);
        const size_t after = mallinfo2().uordblks;
        // A map left behind per save would be some 64 bytes a save, 250 KiB in all.
        EXPECT_LT(after, before + 16 * 1024) << "heap grew by " << (after - before) << " bytes";
    }
}

} // namespace gif_image_test

namespace gif_image_damage_test {

using gif_image_test::Red;
using gif_image_test::ThreeFrames;

// A file laid out by hand, so that each structure's offset is known:
//   0 header, 6 logical screen, 13 global colour table (2 entries), 19 graphic control extension (8 bytes),
//   27 comment extension (7 bytes), 34 frame 0's image descriptor (10 bytes), 44 its local colour table,
//   50 its LZW code size, 51 its data block (2 bytes), 54 terminator, 55 frame 1's image descriptor,
//   65 its LZW code size, 66 its data block, 69 terminator, 70 trailer.
QByteArray HandMade()
{
    QByteArray gif("GIF89a", 6);
    gif += QByteArray("\x02\x00\x01\x00\x80\x00\x00", 7);
    gif += QByteArray("\xFF\x00\x00\x00\x00\xFF", 6);
    gif += QByteArray("\x21\xF9\x04\x08\x0A\x00\x00\x00", 8);
    gif += QByteArray("\x21\xFE\x03" "abc" "\x00", 7);
    gif += QByteArray("\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x80", 10);
    gif += QByteArray("\x00\xFF\x00\x00\x00\x00", 6);
    // Clear, 0, 1, end in codes of 3 bits: the indices 0 and 1.
    gif += QByteArray("\x02\x02\x44\x0A\x00", 5);
    gif += QByteArray("\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00", 10);
    gif += QByteArray("\x02\x02\x44\x0A\x00", 5);
    return gif + ';';
}

QByteArray With(QByteArray Data, int At, const QByteArray& Bytes)
{
    Data.replace(At, Bytes.size(), Bytes);
    return Data;
}

QString LoadError(const QByteArray& Data)
{
    TBytesStream stream(Data);
    TGIFImage image;
    try {
        image.LoadFromStream(stream);
    } catch (const EGIFError& e) {
        EXPECT_EQ(image.FrameCount(), 0);
        return e.Message();
    }
    return QString();
}

TEST(GifImageDamage, TheHandMadeFileReadsWhole)
{
    TBytesStream stream(HandMade());
    TGIFImage image;
    image.LoadFromStream(stream);
    ASSERT_EQ(image.FrameCount(), 2);
    EXPECT_EQ(image.Frames(0)->Pixels(), QByteArray("\x00\x01", 2));
    EXPECT_EQ(image.Frames(1)->Pixels(), QByteArray("\x00\x01", 2));
    EXPECT_EQ(image.Frames(0)->Delay(), 10);
    EXPECT_EQ(image.Frames(0)->Disposal(), dmBackground);
    EXPECT_EQ(image.Frames(0)->ColorMap().Colors(0), RGBColor(0, 255, 0));
    EXPECT_EQ(stream.Position(), HandMade().size());
}

// Each structure cut short or spoilt: the message names the structure, its frame and the offset, whether
// the whole file is decoded at once or its frames only when asked for.
TEST(GifImageDamage, MessagesNameTheStructureAndTheOffset)
{
    const QByteArray good = HandMade();
    const QString past = QStringLiteral("GIF image is not valid: %1 at offset %2 (%3 bytes) runs past the end of the data.");
    const QString pastOne = QStringLiteral("GIF image is not valid: %1 at offset %2 (1 byte) runs past the end of the data.");
    const struct {
        const char* Name;
        QByteArray Data;
        QString Message;
        bool FoundAtIndex; // false: found when the frame decodes
    } cases[] = {
        {"empty", QByteArray(), past.arg("header").arg(0).arg(6), true},
        {"cut in the header", good.left(3), past.arg("header").arg(0).arg(6), true},
        {"no signature", With(good, 0, "PNG"), "GIF image is not valid: header at offset 0: no GIF signature", true},
        {"cut in the logical screen", good.left(10), past.arg("logical screen").arg(6).arg(7), true},
        {"cut in the global colour table", good.left(15), past.arg("global colour table").arg(13).arg(6), true},
        {"nothing after the colour table", good.left(19), pastOne.arg("block or trailer").arg(19), true},
        {"cut before an extension's label", good.left(20), pastOne.arg("extension").arg(20), true},
        {"cut in the control extension", good.left(23), past.arg("extension data block").arg(22).arg(4), true},
        {"cut in the comment", good.left(31), past.arg("extension data block").arg(30).arg(3), true},
        {"cut in the image descriptor", good.left(38), past.arg("image descriptor of frame 0").arg(35).arg(9), true},
        {"cut in the local colour table", good.left(46), past.arg("local colour table of frame 0").arg(44).arg(6), true},
        {"cut before the LZW code size", good.left(50), pastOne.arg("LZW data of frame 0").arg(50), true},
        {"cut in the first frame's data", good.left(52), past.arg("LZW data block of frame 0").arg(51).arg(3), true},
        {"no terminator after the data", good.left(54), pastOne.arg("LZW data block of frame 0").arg(54), true},
        {"cut in the second frame's data", good.left(67), past.arg("LZW data block of frame 1").arg(66).arg(3), true},
        {"no trailer", good.left(70), pastOne.arg("block or trailer").arg(70), true},
        {"unknown block", With(good, 34, "\x99"), "GIF image is not valid: unknown block 0x99 at offset 34", true},
        {"code size of 12 bits", With(good, 65, "\x0C"),
         "GIF image is not valid: LZW data of frame 1 at offset 65: code size 12", false},
        // Clear, then code 7, which no string has yet.
        {"a code the table does not hold", With(good, 67, "\xFC"),
         "GIF image is not valid: LZW data of frame 1 at offset 67: code 7 before the table holds it", false},
        // Clear, 0, then the end: one pixel of two.
        {"data ending before the frame is filled", With(good, 52, QByteArray("\x44\x01", 2)),
         "GIF image is not valid: LZW data of frame 0 at offset 53: the data ends before the frame is filled", false},
        {"a frame claiming more than its data", With(good, 60, QByteArray("\xFF\xFF\xFF\xFF", 4)),
         "GIF image is not valid: frame of 65535x65535 pixels in 2 bytes of image data (frame 1, image data at "
         "offset 65)",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LoadError(c.Data), c.Message);

        TGIFImage indexed;
        try {
            indexed.LoadIndexed(c.Data);
            EXPECT_FALSE(c.FoundAtIndex) << "indexed";
        } catch (const EGIFError& e) {
            EXPECT_TRUE(c.FoundAtIndex);
            EXPECT_EQ(e.Message(), c.Message);
            EXPECT_EQ(indexed.FrameCount(), 0);
            continue;
        }
        ASSERT_EQ(indexed.FrameCount(), 2);
        bool raised = false;
        for (int i = 0; i < 2; ++i) {
            TGIFFrame* frame = indexed.Frames(i);
            const int width = frame->Width();
            for (const auto& ask : std::vector<std::function<void()>>{
                     [frame] { frame->Pixels(); }, [frame] { frame->SampledPixels(QSize(1, 1)); },
                     [frame] { frame->ToQImage(); }, [frame] { frame->ToBitmap(); }, [frame] { frame->SetSize(3, 3); }}) {
                try {
                    ask();
                } catch (const EGIFError& e) {
                    EXPECT_EQ(e.Message(), c.Message);
                    // A frame that could not decode stays as it was, and asks again.
                    EXPECT_TRUE(frame->PixelsPending());
                    EXPECT_EQ(frame->Width(), width);
                    raised = true;
                }
            }
        }
        EXPECT_TRUE(raised);
    }
}

// Every cut of the file and every byte spoilt: each reading either succeeds or raises EGIFError, and no
// frame reads past its data.
TEST(GifImageDamage, EveryCutAndEverySpoiltByteIsRefusedOrRead)
{
    const QByteArray good = MakeGif(ThreeFrames());
    std::vector<QByteArray> damaged;
    for (int n = 0; n < good.size(); ++n) damaged.push_back(good.left(n));
    for (int at = 0; at < good.size(); ++at)
        for (const char value : {'\x00', '\x0B', '\xFF'}) damaged.push_back(With(good, at, QByteArray(1, value)));
    for (const QByteArray& data : damaged) {
        SCOPED_TRACE(data.size());
        // A copy of its exact size: a read past it is a read past its heap block (which a sanitizer sees).
        const QByteArray exact(data.constData(), data.size());
        try {
            LoadError(exact);
            TGIFImage image;
            image.LoadIndexed(exact);
            for (int i = 0; i < image.FrameCount(); ++i) {
                image.Frames(i)->SampledPixels(QSize(3, 3));
                image.Frames(i)->Pixels();
            }
        } catch (const EGIFError&) {
        }
    }
    EXPECT_EQ(LoadError(good.left(good.size() - 1)).left(23), QStringLiteral("GIF image is not valid:"));
}

// A frame sampled at a size shown is the whole frame's pixels at the same places, interlaced or not, decoded
// from the file or from pixels already decoded.
TEST(GifImageDamage, SampledFramesMatchTheWholeFrame)
{
    QByteArray pixels(37 * 23, '\0');
    for (int i = 0; i < pixels.size(); ++i) pixels[i] = char((i * 7 + i / 37) % 16);
    const QSize sizes[] = {QSize(37, 23), QSize(5, 4), QSize(1, 1), QSize(36, 2), QSize(74, 46)};
    for (const bool interlace : {false, true}) {
        TGifRecipe recipe;
        recipe.Width = 37;
        recipe.Height = 23;
        recipe.GlobalMap.assign(16, Red);
        TFrameRecipe frame = Frame(0, 0, 37, 23, pixels);
        frame.Interlace = interlace;
        recipe.Frames = {frame};
        const QByteArray file = MakeGif(recipe);
        for (const QSize size : sizes) {
            SCOPED_TRACE(QStringLiteral("%1x%2 interlaced %3").arg(size.width()).arg(size.height()).arg(interlace).toStdString());
            QByteArray expected;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    expected += pixels[(y * 23 / size.height()) * 37 + x * 37 / size.width()];
            TGIFImage image;
            image.LoadIndexed(file);
            EXPECT_EQ(image.Frames(0)->SampledPixels(size), expected);
            EXPECT_TRUE(image.Frames(0)->PixelsPending());
            EXPECT_EQ(image.Frames(0)->Pixels(), pixels);
            EXPECT_EQ(image.Frames(0)->SampledPixels(size), expected);
        }
    }
}

} // namespace gif_image_damage_test
