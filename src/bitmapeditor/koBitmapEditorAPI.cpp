/*
 * Keeps one process-wide, sorted list of blend modes behind a service object that is created on
 * first use, and scans byte masks cell by cell through a callback. koBitmapEditorAPI_Initialize
 * must run before Register, which asserts that the list exists. The enumerator and BlenderByID
 * read the live list and return nothing while it is absent. Items copy their record, so they stay
 * valid after the list changes. Every ScanMask overload ends in the routine that takes a bitmap
 * pointer, which clips the rectangle and pairs each cell with a pixel.
 */
#include "koBitmapEditorAPI.h"

// --- Blend modes ---

#include "platform/Exceptions.h"

#include <vector>

namespace {

using TBlenderList = std::vector<TBitmapEditorBlendService::TBlenderItem>;

// The registry list and the service reference: the only state of the blend service.
std::unique_ptr<TBlenderList> BlenderList;
std::shared_ptr<IBitmapEditorBlendService> BlendService;

// Case-insensitive and locale-aware, the empty group before every other. The group keys in use open
// with two digits, so any locale orders them the same way.
int CompareGroups(const QString& A, const QString& B)
{
    // Ranks an empty key before a non-empty one: empty A against "01x" gives 0 - 1 = -1, and two
    // empty keys give 0.
    if (A.isEmpty() || B.isEmpty()) return int(!A.isEmpty()) - int(!B.isEmpty());
    return QString::localeAwareCompare(A.toCaseFolded(), B.toCaseFolded());
}

} // namespace

// Keeps copies of the record's values, so an item stays valid after the list is freed.
class TBitmapEditorBlendService::TBitmapEditorBlenderItem : public IBitmapEditorBlenderItem
{
public:
    explicit TBitmapEditorBlenderItem(const TBlenderItem& Item) : FItem(Item) {}
    std::shared_ptr<IBitmapEditorBlender> GetBlender() const override { return FItem.Blender; }
    QString GetGroup() const override { return FItem.Group; }

private:
    TBlenderItem FItem;
};

class TBitmapEditorBlendService::TEnumerator : public IBitmapEditorBlendEnumerator
{
public:
    std::shared_ptr<IBitmapEditorBlenderItem> GetCurrent() const override
    {
        // Valid only after MoveNext has returned true.
        ATELIER_ASSERT(BlenderList && FIndex >= 0 && FIndex < int(BlenderList->size()));
        return std::make_shared<TBitmapEditorBlenderItem>((*BlenderList)[size_t(FIndex)]);
    }

    bool MoveNext() override
    {
        const int count = BlenderList ? int(BlenderList->size()) : 0;
        // The index stops at the count, so calls past the end keep returning false.
        if (FIndex < count) ++FIndex;
        return FIndex < count;
    }

private:
    int FIndex = -1;
};

void TBitmapEditorBlendService::Register(const std::shared_ptr<IBitmapEditorBlender>& Blender,
                                         const QString& Group, int32_t Order)
{
    ATELIER_ASSERT(Blender);
    ATELIER_ASSERT(BlenderList);
    const TBlenderList& list = *BlenderList;
    // Walk from the end: past later groups, then, inside an equal group, past every record whose order
    // is at least the new one, so the newest of equal orders comes first.
    int i = int(list.size()) - 1;
    // Orders rise within a group. For example, a group holding orders [1, 3, 3] gets a new 3 like
    // this: i moves from 2 to 0, where 1 < 3 stops the walk, and the new record goes in at index
    // 1, ahead of both older 3s. A group not yet present goes after the last earlier group, or at
    // the front when i reaches -1.
    while (i >= 0) {
        const int c = CompareGroups(list[size_t(i)].Group, Group);
        if (c < 0) break;
        if (c == 0) {
            while (i >= 0 && CompareGroups(list[size_t(i)].Group, Group) == 0 && list[size_t(i)].Order >= Order)
                --i;
            break;
        }
        --i;
    }
    // i + 1 lies in 0..size, so insert covers both ends of the list.
    BlenderList->insert(BlenderList->begin() + (i + 1), TBlenderItem{Group, Order, Blender});
}

std::shared_ptr<IBitmapEditorBlender> TBitmapEditorBlendService::BlenderByID(const QString& ID) const
{
    if (!BlenderList) return nullptr;
    for (const TBlenderItem& item : *BlenderList)
        if (item.Blender->GetID().compare(ID, Qt::CaseInsensitive) == 0) return item.Blender;
    return nullptr;
}

std::shared_ptr<IBitmapEditorBlendEnumerator> TBitmapEditorBlendService::GetEnumerator() const
{
    return std::make_shared<TEnumerator>();
}

std::shared_ptr<IBitmapEditorBlendService> BitmapEditorBlendService()
{
    // After Finalize the next call makes a new service; the service holds no state of its own.
    if (!BlendService) BlendService = std::make_shared<TBitmapEditorBlendService>();
    return BlendService;
}

void koBitmapEditorAPI_Initialize()
{
    // A second call keeps the existing list and its records.
    if (!BlenderList) BlenderList = std::make_unique<TBlenderList>();
}

void koBitmapEditorAPI_Finalize()
{
    BlendService.reset();
    BlenderList.reset();
}

// --- Selection mask ---

#include "platform/Exceptions.h"

TSelectionOperation ShiftStateToSelectionOperation(TShiftState Shift)
{
    const bool shift = Shift.Contains(ssShift);
    const bool alt = Shift.Contains(ssAlt);
    // Tested first, so Shift+Alt gives intersect, not exclude.
    if (shift && alt) return soIntersect;
    if (alt) return soExclude;
    if (shift) return soInclude;
    return soReplace;
}

bool TByteMask::ScanMask(const uint8_t* Mask, int Width, int Height, TBitmap32* Bitmap, TMaskCallback Callback,
                         const QRect& SourceRect, uint8_t Tolerance, void* Param)
{
    // Runs before clipping, so a mismatched bitmap throws even for an empty rectangle.
    if (Bitmap && (Bitmap->Width() != Width || Bitmap->Height() != Height))
        throw Exception(QStringLiteral("Mask and Bitmap dimension mismatch"));
    int left = SourceRect.x();
    int top = SourceRect.y();
    int right = SourceRect.x() + SourceRect.width();
    int bottom = SourceRect.y() + SourceRect.height();
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    // For example, Width 100 with x 90 and width 20 gives right 110, which is clamped to 100.
    if (right < 0 || right > Width) right = Width;
    if (bottom < 0 || bottom > Height) bottom = Height;
    // A rectangle lying wholly past the mask, such as left 150 against right 100, collapses to an
    // empty span.
    if (left > right) left = right;
    if (top > bottom) top = bottom;

    bool Continue = true;
    // Returns true before the assert, so a null mask or callback passes when nothing is scanned.
    if (left == right || top == bottom) return Continue;
    ATELIER_ASSERT(Mask != nullptr && Callback.Func != nullptr);
    // Without a bitmap every call gets this same cell, so a value one call writes is what the next
    // call sees.
    TColor32 scratch = 0;
    for (int y = top; y < bottom; ++y) {
        // Rows are Width bytes apart and are indexed by absolute x, not by the offset from left.
        const uint8_t* m = Mask + size_t(y) * size_t(Width);
        TColor32* pixels = Bitmap ? Bitmap->ScanLine(y) : nullptr;
        for (int x = left; x < right; ++x) {
            const QPoint pos(x, y);
            // Param is this routine's copy, so a change the callback makes reaches only later
            // calls, never the caller.
            Callback(pos, m[x], pixels ? pixels[x] : scratch, Tolerance, Param, Continue);
            if (!Continue) return Continue;
        }
    }
    return Continue;
}

bool TByteMask::ScanMask(const uint8_t* Mask, int Width, int Height, TMaskCallback Callback, const QRect& SourceRect,
                         uint8_t Tolerance, void* Param)
{
    return ScanMask(Mask, Width, Height, nullptr, Callback, SourceRect, Tolerance, Param);
}

bool TByteMask::ScanMask(const uint8_t* Mask, TBitmap32& Bitmap, TMaskCallback Callback, const QRect& SourceRect,
                         uint8_t Tolerance, void* Param)
{
    return ScanMask(Mask, Bitmap.Width(), Bitmap.Height(), &Bitmap, Callback, SourceRect, Tolerance, Param);
}

bool TByteMask::ScanMask(const uint8_t* Mask, TBitmap32& Bitmap, TMaskCallback Callback, uint8_t Tolerance,
                         void* Param)
{
    // The whole bitmap, so no clipping takes place.
    return ScanMask(Mask, Bitmap.Width(), Bitmap.Height(), &Bitmap, Callback,
                    QRect(0, 0, Bitmap.Width(), Bitmap.Height()), Tolerance, Param);
}
