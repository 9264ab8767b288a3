#pragma once

// The resize frame for the canvas: nine anchor buttons say where the old picture stays.

#include "bitmapeditor/koBitmapEditorAPI.h"
#include "koBitmapEditorCustomPromptResize.h"

#include <QIcon>

class QAction;
class QToolButton;

class TFrameResizeCanvasPrompt : public TFrameCustomResizePrompt {
    Q_OBJECT

public:
    explicit TFrameResizeCanvasPrompt(QWidget* Owner = nullptr);

    TResizeAlignment ResizeAlignment() const { return FResizeAlignment; }
    void SetResizeAlignment(TResizeAlignment Value) { FResizeAlignment = Value; }

    void ActionAlignExecute(QAction* Sender);

    // The action of grid cell (Row, Column), rows top to bottom.
    QAction* Button(int Row, int Column) const { return FButtons[Row][Column]; }
    // The image the cell shows: 0..7 an arrow toward that alignment, 8 the anchor, -1 none.
    int ImageIndex(int Row, int Column) const { return FImageIndex[Row][Column]; }

private:
    void UpdateImages();

    QAction* FButtons[3][3] = {};
    int FImageIndex[3][3] = {};
    QIcon FImages[9];
    TResizeAlignment FResizeAlignment = raCenter;
};
