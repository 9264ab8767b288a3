// The version token writer on one VERSIONINFO: a script is read, the item edited as the version editor
// does, and the edits the writer records are applied to the script's text: only the tokens of changed
// values are rewritten, spelled as the script spells them; where that cannot be done, it declines.
#include "kinds/ScriptUnits.h"
#include "kinds/rcwriter/RcScriptSource.h"
#include "kinds/rcwriter/RcTokenEdits.h"
#include "kinds/rcwriter/RcVersionTokenWriter.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "platform/UpdateGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

namespace version_token_writer_test {

using TEdit = std::function<void(TVersionResourceItem*)>;

// The strings rewritten by Change (key, value), as the version editor fills the list again.
TEdit Strings(std::function<void(std::vector<std::pair<QString, QString>>&)> Change)
{
    return [=](TVersionResourceItem* Version) {
        TUpdateGuard batch(Version);
        TVersionInfoStringList* strings = Version->Strings();
        const uint32_t translation = strings->Items(0)->Translation();
        std::vector<std::pair<QString, QString>> entries;
        for (int i = 0; i < strings->Count(); ++i) entries.emplace_back(strings->Items(i)->Key(), strings->Items(i)->Value());
        Change(entries);
        strings->Clear();
        for (const auto& [key, value] : entries) strings->Add(key, value, translation);
    };
}

TEdit String(const char* Key, const char* Value)
{
    return Strings([=](std::vector<std::pair<QString, QString>>& Entries) {
        for (auto& entry : Entries)
            if (entry.first == QLatin1String(Key)) entry.second = QString::fromLatin1(Value);
    });
}

// Strings of another translation added after the others, as the version editor adds a row to a new tab.
TEdit AddTable(uint16_t Language, uint16_t Charset, const char* Key, const char* Value)
{
    return [=](TVersionResourceItem* Version) {
        Version->Strings()->Add(QString::fromLatin1(Key), QString::fromLatin1(Value), Language, Charset);
    };
}

// Every string of a translation gone, the others kept in their order.
TEdit RemoveTable(const char* Key)
{
    return [=](TVersionResourceItem* Version) {
        TUpdateGuard batch(Version);
        TVersionInfoStringList* strings = Version->Strings();
        std::vector<std::tuple<QString, QString, uint32_t>> kept;
        for (int i = 0; i < strings->Count(); ++i)
            if (Version->TableKey(strings->Items(i)->Translation()).compare(QLatin1String(Key), Qt::CaseInsensitive) != 0)
                kept.emplace_back(strings->Items(i)->Key(), strings->Items(i)->Value(), strings->Items(i)->Translation());
        strings->Clear();
        for (const auto& [key, value, table] : kept) strings->Add(key, value, table);
    };
}

struct TCase {
    const char* Name;
    const char* Script; // app.rc; a line "---ver.h" starts the text of a header it includes
    TEdit Edit;
    const char* Expected; // the script (and its header) after the edits; null: the writer declines
};

const char* const Fixed = "1 VERSIONINFO\r\nFILEVERSION 1,0,0x0A,1\r\nPRODUCTVERSION 1,0,0,1\r\n";
const char* const Tables = "BEGIN\r\n  BLOCK \"StringFileInfo\"\r\n  BEGIN\r\n    BLOCK \"040904b0\"\r\n    BEGIN\r\n"
                           "      VALUE \"CompanyName\", \"Demo\\0\"\r\n      VALUE \"ProductName\", \"Demo \" \"App\\0\"\r\n"
                           "    END\r\n  END\r\n  BLOCK \"VarFileInfo\"\r\n  BEGIN\r\n    VALUE \"Translation\", 0x409, 1200\r\n  END\r\nEND\r\n";

QString Plain() { return QString::fromLatin1(Fixed) + QString::fromLatin1(Tables); }
QString With(const QString& From, const QString& To)
{
    QString text = Plain();
    EXPECT_EQ(text.count(From), 1) << From.toStdString();
    return text.replace(From, To);
}

std::vector<TCase> Cases()
{
    static const QByteArray plain = Plain().toLatin1();
    static const QByteArray company = With(QStringLiteral("\"Demo\\0\""), QStringLiteral("\"Acme \"\"Tools\"\"\\0\"")).toLatin1();
    static const QByteArray product = With(QStringLiteral("\"App\\0\""), QStringLiteral("\"Suite\\0\"")).toLatin1();
    static const QByteArray fileVersion = With(QStringLiteral("0x0A"), QStringLiteral("0x0B")).toLatin1();
    static const QByteArray added = With(QStringLiteral("\"Demo\\0\"\r\n"), QStringLiteral("\"Demo\\0\"\r\n      VALUE \"Comments\", \"New\\0\"\r\n")).toLatin1();
    static const QByteArray removed = With(QStringLiteral("      VALUE \"CompanyName\", \"Demo\\0\"\r\n"), QString()).toLatin1();
    static const QByteArray translation = With(QStringLiteral("1200"), QStringLiteral("1252")).toLatin1();
    static const QByteArray macros = QByteArray("#define VER_STR \"5.5.3\"\r\n#define VER_WORDS 5,5,3,0\r\n1 VERSIONINFO\r\n"
                                                "FILEVERSION VER_WORDS\r\nPRODUCTVERSION VER_WORDS\r\n") +
                                     QByteArray(Tables).replace("\"Demo\\0\"", "VER_STR \"\\0\"");
    static const QByteArray macrosEdited = QByteArray(macros).replace("5.5.3", "5.6");
    static const QByteArray bumped = QByteArray(macros).replace("5,5,3,0", "5,5,4,0");
    static const QByteArray driver = "#include <windows.h>\r\n#include <ntverp.h>\r\n#define VER_FILETYPE VFT_DRV\r\n#define VER_FILESUBTYPE VFT2_DRV_SYSTEM\r\n"
                                     "#define VER_FILEDESCRIPTION_STR \"Demo\"\r\n#define VER_INTERNALNAME_STR \"demo.sys\"\r\n#define VER_ORIGINALFILENAME_STR \"demo.sys\"\r\n#define VER_FILEVERSION 2,1,0,7\r\n#define VER_FILEVERSION_STR \"2.1.0.7\\0\"\r\n#include \"common.ver\"\r\n";
    static const QByteArray driverBumped = QByteArray(driver).replace("2,1,0,7", "2,1,0,8");
    static const QByteArray fileOnly = QByteArray(macros).replace("FILEVERSION VER_WORDS", "FILEVERSION 5,5,4,0");
    static const QByteArray header = QByteArray("#include \"ver.h\"\r\n") + QByteArray(macros).replace("#define", "//");
    static const QByteArray headerCase = header + "---ver.h\r\n#define VER_STR \"5.5.3\"\r\n#define VER_WORDS 5,5,3,0\r\n";
    static const QByteArray headerEdited = QByteArray(headerCase).replace("#define VER_STR \"5.5.3\"", "#define VER_STR \"5.6\"");
    static const QByteArray flags = QByteArray(Fixed) + "FILEFLAGSMASK 0x3fL\r\n#ifdef _DEBUG\r\nFILEFLAGS 0x1L\r\n#else\r\nFILEFLAGS 0x0L\r\n#endif\r\n" + Tables;
    static const QByteArray plainFlags = QByteArray(Fixed) + "FILEFLAGSMASK 0x3fL\r\nFILEFLAGS 0x0L\r\n" + Tables;
    static const QByteArray flagsEdited = QByteArray(plainFlags).replace("FILEFLAGS 0x0L", "FILEFLAGS 0x2L");
    static const QByteArray flagsBoth = QByteArray(flags).replace("FILEFLAGS 0x1L", "FILEFLAGS 0x3L").replace("FILEFLAGS 0x0L", "FILEFLAGS 0x2L");
    // A branch that says more than its flags, and a block of three branches.
    static const QByteArray flagsAndOS = QByteArray(flags).replace("FILEFLAGS 0x1L\r\n", "FILEFLAGS 0x1L\r\nFILEOS 0x4L\r\n");
    static const QByteArray flagsThree = QByteArray(flags).replace("#else\r\n", "#elif defined(BETA)\r\nFILEFLAGS 0x20L\r\n#else\r\n");
    static const QByteArray flagsThreeBoth = QByteArray(flagsBoth).replace("#else\r\n", "#elif defined(BETA)\r\nFILEFLAGS 0x22L\r\n#else\r\n");
    static const QByteArray shortVersion = QByteArray(plain).replace("1,0,0x0A,1", "1, 2");
    static const QByteArray longer = QByteArray(plain).replace("1,0,0x0A,1", "1, 2, 3, 0");
    static const QByteArray swapped = With(QStringLiteral("      VALUE \"CompanyName\", \"Demo\\0\"\r\n      VALUE \"ProductName\", \"Demo \" \"App\\0\"\r\n"),
                                           QStringLiteral("      VALUE \"ProductName\", \"Demo \" \"App\\0\"\r\n      VALUE \"CompanyName\", \"Demo\\0\"\r\n"))
                                          .toLatin1();
    static const QByteArray twoTranslations = QByteArray(plain).replace("0x409, 1200", "0x409, 1200, 0x407, 1200");
    static const QByteArray german = QByteArray(plain).replace("    END\r\n  END\r\n  BLOCK \"VarFileInfo\"",
                                                               "    END\r\n    BLOCK \"040704B0\"\r\n    BEGIN\r\n"
                                                               "      VALUE \"CompanyName\", \"Firma\\0\"\r\n    END\r\n  END\r\n  BLOCK \"VarFileInfo\"");
    static const QByteArray germanOnly = QByteArray(plain).replace("0x409", "0x407");
    static const QByteArray germanBoth = QByteArray(german).replace("0x409, 1200", "0x409, 1200, 0x407, 1200");
    static const QByteArray noVarFileInfo = With(QStringLiteral("  BLOCK \"VarFileInfo\"\r\n  BEGIN\r\n    VALUE \"Translation\", 0x409, 1200\r\n  END\r\n"),
                                                 QString()).toLatin1();
    static const QByteArray varFileInfoAdded = QByteArray(plain).replace("0x409, 1200", "0x0409, 1200, 0x0409, 1252");
    // The wizard's form of one block: BEGIN on the BLOCK line.
    static const QByteArray sameLine = QByteArray(noVarFileInfo).replace("\"StringFileInfo\"\r\n  BEGIN", "\"StringFileInfo\" BEGIN");
    static const QByteArray sameLineAdded =
        QByteArray(sameLine).replace("    END\r\n  END\r\nEND", "    END\r\n  END\r\n  BLOCK \"VarFileInfo\" BEGIN\r\n    VALUE \"Translation\", 0x0409, 1200, 0x0407, 1200\r\n  END\r\nEND");
    // A version of an #if branch: the branch the compile took.
    static const QByteArray branchVersion = QByteArray(plain).replace("FILEVERSION 1,0,0x0A,1\r\n", "#ifdef BETA\r\nFILEVERSION 2,0,0,0\r\n#else\r\nFILEVERSION 1,0,0x0A,1\r\n#endif\r\n");
    static const QByteArray branchVersionEdited = QByteArray(branchVersion).replace("1,0,0x0A,1", "1,0,0x0B,1");
    static const QByteArray moved = QByteArray(Fixed) +
                                    "BEGIN\r\n  BLOCK \"StringFileInfo\"\r\n  BEGIN\r\n    BLOCK \"040704B0\"\r\n    BEGIN\r\n"
                                    "      VALUE \"CompanyName\", \"Firma\\0\"\r\n    END\r\n    BLOCK \"040904b0\"\r\n    BEGIN\r\n"
                                    "      VALUE \"CompanyName\", \"Demo\\0\"\r\n      VALUE \"ProductName\", \"Demo App\\0\"\r\n    END\r\n  END\r\n"
                                    "  BLOCK \"VarFileInfo\"\r\n  BEGIN\r\n    VALUE \"Translation\", 0x409, 1200, 0x407, 1200\r\n  END\r\nEND\r\n";
    static const QByteArray retranslated = QByteArray(plain).replace("040904b0", "040704B0");
    static const QByteArray flagsAndOSEdited = QByteArray(flagsAndOS).replace("FILEFLAGS 0x0L", "FILEFLAGS 0x2L");
    return {
        // A literal's `\0` stays; characters that need it are escaped.
        {"StringKeepsNul", plain.constData(), String("CompanyName", "Acme \"Tools\""), company.constData()},
        // Of "Demo " "App\0", only the piece that changed.
        {"StringPieceThatChanged", plain.constData(), String("ProductName", "Demo Suite"), product.constData()},
        {"NumberKeepsBase", plain.constData(), [](TVersionResourceItem* V) { V->SetFileVersion(0x00010000000B0001); }, fileVersion.constData()},
        // A part the script left out is added in its separator.
        {"VersionPartsAdded", shortVersion.constData(), [](TVersionResourceItem* V) { V->SetFileVersion(0x0001000200030000); }, longer.constData()},
        {"ValueAdded", plain.constData(),
         Strings([](auto& Entries) { Entries.insert(Entries.begin() + 1, {QStringLiteral("Comments"), QStringLiteral("New")}); }), added.constData()},
        {"ValueRemoved", plain.constData(), Strings([](auto& Entries) { Entries.erase(Entries.begin()); }), removed.constData()},
        {"TranslationNumber", plain.constData(),
         [](TVersionResourceItem* V) {
             V->Translations()->Clear();
             V->Translations()->Add(0x409, 1252);
         },
         translation.constData()},
        // A macro of the script's own: its #define.
        {"StringAtDefinition", macros.constData(), String("CompanyName", "5.6"), macrosEdited.constData()},
        {"VersionAtDefinition", macros.constData(),
         [](TVersionResourceItem* V) {
             V->SetFileVersion(0x0005000500040000);
             V->SetProductVersion(0x0005000500040000);
         },
         bumped.constData()},
        // One #define gives both versions: the one changed alone is written where it uses the macro.
        {"SharedDefinitionWritesTheUse", macros.constData(), [](TVersionResourceItem* V) { V->SetFileVersion(0x0005000500040000); },
         fileOnly.constData()},
        // The driver form: common.ver makes the statement from the script's own #define.
        {"DriverVersionAtDefinition", driver.constData(), [](TVersionResourceItem* V) { V->SetFileVersion(0x0002000100000008); },
         driverBumped.constData()},
        // A header's #define of the project is changed where it stands, as the script's is.
        {"HeaderMacroAtItsDefinition", headerCase.constData(), String("CompanyName", "5.6"), headerEdited.constData()},
        // The flags of #if branches (the wizard's #ifdef _DEBUG): the bits set or cleared change in every
        // branch, each keeps its own; a branch that says more than FILEFLAGS declines.
        {"Flags", plainFlags.constData(), [](TVersionResourceItem* V) { V->SetFileFlags(TVersionInfoFileFlags{ffPreRelease}); },
         flagsEdited.constData()},
        {"ConditionalFlagsInEveryBranch", flags.constData(), [](TVersionResourceItem* V) { V->SetFileFlags(TVersionInfoFileFlags{ffPreRelease}); },
         flagsBoth.constData()},
        {"ConditionalFlagsOfThreeBranches", flagsThree.constData(),
         [](TVersionResourceItem* V) { V->SetFileFlags(TVersionInfoFileFlags{ffPreRelease}); }, flagsThreeBoth.constData()},
        // A branch that says more than its flags, a version of a branch: the branch the compile took alone.
        {"ConditionalFlagsBesideOtherValuesInTheBranchTaken", flagsAndOS.constData(),
         [](TVersionResourceItem* V) { V->SetFileFlags(TVersionInfoFileFlags{ffPreRelease}); }, flagsAndOSEdited.constData()},
        {"ConditionalVersionInTheBranchTaken", branchVersion.constData(), [](TVersionResourceItem* V) { V->SetFileVersion(0x00010000000B0001); },
         branchVersionEdited.constData()},
        // A translation added or removed: its pair of numbers, spelled and separated as the first pair.
        {"TranslationAdded", plain.constData(), [](TVersionResourceItem* V) { V->Translations()->Add(0x407, 1200); },
         twoTranslations.constData()},
        {"TranslationRemoved", twoTranslations.constData(), [](TVersionResourceItem* V) { V->Translations()->Delete(1); }, plain.constData()},
        {"FirstTranslationRemoved", twoTranslations.constData(), [](TVersionResourceItem* V) { V->Translations()->Delete(0); },
         germanOnly.constData()},
        // A table of another translation: a BLOCK after the table read, its lines spelled like that one's.
        {"TableAdded", plain.constData(), AddTable(0x407, 0x4B0, "CompanyName", "Firma"), german.constData()},
        {"TableAndTranslationAdded", plain.constData(),
         [](TVersionResourceItem* V) {
             AddTable(0x407, 0x4B0, "CompanyName", "Firma")(V);
             V->Translations()->Add(0x407, 1200);
         },
         germanBoth.constData()},
        // A table given another translation: its key alone, as the item names it (the translations follow the
        // item's list).
        {"TableRetranslated", plain.constData(),
         [](TVersionResourceItem* V) {
             RemoveTable("040904b0")(V);
             AddTable(0x407, 0x4B0, "CompanyName", "Demo")(V);
             V->Strings()->Add(QStringLiteral("ProductName"), QStringLiteral("Demo App"), 0x407, 0x4B0);
         },
         retranslated.constData()},
        // Tables in another order: the one moved before one it followed loses its lines, and gets lines
        // spelled like its new neighbour's after that one.
        {"TableMoved", germanBoth.constData(),
         [](TVersionResourceItem* V) {
             TUpdateGuard batch(V);
             TVersionInfoStringList* strings = V->Strings();
             std::vector<std::tuple<QString, QString, uint32_t>> german, english;
             for (int i = 0; i < strings->Count(); ++i)
                 (uint16_t(strings->Items(i)->Translation()) == 0x407 ? german : english)
                     .emplace_back(strings->Items(i)->Key(), strings->Items(i)->Value(), strings->Items(i)->Translation());
             strings->Clear();
             for (const auto& list : {german, english})
                 for (const auto& [key, value, table] : list) strings->Add(key, value, table);
         },
         moved.constData()},
        {"TableRemoved", germanBoth.constData(), RemoveTable("040704b0"), twoTranslations.constData()},
        {"TableAndTranslationRemoved", germanBoth.constData(),
         [](TVersionResourceItem* V) {
             RemoveTable("040704b0")(V);
             V->Translations()->Delete(1);
         },
         plain.constData()},
        // The only translation gone: the VarFileInfo block goes with its value; one added where the script has
        // none (whose strings' translation the item lists): a block after StringFileInfo spelled as that one is
        // (BEGIN where it has it), its value as the tables' values.
        {"LastTranslationRemoved", plain.constData(), [](TVersionResourceItem* V) { V->Translations()->Clear(); }, noVarFileInfo.constData()},
        {"FirstTranslationAdded", noVarFileInfo.constData(), [](TVersionResourceItem* V) { V->Translations()->Add(0x409, 1252); },
         varFileInfoAdded.constData()},
        {"FirstTranslationAddedBlockLine", sameLine.constData(), [](TVersionResourceItem* V) { V->Translations()->Add(0x407, 1200); },
         sameLineAdded.constData()},
        // A value moved: its line goes, and one spelled like its new neighbour's comes after that.
        {"ValueMoved", plain.constData(), Strings([](auto& Entries) { std::swap(Entries[0], Entries[1]); }), swapped.constData()},
    };
}

void PrintTo(const TCase& Case, std::ostream* Out) { *Out << Case.Name; }

class VersionTokenWriter : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override { InitializeScriptUnits(); }
    void TearDown() override { FinalizeScriptUnits(); }
};

TEST_P(VersionTokenWriter, WritesOnlyTheChangedTokens)
{
    const TCase& c = GetParam();
    QTemporaryDir dir;
    QByteArray script = c.Script;
    // A header beside the script: its name and text after "---".
    QString headerPath;
    QByteArray headerLine, headerText;
    if (const qsizetype split = script.indexOf("---"); split >= 0) {
        const qsizetype lineEnd = script.indexOf("\r\n", split);
        headerPath = QDir::cleanPath(dir.filePath(QString::fromLatin1(script.mid(split + 3, lineEnd - split - 3))));
        headerLine = script.mid(split, lineEnd + 2 - split);
        headerText = script.mid(lineEnd + 2);
        QFile header(headerPath);
        ASSERT_TRUE(header.open(QIODevice::WriteOnly));
        header.write(headerText);
        script.truncate(split);
    }
    const QString path = dir.filePath(QStringLiteral("app.rc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();

    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(path);
    ASSERT_TRUE(module);
    auto* version = qobject_cast<TVersionResourceItem*>(module->Find(TResourceIdent::FromOrdinal(RT_VERSION), TResourceIdent::FromOrdinal(1)));
    ASSERT_TRUE(version);
    auto* source = dynamic_cast<TRCScriptSource*>(module->ReadSource());
    ASSERT_TRUE(source);
    const auto statement = std::find_if(source->Statements.begin(), source->Statements.end(), [&](const TRCSourceStatement& S) {
        return S.Made.size() == 1 && S.Made.front() == version;
    });
    ASSERT_NE(statement, source->Statements.end());
    c.Edit(version);

    TRCStatementText text(*source, *statement, module.get());
    const bool written = WriteVersionTokens(version, text);
    if (!c.Expected) {
        EXPECT_FALSE(written);
        return;
    }
    ASSERT_TRUE(written);
    // The edits, applied from the last: the script's text as the saved script holds it, and the header's.
    QString result = QString::fromLatin1(script), header = QString::fromLatin1(headerText);
    std::vector<TRCTextEdit> edits = text.Edits();
    for (const TRCTextEdit& edit : edits) EXPECT_TRUE(edit.File == QDir::cleanPath(path) || edit.File == headerPath) << edit.File.toStdString();
    std::sort(edits.begin(), edits.end(), [](const TRCTextEdit& A, const TRCTextEdit& B) { return A.Offset > B.Offset; });
    for (const TRCTextEdit& edit : edits) (edit.File == headerPath ? header : result).replace(edit.Offset, edit.Length, edit.Text);
    if (!headerPath.isEmpty()) result += QString::fromLatin1(headerLine) + header;
    EXPECT_EQ(result.toStdString(), std::string(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(Edits, VersionTokenWriter, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

} // namespace version_token_writer_test
