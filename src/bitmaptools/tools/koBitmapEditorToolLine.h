#pragma once

// The line tool: a straight line from the press point to the pointer, a rubber band until the release.

#include "koBitmapEditorToolShape.h"

#include <QPoint>

// Moves Stop so that the vector from Start is horizontal, vertical or diagonal, whichever it lies nearest;
// ties between a diagonal and an axis go to the diagonal, between the diagonals to (-1, 1).
void SnapLine45(const QPoint& Start, QPoint& Stop);

class TBitmapEditorToolLineOptions : public TBitmapEditorToolOptions {
    Q_OBJECT
    Q_PROPERTY(bool Transparent MEMBER FTransparent)
    Q_PROPERTY(bool AntiAlias MEMBER FAntiAlias)
    Q_PROPERTY(float Width MEMBER FWidth)
    Q_CLASSINFO("default:Transparent", "true")
    Q_CLASSINFO("default:AntiAlias", "true")

public:
    using TBitmapEditorToolOptions::TBitmapEditorToolOptions;
    // The width has no declared default.
    void ResetDefaults() override;

private:
    bool FTransparent = false;
    bool FAntiAlias = false;
    float FWidth = 0;
};

class TBitmapEditorToolLine : public TCustomBitmapEditorToolShape {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolLine, TCustomBitmapEditorToolShape)

public:
    using TCustomBitmapEditorToolShape::TCustomBitmapEditorToolShape;
    static const TBitmapEditorDescriptor Descriptor;

    bool GetCursor(TCursor& Cursor) override;
    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override;
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override;

    // Puts back the bitmap of the press and draws the line to Pos.
    void EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
};

// Registers the line tool.
void koBitmapEditorToolLine_Initialize();
void koBitmapEditorToolLine_Finalize();
