#pragma once

// Layered Photoshop documents (8 or 16 bits per channel, RGB or grey): the pixel layers with their
// names, places, opacity, hidden state, blend mode and layer mask, and the merged picture of a document
// that has no layers. Text layers, group markers and layers whose pixels do not count are skipped.
//
// Every length, count and rectangle is checked against the data before it is used: damage raises an
// EBinaryReadError naming the structure and its offset, and documents this reader does not take raise
// EInvalidGraphic saying why.

#include "platform/BinaryReader.h"
#include "platform/Bitmap32.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

struct TPSDLayer {
    QString Name;
    // In document pixels; may reach past the document.
    QRect Bounds;
    // Bounds' size, straight alpha, the layer mask already multiplied into the alpha.
    TBitmap32 Image;
    uint8_t Opacity = 255;
    bool Hidden = false;
    QByteArray BlendKey;
};

struct TPSDDocument {
    int Width = 0;
    int Height = 0;
    // Bottom layer first.
    std::vector<TPSDLayer> Layers;
    // The merged picture, read only when the document has no pixel layer.
    TBitmap32 Composite;
};

// The pixels a document may ask for in all: its layers' own pixels, and the document's size once for
// every pixel layer (or once for the merged picture), which is what an editor makes of them.
constexpr int64_t MaxPSDPixels = int64_t(1) << 28;

bool IsPSD(const QByteArray& Data);
TPSDDocument ReadPSD(const TBinaryReader& Data, int64_t PixelBudget = MaxPSDPixels);

// The editor's blend-mode ID of a layer blend key; the normal mode (empty) for keys the editor has no
// mode for.
QString PSDBlendModeID(const QByteArray& Key);
