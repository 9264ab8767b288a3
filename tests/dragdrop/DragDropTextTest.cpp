// Dropped text in its Unicode and ANSI forms, conversions in the locale's code page, the blocks the
// text formats read and write, and rich text made from plain text.
#include "DragDropTesting.h"
#include "dragdrop/TextCodePages.h"

#include <gtest/gtest.h>

namespace {

class TextFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetDragDrop();
        SetThreadLocale(0x0409);
    }
    void TearDown() override { SetThreadLocale(0x0409); }
};

TEST_F(TextFormats, BothFormsArriveAndNeitherOverwritesTheOther)
{
    TMemoryDataObject data;
    data.Add(CF_UNICODETEXT, Utf16Bytes(QStringLiteral("unicode form")));
    data.Add(CF_LOCALE, Le32(0x0419));
    data.Add(CF_TEXT, QByteArray("ansi form\0", 10));
    TTextDataFormat text;
    ASSERT_TRUE(text.GetData(&data));
    EXPECT_EQ(text.UnicodeText(), QStringLiteral("unicode form"));
    EXPECT_EQ(text.AnsiText(), QByteArray("ansi form"));
    EXPECT_EQ(text.Locale(), 0x0419u);
    EXPECT_FALSE(text.NeedsData());
    // Asked in the list's order: Unicode, rich text, OEM text, locale, ANSI text.
    QList<uint16_t> read;
    for (const TFormatEtc& f : data.Queries())
        if (read.isEmpty() || read.back() != f.cfFormat) read << f.cfFormat;
    EXPECT_EQ(read, (QList<uint16_t>{CF_UNICODETEXT, RegisterClipboardFormat("Rich Text Format"), CF_OEMTEXT,
                                     CF_LOCALE, CF_TEXT}));
    // Clearing keeps the locale.
    text.Clear();
    EXPECT_TRUE(text.UnicodeText().isEmpty());
    EXPECT_EQ(text.Locale(), 0x0419u);
}

TEST_F(TextFormats, MissingFormIsMadeInTheLocalesCodePage)
{
    const struct {
        const char* Name;
        uint32_t ThreadLocale;
        std::optional<uint32_t> Locale; // CF_LOCALE offered
        std::optional<QString> Unicode;
        std::optional<QByteArray> Ansi;
        QString ExpectUnicode;
        QByteArray ExpectAnsi;
    } cases[] = {
        {"Unicode only: ANSI in the thread's code page (1252)", 0x0409, {}, QStringLiteral("café"), {},
         QStringLiteral("café"), QByteArray("caf\xE9")},
        {"ANSI with a locale of code page 1251", 0x0409, 0x0419, {}, QByteArray("\xCF\xF0\xE8"),
         QStringLiteral("При"), QByteArray("\xCF\xF0\xE8")},
        // Double-byte pages: the lengths of the two forms differ, and neither is cut or padded.
        {"Japanese Unicode to code page 932", 0x0411, {}, QStringLiteral("あい"), {}, QStringLiteral("あい"),
         QByteArray("\x82\xA0\x82\xA2")},
        {"code page 932 to Unicode", 0x0409, 0x0411, {}, QByteArray("\x82\xA0x"), QStringLiteral("あx"),
         QByteArray("\x82\xA0x")},
        {"a Unicode-only locale converts with the default page", 0x0409, 0x0439, {}, QByteArray("\xE9"),
         QStringLiteral("é"), QByteArray("\xE9")},
        {"an unknown locale converts with the default page", 0x0409, 0x7FFF, {}, QByteArray("\xE9"),
         QStringLiteral("é"), QByteArray("\xE9")},
        {"characters the page lacks become question marks", 0x0409, {}, QStringLiteral("a€Жb"), {},
         QStringLiteral("a€Жb"), QByteArray("a\x80?b")},
    };
    for (const auto& c : cases) {
        SetThreadLocale(c.ThreadLocale);
        TMemoryDataObject data;
        if (c.Locale) data.Add(CF_LOCALE, Le32(*c.Locale));
        if (c.Unicode) data.Add(CF_UNICODETEXT, Utf16Bytes(*c.Unicode));
        if (c.Ansi) data.Add(CF_TEXT, *c.Ansi + '\0');
        TTextDataFormat text;
        ASSERT_TRUE(text.GetData(&data)) << c.Name;
        EXPECT_EQ(text.UnicodeText(), c.ExpectUnicode) << c.Name;
        EXPECT_EQ(text.AnsiText(), c.ExpectAnsi) << c.Name;
        EXPECT_TRUE(text.HasData()) << c.Name;
    }
}

TEST_F(TextFormats, UnicodeBlockEndsAtItsTerminator)
{
    // a, b, a zero character and four more zero bytes: the rounded-up block of a two-character text.
    TMemoryDataObject data;
    data.Add(CF_UNICODETEXT, QByteArray("a\0b\0\0\0\0\0\0\0", 10));
    TUnicodeTextClipboardFormat format;
    ASSERT_TRUE(format.GetData(&data));
    EXPECT_EQ(format.Text(), QStringLiteral("ab"));
    // An odd byte at the end is not half a character.
    data.Add(CF_UNICODETEXT, QByteArray("x\0y", 3));
    ASSERT_TRUE(format.GetData(&data));
    EXPECT_EQ(format.Text(), QStringLiteral("x"));
}

TEST_F(TextFormats, BlocksWrittenForOffers)
{
    TUnicodeTextClipboardFormat unicode;
    unicode.SetText(QStringLiteral("ab"));
    EXPECT_EQ(unicode.GetSize(), 6);
    QByteArray block(6, '\x55');
    ASSERT_TRUE(unicode.WriteData(block.data(), 6));
    EXPECT_EQ(block, QByteArray("a\0b\0\0\0", 6));
    EXPECT_FALSE(unicode.WriteData(block.data(), 8));
    unicode.SetText(QString());
    EXPECT_EQ(unicode.GetSize(), 0);

    TAnsiTextClipboardFormat ansi;
    const struct {
        QByteArray Text;
        int32_t Size;
    } sizes[] = {{"", 0}, {"ab", 3}, {QByteArray("ab\0", 3), 3}};
    for (const auto& s : sizes) {
        ansi.SetText(s.Text);
        EXPECT_EQ(ansi.GetSize(), s.Size) << s.Text.toHex().constData();
    }

    // A provider's text offered as each format.
    TTextDataFormat provider(dfdProvider);
    provider.SetText(QStringLiteral("é\tx"));
    TOEMTextClipboardFormat oem;
    ASSERT_TRUE(provider.AssignTo(&oem));
    EXPECT_EQ(oem.Text(), QByteArray("\x82\tx")); // code page 437
    ASSERT_TRUE(provider.AssignTo(&ansi));
    EXPECT_EQ(ansi.Text(), QByteArray("\xE9\tx"));
    TLocaleClipboardFormat locale;
    ASSERT_TRUE(provider.AssignTo(&locale));
    EXPECT_EQ(locale.Locale(), 0x0409u);
    TCSVClipboardFormat csv;
    EXPECT_FALSE(provider.AssignTo(&csv));
    // Written through the medium, the Unicode form is the public layout: UTF-16 LE with a zero.
    ASSERT_TRUE(provider.AssignTo(&unicode));
    TStgMedium medium;
    TFormatEtc request = unicode.FormatEtc();
    request.tymed = TYMED_HGLOBAL;
    ASSERT_TRUE(unicode.SetDataToMedium(request, medium));
    EXPECT_EQ(medium.hGlobal->Bytes(), QByteArray("\xE9\0\t\0x\0\0\0", 8));
}

TEST_F(TextFormats, SettersDecideWhichFormIsMade)
{
    TTextDataFormat text;
    int changes = 0;
    text.OnChanging = [&changes](TCustomDataFormat*) { ++changes; };
    text.SetAnsiText("\xE9");
    EXPECT_EQ(text.Locale(), 0x0409u); // the thread's, taken with ANSI text
    EXPECT_EQ(text.Text(), QStringLiteral("é"));
    text.SetText(QStringLiteral("Ж"));
    EXPECT_EQ(text.AnsiText(), QByteArray("?"));
    text.SetLocale(0x0419);
    EXPECT_EQ(text.AnsiText(), QByteArray("\xC6"));
    EXPECT_EQ(changes, 3);
}

QByteArray Rtf(const QByteArray& body)
{
    return QByteArray("{\\rtf1\\ansi {\\*\\generator Atelier;}") + body + '}';
}

TEST_F(TextFormats, RichTextFromPlainText)
{
    const struct {
        QString Text;
        QByteArray Rich;
    } cases[] = {
        {QStringLiteral("\t\u00E9\u20AC"), Rtf("\\tab \\u233\xE9\\u8364\xAC")},
        {QStringLiteral("\n"), Rtf("\\'0A")},
        {QStringLiteral("\r\n"), Rtf("\\par \\'0A")},
        {QStringLiteral("a\\{b}\x7F"), Rtf("a\\\\\\{b\\}\\'7F")},
        {QStringLiteral("\x01"), Rtf("\\'01")},
        // Above 0x7FFF the number is negative.
        {QStringLiteral("\uFF21"), Rtf("\\u-223!")},
        // Fallbacks that a reader would take for something else become question marks: a blank (which
        // would end the control word and make the reader skip the next character), digits and the
        // group and escape characters.
        {QStringLiteral("\u2020x"), Rtf("\\u8224?x")},
        {QStringLiteral("\u0131"), Rtf("\\u305?")},
        {QStringLiteral("\u015C\u017B\u017D"), Rtf("\\u348?\\u379?\\u381?")},
        {QStringLiteral("\u0101"), Rtf("\\u257?")},
        // Rich text already: passed on unchanged.
        {QStringLiteral("{\\RTF1 x}"), QByteArray("{\\RTF1 x}")},
    };
    for (const auto& c : cases) EXPECT_EQ(PlainTextToRichText(c.Text), c.Rich) << c.Text.toStdString();

    TTextDataFormat provider(dfdProvider);
    provider.SetText(QStringLiteral("hi"));
    TRichTextClipboardFormat rich;
    ASSERT_TRUE(provider.AssignTo(&rich));
    EXPECT_EQ(rich.Text(), Rtf("hi"));
    EXPECT_EQ(GetClipboardFormatName(rich.ClipboardFormat()), QStringLiteral("Rich Text Format"));
}

TEST_F(TextFormats, OtherRepresentationsAreRefused)
{
    // Rich text and OEM text alone give the text data format nothing.
    TMemoryDataObject data;
    data.Add(CF_OEMTEXT, QByteArray("oem\0", 4));
    data.Add(RegisterClipboardFormat("Rich Text Format"), QByteArray("{\\rtf1 x}\0", 10));
    TTextDataFormat text;
    EXPECT_TRUE(text.HasValidFormats(&data));
    EXPECT_FALSE(text.GetData(&data));
    EXPECT_FALSE(text.HasData());
}

} // namespace
