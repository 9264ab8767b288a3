// Scripts whose headers define symbols in ways the compiler takes and a plain reading in file order would
// not: through the compiler and back, a module keeps the IDs the compiler gave and writes its headers
// as they were read.
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/koResourceItemHWB.h"
#include "kinds/koResourceItemRcData.h"
#include "kinds/koResourceItemString.h"
#include "kinds/rcwriter/koResourceModuleRCDialogWriter.h"
#include "kinds/rcwriter/koResourceModuleRCStringTableWriter.h"
#include "model/LogCapture.h"
#include "model/koResourceItemSymbols.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "model/OrdinalIdent.h"
#include "platform/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using TUnit = void (*)();
// Each pair holds a unit's initializer and finalizer. SetUp calls the initializers in array order
// and TearDown calls the finalizers in reverse, so a unit is finalized before any unit initialized
// ahead of it.
const std::pair<TUnit, TUnit> Units[] = {
    {koResourcesKinds_Initialize, koResourcesKinds_Finalize},
    {koResourceItemSymbols_Initialize, koResourceItemSymbols_Finalize},
    {koResourceItemDialog_Initialize, koResourceItemDialog_Finalize},
    {koResourceItemDialogControls_Initialize, koResourceItemDialogControls_Finalize},
    {koResourceItemRcData_Initialize, koResourceItemRcData_Finalize},
    {koResourceItemString_Initialize, koResourceItemString_Finalize},
    {koResourceItemHWB_Initialize, koResourceItemHWB_Finalize},
    {koResourceModuleRes_Initialize, koResourceModuleRes_Finalize},
    {koResourceModuleRC_Initialize, koResourceModuleRC_Finalize},
    {koResourceModuleRCDialogWriter_Initialize, koResourceModuleRCDialogWriter_Finalize},
    {koResourceModuleRCStringTableWriter_Initialize, koResourceModuleRCStringTableWriter_Finalize},
};

// Each test gets its own temporary folder and a freshly initialized set of units. Folder lays out
// script and header trees inside that folder, and Open loads a script from there, turning a load
// exception into a test failure that carries the captured log.
class RCScriptSymbols : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path Folder builds lies under FDir, so the test cannot go on without it.
        ASSERT_TRUE(FDir.isValid());
        // Blanks ATELIER_RC_INCLUDE for the length of the test; TearDown removes it again, so no
        // value set here reaches the process afterwards.
        qputenv("ATELIER_RC_INCLUDE", QByteArray());
        for (const auto& unit : Units) unit.first();
    }
    void TearDown() override
    {
        // Walks the table backwards so finalizers run in the reverse of SetUp's initialization
        // order.
        for (auto it = std::rbegin(Units); it != std::rend(Units); ++it) it->second();
        qunsetenv("ATELIER_RC_INCLUDE");
    }
    // A folder of the test's temporary folder holding the given files.
    QString Folder(const QString& Name, const std::vector<std::pair<QString, QByteArray>>& Files = {})
    {
        const QDir dir(FDir.path());
        EXPECT_TRUE(dir.mkpath(Name));
        // Name may itself hold slashes, as in "cycle0/inc": mkpath creates every missing level,
        // and each file goes directly under the last one.
        for (const auto& [file, bytes] : Files) WriteFile(dir.filePath(Name + "/" + file), bytes);
        // Callers append "/app.rc" or "/res.h" to the returned folder path.
        return dir.filePath(Name);
    }
    // Returns null if LoadFromFile throws Exception, after recording a failure with the
    // exception's message and every captured log line; callers assert on the result, so the test
    // stops there.
    std::unique_ptr<TCustomResourceModule> Open(const QString& Script, TLogCapture& Log)
    {
        std::unique_ptr<TCustomResourceModule> module;
        try {
            module = TCustomResourceModule::LoadFromFile(Script);
        } catch (const Exception& e) {
            ADD_FAILURE() << "open failed: " << e.Message().toStdString() << "\n"
                          << Log.Messages().join('\n').toStdString();
        }
        return module;
    }

private:
    // QTemporaryDir removes the folder and everything written into it when the fixture is
    // destroyed.
    QTemporaryDir FDir;
};

// A header that uses a symbol before it defines it: legal C, the compiler gives 1020.
const char* const ForwardHeader = "#define IDS_STATES 1020\r\n"
                                  "#define IDS_NOFILE (IDS_STATES + SEQ_S_NOFILE)\r\n"
                                  "#define SEQ_S_NOFILE 0\r\n";

} // namespace

// The header defines IDS_NOFILE through SEQ_S_NOFILE before SEQ_S_NOFILE is defined, giving 1020 +
// 0 = 1020. The symbol is used in three roles, a resource name, a string ID and a control ID. In
// each role the compiled 1020 must stay and be bound to IDS_NOFILE.
TEST_F(RCScriptSymbols, ASymbolDefinedThroughALaterOneGivesTheCompiledID)
{
    struct TCase {
        const char* Name;
        const char* Script;
        // The identifier the compiled ID ended in, or nullptr.
        std::function<TCustomResourceIdentifier*(TCustomResourceModule*)> Bound;
    };
    // Each case's Bound returns the identifier only when the item carries 1020, so a null result
    // means the compiled ID was lost or replaced.
    const TCase cases[] = {
        {"a resource name", "#include \"res.h\"\r\nIDS_NOFILE RCDATA { 1 }\r\n",
         [](TCustomResourceModule* Module) -> TCustomResourceIdentifier* {
             // The lookup is by the ordinal 1020, so it finds the item only if its name stayed the
             // compiled number.
             TCustomResourceItem* item = Module->Find(Ord(RT_RCDATA), Ord(1020));
             return item ? item->LocalID() : nullptr;
         }},
        {"a string ID", "#include \"res.h\"\r\nSTRINGTABLE\r\nBEGIN\r\n  IDS_NOFILE \"no file\"\r\nEND\r\n",
         [](TCustomResourceModule* Module) -> TCustomResourceIdentifier* {
             auto* table = qobject_cast<TStringListResourceItem*>(Module->Find(Ord(RT_STRING)));
             TResourceStringsString* string = table ? table->Strings()->FindID(1020) : nullptr;
             // Checking the text as well ensures the entry at 1020 is the one the script wrote.
             return string && string->Value() == "no file" ? string->ID() : nullptr;
         }},
        {"a control ID",
         "#include \"res.h\"\r\n1 DIALOGEX 0, 0, 100, 50\r\nBEGIN\r\n  LTEXT \"x\", IDS_NOFILE, 1, 1, 20, 8\r\nEND\r\n",
         [](TCustomResourceModule* Module) -> TCustomResourceIdentifier* {
             auto* dialog = qobject_cast<TDialogResourceItem*>(Module->Find(Ord(RT_DIALOG), Ord(1)));
             // The dialog declares exactly one control, the LTEXT, so any other count means the
             // control was dropped or duplicated.
             if (!dialog || dialog->Items()->Count() != 1) return nullptr;
             TDialogResourceItemControl* control = dialog->Items()->Items(0);
             return control->ID()->OrdinalValue() == 1020 ? control->ID() : nullptr;
         }},
    };
    for (const TCase& c : cases) {
        // Each case gets its own folder, named after the case, so the three res.h and app.rc files
        // never overwrite each other.
        const QString folder = Folder(c.Name, {{"res.h", ForwardHeader}, {"app.rc", c.Script}});
        TLogCapture log;
        std::unique_ptr<TCustomResourceModule> module = Open(folder + "/app.rc", log);
        ASSERT_TRUE(module) << c.Name;
        TResourceSymbol* symbol = module->Symbols()->Find("IDS_NOFILE");
        ASSERT_NE(symbol, nullptr) << c.Name;
        EXPECT_EQ(symbol->Value(), QVariant(1020)) << c.Name;
        // The literal keeps the expression exactly as written in the header rather than the
        // computed 1020, which lets the header be written back as it was read.
        EXPECT_EQ(symbol->LiteralValue(), "(IDS_STATES + SEQ_S_NOFILE)") << c.Name;
        TCustomResourceIdentifier* bound = c.Bound(module.get());
        ASSERT_NE(bound, nullptr) << c.Name << ": the compiled ID is kept\n" << log.Messages().join('\n').toStdString();
        // The identifier must point at the very symbol object held in the module's symbol table,
        // not at a copy with the same name.
        EXPECT_EQ(bound->Symbol(), symbol) << c.Name;
        EXPECT_EQ(bound->ID(), "IDS_NOFILE") << c.Name;
        // Any log line naming IDS_NOFILE would be a warning about it, so none is allowed.
        EXPECT_FALSE(log.Messages().join('\n').contains("IDS_NOFILE")) << c.Name << ": no warning about the symbol\n"
                                                                       << log.Messages().join('\n').toStdString();
    }
}

TEST_F(RCScriptSymbols, ASymbolReadOtherwiseThanTheCompilerReadsItBindsNothing)
{
    // The compiler gives (1 + 2) & 6 = 2, the evaluator's own precedence 3; both read (~0 & 0x7F) as 127.
    const QString folder =
        Folder("differs", {{"res.h", "#define IDR_MIXED (1 + 2 & 6)\r\n#define IDC_TILDE (~0 & 0x7F)\r\n"},
                           {"app.rc", "#include \"res.h\"\r\n"
                                      "IDR_MIXED RCDATA { 1 }\r\n"
                                      "1 DIALOGEX 0, 0, 100, 50\r\nBEGIN\r\n  LTEXT \"x\", IDC_TILDE, 1, 1, 20, 8\r\nEND\r\n"}});
    TLogCapture log;
    std::unique_ptr<TCustomResourceModule> module = Open(folder + "/app.rc", log);
    ASSERT_TRUE(module);
    const QString messages = log.Messages().join('\n');

    // The resource is looked up at 2, the compiler's value.
    TCustomResourceItem* data = module->Find(Ord(RT_RCDATA), Ord(2));
    ASSERT_NE(data, nullptr) << "the compiled name stays\n" << messages.toStdString();
    // The evaluator gives IDR_MIXED the value 3, which differs from the name 2, so the name stays
    // a plain number with no symbol.
    EXPECT_EQ(data->LocalID()->Symbol(), nullptr);
    // The evaluator's 3 must never become the resource's name.
    EXPECT_EQ(module->Find(Ord(RT_RCDATA), Ord(3)), nullptr);

    auto* dialog = qobject_cast<TDialogResourceItem*>(module->Find(Ord(RT_DIALOG), Ord(1)));
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->Items()->Count(), 1);
    // Both readings agree on 127, so the control keeps the value and is bound to IDC_TILDE.
    EXPECT_EQ(dialog->Items()->Items(0)->ID()->OrdinalValue(), 127);
    ASSERT_NE(dialog->Items()->Items(0)->ID()->Symbol(), nullptr);
    EXPECT_EQ(dialog->Items()->Items(0)->ID()->Symbol()->Symbol(), "IDC_TILDE");

    // The warning must give the symbol, the resource and the evaluator's value exactly in this
    // wording.
    EXPECT_TRUE(log.Messages().contains("Symbol IDR_MIXED is not bound to RCDATA 2: its value 3 is not that name"))
        << messages.toStdString();
    // A symbol that binds must produce no message at all.
    EXPECT_FALSE(messages.contains("IDC_TILDE")) << messages.toStdString();
}

// A header lying beside the script, named in angle brackets, opens with the script and binds its symbols;
// saved and opened again, the script still finds it and the header is not touched.
TEST_F(RCScriptSymbols, AHeaderBesideTheScriptInAngleBracketsOpens)
{
    const QByteArray header = "#define IDR_PROP 5\r\n";
    const QString folder = Folder("angled", {{"vidprop.h", header}, {"app.rc", "#include <vidprop.h>\r\nIDR_PROP RCDATA { 1 }\r\n"}});
    // The second pass opens the script that the first pass saved, so the angle-bracket include
    // must also survive saving.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        TLogCapture log;
        std::unique_ptr<TCustomResourceModule> module = Open(folder + "/app.rc", log);
        ASSERT_TRUE(module);
        TCustomResourceItem* data = module->Find(Ord(RT_RCDATA), Ord(5));
        ASSERT_NE(data, nullptr) << log.Messages().join('\n').toStdString();
        ASSERT_NE(data->LocalID()->Symbol(), nullptr) << log.Messages().join('\n').toStdString();
        EXPECT_EQ(data->LocalID()->Symbol()->Symbol(), "IDR_PROP");
        // The save overwrites the script in place, beside the header it names.
        module->SaveToFile(folder + "/app.rc");
        QFile saved(folder + "/vidprop.h");
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // The header must still hold exactly the bytes written at the start.
        EXPECT_EQ(saved.readAll(), header);
    }
}

// Three open-and-save cycles run in a row. Each one opens the previous cycle's output and saves
// into a new empty folder, then collects the script and the header found under inc.
TEST_F(RCScriptSymbols, ScriptsAndHeadersStayAsTheyWereOverSaveCycles)
{
    const QByteArray header = "#define IDR_DATA 101\r\n"
                              "#define IDS_NOFILE (IDS_STATES + SEQ_S_NOFILE)\r\n"
                              "#define IDS_STATES 1020\r\n"
                              "#define SEQ_S_NOFILE 0\r\n"
                              "#define APP_VERSION \"1.2\"\r\n"
                              "#define APP_FOLDER \"C:\\\\Program Files\\\\App\"\r\n"
                              "#define APP_FLAGS 0x10L\r\n";
    // The header sits in a folder, named with a backslash as scripts written on Windows name it.
    const QByteArray script = "#include \"inc\\res.h\"\r\n"
                              "IDR_DATA RCDATA { 1 }\r\n"
                              "STRINGTABLE\r\nBEGIN\r\n  IDS_NOFILE \"no file\"\r\nEND\r\n";
    QString source = Folder("cycle0", {{"app.rc", script}});
    // The header goes in the inc subfolder, which Folder creates beneath cycle0.
    WriteFile(Folder("cycle0/inc") + "/res.h", header);
    std::vector<std::pair<QByteArray, QByteArray>> saved; // script and header of each cycle
    for (int cycle = 1; cycle <= 3; ++cycle) {
        TLogCapture log;
        std::unique_ptr<TCustomResourceModule> module = Open(source + "/app.rc", log);
        ASSERT_TRUE(module) << cycle;
        // The target starts empty, so any res.h read from it afterwards was written by SaveToFile.
        const QString target = Folder(QStringLiteral("cycle%1").arg(cycle));
        module->SaveToFile(target + "/app.rc");
        // The header is expected at the same relative path inc/res.h that the script's backslash
        // include names.
        saved.emplace_back(ReadFile(target + "/app.rc"), ReadFile(target + "/inc/res.h"));
        // The next cycle reads only what this cycle saved, never the original files.
        source = target;
    }
    // Cycle 1 must write back the original script byte for byte, line endings included.
    EXPECT_EQ(saved.front().first.toStdString(), script.toStdString()) << "the script is kept as it was read";
    // The header, found through its backslash, goes with the script as it was read: byte for byte.
    const QByteArray& first = saved.front().second;
    EXPECT_EQ(first.toStdString(), header.toStdString()) << "the header is kept as it was read";
    // Every later cycle must match cycle 1 exactly; saved[0] is cycle 1, so entry i belongs to
    // cycle i + 1.
    for (size_t i = 1; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i].first, saved.front().first) << "script of cycle " << i + 1;
        EXPECT_EQ(saved[i].second, saved.front().second) << "header of cycle " << i + 1;
    }
}
