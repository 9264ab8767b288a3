// What the editor of pictures reads off the window's thread: a picture item's PNG bytes as read, found and
// charged on the window's thread (the model is touched there only), then decoded by a worker straight into
// the editor's 32-bit pixels, a row at a time, with no other picture of the whole size between. A bitmap
// item's bytes as read (RLE among them) and a GIF frame's colour indices go the same way: the worker
// decodes and converts them as the editor would have on the window's thread.
#pragma once

#include "kinds/PictureBands.h"
#include "platform/Bitmap.h"
#include "platform/Bitmap32.h"
#include "platform/BitmapReducedRead.h"
#include "platform/Graphics.h"
#include "platform/PngImage.h"

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class TCustomResourceItem;
class TGIFImage;
class TCustomResourceModule;

struct TEditorPicturePlan {
    // The PNG as the item read it; empty: the item is read the usual way, on the window's thread.
    QByteArray Png;
    // Or a bitmap item's bytes as read, as a bitmap file in parts (the bytes shared, not copied); its depth
    // and palette come from its decoding.
    TBitmapFileParts BitmapFile;
    // The item's bytes as read that BitmapFile was made of (shared), for the item to know its decoding.
    QByteArray ItemBytes;
    // Or a GIF frame (the only frame of an image of its own, sharing the item's frame's indices, or its bytes
    // when not decoded yet: the reading decodes them), read with its palette at 8 bits; the pixels of
    // KeyIndex (when not -1) are transparent.
    std::shared_ptr<const TGIFImage> GifFrame;
    int KeyIndex = -1;
    // Or the pixels an item holds rather than bytes as read (an edited picture): a bitmap item's picture or a
    // PNG item's image, shared with the item, not copied (the item's next change copies its own). Charged
    // already as the item's; the plan charges nothing more (Module stays null).
    std::shared_ptr<const TBitmap> Held;
    std::shared_ptr<const TPngImage> HeldPng;
    QSize Size;
    // From the PNG's header: pf32bit (alpha, grey, or a transparent colour) or pf24bit (opaque RGB).
    TPixelFormat Format = pf32bit;
    // The module whose budget the picture is charged to, and what the refusal calls the picture.
    TCustomResourceModule* Module = nullptr;
    QString What;
    bool Valid() const { return !Png.isEmpty() || !BitmapFile.IsEmpty() || GifFrame || Held || HeldPng; }
    // The depth and palette come from the reading (bitmaps, GIF frames), not from the plan's Format (PNGs).
    bool LookFromReading() const { return Png.isEmpty() && !HeldPng; }
    // How the editor flattens the picture (set by the editor's frame): the digest of what a commit would
    // write is made by the worker too.
    bool Opaque = false;
    TColor32 ColorOpaque = 0;
    QPoint HotSpot{-1, -1};
};

// The window's thread: a plan for items whose pixels are exactly what their PNG's rows give (icon and
// cursor images and PNG items holding the bytes they read, not an icon's palette images, whose depth comes
// from their pixels), for bitmap items not decoded yet (their bytes as read), for bitmap and PNG items holding
// edited pixels and for GIF images and frames; an empty plan for anything else.
TEditorPicturePlan PlanEditorPicture(TCustomResourceItem* Item);

// What a reading found of the picture besides its pixels: the depth and the palette it was decoded with.
struct TEditorPictureLook {
    int BitCount = 32;
    TColorArray Palette;
    // A bitmap item's picture as its own decoding gives it, kept when of 8 bits or less (a quarter of the
    // editor's pixels at most) for the item to take rather than decode its bytes again on the window's
    // thread (TCustomBitmapResourceItem::TakeDecoded).
    TBitmap ItemPicture;
};

// The worker: the planned picture's pixels as the editor holds them, ARGB with straight alpha (opaque for
// pf24bit). False when Cancel was seen; the decoders' errors raise EInvalidGraphic. Permille follows the
// rows. Look, when given, gets the depth and palette.
bool ReadEditorPicture(const TEditorPicturePlan& Plan, TBitmap32& Pixels, const std::atomic<bool>* Cancel,
                       std::atomic<int>* Permille, TEditorPictureLook* Look = nullptr);

// The digest of the picture as the editor flattens Pixels when they are its one layer, without the
// palette's part: the rows the frame's picture digest hashes, made here so that the window's thread
// does not flatten a big picture once more after it is read. Bands takes the digest's bands.
size_t FlatPictureDigest(const TEditorPicturePlan& Plan, const TBitmap32& Pixels, TPictureBands& Bands);
