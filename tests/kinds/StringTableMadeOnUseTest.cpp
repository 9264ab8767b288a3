// String tables read from a script make their strings when first looked into. The symbols the script names
// their IDs by wait with them; whatever reads or changes a symbol's references makes the strings first, so
// every use comes out as it would with the strings made when read.
#include "kinds/rcwriter/RcScriptSource.h"
#include "kinds/ScriptUnits.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResources.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace string_table_made_on_use_test {

const char* const Header = "#define IDS_HELLO 2001\n#define IDS_BYE 2002\n#define IDS_EMPTY 2003\n#define IDS_AGAIN (IDS_HELLO + 100)\n";

// An empty entry named by a symbol is a string all the same; 2010 is named by no symbol.
const char* const Script = R"(#include "resource.h"
LANGUAGE 9, 1

STRINGTABLE
BEGIN
    IDS_HELLO   "Hello"
    IDS_BYE     "Bye"
    IDS_EMPTY   ""
    2010        "Plain"
    IDS_AGAIN   "Again"
END
)";

QByteArray BytesOf(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
}

TCustomStringResourceItem* TableOf(TCustomResourceModule* Module)
{
    for (TCustomResourceItem* item : *Module->Items())
        if (auto* table = qobject_cast<TCustomStringResourceItem*>(item); table && !item->Parent()) return table;
    return nullptr;
}

// What a person sees of the table and of the symbols its strings name.
struct TStringState {
    uint32_t ID;
    QString Value;
    QString Identifier;
    bool operator==(const TStringState&) const = default;
};

void PrintTo(const TStringState& State, std::ostream* Out)
{
    *Out << State.ID << " " << State.Identifier.toStdString() << " \"" << State.Value.toStdString() << "\"";
}

struct TModuleState {
    std::vector<TStringState> Strings;
    bool Modified = false;
    int HelloUses = -1;
    bool operator==(const TModuleState&) const = default;
};

void PrintTo(const TModuleState& State, std::ostream* Out)
{
    for (const TStringState& string : State.Strings) PrintTo(string, Out), *Out << "; ";
    *Out << " modified " << State.Modified << ", IDS_HELLO uses " << State.HelloUses;
}

struct TCase {
    const char* Name;
    std::function<void(TResourceSymbols*)> Use;
};

void PrintTo(const TCase& Case, std::ostream* Out) { *Out << Case.Name; }

class StringScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeScriptUnits();
        WriteFile(Dir.filePath(QStringLiteral("resource.h")), Header);
        WriteFile(ScriptPath(), Script);
    }
    void TearDown() override { FinalizeScriptUnits(); }

    QString ScriptPath() const { return Dir.filePath(QStringLiteral("app.rc")); }

    QTemporaryDir Dir;
};

class StringTableMadeOnUse : public StringScript, public ::testing::WithParamInterface<TCase> {
protected:
    // The module after Use, the strings made before it (Early) or left waiting.
    TModuleState StateAfterUse(bool Early)
    {
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(ScriptPath());
        EXPECT_TRUE(module);
        if (!module) return {};
        TCustomStringResourceItem* table = TableOf(module.get());
        EXPECT_TRUE(table);
        if (!table) return {};
        if (Early) table->Strings();
        GetParam().Use(module->Symbols());
        TModuleState state;
        for (int i = 0; i < table->Strings()->Count(); ++i) {
            const TResourceStringsString* string = table->Strings()->Items(i);
            state.Strings.push_back({string->IDValue(), string->Value(), string->ID()->Identifier()});
        }
        std::sort(state.Strings.begin(), state.Strings.end(), [](const TStringState& A, const TStringState& B) { return A.ID < B.ID; });
        state.Modified = table->Modified();
        for (const char* name : {"IDS_HELLO", "IDS_GREETING"})
            if (TResourceSymbol* hello = module->Symbols()->Find(QString::fromLatin1(name))) state.HelloUses = hello->References()->Count();
        return state;
    }
};

TEST_P(StringTableMadeOnUse, SymbolUseFindsTheWaitingBindings)
{
    const TModuleState early = StateAfterUse(true);
    const TModuleState late = StateAfterUse(false);
    EXPECT_EQ(late, early);
    // As the script names them, not merely alike: the empty entry its symbol names is a string.
    ASSERT_EQ(late.Strings.size(), 5u);
    const auto has = [&late](const TStringState& String) {
        return std::find(late.Strings.begin(), late.Strings.end(), String) != late.Strings.end();
    };
    EXPECT_TRUE(has({2003, QString(), QStringLiteral("IDS_EMPTY")}));
    EXPECT_TRUE(has({2010, QStringLiteral("Plain"), QString()}));
}

INSTANTIATE_TEST_SUITE_P(
    Uses, StringTableMadeOnUse,
    ::testing::Values(
        TCase{"UsesListed",
              [](TResourceSymbols* Symbols) {
                  TResourceSymbol* hello = Symbols->Find(QStringLiteral("IDS_HELLO"));
                  ASSERT_TRUE(hello && hello->HasReferences());
                  EXPECT_EQ(hello->References()->Count(), 1);
              }},
        // IDS_AGAIN, made from it, moves too: its string follows.
        TCase{"ValueChanged",
              [](TResourceSymbols* Symbols) {
                  Symbols->Find(QStringLiteral("IDS_HELLO"))->SetLiteralValue(QStringLiteral("2005"));
                  EXPECT_EQ(Symbols->Find(QStringLiteral("IDS_AGAIN"))->Value().toInt(), 2105);
              }},
        TCase{"Renamed",
              [](TResourceSymbols* Symbols) { Symbols->Rename(Symbols->Find(QStringLiteral("IDS_HELLO")), QStringLiteral("IDS_GREETING")); }},
        TCase{"Deleted", [](TResourceSymbols* Symbols) { Symbols->Delete(Symbols->Find(QStringLiteral("IDS_BYE"))); }},
        // An ID another string of the table holds is refused, the table unchanged.
        TCase{"ValueRefused",
              [](TResourceSymbols* Symbols) {
                  EXPECT_THROW(Symbols->Find(QStringLiteral("IDS_HELLO"))->SetLiteralValue(QStringLiteral("2002")), Exception);
              }}),
    [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

// An edit of one string of a table never looked into, asked about and saved: only its line changes, and
// the strings read keep their text and names (the save compares them with what was read).
TEST_F(StringScript, EditOfAWaitingTableSavesItsLineAlone)
{
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(ScriptPath());
    ASSERT_TRUE(module);
    TResourceStringsString* bye = FindRCString(module.get(), 0x409, 2002);
    ASSERT_TRUE(bye);
    EXPECT_EQ(bye->ID()->Identifier(), QStringLiteral("IDS_BYE"));
    bye->SetValue(QStringLiteral("Goodbye"));
    EXPECT_TRUE(TResourceModuleWriterRC::KeptScriptLosses(module.get()).isEmpty());
    module->SaveToFile(ScriptPath());
    EXPECT_EQ(BytesOf(ScriptPath()), QByteArray(Script).replace("\"Bye\"", "\"Goodbye\""));
    EXPECT_EQ(BytesOf(Dir.filePath(QStringLiteral("resource.h"))), QByteArray(Header));
    // Typed back to the value read: unmarked.
    bye->SetValue(QStringLiteral("Bye"));
    module->SaveToFile(ScriptPath());
    EXPECT_EQ(BytesOf(ScriptPath()), QByteArray(Script));
}

} // namespace string_table_made_on_use_test
