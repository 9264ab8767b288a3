// The history of the workspace's own commands (those of the resource tree), apart from the editors'
// histories: Ctrl+Z with the tree focused takes back its last step.
#pragma once

#include <QString>

#include <cstddef>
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
    // A step that raises stays where it was.
    void Undo();
    void Redo();
    // Every step goes (with whatever it holds), the module they were steps of going.
    void Clear();

private:
    std::vector<std::unique_ptr<TWorkspaceStep>> FSteps;
    std::size_t FPointer = 0; // the steps below it are done
};
