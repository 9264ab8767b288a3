// Clone Resource chosen from the tree's menu in the real docked main window, on scripts of real projects:
// the copy is saved as the script writes its original (its tokens, macros and columns), and a copy
// undone after a save leaves the project's files as they were read. Saved files are read back by
// windres and llvm-rc.
#include "ScriptGesturesTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"

#include "editors/koAtelierSymbols.h"
#include "kinds/koResourceItemDialog.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "shell/koAtelierFrameCommands.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>
#include "TestPaths.h"

// Its own names: the test files of a folder compile together.
namespace clone_window_test {

namespace {

const char* const ScriptsAsRead = ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/";

// A statement of a script: from the line that starts with Name, blanks and Keyword to the first END at the
// line's start after it, line ends as LF.
QString StatementNamed(const QString& Script, const QString& Name, const QString& Keyword)
{
    QString plain = Script;
    plain.remove(QLatin1Char('\r'));
    const QRegularExpression head(QStringLiteral("^") + QRegularExpression::escape(Name) + QStringLiteral("\\s+") + Keyword + QStringLiteral("\\b"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = head.match(plain);
    if (!m.hasMatch()) return {};
    const QRegularExpression end(QStringLiteral("^END\\s*$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch e = end.match(plain, m.capturedStart());
    if (!e.hasMatch()) return {};
    return plain.mid(m.capturedStart(), e.capturedEnd() - m.capturedStart());
}

// The lines of a text that hold more than blanks, line ends aside.
QStringList FilledLines(const QString& Text)
{
    QStringList lines;
    for (const QString& line : QString(Text).remove(QLatin1Char('\r')).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines << line;
    return lines;
}

// Every file below a folder, the save's backups left out.
std::map<QString, QByteArray> ProjectFiles(const QString& Folder)
{
    std::map<QString, QByteArray> files = FilesBelow(Folder);
    std::erase_if(files, [](const auto& File) { return File.first.endsWith(QLatin1String(".backup")); });
    return files;
}

} // namespace

class CloneWindow : public ScriptGesturesFixture {
public:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierSymbols_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierSymbols_Finalize();
        ScriptGesturesFixture::TearDown();
    }
    // A copy of a fixture project in a folder of its own, its app.rc opened.
    QString OpenProject(const QString& Fixture, const QString& Folder)
    {
        const QString project = Dir.filePath(Folder);
        for (const auto& [name, data] : FilesBelow(QString::fromLatin1(ScriptsAsRead) + Fixture)) {
            EXPECT_TRUE(QDir().mkpath(QFileInfo(QDir(project).filePath(name)).absolutePath()));
            EXPECT_TRUE(WriteAll(QDir(project).filePath(name), data));
        }
        Form->LoadFile(QDir(project).filePath(QStringLiteral("app.rc")));
        Settle();
        EXPECT_NE(Module(), nullptr);
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Prompts->WarningAnswer = true;
        Settle();
        return project;
    }
    // The top item of that type named by the symbol Name.
    TCustomResourceItem* Named(uint16_t Type, const QString& Name) const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (!item->Parent() && item->ResourceType() == TResourceIdent::FromOrdinal(Type) && item->ID()->Symbol() &&
                item->ID()->Symbol()->Symbol() == Name)
                return item;
        return nullptr;
    }
    // A right-click on the resource's node in the tree, then Clone Resource clicked in the menu it opens:
    // the copy made.
    void CloneFromTreeMenu(TCustomResourceItem* Item, TCustomResourceItem*& Copy)
    {
        Copy = nullptr;
        std::set<TCustomResourceItem*> before;
        for (TCustomResourceItem* item : *Module()->Items()) before.insert(item);
        ClickNode(Item);
        if (HasFatalFailure()) return;
        TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
        QTreeWidgetItem* node = Form->FrameAtelier()->FindItemNode(Item);
        ASSERT_NE(node, nullptr);
        const QPoint at = tree->visualItemRect(node).center();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &rightClick);
        Settle();
        TAtelierItemCommands* commands = Form->FrameAtelier()->ItemCommands();
        QMenu* menu = commands->PopupMenuResource();
        ASSERT_TRUE(menu->isVisible());
        QAction* clone = commands->Action(QStringLiteral("ActionResourceClone"));
        ASSERT_TRUE(clone->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(clone).center());
        Settle();
        EXPECT_FALSE(menu->isVisible());
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        for (TCustomResourceItem* item : *Module()->Items())
            if (!before.count(item) && !item->Parent() && item->ResourceType() == Item->ResourceType()) Copy = item;
        ASSERT_NE(Copy, nullptr);
    }
    // A right-click on the resource's row in the variant strip, then Clone variant clicked in the menu it
    // opens, the language question answered with Language: the copy made.
    void CloneVariantFromStripMenu(TCustomResourceItem* Item, uint16_t Language, TCustomResourceItem*& Copy)
    {
        Copy = nullptr;
        std::set<TCustomResourceItem*> before;
        for (TCustomResourceItem* item : *Module()->Items()) before.insert(item);
        ClickNode(Item);
        if (HasFatalFailure()) return;
        TResourceVariantStrip* rows = Form->FrameAtelier()->VariantStrip();
        const int row = rows->RowOfItem(Item);
        ASSERT_GE(row, 0);
        rows->ScrollToRow(row);
        const QPoint at = rows->RowRect(row).center();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
        QApplication::sendEvent(rows->viewport(), &rightClick);
        Settle();
        QMenu* menu = Form->FrameAtelier()->ItemCommands()->PopupMenuVariant();
        ASSERT_TRUE(menu->isVisible());
        QAction* clone = menu->findChild<QAction*>(QStringLiteral("MenuItemCloneVariant"));
        ASSERT_NE(clone, nullptr);
        ASSERT_TRUE(clone->isEnabled());
        Prompts->Asked.clear();
        Prompts->LanguageAnswers = {Language};
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(clone).center());
        Settle();
        EXPECT_FALSE(menu->isVisible());
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        // The new variant's language was asked before it was made, and is the one answered.
        EXPECT_TRUE(Prompts->LanguageAnswers.empty()) << "the language was not asked";
        EXPECT_TRUE(Prompts->Asked.join('|').contains(QStringLiteral("The language of the copy of"))) << Prompts->Asked.join('|').toStdString();
        for (TCustomResourceItem* item : *Module()->Items())
            if (!before.count(item) && !item->Parent() && item->ResourceType() == Item->ResourceType()) Copy = item;
        ASSERT_NE(Copy, nullptr);
        EXPECT_EQ(Copy->Language(), Language);
        EXPECT_EQ(Copy->Name(), Item->Name());
    }
    // What a compiler makes of the project's app.rc, by record key; empty where it refuses the script.
    std::map<QString, QByteArray> Compiled(TResourceCompiler Compiler, const QString& Project, QString& Errors)
    {
        // Into the test's own folder: a fixture of the source tree is compiled in place, and two test
        // processes may compile it at once.
        const QString res = Dir.filePath(QStringLiteral("built-%1.res").arg(++FBuilt));
        QFile::remove(res);
        const QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(Compiler)));
        const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(Compiler, QDir(Project).filePath(QStringLiteral("app.rc")), res), 60000, Project);
        std::map<QString, QByteArray> records;
        Errors = run.Ok() ? QString() : run.Describe();
        if (run.Ok())
            for (const TResRecord& record : ReadResRecords(ReadAll(res))) records[record.Key()] = record.Data;
        QFile::remove(res);
        return records;
    }
    int FBuilt = 0;
};

namespace {

// A resource of a project, cloned; the copy's caption typed where Caption is given, which changes the line
// ReadLine of the statement to WrittenLine.
struct TCloneCase {
    const char* Fixture;
    uint16_t Type;
    const char* Name;
    const char* Keyword;
    const char* Caption;
    const char* ReadLine;
    const char* WrittenLine;
};
const TCloneCase CloneCases[] = {
    // A label whose text a string #define of a .rc2 gives, styles in the script's order, CAPTION below STYLE.
    {"rc2-string-defines", RT_DIALOG, "IDD_ABOUT", "DIALOGEX", nullptr, nullptr, nullptr},
    {"rc2-string-defines", RT_DIALOG, "IDD_ABOUT", "DIALOGEX", "The copy", "CAPTION APP_TITLE", "CAPTION \"The copy\""},
    // A menu with a comment beside a pop-up and its entries' commands in a column; accelerators in columns.
    {"menu-popups", RT_MENU, "IDR_MAIN", "MENU", nullptr, nullptr, nullptr},
    {"menu-popups", RT_ACCELERATOR, "IDR_MAIN", "ACCELERATORS", nullptr, nullptr, nullptr},
    {"toolbar", 241, "IDR_MAINFRAME", "TOOLBAR", nullptr, nullptr, nullptr},
    // Statements with no blank line after them (a comment, or the next statement, follows at once; the
    // last one ends the file), names in a header whose last #define is a hex command.
    {"adjacent-statements", RT_DIALOG, "IDD_ONE", "DIALOGEX", nullptr, nullptr, nullptr},
    {"adjacent-statements", RT_MENU, "IDR_MAIN", "MENU", nullptr, nullptr, nullptr},
    {"adjacent-statements", RT_ACCELERATOR, "IDR_MAIN", "ACCELERATORS", nullptr, nullptr, nullptr},
};

QString RecordKey(uint16_t Type, int Name, uint16_t Language)
{
    return QStringLiteral("#%1/#%2/%3").arg(Type).arg(Name).arg(Language, 4, 16, QLatin1Char('0'));
}

QByteArray Utf16(const char* Text)
{
    const QString text = QString::fromLatin1(Text);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

// Clone Resource from the tree's menu (the copy's caption typed in the Properties pane in one case), Ctrl+S:
// the script gains the original's statement under the copy's name, its macros, order and columns kept,
// with only what was typed changed; nothing else of the script changes, the header gains the copy's
// #define alone. windres and llvm-rc build the copy as they build the original (but for what was typed).
TEST_F(CloneWindow, ACopyIsSavedAsTheScriptWritesItsOriginalInterop)
{
    int folder = 0;
    for (const TCloneCase& c : CloneCases) {
        SCOPED_TRACE(std::string(c.Fixture) + " " + c.Name + " " + c.Keyword + (c.Caption ? " edited" : ""));
        const QString fixture = QString::fromLatin1(ScriptsAsRead) + QString::fromLatin1(c.Fixture);
        const QString project = OpenProject(QString::fromLatin1(c.Fixture), QStringLiteral("copy-%1").arg(++folder));
        if (HasFatalFailure()) return;
        const std::map<QString, QByteArray> read = ProjectFiles(project);
        TCustomResourceItem* original = Named(c.Type, QString::fromLatin1(c.Name));
        ASSERT_NE(original, nullptr);
        TCustomResourceItem* copy = nullptr;
        CloneFromTreeMenu(original, copy);
        if (HasFatalFailure()) return;
        ASSERT_NE(copy->ID()->Symbol(), nullptr);
        const QString name = copy->ID()->Symbol()->Symbol();
        if (c.Caption) {
            Edit(qobject_cast<TDialogResourceItem*>(copy));
            if (HasFatalFailure()) return;
            ClickDialog();
            PaneText(QStringLiteral("Caption"), QString::fromLatin1(c.Caption));
            ASSERT_EQ(qobject_cast<TDialogResourceItem*>(copy)->Caption(), QString::fromLatin1(c.Caption));
        }
        CtrlS();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const std::map<QString, QByteArray> saved = ProjectFiles(project);
        const QString script = QString::fromLatin1(saved.at(QStringLiteral("app.rc")));
        const QString readScript = QString::fromLatin1(read.at(QStringLiteral("app.rc")));

        // The original's lines, the name in front in the type's column (one blank after a longer name).
        const QString statement = StatementNamed(readScript, QString::fromLatin1(c.Name), QString::fromLatin1(c.Keyword));
        ASSERT_FALSE(statement.isEmpty());
        QStringList expected = statement.split(QLatin1Char('\n'));
        const qsizetype column = expected.front().indexOf(QString::fromLatin1(c.Keyword));
        expected.front() = name + QString(std::max<qsizetype>(1, column - name.size()), QLatin1Char(' ')) + expected.front().mid(column);
        if (c.Caption) {
            ASSERT_EQ(expected.count(QString::fromLatin1(c.ReadLine)), 1);
            expected.replace(expected.indexOf(QString::fromLatin1(c.ReadLine)), QString::fromLatin1(c.WrittenLine));
        }
        const QString written = StatementNamed(script, name, QString::fromLatin1(c.Keyword));
        EXPECT_EQ(written.toStdString(), expected.join(QLatin1Char('\n')).toStdString()) << script.toStdString();
        // Set apart by one blank line, before it, as statements are: one line more than its own.
        const QString plainScript = QString(script).remove(QLatin1Char('\r'));
        EXPECT_TRUE(plainScript.contains(QStringLiteral("\n\n") + written)) << script.toStdString();
        EXPECT_EQ(plainScript.count(QLatin1Char('\n')),
                  QString(readScript).remove(QLatin1Char('\r')).count(QLatin1Char('\n')) + written.trimmed().count(QLatin1Char('\n')) + 2)
            << script.toStdString();
        // Nothing else of the script changed: without the copy's lines, its lines are those read.
        QString rest = script;
        rest.remove(QLatin1Char('\r'));
        rest.remove(written);
        EXPECT_EQ(FilledLines(rest), FilledLines(readScript)) << script.toStdString();
        // The header gained the copy's #define, nothing else.
        QStringList header = FilledLines(QString::fromLatin1(saved.at(QStringLiteral("resource.h"))));
        // Its number spelled as the original's is (decimal beside decimal IDs, whatever the header's last line).
        const QRegularExpression define(QStringLiteral("^#define\\s+%1\\s+(\\S+)\\s*$").arg(name));
        const qsizetype defined = header.indexOf(define);
        ASSERT_GE(defined, 0) << header.join('\n').toStdString();
        const QString originalNumber =
            QRegularExpression(QStringLiteral("^#define\\s+%1\\s+(\\S+)\\s*$").arg(QString::fromLatin1(c.Name)), QRegularExpression::MultilineOption)
                .match(QString::fromLatin1(read.at(QStringLiteral("resource.h"))).remove(QLatin1Char('\r')))
                .captured(1);
        ASSERT_FALSE(originalNumber.isEmpty());
        const bool hex = originalNumber.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
        EXPECT_EQ(define.match(header.at(defined)).captured(1).toStdString(),
                  (hex ? QStringLiteral("0x") + QString::number(copy->NameInteger(), 16).toUpper() : QString::number(copy->NameInteger())).toStdString())
            << header.at(defined).toStdString();
        header.removeAt(defined);
        EXPECT_EQ(header, FilledLines(QString::fromLatin1(read.at(QStringLiteral("resource.h")))));
        for (const auto& [file, bytes] : read)
            if (file != QLatin1String("app.rc") && file != QLatin1String("resource.h")) {
                EXPECT_EQ(saved.at(file), bytes) << file.toStdString();
            }

        int compiledBy = 0;
        for (const TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            QString errors;
            // A peer that refuses the project as read (llvm-rc: no TOOLBAR, no macro as a table's string) is
            // no witness of the copy.
            if (Compiled(compiler, fixture, errors).empty()) continue;
            const std::map<QString, QByteArray> records = Compiled(compiler, project, errors);
            ASSERT_TRUE(errors.isEmpty()) << errors.toStdString() << "\n" << script.toStdString();
            ++compiledBy;
            const QString originalKey = RecordKey(c.Type, original->NameInteger(), original->Language());
            const QString copyKey = RecordKey(c.Type, copy->NameInteger(), copy->Language());
            ASSERT_EQ(records.count(originalKey), 1u) << originalKey.toStdString();
            ASSERT_EQ(records.count(copyKey), 1u) << copyKey.toStdString();
            QByteArray expectedBytes = records.at(originalKey);
            // The caption's text in the template (the same length but for whole DWORDs: the controls stay aligned).
            if (c.Caption) expectedBytes.replace(Utf16("Demo"), Utf16(c.Caption));
            EXPECT_EQ(records.at(copyKey).toHex(' ').toStdString(), expectedBytes.toHex(' ').toStdString());
        }
        EXPECT_GT(compiledBy, 0) << "no peer compiler read the project";
    }
}

// Clone Resource from the tree's menu, Ctrl+S (the copy written, its #define in the header), the copy
// chosen in the tree and Ctrl+Z (the copy goes), Ctrl+S: every file of the project is as read, byte for
// byte: no blank line of the copy's stays in the script, no #define of its name in the header.
TEST_F(CloneWindow, ACopyUndoneAfterASaveLeavesTheFilesAsRead)
{
    int folder = 0;
    for (const TCloneCase& c : CloneCases) {
        if (c.Caption) continue;
        SCOPED_TRACE(std::string(c.Fixture) + " " + c.Name + " " + c.Keyword);
        const QString project = OpenProject(QString::fromLatin1(c.Fixture), QStringLiteral("undone-%1").arg(++folder));
        if (HasFatalFailure()) return;
        const std::map<QString, QByteArray> read = ProjectFiles(project);
        TCustomResourceItem* original = Named(c.Type, QString::fromLatin1(c.Name));
        ASSERT_NE(original, nullptr);
        TCustomResourceItem* copy = nullptr;
        CloneFromTreeMenu(original, copy);
        if (HasFatalFailure()) return;
        const QString name = copy->ID()->Symbol() ? copy->ID()->Symbol()->Symbol() : QString();
        ASSERT_FALSE(name.isEmpty());
        CtrlS();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        ASSERT_TRUE(ProjectFiles(project).at(QStringLiteral("app.rc")).contains(name.toLatin1()));
        ASSERT_TRUE(ProjectFiles(project).at(QStringLiteral("resource.h")).contains(name.toLatin1()));

        ClickNode(copy);
        if (HasFatalFailure()) return;
        TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        ASSERT_EQ(Named(c.Type, name), nullptr) << "the copy went";
        EXPECT_EQ(Module()->Symbols()->Find(name), nullptr) << "its name went with it";
        CtrlS();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const std::map<QString, QByteArray> saved = ProjectFiles(project);
        for (const auto& [file, bytes] : read) {
            ASSERT_EQ(saved.count(file), 1u) << file.toStdString();
            EXPECT_EQ(QString::fromLatin1(saved.at(file)).toStdString(), QString::fromLatin1(bytes).toStdString()) << file.toStdString();
        }
        EXPECT_EQ(saved.size(), read.size());
    }
}

} // namespace clone_window_test

namespace clone_window_test {

namespace {

// Statement Index (from 0) of those that start with Name, blanks and Keyword, as StatementNamed finds one.
QString NthStatementNamed(const QString& Script, const QString& Name, const QString& Keyword, int Index)
{
    QString plain = Script;
    plain.remove(QLatin1Char('\r'));
    const QRegularExpression head(QStringLiteral("^") + QRegularExpression::escape(Name) + QStringLiteral("\\s+") + Keyword + QStringLiteral("\\b"),
                                  QRegularExpression::MultilineOption);
    qsizetype from = 0;
    for (int i = 0;; ++i) {
        const QRegularExpressionMatch m = head.match(plain, from);
        if (!m.hasMatch()) return {};
        if (i == Index) return StatementNamed(plain.mid(m.capturedStart()), Name, Keyword);
        from = m.capturedEnd();
    }
}

// A resource of a project cloned to German by Clone variant; the copy's caption typed where Caption is
// given, which changes the line ReadLine of the statement to WrittenLine.
const TCloneCase VariantCases[] = {
    {"rc2-string-defines", RT_DIALOG, "IDD_ABOUT", "DIALOGEX", nullptr, nullptr, nullptr},
    {"rc2-string-defines", RT_DIALOG, "IDD_ABOUT", "DIALOGEX", "The copy", "CAPTION APP_TITLE", "CAPTION \"The copy\""},
    {"menu-popups", RT_MENU, "IDR_MAIN", "MENU", nullptr, nullptr, nullptr},
    {"menu-popups", RT_ACCELERATOR, "IDR_MAIN", "ACCELERATORS", nullptr, nullptr, nullptr},
    {"toolbar", 241, "IDR_MAINFRAME", "TOOLBAR", nullptr, nullptr, nullptr},
    // Parts and a string that #defines give, tabs between a value's words.
    {"version-macros", RT_VERSION, "VS_VERSION_INFO", "VERSIONINFO", nullptr, nullptr, nullptr},
};

const uint16_t German = 0x0407;

} // namespace

// Clone variant from the variant strip's menu, German answered to the language question (the copy's caption
// typed in the Properties pane in one case), Ctrl+S: the script gains the original's statement in a German
// block, its macros, order and columns kept, with only what was typed changed; the header does not change.
// windres and llvm-rc build the German copy as they build the original (but for what was typed).
TEST_F(CloneWindow, AVariantCopyIsSavedAsTheScriptWritesItsOriginalInterop)
{
    int folder = 0;
    for (const TCloneCase& c : VariantCases) {
        SCOPED_TRACE(std::string(c.Fixture) + " " + c.Name + " " + c.Keyword + (c.Caption ? " edited" : ""));
        const QString fixture = QString::fromLatin1(ScriptsAsRead) + QString::fromLatin1(c.Fixture);
        const QString project = OpenProject(QString::fromLatin1(c.Fixture), QStringLiteral("variant-%1").arg(++folder));
        if (HasFatalFailure()) return;
        const std::map<QString, QByteArray> read = ProjectFiles(project);
        TCustomResourceItem* original = Named(c.Type, QString::fromLatin1(c.Name));
        ASSERT_NE(original, nullptr);
        TCustomResourceItem* copy = nullptr;
        CloneVariantFromStripMenu(original, German, copy);
        if (HasFatalFailure()) return;
        if (c.Caption) {
            Edit(qobject_cast<TDialogResourceItem*>(copy));
            if (HasFatalFailure()) return;
            ClickDialog();
            PaneText(QStringLiteral("Caption"), QString::fromLatin1(c.Caption));
            ASSERT_EQ(qobject_cast<TDialogResourceItem*>(copy)->Caption(), QString::fromLatin1(c.Caption));
        }
        CtrlS();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const std::map<QString, QByteArray> saved = ProjectFiles(project);
        const QString script = QString::fromLatin1(saved.at(QStringLiteral("app.rc")));
        const QString readScript = QString::fromLatin1(read.at(QStringLiteral("app.rc")));
        const QString name = QString::fromLatin1(c.Name);
        const QString keyword = QString::fromLatin1(c.Keyword);

        // The original's lines, as read but for what was typed.
        const QString statement = StatementNamed(readScript, name, keyword);
        ASSERT_FALSE(statement.isEmpty());
        QStringList expected = statement.split(QLatin1Char('\n'));
        if (c.Caption) {
            ASSERT_EQ(expected.count(QString::fromLatin1(c.ReadLine)), 1);
            expected.replace(expected.indexOf(QString::fromLatin1(c.ReadLine)), QString::fromLatin1(c.WrittenLine));
        }
        // (The blank lines after END are the block's, not the statement's.)
        EXPECT_EQ(NthStatementNamed(script, name, keyword, 0).trimmed().toStdString(), statement.trimmed().toStdString()) << script.toStdString();
        const QString written = NthStatementNamed(script, name, keyword, 1);
        EXPECT_EQ(written.trimmed().toStdString(), expected.join(QLatin1Char('\n')).trimmed().toStdString()) << script.toStdString();
        // Nothing else of the script changed: the lines read are all there in order, and what comes beside
        // them opens the German block: its LANGUAGE line, and in a script whose blocks have them, the
        // block's comments and its #if/#endif lines (and the script's language again after it).
        QString plain = script;
        plain.remove(QLatin1Char('\r'));
        const qsizetype at = plain.lastIndexOf(written);
        ASSERT_GE(at, 0);
        plain.remove(at, written.size());
        const QStringList rest = FilledLines(plain);
        const QStringList readLines = FilledLines(readScript);
        const QRegularExpression language(QStringLiteral("^LANGUAGE\\s+(LANG_GERMAN\\s*,\\s*SUBLANG_GERMAN\\b|0x07\\s*,\\s*0x01\\b).*$"));
        const QRegularExpression blockLine(QStringLiteral("^(//.*|#if !defined\\(AFX_RESOURCE_DLL\\) \\|\\| defined\\(AFX_TARG_DEU\\)|#endif\\s+// German \\(Germany\\) resources)$"));
        qsizetype next = 0;
        int languages = 0;
        for (const QString& line : rest) {
            if (next < readLines.size() && line == readLines.at(next)) {
                ++next;
                continue;
            }
            // A block put before statements of the script's language may be closed by a LANGUAGE line of theirs.
            if (line.startsWith(QLatin1String("LANGUAGE "))) {
                languages += language.match(line).hasMatch() ? 1 : 0;
                continue;
            }
            EXPECT_TRUE(blockLine.match(line).hasMatch()) << line.toStdString() << "\n" << script.toStdString();
        }
        EXPECT_EQ(next, readLines.size()) << script.toStdString();
        EXPECT_EQ(languages, 1) << script.toStdString();
        for (const auto& [file, bytes] : read)
            if (file != QLatin1String("app.rc")) {
                EXPECT_EQ(saved.at(file), bytes) << file.toStdString();
            }

        int compiledBy = 0;
        for (const TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            QString errors;
            if (Compiled(compiler, fixture, errors).empty()) continue;
            const std::map<QString, QByteArray> records = Compiled(compiler, project, errors);
            ASSERT_TRUE(errors.isEmpty()) << errors.toStdString() << "\n" << script.toStdString();
            ++compiledBy;
            const QString originalKey = RecordKey(c.Type, original->NameInteger(), original->Language());
            const QString copyKey = RecordKey(c.Type, copy->NameInteger(), German);
            ASSERT_EQ(records.count(originalKey), 1u) << originalKey.toStdString();
            ASSERT_EQ(records.count(copyKey), 1u) << copyKey.toStdString();
            QByteArray expectedBytes = records.at(originalKey);
            if (c.Caption) expectedBytes.replace(Utf16("Demo"), Utf16(c.Caption));
            EXPECT_EQ(records.at(copyKey).toHex(' ').toStdString(), expectedBytes.toHex(' ').toStdString());
        }
        EXPECT_GT(compiledBy, 0) << "no peer compiler read the project";

        // Reopened, the project shows the copy unmarked, in German.
        const TResourceIdent originalName = original->Name();
        Form->LoadFile(QDir(project).filePath(QStringLiteral("app.rc")));
        Settle();
        ASSERT_NE(Module(), nullptr);
        const TCustomResourceItem* reread = Module()->Find(TResourceIdent::FromOrdinal(c.Type), originalName, German);
        ASSERT_NE(reread, nullptr);
        EXPECT_FALSE(reread->Modified());
        EXPECT_FALSE(Module()->Modified());
    }
}

// Clone variant from the variant strip's menu, Ctrl+S (the copy written in a German block), the copy's
// node chosen in the tree and Ctrl+Z (the copy goes), Ctrl+S: every file of the project is as read.
TEST_F(CloneWindow, AVariantCopyUndoneAfterASaveLeavesTheFilesAsRead)
{
    int folder = 0;
    for (const TCloneCase& c : VariantCases) {
        if (c.Caption) continue;
        SCOPED_TRACE(std::string(c.Fixture) + " " + c.Name + " " + c.Keyword);
        const QString project = OpenProject(QString::fromLatin1(c.Fixture), QStringLiteral("variant-undone-%1").arg(++folder));
        if (HasFatalFailure()) return;
        const std::map<QString, QByteArray> read = ProjectFiles(project);
        TCustomResourceItem* original = Named(c.Type, QString::fromLatin1(c.Name));
        ASSERT_NE(original, nullptr);
        TCustomResourceItem* copy = nullptr;
        CloneVariantFromStripMenu(original, German, copy);
        if (HasFatalFailure()) return;
        CtrlS();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        ASSERT_NE(ProjectFiles(project).at(QStringLiteral("app.rc")), read.at(QStringLiteral("app.rc")));

        ClickNode(original);
        if (HasFatalFailure()) return;
        TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        ASSERT_EQ(Module()->Find(TResourceIdent::FromOrdinal(c.Type), original->Name(), German), nullptr) << "the copy went";
        ASSERT_EQ(original->Module(), Module()) << "the original stayed";
        CtrlS();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const std::map<QString, QByteArray> saved = ProjectFiles(project);
        for (const auto& [file, bytes] : read) {
            ASSERT_EQ(saved.count(file), 1u) << file.toStdString();
            EXPECT_EQ(QString::fromLatin1(saved.at(file)).toStdString(), QString::fromLatin1(bytes).toStdString()) << file.toStdString();
        }
        EXPECT_EQ(saved.size(), read.size());
    }
}

} // namespace clone_window_test

namespace clone_window_test {

namespace {

const char* const AroundMacroHeader = "#define IDD_ABOUT 100\r\n#define IDC_STATIC -1\r\n";
const char* const AroundMacroScript = "#include \"resource.h\"\r\n#include <windows.h>\r\n#define APP_TITLE \"Demo\"\r\n\r\n"
                                      "IDD_ABOUT DIALOGEX 0, 0, 170, 62\r\n"
                                      "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\r\n"
                                      "CAPTION \"About \" APP_TITLE\r\n"
                                      "FONT 8, \"MS Shell Dlg\"\r\n"
                                      "BEGIN\r\n"
                                      "    DEFPUSHBUTTON   \"OK\",IDOK,113,41,50,14\r\n"
                                      "END\r\n";

} // namespace

// A dialog whose caption is a literal before a macro, cloned by Clone Resource, the copy's caption typed in
// the Properties pane, Ctrl+S: where the literals can still carry what was typed around the macro's text,
// the copy keeps naming the macro and only its literals change; else one literal. The #define and the
// original's lines stay as read; windres and llvm-rc build the copy with the caption typed.
TEST_F(CloneWindow, ACopysCaptionKeepsTheMacroItsLiteralsStillCarryInterop)
{
    const struct {
        const char* Caption;
        const char* WrittenLine;
    } cases[] = {
        {"Intro Demo", "CAPTION \"Intro \" APP_TITLE"},
        {"Demo", "CAPTION APP_TITLE"},
        {"About Dem0", "CAPTION \"About Dem0\""},
        {"Demo About", "CAPTION \"Demo About\""},
    };
    int folder = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        const QString project = Dir.filePath(QStringLiteral("around-%1").arg(++folder));
        const QString asRead = Dir.filePath(QStringLiteral("around-read-%1").arg(folder));
        for (const QString& folderPath : {project, asRead}) {
            ASSERT_TRUE(QDir().mkpath(folderPath));
            ASSERT_TRUE(WriteAll(QDir(folderPath).filePath(QStringLiteral("resource.h")), AroundMacroHeader));
            ASSERT_TRUE(WriteAll(QDir(folderPath).filePath(QStringLiteral("app.rc")), AroundMacroScript));
        }
        Form->LoadFile(QDir(project).filePath(QStringLiteral("app.rc")));
        Settle();
        ASSERT_NE(Module(), nullptr);
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Prompts->WarningAnswer = true;
        TCustomResourceItem* original = Named(RT_DIALOG, QStringLiteral("IDD_ABOUT"));
        ASSERT_NE(original, nullptr);
        TCustomResourceItem* copy = nullptr;
        CloneFromTreeMenu(original, copy);
        if (HasFatalFailure()) return;
        ASSERT_NE(copy->ID()->Symbol(), nullptr);
        const QString name = copy->ID()->Symbol()->Symbol();
        Edit(qobject_cast<TDialogResourceItem*>(copy));
        if (HasFatalFailure()) return;
        ClickDialog();
        PaneText(QStringLiteral("Caption"), QString::fromLatin1(c.Caption));
        ASSERT_EQ(qobject_cast<TDialogResourceItem*>(copy)->Caption(), QString::fromLatin1(c.Caption));
        CtrlS();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const QString script = QString::fromLatin1(ReadAll(QDir(project).filePath(QStringLiteral("app.rc"))));
        const QString readScript = QString::fromLatin1(AroundMacroScript);
        const QString statement = StatementNamed(readScript, QStringLiteral("IDD_ABOUT"), QStringLiteral("DIALOGEX"));
        QStringList expected = statement.split(QLatin1Char('\n'));
        expected.front() = name + QStringLiteral(" ") + expected.front().mid(expected.front().indexOf(QLatin1String("DIALOGEX")));
        expected.replace(expected.indexOf(QStringLiteral("CAPTION \"About \" APP_TITLE")), QString::fromLatin1(c.WrittenLine));
        const QString written = StatementNamed(script, name, QStringLiteral("DIALOGEX"));
        EXPECT_EQ(written.toStdString(), expected.join(QLatin1Char('\n')).toStdString()) << script.toStdString();
        QString rest = script;
        rest.remove(QLatin1Char('\r'));
        rest.remove(written);
        EXPECT_EQ(FilledLines(rest), FilledLines(readScript)) << script.toStdString();

        int compiledBy = 0;
        for (const TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            QString errors;
            // A peer that refuses the project as read is no witness of the copy.
            if (Compiled(compiler, asRead, errors).empty()) continue;
            const std::map<QString, QByteArray> records = Compiled(compiler, project, errors);
            ASSERT_TRUE(errors.isEmpty()) << errors.toStdString() << "\n" << script.toStdString();
            ++compiledBy;
            const QString copyKey = RecordKey(RT_DIALOG, copy->NameInteger(), copy->Language());
            const QString originalKey = RecordKey(RT_DIALOG, original->NameInteger(), original->Language());
            ASSERT_EQ(records.count(copyKey), 1u) << copyKey.toStdString();
            ASSERT_EQ(records.count(originalKey), 1u) << originalKey.toStdString();
            EXPECT_TRUE(records.at(copyKey).contains(QByteArray(Utf16(c.Caption) + QByteArray(2, 0)))) << records.at(copyKey).toHex(' ').toStdString();
            EXPECT_TRUE(records.at(originalKey).contains(QByteArray(Utf16("About Demo") + QByteArray(2, 0))));
        }
        EXPECT_GT(compiledBy, 0) << "no peer compiler read the project";
    }
}

// Clone variant from the variant strip's menu: the languages offered are first those the file holds, then
// the others, each part by name in alphabetical order. Answered, Ctrl+S: the new block's LANGUAGE line is
// spelled as the script spells its own (its names and the blanks around its comma, its numbers in its base,
// no comment where its lines have none); a script without LANGUAGE lines gets names where windows.h gives
// them, else hex numbers, with the language's name after them. The save adds lines and changes no other
// file; windres and llvm-rc build the copy in its language.
TEST_F(CloneWindow, AVariantCopysLanguageLineIsSpelledAsTheScriptsInterop)
{
    const struct {
        const char* Fixture;
        uint16_t Type;
        const char* Name; // its symbol, or its number
        uint16_t Language; // answered
        const char* Line;  // the new block's LANGUAGE line
        const char* Form;  // every LANGUAGE line the save adds
    } cases[] = {
        {"menu-popups", RT_MENU, "IDR_MAIN", 0x0407, "LANGUAGE LANG_GERMAN, SUBLANG_GERMAN", "^LANGUAGE LANG_\\w+, SUBLANG_\\w+$"},
        {"language-blocks", RT_MENU, "IDR_MAINFRAME", 0x040C, "LANGUAGE LANG_FRENCH, SUBLANG_FRENCH", "^LANGUAGE LANG_\\w+, SUBLANG_\\w+$"},
        {"adjacent-statements", RT_MENU, "IDR_MAIN", 0x0407, "LANGUAGE 7, 1", "^LANGUAGE \\d+, \\d+$"},
        {"rc2-string-defines", RT_DIALOG, "IDD_ABOUT", 0x0407, "LANGUAGE LANG_GERMAN,SUBLANG_GERMAN // German (Germany)",
         "^LANGUAGE LANG_\\w+,SUBLANG_\\w+ // .+$"},
        {"no-language-menus", RT_MENU, "100", 0x0407, "LANGUAGE 0x07,0x01 // German (Germany)", "^LANGUAGE 0x[0-9A-F]{2},0x[0-9A-F]{2} // .+$"},
    };
    int folder = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Fixture) + " " + c.Name);
        const QString fixture = QString::fromLatin1(ScriptsAsRead) + QString::fromLatin1(c.Fixture);
        const QString project = OpenProject(QString::fromLatin1(c.Fixture), QStringLiteral("language-%1").arg(++folder));
        if (HasFatalFailure()) return;
        const std::map<QString, QByteArray> read = ProjectFiles(project);
        bool number = false;
        const int ordinal = QString::fromLatin1(c.Name).toInt(&number);
        TCustomResourceItem* original = number ? Item(c.Type, uint16_t(ordinal)) : Named(c.Type, QString::fromLatin1(c.Name));
        ASSERT_NE(original, nullptr);
        TCustomResourceItem* copy = nullptr;
        CloneVariantFromStripMenu(original, c.Language, copy);
        if (HasFatalFailure()) return;

        // The order offered: the file's languages first, then the rest, each by name.
        std::set<uint16_t> held;
        for (TCustomResourceItem* item : *Module()->Items())
            if (!item->Parent() && !item->Internal() && item != copy) held.insert(item->Language());
        const QList<uint16_t> offered = Prompts->OfferedLanguages;
        ASSERT_GT(offered.size(), 100);
        qsizetype firstOther = 0;
        while (firstOther < offered.size() && held.count(offered[firstOther])) ++firstOther;
        for (qsizetype i = firstOther; i < offered.size(); ++i) EXPECT_FALSE(held.count(offered[i])) << LanguageIDToString(offered[i]).toStdString();
        for (qsizetype i = 1; i < offered.size(); ++i)
            if (i != firstOther)
                EXPECT_LE(LanguageIDToString(offered[i - 1]).compare(LanguageIDToString(offered[i]), Qt::CaseInsensitive), 0)
                    << LanguageIDToString(offered[i - 1]).toStdString() << " before " << LanguageIDToString(offered[i]).toStdString();
        // The resource's own languages are not offered; the file's others are, first.
        EXPECT_FALSE(offered.contains(original->Language()));
        // A file that holds another language offers and proposes it (Enter takes it).
        if (QString::fromLatin1(c.Fixture) == QLatin1String("language-blocks")) {
            EXPECT_EQ(offered.value(0), 0x0407);
            EXPECT_EQ(Prompts->ProposedLanguage, 0x0407);
        }

        CtrlS();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const std::map<QString, QByteArray> saved = ProjectFiles(project);
        for (const auto& [file, bytes] : read)
            if (file != QLatin1String("app.rc")) EXPECT_EQ(saved.at(file), bytes) << file.toStdString();
        // The lines read are all there, in order; the others are new.
        const QStringList readLines = QString::fromLatin1(read.at(QStringLiteral("app.rc"))).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
        const QString script = QString::fromLatin1(saved.at(QStringLiteral("app.rc")));
        QStringList added;
        qsizetype next = 0;
        for (const QString& line : QString(script).remove(QLatin1Char('\r')).split(QLatin1Char('\n'))) {
            if (next < readLines.size() && line == readLines[next])
                ++next;
            else
                added << line;
        }
        EXPECT_EQ(next, readLines.size()) << script.toStdString();
        QStringList languageLines;
        for (const QString& line : added)
            if (line.startsWith(QLatin1String("LANGUAGE"))) languageLines << line;
        ASSERT_FALSE(languageLines.isEmpty()) << script.toStdString();
        EXPECT_EQ(languageLines.front().toStdString(), c.Line) << script.toStdString();
        const QRegularExpression form(QString::fromLatin1(c.Form));
        for (const QString& line : languageLines) EXPECT_TRUE(form.match(line).hasMatch()) << line.toStdString();

        int compiledBy = 0;
        for (const TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            QString errors;
            if (Compiled(compiler, fixture, errors).empty()) continue;
            const std::map<QString, QByteArray> records = Compiled(compiler, project, errors);
            ASSERT_TRUE(errors.isEmpty()) << errors.toStdString() << "\n" << script.toStdString();
            ++compiledBy;
            EXPECT_EQ(records.count(RecordKey(c.Type, copy->NameInteger(), c.Language)), 1u) << script.toStdString();
        }
        EXPECT_GT(compiledBy, 0) << "no peer compiler read the project";
    }
}

namespace {
// A RES file of raw resources: (type, number) pairs, each holding a few bytes of its own.
void WriteRawRes(const QString& Path, const std::vector<std::pair<uint16_t, uint16_t>>& Resources)
{
    auto module = std::make_unique<TResourceModule>();
    for (const auto& [type, number] : Resources) {
        auto item = std::make_unique<TResourceItemGeneric>(Ord(number));
        item->SetResourceType(TResourceIdent::FromOrdinal(type));
        TMemoryStream data;
        data.WriteBytes(QByteArray("data of ") + QByteArray::number(type) + "/" + QByteArray::number(number));
        data.SetPosition(0);
        item->LoadFromStream(data, data.Size());
        module->Items()->Add(item.release());
    }
    module->SaveToFile(Path);
}

// The bytes an item writes.
QByteArray Written(const TCustomResourceItem* Item)
{
    TMemoryStream data;
    const_cast<TCustomResourceItem*>(Item)->SaveToStream(data);
    return data.ToByteArray();
}
} // namespace

// Clone Resource from the tree's menu, in a RES file, a script without the designer's counter and a PE
// module: the copy takes the first number of its type free after its original's (2 beside 1, whatever
// numbers other types use), then the next free one; saved and read again, the copies are there under
// those numbers.
TEST_F(CloneWindow, ACopyIsNumberedBesideItsOriginalInterop)
{
    const QString res = Dir.filePath(QStringLiteral("raw.res"));
    WriteRawRes(res, {{RT_RCDATA, 1}, {RT_RCDATA, 3}, {RT_HTML, 1201}, {RT_RCDATA, 700}});
    const QString rc = Dir.filePath(QStringLiteral("numbers/app.rc"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(rc).absolutePath()));
    ASSERT_TRUE(WriteAll(rc, "#include <windows.h>\r\nLANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n1 MENU\r\nBEGIN\r\n    MENUITEM \"&Go\", 200\r\n"
                             "END\r\n\r\n1201 DIALOGEX 0, 0, 100, 50\r\nCAPTION \"Main\"\r\nBEGIN\r\nEND\r\n"));
    const QString pe = Dir.filePath(QStringLiteral("winemine.exe"));
    const bool withPe = QFile::copy(QStringLiteral("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/winemine.exe"), pe);
    const struct {
        QString File;
        uint16_t Type;
        std::vector<std::pair<int, int>> Clones; // the original's number, the copy's
    } cases[] = {
        {res, RT_RCDATA, {{1, 2}, {3, 4}, {1, 5}, {700, 701}}},
        {rc, RT_MENU, {{1, 2}, {1, 3}}},
        {pe, RT_MENU, {{1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        if (c.File == pe && !withPe) {
            std::cout << "wine64's winemine.exe is not installed: no PE case\n";
            continue;
        }
        Form->LoadFile(c.File);
        Settle();
        ASSERT_NE(Module(), nullptr);
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        std::vector<uint16_t> languages; // of each copy
        for (const auto& [from, to] : c.Clones) {
            SCOPED_TRACE(from);
            TCustomResourceItem* original = Item(c.Type, uint16_t(from));
            ASSERT_NE(original, nullptr);
            TCustomResourceItem* copy = nullptr;
            CloneFromTreeMenu(original, copy);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(copy->NameIsInteger());
            EXPECT_EQ(copy->NameInteger(), to);
            languages.push_back(copy->Language());
            // The tree shows the copy under that number.
            QTreeWidgetItem* node = Form->FrameAtelier()->FindItemNode(copy);
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(node->text(0).startsWith(QString::number(to))) << node->text(0).toStdString();
        }
        CtrlS();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(Form->Dirty());
        Form->LoadFile(c.File);
        Settle();
        for (size_t i = 0; i < c.Clones.size(); ++i) {
            const auto& [from, to] = c.Clones[i];
            // The variant copied: the one of the copy's language (a PE module's menu has many).
            const TCustomResourceItem* original = Item(c.Type, uint16_t(from), languages[i]);
            const TCustomResourceItem* copy = Item(c.Type, uint16_t(to), languages[i]);
            ASSERT_TRUE(original && copy) << to;
            EXPECT_EQ(Written(copy), Written(original)) << to;
        }
        if (c.File != rc) continue;
        // windres builds the script's copies as it builds their original.
        QString errors;
        const std::map<QString, QByteArray> records = Compiled(TResourceCompiler::Windres, QFileInfo(rc).absolutePath(), errors);
        ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
        ASSERT_EQ(records.count(RecordKey(RT_MENU, 1, 0x0409)), 1u);
        for (const auto& [from, to] : c.Clones)
            EXPECT_EQ(records.count(RecordKey(RT_MENU, to, 0x0409)) ? records.at(RecordKey(RT_MENU, to, 0x0409)) : QByteArray(),
                      records.at(RecordKey(RT_MENU, 1, 0x0409)))
                << to;
    }
}

} // namespace clone_window_test
