#pragma once

// The liquify brush: distorts the image under the pointer instead of painting on it (warp, bloat,
// pucker, twirl), with the brush tools' stroke, outline cursor and previewing options panel.

#include "koBitmapEditorToolBrush.h"

class TBitmapEditorToolMappedBrushOptions : public TBitmapEditorToolOptions {
    Q_OBJECT
    Q_PROPERTY(int Size MEMBER FSize)
    Q_PROPERTY(float Pressure MEMBER FPressure)
    Q_PROPERTY(float Pinch MEMBER FPinch)
    Q_PROPERTY(int Step MEMBER FStep)
    // A TBrushTransformation.
    Q_PROPERTY(int Transformation READ Transformation WRITE SetTransformation)
    // Kept for the settings only.
    Q_PROPERTY(int Rate MEMBER FRate)
    Q_PROPERTY(bool Mesh MEMBER FMesh)
    Q_CLASSINFO("default:Size", "100")
    Q_CLASSINFO("default:Step", "1")
    Q_CLASSINFO("default:Rate", "0")
    // The ranges of the options panel's edits (pressure and pinch are shown in hundredths); a size too big
    // for memory fails its own press, so the size has only a lower bound.
    Q_CLASSINFO("range:Size", "1 2147483647")
    Q_CLASSINFO("range:Pressure", "0 1")
    Q_CLASSINFO("range:Pinch", "-1 1")
    Q_CLASSINFO("range:Step", "1 100")

public:
    using TBitmapEditorToolOptions::TBitmapEditorToolOptions;
    void ResetDefaults() override;

    int Transformation() const { return FTransformation; }
    // A stored value that names no transformation is taken as btWarp.
    void SetTransformation(int Value);

private:
    int FSize = 100;
    float FPressure = 0;
    float FPinch = 0;
    int FStep = 1;
    int FTransformation = btWarp;
    int FRate = 0;
    bool FMesh = false;
};

class TBitmapEditorToolMappedBrush : public TBitmapEditorToolBrush {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolMappedBrush, TBitmapEditorToolBrush)

public:
    using TBitmapEditorToolBrush::TBitmapEditorToolBrush;
    static const TBitmapEditorDescriptor Descriptor;

    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override;
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override;
    // A Size x Size liquify brush with the options' pressure, pinch and transformation; the colour is
    // not used.
    std::unique_ptr<TCustomBrush> CreateBrush(TColor32 Color) override;
    int GetStep() override;

protected:
    // The system cross.
    TCursor NamedCursor() override;
};

// Registers the liquify brush.
void koBitmapEditorToolMappedBrush_Initialize();
void koBitmapEditorToolMappedBrush_Finalize();
