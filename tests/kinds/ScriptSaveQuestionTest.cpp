// The question before a script save names the resources whose statements are written whole in the
// program's form (their #if lines, comments, macros and spelling go), and only those: an edit written by
// its tokens asks nothing.
#include "kinds/ScriptUnits.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "platform/UpdateGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace script_save_question_test {

// The older wizard's version resource, `\0` in its values; no comment or directive inside, so a question
// comes of the whole statement's respelling alone.
const char* const Script = R"(#include <windows.h>
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
VS_VERSION_INFO VERSIONINFO
 FILEVERSION 1,0,0,1
 PRODUCTVERSION 1,0,0,1
 FILEFLAGSMASK 0x3fL
 FILEFLAGS 0x0L
 FILEOS 0x4L
 FILETYPE 0x1L
 FILESUBTYPE 0x0L
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904B0"
        BEGIN
            VALUE "CompanyName", "Demo\0"
            VALUE "FileDescription", "Demo Application\0"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200
    END
END
)";

struct TCase {
    const char* Name;
    std::function<void(TVersionResourceItem*)> Edit;
    bool Asks;
};

class ScriptSaveQuestion : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override { InitializeScriptUnits(); }
    void TearDown() override { FinalizeScriptUnits(); }
};

void PrintTo(const TCase& Case, std::ostream* Out) { *Out << Case.Name; }

TEST_P(ScriptSaveQuestion, NamesOnlyStatementsWrittenWhole)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("app.rc"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Script);
    }
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(script);
    ASSERT_TRUE(module);
    auto* version = qobject_cast<TVersionResourceItem*>(
        module->Find(TResourceIdent::FromOrdinal(RT_VERSION), TResourceIdent::FromOrdinal(1)));
    ASSERT_TRUE(version);
    EXPECT_TRUE(TResourceModuleWriterRC::KeptScriptLosses(module.get()).isEmpty());
    GetParam().Edit(version);
    const QStringList losses = TResourceModuleWriterRC::KeptScriptLosses(module.get());
    EXPECT_EQ(!losses.isEmpty(), GetParam().Asks) << losses.join(QStringLiteral(", ")).toStdString();
    if (GetParam().Asks) EXPECT_TRUE(losses.join(QLatin1Char(' ')).contains(QLatin1String("VS_VERSION_INFO"))) << losses.join(QLatin1Char(' ')).toStdString();

    // The save that follows the question writes what a save without one writes; a question asked before a
    // further edit does not stand for the save after it.
    const auto saved = [&](bool AskFirst, bool AskBeforeEdit) {
        {
            QFile file(script);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(Script);
        }
        std::unique_ptr<TCustomResourceModule> opened = TCustomResourceModule::LoadFromFile(script);
        EXPECT_TRUE(opened);
        if (!opened) return QByteArray();
        auto* item = qobject_cast<TVersionResourceItem*>(opened->Find(TResourceIdent::FromOrdinal(RT_VERSION), TResourceIdent::FromOrdinal(1)));
        if (AskBeforeEdit) TResourceModuleWriterRC::KeptScriptLosses(opened.get());
        GetParam().Edit(item);
        if (AskFirst) TResourceModuleWriterRC::KeptScriptLosses(opened.get());
        opened->SaveToFile(script);
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const QByteArray unasked = saved(false, false);
    EXPECT_NE(unasked, QByteArray(Script));
    EXPECT_EQ(saved(true, false).toStdString(), unasked.toStdString());
    EXPECT_EQ(saved(false, true).toStdString(), unasked.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ScriptSaveQuestion,
    ::testing::Values(
        // A string of the table: one token changes.
        TCase{"StringWrittenByItsToken",
              [](TVersionResourceItem* Version) {
                  TUpdateGuard batch(Version);
                  TVersionInfoStringList* strings = Version->Strings();
                  std::vector<std::tuple<QString, QString, uint32_t>> entries;
                  for (int i = 0; i < strings->Count(); ++i)
                      entries.emplace_back(strings->Items(i)->Key(),
                                           strings->Items(i)->Key() == QLatin1String("CompanyName") ? QStringLiteral("Acme") : strings->Items(i)->Value(),
                                           strings->Items(i)->Translation());
                  strings->Clear();
                  for (const auto& [key, value, translation] : entries) strings->Add(key, value, translation);
              },
              false},
        // A translation added: its pair joins the Translation value's tokens.
        TCase{"TranslationAddedWrittenByTokens", [](TVersionResourceItem* Version) { Version->Translations()->Add(0x407, 1200); }, false},
        // The only translation removed: the VarFileInfo block's lines go.
        TCase{"LastTranslationRemovedWrittenByTokens", [](TVersionResourceItem* Version) { Version->Translations()->Clear(); }, false},
        // The only table given another translation: its BLOCK's key.
        TCase{"OnlyTableRetranslatedWrittenByTokens",
              [](TVersionResourceItem* Version) {
                  TUpdateGuard batch(Version);
                  TVersionInfoStringList* strings = Version->Strings();
                  std::vector<std::pair<QString, QString>> entries;
                  for (int i = 0; i < strings->Count(); ++i) entries.emplace_back(strings->Items(i)->Key(), strings->Items(i)->Value());
                  strings->Clear();
                  for (const auto& [key, value] : entries) strings->Add(key, value, 0x407, 1200);
              },
              false}),
    [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

} // namespace script_save_question_test
