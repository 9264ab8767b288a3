/*
 * Implements the selection tools. The rectangle, freehand and polygon tools share a base that
 * collects fixed-point vertices clamped to the buffer and shows them as the editor's live outline
 * through UpdateSelection. On EndUpdate the base applies them in the current select mode,
 * feathered through a blurred mask when Feather is above zero. BeginUpdate opens the editor's
 * selection batch before points are added, and EndUpdate or AbandonSelection closes it. The move
 * tool waits until the pointer passes the drag distance, then floats the selection or takes the
 * selected layer and moves it by the pointer's offset from the press.
 */
#include "koBitmapEditorToolSelect.h"

#include "koBitmapEditorToolSelectOptions.h"

#include "platform/Exceptions.h"
#include "shell/koCursorService.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// One factory per selection tool, filled by Initialize and emptied by Finalize.
std::vector<std::unique_ptr<TBitmapEditorToolFactory>> SelectFactories;

TCursor LoadCursor(const char* Name)
{
    return CursorService()->GetCursor(QString::fromLatin1(Name), crDefault);
}

// True only when every modifier of Set is held; an empty set never counts.
bool Pressed(TShiftState Shift, TShiftState Set)
{
    return !Set.IsEmpty() && Shift * Set == Set;
}

// The constrain and centre modifier sets of the tool framework.
const TShiftState ConstrainSet{ssShift};
const TShiftState CenterSet{ssAlt};

// Keeps each coordinate within 0..W and 0..H inclusive: with W = 100, x = 120 becomes 100 and x =
// -3 becomes 0.
TFixedPoint Clamped(const TFixedPoint& P, int W, int H)
{
    return {std::clamp(P.X, TFixed(0), Fixed(W)), std::clamp(P.Y, TFixed(0), Fixed(H))};
}

} // namespace

// --- TCustomBitmapEditorToolSelect ---

bool TCustomBitmapEditorToolSelect::GetCursor(TCursor& Cursor)
{
    Cursor = FCursorSelect;
    return true;
}

// Each tool fills these on Activate; UpdateSelectMode picks one by mode, and GetCursor returns the
// plain select cursor.
void TCustomBitmapEditorToolSelect::LoadCursors(const char* Select, const char* Add, const char* Subtract,
                                                const char* Intersect)
{
    FCursorSelect = LoadCursor(Select);
    FCursorSelectAdd = LoadCursor(Add);
    FCursorSelectSub = LoadCursor(Subtract);
    FCursorSelectAnd = LoadCursor(Intersect);
}

void TCustomBitmapEditorToolSelect::MouseMove(TShiftState Shift, const QPoint& Pos)
{
    FLastPos = Pos;
    // Only between drags; during a drag the mode stays as the press fixed it.
    if (!Active()) UpdateSelectMode(Shift);
}

void TCustomBitmapEditorToolSelect::KeyDown(uint16_t&, TShiftState Shift)
{
    if (!Active()) UpdateSelectMode(Shift);
}

void TCustomBitmapEditorToolSelect::KeyUp(uint16_t&, TShiftState Shift)
{
    if (!Active()) UpdateSelectMode(Shift);
}

void TCustomBitmapEditorToolSelect::UpdateSelectMode(TShiftState Shift)
{
    TSelectionOperation mode = soReplace;
    // The stored mode is clamped to soReplace..soIntersect, so an out-of-range value takes the
    // nearer end.
    if (ISettingValues* values = OptionValues())
        mode = TSelectionOperation(std::clamp(values->GetValue(QStringLiteral("SelectMode")).toInt(), int(soReplace),
                                              int(soIntersect)));
    // Any of Shift, Alt or Ctrl overrides the stored mode while it is held.
    if (!(Shift * TShiftState{ssShift, ssAlt, ssCtrl}).IsEmpty()) mode = ShiftStateToSelectionOperation(Shift);
    BitmapEditor()->SetSelectMode(mode);
    switch (mode) {
    case soInclude: BitmapEditor()->SetToolCursor(FCursorSelectAdd); break;
    case soExclude: BitmapEditor()->SetToolCursor(FCursorSelectSub); break;
    case soIntersect: BitmapEditor()->SetToolCursor(FCursorSelectAnd); break;
    case soReplace: BitmapEditor()->SetToolCursor(FCursorSelect); break;
    }
}

void TCustomBitmapEditorToolSelect::ToolOptionsPanelNotification(IBitmapEditorToolOptionsPanel* Panel, uint8_t Kind)
{
    // Each edit in the panel is saved into the tool's options at once, so the next
    // UpdateSelectMode and EndUpdate read it.
    if (Kind == tonChanged && Panel) Panel->SaveOptions(GetOptions());
}

void TCustomBitmapEditorToolSelect::CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options)
{
    Options = std::make_shared<TBitmapEditorToolSelectOptions>();
    Name = QStringLiteral("Select");
}

std::unique_ptr<IBitmapEditorToolOptionsPanel> TCustomBitmapEditorToolSelect::CreateOptionsPanel()
{
    return std::make_unique<TFrameBitmapEditorToolSelectOptions>(this);
}

// --- TCustomBitmapEditorToolSelectPolygon ---

int TCustomBitmapEditorToolSelectPolygon::BufferWidth() const
{
    // With no buffer the size is 0, so clamping pins every point to the origin.
    return Buffer() ? Buffer()->Width() : 0;
}

int TCustomBitmapEditorToolSelectPolygon::BufferHeight() const
{
    return Buffer() ? Buffer()->Height() : 0;
}

void TCustomBitmapEditorToolSelectPolygon::BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos,
                                                       TToolActionResult& State)
{
    inherited::BeginAction(Buffer, Shift, Pos, State);
    if (!Shift.Contains(ssLeft)) {
        State = tarCancel;
        return;
    }
    // StartSelection of a concrete tool may open the batch and add the first vertex; the outline
    // shows before the mode is set.
    StartSelection(Pos, BufferWidth(), BufferHeight());
    if (FModified) UpdateSelection();
    // The mode is fixed by the modifiers held at the press.
    UpdateSelectMode(Shift);
}

void TCustomBitmapEditorToolSelectPolygon::ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult&)
{
    // A repeat of the last position, or a move without the left button, adds nothing.
    if (Pos == FLastPos || !Shift.Contains(ssLeft)) return;
    ContinueSelection(Pos, BufferWidth(), BufferHeight());
    if (FModified) UpdateSelection();
}

void TCustomBitmapEditorToolSelectPolygon::EndAction(TShiftState, const QPoint& Pos, TToolActionResult&)
{
    // The release point is added only when it differs from the last one, so it is never doubled.
    if (Pos != FLastPos) ContinueSelection(Pos, BufferWidth(), BufferHeight());
    if (FModified) UpdateSelection();
}

// The base only records positions; the concrete tools add the vertices.
void TCustomBitmapEditorToolSelectPolygon::StartSelection(const QPoint& P, int, int)
{
    FStartPos = P;
    FLastPos = P;
}

void TCustomBitmapEditorToolSelectPolygon::ContinueSelection(const QPoint& P, int, int)
{
    FLastPos = P;
}

void TCustomBitmapEditorToolSelectPolygon::MoveSelection(const QPoint& P, int, int)
{
    FLastPos = P;
}

void TCustomBitmapEditorToolSelectPolygon::AddPoint(const TFixedPoint& P, int W, int H)
{
    // Storage grows 16 entries at a time and FCount marks the used ones: the 17th point grows 16
    // entries to 32, and entries past FCount are spare.
    if (FCount >= int(FSelection.size())) FSelection.resize(FSelection.size() + 16);
    FSelection[size_t(FCount++)] = Clamped(P, W, H);
    FModified = true;
}

void TCustomBitmapEditorToolSelectPolygon::AddPoint(const QPoint& P, int W, int H)
{
    AddPoint(FixedPoint(P.x(), P.y()), W, H);
}

void TCustomBitmapEditorToolSelectPolygon::MoveLastPoint(const TFixedPoint& P, int W, int H)
{
    // With no vertex yet there is nothing to move, so P becomes the first one.
    if (FCount == 0) {
        AddPoint(P, W, H);
        return;
    }
    FSelection[size_t(FCount - 1)] = Clamped(P, W, H);
    FModified = true;
}

void TCustomBitmapEditorToolSelectPolygon::MoveLastPoint(const QPoint& P, int W, int H)
{
    MoveLastPoint(FixedPoint(P.x(), P.y()), W, H);
}

void TCustomBitmapEditorToolSelectPolygon::SetSelection(const TArrayOfFixedPoint& Points)
{
    // The whole array counts as used, so FCount equals its size.
    FSelection = Points;
    FCount = int(Points.size());
    FModified = true;
}

void TCustomBitmapEditorToolSelectPolygon::UpdateSelection()
{
    // Only the used entries are sent, so spare ones never show in the outline.
    BitmapEditor()->SetSelection(TArrayOfFixedPoint(FSelection.begin(), FSelection.begin() + FCount));
    FModified = false;
}

void TCustomBitmapEditorToolSelectPolygon::BeginUpdate()
{
    // Nested calls are counted; only the outermost one opens the editor's batch.
    if (++FUpdateCount == 1) BitmapEditor()->BeginSelection();
}

void TCustomBitmapEditorToolSelectPolygon::EndUpdate()
{
    ATELIER_ASSERT(FUpdateCount > 0);
    // Inner calls only count down; the outermost one applies the outline.
    if (--FUpdateCount != 0) return;
    IBitmapEditor* editor = BitmapEditor();
    // The batch is closed whatever happens while the outline is applied.
    struct TCloseBatch {
        IBitmapEditor* Editor;
        ~TCloseBatch() { Editor->EndSelection(soReplace); }
    } close{editor};
    editor->Changed(GetCaption());
    int feather = 0;
    if (ISettingValues* values = OptionValues()) feather = values->GetValue(QStringLiteral("Feather")).toInt();
    IBitmapEditorMask* mask = editor->GetMask();
    // With feathering, the polygon is filled into a new mask the size of the editor's mask,
    // blurred by the Feather value and merged in the select mode. The outline is emptied first, so
    // the closing EndSelection applies nothing more.
    if (feather > 0) {
        FSelection.resize(size_t(FCount));
        std::unique_ptr<IBitmapEditorMask> soft = mask->CreateMask(mask->GetWidth(), mask->GetHeight());
        soft->ApplySelection(FSelection, soReplace);
        soft->Blur(float(feather));
        FSelection.clear();
        FCount = 0;
        editor->SetSelection({});
        mask->ApplyMask(soft->GetBits(), editor->GetSelectMode());
    } else {
        // Without feathering, the outline goes to the editor and is applied as it is; resetting
        // FCount readies the storage for the next selection.
        UpdateSelection();
        editor->ApplySelection(editor->GetSelectMode());
        FCount = 0;
    }
}

void TCustomBitmapEditorToolSelectPolygon::AbandonSelection()
{
    FCount = 0;
    FModified = false;
    // Without an open batch there is nothing to close.
    if (FUpdateCount == 0) return;
    // The counter drops to 0 at once, however deeply BeginUpdate was nested.
    FUpdateCount = 0;
    // An empty outline applies nothing when the batch closes.
    BitmapEditor()->SetSelection({});
    BitmapEditor()->EndSelection(soReplace);
}

// --- TBitmapEditorToolSelectRect ---

const TBitmapEditorDescriptor TBitmapEditorToolSelectRect::Descriptor{
    .Caption = "Select rectangle", .Glyph = "TOOL_SELECT22", .GlyphIdent = "sel.rect"};

void TBitmapEditorToolSelectRect::Activate(bool& Continue)
{
    inherited::Activate(Continue);
    LoadCursors("TOOL_SELECT_RECT", "TOOL_SELECT_RECT_ADD", "TOOL_SELECT_RECT_SUB", "TOOL_SELECT_RECT_AND");
}

void TBitmapEditorToolSelectRect::StartSelection(const QPoint& P, int W, int H)
{
    // The batch opens before the first vertex is set, so the whole drag is one selection.
    BeginUpdate();
    inherited::StartSelection(P, W, H);
    FAnchor = P;
    FCentered = false;
    const TFixedPoint corner = Clamped(FixedPoint(P.x(), P.y()), W, H);
    // Every existing vertex collapses to the press point, so the outline starts as a point that
    // ContinueSelection stretches.
    std::fill(FSelection.begin(), FSelection.end(), corner);
    TCustomBitmapEditorToolSelectPolygon::SetSelection(FSelection);
}

void TBitmapEditorToolSelectRect::Rebuild(const QPoint& P, int W, int H)
{
    // The anchor of a centred rectangle may reach past the far edges; only the near ones hold it.
    const TFixedPoint anchor{std::max(TFixed(0), Fixed(FAnchor.x())), std::max(TFixed(0), Fixed(FAnchor.y()))};
    const TFixedPoint corner = Clamped(FixedPoint(P.x(), P.y()), W, H);
    // A closed loop of five vertices whose last repeats the anchor: with anchor (6,8) and corner
    // (14,12) it runs (6,8), (14,8), (14,12), (6,12), (6,8).
    FSelection[0] = anchor;
    FSelection[1] = {corner.X, anchor.Y};
    FSelection[2] = corner;
    FSelection[3] = {anchor.X, corner.Y};
    FSelection[4] = anchor;
    TCustomBitmapEditorToolSelectPolygon::SetSelection(FSelection);
}

void TBitmapEditorToolSelectRect::ContinueSelection(const QPoint& P, int W, int H)
{
    inherited::ContinueSelection(P, W, H);
    Rebuild(P, W, H);
}

void TBitmapEditorToolSelectRect::AdjustPoint(TShiftState Shift, QPoint& P)
{
    // Constraining comes first, so a centred rectangle mirrors the constrained corner.
    if (Pressed(Shift, ConstrainSet)) ConstrainPoint(FStartPos, P);
    if (Pressed(Shift, CenterSet)) {
        // The anchor is the pointer mirrored through the press point: press (10,10) and pointer
        // (14,12) give (6,8).
        FAnchor = 2 * FStartPos - P;
        FCentered = true;
        // Rebuilt here because the base ContinueAction skips a position equal to the last one,
        // which a bare modifier change keeps.
        Rebuild(P, BufferWidth(), BufferHeight());
    } else if (FCentered) {
        // Releasing Alt returns the anchor to the press point.
        FAnchor = FStartPos;
        FCentered = false;
        Rebuild(P, BufferWidth(), BufferHeight());
    }
}

void TBitmapEditorToolSelectRect::ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State)
{
    // Without an open batch, as after a press without the left button, the drag is ignored.
    if (FUpdateCount == 0) return;
    QPoint p = Pos;
    AdjustPoint(Shift, p);
    inherited::ContinueAction(Shift, p, State);
    // A modifier pressed or released without a move still shows at once.
    if (FModified && Shift.Contains(ssLeft)) UpdateSelection();
}

void TBitmapEditorToolSelectRect::EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State)
{
    if (FUpdateCount == 0) return;
    QPoint p = Pos;
    AdjustPoint(Shift, p);
    inherited::EndAction(Shift, p, State);
    // Applies the rectangle and closes the batch.
    EndUpdate();
}

// --- TBitmapEditorToolSelectFree ---

const TBitmapEditorDescriptor TBitmapEditorToolSelectFree::Descriptor{
    .Caption = "Select freehand", .Glyph = "TOOL_LASSO22", .GlyphIdent = "sel.free"};

void TBitmapEditorToolSelectFree::Activate(bool& Continue)
{
    inherited::Activate(Continue);
    LoadCursors("TOOL_SELECT_LASSO", "TOOL_SELECT_LASSO_ADD", "TOOL_SELECT_LASSO_SUB", "TOOL_SELECT_LASSO_AND");
}

void TBitmapEditorToolSelectFree::StartSelection(const QPoint& P, int W, int H)
{
    BeginUpdate();
    inherited::StartSelection(P, W, H);
    Clear();
    // The lasso's first vertex is the press point; ContinueSelection adds one for each later
    // position that differs from the last.
    AddPoint(P, W, H);
}

void TBitmapEditorToolSelectFree::ContinueSelection(const QPoint& P, int W, int H)
{
    inherited::ContinueSelection(P, W, H);
    AddPoint(P, W, H);
}

void TBitmapEditorToolSelectFree::EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State)
{
    if (FUpdateCount == 0) return;
    inherited::EndAction(Shift, Pos, State);
    EndUpdate();
}

// --- TBitmapEditorToolSelectPoly ---

const TBitmapEditorDescriptor TBitmapEditorToolSelectPoly::Descriptor{
    .Caption = "Select polygon", .Glyph = "TOOL_SELECT_POLY22", .GlyphIdent = "sel.poly"};

void TBitmapEditorToolSelectPoly::Activate(bool& Continue)
{
    inherited::Activate(Continue);
    LoadCursors("TOOL_SELECT_POLY", "TOOL_SELECT_POLY_ADD", "TOOL_SELECT_POLY_SUB", "TOOL_SELECT_POLY_AND");
}

void TBitmapEditorToolSelectPoly::Deactivate()
{
    inherited::Deactivate();
    // Deactivating in mid-polygon discards the polygon and closes the batch.
    if (!FInProgress) return;
    FInProgress = false;
    FLastAdded = false;
    AbandonSelection();
    // The release left the operation open for the next click: nothing comes any more.
    BitmapEditor()->EndOperation(false);
}

void TBitmapEditorToolSelectPoly::BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos,
                                              TToolActionResult& State)
{
    inherited::BeginAction(Buffer, Shift, Pos, State);
    // Cleared so that the next button-up move adds a fresh rubber-band vertex instead of moving
    // the vertex just fixed by the press.
    FLastAdded = false;
}

void TBitmapEditorToolSelectPoly::StartSelection(const QPoint& P, int W, int H)
{
    // Only the first click of a polygon opens the batch and runs Clear; every click adds one
    // vertex to the same polygon.
    if (!FInProgress) BeginUpdate();
    inherited::StartSelection(P, W, H);
    if (!FInProgress) {
        Clear();
        FInProgress = true;
    }
    AddPoint(P, W, H);
}

void TBitmapEditorToolSelectPoly::MoveSelection(const QPoint& P, int W, int H)
{
    inherited::MoveSelection(P, W, H);
    MoveLastPoint(P, W, H);
}

void TBitmapEditorToolSelectPoly::ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult&)
{
    if (!FInProgress) return;
    const int w = BufferWidth(), h = BufferHeight();
    // A move with the button held adds a vertex, or moves a rubber-band one, and shows the
    // outline, so a drag traces a path.
    if (Shift.Contains(ssLeft)) {
        if (FLastAdded)
            MoveSelection(Pos, w, h);
        else
            AddPoint(Pos, w, h);
        FLastAdded = false;
        UpdateSelection();
    } else if (!FLastAdded) {
        // The rubber-band vertex shows from the next move on.
        AddPoint(Pos, w, h);
        FLastAdded = true;
    } else {
        MoveSelection(Pos, w, h);
        UpdateSelection();
    }
}

void TBitmapEditorToolSelectPoly::EndAction(TShiftState Shift, const QPoint&, TToolActionResult& State)
{
    if (!FInProgress) return;
    if (State == tarCancel) {
        // Ended from outside: the polygon is given up.
        FInProgress = false;
        FLastAdded = false;
        AbandonSelection();
        return;
    }
    // A double click closes the polygon and applies it; any other release keeps the operation open
    // for the next click.
    if (Shift.Contains(ssDouble)) {
        FInProgress = false;
        EndUpdate();
        State = tarDone;
    } else {
        State = tarContinue;
    }
}

void TBitmapEditorToolSelectPoly::KeyDown(uint16_t& Key, TShiftState Shift)
{
    inherited::KeyDown(Key, Shift);
    // Any key pressed while a polygon is open finishes it and applies the vertices so far.
    if (!FInProgress) return;
    FInProgress = false;
    EndUpdate();
    BitmapEditor()->EndOperation(true);
}

// --- TBitmapEditorToolSelectMove ---

const TBitmapEditorDescriptor TBitmapEditorToolSelectMove::Descriptor{
    .Caption = "Move", .Glyph = "TOOL_SELECT_MOVE22", .GlyphIdent = "sel.move"};

void TBitmapEditorToolSelectMove::Activate(bool& Continue)
{
    inherited::Activate(Continue);
    // The cursors are loaded only when activation goes on.
    if (!Continue) return;
    FCursorMoveLayer = LoadCursor("TOOL_MOVE_LAYER");
    FCursorMoveSelect = LoadCursor("TOOL_MOVE_SELECT");
    FCursorCopyMove = LoadCursor("TOOL_MOVE_COPY");
    FCursorCutMove = LoadCursor("TOOL_MOVE_CUT");
}

bool TBitmapEditorToolSelectMove::GetEnabled()
{
    // Usable only when the editor has a mask.
    return BitmapEditor()->GetMask()->GetHasMask();
}

bool TBitmapEditorToolSelectMove::GetCursor(TCursor& Cursor)
{
    Cursor = FCursorMoveLayer;
    return true;
}

void TBitmapEditorToolSelectMove::BeginOperation(bool& Continue)
{
    inherited::BeginOperation(Continue);
    // The flag pairs each LockFloat with one UnlockFloat in EndOperation, however often
    // BeginOperation runs.
    if (!FFloatLocked) {
        BitmapEditor()->LockFloat();
        FFloatLocked = true;
    }
}

void TBitmapEditorToolSelectMove::EndOperation()
{
    inherited::EndOperation();
    FCurrentAction = faNone;
    FPending = false;
    if (FFloatLocked) {
        FFloatLocked = false;
        BitmapEditor()->UnlockFloat();
    }
}

void TBitmapEditorToolSelectMove::MouseMove(TShiftState Shift, const QPoint& Pos)
{
    FLastPos = Pos;
    if (!Active()) UpdateCursor(Shift, Pos);
}

void TBitmapEditorToolSelectMove::KeyDown(uint16_t&, TShiftState Shift)
{
    if (!Active()) UpdateCursor(Shift, FLastPos);
}

void TBitmapEditorToolSelectMove::KeyUp(uint16_t&, TShiftState Shift)
{
    if (!Active()) UpdateCursor(Shift, FLastPos);
}

TFloatSelectionAction TBitmapEditorToolSelectMove::GetFloatAction(TShiftState Shift, const QPoint& Pos)
{
    IBitmapEditorMask* mask = BitmapEditor()->GetMask();
    // Without a mask the layer itself moves.
    if (!mask->GetHasMask()) return faMoveLayer;
    // Alt copies, whether or not the pointer is inside the mask.
    if (Shift.Contains(ssAlt)) return faCopyMove;
    QPoint p = Pos;
    // The pointer is tested in mask coordinates: with a floating offset of (5,3), a pointer at
    // (20,10) tests (15,7).
    if (IBitmapEditorFloatingSelection* floating = BitmapEditor()->GetFloatingSelection()) p -= floating->GetOffset();
    // Inside the mask, Shift moves only the mask and otherwise the pixels are cut and moved;
    // outside it the layer moves.
    if (mask->HitTest(p.x(), p.y()) == mhHit) return Shift.Contains(ssShift) ? faMoveMask : faCutMove;
    return faMoveLayer;
}

void TBitmapEditorToolSelectMove::UpdateCursor(TShiftState Shift, const QPoint& Pos)
{
    const TFloatSelectionAction action =
        FCurrentAction != faNone && (FLayer || FFloatingSelection) ? FCurrentAction : GetFloatAction(Shift, Pos);
    switch (action) {
    case faCutMove: BitmapEditor()->SetToolCursor(FCursorCutMove); break;
    case faCopyMove: BitmapEditor()->SetToolCursor(FCursorCopyMove); break;
    case faMoveMask: BitmapEditor()->SetToolCursor(FCursorMoveSelect); break;
    case faMoveLayer:
    case faNone: BitmapEditor()->SetToolCursor(FCursorMoveLayer); break;
    }
}

void TBitmapEditorToolSelectMove::BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos,
                                              TToolActionResult& State)
{
    inherited::BeginAction(Buffer, Shift, Pos, State);
    // Cancelled unless the left button is down.
    State = tarCancel;
    FCurrentAction = faNone;
    FLayer = nullptr;
    FFloatingSelection = nullptr;
    FPending = false;
    if (!Shift.Contains(ssLeft)) return;
    // Nothing is decided until the pointer leaves the drag distance: a release before that is a click.
    FPending = true;
    FPressPos = Pos;
    FPressShift = Shift;
    State = tarContinue;
}

void TBitmapEditorToolSelectMove::StartMove(TToolActionResult& State)
{
    FPending = false;
    State = tarCancel;
    IBitmapEditor* editor = BitmapEditor();
    // Decided from the press position and modifiers, not the current ones.
    const TFloatSelectionAction action = GetFloatAction(FPressShift, FPressPos);
    if (action == faNone) return;
    QPoint origin;
    if (action == faMoveLayer) {
        std::unique_ptr<IBitmapEditorLayerList> selected = editor->GetLayers()->GetSelected();
        // Only the first selected layer moves; with none the move is cancelled.
        FLayer = selected ? selected->First() : nullptr;
        if (!FLayer) return;
        const TFloatPoint position = FLayer->GetPosition();
        // The layer's position, rounded to whole pixels, is the origin.
        origin = QPoint(int(std::nearbyint(position.X)), int(std::nearbyint(position.Y)));
        FFloatingSelection = editor->FloatSelection(faMoveLayer);
    } else {
        FFloatingSelection = editor->FloatSelection(action);
        if (!FFloatingSelection) return;
        origin = FFloatingSelection->GetOffset();
    }
    FCurrentAction = action;
    editor->Changed(GetCaption());
    // The press's offset from the origin, so Move puts the origin at Pos - FStartPos: origin
    // (100,50) and press (120,60) give (20,10), and a pointer at (130,65) then puts the origin at
    // (110,55).
    FStartPos = FPressPos - origin;
    State = tarContinue;
}

void TBitmapEditorToolSelectMove::Move(const QPoint& Pos, TToolActionResult& State)
{
    const QPoint delta = Pos - FStartPos;
    // A layer takes priority over a floating selection; with neither target the move is cancelled.
    if (FLayer) {
        FLayer->SetPosition({float(delta.x()), float(delta.y())});
        State = tarContinue;
    } else if (FFloatingSelection) {
        FFloatingSelection->SetOffset(delta);
        State = tarContinue;
    } else {
        FCurrentAction = faNone;
        State = tarCancel;
    }
}

void TBitmapEditorToolSelectMove::ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State)
{
    if (FPending) {
        // The system's drag distance is in screen pixels.
        const float scale = std::abs(BitmapEditor()->GetMagnification());
        // The larger axis distance in image pixels, times the magnification; a magnification of 0
        // counts as 1. At 2x, 3 image pixels away gives 6.
        const double reach = std::max(std::abs(Pos.x() - FPressPos.x()), std::abs(Pos.y() - FPressPos.y())) *
                             double(scale > 0 ? scale : 1.0f);
        if (reach < QApplication::startDragDistance()) return;
        StartMove(State);
        // A start that found nothing to move ends the drag here.
        if (State != tarContinue) return;
    }
    Move(Pos, State);
}

void TBitmapEditorToolSelectMove::EndAction(TShiftState, const QPoint& Pos, TToolActionResult& State)
{
    if (FPending) {
        // Released within the drag distance: a click moves nothing.
        FPending = false;
        State = tarCancel;
        return;
    }
    Move(Pos, State);
    // A finished move is reported as a change under the tool's caption.
    if (State != tarCancel) {
        State = tarDone;
        BitmapEditor()->Changed(GetCaption());
    }
    FCurrentAction = faNone;
}

void koBitmapEditorToolSelect_Initialize()
{
    // A second call keeps the existing registrations.
    if (!SelectFactories.empty()) return;
    const QString select = QStringLiteral("select");
    SelectFactories.push_back(std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolSelectRect::ClassInfo(),
                                                                         QStringLiteral("sel.rect"), select, -255));
    SelectFactories.push_back(std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolSelectFree::ClassInfo(),
                                                                         QStringLiteral("sel.free"), select, 0));
    SelectFactories.push_back(std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolSelectPoly::ClassInfo(),
                                                                         QStringLiteral("sel.poly"), select, 0));
    SelectFactories.push_back(std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolSelectMove::ClassInfo(),
                                                                         QStringLiteral("sel.move"), QString(), -255));
}

void koBitmapEditorToolSelect_Finalize()
{
    SelectFactories.clear();
}
