#pragma once

// The operation buffer as it was before a tool's operation, to give back on cancel or when the tool
// draws afresh. A layer's bitmap whose bands the history has just written as they are (its memo names
// them, no row changed since) is not copied: the rows changed since, as the layer reports them, are read
// back from those bands. Any other buffer is copied whole.

#include "koBitmapEditorLayerFile.h"
#include "platform/Bitmap32.h"

#include <cstdint>
#include <vector>

class TLayerStripStore;

class TOperationBackup {
public:
    // Takes Buffer as it is; Store and Memo, when given, are the history's and the layer's whose bitmap
    // Buffer is.
    void Begin(TBitmap32& Buffer, TLayerStripStore* Store, const TLayerStripMemo* Memo);
    // Buffer as it was at Begin. Unreported: pixels may have changed without a report, so every band is
    // read back. Raises when the history's file cannot be read.
    void Restore(bool Unreported);
    void End();
    bool Pending() const { return FSource != nullptr; }
    // Whether Begin took the bands rather than a copy.
    bool FromBands() const { return FStore != nullptr; }

private:
    TBitmap32* FSource = nullptr;
    TBitmap32 FCopy;
    TLayerStripStore* FStore = nullptr;
    const TLayerStripMemo* FMemo = nullptr;
    std::vector<int64_t> FOffsets;
    int FWidth = 0;
    int FHeight = 0;
};
