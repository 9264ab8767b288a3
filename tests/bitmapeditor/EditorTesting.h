// Small helpers the bitmap editor's tests share.
#pragma once

#include "bitmapeditor/koBitmapEditorAPI.h"
#include "bitmapeditor/koBitmapEditorLayers.h"
#include "platform/Bitmap.h"

#include <QColor>
#include <QImage>

#include <ostream>
#include <vector>

// A 32-bit picture of one colour, as a host hands the editor.
inline TBitmap Image(int Width, int Height, TColor32 Fill)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(Fill));
    return TBitmap::FromQImage(image);
}

// What the editor recorded: one entry per outermost update that committed a change, with its undo text.
struct TUndoSteps : IBitmapEditorNotification {
    std::vector<QString> Steps;
    int Begins = 0;
    void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
    {
        if (Kind == enBeginUpdate) ++Begins;
        if (Kind == enCommitted) Steps.push_back(Editor->GetChangeAction());
    }
    void Reset()
    {
        Steps.clear();
        Begins = 0;
    }
};

inline std::vector<TColor32> Pixels(const TBitmap32& Bitmap)
{
    return std::vector<TColor32>(Bitmap.Bits(), Bitmap.Bits() + size_t(Bitmap.Width()) * Bitmap.Height());
}

// What a layer shows and carries, to compare layers across a restore.
struct TLayerFace {
    QString Name;
    QString BlendMode;
    int Opacity;
    bool Enabled;
    bool Selected;
    uint64_t Locks;
    int NameIndex;
    std::vector<TColor32> Pixels;
    bool operator==(const TLayerFace&) const = default;
};

inline void PrintTo(const TLayerFace& Face, std::ostream* Out)
{
    *Out << '"' << Face.Name.toStdString() << "\" blend \"" << Face.BlendMode.toStdString() << "\" opacity "
         << Face.Opacity << (Face.Enabled ? " enabled" : "") << (Face.Selected ? " selected" : "") << " locks "
         << Face.Locks << " index " << Face.NameIndex << ", " << Face.Pixels.size() << " pixels";
    for (size_t i = 0; i < Face.Pixels.size(); ++i)
        if (Face.Pixels[i]) *Out << " " << i << ":" << std::hex << Face.Pixels[i] << std::dec;
}

inline TLayerFace Face(IBitmapEditorLayer* Layer)
{
    auto* layer = static_cast<TBitmapEditorLayer*>(Layer);
    std::vector<TColor32> pixels = Pixels(layer->GetBitmap());
    // Outside the bounds of the pixels with alpha the stored colour is not kept.
    for (TColor32& pixel : pixels)
        if ((pixel >> 24) == 0) pixel = 0;
    return {layer->GetName(),
            layer->GetBlendMode(),
            layer->GetOpacity(),
            layer->GetEnabled(),
            layer->GetSelected(),
            layer->GetLock().Bits(),
            layer->NameIndex(),
            pixels};
}
