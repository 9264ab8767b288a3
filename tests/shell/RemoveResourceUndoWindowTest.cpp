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
#include "kinds/koResourceItemToolbar.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesSymbols.h"
#include "shell/koAtelierFrameCommands.h"

#include <QDir>
#include <QRegularExpression>
#include <QToolBar>
#include <gtest/gtest.h>

#include <map>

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
        const QString value = match.captured(2).trimmed();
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
    // windres's records of the project's script; Errors says what it refused. windres reads `res\\app.ico`
    // as a name of this system's files only when the folder gives the file that name too: it compiles a
    // copy that does.
    std::map<QString, QByteArray> Built(const QString& Project, QString& Errors)
    {
        const QString view = Dir.filePath(QStringLiteral("windres"));
        QDir(view).removeRecursively();
        for (const auto& [name, data] : FilesBelow(Project))
            for (const QString& spelled : {name, QString(name).replace(QLatin1Char('/'), QLatin1Char('\\'))}) {
                QDir().mkpath(QFileInfo(QDir(view).filePath(spelled)).absolutePath());
                WriteAll(QDir(view).filePath(spelled), data);
            }
        const QString res = Dir.filePath(QStringLiteral("built.res"));
        QFile::remove(res);
        const TPeerToolResult run = RunPeerTool(Windres, ResourceCompilerArguments(TResourceCompiler::Windres, QStringLiteral("app.rc"), res), 60000, view);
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
        if (c.Variants > 0) EXPECT_EQ(variants, c.Variants);
        else EXPECT_GT(variants, 1);
        TResourceSymbol* symbol = item->ID()->Symbol();
        EXPECT_EQ(symbol != nullptr, script);

        Remove(item);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_EQ(Item(c.Type, c.Name), nullptr);
        EXPECT_NE(TreeShown(), shown);
        EXPECT_TRUE(TitleMarked());
        if (symbol) EXPECT_FALSE(Uses(symbol, item)) << "the Identifiers page lists a use by the removed resource";

        Undo();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_EQ(Item(c.Type, c.Name), item);
        EXPECT_EQ(TreeShown(), shown);
        EXPECT_EQ(ChosenNode(), chosen);
        EXPECT_EQ(Form->FrameAtelier()->VariantStrip()->Count(), variants);
        EXPECT_EQ(item->ID()->Symbol(), symbol);
        if (symbol) EXPECT_TRUE(Uses(symbol, item));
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

} // namespace remove_resource_undo_window_test
