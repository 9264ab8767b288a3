#pragma once

// The magic wand: selects by colour with the bucket fill's strength map, either the 4-connected region
// around the click or every pixel of the image, in the editor's selection mode, optionally feathered.

#include "koBitmapEditorToolFloodFill.h"
#include "koBitmapEditorToolSelect.h"

class TBitmapEditorToolSelectWandOptions : public TCustomBitmapEditorToolFloodFillOptions {
    Q_OBJECT
    // Neither Feather nor SelectMode declares a default: a reset keeps them.
    Q_PROPERTY(int Feather READ Feather WRITE SetFeather)
    Q_PROPERTY(int SelectMode READ SelectMode WRITE SetSelectMode)
    Q_PROPERTY(bool Contiguous READ Contiguous WRITE SetContiguous)
    Q_CLASSINFO("default:Contiguous", "true")

public:
    using TCustomBitmapEditorToolFloodFillOptions::TCustomBitmapEditorToolFloodFillOptions;

    int Feather() const { return FFeather; }
    void SetFeather(int Value) { FFeather = Value < 0 ? 0 : Value; }
    int SelectMode() const { return FSelectMode; }
    void SetSelectMode(int Value) { FSelectMode = Value >= soReplace && Value <= soIntersect ? Value : soReplace; }
    bool Contiguous() const { return FContiguous; }
    void SetContiguous(bool Value) { FContiguous = Value; }

private:
    int FFeather = 0;
    int FSelectMode = soReplace;
    bool FContiguous = true;
};

// The strength of every pixel of the image by its distance from the seed's colour, as in the
// contiguous map but without connectivity. Map takes the bitmap's size.
void BuildToleranceMap(const TBitmap32& Bitmap, const QPoint& Seed, TColorDistanceProc DistanceProc, int Upper,
                       int Lower, TByteMap& Map);

class TBitmapEditorToolSelectWand : public TCustomBitmapEditorToolSelect {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolSelectWand, TCustomBitmapEditorToolSelect)

public:
    using TCustomBitmapEditorToolSelect::TCustomBitmapEditorToolSelect;
    static const TBitmapEditorDescriptor Descriptor;

    void Activate(bool& Continue) override;
    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override;
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override;
    // One click selects; a click outside the image selects from the nearest border pixel.
    void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
};

void koBitmapEditorToolSelectWand_Initialize();
void koBitmapEditorToolSelectWand_Finalize();
