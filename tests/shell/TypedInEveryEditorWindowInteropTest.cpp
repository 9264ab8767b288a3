// A value typed into an editor's cell and not yet left, in the real docked main window, against each way
// of leaving it: Ctrl+S, Save as, Alt+F4's question answered Yes, File > New and Ctrl+O answered Yes, a
// click on another item in the tree (then Ctrl+S). Every editor that takes typed text is walked: the
// manifest editor's lists (a cell of a dependency, the name of a new dependency alone, a supported
// system), the strings and version editors, an include file named on the Identifiers page, the
// Properties pane of a dialog, a menu entry and an accelerator, and the text editor (which takes each
// key at once). The saved file is read back by readers of its own: the RES records by the tests'
// reader, the manifest in them by xmllint, the script by windres.
#include "DialogEditorWindowTesting.h"
#include "SavedFileReading.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"

#include "../views/MenuTesting.h"

#include "editors/koAtelierManifest.h"
#include "editors/koAtelierMenu.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierText.h"
#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "views/koResourceViewMenu.h"
#include "views/koResourceViewMenuBar.h"
#include "shell/koTreeView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

// Its own names: the test files of a folder compile together.
namespace typed_in_every_editor_test {

namespace {

const char* const Manifest = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Test.App" version="1.0.0.0"/>
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
  <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">
    <application>
      <supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"/>
    </application>
  </compatibility>
</assembly>
)";

// Compiled by windres into the RES the window opens.
// A page the text editor shows, as UTF-8.
const char* const Page = "\xEF\xBB\xBF<html>page</html>";

const char* const ResSource = R"(#include <windows.h>
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
1 24 "app.manifest"
1 23 "page.html"
100 DIALOG 0, 0, 120, 40
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Old caption"
FONT 8, "MS Shell Dlg"
BEGIN
    DEFPUSHBUTTON "OK", IDOK, 60, 20, 50, 14
END
200 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open", 201
    END
END
10 ACCELERATORS
BEGIN
    "A", 101, VIRTKEY, CONTROL
END
STRINGTABLE
BEGIN
    1 "first"
END
1 VERSIONINFO
FILEVERSION 1,0,0,0
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904B0"
        BEGIN
            VALUE "CompanyName", "Old Company"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200
    END
END
)";

// The script the window opens as it stands: it has no include file of its own yet.
const char* const Script = R"(#include <windows.h>
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
STRINGTABLE
BEGIN
    1 "first"
END
1 VERSIONINFO
FILEVERSION 1,0,0,0
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904B0"
        BEGIN
            VALUE "CompanyName", "Old Company"
        END
    END
END
)";

const QString Win7 = QStringLiteral("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}");

QByteArray Utf16(const char* Text)
{
    const QString text = QString::fromLatin1(Text);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

class TypedInEveryEditorInterop : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierManifest_Initialize();
        koAtelierStrings_Initialize();
        koAtelierVersion_Initialize();
        koAtelierSymbols_Initialize();
        koAtelierMenu_Initialize();
        koAtelierText_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierText_Finalize();
        koAtelierMenu_Finalize();
        koAtelierSymbols_Finalize();
        koAtelierVersion_Finalize();
        koAtelierStrings_Finalize();
        koAtelierManifest_Finalize();
        DialogEditorWindowFixture::TearDown();
    }
    TCustomResourceModule* Module() const { return Form->FrameAtelier()->ResourceModule(); }
    TCustomResourceItem* ItemOfType(uint16_t Type) const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (item->ResourceType() == TResourceIdent::FromOrdinal(Type)) return item;
        return nullptr;
    }
    template <class T>
    T* OpenEditor(TCustomResourceItem* Item)
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, Item);
        return editor ? dynamic_cast<T*>(editor->GetControl()) : nullptr;
    }
    void DoubleClickAt(QWidget* Widget, QPoint Local)
    {
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(Widget, Local));
        Settle();
    }
    // The page shown, as a click on its tab shows it (the tab may be scrolled out of the bar's view).
    void ClickTab(QTabWidget* Pages, QWidget* Page)
    {
        Pages->setCurrentWidget(Page);
        Settle();
        ASSERT_TRUE(Page->isVisible());
    }

    // The holders of typed values: each opens its item and types, leaving the edit open.
    TFrameAtelierManifest* OpenDependencies()
    {
        auto* manifest = OpenEditor<TFrameAtelierManifest>(ItemOfType(24));
        EXPECT_NE(manifest, nullptr);
        if (!manifest) return nullptr;
        ClickTab(manifest->PageControl1, manifest->TabSheetDependencies);
        return manifest;
    }
    void TypeDependencyCell(int Column, const QString& Text)
    {
        TFrameAtelierManifest* manifest = OpenDependencies();
        ASSERT_NE(manifest, nullptr);
        TManifestStringGrid* grid = manifest->FDependencyListAssembly;
        DoubleClickAt(grid->viewport(), grid->visualRect(grid->model()->index(0, Column)).center());
        ASSERT_TRUE(grid->EditorMode());
        TypeOver(Text);
    }
    // Down on the last row adds one, its name's editor open.
    void TypeNewDependencyName(const QString& Text)
    {
        TFrameAtelierManifest* manifest = OpenDependencies();
        ASSERT_NE(manifest, nullptr);
        TManifestStringGrid* grid = manifest->FDependencyListAssembly;
        Click(grid->viewport(), grid->visualRect(grid->model()->index(0, 0)).center());
        Key(Qt::Key_Down);
        ASSERT_EQ(grid->RowCount(), 3);
        ASSERT_TRUE(grid->EditorMode());
        QTest::keyClicks(QApplication::focusWidget(), Text);
        Settle();
    }
    void TypeSupportedSystem(const QString& Text)
    {
        auto* manifest = OpenEditor<TFrameAtelierManifest>(ItemOfType(24));
        ASSERT_NE(manifest, nullptr);
        ClickTab(manifest->PageControl1, manifest->TabSheetCompatibility);
        TManifestStringGrid* grid = manifest->FCompatibilityList;
        DoubleClickAt(grid->viewport(), grid->visualRect(grid->model()->index(0, 0)).center());
        ASSERT_TRUE(grid->EditorMode());
        TypeOver(Text);
    }
    void TypeStringCell(const QString& Text)
    {
        auto* strings = OpenEditor<TFrameAtelierStrings>(ItemOfType(6));
        ASSERT_NE(strings, nullptr);
        TStringsListView* list = strings->ListViewStrings;
        const int row = RowWith(list, 2, QStringLiteral("first"));
        ASSERT_GE(row, 0);
        DoubleClickAt(list->viewport(), list->visualRect(list->model()->index(row, 2)).center());
        ASSERT_NE(list->Editor(), nullptr);
        TypeOver(Text);
    }
    void TypeVersionValue(const QString& Text)
    {
        auto* version = OpenEditor<TFrameAtelierVersion>(ItemOfType(16));
        ASSERT_NE(version, nullptr);
        TValueListEditor* grid = version->ValueListEditorStrings;
        const int row = grid->FindRow(QStringLiteral("CompanyName"));
        ASSERT_GE(row, 0);
        Click(grid->viewport(), grid->visualRect(grid->model()->index(row, 1)).center());
        ASSERT_NE(grid->indexWidget(grid->currentIndex()), nullptr);
        TypeOver(Text);
    }
    // Add... on the Identifiers page's include files offers a name in place; another is typed over it.
    void TypeIncludeName(const QString& Text)
    {
        auto* symbols = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
        ASSERT_NE(symbols, nullptr);
        ClickTab(symbols->PageControl, symbols->PageControl->widget(1));
        QTreeWidgetItem* root = symbols->TreeViewFiles->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        Click(symbols->TreeViewFiles->viewport(), symbols->TreeViewFiles->visualItemRect(root).center());
        auto* add = symbols->findChild<QPushButton*>(QStringLiteral("ButtonFilesAdd"));
        ASSERT_TRUE(add && add->isEnabled());
        Click(add, add->rect().center());
        ASSERT_TRUE(symbols->TreeViewFiles->IsEditing());
        TypeOver(Text);
    }

    // A row of the Properties pane clicked and typed into, the edit left open.
    void TypeInPaneRow(const QString& Row, const QString& Text)
    {
        ClickRow(Row);
        if (HasFatalFailure()) return;
        TypeOver(Text);
    }
    void TypeDialogCaption(const QString& Text)
    {
        Edit(Dialog(100));
        if (HasFatalFailure()) return;
        Click(Editor->DialogForm(), QPoint(Editor->DialogForm()->width() - 3, Editor->DialogForm()->height() - 3));
        ASSERT_EQ(Pane()->Instance(), Dialog(100));
        TypeInPaneRow(QStringLiteral("Caption"), Text);
    }
    // "&Open" selected on the menu editor's bar, its caption typed in the pane.
    void TypeMenuCaption(const QString& Text)
    {
        auto* menu = OpenEditor<TFrameAtelierMenu>(ItemOfType(4));
        ASSERT_NE(menu, nullptr);
        TMenuResourceItemView* view = menu->GetView();
        QRect r;
        QWidget* control = view->ActionMainMenuBar->ControlOf(ClientAtPath(view->ActionManager()->Items(), QStringLiteral("0")), &r);
        ASSERT_NE(control, nullptr);
        Click(control, r.center());
        Key(Qt::Key_Down);
        ASSERT_EQ(PathOf(view->Controller()->Selected()), QStringLiteral("0/0"));
        TypeInPaneRow(QStringLiteral("Caption"), Text);
    }
    // The table's entry shown in the pane as a click on it in its view shows it.
    void TypeAcceleratorKey(const QString& Text)
    {
        auto* table = qobject_cast<TAcceleratorResourceItem*>(ItemOfType(9));
        ASSERT_NE(table, nullptr);
        ClickNode(table);
        Form->FramePropertyInspector()->SetResourceItem(table);
        Form->FramePropertyInspector()->AddInstance(table->Accelerators()->Items(0), true);
        Settle();
        TypeInPaneRow(QStringLiteral("Shortcut"), Text);
    }
    // Typed at the end of the page: the text editor takes each key at once.
    void TypePageText(const QString& Text)
    {
        auto* text = OpenEditor<TFrameAtelierText>(ItemOfType(23));
        ASSERT_NE(text, nullptr);
        QPlainTextEdit* edit = text->EditText;
        Click(edit->viewport(), edit->viewport()->rect().center());
        ASSERT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(edit, Text);
        Settle();
    }

    // The module as written above, in a new window.
    void Restart(const QString& File)
    {
        CloseMainWindow(Form, Prompts);
        for (const char* name : {"other.res", "other.rc", "extra.h", "resource.h"}) QFile::remove(Dir.filePath(QString::fromLatin1(name)));
        Write(QStringLiteral("project.rc"), Script);
        ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("project.res")), ResBytes));
        Form = ShowMainWindow(Prompts);
        Form->LoadFile(Dir.filePath(File));
        Settle();
        // The script's own warning before its first save is answered here, so that the questions
        // counted are the test's.
        Prompts->WarningAnswer = true;
    }

    QByteArray ResBytes;
};

} // namespace

TEST_F(TypedInEveryEditorInterop, TypedValueIsWrittenByEveryWayOfLeaving)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    if (FindPeerTool(QStringLiteral("xmllint")).isEmpty()) GTEST_SKIP() << "xmllint is not installed";
    {
        // The RES every case on it starts from, compiled by windres.
        QTemporaryDir source;
        ASSERT_TRUE(WriteAll(source.filePath(QStringLiteral("app.manifest")), Manifest));
        ASSERT_TRUE(WriteAll(source.filePath(QStringLiteral("page.html")), Page));
        ASSERT_TRUE(WriteAll(source.filePath(QStringLiteral("app.rc")), ResSource));
        const QString res = source.filePath(QStringLiteral("app.res"));
        const TPeerToolResult run = RunPeerTool(
            windres, ResourceCompilerArguments(TResourceCompiler::Windres, source.filePath(QStringLiteral("app.rc")), res), 60000,
            source.path());
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        ResBytes = ReadAll(res);
    }
    // What a manifest written by any case holds besides the typed value: the application's identity
    // has no architecture, as read.
    const auto manifestAsRead = [](const QByteArray& Bytes) {
        EXPECT_EQ(XPath(Bytes, QStringLiteral("count(/*[local-name()='assembly']/*[local-name()='assemblyIdentity']/@processorArchitecture)")),
                  QStringLiteral("0"));
        EXPECT_EQ(XPath(Bytes, QStringLiteral("string(/*[local-name()='assembly']/*[local-name()='assemblyIdentity']/@name)")),
                  QStringLiteral("Test.App"));
    };
    const QString dependency = QStringLiteral("//*[local-name()='dependentAssembly']/*[local-name()='assemblyIdentity']");
    struct TCase {
        const char* Name;
        const char* File; // the module opened
        std::function<void()> Type;
        uint16_t Away;                                   // the item a click in the tree shows instead
        std::function<void(const QString& Saved)> Check; // the saved file read back
        // Save as of a script does not write an include added since it was read, typed or left with
        // Enter alike; that route waits for Save as to write it.
        bool SaveAs = true;
        // The editor takes each key at once: nothing is pending, the window is marked already.
        bool AtOnce = false;
    };
    const TCase cases[] = {
        {"a dependency's version", "project.res", [this] { TypeDependencyCell(1, QStringLiteral("6.0.0.1")); }, 16,
         [&](const QString& Saved) {
             const QByteArray manifest = RecordOf(Saved, "#24");
             EXPECT_EQ(XPath(manifest, QStringLiteral("string(%1/@version)").arg(dependency)), QStringLiteral("6.0.0.1"));
             EXPECT_EQ(XPath(manifest, QStringLiteral("string(%1/@publicKeyToken)").arg(dependency)),
                       QStringLiteral("6595b64144ccf1df"));
             manifestAsRead(manifest);
         }},
        {"a new dependency's name alone", "project.res", [this] { TypeNewDependencyName(QStringLiteral("New.Assembly")); }, 16,
         [&](const QString& Saved) {
             const QByteArray manifest = RecordOf(Saved, "#24");
             EXPECT_EQ(XPath(manifest, QStringLiteral("count(%1)").arg(dependency)), QStringLiteral("2"));
             EXPECT_EQ(XPath(manifest, QStringLiteral("count(%1[@name='New.Assembly'])").arg(dependency)), QStringLiteral("1"));
             manifestAsRead(manifest);
         }},
        {"a supported system", "project.res", [this] { TypeSupportedSystem(QStringLiteral("Windows 7")); }, 16,
         [&](const QString& Saved) {
             const QByteArray manifest = RecordOf(Saved, "#24");
             EXPECT_EQ(XPath(manifest, QStringLiteral("string(//*[local-name()='supportedOS']/@Id)")), Win7);
             EXPECT_EQ(XPath(manifest, QStringLiteral("count(//*[local-name()='supportedOS'])")), QStringLiteral("1"));
             manifestAsRead(manifest);
         }},
        {"a string", "project.res", [this] { TypeStringCell(QStringLiteral("SaveMe")); }, 24,
         [&](const QString& Saved) {
             const QByteArray table = RecordOf(Saved, "#6");
             EXPECT_TRUE(table.contains(Utf16("SaveMe"))) << table.toHex().toStdString();
             EXPECT_FALSE(table.contains(Utf16("first")));
         }},
        {"a version value", "project.res", [this] { TypeVersionValue(QStringLiteral("SaveMe")); }, 24,
         [&](const QString& Saved) {
             const QByteArray version = RecordOf(Saved, "#16");
             EXPECT_TRUE(version.contains(Utf16("SaveMe"))) << version.toHex().toStdString();
             EXPECT_FALSE(version.contains(Utf16("Old Company")));
         }},
        {"a dialog's caption in the Properties pane", "project.res", [this] { TypeDialogCaption(QStringLiteral("SaveMe")); }, 24,
         [&](const QString& Saved) {
             const QByteArray dialog = RecordOf(Saved, "#5");
             EXPECT_TRUE(dialog.contains(Utf16("SaveMe"))) << dialog.toHex().toStdString();
             EXPECT_FALSE(dialog.contains(Utf16("Old caption")));
         }},
        {"a menu entry's caption in the Properties pane", "project.res", [this] { TypeMenuCaption(QStringLiteral("SaveMe")); }, 24,
         [&](const QString& Saved) {
             const QByteArray menu = RecordOf(Saved, "#4");
             EXPECT_TRUE(menu.contains(Utf16("SaveMe"))) << menu.toHex().toStdString();
             EXPECT_FALSE(menu.contains(Utf16("&Open")));
         }},
        {"an accelerator's key in the Properties pane", "project.res", [this] { TypeAcceleratorKey(QStringLiteral("Ctrl+B")); }, 24,
         [&](const QString& Saved) {
             // One entry, the last: virtual key and Ctrl (0x89), the key B, command 101.
             EXPECT_EQ(RecordOf(Saved, "#9").toHex().toStdString(), "890042006500" "0000");
         }},
        {"text typed into a page", "project.res", [this] { TypePageText(QStringLiteral("SaveMe")); }, 24,
         [&](const QString& Saved) { EXPECT_EQ(RecordOf(Saved, "#23"), QByteArray(Page) + "SaveMe"); }, true, true},
        {"an include file's name", "project.rc", [this] { TypeIncludeName(QStringLiteral("extra.h")); }, 6,
         [&](const QString& Saved) {
             EXPECT_TRUE(QString::fromLatin1(ReadAll(Saved)).contains(QStringLiteral("#include \"extra.h\"")))
                 << ReadAll(Saved).toStdString();
             EXPECT_TRUE(QFileInfo::exists(Dir.filePath(QStringLiteral("extra.h"))));
             // windres reads the script with the header it names.
             const QString res = Dir.filePath(QStringLiteral("back.res"));
             const TPeerToolResult run =
                 RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, Saved, res), 60000, Dir.path());
             EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
             EXPECT_FALSE(RecordOf(res, "#6").isEmpty());
         },
         false},
    };
    struct TWay {
        const char* Name;
        std::function<void(const TCase&)> Leave;
        bool Asks;           // the save question is asked (and answered Yes)
        bool Closes;         // the window closes
        const char* SavedAs; // the file written, when not the one opened
    };
    const TWay ways[] = {
        {"Ctrl+S", [this](const TCase&) { Key(Qt::Key_S, Qt::ControlModifier); }, false, false, nullptr},
        {"Save as",
         [this](const TCase& c) {
             Prompts->SaveName = Dir.filePath(QStringLiteral("other.") + QFileInfo(QString::fromLatin1(c.File)).suffix());
             ASSERT_TRUE(Form->Action(QStringLiteral("ActionFileSaveAs"))->isEnabled());
             Form->Action(QStringLiteral("ActionFileSaveAs"))->trigger();
             Settle();
         },
         false, false, "other"},
        {"Alt+F4 answered Yes", [this](const TCase&) { Key(Qt::Key_F4, Qt::AltModifier); }, true, true, nullptr},
        {"File > New answered Yes",
         [this](const TCase&) {
             Form->Action(QStringLiteral("ActionFileNewModule"))->trigger();
             Settle();
         },
         true, false, nullptr},
        // The open dialog that follows is cancelled.
        {"Ctrl+O answered Yes", [this](const TCase&) { Key(Qt::Key_O, Qt::ControlModifier); }, true, false, nullptr},
        {"a click on another item, then Ctrl+S",
         [this](const TCase& c) {
             ClickNode(ItemOfType(c.Away));
             Key(Qt::Key_S, Qt::ControlModifier);
         },
         false, false, nullptr},
    };
    for (const TCase& c : cases)
        for (const TWay& way : ways) {
            if (way.SavedAs && !c.SaveAs) continue;
            SCOPED_TRACE(std::string(c.Name) + ", " + way.Name);
            Restart(QString::fromLatin1(c.File));
            if (HasFatalFailure()) return;
            c.Type();
            if (HasFatalFailure()) return;
            ASSERT_NE(Form->FrameAtelier()->HasPendingEdits(), c.AtOnce);
            EXPECT_EQ(Form->Dirty(), c.AtOnce);
            Prompts->Answers = {IMainFormPrompts::paYes};
            Prompts->Asked.clear();
            way.Leave(c);
            if (HasFatalFailure()) return;
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(Prompts->Asked.filter(QStringLiteral("has been modified")).size(), way.Asks ? 1 : 0)
                << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(Form->isVisible(), !way.Closes);
            const QString saved = way.SavedAs ? Dir.filePath(QString::fromLatin1(way.SavedAs) + QLatin1Char('.') +
                                                             QFileInfo(QString::fromLatin1(c.File)).suffix())
                                              : Dir.filePath(QString::fromLatin1(c.File));
            c.Check(saved);
            if (Form->isVisible()) {
                EXPECT_FALSE(Form->FrameAtelier()->HasPendingEdits());
                EXPECT_FALSE(Form->Dirty());
            }
        }
}

} // namespace typed_in_every_editor_test
