#pragma once

// The pencil: one-pixel freehand drawing in the colour of the pressed button, replacing the pixels or,
// with the option Transparent, blended over them. Its base also serves the eraser.

#include "bitmapeditor/koBitmapEditorTool.h"

#include <QPoint>

// Sets one pixel, merged over the old one when Blend is set; pixels outside the bitmap are ignored.
// True when the pixel changed.
bool PutPixel32(TBitmap32& Bitmap, const QPoint& Pos, TColor32 Color, bool Blend);

// A one-pixel line from From to To, one pixel per step along the longer axis; on the shorter axis each
// pixel is the one nearest the exact line, halves going away from From. To itself is drawn only with
// IncludeLast. Clipped to the bitmap pixel by pixel. True when any pixel changed.
bool DrawLine32(TBitmap32& Bitmap, const QPoint& From, const QPoint& To, TColor32 Color, bool Blend,
                bool IncludeLast);

class TBitmapEditorToolPenOptions : public TBitmapEditorToolOptions {
    Q_OBJECT
    // No declared default: a reset leaves it as it is.
    Q_PROPERTY(bool Transparent MEMBER FTransparent)

public:
    using TBitmapEditorToolOptions::TBitmapEditorToolOptions;
    bool Transparent() const { return FTransparent; }

private:
    bool FTransparent = false;
};

// Draws a dot at the press and, at every move of the drag, the segment from the previous point.
class TCustomBitmapEditorToolPen : public TCustomBitmapEditorTool {
    BITMAP_EDITOR_TOOL_CLASS(TCustomBitmapEditorToolPen, TCustomBitmapEditorTool)

public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;

    // Cancels when neither mouse button is held.
    void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;

    // Blend instead of replace.
    virtual bool GetTransparent() { return false; }

protected:
    // The segment from Pos back to the last point, without the last point (already drawn).
    void DrawSegment(TShiftState Shift, const QPoint& Pos);

    QPoint FLastPos;
};

class TBitmapEditorToolPen : public TCustomBitmapEditorToolPen {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolPen, TCustomBitmapEditorToolPen)

public:
    using TCustomBitmapEditorToolPen::TCustomBitmapEditorToolPen;
    static const TBitmapEditorDescriptor Descriptor;

    bool GetCursor(TCursor& Cursor) override;
    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override;
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override;
    // The option Transparent, read when drawing.
    bool GetTransparent() override;
};

// Registers the pencil.
void koBitmapEditorToolPen_Initialize();
void koBitmapEditorToolPen_Finalize();
