// Files and pictures that another X program owns on a real X clipboard paste through the combo target
// as the bitmap editor sets it up: xclip serving a file list as text/uri-list, and a BMP file made by
// ImageMagick served as image/bmp. The checks run in a second copy of this program on a private Xvfb.
#include "DropFilesTesting.h"
#include "XTesting.h"
#include "dragdrop/DropComboTarget.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Serves the file's bytes under the type on the X clipboard, then runs the child test on that display.
void PasteInChild(TXServer& Server, const QString& Type, const QString& File, const char* ChildTest,
                  const QString& Expect)
{
    QProcess owner;
    owner.setProcessEnvironment(Server.Environment());
    owner.start(QStandardPaths::findExecutable(QStringLiteral("xclip")),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), Type, QStringLiteral("-i"), File});
    ASSERT_TRUE(owner.waitForFinished(20000));
    ASSERT_EQ(owner.exitCode(), 0) << owner.readAllStandardError().toStdString();

    QProcess child;
    QProcessEnvironment environment = Server.Environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("ATELIER_DRAGDROP_X_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ATELIER_DRAGDROP_X_EXPECT"), QString::fromLatin1(Expect.toUtf8().toHex()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(ChildTest)});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

QString Expected()
{
    return QString::fromUtf8(QByteArray::fromHex(qgetenv("ATELIER_DRAGDROP_X_EXPECT")));
}

TEST(XDropFiles, FileListAndBitmapOwnedByOtherProgramsPasteInterop)
{
    if (IsXChild()) GTEST_SKIP() << "the parent's test";
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) GTEST_SKIP() << "xclip is not installed";
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    TXServer server;
    if (!server.Start()) GTEST_SKIP() << "no private X display could be started";
    QTemporaryDir dir;

    // Two files, one with a name that needs escaping in a URI.
    QStringList files = {dir.filePath(QStringLiteral("first.png")), dir.filePath(QStringLiteral("zweite Datei ü.bmp"))};
    QByteArray uris;
    for (const QString& f : files) {
        QFile touch(f);
        ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
        uris += QUrl::fromLocalFile(f).toEncoded() + "\r\n";
    }
    const QString list = dir.filePath(QStringLiteral("list"));
    QFile out(list);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(uris);
    out.close();
    PasteInChild(server, QStringLiteral("text/uri-list"), list, "XDropFilesChild.Files", files.join(QLatin1Char('\n')));

    // A 4 x 3 picture, red at the left and blue at the right.
    const QString bmp = dir.filePath(QStringLiteral("picture.bmp"));
    QProcess make;
    make.start(convert, {QStringLiteral("-size"), QStringLiteral("2x3"), QStringLiteral("xc:red"), QStringLiteral("-size"),
                         QStringLiteral("2x3"), QStringLiteral("xc:blue"), QStringLiteral("+append"),
                         QStringLiteral("-type"), QStringLiteral("TrueColor"), QStringLiteral("BMP3:") + bmp});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    PasteInChild(server, QStringLiteral("image/bmp"), bmp, "XDropFilesChild.Picture", QStringLiteral("4x3"));
}

class XDropFilesChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsXChild()) GTEST_SKIP() << "runs on the X tests' own display";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ResetAllDragDrop();
        Target.SetFormats({mfFile, mfBitmap});
    }
    TDropComboTarget Target;
};

TEST_F(XDropFilesChild, Files)
{
    QStringList pasted;
    Target.OnDrop = [&](QObject*, TShiftState, QPoint&, uint32_t&) { Target.Files().AssignTo(pasted); };
    ASSERT_TRUE(Target.CanPasteFromClipboard());
    Target.PasteFromClipboard();
    EXPECT_EQ(pasted, Expected().split(QLatin1Char('\n')));
}

TEST_F(XDropFilesChild, Picture)
{
    int width = 0, height = 0;
    TColor left(0), right(0);
    Target.OnDrop = [&](QObject*, TShiftState, QPoint&, uint32_t&) {
        width = Target.Bitmap().Width();
        height = Target.Bitmap().Height();
        if (width == 4) {
            left = Target.Bitmap().Pixel(0, 2);
            right = Target.Bitmap().Pixel(3, 0);
        }
    };
    ASSERT_TRUE(Target.CanPasteFromClipboard());
    Target.PasteFromClipboard();
    EXPECT_EQ(QStringLiteral("%1x%2").arg(width).arg(height), Expected());
    EXPECT_EQ(left, TColor(0x0000FF));
    EXPECT_EQ(right, TColor(0xFF0000));
}

} // namespace
