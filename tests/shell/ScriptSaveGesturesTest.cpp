// Saving an opened resource script in the real window, as a person does it: Ctrl+S answered at the
// keyboard in the real message box, and a classic menu given an entry in the menu editor whose ID is typed
// in the property pane. What is checked is what lands on disk: the script, its header line by line.
#include "../editors/RCProjectSupport.h"
#include "../views/MenuTesting.h"
#include "MainWindowTesting.h"

#include "designer/koDesignInterface.h"
#include "designer/koDesignObjectInspector.h"
#include "editors/koAtelierMenu.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/ItemEditCheck.h"
#include "platform/UpdateGuard.h"
#include "shell/koAtelierFrame.h"
#include "shell/koAtelierFrameTree.h"
#include "views/AtelierFrameObjectInspector.h"
#include "views/koResourceViewMenu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace rcproject;

namespace {

// Scripted prompts, except the warnings: those are the real message boxes, answered with keys.
class TKeyboardWarningPrompts : public TScriptedPrompts {
public:
    bool Warning(QWidget* Parent, const QString& Text, bool OkDefault) override
    {
        Asked << Text;
        return FQt->Warning(Parent, Text, OkDefault);
    }

private:
    std::unique_ptr<IMainFormPrompts> FQt = CreateMainFormPrompts();
};

QByteArray ResourceH()
{
    return Lines({"//{{NO_DEPENDENCIES}}", "// Symbols of the program.", "//", Define("IDM_ABOUT", "104"), Define("IDM_EXIT", "105"),
                 Define("IDR_CLASSIC", "130"), Define("IDR_DATA", "131"), "", "#ifdef APSTUDIO_INVOKED",
                 "#ifndef APSTUDIO_READONLY_SYMBOLS", Define("_APS_NEXT_RESOURCE_VALUE", "132"),
                 Define("_APS_NEXT_COMMAND_VALUE", "32771"), Define("_APS_NEXT_CONTROL_VALUE", "1000"),
                 Define("_APS_NEXT_SYMED_VALUE", "110"), "#endif", "#endif"});
}

const char* const AppRc = "// The program's resources.\r\n"
                          "#include \"resource.h\"\r\n"
                          "\r\n"
                          "IDR_CLASSIC MENU\r\n"
                          "BEGIN\r\n"
                          "    POPUP \"&Help\"\r\n"
                          "    BEGIN\r\n"
                          "        MENUITEM \"&About ...\", IDM_ABOUT\r\n"
                          "        MENUITEM \"E&xit\", IDM_EXIT\r\n"
                          "    END\r\n"
                          "END\r\n"
                          "\r\n"
                          "IDR_DATA RCDATA { \"data\" }\r\n";

class ScriptSaveGestures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeResourceKinds();
        InitializeResourceKindWriters();
        FPreviousProc = RegisterPropertyEditorProc();
        AtelierFrameObjectInspector_Initialize();
        koAtelierMenu_Initialize();
        ASSERT_TRUE(WriteAll(Path("resource.h"), ResourceH()));
        ASSERT_TRUE(WriteAll(Path("app.rc"), AppRc));
        auto prompts = std::make_unique<TKeyboardWarningPrompts>();
        Prompts = prompts.get();
        Form = std::make_unique<TFormMain>(std::move(prompts));
        Form->resize(1200, 800);
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierMenu_Finalize();
        RegisterPropertyEditorProc() = FPreviousProc;
        FinalizeResourceKindWriters();
        FinalizeResourceKinds();
    }
    QString Path(const char* Name) const { return QDir(Dir.path()).filePath(QString::fromLatin1(Name)); }
    TCustomResourceModule* Module() const { return Form->FrameAtelier()->ResourceModule(); }
    void Open()
    {
        Form->LoadFile(Path("app.rc"));
        Settle();
        ASSERT_NE(Module(), nullptr);
        ASSERT_EQ(Form->Filename(), Path("app.rc"));
        // The window is active again once a message box went, as a person finds it.
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
    }
    // Some resource changed, so that there is something to save.
    void EditData()
    {
        TCustomResourceItem* data = Module()->Find(TResourceIdent::FromOrdinal(RT_RCDATA), TResourceIdent::FromOrdinal(131));
        ASSERT_NE(data, nullptr);
        TBytesStream bytes(QByteArray("new data"));
        data->LoadFromStream(bytes, bytes.Size());
        Settle();
        ASSERT_TRUE(Form->Dirty());
    }
    // Ctrl+S where the focus is; Answer is pressed in the message box that comes up.
    void SaveWithKeys(Qt::Key Answer)
    {
        SaveAnswering([Answer](QMessageBox* Box) { QTest::keyClick(Box, Answer); });
    }
    // Ctrl+S, the message box that comes up answered with a click on its OK button.
    void SaveClickingOk()
    {
        SaveAnswering([](QMessageBox* Box) {
            QAbstractButton* ok = Box->button(QMessageBox::Ok);
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        });
    }
    void SaveAnswering(const std::function<void(QMessageBox*)>& Answer)
    {
        Shown = 0;
        // Looked for at each tick rather than waited for in one call: the tick may come while the save
        // still works (its pauses answer timers), and a wait there would hold the save back from the box.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, qApp, [this, Answer, &watch] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            watch.stop();
            ++Shown;
            Answer(box);
            // A key that answered nothing must not leave the test waiting on the box.
            if (box->isVisible()) {
                ADD_FAILURE() << "the box stayed open";
                box->reject();
            }
        });
        watch.start();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : Form.get(), Qt::Key_S, Qt::ControlModifier);
        Settle();
        watch.stop();
        EXPECT_EQ(Shown, 1) << "no message box came up";
    }

    // Ctrl+S where nothing is to be asked: a message box that comes up fails the test and is closed.
    void SaveWithoutQuestion()
    {
        QTimer::singleShot(1000, qApp, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a message box came up";
                box->close();
            }
        });
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : Form.get(), Qt::Key_S, Qt::ControlModifier);
        Settle();
    }

    TMenuResourceItem* ClassicMenu() const
    {
        return qobject_cast<TMenuResourceItem*>(
            Module()->Find(TResourceIdent::FromOrdinal(RT_MENU), TResourceIdent::FromOrdinal(130)));
    }
    QWindow* Window() const { return Form->windowHandle(); }
    QPoint At(QWidget* Widget, QPoint Local) const { return Form->mapFromGlobal(Widget->mapToGlobal(Local)); }
    void Type(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(Key), Modifiers);
        Settle();
    }
    // The classic menu in its editor: a click on "&Help", Down to its first entry, Insert for a new
    // entry before it; Entries: how many the menu then has.
    void InsertEntry(int Entries = 3)
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, ClassicMenu());
        auto* frame = editor ? dynamic_cast<TFrameAtelierMenu*>(editor->GetControl()) : nullptr;
        ASSERT_NE(frame, nullptr);
        TMenuResourceItemView* view = frame->GetView();
        TActionMainMenuBar* bar = view->ActionMainMenuBar;
        QRect r;
        QWidget* control = bar->ControlOf(ClientAtPath(view->ActionManager()->Items(), QStringLiteral("0")), &r);
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(Window(), Qt::LeftButton, {}, At(control, r.center()));
        Settle();
        Type(Qt::Key_Down);
        ASSERT_EQ(PathOf(view->Controller()->Selected()), QStringLiteral("0/0"));
        Type(Qt::Key_Insert);
        ASSERT_EQ(ClassicMenu()->Items()->Items(0)->Items()->Count(), Entries);
    }
    // Text typed into the value of a row of the Properties pane, then Enter.
    void TypeInPane(const QString& Row, const QString& Text)
    {
        TRunTimeObjectInspector* inspector = Form->FramePropertyInspector()->Inspector();
        const int row = inspector->RowOf(Row);
        ASSERT_GE(row, 0) << Row.toStdString();
        inspector->MakeVisible(row);
        QTest::mouseClick(Window(), Qt::LeftButton, {}, At(inspector->viewport(), inspector->ValueRect(row).center()));
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), inspector->Editor());
        inspector->Editor()->selectAll();
        QTest::keyClicks(inspector->Editor(), Text);
        Type(Qt::Key_Return);
    }

    QTemporaryDir Dir;
    TMainWindowUnits Units;
    std::unique_ptr<TFormMain> Form;
    TKeyboardWarningPrompts* Prompts = nullptr;
    TRegisterPropertyEditorProc FPreviousProc;
    int Shown = 0;
};

} // namespace

// The person pressed Ctrl+S: a statement written whole is offered, never the default: Enter and Esc in
// the warning save nothing and keep the changes; OK saves.
TEST_F(ScriptSaveGestures, OkInTheWarningSavesEnterAndEscapeCancel)
{
    // The data's statement holds a comment, which its statement written anew does not keep: asked. Its
    // data is two literals, which no single token edit can take.
    QByteArray script = AppRc;
    script.replace("IDR_DATA RCDATA { \"data\" }", "IDR_DATA RCDATA\r\nBEGIN\r\n    // the data\r\n    \"da\"\r\n    \"ta\"\r\nEND");
    ASSERT_NE(script, QByteArray(AppRc));
    ASSERT_TRUE(WriteAll(Path("app.rc"), script));
    Open();
    EditData();
    SaveWithKeys(Qt::Key_Escape);
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(ReadAll(Path("app.rc")), script) << "Esc wrote the script";
    EXPECT_FALSE(QFile::exists(Path("app.rc.backup")));
    EXPECT_TRUE(Form->Dirty());

    SaveWithKeys(Qt::Key_Return);
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(ReadAll(Path("app.rc")), script) << "Enter wrote the script";
    EXPECT_FALSE(QFile::exists(Path("app.rc.backup")));
    EXPECT_TRUE(Form->Dirty());

    SaveClickingOk();
    EXPECT_EQ(Shown, 1);
    ASSERT_EQ(Prompts->Asked.size(), 3);
    EXPECT_TRUE(Prompts->Asked[2].startsWith(QStringLiteral("The resource script \"app.rc\" is saved as it was read")));
    EXPECT_TRUE(Prompts->Asked[2].contains(QStringLiteral("IDR_DATA"))) << Prompts->Asked[2].toStdString();
    EXPECT_NE(ReadAll(Path("app.rc")), script) << "OK saved nothing";
    EXPECT_EQ(ReadAll(Path("app.rc.backup")), script);
    EXPECT_FALSE(Form->Dirty());
    // Reopened, the script holds the edit.
    Open();
    TCustomResourceItem* data = Module()->Find(TResourceIdent::FromOrdinal(RT_RCDATA), TResourceIdent::FromOrdinal(131));
    ASSERT_NE(data, nullptr);
    TMemoryStream bytes;
    data->SaveToStream(bytes);
    EXPECT_EQ(bytes.ToByteArray(), QByteArray("new data"));
}

// A new entry of a classic menu takes the next command value; given an ID that exists (a symbol of the
// header, or a number typed), it takes nothing, and the header's counter stays where it was. An entry
// that keeps its new value moves the counter by one. An existing command of the menu is taken after a Yes. Each case is saved with Ctrl+S and Enter, the
// header compared line by line with the one read, and the script compiled again by the program.
TEST_F(ScriptSaveGestures, NewMenuEntryMovesTheCommandCounterOnlyWhenItKeepsTheNewValue)
{
    const struct {
        const char* Typed; // into the new entry's ID; empty: none
        QStringList HeaderChanges;
        bool Undone; // the typed ID undone with Ctrl+Z
        int Compiled; // the entry's command in the saved script
    } cases[] = {
        {"IDM_EXIT", {}, false, 105},
        {"300", {}, false, 300},
        // The new value is named in the header, as the menu names its commands.
        {"",
         {"-" + Define("_APS_NEXT_COMMAND_VALUE", "32771"), "+" + Define("IDM_NEWITEM", "32771"), "+" + Define("_APS_NEXT_COMMAND_VALUE", "32772")},
         false, 32771},
        {"IDM_EXIT",
         {"-" + Define("_APS_NEXT_COMMAND_VALUE", "32771"), "+" + Define("IDM_NEWITEM", "32771"), "+" + Define("_APS_NEXT_COMMAND_VALUE", "32772")},
         true, 32771},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + (c.Undone ? " undone" : ""));
        ASSERT_TRUE(WriteAll(Path("resource.h"), ResourceH()));
        ASSERT_TRUE(WriteAll(Path("app.rc"), AppRc));
        QFile::remove(Path("resource.h.backup"));
        QFile::remove(Path("app.rc.backup"));
        Open();
        InsertEntry();
        TResourceMenuItem* entry = ClassicMenu()->Items()->Items(0)->Items()->Items(0);
        EXPECT_EQ(entry->ID()->GetOrdinal(), 32771) << "the new entry shows the next command value";
        if (*c.Typed) {
            // IDM_EXIT is the menu's Exit command: taking it for a second entry is asked first.
            const bool held = QByteArray(c.Typed) == "IDM_EXIT";
            Prompts->Asked.clear();
            if (held) Prompts->Answers.push_back(IMainFormPrompts::paYes);
            TypeInPane(QStringLiteral("ID"), QString::fromLatin1(c.Typed));
            EXPECT_EQ(entry->ID()->ID(), QString::fromLatin1(c.Typed));
            EXPECT_EQ(Prompts->Asked.size(), held ? 1 : 0) << Prompts->Asked.join('|').toStdString();
        }
        if (c.Undone) {
            Type(Qt::Key_Z, Qt::ControlModifier);
            ASSERT_EQ(ClassicMenu()->Items()->Items(0)->Items()->Items(0)->ID()->GetOrdinal(), 32771);
            // A further entry takes the next value, not the one the undone entry holds again.
            EXPECT_EQ(Module()->GetNextResourceID(ricCommand, true), 32772);
        }
        // The menu's statement changes by its new line: nothing is lost, nothing asked.
        SaveWithoutQuestion();
        ASSERT_FALSE(Form->Dirty());
        EXPECT_EQ(ChangedLines(ResourceH(), ReadAll(Path("resource.h"))), c.HeaderChanges);

        // Opened again: the entry holds what the save gave it, and a further entry takes the counter's value.
        Open();
        ASSERT_NE(ClassicMenu(), nullptr);
        EXPECT_EQ(ClassicMenu()->Items()->Items(0)->Items()->Items(0)->ID()->GetOrdinal(), c.Compiled);
        EXPECT_EQ(Module()->GetNextResourceID(ricCommand, true), c.HeaderChanges.isEmpty() ? 32771 : 32772);
    }
}

// A new entry undone with Ctrl+Z leaves the project as it was read: the title and the menu lose their
// mark, the counter gives back the value the entry took, and Ctrl+S writes no file. Ctrl+Y adds the
// entry again with the same value.
TEST_F(ScriptSaveGestures, NewMenuEntryUndoneLeavesNothingToSave)
{
    Open();
    AgeFiles(Dir.path());
    const auto before = FolderState(Dir.path());
    InsertEntry();
    ASSERT_TRUE(Form->Dirty());
    EXPECT_EQ(Module()->GetNextResourceID(ricCommand, true), 32772);

    Type(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(ClassicMenu()->Items()->Items(0)->Items()->Count(), 2);
    EXPECT_FALSE(Form->Dirty());
    EXPECT_FALSE(Form->windowTitle().contains(QStringLiteral("Changed"))) << Form->windowTitle().toStdString();
    EXPECT_FALSE(ClassicMenu()->Modified());
    EXPECT_EQ(Form->FrameAtelier()->FindItemNode(ClassicMenu())->StateIndex(), 0) << "the tree marks the menu changed";
    EXPECT_FALSE(Module()->Modified());
    EXPECT_EQ(Module()->GetNextResourceID(ricCommand, true), 32771) << "the undone entry's value is given back";

    SaveWithoutQuestion();
    EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(FolderState(Dir.path()), before) << "a file was written or backed up";

    Type(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(ClassicMenu()->Items()->Items(0)->Items()->Count(), 3);
    EXPECT_EQ(ClassicMenu()->Items()->Items(0)->Items()->Items(0)->ID()->GetOrdinal(), 32771);
    EXPECT_EQ(Module()->GetNextResourceID(ricCommand, true), 32772);
    EXPECT_TRUE(Form->Dirty());
}

// Ctrl+S with nothing changed writes nothing, for a script and for a RES file alike: no question, no
// file's bytes or time changed, no backup.
TEST_F(ScriptSaveGestures, SaveWithNothingChangedWritesNothing)
{
    Open();
    Module()->SaveToFile(Path("app.res"));
    for (const char* name : {"app.rc", "app.res"}) {
        SCOPED_TRACE(name);
        Form->LoadFile(Path(name));
        Settle();
        ASSERT_FALSE(Form->Dirty());
        AgeFiles(Dir.path());
        const auto before = FolderState(Dir.path());
        Prompts->Asked.clear();
        SaveWithoutQuestion();
        EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(FolderState(Dir.path()), before) << "a file was written or backed up";
        EXPECT_FALSE(Form->Dirty());
    }
}

// Each file a session's saves replace keeps its first backup, headers as the script: two saves that
// both change the header leave the header as it was read in its backup, the script opened again between
// them or not.
TEST_F(ScriptSaveGestures, SecondSaveKeepsTheHeadersFirstBackup)
{
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "opened again between the saves" : "one opening");
        ASSERT_TRUE(WriteAll(Path("resource.h"), ResourceH()));
        ASSERT_TRUE(WriteAll(Path("app.rc"), AppRc));
        QFile::remove(Path("resource.h.backup"));
        QFile::remove(Path("app.rc.backup"));
        Open();
        InsertEntry();
        SaveWithoutQuestion();
        ASSERT_FALSE(Form->Dirty());
        const QByteArray firstHeader = ReadAll(Path("resource.h"));
        ASSERT_NE(firstHeader, ResourceH());
        EXPECT_EQ(ReadAll(Path("resource.h.backup")), ResourceH());
        if (reopened) Open();
        // The window is active again once the message box went, as a person finds it.
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();

        InsertEntry(4);
        // A script kept as read asks nothing, opened again or not.
        SaveWithoutQuestion();
        ASSERT_FALSE(Form->Dirty());
        ASSERT_NE(ReadAll(Path("resource.h")), firstHeader) << "the second save did not change the header";
        EXPECT_EQ(ReadAll(Path("resource.h.backup")), ResourceH());
        EXPECT_EQ(ReadAll(Path("app.rc.backup")), QByteArray(AppRc));
    }
}

// A version string edited where the driver form makes its version resource from common.ver, a header of
// the SDK the program does not write (the value moved, which only the whole statement can say): the
// window's edit check refuses it as it is made, and the item stays as read; an edit the check did not see
// (none installed) is refused by Ctrl+S, which says why nothing was saved and keeps the edit. Either way
// every file stays as it was.
TEST_F(ScriptSaveGestures, AnEditTheProgramCannotWriteIsNotSavedAndSaysWhy)
{
    const QByteArray driver = "#include <windows.h>\r\n"
                              "#include <ntverp.h>\r\n"
                              "#define VER_FILETYPE VFT_DRV\r\n"
                              "#define VER_FILESUBTYPE VFT2_DRV_SYSTEM\r\n"
                              "#define VER_FILEDESCRIPTION_STR \"Demo Driver\"\r\n"
                              "#define VER_INTERNALNAME_STR \"demo.sys\"\r\n"
                              "#define VER_ORIGINALFILENAME_STR \"demo.sys\"\r\n"
                              "#include \"common.ver\"\r\n";
    struct TCase {
        const char* Name;
        bool Checked;       // the window's edit check sees the edit
        const char* Reason; // the error shown, first at the edit (checked) or at the save
    } cases[] = {
        {"refused as it is made", true, "Not changed: "},
        {"refused by the save", false, "Not saved"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(WriteAll(Path("drv.rc"), driver));
        Form->LoadFile(Path("drv.rc"));
        Settle();
        auto* version = qobject_cast<TVersionResourceItem*>(Module()->Find(TResourceIdent::FromOrdinal(RT_VERSION)));
        ASSERT_NE(version, nullptr);
        const TItemEditCheck previous = c.Checked ? TItemEditCheck() : SetItemEditCheck({});
        QString refusal;
        try {
            TUpdateGuard batch(version);
            TVersionInfoStringList* strings = version->Strings();
            const int at = strings->IndexOf(QStringLiteral("FileDescription"), strings->Items(0)->Translation());
            ASSERT_GE(at, 0);
            const uint32_t translation = strings->Items(at)->Translation();
            strings->Delete(at);
            strings->Add(QStringLiteral("FileDescription"), QStringLiteral("Other Driver"), translation);
        } catch (const Exception& e) {
            refusal = e.Message();
        }
        if (!c.Checked) SetItemEditCheck(previous);
        Settle();
        EXPECT_EQ(refusal.isEmpty(), !c.Checked) << refusal.toStdString();
        if (c.Checked) {
            EXPECT_TRUE(refusal.startsWith(QLatin1String(c.Reason))) << refusal.toStdString();
            EXPECT_TRUE(refusal.contains(QStringLiteral("common.ver"))) << refusal.toStdString();
            EXPECT_EQ(version->Strings()->Items(version->Strings()->IndexOf(QStringLiteral("FileDescription"), version->Strings()->Items(0)->Translation()))->Value(),
                      QStringLiteral("Demo Driver"));
            EXPECT_FALSE(version->Modified());
        }
        EXPECT_EQ(Form->Dirty(), !c.Checked);
        AgeFiles(Dir.path());
        const auto before = FolderState(Dir.path());
        Prompts->Errors.clear();
        SaveWithoutQuestion();
        if (c.Checked) {
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        } else {
            ASSERT_EQ(Prompts->Errors.size(), 1);
            EXPECT_TRUE(Prompts->Errors[0].contains(QLatin1String(c.Reason))) << Prompts->Errors[0].toStdString();
            EXPECT_TRUE(Prompts->Errors[0].contains(QStringLiteral("common.ver"))) << Prompts->Errors[0].toStdString();
            EXPECT_TRUE(Form->Dirty()) << "the edit is still to be saved";
        }
        EXPECT_EQ(FolderState(Dir.path()), before) << "a file was written or backed up";
        EXPECT_EQ(ReadAll(Path("drv.rc")), driver);
        // The next case opens the script again without a question.
        Module()->SetModified(false);
        for (TCustomResourceItem* item : *Module()->Items()) item->SetModified(false);
    }
}
