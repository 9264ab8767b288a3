// Where the compiler says each value of a statement was written: the characters at a token's place (and at a
// macro token's place in its #define) are the token as written, in scripts of every encoding.
#include "CompilerSupport.h"
#include "rccompiler/RcCompiledScript.h"
#include "rccompiler/RcSourceText.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace value_places_test {

class TPlacesHost : public TTestCompilerHost {
public:
    std::optional<rc::TCompiledScript> Script;
    void Compiled(rc::TCompiledScript& Compiled) override { Script = std::move(Compiled); }
};

struct TCompiled {
    rc::TCompiledScript Script;
    QHash<int, rc::TSourceText> Texts;
    QString At(int File, int Offset, int Length)
    {
        if (!Texts.contains(File)) {
            QFile file(Script.Files[size_t(File)].Path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            Texts.insert(File, rc::TSourceText(file.readAll(), Script.Files[size_t(File)].Pieces));
        }
        qsizetype from = 0, to = 0;
        const rc::TSourceText& text = Texts[File];
        EXPECT_TRUE(text.ByteRange(Offset, Length, from, to));
        EXPECT_EQ(text.Text(Offset, Length), DecodeBytes(text, from, to, Offset));
        return text.Text(Offset, Length);
    }
    static QString DecodeBytes(const rc::TSourceText& Text, qsizetype From, qsizetype To, int Offset)
    {
        return rc::DecodeSourceBytes(Text.Bytes().mid(From, To - From), Text.CodePageAt(Offset));
    }
    const rc::TValuePlace* Value(const QString& Field, int Element = -1) const
    {
        for (const rc::TStatementPlace& statement : Script.Statements)
            for (const rc::TValuePlace& value : statement.Values)
                if (value.Field == Field && value.Element == Element) return &value;
        return nullptr;
    }
};

TCompiled Compile(const QString& Folder, const QByteArray& Script)
{
    const QString path = QDir(Folder).filePath(QStringLiteral("app.rc"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Script);
    file.close();
    TPlacesHost host;
    const int result = rc::RCW(host, {QStringLiteral("test"), QStringLiteral("/s"), QStringLiteral("/fo") + QDir(Folder).filePath(QStringLiteral("app.res")), path});
    EXPECT_EQ(result, 0) << host.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(host.Script.has_value());
    return TCompiled{host.Script ? std::move(*host.Script) : rc::TCompiledScript{}, {}};
}

QByteArray Utf16Le(const QString& Text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : Text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

TEST(ValuePlaces, TokensAndMacroDefinitionsAreFoundInEveryEncoding)
{
    // String table entries whose text is a macro, an escape, characters outside ASCII, and whose ID is a macro.
    const QString script = QStringLiteral("#define NAME_STR \"N\u00e4me\"\r\n#define IDS_TWO 2\r\n"
                                          "STRINGTABLE\r\nBEGIN\r\n  1, NAME_STR  // one\r\n  3, \"\\0\"\r\n  IDS_TWO \"Tw\u00f6\"\r\nEND\r\n");
    const struct {
        const char* Name;
        QByteArray Bytes;
    } forms[] = {
        {"cp1252", QByteArray("#pragma code_page(1252)\r\n") + script.toLatin1()},
        {"utf8", QByteArray("#pragma code_page(65001)\r\n") + script.toUtf8()},
        {"utf8-bom", QByteArray("\xEF\xBB\xBF") + script.toUtf8()},
        {"utf16", Utf16Le(script)},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.Name);
        QTemporaryDir dir;
        TCompiled compiled = Compile(dir.path(), form.Bytes);
        const rc::TValuePlace* one = compiled.Value(QStringLiteral("string.text"), 1);
        ASSERT_TRUE(one);
        ASSERT_EQ(one->Tokens.size(), 1u);
        const rc::TTokenPlace& macro = one->Tokens[0];
        EXPECT_EQ(macro.Macro, QStringLiteral("NAME_STR"));
        EXPECT_EQ(compiled.At(macro.File, macro.Offset, macro.Length), QStringLiteral("NAME_STR"));
        EXPECT_EQ(compiled.At(macro.DefFile, macro.DefOffset, macro.DefLength), QStringLiteral("\"N\u00e4me\""));
        const rc::TValuePlace* three = compiled.Value(QStringLiteral("string.text"), 3);
        ASSERT_TRUE(three);
        const rc::TTokenPlace& nul = three->Tokens[0];
        EXPECT_TRUE(nul.Macro.isEmpty());
        EXPECT_EQ(nul.DefFile, -1);
        EXPECT_EQ(compiled.At(nul.File, nul.Offset, nul.Length), QStringLiteral("\"\\0\""));

        const rc::TValuePlace* two = compiled.Value(QStringLiteral("string.text"), 2);
        ASSERT_TRUE(two);
        ASSERT_EQ(two->Tokens.size(), 1u);
        EXPECT_EQ(compiled.At(two->Tokens[0].File, two->Tokens[0].Offset, two->Tokens[0].Length), QStringLiteral("\"Tw\u00f6\""));
        const rc::TValuePlace* id = compiled.Value(QStringLiteral("string.id"), 2);
        ASSERT_TRUE(id);
        EXPECT_EQ(compiled.At(id->Tokens[0].DefFile, id->Tokens[0].DefOffset, id->Tokens[0].DefLength), QStringLiteral("2"));
    }
}

TEST(ValuePlaces, ComposedTokensAndSplicesClaimNoText)
{
    QTemporaryDir dir;
    TCompiled compiled = Compile(dir.path(), "#define CAT(a, b) a ## b\r\n#define STR(x) #x\r\n"
                                             "STRINGTABLE\r\nBEGIN\r\n  CAT(1, 0) STR(ten)\r\n  11 \"ele\\\r\nven\"\r\nEND\r\n");
    const rc::TValuePlace* ten = compiled.Value(QStringLiteral("string.text"), 10);
    ASSERT_TRUE(ten);
    for (const rc::TTokenPlace& token : ten->Tokens) EXPECT_TRUE(token.Composed);
    const rc::TValuePlace* id = compiled.Value(QStringLiteral("string.id"), 10);
    ASSERT_TRUE(id);
    for (const rc::TTokenPlace& token : id->Tokens) EXPECT_TRUE(token.Composed);
    const rc::TValuePlace* eleven = compiled.Value(QStringLiteral("string.text"), 11);
    ASSERT_TRUE(eleven);
    ASSERT_EQ(eleven->Tokens.size(), 1u);
    EXPECT_EQ(eleven->Tokens[0].Offset, -1);
}

// The text of a value as the file holds it: its first token's start to its last token's end.
QString ValueText(TCompiled& Compiled, const rc::TValuePlace& Value)
{
    const rc::TTokenPlace& first = Value.Tokens.front();
    const rc::TTokenPlace& last = Value.Tokens.back();
    EXPECT_EQ(first.File, last.File);
    return Compiled.At(first.File, first.Offset, last.Offset + last.Length - first.Offset);
}

TEST(ValuePlaces, DialogValuesAndEachControlsFields)
{
    // Both statements, every optional statement, memory flags before the coordinates, a comment and a
    // continuation line among the controls, an ID from a macro, creation data.
    const QString script = QStringLiteral(
        "#define IDC_NAME 1001\r\n#define DS_MODALFRAME 0x80L\r\n"
        "1 DIALOG DISCARDABLE  0, 0, 186, 80\r\n"
        "STYLE DS_MODALFRAME | 0x80000000L\r\n"
        "CAPTION \"Gr\u00f6\u00dfe\"\r\n"
        "FONT 8, \"MS Shell Dlg\"\r\n"
        "CLASS \"Cls\"\r\n"
        "MENU 7\r\n"
        "BEGIN\r\n"
        "    // the OK button\r\n"
        "    DEFPUSHBUTTON   \"OK\",1,75,55,50,14\r\n"
        "    EDITTEXT        IDC_NAME,50,20,130,12,0x20 |\r\n"
        "                    0x80\r\n"
        "END\r\n"
        "2 DIALOGEX 1, 2, 3, 4, 55\r\n"
        "EXSTYLE 0x8\r\n"
        "FONT 9, \"Tahoma\", 700, 1, 0x1\r\n"
        "BEGIN\r\n"
        "    CONTROL \"t\", 5, \"Button\", 0x3, 6, 7, 8, 9, 0x200, 77 BEGIN 1, 2 END\r\n"
        "    ICON 3, 6, 1, 2\r\n"
        "END\r\n");
    const struct {
        const char* Field;
        int Element;
        int Statement; // 0: the DIALOG, 1: the DIALOGEX
        QString Text;
    } values[] = {
        {"keyword", -1, 0, QStringLiteral("DIALOG")},
        {"memoryflags", -1, 0, QStringLiteral("DISCARDABLE")},
        {"x", -1, 0, QStringLiteral("0")},
        {"cx", -1, 0, QStringLiteral("186")},
        {"cy", -1, 0, QStringLiteral("80")},
        {"style", -1, 0, QStringLiteral("DS_MODALFRAME | 0x80000000L")},
        {"caption", -1, 0, QStringLiteral("\"Gr\u00f6\u00dfe\"")},
        {"font.size", -1, 0, QStringLiteral("8")},
        {"font.face", -1, 0, QStringLiteral("\"MS Shell Dlg\"")},
        {"class", -1, 0, QStringLiteral("\"Cls\"")},
        {"menu", -1, 0, QStringLiteral("7")},
        {"control", 0, 0, QStringLiteral("DEFPUSHBUTTON   \"OK\",1,75,55,50,14")},
        {"control.keyword", 0, 0, QStringLiteral("DEFPUSHBUTTON")},
        {"control.text", 0, 0, QStringLiteral("\"OK\"")},
        {"control.y", 0, 0, QStringLiteral("55")},
        {"control.cy", 0, 0, QStringLiteral("14")},
        {"control", 1, 0, QStringLiteral("EDITTEXT        IDC_NAME,50,20,130,12,0x20 |\r\n                    0x80")},
        {"control.id", 1, 0, QStringLiteral("IDC_NAME")},
        {"control.x", 1, 0, QStringLiteral("50")},
        {"control.style", 1, 0, QStringLiteral("0x20 |\r\n                    0x80")},
        {"keyword", -1, 1, QStringLiteral("DIALOGEX")},
        {"helpid", -1, 1, QStringLiteral("55")},
        {"exstyle", -1, 1, QStringLiteral("0x8")},
        {"font.weight", -1, 1, QStringLiteral("700")},
        {"font.italic", -1, 1, QStringLiteral("1")},
        {"font.charset", -1, 1, QStringLiteral("0x1")},
        {"control", 0, 1, QStringLiteral("CONTROL \"t\", 5, \"Button\", 0x3, 6, 7, 8, 9, 0x200, 77 BEGIN 1, 2 END")},
        {"control.class", 0, 1, QStringLiteral("\"Button\"")},
        {"control.style", 0, 1, QStringLiteral("0x3")},
        {"control.exstyle", 0, 1, QStringLiteral("0x200")},
        {"control.helpid", 0, 1, QStringLiteral("77")},
        {"control.data", 0, 1, QStringLiteral("BEGIN 1, 2 END")},
        {"control.text", 1, 1, QStringLiteral("3")},
        {"control.y", 1, 1, QStringLiteral("2")},
    };
    const struct {
        const char* Name;
        QByteArray Bytes;
    } forms[] = {
        {"cp1252", QByteArray("#pragma code_page(1252)\r\n") + script.toLatin1()},
        {"utf16", Utf16Le(script)},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.Name);
        QTemporaryDir dir;
        TCompiled compiled = Compile(dir.path(), form.Bytes);
        ASSERT_EQ(compiled.Script.Statements.size(), 2u);
        for (const auto& v : values) {
            SCOPED_TRACE(v.Field);
            const rc::TValuePlace* found = nullptr;
            for (const rc::TValuePlace& value : compiled.Script.Statements[size_t(v.Statement)].Values)
                if (value.Field == QLatin1String(v.Field) && value.Element == v.Element) found = &value;
            ASSERT_TRUE(found);
            EXPECT_EQ(ValueText(compiled, *found), v.Text);
        }
        // The ID from a macro: its #define holds the number.
        const rc::TValuePlace* id = compiled.Value(QStringLiteral("control.id"), 1);
        ASSERT_TRUE(id);
        EXPECT_EQ(compiled.At(id->Tokens[0].DefFile, id->Tokens[0].DefOffset, id->Tokens[0].DefLength), QStringLiteral("1001"));
        // An ICON line without a size records none.
        for (const rc::TValuePlace& value : compiled.Script.Statements[1].Values)
            EXPECT_FALSE(value.Element == 1 && (value.Field == QLatin1String("control.cx") || value.Field == QLatin1String("control.style")));
    }
}

} // namespace value_places_test
