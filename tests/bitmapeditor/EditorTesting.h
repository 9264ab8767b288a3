// Small helpers the bitmap editor's tests share.
#pragma once

#include "bitmapeditor/koBitmapEditorAPI.h"
#include "platform/Bitmap.h"

#include <QColor>
#include <QImage>

#include <vector>

// A 32-bit picture of one colour, as a host hands the editor.
inline TBitmap Image(int Width, int Height, TColor32 Fill)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(Fill));
    return TBitmap::FromQImage(image);
}

// What the editor recorded: one entry per outermost update that committed a change, with its undo text.
struct TUndoSteps : IBitmapEditorNotification {
    std::vector<QString> Steps;
    int Begins = 0;
    void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
    {
        if (Kind == enBeginUpdate) ++Begins;
        if (Kind == enCommitted) Steps.push_back(Editor->GetChangeAction());
    }
    void Reset()
    {
        Steps.clear();
        Begins = 0;
    }
};
