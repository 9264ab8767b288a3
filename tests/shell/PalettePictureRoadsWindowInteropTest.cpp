// Palette pictures in the docked window brought back to what was read by three roads: a stroke undone
// with Ctrl+Z, a stroke painted back by hand, and a stroke saved with Ctrl+S, undone with Ctrl+Z and saved
// again. The pictures: a 4-bit and an 8-bit bitmap, a GIF's frame and a 4-bit icon image. After the first
// two roads the title is unmarked and the module saved is the one read, byte for byte. On the third the
// title stays marked after Ctrl+Z (the file holds the stroke) and is unmarked by the second save, whose
// picture ImageMagick (and icotool, for the icon) reads back as the one read.
#include "../platform/PeerTools.h"
#include "MainWindowTesting.h"
#include "PictureEditorWindowTesting.h"
#include "bitmapeditor/koBitmapEditorAPI.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorView.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "designer/koDesignInterface.h"
#include "designer/koDesignObjectInspector.h"
#include "editors/koAtelierBitmap.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemGIF.h"
#include "shell/koAtelierFrame.h"
#include "views/AtelierFrameObjectInspector.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace palette_picture_roads_window_interop_test {

constexpr int Side = 16;

void Add16(QByteArray& Out, uint16_t Value) { Out.append(char(Value & 0xFF)).append(char(Value >> 8)); }
void Add32(QByteArray& Out, uint32_t Value)
{
    Add16(Out, uint16_t(Value & 0xFFFF));
    Add16(Out, uint16_t(Value >> 16));
}

// A Side x Side DIB at Bits (4 or 8) whose table holds 1 << Bits colours, all different, black first;
// pixels run through the entries in diagonal bands. An icon's has twice the height and an AND mask that
// leaves its bottom-left 4 x 4 corner transparent (black under it, as icons store it). Without Black, the
// table holds no black, every pixel shows and the last 4 entries are used by none.
QByteArray PaletteDib(int Bits, bool Icon, bool Black = true)
{
    const int colours = 1 << Bits;
    const int stride = (Side * Bits + 31) / 32 * 4, maskStride = (Side + 31) / 32 * 4;
    QByteArray dib;
    Add32(dib, 40);
    Add32(dib, Side);
    Add32(dib, Icon ? 2 * Side : Side);
    Add16(dib, 1);
    Add16(dib, uint16_t(Bits));
    Add32(dib, 0);
    Add32(dib, uint32_t((stride + (Icon ? maskStride : 0)) * Side));
    Add32(dib, 0);
    Add32(dib, 0);
    Add32(dib, uint32_t(colours));
    Add32(dib, 0);
    for (int i = 0; i < colours; ++i) {
        const int red = i * (256 / colours);
        // Blue, green, red, 0: every entry's red differs; entry 0 is black (or dark blue).
        const bool black = i == 0 && Black;
        dib.append(char(black ? 0 : 200 - i / 2)).append(char(black ? 0 : 255 - red)).append(char(red)).append('\0');
    }
    const auto transparent = [Icon, Black](int X, int Y) { return Icon && Black && X < 4 && Y >= Side - 4; };
    const int used = Black ? colours : colours - 4;
    for (int stored = 0; stored < Side; ++stored) {
        const int y = Side - 1 - stored; // bottom-up
        QByteArray row(stride, '\0');
        for (int x = 0; x < Side; ++x) {
            const int index = transparent(x, y) ? 0 : Black ? 1 + (x + y) / 2 % (colours - 1) : (x + y) / 2 % used;
            const int bit = x * Bits;
            row[bit / 8] = char(uint8_t(row[bit / 8]) | uint8_t(index << (8 - Bits - bit % 8)));
        }
        dib += row;
    }
    if (Icon)
        for (int stored = 0; stored < Side; ++stored) {
            QByteArray row(maskStride, '\0');
            if (transparent(0, Side - 1 - stored)) row[0] = char(0xF0);
            dib += row;
        }
    return dib;
}

// A bitmap file of a DIB.
QByteArray BitmapFile(const QByteArray& Dib)
{
    const quint32 headerSize = qFromLittleEndian<quint32>(Dib.constData());
    const int bits = qFromLittleEndian<quint16>(Dib.constData() + 14);
    quint32 colours = qFromLittleEndian<quint32>(Dib.constData() + 32);
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    QByteArray file("BM");
    Add32(file, quint32(14 + Dib.size()));
    Add32(file, 0);
    Add32(file, 14 + headerSize + colours * 4);
    return file + Dib;
}

// An icon file of one image (the DIB of an RT_ICON resource).
QByteArray IconFile(const QByteArray& Dib)
{
    const int bits = qFromLittleEndian<quint16>(Dib.constData() + 14);
    const int width = qFromLittleEndian<qint32>(Dib.constData() + 4);
    QByteArray file;
    Add16(file, 0);
    Add16(file, 1);
    Add16(file, 1);
    file.append(char(width)).append(char(width)).append(char(bits < 8 ? 1 << bits : 0)).append('\0');
    Add16(file, 1);
    Add16(file, uint16_t(bits));
    Add32(file, uint32_t(Dib.size()));
    Add32(file, 22);
    return file + Dib;
}

// A resource of a RES file: its type ("#2" for an ordinal type), its number and its data.
struct TResource {
    QString Type;
    int Name = -1;
    QByteArray Data;
};

std::vector<TResource> Resources(const QByteArray& Res)
{
    std::vector<TResource> found;
    qsizetype at = 0;
    const auto nameOrOrdinal = [&Res](qsizetype& At, QString& Text, int& Ordinal) {
        if (qFromLittleEndian<quint16>(Res.constData() + At) == 0xFFFF) {
            Ordinal = qFromLittleEndian<quint16>(Res.constData() + At + 2);
            Text = QStringLiteral("#%1").arg(Ordinal);
            At += 4;
            return;
        }
        Ordinal = -1;
        for (quint16 c; (c = qFromLittleEndian<quint16>(Res.constData() + At)) != 0; At += 2) Text += QChar(c);
        At += 2;
    };
    while (at + 8 <= Res.size()) {
        const quint32 size = qFromLittleEndian<quint32>(Res.constData() + at);
        const quint32 header = qFromLittleEndian<quint32>(Res.constData() + at + 4);
        qsizetype field = at + 8;
        TResource resource;
        int typeOrdinal = 0;
        QString name;
        nameOrOrdinal(field, resource.Type, typeOrdinal);
        nameOrOrdinal(field, name, resource.Name);
        resource.Data = Res.mid(at + header, size);
        if (size > 0) found.push_back(resource);
        at += header + size;
        at = (at + 3) & ~qsizetype(3);
    }
    return found;
}

struct TPicture {
    const char* Kind;
    const char* File;     // the picture's file
    const char* Type;     // its resource type in the RES ("#2", "#3" or a name)
    int Name;             // its number
    const char* Suffix;   // what ImageMagick reads the saved resource as
};

const TPicture Pictures[] = {
    {"4-bit bitmap", "b4.bmp", "#2", 1, "bmp"},
    {"8-bit bitmap", "b8.bmp", "#2", 2, "bmp"},
    {"GIF frame", "pic.gif", "GIF", 4, "gif"},
    {"4-bit icon image", "i4.ico", "#3", 1, "ico"},
};

class PalettePictureRoadsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (FindPeerTool(QStringLiteral("convert")).isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
        if (FindPeerTool(QStringLiteral("icotool")).isEmpty()) GTEST_SKIP() << "icotool is not installed";
        if (FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres")).isEmpty()) GTEST_SKIP() << "windres is not installed";
        ASSERT_TRUE(Dir.isValid());
        InitializeResourceKinds();
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorToolPen_Initialize();
        koBitmapEditorActionUndo_Initialize();
        koAtelierBitmap_Initialize();
        // The pane's editors of resource properties, as the program registers them.
        FPreviousProc = RegisterPropertyEditorProc();
        AtelierFrameObjectInspector_Initialize();
        FStarted = true;
        Form = ShowMainWindow(Prompts);
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        if (!FStarted) return;
        RegisterPropertyEditorProc() = FPreviousProc;
        koAtelierBitmap_Finalize();
        koBitmapEditorActionUndo_Finalize();
        koBitmapEditorToolPen_Finalize();
        koBitmapEditorAction_Finalize();
        koBitmapEditorAPI_Finalize();
        FinalizeResourceKinds();
    }
    TFrameAtelier* Frame() const { return Form->FrameAtelier(); }
    QString Path(const QString& Name) const { return Dir.filePath(Name); }
    static void Write(const QString& File, const QByteArray& Bytes)
    {
        QFile out(File);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Bytes);
    }
    static QByteArray Read(const QString& File)
    {
        QFile in(File);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << File.toStdString();
        return in.readAll();
    }

    // The pictures compiled into one RES by windres, opened and saved once by the program, so that the
    // module as read is its own writing; the bytes read.
    QByteArray MakeModule()
    {
        Write(Path(QStringLiteral("b4.bmp")), BitmapFile(PaletteDib(4, false)));
        Write(Path(QStringLiteral("b8.bmp")), BitmapFile(PaletteDib(8, false)));
        Write(Path(QStringLiteral("i4.ico")), IconFile(PaletteDib(4, true)));
        Write(Path(QStringLiteral("own.ico")), IconFile(PaletteDib(4, true, false)));
        const TPeerToolResult gif = RunPeerTool(QStringLiteral("convert"),
                                                {QStringLiteral("-size"), QStringLiteral("%1x%1").arg(Side), QStringLiteral("gradient:red-blue"),
                                                 QStringLiteral("-colors"), QStringLiteral("16"), Path(QStringLiteral("pic.gif"))},
                                                60000);
        EXPECT_EQ(gif.ExitCode, 0) << gif.Err.toStdString();
        const TPeerToolResult listing = RunPeerTool(QStringLiteral("icotool"), {QStringLiteral("-l"), Path(QStringLiteral("i4.ico"))});
        EXPECT_TRUE(listing.Out.contains("--bit-depth=4")) << listing.Out.toStdString();
        Write(Path(QStringLiteral("pictures.rc")), "1 BITMAP \"b4.bmp\"\n2 BITMAP \"b8.bmp\"\n1 ICON \"i4.ico\"\n2 ICON \"own.ico\"\n4 GIF \"pic.gif\"\n");
        const TPeerToolResult compiled = RunPeerTool(
            QStringLiteral("x86_64-w64-mingw32-windres"),
            {QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-I"), Dir.path(), Path(QStringLiteral("pictures.rc")), QStringLiteral("-o"), ModuleFile()},
            60000);
        EXPECT_EQ(compiled.ExitCode, 0) << compiled.Err.toStdString();
        Form->LoadFile(ModuleFile());
        Settle();
        Prompts->SaveName = ModuleFile();
        EXPECT_TRUE(Form->SaveFile(true));
        Settle();
        return Read(ModuleFile());
    }
    QString ModuleFile() const { return Path(QStringLiteral("pictures.res")); }

    // The item of a picture: a resource of the module, or the frame of the GIF.
    TCustomResourceItem* Item(const TPicture& Picture) const
    {
        TResourceItemList* items = Frame()->ResourceModule()->Items();
        for (int i = 0; i < items->Count(); ++i) {
            TCustomResourceItem* item = items->Items(i);
            if (!item->NameIsInteger() || item->NameInteger() != Picture.Name) continue;
            if (auto* gif = dynamic_cast<TGIFResourceItem*>(item); gif && qstrcmp(Picture.Type, "GIF") == 0) {
                // Its frames are made when it is first looked into, as the tree does when it is opened.
                gif->Decode();
                for (TCustomResourceItem* child : *gif->Items())
                    if (dynamic_cast<TGIFResourceItemFrame*>(child)) return child;
                return nullptr;
            }
            const TResourceIdent& kind = item->ResourceType();
            const QString type = IsOrdinalResourceIdent(kind) ? QStringLiteral("#%1").arg(ResourceIdentOrdinal(kind)) : QString(kind);
            if (type == QLatin1String(Picture.Type)) return item;
        }
        return nullptr;
    }
    TFrameAtelierBitmap* Open(TCustomResourceItem* Item) { return OpenInPictureEditor(*Form, Item, 8, 60000); }
    bool TitleMarked() const { return Form->windowTitle().contains(QStringLiteral("Changed")); }
    // Unmarked once the item has answered.
    bool Unmarked(TCustomResourceItem* Item)
    {
        return QTest::qWaitFor([&] {
            Settle();
            return !Item->Modified() && !Frame()->ResourceModule()->Modified() && !TitleMarked();
        }, 20000);
    }
    // The module saved as it stands under another name, which it keeps: its bytes.
    QByteArray SavedAs(const QString& Name)
    {
        Prompts->SaveName = Path(Name);
        EXPECT_TRUE(Form->SaveFile(true));
        Settle();
        return Read(Prompts->SaveName);
    }
    // The pixels ImageMagick reads of a picture file, RGBA, a transparent pixel as 0.
    QByteArray MagickPixels(const QString& File, const char* Suffix)
    {
        const TPeerToolResult read = RunPeerTool(
            QStringLiteral("convert"), {QStringLiteral("%1:%2").arg(QLatin1String(Suffix), File), QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")},
            60000);
        EXPECT_EQ(read.ExitCode, 0) << read.Err.toStdString();
        QByteArray pixels = read.Out;
        for (qsizetype at = 0; at + 3 < pixels.size(); at += 4)
            if (pixels[at + 3] == '\0') pixels[at] = pixels[at + 1] = pixels[at + 2] = '\0';
        EXPECT_EQ(pixels.size(), Side * Side * 4);
        return pixels;
    }
    // The picture's resource of a RES file as a file ImageMagick and icotool read.
    QString Extracted(const QByteArray& Res, const TPicture& Picture, const QString& Name)
    {
        for (const TResource& resource : Resources(Res)) {
            if (resource.Type != QLatin1String(Picture.Type) || resource.Name != Picture.Name) continue;
            const QString file = Path(Name + QLatin1Char('.') + QLatin1String(Picture.Suffix));
            const QByteArray bytes = qstrcmp(Picture.Suffix, "bmp") == 0   ? BitmapFile(resource.Data)
                                     : qstrcmp(Picture.Suffix, "ico") == 0 ? IconFile(resource.Data)
                                                                           : resource.Data;
            Write(file, bytes);
            return file;
        }
        ADD_FAILURE() << "no resource " << Picture.Type << " " << Picture.Name;
        return {};
    }

    QTemporaryDir Dir;
    bool FStarted = false;
    TRegisterPropertyEditorProc FPreviousProc = nullptr;
    TMainWindowUnits Units;
    std::unique_ptr<TFormMain> Form;
    TScriptedPrompts* Prompts = nullptr;
};

TEST_F(PalettePictureRoadsWindow, StrokesBackAtWhatWasReadUnmarkAndSaveThePictureReadInterop)
{
    const QByteArray read = MakeModule();
    ASSERT_FALSE(read.isEmpty());
    const QString pristine = Path(QStringLiteral("read.res"));
    Write(pristine, read);
    const QPoint pixel(Side / 2, Side / 2);
    int saves = 0;
    for (const TPicture& picture : Pictures) {
        SCOPED_TRACE(picture.Kind);
        const QByteArray pixelsRead = MagickPixels(Path(QLatin1String(picture.File)), picture.Suffix);
        const struct {
            const char* Road;
            bool SavesBetween;
            std::function<void(TBitmapEditor*, TColor32 Was)> Back;
        } roads[] = {
            {"stroke then Ctrl+Z", false, [](TBitmapEditor*, TColor32) { PressKey(Qt::Key_Z, Qt::ControlModifier); }},
            {"stroke painted back by hand", false, [&](TBitmapEditor* Editor, TColor32 Was) { PaintPixel(*Form, Editor, pixel, Was); }},
            {"stroke, Ctrl+S, Ctrl+Z, Ctrl+S", true,
             [&](TBitmapEditor*, TColor32) {
                 PressKey(Qt::Key_S, Qt::ControlModifier);
                 EXPECT_FALSE(TitleMarked()) << "the stroke was saved";
                 PressKey(Qt::Key_Z, Qt::ControlModifier);
                 QTest::qWait(300);
                 Settle();
                 EXPECT_TRUE(TitleMarked()) << "the file holds the stroke, not the picture read";
                 PressKey(Qt::Key_S, Qt::ControlModifier);
             }},
        };
        for (const auto& road : roads) {
            SCOPED_TRACE(road.Road);
            // Every road starts from the module read, in a file of its own.
            const QString file = Path(QStringLiteral("road%1.res").arg(++saves));
            Write(file, read);
            Prompts->Answers = {IMainFormPrompts::paNo};
            Form->LoadFile(file);
            Settle();
            TCustomResourceItem* item = Item(picture);
            ASSERT_NE(item, nullptr);
            TFrameAtelierBitmap* frame = Open(item);
            ASSERT_NE(frame, nullptr);
            frame->ColorLossQuestion = [](const QString& Text) {
                ADD_FAILURE() << "asked: " << Text.toStdString();
                return false;
            };
            TBitmapEditor* editor = frame->Editor();
            const TColor32 was = editor->GetBuffer().Pixel(pixel.x(), pixel.y());
            const TColor32 other = editor->GetBuffer().Pixel(Side - 1, 0);
            ASSERT_NE(was, other);
            ASSERT_FALSE(TitleMarked());

            PaintPixel(*Form, editor, pixel, other);
            EXPECT_TRUE(TitleMarked());
            road.Back(editor, was);
            EXPECT_EQ(editor->GetBuffer().Pixel(pixel.x(), pixel.y()), was);
            EXPECT_TRUE(Unmarked(item)) << "still marked: " << Form->windowTitle().toStdString();
            if (!road.SavesBetween) {
                EXPECT_TRUE(SavedAs(QStringLiteral("back%1.res").arg(saves)) == read) << "the module saved is not the one read";
                continue;
            }
            // The picture the second save wrote is the one read, as ImageMagick reads it.
            const QString saved = Extracted(Read(file), picture, QStringLiteral("saved%1").arg(saves));
            EXPECT_TRUE(MagickPixels(saved, picture.Suffix) == pixelsRead) << "the picture saved is not the one read";
            if (qstrcmp(picture.Suffix, "ico") == 0) {
                const TPeerToolResult listing = RunPeerTool(QStringLiteral("icotool"), {QStringLiteral("-l"), saved});
                EXPECT_TRUE(listing.Out.contains("--width=16 --height=16 --bit-depth=4")) << listing.Out.toStdString();
            }
        }
    }
}

// An icon image's Width typed in the Properties pane, a 4-bit image whose table is full without black: typed
// back, the title is unmarked and the module saved is the one read; typed wider and kept, the image keeps its
// 4 bits (black takes an entry no pixel uses), as icotool lists the saved image.
TEST_F(PalettePictureRoadsWindow, IconWidthTypedKeepsItsDepthAndTypedBackSavesTheBytesReadInterop)
{
    const QByteArray read = MakeModule();
    ASSERT_FALSE(read.isEmpty());
    const TPicture icon{"icon image without black", "own.ico", "#3", 2, "ico"};
    TCustomResourceItem* item = Item(icon);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(Open(item), nullptr);
    TRunTimeObjectInspector* pane = Form->FramePropertyInspector()->Inspector();
    const auto typeWidth = [&](const QString& Text) {
        const int index = pane->RowOf(QStringLiteral("Width"));
        ASSERT_GE(index, 0);
        pane->MakeVisible(index);
        QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, {},
                          Form->mapFromGlobal(pane->viewport()->mapToGlobal(pane->ValueRect(index).center())));
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), pane->Editor());
        pane->Editor()->selectAll();
        for (QChar c : Text) QTest::keyClick(Form->windowHandle(), c.toLatin1());
        QTest::keyClick(Form->windowHandle(), Qt::Key_Return);
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    };
    enum TSaved { sNone, sAsRead, sListed };
    const struct {
        const char* Typed;
        bool Marked;
        TSaved Saved; // the module read byte for byte, or the image as icotool lists it
    } steps[] = {
        {"24", true, sNone},
        {"16", false, sAsRead},
        {"24", true, sListed},
    };
    int saves = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "Width " << step.Typed);
        typeWidth(QString::fromLatin1(step.Typed));
        if (step.Marked)
            EXPECT_TRUE(TitleMarked()) << Form->windowTitle().toStdString();
        else
            EXPECT_TRUE(Unmarked(item)) << Form->windowTitle().toStdString();
        if (step.Saved == sNone) continue;
        const QByteArray saved = SavedAs(QStringLiteral("width%1.res").arg(++saves));
        if (step.Saved == sAsRead) {
            EXPECT_TRUE(saved == read) << "the module saved is not the one read";
            continue;
        }
        const TPeerToolResult listing =
            RunPeerTool(QStringLiteral("icotool"), {QStringLiteral("-l"), Extracted(saved, icon, QStringLiteral("wide%1").arg(saves))});
        EXPECT_TRUE(listing.Out.contains("--width=24 --height=16 --bit-depth=4")) << listing.Out.toStdString();
    }
}

} // namespace palette_picture_roads_window_interop_test
