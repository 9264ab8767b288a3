/*
 * Tests for TResourceSymbols and TResourceSymbolFile trees. They cover how literal values are
 * parsed and wrapped to 32 bits, how expressions are evaluated against the table, and how
 * evaluation is deferred for loaded definitions. They also cover case-sensitive and ASCII
 * case-insensitive lookup, references that hear changes and may veto them, new values spreading to
 * dependent definitions, renames, and how files and symbols move through the include tree.
 * TCollector subscribes to the global MessageLogger to capture warnings; each test that uses it
 * unsubscribes and calls koResourcesMessages_Finalize at the end. TReference records every
 * notification it hears and, with RefuseText set, rejects non-integer values, which lets tests
 * check that a refused change leaves every symbol and listener untouched.
 */
#include "TestKinds.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/PublishedProperties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace ko_resources_symbols_test {
class TCollector : public IResourceMessageLogSubscriber {
public:
    // Keeps every message in arrival order, so tests can check both the count and the exact text.
    void LogMessage(const IResourceMessagePtr& Msg) override { Messages.push_back(Msg); }
    std::vector<IResourceMessagePtr> Messages;
};

// A reference that may refuse values and records what it hears.
class TReference : public IResourceSymbolReference {
public:
    void ResourceSymbolNotification(TResourceSymbol*, TResourceSymbolNotification Notification) override
    {
        Heard.push_back(Notification);
    }
    // Returns no identifier; these tests use the reference only to listen and to validate.
    TCustomResourceIdentifier* GetResourceIdentifier() override { return nullptr; }
    // Throwing here is how a reference vetoes a new value; only values whose QVariant type is not
    // Int are refused.
    void ValidateValue(const QVariant& Value) override
    {
        if (RefuseText && Value.typeId() != QMetaType::Int) throw Exception("must have ordinal (numeric) name");
    }
    bool RefuseText = false;
    std::vector<TResourceSymbolNotification> Heard;
};

TEST(Symbols, ValueParse)
{
    TResourceSymbols symbols;
    struct Case {
        const char* text;
        QVariant value;
    } cases[] = {{"0x10L", 16}, {"0X10l", 16}, {"0x10", 16}, {"#12", 12}, {"  42  ", 42}, {"-5", -5},
                 {"$1F", 31},   {"0xFFFFFFFF", -1}};
    // Add returns the existing symbol for a name already present (see TableLookupIsCaseSensitive),
    // so every case reuses the one symbol "S".
    for (const Case& c : cases) {
        TResourceSymbol* s = symbols.Add("S");
        s->SetLiteralValue(QString::fromLatin1(c.text));
        EXPECT_EQ(s->Value(), c.value) << c.text;
        // Whatever the parse, LiteralValue keeps the text exactly as given, including padding and
        // suffixes.
        EXPECT_EQ(s->LiteralValue(), QString::fromLatin1(c.text));
    }
}

TEST(Symbols, ExpressionsOverTheTableAndTextThatStaysText)
{
    auto collector = std::make_shared<TCollector>();
    MessageLogger()->Subscribe(collector);
    TResourceSymbols symbols;
    // A literal may name another symbol of the table: IDC_BASE+1 evaluates to 1000+1 = 1001
    // without any warning.
    symbols.Add("IDC_BASE")->SetLiteralValue("1000");
    TResourceSymbol* next = symbols.Add("IDC_NEXT");
    next->SetLiteralValue("IDC_BASE+1");
    EXPECT_EQ(next->Value(), QVariant(1001));
    EXPECT_TRUE(collector->Messages.empty());

    TResourceSymbol* unknown = symbols.Add("IDC_OTHER");
    unknown->SetLiteralValue("IDC_MISSING+1");
    // An unknown name leaves the value as the literal text and logs exactly one rmWarning.
    EXPECT_EQ(unknown->Value(), QVariant(QString("IDC_MISSING+1")));
    EXPECT_FALSE(unknown->IsNumeric());
    ASSERT_EQ(collector->Messages.size(), 1u);
    EXPECT_EQ(collector->Messages[0]->GetKind(), rmWarning);
    EXPECT_EQ(collector->Messages[0]->GetMessage(),
              "Failed to evaluate expression 'IDC_MISSING+1'. Unknown symbol: 'IDC_MISSING'");

    // A text value used in an expression is an error of the expression, not a crash.
    TResourceSymbol* uses = symbols.Add("USES");
    // IDC_OTHER holds text, not a number, so using it in arithmetic logs an "Invalid numeric
    // symbol value" warning and leaves USES non-numeric.
    uses->SetLiteralValue("IDC_OTHER + 1");
    EXPECT_FALSE(uses->IsNumeric());
    EXPECT_EQ(collector->Messages.back()->GetMessage(),
              "Invalid numeric symbol value. Symbol: 'IDC_OTHER', Value: 'IDC_MISSING+1'");
    // DisplayName joins the name and the literal with " = ".
    EXPECT_EQ(uses->DisplayName(), "USES = IDC_OTHER + 1");
    MessageLogger()->Unsubscribe(collector);
    koResourcesMessages_Finalize();
}

// Forms real headers use: each reads without a warning, to the value the compilers give it, or stays a
// text where no single value is meant.
TEST(Symbols, HeaderFormsReadWithoutWarnings)
{
    auto collector = std::make_shared<TCollector>();
    MessageLogger()->Subscribe(collector);
    TResourceSymbols symbols;
    // BASE = 0x100 gives the expressions below something to refer to.
    symbols.Add("BASE")->SetLiteralValue("0x100");
    const struct {
        const char* text;
        QVariant value;
    } cases[] = {
        {"8, 9, 7, 0", QString("8, 9, 7, 0")},
        {"MAKEVER(1, 2), 3", QString("MAKEVER(1, 2), 3")},
        {"0X1F", 31},
        {"0x80000000", INT_MIN},
        {"3000000000", static_cast<int32_t>(3000000000u)},
        {"4294967295UL", -1},
        {"~0", -1},
        {"(~BASE & 0xFFFF)", 0xFEFF},
        {"BASE + 0X10", 0x110},
        {"16u", 16},
        {"010", 8},
    };
    // Each case reuses the one symbol "S"; comma lists stay text, hex above 0x7FFFFFFF wraps to a
    // negative int32, (~0x100 & 0xFFFF) = 0xFEFF, and a leading 0 reads as octal, so "010" is 8.
    for (const auto& c : cases) {
        TResourceSymbol* s = symbols.Add("S");
        s->SetLiteralValue(QString::fromLatin1(c.text));
        EXPECT_EQ(s->Value(), c.value) << c.text;
    }
    // Any message at all is a failure here, whatever its kind.
    for (const auto& m : collector->Messages) ADD_FAILURE() << m->GetMessage().toStdString();
    MessageLogger()->Unsubscribe(collector);
    koResourcesMessages_Finalize();
}

TEST(Symbols, LoadedTextsAreEvaluatedOnceEveryDefinitionIsKnown)
{
    struct TCase {
        const char* Name;
        std::vector<std::pair<const char*, const char*>> Definitions; // in file order
        std::vector<std::pair<const char*, QVariant>> Values;
        std::vector<QString> Warnings;
    };
    // Each case lists its definitions in file order, the values expected after EvaluatePending,
    // and the exact warnings in order.
    const TCase cases[] = {
        {"uses one defined after it",
         {{"IDS_STATES", "1020"}, {"IDS_NOFILE", "(IDS_STATES + SEQ_S_NOFILE)"}, {"SEQ_S_NOFILE", "0"}},
         {{"IDS_NOFILE", 1020}, {"SEQ_S_NOFILE", 0}},
         {}},
        {"a chain written backwards",
         {{"A", "B + 1"}, {"B", "C * 2"}, {"C", "0x10L"}},
         {{"A", 33}, {"B", 32}, {"C", 16}},
         {}},
        {"a name that is nowhere stays text",
         {{"A", "MISSING + 1"}, {"B", "A + 1"}},
         {{"A", QString("MISSING + 1")}, {"B", QString("A + 1")}},
         {"Failed to evaluate expression 'MISSING + 1'. Unknown symbol: 'MISSING'",
          "Invalid numeric symbol value. Symbol: 'A', Value: 'MISSING + 1'"}},
        {"definitions that name each other stay text",
         {{"A", "B + 1"}, {"B", "A + 1"}},
         {{"A", QString("B + 1")}, {"B", QString("A + 1")}},
         {"Invalid numeric symbol value. Symbol: 'A', Value: 'B + 1'",
          "Invalid numeric symbol value. Symbol: 'B', Value: 'A + 1'"}},
        // String defines are symbols without a number, as scripts use them: nothing to warn of.
        {"a string stays text",
         {{"VERSION", "\"1.2\""}},
         {{"VERSION", QString("\"1.2\"")}},
         {}},
        {"wide and joined strings stay text",
         {{"WIDE", "L\"Demo Driver\""}, {"JOINED", "\"demo\" \".sys\""}},
         {{"WIDE", QString("L\"Demo Driver\"")}, {"JOINED", QString("\"demo\" \".sys\"")}},
         {}},
        {"names for a string define, directly and through another, stay text",
         {{"ALIAS", "OTHER"}, {"OTHER", "NAME_STR"}, {"NAME_STR", "\"demo.sys\""}},
         {{"ALIAS", QString("OTHER")}, {"OTHER", QString("NAME_STR")}, {"NAME_STR", QString("\"demo.sys\"")}},
         {}},
        // Each name of the chain follows the one before it (a header made to hurt had 10,000).
        {"a long chain of names for a string define stays text",
         {{"M0", "\"Renamed\""}, {"M1", "M0"}, {"M2", "M1"}, {"M3", "M2"}, {"M4", "M3"}, {"M5", "M4"}, {"M6", "M5"},
          {"M7", "M6"}, {"M8", "M7"}, {"M9", "M8"}, {"M10", "M9"}, {"M11", "M10"}, {"M12", "M11"}, {"M13", "M12"}},
         {{"M13", QString("M12")}, {"M0", QString("\"Renamed\"")}},
         {}},
        {"a name for a name that is nowhere still warns",
         {{"ALIAS", "MISSING"}},
         {{"ALIAS", QString("MISSING")}},
         {"Failed to evaluate expression 'MISSING'. Unknown symbol: 'MISSING'"}},
    };
    for (const TCase& c : cases) {
        auto collector = std::make_shared<TCollector>();
        MessageLogger()->Subscribe(collector);
        TResourceSymbols symbols;
        // LoadLiteralValue only stores the text; evaluation waits until EvaluatePending, when
        // every definition is known. That is how "a chain written backwards" resolves C=16, then
        // B=16*2=32, then A=32+1=33.
        for (const auto& [name, text] : c.Definitions) symbols.Add(name)->LoadLiteralValue(text);
        EXPECT_TRUE(collector->Messages.empty()) << c.Name << ": nothing is evaluated while the file loads";
        // Evaluation happens here, in whatever order the definitions need, and clears each
        // symbol's Pending flag.
        symbols.EvaluatePending();
        for (const auto& [name, value] : c.Values) {
            TResourceSymbol* symbol = symbols.Find(name);
            EXPECT_EQ(symbol->Value(), value) << c.Name << ": " << name;
            EXPECT_FALSE(symbol->Pending()) << c.Name << ": " << name;
            // Values settled by evaluation do not mark their symbols modified.
            EXPECT_FALSE(symbol->Modified()) << c.Name << ": a load changes nothing";
        }
        // Evaluation never rewrites the loaded text.
        for (const auto& [name, text] : c.Definitions)
            EXPECT_EQ(symbols.Find(name)->LiteralValue(), QString::fromLatin1(text)) << c.Name;
        std::vector<QString> warnings;
        for (const IResourceMessagePtr& message : collector->Messages) {
            EXPECT_EQ(message->GetKind(), rmWarning) << c.Name;
            warnings.push_back(message->GetMessage());
        }
        EXPECT_EQ(warnings, c.Warnings) << c.Name;
        MessageLogger()->Unsubscribe(collector);
    }
    koResourcesMessages_Finalize();
}

TEST(Symbols, TableLookupIsCaseSensitive)
{
    TResourceSymbols symbols;
    TResourceSymbol* idok = symbols.Add("IDOK");
    // Adding an existing name returns the existing symbol rather than a second one.
    EXPECT_EQ(symbols.Add("IDOK"), idok);
    EXPECT_EQ(symbols.Find("idok"), nullptr);
    EXPECT_EQ(symbols.Count(), 1);
    // Remove matches case exactly, so "idok" removes nothing.
    symbols.Remove("idok");
    EXPECT_EQ(symbols.Count(), 1);
    symbols.Remove("IDOK");
    EXPECT_EQ(symbols.Count(), 0);
}

// Ignoring case, the first of the table's symbols so named answers, as a walk of the table would,
// through deletions and renames; only ASCII letters fold.
TEST(Symbols, LookupIgnoringCaseAnswersTheFirstOfTheTable)
{
    TResourceSymbols symbols;
    TResourceSymbol* mixed = symbols.Add("IdOk");
    TResourceSymbol* upper = symbols.Add("IDOK");
    // AddNew is used here to put a third symbol that differs from IdOk only in case into the
    // table.
    TResourceSymbol* again = symbols.AddNew("idok");
    TResourceSymbol* accented = symbols.Add(QString::fromUtf8("ID_\u00C9"));
    // When several names match ignoring case, the one earliest in the table answers, here mixed.
    EXPECT_EQ(symbols.FindIgnoringCase("idok"), mixed);
    EXPECT_EQ(symbols.FindIgnoringCase("IDOK"), mixed);
    EXPECT_EQ(symbols.FindIgnoringCase("IDOKX"), nullptr);
    // Only the ASCII part "id" folds; É in the query matches É in the name.
    EXPECT_EQ(symbols.FindIgnoringCase(QString::fromUtf8("id_\u00C9")), accented);
    // é does not fold to É, so this query finds nothing.
    EXPECT_EQ(symbols.FindIgnoringCase(QString::fromUtf8("ID_\u00E9")), nullptr);
    // With mixed deleted, upper becomes the first match.
    symbols.Delete(mixed);
    EXPECT_EQ(symbols.FindIgnoringCase("Idok"), upper);
    // After the rename, upper no longer matches "idok", so again answers.
    symbols.Rename(upper, "IDCANCEL");
    EXPECT_EQ(symbols.FindIgnoringCase("idok"), again);
    EXPECT_EQ(symbols.FindIgnoringCase("idcancel"), upper);
    symbols.Rename(again, "IdCancel");
    EXPECT_EQ(symbols.FindIgnoringCase("IDCANCEL"), upper) << "the renamed symbol stands after the other in the table";
    EXPECT_EQ(symbols.FindIgnoringCase("idok"), nullptr);
    symbols.Clear();
    EXPECT_EQ(symbols.FindIgnoringCase("idcancel"), nullptr);
}

TEST(Symbols, ReferencesHearChangesAndMayRefuse)
{
    TResourceSymbols symbols;
    TResourceSymbol* symbol = symbols.Add("IDD_MAIN");
    symbol->SetLiteralValue("101");
    symbol->SetModified(false);
    TReference a, b;
    // Adding a reference sends it snSubscribe straight away.
    symbol->References()->Add(&a);
    symbol->References()->Add(&b);
    EXPECT_EQ(a.Heard, std::vector<TResourceSymbolNotification>{snSubscribe});

    // Setting the same text is not a change: the symbol stays unmodified and no notification is
    // sent.
    symbol->SetLiteralValue("101");
    EXPECT_FALSE(symbol->Modified()) << "the same text changes nothing";
    EXPECT_EQ(a.Heard.size(), 1u);

    symbol->SetLiteralValue("102");
    EXPECT_EQ(a.Heard.back(), snChanged);
    EXPECT_EQ(b.Heard.back(), snChanged);
    EXPECT_TRUE(symbol->Modified());

    b.RefuseText = true;
    // Every reference validates the new value before it is applied; b's refusal makes the setter
    // throw and leaves value and literal at 102.
    EXPECT_THROW(symbol->SetLiteralValue("\"text\""), Exception);
    EXPECT_EQ(symbol->Value(), QVariant(102)) << "a refused value keeps the old one";
    EXPECT_EQ(symbol->LiteralValue(), "102");

    // SetValue writes the value back as its literal text.
    symbol->SetValue(QVariant(7));
    EXPECT_EQ(symbol->LiteralValue(), "7");
    // Removing the symbol sends snUnsubscribe to every reference.
    symbols.Remove("IDD_MAIN");
    EXPECT_EQ(a.Heard.back(), snUnsubscribe);
    EXPECT_EQ(b.Heard.back(), snUnsubscribe);
    // EndUpdate without BeginUpdate is an assertion failure on a fresh symbol too.
    EXPECT_THROW(TResourceSymbols().Add("X")->EndUpdate(), EAssertionFailed);
}

// "#define IDS_DERIVED (IDS_OTHER + 10)": a new value of IDS_OTHER is a new value of every symbol made
// from it, in the order their definitions need; a refusal by any of their references, or a definition
// that would use itself, changes none of them.
TEST(Symbols, DefinitionsMadeFromASymbolFollowItsValue)
{
    TReference onDerived, onTwice; // outlive the table, which tells them when it goes
    TResourceSymbols symbols;
    TResourceSymbol* base = symbols.Add("IDS_OTHER");
    base->SetLiteralValue("500");
    TResourceSymbol* twice = symbols.Add("IDS_TWICE");
    TResourceSymbol* derived = symbols.Add("IDS_DERIVED");
    derived->SetLiteralValue("(IDS_OTHER + 10)");
    twice->SetLiteralValue("IDS_DERIVED * 2 - IDS_OTHER");
    // IDS_OTHERS only shares a prefix with IDS_OTHER, so IDS_PLAIN depends on neither base nor
    // derived.
    symbols.Add("IDS_PLAIN")->SetLiteralValue("IDS_OTHERS + 1");
    // Dependents lists derived before twice because twice uses derived. Values start at 510 and
    // 510*2-500 = 520.
    EXPECT_EQ(symbols.Dependents(base), (std::vector<TResourceSymbol*>{derived, twice})) << "each after what it is made from";
    EXPECT_EQ(symbols.Users(derived), std::vector<TResourceSymbol*>{twice});
    derived->References()->Add(&onDerived);
    twice->References()->Add(&onTwice);

    // The new base value spreads in dependency order: derived = 550+10 = 560, then twice =
    // 560*2-550 = 570, while each literal stays as written.
    base->SetLiteralValue("550");
    EXPECT_EQ(derived->Value(), QVariant(560));
    EXPECT_EQ(twice->Value(), QVariant(570));
    EXPECT_EQ(derived->LiteralValue(), "(IDS_OTHER + 10)");
    EXPECT_EQ(onDerived.Heard.back(), snChanged);
    EXPECT_EQ(onTwice.Heard.back(), snChanged);

    // A text for IDS_OTHER makes IDS_DERIVED no number, which its reference refuses.
    onDerived.RefuseText = true;
    const size_t heard = onTwice.Heard.size();
    // A text base would make derived non-numeric, which onDerived refuses, so nothing changes and
    // nobody is notified.
    EXPECT_THROW(base->SetLiteralValue("\"text\""), Exception);
    EXPECT_EQ(base->LiteralValue(), "550");
    EXPECT_EQ(base->Value(), QVariant(550));
    EXPECT_EQ(derived->Value(), QVariant(560));
    EXPECT_EQ(twice->Value(), QVariant(570));
    EXPECT_EQ(onTwice.Heard.size(), heard) << "nobody is told of a change that did not happen";

    // No definition may come back to itself: a compiler could not expand it.
    EXPECT_THROW(base->SetLiteralValue("IDS_TWICE - 1"), Exception);
    // CheckLiteralValue applies the same checks without assigning, and it refuses a definition
    // that names the symbol itself.
    EXPECT_THROW(base->CheckLiteralValue("IDS_OTHER + 1"), Exception);
    EXPECT_EQ(base->LiteralValue(), "550");

    // Once IDS_DERIVED is defined otherwise, it follows IDS_OTHER no more.
    derived->SetLiteralValue("7");
    EXPECT_EQ(symbols.Dependents(base), std::vector<TResourceSymbol*>{twice});
    // With twice deleted, nothing uses base any more.
    symbols.Delete(twice);
    EXPECT_TRUE(symbols.Users(base).empty());
}

// A rename is of the one definition: the table finds it by the new name only, the definitions made
// from it name it anew with their values unchanged, references stay bound; a taken or malformed name,
// or a read-only file on the way, refuses it with the reason and changes nothing.
TEST(Symbols, RenameChangesTheOneDefinition)
{
    TReference bound; // outlives the table
    // A read-only file used to block renames; it outlives the table.
    TResourceSymbolFile locked(QStringLiteral("locked.h"));
    locked.SetReadOnly(true);
    TResourceSymbols symbols;
    TResourceSymbol* base = symbols.Add("IDS_OTHER");
    base->SetLiteralValue("500");
    TResourceSymbol* others = symbols.Add("IDS_OTHERS");
    others->SetLiteralValue("1");
    TResourceSymbol* derived = symbols.Add("IDS_DERIVED");
    derived->SetLiteralValue("(IDS_OTHER + 10) * IDS_OTHERS");
    base->References()->Add(&bound);
    // Clearing the marks shows that refused renames leave every symbol unmodified.
    for (TResourceSymbol* symbol : {base, derived, others}) symbol->SetModified(false);

    const struct {
        const char* Name;
        const char* Refusal;
    } refused[] = {{"IDS_OTHERS", "A symbol named IDS_OTHERS is already defined in the script"},
                   {"9LIVES", "\"9LIVES\" is not a valid symbol name: use letters, digits and underscores, not starting with a digit"},
                   {"", "\"\" is not a valid symbol name: use letters, digits and underscores, not starting with a digit"}};
    // RenameRefusal returns the reason as text, and Rename throws for the same names.
    for (const auto& c : refused) {
        EXPECT_EQ(symbols.RenameRefusal(base, c.Name), c.Refusal);
        EXPECT_THROW(symbols.Rename(base, c.Name), Exception) << c.Name;
    }
    // Renaming base would rewrite derived's literal, and derived's file is read-only, so the
    // rename is refused; derived cannot be renamed either.
    derived->SetSourceFile(&locked);
    EXPECT_EQ(symbols.RenameRefusal(base, "IDS_FIRST"), "IDS_OTHER is used by IDS_DERIVED, defined in locked.h, which is read-only");
    EXPECT_EQ(symbols.RenameRefusal(derived, "IDS_X"), "IDS_DERIVED is defined in locked.h, which is read-only");
    derived->SetSourceFile(nullptr);
    EXPECT_EQ(base->Symbol(), "IDS_OTHER");
    EXPECT_FALSE(base->Modified());

    // The rename rewrites only whole-name matches in derived, leaving IDS_OTHERS alone; the value
    // stays (500+10)*1 = 510 and the bound reference stays attached.
    symbols.Rename(base, "IDS_FIRST");
    EXPECT_EQ(symbols.Find("IDS_FIRST"), base);
    EXPECT_FALSE(symbols.Find("IDS_OTHER"));
    EXPECT_EQ(base->FormerName(), "IDS_OTHER");
    EXPECT_TRUE(base->Modified());
    EXPECT_EQ(derived->LiteralValue(), "(IDS_FIRST + 10) * IDS_OTHERS") << "IDS_OTHERS is another name";
    EXPECT_EQ(derived->Value(), QVariant(510));
    EXPECT_EQ(base->References()->Count(), 1);
    EXPECT_EQ(symbols.Users(base), std::vector<TResourceSymbol*>{derived});
    // Renamed again before a save, the file still knows it by its first name; written, by none.
    symbols.Rename(base, "IDS_SECOND");
    EXPECT_EQ(base->FormerName(), "IDS_OTHER");
    base->SetModified(false);
    EXPECT_TRUE(base->FormerName().isEmpty());
    // derived follows the renamed symbol: 600+10 = 610.
    base->SetLiteralValue("600");
    EXPECT_EQ(derived->Value(), QVariant(610)) << "the definitions follow the renamed symbol's value";
}

TEST(SymbolFiles, TreeFindAddAndMove)
{
    TResourceScriptSymbolFile script("app.rc");
    TResourceSymbolFile* resource = script.Files()->Add("resource.h");
    TResourceSymbolFile* common = resource->Files()->Add("common.h");
    // deep is added with both flags false and then marked include-on-demand, for contrast with the
    // Add below.
    TResourceSymbolFile* deep = common->Files()->Add("deep.h", false, false);
    deep->SetIncludeOnDemand(true);
    // Find ignores case; with false it searches only the direct children, and with true it
    // searches the whole tree.
    EXPECT_EQ(script.Files()->Find("RESOURCE.H", false), resource);
    EXPECT_EQ(script.Files()->Find("deep.h", false), nullptr);
    EXPECT_EQ(script.Files()->Find("DEEP.H", true), deep);
    EXPECT_EQ(deep->RootFile(), &script);

    resource->SetModified(false);
    // Adding a name already found deeper in the tree returns that file and moves it here. The
    // passed flags make it read-only and not on-demand, yet it stays unmodified.
    EXPECT_EQ(script.Files()->Add("Deep.h", true, true), deep);
    EXPECT_EQ(deep->ParentFile(), &script) << "found two levels down, moved up";
    EXPECT_FALSE(deep->IncludeOnDemand());
    EXPECT_TRUE(deep->ReadOnly());
    EXPECT_FALSE(deep->Modified()) << "flags set by Add do not mark the file";
    // The move leaves common empty and gives the script two direct children, resource and deep.
    EXPECT_EQ(common->Files()->Count(), 0);
    EXPECT_EQ(script.Files()->Count(), 2);

    // The included files are a published property of their file, as its other properties.
    const std::vector<PPropInfo>& infos = PropInfosOf(&TResourceSymbolFile::staticMetaObject);
    const auto files = std::find_if(infos.begin(), infos.end(), [](PPropInfo p) { return p->Name == "Files"; });
    ASSERT_NE(files, infos.end());
    EXPECT_EQ((*files)->PropType->Kind, tkClass);
    EXPECT_FALSE((*files)->Writable);
    EXPECT_EQ((*files)->Property.read(&script).value<TResourceSymbolFiles*>(), script.Files());

    // resource is an ancestor of common, so moving resource beneath common would put it below
    // itself; the attempt is refused with an assertion failure.
    EXPECT_THROW(resource->SetParentFile(common), EAssertionFailed) << "no file moves below itself";
    // Remove takes a file name and drops that file along with everything under it.
    script.Files()->Remove("resource.h");
    EXPECT_EQ(script.Files()->Count(), 1);
}

TEST(SymbolFiles, PrimaryAndHelpFiles)
{
    // With no other file marked, the script is its own primary file and counts as generated.
    TResourceScriptSymbolFile script("app.rc");
    EXPECT_EQ(script.PrimaryFile(), &script);
    EXPECT_TRUE(script.Generated());
    TResourceSymbolFile* resource = script.Files()->Add("resource.h");
    TResourceSymbolFile* inner = resource->Files()->Add("inner.h");
    // Marking a nested file primary makes it the script's PrimaryFile and the generated one; its
    // parent does not become generated.
    inner->SetPrimary(true);
    EXPECT_EQ(script.PrimaryFile(), inner);
    EXPECT_TRUE(inner->Primary());
    EXPECT_TRUE(inner->Generated());
    EXPECT_FALSE(resource->Generated());
    // The help flag belongs to the chosen file only, not to its children.
    script.SetHelpFile(resource);
    EXPECT_TRUE(resource->Help());
    EXPECT_FALSE(inner->Help());

    // Freeing files that the script names leaves no dangling primary or help file.
    script.Files()->Remove("resource.h");
    EXPECT_EQ(script.PrimaryFile(), &script);
    EXPECT_EQ(script.HelpFile(), nullptr);
}

TEST(SymbolFiles, SymbolsMoveBetweenFiles)
{
    TResourceScriptSymbolFile script("app.rc");
    TResourceSymbolFile* a = script.Files()->Add("a.h");
    TResourceSymbolFile* b = script.Files()->Add("b.h");
    TResourceSymbols symbols;
    TResourceSymbol* symbol = symbols.Add("IDI_APP");
    // Setting the source file also lists the symbol in that file's Symbols().
    symbol->SetSourceFile(a);
    EXPECT_EQ(a->Symbols()->Find("IDI_APP"), symbol);
    EXPECT_EQ(symbol->Filename(), "a.h");
    a->SetModified(false);
    // Moving the symbol takes it off a's list and marks a modified.
    symbol->SetSourceFile(b);
    EXPECT_EQ(a->Symbols()->Count(), 0);
    EXPECT_TRUE(a->Modified());
    EXPECT_EQ(b->Symbols()->Items(0), symbol);
    // Adding to a's list moves the symbol back from b, because only one file lists it at a time.
    a->Symbols()->Add(symbol);
    EXPECT_EQ(b->Symbols()->Count(), 0) << "a symbol is listed by one file only";
    EXPECT_EQ(symbol->SourceFile(), a);
    // A symbol reports its file's read-only state as its own.
    a->SetReadOnly(true);
    EXPECT_TRUE(symbol->ReadOnly());

    // A file that goes away lets go of its symbols.
    script.Files()->Remove("a.h");
    EXPECT_EQ(symbol->SourceFile(), nullptr);
}

} // namespace ko_resources_symbols_test
