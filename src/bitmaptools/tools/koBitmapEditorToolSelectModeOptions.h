#pragma once

// Four buttons for the selection mode (replace, add, subtract, intersect), shared by the selection
// tools' panels. The buttons follow the editor's mode, which the modifier keys change as the pointer
// moves.

#include "bitmapeditor/koBitmapEditorAPI.h"

#include <QFrame>

#include <functional>

class QAction;
class QActionGroup;
class QTimer;
class QToolBar;
class TCustomBitmapEditorTool;

class TFrameBitmapEditorToolSelectModeOptions : public QFrame {
    Q_OBJECT

public:
    explicit TFrameBitmapEditorToolSelectModeOptions(QWidget* Parent = nullptr);

    TSelectionOperation SelectMode() const { return FSelectMode; }
    // Checks the mode's button.
    void SetSelectMode(TSelectionOperation Value);
    // The tool whose editor the buttons drive; not owned.
    TCustomBitmapEditorTool* Tool() const { return FTool; }
    void SetTool(TCustomBitmapEditorTool* Value) { FTool = Value; }
    std::function<void()> OnChange;

    // Checks the button of the editor's current mode.
    void UpdateActions();
    QAction* ActionFor(TSelectionOperation Mode) const;

    QAction* ActionSelectReplace = nullptr;
    QAction* ActionSelectAdd = nullptr;
    QAction* ActionSelectSubtract = nullptr;
    QAction* ActionSelectIntersect = nullptr;

private:
    void Execute(TSelectionOperation Mode);

    TSelectionOperation FSelectMode = soReplace;
    TCustomBitmapEditorTool* FTool = nullptr;
    QActionGroup* FGroup = nullptr;
    QToolBar* FToolBar = nullptr;
    QTimer* FUpdateTimer = nullptr;
};
