// Layer files of the bitmap editor: the leading picture, the signature and every layer record, read whole
// before an editor would take them.
#include "FuzzCommon.h"

#include "bitmapeditor/koBitmapEditorLayerFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    FuzzRun([&] {
        TBinaryReader reader(bytes);
        // A small budget keeps a few header bytes from asking for gigabytes of pixels.
        ReadLayerFile(reader, int64_t(1) << 20);
    });
    return 0;
}
