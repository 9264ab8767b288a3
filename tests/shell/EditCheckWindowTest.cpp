// Edits of scripts written by others, typed in the real docked main window: a value that common.ver or a
// file of the kit's include folder makes is refused as it is typed, with the reason, where the editors
// show refused values; the item stays as read and unmarked, and Ctrl+S then writes nothing. A version that
// one #define of the script gives together with another is asked about before it changes: Yes writes only
// it (windres compiles the saved script, which differs only there), Cancel leaves everything as it was.
#include "../platform/PeerTools.h"
#include "ScriptGesturesTesting.h"

#include "editors/koAtelierStrings.h"
#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "kinds/koResourceModuleRC.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

// Its own names: the test files of a folder compile together.
namespace edit_check_window_test {

namespace {

const char* const Fixtures = ATELIER_TESTS_DIR "/fixtures/rc/edit-check";

class EditCheckWindow : public ScriptGesturesFixture {
protected:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierStrings_Initialize();
        koAtelierVersion_Initialize();
        koAtelierMenu_Initialize();
        QDir().mkpath(Dir.filePath(QStringLiteral("sdk")));
        for (const QString& name : {QStringLiteral("drv.rc"), QStringLiteral("shared.rc"), QStringLiteral("strings.rc"), QStringLiteral("sdk/vendor.rc"),
                                    QStringLiteral("ui.rc"), QStringLiteral("ui.h"), QStringLiteral("shared-ui.rc"), QStringLiteral("sdk/vendorui.rc")})
            ASSERT_TRUE(QFile::copy(QString::fromLatin1(Fixtures) + QLatin1Char('/') + name, Dir.filePath(name)));
        // The kit's include folder, which the program does not write.
        qputenv("ATELIER_RC_INCLUDE", Dir.filePath(QStringLiteral("sdk")).toLocal8Bit());
        TResourceModuleReaderRC::LoadDefaultConfig();
        AgeFiles(Dir.path());
        AgeFiles(Dir.filePath(QStringLiteral("sdk")));
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        qunsetenv("ATELIER_RC_INCLUDE");
        TResourceModuleReaderRC::LoadDefaultConfig();
        koAtelierMenu_Finalize();
        koAtelierVersion_Finalize();
        koAtelierStrings_Finalize();
        ScriptGesturesFixture::TearDown();
    }
public:
    // For the gestures and checks of the case tables.
    using ScriptGesturesFixture::Click;
    using ScriptGesturesFixture::Designed;
    using ScriptGesturesFixture::Editor;
    using ScriptGesturesFixture::Key;
    using ScriptGesturesFixture::Shown;
    // The gestures, for the case tables.
    void Open(const char* Script)
    {
        Form->LoadFile(Dir.filePath(QString::fromLatin1(Script)));
        Settle();
        // The script's own warning before its first save.
        Prompts->WarningAnswer = true;
    }
    template <class T>
    T* ItemOf() const
    {
        for (TCustomResourceItem* item : *Form->FrameAtelier()->ResourceModule()->Items())
            if (auto* typed = qobject_cast<T*>(item)) return typed;
        return nullptr;
    }
    // Types Text over the value of the grid's row of that name and presses Enter; the value the cell
    // shows afterwards.
    QString EnterInGrid(TValueListEditor* Grid, const QString& Row, const QString& Text)
    {
        const int row = Grid->FindRow(Row);
        EXPECT_GE(row, 0) << Row.toStdString();
        if (row < 0) return {};
        Click(Grid->viewport(), Grid->visualRect(Grid->model()->index(row, 1)).center());
        EXPECT_NE(Grid->indexWidget(Grid->currentIndex()), nullptr);
        TypeOver(Text);
        Key(Qt::Key_Return);
        return Grid->ValueAt(row);
    }
    QString EnterVersionString(const QString& Key, const QString& Text)
    {
        auto* version = OpenEditor<TFrameAtelierVersion>(ItemOf<TVersionResourceItem>());
        EXPECT_NE(version, nullptr);
        return version ? EnterInGrid(version->ValueListEditorStrings, Key, Text) : QString();
    }
    QString EnterFileVersion(const QString& Text)
    {
        auto* version = OpenEditor<TFrameAtelierVersion>(ItemOf<TVersionResourceItem>());
        EXPECT_NE(version, nullptr);
        return version ? EnterInGrid(version->ValueListEditorFileInfo, QStringLiteral("File Version"), Text) : QString();
    }
    // The text of the string whose text is Old typed over; what its row shows afterwards.
    QString EnterString(const QString& Old, const QString& Text)
    {
        auto* strings = OpenEditor<TFrameAtelierStrings>(ItemOf<TStringListResourceItem>());
        EXPECT_NE(strings, nullptr);
        if (!strings) return {};
        TStringsListView* list = strings->ListViewStrings;
        int row = RowWith(list, 2, Old);
        EXPECT_GE(row, 0);
        if (row < 0) return {};
        const QString id = list->model()->index(row, 1).data().toString();
        DoubleClickAt(list->viewport(), list->visualRect(list->model()->index(row, 2)).center());
        EXPECT_NE(list->Editor(), nullptr);
        TypeOver(Text);
        Key(Qt::Key_Return);
        row = RowWith(list, 1, id);
        return row < 0 ? QString() : list->model()->index(row, 2).data().toString();
    }
    void DoubleClickAt(QWidget* Widget, QPoint Local)
    {
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(Widget, Local));
        Settle();
    }
    // Every file of the project and of the kit's folder, with the time of its last change.
    std::map<QString, std::pair<QByteArray, qint64>> Files() const
    {
        auto files = FolderState(Dir.path());
        for (const auto& [name, state] : FolderState(Dir.filePath(QStringLiteral("sdk")))) files[QStringLiteral("sdk/") + name] = state;
        return files;
    }
    QString ErrorsShown() const { return Prompts->Errors.join(QLatin1Char('\n')); }
};

} // namespace

// A value made where the program does not write it is refused as it is typed; nothing of it stays.
TEST_F(EditCheckWindow, ValueMadeInAFileNotWrittenIsRefusedAsTyped)
{
    struct TCase {
        const char* Name;
        const char* Script;
        std::function<QString(EditCheckWindow*)> Enter; // the value the editor shows after Enter
        const char* Old;
        const char* Reason;
        std::function<TCustomResourceItem*(EditCheckWindow*)> Item;
    } cases[] = {
        {"company of ntverp.h in the version editor", "drv.rc",
         [](EditCheckWindow* T) { return T->EnterVersionString(QStringLiteral("CompanyName"), QStringLiteral("Other Company")); },
         "Microsoft Corporation", "\"common.ver\": the program does not write that file",
         [](EditCheckWindow* T) -> TCustomResourceItem* { return T->ItemOf<TVersionResourceItem>(); }},
        {"file version of ntverp.h in the version editor", "drv.rc",
         [](EditCheckWindow* T) { return T->EnterFileVersion(QStringLiteral("9.0.0.1")); }, "5.2.3790.1830", "common.ver",
         [](EditCheckWindow* T) -> TCustomResourceItem* { return T->ItemOf<TVersionResourceItem>(); }},
        {"flag of common.ver ticked in the version editor", "drv.rc",
         [](EditCheckWindow* T) { return T->ToggleFlag(QStringLiteral("Patched")); }, "clear", "common.ver",
         [](EditCheckWindow* T) -> TCustomResourceItem* { return T->ItemOf<TVersionResourceItem>(); }},
        {"string of the kit's folder in the strings editor", "strings.rc",
         [](EditCheckWindow* T) { return T->EnterString(QStringLiteral("Vendor text"), QStringLiteral("Changed")); }, "Vendor text",
         "\"vendor.rc\": the program does not write that file",
         [](EditCheckWindow* T) -> TCustomResourceItem* { return T->ItemOf<TStringListResourceItem>(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CloseMainWindow(Form, Prompts);
        Form = ShowMainWindow(Prompts);
        Open(c.Script);
        const auto before = Files();
        EXPECT_EQ(c.Enter(this).toStdString(), std::string(c.Old));
        ASSERT_EQ(Prompts->Errors.size(), 1) << ErrorsShown().toStdString();
        EXPECT_TRUE(Prompts->Errors.front().contains(QLatin1String("Not changed: "))) << ErrorsShown().toStdString();
        EXPECT_TRUE(Prompts->Errors.front().contains(QLatin1String(c.Reason))) << ErrorsShown().toStdString();
        TCustomResourceItem* item = c.Item(this);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(Form->FrameAtelier()->ResourceModule()->Modified());
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(Prompts->Errors.size(), 1) << ErrorsShown().toStdString();
        EXPECT_TRUE(Files() == before) << "a file was written";
    }
}

// Beside a refused value, one the script's own #define gives is taken and saved there alone.
TEST_F(EditCheckWindow, DefineOfTheScriptTakesTheEditInterop)
{
    Open("drv.rc");
    const QByteArray read = FolderState(Dir.path()).at(QStringLiteral("drv.rc")).first;
    EXPECT_EQ(EnterVersionString(QStringLiteral("FileDescription"), QStringLiteral("Other Driver")), QStringLiteral("Other Driver"));
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
    EXPECT_TRUE(ItemOf<TVersionResourceItem>()->Modified());
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
    QByteArray expected = read;
    expected.replace("\"Demo Driver\"", "\"Other Driver\"");
    EXPECT_EQ(FolderState(Dir.path()).at(QStringLiteral("drv.rc")).first.toStdString(), expected.toStdString());
}

// One #define gives both versions: changing one asks first; each answer as the saved script shows it.
TEST_F(EditCheckWindow, SharedDefineIsAskedAboutBeforeTheEditInterop)
{
    const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    struct TCase {
        const char* Name;
        IMainFormPrompts::TAnswer Answer;
        const char* Shown;  // the file version the editor shows afterwards
        const char* Saved;  // what the script's FILEVERSION line holds afterwards
    } cases[] = {
        {"only this value", IMainFormPrompts::paYes, "5.5.4.0", "FILEVERSION 5,5,4,0"},
        {"cancel", IMainFormPrompts::paCancel, "5.5.3.0", "FILEVERSION VER_WORDS"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CloseMainWindow(Form, Prompts);
        ASSERT_TRUE(QFile::remove(Dir.filePath(QStringLiteral("shared.rc"))));
        ASSERT_TRUE(QFile::copy(QString::fromLatin1(Fixtures) + QStringLiteral("/shared.rc"), Dir.filePath(QStringLiteral("shared.rc"))));
        AgeFiles(Dir.path());
        Form = ShowMainWindow(Prompts);
        Open("shared.rc");
        const auto before = Files();
        Prompts->Answers = {c.Answer};
        Prompts->Asked.clear();
        EXPECT_EQ(EnterFileVersion(QStringLiteral("5.5.4.0")).toStdString(), std::string(c.Shown));
        ASSERT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        const QString question = Prompts->Asked.front();
        for (const char* part : {"VER_WORDS", "PRODUCTVERSION", "FILEVERSION"})
            EXPECT_TRUE(question.contains(QLatin1String(part))) << part << " not in " << question.toStdString();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        auto* version = ItemOf<TVersionResourceItem>();
        EXPECT_EQ(version->Modified(), c.Answer == IMainFormPrompts::paYes);
        EXPECT_EQ(version->ProductVersion(), 0x0005000500030000u);
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        const QByteArray saved = FolderState(Dir.path()).at(QStringLiteral("shared.rc")).first;
        if (c.Answer != IMainFormPrompts::paYes) {
            EXPECT_TRUE(Files() == before) << "a file was written";
            continue;
        }
        // Only the use of the macro in the FILEVERSION line changed.
        QByteArray expected = before.at(QStringLiteral("shared.rc")).first;
        expected.replace("FILEVERSION VER_WORDS", c.Saved);
        EXPECT_EQ(saved.toStdString(), expected.toStdString());
        if (windres.isEmpty()) continue;
        const QString back = Dir.filePath(QStringLiteral("back.rc"));
        const TPeerToolResult run = RunPeerTool(windres, {QStringLiteral("-i"), Dir.filePath(QStringLiteral("shared.rc")), QStringLiteral("-O"),
                                                          QStringLiteral("rc"), QStringLiteral("-o"), back});
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        QFile file(back);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        EXPECT_TRUE(text.contains(QLatin1String("FILEVERSION 5, 5, 4, 0")) || text.contains(QLatin1String("FILEVERSION 5,5,4,0"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("PRODUCTVERSION 5, 5, 3, 0")) || text.contains(QLatin1String("PRODUCTVERSION 5,5,3,0"))) << text.toStdString();
        QFile::remove(back);
    }
}

// A dialog, a menu and an accelerator table made by a file of the kit's folder: each edit their editors
// make is refused as it is made, with the reason; the editor shows the resource as read again, nothing is
// marked, and Ctrl+S writes no file.
TEST_F(EditCheckWindow, StatementOfAFileNotWrittenIsRefusedAsEdited)
{
    // The menu as its editor's bar shows it, and as the item holds it.
    const auto menuShown = [](EditCheckWindow* T) {
        auto* frame = T->OpenEditor<TFrameAtelierMenu>(T->Item(RT_MENU, 310));
        return frame ? ClientsText(frame->GetView()->ActionManager()->Items()) + QStringLiteral(" / ") +
                           MenuText(qobject_cast<TMenuResourceItem*>(T->Item(RT_MENU, 310))->Items())
                     : QStringLiteral("no editor");
    };
    struct TCase {
        const char* Name;
        std::function<void(EditCheckWindow*)> Gesture;
        std::function<QString(EditCheckWindow*)> Shown; // what the editor shows afterwards
        const char* Old;
        uint16_t Type;
        uint16_t Number;
    } cases[] = {
        {"caption typed in the pane",
         [](EditCheckWindow* T) {
             T->OpenDialog(300);
             T->ClickDialog();
             T->PaneText(QStringLiteral("Caption"), QStringLiteral("Mine"));
         },
         [](EditCheckWindow* T) { return T->Shown(QStringLiteral("Caption")); }, "Vendor dialog", RT_DIALOG, 300},
        {"control dragged", [](EditCheckWindow* T) { T->DragControlBy(300, 0, 8, 0); },
         [](EditCheckWindow* T) {
             TDialogDesignerControl* control = T->Editor->DesignerControlOf(T->Editor->DialogItem()->Items()->Items(0));
             return control ? QString::number(PixelsToDialogUnitsX(control->x(), T->Editor->DLU())) : QStringLiteral("no control");
         },
         "7", RT_DIALOG, 300},
        {"control drawn from the palette",
         [](EditCheckWindow* T) {
             T->OpenDialog(300);
             T->DrawCheckBoxAt(20, 30);
         },
         [](EditCheckWindow* T) { return QString::number(T->Editor->DesignerControls().size()); }, "2", RT_DIALOG, 300},
        {"control deleted",
         [](EditCheckWindow* T) {
             T->OpenDialog(300);
             TDialogResourceItemControl* control = T->Editor->DialogItem()->Items()->Items(0);
             T->Click(T->Designed(control), QPoint(4, 4));
             T->Key(Qt::Key_Delete);
         },
         [](EditCheckWindow* T) { return QString::number(T->Editor->DesignerControls().size()); }, "2", RT_DIALOG, 300},
        {"menu text typed in the pane",
         [](EditCheckWindow* T) {
             ASSERT_NE(T->ClickMenuEntry(310, "0/0"), nullptr);
             T->PaneText(QStringLiteral("Caption"), QStringLiteral("&Hints"));
         },
         menuShown, "&Vendor{&Help,&About} / &Vendor{&Help,&About}", RT_MENU, 310},
        {"menu entry inserted",
         [](EditCheckWindow* T) {
             ASSERT_NE(T->ClickMenuEntry(310, "0/1"), nullptr);
             T->Key(Qt::Key_Insert);
         },
         menuShown, "&Vendor{&Help,&About} / &Vendor{&Help,&About}", RT_MENU, 310},
        {"menu entry deleted",
         [](EditCheckWindow* T) {
             ASSERT_NE(T->ClickMenuEntry(310, "0/1"), nullptr);
             T->Key(Qt::Key_Delete);
         },
         menuShown, "&Vendor{&Help,&About} / &Vendor{&Help,&About}", RT_MENU, 310},
        {"accelerator key typed in the pane",
         [](EditCheckWindow* T) {
             T->ChooseAccelerator(320, 0);
             T->PaneText(QStringLiteral("Shortcut"), QStringLiteral("Ctrl+J"));
         },
         [](EditCheckWindow* T) {
             auto* table = qobject_cast<TAcceleratorResourceItem*>(T->Item(RT_ACCELERATOR, 320));
             return table ? AcceleratorToText(table->Accelerators()->Items(0)->Shortcut()) : QStringLiteral("no table");
         },
         "Ctrl+H", RT_ACCELERATOR, 320},
        {"accelerator key typed as a byte",
         [](EditCheckWindow* T) {
             ASSERT_NE(T->ClickByte(T->Item(RT_ACCELERATOR, 320), 2), nullptr);
             T->TypeText(QStringLiteral("5"));
         },
         [](EditCheckWindow* T) {
             auto* frame = T->OpenEditor<TFrameAtelierBinary>(T->Item(RT_ACCELERATOR, 320));
             return frame && frame->HexDump()->DataSize() > 2 ? QString::number(frame->HexDump()->Address()[2], 16) : QStringLiteral("no data");
         },
         "48", RT_ACCELERATOR, 320},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CloseMainWindow(Form, Prompts);
        Form = ShowMainWindow(Prompts);
        Open("ui.rc");
        const auto before = Files();
        c.Gesture(this);
        Settle();
        ASSERT_EQ(Prompts->Errors.size(), 1) << ErrorsShown().toStdString();
        EXPECT_TRUE(Prompts->Errors.front().contains(QLatin1String("Not changed: "))) << ErrorsShown().toStdString();
        EXPECT_TRUE(Prompts->Errors.front().contains(QLatin1String("\"vendorui.rc\": the program does not write that file"))) << ErrorsShown().toStdString();
        EXPECT_EQ(c.Shown(this).toStdString(), std::string(c.Old));
        TCustomResourceItem* item = Item(c.Type, c.Number);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(Form->Dirty());
        CtrlS();
        EXPECT_EQ(Prompts->Errors.size(), 1) << ErrorsShown().toStdString();
        EXPECT_TRUE(Files() == before) << "a file was written";
    }
}

// One #define names a dialog and a menu entry: changing either asks first. Yes writes the new text where
// that statement uses the #define (windres compiles the saved script to it, the other keeps the #define's);
// Cancel leaves everything as it was and the editor shows it.
TEST_F(EditCheckWindow, SharedDefineOfADialogOrMenuIsAskedAboutInterop)
{
    const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    struct TCase {
        const char* Name;
        std::function<void(EditCheckWindow*)> Gesture;
        std::function<QString(EditCheckWindow*)> Shown;
        IMainFormPrompts::TAnswer Answer;
        const char* Expected; // shown afterwards
        const char* From;     // the script's text the save replaces; nullptr: none
        const char* To;
    } cases[] = {
        {"menu text, only this value",
         [](EditCheckWindow* T) {
             ASSERT_NE(T->ClickMenuEntry(2, "0/0"), nullptr);
             T->PaneText(QStringLiteral("Caption"), QStringLiteral("Demo 2"));
         },
         [](EditCheckWindow* T) { return qobject_cast<TMenuResourceItem*>(T->Item(RT_MENU, 2))->Items()->Items(0)->Items()->Items(0)->Caption(); },
         IMainFormPrompts::paYes, "Demo 2", "MENUITEM APP_NAME,", "MENUITEM \"Demo 2\","},
        {"menu text, cancel",
         [](EditCheckWindow* T) {
             ASSERT_NE(T->ClickMenuEntry(2, "0/0"), nullptr);
             T->PaneText(QStringLiteral("Caption"), QStringLiteral("Demo 2"));
         },
         [](EditCheckWindow* T) {
             auto* frame = T->OpenEditor<TFrameAtelierMenu>(T->Item(RT_MENU, 2));
             TActionClientItemEx* client = frame ? ClientAtPath(frame->GetView()->ActionManager()->Items(), QStringLiteral("0/0")) : nullptr;
             return client ? client->Caption() : QStringLiteral("no entry");
         },
         IMainFormPrompts::paCancel, "Demo", nullptr, nullptr},
        {"caption, only this value",
         [](EditCheckWindow* T) {
             T->OpenDialog(1);
             T->ClickDialog();
             T->PaneText(QStringLiteral("Caption"), QStringLiteral("Demo 2"));
         },
         [](EditCheckWindow* T) { return T->Shown(QStringLiteral("Caption")); }, IMainFormPrompts::paYes, "Demo 2", "CAPTION APP_NAME",
         "CAPTION \"Demo 2\""},
        {"caption, cancel",
         [](EditCheckWindow* T) {
             T->OpenDialog(1);
             T->ClickDialog();
             T->PaneText(QStringLiteral("Caption"), QStringLiteral("Demo 2"));
         },
         [](EditCheckWindow* T) { return T->Shown(QStringLiteral("Caption")); }, IMainFormPrompts::paCancel, "Demo", nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CloseMainWindow(Form, Prompts);
        ASSERT_TRUE(QFile::remove(Dir.filePath(QStringLiteral("shared-ui.rc"))));
        ASSERT_TRUE(QFile::copy(QString::fromLatin1(Fixtures) + QStringLiteral("/shared-ui.rc"), Dir.filePath(QStringLiteral("shared-ui.rc"))));
        AgeFiles(Dir.path());
        Form = ShowMainWindow(Prompts);
        Open("shared-ui.rc");
        const auto before = Files();
        Prompts->Answers = {c.Answer};
        Prompts->Asked.clear();
        c.Gesture(this);
        Settle();
        ASSERT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(Prompts->Asked.front().contains(QLatin1String("APP_NAME"))) << Prompts->Asked.front().toStdString();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        EXPECT_EQ(c.Shown(this).toStdString(), std::string(c.Expected));
        EXPECT_EQ(Module()->Modified(), c.From != nullptr);
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        if (!c.From) {
            EXPECT_TRUE(Files() == before) << "a file was written";
            continue;
        }
        QByteArray expected = before.at(QStringLiteral("shared-ui.rc")).first;
        ASSERT_EQ(expected.count(c.From), 1);
        expected.replace(c.From, c.To);
        EXPECT_EQ(FolderState(Dir.path()).at(QStringLiteral("shared-ui.rc")).first.toStdString(), expected.toStdString());
        if (windres.isEmpty()) continue;
        const QString back = Dir.filePath(QStringLiteral("back.rc"));
        const TPeerToolResult run = RunPeerTool(windres, {QStringLiteral("-i"), Dir.filePath(QStringLiteral("shared-ui.rc")), QStringLiteral("-O"),
                                                          QStringLiteral("rc"), QStringLiteral("-o"), back});
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        QFile file(back);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        // The edited value has the new text, the other the #define's.
        EXPECT_EQ(text.count(QLatin1String("\"Demo 2\"")), 1) << text.toStdString();
        EXPECT_EQ(text.count(QLatin1String("\"Demo\"")), 1) << text.toStdString();
        QFile::remove(back);
    }
}

// The wizard's title string named by the symbol of the main frame's menu and icon, its text a #define:
// a watched table whose ID's symbol feeds other values. Closing the module (File > New, another file
// opened, the window closed) frees that symbol: no question, no error, nothing held on to it.
TEST_F(EditCheckWindow, ClosingAScriptWithWatchedStatementsAsksNothing)
{
    const auto write = [this](const char* Name, const QByteArray& Text) {
        QFile file(Dir.filePath(QString::fromLatin1(Name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Text);
    };
    write("frame.h", "#define IDR_MAINFRAME 128\r\n#define ID_APP_EXIT 0xE141\r\n");
    write("frame.rc", "#include \"frame.h\"\r\n#define APP_TITLE \"Demo\"\r\n"
                      "IDR_MAINFRAME MENU\r\nBEGIN\r\n    MENUITEM \"E&xit\", ID_APP_EXIT\r\nEND\r\n"
                      "IDR_MAINFRAME ACCELERATORS\r\nBEGIN\r\n    \"X\", ID_APP_EXIT, VIRTKEY, CONTROL\r\nEND\r\n"
                      "STRINGTABLE\r\nBEGIN\r\n    IDR_MAINFRAME APP_TITLE\r\nEND\r\n");
    const std::function<void()> closings[] = {
        [this] { Form->Action("ActionFileNewModule")->trigger(); },
        [this] { Open("strings.rc"); },
        [this] {
            Prompts->Answers = {IMainFormPrompts::paNo};
            Form->close();
        },
    };
    // Also a version of common.ver, never shown: closing is no edit to refuse.
    for (const char* script : {"frame.rc", "drv.rc"})
    for (const auto& close : closings) {
        SCOPED_TRACE(script);
        if (!Form->isVisible()) {
            CloseMainWindow(Form, Prompts);
            Form = ShowMainWindow(Prompts);
        }
        Open(script);
        Prompts->Asked.clear();
        close();
        Settle();
        EXPECT_TRUE(Prompts->Asked.filter(QStringLiteral("IDR_MAINFRAME")).isEmpty()) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
    }
}

} // namespace edit_check_window_test
