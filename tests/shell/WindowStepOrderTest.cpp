// The window's one order of steps over its histories (the tree's and editors' own): Undo takes the latest
// step made wherever it was made, Redo goes forward in the same order, and a step undone before a newer
// one was made is not redone past it.
#include "shell/WorkspaceHistory.h"
#include "shell/koUndoService.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

// Its own names: the test files of a folder compile together.
namespace window_step_order_test {

namespace {

// An editor's part of state: a text.
class TTextPart : public IUndoProvider {
public:
    QByteArray Text = "0";
    void SaveState(TStream& Stream) override
    {
        Stream.WriteDWord(uint32_t(Text.size()));
        Stream.WriteBytes(Text);
    }
    void RestoreState(TStream& Stream) override { Text = Stream.ReadBytes(int(Stream.ReadDWord())); }
};

// A tree command that only counts.
class TCountStep : public TWorkspaceStep {
public:
    TCountStep(QString Name, int& Count) : FName(std::move(Name)), FCount(Count) {}
    QString Name() const override { return FName; }
    void Redo() override { ++FCount; }
    void Undo() override { --FCount; }

private:
    QString FName;
    int& FCount;
};

// A window of one tree history and two editors' histories, stepped as the window steps them.
class TWindow {
public:
    TWindow()
    {
        for (int i = 0; i < 2; ++i) {
            Editors[i].RegisterUndoProvider(Parts[i]);
            Editors[i].SaveState();
        }
    }
    void Edit(int Editor, const char* Text)
    {
        Parts[Editor]->Text = Text;
        Editors[Editor].CommitState(QString::fromLatin1(Text));
        Editors[Editor].SaveState();
    }
    void Command(const char* Name) { Tree.Do(std::make_unique<TCountStep>(QString::fromLatin1(Name), Commands)); }
    // The name of the step the window's Undo (Redo: Forward) took; empty when it had none.
    QString Step(bool Forward)
    {
        std::vector<THistoryStamps> stamps{{Tree.UndoStamp(), Tree.RedoStamp()}};
        for (TCustomUndoManager& editor : Editors) stamps.push_back({editor.UndoStamp(), editor.RedoStamp()});
        const int index = Forward ? NextRedo(stamps) : LatestUndo(stamps);
        if (index < 0) return {};
        if (index == 0) {
            const QString name = Forward ? Tree.PeekRedo() : Tree.PeekUndo();
            Forward ? Tree.Redo() : Tree.Undo();
            return name;
        }
        TCustomUndoManager& editor = Editors[index - 1];
        const QString name = Forward ? editor.PeekRedo() : editor.PeekUndo();
        Forward ? editor.Redo() : editor.Undo();
        return name;
    }
    QStringList Walk(bool Forward)
    {
        QStringList names;
        for (QString name = Step(Forward); !name.isEmpty(); name = Step(Forward)) names << name;
        return names;
    }
    QString State() const { return QString::fromLatin1(Parts[0]->Text + "/" + Parts[1]->Text) + QStringLiteral("/%1").arg(Commands); }

    TWorkspaceHistory Tree;
    TCustomUndoManager Editors[2];
    std::shared_ptr<TTextPart> Parts[2] = {std::make_shared<TTextPart>(), std::make_shared<TTextPart>()};
    int Commands = 0;
};

} // namespace

// Steps made in turn in two editors and the tree come back in reverse order whatever history holds them,
// and go forward again in the order they were made; every state in between is the one the steps left.
TEST(WindowStepOrder, UndoAndRedoWalkTheStepsInTheOrderMade)
{
    TWindow w;
    w.Edit(0, "a");
    w.Command("clone");
    w.Edit(1, "b");
    w.Edit(0, "c");
    ASSERT_EQ(w.State(), QStringLiteral("c/b/1"));

    EXPECT_EQ(w.Step(false), QStringLiteral("c"));
    EXPECT_EQ(w.State(), QStringLiteral("a/b/1"));
    EXPECT_EQ(w.Step(false), QStringLiteral("b"));
    EXPECT_EQ(w.State(), QStringLiteral("a/0/1"));
    EXPECT_EQ(w.Step(false), QStringLiteral("clone"));
    EXPECT_EQ(w.State(), QStringLiteral("a/0/0"));
    EXPECT_EQ(w.Walk(false), QStringList{QStringLiteral("a")});
    EXPECT_EQ(w.State(), QStringLiteral("0/0/0"));

    EXPECT_EQ(w.Walk(true), (QStringList{"a", "clone", "b", "c"}));
    EXPECT_EQ(w.State(), QStringLiteral("c/b/1"));
}

// Cases of a newer step made after some undos: steps undone before it are not redone past it (as one
// history drops its redo tail), and Undo then takes the newer step first.
TEST(WindowStepOrder, AStepMadeAfterUndosLeavesTheUndoneStepsBehind)
{
    struct TCase {
        const char* Name;
        std::function<void(TWindow&)> NewStep;
        QStringList Undone; // Undo to the start after the new step
    };
    const TCase cases[] = {
        {"an edit in the editor the undone steps were not made in", [](TWindow& w) { w.Edit(1, "d"); }, {"d", "clone", "a"}},
        {"an edit in the editor of the undone edit", [](TWindow& w) { w.Edit(0, "d"); }, {"d", "clone", "a"}},
        {"a tree command", [](TWindow& w) { w.Command("add"); }, {"add", "clone", "a"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWindow w;
        w.Edit(0, "a");
        w.Command("clone");
        w.Edit(0, "c");
        ASSERT_EQ(w.Step(false), QStringLiteral("c"));
        c.NewStep(w);
        EXPECT_EQ(w.Step(true), QString()) << "the undone step lies behind the newer one";
        EXPECT_EQ(w.Walk(false), c.Undone);
    }
}

// Stamps of states kept one after another grow, in one history and across two.
TEST(WindowStepOrder, StampsGrowAcrossHistories)
{
    TWindow w;
    w.Edit(0, "a");
    const int64_t first = w.Editors[0].UndoStamp();
    w.Command("clone");
    const int64_t second = w.Tree.UndoStamp();
    w.Edit(1, "b");
    const int64_t third = w.Editors[1].UndoStamp();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    w.Editors[1].Undo();
    EXPECT_EQ(w.Editors[1].RedoStamp(), third) << "a step keeps its stamp when undone";
    EXPECT_EQ(w.Editors[1].UndoStamp(), 0);
}

// A history whose redo was dropped (a newer step made in another history) goes on from the state it
// shows: Undo takes back the step before it, Redo brings back only that one, and a new step is kept.
TEST(WindowStepOrder, AHistoryWhoseRedoWentStepsOnFromWhereItStands)
{
    TWindow w;
    w.Edit(0, "a");
    w.Edit(0, "b");
    w.Editors[0].Undo();
    ASSERT_EQ(w.State(), QStringLiteral("a/0/0"));
    w.Editors[0].Stack()->DropRedo();
    EXPECT_FALSE(w.Editors[0].CanRedo());
    EXPECT_EQ(w.Editors[0].PeekUndo(), QStringLiteral("a"));
    w.Editors[0].Undo();
    EXPECT_EQ(w.State(), QStringLiteral("0/0/0"));
    w.Editors[0].Redo();
    EXPECT_EQ(w.State(), QStringLiteral("a/0/0"));
    EXPECT_FALSE(w.Editors[0].CanRedo()) << "the dropped step came back";
    w.Edit(0, "c");
    w.Editors[0].Undo();
    EXPECT_EQ(w.State(), QStringLiteral("a/0/0"));

    w.Command("clone");
    w.Command("add");
    w.Tree.Undo();
    w.Tree.DropRedo();
    EXPECT_FALSE(w.Tree.CanRedo());
    EXPECT_EQ(w.Tree.RedoStamp(), 0);
    w.Tree.Undo();
    w.Tree.Redo();
    EXPECT_EQ(w.Commands, 1);
    EXPECT_FALSE(w.Tree.CanRedo());
}

} // namespace window_step_order_test
