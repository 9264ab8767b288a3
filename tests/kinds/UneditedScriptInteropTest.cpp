// A script opened and saved unedited compiles, with windres and with llvm-rc, to what each compiler made
// of the original, even where the two read the original differently: dialog controls written as
// shorthand statements with a style, and the TEXTINCLUDE blocks an IDE writes (compiled with
// APSTUDIO_INVOKED, as the IDE compiles them). A control whose style is edited is written so that both
// compilers make the program's control.
#include "kinds/ScriptUnits.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "kinds/koResourceItemDialog.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "platform/BinaryReader.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

const uint32_t WS_DISABLED = 0x08000000;
const uint32_t DS_SETFONT = 0x40;

// The controls of an extended dialog template as the compiler made them: ID, style and size.
std::map<uint32_t, QString> Controls(const QByteArray& Template)
{
    std::map<uint32_t, QString> controls;
    TBinaryReader reader(Template);
    reader.Seek(12);
    const uint32_t style = reader.ReadU32();
    const uint16_t count = reader.ReadU16();
    reader.Seek(26);
    ReadResIdent(reader); // menu
    ReadResIdent(reader); // class
    ReadResIdent(reader); // caption
    if (style & DS_SETFONT) {
        reader.Seek(reader.Offset() + 6);
        ReadResIdent(reader);
    }
    for (uint16_t i = 0; i < count; ++i) {
        reader.Align(4);
        reader.ReadU32(); // help ID
        reader.ReadU32(); // extended style
        const uint32_t controlStyle = reader.ReadU32();
        reader.Seek(reader.Offset() + 4);
        const uint16_t cx = reader.ReadU16(), cy = reader.ReadU16();
        const uint32_t id = reader.ReadU32();
        ReadResIdent(reader);
        ReadResIdent(reader);
        const uint16_t extra = reader.ReadU16();
        reader.Seek(reader.Offset() + extra);
        controls[id] = QStringLiteral("style %1 size %2x%3").arg(controlStyle, 8, 16, QLatin1Char('0')).arg(cx).arg(cy);
    }
    return controls;
}

class UneditedScriptInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeScriptUnits();
    }
    void TearDown() override
    {
        Module.reset();
        FinalizeScriptUnits();
    }
    QString Path(const QString& Name) const { return QDir(Dir.path()).filePath(Name); }
    // The records the compiler makes of app.rc, in its order; Defines go before the script.
    std::vector<TResRecord> Compile(TResourceCompiler Compiler, const QStringList& Defines = {})
    {
        const QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(Compiler)));
        if (tool.isEmpty()) return {};
        QFile::remove(Path("out.res"));
        const TPeerToolResult run =
            RunPeerTool(tool, Defines + ResourceCompilerArguments(Compiler, Path("app.rc"), Path("out.res")), 60000, Dir.path());
        EXPECT_EQ(run.ExitCode, 0) << ResourceCompilerName(Compiler) << ": " << run.Err.toStdString();
        return ReadResRecords(ReadAll(Path("out.res")));
    }
    // The program opens the script and saves it over itself.
    void OpenAndSave()
    {
        Module = TCustomResourceModule::LoadFromFile(Path("app.rc"));
        ASSERT_TRUE(Module);
        Module->SaveToFile(Path("app.rc"));
    }
    std::map<TResourceCompiler, std::map<uint32_t, QString>> CompiledControls()
    {
        std::map<TResourceCompiler, std::map<uint32_t, QString>> result;
        for (const TResourceCompiler compiler : ResourceCompilers)
            for (const TResRecord& record : Compile(compiler))
                if (record.Type == QLatin1String("#5")) result[compiler] = Controls(record.Data);
        return result;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TCustomResourceModule> Module;
};

} // namespace

// Each shorthand statement with a style, and without: windres adds neither WS_GROUP nor a 3-state box's
// WS_TABSTOP where a style is written and drops an ICON line's size, llvm-rc and the program's compiler
// add and keep them. Unedited, every control compiles as before with each compiler; with its style
// edited, both compilers make the program's control.
TEST_F(UneditedScriptInterop, ShorthandControlsCompileAsReadByEachCompilerInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const char* const lines[] = {
        "LTEXT \"a\", 1, 0, 0, 40, 8, SS_NOPREFIX",
        "LTEXT \"a\", 2, 0, 0, 40, 8, SS_NOPREFIX | WS_GROUP",
        "LTEXT \"a\", 3, 0, 0, 40, 8, SS_NOPREFIX | NOT WS_GROUP",
        "LTEXT \"a\", 4, 0, 0, 40, 8, 0",
        "LTEXT \"a\", 5, 0, 0, 40, 8",
        "CTEXT \"a\", 6, 0, 0, 40, 8, SS_NOPREFIX",
        "RTEXT \"a\", 7, 0, 0, 40, 8, SS_SUNKEN",
        "PUSHBUTTON \"a\", 8, 0, 0, 40, 14, BS_FLAT",
        "PUSHBUTTON \"a\", 9, 0, 0, 40, 14, BS_FLAT | NOT WS_TABSTOP",
        "DEFPUSHBUTTON \"a\", 10, 0, 0, 40, 14, WS_GROUP",
        "CHECKBOX \"a\", 11, 0, 0, 40, 14, BS_FLAT",
        "AUTOCHECKBOX \"a\", 12, 0, 0, 40, 14, BS_FLAT",
        "RADIOBUTTON \"a\", 13, 0, 0, 40, 14, BS_FLAT",
        "AUTORADIOBUTTON \"a\", 14, 0, 0, 40, 14, WS_GROUP",
        "STATE3 \"a\", 15, 0, 0, 40, 14, BS_FLAT",
        "AUTO3STATE \"a\", 16, 0, 0, 40, 14, BS_FLAT",
        "GROUPBOX \"a\", 17, 0, 0, 40, 14, BS_FLAT",
        "EDITTEXT 18, 0, 0, 40, 14, ES_AUTOHSCROLL",
        "EDITTEXT 19, 0, 0, 40, 14, ES_AUTOHSCROLL | NOT WS_BORDER",
        "LISTBOX 20, 0, 0, 40, 40, LBS_SORT",
        "COMBOBOX 21, 0, 0, 40, 40, CBS_DROPDOWN",
        "SCROLLBAR 22, 0, 0, 40, 10, SBS_VERT",
        "ICON 1, 23, 0, 0, 21, 20",
        "ICON 1, 24, 0, 0, 0, 0",
        "ICON 1, 25, 0, 0, 21, 20, SS_CENTERIMAGE",
    };
    QString script = QStringLiteral("#include <windows.h>\r\n"
                                    "1 DIALOGEX 0, 0, 200, 200\r\n"
                                    "STYLE DS_SETFONT | WS_POPUP\r\n"
                                    "FONT 8, \"MS Shell Dlg\"\r\n"
                                    "BEGIN\r\n");
    for (const char* line : lines) script += QStringLiteral("    ") + QString::fromLatin1(line) + QStringLiteral("\r\n");
    script += QStringLiteral("END\r\n");
    ASSERT_TRUE(WriteAll(Path("app.rc"), script.toLatin1()));
    const auto original = CompiledControls();
    ASSERT_EQ(original.at(TResourceCompiler::Windres).size(), std::size(lines));
    if (original.count(TResourceCompiler::LlvmRc))
        ASSERT_NE(original.at(TResourceCompiler::Windres).at(1), original.at(TResourceCompiler::LlvmRc).at(1))
            << "the compilers read LTEXT with a style differently";

    OpenAndSave();
    ASSERT_FALSE(HasFatalFailure());
    const auto saved = CompiledControls();
    for (const auto& [compiler, controls] : original) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        ASSERT_EQ(saved.at(compiler).size(), controls.size());
        for (const auto& [id, control] : controls)
            EXPECT_EQ(saved.at(compiler).at(id).toStdString(), control.toStdString()) << lines[id - 1];
    }

    // Every style edited: the read statement no longer says what the control is.
    auto* dialog = qobject_cast<TDialogResourceItem*>(Module->Find(TResourceIdent::FromOrdinal(RT_DIALOG), TResourceIdent::FromOrdinal(1), 0x0409));
    ASSERT_TRUE(dialog);
    std::map<uint32_t, QString> program;
    for (int i = 0; i < dialog->Items()->Count(); ++i) {
        TDialogResourceItemControl* control = dialog->Items()->Items(i);
        control->SetStyle(control->Style() | WS_DISABLED);
        program[control->IDValue()] = QStringLiteral("style %1 size %2x%3")
                                          .arg(control->Style(), 8, 16, QLatin1Char('0'))
                                          .arg(control->Width())
                                          .arg(control->Height());
    }
    Module->SaveToFile(Path("app.rc"));
    for (const auto& [compiler, controls] : CompiledControls()) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        for (const auto& [id, control] : program)
            EXPECT_EQ(controls.at(id).toStdString(), control.toStdString()) << lines[id - 1];
    }
}

// TEXTINCLUDE blocks as IDEs write them (a closing zero, a conditional include, hidden and read-only
// headers) and without the zeros: each compiler makes the same blocks of the saved script, in the same
// order among the other resources.
TEST_F(UneditedScriptInterop, TextIncludeBlocksCompileAsReadInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    struct TCase {
        const char* What;
        const char* Includes; // the script's own include lines
        const char* Blocks;   // the bodies of TEXTINCLUDE 1, 2 and 3
    };
    const TCase cases[] = {
        {"an application: the target header only outside the designer, windows.h hidden",
         "#define APSTUDIO_HIDDEN_SYMBOLS\r\n#include \"windows.h\"\r\n#undef APSTUDIO_HIDDEN_SYMBOLS\r\n",
         "1 TEXTINCLUDE\r\nBEGIN\r\n    \"resource.h\\0\"\r\nEND\r\n\r\n"
         "2 TEXTINCLUDE\r\nBEGIN\r\n    \"#ifndef APSTUDIO_INVOKED\\r\\n\"\r\n    \"#include \"\"targetver.h\"\"\\r\\n\"\r\n"
         "    \"#endif\\r\\n\"\r\n    \"#define APSTUDIO_HIDDEN_SYMBOLS\\r\\n\"\r\n    \"#include \"\"windows.h\"\"\\r\\n\"\r\n"
         "    \"#undef APSTUDIO_HIDDEN_SYMBOLS\\r\\n\"\r\n    \"\\0\"\r\nEND\r\n\r\n"
         "3 TEXTINCLUDE\r\nBEGIN\r\n    \"\\r\\n\"\r\n    \"\\0\"\r\nEND\r\n"},
        {"a dialog application: one read-only header, nothing hidden", "#include \"winres.h\"\r\n",
         "1 TEXTINCLUDE\r\nBEGIN\r\n    \"resource.h\\0\"\r\nEND\r\n\r\n"
         "2 TEXTINCLUDE\r\nBEGIN\r\n    \"#include \"\"winres.h\"\"\\r\\n\"\r\n    \"\\0\"\r\nEND\r\n\r\n"
         "3 TEXTINCLUDE\r\nBEGIN\r\n    \"\\r\\n\"\r\n    \"\\0\"\r\nEND\r\n"},
        {"blocks without their zeros", "#include \"winres.h\"\r\n",
         "1 TEXTINCLUDE\r\nBEGIN\r\n    \"resource.h\"\r\nEND\r\n\r\n"
         "2 TEXTINCLUDE\r\nBEGIN\r\n    \"#include \"\"winres.h\"\"\\r\\n\"\r\nEND\r\n\r\n"
         "3 TEXTINCLUDE\r\nBEGIN\r\n    \"\\r\\n\"\r\nEND\r\n"},
    };
    const QStringList invoked{QStringLiteral("-DAPSTUDIO_INVOKED")};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(WriteAll(Path("resource.h"), "#define IDR_DATA 101\r\n"));
        ASSERT_TRUE(WriteAll(Path("targetver.h"), "#include <winsdkver.h>\r\n"));
        const QByteArray script = QByteArray("#include \"resource.h\"\r\n\r\n#define APSTUDIO_READONLY_SYMBOLS\r\n") + c.Includes +
                                  "#undef APSTUDIO_READONLY_SYMBOLS\r\n\r\nIDR_DATA RCDATA { 1 }\r\n\r\n"
                                  "#ifdef APSTUDIO_INVOKED\r\n" +
                                  c.Blocks + "#endif\r\n\r\n2 RCDATA { 2 }\r\n";
        ASSERT_TRUE(WriteAll(Path("app.rc"), script));
        std::map<TResourceCompiler, std::vector<TResRecord>> original;
        for (const TResourceCompiler compiler : ResourceCompilers) original[compiler] = Compile(compiler, invoked);
        ASSERT_EQ(original.at(TResourceCompiler::Windres).size(), 5u) << "two data resources, three blocks";

        OpenAndSave();
        ASSERT_FALSE(HasFatalFailure());
        for (const auto& [compiler, records] : original) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            const std::vector<TResRecord> saved = Compile(compiler, invoked);
            ASSERT_EQ(saved.size(), records.size()) << ReadAll(Path("app.rc")).toStdString();
            for (size_t i = 0; i < records.size(); ++i) {
                EXPECT_EQ(saved[i].Key().toStdString(), records[i].Key().toStdString()) << i;
                EXPECT_EQ(saved[i].Data.toHex(' ').toStdString(), records[i].Data.toHex(' ').toStdString()) << records[i].Key().toStdString();
            }
        }
    }
}
