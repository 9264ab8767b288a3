/*
 * Implements a bitmap editor's layers and the stack that owns them. A layer holds a 32-bit bitmap
 * with a floating-point position, opacity, blend function, flags and a ring of linked layers.
 * Changes are batched by nested BeginUpdate/EndUpdate counts. Only the outermost EndUpdate reports
 * lnChanged, once per batch: first to the layer's subscribers from last to first, then to the
 * stack, which passes it on to its own subscribers. Pixel edits reach the layer through the
 * bitmap's OnChange and add to a changed area and a damage area; any other change marks the whole
 * layer. The stack saves and loads its layers as versioned records and then rebuilds the link
 * rings from the stored group numbers.
 */
#include "koBitmapEditorLayers.h"
#include "koBitmapEditorLayerFile.h"

#include "platform/Draw32.h"
#include "platform/Exceptions.h"
#include "platform/PictureWorkers.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QThreadPool>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

namespace {

// Opens an editor update and records a change named Action for as long as the object lives, and
// closes the update when it is destroyed.
class TEditorUpdate {
public:
    TEditorUpdate(IBitmapEditor* Editor, const QString& Action) : FEditor(Editor)
    {
        FEditor->BeginUpdate();
        // If Changed throws, the constructor has not finished and the destructor will not run, so
        // the update is closed here before the exception goes on; otherwise BeginUpdate would be
        // left unpaired.
        try {
            FEditor->Changed(Action);
        } catch (...) {
            FEditor->EndUpdate(true);
            throw;
        }
    }
    // Declared noexcept(false) so an exception from EndUpdate goes to the caller instead of ending
    // the program.
    ~TEditorUpdate() noexcept(false) { FEditor->EndUpdate(true); }

private:
    IBitmapEditor* FEditor;
};

// Walks a list by index: the index starts at -1 and MoveNext advances while it is below Count - 1.
template <typename TCount, typename TItem>
class TLiveEnumerator final : public IBitmapEditorLayerEnumerator {
public:
    // Count and Item are callables evaluated on every call, so the walk sees the list as it is
    // now. If the list shrinks during the walk, GetCurrent returns null instead of indexing past
    // the end.
    TLiveEnumerator(TCount Count, TItem Item) : FCount(std::move(Count)), FItem(std::move(Item)) {}
    IBitmapEditorLayer* GetCurrent() override
    {
        return FIndex >= 0 && FIndex < FCount() ? FItem(FIndex) : nullptr;
    }
    bool MoveNext() override
    {
        // Example with Count 3: the index goes -1→0→1→2, and at 2 the test 2 >= 2 returns false.
        if (FIndex >= FCount() - 1) return false;
        ++FIndex;
        return true;
    }

private:
    TCount FCount;
    TItem FItem;
    int FIndex = -1;
};

// Deduces the lambda types so callers need not spell out the enumerator's template arguments.
template <typename TCount, typename TItem>
std::unique_ptr<IBitmapEditorLayerEnumerator> MakeEnumerator(TCount Count, TItem Item)
{
    return std::make_unique<TLiveEnumerator<TCount, TItem>>(std::move(Count), std::move(Item));
}

} // namespace

// --- TBitmapEditorLayer ---

TBitmapEditorLayer::TBitmapEditorLayer(IBitmapEditor* ABitmapEditor)
    : FBitmapEditor(ABitmapEditor), FLinkNext(this), FLinkPrevious(this)
{
    // Every change the bitmap reports goes through PixelsChange, with the area the bitmap says it
    // changed, in bitmap coordinates.
    FBitmap.OnChange = [this](TBitmap32& Bitmap) { PixelsChange(Bitmap.ChangedArea()); };
}

// Only records the owner; the layer joins the stack's list when the caller passes it to AddLayer.
TBitmapEditorLayer::TBitmapEditorLayer(TBitmapEditorLayers* AOwner)
    : TBitmapEditorLayer(AOwner->BitmapEditor())
{
    FOwner = AOwner;
}

TBitmapEditorLayer::~TBitmapEditorLayer()
{
    // Cleared before teardown, so anything notified while the layer leaves sees it unselected and
    // hidden.
    FSelected = false;
    FEnabled = false;
    FVisible = false;
    try {
        // The layer leaves its ring so neighbours do not keep a pointer to it. RemoveLayer gives
        // up the stack's ownership without freeing, since this destructor is already freeing the
        // layer.
        LinkTo(nullptr);
        if (FOwner) FOwner->RemoveLayer(this);
        NotifyEach(FSubscriptions, true, [this](IBitmapEditorLayerNotification* Subscriber) {
            Subscriber->LayerNotification(this, lnUnsubscribed);
        });
    } catch (...) {
        // A destructor must not throw, so failures of the notifications are passed to the event
        // exception handler.
        HandleEventException();
    }
    // A big layer's pages are given back to the system on a worker: the editor goes on the window's
    // thread (another item chosen), and unmapping a picture of 128 MB takes it tens of milliseconds.
    if (int64_t(FBitmap.Width()) * FBitmap.Height() >= FreedAsideFrom) {
        try {
            // The task captures a shared_ptr that holds the moved bitmap. The pixels are freed
            // when the task's lambda is destroyed on the worker, not on this thread.
            PictureWorkers()->start([pixels = std::make_shared<TBitmap32>(std::move(FBitmap))] {});
        } catch (...) {
            // Freed here after all.
        }
    }
}

void TBitmapEditorLayer::Notify(uint8_t Kind)
{
    // The layer's own subscribers hear first, then the stack passes the same kind on with this
    // layer.
    NotifyLastToFirst(FSubscriptions, [this, Kind](IBitmapEditorLayerNotification* Subscriber) {
        Subscriber->LayerNotification(this, Kind);
    });
    if (FOwner) FOwner->Notify(this, Kind);
}

void TBitmapEditorLayer::BeginUpdate()
{
    // Only the outermost BeginUpdate notifies; nested calls just raise the depth.
    if (++FUpdateCount == 1) Notify(lnBeginUpdate);
}

void TBitmapEditorLayer::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is refused before the depth can go negative.
    if (FUpdateCount <= 0) throw EAssertionFailed(QStringLiteral("Unpaired TBitmapEditorLayer.EndUpdate"));
    if (FUpdateCount == 1) {
        // The depth stays at 1 while subscribers hear of it, so a change they make joins this update.
        TFinally leave([this] { --FUpdateCount; });
        // FChanged is cleared before subscribers hear, so it turns true again only if one of them
        // changes the layer; the finally block then reads it. The changed area is reset even if a
        // subscriber throws.
        if (FChanged) {
            FChanged = false;
            TFinally forget([this] {
                // A change made while subscribers heard of this one may have touched anything.
                FChangedAll = FChanged;
                FChangedArea = QRect();
            });
            Notify(lnChanged);
        }
        Notify(lnEndUpdate);
    } else {
        --FUpdateCount;
    }
}

// Marks the whole layer as changed and damaged. The guard makes a lone call a complete update, so
// lnChanged is sent at once unless an outer update is open.
void TBitmapEditorLayer::Change()
{
    TUpdateGuard<TBitmapEditorLayer> update(this);
    FChanged = true;
    FChangedAll = true;
    FDamageAll = true;
    FStripMemo.Changed();
}

// Example: Area (10,20,5,5) on a layer at position (3,4) adds (13,24,5,5) to the changed and
// damage areas. The strip memo gets rows 19 and 26, from top-1 and bottom+2, since QRect's bottom
// here is 24.
void TBitmapEditorLayer::PixelsChange(const QRect& Area)
{
    TUpdateGuard<TBitmapEditorLayer> update(this);
    FChanged = true;
    // With a margin: a tool's report of what it drew may be a pixel short.
    FStripMemo.Changed(Area.top() - 1, Area.bottom() + 2);
    // A stretched layer maps its pixels to the image in no simple way.
    const QRect layer = LayerRect();
    if (layer.size() == QSize(FBitmap.Width(), FBitmap.Height())) {
        // The areas are kept in image coordinates, so the bitmap area is shifted by the layer's
        // rounded offset.
        FChangedArea |= Area.translated(layer.topLeft());
        FDamage |= Area.translated(layer.topLeft());
    } else {
        FChangedAll = true;
        FDamageAll = true;
    }
}

// Hands over the damage and clears it, so the next call reports only new damage. It returns false
// when the whole layer must be redrawn, and in that case Area may hold only part of it.
bool TBitmapEditorLayer::TakeDamage(QRect& Area)
{
    Area = std::exchange(FDamage, QRect());
    return !std::exchange(FDamageAll, false);
}

// Unlike TakeDamage, this does not clear anything; the area is reset when the outermost update
// ends. It returns false when everything changed.
bool TBitmapEditorLayer::GetChangedArea(QRect& Area) const
{
    Area = FChangedArea;
    return !FChangedAll;
}

// There is no equality test here, unlike SetOpacity, so every call sends a change; SetInternal and
// SetName behave the same way.
void TBitmapEditorLayer::SetLock(TBitmapEditorLayerLocks Value)
{
    FLocks = Value;
    Change();
}

void TBitmapEditorLayer::SetOpacity(uint8_t Value)
{
    if (Value == FOpacity) return;
    FOpacity = Value;
    Change();
}

void TBitmapEditorLayer::SetEnabled(bool Value)
{
    if (Value == FEnabled) return;
    FEnabled = Value;
    // Visible is derived as enabled and not internal. SetInternal and AssignRecord keep it in step
    // too; PaintTo clears it when drawing fails.
    FVisible = FEnabled && !FInternal;
    Change();
}

void TBitmapEditorLayer::SetSelected(bool Value)
{
    if (Value == FSelected) return;
    FSelected = Value;
    Change();
}

void TBitmapEditorLayer::SetInternal(bool Value)
{
    FInternal = Value;
    FVisible = FEnabled && !FInternal;
    Change();
}

void TBitmapEditorLayer::SetName(const QString& Value)
{
    FName = Value;
    Change();
}

int TBitmapEditorLayer::GetIndex()
{
    // -1 for a layer without a stack; otherwise a linear search of the stack.
    return FOwner ? FOwner->IndexOf(this) : -1;
}

// Move asserts that both indices are in range and opens its own editor update, so Value must lie
// in [0, count).
void TBitmapEditorLayer::SetIndex(int Value)
{
    if (!FOwner) return;
    TUpdateGuard<TBitmapEditorLayer> update(this);
    FOwner->Move(GetIndex(), Value);
    Change();
}

// A call made while another is running is ignored. The delta is taken from the position
// DoSetPosition actually stored. Example: a move from (10,10) to (12,9) shifts every other ring
// member by (2,-1).
void TBitmapEditorLayer::SetPosition(const TFloatPoint& Value)
{
    if (FMoving) return;
    FMoving = true;
    TFinally done([this] { FMoving = false; });
    const TFloatPoint old = FPosition;
    DoSetPosition(Value);
    const TFloatPoint delta{FPosition.X - old.X, FPosition.Y - old.Y};
    if (GetLinked() && (delta.X != 0 || delta.Y != 0)) {
        // Ring members are moved with DoSetPosition, not SetPosition, so each one moves once and
        // does not pass the delta on again.
        for (TBitmapEditorLayer* member = FLinkNext; member != this; member = member->FLinkNext)
            member->DoSetPosition({member->FPosition.X + delta.X, member->FPosition.Y + delta.Y});
    }
}

// Empty for an unlinked layer; otherwise the whole ring, starting with this layer.
std::unique_ptr<IBitmapEditorLayerList> TBitmapEditorLayer::GetLinks()
{
    auto list = std::make_unique<TBitmapEditorLayerList>();
    if (!GetLinked()) return list;
    list->Add(this);
    for (TBitmapEditorLayer* member = FLinkNext; member != this; member = member->FLinkNext) list->Add(member);
    return list;
}

QString TBitmapEditorLayer::GetBlendMode()
{
    // An empty ID means the layer has no blender.
    return FBlender ? FBlender->GetID() : QString();
}

void TBitmapEditorLayer::SetBlendMode(const QString& Value)
{
    if (Value == GetBlendMode()) return;
    FBlender = BitmapEditorBlendService()->BlenderByID(Value);
    // Cleared first, so when no blender is found the layer keeps no blend function from its
    // previous mode, and PaintTo then draws without blending.
    FBlendFunc = {};
    if (FBlender) FBlender->GetBlendFunc(FBlendFunc);
    Change();
}

void TBitmapEditorLayer::Subscribe(IBitmapEditorLayerNotification* Subscriber)
{
    FSubscriptions.Add(Subscriber);
    // A new subscriber hears lnSubscribed at once; Unsubscribe sends lnUnsubscribed only to a
    // subscriber that was present.
    Subscriber->LayerNotification(this, lnSubscribed);
}

void TBitmapEditorLayer::Unsubscribe(IBitmapEditorLayerNotification* Subscriber)
{
    if (FSubscriptions.Remove(Subscriber)) Subscriber->LayerNotification(this, lnUnsubscribed);
}

void TBitmapEditorLayer::Select(bool Exclusive)
{
    // Through the stack, Exclusive can deselect the other layers; a layer without a stack only
    // sets its own flag and ignores Exclusive.
    if (FOwner)
        FOwner->Select(this, Exclusive);
    else
        SetSelected(true);
}

IBitmapEditorLayer* TBitmapEditorLayer::Duplicate()
{
    if (FOwner) {
        // The pixel check for one more image-sized layer runs before any layer is made.
        const QPoint size = FBitmapEditor->GetImageSize();
        CheckPicturePixels(size.x(), size.y(), FOwner->GetCount() + 1);
    }
    // The copy goes to the top of the stack, not next to the original. It takes the bitmap,
    // opacity, enabled, internal, position and blend mode. It does not take the selection, locks,
    // ring or name.
    TBitmapEditorLayer* copy;
    std::unique_ptr<TBitmapEditorLayer> loose;
    if (FOwner) {
        copy = new TBitmapEditorLayer(FOwner);
        FOwner->AddLayer(copy);
    } else {
        loose = std::make_unique<TBitmapEditorLayer>(FBitmapEditor);
        copy = loose.get();
    }
    {
        TUpdateGuard<TBitmapEditorLayer> update(copy);
        copy->FBitmap.Assign(FBitmap);
        copy->SetOpacity(FOpacity);
        copy->SetEnabled(FEnabled);
        copy->SetInternal(FInternal);
        // Assigned directly rather than through SetPosition, so no ring member moves.
        copy->FPosition = FPosition;
        copy->SetBlendMode(GetBlendMode());
        // A copy without a name would show as a blank row; it gets the stack's next default name.
        if (FOwner) FOwner->NameNewLayer(copy);
        copy->Change();
    }
    loose.release(); // a layer without a stack belongs to whoever asked for it
    return copy;
}

void TBitmapEditorLayer::SaveToStream(TStream& Stream) { SaveRecord(Stream, nullptr); }

// Record layout: version word, pixel count, width, height, the pixels (only when there are any),
// name, X and Y as raw float bits, then flag bytes, the name index, the group number, the opacity
// as a dword and the blend mode ID. With a Store, the pixels go through it together with the strip
// memo of changed rows.
void TBitmapEditorLayer::SaveRecord(TStream& Stream, TLayerPixelStore* Store)
{
    const int width = FBitmap.Width();
    const int height = FBitmap.Height();
    Stream.WriteWord(LayerRecordVersion);
    Stream.WriteDWord(uint32_t(width * height));
    Stream.WriteDWord(uint32_t(width));
    Stream.WriteDWord(uint32_t(height));
    if (width * height > 0) {
        if (Store)
            Store->Write(Stream, FBitmap, &FStripMemo);
        else
            WritePixelBlock(Stream, FBitmap);
    }
    WriteLayerString(Stream, FName);
    // The float's bits are written unchanged, so reading them back gives exactly the same
    // position.
    Stream.WriteDWord(std::bit_cast<uint32_t>(FPosition.X));
    Stream.WriteDWord(std::bit_cast<uint32_t>(FPosition.Y));
    Stream.WriteByte(FInternal);
    Stream.WriteByte(FEnabled);
    Stream.WriteByte(FSelected);
    // Only the three low lock bits are stored.
    Stream.WriteByte(uint8_t(FLocks.Bits() & 0x07u));
    Stream.WriteByte(FChanged);
    Stream.WriteDWord(uint32_t(FNameIndex));
    Stream.WriteDWord(uint32_t(FLinkGroupID));
    Stream.WriteDWord(FOpacity);
    WriteLayerString(Stream, GetBlendMode());
}

void TBitmapEditorLayer::LoadFromStream(TStream& Stream)
{
    // The layer is changed only after the whole record has been read and the reader finished.
    TStreamReader reader(Stream);
    int64_t pixels = 0;
    TBitmapEditorLayerRecord record = ReadLayerRecord(reader.Reader(), std::max(GetIndex(), 0), pixels);
    reader.Finish();
    AssignRecord(std::move(record));
}

// Everything is assigned inside one update, so subscribers hear a single lnChanged. Fields that
// older record versions lack keep their current values: version 1 keeps the group number, and
// versions below 3 keep the blend mode. On a linked layer, SetPosition shifts the ring as well.
void TBitmapEditorLayer::AssignRecord(TBitmapEditorLayerRecord&& Record)
{
    TUpdateGuard<TBitmapEditorLayer> update(this);
    FBitmap = std::move(Record.Bitmap); // the layer's change handlers stay
    SetName(Record.Name);
    SetPosition(Record.Position);
    SetInternal(Record.Internal);
    SetEnabled(Record.Enabled);
    SetSelected(Record.Selected);
    FLocks = Record.Locks;
    FChanged = Record.Changed;
    FNameIndex = Record.NameIndex;
    if (Record.Version >= 2) FLinkGroupID = Record.LinkGroupID;
    SetOpacity(Record.Opacity);
    if (Record.Version >= 3) SetBlendMode(Record.BlendMode);
    FVisible = FEnabled && !FInternal;
    Change();
}

// The position is rounded half to even (2.5→2, 3.5→4); the rectangle keeps the bitmap's own size
// at that offset.
QRect TBitmapEditorLayer::LayerRect() const
{
    const int left = RoundHalfEven(FPosition.X);
    const int top = RoundHalfEven(FPosition.Y);
    return QRect(left, top, FBitmap.Width(), FBitmap.Height());
}

// Bakes the rounded offset into the pixels and resets the position to zero, dropping any fraction.
// Example: (2.4,-1.6) shifts the content by (2,-2) inside a bitmap of unchanged size. FPosition is
// set directly, so linked layers do not move.
void TBitmapEditorLayer::ApplyPosition()
{
    const int dx = RoundHalfEven(FPosition.X);
    const int dy = RoundHalfEven(FPosition.Y);
    if (dx == 0 && dy == 0) return;
    TUpdateGuard<TBitmapEditorLayer> update(this);
    TBitmap32 moved(FBitmap.Width(), FBitmap.Height());
    CopyBitmap(moved, dx, dy, FBitmap);
    FBitmap.Assign(moved);
    FPosition = {};
    FBitmap.Changed();
    Change();
}

// A ring is a circular doubly linked list, and a lone layer points to itself. Linking splices
// Node's ring in right after this layer; a null Node takes this layer out of its ring and clears
// its group number.
void TBitmapEditorLayer::LinkTo(TBitmapEditorLayer* Node)
{
    TUpdateGuard<TBitmapEditorLayer> update(this);
    if (Node) {
        const bool selfLinked = GetLinked();
        const bool nodeLinked = Node->GetLinked();
        if (selfLinked && nodeLinked) {
            // Already one ring: splicing would cut it in two.
            for (TBitmapEditorLayer* member = FLinkNext; member != this; member = member->FLinkNext)
                if (member == Node) return;
        } else if (!selfLinked && !nodeLinked) {
            // Neither layer is linked, so both take the stack's lowest free number, or 0 without a
            // stack.
            const int group = FOwner ? FOwner->NextLinkGroupID() : 0;
            FLinkGroupID = group;
            Node->FLinkGroupID = group;
        } else if (selfLinked) {
            Node->FLinkGroupID = FLinkGroupID;
        } else {
            FLinkGroupID = Node->FLinkGroupID;
        }
        if (Node == this) return;
        // Example: ring a→b→a with this = a, and ring c→d→c with Node = c. After the splice d.next
        // = b, b.prev = d, c.prev = a and a.next = c, giving a→c→d→b→a.
        Node->FLinkPrevious->FLinkNext = FLinkNext;
        FLinkNext->FLinkPrevious = Node->FLinkPrevious;
        Node->FLinkPrevious = this;
        FLinkNext = Node;
    } else {
        // The neighbours are joined to each other first, then this layer points to itself again.
        FLinkPrevious->FLinkNext = FLinkNext;
        FLinkNext->FLinkPrevious = FLinkPrevious;
        FLinkNext = this;
        FLinkPrevious = this;
        FLinkGroupID = -1;
    }
    Change();
}

void TBitmapEditorLayer::Link(IBitmapEditorLayer* Layer)
{
    // A layer of another class casts to null, and LinkTo(nullptr) then takes this layer out of its
    // ring.
    LinkTo(dynamic_cast<TBitmapEditorLayer*>(Layer));
}

// Scales from image coordinates to the buffer unless the buffer is image-sized and the layer
// covers the whole image. Example: image 200x100, buffer 50x25, layer (40,20,100,60): left 10,
// right 35, top 5, bottom 20, giving dest (10,5,25,15).
void TBitmapEditorLayer::DoDrawTo(TBitmap32& Buffer, bool Blend)
{
    if (FBitmap.Empty()) return;
    const QPoint imageSize = FBitmapEditor->GetImageSize();
    const QRect layer = LayerRect();
    QRect dest = layer;
    const bool sameSize = Buffer.Width() == imageSize.x() && Buffer.Height() == imageSize.y();
    if (!(sameSize && layer == QRect(0, 0, imageSize.x(), imageSize.y()))) {
        // A zero image size would divide by zero in MulDiv, so nothing is drawn.
        if (imageSize.x() <= 0 || imageSize.y() <= 0) return;
        const int left = MulDiv(layer.left(), Buffer.Width(), imageSize.x());
        const int right = MulDiv(layer.left() + layer.width(), Buffer.Width(), imageSize.x());
        const int top = MulDiv(layer.top(), Buffer.Height(), imageSize.y());
        const int bottom = MulDiv(layer.top() + layer.height(), Buffer.Height(), imageSize.y());
        dest = QRect(left, top, right - left, bottom - top);
    }
    // The target's own master alpha is always full here.
    const TColor32 master = TColor32(FOpacity) | 0xFF00u;
    const QRect clip(0, 0, Buffer.Width(), Buffer.Height());
    StretchNearest(Buffer, dest, clip, FBitmap, master, Blend ? FBlendFunc : TPixelCombineEvent{});
}

void TBitmapEditorLayer::DrawRowsTo(TBitmap32& Rows, int Top)
{
    if (FBitmap.Empty()) return;
    const TColor32 master = TColor32(FOpacity) | 0xFF00u;
    StretchNearest(Rows, LayerRect().translated(0, -Top), QRect(0, 0, Rows.Width(), Rows.Height()), FBitmap, master,
                   FBlendFunc);
}

// The opacity of the nearest enabled, non-internal layer below; 255 when there is none or no
// stack. PrevVisibleLayer stops at index 1, so the bottom layer never counts.
uint8_t TBitmapEditorLayer::GetBelowOpacity()
{
    TBitmapEditorLayer* below = FOwner ? FOwner->PrevVisibleLayer(this) : nullptr;
    return below ? below->FOpacity : 255;
}

void TBitmapEditorLayer::PaintTo(TBitmap32& Buffer, const QRect& Clip, bool UseBlend)
{
    if (FBitmap.Empty()) return;
    const QRect layer = LayerRect();
    if (!layer.intersects(Clip)) return;
    try {
        const bool blend = UseBlend && FBlendFunc;
        const TColor32 master = TColor32(FOpacity) | (TColor32(blend ? GetBelowOpacity() : 255) << 8);
        StretchNearest(Buffer, layer, Clip, FBitmap, master, blend ? FBlendFunc : TPixelCombineEvent{});
    } catch (...) {
        // A layer that cannot be drawn drops out of later paints.
        FVisible = false;
        // The error still reaches the caller after the layer has been hidden.
        throw;
    }
}

// --- TBitmapEditorLayerList ---

std::unique_ptr<IBitmapEditorLayerEnumerator> TBitmapEditorLayerList::GetEnumerator()
{
    // Reads FLayers live, so layers added or removed during a walk are seen.
    return MakeEnumerator([this] { return int(FLayers.size()); },
                          [this](int Index) { return FLayers[size_t(Index)]; });
}

bool TBitmapEditorLayerList::Contains(IBitmapEditorLayer* Layer)
{
    return std::find(FLayers.begin(), FLayers.end(), Layer) != FLayers.end();
}

// --- TBitmapEditorLayers ---

TBitmapEditorLayers::TBitmapEditorLayers(IBitmapEditor* ABitmapEditor) : FBitmapEditor(ABitmapEditor) {}

TBitmapEditorLayers::~TBitmapEditorLayers()
{
    // Layers are destroyed from the top down. Each destructor takes its own entry out of FLayers,
    // so the loop ends when the list is empty.
    try {
        while (!FLayers.empty()) DestroyLayer(int(FLayers.size()) - 1);
        NotifyEach(FSubscriptions, true, [this](IBitmapEditorLayersNotification* Subscriber) {
            Subscriber->LayersNotification(this, nullptr, lnUnsubscribed);
        });
    } catch (...) {
        HandleEventException();
    }
}

void TBitmapEditorLayers::Notify(IBitmapEditorLayer* Layer, uint8_t Kind)
{
    NotifyLastToFirst(FSubscriptions, [this, Layer, Kind](IBitmapEditorLayersNotification* Subscriber) {
        Subscriber->LayersNotification(this, Layer, Kind);
    });
}

void TBitmapEditorLayers::BeginUpdate()
{
    // The same depth rule as the layer's update, without areas: only the outermost EndUpdate sends
    // lnChanged and lnEndUpdate.
    if (++FUpdateCount == 1) Notify(nullptr, lnBeginUpdate);
}

void TBitmapEditorLayers::EndUpdate()
{
    if (FUpdateCount <= 0) throw EAssertionFailed(QStringLiteral("Unpaired TBitmapEditorLayers.EndUpdate"));
    if (FUpdateCount == 1) {
        TFinally leave([this] { --FUpdateCount; });
        if (FChanged) {
            FChanged = false;
            Notify(nullptr, lnChanged);
        }
        Notify(nullptr, lnEndUpdate);
    } else {
        --FUpdateCount;
    }
}

void TBitmapEditorLayers::Change()
{
    TUpdateGuard<TBitmapEditorLayers> update(this);
    FChanged = true;
}

IBitmapEditorLayer* TBitmapEditorLayers::First()
{
    return FLayers.empty() ? nullptr : FLayers.front().get();
}

IBitmapEditorLayer* TBitmapEditorLayers::Last()
{
    return FLayers.empty() ? nullptr : FLayers.back().get();
}

std::unique_ptr<IBitmapEditorLayerEnumerator> TBitmapEditorLayers::GetEnumerator()
{
    return MakeEnumerator([this] { return int(FLayers.size()); },
                          [this](int Index) -> IBitmapEditorLayer* { return FLayers[size_t(Index)].get(); });
}

int TBitmapEditorLayers::IndexOf(const IBitmapEditorLayer* Layer) const
{
    for (size_t i = 0; i < FLayers.size(); ++i)
        if (FLayers[i].get() == Layer) return int(i);
    return -1;
}

bool TBitmapEditorLayers::Contains(IBitmapEditorLayer* Layer)
{
    return IndexOf(Layer) >= 0;
}

IBitmapEditorLayer* TBitmapEditorLayers::GetLayer(int Index)
{
    return LayerAt(Index);
}

// Takes ownership of the raw pointer. The layer must have been created with this stack as owner,
// so that its destructor removes it again.
void TBitmapEditorLayers::AddLayer(TBitmapEditorLayer* Layer)
{
    TUpdateGuard<TBitmapEditorLayers> update(this);
    FLayers.emplace_back(Layer);
    Notify(Layer, lnAdded);
    Change();
}

// Called from the layer's destructor; a layer that is not in the list is ignored.
void TBitmapEditorLayers::RemoveLayer(TBitmapEditorLayer* Layer)
{
    TUpdateGuard<TBitmapEditorLayers> update(this);
    const int index = IndexOf(Layer);
    if (index < 0) return;
    // The layer is being destroyed by whoever called us: give up ownership without freeing it.
    FLayers[size_t(index)].release();
    FLayers.erase(FLayers.begin() + index);
    Notify(Layer, lnRemoved);
    Change();
}

void TBitmapEditorLayers::DestroyLayer(int Index)
{
    // The destructor takes the layer out of the list (RemoveLayer), which releases our ownership.
    delete FLayers.at(size_t(Index)).get();
}

// Finds the highest number among layers whose name still equals the default for their own index
// (ignoring case), then the first number above it that no other name uses. Example: "Layer 1"
// (index 1), "Sky" (index 4) and a layer named "Layer 3" with index 2 give n = 1, and "Layer 2" is
// free, so the new layer is "Layer 2" with index 2.
void TBitmapEditorLayers::NameNewLayer(TBitmapEditorLayer* Layer)
{
    auto defaultName = [](int n) { return QStringLiteral("Layer %1").arg(n); };
    int n = 0;
    for (const auto& layer : FLayers)
        if (layer.get() != Layer && layer->FName.compare(defaultName(layer->FNameIndex), Qt::CaseInsensitive) == 0)
            n = std::max(n, layer->FNameIndex);
    auto taken = [&](int candidate) {
        const QString name = defaultName(candidate);
        return std::any_of(FLayers.begin(), FLayers.end(), [&](const auto& layer) {
            return layer.get() != Layer && layer->FName.compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    do {
        ++n;
    } while (taken(n));
    Layer->SetName(defaultName(n));
    Layer->FNameIndex = n;
}

IBitmapEditorLayer* TBitmapEditorLayers::Add()
{
    // The pixel check runs before the editor update opens, so nothing has begun if it throws.
    const QPoint imageSize = FBitmapEditor->GetImageSize();
    CheckPicturePixels(imageSize.x(), imageSize.y(), GetCount() + 1);
    TEditorUpdate editorUpdate(FBitmapEditor, QStringLiteral("Add layer"));
    TUpdateGuard<TBitmapEditorLayers> update(this);
    auto* layer = new TBitmapEditorLayer(this);
    AddLayer(layer);
    {
        TUpdateGuard<TBitmapEditorLayer> layerUpdate(layer);
        const QPoint size = FBitmapEditor->GetImageSize();
        // A new size starts all 0; the first layer has already taken the base image's pixels.
        layer->FBitmap.SetSize(size.x(), size.y());
        NameNewLayer(layer);
    }
    Change();
    return layer;
}

void TBitmapEditorLayers::Delete(int Index)
{
    ATELIER_ASSERT(Index >= 0 && Index < GetCount());
    // The whole deletion is one editor change named "Delete layers", and the layer's destructor
    // sends lnRemoved.
    TEditorUpdate editorUpdate(FBitmapEditor, QStringLiteral("Delete layers"));
    TUpdateGuard<TBitmapEditorLayers> update(this);
    DestroyLayer(Index);
    Change();
}

// NewIndex counts in the list after the removal: moving 0 to 2 in [A,B,C] gives [B,C,A]. The
// layer's subscribers hear lnMoved first, then the stack's subscribers.
void TBitmapEditorLayers::Move(int OldIndex, int NewIndex)
{
    ATELIER_ASSERT(OldIndex >= 0 && OldIndex < GetCount() && NewIndex >= 0 && NewIndex < GetCount());
    TEditorUpdate editorUpdate(FBitmapEditor, QStringLiteral("Move layers"));
    TUpdateGuard<TBitmapEditorLayers> update(this);
    auto layer = std::move(FLayers[size_t(OldIndex)]);
    FLayers.erase(FLayers.begin() + OldIndex);
    TBitmapEditorLayer* moved = layer.get();
    FLayers.insert(FLayers.begin() + NewIndex, std::move(layer));
    NotifyLastToFirst(moved->FSubscriptions,
                      [moved](IBitmapEditorLayerNotification* Subscriber) { Subscriber->LayerNotification(moved, lnMoved); });
    Notify(moved, lnMoved);
    Change();
}

// An empty stack returns at once, without an update or a notification; no editor change is
// recorded.
void TBitmapEditorLayers::Clear()
{
    if (FLayers.empty()) return;
    TUpdateGuard<TBitmapEditorLayers> update(this);
    while (!FLayers.empty()) DestroyLayer(int(FLayers.size()) - 1);
    Change();
}

// A snapshot in stack order from the bottom up. GetEnabled also includes internal layers.
std::unique_ptr<IBitmapEditorLayerList> TBitmapEditorLayers::GetSelected()
{
    auto list = std::make_unique<TBitmapEditorLayerList>();
    for (const auto& layer : FLayers)
        if (layer->FSelected) list->Add(layer.get());
    return list;
}

std::unique_ptr<IBitmapEditorLayerList> TBitmapEditorLayers::GetEnabled()
{
    auto list = std::make_unique<TBitmapEditorLayerList>();
    for (const auto& layer : FLayers)
        if (layer->FEnabled) list->Add(layer.get());
    return list;
}

void TBitmapEditorLayers::Subscribe(IBitmapEditorLayersNotification* Subscriber)
{
    FSubscriptions.Add(Subscriber);
    Subscriber->LayersNotification(this, nullptr, lnSubscribed);
}

void TBitmapEditorLayers::Unsubscribe(IBitmapEditorLayersNotification* Subscriber)
{
    if (FSubscriptions.Remove(Subscriber)) Subscriber->LayersNotification(this, nullptr, lnUnsubscribed);
}

// Exclusive sets every layer's flag to whether it is Layer, so a null Layer deselects all layers.
// A non-exclusive call with null changes no layer but still marks the stack changed.
void TBitmapEditorLayers::Select(IBitmapEditorLayer* Layer, bool Exclusive)
{
    TUpdateGuard<TBitmapEditorLayers> update(this);
    if (Exclusive) {
        for (const auto& layer : FLayers) layer->SetSelected(layer.get() == Layer);
    } else if (Layer) {
        Layer->SetSelected(true);
    }
    Change();
}

TBitmapEditorLayer* TBitmapEditorLayers::PrevVisibleLayer(const TBitmapEditorLayer* Layer) const
{
    for (int i = IndexOf(Layer) - 1; i >= 1; --i) {
        TBitmapEditorLayer* layer = FLayers[size_t(i)].get();
        if (layer->FEnabled && !layer->FInternal) return layer;
    }
    return nullptr;
}

// The smallest number not used by a linked layer. With n layers at most n numbers are in use, so
// n+1 slots always leave one free. Example: 0 and 2 in use gives 1.
int TBitmapEditorLayers::NextLinkGroupID() const
{
    std::vector<bool> used(FLayers.size() + 1, false);
    for (const auto& layer : FLayers)
        if (layer->GetLinked() && layer->FLinkGroupID >= 0 && size_t(layer->FLinkGroupID) < used.size())
            used[size_t(layer->FLinkGroupID)] = true;
    return int(std::find(used.begin(), used.end(), false) - used.begin());
}

void TBitmapEditorLayers::SaveState(TStream& State) { SaveStateTo(State, nullptr); }

void TBitmapEditorLayers::SaveStateTo(TStream& State, TLayerPixelStore* Store)
{
    // Version, count, then each layer's record in stack order.
    State.WriteWord(LayerStateVersion);
    State.WriteDWord(uint32_t(FLayers.size()));
    for (const auto& layer : FLayers) layer->SaveRecord(State, Store);
}

void TBitmapEditorLayers::LoadState(TStream& State) { LoadStateFrom(State, nullptr); }

void TBitmapEditorLayers::LoadStateFrom(TStream& State, TLayerPixelStore* Store)
{
    TStreamReader reader(State);
    // The history's own state, checked whole first. Its pixels come from the history's own file, which
    // the check found whole: the layers let their pixels go before the state's are read, so an undo
    // holds one picture's layers, not the old and the new together. A state the check refuses changes
    // nothing, not even an update.
    std::optional<TUpdateGuard<IBitmapEditor>> editorUpdate;
    std::optional<TUpdateGuard<TBitmapEditorLayers>> update;
    // Runs only with a Store. It opens the editor and stack updates, lands a floating selection
    // and frees every layer. The optionals keep both updates open until this function returns,
    // around LoadRecords too.
    const auto release = [&] {
        if (!Store) return;
        editorUpdate.emplace(FBitmapEditor);
        update.emplace(this);
        if (FBitmapEditor->GetFloatingSelection()) FBitmapEditor->UnfloatSelection(false);
        while (!FLayers.empty()) DestroyLayer(int(FLayers.size()) - 1);
    };
    // The stack's own undo state: it holds whatever the stack held, however large.
    std::vector<TBitmapEditorLayerRecord> records =
        ReadLayerState(reader.Reader(), std::numeric_limits<int64_t>::max(), Store, release);
    reader.Finish();
    LoadRecords(std::move(records));
}

void TBitmapEditorLayers::LoadRecords(std::vector<TBitmapEditorLayerRecord>&& Records)
{
    // Both updates wrap the whole rebuild, so subscribers hear one change instead of one per
    // layer.
    TUpdateGuard<IBitmapEditor> editorUpdate(FBitmapEditor);
    TUpdateGuard<TBitmapEditorLayers> update(this);
    // Floating pixels would go back into a layer that is about to go.
    if (FBitmapEditor->GetFloatingSelection()) FBitmapEditor->UnfloatSelection(false);
    while (!FLayers.empty()) DestroyLayer(int(FLayers.size()) - 1);
    // Appended as Add appends, without the default name the record replaces at once (finding one
    // walks every layer, which would make loading quadratic).
    for (TBitmapEditorLayerRecord& record : Records) {
        auto* layer = new TBitmapEditorLayer(this);
        AddLayer(layer);
        layer->AssignRecord(std::move(record));
    }

    // Layers that shared a stored number share a ring again, under a fresh number.
    // Rings are made in the order of their lowest layer, which decides their numbers.
    std::map<int, size_t> groupOf;
    std::vector<std::vector<TBitmapEditorLayer*>> groups;
    for (const auto& layer : FLayers) {
        if (layer->FLinkGroupID == -1) continue;
        // emplace returns the existing entry for a number already seen, so found points to the
        // right group either way.
        const auto [found, added] = groupOf.emplace(layer->FLinkGroupID, groups.size());
        if (added) groups.emplace_back();
        groups[found->second].push_back(layer.get());
    }
    for (auto& members : groups) {
        for (TBitmapEditorLayer* member : members) member->FLinkGroupID = -1;
        // The first member, once linked, hands its number on to the others.
        for (size_t j = 1; j < members.size(); ++j) members.front()->LinkTo(members[j]);
    }
    Change();
}
