// Each kind judges its own content, in the real docked window, whatever road changed it: a string typed
// and undone, a version value typed in its editor and typed back in the binary view, a text line typed
// and deleted again, a byte typed and typed back, a bitmap's width typed and typed back in the Properties
// pane (a big picture too, judged by the item on a worker), a bitmap stroke undone and a stroke painted back. The item and the window are unmarked
// afterwards and Ctrl+S writes what was read: the RES byte for byte (the run-length encoded bitmap as
// read), the script unchanged (and windres builds the original's resources from it). Edited, undone and
// redone, a save writes the edit alone. Typed back to what was last saved, the same holds of the save. A version value typed before its name is not dropped: Save stops
// and names it, and once it has a name it is written.
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "ScriptGesturesTesting.h"

#include "bitmapeditor/koBitmapEditorAPI.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierText.h"
#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemVersionInfo.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace content_as_read_window_test {

namespace {

const char* const Script = R"(#include <windows.h>
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
STRINGTABLE
BEGIN
    1 "first"
    2 "second"
END
1 VERSIONINFO
FILEVERSION 1,0,0,0
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904B0"
        BEGIN
            VALUE "CompanyName", "Old Company"
            VALUE "FileDescription", "Tool"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200
    END
END
2 RCDATA
BEGIN
    "line one\r\nline two\r\n"
END
3 RCDATA
BEGIN
    0x0201, 0x0403
END
4 BITMAP "picture.bmp"
)";

// Where the character after "Old Compan" lies in the version's bytes as Data holds them.
int VersionCharacterAfter(const QByteArray& Data, const QString& Text)
{
    const QByteArray utf16(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    const qsizetype at = Data.indexOf(utf16);
    return at < 0 ? -1 : int(at + utf16.size());
}

class ContentAsReadWindow : public ScriptGesturesFixture {
protected:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierStrings_Initialize();
        koAtelierVersion_Initialize();
        koAtelierText_Initialize();
        koBitmapEditorAPI_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionUndo_Initialize();
        koBitmapEditorToolPen_Initialize();
        koAtelierBitmap_Initialize();
        Prompts->WarningAnswer = true;
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierBitmap_Finalize();
        koBitmapEditorToolPen_Finalize();
        koBitmapEditorActionUndo_Finalize();
        koBitmapEditorAction_Finalize();
        koBitmapEditorAPI_Finalize();
        koAtelierText_Finalize();
        koAtelierVersion_Finalize();
        koAtelierStrings_Finalize();
        ScriptGesturesFixture::TearDown();
    }

public:
    using ScriptGesturesFixture::Key;
    using ScriptGesturesFixture::ClickNode;
    using ScriptGesturesFixture::Shown;
    using ScriptGesturesFixture::TypeInPane;
    bool TitleMarked() const { return Form->windowTitle().contains(QStringLiteral("Changed")); }
    // The key where the focus is, as a person presses it.
    static void FocusKey(int AKey, Qt::KeyboardModifiers Keys = {})
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(AKey), Keys);
        Settle();
    }
    // The text cell of the string that shows Shown, its edit open.
    void EditString(const QString& Shown)
    {
        auto* strings = OpenEditor<TFrameAtelierStrings>(StringTable());
        ASSERT_NE(strings, nullptr);
        TStringsListView* list = strings->ListViewStrings;
        const int row = RowWith(list, 2, Shown);
        ASSERT_GE(row, 0) << Shown.toStdString();
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(list->viewport(), list->visualRect(list->model()->index(row, 2)).center()));
        Settle();
        ASSERT_NE(list->Editor(), nullptr);
    }
    TCustomResourceItem* StringTable() const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (!item->Parent() && item->ResourceType() == TResourceIdent::FromOrdinal(RT_STRING)) return item;
        return nullptr;
    }
    // The value cell of the version string Name clicked: its edit opens.
    TValueListEditor* EditVersionValue(const QString& Name)
    {
        auto* version = OpenEditor<TFrameAtelierVersion>(Item(RT_VERSION, 1));
        if (!version) return nullptr;
        TValueListEditor* grid = version->ValueListEditorStrings;
        const int row = grid->FindRow(Name);
        EXPECT_GE(row, 0) << Name.toStdString();
        if (row < 0) return nullptr;
        Click(grid->viewport(), grid->visualRect(grid->model()->index(row, 1)).center());
        return grid;
    }
    // The text editor of the resource, the caret at the text's start.
    QPlainTextEdit* TextAtStart(TCustomResourceItem* Resource)
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, Resource);
        auto* text = editor ? dynamic_cast<TFrameAtelierText*>(editor->GetControl()) : nullptr;
        EXPECT_NE(text, nullptr) << "no text editor";
        if (!text) return nullptr;
        QPlainTextEdit* edit = text->EditText;
        Click(edit->viewport(), QPoint(2, 2));
        QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
        Settle();
        return edit;
    }
    // The picture in the bitmap editor: Ctrl+Z there.
    void UndoInPicture()
    {
        auto* frame = OpenEditor<TFrameAtelierBitmap>(Item(RT_BITMAP, 4));
        ASSERT_NE(frame, nullptr);
        frame->Editor()->setFocus();
        FocusKey(Qt::Key_Z, Qt::ControlModifier);
    }
};

struct TGesture {
    const char* Name;
    uint16_t Type; // of the item the gesture edits
    std::function<void(ContentAsReadWindow&)> Do;
};

// One road each, away from what was read and back.
std::vector<TGesture> Gestures()
{
    return {
        {"a string typed, then Ctrl+Z", RT_STRING,
         [](ContentAsReadWindow& T) {
             T.EditString(QStringLiteral("second"));
             if (::testing::Test::HasFatalFailure()) return;
             T.TypeOverAndEnter(QStringLiteral("Other"));
             EXPECT_TRUE(T.TitleMarked());
             T.FocusKey(Qt::Key_Z, Qt::ControlModifier);
         }},
        {"a version value typed in its editor, typed back in the binary view", RT_VERSION,
         [](ContentAsReadWindow& T) {
             ASSERT_NE(T.EditVersionValue(QStringLiteral("CompanyName")), nullptr);
             T.TypeOverAndEnter(QStringLiteral("Old Companz"));
             EXPECT_TRUE(T.TitleMarked());
             TCustomResourceItem* version = T.Item(RT_VERSION, 1);
             const int at = VersionCharacterAfter(version->DataBytes(), QStringLiteral("Old Compan"));
             ASSERT_GT(at, 0);
             ASSERT_NE(T.ClickByte(version, at), nullptr);
             ScriptGesturesFixture::TypeText(QStringLiteral("79"));
         }},
        {"a text line typed, then deleted again", RT_RCDATA,
         [](ContentAsReadWindow& T) {
             QPlainTextEdit* edit = T.TextAtStart(T.Item(RT_RCDATA, 2));
             ASSERT_NE(edit, nullptr);
             ScriptGesturesFixture::TypeText(QStringLiteral("x"));
             EXPECT_TRUE(T.TitleMarked());
             EXPECT_TRUE(edit->toPlainText().startsWith(QStringLiteral("xline one")));
             T.FocusKey(Qt::Key_Backspace);
         }},
        {"a byte typed, then typed back", RT_RCDATA,
         [](ContentAsReadWindow& T) {
             TCustomResourceItem* data = T.Item(RT_RCDATA, 3);
             ASSERT_NE(T.ClickByte(data, 1), nullptr);
             ScriptGesturesFixture::TypeText(QStringLiteral("ff"));
             EXPECT_TRUE(T.TitleMarked());
             ASSERT_NE(T.ClickByte(data, 1), nullptr);
             ScriptGesturesFixture::TypeText(QStringLiteral("02"));
         }},
        {"a bitmap's width typed in the Properties pane, then typed back", RT_BITMAP,
         [](ContentAsReadWindow& T) {
             T.ClickNode(T.Item(RT_BITMAP, 4));
             T.TypeInPane(QStringLiteral("Width"), QStringLiteral("20"));
             EXPECT_EQ(T.Shown(QStringLiteral("Width")), QStringLiteral("20"));
             EXPECT_TRUE(T.TitleMarked());
             T.TypeInPane(QStringLiteral("Width"), QStringLiteral("16"));
         }},
        {"a bitmap stroke, then Ctrl+Z", RT_BITMAP,
         [](ContentAsReadWindow& T) {
             T.DrawOnPicture(T.Item(RT_BITMAP, 4), "pen", QPoint(12, 12), QPoint(14, 12));
             if (::testing::Test::HasFatalFailure()) return;
             EXPECT_TRUE(T.TitleMarked());
             T.UndoInPicture();
         }},
        {"a bitmap stroke painted over with the colour it covered", RT_BITMAP,
         [](ContentAsReadWindow& T) {
             // Navy, the ground's colour, over the yellow square, then yellow over it again.
             auto* frame = T.OpenEditor<TFrameAtelierBitmap>(T.Item(RT_BITMAP, 4));
             ASSERT_NE(frame, nullptr);
             TBitmapEditor* editor = frame->Editor();
             const TColor32 before = editor->GetColorPrimary();
             editor->SetColorPrimary(0xFF000080);
             T.DrawOnPicture(T.Item(RT_BITMAP, 4), "pen", QPoint(4, 4), QPoint(6, 4));
             if (::testing::Test::HasFatalFailure()) return;
             EXPECT_TRUE(T.TitleMarked());
             editor->SetColorPrimary(0xFFFFFF00);
             T.DrawOnPicture(T.Item(RT_BITMAP, 4), "pen", QPoint(4, 4), QPoint(6, 4));
             editor->SetColorPrimary(before);
         }},
    };
}

// A 16 x 16 picture of 8 bits per pixel, run-length encoded: a navy ground and a yellow square at 2..9.
bool WritePicture(const QString& Path)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) return false;
    QProcess run;
    run.start(convert, {QStringLiteral("-size"), QStringLiteral("16x16"), QStringLiteral("xc:navy"), QStringLiteral("-fill"),
                        QStringLiteral("yellow"), QStringLiteral("-draw"), QStringLiteral("rectangle 2,2 9,9"), QStringLiteral("-type"),
                        QStringLiteral("palette"), QStringLiteral("-colors"), QStringLiteral("4"), QStringLiteral("-compress"),
                        QStringLiteral("RLE"), QStringLiteral("BMP3:") + Path});
    return run.waitForFinished(60000) && run.exitCode() == 0;
}

} // namespace

// Every road of every kind, in a RES compiled by windres and in the script itself.
TEST_F(ContentAsReadWindow, TypedBackByAnyRoadIsUnmarkedAndSavedAsReadInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    Write(QStringLiteral("project.rc"), Script);
    ASSERT_TRUE(WritePicture(Dir.filePath(QStringLiteral("picture.bmp"))));
    const QByteArray picture = ReadAll(Dir.filePath(QStringLiteral("picture.bmp")));
    ASSERT_EQ(picture.at(30), 1) << "the picture is not run-length encoded";
    const auto compile = [&](const QString& Rc, const QString& Res) {
        const TPeerToolResult run = RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, Rc, Res), 60000, Dir.path());
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
        return ReadAll(Res);
    };
    const QByteArray resRead = compile(Dir.filePath(QStringLiteral("project.rc")), Dir.filePath(QStringLiteral("read.res")));
    ASSERT_FALSE(resRead.isEmpty());
    AgeFiles(Dir.path());
    const auto before = FolderState(Dir.path());

    for (const TGesture& gesture : Gestures()) {
        for (const char* file : {"project.res", "project.rc"}) {
            SCOPED_TRACE(std::string(gesture.Name) + " in " + file);
            const QString path = Dir.filePath(QString::fromLatin1(file));
            const bool res = path.endsWith(QLatin1String(".res"));
            if (res) {
                ASSERT_TRUE(WriteAll(path, resRead));
            }
            Form->LoadFile(path);
            Settle();
            gesture.Do(*this);
            if (HasFatalFailure()) return;
            for (TCustomResourceItem* each : *Module()->Items())
                if (each->ResourceType() == TResourceIdent::FromOrdinal(gesture.Type))
                    EXPECT_FALSE(each->Modified()) << ResourceIdentToText(each->Name()).toStdString();
            EXPECT_FALSE(Module()->Modified());
            EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
            CtrlS();
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            Prompts->Errors.clear();
            const QString other = Dir.filePath(QStringLiteral("other.res"));
            if (res) {
                EXPECT_EQ(ReadAll(path), resRead) << "the RES saved is not the RES read";
                // Save As writes whatever is marked.
                Prompts->SaveName = other;
                Form->Action(QStringLiteral("ActionFileSaveAs"))->trigger();
                Settle();
                EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
                EXPECT_EQ(ReadAll(other), resRead) << "the RES saved as another file is not the RES read";
            } else {
                EXPECT_EQ(ReadAll(path).toStdString(), std::string(Script));
                EXPECT_EQ(compile(path, other), resRead) << "windres builds other resources";
            }
            QFile::remove(other);
            QFile::remove(Dir.filePath(QStringLiteral("other.res")));
            QFile::remove(Dir.filePath(QStringLiteral("project.res")));
        }
    }
    EXPECT_TRUE(FolderState(Dir.path()) == before) << "a save wrote the script or the picture";
}

// Edit, Ctrl+Z, Ctrl+Y, Ctrl+S in the script: the window is unmarked after the save, and windres builds
// from the saved script the resources read but for the one edited.
TEST_F(ContentAsReadWindow, EditUndoRedoSaveWritesTheEditInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    if (!WritePicture(Dir.filePath(QStringLiteral("picture.bmp")))) GTEST_SKIP() << "ImageMagick is not installed";
    const auto records = [&](const QString& Rc) {
        const QString res = Dir.filePath(QStringLiteral("built.res"));
        const TPeerToolResult run = RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, Rc, res), 60000, Dir.path());
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
        std::map<QString, QByteArray> byName;
        for (const TResRecord& record : ReadResRecords(ReadAll(res))) byName[record.Type + QLatin1Char('/') + record.Name] = record.Data;
        QFile::remove(res);
        return byName;
    };
    struct TRow {
        const char* Name;
        const char* Record; // the start of the type and name of the records the edit changes
        std::function<void()> Edit, Undo, Redo;
    };
    const auto focusKey = [](int AKey, Qt::KeyboardModifiers Keys) { return [=] { FocusKey(AKey, Keys); }; };
    const TRow rows[] = {
        {"a string", "#6/",
         [this] {
             EditString(QStringLiteral("second"));
             if (!HasFatalFailure()) TypeOverAndEnter(QStringLiteral("Other"));
         },
         focusKey(Qt::Key_Z, Qt::ControlModifier), focusKey(Qt::Key_Y, Qt::ControlModifier)},
        {"a version value", "#16/#1",
         [this] {
             if (EditVersionValue(QStringLiteral("CompanyName"))) TypeOverAndEnter(QStringLiteral("New Company"));
         },
         focusKey(Qt::Key_Z, Qt::ControlModifier), focusKey(Qt::Key_Y, Qt::ControlModifier)},
        {"a byte", "#10/#3",
         [this] {
             if (ClickByte(Item(RT_RCDATA, 3), 1)) TypeText(QStringLiteral("ff"));
         },
         focusKey(Qt::Key_Z, Qt::ControlModifier), focusKey(Qt::Key_Y, Qt::ControlModifier)},
        {"a bitmap stroke", "#2/#4", [this] { DrawOnPicture(Item(RT_BITMAP, 4), "pen", QPoint(12, 12), QPoint(14, 12)); },
         [this] { UndoInPicture(); }, focusKey(Qt::Key_Y, Qt::ControlModifier)},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Write(QStringLiteral("project.rc"), Script);
        ASSERT_TRUE(WritePicture(Dir.filePath(QStringLiteral("picture.bmp"))));
        const auto read = records(Dir.filePath(QStringLiteral("project.rc")));
        Form->LoadFile(Dir.filePath(QStringLiteral("project.rc")));
        Settle();
        row.Edit();
        if (HasFatalFailure()) return;
        EXPECT_TRUE(TitleMarked());
        row.Undo();
        EXPECT_FALSE(TitleMarked()) << "undone to what was read";
        row.Redo();
        EXPECT_TRUE(TitleMarked()) << "redone";
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        Prompts->Errors.clear();
        EXPECT_FALSE(TitleMarked());
        const auto saved = records(Dir.filePath(QStringLiteral("project.rc")));
        ASSERT_EQ(saved.size(), read.size());
        for (const auto& [name, data] : read) {
            const bool edited = name.startsWith(QString::fromLatin1(row.Record));
            if (edited) EXPECT_NE(saved.at(name), data) << name.toStdString();
            else EXPECT_EQ(saved.at(name), data) << name.toStdString();
        }
    }
}

// A value typed and saved, then typed away and back to what was saved: the item and the window are
// unmarked, Ctrl+S leaves the file as saved, and Save As of the RES writes it as the save did; windres
// builds the script saved.
TEST_F(ContentAsReadWindow, TypedBackToWhatWasLastSavedIsUnmarkedInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    const auto compile = [&](const QString& Rc, const QString& Res) {
        const TPeerToolResult run = RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, Rc, Res), 60000, Dir.path());
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
        return ReadAll(Res);
    };
    const auto version = [this](const QString& Value) {
        // Another row first: a click on the row still current opens no edit.
        if (EditVersionValue(QStringLiteral("FileDescription"))) Key(Qt::Key_Escape);
        if (EditVersionValue(QStringLiteral("CompanyName"))) TypeOverAndEnter(Value);
        auto* item = qobject_cast<TVersionResourceItem*>(Item(RT_VERSION, 1));
        ASSERT_NE(item, nullptr);
        const int at = item->Strings()->IndexOf(QStringLiteral("CompanyName"), 0x04B00409u);
        ASSERT_GE(at, 0);
        EXPECT_EQ(item->Strings()->Items(at)->Value(), Value);
    };
    const auto byte = [this](const QString& Value) {
        if (ClickByte(Item(RT_RCDATA, 3), 1)) TypeText(Value);
    };
    const auto width = [this](const QString& Value) {
        ClickNode(Item(RT_BITMAP, 4));
        TypeInPane(QStringLiteral("Width"), Value);
    };
    const auto typeAtStart = [this](const QString& Text) {
        if (TextAtStart(Item(RT_RCDATA, 2))) TypeText(Text);
    };
    const struct {
        const char* Name;
        uint16_t Type;
        std::function<void()> Saved, Away, Back;
    } rows[] = {
        {"a version value", RT_VERSION, [&] { version(QStringLiteral("New Company")); }, [&] { version(QStringLiteral("Other Company")); },
         [&] { version(QStringLiteral("New Company")); }},
        {"a text line", RT_RCDATA, [&] { typeAtStart(QStringLiteral("x")); }, [&] { typeAtStart(QStringLiteral("y")); },
         [] { FocusKey(Qt::Key_Backspace); }},
        {"a byte", RT_RCDATA, [&] { byte(QStringLiteral("ff")); }, [&] { byte(QStringLiteral("ee")); }, [&] { byte(QStringLiteral("ff")); }},
        {"a bitmap's width", RT_BITMAP, [&] { width(QStringLiteral("20")); }, [&] { width(QStringLiteral("24")); },
         [&] { width(QStringLiteral("20")); }},
    };
    const QString read = Dir.filePath(QStringLiteral("read.res"));
    for (const auto& row : rows)
        for (const char* file : {"project.res", "project.rc"}) {
            SCOPED_TRACE(std::string(row.Name) + " in " + file);
            Write(QStringLiteral("project.rc"), Script);
            ASSERT_TRUE(WritePicture(Dir.filePath(QStringLiteral("picture.bmp"))));
            const QString path = Dir.filePath(QString::fromLatin1(file));
            const bool res = path.endsWith(QLatin1String(".res"));
            if (res) ASSERT_TRUE(WriteAll(path, compile(Dir.filePath(QStringLiteral("project.rc")), read)));
            Form->LoadFile(path);
            Settle();
            row.Saved();
            if (HasFatalFailure()) return;
            EXPECT_TRUE(TitleMarked());
            CtrlS();
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            Prompts->Errors.clear();
            EXPECT_FALSE(TitleMarked());
            const QByteArray savedBytes = ReadAll(path);

            row.Away();
            if (HasFatalFailure()) return;
            EXPECT_TRUE(TitleMarked());
            row.Back();
            if (HasFatalFailure()) return;
            for (TCustomResourceItem* each : *Module()->Items())
                if (each->ResourceType() == TResourceIdent::FromOrdinal(row.Type))
                    EXPECT_FALSE(each->Modified()) << ResourceIdentToText(each->Name()).toStdString();
            EXPECT_FALSE(Module()->Modified());
            EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
            CtrlS();
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
            Prompts->Errors.clear();
            EXPECT_EQ(ReadAll(path), savedBytes) << "Ctrl+S wrote other bytes";
            const QString other = Dir.filePath(QStringLiteral("other.res"));
            if (res) {
                Prompts->SaveName = other;
                Form->Action(QStringLiteral("ActionFileSaveAs"))->trigger();
                Settle();
                EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
                EXPECT_EQ(ReadAll(other), savedBytes) << "the RES saved as another file is not the RES saved";
            } else {
                EXPECT_FALSE(compile(path, other).isEmpty());
            }
            for (const char* scratch : {"other.res", "project.res", "read.res"}) QFile::remove(Dir.filePath(QString::fromLatin1(scratch)));
        }
}

// A value typed in a new row of the version's strings before its name: Save stops and names it, writes
// nothing and keeps what was typed; named, it is written, and windres builds it.
TEST_F(ContentAsReadWindow, VersionValueWithoutANameStopsTheSaveInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    if (!WritePicture(Dir.filePath(QStringLiteral("picture.bmp")))) GTEST_SKIP() << "ImageMagick is not installed";
    Write(QStringLiteral("project.rc"), Script);
    AgeFiles(Dir.path());
    const auto before = FolderState(Dir.path());
    Form->LoadFile(Dir.filePath(QStringLiteral("project.rc")));
    Settle();
    TValueListEditor* grid = EditVersionValue(QStringLiteral("FileDescription"));
    ASSERT_NE(grid, nullptr);
    Key(Qt::Key_Escape);
    Key(Qt::Key_Insert);
    const int row = grid->currentRow();
    ASSERT_GE(row, 0);
    ASSERT_TRUE(grid->Key(row).isEmpty());
    Click(grid->viewport(), grid->visualRect(grid->model()->index(row, 1)).center());
    TypeOverAndEnter(QStringLiteral("Acme Tools"));
    EXPECT_TRUE(TitleMarked());

    CtrlS();
    ASSERT_EQ(Prompts->Errors.size(), 1);
    EXPECT_TRUE(Prompts->Errors.first().contains(QStringLiteral("has no name"))) << Prompts->Errors.first().toStdString();
    EXPECT_TRUE(Prompts->Errors.first().contains(QStringLiteral("Acme Tools"))) << Prompts->Errors.first().toStdString();
    EXPECT_TRUE(FolderState(Dir.path()) == before) << "a file was written";
    EXPECT_TRUE(TitleMarked());
    ASSERT_GE(grid->FindRow(QString()), 0);
    EXPECT_EQ(grid->ValueAt(grid->FindRow(QString())), QStringLiteral("Acme Tools"));
    Prompts->Errors.clear();

    // Named, the value is written.
    const int unnamed = grid->FindRow(QString());
    Click(grid->viewport(), grid->visualRect(grid->model()->index(unnamed, 0)).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(unnamed, 0)).center());
    Settle();
    TypeOverAndEnter(QStringLiteral("Comments"));
    ASSERT_EQ(grid->Key(unnamed), QStringLiteral("Comments"));
    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(TitleMarked());
    const QString saved = QString::fromLatin1(ReadAll(Dir.filePath(QStringLiteral("project.rc"))));
    EXPECT_TRUE(saved.contains(QStringLiteral("\"Comments\", \"Acme Tools\""))) << saved.toStdString();
    const QString res = Dir.filePath(QStringLiteral("saved.res"));
    const TPeerToolResult run =
        RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, Dir.filePath(QStringLiteral("project.rc")), res), 60000, Dir.path());
    ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
    for (const TResRecord& record : ReadResRecords(ReadAll(res)))
        if (record.Type == QStringLiteral("#16")) {
            TVersionResourceItem version;
            TBytesStream data(record.Data);
            version.LoadFromStream(data, data.Size());
            const int comments = version.Strings()->IndexOf(QStringLiteral("Comments"), 0x04B00409u);
            ASSERT_GE(comments, 0);
            EXPECT_EQ(version.Strings()->Items(comments)->Value(), QStringLiteral("Acme Tools"));
        }
}

// A big picture (1200 x 1200, past the size whose as-read check runs on a worker: a 24-bit bitmap, a run-length encoded one, a PNG) chosen in the tree, its
// docked editor open: its width typed in the Properties pane and typed back, the item itself finds on a
// worker that it holds the picture read, and the window is unmarked; Ctrl+S writes the RES as read. A
// width kept is marked, and the picture saved is read by ImageMagick at that width.
TEST_F(ContentAsReadWindow, BigPictureWidthTypedBackIsUnmarkedAndSavedAsReadInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    REQUIRE_PEER_TOOL(convert, "convert");
    const struct {
        const char* Name;
        QStringList Make;
        const char* Script;
        const char* Exported;
    } cases[] = {
        {"24-bit bitmap", {"-size", "1200x1200", "gradient:red-blue", "-type", "truecolor", "BMP3:big.bmp"}, "1 BITMAP \"big.bmp\"\n", "big.bmp"},
        {"RLE8 bitmap", {"-size", "1200x1200", "gradient:green-navy", "-colors", "50", "-type", "palette", "-compress", "RLE", "BMP3:big.bmp"},
         "1 BITMAP \"big.bmp\"\n", "big.bmp"},
        {"PNG", {"-size", "1200x1200", "gradient:yellow-navy", "-depth", "8", "PNG24:big.png"}, "1 PNG \"big.png\"\n", "big.png"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPeerToolResult made = RunPeerTool(convert, c.Make, 120000, Dir.path());
        ASSERT_TRUE(made.Ok()) << made.Describe().toStdString();
        Write(QStringLiteral("big.rc"), c.Script);
        // A file of each case's own: the module open before keeps its file's bytes mapped.
        const QString path = Dir.filePath(QStringLiteral("big%1.res").arg(++index));
        const TPeerToolResult compiled =
            RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, Dir.filePath(QStringLiteral("big.rc")), path), 120000, Dir.path());
        ASSERT_TRUE(compiled.Ok()) << compiled.Describe().toStdString();
        const QByteArray read = ReadAll(path);
        Form->LoadFile(path);
        Settle();
        ASSERT_EQ(Module()->Items()->Count(), 1);
        TCustomResourceItem* item = (*Module()->Items())[0];
        ClickNode(item);
        ASSERT_NE(OpenEditor<TFrameAtelierBitmap>(item), nullptr);

        TypeInPane(QStringLiteral("Width"), QStringLiteral("1208"));
        EXPECT_EQ(Shown(QStringLiteral("Width")), QStringLiteral("1208"));
        EXPECT_TRUE(TitleMarked());
        TypeInPane(QStringLiteral("Width"), QStringLiteral("1200"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !item->Modified(); }, 60000)) << "the worker never found the picture read";
        Settle();
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        Prompts->Errors.clear();
        EXPECT_TRUE(ReadAll(path) == read) << "the RES saved is not the RES read";

        TypeInPane(QStringLiteral("Width"), QStringLiteral("1204"));
        // Looked at by the worker, still a change.
        QTest::qWait(1500);
        EXPECT_TRUE(item->Modified());
        EXPECT_TRUE(TitleMarked());
        TMemoryStream exported;
        item->SaveToFileStream(exported);
        const QString file = Dir.filePath(QStringLiteral("exported-") + QString::fromLatin1(c.Exported));
        ASSERT_TRUE(WriteAll(file, exported.ToByteArray()));
        const TPeerToolResult identify = RunPeerTool(convert, {file, QStringLiteral("-format"), QStringLiteral("%w x %h"), QStringLiteral("info:")});
        ASSERT_TRUE(identify.Ok()) << identify.Describe().toStdString();
        EXPECT_EQ(QString::fromLocal8Bit(identify.Out).trimmed(), QStringLiteral("1204 x 1200"));
        // Left without a save for the next case's file, or as the window closes.
        Prompts->Answers = {IMainFormPrompts::paNo};
    }
}

} // namespace content_as_read_window_test
