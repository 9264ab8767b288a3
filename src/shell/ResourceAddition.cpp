#include "ResourceAddition.h"

#include "model/koResourcesItem.h"
#include "platform/Format.h"

namespace {
const char* const SAddStep = "Add %s %s";
} // namespace

TResourceAddition::TResourceAddition(TFrameAtelier* Frame, const std::vector<TCustomResourceItem*>& Items, const QString& Name)
    : FName(Name.isEmpty() ? Format(SAddStep, {Items.front()->FriendlyTypeName(), Items.front()->FriendlyName()}) : Name),
      FRemoval(std::make_unique<TResourceRemoval>(Frame, Items))
{
}

void TResourceAddition::Redo()
{
    if (!FDone) {
        FDone = true;
        return;
    }
    FRemoval->Undo();
}

void TResourceAddition::Undo() { FRemoval->Redo(); }
