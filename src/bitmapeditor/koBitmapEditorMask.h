#pragma once

// The selection mask of the bitmap editor: a byte per image pixel, allocated on first use, with
// cached emptiness, bounds and outline, an update bracket that tells subscribers of changes, and
// the operations the selection tools and actions perform on it.

#include "koBitmapEditorAPI.h"
#include "model/koGenerics.h"
#include "shell/koUndoService.h"

#include <functional>
#include <memory>

class TBitmapEditorMask : public IBitmapEditorMaskInternal, public IUndoProvider {
public:
    TBitmapEditorMask();
    TBitmapEditorMask(int AWidth, int AHeight);
    explicit TBitmapEditorMask(TBitmapEditorMask& Source);
    ~TBitmapEditorMask() override;
    TBitmapEditorMask& operator=(const TBitmapEditorMask&) = delete;

    // IBitmapEditorMask
    void Subscribe(IBitmapEditorMaskNotification* Subscriber) override;
    void Unsubscribe(IBitmapEditorMaskNotification* Subscriber) override;
    void Resize(int AWidth, int AHeight, int OffsetX, int OffsetY) override;
    void Crop(int ALeft, int ATop, int AWidth, int AHeight) override;
    void ApplySelection(const TArrayOfFixedPoint& Selection, TSelectionOperation Operation) override;
    void ApplyMask(const uint8_t* Source, TSelectionOperation Operation) override;
    void Clone(IBitmapEditorMask& Source) override;
    void Clear(uint8_t Value) override;
    QRect GetBounds(uint8_t ATolerance) override;
    bool MaskEmpty(uint8_t ATolerance) override;
    void BeginUpdate() override;
    void Changed() override;
    void EndUpdate() override;
    void LockUpdate() override;
    void UnlockUpdate() override;
    void MaskToAlpha(TBitmap32& Bitmap) override;
    void AlphaToMask(const TBitmap32& Bitmap, TMaskOperation Operation) override;
    void MoveMask(int DeltaX, int DeltaY) override;
    void MaskedCopy(const TBitmap32& Source, TBitmap32& Target) override;
    void MaskedMove(TBitmap32& Source, TBitmap32& Target) override;
    void MaskedClear(TBitmap32& Target, TColor32 Color) override;
    void Blur(float Radius) override;
    void Dilate(int Radius) override;
    void Erode(int Radius) override;
    TMaskHitTest HitTest(int X, int Y) override;
    std::unique_ptr<IBitmapEditorMask> CreateMask(int Width, int Height) override;
    TByteMap& GetMask() override;
    void SetMask(const TByteMap& Map) override;
    bool GetHasMask() override;
    int GetHeight() const override { return FHeight; }
    int GetWidth() const override { return FWidth; }
    TBorderArray GetBorderMask() override;
    uint8_t* GetBits() override;
    int GetCount() const override { return FWidth * FHeight; }

    // IBitmapEditorMaskInternal
    void SetSize(int AWidth, int AHeight) override;

    // IUndoProvider: Int32 count (0 without selection), Int32 width, Int32 height, then count bytes.
    void SaveState(TStream& Stream) override;
    void RestoreState(TStream& Stream) override;

    // Raises "Mask size mismatch" unless Source has the byte map's size.
    void ApplyMask(const TByteMap& Source, TSelectionOperation Operation);
    // Each allocates the bytes first.
    bool ScanMask(TMaskCallback Callback, uint8_t ATolerance, void* Param);
    bool ScanMask(TBitmap32& Bitmap, TMaskCallback Callback, uint8_t ATolerance, void* Param);
    bool ScanMask(TBitmap32& Bitmap, TMaskCallback Callback, const QRect& SourceRect, uint8_t ATolerance, void* Param);
    // Drops the cached emptiness, bounds and outline.
    void Invalidate();
    // Destination row x, column y receives source row y, column x of a Height x Width block.
    static void Transpose(const TByteMap& SrcMask, TByteMap& DstMask, int Width, int Height);
    // A copy of the bytes, owned by the caller.
    std::unique_ptr<TByteMap> CopyMask();

    // A byte counts as selected when it is above Tolerance.
    uint8_t Tolerance() const { return FTolerance; }
    void SetTolerance(uint8_t Value) { FTolerance = Value; }
    // Outline and hit test take bytes above this as inside.
    uint8_t DisplayThreshold() const { return FDisplayThreshold; }
    void SetDisplayThreshold(uint8_t Value);
    // At the end of an outermost update that changed the mask.
    std::function<void(TBitmapEditorMask* Sender)> OnChanged;

private:
    // Sizes and zeroes the bytes when they are missing; true when it did (the mask was empty).
    bool AllocateMask();
    void PrimeCaches();
    void Notify(uint8_t Kind);
    // Row filter of Dilate and Erode over Count rows of Length bytes.
    template <bool Maximum>
    static void FilterRows(const uint8_t* Src, uint8_t* Dst, int Length, int Count, int Radius);
    template <bool Maximum>
    void Morphology(int Radius);

    TByteMap FMask;
    TBorderArray FBorderMask;
    bool FBorderMaskValid = false;
    int FWidth = 0;
    int FHeight = 0;
    uint8_t FTolerance;
    bool FMaskEmptyValid = false;
    uint8_t FMaskEmptyTolerance = 0;
    bool FMaskEmpty = false;
    bool FBoundsValid = false;
    uint8_t FBoundsTolerance = 0;
    QRect FBounds;
    int FUpdateCount = 0;
    int FLockCount = 0;
    bool FModified = false;
    uint8_t FDisplayThreshold;
    std::unique_ptr<TWeakInterfaceList<IBitmapEditorMaskNotification>> FSubscriptions;
};
