/*
 * Keeps a workspace's steps in order, with FPointer just past the last one done and a stamp stored
 * for each step. Do, Undo and Redo run the step before touching the list or the pointer.
 * LatestUndo and NextRedo compare several histories' stamps to choose which history undoes or
 * redoes next.
 */
#include "WorkspaceHistory.h"

#include "platform/Exceptions.h"
#include "koUndoService.h"

#include <algorithm>

void TWorkspaceHistory::Do(std::unique_ptr<TWorkspaceStep> Step)
{
    ATELIER_ASSERT(Step != nullptr);
    // Runs first, so a step that raises leaves the history as it was.
    Step->Redo();
    // Dropped from the newest: a later step may hold what an earlier one gave back.
    while (FSteps.size() > FPointer) FSteps.pop_back();
    FStamps.resize(FSteps.size());
    FSteps.push_back(std::move(Step));
    FStamps.push_back(StepStamp());
    FPointer = FSteps.size();
}

QString TWorkspaceHistory::PeekUndo() const { return CanUndo() ? FSteps[FPointer - 1]->Name() : QString(); }

QString TWorkspaceHistory::PeekRedo() const { return CanRedo() ? FSteps[FPointer]->Name() : QString(); }

void TWorkspaceHistory::Undo()
{
    ATELIER_ASSERT(CanUndo());
    // The pointer moves only once the step's Undo returns.
    FSteps[FPointer - 1]->Undo();
    --FPointer;
}

void TWorkspaceHistory::Redo()
{
    ATELIER_ASSERT(CanRedo());
    FSteps[FPointer]->Redo();
    ++FPointer;
}

void TWorkspaceHistory::DropRedo()
{
    while (FSteps.size() > FPointer) FSteps.pop_back();
    FStamps.resize(FSteps.size());
}

void TWorkspaceHistory::Clear()
{
    // The newest first, as in Do.
    while (!FSteps.empty()) FSteps.pop_back();
    FStamps.clear();
    FPointer = 0;
}

int LatestUndo(const std::vector<THistoryStamps>& Histories)
{
    int latest = -1;
    for (int i = 0; i < int(Histories.size()); ++i)
        if (Histories[size_t(i)].Undo != 0 && (latest < 0 || Histories[size_t(i)].Undo > Histories[size_t(latest)].Undo)) latest = i;
    return latest;
}

int NextRedo(const std::vector<THistoryStamps>& Histories)
{
    int64_t done = 0;
    for (const THistoryStamps& history : Histories) done = std::max(done, history.Undo);
    int next = -1;
    for (int i = 0; i < int(Histories.size()); ++i) {
        const int64_t redo = Histories[size_t(i)].Redo;
        // Only redos stamped after every history's newest undo qualify; with undos 5 and 9, redo
        // stamps 7 and 12 pick the 12.
        if (redo > done && (next < 0 || redo < Histories[size_t(next)].Redo)) next = i;
    }
    return next;
}
