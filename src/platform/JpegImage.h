// JPEG pictures through libjpeg: the data is kept as it is and decoded for showing.
#pragma once

#include "Graphics.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdint>

class TJPEGImage : public TGraphic {
public:
    static const char* StaticClassName() { return "TJPEGImage"; }

    const char* ClassName() const override { return StaticClassName(); }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TJPEGImage>(*this); }

    bool Empty() const override { return FImage.isNull(); }
    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    // Reads everything from the stream's position to its end and decodes it; libjpeg's errors become
    // EInvalidGraphic with its message.
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    QImage ToQImage() const override { return FImage; }
    const QByteArray& Data() const { return FData; }

private:
    QByteArray FData;
    QImage FImage; // ARGB32, opaque
};

// The JPEG in Data shown at no more than Bound (aspect kept, never enlarged, the nearest pixel), opaque
// ARGB32: libjpeg reduces by up to 8 as it decodes, and only the rows shown are kept; CMYK and YCCK are
// converted row by row. libjpeg's errors raise EInvalidGraphic with its message. Cancel, when set while
// it reads, ends the reading with a null image. Progressive data makes libjpeg hold every coefficient of
// the whole picture whatever the size shown: such readings past a few tens of megabytes run one at a time
// in the process (the preview's and a thumbnail's of one item never hold two pictures' worth at once).
QImage ReadJpegScaled(const QByteArray& Data, QSize Bound, const std::atomic<bool>* Cancel = nullptr);

// What the header of JPEG data says, read without decoding a pixel.
struct TJpegHeaderInfo {
    QSize Size;
    bool Progressive = false;
    // What libjpeg holds of the whole picture's coefficients while it reads progressive data (0 otherwise).
    int64_t CoefficientBytes = 0;
};
// False for data whose header libjpeg cannot read.
bool ReadJpegHeaderInfo(const QByteArray& Data, TJpegHeaderInfo& Info);
