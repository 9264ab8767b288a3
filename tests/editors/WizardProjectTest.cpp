// A project as an IDE wizard lays it out: resource.h with the designer's counters, a second header
// commands.h shared with C sources (a guard, symbols defined from others, a block the resource compiler
// skips), a script with TEXTINCLUDE 1-3 and no LANGUAGE statement, an icon, an extended menu with an ID
// beyond 16 bits and a separator of its own, a classic menu, accelerators with NOINVERT, the wizard's
// About box, strings, version information and a manifest. Saved unedited, the script compiles with
// windres and llvm-rc to what each made of the original, entry by entry and in order, TEXTINCLUDE blocks
// included; saved after each edit of a sequence, to the program's own RES save; the headers change by the
// lines the edit is about.
#include "kinds/ScriptUnits.h"
#include "RCProjectSupport.h"
#include "platform/IconFile.h"
#include "editors/koAtelierManifest.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierSymbolsEditSymbol.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemManifest.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "shell/koListView.h"
#include "views/koResourceViewString.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace rcproject;

namespace {

QByteArray ResourceH()
{
    // The lines come out in this order in the written header. The edit expectations build their
    // "-" and "+" lines with the same Define, so both sides always agree on spacing. The _APS_NEXT
    // counters sit inside APSTUDIO_INVOKED, so a plain compile never sees them. IDC_STATIC is -1
    // for the About box's static controls.
    return Lines({"//{{NO_DEPENDENCIES}}", "// Symbols of the wizard's program.", "//",
                  Define("IDS_APP_TITLE", "103"), Define("IDM_ABOUT", "104"), Define("IDM_EXIT", "105"),
                  Define("IDS_HELLO", "106"), Define("IDS_GOODBYE", "107"), Define("IDI_WIZARD", "111"),
                  Define("IDD_ABOUTBOX", "108"), Define("IDC_WIZARD", "109"),
                  Define("IDR_CLASSIC", "130"), Define("IDC_STATIC", "-1"), "", "// Next default values for new objects", "//",
                  "#ifdef APSTUDIO_INVOKED", "#ifndef APSTUDIO_READONLY_SYMBOLS", Define("_APS_NEXT_RESOURCE_VALUE", "131"),
                  Define("_APS_NEXT_COMMAND_VALUE", "32771"), Define("_APS_NEXT_CONTROL_VALUE", "1000"),
                  Define("_APS_NEXT_SYMED_VALUE", "110"), "#endif", "#endif"});
}

QByteArray CommandsH()
{
    // IDM_OPEN and IDM_SAVE are expressions over IDM_BASE, so their values follow it: 40001 and
    // 40002, then 41001 and 41002 once IDM_BASE becomes 41000. IDM_BIG at 70000 is above 65535, so
    // only the MENUEX entry can carry it. The RC_INVOKED block hides a C prototype from the
    // resource compiler.
    return Lines({"/* Commands the C sources and the resources share. */", "#ifndef COMMANDS_H", "#define COMMANDS_H", "",
                  Define("IDM_BASE", "40000"), Define("IDM_OPEN", "(IDM_BASE + 1)"), Define("IDM_SAVE", "(IDM_BASE + 2)"),
                  Define("IDM_BIG", "70000"), "", "#ifndef RC_INVOKED", "void commands_init(void);", "#endif", "",
                  "#endif /* COMMANDS_H */"});
}

// Every line ends in CRLF and there is no LANGUAGE statement. The unedited-save test compares the
// saved script to this string byte for byte. The TEXTINCLUDE blocks lie inside #ifdef
// APSTUDIO_INVOKED, so they compile only with -DAPSTUDIO_INVOKED. Two accelerator lines carry
// NOINVERT, and both tests count exactly 2. The classic menu uses only IDs that fit 16 bits.
const char* const AppRc = "// Resource script of the wizard's program.\r\n"
                          "//\r\n"
                          "#include \"resource.h\"\r\n"
                          "\r\n"
                          "#define APSTUDIO_READONLY_SYMBOLS\r\n"
                          "#ifndef APSTUDIO_INVOKED\r\n"
                          "#include \"targetver.h\"\r\n"
                          "#endif\r\n"
                          "#define APSTUDIO_HIDDEN_SYMBOLS\r\n"
                          "#include \"windows.h\"\r\n"
                          "#undef APSTUDIO_HIDDEN_SYMBOLS\r\n"
                          "#undef APSTUDIO_READONLY_SYMBOLS\r\n"
                          "\r\n"
                          "#include \"commands.h\"\r\n"
                          "\r\n"
                          "IDI_WIZARD ICON \"app.ico\"\r\n"
                          "\r\n"
                          "IDC_WIZARD MENUEX\r\n"
                          "BEGIN\r\n"
                          "    POPUP \"&File\"\r\n"
                          "    BEGIN\r\n"
                          "        MENUITEM \"&Open\", IDM_OPEN\r\n"
                          "        MENUITEM \"\", 0, MFT_SEPARATOR\r\n"
                          "        MENUITEM \"Big &ID\", IDM_BIG\r\n"
                          "    END\r\n"
                          "    MENUITEM \"E&xit\", IDM_EXIT\r\n"
                          "END\r\n"
                          "\r\n"
                          "IDR_CLASSIC MENU\r\n"
                          "BEGIN\r\n"
                          "    POPUP \"&Help\"\r\n"
                          "    BEGIN\r\n"
                          "        MENUITEM \"&About ...\", IDM_ABOUT\r\n"
                          "        MENUITEM SEPARATOR\r\n"
                          "        MENUITEM \"&Save\", IDM_SAVE\r\n"
                          "    END\r\n"
                          "END\r\n"
                          "\r\n"
                          "IDC_WIZARD ACCELERATORS\r\n"
                          "BEGIN\r\n"
                          "    \"O\", IDM_OPEN, VIRTKEY, CONTROL, NOINVERT\r\n"
                          "    \"S\", IDM_SAVE, VIRTKEY, CONTROL\r\n"
                          "    VK_F1, IDM_ABOUT, VIRTKEY, NOINVERT\r\n"
                          "END\r\n"
                          "\r\n"
                          "IDD_ABOUTBOX DIALOGEX 0, 0, 170, 62\r\n"
                          "STYLE DS_SETFONT | DS_MODALFRAME | DS_FIXEDSYS | WS_POPUP | WS_CAPTION | WS_SYSMENU\r\n"
                          "CAPTION \"About Wizard\"\r\n"
                          "FONT 8, \"MS Shell Dlg\", 0, 0, 0x1\r\n"
                          "BEGIN\r\n"
                          "    ICON            IDI_WIZARD,IDC_STATIC,14,14,21,20\r\n"
                          "    LTEXT           \"Wizard, Version 1.0\",IDC_STATIC,42,14,114,8,SS_NOPREFIX\r\n"
                          "    LTEXT           \"Copyright (c) 2026\",IDC_STATIC,42,26,114,8\r\n"
                          "    DEFPUSHBUTTON   \"OK\",IDOK,113,41,50,14,WS_GROUP\r\n"
                          "END\r\n"
                          "\r\n"
                          "STRINGTABLE\r\n"
                          "BEGIN\r\n"
                          "    IDS_APP_TITLE \"Wizard\"\r\n"
                          "    IDS_HELLO \"Hello\"\r\n"
                          "    IDS_GOODBYE \"Goodbye\"\r\n"
                          "END\r\n"
                          "\r\n"
                          "VS_VERSION_INFO VERSIONINFO\r\n"
                          " FILEVERSION 1,0,0,1\r\n"
                          " PRODUCTVERSION 1,0,0,1\r\n"
                          " FILEFLAGSMASK 0x3fL\r\n"
                          " FILEFLAGS 0x0L\r\n"
                          " FILEOS 0x40004L\r\n"
                          " FILETYPE 0x1L\r\n"
                          " FILESUBTYPE 0x0L\r\n"
                          "BEGIN\r\n"
                          "    BLOCK \"StringFileInfo\"\r\n"
                          "    BEGIN\r\n"
                          "        BLOCK \"040904b0\"\r\n"
                          "        BEGIN\r\n"
                          "            VALUE \"FileDescription\", \"Wizard\"\r\n"
                          "            VALUE \"FileVersion\", \"1.0.0.1\"\r\n"
                          "        END\r\n"
                          "    END\r\n"
                          "    BLOCK \"VarFileInfo\"\r\n"
                          "    BEGIN\r\n"
                          "        VALUE \"Translation\", 0x409, 1200\r\n"
                          "    END\r\n"
                          "END\r\n"
                          "\r\n"
                          "1 24 \"app.manifest\"\r\n"
                          "\r\n"
                          "#ifdef APSTUDIO_INVOKED\r\n"
                          "1 TEXTINCLUDE\r\n"
                          "BEGIN\r\n"
                          "    \"resource.h\\0\"\r\n"
                          "END\r\n"
                          "\r\n"
                          "2 TEXTINCLUDE\r\n"
                          "BEGIN\r\n"
                          "    \"#ifndef APSTUDIO_INVOKED\\r\\n\"\r\n"
                          "    \"#include \"\"targetver.h\"\"\\r\\n\"\r\n"
                          "    \"#endif\\r\\n\"\r\n"
                          "    \"#define APSTUDIO_HIDDEN_SYMBOLS\\r\\n\"\r\n"
                          "    \"#include \"\"windows.h\"\"\\r\\n\"\r\n"
                          "    \"#undef APSTUDIO_HIDDEN_SYMBOLS\\r\\n\"\r\n"
                          "    \"\\0\"\r\n"
                          "END\r\n"
                          "\r\n"
                          "3 TEXTINCLUDE\r\n"
                          "BEGIN\r\n"
                          "    \"\\r\\n\"\r\n"
                          "    \"\\0\"\r\n"
                          "END\r\n"
                          "#endif    // APSTUDIO_INVOKED\r\n";

// It is embedded as type 24, name 1 by the script's last resource line. The manifest edit expects
// DataBytes to equal this text with "Wizard.App" turned into "Wizard.App2", CRLFs and all.
const char* const Manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                             "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
                             "  <assemblyIdentity type=\"win32\" name=\"Wizard.App\" version=\"1.0.0.0\" "
                             "processorArchitecture=\"amd64\"/>\r\n"
                             "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n"
                             "    <security>\r\n"
                             "      <requestedPrivileges>\r\n"
                             "        <requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>\r\n"
                             "      </requestedPrivileges>\r\n"
                             "    </security>\r\n"
                             "  </trustInfo>\r\n"
                             "</assembly>\r\n";

// The C side: every string, menu command and accelerator loaded by the names of the headers.
const char* const MainC = "#include <windows.h>\n"
                          "#include <stdio.h>\n"
                          "#include \"resource.h\"\n"
                          "#include \"commands.h\"\n"
                          "static int fails;\n"
                          "static void check(int ok, const char* what) { if (!ok) { printf(\"FAIL %s\\n\", what); ++fails; } }\n"
                          "static int has(HMENU menu, UINT id) { return menu && GetMenuState(menu, id, MF_BYCOMMAND) != (UINT)-1; }\n"
                          "int main(void) {\n"
                          "    HINSTANCE module = GetModuleHandleW(NULL);\n"
                          "    WCHAR text[64];\n"
                          "    check(LoadStringW(module, IDS_HELLO, text, 64) > 0 && !lstrcmpW(text, L\"Hello\"), \"IDS_HELLO\");\n"
                          "    check(LoadStringW(module, IDS_FAREWELL, text, 64) > 0 && !lstrcmpW(text, L\"Goodbye\"), \"IDS_FAREWELL\");\n"
                          "    HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(IDC_WIZARD));\n"
                          "    check(has(menu, IDM_FILE_OPEN), \"IDM_FILE_OPEN\");\n"
                          "    check(has(menu, IDM_BIG), \"IDM_BIG\");\n"
                          "    check(has(menu, IDM_EXIT), \"IDM_EXIT\");\n"
                          "    HMENU classic = LoadMenuW(module, MAKEINTRESOURCEW(IDR_CLASSIC));\n"
                          "    check(has(classic, IDM_ABOUT), \"IDM_ABOUT\");\n"
                          "    check(has(classic, IDM_SAVE), \"IDM_SAVE\");\n"
                          "    ACCEL keys[8];\n"
                          "    int count = CopyAcceleratorTableW(LoadAcceleratorsW(module, MAKEINTRESOURCEW(IDC_WIZARD)), keys, 8);\n"
                          "    check(count == 3 && keys[0].cmd == IDM_FILE_OPEN && keys[1].cmd == IDM_SAVE && keys[2].cmd == IDM_ABOUT,\n"
                          "          \"accelerators\");\n"
                          "    if (!fails) printf(\"OK\\n\");\n"
                          "    return fails;\n"
                          "}\n";

// This is the Add dialog's entry for the script itself, listed after the headers. Choosing it for
// a name resource.h already defines raises the duplicate question checked in the first edit.
const QString ScriptEntry = QStringLiteral("(Main RC script file)");

// Each test gets a fresh temporary directory holding the project files. Module and Editor live
// across helper calls. Answered carries the scripted answers for the editor's message boxes and
// dialogs.
class WizardProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary directory could not be created, the ASSERT leaves SetUp before anything
        // is written.
        ASSERT_TRUE(Dir.isValid());
        // This is paired with FinalizeScriptUnits in TearDown.
        InitializeScriptUnits();
        ASSERT_TRUE(WriteAll(Path("resource.h"), ResourceH()));
        ASSERT_TRUE(WriteAll(Path("commands.h"), CommandsH()));
        ASSERT_TRUE(WriteAll(Path("app.rc"), AppRc));
        ASSERT_TRUE(WriteAll(Path("app.manifest"), Manifest));
        ASSERT_TRUE(WriteAll(Path("app.ico"), IconFile()));
        // The script includes targetver.h outside APSTUDIO_INVOKED, so every compile needs the
        // file. It pulls winsdkver.h from the compiler's include path.
        ASSERT_TRUE(WriteAll(Path("targetver.h"), "#include <winsdkver.h>\r\n"));
        // windres compiles the original before any save rewrites app.rc, so this keeps the About
        // box bytes as the original made them. If windres gives nothing, SaveAndCompare skips
        // windres, and this value is never compared.
        WindresAbout = Compile(TResourceCompiler::Windres)[AboutKey];
    }
    void TearDown() override
    {
        // The editor goes first because it was given the symbols item bound to Module.get().
        Editor.reset();
        Module.reset();
        FinalizeScriptUnits();
    }
    // Gives an absolute path inside the temporary directory, where every tool also runs.
    QString Path(const char* Name) const { return QDir(Dir.path()).filePath(QString::fromLatin1(Name)); }
    // The program opens the script; the symbols editor shows its symbols, answered as the test says.
    void Open()
    {
        // The old editor is dropped before Module is replaced, so it never refers to a module that
        // is gone. This matters for the second Open in the edit test.
        Editor.reset();
        Module = TCustomResourceModule::LoadFromFile(Path("app.rc"));
        ASSERT_TRUE(Module);
        auto* item = new TSymbolsResourceItem();
        item->SetModule(Module.get());
        Editor = std::make_unique<TFrameAtelierSymbols>();
        // Answers are installed before show, so every box or dialog the editor raises from then on
        // is answered from the queues.
        Answered.Install(*Editor);
        Editor->resize(760, 520);
        Editor->SetResourceItem(item);
        Editor->show();
        // ASSERTs here only leave Open, which is why each caller checks HasFatalFailure
        // afterwards.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
    }
    // Returns the first item of type T in the module's item order, or nullptr when there is none.
    // The script has one string table, one accelerator table and one manifest.
    template <class T>
    T* Find() const
    {
        for (TCustomResourceItem* item : *Module->Items())
            if (auto* found = qobject_cast<T*>(item)) return found;
        return nullptr;
    }
    // Extended true gives the MENUEX entry IDC_WIZARD, and false gives IDR_CLASSIC. The script has
    // one menu of each kind.
    TMenuResourceItem* Menu(bool Extended) const
    {
        for (TCustomResourceItem* item : *Module->Items())
            if (auto* menu = qobject_cast<TMenuResourceItem*>(item); menu && menu->Extended() == Extended) return menu;
        return nullptr;
    }
    // A click on the symbol's row, then on a button of the page.
    void Click(const char* Symbol, const char* Button)
    {
        // FindSymbolRow returns an invalid index when the symbol is not listed, and the ASSERT
        // reports the name.
        const QModelIndex row = Editor->FindSymbolRow(Module->Symbols()->Find(QString::fromLatin1(Symbol)));
        ASSERT_TRUE(row.isValid()) << Symbol;
        // The row is scrolled into view first, so visualRect lies inside the viewport and the
        // click lands on it.
        Editor->ListViewSymbols->scrollTo(row);
        QTest::mouseClick(Editor->ListViewSymbols->viewport(), Qt::LeftButton, {}, Editor->ListViewSymbols->visualRect(row).center());
        // The page's buttons act on the selection, so the selection is checked before the button
        // is pressed.
        ASSERT_TRUE(Editor->ListViewSymbols->selectionModel()->isRowSelected(row.row(), QModelIndex())) << Symbol;
        ClickButton(Button);
    }
    void ClickButton(const char* Name)
    {
        // The button is looked up by object name. A disabled button fails the test instead of
        // letting the click do nothing.
        auto* button = Editor->findChild<QPushButton*>(QString::fromLatin1(Name));
        ASSERT_TRUE(button) << Name;
        ASSERT_TRUE(button->isEnabled()) << Name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // What a compiler makes of the saved script, in its order; llvm-rc, which reads no MENUEX, gets it
    // without that menu. Defines as an IDE gives them (-DAPSTUDIO_INVOKED) go first.
    std::vector<TResRecord> CompileInOrder(TResourceCompiler Compiler, const QStringList& Defines = {})
    {
        // windres reads the saved script as it is.
        if (Compiler == TResourceCompiler::Windres) return rcproject::CompileInOrder(Compiler, Dir.path(), QStringLiteral("app.rc"), Defines);
        QString script = QString::fromLatin1(ReadAll(Path("app.rc")));
        // With the multiline option, ^ matches at each line start. The lazy .*? stops at the first
        // line that is exactly END plus CRLF. The nested ENDs inside the menu are indented, so
        // only the menu's own closing END qualifies. The match runs from "IDC_WIZARD MENUEX" to
        // that END, CRLF included.
        static const QRegularExpression menuEx(QStringLiteral("^\\w+\\s+MENUEX\\b.*?^END\\r\\n"),
                                               QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
        script.remove(menuEx);
        // llvm.rc is written next to app.rc, so its quoted includes and files resolve from the
        // same directory.
        EXPECT_TRUE(WriteAll(Path("llvm.rc"), script.toLatin1()));
        return rcproject::CompileInOrder(Compiler, Dir.path(), QStringLiteral("llvm.rc"), Defines);
    }
    // The records are keyed by entry, so this form loses the compile order.
    TRecords Compile(TResourceCompiler Compiler) { return ToRecords(CompileInOrder(Compiler)); }
    // Saved as a script and as a RES file: what the compilers make of the script is the program's RES.
    void SaveAndCompare()
    {
        Module->SaveToFile(Path("app.rc"));
        // A copy as a RES file; the document stays the script.
        Module->SaveToFile(Path("program.res"));
        // The filename is pointed back at the script, so the next save of the sequence writes
        // app.rc again.
        Module->SetFilename(Path("app.rc"));
        const TRecords program = ReadRecords(Path("program.res"));
        // An empty program RES would make both loops below pass without comparing anything.
        ASSERT_FALSE(program.empty());
        for (const TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            const TRecords compiled = Compile(compiler);
            // An empty result means that compiler produced nothing, so it is skipped.
            if (compiled.empty()) continue;
            for (const auto& [key, data] : program) {
                const auto found = compiled.find(key);
                if (found == compiled.end()) {
                    // Only llvm-rc may miss an entry, and only the MENUEX menu, since that menu is
                    // cut from its input.
                    EXPECT_TRUE(compiler == TResourceCompiler::LlvmRc && key == MenuExKey) << "not compiled: " << key.toStdString();
                    continue;
                }
                // windres reads the wizard's ICON line without its size and its LTEXT with a style
                // without WS_GROUP, the program and llvm-rc as the Windows compiler does: the About box,
                // never edited here, compiles by windres as the original did.
                const QByteArray& expected =
                    compiler == TResourceCompiler::Windres && key == AboutKey ? WindresAbout : data;
                // The bytes are compared as spaced hex, so a failure shows which byte differs.
                EXPECT_EQ(found->second.toHex(' ').toStdString(), expected.toHex(' ').toStdString()) << key.toStdString();
            }
            // This checks the reverse direction: the compiler made nothing that the program's RES
            // lacks.
            for (const auto& [key, data] : compiled) EXPECT_TRUE(program.count(key)) << "not in the program's RES: " << key.toStdString();
        }
    }

    // The directory and every file written into it are removed when the fixture is destroyed.
    QTemporaryDir Dir;
    std::unique_ptr<TCustomResourceModule> Module;
    std::unique_ptr<TFrameAtelierSymbols> Editor;
    TEditorAnswers Answered;
    // Each box is recorded as "title|text", in the order shown.
    QStringList& Boxes = Answered.Boxes;
    // These are the buttons queued for the next message boxes, taken in order.
    QList<QMessageBox::StandardButton>& Answers = Answered.Answers;
    // Each entry fills one dialog. Rename is given only a name, and Edit is given an empty name
    // and file with the new value.
    QList<QStringList>& Dialogs = Answered.Dialogs; // name, value, file
    // These are the file choices the Add dialog listed, in its order.
    const QStringList& Offered = Answered.Offered;
    // Type 4 is a menu; 109 is IDC_WIZARD and 0409 is the language.
    const QString MenuExKey = QStringLiteral("#4/#109/0409");
    // Type 5 is a dialog; 108 is IDD_ABOUTBOX.
    const QString AboutKey = QStringLiteral("#5/#108/0409");
    QByteArray WindresAbout; // what windres made of the original About box
};

} // namespace

// Nothing edited: both compilers make of the saved script what they made of the original, entry by entry
// and in order, with and without the designer's definition (which compiles the TEXTINCLUDE blocks); the
// program's own RES is what windres makes, in its order. Every name is bound, the 32-bit one too, and no
// header is touched.
TEST_F(WizardProject, UneditedSaveCompilesToTheSameBytesInterop)
{
    // The test is skipped without windres. The same macro provides the windres path that the edit
    // test later runs.
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const QStringList designer{QStringLiteral("-DAPSTUDIO_INVOKED")};
    std::map<std::pair<TResourceCompiler, bool>, std::vector<TResRecord>> original;
    // All four compiles of the original happen before Open and the save, because the save rewrites
    // app.rc.
    for (const TResourceCompiler compiler : ResourceCompilers)
        for (const bool invoked : {false, true}) original[{compiler, invoked}] = CompileInOrder(compiler, invoked ? designer : QStringList());
    // The MENUEX entry under 0409 in the plain windres compile shows the language given to a
    // script without LANGUAGE.
    ASSERT_TRUE(ToRecords(original[{TResourceCompiler::Windres, false}]).count(MenuExKey)) << "no LANGUAGE: the compilers' own language";
    // A TEXTINCLUDE entry appears only when the designer's define is passed.
    ASSERT_TRUE(ToRecords(original[{TResourceCompiler::Windres, true}]).count(QStringLiteral("TEXTINCLUDE/#2/0409")));
    Open();
    // This catches the ASSERTs that only returned from Open.
    ASSERT_FALSE(HasFatalFailure());
    QStringList bound;
    // The walk yields the popup before its children. That gives "0" for the File popup and "0" for
    // the separator, around the three bound names, IDM_BIG's 32-bit value included.
    VisitItems(Menu(true)->Items(), [&](TResourceMenuItem* item) {
        bound << item->ID()->ID();
        return true;
    });
    EXPECT_EQ(bound, QStringList({"0", "IDM_OPEN", "0", "IDM_BIG", "IDM_EXIT"}));
    // The compiler's note of the statements the About box's controls were read from is read and dropped:
    // it is no resource of the script, to be listed or saved.
    EXPECT_FALSE(Module->Find(TResourceIdent(QStringLiteral("HWB")), TResourceIdent::FromOrdinal(203)));
    // The entry with ordinal 202 stays in the module.
    EXPECT_TRUE(Module->Find(TResourceIdent(QStringLiteral("HWB")), TResourceIdent::FromOrdinal(202)));

    SaveAndCompare();
    const std::vector<TResRecord> program = ReadResRecords(ReadAll(Path("program.res")));
    for (const TResRecord& record : program)
        EXPECT_TRUE(record.Key().endsWith("/0409")) << record.Key().toStdString() << ": the language the compilers give a script without LANGUAGE";
    for (const auto& [compiled, records] : original) {
        SCOPED_TRACE(ResourceCompilerName(compiled.first) + std::string(compiled.second ? " -DAPSTUDIO_INVOKED" : ""));
        // Each recompile is made with the same defines as its original, so the TEXTINCLUDE entries
        // are compared too.
        EXPECT_EQ(Entries(CompileInOrder(compiled.first, compiled.second ? designer : QStringList())), Entries(records));
    }
    // AboutKey is given to Entries on both sides alike, so any special handling of the About box
    // applies to each.
    EXPECT_EQ(Entries(program, AboutKey), Entries(original[{TResourceCompiler::Windres, false}], AboutKey));
    EXPECT_EQ(ReadAll(Path("resource.h")), ResourceH());
    EXPECT_EQ(ReadAll(Path("commands.h")), CommandsH());
    const QString script = QString::fromLatin1(ReadAll(Path("app.rc")));
    // The comparison goes through std::string, so a failure prints both scripts.
    EXPECT_EQ(script.toStdString(), AppRc) << "an unedited script is kept as it was read";
    // Both NOINVERT flags survive an unedited round trip.
    EXPECT_EQ(script.count("NOINVERT"), 2) << script.toStdString();
}

// Each edit of a working hour, one after the other, saved each time: the script compiles with both
// compilers to the program's RES, each header changes by the lines of the edit, and at the end a C
// program built from the headers finds every string, command and accelerator.
TEST_F(WizardProject, EditSequenceKeepsScriptHeadersAndResourcesInStepInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    Open();
    ASSERT_FALSE(HasFatalFailure());
    // Do performs the edit with answers queued by itself. ResourceH and CommandsH hold
    // ChangedLines' expected output, with "-" for a removed line and "+" for an added one.
    struct TEdit {
        const char* What;
        std::function<void()> Do;
        QStringList ResourceH, CommandsH; // the lines the save changes
    };
    // The edits run in this order, and each starts from the previous save. MainC relies on the
    // renames made here: IDM_FILE_OPEN and IDS_FAREWELL.
    const TEdit edits[] = {
        {"Add of a name resource.h defines, into the script: its value changes where it is defined",
         [&] {
             // IDS_HELLO goes to the script with value 150 while resource.h defines it as 106. Yes
             // accepts the new value in resource.h, and the loop checks that the script gets no
             // #define of its own.
             Dialogs << QStringList{"IDS_HELLO", "150", ScriptEntry};
             Answers << QMessageBox::Yes;
             // Add needs no selected row, so the button is clicked directly.
             ClickButton("ButtonAdd");
             EXPECT_EQ(Offered.join(','), QStringList({"resource.h", "commands.h", ScriptEntry}).join(',')) << "every header the project writes";
             EXPECT_EQ(Boxes.join('\n'), "Duplicate symbol name|A symbol with the specified name has already been defined in "
                                          "the file resource.h.\rA name has one definition: do you wish to give it the new "
                                          "value there?");
         },
         {"-" + Define("IDS_HELLO", "106"), "+" + Define("IDS_HELLO", "150")},
         {}},
        {"Add into the second header",
         [&] {
             // IDM_NEW is put in commands.h, so only that header gains a line.
             Dialogs << QStringList{"IDM_NEW", "40010", "commands.h"};
             ClickButton("ButtonAdd");
             EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
             TResourceSymbol* added = Module->Symbols()->Find("IDM_NEW");
             ASSERT_TRUE(added);
             EXPECT_EQ(added->Filename(), "commands.h");
         },
         {},
         {"+" + Define("IDM_NEW", "40010")}},
        {"Rename on the Identifiers page: a taken name refused, then the menu and the accelerator follow",
         [&] {
             // The first rename asks for IDM_BIG, a name commands.h already defines. Cancel
             // answers whatever question follows the refusal.
             Dialogs << QStringList{"IDM_BIG"};
             Answers << QMessageBox::Cancel;
             Click("IDM_SAVE", "ButtonRename");
             EXPECT_EQ(Boxes.join('\n'), "Rename resource symbol|A symbol named IDM_BIG is already defined in commands.h");
             // Boxes is cleared, so the check after the second rename sees only boxes of its own.
             Boxes.clear();
             Dialogs << QStringList{"IDM_FILE_OPEN"};
             Click("IDM_OPEN", "ButtonRename");
             EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
             // The first accelerator row is the "O" entry, so the rename reaches the accelerator
             // table as well as the symbol.
             EXPECT_EQ(Find<TAcceleratorResourceItem>()->Accelerators()->Items(0)->Command()->ID(), "IDM_FILE_OPEN");
         },
         {},
         {"-" + Define("IDM_OPEN", "(IDM_BASE + 1)"), "+" + Define("IDM_FILE_OPEN", "(IDM_BASE + 1)")}},
        {"Rename in the strings editor's ID column: the definition changes, no second one",
         [&] {
             // This strings editor lives on the stack of the lambda and is destroyed when the edit
             // ends, before the save.
             TFrameAtelierStrings strings;
             strings.resize(600, 300);
             strings.SetResourceItem(Find<TStringListResourceItem>());
             strings.show();
             int row = 0;
             while (row < int(strings.Items().size()) && strings.Items()[size_t(row)]->ID()->Identifier() != "IDS_GOODBYE") ++row;
             ASSERT_LT(row, int(strings.Items().size()));
             // Column 0 is the ID column. Its editor is a combo box whose line edit takes the new
             // name.
             ASSERT_TRUE(strings.ListViewStrings->EditColumn(row, 0));
             auto* combo = qobject_cast<QComboBox*>(strings.ListViewStrings->Editor()->GetControl());
             ASSERT_TRUE(combo && combo->lineEdit());
             QLineEdit* edit = combo->lineEdit();
             // selectAll lets the typed name replace the old one, and Return commits it.
             edit->selectAll();
             QTest::keyClicks(edit, QStringLiteral("IDS_FAREWELL"));
             QTest::keyClick(edit, Qt::Key_Return);
             // The old name must be gone, so the header shows one renamed line instead of a second
             // definition.
             EXPECT_FALSE(Module->Symbols()->Find("IDS_GOODBYE"));
         },
         {"-" + Define("IDS_GOODBYE", "107"), "+" + Define("IDS_FAREWELL", "107")},
         {}},
        {"New value of the extended menu's 32-bit ID",
         [&] {
             // IDM_BIG stays above 16 bits, so only commands.h's value line changes and the MENUEX
             // item keeps a 32-bit ID.
             Dialogs << QStringList{QString(), "70002", QString()};
             Click("IDM_BIG", "ButtonEdit");
         },
         {},
         {"-" + Define("IDM_BIG", "70000"), "+" + Define("IDM_BIG", "70002")}},
        {"A header value that only moves bound values: the classic menu stays classic",
         [&] {
             // IDM_BASE 41000 moves IDM_FILE_OPEN to 41001 and IDM_SAVE to 41002. Both still fit
             // 16 bits, so IDR_CLASSIC must stay a MENU; the loop and the final read both check
             // this.
             Dialogs << QStringList{QString(), "41000", QString()};
             Click("IDM_BASE", "ButtonEdit");
             EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
         },
         {},
         {"-" + Define("IDM_BASE", "40000"), "+" + Define("IDM_BASE", "41000")}},
        {"Removal of a symbol a string uses: the question names the string table",
         [&] {
             // Yes is queued for the confirmation. Removing the name takes its line out of
             // resource.h.
             Answers << QMessageBox::Yes;
             Click("IDS_APP_TITLE", "ButtonRemove");
             ASSERT_EQ(Boxes.size(), 1);
             EXPECT_TRUE(Boxes[0].startsWith("Confirm|")) << Boxes[0].toStdString();
             EXPECT_TRUE(Boxes[0].contains("names:\rIDS_APP_TITLE is used by String table")) << Boxes[0].toStdString();
         },
         {"-" + Define("IDS_APP_TITLE", "103")},
         {}},
        {"An accelerator edited: the entries read with NOINVERT keep it",
         [&] {
             // Items(1) is the "S" entry, which has no NOINVERT. Adding Shift to it must leave the
             // count of NOINVERT at 2: none added there, none lost elsewhere.
             TAcceleratorItem* save = Find<TAcceleratorResourceItem>()->Accelerators()->Items(1);
             save->SetShortcut(uint16_t(atVirtualKey | atCtrl | atShift | 'S'));
         },
         {},
         {}},
        {"The manifest's first edit on a page writes only the change",
         [&] {
             auto* manifest = Find<TManifestResourceItem>();
             TFrameAtelierManifest editor;
             editor.resize(560, 420);
             editor.SetResourceItem(manifest);
             editor.show();
             // Focus and End put the typed "2" after the last character of the name field.
             editor.EditName->setFocus();
             QTest::keyClick(editor.EditName, Qt::Key_End);
             QTest::keyClicks(editor.EditName, QStringLiteral("2"));
             // The data must equal the original text with only the name changed, so the rest of
             // the manifest is kept as read.
             EXPECT_EQ(QString::fromUtf8(manifest->DataBytes()).toStdString(),
                       QString::fromLatin1(Manifest).replace("Wizard.App", "Wizard.App2").toStdString());
         },
         {},
         {}},
    };
    for (const TEdit& edit : edits) {
        SCOPED_TRACE(edit.What);
        // The headers are read before the edit, so ChangedLines shows only this step's change.
        const QByteArray resourceH = ReadAll(Path("resource.h")), commandsH = ReadAll(Path("commands.h"));
        // Each step's expectations on Boxes see only its own boxes.
        Boxes.clear();
        edit.Do();
        // An ASSERT inside Do only leaves the lambda, so it is caught here before saving.
        ASSERT_FALSE(HasFatalFailure());
        SaveAndCompare();
        EXPECT_EQ(ChangedLines(resourceH, ReadAll(Path("resource.h"))).join('\n'), edit.ResourceH.join('\n'));
        EXPECT_EQ(ChangedLines(commandsH, ReadAll(Path("commands.h"))).join('\n'), edit.CommandsH.join('\n'));
        const QString script = QString::fromLatin1(ReadAll(Path("app.rc")));
        // A name keeps its one definition in its header, so the script never gains an IDS_
        // #define.
        EXPECT_FALSE(script.contains(QRegularExpression(QStringLiteral("^#define IDS_"), QRegularExpression::MultilineOption)))
            << "one definition per name";
        // The classic menu must stay MENU through every edit.
        EXPECT_TRUE(script.contains("IDR_CLASSIC MENU\r\n")) << script.toStdString();
        EXPECT_EQ(script.count("NOINVERT"), 2) << script.toStdString();
    }
    // The program reads back what it wrote.
    Open();
    ASSERT_FALSE(HasFatalFailure());
    // A MENU resource starts with a zero version and a zero header offset, while a MENUEX starts
    // with version 1.
    EXPECT_EQ(Menu(false)->DataBytes().left(4).toHex().toStdString(), "00000000") << "still a classic menu";
    EXPECT_TRUE(Module->Symbols()->Find("IDS_FAREWELL"));
    // The MENUEX item is IDM_BIG's only reference.
    EXPECT_EQ(Module->Symbols()->Find("IDM_BIG")->References()->Count(), 1);

    // A C program built from the headers and the compiled script finds every resource by its name.
    const QString gcc = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc"));
    const QString wine = FindPeerTool(QStringLiteral("wine64"), {QStringLiteral("/usr/lib/wine")});
    // Without a cross compiler or wine, the test ends here, having checked the script and headers
    // only.
    if (gcc.isEmpty() || wine.isEmpty()) return;
    ASSERT_TRUE(WriteAll(Path("main.c"), MainC));
    // windres compiles the final app.rc into a COFF object, using the include directory for the
    // MinGW headers.
    const TPeerToolResult object = RunPeerTool(
        windres, {QStringLiteral("--include-dir=") + QString::fromLatin1(MingwIncludeDir), QStringLiteral("-i"), Path("app.rc"),
                  QStringLiteral("-O"), QStringLiteral("coff"), QStringLiteral("-o"), Path("app.o")},
        60000, Dir.path());
    ASSERT_TRUE(object.Ok()) << object.Describe().toStdString();
    // main.c is linked with that object, so every name it uses comes from the edited headers.
    const TPeerToolResult build =
        RunPeerTool(gcc, {Path("main.c"), Path("app.o"), QStringLiteral("-o"), Path("main.exe")}, 120000, Dir.path());
    ASSERT_TRUE(build.Ok()) << build.Describe().toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // WINEDEBUG=-all silences wine's debug output.
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // The empty override turns off mscoree and mshtml, so wine does not try to set them up for
    // this run.
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    const TPeerToolResult run = RunPeerTool(wine, {Path("main.exe")}, 180000, Dir.path(), environment);
    // main.c prints OK only when no check failed, and it returns the failure count as its exit
    // code.
    EXPECT_TRUE(run.Ok() && run.Out.contains("OK")) << run.Describe().toStdString() << run.Out.toStdString();
}
