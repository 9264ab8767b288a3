// A module's manifest edited in the real docked main window, the module saved as a script with Save As:
// leaving the manifest's editor afterwards changes nothing, and the next Ctrl+S writes nothing anew.
#include "ScriptGesturesTesting.h"
#include "../platform/PeerTools.h"
#include "../platform/WineModules.h"
#include "../rccompiler/CompilerSupport.h"

#include "editors/koAtelierManifest.h"
#include "editors/koAtelierText.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

// Its own names: the test files of a folder compile together.
namespace manifest_save_as_window_test {

class ManifestSaveAsWindow : public ScriptGesturesFixture {
public:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierManifest_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierManifest_Finalize();
        ScriptGesturesFixture::TearDown();
    }
    bool TitleMarked() const { return Form->windowTitle().contains(QStringLiteral("Changed")); }
    TCustomResourceItem* Manifest() const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (item->ResourceType() == TResourceIdent::FromOrdinal(24)) return item;
        return nullptr;
    }
    // The manifest chosen in the tree: its editor.
    TFrameAtelierManifest* ChooseManifest()
    {
        TCustomResourceItem* manifest = Manifest();
        EXPECT_NE(manifest, nullptr);
        if (!manifest) return nullptr;
        ClickNode(manifest);
        IResourceItemEditorPtr shown = Form->FrameAtelier()->GetResourceItemEditor();
        auto* editor = shown ? dynamic_cast<TFrameAtelierManifest*>(shown->GetControl()) : nullptr;
        EXPECT_NE(editor, nullptr);
        return editor;
    }
    void ClickTab(TFrameAtelierManifest* Editor, QWidget* Page)
    {
        QTabBar* tabs = Editor->PageControl1->tabBar();
        ASSERT_TRUE(tabs->isVisible());
        const QRect tab = tabs->tabRect(Editor->PageControl1->indexOf(Page));
        ASSERT_FALSE(tab.isEmpty());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tab.center());
        Settle();
        ASSERT_EQ(Editor->PageControl1->currentWidget(), Page);
    }
};

// The manifest's description typed and saved, a comment line typed on the XML page, the General tab
// clicked, Save As to a script in a folder of its own, then the Menu folder clicked in the tree: the
// window stays unmarked, and Ctrl+S leaves the script and the manifest's file as Save As wrote them
// (one RT_MANIFEST #define). windres builds the saved script, the manifest with the typed comment.
TEST_F(ManifestSaveAsWindow, LeavingTheManifestAfterSaveAsChangesNothingInterop)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    if (windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const QString module = Dir.filePath(QStringLiteral("np3.exe"));
    ASSERT_TRUE(QFile::copy(QDir(WineModulesFolder()).filePath(QStringLiteral("notepad.exe")), module));
    Form->LoadFile(module);
    Settle();
    ASSERT_NE(Module(), nullptr);
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));

    TFrameAtelierManifest* editor = ChooseManifest();
    ASSERT_NE(editor, nullptr);
    ClickTab(editor, editor->TabSheetGeneral);
    Click(editor->EditDescription, editor->EditDescription->rect().center());
    TypeText(QStringLiteral("Test app"));
    Key(Qt::Key_Return);
    CtrlS();
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    ASSERT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();

    editor = ChooseManifest();
    ASSERT_NE(editor, nullptr);
    ClickTab(editor, editor->TabSheetXML);
    QPlainTextEdit* text = editor->TextEditor()->EditText;
    ASSERT_TRUE(text->isVisible());
    // At the end of the first line, Enter and the comment.
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(0);
    cursor.movePosition(QTextCursor::EndOfLine);
    text->setTextCursor(cursor);
    text->setFocus();
    Key(Qt::Key_Return);
    TypeText(QStringLiteral("<!-- my note -->"));
    ASSERT_TRUE(Manifest()->DataBytes().contains("<!-- my note -->"));
    ClickTab(editor, editor->TabSheetGeneral);

    const QString script = Dir.filePath(QStringLiteral("np3/np3.rc"));
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("np3"))));
    Prompts->SaveName = script;
    Form->Action(QStringLiteral("ActionFileSaveAs"))->trigger();
    Settle();
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    ASSERT_TRUE(Form->windowTitle().contains(QStringLiteral("np3.rc"))) << Form->windowTitle().toStdString();
    EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
    const std::map<QString, QByteArray> saved = FilesBelow(Dir.filePath(QStringLiteral("np3")));
    const QByteArray savedScript = saved.at(QStringLiteral("np3.rc"));
    EXPECT_EQ(savedScript.count("#define RT_MANIFEST"), 1) << savedScript.toStdString();

    // The Menu folder clicked: the manifest's editor goes, and nothing was typed since the save.
    TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
    QTreeWidgetItem* menus = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0).contains(QStringLiteral("Menu"))) menus = tree->topLevelItem(i);
    ASSERT_NE(menus, nullptr);
    tree->scrollToItem(menus);
    Click(tree->viewport(), tree->visualItemRect(menus).center());
    if (Form->FrameAtelier()->SelectPending()) Form->FrameAtelier()->TimerSelectTimer();
    Settle();
    EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
    EXPECT_FALSE(Manifest()->Modified());

    CtrlS();
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    const std::map<QString, QByteArray> after = FilesBelow(Dir.filePath(QStringLiteral("np3")));
    for (const auto& [file, bytes] : saved)
        if (!file.endsWith(QLatin1String(".backup"))) {
            EXPECT_EQ(after.at(file), bytes) << file.toStdString();
        }
    EXPECT_EQ(after.at(QStringLiteral("np3.rc")).count("#define RT_MANIFEST"), 1);

    // A description typed now changes the manifest's file alone: the script stays as Save As wrote it.
    editor = ChooseManifest();
    ASSERT_NE(editor, nullptr);
    ClickTab(editor, editor->TabSheetGeneral);
    Click(editor->EditDescription, editor->EditDescription->rect().center());
    QTest::keyClick(editor->EditDescription, Qt::Key_End);
    TypeText(QStringLiteral("s"));
    Key(Qt::Key_Return);
    EXPECT_TRUE(TitleMarked()) << Form->windowTitle().toStdString();
    CtrlS();
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_EQ(FilesBelow(Dir.filePath(QStringLiteral("np3"))).at(QStringLiteral("np3.rc")).toStdString(), savedScript.toStdString());

    const QString res = Dir.filePath(QStringLiteral("np3.res"));
    const TPeerToolResult run = RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, script, res), 60000, Dir.filePath(QStringLiteral("np3")));
    ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
    bool found = false;
    for (const TResRecord& record : ReadResRecords(ReadAll(res)))
        if (record.Key().startsWith(QLatin1String("#24/"))) found = record.Data.contains("<!-- my note -->") && record.Data.contains("Test apps");
    EXPECT_TRUE(found) << "the manifest windres built holds the description and the comment";
}

} // namespace manifest_save_as_window_test
