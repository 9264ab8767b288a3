/*
 * Tests the HTML resource view: when its factory offers it, how it picks a page's charset, how it
 * reads web archives, how it decodes quoted-printable text and pictures, and how it splits big
 * pages into pieces and cuts long paragraphs. They also cover refusing pages past its bounds and
 * never opening a file, pipe or device the resource does not hold. Helpers at the top build
 * archives and PNG images in memory and count pure red pixels on screen. Almost every test makes a
 * TTestItem, shows it through ShowHtml, then sets new Data and calls Changed() so the same view
 * reloads. It then checks the browser's plain text, its loadResource answers, the module's picture
 * budget or the grabbed pixels. The HtmlViews fixture calls koResourceView_Finalize after each of
 * its tests.
 */
#include "../model/TestKinds.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/Streams.h"
#include "views/HtmlPieces.h"
#include "views/MhtReader.h"
#include "views/koResourceViewHtml.h"
#include "views/koResourceViewText.h"

#include <QPlainTextEdit>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QImage>
#include <QTextBrowser>
#include <QTextFrame>
#include <QTextTable>
#include <QTextBlock>
#include <QTextDocument>

#include <QGuiApplication>
#include <QScreen>
#include <QFutureWatcher>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QPixmap>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <zlib.h>
#include "TestPaths.h"

namespace {
// Base64 in lines of 76 characters, as mail writers break it.
QByteArray Base64Lines(const QByteArray& Data)
{
    // The encoded text has no breaks. The loop takes it 76 characters at a time and ends each run
    // with CRLF. For example, 100 characters of Base64 become one line of 76 and one of 24, both
    // terminated. Empty data gives an empty result.
    const QByteArray text = Data.toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < text.size(); i += 76) lines += text.mid(i, 76) + "\r\n";
    return lines;
}

// A solid 40 x 30 red PNG. Tests count exact pure-red pixels, so each copy painted whole adds 1200
// of them, and the budget tests expect 40 * 30 charged per decoded copy.
QByteArray RedPng()
{
    // RGB32 has no alpha, so the whole picture is the one colour qRgb(0xFF, 0, 0) that RedPixels
    // looks for.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(0xFF, 0x00, 0x00));
    QByteArray png;
    // The buffer writes into png, so once save returns the array holds the encoded file.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A web archive as browsers save pages: the page quoted-printable, a picture by location and the
// same picture by Content-ID.
QByteArray SampleArchive()
{
    // The HTML part is quoted-printable: =3D stands for '=', the =C3 escapes are the UTF-8 bytes
    // of the "Grüße" checked later, and the "=" at the end of a line is a soft break that joins
    // "para" and "graph". The picture part can be found two ways: by its Content-Location, which
    // the page's relative "img/red.png" resolves to against the page's own location, and by its
    // Content-ID, for the "cid:red@x" reference.
    return "From: <Saved by hand>\r\n"
           "Subject: Sample\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/related;\r\n"
           "\ttype=\"text/html\";\r\n"
           "\tboundary=\"----=_NextPart_000\"\r\n"
           "\r\n"
           "This is a multi-part message in MIME format.\r\n"
           "\r\n"
           "------=_NextPart_000\r\n"
           "Content-Type: text/html; charset=\"utf-8\"\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n"
           "Content-Location: http://example.test/page/index.html\r\n"
           "\r\n"
           "<html><head><link rel=3D\"stylesheet\" href=3D\"style.css\"></head><body><h1>Gr=C3=BC=C3=9Fe</h1><p class=3D\"x\">A long para=\r\n"
           "graph</p><img src=3D\"img/red.png\"><img src=3D\"cid:red@x\"></body></html>\r\n"
           "------=_NextPart_000\r\n"
           "Content-Type: image/png\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-Location: http://example.test/page/img/red.png\r\n"
           "Content-ID: <red@x>\r\n"
           "\r\n" +
           Base64Lines(RedPng()) +
           "\r\n"
           "------=_NextPart_000\r\n"
           "Content-Type: text/css\r\n"
           "Content-Location: http://example.test/page/style.css\r\n"
           "\r\n"
           "h1 { color: #00FF00; }\r\n"
           "------=_NextPart_000--\r\n";
}

// Sizes the view, gets its control and only then sets the item; the factory-made views in the last
// test follow the same order. The caller keeps Item alive for as long as the returned view, which
// is given only its address.
std::unique_ptr<THtmlResourceItemView> ShowHtml(TTestItem& Item)
{
    auto view = std::make_unique<THtmlResourceItemView>();
    view->resize(400, 300);
    view->GetControl();
    view->SetResourceItem(&Item);
    return view;
}

// Grabs what the widget paints now and counts pixels that are exactly pure red. Blended or scaled
// edge pixels do not count, so tests use lower bounds such as 2 * 40 * 30 when two pictures are
// shown.
int RedPixels(QWidget* Widget)
{
    const QImage image = Widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(0xFF, 0, 0)) ++count;
    return count;
}

// Fixture for the tests that build views; the HtmlPieces test below does not use it.
class HtmlViews : public ::testing::Test {
protected:
    // gtest runs TearDown even after an ASSERT has ended the test body early, so the finalize call
    // happens for every test of the fixture.
    void TearDown() override { koResourceView_Finalize(); }
};
} // namespace

// Checks the factory's content sniff: the view is offered only when "html" markup or a text/html
// header shows up before any zero byte and within the first 1024 bytes.
TEST_F(HtmlViews, OfferedWhenTheFirst1024BytesNameHtml)
{
    // 1100 filler bytes put "<html>" at offset 1100, past the 1024 bytes looked at, so that case
    // expects no offer.
    const QByteArray filler(1100, 'x');
    struct Case {
        const char* name;
        QByteArray data;
        bool offered;
    } cases[] = {
        {"tag", "<!DOCTYPE html><HTML><body>hi</body></HTML>", true},
        {"content type", "MIME-Version: 1.0\r\nContent-Type: text/html\r\n\r\nhi", true},
        {"web archive", SampleArchive(), true},
        {"tag after 1024 bytes", filler + "<html>", false},
        {"tag after a zero byte", QByteArray("abc\0<html>", 10), false},
        {"plain text", "just text", false},
    };
    // Each case wraps its bytes in a fresh TBytesStream; streaming c.name into the expectation
    // labels the failing case.
    for (const Case& c : cases) {
        TBytesStream data(c.data);
        EXPECT_EQ(THtmlResourceItemViewFactory::ClassInfo()->Handles(TResourceIdent::FromOrdinal(RT_HTML),
                                                                    TResourceIdent("1"), &data),
                  c.offered)
            << c.name;
    }
    // With no stream there is nothing to sniff, and the view is not offered.
    EXPECT_FALSE(THtmlResourceItemViewFactory::ClassInfo()->Handles(TResourceIdent::FromOrdinal(RT_HTML),
                                                                   TResourceIdent("1"), nullptr));
}

// Each case shows bytes with a different charset clue and compares the rendered text. Bytes with
// no clue are read as a single-byte code page, so 0xE9 shows as "é". A byte-order mark or a meta
// tag switches to UTF-8, and http-equiv names windows-1251, whose bytes give "Да".
TEST_F(HtmlViews, PlainHtmlRendersInItsCharset)
{
    struct Case {
        const char* name;
        QByteArray data;
        QString text;
    } cases[] = {
        {"empty: a blank page", "", ""},
        {"ANSI without a charset", "<html><body><p>caf\xE9</p></body></html>", QString::fromUtf8("café")},
        {"UTF-8 by meta", "<html><head><meta charset=\"utf-8\"></head><body>Gr\xC3\xBC\xC3\x9F" "e</body></html>",
         QString::fromUtf8("Grüße")},
        {"UTF-8 by byte-order mark", "\xEF\xBB\xBF<html><body>\xE2\x82\xAC</body></html>", QString::fromUtf8("€")},
        {"charset by meta http-equiv", "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"></head><body>\xC4\xE0</body></html>",
         QString::fromUtf8("Да")},
        {"markup rendered, not shown", "<html><body><h1>Title</h1><script>var x;</script></body></html>", "Title"},
    };
    // A new item and view per case, so no charset or document state carries from one case to the
    // next.
    for (const Case& c : cases) {
        TTestItem item(TResourceIdent::FromOrdinal(RT_HTML), TResourceIdent("1"));
        item.Data = c.data;
        auto view = ShowHtml(item);
        // trimmed() drops the whitespace around the rendered text. The script case checks that
        // markup and script are rendered or dropped, not shown as source.
        EXPECT_EQ(view->Browser->toPlainText().trimmed(), c.text) << c.name;
        // isVisibleTo(view) asks whether the panel would be visible within the view, which works
        // although the view itself is never shown here.
        EXPECT_FALSE(view->PanelError->isVisibleTo(view.get())) << c.name;
    }
}

// Renders SampleArchive. Its text, both picture references, its style sheet and its painted pixels
// must all come from the archive's parts.
TEST_F(HtmlViews, WebArchiveShowsItsPageAndPicturesFromMemory)
{
    TTestItem item(TResourceIdent::FromOrdinal(RT_HTML), TResourceIdent("1"));
    item.Data = SampleArchive();
    auto view = ShowHtml(item);
    EXPECT_FALSE(view->PanelError->isVisibleTo(view.get()));
    EXPECT_TRUE(view->Browser->toPlainText().contains(QString::fromUtf8("Grüße")));
    EXPECT_TRUE(view->Browser->toPlainText().contains(QStringLiteral("A long paragraph")));
    // Both pictures resolve to the archive's part, by relative location and by Content-ID.
    const QByteArray png = RedPng();
    // The relative name resolves against the page part's Content-Location to the picture part. The
    // bytes returned are the decoded Base64, equal to the PNG made by RedPng.
    EXPECT_EQ(view->Browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("img/red.png"))).toByteArray(), png);
    EXPECT_EQ(view->Browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("cid:red@x"))).toByteArray(), png);
    // The style sheet part colours the heading.
    EXPECT_EQ(view->Browser->document()->firstBlock().begin().fragment().charFormat().foreground().color(), QColor(0x00, 0xFF, 0x00));
    // The view is shown so that the viewport grab paints real layout. Two pictures of 1200 red
    // pixels each give at least 2400.
    view->show();
    EXPECT_GE(RedPixels(view->Browser->viewport()), 2 * 40 * 30);

    // Showing plain HTML afterwards forgets the archive's parts.
    item.Data = "<html><body><img src=\"cid:red@x\">after</body></html>";
    // Changed() makes the view read the item's new Data into the same browser.
    item.Changed();
    // After a plain page, "cid:" names resolve to nothing: the parts of the earlier archive are no
    // longer reachable.
    EXPECT_FALSE(view->Browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("cid:red@x"))).isValid());
    EXPECT_EQ(RedPixels(view->Browser->viewport()), 0);
    // An empty default style sheet shows that the archive's CSS, applied as the document's default
    // sheet, was cleared with the archive.
    EXPECT_TRUE(view->Browser->document()->defaultStyleSheet().isEmpty());
}

// A page naming this test's own source file by file URL gets nothing for it, as a picture or as
// HTML, in a plain page and in an archive. A web address that no archive part holds gets nothing
// either.
TEST_F(HtmlViews, NothingIsLoadedFromDiskOrNetwork)
{
    TTestItem item(TResourceIdent::FromOrdinal(RT_HTML), TResourceIdent("1"));
    // A path that exists, so an invalid answer means the view declined to read it, not that the
    // file was missing.
    const QString here = QStringLiteral(ATELIER_TESTS_DIR "/views/HtmlViewTest.cpp");
    item.Data = "<html><body><img src=\"" + QUrl::fromLocalFile(here).toEncoded() + "\"></body></html>";
    auto view = ShowHtml(item);
    EXPECT_FALSE(view->Browser->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(here)).isValid());
    EXPECT_FALSE(view->Browser->loadResource(QTextDocument::HtmlResource, QUrl::fromLocalFile(here)).isValid());
    item.Data = SampleArchive();
    item.Changed();
    EXPECT_FALSE(view->Browser->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(here)).isValid());
    // No archive part has this location, so the answer must be invalid rather than fetched.
    EXPECT_FALSE(view->Browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://elsewhere.test/x.png"))).isValid());
}

// Checks ReadMht's part list, root choice and damage handling directly, then the view's error
// panel for archives it cannot read.
TEST_F(HtmlViews, ArchiveRootNestingAndDamage)
{
    // The "start" parameter names the page even when another HTML part comes first; a nested
    // alternative multipart lists its parts in place; a missing closing delimiter keeps the last part.
    const QByteArray nested = "Content-Type: multipart/related; boundary=outer; start=\"<page>\"\r\n"
                              "\r\n"
                              "--outer\r\n"
                              "Content-Type: text/html\r\n"
                              "\r\n"
                              "<p>not the page</p>\r\n"
                              "--outer\r\n"
                              "Content-Type: multipart/alternative; boundary=\"inner\"\r\n"
                              "\r\n"
                              "--inner\r\n"
                              "Content-Type: text/plain\r\n"
                              "\r\n"
                              "plain\r\n"
                              "--inner\r\n"
                              "Content-Type: text/html; charset=windows-1252\r\n"
                              "Content-ID: <page>\r\n"
                              "\r\n"
                              "<p>the page caf\xE9</p>\r\n"
                              "--inner--\r\n"
                              "--outerX\r\n"
                              "--outer\r\n"
                              "Content-Type: text/css\r\n"
                              "\r\n"
                              "p { }";
    // The parts in order: 0 is the first HTML part, 1 and 2 are the two children of the
    // alternative multipart, listed in place of their container, and 3 is the CSS part. "--outerX"
    // is not a delimiter line for boundary "outer", so it starts no part.
    const TMhtArchive archive = ReadMht(nested);
    ASSERT_EQ(archive.Parts.size(), 4u);
    // Root is 2, because start="<page>" matches that part's Content-ID, although part 0 is HTML
    // and comes first.
    EXPECT_EQ(archive.Root, 2);
    // A body ends before the CRLF that precedes the next delimiter, so "plain" has no line break.
    EXPECT_EQ(archive.Parts[1].Body, QByteArray("plain"));
    EXPECT_EQ(archive.Parts[2].Body, QByteArray("<p>the page caf\xE9</p>"));
    EXPECT_EQ(archive.Parts[3].MediaType, QByteArray("text/css"));
    // No closing "--outer--" follows, yet the last part is kept with its body running to the end
    // of the data.
    EXPECT_EQ(archive.Parts[3].Body, QByteArray("p { }"));

    TTestItem item(TResourceIdent::FromOrdinal(RT_HTML), TResourceIdent("1"));
    item.Data = nested;
    auto view = ShowHtml(item);
    // The view shows the root part, and its windows-1252 charset turns 0xE9 into "é".
    EXPECT_EQ(view->Browser->toPlainText().trimmed(), QString::fromUtf8("the page café"));

    // Each damaged archive must show "Malformed web archive: <message>." in the error panel and
    // leave the browser empty.
    struct Case {
        const char* name;
        QByteArray data;
        const char* message;
    } cases[] = {
        {"no boundary", "Content-Type: multipart/related\r\n\r\n<html></html>", "the header names no multipart boundary"},
        {"marker only in the body", "Subject: x\r\n\r\nContent-Type: multipart/related; boundary=b\r\n",
         "the header names no multipart boundary"},
        {"no part", "Content-Type: multipart/related; boundary=b\r\n\r\nnothing here", "it holds no part"},
    };
    // The same item and view are reused, so each case also checks that an error replaces the page
    // shown before it.
    for (const Case& c : cases) {
        item.Data = c.data;
        item.Changed();
        EXPECT_TRUE(view->PanelError->isVisibleTo(view.get())) << c.name;
        EXPECT_EQ(view->LabelError->text(), QStringLiteral("Malformed web archive: ") + QString::fromUtf8(c.message) + '.')
            << c.name;
        EXPECT_TRUE(view->Browser->toPlainText().isEmpty()) << c.name;
    }
}

// Decoder cases. "=3D" becomes '='. A '=' before CRLF, or before spaces and then LF, is a soft
// break and vanishes. Lower-case hex is accepted. Invalid escapes such as "=G1" and the short "=4"
// stay as written. A final lone '=' is dropped, and a plain CRLF is kept.
TEST_F(HtmlViews, QuotedPrintableDecoding)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a=3Db", "a=b"},
        {"soft=\r\nbreak", "softbreak"},
        {"soft=  \nbreak", "softbreak"},
        {"lower =c3=a9", "lower \xC3\xA9"},
        {"broken =G1 and =4", "broken =G1 and =4"},
        {"ends with =", "ends with "},
        {"hard\r\nbreak", "hard\r\nbreak"},
    };
    // Structured binding over the pairs; the input text labels a failing case.
    for (const auto& [text, decoded] : cases) EXPECT_EQ(DecodeQuotedPrintable(text), decoded) << text.toStdString();
}

namespace {
// Builds one PNG chunk: the data length as four big-endian bytes, the four-letter type and the
// data, then a CRC-32 of type plus data, also big-endian. The CRC leaves the length out. An IEND
// chunk with no data is 12 bytes.
QByteArray PngChunk(const char* Type, const QByteArray& Data)
{
    QByteArray chunk;
    // Shifting by 24, 16, 8 and 0 and keeping the low byte each time writes the most significant
    // byte first.
    for (const int shift : {24, 16, 8, 0}) chunk.append(char(Data.size() >> shift));
    const QByteArray body = QByteArray(Type, 4) + Data;
    // crc32 started from 0 computes a fresh checksum over just this chunk's type and data.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()));
    chunk += body;
    for (const int shift : {24, 16, 8, 0}) chunk.append(char(crc >> shift));
    return chunk;
}

// A black 8-bit grey PNG of Width x Height, deflated row by row (a few kilobytes for millions of pixels).
QByteArray BlackPng(int Width, int Height)
{
    // The header holds width and height as four big-endian bytes each, followed by the fixed
    // remaining header bytes.
    QByteArray header;
    for (const int side : {Width, Height})
        for (const int shift : {24, 16, 8, 0}) header.append(char(side >> shift));
    header += QByteArray::fromHex("0800000000");
    // Zero-initialised z_stream so deflateInit uses zlib's default allocators.
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    // One scanline: a leading filter byte plus one byte per pixel, all zero. Repeating identical
    // rows is what lets 6144 x 6144 pixels compress to a few kilobytes.
    const QByteArray row(Width + 1, '\0');
    QByteArray deflated;
    std::vector<Bytef> out(1 << 16);
    // Height + 1 passes: the first Height feed one row each, and the last feeds nothing and asks
    // deflate to finish the stream.
    for (int y = 0; y <= Height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = y < Height ? uInt(row.size()) : 0;
        // deflate may fill the whole 64 KiB buffer. When avail_out reaches 0 the loop drains it
        // and calls again until output fits with room to spare.
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, y < Height ? Z_NO_FLUSH : Z_FINISH);
            // Only the bytes deflate wrote are appended: buffer size minus what is still free.
            deflated.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // PNG file signature, then the header, data and end chunks.
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", deflated) + PngChunk("IEND", {});
}

// A multipart/related archive whose first part is the page. The page refers to each picture by
// "cid:" in list order, and each picture follows as a Base64 part whose Content-ID is that name.
QByteArray PicturesArchive(const QList<std::pair<QByteArray, QByteArray>>& Pictures)
{
    QByteArray page = "<html><body>";
    for (const auto& picture : Pictures) page += "<img src=\"cid:" + picture.first + "\">";
    page += "</body></html>";
    QByteArray archive = "MIME-Version: 1.0\r\nContent-Type: multipart/related; type=\"text/html\"; boundary=\"b\"\r\n\r\n"
                         "--b\r\nContent-Type: text/html\r\n\r\n" + page + "\r\n";
    for (const auto& picture : Pictures)
        archive += "--b\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <" + picture.first +
                   ">\r\n\r\n" + Base64Lines(picture.second) + "\r\n";
    return archive + "--b--\r\n";
}
} // namespace

// A page's big picture is given to the page as a blank of the size shown while a worker decodes it at that
// size, then shows; what it holds is charged to the module's budget. One the budget cannot hold whole is a
// small blank, decoded nowhere; small ones go to the page as their bytes.
TEST_F(HtmlViews, BigPicturesOfAPageAreReadAtTheSizeShownWithinTheBudget)
{
    // A 1600 x 1200 picture is big enough that the view hands it to a worker instead of passing
    // its bytes to the page.
    QImage blue(1600, 1200, QImage::Format_RGB32);
    blue.fill(qRgb(0x20, 0x40, 0xE0));
    QByteArray bluePng;
    {
        QBuffer buffer(&bluePng);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(blue.save(&buffer, "PNG"));
    }
    // A module gives the view a picture budget to charge; the item joins the module before the
    // view is made, so its pictures are counted there.
    TCustomResourceModule module;
    auto* item = new TTestItem(TResourceIdent::FromOrdinal(RT_HTML), TResourceIdent("1"));
    module.Items()->Add(item);
    // 36 Mi pixels: past the module's whole budget.
    item->Data = PicturesArchive({{"blue@x", bluePng}, {"huge@x", BlackPng(6144, 6144)}, {"red@x", RedPng()}});
    auto view = ShowHtml(*item);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Waits until no picture is still being decoded, for up to 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Browser->PicturesReading() == 0; }, 30000)) << "still waiting: view->Browser->PicturesReading() == 0";

    // The expected decoded size. side is the largest of 1024 and the screen's virtual width and
    // height. The picture is scaled, keeping its aspect ratio, into a side x side square capped at
    // 1600 x 1200. On a 1920 x 1080 screen side is 1920, so the picture stays 1600 x 1200; on a
    // 800 x 600 screen side is 1024, giving 1024 x 768.
    const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
    const int side = std::max({1024, screen.width(), screen.height()});
    const QSize shown = QSize(1600, 1200).scaled(QSize(side, side).boundedTo(QSize(1600, 1200)), Qt::KeepAspectRatio);
    const QVariant big = view->Browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("cid:blue@x")));
    // A big picture comes back as a decoded QImage rather than the PNG bytes.
    ASSERT_EQ(big.userType(), QMetaType::QImage);
    const QImage read = big.value<QImage>();
    EXPECT_EQ(read.size(), shown);
    // OR-ing in an opaque alpha makes the comparison ignore whatever alpha the decoded image
    // carries.
    EXPECT_EQ(read.pixel(read.width() / 2, read.height() / 2) | 0xFF000000u, qRgb(0x20, 0x40, 0xE0));
    const QVariant huge = view->Browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("cid:huge@x")));
    ASSERT_EQ(huge.userType(), QMetaType::QImage);
    // The 36 Mi pixel picture cannot fit the budget whole, so the page gets a 32 x 32 blank in its
    // place and it is never decoded.
    EXPECT_EQ(huge.value<QImage>().size(), QSize(32, 32));
    // The small red picture goes to the page as its PNG bytes unchanged.
    EXPECT_EQ(view->Browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("cid:red@x"))).toByteArray(), RedPng());
    // Only the big picture at its shown size and the small one are charged; the refused one adds
    // nothing. At 1600 x 1200 this is 1,920,000 + 1200 = 1,921,200.
    EXPECT_EQ(module.PictureBudget()->Used(), int64_t(shown.width()) * shown.height() + 40 * 30);
    // The page paints the picture read.
    const QImage painted = view->Browser->viewport()->grab().toImage();
    // Counts pixels of the exact blue. More than 100 shows the decoded image was painted, not the
    // blank.
    int blueSeen = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x) blueSeen += painted.pixel(x, y) == qRgb(0x20, 0x40, 0xE0);
    EXPECT_GT(blueSeen, 100);

    // Another page lets the pictures go.
    item->Data = "<html><body>plain</body></html>";
    item->Changed();
    // Reading another page lets the earlier pictures go, and the budget falls back to zero.
    EXPECT_EQ(module.PictureBudget()->Used(), 0);
}

namespace {
// The body's content of about Chars characters, of Block repeated with its number.
QString Repeated(const char* Block, qsizetype Chars)
{
    // Appends Block with %1 replaced by the running index until the string holds at least Chars
    // characters. The result can overshoot Chars by less than one block's length.
    QString body;
    for (int i = 0; body.size() < Chars; ++i) body += QString::fromLatin1(Block).arg(i);
    return body;
}
} // namespace

TEST(HtmlPieces, ThePageIsCutOnlyBeforeABlockAtTheBodysLevel)
{
    // The head hides a "<p>" inside its title and gives the body an attribute. Neither may become
    // a cut point, and the head must end exactly after "<body ...>".
    const QString head = QStringLiteral("<html><head><style>p { color: red }</style><title><p>t</title></head><body bgcolor=\"#fff\">");
    struct Case {
        const char* name;
        QString html;
        qsizetype pieceChars;
        // Each piece after the first starts with this; empty: the page is one piece.
        QString pieceStart;
    } cases[] = {
        {"paragraphs", head + Repeated("<p>para %1</p>\n", 4000) + "</body></html>", 1000, "<p>"},
        {"unclosed paragraphs: the next one closes the last", head + Repeated("<p>para %1", 4000), 1000, "<p>"},
        {"tables, each at the body's level", head + Repeated("<table><tr><td>%1</td><td><p>in</p></td></tr></table>", 4000), 1000,
         "<table>"},
        {"text and inline markup between blocks", head + Repeated("text <b>%1</b><div>block</div>", 4000), 1000, "<div>"},
        {"one table of many rows", head + "<table>" + Repeated("<tr><td><p>%1</p></td></tr>", 4000) + "</table>", 1000, ""},
        {"everything in one division", head + "<div>" + Repeated("<p>%1</p>", 4000) + "</div>", 1000, ""},
        {"list items", head + "<ul>" + Repeated("<li><p>%1</p>", 4000) + "</ul>", 1000, ""},
        {"blocks in a comment and a script are text",
         head + "<!-- " + Repeated("<p>%1</p>", 4000) + " --><script>" + Repeated("<p>%1</p>", 4000) + "</script>", 1000, ""},
        {"no body", Repeated("<p>%1</p>", 4000), 1000, ""},
        // The scanner gives up past a depth rather than look through thousands of open elements at each
        // end tag: the page is read whole.
        {"hundreds of elements left open after blocks", head + Repeated("<p>%1</p>", 4000) + Repeated("<b>%1", 4000) + Repeated("</i>", 4000),
         1000, ""},
        {"small page", head + "<p>one</p><p>two</p>", 1000, ""},
        {"a quoted '>' and a stray apostrophe in tags",
         head + Repeated("<p title='a>b' class=x'y>%1</p>", 4000), 1000, "<p "},
    };
    // Asks for pieces of about pieceChars characters each.
    for (const Case& c : cases) {
        const THtmlPieces pieces = CutHtmlPieces(c.html, c.pieceChars);
        ASSERT_FALSE(pieces.Pieces.isEmpty()) << c.name;
        // Nothing lost, nothing added.
        EXPECT_EQ(pieces.Head + pieces.Pieces.join(QString()), c.html) << c.name;
        // An empty pieceStart marks pages with no cut point at the body's level, or too small to
        // cut, which must come back as one piece.
        if (c.pieceStart.isEmpty()) {
            EXPECT_EQ(pieces.Pieces.size(), 1) << c.name;
            continue;
        }
        EXPECT_EQ(pieces.Head, head) << c.name;
        // More than two pieces: with 4000 characters cut at 1000, a page that can be cut must
        // yield several.
        EXPECT_GT(pieces.Pieces.size(), 2) << c.name;
        for (qsizetype i = 1; i < pieces.Pieces.size(); ++i) {
            EXPECT_TRUE(pieces.Pieces[i].startsWith(c.pieceStart)) << c.name << " piece " << i;
            // A piece ends only once it holds at least pieceChars characters, and the next one
            // starts at a block's start tag.
            EXPECT_GE(pieces.Pieces[i - 1].size(), c.pieceChars) << c.name << " piece " << i - 1;
        }
    }
}

// Each page, about 300,000 characters, is read in pieces. The result must equal the same page
// given whole to a plain QTextBrowser.
TEST_F(HtmlViews, BigPagesAreReadInPiecesIntoTheSameDocument)
{
    const QByteArray head = "<html><head><style>h2 { color: #00A000 } .x { margin-left: 20px }</style></head><body>";
    const QString css = QStringLiteral("p { color: #0000C0; }");
    struct Case {
        const char* name;
        QByteArray html;
        bool archive;
    } cases[] = {
        {"paragraphs on one line", head + Repeated("<p>Paragraph %1 <b>bold</b> <a href=\"#x\">link</a></p>", 300000).toUtf8(), false},
        {"headings, lists and tables", head + Repeated("<h2>Head %1</h2><ul><li>one<li>two</ul><table border=1><tr><td>a</td><td class=x>b</td></tr></table>\n", 300000).toUtf8(), false},
        {"unclosed paragraphs and rules", head + Repeated("<p class=x>Para %1<hr>", 300000).toUtf8(), false},
        {"tables one after the other", head + Repeated("<table border=1><tr><td>%1</td></tr></table>", 300000).toUtf8(), false},
        {"an archive's page with its style sheet",
         "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"BB\"\r\n\r\n--BB\r\nContent-Type: text/html; charset=\"utf-8\"\r\n\r\n" + head +
             Repeated("<p>Archived %1</p><pre>  kept   spaces </pre>", 300000).toUtf8() + "\r\n--BB\r\nContent-Type: text/css\r\n\r\n" + css.toUtf8() +
             "\r\n--BB--\r\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestItem item(TResourceIdent::FromOrdinal(RT_HTML), TResourceIdent("1"));
        item.Data = c.html;
        auto view = ShowHtml(item);
        // Not read at once: the window goes on between the pieces.
        EXPECT_TRUE(view->Browser->ReadingPieces());
        // Up to 60 seconds for all pieces; qWaitFor keeps the event loop running, which the
        // reading between pieces needs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!view->Browser->ReadingPieces()); }, 60000)) << "still waiting: !view->Browser->ReadingPieces()";
        // The same page read whole.
        QTextBrowser whole;
        // For the archive case, the reference gets the archive's CSS as its default sheet, with a
        // newline after it, and is given the root part's body.
        if (c.archive) whole.document()->setDefaultStyleSheet(css + QLatin1Char('\n'));
        const QByteArray page = c.archive ? ReadMht(c.html).Parts[ReadMht(c.html).Root].Body : c.html;
        whole.setHtml(QString::fromUtf8(page));
        EXPECT_EQ(view->Browser->document()->blockCount(), whole.document()->blockCount());
        // toHtml of the whole document must match exactly, formats included, not just the text.
        EXPECT_TRUE(view->Browser->document()->toHtml() == whole.document()->toHtml());
        // Inserting the pieces leaves no undo history in the document.
        EXPECT_FALSE(view->Browser->document()->isUndoAvailable());
    }
}

// Setting a small page while a big one is still being read must drop the big page's remaining
// pieces.
TEST_F(HtmlViews, AnotherPageShownWhileOneIsReadInPiecesDropsItsRest)
{
    TTestItem item(TResourceIdent::FromOrdinal(RT_HTML), TResourceIdent("1"));
    item.Data = ("<html><body>" + Repeated("<p>big %1</p>", 300000) + "</body></html>").toUtf8();
    auto view = ShowHtml(item);
    ASSERT_TRUE(view->Browser->ReadingPieces());
    item.Data = "<html><body><p>small</p></body></html>";
    item.Changed();
    // The reading stops as soon as Changed() returns, before any worker has finished.
    EXPECT_FALSE(view->Browser->ReadingPieces());
    // The reading under way hands its piece over and has it dropped: the small page stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Browser->findChildren<QFutureWatcherBase*>().isEmpty(); }, 60000));
    EXPECT_EQ(view->Browser->toPlainText(), QStringLiteral("small"));
    // The next big page is read whole again.
    item.Data = ("<html><body>" + Repeated("<p>next %1</p>", 300000) + "</body></html>").toUtf8();
    item.Changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!view->Browser->ReadingPieces()); }, 60000)) << "still waiting: !view->Browser->ReadingPieces()";
    EXPECT_TRUE(view->Browser->toPlainText().startsWith(QStringLiteral("next 0\nnext 1\n")));
    EXPECT_FALSE(view->Browser->toPlainText().contains(QStringLiteral("big")));
    // "next 10000" lies well past the first piece, so finding it shows that later pieces were read
    // too.
    EXPECT_TRUE(view->Browser->toPlainText().contains(QStringLiteral("next 10000\n")));
}

// A paragraph is laid out whole, at a cost that grows faster than its length (a word of a million
// characters took minutes): a long one is shown cut, with a word of what is left out in the paragraph and
// a note above the page; what follows it is shown as it is.
TEST_F(HtmlViews, ALongParagraphIsShownCutWithANoteAboveThePage)
{
    // Follows the long paragraph in each case; it must always appear whole as the final block
    // "after".
    const QString tail = QStringLiteral("<p>after</p></body></html>");
    const QString x(1000000, QLatin1Char('x'));
    // One character outside the Basic Multilingual Plane, held as a surrogate pair of two UTF-16
    // units in QString.
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char* name;
        QString html;
        bool cut;
        // Characters of the long paragraph; 0: not counted here.
        qsizetype longChars;
    } cases[] = {
        {"one word of a million characters", "<html><body><p>" + x + "</p>" + tail, true, 1000000},
        {"words in bold, one paragraph", "<html><body><p>" + Repeated("<b>w%1</b> ", 400000) + "</p>" + tail, true, 0},
        {"a table cell", "<html><body><table><tr><td>" + x.left(100000) + "</td></tr></table>" + tail, true, 100000},
        {"after many paragraphs, in a later piece", "<html><body>" + Repeated("<p>para %1</p>", 300000) + "<p>" + x.left(50000) + "</p>" + tail, true, 50000},
        {"a paragraph just at the limit", "<html><body><p>" + x.left(MaxShownLineLength) + "</p>" + tail, false, 0},
        {"a surrogate pair across the limit", "<html><head><meta charset=\"utf-8\"></head><body><p>" + x.left(MaxShownLineLength - 1) + pair + x.left(20000) + "</p>" + tail, true,
         MaxShownLineLength + 1 + 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestItem item(TResourceIdent::FromOrdinal(RT_HTML), TResourceIdent("1"));
        item.Data = c.html.toUtf8();
        auto view = ShowHtml(item);
        view->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!view->Browser->ReadingPieces()); }, 60000)) << "still waiting: !view->Browser->ReadingPieces()";
        const QTextDocument* document = view->Browser->document();
        const QString shown = document->toPlainText();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("\nafter"))) << "what follows is shown";
        qsizetype longest = 0;
        // block.length() counts the block's trailing separator, hence the minus one.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) longest = std::max(longest, qsizetype(block.length() - 1));
        // The word left in the cut paragraph ends with this text; its position is where the cut
        // paragraph's shown part ends.
        const qsizetype note = shown.indexOf(QStringLiteral(" more characters of this paragraph are not shown"));
        EXPECT_EQ(view->LabelNote->isVisible(), c.cut);
        EXPECT_EQ(view->Browser->CutParagraphs(), c.cut ? 1 : 0);
        if (!c.cut) {
            EXPECT_EQ(note, -1);
            EXPECT_EQ(longest, MaxShownLineLength) << "a paragraph at the limit stays whole";
            continue;
        }
        ASSERT_GE(note, 0);
        // The limit plus room for the " [count ..." word; nothing shown is much longer.
        EXPECT_LE(longest, MaxShownLineLength + 200) << "no paragraph shown is much longer than the limit";
        // The paragraph's first characters up to the limit, a surrogate pair not split, then the word.
        const qsizetype word = shown.lastIndexOf(QLatin1String(" ["), note);
        const qsizetype start = shown.lastIndexOf(QLatin1Char('\n'), word) + 1;
        EXPECT_GE(word - start, MaxShownLineLength - 1);
        EXPECT_LE(word - start, MaxShownLineLength);
        EXPECT_FALSE(shown.at(word - 1).isHighSurrogate());
        // The number after " [" is the count left out: all characters minus those shown. In the
        // surrogate case L - 1 are shown of L + 1 + 20000, so it reads 20002, the pair's two units
        // plus the 20,000 x's.
        if (c.longChars > 0) EXPECT_EQ(shown.mid(word, note - word), QStringLiteral(" [%1").arg(c.longChars - (word - start)));
        // The note is seen above the page: text is drawn where the label stands.
        const QImage shot = view->grab().toImage();
        const QRect label = view->LabelNote->geometry();
        int ink = 0;
        for (int y = label.top(); y <= label.bottom(); ++y)
            for (int at = label.left(); at <= label.right(); ++at)
                if (qGray(shot.pixel(at, y)) < 100) ++ink;
        EXPECT_GT(ink, 50) << "the note is drawn";
        // The label's bottom lies above the browser's top edge in view coordinates, so the note
        // sits above the page, not over it.
        EXPECT_LT(label.bottom(), view->Browser->mapTo(view.get(), QPoint(0, 0)).y()) << "the note stands above the page";
        // Another page without a long paragraph takes the note away.
        item.Data = "<html><body><p>short</p></body></html>";
        item.Changed();
        EXPECT_FALSE(view->LabelNote->isVisible());
        EXPECT_EQ(view->Browser->CutParagraphs(), 0);
        // A page with no long paragraph hides the note, resets the count to zero and shows its
        // text untouched.
        EXPECT_EQ(view->Browser->toPlainText(), QStringLiteral("short"));
    }
}

// A big page is read in pieces away from the browser: its linked style sheets still come from the archive
// only, never from the disk.
TEST_F(HtmlViews, APageReadInPiecesTakesLinkedStyleSheetsFromItsArchiveOnly)
{
    // A red sheet written to a temporary folder, which no case may ever apply.
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("local.css"));
    {
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("p { color: #FF0000; }");
    }
    // About 100,000 characters of paragraphs, enough that each page is read in pieces.
    const QByteArray body = Repeated("<p>para %1</p>", 100000).toUtf8();
    // Builds an archive whose page links Link as its style sheet and which carries its own green
    // sheet as a part at style.css next to the page.
    const auto archive = [&](const QByteArray& Link) -> QByteArray {
        return "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"BB\"\r\n\r\n--BB\r\nContent-Type: text/html; "
               "charset=\"utf-8\"\r\nContent-Location: http://example.test/page/index.html\r\n\r\n<html><head><link rel=\"stylesheet\" "
               "type=\"text/css\" href=\"" +
               Link + "\"></head><body>" + body +
               "</body></html>\r\n--BB\r\nContent-Type: text/css\r\nContent-Location: http://example.test/page/style.css\r\n\r\n"
               "p { color: #00A000; }\r\n--BB--\r\n";
    };
    struct Case {
        const char* name;
        QByteArray data;
        // The colour of the last paragraph; invalid: none set.
        QColor colour;
    } cases[] = {
        {"the archive's sheet", archive("style.css"), QColor(0x00, 0xA0, 0x00)},
        // The archive's sheets apply to its page whether linked or not; the one on the disk does not.
        {"a sheet on the disk, in an archive", archive(QUrl::fromLocalFile(local).toEncoded()), QColor(0x00, 0xA0, 0x00)},
        {"a sheet on the disk, in a page", "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"" + QUrl::fromLocalFile(local).toEncoded() + "\"></head><body>" + body + "</body></html>", QColor()},
    };
    // Each case checks the last paragraph, which is read in the final piece, so the sheet must
    // apply across pieces.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestItem item(TResourceIdent::FromOrdinal(RT_HTML), TResourceIdent("1"));
        item.Data = c.data;
        auto view = ShowHtml(item);
        ASSERT_TRUE(view->Browser->ReadingPieces());
        ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!view->Browser->ReadingPieces()); }, 60000)) << "still waiting: !view->Browser->ReadingPieces()";
        const QTextBlock last = view->Browser->document()->lastBlock();
        ASSERT_TRUE(last.text().startsWith(QStringLiteral("para "))) << last.text().toStdString();
        // The first fragment of the last block carries the paragraph's character format.
        const QTextCharFormat format = last.begin().fragment().charFormat();
        if (c.colour.isValid())
            EXPECT_EQ(format.foreground().color(), c.colour);
        else
            EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush)) << format.foreground().color().name().toStdString();
    }
}

namespace HtmlViewTest {
// Depth copies of Open, an "x", then Depth copies of Close, inside html and body.
QByteArray Nested(const QByteArray& Open, const QByteArray& Close, int Depth)
{
    return "<html><body>" + Open.repeated(Depth) + "x" + Close.repeated(Depth) + "</body></html>";
}

// An archive whose page shows one picture Uses times.
QByteArray OnePictureArchive(int Uses)
{
    // Uses copies of the same "cid:red@x" image tag, all resolving to the one picture part.
    return "MIME-Version: 1.0\r\nContent-Type: multipart/related; type=\"text/html\"; boundary=\"b\"\r\n\r\n"
           "--b\r\nContent-Type: text/html\r\n\r\n<html><body>" +
           QByteArray("<img src=\"cid:red@x\">").repeated(Uses) +
           "</body></html>\r\n--b\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <red@x>\r\n\r\n" +
           Base64Lines(RedPng()) + "\r\n--b--\r\n";
}

// How deep the document's tables stand in each other.
int TableDepth(QTextFrame* Frame)
{
    // Recurses into child frames. A frame that is a QTextTable adds one to the deepest count below
    // it, and other frames add nothing. A table inside a table's cell gives 2, and a document with
    // no table gives 0.
    int deepest = 0;
    for (QTextFrame* child : Frame->childFrames()) deepest = std::max(deepest, TableDepth(child));
    return deepest + (qobject_cast<QTextTable*>(Frame) ? 1 : 0);
}

// Waits for the page: shown whole, or refused.
void WaitForPage(THtmlResourceItemView& View)
{
    // Waits up to 120 seconds for the page to be shown or refused. Because this is a void helper,
    // a failed ASSERT returns from it alone; the calling test records the failure and goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View.Browser->ReadingPieces(); }, 120000)) << "the page is still read";
}
} // namespace HtmlViewTest

// A page whose nesting or pictures would keep the window's thread (or a worker) busy for minutes, or
// overflow the stack laying out its tables, shows why in its place; one within the bounds shows as it is.
TEST_F(HtmlViews, APagePastTheBoundsShowsWhyInItsPlace)
{
    using namespace HtmlViewTest;
    // Each case gives a page and either part of the refusal text or, when empty, the table depth
    // expected once it shows. The pairs 12 and 13 tables, 250 and 300 elements, 500 and 10,000
    // picture uses sit on either side of each bound. The script case shows that elements are
    // counted even inside a script.
    struct Case {
        const char* name;
        QByteArray data;
        // Part of the placeholder's text; empty when the page shows.
        const char* refused;
        int tables;
    } cases[] = {
        {"tables nested 3,000 deep", Nested("<table><tr><td>", "</td></tr></table>", 3000), "tables nested more than 12", 0},
        {"tables nested 13 deep", Nested("<table><tr><td>", "</td></tr></table>", 13), "tables nested more than 12", 0},
        {"tables nested 12 deep", Nested("<table border=1><tr><td>", "</td></tr></table>", 12), "", 12},
        {"tables nested 11 deep, 20 times", QByteArray("<html><body>") + Nested("<table><tr><td>", "</td></tr></table>", 11).repeated(20) + "</body></html>",
         "laid out more than", 0},
        {"cells without rows do not nest", "<html><body>" + QByteArray("<table><td>").repeated(3000) + "x</body></html>", "", 1},
        {"lists nested 10,000 deep, never closed", "<html><body>" + QByteArray("<ul><li>").repeated(10000) + "x</body></html>",
         "elements nest more than 256", 0},
        {"divisions nested 100,000 deep", Nested("<div>", "</div>", 100000), "elements nest more than 256", 0},
        {"divisions nested 100,000 deep in a script", "<html><head><script>" + QByteArray("<div>").repeated(100000) + "</script></head><body>x</body></html>",
         "elements nest more than 256", 0},
        {"bold nested 300 deep", Nested("<b>", "</b>", 300), "elements nest more than 256", 0},
        {"divisions nested 250 deep", Nested("<div>", "</div>", 250), "", 0},
        {"one picture shown 10,000 times", OnePictureArchive(10000), "pictures more than 2,000 times", 0},
        {"one picture shown 500 times", OnePictureArchive(500), "", 0},
        {"a 30000 px picture naming no part", "<html><body><img src=\"cid:nothing\" width=\"30000\" height=\"30000\"></body></html>",
         "million pixels", 0},
        {"a picture 20000 px wide by its style", "<html><body><img src=\"x.png\" style=\"width: 20000px; height:20000px\"></body></html>",
         "million pixels", 0},
        {"10,000 paragraphs", "<html><body>" + QByteArray("<p>x</p>").repeated(10000) + "</body></html>", "", 0},
        {"a normal page", SampleArchive(), "", 0},
    };
    // A fresh module per case, so each starts with an empty picture budget.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomResourceModule module;
        auto* item = new TTestItem(TResourceIdent::FromOrdinal(RT_HTML), TResourceIdent("1"));
        module.Items()->Add(item);
        item->Data = c.data;
        auto view = ShowHtml(*item);
        view->show();
        WaitForPage(*view);
        // Laid out and painted within the test.
        const QImage painted = view->Browser->viewport()->grab().toImage();
        EXPECT_FALSE(painted.isNull());
        // c.refused is never null; an empty string marks the cases that must show.
        if (*c.refused) {
            EXPECT_TRUE(view->Browser->Refusal().contains(QLatin1String(c.refused))) << view->Browser->Refusal().toStdString();
            // The refusal replaces the page: it is the browser's whole text, and no table or other
            // frame is left in the document.
            EXPECT_EQ(view->Browser->toPlainText(), view->Browser->Refusal());
            EXPECT_EQ(view->Browser->document()->rootFrame()->childFrames().size(), 0);
        } else {
            EXPECT_TRUE(view->Browser->Refusal().isEmpty()) << view->Browser->Refusal().toStdString();
            EXPECT_EQ(TableDepth(view->Browser->document()->rootFrame()), c.tables);
            EXPECT_FALSE(view->Browser->toPlainText().startsWith(QLatin1String("This page is not shown")));
        }
        // The next page of the item shows again.
        item->Data = SampleArchive();
        item->Changed();
        WaitForPage(*view);
        EXPECT_TRUE(view->Browser->Refusal().isEmpty());
        EXPECT_TRUE(view->Browser->toPlainText().contains(QStringLiteral("A long paragraph")));
        EXPECT_GE(RedPixels(view->Browser->viewport()), 2 * 40 * 30);
    }
}

// A picture the page holds itself (a "data:" URL) shows, in a short page and in one read in pieces.
TEST_F(HtmlViews, APictureThePageHoldsItselfShows)
{
    using namespace HtmlViewTest;
    // The picture is carried in the page itself as a Base64 "data:" URL; the page has no archive
    // or parts.
    const QByteArray picture = "<img src=\"data:image/png;base64," + RedPng().toBase64() + "\">";
    // A thousand filler paragraphs make the second page long enough to be read in pieces.
    const QByteArray filler = QByteArray("<p>filler</p>").repeated(1000);
    for (const QByteArray& page : {QByteArray("<html><body>" + picture + "</body></html>"),
                                   QByteArray("<html><body>" + picture + filler + "</body></html>")}) {
        TCustomResourceModule module;
        auto* item = new TTestItem(TResourceIdent::FromOrdinal(RT_HTML), TResourceIdent("1"));
        module.Items()->Add(item);
        item->Data = page;
        auto view = ShowHtml(*item);
        view->show();
        WaitForPage(*view);
        // Exactly 1200 red pixels: the picture appears once, whole, in both the short page and the
        // one read in pieces.
        EXPECT_EQ(RedPixels(view->Browser->viewport()), 40 * 30) << page.size();
        // A picture held in the page is charged to the module's budget like an archive part.
        EXPECT_EQ(module.PictureBudget()->Used(), 40 * 30);
    }
}

// An archive of many pictures, each named once by its location: every one is found and charged once.
TEST_F(HtmlViews, EachOfManyPartsIsFoundByItsLocation)
{
    using namespace HtmlViewTest;
    // 1500 parts, each with its own Content-Location, referred to by relative names from one page.
    const int count = 1500;
    QByteArray page = "<html><body>";
    QByteArray parts;
    const QByteArray png = Base64Lines(RedPng());
    for (int i = 0; i < count; ++i) {
        // "pictures/<i>.png" resolves against the page's Content-Location to exactly part i's
        // location.
        page += "<img src=\"pictures/" + QByteArray::number(i) + ".png\">";
        parts += "--b\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-Location: http://example.test/page/pictures/" +
                 QByteArray::number(i) + ".png\r\n\r\n" + png + "\r\n";
    }
    TCustomResourceModule module;
    auto* item = new TTestItem(TResourceIdent::FromOrdinal(RT_HTML), TResourceIdent("1"));
    module.Items()->Add(item);
    item->Data = "MIME-Version: 1.0\r\nContent-Type: multipart/related; type=\"text/html\"; boundary=\"b\"\r\n\r\n"
                 "--b\r\nContent-Type: text/html\r\nContent-Location: http://example.test/page/index.html\r\n\r\n" +
                 page + "</body></html>\r\n" + parts + "--b--\r\n";
    auto view = ShowHtml(*item);
    view->show();
    WaitForPage(*view);
    EXPECT_TRUE(view->Browser->Refusal().isEmpty()) << view->Browser->Refusal().toStdString();
    // More than one picture's worth of red shows several resolved; the viewport shows only the top
    // of the page.
    EXPECT_GT(RedPixels(view->Browser->viewport()), 40 * 30);
    // adjustSize lays out the whole document, so every picture is asked for. The budget then holds
    // each one exactly once: 1500 * 1200 = 1,800,000.
    view->Browser->document()->adjustSize();
    EXPECT_EQ(module.PictureBudget()->Used(), int64_t(count) * 40 * 30);
}

namespace HtmlViewTest {
// Opens and reads of the files of a folder, as the system reports them.
class TFolderWatch {
public:
    // Non-blocking inotify watch for opens and reads in Folder. If init fails, FHandle stays
    // negative and Valid() reports it.
    explicit TFolderWatch(const QString& Folder)
    {
        FHandle = inotify_init1(IN_NONBLOCK);
        if (FHandle >= 0) inotify_add_watch(FHandle, QFile::encodeName(Folder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~TFolderWatch()
    {
        if (FHandle >= 0) close(FHandle);
    }
    bool Valid() const { return FHandle >= 0; }
    // The names opened or read since the last call.
    QStringList Touched()
    {
        // Reads until no event is pending; being non-blocking, read returns -1 instead of waiting.
        QStringList names;
        // Aligned for inotify_event, so the cast below reads properly aligned headers.
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t size = read(FHandle, buffer, sizeof buffer);
            if (size <= 0) break;
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Each event is a header plus len bytes of name. Events about the watched folder
                // itself have no name and are skipped.
                if (event->len > 0) names.append(QFile::decodeName(event->name));
                // Steps over the header and its name to reach the next event in the buffer.
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return names;
    }

private:
    int FHandle = -1;
};

// Should anything open the pipe for reading, a writer comes after a while so that the test ends (and
// fails) instead of waiting for ever.
class TPipeRescue {
public:
    // A worker thread waits up to 20 seconds for the destructor's stop. If the stop has not come,
    // it probes the pipe's write end every 50 ms until stopped.
    explicit TPipeRescue(const QString& Pipe) : FPipe(QFile::encodeName(Pipe))
    {
        FThread = std::thread([this] {
            std::unique_lock lock(FMutex);
            if (FDone.wait_for(lock, std::chrono::seconds(20), [this] { return FStop; })) return;
            // Each name of the pipe may be opened in turn.
            do {
                // On a FIFO, a non-blocking open for writing fails while no reader has it open.
                // Success means a reader is waiting, and opening then closing the writer lets that
                // reader's open return.
                const int writer = open(FPipe.constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) {
                    FRescued = true;
                    close(writer);
                }
            } while (!FDone.wait_for(lock, std::chrono::milliseconds(50), [this] { return FStop; }));
        });
    }
    ~TPipeRescue()
    {
        {
            // FStop is set under the mutex that wait_for's predicate reads, then the waiting
            // thread is woken and joined.
            std::lock_guard lock(FMutex);
            FStop = true;
        }
        FDone.notify_all();
        FThread.join();
    }
    // Whether a reader was found waiting at the pipe.
    bool Rescued() const { return FRescued; }
    // Whether a reader holds the pipe open now.
    bool Held() const
    {
        // The same non-blocking probe done once, on the caller's thread: it succeeds only while
        // some reader holds the pipe open.
        const int writer = open(FPipe.constData(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) return false;
        close(writer);
        return true;
    }

private:
    QByteArray FPipe;
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FStop = false;
    // Atomic because the worker sets it while the test thread reads it through Rescued().
    std::atomic<bool> FRescued{false};
    std::thread FThread;
};

// A one-part archive whose page sits at Location, so relative names in Page resolve against that
// location.
QByteArray WebArchiveAt(const QByteArray& Location, const QByteArray& Page)
{
    return "MIME-Version: 1.0\r\nContent-Type: multipart/related; type=\"text/html\"; boundary=\"b\"\r\n\r\n"
           "--b\r\nContent-Type: text/html\r\nContent-Location: " + Location + "\r\n\r\n" + Page + "\r\n--b--\r\n";
}
} // namespace HtmlViewTest

// Names of a page (pictures, backgrounds, style sheets) that are no part of the resource open nothing:
// not a file by path, URL or relative name, not a pipe (which would block), not a device (which would
// be read without end); in a short page, a page read in pieces and a web archive alike.
TEST_F(HtmlViews, NamesOutsideTheResourceOpenNoFilePipeOrDevice)
{
    using namespace HtmlViewTest;
    // The folder holds a red picture, a red-heading sheet and a FIFO. Opening any of them by any
    // name would show up as red pixels, a red heading, an inotify event or a held pipe.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile picture(dir.filePath(QStringLiteral("red.png")));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write(RedPng());
        QFile sheet(dir.filePath(QStringLiteral("style.css")));
        ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
        sheet.write("h1 { color: #FF0000; }");
    }
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray folderUrl = QUrl::fromLocalFile(dir.path()).toEncoded();
    // The same files named every way a page can name them: absolute path, file URL, relative name,
    // pipe, device by path and by URL, table and cell backgrounds and a CSS background image.
    const QByteArray names = "<h1>Title</h1>"
                             "<img src=\"" + folder + "/red.png\"><img src=\"" + folderUrl + "/red.png\"><img src=\"red.png\">"
                             "<img src=\"" + folder + "/pipe\"><img src=\"pipe\"><img src=\"/dev/zero\"><img src=\"file:///dev/zero\">"
                             "<table background=\"red.png\" width=200 height=100><tr><td background=\"" + folder + "/pipe\">x</td></tr></table>"
                             "<div style=\"background-image: url(red.png)\">y</div>";
    const QByteArray head = "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\">"
                            "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + folder + "/pipe\">"
                            "<link rel=\"stylesheet\" type=\"text/css\" href=\"/dev/zero\"></head><body>";
    // Filler before and after the names makes the page large enough to be read in pieces.
    const QByteArray filler = QByteArray("<p>filler</p>").repeated(1000);
    struct Case {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"short page", head + names + "</body></html>"},
        {"page read in pieces", head + filler + names + filler + "</body></html>"},
        {"web archive placed in the folder", WebArchiveAt(folderUrl + "/index.html", head + names + "</body></html>")},
        {"web archive in pieces", WebArchiveAt(folderUrl + "/index.html", head + filler + names + filler + "</body></html>")},
    };
    // Relative names are tried nowhere, the working folder included.
    const QString before = QDir::currentPath();
    // The working folder becomes the test folder, so a relative name like "red.png" would find the
    // real file if it were tried.
    QDir::setCurrent(dir.path());
    // The watch starts after the files are written, so the test's own writes are not reported.
    TFolderWatch watch(dir.path());
    ASSERT_TRUE(watch.Valid());
    // Started before any page is shown, so a reader blocked on the FIFO is released and the test
    // can end.
    TPipeRescue rescue(pipe);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomResourceModule module;
        auto* item = new TTestItem(TResourceIdent::FromOrdinal(RT_HTML), TResourceIdent("1"));
        module.Items()->Add(item);
        item->Data = c.data;
        auto view = ShowHtml(*item);
        view->show();
        WaitForPage(*view);
        EXPECT_TRUE(view->Browser->Refusal().isEmpty()) << view->Browser->Refusal().toStdString();
        EXPECT_TRUE(view->Browser->toPlainText().contains(QStringLiteral("Title")));
        // No red at all: neither the picture nor a background was read from the folder.
        EXPECT_EQ(RedPixels(view->Browser->viewport()), 0);
        EXPECT_NE(view->Browser->document()->firstBlock().charFormat().foreground().color(), QColor(0xFF, 0, 0));
        // Asked for its names again, the document still gives nothing of the folder.
        QTextDocument* document = view->Browser->document();
        // The document is asked directly for each name, as picture and as sheet. A 40 x 30 image
        // or a sheet holding "color" would mean a file was read.
        for (const QString& name : {QStringLiteral("red.png"), dir.filePath(QStringLiteral("red.png")), pipe}) {
            EXPECT_NE(document->resource(QTextDocument::ImageResource, QUrl(name)).value<QPixmap>().size(), QSize(40, 30));
            EXPECT_FALSE(document->resource(QTextDocument::StyleSheetResource, QUrl(name)).toString().contains(QLatin1String("color")));
        }
        // Checked after each case, so any open or read in the folder during that case fails it.
        EXPECT_EQ(watch.Touched(), QStringList());
        EXPECT_FALSE(rescue.Held());
    }
    // The rich-text view's document reads no file either.
    {
        // An RTF item under RT_RCDATA, shown in the rich-text view; its document is asked for the
        // same names.
        TTestItem item(TResourceIdent::FromOrdinal(RT_RCDATA), TResourceIdent("1"));
        item.Data = "{\\rtf1\\ansi {\\b bold} text}";
        TRichTextResourceItemView view;
        view.GetControl();
        view.SetResourceItem(&item);
        EXPECT_TRUE(view.EditText->toPlainText().contains(QStringLiteral("bold text")));
        QTextDocument* document = view.EditText->document();
        for (const QString& name : {QStringLiteral("red.png"), dir.filePath(QStringLiteral("red.png")), pipe}) {
            EXPECT_NE(document->resource(QTextDocument::ImageResource, QUrl(name)).value<QPixmap>().size(), QSize(40, 30));
            EXPECT_TRUE(document->resource(QTextDocument::StyleSheetResource, QUrl(name)).toString().isEmpty());
        }
        EXPECT_EQ(watch.Touched(), QStringList());
    }
    QDir::setCurrent(before);
    // If the rescue thread ever found a reader at the pipe, something opened it for reading.
    EXPECT_FALSE(rescue.Rescued());
}

namespace HtmlViewTest {
// Reads a gzip file whole. 16 + MAX_WBITS tells zlib to expect a gzip wrapper. The result is empty
// when the file cannot be opened or the stream does not end properly.
QByteArray Gunzipped(const QString& Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray packed = file.readAll();
    z_stream z{};
    inflateInit2(&z, 16 + MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    QByteArray bytes;
    std::vector<Bytef> out(1 << 16);
    int result = Z_OK;
    // Inflates 64 KiB at a time while zlib reports progress. Z_STREAM_END ends the loop normally;
    // any other code ends it and leaves the result empty.
    while (result == Z_OK) {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        result = inflate(&z, Z_NO_FLUSH);
        bytes.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - z.avail_out));
    }
    inflateEnd(&z);
    return result == Z_STREAM_END ? bytes : QByteArray();
}
} // namespace HtmlViewTest

// The hostile modules of the last fuzz round: every HTML item shows, or shows why not, within the test.
TEST_F(HtmlViews, HostileModulesShowEveryItemOrWhy)
{
    using namespace HtmlViewTest;
    // For each fixture, the expected refusal for each HTML item in the module's order; a matching
    // count is checked below.
    struct Case {
        const char* file;
        // Part of the placeholder of each item in turn.
        QStringList refused;
    } cases[] = {
        {"round9--html-tables-nested-3000.res.gz",
         {"tables nested more than", "elements nest more than", "elements nest more than", "million pixels"}},
        {"round9--mht-one-png-x10000.res.gz", {"pictures"}},
    };
    // The resource kinds and the .res reader are set up for this test only and torn down at its
    // end.
    koResourcesKinds_Initialize();
    koResourceModuleRes_Initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = Gunzipped(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/html/") + QLatin1String(c.file));
        ASSERT_FALSE(bytes.isEmpty());
        TBytesStream stream(bytes);
        // Loads the whole module from the unpacked bytes.
        auto module = TResourceModuleReaderRes().LoadFromStream(stream);
        QStringList refusals;
        for (int i = 0; i < module->Items()->Count(); ++i) {
            TCustomResourceItem* item = module->Items()->Items(i);
            // Only HTML items are shown; the others take no place in the refusal list.
            if (item->ResourceType() != TResourceIdent::FromOrdinal(RT_HTML)) continue;
            // The view comes from the factory, as for a real item, and is cast to the HTML view to
            // reach its browser.
            auto view = THtmlResourceItemViewFactory::CreateView();
            view->GetControl();
            view->SetResourceItem(item);
            auto* html = dynamic_cast<THtmlResourceItemView*>(view.get());
            ASSERT_NE(html, nullptr);
            // Sized and shown so that layout and painting really run before the grab below.
            html->resize(400, 300);
            html->show();
            WaitForPage(*html);
            EXPECT_FALSE(html->Browser->viewport()->grab().isNull());
            refusals.append(html->Browser->Refusal());
        }
        // One refusal per HTML item; a different count means an item was missed or an extra one
        // appeared.
        ASSERT_EQ(refusals.size(), c.refused.size());
        for (qsizetype i = 0; i < refusals.size(); ++i)
            EXPECT_TRUE(refusals[i].contains(c.refused[i])) << i << ": " << refusals[i].toStdString();
    }
    koResourceModuleRes_Finalize();
    koResourcesKinds_Finalize();
}
