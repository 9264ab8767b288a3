// Edits of scripts written by others, typed in the real docked main window: a value that common.ver or a
// file of the kit's include folder makes is refused as it is typed, with the reason, where the editors
// show refused values; the item stays as read and unmarked, and Ctrl+S then writes nothing. A version that
// one #define of the script gives together with another is asked about before it changes: Yes writes only
// it (windres compiles the saved script, which differs only there), Cancel leaves everything as it was.
#include "../platform/PeerTools.h"
#include "DialogEditorWindowTesting.h"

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

class EditCheckWindow : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierStrings_Initialize();
        koAtelierVersion_Initialize();
        QDir().mkpath(Dir.filePath(QStringLiteral("sdk")));
        for (const QString& name : {QStringLiteral("drv.rc"), QStringLiteral("shared.rc"), QStringLiteral("strings.rc"), QStringLiteral("sdk/vendor.rc")})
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
        koAtelierVersion_Finalize();
        koAtelierStrings_Finalize();
        DialogEditorWindowFixture::TearDown();
    }
public:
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
    template <class T>
    T* OpenEditor(TCustomResourceItem* Item)
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, Item);
        return editor ? dynamic_cast<T*>(editor->GetControl()) : nullptr;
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
    // The flag of that caption ticked or cleared with the space bar; what its box shows afterwards.
    QString ToggleFlag(const QString& Caption)
    {
        auto* version = OpenEditor<TFrameAtelierVersion>(ItemOf<TVersionResourceItem>());
        EXPECT_NE(version, nullptr);
        if (!version) return {};
        QTreeWidget* flags = version->ListViewFlags;
        QTreeWidgetItem* row = flags->findItems(Caption, Qt::MatchExactly).value(0);
        EXPECT_NE(row, nullptr);
        if (!row) return {};
        Click(flags->viewport(), flags->visualItemRect(row).center());
        Key(Qt::Key_Space);
        Settle();
        return row->checkState(0) == Qt::Checked ? QStringLiteral("ticked") : QStringLiteral("clear");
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

} // namespace edit_check_window_test
