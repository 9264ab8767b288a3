// Remove Resource is one step of the tree's history, in the docked window as a person uses it: the
// resource removed with the Resources toolbar's button, Ctrl+Z and Ctrl+Y pressed with the tree focused.
// Undone, the resource is back where it was (its type's place, its language variants, its symbols) and
// the module as read, so a save writes the read bytes; redone, a save leaves it out. Saved files are read
// back by windres and llvm-readobj.
#include "ScriptGesturesTesting.h"
#include "../platform/PeerTools.h"
#include "../platform/WineModules.h"
#include "../rccompiler/CompilerSupport.h"

#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemToolbar.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesSymbols.h"
#include "shell/koAtelierFrameCommands.h"

#include <QDir>
#include <QRegularExpression>
#include <QToolBar>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include "TestPaths.h"

// Its own names: the test files of a folder compile together.
namespace remove_resource_undo_window_test {

namespace {

const char* const WizardFrame = ATELIER_TESTS_DIR "/fixtures/rc/save-as/wizard-frame";

// Every record of a RES file by its key, and the keys in the file's order.
std::map<QString, QByteArray> Records(const QByteArray& Res, QStringList* Order = nullptr)
{
    std::map<QString, QByteArray> records;
    for (const TResRecord& record : ReadResRecords(Res)) {
        records[record.Key()] = record.Data;
        if (Order) *Order << record.Key();
    }
    return records;
}

// The resources llvm-readobj lists in a module: "type/name/language" and the data size, in its order.
QStringList ReadObjResources(const QString& Module)
{
    const TPeerToolResult run = RunPeerTool(FindPeerTool(QStringLiteral("llvm-readobj")), {QStringLiteral("--coff-resources"), Module});
    EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
    QStringList entries;
    QString type, name, language;
    static const QRegularExpression field(QStringLiteral("^\\s*(Type|Name|Language|DataSize): (.*)$"));
    for (const QString& line : QString::fromUtf8(run.Out).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = field.match(line);
        if (!match.hasMatch()) continue;
        QString value = match.captured(2).trimmed();
        if (value.endsWith(QLatin1Char('['))) value = value.chopped(1).trimmed();
        if (match.captured(1) == QLatin1String("Type")) type = value;
        else if (match.captured(1) == QLatin1String("Name")) name = value;
        else if (match.captured(1) == QLatin1String("Language")) language = value;
        else entries << type + QLatin1Char('/') + name + QLatin1Char('/') + language + QLatin1Char(' ') + value;
    }
    return entries;
}

class RemoveResourceUndo : public ScriptGesturesFixture {
public:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        Windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    }
    // The project's files, the save's backups left out.
    static std::map<QString, QByteArray> ProjectFiles(const QString& Project)
    {
        std::map<QString, QByteArray> files = FilesBelow(Project);
        for (auto it = files.begin(); it != files.end();)
            it = it->first.endsWith(QLatin1String(".backup")) ? files.erase(it) : std::next(it);
        return files;
    }
    // The wizard's project copied into a folder of its own, its script opened.
    QString OpenProject(const QString& Name)
    {
        const QString project = Dir.filePath(Name);
        for (const auto& [name, data] : FilesBelow(QString::fromLatin1(WizardFrame))) {
            EXPECT_TRUE(QDir().mkpath(QFileInfo(QDir(project).filePath(name)).absolutePath()));
            EXPECT_TRUE(WriteAll(QDir(project).filePath(name), data));
        }
        Open(QDir(project).filePath(QStringLiteral("app.rc")));
        return project;
    }
    void Open(const QString& File)
    {
        Form->LoadFile(File);
        Settle();
        ASSERT_NE(Module(), nullptr);
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
    }
    // windres's (or llvm-rc's) records of the project's script; Errors says what it refused. windres reads `res\\app.ico`
    // as a name of this system's files only when the folder gives the file that name too: it compiles a
    // copy that does.
    std::map<QString, QByteArray> Built(const QString& Project, QString& Errors, TResourceCompiler Compiler = TResourceCompiler::Windres)
    {
        const QString view = Dir.filePath(QStringLiteral("windres"));
        QDir(view).removeRecursively();
        for (const auto& [name, data] : FilesBelow(Project))
            // llvm-rc takes the script's "\\" as two characters of the name.
            for (const QString& spelled : {name, QString(name).replace(QLatin1Char('/'), QLatin1Char('\\')),
                                           QString(name).replace(QLatin1Char('/'), QStringLiteral("\\\\"))}) {
                QDir().mkpath(QFileInfo(QDir(view).filePath(spelled)).absolutePath());
                WriteAll(QDir(view).filePath(spelled), data);
            }
        const QString res = Dir.filePath(QStringLiteral("built.res"));
        QFile::remove(res);
        const QString tool = Compiler == TResourceCompiler::Windres ? Windres : FindPeerTool(QStringLiteral("llvm-rc"));
        const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(Compiler, QStringLiteral("app.rc"), res), 60000, view);
        Errors = run.Ok() ? QString() : run.Describe();
        return Records(ReadAll(res));
    }
    // Whether an identifier of Item is bound to the symbol: what the Identifiers page lists as its uses.
    static bool Uses(TResourceSymbol* Symbol, TCustomResourceItem* Item)
    {
        TResourceIdentifierList* references = Symbol->References();
        for (int i = 0; i < references->Count(); ++i)
            if (TCustomResourceIdentifier* identifier = references->Items(i)->GetResourceIdentifier(); identifier && identifier->ResourceItem() == Item)
                return true;
        return false;
    }
    // What the tree shows: each type and each of its resources ("Type/Name"), in order, with their marks.
    QStringList TreeShown() const
    {
        QStringList shown;
        QTreeWidget* tree = Form->FrameAtelier()->TreeViewResources();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            auto* type = static_cast<TTreeNodeResource*>(tree->topLevelItem(i));
            shown << type->text(0);
            for (int c = 0; c < type->ChildNodeCount(); ++c) {
                TTreeNodeResource* node = type->ChildNode(c);
                shown << type->text(0) + QLatin1Char('/') + node->text(0) + QLatin1Char('/') + QString::number(node->StateIndex());
            }
        }
        return shown;
    }
    // The resource's node clicked, then the Resources toolbar's Remove button.
    void Remove(TCustomResourceItem* Item)
    {
        ClickNode(Item);
        TAtelierItemCommands* commands = Form->FrameAtelier()->ItemCommands();
        QWidget* button = commands->ToolBarResources()->widgetForAction(commands->Action(QStringLiteral("ActionResourceRemove")));
        ASSERT_NE(button, nullptr);
        commands->UpdateActions();
        ASSERT_TRUE(button->isEnabled());
        Click(button, button->rect().center());
    }
    // A key pressed in the tree, focused by a click on its chosen node (or, without one, on its first).
    void TreeKey(Qt::Key Key, Qt::KeyboardModifiers Modifiers)
    {
        QTreeWidget* tree = Form->FrameAtelier()->TreeViewResources();
        QTreeWidgetItem* node = tree->currentItem() ? tree->currentItem() : tree->topLevelItem(0);
        Click(tree->viewport(), tree->visualItemRect(node).center());
        if (Form->FrameAtelier()->SelectPending()) Form->FrameAtelier()->TimerSelectTimer();
        ASSERT_TRUE(tree->hasFocus());
        this->Key(Key, Modifiers);
        Settle();
        if (Form->FrameAtelier()->SelectPending()) Form->FrameAtelier()->TimerSelectTimer();
        Settle();
    }
    void Undo() { TreeKey(Qt::Key_Z, Qt::ControlModifier); }
    void Redo() { TreeKey(Qt::Key_Y, Qt::ControlModifier); }
    bool TitleMarked() const { return Form->windowTitle().contains(QStringLiteral("Changed")); }
    QString ChosenNode() const
    {
        QTreeWidgetItem* node = Form->FrameAtelier()->TreeViewResources()->currentItem();
        return node && node->parent() ? node->parent()->text(0) + QLatin1Char('/') + node->text(0) : QString();
    }
    QString Windres;
};

} // namespace

// Removed and undone, a resource is back where it was: its type's place in the tree and its own place
// under the type, every language variant, the symbol of its name; the title and the module unmarked.
// Ctrl+S then writes what was read: the script's files byte for byte (windres builds them), a RES file or
// a module equal to the file read; saved as another file, the very bytes the module saved as before the
// removal. Removed again (Ctrl+Y), the title is marked again.
TEST_F(RemoveResourceUndo, UndoneTheResourceIsBackAndSavesAsReadInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const struct {
        const char* Format;
        uint16_t Type, Name;
        int Variants;
    } cases[] = {
        {"rc", RT_DIALOG, 100, 1},    {"rc", 241, 128, 1}, // the toolbar
        {"rc", RT_GROUP_ICON, 128, 1}, {"res", RT_DIALOG, 100, 1},
        {"res", RT_GROUP_ICON, 128, 1}, {"dll", RT_DIALOG, 1540, 0}, // every language wine has
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Format) + " " + std::to_string(c.Type) + "/" + std::to_string(c.Name));
        const QString folder = Dir.filePath(QStringLiteral("case%1").arg(++n));
        QString file;
        std::map<QString, QByteArray> files;
        if (QByteArray(c.Format) == "dll") {
            if (!HasWineModules()) continue;
            ASSERT_TRUE(QDir().mkpath(folder));
            file = QDir(folder).filePath(QStringLiteral("comdlg32.dll"));
            ASSERT_TRUE(QFile::copy(WineModulesFolder() + QStringLiteral("/comdlg32.dll"), file));
            Open(file);
        } else {
            file = QDir(OpenProject(QStringLiteral("case%1").arg(n))).filePath(QStringLiteral("app.rc"));
            if (QByteArray(c.Format) == "res") {
                // The project as windres compiles it.
                QString errors;
                Built(folder, errors);
                ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
                file = QDir(folder).filePath(QStringLiteral("app.res"));
                ASSERT_TRUE(QFile::rename(Dir.filePath(QStringLiteral("built.res")), file));
                Open(file);
            }
        }
        const bool script = QByteArray(c.Format) == "rc";
        // The module as the program saves it untouched: the bytes a later save as must give again.
        QByteArray before;
        if (!script) {
            Prompts->SaveName = QDir(folder).filePath(QStringLiteral("before.") + QString::fromLatin1(c.Format));
            ASSERT_TRUE(Form->SaveFile(true));
            before = ReadAll(Prompts->SaveName);
            Open(file);
        }
        files = FilesBelow(folder);
        TCustomResourceItem* item = Item(c.Type, c.Name);
        ASSERT_NE(item, nullptr);
        const QStringList shown = TreeShown();
        ClickNode(item);
        const QString chosen = ChosenNode();
        const int variants = Form->FrameAtelier()->VariantStrip()->Count();
        if (c.Variants > 0) {
            EXPECT_EQ(variants, c.Variants);
        } else {
            EXPECT_GT(variants, 1);
        }
        TResourceSymbol* symbol = item->ID()->Symbol();
        EXPECT_EQ(symbol != nullptr, script);

        Remove(item);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_EQ(Item(c.Type, c.Name), nullptr);
        EXPECT_NE(TreeShown(), shown);
        EXPECT_TRUE(TitleMarked());
        if (symbol) {
            EXPECT_FALSE(Uses(symbol, item)) << "the Identifiers page lists a use by the removed resource";
        }

        Undo();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_EQ(Item(c.Type, c.Name), item);
        EXPECT_EQ(TreeShown(), shown);
        EXPECT_EQ(ChosenNode(), chosen);
        EXPECT_EQ(Form->FrameAtelier()->VariantStrip()->Count(), variants);
        EXPECT_EQ(item->ID()->Symbol(), symbol);
        if (symbol) {
            EXPECT_TRUE(Uses(symbol, item));
        }
        EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
        EXPECT_FALSE(Module()->Modified());

        // Redone and undone again: marked, then unmarked.
        Redo();
        EXPECT_EQ(Item(c.Type, c.Name), nullptr);
        EXPECT_TRUE(TitleMarked());
        Undo();
        EXPECT_EQ(TreeShown(), shown);
        EXPECT_FALSE(TitleMarked());

        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        std::map<QString, QByteArray> now = FilesBelow(folder);
        for (auto it = now.begin(); it != now.end();)
            it = it->first.endsWith(QLatin1String(".backup")) ? now.erase(it) : std::next(it);
        EXPECT_TRUE(now == files) << "a file changed";
        if (script) {
            QString errors;
            Built(folder, errors);
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        } else {
            Prompts->SaveName = QDir(folder).filePath(QStringLiteral("after.") + QString::fromLatin1(c.Format));
            ASSERT_TRUE(Form->SaveFile(true));
            EXPECT_TRUE(ReadAll(Prompts->SaveName) == before) << "saved as, the module differs from the one saved before the removal";
        }
    }
}

// Removed, undone and redone (Ctrl+Z, Ctrl+Y in the tree), then Ctrl+S: the saved file holds every
// resource but the removed one, each as read, as windres (the script), the tests' RES reader and
// llvm-readobj (a module) read them back.
TEST_F(RemoveResourceUndo, RemovedUndoneRedoneIsSavedWithoutItInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const struct {
        const char* Format;
        uint16_t Name;
    } cases[] = {{"rc", 100}, {"res", 100}, {"dll", 1540}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        const QString folder = Dir.filePath(QStringLiteral("saved%1").arg(++n));
        QString file;
        const QByteArray format(c.Format);
        if (format == "dll") {
            if (!HasWineModules()) continue;
            ASSERT_TRUE(QDir().mkpath(folder));
            file = QDir(folder).filePath(QStringLiteral("comdlg32.dll"));
            ASSERT_TRUE(QFile::copy(WineModulesFolder() + QStringLiteral("/comdlg32.dll"), file));
            Open(file);
        } else {
            file = QDir(OpenProject(QStringLiteral("saved%1").arg(n))).filePath(QStringLiteral("app.rc"));
        }
        QString errors;
        const std::map<QString, QByteArray> built = Built(folder, errors);
        if (format == "res") {
            file = QDir(folder).filePath(QStringLiteral("app.res"));
            ASSERT_TRUE(QFile::rename(Dir.filePath(QStringLiteral("built.res")), file));
            Open(file);
        }
        const QByteArray read = ReadAll(file);
        const QStringList listed = format == "dll" ? ReadObjResources(file) : QStringList();

        TCustomResourceItem* dialog = Item(RT_DIALOG, c.Name);
        ASSERT_NE(dialog, nullptr);
        Remove(dialog);
        Undo();
        ASSERT_EQ(Item(RT_DIALOG, c.Name), dialog);
        Redo();
        EXPECT_EQ(Item(RT_DIALOG, c.Name), nullptr);
        EXPECT_TRUE(TitleMarked());
        EXPECT_EQ(Form->FrameAtelier()->ItemCommands()->Action(QStringLiteral("ActionResourceUndo"))->text(),
                  QStringLiteral("Undo Remove Dialog %1").arg(format == "rc" ? QStringLiteral("IDD_ABOUTBOX") : QString::number(c.Name)));
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(TitleMarked());

        // Read back by others: everything but the dialog, as it was.
        const QString prefix = QStringLiteral("#5/#%1/").arg(c.Name);
        const auto without = [&](std::map<QString, QByteArray> Records) {
            for (auto it = Records.begin(); it != Records.end();)
                it = it->first.startsWith(prefix) ? Records.erase(it) : std::next(it);
            return Records;
        };
        if (format == "rc") {
            const std::map<QString, QByteArray> saved = Built(folder, errors);
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
            ASSERT_NE(built.size(), without(built).size());
            EXPECT_TRUE(saved == without(built)) << saved.size() << " records, " << without(built).size() << " expected";
        } else if (format == "res") {
            const std::map<QString, QByteArray> saved = Records(ReadAll(file));
            ASSERT_NE(Records(read).size(), without(Records(read)).size());
            EXPECT_TRUE(saved == without(Records(read))) << saved.size() << " records, " << without(Records(read)).size() << " expected";
        } else {
            QStringList expected;
            for (const QString& entry : listed)
                if (!entry.startsWith(QStringLiteral("DIALOG (ID 5)/(ID 1540)/")))
                    expected << entry;
            ASSERT_LT(expected.size(), listed.size());
            EXPECT_EQ(ReadObjResources(file), expected);
        }
        Open(file);
        EXPECT_EQ(Item(RT_DIALOG, c.Name), nullptr);
    }
}

// The About box's caption typed in the Properties pane, the box removed and given back by Ctrl+Z in the
// tree: it comes back as typed, still marked. A change made between a removal and its undo stays: the menu
// removed, given back by Ctrl+Z in the tree with the About box chosen. Ctrl+S: windres builds the menu as
// read and the caption as typed.
TEST_F(RemoveResourceUndo, AnEditMadeMeanwhileStaysInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const QString project = OpenProject(QStringLiteral("edited"));
    QString errors;
    const std::map<QString, QByteArray> built = Built(project, errors);
    ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
    const QString menuKey = QStringLiteral("#4/#128/0409"), dialogKey = QStringLiteral("#5/#100/0409");
    ASSERT_TRUE(built.count(menuKey) && built.count(dialogKey));
    const QByteArray typed("A\0b\0o\0u\0t\0 \0i\0t\0\0\0", 18);

    TDialogResourceItem* about = Dialog(100);
    ASSERT_NE(about, nullptr);
    Edit(about);
    PaneText(QStringLiteral("Caption"), QStringLiteral("About it"));
    ASSERT_EQ(about->Caption(), QStringLiteral("About it"));
    Remove(about);
    Undo();
    ASSERT_EQ(Dialog(100), about);
    EXPECT_EQ(about->Caption(), QStringLiteral("About it"));
    EXPECT_TRUE(TitleMarked());

    TCustomResourceItem* menu = Item(RT_MENU, 128);
    ASSERT_NE(menu, nullptr);
    Remove(menu);
    ClickNode(about);
    Undo();
    EXPECT_EQ(Item(RT_MENU, 128), menu);
    EXPECT_EQ(ChosenNode(), QStringLiteral("Menu/IDR_MAINFRAME"));
    EXPECT_EQ(about->Caption(), QStringLiteral("About it"));
    EXPECT_TRUE(TitleMarked());
    CtrlS();
    EXPECT_FALSE(TitleMarked());
    std::map<QString, QByteArray> saved = Built(project, errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    EXPECT_EQ(saved[menuKey], built.at(menuKey));
    EXPECT_TRUE(saved[dialogKey].contains(typed)) << saved[dialogKey].toHex(' ').toStdString();
}

// A dialog added to the project is named by a symbol made for it (IDD_DIALOG); removing it frees the
// symbol, and the undo makes it again: saved, every file beside the script (the header included) holds
// byte for byte what the project with the dialog only added holds. Removed again and saved, the files are
// those read.
TEST_F(RemoveResourceUndo, TheSymbolTheRemovalFreedComesBackInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const auto addDialog = [&] {
        std::set<TCustomResourceItem*> before;
        for (TCustomResourceItem* item : *Module()->Items()) before.insert(item);
        QAction* add = Form->FrameAtelier()->ItemCommands()->KindAction(TDialogResourceItem::ClassInfo());
        EXPECT_NE(add, nullptr);
        if (add) add->trigger();
        Settle();
        for (TCustomResourceItem* item : *Module()->Items())
            if (!before.count(item) && qobject_cast<TDialogResourceItem*>(item)) return item;
        return static_cast<TCustomResourceItem*>(nullptr);
    };
    // The project with the dialog added and saved.
    const QString added = OpenProject(QStringLiteral("added"));
    TCustomResourceItem* dialog = addDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->ID()->Symbol(), nullptr);
    const QString name = dialog->ID()->Symbol()->Symbol();
    EXPECT_EQ(name, QStringLiteral("IDD_DIALOG"));
    CtrlS();
    const std::map<QString, QByteArray> expected = FilesBelow(added);
    ASSERT_TRUE(QString::fromLatin1(expected.at(QStringLiteral("resource.h"))).contains(name));

    const QString project = OpenProject(QStringLiteral("undone"));
    const std::map<QString, QByteArray> read = FilesBelow(project);
    dialog = addDialog();
    ASSERT_NE(dialog, nullptr);
    Remove(dialog);
    EXPECT_EQ(Module()->Symbols()->Find(name), nullptr) << "the removal kept the symbol made for the dialog";
    Undo();
    TResourceSymbol* again = Module()->Symbols()->Find(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(dialog->ID()->Symbol(), again);
    EXPECT_EQ(ChosenNode(), QStringLiteral("Dialog/") + name);
    CtrlS();
    std::map<QString, QByteArray> saved = FilesBelow(project);
    for (const auto& [file, data] : expected) {
        SCOPED_TRACE(file.toStdString());
        if (file.endsWith(QLatin1String(".backup"))) continue;
        EXPECT_EQ(saved[file].toStdString(), data.toStdString());
    }
    QString errors;
    const std::map<QString, QByteArray> records = Built(project, errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();

    // Removed for good (saved since, the name is the header's now): the header keeps it, the script
    // loses the dialog.
    Redo();
    CtrlS();
    saved = FilesBelow(project);
    EXPECT_EQ(saved[QStringLiteral("app.rc")], read.at(QStringLiteral("app.rc")));
    EXPECT_TRUE(QString::fromLatin1(saved[QStringLiteral("resource.h")]).contains(name));
}

// Add Resource is a step of the tree's history too: a dialog removed, a new one added and given the
// removed one's name, Ctrl+Z in the tree takes back the addition first (its name offered as the step),
// then the removal, each without a word; Ctrl+Y gives back the removal's and the addition's effect in turn.
TEST_F(RemoveResourceUndo, UndoTakesTheStepsBackInTheirOrder)
{
    OpenProject(QStringLiteral("clash"));
    TDialogResourceItem* about = Dialog(100);
    ASSERT_NE(about, nullptr);
    Remove(about);
    QAction* add = Form->FrameAtelier()->ItemCommands()->KindAction(TDialogResourceItem::ClassInfo());
    ASSERT_NE(add, nullptr);
    add->trigger();
    Settle();
    const QString added = ChosenNode();
    ASSERT_TRUE(added.startsWith(QStringLiteral("Dialog/"))) << added.toStdString();
    TAtelierItemCommands* commands = Form->FrameAtelier()->ItemCommands();
    commands->UpdateActions();
    EXPECT_EQ(commands->Action(QStringLiteral("ActionResourceUndo"))->text(), QStringLiteral("Undo Add ") + QString(added).replace(QLatin1Char('/'), QLatin1Char(' ')));
    TreeKey(Qt::Key_F2, {});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("IDD_ABOUTBOX"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    TCustomResourceItem* fresh = Item(RT_DIALOG, 100);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, about);
    const QStringList shown = TreeShown();

    Undo();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_EQ(Item(RT_DIALOG, 100), nullptr);
    Undo();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_EQ(Dialog(100), about);
    EXPECT_EQ(about->ID()->Symbol(), Module()->Symbols()->Find(QStringLiteral("IDD_ABOUTBOX")));
    EXPECT_FALSE(TitleMarked());
    commands->UpdateActions();
    EXPECT_FALSE(commands->Action(QStringLiteral("ActionResourceUndo"))->isEnabled());

    Redo();
    Redo();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_EQ(Item(RT_DIALOG, 100), fresh);
    EXPECT_EQ(TreeShown(), shown);
}

// A save between the removal and its undo: the file loses the resource, the undo gives it back marked
// (the file no longer holds it), and the next save writes it again as read, where windres and the tests'
// RES reader find it.
TEST_F(RemoveResourceUndo, AfterASaveTheResourceGivenBackIsWrittenAgainInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    for (const bool script : {true, false}) {
        SCOPED_TRACE(script ? "rc" : "res");
        const QString folder = OpenProject(script ? QStringLiteral("script") : QStringLiteral("res"));
        QString errors;
        const std::map<QString, QByteArray> built = Built(folder, errors);
        ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
        QString file = QDir(folder).filePath(QStringLiteral("app.rc"));
        if (!script) {
            file = QDir(folder).filePath(QStringLiteral("app.res"));
            ASSERT_TRUE(QFile::rename(Dir.filePath(QStringLiteral("built.res")), file));
            Open(file);
        }
        const QString key = QStringLiteral("#5/#100/0409");
        const auto records = [&] { return script ? Built(folder, errors) : Records(ReadAll(file)); };
        TDialogResourceItem* about = Dialog(100);
        ASSERT_NE(about, nullptr);
        Remove(about);
        CtrlS();
        EXPECT_FALSE(TitleMarked());
        EXPECT_EQ(records().count(key), 0u);
        Undo();
        EXPECT_EQ(Dialog(100), about);
        EXPECT_TRUE(TitleMarked());
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(TitleMarked());
        const std::map<QString, QByteArray> saved = records();
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        ASSERT_EQ(saved.count(key), 1u);
        EXPECT_EQ(saved.at(key), built.at(key));
        EXPECT_EQ(saved.size(), built.size());
    }
}

// Removed, saved, undone, saved: the script held the resource's statement no more, and the second save
// writes it back as read where it stood (its section's lines with it, its symbol's line kept in
// resource.h), so every file of the project is the one read, byte for byte (the icon's and the bitmap's
// files untouched), and windres builds the resources read (llvm-rc reads no TOOLBAR statement). A
// toolbar goes and comes back with its bitmap, a string table with its STRINGTABLE statement.
TEST_F(RemoveResourceUndo, AfterASaveTheUndoneResourceIsWrittenBackAsReadInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const struct {
        uint16_t Type, Name;
        const char* What;
    } cases[] = {{RT_DIALOG, 100, "dialog"}, {RT_MENU, 128, "menu"}, {RT_GROUP_ICON, 128, "icon"}, {241, 128, "toolbar"}, {RT_STRING, 0, "string table"}};
    // The language's string table stands for its blocks.
    const auto find = [this](uint16_t Type, uint16_t Name) -> TCustomResourceItem* {
        if (Type != RT_STRING) return Item(Type, Name);
        for (TCustomResourceItem* item : *Module()->Items())
            if (qobject_cast<TStringListResourceItem*>(item)) return item;
        return nullptr;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QString folder = OpenProject(QStringLiteral("back-") + QString::fromLatin1(c.What));
        const std::map<QString, QByteArray> files = ProjectFiles(folder);
        QString errors;
        const std::map<QString, QByteArray> built = Built(folder, errors);
        ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
        TCustomResourceItem* item = find(c.Type, c.Name);
        ASSERT_NE(item, nullptr);

        Remove(item);
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const std::map<QString, QByteArray> removed = ProjectFiles(folder);
        ASSERT_EQ(removed.count(QStringLiteral("app.rc")), 1u);
        EXPECT_NE(removed.at(QStringLiteral("app.rc")), files.at(QStringLiteral("app.rc"))) << "the script still holds the statement";
        EXPECT_LT(Built(folder, errors).size(), built.size());

        Undo();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_EQ(find(c.Type, c.Name), item);
        EXPECT_TRUE(TitleMarked());
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(TitleMarked());
        const std::map<QString, QByteArray> saved = ProjectFiles(folder);
        for (const auto& [name, data] : files) {
            ASSERT_EQ(saved.count(name), 1u) << name.toStdString();
            EXPECT_TRUE(saved.at(name) == data) << name.toStdString() << " differs from the file read:\n" << saved.at(name).toStdString();
        }
        EXPECT_EQ(saved.size(), files.size());
        EXPECT_TRUE(Built(folder, errors) == built) << errors.toStdString();
    }
}

} // namespace remove_resource_undo_window_test

namespace remove_resource_undo_window_test {

// Remove Resource taken back with Ctrl+Z where the focus is: in the binary view of another resource (a
// toolbar's bytes clicked), with no step of its own, Ctrl+Z brings the removed resource back and the title
// goes back to unmarked; Ctrl+Y there removes it again. An editor's own step comes first: a byte typed in
// the binary view is taken back by the first Ctrl+Z, the removal by the next.
TEST_F(RemoveResourceUndo, CtrlZInAnyEditorTakesBackTheRemoval)
{
    const struct {
        const char* Name;
        uint16_t Type, Number; // the resource removed
        uint16_t ShownType, ShownNumber; // the resource whose binary view has the focus
        int Offset;                       // the byte clicked there
        bool TypeFirst;                   // a byte typed in the binary view after the removal
    } cases[] = {
        {"menu removed, Ctrl+Z in the toolbar's binary view", RT_MENU, 128, 241, 128, 2, false},
        // The dialog's x, 0, made 0x20.
        {"menu removed, a byte typed in the dialog's binary view, Ctrl+Z twice", RT_MENU, 128, RT_DIALOG, 100, 18, true},
    };
    // Ctrl and the key, where the focus is, as a person presses them.
    const auto FocusKey = [](Qt::Key Key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Key, Qt::ControlModifier);
        Settle();
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenProject(QStringLiteral("focus%1").arg(++n));
        TCustomResourceItem* removed = Item(c.Type, c.Number);
        ASSERT_NE(removed, nullptr);
        const QStringList shown = TreeShown();
        Remove(removed);
        ASSERT_EQ(Item(c.Type, c.Number), nullptr);
        ASSERT_TRUE(TitleMarked());

        TCustomResourceItem* target = Item(c.ShownType, c.ShownNumber);
        ASSERT_NE(target, nullptr);
        const QByteArray targetRead = target->DataBytes();
        THexDump* dump = ClickByte(target, c.Offset);
        ASSERT_NE(dump, nullptr);
        if (c.TypeFirst) {
            TypeText(QStringLiteral("2"));
            ASSERT_NE(target->DataBytes(), targetRead);
        }
        ASSERT_EQ(QApplication::focusWidget(), dump);
        FocusKey(Qt::Key_Z);
        if (c.TypeFirst) {
            EXPECT_EQ(target->DataBytes(), targetRead) << "the editor's own step comes first";
            EXPECT_EQ(Item(c.Type, c.Number), nullptr);
            // The next key goes where the person was: the view.
            EXPECT_EQ(QApplication::focusWidget(), dump);
            FocusKey(Qt::Key_Z);
        }
        EXPECT_EQ(Item(c.Type, c.Number), removed);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        // A dialog whose bytes the binary view loaded again loses the names of its static controls'
        // IDC_STATIC and of its icon, and stays marked: the title is looked at where nothing else was typed.
        if (!c.TypeFirst) {
            EXPECT_EQ(TreeShown(), shown);
            EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
            EXPECT_FALSE(Module()->Modified());
        }

        // Redone with the next key (the menu given back took the selection, and the tree the focus).
        EXPECT_EQ(QApplication::focusWidget(), Form->FrameAtelier()->TreeViewResources());
        FocusKey(Qt::Key_Y);
        EXPECT_EQ(Item(c.Type, c.Number), nullptr);
        EXPECT_TRUE(TitleMarked());
    }
}

} // namespace remove_resource_undo_window_test
