// Bitmaps on a real X clipboard: what an editor copies reads in xclip as a PNG and a BMP with their
// alpha, the version-5 block handed back by another program pastes exactly into another editor, and a
// PNG that xclip owns pastes with its alpha. The checks run in a second copy of this program on a
// private Xvfb, which finds its files through ATELIER_X_FILES (see x11/XSessionTesting.h).
#include "bitmaptools/actions/koBitmapEditorActionClip.h"
#include "bitmaptools/actions/koGraphics32Clipboard.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"

#include "Bitmap32Testing.h"
#include "x11/XSessionTesting.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

namespace x_bitmap_clipboard_test {

using namespace x_session_testing;

bool IsChild()
{
    return IsXChild();
}

TBitmap32 Picture()
{
    TBitmap32 bitmap(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) bitmap.SetPixel(x, y, Color32(x * 30, y * 50, 90, (x * 37 + y * 11) % 256));
    return bitmap;
}

// xclip on the clipboard while this program answers the X server's questions about its clipboard.
QByteArray RunXclip(const QStringList& Arguments)
{
    QString errors;
    const QByteArray output = Xclip(Arguments, &errors);
    EXPECT_FALSE(output.isNull()) << errors.toStdString();
    return output;
}

// True once the clipboard's owner offers exactly one of the two types: xclip has taken it over.
bool OffersOnly(const QString& Type, const QString& Other)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->formats().contains(Type) && !data->formats().contains(Other);
}

// An editor with its clipboard actions, as the frame runs them.
class TClipEditor {
public:
    explicit TClipEditor(const TBitmap32& Picture)
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionClip_Initialize();
        Editor.SetBitmap(TBitmap::FromQImage(Picture.ToQImage()));
    }
    void Run(const char* ID)
    {
        auto action = BitmapEditorActionService()->CreateAction(&Editor, QString::fromLatin1(ID));
        ASSERT_TRUE(action && action->GetEnabled()) << ID;
        action->Execute(Editor.GetBuffer());
    }
    // What a paste left floating.
    TBitmap32 Floating()
    {
        IBitmapEditorFloatingSelection* floating = Editor.GetFloatingSelection();
        return floating && floating->GetBitmap() ? *floating->GetBitmap() : TBitmap32();
    }
    TBitmapEditor Editor;
};

} // namespace x_bitmap_clipboard_test

using namespace x_bitmap_clipboard_test;

TEST(XBitmapClipboard, OtherProgramsReadAndOfferBitmapsWithAlphaInterop)
{
    if (IsChild()) GTEST_SKIP() << "the parent's test";
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) GTEST_SKIP() << "xclip is not installed";
    TPrivateDisplay display;
    if (!display.Start()) GTEST_SKIP() << "no private X display could be started";
    QTemporaryDir dir;
    int exitCode = -1;
    const QString output = display.RunChild(QStringLiteral("XBitmapClipboardChild.*"), dir.path(), exitCode);
    EXPECT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << output.toStdString();
}

TEST(XBitmapClipboardChild, CopyReadsInOtherProgramsAndComesBackExactly)
{
    if (!IsChild()) GTEST_SKIP() << "runs on the X tests' own display";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const TBitmap32 picture = Picture();
    TClipEditor source(picture);
    ASSERT_TRUE(SameBitmap32(source.Editor.GetBuffer(), picture));
    source.Run("copy");

    const QByteArray targets = RunXclip({QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("TARGETS")});
    EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
    EXPECT_TRUE(targets.contains("image/bmp")) << targets.toStdString();
    for (const char* type : {"image/png", "image/bmp"}) {
        const QByteArray file = RunXclip({QStringLiteral("-o"), QStringLiteral("-t"), QString::fromLatin1(type)});
        QBuffer buffer;
        buffer.setData(file);
        QImageReader reader(&buffer);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << type << ": " << reader.errorString().toStdString();
        EXPECT_TRUE(SameBitmap32(TBitmap32(image), picture)) << type;
    }

    // ImageMagick reads the BMP another program receives with its alpha.
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    if (!identify.isEmpty()) {
        const QString bmp = XChildFile(QStringLiteral("copy.bmp"));
        QFile file(bmp);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RunXclip({QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("image/bmp")}));
        file.close();
        QProcess magick;
        magick.start(identify, {QStringLiteral("-format"), QStringLiteral("%w %h %A"), bmp});
        ASSERT_TRUE(magick.waitForFinished(60000));
        EXPECT_EQ(QString::fromLatin1(magick.readAllStandardOutput()).trimmed(), QStringLiteral("7 5 True"));
    }

    // The block as another program hands it over again: another editor pastes it pixel for pixel.
    const QByteArray block = RunXclip({QStringLiteral("-o"), QStringLiteral("-t"), DIBV5MimeType()});
    // The block keeps room for three masks after the pixels, as a clipboard block of this kind does.
    const QByteArray packed = Bitmap32ToDIBV5(picture);
    ASSERT_EQ(block.size(), packed.size() + 12);
    ASSERT_EQ(block.left(packed.size()), packed);
    const QString path = XChildFile(QStringLiteral("block.bin"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(block);
    out.close();
    RunXclip({QStringLiteral("-t"), DIBV5MimeType(), QStringLiteral("-i"), path});
    ASSERT_TRUE(QTest::qWaitFor([] { return OffersOnly(DIBV5MimeType(), QStringLiteral("image/png")); }, 5000));
    TClipEditor target(TBitmap32(9, 9));
    target.Run("paste");
    EXPECT_TRUE(SameBitmap32(target.Floating(), picture));
}

TEST(XBitmapClipboardChild, PngOwnedByXclipPastesWithItsAlpha)
{
    if (!IsChild()) GTEST_SKIP() << "runs on the X tests' own display";
    // A fully transparent picture too: not one alpha byte set, colour under all of them.
    TBitmap32 clear(4, 3);
    clear.Clear(0x00336699);
    for (const TBitmap32& picture : {Picture(), clear}) {
        const QString path = XChildFile(QStringLiteral("picture.png"));
        ASSERT_TRUE(picture.ToQImage().save(path, "PNG"));
        RunXclip({QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), path});
        ASSERT_TRUE(QTest::qWaitFor([] { return OffersOnly(QStringLiteral("image/png"), DIBV5MimeType()); }, 5000));
        TClipEditor target(TBitmap32(9, 9));
        target.Run("paste");
        EXPECT_TRUE(SameBitmap32(target.Floating(), picture)) << picture.Width();
        // Another program takes the clipboard over before the next picture.
        QGuiApplication::clipboard()->setText(QStringLiteral("between"));
    }
}
