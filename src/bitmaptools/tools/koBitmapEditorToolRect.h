#pragma once

// The rectangle tool: an axis-aligned frame between the press point and the pointer, optionally filled
// with the other colour; Shift makes a square, Alt makes the press point the centre.

#include "koBitmapEditorToolShape.h"

#include <QPoint>
#include <QRect>

// The one-pixel frame of Rect (right and bottom exclusive), each pixel drawn once, merged with Blend;
// clipped to the bitmap.
void FrameRect32(TBitmap32& Bitmap, const QRect& Rect, TColor32 Color, bool Blend);
// Every pixel of Rect, merged with Blend; clipped to the bitmap.
void FillRect32(TBitmap32& Bitmap, const QRect& Rect, TColor32 Color, bool Blend);

class TBitmapEditorToolRectOptions : public TBitmapEditorToolOptions {
    Q_OBJECT
    // No declared defaults: a reset leaves them as they are.
    Q_PROPERTY(bool Transparent MEMBER FTransparent)
    Q_PROPERTY(bool Filled MEMBER FFilled)

public:
    using TBitmapEditorToolOptions::TBitmapEditorToolOptions;

private:
    bool FTransparent = false;
    bool FFilled = false;
};

class TBitmapEditorToolRect : public TCustomBitmapEditorToolShape {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolRect, TCustomBitmapEditorToolShape)

public:
    using TCustomBitmapEditorToolShape::TCustomBitmapEditorToolShape;
    static const TBitmapEditorDescriptor Descriptor;

    bool GetCursor(TCursor& Cursor) override;
    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override;
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override;

    // Puts back the bitmap of the press and draws the rectangle to Pos.
    void EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
};

// Registers the rectangle tool.
void koBitmapEditorToolRect_Initialize();
void koBitmapEditorToolRect_Finalize();
