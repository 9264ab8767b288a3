// Photoshop documents: the header, the layer records and their channels, and the merged picture of a
// document without layers. Every layer image must have its bounds' size.
#include "FuzzCommon.h"

#include "pixels/koGraphics32PSD.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    FuzzRun([&] {
        // A small budget keeps a few header bytes from asking for gigabytes of pixels.
        const TPSDDocument document = ReadPSD(TBinaryReader(bytes), int64_t(1) << 20);
        for (const TPSDLayer& layer : document.Layers)
            if (layer.Image.Width() != layer.Bounds.width() || layer.Image.Height() != layer.Bounds.height())
                FuzzFinding(QStringLiteral("a layer image does not have its bounds' size"));
        if (document.Layers.empty() &&
            (document.Composite.Width() != document.Width || document.Composite.Height() != document.Height))
            FuzzFinding(QStringLiteral("the merged picture does not have the document's size"));
    });
    return 0;
}
