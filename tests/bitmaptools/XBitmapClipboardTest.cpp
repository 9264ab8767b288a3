// Bitmaps on a real X clipboard: what an editor copies reads in xclip as a PNG and a BMP with their
// alpha, the version-5 block handed back by another program pastes exactly into another editor, and a
// PNG that xclip owns pastes with its alpha. The checks run in a second copy of this program on a
// private Xvfb, which finds its files through ATELIER_X_FILES.
#include "bitmaptools/actions/koBitmapEditorActionClip.h"
#include "bitmaptools/actions/koGraphics32Clipboard.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"

#include "Bitmap32Testing.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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

bool IsChild()
{
    return qEnvironmentVariableIsSet("ATELIER_X_FILES");
}

// A private Xvfb that picks a free display itself and names it on its output.
class TPrivateDisplay {
public:
    ~TPrivateDisplay()
    {
        if (FServer.state() == QProcess::NotRunning) return;
        FServer.terminate();
        if (!FServer.waitForFinished(5000)) FServer.kill();
        FServer.waitForFinished(5000);
    }
    bool Start()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty()) return false;
        FServer.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        if (!FServer.waitForStarted(5000)) return false;
        while (!FOutput.contains('\n') && FServer.waitForReadyRead(10000)) FOutput += FServer.readAllStandardOutput();
        Name = QStringLiteral(":") + QString::fromLatin1(FOutput.trimmed());
        return FOutput.contains('\n');
    }
    QString Name;

private:
    QProcess FServer;
    QByteArray FOutput;
};

TBitmap32 Picture()
{
    TBitmap32 bitmap(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) bitmap.SetPixel(x, y, Color32(x * 30, y * 50, 90, (x * 37 + y * 11) % 256));
    return bitmap;
}

QString Xclip()
{
    return QStandardPaths::findExecutable(QStringLiteral("xclip"));
}

// Runs xclip while this program answers the X server's questions about its clipboard.
QByteArray RunXclip(const QStringList& Arguments)
{
    QProcess process;
    process.start(Xclip(), QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard")} + Arguments);
    // xclip -i forks a server of the selection and ends; -o ends once it has the data.
    QElapsedTimer timer;
    timer.start();
    while (!process.waitForFinished(20) && timer.elapsed() < 20000) QCoreApplication::processEvents();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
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
    if (Xclip().isEmpty()) GTEST_SKIP() << "xclip is not installed";
    TPrivateDisplay display;
    if (!display.Start()) GTEST_SKIP() << "no private X display could be started";
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.Name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("ATELIER_X_FILES"), dir.path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=XBitmapClipboardChild.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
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
        const QString bmp = QDir(qEnvironmentVariable("ATELIER_X_FILES")).filePath(QStringLiteral("copy.bmp"));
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
    const QString path = QDir(qEnvironmentVariable("ATELIER_X_FILES")).filePath(QStringLiteral("block.bin"));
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
        const QString path = QDir(qEnvironmentVariable("ATELIER_X_FILES")).filePath(QStringLiteral("picture.png"));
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
