#pragma once

// The ellipse tool: an ellipse inscribed in the dragged box, or with Shift a circle, with an outline of
// adjustable width, an optional feathered edge and an optional fill in the other colour.

#include "koBitmapEditorToolShape.h"

#include <QPoint>

class TBitmapEditorToolCircleOptions : public TBitmapEditorToolOptions {
    Q_OBJECT
    Q_PROPERTY(bool Transparent MEMBER FTransparent)
    Q_PROPERTY(bool Filled MEMBER FFilled)
    Q_PROPERTY(bool AntiAlias MEMBER FAntiAlias)
    Q_PROPERTY(float OutlineWidth MEMBER FOutlineWidth)
    Q_PROPERTY(float Feather MEMBER FFeather)
    Q_CLASSINFO("default:Transparent", "true")
    Q_CLASSINFO("default:Filled", "false")
    Q_CLASSINFO("default:AntiAlias", "true")

public:
    using TBitmapEditorToolOptions::TBitmapEditorToolOptions;
    // The real-valued options have no declared default.
    void ResetDefaults() override;

private:
    bool FTransparent = false;
    bool FFilled = false;
    bool FAntiAlias = false;
    float FOutlineWidth = 0;
    float FFeather = 0;
};

class TBitmapEditorToolCircle : public TCustomBitmapEditorToolShape {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolCircle, TCustomBitmapEditorToolShape)

public:
    using TCustomBitmapEditorToolShape::TCustomBitmapEditorToolShape;
    static const TBitmapEditorDescriptor Descriptor;

    bool GetCursor(TCursor& Cursor) override;
    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override;
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override;

    // Puts back the bitmap of the press and draws the shape to Pos.
    void EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
};

// Registers the ellipse tool.
void koBitmapEditorToolCircle_Initialize();
void koBitmapEditorToolCircle_Finalize();
