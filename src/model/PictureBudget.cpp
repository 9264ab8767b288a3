#include "PictureBudget.h"

#include "koResourcesModule.h"

#include <algorithm>
#include <limits>

QString PictureBudgetReason(int64_t Pixels, const TPictureBudget& Budget)
{
    if (Pixels > Budget.Limit())
        return QStringLiteral("by itself it would hold more than the %1 pixels the open file's pictures may hold decoded")
            .arg(Budget.Limit());
    return QStringLiteral("with the open file's other pictures it would hold more than %1 pixels (%2 are decoded)")
        .arg(Budget.Limit())
        .arg(Budget.Used());
}

QString PictureBudgetMessage(const QString& What, int64_t Width, int64_t Height, const TPictureBudget& Budget)
{
    return QStringLiteral("The %1 of %2 x %3 pixels is not decoded: %4. Its data is kept unchanged.")
        .arg(What)
        .arg(Width)
        .arg(Height)
        .arg(PictureBudgetReason(PictureArea(Width, Height), Budget));
}

int64_t PictureArea(int64_t Width, int64_t Height)
{
    // Headers give sides of up to 32 bits each (and callers add the bytes of copies): the product
    // saturates rather than overflow, as no budget holds that many.
    const int64_t w = std::max<int64_t>(Width, 0), h = std::max<int64_t>(Height, 0);
    if (w == 0 || h == 0) return 0;
    return w > std::numeric_limits<int64_t>::max() / h ? std::numeric_limits<int64_t>::max() : w * h;
}

bool TPictureBudget::MakeRoom(int64_t Pixels, const TPictureCharge* Keep)
{
    // Nothing is dropped for a picture that would not fit even then.
    int64_t droppable = 0;
    for (const TPictureCharge* charge : FDroppable)
        if (charge != Keep) droppable += charge->FPixels;
    if (Pixels - droppable > FLimit - FUsed) return false;
    for (auto it = FDroppable.begin(); !Fits(Pixels) && it != FDroppable.end();) {
        TPictureCharge* charge = *it++;
        if (charge == Keep) continue;
        // The drop releases the charge, which takes it off this list.
        const std::function<void()> drop = charge->FDrop;
        drop();
    }
    return Fits(Pixels);
}

bool TPictureBudget::RoomComing() const
{
    return std::any_of(FDroppable.cbegin(), FDroppable.cend(), [](const TPictureCharge* charge) { return charge->FDropLater; });
}

void TPictureCharge::Take(TCustomResourceModule* Module, int64_t Width, int64_t Height, bool Check, const QString& What)
{
    std::shared_ptr<TPictureBudget> budget = Module ? Module->PictureBudget() : nullptr;
    const int64_t pixels = PictureArea(Width, Height);
    // What this charge holds is given back first: a picture decoded again replaces its own pixels.
    const int64_t own = budget && budget == FBudget ? FPixels : 0;
    if (Check && budget && !budget->Fits(pixels - own) && !budget->MakeRoom(pixels - own, this)) {
        budget->Release(own);
        const QString message = PictureBudgetMessage(What, Width, Height, *budget);
        budget->Charge(own);
        throw EPictureBudget(message, pixels > budget->Limit());
    }
    Release();
    if (!budget) return;
    FBudget = std::move(budget);
    FPixels = pixels;
    FBudget->Charge(pixels);
}

void TPictureCharge::Release()
{
    if (FBudget) {
        FBudget->Release(FPixels);
        if (FDrop) FBudget->FDroppable.erase(FDroppableAt);
    }
    FDrop = nullptr;
    FBudget.reset();
    FPixels = 0;
    FDropLater = false;
}

void TPictureCharge::SetDroppable(std::function<void()> Drop)
{
    if (!FBudget || FDrop) return;
    FDrop = std::move(Drop);
    FDroppableAt = FBudget->FDroppable.insert(FBudget->FDroppable.end(), this);
}

bool TPictureCharge::DropNow()
{
    if (!FDrop) return false;
    // The drop releases this charge, and the function with it.
    const std::function<void()> drop = FDrop;
    drop();
    return true;
}
