// RC script writing: literals and data blocks as the resource compilers read them, item header lines,
// the item writer registry, whole scripts, header files and the files written beside a script.
#include "TestKinds.h"
#include "model/koResourceItemSymbols.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace rc_writer_test {

// Raw bytes that hide themselves like design-time data.
class THiddenTestItem : public TResourceItemGenericPersistable {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(THiddenTestItem, TResourceItemGenericPersistable)

public:
    // Whatever name it gets, the type starts as "THIDDEN"; AddItem sets the type again afterwards,
    // so this value only matters when the class is built on its own.
    explicit THiddenTestItem(const TResourceIdent& name) : TResourceItemGenericPersistable(TResourceIdent("THIDDEN"), name) {}

protected:
    // Always hidden: in SymbolsLanguagesAndHiddenGroups the writer puts such an item inside the
    // single #ifdef APSTUDIO_INVOKED section, after the TEXTINCLUDE items.
    bool GetHidden() const override { return true; }
};

// A kind that saves itself to a file type of its own; its file form differs from its resource data.
class TIconLikeItem : public TResourceItemGenericPersistable {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TIconLikeItem, TResourceItemGenericPersistable)

public:
    // Fixed to RT_GROUP_ICON, which the script names with the ICON keyword; registering the class
    // with the "ico" file type is what makes the writer save it to a file of its own instead of
    // inline.
    explicit TIconLikeItem(const TResourceIdent& name) : TResourceItemGenericPersistable(Ord(RT_GROUP_ICON), name) {}
    // The "FILE:" prefix makes the file on disk differ from the resource data by five leading
    // bytes, so a test can tell which form was written: files are compared against "FILE:"
    // followed by ItemBytes.
    void SaveToFileStream(TStream& stream) override
    {
        stream.WriteBytes(QByteArray("FILE:"));
        SaveToStream(stream);
    }
};

// As TIconLikeItem, with an icon file a compiler reads: one image holding the item's data.
class TIconFileItem : public TIconLikeItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TIconFileItem, TIconLikeItem)

public:
    using TIconLikeItem::TIconLikeItem;
    // Wraps the item's data in a minimal icon file: a 6-byte header (reserved 0, type 1, one
    // image) and one 16-byte directory entry, so the image starts at offset 6 + 16 = 22. For the
    // "data" item in AFailedSaveLeavesTheModuleAndTheFolderAsTheyWere the size field is 4 and the
    // file 26 bytes.
    void SaveToFileStream(TStream& stream) override
    {
        TMemoryStream image;
        // The data is taken first because its length goes into the directory entry, which is
        // written ahead of it.
        SaveToStream(image);
        const QByteArray data = image.ToByteArray();
        stream.WriteWord(0);
        stream.WriteWord(1);
        stream.WriteWord(1);
        // Width 16, height 16, no palette, a reserved byte, then one plane and 32 bits per pixel
        // as little-endian words.
        stream.WriteBytes(QByteArray("\x10\x10\x00\x00\x01\x00\x20\x00", 8));
        stream.WriteDWord(uint32_t(data.size()));
        stream.WriteDWord(22);
        stream.WriteBytes(data);
    }
};

// Writes nested blocks so the layout operations can be seen; handles items of type "PROBE".
class TProbeWriter : public TCustomRCItemWriter {
    RC_ITEM_WRITER_CLASS(TProbeWriter, TCustomRCItemWriter)

public:
    using TCustomRCItemWriter::TCustomRCItemWriter;
    using TCustomRCItemWriter::EndBlock;
    using TCustomRCItemWriter::PadText;
    // Exact comparison with the ident "PROBE": the registry's Find returns the first registered
    // class whose Handles is true, so PROBE items go to a probe writer only while one sits ahead
    // of the defaults.
    static bool Handles(TCustomResourceItem* Item) { return Item->ResourceType() == TResourceIdent("PROBE"); }
    // For an item named P this yields the text checked in LayoutOperations: a header line, an
    // outer BEGIN, a nested BEGIN holding "x,", its END, a line one level deeper with no BEGIN of
    // its own, and the outer END at column 0.
    void SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool) override
    {
        // WriteItem writes the item's name, its type and the given text as the header line, here
        // "P PROBE // probe".
        WriteItem(Encoder, Item, QStringLiteral(" // probe"));
        BeginBlock(&Encoder);
        BeginBlock(&Encoder);
        // WriteText writes the indent and "x" but no line end, so the following WriteLine
        // continues that line.
        WriteText(Encoder, QStringLiteral("x"));
        // With false the comma gets no indent of its own, giving "    x," on one line.
        WriteLine(Encoder, QStringLiteral(","), false);
        EndBlock(&Encoder);
        // A null encoder raises the block level without writing BEGIN, which is why "deeper" is
        // indented four spaces under a single open BEGIN.
        BeginBlock(nullptr);
        WriteLine(Encoder, QStringLiteral("deeper"));
        // Lowers the level with no END line; raises and lowers must pair up, since the final
        // EndBlock leaves BlockLevel at 0 and one more throws EAssertionFailed.
        EndBlock(nullptr);
        // Closes the outer block with END at column 0; with these flags no empty line follows END,
        // whereas items of the registered writers end with END and an empty line.
        EndBlock(&Encoder, true, false);
    }
};

// Behaves exactly like TProbeWriter under a class of its own, so two registrations of equal
// priority can be told apart in the registry order.
class TLaterProbeWriter : public TProbeWriter {
    RC_ITEM_WRITER_CLASS(TLaterProbeWriter, TProbeWriter)

public:
    using TProbeWriter::TProbeWriter;
};

// 78 slashes, the width of every banner line the writer puts around section headings.
const QString Rule(78, QLatin1Char('/'));

// Expected script text: lines end with CR LF, "<rule>" stands for the 78 slashes of a banner.
QString Lines(const char* text)
{
    // Read as UTF-8, so an expected non-ASCII character can be spelled as its UTF-8 bytes.
    QString result = QString::fromUtf8(text);
    // The rule holds no line break, so the order of the two replacements does not matter.
    result.replace(QLatin1String("<rule>"), Rule);
    // Expected texts must use a bare "\n": a CR LF already present would become CR CR LF. Escapes
    // such as "\\r\\n" in the expected scripts are backslash text and stay as they are.
    result.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return result;
}

enum class TEncoderKind { Ansi, Unicode };

// Both encoders write into the caller's stream; the ANSI one is fixed at code page 1252, so a
// character outside it comes out as "?" (see AnsiAndUnicodeOutput).
std::unique_ptr<TRCEncoder> MakeEncoder(TEncoderKind kind, TStream& stream)
{
    if (kind == TEncoderKind::Ansi) return std::make_unique<TRCAnsiEncoder>(stream, 1252);
    return std::make_unique<TRCUnicodeEncoder>(stream);
}

// Script bytes as text: ANSI as Latin-1 (the tests write ASCII), Unicode as UTF-16 LE.
QString Decode(TEncoderKind kind, const QByteArray& bytes)
{
    // Latin-1 maps each byte to the character of the same value, so ANSI script text reads back
    // one to one.
    if (kind == TEncoderKind::Ansi) return QString::fromLatin1(bytes);
    // Two bytes per code unit, read in host byte order; an odd trailing byte is dropped by the
    // halving. A leading FF FE is not skipped, so UnicodeScriptAnsiHeaders cuts it off before
    // decoding.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

// The string's UTF-16 code units as raw bytes in host order, two per unit, with no terminator: a
// zero unit appears only where the text holds QChar(0).
QByteArray Utf16(const QString& text) { return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2); }

// Builds the item from its name alone, then sets type and language, so the type given here
// overrides any the constructor chose; TItem must be constructible from a single TResourceIdent.
template <class TItem = TResourceItemGeneric>
TItem* AddItem(TCustomResourceModule& module, const TResourceIdent& type, const TResourceIdent& name, uint16_t language,
               const QByteArray& data)
{
    auto* item = new TItem(name);
    item->SetResourceType(type);
    item->SetLanguage(language);
    TBytesStream stream(data);
    // Loads exactly data.size() bytes, so embedded zeros such as the one in "ab\xE9\0cd" are kept.
    item->LoadFromStream(stream, data.size());
    // The item joins the module's list; the returned pointer is what the tests use afterwards to
    // bind identifiers, set file names or read bytes.
    module.Items()->Add(item);
    return item;
}

// The resource data as the item saves it, not its file form: for TIconLikeItem the file beside the
// script is this plus the "FILE:" prefix.
QByteArray ItemBytes(TCustomResourceItem* item)
{
    TMemoryStream data;
    item->SaveToStream(data);
    return data.ToByteArray();
}

// Restores the previous folder prompt when the test ends.
class TPromptScope {
public:
    // SetDirectoryPromptHook returns the hook it replaces, which is kept so the destructor can put
    // it back.
    explicit TPromptScope(TDirectoryPromptHook hook) : FPrevious(SetDirectoryPromptHook(std::move(hook))) {}
    // Restoring matters because the installed lambda captures the test's locals by reference; left
    // installed it would outlive them.
    ~TPromptScope() { SetDirectoryPromptHook(std::move(FPrevious)); }

private:
    TDirectoryPromptHook FPrevious;
};

class RCWriter : public ::testing::Test {
protected:
    // Registers the resource kinds and the RC writer before each test; the registry contents
    // checked in RegistryOrderAndFind start from what these calls register.
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceModuleRC_Initialize();
        // A failed ASSERT in SetUp stops the test before its body runs.
        ASSERT_TRUE(FDir.isValid());
        // Ends with a slash so file names can be appended directly, as in Path + "resource.h".
        Path = FDir.path() + QLatin1Char('/');
    }
    // Finalizes in the reverse order of SetUp, then the filer registry as well.
    void TearDown() override
    {
        koResourceModuleRC_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }

    // Writes through the fixture's Writer with Path as the folder for headers and external files,
    // so those land in the temporary directory. The bytes are read as Latin-1, which suits ANSI
    // output; UTF-16 output must go through Decode instead. An empty encoding gives the same text
    // as "ANSI" and "ASCII".
    QString Script(TCustomResourceModule& module, const QString& encoding = {})
    {
        TBytesStream out;
        Writer.SaveToStream(&module, out, encoding, Path);
        return QString::fromLatin1(out.Bytes());
    }

    // One item as its writer (the one the registry picks) writes it.
    QString ItemText(TCustomResourceItem* item, bool saveExternals = false, bool symbolic = false)
    {
        TBytesStream out;
        TRCAnsiEncoder encoder(out, 1252);
        // Asks the registry which writer class takes the item, as a whole save would, then builds
        // a fresh writer of that class.
        TRCItemWriterClass writerClass = RCItemWriterDatabase()->Find(item);
        EXPECT_NE(writerClass, nullptr);
        // The EXPECT above records the failure; returning empty text lets the caller's comparison
        // fail as well instead of calling through null.
        if (!writerClass) return {};
        std::unique_ptr<TCustomRCItemWriter> writer = writerClass->Create(Path);
        // false gives numeric LANGUAGE lines such as "0x09,0x01"; true gives LANG_ and SUBLANG_
        // names.
        writer->SetSymbolicValues(symbolic);
        // With saveExternals true an item with a file name also has its file written under Path,
        // as the last call in RcDataInlineGetsOptionalStatementsAndExternalGetsNone shows.
        writer->SaveToStream(encoder, item, saveExternals);
        return QString::fromLatin1(out.Bytes());
    }

    // Removed with the fixture, so nothing a test writes outlives it.
    QTemporaryDir FDir;
    QString Path;
    // One writer per test: settings read at construction, such as the ANSI code page, are those in
    // force when the fixture is built.
    TResourceModuleWriterRC Writer;
};

// Literals

struct TEscapeCase {
    TEncoderKind Encoder;
    QString Text;
    // When false the result has no surrounding quotes, as in a""b, though inner quotes are still
    // doubled.
    bool Quote;
    // Read as UTF-8 at comparison, so "\xD0\x96" stands for the character U+0416 itself.
    const char* Expected;
};

TEST(RCWriterEscape, LiteralsAsCompilersReadThem)
{
    // U+0416 has no byte in code page 1252, so the ANSI encoder needs a wide literal for it.
    const QChar zhe(0x0416);
    // Expected texts worth tracing: a quote is doubled and a backslash escaped; code 8 is written
    // "\a" while code 7 takes a hex escape; a zero before the digit 1 becomes "\x00" so the digit
    // cannot join an octal escape, while before 8, which is no octal digit, "\0" is enough; a
    // narrow hex escape stops after two digits, so 0x1F then F reads "\x1FF".
    const TEscapeCase cases[] = {
        {TEncoderKind::Ansi, QStringLiteral("a\"b\\c"), true, R"("a""b\\c")"},
        {TEncoderKind::Unicode, QStringLiteral("a\"b\\c"), true, R"("a""b\\c")"},
        {TEncoderKind::Ansi, QStringLiteral("a\"b"), false, R"(a""b)"},
        // Characters of 256 and above: a wide literal in ANSI text, the character itself in UTF-16 text.
        {TEncoderKind::Ansi, QString(zhe), true, R"(L"\x0416")"},
        {TEncoderKind::Unicode, QString(zhe), true, "\"\xD0\x96\""},
        // Characters 128 to 255 are wide too, so the reader's code page cannot change them.
        {TEncoderKind::Ansi, QString(QChar(0xE9)), true, R"(L"\x00E9")"},
        {TEncoderKind::Ansi, QStringLiteral("A") + QChar(0xE9), false, R"(A\x00E9)"},
        {TEncoderKind::Ansi, QStringLiteral("\x08"), true, R"("\a")"},
        {TEncoderKind::Ansi, QStringLiteral("\x07"), true, R"("\x07")"},
        // Four hex digits are one character only in a wide literal.
        {TEncoderKind::Unicode, QStringLiteral("\x07"), true, R"(L"\x0007")"},
        {TEncoderKind::Unicode, QString(QChar(0xE000)), true, R"(L"\xE000")"},
        {TEncoderKind::Unicode, QString(QChar(0x85)), true, R"(L"\x0085")"},
        {TEncoderKind::Ansi, QStringLiteral("\t\n\r"), true, R"("\t\n\r")"},
        {TEncoderKind::Ansi, QStringLiteral("a") + QChar(0), true, R"("a\0")"},
        // "\01" would be read as one octal escape.
        {TEncoderKind::Ansi, QString(QChar(0)) + QStringLiteral("1"), true, R"("\x001")"},
        {TEncoderKind::Ansi, QString(QChar(0)) + QStringLiteral("8"), true, R"("\08")"},
        {TEncoderKind::Ansi, QStringLiteral("\x1F") + QStringLiteral("F"), true, R"("\x1FF")"},
        {TEncoderKind::Ansi, QStringLiteral("~ !#[]"), true, R"("~ !#[]")"},
        {TEncoderKind::Ansi, QString(), true, R"("")"},
    };
    for (const TEscapeCase& c : cases) {
        TBytesStream out;
        // A new stream per case, so the size check below sees only what this case's encoder wrote.
        std::unique_ptr<TRCEncoder> encoder = MakeEncoder(c.Encoder, out);
        EXPECT_EQ(encoder->Escape(c.Text, c.Quote), QString::fromUtf8(c.Expected))
            << "text " << c.Text.toStdString() << " encoder " << int(c.Encoder);
        EXPECT_EQ(out.Size(), 0) << "escaping writes nothing";
    }
}

TEST(RCWriterEscape, LongLiteralsContinueOnTheNextLineAbout4000Characters)
{
    TBytesStream out;
    TRCAnsiEncoder encoder(out, 1252);
    const QString text(9000, QLatin1Char('a'));
    const QString literal = encoder.Escape(text, true);
    // Splitting on the three-character continuation, backslash, CR and LF, leaves the literal's
    // own pieces; 9000 'a's plus two quotes make 9002 characters in three pieces.
    const QStringList parts = literal.split(QStringLiteral("\\\r\n"));
    ASSERT_EQ(parts.size(), 3) << "one break past 4000 characters, the next past 8000";
    // The first piece is the opening quote and 3999 'a's.
    EXPECT_EQ(parts[0].size(), 4000);
    // Counting the three continuation characters, the second break comes no later than character
    // 8001 of the literal.
    EXPECT_LE(parts[0].size() + 3 + parts[1].size(), 8001);
    // Rejoined without the continuations, the pieces give back exactly the quoted text: a break
    // adds and drops nothing else.
    EXPECT_EQ(parts.join(QString()), QStringLiteral("\"") + text + QStringLiteral("\""));
}

TEST(RCWriterEncoder, AnsiAndUnicodeOutput)
{
    TBytesStream ansi;
    TRCAnsiEncoder ansiEncoder(ansi, 1252);
    // ANSI output has no preamble and an empty string writes nothing, so only the line follows.
    ansiEncoder.WritePreamble();
    ansiEncoder.WriteString(QString());
    // é is 0xE9 in code page 1252; U+0416 has no 1252 byte and becomes "?"; WriteLine adds CR LF.
    ansiEncoder.WriteLine(QStringLiteral("caf") + QChar(0xE9) + QChar(0x0416));
    EXPECT_EQ(ansi.Bytes(), QByteArray("caf\xE9?\r\n")) << "code page 1252, no preamble";

    TBytesStream cyrillic;
    // With code page 1251 the same character has a byte of its own, 0xC6.
    TRCAnsiEncoder cyrillicEncoder(cyrillic, 1251);
    cyrillicEncoder.WriteString(QString(QChar(0x0416)));
    EXPECT_EQ(cyrillic.Bytes(), QByteArray("\xC6"));

    TBytesStream unicode;
    TRCUnicodeEncoder unicodeEncoder(unicode);
    // The Unicode preamble is the little-endian mark FF FE; U+0416 follows as 16 04, then CR and
    // LF as two-byte units.
    unicodeEncoder.WritePreamble();
    unicodeEncoder.WriteLine(QString(QChar(0x0416)));
    EXPECT_EQ(unicode.Bytes(), QByteArray("\xFF\xFE\x16\x04\r\0\n\0", 8));
}

TEST_F(RCWriter, ItemStringDataStopsAtTheFirstZero)
{
    TResourceModule module;
    // Six bytes with a zero in the middle; the written text stops before it, so "cd" is dropped.
    TResourceItemGeneric* item = AddItem(module, TResourceIdent("T"), Ord(1), 0, QByteArray("ab\xE9\0cd", 6));
    TBytesStream ansi;
    TRCAnsiEncoder ansiEncoder(ansi, 1252);
    ansiEncoder.WriteItemStringData(item);
    EXPECT_EQ(ansi.Bytes(), QByteArray("ab\xE9"));
    TBytesStream unicode;
    TRCUnicodeEncoder unicodeEncoder(unicode);
    // The UTF-16 encoder widens each byte to a code unit of the same value, so 0xE9 becomes E9 00
    // without going through a code page.
    unicodeEncoder.WriteItemStringData(item);
    EXPECT_EQ(unicode.Bytes(), QByteArray("a\0b\0\xE9\0", 6)) << "each byte one code unit";
}

TEST(RCWriterAnsiCodePage, IsASettingThatNewWritersTake)
{
    // The process-wide default is 1252 at the start; whatever changes it must put it back, since
    // other writers are built expecting 1252.
    EXPECT_EQ(RCAnsiCodePage(), 1252u);
    SetRCAnsiCodePage(1251);
    TResourceModuleWriterRC writer;
    // A writer takes the setting when it is constructed.
    EXPECT_EQ(writer.AnsiCodePage(), 1251u);
    // Restored before the failure check so the setting is 1252 again whatever follows.
    SetRCAnsiCodePage(1252);
    // An unknown code page throws EConvertError and, as the next line shows, leaves the setting as
    // it was.
    EXPECT_THROW(SetRCAnsiCodePage(12345), EConvertError);
    EXPECT_EQ(RCAnsiCodePage(), 1252u);
}

// Data blocks

struct TDataCase {
    const char* Name;
    TEncoderKind Encoder;
    QByteArray Data;
    const char* Expected; // lines separated by "\n"
};

// Each int is cut to a char, so values 128 to 255 give the high bytes the cases need.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values) result.append(static_cast<char>(v));
    return result;
}

TEST(RCWriterData, BlocksByContent)
{
    // Bytes 0x80 to 0x90, all above 127, so the block is written as words.
    QByteArray seventeen;
    for (int i = 0; i < 17; ++i) seventeen.append(static_cast<char>(0x80 + i));
    // 450 bytes of text are cut into lines of 200, 200 and 50 characters, as expected450 spells
    // out.
    const QByteArray text450(450, 'x');
    // 70 characters as UTF-16 are 140 bytes; wide text is cut into literals of 64 characters, so
    // 64 then 6 (expected70).
    const QByteArray utf16Long = Utf16(QString(70, QLatin1Char('a')));
    const std::string line200(200, 'x');
    const std::string expected450 = "  \"" + line200 + "\",\n  \"" + line200 + "\",\n  \"" + std::string(50, 'x') + "\"";
    const std::string expected70 = "  L\"" + std::string(64, 'a') + "\",\n  L\"aaaaaa\"";
    // Worked example "seventeen bytes": 17 bytes give eight little-endian words, 0x80 then 0x81
    // making 0x8180, eight to a line, and the odd last byte 0x90 as the one-byte literal "\x90".
    // In "odd printable byte", FF FE becomes 0xfeff and the quote a literal holding one doubled
    // quote.
    const TDataCase cases[] = {
        // An odd last byte is a one-byte literal: as a word it would grow the data by a byte.
        {"three bytes", TEncoderKind::Ansi, Bytes({1, 2, 3}), R"(  0x0201, "\x03")"},
        {"three bytes, UTF-16 script", TEncoderKind::Unicode, Bytes({1, 2, 3}), R"(  0x0201, "\x03")"},
        {"odd printable byte", TEncoderKind::Ansi, Bytes({0xFF, 0xFE, '"'}), R"(  0xfeff, """")"},
        {"seventeen bytes", TEncoderKind::Ansi, seventeen,
         "  0x8180, 0x8382, 0x8584, 0x8786, 0x8988, 0x8b8a, 0x8d8c, 0x8f8e,\n  \"\\x90\""},
        {"even binary", TEncoderKind::Ansi, Bytes({0, 1, 2, 0}), "  0x0100, 0x0002"},
        {"lines", TEncoderKind::Ansi, QByteArray("a\r\nb"), "  \"a\\r\\n\",\n  \"b\""},
        {"lone CR and LF", TEncoderKind::Ansi, QByteArray("a\rb\nc"), "  \"a\\r\",\n  \"b\\n\",\n  \"c\""},
        {"trailing zeros", TEncoderKind::Ansi, QByteArray("abc\0\0", 5), R"(  "abc\0\0")"},
        {"quotes and backslashes", TEncoderKind::Ansi, QByteArray("say \"hi\"\\\t"), R"(  "say ""hi""\\\t")"},
        {"450 characters", TEncoderKind::Ansi, text450, expected450.c_str()},
        // UTF-16 text is always wide, whatever the encoder's prefix.
        {"UTF-16", TEncoderKind::Ansi, Utf16(QStringLiteral("Hi ") + QChar(0x0416) + QChar(0)), R"(  L"Hi \x0416\0")"},
        {"UTF-16, UTF-16 script", TEncoderKind::Unicode, Utf16(QStringLiteral("Hi ") + QChar(0x0416)),
         "  L\"Hi \xD0\x96\""},
        {"UTF-16 pieces of 64", TEncoderKind::Ansi, utf16Long, expected70.c_str()},
        {"empty", TEncoderKind::Ansi, QByteArray(), ""},
    };
    for (const TDataCase& c : cases) {
        TBytesStream out;
        std::unique_ptr<TRCEncoder> encoder = MakeEncoder(c.Encoder, out);
        TBytesStream source(c.Data);
        // The source is left at its end, yet the expected text holds every byte: WriteData covers
        // the whole stream whatever the position.
        source.SetPosition(source.Size());
        // Each data line gets the two-space indent passed here.
        TResourceModuleWriterRC::WriteData(*encoder, source, QStringLiteral("  "));
        QString expected = QString::fromUtf8(c.Expected);
        // Empty data writes no line at all; any other block ends with a line break, which the
        // expected strings leave out.
        if (!expected.isEmpty()) expected += QLatin1Char('\n');
        // Converted after the final break is added, so that break becomes CR LF too.
        expected.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        // Decoded per encoder kind, so one expected string serves both ANSI and UTF-16 scripts.
        EXPECT_EQ(Decode(c.Encoder, out.Bytes()), expected) << c.Name;
    }
}

TEST(RCWriterData, TextDetectionLooksAtTheStartButEveryByteIsKept)
{
    // Writes data with no indent through an ANSI encoder and returns the script text.
    auto written = [](const QByteArray& data) {
        TBytesStream out;
        TRCAnsiEncoder encoder(out, 1252);
        TBytesStream source(data);
        TResourceModuleWriterRC::WriteData(encoder, source, QString());
        return QString::fromLatin1(out.Bytes());
    };
    // Text in the first 1024 bytes, then control bytes: still text, every byte an escape.
    const QString controls = written(QByteArray(1100, 'x') + QByteArray("\x01\x7F\0\0" "1\t", 6));
    // The controls case is 1106 bytes: 1100 'x's, then 0x01, 0x7F and two zeros, then "1" and a
    // tab; the control bytes start at byte 1100. The tail shows the line holding the four escapes
    // ending there and "1" with its tab escape on a line of its own.
    EXPECT_TRUE(controls.endsWith(QStringLiteral("x\\x01\\x7F\\0\\0\",\r\n\"1\\t\"\r\n"))) << controls.right(60).toStdString();
    // Seven CR LFs: five lines of 200 'x's, one of 100 'x's and the four control bytes, and a last
    // line of two bytes.
    EXPECT_EQ(controls.count(QLatin1String("\r\n")), 7) << "200 + 200 + 200 + 200 + 200 + 104 bytes, then the rest";
    // A byte above 127 anywhere: words, since some compilers take no such byte in a narrow literal.
    const QString high = written(QByteArray(1100, 'x') + QByteArray("\x80\x01", 2) + QByteArray("y"));
    // The high case is 1103 bytes, so 551 words and one odd byte; each word of the 'x' text is
    // 0x7878.
    EXPECT_TRUE(high.startsWith(QStringLiteral("0x7878, 0x7878,"))) << high.left(40).toStdString();
    // Bytes 0x80 and 0x01 form the word 0x0180, low byte first, and the odd "y" is a one-byte
    // literal.
    EXPECT_TRUE(high.endsWith(QStringLiteral("0x0180, \"y\"\r\n"))) << high.right(40).toStdString();
}

// Item writers

TEST_F(RCWriter, RegistryOrderAndFind)
{
    TRCItemWriterDatabase* database = RCItemWriterDatabase();
    // Three writers by default, tried in this order: RCDATA first, then items with an external
    // file, then the binary writer, which here takes every item the others leave.
    ASSERT_EQ(database->Count(), 3);
    EXPECT_EQ(database->Items(0), TRCItemRcDataWriter::ClassInfo());
    EXPECT_EQ(database->Items(1), TRCItemExternalFileWriter::ClassInfo());
    EXPECT_EQ(database->Items(2), TRCItemBinaryWriter::ClassInfo());

    TResourceModule module;
    TResourceItemGeneric* rcdata = AddItem(module, Ord(RT_RCDATA), Ord(1), 0, "a");
    TResourceItemGeneric* bitmap = AddItem(module, Ord(RT_BITMAP), Ord(1), 0, "a");
    TResourceItemGeneric* named = AddItem(module, TResourceIdent("MYTYPE"), Ord(1), 0, "a");
    TResourceItemGeneric* withFile = AddItem(module, TResourceIdent("MYTYPE"), Ord(2), 0, "a");
    withFile->SetFilename(QStringLiteral("a.bin"));
    EXPECT_EQ(database->Find(rcdata), TRCItemRcDataWriter::ClassInfo());
    EXPECT_EQ(database->Find(bitmap), TRCItemBinaryWriter::ClassInfo()) << "no file type to save, so inline";
    // A file name sends an item of any other type to the external file writer.
    EXPECT_EQ(database->Find(withFile), TRCItemExternalFileWriter::ClassInfo());
    EXPECT_EQ(database->Find(named), TRCItemBinaryWriter::ClassInfo());

    TResourceItemGeneric* probe = AddItem(module, TResourceIdent("PROBE"), Ord(1), 0, "a");
    // Priority 0 places both probe writers ahead of the three defaults, which keep their order
    // behind them.
    TProbeWriter::ClassInfo()->Register(0);
    TLaterProbeWriter::ClassInfo()->Register(0);
    EXPECT_EQ(database->Items(0), TLaterProbeWriter::ClassInfo()) << "a later writer of equal priority comes first";
    EXPECT_EQ(database->Items(1), TProbeWriter::ClassInfo());
    // Five entries now: the two probes and the three defaults, with the binary writer last at
    // index 4.
    EXPECT_EQ(database->Items(4), TRCItemBinaryWriter::ClassInfo());
    // TLaterProbeWriter inherits Handles and, being first, wins for the PROBE item.
    EXPECT_EQ(database->Find(probe), TLaterProbeWriter::ClassInfo());
    // The probes do not take RCDATA, so Find moves on to the RCDATA writer as before.
    EXPECT_EQ(database->Find(rcdata), TRCItemRcDataWriter::ClassInfo());

    // A second registration of the same class adds another entry instead of moving the first; this
    // one lands after the defaults.
    TProbeWriter::ClassInfo()->Register(2000);
    TProbeWriter::ClassInfo()->Unregister();
    TLaterProbeWriter::ClassInfo()->Unregister();
    // After two Unregisters the priority-0 entries of both probe classes are gone and the
    // priority-2000 entry of TProbeWriter remains.
    ASSERT_EQ(database->Count(), 4) << "Unregister takes the first entry of the class only";
    // Index 3 lies after the three defaults, so the binary writer now comes ahead of it.
    EXPECT_EQ(database->Items(3), TProbeWriter::ClassInfo());
    // The binary writer takes the PROBE item before the remaining probe entry is reached.
    EXPECT_EQ(database->Find(probe), TRCItemBinaryWriter::ClassInfo());
    // Removes the last added entry, leaving the three writers SetUp registered.
    TProbeWriter::ClassInfo()->Unregister();
    EXPECT_EQ(database->Count(), 3);
    // Index 3 is now past the end and throws EListError.
    EXPECT_THROW(database->Items(3), EListError);
    // Creating a writer of the base class itself throws EAssertionFailed.
    EXPECT_THROW(TCustomRCItemWriter::ClassInfo()->Create(Path), EAssertionFailed);
}

TEST_F(RCWriter, LayoutOperations)
{
    TResourceModule module;
    TResourceItemGeneric* probe = AddItem(module, TResourceIdent("PROBE"), TResourceIdent("P"), 0, "a");
    TBytesStream out;
    TRCAnsiEncoder encoder(out, 1252);
    // Built directly rather than through the registry, so the PROBE class need not be registered.
    TProbeWriter writer(Path);
    writer.SaveToStream(encoder, probe, false);
    EXPECT_EQ(QString::fromLatin1(out.Bytes()), Lines("P PROBE // probe\nBEGIN\n  BEGIN\n    x,\n  END\n    deeper\nEND\n"));
    // Every BeginBlock was matched by an EndBlock, so the level is back to 0.
    EXPECT_EQ(writer.BlockLevel(), 0);
    // At level 0 a further EndBlock throws, even with no encoder to write to.
    EXPECT_THROW(writer.EndBlock(nullptr), EAssertionFailed);

    // PadText pads with spaces to the width; longer text still gets one space, so a value after it
    // never touches the name, as with the long #define in SymbolsLanguagesAndHiddenGroups.
    EXPECT_EQ(TProbeWriter::PadText(QStringLiteral("AB"), 5), QStringLiteral("AB   "));
    EXPECT_EQ(TProbeWriter::PadText(QStringLiteral("ABCDEF"), 3), QStringLiteral("ABCDEF "));
}

TEST_F(RCWriter, RcDataInlineGetsOptionalStatementsAndExternalGetsNone)
{
    TResourceModule module;
    TResourceItemGeneric* item = AddItem(module, Ord(RT_RCDATA), Ord(1), 0x0409, "hi");
    item->LocalID()->SetIdentifier(QStringLiteral("IDR_A"));
    // With characteristics 5 and version 3 the header line is followed by CHARACTERISTICS,
    // LANGUAGE and VERSION lines before BEGIN, the numbers as eight hex digits with an L suffix.
    item->SetCharacteristics(5);
    item->SetVersion(3);
    EXPECT_EQ(ItemText(item), Lines("IDR_A RCDATA\n"
                                    "  CHARACTERISTICS 0x00000005L\n"
                                    "  LANGUAGE 0x09,0x01 // English (United States)\n"
                                    "  VERSION 0x00000003L\n"
                                    "BEGIN\n"
                                    "  \"hi\"\n"
                                    "END\n"
                                    "\n"));
    // Both back to zero: with symbolic names asked for, the item gets no optional lines at all,
    // not even LANGUAGE.
    item->SetCharacteristics(0);
    item->SetVersion(0);
    EXPECT_EQ(ItemText(item, false, true), Lines("IDR_A RCDATA\n"
                                                 "BEGIN\n"
                                                 "  \"hi\"\n"
                                                 "END\n"
                                                 "\n"));

    // A stored name with a backslash and quotes: in the script the backslash is escaped, each
    // quote doubled, and the item becomes a single line.
    item->SetFilename(QStringLiteral("data\\a \"b\".bin"));
    item->SetCharacteristics(5);
    // Although characteristics is 5 again, the external form carries none of the optional
    // statements.
    EXPECT_EQ(ItemText(item), Lines(R"(IDR_A RCDATA "data\\a ""b"".bin")" "\n"));
    EXPECT_FALSE(QFileInfo::exists(Path + QStringLiteral("data"))) << "no external files without SaveExternals";
    // With saveExternals the data file is written, the stored backslash taken as a folder
    // separator under Path.
    ItemText(item, true);
    EXPECT_EQ(ReadFile(Path + QStringLiteral("data/a \"b\".bin")), QByteArray("hi")) << "stored backslashes are folders";
}

TEST_F(RCWriter, BinaryWriterHeaders)
{
    TResourceModule module;
    TResourceItemGeneric* named = AddItem(module, TResourceIdent("MYTYPE"), TResourceIdent("MYDATA"), 0, Bytes({1, 2, 3}));
    // Three bytes give the word 0x0201 and a one-byte literal for the odd last byte.
    EXPECT_EQ(ItemText(named), Lines("MYDATA MYTYPE\nBEGIN\n  0x0201, \"\\x03\"\nEND\n\n"));
    // Raw data of a standard type goes under the type's number: the keyword would ask for that
    // statement's own syntax (a menu, a dialog...).
    TResourceItemGeneric* menu = AddItem(module, Ord(RT_MENU), Ord(7), 0, "m");
    // RT_MENU is 4, so the header reads "7 4" and the single byte "m" is a narrow literal.
    EXPECT_EQ(ItemText(menu), Lines("7 4\nBEGIN\n  \"m\"\nEND\n\n"));
    TResourceItemGeneric* user = AddItem(module, Ord(300), Ord(8), 0, QByteArray());
    // A user type number is written as a number too; with no data, BEGIN is followed straight by
    // END.
    EXPECT_EQ(ItemText(user), Lines("8 300\nBEGIN\nEND\n\n"));
}

TEST_F(RCWriter, ExternalFileNamedFromTypeNameLanguageAndFileType)
{
    // The ico file type registered with the class is what makes the writer save this item to a
    // file beside the script.
    TIconLikeItem::ClassInfo()->Register(0);
    TIconLikeItem::ClassInfo()->RegisterFileType(QStringLiteral("ico"), QStringLiteral("Icon"), {fcLoad, fcSave}, 0);
    TResourceModule module;
    auto* icon = AddItem<TIconLikeItem>(module, Ord(RT_GROUP_ICON), Ord(1), 0x0409, "data");
    icon->LocalID()->SetIdentifier(QStringLiteral("IDI_MAIN"));
    // Writing the script also assigns the item its file name, which the checks read back.
    const QString script = Script(module);
    // Unregistered right after the save; the checks need only the item and the files on disk.
    TIconLikeItem::ClassInfo()->Unregister();

    // The name is built from ICON, the type's keyword, IDI_MAIN, the bound identifier in place of
    // the ordinal 1, the language as four hex digits, and the registered file type's extension.
    EXPECT_EQ(icon->Filename(), QStringLiteral("ICON_IDI_MAIN_0409.ico"));
    EXPECT_EQ(ReadFile(Path + QStringLiteral("ICON_IDI_MAIN_0409.ico")), QByteArray("FILE:data")) << "the file form";
    EXPECT_TRUE(script.contains(Lines("IDI_MAIN ICON \"ICON_IDI_MAIN_0409.ico\"\n"))) << script.toStdString();
}

// Compilers read raw data under a standard type's number as that type: bitmaps, icons, manifests...
// of kinds that save no file go inline with their own bytes (the file form could differ).
TEST_F(RCWriter, RawStandardTypesWithoutAFileTypeGoInline)
{
    TResourceModule module;
    const uint16_t types[] = {RT_CURSOR, RT_BITMAP, RT_ICON, RT_FONTDIR, RT_FONT, RT_MESSAGETABLE, RT_GROUP_CURSOR,
                              RT_GROUP_ICON, RT_ANICURSOR, RT_ANIICON, RT_HTML, RT_MANIFEST};
    for (uint16_t type : types) {
        // Data 42 4D 01: the word 0x4d42 and a one-byte literal for the odd byte, whatever the
        // type.
        TResourceItemGeneric* item = AddItem(module, Ord(type), Ord(5), 0x0409, Bytes({0x42, 0x4D, 1}));
        // The header is the ordinal name 5 and the type's number, never its keyword.
        EXPECT_EQ(ItemText(item), Lines(QStringLiteral("5 %1\nBEGIN\n  0x4d42, \"\\x01\"\nEND\n\n").arg(type).toUtf8().constData()))
            << type;
        // No file name is assigned, since these generic items have no file type to save.
        EXPECT_TRUE(item->Filename().isEmpty()) << type;
    }
    // In a whole script the items still get their section headings; the bitmap's heading names the
    // type while its statement uses the number 2.
    const QString script = Script(module);
    EXPECT_TRUE(script.contains(Lines("// BITMAP : Bitmap\n//\n\n5 2\nBEGIN\n")))
        << script.toStdString();
    EXPECT_EQ(QDir(Path).entryList(QDir::Files), QStringList()) << "no file beside the script";

    // Called directly for an item without a file name or a file type, the file writer still refuses.
    TRCItemExternalFileWriter writer(Path);
    // Called directly, the external file writer cannot fall back to inline data; its error names
    // the type and the item.
    TBytesStream out;
    TRCAnsiEncoder encoder(out, 1252);
    try {
        // The first RT_BITMAP item of the module, which has no file name.
        writer.SaveToStream(encoder, module.Find(Ord(RT_BITMAP)), true);
        FAIL() << "a bitmap without a file cannot be written as a file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("External Bitmap file required for the #5 resource item and no file writer has been registered"));
    }
}

TEST(RCWriterFileNames, PartsStayInTheirFolderOnEveryFileSystem)
{
    const struct {
        QString Text;
        const char* Part;
    } cases[] = {
        {QStringLiteral("IDI_MAIN-2"), "IDI_MAIN-2"},
        {QStringLiteral("../../etc/passwd"), "%2E%2E%2F%2E%2E%2Fetc%2Fpasswd"},
        {QStringLiteral("..\\..\\WIN.INI"), "%2E%2E%5C%2E%2E%5CWIN%2EINI"},
        {QStringLiteral(".."), "%2E%2E"},
        {QStringLiteral("CON"), "CON"}, // never a whole file name: the type comes first
        {QStringLiteral("A:B*C?D<E>F|G\""), "A%3AB%2AC%3FD%3CE%3EF%7CG%22"},
        {QStringLiteral("tab\there\r\n") + QChar(0), "tab%09here%0D%0A%00"},
        {QStringLiteral("A B."), "A%20B%2E"},
        {QStringLiteral("100%"), "100%25"},
        {QString(QChar(0xC4)) + QChar(0x65E5), "%C3%84%E6%97%A5"},
    };
    // Each case shows the rule: letters, digits, '_' and '-' stay; dots, slashes, backslashes,
    // characters some file systems forbid, controls, spaces and '%' itself become %XX, and a
    // non-ASCII character becomes its UTF-8 bytes, so no part can name a parent folder or a path.
    for (const auto& c : cases) EXPECT_EQ(RCFileNamePart(c.Text), QString::fromLatin1(c.Part)) << c.Text.toStdString();

    // 300 'A's are cut to 96 characters: 87 kept, then a tilde and eight more.
    const QString longA = RCFileNamePart(QString(300, QLatin1Char('A')));
    // Differs from the first name only in its last character, far past the 87 kept, yet the two
    // parts still differ.
    const QString longB = RCFileNamePart(QString(299, QLatin1Char('A')) + QLatin1Char('B'));
    EXPECT_EQ(longA.size(), 96);
    EXPECT_TRUE(longA.startsWith(QString(87, QLatin1Char('A')) + QLatin1Char('~'))) << longA.toStdString();
    EXPECT_NE(longA, longB) << "cut names stay apart";
}

TEST_F(RCWriter, ExternalFilesOfHostileNamesStayInTheFolderAndApart)
{
    TIconLikeItem::ClassInfo()->Register(0);
    TIconLikeItem::ClassInfo()->RegisterFileType(QStringLiteral("ico"), QStringLiteral("Icon"), {fcLoad, fcSave}, 0);
    // External files go to out/, one level below Path, so anything written upward would show up in
    // Path itself.
    ASSERT_TRUE(QDir(Path).mkpath(QStringLiteral("out")));
    const QString out = Path + QStringLiteral("out/");
    // Names that would climb folders, give an absolute path or a drive, match device names, hold
    // forbidden or control characters, or run past 255 characters; the last is an ordinary name.
    const QString names[] = {QStringLiteral("../../ESCAPED"), QStringLiteral("..\\..\\ESCAPED"), QStringLiteral(".."),
                             QStringLiteral("/ABS"), QStringLiteral("C:\\ABS"), QStringLiteral("CON"),
                             QStringLiteral("NUL.TXT"), QStringLiteral("A:B*?<>|\""), QStringLiteral("\x01\x1F"),
                             QString(400, QLatin1Char('L')), QStringLiteral("IDI_MAIN")};
    TResourceModule module;
    std::vector<TCustomResourceItem*> items;
    // Each item gets distinct data, 1, 2, 3 and on, so a file written under the wrong name would
    // not match its item.
    int data = 0;
    for (const QString& name : names)
        items.push_back(AddItem<TIconLikeItem>(module, Ord(RT_GROUP_ICON), TResourceIdent(name), 0x0409,
                                               QByteArray::number(++data)));
    // Bound to IDI_MAIN: the same file name as the item named IDI_MAIN.
    TIconLikeItem* bound = AddItem<TIconLikeItem>(module, Ord(RT_GROUP_ICON), Ord(9), 0x0409, "bound");
    // Ordinal 9 bound to IDI_MAIN: its file name starts from the identifier, the same base as the
    // item named IDI_MAIN.
    bound->LocalID()->SetIdentifier(QStringLiteral("IDI_MAIN"));
    items.push_back(bound);
    // A file the module already names is not taken either.
    TResourceItemGeneric* taken = AddItem(module, TResourceIdent("MYTYPE"), Ord(1), 0, "taken");
    // ICON_IDI_MAIN_0409.ico already belongs to this item of the module, so no icon may be given
    // it.
    taken->SetFilename(QStringLiteral("ICON_IDI_MAIN_0409.ico"));
    TBytesStream script;
    // The fourth argument is the folder for written files, here out/ and not Path.
    Writer.SaveToStream(&module, script, QString(), out);
    TIconLikeItem::ClassInfo()->Unregister();

    QSet<QString> files;
    for (TCustomResourceItem* item : items) {
        const QString file = item->Filename();
        // Whatever the name, the file part has no separator and no "..", so it cannot leave out/.
        EXPECT_FALSE(file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) || file.contains(QLatin1String("..")))
            << file.toStdString();
        EXPECT_LE(file.size(), 255);
        // Compared lower-cased, so names differing only in case count as a clash, as they would on
        // a case-insensitive file system.
        EXPECT_FALSE(files.contains(file.toLower())) << file.toStdString();
        files.insert(file.toLower());
        // Each file holds its own item's file form, the prefix and the item's bytes.
        EXPECT_EQ(ReadFile(out + file), QByteArray("FILE:") + ItemBytes(item)) << file.toStdString();
    }
    // The base name is taken, so the bound item gets the suffix _2 before the extension.
    EXPECT_EQ(bound->Filename(), QStringLiteral("ICON_IDI_MAIN_0409_2.ico"));
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), int(items.size()) + 1) << "one file each and the taken one";
    // Path holds only the out folder: nothing was written one level up.
    EXPECT_EQ(QDir(Path).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("out")});
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/ABS"))) << "nothing outside";
}

// Names and types

TEST(RCWriterNames, WrittenAsTheyAreOnlyWhenCompilersReadThemBackSo)
{
    const QChar aUmlaut(0xC4);
    const struct {
        QString Name;
        const char* Written;
    } cases[] = {
        {QStringLiteral("MYDATA"), "MYDATA"},
        {QStringLiteral("_A1"), "_A1"},
        {QStringLiteral("SHELL32.DLL"), "SHELL32.DLL"},
        // Macros stay as they are: the statement puts the macro aside (see RCNameMacros).
        {QStringLiteral("IDCANCEL"), "IDCANCEL"},
        {QStringLiteral("ICON"), R"("ICON")"},
        {QStringLiteral("Begin"), R"("Begin")"},
        {QStringLiteral("STRINGTABLE"), R"("STRINGTABLE")"},
        {QStringLiteral("123"), R"("123")"},
        {QStringLiteral("-1"), R"("-1")"},
        {QStringLiteral("1ABC"), R"("1ABC")"},
        {QStringLiteral("A B"), R"("A B")"},
        {QStringLiteral("A\"B"), R"("A""B")"},
        {QStringLiteral("A\\B"), R"("A\\B")"},
        {QStringLiteral("DLLS/ATL/X86_64-WINDOWS/ATL.RES"), "DLLS/ATL/X86_64-WINDOWS/ATL.RES"},
        {QStringLiteral("A//B"), R"("A//B")"},
        {QStringLiteral("A/*B"), R"("A/*B")"},
        {QStringLiteral("-A"), R"("-A")"},
        {QStringLiteral("A$B"), R"("A$B")"},
        {QStringLiteral("\x07X"), R"("\x07X")"},
        {QString(aUmlaut) + QStringLiteral("BC"), R"(L"\x00C4BC")"},
    };
    // A name stays bare only when a compiler reads it back as the same name: keywords in any case,
    // numeric-looking text, a leading digit or '-', spaces, quotes, backslashes, comment starts,
    // '$' and control characters force quotes; quotes are doubled, a backslash escaped, and
    // non-ASCII makes the literal wide. Slashes, dots and '-' inside a word need none.
    for (const auto& c : cases) EXPECT_EQ(RCNameText(c.Name), QString::fromUtf8(c.Written)) << c.Name.toStdString();
    // With the second argument true, as for types, any quoted spelling is wide, even plain ASCII
    // like "MY TYPE"; a bare word stays bare.
    EXPECT_EQ(RCNameText(QStringLiteral("MY TYPE"), true), QStringLiteral("L\"MY TYPE\""));
    // A control character in a wide literal takes four hex digits.
    EXPECT_EQ(RCNameText(QStringLiteral("\x07"), true), QStringLiteral("L\"\\x0007\""));
    EXPECT_EQ(RCNameText(QStringLiteral("MYTYPE"), true), QStringLiteral("MYTYPE"));
}

TEST(RCWriterNames, MacrosThePreprocessorWouldReplace)
{
    // The module's own symbol names, looked at alongside windows.h and the compiler's predefined
    // names.
    const QSet<QString> own{QStringLiteral("IDD_OWN")};
    const struct {
        QString Name;
        QStringList Macros;
    } cases[] = {
        {QStringLiteral("IDCANCEL"), {QStringLiteral("IDCANCEL")}},
        {QStringLiteral("VS_VERSION_INFO"), {QStringLiteral("VS_VERSION_INFO")}},
        {QStringLiteral("LANG_ENGLISH"), {QStringLiteral("LANG_ENGLISH")}},
        {QStringLiteral("WIN32"), {QStringLiteral("WIN32")}}, // predefined by the mingw compiler
        {QStringLiteral("__X"), {QStringLiteral("__X")}},
        {QStringLiteral("_WIDGET"), {QStringLiteral("_WIDGET")}},
        {QStringLiteral("IDD_OWN"), {QStringLiteral("IDD_OWN")}},
        {QStringLiteral("IDOK.IDNO.IDOK"), {QStringLiteral("IDOK"), QStringLiteral("IDNO")}},
        {QStringLiteral("A.1IDOK"), {}}, // ".1IDOK" is a number to the preprocessor
        {QStringLiteral("IDOK/X-IDNO"), {QStringLiteral("IDOK"), QStringLiteral("IDNO")}},
        {QStringLiteral("MYDATA"), {}},
        {QStringLiteral("_a"), {}},
        {QStringLiteral("idcancel"), {}},
        {QStringLiteral("A B"), {}}, // quoted, so never replaced
    };
    // Each identifier the preprocessor would see in the name is listed once, in order of first
    // appearance: IDOK.IDNO.IDOK gives IDOK then IDNO. Names starting with two underscores, or an
    // underscore and a capital, count too; lower-case words and quoted names never do.
    for (const auto& c : cases) EXPECT_EQ(RCNameMacros(c.Name, &own), c.Macros) << c.Name.toStdString();
    // Without a set the module's own symbols are not consulted, so IDD_OWN gives nothing.
    EXPECT_EQ(RCNameMacros(QStringLiteral("IDD_OWN"), nullptr), QStringList());
    // Keywords match without regard to case; TEXTINCLUDE, though scripts use it as a type, is not
    // one.
    EXPECT_TRUE(IsRCKeyword(QStringLiteral("versioninfo")));
    EXPECT_FALSE(IsRCKeyword(QStringLiteral("TEXTINCLUDE")));
}

TEST_F(RCWriter, StatementsPutMacrosAsideAndQuoteWhatCompilersWouldMisread)
{
    TResourceModule module;
    // IDD_OWN is defined by the script itself, so it is a macro while the script compiles.
    TResourceSymbol* own = module.Symbols()->Add(QStringLiteral("IDD_OWN"));
    own->SetLiteralValue(QStringLiteral("5"));
    own->SetSourceFile(module.SymbolFile());
    // A keyword as type and a windows.h macro as name: the type is quoted and wide, the name kept
    // bare between push_macro and #undef.
    AddItem(module, TResourceIdent("ICON"), TResourceIdent("IDCANCEL"), 0, "a");
    // Both name and type are macros, WIN32 from the compiler and IDD_OWN from the module.
    AddItem(module, TResourceIdent("WIN32"), TResourceIdent("IDD_OWN"), 0, "b");
    AddItem(module, TResourceIdent("MYTYPE"), TResourceIdent("A B"), 0, "c");
    // Bound to the symbol: the macro is what is meant.
    AddItem(module, TResourceIdent("MYTYPE"), Ord(5), 0, "d")->LocalID()->SetIdentifier(QStringLiteral("IDD_OWN"));
    const QString script = Script(module);
    // Each macro is pushed and undefined just before its statement and popped after the
    // statement's blank line, so the rest of the script still sees it.
    EXPECT_TRUE(script.contains(Lines("#pragma push_macro(\"IDCANCEL\")\n#undef IDCANCEL\n"
                                      "IDCANCEL L\"ICON\"\nBEGIN\n  \"a\"\nEND\n\n#pragma pop_macro(\"IDCANCEL\")\n")))
        << script.toStdString();
    // The name's macro is put aside first and the type's second, and they come back in reverse
    // order.
    EXPECT_TRUE(script.contains(Lines("#pragma push_macro(\"IDD_OWN\")\n#undef IDD_OWN\n#pragma push_macro(\"WIN32\")\n"
                                      "#undef WIN32\nIDD_OWN WIN32\nBEGIN\n  \"b\"\nEND\n\n"
                                      "#pragma pop_macro(\"WIN32\")\n#pragma pop_macro(\"IDD_OWN\")\n")))
        << script.toStdString();
    // The item bound to IDD_OWN is written with the bare macro and no #undef, so the compiler
    // replaces it with 5.
    EXPECT_TRUE(script.contains(Lines("\nIDD_OWN MYTYPE\nBEGIN\n  \"d\"\nEND\n")));
    EXPECT_FALSE(script.contains(Lines("#undef IDD_OWN\nIDD_OWN MYTYPE")));
    EXPECT_TRUE(script.contains(Lines("\n\"A B\" MYTYPE\nBEGIN\n  \"c\"\nEND\n")));
}

// Whole scripts

TEST_F(RCWriter, EmptyModule)
{
    TResourceModule module;
    // The whole script of a module with no items and no header files: banner, the three
    // TEXTINCLUDE texts, the default language and the hidden TEXTINCLUDE section.
    const QString expected = Lines(R"(<rule>
//
// Resource Script generated by Atelier
//
<rule>


<rule>
//
// Generated from the TEXTINCLUDE 1 resource.
//

//
<rule>


<rule>
//
// Generated from the TEXTINCLUDE 2 resource.
//

#define APSTUDIO_READONLY_SYMBOLS
#define APSTUDIO_HIDDEN_SYMBOLS
#include "windows.h"
#undef APSTUDIO_HIDDEN_SYMBOLS

#undef APSTUDIO_READONLY_SYMBOLS
//
<rule>


<rule>
//
// Additional include files
//



<rule>
//
// Default Language
//

LANGUAGE LANG_NEUTRAL,SUBLANG_NEUTRAL // Language neutral

#ifdef APSTUDIO_INVOKED

<rule>
//
// TEXTINCLUDE
//

1 TEXTINCLUDE
BEGIN
  "\0"
END

2 TEXTINCLUDE
BEGIN
  "#define APSTUDIO_HIDDEN_SYMBOLS\r\n",
  "#include ""windows.h""\r\n",
  "#undef APSTUDIO_HIDDEN_SYMBOLS\r\n"
END

3 TEXTINCLUDE
BEGIN
  "\0"
END

#endif    // APSTUDIO_INVOKED


<rule>
//
// Generated from the TEXTINCLUDE 3 resource.
//

#ifndef APSTUDIO_INVOKED

#endif    // not APSTUDIO_INVOKED
//
<rule>

)");
    EXPECT_EQ(Script(module), expected);
    EXPECT_EQ(module.Items()->Count(), 3) << "the three TEXTINCLUDE items join the module";
    // No header file is configured, so nothing is written into Path.
    EXPECT_EQ(QDir(Path).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList()) << "nothing beside";
}

TEST_F(RCWriter, SymbolsLanguagesAndHiddenGroups)
{
    TResourceModule module;
    // A symbol whose source file is the module's own symbol file is defined in the script's
    // "Symbol definitions" section.
    module.Symbols()->Add(QStringLiteral("IDD_MAIN"))->SetLiteralValue(QStringLiteral("101"));
    module.Symbols()->Find(QStringLiteral("IDD_MAIN"))->SetSourceFile(module.SymbolFile());
    // 34 characters, more than the 32 a name is padded to, so one space separates it from its
    // value; IDD_MAIN gets 24 spaces, putting its value at column 40.
    TResourceSymbol* longName = module.Symbols()->Add(QStringLiteral("IDS_A_NAME_PAST_THE_PADDING_COLUMN"));
    longName->SetLiteralValue(QStringLiteral("0x10"));
    longName->SetSourceFile(module.SymbolFile());
    // Added before ordinal 1 yet written after it; a LANGUAGE line appears before each item whose
    // language differs from the one before.
    AddItem(module, Ord(RT_RCDATA), Ord(2), 0x0407, "yo");
    AddItem(module, Ord(RT_RCDATA), Ord(1), 0x0409, "hi");
    // German like the item written before it, so no LANGUAGE line precedes MYDATA.
    AddItem(module, TResourceIdent("MYTYPE"), TResourceIdent("MYDATA"), 0x0407, Bytes({1, 2, 3}));
    AddItem<THiddenTestItem>(module, TResourceIdent("THIDDEN"), Ord(1), 0, "x");
    // After a section a compiler skipped, the language must be stated again.
    AddItem(module, TResourceIdent("ZDATA"), Ord(1), 0, "z");
    const QString script = Script(module);

    const QString expected = Lines(R"(
<rule>
//
// Default Language
//

LANGUAGE LANG_NEUTRAL,SUBLANG_NEUTRAL // Language neutral

<rule>
//
// Symbol definitions
//

#define IDD_MAIN                        101
#define IDS_A_NAME_PAST_THE_PADDING_COLUMN 0x10

<rule>
//
// RCDATA : RCDATA
//

LANGUAGE LANG_ENGLISH,SUBLANG_ENGLISH_US // English (United States)
1 RCDATA
BEGIN
  "hi"
END

LANGUAGE LANG_GERMAN,SUBLANG_GERMAN // German (Germany)
2 RCDATA
BEGIN
  "yo"
END


<rule>
//
// MYTYPE
//

MYDATA MYTYPE
BEGIN
  0x0201, "\x03"
END


#ifdef APSTUDIO_INVOKED

<rule>
//
// TEXTINCLUDE
//

LANGUAGE LANG_NEUTRAL,SUBLANG_NEUTRAL // Language neutral
1 TEXTINCLUDE
BEGIN
  "\0"
END

2 TEXTINCLUDE
BEGIN
  "#define APSTUDIO_HIDDEN_SYMBOLS\r\n",
  "#include ""windows.h""\r\n",
  "#undef APSTUDIO_HIDDEN_SYMBOLS\r\n"
END

3 TEXTINCLUDE
BEGIN
  "\0"
END


<rule>
//
// THIDDEN
//

1 THIDDEN
BEGIN
  "x"
END

#endif    // APSTUDIO_INVOKED


<rule>
//
// ZDATA
//

LANGUAGE LANG_NEUTRAL,SUBLANG_NEUTRAL // Language neutral
1 ZDATA
BEGIN
  "z"
END


<rule>
//
// Generated from the TEXTINCLUDE 3 resource.
//
)");
    // The comparison starts at the Default Language banner, leaving out the banner and TEXTINCLUDE
    // texts already checked in EmptyModule.
    const qsizetype start = script.indexOf(Lines("\n<rule>\n//\n// Default Language"));
    ASSERT_GE(start, 0) << script.toStdString();
    // Compares only as much text as expected holds, so what follows the TEXTINCLUDE 3 heading is
    // not part of it.
    EXPECT_EQ(script.mid(start, expected.size()), expected) << script.mid(start).toStdString();
    EXPECT_EQ(script.count(QStringLiteral("#ifdef APSTUDIO_INVOKED")), 1) << "two hidden groups share one section";
}

TEST_F(RCWriter, LanguageTexts)
{
    TResourceModule module;
    const struct {
        uint16_t Language;
        const char* Symbols;
        const char* Numbers;
    } cases[] = {
        {0x0409, "LANG_ENGLISH,SUBLANG_ENGLISH_US", "0x09,0x01"},
        {0x0407, "LANG_GERMAN,SUBLANG_GERMAN", "0x07,0x01"},
        {0x0000, "LANG_NEUTRAL,SUBLANG_NEUTRAL", "0x00,0x00"},
        {0x0400, "LANG_NEUTRAL,SUBLANG_DEFAULT", "0x00,0x01"},
        {0x0800, "LANG_NEUTRAL,SUBLANG_SYS_DEFAULT", "0x00,0x02"},
        {0x007F, "LANG_INVARIANT,SUBLANG_NEUTRAL", "0x7F,0x00"},
        {0x1C00, "LANG_NEUTRAL,0x07", "0x00,0x07"},
        {0x03FF, "0x3FF,0x00", "0x3FF,0x00"},
        // Names the compilers' windows.h lacks are numbers, the name beside them.
        {0x0411, "LANG_JAPANESE,0x01 /* SUBLANG_JAPANESE_JAPAN */", "0x11,0x01"},
        {0x045B, "0x5B /* LANG_SINHALESE */,0x01 /* SUBLANG_SINHALESE_SRI_LANKA */", "0x5B,0x01"},
        {0x141A, "LANG_CROATIAN,0x05 /* SUBLANG_BOSNIAN_BOSNIA_HERZEGOVINA_LATIN */", "0x1A,0x05"},
        {0x0816, "LANG_PORTUGUESE,SUBLANG_PORTUGUESE", "0x16,0x02"},
        {0x0C1A, "LANG_CROATIAN,SUBLANG_SERBIAN_CYRILLIC", "0x1A,0x03"},
        {0x0448, "LANG_ORIYA,0x01 /* SUBLANG_ORIYA_INDIA */", "0x48,0x01"},
        {0x0C00, "LANG_NEUTRAL,0x03 /* SUBLANG_CUSTOM_DEFAULT */", "0x00,0x03"},
    };
    // A language ID's primary language is its low ten bits and its sublanguage the high six:
    // 0x141A gives 0x1A, LANG_CROATIAN, and 5, which has no name in the compilers' headers, so it
    // is written 0x05 with the name in a comment. 0x03FF gives primary 0x3FF, which has no name at
    // all.
    for (const auto& c : cases) {
        // Both forms end with the language's readable name after //.
        const QString comment = QStringLiteral(" // ") + LanguageIDToString(c.Language);
        EXPECT_EQ(FormatRCLanguageSymbols(&module, c.Language), QString::fromLatin1(c.Symbols) + comment) << c.Language;
        EXPECT_EQ(FormatRCLanguage(c.Language), QString::fromLatin1(c.Numbers) + comment) << c.Language;
    }
    TResourceModule bare;
    // With default symbols deferred the module carries no LANG_ names, so the symbolic form falls
    // back to numbers.
    bare.SetDeferDefaultSymbols(true);
    EXPECT_EQ(FormatRCLanguageSymbols(&bare, 0x0409), QStringLiteral("0x09,0x01 // English (United States)"));

    const std::pair<uint16_t, const char*> keywords[] = {
        {1, "CURSOR"}, {4, "MENUEX"}, {5, "DIALOGEX"}, {12, "CURSOR"}, {14, "ICON"}, {24, "RT_MANIFEST"},
        {3, "3"},      {7, "7"},      {18, "18"},      {0, "0"},       {25, "25"},  {256, "256"}};
    // Only some type numbers map to a keyword: 1 and 12 both to CURSOR, 4 to MENUEX, 5 to
    // DIALOGEX, 14 to ICON and 24 to RT_MANIFEST; the rest, 0 and 256 among them, stay numbers.
    for (const auto& [id, keyword] : keywords) EXPECT_EQ(ResourceTypeIDToRCKeyword(id), QString::fromLatin1(keyword)) << id;
}

TEST_F(RCWriter, ManifestTypeIsDefinedWhenNoIncludedFileDefinesIt)
{
    // The line the writer adds when nothing included defines RT_MANIFEST, followed by the manifest
    // statement that uses it.
    const QString defineLine = Lines("#define RT_MANIFEST 24\n\n1 RT_MANIFEST \"app.manifest\"\n");
    auto manifestModule = [](TResourceModule& module) {
        // With default symbols deferred, nothing the module includes defines RT_MANIFEST.
        module.SetDeferDefaultSymbols(true);
        AddItem(module, Ord(RT_MANIFEST), Ord(1), 0, "<x/>")->SetFilename(QStringLiteral("app.manifest"));
    };
    TResourceModule bare;
    manifestModule(bare);
    EXPECT_TRUE(Script(bare).contains(defineLine));
    // The manifest's data goes to its file beside the script.
    EXPECT_EQ(ReadFile(Path + QStringLiteral("app.manifest")), QByteArray("<x/>"));

    TResourceModule own;
    manifestModule(own);
    TResourceSymbol* symbol = own.Symbols()->Add(QStringLiteral("RT_MANIFEST"));
    symbol->SetLiteralValue(QStringLiteral("24"));
    // Defined in the script's own symbol file, so the script already holds the #define.
    symbol->SetSourceFile(own.SymbolFile());
    const QString script = Script(own);
    EXPECT_FALSE(script.contains(defineLine)) << "the script defines it itself";
    EXPECT_TRUE(script.contains(Lines("1 RT_MANIFEST \"app.manifest\"\n")));

    // A file included only once one of its symbols is used is not included for this one.
    TResourceSymbolFile* onDemand = own.SymbolFile()->Files()->Add(QStringLiteral("defs.h"), true, true);
    // A file included only on demand is not included just because the type needs RT_MANIFEST, so
    // the define comes back.
    onDemand->SetIncludeOnDemand(true);
    symbol->SetSourceFile(onDemand);
    EXPECT_TRUE(Script(own).contains(defineLine));
}

TEST_F(RCWriter, UnicodeScriptAnsiHeaders)
{
    TResourceModule module;
    TResourceSymbolFile* header = module.SymbolFile()->Files()->Add(QStringLiteral("resource.h"));
    header->SetPrimary(true);
    AddItem(module, Ord(RT_RCDATA), Ord(1), 0x0409, "hi")->LocalID()->SetIdentifier(QStringLiteral("IDR_A"));
    TBytesStream out;
    // The "Unicode" encoding writes UTF-16 LE after the FF FE mark.
    Writer.SaveToStream(&module, out, QStringLiteral("Unicode"), Path);
    const QByteArray bytes = out.Bytes();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    // Mark cut off, the rest decoded as UTF-16.
    const QString unicodeText = Decode(TEncoderKind::Unicode, bytes.mid(2));
    // An empty name, ANSI and ASCII all give the same characters as the UTF-16 script, whose text
    // here is plain ASCII.
    for (const QString& encoding : {QString(), QStringLiteral("ANSI"), QStringLiteral("ASCII")})
        EXPECT_EQ(Script(module, encoding), unicodeText) << encoding.toStdString() << ": the same text in ANSI";
    const QByteArray headerBytes = ReadFile(Path + QStringLiteral("resource.h"));
    // The header is written in an 8-bit form even when the script is UTF-16: it starts with banner
    // slashes, not a mark, and holds no zero bytes.
    EXPECT_TRUE(headerBytes.startsWith("////")) << "no byte-order mark";
    EXPECT_FALSE(headerBytes.contains('\0'));
}

TEST_F(RCWriter, TextIncludesCarryTheIncludeInformation)
{
    TResourceModule module;
    module.SetDeferDefaultSymbols(true);
    TResourceSymbolFiles* files = module.SymbolFile()->Files();
    files->Add(QStringLiteral("resource.h"))->SetPrimary(true);
    // Three places an include can go: afxres.h between the APSTUDIO_HIDDEN_SYMBOLS lines of
    // TEXTINCLUDE 2, extra.h after them, and my.h in the script's Additional include files
    // section, as the checks show.
    files->Add(QStringLiteral("afxres.h"), true, true);
    files->Add(QStringLiteral("extra.h"), true, false);
    files->Add(QStringLiteral("my.h"));
    // extra.h exists already and must come through the save unchanged.
    WriteFile(Path + QStringLiteral("extra.h"), "// the user's own\r\n");
    // TEXTINCLUDE 1 holds a stale name that the save replaces with the primary header's;
    // TEXTINCLUDE 3 is the user's own 22-byte, zero-terminated text.
    TCustomResourceItem* stale = AddItem<TResourceItemTextInclude>(module, TResourceIdent("TEXTINCLUDE"), Ord(1), 0, "old.h");
    AddItem<TResourceItemTextInclude>(module, TResourceIdent("TEXTINCLUDE"), Ord(3), 0,
                                      QByteArray("#include \"extra.rc\"\r\n\0", 22));
    const QString script = Script(module);

    EXPECT_EQ(ItemBytes(stale), QByteArray("resource.h"));
    TCustomResourceItem* includes = module.Find(TResourceIdent("TEXTINCLUDE"), Ord(2));
    ASSERT_NE(includes, nullptr);
    // TEXTINCLUDE 2 is rebuilt from the module's include files.
    EXPECT_EQ(ItemBytes(includes), QByteArray("#define APSTUDIO_HIDDEN_SYMBOLS\r\n#include \"afxres.h\"\r\n"
                                              "#undef APSTUDIO_HIDDEN_SYMBOLS\r\n#include \"extra.h\"\r\n"));
    // The primary header is included by its relative name within the TEXTINCLUDE 1 block.
    EXPECT_TRUE(script.contains(Lines("//\n\n#include \"resource.h\"\n//\n"))) << script.toStdString();
    EXPECT_TRUE(script.contains(Lines("// Additional include files\n//\n\n#include \"my.h\"\n\n")))
        << "included files, named as they were: relative to the script";
    EXPECT_FALSE(script.contains(Path)) << "no absolute name where a relative one was given";
    EXPECT_FALSE(script.contains(QStringLiteral("#include \"") + Path + QStringLiteral("extra.h")));
    // The third block's text appears outside APSTUDIO_INVOKED, without its terminating zero.
    EXPECT_TRUE(script.contains(Lines("#ifndef APSTUDIO_INVOKED\n#include \"extra.rc\"\n\n#endif    // not APSTUDIO_INVOKED")))
        << "the third block keeps its text";
    EXPECT_TRUE(QFileInfo::exists(Path + QStringLiteral("my.h"))) << "a writable header the script includes is created";
    EXPECT_EQ(ReadFile(Path + QStringLiteral("extra.h")), QByteArray("// the user's own\r\n"))
        << "a read-only one is not the module's to write";

    // Handles takes the type TEXTINCLUDE spelled exactly, with an ordinal name; a string name or
    // another case is refused.
    EXPECT_TRUE(TResourceItemTextInclude::Handles(TResourceIdent("TEXTINCLUDE"), Ord(4), nullptr));
    EXPECT_FALSE(TResourceItemTextInclude::Handles(TResourceIdent("TEXTINCLUDE"), TResourceIdent("A"), nullptr));
    EXPECT_FALSE(TResourceItemTextInclude::Handles(TResourceIdent("textinclude"), Ord(1), nullptr));
    const std::pair<uint16_t, const char*> subTypes[] = {
        {1, "Primary symbol file name"}, {2, "Include file block"}, {3, "Additional defines"}, {4, "Unknown"}};
    // Ordinals past 3 are reported as Unknown.
    for (const auto& [number, text] : subTypes)
        EXPECT_EQ(TResourceItemTextInclude(Ord(number)).SubType(), QString::fromLatin1(text)) << number;
    // The TEXTINCLUDE item is hidden and marked as design data.
    EXPECT_TRUE(stale->Hidden());
    EXPECT_TRUE(stale->Design());
}

TEST_F(RCWriter, HeaderFilesKeepABackupOfThePreviousVersion)
{
    TResourceModule module;
    // With dependency checking off on the module and on the header, both files start with
    // //{{NO_DEPENDENCIES}}.
    module.SymbolFile()->SetCheckDependencies(false);
    TResourceSymbolFile* header = module.SymbolFile()->Files()->Add(QStringLiteral("inc/resource.h"));
    header->SetPrimary(true);
    header->SetCheckDependencies(false);
    // base.h is named by the header but exists nowhere, so the save creates it beside the header.
    header->Files()->Add(QStringLiteral("base.h"));
    AddItem(module, Ord(RT_RCDATA), Ord(1), 0, "hi")->LocalID()->SetIdentifier(QStringLiteral("IDR_A"));
    ASSERT_TRUE(QDir(Path).mkpath(QStringLiteral("inc")));
    // A previous version and an older backup: the save must replace the backup with the previous
    // version.
    WriteFile(Path + QStringLiteral("inc/resource.h"), "previous");
    WriteFile(Path + QStringLiteral("inc/resource.h.backup"), "older");

    const QString script = Script(module);
    EXPECT_TRUE(script.startsWith(Lines("//{{NO_DEPENDENCIES}}\n<rule>\n"))) << script.left(100).toStdString();
    EXPECT_EQ(ReadFile(Path + QStringLiteral("inc/resource.h.backup")), QByteArray("previous"));
    // The include guard comes from the file name; base.h is included among read-only symbols, and
    // IDR_A, bound to ordinal 1, is defined as 1.
    EXPECT_EQ(QString::fromLatin1(ReadFile(Path + QStringLiteral("inc/resource.h"))), Lines(R"(//{{NO_DEPENDENCIES}}
<rule>
//
// Include file generated by Atelier
//
<rule>

#ifndef RESOURCE_H
#define RESOURCE_H

#define APSTUDIO_READONLY_SYMBOLS
#include "base.h"
#undef APSTUDIO_READONLY_SYMBOLS


<rule>
//
// Symbol definitions
//

#define IDR_A                           1

#endif // RESOURCE_H
)"));
    // Writing the header clears its modified flag.
    EXPECT_FALSE(header->Modified());
    EXPECT_TRUE(QDir(Path + QStringLiteral("inc")).entryList({QStringLiteral("*.h*")}, QDir::Files) ==
                QStringList({QStringLiteral("base.h"), QStringLiteral("resource.h"), QStringLiteral("resource.h.backup")}))
        << "no temporary file stays behind; the header it names, found nowhere, is made beside it";
}

TEST_F(RCWriter, ABackupThatCannotBeMadeStopsTheSaveBeforeAnyFileChanges)
{
    TResourceModule module;
    module.SymbolFile()->Files()->Add(QStringLiteral("resource.h"))->SetPrimary(true);
    TCustomResourceItem* data = AddItem(module, Ord(RT_RCDATA), Ord(1), 0, "new data");
    data->SetFilename(QStringLiteral("data.bin"));
    const QString script = Path + QStringLiteral("test.rc");
    WriteFile(script, "old script");
    WriteFile(Path + QStringLiteral("resource.h"), "old header");
    WriteFile(Path + QStringLiteral("data.bin"), "old data");
    // A folder with something in it stands where the data file's backup goes.
    ASSERT_TRUE(QDir(Path).mkpath(QStringLiteral("data.bin.backup/inside")));

    // The blocked backup of data.bin stops the save while the script and the header are still
    // untouched.
    try {
        module.SaveToFile(script);
        FAIL() << "saved without a backup";
    } catch (const EFCreateError& e) {
        // The error names the backup path that could not be made.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("data.bin.backup"))) << e.Message().toStdString();
    }
    EXPECT_EQ(ReadFile(script), QByteArray("old script"));
    EXPECT_EQ(ReadFile(Path + QStringLiteral("resource.h")), QByteArray("old header"));
    EXPECT_EQ(ReadFile(Path + QStringLiteral("data.bin")), QByteArray("old data"));
    // No backup of the other files is left behind either.
    EXPECT_FALSE(QFileInfo::exists(script + QStringLiteral(".backup")));
    EXPECT_FALSE(QFileInfo::exists(Path + QStringLiteral("resource.h.backup")));
}

// A file of the save that cannot be written (a folder stands where the header goes) stops the save
// before any file is replaced: the resource's file written before it in the save keeps its old bytes.
TEST_F(RCWriter, AFileThatCannotBeWrittenStopsTheSaveBeforeAnyFileChanges)
{
    TResourceModule module;
    module.SymbolFile()->Files()->Add(QStringLiteral("resource.h"))->SetPrimary(true);
    TCustomResourceItem* data = AddItem(module, Ord(RT_RCDATA), Ord(1), 0, "new data");
    data->SetFilename(QStringLiteral("data.bin"));
    data->LocalID()->SetIdentifier(QStringLiteral("IDR_DATA"));
    const QString script = Path + QStringLiteral("test.rc");
    WriteFile(script, "old script");
    WriteFile(Path + QStringLiteral("data.bin"), "old data");
    // resource.h is a folder with a file in it, so the header cannot be written there.
    ASSERT_TRUE(QDir(Path).mkpath(QStringLiteral("resource.h/inside")));

    EXPECT_THROW(module.SaveToFile(script), EFCreateError);
    EXPECT_EQ(ReadFile(script), QByteArray("old script"));
    EXPECT_EQ(ReadFile(Path + QStringLiteral("data.bin")), QByteArray("old data"));
    EXPECT_TRUE(module.Modified() || data->Modified()) << "nothing is marked saved";
}

TEST_F(RCWriter, HelpHeaderIsIncludedAndWritten)
{
    TResourceModule module;
    module.SetDeferDefaultSymbols(true);
    // Made the module's help file; symbols whose source is this file are written to it, not to the
    // script.
    TResourceSymbolFile* help = module.SymbolFile()->Files()->Add(QStringLiteral("resource.hm"), false, true);
    module.SymbolFile()->SetHelpFile(help);
    TResourceSymbol* symbol = module.Symbols()->Add(QStringLiteral("HIDR_A"));
    symbol->SetLiteralValue(QStringLiteral("0x8001"));
    symbol->SetSourceFile(help);
    TResourceItemGeneric* item = AddItem(module, Ord(RT_RCDATA), Ord(1), 0, "x");
    item->LocalID()->SetIdentifier(QStringLiteral("HIDR_A"));
    const QString script = Script(module);
    // The script includes the help header inside both the hidden and the read-only symbol markers.
    EXPECT_TRUE(script.contains(Lines("// Generated Help ID header file\n//\n\n#define APSTUDIO_HIDDEN_SYMBOLS\n"
                                      "#define APSTUDIO_READONLY_SYMBOLS\n#include \"resource.hm\"\n"
                                      "#undef APSTUDIO_READONLY_SYMBOLS\n#undef APSTUDIO_HIDDEN_SYMBOLS\n//\n")))
        << script.toStdString();
    const QString header = QString::fromLatin1(ReadFile(Path + QStringLiteral("resource.hm")));
    // Each help ID is defined with its value padded and the symbol's name repeated in a trailing
    // comment.
    EXPECT_TRUE(header.contains(Lines("// Help ID definitions\n//\n\n#define HIDR_A                          0x8001         // HIDR_A\n")))
        << header.toStdString();
}

// A header and a help header of one name: each keeps its previous version, the one of the header under
// the name the header's backup always has.
TEST_F(RCWriter, HeaderAndHelpHeaderOfOneNameKeepBothBackups)
{
    TResourceModule module;
    module.SetDeferDefaultSymbols(true);
    TResourceSymbolFile* header = module.SymbolFile()->Files()->Add(QStringLiteral("resource.h"));
    header->SetPrimary(true);
    header->SetCheckDependencies(false);
    TResourceSymbolFile* help = module.SymbolFile()->Files()->Add(QStringLiteral("resource.hm"), false, true);
    module.SymbolFile()->SetHelpFile(help);
    TResourceSymbol* symbol = module.Symbols()->Add(QStringLiteral("HIDR_A"));
    symbol->SetLiteralValue(QStringLiteral("0x8001"));
    symbol->SetSourceFile(help);
    AddItem(module, Ord(RT_RCDATA), Ord(1), 0, "x")->LocalID()->SetIdentifier(QStringLiteral("IDR_A"));
    // Both files exist before the save, so each needs a backup of its own.
    WriteFile(Path + QStringLiteral("resource.h"), "previous header");
    WriteFile(Path + QStringLiteral("resource.hm"), "previous help");

    // resource.h backs up to resource.h.backup and resource.hm to resource.hm.backup; neither
    // overwrites the other.
    Script(module);
    EXPECT_EQ(ReadFile(Path + QStringLiteral("resource.h.backup")), QByteArray("previous header"));
    EXPECT_EQ(ReadFile(Path + QStringLiteral("resource.hm.backup")), QByteArray("previous help"));
    EXPECT_TRUE(ReadFile(Path + QStringLiteral("resource.hm")).contains("HIDR_A"));
    EXPECT_TRUE(ReadFile(Path + QStringLiteral("resource.h")).contains("IDR_A"));
}

// A save that replaces only one of two headers whose backups would share a name backs it up under the
// name it has in every save: the other header's backup, made by an earlier session, is kept.
TEST_F(RCWriter, BackupNamesDoNotDependOnWhichFilesASaveReplaces)
{
    TResourceModule module;
    module.SetDeferDefaultSymbols(true);
    module.SymbolFile()->Files()->Add(QStringLiteral("resource.h"))->SetPrimary(true);
    TResourceSymbol* symbols[2] = {};
    const char* const headers[] = {"commands.h", "commands.hpp"};
    // Two headers, each defining one symbol, IDM_0 as 100 and IDM_1 as 101, with previous contents
    // on disk.
    for (int i = 0; i < 2; ++i) {
        TResourceSymbolFile* file = module.SymbolFile()->Files()->Add(QString::fromLatin1(headers[i]));
        symbols[i] = module.Symbols()->Add(QStringLiteral("IDM_%1").arg(i));
        symbols[i]->SetLiteralValue(QString::number(100 + i));
        symbols[i]->SetSourceFile(file);
        WriteFile(Path + QString::fromLatin1(headers[i]), QByteArray("previous ") + headers[i]);
    }
    AddItem(module, Ord(RT_RCDATA), Ord(1), 0, "x");
    const QString script = Path + QStringLiteral("app.rc");

    // The first save backs up both headers.
    module.SaveToFile(script);
    EXPECT_EQ(ReadFile(Path + QStringLiteral("commands.h.backup")), QByteArray("previous commands.h"));
    EXPECT_EQ(ReadFile(Path + QStringLiteral("commands.hpp.backup")), QByteArray("previous commands.hpp"));
    const QByteArray savedHpp = ReadFile(Path + QStringLiteral("commands.hpp"));
    ASSERT_TRUE(savedHpp.contains("101"));

    // Another session (nothing backed up yet) changes the second header alone.
    module.BackedUpFiles().clear();
    // With the record of this session's backups cleared, the next save acts as a new session; only
    // the second header's value changes.
    symbols[1]->SetLiteralValue(QStringLiteral("102"));
    module.SaveToFile(script);
    EXPECT_TRUE(ReadFile(Path + QStringLiteral("commands.hpp")).contains("102"));
    // The second save backs up commands.hpp anew, so its backup now holds what the first save
    // wrote.
    EXPECT_EQ(ReadFile(Path + QStringLiteral("commands.hpp.backup")), savedHpp);
    EXPECT_EQ(ReadFile(Path + QStringLiteral("commands.h.backup")), QByteArray("previous commands.h"))
        << "the first header's backup was replaced";
}

// A backup never takes the name of a file of the project: beside a resource whose file is named
// "resource.h.backup", the header resource.h backs up to that name and one more ".backup".
TEST_F(RCWriter, ABackupNeverReplacesAFileOfTheProject)
{
    TResourceModule module;
    module.SymbolFile()->Files()->Add(QStringLiteral("resource.h"))->SetPrimary(true);
    TCustomResourceItem* data = AddItem(module, Ord(RT_RCDATA), Ord(1), 0, "resource data");
    // The data file takes the name a backup of resource.h would have.
    data->SetFilename(QStringLiteral("resource.h.backup"));
    data->LocalID()->SetIdentifier(QStringLiteral("IDR_A"));
    const QString script = Path + QStringLiteral("app.rc");
    WriteFile(Path + QStringLiteral("resource.h"), "previous header");

    module.SaveToFile(script);
    EXPECT_EQ(ReadFile(Path + QStringLiteral("resource.h.backup")), QByteArray("resource data"));
    // The header's backup gets one more ".backup" instead, and the data file keeps the resource's
    // bytes.
    EXPECT_EQ(ReadFile(Path + QStringLiteral("resource.h.backup.backup")), QByteArray("previous header"));
    EXPECT_TRUE(ReadFile(Path + QStringLiteral("resource.h")).contains("IDR_A"));
}

// Folders and failures

TEST_F(RCWriter, MissingFoldersAreCreatedWhole)
{
    TResourceModule module;
    module.SymbolFile()->Files()->Add(QStringLiteral("a/b/c/resource.h"))->SetPrimary(true);
    AddItem(module, TResourceIdent("MYTYPE"), Ord(1), 0, "e")->SetFilename(QStringLiteral("x/y/ext.bin"));
    // With no prompt hook installed here, the nested folders of the header and of the external
    // file are both made.
    Script(module);
    EXPECT_TRUE(QFileInfo::exists(Path + QStringLiteral("a/b/c/resource.h")));
    EXPECT_EQ(ReadFile(Path + QStringLiteral("x/y/ext.bin")), QByteArray("e"));
}

TEST_F(RCWriter, FolderPromptAsksAndARefusalAbortsSilently)
{
    QStringList asked;
    bool answer = false;
    // Records each prompt's caption and message and answers with the current value of answer,
    // which the test changes between saves.
    TPromptScope prompt([&](const QString& caption, const QString& message) {
        asked << caption << message;
        return answer;
    });
    TResourceModule module;
    module.SymbolFile()->Files()->Add(QStringLiteral("sub/dir/resource.h"))->SetPrimary(true);
    // A refusal ends the save with EAbort and creates nothing.
    EXPECT_THROW(Script(module), EAbort);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QStringLiteral("Directory not found"));
    // The message names the folder by its full path and the file as the module names it, with a CR
    // between the two sentences.
    EXPECT_EQ(asked[1], QStringLiteral("The directory \"") + Path + QStringLiteral("sub/dir\" does not exist.\r"
                                                                                    "Do you wish to create it for the file \"sub/dir/resource.h\"?"));
    EXPECT_FALSE(QFileInfo::exists(Path + QStringLiteral("sub")));

    answer = true;
    // Accepted this time: the folders are made and the header written.
    Script(module);
    EXPECT_TRUE(QFileInfo::exists(Path + QStringLiteral("sub/dir/resource.h")));

    answer = false;
    asked.clear();
    TResourceModule external;
    // An absolute file name for the external data.
    AddItem(external, TResourceIdent("MYTYPE"), Ord(1), 0, "e")->SetFilename(Path + QStringLiteral("out/ext.bin"));
    EXPECT_THROW(Script(external), EAbort);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].endsWith(QStringLiteral("for the file \"ext.bin\"?"))) << "an absolute name shows its file part";
}

TEST_F(RCWriter, FailuresToCreateOrWriteRaise)
{
    // A plain file stands where a folder of the header's path must go, so making that folder
    // fails.
    WriteFile(Path + QStringLiteral("blocker"), "a file, not a folder");
    TResourceModule module;
    module.SymbolFile()->Files()->Add(QStringLiteral("blocker/sub/resource.h"))->SetPrimary(true);
    try {
        Script(module);
        FAIL() << "the folder cannot be made";
    } catch (const EAbort&) {
        FAIL() << "a failure is no refusal";
    } catch (const EOSError& e) {
        // The OS error names the folder that could not be made.
        EXPECT_TRUE(e.Message().contains(Path + QStringLiteral("blocker/sub"))) << e.Message().toStdString();
    }

    // A folder named like the header.
    ASSERT_TRUE(QDir(Path).mkpath(QStringLiteral("resource.h")));
    TResourceModule folderInTheWay;
    folderInTheWay.SymbolFile()->Files()->Add(QStringLiteral("resource.h"))->SetPrimary(true);
    try {
        Script(folderInTheWay);
        FAIL() << "a folder stands where the header goes";
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create file \"") + Path + QStringLiteral("resource.h\"")))
            << e.Message().toStdString();
    }
}

TEST_F(RCWriter, NoWriterEndsTheSaveBeforeTheScriptExists)
{
    // With the binary writer gone, no registered writer takes the MYTYPE item.
    TRCItemBinaryWriter::ClassInfo()->Unregister();
    TResourceModule module;
    AddItem(module, TResourceIdent("MYTYPE"), TResourceIdent("MYDATA"), 0, "x");
    std::vector<TResourceProgressStage> stages;
    const QString target = Path + QStringLiteral("test.rc");
    try {
        // The progress callback collects each stage reported during the save.
        module.SaveToFile(target, nullptr,
                          [&](TCustomResourceModuleFiler*, TResourceProgressStage stage, int, int, const QString&, void*) {
                              stages.push_back(stage);
                          });
        FAIL() << "no writer handles the item";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No registered RC writer was able to handle the MYDATA (MYTYPE) resource item"));
    }
    // The failure comes before the script file is created.
    EXPECT_FALSE(QFileInfo::exists(target));
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.front(), psBegin);
    EXPECT_EQ(stages.back(), psEnd) << "the end is reported also when the save fails";
}

// Adds the symbols item once the module has symbols of its own, as the main window does when the
// module changes.
class TSymbolsItemMaker : public IResourceItemNotification {
public:
    // Subscribes on construction and unsubscribes on destruction, so the module must still exist
    // when the maker is destroyed.
    explicit TSymbolsItemMaker(TCustomResourceModule* module) : FModule(module) { module->Subscribe(this); }
    ~TSymbolsItemMaker() { FModule->Unsubscribe(this); }
    void ResourceItemNotification(TCustomResourceItem* item, TResourceItemNotification notification) override
    {
        // Forgets its item once the module removes it, so a later change can make a new one.
        if (notification == rnRemoved && item == Made) Made = nullptr;
        // Acts only on change notifications, and only while no item of its own is in the module.
        if (notification != rnChanged || Made) return;
        TResourceSymbol* neutral = FModule->Symbols()->Find(QStringLiteral("LANG_NEUTRAL"));
        // Acts only once LANG_NEUTRAL comes from a file that is not included on demand.
        if (!neutral || neutral->SourceFile()->IncludeOnDemand()) return;
        auto symbols = std::make_unique<TSymbolsResourceItem>();
        // Made is set before the item joins the module, so a notification raised while it joins
        // finds Made set and makes no second item.
        Made = symbols.get();
        // Ownership leaves the unique_ptr here; the item is handed to the module through
        // SetModule.
        symbols.release()->SetModule(FModule);
    }
    TCustomResourceItem* Made = nullptr;

private:
    TCustomResourceModule* FModule;
};

TEST_F(RCWriter, AFailedSaveLeavesTheModuleAndTheFolderAsTheyWere)
{
    // The saved script is compiled before it is written: its icon file must be one.
    TIconFileItem::ClassInfo()->Register(0);
    TIconFileItem::ClassInfo()->RegisterFileType(QStringLiteral("ico"), QStringLiteral("Icon"), {fcLoad, fcSave}, 0);
    TResourceModule module;
    module.SymbolFile()->Files()->Add(QStringLiteral("resource.h"))->SetPrimary(true);
    TResourceSymbol* own = module.Symbols()->Add(QStringLiteral("IDX_OWN"));
    own->SetLiteralValue(QStringLiteral("7"));
    own->SetSourceFile(module.SymbolFile());
    // An icon with a file type: the save gives it a file name and writes an .ico file.
    auto* icon = AddItem<TIconFileItem>(module, Ord(RT_GROUP_ICON), Ord(1), 0x0409, "data");
    // A TEXTINCLUDE 1 of the user's, which a save rewrites.
    AddItem<TResourceItemTextInclude>(module, TResourceIdent("TEXTINCLUDE"), Ord(1), 0, QByteArray("mine.h\0", 7));
    AddItem(module, TResourceIdent("MYTYPE"), TResourceIdent("MYDATA"), 0, "x");
    // Everything marked saved except the icon, so the checks can tell what a failed save changed.
    module.SetModified(false);
    for (TCustomResourceItem* item : *module.Items()) item->SetModified(false);
    icon->SetModified(true); // edited since the last save
    // Any item the maker creates during the save must be gone again if the save fails.
    TSymbolsItemMaker maker(&module);
    TResourceSymbolFile* windows = module.Symbols()->Find(QStringLiteral("LANG_NEUTRAL"))->SourceFile();
    // The windows.h symbols start as include-on-demand; after a successful save the maker has made
    // its item, which it does only once that has changed.
    ASSERT_TRUE(windows->IncludeOnDemand());
    // Item count before the save, to show that nothing added stays.
    const int count = module.Items()->Count();

    // The last item written has no writer: the save fails after the icon got its file name.
    TRCItemBinaryWriter::ClassInfo()->Unregister();
    const QString target = Path + QStringLiteral("test.rc");
    EXPECT_THROW(module.SaveToFile(target), Exception);
    // Put back at priority 1024 so the second save has a writer for MYDATA.
    TRCItemBinaryWriter::ClassInfo()->Register(1024);

    EXPECT_FALSE(module.Modified());
    EXPECT_EQ(module.Items()->Count(), count) << "no TEXTINCLUDE item and no symbols item stays";
    EXPECT_EQ(maker.Made, nullptr);
    // The file name given during the failed save is taken back.
    EXPECT_TRUE(icon->Filename().isEmpty());
    EXPECT_TRUE(icon->Modified()) << "nothing was saved";
    EXPECT_FALSE(module.Find(TResourceIdent("MYTYPE"))->Modified());
    // TEXTINCLUDE 1 keeps the user's bytes, zero included.
    EXPECT_EQ(ItemBytes(module.Find(TResourceIdent("TEXTINCLUDE"), Ord(1))), QByteArray("mine.h\0", 7));
    EXPECT_TRUE(windows->IncludeOnDemand());
    EXPECT_TRUE(own->Modified()) << "its definition was never saved";
    EXPECT_EQ(QDir(Path).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList())
        << "no header, no external file, no script";

    // The same save with every writer present succeeds.
    module.SaveToFile(target);
    TIconFileItem::ClassInfo()->Unregister();
    EXPECT_FALSE(module.Modified());
    EXPECT_NE(maker.Made, nullptr) << "a save that succeeds keeps what it did";
    EXPECT_FALSE(icon->Modified());
    // With no identifier bound, the ordinal 1 names the file.
    EXPECT_EQ(icon->Filename(), QStringLiteral("ICON_1_0409.ico"));
    EXPECT_NE(module.Find(TResourceIdent("TEXTINCLUDE"), Ord(2)), nullptr);
    EXPECT_FALSE(own->Modified());
    for (const char* file : {"test.rc", "resource.h", "ICON_1_0409.ico"})
        EXPECT_TRUE(QFileInfo::exists(Path + QString::fromLatin1(file))) << file;
}

TEST_F(RCWriter, ModuleSavesThroughTheRegisteredWriter)
{
    // Taken by extension without regard to case; .rc2 is not taken.
    EXPECT_TRUE(TResourceModuleRC::Handles(QStringLiteral("a/b.RC")));
    EXPECT_FALSE(TResourceModuleRC::Handles(QStringLiteral("b.rc2")));
    QStringList encodings;
    TResourceModuleWriterRC::ClassInfo()->GetEncodings(encodings);
    // The encodings offered, in this order.
    EXPECT_EQ(encodings, (QStringList{QStringLiteral("ASCII"), QStringLiteral("Unicode"), QStringLiteral("UTF-8"), QStringLiteral("UTF-8 with BOM")}));
    std::shared_ptr<IResourceModuleFilerOptions> options = TResourceModuleWriterRC::ClassInfo()->GetOptions();
    ASSERT_NE(options, nullptr);
    // Options exist but carry no settings.
    EXPECT_EQ(options->GetSettings(), nullptr);

    TResourceModule module;
    AddItem(module, TResourceIdent("MYTYPE"), TResourceIdent("MYDATA"), 0, "x");
    // SaveToFile on a .rc name writes an RC script through the registered writer.
    module.SaveToFile(Path + QStringLiteral("test.rc"));
    const QByteArray saved = ReadFile(Path + QStringLiteral("test.rc"));
    EXPECT_TRUE(saved.contains("MYDATA MYTYPE\r\nBEGIN\r\n  \"x\"\r\nEND\r\n"));
}

} // namespace

#include "RCWriterTest.moc"
