// Dialogs read from a script are decoded when first needed. Their controls' symbol bindings and the
// statements they were written with wait with the bytes; whatever reads or changes a symbol's references
// binds them first, so every use comes out as it would with the dialog decoded when read.
#include "kinds/rcwriter/RcScriptSource.h"
#include "kinds/ScriptUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResources.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace dialog_decoded_on_use_test {

const char* const Header = "#define IDD_ABOUT 100\n#define IDD_OTHER 101\n#define IDC_NAME 1001\n#define IDC_OK 1002\n"
                           "#define IDC_CHECK 1003\n#define IDC_AGAIN (IDC_NAME + 100)\n#define IDS_HELLO 2001\n";

// Each control of the first dialog written by another statement (the shorthand ones give style bits of
// their own, the CONTROL line names its class); the second dialog names IDC_NAME too, twice, and a
// symbol defined from it.
const char* const Script = R"(#include "resource.h"
LANGUAGE 9, 1

IDD_ABOUT DIALOGEX 0, 0, 200, 100
STYLE 0x80C80000
CAPTION "About"
FONT 8, "MS Shell Dlg"
BEGIN
    EDITTEXT IDC_NAME, 10, 10, 100, 14, 0x0080
    DEFPUSHBUTTON "OK", IDC_OK, 10, 30, 50, 14
    CONTROL "Check", IDC_CHECK, "Button", 0x50010003, 10, 50, 100, 10
END

IDD_OTHER DIALOGEX 0, 0, 120, 40
STYLE 0x80C80000
CAPTION "Other"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Name:", IDC_NAME, 7, 7, 50, 8
    PUSHBUTTON "Again", IDC_AGAIN, 7, 20, 50, 14
    LTEXT "Name again:", IDC_NAME, 7, 40, 50, 8
END

STRINGTABLE
BEGIN
    IDS_HELLO   "Hello"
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

TDialogResourceItem* DialogOf(TCustomResourceModule* Module, uint16_t Name)
{
    return qobject_cast<TDialogResourceItem*>(Module->Find(TResourceIdent::FromOrdinal(RT_DIALOG), TResourceIdent::FromOrdinal(Name)));
}

// What a person sees of a dialog's controls and of the symbols they name.
struct TControlState {
    QString Identifier;
    uint16_t Value;
    QString Keyword;
    QString ClassName;
    bool operator==(const TControlState&) const = default;
};

void PrintTo(const TControlState& State, std::ostream* Out)
{
    *Out << State.Identifier.toStdString() << "=" << State.Value << " " << State.Keyword.toStdString() << " "
         << State.ClassName.toStdString();
}

struct TModuleState {
    std::vector<TControlState> About, Other;
    bool AboutModified, OtherModified;
    int NameUses;
    // Not compared: the dialogs decoded before the use are decoded after it.
    bool AboutWaited = false;
    bool operator==(const TModuleState& Other) const
    {
        return About == Other.About && this->Other == Other.Other && AboutModified == Other.AboutModified &&
               OtherModified == Other.OtherModified && NameUses == Other.NameUses;
    }
};

void PrintTo(const TModuleState& State, std::ostream* Out)
{
    *Out << "about:";
    for (const TControlState& control : State.About) PrintTo(control, Out), *Out << "; ";
    *Out << " other:";
    for (const TControlState& control : State.Other) PrintTo(control, Out), *Out << "; ";
    *Out << " modified " << State.AboutModified << State.OtherModified << ", IDC_NAME uses " << State.NameUses;
}

std::vector<TControlState> ControlsOf(TDialogResourceItem* Dialog)
{
    std::vector<TControlState> controls;
    for (int i = 0; i < Dialog->Items()->Count(); ++i) {
        TDialogResourceItemControl* control = Dialog->Items()->Items(i);
        controls.push_back({control->ID()->Identifier(), control->IDValue(), control->StatementKeyword(), control->StatementClassName()});
    }
    return controls;
}

struct TCase {
    const char* Name;
    std::function<void(TResourceSymbols*)> Use;
    // The first dialog is still undecoded after the use (it names no symbol the use reads).
    bool LeavesAboutWaiting;
};

void PrintTo(const TCase& Case, std::ostream* Out) { *Out << Case.Name; }

class DialogScript : public ::testing::Test {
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

class DialogDecodedOnUse : public DialogScript, public ::testing::WithParamInterface<TCase> {
protected:
    // The module after Use, the dialogs decoded before it (Early) or left as read.
    TModuleState StateAfterUse(bool Early)
    {
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(ScriptPath());
        EXPECT_TRUE(module);
        if (!module) return {};
        TDialogResourceItem* about = DialogOf(module.get(), 100);
        TDialogResourceItem* other = DialogOf(module.get(), 101);
        EXPECT_TRUE(about && other);
        if (!about || !other) return {};
        // Read, the dialogs wait: they are named by their symbols all the same.
        EXPECT_TRUE(about->DecodePending());
        EXPECT_TRUE(other->DecodePending());
        EXPECT_EQ(about->ID()->Identifier(), QStringLiteral("IDD_ABOUT"));
        if (Early) {
            about->Decode();
            other->Decode();
        }
        GetParam().Use(module->Symbols());
        const bool aboutWaited = about->DecodePending();
        // As a view shows them.
        about->Decode();
        other->Decode();
        TModuleState state{ControlsOf(about), ControlsOf(other), about->Modified(), other->Modified(), -1, aboutWaited};
        if (TResourceSymbol* name = module->Symbols()->FindIgnoringCase(QStringLiteral("IDC_NAME")))
            state.NameUses = name->References()->Count();
        else if (TResourceSymbol* renamed = module->Symbols()->Find(QStringLiteral("IDC_FULLNAME")))
            state.NameUses = renamed->References()->Count();
        return state;
    }
};

TEST_P(DialogDecodedOnUse, SymbolUseFindsTheWaitingBindings)
{
    const TModuleState early = StateAfterUse(true);
    const TModuleState late = StateAfterUse(false);
    EXPECT_EQ(late, early);
    EXPECT_EQ(late.AboutWaited, GetParam().LeavesAboutWaiting);
    // Both as a script names them, not merely alike.
    ASSERT_EQ(late.About.size(), 3u);
    EXPECT_EQ(late.About[1], (TControlState{QStringLiteral("IDC_OK"), 1002, QStringLiteral("DEFPUSHBUTTON"), QString()}));
    EXPECT_EQ(late.About[2], (TControlState{QStringLiteral("IDC_CHECK"), 1003, QString(), QStringLiteral("Button")}));
    EXPECT_EQ(late.About[0].Keyword, QStringLiteral("EDITTEXT"));
    EXPECT_EQ(late.Other[0].Keyword, QStringLiteral("LTEXT"));
    ASSERT_EQ(late.Other.size(), 3u);
    EXPECT_EQ(late.Other[1].Identifier, QStringLiteral("IDC_AGAIN"));
    // Controls of one ID are all named by its symbol.
    EXPECT_EQ(late.Other[0].Value, late.Other[2].Value);
    EXPECT_EQ(late.Other[0].Identifier, late.Other[2].Identifier);
}

INSTANTIATE_TEST_SUITE_P(
    Uses, DialogDecodedOnUse,
    ::testing::Values(
        TCase{"UsesListed",
              [](TResourceSymbols* Symbols) {
                  TResourceSymbol* name = Symbols->Find(QStringLiteral("IDC_NAME"));
                  ASSERT_TRUE(name && name->HasReferences());
                  EXPECT_EQ(name->References()->Count(), 3);
              },
              false},
        // IDC_AGAIN, made from it, changes too: the control naming it follows.
        TCase{"ValueChanged",
              [](TResourceSymbols* Symbols) {
                  Symbols->Find(QStringLiteral("IDC_NAME"))->SetLiteralValue(QStringLiteral("1010"));
                  EXPECT_EQ(Symbols->Find(QStringLiteral("IDC_AGAIN"))->Value().toInt(), 1110);
              },
              false},
        TCase{"Renamed",
              [](TResourceSymbols* Symbols) { Symbols->Rename(Symbols->Find(QStringLiteral("IDC_NAME")), QStringLiteral("IDC_FULLNAME")); },
              false},
        TCase{"Deleted", [](TResourceSymbols* Symbols) { Symbols->Delete(Symbols->Find(QStringLiteral("IDC_NAME"))); }, false},
        // A value a control cannot take (a string) is refused, the dialogs unchanged.
        TCase{"ValueRefused",
              [](TResourceSymbols* Symbols) {
                  EXPECT_THROW(Symbols->Find(QStringLiteral("IDC_NAME"))->SetLiteralValue(QStringLiteral("\"text\"")), Exception);
              },
              false},
        // Only the items naming the symbol are decoded.
        TCase{"AnotherDialogsSymbolChanged",
              [](TResourceSymbols* Symbols) { Symbols->Find(QStringLiteral("IDC_AGAIN"))->SetLiteralValue(QStringLiteral("1500")); },
              true},
        TCase{"StringSymbolChanged",
              [](TResourceSymbols* Symbols) { Symbols->Find(QStringLiteral("IDS_HELLO"))->SetLiteralValue(QStringLiteral("2002")); },
              true}),
    [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

// A string's edit asked about and saved: neither decodes a dialog, and only the string's line changes.
TEST_F(DialogScript, SavingAnotherEditLeavesTheDialogsUndecoded)
{
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(ScriptPath());
    ASSERT_TRUE(module);
    TResourceStringsString* hello = FindRCString(module.get(), 0x409, 2001);
    ASSERT_TRUE(hello);
    hello->SetValue(QStringLiteral("Hello, world"));
    EXPECT_TRUE(TResourceModuleWriterRC::KeptScriptLosses(module.get()).isEmpty());
    module->SaveToFile(ScriptPath());
    EXPECT_TRUE(DialogOf(module.get(), 100)->DecodePending());
    EXPECT_TRUE(DialogOf(module.get(), 101)->DecodePending());
    EXPECT_EQ(BytesOf(ScriptPath()), QByteArray(Script).replace("\"Hello\"", "\"Hello, world\""));
    EXPECT_EQ(BytesOf(Dir.filePath(QStringLiteral("resource.h"))), QByteArray(Header));
    // The symbols' files say which symbols are used as before: IDC_NAME, named by controls alone, is.
    TResourceSymbol* name = module->Symbols()->Find(QStringLiteral("IDC_NAME"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->HasReferences());
    EXPECT_TRUE(DialogOf(module.get(), 100)->DecodePending());
}

// An undecoded dialog written or asked about shows what its bytes hold, never the fields it has before
// decoding: each use on a fresh module, beside the same use on one whose dialogs were decoded first.
TEST_F(DialogScript, UndecodedDialogsShowWhatTheirBytesHold)
{
    const std::vector<std::pair<const char*, std::function<QByteArray(TDialogResourceItem*)>>> uses{
        {"written",
         [](TDialogResourceItem* Dialog) {
             TMemoryStream data;
             Dialog->SaveToStream(data);
             return data.ToByteArray();
         }},
        {"styles named", [](TDialogResourceItem* Dialog) { return (Dialog->WindowStyleAsString() + Dialog->DialogStyleAsString()).toUtf8(); }},
        // The other half of the style stays as read.
        {"dialog style set",
         [](TDialogResourceItem* Dialog) {
             Dialog->SetDialogStyle(TDialogResourceItem::TDialogStyle::fromInt(0x80));
             return QByteArray::number(Dialog->Style(), 16);
         }},
        {"window style set",
         [](TDialogResourceItem* Dialog) {
             Dialog->SetWindowStyle(TWindowStyle::fromInt(0x90C00000));
             return QByteArray::number(Dialog->Style(), 16);
         }},
    };
    for (const auto& [name, use] : uses) {
        SCOPED_TRACE(name);
        std::unique_ptr<TCustomResourceModule> waiting = TCustomResourceModule::LoadFromFile(ScriptPath());
        std::unique_ptr<TCustomResourceModule> decoded = TCustomResourceModule::LoadFromFile(ScriptPath());
        ASSERT_TRUE(waiting && decoded);
        for (uint16_t id : {100, 101}) {
            TDialogResourceItem* dialog = DialogOf(waiting.get(), id);
            TDialogResourceItem* known = DialogOf(decoded.get(), id);
            ASSERT_TRUE(dialog && known);
            ASSERT_TRUE(dialog->DecodePending());
            known->Decode();
            EXPECT_EQ(use(dialog), use(known));
        }
    }
    // Written undecoded, the template holds the caption the script gave.
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(ScriptPath());
    ASSERT_TRUE(module);
    TMemoryStream data;
    DialogOf(module.get(), 100)->SaveToStream(data);
    EXPECT_TRUE(data.ToByteArray().contains(QByteArray("A\0b\0o\0u\0t\0", 10)));
}

} // namespace dialog_decoded_on_use_test
