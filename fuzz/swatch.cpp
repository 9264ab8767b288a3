// Swatch files (.act, .aco, .pal): the first byte chooses the reader, the rest is the file.
#include "FuzzCommon.h"

#include "bitmaptools/pickers/koColorGrid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static const TSwatchFileType types[] = {TSwatchFileType::AdobeColorTable, TSwatchFileType::AdobeSwatch,
                                            TSwatchFileType::PaintShopPro};
    const TSwatchFileType type = types[data[0] % 3];
    const QByteArray bytes = FuzzBytes(data + 1, size - 1);
    FuzzRun([&] {
        TColorList list;
        LoadSwatch(list, bytes, type);
    });
    return 0;
}
