#pragma once

// The selection tools: a base that follows the modifier keys with the selection mode and its cursor,
// a base that collects an outline of pixel corners and applies it to the mask (directly or feathered),
// and the rectangle, freehand and polygon selections built on them. Also the move tool, which drags the
// selected pixels, a copy of them, the outline alone or the current layer.

#include "bitmapeditor/koBitmapEditorTool.h"

#include <QPoint>

class TBitmapEditorToolSelectOptions : public TBitmapEditorToolOptions {
    Q_OBJECT
    Q_PROPERTY(int Feather READ Feather WRITE SetFeather)
    // A TSelectionOperation.
    Q_PROPERTY(int SelectMode READ SelectMode WRITE SetSelectMode)
    Q_CLASSINFO("default:Feather", "0")
    Q_CLASSINFO("default:SelectMode", "0")

public:
    using TBitmapEditorToolOptions::TBitmapEditorToolOptions;

    int Feather() const { return FFeather; }
    // A negative feather is taken as none.
    void SetFeather(int Value) { FFeather = Value < 0 ? 0 : Value; }
    int SelectMode() const { return FSelectMode; }
    // A stored value that names no mode is taken as soReplace.
    void SetSelectMode(int Value) { FSelectMode = Value >= soReplace && Value <= soIntersect ? Value : soReplace; }

private:
    int FFeather = 0;
    int FSelectMode = soReplace;
};

// The base of the selection tools (and of the magic wand): never floats the selection; between
// operations the modifier keys choose the selection mode and its cursor.
class TCustomBitmapEditorToolSelect : public TCustomBitmapEditorTool,
                                      public IBitmapEditorToolOptionsPanelNotification {
    BITMAP_EDITOR_TOOL_CLASS(TCustomBitmapEditorToolSelect, TCustomBitmapEditorTool)

public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;

    bool GetCursor(TCursor& Cursor) override;
    bool GetAutoFloat() override { return false; }
    void MouseMove(TShiftState Shift, const QPoint& Pos) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override;
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override;
    // A changed panel is saved into the options at once, so a mode button takes effect without waiting
    // for the host.
    void ToolOptionsPanelNotification(IBitmapEditorToolOptionsPanel* Panel, uint8_t Kind) override;

    // The option SelectMode, or the mode of the held Shift, Alt or Ctrl keys; sets the editor's mode and
    // the cursor that shows it.
    void UpdateSelectMode(TShiftState Shift);

protected:
    // Loads the cursors of the select, add, subtract and intersect modes.
    void LoadCursors(const char* Select, const char* Add, const char* Subtract, const char* Intersect);

    QPoint FLastPos;
    TCursor FCursorSelect = crDefault;
    TCursor FCursorSelectAdd = crDefault;
    TCursor FCursorSelectSub = crDefault;
    TCursor FCursorSelectAnd = crDefault;
};

// Collects an outline of 16.16 fixed-point vertices on pixel corners, clamped to the bitmap, shows it
// through the editor while it is drawn and applies it to the mask in the editor's selection mode.
class TCustomBitmapEditorToolSelectPolygon : public TCustomBitmapEditorToolSelect {
    BITMAP_EDITOR_TOOL_CLASS(TCustomBitmapEditorToolSelectPolygon, TCustomBitmapEditorToolSelect)

public:
    using TCustomBitmapEditorToolSelect::TCustomBitmapEditorToolSelect;

    bool GetSnapToGrid() override { return true; }
    // The press starts an outline with the left button only.
    void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;

    virtual void StartSelection(const QPoint& P, int W, int H);
    virtual void ContinueSelection(const QPoint& P, int W, int H);
    virtual void MoveSelection(const QPoint& P, int W, int H);
    virtual void AddPoint(const TFixedPoint& P, int W, int H);
    virtual void AddPoint(const QPoint& P, int W, int H);
    virtual void MoveLastPoint(const TFixedPoint& P, int W, int H);
    virtual void MoveLastPoint(const QPoint& P, int W, int H);

    // The outline batch: the first level opens the editor's; the last level commits the outline.
    void BeginUpdate();
    void EndUpdate();
    void SetSelection(const TArrayOfFixedPoint& Points);
    void Clear() { FCount = 0; }
    // Hands the vertices in use to the editor, which shows them.
    void UpdateSelection();

    int Count() const { return FCount; }
    bool Modified() const { return FModified; }
    int UpdateCount() const { return FUpdateCount; }

protected:
    // Ends the outline batch without applying anything: an outline given up half way.
    void AbandonSelection();
    int BufferWidth() const;
    int BufferHeight() const;

    QPoint FStartPos;
    QPoint FLastPos;
    TArrayOfFixedPoint FSelection;
    int FCount = 0;
    bool FModified = false;
    int FUpdateCount = 0;
};

class TBitmapEditorToolSelectRect : public TCustomBitmapEditorToolSelectPolygon {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolSelectRect, TCustomBitmapEditorToolSelectPolygon)

public:
    using TCustomBitmapEditorToolSelectPolygon::TCustomBitmapEditorToolSelectPolygon;
    static const TBitmapEditorDescriptor Descriptor;

    void Activate(bool& Continue) override;
    // Shift makes a square; Alt makes the press point the centre.
    void ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void StartSelection(const QPoint& P, int W, int H) override;
    void ContinueSelection(const QPoint& P, int W, int H) override;

private:
    void AdjustPoint(TShiftState Shift, QPoint& P);
    void Rebuild(const QPoint& P, int W, int H);

    // Vertex 0 and 4 are the anchor corner, vertex 2 the moving corner.
    TArrayOfFixedPoint FSelection = TArrayOfFixedPoint(5);
    QPoint FAnchor;
    bool FCentered = false;
};

class TBitmapEditorToolSelectFree : public TCustomBitmapEditorToolSelectPolygon {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolSelectFree, TCustomBitmapEditorToolSelectPolygon)

public:
    using TCustomBitmapEditorToolSelectPolygon::TCustomBitmapEditorToolSelectPolygon;
    static const TBitmapEditorDescriptor Descriptor;

    void Activate(bool& Continue) override;
    void EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void StartSelection(const QPoint& P, int W, int H) override;
    void ContinueSelection(const QPoint& P, int W, int H) override;
};

// One operation spans the clicks of a polygon; a double click or any key ends it.
class TBitmapEditorToolSelectPoly : public TCustomBitmapEditorToolSelectPolygon {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolSelectPoly, TCustomBitmapEditorToolSelectPolygon)

public:
    using TCustomBitmapEditorToolSelectPolygon::TCustomBitmapEditorToolSelectPolygon;
    static const TBitmapEditorDescriptor Descriptor;

    void Activate(bool& Continue) override;
    // A polygon given up by a tool change closes its outline batch and its operation.
    void Deactivate() override;
    void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void StartSelection(const QPoint& P, int W, int H) override;
    void MoveSelection(const QPoint& P, int W, int H) override;

    bool InProgress() const { return FInProgress; }

private:
    bool FInProgress = false;
    // The last vertex follows the pointer.
    bool FLastAdded = false;
};

// Drags the selected pixels (Alt: a copy of them; Shift: the outline only) or, pressed outside the
// selection, the current layer with the outline. What moves is decided at the press; the move starts
// once the pointer leaves the system's drag distance, so a plain click changes nothing.
class TBitmapEditorToolSelectMove : public TCustomBitmapEditorTool {
    BITMAP_EDITOR_TOOL_CLASS(TBitmapEditorToolSelectMove, TCustomBitmapEditorTool)

public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;
    static const TBitmapEditorDescriptor Descriptor;

    void Activate(bool& Continue) override;
    // Only with a selection; the tool keeps working while it is current all the same.
    bool GetEnabled() override;
    bool GetCursor(TCursor& Cursor) override;
    bool GetAutoFloat() override { return false; }
    bool GetSnapToGrid() override { return false; }
    // The floating selection stays afloat across the updates of the drag.
    void BeginOperation(bool& Continue) override;
    void EndOperation() override;
    void MouseMove(TShiftState Shift, const QPoint& Pos) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;
    void EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override;

    // What a drag pressed at Pos with Shift would move.
    TFloatSelectionAction GetFloatAction(TShiftState Shift, const QPoint& Pos);
    void UpdateCursor(TShiftState Shift, const QPoint& Pos);
    TFloatSelectionAction CurrentAction() const { return FCurrentAction; }

private:
    // The drag threshold passed: steps that fix what moves.
    void StartMove(TToolActionResult& State);
    void Move(const QPoint& Pos, TToolActionResult& State);

    QPoint FStartPos;
    QPoint FLastPos;
    TFloatSelectionAction FCurrentAction = faNone;
    IBitmapEditorFloatingSelection* FFloatingSelection = nullptr;
    IBitmapEditorLayer* FLayer = nullptr;
    TCursor FCursorMoveLayer = crDefault;
    TCursor FCursorMoveSelect = crDefault;
    TCursor FCursorCopyMove = crDefault;
    TCursor FCursorCutMove = crDefault;
    // A press waiting for the pointer to leave the drag distance.
    bool FPending = false;
    QPoint FPressPos;
    TShiftState FPressShift;
    bool FFloatLocked = false;
};

void koBitmapEditorToolSelect_Initialize();
void koBitmapEditorToolSelect_Finalize();
