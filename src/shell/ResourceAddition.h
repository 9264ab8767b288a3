// A resource made by a command of the tree (Clone Resource) as one step of the workspace's history: its
// undo takes the items out as Remove Resource would (with the symbols made for them), its redo gives
// them back where they were.
#pragma once

#include "ResourceRemoval.h"
#include "WorkspaceHistory.h"

#include <QString>

#include <vector>

class TCustomResourceItem;
class TFrameAtelier;

class TResourceAddition : public TWorkspaceStep {
public:
    // Items: the top items the command made, already in the module and the tree.
    TResourceAddition(TFrameAtelier* Frame, const QString& Name, const std::vector<TCustomResourceItem*>& Items);
    QString Name() const override { return FName; }
    // The first time the command has done it already.
    void Redo() override;
    void Undo() override;

private:
    QString FName;
    TResourceRemoval FRemoval;
    bool FDone = false;
};
