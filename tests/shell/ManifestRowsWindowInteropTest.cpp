// The manifest's dependency list as a user types into it: a new row starts at its name, a row left
// without a name stops Save (nothing typed lost, nothing written), and Alt+F4 works from the
// compatibility list. The RES comes from windres; the saved manifest is read by xmllint.
#include "DialogEditorWindowTesting.h"
#include "SavedFileReading.h"
#include "../platform/PeerTools.h"
#include "editors/koAtelierManifest.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace manifest_rows_window_test {

namespace {

// Indented with tabs, as the pages never write it: a value typed back compares by content, not bytes.
const char* const Manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                             "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
                             "\t<assemblyIdentity type=\"win32\" name=\"Test.App\" version=\"1.0.0.0\"/>\n"
                             "\t<dependency>\n"
                             "\t\t<dependentAssembly>\n"
                             "\t\t\t<assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
                             "processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
                             "\t\t</dependentAssembly>\n"
                             "\t</dependency>\n"
                             "\t<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\n"
                             "\t\t<application>\n"
                             "\t\t\t<supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>\n"
                             "\t\t</application>\n"
                             "\t</compatibility>\n"
                             "</assembly>\n";

class ManifestRowsInterop : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierManifest_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierManifest_Finalize();
        DialogEditorWindowFixture::TearDown();
    }
    // The RES windres makes of the manifest, opened in the window; empty when windres is missing.
    QString Open()
    {
        const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
        if (windres.isEmpty()) return {};
        EXPECT_TRUE(WriteAll(Dir.filePath(QStringLiteral("app.manifest")), Manifest));
        Write(QStringLiteral("app.rc"), "1 24 \"app.manifest\"\n");
        const QString res = Dir.filePath(QStringLiteral("app.res"));
        const TPeerToolResult run =
            RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, Dir.filePath(QStringLiteral("app.rc")), res), 60000, Dir.path());
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
        Form->LoadFile(res);
        Settle();
        TCustomResourceItem* item = nullptr;
        for (TCustomResourceItem* each : *Form->FrameAtelier()->ResourceModule()->Items())
            if (each->ResourceType() == TResourceIdent::FromOrdinal(24)) item = each;
        EXPECT_NE(item, nullptr);
        IResourceItemEditorPtr editor = item ? EditInWindow(*Form, item) : nullptr;
        Manifest_ = editor ? dynamic_cast<TFrameAtelierManifest*>(editor->GetControl()) : nullptr;
        EXPECT_NE(Manifest_, nullptr);
        return res;
    }
    void ShowPage(QTabWidget* Pages, QWidget* Page)
    {
        Pages->setCurrentWidget(Page);
        Settle();
        ASSERT_TRUE(Page->isVisible());
    }
    QPoint CellCentre(TManifestStringGrid* Grid, int Row, int Column) const
    {
        return Grid->visualRect(Grid->model()->index(Row, Column)).center();
    }
    void ClickButtonOf(QAction* Action)
    {
        QToolButton* button = nullptr;
        for (QToolButton* each : Manifest_->findChildren<QToolButton*>())
            if (each->defaultAction() == Action && each->isVisible()) button = each;
        ASSERT_NE(button, nullptr) << Action->text().toStdString();
        Click(button, button->rect().center());
    }

    TFrameAtelierManifest* Manifest_ = nullptr;
};

} // namespace

TEST_F(ManifestRowsInterop, NamelessDependencyStopsSaveAndKeepsWhatWasTyped)
{
    REQUIRE_PEER_TOOL(xmllint, "xmllint");
    const QString res = Open();
    if (res.isEmpty()) GTEST_SKIP() << "windres is not installed";
    ASSERT_NE(Manifest_, nullptr);
    const QByteArray read = ReadAll(res);
    ShowPage(Manifest_->PageControl1, Manifest_->TabSheetDependencies);
    TManifestStringGrid* grid = Manifest_->FDependencyListAssembly;

    // On the architecture of the row there, Add opens the new row's name.
    Click(grid->viewport(), CellCentre(grid, 0, 2));
    ASSERT_EQ(grid->currentColumn(), 2);
    ClickButtonOf(Manifest_->ActionDependencyAddAssembly);
    ASSERT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->currentColumn(), 0);
    ASSERT_TRUE(grid->EditorMode());
    const int row = grid->Row() - grid->FixedRows();

    // Only a version typed: Save stops, names the row, writes nothing, and the version stays.
    Key(Qt::Key_Escape);
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(grid->viewport(), CellCentre(grid, row, 1)));
    Settle();
    ASSERT_TRUE(grid->EditorMode());
    TypeOver(QStringLiteral("2.0.0.0"));
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(Prompts->Errors.size(), 1);
    EXPECT_TRUE(Prompts->Errors[0].contains(QStringLiteral("a dependent assembly (version 2.0.0.0) has no name")))
        << Prompts->Errors[0].toStdString();
    EXPECT_EQ(ReadAll(res), read);
    EXPECT_EQ(grid->Cells(1, row + grid->FixedRows()), QStringLiteral("2.0.0.0"));
    EXPECT_TRUE(Form->Dirty());

    // Named, it saves with what was typed before.
    Prompts->Errors.clear();
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(grid->viewport(), CellCentre(grid, row, 0)));
    Settle();
    ASSERT_TRUE(grid->EditorMode());
    TypeOver(QStringLiteral("Other.Assembly"));
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Form->Dirty());
    const QByteArray manifest = RecordOf(res, "#24");
    EXPECT_EQ(XPath(manifest, QStringLiteral("string(//*[local-name()='assemblyIdentity'][@name='Other.Assembly']/@version)")),
              QStringLiteral("2.0.0.0"));
    EXPECT_EQ(XPath(manifest, QStringLiteral("count(//*[local-name()='dependentAssembly']/*[local-name()='assemblyIdentity'][not(@name)])")),
              QStringLiteral("0"));
}

// The dependency page as first shown (no row chosen): Add appends a row, makes it current and opens its
// name; a click on the old row and Delete remove that row, not the new one; the new one deleted too,
// Ctrl+S writes no dependency (xmllint) and the list shows no row but the blank one to type in.
TEST_F(ManifestRowsInterop, AddAppendsAndDeleteTakesTheRowClicked)
{
    REQUIRE_PEER_TOOL(xmllint, "xmllint");
    const QString res = Open();
    if (res.isEmpty()) GTEST_SKIP() << "windres is not installed";
    ASSERT_NE(Manifest_, nullptr);
    ShowPage(Manifest_->PageControl1, Manifest_->TabSheetDependencies);
    TManifestStringGrid* grid = Manifest_->FDependencyListAssembly;
    const int first = grid->FixedRows();
    const QString old = grid->Cells(0, first);
    ASSERT_FALSE(old.isEmpty());

    ClickButtonOf(Manifest_->ActionDependencyAddAssembly);
    ASSERT_EQ(grid->RowCount(), first + 2);
    EXPECT_EQ(grid->Cells(0, first), old) << "the new row went on top";
    EXPECT_EQ(grid->Row(), first + 1);
    EXPECT_EQ(grid->currentColumn(), 0);
    ASSERT_TRUE(grid->EditorMode());
    TypeOver(QStringLiteral("New.Assembly"));

    Click(grid->viewport(), CellCentre(grid, 0, 1));
    EXPECT_EQ(grid->Row(), first);
    ClickButtonOf(Manifest_->ActionDependencyDeleteAssembly);
    ASSERT_EQ(grid->RowCount(), first + 1);
    EXPECT_EQ(grid->Cells(0, first), QStringLiteral("New.Assembly"));

    Click(grid->viewport(), CellCentre(grid, 0, 1));
    ClickButtonOf(Manifest_->ActionDependencyDeleteAssembly);
    EXPECT_TRUE(grid->IsEmpty());
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Form->Dirty());
    const QByteArray manifest = RecordOf(res, "#24");
    EXPECT_EQ(XPath(manifest, QStringLiteral("count(//*[local-name()='dependentAssembly'])")), QStringLiteral("0"));
    EXPECT_EQ(grid->RowCount(), first + 1);
    EXPECT_TRUE(grid->IsEmpty());
}

// Values typed on the pages and typed back, by whatever field: the manifest is what was read, unmarked,
// and Ctrl+S writes the RES as read.
TEST_F(ManifestRowsInterop, ValuesTypedBackLeaveTheManifestAsRead)
{
    const QString res = Open();
    if (res.isEmpty()) GTEST_SKIP() << "windres is not installed";
    ASSERT_NE(Manifest_, nullptr);
    const QByteArray read = ReadAll(res);
    const struct {
        const char* Name;
        std::function<void()> Type, TypeBack;
    } cases[] = {
        {"application name",
         [&] {
             Click(Manifest_->EditName, Manifest_->EditName->rect().center());
             TypeOver(QStringLiteral("Other.App"));
             Key(Qt::Key_Tab);
         },
         [&] {
             Click(Manifest_->EditName, Manifest_->EditName->rect().center());
             TypeOver(QStringLiteral("Test.App"));
             Key(Qt::Key_Tab);
         }},
        {"a description where none was read, typed and erased",
         [&] {
             Click(Manifest_->EditDescription, Manifest_->EditDescription->rect().center());
             QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("d"));
             Settle();
         },
         [&] {
             Key(Qt::Key_Backspace);
             Key(Qt::Key_Tab);
         }},
        {"a dependency's version",
         [&] {
             ShowPage(Manifest_->PageControl1, Manifest_->TabSheetDependencies);
             TManifestStringGrid* grid = Manifest_->FDependencyListAssembly;
             QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(grid->viewport(), CellCentre(grid, 0, 1)));
             Settle();
             TypeOver(QStringLiteral("6.1.0.0"));
             Key(Qt::Key_Return);
         },
         [&] {
             TManifestStringGrid* grid = Manifest_->FDependencyListAssembly;
             QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(grid->viewport(), CellCentre(grid, 0, 1)));
             Settle();
             TypeOver(QStringLiteral("6.0.0.0"));
             Key(Qt::Key_Return);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ShowPage(Manifest_->PageControl1, Manifest_->TabSheetGeneral);
        c.Type();
        EXPECT_TRUE(Form->Dirty());
        c.TypeBack();
        EXPECT_FALSE(Form->Dirty());
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ReadAll(res), read);
    }
}

// The compatibility list takes no key the window's commands need: Alt+F4 closes the window from it,
// with its cell's editor open or not.
TEST_F(ManifestRowsInterop, AltF4ClosesFromTheCompatibilityList)
{
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editing a cell" : "a cell selected");
        if (!Form) Form = ShowMainWindow(Prompts);
        const QString res = Open();
        if (res.isEmpty()) GTEST_SKIP() << "windres is not installed";
        ASSERT_NE(Manifest_, nullptr);
        ShowPage(Manifest_->PageControl1, Manifest_->TabSheetCompatibility);
        TManifestStringGrid* grid = Manifest_->FCompatibilityList;
        if (editing)
            QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(grid->viewport(), CellCentre(grid, 0, 0)));
        else
            QTest::mouseClick(Window(), Qt::LeftButton, {}, At(grid->viewport(), CellCentre(grid, 0, 0)));
        Settle();
        ASSERT_EQ(grid->EditorMode(), editing);
        ASSERT_TRUE(grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == grid);
        Key(Qt::Key_F4, Qt::AltModifier);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(Form->isVisible());
        CloseMainWindow(Form, Prompts);
        Manifest_ = nullptr;
    }
}

// A system typed that the list refuses stays shown to be mended: it is said once, and Save and Exit stop on
// it with the same reason (they would drop it unseen); taken away, the window closes as read.
TEST_F(ManifestRowsInterop, RefusedSystemStopsSaveAndExit)
{
    const QString res = Open();
    if (res.isEmpty()) GTEST_SKIP() << "windres is not installed";
    ASSERT_NE(Manifest_, nullptr);
    const QByteArray read = ReadAll(res);
    ShowPage(Manifest_->PageControl1, Manifest_->TabSheetCompatibility);
    TManifestStringGrid* grid = Manifest_->FCompatibilityList;
    QTest::mouseClick(Window(), Qt::LeftButton, {}, At(grid->viewport(), CellCentre(grid, 0, 0)));
    Settle();
    Key(Qt::Key_Down); // past the last row: a new row, edited at once
    Settle();
    ASSERT_TRUE(grid->EditorMode());
    ASSERT_EQ(grid->RowCount(), 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("garbage"));
    Key(Qt::Key_Return);
    Settle();
    EXPECT_EQ(Prompts->Errors, QStringList{QStringLiteral("Atelier: Invalid OS identifier")});
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("garbage"));

    const QStringList ways[] = {{QStringLiteral("Ctrl+S")}, {QStringLiteral("Alt+F4")}};
    for (const QStringList& way : ways) {
        SCOPED_TRACE(way[0].toStdString());
        Prompts->Errors.clear();
        if (way[0] == QLatin1String("Ctrl+S"))
            Key(Qt::Key_S, Qt::ControlModifier);
        else
            Key(Qt::Key_F4, Qt::AltModifier);
        Settle();
        EXPECT_EQ(Prompts->Errors,
                  QStringList{QStringLiteral("Atelier: Invalid OS identifier: \"garbage\" in the manifest's Compatibility list is not "
                                             "written until it is mended or deleted.")});
        EXPECT_TRUE(Form->isVisible());
        EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("garbage")) << "what was typed stays";
        EXPECT_EQ(ReadAll(res), read);
    }

    // Taken away, nothing is left to lose: the window closes without a question and the file is as read.
    Prompts->Errors.clear();
    QTest::mouseClick(Window(), Qt::LeftButton, {}, At(grid->viewport(), CellCentre(grid, 1, 0)));
    Settle();
    Key(Qt::Key_Delete, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(grid->RowCount(), 1);
    Key(Qt::Key_F4, Qt::AltModifier);
    Settle();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(ReadAll(res), read);
}

} // namespace manifest_rows_window_test
