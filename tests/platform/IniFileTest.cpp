/*
 * Tests TIniFile on files whose bytes are set and checked through QFile. It covers lookups that
 * ignore case and keep file order, and integers in decimal or hex that fall back to the default on
 * malformed or overflowing text. It also covers writes held in memory until UpdateFile rewrites
 * the whole file, and the exceptions for paths that cannot be read or created and for text the
 * format cannot hold. Each test gets its own temporary folder and a file path in it that exists
 * only once written.
 */
#include "platform/IniFile.h"

#include "platform/Exceptions.h"
#include "platform/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.filePath(QStringLiteral("layout.ini"));
    }
    void WriteFile(const QByteArray& bytes)
    {
        QFile f(FFile);
        // ASSERT_TRUE here only returns from WriteFile; the calling test goes on with whatever is
        // on disk.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray FileBytes() const
    {
        QFile f(FFile);
        // A file that cannot be opened yields a marker rather than empty bytes, so it never
        // matches an expected empty content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    QTemporaryDir FDir;
    QString FFile;
};

} // namespace

TEST_F(IniFileTest, ReadsSectionsAndKeysWithoutCaseInFileOrder)
{
    // The lines cover a UTF-8 byte order mark, a key before any section, a comment, a padded key
    // and value, a line without '=', '$' hex, a non-number, a value holding a second '=', a header
    // with spaces inside the brackets, and the first section repeated in other case; CRLF and LF
    // ends are mixed.
    WriteFile("\xEF\xBB\xBF"
              "stray=before any section\r\n"
              "; a comment\r\n"
              "[Button1]\r\n"
              "Class=TButton\r\n"
              "  Left = 20 \n"
              "no equals sign\r\n"
              "Top=$1E\r\n"
              "Width=wide\r\n"
              "Caption=Caf\xC3\xA9=ok\r\n"
              "[ Panel1 ]\r\n"
              "Class=TPanel\r\n"
              "[button1]\r\n"
              "Height=0x10\r\n"
              "left=99\r\n");
    const TIniFile ini(FFile);
    EXPECT_EQ(ini.FileName(), FFile);
    // The stray key belongs to no section, "[ Panel1 ]" is trimmed, and "[button1]" joins Button1,
    // which keeps the spelling of its first header.
    EXPECT_EQ(ini.ReadSections(), QStringList({"Button1", "Panel1"}));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("PANEL1")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Panel")));
    // A repeated section goes on with the first; a repeated key keeps its first value.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("BUTTON1")), QStringList({"Class", "Left", "Top", "Width", "Caption", "Height"}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("None")), QStringList());
    EXPECT_EQ(ini.ReadString(QStringLiteral("button1"), QStringLiteral("CLASS"), QString()), QStringLiteral("TButton"));
    // Only the first '=' splits the line, so the value keeps the second one, and the bytes are
    // read as UTF-8.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Button1"), QStringLiteral("Caption"), QString()), QString::fromUtf8("Caf\u00e9=ok"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Button1"), QStringLiteral("Missing"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Missing"), QStringLiteral("Class"), QStringLiteral("dflt")), QStringLiteral("dflt"));

    struct Case {
        const char* Key;
        int Expected;
    };
    // Traced: "  Left = 20 " trims to 20, "$1E" is 30 and "0x10" is 16; "wide", "TButton" and a
    // missing key give the default -1. Left stays 20 despite the later left=99.
    const Case integers[] = {{"Left", 20}, {"Top", 30}, {"Height", 16}, {"Width", -1}, {"Class", -1}, {"Missing", -1}};
    for (const Case& c : integers) {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Button1"), QString::fromLatin1(c.Key), -1), c.Expected);
    }
}

TEST_F(IniFileTest, IntegersOutOfRangeOrMalformedGiveTheDefault)
{
    // No file is written here, so the object starts empty and each loop turn overwrites K in
    // memory and reads it back without UpdateFile.
    TIniFile ini(FFile);
    struct Case {
        const char* Text;
        int Expected;
    };
    // The range is a 32-bit int: 2147483648 is one past it and gives the default 7, "$FFFFFFFF"
    // fills 32 bits and reads as -1, and "$100000000" needs 33. Bare prefixes, trailing letters,
    // empty text and a decimal point give 7; the minus goes before '$', so "-$10" is -16 and
    // "$-10" is refused.
    const Case cases[] = {{"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"2147483648", 7}, {"$FFFFFFFF", -1},
                          {"$100000000", 7},          {"$", 7},                   {"0x", 7},          {"12abc", 7},
                          {"", 7},                    {"-$10", -16},              {"$-10", 7},        {"1.5", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QString::fromLatin1(c.Text));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 7), c.Expected);
    }
}

TEST_F(IniFileTest, WritesKeepTheOrderAndTheWholeFileIsWrittenBack)
{
    // The "; dropped" comment line is not carried into the rewritten file, as the expected bytes
    // below show.
    WriteFile("[A]\nx=1\ny=2\n[B]\nz=3\n; dropped\n");
    {
        TIniFile ini(FFile);
        ini.WriteString(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("one")); // replaced in place, spelling kept
        ini.WriteInteger(QStringLiteral("A"), QStringLiteral("w"), -5);                    // appended to its section
        ini.WriteString(QStringLiteral("C"), QStringLiteral("k"), QString::fromUtf8("\u00e9t\u00e9")); // a new section at the end
        ini.EraseSection(QStringLiteral("b"));
        ini.WriteString(QStringLiteral("B"), QStringLiteral("fresh"), QString()); // erased, so it comes back last
        EXPECT_EQ(FileBytes(), QByteArray("[A]\nx=1\ny=2\n[B]\nz=3\n; dropped\n")) << "nothing is written before UpdateFile";
        ini.UpdateFile();
    }
    // The rewrite uses CRLF, a blank line between sections and none after the last; keys keep
    // their first spelling ("x", though written as "X"), "a" lands in "[A]", and the erased "[B]"
    // returns after "[C]".
    EXPECT_EQ(FileBytes(), QByteArray("[A]\r\nx=one\r\ny=2\r\nw=-5\r\n\r\n"
                                      "[C]\r\nk=\xC3\xA9t\xC3\xA9\r\n\r\n"
                                      "[B]\r\nfresh=\r\n"));
    const TIniFile again(FFile);
    EXPECT_EQ(again.ReadSections(), QStringList({"A", "C", "B"}));
    EXPECT_EQ(again.ReadSection(QStringLiteral("A")), QStringList({"x", "y", "w"}));
    EXPECT_EQ(again.ReadInteger(QStringLiteral("A"), QStringLiteral("W"), 0), -5);
    EXPECT_EQ(again.ReadString(QStringLiteral("C"), QStringLiteral("K"), QString()), QString::fromUtf8("\u00e9t\u00e9"));
    EXPECT_TRUE(again.SectionExists(QStringLiteral("B")));
}

TEST_F(IniFileTest, FailuresRaiseTheirStreamErrors)
{
    // A missing file is empty, and one in a missing folder cannot be created.
    const QString nowhere = FDir.filePath(QStringLiteral("missing/layout.ini"));
    TIniFile ini(nowhere);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
    // The failure surfaces only when the file is written, as EFCreateError, and no file is left
    // behind.
    EXPECT_THROW(ini.UpdateFile(), EFCreateError);
    EXPECT_FALSE(QFile::exists(nowhere));
    // A folder in the file's place cannot be read.
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("folder.ini")));
    // Unlike a missing file, a folder at the path makes the constructor itself throw.
    EXPECT_THROW(TIniFile(FDir.filePath(QStringLiteral("folder.ini"))), EFOpenError);
    // What the file cannot hold is refused rather than written to break it.
    EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("two\nlines")), EConvertError);
    EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("a=b"), QStringLiteral("v")), EConvertError);
    EXPECT_THROW(ini.WriteString(QStringLiteral("S]"), QStringLiteral("k"), QStringLiteral("v")), EConvertError);
    EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QString(), QStringLiteral("v")), EConvertError);
    // The refused writes leave the earlier value of S/K in place.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QString()), QStringLiteral("V"));
}
