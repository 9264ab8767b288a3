// The history of the workspace's own commands (those of the resource tree), apart from the editors'
// histories; the window's Undo and Redo take the steps of both in the order they were made.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One command of the workspace that can be taken back: Redo does it (the first time too), Undo takes it
// back. Either raises, having changed nothing, when it cannot be done now.
class TWorkspaceStep {
public:
    virtual ~TWorkspaceStep() = default;
    virtual QString Name() const = 0;
    virtual void Redo() = 0;
    virtual void Undo() = 0;
};

class TWorkspaceHistory {
public:
    // Does the command (its Redo) and keeps it as the last step; the steps that could be redone go. A
    // command that raises is not kept.
    void Do(std::unique_ptr<TWorkspaceStep> Step);
    bool CanUndo() const { return FPointer > 0; }
    bool CanRedo() const { return FPointer < FSteps.size(); }
    // The names of the steps Undo and Redo take; empty where there is none.
    QString PeekUndo() const;
    QString PeekRedo() const;
    // When the steps Undo and Redo take were made (StepStamp); 0 where there is none.
    int64_t UndoStamp() const { return CanUndo() ? FStamps[FPointer - 1] : 0; }
    int64_t RedoStamp() const { return CanRedo() ? FStamps[FPointer] : 0; }
    // A step that raises stays where it was.
    void Undo();
    void Redo();
    // The steps that could be redone go (the newest first), a newer step made in another history.
    void DropRedo();
    // Every step goes (with whatever it holds), the module they were steps of going.
    void Clear();

private:
    std::vector<std::unique_ptr<TWorkspaceStep>> FSteps;
    std::vector<int64_t> FStamps; // one per step
    std::size_t FPointer = 0; // the steps below it are done
};

// The stamps of one history's steps each way (0 for none), for the window's one order of steps.
struct THistoryStamps {
    int64_t Undo = 0;
    int64_t Redo = 0;
};
// The index of the history whose step the window's Undo takes (the latest step done); -1 for none.
int LatestUndo(const std::vector<THistoryStamps>& Histories);
// The index of the history whose step the window's Redo takes: the earliest step undone that is later
// than every step still done (one undone before a newer step was made lies behind it, as a single
// history drops it); -1 for none.
int NextRedo(const std::vector<THistoryStamps>& Histories);
