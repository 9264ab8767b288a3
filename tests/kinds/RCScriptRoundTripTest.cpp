// A project as a resource designer leaves it (resource.h with its next-value counters, a script with its
// TEXTINCLUDE sections, a .rc2 file kept out of the designer's sight, an icon file) opens through our
// compiler, saves as a script and opens again with the same resources, symbols, bindings and files.
#include "kinds/koIconEncoder.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemDesignInfo.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/koResourceItemFont.h"
#include "kinds/koResourceItemHWB.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemImage.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemPNG.h"
#include "kinds/koResourceItemRcData.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "kinds/rcwriter/koResourceModuleRCAcceleratorWriter.h"
#include "kinds/rcwriter/koResourceModuleRCDesignInfoWriter.h"
#include "kinds/rcwriter/koResourceModuleRCDialogWriter.h"
#include "kinds/rcwriter/koResourceModuleRCMenuWriter.h"
#include "kinds/rcwriter/koResourceModuleRCStringTableWriter.h"
#include "kinds/rcwriter/koResourceModuleRCVersionInfoWriter.h"
#include "model/LogCapture.h"
#include "model/koResourceItemSymbols.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/ByteBuilder.h"
#include "platform/IconFile.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace rc_script_round_trip_test {

using TUnit = void (*)();
// The fixture calls every first function top to bottom in SetUp and every second function bottom
// to top in TearDown, so this table's order is the order of initialization and its reverse the
// order of finalization.
const std::pair<TUnit, TUnit> Units[] = {
    {koResourcesKinds_Initialize, koResourcesKinds_Finalize},
    {koResourceItemSymbols_Initialize, koResourceItemSymbols_Finalize},
    {koResourceItemImage_Initialize, koResourceItemImage_Finalize},
    {koResourceItemBitmap_Initialize, koResourceItemBitmap_Finalize},
    {koIconEncoder_Initialize, koIconEncoder_Finalize},
    {koResourceItemIconCursor_Initialize, koResourceItemIconCursor_Finalize},
    {koResourceItemPNG_Initialize, koResourceItemPNG_Finalize},
    {koResourceItemDialog_Initialize, koResourceItemDialog_Finalize},
    {koResourceItemDialogControls_Initialize, koResourceItemDialogControls_Finalize},
    {koResourceItemMenu_Initialize, koResourceItemMenu_Finalize},
    {koResourceItemAccelerator_Initialize, koResourceItemAccelerator_Finalize},
    {koResourceItemVersionInfo_Initialize, koResourceItemVersionInfo_Finalize},
    {koResourceItemRcData_Initialize, koResourceItemRcData_Finalize},
    {koResourceItemString_Initialize, koResourceItemString_Finalize},
    {koResourceItemDesignInfo_Initialize, koResourceItemDesignInfo_Finalize},
    {koResourceItemFont_Initialize, koResourceItemFont_Finalize},
    {koResourceItemHWB_Initialize, koResourceItemHWB_Finalize},
    {koResourceModuleRes_Initialize, koResourceModuleRes_Finalize},
    {koResourceModuleRC_Initialize, koResourceModuleRC_Finalize},
    {koResourceModuleRCDialogWriter_Initialize, koResourceModuleRCDialogWriter_Finalize},
    {koResourceModuleRCMenuWriter_Initialize, koResourceModuleRCMenuWriter_Finalize},
    {koResourceModuleRCAcceleratorWriter_Initialize, koResourceModuleRCAcceleratorWriter_Finalize},
    {koResourceModuleRCVersionInfoWriter_Initialize, koResourceModuleRCVersionInfoWriter_Finalize},
    {koResourceModuleRCStringTableWriter_Initialize, koResourceModuleRCStringTableWriter_Finalize},
    {koResourceModuleRCDesignInfoWriter_Initialize, koResourceModuleRCDesignInfoWriter_Finalize},
};

// The header a designer writes: symbol defines, then the next-value counters inside
// APSTUDIO_INVOKED and not APSTUDIO_READONLY_SYMBOLS; after the save every define listed in the
// test must appear exactly once and the first line must stay //{{NO_DEPENDENCIES}}.
const char* const ResourceH =
    "//{{NO_DEPENDENCIES}}\r\n"
    "// Generated include file.\r\n"
    "// Used by app.rc\r\n"
    "//\r\n"
    "#define IDI_APP                         101\r\n"
    "#define IDD_ABOUT                       102\r\n"
    "#define IDR_MAINMENU                    103\r\n"
    "#define IDC_NAME                        1000\r\n"
    "#define IDS_HELLO                       2000\r\n"
    "#define IDS_BYE                         2001\r\n"
    "#define ID_FILE_EXIT                    40001\r\n"
    "\r\n"
    "// Next default values for new objects\r\n"
    "//\r\n"
    "#ifdef APSTUDIO_INVOKED\r\n"
    "#ifndef APSTUDIO_READONLY_SYMBOLS\r\n"
    "#define _APS_NEXT_RESOURCE_VALUE        104\r\n"
    "#define _APS_NEXT_COMMAND_VALUE         40002\r\n"
    "#define _APS_NEXT_CONTROL_VALUE         1001\r\n"
    "#define _APS_NEXT_SYMED_VALUE           101\r\n"
    "#endif\r\n"
    "#endif\r\n";

// afxres.h is included between define and undef of APSTUDIO_READONLY_SYMBOLS, the three
// TEXTINCLUDE blocks sit inside APSTUDIO_INVOKED, and app.rc2 is included only when
// APSTUDIO_INVOKED is not defined; the LANGUAGE statement before all resources gives every key the
// language 0409.
const char* const AppRc =
    "// Script of the test project.\r\n"
    "//\r\n"
    "#include \"resource.h\"\r\n"
    "\r\n"
    "#define APSTUDIO_READONLY_SYMBOLS\r\n"
    "#include \"afxres.h\"\r\n"
    "#undef APSTUDIO_READONLY_SYMBOLS\r\n"
    "\r\n"
    "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
    "\r\n"
    "#ifdef APSTUDIO_INVOKED\r\n"
    "1 TEXTINCLUDE\r\n"
    "BEGIN\r\n"
    "    \"resource.h\\0\"\r\n"
    "END\r\n"
    "\r\n"
    "2 TEXTINCLUDE\r\n"
    "BEGIN\r\n"
    "    \"#include \"\"afxres.h\"\"\\r\\n\"\r\n"
    "    \"\\0\"\r\n"
    "END\r\n"
    "\r\n"
    "3 TEXTINCLUDE\r\n"
    "BEGIN\r\n"
    "    \"#include \"\"app.rc2\"\"\\r\\n\"\r\n"
    "    \"\\0\"\r\n"
    "END\r\n"
    "#endif    // APSTUDIO_INVOKED\r\n"
    "\r\n"
    "IDI_APP                 ICON                    \"app.ico\"\r\n"
    "\r\n"
    "IDD_ABOUT DIALOGEX 0, 0, 170, 62\r\n"
    "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\r\n"
    "CAPTION \"About\"\r\n"
    "FONT 8, \"MS Shell Dlg\", 0, 0, 0x1\r\n"
    "BEGIN\r\n"
    "    LTEXT           \"Name:\",IDC_STATIC,14,14,40,8\r\n"
    "    EDITTEXT        IDC_NAME,60,12,100,14,ES_AUTOHSCROLL\r\n"
    "    DEFPUSHBUTTON   \"OK\",IDOK,113,41,50,14,WS_GROUP\r\n"
    "END\r\n"
    "\r\n"
    "IDR_MAINMENU MENU\r\n"
    "BEGIN\r\n"
    "    POPUP \"&File\"\r\n"
    "    BEGIN\r\n"
    "        MENUITEM \"E&xit\",                       ID_FILE_EXIT\r\n"
    "    END\r\n"
    "END\r\n"
    "\r\n"
    "STRINGTABLE\r\n"
    "BEGIN\r\n"
    "    IDS_HELLO               \"Hello\"\r\n"
    "    IDS_BYE                 \"Bye\"\r\n"
    "END\r\n"
    "\r\n"
    "VS_VERSION_INFO VERSIONINFO\r\n"
    " FILEVERSION 1,0,0,1\r\n"
    " PRODUCTVERSION 1,0,0,1\r\n"
    " FILEFLAGSMASK 0x3fL\r\n"
    " FILEOS 0x40004L\r\n"
    " FILETYPE 0x1L\r\n"
    " FILESUBTYPE 0x0L\r\n"
    "BEGIN\r\n"
    "    BLOCK \"StringFileInfo\"\r\n"
    "    BEGIN\r\n"
    "        BLOCK \"040904b0\"\r\n"
    "        BEGIN\r\n"
    "            VALUE \"FileDescription\", \"Test\"\r\n"
    "            VALUE \"FileVersion\", \"1.0.0.1\"\r\n"
    "        END\r\n"
    "    END\r\n"
    "    BLOCK \"VarFileInfo\"\r\n"
    "    BEGIN\r\n"
    "        VALUE \"Translation\", 0x409, 1200\r\n"
    "    END\r\n"
    "END\r\n"
    "\r\n"
    "#ifndef APSTUDIO_INVOKED\r\n"
    "#include \"app.rc2\"\r\n"
    "#endif    // not APSTUDIO_INVOKED\r\n";

// IDR_EXTRA has no define anywhere, so the resource keeps the string name seen in the key "#10
// IDR_EXTRA 0409".
const char* const AppRc2 =
    "// Resources the designer does not edit.\r\n"
    "IDR_EXTRA RCDATA { \"extra\" }\r\n";

// What a module holds, in comparable form.
struct TModuleFacts {
    // Data comes from each item's SaveToStream, so two loads compare byte for byte.
    std::map<QString, QByteArray> Resources; // "type name language" -> data
    std::map<QString, QString> Bindings;     // "type name language" -> symbol
    // Lists keep the order of the dialog's controls or the table's strings, so a reordering fails
    // the comparison.
    std::map<QString, QStringList> Children; // "type name language" -> the IDs of controls or strings
    // Only symbols whose source file is neither read-only nor hidden count; a symbol with no
    // source file is left out too.
    std::map<QString, QString> Symbols;      // own symbols (not read-only files): name -> value
    // One line per file: lowercased name and flags, indented two spaces per level of inclusion.
    QStringList Files;                       // the file tree, with flags
};

// Type, name and language joined by spaces, the language as four lowercase hex digits: the dialog
// 102 in language 0x409 gives "#5 #102 0409", as the assertions below spell it.
QString Key(TCustomResourceItem* Item)
{
    return QStringLiteral("%1 %2 %3")
        .arg(ResourceIdentToString(Item->ResourceType()), ResourceIdentToString(Item->Name()))
        .arg(Item->Language(), 4, 16, QLatin1Char('0'));
}

// Depth first, each file before the files it includes; flags follow in a fixed order (ro, hidden,
// primary, then nodeps when dependencies are not checked), e.g. "resource.h primary nodeps"; names
// are lowercased so their case does not count.
void ListFiles(TResourceSymbolFile* File, const QString& Indent, QStringList& Out)
{
    for (int i = 0; i < File->Files()->Count(); ++i) {
        TResourceSymbolFile* file = File->Files()->Items(i);
        Out << Indent + file->Filename().toLower() + (file->ReadOnly() ? " ro" : "") + (file->Hidden() ? " hidden" : "") +
                   (file->Primary() ? " primary" : "") + (file->CheckDependencies() ? "" : " nodeps");
        ListFiles(file, Indent + "  ", Out);
    }
}

// Internal items and HWB items are left out of the comparison, and both loads pass through here
// alike, so before and after are built the same way.
TModuleFacts Facts(TCustomResourceModule* Module)
{
    TModuleFacts facts;
    for (TCustomResourceItem* item : *Module->Items()) {
        if (item->Internal() || qobject_cast<TCustomHWBResourceItem*>(item)) continue;
        TMemoryStream data;
        item->SaveToStream(data);
        facts.Resources[Key(item)] = data.ToByteArray();
        // Only items whose local ID is bound to a symbol get an entry; items named by bare number
        // have none.
        if (item->LocalID()->Symbol()) facts.Bindings[Key(item)] = item->LocalID()->Symbol()->Symbol();
        if (auto* dialog = qobject_cast<TDialogResourceItem*>(item))
            for (int i = 0; i < dialog->Items()->Count(); ++i) facts.Children[Key(item)] << dialog->Items()->Items(i)->ID()->ID();
        if (auto* table = qobject_cast<TStringListResourceItem*>(item))
            for (int i = 0; i < table->Strings()->Count(); ++i) facts.Children[Key(item)] << table->Strings()->Items(i)->ID()->ID();
    }
    TResourceSymbols* symbols = Module->Symbols();
    for (int i = 0; i < symbols->Count(); ++i) {
        TResourceSymbol* symbol = symbols->Items(i);
        if (symbol->SourceFile() && !symbol->SourceFile()->ReadOnly() && !symbol->SourceFile()->Hidden())
            facts.Symbols[symbol->Symbol()] = symbol->ValueText();
    }
    // The module's own symbol file is the root and is not listed, only the files under it.
    ListFiles(Module->SymbolFile(), QString(), facts.Files);
    return facts;
}

class RCScriptRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& unit : Units) unit.first();
    }
    void TearDown() override
    {
        for (auto it = std::rbegin(Units); it != std::rend(Units); ++it) it->second();
    }
};

// Writes the four project files, opens the script, checks what it holds, saves into another
// folder, opens the saved script and compares the two sets of facts.
TEST_F(RCScriptRoundTrip, DesignerProjectOpensSavesAndOpensTheSame)
{
    QTemporaryDir project, saved;
    ASSERT_TRUE(project.isValid() && saved.isValid());
    const QDir dir(project.path());
    WriteFile(dir.filePath("resource.h"), ResourceH);
    WriteFile(dir.filePath("app.rc"), AppRc);
    WriteFile(dir.filePath("app.rc2"), AppRc2);
    WriteFile(dir.filePath("app.ico"), IconFile());

    // The captured log messages are printed with any failed assertion below.
    TLogCapture log;
    std::unique_ptr<TCustomResourceModule> first = TCustomResourceModule::LoadFromFile(dir.filePath("app.rc"));
    ASSERT_TRUE(first) << log.Messages().join('\n').toStdString();
    // A script as the designer leaves it must open without needing a fix.
    EXPECT_FALSE(first->NeedFix()) << log.Messages().join('\n').toStdString();
    const TModuleFacts before = Facts(first.get());

    // What the designer sees.
    auto has = [&](const QString& key) { return before.Resources.count(key) == 1; };
    // Types by number: 5 dialog, 4 menu, 16 version information, named 1 by VS_VERSION_INFO.
    EXPECT_TRUE(has("#5 #102 0409")) << "dialog";
    EXPECT_TRUE(has("#4 #103 0409")) << "menu";
    EXPECT_TRUE(has("#16 #1 0409")) << "version";
    // The .rc2's resource, which builds alone compile, is shown too, as a build compiles it.
    EXPECT_TRUE(has("#10 IDR_EXTRA 0409")) << "the .rc2's RCDATA";
    EXPECT_EQ(before.Bindings.at("#5 #102 0409"), "IDD_ABOUT");
    EXPECT_EQ(before.Bindings.at("#4 #103 0409"), "IDR_MAINMENU");
    EXPECT_EQ(before.Symbols.at("IDC_NAME"), "1000");
    // resource.h is neither read-only nor hidden, so its counters count as the module's own
    // symbols.
    EXPECT_EQ(before.Symbols.at("_APS_NEXT_RESOURCE_VALUE"), "104");
    ASSERT_FALSE(before.Files.isEmpty());
    // With no indent, so resource.h is listed directly under the module's root file.
    EXPECT_TRUE(before.Files.contains("resource.h primary nodeps")) << before.Files.join('|').toStdString();
    // The dialog's controls and the menu's commands are bound to their symbols.
    auto* dialog = qobject_cast<TDialogResourceItem*>(first->Find(TResourceIdent::FromOrdinal(RT_DIALOG),
                                                                  TResourceIdent::FromOrdinal(102)));
    ASSERT_NE(dialog, nullptr);
    // IDC_STATIC and IDOK have no define in resource.h, yet the controls keep them, in script
    // order.
    EXPECT_EQ(before.Children.at(Key(dialog)), (QStringList{"IDC_STATIC", "IDC_NAME", "IDOK"}));
    // So are the strings.
    bool strings = false;
    // A string table's name comes from its block, not from the script, so it is found by its type;
    // 2000 and 2001 both divide by 16 to 125 and land in one block.
    for (const auto& [key, ids] : before.Children)
        if (key.startsWith("#6 ")) {
            strings = true;
            EXPECT_EQ(ids, (QStringList{"IDS_HELLO", "IDS_BYE"}));
        }
    EXPECT_TRUE(strings);
    // The icon keeps the name of its file.
    bool iconFile = false;
    for (TCustomResourceItem* item : *first->Items())
        iconFile |= item->Filename().endsWith(QLatin1String("app.ico"), Qt::CaseInsensitive);
    EXPECT_TRUE(iconFile);

    // The save goes to an empty folder, so the reload reads only what the save wrote.
    const QString savedScript = QDir(saved.path()).filePath("app.rc");
    first->SaveToFile(savedScript);
    QFile header(QDir(saved.path()).filePath("resource.h"));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    const QString headerText = QString::fromLatin1(header.readAll());
    for (const QString name : {"IDD_ABOUT", "IDC_NAME", "_APS_NEXT_RESOURCE_VALUE", "IDS_HELLO"}) {
        // \b ends the name at a word boundary, so a longer name such as IDD_ABOUTBOX would not
        // count for IDD_ABOUT; exactly one define means none dropped and none repeated.
        const int defines = int(headerText.count(QRegularExpression("#define\\s+" + name + "\\b")));
        EXPECT_EQ(defines, 1) << name.toStdString() << "\n" << headerText.toStdString();
    }
    EXPECT_TRUE(headerText.startsWith("//{{NO_DEPENDENCIES}}")) << headerText.toStdString();
    // It stays the .rc2's: the script gets no statement of it.
    QFile script(savedScript);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    // The saved script must hold no statement for the .rc2's resource.
    EXPECT_FALSE(script.readAll().contains("IDR_EXTRA"));

    std::unique_ptr<TCustomResourceModule> second = TCustomResourceModule::LoadFromFile(savedScript);
    ASSERT_TRUE(second) << log.Messages().join('\n').toStdString();
    const TModuleFacts after = Facts(second.get());
    // The same resources with the same data; the include information is written anew on every save.
    QStringList keysBefore, keysAfter;
    for (const auto& [key, data] : before.Resources) keysBefore << key;
    for (const auto& [key, data] : after.Resources) keysAfter << key;
    // std::map keeps its keys sorted, so the lists compare the same set of resources whatever
    // order each load used.
    EXPECT_EQ(keysAfter, keysBefore);
    for (const auto& [key, data] : before.Resources) {
        // TEXTINCLUDE data is skipped because every save writes it anew; a key missing after the
        // save already failed the key check above.
        if (!key.startsWith("TEXTINCLUDE") && after.Resources.count(key)) {
            // Hex strings make a failure show the differing bytes readably.
            EXPECT_EQ(after.Resources.at(key).toHex().toStdString(), data.toHex().toStdString()) << key.toStdString();
        }
    }
    EXPECT_EQ(after.Bindings, before.Bindings);
    EXPECT_EQ(after.Children, before.Children);
    EXPECT_EQ(after.Symbols, before.Symbols);
    // Joined into one string so a mismatch prints the whole tree of both sides.
    EXPECT_EQ(after.Files.join('|').toStdString(), before.Files.join('|').toStdString());
}

TEST_F(RCScriptRoundTrip, AScriptThatFailsToCompileNamesFileAndLine)
{
    QTemporaryDir project;
    const QString script = QDir(project.path()).filePath("broken.rc");
    WriteFile(script, "#include \"resource.h\"\r\n1 DIALOGEX 0, 0, 10, 10\r\nSTYLE WS_NO_SUCH_STYLE\r\nBEGIN\r\nEND\r\n");
    WriteFile(QDir(project.path()).filePath("resource.h"), "#define IDD_X 1\r\n");
    try {
        TCustomResourceModule::LoadFromFile(script);
        // Reaching here means the broken script loaded.
        ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("RC compilation failed: ")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("broken.rc(3)")) << e.Message().toStdString();
    }
}

// The compiler makes the font directory of a script's FONT statements: a module holding fonts and their
// directory saves a script without the directory, so it opens again with one.
TEST_F(RCScriptRoundTrip, FontsAndTheirDirectoryOpenAgain)
{
    QTemporaryDir project, saved;
    ASSERT_TRUE(project.isValid() && saved.isValid());
    const QDir dir(project.path());
    // Four leading bytes 00 01 00 00 then 200 filler bytes; b.ttf adds one byte so the two fonts
    // differ.
    QByteArray font("\0\1\0\0", 4);
    font += QByteArray(200, 'f');
    WriteFile(dir.filePath("a.ttf"), font);
    WriteFile(dir.filePath("b.ttf"), font + "b");
    // No LANGUAGE statement here, so the check below accepts the directory in either language 0409
    // or 0000.
    WriteFile(dir.filePath("fonts.rc"), "1 FONT \"a.ttf\"\r\n2 FONT \"b.ttf\"\r\n3 RCDATA { 1 }\r\n");
    TLogCapture log;
    std::unique_ptr<TCustomResourceModule> first = TCustomResourceModule::LoadFromFile(dir.filePath("fonts.rc"));
    ASSERT_TRUE(first) << log.Messages().join('\n').toStdString();
    const TModuleFacts before = Facts(first.get());
    // The compiler makes exactly one font directory for the two FONT statements.
    ASSERT_EQ(before.Resources.count("#7 FONTDIR 0409") + before.Resources.count("#7 FONTDIR 0000"), 1u);

    const QString savedScript = QDir(saved.path()).filePath("fonts.rc");
    first->SaveToFile(savedScript);
    std::unique_ptr<TCustomResourceModule> second;
    // An exception on reopening is turned into a failure that shows its message.
    try {
        second = TCustomResourceModule::LoadFromFile(savedScript);
    } catch (const Exception& e) {
        FAIL() << e.Message().toStdString();
    }
    ASSERT_TRUE(second) << log.Messages().join('\n').toStdString();
    const TModuleFacts after = Facts(second.get());
    // The save adds the include information (TEXTINCLUDE); the rest comes back as it was.
    QStringList keysBefore, keysAfter;
    for (const auto& [key, data] : before.Resources) keysBefore << key;
    // Only the after side is filtered, because the save adds TEXTINCLUDE resources the first load
    // did not have.
    for (const auto& [key, data] : after.Resources)
        if (!key.startsWith(QLatin1String("TEXTINCLUDE"))) keysAfter << key;
    // Joined strings make a mismatch print both key lists whole.
    EXPECT_EQ(keysAfter.join('|').toStdString(), keysBefore.join('|').toStdString());
    for (const auto& [key, data] : before.Resources)
        if (after.Resources.count(key)) {
            EXPECT_EQ(after.Resources.at(key).toHex().toStdString(), data.toHex().toStdString()) << key.toStdString();
        }
}

} // namespace rc_script_round_trip_test
