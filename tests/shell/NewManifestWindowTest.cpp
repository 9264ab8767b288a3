// A manifest added to a new file, edited on its pages in the real docked main window: the first edit
// changes only what was edited, the rest of the new manifest's text (its layout, its line ends) stays
// byte for byte, and the saved RES holds that text, which xmllint reads with the value typed.
#include "DialogEditorWindowTesting.h"
#include "SavedFileReading.h"

#include "editors/koAtelierManifest.h"
#include "kinds/koResourceItemManifest.h"
#include "shell/koAtelierFrameCommands.h"

#include <QLineEdit>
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

} // namespace new_manifest_window_test
