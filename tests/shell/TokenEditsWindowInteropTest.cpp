// Scripts written by others, edited in the real docked main window as a person edits them and saved with
// Ctrl+S: a string typed in the strings editor, a caption typed in the Properties pane, a control dragged
// in the designer or drawn from the palette, a menu entry's text, an accelerator's key typed in the pane
// or as a byte of the table's binary view, a version string and number typed in the version editor, a
// symbol's value on the Identifiers page. Each file beside the script is compared with the one read: only
// the edited text differs. windres compiles the saved script to what it made of the original but the
// edited resource, and the window reads the saved script back with nothing marked.
#include "ScriptGesturesTesting.h"
#include "BoxAnswerTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"

#include "bitmapeditor/koBitmapEditorAPI.h"
#include "bitmapeditor/koBitmapEditorView.h"
#include "bitmaptools/tools/koBitmapEditorToolCircle.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "bitmaptools/tools/koBitmapEditorToolSelect.h"
#include "designer/koDesignCollectionEditor.h"
#include "editors/koAtelierBitmap.h"
#include "editors/koAtelierBinary.h"
#include "editors/koAtelierMenu.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierSymbolsEditSymbol.h"
#include "editors/SymbolRowsModel.h"
#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemToolbar.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "shell/CategoryButtons.h"
#include "shell/koAtelierFrameButtons.h"
#include "shell/koAtelierFrameCommands.h"
#include "shell/koMessageList.h"
#include "model/NewElementValues.h"
#include "model/koResources.h"
#include "platform/Streams.h"
#include "model/koResourcesSymbols.h"
#include "platform/CodePages.h"
#include "views/HexDump.h"
#include "views/koResourceViewMenu.h"
#include "views/koResourceViewRCScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QMessageBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>
#include "TestPaths.h"

// Its own names: the test files of a folder compile together.
namespace token_edits_window_test {

namespace {

QByteArray ReadBytes(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(Bytes) == Bytes.size();
}

bool IsUtf16(const QByteArray& Bytes) { return Bytes.startsWith("\xFF\xFE"); }

QByteArray ToUtf16(const QString& Text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : Text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

QString FromUtf16(const QByteArray& Bytes)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData() + 2), (Bytes.size() - 2) / 2);
}

// A script in code page 1252 says so in its pragma (the other fixtures are ASCII or UTF-8).
bool IsCodePage1252(const QByteArray& Bytes) { return Bytes.contains("#pragma code_page(1252)"); }

// Text in the encoding of a file that holds Sample: UTF-16 after its mark, code page 1252 after its
// pragma, else UTF-8.
QByteArray Encoded(const QString& Text, const QByteArray& Sample)
{
    if (IsUtf16(Sample)) return ToUtf16(Text).mid(2);
    return IsCodePage1252(Sample) ? UnicodeToCodePage(Text, 1252) : Text.toUtf8();
}

// A file's text as a person reads it.
QString Decoded(const QByteArray& Bytes)
{
    if (IsUtf16(Bytes)) return FromUtf16(Bytes);
    return IsCodePage1252(Bytes) ? CodePageToUnicode(Bytes, 1252) : QString::fromUtf8(Bytes);
}

// Record data by type, name and language (TResRecord::Key).
using TRecords = std::map<QString, QByteArray>;

// What windres (or llvm-rc) makes of the script of Folder; a UTF-16 script, which windres does not read, is
// given to it as UTF-8 in a copy of the folder. Empty when the compiler is not installed.
TRecords Windres(const QString& Folder, const QString& Script, QString* Errors, TResourceCompiler Compiler = TResourceCompiler::Windres)
{
    QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(Compiler)));
    if (tool.isEmpty() && Compiler == TResourceCompiler::LlvmRc) tool = FindPeerTool(QStringLiteral("llvm-rc-14"));
    if (tool.isEmpty()) return {};
    QString folder = Folder;
    const QByteArray bytes = ReadBytes(QDir(Folder).filePath(Script));
    if (IsUtf16(bytes)) {
        folder = Folder + QStringLiteral("-utf8");
        QDir().mkpath(folder);
        for (const QString& name : QDir(Folder).entryList(QDir::Files))
            WriteBytes(QDir(folder).filePath(name), ReadBytes(QDir(Folder).filePath(name)));
        // The code page a UTF-16 script's pragma names has no say over its characters: UTF-8 is the copy's.
        static const QRegularExpression codePage(QStringLiteral("#pragma\\s+code_page\\s*\\(\\s*\\d+\\s*\\)"));
        WriteBytes(QDir(folder).filePath(Script),
                   "#pragma code_page(65001)\r\n" + FromUtf16(bytes).replace(codePage, QStringLiteral("#pragma code_page(65001)")).toUtf8());
    }
    const QString res = QDir(folder).filePath(QStringLiteral("out.res"));
    QFile::remove(res);
    const TPeerToolResult run =
        RunPeerTool(tool, ResourceCompilerArguments(Compiler, QDir(folder).filePath(Script), res), 60000, folder);
    if (Errors) *Errors = QString::fromLocal8Bit(run.Err);
    TRecords records;
    if (run.ExitCode != 0) return records;
    for (const TResRecord& record : ReadResRecords(ReadBytes(res))) records[record.Key()] = record.Data;
    QFile::remove(res);
    return records;
}

QString FixtureFolder(const char* Form)
{
    return QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/") + QLatin1String(Form);
}

// The text of a file that an edit replaces, and what the save writes there.
struct TChange {
    const char* File;
    const char* From; // UTF-8
    const char* To;
};

class TokenEditsWindow : public ScriptGesturesFixture {
public:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierStrings_Initialize();
        koAtelierVersion_Initialize();
        koAtelierMenu_Initialize();
        koAtelierSymbols_Initialize();
        koBitmapEditorAPI_Initialize();
        koBitmapEditorToolPen_Initialize();
        koBitmapEditorToolCircle_Initialize();
        koBitmapEditorToolSelect_Initialize();
        koAtelierBitmap_Initialize();
        koResourceViewRCScript_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koResourceViewRCScript_Finalize();
        koAtelierBitmap_Finalize();
        koBitmapEditorToolSelect_Finalize();
        koBitmapEditorToolCircle_Finalize();
        koBitmapEditorToolPen_Finalize();
        koAtelierSymbols_Finalize();
        koAtelierMenu_Finalize();
        koAtelierVersion_Finalize();
        koAtelierStrings_Finalize();
        ScriptGesturesFixture::TearDown();
    }

    // A copy of the form (its script in UTF-16 when asked) as read, and the copy the window opens, in a new
    // window.
    void Open(const char* FormName, bool Utf16)
    {
        CloseMainWindow(Form, Prompts);
        ++FProjects;
        ScriptName = QStringLiteral("app.rc");
        Original = Dir.filePath(QStringLiteral("original%1").arg(FProjects));
        Project = Dir.filePath(QStringLiteral("project%1").arg(FProjects));
        for (const QString& folder : {Original, Project}) {
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString from = FixtureFolder(FormName);
            for (const QString& name : QDir(from).entryList(QDir::Files)) {
                if (name == QLatin1String("README.md")) continue;
                QByteArray bytes = ReadBytes(QDir(from).filePath(name));
                if (Utf16 && name == QLatin1String("app.rc")) bytes = ToUtf16(Decoded(bytes));
                ASSERT_TRUE(WriteBytes(QDir(folder).filePath(name), bytes));
            }
        }
        Form = ShowMainWindow(Prompts);
        Form->LoadFile(Script());
        Settle();
        ASSERT_NE(Module(), nullptr);
        ASSERT_FALSE(Form->Dirty());
        // A statement the save would write whole is told in a question: answered yes, the files show it.
        Prompts->WarningAnswer = true;
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
    }
    QString Script() const { return QDir(Project).filePath(ScriptName); }
    // A form of scripts-as-read with its subfolders, as read and the copy the window opens, in a new window.
    void OpenProject(const char* FormName, const char* Script_ = "app.rc")
    {
        CloseMainWindow(Form, Prompts);
        ++FProjects;
        ScriptName = QLatin1String(Script_);
        Original = Dir.filePath(QStringLiteral("original%1").arg(FProjects));
        Project = Dir.filePath(QStringLiteral("project%1").arg(FProjects));
        for (const QString& folder : {Original, Project})
            for (const auto& [name, bytes] : FilesBelow(FixtureFolder(FormName))) {
                ASSERT_TRUE(QDir().mkpath(QFileInfo(QDir(folder).filePath(name)).absolutePath()));
                ASSERT_TRUE(WriteBytes(QDir(folder).filePath(name), bytes));
            }
        Form = ShowMainWindow(Prompts);
        Form->LoadFile(Script());
        Settle();
        ASSERT_NE(Module(), nullptr);
        ASSERT_FALSE(Form->Dirty());
        Prompts->WarningAnswer = true;
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
    }
    // The wizard's project with its subfolder, as read and the copy the window opens, in a new window.
    void OpenWizardProject(const char* Fixture = "save-as/wizard-project")
    {
        CloseMainWindow(Form, Prompts);
        ++FProjects;
        ScriptName = QStringLiteral("app.rc");
        Original = Dir.filePath(QStringLiteral("wizard-read%1").arg(FProjects));
        Project = Dir.filePath(QStringLiteral("wizard%1").arg(FProjects));
        for (const QString& folder : {Original, Project})
            for (const auto& [name, bytes] : FilesBelow(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/") + QLatin1String(Fixture))) {
                ASSERT_TRUE(QDir().mkpath(QFileInfo(QDir(folder).filePath(name)).absolutePath()));
                ASSERT_TRUE(WriteBytes(QDir(folder).filePath(name), bytes));
            }
        Form = ShowMainWindow(Prompts);
        Form->LoadFile(Script());
        Settle();
        ASSERT_NE(Module(), nullptr);
        Prompts->WarningAnswer = true;
    }
    // What windres makes of the wizard's project in Folder, given its subfolder's files under the names
    // it reads (a backslash is part of a file name to it here); empty when it is not installed.
    TRecords CompileWizardProject(const QString& Folder, QString* Errors, TResourceCompiler Compiler = TResourceCompiler::Windres,
                                  const QString& Script_ = QStringLiteral("app.rc"))
    {
        const QString view = Folder + QStringLiteral("-peer");
        QDir(view).removeRecursively();
        for (const auto& [name, bytes] : FilesBelow(Folder)) {
            QDir().mkpath(QFileInfo(QDir(view).filePath(name)).absolutePath());
            WriteBytes(QDir(view).filePath(name), bytes);
            if (name.contains(QLatin1Char('/')))
                for (const QString& separator : {QStringLiteral("\\"), QStringLiteral("\\\\")})
                    WriteBytes(QDir(view).filePath(QString(name).replace(QLatin1Char('/'), separator)), bytes);
        }
        return Windres(view, Script_, Errors, Compiler);
    }

    // The gestures.
    void TypeString(int Language, const QString& Old, const QString& Typed)
    {
        TCustomResourceItem* table = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (qobject_cast<TStringListResourceItem*>(item) && item->Language() == Language) table = item;
        auto* frame = OpenEditor<TFrameAtelierStrings>(table);
        ASSERT_NE(frame, nullptr);
        TStringsListView* list = frame->ListViewStrings;
        int row = -1;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 2).data().toString() == Old) row = r;
        ASSERT_GE(row, 0) << Old.toStdString();
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(list->viewport(), list->visualRect(list->model()->index(row, 2)).center()));
        Settle();
        ASSERT_NE(list->Editor(), nullptr);
        TypeOverAndEnter(Typed);
        EXPECT_EQ(list->Editor(), nullptr);
    }
    void TypeCaption(uint16_t Dialog_, const QString& Typed)
    {
        OpenDialog(Dialog_);
        ClickDialog();
        PaneText(QStringLiteral("Caption"), Typed);
        EXPECT_EQ(Editor->DialogItem()->Caption(), Typed);
    }
    // The control at Index dragged by Dx, Dy dialog units; Left, Top: where it then is.
    void DragControl(uint16_t Dialog_, int Index, int Dx, int Dy, int Left, int Top)
    {
        DragControlBy(Dialog_, Index, Dx, Dy);
        if (HasFatalFailure()) return;
        TDialogResourceItemControl* control = Editor->DialogItem()->Items()->Items(Index);
        EXPECT_EQ(control->Left(), Left);
        EXPECT_EQ(control->Top(), Top);
    }
    // The control at Index clicked in the designer and Typed typed as its ID in the pane.
    void TypeControlID(uint16_t Dialog_, int Index, const QString& Typed)
    {
        OpenDialog(Dialog_);
        if (HasFatalFailure()) return;
        Click(Designed(Editor->DialogItem()->Items()->Items(Index)), QPoint(4, 4));
        PaneText(QStringLiteral("ID"), Typed);
    }
    // A check box drawn from the palette at X, Y dialog units.
    void DrawCheckBox(uint16_t Dialog_, int X, int Y)
    {
        OpenDialog(Dialog_);
        const int before = Editor->DialogItem()->Items()->Count();
        DrawCheckBoxAt(X, Y);
        if (HasFatalFailure()) return;
        ASSERT_EQ(Editor->DialogItem()->Items()->Count(), before + 1);
    }
    // A push button of the palette drawn at X, Y dialog units.
    void DrawButton(uint16_t Dialog_, int X, int Y)
    {
        OpenDialog(Dialog_);
        const int before = Editor->DialogItem()->Items()->Count();
        DrawPaletteControlAt(X, Y, 2);
        if (HasFatalFailure()) return;
        ASSERT_EQ(Editor->DialogItem()->Items()->Count(), before + 1);
    }
    // The control at Index clicked, then Ctrl+C and Ctrl+V: a copy of it in the dialog.
    void CopyPasteControl(uint16_t Dialog_, int Index)
    {
        OpenDialog(Dialog_);
        if (HasFatalFailure()) return;
        const int before = Editor->DialogItem()->Items()->Count();
        Click(Designed(Editor->DialogItem()->Items()->Items(Index)), QPoint(4, 4));
        Key(Qt::Key_C, Qt::ControlModifier);
        Key(Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(Editor->DialogItem()->Items()->Count(), before + 1);
    }
    // The toolbar's entry at Index chosen in its list, opened from the pane, and its command typed in the pane.
    void TypeToolbarCommand(uint16_t Toolbar, int Index, const QString& Typed)
    {
        ChooseEntry(Item(RT_TOOLBAR, Toolbar), QStringLiteral("Items"), Index);
        if (HasFatalFailure()) return;
        PaneText(QStringLiteral("Command"), Typed);
    }
    // Add in the toolbar's list opened from the pane (a new last button), or the entry at Index chosen there
    // and Delete.
    void ToolbarListButton(uint16_t Toolbar, int Index, bool Add) { ListButton(Item(RT_TOOLBAR, Toolbar), QStringLiteral("Items"), Index, Add); }
    // The entry at Path ("0/3") clicked in the menu editor and its caption typed in the pane.
    void TypeMenuText(uint16_t Menu, const char* Path, const QString& Typed)
    {
        ASSERT_NE(ClickMenuEntry(Menu, Path), nullptr);
        PaneText(QStringLiteral("Caption"), Typed);
    }
    // The pop-up at Path clicked in the menu editor and given its first entry with Ctrl+Down.
    void AddFirstMenuEntry(uint16_t Menu, const char* Path)
    {
        ASSERT_NE(ClickMenuEntry(Menu, Path), nullptr);
        Key(Qt::Key_Down, Qt::ControlModifier);
    }
    // The pop-up at Path clicked in the menu editor, where its menu opens even without entries, then Insert.
    void InsertInOpenPopup(uint16_t Menu, const char* Path)
    {
        TMenuResourceItemView* view = ClickMenuEntry(Menu, Path);
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(view->ActionMainMenuBar->Popups().empty()) << "the pop-up opens no menu";
        Key(Qt::Key_Insert);
    }
    // The pop-up at Path clicked in the menu editor, where its menu opens even without entries; Add item
    // from the context menu of a right click inside that menu.
    void AddMenuEntryInItsMenu(uint16_t Menu, const char* Path)
    {
        TMenuResourceItemView* view = ClickMenuEntry(Menu, Path);
        ASSERT_NE(view, nullptr);
        const std::vector<TXPStylePopupMenuEx*>& shown = view->ActionMainMenuBar->Popups();
        ASSERT_FALSE(shown.empty()) << "the pop-up opens no menu";
        QWidget* opened = shown.back();
        ASSERT_TRUE(opened->isVisible());
        ASSERT_GE(opened->height(), opened->fontMetrics().height()) << "the menu has no room to click in";
        const QPoint inside = opened->rect().center();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, inside, opened->mapToGlobal(inside));
        QApplication::sendEvent(opened, &rightClick);
        Settle();
        QMenu* context = view->PopupActionBar1;
        ASSERT_TRUE(context->isVisible());
        QTest::mouseClick(context, Qt::LeftButton, {}, context->actionGeometry(view->ActionMenuInsertItem).center());
        Settle();
    }
    // The accelerators opened in their collection editor from the pane, the entry at Index chosen there,
    // and its shortcut typed in the pane.
    void TypeAcceleratorShortcut(uint16_t Table, int Index, const QString& Typed)
    {
        ChooseAccelerator(Table, Index);
        if (HasFatalFailure()) return;
        PaneText(QStringLiteral("Shortcut"), Typed);
    }
    // Add in the accelerators' collection editor, opened from the pane, and the new entry's shortcut typed
    // in the pane.
    void AddAcceleratorShortcut(uint16_t Table, const QString& Typed)
    {
        TRunTimeCollectionEditor* collection = nullptr;
        OpenAccelerators(Table, collection);
        if (HasFatalFailure()) return;
        QWidget* add = collection->ToolbarButtons->widgetForAction(collection->ActionAddItem);
        ASSERT_NE(add, nullptr);
        // The collection editor is a window of its own.
        QTest::mouseClick(add, Qt::LeftButton);
        Settle();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        PaneText(QStringLiteral("Shortcut"), Typed);
    }
    // The entry at Path clicked on the menu editor's bar, then Shift+Insert: a new entry after it.
    void InsertMenuEntryAfter(uint16_t Menu, const char* Path)
    {
        ASSERT_NE(ClickMenuEntry(Menu, Path), nullptr);
        Key(Qt::Key_Insert, Qt::ShiftModifier);
    }
    // The same, then Ctrl+Right on the new entry: its first entry makes it a pop-up.
    void InsertMenuPopupAfter(uint16_t Menu, const char* Path)
    {
        InsertMenuEntryAfter(Menu, Path);
        if (HasFatalFailure()) return;
        Key(Qt::Key_Right, Qt::ControlModifier);
    }
    // The pop-up at Path clicked on the bar (the pane shows it), its Items row's button in the pane, and
    // Add in the collection editor that opens: a new last entry of the pop-up.
    void AddMenuEntryInList(uint16_t Menu, const char* Path)
    {
        TMenuResourceItemView* view = ClickMenuEntry(Menu, Path);
        ASSERT_NE(view, nullptr);
        TActionClientItemEx* client = view->Controller()->Selected();
        ASSERT_NE(client, nullptr);
        TResourceMenuItem* popup = client->Item();
        ASSERT_EQ(Pane()->Instance(), popup) << "the pane does not show the pop-up clicked";
        ClickRow(QStringLiteral("Items"));
        QWidget* button = Pane()->Editor()->Button();
        ASSERT_NE(button, nullptr);
        Click(button, button->rect().center());
        TRunTimeCollectionEditor* list = TRunTimeCollectionEditor::Find(popup, QStringLiteral("Items"));
        ASSERT_NE(list, nullptr);
        QWidget* add = list->ToolbarButtons->widgetForAction(list->ActionAddItem);
        ASSERT_NE(add, nullptr);
        // The collection editor is a window of its own.
        QTest::mouseClick(add, Qt::LeftButton);
        Settle();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        list->close();
        Settle();
    }
    // Hex digits typed over the byte at Offset of the table in its binary view, after a click on it.
    void TypeAcceleratorByte(uint16_t Table, int Offset, const QString& Digits)
    {
        THexDump* dump = ClickByte(Item(RT_ACCELERATOR, Table), Offset);
        ASSERT_NE(dump, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), dump);
        TypeText(Digits);
    }
    // The same over a byte of any resource's data.
    void TypeByte(uint16_t Type, uint16_t Name, int Offset, const QString& Digits)
    {
        THexDump* dump = ClickByte(Item(Type, Name), Offset);
        ASSERT_NE(dump, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), dump);
        TypeText(Digits);
    }
    // The first resource of the type (an icon's or a cursor's image) in its picture editor, the tool of
    // that name chosen and dragged with the left button from one pixel to another.
    using ScriptGesturesFixture::DrawOnPicture;
    void DrawOnPicture(uint16_t Type, const char* Tool, QPoint From, QPoint To)
    {
        TCustomResourceItem* picture = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (!picture && item->ResourceType() == TResourceIdent::FromOrdinal(Type)) picture = item;
        DrawOnPicture(picture, Tool, From, To);
    }
    TFrameAtelierVersion* OpenVersion()
    {
        return OpenEditor<TFrameAtelierVersion>(Item(RT_VERSION, 1));
    }
    void TypeVersionCell(TValueListEditor* Grid, const QString& Key, const QString& Typed)
    {
        const int row = Grid->FindRow(Key);
        ASSERT_GE(row, 0) << Key.toStdString();
        Click(Grid->viewport(), Grid->visualRect(Grid->model()->index(row, 1)).center());
        // On the current cell the edit opens once no second click can follow, as a person waits.
        for (int i = 0; i < 200 && !Grid->indexWidget(Grid->currentIndex()); ++i) QTest::qWait(5);
        ASSERT_NE(Grid->indexWidget(Grid->currentIndex()), nullptr);
        TypeOverAndEnter(Typed);
    }
    void TypeVersionString(const QString& Key, const QString& Typed)
    {
        TFrameAtelierVersion* version = OpenVersion();
        ASSERT_NE(version, nullptr);
        TypeVersionCell(version->ValueListEditorStrings, Key, Typed);
    }
    void TypeFileVersion(const QString& Typed)
    {
        TFrameAtelierVersion* version = OpenVersion();
        ASSERT_NE(version, nullptr);
        TypeVersionCell(version->ValueListEditorFileInfo, QStringLiteral("File Version"), Typed);
    }
    // Ctrl+Z in the editor named (symbols, version, strings: the English table, else the dialog editor
    // shown), the focus put there first with a click that opens no cell.
    void UndoIn(const char* Editor)
    {
        if (QLatin1String(Editor) == QLatin1String("symbols")) {
            auto* symbols = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
            ASSERT_NE(symbols, nullptr);
            symbols->ListViewSymbols->setFocus();
            Settle();
        } else if (QLatin1String(Editor) == QLatin1String("version")) {
            TFrameAtelierVersion* frame = OpenVersion();
            ASSERT_NE(frame, nullptr);
            // A click on a flag's name (not its box).
            QTreeWidget* flags = frame->ListViewFlags;
            Click(flags->viewport(), flags->visualItemRect(flags->topLevelItem(0)).center());
        } else if (QLatin1String(Editor) == QLatin1String("strings")) {
            TCustomResourceItem* table = nullptr;
            for (TCustomResourceItem* item : *Module()->Items())
                if (qobject_cast<TStringListResourceItem*>(item) && item->Language() == 0x0409) table = item;
            auto* strings = OpenEditor<TFrameAtelierStrings>(table);
            ASSERT_NE(strings, nullptr);
            // Below the rows.
            Click(strings->ListViewStrings->viewport(), QPoint(8, strings->ListViewStrings->viewport()->height() - 4));
        } else {
            ClickDialog();
        }
        Key(Qt::Key_Z, Qt::ControlModifier);
    }
    // The project's files as saved, without the backups a save keeps.
    std::map<QString, QByteArray> ProjectFiles() const
    {
        std::map<QString, QByteArray> files = FilesBelow(Project);
        std::erase_if(files, [](const auto& File) { return File.first.endsWith(QLatin1String(".backup")); });
        return files;
    }
    // The modal window of that class once it comes up (null after two seconds without one).
    template <class T>
    static T* WaitForModal()
    {
        T* modal = nullptr;
        for (int i = 0; i < 400 && !modal; ++i) {
            modal = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!modal) QTest::qWait(5);
        }
        return modal;
    }
    // A double-click on the symbol's row of the Identifiers page; its value typed in the dialog that
    // comes up, then Enter.
    // Refused: the page's box naming why (its text in Refusal) answered Cancel, and the value stays.
    void TypeSymbolValue(const QString& Name, const QString& Value, QString* Refusal = nullptr)
    {
        auto* frame = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
        ASSERT_NE(frame, nullptr);
        frame->PageControl->setCurrentIndex(0);
        Settle();
        TResourceSymbol* symbol = Module()->Symbols()->Find(Name);
        ASSERT_NE(symbol, nullptr);
        const QString read = symbol->LiteralValue();
        const QModelIndex row = frame->FindSymbolRow(symbol);
        ASSERT_TRUE(row.isValid());
        frame->ListViewSymbols->scrollTo(row);
        if (Refusal)
            frame->OnMessageBox = [Refusal](const QString&, const QString& Text, QMessageBox::Icon, QMessageBox::StandardButtons,
                                            QMessageBox::StandardButton) {
                *Refusal = Text;
                return QMessageBox::Cancel;
            };
        bool answered = false;
        QTimer::singleShot(0, qApp, [&] {
            auto* dialog = WaitForModal<TFormAtelierSymbolsEditSymbol>();
            if (!dialog) return;
            // As a person finds it: the dialog active, the focus in the value.
            for (int i = 0; i < 400 && QApplication::activeWindow() != dialog; ++i) QTest::qWait(5);
            answered = QApplication::focusWidget() == dialog->EditValue;
            QTest::keyClick(dialog->EditValue, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dialog->EditValue, Value);
            QTest::keyClick(dialog->EditValue, Qt::Key_Return);
            if (dialog->isVisible()) {
                answered = false;
                dialog->reject();
            }
        });
        QTreeView* list = frame->ListViewSymbols;
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(list->viewport(), list->visualRect(row).center()));
        Settle();
        frame->OnMessageBox = nullptr;
        EXPECT_TRUE(answered) << "no dialog with the focus in its value came up, or Enter left it open";
        EXPECT_EQ(symbol->LiteralValue(), Refusal && !Refusal->isEmpty() ? read : Value);
    }

    // The symbol's row clicked on the Identifiers page, then Rename; the new name typed in the dialog that
    // comes up, then Enter.
    void RenameSymbol(const QString& Name, const QString& NewName)
    {
        auto* frame = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
        ASSERT_NE(frame, nullptr);
        frame->PageControl->setCurrentIndex(0);
        Settle();
        TResourceSymbol* symbol = Module()->Symbols()->Find(Name);
        ASSERT_NE(symbol, nullptr);
        const QModelIndex row = frame->FindSymbolRow(symbol);
        ASSERT_TRUE(row.isValid());
        QTreeView* list = frame->ListViewSymbols;
        list->scrollTo(row);
        Click(list->viewport(), list->visualRect(row).center());
        auto* button = frame->findChild<QAbstractButton*>(QStringLiteral("ButtonRename"));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        bool answered = false;
        QTimer::singleShot(0, qApp, [&] {
            auto* dialog = WaitForModal<TFormAtelierSymbolsEditSymbol>();
            if (!dialog) return;
            for (int i = 0; i < 400 && QApplication::activeWindow() != dialog; ++i) QTest::qWait(5);
            answered = QApplication::focusWidget() == dialog->EditName;
            QTest::keyClick(dialog->EditName, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dialog->EditName, NewName);
            QTest::keyClick(dialog->EditName, Qt::Key_Return);
            if (dialog->isVisible()) {
                answered = false;
                dialog->reject();
            }
        });
        Click(button, button->rect().center());
        Settle();
        EXPECT_TRUE(answered) << "no dialog with the focus in the name came up, or Enter left it open";
        EXPECT_EQ(symbol->Symbol(), NewName);
    }

    // The text of the preview pane's RC script view, chosen first from its View as menu when Choose.
    QString PreviewedScript(bool Choose = true)
    {
        TFrameAtelier* frame = Form->FrameAtelier();
        if (Choose) {
            frame->PopupPreview();
            QAction* script = nullptr;
            for (QAction* action : frame->PopupActionBarPreview()->actions())
                if (action->text() == QLatin1String("View as RC script")) script = action;
            EXPECT_NE(script, nullptr) << "the preview offers no RC script";
            if (!script) return {};
            script->trigger();
            Settle();
        }
        auto* view = frame->PanelPreview()->findChild<TRcScriptResourceItemView*>();
        EXPECT_NE(view, nullptr);
        if (!view) return {};
        EXPECT_TRUE(view->EditText->isVisible());
        for (int turn = 0; view->PiecesPending() && turn < 10000; ++turn) QCoreApplication::processEvents();
        return view->EditText->toPlainText().trimmed();
    }
    // Every file of the project against the one read: only Changes differ, and the picture drawn in; a
    // backup holds the file read.
    void CheckFiles(const std::vector<TChange>& Changes, const char* Picture = nullptr)
    {
        const QStringList read = QDir(Original).entryList(QDir::Files);
        for (const QString& name : QDir(Project).entryList(QDir::Files)) {
            const QByteArray after = ReadBytes(QDir(Project).filePath(name));
            if (!read.contains(name)) {
                // A backup of a file the save replaced: app.rc.backup, resource.h.backup.
                ASSERT_TRUE(name.endsWith(QLatin1String(".backup"))) << name.toStdString();
                QString of = name.chopped(7);
                if (!read.contains(of))
                    for (const QString& r : read)
                        if (QFileInfo(r).completeBaseName() == of) of = r;
                EXPECT_EQ(after, ReadBytes(QDir(Original).filePath(of))) << name.toStdString();
                continue;
            }
            QByteArray expected = ReadBytes(QDir(Original).filePath(name));
            const QByteArray before = expected;
            if (Picture && name == QLatin1String(Picture)) {
                EXPECT_NE(after, before) << name.toStdString() << " was not written";
                continue;
            }
            for (const TChange& change : Changes) {
                if (name != QLatin1String(change.File)) continue;
                const QByteArray from = Encoded(QString::fromUtf8(change.From), before), to = Encoded(QString::fromUtf8(change.To), before);
                ASSERT_EQ(expected.count(from), 1) << name.toStdString() << ": the table's text is not once in the file: " << change.From;
                expected.replace(from, to);
            }
            const QString shown = Decoded(after);
            EXPECT_EQ(IsUtf16(after), IsUtf16(before)) << name.toStdString() << ": the encoding changed";
            if (expected == before) {
                EXPECT_TRUE(after == before) << name.toStdString() << " changed:\n" << shown.toStdString();
            } else {
                EXPECT_TRUE(after == expected) << name.toStdString() << ": not only the edited text changed:\n" << shown.toStdString();
            }
        }
    }
    // The picture as ImageMagick reads it, saved and read: the same size, and the pixels read but for Black,
    // black and opaque (none listed: some pixel differs).
    void CheckPicture(const char* Picture, const std::vector<QPoint>& Black)
    {
        const QString convert = FindPeerTool(QStringLiteral("convert"));
        if (convert.isEmpty()) return;
        const auto pixels = [&](const QString& Folder, QSize& Size) {
            const QString file = QDir(Folder).filePath(QLatin1String(Picture));
            const TPeerToolResult size = RunPeerTool(convert, {file, QStringLiteral("-format"), QStringLiteral("%w %h"), QStringLiteral("info:")});
            EXPECT_TRUE(size.Ok()) << size.Describe().toStdString();
            const QList<QByteArray> wh = size.Out.trimmed().split(' ');
            if (wh.size() == 2) Size = QSize(wh[0].toInt(), wh[1].toInt());
            const TPeerToolResult run = RunPeerTool(convert, {file, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")});
            EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
            return run.Out;
        };
        QSize readSize, savedSize;
        QByteArray expected = pixels(Original, readSize);
        const QByteArray saved = pixels(Project, savedSize);
        EXPECT_EQ(savedSize, readSize);
        ASSERT_EQ(expected.size(), readSize.width() * readSize.height() * 4);
        if (Black.empty()) {
            EXPECT_NE(saved, expected) << Picture << " reads as it was read";
            return;
        }
        for (const QPoint& p : Black) expected.replace((p.y() * readSize.width() + p.x()) * 4, 4, QByteArray("\0\0\0\xff", 4));
        EXPECT_EQ(saved.toHex().toStdString(), expected.toHex().toStdString()) << Picture;
    }
    // windres (or llvm-rc) makes of the saved script what it made of the one read, but the record of
    // EditedKey (none: every record as read).
    void CheckCompiled(const char* EditedKey, TResourceCompiler Compiler = TResourceCompiler::Windres)
    {
        if (!EditedKey) EditedKey = "";
        QString errors;
        const TRecords before = Windres(Original, QStringLiteral("app.rc"), &errors, Compiler);
        if (before.empty() && errors.isEmpty()) return; // the compiler is not installed
        ASSERT_FALSE(before.empty()) << "the script read does not compile: " << errors.toStdString();
        const TRecords after = Windres(Project, QStringLiteral("app.rc"), &errors, Compiler);
        ASSERT_FALSE(after.empty()) << "windres: " << errors.toStdString();
        std::vector<QString> keys, afterKeys;
        for (const auto& [key, data] : before) keys.push_back(key);
        for (const auto& [key, data] : after) afterKeys.push_back(key);
        EXPECT_EQ(afterKeys, keys);
        for (const auto& [key, data] : before) {
            const auto found = after.find(key);
            if (found == after.end()) continue;
            if (key == QLatin1String(EditedKey)) {
                EXPECT_NE(found->second, data) << key.toStdString() << " is as read";
            } else {
                EXPECT_EQ(found->second.toHex().toStdString(), data.toHex().toStdString()) << key.toStdString();
            }
        }
        if (*EditedKey) EXPECT_NE(before.find(QString::fromLatin1(EditedKey)), before.end()) << EditedKey;
    }
    // Read again, nothing is marked.
    void CheckReopened()
    {
        Form->LoadFile(Script());
        Settle();
        ASSERT_NE(Module(), nullptr);
        EXPECT_FALSE(Form->Dirty());
        EXPECT_FALSE(Form->windowTitle().contains(QStringLiteral("Changed"))) << Form->windowTitle().toStdString();
        EXPECT_FALSE(Module()->Modified());
        for (TCustomResourceItem* item : *Module()->Items()) EXPECT_FALSE(item->Modified()) << item->FriendlyName().toStdString();
    }
    void Save()
    {
        Prompts->Asked.clear();
        Prompts->Errors.clear();
        ASSERT_TRUE(Form->Dirty()) << "the gesture changed nothing";
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        // A statement the writers keep as read is saved without a question.
        EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(Form->Dirty());
    }

    QString Original, Project;
    QString ScriptName = QStringLiteral("app.rc");

private:
    int FProjects = 0;
};

const uint16_t English = 0x0409, German = 0x0407;

struct TRow {
    const char* Form;
    bool Utf16;
    const char* Edit;
    std::function<void(TokenEditsWindow&)> Gesture;
    std::vector<TChange> Changes;
    const char* Key; // the compiled record the edit changes; null for none (a symbol renamed)
    const char* Fault = nullptr; // a known fault of the save (form, edit, what the files show): skipped
    // The question the edit asks first (a #define that gives other values too), answered No (only this
    // value, at its statement; the definition's road has tests of its own): empty, none.
    const char* Asks = "";
    // A picture beside the script that the edit draws in (null for none): ImageMagick reads it as read but
    // for the pixels Black, which the pencil made black (none listed: some pixel differs).
    const char* Picture = nullptr;
    std::vector<QPoint> Black = {};
    // The record llvm-rc gives the edit, for the forms it reads (it numbers images its own way); null: not
    // compiled with it.
    const char* LlvmRcKey = nullptr;
};

void PrintTo(const TRow& Row, std::ostream* Out) { *Out << Row.Form << (Row.Utf16 ? " (UTF-16)" : "") << ": " << Row.Edit; }


std::vector<TRow> Rows()
{
    const auto string = [](int Language, const char* Old, const char* Typed) {
        return [=](TokenEditsWindow& t) { t.TypeString(Language, QString::fromUtf8(Old), QString::fromUtf8(Typed)); };
    };
    const auto caption = [](uint16_t Dialog, const char* Typed) {
        return [=](TokenEditsWindow& t) { t.TypeCaption(Dialog, QString::fromUtf8(Typed)); };
    };
    const auto drag = [](uint16_t Dialog, int Index, int Dx, int Dy, int Left, int Top) {
        return [=](TokenEditsWindow& t) { t.DragControl(Dialog, Index, Dx, Dy, Left, Top); };
    };
    const auto draw = [](uint16_t Dialog, int X, int Y) { return [=](TokenEditsWindow& t) { t.DrawCheckBox(Dialog, X, Y); }; };
    const auto button = [](uint16_t Dialog, int X, int Y) { return [=](TokenEditsWindow& t) { t.DrawButton(Dialog, X, Y); }; };
    const auto paste = [](uint16_t Dialog, int Index) { return [=](TokenEditsWindow& t) { t.CopyPasteControl(Dialog, Index); }; };
    const auto toolbarCommand = [](uint16_t Toolbar, int Index, const char* Typed) {
        return [=](TokenEditsWindow& t) { t.TypeToolbarCommand(Toolbar, Index, QString::fromLatin1(Typed)); };
    };
    const auto toolbarList = [](uint16_t Toolbar, int Index, bool Add) {
        return [=](TokenEditsWindow& t) { t.ToolbarListButton(Toolbar, Index, Add); };
    };
    const auto menuText = [](uint16_t Menu, const char* Path, const char* Typed) {
        return [=](TokenEditsWindow& t) { t.TypeMenuText(Menu, Path, QString::fromUtf8(Typed)); };
    };
    const auto shortcut = [](uint16_t Table, int Index, const char* Typed) {
        return [=](TokenEditsWindow& t) { t.TypeAcceleratorShortcut(Table, Index, QString::fromLatin1(Typed)); };
    };
    const auto byte = [](uint16_t Table, int Offset, const char* Digits) {
        return [=](TokenEditsWindow& t) { t.TypeAcceleratorByte(Table, Offset, QString::fromLatin1(Digits)); };
    };
    const auto bytes = [](uint16_t Type, uint16_t Name, int Offset, const char* Digits) {
        return [=](TokenEditsWindow& t) { t.TypeByte(Type, Name, Offset, QString::fromLatin1(Digits)); };
    };
    const auto versionString = [](const char* Key, const char* Typed) {
        return [=](TokenEditsWindow& t) { t.TypeVersionString(QString::fromLatin1(Key), QString::fromUtf8(Typed)); };
    };
    const auto fileVersion = [](const char* Typed) { return [=](TokenEditsWindow& t) { t.TypeFileVersion(QString::fromLatin1(Typed)); }; };
    const auto productVersion = [](const char* Typed) {
        return [=](TokenEditsWindow& t) {
            TFrameAtelierVersion* version = t.OpenVersion();
            ASSERT_NE(version, nullptr);
            t.TypeVersionCell(version->ValueListEditorFileInfo, QStringLiteral("Product Version"), QString::fromLatin1(Typed));
        };
    };
    const auto flag = [](const char* Caption) {
        return [=](TokenEditsWindow& t) { EXPECT_EQ(t.ToggleFlag(QString::fromLatin1(Caption)), QStringLiteral("ticked")); };
    };
    const auto symbolValue = [](const char* Name, const char* Value) {
        return [=](TokenEditsWindow& t) { t.TypeSymbolValue(QString::fromLatin1(Name), QString::fromLatin1(Value)); };
    };
    const auto rename = [](const char* Name, const char* NewName) {
        return [=](TokenEditsWindow& t) { t.RenameSymbol(QString::fromLatin1(Name), QString::fromLatin1(NewName)); };
    };
    const auto pencil = [](uint16_t Type, QPoint From, QPoint To) {
        return [=](TokenEditsWindow& t) { t.DrawOnPicture(Type, "pen", From, To); };
    };
    // A rectangle selected, then an ellipse dragged over it.
    const auto ellipseInSelection = [](uint16_t Type) {
        return [=](TokenEditsWindow& t) {
            t.DrawOnPicture(Type, "sel.rect", {1, 1}, {6, 6});
            if (!::testing::Test::HasFatalFailure()) t.DrawOnPicture(Type, "circle", {0, 0}, {7, 7});
        };
    };
    const auto row = [](int Y, int From, int To) {
        std::vector<QPoint> points;
        for (int x = From; x <= To; ++x) points.emplace_back(x, Y);
        return points;
    };

    return {
        // An IDE wizard's script: comments beside the values, #if blocks, a header of symbols.
        {"wizard", false, "string", string(English, "Bye", "Goodbye"), {{"app.rc", "\"Bye\"", "\"Goodbye\""}}, "#6/#1/0409"},
        {"wizard", false, "German string", string(German, "Hallo", "Guten Tag"), {{"app.rc", "\"Hallo\"", "\"Guten Tag\""}}, "#6/#1/0407"},
        {"wizard", false, "caption", caption(101, "Main Window"), {{"app.rc", "\"Main\"", "\"Main Window\""}}, "#5/#101/0409"},
        {"wizard", false, "control moved", drag(101, 0, 4, 0, 11, 7), {{"app.rc", "WS_GROUP,7,7,", "WS_GROUP,11,7,"}}, "#5/#101/0409"},
        // Where the project names its controls in its header, a new one is named there too.
        {"wizard", false, "control added", draw(101, 70, 30),
         {{"app.rc", "IDOK,140,80,50,14\n", "IDOK,140,80,50,14\n    AUTOCHECKBOX    \"Check\",IDC_CHECKBOX,70,30,39,10\n"},
          {"resource.h", "40001\n", "40001\n#define IDC_CHECKBOX                    1005\n"}},
         "#5/#101/0409"},
        // New lines take their neighbours' form: the keyword padded to their column, no blank after a comma,
        // nothing the statement gives by itself; a CONTROL line's class as the dialog spells it.
        {"wizard", false, "push button added", button(101, 70, 30),
         {{"app.rc", "IDOK,140,80,50,14\n", "IDOK,140,80,50,14\n    PUSHBUTTON      \"Button\",IDC_BUTTON,70,30,50,14,BS_CENTER | BS_VCENTER\n"},
          {"resource.h", "40001\n", "40001\n#define IDC_BUTTON                      1005\n"}},
         "#5/#101/0409", nullptr, "", nullptr, {}, "#5/#101/0409"},
        {"wizard", false, "CONTROL line pasted", paste(101, 0),
         {{"app.rc", "IDOK,140,80,50,14\n", "IDOK,140,80,50,14\n    CONTROL         \"&Admin\",1005,\"Button\",BS_AUTORADIOBUTTON | WS_GROUP,15,15,50,10\n"}},
         "#5/#101/0409", nullptr, "", nullptr, {}, "#5/#101/0409"},
        {"toolbar", false, "push button added", button(100, 7, 41),
         {{"app.rc", "IDOK,113,41,50,14,WS_GROUP\r\n",
           "IDOK,113,41,50,14,WS_GROUP\r\n    PUSHBUTTON      \"Button\",IDC_BUTTON,7,41,50,14,BS_CENTER | BS_VCENTER\r\n"},
          {"resource.h", "0xE140\n", "0xE140\n#define IDC_BUTTON                      1000\n"}},
         "#5/#100/0409"},
        {"toolbar", false, "control pasted", paste(100, 0),
         {{"app.rc", "IDOK,113,41,50,14,WS_GROUP\r\n",
           // The copy's WS_GROUP named: windres gives a text line with a style none of its statement's bits.
           "IDOK,113,41,50,14,WS_GROUP\r\n    LTEXT           \"Demo, Version 1.0\",IDC_STATIC,50,22,114,8,SS_NOPREFIX | WS_GROUP\r\n"}},
         "#5/#100/0409"},
        {"dialog-discardable", false, "control pasted", paste(101, 1),
         {{"app.rc", "ES_AUTOHSCROLL\r\n", "ES_AUTOHSCROLL\r\n    EDITTEXT        1002,56,28,130,12,ES_PASSWORD | ES_AUTOHSCROLL\r\n"}},
         "#5/#101/0409", nullptr, "", nullptr, {}, "#5/#101/0409"},
        // A hand-written dialog with a blank after each comma and no column.
        {"utf8-pragma", false, "push button added", button(1, 40, 20),
         {{"app.rc", "16, 14\r\n", "16, 14\r\n    PUSHBUTTON \"Button\", 1000, 40, 20, 50, 14, BS_CENTER | BS_VCENTER\r\n"}},
         "#5/#1/0409", nullptr, "", nullptr, {}, "#5/#1/0409"},
        // A toolbar: its changed entry alone, a new or removed entry's line alone, in its neighbours' columns;
        // a new button's #define in its neighbours' column and base.
        {"toolbar", false, "toolbar command", toolbarCommand(128, 2, "ID_FILE_PRINT"),
         {{"app.rc", "BUTTON      ID_FILE_SAVE", "BUTTON      ID_FILE_PRINT"}}, "#241/#128/0409"},
        {"toolbar", false, "toolbar button added", toolbarList(128, -1, true),
         {{"app.rc", "    BUTTON      ID_APP_ABOUT\r\n", "    BUTTON      ID_APP_ABOUT\r\n    BUTTON      ID_BUTTON57665\r\n"},
          {"resource.h", "0xE140\n", "0xE140\n#define ID_BUTTON57665                  0xE141\n"}},
         "#241/#128/0409"},
        {"toolbar", false, "toolbar separator removed", toolbarList(128, 3, false),
         {{"app.rc", "ID_FILE_SAVE\r\n    SEPARATOR\r\n", "ID_FILE_SAVE\r\n"}}, "#241/#128/0409"},
        {"toolbar", true, "toolbar command", toolbarCommand(128, 0, "ID_EDIT_UNDO"),
         {{"app.rc", "BUTTON      ID_FILE_NEW", "BUTTON      ID_EDIT_UNDO"}}, "#241/#128/0409"},
        {"wizard", false, "menu text", menuText(102, "0/0", "&Quit"), {{"app.rc", "\"E&xit\"", "\"&Quit\""}}, "#4/#102/0409"},
        {"wizard", false, "version string", versionString("FileDescription", "Demo Application"),
         {{"app.rc", "\"Demo App\"", "\"Demo Application\""}}, "#16/#1/0409"},
        {"wizard", false, "version number", fileVersion("1.0.0.2"), {{"app.rc", "FILEVERSION 1,0,0,1", "FILEVERSION 1,0,0,2"}},
         "#16/#1/0409"},
        {"wizard", false, "symbol value", symbolValue("IDC_SCROLL", "1013"),
         {{"resource.h", "IDC_SCROLL                      1003", "IDC_SCROLL                      1013"}}, "#5/#101/0409"},
        // A symbol renamed: its uses take the new name in place, the columns after it kept, and its #define too.
        {"wizard", false, "symbol renamed", rename("IDC_SCROLL", "IDC_HSCROLL"),
         {{"app.rc", ",IDC_SCROLL,", ",IDC_HSCROLL,"},
          {"resource.h", "#define IDC_SCROLL                      ", "#define IDC_HSCROLL                     "}},
         nullptr},
        // Statements of files beside the script in aligned columns: a rename changes the name's token alone and
        // asks nothing.
        {"file-statements", false, "symbol renamed", rename("IDB_LOGO", "IDB_BANNER"),
         {{"app.rc", "IDB_LOGO                BITMAP", "IDB_BANNER              BITMAP"},
          {"resource.h", "#define IDB_LOGO                        ", "#define IDB_BANNER                      "}},
         nullptr},
        {"file-statements", true, "symbol renamed", rename("IDC_POINTER", "IDC_HAND"),
         {{"app.rc", "IDC_POINTER             CURSOR", "IDC_HAND                CURSOR"},
          {"resource.h", "#define IDC_POINTER                     ", "#define IDC_HAND                        "}},
         nullptr},
        // Pictures and data of files beside the script edited in their editors: the file alone is written, every
        // statement stays byte for byte and nothing is asked; in UTF-16 too.
        {"file-statements", false, "bitmap pixels", pencil(RT_BITMAP, {1, 2}, {6, 2}), {}, "#2/#129/0409", nullptr, "", "logo.bmp", row(2, 1, 6),
         "#2/#129/0409"},
        {"file-statements", false, "bitmap ellipse in a selection", ellipseInSelection(RT_BITMAP), {}, "#2/#129/0409", nullptr, "", "logo.bmp", {},
         "#2/#129/0409"},
        {"file-statements", true, "bitmap pixels", pencil(RT_BITMAP, {1, 2}, {6, 2}), {}, "#2/#129/0409", nullptr, "", "logo.bmp", row(2, 1, 6)},
        {"file-statements", false, "icon image pixels", pencil(RT_ICON, {2, 3}, {9, 3}), {}, "#3/#1/0409", nullptr, "", "app.ico", row(3, 2, 9),
         "#3/#1/0409"},
        {"file-statements", false, "cursor image pixels", pencil(RT_CURSOR, {2, 3}, {9, 3}), {}, "#1/#1/0409", nullptr, "", "pointer.cur",
         row(3, 2, 9), "#1/#2/0409"},
        {"file-statements", false, "data bytes", bytes(RT_RCDATA, 131, 2, "05"), {{"data.bin", "\x01\x02\x03\x04", "\x01\x02\x05\x04"}},
         "#10/#131/0409", nullptr, "", nullptr, {}, "#10/#131/0409"},
        // The wizard's form with a menu of several entries and an accelerator table in columns.
        {"wizard-menus", false, "menu text", menuText(102, "0/3", "&Quit"), {{"app.rc", "\"E&xit\"", "\"&Quit\""}}, "#4/#102/0409"},
        {"wizard-menus", false, "accelerator key", shortcut(102, 0, "Ctrl+P"),
         {{"app.rc", "\"O\",            IDM", "\"P\",            IDM"}},
         "#9/#102/0409"},
        {"wizard-menus", false, "accelerator byte", byte(102, 18, "51"), {{"app.rc", "\"X\",", "\"Q\","}}, "#9/#102/0409"},
        // A letter added to a table whose letters are quoted and whose last row spells F2 in hexadecimal: quoted,
        // its new command in decimal, as the row that quotes its letter.
        {"no-language-menus", false, "accelerator added after a hexadecimal row",
         [](TokenEditsWindow& t) { t.AddAcceleratorShortcut(100, QStringLiteral("Ctrl+K")); },
         {{"app.rc", "    0x71, 0xCA, VIRTKEY   // F2\n", "    0x71, 0xCA, VIRTKEY   // F2\n    \"K\", 40001, VIRTKEY, CONTROL\n"}},
         "#9/#100/0409"},
        {"wizard-menus", false, "string", string(English, "Hello", "Hi there"), {{"app.rc", "\"Hello\"", "\"Hi there\""}}, "#6/#1/0409"},
        // The same in UTF-16.
        {"wizard-menus", true, "string", string(English, "Bye", "Goodbye"), {{"app.rc", "\"Bye\"", "\"Goodbye\""}}, "#6/#1/0409"},
        {"wizard-menus", true, "caption", caption(101, "Main Window"), {{"app.rc", "\"Main\"", "\"Main Window\""}}, "#5/#101/0409"},
        {"wizard-menus", true, "control moved", drag(101, 0, 4, 0, 11, 7), {{"app.rc", "WS_GROUP,7,7,", "WS_GROUP,11,7,"}}, "#5/#101/0409"},
        {"wizard-menus", true, "control added", draw(101, 70, 30),
         {{"app.rc", "IDOK,140,80,50,14\n", "IDOK,140,80,50,14\n    AUTOCHECKBOX    \"Check\",IDC_CHECKBOX,70,30,39,10\n"},
          {"resource.h", "40003\n", "40003\n#define IDC_CHECKBOX                    1005\n"}},
         "#5/#101/0409"},
        {"wizard-menus", true, "menu text", menuText(102, "0/3", "&Quit"), {{"app.rc", "\"E&xit\"", "\"&Quit\""}}, "#4/#102/0409"},
        {"wizard-menus", true, "accelerator key", shortcut(102, 0, "Ctrl+P"),
         {{"app.rc", "\"O\",            IDM", "\"P\",            IDM"}},
         "#9/#102/0409"},
        {"wizard-menus", true, "accelerator byte", byte(102, 18, "51"), {{"app.rc", "\"X\",", "\"Q\","}}, "#9/#102/0409"},
        {"wizard-menus", true, "version string", versionString("FileDescription", "Demo Application"),
         {{"app.rc", "\"Demo App\"", "\"Demo Application\""}}, "#16/#1/0409"},
        {"wizard-menus", true, "version number", fileVersion("1.0.0.2"), {{"app.rc", "FILEVERSION 1,0,0,1", "FILEVERSION 1,0,0,2"}},
         "#16/#1/0409"},
        {"wizard-menus", true, "symbol renamed", rename("IDM_FILE_OPEN", "IDM_OPEN"),
         {{"app.rc", "IDM_FILE_OPEN\n", "IDM_OPEN\n"},
          {"app.rc", "IDM_FILE_OPEN,          VIRTKEY", "IDM_OPEN,               VIRTKEY"},
          {"resource.h", "#define IDM_FILE_OPEN                   ", "#define IDM_OPEN                        "}},
         nullptr},
        {"wizard-menus", true, "symbol value", symbolValue("IDC_SCROLL", "1013"),
         {{"resource.h", "IDC_SCROLL                      1003", "IDC_SCROLL                      1013"}}, "#5/#101/0409"},
        // A pop-up read without entries given its first one on the menu bar (Ctrl+Down on it): its line alone,
        // before the pop-up's END and a step further in; its command named in the header as the wizard names
        // commands.
        {"menu-popups", false, "first entry of an empty pop-up",
         [](TokenEditsWindow& t) { t.AddFirstMenuEntry(200, "0"); },
         {{"app.rc", "    POPUP \"&Tools\"\n    BEGIN\n    END\n",
           "    POPUP \"&Tools\"\n    BEGIN\n        MENUITEM \"New item\", ID_TOOLS_NEWITEM\n    END\n"},
          {"resource.h", "#define ID_APP_ABOUT                    32777\n",
           "#define ID_APP_ABOUT                    32777\n#define ID_TOOLS_NEWITEM                40001\n"}},
         "#4/#200/0409"},
        // The same from the context menu inside the pop-up's menu, which opens empty.
        {"menu-popups", false, "first entry of an empty pop-up from inside its menu",
         [](TokenEditsWindow& t) { t.AddMenuEntryInItsMenu(200, "0"); },
         {{"app.rc", "    POPUP \"&Tools\"\n    BEGIN\n    END\n",
           "    POPUP \"&Tools\"\n    BEGIN\n        MENUITEM \"New item\", ID_TOOLS_NEWITEM\n    END\n"},
          {"resource.h", "#define ID_APP_ABOUT                    32777\n",
           "#define ID_APP_ABOUT                    32777\n#define ID_TOOLS_NEWITEM                40001\n"}},
         "#4/#200/0409"},
        // Insert with the empty menu open: the entry goes where the menu shows room for it, not beside the pop-up.
        {"menu-popups", false, "first entry of an empty pop-up with Insert",
         [](TokenEditsWindow& t) { t.InsertInOpenPopup(200, "0"); },
         {{"app.rc", "    POPUP \"&Tools\"\n    BEGIN\n    END\n",
           "    POPUP \"&Tools\"\n    BEGIN\n        MENUITEM \"New item\", ID_TOOLS_NEWITEM\n    END\n"},
          {"resource.h", "#define ID_APP_ABOUT                    32777\n",
           "#define ID_APP_ABOUT                    32777\n#define ID_TOOLS_NEWITEM                40001\n"}},
         "#4/#200/0409"},
        // DIALOG DISCARDABLE, a comment among the controls, a style continued on the next line.
        {"dialog-discardable", false, "caption", caption(101, "Info"), {{"app.rc", "\"About\"", "\"Info\""}}, "#5/#101/0409"},
        {"dialog-discardable", false, "control moved", drag(101, 0, 4, 4, 79, 59), {{"app.rc", "IDOK,75,55,", "IDOK,79,59,"}},
         "#5/#101/0409"},
        {"dialog-discardable", false, "control added", draw(101, 8, 40),
         {{"app.rc", "ES_AUTOHSCROLL\r\n", "ES_AUTOHSCROLL\r\n    AUTOCHECKBOX    \"Check\",1002,8,40,39,10\r\n"}}, "#5/#101/0409"},
        {"dialog-discardable", true, "caption", caption(101, "Info"), {{"app.rc", "\"About\"", "\"Info\""}}, "#5/#101/0409"},
        {"dialog-discardable", true, "control moved", drag(101, 0, 4, 4, 79, 59), {{"app.rc", "IDOK,75,55,", "IDOK,79,59,"}},
         "#5/#101/0409"},
        {"dialog-discardable", true, "control added", draw(101, 8, 40),
         {{"app.rc", "ES_AUTOHSCROLL\r\n", "ES_AUTOHSCROLL\r\n    AUTOCHECKBOX    \"Check\",1002,8,40,39,10\r\n"}}, "#5/#101/0409"},
        // UTF-8 with its pragma: characters outside ASCII stay themselves.
        {"utf8-pragma", false, "string", string(English, "plain", "pl\u00e4in \u2713"), {{"app.rc", "\"plain\"", "\"pl\u00e4in \u2713\""}},
         "#6/#1/0409"},
        {"utf8-pragma", false, "caption", caption(1, "Gr\u00f6\u00dfe \u2715 neu"), {{"app.rc", "e \u2715\"", "e \u2715 neu\""}},
         "#5/#1/0409"},
        {"utf8-pragma", false, "control moved", drag(1, 0, 4, 0, 6, 3), {{"app.rc", "IDCANCEL, 2, 3,", "IDCANCEL, 6, 3,"}}, "#5/#1/0409"},
        {"utf8-pragma", false, "control added", draw(1, 40, 20),
         {{"app.rc", "16, 14\r\n", "16, 14\r\n    AUTOCHECKBOX \"Check\", 1000, 40, 20, 39, 10\r\n"}}, "#5/#1/0409"},
        {"utf8-pragma", false, "menu text", menuText(2, "1", "&Redact \u2588 all"), {{"app.rc", "\u2588\", 101", "\u2588 all\", 101"}},
         "#4/#2/0409"},
        // Includes under #ifdef, copies of statements in #if 0: the statement compiled changes, never its copy;
        // in UTF-16 too.
        {"ifdef-copies", false, "string", string(English, "Hello", "Howdy"),
         {{"app.rc", "#else\r\n    IDS_HELLO               \"Hello\"", "#else\r\n    IDS_HELLO               \"Howdy\""}}, "#6/#1/0409"},
        {"ifdef-copies", false, "caption", caption(101, "Main Window"), {{"app.rc", "\"Main\"\r\nFONT", "\"Main Window\"\r\nFONT"}},
         "#5/#101/0409"},
        {"ifdef-copies", false, "control moved", drag(101, 0, 4, 0, 104, 40), {{"app.rc", "IDOK,100,40,", "IDOK,104,40,"}}, "#5/#101/0409"},
        {"ifdef-copies", false, "menu text", menuText(102, "0/0", "&Quit"),
         {{"app.rc", "\"E&xit\",                   IDM", "\"&Quit\",                   IDM"}}, "#4/#102/0409"},
        {"ifdef-copies", false, "symbol value", symbolValue("IDM_EXIT", "40010"),
         {{"resource.h", "IDM_EXIT                        40001", "IDM_EXIT                        40010"}}, "#4/#102/0409"},
        {"ifdef-copies", true, "string", string(English, "Hello", "Howdy"),
         {{"app.rc", "#else\r\n    IDS_HELLO               \"Hello\"", "#else\r\n    IDS_HELLO               \"Howdy\""}}, "#6/#1/0409"},
        {"ifdef-copies", true, "menu text", menuText(102, "0/0", "&Quit"),
         {{"app.rc", "\"E&xit\",                   IDM", "\"&Quit\",                   IDM"}}, "#4/#102/0409"},
        {"ifdef-copies", false, "control added", draw(101, 8, 45),
         {{"app.rc", "IDOK,100,40,50,14\r\n", "IDOK,100,40,50,14\r\n    AUTOCHECKBOX    \"Check\",IDC_CHECKBOX,8,45,39,10\r\n"},
          {"resource.h", "1001\r\n", "1001\r\n#define IDC_CHECKBOX                    1000\r\n"}},
         "#5/#101/0409"},
        {"ifdef-copies", false, "dialog bytes", bytes(RT_DIALOG, 101, 18, "05"),
         {{"app.rc", "DIALOGEX 0, 0, 160, 60\r\nSTYLE", "DIALOGEX 5, 0, 160, 60\r\nSTYLE"}}, "#5/#101/0409"},
        {"ifdef-copies", true, "caption", caption(101, "Main Window"), {{"app.rc", "\"Main\"\r\nFONT", "\"Main Window\"\r\nFONT"}},
         "#5/#101/0409"},
        {"ifdef-copies", true, "control moved", drag(101, 0, 4, 0, 104, 40), {{"app.rc", "IDOK,100,40,", "IDOK,104,40,"}}, "#5/#101/0409"},
        {"ifdef-copies", true, "symbol value", symbolValue("IDM_EXIT", "40010"),
         {{"resource.h", "IDM_EXIT                        40001", "IDM_EXIT                        40010"}}, "#4/#102/0409"},
        // A symbol renamed: its uses in the copies kept in #if 0 take the new name too; in UTF-16 as well.
        {"ifdef-copies", false, "symbol renamed", rename("IDM_EXIT", "IDM_QUIT"),
         {{"app.rc", "E&xit\",                       IDM_EXIT", "E&xit\",                       IDM_QUIT"},
          {"app.rc", "E&xit\",                   IDM_EXIT", "E&xit\",                   IDM_QUIT"},
          {"resource.h", "#define IDM_EXIT                        ", "#define IDM_QUIT                        "}},
         nullptr},
        {"ifdef-copies", true, "symbol renamed", rename("IDD_MAIN", "IDD_MAIN_WINDOW"),
         {{"app.rc", "reference.\r\nIDD_MAIN DIALOGEX", "reference.\r\nIDD_MAIN_WINDOW DIALOGEX"},
          {"app.rc", "#endif\r\n\r\nIDD_MAIN DIALOGEX", "#endif\r\n\r\nIDD_MAIN_WINDOW DIALOGEX"},
          {"resource.h", "#define IDD_MAIN                        ", "#define IDD_MAIN_WINDOW                 "}},
         nullptr},
        // Code page 1252: characters of the code page typed are written as its bytes.
        {"codepage-1252", false, "string", string(0x040C, "R\u00e9sum\u00e9", "R\u00e9sum\u00e9 \u20ac"),
         {{"app.rc", "\"R\u00e9sum\u00e9\"", "\"R\u00e9sum\u00e9 \u20ac\""}}, "#6/#1/040c"},
        {"codepage-1252", false, "caption", caption(1, "Caf\u00e9 \u00e0 emporter ou sur place"),
         {{"app.rc", "emporter\"", "emporter ou sur place\""}}, "#5/#1/040c"},
        {"codepage-1252", false, "control moved", drag(1, 1, 4, 0, 67, 30), {{"app.rc", "IDCANCEL,63,30,", "IDCANCEL,67,30,"}},
         "#5/#1/040c"},
        {"codepage-1252", false, "control added", draw(1, 40, 20),
         {{"app.rc", "IDCANCEL,63,30,50,14\r\n", "IDCANCEL,63,30,50,14\r\n    AUTOCHECKBOX    \"Check\",1000,40,20,39,10\r\n"}},
         "#5/#1/040c"},
        {"codepage-1252", false, "menu text", menuText(2, "0/1", "&Quitter l'application"),
         {{"app.rc", "\"&Quitter\"", "\"&Quitter l'application\""}}, "#4/#2/040c"},
        {"codepage-1252", false, "dialog bytes", bytes(RT_DIALOG, 1, 18, "05"), {{"app.rc", "DIALOGEX 0, 0", "DIALOGEX 5, 0"}}, "#5/#1/040c"},
        // A character the code page lacks makes the literal wide; in a wide literal of an 8-bit file every
        // character above ASCII is escaped, so that compilers reading its bytes differently agree.
        {"codepage-1252", false, "string beyond the code page", string(0x040C, "Ma\u00eetre \u00e0 bord", "Ma\u00eetre \u00e0 bord \u2713 \u65e5\u672c"),
         {{"app.rc", "\"Ma\u00eetre \u00e0 bord\"", "L\"Ma\\x00eetre \\x00e0 bord \\x2713 \\x65e5\\x672c\""}}, "#6/#1/040c", nullptr, "", nullptr, {},
         "#6/#1/040c"},
        {"codepage-1252", false, "caption beyond the code page", caption(1, "Caf\u00e9 \u2713 \u00e0 emporter"),
         {{"app.rc", "\"Caf\u00e9 \u00e0 emporter\"", "L\"Caf\\x00e9 \\x2713 \\x00e0 emporter\""}}, "#5/#1/040c", nullptr, "", nullptr, {},
         "#5/#1/040c"},
        // In UTF-16 with their pragmas still naming a code page: any character is itself.
        {"codepage-1252", true, "string", string(0x040C, "R\u00e9sum\u00e9", "R\u00e9sum\u00e9 \u20ac \u2713"),
         {{"app.rc", "\"R\u00e9sum\u00e9\"", "\"R\u00e9sum\u00e9 \u20ac \u2713\""}}, "#6/#1/040c"},
        {"codepage-1252", true, "caption", caption(1, "Caf\u00e9 \u00e0 emporter ou sur place"),
         {{"app.rc", "emporter\"", "emporter ou sur place\""}}, "#5/#1/040c"},
        {"codepage-1252", true, "menu text", menuText(2, "0/1", "&Quitter l'application"),
         {{"app.rc", "\"&Quitter\"", "\"&Quitter l'application\""}}, "#4/#2/040c"},
        {"utf8-pragma", true, "string", string(English, "plain", "pl\u00e4in \u2713"), {{"app.rc", "\"plain\"", "\"pl\u00e4in \u2713\""}},
         "#6/#1/0409"},
        {"utf8-pragma", true, "control moved", drag(1, 0, 4, 0, 6, 3), {{"app.rc", "IDCANCEL, 2, 3,", "IDCANCEL, 6, 3,"}}, "#5/#1/0409"},
        {"utf8-pragma", false, "dialog bytes", bytes(RT_DIALOG, 1, 18, "05"), {{"app.rc", "DIALOGEX 0, 0", "DIALOGEX 5, 0"}}, "#5/#1/0409"},
        // A byte of an RCDATA's one string literal, in a file of statements the script includes.
        {"dialogs-included", false, "data bytes", bytes(RT_RCDATA, 1, 0, "48"), {{"app.rc2", "\"hand made\\0\"", "\"Hand made\\0\""}},
         "#10/#1/0409", nullptr, "", nullptr, {}, "#10/#1/0409"},
        {"dialog-discardable", false, "dialog bytes", bytes(RT_DIALOG, 101, 10, "05"), {{"app.rc", "  0, 0, 186", "  5, 0, 186"}},
         "#5/#101/0409"},
        // An icon whose file holds a PNG image beside the edited string.
        {"png-icon", false, "string", string(English, "Hello", "Hi"), {{"app.rc", "\"Hello\"", "\"Hi\""}}, "#6/#1/0409"},
        // The older wizard's VERSIONINFO: "text\0" values, FILEFLAGS under #ifdef _DEBUG.
        {"version-nul", false, "version string", versionString("CompanyName", "Acme"), {{"app.rc", "\"Demo\\0\"", "\"Acme\\0\""}},
         "#16/#1/0409"},
        {"version-nul", false, "version number", fileVersion("1.0.0.2"), {{"app.rc", "FILEVERSION 1,0,0,1", "FILEVERSION 1,0,0,2"}},
         "#16/#1/0409"},
        // A version the statement leaves out, typed: its own line under the other, the rest as read.
        {"included-version", false, "missing product version", productVersion("1.1.0.0"),
         {{"version.rc2", "FILEVERSION 1,0,0,0\n", "FILEVERSION 1,0,0,0\nPRODUCTVERSION 1,1,0,0\n"}}, "#16/#1/0409"},
        // The file version's last number typed as a byte of the fixed information in the binary view.
        {"version-nul", false, "version bytes", bytes(RT_VERSION, 1, 52, "02"), {{"app.rc", "FILEVERSION 1,0,0,1", "FILEVERSION 1,0,0,2"}},
         "#16/#1/0409"},
        // A byte of the translation typed in the binary view (its save brought the translations in line with the
        // strings, which told the edit check, which saved the item again, until the stack ran out).
        {"version-nul", false, "translation bytes", bytes(RT_VERSION, 1, 336, "07"),
         {{"app.rc", "0x409, 1200", "0x407, 1200"}}, "#16/#1/0409"},
        // A flag ticked goes into both branches: a -D_DEBUG build keeps its debug flag and gets it too.
        {"version-nul", false, "flag ticked", flag("Patched"),
         {{"app.rc", "FILEFLAGS 0x1L\r\n#else\r\n FILEFLAGS 0x0L", "FILEFLAGS 0x5L\r\n#else\r\n FILEFLAGS 0x4L"}}, "#16/#1/0409"},
        // The same in UTF-16.
        {"version-nul", true, "version string", versionString("CompanyName", "Acme"), {{"app.rc", "\"Demo\\0\"", "\"Acme\\0\""}},
         "#16/#1/0409"},
        {"version-nul", true, "version number", fileVersion("1.0.0.2"), {{"app.rc", "FILEVERSION 1,0,0,1", "FILEVERSION 1,0,0,2"}},
         "#16/#1/0409"},
        {"version-nul", true, "version bytes", bytes(RT_VERSION, 1, 52, "02"), {{"app.rc", "FILEVERSION 1,0,0,1", "FILEVERSION 1,0,0,2"}},
         "#16/#1/0409"},
        // Values from the script's own #defines: the string changes at its #define; the file version, whose
        // #define also gives the product version that stays, where FILEVERSION uses it, in the #define's spacing.
        {"version-macros", false, "version string", versionString("FileVersion", "5.5.4"),
         {{"app.rc", "VERSION_STR \"5.5.3\"", "VERSION_STR \"5.5.4\""}}, "#16/#1/0409"},
        {"version-macros", false, "version number", fileVersion("5.5.4.0"),
         {{"app.rc", "FILEVERSION\tVERSION_WORDS", "FILEVERSION\t5, 5, 4, 0"}},
         "#16/#1/0409", nullptr, "VERSION_WORDS"},
        {"version-macros", false, "version bytes", bytes(RT_VERSION, 1, 52, "01"),
         {{"app.rc", "FILEVERSION\tVERSION_WORDS", "FILEVERSION\t5, 5, 3, 1"}}, "#16/#1/0409", nullptr, "VERSION_WORDS"},
        {"version-macros", true, "version string", versionString("FileVersion", "5.5.4"),
         {{"app.rc", "VERSION_STR \"5.5.3\"", "VERSION_STR \"5.5.4\""}}, "#16/#1/0409"},
        // A byte of a key's name (the i of FileVersion): the key's literal alone; its value keeps its macro.
        {"version-macros", false, "key bytes", bytes(RT_VERSION, 1, 204, "34"),
         {{"app.rc", "\"FileVersion\",\tVERSION_STR", "\"F4leVersion\",\tVERSION_STR"}}, "#16/#1/0409"},
        {"version-nul", false, "key bytes", bytes(RT_VERSION, 1, 160, "34"),
         {{"app.rc", "\"CompanyName\", \"Demo", "\"C4mpanyName\", \"Demo"}}, "#16/#1/0409"},
    };
}

class TokenEditRow : public TokenEditsWindow, public ::testing::WithParamInterface<TRow> {};

// Each form and each edit, as a person makes it: Ctrl+S changes only the edited text of the files beside
// the script, windres compiles the saved script, and the window reads it back unmarked.
TEST_P(TokenEditRow, ChangesOnlyItsTextInterop)
{
    const TRow& row = GetParam();
    if (row.Fault) GTEST_SKIP() << row.Fault;
    Open(row.Form, row.Utf16);
    if (HasFatalFailure()) return;
    Prompts->Asked.clear();
    Prompts->Answers = {IMainFormPrompts::paNo};
    row.Gesture(*this);
    if (HasFatalFailure()) return;
    if (*row.Asks) {
        ASSERT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(Prompts->Asked.first().contains(QLatin1String(row.Asks))) << Prompts->Asked.first().toStdString();
    } else {
        EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
    }
    Prompts->Answers.clear();
    Save();
    CheckFiles(row.Changes, row.Picture);
    if (row.Picture) CheckPicture(row.Picture, row.Black);
    CheckCompiled(row.Key);
    if (row.LlvmRcKey) CheckCompiled(row.LlvmRcKey, TResourceCompiler::LlvmRc);
    CheckReopened();
}

INSTANTIATE_TEST_SUITE_P(Forms, TokenEditRow, ::testing::ValuesIn(Rows()), [](const ::testing::TestParamInfo<TRow>& Info) {
    std::string name = std::string(Info.param.Form) + (Info.param.Utf16 ? "_utf16_" : "_") + Info.param.Edit;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// An edit undone before Ctrl+S (or saved, undone and saved again) leaves every file beside the script as
// read, and none is added; meanwhile the preview's RC script shows the statement as a save writes it.
TEST_F(TokenEditsWindow, EditUndoneSavesTheFilesAsRead)
{
    const struct {
        const char* Form;
        bool Utf16;
        const char* Edit;
        std::function<void(TokenEditsWindow&)> Gesture;
        const char* Keyword; // the dialog's statement as the preview's RC script shows it after the undo
        bool SavedBetween = false; // Ctrl+S after the edit, before the undo
    } rows[] = {
        {"wizard", false, "control moved", [](TokenEditsWindow& t) { t.DragControl(101, 0, 4, 0, 11, 7); }, "DIALOGEX"},
        {"wizard-menus", true, "caption", [](TokenEditsWindow& t) { t.TypeCaption(101, QStringLiteral("Main Window")); }, "DIALOGEX"},
        {"dialog-discardable", false, "control added", [](TokenEditsWindow& t) { t.DrawCheckBox(101, 8, 40); }, "DIALOG"},
        {"dialog-discardable", false, "caption", [](TokenEditsWindow& t) { t.TypeCaption(101, QStringLiteral("Info")); }, "DIALOG"},
        {"dialog-discardable", false, "caption saved", [](TokenEditsWindow& t) { t.TypeCaption(101, QStringLiteral("Info")); }, "DIALOG",
         true},
        {"wizard", false, "caption saved", [](TokenEditsWindow& t) { t.TypeCaption(101, QStringLiteral("Main Window")); }, "DIALOGEX", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Form) + (row.Utf16 ? " (UTF-16)" : "") + ": " + row.Edit);
        Open(row.Form, row.Utf16);
        if (HasFatalFailure()) return;
        row.Gesture(*this);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Form->Dirty());
        // The dialog in the preview pane as its RC script while the undo comes.
        const QString edited = PreviewedScript();
        if (HasFatalFailure()) return;
        if (row.SavedBetween) {
            CtrlS();
            ASSERT_FALSE(Form->Dirty());
        }
        ClickDialog();
        Key(Qt::Key_Z, Qt::ControlModifier);
        // Back at what was read, with a save between: the files hold the save, so the mark stays.
        EXPECT_EQ(Form->Dirty(), row.SavedBetween);
        const QString undone = PreviewedScript(false);
        EXPECT_EQ(undone.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(' '), 1, 1), QLatin1String(row.Keyword))
            << "edited:\n" << edited.toStdString() << "\nundone:\n" << undone.toStdString();
        CtrlS();
        // The first save of an edit keeps a backup of what it replaced.
        QStringList files = QDir(Project).entryList(QDir::Files);
        if (row.SavedBetween) files.removeIf([](const QString& Name) { return Name.endsWith(QLatin1String(".backup")); });
        EXPECT_EQ(files, QDir(Original).entryList(QDir::Files));
        for (const QString& name : QDir(Original).entryList(QDir::Files))
            EXPECT_EQ(ReadBytes(QDir(Project).filePath(name)), ReadBytes(QDir(Original).filePath(name))) << name.toStdString();
        CheckReopened();
    }
}

// The strings editor takes Ctrl+Z and Ctrl+Y once the focus is back in its list: an edit undone and saved leaves every file beside the script as read, the table unmarked; undone and
// redone, the save writes what a save of the edit alone writes.
TEST_F(TokenEditsWindow, StringEditsUndoneOrRedoneSaveWhatTheyShowInterop)
{
    const auto strings = [this]() {
        TCustomResourceItem* table = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (qobject_cast<TStringListResourceItem*>(item) && item->Language() == English) table = item;
        auto* frame = OpenEditor<TFrameAtelierStrings>(table);
        return frame ? frame->ListViewStrings : nullptr;
    };
    // A click in the list below its rows: the person's focus goes there, and no cell opens.
    const auto clickStrings = [this, strings]() {
        TStringsListView* list = strings();
        ASSERT_NE(list, nullptr);
        Click(list->viewport(), QPoint(8, list->viewport()->height() - 4));
    };
    const struct {
        const char* Form;
        const char* Edit;
        std::function<void()> Gesture;
        std::function<void()> Elsewhere;
        const char* UndoText;
    } rows[] = {
        {"wizard", "string typed", [this]() { TypeString(English, QStringLiteral("Bye"), QStringLiteral("Goodbye")); },
         clickStrings, "Undo string changed"},
        {"wizard", "string deleted",
         [this, strings]() {
             TStringsListView* list = strings();
             ASSERT_NE(list, nullptr);
             Click(list->viewport(), list->visualRect(list->model()->index(list->model()->rowCount() - 1, 1)).center());
             Key(Qt::Key_Delete);
         },
         clickStrings, "Undo string deleted"},
        {"wizard", "string added",
         [this, strings]() {
             TStringsListView* list = strings();
             ASSERT_NE(list, nullptr);
             Click(list->viewport(), list->visualRect(list->model()->index(0, 1)).center());
             Key(Qt::Key_Insert);
             ASSERT_NE(list->Editor(), nullptr);
             TypeOverAndEnter(QStringLiteral("Later"));
         },
         clickStrings, "Undo string added"},
    };
    const auto files = [this] {
        std::map<QString, QByteArray> bytes;
        for (const QString& name : QDir(Project).entryList(QDir::Files)) bytes[name] = ReadBytes(QDir(Project).filePath(name));
        return bytes;
    };
    const auto undoAction = [this] {
        QAction* found = nullptr;
        for (QWidget* widget = QApplication::focusWidget(); widget && !found; widget = widget->parentWidget())
            for (QAction* action : widget->actions())
                if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Z)) found = action;
        return found;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Form) + ": " + row.Edit);
        // The edit alone, saved: what a redo must save again.
        Open(row.Form, false);
        if (HasFatalFailure()) return;
        row.Gesture();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Form->Dirty());
        CtrlS();
        ASSERT_FALSE(Form->Dirty());
        const std::map<QString, QByteArray> edited = files();

        // Undone: the files as read, nothing marked.
        Open(row.Form, false);
        if (HasFatalFailure()) return;
        row.Gesture();
        row.Elsewhere();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Form->Dirty());
        QAction* undo = undoAction();
        ASSERT_NE(undo, nullptr) << "no Undo where the focus is";
        EXPECT_TRUE(undo->isEnabled());
        EXPECT_EQ(undo->text(), QLatin1String(row.UndoText));
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(Form->Dirty());
        EXPECT_FALSE(undo->isEnabled());
        for (TCustomResourceItem* item : *Module()->Items()) EXPECT_FALSE(item->Modified()) << item->FriendlyName().toStdString();
        CtrlS();
        EXPECT_EQ(QDir(Project).entryList(QDir::Files), QDir(Original).entryList(QDir::Files));
        for (const QString& name : QDir(Original).entryList(QDir::Files))
            EXPECT_EQ(ReadBytes(QDir(Project).filePath(name)), ReadBytes(QDir(Original).filePath(name))) << name.toStdString();

        // Undone and redone: what the edit saved.
        Open(row.Form, false);
        if (HasFatalFailure()) return;
        row.Gesture();
        row.Elsewhere();
        if (HasFatalFailure()) return;
        Key(Qt::Key_Z, Qt::ControlModifier);
        Key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(Form->Dirty());
        CtrlS();
        EXPECT_EQ(files(), edited);
        CheckReopened();
    }
}

// A string typed, another item clicked in the tree and the table clicked again: the steps are the
// table's, not its editor's. Ctrl+Z takes the text back (the item a shared #define changed with it too),
// the title unmarked, and Ctrl+S writes every file as read; Ctrl+Y types it again.
TEST_F(TokenEditsWindow, StringStepsStayWithTheTableWhenAnotherItemWasShownInterop)
{
    const struct {
        const char* Form;
        const char* Old;
        const char* Typed;
    } rows[] = {
        {"rc2-string-defines", "Demo", "Demo app"},
        {"wizard", "Bye", "Goodbye"},
    };
    const auto table = [this]() -> TCustomResourceItem* {
        for (TCustomResourceItem* item : *Module()->Items())
            if (qobject_cast<TStringListResourceItem*>(item)) return item;
        return nullptr;
    };
    const auto textOf = [this](const QString& Text) {
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* strings = qobject_cast<TStringListResourceItem*>(item))
                for (int i = 0; i < strings->Strings()->Count(); ++i)
                    if (strings->Strings()->Items(i)->Value() == Text) return true;
        return false;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Form);
        Open(row.Form, false);
        if (HasFatalFailure()) return;
        TCustomResourceItem* strings = table();
        ASSERT_NE(strings, nullptr);
        TCustomResourceItem* other = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (!qobject_cast<TStringListResourceItem*>(item) && !other) other = item;
        ASSERT_NE(other, nullptr);
        // Where a #define gives the text to other items too, Yes changes the definition (and them with it).
        Prompts->Answers = {IMainFormPrompts::paYes};
        TypeString(strings->Language(), QString::fromUtf8(row.Old), QString::fromUtf8(row.Typed));
        Prompts->Answers.clear();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(textOf(QString::fromUtf8(row.Typed)));
        ASSERT_TRUE(Form->Dirty());
        ClickNode(other);
        ClickNode(strings);
        auto* frame = OpenEditor<TFrameAtelierStrings>(strings);
        ASSERT_NE(frame, nullptr);
        TStringsListView* list = frame->ListViewStrings;
        // Where a person's focus goes before the keys: the list, below its rows.
        Click(list->viewport(), QPoint(8, list->viewport()->height() - 4));
        EXPECT_TRUE(frame->ActionEditUndo->isEnabled());
        EXPECT_EQ(frame->ActionEditUndo->text(), QLatin1String("Undo string changed"));
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(textOf(QString::fromUtf8(row.Old)));
        EXPECT_FALSE(textOf(QString::fromUtf8(row.Typed)));
        EXPECT_FALSE(Form->Dirty());
        EXPECT_FALSE(frame->ActionEditUndo->isEnabled());
        for (TCustomResourceItem* item : *Module()->Items()) EXPECT_FALSE(item->Modified()) << item->FriendlyName().toStdString();
        // Redone, then undone again: one step each way.
        Key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(textOf(QString::fromUtf8(row.Typed)));
        EXPECT_TRUE(Form->Dirty());
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(Form->Dirty());
        CtrlS();
        EXPECT_EQ(QDir(Project).entryList(QDir::Files), QDir(Original).entryList(QDir::Files));
        for (const QString& name : QDir(Original).entryList(QDir::Files))
            EXPECT_EQ(ReadBytes(QDir(Project).filePath(name)), ReadBytes(QDir(Original).filePath(name))) << name.toStdString();
    }
}

// The DIALOG statement of a script and the classic template of a RES, edited in the designer: what only
// the extended form holds (a help ID, a font's weight) makes it extended, nothing else does. The RES is
// windres's own; the saved one is read back by the tests' reader, the saved script compiled by windres,
// each file beside it compared with the one read, and both are read back by the window unmarked.
TEST_F(TokenEditsWindow, ClassicDialogStaysClassicUnlessAValueNeedsTheExtendedFormInterop)
{
    const QString windres = FindPeerTool(QString::fromLatin1(ResourceCompilerName(TResourceCompiler::Windres)));
    if (windres.isEmpty()) GTEST_SKIP() << "windres is not installed";
    const auto paneText = [](const char* Row, const char* Typed) {
        return [Row, Typed](TokenEditsWindow& t) {
            t.OpenDialog(101);
            if (t.HasFatalFailure()) return;
            t.ClickDialog();
            t.PaneText(QString::fromLatin1(Row), QString::fromLatin1(Typed));
        };
    };
    const struct {
        const char* Edit;
        std::function<void(TokenEditsWindow&)> Gesture;
        bool Extended;
        std::vector<TChange> Changes; // to the script
    } rows[] = {
        {"caption typed", [](TokenEditsWindow& t) { t.TypeCaption(101, QStringLiteral("Info")); }, false,
         {{"app.rc", "\"About\"", "\"Info\""}}},
        {"control moved", [](TokenEditsWindow& t) { t.DragControl(101, 0, 4, 4, 79, 59); }, false,
         {{"app.rc", "IDOK,75,55,", "IDOK,79,59,"}}},
        {"control added", [](TokenEditsWindow& t) { t.DrawCheckBox(101, 8, 40); }, false,
         {{"app.rc", "ES_AUTOHSCROLL\r\n", "ES_AUTOHSCROLL\r\n    AUTOCHECKBOX    \"Check\",1002,8,40,39,10\r\n"}}},
        {"help ID typed", paneText("Help ID", "5"), true,
         {{"app.rc", "101 DIALOG DISCARDABLE  0, 0, 186, 80", "101 DIALOGEX DISCARDABLE  0, 0, 186, 80, 5"}}},
        {"font made bold", paneText("Font.Style.Bold", "True"), true,
         {{"app.rc", "101 DIALOG DISCARDABLE", "101 DIALOGEX DISCARDABLE"},
          {"app.rc", "FONT 8, \"MS Shell Dlg\"", "FONT 8, \"MS Shell Dlg\", 700, 0, 1"}}},
    };
    const auto isExtended = [](const QByteArray& Template) { return Template.startsWith(QByteArray::fromHex("0100ffff")); };
    for (const bool script : {true, false})
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(script ? "script, " : "RES, ") + row.Edit);
            Open("dialog-discardable", false);
            if (HasFatalFailure()) return;
            QString file = Script();
            QByteArray read;
            if (!script) {
                // The script compiled by windres, opened in its place.
                file = QDir(Project).filePath(QStringLiteral("app.res"));
                const TPeerToolResult run = RunPeerTool(
                    windres, ResourceCompilerArguments(TResourceCompiler::Windres, Script(), file), 60000, Project);
                ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
                read = ReadBytes(file);
                Form->LoadFile(file);
                Settle();
                ASSERT_NE(Module(), nullptr);
                ASSERT_FALSE(Form->Dirty());
                Prompts->WarningAnswer = true;
            }
            ASSERT_NE(Item(RT_DIALOG, 101), nullptr);
            row.Gesture(*this);
            if (HasFatalFailure()) return;
            Save();
            if (script) {
                const QString saved = Decoded(ReadBytes(file));
                EXPECT_TRUE(saved.contains(QLatin1String(row.Extended ? "101 DIALOGEX " : "101 DIALOG "))) << saved.toStdString();
                CheckFiles(row.Changes);
                CheckCompiled("#5/#101/0409");
            } else {
                TRecords before, after;
                for (const TResRecord& record : ReadResRecords(read)) before[record.Key()] = record.Data;
                for (const TResRecord& record : ReadResRecords(ReadBytes(file))) after[record.Key()] = record.Data;
                ASSERT_EQ(after.size(), before.size());
                for (const auto& [key, data] : before) {
                    SCOPED_TRACE(key.toStdString());
                    ASSERT_EQ(after.count(key), 1u);
                    if (key != QLatin1String("#5/#101/0409")) {
                        EXPECT_EQ(after[key].toHex().toStdString(), data.toHex().toStdString());
                        continue;
                    }
                    ASSERT_FALSE(isExtended(data));
                    EXPECT_NE(after[key], data);
                    EXPECT_EQ(isExtended(after[key]), row.Extended) << after[key].toHex().toStdString();
                }
            }
            // Read back: the form the file holds, nothing marked.
            Form->LoadFile(file);
            Settle();
            ASSERT_NE(Module(), nullptr);
            EXPECT_FALSE(Form->Dirty());
            for (TCustomResourceItem* item : *Module()->Items()) EXPECT_FALSE(item->Modified()) << item->FriendlyName().toStdString();
            auto* dialog = qobject_cast<TDialogResourceItem*>(Item(RT_DIALOG, 101));
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Extended(), row.Extended);
        }
}

// Clone Resource on a menu of a wizard's project, chosen in the tree: the copy's commands keep the names
// of the original's (its statement is the original's lines, its columns and comments, under its own
// name), and the copy is named by a new symbol in resource.h whose number no resource of its
// type and no symbol of the project holds (the designer's counter gives it where the project keeps
// one). Saved, windres compiles the copy to the original's bytes beside everything else as read, and the
// window reads the project back unmarked, the copy still named by its symbol.
TEST_F(TokenEditsWindow, ClonedMenuKeepsItsCommandsNamesAndIsNamedInTheHeaderInterop)
{
    const struct {
        const char* Form; // nullptr: the wizard's project with its subfolder
        uint16_t Menu;
        std::vector<TChange> Changes;
        const char* CloneKey;
    } rows[] = {
        {"wizard-menus", 102,
         {{"app.rc", "IDM_EXIT    /* closes the window */\n    END\nEND\n\n",
           "IDM_EXIT    /* closes the window */\n    END\nEND\n\n"
           "IDR_MENU2 MENU\nBEGIN\n    POPUP \"&File\"\n    BEGIN\n"
           "        MENUITEM \"&Open...\\tCtrl+O\",            IDM_FILE_OPEN\n"
           "        MENUITEM \"Save  As...\",                 IDM_FILE_SAVEAS, GRAYED\n"
           "        MENUITEM SEPARATOR\n        MENUITEM \"E&xit\",                       IDM_EXIT    /* closes the window */\n"
           "    END\nEND\n\n"},
          {"resource.h", "#define IDM_FILE_SAVEAS                 40003\n",
           "#define IDM_FILE_SAVEAS                 40003\n#define IDR_MENU2                       103\n"}},
         "#4/#103/0409"},
        // The designer's counter gives the number, and moves past it.
        {nullptr, 128,
         {{"app.rc", "ID_APP_EXIT\r\n    END\r\nEND\r\n\r\n",
           "ID_APP_EXIT\r\n    END\r\nEND\r\n\r\n"
           "IDR_MAINFRAME2 MENU\r\nBEGIN\r\n    POPUP \"&File\"\r\n    BEGIN\r\n"
           "        MENUITEM \"&Open...\\tCtrl+O\",            ID_FILE_OPEN\r\n"
           "        MENUITEM \"E&xit\",                       ID_APP_EXIT\r\n    END\r\nEND\r\n\r\n"},
          {"resource.h", "#define IDS_TITLE                       201\r\n",
           "#define IDS_TITLE                       201\r\n#define IDR_MAINFRAME2                  131\r\n"},
          {"resource.h", "_APS_NEXT_RESOURCE_VALUE        131", "_APS_NEXT_RESOURCE_VALUE        132"}},
         "#4/#131/0409"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Form ? row.Form : "wizard-project");
        if (row.Form) Open(row.Form, false);
        else OpenWizardProject();
        if (HasFatalFailure()) return;
        auto* original = qobject_cast<TMenuResourceItem*>(Item(RT_MENU, row.Menu));
        ASSERT_NE(original, nullptr);
        ASSERT_NE(original->ID()->Symbol(), nullptr);
        QSet<TCustomResourceItem*> menus;
        for (TCustomResourceItem* item : *Module()->Items())
            if (qobject_cast<TMenuResourceItem*>(item)) menus << item;
        ClickNode(original);
        QAction* clone = Form->FrameAtelier()->ItemCommands()->Action(QStringLiteral("ActionResourceClone"));
        ASSERT_TRUE(clone->isEnabled());
        clone->trigger();
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        TMenuResourceItem* copy = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* menu = qobject_cast<TMenuResourceItem*>(item); menu && !menus.contains(menu)) copy = menu;
        ASSERT_NE(copy, nullptr);
        ASSERT_TRUE(copy->NameIsInteger());
        const int number = copy->NameInteger();
        // Its commands, named as the original's.
        QStringList names, copied;
        const auto commandNames = [](TMenuResourceItem* Menu, QStringList& Names) {
            VisitItems(Menu->Items(), [&](TResourceMenuItem* Entry) {
                Names << Entry->ID()->Identifier();
                return true;
            });
        };
        commandNames(original, names);
        commandNames(copy, copied);
        EXPECT_EQ(copied, names);
        // Its own name and number.
        TResourceSymbol* symbol = copy->ID()->Symbol();
        ASSERT_NE(symbol, nullptr) << "the copy is named by its number alone";
        EXPECT_TRUE(IsResourceSymbolName(symbol->Symbol())) << symbol->Symbol().toStdString();
        for (TCustomResourceItem* item : *Module()->Items())
            if (item != copy && qobject_cast<TMenuResourceItem*>(item)) EXPECT_NE(item->Name(), copy->Name());
        for (int i = 0; i < Module()->Symbols()->Count(); ++i) {
            const TResourceSymbol* other = Module()->Symbols()->Items(i);
            if (other != symbol && !other->Hidden() && !other->ReadOnly() && other->IsNumeric() &&
                !other->Symbol().startsWith(QLatin1String("_APS_")))
                EXPECT_NE(other->Value().toInt(), number) << other->Symbol().toStdString();
        }
        const QString name = symbol->Symbol();
        Save();
        if (HasFatalFailure()) return;
        CheckFiles(row.Changes);
        const QString header = Decoded(ReadBytes(QDir(Project).filePath(QStringLiteral("resource.h"))));
        EXPECT_TRUE(header.contains(QRegularExpression(QStringLiteral("#define %1\\s+%2\\r?\\n").arg(name).arg(number)))) << header.toStdString();
        // Compiled: the copy has the original's bytes; the rest is as read.
        QString errors;
        const TRecords before = row.Form ? Windres(Original, QStringLiteral("app.rc"), &errors) : CompileWizardProject(Original, &errors);
        if (!before.empty() || !errors.isEmpty()) {
            ASSERT_FALSE(before.empty()) << errors.toStdString();
            const TRecords after = row.Form ? Windres(Project, QStringLiteral("app.rc"), &errors) : CompileWizardProject(Project, &errors);
            ASSERT_FALSE(after.empty()) << errors.toStdString();
            TRecords expected = before;
            const QString originalKey = QStringLiteral("#4/#%1/0409").arg(row.Menu);
            ASSERT_EQ(before.count(originalKey), 1u);
            expected[QString::fromLatin1(row.CloneKey)] = before.at(originalKey);
            std::vector<QString> keys, afterKeys;
            for (const auto& [key, data] : expected) keys.push_back(key);
            for (const auto& [key, data] : after) afterKeys.push_back(key);
            EXPECT_EQ(afterKeys, keys);
            for (const auto& [key, data] : expected)
                if (after.count(key)) EXPECT_EQ(after.at(key).toHex().toStdString(), data.toHex().toStdString()) << key.toStdString();
        }
        CheckReopened();
        auto* reopened = Item(RT_MENU, uint16_t(number));
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->ID()->Identifier(), name);
    }
}

// An edit saved, edited again and saved again: the files hold the last value, nothing else changed.
TEST_F(TokenEditsWindow, SecondEditAfterASaveChangesTheSameTextInterop)
{
    const struct {
        const char* Form;
        bool Utf16;
        const char* Edit;
        std::function<void(TokenEditsWindow&)> First, Second;
        std::vector<TChange> Changes; // of both saves
        const char* Key;
    } rows[] = {
        {"dialog-discardable", false, "control moved twice", [](TokenEditsWindow& t) { t.DragControl(101, 0, 4, 0, 79, 55); },
         [](TokenEditsWindow& t) { t.DragControl(101, 0, 4, 0, 83, 55); }, {{"app.rc", "IDOK,75,55,", "IDOK,83,55,"}}, "#5/#101/0409"},
        {"wizard-menus", true, "string typed twice",
         [](TokenEditsWindow& t) { t.TypeString(English, QStringLiteral("Bye"), QStringLiteral("Goodbye")); },
         [](TokenEditsWindow& t) { t.TypeString(English, QStringLiteral("Goodbye"), QStringLiteral("Good-bye")); },
         {{"app.rc", "\"Bye\"", "\"Good-bye\""}}, "#6/#1/0409"},
        {"wizard-menus", true, "accelerator byte typed twice", [](TokenEditsWindow& t) { t.TypeAcceleratorByte(102, 18, QStringLiteral("51")); },
         [](TokenEditsWindow& t) { t.TypeAcceleratorByte(102, 18, QStringLiteral("57")); }, {{"app.rc", "\"X\",", "\"W\","}}, "#9/#102/0409"},
        {"utf8-pragma", false, "menu text typed twice",
         [](TokenEditsWindow& t) { t.TypeMenuText(2, "1", QString::fromUtf8("&Redact \u2588 all")); },
         [](TokenEditsWindow& t) { t.TypeMenuText(2, "1", QString::fromUtf8("&Redact \u2588\u2588")); },
         {{"app.rc", "\u2588\", 101", "\u2588\u2588\", 101"}}, "#4/#2/0409"},
        // The #define edited a second time where the first save left it.
        {"version-macros", false, "version string typed twice",
         [](TokenEditsWindow& t) { t.TypeVersionString(QStringLiteral("FileVersion"), QStringLiteral("5.5.4")); },
         [](TokenEditsWindow& t) { t.TypeVersionString(QStringLiteral("FileVersion"), QStringLiteral("5.6.0")); },
         {{"app.rc", "VERSION_STR \"5.5.3\"", "VERSION_STR \"5.6.0\""}}, "#16/#1/0409"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Form) + (row.Utf16 ? " (UTF-16)" : "") + ": " + row.Edit);
        Open(row.Form, row.Utf16);
        if (HasFatalFailure()) return;
        row.First(*this);
        if (HasFatalFailure()) return;
        Save();
        row.Second(*this);
        if (HasFatalFailure()) return;
        Save();
        CheckFiles(row.Changes);
        CheckCompiled(row.Key);
        CheckReopened();
    }
}

// An edit saved with File > Save As in a RES file beside the script, then with File > Save As back over the
// script (or as a script in another folder), perhaps after a second edit: the script holds every edit, only
// its text changed (no file of the project takes a new name), the read-back check passes, windres compiles
// it, and the window reads it back unmarked. Ctrl+S after that writes nothing more.
TEST_F(TokenEditsWindow, SavedAsResThenAsScriptKeepsTheEditsInterop)
{
    const struct {
        const char* Form;
        bool Utf16;
        const char* Edit;
        std::function<void(TokenEditsWindow&)> First;
        std::function<void(TokenEditsWindow&)> AfterRes; // a second edit after the RES save; none: no second edit
        bool OtherFolder;                                // the script saved in another folder, not over itself
        std::vector<TChange> Changes;
        const char* Key;
        const char* Picture = nullptr; // a picture beside the script that the edit draws in
    } rows[] = {
        {"wizard", false, "string", [](TokenEditsWindow& t) { t.TypeString(English, QStringLiteral("Bye"), QStringLiteral("Goodbye")); }, {},
         false, {{"app.rc", "\"Bye\"", "\"Goodbye\""}}, "#6/#1/0409"},
        // The picture's file is written again, the script stays as read.
        {"file-statements", false, "bitmap pixels", [](TokenEditsWindow& t) { t.DrawOnPicture(RT_BITMAP, "pen", {1, 2}, {6, 2}); }, {}, false, {},
         "#2/#129/0409", "logo.bmp"},
        {"wizard", false, "string, in another folder",
         [](TokenEditsWindow& t) { t.TypeString(English, QStringLiteral("Bye"), QStringLiteral("Goodbye")); }, {}, true,
         {{"app.rc", "\"Bye\"", "\"Goodbye\""}}, "#6/#1/0409"},
        {"dialog-discardable", false, "caption", [](TokenEditsWindow& t) { t.TypeCaption(101, QStringLiteral("Info")); }, {}, false,
         {{"app.rc", "\"About\"", "\"Info\""}}, "#5/#101/0409"},
        {"dialog-discardable", false, "caption, in another folder", [](TokenEditsWindow& t) { t.TypeCaption(101, QStringLiteral("Info")); },
         {}, true, {{"app.rc", "\"About\"", "\"Info\""}}, "#5/#101/0409"},
        {"wizard-menus", true, "control moved", [](TokenEditsWindow& t) { t.DragControl(101, 0, 4, 0, 11, 7); }, {}, false,
         {{"app.rc", "WS_GROUP,7,7,", "WS_GROUP,11,7,"}}, "#5/#101/0409"},
        {"wizard", false, "menu text", [](TokenEditsWindow& t) { t.TypeMenuText(102, "0/0", QStringLiteral("&Quit")); }, {}, true,
         {{"app.rc", "\"E&xit\"", "\"&Quit\""}}, "#4/#102/0409"},
        {"version-nul", false, "version string", [](TokenEditsWindow& t) { t.TypeVersionString(QStringLiteral("CompanyName"), QStringLiteral("Acme")); },
         {}, false, {{"app.rc", "\"Demo\\0\"", "\"Acme\\0\""}}, "#16/#1/0409"},
        {"wizard-menus", false, "accelerator key", [](TokenEditsWindow& t) { t.TypeAcceleratorShortcut(102, 0, QStringLiteral("Ctrl+P")); }, {},
         false, {{"app.rc", "\"O\",            IDM", "\"P\",            IDM"}}, "#9/#102/0409"},
        // A second edit of another resource after the RES save: both are written.
        {"wizard", false, "caption, then a string after the RES save",
         [](TokenEditsWindow& t) { t.TypeCaption(101, QStringLiteral("Main Window")); },
         [](TokenEditsWindow& t) { t.TypeString(English, QStringLiteral("Bye"), QStringLiteral("Goodbye")); }, false,
         {{"app.rc", "\"Main\"", "\"Main Window\""}, {"app.rc", "\"Bye\"", "\"Goodbye\""}}, nullptr},
        // The same string edited again after the RES save, and back to its text as read after the first.
        {"wizard-menus", true, "string typed again after the RES save",
         [](TokenEditsWindow& t) { t.TypeString(English, QStringLiteral("Bye"), QStringLiteral("Goodbye")); },
         [](TokenEditsWindow& t) { t.TypeString(English, QStringLiteral("Goodbye"), QStringLiteral("Good-bye")); }, true,
         {{"app.rc", "\"Bye\"", "\"Good-bye\""}}, "#6/#1/0409"},
        {"dialog-discardable", false, "caption typed back after the RES save",
         [](TokenEditsWindow& t) { t.TypeCaption(101, QStringLiteral("Info")); },
         [](TokenEditsWindow& t) { t.TypeCaption(101, QStringLiteral("About")); }, false, {}, ""},
    };
    int moved = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Form) + (row.Utf16 ? " (UTF-16)" : "") + ": " + row.Edit);
        Open(row.Form, row.Utf16);
        if (HasFatalFailure()) return;
        const auto saveAs = [&](const QString& Name) {
            Prompts->Asked.clear();
            Prompts->Errors.clear();
            Prompts->SaveName = Name;
            Prompts->SaveTypeOfName = true;
            Prompts->SaveEncodingIndex = -1;
            Form->Action("ActionFileSaveAs")->trigger();
            Prompts->SaveTypeOfName = false;
            Settle();
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Name.toStdString() << ": " << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(Prompts->Asked.isEmpty()) << Name.toStdString() << ": " << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(Form->Filename(), Name);
            EXPECT_FALSE(Form->Dirty());
        };
        row.First(*this);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Form->Dirty());
        // Beside the script, as a person keeps a build's RES file.
        const QString res = QDir(Project).filePath(QStringLiteral("app.res"));
        saveAs(res);
        ASSERT_FALSE(ReadResRecords(ReadBytes(res)).empty());
        if (row.AfterRes) {
            row.AfterRes(*this);
            if (HasFatalFailure()) return;
        }
        const QString read = Project;
        if (row.OtherFolder) {
            // The project's files go with the script; the copy is what the checks read from now on.
            Project = Dir.filePath(QStringLiteral("moved%1").arg(++moved));
            ASSERT_TRUE(QDir().mkpath(Project));
        }
        saveAs(Script());
        ASSERT_TRUE(QFile::remove(QDir(read).filePath(QStringLiteral("app.res"))));
        // Saved elsewhere, the project read keeps its files as they were.
        if (row.OtherFolder) EXPECT_EQ(FilesBelow(read), FilesBelow(Original));
        CheckFiles(row.Changes, row.Picture);
        if (row.Picture) CheckPicture(row.Picture, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}});
        if (row.Key) {
            CheckCompiled(*row.Key ? row.Key : nullptr);
        } else if (!FindPeerTool(QString::fromLatin1(ResourceCompilerName(TResourceCompiler::Windres))).isEmpty()) {
            // Two resources edited: windres compiles the script all the same.
            QString errors;
            EXPECT_FALSE(Windres(Project, QStringLiteral("app.rc"), &errors).empty()) << "windres: " << errors.toStdString();
        }
        // Ctrl+S now writes nothing: the files stay as they are.
        const std::map<QString, QByteArray> before = FilesBelow(Project);
        CtrlS();
        EXPECT_EQ(FilesBelow(Project), before);
        CheckReopened();
    }
}

// New menu entries and accelerator entries made by each road a person takes, in an IDE's script whose
// menu and accelerator table align their columns and whose header keeps the designer's counters: each
// line the save adds is spelled as its neighbours' (the command in their column, NOINVERT where they
// have it), its command is named in the header in the project's style, and nothing else of the files
// changes. windres and llvm-rc compile the saved script, and C code that includes the header and names
// the new command compiles.
TEST_F(TokenEditsWindow, NewEntriesAreSpelledAsTheirNeighboursAndNamedInTheHeaderInterop)
{
    const char* const exitLine = "        MENUITEM \"E&xit\",                       IDM_FILE_EXIT\r\n";
    const char* const apsBefore = "#define _APS_NEXT_COMMAND_VALUE         40003";
    const char* const apsAfter = "#define _APS_NEXT_COMMAND_VALUE         40004";
    const char* const lastDefine = "#define IDM_FILE_EXIT                   40002\r\n";
    const char* const acceleratorRow = "    \"N\",            IDM_FILE_NEW,           VIRTKEY, CONTROL, NOINVERT\r\n";
    const auto after = [](const char* Line, const char* Added) { return std::string(Line) + Added; };
    const struct {
        const char* Road;
        std::function<void(TokenEditsWindow&)> Gesture;
        const char* Beside; // the line of the script the new lines follow
        std::string ScriptAdded;
        const char* Define;      // the header's new line
        const char* Symbol;
        const char* Key;
    } rows[] = {
        {"Shift+Insert on the bar", [](TokenEditsWindow& t) { t.InsertMenuEntryAfter(128, "0/2"); },
         exitLine, "        MENUITEM \"New item\",                    IDM_FILE_NEWITEM\r\n", "#define IDM_FILE_NEWITEM                40003\r\n",
         "IDM_FILE_NEWITEM", "#4/#128/0409"},
        {"the pop-up's Items list in the Properties pane", [](TokenEditsWindow& t) { t.AddMenuEntryInList(128, "0"); },
         exitLine, "        MENUITEM \"New item\",                    IDM_FILE_NEWITEM\r\n", "#define IDM_FILE_NEWITEM                40003\r\n",
         "IDM_FILE_NEWITEM", "#4/#128/0409"},
        // The name follows the caption typed for the new entry, as long as no save wrote it.
        {"Shift+Insert, then its caption typed",
         [](TokenEditsWindow& t) {
             t.InsertMenuEntryAfter(128, "0/2");
             t.PaneText(QStringLiteral("Caption"), QStringLiteral("&Print..."));
         },
         exitLine, "        MENUITEM \"&Print...\",                   IDM_FILE_PRINT\r\n", "#define IDM_FILE_PRINT                  40003\r\n",
         "IDM_FILE_PRINT", "#4/#128/0409"},
        // Made a pop-up by its first entry, the new entry gives back the command it drew: a pop-up has none.
        {"Shift+Insert, then Ctrl+Right",
         [](TokenEditsWindow& t) { t.InsertMenuPopupAfter(128, "0/2"); },
         exitLine, "        POPUP \"New item\"\r\n        BEGIN\r\n            MENUITEM \"New item\",                    IDM_FILE_NEWITEM_NEWITEM\r\n"
         "        END\r\n",
         "#define IDM_FILE_NEWITEM_NEWITEM        40003\r\n", "IDM_FILE_NEWITEM_NEWITEM", "#4/#128/0409"},
        // The German table's only row has NOINVERT: the new row too, a virtual key from the start.
        {"Add in the accelerators' list, a key pressed", [](TokenEditsWindow& t) { t.AddAcceleratorShortcut(128, QStringLiteral("Ctrl+K")); },
         acceleratorRow, "    \"K\",            IDM_ACCELERATOR40003,   VIRTKEY, CONTROL, NOINVERT\r\n",
         "#define IDM_ACCELERATOR40003            40003\r\n", "IDM_ACCELERATOR40003", "#9/#128/0407"},
    };
    const QString gcc = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Road);
        Open("language-blocks", false);
        if (HasFatalFailure()) return;
        row.Gesture(*this);
        if (HasFatalFailure()) return;
        Save();
        const std::string script = after(row.Beside, row.ScriptAdded.c_str());
        const std::string header = after(lastDefine, row.Define);
        CheckFiles({{"app.rc", row.Beside, script.c_str()}, {"resource.h", lastDefine, header.c_str()}, {"resource.h", apsBefore, apsAfter}});
        CheckCompiled(row.Key);
        for (const char* tool : {"llvm-rc", "llvm-rc-14"}) {
            const QString llvmRc = FindPeerTool(QString::fromLatin1(tool));
            if (llvmRc.isEmpty()) continue;
            const QString res = QDir(Project).filePath(QStringLiteral("llvm.res"));
            const TPeerToolResult run = RunPeerTool(llvmRc, ResourceCompilerArguments(TResourceCompiler::LlvmRc, Script(), res), 60000, Project);
            EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
            QFile::remove(res);
            break;
        }
        if (!gcc.isEmpty()) {
            const QString source = QDir(Project).filePath(QStringLiteral("uses.c"));
            ASSERT_TRUE(WriteBytes(source, QStringLiteral("#include \"resource.h\"\nint command = %1;\n").arg(QLatin1String(row.Symbol)).toLatin1()));
            const TPeerToolResult compiled = RunPeerTool(gcc, {QStringLiteral("-fsyntax-only"), source}, 60000, Project);
            EXPECT_TRUE(compiled.Ok()) << compiled.Describe().toStdString();
            QFile::remove(source);
        }
        CheckReopened();
    }
}

// A byte typed in an accelerator table's binary view: the entries whose commands are still there are
// shown by their symbols' names, in the accelerators' list and the Command row, before and after Save.
TEST_F(TokenEditsWindow, ByteTypedInTheBinaryViewKeepsTheCommandsNames)
{
    Open("wizard-menus", false);
    if (HasFatalFailure()) return;
    TypeAcceleratorByte(102, 18, QStringLiteral("51"));
    if (HasFatalFailure()) return;
    ChooseAccelerator(102, 2);
    if (HasFatalFailure()) return;
    const QStringList names{QStringLiteral("IDM_FILE_OPEN"), QStringLiteral("IDM_FILE_SAVEAS"), QStringLiteral("IDM_EXIT")};
    for (const char* when : {"typed", "saved"}) {
        SCOPED_TRACE(when);
        if (QByteArray(when) == "saved") Save();
        TRunTimeCollectionEditor* collection = TRunTimeCollectionEditor::Find(Item(RT_ACCELERATOR, 102), QStringLiteral("Accelerators"));
        ASSERT_NE(collection, nullptr);
        QListWidget* list = collection->ListBoxItems;
        ASSERT_EQ(list->count(), names.size());
        for (int i = 0; i < list->count(); ++i)
            EXPECT_TRUE(list->item(i)->text().contains(names[i])) << list->item(i)->text().toStdString();
        EXPECT_EQ(Shown(QStringLiteral("Command")), names[2]);
        EXPECT_EQ(Shown(QStringLiteral("Shortcut")), QStringLiteral("Alt+Q"));
    }
}

// What windres makes of the saved project in a build for one language: -DAFX_RESOURCE_DLL and that
// language's AFX_TARG_ define, as a satellite build compiles it; the records' keys.
QStringList SatelliteKeys(const QString& Folder, const QStringList& Defines)
{
    const QString tool = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    const QString res = QDir(Folder).filePath(QStringLiteral("satellite.res"));
    QFile::remove(res);
    const TPeerToolResult run = RunPeerTool(tool, Defines + ResourceCompilerArguments(TResourceCompiler::Windres, QStringLiteral("app.rc"), res), 60000, Folder);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QStringList keys;
    for (const TResRecord& record : ReadResRecords(ReadBytes(res))) keys << record.Key();
    QFile::remove(res);
    keys.sort();
    return keys;
}

// Added from the Add menu (a dialog, a menu, a string typed in the strings editor) and copied as new
// variants in other languages (a dialog and a string table to German, which has a block, a menu to
// French, which has none) in an IDE's script of English and German blocks: Ctrl+S writes each into its
// language's block, inside its guards and before the trailer, in a section of its type, each level four
// blanks in as the script's statements indent theirs (the strings as much as the dialogs); the copies name
// their controls, commands and strings by the original's symbols, so that windres builds each satellite
// with its own resources and a new value in resource.h moves both languages.
TEST_F(TokenEditsWindow, NewResourcesAndCopiesGoIntoTheirLanguagesBlockInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    Open("language-blocks", false);
    if (HasFatalFailure()) return;
    TAtelierItemCommands* commands = Form->FrameAtelier()->ItemCommands();
    const auto add = [&](TResourceItemClass Kind) {
        QAction* action = commands->KindAction(Kind);
        ASSERT_NE(action, nullptr);
        action->trigger();
        Settle();
    };
    add(TDialogResourceItem::ClassInfo());
    add(TMenuResourceItem::ClassInfo());
    // A string: Insert on the English table's last row, its text typed.
    {
        TCustomResourceItem* table = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (qobject_cast<TStringListResourceItem*>(item) && item->Language() == English) table = item;
        auto* frame = OpenEditor<TFrameAtelierStrings>(table);
        ASSERT_NE(frame, nullptr);
        TStringsListView* list = frame->ListViewStrings;
        const int last = list->model()->rowCount() - 1;
        Click(list->viewport(), list->visualRect(list->model()->index(last, 2)).center());
        QTest::keyClick(list->viewport(), Qt::Key_Insert);
        Settle();
        ASSERT_EQ(list->model()->rowCount(), last + 2);
        if (!list->Editor()) {
            QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(list->viewport(), list->visualRect(list->model()->index(last + 1, 2)).center()));
            Settle();
        }
        ASSERT_NE(list->Editor(), nullptr);
        TypeOverAndEnter(QStringLiteral("Saved"));
    }
    // A variant cloned, then given its language in the Properties pane.
    const auto cloneTo = [&](TCustomResourceItem* Variant, const QString& Language) {
        ASSERT_NE(Variant, nullptr);
        Form->FrameAtelier()->SelectResourceItem(Variant);
        Settle();
        QAction* clone = commands->Action(QStringLiteral("ActionResourceChildClone"));
        ASSERT_TRUE(clone->isEnabled()) << Variant->FriendlyName().toStdString();
        clone->trigger();
        Settle();
        TCustomResourceItem* copy = Form->FrameAtelier()->ChildResourceItem();
        ASSERT_NE(copy, Variant);
        PaneText(QStringLiteral("Language"), Language);
        EXPECT_EQ(VariantLanguageName(copy->Language()), Language);
    };
    TCustomResourceItem* strings = nullptr;
    for (TCustomResourceItem* item : *Module()->Items())
        if (qobject_cast<TStringListResourceItem*>(item) && item->Language() == English) strings = item;
    cloneTo(Item(RT_DIALOG, 100, English), QStringLiteral("German (Germany)"));
    if (HasFatalFailure()) return;
    cloneTo(Item(RT_MENU, 128, English), QStringLiteral("French (France)"));
    if (HasFatalFailure()) return;
    cloneTo(strings, QStringLiteral("German (Germany)"));
    if (HasFatalFailure()) return;
    Save();

    const std::string slashes(77, '/');
    const auto section = [&](const char* Title) { return slashes + "\r\n//\r\n// " + Title + "\r\n//\r\n\r\n"; };
    const std::string englishMenu = "IDM_FILE_EXIT\r\n    END\r\nEND\r\n";
    const std::string englishDialog = "PUSHBUTTON      \"Cancel\",IDCANCEL,57,41,50,14\r\nEND\r\n";
    const std::string englishString = "    IDS_TITLE               \"Demo\"\r\n";
    const std::string germanEnd = "NOINVERT\r\nEND\r\n";
    const std::string germanBlockEnd = "#endif    // German (Germany) resources\r\n" + slashes + "\r\n";
    const std::string inserted[][2] = {
        // The project names its resources by symbols: so are the new ones.
        {englishMenu, englishMenu + "\r\nIDR_MENU MENU\r\nBEGIN\r\n    MENUITEM \"New item\", ID_NEWITEM\r\nEND\r\n"},
        // Its lines before BEGIN as the script writes a dialog's: unindented, no comment.
        {englishDialog, englishDialog +
                            "\r\nIDD_DIALOG DIALOGEX 0, 0, 186, 95\r\nSTYLE DS_SETFONT | DS_MODALFRAME | WS_SYSMENU | "
                            "WS_CAPTION | WS_POPUP\r\nFONT 8, \"MS Shell Dlg\"\r\nBEGIN\r\nEND\r\n"},
        // The new string named as its neighbours are, its text where theirs is.
        {englishString, englishString + "    IDS_STRING3" + std::string(28 - 15, ' ') + "\"Saved\"\r\n"},
        // German: a section of strings and one of dialogs in its block, the copies naming the symbols; the
        // dialog's copy is the original's lines.
        {germanEnd, germanEnd + "\r\n" + section("String Table") +
                        "STRINGTABLE\r\nBEGIN\r\n    IDS_READY \"Ready\"\r\n    IDS_TITLE \"Demo\"\r\n    IDS_STRING3 \"Saved\"\r\nEND\r\n\r\n" +
                        section("Dialog") +
                        "IDD_ABOUT DIALOGEX 0, 0, 170, 62\r\n"
                        "STYLE DS_SETFONT | DS_MODALFRAME | DS_FIXEDSYS | WS_POPUP | WS_CAPTION | WS_SYSMENU\r\n"
                        "CAPTION \"About\"\r\nFONT 8, \"MS Shell Dlg\", 0, 0, 0x1\r\nBEGIN\r\n"
                        "    ICON            \"\",IDC_ABOUT_ICON,14,14,20,20\r\n"
                        "    LTEXT           \"Demo, Version 1.0\",IDC_STATIC,42,14,114,8,SS_NOPREFIX\r\n"
                        "    DEFPUSHBUTTON   \"OK\",IDOK,113,41,50,14,WS_GROUP\r\n"
                        "    PUSHBUTTON      \"Cancel\",IDCANCEL,57,41,50,14\r\nEND\r\n"},
        // French: a block of its own after the last one, in the form of the script's blocks, before the trailer, its LANGUAGE line
        // as the script writes its own.
        {germanBlockEnd, germanBlockEnd + "\r\n" + slashes + "\r\n// French (France) resources\r\n\r\n"
                                          "#if !defined(AFX_RESOURCE_DLL) || defined(AFX_TARG_FRA)\r\n"
                                          "LANGUAGE LANG_FRENCH, SUBLANG_FRENCH\r\n\r\n" +
                             section("Menu") +
                             "IDR_MAINFRAME MENU\r\nBEGIN\r\n    POPUP \"&File\"\r\n    BEGIN\r\n"
                             "        MENUITEM \"&New\\tCtrl+N\",                IDM_FILE_NEW\r\n"
                             "        MENUITEM SEPARATOR\r\n        MENUITEM \"E&xit\",                       IDM_FILE_EXIT\r\n"
                             "    END\r\nEND\r\n\r\n"
                             "\r\n#endif    // French (France) resources\r\n" + slashes + "\r\n"},
    };
    std::vector<TChange> changes;
    for (const auto& [from, to] : inserted) changes.push_back({"app.rc", from.c_str(), to.c_str()});
    // The designer's counters move past the new resource and command.
    changes.push_back({"resource.h", "RESOURCE_VALUE        129", "RESOURCE_VALUE        131"});
    changes.push_back({"resource.h", "COMMAND_VALUE         40003", "COMMAND_VALUE         40004"});
    // The new resources, the new menu's command and the new string, named in the header.
    changes.push_back({"resource.h", "#define IDM_FILE_EXIT                   40002\r\n",
                       "#define IDM_FILE_EXIT                   40002\r\n#define IDD_DIALOG                      129\r\n"
                       "#define ID_NEWITEM                      40003\r\n#define IDR_MENU                        130\r\n"
                       "#define IDS_STRING3                     3\r\n"});
    CheckFiles(changes);

    // Each satellite build has its language's resources alone; the build of every language has them all.
    const QStringList german = SatelliteKeys(Project, {QStringLiteral("-DAFX_RESOURCE_DLL"), QStringLiteral("-DAFX_TARG_DEU")});
    EXPECT_EQ(german, QStringList({"#5/#100/0407", "#6/#1/0407", "#9/#128/0407"}));
    const QStringList french = SatelliteKeys(Project, {QStringLiteral("-DAFX_RESOURCE_DLL"), QStringLiteral("-DAFX_TARG_FRA")});
    EXPECT_EQ(french, QStringList({"#4/#128/040c"}));
    const QStringList all = SatelliteKeys(Project, {});
    for (const char* key : {"#4/#128/0409", "#4/#128/040c", "#4/#130/0409", "#5/#100/0409", "#5/#100/0407", "#5/#129/0409", "#6/#1/0409",
                            "#6/#1/0407", "#9/#128/0407"})
        EXPECT_TRUE(all.contains(QLatin1String(key))) << key << " not in " << all.join(QLatin1Char(' ')).toStdString();

    // New values in resource.h: the copies follow as the originals do.
    {
        const QByteArray saved = ReadBytes(QDir(Project).filePath(QStringLiteral("resource.h")));
        QByteArray header = saved;
        header.replace("IDC_ABOUT_ICON                  1000", "IDC_ABOUT_ICON                  1010");
        header.replace("IDM_FILE_NEW                    40001", "IDM_FILE_NEW                    40011");
        ASSERT_TRUE(WriteBytes(QDir(Project).filePath(QStringLiteral("resource.h")), header));
        const QString tool = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
        const QString res = QDir(Project).filePath(QStringLiteral("moved.res"));
        const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(TResourceCompiler::Windres, QStringLiteral("app.rc"), res), 60000, Project);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const std::unique_ptr<TCustomResourceModule> moved = TCustomResourceModule::LoadFromFile(res);
        for (uint16_t language : {English, German}) {
            auto* dialog = qobject_cast<TDialogResourceItem*>(moved->Find(TResourceIdent::FromOrdinal(RT_DIALOG), TResourceIdent::FromOrdinal(100), language));
            ASSERT_NE(dialog, nullptr) << language;
            EXPECT_EQ(dialog->Items()->Items(0)->IDValue(), 1010) << language;
        }
        for (uint16_t language : {English, uint16_t(0x040C)}) {
            auto* menu = qobject_cast<TMenuResourceItem*>(moved->Find(TResourceIdent::FromOrdinal(RT_MENU), TResourceIdent::FromOrdinal(128), language));
            ASSERT_NE(menu, nullptr) << language;
            EXPECT_EQ(menu->Items()->Items(0)->Items()->Items(0)->ID()->MenuValue(), 40011u) << language;
        }
        QFile::remove(res);
        ASSERT_TRUE(WriteBytes(QDir(Project).filePath(QStringLiteral("resource.h")), saved));
    }
    CheckReopened();
}

// An IDE wizard's project keeps resources edited by hand in res\app.rc2, which only builds include (outside
// APSTUDIO_INVOKED): its manifest and an RCDATA. The window shows every resource windres compiles; the
// RCDATA's binary view opens read-only with the reason, a byte typed there changes nothing; a string
// edited beside it is saved with every file as read but the string's line, and the script read back shows
// them all again, unmarked, still taking no byte.
TEST_F(TokenEditsWindow, ResourcesOnlyABuildCompilesAreShownAndRefusedAtTheEditInterop)
{
    OpenWizardProject();
    if (HasFatalFailure()) return;

    // The resources as windres compiles the project, given its subfolder's files under the names it reads
    // (a backslash is part of a file name to it here), against those the window holds.
    const auto shownKeys = [&] {
        std::set<QString> keys;
        for (TCustomResourceItem* item : *Module()->Items()) {
            if (item->Hidden() || item->Internal() || item->Design()) continue;
            const auto ident = [](const QString& Ident) {
                return IsOrdinalResourceIdent(Ident) ? QStringLiteral("#%1").arg(ResourceIdentOrdinal(Ident)) : Ident.toUpper();
            };
            keys.insert(QStringLiteral("%1/%2/%3").arg(ident(item->ResourceType()), ident(item->Name())).arg(item->Language(), 4, 16, QLatin1Char('0')));
        }
        return keys;
    };
    {
        // Images and string tables by type and language: compilers number images their own way, and the
        // window holds a language's strings as one table.
        const auto byKind = [](QString Key) {
            const QStringList parts = Key.split(QLatin1Char('/'));
            if (parts.size() == 3 && (parts[0] == QLatin1String("#1") || parts[0] == QLatin1String("#3") || parts[0] == QLatin1String("#6")))
                Key = parts[0] + QStringLiteral("//") + parts[2];
            return Key;
        };
        QString errors;
        const TRecords compiled = CompileWizardProject(Original, &errors);
        if (!compiled.empty() || !errors.isEmpty()) {
            std::set<QString> keys, shown;
            for (const auto& [key, data] : compiled) keys.insert(byKind(key));
            for (const QString& key : shownKeys()) shown.insert(byKind(key));
            EXPECT_EQ(shown, keys) << errors.toStdString();
        }
    }
    TCustomResourceItem* data = nullptr;
    for (TCustomResourceItem* item : *Module()->Items())
        if (item->ResourceType() == TResourceIdent::FromOrdinal(RT_RCDATA)) data = item;
    ASSERT_NE(data, nullptr) << "the RCDATA of res\\app.rc2 is not shown";
    ASSERT_NE(Item(RT_MANIFEST, 1), nullptr) << "the manifest of res\\app.rc2 is not shown";
    const uint16_t dataName = data->NameInteger();
    const QByteArray dataRead = data->DataBytes();

    const auto typeRefusedByte = [&] {
        Prompts->Errors.clear();
        TypeByte(RT_RCDATA, dataName, 0, QStringLiteral("4"));
        if (::testing::Test::HasFatalFailure()) return;
        // Its editor takes no input, the reason shown above it: nothing typed to refuse later.
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        const QLabel* note = Form->FrameAtelier()->EditReadOnlyNote();
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().contains(QLatin1String("APSTUDIO_INVOKED"))) << note->text().toStdString();
        TCustomResourceItem* item = Item(RT_RCDATA, dataName);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->DataBytes(), dataRead);
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(Form->Dirty());
        Prompts->Errors.clear();
    };
    typeRefusedByte();
    if (HasFatalFailure()) return;

    // What would take the build's resource away, rename it or give it another language is refused as the
    // person makes the gesture, with the reason: the resource stays, as read, in the tree under its name,
    // and nothing is marked (a save would leave it in the build, and it would come back at the next open).
    const QString dataText = Form->FrameAtelier()->FindItemNode(data)->text(0);
    const uint16_t dataLanguage = data->Language();
    TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
    const struct {
        const char* Gesture;
        std::function<void()> Make;
    } gestures[] = {
        {"Remove Resource clicked on the resources' bar",
         [&] {
             QAction* remove = Form->FrameAtelier()->ItemCommands()->Action(QStringLiteral("ActionResourceRemove"));
             QWidget* button = Form->FrameAtelier()->ItemCommands()->ToolBarResources()->widgetForAction(remove);
             ASSERT_NE(button, nullptr);
             ASSERT_TRUE(remove->isEnabled());
             Click(button, button->rect().center());
         }},
        {"renamed in the tree",
         [&] {
             tree->setFocus();
             QTest::keyClick(tree, Qt::Key_F2);
             auto* edit = tree->findChild<QLineEdit*>();
             ASSERT_NE(edit, nullptr);
             TypeOverAndEnter(QStringLiteral("IDR_OTHER"));
         }},
        {"ID typed in the Properties pane", [&] { PaneText(QStringLiteral("ID"), QStringLiteral("IDR_OTHER")); }},
        {"Language typed in the Properties pane", [&] { PaneText(QStringLiteral("Language"), QStringLiteral("German (Germany)")); }},
    };
    for (const auto& gesture : gestures) {
        SCOPED_TRACE(gesture.Gesture);
        Prompts->Errors.clear();
        ClickNode(data);
        if (HasFatalFailure()) return;
        gesture.Make();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Prompts->Errors.size(), 1) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(Prompts->Errors.front().contains(QLatin1String("APSTUDIO_INVOKED"))) << Prompts->Errors.front().toStdString();
        ASSERT_EQ(Item(RT_RCDATA, dataName), data) << "the resource went";
        EXPECT_EQ(data->Language(), dataLanguage);
        EXPECT_EQ(data->DataBytes(), dataRead);
        QTreeWidgetItem* node = Form->FrameAtelier()->FindItemNode(data);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(0), dataText);
        EXPECT_FALSE(data->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(Form->Dirty());
    }
    Prompts->Errors.clear();

    TypeString(English, QStringLiteral("Ready"), QStringLiteral("Ready now"));
    Save();
    std::map<QString, QByteArray> expected = FilesBelow(Original);
    expected[QStringLiteral("app.rc")].replace("\"Ready\"", "\"Ready now\"");
    std::map<QString, QByteArray> saved = ProjectFiles();
    EXPECT_EQ(saved, expected);

    CheckReopened();
    EXPECT_NE(Item(RT_MANIFEST, 1), nullptr);
    typeRefusedByte();
    if (HasFatalFailure()) return;

    // The next gesture: an ellipse drawn into a rectangle selected on the logo that res\logo.bmp holds, then
    // Ctrl+S: that file alone is written, its statement kept in its columns, and ImageMagick reads it.
    std::map<QString, QByteArray> before = ProjectFiles();
    DrawOnPicture(RT_BITMAP, "sel.rect", {1, 1}, {6, 6});
    if (HasFatalFailure()) return;
    DrawOnPicture(RT_BITMAP, "circle", {0, 0}, {7, 7});
    if (HasFatalFailure()) return;
    Save();
    saved = ProjectFiles();
    ASSERT_EQ(saved.size(), before.size());
    for (const auto& [name, bytes] : before)
        if (name == QLatin1String("res/logo.bmp"))
            EXPECT_NE(saved[name], bytes) << "the logo was not written";
        else
            EXPECT_TRUE(saved[name] == bytes) << name.toStdString() << " changed";
    EXPECT_TRUE(saved[QStringLiteral("app.rc")].contains("IDB_LOGO                BITMAP                  \"res\\\\logo.bmp\""));
    Original = QDir(Original).filePath(QStringLiteral("res"));
    Project = QDir(Project).filePath(QStringLiteral("res"));
    CheckPicture("logo.bmp", {});
}

// A wizard's project whose res\\app.rc2, and a block of the script for builds alone, use names of
// resource.h that the program's reading never sees. The Identifiers page shows them used; Remove of one
// is refused with the place named and nothing changes (a build would no longer find the name). A name
// the .rc2 holds only in a comment and a string is unused: removed after the question, the saved project
// differs from the one read by its line in resource.h alone, and both compilers still build it.
TEST_F(TokenEditsWindow, NamesOnlyABuildUsesAreUsedOnTheIdentifiersPageInterop)
{
    OpenWizardProject("build-only-uses");
    if (HasFatalFailure()) return;
    // The table shown lacks the strings a build merges into it: the Messages pane names them.
    Form->FlushMessages();
    QString logged;
    QAbstractItemModel* messages = Form->ListViewMessages()->model();
    for (int r = 0; r < messages->rowCount(); ++r)
        for (int c = 0; c < messages->columnCount(); ++c) logged += messages->index(r, c).data().toString() + QLatin1Char('\n');
    EXPECT_TRUE(logged.contains(QLatin1String("A build compiles 2 more strings into the string tables shown, from blocks outside "
                                              "APSTUDIO_INVOKED: not shown (202, 203)")))
        << logged.toStdString();
    auto* frame = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
    ASSERT_NE(frame, nullptr);
    frame->PageControl->setCurrentIndex(0);
    Settle();
    QTreeView* list = frame->ListViewSymbols;
    // The symbol's row clicked, Remove clicked; the box that comes up read and answered by a click.
    const auto removeAnswering = [&](const char* Name, QMessageBox::StandardButton Answer) {
        QString shown;
        TResourceSymbol* symbol = Module()->Symbols()->Find(QLatin1String(Name));
        EXPECT_NE(symbol, nullptr) << Name;
        const QModelIndex row = symbol ? frame->FindSymbolRow(symbol) : QModelIndex();
        EXPECT_TRUE(row.isValid()) << Name;
        if (!row.isValid()) return shown;
        list->scrollTo(row);
        Click(list->viewport(), list->visualRect(row).center());
        auto* button = frame->findChild<QAbstractButton*>(QStringLiteral("ButtonRemove"));
        EXPECT_TRUE(button && button->isEnabled()) << Name;
        if (!button || !button->isEnabled()) return shown;
        QTimer::singleShot(0, qApp, [&] {
            auto* box = WaitForModal<QMessageBox>();
            if (!box) return;
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
            QAbstractButton* answer = box->button(Answer);
            if (answer) QTest::mouseClick(answer, Qt::LeftButton);
            else box->reject();
        });
        Click(button, button->rect().center());
        Settle();
        return shown;
    };
    const auto ticked = [&](const char* Name) {
        TResourceSymbol* symbol = Module()->Symbols()->Find(QLatin1String(Name));
        const QModelIndex row = symbol ? frame->FindSymbolRow(symbol) : QModelIndex();
        return row.isValid() && row.data(TFrameAtelierSymbols::RoleStateImage).toInt() == 0;
    };

    const struct {
        const char* Name;
        const char* Place; // where a build uses it; null for a name used nowhere
    } cases[] = {
        {"IDS_SAVED", "res\\app.rc2, line 12"},
        {"IDS_BUILD_NOTE", "app.rc, line 42"},
        {"IDS_SPARE", nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ticked(row.Name), row.Place != nullptr);
        if (!row.Place) continue;
        const QString box = removeAnswering(row.Name, QMessageBox::Ok);
        EXPECT_TRUE(box.startsWith(QLatin1String("Identifiers in use|"))) << box.toStdString();
        EXPECT_TRUE(box.contains(QLatin1String(row.Name) + QStringLiteral(" is used by ") + QLatin1String(row.Place))) << box.toStdString();
        EXPECT_NE(Module()->Symbols()->Find(QLatin1String(row.Name)), nullptr);
        EXPECT_TRUE(ticked(row.Name));
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(Form->Dirty());
    }

    const QString question = removeAnswering("IDS_SPARE", QMessageBox::Yes);
    EXPECT_EQ(question, QStringLiteral("Confirm|Are you sure you wish to delete the selected identifier(s)?"));
    EXPECT_EQ(Module()->Symbols()->Find(QStringLiteral("IDS_SPARE")), nullptr);
    Save();
    std::map<QString, QByteArray> expected = FilesBelow(Original);
    expected[QStringLiteral("resource.h")].replace("#define IDS_SPARE                       204\r\n", "");
    std::map<QString, QByteArray> saved = ProjectFiles();
    EXPECT_EQ(saved, expected);
    for (TResourceCompiler compiler : {TResourceCompiler::Windres, TResourceCompiler::LlvmRc}) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        QString errors;
        const TRecords before = CompileWizardProject(Original, &errors, compiler);
        if (before.empty() && errors.isEmpty()) continue; // not installed
        ASSERT_FALSE(before.empty()) << errors.toStdString();
        const TRecords after = CompileWizardProject(Project, &errors, compiler);
        EXPECT_EQ(after, before) << errors.toStdString();
    }
    CheckReopened();
    frame = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
    ASSERT_NE(frame, nullptr);
    list = frame->ListViewSymbols;
    EXPECT_TRUE(ticked("IDS_SAVED"));
    EXPECT_TRUE(ticked("IDS_BUILD_NOTE"));
}

// A byte typed in the binary view that no statement of a script writes (a version block of another name,
// bits of an accelerator table that no entry writes): refused there, with the reason above the editor and
// no box; the view shows the byte as read, nothing is marked, and the next byte typed in the same view is
// saved as usual.
TEST_F(TokenEditsWindow, ByteNoStatementWritesIsRefusedAtTheEditInterop)
{
    const struct {
        const char* Name;
        const char* Form;
        uint16_t Type;
        uint16_t Resource;
        int Offset;         // of the byte in the resource's data
        const char* Digit;  // typed over its high digit
        const char* Reason; // in the message
        int NextOffset;     // the next byte, typed whole
        const char* NextDigits;
        TChange NextChange;
        const char* Key;
    } rows[] = {
        // A 3 over the high digit of a block name's second character.
        {"version block V1rFileInfo", "version-nul", RT_VERSION, 1, 280, "3", "V1rFileInfo", 52, "02",
         {"app.rc", "FILEVERSION 1,0,0,1", "FILEVERSION 1,0,0,2"}, "#16/#1/0409"},
        {"version block S4ringFileInfo", "version-nul", RT_VERSION, 1, 100, "3", "S4ringFileInfo", 52, "02",
         {"app.rc", "FILEVERSION 1,0,0,1", "FILEVERSION 1,0,0,2"}, "#16/#1/0409"},
        // The table reads "O" Ctrl NOINVERT, F12, "X" Alt; the next byte is the last entry's key.
        {"accelerator flags with a bit of no flag", "wizard-menus", RT_ACCELERATOR, 102, 1, "4", "entry 1 as typed", 18, "51",
         {"app.rc", "\"X\",", "\"Q\","}, "#9/#102/0409"},
        {"accelerator virtual key's unused bits", "wizard-menus", RT_ACCELERATOR, 102, 3, "F", "entry 1 as typed", 18, "51",
         {"app.rc", "\"X\",", "\"Q\","}, "#9/#102/0409"},
        {"accelerator entry's last word, always 0", "wizard-menus", RT_ACCELERATOR, 102, 6, "1", "entry 1 as typed", 18, "51",
         {"app.rc", "\"X\",", "\"Q\","}, "#9/#102/0409"},
        {"accelerator's last entry mark taken off", "wizard-menus", RT_ACCELERATOR, 102, 16, "1", "entry 3 as typed", 18, "51",
         {"app.rc", "\"X\",", "\"Q\","}, "#9/#102/0409"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Open(row.Form, false);
        if (HasFatalFailure()) return;
        TCustomResourceItem* item = Item(row.Type, row.Resource);
        ASSERT_NE(item, nullptr);
        const QByteArray read = item->DataBytes();
        Prompts->Errors.clear();
        TypeByte(row.Type, row.Resource, row.Offset, QString::fromLatin1(row.Digit));
        if (HasFatalFailure()) return;
        Settle();
        // Said once above the editor, not in a box.
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        const QLabel* note = Form->FrameAtelier()->EditRefusalNote();
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().contains(QLatin1String(row.Reason))) << note->text().toStdString();
        item = Item(row.Type, row.Resource);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->DataBytes(), read);
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(Form->Dirty());
        THexDump* dump = ClickByte(item, row.Offset);
        ASSERT_NE(dump, nullptr);
        EXPECT_EQ(dump->Address()[row.Offset], uint8_t(read[row.Offset]));
        Prompts->Errors.clear();

        TypeByte(row.Type, row.Resource, row.NextOffset, QString::fromLatin1(row.NextDigits));
        if (HasFatalFailure()) return;
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        Save();
        CheckFiles({row.NextChange});
        CheckCompiled(row.Key);
        CheckReopened();
    }
}

// A wizard's About box shows the program's icon by its symbol (`ICON IDR_MAINFRAME,IDC_STATIC,...`): the
// symbol's references on the Identifiers page list the dialog beside the icon, and a new value typed there
// reaches the control as it reaches the icon. Ctrl+S writes the header's line alone; windres gives the icon
// its new number and the control the same, all else as read; the script reads back unmarked.
// On the Identifiers page, a #define of the project's files is changed where it stands: a number in the
// project's resource.h changes its line alone (the other #ifdef branch's definitions stay), and Ctrl+S
// writes it; a number a label's width takes, and a string define of a .rc2 whose text a dialog's label
// takes, change the resource with them as the compiler reads it (the label shows the new width and text),
// and Ctrl+S writes the #define line alone: windres builds the dialog with the new values, the rest as
// read, and the window reads it back unmarked.
TEST_F(TokenEditsWindow, DefinesOfTheProjectsFilesChangeWhereTheyStandInterop)
{
    Open("ifdef-define-branch", false);
    if (HasFatalFailure()) return;
    TypeSymbolValue(QStringLiteral("MY_LABEL_UNITS_MIN"), QStringLiteral("64"));
    if (HasFatalFailure()) return;
    Save();
    if (HasFatalFailure()) return;
    CheckFiles({{"resource.h", "#define MY_LABEL_UNITS_MIN 60", "#define MY_LABEL_UNITS_MIN 64"}});
    QString refusal;
    TypeSymbolValue(QStringLiteral("MY_VAL_UNITS"), QStringLiteral("80"), &refusal);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    auto* dialog = qobject_cast<TDialogResourceItem*>(Item(RT_DIALOG, 100));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Items()->Items(0)->Width(), 80);
    Save();
    if (HasFatalFailure()) return;
    CheckFiles({{"resource.h", "#define MY_LABEL_UNITS_MIN 60", "#define MY_LABEL_UNITS_MIN 64"},
                {"resource.h", "#define MY_VAL_UNITS  72", "#define MY_VAL_UNITS  80"}});
    CheckCompiled("#5/#100/0409");
    CheckReopened();

    Open("rc2-string-defines", false);
    if (HasFatalFailure()) return;
    TypeSymbolValue(QStringLiteral("APP_TAGLINE"), QStringLiteral("\"A demo\""), &refusal);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    dialog = qobject_cast<TDialogResourceItem*>(Item(RT_DIALOG, 102));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Items()->Items(0)->Text(), QStringLiteral("A demo"));
    // Ctrl+Z on the page takes the label's text back with the #define, Ctrl+Y gives both again.
    auto* symbols = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
    ASSERT_NE(symbols, nullptr);
    symbols->ListViewSymbols->setFocus();
    Settle();
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Module()->Symbols()->Find(QStringLiteral("APP_TAGLINE"))->LiteralValue(), QStringLiteral("\"The demo application\""));
    EXPECT_EQ(dialog->Items()->Items(0)->Text(), QStringLiteral("The demo application"));
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Module()->Symbols()->Find(QStringLiteral("APP_TAGLINE"))->LiteralValue(), QStringLiteral("\"A demo\""));
    EXPECT_EQ(dialog->Items()->Items(0)->Text(), QStringLiteral("A demo"));
    Save();
    if (HasFatalFailure()) return;
    CheckFiles({{"names.rc2", "\"The demo application\"", "\"A demo\""}});
    CheckCompiled("#5/#102/0409");
    CheckReopened();
}

// A #define of a header the script reads among its read-only symbols, in the project's folder and writable
// (version.h): no lock on the Identifiers page, Edit... takes its value, the save changes only its line and
// the build follows; a value typed back to the one read leaves the project unmarked and a save writes nothing.
TEST_F(TokenEditsWindow, ReadOnlyHeaderOfTheProjectIsEditedOnTheIdentifiersPageInterop)
{
    Open("readonly-version-h", false);
    if (HasFatalFailure()) return;
    auto* page = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
    ASSERT_NE(page, nullptr);
    page->PageControl->setCurrentIndex(0);
    Settle();
    auto* editButton = page->findChild<QPushButton*>(QStringLiteral("ButtonEdit"));
    ASSERT_NE(editButton, nullptr);
    const auto select = [&](const char* Name) {
        const QModelIndex row = page->FindSymbolRow(Module()->Symbols()->Find(QLatin1String(Name)));
        EXPECT_TRUE(row.isValid()) << Name;
        page->ListViewSymbols->scrollTo(row);
        Click(page->ListViewSymbols->viewport(), page->ListViewSymbols->visualRect(row).center());
        return row;
    };
    // The project's header is open to edits; the system's headers stay locked.
    const QModelIndex minor = select("PROD_MINOR");
    EXPECT_EQ(minor.siblingAtColumn(0).data(TSymbolRowsModel::RoleImage).toInt(), -1);
    EXPECT_TRUE(editButton->isEnabled());
    const QModelIndex system = select("VFT_APP");
    EXPECT_EQ(system.siblingAtColumn(0).data(TSymbolRowsModel::RoleImage).toInt(), 0);
    EXPECT_FALSE(editButton->isEnabled());

    TypeSymbolValue(QStringLiteral("PROD_MINOR"), QStringLiteral("2"));
    if (HasFatalFailure()) return;
    Save();
    if (HasFatalFailure()) return;
    CheckFiles({{"version.h", "#define PROD_MINOR 1", "#define PROD_MINOR 2"}});
    CheckCompiled("#16/#1/0409");
    CheckCompiled("#16/#1/0409", TResourceCompiler::LlvmRc);
    CheckReopened();
    if (HasFatalFailure()) return;

    // Typed away and back to the value read: unmarked, and Ctrl+S leaves every file as it is.
    const QByteArray header = ReadBytes(QDir(Project).filePath(QStringLiteral("version.h")));
    TypeSymbolValue(QStringLiteral("PROD_MINOR"), QStringLiteral("3"));
    if (HasFatalFailure()) return;
    EXPECT_TRUE(Form->Dirty());
    page = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
    ASSERT_NE(page, nullptr);
    const int rowBefore = page->FindSymbolRow(Module()->Symbols()->Find(QStringLiteral("PROD_MINOR"))).row();
    TypeSymbolValue(QStringLiteral("PROD_MINOR"), QStringLiteral("2"));
    if (HasFatalFailure()) return;
    EXPECT_FALSE(Form->Dirty());
    // The rows stay where they were.
    EXPECT_EQ(page->FindSymbolRow(Module()->Symbols()->Find(QStringLiteral("PROD_MINOR"))).row(), rowBefore);
    EXPECT_FALSE(Form->windowTitle().contains(QStringLiteral("Changed"))) << Form->windowTitle().toStdString();
    CtrlS();
    EXPECT_EQ(ReadBytes(QDir(Project).filePath(QStringLiteral("version.h"))), header);
    CheckFiles({{"version.h", "#define PROD_MINOR 1", "#define PROD_MINOR 2"}});
}

// A static text from the palette lacks the WS_GROUP its LTEXT statement gives: named IDC_LABEL and saved, its
// line says NOT WS_GROUP alone, as a person writes it (no "0 |"); windres and llvm-rc both make of it the
// dialog the program holds, the bit left out.
TEST_F(TokenEditsWindow, NewStaticWritesItsStyleAsAPersonDoesInterop)
{
    Open("dialog-discardable", false);
    if (HasFatalFailure()) return;
    OpenDialog(101);
    if (HasFatalFailure()) return;
    DrawPaletteControlAt(22, 10, 1);
    if (HasFatalFailure()) return;
    PaneText(QStringLiteral("ID"), QStringLiteral("IDC_LABEL"));
    auto* dialog = qobject_cast<TDialogResourceItem*>(Item(RT_DIALOG, 101));
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->Items()->Count(), 3);
    EXPECT_EQ(dialog->Items()->Items(2)->Style() & 0x00020000u, 0u) << "WS_GROUP";
    Save();
    if (HasFatalFailure()) return;
    const QByteArray script = ReadBytes(QDir(Project).filePath(QStringLiteral("app.rc")));
    EXPECT_TRUE(script.contains("    LTEXT           \"Static\",IDC_LABEL,22,10,19,8,NOT WS_GROUP\r\n")) << script.toStdString();
    TMemoryStream held;
    dialog->SaveToStream(held);
    for (const TResourceCompiler compiler : {TResourceCompiler::Windres, TResourceCompiler::LlvmRc}) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        QString errors;
        const TRecords records = Windres(Project, QStringLiteral("app.rc"), &errors, compiler);
        if (records.empty() && errors.isEmpty()) continue; // not installed
        ASSERT_TRUE(records.count(QStringLiteral("#5/#101/0409"))) << errors.toStdString();
        EXPECT_EQ(records.at(QStringLiteral("#5/#101/0409")).toHex().toStdString(), held.ToByteArray().toHex().toStdString());
    }
    CheckReopened();
}

// The References pane of a #define lists every resource that takes a value from it, through other
// #defines made of it to any depth (a part of the version's composed #define), and a string of a string
// table by its ID.
TEST_F(TokenEditsWindow, ReferencesNameEveryUseThroughOtherDefinesInterop)
{
    const QString version = ResourceTypeToFriendlyName(TResourceIdent::FromOrdinal(RT_VERSION));
    const QString strings = ResourceTypeToFriendlyName(TResourceIdent::FromOrdinal(RT_STRING));
    const QString dialog = ResourceTypeToFriendlyName(TResourceIdent::FromOrdinal(RT_DIALOG));
    const struct {
        const char* Form;
        const char* Script;
        const char* Symbol;
        QStringList Rows; // "type|ID", in the pane's order
    } cases[] = {
        {"composed-version", "version.rc", "APP_VERSION_BUILD", {version + QStringLiteral("|VS_VERSION_INFO")}},
        {"composed-version", "version.rc", "APP_VERSION_NUMBER", {version + QStringLiteral("|VS_VERSION_INFO")}},
        {"rc2-string-defines", "app.rc", "APP_TITLE", {strings + QStringLiteral("|IDS_TITLE"), dialog + QStringLiteral("|IDD_ABOUT")}},
        {"rc2-string-defines", "app.rc", "APP_TAGLINE", {dialog + QStringLiteral("|IDD_ABOUT")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Form) + " " + c.Symbol);
        OpenProject(c.Form, c.Script);
        if (HasFatalFailure()) return;
        auto* frame = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
        ASSERT_NE(frame, nullptr);
        frame->PageControl->setCurrentIndex(0);
        Settle();
        TResourceSymbol* symbol = Module()->Symbols()->Find(QLatin1String(c.Symbol));
        ASSERT_NE(symbol, nullptr);
        const QModelIndex row = frame->FindSymbolRow(symbol);
        ASSERT_TRUE(row.isValid());
        frame->ListViewSymbols->scrollTo(row);
        Click(frame->ListViewSymbols->viewport(), frame->ListViewSymbols->visualRect(row).center());
        QStringList rows;
        for (int i = 0; i < frame->ListViewReferences->topLevelItemCount(); ++i)
            rows << frame->ListViewReferences->topLevelItem(i)->text(0) + QLatin1Char('|') + frame->ListViewReferences->topLevelItem(i)->text(1);
        EXPECT_EQ(rows, c.Rows);
        // In use, as its row's mark shows.
        EXPECT_EQ(row.data(TFrameAtelierSymbols::RoleStateImage).toInt(), 0);
    }
}

TEST_F(TokenEditsWindow, IconControlFollowsItsSymbolsValueInterop)
{
    Open("about-icon", false);
    if (HasFatalFailure()) return;
    auto* frame = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
    ASSERT_NE(frame, nullptr);
    frame->PageControl->setCurrentIndex(0);
    Settle();
    TResourceSymbol* symbol = Module()->Symbols()->Find(QStringLiteral("IDR_MAINFRAME"));
    ASSERT_NE(symbol, nullptr);
    const QModelIndex row = frame->FindSymbolRow(symbol);
    ASSERT_TRUE(row.isValid());
    frame->ListViewSymbols->scrollTo(row);
    Click(frame->ListViewSymbols->viewport(), frame->ListViewSymbols->visualRect(row).center());
    QStringList references;
    for (int i = 0; i < frame->ListViewReferences->topLevelItemCount(); ++i)
        references << frame->ListViewReferences->topLevelItem(i)->text(0) + QLatin1Char(' ') + frame->ListViewReferences->topLevelItem(i)->text(1);
    EXPECT_TRUE(references.contains(QStringLiteral("Dialog IDD_ABOUTBOX"))) << references.join(QStringLiteral(", ")).toStdString();

    TypeSymbolValue(QStringLiteral("IDR_MAINFRAME"), QStringLiteral("130"));
    if (HasFatalFailure()) return;
    auto* dialog = qobject_cast<TDialogResourceItem*>(Item(RT_DIALOG, 100));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ResourceIdentOrdinal(dialog->Items()->Items(0)->Text()), 130);
    Save();
    if (HasFatalFailure()) return;
    CheckFiles({{"resource.h", "IDR_MAINFRAME                   128", "IDR_MAINFRAME                   130"}});

    QString errors;
    const TRecords before = Windres(Original, QStringLiteral("app.rc"), &errors);
    if (!before.empty() || !errors.isEmpty()) {
        ASSERT_FALSE(before.empty()) << errors.toStdString();
        const TRecords after = Windres(Project, QStringLiteral("app.rc"), &errors);
        ASSERT_FALSE(after.empty()) << errors.toStdString();
        TRecords expected = before;
        expected[QStringLiteral("#14/#130/0409")] = expected[QStringLiteral("#14/#128/0409")];
        expected.erase(QStringLiteral("#14/#128/0409"));
        // The icon control's text, after its class (the static class, ordinal 0x82): the icon's ordinal.
        QByteArray& about = expected[QStringLiteral("#5/#100/0409")];
        const QByteArray read("\xff\xff\x82\x00\xff\xff\x80\x00", 8), moved("\xff\xff\x82\x00\xff\xff\x82\x00", 8);
        ASSERT_EQ(about.count(read), 1);
        about.replace(read, moved);
        EXPECT_EQ(after, expected);
    }
    CheckReopened();
    auto* reopened = qobject_cast<TDialogResourceItem*>(Item(RT_DIALOG, 100));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(ResourceIdentOrdinal(reopened->Items()->Items(0)->Text()), 130);
}

// A script with no header of its own (dialog-discardable): a new name typed as an ID in the Properties pane
// is defined in the script before the statement that first names it, and the statement names it in place
// of its number. Ctrl+S saves that and nothing else: both compilers build every resource as read, the
// window reads it back unmarked; the next edit saves too, and undoing both saves the files as read.
TEST_F(TokenEditsWindow, NameTypedAsAnIDInAScriptWithoutAHeaderIsDefinedInTheScriptInterop)
{
    const char* const dialogLine = "101 DIALOG DISCARDABLE  0, 0, 186, 80\r\n";
    const struct {
        const char* Road;
        std::function<void(TokenEditsWindow&)> Gesture;
        std::vector<TChange> Changes;
    } rows[] = {
        {"the dialog's ID",
         [](TokenEditsWindow& t) {
             t.OpenDialog(101);
             t.ClickDialog();
             t.PaneText(QStringLiteral("ID"), QStringLiteral("IDD_INFO"));
         },
         {{"app.rc", dialogLine, "#define IDD_INFO 101\r\nIDD_INFO DIALOG DISCARDABLE  0, 0, 186, 80\r\n"}}},
        {"a control's ID",
         [](TokenEditsWindow& t) { t.TypeControlID(101, 1, QStringLiteral("IDC_PASSWORD")); },
         {{"app.rc", dialogLine, "#define IDC_PASSWORD 1001\r\n101 DIALOG DISCARDABLE  0, 0, 186, 80\r\n"},
          {"app.rc", "EDITTEXT        1001,", "EDITTEXT        IDC_PASSWORD,"}}},
    };
    enum class TNext { Reopened, NextEdit, UndoneUnsaved, UndoneSaved };
    const struct {
        TNext Next;
        const char* Name;
    } nexts[] = {{TNext::Reopened, "reopened"},
                 {TNext::NextEdit, "then a caption saved"},
                 {TNext::UndoneUnsaved, "then a caption, both undone before a save"},
                 {TNext::UndoneSaved, "then a caption, both saved, then both undone"}};
    for (const auto& row : rows)
        for (const auto& next : nexts) {
            SCOPED_TRACE(std::string(row.Road) + ", " + next.Name);
            Open("dialog-discardable", false);
            if (HasFatalFailure()) return;
            row.Gesture(*this);
            if (HasFatalFailure()) return;
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            if (next.Next != TNext::UndoneUnsaved) {
                Save();
                CheckFiles(row.Changes);
                for (TResourceCompiler compiler : ResourceCompilers) {
                    SCOPED_TRACE(ResourceCompilerName(compiler));
                    CheckCompiled(nullptr, compiler);
                }
            }
            if (next.Next == TNext::Reopened) {
                CheckReopened();
                continue;
            }
            TypeCaption(101, QStringLiteral("Info"));
            if (HasFatalFailure()) return;
            if (next.Next != TNext::UndoneUnsaved) {
                Save();
                std::vector<TChange> changes = row.Changes;
                changes.push_back({"app.rc", "CAPTION \"About\"", "CAPTION \"Info\""});
                CheckFiles(changes);
                CheckCompiled("#5/#101/0409");
            }
            if (next.Next != TNext::NextEdit) {
                ClickDialog();
                Key(Qt::Key_Z, Qt::ControlModifier);
                Key(Qt::Key_Z, Qt::ControlModifier);
                CtrlS();
                EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
                CheckFiles({});
            }
            CheckReopened();
        }
}

// The question of a #define that gives other values too, answered with Enter as a person answers it:
// whichever editor the value was typed in, Enter writes only the typed value, at its statement, and the
// other values the #define gives stay with it.
TEST_F(TokenEditsWindow, EnterOnTheSharedDefinitionQuestionChangesOnlyTheTypedValueInterop)
{
    const std::unique_ptr<IMainFormPrompts> boxes = CreateMainFormPrompts();
    const struct {
        const char* Editor;
        std::function<void()> Gesture;
        TChange Change;
    } roads[] = {
        {"version editor", [this] { TypeFileVersion(QStringLiteral("5.5.4.0")); },
         {"app.rc", "FILEVERSION\tVERSION_WORDS", "FILEVERSION\t5, 5, 4, 0"}},
        {"binary view", [this] { TypeByte(RT_VERSION, 1, 52, QStringLiteral("01")); },
         {"app.rc", "FILEVERSION\tVERSION_WORDS", "FILEVERSION\t5, 5, 3, 1"}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Editor);
        Open("version-macros", false);
        if (HasFatalFailure()) return;
        Prompts->Asked.clear();
        Prompts->Boxes = boxes.get();
        TBoxAnswer box(Qt::Key_Return);
        road.Gesture();
        box.Stop();
        Prompts->Boxes = nullptr;
        Settle();
        ASSERT_FALSE(box.TimedOut) << box.Text.toStdString();
        ASSERT_TRUE(box.Answered) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(box.Text.contains(QStringLiteral("VERSION_WORDS"))) << box.Text.toStdString();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        Save();
        CheckFiles({road.Change});
        CheckCompiled("#16/#1/0409");
    }
}

// A translation typed in the binary view that no string table uses is told once in the Messages pane, named
// as the string table names it (language, then character set), not again at each byte typed after it.
TEST_F(TokenEditsWindow, AMissingTranslationIsToldOnceAsItsTableNamesItInterop)
{
    Open("version-nul", false);
    if (HasFatalFailure()) return;
    auto shown = [this] {
        Form->FlushMessages();
        QStringList messages;
        for (int i = 0; i < Form->MessageList()->rowCount(); ++i) messages << Form->MessageList()->Text(i);
        return messages;
    };
    TypeByte(RT_VERSION, 1, 336, QStringLiteral("07"));
    if (HasFatalFailure()) return;
    TypeByte(RT_VERSION, 1, 52, QStringLiteral("02"));
    if (HasFatalFailure()) return;
    TypeByte(RT_VERSION, 1, 52, QStringLiteral("03"));
    if (HasFatalFailure()) return;
    const QStringList messages = shown();
    const QString told = QStringLiteral("Missing translation item:  040904B0");
    EXPECT_EQ(messages.count(told), 1) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.filter(QStringLiteral("04B00409")).isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// A #define that an edit elsewhere changes (answered so: the definition changes with it) shows its new text
// on the Identifiers page, its text as read after Ctrl+Z in that editor, the new one after Ctrl+Y, with no
// save between; the save writes the #define line alone, and an undo after it shows what the next save writes.
TEST_F(TokenEditsWindow, IdentifiersPageShowsDefinesAsEditsElsewhereLeaveThemInterop)
{
    // Ctrl+Z or Ctrl+Y in the editor the edit was made in (still the one shown), its focus where a person
    // clicks first.
    const auto inStrings = [this](Qt::Key Key_) {
        TCustomResourceItem* table = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (qobject_cast<TStringListResourceItem*>(item) && item->Language() == English) table = item;
        auto* frame = OpenEditor<TFrameAtelierStrings>(table);
        ASSERT_NE(frame, nullptr);
        Click(frame->ListViewStrings->viewport(), QPoint(8, frame->ListViewStrings->viewport()->height() - 4));
        Key(Key_, Qt::ControlModifier);
    };
    const auto inVersion = [this](Qt::Key Key_) {
        TFrameAtelierVersion* frame = OpenVersion();
        ASSERT_NE(frame, nullptr);
        // A click on a flag's name (not its box): the focus in the editor, no cell's text box open.
        QTreeWidget* flags = frame->ListViewFlags;
        Click(flags->viewport(), flags->visualItemRect(flags->topLevelItem(0)).center());
        Key(Key_, Qt::ControlModifier);
    };
    const struct {
        const char* Form;
        const char* Edit;
        std::function<void()> Gesture;
        std::function<void(Qt::Key)> Undo;
        int Questions; // answered Yes
        const char* Symbol;
        const char* Read;
        const char* Becomes;
        TChange Change;
        QStringList Keys; // the records the edit changes
    } rows[] = {
        {"rc2-string-defines", "string whose text a .rc2 defines", [this] { TypeString(English, QStringLiteral("Demo"), QStringLiteral("Demo2")); },
         inStrings, 1, "APP_TITLE", "\"Demo\"", "\"Demo2\"", {"names.rc2", "\"Demo\"", "\"Demo2\""}, {"#5/#102/0409", "#6/#7/0409"}},
        {"header-version-macros", "version string whose text version.h defines",
         [this] { TypeVersionString(QStringLiteral("FileDescription"), QStringLiteral("Demo tool")); }, inVersion, 0, "APP_DESC_STR",
         "\"Demo application\"", "\"Demo tool\"", {"version.h", "\"Demo application\"", "\"Demo tool\""}, {"#16/#1/0409"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Form) + ": " + row.Edit);
        // The page's row as the person reads it: the Literal and Value cells.
        const auto shown = [&]() -> QStringList {
            auto* page = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
            EXPECT_NE(page, nullptr);
            if (!page) return {};
            page->PageControl->setCurrentIndex(0);
            Settle();
            const QModelIndex at = page->FindSymbolRow(Module()->Symbols()->Find(QLatin1String(row.Symbol)));
            EXPECT_TRUE(at.isValid());
            page->ListViewSymbols->scrollTo(at);
            return {at.siblingAtColumn(1).data().toString(), at.siblingAtColumn(2).data().toString()};
        };
        const auto edit = [&] {
            Open(row.Form, false);
            if (HasFatalFailure()) return;
            Prompts->Asked.clear();
            for (int i = 0; i < row.Questions; ++i) Prompts->Answers.push_back(IMainFormPrompts::paYes);
            row.Gesture();
            EXPECT_EQ(Prompts->Asked.size(), row.Questions) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        };
        const QString read = QString::fromLatin1(row.Read), becomes = QString::fromLatin1(row.Becomes);
        Open(row.Form, false);
        if (HasFatalFailure()) return;
        EXPECT_EQ(shown(), QStringList({read, read}));
        edit();
        if (HasFatalFailure()) return;
        EXPECT_EQ(shown(), QStringList({becomes, becomes}));

        edit();
        if (HasFatalFailure()) return;
        row.Undo(Qt::Key_Z);
        EXPECT_FALSE(Form->Dirty());
        EXPECT_EQ(shown(), QStringList({read, read}));

        edit();
        if (HasFatalFailure()) return;
        row.Undo(Qt::Key_Z);
        row.Undo(Qt::Key_Y);
        EXPECT_EQ(shown(), QStringList({becomes, becomes}));
        Save();
        if (HasFatalFailure()) return;
        CheckFiles({row.Change});
        QString errors;
        const TRecords before = Windres(Original, QStringLiteral("app.rc"), &errors), after = Windres(Project, QStringLiteral("app.rc"), &errors);
        if (!before.empty()) {
            QStringList changed;
            for (const auto& [key, data] : before)
                if (!after.count(key) || after.at(key) != data) changed << key;
            EXPECT_EQ(changed, row.Keys) << errors.toStdString();
            EXPECT_EQ(after.size(), before.size());
        }
        EXPECT_EQ(shown(), QStringList({becomes, becomes}));
        CheckReopened();

        // Undone after a save: the next save writes the text read again, and the page says so.
        edit();
        if (HasFatalFailure()) return;
        Save();
        if (HasFatalFailure()) return;
        row.Undo(Qt::Key_Z);
        EXPECT_TRUE(Form->Dirty());
        EXPECT_EQ(shown(), QStringList({read, read}));
    }
}

// After Save and Undo, the same text typed again changes the #define again (the other values it gives went
// back with the undo): the question comes again, and Yes gives them the text with it.
TEST_F(TokenEditsWindow, SharedDefineTypedAgainAfterSaveAndUndoIsAskedAgainInterop)
{
    Open("rc2-string-defines", false);
    if (HasFatalFailure()) return;
    auto* dialog = qobject_cast<TDialogResourceItem*>(Item(RT_DIALOG, 102));
    ASSERT_NE(dialog, nullptr);
    Prompts->Answers.push_back(IMainFormPrompts::paYes);
    TypeString(English, QStringLiteral("Demo"), QStringLiteral("Demo2"));
    if (HasFatalFailure()) return;
    ASSERT_EQ(Prompts->Asked.size(), 1);
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Demo2"));
    Save();
    if (HasFatalFailure()) return;
    const std::map<QString, QByteArray> saved = ProjectFiles();
    CheckFiles({{"names.rc2", "\"Demo\"", "\"Demo2\""}});

    TCustomResourceItem* table = nullptr;
    for (TCustomResourceItem* item : *Module()->Items())
        if (qobject_cast<TStringListResourceItem*>(item) && item->Language() == English) table = item;
    auto* strings = OpenEditor<TFrameAtelierStrings>(table);
    ASSERT_NE(strings, nullptr);
    Click(strings->ListViewStrings->viewport(), QPoint(8, strings->ListViewStrings->viewport()->height() - 4));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Demo"));
    ASSERT_TRUE(Form->Dirty());

    // Cancel first: nothing changes.
    Prompts->Asked.clear();
    Prompts->Answers.push_back(IMainFormPrompts::paCancel);
    TypeString(English, QStringLiteral("Demo"), QStringLiteral("Demo2"));
    if (HasFatalFailure()) return;
    ASSERT_EQ(Prompts->Asked.size(), 1) << "typed again without the question";
    EXPECT_TRUE(Prompts->Asked.front().contains(QStringLiteral("APP_TITLE"))) << Prompts->Asked.front().toStdString();
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Demo"));
    EXPECT_EQ(qobject_cast<TStringListResourceItem*>(table)->Strings()->FindID(101)->Value(), QStringLiteral("Demo"));

    Prompts->Asked.clear();
    Prompts->Answers.push_back(IMainFormPrompts::paYes);
    TypeString(English, QStringLiteral("Demo"), QStringLiteral("Demo2"));
    if (HasFatalFailure()) return;
    EXPECT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Demo2")) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
    // Saved without a word: the files as the first save wrote them.
    Prompts->Asked.clear();
    CtrlS();
    EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ProjectFiles(), saved);
    CheckReopened();
}

// A define changed from the version editor (Yes) reaches every value it gives, the string of a literal and
// the define ("About " PROD_NAME) too; a second edit of another of its values asks about that value alone
// and keeps the first answer: the string around the define writes its literal, a version string answered
// with Enter is written where it uses the define. A hand bump of the define afterwards still reaches them.
TEST_F(TokenEditsWindow, SecondEditOfADefinesValueKeepsTheFirstAnswerInterop)
{
    const std::unique_ptr<IMainFormPrompts> boxes = CreateMainFormPrompts();
    const struct {
        const char* Name;
        std::function<void()> Gesture; // the second edit, answered with Enter where it asks
        bool Asks;
        std::vector<TChange> Changes;
        QStringList Bumped; // texts of the string block after PROD_NAME is bumped to "Third" by hand
    } rows[] = {
        {"no second edit", [] {}, false, {}, {QStringLiteral("About Third")}},
        {"the string around the define", [this] { TypeString(English, QStringLiteral("About Frobnicator Pro"), QStringLiteral("About the Frobnicator Pro")); },
         false, {{"app.rc", "\"About \" PROD_NAME", "\"About the \" PROD_NAME"}},
         {QStringLiteral("About the Third")}},
        {"a version string the define gives", [this] { TypeVersionString(QStringLiteral("FileDescription"), QStringLiteral("Frobnicator Pro X")); },
         true, {{"app.rc", "\"FileDescription\", PROD_NAME", "\"FileDescription\", \"Frobnicator Pro X\""}},
         {QStringLiteral("About Third")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Open("version-h-strings", false);
        if (HasFatalFailure()) return;
        Prompts->Asked.clear();
        Prompts->Answers.push_back(IMainFormPrompts::paYes);
        TypeVersionString(QStringLiteral("ProductName"), QStringLiteral("Frobnicator Pro"));
        if (HasFatalFailure()) return;
        ASSERT_EQ(Prompts->Asked.size(), 1);
        EXPECT_TRUE(Prompts->Asked.front().contains(QStringLiteral("string IDS_ABOUT"))) << Prompts->Asked.front().toStdString();
        TStringListResourceItem* table = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* strings = qobject_cast<TStringListResourceItem*>(item)) table = strings;
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Strings()->FindID(103)->Value(), QStringLiteral("About Frobnicator Pro"));

        Prompts->Asked.clear();
        Prompts->Boxes = boxes.get();
        TBoxAnswer box(Qt::Key_Return);
        row.Gesture();
        box.Stop();
        Prompts->Boxes = nullptr;
        Settle();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(box.TimedOut) << box.Text.toStdString();
        EXPECT_EQ(box.Answered, row.Asks) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        // The question is about the value typed, offering the definition, the first answer standing.
        if (row.Asks) {
            EXPECT_TRUE(box.Text.contains(QStringLiteral("No changes only \"FileDescription\""))) << box.Text.toStdString();
            EXPECT_FALSE(box.Text.contains(QStringLiteral("cannot take the edit"))) << box.Text.toStdString();
        }
        Save();
        if (HasFatalFailure()) return;
        std::vector<TChange> changes = row.Changes;
        changes.push_back({"version.h", "\"Frobnicator\"", "\"Frobnicator Pro\""});
        CheckFiles(changes);
        CheckReopened();
        if (HasFatalFailure()) return;

        // The define bumped by hand still reaches every value it gives.
        const QString header = QDir(Project).filePath(QStringLiteral("version.h"));
        ASSERT_TRUE(WriteBytes(header, ReadBytes(header).replace("\"Frobnicator Pro\"", "\"Third\"")));
        QString errors;
        const TRecords records = Windres(Project, QStringLiteral("app.rc"), &errors);
        if (records.empty() && errors.isEmpty()) continue; // windres is not installed
        ASSERT_FALSE(records.empty()) << errors.toStdString();
        const auto block = records.find(QStringLiteral("#6/#7/0409"));
        ASSERT_NE(block, records.end());
        // UTF-16 text as the records hold it (no byte order mark).
        const auto utf16 = [](const QString& Text) { return ToUtf16(Text).mid(2); };
        for (const QString& bumped : row.Bumped) EXPECT_TRUE(block->second.contains(utf16(bumped))) << bumped.toStdString();
        const auto version = records.find(QStringLiteral("#16/#1/0409"));
        ASSERT_NE(version, records.end());
        EXPECT_TRUE(version->second.contains(utf16(QStringLiteral("Third")))) << "ProductName";
    }
}

// An answer belongs to the saved state it was given in: after Ctrl+S and Ctrl+Z, a value from a #define that
// gives other values too, typed again as the save wrote it, asks once more whether the other values (given
// back by the undo) take the definition again. Yes: they do, and Ctrl+S writes what the first save wrote;
// No: as the question says (the others written at their uses, or, where the program cannot write them
// there, the edit left as it was). Every file beside the script changes only at the #define or the typed
// tokens, windres and llvm-rc build it, and the window reads it back unmarked. The Identifiers page edits
// the #define itself: nothing to ask, the values it gives follow it. The undo itself asks nothing.
TEST_F(TokenEditsWindow, ValueTypedAgainAfterSaveAndUndoIsAskedAgainInterop)
{
    const auto caption = [this] {
        OpenDialog(100);
        if (HasFatalFailure()) return;
        ClickDialog();
        PaneText(QStringLiteral("Caption"), QStringLiteral("Widget Studio 2"));
    };
    const auto width = [this] {
        OpenDialog(100);
        if (HasFatalFailure()) return;
        Click(Designed(Editor->DialogItem()->Items()->Items(0)), QPoint(4, 4));
        PaneText(QStringLiteral("Width"), QStringLiteral("60"));
    };
    const auto captionAndName = [this]() -> QString {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Item(RT_DIALOG, 100));
        auto* version = qobject_cast<TVersionResourceItem*>(Item(RT_VERSION, 1));
        if (!dialog || !version) return {};
        QString name;
        for (int i = 0; i < version->Strings()->Count(); ++i)
            if (version->Strings()->Items(i)->Key() == QLatin1String("ProductName")) name = version->Strings()->Items(i)->Value();
        return dialog->Caption() + QLatin1Char('|') + name;
    };
    const auto widths = [this]() -> QString {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Item(RT_DIALOG, 100));
        if (!dialog) return {};
        return QStringLiteral("%1|%2").arg(dialog->Items()->Items(0)->Width()).arg(dialog->Items()->Items(1)->Width());
    };
    const auto versions = [this]() -> QString {
        auto* version = qobject_cast<TVersionResourceItem*>(Item(RT_VERSION, 1));
        if (!version) return {};
        return QString::number(version->FileVersion(), 16) + QLatin1Char('|') + QString::number(version->ProductVersion(), 16);
    };
    const TChange productName{"version.h", "\"Widget Studio\"", "\"Widget Studio 2\""};
    const struct {
        const char* Road;
        const char* Form; // null: the wizard's project with its subfolder
        std::function<void()> Gesture;
        const char* Undo;     // the editor of the Ctrl+Z
        const char* Asks;     // the name the question again names; null: none
        IMainFormPrompts::TAnswer Again;
        std::function<QString()> Shown;
        const char* Typed;    // what Shown gives with the edit answered Yes
        const char* After;    // what Shown gives once the answer again is taken (read back alike); null: Typed
        std::vector<TChange> Changes; // the files saved after the answer, against those read
        QStringList Keys;               // the compiled records that differ from those read
    } roads[] = {
        {"Identifiers page number define", "shared-width", [this] { TypeSymbolValue(QStringLiteral("BTN_W"), QStringLiteral("60")); }, "symbols",
         nullptr, IMainFormPrompts::paYes, widths, "60|60", nullptr, {{"resource.h", "#define BTN_W 50", "#define BTN_W 60"}}, {"#5/#100/0409"}},
        {"dialog coordinate from a define", "shared-width", width, "dialog", "BTN_W", IMainFormPrompts::paYes, widths, "60|60", nullptr,
         {{"resource.h", "#define BTN_W 50", "#define BTN_W 60"}}, {"#5/#100/0409"}},
        {"dialog coordinate from a define", "shared-width", width, "dialog", "BTN_W", IMainFormPrompts::paNo, widths, "60|60", "60|50",
         {{"resource.h", "#define BTN_W 50", "#define BTN_W 60"}, {"app.rc", "IDC_B, COL_X, 30, BTN_W,", "IDC_B, COL_X, 30, 50,"}}, {"#5/#100/0409"}},
        {"version FILEVERSION part", "resource-h-version", [this] { TypeFileVersion(QStringLiteral("1.2.3.1")); }, "version",
         "APP_VERSION_WORDS", IMainFormPrompts::paYes, versions, "1000200030001|1000200030001", nullptr,
         {{"resource.h", "1, 2, 3, 0", "1, 2, 3, 1"}}, {"#16/#1/0409"}},
        {"version FILEVERSION part", "resource-h-version", [this] { TypeFileVersion(QStringLiteral("1.2.3.1")); }, "version",
         "APP_VERSION_WORDS", IMainFormPrompts::paNo, versions, "1000200030001|1000200030001", "1000200030001|1000200030000",
         {{"app.rc", "FILEVERSION    APP_VERSION_WORDS", "FILEVERSION    1, 2, 3, 1"}}, {"#16/#1/0409"}},
        {"version string from a define", nullptr, [this] { TypeVersionString(QStringLiteral("ProductName"), QStringLiteral("Widget Studio 2")); },
         "version", "VER_PRODUCTNAME_STR", IMainFormPrompts::paYes, captionAndName, "Widget Studio 2|Widget Studio 2", nullptr,
         {productName}, {"#16/#1/0409", "#5/#100/0409", "#6/#7/0409"}},
        // The dialog's caption and the string are other resources, which the version's check does not write.
        {"version string from a define", nullptr, [this] { TypeVersionString(QStringLiteral("ProductName"), QStringLiteral("Widget Studio 2")); },
         "version", "VER_PRODUCTNAME_STR", IMainFormPrompts::paNo, captionAndName, "Widget Studio 2|Widget Studio 2", "Widget Studio|Widget Studio", {}, {}},
        {"dialog caption from a define", nullptr, caption, "dialog", "VER_PRODUCTNAME_STR", IMainFormPrompts::paYes, captionAndName,
         "Widget Studio 2|Widget Studio 2", nullptr, {productName}, {"#16/#1/0409", "#5/#100/0409", "#6/#7/0409"}},
        {"dialog caption from a define", nullptr, caption, "dialog", "VER_PRODUCTNAME_STR", IMainFormPrompts::paNo, captionAndName,
         "Widget Studio 2|Widget Studio 2", "Widget Studio|Widget Studio", {}, {}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(std::string(road.Road) + (road.Again == IMainFormPrompts::paYes ? ", Yes" : ", No"));
        if (road.Form)
            Open(road.Form, false);
        else
            OpenWizardProject("scripts-as-read/wizard-rc2-version");
        if (HasFatalFailure()) return;
        const QString read = road.Shown();
        Prompts->Asked.clear();
        Prompts->Answers = {IMainFormPrompts::paYes};
        road.Gesture();
        if (HasFatalFailure()) return;
        EXPECT_EQ(Prompts->Asked.size(), road.Asks ? 1 : 0) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        const QString typed = road.Shown();
        EXPECT_EQ(typed, QString::fromLatin1(road.Typed));
        Save();
        if (HasFatalFailure()) return;
        const std::map<QString, QByteArray> saved = ProjectFiles();

        // The undo asks nothing: the question comes with the value typed again.
        Prompts->Asked.clear();
        Prompts->Answers = {IMainFormPrompts::paCancel};
        UndoIn(road.Undo);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(road.Shown(), read);
        ASSERT_TRUE(Form->Dirty());

        // Typed again as the save wrote it: asked once more.
        Prompts->Asked.clear();
        Prompts->Answers = {road.Again};
        road.Gesture();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Prompts->Asked.size(), road.Asks ? 1 : 0) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        if (road.Asks) EXPECT_TRUE(Prompts->Asked.front().contains(QLatin1String(road.Asks))) << Prompts->Asked.front().toStdString();
        const QString after = QString::fromLatin1(road.After ? road.After : road.Typed);
        EXPECT_EQ(road.Shown(), after);
        Prompts->Answers.clear();
        Prompts->Asked.clear();
        if (Form->Dirty()) {
            Save();
            if (HasFatalFailure()) return;
        }
        if (road.Again == IMainFormPrompts::paYes) EXPECT_EQ(ProjectFiles(), saved);
        CheckFiles(road.Changes);
        for (TResourceCompiler compiler : {TResourceCompiler::Windres, TResourceCompiler::LlvmRc}) {
            QString errors;
            const TRecords before = road.Form ? Windres(Original, QStringLiteral("app.rc"), &errors, compiler) : CompileWizardProject(Original, &errors, compiler);
            if (before.empty() && errors.isEmpty()) continue; // not installed
            ASSERT_FALSE(before.empty()) << errors.toStdString();
            const TRecords after = road.Form ? Windres(Project, QStringLiteral("app.rc"), &errors, compiler) : CompileWizardProject(Project, &errors, compiler);
            ASSERT_FALSE(after.empty()) << errors.toStdString();
            QStringList changed;
            for (const auto& [key, data] : before)
                if (!after.count(key) || after.at(key) != data) changed << key;
            changed.sort();
            QStringList keys = road.Keys;
            keys.sort();
            EXPECT_EQ(changed, keys) << ResourceCompilerName(compiler);
            EXPECT_EQ(after.size(), before.size());
        }
        CheckReopened();
        EXPECT_EQ(road.Shown(), after);
    }
}



// Ctrl+Z after Ctrl+S takes the step back in the editor where it was made, where a #define gave the value
// typed, and asks nothing (Cancel at hand changes nothing). The files hold what the save wrote, so every
// item that shows another value than they give stays marked, those the #define gave it to with it. Then,
// either Ctrl+S: every file of the project as read, which windres and llvm-rc build as they built the
// read copy, and the window reads them back unmarked; or the value typed again as saved: nothing is marked
// (the title without Changed), and Ctrl+S writes nothing.
TEST_F(TokenEditsWindow, UndoPastASaveStaysMarkedUntilTheFilesHoldWhatItShowsInterop)
{
    const auto tableString = [this](uint32_t ID) -> QString {
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* table = qobject_cast<TStringListResourceItem*>(item); table && table->Strings()->FindID(ID))
                return table->Strings()->FindID(ID)->Value();
        return {};
    };
    const auto productName = [this]() -> QString {
        auto* version = qobject_cast<TVersionResourceItem*>(Item(RT_VERSION, 1));
        if (!version) return {};
        for (int i = 0; i < version->Strings()->Count(); ++i)
            if (version->Strings()->Items(i)->Key() == QLatin1String("ProductName")) return version->Strings()->Items(i)->Value();
        return {};
    };
    const auto caption = [this](uint16_t Dialog) -> QString {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Item(RT_DIALOG, Dialog));
        return dialog ? dialog->Caption() : QString();
    };
    // rc2-string-defines: APP_TITLE of names.rc2 gives string IDS_TITLE and the dialog's caption.
    const auto title = [=]() -> QString { return tableString(101) + QLatin1Char('|') + caption(102); };
    // The wizard's project: VER_PRODUCTNAME_STR of version.h gives the caption, a string and ProductName.
    const auto product = [=]() -> QString { return caption(100) + QLatin1Char('|') + tableString(103) + QLatin1Char('|') + productName(); };
    // shared-width: BTN_W of resource.h gives the width of two buttons of one dialog.
    const auto widths = [this]() -> QString {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Item(RT_DIALOG, 100));
        if (!dialog) return {};
        return QStringLiteral("%1|%2").arg(dialog->Items()->Items(0)->Width()).arg(dialog->Items()->Items(1)->Width());
    };
    const auto typeCaption = [this] {
        OpenDialog(100);
        if (HasFatalFailure()) return;
        ClickDialog();
        PaneText(QStringLiteral("Caption"), QStringLiteral("Widget Studio 2"));
    };
    const auto typeWidth = [this] {
        OpenDialog(100);
        if (HasFatalFailure()) return;
        Click(Designed(Editor->DialogItem()->Items()->Items(0)), QPoint(4, 4));
        PaneText(QStringLiteral("Width"), QStringLiteral("60"));
    };
    const struct {
        const char* Road;
        const char* Form; // null: the wizard's project with its subfolder
        std::function<void()> Gesture; // answered Yes where it asks (the definition takes it)
        const char* Undo;              // the editor of the Ctrl+Z
        std::function<QString()> Shown;
        const char* Typed;             // what Shown gives after the gesture (before it: as read)
        QStringList Marked;            // the items marked after the undo
    } roads[] = {
        {"strings editor", "rc2-string-defines", [this] { TypeString(English, QStringLiteral("Demo"), QStringLiteral("Demo2")); }, "strings",
         title, "Demo2|Demo2", {QStringLiteral("IDD_ABOUT"), QStringLiteral("Strings")}},
        {"version editor", nullptr, [this] { TypeVersionString(QStringLiteral("ProductName"), QStringLiteral("Widget Studio 2")); }, "version",
         product, "Widget Studio 2|Widget Studio 2|Widget Studio 2", {QStringLiteral("IDD_ABOUTBOX"), QStringLiteral("Strings"), QStringLiteral("VS_VERSION_INFO")}},
        {"dialog editor, caption", nullptr, typeCaption, "dialog", product, "Widget Studio 2|Widget Studio 2|Widget Studio 2",
         {QStringLiteral("IDD_ABOUTBOX"), QStringLiteral("Strings"), QStringLiteral("VS_VERSION_INFO")}},
        {"dialog editor, coordinate", "shared-width", typeWidth, "dialog", widths, "60|60", {QStringLiteral("IDD_MAIN")}},
        {"Identifiers page, string define", "rc2-string-defines",
         [this] { TypeSymbolValue(QStringLiteral("APP_TITLE"), QStringLiteral("\"Demo2\"")); }, "symbols", title, "Demo2|Demo2",
         {QStringLiteral("IDD_ABOUT"), QStringLiteral("Strings")}},
        {"Identifiers page, number define", "shared-width", [this] { TypeSymbolValue(QStringLiteral("BTN_W"), QStringLiteral("60")); }, "symbols",
         widths, "60|60", {QStringLiteral("IDD_MAIN")}},
    };
    const auto compile = [this](bool Wizard, const QString& Folder, TResourceCompiler Compiler, QString* Errors) {
        return Wizard ? CompileWizardProject(Folder, Errors, Compiler) : Windres(Folder, QStringLiteral("app.rc"), Errors, Compiler);
    };
    const auto marked = [this] {
        QStringList names;
        for (TCustomResourceItem* item : *Module()->Items())
            if (item->Modified()) names << item->FriendlyName();
        names.sort();
        return names;
    };
    for (const auto& road : roads)
        for (const int how : {0, 1, 2}) {
            // 0: saved after the undo; 1: typed again after the undo; 2: undone before any save.
            const bool typedAgain = how == 1;
            SCOPED_TRACE(std::string(road.Road) + (how == 2 ? ", undone before any save" : typedAgain ? ", typed again after the undo" : ", saved after the undo"));
            if (road.Form)
                Open(road.Form, false);
            else
                OpenWizardProject("scripts-as-read/wizard-rc2-version");
            if (HasFatalFailure()) return;
            const QString read = road.Shown();
            Prompts->Answers = {IMainFormPrompts::paYes};
            road.Gesture();
            if (HasFatalFailure()) return;
            ASSERT_EQ(road.Shown(), QLatin1String(road.Typed));
            if (how == 2) {
                // Back at what was read by Ctrl+Z: nothing marked, the title unmarked, Ctrl+S writes nothing.
                Prompts->Asked.clear();
                UndoIn(road.Undo);
                if (HasFatalFailure()) return;
                EXPECT_EQ(road.Shown(), read);
                EXPECT_EQ(marked(), QStringList());
                EXPECT_FALSE(Form->Dirty());
                CtrlS();
                EXPECT_EQ(ProjectFiles(), FilesBelow(Original));
                continue;
            }
            Save();
            if (HasFatalFailure()) return;
            const std::map<QString, QByteArray> saved = ProjectFiles();
            ASSERT_NE(saved, FilesBelow(Original));

            Prompts->Asked.clear();
            Prompts->Answers = {IMainFormPrompts::paCancel};
            UndoIn(road.Undo);
            if (HasFatalFailure()) return;
            EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(road.Shown(), read);
            EXPECT_TRUE(Form->Dirty());
            QStringList expected = road.Marked;
            expected.sort();
            EXPECT_EQ(marked(), expected);

            Prompts->Asked.clear();
            Prompts->Errors.clear();
            if (!typedAgain) {
                Prompts->Answers.clear();
                CtrlS();
                EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
                EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
                EXPECT_FALSE(Form->Dirty());
                EXPECT_EQ(ProjectFiles(), FilesBelow(Original));
                for (TResourceCompiler compiler : {TResourceCompiler::Windres, TResourceCompiler::LlvmRc}) {
                    QString errors;
                    const TRecords before = compile(!road.Form, Original, compiler, &errors);
                    if (before.empty() && errors.isEmpty()) continue; // not installed
                    ASSERT_FALSE(before.empty()) << errors.toStdString();
                    const TRecords after = compile(!road.Form, Project, compiler, &errors);
                    EXPECT_EQ(after, before) << ResourceCompilerName(compiler) << ": " << errors.toStdString();
                }
                CheckReopened();
                EXPECT_EQ(road.Shown(), read);
                continue;
            }
            // Typed again as saved: a question about the other values the #define gives (given back by
            // the undo) at most, answered Yes.
            Prompts->Answers = {IMainFormPrompts::paYes};
            road.Gesture();
            if (HasFatalFailure()) return;
            EXPECT_LE(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(road.Shown(), QLatin1String(road.Typed));
            EXPECT_EQ(marked(), QStringList());
            EXPECT_FALSE(Form->Dirty());
            EXPECT_FALSE(Module()->Modified());
            EXPECT_FALSE(Form->windowTitle().contains(QStringLiteral("Changed"))) << Form->windowTitle().toStdString();
            Prompts->Answers.clear();
            CtrlS();
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(ProjectFiles(), saved);
            CheckReopened();
            EXPECT_EQ(road.Shown(), QLatin1String(road.Typed));
        }
}

// A thousand commands on the Identifiers page, then as many undos, the last one Ctrl+Z: every symbol as read,
// the controls named as read, nothing left to undo, nothing marked, the title unmarked, and Ctrl+S writes the
// very files that were read.
TEST_F(TokenEditsWindow, AThousandIdentifiersCommandsUndoneLeaveTheFilesAsReadInterop)
{
    const int count = 250, commands = 1000;
    QByteArray header = "//{{NO_DEPENDENCIES}}\r\n// Used by app.rc\r\n//\r\n";
    for (int i = 0; i < count; ++i) header += QStringLiteral("#define IDC_C%1 %2\r\n").arg(i).arg(1000 + i).toLatin1();
    const QByteArray script = "#include \"resource.h\"\r\n"
                              "100 DIALOGEX 0, 0, 120, 60\r\nCAPTION \"Main\"\r\nFONT 8, \"MS Shell Dlg\"\r\nBEGIN\r\n"
                              "    EDITTEXT IDC_C0,5,5,100,12\r\n    EDITTEXT IDC_C7,5,20,100,12\r\nEND\r\n";
    const struct {
        const char* Commands;
        // The symbol the K-th command changes, and whether it renames it rather than giving it a value.
        int (*Target)(int K);
        bool (*Renames)(int K);
    } roads[] = {
        {"one symbol's value over and over", [](int) { return 0; }, [](int) { return false; }},
        {"each symbol's value in turn", [](int K) { return K % 250; }, [](int) { return false; }},
        {"values and names in turn, the controls' symbols among them", [](int K) { return K * 7 % 250; }, [](int K) { return K % 3 == 1; }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Commands);
        CloseMainWindow(Form, Prompts);
        ScriptName = QStringLiteral("app.rc");
        Original = Dir.filePath(QStringLiteral("thousand-read-%1").arg(int(&road - roads)));
        Project = Dir.filePath(QStringLiteral("thousand-%1").arg(int(&road - roads)));
        for (const QString& folder : {Original, Project}) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(WriteBytes(QDir(folder).filePath(QStringLiteral("resource.h")), header));
            ASSERT_TRUE(WriteBytes(QDir(folder).filePath(QStringLiteral("app.rc")), script));
        }
        Form = ShowMainWindow(Prompts);
        Form->LoadFile(Script());
        Settle();
        ASSERT_NE(Module(), nullptr);
        ASSERT_FALSE(Form->Dirty());
        auto* page = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
        ASSERT_NE(page, nullptr);
        page->PageControl->setCurrentIndex(0);
        Settle();
        std::vector<TResourceSymbol*> symbols;
        for (int i = 0; i < count; ++i) {
            symbols.push_back(Module()->Symbols()->Find(QStringLiteral("IDC_C%1").arg(i)));
            ASSERT_NE(symbols.back(), nullptr) << i;
        }
        // Each command as the page's Edit... and Rename... take it, the dialog answered with the text.
        QString typed;
        page->OnExecuteEditSymbol = [&typed](TFormAtelierSymbolsEditSymbol& Dialog) {
            if (Dialog.NameOnly()) Dialog.SetSymbolName(typed);
            else Dialog.SetValue(typed);
            return true;
        };
        for (int k = 0; k < commands; ++k) {
            TResourceSymbol* symbol = symbols[size_t(road.Target(k))];
            const QModelIndex row = page->FindSymbolRow(symbol);
            ASSERT_TRUE(row.isValid()) << k;
            page->ListViewSymbols->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            if (road.Renames(k)) {
                typed = QStringLiteral("IDC_R%1").arg(k);
                page->ActionSymbolRename->trigger();
                ASSERT_EQ(symbol->Symbol(), typed) << k;
            } else {
                typed = QString::number(5000 + k);
                page->ActionSymbolEdit->trigger();
                ASSERT_EQ(symbol->LiteralValue(), typed) << k;
            }
        }
        page->OnExecuteEditSymbol = nullptr;
        for (int k = 1; k < commands; ++k) {
            ASSERT_TRUE(page->ActionEditUndo->isEnabled()) << k;
            page->ActionEditUndo->trigger();
        }
        UndoIn("symbols");
        if (HasFatalFailure()) return;
        EXPECT_FALSE(page->ActionEditUndo->isEnabled()) << "one step a command";
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(symbols[size_t(i)]->Symbol(), QStringLiteral("IDC_C%1").arg(i));
            EXPECT_EQ(symbols[size_t(i)]->LiteralValue(), QString::number(1000 + i)) << i;
            EXPECT_FALSE(symbols[size_t(i)]->Modified()) << i;
        }
        auto* dialog = qobject_cast<TDialogResourceItem*>(Item(RT_DIALOG, 100));
        ASSERT_NE(dialog, nullptr);
        QStringList ids;
        for (int i = 0; i < dialog->Items()->Count(); ++i) ids << dialog->Items()->Items(i)->ID()->ID();
        EXPECT_EQ(ids, QStringList({"IDC_C0", "IDC_C7"}));
        QStringList marked;
        for (TCustomResourceItem* item : *Module()->Items())
            if (item->Modified()) marked << item->FriendlyName();
        EXPECT_EQ(marked, QStringList());
        EXPECT_FALSE(Form->Dirty());
        CtrlS();
        EXPECT_EQ(ProjectFiles(), FilesBelow(Original));
    }
}


// Prompt strings keyed by the IDs of a menu's commands share those #defines with the menu, and no value:
// Ctrl+Z in the strings editor takes back the string typed and leaves the menu's entry typed since (no
// step of the table's), and Ctrl+S writes both as they show.
TEST_F(TokenEditsWindow, UndoOfAPromptStringLeavesTheMenuOfItsCommandInterop)
{
    Open("command-prompts", false);
    if (HasFatalFailure()) return;
    // The menu's entry first: the window's history takes back the latest step, here the string's.
    TypeMenuText(100, "0/0", QStringLiteral("&Open..."));
    if (HasFatalFailure()) return;
    TypeString(English, QStringLiteral("Opens a file"), QStringLiteral("Opens a document"));
    if (HasFatalFailure()) return;
    auto* menu = qobject_cast<TMenuResourceItem*>(Item(RT_MENU, 100));
    ASSERT_NE(menu, nullptr);
    const auto entry = [menu] { return menu->Items()->Items(0)->Items()->Items(0)->Text(); };
    ASSERT_EQ(entry(), QStringLiteral("&Open..."));

    UndoIn("strings");
    if (HasFatalFailure()) return;
    TStringListResourceItem* table = nullptr;
    for (TCustomResourceItem* item : *Module()->Items())
        if (auto* strings = qobject_cast<TStringListResourceItem*>(item)) table = strings;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Strings()->FindID(32771)->Value(), QStringLiteral("Opens a file"));
    EXPECT_EQ(entry(), QStringLiteral("&Open..."));
    Save();
    if (HasFatalFailure()) return;
    CheckFiles({{"app.rc", "\"&Open\",", "\"&Open...\","}});
    CheckCompiled("#4/#100/0409");
    CheckReopened();
}

// Project forms that keep values in files beside the script, each edited by one gesture (or two, the second
// judged against what the first left), and Ctrl+S: every file of the project against the one read (diff -r)
// differs only by the #define lines edited and the lines added; windres and llvm-rc give what they gave of
// the files read but the edited resources; the window reads the saved project back unmarked.
// A save refused tells why in its box and in the Messages pane beside the other errors; nothing is written.
TEST_F(TokenEditsWindow, RefusedSaveIsToldInTheMessagesPaneInterop)
{
    OpenProject("header-version-macros");
    if (HasFatalFailure()) return;
    TypeSymbolValue(QStringLiteral("APP_VER_NUM"), QStringLiteral("1,2,5,0"));
    if (HasFatalFailure()) return;
    // Made read-only by another program before the save.
    const QString header = QDir(Project).filePath(QStringLiteral("version.h"));
    ASSERT_TRUE(QFile::setPermissions(header, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    Prompts->Errors.clear();
    CtrlS();
    ASSERT_EQ(Prompts->Errors.size(), 1) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
    const QString error = Prompts->Errors.front().section(QStringLiteral(": "), 1, -1);
    EXPECT_TRUE(error.contains(QStringLiteral("version.h"))) << error.toStdString();
    Form->FlushMessages();
    QStringList messages;
    QAbstractItemModel* model = Form->ListViewMessages()->model();
    for (int row = 0; row < model->rowCount(); ++row) messages << model->index(row, 1).data().toString();
    EXPECT_TRUE(messages.contains(error)) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Form->Dirty());
    std::map<QString, QByteArray> read = FilesBelow(Original);
    EXPECT_TRUE(ProjectFiles() == read);
}

TEST_F(TokenEditsWindow, ProjectFormsChangeOnlyTheirDefinesOrNewLinesInterop)
{
    struct TQuestion {
        IMainFormPrompts::TAnswer Answer;
        QStringList Names, NotNames; // the #defines the question asks about, and those it must not
    };
    struct TLines {
        const char* File;
        QStringList Gone;  // whole lines
        QStringList Added; // patterns of whole lines
    };
    const auto typeVersion = [this](const char* Row, const char* Typed) {
        return [=, this] {
            TFrameAtelierVersion* version = OpenVersion();
            ASSERT_NE(version, nullptr);
            TypeVersionCell(version->ValueListEditorFileInfo, QLatin1String(Row), QLatin1String(Typed));
        };
    };
    const auto addString = [this](const char* Typed) {
        return [=, this] {
            TCustomResourceItem* table = nullptr;
            for (TCustomResourceItem* item : *Module()->Items())
                if (qobject_cast<TStringListResourceItem*>(item)) table = item;
            auto* frame = OpenEditor<TFrameAtelierStrings>(table);
            ASSERT_NE(frame, nullptr);
            frame->ListViewStrings->setFocus();
            Key(Qt::Key_End);
            Key(Qt::Key_Insert);
            TypeOverAndEnter(QLatin1String(Typed));
        };
    };
    const auto symbolValue = [this](const char* Name, const char* Value) {
        return [=, this] {
            TypeSymbolValue(QLatin1String(Name), QLatin1String(Value));
            // Back in the main window once the value's dialog is gone, as a person goes on there.
            Form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
            Settle();
        };
    };
    const struct {
        const char* Name;
        const char* Form;
        const char* Script;
        std::vector<std::pair<std::function<void()>, std::optional<TQuestion>>> Gestures; // each with the question it asks
        // Files another program writes after the gestures, and Overwrite chosen at the save's question.
        std::vector<std::pair<const char*, std::pair<const char*, const char*>>> Elsewhere;
        std::vector<TLines> Lines;
        QStringList Records; // prefixes of the compiled records that change
        // A #define and the text the Identifiers page shows of it once saved (none: not looked at).
        std::pair<const char*, const char*> Shown = {nullptr, nullptr};
    } rows[] = {
        {"a fragment's own header, on the Identifiers page", "two-resource-h", "app.rc",
         {{symbolValue("IDS_OTHER", "2330"), std::nullopt}},
         {},
         {{"sub/resource.h", {"#define IDS_OTHER 2320"}, {"#define IDS_OTHER 2330"}}},
         {"#6/"}},
        {"a header only the fragment includes, on the Identifiers page", "included-fragment", "app.rc",
         {{symbolValue("IDS_HELLO", "2330"), std::nullopt}},
         {},
         {{"resource.h", {"#define IDS_HELLO 100"}, {"#define IDS_HELLO 2330"}}},
         {"#6/"}},
        {"the wizard's version typed twice, Yes twice", "wizard-rc2-version", "app.rc",
         {{typeVersion("File Version", "2.4.118.0"), TQuestion{IMainFormPrompts::paYes, {"VER_BUILD"}, {}}},
          {typeVersion("File Version", "2.5.118.0"), TQuestion{IMainFormPrompts::paYes, {"VER_MINOR"}, {"VER_BUILD"}}}},
         {},
         {{"version.h", {"#define VER_MINOR 4", "#define VER_BUILD 117"}, {"#define VER_MINOR 5", "#define VER_BUILD 118"}}},
         {"#16/"}},
        {"a composed version typed twice, Yes twice", "composed-version", "version.rc",
         {{typeVersion("File Version", "0.0.0.5"), TQuestion{IMainFormPrompts::paYes, {"APP_VERSION_REVISION"}, {}}},
          {typeVersion("File Version", "0.1.0.5"), TQuestion{IMainFormPrompts::paYes, {"APP_VERSION_MINOR"}, {"APP_VERSION_REVISION"}}}},
         {},
         {{"include/appres.h", {"#define APP_VERSION_MINOR 0", "#define APP_VERSION_REVISION 0"},
           {"#define APP_VERSION_MINOR 1", "#define APP_VERSION_REVISION 5"}}},
         {"#16/"}},
        {"a string added while another program changed the .rc2 and the header, Overwrite", "rc2-string-defines", "app.rc",
         {{addString("Added"), std::nullopt}},
         {{"names.rc2", {"\"The demo application\"", "\"Changed outside\""}}, {"resource.h", {"#define IDC_STATIC", "#define IDS_EXTERNAL 200\n#define IDC_STATIC"}}},
         // The other program's new #define stays; its value of the .rc2's #define is Atelier's again.
         {{"resource.h", {}, {"#define IDS_EXTERNAL 200", "#define IDS_\\w+\\s+\\d+"}}, {"app.rc", {}, {"\\s+IDS_\\w+\\s+\"Added\""}}},
         {"#6/"}},
        {"a composed version, this value, then the product version, Yes", "composed-version", "version.rc",
         {{typeVersion("File Version", "0.0.0.5"), TQuestion{IMainFormPrompts::paNo, {"APP_VERSION_REVISION"}, {}}},
          {typeVersion("Product Version", "3.0.0.0"), TQuestion{IMainFormPrompts::paYes, {"APP_VERSION_MAJOR", "FILEVERSION"}, {}}}},
         {},
         {{"include/appres.h", {"#define APP_VERSION_MAJOR 0"}, {"#define APP_VERSION_MAJOR 3"}},
          {"version.rc", {" FILEVERSION APP_VERSION_NUMBER"}, {" FILEVERSION APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,5"}}},
         {"#16/"}},
        // A release bump: the #define changed on the Identifiers page, then the value it gives typed in its
        // editor before a save. The value typed last is the one the #define's line holds.
        {"a version.h define on the page, then the file version it gives (no question)", "header-version-macros", "app.rc",
         {{symbolValue("APP_VER_NUM", "1,2,5,0"), std::nullopt}, {typeVersion("File Version", "1.2.6.0"), std::nullopt}},
         {},
         {{"version.h", {"#define APP_VER_NUM 1,2,3,4"}, {"#define APP_VER_NUM 1,2,6,0"}}},
         {"#16/"},
         {"APP_VER_NUM", "1,2,6,0"}},
        {"a .rc2 string define on the page, then the string it gives, Yes", "rc2-string-defines", "app.rc",
         {{symbolValue("APP_TITLE", "\"Demo Pro\""), std::nullopt},
          {[this] { TypeString(English, QStringLiteral("Demo Pro"), QStringLiteral("Demo Ultimate")); },
           TQuestion{IMainFormPrompts::paYes, {"APP_TITLE"}, {}}}},
         {},
         {{"names.rc2", {"#define APP_TITLE       \"Demo\""}, {"#define APP_TITLE\\s+\"Demo Ultimate\""}}},
         {"#6/", "#5/"},
         {"APP_TITLE", "\"Demo Ultimate\""}},
        {"a resource.h define on the page, then the file version it gives, Yes", "resource-h-version", "app.rc",
         {{symbolValue("APP_VERSION_WORDS", "1, 2, 4, 0"), std::nullopt},
          {typeVersion("File Version", "1.2.5.0"), TQuestion{IMainFormPrompts::paYes, {"APP_VERSION_WORDS"}, {}}}},
         {},
         {{"resource.h", {"#define APP_VERSION_WORDS 1, 2, 3, 0"}, {"#define APP_VERSION_WORDS 1,\\s*2,\\s*5,\\s*0"}}},
         {"#16/"}},
    };
    const auto lines = [](const QByteArray& Bytes) { return QString::fromUtf8(Bytes).remove(QLatin1Char('\r')).split(QLatin1Char('\n')); };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        OpenProject(row.Form, row.Script);
        if (HasFatalFailure()) return;
        int turn = 0;
        for (const auto& [gesture, question] : row.Gestures) {
            SCOPED_TRACE(++turn);
            Prompts->Asked.clear();
            Prompts->Answers.clear();
            if (question) Prompts->Answers.push_back(question->Answer);
            gesture();
            Settle();
            if (HasFatalFailure()) return;
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            ASSERT_EQ(Prompts->Asked.size(), question ? 1 : 0) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
            if (!question) continue;
            // Its first line names the #defines it asks about.
            const QString asked = Prompts->Asked.front().section(QLatin1Char('\n'), 0, 0);
            for (const QString& name : question->Names) EXPECT_TRUE(asked.contains(name)) << name.toStdString() << " in: " << asked.toStdString();
            for (const QString& name : question->NotNames) EXPECT_FALSE(asked.contains(name)) << name.toStdString() << " in: " << asked.toStdString();
        }
        for (const auto& [file, change] : row.Elsewhere) {
            const QString path = QDir(Project).filePath(QLatin1String(file));
            QByteArray bytes = ReadBytes(path);
            ASSERT_EQ(bytes.count(change.first), 1) << file;
            QTest::qWait(20); // another time than the one read
            ASSERT_TRUE(WriteBytes(path, bytes.replace(change.first, change.second)));
        }
        Prompts->Asked.clear();
        Prompts->Errors.clear();
        Prompts->ChangedElsewhereAnswer = row.Elsewhere.empty() ? IMainFormPrompts::paCancel : IMainFormPrompts::paYes;
        ASSERT_TRUE(Form->Dirty());
        CtrlS();
        Prompts->ChangedElsewhereAnswer = IMainFormPrompts::paCancel;
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Prompts->Asked.size(), row.Elsewhere.empty() ? 0 : 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(Form->Dirty());
        if (row.Shown.first) {
            TResourceSymbol* symbol = Module()->Symbols()->Find(QLatin1String(row.Shown.first));
            ASSERT_NE(symbol, nullptr);
            EXPECT_EQ(symbol->LiteralValue(), QLatin1String(row.Shown.second));
        }

        // diff -r: the lines each file lost and gained.
        const std::map<QString, QByteArray> read = FilesBelow(Original), saved = ProjectFiles();
        QStringList names;
        for (const auto& [name, bytes] : read) names << name;
        for (const auto& [name, bytes] : saved)
            if (!read.count(name)) names << name;
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(read.count(name) && saved.count(name)) << "a file came or went";
            const TLines* expected = nullptr;
            for (const TLines& l : row.Lines)
                if (name == QLatin1String(l.File)) expected = &l;
            if (!expected) {
                EXPECT_TRUE(saved.at(name) == read.at(name)) << QString::fromUtf8(saved.at(name)).toStdString();
                continue;
            }
            QStringList gone = lines(read.at(name)), added = lines(saved.at(name));
            for (const QString& line : lines(read.at(name)))
                if (added.removeOne(line)) gone.removeOne(line);
            EXPECT_EQ(gone.join(QLatin1Char('|')).toStdString(), expected->Gone.join(QLatin1Char('|')).toStdString());
            EXPECT_EQ(added.size(), expected->Added.size()) << added.join(QLatin1Char('|')).toStdString();
            for (const QString& pattern : expected->Added) {
                const QRegularExpression match(QStringLiteral("^") + pattern + QStringLiteral("$"));
                EXPECT_TRUE(std::any_of(added.cbegin(), added.cend(), [&](const QString& Line) { return match.match(Line).hasMatch(); }))
                    << pattern.toStdString() << " among " << added.join(QLatin1Char('|')).toStdString();
            }
        }

        // Both compilers: the records read but the edited ones.
        for (TResourceCompiler compiler : {TResourceCompiler::Windres, TResourceCompiler::LlvmRc}) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            QString errors;
            const TRecords before = CompileWizardProject(Original, &errors, compiler, ScriptName);
            if (before.empty() && errors.isEmpty()) continue; // not installed
            ASSERT_FALSE(before.empty()) << errors.toStdString();
            const TRecords after = CompileWizardProject(Project, &errors, compiler, ScriptName);
            ASSERT_FALSE(after.empty()) << errors.toStdString();
            const auto editedRecord = [&row](const QString& Key) {
                return std::any_of(row.Records.cbegin(), row.Records.cend(), [&Key](const QString& Prefix) { return Key.startsWith(Prefix); });
            };
            bool edited = false;
            for (const auto& [key, data] : before) {
                const bool kept = after.count(key) && after.at(key) == data;
                if (editedRecord(key)) edited = edited || !kept;
                else EXPECT_TRUE(kept) << key.toStdString();
            }
            for (const auto& [key, data] : after) {
                if (!before.count(key)) EXPECT_TRUE(editedRecord(key)) << key.toStdString();
                edited = edited || !before.count(key);
            }
            EXPECT_TRUE(edited) << "the edit did not reach the build";
        }
        CheckReopened();
        if (HasFatalFailure()) return;
    }
}

} // namespace

} // namespace token_edits_window_test
