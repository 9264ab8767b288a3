// Files and pictures that another X program owns on a real X clipboard paste through the combo target
// as the bitmap editor sets it up: xclip serving a file list as text/uri-list, and a BMP file made by
// ImageMagick served as image/bmp. The checks run in a second copy of this program on a private Xvfb.
#include "DropFilesTesting.h"
#include "XTesting.h"
#include "dragdrop/DropComboTarget.h"
#include "dragdrop/QtDropBridge.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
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
    RunChild(Server, ChildTest, Expect);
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

    // A browser's link with its title (UTF-16), which Qt lists only as text/uri-list.
    const QString link = QStringLiteral("https://example.org/seite\nBeispiel \u00fcber Links");
    const QString moz = dir.filePath(QStringLiteral("link"));
    QFile mozFile(moz);
    ASSERT_TRUE(mozFile.open(QIODevice::WriteOnly));
    mozFile.write(reinterpret_cast<const char*>(link.utf16()), link.size() * 2);
    mozFile.close();
    PasteInChild(server, QStringLiteral("text/x-moz-url"), moz, "XDropFilesChild.Link", link);
}

// A half-transparent picture that another Qt program copied (QClipboard::setImage): Qt offers it as PNG
// and as a BMP without alpha; the paste keeps the alpha.
TEST(XDropFiles, PictureCopiedByAnotherQtProgramKeepsItsAlphaInterop)
{
    if (IsXChild()) GTEST_SKIP() << "the parent's test";
    TXServer server;
    if (!server.Start()) GTEST_SKIP() << "no private X display could be started";
    QTemporaryDir dir;
    QImage picture(4, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) picture.setPixel(x, y, qRgba(60 * x, 80 * y, 200, 40 + 60 * x));
    const QString file = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(file, "PNG"));
    QProcess copier;
    QProcessEnvironment environment = server.Environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("ATELIER_DRAGDROP_X_COPY_IMAGE"), file);
    copier.setProcessEnvironment(environment);
    copier.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return copier.canReadLine() || copier.state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(copier.readLine().trimmed(), QByteArray("ready")) << copier.readAllStandardError().toStdString();
    QStringList pixels;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) pixels << QString::number(picture.pixel(x, y), 16);
    RunChild(server, "XDropFilesChild.QtPicture", pixels.join(QLatin1Char(' ')));
    copier.kill();
    copier.waitForFinished(5000);
}

// A link dragged by an X program as browsers drag them (x_link_drag_source: text/x-moz-url with the
// title and text/uri-list, which is all Qt lists), dropped on a widget with the combo target: the title
// stays.
TEST(XDropFiles, LinkDraggedByAnotherXProgramKeepsItsTitle)
{
    if (IsXChild()) GTEST_SKIP() << "the parent's test";
    TXServer server;
    if (!server.Start()) GTEST_SKIP() << "no private X display could be started";
    RunChild(server, "XDropFilesChild.DraggedLink", QStringLiteral("https://example.org/page?id=7\nExample page title"));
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

TEST_F(XDropFilesChild, Link)
{
    Target.SetFormats({mfURL});
    QByteArray url;
    QString title;
    Target.OnDrop = [&](QObject*, TShiftState, QPoint&, uint32_t&) {
        url = Target.URL();
        title = Target.Title();
    };
    ASSERT_TRUE(Target.CanPasteFromClipboard());
    Target.PasteFromClipboard();
    const QStringList expected = Expected().split(QLatin1Char('\n'));
    EXPECT_EQ(QString::fromLatin1(url), expected.value(0));
    EXPECT_EQ(title, expected.value(1));
}

TEST_F(XDropFilesChild, QtPicture)
{
    QStringList pixels;
    Target.OnDrop = [&](QObject*, TShiftState, QPoint&, uint32_t&) {
        const QImage image = Target.Bitmap().ToQImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) pixels << QString::number(image.pixel(x, y), 16);
    };
    ASSERT_TRUE(Target.CanPasteFromClipboard());
    Target.PasteFromClipboard();
    EXPECT_EQ(pixels.join(QLatin1Char(' ')), Expected());
}

TEST_F(XDropFilesChild, DraggedLink)
{
    QWidget window;
    window.setGeometry(100, 100, 200, 150);
    Target.SetFormats({mfURL});
    Target.SetTarget(TWidgetDropControl::Of(&window));
    QByteArray url;
    QString title;
    Target.OnDrop = [&](QObject*, TShiftState, QPoint&, uint32_t&) {
        url = Target.URL();
        title = Target.Title();
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QStringList expected = Expected().split(QLatin1Char('\n'));
    const QPoint at = window.mapToGlobal(window.rect().center());
    // The source is told that the drop was taken.
    EXPECT_EQ(DragLinkFromXSource(at, expected.value(0), expected.value(1)), QStringLiteral("finished 1"));
    EXPECT_EQ(QString::fromLatin1(url), expected.value(0));
    EXPECT_EQ(title, expected.value(1));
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
