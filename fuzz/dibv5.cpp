// Version-5 DIB blocks as another program may put them on the clipboard. A block that is taken must
// give a bitmap of the header's size whose packed form is the block's header and pixels again.
#include "FuzzCommon.h"

#include "bitmaptools/actions/koGraphics32Clipboard.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    FuzzRun([&] {
        TBitmap32 bitmap;
        if (!ReadBitmap32DIBV5(bytes, bitmap)) {
            if (!bitmap.Empty()) FuzzFinding(QStringLiteral("a refused block changed the bitmap"));
            return;
        }
        if (bitmap.Width() != qFromLittleEndian<int32_t>(bytes.constData() + 4) ||
            bitmap.Height() != qFromLittleEndian<int32_t>(bytes.constData() + 8))
            FuzzFinding(QStringLiteral("the bitmap does not have the header's size"));
        // Plain blocks hold their pixels right after the header, as the writer puts them.
        if (qFromLittleEndian<uint32_t>(bytes.constData() + 16) != 0 || qFromLittleEndian<uint32_t>(bytes.constData() + 32) != 0)
            return;
        const QByteArray again = Bitmap32ToDIBV5(bitmap);
        if (again.mid(124) != bytes.mid(124, again.size() - 124))
            FuzzFinding(QStringLiteral("the pixels did not come back"));
    });
    return 0;
}
