// The read-back check of a kept script's save: saves that edit one token after another in one session land
// where the text now stands (each save's places are those of the text it wrote), in every encoding; and a
// statement edit that would change any other resource, or its own otherwise than the item says, is refused
// with nothing written, however few statements the check compiles.
#include "kinds/ScriptUnits.h"
#include "kinds/koResourceModuleRC.h"
#include "kinds/rcwriter/RcScriptSource.h"
#include "kinds/rcwriter/RcTokenEdits.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemString.h"
#include "model/koResources.h"
#include "model/FileStamps.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace script_save_check_test {

const char* const Header = "#define IDS_HELLO 101\n#define IDS_BYE 102\n#define IDS_LAST 200\n"
                           "#define IDD_FIRST 1001\n#define IDD_SECOND 1002\n#define IDC_NAME 2001\n";

// Two string tables around two dialogs; a remark beside an entry, a comment inside the second dialog.
const char* const Script = R"(#include "resource.h"
LANGUAGE 9, 1

STRINGTABLE
BEGIN
    IDS_HELLO   "Hello"
    IDS_BYE     "Good bye"   // a remark
END

IDD_FIRST DIALOGEX 0, 0, 120, 40
STYLE 0x80C80000
CAPTION "First"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Name:", IDC_NAME, 7, 7, 50, 8
END

IDD_SECOND DIALOGEX 0, 0, 120, 40
STYLE 0x80C80000
CAPTION "Second"
FONT 8, "MS Shell Dlg"
BEGIN
    /* the second's only control */
    LTEXT "Second text", IDC_NAME, 7, 7, 50, 8
END

STRINGTABLE
BEGIN
    IDS_LAST    "Last"
END
)";

enum class TForm { AnsiCRLF, AnsiLF, Utf16 };

QByteArray EncodedScript(const QString& Text, TForm Form)
{
    if (Form == TForm::AnsiLF) return Text.toLatin1();
    QString crlf = Text;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (Form == TForm::AnsiCRLF) return crlf.toLatin1();
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : crlf) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QByteArray BytesOf(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteProjectFile(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
}

QMap<QString, QByteArray> ProjectFiles(const QString& Folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString& name : QDir(Folder).entryList(QDir::Files)) contents.insert(name, BytesOf(QDir(Folder).filePath(name)));
    return contents;
}

TDialogResourceItem* DialogOf(TCustomResourceModule* Module, uint16_t Name)
{
    return qobject_cast<TDialogResourceItem*>(Module->Find(TResourceIdent::FromOrdinal(RT_DIALOG), TResourceIdent::FromOrdinal(Name)));
}

// One edit as the editors make it, and the text of the script it makes (From replaced by To).
struct TStep {
    std::function<void(TCustomResourceModule*)> Edit;
    const char* From;
    const char* To;
};

std::function<void(TCustomResourceModule*)> EditStringTo(uint16_t Id, const char* Text)
{
    return [=](TCustomResourceModule* Module) {
        TResourceStringsString* string = FindRCString(Module, 0x409, Id);
        ASSERT_TRUE(string) << "no string " << Id;
        string->SetValue(QString::fromLatin1(Text));
    };
}

std::function<void(TCustomResourceModule*)> EditCaptionTo(uint16_t Name, const char* Text)
{
    return [=](TCustomResourceModule* Module) {
        TDialogResourceItem* dialog = DialogOf(Module, Name);
        ASSERT_TRUE(dialog);
        dialog->SetCaption(QString::fromLatin1(Text));
    };
}

class ScriptSaveCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeScriptUnits();
    }
    void TearDown() override { FinalizeScriptUnits(); }

    QString WriteProject(TForm Form)
    {
        WriteProjectFile(Dir.filePath(QStringLiteral("resource.h")), Header);
        const QString script = Dir.filePath(QStringLiteral("app.rc"));
        WriteProjectFile(script, EncodedScript(QString::fromLatin1(Script), Form));
        return script;
    }

    QTemporaryDir Dir;
};

// Edits that lengthen and shorten the text before the next one, in the statement edited before and in
// statements before and after it: a save that put a statement's places wrong writes the next edit in the
// wrong place.
TEST_F(ScriptSaveCheck, SuccessiveSavesWriteWhereTheTextNowStands)
{
    const std::vector<TStep> steps{
        {EditStringTo(101, "Hello, world"), "\"Hello\"", "\"Hello, world\""},
        {EditStringTo(102, "Bye"), "\"Good bye\"", "\"Bye\""},
        {EditCaptionTo(1002, "Second window"), "\"Second\"", "\"Second window\""},
        {EditStringTo(200, "Final"), "\"Last\"", "\"Final\""},
        {EditCaptionTo(1001, "1st"), "\"First\"", "\"1st\""},
        {EditStringTo(101, "Hi"), "\"Hello, world\"", "\"Hi\""},
    };
    for (const TForm form : {TForm::AnsiCRLF, TForm::AnsiLF, TForm::Utf16}) {
        SCOPED_TRACE(int(form));
        const QString script = WriteProject(form);
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(script);
        ASSERT_TRUE(module);
        QString expected = QString::fromLatin1(Script);
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(steps[i].To);
            steps[i].Edit(module.get());
            module->SaveToFile(script);
            expected.replace(QString::fromLatin1(steps[i].From), QString::fromLatin1(steps[i].To));
            ASSERT_EQ(BytesOf(script), EncodedScript(expected, form));
            EXPECT_EQ(BytesOf(Dir.filePath(QStringLiteral("resource.h"))), QByteArray(Header));
        }
        // Read again, the resources are the edited ones.
        module = TCustomResourceModule::LoadFromFile(script);
        ASSERT_TRUE(module);
        EXPECT_EQ(FindRCString(module.get(), 0x409, 101)->Value(), QStringLiteral("Hi"));
        EXPECT_EQ(FindRCString(module.get(), 0x409, 102)->Value(), QStringLiteral("Bye"));
        EXPECT_EQ(FindRCString(module.get(), 0x409, 200)->Value(), QStringLiteral("Final"));
        EXPECT_EQ(DialogOf(module.get(), 1001)->Caption(), QStringLiteral("1st"));
        EXPECT_EQ(DialogOf(module.get(), 1002)->Caption(), QStringLiteral("Second window"));
    }
}

// A save whose files cannot be written after its check passed (the backup's name is taken by a folder)
// leaves the places as read: the text on disk did not move. The same edit saved again, then an edit after
// it, land where the text stands; places moved by the failed save would put them past it.
TEST_F(ScriptSaveCheck, SaveFailingAfterItsCheckLeavesThePlacesAsRead)
{
    for (const TForm form : {TForm::AnsiCRLF, TForm::Utf16}) {
        SCOPED_TRACE(int(form));
        const QString script = WriteProject(form);
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(script);
        ASSERT_TRUE(module);
        const QString backup = script + QStringLiteral(".backup");
        QFile::remove(backup);
        ASSERT_TRUE(QDir().mkpath(backup));
        EditStringTo(101, "Hello, all of the world")(module.get());
        EXPECT_THROW(module->SaveToFile(script), Exception);
        ASSERT_EQ(BytesOf(script), EncodedScript(QString::fromLatin1(Script), form));
        ASSERT_TRUE(QDir(backup).removeRecursively());

        QString expected = QString::fromLatin1(Script);
        module->SaveToFile(script);
        expected.replace(QStringLiteral("\"Hello\""), QStringLiteral("\"Hello, all of the world\""));
        ASSERT_EQ(BytesOf(script), EncodedScript(expected, form));
        EditCaptionTo(1002, "Second window")(module.get());
        EditStringTo(200, "Final")(module.get());
        module->SaveToFile(script);
        expected.replace(QStringLiteral("\"Second\""), QStringLiteral("\"Second window\""));
        expected.replace(QStringLiteral("\"Last\""), QStringLiteral("\"Final\""));
        EXPECT_EQ(BytesOf(script), EncodedScript(expected, form));
    }
}

// The project's header at a save of a string edit, after what happened to it since the open: a header
// nobody changed is left byte for byte (its designer's first-line mark too), a value changed on the
// Identifiers page reaches it, and a header another program wrote since is never replaced unasked.
TEST_F(ScriptSaveCheck, HeaderAtASaveOfAStringEdit)
{
    const QByteArray marked = QByteArray("//{{NO_DEPENDENCIES}}\r\n") + Header;
    const QByteArray theirs = QByteArray(Header).replace("IDS_BYE 102", "IDS_BYE 105");
    const struct {
        const char* Name;
        QByteArray AtOpen;
        std::function<void(TCustomResourceModule*)> Change; // in the module, besides the string
        QByteArray OnDiskBeforeSave;                        // written by another program; empty: none
        bool Asked;                                         // the save stops for the person's word
        QByteArray Saved;
    } cases[] = {
        {"untouched", Header, nullptr, {}, false, Header},
        {"untouched, with the designer's mark", marked, nullptr, {}, false, marked},
        {"a value changed in the module",
         Header,
         [](TCustomResourceModule* Module) { Module->Symbols()->Find(QStringLiteral("IDD_SECOND"))->SetLiteralValue(QStringLiteral("1003")); },
         {},
         false,
         QByteArray(Header).replace("IDD_SECOND 1002", "IDD_SECOND 1003")},
        {"a value changed by another program", Header, nullptr, theirs, true, theirs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString script = WriteProject(TForm::AnsiCRLF);
        const QString header = Dir.filePath(QStringLiteral("resource.h"));
        WriteProjectFile(header, c.AtOpen);
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(script);
        ASSERT_TRUE(module);
        EditStringTo(101, "Hello, world")(module.get());
        if (c.Change) c.Change(module.get());
        if (!c.OnDiskBeforeSave.isEmpty()) WriteProjectFile(header, c.OnDiskBeforeSave);
        if (c.Asked) {
            EXPECT_THROW(module->SaveToFile(script), EFileChangedElsewhere);
            EXPECT_EQ(BytesOf(script), EncodedScript(QString::fromLatin1(Script), TForm::AnsiCRLF));
        } else {
            module->SaveToFile(script);
            EXPECT_EQ(BytesOf(script),
                      EncodedScript(QString::fromLatin1(Script).replace(QStringLiteral("\"Hello\""), QStringLiteral("\"Hello, world\"")), TForm::AnsiCRLF));
        }
        EXPECT_EQ(BytesOf(header).toStdString(), c.Saved.toStdString());
    }
}

// A module freed lets go of its symbols, which its items name: that is no edit, and editors hear of no
// change nobody made. As read, and after a save of an edit (which writes the edited token alone), freeing it
// tells the dialog's subscriber no change, while an edit is heard.
// A save that would change a file no one may write (chmod 444; to root too) stops before anything is
// written, naming it: every file keeps its bytes and its mode.
TEST(SavedFiles, AReadOnlyFileStopsTheSaveBeforeAnythingIsWritten)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("app.rc")), header = dir.filePath(QStringLiteral("version.h"));
    ASSERT_TRUE(WriteAll(script, "// script\n") && WriteAll(header, "#define V 1\n"));
    const QFileDevice::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(header, readOnly));
    try {
        WriteRCPendingFiles({{script, "// script 2\n", dir.filePath(QStringLiteral("app.backup"))}, {header, "#define V 2\n", dir.filePath(QStringLiteral("version.backup"))}}, nullptr);
        ADD_FAILURE() << "saved over a read-only file";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("version.h"))) << e.Message().toStdString();
    }
    EXPECT_EQ(ReadAll(script), "// script\n");
    EXPECT_EQ(ReadAll(header), "#define V 1\n");
    EXPECT_EQ(QFileInfo(header).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), readOnly);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString();

    // Content it already holds is no change: the save goes on and leaves it as it is.
    WriteRCPendingFiles({{script, "// script 2\n", dir.filePath(QStringLiteral("app.backup"))}, {header, "#define V 1\n", dir.filePath(QStringLiteral("version.backup"))}}, nullptr);
    EXPECT_EQ(ReadAll(script), "// script 2\n");
    EXPECT_EQ(QFileInfo(header).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), readOnly);
}

TEST_F(ScriptSaveCheck, FreeingTheModuleTellsNoChange)
{
    class TChanges : public IResourceItemNotification {
    public:
        void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification Notification) override
        {
            if (Notification == rnChanging || Notification == rnChanged) ++Heard;
        }
        int Heard = 0;
    };
    const struct {
        const char* Name;
        std::vector<TStep> Steps;
    } cases[] = {
        {"as read", {}},
        {"after an edit and a save", {{EditCaptionTo(1001, "First window"), "\"First\"", "\"First window\""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString script = WriteProject(TForm::AnsiCRLF);
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(script);
        ASSERT_TRUE(module);
        QString expected = QString::fromLatin1(Script);
        for (const TStep& step : c.Steps) {
            step.Edit(module.get());
            module->SaveToFile(script);
            expected.replace(QString::fromLatin1(step.From), QString::fromLatin1(step.To));
        }
        ASSERT_EQ(BytesOf(script), EncodedScript(expected, TForm::AnsiCRLF));
        TDialogResourceItem* dialog = DialogOf(module.get(), 1001);
        ASSERT_TRUE(dialog && dialog->ID()->Symbol() && dialog->Items()->Items(0)->ID()->Symbol());
        TChanges changes;
        dialog->Subscribe(&changes);
        // The probe sees an edit: the change is heard.
        dialog->SetCaption(QStringLiteral("Probe"));
        EXPECT_GT(changes.Heard, 0);
        changes.Heard = 0;
        module.reset();
        EXPECT_EQ(changes.Heard, 0);
    }
}

// A dialog's token writer that writes the caption and, beside it, something else: the save must read back
// as the module, whatever the fault reaches.
struct TFault {
    const char* Name;
    std::function<bool(TRCStatementText& Text, const rc::TValuePlace& Caption, TCustomResourceModule* Module)> Write;
};

const rc::TValuePlace* SecondCaption(TCustomResourceModule* Module)
{
    const auto* source = dynamic_cast<const TRCScriptSource*>(Module->ReadSource());
    const TRCSourceStatement* statement = source ? source->StatementOf(DialogOf(Module, 1002)) : nullptr;
    if (!statement) return nullptr;
    for (const rc::TValuePlace& value : statement->Values)
        if (value.Field == QLatin1String("caption")) return &value;
    return nullptr;
}

class ScriptSaveCheckFaults : public ScriptSaveCheck, public ::testing::WithParamInterface<TFault> {};

TEST_P(ScriptSaveCheckFaults, SaveThatChangesMoreThanTheEditIsRefused)
{
    const QString script = WriteProject(TForm::AnsiCRLF);
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(script);
    ASSERT_TRUE(module);
    const TFault fault = GetParam();
    RegisterRCTokenWriter(RT_DIALOG, [fault](TCustomResourceItem* Item, TRCStatementText& Text) {
        const rc::TValuePlace* caption = Text.Find(QStringLiteral("caption"));
        return caption && fault.Write(Text, *caption, Item->Module());
    });
    EditCaptionTo(1001, "Changed")(module.get());
    const QMap<QString, QByteArray> before = ProjectFiles(Dir.path());
    try {
        module->SaveToFile(script);
        FAIL() << "the save was not refused";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("Not saved: "))) << e.Message().toStdString();
    }
    EXPECT_EQ(ProjectFiles(Dir.path()), before);
    EXPECT_TRUE(module->Modified());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ScriptSaveCheckFaults,
    ::testing::Values(
        // The statement itself says otherwise than the item.
        TFault{"OtherCaption", [](TRCStatementText& Text, const rc::TValuePlace& Caption,
                                  TCustomResourceModule*) { return Text.Replace(Caption, QStringLiteral("\"Wrong\"")); }},
        // A comment opened after the caption runs into the next statement.
        TFault{"CommentIntoNextStatement", [](TRCStatementText& Text, const rc::TValuePlace& Caption,
                                              TCustomResourceModule*) { return Text.Replace(Caption, QStringLiteral("\"Changed\" /*")); }},
        // A #define in the statement gives the next statement's control another ID.
        TFault{"DefinitionForNextStatement",
               [](TRCStatementText& Text, const rc::TValuePlace& Caption, TCustomResourceModule*) {
                   const rc::TValuePlace* control = Text.Find(QStringLiteral("control"), 0);
                   if (!control || !Text.Replace(Caption, QStringLiteral("\"Changed\""))) return false;
                   const rc::TTokenPlace& last = control->Tokens.back();
                   return Text.Insert(last.File, last.Offset + last.Length, QStringLiteral("\r\n#define IDC_NAME 3000"));
               }},
        // A token of the next statement changed too.
        TFault{"TokenOfNextStatement",
               [](TRCStatementText& Text, const rc::TValuePlace& Caption, TCustomResourceModule* Module) {
                   const rc::TValuePlace* second = SecondCaption(Module);
                   return second && Text.Replace(Caption, QStringLiteral("\"Changed\"")) && Text.Replace(*second, QStringLiteral("\"Other\""));
               }}),
    [](const ::testing::TestParamInfo<TFault>& Info) { return std::string(Info.param.Name); });

} // namespace script_save_check_test
