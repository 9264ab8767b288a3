// The pixels that the pictures of one module hold decoded. A picture item decodes its bytes only when
// its pixels are first needed and charges them, from the picture's header, before decoding: a module
// of a few hundred bytes whose pictures claim gigabytes cannot take them all.
#pragma once

#include "platform/Exceptions.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>

class TCustomResourceModule;
class TPictureCharge;

// Raised when a picture would take its module's decoded pictures past the budget; its message says so.
// Alone: the picture by itself holds more than the whole budget, so no room given back would let it in.
class EPictureBudget : public Exception {
public:
    explicit EPictureBudget(const QString& Message, bool Alone = false) : Exception(Message), FAlone(Alone) {}
    bool Alone() const { return FAlone; }
    const char* ClassName() const override { return "EPictureBudget"; }

private:
    bool FAlone = false;
};

class TPictureBudget {
    friend class TPictureCharge;

public:
    // 32 Mi pixels: 128 MiB at 32 bits, so that showing the largest picture (the item's pixels, the
    // view's copy and its two screen images) stays within a few hundred megabytes.
    static constexpr int64_t DefaultLimit = int64_t(1) << 25;

    explicit TPictureBudget(int64_t Limit = DefaultLimit) : FLimit(Limit) {}
    int64_t Limit() const { return FLimit; }
    // Another limit from now on (pictures held stay charged): lets small pictures stand for big ones.
    void SetLimit(int64_t Value) { FLimit = Value; }
    int64_t Used() const { return FUsed; }
    bool Fits(int64_t Pixels) const { return Pixels >= 0 && Pixels <= FLimit - FUsed; }
    // A picture asked to make room could not let its pixels go at once (its bytes are still being made on a
    // worker): the room comes once that ends.
    bool RoomComing() const;
    void Charge(int64_t Pixels) { FUsed += Pixels; }
    void Release(int64_t Pixels) { FUsed -= Pixels; }

private:
    // Drops the pixels of pictures that can decode them again from their bytes, those decoded longest
    // ago first, until Pixels more fit; Keep is spared. False when they still do not fit.
    bool MakeRoom(int64_t Pixels, const TPictureCharge* Keep);

    int64_t FLimit;
    int64_t FUsed = 0;
    std::list<TPictureCharge*> FDroppable;
};

// What one picture holds charged to a module's budget; released when the picture drops its pixels or
// goes. It keeps the budget alive, so an item that outlives its module or moves to another releases
// where it charged.
class TPictureCharge {
    friend class TPictureBudget;

public:
    TPictureCharge() = default;
    TPictureCharge(const TPictureCharge&) = delete;
    TPictureCharge& operator=(const TPictureCharge&) = delete;
    ~TPictureCharge() { Release(); }

    // Replaces what this charge held by Width x Height pixels in Module's budget. With Check, pictures
    // past the budget raise EPictureBudget (What names the picture) and nothing changes; without it (the
    // pixels of an edit, already made) they are charged anyway; to make room, pictures decoded from bytes
    // they still hold are dropped first (SetDroppable). Without a module nothing is charged.
    void Take(TCustomResourceModule* Module, int64_t Width, int64_t Height, bool Check, const QString& What);
    void Release();
    int64_t Pixels() const { return FPixels; }
    // The picture holds its bytes as read and can decode them again: Drop lets its pixels go (and this
    // charge with them) when other pictures need the room. An edit ends this by taking a new charge.
    void SetDroppable(std::function<void()> Drop);
    // Lets the pixels go now when they can be decoded again (SetDroppable was called); false when not.
    bool DropNow();
    // Asked to let its pixels go while their bytes are still being made (on a worker), the picture lets
    // them go once the bytes are there: meanwhile the budget counts their room as coming (RoomComing).
    void DropLater() { FDropLater = FBudget != nullptr; }
    // Whether DropLater was said since; it is forgotten: the picture lets the pixels go now, or cannot.
    bool TakeDropLater() { return std::exchange(FDropLater, false); }

private:
    std::shared_ptr<TPictureBudget> FBudget;
    int64_t FPixels = 0;
    std::function<void()> FDrop;
    std::list<TPictureCharge*>::iterator FDroppableAt;
    bool FDropLater = false;
};

// Width x Height, negative sides counted as 0, saturated at the largest int64_t.
int64_t PictureArea(int64_t Width, int64_t Height);

// Why the budget refuses a picture of Pixels: more than the whole budget by itself, or with the others.
QString PictureBudgetReason(int64_t Pixels, const TPictureBudget& Budget);
// The message of a picture that the budget refuses.
QString PictureBudgetMessage(const QString& What, int64_t Width, int64_t Height, const TPictureBudget& Budget);
