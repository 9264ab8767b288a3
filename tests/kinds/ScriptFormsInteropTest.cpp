// Statement forms that compilers read differently, kept through a save: a script opened by the program,
// saved unedited and saved after one edit, compiles with each compiler that reads the original to what
// that compiler makes of the original with the same edit written by hand. Dialog controls named by a
// class string or read from ICON and shorthand lines, a TOOLBAR statement, a string table in two
// languages with a name in one of them, string defines. And a module's icon and cursor images that no
// group names, saved as a script, compile to their own bytes.
#include "kinds/ScriptUnits.h"
#include "../platform/ByteBuilder.h"
#include "../platform/IconFile.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemToolbar.h"
#include "model/koResources.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// Windows type numbers of the cursor and icon images, written into the script as plain numeric
// types so that no group statement names those images.
const uint16_t RT_CURSOR_TYPE = 1;
const uint16_t RT_ICON_TYPE = 3;

// Keeps the text of each logged message, so a test can look through what one load reported; the
// test clears Messages before each load.
class TCollector : public IResourceMessageLogSubscriber {
public:
    void LogMessage(const IResourceMessagePtr& Msg) override { Messages << Msg->GetMessage(); }
    QStringList Messages;
};

// Looks the dialog up by ordinal in language 0x0409 only and returns the first control whose ID
// matches. It returns null when the dialog or the control is missing, which callers turn into a
// failed assertion.
TDialogResourceItemControl* FindControl(TCustomResourceModule* Module, uint16_t Dialog, uint16_t ID)
{
    auto* dialog = qobject_cast<TDialogResourceItem*>(
        Module->Find(TResourceIdent::FromOrdinal(RT_DIALOG), TResourceIdent::FromOrdinal(Dialog), 0x0409));
    if (!dialog) return nullptr;
    for (int i = 0; i < dialog->Items()->Count(); ++i)
        if (dialog->Items()->Items(i)->IDValue() == ID) return dialog->Items()->Items(i);
    return nullptr;
}

// Scans every item of the module, because string tables are separate items per language. It
// returns the first table in Language, or null when there is none.
TStringListResourceItem* StringTable(TCustomResourceModule* Module, uint16_t Language)
{
    for (int i = 0; i < Module->Items()->Count(); ++i)
        if (auto* table = qobject_cast<TStringListResourceItem*>(Module->Items()->Items(i)); table && table->Language() == Language)
            return table;
    return nullptr;
}

// The IDs of a table's rows.
std::vector<uint32_t> RowIDs(TStringListResourceItem* Table)
{
    std::vector<uint32_t> ids;
    // Checking Table in the loop condition gives an empty list for a missing table, so the
    // comparison fails instead of crashing.
    for (int i = 0; Table && i < Table->Strings()->Count(); ++i) ids.push_back(Table->Strings()->Items(i)->ID()->OrdinalValue());
    return ids;
}

// The lines of the saved script from the one holding Start to the next END.
QString BlockFrom(const QString& Script, const QString& Start)
{
    const qsizetype at = Script.indexOf(Start);
    if (at < 0) return {};
    // Matches END only at the start of a line after optional blanks, and only as a whole word. The
    // search starts at Start, so for "\"Erste\"" it finds the END that closes the German table.
    const qsizetype end = Script.indexOf(QRegularExpression(QStringLiteral("^\\s*END\\b"), QRegularExpression::MultilineOption), at);
    // With no END after Start, the rest of the script is returned.
    return Script.mid(at, end < 0 ? -1 : end - at);
}

// One script form: the script, the edit made through the model (Back: the value read put back), the
// script as it reads with that edit written by hand, the compilers that read it, and what else the saved
// text and the reopened module keep.
struct TForm {
    const char* What;
    const char* Script;
    // Called with Back false to make the edit; called again with Back true, it restores the value
    // read, so the save must then compile like the original.
    std::function<void(TCustomResourceModule*, bool Back)> Edit;
    // Every occurrence of EditedFrom in the script is replaced by EditedTo to give the hand-edited
    // script.
    const char* EditedFrom;
    const char* EditedTo;
    bool LlvmRc; // llvm-rc reads the form
    // Runs after each save on the saved text and on a fresh load of it.
    std::function<void(const QString& Saved, TCustomResourceModule* Reopened)> Check;
};

class ScriptFormsInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Subscribing before any load lets the collector see the messages of every LoadFromFile in
        // the test; TearDown undoes these steps in reverse order.
        ASSERT_TRUE(Dir.isValid());
        InitializeScriptUnits();
        MessageLogger()->Subscribe(Collector);
    }
    void TearDown() override
    {
        MessageLogger()->Unsubscribe(Collector);
        FinalizeScriptUnits();
        koResourcesMessages_Finalize();
    }
    QString Path(const QString& Name) const { return QDir(Dir.path()).filePath(Name); }
    // The records the compiler makes of the script, by type, name and language; none when the tool is
    // missing.
    std::map<QString, QByteArray> Compile(TResourceCompiler Compiler, const QString& Script)
    {
        // Each value is the memory flags, a space, then the data as spaced hex, so a comparison
        // covers both.
        std::map<QString, QByteArray> records;
        const QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(Compiler)));
        if (tool.isEmpty()) return records;
        // Removing the old output first means a failed run yields no records, rather than the
        // previous compile's records.
        QFile::remove(Path("out.res"));
        const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(Compiler, Script, Path("out.res")), 60000, Dir.path());
        EXPECT_EQ(run.ExitCode, 0) << ResourceCompilerName(Compiler) << ": " << run.Err.toStdString() << "\n"
                                   << ReadAll(Script).toStdString();
        for (const TResRecord& record : ReadResRecords(ReadAll(Path("out.res"))))
            records[record.Key()] = QByteArray::number(record.MemoryFlags) + ' ' + record.Data.toHex(' ');
        return records;
    }

    QTemporaryDir Dir;
    std::shared_ptr<TCollector> Collector = std::make_shared<TCollector>();
};

} // namespace

TEST_F(ScriptFormsInterop, FormsCompileAsTheOriginalWithTheEditInterop)
{
    // windres is required for every form, while llvm-rc is used only by forms that set LlvmRc.
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const TForm forms[] = {
        {"dialog controls that compilers read differently; another control's text edited",
         "#include <windows.h>\r\n"
         "1 DIALOGEX 0, 0, 200, 120\r\n"
         "STYLE DS_SETFONT | WS_POPUP | WS_CAPTION\r\n"
         "CAPTION \"Forms\"\r\n"
         "FONT 8, \"MS Shell Dlg\"\r\n"
         "BEGIN\r\n"
         "  CONTROL \"&Admin\", 101, \"Button\", BS_AUTORADIOBUTTON | WS_GROUP, 7, 7, 50, 10\r\n"
         "  CONTROL \"Text\", 102, \"Static\", SS_LEFT | SS_NOPREFIX, 7, 20, 50, 10\r\n"
         "  CONTROL \"\", 103, \"ScrollBar\", SBS_HORZ, 7, 30, 50, 10\r\n"
         "  CONTROL \"Both\", 104, \"button\", BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | WS_TABSTOP, 7, 40, 50, 14\r\n"
         "  ICON \"\", 105, 9, 56, 20, 20\r\n"
         "  AUTORADIOBUTTON \"&B\", 106, 7, 80, 50, 10\r\n"
         "  DEFPUSHBUTTON \"OK\", IDOK, 140, 7, 50, 14\r\n"
         "  LTEXT \"Name:\", 107, 7, 95, 50, 8\r\n"
         "END\r\n",
         [](TCustomResourceModule* Module, bool Back) {
             // Control 107 is the LTEXT. Editing it, rather than one of the controls the compilers
             // read differently, checks that those controls survive a save that rewrites the
             // dialog.
             TDialogResourceItemControl* control = FindControl(Module, 1, 107);
             ASSERT_TRUE(control);
             control->SetText(Back ? QStringLiteral("Name:") : QStringLiteral("Your name:"));
         },
         "\"Name:\"", "\"Your name:\"", true,
         [](const QString& Saved, TCustomResourceModule* Reopened) {
             // The saved control keeps both alignment flags as written and gains no BS_LEFT.
             EXPECT_TRUE(Saved.contains(QStringLiteral("BS_CENTER | BS_VCENTER"))) << Saved.toStdString();
             EXPECT_FALSE(Saved.contains(QStringLiteral("BS_LEFT"))) << Saved.toStdString();
             for (uint16_t id : {101, 102, 103, 104, 105, 106, 107}) EXPECT_TRUE(FindControl(Reopened, 1, id)) << id;
         }},
        {"a toolbar; a button's command edited",
         "#include <windows.h>\r\n"
         "#define IDR_MAIN 128\r\n"
         "#define ID_FILE_NEW 0xE100\r\n"
         "IDR_MAIN TOOLBAR 16, 15\r\n"
         "BEGIN\r\n"
         "    BUTTON ID_FILE_NEW\r\n"
         "    SEPARATOR\r\n"
         "    BUTTON 0xE101\r\n"
         "END\r\n",
         [](TCustomResourceModule* Module, bool Back) {
             auto* toolbar = qobject_cast<TToolbarResourceItem*>(
                 Module->Find(TResourceIdent::FromOrdinal(RT_TOOLBAR), TResourceIdent::FromOrdinal(128)));
             ASSERT_TRUE(toolbar);
             ASSERT_EQ(toolbar->Buttons()->Count(), 3);
             // Index 2 is the third entry, the button after the separator at index 1. Only its
             // ordinal command changes, from 0xE101 to 0xE102.
             toolbar->Buttons()->Items(2)->Command()->SetOrdinalValue(Back ? 0xE101 : 0xE102);
         },
         "0xE101", "0xE102", false,
         [](const QString& Saved, TCustomResourceModule* Reopened) {
             EXPECT_TRUE(Saved.contains(QStringLiteral("IDR_MAIN TOOLBAR 16, 15"))) << Saved.toStdString();
             auto* toolbar = qobject_cast<TToolbarResourceItem*>(
                 Reopened->Find(TResourceIdent::FromOrdinal(RT_TOOLBAR), TResourceIdent::FromOrdinal(128)));
             ASSERT_TRUE(toolbar);
             ASSERT_EQ(toolbar->Buttons()->Count(), 3);
             // The first button still names its command by the symbol from the #define, not by the
             // number.
             EXPECT_EQ(toolbar->Buttons()->Items(0)->Command()->ID(), QStringLiteral("ID_FILE_NEW"));
             EXPECT_TRUE(toolbar->Buttons()->Items(1)->Separator());
         }},
        {"strings in two languages, a name in one of them, string defines; an English string edited",
         "#include <windows.h>\r\n"
         "#define IDS_A 100\r\n"
         "#define IDS_B 101\r\n"
         "#define APP_NAME_STR \"Demo Driver\"\r\n"
         "#define APP_TITLE_STR APP_NAME_STR\r\n"
         "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
         "STRINGTABLE\r\n"
         "BEGIN\r\n"
         "    IDS_A \"First\"\r\n"
         "    IDS_B APP_TITLE_STR\r\n"
         "END\r\n"
         "LANGUAGE LANG_GERMAN, SUBLANG_GERMAN\r\n"
         "STRINGTABLE\r\n"
         "BEGIN\r\n"
         "    IDS_A \"Erste\"\r\n"
         "END\r\n",
         [](TCustomResourceModule* Module, bool Back) {
             TStringListResourceItem* english = StringTable(Module, 0x0409);
             ASSERT_TRUE(english);
             ASSERT_TRUE(english->Strings()->FindID(100));
             // Row 100 is IDS_A in the English table; only its text changes.
             english->Strings()->FindID(100)->SetValue(Back ? QStringLiteral("First") : QStringLiteral("Changed"));
         },
         "\"First\"", "\"Changed\"", true,
         [](const QString& Saved, TCustomResourceModule* Reopened) {
             // IDS_B exists only in the English table, so the reopened German table holds just row
             // 100.
             EXPECT_EQ(RowIDs(StringTable(Reopened, 0x0407)), std::vector<uint32_t>{100}) << "no row to fill for IDS_B";
             EXPECT_EQ(RowIDs(StringTable(Reopened, 0x0409)), (std::vector<uint32_t>{100, 101}));
             const QString german = BlockFrom(Saved, QStringLiteral("\"Erste\""));
             ASSERT_FALSE(german.isEmpty()) << Saved.toStdString();
             // The saved German block must not gain an IDS_B row.
             EXPECT_FALSE(german.contains(QStringLiteral("IDS_B"))) << Saved.toStdString();
         }},
    };
    for (const TForm& form : forms) {
        SCOPED_TRACE(form.What);
        const QString script = QString::fromLatin1(form.Script);
        QString edited = script;
        edited.replace(QString::fromLatin1(form.EditedFrom), QString::fromLatin1(form.EditedTo));
        // This fails when EditedFrom is absent from the script, which would otherwise compare the
        // original with itself.
        ASSERT_NE(edited, script);
        ASSERT_TRUE(WriteAll(Path("original.rc"), script.toLatin1()));
        ASSERT_TRUE(WriteAll(Path("edited.rc"), edited.toLatin1()));
        std::vector<TResourceCompiler> compilers{TResourceCompiler::Windres};
        if (form.LlvmRc) compilers.push_back(TResourceCompiler::LlvmRc);
        // Both scripts are compiled once per form, before any save, and serve as the reference for
        // all three gestures.
        std::map<TResourceCompiler, std::map<QString, QByteArray>> original, expected;
        for (const TResourceCompiler compiler : compilers) {
            original[compiler] = Compile(compiler, Path("original.rc"));
            expected[compiler] = Compile(compiler, Path("edited.rc"));
        }

        // Unedited; edited; edited and the value read put back.
        for (const int gesture : {0, 1, 2}) {
            const bool edit = gesture == 1;
            SCOPED_TRACE(gesture == 0 ? "unedited" : edit ? "edited" : "edited and put back");
            // The script is rewritten each time because the previous gesture saved over app.rc.
            ASSERT_TRUE(WriteAll(Path("app.rc"), script.toLatin1()));
            Collector->Messages.clear();
            std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(Path("app.rc"));
            ASSERT_TRUE(module);
            for (const QString& message : Collector->Messages)
                EXPECT_FALSE(message.contains(QStringLiteral("Failed to evaluate"))) << message.toStdString();
            if (gesture > 0) {
                form.Edit(module.get(), false);
                // An ASSERT inside Edit only leaves the lambda, so the fatal failure is checked
                // here.
                ASSERT_FALSE(HasFatalFailure());
                ASSERT_TRUE(module->Modified());
            }
            // The put-back edit follows the real one, so the module has been modified before the
            // save.
            if (gesture == 2) form.Edit(module.get(), true);
            module->SaveToFile(Path("app.rc"));
            module.reset();
            const QString saved = QString::fromLatin1(ReadAll(Path("app.rc")));
            for (const TResourceCompiler compiler : compilers) {
                SCOPED_TRACE(ResourceCompilerName(compiler));
                // Only gesture 1 expects the edited bytes; gestures 0 and 2 must compile exactly
                // like the original.
                const std::map<QString, QByteArray>& want = edit ? expected.at(compiler) : original.at(compiler);
                const std::map<QString, QByteArray> got = Compile(compiler, Path("app.rc"));
                // Together with the loop below, the size check also rejects any record that the
                // wanted map lacks.
                EXPECT_EQ(got.size(), want.size()) << saved.toStdString();
                for (const auto& [key, bytes] : want) {
                    const auto found = got.find(key);
                    ASSERT_NE(found, got.end()) << key.toStdString() << "\n" << saved.toStdString();
                    EXPECT_EQ(found->second.toStdString(), bytes.toStdString()) << key.toStdString() << "\n" << saved.toStdString();
                }
            }
            std::unique_ptr<TCustomResourceModule> reopened = TCustomResourceModule::LoadFromFile(Path("app.rc"));
            ASSERT_TRUE(reopened);
            // A module read from its own saved script starts unmodified.
            EXPECT_FALSE(reopened->Modified());
            form.Check(saved, reopened.get());
        }
    }
}

// Images of a module that no group names, saved as a script, are data blocks holding each resource's
// own bytes: both compilers make them as they were, not a file's worth of bytes longer.
TEST_F(ScriptFormsInterop, UngroupedImagesSavedAsScriptKeepTheirBytesInterop)
{
    // llvm-rc is required because it makes the .res file that the module is loaded from.
    REQUIRE_PEER_TOOL(llvmRc, "llvm-rc");
    // The first 22 bytes of the icon file are dropped before its data is used as the raw image.
    const QByteArray image = IconFile().mid(22);
    QByteArray cursor;
    // Cursor data starts with two words, the hotspot x and y, here 3 and 5, followed by the image.
    Add16(cursor, 3);
    Add16(cursor, 5);
    cursor += image;
    // The images as raw data of their types, in words.
    const auto block = [](const QByteArray& Bytes) -> QByteArray {
        QByteArray text = "BEGIN\r\n";
        for (qsizetype i = 0; i < Bytes.size(); i += 2) {
            // Two bytes form one little-endian word. For example, 0x28 then 0x00 give 0x28, which
            // is written as "0x28".
            const uint16_t word = uint8_t(Bytes[i]) | uint16_t(uint8_t(Bytes[i + 1])) << 8;
            // A comma follows each word except the last.
            text += "  0x" + QByteArray::number(word, 16) + (i + 2 < Bytes.size() ? ",\r\n" : "\r\n");
        }
        return text + "END\r\n";
    };
    // The block reads bytes in pairs, so an odd size would read past the end.
    ASSERT_EQ(image.size() % 2, 0);
    // LANGUAGE 9, 1 is US English. Resource 5 has type 3 (icon) and 6 has type 1 (cursor), both
    // given as raw data blocks.
    ASSERT_TRUE(WriteAll(Path("images.rc"), "LANGUAGE 9, 1\r\n5 " + QByteArray::number(RT_ICON_TYPE) + "\r\n" + block(image) + "6 " +
                                                 QByteArray::number(RT_CURSOR_TYPE) + "\r\n" + block(cursor)));
    const std::map<QString, QByteArray> original = Compile(TResourceCompiler::LlvmRc, Path("images.rc"));
    ASSERT_EQ(original.size(), 2u);
    // The .res is moved aside because each later Compile call deletes out.res first.
    ASSERT_TRUE(QFile::rename(Path("out.res"), Path("images.res")));

    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(Path("images.res"));
    ASSERT_TRUE(module);
    // The module, read from the .res, lists the icon image by its own number even though no group
    // names it.
    ASSERT_TRUE(module->Find(TResourceIdent::FromOrdinal(RT_ICON_TYPE), TResourceIdent::FromOrdinal(5)));
    module->SaveToFile(Path("saved.rc"));
    for (const TResourceCompiler compiler : ResourceCompilers) {
        SCOPED_TRACE(ResourceCompilerName(compiler));
        const std::map<QString, QByteArray> saved = Compile(compiler, Path("saved.rc"));
        // A compiler is skipped only when it gave nothing and is not installed; an installed one
        // that makes nothing fails on the missing keys below.
        if (saved.empty() && FindPeerTool(QString::fromLatin1(ResourceCompilerName(compiler))).isEmpty()) continue;
        // The data; memory flags of raw data differ between the compilers.
        const auto data = [](const QByteArray& Record) { return Record.mid(Record.indexOf(' ') + 1).toStdString(); };
        for (const auto& [key, bytes] : original) {
            // windres makes something else of raw data of the cursor type, from any script.
            if (compiler == TResourceCompiler::Windres && key.startsWith(QStringLiteral("#%1/").arg(RT_CURSOR_TYPE))) continue;
            ASSERT_TRUE(saved.count(key)) << key.toStdString() << "\n" << ReadAll(Path("saved.rc")).toStdString();
            EXPECT_EQ(data(saved.at(key)), data(bytes)) << key.toStdString();
        }
    }
}
