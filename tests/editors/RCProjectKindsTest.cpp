// An RC project with a header, a string table, a classic and an extended menu, a version resource, an
// accelerator table and a manifest, opened by the program, edited in the editors as they ship, saved,
// opened again and compiled by windres and llvm-rc: each compiled resource is what the original script
// (or the original with the edit made by hand) compiles to.
#include "kinds/ScriptUnits.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "designer/koDesignInterface.h"
#include "designer/koDesignObjectInspector.h"
#include "editors/koAtelierManifest.h"
#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierSymbolsEditSymbol.h"
#include "editors/koAtelierText.h"
#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemManifest.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "shell/koListView.h"
#include "shell/koTreeView.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/XmlDom.h"
#include "views/AtelierFrameObjectInspector.h"
#include "views/AtelierPropertyEditors.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>

namespace rc_project_kinds_test {

const char* const ResourceH = "#define IDR_MAIN     100\r\n"
                              "#define IDR_ACCEL    102\r\n"
                              "#define ID_FILE_OPEN 1001\r\n"
                              "#define ID_FILE_EXIT 1002\r\n"
                              "#define ID_FILE_QUIT 1004\r\n"
                              "#define IDS_HELLO    200\r\n";

const char* const AppRc = "#include \"resource.h\"\r\n"
                          "\r\n"
                          "STRINGTABLE\r\n"
                          "BEGIN\r\n"
                          "  IDS_HELLO \"Hello\"\r\n"
                          "END\r\n"
                          "\r\n"
                          "IDR_MAIN MENU\r\n"
                          "BEGIN\r\n"
                          "  POPUP \"&File\"\r\n"
                          "  BEGIN\r\n"
                          "    MENUITEM \"&Open\\tCtrl+O\", ID_FILE_OPEN\r\n"
                          "    MENUITEM SEPARATOR\r\n"
                          "    MENUITEM \"E&xit\", ID_FILE_EXIT, GRAYED\r\n"
                          "  END\r\n"
                          "  MENUITEM \"&Help\", 1003, HELP\r\n"
                          "END\r\n"
                          "\r\n"
                          "IDR_ACCEL ACCELERATORS\r\n"
                          "BEGIN\r\n"
                          "  \"O\", ID_FILE_OPEN, VIRTKEY, CONTROL\r\n"
                          "END\r\n"
                          "\r\n"
                          "1 VERSIONINFO\r\n"
                          "FILEVERSION 1,2,3,4\r\n"
                          "PRODUCTVERSION 1,2,3,4\r\n"
                          "FILEFLAGSMASK 0x17L\r\n"
                          "FILEFLAGS 0x0L\r\n"
                          "FILEOS 0x40004L\r\n"
                          "FILETYPE 0x1L\r\n"
                          "FILESUBTYPE 0x0L\r\n"
                          "BEGIN\r\n"
                          "  BLOCK \"VarFileInfo\"\r\n"
                          "  BEGIN\r\n"
                          "    VALUE \"Translation\", 0x409, 1200, 0x407, 1252\r\n"
                          "  END\r\n"
                          "  BLOCK \"StringFileInfo\"\r\n"
                          "  BEGIN\r\n"
                          "    BLOCK \"040904b0\"\r\n"
                          "    BEGIN\r\n"
                          "      VALUE \"ProductName\", \"App\"\r\n"
                          "      VALUE \"CompanyName\", \"Firm\"\r\n"
                          "    END\r\n"
                          "    BLOCK \"040704e4\"\r\n"
                          "    BEGIN\r\n"
                          "      VALUE \"ProductName\", \"Anwendung\"\r\n"
                          "    END\r\n"
                          "  END\r\n"
                          "END\r\n"
                          "\r\n"
                          "1 24 \"app.manifest\"\r\n";

// llvm-rc reads no MENUEX: the extended menu has a script of its own.
const char* const MenuExRc = "#include \"resource.h\"\r\n"
                             "\r\n"
                             "101 MENUEX\r\n"
                             "BEGIN\r\n"
                             "  POPUP \"&File\", 65535\r\n"
                             "  BEGIN\r\n"
                             "    MENUITEM \"A\", 1\r\n"
                             "    MENUITEM \"B\", 70000\r\n"
                             "  END\r\n"
                             "  MENUITEM \"C\", -1\r\n"
                             "END\r\n";

const char* const Manifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<!-- The application's manifest -->\r\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
    "  <assemblyIdentity type=\"win32\" name=\"Test.App\" version=\"1.0.0.0\" processorArchitecture=\"amd64\"/>\r\n"
    "  <description>A test</description>\r\n"
    "  <compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\r\n"
    "    <application>\r\n"
    "      <supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>\r\n"
    "      <supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>\r\n"
    "    </application>\r\n"
    "  </compatibility>\r\n"
    "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n"
    "    <windowsSettings>\r\n"
    "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>\r\n"
    "    </windowsSettings>\r\n"
    "  </application>\r\n"
    "</assembly>\r\n";

using TRecords = std::map<QString, TResRecord>;

// The errors the application's handler received: what a person is shown.
class TErrorCatcher {
public:
    TErrorCatcher()
    {
        FFormer = SetApplicationExceptionHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const Exception& e) {
                if (!dynamic_cast<const EAbort*>(&e)) Errors << e.Message();
            }
        });
    }
    ~TErrorCatcher() { SetApplicationExceptionHandler(FFormer); }
    QStringList Errors;

private:
    TApplicationExceptionHandler FFormer;
};

class RCProjectKinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Dir is created before anything is written to it; the four files written here are the
        // project every test opens, and Copy duplicates them into subfolders as the unedited or
        // hand-edited reference.
        ASSERT_TRUE(Dir.isValid());
        InitializeScriptUnits();
        ASSERT_TRUE(WriteAll(Path("resource.h"), ResourceH));
        ASSERT_TRUE(WriteAll(Path("app.rc"), AppRc));
        ASSERT_TRUE(WriteAll(Path("menuex.rc"), MenuExRc));
        ASSERT_TRUE(WriteAll(Path("app.manifest"), Manifest));
    }
    void TearDown() override
    {
        // The module is released before the script units are finalized, the reverse of the order
        // SetUp set them up in.
        Module.reset();
        FinalizeScriptUnits();
    }
    QString Path(const QString& Name) const { return QDir(Dir.path()).filePath(Name); }
    void Open(const QString& Script = QStringLiteral("app.rc"))
    {
        // Each call replaces the module held before, so a test that saves and calls Open again
        // reads back what it just wrote.
        Module = TCustomResourceModule::LoadFromFile(Path(Script));
        ASSERT_TRUE(Module);
        // Cleared after loading so that Modified() afterwards reports only the edits a test makes;
        // the flag and mask test and the manifest test depend on this.
        Module->SetModified(false);
    }
    template <class T>
    T* Find() const
    {
        // Returns the first item of the module that qobject_cast accepts as T, or nullptr when the
        // module holds none, so a script with two menus would only ever yield the first.
        for (TCustomResourceItem* item : *Module->Items())
            if (auto* found = qobject_cast<T*>(item)) return found;
        return nullptr;
    }
    // The records the compiler makes of the script in Folder; none when the compiler is not installed.
    static TRecords Compile(TResourceCompiler Compiler, const QString& Folder, const QString& Script, QString* Errors = nullptr)
    {
        // An empty tool path means the compiler is missing; the empty map returned is what the
        // callers test to skip that compiler.
        const QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(Compiler)));
        if (tool.isEmpty()) return {};
        const QString res = QDir(Folder).filePath(QStringLiteral("out.res"));
        // Removed first so that a failed run cannot leave the previous test's out.res behind to be
        // read as this run's output.
        QFile::remove(res);
        const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(Compiler, QDir(Folder).filePath(Script), res), 60000, Folder);
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString() << "\n" << ReadAll(QDir(Folder).filePath(Script)).toStdString();
        if (Errors) *Errors = QString::fromLocal8Bit(run.Err);
        TRecords records;
        // Records are keyed as type/name, e.g. "#4/#101" for menu 101; a second record with the
        // same type and name would overwrite the first.
        for (const TResRecord& record : ReadResRecords(ReadAll(res))) records[record.Type + QLatin1Char('/') + record.Name] = record;
        return records;
    }
    // The original's records of these types, each compiled the same from the saved script.
    static void ExpectSame(const TRecords& Original, const TRecords& Saved, const QStringList& Types)
    {
        int compared = 0;
        for (const auto& [key, record] : Original) {
            // Only records of the listed types are compared, so resources the saved script may
            // legitimately write differently stay out of the check.
            if (!Types.contains(record.Type)) continue;
            ++compared;
            const auto found = Saved.find(key);
            // A missing record stops this comparison with ASSERT, since dereferencing found would
            // be invalid past end().
            ASSERT_NE(found, Saved.end()) << key.toStdString();
            EXPECT_EQ(found->second.Data.toHex(' ').toStdString(), record.Data.toHex(' ').toStdString()) << key.toStdString();
        }
        // compared counts matching records, so this holds only when the original has as many
        // records of these types as there are types, e.g. one menu, one string block for ID 200,
        // one accelerator table, one version and one manifest here.
        EXPECT_EQ(compared, Types.size());
    }
    // A copy of the project whose files are as given (the others as the test wrote them).
    QString Copy(const char* Name, const std::map<QString, QByteArray>& Files)
    {
        // Each test passes its own folder name, so copying never meets a file already there.
        const QString folder = Path(QString::fromLatin1(Name));
        QDir().mkpath(folder);
        for (const char* file : {"resource.h", "app.rc", "menuex.rc", "app.manifest"})
            EXPECT_TRUE(QFile::copy(Path(QString::fromLatin1(file)), QDir(folder).filePath(QString::fromLatin1(file))));
        for (const auto& [file, bytes] : Files) {
            // Removed before writing so a file named in Files replaces the copied one rather than
            // being added to it.
            QFile::remove(QDir(folder).filePath(file));
            EXPECT_TRUE(WriteAll(QDir(folder).filePath(file), bytes));
        }
        return folder;
    }

    // Members are destroyed in reverse order: the catcher restores the former handler first, then
    // the module goes, then the temporary folder is deleted.
    QTemporaryDir Dir;
    std::unique_ptr<TCustomResourceModule> Module;
    TErrorCatcher Catcher;
};

// Nothing edited: the saved script compiles to the original's resources, the version resource with its
// lower-case key and its blocks in the order written, the classic menu as a classic menu.
TEST_F(RCProjectKinds, UneditedProjectCompilesToTheSameResourcesInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    // The unedited copy is made before Open and SaveToFile overwrite app.rc in Dir, so it keeps
    // the script as the test wrote it.
    const QString original = Copy("original", {});
    Open();
    ASSERT_FALSE(HasFatalFailure());
    Module->SaveToFile(Path("app.rc"));
    const QString script = QString::fromLatin1(ReadAll(Path("app.rc")));
    EXPECT_TRUE(script.contains("BLOCK \"040904b0\"")) << script.toStdString();
    // VarFileInfo precedes StringFileInfo in AppRc, so this checks that the saved script keeps the
    // order it was read in rather than a fixed one.
    EXPECT_LT(script.indexOf("\"VarFileInfo\""), script.indexOf("\"StringFileInfo\"")) << script.toStdString();
    EXPECT_LT(script.indexOf("\"040904b0\""), script.indexOf("\"040704e4\"")) << script.toStdString();
    for (const TResourceCompiler compiler : ResourceCompilers) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        const TRecords before = Compile(compiler, original, QStringLiteral("app.rc"));
        if (before.empty()) continue;
        // The types compared are menu (4), string table (6), accelerators (9), version (16) and
        // manifest (24), every resource kind the script holds.
        ExpectSame(before, Compile(compiler, Dir.path(), QStringLiteral("app.rc")), {"#4", "#6", "#9", "#16", "#24"});
    }
    // And the program reads what it wrote as it read the original.
    Open();
    ASSERT_FALSE(HasFatalFailure());
    TVersionResourceItem* version = Find<TVersionResourceItem>();
    ASSERT_TRUE(version);
    // 1200 is 0x4b0, so language 0x0409 with code page 1200 maps to the key "040904b0" as written
    // in lower case in the script.
    EXPECT_EQ(version->TableKey(MakeTranslation(0x0409, 1200)), QStringLiteral("040904b0"));
    EXPECT_TRUE(version->VarFileInfoFirst());
}

// An extended menu's IDs are 32 bits: 70000, a popup's 65535 and 0xFFFFFFFF stay what they are through
// the script, and through a RES file written from the model.
TEST_F(RCProjectKinds, ExtendedMenuIdsBeyond16BitsInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    // windres compiles the script as the test wrote it; this is the reference the model's own
    // output must match byte for byte.
    const TRecords before = Compile(TResourceCompiler::Windres, Dir.path(), QStringLiteral("menuex.rc"));
    ASSERT_EQ(before.count(QStringLiteral("#4/#101")), 1u);
    const QByteArray compiled = before.at(QStringLiteral("#4/#101")).Data;

    Open(QStringLiteral("menuex.rc"));
    ASSERT_FALSE(HasFatalFailure());
    auto* menu = Find<TMenuResourceItem>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->Extended());
    QStringList ids;
    // Items are visited popup before its children, so the order is the popup's 65535, its children
    // 1 and 70000, then the top-level item's -1.
    VisitItems(menu->Items(), [&](TResourceMenuItem* item) {
        ids << item->ID()->ID();
        return true;
    });
    EXPECT_EQ(ids, QStringList({"65535", "1", "70000", "-1"}));
    // The model written as a template is the compiler's template, without padding after the last entry.
    TMemoryStream data;
    menu->SaveToStream(data);
    // Compared as hex text so a mismatch shows where the bytes differ.
    EXPECT_EQ(data.ToByteArray().toHex(' ').toStdString(), compiled.toHex(' ').toStdString());

    Module->SaveToFile(Path("menuex.rc"));
    // The unedited save must compile exactly as the original menu did.
    ExpectSame(before, Compile(TResourceCompiler::Windres, Dir.path(), QStringLiteral("menuex.rc")), {"#4"});
    // A caption changed: the menu is written from the model, to a script and to a RES file.
    menu->Items()->Items(0)->Items()->Items(0)->SetCaption(QStringLiteral("Z"));
    Module->SaveToFile(Path("menuex.rc"));
    const TRecords edited = Compile(TResourceCompiler::Windres, Dir.path(), QStringLiteral("menuex.rc"));
    ASSERT_EQ(edited.count(QStringLiteral("#4/#101")), 1u);
    QByteArray expected = compiled;
    // "A" is one UTF-16 character plus its terminator, four bytes; "Z" has the same length, so
    // swapping them in the compiled bytes gives the expected menu without shifting any later field
    // or its alignment.
    const QByteArray a("A\0\0\0", 4), z("Z\0\0\0", 4);
    ASSERT_GE(expected.indexOf(a), 0);
    expected.replace(expected.indexOf(a), 4, z);
    EXPECT_EQ(edited.at(QStringLiteral("#4/#101")).Data.toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    // Saving to a path ending in .res writes the binary form; it must reload, and its one menu
    // record must equal the edited template.
    Module->SaveToFile(Path("menuex.res"));
    std::unique_ptr<TCustomResourceModule> res = TCustomResourceModule::LoadFromFile(Path("menuex.res"));
    ASSERT_TRUE(res);
    int menus = 0;
    for (const TResRecord& record : ReadResRecords(ReadAll(Path("menuex.res")))) {
        if (record.Type != QLatin1String("#4")) continue;
        ++menus;
        EXPECT_EQ(record.Data.toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    }
    EXPECT_EQ(menus, 1);
}

// A header value that a classic menu uses changes in the symbols editor: the menu stays a classic
// menu, as the script with the header changed by hand compiles.
TEST_F(RCProjectKinds, ChangedHeaderValueKeepsTheClassicMenuInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    // The expected project is the original with the header edited by hand, which is what the
    // symbols editor's change should amount to once saved.
    QByteArray header(ResourceH);
    header.replace("ID_FILE_OPEN 1001", "ID_FILE_OPEN 1501");
    const QString expected = Copy("expected", {{QStringLiteral("resource.h"), header}});
    Open();
    ASSERT_FALSE(HasFatalFailure());
    auto* item = new TSymbolsResourceItem();
    item->SetModule(Module.get());
    {
        TFrameAtelierSymbols editor;
        editor.OnMessageBox = [](const QString&, const QString& Text, QMessageBox::Icon, QMessageBox::StandardButtons,
                                 QMessageBox::StandardButton) {
            ADD_FAILURE() << Text.toStdString();
            return QMessageBox::Cancel;
        };
        // Stands in for the edit dialog: it sets the new value and reports the dialog as accepted
        // without showing it.
        editor.OnExecuteEditSymbol = [](TFormAtelierSymbolsEditSymbol& Dialog) {
            Dialog.SetValue(QStringLiteral("1501"));
            return true;
        };
        editor.resize(700, 500);
        editor.SetResourceItem(item);
        editor.show();
        QApplication::processEvents();
        TResourceSymbol* symbol = Module->Symbols()->Find(QStringLiteral("ID_FILE_OPEN"));
        ASSERT_TRUE(symbol);
        editor.ListViewSymbols->setCurrentIndex(editor.FindSymbolRow(symbol));
        // Called directly so the edit action's enabled state reflects the row just selected before
        // it is triggered.
        editor.UpdateActions();
        ASSERT_TRUE(editor.ActionSymbolEdit->isEnabled());
        editor.ActionSymbolEdit->trigger();
        EXPECT_EQ(symbol->ValueText(), QStringLiteral("1501"));
    }
    auto* menu = Find<TMenuResourceItem>();
    ASSERT_TRUE(menu);
    // Changing a symbol's value must not turn the menu into an extended one.
    EXPECT_FALSE(menu->Extended()) << "the pane tells the template the menu is written as";
    Module->SaveToFile(Path("app.rc"));
    EXPECT_TRUE(QString::fromLatin1(ReadAll(Path("app.rc"))).contains(QStringLiteral("IDR_MAIN MENU\r\n")));
    for (const TResourceCompiler compiler : ResourceCompilers) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        const TRecords before = Compile(compiler, expected, QStringLiteral("app.rc"));
        if (before.empty()) continue;
        // Menu and accelerators are compared because both use ID_FILE_OPEN, so both must pick up
        // 1501.
        ExpectSame(before, Compile(compiler, Dir.path(), QStringLiteral("app.rc")), {"#4", "#9"});
    }
    Open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Find<TMenuResourceItem>());
    EXPECT_FALSE(Find<TMenuResourceItem>()->Extended());
}

// Debug Build checked and cleared again in the version editor: the version is back as read, unmarked, the
// mask still says the flag is valid, and the resource compiles as the original did.
TEST_F(RCProjectKinds, FlagCheckedAndClearedKeepsTheMaskInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const QString original = Copy("original", {});
    Open();
    ASSERT_FALSE(HasFatalFailure());
    TVersionResourceItem* version = Find<TVersionResourceItem>();
    ASSERT_TRUE(version);
    {
        TFrameAtelierVersion editor;
        editor.resize(640, 480);
        editor.SetResourceItem(version);
        editor.show();
        // ffDebug is used as the row index of the Debug Build flag in the flags list.
        QTreeWidgetItem* debug = editor.ListViewFlags->topLevelItem(ffDebug);
        ASSERT_TRUE(debug);
        debug->setCheckState(0, Qt::Checked);
        // Checking the row writes the flag into the model at once: dwFileFlags goes from 0x0 to
        // 0x1.
        EXPECT_EQ(version->FileInfo().dwFileFlags, 0x1u);
        debug->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(version->FileInfo().dwFileFlags, 0x0u);
        // Clearing the flag leaves the mask read from the script, 0x17, untouched.
        EXPECT_EQ(version->FileInfo().dwFileFlagsMask, 0x17u);
    }
    // Checked and cleared again is the version as read: nothing to save.
    EXPECT_FALSE(Module->Modified());
    const QByteArray read = ReadAll(Path("app.rc"));
    Module->SaveToFile(Path("app.rc"));
    // With nothing modified the saved script is byte for byte the one read.
    EXPECT_EQ(ReadAll(Path("app.rc")), read);
    EXPECT_TRUE(QString::fromLatin1(ReadAll(Path("app.rc"))).contains(QStringLiteral("FILEFLAGSMASK 0x17L")));
    for (const TResourceCompiler compiler : ResourceCompilers) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        const TRecords before = Compile(compiler, original, QStringLiteral("app.rc"));
        if (before.empty()) continue;
        ExpectSame(before, Compile(compiler, Dir.path(), QStringLiteral("app.rc")), {"#16"});
    }
}

// ASSERT_TRUE here only leaves Click itself; the caller goes on after a null widget, with the
// failure recorded.
void Click(QWidget* Widget)
{
    ASSERT_TRUE(Widget);
    // Clicks the centre of the widget, then lets pending events run so the click's effects are
    // done when Click returns.
    QTest::mouseClick(Widget, Qt::LeftButton, {}, Widget->rect().center());
    QApplication::processEvents();
}

// Facts compared instead of bytes, so that reformatting, comments or namespace prefixes in a
// rewritten manifest do not count as a change.
struct TManifestFacts {
    QString Name, Architecture, Description, DpiAware;
    QStringList Systems;
    // The defaulted comparison compares every field, the Systems lists in order included.
    bool operator==(const TManifestFacts&) const = default;
};

TManifestFacts ManifestFacts(const QByteArray& Bytes)
{
    const QString v1 = QStringLiteral("urn:schemas-microsoft-com:asm.v1"), v3 = QStringLiteral("urn:schemas-microsoft-com:asm.v3");
    const std::unique_ptr<TXmlDocument> document = TXmlDocument::Parse(Bytes);
    // Every lookup is by local name and namespace URI, so a manifest that binds these namespaces
    // with a prefix gives the same facts as one with default namespaces.
    const TXmlNode assembly = document->DocumentNode().FindChild(QStringLiteral("assembly"), v1);
    TManifestFacts facts;
    const TXmlNode identity = assembly.FindChild(QStringLiteral("assemblyIdentity"), v1);
    facts.Name = identity.Attribute(QStringLiteral("name"));
    facts.Architecture = identity.Attribute(QStringLiteral("processorArchitecture"));
    facts.Description = assembly.FindChild(QStringLiteral("description"), v1).Text();
    facts.DpiAware = assembly.FindChild(QStringLiteral("application"), v3)
                         .FindChild(QStringLiteral("windowsSettings"), v3)
                         .FindChild(QStringLiteral("dpiAware"), QStringLiteral("http://schemas.microsoft.com/SMI/2005/WindowsSettings"))
                         .Text();
    const QString compat = QStringLiteral("urn:schemas-microsoft-com:compatibility.v1");
    // Only supportedOS children are kept, in document order; any other child of application is
    // skipped.
    for (const TXmlNode& os : assembly.FindChild(QStringLiteral("compatibility"), compat).FindChild(QStringLiteral("application"), compat).ChildNodes())
        if (os.LocalName() == QLatin1String("supportedOS")) facts.Systems << os.Attribute(QStringLiteral("Id"));
    return facts;
}

// A typo on the XML page, Apply (refused, one line named), Revert: the pages show the manifest again,
// and the next keystroke on a page writes it with nothing lost. A refused system name is refused as
// it is entered and changes nothing.
TEST_F(RCProjectKinds, ManifestTypoApplyRevertKeepsThePagesInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    Open();
    ASSERT_FALSE(HasFatalFailure());
    auto* manifest = Find<TManifestResourceItem>();
    ASSERT_TRUE(manifest);
    const TManifestFacts facts = ManifestFacts(Manifest);
    ASSERT_EQ(facts.Systems.size(), 2);
    // The raw bytes are kept to check that a refused entry leaves the manifest unchanged byte for
    // byte.
    const QByteArray unedited = manifest->DataBytes();
    {
        auto editor = std::make_unique<TFrameAtelierManifest>();
        editor->resize(560, 420);
        editor->show();
        editor->activateWindow();
        // Waiting for the window to be active lets focus changes and the key clicks below reach
        // the editors.
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        editor->SetResourceItem(manifest);

        // A refused system: said at once, nothing written.
        editor->PageControl1->setCurrentWidget(editor->TabSheetCompatibility);
        TCompatibilityStringGrid* grid = editor->FCompatibilityList;
        grid->setFocus();
        // Row 0 holds the first supportedOS entry.
        grid->SetRow(0);
        QTest::keyClick(grid, Qt::Key_F2);
        ASSERT_TRUE(grid->EditorMode());
        auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_TRUE(combo);
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("Windows 95"));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
        // The refusal goes through the application's handler, which the fixture's catcher records;
        // exactly one message is expected.
        EXPECT_EQ(Catcher.Errors, QStringList{QStringLiteral("Invalid OS identifier")});
        EXPECT_EQ(manifest->DataBytes(), unedited);
        EXPECT_FALSE(Module->Modified());
        // Taken back, the page can be left.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        combo = nullptr;
        QTest::keyClick(grid, Qt::Key_F2);
        if ((combo = qobject_cast<QComboBox*>(QApplication::focusWidget()))) {
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), QStringLiteral("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"));
            QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
            QApplication::processEvents();
        }
        EXPECT_EQ(ManifestFacts(manifest->DataBytes()), facts);
        // Cleared so the XML step below can count its own errors.
        Catcher.Errors.clear();

        editor->PageControl1->setCurrentWidget(editor->TabSheetXML);
        // The closing tag mistyped: the parser's message names the opening tag's line too.
        QPlainTextEdit* text = editor->TextEditor()->EditText;
        text->setFocus();
        // find selects the closing tag, so the keys typed next replace it with the misspelt one.
        ASSERT_TRUE(text->find(QStringLiteral("</description>")));
        QTest::keyClicks(text, QStringLiteral("</descriptio>"));
        Click(editor->TabSheetXML->findChild<QToolButton*>(QStringLiteral("ButtonXMLApply")));
        ASSERT_EQ(Catcher.Errors.size(), 1);
        // The single error reported must contain the word "line" exactly once.
        EXPECT_EQ(Catcher.Errors[0].count(QStringLiteral("line")), 1) << Catcher.Errors[0].toStdString();
        Click(editor->TabSheetXML->findChild<QToolButton*>(QStringLiteral("ButtonXMLRevert")));
        // Revert reloads the pages from the manifest, which the refused Apply left as it was.
        EXPECT_EQ(ManifestFacts(manifest->DataBytes()), facts);
        EXPECT_EQ(editor->EditName->text(), facts.Name);
        EXPECT_EQ(editor->EditArchitecture->currentText(), facts.Architecture);
        EXPECT_EQ(editor->EditDescription->text(), facts.Description);
        EXPECT_EQ(editor->FCompatibilityList->RowCount(), 2);

        editor->PageControl1->setCurrentWidget(editor->TabSheetGeneral);
        editor->EditDescription->setFocus();
        QTest::keyClick(editor->EditDescription, Qt::Key_End);
        // No Apply is pressed on this page: the typed character alone must reach the manifest,
        // checked after the editor is gone.
        QTest::keyClicks(editor->EditDescription, QStringLiteral("!"));
    }
    TManifestFacts edited = facts;
    edited.Description += QLatin1Char('!');
    EXPECT_EQ(ManifestFacts(manifest->DataBytes()), edited);
    // The rewritten manifest must not introduce a prefix for the asm.v3 namespace.
    EXPECT_FALSE(manifest->DataBytes().contains("xmlns:asmv3")) << manifest->DataBytes().toStdString();
    Module->SaveToFile(Path("app.rc"));
    Open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Find<TManifestResourceItem>());
    EXPECT_EQ(ManifestFacts(Find<TManifestResourceItem>()->DataBytes()), edited);
    for (const TResourceCompiler compiler : ResourceCompilers) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        const TRecords records = Compile(compiler, Dir.path(), QStringLiteral("app.rc"));
        if (records.empty()) continue;
        ASSERT_EQ(records.count(QStringLiteral("#24/#1")), 1u);
        // The compiled manifest resource carries the edited description as well.
        EXPECT_EQ(ManifestFacts(records.at(QStringLiteral("#24/#1")).Data), edited);
    }
}

// Shortcuts typed into a new entry's Shortcut row: "Ctrl+Q" is the key Q with Ctrl, a virtual-key entry
// that the platform honours; "^Q" is the control character. windres takes both without a warning.
TEST_F(RCProjectKinds, TypedShortcutsCompileAsTheyReadInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    Open();
    ASSERT_FALSE(HasFatalFailure());
    auto* table = Find<TAcceleratorResourceItem>();
    ASSERT_TRUE(table);
    // The current registration is saved before the inspector's editors are registered, and put
    // back at the end so other tests see it unchanged.
    const TRegisterPropertyEditorProc previous = RegisterPropertyEditorProc();
    AtelierFrameObjectInspector_Initialize();
    {
        QWidget window;
        auto* pane = new TFramePropertyInspector(&window);
        window.resize(300, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        for (const char* typed : {"Ctrl+Q", "^Q"}) {
            // A character entry: a new one takes its neighbours' form, chosen as Character here.
            TAcceleratorItem* entry = table->Accelerators()->Add();
            entry->SetAcceleratorType(atASCII);
            ASSERT_EQ(entry->AcceleratorType(), atASCII);
            // The new entries use ID_FILE_QUIT, 1004 in the header, so they can be told apart from
            // the original ID_FILE_OPEN entry.
            entry->Command()->SetIdentifier(QStringLiteral("ID_FILE_QUIT"));
            pane->SetResourceItem(table);
            pane->AddInstance(entry, true);
            TRunTimeObjectInspector* inspector = pane->Inspector();
            inspector->SelectRow(inspector->RowOf(QStringLiteral("Shortcut")));
            ASSERT_TRUE(inspector->Editor());
            inspector->Editor()->setFocus();
            inspector->Editor()->selectAll();
            // The row's text is selected and deleted so only the typed shortcut remains.
            QTest::keyClick(inspector->Editor(), Qt::Key_Backspace);
            QTest::keyClicks(inspector->Editor(), QString::fromLatin1(typed));
            QTest::keyClick(inspector->Editor(), Qt::Key_Return);
            // The pane is detached from the table before the next entry is added.
            pane->SetResourceItem(nullptr);
        }
        delete pane;
    }
    RegisterPropertyEditorProc() = previous;
    EXPECT_TRUE(Catcher.Errors.isEmpty()) << Catcher.Errors.join('\n').toStdString();
    ASSERT_EQ(table->Accelerators()->Count(), 3);
    // Although the entry was set to character form, "Ctrl+Q" turns it into a virtual-key entry:
    // the key Q with Ctrl.
    EXPECT_EQ(table->Accelerators()->Items(1)->Shortcut().Value, atVirtualKey | atCtrl | 'Q');
    // "^Q" is the control character: 'Q' is 0x51, and 0x51 minus 0x40 gives 0x11.
    EXPECT_EQ(table->Accelerators()->Items(2)->Shortcut().Value, 0x11);
    Module->SaveToFile(Path("app.rc"));
    for (const TResourceCompiler compiler : ResourceCompilers) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        QString errors;
        const TRecords records = Compile(compiler, Dir.path(), QStringLiteral("app.rc"), &errors);
        if (records.empty()) continue;
        EXPECT_FALSE(errors.contains(QStringLiteral("inappropriate"))) << errors.toStdString();
        ASSERT_EQ(records.count(QStringLiteral("#9/#102")), 1u);
        const QByteArray data = records.at(QStringLiteral("#9/#102")).Data;
        // Each compiled entry takes eight bytes, so three entries make 24 and the new ones start
        // at offsets 8 and 16.
        ASSERT_EQ(data.size(), 24);
        // flags, key, command of the two new entries; the last is flagged as last.
        EXPECT_EQ(data.mid(8, 6).toHex(' ').toStdString(), "09 00 51 00 ec 03");
        // Flags 0x80 alone mark the last entry with no virtual-key or modifier bit; the key is the
        // control character 0x11.
        EXPECT_EQ(data.mid(16, 6).toHex(' ').toStdString(), "80 00 11 00 ec 03");
    }
}

} // namespace rc_project_kinds_test
