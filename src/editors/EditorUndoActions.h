// The Undo and Redo actions of an editor that keeps its own steps: their keys work within the editor,
// their texts name the step they take.
#pragma once

#include <functional>

class QAction;
class QWidget;
class TCustomUndoManager;

struct TEditorUndoActions {
    QAction* Undo = nullptr;
    QAction* Redo = nullptr;
};

// The two actions, owned by and added to Editor (Ctrl+Z or Alt+Backspace, Ctrl+Y or Ctrl+Shift+Z); each
// runs its function, an error shown as any handler's.
TEditorUndoActions AddEditorUndoActions(QWidget* Editor, const std::function<void()>& Undo, const std::function<void()>& Redo);
// Enabled where Editing and the manager has a step that way, named after it.
void UpdateEditorUndoActions(const TEditorUndoActions& Actions, TCustomUndoManager& Manager, bool Editing);
