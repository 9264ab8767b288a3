// The Undo and Redo actions of an editor that keeps its own steps: their keys work within the editor,
// their texts name the step they take.
#pragma once

#include "shell/koUndoService.h"

#include <QByteArray>

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDataStream;
class QWidget;
class TCustomResourceItem;

struct TEditorUndoActions {
    QAction* Undo = nullptr;
    QAction* Redo = nullptr;
};

inline constexpr const char* SEditorUndoAction = "ActionEditorUndo";
inline constexpr const char* SEditorRedoAction = "ActionEditorRedo";

// The two actions, owned by and added to Editor (Ctrl+Z or Alt+Backspace, Ctrl+Y or Ctrl+Shift+Z); each
// runs its function, an error shown as any handler's.
TEditorUndoActions AddEditorUndoActions(QWidget* Editor, const std::function<void()>& Undo, const std::function<void()>& Redo);
// Enabled where Editing and the manager has a step that way, named after it.
void UpdateEditorUndoActions(const TEditorUndoActions& Actions, TCustomUndoManager& Manager, bool Editing);

// A provider whose state is one block of bytes: Save gives them, Restore takes them back.
class TBytesUndoProvider : public IUndoProvider {
public:
    TBytesUndoProvider(std::function<QByteArray()> Save, std::function<void(const QByteArray&)> Restore);
    void SaveState(TStream& Stream) override;
    void RestoreState(TStream& Stream) override;

private:
    std::function<QByteArray()> FSave;
    std::function<void(const QByteArray&)> FRestore;
};

// An undo manager of its own for an editor, with Provider; it holds the state as it stands when Editing.
std::unique_ptr<TCustomUndoManager> NewEditorUndoManager(const IUndoProviderPtr& Provider, bool Editing);

// The other items one #define gives values of together with Item's (the edit check's linked items): a
// step that changed the definition changed them too, and gives them back with it. Known names them by
// index in the states.
class TLinkedItemsState {
public:
    void Write(QDataStream& Out, TCustomResourceItem* Item);
    // Gives them back, unchecked (every state was accepted when it was made); call under a
    // TItemEditCheckPause, before the editor's own item.
    void Read(QDataStream& In);

private:
    std::vector<QPointer<TCustomResourceItem>> FKnown;
};
