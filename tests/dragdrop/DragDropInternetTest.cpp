// Links, HTML and mail messages: shortcut names and text, HTML clipboard text by its byte offsets, the
// link gathered from a drop's forms, storages named by their descriptor, and the message session.
#include "DropFilesTesting.h"
#include "dragdrop/DropTarget.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test here starts from a reset drag-and-drop state, so registrations and data left behind
// by one test cannot change the result of the next.
class InternetFormats : public ::testing::Test {
protected:
    void SetUp() override { ResetAllDragDrop(); }
};

TEST_F(InternetFormats, ShortcutFileNames)
{
    // Each case pairs an input with the shortcut name URLToFilename must produce. A scheme and its
    // slashes are dropped whatever their case. A run of characters that a file name cannot hold
    // becomes one space and is trimmed at the end, so "a\"'*b" gives "a b". The path after the
    // host is dropped. Nothing left gives "untitled". Names are cut to 120 characters before
    // ".url" is added, so 130 't' give 120 't' plus the extension.
    const struct {
        QString In, Out;
    } cases[] = {
        {"http://srv/page", "srv.url"},
        {"HTTP://srv", "srv.url"},
        {"a:b?c", "a b c.url"},
        {"mailto:", "untitled.url"},
        {"Title?*|", "Title.url"},
        {"a\"'*b", "a b.url"},
        {"ftp://x:y@host/dir", "x y@host.url"},
        {QString(130, QLatin1Char('t')), QString(120, QLatin1Char('t')) + ".url"},
    };
    // The input is streamed into the failure message, so a failing case can be found inside the
    // loop.
    for (const auto& c : cases) EXPECT_EQ(URLToFilename(c.In), c.Out) << c.In.toStdString();
}

TEST_F(InternetFormats, ShortcutText)
{
    // ReadURLFromString matches the section name in any case and accepts both CRLF and LF line
    // breaks. It also skips other keys in the section before URL. A URL key under a later section,
    // or before the shortcut section, is not found, and neither is anything in empty text.
    const struct {
        QByteArray Text;
        bool Found;
        QByteArray URL;
    } cases[] = {
        {"[InternetShortcut]\r\nURL=http://a/\r\n", true, "http://a/"},
        {"[other]\nx=1\n[internetshortcut]\nIconIndex=0\nurl=http://b/", true, "http://b/"},
        {"[InternetShortcut]\r\n[Other]\r\nURL=http://c/\r\n", false, ""},
        {"URL=http://d/\r\n[InternetShortcut]", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        // The variable is made fresh for each case, so a case that finds nothing must leave it
        // empty rather than carry the previous case's URL.
        QByteArray url;
        EXPECT_EQ(ReadURLFromString(c.Text, url), c.Found) << c.Text.toStdString();
        EXPECT_EQ(url, c.URL);
    }
}

TEST_F(InternetFormats, HtmlClipboardTextByByteOffsets)
{
    // MakeCFHTML wraps plain text in a header of eight-digit byte offsets. The fragment "Hello"
    // runs from byte 133 to byte 138, which is five bytes, and EndHTML's 174 equals the size of
    // the whole block.
    const QByteArray hello = MakeCFHTML(QStringLiteral("Hello"));
    EXPECT_TRUE(hello.startsWith("Version:0.9\r\nStartHTML:00000097\r\nEndHTML:00000174\r\n"
                                 "StartFragment:00000133\r\nEndFragment:00000138\r\n"));
    EXPECT_EQ(hello.size(), 174);
    EXPECT_EQ(ExtractCFHTMLPart(hello, 0), QByteArray("Hello"));
    // Part 1 is taken from StartHTML, where the wrapper's document begins with its upper-case tag.
    EXPECT_EQ(ExtractCFHTMLPart(hello, 1).left(6), QByteArray("<HTML>"));
    // From StartHTML on there is no header left to read offsets from, so part 0 returns the input
    // whole.
    const QByteArray body = hello.mid(97);
    EXPECT_EQ(ExtractCFHTMLPart(body, 0), body);
    // Input that is already an HTML document comes back unchanged rather than wrapped a second
    // time.
    EXPECT_EQ(MakeCFHTML(QStringLiteral("<html><b>x</b></html>")), QByteArray("<html><b>x</b></html>"));

    // A browser's block: lone LF line breaks and UTF-8, offsets counting bytes.
    const QByteArray fragment = "<b>Gr\xC3\xBC\xC3\x9F" "e</b>\n<i>\xE2\x82\xAC</i>";
    const QByteArray prefix = "<html>\n<body>\n<!--StartFragment-->";
    // The ten-character placeholders keep the header's length fixed. Because of that, start,
    // computed before the digits are written in, still points at the first byte of the fragment
    // after the replacements.
    QByteArray head = "Version:1.0\nStartHTML:0000000000\nEndHTML:0000000000\nStartFragment:SSSSSSSSSS\nEndFragment:EEEEEEEEEE\n";
    const qsizetype start = head.size() + prefix.size();
    head.replace("SSSSSSSSSS", QByteArray::number(start).rightJustified(10, '0'));
    head.replace("EEEEEEEEEE", QByteArray::number(start + fragment.size()).rightJustified(10, '0'));
    const QByteArray block = head + prefix + fragment + "<!--EndFragment-->\n</body>\n</html>";
    EXPECT_EQ(ExtractCFHTMLPart(block, 0), fragment);

    THTMLClipboardFormat html;
    // The extracted bytes are turned into text by decoding them as UTF-8, so the multi-byte
    // characters arrive whole in Text().
    ASSERT_TRUE(html.ReadData(block.constData(), int32_t(block.size())));
    TTextDataFormat text;
    ASSERT_TRUE(html.AssignTo(&text));
    EXPECT_EQ(text.Text(), QString::fromUtf8(fragment));

    // End past the text is clipped; an end not past the start gives nothing.
    EXPECT_EQ(ExtractCFHTMLPart("StartFragment:2 EndFragment:999", 0), QByteArray("artFragment:2 EndFragment:999"));
    // A start of 9 against an end of 3 gives an empty array. In the case above, start 2 skips the
    // first two bytes, "St", and the end of 999 is clipped to the text's length.
    EXPECT_EQ(ExtractCFHTMLPart("StartFragment:9 EndFragment:3", 0), QByteArray());
}

TEST_F(InternetFormats, HtmlDroppedForTextGivesItsFragment)
{
    auto data = std::make_shared<TMemoryDataObject>();
    // The zero byte added after the block lies past EndHTML, so it never reaches the text.
    data->Add(RegisterClipboardFormat(QStringLiteral("HTML Format")), MakeCFHTML(QStringLiteral("<p>frag</p>")) + '\0');
    TTextDataFormat text;
    ASSERT_TRUE(text.GetData(data.get()));
    EXPECT_EQ(text.Text(), QStringLiteral("<p>frag</p>"));
    // HTML clipboard data without HTML is no data.
    auto plain = std::make_shared<TMemoryDataObject>();
    plain->Add(RegisterClipboardFormat(QStringLiteral("HTML Format")), Ansi("just text"));
    TTextDataFormat none;
    // Plain ANSI text offered under the HTML format name has no offsets, so the text format takes
    // nothing and GetData reports failure.
    EXPECT_FALSE(none.GetData(plain.get()));
}

TEST_F(InternetFormats, LinkFromText)
{
    const struct {
        QByteArray Text;
        QByteArray URL;
    } cases[] = {{"x://y", "x://y"}, {"://nothing before", ""}, {"no link", ""}};
    for (const auto& c : cases) {
        auto data = std::make_shared<TMemoryDataObject>();
        data->Add(CF_TEXT, c.Text + '\0');
        TURLDataFormat link;
        link.GetData(data.get());
        EXPECT_EQ(link.URL(), c.URL) << c.Text.toStdString();
    }
}

TEST_F(InternetFormats, BrowserDropGivesTitleAndTheShortcutsLink)
{
    // The locator id is kept so the loop at the end can check that this format was never
    // requested.
    const uint16_t locator = RegisterClipboardFormat(QStringLiteral("UniformResourceLocator"));
    auto data = std::make_shared<TMemoryDataObject>();
    // A browser drop offers a descriptor naming a .url file, that file's contents and a locator.
    // The link must come from the shortcut's contents, and the title from the file name without
    // its extension.
    data->Add(RegisterClipboardFormat(QStringLiteral("FileGroupDescriptorW")), GroupDescriptor({"Example.url"}, true));
    data->Add(FileContentsClipboardFormatId(), "[InternetShortcut]\r\nURL=http://example.com/from-file\r\n",
              TYMED_HGLOBAL, 0);
    data->Add(locator, Ansi("http://example.com/locator"));
    // ClearQueries forgets earlier requests, so Queries() afterwards holds only what GetData asked
    // the data object for.
    data->ClearQueries();
    TURLDataFormat link;
    ASSERT_TRUE(link.GetData(data.get()));
    EXPECT_EQ(link.Title(), QStringLiteral("Example"));
    EXPECT_EQ(link.URL(), QByteArray("http://example.com/from-file"));
    for (const TFormatEtc& query : data->Queries()) EXPECT_NE(query.cfFormat, locator);

    // What a link offers: the shortcut's name and size in a one-file descriptor.
    TUnicodeFileGroupDescriptorClipboardFormat descriptor;
    ASSERT_TRUE(link.AssignTo(&descriptor));
    EXPECT_EQ(descriptor.GetFilename(0), QStringLiteral("Example.url"));
    // The four bytes at offset 4 and the four at offset 72 of the one-file descriptor are compared
    // as little-endian words. The second of these grows with the URL's length, so a longer link
    // gives a larger recorded size.
    EXPECT_EQ(descriptor.FileGroupDescriptor().mid(4, 4), Le32(0x8040));
    EXPECT_EQ(descriptor.FileGroupDescriptor().mid(4 + 68, 4), Le32(uint32_t(link.URL().size() + 26)));
}

TEST_F(InternetFormats, DroppedShortcutFiles)
{
    QTemporaryDir dir;
    // The upper-case extension is still read as a shortcut, and the title "Site" is the file name
    // without that extension. The temporary directory is removed when dir leaves scope.
    const QString site = dir.filePath(QStringLiteral("Site.URL"));
    QFile file(site);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[InternetShortcut]\r\nURL=http://site.example/\r\n");
    file.close();
    const struct {
        QString File;
        QByteArray URL;
        QString Title;
    } cases[] = {
        {site, "http://site.example/", "Site"},
        // A shortcut that cannot be opened is no link, and takes nothing else with it.
        {dir.filePath(QStringLiteral("missing.url")), "", ""},
    };
    for (const auto& c : cases) {
        auto data = std::make_shared<TMemoryDataObject>();
        // The file list holds one UTF-16 path ended by a single zero character.
        data->Add(CF_HDROP, DropFilesBlock(Utf16Bytes(c.File) + Le16(0), true));
        TURLDataFormat link;
        // GetData must report success exactly when a URL was read from the file.
        EXPECT_EQ(link.GetData(data.get()), !c.URL.isEmpty());
        EXPECT_EQ(link.URL(), c.URL);
        EXPECT_EQ(link.Title(), c.Title);
    }
}

TEST_F(InternetFormats, StoragesTakeTheDescriptorsNames)
{
    // Two storages without names take theirs from a descriptor of the same count, in index order.
    TStorageDataFormat storages;
    storages.Storages().Add(std::make_shared<TMemoryStorage>());
    storages.Storages().Add(std::make_shared<TMemoryStorage>());
    TUnicodeFileGroupDescriptorClipboardFormat names;
    const QByteArray block = GroupDescriptor({"a.msg", "b.msg"}, true);
    ASSERT_TRUE(names.ReadData(block.constData(), int32_t(block.size())));
    ASSERT_TRUE(storages.Assign(&names));
    EXPECT_EQ(storages.Storages().Names(0), QStringLiteral("a.msg"));
    EXPECT_EQ(storages.Storages().Names(1), QStringLiteral("b.msg"));

    // A descriptor of another count leaves the names; unnamed storages write no descriptor.
    TUnicodeFileGroupDescriptorClipboardFormat one;
    const QByteArray single = GroupDescriptor({"c.msg"}, true);
    one.ReadData(single.constData(), int32_t(single.size()));
    // The descriptor names one file while there are two storages, so Assign fails and the names
    // read before stay.
    EXPECT_FALSE(storages.Assign(&one));
    EXPECT_EQ(storages.Storages().Names(0), QStringLiteral("a.msg"));
    TStorageDataFormat unnamed;
    unnamed.Storages().Add(std::make_shared<TMemoryStorage>());
    // AssignTo fails for the unnamed storage, and the descriptor keeps the name it read earlier.
    EXPECT_FALSE(unnamed.AssignTo(&one));
    EXPECT_EQ(one.GetFilename(0), QStringLiteral("c.msg"));
}

// The fake library counts loads, opened sessions and closed sessions. It hands out the address of
// Open as the session handle, so CloseSession can check that it gets back the handle OpenSession
// gave. It also hands out the address of Malloc as the default allocator, so OpenSession can check
// that this allocator is passed through.
class TFakeMessageLibrary : public TMessageLibrary {
public:
    void Load() override { ++Loads; }
    void* DefaultMalloc() override { return &Malloc; }
    HRESULT OpenSession(void* M, uint32_t, void*& Session) override
    {
        EXPECT_EQ(M, &Malloc);
        // A failing OpenResult is returned before anything is counted, and Session is left unset.
        if (!Succeeded(OpenResult)) return OpenResult;
        ++Open;
        Session = &Open;
        return S_OK;
    }
    void CloseSession(void* Session) override
    {
        EXPECT_EQ(Session, &Open);
        ++Closed;
    }
    int Loads = 0, Open = 0, Closed = 0, Malloc = 0;
    HRESULT OpenResult = S_OK;
};

TEST_F(InternetFormats, MessageSessionClosesWhenUnlocked)
{
    TStorageInterfaceList storages;
    TFakeMessageLibrary library;
    TMessages messages(&storages, &library);
    messages.BeginSession();
    // A second BeginSession while a session is open opens nothing, so Open stays at 1.
    messages.BeginSession(); // no nesting: one end closes
    EXPECT_EQ(library.Open, 1);
    // While the session is locked, EndSession leaves it open; UnlockSession then does the close
    // that was put off.
    messages.LockSession();
    messages.EndSession();
    EXPECT_EQ(library.Closed, 0);
    messages.UnlockSession();
    EXPECT_EQ(library.Closed, 1);
    EXPECT_EQ(messages.Session(), nullptr);
    // With no lock held, EndSession closes at once, bringing Closed to 2.
    messages.BeginSession();
    messages.EndSession();
    EXPECT_EQ(library.Closed, 2);

    // A session the library refuses raises its code and leaves none open.
    library.OpenResult = E_FAIL;
    try {
        messages.BeginSession();
        ADD_FAILURE();
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode, E_FAIL);
        // The message gives the error code in hexadecimal.
        EXPECT_EQ(e.Message(), QStringLiteral("OLE error 80004005"));
    }
    EXPECT_EQ(messages.Session(), nullptr);
    // With no session open, EndSession closes nothing, so Closed stays at 2.
    messages.EndSession();
    EXPECT_EQ(library.Closed, 2);
}

TEST_F(InternetFormats, NoMessagingLibraryOpensNoSession)
{
    TStorageInterfaceList storages;
    // Without a library object, BeginSession loads the system messaging library itself. Where that
    // library loads, the test is skipped. Otherwise each of the two attempts must fail with a
    // message naming mapi32.dll, and leave no session, so a failed first attempt does not change
    // how the second one fails.
    TMessages messages(&storages);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            messages.BeginSession();
            GTEST_SKIP() << "a messaging library exists here";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral(": mapi32.dll")) ||
                        e.Message().startsWith(QStringLiteral("Failed to get mapi32.dll entry point for ")))
                << e.Message().toStdString();
        }
        EXPECT_EQ(messages.Session(), nullptr);
    }
}

} // namespace
