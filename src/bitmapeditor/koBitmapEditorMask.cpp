/*
 * Keeps a selection mask as one byte of strength per pixel, with the byte map allocated only on
 * first use once a size has been set. Emptiness, bounds and the outline are cached, and every
 * change marks them stale. Writes run inside an update bracket: the outermost EndUpdate fires
 * OnChanged and tells the subscribers, unless updates are locked. Polygons and other masks are
 * combined into the bytes. The mask can resize, crop and shift its bytes, copy, lift or clear
 * bitmap pixels under it, blur, dilate and erode, and save or restore itself for undo.
 */
#include "koBitmapEditorMask.h"

#include "pixels/koGraphics32Blur.h"
#include "platform/Exceptions.h"
#include "platform/PixelCombine.h"
#include "platform/UpdateGuard.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t DefaultTolerance = 0;
constexpr uint8_t DefaultDisplayThreshold = 127;

// The same single-precision value the blur actions turn a radius into a sigma with.
constexpr float MaskBlurFWHMToSigma = 0.4246609f;

// Raised by SetSize, Resize and RestoreState before any field changes, so a rejected size leaves
// the mask as it was.
[[noreturn]] void RaiseInvalidDimensions()
{
    throw Exception(QStringLiteral("Invalid mask dimensions"));
}

// Width x Height must be countable in an Integer.
bool SizeFits(int AWidth, int AHeight)
{
    // In 64 bits so the product cannot wrap; 46341 x 46341 is 2147488281, which is past INT_MAX
    // and is refused.
    return int64_t(AWidth) * int64_t(AHeight) <= INT_MAX;
}

// The geometric mean of the two bytes: 255 with 64 gives sqrt(16320) = 127.75, stored as 127, and
// 255 with 255 gives 255.
inline uint8_t IntersectValue(uint32_t m, uint32_t s)
{
    // The square root of a product of two bytes is exact in double, so truncation gives the floor.
    return uint8_t(std::sqrt(double(m * s)));
}

// Combines Count bytes of S into M.
void CombineSelection(uint8_t* M, const uint8_t* S, int Count, TSelectionOperation Operation)
{
    // Include and exclude saturate: 200 included with 100 gives 255, and 50 excluded by 100 gives
    // 0. Count must not exceed what either buffer holds.
    switch (Operation) {
    case soReplace:
        std::memcpy(M, S, size_t(Count));
        break;
    case soInclude:
        for (int i = 0; i < Count; ++i) M[i] = uint8_t(std::min(255, M[i] + S[i]));
        break;
    case soExclude:
        for (int i = 0; i < Count; ++i) M[i] = uint8_t(std::max(0, M[i] - S[i]));
        break;
    case soIntersect:
        for (int i = 0; i < Count; ++i) M[i] = IntersectValue(M[i], S[i]);
        break;
    }
}

// Rows of R, right and bottom exclusive.
inline int RectRight(const QRect& R) { return R.x() + R.width(); }
inline int RectBottom(const QRect& R) { return R.y() + R.height(); }
// Turns exclusive right and bottom into width and height; with R < L or B < T the result has a
// negative size, which GetBounds uses for "nothing found".
inline QRect RectLTRB(int L, int T, int R, int B) { return QRect(L, T, R - L, B - T); }

} // namespace

// Tolerance 0 means any non-zero byte counts as selected. Priming records that the zero-sized mask
// is empty.
TBitmapEditorMask::TBitmapEditorMask() : FTolerance(DefaultTolerance), FDisplayThreshold(DefaultDisplayThreshold)
{
    PrimeCaches();
}

TBitmapEditorMask::TBitmapEditorMask(int AWidth, int AHeight) : TBitmapEditorMask()
{
    SetSize(AWidth, AHeight);
}

// Source is non-const because Clone reads it through GetMask, which may allocate the source's map.
TBitmapEditorMask::TBitmapEditorMask(TBitmapEditorMask& Source) : TBitmapEditorMask()
{
    Clone(Source);
}

TBitmapEditorMask::~TBitmapEditorMask()
{
    // Each subscriber is removed before it is told, last first, so a subscriber that unsubscribes
    // in reply finds itself gone. An exception from one of them is handled and the rest are still
    // told.
    if (!FSubscriptions) return;
    while (FSubscriptions->Count() > 0) {
        const int last = FSubscriptions->Count() - 1;
        IBitmapEditorMaskNotification* subscriber = FSubscriptions->Items(last);
        FSubscriptions->Delete(last);
        try {
            subscriber->MaskNotification(this, mnUnsubscribed);
        } catch (...) {
            HandleApplicationException(std::current_exception());
        }
    }
}

// --- Subscribers and the update bracket ---

void TBitmapEditorMask::Subscribe(IBitmapEditorMaskNotification* Subscriber)
{
    ATELIER_ASSERT(Subscriber != nullptr);
    if (!FSubscriptions) FSubscriptions = std::make_unique<TWeakInterfaceList<IBitmapEditorMaskNotification>>();
    FSubscriptions->Add(Subscriber);
    // The subscriber is told with a null mask, so it cannot tell which mask it joined from the
    // call alone.
    Subscriber->MaskNotification(nullptr, mnSubscribed);
}

void TBitmapEditorMask::Unsubscribe(IBitmapEditorMaskNotification* Subscriber)
{
    // Tells the subscriber only when it was listed, so a repeated Unsubscribe is silent.
    if (FSubscriptions && FSubscriptions->Remove(Subscriber)) Subscriber->MaskNotification(nullptr, mnUnsubscribed);
}

void TBitmapEditorMask::Notify(uint8_t Kind)
{
    if (!FSubscriptions) return;
    // From the last subscriber to the first; one that leaves (or makes others leave) while being told
    // does not make the walk skip or repeat anyone still listed below it.
    for (int i = FSubscriptions->Count() - 1; i >= 0; i = std::min(i, FSubscriptions->Count()) - 1) {
        IBitmapEditorMaskNotification* subscriber = FSubscriptions->Items(i);
        try {
            subscriber->MaskNotification(this, Kind);
        } catch (...) {
            // An exception the application handler does not accept goes on to the caller, and the
            // subscribers still below are not told.
            if (!HandleApplicationException(std::current_exception())) throw;
        }
    }
}

void TBitmapEditorMask::BeginUpdate()
{
    if (++FUpdateCount == 1) Notify(mnBeginUpdate);
}

void TBitmapEditorMask::Changed()
{
    // While locked, only the caches are dropped: nothing is marked modified, so the bytes can
    // change without any notification.
    if (FLockCount > 0) {
        Invalidate();
        return;
    }
    // The bracket opened here makes a lone Changed call report at once; inside an outer bracket
    // the report waits for the outermost EndUpdate.
    TUpdateGuard<TBitmapEditorMask> update(this);
    Invalidate();
    FModified = true;
}

void TBitmapEditorMask::EndUpdate()
{
    if (FUpdateCount <= 0) throw EAssertionFailed(QStringLiteral("Unpaired TBitmapEditorMask.EndUpdate"));
    if (--FUpdateCount > 0) return;
    // The end notification goes out even when OnChanged or a subscriber throws, so listeners that
    // saw mnBeginUpdate always see mnEndUpdate.
    TFinally end([this] { Notify(mnEndUpdate); });
    if (FModified) {
        // Cleared before the callbacks, so a change made by a callback sets it again instead of
        // being lost.
        FModified = false;
        if (OnChanged) OnChanged(this);
        Notify(mnChanged);
    }
}

void TBitmapEditorMask::LockUpdate()
{
    ++FLockCount;
}

void TBitmapEditorMask::UnlockUpdate()
{
    if (FLockCount <= 0) throw EAssertionFailed(QStringLiteral("Unpaired TBitmapEditorMask.UnlockUpdate"));
    --FLockCount;
}

void TBitmapEditorMask::Invalidate()
{
    FBorderMaskValid = false;
    FMaskEmptyValid = false;
    FBoundsValid = false;
}

// Marks the mask as empty with zero bounds for tolerance 0 without scanning. It is called after
// allocation and after clearing to 0, where every byte counts as 0.
void TBitmapEditorMask::PrimeCaches()
{
    FMaskEmptyValid = true;
    FMaskEmptyTolerance = 0;
    FMaskEmpty = true;
    FBoundsValid = true;
    FBoundsTolerance = 0;
    FBounds = QRect(0, 0, 0, 0);
    // An outline kept from before would show a selection that is gone.
    FBorderMaskValid = false;
}

void TBitmapEditorMask::SetDisplayThreshold(uint8_t Value)
{
    if (Value == FDisplayThreshold) return;
    FDisplayThreshold = Value;
    // Only the outline depends on the display threshold; emptiness and bounds use the tolerance
    // and stay valid.
    FBorderMaskValid = false;
}

// --- Size and bytes ---

bool TBitmapEditorMask::AllocateMask()
{
    // Without a size nothing can be allocated. Every caller that reaches the bytes through here
    // throws on a mask that has no size.
    if (FWidth == 0 || FHeight == 0) throw Exception(QStringLiteral("Mask dimensions has not been specified"));
    // Returns true only when the map was just allocated; callers take that to mean every byte is 0
    // and skip their work.
    if (!FMask.Empty()) return false;
    FMask.SetSize(FWidth, FHeight);
    PrimeCaches();
    return true;
}

void TBitmapEditorMask::SetSize(int AWidth, int AHeight)
{
    if (AWidth <= 0 || AHeight <= 0 || !SizeFits(AWidth, AHeight)) RaiseInvalidDimensions();
    // The same size keeps the bytes. A new size drops the map, and the next access allocates it
    // again at the new size.
    if (AWidth == FWidth && AHeight == FHeight) return;
    FWidth = AWidth;
    FHeight = AHeight;
    FMask.SetSize(0, 0);
    Changed();
}

TByteMap& TBitmapEditorMask::GetMask()
{
    AllocateMask();
    return FMask;
}

uint8_t* TBitmapEditorMask::GetBits()
{
    AllocateMask();
    return FMask.Bits();
}

void TBitmapEditorMask::SetMask(const TByteMap& Map)
{
    // The map must already match the mask's size; SetMask never resizes.
    if (Map.Width() != FWidth || Map.Height() != FHeight) RaiseInvalidDimensions();
    FMask.Assign(Map);
    Changed();
}

std::unique_ptr<TByteMap> TBitmapEditorMask::CopyMask()
{
    auto copy = std::make_unique<TByteMap>();
    copy->Assign(GetMask());
    return copy;
}

bool TBitmapEditorMask::GetHasMask()
{
    // 255 asks for the mask's own tolerance, so a mask whose every byte is at or below FTolerance
    // counts as having no selection.
    return !FMask.Empty() && !MaskEmpty(255);
}

void TBitmapEditorMask::Clone(IBitmapEditorMask& Source)
{
    if (&Source == this) return;
    // SetMask already marks a change, but the final Changed also covers a source that is the same
    // size as this mask.
    TUpdateGuard<TBitmapEditorMask> update(this);
    SetSize(Source.GetWidth(), Source.GetHeight());
    SetMask(Source.GetMask());
    Changed();
}

std::unique_ptr<IBitmapEditorMask> TBitmapEditorMask::CreateMask(int Width, int Height)
{
    return std::make_unique<TBitmapEditorMask>(Width, Height);
}

void TBitmapEditorMask::Clear(uint8_t Value)
{
    TUpdateGuard<TBitmapEditorMask> update(this);
    // Clearing to 0 neither allocates nor marks a change; it only primes the caches as empty. Any
    // other value allocates first.
    if (Value != 0) {
        AllocateMask();
        FMask.Clear(Value);
        Changed();
    } else {
        FMask.Clear(0);
        PrimeCaches();
    }
}

// --- Questions ---

bool TBitmapEditorMask::MaskEmpty(uint8_t ATolerance)
{
    // 255 is taken to mean "the mask's own tolerance", so a tolerance of 255 itself can never be
    // asked for.
    const uint8_t tolerance = ATolerance == 255 ? FTolerance : ATolerance;
    if (AllocateMask()) return true;
    // Only the last tolerance asked for is cached; asking with another tolerance scans again.
    if (FMaskEmptyValid && FMaskEmptyTolerance == tolerance) return FMaskEmpty;
    const uint8_t* bits = FMask.Bits();
    const size_t count = size_t(FMask.Count());
    bool empty = true;
    // Blocks of bytes reduced to their maximum, so the common all-zero case runs at memory speed.
    constexpr size_t block = 256;
    // The scan stops at the first block whose maximum is above the tolerance. In a 1000-byte map
    // whose first block has a selected byte, only 256 bytes are read.
    for (size_t start = 0; start < count && empty; start += block) {
        const size_t end = std::min(count, start + block);
        uint8_t top = 0;
        for (size_t i = start; i < end; ++i) top = std::max(top, bits[i]);
        empty = top <= tolerance;
    }
    FMaskEmptyValid = true;
    FMaskEmptyTolerance = tolerance;
    FMaskEmpty = empty;
    return empty;
}

QRect TBitmapEditorMask::GetBounds(uint8_t ATolerance)
{
    const uint8_t tolerance = ATolerance == 255 ? FTolerance : ATolerance;
    // This "nothing found" rectangle has a non-positive size. For a 10 x 10 mask it is QRect(9, 9,
    // -9, -9), so callers that test the size treat it as empty.
    const QRect start = RectLTRB(FWidth - 1, FHeight - 1, 0, 0);
    if (AllocateMask()) return start;
    if (FBoundsValid && FBoundsTolerance == tolerance) return FBounds;
    // A cached emptiness for the same tolerance spares the full scan.
    if (FMaskEmptyValid && FMaskEmptyTolerance == tolerance && FMaskEmpty) return start;
    int left = FWidth - 1, top = FHeight - 1, right = 0, bottom = 0;
    for (int y = 0; y < FHeight; ++y) {
        const uint8_t* row = FMask.ScanLine(y);
        int first = 0;
        while (first < FWidth && row[first] <= tolerance) ++first;
        if (first == FWidth) continue;
        int last = FWidth - 1;
        while (row[last] <= tolerance) --last;
        left = std::min(left, first);
        // Right and bottom are exclusive: a row selected from x = 3 to 5 gives left 3 and right 6.
        right = std::max(right, last + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
    }
    FBounds = RectLTRB(left, top, right, bottom);
    FBoundsValid = true;
    FBoundsTolerance = tolerance;
    return FBounds;
}

TMaskHitTest TBitmapEditorMask::HitTest(int X, int Y)
{
    // An unallocated mask is never allocated here; it simply misses everywhere.
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight || FMask.Empty()) return mhMiss;
    const uint8_t value = FMask.Value(X, Y);
    if (value == 0) return mhMiss;
    // A byte equal to the threshold is a hit, while the outline counts only bytes above the
    // threshold as inside.
    return value < FDisplayThreshold ? mhHidden : mhHit;
}

TBorderArray TBitmapEditorMask::GetBorderMask()
{
    if (FBorderMaskValid) {
        // The cached outline must match the current pixel count; a size change without
        // invalidation would trip this.
        if (FBorderMask.Length() != GetCount()) throw EAssertionFailed(QStringLiteral("Assertion failure"));
        return FBorderMask;
    }
    auto cells = std::make_shared<std::vector<TSelectionBorder>>(size_t(GetCount()));
    const bool unallocated = AllocateMask();
    // A map that was just allocated, or is known to be empty at tolerance 0, leaves every cell as
    // default-constructed without a scan.
    if (!unallocated && !(FMaskEmptyValid && FMaskEmptyTolerance == 0 && FMaskEmpty)) {
        const uint8_t threshold = FDisplayThreshold;
        const uint8_t inside = uint8_t(1u << sbInside), leftFlag = uint8_t(1u << sbLeft),
                      rightFlag = uint8_t(1u << sbRight), topFlag = uint8_t(1u << sbTop),
                      bottomFlag = uint8_t(1u << sbBottom);
        for (int y = 0; y < FHeight; ++y) {
            const uint8_t* row = FMask.ScanLine(y);
            const uint8_t* above = y > 0 ? FMask.ScanLine(y - 1) : nullptr;
            const uint8_t* below = y + 1 < FHeight ? FMask.ScanLine(y + 1) : nullptr;
            TSelectionBorder* out = cells->data() + size_t(y) * size_t(FWidth);
            for (int x = 0; x < FWidth; ++x) {
                if (row[x] <= threshold) continue;
                uint8_t flags = inside;
                // An edge flag is set wherever the neighbour is outside the selection or lies past
                // the image edge. A lone selected byte gets all four edges.
                if (x == 0 || row[x - 1] <= threshold) flags |= leftFlag;
                if (x + 1 == FWidth || row[x + 1] <= threshold) flags |= rightFlag;
                if (!above || above[x] <= threshold) flags |= topFlag;
                if (!below || below[x] <= threshold) flags |= bottomFlag;
                out[x] = TSelectionBorder::FromBits(flags);
            }
        }
    }
    FBorderMask = TBorderArray(std::move(cells));
    FBorderMaskValid = true;
    return FBorderMask;
}

// --- Combining ---

void TBitmapEditorMask::ApplySelection(const TArrayOfFixedPoint& Selection, TSelectionOperation Operation)
{
    TUpdateGuard<TBitmapEditorMask> update(this);
    QRect rounded;
    if (!Selection.empty()) {
        TFixed minX = Selection.front().X, maxX = minX, minY = Selection.front().Y, maxY = minY;
        for (const TFixedPoint& p : Selection) {
            minX = std::min(minX, p.X);
            maxX = std::max(maxX, p.X);
            minY = std::min(minY, p.Y);
            maxY = std::max(maxY, p.Y);
        }
        // The points are 16.16 fixed point: 655360 is 10 pixels. The bounding box is rounded to
        // whole pixels only to tell whether the polygon has any area.
        auto round = [](TFixed v) { return int(std::nearbyint(v / 65536.0)); };
        rounded = RectLTRB(round(minX), round(minY), round(maxX), round(maxY));
    }
    if (rounded.width() <= 0 || rounded.height() <= 0) {
        // A polygon without area clears the mask only under replace; include, exclude and
        // intersect leave it unchanged. Changed comes before Clear(0), because the other order
        // would drop the caches that Clear primes.
        if (Operation == soReplace) {
            Changed();
            Clear(0);
        }
        return;
    }
    // Excluding from a map just allocated, so all zero, changes nothing.
    if (AllocateMask() && Operation == soExclude) return;

    TArrayOfFixedPoint closed = Selection;
    // The polygon is closed by repeating its first point unless it already ends there.
    if (!(closed.back() == closed.front())) closed.push_back(closed.front());
    // Coverage is computed only inside the image, so its rectangle and map lie within the mask.
    const TPolygonCoverage coverage = PolygonCoverage(closed, QRect(0, 0, FWidth, FHeight));
    const QRect& r = coverage.Rect;
    // Outside the polygon's pixels the coverage is 0: replace and intersect leave 0 there, include and
    // exclude leave the bytes as they are.
    const bool zeroOutside = Operation == soReplace || Operation == soIntersect;
    for (int y = 0; y < FHeight; ++y) {
        uint8_t* row = FMask.ScanLine(y);
        if (r.isEmpty() || y < r.y() || y >= RectBottom(r)) {
            if (zeroOutside) std::memset(row, 0, size_t(FWidth));
            continue;
        }
        if (zeroOutside) {
            std::memset(row, 0, size_t(r.x()));
            std::memset(row + RectRight(r), 0, size_t(FWidth - RectRight(r)));
        }
        CombineSelection(row + r.x(), coverage.Map.ScanLine(y - r.y()), r.width(), Operation);
    }
    Changed();
}

void TBitmapEditorMask::ApplyMask(const uint8_t* Source, TSelectionOperation Operation)
{
    TUpdateGuard<TBitmapEditorMask> update(this);
    // Source must hold Count bytes laid out row by row at the mask's width; only the pointer is
    // checked.
    if (AllocateMask() && Operation == soExclude) return;
    ATELIER_ASSERT(Source != nullptr);
    CombineSelection(FMask.Bits(), Source, FMask.Count(), Operation);
    Changed();
}

void TBitmapEditorMask::ApplyMask(const TByteMap& Source, TSelectionOperation Operation)
{
    // Against the mask's size, not the byte map's: an unallocated mask has no bytes yet.
    if (Source.Width() != FWidth || Source.Height() != FHeight || Source.Empty())
        throw Exception(QStringLiteral("Mask size mismatch"));
    ApplyMask(Source.Bits(), Operation);
}

void TBitmapEditorMask::MaskToAlpha(TBitmap32& Bitmap)
{
    AllocateMask();
    // The bitmap is sized to the mask, and each pixel's alpha becomes the mask byte while its
    // colour channels stay.
    Bitmap.SetSize(FWidth, FHeight);
    TColor32* pixels = Bitmap.Bits();
    const uint8_t* bits = FMask.Bits();
    const int count = FMask.Count();
    for (int i = 0; i < count; ++i) pixels[i] = SetAlpha(pixels[i], bits[i]);
}

void TBitmapEditorMask::AlphaToMask(const TBitmap32& Bitmap, TMaskOperation Operation)
{
    TUpdateGuard<TBitmapEditorMask> update(this);
    // A bitmap of another size drops the old bytes first, so include, add and the other operations
    // then work against a freshly allocated map.
    SetSize(Bitmap.Width(), Bitmap.Height());
    AllocateMask();
    const TColor32* pixels = Bitmap.Bits();
    uint8_t* bits = FMask.Bits();
    const int count = FMask.Count();
    switch (Operation) {
    case moReplace:
        for (int i = 0; i < count; ++i) bits[i] = uint8_t(pixels[i] >> 24);
        break;
    case moInclude:
        // Include and exclude are bitwise: 0x0F included with alpha 0xF0 gives 0xFF. Add and
        // subtract saturate instead, so 200 plus 100 gives 255.
        for (int i = 0; i < count; ++i) bits[i] |= uint8_t(pixels[i] >> 24);
        break;
    case moExclude:
        for (int i = 0; i < count; ++i) bits[i] &= uint8_t(~(pixels[i] >> 24));
        break;
    case moAdd:
        for (int i = 0; i < count; ++i) bits[i] = uint8_t(std::min<uint32_t>(255, bits[i] + (pixels[i] >> 24)));
        break;
    case moSubtract:
        for (int i = 0; i < count; ++i) bits[i] = uint8_t(std::max<int>(0, int(bits[i]) - int(pixels[i] >> 24)));
        break;
    }
    Changed();
}

// --- Geometry ---

void TBitmapEditorMask::Resize(int AWidth, int AHeight, int OffsetX, int OffsetY)
{
    // Unlike SetSize, a width or height of 0 is accepted; the map is then dropped, and later
    // access throws until a real size is set.
    if (AWidth < 0 || AHeight < 0 || !SizeFits(AWidth, AHeight)) RaiseInvalidDimensions();
    if (AWidth == FWidth && AHeight == FHeight) return;
    TUpdateGuard<TBitmapEditorMask> update(this);
    // The bytes are kept only when the new size has area, something is selected, and the offset is
    // smaller than the old size; otherwise the map is dropped.
    if (int64_t(AWidth) * AHeight > 0 && GetHasMask() && std::abs(int64_t(OffsetX)) < FWidth &&
        std::abs(int64_t(OffsetY)) < FHeight) {
        TByteMap map(AWidth, AHeight);
        // New pixel (x, y) takes old pixel (x + OffsetX, y + OffsetY): OffsetX = 2 shifts the
        // content two pixels left.
        const QRect dest = QRect(-OffsetX, -OffsetY, FWidth, FHeight) & QRect(0, 0, AWidth, AHeight);
        for (int y = dest.top(); y < RectBottom(dest); ++y)
            std::memcpy(map.ScanLine(y) + dest.x(), FMask.ScanLine(y + OffsetY) + dest.x() + OffsetX,
                        size_t(dest.width()));
        FMask.Swap(map);
    } else {
        FMask.SetSize(0, 0);
    }
    FWidth = AWidth;
    FHeight = AHeight;
    Changed();
}

void TBitmapEditorMask::Crop(int ALeft, int ATop, int AWidth, int AHeight)
{
    // The rectangle is cut to the mask first: a negative origin would otherwise widen the copy past
    // the end of the rows.
    const int64_t left = std::clamp<int64_t>(ALeft, 0, FWidth);
    const int64_t top = std::clamp<int64_t>(ATop, 0, FHeight);
    // Example: ALeft = -5, AWidth = 20 and FWidth = 10 give left 0 and w = min(15, 10) - 0 = 10,
    // which is the whole width.
    const int w = int(std::min<int64_t>(int64_t(ALeft) + AWidth, FWidth) - left);
    const int h = int(std::min<int64_t>(int64_t(ATop) + AHeight, FHeight) - top);
    if (w <= 0 || h <= 0) throw Exception(QStringLiteral("Invalid crop rectangle"));
    // w equals FWidth only when left is 0, so this returns only for a crop that covers the whole
    // mask.
    if (w == FWidth && h == FHeight) return;
    TUpdateGuard<TBitmapEditorMask> update(this);
    // An unallocated mask only takes the new size; it will be allocated at that size later.
    if (!FMask.Empty()) {
        TByteMap map(w, h);
        for (int y = 0; y < h; ++y) std::memcpy(map.ScanLine(y), FMask.ScanLine(int(top) + y) + left, size_t(w));
        FMask.Swap(map);
    }
    FWidth = w;
    FHeight = h;
    Changed();
}

void TBitmapEditorMask::MoveMask(int DeltaX, int DeltaY)
{
    if (DeltaX == 0 && DeltaY == 0) return;
    // A map just allocated is all zero, so there is nothing to shift.
    if (AllocateMask()) return;
    TUpdateGuard<TBitmapEditorMask> update(this);
    TByteMap map(FWidth, FHeight);
    // New pixel (x, y) takes old pixel (x - DeltaX, y - DeltaY). A shift as large as the mask
    // copies nothing and leaves only the fresh map.
    if (std::abs(int64_t(DeltaX)) < FWidth && std::abs(int64_t(DeltaY)) < FHeight) {
        const QRect dest = QRect(DeltaX, DeltaY, FWidth, FHeight) & QRect(0, 0, FWidth, FHeight);
        for (int y = dest.top(); y < RectBottom(dest); ++y)
            std::memcpy(map.ScanLine(y) + dest.x(), FMask.ScanLine(y - DeltaY) + dest.x() - DeltaX,
                        size_t(dest.width()));
    }
    FMask.Swap(map);
    Changed();
}

// --- Pixels under the mask ---

void TBitmapEditorMask::MaskedCopy(const TBitmap32& Source, TBitmap32& Target)
{
    if (!GetHasMask()) return;
    if (Source.Width() != FWidth || Source.Height() != FHeight)
        throw Exception(QStringLiteral("Mask and Bitmap dimension mismatch"));
    const QRect r = GetBounds(255);
    // Target covers only the bounds at the mask's tolerance and starts fully transparent; pixels
    // whose byte is at or below the tolerance stay that way.
    Target.SetSize(r.width(), r.height());
    Target.Clear(0x00FFFFFF);
    const uint8_t tolerance = FTolerance;
    for (int y = 0; y < r.height(); ++y) {
        const uint8_t* m = FMask.ScanLine(r.y() + y) + r.x();
        const TColor32* src = Source.ScanLine(r.y() + y) + r.x();
        TColor32* dst = Target.ScanLine(y);
        for (int x = 0; x < r.width(); ++x) {
            if (m[x] == 255)
                dst[x] = src[x];
            else if (m[x] > tolerance)
                dst[x] = SetAlpha(src[x], int(Div255((src[x] >> 24) * m[x])));
        }
    }
    Target.Changed();
}

void TBitmapEditorMask::MaskedMove(TBitmap32& Source, TBitmap32& Target)
{
    if (!GetHasMask()) return;
    if (Source.Width() != FWidth || Source.Height() != FHeight)
        throw Exception(QStringLiteral("Mask and Bitmap dimension mismatch"));
    const QRect r = GetBounds(255);
    Target.SetSize(r.width(), r.height());
    Target.Clear(0x00FFFFFF);
    for (int y = 0; y < r.height(); ++y) {
        const uint8_t* m = FMask.ScanLine(r.y() + y) + r.x();
        TColor32* src = Source.ScanLine(r.y() + y) + r.x();
        TColor32* dst = Target.ScanLine(y);
        for (int x = 0; x < r.width(); ++x) {
            // Unlike MaskedCopy, this ignores the tolerance inside the bounds: any non-zero byte
            // over a pixel with alpha moves part of it.
            const uint32_t a = src[x] >> 24;
            const uint32_t mask = m[x];
            if (mask == 0 || a == 0) {
                dst[x] = src[x] & 0x00FFFFFF;
            } else if (mask == 255) {
                dst[x] = src[x];
                src[x] &= 0x00FFFFFF;
            } else {
                // The moved part t laid back over the remainder gives the pixel's alpha again.
                const uint32_t t = Div255(a * mask);
                // Solves t + rest * (255 - t) / 255 = a. For a = 200 and mask 128, t is about 100
                // and rest = 255 * 100 / 155, stored as 164. Because mask < 255 here, t is at most
                // 254, so 255 - t is never 0.
                const uint32_t rest = uint32_t(255.0f * float(a - t) / float(255 - t));
                dst[x] = SetAlpha(src[x], int(t));
                src[x] = SetAlpha(src[x], int(rest));
            }
        }
    }
    // Pixels outside the bounds in Source are untouched; those inside have lost the alpha that
    // went to Target.
    Source.Changed();
    Target.Changed();
}

void TBitmapEditorMask::MaskedClear(TBitmap32& Target, TColor32 Color)
{
    if (!GetHasMask()) return;
    if (Target.Width() != FWidth || Target.Height() != FHeight)
        throw Exception(QStringLiteral("Mask and Bitmap dimension mismatch"));
    // Only bytes above the tolerance change anything, and they all lie inside the bounds.
    const QRect r = GetBounds(255);
    const uint8_t tolerance = FTolerance;
    for (int y = r.y(); y < RectBottom(r); ++y) {
        const uint8_t* m = FMask.ScanLine(y);
        TColor32* pixels = Target.ScanLine(y);
        for (int x = r.x(); x < RectRight(r); ++x) {
            // The pixel gets the colour merged with a weight taken from the mask byte, and that
            // result replaces it.
            if (m[x] <= tolerance) continue;
            TColor32 result = Color;
            MergePixel(pixels[x], result, 0xFF00u | (255u - m[x]));
            pixels[x] = result;
        }
    }
    Target.Changed();
}

// --- Filters ---

void TBitmapEditorMask::Blur(float Radius)
{
    TUpdateGuard<TBitmapEditorMask> update(this);
    // Allocating first gives the blur bytes to work on even when none were ever written.
    AllocateMask();
    // Only the alpha of a white bitmap carrying the mask would be read back: blur that plane alone.
    GaussianBlurPlane8(FMask.Bits(), FWidth, FHeight, Radius * MaskBlurFWHMToSigma);
    Changed();
}

template <bool Maximum>
void TBitmapEditorMask::FilterRows(const uint8_t* Src, uint8_t* Dst, int Length, int Count, int Radius)
{
    // Running maximum (minimum) over i - Radius .. i + Radius, cut at the ends of the row, in three
    // comparisons per byte whatever the radius: the row, padded with the neutral value, is cut into
    // blocks of the window's size; a window spans at most two blocks, so it is the better of the
    // suffix of the first and the prefix of the second.
    const uint8_t neutral = Maximum ? 0 : 255;
    auto better = [](uint8_t a, uint8_t b) { return Maximum ? std::max(a, b) : std::min(a, b); };
    const int window = 2 * Radius + 1;
    const int padded = Length + 2 * Radius;
    // The three buffers are sized once and reused for every row. Prefix index i + window - 1
    // reaches at most Length - 1 + 2 * Radius, which is the last padded byte.
    std::vector<uint8_t> line(static_cast<size_t>(padded)), prefix(line.size()), suffix(line.size());
    for (int row = 0; row < Count; ++row) {
        const uint8_t* src = Src + size_t(row) * size_t(Length);
        uint8_t* dst = Dst + size_t(row) * size_t(Length);
        std::fill(line.begin(), line.begin() + Radius, neutral);
        std::memcpy(line.data() + Radius, src, size_t(Length));
        std::fill(line.begin() + Radius + Length, line.end(), neutral);
        for (int start = 0; start < padded; start += window) {
            const int end = std::min(start + window, padded);
            prefix[size_t(start)] = line[size_t(start)];
            for (int i = start + 1; i < end; ++i) prefix[size_t(i)] = better(prefix[size_t(i - 1)], line[size_t(i)]);
            suffix[size_t(end - 1)] = line[size_t(end - 1)];
            for (int i = end - 2; i >= start; --i) suffix[size_t(i)] = better(suffix[size_t(i + 1)], line[size_t(i)]);
        }
        // Radius 1 and Length 4 give window 3 and blocks 0..2 and 3..5. Output 1 covers padded
        // bytes 1..3 as suffix[1] (bytes 1..2) with prefix[3] (byte 3).
        for (int i = 0; i < Length; ++i) dst[i] = better(suffix[size_t(i)], prefix[size_t(i + window - 1)]);
    }
}

template <bool Maximum>
void TBitmapEditorMask::Morphology(int Radius)
{
    // A map just allocated is all zero, which no dilation or erosion changes, and a radius of 0
    // changes nothing.
    if (AllocateMask() || Radius <= 0) return;
    // A radius past the longer side reaches as far as the longer side itself.
    Radius = std::min(Radius, std::max(FWidth, FHeight));
    TByteMap scratch(FWidth, FHeight);
    // The window is a square of side 2 * Radius + 1, filtered as rows, then as columns by way of
    // two transposes.
    FilterRows<Maximum>(FMask.Bits(), scratch.Bits(), FWidth, FHeight, Radius);
    TByteMap transposed;
    Transpose(scratch, transposed, FWidth, FHeight);
    TByteMap columns(FHeight, FWidth);
    FilterRows<Maximum>(transposed.Bits(), columns.Bits(), FHeight, FWidth, Radius);
    // The result is written straight into FMask; no update is opened and Changed is not called.
    Transpose(columns, FMask, FHeight, FWidth);
}

void TBitmapEditorMask::Dilate(int Radius)
{
    Morphology<true>(Radius);
}

void TBitmapEditorMask::Erode(int Radius)
{
    Morphology<false>(Radius);
}

void TBitmapEditorMask::Transpose(const TByteMap& SrcMask, TByteMap& DstMask, int Width, int Height)
{
    ATELIER_ASSERT(SrcMask.Width() == Width && SrcMask.Height() == Height);
    // Byte (x, y) of the source lands at (y, x) of the destination, which is Height wide and Width
    // high.
    DstMask.SetSize(Height, Width);
    // In tiles, so that neither side is walked across whole rows per byte.
    constexpr int tile = 64;
    const uint8_t* src = SrcMask.Bits();
    uint8_t* dst = DstMask.Bits();
    for (int y0 = 0; y0 < Height; y0 += tile)
        for (int x0 = 0; x0 < Width; x0 += tile) {
            const int y1 = std::min(Height, y0 + tile), x1 = std::min(Width, x0 + tile);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) dst[size_t(x) * size_t(Height) + y] = src[size_t(y) * size_t(Width) + x];
        }
}

// --- Scans ---

bool TBitmapEditorMask::ScanMask(TMaskCallback Callback, uint8_t ATolerance, void* Param)
{
    // Allocating first means an unwritten mask is scanned as all zero instead of with no bytes at
    // all.
    AllocateMask();
    return TByteMask::ScanMask(FMask.Bits(), FWidth, FHeight, nullptr, Callback, QRect(0, 0, FWidth, FHeight),
                               ATolerance, Param);
}

bool TBitmapEditorMask::ScanMask(TBitmap32& Bitmap, TMaskCallback Callback, uint8_t ATolerance, void* Param)
{
    return ScanMask(Bitmap, Callback, QRect(0, 0, Bitmap.Width(), Bitmap.Height()), ATolerance, Param);
}

bool TBitmapEditorMask::ScanMask(TBitmap32& Bitmap, TMaskCallback Callback, const QRect& SourceRect,
                                 uint8_t ATolerance, void* Param)
{
    AllocateMask();
    return TByteMask::ScanMask(FMask.Bits(), FWidth, FHeight, &Bitmap, Callback, SourceRect, ATolerance, Param);
}

// --- Undo state ---

void TBitmapEditorMask::SaveState(TStream& Stream)
{
    // An empty mask at its tolerance stores only the count and the size, and no bytes.
    const int32_t count = GetHasMask() ? GetCount() : 0;
    Stream.WriteDWord(uint32_t(count));
    Stream.WriteDWord(uint32_t(FWidth));
    Stream.WriteDWord(uint32_t(FHeight));
    if (count > 0) Stream.WriteBuffer(FMask.Bits(), count);
}

void TBitmapEditorMask::RestoreState(TStream& Stream)
{
    // The three values are validated before anything changes, so a damaged state raises and leaves
    // the mask untouched.
    const int32_t count = int32_t(Stream.ReadDWord());
    const int32_t width = int32_t(Stream.ReadDWord());
    const int32_t height = int32_t(Stream.ReadDWord());
    if (width < 0 || height < 0 || !SizeFits(width, height)) RaiseInvalidDimensions();
    // The bytes must fill the map exactly; a count of 0 or below means an empty mask of that size.
    if (count > 0 && int64_t(count) != int64_t(width) * height)
        throw EAssertionFailed(QStringLiteral("Assertion failure"));
    // A state cut short must not size a map for bytes that are not there.
    if (count > 0 && Stream.Size() - Stream.Position() < count) throw EReadError(QStringLiteral("Stream read error"));

    TUpdateGuard<TBitmapEditorMask> update(this);
    // A new size drops the old bytes, so AllocateMask below sizes the map to match the state.
    if (width != FWidth || height != FHeight) {
        FWidth = width;
        FHeight = height;
        FMask.SetSize(0, 0);
    }
    // An empty state is primed as empty instead of being scanned. Zero sizes pass validation, and
    // then no map is allocated.
    if (count <= 0) {
        FMask.Clear(0);
        PrimeCaches();
    } else {
        AllocateMask();
        Stream.ReadBuffer(FMask.Bits(), count);
    }
    Changed();
}
