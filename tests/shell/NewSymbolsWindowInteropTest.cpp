// Names typed in the real docked main window as a person types them, and what C code and the resource
// compilers then see: a name typed as a new resource's ID is defined in the project's header, a new
// project saved as a script has a header with every symbol, and a string whose text is a macro of the
// project is changed where the macro is defined.
#include "ScriptGesturesTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"

#include "editors/koAtelierStrings.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemManifest.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemToolbar.h"
#include "model/koResourcesSymbols.h"
#include "shell/koAtelierFrameCommands.h"
#include "shell/koDialogs.h"
#include "shell/koMessageList.h"
#include "shell/koTreeView.h"

#include <QDir>
#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QtEndian>
#include <QTest>
#include <gtest/gtest.h>

#include <QToolBar>

#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include "TestPaths.h"

// Its own names: the test files of a folder compile together.
namespace new_symbols_window_test {

namespace {

const char* const WizardProject = ATELIER_TESTS_DIR "/fixtures/rc/save-as/wizard-project";
// The wizard's frame project: a toolbar with its bitmap in res\, its menu, an About box.
const char* const WizardFrame = ATELIER_TESTS_DIR "/fixtures/rc/save-as/wizard-frame";

// What windres or llvm-rc makes of Script in Folder, by record key; Errors gets what the tool said. The
// tools read `res\\app.rc2` in an #include and `res\app.ico` in a statement as names of one file on this
// system: they compile a copy of the folder that gives both names to every file of a subfolder. llvm-rc
// reads no TOOLBAR statement: it compiles the rest of the script.
std::map<QString, QByteArray> Compiled(TResourceCompiler Compiler, const QString& Folder, const QString& Script, QString& Errors)
{
    std::map<QString, QByteArray> records;
    QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(Compiler)));
    if (tool.isEmpty() && Compiler == TResourceCompiler::LlvmRc) tool = FindPeerTool(QStringLiteral("llvm-rc-14"));
    if (tool.isEmpty()) return records;
    const QString view = Folder + QStringLiteral("-peers");
    QDir(view).removeRecursively();
    for (const auto& [name, data] : FilesBelow(Folder)) {
        QStringList names{name};
        if (name.contains(QLatin1Char('/'))) names << QString(name).replace(QLatin1Char('/'), QLatin1Char('\\'))
                                                   << QString(name).replace(QLatin1Char('/'), QStringLiteral("\\\\"));
        const QByteArray text = Compiler == TResourceCompiler::LlvmRc && name == Script
                                    ? WithoutToolbarStatements(QString::fromLatin1(data)).toLatin1()
                                    : data;
        for (const QString& spelled : names) {
            QDir().mkpath(QFileInfo(QDir(view).filePath(spelled)).absolutePath());
            WriteAll(QDir(view).filePath(spelled), text);
        }
    }
    const QString res = QDir(view).filePath(QStringLiteral("out.res"));
    const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(Compiler, Script, res), 60000, view);
    Errors = run.Ok() ? QString() : run.Describe();
    for (const TResRecord& record : ReadResRecords(ReadAll(res))) records[record.Key()] = record.Data;
    QFile::remove(res);
    return records;
}

// The value text of every #define of a header, by name.
std::map<QString, QString> Defines(const QByteArray& Header)
{
    static const QRegularExpression define(QStringLiteral("^\\s*#\\s*define\\s+(\\w+)\\s+(\\S+)"), QRegularExpression::MultilineOption);
    std::map<QString, QString> values;
    for (auto it = define.globalMatch(QString::fromLatin1(Header)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        values[match.captured(1)] = match.captured(2);
    }
    return values;
}

// The designer's counter Counter of the saved header agrees with the names the save added that begin with
// Prefix: past each of their values, and moved only past values one of them holds.
void ExpectCounterAgrees(const QByteArray& Read, const QByteArray& Saved, const QString& Counter, const QString& Prefix)
{
    const auto read = Defines(Read), saved = Defines(Saved);
    const int was = read.at(Counter).toInt(), now = saved.at(Counter).toInt();
    bool movedPastAName = false;
    for (const auto& [name, value] : saved) {
        if (read.count(name) || !name.startsWith(Prefix)) continue;
        const int number = value.toInt(nullptr, 0);
        EXPECT_LT(number, now) << name.toStdString() << ": the counter gives its value again";
        movedPastAName = movedPastAName || number >= was;
    }
    EXPECT_TRUE(now == was || movedPastAName) << Counter.toStdString() << " moved from " << was << " to " << now << " past no name";
}

// The line of Lines that matches Pattern, other than the line Except; empty when none does.
QString LineMatching(const QStringList& Lines, const QString& Pattern, const QString& Except = {})
{
    const QRegularExpression form(Pattern);
    for (const QString& line : Lines)
        if (line != Except && form.match(line).hasMatch()) return line;
    return {};
}

bool HasCompilers()
{
    return !FindPeerTool(QString::fromLatin1(ResourceCompilerName(TResourceCompiler::Windres))).isEmpty() &&
           !FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc")).isEmpty();
}

// C code that includes Header and names Symbol, checked by the mingw-w64 compiler.
TPeerToolResult CompileC(const QString& Folder, const QString& Header, const QString& Symbol)
{
    const QString source = QDir(Folder).filePath(QStringLiteral("uses.c"));
    WriteAll(source, QStringLiteral("#include <windows.h>\n#include \"%1\"\nLPCSTR resource_name(void) { return MAKEINTRESOURCEA(%2); }\n")
                         .arg(Header, Symbol)
                         .toLatin1());
    const TPeerToolResult run =
        RunPeerTool(FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc")), {QStringLiteral("-fsyntax-only"), source}, 60000, Folder);
    QFile::remove(source);
    return run;
}

class NewSymbolsWindow : public ScriptGesturesFixture {
public:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierStrings_Initialize();
        koAtelierMenu_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierMenu_Finalize();
        koAtelierStrings_Finalize();
        ScriptGesturesFixture::TearDown();
    }
    // A copy of the wizard's project (or of Fixture) in a folder of its own, opened in the window.
    QString OpenWizardProject(const QString& Name, const char* Fixture = WizardProject)
    {
        const QString project = Dir.filePath(Name);
        for (const auto& [name, data] : FilesBelow(QString::fromLatin1(Fixture))) {
            EXPECT_TRUE(QDir().mkpath(QFileInfo(QDir(project).filePath(name)).absolutePath()));
            EXPECT_TRUE(WriteAll(QDir(project).filePath(name), data));
        }
        Form->LoadFile(QDir(project).filePath(QStringLiteral("app.rc")));
        Settle();
        EXPECT_NE(Module(), nullptr);
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
        return project;
    }
    // Add > kind from the Resource menu's command; the item it made.
    TCustomResourceItem* AddKind(TResourceItemClass Kind)
    {
        QSet<TCustomResourceItem*> before;
        for (TCustomResourceItem* item : *Module()->Items()) before << item;
        AddFromMenu(Kind);
        Settle();
        for (TCustomResourceItem* item : *Module()->Items())
            if (!before.contains(item) && !item->Parent() && item->ClassType() == Kind) return item;
        return nullptr;
    }
    // The item's node clicked in the tree and Name typed over its ID in the Properties pane, then Enter.
    void TypeID(TCustomResourceItem* Item, const QString& Name)
    {
        ClickNode(Item);
        if (HasFatalFailure()) return;
        PaneText(QStringLiteral("ID"), Name);
    }
    // The strings editor opened on the table, the text Old double-clicked and Typed typed over it, Enter.
    TFrameAtelierStrings* TypeString(const QString& Old, const QString& Typed)
    {
        TCustomResourceItem* table = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (qobject_cast<TStringListResourceItem*>(item)) table = item;
        auto* frame = OpenEditor<TFrameAtelierStrings>(table);
        if (!frame) return nullptr;
        TStringsListView* list = frame->ListViewStrings;
        int row = -1;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 2).data().toString() == Old) row = r;
        EXPECT_GE(row, 0) << Old.toStdString();
        if (row < 0) return nullptr;
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(list->viewport(), list->visualRect(list->model()->index(row, 2)).center()));
        Settle();
        EXPECT_NE(list->Editor(), nullptr);
        if (!list->Editor()) return nullptr;
        TypeOverAndEnter(Typed);
        return frame;
    }
};

} // namespace

// Add > Menu or Dialog in the wizard's project, a name typed as its ID, Ctrl+S: the header defines the
// name as the number the designer's counter gave the resource, and the counter moves past it; the script
// names the resource by it and only those two files change. C code that includes the header and names
// the resource compiles, and both compilers build the resource under that number.
TEST_F(NewSymbolsWindow, ANameTypedAsANewResourcesIDIsDefinedInTheHeaderInterop)
{
    if (!HasCompilers()) GTEST_SKIP() << "windres or the mingw-w64 compiler is not installed";
    const struct {
        const char* Kind;
        TResourceItemClass Class;
        const char* Name;
        const char* Statement;
        const char* Type;
    } cases[] = {
        {"menu", TMenuResourceItem::ClassInfo(), "IDR_NEWMENU", "MENU", "#4"},
        {"dialog", TDialogResourceItem::ClassInfo(), "IDD_NEWDLG", "DIALOG", "#5"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        const QString project = OpenWizardProject(QStringLiteral("project%1").arg(++n));
        const auto read = FilesBelow(project);
        TCustomResourceItem* item = AddKind(c.Class);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->NameIsInteger());
        const int number = item->NameInteger();
        EXPECT_EQ(number, 131) << "the designer's next resource value";
        TypeID(item, QString::fromLatin1(c.Name));
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        Prompts->WarningAnswer = true;
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(Form->Dirty());

        const auto saved = FilesBelow(project);
        for (const auto& [name, data] : read)
            if (name != QLatin1String("app.rc") && name != QLatin1String("resource.h"))
                EXPECT_EQ(saved.at(name), data) << name.toStdString();
        const QString header = QString::fromLatin1(saved.at(QStringLiteral("resource.h")));
        EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define\\s+%1\\s+%2\\b").arg(QLatin1String(c.Name)).arg(number))))
            << header.toStdString();
        EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("_APS_NEXT_RESOURCE_VALUE\\s+132\\b")))) << header.toStdString();
        const QString script = QString::fromLatin1(saved.at(QStringLiteral("app.rc")));
        EXPECT_TRUE(script.contains(QRegularExpression(QStringLiteral("^%1\\s+%2").arg(QLatin1String(c.Name), QLatin1String(c.Statement)),
                                                       QRegularExpression::MultilineOption)))
            << script.toStdString();
        // What was read stays as it was: the new lines come in, nothing read goes.
        for (const QByteArray& line : read.at(QStringLiteral("app.rc")).split('\n'))
            EXPECT_TRUE(saved.at(QStringLiteral("app.rc")).contains(line)) << line.toStdString();

        const TPeerToolResult c_code = CompileC(project, QStringLiteral("resource.h"), QString::fromLatin1(c.Name));
        EXPECT_TRUE(c_code.Ok()) << c_code.Describe().toStdString();
        for (TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            QString errors;
            const auto records = Compiled(compiler, project, QStringLiteral("app.rc"), errors);
            if (records.empty() && errors.isEmpty()) continue; // not installed
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
            bool byNumber = false, byText = false;
            for (const auto& [key, data] : records) {
                byNumber = byNumber || key.startsWith(QStringLiteral("%1/#%2/").arg(QLatin1String(c.Type)).arg(number));
                byText = byText || key.contains(QLatin1String(c.Name));
            }
            EXPECT_TRUE(byNumber) << "built under its number";
            EXPECT_FALSE(byText) << "built under a text name";
        }
    }
}

// Add > Manifest in the wizard's frame project, whose designer counts resources from 129: the manifest takes the
// number a loader looks for, 1, and no symbol; Ctrl+S changes the script alone and both compilers build it
// as manifest 1.
TEST_F(NewSymbolsWindow, ANewManifestIsNumberOneWhateverTheDesignersCounterInterop)
{
    if (!HasCompilers()) GTEST_SKIP() << "windres or the mingw-w64 compiler is not installed";
    const QString project = OpenWizardProject(QStringLiteral("manifest"), WizardFrame);
    const auto read = FilesBelow(project);
    TCustomResourceItem* item = AddKind(TManifestResourceItem::ClassInfo());
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->NameIsInteger());
    EXPECT_EQ(item->NameInteger(), 1);
    EXPECT_EQ(item->ID()->Symbol(), nullptr);
    Prompts->WarningAnswer = true;
    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    const auto saved = FilesBelow(project);
    for (const auto& [name, data] : read)
        if (name != QLatin1String("app.rc")) EXPECT_EQ(saved.at(name), data) << name.toStdString();
    for (TResourceCompiler compiler : ResourceCompilers) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        QString errors;
        const auto records = Compiled(compiler, project, QStringLiteral("app.rc"), errors);
        if (records.empty() && errors.isEmpty()) continue; // not installed
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        bool one = false;
        for (const auto& [key, data] : records) one = one || key.startsWith(QLatin1String("#24/#1/"));
        EXPECT_TRUE(one) << "built as manifest 1";
    }
}

// File > New, Add > Dialog, IDD_MAIN typed as its ID, File > Save As app.rc in an empty folder: the
// folder gets resource.h defining IDD_MAIN, the script includes it, C code that includes it compiles, and
// both compilers build the dialog under the header's number.
TEST_F(NewSymbolsWindow, ANewProjectSavedAsAScriptHasAHeaderWithItsSymbolsInterop)
{
    if (!HasCompilers()) GTEST_SKIP() << "windres or the mingw-w64 compiler is not installed";
    Form->NewFile();
    Settle();
    ASSERT_NE(Module(), nullptr);
    TCustomResourceItem* dialog = AddKind(TDialogResourceItem::ClassInfo());
    ASSERT_NE(dialog, nullptr);
    TypeID(dialog, QStringLiteral("IDD_MAIN"));
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    ASSERT_TRUE(dialog->NameIsInteger()) << "named by a symbol, not by a text name";
    const int number = dialog->NameInteger();

    const QString folder = Dir.filePath(QStringLiteral("x"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Prompts->SaveName = QDir(folder).filePath(QStringLiteral("app.rc"));
    Prompts->WarningAnswer = true;
    Form->Action(QStringLiteral("ActionFileSaveAs"))->trigger();
    Settle();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    const QString header = QString::fromLatin1(ReadAll(QDir(folder).filePath(QStringLiteral("resource.h"))));
    EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define\\s+IDD_MAIN\\s+%1\\b").arg(number)))) << header.toStdString();
    const QString script = QString::fromLatin1(ReadAll(QDir(folder).filePath(QStringLiteral("app.rc"))));
    EXPECT_TRUE(script.contains(QLatin1String("#include \"resource.h\""))) << script.toStdString();

    const TPeerToolResult c_code = CompileC(folder, QStringLiteral("resource.h"), QStringLiteral("IDD_MAIN"));
    EXPECT_TRUE(c_code.Ok()) << c_code.Describe().toStdString();
    // The new header is guarded: C code that includes it twice (through two headers of its own) compiles
    // without a word about names defined again.
    EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("^#ifndef RESOURCE_H\r?\n#define RESOURCE_H\r?$"),
                                                   QRegularExpression::MultilineOption)))
        << header.toStdString();
    EXPECT_TRUE(header.trimmed().endsWith(QLatin1String("#endif // RESOURCE_H"))) << header.toStdString();
    const TPeerToolResult twice = CompileC(folder, QStringLiteral("resource.h\"\n#include \"resource.h"), QStringLiteral("IDD_MAIN"));
    EXPECT_TRUE(twice.Ok() && !twice.Describe().contains(QLatin1String("redefined"))) << twice.Describe().toStdString();
    for (TResourceCompiler compiler : ResourceCompilers) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        QString errors;
        const auto records = Compiled(compiler, folder, QStringLiteral("app.rc"), errors);
        if (records.empty() && errors.isEmpty()) continue;
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        bool byNumber = false;
        for (const auto& [key, data] : records) byNumber = byNumber || key.startsWith(QStringLiteral("#5/#%1/").arg(number));
        EXPECT_TRUE(byNumber) << "the dialog built under its number";
    }

    // Opened again: the guard is no symbol of the project, and a save with nothing edited changes no file.
    const auto saved = FilesBelow(folder);
    Form->LoadFile(QDir(folder).filePath(QStringLiteral("app.rc")));
    Settle();
    ASSERT_NE(Module(), nullptr);
    EXPECT_EQ(Module()->Symbols()->Find(QStringLiteral("RESOURCE_H")), nullptr);
    ASSERT_NE(Module()->Symbols()->Find(QStringLiteral("IDD_MAIN")), nullptr);
    Form->Action(QStringLiteral("ActionFileSave"))->trigger();
    Settle();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    for (const auto& [name, data] : FilesBelow(folder))
        if (!name.endsWith(QLatin1String(".backup"))) EXPECT_EQ(data, saved.count(name) ? saved.at(name) : QByteArray()) << name.toStdString();
}

// The wizard's project: IDS_TITLE's text is APP_TITLE, defined in names.rc2 beside the script and used by
// nothing else. Its text typed in the strings editor, Ctrl+S: the definition changes, the script and every
// other file stay as read, and both compilers build the new text into the string. Where names.rc2 cannot
// be written, the edit is refused as it is typed, with the file named, and the macro stays in the script.
TEST_F(NewSymbolsWindow, AStringsMacroIsChangedWhereItIsDefinedInterop)
{
    if (!HasCompilers()) GTEST_SKIP() << "windres or the mingw-w64 compiler is not installed";
    const struct {
        const char* Case;
        bool Writable;
    } cases[] = {{"names.rc2 writable", true}, {"names.rc2 read-only", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString project = Dir.filePath(QStringLiteral("macro%1").arg(++n));
        for (const auto& [name, data] : FilesBelow(QString::fromLatin1(WizardProject))) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(QDir(project).filePath(name)).absolutePath()));
            ASSERT_TRUE(WriteAll(QDir(project).filePath(name), data));
        }
        const QString names = QDir(project).filePath(QStringLiteral("names.rc2"));
        if (!c.Writable) ASSERT_TRUE(QFile::setPermissions(names, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Every file is writable to root: the refusal is seen where the tests run as a person.
        if (!c.Writable && QFileInfo(names).isWritable()) continue;
        Form->LoadFile(QDir(project).filePath(QStringLiteral("app.rc")));
        Settle();
        ASSERT_NE(Module(), nullptr);
        const auto read = FilesBelow(project);
        Prompts->Errors.clear();
        Prompts->WarningAnswer = true;
        ASSERT_NE(TypeString(QStringLiteral("Demo Application"), QStringLiteral("Demo App 2")), nullptr);
        if (!c.Writable) {
            ASSERT_EQ(Prompts->Errors.size(), 1) << "refused without a word";
            EXPECT_TRUE(Prompts->Errors.front().contains(QLatin1String("names.rc2"))) << Prompts->Errors.front().toStdString();
            EXPECT_FALSE(Form->Dirty());
            Prompts->Errors.clear();
        } else {
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        }
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(Form->Dirty());

        const auto saved = FilesBelow(project);
        for (const auto& [name, data] : read)
            if (name != QLatin1String("names.rc2")) EXPECT_EQ(saved.at(name), data) << name.toStdString();
        QByteArray expected = read.at(QStringLiteral("names.rc2"));
        if (c.Writable) expected.replace("#define APP_TITLE \"Demo Application\"", "#define APP_TITLE \"Demo App 2\"");
        EXPECT_EQ(saved.at(QStringLiteral("names.rc2")), expected);

        for (TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            QString errors;
            const auto records = Compiled(compiler, project, QStringLiteral("app.rc"), errors);
            if (records.empty() && errors.isEmpty()) continue;
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
            // IDS_TITLE 201 is the second string of block 13.
            const auto block = records.find(QStringLiteral("#6/#13/0409"));
            ASSERT_NE(block, records.end());
            const char16_t* text = c.Writable ? u"Demo App 2" : u"Demo Application";
            const QByteArray bytes(reinterpret_cast<const char*>(text), int(std::char_traits<char16_t>::length(text)) * 2);
            EXPECT_TRUE(block->second.contains(bytes)) << block->second.toHex().toStdString();
        }
        QFile::setPermissions(names, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

// The module read again after a string typed in the wizard's project, by File > Revert or by "Keep theirs
// and reload" when another program changed the script before Ctrl+S: the person is where they were: the
// string table chosen in the tree, its editor open on the table read again, the tree's type nodes open
// as they were (Bitmap and the table's open, the others closed).
TEST_F(NewSymbolsWindow, ReadingAgainKeepsTheChosenItemItsEditorAndTheOpenNodes)
{
    enum class TRoute { Revert, KeepTheirs };
    const struct {
        const char* Case;
        TRoute Route;
    } cases[] = {{"Revert", TRoute::Revert}, {"keep theirs and reload", TRoute::KeepTheirs}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString project = OpenWizardProject(QStringLiteral("reload%1").arg(++n));
        TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
        // The Bitmap node opened with the keyboard, as a person opens it.
        QTreeWidgetItem* bitmaps = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == QLatin1String("Bitmap")) bitmaps = tree->topLevelItem(i);
        ASSERT_NE(bitmaps, nullptr);
        tree->setCurrentItem(bitmaps);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Right);
        Settle();
        ASSERT_TRUE(bitmaps->isExpanded());
        ASSERT_NE(TypeString(QStringLiteral("Ready"), QStringLiteral("Ready now")), nullptr);
        ASSERT_TRUE(Form->Dirty());
        TCustomResourceItem* edited = Form->FrameAtelier()->EditResourceItem();
        ASSERT_NE(edited, nullptr);
        const TResourceIdent type = edited->ResourceType(), name = edited->Name();
        QStringList open;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->isExpanded()) open << tree->topLevelItem(i)->text(0);
        ASSERT_NE(tree->currentItem(), nullptr);
        const QString chosen = tree->currentItem()->text(0);

        Prompts->WarningAnswer = true;
        if (c.Route == TRoute::Revert) {
            Form->Action(QStringLiteral("ActionFileRevert"))->trigger();
        } else {
            // Another program's change, a second later so that the file's time differs.
            QTest::qWait(1100);
            const QString script = QDir(project).filePath(QStringLiteral("app.rc"));
            ASSERT_TRUE(WriteAll(script, ReadAll(script) + "// changed by another program\r\n"));
            Prompts->ChangedElsewhereAnswer = IMainFormPrompts::paNo;
            CtrlS();
        }
        Settle();
        if (Form->FrameAtelier()->SelectPending()) Form->FrameAtelier()->TimerSelectTimer();
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(Form->Dirty());
        ASSERT_NE(tree->currentItem(), nullptr);
        EXPECT_EQ(tree->currentItem()->text(0), chosen);
        TCustomResourceItem* shown = Form->FrameAtelier()->EditResourceItem();
        ASSERT_NE(shown, nullptr) << "the editor is open again";
        EXPECT_EQ(shown->ResourceType(), type);
        EXPECT_EQ(shown->Name(), name);
        EXPECT_TRUE(Module()->Items()->Contains(shown));
        QStringList reopened;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->isExpanded()) reopened << tree->topLevelItem(i)->text(0);
        EXPECT_EQ(reopened, open);
        EXPECT_TRUE(open.contains(QStringLiteral("Bitmap"))) << open.join(',').toStdString();
    }
}

// The picture dialogs (the bitmap editor's Load image and Save as, a layer's file) open beside the module
// that is open, not in the folder the program was started from; once a file was chosen in another folder,
// the next one opens there, until another module opens.
TEST_F(NewSymbolsWindow, PictureDialogsOpenInTheModulesFolderThenTheLastUsed)
{
    const QString project = OpenWizardProject(QStringLiteral("project"));
    ASSERT_NE(QDir::currentPath(), QDir(project).absolutePath());
    const auto folderOf = [](TOpenPictureDialog& Dialog) { return QDir(Dialog.directory()).absolutePath(); };
    {
        TOpenPictureDialog open(Form.get());
        EXPECT_EQ(folderOf(open), QDir(project).absolutePath());
        TSavePictureDialog save(Form.get());
        EXPECT_EQ(folderOf(save), QDir(project).absolutePath());
        // A picture chosen in the res folder.
        open.setFileMode(QFileDialog::ExistingFile);
        open.setDirectory(QDir(project).filePath(QStringLiteral("res")));
        open.selectFile(QStringLiteral("logo.bmp"));
        static_cast<QDialog&>(open).accept();
    }
    {
        TOpenPictureDialog next(Form.get());
        EXPECT_EQ(folderOf(next), QDir(project).absoluteFilePath(QStringLiteral("res")));
    }
    const QString other = OpenWizardProject(QStringLiteral("other"));
    TOpenPictureDialog again(Form.get());
    EXPECT_EQ(folderOf(again), QDir(other).absolutePath());
}

// Gestures on the wizard's frame project (a toolbar IDR_MAINFRAME and its bitmap in res\, an About box)
// and on its project without a toolbar, each followed by Ctrl+S: every file of the project stays as read but those the gesture changes, and
// no file is left behind; the designer's counters agree with the names in resource.h; both compilers
// build the script; it reopens unmarked, and saved again unedited nothing changes.
// - A new toolbar (Add > Toolbar) removed with Remove Resource, before or after a save: the script as read,
//   no empty section left, no file of it left in the folder. Saved while it is there beside a toolbar, its
//   statement is laid out as that toolbar, its bitmap's line as the bitmap beside it, with its file in res\
//   beside theirs.
// - A push button drawn on the About box from the palette: its ID is a value the control counter gave,
//   and the counter moves past it.
// - IDD_ABOUT2 typed over IDD_ABOUTBOX as the About box's ID in Properties: a new name of the same
//   number; the dialog stays 100. A name typed for a new dialog numbered 200, which IDS_READY holds: it
//   moves to another number, and the Messages pane says so.
TEST_F(NewSymbolsWindow, WizardFrameGesturesChangeOnlyWhatTheyEditInterop)
{
    if (!HasCompilers()) GTEST_SKIP() << "windres or the mingw-w64 compiler is not installed";
    using TFiles = std::map<QString, QByteArray>;
    const auto lines = [](const QByteArray& Bytes) { return QString::fromLatin1(Bytes).split(QStringLiteral("\r\n")); };
    // A new toolbar made and removed; Saved: a Ctrl+S between, with what it wrote checked.
    const auto toolbarAddedAndRemoved = [&](bool Saved, bool Beside) {
        return [&, Saved, Beside](const QString& Project) {
            const TFiles read = FilesBelow(Project);
            auto* toolbar = qobject_cast<TToolbarResourceItem*>(AddKind(TToolbarResourceItem::ClassInfo()));
            ASSERT_NE(toolbar, nullptr);
            const TResourceIdent name = toolbar->Name();
            if (Saved) {
                CtrlS();
                ASSERT_FALSE(Form->Dirty()) << Prompts->Errors.join('|').toStdString();
                const TFiles saved = FilesBelow(Project);
                QStringList newFiles;
                for (const auto& [file, data] : saved)
                    if (!read.count(file) && !file.endsWith(QLatin1String(".backup"))) newFiles << file;
                EXPECT_EQ(newFiles.join(' ').count(QLatin1String(".bmp")), 1) << newFiles.join(' ').toStdString();
                for (const QString& file : newFiles) EXPECT_TRUE(file.startsWith(QLatin1String("res/"))) << file.toStdString();
                ExpectCounterAgrees(read.at(QStringLiteral("resource.h")), saved.at(QStringLiteral("resource.h")),
                                    QStringLiteral("_APS_NEXT_COMMAND_VALUE"), QStringLiteral("ID_"));
            }
            if (Saved && Beside) {
                const TFiles saved = FilesBelow(Project);
                const QStringList script = lines(saved.at(QStringLiteral("app.rc")));
                const QString neighbour = QStringLiteral("IDR_MAINFRAME TOOLBAR 16, 15");
                ASSERT_TRUE(script.contains(neighbour));
                EXPECT_FALSE(LineMatching(script, QStringLiteral("^\\S+ TOOLBAR 16, 15$"), neighbour).isEmpty())
                    << "laid out as " << neighbour.toStdString() << ":\n" << script.join('\n').toStdString();
                const QString bitmap = LineMatching(script, QStringLiteral("^IDR_MAINFRAME\\s+BITMAP\\s"));
                const QString added = LineMatching(script, QStringLiteral("^\\S+\\s+BITMAP\\s+\"res\\\\\\\\[^\"]+\\.bmp\"$"), bitmap);
                ASSERT_FALSE(added.isEmpty()) << script.join('\n').toStdString();
                EXPECT_EQ(added.indexOf(QLatin1String("BITMAP")), bitmap.indexOf(QLatin1String("BITMAP"))) << added.toStdString();
                EXPECT_EQ(added.indexOf(QLatin1Char('"')), bitmap.indexOf(QLatin1Char('"'))) << added.toStdString();
                // Its buttons' lines as the neighbour's: the command where the neighbour's commands stand.
                const QString button = LineMatching(script, QStringLiteral("^\\s+BUTTON\\s+ID_FILE_OPEN$"));
                const QString newButton = LineMatching(script, QStringLiteral("^\\s+BUTTON\\s+\\S+$"), button);
                ASSERT_FALSE(newButton.isEmpty());
                EXPECT_EQ(newButton.indexOf(QRegularExpression(QStringLiteral("\\S+$"))), button.indexOf(QLatin1String("ID_FILE_OPEN")))
                    << newButton.toStdString();
            }
            ClickNode(Module()->Find(TResourceIdent::FromOrdinal(RT_TOOLBAR), name));
            QAction* remove = Form->FrameAtelier()->ItemCommands()->Action(QStringLiteral("ActionResourceRemove"));
            QWidget* button = Form->FrameAtelier()->ItemCommands()->ToolBarResources()->widgetForAction(remove);
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(remove->isEnabled());
            Click(button, button->rect().center());
            ASSERT_EQ(Module()->Find(TResourceIdent::FromOrdinal(RT_TOOLBAR), name), nullptr);
            ASSERT_EQ(Module()->Find(TResourceIdent::FromOrdinal(RT_BITMAP), name), nullptr);
        };
    };
    const struct {
        const char* Case;
        const char* Fixture;
        std::function<void(const QString&)> Gesture;
        QStringList Changed;                                // the files the gesture changes
        std::function<void(const TFiles&, const TFiles&)> Check; // of the files as read and as saved
    } cases[] = {
        {"new toolbar removed before a save", WizardFrame, toolbarAddedAndRemoved(false, true), {QStringLiteral("resource.h")},
         [](const TFiles& Read, const TFiles& Saved) {
             // No name of it is left; the designer's counters may have moved on.
             EXPECT_EQ(Defines(Saved.at(QStringLiteral("resource.h"))).size(), Defines(Read.at(QStringLiteral("resource.h"))).size());
             ExpectCounterAgrees(Read.at(QStringLiteral("resource.h")), Saved.at(QStringLiteral("resource.h")),
                                 QStringLiteral("_APS_NEXT_COMMAND_VALUE"), QStringLiteral("ID_"));
         }},
        {"new toolbar removed after a save", WizardFrame, toolbarAddedAndRemoved(true, true), {QStringLiteral("resource.h")},
         [](const TFiles& Read, const TFiles& Saved) {
             ExpectCounterAgrees(Read.at(QStringLiteral("resource.h")), Saved.at(QStringLiteral("resource.h")),
                                 QStringLiteral("_APS_NEXT_COMMAND_VALUE"), QStringLiteral("ID_"));
         }},
        {"new toolbar in a section of its own removed after a save", WizardProject, toolbarAddedAndRemoved(true, false),
         {QStringLiteral("resource.h")},
         [](const TFiles& Read, const TFiles& Saved) {
             ExpectCounterAgrees(Read.at(QStringLiteral("resource.h")), Saved.at(QStringLiteral("resource.h")),
                                 QStringLiteral("_APS_NEXT_COMMAND_VALUE"), QStringLiteral("ID_"));
         }},
        {"push button drawn on the About box", WizardFrame,
         [&](const QString&) {
             OpenDialog(100);
             if (HasFatalFailure()) return;
             const int before = Editor->DialogItem()->Items()->Count();
             DrawPaletteControlAt(10, 40, 2);
             ASSERT_EQ(Editor->DialogItem()->Items()->Count(), before + 1);
         },
         {QStringLiteral("app.rc"), QStringLiteral("resource.h")},
         [&](const TFiles& Read, const TFiles& Saved) {
             auto* dialog = qobject_cast<TDialogResourceItem*>(Item(RT_DIALOG, 100));
             ASSERT_NE(dialog, nullptr);
             TDialogResourceItemControl* control = dialog->Items()->Items(dialog->Items()->Count() - 1);
             const int id = control->IDValue();
             const auto read = Defines(Read.at(QStringLiteral("resource.h"))), saved = Defines(Saved.at(QStringLiteral("resource.h")));
             const int was = read.at(QStringLiteral("_APS_NEXT_CONTROL_VALUE")).toInt();
             EXPECT_EQ(id, was) << "the control counter's value: nothing holds it";
             EXPECT_EQ(saved.at(QStringLiteral("_APS_NEXT_CONTROL_VALUE")).toInt(), id + 1) << "the counter moved past it";
             // The script names the control as the header does, or by the number the counter gave.
             const QStringList script = lines(Saved.at(QStringLiteral("app.rc")));
             const QString spelled = control->ID()->Symbol() ? control->ID()->Identifier() : QString::number(id);
             EXPECT_FALSE(LineMatching(script, QStringLiteral("^\\s+PUSHBUTTON\\s+\"[^\"]*\",%1,").arg(spelled)).isEmpty())
                 << script.join('\n').toStdString();
         }},
        {"a string inserted after IDS_READY", WizardFrame,
         [&](const QString&) {
             TCustomResourceItem* table = nullptr;
             for (TCustomResourceItem* item : *Module()->Items())
                 if (qobject_cast<TStringListResourceItem*>(item)) table = item;
             auto* frame = OpenEditor<TFrameAtelierStrings>(table);
             ASSERT_NE(frame, nullptr);
             frame->ListViewStrings->setFocus();
             Key(Qt::Key_End);
             Key(Qt::Key_Insert);
             TypeOverAndEnter(QStringLiteral("Saved"));
         },
         {QStringLiteral("app.rc"), QStringLiteral("resource.h")},
         [&](const TFiles& Read, const TFiles& Saved) {
             const auto saved = Defines(Saved.at(QStringLiteral("resource.h")));
             ASSERT_TRUE(saved.count(QStringLiteral("IDS_STRING201"))) << Saved.at(QStringLiteral("resource.h")).toStdString();
             EXPECT_EQ(saved.at(QStringLiteral("IDS_STRING201")), QStringLiteral("201"));
             EXPECT_EQ(saved.at(QStringLiteral("_APS_NEXT_SYMED_VALUE")), QStringLiteral("202")) << "the symbol counter moved past it";
             ExpectCounterAgrees(Read.at(QStringLiteral("resource.h")), Saved.at(QStringLiteral("resource.h")),
                                 QStringLiteral("_APS_NEXT_SYMED_VALUE"), QStringLiteral("IDS_"));
             // Only the new name's line and the counter's change in the header.
             const QStringList was = lines(Read.at(QStringLiteral("resource.h"))), now = lines(Saved.at(QStringLiteral("resource.h")));
             QStringList added, gone;
             for (const QString& line : now)
                 if (!was.contains(line)) added << line;
             for (const QString& line : was)
                 if (!now.contains(line)) gone << line;
             EXPECT_EQ(gone, QStringList{QStringLiteral("#define _APS_NEXT_SYMED_VALUE           101")});
             EXPECT_EQ(added.size(), 2) << added.join('|').toStdString();
         }},
        {"IDD_ABOUT2 typed as the About box's ID", WizardFrame,
         [&](const QString&) {
             TypeID(Item(RT_DIALOG, 100), QStringLiteral("IDD_ABOUT2"));
             EXPECT_NE(Item(RT_DIALOG, 100), nullptr) << "the dialog moved from 100";
         },
         {QStringLiteral("app.rc"), QStringLiteral("resource.h")},
         [&](const TFiles& Read, const TFiles& Saved) {
             const auto saved = Defines(Saved.at(QStringLiteral("resource.h")));
             ASSERT_TRUE(saved.count(QStringLiteral("IDD_ABOUT2")));
             EXPECT_EQ(saved.at(QStringLiteral("IDD_ABOUT2")), QStringLiteral("100"));
             EXPECT_EQ(saved.at(QStringLiteral("_APS_NEXT_RESOURCE_VALUE")), Defines(Read.at(QStringLiteral("resource.h"))).at(QStringLiteral("_APS_NEXT_RESOURCE_VALUE")));
             const QStringList script = lines(Saved.at(QStringLiteral("app.rc")));
             EXPECT_TRUE(script.contains(QStringLiteral("IDD_ABOUT2 DIALOGEX 0, 0, 170, 62"))) << script.join('\n').toStdString();
         }},
        {"IDD_NEW typed as the ID of a new dialog numbered as a string is", WizardFrame,
         [&](const QString&) {
             TCustomResourceItem* dialog = AddKind(TDialogResourceItem::ClassInfo());
             ASSERT_NE(dialog, nullptr);
             TypeID(dialog, QStringLiteral("200"));
             ASSERT_TRUE(dialog->NameIsInteger());
             ASSERT_EQ(dialog->NameInteger(), 200);
             TypeID(dialog, QStringLiteral("IDD_NEW"));
             ASSERT_TRUE(dialog->NameIsInteger());
             EXPECT_NE(dialog->NameInteger(), 200) << "IDS_READY holds 200";
             // The move to another number is told.
             Form->FlushMessages();
             QStringList messages;
             for (int i = 0; i < Form->MessageList()->rowCount(); ++i) messages << Form->MessageList()->Text(i);
             EXPECT_TRUE(messages.join('|').contains(QStringLiteral("IDD_NEW is %1").arg(dialog->NameInteger())))
                 << messages.join('|').toStdString();
         },
         {QStringLiteral("app.rc"), QStringLiteral("resource.h")},
         [&](const TFiles&, const TFiles& Saved) {
             const auto saved = Defines(Saved.at(QStringLiteral("resource.h")));
             ASSERT_TRUE(saved.count(QStringLiteral("IDD_NEW")));
             EXPECT_NE(saved.at(QStringLiteral("IDD_NEW")), QStringLiteral("200"));
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString project = OpenWizardProject(QStringLiteral("frame%1").arg(++n), c.Fixture);
        const TFiles read = FilesBelow(project);
        Prompts->Errors.clear();
        Prompts->WarningAnswer = true;
        c.Gesture(project);
        if (HasFatalFailure()) return;
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(Form->Dirty());
        TFiles saved = FilesBelow(project);
        for (auto it = saved.begin(); it != saved.end();)
            it = it->first.endsWith(QLatin1String(".backup")) ? saved.erase(it) : std::next(it);
        QStringList left;
        for (const auto& [name, data] : saved)
            if (!read.count(name)) left << name;
        EXPECT_TRUE(left.isEmpty()) << "left behind: " << left.join(' ').toStdString();
        for (const auto& [name, data] : read) {
            ASSERT_TRUE(saved.count(name)) << name.toStdString();
            if (!c.Changed.contains(name)) EXPECT_EQ(QString::fromLatin1(saved.at(name)), QString::fromLatin1(data)) << name.toStdString();
        }
        // What was read stays: the lines the gesture changes go, no others.
        c.Check(read, saved);

        for (TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            QString errors;
            const auto records = Compiled(compiler, project, QStringLiteral("app.rc"), errors);
            if (records.empty() && errors.isEmpty()) continue; // not installed
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
            if (c.Fixture == WizardFrame) {
                EXPECT_TRUE(records.count(QStringLiteral("#5/#100/0409"))) << "the About box as 100";
            }
        }
        Form->LoadFile(QDir(project).filePath(QStringLiteral("app.rc")));
        Settle();
        ASSERT_NE(Module(), nullptr);
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(Form->Dirty());
        Form->activateWindow();
        Settle();
        CtrlS();
        TFiles again = FilesBelow(project);
        for (auto it = again.begin(); it != again.end();)
            it = it->first.endsWith(QLatin1String(".backup")) ? again.erase(it) : std::next(it);
        EXPECT_EQ(again, saved) << "saved again unedited";
    }
}

} // namespace new_symbols_window_test

namespace new_symbols_window_test {

// A new, empty string table saved as a script (beside a new toolbar): Messages names it and says it holds
// nothing to write (no warning), the script has neither a statement nor a heading of it, the toolbars'
// heading names their kind, and both compilers build the script.
// A string added to it and saved: its STRINGTABLE goes among the resources, before the designers'
// TEXTINCLUDE block, and the compilers build the string.
TEST_F(NewSymbolsWindow, AnEmptyNewStringTableWritesNothingAndItsFirstStringGoesAmongTheResourcesInterop)
{
    if (!HasCompilers()) GTEST_SKIP() << "windres or the mingw-w64 compiler is not installed";
    Form->NewFile();
    Settle();
    ASSERT_NE(Module(), nullptr);
    ASSERT_NE(AddKind(TDialogResourceItem::ClassInfo()), nullptr);
    ASSERT_NE(AddKind(TToolbarResourceItem::ClassInfo()), nullptr);
    TCustomResourceItem* table = AddKind(TStringListResourceItem::ClassInfo());
    ASSERT_NE(table, nullptr);
    const QString folder = Dir.filePath(QStringLiteral("x"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Prompts->SaveName = QDir(folder).filePath(QStringLiteral("app.rc"));
    Prompts->WarningAnswer = true;
    Form->Action(QStringLiteral("ActionFileSaveAs"))->trigger();
    Settle();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    Form->FlushMessages();
    QStringList messages;
    for (int i = 0; i < Form->MessageList()->rowCount(); ++i) messages << Form->MessageList()->Text(i);
    EXPECT_FALSE(messages.join('|').contains(QLatin1String("does not support writing"))) << messages.join('|').toStdString();
    EXPECT_TRUE(messages.join('|').contains(QStringLiteral("String table %1 is empty: nothing of it is written until it holds a string").arg(table->FriendlyName())))
        << messages.join('|').toStdString();
    const QString script = QString::fromLatin1(ReadAll(QDir(folder).filePath(QStringLiteral("app.rc"))));
    EXPECT_FALSE(script.contains(QLatin1String("STRINGTABLE"))) << script.toStdString();
    // The toolbars' heading names their kind, not its number.
    EXPECT_TRUE(script.contains(QLatin1String("// TOOLBAR : Toolbar\r\n"))) << script.toStdString();
    for (TResourceCompiler compiler : ResourceCompilers) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        QString errors;
        Compiled(compiler, folder, QStringLiteral("app.rc"), errors);
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    }

    // The next gesture: a string added, Ctrl+S.
    auto* frame = OpenEditor<TFrameAtelierStrings>(table);
    ASSERT_NE(frame, nullptr);
    frame->ListViewStrings->setFocus();
    Key(Qt::Key_Insert);
    TypeOverAndEnter(QStringLiteral("Hello"));
    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    const QString saved = QString::fromLatin1(ReadAll(QDir(folder).filePath(QStringLiteral("app.rc"))));
    const qsizetype statement = saved.indexOf(QLatin1String("STRINGTABLE")), textInclude = saved.indexOf(QLatin1String("#ifdef APSTUDIO_INVOKED"));
    ASSERT_GE(statement, 0) << saved.toStdString();
    EXPECT_LT(statement, textInclude) << saved.toStdString();
    EXPECT_TRUE(saved.indexOf(QLatin1String("\"Hello\""), statement) > statement) << saved.toStdString();
    for (TResourceCompiler compiler : ResourceCompilers) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        QString errors;
        const auto records = Compiled(compiler, folder, QStringLiteral("app.rc"), errors);
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        bool strings = false;
        for (const auto& [key, data] : records) strings = strings || key.startsWith(QLatin1String("#6/"));
        EXPECT_TRUE(strings || (records.empty() && errors.isEmpty())) << "the string built";
    }
}

} // namespace new_symbols_window_test

namespace new_symbols_window_test {

// A project whose menu command ID_FILE_OPEN an accelerator names too, both in resource.h. The menu entry's
// ID typed as a new name in the Properties pane: the new name may not hold 32771, which ID_FILE_OPEN keeps
// for the accelerator. It takes the command counter's next value without a question, as a new entry does;
// Ctrl+S writes its line and the counter's into resource.h, the other lines as read, and both compilers
// build the menu.
TEST_F(NewSymbolsWindow, ANewNameForACommandAnotherCommandsNameHoldsTakesAFreshValueInterop)
{
    const QString project = Dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(project));
    const QByteArray header = "//{{NO_DEPENDENCIES}}\r\n"
                              "// Used by app.rc\r\n"
                              "//\r\n"
                              "#define IDR_MAINFRAME                   128\r\n"
                              "#define ID_FILE_OPEN                    32771\r\n"
                              "\r\n"
                              "// Next default values for new objects\r\n"
                              "//\r\n"
                              "#ifdef APSTUDIO_INVOKED\r\n"
                              "#ifndef APSTUDIO_READONLY_SYMBOLS\r\n"
                              "#define _APS_NEXT_RESOURCE_VALUE        129\r\n"
                              "#define _APS_NEXT_COMMAND_VALUE         32772\r\n"
                              "#define _APS_NEXT_CONTROL_VALUE         1000\r\n"
                              "#define _APS_NEXT_SYMED_VALUE           101\r\n"
                              "#endif\r\n"
                              "#endif\r\n";
    const QByteArray script = "#include \"resource.h\"\r\n"
                              "#include <windows.h>\r\n"
                              "\r\n"
                              "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
                              "\r\n"
                              "IDR_MAINFRAME MENU\r\n"
                              "BEGIN\r\n"
                              "    POPUP \"&File\"\r\n"
                              "    BEGIN\r\n"
                              "        MENUITEM \"&Open...\\tCtrl+O\",            ID_FILE_OPEN\r\n"
                              "    END\r\n"
                              "END\r\n"
                              "\r\n"
                              "IDR_MAINFRAME ACCELERATORS\r\n"
                              "BEGIN\r\n"
                              "    \"O\",            ID_FILE_OPEN,           VIRTKEY, CONTROL, NOINVERT\r\n"
                              "END\r\n";
    ASSERT_TRUE(WriteAll(QDir(project).filePath(QStringLiteral("resource.h")), header));
    ASSERT_TRUE(WriteAll(QDir(project).filePath(QStringLiteral("app.rc")), script));
    std::map<TResourceCompiler, std::map<QString, QByteArray>> original;
    for (TResourceCompiler compiler : ResourceCompilers) {
        QString errors;
        original[compiler] = Compiled(compiler, project, QStringLiteral("app.rc"), errors);
    }
    Form->LoadFile(QDir(project).filePath(QStringLiteral("app.rc")));
    Settle();
    ASSERT_NE(Module(), nullptr);
    Form->activateWindow();
    Settle();
    auto* menu = qobject_cast<TMenuResourceItem*>(Item(RT_MENU, 128));
    ASSERT_NE(menu, nullptr);
    TResourceMenuItem* entry = menu->Items()->Items(0)->Items()->Items(0);

    Prompts->Asked.clear();
    ASSERT_NE(ClickMenuEntry(128, "0/0"), nullptr);
    PaneText(QStringLiteral("ID"), QStringLiteral("ID_FILE_LOAD"));
    EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join('|').toStdString();
    EXPECT_EQ(entry->ID()->Identifier(), QStringLiteral("ID_FILE_LOAD"));
    EXPECT_EQ(entry->ID()->GetOrdinal(), 32772);
    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_FALSE(Form->Dirty());
    const QStringList was = QString::fromLatin1(header).split(QStringLiteral("\r\n"));
    const QStringList now = QString::fromLatin1(ReadAll(QDir(project).filePath(QStringLiteral("resource.h")))).split(QStringLiteral("\r\n"));
    QStringList added, gone;
    for (const QString& line : now)
        if (!was.contains(line)) added << line;
    for (const QString& line : was)
        if (!now.contains(line)) gone << line;
    EXPECT_EQ(gone, QStringList{QStringLiteral("#define _APS_NEXT_COMMAND_VALUE         32772")});
    ASSERT_EQ(added.size(), 2) << now.join('\n').toStdString();
    EXPECT_TRUE(added.filter(QRegularExpression(QStringLiteral("^#define ID_FILE_LOAD\\s+32772$"))).size() == 1) << added.join('|').toStdString();
    EXPECT_TRUE(added.filter(QRegularExpression(QStringLiteral("^#define _APS_NEXT_COMMAND_VALUE\\s+32773$"))).size() == 1) << added.join('|').toStdString();
    for (const auto& [compiler, records] : original) {
        if (records.empty()) continue;
        QString errors;
        EXPECT_FALSE(Compiled(compiler, project, QStringLiteral("app.rc"), errors).empty()) << ResourceCompilerName(compiler) << errors.toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    }
}

} // namespace new_symbols_window_test

namespace new_symbols_window_test {

// Add from file in the wizard's project, which names its resources by symbols of resource.h: a bitmap
// beside the project's own (res\splash screen.bmp) and one from a folder outside it. Each is named by a new
// symbol made of its file's name (IDB_SPLASH_SCREEN, IDB_BANNER), numbered by the resource counter, which
// moves past it; never by a name made of its path. Ctrl+S writes the two names and the counter into
// resource.h, the other lines as read, and both compilers build the bitmaps under those numbers. The script
// names the files as it names its own ("res\\logo.bmp"): the one inside from the script's folder, the one
// outside copied beside the project's other files (Messages says so at the add), byte for byte, so that no
// path leads out of the project; both compilers build it from another current folder too.
TEST_F(NewSymbolsWindow, AResourceAddedFromAFileIsNamedByASymbolOfItsFileNameInterop)
{
    if (!HasCompilers()) GTEST_SKIP() << "windres or the mingw-w64 compiler is not installed";
    const QString project = OpenWizardProject(QStringLiteral("addfile"));
    const QByteArray header = ReadAll(QDir(project).filePath(QStringLiteral("resource.h")));
    const QByteArray logo = ReadAll(QDir(project).filePath(QStringLiteral("res/logo.bmp")));
    ASSERT_FALSE(logo.isEmpty());
    const QString inside = QDir(project).filePath(QStringLiteral("res/splash screen.bmp"));
    const QString outside = Dir.filePath(QStringLiteral("pictures/banner.bmp"));
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("pictures"))));
    ASSERT_TRUE(WriteAll(inside, logo));
    ASSERT_TRUE(WriteAll(outside, logo));
    const int counter = Defines(header).at(QStringLiteral("_APS_NEXT_RESOURCE_VALUE")).toInt();
    const struct {
        QString File;
        QString Symbol;
    } files[] = {{inside, QStringLiteral("IDB_SPLASH_SCREEN")}, {outside, QStringLiteral("IDB_BANNER")}};
    int number = counter;
    for (const auto& f : files) {
        SCOPED_TRACE(f.Symbol.toStdString());
        Prompts->OpenNames = {f.File};
        Form->FrameAtelier()->ItemCommands()->Action(QStringLiteral("ActionResourceAddLoad"))->trigger();
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        TCustomResourceItem* added = Item(RT_BITMAP, uint16_t(number));
        ASSERT_NE(added, nullptr) << "numbered " << number;
        ASSERT_NE(added->ID()->Symbol(), nullptr);
        EXPECT_EQ(added->ID()->Identifier(), f.Symbol);
        ++number;
    }
    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_FALSE(Form->Dirty());
    const QByteArray saved = ReadAll(QDir(project).filePath(QStringLiteral("resource.h")));
    const auto defines = Defines(saved);
    EXPECT_EQ(defines.at(QStringLiteral("IDB_SPLASH_SCREEN")), QString::number(counter));
    EXPECT_EQ(defines.at(QStringLiteral("IDB_BANNER")), QString::number(counter + 1));
    EXPECT_EQ(defines.at(QStringLiteral("_APS_NEXT_RESOURCE_VALUE")), QString::number(counter + 2));
    const QStringList was = QString::fromLatin1(header).split(QStringLiteral("\r\n")),
                      now = QString::fromLatin1(saved).split(QStringLiteral("\r\n"));
    QStringList gone;
    for (const QString& line : was)
        if (!now.contains(line)) gone << line;
    EXPECT_EQ(gone.size(), 1) << gone.join('|').toStdString() << " (the counter's line alone)";
    EXPECT_EQ(now.size(), was.size() + 2) << saved.toStdString();
    // The script names them by the symbols; no name is made of a path.
    const QString script = QString::fromLatin1(ReadAll(QDir(project).filePath(QStringLiteral("app.rc"))));
    for (const char* line : {R"(IDB_SPLASH_SCREEN\s+BITMAP\s+"res\\\\splash screen\.bmp"\r?$)", R"(IDB_BANNER\s+BITMAP\s+"res\\\\banner\.bmp"\r?$)"})
        EXPECT_TRUE(script.contains(QRegularExpression(QString::fromLatin1(line), QRegularExpression::MultilineOption)))
            << line << "\n" << script.toStdString();
    EXPECT_FALSE(script.contains(Dir.path())) << "a path out of the project";
    EXPECT_EQ(ReadAll(QDir(project).filePath(QStringLiteral("res/banner.bmp"))), logo) << "the file outside was not copied in";
    EXPECT_EQ(ReadAll(outside), logo);
    QStringList messages;
    for (int i = 0; i < Form->MessageList()->rowCount(); ++i) messages << Form->MessageList()->Text(i);
    EXPECT_EQ(messages.filter(QStringLiteral("banner.bmp is outside the project's folder: the save copies it beside the script as res\\banner.bmp")).size(), 1)
        << messages.join('|').toStdString();
    EXPECT_TRUE(messages.filter(QStringLiteral("splash screen.bmp is outside")).isEmpty());
    for (const auto& f : files)
        EXPECT_TRUE(script.contains(QRegularExpression(QStringLiteral("^%1\\s+BITMAP\\s+\"").arg(f.Symbol), QRegularExpression::MultilineOption)))
            << script.toStdString();
    static const QRegularExpression statement(QStringLiteral("^(\\S+)\\s+BITMAP\\s"), QRegularExpression::MultilineOption);
    for (auto it = statement.globalMatch(script); it.hasNext();) {
        const QString name = it.next().captured(1);
        EXPECT_TRUE(name.startsWith(QLatin1String("IDB_")) || name == QLatin1String("IDR_MAINFRAME")) << name.toStdString();
    }
    for (TResourceCompiler compiler : ResourceCompilers) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        QString errors;
        const auto records = Compiled(compiler, project, QStringLiteral("app.rc"), errors);
        if (records.empty() && errors.isEmpty()) continue; // not installed
        EXPECT_TRUE(records.count(QStringLiteral("#2/#%1/0409").arg(counter))) << errors.toStdString();
        EXPECT_TRUE(records.count(QStringLiteral("#2/#%1/0409").arg(counter + 1))) << errors.toStdString();
        // From another current folder: the script's own folder leads to its files.
        const QString view = project + QStringLiteral("-peers");
        const QString res = Dir.filePath(QStringLiteral("elsewhere.res"));
        QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(compiler)));
        if (tool.isEmpty() && compiler == TResourceCompiler::LlvmRc) tool = FindPeerTool(QStringLiteral("llvm-rc-14"));
        QString script = QDir(view).filePath(QStringLiteral("app.rc"));
        if (compiler == TResourceCompiler::LlvmRc) {
            script = QDir(view).filePath(QStringLiteral("no-toolbar.rc"));
            ASSERT_TRUE(WriteAll(script, WithoutToolbarStatements(QString::fromLatin1(ReadAll(QDir(view).filePath(QStringLiteral("app.rc"))))).toLatin1()));
        }
        const QString elsewhere = Dir.filePath(QStringLiteral("elsewhere"));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(compiler, script, res), 60000, elsewhere);
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
        QMap<QString, QByteArray> built;
        for (const TResRecord& record : ReadResRecords(ReadAll(res))) built.insert(record.Key(), record.Data);
        EXPECT_EQ(built.value(QStringLiteral("#2/#%1/0409").arg(counter + 1)), records.at(QStringLiteral("#2/#%1/0409").arg(counter + 1)));
        QFile::remove(res);
    }
}

} // namespace new_symbols_window_test

namespace new_symbols_window_test {

// A menu whose File > Open and File > Save commands an accelerator table names too, in a header without
// counters. File > Open's ID typed in the Properties pane: the existing ID_FILE_SAVE, which the menu's Save
// holds, is asked first, naming it and its uses, and No (the default) changes nothing; a new name takes a
// fresh command value without a question, since the entry's 40001 stays ID_FILE_OPEN's for the accelerator.
// Saved, the script differs in the entry's ID token alone and resource.h in one #define line; windres builds it.
TEST_F(NewSymbolsWindow, AMenuEntryIDTypedInThePaneTakesNoClashUnaskedInterop)
{
    if (!HasCompilers()) GTEST_SKIP() << "windres or the mingw-w64 compiler is not installed";
    const QByteArray header = "#define IDR_MAINMENU                    102\r\n"
                              "#define IDR_ACCEL                       103\r\n"
                              "#define ID_FILE_OPEN                    40001\r\n"
                              "#define ID_FILE_SAVE                    40002\r\n"
                              "#define ID_FILE_EXIT                    40003\r\n";
    const QByteArray script = "#include \"resource.h\"\r\n"
                              "#include <windows.h>\r\n"
                              "\r\n"
                              "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
                              "\r\n"
                              "IDR_MAINMENU MENU\r\n"
                              "BEGIN\r\n"
                              "    POPUP \"&File\"\r\n"
                              "    BEGIN\r\n"
                              "        MENUITEM \"&Open...\\tCtrl+O\",            ID_FILE_OPEN\r\n"
                              "        MENUITEM \"&Save\\tCtrl+S\",               ID_FILE_SAVE\r\n"
                              "        MENUITEM SEPARATOR\r\n"
                              "        MENUITEM \"E&xit\",                       ID_FILE_EXIT\r\n"
                              "    END\r\n"
                              "END\r\n"
                              "\r\n"
                              "IDR_ACCEL ACCELERATORS\r\n"
                              "BEGIN\r\n"
                              "    \"O\",            ID_FILE_OPEN,           VIRTKEY, CONTROL, NOINVERT\r\n"
                              "    \"S\",            ID_FILE_SAVE,           VIRTKEY, CONTROL, NOINVERT\r\n"
                              "END\r\n";
    const struct {
        const char* Typed;
        std::optional<IMainFormPrompts::TAnswer> Answer; // the question's answer; none: no question
        const char* Asked;                                     // what the question says first
        const char* ID;                                        // the entry's ID after
        int32_t Value;
        const char* Define; // the #define line added to resource.h; empty: none
    } cases[] = {
        {"ID_FILE_SAVE", IMainFormPrompts::paNo,
         "ID_FILE_SAVE is the ID of another entry of the menu, used by ", "ID_FILE_OPEN", 40001, ""},
        {"ID_FILE_NEW", std::nullopt, "", "ID_FILE_NEW", 40004, "^#define ID_FILE_NEW\\s+40004$"},
        {"ID_FILE_SAVE", IMainFormPrompts::paYes, "ID_FILE_SAVE is the ID", "ID_FILE_SAVE", 40002, ""},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + (c.Answer ? (*c.Answer == IMainFormPrompts::paYes ? " Yes" : " No") : ""));
        const QString project = Dir.filePath(QStringLiteral("menuid%1").arg(++row));
        ASSERT_TRUE(QDir().mkpath(project));
        ASSERT_TRUE(WriteAll(QDir(project).filePath(QStringLiteral("resource.h")), header));
        ASSERT_TRUE(WriteAll(QDir(project).filePath(QStringLiteral("app.rc")), script));
        Form->LoadFile(QDir(project).filePath(QStringLiteral("app.rc")));
        Settle();
        ASSERT_NE(Module(), nullptr);
        Form->activateWindow();
        Settle();
        auto* menu = qobject_cast<TMenuResourceItem*>(Item(RT_MENU, 102));
        ASSERT_NE(menu, nullptr);
        TResourceMenuItem* entry = menu->Items()->Items(0)->Items()->Items(0);
        Prompts->Asked.clear();
        Prompts->Errors.clear();
        if (c.Answer) Prompts->Answers.push_back(*c.Answer);
        ASSERT_NE(ClickMenuEntry(102, "0/0"), nullptr);
        PaneText(QStringLiteral("ID"), QString::fromLatin1(c.Typed));
        if (c.Answer) {
            ASSERT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join('|').toStdString();
            EXPECT_TRUE(Prompts->Asked.front().startsWith(QString::fromLatin1(c.Asked))) << Prompts->Asked.front().toStdString();
            for (const char* named : {"Menu IDR_MAINMENU", "IDR_ACCEL", "Give the element", "the same ID?"})
                EXPECT_TRUE(Prompts->Asked.front().contains(QString::fromLatin1(named))) << named << ": " << Prompts->Asked.front().toStdString();
        } else {
            EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join('|').toStdString();
        }
        EXPECT_EQ(entry->ID()->Identifier(), QString::fromLatin1(c.ID));
        EXPECT_EQ(entry->ID()->GetOrdinal(), c.Value);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const bool changed = QString::fromLatin1(c.ID) != QStringLiteral("ID_FILE_OPEN");
        EXPECT_EQ(Form->Dirty(), changed);
        if (changed) {
            // One undo step: Ctrl+Z in the menu gives the entry back its ID and value, Ctrl+Y takes them again.
            ASSERT_NE(ClickMenuEntry(102, "0"), nullptr);
            for (const auto& [key, id, value] : {std::tuple{Qt::Key_Z, "ID_FILE_OPEN", 40001}, std::tuple{Qt::Key_Y, c.ID, c.Value}}) {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : Form.get(), key, Qt::ControlModifier);
                Settle();
                // An undo loads the menu's state again: its entries are new objects.
                menu = qobject_cast<TMenuResourceItem*>(Item(RT_MENU, 102));
                ASSERT_NE(menu, nullptr);
                entry = menu->Items()->Items(0)->Items()->Items(0);
                EXPECT_EQ(entry->ID()->Identifier(), QString::fromLatin1(id));
                EXPECT_EQ(entry->ID()->GetOrdinal(), value);
            }
            EXPECT_EQ(Prompts->Asked.size(), c.Answer ? 1 : 0) << "undo and redo ask nothing";
        }
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(Form->Dirty());
        // The script: the entry's line alone, its ID token replaced.
        const QByteArray savedScript = ReadAll(QDir(project).filePath(QStringLiteral("app.rc")));
        QByteArray expected = script;
        if (changed)
            expected.replace(QByteArray("\"&Open...\\tCtrl+O\",            ID_FILE_OPEN"),
                             QByteArray("\"&Open...\\tCtrl+O\",            ").append(c.ID));
        EXPECT_EQ(savedScript.toStdString(), expected.toStdString());
        // resource.h: its lines as read, and the new name's line where one was made.
        const QStringList was = QString::fromLatin1(header).split(QStringLiteral("\r\n"));
        const QStringList now = QString::fromLatin1(ReadAll(QDir(project).filePath(QStringLiteral("resource.h")))).split(QStringLiteral("\r\n"));
        QStringList added;
        for (const QString& line : now)
            if (!was.contains(line)) added << line;
        for (const QString& line : was) EXPECT_TRUE(now.contains(line)) << line.toStdString();
        if (*c.Define) {
            ASSERT_EQ(added.size(), 1) << now.join('\n').toStdString();
            EXPECT_TRUE(added.front().contains(QRegularExpression(QString::fromLatin1(c.Define)))) << added.front().toStdString();
        } else {
            EXPECT_TRUE(added.isEmpty()) << added.join('|').toStdString();
        }
        QString errors;
        EXPECT_FALSE(Compiled(TResourceCompiler::Windres, project, QStringLiteral("app.rc"), errors).empty()) << errors.toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    }
}

} // namespace new_symbols_window_test

namespace new_symbols_window_test {

namespace {
// The commands of a TOOLBAR statement as windres compiles it (32-bit fields, no version), separators as 0.
QList<int> WindresToolbarCommands(const QByteArray& Data)
{
    QList<int> commands;
    const auto dword = [&Data](int At) { return At + 4 <= Data.size() ? qFromLittleEndian<uint32_t>(Data.constData() + At) : 0u; };
    const uint32_t count = dword(8);
    for (uint32_t i = 0; i < count && int(12 + 4 * i + 4) <= Data.size(); ++i) commands << int(dword(int(12 + 4 * i)));
    return commands;
}
} // namespace

// The wizard's frame project, whose File > Open command (0xE101) is defined in a header read as read-only
// symbols and which a toolbar button holds too. File > Exit's ID typed in the Properties pane as that
// symbol or as its number is asked first, naming the Open entry; No changes nothing, Yes takes it and the
// saved script differs in Exit's ID token alone, which windres builds.
TEST_F(NewSymbolsWindow, AMenuEntryGivenAnotherEntrysCommandIsAskedWhateverItsHeaderInterop)
{
    if (!HasCompilers()) GTEST_SKIP() << "windres or the mingw-w64 compiler is not installed";
    const struct {
        const char* Typed;
        IMainFormPrompts::TAnswer Answer;
        const char* Asked;
    } cases[] = {
        {"ID_FILE_OPEN", IMainFormPrompts::paNo, "ID_FILE_OPEN is the ID of another entry of the menu"},
        {"57601", IMainFormPrompts::paNo, "57601 is the value of ID_FILE_OPEN, the ID of the entry \"&Open...\""},
        {"57601", IMainFormPrompts::paYes, "57601 is the value of ID_FILE_OPEN"},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + (c.Answer == IMainFormPrompts::paYes ? " Yes" : " No"));
        const QString project = OpenWizardProject(QStringLiteral("menuclash%1").arg(++row), WizardFrame);
        const auto read = FilesBelow(project);
        Prompts->Asked.clear();
        Prompts->Errors.clear();
        Prompts->Answers.push_back(c.Answer);
        ASSERT_NE(ClickMenuEntry(128, "0/1"), nullptr);
        PaneText(QStringLiteral("ID"), QString::fromLatin1(c.Typed));
        ASSERT_EQ(Prompts->Asked.size(), 1) << "asked once";
        EXPECT_TRUE(Prompts->Asked.front().startsWith(QString::fromLatin1(c.Asked))) << Prompts->Asked.front().toStdString();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const bool taken = c.Answer == IMainFormPrompts::paYes;
        EXPECT_EQ(Form->Dirty(), taken);
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const auto saved = FilesBelow(project);
        for (const auto& [name, data] : read) {
            QByteArray expected = data;
            if (taken && name == QLatin1String("app.rc"))
                expected.replace(QByteArray("MENUITEM \"E&xit\",                       ID_APP_EXIT"),
                                 QByteArray("MENUITEM \"E&xit\",                       ").append(c.Typed));
            EXPECT_EQ(saved.at(name).toStdString(), expected.toStdString()) << name.toStdString();
        }
        if (!taken) continue;
        for (TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            QString errors;
            const auto records = Compiled(compiler, project, QStringLiteral("app.rc"), errors);
            if (records.empty() && errors.isEmpty()) continue; // not installed
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        }
    }
}

// A toolbar of three buttons and a separator, its commands in resource.h. A button's Command typed in the
// Properties pane (the button chosen in the toolbar's Items list) as the ID another button holds, by its
// symbol or by its number, is asked first, naming that button as the preview numbers it (the separator is
// no button), No the default: No changes nothing and Ctrl+S writes no file; Yes takes it, and the script
// differs in that button's token alone, which windres builds. A value no button holds is taken unasked, as
// is typing a button's own ID.
TEST_F(NewSymbolsWindow, AToolbarButtonGivenAnotherButtonsIDIsAskedInterop)
{
    if (!HasCompilers()) GTEST_SKIP() << "windres or the mingw-w64 compiler is not installed";
    const QByteArray header = "#define IDR_MAINFRAME                   128\r\n"
                              "#define ID_FILE_NEW                     40001\r\n"
                              "#define ID_FILE_OPEN                    40002\r\n"
                              "#define ID_FILE_SAVE                    40003\r\n";
    const QByteArray script = "#include \"resource.h\"\r\n"
                              "#include <windows.h>\r\n"
                              "\r\n"
                              "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
                              "\r\n"
                              "IDR_MAINFRAME BITMAP \"toolbar.bmp\"\r\n"
                              "\r\n"
                              "IDR_MAINFRAME TOOLBAR 16, 15\r\n"
                              "BEGIN\r\n"
                              "    BUTTON      ID_FILE_NEW\r\n"
                              "    BUTTON      ID_FILE_OPEN\r\n"
                              "    SEPARATOR\r\n"
                              "    BUTTON      ID_FILE_SAVE\r\n"
                              "END\r\n";
    QByteArray bitmap;
    {
        QImage image(48, 15, QImage::Format_RGB888);
        image.fill(QColor(192, 192, 192));
        QBuffer buffer(&bitmap);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(image.save(&buffer, "BMP"));
    }
    const struct {
        int Entry;          // the entry of the Items list chosen (the separator is entry 2)
        const char* Typed;
        std::optional<IMainFormPrompts::TAnswer> Answer; // none: no question
        const char* Asked;  // what the question says first
        const char* Owner;  // the button the question names as the one given the ID
        QList<int> Commands; // the toolbar's commands after, separators 0
        const char* Token;   // the button's token in the saved script; empty: the script as read
    } cases[] = {
        {3, "ID_FILE_OPEN", IMainFormPrompts::paNo, "ID_FILE_OPEN is the ID of item 1 of the toolbar.", "ID_FILE_SAVE",
         {40001, 40002, 0, 40003}, ""},
        {0, "40003", IMainFormPrompts::paNo, "40003 is the value of ID_FILE_SAVE, the ID of item 3 of the toolbar.",
         "ID_FILE_NEW", {40001, 40002, 0, 40003}, ""},
        {0, "id_file_save", IMainFormPrompts::paNo, "ID_FILE_SAVE is the ID of item 3 of the toolbar.", "ID_FILE_NEW",
         {40001, 40002, 0, 40003}, ""},
        {3, "ID_FILE_OPEN", IMainFormPrompts::paYes, "ID_FILE_OPEN is the ID of item 1 of the toolbar.", "ID_FILE_SAVE",
         {40001, 40002, 0, 40002}, "ID_FILE_OPEN"},
        {1, "40010", std::nullopt, "", "", {40001, 40010, 0, 40003}, "40010"},
        {1, "ID_FILE_OPEN", std::nullopt, "", "", {40001, 40002, 0, 40003}, ""},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + " on entry " + std::to_string(c.Entry) +
                     (c.Answer ? (*c.Answer == IMainFormPrompts::paYes ? " Yes" : " No") : ""));
        const QString project = Dir.filePath(QStringLiteral("toolbarid%1").arg(++row));
        ASSERT_TRUE(QDir().mkpath(project));
        ASSERT_TRUE(WriteAll(QDir(project).filePath(QStringLiteral("resource.h")), header));
        ASSERT_TRUE(WriteAll(QDir(project).filePath(QStringLiteral("app.rc")), script));
        ASSERT_TRUE(WriteAll(QDir(project).filePath(QStringLiteral("toolbar.bmp")), bitmap));
        AgeFiles(project);
        const auto before = FolderState(project);
        Form->LoadFile(QDir(project).filePath(QStringLiteral("app.rc")));
        Settle();
        ASSERT_NE(Module(), nullptr);
        Form->activateWindow();
        Settle();
        auto* toolbar = qobject_cast<TToolbarResourceItem*>(Item(RT_TOOLBAR, 128));
        ASSERT_NE(toolbar, nullptr);
        Prompts->Asked.clear();
        Prompts->Errors.clear();
        if (c.Answer) Prompts->Answers.push_back(*c.Answer);
        ChooseEntry(toolbar, QStringLiteral("Items"), c.Entry);
        if (HasFatalFailure()) return;
        ASSERT_EQ(Pane()->Instance(), toolbar->Buttons()->Items(c.Entry));
        PaneText(QStringLiteral("Command"), QString::fromLatin1(c.Typed));
        if (c.Answer) {
            ASSERT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join('|').toStdString();
            const QString asked = Prompts->Asked.front();
            EXPECT_TRUE(asked.startsWith(QString::fromLatin1(c.Asked))) << asked.toStdString();
            EXPECT_TRUE(asked.contains(QStringLiteral("Give the element \"%1\" in Toolbar IDR_MAINFRAME the same ID?").arg(c.Owner)))
                << asked.toStdString();
            EXPECT_EQ(Prompts->Answers.size(), 0u);
            // The item the question names is the row of the open Items list that shows the ID it names.
            const QRegularExpressionMatch named =
                QRegularExpression(QStringLiteral("(\\w+), the ID of item (\\d+) |^(\\w+) is the ID of item (\\d+) ")).match(asked);
            ASSERT_TRUE(named.hasMatch()) << asked.toStdString();
            const QString heldID = named.captured(1).isEmpty() ? named.captured(3) : named.captured(1);
            const QString row = named.captured(2).isEmpty() ? named.captured(4) : named.captured(2);
            TRunTimeCollectionEditor* list = TRunTimeCollectionEditor::Find(toolbar, QStringLiteral("Items"));
            ASSERT_NE(list, nullptr);
            ASSERT_NE(list->ListBoxItems->item(row.toInt()), nullptr);
            EXPECT_EQ(list->ListBoxItems->item(row.toInt())->text(), QStringLiteral("%1 - %2").arg(row, heldID));
        } else {
            EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join('|').toStdString();
        }
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        QList<int> commands;
        for (int i = 0; i < toolbar->Buttons()->Count(); ++i) commands << toolbar->Buttons()->Items(i)->Command()->OrdinalValue();
        EXPECT_EQ(commands, c.Commands);
        const bool changed = *c.Token != 0;
        EXPECT_EQ(Form->Dirty(), changed);
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(Form->Dirty());
        if (!changed) {
            EXPECT_TRUE(FolderState(project) == before) << "a save with nothing changed wrote a file";
            continue;
        }
        // The script: the button's line alone, its token replaced; resource.h as read.
        const QByteArray lines[] = {"    BUTTON      ID_FILE_NEW\r\n", "    BUTTON      ID_FILE_OPEN\r\n", "",
                                    "    BUTTON      ID_FILE_SAVE\r\n"};
        QByteArray expected = script;
        expected.replace(lines[c.Entry], QByteArray("    BUTTON      ").append(c.Token).append("\r\n"));
        EXPECT_EQ(ReadAll(QDir(project).filePath(QStringLiteral("app.rc"))).toStdString(), expected.toStdString());
        EXPECT_EQ(ReadAll(QDir(project).filePath(QStringLiteral("resource.h"))), header);
        QString errors;
        const std::map<QString, QByteArray> records = Compiled(TResourceCompiler::Windres, project, QStringLiteral("app.rc"), errors);
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        QList<int> built;
        for (const auto& [key, data] : records)
            if (key.startsWith(QStringLiteral("#241/"))) built = WindresToolbarCommands(data);
        EXPECT_EQ(built, c.Commands);
    }
}

} // namespace new_symbols_window_test
