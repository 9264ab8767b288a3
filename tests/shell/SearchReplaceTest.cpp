/*
 * Checks the search-and-replace walk over a resource module, first on a bare TSearchReplace and
 * then through the real main window offscreen. The first fixture puts one string table in a module
 * and subscribes a collector to the message logger. Its Run installs a scripted confirmation, the
 * pattern, the replacement and the options, then calls Search and returns its count. Each test
 * then compares that count, the texts afterwards, the logged messages, the prompts asked, the
 * progress reports or the change notifications with what it expects. The window tests drive the
 * Search menu actions, fill the forms through scripted prompts and read the results from the
 * Messages pane and the error list.
 */
#include "MainWindowTesting.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "shell/AtelierReplace.h"
#include "shell/AtelierSearch.h"
#include "shell/koAtelierFrame.h"
#include "shell/koMessageList.h"

#include <QAction>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {
using TAnswers = std::vector<QMessageBox::StandardButton>;

// Every message the model logs while it lives: its kind, text, element and context item.
class TMessageCollector : public IResourceMessageLogSubscriber {
public:
    // One logged message; Item is null for a message that names no element, and Context is null
    // for one without a context.
    struct TEntry {
        TResourceMessageKind Kind;
        QString Text;
        QObject* Item;
        TCustomResourceItem* Context;
    };
    void LogMessage(const IResourceMessagePtr& Msg) override
    {
        // The cast yields null for a message that is not an IResourceMessageItem, so such a
        // message is still recorded, only without an element.
        auto* item = dynamic_cast<IResourceMessageItem*>(Msg.get());
        const IResourceMessageContextPtr context = Msg->GetContext();
        Entries.push_back({Msg->GetKind(), Msg->GetMessage(), item ? item->GetItem() : nullptr,
                           context ? context->GetResourceItem() : nullptr});
    }
    // Only the texts, in the order they were logged, so a test can compare them with a QStringList
    // in one expectation.
    QStringList Texts() const
    {
        QStringList texts;
        for (const TEntry& entry : Entries) texts << entry.Text;
        return texts;
    }
    std::vector<TEntry> Entries;
};

// Answers the confirmation from a script and remembers what it asked.
struct TConfirmScript {
    // Each call checks that the form is a message box with Yes as its default and a Yes to All
    // button, records its text and returns the next scripted answer. A prompt with no answer left
    // fails the test and returns Cancel, so the walk ends instead of asking again.
    int operator()(QDialog& form)
    {
        auto* box = qobject_cast<QMessageBox*>(&form);
        EXPECT_NE(box, nullptr);
        // A dialog that is not a message box is refused, so the walk goes on without a scripted
        // answer being spent.
        if (!box) return QDialog::Rejected;
        Asked << box->text();
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
        EXPECT_NE(box->button(QMessageBox::YesToAll), nullptr);
        if (Answers.empty()) {
            ADD_FAILURE() << "unexpected prompt " << box->text().toStdString();
            return QMessageBox::Cancel;
        }
        const auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    // Answers are taken from the front, one per prompt; tests check that none are left, which
    // catches prompts that never came.
    std::deque<QMessageBox::StandardButton> Answers;
    QStringList Asked;
};

class SearchReplace : public ::testing::Test {
protected:
    // The item kinds are initialised before the table is created; TearDown clears the module
    // before finalising them, in the reverse order of this setup.
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemString_Initialize();
        koResourceItemMenu_Initialize();
        koResourceItemDialog_Initialize();
        Module.SetDeferDefaultSymbols(true);
        Table = new TStringListResourceItem();
        Module.Items()->Add(Table);
        Messages = std::make_shared<TMessageCollector>();
        // From here on every message the walk logs lands in Messages->Entries; TearDown
        // unsubscribes before the module is cleared.
        MessageLogger()->Subscribe(Messages);
    }
    void TearDown() override
    {
        MessageLogger()->Unsubscribe(Messages);
        Module.Clear();
        koResourceItemDialog_Finalize();
        koResourceItemMenu_Finalize();
        koResourceItemString_Finalize();
        koResourcesKinds_Finalize();
    }
    // Appends a string to the single table and returns it, so a test can compare it with a
    // message's element.
    TResourceStringsString* AddString(const QString& value)
    {
        TResourceStringsString* string = Table->Strings()->Add();
        string->SetValue(value);
        return string;
    }
    // Runs the walk with the options; the confirmation is answered from Answers.
    int Run(TSearchReplace& search, const QString& pattern, TSearchOptions options, const QString& replacement,
            const TAnswers& answers)
    {
        // The answers are copied into the deque because the confirmation pops them as the prompts
        // come.
        Confirm.Answers.assign(answers.begin(), answers.end());
        // Every modal dialog the walk opens goes to the script instead of the screen; the lambda
        // captures this, so the fixture must outlive the search.
        search.ExecuteModal = [this](QDialog& form) { return Confirm(form); };
        search.SetSearchString(pattern);
        search.SetReplaceString(replacement);
        search.SetSearchOptions(options);
        return search.Search(&Module);
    }

    TResourceModule Module;
    TStringListResourceItem* Table = nullptr;
    std::shared_ptr<TMessageCollector> Messages;
    TConfirmScript Confirm;
};

// The info text logged for each match, built around the element's whole text at the moment of the
// match, e.g. Found("a a") is "Found: 'a a'".
QString Found(const QString& text) { return QStringLiteral("Found: '") + text + QLatin1Char('\''); }

// One row of the table: the starting text, the pattern, the options, the replacement, the scripted
// answers, the expected count, the text afterwards and the expected messages in order.
struct TCase {
    const char* Name;
    QString Text;
    QString Pattern;
    TSearchOptions Options;
    QString Replacement;
    TAnswers Answers;
    int Count;
    QString NewText;
    QStringList Logged;
};
} // namespace

TEST_F(SearchReplace, TableOfSearchesAndReplacements)
{
    using B = QMessageBox;
    // Short option sets for the rows: R replaces, RP replaces with a prompt per match, X searches
    // by regular expression, and RX replaces by regular expression.
    const TSearchOptions R{soReplace}, RP{soReplace, soPrompt}, X{soRegularExpression}, RX{soReplace, soRegularExpression};
    // smile.mid(1) below is the surrogate pair alone, without the leading a.
    const QString smile = QString::fromUtf8("a\xF0\x9F\x98\x80"); // a and one character outside the BMP
    // In the Logged column each Found shows the text as it stood when that match was found. For
    // "aaa" with "a" replaced by "aa", the first match is logged on "aaa", which becomes "aaaa";
    // the search goes on after the inserted "aa", so the next match is logged on "aaaa" and the
    // last on "aaaaa", giving 3 and "aaaaaa".
    const TCase cases[] = {
        {"whole word after an ampersand", "&OK ", "OK", {soWholeWords}, {}, {}, 1, "&OK ", {Found("&OK ")}},
        {"whole word not inside a word", "OKAY", "OK", {soWholeWords}, {}, {}, 0, "OKAY", {}},
        {"whole word not after a non-ASCII letter", QString::fromUtf8("ÄOK"), "OK", {soWholeWords}, {}, {}, 0, QString::fromUtf8("ÄOK"), {}},
        {"case folded", "Ok", "ok", {}, {}, {}, 1, "Ok", {Found("Ok")}},
        {"case kept", "Ok", "ok", {soCaseSensitive}, {}, {}, 0, "Ok", {}},
        {"non-ASCII case folded", QString::fromUtf8("ÉCOLE école"), QString::fromUtf8("école"), {}, {}, {}, 2,
         QString::fromUtf8("ÉCOLE école"), {Found(QString::fromUtf8("ÉCOLE école")), Found(QString::fromUtf8("ÉCOLE école"))}},
        // Upper-casing the whole text would make "MASS" of the sharp s, shift every later match and
        // find "MASS" too.
        {"sharp s folds as one character", QString::fromUtf8("Maß und MASS und maß"), QString::fromUtf8("MAß"), R, "X", {}, 2,
         "X und MASS und X", {Found(QString::fromUtf8("Maß und MASS und maß")), Found(QString::fromUtf8("X und MASS und maß"))}},
        {"search resumes after the inserted text", "aaa", "a", R, "aa", {}, 3, "aaaaaa",
         {Found("aaa"), Found("aaaa"), Found("aaaaa")}},
        {"No to every prompt", "a a", "a", RP, "b", {B::No, B::No}, 0, "a a", {Found("a a"), Found("a a")}},
        {"Yes then Cancel", "a a a", "a", RP, "b", {B::Yes, B::Cancel}, 1, "b a a", {Found("a a a"), Found("b a a")}},
        {"Yes to All stops asking", "a a a", "a", RP, "b", {B::No, B::YesToAll}, 2, "a b b",
         {Found("a a a"), Found("a a a"), Found("a b a")}},
        {"blanks in a pattern are ignored", "ab", "a b", X, {}, {}, 1, "ab", {Found("ab")}},
        {"a blank in the text is not", "a b", "a b", X, {}, {}, 0, "a b", {}},
        {"comments in a pattern", "ab", "a # the first\nb", X, {}, {}, 1, "ab", {Found("ab")}},
        {"expression ignores case", "ABC", "b", X, {}, {}, 1, "ABC", {Found("ABC")}},
        {"expression keeps case", "ABC", "b", {soRegularExpression, soCaseSensitive}, {}, {}, 0, "ABC", {}},
        {"a dot matches a line break", "a\nb", "a.b", X, {}, {}, 1, "a\nb", {Found("a\nb")}},
        {"groups, and a replacement taken literally", "ababc x abc", "(ab)+c", RX, "[$1]", {}, 2, "[$1] x [$1]",
         {Found("ababc x abc"), Found("[$1] x abc")}},
        {"named groups capture", "abab ab", "(?<p>ab)\\k<p>", RX, "-", {}, 1, "- ab", {Found("abab ab")}},
        {"empty matches try every position once", "ab", "x*", X, {}, {}, 3, "ab", {Found("ab"), Found("ab"), Found("ab")}},
        {"empty matches replaced", "ab", "", RX, "X", {}, 3, "XaXbX", {Found("ab"), Found("Xab"), Found("XaXb")}},
        {"an empty match steps over a surrogate pair", smile, "", X, {}, {}, 3, smile, {Found(smile), Found(smile), Found(smile)}},
        {"a match after a pair", smile + "b", "b", RX, "c", {}, 1, smile + "c", {Found(smile + "b")}},
        // After an empty match the engine tries a non-empty one at the same place, else goes on a
        // character later; inserted text is never searched again.
        {"an empty match before every character", "abc", "z*", RX, "X", {}, 4, "XaXbXcX",
         {Found("abc"), Found("Xabc"), Found("XaXbc"), Found("XaXbXc")}},
        {"a longer match where an empty one was", "b", "x*|b", X, {}, {}, 3, "b", {Found("b"), Found("b"), Found("b")}},
        {"a longer match where an empty one was, replaced", "b", "x*|b", RX, "X", {}, 3, "XXX",
         {Found("b"), Found("Xb"), Found("XX")}},
        {"a run after an empty match", "baaa", "a*", RX, "X", {}, 3, "XbXX", {Found("baaa"), Found("Xbaaa"), Found("XbX")}},
        {"the start anchor once", "ab", "^", RX, "X", {}, 1, "Xab", {Found("ab")}},
        {"the end anchor once", "ab", "$", RX, "X", {}, 1, "abX", {Found("ab")}},
        {"word boundaries of the text as it was", "ab cd", "\\b", RX, "|", {}, 4, "|ab| |cd|",
         {Found("ab cd"), Found("|ab cd"), Found("|ab| cd"), Found("|ab| |cd")}},
        {"a dot takes a surrogate pair whole", "x" + smile, ".", RX, "-", {}, 3, "---",
         {Found("x" + smile), Found("-" + smile), Found("--" + smile.mid(1))}},
        {"empty matches around a pair, replaced", smile.mid(1), "", RX, "-", {}, 2, "-" + smile.mid(1) + "-",
         {Found(smile.mid(1)), Found("-" + smile.mid(1))}},
        {"CR LF is two characters", "\r\n", "x*", X, {}, {}, 3, "\r\n", {Found("\r\n"), Found("\r\n"), Found("\r\n")}},
        {"CR LF is one where the pattern makes it the line break", "\r\n", "(*CRLF)x*", X, {}, {}, 2, "\r\n",
         {Found("\r\n"), Found("\r\n")}},
    };
    // All rows share the fixture, so messages and asked prompts are cleared for each row, and the
    // table is emptied at the end so that every row sees only its own string.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TResourceStringsString* string = AddString(c.Text);
        Messages->Entries.clear();
        Confirm.Asked.clear();
        // A fresh search per row, so options a previous row changed, such as Prompt after Yes to
        // All, cannot carry over.
        TSearchReplace search(nullptr);
        // The count from Search and the one kept by SearchCount must agree.
        EXPECT_EQ(Run(search, c.Pattern, c.Options, c.Replacement, c.Answers), c.Count);
        EXPECT_EQ(search.SearchCount(), c.Count);
        EXPECT_EQ(string->Value(), c.NewText);
        EXPECT_EQ(Messages->Texts(), c.Logged);
        // With a single string, every message must name that string, in the table's context, as
        // information.
        for (const auto& entry : Messages->Entries) {
            EXPECT_EQ(entry.Item, string);
            EXPECT_EQ(entry.Context, Table);
            EXPECT_EQ(entry.Kind, rmInfo);
        }
        // Each scripted answer must have been used by a prompt.
        EXPECT_TRUE(Confirm.Answers.empty()) << "answers left over";
        // With prompts, exactly one prompt per answer, each naming the pattern as it was typed.
        if (c.Options.Contains(soPrompt)) {
            EXPECT_EQ(Confirm.Asked.size(), int(c.Answers.size()));
            for (const QString& asked : Confirm.Asked) EXPECT_EQ(asked, "Replace this occurance of '" + c.Pattern + "'?");
        }
        // Empties the table so that the next row's string is the only one searched.
        Table->Strings()->Clear();
    }
}

// One Yes to All answers the match in the first string and the one in the second, and afterwards
// soPrompt is gone from the options; the window test relies on this for the next form.
TEST_F(SearchReplace, YesToAllClearsPromptForTheNextCommand)
{
    AddString("a");
    AddString("a");
    TSearchReplace search(nullptr);
    EXPECT_EQ(Run(search, "a", {soReplace, soPrompt}, "b", {QMessageBox::YesToAll}), 2);
    EXPECT_EQ(search.SearchOptions(), (TSearchOptions{soReplace}));
}

// Cancel at the first prompt replaces nothing and stops before the second match and the second
// string, so only one Found is logged.
TEST_F(SearchReplace, CancelEndsTheWholeWalk)
{
    TResourceStringsString* first = AddString("a a");
    TResourceStringsString* second = AddString("a");
    TSearchReplace search(nullptr);
    EXPECT_EQ(Run(search, "a", {soReplace, soPrompt}, "b", {QMessageBox::Cancel}), 0);
    EXPECT_EQ(first->Value(), "a a");
    EXPECT_EQ(second->Value(), "a");
    EXPECT_EQ(Messages->Texts(), QStringList{Found("a a")});
}

// Progress comes by the clock, not per text: none while the clock stands still, and never two reports
// closer than the pacing interval however many texts and matches lie between them.
TEST_F(SearchReplace, ProgressIsPacedByTheClock)
{
    // 300 texts with two matches each, so a full search counts 600.
    for (int i = 0; i < 300; ++i) AddString("a a");
    struct TReport {
        TResourceProgressStage Stage;
        int Current, Max;
        QString Msg;
        qint64 At;
    };
    // Each read of the clock adds step to now; with step 0 the clock stands still.
    qint64 now = 0;
    qint64 step = 0;
    std::vector<TReport> reports;
    TSearchReplace search(nullptr);
    search.SetClock([&] { return now += step; });
    search.OnProgress = [&](TResourceProgressStage stage, int current, int max, const QString& msg, bool&) {
        // At is the clock value at the moment the report arrives, used to measure the gaps between
        // reports.
        reports.push_back({stage, current, max, msg, now});
    };
    EXPECT_EQ(Run(search, "a", {}, {}, {}), 600);
    // With a still clock only the begin and end reports come, with no progress reports in between.
    ASSERT_EQ(reports.size(), 2u) << "a clock standing still gives no progress";
    EXPECT_EQ(reports.front().Stage, psBegin);
    EXPECT_EQ(reports.front().Msg, "Searching");
    EXPECT_EQ(reports.front().Max, 1);
    EXPECT_EQ(reports.back().Stage, psEnd);

    reports.clear();
    // From now on every clock read moves 7 units, so the pacing interval of at least 250 is passed
    // many times during the 600 matches.
    step = 7;
    // The resource being searched, as the messages name it.
    const QString description = TResourceMessageContext(Table).GetDescription();
    EXPECT_EQ(Run(search, "a", {soReplace}, "b", {}), 600);
    EXPECT_EQ(reports.front().Msg, "Replacing");
    int progress = 0;
    qint64 last = 0;
    // Each progress report must come at least 250 units after the previous one, the first measured
    // from 0, and must name the table as its messages do.
    for (const TReport& report : reports)
        if (report.Stage == psProgress) {
            ++progress;
            EXPECT_GE(report.At - last, 250);
            EXPECT_EQ(report.Msg, description);
            last = report.At;
        }
    EXPECT_GT(progress, 0);
    // Progress reports alone never set Cancelled.
    EXPECT_FALSE(search.Cancelled());
}

// Cancelling through the progress ends the walk with every text whole: what was replaced stays, what
// was not reached keeps its text, and the count tells exactly how many replacements were made.
TEST_F(SearchReplace, CancelLeavesTheModuleConsistent)
{
    // 200 texts with three matches each; the replacement "bb" lets each replaced match be counted
    // once in the text afterwards.
    std::vector<TResourceStringsString*> strings;
    for (int i = 0; i < 200; ++i) strings.push_back(AddString("a a a"));
    qint64 now = 0;
    int reports = 0;
    TSearchReplace search(nullptr);
    search.SetClock([&] { return now += 5; });
    search.OnProgress = [&](TResourceProgressStage stage, int, int, const QString&, bool& cancel) {
        // Asks to cancel at the second progress report, after some replacements and before all of
        // them.
        if (stage == psProgress && ++reports == 2) cancel = true;
    };
    const int replaced = Run(search, "a", {soReplace}, "bb", {});
    EXPECT_TRUE(search.Cancelled());
    EXPECT_GT(replaced, 0);
    EXPECT_LT(replaced, 600);
    int changed = 0;
    bool reachedUntouched = false;
    // The strings are checked in the order they were added, assumed to be the walk's order: once
    // an untouched text is seen, no later one may have changed.
    for (TResourceStringsString* string : strings) {
        const QString value = string->Value();
        // Each text is the old one with some of its leading matches replaced, never a broken mixture.
        EXPECT_TRUE(value == "a a a" || value == "bb a a" || value == "bb bb a" || value == "bb bb bb") << value.toStdString();
        changed += int(value.count("bb"));
        if (value == "a a a") reachedUntouched = true;
        else EXPECT_FALSE(reachedUntouched) << "a text after the cancel was changed";
    }
    // The returned count equals the replacements found in the texts, and each replacement logged
    // exactly one Found.
    EXPECT_EQ(changed, replaced);
    EXPECT_TRUE(reachedUntouched);
    EXPECT_EQ(Messages->Texts().size(), replaced);
}

// Without prompts a resource reports its replacements as one change when the walk leaves it; with
// prompts each one shows at once; a search that changes nothing reports nothing.
TEST_F(SearchReplace, ReplacementsReportOneChangePerResourceUnlessPrompted)
{
    // Counts rnChanged notifications from the table and ignores every other kind.
    struct TChanges : IResourceItemNotification {
        void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification Notification) override
        {
            if (Notification == rnChanged) ++Count;
        }
        int Count = 0;
    } changes;
    for (int i = 0; i < 3; ++i) AddString("a a");
    Table->Subscribe(&changes);
    // Replaced is the expected count and Changes the expected rnChanged notifications. With Yes,
    // No, Yes, Cancel, each of the two replacements is a change of its own; with Yes then Yes to
    // All, the first prompted replacement is one change and the remaining five are one more.
    const struct {
        const char* Name;
        TSearchOptions Options;
        TAnswers Answers;
        int Replaced;
        int Changes;
    } cases[] = {
        {"find", {}, {}, 0, 0},
        {"nothing to replace", {soReplace}, {}, 0, 0},
        {"replace", {soReplace}, {}, 6, 1},
        {"replace with prompts", {soReplace, soPrompt}, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Yes, QMessageBox::Cancel}, 2, 2},
        {"Yes to All ends the prompts", {soReplace, soPrompt}, {QMessageBox::Yes, QMessageBox::YesToAll}, 6, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The nothing-to-replace row starts from "x x" so the pattern finds nothing; every other
        // row resets the texts to "a a", undoing the replacements of the rows before it.
        for (int i = 0; i < 3; ++i) Table->Strings()->Items(i)->SetValue(c.Options.Contains(soReplace) && c.Replaced == 0 ? "x x" : "a a");
        changes.Count = 0;
        TSearchReplace search(nullptr);
        const int found = Run(search, "a", c.Options, "b", c.Answers);
        // A find returns the matches found, six here; a replace returns only the replacements
        // made.
        EXPECT_EQ(found, c.Options.Contains(soReplace) ? c.Replaced : 6);
        EXPECT_EQ(changes.Count, c.Changes);
    }
    Table->Unsubscribe(&changes);
}

// While the prompt asks about each match, the person is in charge: no progress and no Cancel box.
TEST_F(SearchReplace, NoProgressWhilePrompting)
{
    // The clock jumps 1000 per read, far past the pacing interval, so any progress report during
    // the prompts would be seen.
    AddString("a a");
    qint64 now = 0;
    bool progressed = false;
    TSearchReplace search(nullptr);
    search.SetClock([&] { return now += 1000; });
    search.OnProgress = [&](TResourceProgressStage stage, int, int, const QString&, bool&) {
        if (stage == psProgress) progressed = true;
    };
    // Yes to the first match and No to the second leaves one replacement.
    EXPECT_EQ(Run(search, "a", {soReplace, soPrompt}, "b", {QMessageBox::Yes, QMessageBox::No}), 1);
    EXPECT_FALSE(progressed);
}

// A string, a menu entry and its sub-entry, a dialog caption and a dialog control are all
// searched. "c(at)?" ignores case by default, so "Cat", "cat" and the "Cat" in "Cats" each become
// "dog", five replacements in all.
TEST_F(SearchReplace, EveryKindOfTextTakesPart)
{
    AddString("one cat");
    auto* menu = new TMenuResourceItem(TResourceIdent::FromOrdinal(1));
    Module.Items()->Add(menu);
    TResourceMenuItem* entry = menu->Items()->Add();
    entry->SetText("&Cat\tF2");
    TResourceMenuItem* sub = entry->Items()->Add();
    sub->SetText("Cat food");
    auto* dialog = new TDialogResourceItem(TResourceIdent::FromOrdinal(2));
    Module.Items()->Add(dialog);
    dialog->SetCaption("Cats");
    TDialogResourceItemControl* label = dialog->Items()->Add();
    label->SetText("cat");
    // A reference to an image resource is not the control's text: replacing in it would break it.
    TDialogResourceItemControl* picture = dialog->Items()->Add();
    const QString reference = TResourceIdent::FromOrdinal(0x63);
    picture->SetText(reference);

    TSearchReplace search(nullptr);
    EXPECT_EQ(Run(search, "c(at)?", {soReplace, soRegularExpression}, "dog", {}), 5);
    EXPECT_EQ(Table->Strings()->Items(0)->Value(), "one dog");
    EXPECT_EQ(entry->Text(), "&dog\tF2");
    EXPECT_EQ(sub->Text(), "dog food");
    EXPECT_EQ(dialog->Caption(), "dogs");
    EXPECT_EQ(label->Text(), "dog");
    EXPECT_EQ(picture->Text(), reference);
    // Messages are grouped by their context, the resource that holds the element: the table once,
    // the menu for its two entries and the dialog for its caption and label.
    std::map<TCustomResourceItem*, int> contexts;
    for (const auto& logged : Messages->Entries) ++contexts[logged.Context];
    EXPECT_EQ(contexts, (std::map<TCustomResourceItem*, int>{{Table, 1}, {menu, 2}, {dialog, 2}}));
}

// A replacement the element refuses is reported with the element; the element keeps its text and the
// walk goes on with the next one.
TEST_F(SearchReplace, RefusedReplacementIsReportedAndTheWalkGoesOn)
{
    // "x" plus 0xFFFE b's is 65535 characters; replacing the x by "yy" would make 65536, which the
    // table refuses with the error checked below.
    const QString full = QStringLiteral("x") + QString(0xFFFE, QLatin1Char('b')); // the longest a table holds
    TResourceStringsString* first = AddString(full);
    TResourceStringsString* second = AddString("x");
    TSearchReplace search(nullptr);
    // Only the replacement in the second string counts; the refused one does not.
    EXPECT_EQ(Run(search, "x", {soReplace}, "yy", {}), 1);
    EXPECT_EQ(first->Value(), full);
    EXPECT_EQ(second->Value(), "yy");
    // The refusal is the second of the three messages, and the third concerns the second string,
    // so the walk went on after the error.
    ASSERT_EQ(Messages->Entries.size(), 3u);
    const auto& refused = Messages->Entries[1];
    EXPECT_EQ(refused.Kind, rmError);
    EXPECT_EQ(refused.Text, "A string of 65536 characters does not fit in a string table; the longest holds 65535");
    EXPECT_EQ(refused.Item, first);
    EXPECT_EQ(refused.Context, Table);
    EXPECT_EQ(Messages->Entries[2].Item, second);
}

// A bad pattern makes Search throw ERegularExpressionError whose message gives the compiler's text
// and the offset.
TEST_F(SearchReplace, BadPatternGivesTheCompilerMessageAndPosition)
{
    AddString("aa");
    const struct {
        const char* Pattern;
        const char* Message;
    } cases[] = {
        {"(a", "Error in regular expression at offset 2: missing closing parenthesis"},
        // Only named groups capture, so there is no group 1.
        {"(a)\\1", "Error in regular expression at offset 4: reference to non-existent subpattern"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pattern);
        TSearchReplace search(nullptr);
        try {
            // Run is expected to throw before it returns, so reaching the next line is a failure.
            Run(search, c.Pattern, {soRegularExpression}, {}, {});
            ADD_FAILURE() << "no error";
        } catch (const ERegularExpressionError& error) {
            EXPECT_EQ(error.Message().toStdString(), c.Message);
        }
    }
    // No pattern got far enough to log a message.
    EXPECT_TRUE(Messages->Entries.empty());
}

// The Search button and its action stay disabled until there is search text.
TEST_F(SearchReplace, SearchFormsEnableSearchOnlyWithText)
{
    TFormReplace form(nullptr);
    EXPECT_EQ(form.windowTitle(), "Search and Replace");
    EXPECT_EQ(form.ActionSearch()->text(), "OK");
    EXPECT_FALSE(form.ActionSearch()->isEnabled());
    auto* button = form.findChild<QPushButton*>("ButtonSearch");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    form.SetSearchText("x");
    EXPECT_TRUE(form.ActionSearch()->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "OK");
    // Execute goes through OnExecute; clicking the button and returning the dialog's result makes
    // Execute report whether that click accepted the form.
    form.OnExecute = [](QDialog& dialog) {
        dialog.findChild<QPushButton*>("ButtonSearch")->click();
        return dialog.result();
    };
    EXPECT_TRUE(form.Execute());
}

// Through the real main window offscreen: the menu, the forms and the prompt answered by a script, the
// messages in the Messages pane and a bad pattern in the error box.
namespace {
// Routes every modal dialog of the main window. A replace form records the fields it opened with,
// as "replace:search>replacement" with " prompt" when ticked, then takes the scripted values and
// is accepted. A find form records "find:" and its text the same way. Any other dialog is treated
// as the confirmation and goes to Confirm.
class TSearchPrompts : public TScriptedPrompts {
public:
    int ExecuteModal(QDialog& form) override
    {
        // With Accept false, a form that casts to TFormSearch is refused before it is recorded or
        // filled.
        if (!Accept && qobject_cast<TFormSearch*>(&form)) return QDialog::Rejected;
        if (auto* replace = qobject_cast<TFormReplace*>(&form)) {
            Shown << QStringLiteral("replace:") + replace->SearchText() + QLatin1Char('>') + replace->ReplaceText() +
                         (replace->Prompt() ? QStringLiteral(" prompt") : QString());
            replace->SetSearchText(Search);
            replace->SetReplaceText(Replace);
            replace->SetPrompt(Prompt);
            replace->SetRegularExpression(Regular);
            return QDialog::Accepted;
        }
        if (auto* find = qobject_cast<TFormSearch*>(&form)) {
            Shown << QStringLiteral("find:") + find->SearchText();
            find->SetSearchText(Search);
            find->SetRegularExpression(Regular);
            return QDialog::Accepted;
        }
        return Confirm(form);
    }
    QString Search, Replace;
    bool Prompt = false;
    bool Regular = false;
    bool Accept = true;
    QStringList Shown;
    TConfirmScript Confirm;
};

class SearchReplaceWindow : public ::testing::Test {
protected:
    // The window takes ownership of the prompts while Script keeps a plain pointer to them; the
    // window is shown and settled before the table is added to its module.
    void SetUp() override
    {
        koResourceItemString_Initialize();
        auto prompts = std::make_unique<TSearchPrompts>();
        Script = prompts.get();
        Form = std::make_unique<TFormMain>(std::move(prompts));
        Form->show();
        Settle();
        Table = new TStringListResourceItem();
        Form->FrameAtelier()->ResourceModule()->Items()->Add(Table);
    }
    void TearDown() override
    {
        // The window goes before the string kind is finalised.
        Form.reset();
        koResourceItemString_Finalize();
    }
    TMainWindowUnits Units;
    TSearchPrompts* Script = nullptr;
    std::unique_ptr<TFormMain> Form;
    TStringListResourceItem* Table = nullptr;
};
} // namespace

TEST_F(SearchReplaceWindow, ReplaceAndFindThroughTheMenus)
{
    TResourceStringsString* first = Table->Strings()->Add();
    first->SetValue("Hello world");
    TResourceStringsString* second = Table->Strings()->Add();
    second->SetValue("world");
    // Lets the window take in the new strings before the menus are used.
    Settle();

    QStringList menus;
    for (QAction* action : Form->menuBar()->actions()) menus << action->text();
    EXPECT_EQ(menus.mid(0, 3), (QStringList{"&File", "&Search", "&View"}));
    EXPECT_EQ(Form->Action("ActionSearchFind")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(Form->Action("ActionSearchReplace")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    Script->Search = "world";
    Script->Replace = "there";
    Script->Prompt = true;
    // No for the match in "Hello world" and Yes to All for the one in "world", so only the second
    // text changes, after two prompts.
    Script->Confirm.Answers = {QMessageBox::No, QMessageBox::YesToAll};
    Form->Action("ActionSearchReplace")->trigger();
    Settle();
    EXPECT_EQ(first->Value(), "Hello world");
    EXPECT_EQ(second->Value(), "there");
    EXPECT_EQ(Script->Confirm.Asked, (QStringList{"Replace this occurance of 'world'?", "Replace this occurance of 'world'?"}));
    EXPECT_TRUE(Form->Dirty());
    Form->FlushMessages();
    QStringList rows;
    for (int i = 0; i < Form->MessageList()->rowCount(); ++i) rows << Form->MessageList()->Text(i);
    // One Found per match, whatever the answer, followed by the summary with the count of
    // replacements.
    EXPECT_EQ(rows, (QStringList{"Found: 'Hello world'", "Found: 'world'", "Replaced 1 matches"}));

    // The next form starts from what the last one chose, with Prompt unticked by Yes to All.
    Script->Search = "(?<w>o)";
    // Every "o" in "Hello world" becomes "there": "Hell" + "there" + " w" + "there" + "rld".
    Script->Prompt = false;
    Script->Regular = true;
    Form->Action("ActionSearchReplace")->trigger();
    EXPECT_EQ(first->Value(), "Hellthere wthererld");
    Script->Search = "there";
    Script->Regular = false;
    Form->Action("ActionSearchFind")->trigger();
    // The first replace form opened empty; the second showed the last search and replacement
    // without " prompt", which Yes to All cleared; the find form showed the last pattern.
    EXPECT_EQ(Script->Shown, (QStringList{"replace:>", "replace:world>there", "find:(?<w>o)"}));
    Form->FlushMessages();
    const int rowCount = Form->MessageList()->rowCount();
    // "there" now occurs twice in the first text and once in the second, giving the summary "Found
    // 3 matches".
    EXPECT_EQ(Form->MessageList()->Text(rowCount - 1), "Found 3 matches");
    EXPECT_TRUE(Script->Confirm.Answers.empty());

    Script->Search = "(";
    Script->Regular = true;
    Form->Action("ActionSearchFind")->trigger();
    ASSERT_FALSE(Script->Errors.isEmpty());
    // A bad pattern ends in the error list with the prefix and the offset.
    EXPECT_EQ(Script->Errors.last(), "Atelier: Error in regular expression at offset 1: missing closing parenthesis");

    // A cancelled form changes nothing and logs nothing.
    Form->FlushMessages();
    // The row count before the cancelled form, compared with the count after it.
    const int before = Form->MessageList()->rowCount();
    Script->Accept = false;
    Script->Search = "there";
    Script->Regular = false;
    Form->Action("ActionSearchFind")->trigger();
    Form->FlushMessages();
    EXPECT_EQ(Form->MessageList()->rowCount(), before);
    // The refused form leaves the last pattern and its regular-expression option as they were.
    EXPECT_EQ(Form->SearchReplace()->SearchString(), "(");
    EXPECT_TRUE(Form->SearchReplace()->SearchOptions().Contains(soRegularExpression));
}

// A long replace in the real window: after a moment the Cancel box comes up over the window, and its
// Cancel button, clicked while the walk goes on, ends it; the box goes and the log says what happened.
TEST_F(SearchReplaceWindow, CancelBoxEndsALongReplace)
{
    // 400 texts with two matches each, so a full replace would make 800.
    for (int i = 0; i < 400; ++i) Table->Strings()->Add()->SetValue("a a");
    Settle();
    qint64 now = 0;
    // Each clock read moves 3 units, so the walk soon passes the moment at which the Cancel box
    // appears.
    Form->SetClock([&now] { return now += 3; });

    // Clicked as soon as the event loop runs, which it does only while the box shows.
    bool boxShown = false;
    bool otherWindowsBlocked = false;
    // The lambda checks that the box is visible and application modal and that its label names the
    // replace, then clicks its Cancel button; a failed ASSERT returns from the lambda only.
    QTimer::singleShot(0, Form.get(), [&] {
        QProgressDialog* box = Form->CancelBox();
        ASSERT_NE(box, nullptr);
        boxShown = box->isVisible();
        otherWindowsBlocked = box->windowModality() == Qt::ApplicationModal;
        EXPECT_TRUE(box->labelText().startsWith("Replacing: ")) << box->labelText().toStdString();
        auto* cancel = box->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    Script->Search = "a";
    Script->Replace = "b";
    Form->Action("ActionSearchReplace")->trigger();
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(otherWindowsBlocked);
    // Once the walk has ended, the box has gone and the progress bar is hidden.
    EXPECT_EQ(Form->CancelBox(), nullptr);
    EXPECT_TRUE(Form->ProgressBar()->isHidden());

    int replaced = 0;
    // Each replacement inserts exactly one 'b', so counting them gives the number of replacements
    // made.
    for (int i = 0; i < Table->Strings()->Count(); ++i) replaced += int(Table->Strings()->Items(i)->Value().count('b'));
    EXPECT_GT(replaced, 0);
    EXPECT_LT(replaced, 800);
    Form->FlushMessages();
    const TMessageListModel* list = Form->MessageList();
    ASSERT_GE(list->rowCount(), 2);
    // The last two rows note the cancel and then give the exact count of replacements made before
    // it.
    EXPECT_EQ(list->Text(list->rowCount() - 2), "Cancelled before every text was searched");
    EXPECT_EQ(list->Text(list->rowCount() - 1), QStringLiteral("Replaced %1 matches").arg(replaced));
    EXPECT_TRUE(Script->Errors.isEmpty()) << Script->Errors.join('\n').toStdString();
}
