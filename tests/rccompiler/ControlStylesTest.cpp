// The styles of the control statements of dialogs: each keyword without a style, with one and with NOT,
// as the Windows compiler builds them (WS_CHILD | WS_VISIBLE and the documented default bits, a given
// style or'ed in, NOT taking bits out). The Interop suite compiles each row with llvm-rc, which builds
// them the same way, and compares the resources byte for byte.
#include "DialogTestSupport.h"

#include <gtest/gtest.h>

namespace control_styles_test {

struct TStyleCase {
    const char* Control; // one control statement
    uint32_t Style;      // the style it compiles to
};

// Styles by number, so the script needs no header: WS_GROUP 0x20000, WS_TABSTOP 0x10000,
// WS_BORDER 0x800000, WS_VSCROLL 0x200000, WS_DISABLED 0x8000000, WS_VISIBLE 0x10000000.
const TStyleCase Cases[] = {
    {"LTEXT \"t\", 10, 1, 2, 3, 4", 0x50020000},
    {"LTEXT \"t\", 10, 1, 2, 3, 4, 0x1000 /* SS_SUNKEN */", 0x50021000},
    {"LTEXT \"t\", 10, 1, 2, 3, 4, NOT 0x20000", 0x50000000},
    {"RTEXT \"t\", 10, 1, 2, 3, 4", 0x50020002},
    {"RTEXT \"t\", 10, 1, 2, 3, 4, 0x8000000", 0x58020002},
    {"RTEXT \"t\", 10, 1, 2, 3, 4, NOT 0x20000", 0x50000002},
    {"CTEXT \"t\", 10, 1, 2, 3, 4", 0x50020001},
    {"CTEXT \"t\", 10, 1, 2, 3, 4, 0x8000000", 0x58020001},
    {"CTEXT \"t\", 10, 1, 2, 3, 4, NOT 0x20000 | NOT 0x10000000", 0x40000001},
    {"PUSHBUTTON \"t\", 10, 1, 2, 3, 4", 0x50010000},
    {"PUSHBUTTON \"t\", 10, 1, 2, 3, 4, 0x20000", 0x50030000},
    {"PUSHBUTTON \"t\", 10, 1, 2, 3, 4, NOT 0x10000", 0x50000000},
    {"DEFPUSHBUTTON \"t\", 10, 1, 2, 3, 4", 0x50010001},
    {"DEFPUSHBUTTON \"t\", 10, 1, 2, 3, 4, 0x8000000", 0x58010001},
    {"DEFPUSHBUTTON \"t\", 10, 1, 2, 3, 4, NOT 0x10000", 0x50000001},
    {"CHECKBOX \"t\", 10, 1, 2, 3, 4", 0x50010002},
    {"CHECKBOX \"t\", 10, 1, 2, 3, 4, 0x20 /* BS_LEFTTEXT */", 0x50010022},
    {"CHECKBOX \"t\", 10, 1, 2, 3, 4, NOT 0x10000", 0x50000002},
    {"AUTOCHECKBOX \"t\", 10, 1, 2, 3, 4", 0x50010003},
    {"AUTOCHECKBOX \"t\", 10, 1, 2, 3, 4, 0x20000", 0x50030003},
    {"AUTOCHECKBOX \"t\", 10, 1, 2, 3, 4, NOT 0x10000", 0x50000003},
    {"STATE3 \"t\", 10, 1, 2, 3, 4", 0x50010005},
    {"STATE3 \"t\", 10, 1, 2, 3, 4, 0x20000", 0x50030005},
    {"STATE3 \"t\", 10, 1, 2, 3, 4, NOT 0x10000", 0x50000005},
    {"AUTO3STATE \"t\", 10, 1, 2, 3, 4", 0x50010006},
    {"AUTO3STATE \"t\", 10, 1, 2, 3, 4, 0x20000", 0x50030006},
    {"AUTO3STATE \"t\", 10, 1, 2, 3, 4, NOT 0x10000", 0x50000006},
    // Radio buttons get no WS_TABSTOP of their own, with or without a style.
    {"RADIOBUTTON \"t\", 10, 1, 2, 3, 4", 0x50000004},
    {"RADIOBUTTON \"t\", 10, 1, 2, 3, 4, 0x20000", 0x50020004},
    {"RADIOBUTTON \"t\", 10, 1, 2, 3, 4, 0x10000", 0x50010004},
    {"AUTORADIOBUTTON \"t\", 10, 1, 2, 3, 4", 0x50000009},
    {"AUTORADIOBUTTON \"t\", 10, 1, 2, 3, 4, 0x20000", 0x50020009},
    {"AUTORADIOBUTTON \"t\", 10, 1, 2, 3, 4, NOT 0x10000000", 0x40000009},
    {"GROUPBOX \"t\", 10, 1, 2, 3, 4", 0x50000007},
    {"GROUPBOX \"t\", 10, 1, 2, 3, 4, 0x20000", 0x50020007},
    {"GROUPBOX \"t\", 10, 1, 2, 3, 4, NOT 0x10000000", 0x40000007},
    {"PUSHBOX \"t\", 10, 1, 2, 3, 4", 0x5001000A},
    {"PUSHBOX \"t\", 10, 1, 2, 3, 4, 0x20000", 0x5003000A},
    {"PUSHBOX \"t\", 10, 1, 2, 3, 4, NOT 0x10000", 0x5000000A},
    {"EDITTEXT 10, 1, 2, 3, 4", 0x50810000},
    {"EDITTEXT 10, 1, 2, 3, 4, 0x4 /* ES_MULTILINE */", 0x50810004},
    {"EDITTEXT 10, 1, 2, 3, 4, NOT 0x800000", 0x50010000},
    // A combo box adds nothing to its style: CBS_DROPDOWN stays a drop-down, not a drop-down list.
    {"COMBOBOX 10, 1, 2, 3, 4", 0x50000000},
    {"COMBOBOX 10, 1, 2, 3, 4, 0x2 | 0x40 | 0x200000 | 0x10000 /* CBS_DROPDOWN, CBS_AUTOHSCROLL */", 0x50210042},
    {"COMBOBOX 10, 1, 2, 3, 4, 0x3 /* CBS_DROPDOWNLIST */ | NOT 0x10000", 0x50000003},
    {"LISTBOX 10, 1, 2, 3, 4", 0x50800001},
    {"LISTBOX 10, 1, 2, 3, 4, 0x200000", 0x50A00001},
    {"LISTBOX 10, 1, 2, 3, 4, NOT 0x800000 | NOT 1", 0x50000000},
    {"SCROLLBAR 10, 1, 2, 3, 4", 0x50000000},
    {"SCROLLBAR 10, 1, 2, 3, 4, 0x1 /* SBS_VERT */", 0x50000001},
    {"SCROLLBAR 10, 1, 2, 3, 4, NOT 0x10000000", 0x40000000},
    {"ICON \"t\", 10, 1, 2, 3, 4", 0x50000003},
    {"ICON \"t\", 10, 1, 2, 3, 4, 0x200 /* SS_CENTERIMAGE */", 0x50000203},
    {"ICON \"t\", 10, 1, 2, 3, 4, NOT 0x10000000", 0x40000003},
    {"CONTROL \"t\", 10, \"FOO\", 0x4, 1, 2, 3, 4", 0x50000004},
    {"CONTROL \"t\", 10, \"FOO\", NOT 0x10000000 | 0x10000, 1, 2, 3, 4", 0x40010000},
};

QByteArray Script(const TStyleCase& Case)
{
    return QByteArray("1 DIALOGEX 0, 0, 100, 50\nBEGIN\n  ") + Case.Control + "\nEND\n";
}

// The style of the first control of a DLGTEMPLATEEX without menu, class, caption or font.
uint32_t FirstControlStyle(const QByteArray& Template)
{
    TBinaryReader reader(Template);
    return reader.U32(26 + 6 + 8, "control style");
}

void PrintTo(const TStyleCase& Case, std::ostream* Out) { *Out << Case.Control; }

class ControlStyles : public ::testing::TestWithParam<TStyleCase> {};

TEST_P(ControlStyles, DocumentedDefaultsAndGivenStyle)
{
    const TStyleCase& c = GetParam();
    const TCompiled ours = CompileScript(Script(c), {QStringLiteral("/l409")});
    ASSERT_TRUE(ours.Ok) << ours.Messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(ours.Records.size(), 1u);
    EXPECT_EQ(FirstControlStyle(ours.Records[0].Data), c.Style)
        << std::hex << FirstControlStyle(ours.Records[0].Data) << " instead of " << c.Style;
}

class ControlStylesInterop : public ::testing::TestWithParam<TStyleCase> {};

TEST_P(ControlStylesInterop, SameTemplateAsLlvmRc)
{
    const QString tool = FindPeerTool(QStringLiteral("llvm-rc"));
    if (tool.isEmpty()) GTEST_SKIP() << "llvm-rc is not installed";
    const TStyleCase& c = GetParam();
    const TCompiled ours = CompileScript(Script(c), {QStringLiteral("/l409")});
    const TCompiled peer = CompileScript(Script(c), {}, tool, TResourceCompiler::LlvmRc);
    ASSERT_TRUE(ours.Ok) << ours.Messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(peer.Ok) << peer.Messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(ours.Records.size(), 1u);
    ASSERT_EQ(peer.Records.size(), 1u);
    EXPECT_EQ(ours.Records[0].Key(), peer.Records[0].Key());
    EXPECT_EQ(Hex(ours.Records[0].Data), Hex(peer.Records[0].Data));
}

auto CaseName = [](const ::testing::TestParamInfo<TStyleCase>& Info) { return std::to_string(Info.index); };
INSTANTIATE_TEST_SUITE_P(Controls, ControlStyles, ::testing::ValuesIn(Cases), CaseName);
INSTANTIATE_TEST_SUITE_P(Controls, ControlStylesInterop, ::testing::ValuesIn(Cases), CaseName);

} // namespace

// In symbol mode each control written as a shorthand statement is recorded (HWB 203) with its keyword and
// the style bits only the statement gave: its default bits that a written style left out and NOT did not
// take away, or its whole style where none was written. A CONTROL line is recorded only where it names a
// predefined class by a string, with the string as written (other compilers keep it in the template).
TEST(ControlStatementRecords, KeywordAndBitsOnlyTheStatementGave)
{
    const QByteArray script = "1 DIALOGEX 0, 0, 100, 50\nBEGIN\n"
                              "  LTEXT \"t\", 10, 1, 2, 3, 4\n"
                              "  LTEXT \"t\", 11, 1, 2, 3, 4, 0x80 /* SS_NOPREFIX */\n"
                              "  LTEXT \"t\", 12, 1, 2, 3, 4, 0x80 | 0x20000\n"
                              "  LTEXT \"t\", 13, 1, 2, 3, 4, 0x80 | NOT 0x20000\n"
                              "  CTEXT \"t\", 14, 1, 2, 3, 4, 0x80\n"
                              "  STATE3 \"t\", 15, 1, 2, 3, 4, 0x8000 /* BS_FLAT */\n"
                              "  EDITTEXT 16, 1, 2, 3, 4, 0x4\n"
                              "  CONTROL \"t\", 17, \"sTatic\", 0x80, 1, 2, 3, 4\n"
                              "  ICON 1, 18, 1, 2, 3, 4\n"
                              "  CONTROL \"t\", 19, STATIC, 0x80, 1, 2, 3, 4\n"
                              "  CONTROL \"t\", 20, \"MyClass\", 0x80, 1, 2, 3, 4\n"
                              "END\n";
    const TCompiled ours = CompileScript(script, {QStringLiteral("/l409"), QStringLiteral("/s")});
    ASSERT_TRUE(ours.Ok) << ours.Messages.join(QLatin1Char('\n')).toStdString();
    QStringList records;
    for (const TResRecord& record : ours.Records) {
        if (record.Type != QLatin1String("HWB") || record.Name != QLatin1String("#203")) continue;
        TBinaryReader reader(record.Data);
        while (reader.Remaining() > 0) {
            const QString dialog = ReadResIdent(reader);
            const uint16_t language = reader.ReadU16(), index = reader.ReadU16();
            const uint32_t bits = reader.ReadU32();
            QString keyword, className;
            for (uint16_t c = reader.ReadU16(); c != 0; c = reader.ReadU16()) keyword += QChar(c);
            for (uint16_t c = reader.ReadU16(); c != 0; c = reader.ReadU16()) className += QChar(c);
            records << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(dialog).arg(language, 0, 16).arg(index).arg(keyword).arg(bits, 0, 16).arg(className);
        }
    }
    EXPECT_EQ(records.join(QLatin1Char('\n')).toStdString(), QStringList({"#1 409 0 LTEXT 50020000 ", "#1 409 1 LTEXT 20000 ",
                                                                          "#1 409 2 LTEXT 0 ", "#1 409 3 LTEXT 0 ",
                                                                          "#1 409 4 CTEXT 20001 ", "#1 409 5 STATE3 10005 ",
                                                                          "#1 409 6 EDITTEXT 810000 ", "#1 409 7 CONTROL 0 sTatic",
                                                                          "#1 409 8 ICON 50000003 "})
                                                                 .join(QLatin1Char('\n'))
                                                                 .toStdString());
}
