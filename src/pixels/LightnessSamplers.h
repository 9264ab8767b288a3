#pragma once

// The pixel work of dilate and erode: samplers that pick one whole pixel per window by its alpha-weighted
// lightness. Kept apart from the actions so that it builds without widgets.

#include "platform/Bitmap32.h"

#include <cstdint>
#include <memory>

// Picks one whole pixel of the (2 Radius + 1)^2 window around each pixel by its value. Ties keep the
// pixel met first scanning the window row by row, top to bottom and left to right. Window cells outside
// the image take no part, so the border is judged by the pixels that are there.
class TLightnessMorphologySampler {
public:
    virtual ~TLightnessMorphologySampler() = default;

    int Radius() const { return FRadius; }
    // Negative counts as 0.
    void SetRadius(int Value) { FRadius = Value < 0 ? 0 : Value; }

    // Dest takes Source's size; Source and Dest must differ.
    void Rasterize(const TBitmap32& Source, TBitmap32& Dest) const;

protected:
    // True to keep the highest value (whose start is transparent black at value 0), false to keep the
    // lowest (whose start loses to any pixel).
    virtual bool KeepsHighest() const = 0;
    virtual void Values(const TColor32* Pixels, uint8_t* Values, int Count) const = 0;

private:
    int FRadius = 1;
};

class TLightnessDilater : public TLightnessMorphologySampler {
public:
    // 0 when transparent, else A (L shr 1) div 255 with L = max + min of R, G, B.
    static int Value(TColor32 Color);

protected:
    bool KeepsHighest() const override { return true; }
    void Values(const TColor32* Pixels, uint8_t* Values, int Count) const override;
};

class TLightnessEroder : public TLightnessMorphologySampler {
public:
    // 0 when transparent, else A L div 510 with L = max + min of R, G, B.
    static int Value(TColor32 Color);

protected:
    bool KeepsHighest() const override { return false; }
    void Values(const TColor32* Pixels, uint8_t* Values, int Count) const override;
};

using TLightnessSamplerClass = std::unique_ptr<TLightnessMorphologySampler> (*)();
