#include "WorkspaceHistory.h"

#include "platform/Exceptions.h"

void TWorkspaceHistory::Do(std::unique_ptr<TWorkspaceStep> Step)
{
    ATELIER_ASSERT(Step != nullptr);
    Step->Redo();
    // Dropped from the newest: a later step may hold what an earlier one gave back.
    while (FSteps.size() > FPointer) FSteps.pop_back();
    FSteps.push_back(std::move(Step));
    FPointer = FSteps.size();
}

QString TWorkspaceHistory::PeekUndo() const { return CanUndo() ? FSteps[FPointer - 1]->Name() : QString(); }

QString TWorkspaceHistory::PeekRedo() const { return CanRedo() ? FSteps[FPointer]->Name() : QString(); }

void TWorkspaceHistory::Undo()
{
    ATELIER_ASSERT(CanUndo());
    FSteps[FPointer - 1]->Undo();
    --FPointer;
}

void TWorkspaceHistory::Redo()
{
    ATELIER_ASSERT(CanRedo());
    FSteps[FPointer]->Redo();
    ++FPointer;
}

void TWorkspaceHistory::Clear()
{
    // The newest first, as in Do.
    while (!FSteps.empty()) FSteps.pop_back();
    FPointer = 0;
}
