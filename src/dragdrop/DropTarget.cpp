/*
 * Receives drags, drops, clipboard pastes and assigned data objects for a set of registered
 * controls, reads the data through data formats and reports the effect back to the source.
 * DragEnter finds the control under the pointer and takes the data object, DragOver recomputes the
 * effect and runs the auto-scroll timer, and Drop or DragLeave clear the data and release the
 * object. PasteFromClipboard and Assign feed the same GetData path. GetData may hand the reading
 * and the drop event to a worker thread; while FIsAsync is set, drags, pastes and ClearData are
 * refused until TransferThreadTerminated runs on the target's thread. Controls and targets record
 * each other in FTargets and FRegisteredWith, which Attach, Detach and the destructors keep in
 * step.
 */
#include "DropTarget.h"

#include "DragDropFormats.h"
#include "MimeDataObject.h"

#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <climits>

// Milliseconds before the first scroll once the pointer is in the scroll band;
// ScrollRepeatInterval is the default pause between later scroll steps and between speed checks.
int ScrollStartDelay = 50;
int ScrollRepeatInterval = 50;
// In pixels per second: a timer tick scrolls only if the pointer is no faster than this.
int ScrollSpeedLimit = 20;
// The minimum age in milliseconds of the mouse sample that a speed is measured against.
int MouseSampleInterval = 10;

namespace {

const char* const SAsyncTransferInProgress = "Can't clear data while async data transfer is in progress";

} // namespace

// --- helpers ---

uint32_t DropEffectOfDragTypes(TDragTypes DragTypes)
{
    // For example, {dtCopy, dtLink} gives DROPEFFECT_COPY | DROPEFFECT_LINK.
    uint32_t result = DROPEFFECT_NONE;
    if (DragTypes.Contains(dtCopy)) result |= DROPEFFECT_COPY;
    if (DragTypes.Contains(dtMove)) result |= DROPEFFECT_MOVE;
    if (DragTypes.Contains(dtLink)) result |= DROPEFFECT_LINK;
    return result;
}

TShiftState KeyStateToShiftState(uint32_t KeyState)
{
    TShiftState result;
    if (KeyState & MK_SHIFT) result.Include(ssShift);
    if (KeyState & MK_CONTROL) result.Include(ssCtrl);
    if (KeyState & MK_ALT) result.Include(ssAlt);
    if (KeyState & MK_LBUTTON) result.Include(ssLeft);
    if (KeyState & MK_RBUTTON) result.Include(ssRight);
    if (KeyState & MK_MBUTTON) result.Include(ssMiddle);
    return result;
}

uint32_t EffectForShiftState(TShiftState ShiftState, uint32_t Allowed, bool Fallback)
{
    uint32_t result = DROPEFFECT_NONE;
    const bool shift = ShiftState.Contains(ssShift), ctrl = ShiftState.Contains(ssCtrl);
    // Shift with Ctrl asks for a link, Ctrl alone for a copy and anything else for a move, each
    // only if Allowed holds it. With no keys and Allowed copy|link there is no move, so with
    // Fallback the first allowed of copy, move and link is taken, here the copy.
    if (shift && ctrl) {
        if (Allowed & DROPEFFECT_LINK) result = DROPEFFECT_LINK;
    } else if (ctrl) {
        if (Allowed & DROPEFFECT_COPY) result = DROPEFFECT_COPY;
    } else if (Allowed & DROPEFFECT_MOVE) {
        result = DROPEFFECT_MOVE;
    }
    if (result == DROPEFFECT_NONE && Fallback) {
        for (uint32_t e : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK})
            if (Allowed & e) return e;
    }
    return result;
}

int64_t MouseSpeed2(int dx, int dy, uint32_t Elapsed)
{
    // Returns the squared speed in pixels per second, which is distance squared over elapsed
    // milliseconds squared, times 1000000. For dx 3 and dy 4 over 100 ms this is 25 * 1000000 /
    // 10000 = 2500, that is 50 pixels per second. Zero elapsed gives zero, so an instant sample
    // counts as resting.
    if (Elapsed == 0) return 0;
    const uint64_t distance2 = uint64_t(int64_t(dx) * dx) + uint64_t(int64_t(dy) * dy);
    const uint64_t elapsed2 = uint64_t(Elapsed) * Elapsed;
    // Saturates at INT64_MAX instead of letting the scaled numerator overflow.
    if (distance2 > (uint64_t(INT64_MAX) - elapsed2 / 2) / 1000000) return INT64_MAX;
    // Rounded as a scaled division rounds.
    return int64_t((distance2 * 1000000 + elapsed2 / 2) / elapsed2);
}

IDataObjectPtr OleGetClipboard()
{
    // Only a GUI application has a clipboard; a console application gets EOSError.
    QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::clipboard()
                                : nullptr;
    if (!clipboard) throw EOSError(QStringLiteral("The clipboard is not available"));
    auto data = std::make_shared<TMimeDataObject>(clipboard->mimeData(QClipboard::Clipboard));
    // Another program's copy: what Qt does not give is read from the X clipboard itself.
    if (!clipboard->ownsClipboard()) data->SetXSelection("CLIPBOARD");
    return data;
}

// --- TDropTargetControl and TControlList ---

TDropTargetControl::~TDropTargetControl()
{
    // The drop targets forget a control that goes.
    const std::vector<TCustomDropTarget*> targets = FRegisteredWith;
    // Loops over a copy because Unregister calls Detach, which removes this target from
    // FRegisteredWith during the loop.
    for (TCustomDropTarget* t : targets) t->Unregister(this);
}

int TControlList::Add(TDropTargetControl* Control)
{
    FList.push_back(Control);
    return int(FList.size()) - 1;
}

void TControlList::Insert(int Index, TDropTargetControl* Control)
{
    FList.insert(FList.begin() + Index, Control);
}

int TControlList::IndexOf(const TDropTargetControl* Control) const
{
    const auto it = std::find(FList.begin(), FList.end(), Control);
    return it == FList.end() ? -1 : int(it - FList.begin());
}

void TControlList::Remove(TDropTargetControl* Control)
{
    const int i = IndexOf(Control);
    if (i >= 0) FList.erase(FList.begin() + i);
}

// --- TCustomDropTarget ---

TCustomDropTarget::TCustomDropTarget(QObject* AOwner) : TDragDropComponent(AOwner), FScrollTimer(new QTimer(this))
{
    FScrollTimer->setSingleShot(false);
    connect(FScrollTimer, &QTimer::timeout, this, [this] { GuardedCall([this] { ScrollTimerTick(); }); });
    // A single clock, started at the first call and shared by every target. The millisecond count
    // is held in uint32_t and differences are taken by unsigned subtraction, so they stay right
    // when the count wraps.
    TickCount = [] {
        static QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return uint32_t(clock.elapsed());
    };
    // TickCount and CursorPos are replaceable members, read by TrackMouseSpeed and
    // ScrollTimerTick.
    CursorPos = [] { return QCursor::pos(); };
}

TCustomDropTarget::~TCustomDropTarget()
{
    // The worker thread uses this target's data object and formats, so it must finish before they
    // go; after that every registered control is released.
    WaitForTransfer();
    FDataObject.reset();
    Unregister(nullptr);
}

void TCustomDropTarget::GetCompatibleClipboardFormats(TDataFormatClass DataFormatClass,
                                                      TClipboardFormats& ClipboardFormats)
{
    TDataFormatMap::Instance()->GetClipboardFormats(DataFormatClass, ClipboardFormats, ddtTarget);
}

QPoint TCustomDropTarget::ClientPoint(const QPoint& ScreenPoint) const
{
    // Without a control the screen point is used as it is.
    return FTarget ? FTarget->ScreenToClient(ScreenPoint) : ScreenPoint;
}

void TCustomDropTarget::StopScrollTimer()
{
    FScrollTimer->stop();
}

HRESULT TCustomDropTarget::DragEnter(IDataObjectPtr DataObj, uint32_t KeyState, QPoint Pt, uint32_t& Effect)
{
    // A transfer's worker reads the data object and the formats: a new drag touches neither.
    if (FIsAsync) {
        Effect = DROPEFFECT_NONE;
        return E_UNEXPECTED;
    }
    try {
        if (FEnabled) {
            // Only an enabled target drops its previous data and takes the new object; a disabled
            // one still tracks the control and the mouse but ends with no effect.
            ClearData();
            FDataObject = DataObj;
        }
        FTarget = FindTarget(Pt);
        QPoint client = Pt;
        if (!FTarget) {
            // Outside any registered control there is no image to show and nothing to scroll.
            FShowImage = false;
            FAutoScroll = false;
        } else {
            client = FTarget->ScreenToClient(Pt);
            FLastPoint = client;
        }
        // Starts a fresh speed sample at the point of entry.
        TrackMouseSpeed(Pt, true);
        if (FEnabled && FDataObject && HasValidFormats(FDataObject.get())) {
            ResetScrollZone();
            // When data is read on entry and nothing can be read, the drag is refused outright
            // with DV_E_CLIPFORMAT.
            if (FGetDataOnEnter && !GetData(Effect)) {
                FDataObject.reset();
                Effect = DROPEFFECT_NONE;
                return DV_E_CLIPFORMAT;
            }
            const TShiftState shift = KeyStateToShiftState(KeyState);
            Effect = GetValidDropEffect(shift, client, Effect);
            DoEnter(shift, client, Effect);
            // With no effect left but scrolling, the object is released, so later DragOver calls
            // return DV_E_CLIPFORMAT and Drop refuses.
            if ((Effect & ~DROPEFFECT_SCROLL) == DROPEFFECT_NONE) FDataObject.reset();
        } else {
            FDataObject.reset();
            Effect = DROPEFFECT_NONE;
        }
        return S_OK;
    } catch (...) {
        FDataObject.reset();
        Effect = DROPEFFECT_NONE;
        return E_UNEXPECTED;
    }
}

HRESULT TCustomDropTarget::DragOver(uint32_t KeyState, QPoint Pt, uint32_t& Effect)
{
    if (FIsAsync) {
        Effect = DROPEFFECT_NONE;
        return E_UNEXPECTED;
    }
    try {
        // DragOver without a control found by DragEnter is an error.
        if (!FTarget) {
            Effect = DROPEFFECT_NONE;
            return E_UNEXPECTED;
        }
        const QPoint client = FTarget->ScreenToClient(Pt);
        const TShiftState shift = KeyStateToShiftState(KeyState);
        // The scroll band follows the control's current scroll bars on every move, unless
        // SetNoScrollZone has fixed it.
        if (!FCustomScrollZone) ResetScrollZone();
        Effect = GetValidDropEffect(shift, client, Effect);
        // The effect is still computed without a data object, so the pointer can scroll the
        // control even though the drop will be refused.
        HRESULT result = DV_E_CLIPFORMAT;
        if (FEnabled && FDataObject) {
            QPoint p = client;
            DoDragOver(shift, p, Effect);
            result = S_OK;
        }
        TrackMouseSpeed(Pt, false);
        if (Effect & DROPEFFECT_SCROLL) {
            // X11 sends no moves while the mouse rests, so a move that is still fast cannot be the last
            // word: the timer runs while the pointer is in the band, and each tick looks whether it rests.
            if (!FScrollTimer->isActive()) {
                // Started only when it is not running, so a stream of moves does not keep pushing
                // the first tick back by ScrollStartDelay.
                FScrollTimer->setInterval(ScrollStartDelay);
                FScrollTimer->start();
            }
        } else {
            FScrollTimer->stop();
        }
        FLastPoint = client;
        return result;
    } catch (...) {
        FDataObject.reset();
        Effect = DROPEFFECT_NONE;
        return E_UNEXPECTED;
    }
}

HRESULT TCustomDropTarget::DragLeave()
{
    try {
        StopScrollTimer();
        // During a transfer the worker owns the data, so only the control and the events are
        // reset.
        if (!FIsAsync) {
            ClearData();
            FDataObject.reset();
        }
        // The inner handler clears FTarget even when DoLeave throws, before the outer handler maps
        // the exception to E_UNEXPECTED.
        try {
            DoLeave();
        } catch (...) {
            FTarget = nullptr;
            throw;
        }
        FTarget = nullptr;
        return S_OK;
    } catch (...) {
        if (!FIsAsync) FDataObject.reset();
        return E_UNEXPECTED;
    }
}

HRESULT TCustomDropTarget::Drop(IDataObjectPtr DataObj, uint32_t KeyState, QPoint Pt, uint32_t& Effect)
{
    HRESULT result = S_OK;
    StopScrollTimer();
    if (FIsAsync) {
        Effect = DROPEFFECT_NONE;
        return E_UNEXPECTED;
    }
    // Covers a disabled target and a drag whose object DragEnter released; the effect becomes
    // none, but the data is still cleared below.
    if (!FEnabled || !FDataObject) {
        Effect = DROPEFFECT_NONE;
        result = E_UNEXPECTED;
    } else {
        try {
            // The drop's own data object: a bridged source may hand a new one for the drop.
            if (DataObj) FDataObject = DataObj;
            const TShiftState shift = KeyStateToShiftState(KeyState);
            const QPoint client = ClientPoint(Pt);
            Effect = GetValidDropEffect(shift, client, Effect);
            // With FGetDataOnEnter the data was read in DragEnter; otherwise it is read now, with
            // the effect just computed.
            if (FGetDataOnEnter || GetData(Effect)) {
                // When GetData started a transfer, the worker calls DoDrop and
                // TransferThreadTerminated clears the data, so both steps are skipped here.
                if (!FIsAsync) DoDrop(shift, client, Effect);
            } else {
                Effect = DROPEFFECT_NONE;
            }
            result = S_OK;
        } catch (...) {
            Effect = DROPEFFECT_NONE;
            result = E_UNEXPECTED;
        }
    }
    if (!FIsAsync) {
        try {
            ClearData();
        } catch (...) {
            result = E_UNEXPECTED;
        }
        FDataObject.reset();
        FTarget = nullptr;
    }
    return result;
}

uint32_t TCustomDropTarget::GetValidDropEffect(TShiftState ShiftState, QPoint APoint, uint32_t Effect)
{
    // Only effects that the source offers and FDragTypes allows remain: a source offering
    // copy|move with drag types copy|link gives copy.
    uint32_t result = DropEffectOfDragTypes(FDragTypes) & Effect;
    // The choice by shift state and the fallback apply only when there is no OnGetDropEffect
    // handler; a handler gets the whole allowed mask, plus the scroll bit, and decides itself.
    if (!OnGetDropEffect) result = EffectForShiftState(ShiftState, result, true);
    if (FAutoScroll && !FScrollBars.IsEmpty()) {
        // The scroll bit is set whenever the point lies in the band outside FNoScrollZone, and
        // DragOver starts the timer from it.
        if (PtInRect(FNoScrollZone, APoint))
            result &= ~DROPEFFECT_SCROLL;
        else
            result |= DROPEFFECT_SCROLL;
    }
    if (OnGetDropEffect) OnGetDropEffect(this, ShiftState, APoint, result);
    return result;
}

void TCustomDropTarget::DoEnter(TShiftState ShiftState, QPoint APoint, uint32_t& Effect)
{
    if (OnEnter) OnEnter(this, ShiftState, APoint, Effect);
}

void TCustomDropTarget::DoDragOver(TShiftState ShiftState, QPoint APoint, uint32_t& Effect)
{
    if (OnDragOver) OnDragOver(this, ShiftState, APoint, Effect);
}

void TCustomDropTarget::DoDrop(TShiftState ShiftState, QPoint APoint, uint32_t& Effect)
{
    if (OnDrop) OnDrop(this, ShiftState, APoint, Effect);
    if (Effect != DROPEFFECT_NONE) {
        // With FOptimizedMove a move is reported to the source as a copy; Effect takes the
        // reported value only if the data object accepted it.
        const uint32_t performed = FOptimizedMove && Effect == DROPEFFECT_MOVE ? DROPEFFECT_COPY : Effect;
        if (SetPerformedDropEffect(performed)) Effect = performed;
    }
}

void TCustomDropTarget::DoLeave()
{
    if (OnLeave) OnLeave(this);
}

void TCustomDropTarget::DoPaste(uint32_t& Effect)
{
    // A paste has no key state and no point.
    DoDrop(TShiftState(), QPoint(0, 0), Effect);
    // The paste outcome is written back to the data object only for an effect other than none.
    if (Effect != DROPEFFECT_NONE) SetPasteSucceeded(Effect);
}

void TCustomDropTarget::DoScroll(QPoint Point, TScrollDirections& Scroll, int& Interval)
{
    if (OnScroll) OnScroll(this, Point, Scroll, Interval);
}

bool TCustomDropTarget::GetData(uint32_t Effect)
{
    // ClearData throws while a transfer runs, so GetData never starts a second one.
    ClearData();
    auto* async = FAllowAsync ? dynamic_cast<IAsyncOperation*>(FDataObject.get()) : nullptr;
    bool isAsync = false;
    // The asynchronous path needs FAllowAsync, a data object offering IAsyncOperation, async mode
    // reported on and a successful StartOperation; otherwise the data is read here by DoGetData.
    if (async && Succeeded(async->GetAsyncMode(isAsync)) && isAsync && Succeeded(async->StartOperation())) {
        try {
            if (OnStartAsyncTransfer) OnStartAsyncTransfer(this);
            FIsAsync = true;
            auto* thread = new TDropTargetTransferThread(this, Effect, FDataObject);
            FTransferThread = thread;
            thread->Start();
            // True means that a transfer has started, not that the data was read.
            return true;
        } catch (...) {
            // The source is told that the operation ended with no effect.
            async->EndOperation(E_UNEXPECTED, DROPEFFECT_NONE);
            // No worker runs, so nothing may keep refusing drags.
            if (FIsAsync) {
                FIsAsync = false;
                GuardedCall([this] {
                    if (OnEndAsyncTransfer) OnEndAsyncTransfer(this);
                });
            }
            return false;
        }
    }
    return DoGetData();
}

void TCustomDropTarget::TransferThreadTerminated()
{
    // Runs on the target's thread through a queued connection after the worker has finished, and
    // undoes the state that GetData and Drop left for it.
    FDataObject.reset();
    FTarget = nullptr;
    FIsAsync = false;
    ClearData();
    if (OnEndAsyncTransfer) OnEndAsyncTransfer(this);
}

void TCustomDropTarget::WaitForTransfer()
{
    // Blocks until a running worker returns from run.
    if (FTransferThread) FTransferThread->wait();
}

// --- TDropTargetTransferThread ---

TDropTargetTransferThread::TDropTargetTransferThread(TCustomDropTarget* ADropTarget, uint32_t AEffect,
                                                     IDataObjectPtr ADataObject)
    : FDropTarget(ADropTarget), FDataObject(std::move(ADataObject)), FEffect(AEffect)
{
    // The thread object deletes itself when it is done, and the queued call runs
    // TransferThreadTerminated in the target's thread, not in the worker.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    connect(this, &QThread::finished, ADropTarget, [ADropTarget] { GuardedCall([ADropTarget] { ADropTarget->TransferThreadTerminated(); }); },
            Qt::QueuedConnection);
}

void TDropTargetTransferThread::run()
{
    // The local reference keeps the object alive for the whole transfer.
    IDataObjectPtr data = FDataObject;
    auto* async = dynamic_cast<IAsyncOperation*>(data.get());
    HRESULT result = S_OK;
    try {
        // The worker's own object is installed through SetDataObject first, so DoGetData, which
        // reads DataObject(), and DoDrop both work on it.
        FDropTarget->SetDataObject(data);
        FDropTarget->DoGetData();
        uint32_t effect = FEffect;
        FDropTarget->DoDrop(TShiftState(), QPoint(0, 0), effect);
        FEffect = effect;
    } catch (const EOleSysError& e) {
        result = e.ErrorCode;
    } catch (...) {
        result = E_UNEXPECTED;
    }
    try {
        // The source learns the result, together with the effect the drop handler chose, or the
        // starting effect when the transfer failed before DoDrop returned.
        if (async) async->EndOperation(result, FEffect);
    } catch (...) {
    }
    // Runs even when EndOperation throws, since that exception is swallowed above.
    FDropTarget->SetDataObject(nullptr);
}

// --- TCustomDropMultiTarget ---

TCustomDropMultiTarget::TCustomDropMultiTarget(QObject* AOwner) : TCustomDropTarget(AOwner)
{
    CreateDataFormats();
    // By default only copy and link are offered to the source, and the data is read at the drop
    // rather than on entry.
    SetDragTypes({dtCopy, dtLink});
    SetGetDataOnEnter(false);
}

TCustomDropMultiTarget::~TCustomDropMultiTarget()
{
    // The worker may still be using these formats.
    WaitForTransfer();
    // Each data format leaves the list as it goes.
    while (DataFormats()->Count() > 0) delete DataFormats()->Formats(DataFormats()->Count() - 1);
}

void TCustomDropMultiTarget::DoAcceptFormat(TCustomDataFormat* DataFormat, bool& Accept)
{
    if (OnAcceptFormat) OnAcceptFormat(this, DataFormat, Accept);
}

bool TCustomDropMultiTarget::HasValidFormats(IDataObject* DataObject)
{
    if (!DataObject) return false;
    // Every offered format is tried against every data format; the first pair that the data format
    // accepts, finds valid and the accept handler passes gives true. An empty offer gives false.
    const QList<TFormatEtc> offered = DataObject->EnumFormatEtc();
    for (const TFormatEtc& format : offered) {
        for (int i = 0; i < DataFormats()->Count(); ++i) {
            TCustomDataFormat* dataFormat = DataFormats()->Formats(i);
            if (!dataFormat->AcceptFormat(format) || !dataFormat->HasValidFormats(DataObject)) continue;
            bool accept = true;
            DoAcceptFormat(dataFormat, accept);
            if (accept) return true;
        }
    }
    return false;
}

bool TCustomDropMultiTarget::DoGetData()
{
    bool result = false;
    IDataObject* data = DataObject();
    if (!data) return false;
    // Unlike HasValidFormats, this does not stop at the first hit: every accepted data format
    // reads its data, and the result is true if any read succeeded.
    for (int i = 0; i < DataFormats()->Count(); ++i) {
        TCustomDataFormat* dataFormat = DataFormats()->Formats(i);
        if (!dataFormat->HasValidFormats(data)) continue;
        bool accept = true;
        DoAcceptFormat(dataFormat, accept);
        if (accept && dataFormat->GetData(data)) result = true;
    }
    return result;
}

void TCustomDropMultiTarget::ClearData()
{
    // A transfer's worker is filling these formats.
    if (AsyncTransfer()) throw Exception(QString::fromLatin1(SAsyncTransferInProgress));
    for (int i = 0; i < DataFormats()->Count(); ++i) DataFormats()->Formats(i)->Clear();
}

uint32_t TCustomDropTarget::GetPreferredDropEffect()
{
    if (!FDataObject) return DROPEFFECT_NONE;
    TPreferredDropEffectClipboardFormat format;
    // When the object holds no such format, the preferred effect is none.
    return format.GetData(FDataObject.get()) ? uint32_t(format.Value()) : DROPEFFECT_NONE;
}

bool TCustomDropTarget::SetPerformedDropEffect(uint32_t Effect)
{
    if (!FDataObject) return false;
    TPerformedDropEffectClipboardFormat format;
    format.SetValue(int32_t(Effect));
    TStgMedium medium;
    // Writes into the source's data object so the source can see what the target did; false when
    // the object refuses it.
    return format.SetData(FDataObject.get(), format.FormatEtc(), medium);
}

bool TCustomDropTarget::SetPasteSucceeded(uint32_t Effect)
{
    if (!FDataObject) return false;
    TPasteSucceededClipboardFormat format;
    format.SetValue(int32_t(Effect));
    TStgMedium medium;
    return format.SetData(FDataObject.get(), format.FormatEtc(), medium);
}

TDropTargetControl* TCustomDropTarget::FindTarget(const QPoint& ScreenPoint) const
{
    // The registered control nearest to the control under the point, going up its parents: of the
    // registered controls the point falls in, the one none of the others holds as a descendant.
    std::vector<TDropTargetControl*> hits;
    // For example, with a registered panel holding a registered list, a point in the list hits
    // both; the panel contains the list, so the list is returned. With no hit the result is
    // nullptr.
    for (int i = 0; i < FTargets.Count(); ++i)
        if (FTargets.Items(i)->ContainsScreenPoint(ScreenPoint)) hits.push_back(FTargets.Items(i));
    for (TDropTargetControl* c : hits) {
        bool deepest = true;
        for (TDropTargetControl* d : hits)
            if (d != c && c->ContainsControl(d)) deepest = false;
        if (deepest) return c;
    }
    return nullptr;
}

TDropTargetControl* TCustomDropTarget::FindNearestTarget(const QPoint& ScreenPoint) const
{
    TDropTargetControl* result = nullptr;
    int64_t best = INT64_MAX;
    for (int i = 0; i < FTargets.Count(); ++i) {
        TDropTargetControl* c = FTargets.Items(i);
        TRect r = c->ClientRect();
        // The rectangle is widened by one pixel to the right and bottom before the test. The first
        // control containing the point wins; otherwise the control with the least squared distance
        // to its rectangle wins, so no square root is needed.
        r.Right += 1;
        r.Bottom += 1;
        const QPoint p = c->ScreenToClient(ScreenPoint);
        if (PtInRect(r, p)) return c;
        // The gap outside the rectangle on each axis, zero within its span; a point 3 to the left
        // and 4 above gives a distance of 25.
        const int64_t dx = p.x() < r.Left ? r.Left - p.x() : p.x() >= r.Right ? p.x() - r.Right + 1 : 0;
        const int64_t dy = p.y() < r.Top ? r.Top - p.y() : p.y() >= r.Bottom ? p.y() - r.Bottom + 1 : 0;
        const int64_t distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            result = c;
        }
    }
    return result;
}

void TCustomDropTarget::Attach(TDropTargetControl* Control)
{
    // Both sides record the link, so either side can undo it: the control's destructor calls
    // Unregister, and Unregister calls Detach.
    Control->FRegisteredWith.push_back(this);
    Control->Attach(this);
}

void TCustomDropTarget::Detach(TDropTargetControl* Control)
{
    auto& list = Control->FRegisteredWith;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    Control->Detach(this);
}

void TCustomDropTarget::Register(TDropTargetControl* ATarget)
{
    // A control that is already registered is left as it is; a new one replaces all the others
    // unless FMultiTarget is set.
    if (ATarget && FTargets.IndexOf(ATarget) >= 0) return;
    if (!FMultiTarget) Unregister(nullptr);
    if (!ATarget) return;
    int index = -1;
    // The new control goes right after the last registered control that holds it, or else at the
    // end.
    for (int i = FTargets.Count() - 1; i >= 0; --i)
        if (FTargets.Items(i)->ContainsControl(ATarget)) {
            index = i;
            break;
        }
    if (index >= 0)
        FTargets.Insert(index + 1, ATarget);
    else
        FTargets.Add(ATarget);
    Attach(ATarget);
}

void TCustomDropTarget::Unregister(TDropTargetControl* ATarget)
{
    if (!ATarget) {
        // Walks backwards because each removal shifts the later items.
        for (int i = FTargets.Count() - 1; i >= 0; --i) Unregister(FTargets.Items(i));
        return;
    }
    if (FTargets.IndexOf(ATarget) < 0) return;
    // Forgetting the current control keeps the drag events from using a control that is gone.
    if (ATarget == FTarget) FTarget = nullptr;
    FTargets.Remove(ATarget);
    Detach(ATarget);
}

void TCustomDropTarget::SetTarget(TDropTargetControl* Value)
{
    if (Value == FTarget) return;
    // Either way a single target results: with FMultiTarget all are removed here, and without it
    // Register removes them.
    if (FMultiTarget) Unregister(nullptr);
    Register(Value);
}

uint32_t TCustomDropTarget::PasteFromClipboard()
{
    // The transfer's worker reads the data object and the formats: a paste touches neither.
    if (FIsAsync) throw Exception(QString::fromLatin1(SAsyncTransferInProgress));
    // A paste has no target control.
    FTarget = nullptr;
    FDataObject = OleGetClipboard();
    uint32_t effect = DROPEFFECT_NONE;
    try {
        effect = GetPreferredDropEffect();
        // A paste whose data cannot be read still reaches DoPaste, with the effect none.
        effect = GetData(effect) ? effect : DROPEFFECT_NONE;
        DoPaste(effect);
    } catch (...) {
        FDataObject.reset();
        throw;
    }
    // The object is released on both paths, so no clipboard data stays held.
    FDataObject.reset();
    return effect;
}

bool TCustomDropTarget::CanPasteFromClipboard()
{
    // Throws as PasteFromClipboard does when no GUI application is running.
    IDataObjectPtr clipboard = OleGetClipboard();
    return HasValidFormats(clipboard.get());
}

void TCustomDropTarget::Assign(IDataObjectPtr Source)
{
    if (FIsAsync) throw Exception(QString::fromLatin1(SAsyncTransferInProgress));
    FDataObject = std::move(Source);
    bool read = false;
    try {
        // Assigned data is read as if it were copied.
        read = GetData(DROPEFFECT_COPY);
    } catch (...) {
        FDataObject.reset();
        throw;
    }
    FDataObject.reset();
    if (!read) throw EConvertError(QStringLiteral("Cannot assign a data object to a drop target"));
}

void TCustomDropTarget::SetNoScrollZone(const TRect& Value)
{
    FNoScrollZone = Value;
    // Stays fixed until the next DragEnter, which calls ResetScrollZone.
    FCustomScrollZone = true;
}

void TCustomDropTarget::ResetScrollZone()
{
    FCustomScrollZone = false;
    // With auto-scroll off or no control there are no scroll bars, which drops the scroll bit in
    // GetValidDropEffect.
    FScrollBars = TScrollBarKinds();
    if (FAutoScroll && FTarget) {
        FScrollBars = FTarget->ScrollBars();
        if (!FScrollBars.IsEmpty()) {
            const QSize arrow = FTarget->ScrollArrowSize();
            FNoScrollZone = FTarget->ClientRect();
            if (FScrollBars.Contains(sbVertical)) {
                // The band is twice the scroll arrow size on each side that has a scroll bar: with
                // 16-pixel arrows and a client running from 0 to 200 in height, Top moves to 32
                // and Bottom to 168.
                FNoScrollZone.Top += 2 * arrow.height();
                FNoScrollZone.Bottom -= 2 * arrow.height();
            }
            if (FScrollBars.Contains(sbHorizontal)) {
                FNoScrollZone.Left += 2 * arrow.width();
                FNoScrollZone.Right -= 2 * arrow.width();
            }
        }
    }
}

bool TCustomDropTarget::TrackMouseSpeed(const QPoint& ScreenPoint, bool Reset)
{
    const uint32_t now = TickCount();
    bool result = true;
    // The speed is measured against the older sample only once that sample is at least
    // MouseSampleInterval old; otherwise the result stays true. True means no faster than
    // ScrollSpeedLimit.
    if (!Reset && now - FMouseSample.Time >= uint32_t(MouseSampleInterval)) {
        const QPoint d = FMouseSample.Pos - ScreenPoint;
        const int64_t speed2 = MouseSpeed2(d.x(), d.y(), now - FMouseSample.Time);
        // Compares squared values: a limit of 20 gives 400, so the 2500 of 50 pixels per second is
        // too fast.
        result = int64_t(ScrollSpeedLimit) * ScrollSpeedLimit >= speed2;
        if (!FHasNextSample) {
            FMouseNextSample = TMouseSample{now, ScreenPoint};
            FHasNextSample = true;
        }
    }
    if (Reset) {
        FMouseSample = TMouseSample{now, ScreenPoint};
        FHasNextSample = false;
    } else if (FHasNextSample && now - FMouseNextSample.Time >= uint32_t(MouseSampleInterval)) {
        FMouseSample = FMouseNextSample;
        FMouseNextSample = TMouseSample{now, ScreenPoint};
    }
    return result;
}

void TCustomDropTarget::ScrollTimerTick()
{
    // Stopped first; each path below restarts it only when it should run again, and DragOver
    // restarts it while the pointer is in the band.
    FScrollTimer->stop();
    int interval = ScrollRepeatInterval;
    TScrollDirections scroll;
    // Inside the zone, or without a control, nothing scrolls and the timer stays stopped.
    if (!FTarget || PtInRect(FNoScrollZone, FLastPoint)) return;
    if (!TrackMouseSpeed(CursorPos(), false)) {
        // Still moving: look again, the pointer may come to rest in the band without another move.
        FScrollTimer->setInterval(interval);
        FScrollTimer->start();
        return;
    }
    if (FScrollBars.Contains(sbVertical)) {
        const TScrollInfo info = FTarget->GetScrollInfo(sbVertical);
        // Scrolls up only while Pos is above Min. Scrolling down needs Pos + Page <= Max: with Min
        // 0, Max 99, Page 10 and Pos 90, 100 exceeds 99, so there is no further scroll down.
        if (FLastPoint.y() < FNoScrollZone.Top && info.Pos > info.Min)
            scroll.Include(sdUp);
        else if (FLastPoint.y() >= FNoScrollZone.Bottom && info.Pos + info.Page <= info.Max)
            scroll.Include(sdDown);
    }
    if (FScrollBars.Contains(sbHorizontal)) {
        const TScrollInfo info = FTarget->GetScrollInfo(sbHorizontal);
        if (FLastPoint.x() < FNoScrollZone.Left && info.Pos > info.Min)
            scroll.Include(sdLeft);
        else if (FLastPoint.x() >= FNoScrollZone.Right && info.Pos + info.Page <= info.Max)
            scroll.Include(sdRight);
    }
    // OnScroll may clear directions or change the interval for the next tick.
    if (!scroll.IsEmpty()) DoScroll(FLastPoint, scroll, interval);
    // FTarget is checked again after the handler, and a set that the handler emptied leaves the
    // timer stopped.
    if (!scroll.IsEmpty() && FTarget) {
        if (scroll.Contains(sdUp))
            FTarget->ScrollLine(sbVertical, false);
        else if (scroll.Contains(sdDown))
            FTarget->ScrollLine(sbVertical, true);
        if (scroll.Contains(sdLeft))
            FTarget->ScrollLine(sbHorizontal, false);
        else if (scroll.Contains(sdRight))
            FTarget->ScrollLine(sbHorizontal, true);
        FScrollTimer->setInterval(interval);
        FScrollTimer->start();
    }
}
