// The Undo and Redo actions of an editor that keeps its own steps: their keys work within the editor,
// their texts name the step they take.
#pragma once

#include "shell/koUndoService.h"

#include <QByteArray>

#include <functional>
#include <memory>

class QAction;
class QWidget;

struct TEditorUndoActions {
    QAction* Undo = nullptr;
    QAction* Redo = nullptr;
};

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
