// Undo in the binary view and an editor's history kept across "Edit as", in the docked window on a
// script: a run of digits typed is one step, named in the Edit pane's menu; Ctrl+Z back to what was read
// unmarks the item and the module, and Ctrl+S then writes nothing; redone and saved, only the typed value
// changes in the script, and both compilers read it. The version editor switched to the binary view and
// back keeps its steps, and takes back first what was typed there.
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "ScriptGesturesTesting.h"

#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemVersionInfo.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace binary_undo_window_test {

namespace {

const char* const Script = R"(#include <windows.h>
#define IDM_OPEN 40001
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US

// The keys of the main window
1 ACCELERATORS
BEGIN
    "O",  IDM_OPEN, VIRTKEY, CONTROL   // open
    "S",  40002,    VIRTKEY, CONTROL
END

1 VERSIONINFO
 FILEVERSION 1,2,0,0
 PRODUCTVERSION 1,2,0,0
 FILEFLAGSMASK 0x3fL
 FILEFLAGS 0x0L
 FILEOS VOS_NT_WINDOWS32
 FILETYPE VFT_APP
 FILESUBTYPE 0x0L
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904b0"
        BEGIN
            VALUE "FileDescription", "Demo"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200
    END
END
)";

// Where the fixed information's file version (minor part, low byte) starts in a version resource: the
// header (6 bytes), "VS_VERSION_INFO" with its terminator (32), padding (2), signature and structure
// version (8).
const int FileVersionMinor = 48;

class BinaryUndoWindow : public ScriptGesturesFixture {
protected:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierVersion_Initialize();
        Write(QStringLiteral("project.rc"), Script);
        AgeFiles(Dir.path());
        Form->LoadFile(Dir.filePath(QStringLiteral("project.rc")));
        Settle();
        Prompts->WarningAnswer = true;
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierVersion_Finalize();
        ScriptGesturesFixture::TearDown();
    }

public:
    using ScriptGesturesFixture::Key;
    bool TitleMarked() const { return Form->windowTitle().contains(QStringLiteral("Changed")); }
    TFrameAtelierBinary* Binary() const
    {
        IResourceItemEditorPtr editor = Form->FrameAtelier()->GetResourceItemEditor();
        return editor ? dynamic_cast<TFrameAtelierBinary*>(editor->GetControl()) : nullptr;
    }
    TFrameAtelierVersion* Version() const
    {
        IResourceItemEditorPtr editor = Form->FrameAtelier()->GetResourceItemEditor();
        return editor ? dynamic_cast<TFrameAtelierVersion*>(editor->GetControl()) : nullptr;
    }
    // The Edit pane's menu opened: the text of its entry that begins with Start ("" when none).
    QString MenuEntry(const QString& Start) const
    {
        Form->FrameAtelier()->PopupEdit();
        for (QAction* action : Form->FrameAtelier()->PopupActionBarEdit()->actions())
            if (action->text().startsWith(Start)) return action->text();
        return {};
    }
    // "Edit as Caption" chosen in the Edit pane's menu.
    void EditAs(const QString& Caption)
    {
        Form->FrameAtelier()->PopupEdit();
        QAction* chosen = nullptr;
        for (QAction* action : Form->FrameAtelier()->PopupActionBarEdit()->actions())
            if (action->text() == QStringLiteral("Edit as ") + Caption) chosen = action;
        ASSERT_NE(chosen, nullptr) << Caption.toStdString();
        chosen->trigger();
        Settle();
    }
    QByteArray Bytes(TCustomResourceItem* Item) const { return Item ? Item->DataBytes() : QByteArray(); }
    // The key where the focus is, as a person presses it.
    void FocusKey(int AKey, Qt::KeyboardModifiers Keys = {})
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(AKey), Keys);
        Settle();
    }
    QString Saved() const
    {
        QFile file(Dir.filePath(QStringLiteral("project.rc")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
};

} // namespace

// Two runs of typing in the binary view of an accelerator table and of a version resource: a digit typed
// over the same one is no step; each run is one step, named in the Edit pane's menu; Ctrl+Z takes them
// back run by run to the bytes read, the item and the module unmarked, and Ctrl+S writes nothing; Ctrl+Y
// brings them back. The first run redone and saved changes only its token, and both compilers give the
// resource with the typed byte.
TEST_F(BinaryUndoWindow, TypedRunsAreStepsUndoneToWhatWasReadInterop)
{
    struct TCase {
        const char* Name;
        uint16_t Type;
        int First, Second;      // the offsets the two runs are typed at
        const char* FirstTyped; // two digits: the first one the byte has already
        const char* SecondTyped;
        const char* From; // the script's text the first run changes
        const char* To;
    } cases[] = {
        {"accelerator key", RT_ACCELERATOR, 2, 10, "41", "54", "\"O\",  IDM_OPEN", "\"A\",  IDM_OPEN"},
        {"version number", RT_VERSION, FileVersionMinor, FileVersionMinor + 4, "05", "07", "FILEVERSION 1,2,0,0", "FILEVERSION 1,5,0,0"},
    };
    auto before = FolderState(Dir.path());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomResourceItem* item = Item(c.Type, 1);
        ASSERT_NE(item, nullptr);
        const QByteArray read = Bytes(item);

        ASSERT_NE(ClickByte(item, c.First), nullptr);
        TFrameAtelierBinary* binary = Binary();
        ASSERT_NE(binary, nullptr);
        TypeText(QString::fromLatin1(c.FirstTyped).left(1));
        EXPECT_FALSE(binary->ActionEditUndo->isEnabled()) << "a digit typed over the same one made a step";
        EXPECT_FALSE(item->Modified());
        TypeText(QString::fromLatin1(c.FirstTyped).mid(1));
        const QByteArray first = Bytes(item);
        EXPECT_NE(first, read);
        EXPECT_EQ(MenuEntry(QStringLiteral("Undo")).toStdString(), "Undo typing in the binary data");
        EXPECT_TRUE(TitleMarked());

        ASSERT_NE(ClickByte(item, c.Second), nullptr);
        TypeText(QString::fromLatin1(c.SecondTyped));
        const QByteArray second = Bytes(item);
        EXPECT_NE(second, first);

        FocusKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Bytes(item), first) << "one Ctrl+Z takes back the second run only";
        EXPECT_EQ(binary->HexDump()->Address()[c.Second], uint8_t(read.at(c.Second))) << "the view shows the undo";
        FocusKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Bytes(item), read);
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(TitleMarked());
        EXPECT_FALSE(binary->ActionEditUndo->isEnabled());
        EXPECT_EQ(MenuEntry(QStringLiteral("Redo")).toStdString(), "Redo typing in the binary data");

        FocusKey(Qt::Key_Y, Qt::ControlModifier);
        FocusKey(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Bytes(item), second);
        EXPECT_TRUE(TitleMarked());
        FocusKey(Qt::Key_Z, Qt::ControlModifier);
        FocusKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(TitleMarked());
        CtrlS();
        EXPECT_TRUE(FolderState(Dir.path()) == before) << "an unedited save wrote a file";

        // The first run redone before the next case's typing (a newer step ends what could be redone)
        // and saved.
        FocusKey(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Bytes(item), first);
        CtrlS();
        before = FolderState(Dir.path());
    }

    // Only the first runs' tokens changed, and the compilers agree.
    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
    QString expected = QString::fromLatin1(Script);
    for (const TCase& c : cases) expected.replace(QString::fromLatin1(c.From), QString::fromLatin1(c.To));
    EXPECT_EQ(Saved().toStdString(), expected.toStdString());
    for (TResourceCompiler compiler : ResourceCompilers) {
        const QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(compiler)));
        if (tool.isEmpty()) continue;
        SCOPED_TRACE(ResourceCompilerName(compiler));
        const QString res = Dir.filePath(QStringLiteral("out.res"));
        const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(compiler, Dir.filePath(QStringLiteral("project.rc")), res), 60000, Dir.path());
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        std::map<QString, QByteArray> compiled;
        for (const TResRecord& r : ReadResRecords(ReadAll(res))) compiled[r.Type] = r.Data;
        for (const TCase& c : cases) {
            const QByteArray& data = compiled[QStringLiteral("#%1").arg(c.Type)];
            ASSERT_GT(data.size(), c.First) << c.Name;
            EXPECT_EQ(data.at(c.First), QByteArray::fromHex(QByteArray(c.FirstTyped)).at(0)) << c.Name;
        }
        QFile::remove(res);
    }
}

// The version editor's steps outlive a visit to the binary view: back in the version editor, Undo names
// the same step; bytes typed in the binary view meanwhile are one step of their own, taken back first;
// undone to what was read, the item and the module are unmarked and Ctrl+S writes nothing.
TEST_F(BinaryUndoWindow, VersionStepsSurviveTheBinaryView)
{
    struct TCase {
        const char* Name;
        bool TypeInBinary;
    } cases[] = {{"only looked at", false}, {"a byte typed there", true}};
    const auto before = FolderState(Dir.path());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomResourceItem* item = Item(RT_VERSION, 1);
        ASSERT_NE(item, nullptr);
        const QByteArray read = Bytes(item);
        auto* version = OpenEditor<TFrameAtelierVersion>(item);
        ASSERT_NE(version, nullptr);
        TValueListEditor* grid = version->ValueListEditorStrings;
        const int row = grid->FindRow(QStringLiteral("FileDescription"));
        ASSERT_GE(row, 0);
        Click(grid->viewport(), grid->visualRect(grid->model()->index(row, 1)).center());
        TypeOverAndEnter(QStringLiteral("Demo 2"));
        ASSERT_EQ(grid->ValueAt(row), QStringLiteral("Demo 2"));
        const QString step = version->ActionEditUndo->text();
        ASSERT_TRUE(version->ActionEditUndo->isEnabled());
        const QByteArray edited = Bytes(item);

        EditAs(QStringLiteral("Binary data"));
        ASSERT_NE(Binary(), nullptr);
        if (c.TypeInBinary) {
            ASSERT_NE(ClickByte(item, FileVersionMinor), nullptr);
            TypeText(QStringLiteral("09"));
            ASSERT_NE(Bytes(item), edited);
        }
        EditAs(QStringLiteral("VersionInfo"));
        version = Version();
        ASSERT_NE(version, nullptr);
        grid = version->ValueListEditorStrings;
        // A click on a flag's name (not its box): the focus in the editor, no cell's text box open.
        QTreeWidget* flags = version->ListViewFlags;
        Click(flags->viewport(), flags->visualItemRect(flags->topLevelItem(0)).center());
        ASSERT_EQ(QApplication::focusWidget(), flags);
        ASSERT_TRUE(version->ActionEditUndo->isEnabled());
        if (c.TypeInBinary) {
            EXPECT_EQ(version->ActionEditUndo->text().toStdString(), "Undo changes made in another editor");
            FocusKey(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(Bytes(item), edited);
        }
        EXPECT_EQ(version->ActionEditUndo->text(), step);
        FocusKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(grid->ValueAt(grid->FindRow(QStringLiteral("FileDescription"))), QStringLiteral("Demo"));
        EXPECT_EQ(Bytes(item), read);
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(TitleMarked());
        CtrlS();
        EXPECT_TRUE(FolderState(Dir.path()) == before) << "an unedited save wrote a file";
    }
}

} // namespace binary_undo_window_test
