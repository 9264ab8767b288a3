#include "koBitmapEditorBackup.h"
#include "koBitmapEditorUndo.h"

#include <algorithm>
#include <cstring>

void TOperationBackup::Begin(TBitmap32& Buffer, TLayerStripStore* Store, const TLayerStripMemo* Memo)
{
    End();
    FSource = &Buffer;
    FWidth = Buffer.Width();
    FHeight = Buffer.Height();
    const bool clean = Store && Memo && Memo->Store == Store && !Memo->All && Memo->Top >= Memo->Bottom &&
                       Memo->Width == FWidth && Memo->Height == FHeight &&
                       Memo->Offsets.size() == size_t((FHeight + TLayerStripStore::StripRows - 1) / TLayerStripStore::StripRows);
    if (clean && FWidth > 0) {
        // A stroke on a big picture would otherwise copy the whole layer before its first pixel.
        FStore = Store;
        FMemo = Memo;
        FOffsets = Memo->Offsets;
        return;
    }
    FCopy.Assign(Buffer);
}

void TOperationBackup::Restore(bool Unreported)
{
    if (!FSource) return;
    if (!FStore) {
        FSource->Assign(FCopy);
        return;
    }
    // The memo's rows are those changed since Begin while it still names the bands taken then; a buffer
    // resized, a change of unknown rows or bands written again with other pixels read back every band.
    const bool sameSize = FSource->Width() == FWidth && FSource->Height() == FHeight;
    const bool known = !Unreported && sameSize && FMemo->Store == FStore && !FMemo->All && FMemo->Offsets == FOffsets;
    if (!sameSize) FSource->SetSize(FWidth, FHeight);
    const int top = known ? std::max(0, FMemo->Top) : 0;
    const int bottom = known ? std::min(FHeight, FMemo->Bottom) : FHeight;
    if (top >= bottom) return;
    constexpr int Band = TLayerStripStore::StripRows;
    std::vector<TColor32> strip(size_t(FWidth) * Band);
    for (int first = top / Band * Band; first < bottom; first += Band) {
        const int rows = std::min(Band, FHeight - first);
        FStore->ReadStrip(FOffsets[size_t(first / Band)], FWidth, rows, strip.data());
        for (int y = std::max(first, top); y < std::min(first + rows, bottom); ++y)
            std::memcpy(FSource->ScanLine(y), strip.data() + size_t(y - first) * size_t(FWidth), size_t(FWidth) * 4);
    }
}

void TOperationBackup::End()
{
    FSource = nullptr;
    FCopy.SetSize(0, 0);
    FStore = nullptr;
    FMemo = nullptr;
    FOffsets.clear();
    FOffsets.shrink_to_fit();
    FWidth = FHeight = 0;
}
