// A script project whose files stand in several folders (a fragment with its own header, two headers of one
// name, a .rc2 of definitions, a header shared from outside the project), edited and saved, or saved under
// another name or into another folder: every file of the saved project is the file as read but the new
// lines (a new name's #define in the header the statement's file includes, the new statement line, an
// include now reaching the same file from the new place), windres and llvm-rc make of it the original's
// resources and the edit, and the program reads it back unmarked.
#include "kinds/ScriptUnits.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "kinds/rcwriter/RcEditCheck.h"
#include "kinds/rcwriter/RcScriptSource.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "model/NewElementValues.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/UpdateGuard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include "TestPaths.h"

namespace ProjectFilesInteropTest {

QString FormFolder(const char* Form) { return QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/") + QLatin1String(Form); }

// Every file below Folder by its path relative to it, the backups a save keeps left out.
QMap<QString, QByteArray> Contents(const QString& Folder)
{
    QMap<QString, QByteArray> contents;
    for (QDirIterator it(Folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".backup"))) contents.insert(QDir(Folder).relativeFilePath(path), ReadAll(path));
    }
    return contents;
}

void Copy(const QString& From, const QString& To)
{
    for (const auto& [name, data] : Contents(From).asKeyValueRange()) {
        const QString target = QDir(To).filePath(name);
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(WriteAll(target, data)) << target.toStdString();
    }
}

// What a compiler makes of Script below Root; the peers on this system read no backslash in an include as
// a separator, so they are given a copy whose include lines use slashes. Empty when it is not installed.
std::map<QString, QByteArray> Compile(TResourceCompiler Compiler, const QString& Root, const QString& Script, const QString& View)
{
    QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(Compiler)));
    if (tool.isEmpty() && Compiler == TResourceCompiler::LlvmRc) tool = FindPeerTool(QStringLiteral("llvm-rc-14"));
    if (tool.isEmpty()) return {};
    Copy(Root, View);
    for (const auto& [name, data] : Contents(View).asKeyValueRange()) {
        QList<QByteArray> lines = data.split('\n');
        for (QByteArray& line : lines)
            if (line.trimmed().startsWith("#include")) line.replace('\\', '/');
        WriteAll(QDir(View).filePath(name), lines.join('\n'));
    }
    const QString script = QDir(View).filePath(Script), res = QDir(View).filePath(QStringLiteral("out.res"));
    const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(Compiler, script, res), 60000, QFileInfo(script).absolutePath());
    EXPECT_EQ(run.ExitCode, 0) << ResourceCompilerName(Compiler) << " " << Script.toStdString() << ": " << run.Err.toStdString();
    std::map<QString, QByteArray> records;
    for (const TResRecord& record : ReadResRecords(ReadAll(res))) records[record.Key()] = record.Data;
    return records;
}

using TEdit = std::function<void(TCustomResourceModule*)>;

// A push button given a new name, as the designer names a control (its ID typed as a name).
TEdit NewControl(uint16_t Dialog, const char* Name, uint16_t Id)
{
    return [=](TCustomResourceModule* Module) {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Module->Find(TResourceIdent::FromOrdinal(RT_DIALOG), TResourceIdent::FromOrdinal(Dialog)));
        ASSERT_NE(dialog, nullptr);
        TDialogResourceItemControl* control = dialog->Items()->Add();
        control->SetControlClass(ccButton);
        control->SetStyle(0x50010000); // WS_CHILD | WS_VISIBLE | WS_TABSTOP
        control->SetText(QStringLiteral("New"));
        control->ID()->SetOrdinalValue(Id);
        control->ID()->SetIdentifier(QString::fromLatin1(Name));
        control->SetLeft(7);
        control->SetTop(30);
        control->SetWidth(50);
        control->SetHeight(14);
    };
}

// A string added to the table of Language that holds the string After, then named, as the strings editor
// does (Insert, the text typed, the ID column typed as a name).
TEdit NewString(uint16_t Language, uint16_t After, uint16_t Id, const char* Text, const char* Name)
{
    return [=](TCustomResourceModule* Module) {
        TResourceStringsString* neighbour = FindRCString(Module, Language, After);
        ASSERT_NE(neighbour, nullptr);
        TResourceStrings* strings = qobject_cast<TCustomStringResourceItem*>(neighbour->ResourceItem())->Strings();
        TResourceStringsString* string = strings->AddID(Id);
        string->SetValue(QString::fromUtf8(Text));
        if (Name) string->ID()->SetIdentifier(QString::fromLatin1(Name));
    };
}

// A string typed into a string table of a language the script has none of, as the strings editor makes it.
TEdit NewTable(uint16_t Language, uint16_t Id, const char* Text)
{
    return [=](TCustomResourceModule* Module) {
        auto* table = new TStringListResourceItem();
        Module->Items()->Add(table);
        table->SetLanguage(Language);
        table->Strings()->AddID(Id)->SetValue(QString::fromUtf8(Text));
    };
}

// A control's ID and a menu entry's ID typed as numbers.
// A #define's value typed on the Identifiers page: asked first, as the page asks.
TEdit SymbolValue(const char* Name, const char* Literal)
{
    return [=](TCustomResourceModule* Module) {
        TResourceSymbol* symbol = Module->Symbols()->Find(QString::fromLatin1(Name));
        ASSERT_NE(symbol, nullptr) << Name;
        const std::function<void()> follow = CheckRCSymbolEdit(Module, symbol, QString::fromLatin1(Literal));
        TUpdateGuard batch(Module);
        symbol->SetLiteralValue(QString::fromLatin1(Literal));
        if (follow) follow();
    };
}

TEdit NewIds(uint16_t Dialog, int Control, uint16_t Menu, uint16_t Id)
{
    return [=](TCustomResourceModule* Module) {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Module->Find(TResourceIdent::FromOrdinal(RT_DIALOG), TResourceIdent::FromOrdinal(Dialog)));
        auto* menu = qobject_cast<TMenuResourceItem*>(Module->Find(TResourceIdent::FromOrdinal(RT_MENU), TResourceIdent::FromOrdinal(Menu)));
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(menu, nullptr);
        dialog->Items()->Items(Control)->ID()->SetOrdinalValue(Id);
        menu->Items()->Items(0)->Items()->Items(0)->ID()->SetOrdinal(Id);
    };
}

struct TCase {
    const char* Name;
    const char* Form;    // below tests/fixtures/rc
    const char* Script;  // the script in the form
    TEdit Edit;          // none: saved as read
    const char* SavedAs; // where the script is saved, in the form's copy
    // The project as the save should leave it, made from the form: files copied (to, from) and texts
    // replaced (file, as read, saved), each file's first one.
    std::vector<std::pair<const char*, const char*>> Copies = {};
    std::vector<std::array<const char*, 3>> Changes = {};
    const char* EditedKey = ""; // the record that changes or is new (TResRecord::Key)
    const char* NewText = "";   // found in it, as UTF-16
    const char* AlsoEditedKey = ""; // another record the edit changes
    std::vector<const char*> ReadOnly = {}; // files no one may write: they and their copies stay so
    const char* Told = ""; // found in a message the first save logs
};

class TToldAtSave : public IResourceMessageLogSubscriber {
public:
    void LogMessage(const IResourceMessagePtr& Msg) override { Messages << Msg->GetMessage(); }
    QStringList Messages;
};

void PrintTo(const TCase& Case, std::ostream* Out) { *Out << Case.Name; }

QByteArray Utf16(const char* Utf8)
{
    const QString text = QString::fromUtf8(Utf8);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

class ProjectFiles : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeScriptUnits();
    }
    void TearDown() override { FinalizeScriptUnits(); }
    QString Path(const QString& Name) const { return QDir(Dir.path()).filePath(Name); }
    QTemporaryDir Dir;
};

TEST_P(ProjectFiles, SavedFilesChangeOnlyByTheNewLinesInterop)
{
    const TCase& c = GetParam();
    const QString root = Path(QStringLiteral("root")), intended = Path(QStringLiteral("intended"));
    Copy(FormFolder(c.Form), root);
    Copy(FormFolder(c.Form), intended);
    if (HasFatalFailure()) return;
    for (const auto& [to, from] : c.Copies) {
        QDir().mkpath(QFileInfo(QDir(intended).filePath(QString::fromLatin1(to))).absolutePath());
        ASSERT_TRUE(WriteAll(QDir(intended).filePath(QString::fromLatin1(to)), ReadAll(QDir(intended).filePath(QString::fromLatin1(from))))) << to;
    }
    for (const auto& [file, from, to] : c.Changes) {
        const QString path = QDir(intended).filePath(QString::fromLatin1(file));
        QByteArray text = ReadAll(path);
        const qsizetype at = text.indexOf(from);
        ASSERT_GE(at, 0) << file << " lacks " << from;
        text.replace(at, qsizetype(strlen(from)), to);
        ASSERT_TRUE(WriteAll(path, text));
    }
    for (const char* file : c.ReadOnly) QFile(QDir(root).filePath(QString::fromLatin1(file))).setPermissions(QFile::ReadOwner | QFile::ReadGroup);

    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(QDir(root).filePath(QString::fromLatin1(c.Script)));
    ASSERT_TRUE(module);
    if (c.Edit) c.Edit(module.get());
    if (HasFatalFailure()) return;
    const auto told = std::make_shared<TToldAtSave>();
    MessageLogger()->Subscribe(told);
    module->SaveToFile(QDir(root).filePath(QString::fromLatin1(c.SavedAs)));
    MessageLogger()->Unsubscribe(told);
    if (*c.Told) EXPECT_TRUE(told->Messages.filter(QString::fromUtf8(c.Told)).size() == 1) << told->Messages.join(QLatin1Char('\n')).toStdString();
    // Saved again where it now is, nothing changes: no name taken twice, no include respelled again.
    const QMap<QString, QByteArray> first = Contents(root);
    module->SaveToFile(QDir(root).filePath(QString::fromLatin1(c.SavedAs)));
    EXPECT_EQ(Contents(root), first) << "a second save changed the project";
    module.reset();

    // diff of every file: the form but the intended lines, nothing else written or left out.
    const QMap<QString, QByteArray> saved = Contents(root), expected = Contents(intended);
    EXPECT_EQ(saved.keys(), expected.keys());
    for (const auto& [name, data] : expected.asKeyValueRange())
        EXPECT_EQ(saved.value(name).toStdString(), data.toStdString()) << name.toStdString();
    // A file no one may write, and every copy of it, stays so (by its permissions: a test may run as root).
    const auto writable = [&](const char* File) {
        return QFileInfo(QDir(root).filePath(QString::fromLatin1(File))).permissions().testFlag(QFile::WriteOwner);
    };
    for (const char* file : c.ReadOnly) {
        EXPECT_FALSE(writable(file)) << file;
        for (const auto& [to, from] : c.Copies)
            if (QLatin1String(from) == QLatin1String(file)) EXPECT_FALSE(writable(to)) << to;
    }
    for (const char* file : c.ReadOnly) QFile(QDir(root).filePath(QString::fromLatin1(file))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    // Each compiler makes of the saved script the original's resources, and the edit.
    for (const TResourceCompiler compiler : ResourceCompilers) {
        const std::string who = ResourceCompilerName(compiler);
        const QString views = Path(QStringLiteral("views-") + QString::fromStdString(who));
        const std::map<QString, QByteArray> before =
            Compile(compiler, FormFolder(c.Form), QString::fromLatin1(c.Script), views + QStringLiteral("/before"));
        std::map<QString, QByteArray> after = Compile(compiler, root, QString::fromLatin1(c.SavedAs), views + QStringLiteral("/after"));
        if (before.empty()) continue; // not installed
        const QString edited = QString::fromLatin1(c.EditedKey);
        if (!edited.isEmpty()) {
            ASSERT_TRUE(after.count(edited)) << who << " " << c.EditedKey;
            EXPECT_TRUE(after.at(edited).contains(Utf16(c.NewText))) << who << " " << c.EditedKey;
            if (before.count(edited)) EXPECT_NE(after.at(edited), before.at(edited)) << who;
            else after.erase(edited);
        }
        std::vector<QString> keys, afterKeys;
        for (const auto& [key, data] : before) keys.push_back(key);
        for (const auto& [key, data] : after) afterKeys.push_back(key);
        EXPECT_EQ(afterKeys, keys) << who;
        for (const auto& [key, data] : before)
            if (key == QLatin1String(c.AlsoEditedKey)) EXPECT_NE(after.at(key), data) << who << " " << key.toStdString();
            else if (key != edited && after.count(key)) EXPECT_EQ(after.at(key).toHex().toStdString(), data.toHex().toStdString()) << who << " " << key.toStdString();
    }

    // The program reads the saved project back unmarked.
    std::unique_ptr<TCustomResourceModule> reopened = TCustomResourceModule::LoadFromFile(QDir(root).filePath(QString::fromLatin1(c.SavedAs)));
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->Modified());
    for (TCustomResourceItem* item : *reopened->Items()) EXPECT_FALSE(item->Modified()) << item->FriendlyName().toStdString();
}

std::vector<TCase> Cases()
{
    return {
        // The fragment's own resource.h (sub/resource.h) is another file than the script's: each keeps its names.
        {.Name = "TwoResourceHNewControl", .Form = "project-files/two-resource-h", .Script = "app.rc", .Edit = NewControl(100, "IDC_NEW", 1002),
         .SavedAs = "app.rc",
         .Changes = {{"app.rc", "    LTEXT \"\", IDC_VALUE, 8, 8, 72, 8\n", "    LTEXT \"\", IDC_VALUE, 8, 8, 72, 8\n    PUSHBUTTON \"New\", IDC_NEW, 7, 30, 50, 14\n"},
                     {"resource.h", "#define IDC_VALUE 1001\n", "#define IDC_VALUE 1001\n#define IDC_NEW 1002\n"}},
         .EditedKey = "#5/#100/0409", .NewText = "New"},
        // A string of the fragment's table: its name goes to the header the fragment includes.
        {.Name = "TwoResourceHNewString", .Form = "project-files/two-resource-h", .Script = "app.rc", .Edit = NewString(0x0409, 2320, 2321, "More", "IDS_MORE"),
         .SavedAs = "app.rc",
         .Changes = {{"sub/strings.rc", "  IDS_OTHER \"Other component\"\n", "  IDS_OTHER \"Other component\"\n  IDS_MORE  \"More\"\n"},
                     {"sub/resource.h", "#define IDS_OTHER 2320\n", "#define IDS_OTHER 2320\n#define IDS_MORE 2321\n"}},
         .EditedKey = "#6/#146/0409", .NewText = "More"},
        {.Name = "IncludedFragmentNewString", .Form = "project-files/included-fragment", .Script = "app.rc", .Edit = NewString(0x0409, 100, 101, "New", "IDS_NEW"),
         .SavedAs = "app.rc",
         .Changes = {{"strings.rc", "  IDS_HELLO   \"Hello\"\n", "  IDS_HELLO   \"Hello\"\n  IDS_NEW     \"New\"\n"},
                     {"resource.h", "#define IDS_HELLO 100\n", "#define IDS_HELLO 100\n#define IDS_NEW 101\n"}},
         .EditedKey = "#6/#7/0409", .NewText = "New"},
        // A fragment that includes headers of values alone (texts, a version; one guarded): a new string's
        // name goes into the project's resource.h, which the script includes before the fragment.
        {.Name = "ParentIncludeNewString", .Form = "scripts-as-read/parent-include", .Script = "res/app.rc",
         .Edit = NewString(0x0409, 102, 103, "More", "IDS_MORE"), .SavedAs = "res/app.rc",
         .Changes = {{"res/ui/strings.rc", "    IDS_TAGLINE             APP_TAGLINE\n", "    IDS_TAGLINE             APP_TAGLINE\n    IDS_MORE                \"More\"\n"},
                     {"res/resource.h", "#define IDS_TAGLINE                     102\n",
                      "#define IDS_TAGLINE                     102\n#define IDS_MORE                        103\n"}},
         .EditedKey = "#6/#7/0409", .NewText = "More"},
        // A new string among those of a fragment of a sibling folder (shared with other projects, not written):
        // into the script's own table, its name into the script's header; the fragment as read.
        {.Name = "SiblingFragmentNewString", .Form = "scripts-as-read/sibling-fragment", .Script = "app/app.rc",
         .Edit = NewString(0x0409, 2003, 2004, "Busy", "IDS_COMMON_BUSY"), .SavedAs = "app/app.rc",
         .Changes = {{"app/app.rc", "    IDS_APPNAME             \"Fragged\"\n", "    IDS_APPNAME             \"Fragged\"\n    IDS_COMMON_BUSY         \"Busy\"\n"},
                     {"app/resource.h", "#define IDC_GO                          1001\n", "#define IDC_GO                          1001\n#define IDS_COMMON_BUSY                 2004\n"}},
         .EditedKey = "#6/#126/0409", .NewText = "Busy",
         .Told = "The new string IDS_COMMON_BUSY goes into the string table of \"app.rc\": \"common.rc\", which holds the strings around it, "
                 "stands outside the script's folder and is not written."},
        // Saved beside under another name: the files it names anew are copies, the .rc2 of definitions too.
        {.Name = "Rc2DefinesSavedBeside", .Form = "project-files/rc2-defines", .Script = "app.rc", .Edit = {}, .SavedAs = "twin.rc",
         .Copies = {{"twin.rc", "app.rc"}, {"twin_resource.h", "resource.h"}, {"twin_commands.h", "commands.h"}, {"twin_names.rc2", "names.rc2"}},
         .Changes = {{"twin.rc", "#include \"resource.h\"", "#include \"twin_resource.h\""},
                     {"twin.rc", "#include \"commands.h\"", "#include \"twin_commands.h\""},
                     {"twin.rc", "#include \"names.rc2\"", "#include \"twin_names.rc2\""}},
         .ReadOnly = {"commands.h"}},
        {.Name = "Rc2DefinesSavedElsewhere", .Form = "project-files/rc2-defines", .Script = "app.rc", .Edit = {}, .SavedAs = "elsewhere/app.rc",
         .Copies = {{"elsewhere/app.rc", "app.rc"}, {"elsewhere/resource.h", "resource.h"}, {"elsewhere/commands.h", "commands.h"}, {"elsewhere/names.rc2", "names.rc2"}},
         .ReadOnly = {"commands.h"}},
        // A fragment of another folder that includes its own resource.h: carried as it is, still building.
        {.Name = "TwoResourceHSavedElsewhere", .Form = "project-files/two-resource-h", .Script = "app.rc", .Edit = {},
         .SavedAs = "elsewhere/app.rc",
         .Copies = {{"elsewhere/app.rc", "app.rc"}, {"elsewhere/resource.h", "resource.h"},
                    {"elsewhere/sub/resource.h", "sub/resource.h"}, {"elsewhere/sub/strings.rc", "sub/strings.rc"}}},
        {.Name = "TwoResourceHSavedBeside", .Form = "project-files/two-resource-h", .Script = "app.rc", .Edit = {},
         .SavedAs = "main2.rc",
         .Copies = {{"main2.rc", "app.rc"}, {"main2_resource.h", "resource.h"}, {"sub/main2_strings.rc", "sub/strings.rc"}},
         .Changes = {{"main2.rc", "#include \"resource.h\"", "#include \"main2_resource.h\""},
                     {"main2.rc", "#include \"sub/strings.rc\"", "#include \"sub/main2_strings.rc\""}}},
        // A header shared from outside the project: reached from the new place, in the script's separators.
        {.Name = "OutsideIncludeSavedElsewhere", .Form = "project-files/outside-include", .Script = "project/app.rc", .Edit = {},
         .SavedAs = "elsewhere/copy/app.rc",
         .Copies = {{"elsewhere/copy/app.rc", "project/app.rc"}, {"elsewhere/copy/resource.h", "project/resource.h"}},
         .Changes = {{"elsewhere/copy/app.rc", "#include \"..\\common\\shared.h\"", "#include \"..\\..\\common\\shared.h\""}}},
        {.Name = "OutsideIncludeSavedBeside", .Form = "project-files/outside-include", .Script = "project/app.rc", .Edit = {}, .SavedAs = "project/twin.rc",
         .Copies = {{"project/twin.rc", "project/app.rc"}, {"project/twin_resource.h", "project/resource.h"}},
         .Changes = {{"project/twin.rc", "#include \"resource.h\"", "#include \"twin_resource.h\""}}},
        {.Name = "OutsideIncludeNewStringSavedElsewhere", .Form = "project-files/outside-include", .Script = "project/app.rc",
         .Edit = NewString(0x0409, 101, 102, "Two", "IDS_TWO"), .SavedAs = "elsewhere/copy/app.rc",
         .Copies = {{"elsewhere/copy/app.rc", "project/app.rc"}, {"elsewhere/copy/resource.h", "project/resource.h"}},
         .Changes = {{"elsewhere/copy/app.rc", "#include \"..\\common\\shared.h\"", "#include \"..\\..\\common\\shared.h\""},
                     {"elsewhere/copy/app.rc", "    IDS_SHARED              \"Shared\"\r\n", "    IDS_SHARED              \"Shared\"\r\n    IDS_TWO                 \"Two\"\r\n"},
                     {"elsewhere/copy/resource.h", "#define IDS_TITLE                       101\r\n",
                      "#define IDS_TITLE                       101\r\n#define IDS_TWO                         102\r\n"}},
         .EditedKey = "#6/#7/0409", .NewText = "Two"},
        // A header shared from outside the project that the project's own header includes: the header goes
        // with the script, its include reaching the shared one from the new place.
        {.Name = "OutsideHeaderOfHeaderSavedElsewhere", .Form = "scripts-as-read/outside-shared-header", .Script = "appA/app.rc", .Edit = {},
         .SavedAs = "elsewhere/copy/app.rc",
         .Copies = {{"elsewhere/copy/app.rc", "appA/app.rc"}, {"elsewhere/copy/version.h", "appA/version.h"}},
         .Changes = {{"elsewhere/copy/version.h", "#include \"../common/shared.h\"", "#include \"../../common/shared.h\""}}},
        // A fragment in a folder of its own reaching a header of the project through "..": every file goes
        // along in its place, a value typed for the header's #define in the copy alone.
        {.Name = "ParentIncludeSavedElsewhere", .Form = "scripts-as-read/parent-include", .Script = "res/app.rc",
         .Edit = SymbolValue("APP_LIMIT", "12"), .SavedAs = "res/out/app.rc",
         .Copies = {{"res/out/app.rc", "res/app.rc"}, {"res/out/resource.h", "res/resource.h"}, {"res/out/ui/strings.rc", "res/ui/strings.rc"},
                    {"res/out/ui/names.rc2", "res/ui/names.rc2"}, {"res/out/common/shared.h", "res/common/shared.h"}},
         .Changes = {{"res/out/common/shared.h", "#define APP_LIMIT 10", "#define APP_LIMIT 12"},
                     {"res/out/ui/strings.rc", "#include \"../../common/outer.h\"", "#include \"../../../common/outer.h\""}}},
        // Saved beside under another name: the files the script writes are copies its includes reach (the
        // fragment's headers of values shared, as the window says before the save); into a folder of another
        // depth every file goes along, the header beside the projects still reached from there.
        {.Name = "ParentIncludeSavedBeside", .Form = "scripts-as-read/parent-include", .Script = "res/app.rc", .Edit = {}, .SavedAs = "res/copy.rc",
         .Copies = {{"res/copy.rc", "res/app.rc"}, {"res/copy_resource.h", "res/resource.h"}, {"res/ui/copy_strings.rc", "res/ui/strings.rc"}},
         .Changes = {{"res/copy.rc", "#include \"resource.h\"", "#include \"copy_resource.h\""},
                     {"res/copy.rc", "#include \"ui/strings.rc\"", "#include \"ui/copy_strings.rc\""}}},
        {.Name = "ParentIncludeSavedDeeper", .Form = "scripts-as-read/parent-include", .Script = "res/app.rc", .Edit = {}, .SavedAs = "other/deep/app.rc",
         .Copies = {{"other/deep/app.rc", "res/app.rc"}, {"other/deep/resource.h", "res/resource.h"}, {"other/deep/ui/strings.rc", "res/ui/strings.rc"},
                    {"other/deep/ui/names.rc2", "res/ui/names.rc2"}, {"other/deep/common/shared.h", "res/common/shared.h"}},
         .Changes = {{"other/deep/ui/strings.rc", "#include \"../../common/outer.h\"", "#include \"../../../common/outer.h\""}}},
        {.Name = "Rc2StringDefinesSavedBeside", .Form = "scripts-as-read/rc2-string-defines", .Script = "app.rc", .Edit = {}, .SavedAs = "other.rc",
         .Copies = {{"other.rc", "app.rc"}, {"other_resource.h", "resource.h"}, {"other_names.rc2", "names.rc2"}},
         .Changes = {{"other.rc", "#include \"resource.h\"", "#include \"other_resource.h\""},
                     {"other.rc", "#include \"names.rc2\"", "#include \"other_names.rc2\""}}},
        // A new string of a code page 1252 script is spelled as the script spells text: in its bytes.
        {.Name = "CodePage1252NewString", .Form = "scripts-as-read/codepage-1252", .Script = "app.rc",
         .Edit = NewString(0x040C, 2, 3, "Gr\xc3\xb6\xc3\x9f" "e", nullptr), .SavedAs = "app.rc",
         .Changes = {{"app.rc", "    2                       \"Ma\xeetre \xe0 bord\"    /* kept */\r\n",
                      "    2                       \"Ma\xeetre \xe0 bord\"    /* kept */\r\n    3                       \"Gr\xf6\xdf" "e\"\r\n"}},
         .EditedKey = "#6/#1/040c", .NewText = "Gr\xc3\xb6\xc3\x9f" "e"},
        // So is a new table, in a language the script had none of, its LANGUAGE line as the script writes its own.
        {.Name = "CodePage1252NewTable", .Form = "scripts-as-read/codepage-1252", .Script = "app.rc",
         .Edit = NewTable(0x0407, 17, "Gr\xc3\xb6\xc3\x9f" "e"), .SavedAs = "app.rc",
         .Changes = {{"app.rc", "/* kept */\r\nEND\r\n",
                      "/* kept */\r\nEND\r\n\r\nLANGUAGE LANG_GERMAN, SUBLANG_GERMAN\r\n\r\nSTRINGTABLE\r\nBEGIN\r\n"
                      "    17 \"Gr\xf6\xdf" "e\"\r\nEND\r\n"}},
         .EditedKey = "#6/#2/0407", .NewText = "Gr\xc3\xb6\xc3\x9f" "e"},
        // One value typed into a dialog's and a menu's hexadecimal ID: spelled alike, as each number was.
        {.Name = "HexNumbersSameSpelling", .Form = "project-files/hex-numbers", .Script = "app.rc", .Edit = NewIds(1, 0, 2, 5), .SavedAs = "app.rc",
         .Changes = {{"app.rc", "\"Value\",0x10,", "\"Value\",0x5,"}, {"app.rc", "\"&Open\",               0x10", "\"&Open\",               0x5"}},
         .EditedKey = "#5/#1/0409", .NewText = "Value", .AlsoEditedKey = "#4/#2/0409"},
    };
}

// A string table of a language the wizard's project has none of: its block goes before the .rc2 that only
// a build includes (its VERSIONINFO takes the language in force), and gives that language back,
// so that every compiler builds every resource of the project in its language as before, the new table beside.
TEST(ProjectFilesLanguages, ANewLanguagesBlockLeavesWhatABuildAloneCompilesInItsLanguageInterop)
{
    InitializeScriptUnits();
    TFinally finish([] { FinalizeScriptUnits(); });
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("project"));
    Copy(FormFolder("scripts-as-read/wizard-rc2-version"), root);
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(QDir(root).filePath(QStringLiteral("app.rc")));
    ASSERT_TRUE(module);
    NewTable(0x0809, 17, "Colour")(module.get());
    module->SaveToFile(QDir(root).filePath(QStringLiteral("app.rc")));
    module.reset();
    for (const TResourceCompiler compiler : ResourceCompilers) {
        const std::string who = ResourceCompilerName(compiler);
        const QString views = dir.filePath(QString::fromStdString(who));
        const std::map<QString, QByteArray> before = Compile(compiler, FormFolder("scripts-as-read/wizard-rc2-version"), QStringLiteral("app.rc"), views + QStringLiteral("/before"));
        std::map<QString, QByteArray> after = Compile(compiler, root, QStringLiteral("app.rc"), views + QStringLiteral("/after"));
        if (before.empty()) continue; // not installed
        ASSERT_EQ(after.erase(QStringLiteral("#6/#2/0809")), 1u) << who << ": the new table";
        for (auto& [key, data] : after)
            if (key.startsWith(QLatin1String("HWB/")) || key.startsWith(QLatin1String("TEXTINCLUDE/"))) data = before.count(key) ? before.at(key) : data;
        std::vector<QString> keysBefore, keysAfter;
        for (const auto& [key, data] : before) keysBefore.push_back(key);
        for (const auto& [key, data] : after) keysAfter.push_back(key);
        EXPECT_EQ(keysAfter, keysBefore) << who;
    }
}

void SetModes(const QString& Folder, QFileDevice::Permissions Modes)
{
    for (const QString& name : Contents(Folder).keys()) QFile(QDir(Folder).filePath(name)).setPermissions(Modes);
}

// A fragment whose files no one may write: a new string's name, whose #define would go into the header the
// fragment includes, is refused at the edit naming that header, nothing changed; once the files may be
// written, the same name is taken and saved there, where the fragment sees it.
TEST(ProjectFilesReadOnly, FragmentHeaderNameRefusedThenSavedOnceWritableInterop)
{
    InitializeScriptUnits();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QDir(dir.path()).filePath(QStringLiteral("root"));
    Copy(FormFolder("project-files/included-fragment"), root);
    if (HasFatalFailure()) return;
    const QMap<QString, QByteArray> asRead = Contents(root);
    const QFileDevice::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFileDevice::Permissions writable = readOnly | QFile::WriteOwner;
    SetModes(root, readOnly);
    {
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(QDir(root).filePath(QStringLiteral("app.rc")));
        ASSERT_TRUE(module);
        TResourceStringsString* hello = FindRCString(module.get(), 0x0409, 100);
        ASSERT_NE(hello, nullptr);
        TResourceStringsString* bye = qobject_cast<TCustomStringResourceItem*>(hello->ResourceItem())->Strings()->AddID(101);
        bye->SetValue(QStringLiteral("Goodbye"));
        // A new string is given no name there: it keeps its number.
        EXPECT_EQ(NewElementNamesHeader(*module, hello->ResourceItem()), nullptr);
        const int symbols = module->Symbols()->Count();
        const bool marked = module->Modified();
        try {
            bye->ID()->SetIdentifier(QStringLiteral("IDS_BYE"));
            ADD_FAILURE() << "a name whose #define would go into a read-only header was taken";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String("\"resource.h\", a read-only file"))) << e.Message().toStdString();
        }
        EXPECT_EQ(bye->ID()->Identifier(), QString());
        EXPECT_EQ(bye->ID()->OrdinalValue(), 101);
        EXPECT_EQ(module->Symbols()->Count(), symbols);
        EXPECT_EQ(module->Symbols()->Find(QStringLiteral("IDS_BYE")), nullptr);
        EXPECT_EQ(module->Modified(), marked);

        // The same steps once the files may be written, the module still open.
        SetModes(root, writable);
        const TResourceSymbolFile* header = NewElementNamesHeader(*module, hello->ResourceItem());
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(QFileInfo(header->DiskState().FileName).fileName(), QStringLiteral("resource.h"));
        bye->ID()->SetIdentifier(QStringLiteral("IDS_BYE"));
        module->SaveToFile(QDir(root).filePath(QStringLiteral("app.rc")));
    }
    QMap<QString, QByteArray> expected = asRead;
    expected[QStringLiteral("strings.rc")].replace("  IDS_HELLO   \"Hello\"\n", "  IDS_HELLO   \"Hello\"\n  IDS_BYE     \"Goodbye\"\n");
    expected[QStringLiteral("resource.h")].replace("#define IDS_HELLO 100\n", "#define IDS_HELLO 100\n#define IDS_BYE 101\n");
    const QMap<QString, QByteArray> saved = Contents(root);
    EXPECT_EQ(saved.keys(), expected.keys());
    for (const auto& [name, data] : expected.asKeyValueRange())
        EXPECT_EQ(saved.value(name).toStdString(), data.toStdString()) << name.toStdString();
    for (const TResourceCompiler compiler : ResourceCompilers) {
        const std::map<QString, QByteArray> records =
            Compile(compiler, root, QStringLiteral("app.rc"), QDir(dir.path()).filePath(QString::fromLatin1(ResourceCompilerName(compiler))));
        if (records.empty()) continue; // not installed
        ASSERT_TRUE(records.count(QStringLiteral("#6/#7/0409"))) << ResourceCompilerName(compiler);
        EXPECT_TRUE(records.at(QStringLiteral("#6/#7/0409")).contains(Utf16("Goodbye"))) << ResourceCompilerName(compiler);
    }
    std::unique_ptr<TCustomResourceModule> reopened = TCustomResourceModule::LoadFromFile(QDir(root).filePath(QStringLiteral("app.rc")));
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->Modified());
    ASSERT_NE(FindRCString(reopened.get(), 0x0409, 101), nullptr);
    EXPECT_EQ(FindRCString(reopened.get(), 0x0409, 101)->ID()->Identifier(), QStringLiteral("IDS_BYE"));
    reopened.reset();
    FinalizeScriptUnits();
}

INSTANTIATE_TEST_SUITE_P(Forms, ProjectFiles, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

} // namespace ProjectFilesInteropTest
