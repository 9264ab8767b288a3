// The drop target: makes controls accept drops, decides the drop effect from the keys and the allowed
// effects, reads the dropped data through its data formats, reports the performed effect back to the
// source, scrolls a scrollable target while the mouse rests near its edge, and takes the same data from
// the clipboard. The controls are reached through TDropTargetControl, which the Qt bridge makes of a
// widget, so this unit needs no widgets.
#pragma once

#include "DragDrop.h"
#include "platform/ShiftState.h"
#include "platform/Rect.h"

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QThread>
#include <QTimer>
#include <functional>
#include <vector>

class TCustomDropTarget;
class TDropTargetTransferThread;

// The source's side of an asynchronous transfer; a data object that offers one implements this too.
class IAsyncOperation {
public:
    virtual ~IAsyncOperation() = default;
    virtual HRESULT GetAsyncMode(bool& IsOpAsync) = 0;
    virtual HRESULT StartOperation() = 0;
    virtual HRESULT InOperation(bool& InAsyncOp) = 0;
    virtual HRESULT EndOperation(HRESULT Result, uint32_t Effects) = 0;
};

// A failure of the data-transfer layer that carries its answer code.
class EOleSysError : public EOSError {
public:
    EOleSysError(const QString& Message, HRESULT Code) : EOSError(Message), ErrorCode(Code) {}
    const char* ClassName() const override { return "EOleSysError"; }
    HRESULT ErrorCode;
};

enum TScrollBarKind { sbHorizontal, sbVertical };
using TScrollBarKinds = TSet<TScrollBarKind>;
enum TScrollDirection { sdUp, sdDown, sdLeft, sdRight };
using TScrollDirections = TSet<TScrollDirection>;

// The point lies in the rectangle (whose right and bottom edges lie outside it).
inline bool PtInRect(const TRect& R, const QPoint& P)
{
    return P.x() >= R.Left && P.x() < R.Right && P.y() >= R.Top && P.y() < R.Bottom;
}

// A scroll bar's range as the platform gives it: the position may go up to Max - Page + 1.
struct TScrollInfo {
    int Min = 0, Max = 0, Page = 0, Pos = 0;
};

// A window control that can take drops.
class TDropTargetControl {
public:
    virtual ~TDropTargetControl();
    virtual QPoint ScreenToClient(const QPoint& ScreenPoint) const = 0;
    virtual QPoint ClientToScreen(const QPoint& ClientPoint) const = 0;
    virtual TRect ClientRect() const = 0;
    // True when Control is one of this control's descendants.
    virtual bool ContainsControl(const TDropTargetControl* Control) const = 0;
    // True when the control under the screen point is this control or one of its descendants.
    virtual bool ContainsScreenPoint(const QPoint& ScreenPoint) const = 0;
    virtual TScrollBarKinds ScrollBars() const { return {}; }
    virtual TScrollInfo GetScrollInfo(TScrollBarKind) const { return {}; }
    // One line towards the start (Forward false) or the end.
    virtual void ScrollLine(TScrollBarKind, bool Forward) {}
    // Width and height of a horizontal scroll bar's arrow.
    virtual QSize ScrollArrowSize() const { return QSize(17, 17); }
    // Registration with the window system: drags over the control reach Target.
    virtual void Attach(TCustomDropTarget* Target) {}
    virtual void Detach(TCustomDropTarget* Target) {}

    // The drop targets that hold this control; they forget it when it goes.
    std::vector<TCustomDropTarget*> FRegisteredWith;
};

class TControlList {
public:
    int Add(TDropTargetControl* Control);
    void Insert(int Index, TDropTargetControl* Control);
    int IndexOf(const TDropTargetControl* Control) const;
    void Remove(TDropTargetControl* Control);
    TDropTargetControl* Items(int Index) const { return FList.at(size_t(Index)); }
    int Count() const { return int(FList.size()); }

private:
    std::vector<TDropTargetControl*> FList;
};

struct TMouseSample {
    uint32_t Time = 0;
    QPoint Pos;
};

using TDropTargetEvent = std::function<void(QObject* Sender, TShiftState ShiftState, QPoint& APoint, uint32_t& Effect)>;
using TDropTargetScrollEvent =
    std::function<void(QObject* Sender, QPoint& Point, TScrollDirections& Scroll, int& Interval)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;

// Settings of the auto-scroll.
extern int ScrollStartDelay;     // ms
extern int ScrollRepeatInterval; // ms
extern int ScrollSpeedLimit;     // pixels per second
extern int MouseSampleInterval;  // ms

class TCustomDropTarget : public TDragDropComponent {
public:
    explicit TCustomDropTarget(QObject* AOwner = nullptr);
    ~TCustomDropTarget() override;

    // The drop-target face a drag talks to; Pt in screen coordinates.
    HRESULT DragEnter(IDataObjectPtr DataObj, uint32_t KeyState, QPoint Pt, uint32_t& Effect);
    HRESULT DragOver(uint32_t KeyState, QPoint Pt, uint32_t& Effect);
    HRESULT DragLeave();
    HRESULT Drop(IDataObjectPtr DataObj, uint32_t KeyState, QPoint Pt, uint32_t& Effect);

    void GetCompatibleClipboardFormats(TDataFormatClass DataFormatClass, TClipboardFormats& ClipboardFormats) override;

    void Register(TDropTargetControl* ATarget);
    // nullptr unregisters every control.
    void Unregister(TDropTargetControl* ATarget = nullptr);
    TDropTargetControl* FindNearestTarget(const QPoint& ScreenPoint) const;
    uint32_t PasteFromClipboard();
    bool CanPasteFromClipboard();
    // Reads the data object as a drop with the copy effect would; raises when it holds nothing usable.
    void Assign(IDataObjectPtr Source);
    virtual void ResetScrollZone();
    bool TrackMouseSpeed(const QPoint& ScreenPoint, bool Reset);

    IDataObject* DataObject() const { return FDataObject.get(); }
    TDropTargetControl* Target() const { return FTarget; }
    void SetTarget(TDropTargetControl* Value);
    const TControlList& Targets() const { return FTargets; }
    TDragTypes DragTypes() const { return FDragTypes; }
    void SetDragTypes(TDragTypes Value) { FDragTypes = Value; }
    bool GetDataOnEnter() const { return FGetDataOnEnter; }
    void SetGetDataOnEnter(bool Value) { FGetDataOnEnter = Value; }
    bool MultiTarget() const { return FMultiTarget; }
    void SetMultiTarget(bool Value) { FMultiTarget = Value; }
    bool OptimizedMove() const { return FOptimizedMove; }
    void SetOptimizedMove(bool Value) { FOptimizedMove = Value; }
    bool ShowImage() const { return FShowImage; }
    // Drag images are drawn by the source on this platform; the flag is kept for the caller.
    void SetShowImage(bool Value) { FShowImage = Value; }
    QPoint ImageHotSpot() const { return FImageHotSpot; }
    bool AutoScroll() const { return FAutoScroll; }
    void SetAutoScroll(bool Value) { FAutoScroll = Value; }
    TRect NoScrollZone() const { return FNoScrollZone; }
    void SetNoScrollZone(const TRect& Value);
    TScrollBarKinds ScrollBars() const { return FScrollBars; }
    bool AsyncTransfer() const { return FIsAsync; }
    bool AllowAsyncTransfer() const { return FAllowAsync; }
    void SetAllowAsyncTransfer(bool Value) { FAllowAsync = Value; }
    bool AutoRegister() const { return FAutoRegister; }
    void SetAutoRegister(bool Value) { FAutoRegister = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    QPoint LastPoint() const { return FLastPoint; }
    QTimer* ScrollTimer() const { return FScrollTimer; }

    TDropTargetEvent OnEnter;
    TDropTargetEvent OnDragOver;
    TDropTargetEvent OnDrop;
    TDropTargetEvent OnGetDropEffect;
    TNotifyEvent OnLeave;
    TDropTargetScrollEvent OnScroll;
    TNotifyEvent OnStartAsyncTransfer;
    TNotifyEvent OnEndAsyncTransfer;

    // The clock (milliseconds) and the mouse position the auto-scroll reads; tests set their own.
    std::function<uint32_t()> TickCount;
    std::function<QPoint()> CursorPos;

    // Called by the scroll timer.
    void ScrollTimerTick();
    // Run on this target's thread when the transfer's worker has ended.
    void TransferThreadTerminated();

protected:
    virtual void DoEnter(TShiftState ShiftState, QPoint APoint, uint32_t& Effect);
    virtual void DoDragOver(TShiftState ShiftState, QPoint APoint, uint32_t& Effect);
    virtual void DoDrop(TShiftState ShiftState, QPoint APoint, uint32_t& Effect);
    virtual void DoLeave();
    virtual void DoPaste(uint32_t& Effect);
    virtual void DoScroll(QPoint Point, TScrollDirections& Scroll, int& Interval);
    virtual bool GetData(uint32_t Effect);
    virtual bool DoGetData() = 0;
    virtual void ClearData() = 0;
    virtual uint32_t GetValidDropEffect(TShiftState ShiftState, QPoint APoint, uint32_t Effect);
    virtual uint32_t GetPreferredDropEffect();
    virtual bool SetPerformedDropEffect(uint32_t Effect);
    virtual bool SetPasteSucceeded(uint32_t Effect);
    virtual TDropTargetControl* FindTarget(const QPoint& ScreenPoint) const;
    virtual bool HasValidFormats(IDataObject* DataObject) = 0;

    void SetDataObject(IDataObjectPtr Value) { FDataObject = std::move(Value); }
    // Waits for a running transfer's worker; destructors call it before freeing what the worker reads.
    void WaitForTransfer();
    friend class TDropTargetControl;
    friend class TDropTargetTransferThread;

private:
    void Attach(TDropTargetControl* Control);
    void Detach(TDropTargetControl* Control);
    void StopScrollTimer();
    QPoint ClientPoint(const QPoint& ScreenPoint) const;

    IDataObjectPtr FDataObject;
    TDragTypes FDragTypes;
    bool FGetDataOnEnter = false;
    TControlList FTargets;
    bool FMultiTarget = false;
    bool FOptimizedMove = false;
    TDropTargetControl* FTarget = nullptr;
    bool FShowImage = true;
    QPoint FImageHotSpot;
    QPoint FLastPoint;
    TScrollBarKinds FScrollBars;
    QTimer* FScrollTimer;
    bool FAutoScroll = true;
    TRect FNoScrollZone;
    bool FCustomScrollZone = false;
    TMouseSample FMouseSample;
    TMouseSample FMouseNextSample;
    bool FHasNextSample = false;
    bool FIsAsync = false;
    bool FAllowAsync = false;
    QPointer<TDropTargetTransferThread> FTransferThread;
    bool FAutoRegister = true;
    bool FEnabled = true;
};

// Reads a drop and fires the drop event on a worker thread, so that a slow source does not hold the
// program; the source hears the outcome through its asynchronous operation. Frees itself when done.
class TDropTargetTransferThread : public QThread {
public:
    TDropTargetTransferThread(TCustomDropTarget* ADropTarget, uint32_t AEffect, IDataObjectPtr ADataObject);
    void Start() { start(); }
    TCustomDropTarget* DropTarget() const { return FDropTarget; }
    IDataObject* DataObject() const { return FDataObject.get(); }
    uint32_t Effect() const { return FEffect; }

protected:
    void run() override;

private:
    TCustomDropTarget* FDropTarget;
    IDataObjectPtr FDataObject;
    uint32_t FEffect;
};

using TAcceptFormatEvent = std::function<void(QObject* Sender, TCustomDataFormat* DataFormat, bool& Accept)>;

// A drop target with a list of data formats: a drag is accepted when one of them can read one of the
// source's representations, and at the drop every acceptable one reads. It owns the data formats
// created with it as their owner and frees them, last first.
class TCustomDropMultiTarget : public TCustomDropTarget {
public:
    explicit TCustomDropMultiTarget(QObject* AOwner = nullptr);
    ~TCustomDropMultiTarget() override;

    TAcceptFormatEvent OnAcceptFormat;

protected:
    virtual void DoAcceptFormat(TCustomDataFormat* DataFormat, bool& Accept);
    bool DoGetData() override;
    // "Can't clear data while async data transfer is in progress"
    void ClearData() override;
    bool HasValidFormats(IDataObject* DataObject) override;
};

uint32_t DropEffectOfDragTypes(TDragTypes DragTypes);
TShiftState KeyStateToShiftState(uint32_t KeyState);
uint32_t EffectForShiftState(TShiftState ShiftState, uint32_t Allowed, bool Fallback);
// The squared mouse speed in pixels² per second² from a move over Elapsed milliseconds; 64-bit so that
// a fast move cannot wrap round into a slow one.
int64_t MouseSpeed2(int dx, int dy, uint32_t Elapsed);
// The clipboard's data object; raises when there is no clipboard.
IDataObjectPtr OleGetClipboard();
