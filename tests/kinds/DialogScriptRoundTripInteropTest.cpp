// Dialogs of a script opened by the program and saved as a script again, compiled by windres before and
// after: a standard dialog nobody edited keeps its DIALOG statement and compiles to the same bytes, as an
// extended one does; an edited one is written as DIALOGEX and still compiles.
#include "kinds/ScriptUnits.h"
#include "../platform/ByteBuilder.h"
#include "../platform/IconFile.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceModuleRC.h"
#include "kinds/rcwriter/koResourceModuleRCDialogWriter.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResourceModulePE.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "platform/WineModules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace dialog_script_round_trip_interop_test {

// Loads a resource script with the program, saves it, and compiles it with windres (and the other
// resource compilers where installed) through RunPeerTool; it then compares the RES records, keyed
// by type and name, with what the program builds. The fixture rewrites resource.h and app.rc in a
// fresh temporary folder for every test. Compile always writes out.res in that folder, so each
// call replaces the last output. Module holds whatever a test loaded until TearDown. Where
// compilers differ in layout, the compiled template is loaded back into a TDialogResourceItem and
// compared field by field instead of byte by byte.
const char* const ResourceH = "#define IDD_CLASSIC  101\r\n"
                              "#define IDD_EXTENDED 102\r\n"
                              "#define IDC_NAME     1001\r\n"
                              "#define IDC_LIST     1002\r\n";
// Statements both compilers build alike: no quoted predefined class, which one of them keeps as a name,
// and class names in capitals, which it makes of them.
const char* const AppRc = "#include \"resource.h\"\r\n"
                          "\r\n"
                          "IDD_CLASSIC DIALOG 10, 20, 200, 120\r\n"
                          "STYLE 0x90C800C8\r\n"
                          "EXSTYLE 0x00000100\r\n"
                          "CAPTION \"Classic \"\"one\"\"\"\r\n"
                          "MENU 7\r\n"
                          "CLASS \"MYCLASS\"\r\n"
                          "FONT 9, \"Tahoma\"\r\n"
                          "BEGIN\r\n"
                          "  DEFPUSHBUTTON \"OK\", 1, 140, 10, 50, 14\r\n"
                          "  PUSHBUTTON \"Cancel\", 2, 140, 30, 50, 14, 0x50010000 | 0x08000000\r\n"
                          "  LTEXT \"&Name:\", -1, 10, 12, 40, 8\r\n"
                          "  EDITTEXT IDC_NAME, 50, 10, 80, 12, 0x0080, 0x00000200\r\n"
                          "  LISTBOX IDC_LIST, 10, 30, 120, 60, 0x0001 | 0x00800000\r\n"
                          "  CONTROL \"Custom\", 1003, \"MYCTL\", 0x50000000, 10, 95, 60, 14\r\n"
                          "  CONTROL \"Hidden\", 1004, \"MYCTL\", 0x40000000 | NOT 0x10000000, (-5), 100, 60, 14\r\n"
                          "END\r\n"
                          "\r\n"
                          "IDD_EXTENDED DIALOGEX 0, 0, 120, 60, 77\r\n"
                          "STYLE 0x80C80040\r\n"
                          "CAPTION \"Extended\"\r\n"
                          "FONT 8, \"MS Shell Dlg\", 700, 1, 0\r\n"
                          "BEGIN\r\n"
                          "  DEFPUSHBUTTON \"OK\", 1, 10, 40, 50, 14, 0x00010001, 0, 5\r\n"
                          "  LTEXT \"Text\", -1, 10, 10, 100, 8\r\n"
                          "END\r\n";

// Fixture shared by every test: a fresh QTemporaryDir per test holding resource.h and app.rc, plus
// the module a test loads, which is released in TearDown.
class DialogScriptRoundTripInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test here, since every file the test writes, saves or compiles is placed in
        // this folder.
        ASSERT_TRUE(Dir.isValid());
        // Paired with FinalizeScriptUnits in TearDown, so each test runs between one initialize
        // call and one finalize call.
        InitializeScriptUnits();
        // The header is written first because app.rc includes it by name; tests that save over
        // app.rc do not affect the next test, which starts again from these exact bytes.
        ASSERT_TRUE(WriteAll(Path("resource.h"), ResourceH));
        ASSERT_TRUE(WriteAll(Path("app.rc"), AppRc));
    }
    void TearDown() override
    {
        // The module is destroyed before the script units are finalized, so nothing loaded through
        // them outlives them.
        Module.reset();
        FinalizeScriptUnits();
    }
    // Joins a file name to the temporary folder; the same name always gives the same path, so
    // saving to Path("app.rc") overwrites the script that was read.
    QString Path(const char* Name) const { return QDir(Dir.path()).filePath(QString::fromLatin1(Name)); }
    // Needs Module to be loaded; qobject_cast yields null when the item found is not a
    // TDialogResourceItem, so callers assert the pointer before using it.
    TDialogResourceItem* Dialog(uint16_t Name) const
    {
        return qobject_cast<TDialogResourceItem*>(
            Module->Find(TResourceIdent::FromOrdinal(RT_DIALOG), TResourceIdent::FromOrdinal(Name)));
    }
    // windres (or another compiler) compiles the script; its records by key.
    std::map<QString, TResRecord> Compile(const char* Script, TResourceCompiler Compiler = TResourceCompiler::Windres)
    {
        // Runs the chosen compiler on the script with that compiler's own argument list and the
        // temporary folder as working directory; out.res is the fixed output name.
        const TPeerToolResult result =
            RunPeerTool(FindPeerTool(QString::fromLatin1(ResourceCompilerName(Compiler))),
                        ResourceCompilerArguments(Compiler, Path(Script), Path("out.res")), 30000, Dir.path());
        // EXPECT rather than ASSERT lets the records still be read, so a failed compile shows up
        // in the caller as a missing key.
        EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
        std::map<QString, TResRecord> records;
        // Keys look like "#5/#101", type then name joined by a slash; a later record with the same
        // key, such as another language, replaces the earlier one.
        for (const TResRecord& record : ReadResRecords(ReadAll(Path("out.res")))) records[record.Type + '/' + record.Name] = record;
        return records;
    }

    // Removed with its contents when the fixture is destroyed, after TearDown.
    QTemporaryDir Dir;
    // Set by LoadFromFile in a test and reassigned when a test reloads a saved file.
    std::unique_ptr<TCustomResourceModule> Module;
};

// RT_DIALOG is 5, so these keys name IDD_CLASSIC (101) and IDD_EXTENDED (102) in the map built by
// Compile.
const char* const Classic = "#5/#101";
const char* const Extended = "#5/#102";

TEST_F(DialogScriptRoundTripInterop, UneditedDialogsCompileBackToTheSameBytesInterop)
{
    // Skips the test when the cross windres cannot be found.
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const std::map<QString, TResRecord> original = Compile("app.rc");
    // Both dialogs must exist, because their bytes are the reference for every comparison that
    // follows.
    ASSERT_TRUE(original.count(Classic) && original.count(Extended));
    // A standard DLGTEMPLATE starts with its style, so STYLE 0x90C800C8 appears little-endian as
    // c8 00 c8 90; an extended template would start with 01 00 FF FF instead.
    ASSERT_EQ(original.at(Classic).Data.left(4), QByteArray::fromHex("c800c890")) << "a standard template";

    Module = TCustomResourceModule::LoadFromFile(Path("app.rc"));
    ASSERT_TRUE(Module);
    TDialogResourceItem* classic = Dialog(101);
    ASSERT_TRUE(classic);
    // The numeric name 101 is tied back to the IDD_CLASSIC define read from resource.h.
    EXPECT_EQ(classic->LocalID()->Identifier(), "IDD_CLASSIC") << "bound to its symbol";
    EXPECT_FALSE(classic->Modified()) << "binding is not an edit";
    // Hex strings make a failure print both templates readably; this is an ASSERT because the save
    // checks below assume the two already agree.
    ASSERT_EQ(classic->DataBytes().toHex().toStdString(), original.at(Classic).Data.toHex().toStdString())
        << "the program's compiler and windres agree on the script";

    // Saved over the very script it was read from.
    Module->SaveToFile(Path("app.rc"));
    const QString script = QString::fromLatin1(ReadAll(Path("app.rc")));
    // CRLF lines leave the \r just before the multiline $ anchor, which is why the pattern ends in
    // \r$.
    EXPECT_TRUE(script.contains(QRegularExpression(QStringLiteral("^IDD_CLASSIC DIALOG 10, 20, 200, 120\r$"),
                                                   QRegularExpression::MultilineOption)))
        << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("IDD_EXTENDED DIALOGEX 0, 0, 120, 60, 77\r\n"))) << script.toStdString();
    // The whole saved text must equal the original byte for byte, including the doubled quotes in
    // the caption and the NOT expression.
    EXPECT_EQ(script.toStdString(), AppRc) << "an unedited script is kept as it was read";
    EXPECT_TRUE(script.contains(QStringLiteral("IDC_NAME"))) << "the control keeps its symbol";

    // Recompiling the saved script must reproduce both original records exactly.
    const std::map<QString, TResRecord> saved = Compile("app.rc");
    for (const char* key : {Classic, Extended}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(saved.count(key));
        EXPECT_EQ(saved.at(key).Data.toHex().toStdString(), original.at(key).Data.toHex().toStdString());
    }

    // The program reads its own script back to the same template.
    Module = TCustomResourceModule::LoadFromFile(Path("app.rc"));
    ASSERT_TRUE(Module);
    ASSERT_TRUE(Dialog(101));
    EXPECT_EQ(Dialog(101)->DataBytes().toHex().toStdString(), original.at(Classic).Data.toHex().toStdString());
}

// An edited extended dialog saves the very bytes both compilers make of the statement written for it:
// nothing after its last control.
TEST_F(DialogScriptRoundTripInterop, EditedExtendedDialogSavesWhatTheCompilersMakeInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    // The extended dialog alone: llvm-rc reads no MENU statement, which the classic one has.
    const QString script = QString::fromLatin1(AppRc);
    // AppRc ends with IDD_EXTENDED, so the text from that name to the end is this dialog alone;
    // the include line is added back so its symbols still resolve.
    ASSERT_TRUE(WriteAll(Path("extended.rc"), ("#include \"resource.h\"\r\n\r\n" + script.mid(script.indexOf("IDD_EXTENDED"))).toLatin1()));
    Module = TCustomResourceModule::LoadFromFile(Path("extended.rc"));
    ASSERT_TRUE(Module);
    TDialogResourceItem* extended = Dialog(102);
    ASSERT_TRUE(extended);
    // Any such edit marks the dialog, and from then on its template is built from the model rather
    // than from the bytes read.
    extended->SetCaption(QStringLiteral("Edited"));
    // The edit drops the loaded bytes, so DataBytes below is built from the same model the saved
    // statement is written from.
    ASSERT_FALSE(extended->HasLoadedData());
    Module->SaveToFile(Path("extended.rc"));
    // Each known compiler that is installed compiles the saved script; compilers that are not
    // installed are skipped rather than failed.
    for (TResourceCompiler compiler : ResourceCompilers) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        if (FindPeerTool(QString::fromLatin1(ResourceCompilerName(compiler))).isEmpty()) continue;
        const std::map<QString, TResRecord> saved = Compile("extended.rc", compiler);
        ASSERT_TRUE(saved.count(Extended));
        // The compiler's record must equal the program's own template byte for byte, so neither
        // side may add bytes after the last control.
        EXPECT_EQ(saved.at(Extended).Data.toHex().toStdString(), extended->DataBytes().toHex().toStdString());
    }
}

// An edited caption of a DIALOG is its caption token alone: the statement stays DIALOG (its template has
// room for everything it holds), compiled with the edit and the rest kept.
TEST_F(DialogScriptRoundTripInterop, EditedStandardDialogKeepsItsStatementAndCompilesInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    Module = TCustomResourceModule::LoadFromFile(Path("app.rc"));
    ASSERT_TRUE(Module);
    TDialogResourceItem* classic = Dialog(101);
    ASSERT_TRUE(classic);
    classic->SetCaption(QStringLiteral("Edited"));
    // Unlike binding a symbol at open, a caption change marks the dialog.
    ASSERT_TRUE(classic->Modified());

    Module->SaveToFile(Path("app.rc"));
    const QString script = QString::fromLatin1(ReadAll(Path("app.rc")));
    QString expected = QString::fromLatin1(AppRc);
    // Only the CAPTION line is swapped, so every other line, the DIALOG keyword included, must
    // come back unchanged.
    expected.replace(QStringLiteral("CAPTION \"Classic \"\"one\"\"\"\r\n"), QStringLiteral("CAPTION \"Edited\"\r\n"));
    EXPECT_EQ(script.toStdString(), expected.toStdString());

    const std::map<QString, TResRecord> saved = Compile("app.rc");
    ASSERT_TRUE(saved.count(Classic));
    // windres keeps the quoted class keywords of DIALOGEX lines as names: the template is read back and
    // compared field by field where the classes match.
    std::unique_ptr<TDialogResourceItem> compiled(new TDialogResourceItem(TResourceIdent::FromOrdinal(101)));
    TMemoryStream stream;
    stream.WriteBytes(saved.at(Classic).Data);
    // Rewinds after the write so LoadFromStream reads from the first byte; the length passed is
    // the whole record.
    stream.SetPosition(0);
    compiled->LoadFromStream(stream, stream.Size());
    EXPECT_EQ(compiled->Caption(), "Edited");
    // Style and ExStyle are compared with the edited item in memory, which still holds the values
    // read from the script.
    EXPECT_EQ(compiled->Style(), classic->Style());
    EXPECT_EQ(compiled->ExStyle(), classic->ExStyle());
    EXPECT_EQ(compiled->Font()->Name(), "Tahoma");
    EXPECT_EQ(compiled->Font()->Size(), 9);
    // The counts are asserted equal before the index loop, so Items(i) stays in range on both
    // sides.
    ASSERT_EQ(compiled->Items()->Count(), classic->Items()->Count());
    for (int i = 0; i < classic->Items()->Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(compiled->Items()->Items(i)->IDValue(), classic->Items()->Items(i)->IDValue());
        EXPECT_EQ(compiled->Items()->Items(i)->Style(), classic->Items()->Items(i)->Style());
        EXPECT_EQ(compiled->Items()->Items(i)->Text(), classic->Items()->Items(i)->Text());
        EXPECT_EQ(compiled->Items()->Items(i)->Left(), classic->Items()->Items(i)->Left());
    }
}

const char* const ReferencesH = "#define IDI_APP      201\r\n"
                                "#define IDR_MAINMENU 301\r\n"
                                "#define IDD_ABOUT    103\r\n"
                                "#define IDC_LOGO     1010\r\n"
                                "#define IDC_NAME     1011\r\n"
                                "#define IDC_STATIC   -1\r\n";
// A dialog whose controls and menu name other resources of the script by their symbols.
const char* const ReferencesRc = "#include \"refs.h\"\r\n"
                                 "\r\n"
                                 "IDI_APP ICON \"app.ico\"\r\n"
                                 "\r\n"
                                 "IDR_MAINMENU MENU\r\n"
                                 "BEGIN\r\n"
                                 "  MENUITEM \"&Exit\", 100\r\n"
                                 "END\r\n"
                                 "\r\n"
                                 "IDD_ABOUT DIALOGEX 0, 0, 160, 70\r\n"
                                 "STYLE 0x80C800C0\r\n"
                                 "CAPTION \"About\"\r\n"
                                 "MENU IDR_MAINMENU\r\n"
                                 "FONT 8, \"MS Shell Dlg\"\r\n"
                                 "BEGIN\r\n"
                                 "  ICON IDI_APP, IDC_LOGO, 10, 10, 0, 0\r\n"
                                 "  LTEXT IDI_APP, IDC_STATIC, 40, 10, 20, 20, 0x00000803 | NOT 0x00020000\r\n"
                                 "  LTEXT \"Version 1\", IDC_STATIC, 70, 12, 80, 8\r\n"
                                 "  EDITTEXT IDC_NAME, 70, 24, 80, 12, 0x50810000, 0, 0x806703F3\r\n"
                                 "  DEFPUSHBUTTON \"OK\", 1, 100, 50, 50, 14\r\n"
                                 "END\r\n";

// Binding the image, menu and help references of a dialog to their symbols when the script opens is no edit:
// the dialog stays unmarked, keeps the bytes it was read with, and compiles back to them.
TEST_F(DialogScriptRoundTripInterop, ReferencesBoundAtOpenAreNoEditInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    ASSERT_TRUE(WriteAll(Path("refs.h"), ReferencesH));
    ASSERT_TRUE(WriteAll(Path("refs.rc"), ReferencesRc));
    // windres opens the file the ICON statement names, so app.ico must exist in the folder before
    // compiling.
    ASSERT_TRUE(WriteAll(Path("app.ico"), IconFile()));
    // operator[] inserts an empty record when the key is absent, so the isEmpty check below also
    // catches a compile that produced no dialog 103.
    const QByteArray original = Compile("refs.rc")["#5/#103"].Data;
    ASSERT_FALSE(original.isEmpty());

    Module = TCustomResourceModule::LoadFromFile(Path("refs.rc"));
    ASSERT_TRUE(Module);
    TDialogResourceItem* about = Dialog(103);
    ASSERT_TRUE(about);
    // The five control lines of ReferencesRc are read in order: ICON, two LTEXT, EDITTEXT,
    // DEFPUSHBUTTON.
    ASSERT_EQ(about->Items()->Count(), 5);
    // Both the ICON line and the first LTEXT give IDI_APP as their text, which is bound to the
    // symbol rather than kept as a bare number.
    EXPECT_EQ(about->Items()->Items(0)->TextID()->Identifier(), "IDI_APP") << "the ICON line names its image";
    EXPECT_EQ(about->Items()->Items(1)->TextID()->Identifier(), "IDI_APP");
    EXPECT_EQ(about->Menu()->Identifier(), "IDR_MAINMENU");
    // Items(3) is the EDITTEXT whose help ID 0x806703F3 is written as a number in the script.
    EXPECT_TRUE(about->Items()->Items(3)->HelpID()->Generate()) << "the help ID is the one generated for the control";
    EXPECT_FALSE(about->Modified());
    EXPECT_FALSE(Module->Modified());
    // Unlike in the edited dialogs above, the bytes read stay attached and equal windres's output
    // for the same script.
    ASSERT_TRUE(about->HasLoadedData());
    EXPECT_EQ(about->LoadedData().toHex().toStdString(), original.toHex().toStdString());

    Module->SaveToFile(Path("refs.rc"));
    const QString script = QString::fromLatin1(ReadAll(Path("refs.rc")));
    // The ICON line is written back with its symbols, not with the numbers they resolve to.
    EXPECT_TRUE(script.contains(QStringLiteral("ICON IDI_APP, IDC_LOGO, 10, 10, 0, 0"))) << script.toStdString();
    EXPECT_EQ(Compile("refs.rc")["#5/#103"].Data.toHex().toStdString(), original.toHex().toStdString()) << script.toStdString();
}

// A classic dialog edited stays a standard template wherever it is saved, until a value needs the
// extended one: the script saved in place (compiled by windres), then a RES (read back by windres).
TEST_F(DialogScriptRoundTripInterop, StandardTemplateBecomesExtendedOnlyWhereAValueNeedsItInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    // Each case names an edit, applies it to the classic dialog, and says whether the edit must
    // switch to the extended template. Position, caption and extended style fit a DLGTEMPLATE,
    // while help IDs and a font weight or character set exist only in the extended layout.
    const struct {
        const char* Edit;
        std::function<void(TDialogResourceItem*)> Apply;
        bool Extended;
    } cases[] = {
        {"caption", [](TDialogResourceItem* d) { d->SetCaption(d->Caption() + QStringLiteral("X")); }, false},
        {"control moved", [](TDialogResourceItem* d) { d->Items()->Items(0)->SetLeft(uint16_t(d->Items()->Items(0)->Left() + 4)); }, false},
        {"dialog moved", [](TDialogResourceItem* d) { d->SetTop(uint16_t(d->Top() + 1)); }, false},
        {"extended style", [](TDialogResourceItem* d) { d->SetExStyle(0x00000200); }, false},
        {"help ID", [](TDialogResourceItem* d) { d->SetHelpID(9); }, true},
        {"control's help ID", [](TDialogResourceItem* d) { d->Items()->Items(0)->HelpID()->SetOrdinalValue(9); }, true},
        {"bold font", [](TDialogResourceItem* d) { d->Font()->SetWeight(700); }, true},
        {"font character set", [](TDialogResourceItem* d) { d->Font()->SetCharset(0); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Edit);
        // Each pass starts again from the original script, because the previous pass saved over
        // app.rc.
        ASSERT_TRUE(WriteAll(Path("app.rc"), AppRc));
        Module = TCustomResourceModule::LoadFromFile(Path("app.rc"));
        ASSERT_TRUE(Module);
        TDialogResourceItem* classic = Dialog(101);
        ASSERT_TRUE(classic);
        // IDD_CLASSIC is a DIALOG statement, so it must start as a standard template whatever the
        // case.
        ASSERT_FALSE(classic->Extended());
        // The control cases use Items(0), so at least one control must exist.
        ASSERT_GT(classic->Items()->Count(), 0);
        c.Apply(classic);
        // Reads, through the Qt property system, the Extended value the edit left behind.
        EXPECT_EQ(classic->property("Extended").toBool(), c.Extended);

        ASSERT_NO_THROW(Module->SaveToFile(Path("app.rc")));
        const QString script = QString::fromLatin1(ReadAll(Path("app.rc")));
        // The keyword of the saved statement must follow that value.
        EXPECT_EQ(script.contains(QStringLiteral("IDD_CLASSIC DIALOGEX")), c.Extended) << script.toStdString();
        const std::map<QString, TResRecord> compiled = Compile("app.rc");
        ASSERT_TRUE(compiled.count(Classic));
        // 01 00 FF FF opens an extended template (version 1, signature 0xFFFF), so only the
        // extended cases compile to a record that starts with it.
        EXPECT_EQ(compiled.at(Classic).Data.startsWith(QByteArray("\x01\x00\xFF\xFF", 4)), c.Extended);
        Module->SaveToFile(Path("app.res"));
        // windres reads app.res as a RES (-J res) and prints it as a script (-O rc), so the
        // printed statement shows which template the RES holds.
        const TPeerToolResult decoded = RunPeerTool(FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres")),
                                                    {QStringLiteral("-J"), QStringLiteral("res"), QStringLiteral("-O"), QStringLiteral("rc"),
                                                     Path("app.res")},
                                                    30000, Dir.path());
        ASSERT_EQ(decoded.ExitCode, 0) << decoded.Err.toStdString();
        const QString rc = QString::fromLatin1(decoded.Out);
        const QRegularExpression header(QStringLiteral("^101 (DIALOG|DIALOGEX) "), QRegularExpression::MultilineOption);
        const QRegularExpressionMatch inRes = header.match(rc);
        ASSERT_TRUE(inRes.hasMatch()) << rc.toStdString();
        EXPECT_EQ(inRes.captured(1), QLatin1String(c.Extended ? "DIALOGEX" : "DIALOG")) << rc.toStdString();

        // Released before the next pass reloads app.rc.
        Module.reset();
    }
}

// comdlg32's Find dialog is a standard template, whose font has no character set of its own: a control
// moved needs nothing the standard layout lacks, so the saved module keeps the standard template, moved,
// and its font reads back with the default character set.
TEST_F(DialogScriptRoundTripInterop, EditedStandardDialogStaysStandardInterop)
{
    // Skips where the Wine modules are not installed.
    if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
    koResourceModulePE_Initialize();
    // PE support is set up for this test only; stop runs the finalize call when it goes out of
    // scope, on a normal end or an early return from a failed ASSERT.
    TFinally stop([] { koResourceModulePE_Finalize(); });
    Module = TCustomResourceModule::LoadFromFile(QDir(WineModulesFolder()).filePath(QStringLiteral("comdlg32.dll")));
    ASSERT_TRUE(Module);
    std::map<uint16_t, uint16_t> moved; // language -> the first control's new x
    for (TCustomResourceItem* item : *Module->Items()) {
        auto* dialog = qobject_cast<TDialogResourceItem*>(item);
        // Only dialog 1540 is edited; it can appear once per language, and each copy is edited and
        // recorded.
        if (!dialog || dialog->Name() != TResourceIdent::FromOrdinal(1540)) continue;
        ASSERT_FALSE(dialog->Extended());
        ASSERT_GT(dialog->Items()->Count(), 0);
        TDialogResourceItemControl* first = dialog->Items()->Items(0);
        first->SetLeft(uint16_t(first->Left() + 4));
        EXPECT_EQ(dialog->property("Extended").toBool(), false);
        // The left value is stored after the edit, so a control at 7 is expected back at 11 in
        // that language's record.
        moved[uint16_t(dialog->Language())] = first->Left();
    }
    ASSERT_FALSE(moved.empty());
    // Saved as a RES file, which is read back below by ReadResRecords with no external compiler.
    Module->SaveToFile(Path("comdlg32.res"));

    int checked = 0;
    for (const TResRecord& record : ReadResRecords(ReadAll(Path("comdlg32.res")))) {
        if (record.Type != "#5" || record.Name != "#1540") continue;
        SCOPED_TRACE(record.Language);
        EXPECT_FALSE(record.Data.startsWith(QByteArray("\x01\x00\xFF\xFF", 4))) << "written as an extended template";
        TDialogResourceItem again;
        TBytesStream data(record.Data);
        again.LoadFromStream(data, record.Data.size());
        EXPECT_FALSE(again.Extended());
        // Charset 1 is DEFAULT_CHARSET, which a standard template's font, having no character set
        // field, reads back as.
        EXPECT_EQ(again.Font()->Charset(), 1);
        ASSERT_GT(again.Items()->Count(), 0);
        EXPECT_EQ(again.Items()->Items(0)->Left(), moved[record.Language]);
        ++checked;
    }
    // Equal only if every edited language was found among the saved records.
    EXPECT_EQ(checked, int(moved.size()));
}

// Every shorthand statement against the styles around it: a control of each predefined class and type,
// with the bits its statement gives, without them, hidden and with more, written by the dialog writer
// (styles by number, by name, and by name as among a script's own lines) reads back with its style from
// each compiler (windres and llvm-rc) and from the program's; none is written PUSHBOX.
TEST_F(DialogScriptRoundTripInterop, ShorthandsAndStylesCompileBackInterop)
{
    // Window style bits defined here with their usual values; WS_CHILD, WS_VISIBLE and SS_ICON
    // come from the included headers.
    const uint32_t WS_DISABLED = 0x08000000, WS_BORDER = 0x00800000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000;
    TResourceModule module;
    module.SetDeferDefaultSymbols(true);
    // Dialog 300 is built in memory, not loaded, so every control's class and style is known
    // exactly.
    auto* dialog = new TDialogResourceItem(TResourceIdent::FromOrdinal(300));
    module.Items()->Add(dialog);
    dialog->SetLanguage(0x0409);
    dialog->SetWidth(300);
    dialog->SetHeight(200);
    // Appends a control of the given class, style and text. IDs count from 1001, and positions
    // tile 20 to a row, so the 25th control gets ID 1025 at left 60, top 10. The full table of 341
    // controls stays inside the 300 by 200 dialog: left at most 228, top at most 170.
    const auto add = [&](TResourceDialogControlClass Class, uint32_t Style, const QString& Text) {
        TDialogResourceItemControl* control = dialog->Items()->Add();
        control->SetControlClass(Class);
        control->SetStyle(Style);
        control->SetText(Text);
        const int n = dialog->Items()->Count();
        control->ID()->SetOrdinalValue(uint16_t(1000 + n));
        control->SetLeft(uint16_t(n % 20 * 12));
        control->SetTop(uint16_t(n / 20 * 10));
        control->SetWidth(10);
        control->SetHeight(8);
    };
    // base is visible; each style is also added without WS_VISIBLE, which covers the hidden form
    // of each statement.
    const uint32_t base = WS_CHILD | WS_VISIBLE;
    // Static types 0 through 0x12 with four extras, visible and hidden: 152 controls.
    for (uint32_t type = 0; type <= 0x12; ++type)
        for (uint32_t extra : {0u, WS_GROUP, WS_TABSTOP, WS_DISABLED | WS_GROUP}) {
            add(ccStatic, base | type | extra, QStringLiteral("s"));
            add(ccStatic, WS_CHILD | type | extra, QStringLiteral("s"));
        }
    // Button types 0 through 0xF with four extras, visible and hidden: 128 controls.
    for (uint32_t type = 0; type <= 0xF; ++type)
        for (uint32_t extra : {0u, WS_TABSTOP, WS_GROUP | WS_TABSTOP, WS_DISABLED}) {
            add(ccButton, base | type | extra, QStringLiteral("b"));
            add(ccButton, WS_CHILD | type | extra, QStringLiteral("b"));
        }
    // Four classes, five extras and three variants each (visible, hidden, visible with text): 60
    // controls.
    for (TResourceDialogControlClass cls : {ccEdit, ccListbox, ccCombobox, ccScrollbar})
        for (uint32_t extra : {0u, WS_BORDER | WS_TABSTOP, WS_BORDER | 0x0001, WS_TABSTOP | 0x0002, WS_DISABLED | 0x0003}) {
            add(cls, base | extra, QString());
            add(cls, WS_CHILD | extra, QString());
            add(cls, base | extra, QStringLiteral("t"));
        }
    // An icon of an image number without a size of its own.
    add(ccStatic, base | SS_ICON, TResourceIdent::FromOrdinal(101));
    // add gave the icon 10 by 8, so its size is set to zero afterwards, leaving it no size of its
    // own.
    dialog->Items()->Items(dialog->Items()->Count() - 1)->SetWidth(0);
    dialog->Items()->Items(dialog->Items()->Count() - 1)->SetHeight(0);

    // The symbolic forms include windows.h, so they run only where the MinGW headers are
    // installed.
    const bool headers = QFileInfo::exists(QString::fromLatin1(MingwIncludeDir) + QStringLiteral("/windows.h"));
    const struct {
        const char* Form;
        bool Symbolic, BesideScriptLines;
    } forms[] = {{"numbers", false, false}, {"names", true, false}, {"names among script lines", true, true}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.Form);
        if (form.Symbolic && !headers) continue;
        {
            // The inner scope closes the stream, so the file is complete before it is read and
            // compiled.
            TFileStream out(Path("table.rc"), fmCreate);
            // Script text is written in code page 1252.
            TRCAnsiEncoder encoder(out, 1252);
            if (form.Symbolic) encoder.WriteLine(QStringLiteral("#include <windows.h>"));
            // Takes the writer registered for dialog items; the cast below relies on it being the
            // dialog writer.
            std::unique_ptr<TCustomRCItemWriter> writer = RCItemWriterDatabase()->Find(dialog)->Create(Dir.path());
            writer->SetSymbolicValues(form.Symbolic);
            // Switched on only for the form that writes the lines the way they would appear among
            // a script's own lines.
            static_cast<TRCItemDialogWriter*>(writer.get())->SetStatementBitsLeftOut(form.BesideScriptLines);
            writer->SaveToStream(encoder, dialog, false);
        }
        const QString script = QString::fromLatin1(ReadAll(Path("table.rc")));
        // Each of these keywords must appear at least once, proving that the table makes the
        // writer choose every one of these shorthands.
        for (const char* keyword : {"LTEXT", "CTEXT", "ICON", "AUTORADIOBUTTON", "STATE3", "EDITTEXT", "COMBOBOX", "SCROLLBAR", "CONTROL"})
            EXPECT_TRUE(script.contains(QString::fromLatin1(keyword) + QLatin1Char(' '))) << keyword;
        EXPECT_FALSE(script.contains(QStringLiteral("PUSHBOX"))) << "one compiler misreads it";
        std::vector<std::pair<QString, QByteArray>> compiled;
        // windres adds no bit a statement gives where a style is written: a line among a script's own
        // leaves WS_TABSTOP and WS_GROUP to its statement only where it has no style.
        for (TResourceCompiler compiler : ResourceCompilers)
            if (!FindPeerTool(QString::fromLatin1(ResourceCompilerName(compiler))).isEmpty())
                compiled.emplace_back(QString::fromLatin1(ResourceCompilerName(compiler)), Compile("table.rc", compiler)["#5/#300"].Data);
        // The program loads the same script, and the template it saves joins the compilers'
        // results for the same check.
        std::unique_ptr<TCustomResourceModule> read = TCustomResourceModule::LoadFromFile(Path("table.rc"));
        ASSERT_TRUE(read);
        auto* mine = qobject_cast<TDialogResourceItem*>(read->Find(TResourceIdent::FromOrdinal(RT_DIALOG), TResourceIdent::FromOrdinal(300)));
        ASSERT_TRUE(mine);
        TMemoryStream bytes;
        mine->SaveToStream(bytes);
        compiled.emplace_back(QStringLiteral("the program"), bytes.ToByteArray());
        // Each result is parsed into a fresh item and compared control by control with the model
        // that was written.
        for (const auto& [reader, data] : compiled) {
            SCOPED_TRACE(reader.toStdString());
            TDialogResourceItem again;
            TBytesStream stream(data);
            again.LoadFromStream(stream, data.size());
            ASSERT_EQ(again.Items()->Count(), dialog->Items()->Count()) << script.toStdString();
            for (int i = 0; i < dialog->Items()->Count(); ++i) {
                TDialogResourceItemControl* want = dialog->Items()->Items(i);
                TDialogResourceItemControl* got = again.Items()->Items(i);
                // A match on style, ID and text moves on to the next control; a mismatch records a
                // failure and carries on, so every wrong control of a form is reported.
                if (got->Style() == want->Style() && got->IDValue() == want->IDValue() && got->Text() == want->Text()) continue;
                ADD_FAILURE() << "control " << want->IDValue() << ": style " << std::hex << got->Style() << " for " << want->Style();
            }
        }
    }
}

} // namespace dialog_script_round_trip_interop_test
