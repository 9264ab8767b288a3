// A manifest added to a new file, edited on its pages in the real docked main window: the first edit
// changes only what was edited, the rest of the new manifest's text (its layout, its line ends) stays
// byte for byte, and the saved RES holds that text, which xmllint reads with the value typed.
#include "DialogEditorWindowTesting.h"
#include "SavedFileReading.h"
#include "../platform/PeerTools.h"

#include "editors/koAtelierManifest.h"
#include "kinds/koResourceItemManifest.h"
#include "shell/koAtelierFrameCommands.h"

#include <QLineEdit>
#include <QProcessEnvironment>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace new_manifest_window_test {

namespace {

class NewManifestWindow : public DialogEditorWindowFixture {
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
    TManifestResourceItem* Manifest() const
    {
        for (TCustomResourceItem* item : *Form->FrameAtelier()->ResourceModule()->Items())
            if (auto* manifest = qobject_cast<TManifestResourceItem*>(item)) return manifest;
        return nullptr;
    }
};

} // namespace

// Each first edit of a new manifest: its data is the new manifest's text with the one value changed, and
// so is the record of the saved RES; xmllint reads the value typed there.
TEST_F(NewManifestWindow, FirstPageEditChangesOnlyWhatWasEdited)
{
    REQUIRE_PEER_TOOL(xmllint, "xmllint");
    TFrameAtelierManifest* editor = nullptr;
    const struct {
        const char* Name;
        std::function<void()> Edit;
        const char* Was;
        const char* Is;
        const char* Read; // an XPath expression xmllint answers with the value typed
        const char* Value;
    } cases[] = {
        {"the application's name",
         [&] {
             Click(editor->EditName, editor->EditName->rect().center());
             TypeOver(QStringLiteral("Typed.App"));
             Key(Qt::Key_Tab);
         },
         "name=\"Your.Application\"", "name=\"Typed.App\"", "string(/*[local-name()='assembly']/*[local-name()='assemblyIdentity']/@name)",
         "Typed.App"},
        {"a description with a character to escape",
         [&] {
             Click(editor->EditDescription, editor->EditDescription->rect().center());
             QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A & B"));
             Key(Qt::Key_Tab);
         },
         "<description></description>", "<description>A &amp; B</description>", "string(//*[local-name()='description'])", "A & B"},
        {"the execution level",
         [&] {
             editor->PageControl1->setCurrentWidget(editor->TabSheetExecution);
             Settle();
             Click(editor->ButtonUACRequireAdmin, QPoint(6, editor->ButtonUACRequireAdmin->height() / 2));
         },
         "level=\"asInvoker\"", "level=\"requireAdministrator\"", "string(//*[local-name()='requestedExecutionLevel']/@level)",
         "requireAdministrator"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Form->NewFile();
        Settle();
        GuardedCall([&] { Form->FrameAtelier()->ItemCommands()->ResourceAddKind(TManifestResourceItem::ClassInfo()); });
        Settle();
        TManifestResourceItem* manifest = Manifest();
        ASSERT_NE(manifest, nullptr);
        const QByteArray made = manifest->DataBytes();
        ASSERT_EQ(made, ManifestTemplate());
        IResourceItemEditorPtr shown = EditInWindow(*Form, manifest);
        editor = shown ? dynamic_cast<TFrameAtelierManifest*>(shown->GetControl()) : nullptr;
        ASSERT_NE(editor, nullptr);
        c.Edit();
        QByteArray expected = made;
        ASSERT_TRUE(expected.contains(c.Was));
        expected.replace(c.Was, c.Is);
        EXPECT_EQ(manifest->DataBytes().toStdString(), expected.toStdString());

        const QString res = Dir.filePath(QStringLiteral("new%1.res").arg(++n));
        Prompts->SaveName = res;
        Prompts->WarningAnswer = true;
        Prompts->Errors.clear();
        EXPECT_TRUE(Form->SaveFile(true)) << Prompts->Errors.join(QLatin1Char('|')).toStdString();
        Settle();
        const QByteArray saved = RecordOf(res, "#24");
        EXPECT_EQ(saved.toStdString(), expected.toStdString());
        EXPECT_EQ(XPath(saved, QString::fromLatin1(c.Read)), QString::fromLatin1(c.Value));
    }
}

// A new manifest names the processor of the module it is added to for the common controls it depends on,
// and the number a loader looks for (2 in a library, 1 elsewhere); its lines end in CR LF throughout. A
// 64-bit program saved with it starts under wine.
TEST_F(NewManifestWindow, NewManifestFollowsTheModulesProcessorAndKind)
{
    REQUIRE_PEER_TOOL(xmllint, "xmllint");
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    REQUIRE_PEER_TOOL(gcc, "x86_64-w64-mingw32-gcc");
    const QString windres32 = FindPeerTool(QStringLiteral("i686-w64-mingw32-windres"));
    const QString gcc32 = FindPeerTool(QStringLiteral("i686-w64-mingw32-gcc"));
    const QString wine = FindPeerTool(QStringLiteral("wine64"), {QStringLiteral("/usr/lib/wine")});
    ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("data.rc")), "7 RCDATA { \"seven\" }\n"));
    ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("main.c")), "#include <stdio.h>\nint main(void) { puts(\"OK\"); return 0; }\n"));
    ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("lib.c")), "__declspec(dllexport) int seven(void) { return 7; }\n"));
    // A module built from data.rc and the C file by those tools; empty when they are missing.
    const auto build = [&](const QString& Windres, const QString& Gcc, const QStringList& Options, const QString& Source,
                           const QString& Out) -> QString {
        if (Windres.isEmpty() || Gcc.isEmpty()) return {};
        const QString object = Dir.filePath(Out + QStringLiteral(".o"));
        const TPeerToolResult compiled =
            RunPeerTool(Windres, {Dir.filePath(QStringLiteral("data.rc")), QStringLiteral("-O"), QStringLiteral("coff"), QStringLiteral("-o"), object});
        EXPECT_TRUE(compiled.Ok()) << compiled.Describe().toStdString();
        const TPeerToolResult linked = RunPeerTool(Gcc, QStringList{Dir.filePath(Source), object} + Options +
                                                            QStringList{QStringLiteral("-o"), Dir.filePath(Out)}, 120000, Dir.path());
        EXPECT_TRUE(linked.Ok()) << linked.Describe().toStdString();
        return Dir.filePath(Out);
    };
    const auto res = [&] {
        const QString out = Dir.filePath(QStringLiteral("data.res"));
        const TPeerToolResult run = RunPeerTool(windres, {Dir.filePath(QStringLiteral("data.rc")), QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-o"), out});
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
        return out;
    };
    const struct {
        const char* Name;
        QString Module;
        const char* Architecture;
        int Number;
        bool Run; // saved and started under wine
    } cases[] = {
        {"a 64-bit program", build(windres, gcc, {}, QStringLiteral("main.c"), QStringLiteral("app64.exe")), "amd64", 1, true},
        {"a 32-bit program", build(windres32, gcc32, {}, QStringLiteral("main.c"), QStringLiteral("app32.exe")), "x86", 1, false},
        {"a 64-bit library", build(windres, gcc, {QStringLiteral("-shared")}, QStringLiteral("lib.c"), QStringLiteral("lib64.dll")), "amd64", 2, false},
        {"a RES", res(), "*", 1, false},
        {"an RC script", Dir.filePath(QStringLiteral("data.rc")), "*", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Module.isEmpty()) continue; // the 32-bit tools are not installed
        // The module before, changed or not, is left unsaved.
        Prompts->Answers = {IMainFormPrompts::paNo};
        Form->LoadFile(c.Module);
        Settle();
        ASSERT_NE(Form->FrameAtelier()->ResourceModule(), nullptr);
        GuardedCall([&] { Form->FrameAtelier()->ItemCommands()->ResourceAddKind(TManifestResourceItem::ClassInfo()); });
        Settle();
        TManifestResourceItem* manifest = Manifest();
        ASSERT_NE(manifest, nullptr);
        EXPECT_TRUE(manifest->NameIsInteger());
        EXPECT_EQ(manifest->NameInteger(), c.Number);
        const QByteArray made = manifest->DataBytes();
        EXPECT_EQ(made, ManifestTemplate(QString::fromLatin1(c.Architecture)));
        EXPECT_TRUE(made.endsWith("\r\n"));
        EXPECT_FALSE(QByteArray(made).replace("\r\n", "").contains('\r')) << "a carriage return alone";
        EXPECT_FALSE(QByteArray(made).replace("\r\n", "").contains('\n')) << "a line feed alone";
        EXPECT_EQ(XPath(made, QStringLiteral("string(//*[local-name()='dependentAssembly']/*[local-name()='assemblyIdentity']/@processorArchitecture)")),
                  QString::fromLatin1(c.Architecture));
        if (!c.Run || wine.isEmpty()) continue;
        const QString saved = Dir.filePath(QStringLiteral("saved.exe"));
        Prompts->SaveName = saved;
        Prompts->WarningAnswer = true;
        Prompts->Errors.clear();
        ASSERT_TRUE(Form->SaveFile(true)) << Prompts->Errors.join(QLatin1Char('|')).toStdString();
        Settle();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        const TPeerToolResult run = RunPeerTool(wine, {saved}, 180000, Dir.path(), environment);
        EXPECT_TRUE(run.Ok() && run.Out.contains("OK")) << run.Describe().toStdString() << run.Out.toStdString();
    }
}

} // namespace new_manifest_window_test
