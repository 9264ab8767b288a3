// What the editor of pictures reads off the window's thread: a picture item's PNG bytes as read, found and
// charged on the window's thread (the model is touched there only), then decoded by a worker straight into
// the editor's 32-bit pixels, a row at a time, with no other picture of the whole size between.
#pragma once

#include "editors/PictureBands.h"
#include "platform/Bitmap32.h"
#include "platform/Graphics.h"

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>

#include <atomic>

class TCustomResourceItem;
class TCustomResourceModule;

struct TEditorPicturePlan {
    // The PNG as the item read it; empty: the item is read the usual way, on the window's thread.
    QByteArray Png;
    QSize Size;
    // From the PNG's header: pf32bit (alpha, grey, or a transparent colour) or pf24bit (opaque RGB).
    TPixelFormat Format = pf32bit;
    // The module whose budget the picture is charged to, and what the refusal calls the picture.
    TCustomResourceModule* Module = nullptr;
    QString What;
    bool Valid() const { return !Png.isEmpty(); }
    // How the editor flattens the picture (set by the editor's frame): the digest of what a commit would
    // write is made by the worker too.
    bool Opaque = false;
    TColor32 ColorOpaque = 0;
    QPoint HotSpot{-1, -1};
};

// The window's thread: a plan for items whose pixels are exactly what their PNG's rows give (icon and
// cursor images and PNG items holding the bytes they read, not palette images, whose depth comes from
// their pixels); an empty plan for anything else.
TEditorPicturePlan PlanEditorPicture(TCustomResourceItem* Item);

// The worker: the planned PNG's pixels as the editor holds them, ARGB with straight alpha (opaque for
// pf24bit). False when Cancel was seen; libpng's errors raise EInvalidGraphic. Permille follows the rows.
bool ReadEditorPicture(const TEditorPicturePlan& Plan, TBitmap32& Pixels, const std::atomic<bool>* Cancel,
                       std::atomic<int>* Permille);

// The digest of the picture as the editor flattens Pixels when they are its one layer, without the
// palette's part: the rows the frame's picture digest hashes, made here so that the window's thread
// does not flatten a big picture once more after it is read. Bands takes the digest's bands.
size_t FlatPictureDigest(const TEditorPicturePlan& Plan, const TBitmap32& Pixels, TPictureBands& Bands);
