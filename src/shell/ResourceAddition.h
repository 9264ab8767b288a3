// Add Resource (and the commands that add one: Clone Resource, Add from file) as one step of the
// workspace's history, so that the tree's Undo takes its steps back in the order they were done: Undo
// removes what the command added, Redo gives it back where it was.
#pragma once

#include "ResourceRemoval.h"
#include "WorkspaceHistory.h"

#include <QString>

#include <memory>
#include <vector>

class TFrameAtelier;
class TCustomResourceItem;

class TResourceAddition : public TWorkspaceStep {
public:
    // Items: the top items the command added, already in the module and the tree.
    // Name: the step's name where the command is not Add Resource ("Clone Dialog IDD_MAIN").
    TResourceAddition(TFrameAtelier* Frame, const std::vector<TCustomResourceItem*>& Items, const QString& Name = QString());
    QString Name() const override { return FName; }
    // The first time nothing: the command added the items itself.
    void Redo() override;
    void Undo() override;

private:
    QString FName;
    bool FDone = false;
    // The addition taken back is a removal of the added items.
    std::unique_ptr<TResourceRemoval> FRemoval;
};
