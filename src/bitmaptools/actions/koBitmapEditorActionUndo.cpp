#include "koBitmapEditorActionUndo.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/UpdateGuard.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char* const SUndo = "Undo %s";
const char* const SUndoHint = "Undo the last modification (%s)";
const char* const SRedo = "Redo %s";
const char* const SRedoHint = "Redo the last undone modification (%s)";

const char* const UndoStateID = "undo";
constexpr int UndoLimit = 32;

// The history as the editor keeps it among its tool states.
class TToolStateUndoStack : public TUndoStack, public IInterface {
public:
    using TUndoStack::TUndoStack;
};

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> UndoFactories;

QString UndoText(IUndoStack* Stack)
{
    return Stack && Stack->GetCanUndo() ? Stack->PeekUndo() : QString();
}

QString RedoText(IUndoStack* Stack)
{
    return Stack && Stack->GetCanRedo() ? Stack->PeekRedo() : QString();
}

} // namespace

// --- TCustomBitmapEditorActionUndo ---

TCustomBitmapEditorActionUndo::TCustomBitmapEditorActionUndo(IBitmapEditor* ABitmapEditor)
    : TCustomBitmapEditorAction(ABitmapEditor)
{
    ATELIER_ASSERT(ABitmapEditor != nullptr);
    FSubscribed = true;
    ABitmapEditor->Subscribe(this);
}

TCustomBitmapEditorActionUndo::~TCustomBitmapEditorActionUndo()
{
    if (FSubscribed) {
        try {
            BitmapEditor()->Unsubscribe(this);
        } catch (...) {
            // A destructor must not throw; the history is let go below either way.
        }
    }
    FState.reset();
    FStack.reset();
}

TUndoStack* TCustomBitmapEditorActionUndo::History() const
{
    auto* stack = dynamic_cast<TUndoStack*>(FStack.get());
    ATELIER_ASSERT(stack != nullptr);
    return stack;
}

TMemoryStream& TCustomBitmapEditorActionUndo::State()
{
    if (!FState) FState = std::make_unique<TMemoryStream>();
    return *FState;
}

void TCustomBitmapEditorActionUndo::ClearState()
{
    if (FState) FState->Clear();
}

void TCustomBitmapEditorActionUndo::BitmapEditorNotification(IBitmapEditor* BitmapEditor, uint8_t Kind)
{
    switch (Kind) {
    case enSubscribed: {
        FStack = std::dynamic_pointer_cast<IUndoStack>(BitmapEditor->GetToolState(QString::fromLatin1(UndoStateID)));
        if (!FStack) {
            auto stack = std::make_shared<TToolStateUndoStack>(UndoLimit);
            BitmapEditor->SetToolState(QString::fromLatin1(UndoStateID), stack);
            FStack = stack;
        }
        break;
    }
    case enUnsubscribed:
        // Also sent when the editor is destroyed: there is nothing left to unsubscribe from then.
        FSubscribed = false;
        FStack.reset();
        BitmapEditor->SetToolState(QString::fromLatin1(UndoStateID), nullptr);
        break;
    default:
        break;
    }
}

void TCustomBitmapEditorActionUndo::Execute(TBitmap32&)
{
    ATELIER_ASSERT(FStack != nullptr);
    IBitmapEditor* editor = BitmapEditor();
    ClearState();
    Step();
    State().SetPosition(0);
    FStack->BeginChange();
    TFinally endChange([this] { FStack->EndChange(); });
    editor->LockFloat();
    TFinally unlockFloat([editor] { editor->UnlockFloat(); });
    editor->BeginUpdate();
    TFinally endUpdate([editor] { editor->EndUpdate(true); });
    editor->UndoProviders()->RestoreState(State());
    ClearState();
    editor->Changed(GetCaption());
}

// --- TBitmapEditorActionUndo ---

QString TBitmapEditorActionUndo::GetCaption()
{
    return Format(QString::fromLatin1(SUndo), {UndoText(FStack.get())});
}

QString TBitmapEditorActionUndo::GetHint()
{
    return Format(QString::fromLatin1(SUndoHint), {UndoText(FStack.get())});
}

const TBitmapEditorDescriptor TBitmapEditorActionUndo::Descriptor{
    .ShortCut = TShortCut(uint16_t(scCtrl | 'Z')), .Glyph = "ACTION_UNDO16", .GlyphIdent = "undo"};

bool TBitmapEditorActionUndo::GetEnabled()
{
    return FStack && FStack->GetCanUndo();
}

void TBitmapEditorActionUndo::BitmapEditorNotification(IBitmapEditor* BitmapEditor, uint8_t Kind)
{
    inherited::BitmapEditorNotification(BitmapEditor, Kind);
    if (!FStack) return;
    switch (Kind) {
    // The state before the update goes straight into the history's file: a picture's layers would
    // otherwise wait in memory for as long as the update runs.
    case enBeginUpdate:
        if (!FStack->GetChanging()) BitmapEditor->UndoProviders()->SaveState(History()->BeginPending());
        break;
    case enCommitted:
        // Without a state saved at the start of the update there is nothing a step could restore.
        if (!FStack->GetChanging() && History()->PendingSize() > 0) {
            // A gesture that left every pixel, layer, selection and the hot spot as they were is no step.
            // The state before is small (layer pixels are kept apart, as bands), so it is read to compare.
            const QByteArray before = History()->PendingBytes();
            TMemoryStream now;
            BitmapEditor->UndoProviders()->SaveState(now);
            if (now.ToByteArray() == before)
                History()->DropPending();
            else
                History()->PushPending(BitmapEditor->GetChangeAction());
        }
        break;
    case enUncommitted:
    case enUnchanged:
        History()->DropPending();
        break;
    default:
        break;
    }
}

void TBitmapEditorActionUndo::Step()
{
    FStack->Undo(State());
}

void TBitmapEditorActionUndo::Execute(TBitmap32& Buffer)
{
    ATELIER_ASSERT(FStack != nullptr);
    // Only when there is a step to undo: otherwise the stored state would be a stray entry.
    if (FStack->GetCanUndo() && !FStack->GetCanRedo()) {
        BitmapEditor()->UndoProviders()->SaveState(History()->BeginPending());
        History()->StorePending(FStack->PeekUndo());
    }
    inherited::Execute(Buffer);
}

// --- TBitmapEditorActionRedo ---

QString TBitmapEditorActionRedo::GetCaption()
{
    return Format(QString::fromLatin1(SRedo), {RedoText(FStack.get())});
}

QString TBitmapEditorActionRedo::GetHint()
{
    return Format(QString::fromLatin1(SRedoHint), {RedoText(FStack.get())});
}

const TBitmapEditorDescriptor TBitmapEditorActionRedo::Descriptor{
    .ShortCut = TShortCut(uint16_t(scCtrl | scShift | 'Z')), .Glyph = "ACTION_REDO16", .GlyphIdent = "redo"};

bool TBitmapEditorActionRedo::GetEnabled()
{
    return FStack && FStack->GetCanRedo();
}

void TBitmapEditorActionRedo::Step()
{
    FStack->Redo(State());
}

void koBitmapEditorActionUndo_Initialize()
{
    if (!UndoFactories.empty()) return;
    UndoFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionUndo::ClassInfo(), QStringLiteral("edit"), QStringLiteral("undo"), 0, 0));
    UndoFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionRedo::ClassInfo(), QStringLiteral("edit"), QStringLiteral("redo"), 1, 0));
}

void koBitmapEditorActionUndo_Finalize()
{
    while (!UndoFactories.empty()) UndoFactories.pop_back();
}
