// What the editor of a picture item takes in: a picture brought in from outside (a file, the clipboard,
// a drop, a new size) is measured from its header before it is decoded, against what the item's module
// can hold, so that a small file claiming gigabytes of pixels is refused at once, with the figures.
#pragma once

#include "platform/Bitmap32.h"
#include "platform/Graphics.h"

#include <QSize>
#include <QString>

#include <cstdint>

class TCustomResourceItem;
class TPictureBudget;

// The picture budget of Item's module (an animation's frames count in the animation's); null without one.
TPictureBudget* ItemPictureBudget(const TCustomResourceItem* Item);

// Raises EPictureBudget for a picture of Width x Height that Item's module's picture budget could not
// hold whole, and for an icon or cursor image past the sides the item takes. What names the picture.
void CheckEditorPictureSize(TCustomResourceItem* Item, int64_t Width, int64_t Height, const QString& What);

// The largest size of the same shape (aspect kept, each side at least 1) whose pixels are at most Pixels.
QSize FittedPictureSize(int64_t Width, int64_t Height, int64_t Pixels);

// The distinct colours of a picture's visible pixels (alpha not 0, alpha itself left out) and how many
// of them Palette does not hold. Linear in the pixels.
struct TPictureColors {
    int64_t All = 0;
    int64_t Missing = 0;
};
TPictureColors CountPictureColors(const TBitmap32& Picture, const TColorArray& Palette);

// Gives every visible pixel of Picture the colour of Palette's entry nearest to its own (alpha kept), the
// entry a palette bitmap stores for it: the picture then shows as it will be kept. Linear in the pixels.
void MapPictureToPalette(TBitmap32& Picture, const TColorArray& Palette);
