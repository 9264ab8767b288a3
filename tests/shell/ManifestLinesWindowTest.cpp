// A manifest's page edits in the real docked main window change only their lines: an element added goes
// in as lines indented like its neighbours (tabs, two or four blanks, CR LF or LF, or on the one line of a
// manifest without line breaks), one removed takes out exactly its lines, and every other byte of the
// text windres put into the RES stays. The saved RES's manifest is read by xmllint.
#include "DialogEditorWindowTesting.h"
#include "SavedFileReading.h"
#include "../platform/PeerTools.h"
#include "editors/koAtelierManifest.h"

#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace manifest_lines_window_test {

namespace {

// A line of a manifest at its depth; a style lays the lines out.
struct TLine {
    // The nesting level of the line; Render writes this many copies of the style's indent before
    // the text, unless the style has no line end.
    int Depth;
    QByteArray Text;
};
using TLines = QList<TLine>;

// One way a person may have laid out the manifest. Every gesture runs under every style, so the
// lines the editor adds must copy whichever indent and line end the file already uses.
struct TStyle {
    const char* Name;
    QByteArray Indent;  // one level
    QByteArray LineEnd; // empty: the whole manifest on one line
};

// Joins the lines, each preceded by Depth copies of the indent and followed by the line end. For
// example, depth 2 with four blanks and CR LF gives eight blanks, the text, then CR LF. With an
// empty line end the indent is dropped as well, so the one-line style has nothing between
// elements.
QByteArray Render(const TLines& Lines, const TStyle& Style)
{
    QByteArray text;
    for (const TLine& line : Lines) text += Style.Indent.repeated(Style.LineEnd.isEmpty() ? 0 : line.Depth) + line.Text + Style.LineEnd;
    return text;
}

// Shared by both manifests, so their rendered texts differ only where the namespaces are written.
const QByteArray Declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
const QByteArray Controls = R"(<assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0" )"
                            R"(processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>)";

// The settings in the v3 namespace declared on each element.
const TLines Plain = {
    {0, Declaration},
    {0, R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)"},
    {1, R"(<assemblyIdentity type="win32" name="Test.App" version="1.0.0.0" processorArchitecture="amd64"/>)"},
    {1, "<dependency>"},
    {2, "<dependentAssembly>"},
    {3, Controls},
    {2, "</dependentAssembly>"},
    {1, "</dependency>"},
    {1, R"(<file name="a.dll"/>)"},
    {1, R"(<file name="b.dll"/>)"},
    {1, R"(<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">)"},
    {2, "<security>"},
    {3, "<requestedPrivileges>"},
    {4, R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"},
    {3, "</requestedPrivileges>"},
    {2, "</security>"},
    {1, "</trustInfo>"},
    {1, R"(<application xmlns="urn:schemas-microsoft-com:asm.v3">)"},
    {2, "<windowsSettings>"},
    {3, R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>)"},
    {2, "</windowsSettings>"},
    {1, "</application>"},
    {0, "</assembly>"},
};

// The v3 namespace through a prefix declared on the root, the settings' namespace the default of theirs.
const TLines Prefixed = {
    {0, Declaration},
    {0, R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" xmlns:asmv3="urn:schemas-microsoft-com:asm.v3" manifestVersion="1.0">)"},
    {1, R"(<assemblyIdentity type="win32" name="Test.App" version="1.0.0.0" processorArchitecture="amd64"/>)"},
    {1, "<dependency>"},
    {2, "<dependentAssembly>"},
    {3, Controls},
    {2, "</dependentAssembly>"},
    {1, "</dependency>"},
    {1, R"(<file name="a.dll"/>)"},
    {1, R"(<file name="b.dll"/>)"},
    {1, "<asmv3:trustInfo>"},
    {2, "<asmv3:security>"},
    {3, "<asmv3:requestedPrivileges>"},
    {4, R"(<asmv3:requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"},
    {3, "</asmv3:requestedPrivileges>"},
    {2, "</asmv3:security>"},
    {1, "</asmv3:trustInfo>"},
    {1, "<asmv3:application>"},
    {2, R"(<asmv3:windowsSettings xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">)"},
    {3, "<dpiAware>true</dpiAware>"},
    {2, "</asmv3:windowsSettings>"},
    {1, "</asmv3:application>"},
    {0, "</assembly>"},
};

// The index of the first line containing Text, which the After functions use to find where the
// editor should have inserted or removed lines. When nothing matches, a failure is recorded and 0
// is answered, so the case fails instead of indexing out of range.
qsizetype LineWith(const TLines& Lines, const char* Text)
{
    for (qsizetype i = 0; i < Lines.size(); ++i)
        if (Lines[i].Text.contains(Text)) return i;
    ADD_FAILURE() << "no line holds " << Text;
    return 0;
}

// Runs on DialogEditorWindowFixture's window, using its Form, Prompts, Dir, Click and Key, and
// adds the manifest editor's unit around it.
class ManifestLinesWindow : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        // After a fatal failure in the base set-up, the manifest unit is not initialized.
        if (HasFatalFailure()) return;
        koAtelierManifest_Initialize();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the window is closed without saving, then the manifest unit is
        // finalized, then the base fixture is torn down.
        CloseMainWindow(Form, Prompts);
        koAtelierManifest_Finalize();
        DialogEditorWindowFixture::TearDown();
    }
    // The RES windres makes of Text, opened in the window with the manifest's editor shown.
    QString Open(const QString& Windres, const QByteArray& Text, const QString& Name)
    {
        EXPECT_TRUE(WriteAll(Dir.filePath(Name + QStringLiteral(".manifest")), Text));
        // The .rc names the manifest file as resource 1 of type 24, so windres, run in Dir, packs
        // the file's bytes unchanged into Name.res.
        EXPECT_TRUE(WriteAll(Dir.filePath(Name + QStringLiteral(".rc")), "1 24 \"" + Name.toUtf8() + ".manifest\"\n"));
        const QString res = Dir.filePath(Name + QStringLiteral(".res"));
        const TPeerToolResult run = RunPeerTool(
            Windres, ResourceCompilerArguments(TResourceCompiler::Windres, Dir.filePath(Name + QStringLiteral(".rc")), res), 60000, Dir.path());
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
        // The module before, changed or not, is left unsaved.
        Prompts->Answers = {IMainFormPrompts::paNo};
        Form->LoadFile(res);
        Settle();
        TCustomResourceItem* item = nullptr;
        // Keeps the last item of type 24 found in the loaded module.
        for (TCustomResourceItem* each : *Form->FrameAtelier()->ResourceModule()->Items())
            if (each->ResourceType() == TResourceIdent::FromOrdinal(24)) item = each;
        EXPECT_NE(item, nullptr);
        // A missing item leaves the editor and Manifest null, and the test's ASSERT_NE on Manifest
        // then stops the case before any gesture runs.
        IResourceItemEditorPtr editor = item ? EditInWindow(*Form, item) : nullptr;
        // Any other kind of editor control gives null through dynamic_cast.
        Manifest = editor ? dynamic_cast<TFrameAtelierManifest*>(editor->GetControl()) : nullptr;
        EXPECT_NE(Manifest, nullptr);
        return res;
    }
    // Switches the tab widget to Page and requires it to be visible, so the later clicks land on
    // shown widgets.
    void ShowPage(QTabWidget* Pages, QWidget* Page)
    {
        Pages->setCurrentWidget(Page);
        Settle();
        ASSERT_TRUE(Page->isVisible());
    }
    // Finds the visible tool button bound to Action and clicks its centre, so the action runs
    // through the button as a person triggers it. If several visible buttons share the action, the
    // last one found is clicked.
    void ClickButtonOf(QAction* Action)
    {
        QToolButton* button = nullptr;
        for (QToolButton* each : Manifest->findChildren<QToolButton*>())
            if (each->defaultAction() == Action && each->isVisible()) button = each;
        ASSERT_NE(button, nullptr) << Action->text().toStdString();
        Click(button, button->rect().center());
    }
    // Clicks the centre of the row's first cell in the grid's viewport, which makes that row the
    // selected one.
    void ClickRowOf(TManifestStringGrid* Grid, int Row)
    {
        Click(Grid->viewport(), Grid->visualRect(Grid->model()->index(Row, 0)).center());
    }

    // Set again by every Open to the manifest frame of the shown editor; null if no such editor
    // opened.
    TFrameAtelierManifest* Manifest = nullptr;
};

} // namespace

TEST_F(ManifestLinesWindow, AddedAndRemovedElementsChangeOnlyTheirLines)
{
    // Both peer tools are needed: windres builds each RES, and xmllint reads the saved manifest.
    REQUIRE_PEER_TOOL(xmllint, "xmllint");
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const TStyle styles[] = {
        {"tabs and LF", "\t", "\n"},
        {"two blanks and LF", "  ", "\n"},
        {"four blanks and CR LF", "    ", "\r\n"},
        {"one line", "", ""},
    };
    // Each gesture pairs what a person does in the editor with the exact lines the manifest should
    // hold afterwards, plus an XPath check that the saved XML still means the intended thing.
    const struct {
        const char* Name;
        std::function<void()> Gesture;
        // The lines the manifest holds after the gesture, from those it held.
        std::function<TLines(TLines, bool Prefixed)> After;
        const char* Read; // an XPath expression xmllint answers with Value
        const char* Value;
    } gestures[] = {
        {"a file added on the Files tab",
         [&] {
             ShowPage(Manifest->PageControl1, Manifest->TabSheetDependencies);
             ShowPage(Manifest->PageControlDependencies, Manifest->PageControlDependencies->widget(1));
             ClickRowOf(Manifest->FDependencyListFile, 1);
             ClickButtonOf(Manifest->ActionDependencyAddFile);
             // Add leaves the grid editing the new row; TypeOver replaces its text and Return
             // commits it.
             ASSERT_TRUE(Manifest->FDependencyListFile->EditorMode());
             TypeOver(QStringLiteral("new.dll"));
             Key(Qt::Key_Return);
         },
         [](TLines Lines, bool) {
             // The new element is expected as the root's last child, just before </assembly>, not
             // beside the other file lines, and at depth 1 like them.
             Lines.insert(Lines.size() - 1, {1, R"(<file name="new.dll"/>)"});
             return Lines;
         },
         "count(//*[local-name()='file'])", "3"},
        {"a file deleted",
         [&] {
             ShowPage(Manifest->PageControl1, Manifest->TabSheetDependencies);
             ShowPage(Manifest->PageControlDependencies, Manifest->PageControlDependencies->widget(1));
             // Row 1 is b.dll, so one file remains and xmllint's concat answers "1" followed by
             // "a.dll".
             ClickRowOf(Manifest->FDependencyListFile, 1);
             ClickButtonOf(Manifest->ActionDependencyDeleteFile);
         },
         [](TLines Lines, bool) {
             Lines.removeAt(LineWith(Lines, "b.dll"));
             return Lines;
         },
         "concat(count(//*[local-name()='file']), //*[local-name()='file']/@name)", "1a.dll"},
        {"the only dependent assembly deleted, with the elements around it",
         [&] {
             ShowPage(Manifest->PageControl1, Manifest->TabSheetDependencies);
             ShowPage(Manifest->PageControlDependencies, Manifest->PageControlDependencies->widget(0));
             ClickRowOf(Manifest->FDependencyListAssembly, 0);
             ClickButtonOf(Manifest->ActionDependencyDeleteAssembly);
         },
         [](TLines Lines, bool) {
             // The enclosing dependency element goes too, from <dependency> through </dependency>.
             // In both manifests that is indices 3 to 7, five lines.
             const qsizetype from = LineWith(Lines, "<dependency>");
             Lines.remove(from, LineWith(Lines, "</dependency>") - from + 1);
             return Lines;
         },
         "count(//*[local-name()='dependency'])", "0"},
        {"auto-elevate checked, in the settings' namespace",
         [&] {
             ShowPage(Manifest->PageControl1, Manifest->TabSheetExecution);
             // The click lands 6 pixels in from the left edge, at half height, where the box
             // itself is drawn.
             Click(Manifest->CheckBoxAutoElevate, QPoint(6, Manifest->CheckBoxAutoElevate->height() / 2));
         },
         [](TLines Lines, bool Prefixed) {
             // The new element follows dpiAware at depth 3. In Plain it declares the settings
             // namespace itself, as dpiAware does. In Prefixed the windowsSettings element already
             // makes that namespace the default, so autoElevate needs no xmlns.
             Lines.insert(LineWith(Lines, "<dpiAware") + 1,
                          {3, Prefixed ? QByteArray("<autoElevate>true</autoElevate>")
                                       : QByteArray(R"(<autoElevate xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</autoElevate>)")});
             return Lines;
         },
         "string(//*[local-name()='autoElevate' and namespace-uri()='http://schemas.microsoft.com/SMI/2005/WindowsSettings'])", "true"},
        {"DPI awareness left to the system: the settings go with their element",
         [&] {
             ShowPage(Manifest->PageControl1, Manifest->TabSheetUI);
             // Checked, then grayed: the tri-state box's next click.
             Click(Manifest->CheckBoxDPIAware, QPoint(6, Manifest->CheckBoxDPIAware->height() / 2));
             // The second click is made only when the first did not already leave the box grayed;
             // the assertion then requires the grayed state either way.
             if (Manifest->CheckBoxDPIAware->checkState() != Qt::PartiallyChecked)
                 Click(Manifest->CheckBoxDPIAware, QPoint(6, Manifest->CheckBoxDPIAware->height() / 2));
             ASSERT_EQ(Manifest->CheckBoxDPIAware->checkState(), Qt::PartiallyChecked);
         },
         [](TLines Lines, bool) {
             // Removes everything from the first line naming application through the next one, its
             // closing tag. In Plain that is indices 17 to 21, five lines, which takes
             // windowsSettings and dpiAware with them.
             const qsizetype from = LineWith(Lines, "application");
             qsizetype to = from + 1;
             while (to < Lines.size() && !Lines[to].Text.contains("application")) ++to;
             Lines.remove(from, to - from + 1);
             return Lines;
         },
         "count(//*[local-name()='dpiAware' or local-name()='windowsSettings' or local-name()='application'])", "0"},
    };
    // Numbers the files m1, m2 and so on, so each case writes a fresh manifest, RC and RES: 2
    // namespace forms, 4 styles and 5 gestures give 40 cases.
    int n = 0;
    for (const bool prefixed : {false, true})
        for (const TStyle& style : styles)
            for (const auto& gesture : gestures) {
                SCOPED_TRACE(std::string(prefixed ? "prefixed, " : "") + style.Name + ": " + gesture.Name);
                const TLines read = prefixed ? Prefixed : Plain;
                const QByteArray text = Render(read, style);
                const QString res = Open(windres, text, QStringLiteral("m%1").arg(++n));
                ASSERT_NE(Manifest, nullptr);
                // Before any edit, the RES's manifest record must equal the rendered text byte for
                // byte, so every later difference comes from the editor's save.
                ASSERT_EQ(RecordOf(res, "#24"), text) << "windres keeps the text";
                gesture.Gesture();
                ASSERT_FALSE(HasFatalFailure());
                Key(Qt::Key_S, Qt::ControlModifier);
                // Any error shown during the save fails the case; the list is cleared so the next
                // case starts empty.
                EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
                Prompts->Errors.clear();
                const QByteArray saved = RecordOf(res, "#24");
                // The saved bytes must equal the expected lines rendered in the same style, which
                // catches a changed indent, a changed line end or any altered untouched byte. The
                // XPath check then confirms that xmllint reads the result with the intended
                // meaning.
                EXPECT_EQ(saved.toStdString(), Render(gesture.After(read, prefixed), style).toStdString());
                EXPECT_EQ(XPath(saved, QString::fromLatin1(gesture.Read)), QString::fromLatin1(gesture.Value));
            }
}

} // namespace manifest_lines_window_test
