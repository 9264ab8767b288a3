// The workspace's item commands and the Identifiers page in the real docked main window, as a person
// uses them, read back by windres: Clone Resource copies what the resource needs to work (a toolbar's
// bitmap, a picture control's symbol), and a value typed on the Identifiers page that another command
// holds is asked about first.
#include "ScriptGesturesTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"

#include "editors/koAtelierStrings.h"
#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierSymbolsEditSymbol.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemHTML.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemManifest.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemToolbar.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/UpdateGuard.h"
#include "shell/koAtelierFrameCommands.h"
#include "shell/koMessageList.h"
#include "views/koResourceViewString.h"

#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLocale>
#include <QToolButton>
#include <QTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <set>
#include "TestPaths.h"

// Its own names: the test files of a folder compile together.
namespace item_commands_window_test {

namespace {

// The wizard's frame project: a toolbar with its bitmap in res\, the icon, the menu, an About box whose
// picture control shows the icon by its symbol.
const char* const WizardFrame = ATELIER_TESTS_DIR "/fixtures/rc/save-as/wizard-frame";

// Two commands of the project's header that a menu, its accelerators and a toolbar use; a value no
// element holds; a command of a read-only header.
const char* const CommandsHeader = R"(#define IDR_MAIN 200
#define IDM_OPEN 40001
#define IDM_SAVE 40002
#define IDC_EDIT 1000
#define IDD_MAIN 100
)";
const char* const SharedHeader = R"(#define ID_SHARED_HELP 40100
)";
const char* const CommandsScript = R"(#include "resource.h"
#define APSTUDIO_READONLY_SYMBOLS
#include <windows.h>
#include "shared.h"
#undef APSTUDIO_READONLY_SYMBOLS
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
IDR_MAIN MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open", IDM_OPEN
        MENUITEM "&Save", IDM_SAVE
        MENUITEM "&Help", ID_SHARED_HELP
    END
END
IDR_MAIN ACCELERATORS
BEGIN
    "O", IDM_OPEN, VIRTKEY, CONTROL
END
IDD_MAIN DIALOGEX 0, 0, 200, 100
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Main"
FONT 8, "MS Shell Dlg"
BEGIN
    EDITTEXT IDC_EDIT, 7, 7, 60, 14
END
)";

// What windres makes of Script in Folder, by record key. windres reads `res\\toolbar.bmp` as a name of
// this system's files only when the folder gives the file that name too: it compiles a copy that does.
std::map<QString, QByteArray> Compiled(const QString& Folder, const QString& Script, QString& Errors)
{
    std::map<QString, QByteArray> records;
    const QString view = Folder + QStringLiteral("-windres");
    QDir(view).removeRecursively();
    for (const auto& [name, data] : FilesBelow(Folder)) {
        QStringList names{name};
        if (name.contains(QLatin1Char('/'))) names << QString(name).replace(QLatin1Char('/'), QLatin1Char('\\'));
        for (const QString& spelled : names) {
            QDir().mkpath(QFileInfo(QDir(view).filePath(spelled)).absolutePath());
            WriteAll(QDir(view).filePath(spelled), data);
        }
    }
    const QString res = QDir(view).filePath(QStringLiteral("out.res"));
    const TPeerToolResult run = RunPeerTool(FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres")),
                                            ResourceCompilerArguments(TResourceCompiler::Windres, Script, res), 60000, view);
    Errors = run.Ok() ? QString() : run.Describe();
    for (const TResRecord& record : ReadResRecords(ReadAll(res))) records[record.Key()] = record.Data;
    return records;
}

class ItemCommandsWindow : public ScriptGesturesFixture {
public:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierSymbols_Initialize();
        koAtelierStrings_Initialize();
        Windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierStrings_Finalize();
        koAtelierSymbols_Finalize();
        ScriptGesturesFixture::TearDown();
    }
    // A copy of Fixture's files (or of the given files) in a folder of its own, its app.rc opened.
    QString OpenProject(const QString& Name, const std::map<QString, QByteArray>& Files)
    {
        const QString project = Dir.filePath(Name);
        for (const auto& [name, data] : Files) {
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
    // The resource's node clicked in the tree, then the tree menu's command.
    void RunOn(TCustomResourceItem* Item, const char* Action)
    {
        ClickNode(Item);
        QAction* action = Form->FrameAtelier()->ItemCommands()->Action(QString::fromLatin1(Action));
        ASSERT_NE(action, nullptr);
        Form->FrameAtelier()->ItemCommands()->UpdateActions();
        ASSERT_TRUE(action->isEnabled()) << Action;
        action->trigger();
        Settle();
    }
    template <class T>
    std::vector<T*> All() const
    {
        std::vector<T*> found;
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* t = qobject_cast<T*>(item)) found.push_back(t);
        return found;
    }
    // A toolbar's copy is named by a symbol of its own number, which no other symbol of the project and no
    // element (a control's ID, a command) holds; its buttons keep the original's commands, by their symbols.
    void CheckCopyNamed(TToolbarResourceItem* Toolbar, TToolbarResourceItem* Copy)
    {
        const TResourceSymbol* named = Copy->ID()->Symbol();
        ASSERT_NE(named, nullptr);
        ASSERT_TRUE(Copy->NameIsInteger());
        const int number = Copy->NameInteger();
        EXPECT_EQ(named->Value().toInt(), number) << named->Symbol().toStdString();
        TResourceSymbols* symbols = Module()->Symbols();
        for (int i = 0; i < symbols->Count(); ++i)
            if (const TResourceSymbol* symbol = symbols->Items(i); symbol != named && !symbol->ReadOnly() && !symbol->Hidden() && symbol->IsNumeric())
                EXPECT_NE(symbol->Value().toInt(), number) << named->Symbol().toStdString() << " and " << symbol->Symbol().toStdString();
        for (const TDialogResourceItem* dialog : All<TDialogResourceItem>())
            for (int i = 0; i < dialog->Items()->Count(); ++i)
                EXPECT_NE(int(dialog->Items()->Items(i)->ID()->OrdinalValue()), number) << "a control of " << dialog->NameAsString().toStdString();
        ASSERT_EQ(Copy->Buttons()->Count(), Toolbar->Buttons()->Count());
        for (int i = 0; i < Copy->Buttons()->Count(); ++i) {
            EXPECT_EQ(Copy->Buttons()->Items(i)->Command()->OrdinalValue(), Toolbar->Buttons()->Items(i)->Command()->OrdinalValue()) << i;
            EXPECT_EQ(Copy->Buttons()->Items(i)->Command()->Symbol(), Toolbar->Buttons()->Items(i)->Command()->Symbol()) << i;
            EXPECT_NE(int(Copy->Buttons()->Items(i)->Command()->OrdinalValue()), number) << i;
        }
    }
    // Two files added in one command, then the tree's Undo and Redo (AddFromFileIsOneStepOfTheTreesUndo).
    void AddFilesThenUndo(bool Dropped);
    QString Windres;
};

} // namespace

// Clone Resource on the wizard's toolbar and on its About box, Ctrl+S: the toolbar's copy comes with a
// copy of its bitmap (its own node, the same images), the About box's copy shows the icon by its symbol
// as the original does. windres builds both copies as it builds the originals.
TEST_F(ItemCommandsWindow, CloneResourceCopiesWhatTheResourceNeedsInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const QString project = OpenProject(QStringLiteral("frame"), FilesBelow(QString::fromLatin1(WizardFrame)));
    ASSERT_EQ(All<TToolbarResourceItem>().size(), 1u);
    TToolbarResourceItem* toolbar = All<TToolbarResourceItem>().front();
    ASSERT_NE(toolbar->Images(), nullptr);
    RunOn(toolbar, "ActionResourceClone");
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    ASSERT_EQ(All<TToolbarResourceItem>().size(), 2u);
    TToolbarResourceItem* copy = All<TToolbarResourceItem>().back();
    ASSERT_NE(copy, toolbar);
    ASSERT_TRUE(copy->NameIsInteger());
    const int toolbarNumber = copy->NameInteger();
    TCustomBitmapResourceItem* images = copy->Images();
    ASSERT_NE(images, nullptr) << "the copy has no images";
    EXPECT_NE(images, toolbar->Images());
    EXPECT_NE(Form->FrameAtelier()->FindItemNode(images), nullptr) << "the copy's bitmap is in the tree";
    EXPECT_EQ(images->Width(), toolbar->Images()->Width());
    EXPECT_EQ(images->Height(), toolbar->Images()->Height());
    CheckCopyNamed(toolbar, copy);
    if (HasFatalFailure()) return;

    std::vector<TDialogResourceItem*> dialogs = All<TDialogResourceItem>();
    ASSERT_EQ(dialogs.size(), 1u);
    RunOn(dialogs.front(), "ActionResourceClone");
    dialogs = All<TDialogResourceItem>();
    ASSERT_EQ(dialogs.size(), 2u);
    TDialogResourceItem* about = dialogs.back();
    ASSERT_TRUE(about->NameIsInteger());
    const int dialogNumber = about->NameInteger();
    ASSERT_GT(about->Items()->Count(), 0);
    ASSERT_NE(about->Items()->Items(0)->TextID()->Symbol(), nullptr) << "the icon is named by number";
    EXPECT_EQ(about->Items()->Items(0)->TextID()->Symbol()->Symbol(), QStringLiteral("IDR_MAINFRAME"));

    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_FALSE(Form->Dirty());
    const QString script = QString::fromLatin1(ReadAll(QDir(project).filePath(QStringLiteral("app.rc"))));
    // Both About boxes' picture controls show the icon by its symbol.
    EXPECT_EQ(script.count(QRegularExpression(QStringLiteral("^\\s*(ICON|CONTROL)\\s+IDR_MAINFRAME\\s*,"), QRegularExpression::MultilineOption)), 2)
        << script.toStdString();
    QString errors;
    const auto records = Compiled(project, QStringLiteral("app.rc"), errors);
    ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
    const auto record = [&](int Type, int Name) {
        const auto found = records.find(QStringLiteral("#%1/#%2/0409").arg(Type).arg(Name));
        return found == records.end() ? QByteArray() : found->second;
    };
    ASSERT_FALSE(record(RT_BITMAP, 128).isEmpty());
    EXPECT_EQ(record(RT_BITMAP, toolbarNumber), record(RT_BITMAP, 128)) << "the copy's images are the original's";
    EXPECT_EQ(record(241, toolbarNumber), record(241, 128));
    // The copy's picture control shows icon 128, as the original's does.
    const QByteArray iconReference("\xFF\xFF\x80\x00", 4);
    ASSERT_TRUE(record(RT_DIALOG, 100).contains(iconReference));
    EXPECT_TRUE(record(RT_DIALOG, dialogNumber).contains(iconReference)) << record(RT_DIALOG, dialogNumber).toHex(' ').toStdString();
}

namespace {

// The Identifiers page of the window, its boxes and its symbol dialog answered as a person answers them.
struct TAnswers {
    std::deque<QString> Values;                          // typed in the symbol dialog; empty: Cancel
    std::deque<QMessageBox::StandardButton> Buttons;     // the answers to the boxes
    QStringList Boxes;                                   // "caption|text|default" of every box shown
};

} // namespace

// Clone Resource on the toolbar of a project whose header names its resources and commands (no counters):
// the copy is named by a symbol of a value nothing else holds, its buttons keep their commands. Ctrl+S
// writes the copy and its #define, windres builds the copy as the original, and the window reads it back
// unmarked.
TEST_F(ItemCommandsWindow, ACloneOfAToolbarIsNamedByAValueNothingHoldsInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const QString project = OpenProject(QStringLiteral("toolbar"), FilesBelow(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/toolbar")));
    ASSERT_EQ(All<TToolbarResourceItem>().size(), 1u);
    TToolbarResourceItem* toolbar = All<TToolbarResourceItem>().front();
    RunOn(toolbar, "ActionResourceClone");
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    ASSERT_EQ(All<TToolbarResourceItem>().size(), 2u);
    TToolbarResourceItem* copy = All<TToolbarResourceItem>().back();
    CheckCopyNamed(toolbar, copy);
    if (HasFatalFailure()) return;
    const int number = copy->NameInteger();
    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_FALSE(Form->Dirty());
    QString errors;
    const auto records = Compiled(project, QStringLiteral("app.rc"), errors);
    ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
    const auto record = [&](int Type, int Name) {
        const auto found = records.find(QStringLiteral("#%1/#%2/0409").arg(Type).arg(Name));
        return found == records.end() ? QByteArray() : found->second;
    };
    ASSERT_FALSE(record(241, 128).isEmpty());
    EXPECT_EQ(record(241, number), record(241, 128));
    Form->LoadFile(QDir(project).filePath(QStringLiteral("app.rc")));
    Settle();
    ASSERT_NE(Module(), nullptr);
    EXPECT_FALSE(Form->Dirty());
    std::vector<int> numbers;
    for (const TToolbarResourceItem* read : All<TToolbarResourceItem>()) numbers.push_back(read->NameInteger());
    std::sort(numbers.begin(), numbers.end());
    // The copy's number follows the project's own: the next after its highest.
    EXPECT_EQ(numbers, std::vector<int>({128, number}));
    EXPECT_EQ(number, 129);
}

// The Identifiers page's Add and Edit buttons open the symbol dialog titled for what it does: a symbol
// added, or one's value edited. Cancel there changes nothing.
TEST_F(ItemCommandsWindow, TheSymbolDialogIsTitledForTheButtonThatOpensIt)
{
    OpenProject(QStringLiteral("titles"), {{QStringLiteral("resource.h"), CommandsHeader},
                                          {QStringLiteral("shared.h"), SharedHeader},
                                          {QStringLiteral("app.rc"), CommandsScript}});
    TSymbolsResourceItem* item = nullptr;
    for (TCustomResourceItem* i : *Module()->Items())
        if (auto* symbols = qobject_cast<TSymbolsResourceItem*>(i)) item = symbols;
    auto* page = OpenEditor<TFrameAtelierSymbols>(item);
    ASSERT_NE(page, nullptr);
    const struct {
        const char* Button;
        const char* Title;
        bool NameOpen; // the name can be typed
    } cases[] = {{"ButtonAdd", "Add resource symbol", true}, {"ButtonEdit", "Edit resource symbol", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Button);
        QStringList titles;
        bool nameOpen = false;
        page->OnExecuteEditSymbol = [&](TFormAtelierSymbolsEditSymbol& Dialog) {
            titles << Dialog.windowTitle();
            nameOpen = Dialog.EditName->isEnabled() && !Dialog.EditName->isReadOnly();
            return false;
        };
        TResourceSymbol* save = Module()->Symbols()->Find(QStringLiteral("IDM_SAVE"));
        ASSERT_NE(save, nullptr);
        const QModelIndex row = page->FindSymbolRow(save);
        ASSERT_TRUE(row.isValid());
        page->ListViewSymbols->scrollTo(row);
        Click(page->ListViewSymbols->viewport(), page->ListViewSymbols->visualRect(row).center());
        auto* button = page->findChild<QPushButton*>(QString::fromLatin1(c.Button));
        ASSERT_TRUE(button && button->isEnabled());
        Click(button, button->rect().center());
        EXPECT_EQ(titles, QStringList{QString::fromLatin1(c.Title)});
        EXPECT_EQ(nameOpen, c.NameOpen);
        EXPECT_FALSE(Form->Dirty());
    }
}

// A command's value typed on the Identifiers page as the value another command of the project holds:
// asked first, naming that symbol and what uses it, No the default. No shows the dialog again and Cancel
// then leaves the value, the module unmarked; Yes takes it. A value a read-only header's command holds
// (the system's shared values), a value of another kind and a free value are taken without a word.
TEST_F(ItemCommandsWindow, AValueAnotherCommandHoldsIsAskedAboutFirstInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const struct {
        const char* Typed;
        std::vector<QMessageBox::StandardButton> Buttons;
        bool Taken;
        const char* Asked; // what the box says; nullptr: no box
    } cases[] = {
        {"40001", {QMessageBox::No}, false,
         "40001 is the value of IDM_OPEN, used by Menu IDR_MAIN, Accelerator IDR_MAIN.\r\rGive IDM_SAVE the same value? "
         "C code that names both cannot tell them apart, and a switch on both does not compile."},
        {"0x9C41", {QMessageBox::Yes}, true, "0x9C41 is the value of IDM_OPEN"},
        {"40100", {}, true, nullptr},
        {"1000", {}, true, nullptr},
        {"40003", {}, true, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        const QString project = OpenProject(QStringLiteral("commands%1").arg(++n), {{QStringLiteral("resource.h"), CommandsHeader},
                                                                               {QStringLiteral("shared.h"), SharedHeader},
                                                                               {QStringLiteral("app.rc"), CommandsScript}});
        ASSERT_FALSE(Form->Dirty());
        // The shared header is the system's kind: read-only.
        const TResourceSymbolFile* shared = Module()->SymbolFile()->Files()->Find(QStringLiteral("shared.h"), true);
        ASSERT_NE(shared, nullptr);
        ASSERT_TRUE(shared->ReadOnly());
        TSymbolsResourceItem* item = nullptr;
        for (TCustomResourceItem* i : *Module()->Items())
            if (auto* symbols = qobject_cast<TSymbolsResourceItem*>(i)) item = symbols;
        auto* page = OpenEditor<TFrameAtelierSymbols>(item);
        ASSERT_NE(page, nullptr);
        TAnswers answers;
        answers.Values = {QString::fromLatin1(c.Typed)};
        if (!c.Taken) answers.Values.push_back(QString());
        answers.Buttons.assign(c.Buttons.begin(), c.Buttons.end());
        page->OnMessageBox = [&](const QString& Caption, const QString& Text, QMessageBox::Icon, QMessageBox::StandardButtons,
                                 QMessageBox::StandardButton Default) {
            answers.Boxes << Caption + QLatin1Char('|') + Text + QLatin1Char('|') + QString::number(int(Default));
            if (answers.Buttons.empty()) return QMessageBox::Cancel;
            const QMessageBox::StandardButton answer = answers.Buttons.front();
            answers.Buttons.pop_front();
            return answer;
        };
        page->OnExecuteEditSymbol = [&](TFormAtelierSymbolsEditSymbol& Dialog) {
            if (answers.Values.empty()) return false;
            const QString typed = answers.Values.front();
            answers.Values.pop_front();
            if (typed.isEmpty()) return false;
            Dialog.SetValue(typed);
            return true;
        };
        TResourceSymbol* save = Module()->Symbols()->Find(QStringLiteral("IDM_SAVE"));
        ASSERT_NE(save, nullptr);
        const QModelIndex row = page->FindSymbolRow(save);
        ASSERT_TRUE(row.isValid());
        page->ListViewSymbols->scrollTo(row);
        Click(page->ListViewSymbols->viewport(), page->ListViewSymbols->visualRect(row).center());
        auto* edit = page->findChild<QPushButton*>(QStringLiteral("ButtonEdit"));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isEnabled());
        Click(edit, edit->rect().center());

        EXPECT_TRUE(answers.Values.empty()) << "the dialog was shown " << (c.Taken ? 1 : 2) << " times";
        if (c.Asked) {
            ASSERT_EQ(answers.Boxes.size(), 1) << answers.Boxes.join('\n').toStdString();
            EXPECT_TRUE(answers.Boxes[0].startsWith(QStringLiteral("Value in use|") + QString::fromLatin1(c.Asked))) << answers.Boxes[0].toStdString();
            EXPECT_TRUE(answers.Boxes[0].endsWith(QStringLiteral("|%1").arg(int(QMessageBox::No)))) << "No is the default";
        } else {
            EXPECT_TRUE(answers.Boxes.isEmpty()) << answers.Boxes.join('\n').toStdString();
        }
        EXPECT_EQ(save->LiteralValue(), c.Taken ? QString::fromLatin1(c.Typed) : QStringLiteral("40002"));
        EXPECT_EQ(Form->Dirty(), c.Taken);
        if (!c.Taken) continue;
        // What was taken is what windres builds: the Save entry sends the value typed.
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        QString errors;
        const auto records = Compiled(project, QStringLiteral("app.rc"), errors);
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        const QByteArray menu = records.count(QStringLiteral("#4/#200/0409")) ? records.at(QStringLiteral("#4/#200/0409")) : QByteArray();
        const uint16_t value = uint16_t(QString::fromLatin1(c.Typed).toUInt(nullptr, 0));
        const char bytes[] = {char(value & 0xFF), char(value >> 8), 0};
        EXPECT_TRUE(menu.contains(QByteArray(QByteArray(bytes, 2) + QByteArray("&\0S\0", 4)))) << menu.toHex(' ').toStdString();
    }
}

// A resource's symbol given the value that names another resource of its type and language: refused at
// once with one answer, naming the value, the other symbol and its resources; the dialog comes back with
// what was typed (Cancel there leaves the value), the window unmarked. A resource of another type may
// share the number: taken without a word.
TEST_F(ItemCommandsWindow, AResourceNameAnotherResourceHoldsIsRefusedNamingItInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const struct {
        const char* Kind; // the statement IDR_OTHER names
        const char* Refusal; // nullptr: taken
    } cases[] = {
        {"MENU", "200 is IDR_MAIN's value (Menu IDR_MAIN, Accelerator IDR_MAIN): IDR_OTHER names a resource of the same type and "
                 "language, and two resources cannot have one name."},
        {"ACCELERATORS", "200 is IDR_MAIN's value (Menu IDR_MAIN, Accelerator IDR_MAIN)"},
        {"DIALOGEX 0, 0, 100, 50", nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        const QByteArray script = QByteArray("#include <windows.h>\n#include \"resource.h\"\nLANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n"
                                             "IDR_MAIN MENU\nBEGIN\n    MENUITEM \"&Open\", IDM_OPEN\nEND\n"
                                             "IDR_MAIN ACCELERATORS\nBEGIN\n    \"O\", IDM_OPEN, VIRTKEY, CONTROL\nEND\nIDR_OTHER ") +
                                  c.Kind +
                                  (QByteArray(c.Kind).startsWith("DIALOG") ? "\nBEGIN\nEND\n" : QByteArray(c.Kind) == "MENU" ? "\nBEGIN\n    MENUITEM \"&Save\", IDM_SAVE\nEND\n" : "\nBEGIN\n    \"S\", IDM_SAVE, VIRTKEY, CONTROL\nEND\n");
        OpenProject(QStringLiteral("names%1").arg(++n),
                    {{QStringLiteral("resource.h"), "#define IDR_MAIN 200\n#define IDR_OTHER 201\n#define IDM_OPEN 40001\n#define IDM_SAVE 40002\n"},
                     {QStringLiteral("app.rc"), script}});
        ASSERT_FALSE(Form->Dirty());
        TSymbolsResourceItem* item = nullptr;
        for (TCustomResourceItem* i : *Module()->Items())
            if (auto* symbols = qobject_cast<TSymbolsResourceItem*>(i)) item = symbols;
        auto* page = OpenEditor<TFrameAtelierSymbols>(item);
        ASSERT_NE(page, nullptr);
        TAnswers answers;
        answers.Values = {QStringLiteral("200"), QString()};
        QStringList shown; // the value the dialog holds each time it is shown
        page->OnMessageBox = [&](const QString& Caption, const QString& Text, QMessageBox::Icon, QMessageBox::StandardButtons Buttons,
                                 QMessageBox::StandardButton Default) {
            answers.Boxes << Caption + QLatin1Char('|') + Text + QLatin1Char('|') + QString::number(int(Buttons));
            return Default;
        };
        page->OnExecuteEditSymbol = [&](TFormAtelierSymbolsEditSymbol& Dialog) {
            shown << Dialog.Value();
            if (answers.Values.empty()) return false;
            const QString typed = answers.Values.front();
            answers.Values.pop_front();
            if (typed.isEmpty()) return false;
            Dialog.SetValue(typed);
            return true;
        };
        TResourceSymbol* other = Module()->Symbols()->Find(QStringLiteral("IDR_OTHER"));
        ASSERT_NE(other, nullptr);
        const QModelIndex row = page->FindSymbolRow(other);
        ASSERT_TRUE(row.isValid());
        page->ListViewSymbols->scrollTo(row);
        Click(page->ListViewSymbols->viewport(), page->ListViewSymbols->visualRect(row).center());
        auto* edit = page->findChild<QPushButton*>(QStringLiteral("ButtonEdit"));
        ASSERT_TRUE(edit && edit->isEnabled());
        Click(edit, edit->rect().center());
        if (c.Refusal) {
            ASSERT_EQ(answers.Boxes.size(), 1) << answers.Boxes.join('\n').toStdString();
            EXPECT_TRUE(answers.Boxes[0].startsWith(QStringLiteral("Value in use|") + QString::fromLatin1(c.Refusal))) << answers.Boxes[0].toStdString();
            EXPECT_TRUE(answers.Boxes[0].endsWith(QStringLiteral("|%1").arg(int(QMessageBox::Ok)))) << "one answer";
            // Shown again with what was typed.
            EXPECT_EQ(shown, QStringList({QStringLiteral("201"), QStringLiteral("200")}));
            EXPECT_EQ(other->LiteralValue(), QStringLiteral("201"));
            EXPECT_FALSE(Form->Dirty());
        } else {
            EXPECT_TRUE(answers.Boxes.isEmpty()) << answers.Boxes.join('\n').toStdString();
            EXPECT_EQ(other->LiteralValue(), QStringLiteral("200"));
        }
    }
}

// Load Resource... on the icon and on the bitmap the script names by their symbol, another file chosen,
// Ctrl+S: the resource keeps its name, symbol, language and node, every type keeps its place in the tree,
// the script keeps its statement, and only the file the statement names changes: it holds the chosen
// picture, as icotool and ImageMagick read it.
TEST_F(ItemCommandsWindow, LoadResourceKeepsTheResourceAndWritesTheFileItsStatementNames)
{
    REQUIRE_PEER_TOOL(icotool, "icotool");
    REQUIRE_PEER_TOOL(magick, "convert");
    const QString project = OpenProject(QStringLiteral("frame"), FilesBelow(QString::fromLatin1(WizardFrame)));
    const auto types = [&] {
        QStringList names;
        QTreeWidget* tree = Form->FrameAtelier()->TreeViewResources();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) names << tree->topLevelItem(i)->text(0);
        return names;
    };
    const QStringList before = types();
    const std::map<QString, QByteArray> read = FilesBelow(project);

    // The chosen pictures: blue 16 x 16 pixels, an icon of them made by icotool.
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 255));
    const QString png = Dir.filePath(QStringLiteral("blue.png")), ico = Dir.filePath(QStringLiteral("blue.ico"));
    const QString bmp = Dir.filePath(QStringLiteral("blue.bmp"));
    ASSERT_TRUE(blue.save(png));
    ASSERT_TRUE(blue.convertToFormat(QImage::Format_RGB888).save(bmp, "BMP"));
    ASSERT_TRUE(RunPeerTool(icotool, {QStringLiteral("-c"), QStringLiteral("-o"), ico, png}).Ok());

    const struct {
        uint16_t Type;
        QString Chosen, Written;
    } cases[] = {{RT_GROUP_ICON, ico, QStringLiteral("res/app.ico")}, {RT_BITMAP, bmp, QStringLiteral("res/toolbar.bmp")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Written.toStdString());
        TCustomResourceItem* item = nullptr;
        for (TCustomResourceItem* each : *Module()->Items())
            if (!each->Parent() && each->ResourceType() == TResourceIdent::FromOrdinal(c.Type)) item = each;
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->ID()->Symbol(), nullptr);
        const QString symbol = item->ID()->Symbol()->Symbol();
        const TLanguageID language = item->Language();
        QTreeWidgetItem* node = Form->FrameAtelier()->FindItemNode(item);
        ASSERT_NE(before.indexOf(node->parent()->text(0)), before.size() - 1)
            << "the type is not the last: a type made again at the end shows";
        Prompts->OpenName = c.Chosen;
        RunOn(item, "ActionResourceLoad");
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_EQ(types(), before);
        ASSERT_TRUE(Module()->Items()->Contains(item)) << "the resource was replaced";
        ASSERT_NE(item->ID()->Symbol(), nullptr);
        EXPECT_EQ(item->ID()->Symbol()->Symbol(), symbol);
        EXPECT_EQ(uint16_t(item->Language()), uint16_t(language));
        EXPECT_EQ(Form->FrameAtelier()->FindItemNode(item), node);
        EXPECT_EQ(node->text(0), symbol);
    }
    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_FALSE(Form->Dirty());
    for (const auto& [name, data] : FilesBelow(project)) {
        if (name.endsWith(QStringLiteral(".backup"))) continue;
        if (name == cases[0].Written || name == cases[1].Written) {
            EXPECT_NE(data, read.at(name)) << name.toStdString();
            continue;
        }
        ASSERT_TRUE(read.count(name)) << "a file made: " << name.toStdString();
        EXPECT_EQ(QString::fromLatin1(data).toStdString(), QString::fromLatin1(read.at(name)).toStdString()) << name.toStdString();
    }
    // Each written file shows the chosen blue picture.
    for (const auto& c : cases) {
        const QString shown = Dir.filePath(QFileInfo(c.Written).completeBaseName() + QStringLiteral("-shown.png"));
        const TPeerToolResult run =
            c.Type == RT_GROUP_ICON ? RunPeerTool(icotool, {QStringLiteral("-x"), QStringLiteral("-o"), shown, QDir(project).filePath(c.Written)})
                                    : RunPeerTool(magick, {QDir(project).filePath(c.Written), shown});
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        const QImage image(shown);
        ASSERT_EQ(image.size(), QSize(16, 16)) << c.Written.toStdString();
        EXPECT_EQ(image.pixel(3, 3) & 0xFFFFFF, 0x0000FFu) << c.Written.toStdString();
    }
}

// Add from file... of a resource script, a RES file and an icon: the module files are said to be added
// as one resource each before anything is added, the question saying what each answer does (No the
// default: No adds nothing, Yes adds it as said, Cancel ends the command); the icon is added without a
// word. Chosen together with an icon, a RES file answered Cancel adds neither; answered No, the icon alone.
TEST_F(ItemCommandsWindow, AddFromFileSaysWhatItDoesWithAModule)
{
    const QString project = OpenProject(QStringLiteral("commands"), {{QStringLiteral("resource.h"), CommandsHeader},
                                                                    {QStringLiteral("shared.h"), SharedHeader},
                                                                    {QStringLiteral("app.rc"), CommandsScript}});
    const QString icon = QDir(project).filePath(QStringLiteral("app.ico"));
    ASSERT_TRUE(QFile::copy(QString::fromLatin1(WizardFrame) + QStringLiteral("/res/app.ico"), icon));
    // A RES file: what the program writes of a module with one menu.
    const QString script = Dir.filePath(QStringLiteral("other.rc")), res = Dir.filePath(QStringLiteral("other.res"));
    WriteAll(script, "1 MENU\nBEGIN\n MENUITEM \"One\", 100\nEND\n");
    {
        std::unique_ptr<TCustomResourceModule> other = TCustomResourceModule::LoadFromFile(script);
        ASSERT_NE(other, nullptr);
        other->SaveToFile(res);
    }
    const QString one = QStringLiteral("Yes adds it so. No or Cancel adds nothing.");
    const QString many =
        QStringLiteral("Yes adds it so. No leaves this file out and adds the other files chosen. Cancel adds none of the files chosen.");
    const struct {
        QStringList Files;
        IMainFormPrompts::TAnswer Answer;
        bool Asked;
        int Added; // resources the command adds (an icon's images are its group's)
    } cases[] = {
        {{script}, IMainFormPrompts::paNo, true, 0},
        {{res}, IMainFormPrompts::paCancel, true, 0},
        {{res}, IMainFormPrompts::paYes, true, 1},
        {{script}, IMainFormPrompts::paYes, true, 1},
        {{icon}, IMainFormPrompts::paNo, false, 1},
        {{icon, res}, IMainFormPrompts::paCancel, true, 0},
        {{icon, res}, IMainFormPrompts::paNo, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Files.join(QLatin1Char(' ')).toStdString() + " " + std::to_string(int(c.Answer)));
        const auto resources = [this] {
            int n = 0;
            for (TCustomResourceItem* item : *Module()->Items()) n += item->Parent() ? 0 : 1;
            return n;
        };
        const int count = resources();
        const bool dirty = Form->Dirty();
        Prompts->Asked.clear();
        Prompts->Answers = {c.Answer};
        Prompts->OpenNames = c.Files;
        QAction* add = Form->FrameAtelier()->ItemCommands()->Action(QStringLiteral("ActionResourceAddLoad"));
        ASSERT_NE(add, nullptr);
        add->trigger();
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const QString asked = c.Files.last();
        if (c.Asked) {
            ASSERT_EQ(Prompts->Asked.size(), 1);
            const QString name = QFileInfo(asked).fileName();
            EXPECT_TRUE(Prompts->Asked[0].startsWith(name + QStringLiteral(" is a module the program opens"))) << Prompts->Asked[0].toStdString();
            // What it adds: a script's text lines as strings, a RES file's bytes as one resource.
            const QString adds = asked == script ? QStringLiteral("each line of its text as a string of a new string table")
                                                 : QStringLiteral("as the data of one new .+ resource named OTHER");
            EXPECT_TRUE(Prompts->Asked[0].contains(QRegularExpression(adds))) << Prompts->Asked[0].toStdString();
            // What each answer does, said with the question.
            EXPECT_TRUE(Prompts->Asked[0].endsWith(c.Files.size() == 1 ? one : many)) << Prompts->Asked[0].toStdString();
        } else {
            EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join('|').toStdString();
        }
        EXPECT_EQ(resources() - count, c.Added);
        EXPECT_EQ(Form->Dirty(), dirty || c.Added > 0);
    }
    Prompts->OpenNames.clear();
}

// Ins in the strings editor of a script whose header names the strings, "Added" typed, Ctrl+S: the new
// string is named in the header (IDS_ as its neighbours) and its line puts the text in the column its
// neighbours put theirs (one blank where they have one); windres builds the string under its name's value.
TEST_F(ItemCommandsWindow, ANewStringLineIsNamedAndAlignedAsItsNeighboursInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const struct {
        const char* Table;
        int Column; // where the new line's literal starts; -1: one blank after the name
    } cases[] = {
        {"    IDS_TITLE               \"Title\"\r\n    IDS_READY               \"Ready\"\r\n", 28},
        {"    IDS_TITLE \"Title\"\r\n    IDS_READY \"Ready\"\r\n", -1},
        {"    IDS_TITLE,\t\"Title\"\r\n    IDS_READY,\t\"Ready\"\r\n", -1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table);
        const QByteArray script = QByteArray("#include <windows.h>\r\n#include \"resource.h\"\r\nLANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
                                             "STRINGTABLE\r\nBEGIN\r\n") + c.Table + "END\r\n";
        const QString project = OpenProject(QStringLiteral("strings%1").arg(++n),
                                            {{QStringLiteral("resource.h"), QByteArray("#define IDS_TITLE 1\r\n#define IDS_READY 2\r\n")},
                                             {QStringLiteral("app.rc"), script}});
        TStringListResourceItem* table = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* t = qobject_cast<TStringListResourceItem*>(item)) table = t;
        ASSERT_NE(table, nullptr);
        auto* frame = OpenEditor<TFrameAtelierStrings>(table);
        ASSERT_NE(frame, nullptr);
        TStringsListView* list = frame->ListViewStrings;
        Click(list->viewport(), list->visualRect(list->model()->index(1, 1)).center());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        Settle();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Added"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Settle();
        ASSERT_EQ(table->Strings()->Count(), 3);
        const TResourceStringsString* added = nullptr;
        for (int i = 0; i < table->Strings()->Count(); ++i)
            if (table->Strings()->Items(i)->Value() == QLatin1String("Added")) added = table->Strings()->Items(i);
        ASSERT_NE(added, nullptr);
        ASSERT_NE(added->ID()->Symbol(), nullptr) << "the new string has no name";
        const QString name = added->ID()->Symbol()->Symbol();
        EXPECT_TRUE(name.startsWith(QLatin1String("IDS_"))) << name.toStdString();
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const QString saved = QString::fromLatin1(ReadAll(QDir(project).filePath(QStringLiteral("app.rc"))));
        const QString header = QString::fromLatin1(ReadAll(QDir(project).filePath(QStringLiteral("resource.h"))));
        EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define\\s+%1\\s+%2\\b").arg(name).arg(added->IDValue()))))
            << header.toStdString();
        // Every line as read stays; the new one follows the last string.
        const QString expected = QString::fromLatin1(script).replace(
            QStringLiteral("END\r\n"),
            QStringLiteral("    ") + name + QString(c.Column < 0 ? 1 : std::max<int>(1, c.Column - 4 - int(name.size())), QLatin1Char(' ')) +
                QStringLiteral("\"Added\"\r\nEND\r\n"));
        EXPECT_EQ(saved.toStdString(), expected.toStdString());
        QString errors;
        const auto records = Compiled(project, QStringLiteral("app.rc"), errors);
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        const QString key = QStringLiteral("#6/#%1/0409").arg((added->IDValue() >> 4) + 1);
        ASSERT_EQ(records.count(key), 1u) << key.toStdString();
        EXPECT_TRUE(records.at(key).contains(QByteArray("A\0d\0d\0e\0d\0", 10)));
    }
}

// A new string's name typed over in the strings editor (its row's name cell double-clicked, Enter): the
// Preview pane's list names it so at once, as it paints it, and Ctrl+S writes that name to the header.
TEST_F(ItemCommandsWindow, ThePreviewNamesARenamedStringAtOnce)
{
    koResourceViewString_Initialize();
    TFinally unregister([] { koResourceViewString_Finalize(); });
    const QByteArray script("#include <windows.h>\r\n#include \"resource.h\"\r\nLANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
                            "STRINGTABLE\r\nBEGIN\r\n    IDS_TITLE \"Title\"\r\n    IDS_READY \"Ready\"\r\nEND\r\n");
    const QString project = OpenProject(QStringLiteral("preview"), {{QStringLiteral("resource.h"), QByteArray("#define IDS_TITLE 1\r\n#define IDS_READY 2\r\n")},
                                                                    {QStringLiteral("app.rc"), script}});
    TStringListResourceItem* table = nullptr;
    for (TCustomResourceItem* item : *Module()->Items())
        if (auto* t = qobject_cast<TStringListResourceItem*>(item)) table = t;
    ASSERT_NE(table, nullptr);
    auto* frame = OpenEditor<TFrameAtelierStrings>(table);
    ASSERT_NE(frame, nullptr);
    auto* preview = dynamic_cast<TStringResourceItemView*>(Form->FrameAtelier()->GetResourceItemView().get());
    ASSERT_NE(preview, nullptr);
    TStringsListView* list = frame->ListViewStrings;
    Click(list->viewport(), list->visualRect(list->model()->index(1, 1)).center());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    Settle();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Added"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    ASSERT_EQ(table->Strings()->Count(), 3);
    // The row of the new string in the editor and in the preview.
    const auto rowOf = [](QAbstractItemModel* Model, int Column, const QString& Text) {
        for (int row = 0; row < Model->rowCount(); ++row)
            if (Model->index(row, Column).data().toString() == Text) return row;
        return -1;
    };
    const int row = rowOf(list->model(), 2, QStringLiteral("Added"));
    ASSERT_GE(row, 0);
    const QString made = list->model()->index(row, 0).data().toString();
    ASSERT_FALSE(made.isEmpty());
    QTreeView* shown = preview->ListViewStrings;
    const int shownRow = rowOf(shown->model(), 1, QStringLiteral("Added"));
    ASSERT_GE(shownRow, 0);
    EXPECT_EQ(shown->model()->index(shownRow, 0).data().toString(), made);

    // The preview's list painted from here on.
    struct TPaints : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* Event) override
        {
            if (Event->type() == QEvent::Paint) ++Count;
            return false;
        }
    } paints;
    Settle();
    shown->viewport()->installEventFilter(&paints);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    Settle();
    QWidget* edit = QApplication::focusWidget();
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("IDS_ADDED"));
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    ASSERT_EQ(list->model()->index(rowOf(list->model(), 2, QStringLiteral("Added")), 0).data().toString(), QStringLiteral("IDS_ADDED"));
    // What the preview paints now, and that it painted it.
    const int now = rowOf(shown->model(), 1, QStringLiteral("Added"));
    ASSERT_GE(now, 0);
    EXPECT_EQ(shown->model()->index(now, 0).data().toString(), QStringLiteral("IDS_ADDED"));
    EXPECT_GT(paints.Count, 0) << "the preview still shows the name it had";
    shown->viewport()->removeEventFilter(&paints);

    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    const QString header = QString::fromLatin1(ReadAll(QDir(project).filePath(QStringLiteral("resource.h"))));
    EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define\\s+IDS_ADDED\\s+3\\b")))) << header.toStdString();
    EXPECT_FALSE(header.contains(made)) << header.toStdString();
}

// A resource added and removed again (the Add entry, then Remove Resource in the tree) leaves the project
// as it was read: the title unmarked, and Ctrl+S writes no file anew. After a read resource was removed,
// with another resource still added, or with the resource saved in between, the title stays marked.
TEST_F(ItemCommandsWindow, AResourceAddedThenRemovedLeavesTheProjectUnmarked)
{
    const std::map<QString, QByteArray> files{{QStringLiteral("resource.h"), CommandsHeader},
                                              {QStringLiteral("shared.h"), SharedHeader},
                                              {QStringLiteral("app.rc"), CommandsScript}};
    const struct {
        TResourceItemClass Kind;
        const char* Name;
    } kinds[] = {{TDialogResourceItem::ClassInfo(), "dialog"},
                 {TToolbarResourceItem::ClassInfo(), "toolbar"},
                 {TStringListResourceItem::ClassInfo(), "strings"},
                 {TMenuResourceItem::ClassInfo(), "menu"},
                 {TAcceleratorResourceItem::ClassInfo(), "accelerators"},
                 {TBitmapResourceItem::ClassInfo(), "bitmap"},
                 {TVersionResourceItem::ClassInfo(), "version"},
                 {TManifestResourceItem::ClassInfo(), "manifest"},
                 {THTMLResourceItem::ClassInfo(), "HTML"}};
    const auto added = [&](TResourceItemClass Kind) -> TCustomResourceItem* {
        std::set<TCustomResourceItem*> before;
        for (TCustomResourceItem* item : *Module()->Items()) before.insert(item);
        AddFromMenu(Kind);
        Settle();
        for (TCustomResourceItem* item : *Module()->Items())
            if (!before.count(item) && !item->Parent() && item->ClassType() == Kind) return item;
        return nullptr;
    };
    const auto changed = [&] { return Form->windowTitle().contains(QStringLiteral("Changed")); };
    int n = 0;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        const QString project = OpenProject(QStringLiteral("%1%2").arg(QString::fromLatin1(kind.Name)).arg(++n), files);
        ASSERT_FALSE(changed());
        TCustomResourceItem* item = added(kind.Kind);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(changed());
        RunOn(item, "ActionResourceRemove");
        EXPECT_FALSE(changed()) << Form->windowTitle().toStdString();
        EXPECT_FALSE(Module()->Modified());
        CtrlS();
        EXPECT_EQ(FilesBelow(project), files);

        if (kind.Kind->Capabilities().Contains(rcSingle)) continue;
        // Two added, one removed: still a change.
        TCustomResourceItem* first = added(kind.Kind);
        TCustomResourceItem* second = added(kind.Kind);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        RunOn(first, "ActionResourceRemove");
        EXPECT_TRUE(changed());
        RunOn(second, "ActionResourceRemove");
        EXPECT_FALSE(changed());

        // Added, saved, removed: the file holds it now, so its removal is a change.
        TCustomResourceItem* saved = added(kind.Kind);
        ASSERT_NE(saved, nullptr);
        CtrlS();
        ASSERT_FALSE(changed());
        RunOn(saved, "ActionResourceRemove");
        EXPECT_TRUE(changed());
    }

    // A read resource removed first: adding and removing another leaves the removal marked, and a save
    // writes it.
    const QString project = OpenProject(QStringLiteral("removed"), files);
    TCustomResourceItem* accelerators = Item(RT_ACCELERATOR, 200);
    ASSERT_NE(accelerators, nullptr);
    RunOn(accelerators, "ActionResourceRemove");
    ASSERT_TRUE(changed());
    TCustomResourceItem* item = added(TDialogResourceItem::ClassInfo());
    ASSERT_NE(item, nullptr);
    RunOn(item, "ActionResourceRemove");
    EXPECT_TRUE(changed());
    CtrlS();
    EXPECT_FALSE(changed());
    const QString script = QString::fromLatin1(ReadAll(QDir(project).filePath(QStringLiteral("app.rc"))));
    EXPECT_FALSE(script.contains(QStringLiteral("ACCELERATORS"))) << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("IDR_MAIN MENU"))) << script.toStdString();
}

// The program's own question for a copy's language: the languages by name, the given one shown first; a
// key that moves down the list and Enter give the next one, Esc gives none and leaves the language.
TEST(ItemCommandsLanguageQuestion, ListsTheLanguagesByNameAndGivesTheOneChosen)
{
    const std::unique_ptr<IMainFormPrompts> prompts = CreateMainFormPrompts();
    const QList<uint16_t> offered{0, 0x0407, 0x040C};
    const struct {
        std::vector<Qt::Key> Keys;
        bool Chosen;
        uint16_t Language;
    } cases[] = {{{Qt::Key_Down, Qt::Key_Return}, true, 0x0407}, {{Qt::Key_Escape}, false, 0x040C}, {{Qt::Key_Return}, true, 0x040C}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Language);
        QStringList shown;
        QString current;
        bool answered = false;
        QTimer::singleShot(0, [&] {
            QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto* combo = dialog->findChild<QComboBox*>();
            if (!combo) return;
            for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
            current = combo->currentText();
            for (const Qt::Key key : c.Keys) QTest::keyClick(key == Qt::Key_Down ? static_cast<QWidget*>(combo) : dialog, key);
            answered = true;
        });
        // The first case starts on neutral; the others on French.
        uint16_t language = c.Keys.size() == 2 ? 0 : 0x040C;
        const uint16_t before = language;
        const bool chosen = prompts->ChooseLanguage(nullptr, QStringLiteral("The language of the copy of 101:"), offered, language);
        ASSERT_TRUE(answered) << "no question was shown";
        EXPECT_EQ(shown, (QStringList{LanguageIDToString(0), LanguageIDToString(0x0407), LanguageIDToString(0x040C)}));
        EXPECT_EQ(current, LanguageIDToString(before));
        EXPECT_EQ(chosen, c.Chosen);
        EXPECT_EQ(language, c.Language);
    }
}

namespace {

// A project numbered as a designer numbers one, without counters: resources from 128, a string, a command.
const char* const NumberedHeader = R"(#define IDR_MAINFRAME 128
#define IDR_TOOLBAR1 129
#define IDD_MAIN 130
#define IDS_HELLO 200
#define ID_FILE_NEW 32771
)";
const char* const NumberedScript = R"(#include "resource.h"
#include <windows.h>
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
IDR_TOOLBAR1 BITMAP "tbar.bmp"
IDR_TOOLBAR1 TOOLBAR 16, 15
BEGIN
    BUTTON ID_FILE_NEW
END
IDR_MAINFRAME MENU
BEGIN
    MENUITEM "&New", ID_FILE_NEW
END
IDD_MAIN DIALOGEX 0, 0, 100, 50
CAPTION "Main"
BEGIN
    DEFPUSHBUTTON "OK", IDOK, 40, 30, 50, 14
END
STRINGTABLE
BEGIN
    IDS_HELLO "Hello"
END
)";

} // namespace

// Add Resource of a dialog and a menu, Clone Resource of the toolbar, Ctrl+S: the new resources follow the
// project's numbering (the next after its highest resource number: 131, 132, 133), no symbol's value, in
// the project's language; the copy of IDR_TOOLBAR1 is IDR_TOOLBAR2. windres builds each new resource
// under its number in English, and the header names them.
TEST_F(ItemCommandsWindow, NewResourcesFollowTheProjectsNumberingInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    QImage strip(16, 15, QImage::Format_RGB888);
    strip.fill(QColor(0, 128, 0));
    const QString bitmap = Dir.filePath(QStringLiteral("tbar.bmp"));
    ASSERT_TRUE(strip.save(bitmap, "BMP"));
    const QString project = OpenProject(QStringLiteral("numbered"), {{QStringLiteral("resource.h"), NumberedHeader},
                                                                    {QStringLiteral("app.rc"), NumberedScript},
                                                                    {QStringLiteral("tbar.bmp"), ReadAll(bitmap)}});
    const auto added = [&](TResourceItemClass Kind) -> TCustomResourceItem* {
        std::set<TCustomResourceItem*> before;
        for (TCustomResourceItem* item : *Module()->Items()) before.insert(item);
        AddFromMenu(Kind);
        Settle();
        for (TCustomResourceItem* item : *Module()->Items())
            if (!before.count(item) && !item->Parent() && item->ClassType() == Kind) return item;
        return nullptr;
    };
    TCustomResourceItem* dialog = added(TDialogResourceItem::ClassInfo());
    TCustomResourceItem* menu = added(TMenuResourceItem::ClassInfo());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(dialog->NameInteger(), 131);
    EXPECT_EQ(menu->NameInteger(), 132);
    ASSERT_EQ(All<TToolbarResourceItem>().size(), 1u);
    RunOn(All<TToolbarResourceItem>().front(), "ActionResourceClone");
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    ASSERT_EQ(All<TToolbarResourceItem>().size(), 2u);
    TToolbarResourceItem* copy = All<TToolbarResourceItem>().back();
    ASSERT_NE(copy->ID()->Symbol(), nullptr);
    EXPECT_EQ(copy->ID()->Symbol()->Symbol(), QStringLiteral("IDR_TOOLBAR2"));
    EXPECT_EQ(copy->NameInteger(), 133);

    // The Identifiers page names what uses a command by kind: the toolbars as toolbars.
    TSymbolsResourceItem* symbols = nullptr;
    for (TCustomResourceItem* i : *Module()->Items())
        if (auto* each = qobject_cast<TSymbolsResourceItem*>(i)) symbols = each;
    auto* page = OpenEditor<TFrameAtelierSymbols>(symbols);
    ASSERT_NE(page, nullptr);
    const QModelIndex row = page->FindSymbolRow(Module()->Symbols()->Find(QStringLiteral("ID_FILE_NEW")));
    ASSERT_TRUE(row.isValid());
    page->ListViewSymbols->scrollTo(row);
    Click(page->ListViewSymbols->viewport(), page->ListViewSymbols->visualRect(row).center());
    QStringList uses;
    for (int i = 0; i < page->ListViewReferences->topLevelItemCount(); ++i) uses << page->ListViewReferences->topLevelItem(i)->text(0);
    uses.sort();
    EXPECT_EQ(uses, QStringList({QStringLiteral("Menu"), QStringLiteral("Toolbar"), QStringLiteral("Toolbar")}));

    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    const QString header = QString::fromLatin1(ReadAll(QDir(project).filePath(QStringLiteral("resource.h"))));
    for (const auto& [name, value] : {std::pair{dialog->ID()->Symbol(), 131}, {menu->ID()->Symbol(), 132}, {copy->ID()->Symbol(), 133}}) {
        ASSERT_NE(name, nullptr) << value;
        EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define\\s+%1\\s+%2\\b").arg(name->Symbol()).arg(value))))
            << header.toStdString();
    }
    QString errors;
    const auto records = Compiled(project, QStringLiteral("app.rc"), errors);
    ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
    for (const char* key : {"#5/#131/0409", "#4/#132/0409", "#241/#133/0409", "#2/#133/0409"})
        EXPECT_TRUE(records.count(QString::fromLatin1(key))) << key;
}

// Add Resource > HTML, Ctrl+S while its editor shows, a click on another resource: nothing was typed, so
// nothing is marked, and the new page is in the script as saved.
TEST_F(ItemCommandsWindow, ANewPageSavedIsUnmarkedWhenLeft)
{
    const QString project = OpenProject(QStringLiteral("page"), {{QStringLiteral("resource.h"), CommandsHeader},
                                                                {QStringLiteral("shared.h"), SharedHeader},
                                                                {QStringLiteral("app.rc"), CommandsScript}});
    AddFromMenu(THTMLResourceItem::ClassInfo());
    Settle();
    TCustomResourceItem* page = nullptr;
    for (TCustomResourceItem* item : *Module()->Items())
        if (qobject_cast<THTMLResourceItem*>(item)) page = item;
    ASSERT_NE(page, nullptr);
    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_FALSE(Form->Dirty());
    const std::map<QString, QByteArray> saved = FilesBelow(project);
    TCustomResourceItem* menu = nullptr;
    for (TCustomResourceItem* item : *Module()->Items())
        if (item->ResourceType() == TResourceIdent::FromOrdinal(RT_MENU)) menu = item;
    ASSERT_NE(menu, nullptr);
    ClickNode(menu);
    Settle();
    EXPECT_FALSE(page->Modified());
    EXPECT_FALSE(Form->Dirty()) << Form->windowTitle().toStdString();
    EXPECT_EQ(Form->FrameAtelier()->FindItemNode(page)->StateIndex(), 0);
    CtrlS();
    EXPECT_EQ(FilesBelow(project), saved);
}

namespace {

// The button of the workspace's toolbars that shows Action, as the person sees it.
QToolButton* ButtonOf(QWidget* Window, QAction* Action)
{
    for (QToolButton* button : Window->findChildren<QToolButton*>())
        if (button->defaultAction() == Action && button->isVisible()) return button;
    return nullptr;
}

} // namespace

// "Add variant" clicked on the accelerator table (English) of a project: the new variant's language is
// asked first. Cancel makes nothing; a language chosen gives a variant in it, which Ctrl+S writes and
// windres builds under that language. Unanswered, the question proposes a language the resource lacks:
// the person's own, else a kin of the variant's, never the list's first.
TEST_F(ItemCommandsWindow, AddVariantAsksTheNewVariantsLanguageInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const struct {
        const char* Name;
        QLocale Person;
        std::optional<uint16_t> Answer; // nullopt: Cancel
        bool Proposed;                  // the answer is the proposal (the person pressed Enter)
        uint16_t Expected;              // the new variant's language; 0: none made
    } cases[] = {
        {"cancel", QLocale(QLocale::English, QLocale::UnitedStates), std::nullopt, false, 0},
        {"German chosen", QLocale(QLocale::English, QLocale::UnitedStates), uint16_t(0x0407), false, 0x0407},
        {"the person's language proposed", QLocale(QLocale::French, QLocale::France), uint16_t(0), true, 0x040C},
        {"a kin of the variant's proposed", QLocale(QLocale::English, QLocale::UnitedStates), uint16_t(0), true, 0x0809},
    };
    const QLocale before;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QLocale::setDefault(c.Person);
        const QString project = OpenProject(QStringLiteral("variant%1").arg(++n), {{QStringLiteral("resource.h"), CommandsHeader},
                                                                              {QStringLiteral("shared.h"), SharedHeader},
                                                                              {QStringLiteral("app.rc"), CommandsScript}});
        const QByteArray readScript = ReadAll(QDir(project).filePath(QStringLiteral("app.rc")));
        TCustomResourceItem* table = Item(RT_ACCELERATOR, 200);
        ASSERT_NE(table, nullptr);
        ClickNode(table);
        QAction* add = Form->FrameAtelier()->ItemCommands()->Action(QStringLiteral("ActionResourceChildAdd"));
        Form->FrameAtelier()->ItemCommands()->UpdateActions();
        QToolButton* button = ButtonOf(Form.get(), add);
        ASSERT_NE(button, nullptr) << "no Add variant button";
        Prompts->Asked.clear();
        Prompts->LanguageAnswers.clear();
        if (!c.Proposed) Prompts->LanguageAnswers.push_back(c.Answer);
        Click(button, button->rect().center());
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        ASSERT_EQ(Prompts->Asked.size(), 1) << "the language was not asked";
        EXPECT_TRUE(Prompts->Asked.front().startsWith(QStringLiteral("The language of the new variant of IDR_MAIN")))
            << Prompts->Asked.front().toStdString();
        EXPECT_FALSE(Prompts->OfferedLanguages.contains(0x0409)) << "the variant's own language is offered";
        std::vector<uint16_t> languages;
        for (TCustomResourceItem* item : *Module()->Items())
            if (item->ResourceType() == TResourceIdent::FromOrdinal(RT_ACCELERATOR)) languages.push_back(item->Language());
        if (c.Expected == 0) {
            EXPECT_EQ(languages, std::vector<uint16_t>({0x0409}));
            EXPECT_FALSE(Form->Dirty());
            CtrlS();
            EXPECT_EQ(ReadAll(QDir(project).filePath(QStringLiteral("app.rc"))), readScript);
            continue;
        }
        EXPECT_EQ(languages, std::vector<uint16_t>({0x0409, c.Expected}));
        ASSERT_NE(Item(RT_ACCELERATOR, 200, c.Expected), nullptr);
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        QString errors;
        const auto records = Compiled(project, QStringLiteral("app.rc"), errors);
        ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
        EXPECT_EQ(records.count(QStringLiteral("#9/#200/0409")), 1u);
        EXPECT_EQ(records.count(QStringLiteral("#9/#200/%1").arg(c.Expected, 4, 16, QLatin1Char('0'))), 1u);
        EXPECT_EQ(records.count(QStringLiteral("#9/#200/0000")), 0u) << "a neutral table was written";
    }
    QLocale::setDefault(before);
}

// Clone Resource on the project's dialog, then Ctrl+Z with the tree focused: one step, named after the
// dialog, takes the copy and the symbol made for it away; Ctrl+Y gives them back, Ctrl+Z takes them again;
// Ctrl+S then writes the script and header read.
TEST_F(ItemCommandsWindow, CloneResourceIsOneStepOfTheTreesUndo)
{
    const QString project = OpenProject(QStringLiteral("clone-undo"), {{QStringLiteral("resource.h"), CommandsHeader},
                                                                      {QStringLiteral("shared.h"), SharedHeader},
                                                                      {QStringLiteral("app.rc"), CommandsScript}});
    const QByteArray readScript = ReadAll(QDir(project).filePath(QStringLiteral("app.rc")));
    const QByteArray readHeader = ReadAll(QDir(project).filePath(QStringLiteral("resource.h")));
    const int symbols = Module()->Symbols()->Count();
    TCustomResourceItem* dialog = Item(RT_DIALOG, 100);
    ASSERT_NE(dialog, nullptr);
    RunOn(dialog, "ActionResourceClone");
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    ASSERT_EQ(All<TDialogResourceItem>().size(), 2u);
    EXPECT_GT(Module()->Symbols()->Count(), symbols) << "the copy is named by a symbol of its own";
    QAction* undo = Form->FrameAtelier()->ItemCommands()->Action(QStringLiteral("ActionResourceUndo"));
    Form->FrameAtelier()->ItemCommands()->UpdateActions();
    ASSERT_TRUE(undo->isEnabled());
    EXPECT_TRUE(undo->text().contains(QStringLiteral("Clone"))) << undo->text().toStdString();

    TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_EQ(All<TDialogResourceItem>().size(), 1u);
    EXPECT_EQ(Module()->Symbols()->Count(), symbols);
    // Redone, the copy comes back with its symbol; undone again, both go.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Y, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(All<TDialogResourceItem>().size(), 2u);
    EXPECT_EQ(Module()->Symbols()->Count(), symbols + 1);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(All<TDialogResourceItem>().size(), 1u);
    EXPECT_EQ(Module()->Symbols()->Count(), symbols);
    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_EQ(ReadAll(QDir(project).filePath(QStringLiteral("app.rc"))), readScript);
    EXPECT_EQ(ReadAll(QDir(project).filePath(QStringLiteral("resource.h"))), readHeader);
}


namespace {

// A project whose dialog writes its picture control as a shorthand naming the icon's symbol, its header
// lines unindented, its controls in columns without blanks after the commas, and no comment after a style.
const char* const PictureHeader = R"(#define IDI_APP 101
#define IDD_ABOUT 102
#define IDC_PICTURE 1001
#define IDC_NAME 1002
)";
const char* const PictureScript = R"(#include "resource.h"
#include <windows.h>
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
IDI_APP ICON "app.ico"

IDD_ABOUT DIALOGEX 0, 0, 170, 62
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "About"
FONT 8, "MS Shell Dlg", 0, 0, 0x1
BEGIN
    ICON            IDI_APP,IDC_PICTURE,7,7,21,20
    LTEXT           "Name",IDC_NAME,42,14,114,8,SS_NOPREFIX
    DEFPUSHBUTTON   "OK",IDOK,113,41,50,14,WS_GROUP
END
)";

} // namespace

// Clone Resource on a dialog of a script, Ctrl+S: the copy is written as the script writes the original
// (the icon shorthand by its symbol, its lines, columns and bits; no line the script would not have),
// under a name of its own defined in the header; windres and llvm-rc each build the copy to the bytes
// they build the original to. The copy edited before the save (its caption typed) still writes the
// picture control as the shorthand, and both compilers build it.
TEST_F(ItemCommandsWindow, ACloneIsWrittenAsTheScriptWritesItsOriginalInterop)
{
    const QString llvmRc = FindPeerTool(QStringLiteral("llvm-rc"));
    if (Windres.isEmpty() || llvmRc.isEmpty()) GTEST_SKIP() << "windres or llvm-rc is not installed";
    QByteArray icon = ReadAll(QString::fromLatin1(WizardFrame) + QStringLiteral("/res/app.ico"));
    ASSERT_FALSE(icon.isEmpty());
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "the copy's caption typed" : "the copy as made");
        const QString project = OpenProject(edited ? QStringLiteral("picture-edited") : QStringLiteral("picture"),
                                            {{QStringLiteral("resource.h"), PictureHeader}, {QStringLiteral("app.rc"), PictureScript},
                                             {QStringLiteral("app.ico"), icon}});
        TCustomResourceItem* dialog = Item(RT_DIALOG, 102);
        ASSERT_NE(dialog, nullptr);
        RunOn(dialog, "ActionResourceClone");
        ASSERT_EQ(All<TDialogResourceItem>().size(), 2u);
        TDialogResourceItem* copy = All<TDialogResourceItem>().back();
        ASSERT_NE(copy->ID()->Symbol(), nullptr);
        const QString name = copy->ID()->Symbol()->Symbol();
        const int number = copy->NameInteger();
        if (edited) {
            Edit(copy);
            if (HasFatalFailure()) return;
            ClickDialog();
            PaneText(QStringLiteral("Caption"), QStringLiteral("Other"));
            ASSERT_EQ(copy->Caption(), QStringLiteral("Other"));
        }
        CtrlS();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const QString script = QString::fromLatin1(ReadAll(QDir(project).filePath(QStringLiteral("app.rc"))));
        const QString header = QString::fromLatin1(ReadAll(QDir(project).filePath(QStringLiteral("resource.h"))));
        EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define\\s+%1\\s+%2\\b").arg(name).arg(number)))) << header.toStdString();
        // Only the copy's statement was added.
        QString original = QString::fromLatin1(PictureScript);
        const qsizetype at = original.indexOf(QStringLiteral("IDD_ABOUT DIALOGEX"));
        QString statement = original.mid(at);
        QString written = statement;
        written.replace(QStringLiteral("IDD_ABOUT"), name);
        if (edited) written.replace(QStringLiteral("\"About\""), QStringLiteral("\"Other\""));
        QString plain = script;
        plain.remove(QLatin1Char('\r'));
        if (!edited) {
            EXPECT_TRUE(plain.startsWith(original)) << plain.toStdString();
            EXPECT_EQ(plain.mid(original.size()).trimmed(), written.trimmed()) << plain.toStdString();
        } else {
            EXPECT_TRUE(plain.startsWith(original)) << plain.toStdString();
            EXPECT_TRUE(plain.contains(QRegularExpression(QStringLiteral("^\\s*ICON\\s+IDI_APP\\s*,\\s*IDC_PICTURE\\s*,"),
                                                          QRegularExpression::MultilineOption)))
                << plain.toStdString();
            EXPECT_FALSE(plain.contains(QStringLiteral("SS_ICON"))) << plain.toStdString();
            // Its header lines as the script writes them: unindented, no comment.
            EXPECT_TRUE(plain.contains(QStringLiteral("\nCAPTION \"Other\"\n"))) << plain.toStdString();
            EXPECT_FALSE(plain.contains(QStringLiteral("//"))) << plain.toStdString();
        }
        for (const TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            const QString res = QDir(project).filePath(QStringLiteral("built.res"));
            QFile::remove(res);
            const TPeerToolResult run =
                RunPeerTool(compiler == TResourceCompiler::Windres ? Windres : llvmRc,
                            ResourceCompilerArguments(compiler, QDir(project).filePath(QStringLiteral("app.rc")), res), 60000, project);
            ASSERT_TRUE(run.Ok()) << run.Describe().toStdString() << "\n" << plain.toStdString();
            std::map<QString, QByteArray> records;
            for (const TResRecord& record : ReadResRecords(ReadAll(res))) records[record.Key()] = record.Data;
            const QByteArray originalBytes = records[QStringLiteral("#5/#102/0409")];
            const QByteArray copyBytes = records[QStringLiteral("#5/#%1/0409").arg(number)];
            ASSERT_FALSE(originalBytes.isEmpty());
            if (!edited) {
                EXPECT_EQ(copyBytes.toHex(' ').toStdString(), originalBytes.toHex(' ').toStdString());
            } else {
                // The caption's text aside, the same template: the picture control names icon 101.
                EXPECT_TRUE(copyBytes.contains(QByteArray("\xFF\xFF\x65\x00", 4))) << copyBytes.toHex(' ').toStdString();
            }
        }
    }
}


// Add from file... of an icon and a bitmap chosen together (or the two dropped on the window), then Ctrl+Z
// with the tree focused: one step takes both away and the title is unmarked; Ctrl+Y gives both back
// (marked), Ctrl+Z takes them again; Ctrl+S then writes the script and header read.
TEST_F(ItemCommandsWindow, AddFromFileIsOneStepOfTheTreesUndo)
{
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "Add from file");
        AddFilesThenUndo(dropped);
        if (HasFatalFailure()) return;
    }
}

void ItemCommandsWindow::AddFilesThenUndo(bool Dropped)
{
    const QString project = OpenProject(Dropped ? QStringLiteral("drop-undo") : QStringLiteral("add-undo"),
                                        {{QStringLiteral("resource.h"), CommandsHeader},
                                                                    {QStringLiteral("shared.h"), SharedHeader},
                                                                    {QStringLiteral("app.rc"), CommandsScript}});
    const QByteArray readScript = ReadAll(QDir(project).filePath(QStringLiteral("app.rc")));
    const QByteArray readHeader = ReadAll(QDir(project).filePath(QStringLiteral("resource.h")));
    const QString icon = QDir(project).filePath(QStringLiteral("my icon.ico")), picture = QDir(project).filePath(QStringLiteral("picture.bmp"));
    ASSERT_TRUE(QFile::copy(QString::fromLatin1(WizardFrame) + QStringLiteral("/res/app.ico"), icon));
    QImage image(8, 8, QImage::Format_RGB888);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture, "BMP"));
    const int count = Module()->Items()->Count();
    const auto titleMarked = [this] { return Form->windowTitle().contains(QStringLiteral("Changed")); };
    ASSERT_FALSE(titleMarked());
    if (Dropped) {
        // Dropped on the window (the window's handler of a drop of files).
        Form->DropFiles({picture, icon});
    } else {
        Prompts->OpenNames = {icon, picture};
        Form->FrameAtelier()->ItemCommands()->Action(QStringLiteral("ActionResourceAddLoad"))->trigger();
    }
    Settle();
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    const int added = Module()->Items()->Count();
    ASSERT_GE(added, count + 3) << "an icon group with its image, and a bitmap";
    ASSERT_EQ(All<TCustomBitmapResourceItem>().size(), 1u);
    EXPECT_TRUE(titleMarked());
    QAction* undo = Form->FrameAtelier()->ItemCommands()->Action(QStringLiteral("ActionResourceUndo"));
    Form->FrameAtelier()->ItemCommands()->UpdateActions();
    ASSERT_TRUE(undo->isEnabled());

    TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
    const auto treeKey = [&](Qt::Key Key) {
        tree->setFocus();
        QTest::keyClick(tree, Key, Qt::ControlModifier);
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    };
    treeKey(Qt::Key_Z);
    EXPECT_EQ(Module()->Items()->Count(), count);
    EXPECT_TRUE(All<TCustomBitmapResourceItem>().empty());
    EXPECT_FALSE(titleMarked()) << Form->windowTitle().toStdString();
    EXPECT_FALSE(Module()->Modified());
    treeKey(Qt::Key_Y);
    EXPECT_EQ(Module()->Items()->Count(), added);
    EXPECT_EQ(All<TCustomBitmapResourceItem>().size(), 1u);
    EXPECT_TRUE(titleMarked());
    treeKey(Qt::Key_Z);
    EXPECT_EQ(Module()->Items()->Count(), count);
    EXPECT_FALSE(titleMarked());
    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_EQ(ReadAll(QDir(project).filePath(QStringLiteral("app.rc"))), readScript);
    EXPECT_EQ(ReadAll(QDir(project).filePath(QStringLiteral("resource.h"))), readHeader);
}

} // namespace item_commands_window_test


namespace item_commands_window_test {

// A new language of a string table (Add variant) and a copy of that empty table (Clone variant), then
// Ctrl+S to a RES: a table without strings has nothing a RES can hold, so Messages names it and says the
// save leaves it out; it stays in the window, and the RES read back by windres holds the table read alone.
// Given a string, the next Ctrl+S writes it in its language.
TEST_F(ItemCommandsWindow, AnEmptyNewVariantIsNamedInMessagesAtSaveInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const QString file = Dir.filePath(QStringLiteral("strings.res"));
    {
        TResourceModule module;
        module.SetDeferDefaultSymbols(true);
        auto* table = new TStringListResourceItem();
        table->SetLanguage(TLanguageID(0x0409));
        module.Items()->Add(table);
        table->Strings()->AddID(1)->SetValue(QStringLiteral("one"));
        module.SaveToFile(file);
    }
    const struct {
        const char* Name;
        const char* Action;
        uint16_t Language;
    } cases[] = {{"Add variant", "ActionResourceChildAdd", 0x0407}, {"Clone variant of the empty one", "ActionResourceChildClone", 0x040C}};
    Form->LoadFile(file);
    Settle();
    ASSERT_NE(Module(), nullptr);
    TStringListResourceItem* read = All<TStringListResourceItem>().front();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ClickNode(read);
        if (QByteArray(c.Action) == "ActionResourceChildClone")
            for (TStringListResourceItem* table : All<TStringListResourceItem>())
                if (table->Strings()->Count() == 0) Form->FrameAtelier()->SelectChild(table);
        Prompts->LanguageAnswers = {c.Language};
        QAction* action = Form->FrameAtelier()->ItemCommands()->Action(QString::fromLatin1(c.Action));
        Form->FrameAtelier()->ItemCommands()->UpdateActions();
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        TStringListResourceItem* made = nullptr;
        for (TStringListResourceItem* table : All<TStringListResourceItem>())
            if (table->Language() == c.Language) made = table;
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->Strings()->Count(), 0);
        Form->FlushMessages();
        const int from = Form->MessageList()->rowCount();
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        Form->FlushMessages();
        QStringList messages;
        for (int i = from; i < Form->MessageList()->rowCount(); ++i) messages << Form->MessageList()->Text(i);
        EXPECT_TRUE(messages.join('|').contains(
            QStringLiteral("String table %1 is empty: nothing of it is written until it holds a string").arg(made->FriendlyName())))
            << messages.join('|').toStdString();
        EXPECT_EQ(made->Module(), Module()) << "the empty table left the window";
        const TPeerToolResult decoded = RunPeerTool(Windres, {QStringLiteral("-J"), QStringLiteral("res"), QStringLiteral("-O"), QStringLiteral("rc"), file});
        ASSERT_TRUE(decoded.Ok()) << decoded.Describe().toStdString();
        EXPECT_EQ(QString::fromLatin1(decoded.Out).count(QStringLiteral("STRINGTABLE")), 1) << decoded.Out.toStdString();
    }
    // Given a string, the German table is written.
    for (TStringListResourceItem* table : All<TStringListResourceItem>())
        if (table->Language() == 0x0407) table->Strings()->AddID(2)->SetValue(QStringLiteral("zwei"));
    CtrlS();
    const TPeerToolResult decoded = RunPeerTool(Windres, {QStringLiteral("-J"), QStringLiteral("res"), QStringLiteral("-O"), QStringLiteral("rc"), file});
    ASSERT_TRUE(decoded.Ok()) << decoded.Describe().toStdString();
    EXPECT_EQ(QString::fromLatin1(decoded.Out).count(QStringLiteral("STRINGTABLE")), 2) << decoded.Out.toStdString();
    EXPECT_TRUE(decoded.Out.contains("zwei")) << decoded.Out.toStdString();
}

// Add Resource > kind, then at once the Resources toolbar's Remove button, as a person clicks them: the
// new resource (an icon or a cursor made with its image, too) can be removed without another click on the
// tree, the removal leaves the project as read (title unmarked), and Ctrl+Z in the tree brings the new
// resource back under its name, chosen in the tree, as one step; Ctrl+Y removes it again.
TEST_F(ItemCommandsWindow, ANewResourceIsRemovedAtOnceAndCtrlZBringsItBack)
{
    const std::map<QString, QByteArray> files{{QStringLiteral("resource.h"), CommandsHeader},
                                              {QStringLiteral("shared.h"), SharedHeader},
                                              {QStringLiteral("app.rc"), CommandsScript}};
    const struct {
        TResourceItemClass Kind; // the Add entry
        TResourceItemClass Top;  // the resource it makes: an image's group
        const char* Name;
    } kinds[] = {{TIconResourceItem::ClassInfo(), TIconGroupResourceItem::ClassInfo(), "icon"},
                 {TCursorResourceItem::ClassInfo(), TCursorGroupResourceItem::ClassInfo(), "cursor"},
                 {TDialogResourceItem::ClassInfo(), TDialogResourceItem::ClassInfo(), "dialog"},
                 {TBitmapResourceItem::ClassInfo(), TBitmapResourceItem::ClassInfo(), "bitmap"},
                 {TAcceleratorResourceItem::ClassInfo(), TAcceleratorResourceItem::ClassInfo(), "accelerators"}};
    const auto changed = [&] { return Form->windowTitle().contains(QStringLiteral("Changed")); };
    // The top-level resources of the kind, by name.
    const auto names = [&](TResourceItemClass Kind) {
        QStringList found;
        for (TCustomResourceItem* item : *Module()->Items())
            if (!item->Parent() && item->ClassType() == Kind) found << item->NameAsString();
        return found;
    };
    TAtelierItemCommands* commands = Form->FrameAtelier()->ItemCommands();
    TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
    const auto treeKey = [&](Qt::Key Key) {
        tree->setFocus();
        QTest::keyClick(tree, Key, Qt::ControlModifier);
        Settle();
        if (Form->FrameAtelier()->SelectPending()) Form->FrameAtelier()->TimerSelectTimer();
        Settle();
    };
    // Where the resource is added: a new module, the project with nothing chosen, the project with its
    // menu chosen in the tree before.
    const char* const places[] = {"new module", "project", "project, its menu chosen"};
    int n = 0;
    for (const char* place : places)
    for (const auto& kind : kinds) {
        SCOPED_TRACE(std::string(kind.Name) + " in a " + place);
        OpenProject(QStringLiteral("%1%2").arg(QString::fromLatin1(kind.Name)).arg(++n), files);
        if (place == places[0]) {
            Form->Action("ActionFileNewModule")->trigger();
            Settle();
            ASSERT_EQ(Module()->Items()->Count(), 0);
            ASSERT_FALSE(changed()) << Form->windowTitle().toStdString();
        } else if (place == places[2]) {
            ClickNode(Item(RT_MENU, 200));
        }
        const QStringList read = names(kind.Top);
        AddFromMenu(kind.Kind);
        // The tree chooses the new node after its pause, as it does for a click.
        QTest::qWait(400);
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const QStringList added = names(kind.Top);
        ASSERT_EQ(added.size(), read.size() + 1);
        ASSERT_TRUE(changed());
        QWidget* remove = commands->ToolBarResources()->widgetForAction(commands->Action(QStringLiteral("ActionResourceRemove")));
        ASSERT_NE(remove, nullptr);
        ASSERT_TRUE(remove->isEnabled()) << "Remove Resource is not enabled for the new resource";
        Click(remove, remove->rect().center());
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_EQ(names(kind.Top), read);
        EXPECT_FALSE(changed()) << Form->windowTitle().toStdString();

        treeKey(Qt::Key_Z);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_EQ(names(kind.Top), added) << "Ctrl+Z did not bring the new resource back";
        EXPECT_TRUE(changed());
        QTreeWidgetItem* current = tree->currentItem();
        ASSERT_NE(current, nullptr);
        auto* node = dynamic_cast<TCustomTreeNodeResourceItem*>(current);
        ASSERT_NE(node, nullptr) << current->text(0).toStdString();
        ASSERT_GT(node->Items()->Count(), 0);
        TCustomResourceItem* shown = node->Items()->Items(0);
        while (shown->Parent()) shown = shown->Parent();
        EXPECT_EQ(shown->ClassType(), kind.Top);

        treeKey(Qt::Key_Y);
        EXPECT_EQ(names(kind.Top), read) << "Ctrl+Y did not remove it again";
        EXPECT_FALSE(changed()) << Form->windowTitle().toStdString();
    }
}

// The last entry of an accelerator table deleted in its list (opened from the Properties pane), Ctrl+S, in
// a script and in a RES file: the table is written empty, as windres and llvm-rc build it from a script
// (a record of no bytes, which a program's LoadAccelerators refuses; llvm-cvtres takes it from the RES
// file), and Messages names it and says so. A save of the table with its entry says nothing of it.
TEST_F(ItemCommandsWindow, ATableWithoutEntriesIsSavedEmptyAndNamedInMessagesInterop)
{
    if (Windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const std::map<QString, QByteArray> files{{QStringLiteral("resource.h"), CommandsHeader},
                                              {QStringLiteral("shared.h"), SharedHeader},
                                              {QStringLiteral("app.rc"), CommandsScript}};
    const QString said = QStringLiteral("Accelerator %1 has no entries: it is written empty, and a program that loads it gets no accelerator table");
    const struct {
        const char* Name;
        bool Res;    // the project saved as a RES file and that file opened
        bool Delete; // the table's only entry deleted
        const char* Shown; // the table's name
    } cases[] = {{"script", false, true, "IDR_MAIN"}, {"RES file", true, true, "200"}, {"script, its entry kept", false, false, "IDR_MAIN"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString project = OpenProject(QStringLiteral("empty%1").arg(++n), files);
        QString file = QDir(project).filePath(QStringLiteral("app.rc"));
        if (c.Res) {
            file = QDir(project).filePath(QStringLiteral("app.res"));
            Module()->SaveToFile(file);
            Form->LoadFile(file);
            Settle();
            ASSERT_NE(Module(), nullptr);
        }
        auto* table = qobject_cast<TAcceleratorResourceItem*>(Item(RT_ACCELERATOR, 200));
        ASSERT_NE(table, nullptr);
        if (c.Delete) {
            ListButton(table, QStringLiteral("Accelerators"), 0, false);
            ASSERT_EQ(table->Accelerators()->Count(), 0);
        } else {
            // Another change, so that the save writes.
            AddFromMenu(TDialogResourceItem::ClassInfo());
        }
        Form->FlushMessages();
        const int from = Form->MessageList()->rowCount();
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(Form->Dirty());
        Form->FlushMessages();
        QStringList messages;
        for (int i = from; i < Form->MessageList()->rowCount(); ++i) messages << Form->MessageList()->Text(i);
        EXPECT_EQ(messages.filter(said.arg(QLatin1String(c.Shown))).size(), c.Delete ? 1 : 0) << messages.join('|').toStdString();
        EXPECT_EQ(messages.filter(QStringLiteral("has no entries")).size(), c.Delete ? 1 : 0) << messages.join('|').toStdString();

        // The saved table, as the peers read it back.
        std::map<QString, QByteArray> records;
        if (c.Res) {
            for (const TResRecord& record : ReadResRecords(ReadAll(file))) records[record.Key()] = record.Data;
            if (const QString cvtres = FindPeerTool(QStringLiteral("llvm-cvtres")); !cvtres.isEmpty()) {
                const TPeerToolResult converted = RunPeerTool(cvtres, {QStringLiteral("/machine:x64"),
                                                                       QStringLiteral("/out:") + Dir.filePath(QStringLiteral("empty.obj")), file});
                EXPECT_TRUE(converted.Ok()) << converted.Describe().toStdString();
            }
        } else {
            QString errors;
            records = Compiled(project, QStringLiteral("app.rc"), errors);
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
            if (const QString llvmRc = FindPeerTool(QStringLiteral("llvm-rc")); !llvmRc.isEmpty()) {
                const QString res = Dir.filePath(QStringLiteral("llvm.res"));
                const TPeerToolResult built =
                    RunPeerTool(llvmRc, ResourceCompilerArguments(TResourceCompiler::LlvmRc, QStringLiteral("app.rc"), res), 60000, project);
                EXPECT_TRUE(built.Ok()) << built.Describe().toStdString();
                std::map<QString, QByteArray> llvm;
                for (const TResRecord& record : ReadResRecords(ReadAll(res))) llvm[record.Key()] = record.Data;
                EXPECT_EQ(llvm.count(QStringLiteral("#9/#200/0409")), 1u);
                if (llvm.count(QStringLiteral("#9/#200/0409"))) EXPECT_EQ(llvm.at(QStringLiteral("#9/#200/0409")).size(), c.Delete ? 0 : 8);
            }
        }
        const QString key = QStringLiteral("#9/#200/0409");
        ASSERT_EQ(records.count(key), 1u) << key.toStdString();
        EXPECT_EQ(records.at(key).size(), c.Delete ? 0 : 8);
    }
}

} // namespace item_commands_window_test
