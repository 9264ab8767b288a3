#pragma once

// The brush tools: a common base that runs a stroke (one brush object per stroke, dabs spaced by a
// stroke stepper) and shows the brush's size as an outline cursor; the circular brush, whose dab is a
// disc with a soft edge set by its hardness, and the smudge brush, which uses the same disc as its
// footprint.

#include "pixels/koGraphics32Brush.h"

#include "bitmapeditor/koBitmapEditorTool.h"

#include <QPoint>

#include <memory>

// Makes a brush for a colour and the tool's current options; every brush tool has it, and its options
// panel draws its preview with it.
class IBitmapEditorToolBrush {
public:
    virtual std::unique_ptr<TCustomBrush> CreateBrush(TColor32 Color) = 0;

protected:
    ~IBitmapEditorToolBrush() = default;
};

class TBitmapEditorToolCustomBrushOptions : public TBitmapEditorToolOptions {
    Q_OBJECT
    Q_PROPERTY(bool AntiAlias MEMBER FAntiAlias)
    Q_PROPERTY(float Size MEMBER FSize)
    Q_CLASSINFO("default:AntiAlias", "true")
    // The ranges of the options panel's edits.
    Q_CLASSINFO("range:Size", "0.1 100")

public:
    using TBitmapEditorToolOptions::TBitmapEditorToolOptions;
    // The size has no declared default.
    void ResetDefaults() override;

private:
    bool FAntiAlias = true;
    float FSize = 0;
};

class TBitmapEditorToolBrushOptions : public TBitmapEditorToolCustomBrushOptions {
    Q_OBJECT
    Q_PROPERTY(int Hardness MEMBER FHardness)
    Q_PROPERTY(int Step MEMBER FStep)
    Q_CLASSINFO("default:Hardness", "75")
    Q_CLASSINFO("default:Step", "1")
    Q_CLASSINFO("range:Hardness", "0 100")
    Q_CLASSINFO("range:Step", "1 100")

public:
    using TBitmapEditorToolCustomBrushOptions::TBitmapEditorToolCustomBrushOptions;

private:
    int FHardness = 75;
    int FStep = 1;
};

class TBitmapEditorToolBrushSmudgeOptions : public TBitmapEditorToolBrushOptions {
    Q_OBJECT
    Q_PROPERTY(int Pressure MEMBER FPressure)
    Q_CLASSINFO("default:Pressure", "50")
    Q_CLASSINFO("range:Pressure", "1 100")

public:
    using TBitmapEditorToolBrushOptions::TBitmapEditorToolBrushOptions;

private:
    int FPressure = 50;
};

// The base of the brush tools.
class TBitmapEditorToolBrush : public TCustomBitmapEditorTool, public IBitmapEditorToolBrush {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolBrush, TCustomBitmapEditorTool)

public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;
    static const TBitmapEditorDescriptor Descriptor;
    ~TBitmapEditorToolBrush() override;

    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override;
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override;
    // A new size rebuilds the outline of the current tool, also when none was shown for the old size.
    void SettingsNotification(ISettings* Settings, TSettingsNotificationKind Kind) override;
    void Activate(bool& Continue) override;
    void Deactivate() override;

    // Cancels without a button or on a bitmap less than 2 pixels wide or high; otherwise makes the
    // stroke's brush and draws the first dab.
    void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    // Draws up to Pos when the pointer moved, then lets the stroke's brush go.
    void EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    // A stroke left over by an exception does not block the next one.
    void EndOperation() override;
    // The tool's named cursor, then the outline.
    bool GetCursor(TCursor& Cursor) override;

    // Abstract here.
    std::unique_ptr<TCustomBrush> CreateBrush(TColor32 Color) override;
    // Dab spacing in pixels.
    virtual int GetStep() { return 1; }
    // Shows the brush outline at the current magnification; false (and none shown) when the brush is
    // 2 pixels or less across.
    virtual bool UpdateVectorCursor();

    bool HasVectorCursor() const { return FHasVectorCursor; }

protected:
    // The cursor resource of the tool.
    virtual TCursor NamedCursor();
    // The option Size, 0 without options.
    float OptionSize();
    // The pixels the stroke from From to To can have touched.
    QRect SegmentArea(const QPoint& From, const QPoint& To) const;

    QPoint FLastPos;
    std::unique_ptr<TCustomBrush> FBrush;
    std::unique_ptr<TBrushLine> FBrushLine;
    bool FHasVectorCursor = false;
    float FCursorSize = 0;
    // The editor's current tool, between Activate and Deactivate.
    bool FCurrent = false;
};

// The round brush with a soft edge.
class TBitmapEditorToolCircularBrush : public TBitmapEditorToolBrush {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolCircularBrush, TBitmapEditorToolBrush)

public:
    using TBitmapEditorToolBrush::TBitmapEditorToolBrush;
    static const TBitmapEditorDescriptor Descriptor;

    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override;
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override;
    // A dab of Ceil(Size) + 2 pixels square holding a disc of Color whose soft rim widens as the
    // hardness drops.
    std::unique_ptr<TCustomBrush> CreateBrush(TColor32 Color) override;
    int GetStep() override;

    virtual TBitmapBrushClass GetBrushClass();

protected:
    TCursor NamedCursor() override;
};

// Smears the image with the disc as footprint; a dab at every pixel of the path.
class TBitmapEditorToolSmudgeBrush : public TBitmapEditorToolCircularBrush {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolSmudgeBrush, TBitmapEditorToolCircularBrush)

public:
    using TBitmapEditorToolCircularBrush::TBitmapEditorToolCircularBrush;
    static const TBitmapEditorDescriptor Descriptor;

    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override;
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override;
    // The disc in Color made opaque, with the option Pressure.
    std::unique_ptr<TCustomBrush> CreateBrush(TColor32 Color) override;
    int GetStep() override { return 1; }
    TBitmapBrushClass GetBrushClass() override;

protected:
    TCursor NamedCursor() override;
};

// Registers the brush and the smudge brush.
void koBitmapEditorToolBrush_Initialize();
void koBitmapEditorToolBrush_Finalize();
