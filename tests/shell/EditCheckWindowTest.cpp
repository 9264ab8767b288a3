// Edits of scripts written by others, typed in the real docked main window: a value that common.ver or a
// file of the kit's include folder makes is refused as it is typed, with the reason, where the editors
// show refused values; the item stays as read and unmarked, and Ctrl+S then writes nothing. A version that
// one #define of the script gives together with another is asked about before it changes: Yes writes only
// it (windres compiles the saved script, which differs only there), Cancel leaves everything as it was.
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "ScriptGesturesTesting.h"

#include "editors/koAtelierStrings.h"
#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierSymbolsEditSymbol.h"
#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "kinds/koResourceModuleRC.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <tuple>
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
        koAtelierSymbols_Initialize();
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
        koAtelierSymbols_Finalize();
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
    // What windres or llvm-rc makes of Script in the project's folder, by record key (none where the tool
    // is not installed); Errors gets what the tool said.
    std::map<QString, QByteArray> CompiledIn(TResourceCompiler Compiler, const QString& Script, QString& Errors)
    {
        std::map<QString, QByteArray> records;
        QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(Compiler)));
        if (tool.isEmpty() && Compiler == TResourceCompiler::LlvmRc) tool = FindPeerTool(QStringLiteral("llvm-rc-14"));
        if (tool.isEmpty()) return records;
        const QString res = Out.filePath(QStringLiteral("peer.res"));
        QFile::remove(res);
        const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(Compiler, Dir.filePath(Script), res), 60000, Dir.path());
        Errors = run.Ok() ? QString() : run.Describe();
        for (const TResRecord& record : ReadResRecords(ReadAll(res))) records[record.Key()] = record.Data;
        return records;
    }
    // Each record both compilers make of Script (a compiler not installed is passed over; one that says
    // anything fails the test), given to Check with the compiler's index in ResourceCompilers.
    void EachCompiledRecord(const QString& Script, const std::function<void(int Compiler, const QString& Key, const QByteArray& Data)>& Check)
    {
        for (int k = 0; k < 2; ++k) {
            QString errors;
            const auto records = CompiledIn(ResourceCompilers[k], Script, errors);
            if (records.empty() && errors.isEmpty()) continue; // not installed
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
            for (const auto& [key, data] : records) Check(k, key, data);
        }
    }
    QTemporaryDir Out; // the compilers' output, outside the project's folder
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

// The forms of scripts whose #define gives several version values, written beside the fixtures.
const char* const WordsForm = "shared.rc"; // VER_WORDS gives FILEVERSION and PRODUCTVERSION
const char* const StringForm =
    "#include <windows.h>\r\n"
    "#define VERSION_STR \"5.5.3\"\r\n"
    "VS_VERSION_INFO VERSIONINFO\r\n"
    "FILEVERSION\t5,5,3,0\r\n"
    "FILEOS VOS_NT_WINDOWS32\r\n"
    "FILETYPE VFT_APP\r\n"
    "BEGIN\r\n"
    "\tBLOCK\t\"StringFileInfo\"\r\n"
    "\tBEGIN\r\n"
    "\t\tBLOCK \"040904b0\"\r\n"
    "\t\tBEGIN\r\n"
    "\t\t\tVALUE\t\"CompanyName\",\t\"Demo\\0\"\r\n"
    "\t\t\tVALUE\t\"FileVersion\",\tVERSION_STR \"\\0\"\r\n"
    "\t\t\tVALUE\t\"ProductVersion\",\t\"Release \" VERSION_STR\r\n"
    "\t\tEND\r\n"
    "\tEND\r\n"
    "\tBLOCK\t\"VarFileInfo\"\r\n"
    "\tBEGIN\r\n"
    "\t\tVALUE\t\"Translation\",\t0x409,\t1200\r\n"
    "\tEND\r\n"
    "END\r\n";
// The driver form: the script defines, a file of statements beside it uses the definitions.
const char* const DriverForm =
    "#include <windows.h>\n"
    "#define VER_FILEDESCRIPTION_STR \"Demo Driver\"\n"
    "#define VER_PRODUCTVERSION_STR \"7.1.0\"\n"
    "#include \"driver.ver\"\n";
const char* const DriverVer =
    "VS_VERSION_INFO VERSIONINFO\n"
    "FILEVERSION 7,1,0,0\n"
    "FILETYPE VFT_DRV\n"
    "BEGIN\n"
    "    BLOCK \"StringFileInfo\"\n"
    "    BEGIN\n"
    "        BLOCK \"040904B0\"\n"
    "        BEGIN\n"
    "            VALUE \"FileDescription\", VER_FILEDESCRIPTION_STR\n"
    "            VALUE \"FileVersion\", VER_PRODUCTVERSION_STR\n"
    "            VALUE \"ProductVersion\", VER_PRODUCTVERSION_STR\n"
    "        END\n"
    "    END\n"
    "    BLOCK \"VarFileInfo\"\n"
    "    BEGIN\n"
    "        VALUE \"Translation\", 0x409, 1200\n"
    "    END\n"
    "END\n";

// The version-macros form read from a script as written by others, with a second value of its #define.
const char* const MacrosForm = "version-macros";
QByteArray VersionMacrosScript()
{
    QByteArray text = ReadAll(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/version-macros/app.rc"));
    const QByteArray line = "\t\t\tVALUE\t\"FileVersion\",\tVERSION_STR \"\\0\"\r\n";
    const qsizetype at = text.indexOf(line);
    if (at < 0) return {};
    text.insert(at + line.size(), "\t\t\tVALUE\t\"ProductVersion\",\tVERSION_STR \"\\0\"\r\n");
    return text;
}

// The version values of a compiled VERSIONINFO: both versions as "a.b.c.d", then each string as |key=value.
QString CompiledVersion(const QByteArray& Data)
{
    const qsizetype fixed = Data.indexOf(QByteArray::fromHex("bd04effe"));
    if (fixed < 0) return QStringLiteral("no fixed information");
    const auto word = [&](qsizetype At) {
        return uint32_t(uint8_t(Data[At])) | uint32_t(uint8_t(Data[At + 1])) << 8 | uint32_t(uint8_t(Data[At + 2])) << 16 |
               uint32_t(uint8_t(Data[At + 3])) << 24;
    };
    const auto version = [&](qsizetype At) {
        return QStringLiteral("%1.%2.%3.%4").arg(word(At) >> 16).arg(word(At) & 0xFFFF).arg(word(At + 4) >> 16).arg(word(At + 4) & 0xFFFF);
    };
    QString text = version(fixed + 8) + QLatin1Char(' ') + version(fixed + 16);
    // The strings: UTF-16 text after the fixed part, NULs between key and value.
    const QString rest = QString::fromUtf16(reinterpret_cast<const char16_t*>(Data.constData() + fixed + 52), (Data.size() - fixed - 52) / 2);
    for (const char* key : {"CompanyName", "FileDescription", "FileVersion", "ProductVersion"}) {
        const qsizetype at = rest.indexOf(QLatin1String(key) + QChar(0));
        if (at < 0) continue;
        qsizetype from = at + qsizetype(qstrlen(key));
        while (from < rest.size() && rest[from] == QChar(0)) ++from;
        text += QLatin1Char('|') + QLatin1String(key) + QLatin1Char('=') + rest.mid(from, rest.indexOf(QChar(0), from) - from);
    }
    return text;
}

// The project keeps its version in resource.h, which the script includes.
const char* const ProjectHeaderForm =
    "#include <windows.h>\n"
    "#include \"resource.h\"\n"
    "\n"
    "VS_VERSION_INFO VERSIONINFO\n"
    "FILEVERSION    APP_VERSION_WORDS\n"
    "PRODUCTVERSION    APP_VERSION_WORDS\n"
    "FILEOS    VOS_NT_WINDOWS32\n"
    "FILETYPE    VFT_APP\n"
    "BEGIN\n"
    "    BLOCK    \"StringFileInfo\"\n"
    "    BEGIN\n"
    "        BLOCK    \"040904b0\"\n"
    "        BEGIN\n"
    "            VALUE    \"CompanyName\",    \"Demo\\0\"\n"
    "        END\n"
    "    END\n"
    "    BLOCK    \"VarFileInfo\"\n"
    "    BEGIN\n"
    "        VALUE    \"Translation\",    0x409,    1200\n"
    "    END\n"
    "END\n";
const char* const ProjectHeader = "#define IDC_STATIC -1\n#define APP_VERSION_WORDS 1, 2, 3, 0\n";

// A version value that one #define of the project gives together with others, typed in the version
// editor or as bytes in the binary view: the question names the others; Yes changes the definition and every value it gives, No only the
// value typed (where the statement uses the macro), Cancel nothing. Where the definition cannot take the
// new text, the question says so and Yes is the value alone. The saved files differ from the read ones
// only by the expected text; both compilers give the read resources but the edit; a bump of the macro
// afterwards still reaches every value it gives; the program reopens the saved script unmarked.
TEST_F(EditCheckWindow, SharedDefineIsAskedAboutBeforeTheEditInterop)
{
    struct TCase {
        const char* Name;
        const char* Form;        // a fixture's name or a script's text (with Beside the file beside it)
        const char* Beside;
        const char* Row;         // the row typed over: "File Version", or a string's key
        const char* Typed;
        IMainFormPrompts::TAnswer Answer;
        const char* Asked;       // parts of the question, "|" between them
        const char* Shown;       // what the item then holds (CompiledVersion's form)
        std::vector<std::tuple<QString, QByteArray, QByteArray>> Changes; // the saved files' only changes (file, old, new)
        const char* Bump;        // text of the definition line bumped after the save, and what every value then holds
        const char* Bumped;
        const char* BumpedShows;
        // Typed as hex digits over the value's text in the binary view, not in the version editor.
        bool Binary = false;
        const char* BesideName = "driver.ver"; // the file Beside is written to
    } cases[] = {
        {"words: file version, definition", WordsForm, nullptr, "File Version", "5.5.4.0", IMainFormPrompts::paYes,
         "VER_WORDS|Version info 1: PRODUCTVERSION|FILEVERSION|Yes changes its definition", "5.5.4.0 5.5.4.0|CompanyName=Demo Company|FileVersion=5.5.3",
         {{"form.rc", "#define VER_WORDS   5,5,3,0", "#define VER_WORDS   5,5,4,0"}}, "5,5,4,0", "6,0,0,1", "6.0.0.1 6.0.0.1|CompanyName=Demo Company|FileVersion=5.5.3"},
        {"words: file version, only this value", WordsForm, nullptr, "File Version", "5.5.4.0", IMainFormPrompts::paNo,
         "VER_WORDS|PRODUCTVERSION", "5.5.4.0 5.5.3.0|CompanyName=Demo Company|FileVersion=5.5.3", {{"form.rc", "FILEVERSION VER_WORDS", "FILEVERSION 5,5,4,0"}}, "5,5,3,0", "6,0,0,1",
         "5.5.4.0 6.0.0.1|CompanyName=Demo Company|FileVersion=5.5.3"},
        {"words: cancel", WordsForm, nullptr, "File Version", "5.5.4.0", IMainFormPrompts::paCancel, "VER_WORDS", "5.5.3.0 5.5.3.0|CompanyName=Demo Company|FileVersion=5.5.3", {},
         nullptr, nullptr, nullptr},
        {"string: file version, definition", StringForm, nullptr, "FileVersion", "5.6", IMainFormPrompts::paYes,
         "VERSION_STR|\"ProductVersion\"|Yes changes its definition", "5.5.3.0 0.0.0.0|CompanyName=Demo|FileVersion=5.6|ProductVersion=Release 5.6",
         {{"form.rc", "#define VERSION_STR \"5.5.3\"", "#define VERSION_STR \"5.6\""}}, "\"5.6\"", "\"7.0\"",
         "5.5.3.0 0.0.0.0|CompanyName=Demo|FileVersion=7.0|ProductVersion=Release 7.0"},
        {"string: product version keeps its prefix, definition", StringForm, nullptr, "ProductVersion", "Release 5.6", IMainFormPrompts::paYes,
         "VERSION_STR|\"FileVersion\"", "5.5.3.0 0.0.0.0|CompanyName=Demo|FileVersion=5.6|ProductVersion=Release 5.6",
         {{"form.rc", "#define VERSION_STR \"5.5.3\"", "#define VERSION_STR \"5.6\""}}, "\"5.6\"", "\"7.0\"",
         "5.5.3.0 0.0.0.0|CompanyName=Demo|FileVersion=7.0|ProductVersion=Release 7.0"},
        {"string: product version loses its prefix, only this value", StringForm, nullptr, "ProductVersion", "Beta 6", IMainFormPrompts::paYes,
         "VERSION_STR|\"FileVersion\"|cannot take the edit|does not keep the text around VERSION_STR",
         "5.5.3.0 0.0.0.0|CompanyName=Demo|FileVersion=5.5.3|ProductVersion=Beta 6",
         {{"form.rc", "\"Release \" VERSION_STR", "\"Beta 6\""}}, "\"5.5.3\"", "\"7.0\"",
         "5.5.3.0 0.0.0.0|CompanyName=Demo|FileVersion=7.0|ProductVersion=Beta 6"},
        {"driver: file version, definition", DriverForm, DriverVer, "FileVersion", "7.2.0", IMainFormPrompts::paYes,
         "VER_PRODUCTVERSION_STR|\"ProductVersion\"", "7.1.0.0 0.0.0.0|FileDescription=Demo Driver|FileVersion=7.2.0|ProductVersion=7.2.0",
         {{"form.rc", "#define VER_PRODUCTVERSION_STR \"7.1.0\"", "#define VER_PRODUCTVERSION_STR \"7.2.0\""}}, "\"7.2.0\"", "\"8.0\"",
         "7.1.0.0 0.0.0.0|FileDescription=Demo Driver|FileVersion=8.0|ProductVersion=8.0"},
        {"driver: product version, only this value", DriverForm, DriverVer, "ProductVersion", "7.2.0", IMainFormPrompts::paNo,
         "VER_PRODUCTVERSION_STR|\"FileVersion\"", "7.1.0.0 0.0.0.0|FileDescription=Demo Driver|FileVersion=7.1.0|ProductVersion=7.2.0",
         {{"driver.ver", "\"ProductVersion\", VER_PRODUCTVERSION_STR", "\"ProductVersion\", \"7.2.0\""}}, "\"7.1.0\"", "\"8.0\"",
         "7.1.0.0 0.0.0.0|FileDescription=Demo Driver|FileVersion=8.0|ProductVersion=7.2.0"},
        {"binary view: file version, definition", MacrosForm, nullptr, "FileVersion", "5.5.4", IMainFormPrompts::paYes,
         "VERSION_STR|\"ProductVersion\"|Yes changes its definition", "5.5.3.0 5.5.3.0|CompanyName=Demo|FileVersion=5.5.4|ProductVersion=5.5.4",
         {{"form.rc", "#define VERSION_STR \"5.5.3\"", "#define VERSION_STR \"5.5.4\""}}, "\"5.5.4\"", "\"7.0\"",
         "5.5.3.0 5.5.3.0|CompanyName=Demo|FileVersion=7.0|ProductVersion=7.0", true},
        {"binary view: file version, only this value", MacrosForm, nullptr, "FileVersion", "5.5.4", IMainFormPrompts::paNo,
         "VERSION_STR|\"ProductVersion\"", "5.5.3.0 5.5.3.0|CompanyName=Demo|FileVersion=5.5.4|ProductVersion=5.5.3",
         {{"form.rc", "\"FileVersion\",\tVERSION_STR \"\\0\"", "\"FileVersion\",\t\"5.5.4\" \"\\0\""}}, "\"5.5.3\"", "\"7.0\"",
         "5.5.3.0 5.5.3.0|CompanyName=Demo|FileVersion=5.5.4|ProductVersion=7.0", true},
        {"macros form: file version number, only this value", MacrosForm, nullptr, "File Version", "5.5.4.0", IMainFormPrompts::paNo,
         "VERSION_WORDS|PRODUCTVERSION", "5.5.4.0 5.5.3.0|CompanyName=Demo|FileVersion=5.5.3|ProductVersion=5.5.3",
         {{"form.rc", "FILEVERSION\tVERSION_WORDS", "FILEVERSION\t5, 5, 4, 0"}}, "5, 5, 3, 0", "6, 0, 0, 1",
         "5.5.4.0 6.0.0.1|CompanyName=Demo|FileVersion=5.5.3|ProductVersion=5.5.3"},
        // One #define of the project's resource.h gives both versions: one question, whatever its tokens;
        // Yes changes resource.h's line alone, Enter writes the numbers where FILEVERSION uses it.
        {"project header: file version, definition", ProjectHeaderForm, ProjectHeader, "File Version", "1.2.3.1", IMainFormPrompts::paYes,
         "APP_VERSION_WORDS|PRODUCTVERSION|Yes changes its definition", "1.2.3.1 1.2.3.1|CompanyName=Demo",
         {{"resource.h", "#define APP_VERSION_WORDS 1, 2, 3, 0", "#define APP_VERSION_WORDS 1, 2, 3, 1"}}, nullptr, nullptr, nullptr, false,
         "resource.h"},
        {"project header: file version, only this value", ProjectHeaderForm, ProjectHeader, "File Version", "1.2.3.1", IMainFormPrompts::paNo,
         "APP_VERSION_WORDS|PRODUCTVERSION", "1.2.3.1 1.2.3.0|CompanyName=Demo",
         {{"form.rc", "FILEVERSION    APP_VERSION_WORDS", "FILEVERSION    1, 2, 3, 1"}}, nullptr, nullptr, nullptr, false, "resource.h"},
        {"binary view: cancel", MacrosForm, nullptr, "FileVersion", "5.5.4", IMainFormPrompts::paCancel, "VERSION_STR",
         "5.5.3.0 5.5.3.0|CompanyName=Demo|FileVersion=5.5.3|ProductVersion=5.5.3", {}, nullptr, nullptr, nullptr, true},
    };
    const QString script = QStringLiteral("form.rc");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CloseMainWindow(Form, Prompts);
        const bool fixture = !qstrcmp(c.Form, WordsForm);
        QFile::remove(Dir.filePath(script));
        QFile::remove(Dir.filePath(script + QStringLiteral(".backup")));
        QFile::remove(Dir.filePath(QStringLiteral("driver.ver")));
        QFile::remove(Dir.filePath(QStringLiteral("resource.h")));
        if (fixture) ASSERT_TRUE(QFile::copy(QString::fromLatin1(Fixtures) + QLatin1Char('/') + QLatin1String(c.Form), Dir.filePath(script)));
        else if (!qstrcmp(c.Form, MacrosForm)) ASSERT_TRUE(WriteAll(Dir.filePath(script), VersionMacrosScript()));
        else ASSERT_TRUE(WriteAll(Dir.filePath(script), c.Form));
        if (c.Beside) ASSERT_TRUE(WriteAll(Dir.filePath(QString::fromLatin1(c.BesideName)), c.Beside));
        AgeFiles(Dir.path());
        const auto before = FolderState(Dir.path());
        std::map<QString, QString> readRecords[2];
        for (int k = 0; k < 2; ++k) {
            QString errors;
            for (const auto& [key, data] : CompiledIn(ResourceCompilers[k], script, errors)) readRecords[k][key] = key.startsWith(QLatin1String("#16/")) ? CompiledVersion(data) : QString::fromLatin1(data.toHex());
        }
        Form = ShowMainWindow(Prompts);
        Open("form.rc");
        Prompts->Answers = {c.Answer};
        Prompts->Asked.clear();
        auto* editor = OpenEditor<TFrameAtelierVersion>(ItemOf<TVersionResourceItem>());
        ASSERT_NE(editor, nullptr);
        const auto held = [this] {
            TMemoryStream data;
            ItemOf<TVersionResourceItem>()->SaveToStream(data);
            return CompiledVersion(data.ToByteArray()).toStdString();
        };
        const std::string read = held();
        const bool fileInfo = !qstrcmp(c.Row, "File Version");
        THexDump* dump = nullptr;
        if (c.Binary) {
            // The character that differs, typed as the two hex digits of its low byte over the read text.
            const QString key = QString::fromLatin1(c.Row), typed = QString::fromLatin1(c.Typed);
            TVersionInfoStringList* strings = ItemOf<TVersionResourceItem>()->Strings();
            QString was;
            for (int i = 0; i < strings->Count(); ++i)
                if (strings->Items(i)->Key() == key) was = strings->Items(i)->Value();
            ASSERT_EQ(was.size(), typed.size());
            qsizetype differs = 0;
            while (differs < was.size() && was[differs] == typed[differs]) ++differs;
            ASSERT_LT(differs, was.size());
            ASSERT_EQ(was.mid(differs + 1), typed.mid(differs + 1));
            const auto utf16 = [](const QString& Text) { return QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2); };
            const QByteArray bytes = ItemOf<TVersionResourceItem>()->DataBytes();
            const qsizetype at = bytes.indexOf(utf16(was), bytes.indexOf(utf16(key + QChar(0))));
            ASSERT_GE(at, 0);
            // A click on that column of the first line, then down to the value's line with the arrow key.
            const int offset = int(at + 2 * differs);
            dump = ClickByte(ItemOf<TVersionResourceItem>(), 0);
            ASSERT_NE(dump, nullptr);
            dump = ClickByte(ItemOf<TVersionResourceItem>(), offset % dump->BytesPerLine());
            ASSERT_NE(dump, nullptr);
            for (int line = 0; line < offset / dump->BytesPerLine(); ++line) Key(Qt::Key_Down);
            ASSERT_EQ(dump->CurrentLine() * dump->BytesPerLine() + dump->CurrentLinePos(), offset);
            editor = nullptr; // the binary view took its place
            TypeText(QStringLiteral("%1").arg(typed[differs].unicode() & 0xFF, 2, 16, QLatin1Char('0')));
        } else {
            EnterInGrid(fileInfo ? editor->ValueListEditorFileInfo : editor->ValueListEditorStrings, QString::fromLatin1(c.Row), QString::fromLatin1(c.Typed));
        }
        Settle();
        ASSERT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        for (const QString& part : QString::fromLatin1(c.Asked).split(QLatin1Char('|')))
            EXPECT_TRUE(Prompts->Asked.front().contains(part)) << part.toStdString() << " not in " << Prompts->Asked.front().toStdString();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        // What the item holds, and what the editor shows of it (every value the definition gives).
        auto* version = ItemOf<TVersionResourceItem>();
        TMemoryStream data;
        version->SaveToStream(data);
        EXPECT_EQ(CompiledVersion(data.ToByteArray()).toStdString(), std::string(c.Shown));
        // The binary view shows the bytes the item holds, every value the definition gives included.
        if (dump) EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(dump->Address()), dump->DataSize()).toHex().toStdString(), version->DataBytes().toHex().toStdString());
        const QStringList shown = editor ? CompiledVersion(data.ToByteArray()).split(QLatin1Char('|')).mid(1) : QStringList();
        for (const QString& pair : shown) {
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            const int row = editor->ValueListEditorStrings->FindRow(key);
            EXPECT_EQ(row < 0 ? QString() : editor->ValueListEditorStrings->ValueAt(row), pair.section(QLatin1Char('='), 1)) << key.toStdString();
        }
        EXPECT_EQ(version->Modified(), c.Answer != IMainFormPrompts::paCancel);
        // One step, named after the value typed: undo gives every value back and the item is unmarked;
        // redo makes them again. A refused edit is no step.
        // The binary view keeps no steps of its own.
        if (editor) EXPECT_EQ(editor->ActionEditUndo->isEnabled(), c.Answer != IMainFormPrompts::paCancel);
        if (editor && c.Answer != IMainFormPrompts::paCancel) {
            EXPECT_EQ(editor->ActionEditUndo->text().toStdString(), "Undo " + std::string(c.Row) + " changed");
            Key(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(held(), read);
            EXPECT_FALSE(ItemOf<TVersionResourceItem>()->Modified());
            EXPECT_FALSE(Form->FrameAtelier()->ResourceModule()->Modified());
            EXPECT_FALSE(editor->ActionEditUndo->isEnabled());
            Key(Qt::Key_Y, Qt::ControlModifier);
            EXPECT_EQ(held(), std::string(c.Shown));
            EXPECT_TRUE(ItemOf<TVersionResourceItem>()->Modified());
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
            EXPECT_EQ(Prompts->Asked.size(), 1) << "asked again";
        }
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        const auto after = FolderState(Dir.path());
        // Every file as read but the expected text.
        for (const auto& [name, state] : before) {
            QByteArray expected = state.first;
            for (const auto& [file, old, now] : c.Changes) {
                if (file != name) continue;
                EXPECT_EQ(expected.count(old), 1) << old.toStdString();
                expected.replace(old, now);
            }
            EXPECT_EQ(after.at(name).first.toStdString(), expected.toStdString()) << name.toStdString();
        }
        if (c.Answer == IMainFormPrompts::paCancel) continue;
        // Both compilers: the read resources but the version, which holds the edit.
        EachCompiledRecord(script, [&](int k, const QString& key, const QByteArray& data) {
            const QString got = key.startsWith(QLatin1String("#16/")) ? CompiledVersion(data) : QString::fromLatin1(data.toHex());
            EXPECT_EQ(got.toStdString(), key.startsWith(QLatin1String("#16/")) ? std::string(c.Shown) : readRecords[k][key].toStdString())
                << ResourceCompilerName(ResourceCompilers[k]) << ' ' << key.toStdString();
        });
        // Undo after the save, then Save: the files are as read byte for byte, a definition changed back or
        // a string or version written in place of a macro's use given the use again.
        if (editor) {
            Key(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(held(), read);
            Key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
            const auto undone = FolderState(Dir.path());
            for (const auto& [name, state] : before)
                if (!name.endsWith(QLatin1String(".backup")))
                    EXPECT_EQ(undone.at(name).first.toStdString(), state.first.toStdString()) << name.toStdString();
            for (int k = 0; k < 2; ++k) {
                QString errors;
                for (const auto& [key, data] : CompiledIn(ResourceCompilers[k], script, errors))
                    EXPECT_EQ((key.startsWith(QLatin1String("#16/")) ? CompiledVersion(data) : QString::fromLatin1(data.toHex())).toStdString(),
                              readRecords[k][key].toStdString())
                        << ResourceCompilerName(ResourceCompilers[k]) << ' ' << key.toStdString();
            }
            // Redo and Save: the edit's files again, the question not asked again.
            Key(Qt::Key_Y, Qt::ControlModifier);
            EXPECT_EQ(held(), std::string(c.Shown));
            EXPECT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
            Key(Qt::Key_S, Qt::ControlModifier);
            const auto redone = FolderState(Dir.path());
            for (const auto& [name, state] : after) {
                if (name.endsWith(QLatin1String(".backup"))) continue;
                EXPECT_EQ(redone.at(name).first.toStdString(), state.first.toStdString()) << name.toStdString();
            }
        }
        // The program reopens the saved script unmarked.
        CloseMainWindow(Form, Prompts);
        Form = ShowMainWindow(Prompts);
        Open("form.rc");
        EXPECT_FALSE(ItemOf<TVersionResourceItem>()->Modified());
        EXPECT_FALSE(Form->FrameAtelier()->ResourceModule()->Modified());
        if (!c.Bump) continue;
        // The project's next bump of the macro reaches every value it gives.
        CloseMainWindow(Form, Prompts);
        QByteArray bumped = ReadAll(Dir.filePath(script));
        const QByteArray define = QByteArray(c.Bump);
        const qsizetype at = bumped.indexOf(define, bumped.indexOf("#define"));
        ASSERT_GE(at, 0) << c.Bump;
        bumped.replace(at, define.size(), c.Bumped);
        ASSERT_TRUE(WriteAll(Dir.filePath(script), bumped));
        Form = ShowMainWindow(Prompts);
        Open("form.rc");
        TMemoryStream reread;
        ItemOf<TVersionResourceItem>()->SaveToStream(reread);
        EXPECT_EQ(CompiledVersion(reread.ToByteArray()).toStdString(), std::string(c.BumpedShows));
    }
}

// A script whose #define gives a version string and a string table entry alike.
const char* const SharedByResourcesForm =
    "#include <windows.h>\r\n"
    "#define COMPANY  \"Demo\"  // the company name\r\n"
    "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
    "VS_VERSION_INFO VERSIONINFO\r\n"
    " FILEVERSION 1,0,0,0\r\n"
    " PRODUCTVERSION 1,0,0,0\r\n"
    " FILEOS VOS_NT_WINDOWS32\r\n"
    " FILETYPE VFT_APP\r\n"
    "BEGIN\r\n"
    "    BLOCK \"StringFileInfo\"\r\n"
    "    BEGIN\r\n"
    "        BLOCK \"040904b0\"\r\n"
    "        BEGIN\r\n"
    "            VALUE \"CompanyName\", COMPANY \"\\0\"\r\n"
    "            VALUE \"FileDescription\", \"Tool of \" COMPANY\r\n"
    "        END\r\n"
    "    END\r\n"
    "    BLOCK \"VarFileInfo\"\r\n"
    "    BEGIN\r\n"
    "        VALUE \"Translation\", 0x409, 1200\r\n"
    "    END\r\n"
    "END\r\n"
    "\r\n"
    "STRINGTABLE\r\n"
    "BEGIN\r\n"
    "    100,    COMPANY\r\n"
    "    101,    \"Other\"\r\n"
    "END\r\n";

// The driver form (the script defines, common.ver of the kit's folder uses the definitions), with a string
// table entry of the script that uses one of them too.
QByteArray DriverWithStringsScript()
{
    QByteArray text = ReadAll(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/common-ver/drv.rc"));
    if (text.isEmpty()) return {};
    return text + "STRINGTABLE\nBEGIN\n    1,  VER_FILEDESCRIPTION_STR\nEND\n";
}

// One #define of the script gives a version string and a string table entry. The value typed in either
// editor is asked about, naming the other resource's value; Yes changes the definition, and both
// resources hold the new text: the editors show it, Ctrl+S changes the definition's token alone, both
// compilers give the read resources but the edit in both. Ctrl+Z in the version editor gives both back,
// unmarked (in the strings editor too); Ctrl+Y makes both again; undone after the save, Ctrl+S writes the read
// files byte for byte.
// Cancel (and No where the version's statement is in a file the program does not write) changes nothing
// anywhere. The program reopens the saved script unmarked.
TEST_F(EditCheckWindow, DefineSharedByResourcesChangesThemTogetherInterop)
{
    struct TCase {
        const char* Name;
        bool Driver;               // the driver form, else SharedByResourcesForm
        bool InVersion;            // typed in the version editor's strings, else in the strings editor
        IMainFormPrompts::TAnswer Answer;
        const char* Asked;         // parts of the question, "|" between them
    } cases[] = {
        {"version editor, definition", false, true, IMainFormPrompts::paYes, "COMPANY|String table: string 100|\"FileDescription\"|Yes changes its definition"},
        {"strings editor, definition", false, false, IMainFormPrompts::paYes, "COMPANY|Version info|\"CompanyName\"|\"FileDescription\"|Yes changes its definition"},
        {"version editor, cancel", false, true, IMainFormPrompts::paCancel, "COMPANY|String table: string 100"},
        {"strings editor, cancel", false, false, IMainFormPrompts::paCancel, "COMPANY|\"CompanyName\""},
        {"driver: version editor, definition", true, true, IMainFormPrompts::paYes,
         "FileDescription|\"common.ver\", a file the program does not write|VER_FILEDESCRIPTION_STR|String table: string 1|Yes changes the definition"},
        {"driver: version editor, no", true, true, IMainFormPrompts::paNo, "common.ver|VER_FILEDESCRIPTION_STR|String table: string 1"},
        {"driver: strings editor, definition", true, false, IMainFormPrompts::paYes, "VER_FILEDESCRIPTION_STR|\"FileDescription\"|Yes changes its definition"},
    };
    const QString script = QStringLiteral("form.rc");
    const auto records = [this](const QString& Script, int Compiler) {
        std::map<QString, QString> shown;
        QString errors;
        for (const auto& [key, data] : CompiledIn(ResourceCompilers[Compiler], Script, errors))
            shown[key] = key.startsWith(QLatin1String("#16/")) ? CompiledVersion(data) : QString::fromLatin1(data.toHex());
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        return shown;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CloseMainWindow(Form, Prompts);
        for (const QString& name : {script, QString(script + QStringLiteral(".backup")), QStringLiteral("expected.rc")}) QFile::remove(Dir.filePath(name));
        const QByteArray form = c.Driver ? DriverWithStringsScript() : QByteArray(SharedByResourcesForm);
        ASSERT_FALSE(form.isEmpty());
        const QByteArray readDefine = c.Driver ? "\"Demo Driver\"" : "#define COMPANY  \"Demo\"";
        const QByteArray editedDefine = c.Driver ? "\"Other Driver\"" : "#define COMPANY  \"Acme\"";
        const QString old = QString::fromLatin1(c.Driver ? "Demo Driver" : "Demo"), typed = QString::fromLatin1(c.Driver ? "Other Driver" : "Acme");
        const uint32_t id = c.Driver ? 1 : 100;
        // What the compilers make of the script with the definition edited by hand.
        QByteArray edited = form;
        ASSERT_EQ(edited.count(readDefine), 1);
        edited.replace(readDefine, editedDefine);
        ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("expected.rc")), edited));
        std::map<QString, QString> expected[2], readRecords[2];
        for (int k = 0; k < 2; ++k) expected[k] = records(QStringLiteral("expected.rc"), k);
        ASSERT_TRUE(QFile::remove(Dir.filePath(QStringLiteral("expected.rc"))));
        ASSERT_TRUE(WriteAll(Dir.filePath(script), form));
        for (int k = 0; k < 2; ++k) readRecords[k] = records(script, k);
        AgeFiles(Dir.path());
        const auto before = FolderState(Dir.path());
        Form = ShowMainWindow(Prompts);
        Open("form.rc");
        Prompts->Answers = {c.Answer};
        Prompts->Asked.clear();
        const auto version = [this] {
            TMemoryStream data;
            ItemOf<TVersionResourceItem>()->SaveToStream(data);
            return CompiledVersion(data.ToByteArray()).toStdString();
        };
        const auto entry = [this, id] {
            TResourceStrings* strings = ItemOf<TStringListResourceItem>()->Strings();
            for (int i = 0; i < strings->Count(); ++i)
                if (strings->Items(i)->IDValue() == id) return strings->Items(i)->Value();
            return QStringLiteral("no string %1").arg(id);
        };
        const auto marks = [this] {
            return std::to_string(ItemOf<TVersionResourceItem>()->Modified()) + std::to_string(ItemOf<TStringListResourceItem>()->Modified()) +
                   std::to_string(Form->FrameAtelier()->ResourceModule()->Modified());
        };
        const std::string readVersion = version();
        const std::string editedVersion = QString::fromStdString(readVersion).replace(old, typed).toStdString();
        ASSERT_NE(readVersion, editedVersion);
        ASSERT_EQ(entry(), old);
        const bool yes = c.Answer == IMainFormPrompts::paYes;
        if (c.InVersion) {
            const QString key = QString::fromLatin1(c.Driver ? "FileDescription" : "CompanyName");
            EXPECT_EQ(EnterVersionString(key, typed), yes ? typed : old);
        } else {
            EXPECT_EQ(EnterString(old, typed), yes ? typed : old);
        }
        Settle();
        ASSERT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString() << ErrorsShown().toStdString();
        for (const QString& part : QString::fromLatin1(c.Asked).split(QLatin1Char('|')))
            EXPECT_TRUE(Prompts->Asked.front().contains(part)) << part.toStdString() << " not in " << Prompts->Asked.front().toStdString();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        EXPECT_EQ(version(), yes ? editedVersion : readVersion);
        EXPECT_EQ(entry(), yes ? typed : old);
        EXPECT_EQ(marks(), yes ? "111" : "000");
        // One step in the editor typed in: undo gives both resources back, unmarked; redo makes both
        // again, not asked again.
        const auto undoRedo = [&] {
            Key(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(version(), readVersion);
            EXPECT_EQ(entry(), old);
            EXPECT_EQ(marks(), "000");
            Key(Qt::Key_Y, Qt::ControlModifier);
            EXPECT_EQ(version(), editedVersion);
            EXPECT_EQ(entry(), typed);
            EXPECT_EQ(marks(), "111");
            EXPECT_EQ(Prompts->Asked.size(), 1) << "asked again";
        };
        if (yes && !c.InVersion) undoRedo();
        // The version editor shows every value the definition gives (the one typed in too).
        const auto versionShows = [&](const QString& Text) {
            auto* editor = OpenEditor<TFrameAtelierVersion>(ItemOf<TVersionResourceItem>());
            ASSERT_NE(editor, nullptr);
            const int row = editor->ValueListEditorStrings->FindRow(QStringLiteral("FileDescription"));
            ASSERT_GE(row, 0);
            EXPECT_TRUE(editor->ValueListEditorStrings->ValueAt(row).contains(Text)) << editor->ValueListEditorStrings->ValueAt(row).toStdString();
        };
        versionShows(yes ? typed : old);
        if (!yes) {
            Key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(FolderState(Dir.path()) == before) << "a file was written";
            continue;
        }
        const auto versionEditor = [this] { return OpenEditor<TFrameAtelierVersion>(ItemOf<TVersionResourceItem>()); };
        if (c.InVersion) {
            ASSERT_NE(versionEditor(), nullptr);
            undoRedo();
        }
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        const auto after = FolderState(Dir.path());
        for (const auto& [name, state] : before) {
            QByteArray expectedText = state.first;
            if (name == script) expectedText.replace(readDefine, editedDefine);
            EXPECT_EQ(after.at(name).first.toStdString(), expectedText.toStdString()) << name.toStdString();
        }
        for (int k = 0; k < 2; ++k) {
            if (expected[k].empty()) continue; // not installed
            EXPECT_EQ(records(script, k), expected[k]) << ResourceCompilerName(ResourceCompilers[k]);
            EXPECT_NE(expected[k], readRecords[k]);
        }
        if (c.InVersion) {
            // Undone after the save and saved: the files as read; redone and saved: as the edit's save.
            Key(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(version(), readVersion);
            EXPECT_EQ(entry(), old);
            Key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
            for (const auto& [name, state] : FolderState(Dir.path()))
                if (!name.endsWith(QLatin1String(".backup"))) EXPECT_EQ(state.first.toStdString(), before.at(name).first.toStdString()) << name.toStdString();
            Key(Qt::Key_Y, Qt::ControlModifier);
            EXPECT_EQ(entry(), typed);
            Key(Qt::Key_S, Qt::ControlModifier);
            for (const auto& [name, state] : FolderState(Dir.path()))
                if (!name.endsWith(QLatin1String(".backup"))) EXPECT_EQ(state.first.toStdString(), after.at(name).first.toStdString()) << name.toStdString();
        }
        // The strings editor shows the entry's new text.
        auto* strings = OpenEditor<TFrameAtelierStrings>(ItemOf<TStringListResourceItem>());
        ASSERT_NE(strings, nullptr);
        EXPECT_GE(RowWith(strings->ListViewStrings, 2, typed), 0);
        // The program reopens the saved script unmarked, both resources holding the edit.
        CloseMainWindow(Form, Prompts);
        Form = ShowMainWindow(Prompts);
        Open("form.rc");
        EXPECT_EQ(version(), editedVersion);
        EXPECT_EQ(entry(), typed);
        EXPECT_EQ(marks(), "000");
    }
}

// The wizard's layout: the VERSIONINFO only a build compiles (res\\app.rc2, under #ifndef APSTUDIO_INVOKED)
// takes its ProductName from version.h's VER_PRODUCTNAME_STR, which gives the script's IDS_APP_TITLE and
// the about box's caption too. The name typed in the strings editor or in the version editor is asked
// about once, naming the other values; after Yes each editor shows the new name at once; Ctrl+Z gives
// every value back unmarked and Ctrl+Y makes them again, unasked; Ctrl+S changes version.h's #define
// alone (the .rc2 and the script as read), and the program reopens the project unmarked, with the new name.
TEST_F(EditCheckWindow, BuildOnlyVersionFollowsTheDefineInterop)
{
    struct TCase {
        const char* Name;
        bool InVersion; // typed in the version editor, else in the strings editor
        const char* Asked; // parts of the question, "|" between them
    } cases[] = {
        {"strings editor", false, "VER_PRODUCTNAME_STR|Version info VS_VERSION_INFO|\"ProductName\"|CAPTION"},
        {"version editor", true, "VER_PRODUCTNAME_STR|app.rc2|String table: string IDS_APP_TITLE|CAPTION"},
    };
    const QString fixture = QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/wizard-rc2-version/");
    const QString old = QStringLiteral("Widget Studio"), typed = QStringLiteral("Widget Studio 2");
    const auto files = [this] {
        std::map<QString, QByteArray> now = FilesBelow(Dir.path());
        std::erase_if(now, [](const auto& File) { return File.first.endsWith(QLatin1String(".backup")); });
        return now;
    };
    const auto productName = [this] {
        TVersionInfoStringList* strings = ItemOf<TVersionResourceItem>()->Strings();
        for (int i = 0; i < strings->Count(); ++i)
            if (strings->Items(i)->Key() == QLatin1String("ProductName")) return strings->Items(i)->Value();
        return QStringLiteral("no ProductName");
    };
    const auto entry = [this] {
        const TResourceStringsString* string = ItemOf<TStringListResourceItem>()->Strings()->FindID(103);
        return string ? string->Value() : QStringLiteral("no string 103");
    };
    const auto marks = [this] {
        return std::to_string(ItemOf<TVersionResourceItem>()->Modified()) + std::to_string(ItemOf<TStringListResourceItem>()->Modified()) +
               std::to_string(Form->FrameAtelier()->ResourceModule()->Modified());
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CloseMainWindow(Form, Prompts);
        ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("res"))));
        for (const char* name : {"app.rc", "resource.h", "version.h", "res/app.rc2"}) {
            QFile::remove(Dir.filePath(QLatin1String(name)));
            ASSERT_TRUE(QFile::copy(fixture + QLatin1String(name), Dir.filePath(QLatin1String(name)))) << name;
        }
        AgeFiles(Dir.path());
        AgeFiles(Dir.filePath(QStringLiteral("res")));
        const std::map<QString, QByteArray> before = files();
        Form = ShowMainWindow(Prompts);
        Open("app.rc");
        ASSERT_EQ(productName(), old);
        Prompts->Answers = {IMainFormPrompts::paYes};
        Prompts->Asked.clear();
        EXPECT_EQ(c.InVersion ? EnterVersionString(QStringLiteral("ProductName"), typed) : EnterString(old, typed), typed);
        Settle();
        ASSERT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString() << ErrorsShown().toStdString();
        for (const QString& part : QString::fromLatin1(c.Asked).split(QLatin1Char('|')))
            EXPECT_TRUE(Prompts->Asked.front().contains(part)) << part.toStdString() << " not in " << Prompts->Asked.front().toStdString();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        EXPECT_EQ(productName(), typed);
        EXPECT_EQ(entry(), typed);
        EXPECT_EQ(marks(), "111");
        // One step in the editor typed in: every value goes back and comes again together.
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(productName(), old);
        EXPECT_EQ(entry(), old);
        EXPECT_EQ(marks(), "000");
        Key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(productName(), typed);
        EXPECT_EQ(entry(), typed);
        EXPECT_EQ(marks(), "111");
        EXPECT_EQ(Prompts->Asked.size(), 1) << "asked again";
        // Each editor shows the name the #define now gives.
        auto* version = OpenEditor<TFrameAtelierVersion>(ItemOf<TVersionResourceItem>());
        ASSERT_NE(version, nullptr);
        const int row = version->ValueListEditorStrings->FindRow(QStringLiteral("ProductName"));
        ASSERT_GE(row, 0);
        EXPECT_EQ(version->ValueListEditorStrings->ValueAt(row), typed);
        auto* strings = OpenEditor<TFrameAtelierStrings>(ItemOf<TStringListResourceItem>());
        ASSERT_NE(strings, nullptr);
        EXPECT_GE(RowWith(strings->ListViewStrings, 2, typed), 0);
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        std::map<QString, QByteArray> expected = before;
        expected[QStringLiteral("version.h")].replace("#define VER_PRODUCTNAME_STR \"Widget Studio\"", "#define VER_PRODUCTNAME_STR \"Widget Studio 2\"");
        ASSERT_NE(expected, before);
        const std::map<QString, QByteArray> after = files();
        EXPECT_EQ(after.size(), expected.size());
        for (const auto& [name, bytes] : expected)
            EXPECT_EQ(after.count(name) ? after.at(name).toStdString() : std::string("(gone)"), bytes.toStdString()) << name.toStdString();
        CloseMainWindow(Form, Prompts);
        Form = ShowMainWindow(Prompts);
        Open("app.rc");
        EXPECT_EQ(productName(), typed);
        EXPECT_EQ(entry(), typed);
        EXPECT_EQ(marks(), "000");
    }
}

// Two values of one #define answered apart, typed in the version editor: one written over where it uses
// the macro (No), the other taking the definition, in either order and with a save between or not; a
// value whose use was written over is no longer named as one the definition gives. An edit after the
// first one was undone is asked about again; a value typed back leaves the item as read, with its bytes.
// Save asks nothing and writes only the tokens; the item's bytes are the compilers' bytes of the saved
// script; both compilers give the read resources but the version; the saved script reopens unmarked.
TEST_F(EditCheckWindow, TwoValuesOfOneDefineAnsweredApartInterop)
{
    struct TStep {
        const char* Row;   // a string's key; null for Ctrl+Z
        const char* Typed;
        std::vector<IMainFormPrompts::TAnswer> Answers; // each question the step asks, answered so
        bool Save = false; // Ctrl+S after it
    };
    struct TCase {
        const char* Name;
        std::vector<TStep> Steps;
        const char* Shown; // what the item then holds (CompiledVersion's form)
        std::vector<std::pair<QByteArray, QByteArray>> Changes; // the saved script's only changes (old, new)
        bool InHeader = false; // VERSION_STR defined in the project's version.h, which the script includes
    };
    const auto no = IMainFormPrompts::paNo;
    const auto yes = IMainFormPrompts::paYes;
    const std::vector<std::pair<QByteArray, QByteArray>> apart = {
        {"#define VERSION_STR \"5.5.3\"", "#define VERSION_STR \"5.6\""},
        {"\"FileVersion\",\tVERSION_STR \"\\0\"", "\"FileVersion\",\t\"5.5.4\" \"\\0\""}};
    const char* const apartShown = "5.5.3.0 5.5.3.0|CompanyName=Demo|FileVersion=5.5.4|ProductVersion=5.6";
    const TCase cases[] = {
        {"this value, then the other", {{"FileVersion", "5.5.4", {no}}, {"ProductVersion", "5.6", {}}}, apartShown, apart},
        {"this value, save, then the other", {{"FileVersion", "5.5.4", {no}, true}, {"ProductVersion", "5.6", {}}}, apartShown, apart},
        {"definition, then this value for the other", {{"ProductVersion", "5.6", {yes}}, {"FileVersion", "5.5.4", {no}}}, apartShown, apart},
        {"definition, save, then this value for the other",
         {{"ProductVersion", "5.6", {yes}, true}, {"FileVersion", "5.5.4", {no}}}, apartShown, apart},
        {"this value, undone, then another value asked again",
         {{"FileVersion", "5.5.4", {no}}, {nullptr, nullptr, {}}, {"FileVersion", "5.5.5", {yes}}},
         "5.5.3.0 5.5.3.0|CompanyName=Demo|FileVersion=5.5.5|ProductVersion=5.5.5",
         {{"#define VERSION_STR \"5.5.3\"", "#define VERSION_STR \"5.5.5\""}}},
        {"this value, undone, then the same value asked again",
         {{"FileVersion", "5.5.4", {no}}, {nullptr, nullptr, {}}, {"FileVersion", "5.5.4", {yes}}},
         "5.5.3.0 5.5.3.0|CompanyName=Demo|FileVersion=5.5.4|ProductVersion=5.5.4",
         {{"#define VERSION_STR \"5.5.3\"", "#define VERSION_STR \"5.5.4\""}}},
        {"definition, then the value typed back", {{"ProductVersion", "5.6", {yes}}, {"ProductVersion", "5.5.3", {yes}}},
         "5.5.3.0 5.5.3.0|CompanyName=Demo|FileVersion=5.5.3|ProductVersion=5.5.3", {}},
        {"in a header: this value, undone, then the same value asked again",
         {{"FileVersion", "5.5.4", {no}}, {nullptr, nullptr, {}}, {"FileVersion", "5.5.4", {yes}}},
         "5.5.3.0 5.5.3.0|CompanyName=Demo|FileVersion=5.5.4|ProductVersion=5.5.4",
         {{"#define VERSION_STR \"5.5.3\"", "#define VERSION_STR \"5.5.4\""}}, true},
    };
    const QString header = QStringLiteral("version.h");
    const QByteArray definition = "#define VERSION_STR \"5.5.3\"\r\n";
    const QString script = QStringLiteral("form.rc");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CloseMainWindow(Form, Prompts);
        QFile::remove(Dir.filePath(script));
        QFile::remove(Dir.filePath(script + QStringLiteral(".backup")));
        QFile::remove(Dir.filePath(header));
        QFile::remove(Dir.filePath(header + QStringLiteral(".backup")));
        QByteArray text = VersionMacrosScript();
        if (c.InHeader) {
            ASSERT_EQ(text.count(definition), 1);
            text.replace(definition, "#include \"version.h\"\r\n");
            ASSERT_TRUE(WriteAll(Dir.filePath(header), definition));
        }
        ASSERT_TRUE(WriteAll(Dir.filePath(script), text));
        AgeFiles(Dir.path());
        const auto before = FolderState(Dir.path());
        std::map<QString, QByteArray> readRecords[2];
        for (int k = 0; k < 2; ++k) {
            QString errors;
            readRecords[k] = CompiledIn(ResourceCompilers[k], script, errors);
        }
        Form = ShowMainWindow(Prompts);
        Open("form.rc");
        const QByteArray readBytes = ItemOf<TVersionResourceItem>()->DataBytes();
        Prompts->Asked.clear();
        qsizetype questions = 0;
        for (const TStep& step : c.Steps) {
            auto* editor = OpenEditor<TFrameAtelierVersion>(ItemOf<TVersionResourceItem>());
            ASSERT_NE(editor, nullptr);
            Prompts->Answers.assign(step.Answers.begin(), step.Answers.end());
            if (step.Row) EnterInGrid(editor->ValueListEditorStrings, QString::fromLatin1(step.Row), QString::fromLatin1(step.Typed));
            else Key(Qt::Key_Z, Qt::ControlModifier);
            Settle();
            questions += qsizetype(step.Answers.size());
            EXPECT_EQ(Prompts->Asked.size(), questions) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
            questions = Prompts->Asked.size();
            // Each question offers the definition and names only values that still take it.
            for (qsizetype q = std::max<qsizetype>(0, questions - qsizetype(step.Answers.size())); q < questions; ++q) {
                EXPECT_TRUE(Prompts->Asked[q].contains(QLatin1String("Yes changes its definition"))) << Prompts->Asked[q].toStdString();
                EXPECT_FALSE(Prompts->Asked[q].contains(QLatin1String("two different values"))) << Prompts->Asked[q].toStdString();
            }
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
            if (step.Save) {
                Key(Qt::Key_S, Qt::ControlModifier);
                EXPECT_EQ(Prompts->Asked.size(), questions) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
                EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
            }
        }
        auto* version = ItemOf<TVersionResourceItem>();
        TMemoryStream data;
        version->SaveToStream(data);
        EXPECT_EQ(CompiledVersion(data.ToByteArray()).toStdString(), std::string(c.Shown));
        const QByteArray held = version->DataBytes();
        if (c.Changes.empty()) {
            // Back at what was read: unmarked, with the bytes it was read with; Save writes nothing.
            EXPECT_FALSE(version->Modified());
            EXPECT_EQ(held.toHex().toStdString(), readBytes.toHex().toStdString());
        }
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(Prompts->Asked.size(), questions) << "asked at Save: " << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        const auto after = FolderState(Dir.path());
        for (const auto& [name, state] : before) {
            if (name.endsWith(QLatin1String(".backup"))) continue;
            QByteArray expected = state.first;
            if (name == (c.InHeader ? header : script))
                for (const auto& [old, now] : c.Changes) {
                    EXPECT_EQ(expected.count(old), 1) << old.toStdString();
                    expected.replace(old, now);
                }
            EXPECT_EQ(after.at(name).first.toStdString(), expected.toStdString()) << name.toStdString();
        }
        // Both compilers: the read resources but the version, which holds the edits as the item does, byte
        // for byte.
        EachCompiledRecord(script, [&](int k, const QString& key, const QByteArray& bytes) {
            if (!key.startsWith(QLatin1String("#16/"))) {
                EXPECT_EQ(bytes.toHex().toStdString(), readRecords[k][key].toHex().toStdString()) << key.toStdString();
                return;
            }
            EXPECT_EQ(CompiledVersion(bytes).toStdString(), std::string(c.Shown)) << ResourceCompilerName(ResourceCompilers[k]);
            EXPECT_EQ(bytes.toHex().toStdString(), held.toHex().toStdString()) << ResourceCompilerName(ResourceCompilers[k]);
        });
        CloseMainWindow(Form, Prompts);
        Form = ShowMainWindow(Prompts);
        Open("form.rc");
        EXPECT_FALSE(ItemOf<TVersionResourceItem>()->Modified());
        EXPECT_FALSE(Form->FrameAtelier()->ResourceModule()->Modified());
        TMemoryStream reread;
        ItemOf<TVersionResourceItem>()->SaveToStream(reread);
        EXPECT_EQ(CompiledVersion(reread.ToByteArray()).toStdString(), std::string(c.Shown));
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
        // A key typed in the binary view is refused beside the editor, each other gesture in a box.
        QLabel* note = Form->FrameAtelier()->EditRefusalNote();
        const bool typedAsByte = note->isVisible();
        ASSERT_EQ(Prompts->Errors.size(), typedAsByte ? 0 : 1) << ErrorsShown().toStdString();
        const QString said = typedAsByte ? note->text() : Prompts->Errors.front();
        EXPECT_TRUE(said.contains(QLatin1String("Not changed: "))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("\"vendorui.rc\": the program does not write that file"))) << said.toStdString();
        EXPECT_EQ(typedAsByte, QString::fromLatin1(c.Name).endsWith(QLatin1String("as a byte")));
        EXPECT_EQ(c.Shown(this).toStdString(), std::string(c.Old));
        TCustomResourceItem* item = Item(c.Type, c.Number);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(Form->Dirty());
        CtrlS();
        EXPECT_EQ(Prompts->Errors.size(), typedAsByte ? 0 : 1) << ErrorsShown().toStdString();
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
        std::function<void(EditCheckWindow*)> Select; // the entry or the dialog clicked, whose caption is typed over
        std::function<QString(EditCheckWindow*)> Shown;
        IMainFormPrompts::TAnswer Answer;
        const char* Expected; // shown afterwards
        const char* From;     // the script's text the save replaces; nullptr: none
        const char* To;
    } cases[] = {
        {"menu text, only this value",
         [](EditCheckWindow* T) { ASSERT_NE(T->ClickMenuEntry(2, "0/0"), nullptr); },
         [](EditCheckWindow* T) { return qobject_cast<TMenuResourceItem*>(T->Item(RT_MENU, 2))->Items()->Items(0)->Items()->Items(0)->Caption(); },
         IMainFormPrompts::paYes, "Demo 2", "MENUITEM APP_NAME,", "MENUITEM \"Demo 2\","},
        {"menu text, cancel",
         [](EditCheckWindow* T) { ASSERT_NE(T->ClickMenuEntry(2, "0/0"), nullptr); },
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
         },
         [](EditCheckWindow* T) { return T->Shown(QStringLiteral("Caption")); }, IMainFormPrompts::paYes, "Demo 2", "CAPTION APP_NAME",
         "CAPTION \"Demo 2\""},
        {"caption, cancel",
         [](EditCheckWindow* T) {
             T->OpenDialog(1);
             T->ClickDialog();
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
        c.Select(this);
        PaneText(QStringLiteral("Caption"), QStringLiteral("Demo 2"));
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
        // Ctrl+Z after the save, then Ctrl+S: the statement uses the #define again, every file as read.
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(c.Shown(this).toStdString(), "Demo");
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        EXPECT_EQ(FolderState(Dir.path()).at(QStringLiteral("shared-ui.rc")).first.toStdString(), before.at(QStringLiteral("shared-ui.rc")).first.toStdString());
    }
}

// A version composed of part macros in include/appres.h, a part typed in the version editor and the
// question answered with Enter: the question says what the use becomes, the save writes there the parts
// that stay by their macros' names, so a later bump of another part by hand still reaches the value.
TEST_F(EditCheckWindow, ComposedVersionThisValueKeepsTheOtherPartsInterop)
{
    struct TCase {
        const char* Form;
        const char* Row; // "File Version", or a string's key
        const char* Typed;
        const char* Becomes; // in the question and in the script
        const char* From;
        const char* BumpFrom; // include/appres.h changed by hand after the save
        const char* BumpTo;
        const char* BumpedShows; // what both compilers then give (CompiledVersion's form)
    } cases[] = {
        {"composed-version", "File Version", "0.0.0.1", "APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,1", "APP_VERSION_NUMBER\n PRODUCTVERSION",
         "#define APP_VERSION_MAJOR 0", "#define APP_VERSION_MAJOR 3", "3.0.0.1 3.0.0.0|CompanyName=Demo"},
        {"composed-version-string", "FileVersion", "1.2.3.5",
         "STR(APP_VERSION_MAJOR) \".\" STR(APP_VERSION_MINOR) \".\" STR(APP_VERSION_BUILD) \".\" \"5\"", "APP_VERSION_STR\n",
         "#define APP_VERSION_MAJOR 1", "#define APP_VERSION_MAJOR 7", "7.2.3.4 7.2.3.4|CompanyName=Demo|FileVersion=7.2.3.5"},
    };
    const QString forms = QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Form);
        CloseMainWindow(Form, Prompts);
        QDir().mkpath(Dir.filePath(QStringLiteral("include")));
        for (const char* name : {"version.rc", "include/appres.h"}) {
            QFile::remove(Dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(WriteAll(Dir.filePath(QString::fromLatin1(name)), ReadAll(forms + QLatin1String(c.Form) + QLatin1Char('/') + QLatin1String(name))));
        }
        AgeFiles(Dir.path());
        AgeFiles(Dir.filePath(QStringLiteral("include")));
        const auto before = FolderState(Dir.path());
        const QByteArray header = ReadAll(Dir.filePath(QStringLiteral("include/appres.h")));
        Form = ShowMainWindow(Prompts);
        Open("version.rc");
        Prompts->Answers = {IMainFormPrompts::paNo};
        Prompts->Asked.clear();
        if (!qstrcmp(c.Row, "File Version")) EnterFileVersion(QString::fromLatin1(c.Typed));
        else EnterVersionString(QString::fromLatin1(c.Row), QString::fromLatin1(c.Typed));
        Settle();
        ASSERT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(Prompts->Asked.front().contains(QStringLiteral("the statement then says ") + QLatin1String(c.Becomes) + QStringLiteral(" where it says"))) << Prompts->Asked.front().toStdString();
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        EXPECT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(Module()->Modified());
        // The script's use alone changed; the header is as read.
        const auto after = FolderState(Dir.path());
        for (const auto& [name, state] : before) {
            if (name.endsWith(QLatin1String(".backup"))) continue;
            QByteArray expected = state.first;
            if (name == QLatin1String("version.rc")) {
                const QByteArray from(c.From);
                ASSERT_EQ(expected.count(from), 1) << c.From;
                expected.replace(from, QByteArray(QByteArray(c.Becomes) + from.mid(from.indexOf('\n'))));
            }
            EXPECT_EQ(after.at(name).first.toStdString(), expected.toStdString()) << name.toStdString();
        }
        EXPECT_EQ(ReadAll(Dir.filePath(QStringLiteral("include/appres.h"))).toStdString(), header.toStdString());
        // Another part bumped by hand: both compilers give it to the value edited too.
        QByteArray bumped = header;
        ASSERT_EQ(bumped.count(c.BumpFrom), 1);
        ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("include/appres.h")), bumped.replace(c.BumpFrom, c.BumpTo)));
        EachCompiledRecord(QStringLiteral("version.rc"), [&](int, const QString& Key, const QByteArray& Data) {
            if (Key.startsWith(QLatin1String("#16/"))) EXPECT_EQ(CompiledVersion(Data).toStdString(), std::string(c.BumpedShows));
        });
        // The program reopens what it saved unmarked.
        CloseMainWindow(Form, Prompts);
        Form = ShowMainWindow(Prompts);
        Open("version.rc");
        EXPECT_FALSE(ItemOf<TVersionResourceItem>()->Modified());
        EXPECT_FALSE(Module()->Modified());
    }
}

// The #define the version takes whole, made of the part macros, given numbers of its own on the Identifiers
// page (double-click, the value typed, Enter): taken, the version editor shows the numbers at once; Ctrl+S
// changes that line alone; both compilers give the numbers, and a bump of the line by hand still reaches
// both versions; the program reopens it unmarked. A value the page refuses has one answer, OK, and the
// dialog shows again with what was typed, as read until it is mended or cancelled. A File Version typed
// in the version editor after that is asked about the #define as it now stands (it gives both versions; the
// parts feed nothing): Yes changes its line, No writes the version at the FILEVERSION use; either saves.
TEST_F(EditCheckWindow, ComposedDefineTakesNumbersOnTheIdentifiersPageInterop)
{
    struct TCase {
        const char* Typed;
        const char* Shown;    // the File and Product Version rows after Enter
        const char* Compiled; // what both compilers then give (CompiledVersion's form)
        const char* BumpFrom; // include/appres.h changed by hand after the save
        const char* BumpTo;
        const char* BumpedShows;
        const char* FileVersion = nullptr; // typed in the version editor after the page's edit...
        IMainFormPrompts::TAnswer Answer = IMainFormPrompts::paYes; // ...answering its question so
        const char* ProductShown = nullptr; // the Product Version row where it is not Shown
        const char* Defined = nullptr;      // the #define's text saved where it is not Typed
        const char* ScriptFrom = nullptr;   // the script's one change
        const char* ScriptTo = nullptr;
    } cases[] = {
        {"1,2,3,4", "1.2.3.4", "1.2.3.4 1.2.3.4|CompanyName=Demo", "1,2,3,4", "7,0,0,1", "7.0.0.1 7.0.0.1|CompanyName=Demo"},
        {"APP_VERSION_MAJOR,2,3,4", "0.2.3.4", "0.2.3.4 0.2.3.4|CompanyName=Demo", "#define APP_VERSION_MAJOR 0", "#define APP_VERSION_MAJOR 5",
         "5.2.3.4 5.2.3.4|CompanyName=Demo"},
        {"1,2,3,4", "5.6.7.8", "5.6.7.8 5.6.7.8|CompanyName=Demo", "5,6,7,8", "7,0,0,1", "7.0.0.1 7.0.0.1|CompanyName=Demo", "5.6.7.8",
         IMainFormPrompts::paYes, nullptr, "5,6,7,8"},
        {"1,2,3,4", "5.6.7.8", "5.6.7.8 1.2.3.4|CompanyName=Demo", "1,2,3,4", "7,0,0,1", "5.6.7.8 7.0.0.1|CompanyName=Demo", "5.6.7.8",
         IMainFormPrompts::paNo, "1.2.3.4", nullptr, " FILEVERSION APP_VERSION_NUMBER", " FILEVERSION 5,6,7,8"},
    };
    const QString form = QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/composed-version/");
    const QByteArray defined = "APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,APP_VERSION_REVISION";
    // The value typed in the dialog a double-click on the row brings up, and Enter; each box the page shows
    // answered OK (its text and buttons kept), the dialog then cancelled where it shows again.
    QStringList boxes;
    QList<QMessageBox::StandardButtons> offered;
    bool shownAgain = false;
    const auto typeValue = [&](const char* Name, const QString& Value) {
        auto* page = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
        ASSERT_NE(page, nullptr);
        page->PageControl->setCurrentIndex(0);
        Settle();
        const QModelIndex row = page->FindSymbolRow(Module()->Symbols()->Find(QLatin1String(Name)));
        ASSERT_TRUE(row.isValid()) << Name;
        page->ListViewSymbols->scrollTo(row);
        page->OnMessageBox = [&](const QString&, const QString& Text, QMessageBox::Icon, QMessageBox::StandardButtons Buttons,
                                 QMessageBox::StandardButton) {
            boxes << Text;
            offered << Buttons;
            return QMessageBox::Ok;
        };
        shownAgain = false;
        QTimer::singleShot(0, qApp, [&] {
            TFormAtelierSymbolsEditSymbol* dialog = nullptr;
            for (int i = 0; i < 400 && !dialog; ++i)
                if (!(dialog = qobject_cast<TFormAtelierSymbolsEditSymbol*>(QApplication::activeModalWidget()))) QTest::qWait(5);
            if (!dialog) return;
            QTest::keyClick(dialog->EditValue, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dialog->EditValue, Value);
            QTest::keyClick(dialog->EditValue, Qt::Key_Return);
            if (dialog->isVisible()) {
                shownAgain = dialog->EditValue->text() == Value;
                dialog->reject();
            }
        });
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(page->ListViewSymbols->viewport(), page->ListViewSymbols->visualRect(row).center()));
        Settle();
        page->OnMessageBox = nullptr;
    };
    const auto copyForm = [&] {
        CloseMainWindow(Form, Prompts);
        QDir().mkpath(Dir.filePath(QStringLiteral("include")));
        for (const char* name : {"version.rc", "include/appres.h"}) {
            QFile::remove(Dir.filePath(QString::fromLatin1(name)));
            QFile::remove(Dir.filePath(QString::fromLatin1(name)) + QStringLiteral(".backup"));
            ASSERT_TRUE(WriteAll(Dir.filePath(QString::fromLatin1(name)), ReadAll(form + QLatin1String(name))));
        }
        AgeFiles(Dir.path());
        AgeFiles(Dir.filePath(QStringLiteral("include")));
        Form = ShowMainWindow(Prompts);
        Open("version.rc");
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        copyForm();
        if (HasFatalFailure()) return;
        const auto before = FolderState(Dir.path());
        const QByteArray header = ReadAll(Dir.filePath(QStringLiteral("include/appres.h")));
        boxes.clear();
        Prompts->Asked.clear();
        typeValue("APP_VERSION_NUMBER", QString::fromLatin1(c.Typed));
        if (HasFatalFailure()) return;
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        if (c.FileVersion) {
            // The main window active again once the page's dialog closed.
            Form->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
            Prompts->Answers = {c.Answer};
            EnterFileVersion(QString::fromLatin1(c.FileVersion));
            Settle();
            ASSERT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(Prompts->Asked.front().toStdString(),
                      "APP_VERSION_NUMBER gives other values too (Version info VS_VERSION_INFO: PRODUCTVERSION).\n\n"
                      "Yes changes its definition: those values change with FILEVERSION. No changes only FILEVERSION: the statement "
                      "then says 5,6,7,8 where it says APP_VERSION_NUMBER now. Cancel leaves it as it was.");
        }
        auto* version = OpenEditor<TFrameAtelierVersion>(ItemOf<TVersionResourceItem>());
        ASSERT_NE(version, nullptr);
        for (const char* field : {"File Version", "Product Version"}) {
            const int row = version->ValueListEditorFileInfo->FindRow(QLatin1String(field));
            ASSERT_GE(row, 0) << field;
            const bool product = !qstrcmp(field, "Product Version") && c.ProductShown;
            EXPECT_EQ(version->ValueListEditorFileInfo->ValueAt(row), QLatin1String(product ? c.ProductShown : c.Shown)) << field;
        }
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        EXPECT_FALSE(Module()->Modified());
        // The #define's line alone changed, and the script's one use where No was answered.
        QByteArray expected = header;
        ASSERT_EQ(expected.count(defined), 1);
        EXPECT_EQ(ReadAll(Dir.filePath(QStringLiteral("include/appres.h"))).toStdString(),
                  expected.replace(defined, c.Defined ? c.Defined : c.Typed).toStdString());
        for (const auto& [name, state] : FolderState(Dir.path())) {
            if (name.endsWith(QLatin1String(".backup")) || name.endsWith(QLatin1String("appres.h"))) continue;
            QByteArray script = before.at(name).first;
            if (c.ScriptFrom && name.endsWith(QLatin1String("version.rc"))) {
                ASSERT_EQ(script.count(c.ScriptFrom), 1);
                script.replace(c.ScriptFrom, c.ScriptTo);
            }
            EXPECT_EQ(state.first.toStdString(), script.toStdString()) << name.toStdString();
        }
        int compiled = 0;
        EachCompiledRecord(QStringLiteral("version.rc"), [&](int, const QString& Key, const QByteArray& Data) {
            if (!Key.startsWith(QLatin1String("#16/"))) return;
            ++compiled;
            EXPECT_EQ(CompiledVersion(Data).toStdString(), std::string(c.Compiled));
        });
        // The program reopens what it saved unmarked, the numbers as saved.
        CloseMainWindow(Form, Prompts);
        Form = ShowMainWindow(Prompts);
        Open("version.rc");
        ASSERT_NE(ItemOf<TVersionResourceItem>(), nullptr);
        EXPECT_EQ(VersionToStr(ItemOf<TVersionResourceItem>()->FileVersion(), QLatin1Char('.')), QLatin1String(c.Shown));
        EXPECT_FALSE(ItemOf<TVersionResourceItem>()->Modified());
        EXPECT_FALSE(Module()->Modified());
        // A bump of the header by hand reaches both versions.
        QByteArray bumped = ReadAll(Dir.filePath(QStringLiteral("include/appres.h")));
        ASSERT_EQ(bumped.count(c.BumpFrom), 1);
        ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("include/appres.h")), bumped.replace(c.BumpFrom, c.BumpTo)));
        EachCompiledRecord(QStringLiteral("version.rc"), [&](int, const QString& Key, const QByteArray& Data) {
            if (Key.startsWith(QLatin1String("#16/"))) EXPECT_EQ(CompiledVersion(Data).toStdString(), std::string(c.BumpedShows));
        });
    }

    // The header made read-only while the project is open: the value is refused, the box offers OK alone,
    // and the dialog comes back with what was typed; nothing changes.
    copyForm();
    if (HasFatalFailure()) return;
    const QString headerFile = Dir.filePath(QStringLiteral("include/appres.h"));
    const QFileDevice::Permissions mode = QFile::permissions(headerFile);
    ASSERT_TRUE(QFile::setPermissions(headerFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    boxes.clear();
    offered.clear();
    typeValue("APP_VERSION_BUILD", QStringLiteral("3"));
    QFile::setPermissions(headerFile, mode);
    if (HasFatalFailure()) return;
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QLatin1String("Not changed: "))) << boxes[0].toStdString();
    EXPECT_EQ(offered[0], QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(shownAgain) << "the dialog did not show again with what was typed";
    EXPECT_EQ(Module()->Symbols()->Find(QStringLiteral("APP_VERSION_BUILD"))->LiteralValue(), QLatin1String("0"));
    EXPECT_FALSE(Module()->Modified());
    EXPECT_FALSE(Form->Dirty());
}

// The questions of a version typed where #defines give it: "only this value" says what the statement then
// says in place of which macro; several part macros are listed once, with the resource their other values
// belong to named once.
TEST_F(EditCheckWindow, SharedVersionQuestionSaysWhatBecomesWhatInterop)
{
    struct TCase {
        const char* Form;
        std::vector<const char*> Files;
        const char* Typed; // the File Version
        const char* Question;
    } cases[] = {
        {"resource-h-version", {"app.rc", "resource.h"}, "1.3.0.0",
         "APP_VERSION_WORDS gives other values too (Version info VS_VERSION_INFO: PRODUCTVERSION).\n\n"
         "Yes changes its definition: those values change with FILEVERSION. No changes only FILEVERSION: the statement then says "
         "1, 3, 0, 0 where it says APP_VERSION_WORDS now. Cancel leaves it as it was."},
        {"composed-version", {"version.rc", "include/appres.h"}, "2.1.0.7",
         "APP_VERSION_MAJOR, APP_VERSION_MINOR and APP_VERSION_REVISION give other values too (Version info VS_VERSION_INFO: "
         "PRODUCTVERSION).\n\nYes changes their definitions: those values change with FILEVERSION. No changes only FILEVERSION: the "
         "statement then says 2,1,APP_VERSION_BUILD,7 where it says APP_VERSION_NUMBER now. Cancel leaves it as it was."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Form);
        CloseMainWindow(Form, Prompts);
        const QString form = QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/") + QLatin1String(c.Form) + QLatin1Char('/');
        QDir().mkpath(Dir.filePath(QStringLiteral("include")));
        for (const char* name : c.Files) {
            QFile::remove(Dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(WriteAll(Dir.filePath(QString::fromLatin1(name)), ReadAll(form + QLatin1String(name))));
        }
        AgeFiles(Dir.path());
        AgeFiles(Dir.filePath(QStringLiteral("include")));
        Form = ShowMainWindow(Prompts);
        Open(c.Files.front());
        // Cancel: only the question is looked at.
        Prompts->Answers = {IMainFormPrompts::paCancel};
        Prompts->Asked.clear();
        EnterFileVersion(QString::fromLatin1(c.Typed));
        Settle();
        ASSERT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Prompts->Asked.front().toStdString(), std::string(c.Question));
        EXPECT_FALSE(Module()->Modified());
    }
}

// One #define of the header gives the width (or x) of two buttons: typing button A's Width (or Left) in the
// Properties pane asks once, naming both buttons. Yes changes the #define and B follows (shown at once); No
// writes the number where A uses the macro. Ctrl+S then changes only that line; windres and llvm-rc
// compile it, and a later bump of the #define by hand reaches every value that still takes it.
TEST_F(EditCheckWindow, SharedCoordinateDefineIsAskedAboutInterop)
{
    const QByteArray script = "#include <windows.h>\n#include \"width.h\"\n\n"
                              "IDD_MAIN DIALOGEX 0, 0, 200, 80\nSTYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
                              "CAPTION \"Widths\"\nFONT 8, \"MS Shell Dlg\"\nBEGIN\n"
                              "    PUSHBUTTON \"A\", IDC_A, COL_X, 8, BTN_W, 14\n    PUSHBUTTON \"B\", IDC_B, COL_X, 30, BTN_W, 14\nEND\n";
    const QByteArray header = "#define IDD_MAIN 100\n#define IDC_A 1001\n#define IDC_B 1002\n#define BTN_W 50\n#define COL_X 8\n";
    struct TCase {
        const char* Name;
        const char* Row; // typed in the pane; none: dragged
        const char* Typed;
        IMainFormPrompts::TAnswer Answer;
        const char* Named; // in the question
        const char* File;  // the one file changed, and how
        const char* From;
        const char* To;
        uint16_t OtherShown; // what B's field shows afterwards
        const char* Bump;    // the #define line changed by hand after the save
        QByteArray BumpedA, BumpedB; // A's and B's x, y, cx, cy compiled afterwards
    };
    const auto shorts = [](uint16_t X, uint16_t Y, uint16_t Cx, uint16_t Cy) {
        QByteArray bytes;
        for (uint16_t word : {X, Y, Cx, Cy}) bytes += char(word & 0xFF), bytes += char(word >> 8);
        return bytes;
    };
    const TCase cases[] = {
        {"width, the definition", "Width", "60", IMainFormPrompts::paYes, "Width of IDC_B", "width.h", "#define BTN_W 50", "#define BTN_W 60", 60,
         "#define BTN_W 75", shorts(8, 8, 75, 14), shorts(8, 30, 75, 14)},
        {"width, this value", "Width", "60", IMainFormPrompts::paNo, "Width of IDC_B", "app.rc", "IDC_A, COL_X, 8, BTN_W", "IDC_A, COL_X, 8, 60", 50,
         "#define BTN_W 75", shorts(8, 8, 60, 14), shorts(8, 30, 75, 14)},
        {"left, the definition", "Left", "20", IMainFormPrompts::paYes, "Left of IDC_B", "width.h", "#define COL_X 8", "#define COL_X 20", 20,
         "#define COL_X 33", shorts(33, 8, 50, 14), shorts(33, 30, 50, 14)},
        {"left, this value", "Left", "20", IMainFormPrompts::paNo, "Left of IDC_B", "app.rc", "IDC_A, COL_X", "IDC_A, 20", 8,
         "#define COL_X 33", shorts(20, 8, 50, 14), shorts(33, 30, 50, 14)},
        // Dragged 8 units to the right in the designer.
        {"dragged, the definition", nullptr, nullptr, IMainFormPrompts::paYes, "Left of IDC_B", "width.h", "#define COL_X 8", "#define COL_X 16", 16,
         "#define COL_X 33", shorts(33, 8, 50, 14), shorts(33, 30, 50, 14)},
        {"dragged, this value", nullptr, nullptr, IMainFormPrompts::paNo, "Left of IDC_B", "app.rc", "IDC_A, COL_X", "IDC_A, 16", 8,
         "#define COL_X 33", shorts(16, 8, 50, 14), shorts(33, 30, 50, 14)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CloseMainWindow(Form, Prompts);
        for (const auto& [name, bytes] : {std::pair{"app.rc", script}, std::pair{"width.h", header}}) {
            QFile file(Dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        AgeFiles(Dir.path());
        Form = ShowMainWindow(Prompts);
        Open("app.rc");
        const auto before = Files();
        Prompts->Answers = {c.Answer};
        Prompts->Asked.clear();
        if (c.Row) {
            OpenDialog(100);
            TDialogResourceItemControl* a = Editor->DialogItem()->Items()->Items(0);
            Click(Designed(a), QPoint(4, 4));
            PaneText(QString::fromLatin1(c.Row), QString::fromLatin1(c.Typed));
        } else {
            DragControlBy(100, 0, 8, 0);
        }
        Settle();
        ASSERT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(Prompts->Asked.front().contains(QLatin1String(c.Named))) << Prompts->Asked.front().toStdString();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        const TDialogResourceItemControl* b = Editor->DialogItem()->Items()->Items(1);
        EXPECT_EQ(!c.Row || QString::fromLatin1(c.Row) == QLatin1String("Left") ? b->Left() : b->Width(), c.OtherShown);
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        EXPECT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(Module()->Modified());
        // Only that line of that file changed.
        const auto after = Files();
        for (const auto& [name, state] : before) {
            if (name.endsWith(QLatin1String(".backup"))) continue;
            QByteArray expected = state.first;
            if (name == QLatin1String(c.File)) {
                ASSERT_EQ(expected.count(c.From), 1);
                expected.replace(c.From, c.To);
            }
            EXPECT_EQ(after.at(name).first.toStdString(), expected.toStdString()) << name.toStdString();
        }
        // The #define bumped by hand: what still takes it follows.
        QFile file(Dir.filePath(QStringLiteral("width.h")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        const QList<QByteArray> words = QByteArray(c.Bump).split(' ');
        const QByteArray line = words.value(0) + ' ' + words.value(1) + ' ';
        const qsizetype at = text.indexOf(line);
        ASSERT_GE(at, 0);
        text.replace(at, text.indexOf('\n', at) - at, c.Bump);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        int compiled = 0;
        EachCompiledRecord(QStringLiteral("app.rc"), [&](int, const QString&, const QByteArray& Data) {
            if (!Data.contains(c.BumpedB)) return;
            ++compiled;
            EXPECT_TRUE(Data.contains(c.BumpedA)) << Data.toHex().toStdString();
        });
        EXPECT_GT(compiled, 0) << "no compiler gave B the bumped value";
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

namespace edit_check_window_test {

// Keys typed in the binary view over a value the program does not write (the company name common.ver
// makes): each key is refused as it is typed, without a box: the note above the editor says why once,
// the dump shows the bytes read again, the item stays unmarked. A key the version takes then hides the
// note. Ctrl+Z takes it back to what was read, and Ctrl+S writes nothing.
TEST_F(EditCheckWindow, RefusedKeysInTheBinaryViewAskNothing)
{
    Open("drv.rc");
    const auto before = Files();
    TCustomResourceItem* version = ItemOf<TVersionResourceItem>();
    ASSERT_NE(version, nullptr);
    const QByteArray read = version->DataBytes();
    const QString company = QStringLiteral("Microsoft Corporation");
    const int offset = int(read.indexOf(QByteArray(reinterpret_cast<const char*>(company.utf16()), company.size() * 2)));
    ASSERT_GT(offset, 0);
    THexDump* dump = ClickByte(version, offset);
    ASSERT_NE(dump, nullptr);
    QLabel* note = Form->FrameAtelier()->EditRefusalNote();
    EXPECT_FALSE(note->isVisible());
    for (const char* keys : {"5", "6"}) {
        SCOPED_TRACE(keys);
        TypeText(QString::fromLatin1(keys));
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
        EXPECT_TRUE(note->isVisible());
        // Either key makes the company another one's: the reason is the same real one for both.
        EXPECT_TRUE(note->text().contains(QLatin1String("common.ver"))) << note->text().toStdString();
        // After the first digit the caret waits on the refused byte's low digit, for the second.
        if (QByteArray(keys) == "5") {
            EXPECT_EQ(int64_t(dump->CurrentLine()) * dump->BytesPerLine() + dump->CurrentLinePos(), offset) << "the caret left the refused byte";
            EXPECT_TRUE(dump->LowNibble());
        }
        EXPECT_EQ(dump->Address()[offset], uint8_t('M'));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(dump->Address()), dump->DataSize()), read) << "the dump shows what was refused";
        EXPECT_EQ(version->DataBytes(), read);
        EXPECT_FALSE(version->Modified());
        EXPECT_FALSE(Form->FrameAtelier()->ResourceModule()->Modified());
    }
    // The description is the script's own: the key is taken and the note goes.
    const QString description = QStringLiteral("Demo Driver");
    const int own = int(read.indexOf(QByteArray(reinterpret_cast<const char*>(description.utf16()), description.size() * 2)));
    ASSERT_GT(own, 0);
    ASSERT_NE(ClickByte(version, own), nullptr);
    TypeText(QStringLiteral("45"));
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
    EXPECT_FALSE(note->isVisible()) << note->text().toStdString();
    EXPECT_NE(version->DataBytes(), read);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(version->DataBytes(), read);
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << ErrorsShown().toStdString();
    EXPECT_TRUE(Files() == before) << "a file was written";
}

} // namespace edit_check_window_test
