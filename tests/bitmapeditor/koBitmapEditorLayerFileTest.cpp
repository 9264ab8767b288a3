#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorLayerFile.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "platform/Graphics.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "EditorTesting.h"

#include <gtest/gtest.h>

#include <tuple>

#include <bit>
#include <vector>

namespace ko_bitmap_editor_layer_file_test {

QByteArray Le16(int Value)
{
    QByteArray bytes;
    bytes.append(char(Value & 0xFF));
    bytes.append(char((Value >> 8) & 0xFF));
    return bytes;
}

QByteArray Le32(int32_t Value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i) bytes.append(char((uint32_t(Value) >> (8 * i)) & 0xFF));
    return bytes;
}

QByteArray Le32s(std::initializer_list<int32_t> Values)
{
    QByteArray bytes;
    for (int32_t v : Values) bytes += Le32(v);
    return bytes;
}

QByteArray F32(float Value) { return Le32(std::bit_cast<int32_t>(Value)); }

QByteArray String(const QString& Value)
{
    return Le32(int32_t(Value.size())) +
           QByteArray(reinterpret_cast<const char*>(Value.utf16()), Value.size() * 2);
}

QByteArray Signature() { return QByteArray("KestovarLayerFile"); }

// A BMP file with a 40-byte header and 32-bit pixels, as older files hold them; Pixels row by row from
// the top.
QByteArray Bmp40(int Width, int Height, const std::vector<TColor32>& Pixels, bool TopDown)
{
    QByteArray bytes = QByteArray("BM") + Le32(54 + Width * Height * 4) + Le32(0) + Le32(54);
    bytes += Le32s({40, Width, TopDown ? -Height : Height}) + Le16(1) + Le16(32) +
             Le32s({0, Width * Height * 4, 0, 0, 0, 0});
    for (int row = 0; row < Height; ++row) {
        const int y = TopDown ? row : Height - 1 - row;
        for (int x = 0; x < Width; ++x) bytes += Le32(int32_t(Pixels[size_t(y * Width + x)]));
    }
    return bytes;
}

// An RLE8 BMP of one palette entry: a header that claims Width x Height, then the run-length bytes.
QByteArray Rle8(int Width, int Height, const QByteArray& Runs, int ColoursUsed = 1)
{
    return QByteArray("BM") + Le32(58 + int(Runs.size())) + Le32(0) + Le32(58) + Le32s({40, Width, Height}) + Le16(1) +
           Le16(8) + Le32s({1, int32_t(Runs.size()), 0, 0, ColoursUsed, 0}) + Le32(0x00FF0000) + Runs;
}

// The tail of a record after the pixels: position (0, 0), Internal, Enabled, Selected, locks, changed,
// name index.
QByteArray Settings(bool Enabled, bool Selected, uint8_t Locks, int NameIndex)
{
    QByteArray bytes = F32(0) + F32(0);
    bytes.append(char(0));
    bytes.append(char(Enabled));
    bytes.append(char(Selected));
    bytes.append(char(Locks));
    bytes.append(char(0));
    return bytes + Le32(NameIndex);
}

TArrayOfFixedPoint Rectangle(int Left, int Top, int Right, int Bottom)
{
    return {FixedPoint(Left, Top), FixedPoint(Right, Top), FixedPoint(Right, Bottom), FixedPoint(Left, Bottom)};
}

template <typename E, typename F>
QString MessageOf(F&& Action)
{
    try {
        Action();
    } catch (const E& e) {
        return e.Message();
    }
    return QStringLiteral("<nothing raised>");
}

class LayerFile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
    }
    static QByteArray Save(TBitmapEditor& Editor)
    {
        TBytesStream stream;
        Editor.SaveToStream(stream);
        EXPECT_EQ(stream.Position(), stream.Size());
        return stream.Bytes();
    }
    static void Load(TBitmapEditor& Editor, const QByteArray& File)
    {
        TBytesStream stream(File);
        Editor.LoadFromStream(stream);
        EXPECT_EQ(stream.Position(), File.size());
    }
    static std::vector<TColor32> Flat(TBitmapEditor& Editor)
    {
        TBitmap32 flat;
        Editor.SaveToBitmap32(flat, false);
        return Pixels(flat);
    }
    // Where the first layer record starts in a file of a W x H picture.
    static int FirstRecord(int Width, int Height) { return 138 + Width * Height * 4 + 17 + 2 + 2 + 4; }

    TBitmapEditor Editor;
};

TEST_F(LayerFile, OnePixelWithoutLayersGoldenBytes)
{
    Editor.SetBitmap(Image(1, 1, 0xFF336699));
    const QByteArray expected = QByteArray::fromHex(
        "424d 8e000000 0000 0000 8a000000"            // file header: 142 bytes, pixels at 138
        "7c000000 01000000 01000000 0100 2000"        // V5 header: 1 x 1, 1 plane, 32 bits
        "03000000 04000000 00000000 00000000"         // BI_BITFIELDS, 4 bytes of pixels, resolutions
        "00000000 00000000"                           // colours used, important
        "0000ff00 00ff0000 ff000000 000000ff"         // masks R, G, B, A
        "42475273"                                    // LCS_sRGB
        "000000000000000000000000000000000000000000000000000000000000000000000000" // end points
        "000000000000000000000000"                    // gammas
        "04000000 00000000 00000000 00000000"         // LCS_GM_IMAGES, profile, reserved
        "996633ff"                                    // the pixel
        "4b6573746f7661724c6179657246696c65"          // "KestovarLayerFile"
        "0300 0100 00000000");                        // file version 3, state version 1, no layers
    ASSERT_EQ(expected.size(), 167);
    const QByteArray file = Save(Editor);
    EXPECT_EQ(file.toHex(' '), expected.toHex(' '));

    TBitmapEditor other;
    Load(other, file);
    EXPECT_EQ(other.GetImageSize(), QPoint(1, 1));
    EXPECT_EQ(other.GetImageBitmap().Pixel(0, 0), 0xFF336699u);
    EXPECT_EQ(other.GetLayers()->GetCount(), 0);
}

TEST_F(LayerFile, LayerRecordKeepsOnlyTheBoundsOfThePixelsWithAlpha)
{
    Editor.SetBitmap(Image(10, 10, 0));
    IBitmapEditorLayer* layer = Editor.GetLayers()->Add();
    layer->SetEnabled(true);
    layer->GetBitmap().SetPixel(5, 7, 0xFF010203);
    const QByteArray expected = Le16(4) + Le32s({100, 10, 10, 5, 7, 6, 8}) + Le32(int32_t(0xFF010203)) +
                                String(QStringLiteral("Layer 1")) + Settings(true, false, 0, 1) + Le32s({-1, 255}) +
                                String(QString());
    TBytesStream record;
    layer->SaveToStream(record);
    EXPECT_EQ(record.Bytes().toHex(' '), expected.toHex(' '));
    const QByteArray file = Save(Editor);
    EXPECT_EQ(file.mid(FirstRecord(10, 10)), expected);

    // An empty layer stores no rows; it reads back transparent white.
    layer->GetBitmap().Clear(0);
    TBytesStream empty;
    layer->SaveToStream(empty);
    EXPECT_EQ(empty.Bytes().mid(2, 28), Le32s({100, 10, 10, 9, 9, 0, 0}));
    empty.SetPosition(0);
    layer->LoadFromStream(empty);
    EXPECT_EQ(empty.Position(), empty.Size());
    EXPECT_EQ(Pixels(layer->GetBitmap()), std::vector<TColor32>(100, 0x00FFFFFF));
}

TEST_F(LayerFile, FiveLayersWithModesOpacitiesLocksAndRingsRoundTrip)
{
    Editor.SetBitmap(Image(12, 10, 0xFF204060));
    IBitmapEditorLayers* layers = Editor.GetLayers();
    struct TSetup {
        QString Name;
        QString BlendMode;
        uint8_t Opacity;
        bool Enabled;
        TBitmapEditorLayerLocks Locks;
        TColor32 Colour;
        QRect Area;
    } setups[] = {
        {{}, {}, 255, true, {}, 0, {}},
        {QStringLiteral("Shade"), QStringLiteral("multiply"), 200, true, {llImage}, 0xFF3366CC, QRect(2, 1, 8, 4)},
        {QStringLiteral("Ebene \u4E8C \u0416"), QStringLiteral("screen"), 90, false, {}, 0x80FFEE00, QRect(0, 5, 12, 5)},
        {QStringLiteral("Cut-out"), QStringLiteral("mask"), 255, true, {llMove, llOpacity}, 0xFF000000, QRect(4, 4, 3, 3)},
        {{}, {}, 10, true, {}, 0x40102030, QRect(11, 9, 1, 1)},
    };
    for (const TSetup& setup : setups) {
        IBitmapEditorLayer* layer = layers->Add();
        if (!setup.Name.isEmpty()) layer->SetName(setup.Name);
        layer->SetBlendMode(setup.BlendMode);
        layer->SetOpacity(setup.Opacity);
        layer->SetEnabled(setup.Enabled);
        layer->SetLock(setup.Locks);
        for (int y = setup.Area.top(); y <= setup.Area.bottom(); ++y)
            for (int x = setup.Area.left(); x <= setup.Area.right(); ++x) layer->GetBitmap().SetPixel(x, y, setup.Colour);
    }
    layers->GetLayer(4)->Select(true);
    layers->GetLayer(1)->Link(layers->GetLayer(3));
    Editor.GetMask()->ApplySelection(Rectangle(1, 1, 5, 5), soReplace);

    std::vector<TLayerFace> faces;
    for (int i = 0; i < 5; ++i) faces.push_back(Face(layers->GetLayer(i)));
    const std::vector<TColor32> flat = Flat(Editor);
    const QByteArray file = Save(Editor);

    TBitmapEditor other;
    other.SetBitmap(Image(3, 3, 0xFFFFFFFF));
    other.GetLayers()->Add();
    other.GetMask()->ApplySelection(Rectangle(0, 0, 2, 2), soReplace);
    Load(other, file);
    IBitmapEditorLayers* loaded = other.GetLayers();
    ASSERT_EQ(loaded->GetCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Face(loaded->GetLayer(i)), faces[size_t(i)]) << "layer " << i;
    EXPECT_TRUE(loaded->GetLayer(1)->GetLinks()->Contains(loaded->GetLayer(3)));
    EXPECT_EQ(loaded->GetLayer(1)->GetLinks()->GetCount(), 2);
    EXPECT_EQ(other.Layer(), loaded->GetLayer(4));
    EXPECT_EQ(other.GetImageSize(), QPoint(12, 10));
    EXPECT_EQ(Pixels(other.GetImageBitmap()), std::vector<TColor32>(120, 0));
    EXPECT_FALSE(other.GetMask()->GetHasMask() && !other.GetMask()->MaskEmpty(0));
    EXPECT_EQ(Flat(other), flat);
    // Written again, the loaded image gives the same file.
    EXPECT_EQ(Save(other), file);
}

TEST_F(LayerFile, RingsComeBackWithFreshGroupNumbers)
{
    Editor.SetBitmap(Image(4, 4, 0xFF000000));
    IBitmapEditorLayers* layers = Editor.GetLayers();
    for (int i = 0; i < 4; ++i) layers->Add();
    auto layer = [&](int i) { return static_cast<TBitmapEditorLayer*>(layers->GetLayer(i)); };
    layer(1)->Link(layer(3));
    layer(1)->SetLinkGroupID(7);
    layer(3)->SetLinkGroupID(7);
    const QByteArray file = Save(Editor);
    auto groupOf = [&](int i) {
        // The link group of a record of a 4 x 4 layer lies after its pixels, name and settings.
        TBytesStream stream(file);
        stream.SetPosition(FirstRecord(4, 4));
        int64_t pixels = 0;
        TStreamReader reader(stream);
        for (int r = 0; r < i; ++r) ReadLayerRecord(reader.Reader(), r, pixels);
        return ReadLayerRecord(reader.Reader(), i, pixels).LinkGroupID;
    };
    EXPECT_EQ(groupOf(1), 7);
    EXPECT_EQ(groupOf(3), 7);
    EXPECT_EQ(groupOf(2), -1);

    TBitmapEditor other;
    Load(other, file);
    auto loaded = [&](int i) { return static_cast<TBitmapEditorLayer*>(other.GetLayers()->GetLayer(i)); };
    EXPECT_TRUE(loaded(1)->GetLinks()->Contains(loaded(3)));
    EXPECT_EQ(loaded(1)->LinkGroupID(), 0);
    EXPECT_EQ(loaded(3)->LinkGroupID(), 0);
    for (int i : {0, 2}) {
        EXPECT_FALSE(loaded(i)->GetLinked()) << i;
        EXPECT_EQ(loaded(i)->LinkGroupID(), -1) << i;
    }
}

TEST_F(LayerFile, APendingMoveIsSavedAsShiftedPixels)
{
    Editor.SetBitmap(Image(8, 2, 0));
    IBitmapEditorLayer* layer = Editor.GetLayers()->Add();
    layer->GetBitmap().SetPixel(1, 0, 0xFFABCDEF);
    layer->SetPosition({2.6f, 0});
    const QByteArray file = Save(Editor);
    EXPECT_EQ(layer->GetPosition(), (TFloatPoint{0, 0}));
    EXPECT_EQ(layer->GetBitmap().Pixel(4, 0), 0xFFABCDEFu);
    // Rectangle (4, 0, 5, 1), one pixel, then the name; the position after it is (0, 0).
    const QByteArray record = file.mid(FirstRecord(8, 2));
    EXPECT_EQ(record.mid(14, 16), Le32s({4, 0, 5, 1}));
    EXPECT_EQ(record.mid(34 + 4 + 14, 8), F32(0) + F32(0));
}

TEST_F(LayerFile, AFloatingSelectionIsSavedInItsLayer)
{
    Editor.SetBitmap(Image(8, 8, 0xFF0000FF));
    IBitmapEditorLayer* layer = Editor.GetLayers()->Add();
    layer->SetEnabled(true);
    layer->Select(true);
    for (int x = 0; x < 8; ++x) layer->GetBitmap().SetPixel(x, 2, 0xFFFFFF00);
    Editor.GetMask()->ApplySelection(Rectangle(0, 0, 4, 4), soReplace);
    Editor.LockFloat();
    ASSERT_NE(Editor.FloatSelection(faCutMove), nullptr);
    Editor.GetFloatingSelection()->SetOffset({3, 3});
    Editor.UnlockFloat();
    const std::vector<TColor32> flat = Flat(Editor);

    TBitmapEditor other;
    Load(other, Save(Editor));
    // The cut pixels are in the layer, where the selection was dropped.
    EXPECT_EQ(Flat(other), flat);
    EXPECT_EQ(other.GetLayers()->GetLayer(0)->GetBitmap().Pixel(3, 5), 0xFFFFFF00u);
}

TEST_F(LayerFile, OlderVersionsLoad)
{
    const std::vector<TColor32> lead{0xFF0000FF};
    const std::vector<TColor32> base{0xFF00FF00, 0xFF00FF01};
    // Record version 1: a BMP (top-down) for the pixels, no link group, no blend mode; a negative name
    // length is an empty name.
    const QByteArray record1 = Le16(1) + Le32s({2, 2, 1}) + Bmp40(2, 1, {0x80112233, 0xFF445566}, true) + Le32(-3) +
                               Settings(true, true, 0x05, 4) + Le32(77);
    // Record version 2: a bottom-up BMP and a link group, still no blend mode.
    const QByteArray record2 = Le16(2) + Le32s({2, 2, 1}) + Bmp40(2, 1, {0xFF000001, 0xFF000002}, false) +
                               String(QStringLiteral("Two")) + Settings(false, false, 0, 2) + Le32s({-1, 300});
    struct TCase {
        const char* Name;
        QByteArray File;
    } cases[] = {
        {"version 1", Bmp40(1, 1, lead, false) + Signature() + Le16(1) + Bmp40(2, 1, base, false) + Le32(2) +
                          record1 + record2},
        {"version 2", Bmp40(1, 1, lead, false) + Signature() + Le16(2) + Bmp40(2, 1, base, false) + Le16(1) +
                          Le32(2) + record1 + record2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmapEditor editor;
        editor.SetBitmap(Image(5, 5, 0xFFFFFFFF));
        Load(editor, c.File);
        // The second BMP is the base image; with layers it is cleared.
        EXPECT_EQ(editor.GetImageSize(), QPoint(2, 1));
        EXPECT_EQ(Pixels(editor.GetImageBitmap()), std::vector<TColor32>(2, 0));
        IBitmapEditorLayers* layers = editor.GetLayers();
        ASSERT_EQ(layers->GetCount(), 2);
        auto* first = static_cast<TBitmapEditorLayer*>(layers->GetLayer(0));
        EXPECT_EQ(first->GetName(), QString());
        EXPECT_EQ(Pixels(first->GetBitmap()), (std::vector<TColor32>{0x80112233, 0xFF445566}));
        EXPECT_TRUE(first->GetEnabled());
        EXPECT_TRUE(first->GetSelected());
        EXPECT_EQ(first->GetLock(), (TBitmapEditorLayerLocks{llOpacity, llMove}));
        EXPECT_EQ(first->NameIndex(), 4);
        EXPECT_EQ(first->GetOpacity(), 77);
        EXPECT_EQ(first->GetBlendMode(), QString());
        EXPECT_FALSE(first->GetLinked());
        auto* second = static_cast<TBitmapEditorLayer*>(layers->GetLayer(1));
        EXPECT_EQ(second->GetName(), QStringLiteral("Two"));
        EXPECT_EQ(Pixels(second->GetBitmap()), (std::vector<TColor32>{0xFF000001, 0xFF000002}));
        EXPECT_EQ(second->GetOpacity(), 300 & 0xFF);
        EXPECT_FALSE(second->GetEnabled());
    }
}

TEST_F(LayerFile, LeadingPictureIsAnOrdinaryBmp)
{
    Editor.SetBitmap(Image(3, 2, 0xFF405060));
    IBitmapEditorLayer* layer = Editor.GetLayers()->Add();
    layer->SetEnabled(true);
    layer->GetBitmap().SetPixel(2, 1, 0xFFFF0000);
    const QByteArray file = Save(Editor);
    const QImage picture = QImage::fromData(file, "BMP");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(3, 2));
    EXPECT_EQ(picture.pixel(2, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, 0x405060u);
}

TEST_F(LayerFile, LeadingPictureIdentifyInterop)
{
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    if (identify.isEmpty()) GTEST_SKIP() << "ImageMagick's identify is not installed";
    Editor.SetBitmap(Image(3, 2, 0xFF405060));
    Editor.GetLayers()->Add()->SetEnabled(true);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("layers.bmp"));
    {
        TFileStream file(path, fmCreate);
        Editor.SaveToStream(file);
    }
    QProcess process;
    process.start(identify, {QStringLiteral("-format"), QStringLiteral("%m %w %h"), path});
    ASSERT_TRUE(process.waitForFinished(60000));
    // It reads the picture and then complains of the layers after it ("length and filesize do not
    // match"), which is why its exit code is not checked.
    EXPECT_EQ(process.readAllStandardOutput().trimmed().toStdString(), "BMP 3 2");
}

TEST_F(LayerFile, LoadingStopsAfterTheFile)
{
    Editor.SetBitmap(Image(2, 2, 0xFF112233));
    Editor.GetLayers()->Add()->SetEnabled(true);
    const QByteArray file = Save(Editor);
    const QByteArray framed = QByteArray("pre") + file + QByteArray("post");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("framed.lay"));
    {
        TFileStream out(path, fmCreate);
        out.WriteBytes(framed);
    }
    TBytesStream memory(framed);
    TFileStream disk(path, fmOpenRead);
    for (TStream* stream : std::initializer_list<TStream*>{&memory, &disk}) {
        stream->SetPosition(3);
        TBitmapEditor other;
        other.LoadFromStream(*stream);
        EXPECT_EQ(stream->Position(), 3 + file.size());
        EXPECT_EQ(other.GetLayers()->GetCount(), 1);
        EXPECT_EQ(Flat(other), Flat(Editor));
    }
}

// The editor as a file, with its mask and hot spot: what a failed load must leave alone.
struct TEditorState {
    QByteArray File;
    std::vector<uint8_t> Mask;
    QPoint HotSpot;
    bool operator==(const TEditorState&) const = default;
};

TEditorState StateOf(TBitmapEditor& Editor)
{
    TBytesStream stream;
    Editor.SaveToStream(stream);
    IBitmapEditorMask* mask = Editor.GetMask();
    return {stream.Bytes(), std::vector<uint8_t>(mask->GetBits(), mask->GetBits() + mask->GetCount()),
            Editor.GetHotSpot()};
}

// One budget over what a picture holds, the same when it is built, saved and read: a step that would
// pass it is refused with the reason before it changes anything, and what the editor lets a user build
// it saves and opens again whole. The sizes are those of the pictures that once saved files the editor
// then refused: 4000 x 3000 with 9 layers grown to 8192 x 6144, and 23 mostly empty layers.
TEST_F(LayerFile, BigPicturesAreRefusedWhereTheyWouldBeBuiltAndWhatIsBuiltReopens)
{
    struct TCase {
        const char* Name;
        int Layers;
        bool Grow; // the canvas is grown after the layers; else layers are added until one is refused
        QString Refusal;
    } cases[] = {
        {"9 layers, canvas grown to 8192 x 6144", 9, true,
         QStringLiteral("A picture of 8192 x 6144 pixels with 9 layers would hold 452984832 pixels, more than the "
                        "268435456 pixels a picture may hold.")},
        {"layers added up to the 23rd", 22, false,
         QStringLiteral("A picture of 4000 x 3000 pixels with 23 layers would hold 276000000 pixels, more than the "
                        "268435456 pixels a picture may hold.")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray file;
        {
            auto editor = std::make_unique<TBitmapEditor>();
            editor->SetBitmap(Image(4000, 3000, 0xFF336699));
            IBitmapEditorLayers* layers = editor->GetLayers();
            {
                TUpdateGuard<IBitmapEditor> update(editor.get());
                for (int i = 0; i < c.Layers; ++i) {
                    IBitmapEditorLayer* layer = layers->Add();
                    layer->SetEnabled(true);
                    layer->GetBitmap().SetPixel(10 * i, 7 * i, 0xFF000000u | uint32_t(i + 1));
                }
            }
            TUndoSteps steps;
            editor->Subscribe(&steps);
            const QString message = MessageOf<EInvalidGraphicOperation>([&] {
                if (c.Grow)
                    editor->ResizeImage(8192, 6144, 0, 0, raCenter);
                else
                    layers->Add();
            });
            editor->Unsubscribe(&steps);
            EXPECT_EQ(message.toStdString(), c.Refusal.toStdString());
            EXPECT_TRUE(steps.Steps.empty());
            EXPECT_EQ(editor->GetImageSize(), QPoint(4000, 3000));
            ASSERT_EQ(layers->GetCount(), c.Layers);
            EXPECT_EQ(layers->GetLayer(0)->GetBitmap().Width(), 4000);
            file = Save(*editor);
        } // gone before the file is read back: two such pictures would be twice the budget
        TBitmapEditor other;
        Load(other, file);
        ASSERT_EQ(other.GetLayers()->GetCount(), c.Layers);
        EXPECT_EQ(other.GetImageSize(), QPoint(4000, 3000));
        for (int i = 0; i < c.Layers; ++i) {
            const TBitmap32& pixels = other.GetLayers()->GetLayer(i)->GetBitmap();
            EXPECT_EQ(pixels.Pixel(10 * i, 7 * i), 0xFF000000u | uint32_t(i + 1)) << i;
            // The first layer took the picture; the others hold one pixel.
            EXPECT_EQ(pixels.Pixel(3999, 2999), i == 0 ? 0xFF336699u : 0x00FFFFFFu) << i;
        }
    }
}

// A record without pixels that claims a size (our writer writes none but for an empty bitmap): a few
// bytes open a layer no larger than the picture, whatever size they claim, and the picture saves and
// opens again as it is.
TEST_F(LayerFile, ARecordWithoutPixelsOpensASmallLayerWhateverSizeItClaims)
{
    const QByteArray head = Bmp40(1, 1, {0xFF000000}, false) + Signature() + Le16(3) + Le16(1) + Le32(1);
    const QByteArray tail = String(QStringLiteral("X")) + Settings(true, true, 0, 1) + Le32s({-1, 255}) + String({});
    const auto layerSize = [](TBitmapEditor& Editor) {
        const TBitmap32& bitmap = Editor.GetLayers()->GetLayer(0)->GetBitmap();
        return QSize(bitmap.Width(), bitmap.Height());
    };
    for (const auto& [version, width, height] : {std::tuple{4, 16384, 16383}, {3, 16384, 16383}, {4, 0, 0}}) {
        SCOPED_TRACE(std::to_string(version) + ": " + std::to_string(width) + " x " + std::to_string(height));
        const QByteArray file = head + Le16(uint16_t(version)) + Le32s({0, width, height}) + tail;
        TBitmapEditor editor;
        Load(editor, file);
        ASSERT_EQ(editor.GetLayers()->GetCount(), 1);
        EXPECT_EQ(layerSize(editor), QSize(1, 1));
        EXPECT_EQ(editor.GetImageSize(), QPoint(1, 1));
        const QByteArray saved = Save(editor);
        TBitmapEditor again;
        Load(again, saved);
        EXPECT_EQ(Save(again), saved);
        EXPECT_EQ(layerSize(again), QSize(1, 1));
    }
}

class DamagedLayerFile : public LayerFile {
protected:
    void SetUp() override
    {
        Editor.SetBitmap(Image(5, 4, 0xFF808080));
        Editor.GetLayers()->Add()->SetEnabled(true);
        Editor.GetLayers()->Add()->GetBitmap().SetPixel(1, 1, 0xFF00FF00);
        Editor.GetMask()->ApplySelection(Rectangle(1, 1, 3, 3), soReplace);
        Editor.SetHotSpot({2, 2});
        Before = StateOf(Editor);
    }
    // Loads a damaged file, expects the error and an untouched editor; returns the message.
    QString LoadDamaged(const QByteArray& File)
    {
        const QString message = MessageOf<EReadError>([&] { Load(Editor, File); });
        EXPECT_TRUE(StateOf(Editor) == Before) << "changed by " << message.toStdString();
        return message;
    }
    TEditorState Before;
};

TEST_F(DamagedLayerFile, EveryTruncationFailsWithTheRecordAndOffsetAndChangesNothing)
{
    TBitmapEditor source;
    source.SetBitmap(Image(3, 2, 0xFF102030));
    source.GetLayers()->Add()->SetEnabled(true);
    IBitmapEditorLayer* top = source.GetLayers()->Add();
    top->SetName(QStringLiteral("Top"));
    top->SetBlendMode(QStringLiteral("screen"));
    top->GetBitmap().SetPixel(2, 1, 0xFF0000FF);
    const QByteArray file = Save(source);
    const int records = FirstRecord(3, 2);
    for (int cut = 0; cut < file.size(); ++cut) {
        SCOPED_TRACE(cut);
        const QString message = LoadDamaged(file.left(cut));
        EXPECT_TRUE(message.contains(QStringLiteral(" at offset "))) << message.toStdString();
        if (cut >= records) EXPECT_TRUE(message.startsWith(QStringLiteral("Layer record "))) << message.toStdString();
    }
}

TEST_F(DamagedLayerFile, DamagedRecordsAreRejectedBeforeTheEditorChanges)
{
    const QByteArray head = Bmp40(1, 1, {0xFF000000}, false) + Signature() + Le16(3) + Le16(1);
    const int at = 58 + 17 + 2 + 2; // the count
    const QByteArray tail = String(QStringLiteral("X")) + Settings(true, true, 0, 1) + Le32s({-1, 255}) + String({});
    struct TCase {
        const char* Name;
        QByteArray File;
        QString Message;
    } cases[] = {
        {"negative count", head + Le32(-2), QStringLiteral("The layer count -2 at offset %1 is not valid.").arg(at)},
        {"negative size", head + Le32(1) + Le16(4) + Le32s({1, -1, 1}),
         QStringLiteral("Layer record 0 at offset %1 has the size -1 x 1, which is not valid.").arg(at + 4)},
        {"huge size", head + Le32(1) + Le16(4) + Le32s({0, 1 << 21, 1}),
         QStringLiteral("Layer record 0 at offset %1 has the size 2097152 x 1, which is not valid.").arg(at + 4)},
        {"rectangle outside", head + Le32(1) + Le16(4) + Le32s({4, 2, 2, 1, 0, 3, 1}) + tail,
         QStringLiteral("Layer record 0 at offset %1 has the pixel rectangle (1, 0, 3, 1) outside its 2 x 2 pixels.").arg(at + 18)},
        {"rows missing", head + Le32(1) + Le16(4) + Le32s({4, 2, 2, 0, 0, 2, 2}) + Le32(0),
         QStringLiteral("Layer record 0 pixel rows at offset %1 (16 bytes) run past the end of the data.").arg(at + 34)},
        {"position not a number", head + Le32(1) + Le16(4) + Le32s({0, 0, 0}) + Le32(0) + F32(std::nanf("")) + F32(0),
         QStringLiteral("Layer record 0 at offset %1 has the position (nan, 0), which is not valid.").arg(at + 4)},
        {"name longer than the data", head + Le32(1) + Le16(4) + Le32s({0, 0, 0}) + Le32(1000000),
         QStringLiteral("Layer record 0 name at offset %1 (2000000 bytes) runs past the end of the data.").arg(at + 22)},
        {"second record damaged", head + Le32(2) + Le16(4) + Le32s({0, 0, 0}) + tail + Le16(4) + Le32s({1, 2, -5}),
         QStringLiteral("Layer record 1 at offset %1 has the size 2 x -5, which is not valid.").arg(at + 4 + 14 + tail.size())},
        {"picture not a BMP", QByteArray("XM") + QByteArray(60, '\0'),
         QStringLiteral("Layer file picture at offset 0 is not a BMP file.")},
        {"signature in another case", Bmp40(1, 1, {0xFF000000}, false) + QByteArray("KESTOVARLAYERFILE") + Le16(3) +
                                          Le16(1) + Le32(0),
         QStringLiteral("Invalid file signature")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LoadDamaged(c.File).toStdString(), c.Message.toStdString());
    }
}

// Pictures are charged from their headers, all of them, before any is decoded: a file of a few bytes that
// asks for gigabytes is refused without allocating them, and a file that is no layer file is refused
// before its picture is decoded.
TEST_F(DamagedLayerFile, HostileFilesAreRefusedBeforeTheirPicturesAreDecoded)
{
    const QByteArray endOfBitmap = QByteArray::fromHex("0001");
    const QByteArray lead = Bmp40(1, 1, {0xFF000000}, false);
    const QByteArray stateHead = Signature() + Le16(3) + Le16(1);
    const int count = 58 + 17 + 2 + 2;
    const QByteArray tail = String(QStringLiteral("X")) + Settings(true, true, 0, 1) + Le32s({-1, 255}) + String({});
    // One pixel in a corner of each: the layer is as large as the record says.
    QByteArray fourSparse;
    for (int i = 0; i < 4; ++i) fourSparse += Le16(4) + Le32s({1, 8192, 16384}) + Le32s({0, 0, 1, 1}) + Le32(-1) + tail;
    const QString past = QStringLiteral(" takes the layers past 268435456 pixels.");
    struct TCase {
        const char* Name;
        QByteArray File;
        QString Message;
    } cases[] = {
        // Decoded, it would be a 2^20 x 256 bitmap and the 32-bit copy of it: two pictures of the budget.
        {"leading RLE picture of 2^20 x 256", Rle8(1 << 20, 256, endOfBitmap) + stateHead + Le32(0),
         QStringLiteral("Layer file picture at offset 0") + past},
        {"version-3 record whose RLE picture is 2^20 x 256",
         lead + stateHead + Le32(1) + Le16(3) + Le32s({1, 1, 1}) + Rle8(1 << 20, 256, endOfBitmap) + tail,
         QStringLiteral("Layer record 0 picture at offset %1").arg(count + 4 + 14) + past},
        {"four records of 8192 x 16384 with a pixel each", lead + stateHead + Le32(4) + fourSparse,
         QStringLiteral("Layer record 2 at offset %1").arg(count + 4 + 2 * (14 + 20 + tail.size())) + past},
        {"leading picture wider than any bitmap", Rle8(1 << 21, 1, endOfBitmap) + stateHead + Le32(0),
         QStringLiteral("Layer file picture at offset 0 has the size 2097152 x 1, which is not valid.")},
        {"32-bit leading picture without its pixels", QByteArray("BM") + Le32(54) + Le32(0) + Le32(54) +
                                                          Le32s({40, 4096, 4096}) + Le16(1) + Le16(32) + Le32s({0, 0, 0, 0, 0, 0}) +
                                                          stateHead + Le32(0),
         QStringLiteral("Layer file picture pixels at offset 54 (67108864 bytes) run past the end of the data.")},
        // A palette the platform's reader refuses: the wrong signature after it is found first.
        {"damaged picture of a file that is no layer file",
         Rle8(64, 64, endOfBitmap, 100000) + QByteArray("NotALayerFile....") + Le16(3) + Le16(1) + Le32(0),
         QStringLiteral("Invalid file signature")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LoadDamaged(c.File).toStdString(), c.Message.toStdString());
    }
    // The budget counts every record together. The 32-bit leading picture's pixels are in the file: they
    // cost nothing.
    QByteArray fourSmall;
    for (int i = 0; i < 4; ++i) fourSmall += Le16(4) + Le32s({1, 64, 64}) + Le32s({0, 0, 1, 1}) + Le32(-1) + tail;
    const QByteArray small = lead + stateHead + Le32(4) + fourSmall;
    TBinaryReader exact(small);
    EXPECT_EQ(ReadLayerFile(exact, 4 * 4096).Records.size(), 4u);
    TBinaryReader over(small);
    EXPECT_EQ(MessageOf<EBinaryReadError>([&] { ReadLayerFile(over, 4 * 4096 - 1); }).toStdString(),
              QStringLiteral("Layer record 3 at offset %1 takes the layers past 16383 pixels.")
                  .arg(count + 4 + 3 * (14 + 20 + tail.size()))
                  .toStdString());

    // Every layer costs its whole area, as the steps that build a picture are charged, whether its pixels
    // are in the file or not: layers that hold their pixels are no way past the budget.
    const QByteArray fourPixels = Le32s({int32_t(0xFF0000FF), int32_t(0xFF00FF00), int32_t(0xFFFF0000), -1});
    QByteArray fourHeld;
    for (int i = 0; i < 4; ++i) fourHeld += Le16(4) + Le32s({4, 2, 2}) + Le32s({0, 0, 2, 2}) + fourPixels + tail;
    const QByteArray held = lead + stateHead + Le32(4) + fourHeld;
    TBinaryReader sixteen(held);
    const TBitmapEditorLayerFile file = ReadLayerFile(sixteen, 16);
    ASSERT_EQ(file.Records.size(), 4u);
    EXPECT_EQ(file.Records[3].Bitmap.Pixel(1, 1), 0xFFFFFFFFu);
    TBinaryReader fifteen(held);
    EXPECT_EQ(MessageOf<EBinaryReadError>([&] { ReadLayerFile(fifteen, 15); }).toStdString(),
              QStringLiteral("Layer record 3 at offset %1 takes the layers past 15 pixels.")
                  .arg(count + 4 + 3 * (14 + 16 + 16 + tail.size()))
                  .toStdString());
}

TEST_F(DamagedLayerFile, ABrokenStateLeavesTheStackAsItWas)
{
    IBitmapEditorLayers* layers = Editor.GetLayers();
    TBytesStream state;
    layers->SaveState(state);
    const QByteArray bytes = state.Bytes();
    TBytesStream broken(bytes.left(bytes.size() - 3));
    EXPECT_THROW(layers->LoadState(broken), EBinaryReadError);
    EXPECT_EQ(broken.Position(), 0);
    EXPECT_TRUE(StateOf(Editor) == Before);
}

} // namespace ko_bitmap_editor_layer_file_test
