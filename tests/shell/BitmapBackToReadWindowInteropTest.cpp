// Pictures edited in the docked window and brought back to what was read, whatever the road (a stroke
// undone with Ctrl+Z, the same pixels painted back by hand, Load image of the same picture): the resource
// is unmarked and the module saved holds the bytes read. One pixel really changed stays marked, and
// ImageMagick reads the change back from the saved module. A 24-bit bitmap, an RLE8 bitmap and a PNG,
// small and 1200 x 1200 (past the size whose as-read check runs on a worker, in a module file big enough
// to be mapped).
#include "../platform/PeerTools.h"
#include "MainWindowTesting.h"
#include "PictureEditorWindowTesting.h"
#include "bitmapeditor/koBitmapEditorAPI.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorView.h"
#include "bitmaptools/actions/koBitmapEditorActionFile.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "editors/koAtelierBitmap.h"
#include "kinds/ResourceKindUnits.h"
#include "shell/koAtelierFrame.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace bitmap_back_to_read_window_interop_test {

struct TPicture {
    const char* Kind;
    const char* File;     // the picture's file, as Load image takes it
    QStringList Write;    // ImageMagick's arguments after the size that write it
    const char* Type;     // the statement it is compiled with
};

const TPicture Pictures[] = {
    {"24-bit bitmap", "true.bmp", {QStringLiteral("gradient:red-blue"), QStringLiteral("-type"), QStringLiteral("truecolor"), QStringLiteral("BMP3:%1")}, "BITMAP"},
    {"RLE8 bitmap", "rle8.bmp",
     {QStringLiteral("gradient:red-blue"), QStringLiteral("-colors"), QStringLiteral("16"), QStringLiteral("-type"), QStringLiteral("palette"),
      QStringLiteral("-compress"), QStringLiteral("RLE"), QStringLiteral("BMP3:%1")},
     "BITMAP"},
    {"PNG", "picture.png", {QStringLiteral("gradient:red-blue"), QStringLiteral("PNG24:%1")}, "RCDATA"},
};

// The data of every resource of a RES file, in order, the empty first record left out.
std::vector<QByteArray> ResourceData(const QByteArray& Res)
{
    std::vector<QByteArray> data;
    qsizetype at = 0;
    while (at + 8 <= Res.size()) {
        const quint32 size = qFromLittleEndian<quint32>(Res.constData() + at);
        const quint32 header = qFromLittleEndian<quint32>(Res.constData() + at + 4);
        if (size > 0) data.push_back(Res.mid(at + header, size));
        at += header + size;
        at = (at + 3) & ~qsizetype(3);
    }
    return data;
}

// A bitmap resource as a file: the file header before its data.
QByteArray BitmapFile(const QByteArray& Dib)
{
    const quint32 headerSize = qFromLittleEndian<quint32>(Dib.constData());
    const int bits = qFromLittleEndian<quint16>(Dib.constData() + 14);
    quint32 colours = qFromLittleEndian<quint32>(Dib.constData() + 32);
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + Dib.size()), file.data() + 2);
    qToLittleEndian<quint32>(14 + headerSize + colours * 4, file.data() + 10);
    return file + Dib;
}

class BitmapBackToReadWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (FindPeerTool(QStringLiteral("convert")).isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
        if (FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres")).isEmpty()) GTEST_SKIP() << "windres is not installed";
        ASSERT_TRUE(Dir.isValid());
        InitializeResourceKinds();
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorToolPen_Initialize();
        koBitmapEditorActionUndo_Initialize();
        koBitmapEditorActionFile_Initialize();
        koAtelierBitmap_Initialize();
        FStarted = true;
        Form = ShowMainWindow(Prompts);
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        if (!FStarted) return;
        koAtelierBitmap_Finalize();
        koBitmapEditorActionFile_Finalize();
        koBitmapEditorActionUndo_Finalize();
        koBitmapEditorToolPen_Finalize();
        koBitmapEditorAction_Finalize();
        koBitmapEditorAPI_Finalize();
        FinalizeResourceKinds();
    }
    TFrameAtelier* Frame() const { return Form->FrameAtelier(); }

    // The pictures of Side x Side as files and compiled into one RES module, saved once by the program so
    // that the module as read is the program's own writing of it.
    QString MakeModule(int Side)
    {
        QString script;
        int name = 0;
        for (const TPicture& picture : Pictures) {
            QStringList arguments{QStringLiteral("-size"), QStringLiteral("%1x%1").arg(Side)};
            for (const QString& argument : picture.Write)
                arguments << (argument.contains(QLatin1String("%1")) ? argument.arg(Path(picture)) : argument);
            const TPeerToolResult made = RunPeerTool(QStringLiteral("convert"), arguments, 120000);
            EXPECT_EQ(made.ExitCode, 0) << made.Err.toStdString();
            script += QStringLiteral("%1 %2 \"%3\"\n").arg(++name).arg(QLatin1String(picture.Type)).arg(QLatin1String(picture.File));
        }
        const QString rc = Dir.filePath(QStringLiteral("pictures.rc")), res = Dir.filePath(QStringLiteral("pictures.res"));
        QFile file(rc);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script.toLatin1());
        file.close();
        const TPeerToolResult compiled = RunPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"),
                                                     {QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-I"), Dir.path(), rc, QStringLiteral("-o"), res},
                                                     120000);
        EXPECT_EQ(compiled.ExitCode, 0) << compiled.Err.toStdString();
        // The RLE8 picture is run-length encoded, or the case tests nothing of it.
        QFile rle(Path(Pictures[1]));
        EXPECT_TRUE(rle.open(QIODevice::ReadOnly));
        EXPECT_EQ(qFromLittleEndian<quint32>(rle.read(34).constData() + 30), 1u) << "ImageMagick wrote no RLE8";
        Form->LoadFile(res);
        Settle();
        Prompts->SaveName = res;
        EXPECT_TRUE(Form->SaveFile(true));
        Settle();
        return res;
    }
    QString Path(const TPicture& Picture) const { return Dir.filePath(QLatin1String(Picture.File)); }
    TCustomResourceItem* Item(int Index) const
    {
        TResourceItemList* items = Frame()->ResourceModule()->Items();
        std::vector<TCustomResourceItem*> written;
        for (int i = 0; i < items->Count(); ++i)
            if (!items->Items(i)->Internal()) written.push_back(items->Items(i));
        return Index < int(written.size()) ? written[size_t(Index)] : nullptr;
    }
    TFrameAtelierBitmap* Open(TCustomResourceItem* Item) { return OpenInPictureEditor(*Form, Item, 4, 120000); }
    // The image pixel shown in the middle of the view.
    static QPoint Middle(TBitmapEditor* Editor)
    {
        return Editor->Image()->ControlToBitmap(Editor->Image()->viewport()->rect().center());
    }
    // Unmarked once the item has answered (a big picture answers after a quiet moment, off the window's
    // thread).
    bool Unmarked(TCustomResourceItem* Item)
    {
        return QTest::qWaitFor([&] {
            Settle();
            return !Item->Modified() && !Frame()->ResourceModule()->Modified() && !Form->Dirty();
        }, 60000);
    }
    // The module saved as it stands, under another name: its bytes.
    QByteArray SavedAs(const QString& Name)
    {
        Prompts->SaveName = Dir.filePath(Name);
        EXPECT_TRUE(Form->SaveFile(true));
        Settle();
        QFile saved(Prompts->SaveName);
        EXPECT_TRUE(saved.open(QIODevice::ReadOnly));
        return saved.readAll();
    }
    // The colour ImageMagick reads at Pixel of a picture file, as 0xRRGGBB.
    uint32_t MagickPixel(const QString& File, QPoint Pixel)
    {
        const TPeerToolResult read = RunPeerTool(
            QStringLiteral("convert"),
            {File, QStringLiteral("-crop"), QStringLiteral("1x1+%1+%2").arg(Pixel.x()).arg(Pixel.y()), QStringLiteral("+repage"),
             QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgb:-")},
            120000);
        EXPECT_EQ(read.ExitCode, 0) << read.Err.toStdString();
        if (read.Out.size() < 3) return 0xFFFFFFFFu;
        const auto* rgb = reinterpret_cast<const uint8_t*>(read.Out.constData());
        return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }

    void RunCases(int Side);

    QTemporaryDir Dir;
    bool FStarted = false;
    TMainWindowUnits Units;
    std::unique_ptr<TFormMain> Form;
    TScriptedPrompts* Prompts = nullptr;
};

void BitmapBackToReadWindow::RunCases(int Side)
{
    const QString module = MakeModule(Side);
    QFile readFile(module);
    ASSERT_TRUE(readFile.open(QIODevice::ReadOnly));
    const QByteArray read = readFile.readAll();
    ASSERT_EQ(ResourceData(read).size(), std::size(Pictures));
    int saves = 0;
    for (int index = 0; index < int(std::size(Pictures)); ++index) {
        const TPicture& picture = Pictures[index];
        SCOPED_TRACE(picture.Kind);
        TCustomResourceItem* item = Item(index);
        ASSERT_NE(item, nullptr);
        TFrameAtelierBitmap* frame = Open(item);
        ASSERT_NE(frame, nullptr);
        TBitmapEditor* editor = frame->Editor();
        const QPoint pixel = Middle(editor);
        ASSERT_TRUE(QRect(0, 0, Side, Side).contains(pixel));
        const TColor32 was = editor->GetBuffer().Pixel(pixel.x(), pixel.y());
        // A colour every picture holds (the palette's last, blue), far from the middle's.
        const TColor32 other = editor->GetBuffer().Pixel(0, Side - 1);
        ASSERT_NE(was, other);
        frame->ColorLossQuestion = [](const QString& Text) {
            ADD_FAILURE() << "asked: " << Text.toStdString();
            return false;
        };
        const struct {
            const char* Road;
            std::function<void()> Back;
        } roads[] = {
            {"stroke then Ctrl+Z", [&] { PressKey(Qt::Key_Z, Qt::ControlModifier); }},
            {"painted back by hand", [&] { PaintPixel(*Form, editor, pixel, was); }},
            {"Load image of the same picture",
             [&] {
                 std::shared_ptr<IBitmapEditorAction> action = BitmapEditorActionService()->CreateAction(editor, QStringLiteral("file.open"));
                 auto* open = dynamic_cast<IBitmapEditorFileOpenAction*>(action.get());
                 ASSERT_NE(open, nullptr);
                 open->OpenFile(Path(picture));
                 ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->Loading(); }, 120000));
                 Settle();
             }},
        };
        for (const auto& road : roads) {
            SCOPED_TRACE(road.Road);
            PaintPixel(*Form, editor, pixel, other);
            ASSERT_EQ(editor->GetBuffer().Pixel(pixel.x(), pixel.y()), other);
            EXPECT_TRUE(item->Modified() || Form->Dirty());
            road.Back();
            EXPECT_EQ(editor->GetBuffer().Pixel(pixel.x(), pixel.y()), was);
            EXPECT_TRUE(Unmarked(item)) << "still marked";
            EXPECT_EQ(Frame()->FindItemNode(item)->StateIndex(), 0) << "the tree marks it changed";
            const QByteArray saved = SavedAs(QStringLiteral("back%1.res").arg(++saves));
            EXPECT_TRUE(saved == read) << "the module saved is not the one read";
        }

        // One pixel really changed: marked, and still marked once the item has had time to answer. (A picture
        // taken in by Load image is shown whole: zoomed in again, as a person would to paint one pixel.)
        editor->SetMagnification(4);
        Settle();
        PaintPixel(*Form, editor, pixel, other);
        QTest::qWait(1000);
        Settle();
        EXPECT_TRUE(item->Modified());
        EXPECT_TRUE(Form->Dirty());
        const QString changed = QStringLiteral("changed%1.res").arg(index);
        const std::vector<QByteArray> data = ResourceData(SavedAs(changed));
        ASSERT_EQ(data.size(), std::size(Pictures));
        const QString picked = Dir.filePath(QStringLiteral("picked-%1").arg(QLatin1String(picture.File)));
        QFile out(picked);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(qstrcmp(picture.Type, "BITMAP") == 0 ? BitmapFile(data[size_t(index)]) : data[size_t(index)]);
        out.close();
        EXPECT_EQ(MagickPixel(picked, pixel), other & 0xFFFFFFu);
        EXPECT_EQ(MagickPixel(picked, pixel + QPoint(1, 0)), MagickPixel(Path(picture), pixel + QPoint(1, 0)));
        // Back as it was read for the next picture: the module reopened from the file read.
        Prompts->Answers = {IMainFormPrompts::paNo};
        Form->LoadFile(module);
        Settle();
    }
}

} // namespace bitmap_back_to_read_window_interop_test

using namespace bitmap_back_to_read_window_interop_test;

TEST_F(BitmapBackToReadWindow, SmallPicturesBackAtWhatWasReadAreUnmarkedAndSaveTheirBytesInterop) { RunCases(40); }

TEST_F(BitmapBackToReadWindow, BigPicturesBackAtWhatWasReadAreUnmarkedAndSaveTheirBytesInterop) { RunCases(1200); }
