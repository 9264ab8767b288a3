// What the data-transfer layer puts on a real X clipboard, other X programs read in their own types:
// xclip lists and reads HTML as text/html, a file list as text/uri-list and a picture as image/png,
// its alpha included. The offering side runs in a second copy of this program on a private Xvfb.
#include "DropFilesTesting.h"
#include "XTesting.h"
#include "dragdrop/MimeDataObject.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QUrl>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

TEST(XOffer, OtherProgramsReadTheirOwnTypesInterop)
{
    if (IsXChild()) GTEST_SKIP() << "the parent's test";
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) GTEST_SKIP() << "xclip is not installed";
    TXServer server;
    if (!server.Start()) GTEST_SKIP() << "no private X display could be started";
    QProcess child;
    QProcessEnvironment environment = server.Environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("ATELIER_DRAGDROP_X_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=XOfferChild.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// xclip reading the clipboard while this program answers the X server's questions about it.
QByteArray ReadWithXclip(const QString& Type)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("xclip")),
                  {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"), QStringLiteral("-t"), Type});
    QElapsedTimer timer;
    timer.start();
    while (!process.waitForFinished(20) && timer.elapsed() < 20000) QCoreApplication::processEvents();
    EXPECT_EQ(process.exitCode(), 0) << Type.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

TEST(XOfferChild, HtmlFilesAndPicture)
{
    if (!IsXChild()) GTEST_SKIP() << "runs on the X tests' own display";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ResetAllDragDrop();
    const QString fragment = QStringLiteral("<b>fett</b> &amp; grün");
    const QStringList files = {QStringLiteral("/tmp/one.png"), QStringLiteral("/tmp/zwei Dateien ü.bmp")};
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(QColor(200, 100, 50, 0)); // nothing but colour under full transparency
    picture.setPixel(2, 1, qRgba(1, 2, 3, 128));

    auto object = std::make_shared<TMemoryDataObject>();
    object->Add(RegisterClipboardFormat(QStringLiteral("HTML Format")), HtmlClipboardBlock(fragment));
    QByteArray names;
    for (const QString& f : files) names += Utf16Bytes(f);
    object->Add(CF_HDROP, DropFilesBlock(names + Le16(0), true));
    // A DIB whose bit fields declare alpha, as a Windows program's copy of a picture with alpha.
    object->Add(CF_DIBV5, [&] {
        QByteArray dib(124, '\0');
        qToLittleEndian<uint32_t>(124, dib.data());
        qToLittleEndian<int32_t>(3, dib.data() + 4);
        qToLittleEndian<int32_t>(-2, dib.data() + 8); // top-down
        qToLittleEndian<uint16_t>(1, dib.data() + 12);
        qToLittleEndian<uint16_t>(32, dib.data() + 14);
        qToLittleEndian<uint32_t>(3, dib.data() + 16);
        qToLittleEndian<uint32_t>(24, dib.data() + 20);
        qToLittleEndian<uint32_t>(0x00FF0000, dib.data() + 40);
        qToLittleEndian<uint32_t>(0x0000FF00, dib.data() + 44);
        qToLittleEndian<uint32_t>(0x000000FF, dib.data() + 48);
        qToLittleEndian<uint32_t>(0xFF000000, dib.data() + 52);
        for (int y = 0; y < 2; ++y) dib.append(reinterpret_cast<const char*>(picture.constScanLine(y)), 12);
        return dib;
    }());
    OleSetClipboard(object);

    const QByteArray targets = ReadWithXclip(QStringLiteral("TARGETS"));
    for (const char* type : {"text/html", "text/uri-list", "image/png"})
        EXPECT_TRUE(targets.contains(type)) << type << " is not offered:\n" << targets.toStdString();

    const QByteArray html = ReadWithXclip(QStringLiteral("text/html"));
    EXPECT_TRUE(html.contains(fragment.toUtf8())) << html.toStdString();
    EXPECT_FALSE(html.startsWith("Version:")) << "the Windows header went along";

    QStringList listed;
    for (const QByteArray& line : ReadWithXclip(QStringLiteral("text/uri-list")).split('\n'))
        if (!line.trimmed().isEmpty()) listed << QUrl::fromEncoded(line.trimmed()).toLocalFile();
    EXPECT_EQ(listed, files);

    const QImage png = QImage::fromData(ReadWithXclip(QStringLiteral("image/png")), "PNG");
    ASSERT_EQ(png.size(), QSize(3, 2));
    EXPECT_EQ(png.pixel(0, 0), qRgba(200, 100, 50, 0));
    EXPECT_EQ(png.pixel(2, 1), qRgba(1, 2, 3, 128));
}

} // namespace
