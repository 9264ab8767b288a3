// A script project saved as a script in another folder, unedited and edited: the new folder holds the whole
// project (every file the script reaches that lies in its folder tree, its res folder too, each byte for byte
// as read but the edited token), the old folder is left as it was, windres, llvm-rc and our compiler make of
// the saved project the original's resources but the edit, and the program reads it back in the script's own
// encoding, unmarked.
#include "kinds/ScriptUnits.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "kinds/rcwriter/RcEditCheck.h"
#include "kinds/rcwriter/RcScriptSource.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/ItemEditCheck.h"
#include "kinds/koResourceItemString.h"
#include "model/FileStamps.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/CodePages.h"
#include "platform/UpdateGuard.h"
#include "model/koResources.h"
#include "platform/Streams.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include "TestPaths.h"

namespace {

// Every file below Folder by its path relative to it ("res/app.ico").
QMap<QString, QByteArray> ProjectContents(const QString& Folder)
{
    QMap<QString, QByteArray> contents;
    for (QDirIterator it(Folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        contents.insert(QDir(Folder).relativeFilePath(path), ReadAll(path));
    }
    return contents;
}

void CopyProject(const QString& From, const QString& To)
{
    for (const auto& [name, data] : ProjectContents(From).asKeyValueRange()) {
        const QString target = QDir(To).filePath(name);
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(WriteAll(target, data)) << target.toStdString();
    }
}

// The project as the peers find its files on this system: they read `res\\app.rc2` in an #include and
// `res\app.ico` in a statement as names of one file, so both names are given to every file of a subfolder.
QString PeerView(const QString& Project, const QString& View)
{
    CopyProject(Project, View);
    for (const auto& [name, data] : ProjectContents(Project).asKeyValueRange())
        if (name.contains(QLatin1Char('/')))
            for (const QString& separator : {QStringLiteral("\\"), QStringLiteral("\\\\")})
                WriteAll(QDir(View).filePath(QString(name).replace(QLatin1Char('/'), separator)), data);
    return View;
}

using TSaveAsRecords = std::map<QString, QByteArray>;

// What a compiler makes of app.rc in Folder: windres, llvm-rc (empty when not installed) or ours.
TSaveAsRecords CompileSavedProject(const std::optional<TResourceCompiler>& Compiler, const QString& Folder)
{
    const QString res = QDir(Folder).filePath(QStringLiteral("out.res"));
    if (Compiler) {
        QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(*Compiler)));
        if (tool.isEmpty() && *Compiler == TResourceCompiler::LlvmRc) tool = FindPeerTool(QStringLiteral("llvm-rc-14"));
        if (tool.isEmpty()) return {};
        const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(*Compiler, QStringLiteral("app.rc"), res), 60000, Folder);
        EXPECT_EQ(run.ExitCode, 0) << ResourceCompilerName(*Compiler) << ": " << run.Err.toStdString();
    } else {
        TTestCompilerHost host;
        EXPECT_EQ(CompileWithOurs(host, QDir(Folder).filePath(QStringLiteral("app.rc")), res,
                                  {QStringLiteral("/i"), QString::fromLatin1(MingwIncludeDir)}),
                  0)
            << host.Errors.join('\n').toStdString();
    }
    TSaveAsRecords records;
    for (const TResRecord& record : ReadResRecords(ReadAll(res))) records[record.Key()] = record.Data;
    QFile::remove(res);
    return records;
}

QByteArray Utf16Bytes(const QString& Text)
{
    return QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
}

struct TSaveAsCase {
    const char* Name;
    const char* Form;     // tests/fixtures/rc/save-as/<Form>
    const char* Encoding; // what the program reads the script as, offers and keeps
    // The string edited (language, ID) and its old and new text, as UTF-8; none: saved unedited.
    uint16_t Language = 0, Id = 0;
    const char* From = nullptr;
    const char* To = nullptr;
    const char* EditedKey = ""; // the record that changes
    // Symbols renamed on the identifiers page (old name, new name) instead, and the texts of the files that
    // change with them (file, text as read, text saved).
    std::vector<std::pair<const char*, const char*>> Renamed = {};
    std::vector<std::array<const char*, 3>> RenamedTexts = {};
    // Whether the question before a save, which works out what that save writes, is asked, as the window
    // asks it: after the edits, or before them (the save then writes the edits all the same).
    enum TAsked { NotAsked, AskedAfterTheEdits, AskedBeforeTheEdits } Asked = NotAsked;
};

// The case's edits and the question asked where the case says, then the save as ScriptFileName.
void EditAndSave(TCustomResourceModule* Module, const TSaveAsCase& Case, const QString& ScriptFileName);

// The case's edits, made as the editors make them: its string's text, then its symbols renamed in one batch.
void MakeEdits(TCustomResourceModule* Module, const TSaveAsCase& c)
{
    if (c.From) {
        TResourceStringsString* string = FindRCString(Module, c.Language, c.Id);
        ASSERT_NE(string, nullptr);
        string->SetValue(QString(string->Value()).replace(QString::fromUtf8(c.From).remove(QLatin1Char('"')),
                                                          QString::fromUtf8(c.To).remove(QLatin1Char('"'))));
    }
    if (c.Renamed.empty()) return;
    TUpdateGuard batch(Module);
    for (const auto& [from, to] : c.Renamed) {
        TResourceSymbol* symbol = Module->Symbols()->Find(QString::fromLatin1(from));
        ASSERT_NE(symbol, nullptr) << from;
        Module->Symbols()->Rename(symbol, QString::fromLatin1(to));
    }
}

void EditAndSave(TCustomResourceModule* Module, const TSaveAsCase& Case, const QString& ScriptFileName)
{
    if (Case.Asked == TSaveAsCase::AskedBeforeTheEdits) TResourceModuleWriterRC::KeptScriptLosses(Module, ScriptFileName);
    MakeEdits(Module, Case);
    if (::testing::Test::HasFatalFailure()) return;
    if (Case.Asked == TSaveAsCase::AskedAfterTheEdits) {
        EXPECT_EQ(TResourceModuleWriterRC::KeptScriptLosses(Module, ScriptFileName), QStringList());
    }
    Module->SaveToFile(ScriptFileName);
}

void PrintTo(const TSaveAsCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Text as the script's encoding spells it.
QByteArray InEncoding(const char* Text, const QString& Encoding)
{
    const QString text = QString::fromUtf8(Text);
    if (Encoding == QLatin1String("Unicode")) return Utf16Bytes(text);
    if (Encoding.startsWith(QLatin1String("ANSI "))) return UnicodeToCodePage(text, Encoding.mid(5).toUInt());
    return text.toUtf8();
}

std::vector<TSaveAsCase> SaveAsCases()
{
    const uint16_t en = 0x0409, de = 0x0407;
    return {
        {"WizardProjectUnedited", "wizard-project", "ASCII"},
        {"WizardProjectString", "wizard-project", "ASCII", en, 200, "\"Ready\"", "\"Ready now\"", "#6/#13/0409"},
        // The symbols of an icon's, a bitmap's and a cursor's file statements: their names' tokens alone, the
        // files' column kept, in the script and the header carried.
        {.Name = "WizardProjectFileSymbolsRenamed", .Form = "wizard-project", .Encoding = "ASCII",
         .Renamed = {{"IDB_LOGO", "IDB_BANNER"}, {"IDC_POINTER", "IDC_HAND"}},
         .RenamedTexts = {{"app.rc", "IDB_LOGO                BITMAP", "IDB_BANNER              BITMAP"},
                          {"app.rc", "IDC_POINTER             CURSOR", "IDC_HAND                CURSOR"},
                          {"resource.h", "#define IDB_LOGO                        ", "#define IDB_BANNER                      "},
                          {"resource.h", "#define IDC_POINTER                     ", "#define IDC_HAND                        "}}},
        {"Utf16Unedited", "utf16", "Unicode"},
        {"Utf16String", "utf16", "Unicode", de, 1, "Grüße aus Köln", "Grüße aus Bonn", "#6/#1/0407"},
        {"Utf8BomUnedited", "utf8-bom", "UTF-8 with BOM"},
        {"Utf8BomString", "utf8-bom", "UTF-8 with BOM", de, 1, "Grüße aus Köln", "Grüße aus Bonn", "#6/#1/0407"},
        {"Utf8Unedited", "utf8", "UTF-8"},
        {"Utf8String", "utf8", "UTF-8", de, 1, "Grüße aus Köln", "Grüße aus Bonn", "#6/#1/0407"},
        {"Cp1252Unedited", "cp1252", "ANSI 1252"},
        {"Cp1252String", "cp1252", "ANSI 1252", de, 1, "Grüße aus Köln", "Grüße aus Bonn", "#6/#1/0407"},
        {.Name = "WizardProjectStringAsked", .Form = "wizard-project", .Encoding = "ASCII", .Language = en, .Id = 200,
         .From = "\"Ready\"", .To = "\"Ready now\"", .EditedKey = "#6/#13/0409", .Asked = TSaveAsCase::AskedAfterTheEdits},
        {.Name = "WizardProjectStringAskedBefore", .Form = "wizard-project", .Encoding = "ASCII", .Language = en, .Id = 200,
         .From = "\"Ready\"", .To = "\"Ready now\"", .EditedKey = "#6/#13/0409", .Asked = TSaveAsCase::AskedBeforeTheEdits},
        {.Name = "WizardProjectFileSymbolsRenamedAsked", .Form = "wizard-project", .Encoding = "ASCII",
         .Renamed = {{"IDB_LOGO", "IDB_BANNER"}},
         .RenamedTexts = {{"app.rc", "IDB_LOGO                BITMAP", "IDB_BANNER              BITMAP"},
                          {"resource.h", "#define IDB_LOGO                        ", "#define IDB_BANNER                      "}},
         .Asked = TSaveAsCase::AskedAfterTheEdits},
        {.Name = "Utf16StringAskedBefore", .Form = "utf16", .Encoding = "Unicode", .Language = de, .Id = 1,
         .From = "Grüße aus Köln", .To = "Grüße aus Bonn", .EditedKey = "#6/#1/0407", .Asked = TSaveAsCase::AskedBeforeTheEdits},
        {.Name = "Cp1252StringAsked", .Form = "cp1252", .Encoding = "ANSI 1252", .Language = de, .Id = 1,
         .From = "Grüße aus Köln", .To = "Grüße aus Bonn", .EditedKey = "#6/#1/0407", .Asked = TSaveAsCase::AskedAfterTheEdits},
    };
}

class ScriptSaveAs : public ::testing::TestWithParam<TSaveAsCase> {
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

TEST_P(ScriptSaveAs, AnotherFolderGetsTheWholeProjectInterop)
{
    const TSaveAsCase& c = GetParam();
    const QString project = Path(QStringLiteral("project")), saved = Path(QStringLiteral("elsewhere/copy"));
    CopyProject(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/save-as/") + QLatin1String(c.Form), project);
    const QMap<QString, QByteArray> original = ProjectContents(project);
    // A header the script only reads may not be written to by anyone.
    QFile(QDir(project).filePath(QStringLiteral("commands.h"))).setPermissions(QFile::ReadOwner | QFile::ReadGroup);

    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(QDir(project).filePath(QStringLiteral("app.rc")));
    ASSERT_TRUE(module);
    EXPECT_EQ(module->Encoding(), QString::fromLatin1(c.Encoding));
    EditAndSave(module.get(), c, QDir(saved).filePath(QStringLiteral("app.rc")));
    if (HasFatalFailure()) return;
    EXPECT_EQ(ProjectContents(project), original) << "the opened project changed";

    // The same files at the same places, each as read but the edited text of the script.
    QMap<QString, QByteArray> expected = original;
    if (c.From) {
        QByteArray& script = expected[QStringLiteral("app.rc")];
        const QByteArray from = InEncoding(c.From, QString::fromLatin1(c.Encoding)), to = InEncoding(c.To, QString::fromLatin1(c.Encoding));
        ASSERT_EQ(script.count(from), 1);
        script.replace(from, to);
    }
    for (const auto& [file, from, to] : c.RenamedTexts) {
        QByteArray& text = expected[QString::fromLatin1(file)];
        ASSERT_EQ(text.count(from), 1) << file << ": " << from;
        text.replace(from, to);
    }
    const QMap<QString, QByteArray> copy = ProjectContents(saved);
    EXPECT_EQ(copy.keys(), expected.keys());
    for (const auto& [name, data] : expected.asKeyValueRange())
        EXPECT_EQ(copy.value(name).toStdString(), data.toStdString()) << name.toStdString();

    // Saved again in place, nothing changes; the original is no part of it any more.
    module->SaveToFile(QDir(saved).filePath(QStringLiteral("app.rc")));
    EXPECT_EQ(ProjectContents(saved), copy);
    // The files at the new place are the ones the module knows: the script changed there by another
    // program is not overwritten unasked.
    const QString script = QDir(saved).filePath(QStringLiteral("app.rc"));
    const QByteArray theirs = ReadAll(script) + InEncoding("// theirs\r\n", QString::fromLatin1(c.Encoding));
    ASSERT_TRUE(WriteAll(script, theirs));
    EXPECT_THROW(module->SaveToFile(script), EFileChangedElsewhere);
    EXPECT_EQ(ReadAll(script), theirs);
    ASSERT_TRUE(WriteAll(script, copy.value(QStringLiteral("app.rc"))));
    module.reset();

    // Each compiler makes of the new place what it made of the original, but the edited string. The peers
    // read neither UTF-16 scripts nor backslashes as separators: UTF-16 is left to ours, and they are
    // given the names they look for.
    std::vector<std::optional<TResourceCompiler>> compilers{std::nullopt};
    if (QString::fromLatin1(c.Encoding) != QLatin1String("Unicode"))
        for (const TResourceCompiler compiler : ResourceCompilers) compilers.push_back(compiler);
    for (const std::optional<TResourceCompiler>& compiler : compilers) {
        const std::string who = compiler ? ResourceCompilerName(*compiler) : "ours";
        const QString views = Path(QStringLiteral("views-") + QString::fromStdString(who));
        const TSaveAsRecords before = CompileSavedProject(compiler, PeerView(project, views + QStringLiteral("/before")));
        const TSaveAsRecords after = CompileSavedProject(compiler, PeerView(saved, views + QStringLiteral("/after")));
        if (before.empty()) continue; // not installed
        ASSERT_EQ(before.size(), after.size()) << who;
        for (const auto& [key, data] : before) {
            ASSERT_TRUE(after.count(key)) << who << " " << key.toStdString();
            if (key == QLatin1String(c.EditedKey))
                EXPECT_NE(after.at(key), data) << who << " " << key.toStdString();
            else
                EXPECT_EQ(after.at(key).toHex().toStdString(), data.toHex().toStdString()) << who << " " << key.toStdString();
        }
    }

    // The program reads the new place back unmarked, in the script's encoding.
    std::unique_ptr<TCustomResourceModule> reopened = TCustomResourceModule::LoadFromFile(QDir(saved).filePath(QStringLiteral("app.rc")));
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->Modified());
    EXPECT_EQ(reopened->Encoding(), QString::fromLatin1(c.Encoding));
}

// Saved where it is, the project has only its edited script written: every other file (the headers, the
// .rc2 files, the pictures) keeps its bytes and its time, and no backup is made of it; unedited, nothing is
// written at all.
TEST_P(ScriptSaveAs, SavedWhereItIsOnlyTheEditedScriptIsWritten)
{
    const TSaveAsCase& c = GetParam();
    const QString project = Path(QStringLiteral("project"));
    CopyProject(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/save-as/") + QLatin1String(c.Form), project);
    // An hour back, so a file written again within this second shows.
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600);
    for (const QString& name : ProjectContents(project).keys()) {
        QFile file(QDir(project).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    const QMap<QString, QByteArray> original = ProjectContents(project);
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(QDir(project).filePath(QStringLiteral("app.rc")));
    ASSERT_TRUE(module);
    QMap<QString, QByteArray> expected = original;
    EditAndSave(module.get(), c, QDir(project).filePath(QStringLiteral("app.rc")));
    if (HasFatalFailure()) return;
    QSet<QString> written;
    if (c.From) {
        expected[QStringLiteral("app.rc")].replace(InEncoding(c.From, QString::fromLatin1(c.Encoding)),
                                                   InEncoding(c.To, QString::fromLatin1(c.Encoding)));
        written << QStringLiteral("app.rc");
    }
    for (const auto& [file, from, to] : c.RenamedTexts) {
        expected[QString::fromLatin1(file)].replace(from, to);
        written << QString::fromLatin1(file);
    }
    QMap<QString, QByteArray> saved = ProjectContents(project);
    for (const QString& name : saved.keys())
        if (name.endsWith(QLatin1String(".backup"))) {
            EXPECT_FALSE(written.isEmpty()) << name.toStdString() << ": a backup of a file not written";
            saved.remove(name);
        }
    EXPECT_EQ(saved.keys(), expected.keys());
    for (const auto& [name, data] : expected.asKeyValueRange()) {
        EXPECT_EQ(saved.value(name).toStdString(), data.toStdString()) << name.toStdString();
        if (!written.contains(name))
            EXPECT_EQ(QFileInfo(QDir(project).filePath(name)).lastModified().toSecsSinceEpoch(), stamp.toSecsSinceEpoch())
                << name.toStdString() << " written again";
    }
}

// The script units registered for one test, and unregistered however it ends.
struct TScriptUnitsInUse {
    TScriptUnitsInUse() { InitializeScriptUnits(); }
    ~TScriptUnitsInUse() { FinalizeScriptUnits(); }
    TScriptUnitsInUse(const TScriptUnitsInUse&) = delete;
    TScriptUnitsInUse& operator=(const TScriptUnitsInUse&) = delete;
};

// A header as a person writes one (no banner, LF line ends, no designer's lines) is left alone by a save of
// an edit of another resource, or of none: its bytes, its time, no backup.
TEST(ScriptSavedWhereItIs, AHeaderWhoseNamesStayIsNotWritten)
{
    const TScriptUnitsInUse units;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString header = QDir(dir.path()).filePath(QStringLiteral("resource.h")), script = QDir(dir.path()).filePath(QStringLiteral("app.rc"));
    const QByteArray headerText = "#define IDI_APP 101\n#define IDR_DATA 102\n";
    ASSERT_TRUE(WriteAll(header, headerText));
    ASSERT_TRUE(WriteAll(script, "#include \"resource.h\"\nLANGUAGE 9, 1\nIDR_DATA RCDATA { \"data\" }\n"));
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600);
    {
        QFile file(header);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(script);
    ASSERT_TRUE(module);
    for (const bool edit : {true, false, true}) {
        SCOPED_TRACE(edit ? "RCDATA edited" : "nothing edited");
        if (edit) {
            TCustomResourceItem* data = module->Find(TResourceIdent::FromOrdinal(RT_RCDATA), TResourceIdent::FromOrdinal(102));
            ASSERT_NE(data, nullptr);
            TBytesStream stream(data->DataBytes() + "+");
            data->LoadFromStream(stream, stream.Size());
        }
        module->SaveToFile(script);
        EXPECT_EQ(ReadAll(header).toStdString(), headerText.toStdString());
        EXPECT_EQ(QFileInfo(header).lastModified().toSecsSinceEpoch(), stamp.toSecsSinceEpoch()) << "written again";
        EXPECT_FALSE(QFileInfo::exists(header + QStringLiteral(".backup")));
    }
}

// A fixture project of tests/fixtures/rc/save-as copied into a folder of its own, with the script units
// registered, and what it held.
struct TProjectCopy {
    explicit TProjectCopy(const char* Form) : Project(QDir(Dir.path()).filePath(QStringLiteral("project")))
    {
        EXPECT_TRUE(Dir.isValid());
        CopyProject(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/save-as/") + QLatin1String(Form), Project);
        Original = ProjectContents(Project);
    }
    const TScriptUnitsInUse Units;
    QTemporaryDir Dir;
    QString Project;
    QMap<QString, QByteArray> Original;
};

// Saved beside the opened script under another name: the files the new script writes (its main header, the
// icon, bitmap and cursor) take its name in front of theirs, each a copy of the file it comes from, and the
// new script is the old one but those names, each file name's token alone, spelled as the script spells
// paths, the columns of the statements kept. The opened project is left as it was, and every compiler makes
// of the new script what it made of the old. So too where the question before a save worked out what a
// save writes: for this name, or for another one before the person chose this one.
struct TSaveAsBesideCase {
    const char* Name;
    std::vector<const char*> AskedFor; // the names the question was asked for, in turn, before the save
};

void PrintTo(const TSaveAsBesideCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ScriptSaveAsBeside : public ::testing::TestWithParam<TSaveAsBesideCase> {};

TEST_P(ScriptSaveAsBeside, OnlyTheNewFileNamesChangeInterop)
{
    const TProjectCopy copy("wizard-project");
    const QString& project = copy.Project;
    const QTemporaryDir& dir = copy.Dir;
    const QMap<QString, QByteArray>& original = copy.Original;
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(QDir(project).filePath(QStringLiteral("app.rc")));
    ASSERT_TRUE(module);
    for (const char* name : GetParam().AskedFor) {
        EXPECT_EQ(TResourceModuleWriterRC::KeptScriptLosses(module.get(), QDir(project).filePath(QString::fromLatin1(name))), QStringList());
        // Worked out and put back: nothing of the module changed, nothing was written.
        EXPECT_FALSE(module->Modified()) << name;
        EXPECT_EQ(ProjectContents(project), original) << name;
    }
    module->SaveToFile(QDir(project).filePath(QStringLiteral("twin.rc")));
    module.reset();

    const std::pair<const char*, const char*> renamed[] = {{"app.rc", "twin.rc"},
                                                           {"resource.h", "twin_resource.h"},
                                                           {"res/app.ico", "res/twin_app.ico"},
                                                           {"res/logo.bmp", "res/twin_logo.bmp"},
                                                           {"res/pointer.cur", "res/twin_pointer.cur"}};
    const std::pair<const char*, const char*> tokens[] = {
        {"#include \"resource.h\"", "#include \"twin_resource.h\""},
        {"\"resource.h\\0\"", "\"twin_resource.h\\0\""},
        {"ICON                    \"res\\\\app.ico\"", "ICON                    \"res\\\\twin_app.ico\""},
        {"BITMAP                  \"res\\\\logo.bmp\"", "BITMAP                  \"res\\\\twin_logo.bmp\""},
        {"CURSOR                  \"res\\\\pointer.cur\"", "CURSOR                  \"res\\\\twin_pointer.cur\""}};
    QMap<QString, QByteArray> expected = original;
    for (const auto& [from, to] : renamed) expected.insert(QString::fromLatin1(to), original.value(QString::fromLatin1(from)));
    QByteArray& script = expected[QStringLiteral("twin.rc")];
    for (const auto& [read, saved] : tokens) {
        ASSERT_EQ(script.count(read), 1) << read;
        script.replace(read, saved);
    }
    const QMap<QString, QByteArray> saved = ProjectContents(project);
    EXPECT_EQ(saved.keys(), expected.keys());
    for (const auto& [name, data] : expected.asKeyValueRange())
        EXPECT_EQ(saved.value(name).toStdString(), data.toStdString()) << name.toStdString();

    // Each compiler, given the new script as app.rc beside the same files, makes what it made of the old.
    std::vector<std::optional<TResourceCompiler>> compilers{std::nullopt};
    for (const TResourceCompiler compiler : ResourceCompilers) compilers.push_back(compiler);
    for (const std::optional<TResourceCompiler>& compiler : compilers) {
        const std::string who = compiler ? ResourceCompilerName(*compiler) : "ours";
        const QString views = QDir(dir.path()).filePath(QStringLiteral("views-") + QString::fromStdString(who));
        TSaveAsRecords before = CompileSavedProject(compiler, PeerView(project, views + QStringLiteral("/before")));
        const QString twin = PeerView(project, views + QStringLiteral("/after"));
        ASSERT_TRUE(WriteAll(QDir(twin).filePath(QStringLiteral("app.rc")), saved.value(QStringLiteral("twin.rc"))));
        TSaveAsRecords after = CompileSavedProject(compiler, twin);
        if (before.empty()) continue; // not installed
        // The designer's records name the main header, whose name changed.
        for (TSaveAsRecords* records : {&before, &after})
            std::erase_if(*records, [](const auto& Record) {
                return Record.first.startsWith(QLatin1String("HWB/")) || Record.first.startsWith(QLatin1String("TEXTINCLUDE/"));
            });
        EXPECT_EQ(after, before) << who;
    }
}

// A script that includes, for builds alone, an icon above its own (tests/fixtures/rc/save-as/build-only-icons):
// a build numbers that icon's images first, so they have the numbers the reading gives the script's own
// icon's image. Both icons are shown, each with its own images as every compiler makes them, their numbers
// apart; the build's icon is refused to edits; a string edited and saved changes its token alone, and the
// script read back shows both icons again, unmarked.
TEST(ScriptBuildOnlyIcons, AnIconWhoseImageNumbersMeetTheScriptsIsShownWithItsOwnImagesInterop)
{
    const TProjectCopy copy("build-only-icons");
    const QString& project = copy.Project;
    const QTemporaryDir& dir = copy.Dir;
    const QMap<QString, QByteArray>& original = copy.Original;

    // Each icon's images by the icon's name ("#102"), in the icon's order.
    using TIconImages = std::map<QString, std::vector<QByteArray>>;
    const auto compiledIcons = [](const TSaveAsRecords& Records) {
        TIconImages icons;
        for (const auto& [key, data] : Records) {
            const QStringList parts = key.split(QLatin1Char('/'));
            if (parts.size() != 3 || parts[0] != QLatin1String("#14")) continue;
            for (int at = 6; at + 14 <= data.size(); at += 14) {
                const int image = uint8_t(data[at + 12]) | uint8_t(data[at + 13]) << 8;
                const QString imageKey = QStringLiteral("#3/#%1/%2").arg(image).arg(parts[2]);
                EXPECT_TRUE(Records.count(imageKey)) << imageKey.toStdString();
                if (Records.count(imageKey)) icons[parts[1]].push_back(Records.at(imageKey));
            }
        }
        return icons;
    };
    const auto shownIcons = [](TCustomResourceModule* Module) {
        TIconImages icons;
        QSet<int> numbers;
        int images = 0;
        for (TCustomResourceItem* item : *Module->Items()) {
            if (item->ResourceType() == TResourceIdent::FromOrdinal(RT_ICON) && item->NameIsInteger()) {
                numbers.insert(item->NameInteger());
                ++images;
            }
            if (item->ResourceType() != TResourceIdent::FromOrdinal(RT_GROUP_ICON) || !item->HasItems()) continue;
            std::vector<QByteArray>& shown = icons[QStringLiteral("#%1").arg(item->NameInteger())];
            for (int i = 0; i < item->Items()->Count(); ++i) shown.push_back(item->Items()->Items(i)->DataBytes());
        }
        EXPECT_EQ(numbers.size(), images) << "two images have one number";
        return icons;
    };
    const auto trayIcon = [](TCustomResourceModule* Module) {
        return Module->Find(TResourceIdent::FromOrdinal(RT_GROUP_ICON), TResourceIdent::FromOrdinal(102));
    };

    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(QDir(project).filePath(QStringLiteral("app.rc")));
    ASSERT_TRUE(module);
    const TIconImages shown = shownIcons(module.get());
    ASSERT_EQ(shown.size(), 2u);
    std::vector<std::optional<TResourceCompiler>> compilers{std::nullopt};
    for (const TResourceCompiler compiler : ResourceCompilers) compilers.push_back(compiler);
    for (const std::optional<TResourceCompiler>& compiler : compilers) {
        const std::string who = compiler ? ResourceCompilerName(*compiler) : "ours";
        const TSaveAsRecords compiled =
            CompileSavedProject(compiler, PeerView(project, QDir(dir.path()).filePath(QStringLiteral("view-") + QString::fromStdString(who))));
        if (compiled.empty()) continue; // not installed
        EXPECT_EQ(shown, compiledIcons(compiled)) << who;
    }
    ASSERT_NE(trayIcon(module.get()), nullptr);
    EXPECT_TRUE(RCBuildOnlyReason(trayIcon(module.get())).contains(QLatin1String("APSTUDIO_INVOKED")));
    EXPECT_TRUE(RCBuildOnlyReason(module->Find(TResourceIdent::FromOrdinal(RT_GROUP_ICON), TResourceIdent::FromOrdinal(101))).isEmpty());
    EXPECT_FALSE(module->Modified());

    TResourceStringsString* string = FindRCString(module.get(), 0x0409, 200);
    ASSERT_NE(string, nullptr);
    string->SetValue(QStringLiteral("Ready now"));
    module->SaveToFile(QDir(project).filePath(QStringLiteral("app.rc")));
    module.reset();
    QMap<QString, QByteArray> expected = original;
    expected[QStringLiteral("app.rc")].replace("\"Ready\"", "\"Ready now\"");
    QMap<QString, QByteArray> saved = ProjectContents(project);
    saved.removeIf([](const auto& File) { return File.key().endsWith(QLatin1String(".backup")); });
    EXPECT_EQ(saved, expected);

    std::unique_ptr<TCustomResourceModule> reopened = TCustomResourceModule::LoadFromFile(QDir(project).filePath(QStringLiteral("app.rc")));
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->Modified());
    EXPECT_EQ(shownIcons(reopened.get()), shown);
    EXPECT_NE(trayIcon(reopened.get()), nullptr);
}

// A project whose script includes a fragment that includes the script's header, and a version header that
// includes a header shared with other projects from beside the project's folder
// (tests/fixtures/rc/save-as/shared-header), saved under a new name beside it or into a folder further down,
// unedited and with a version number typed (Yes: at its #define). The opened project is left as it was; the
// new script stands alone: with the old project's files gone, every compiler makes of it what it makes of
// the intended project (the shared header still reached), and the program reads it back unmarked.
struct TSharedHeaderSaveAsCase {
    const char* Name;
    const char* Target; // the new script, from the fixture's top folder
    bool Edited;
};

void PrintTo(const TSharedHeaderSaveAsCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ScriptSaveAsSharedHeader : public ::testing::TestWithParam<TSharedHeaderSaveAsCase> {};

TSaveAsRecords CompileScript(const std::optional<TResourceCompiler>& Compiler, const QString& Script)
{
    const QString folder = QFileInfo(Script).absolutePath(), res = QDir(folder).filePath(QStringLiteral("out.res"));
    if (Compiler) {
        QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(*Compiler)));
        if (tool.isEmpty() && *Compiler == TResourceCompiler::LlvmRc) tool = FindPeerTool(QStringLiteral("llvm-rc-14"));
        if (tool.isEmpty()) return {};
        const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(*Compiler, QFileInfo(Script).fileName(), res), 60000, folder);
        EXPECT_EQ(run.ExitCode, 0) << ResourceCompilerName(*Compiler) << ": " << run.Err.toStdString();
    } else {
        TTestCompilerHost host;
        EXPECT_EQ(CompileWithOurs(host, Script, res, {QStringLiteral("/i"), QString::fromLatin1(MingwIncludeDir)}), 0)
            << host.Errors.join('\n').toStdString();
    }
    TSaveAsRecords records;
    for (const TResRecord& record : ReadResRecords(ReadAll(res))) records[record.Key()] = record.Data;
    QFile::remove(res);
    return records;
}

TEST_P(ScriptSaveAsSharedHeader, TheNewScriptStandsAloneAndTheOldProjectStaysInterop)
{
    const TSharedHeaderSaveAsCase& c = GetParam();
    const TProjectCopy copy("shared-header");
    const QString& project = copy.Project;
    const TItemEditCheck previousCheck = SetItemEditCheck(RCItemEditCheck());
    int asked = 0;
    TRCSharedDefinitionQuestion previousQuestion = SetRCSharedDefinitionQuestion([&](const QString&, bool) {
        ++asked;
        return TRCSharedDefinitionAnswer::Definition;
    });
    const QString target = QDir(project).filePath(QString::fromLatin1(c.Target));
    QDir().mkpath(QFileInfo(target).absolutePath());
    {
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(QDir(project).filePath(QStringLiteral("app/app.rc")));
        ASSERT_TRUE(module);
        if (c.Edited)
            for (TCustomResourceItem* item : *module->Items())
                if (auto* version = qobject_cast<TVersionResourceItem*>(item)) version->SetFileVersion(uint64_t(3) << 48 | uint64_t(1) << 32 | uint64_t(208) << 16);
        EXPECT_TRUE(module->Modified() == c.Edited);
        module->SaveToFile(target);
        EXPECT_FALSE(module->Modified());
    }
    SetRCSharedDefinitionQuestion(std::move(previousQuestion));
    SetItemEditCheck(previousCheck);
    EXPECT_LE(asked, 1);

    // The opened project is as it was.
    const QMap<QString, QByteArray> saved = ProjectContents(project);
    for (const auto& [name, data] : copy.Original.asKeyValueRange()) EXPECT_EQ(saved.value(name).toStdString(), data.toStdString()) << name.toStdString();

    // The project as intended: the original with the #define typed.
    const QString intended = QDir(copy.Dir.path()).filePath(QStringLiteral("intended"));
    CopyProject(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/save-as/shared-header"), intended);
    if (c.Edited) {
        const QString header = QDir(intended).filePath(QStringLiteral("app/version.h"));
        QByteArray text = ReadAll(header);
        ASSERT_EQ(text.count("3,1,207,0"), 1);
        ASSERT_TRUE(WriteAll(header, text.replace("3,1,207,0", "3,1,208,0")));
    }
    // The old project's own files gone (the shared header stays): the new script still builds what the
    // intended project builds.
    for (const QString& name : copy.Original.keys())
        if (name.startsWith(QLatin1String("app/"))) ASSERT_TRUE(QFile::remove(QDir(project).filePath(name))) << name.toStdString();
    std::vector<std::optional<TResourceCompiler>> compilers{std::nullopt};
    for (const TResourceCompiler compiler : ResourceCompilers) compilers.push_back(compiler);
    for (const std::optional<TResourceCompiler>& compiler : compilers) {
        const std::string who = compiler ? ResourceCompilerName(*compiler) : "ours";
        const TSaveAsRecords wanted = CompileScript(compiler, QDir(intended).filePath(QStringLiteral("app/app.rc")));
        const TSaveAsRecords made = CompileScript(compiler, target);
        EXPECT_EQ(made, wanted) << who;
    }
    std::unique_ptr<TCustomResourceModule> reopened = TCustomResourceModule::LoadFromFile(target);
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->Modified());
}

INSTANTIATE_TEST_SUITE_P(Places, ScriptSaveAsSharedHeader,
                         ::testing::ValuesIn(std::vector<TSharedHeaderSaveAsCase>{
                             {"BesideUnedited", "app/twin.rc", false},
                             {"BesideEdited", "app/twin.rc", true},
                             {"FurtherDownUnedited", "app/release/deep/app.rc", false},
                             {"FurtherDownEdited", "app/release/deep/app.rc", true},
                             {"ElsewhereEdited", "other/deep/app.rc", true},
                         }),
                         [](const ::testing::TestParamInfo<TSharedHeaderSaveAsCase>& Info) { return std::string(Info.param.Name); });

INSTANTIATE_TEST_SUITE_P(Asked, ScriptSaveAsBeside,
                         ::testing::ValuesIn(std::vector<TSaveAsBesideCase>{
                             {"NotAsked", {}},
                             {"AskedForThisName", {"twin.rc"}},
                             {"AskedWhereItIsFirst", {"app.rc"}},
                             {"AskedForAnotherNameFirst", {"other.rc"}},
                             {"AskedAgain", {"app.rc", "twin.rc"}},
                         }),
                         [](const ::testing::TestParamInfo<TSaveAsBesideCase>& Info) { return std::string(Info.param.Name); });

INSTANTIATE_TEST_SUITE_P(Forms, ScriptSaveAs, ::testing::ValuesIn(SaveAsCases()),
                         [](const ::testing::TestParamInfo<TSaveAsCase>& Info) { return std::string(Info.param.Name); });

} // namespace
