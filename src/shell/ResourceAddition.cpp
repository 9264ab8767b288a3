#include "ResourceAddition.h"

TResourceAddition::TResourceAddition(TFrameAtelier* Frame, const QString& Name, const std::vector<TCustomResourceItem*>& Items)
    : FName(Name), FRemoval(Frame, Items)
{
}

void TResourceAddition::Redo()
{
    if (FDone) FRemoval.Undo();
    FDone = true;
}

void TResourceAddition::Undo() { FRemoval.Redo(); }
