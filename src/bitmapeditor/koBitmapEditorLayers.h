#pragma once

// The layer stack of the bitmap editor: pixel layers with name, opacity, blend mode, locks, selection,
// a pending move and link rings whose members move together; the owning stack with its own update
// batching and notifications; and light lists of layers for subsets.

#include "koBitmapEditorAPI.h"
#include "koBitmapEditorLayerFile.h"
#include "model/koGenerics.h"

#include <QRect>

#include <memory>
#include <vector>

class TLayerPixelStore;
class TBitmapEditorLayers;

class TBitmapEditorLayer : public IBitmapEditorImageLayer {
public:
    // A layer outside any stack (the editor's floating selection).
    explicit TBitmapEditorLayer(IBitmapEditor* ABitmapEditor);
    ~TBitmapEditorLayer() override;
    TBitmapEditorLayer(const TBitmapEditorLayer&) = delete;
    TBitmapEditorLayer& operator=(const TBitmapEditorLayer&) = delete;

    TBitmapEditorLayerLocks GetLock() override { return FLocks; }
    void SetLock(TBitmapEditorLayerLocks Value) override;
    uint8_t GetOpacity() override { return FOpacity; }
    void SetOpacity(uint8_t Value) override;
    bool GetEnabled() override { return FEnabled; }
    void SetEnabled(bool Value) override;
    bool GetSelected() override { return FSelected; }
    void SetSelected(bool Value) override;
    bool GetInternal() override { return FInternal; }
    void SetInternal(bool Value) override;
    QString GetName() override { return FName; }
    void SetName(const QString& Value) override;
    TFloatPoint GetPosition() override { return FPosition; }
    void SetPosition(const TFloatPoint& Value) override;
    int GetIndex() override;
    void SetIndex(int Value) override;
    bool GetLinked() override { return FLinkNext != this; }
    std::unique_ptr<IBitmapEditorLayerList> GetLinks() override;
    QString GetBlendMode() override;
    void SetBlendMode(const QString& Value) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void DrawTo(TBitmap32& Buffer) override { DoDrawTo(Buffer, true); }
    void DrawToUnblended(TBitmap32& Buffer) override { DoDrawTo(Buffer, false); }
    // Blends the image rows from Top on that Rows holds (as wide as the image), as DrawTo blends them
    // into an image-sized buffer.
    void DrawRowsTo(TBitmap32& Rows, int Top);
    void Subscribe(IBitmapEditorLayerNotification* Subscriber) override;
    void Unsubscribe(IBitmapEditorLayerNotification* Subscriber) override;
    void Select(bool Exclusive) override;
    IBitmapEditorLayer* Duplicate() override;
    // Record version 4 with the compact pixel block.
    void SaveToStream(TStream& Stream) override;
    // The record with its pixels in Store, or as the compact block without one.
    void SaveRecord(TStream& Stream, TLayerPixelStore* Store);
    // Raises on a damaged record before the layer changes.
    void LoadFromStream(TStream& Stream) override;
    void ApplyPosition() override;
    void Link(IBitmapEditorLayer* Layer) override;
    TBitmap32& GetBitmap() override { return FBitmap; }
    // What the history last kept of the pixels, and the rows changed since.
    TLayerStripMemo& StripMemo() { return FStripMemo; }

    void Change();
    // During the notification of a change: the image pixels it touched, when only pixels of the layer
    // changed; false when anything about the layer may have.
    bool GetChangedArea(QRect& Area) const;
    // What changed since the last call (image pixels), for a view that repaints while the layer's
    // update is still open; false when it may be anything.
    bool TakeDamage(QRect& Area);
    // Takes a record's pixels and settings; the link group is stored but no ring is built.
    void AssignRecord(TBitmapEditorLayerRecord&& Record);
    // Joins Node's ring (null: leaves the own ring).
    void LinkTo(TBitmapEditorLayer* Node);
    // Draws the layer unscaled at its rounded position into the image-sized screen buffer, within Clip.
    void PaintTo(TBitmap32& Buffer, const QRect& Clip, bool UseBlend);
    // Opacity of the visible layer below, as the screen composes the backdrop; 255 without one.
    uint8_t GetBelowOpacity();

    TBitmapEditorLayers* Owner() const { return FOwner; }
    TBitmapEditorLayer* LinkNext() const { return FLinkNext; }
    TBitmapEditorLayer* LinkPrevious() const { return FLinkPrevious; }
    int NameIndex() const { return FNameIndex; }
    void SetNameIndex(int Value) { FNameIndex = Value; }
    int LinkGroupID() const { return FLinkGroupID; }
    void SetLinkGroupID(int Value) { FLinkGroupID = Value; }
    // Enabled and not internal: what the view shows.
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    IBitmapEditor* BitmapEditor() const { return FBitmapEditor; }
    // The rounded layer rectangle in image coordinates.
    QRect LayerRect() const;

protected:
    friend class TBitmapEditorLayers;
    // A stack layer; the stack appends it.
    TBitmapEditorLayer(TBitmapEditorLayers* AOwner);

    virtual void DoDrawTo(TBitmap32& Buffer, bool Blend);
    virtual void DoSetPosition(const TFloatPoint& Value) { FPosition = Value; }
    void Notify(uint8_t Kind);

private:
    // The bitmap reported a change of Area (its own pixels).
    void PixelsChange(const QRect& Area);

    IBitmapEditor* FBitmapEditor;
    TBitmapEditorLayers* FOwner = nullptr;
    // Pixels of a layer of at least this many are freed on a worker when the layer goes.
    static constexpr int64_t FreedAsideFrom = int64_t(1) << 22;
    TBitmap32 FBitmap;
    uint8_t FOpacity = 255;
    QString FName;
    bool FInternal = false;
    bool FEnabled = false;
    bool FSelected = false;
    bool FVisible = false;
    TBitmapEditorLayerLocks FLocks;
    TWeakInterfaceList<IBitmapEditorLayerNotification> FSubscriptions;
    int FUpdateCount = 0;
    bool FChanged = false;
    // What the pending change touched: FChangedArea in image pixels, unless FChangedAll.
    bool FChangedAll = false;
    QRect FChangedArea;
    bool FDamageAll = false;
    QRect FDamage;
    TLayerStripMemo FStripMemo;
    int FNameIndex = 0;
    TFloatPoint FPosition;
    TBitmapEditorLayer* FLinkNext;
    TBitmapEditorLayer* FLinkPrevious;
    int FLinkGroupID = -1;
    bool FMoving = false;
    std::shared_ptr<IBitmapEditorBlender> FBlender;
    TPixelCombineEvent FBlendFunc;
};

// The editor's floating selection: pixels lifted off a layer, kept outside the stack, with the bitmap
// they came from and go back to.
class TFloatingSelectionLayer : public TBitmapEditorLayer {
public:
    using TBitmapEditorLayer::TBitmapEditorLayer;
    TFloatSelectionAction FloatingSelectionAction() const { return FFloatingSelectionAction; }
    void SetFloatingSelectionAction(TFloatSelectionAction Value) { FFloatingSelectionAction = Value; }
    TBitmap32* Source() const { return FSource; }
    void SetSource(TBitmap32* Value) { FSource = Value; }

private:
    TFloatSelectionAction FFloatingSelectionAction = faNone;
    TBitmap32* FSource = nullptr;
};

// A snapshot list of layers; it owns none of them.
class TBitmapEditorLayerList : public IBitmapEditorLayerList {
public:
    IBitmapEditorLayer* First() override { return FLayers.empty() ? nullptr : FLayers.front(); }
    IBitmapEditorLayer* Last() override { return FLayers.empty() ? nullptr : FLayers.back(); }
    std::unique_ptr<IBitmapEditorLayerEnumerator> GetEnumerator() override;
    int GetCount() override { return int(FLayers.size()); }
    bool Contains(IBitmapEditorLayer* Layer) override;
    void Add(IBitmapEditorLayer* Layer) { FLayers.push_back(Layer); }

private:
    std::vector<IBitmapEditorLayer*> FLayers;
};

class TBitmapEditorLayers : public IBitmapEditorLayers {
public:
    explicit TBitmapEditorLayers(IBitmapEditor* ABitmapEditor);
    ~TBitmapEditorLayers() override;
    TBitmapEditorLayers(const TBitmapEditorLayers&) = delete;
    TBitmapEditorLayers& operator=(const TBitmapEditorLayers&) = delete;

    IBitmapEditorLayer* First() override;
    IBitmapEditorLayer* Last() override;
    std::unique_ptr<IBitmapEditorLayerEnumerator> GetEnumerator() override;
    int GetCount() override { return int(FLayers.size()); }
    bool Contains(IBitmapEditorLayer* Layer) override;

    IBitmapEditorLayer* Add() override;
    void Delete(int Index) override;
    void Move(int OldIndex, int NewIndex) override;
    void Clear() override;
    IBitmapEditorLayer* GetLayer(int Index) override;
    std::unique_ptr<IBitmapEditorLayerList> GetSelected() override;
    std::unique_ptr<IBitmapEditorLayerList> GetEnabled() override;
    void Subscribe(IBitmapEditorLayersNotification* Subscriber) override;
    void Unsubscribe(IBitmapEditorLayersNotification* Subscriber) override;
    void Select(IBitmapEditorLayer* Layer, bool Exclusive) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void SaveState(TStream& State) override;
    void LoadState(TStream& State) override;
    // The state with the records' pixels in Store (the undo history's), or in the records without one.
    void SaveStateTo(TStream& State, TLayerPixelStore* Store);
    void LoadStateFrom(TStream& State, TLayerPixelStore* Store);
    // Replaces every layer by one made from each record, bottom first, and links the layers that share
    // a stored group number into fresh rings.
    void LoadRecords(std::vector<TBitmapEditorLayerRecord>&& Records);

    TBitmapEditorLayer* LayerAt(int Index) const { return FLayers.at(size_t(Index)).get(); }
    int IndexOf(const IBitmapEditorLayer* Layer) const;
    // The first layer below Layer, down to index 1, that is enabled and not internal.
    TBitmapEditorLayer* PrevVisibleLayer(const TBitmapEditorLayer* Layer) const;
    // The smallest group number from 0 up that no linked layer carries.
    int NextLinkGroupID() const;
    void Change();
    IBitmapEditor* BitmapEditor() const { return FBitmapEditor; }

private:
    friend class TBitmapEditorLayer;
    void AddLayer(TBitmapEditorLayer* Layer);
    void RemoveLayer(TBitmapEditorLayer* Layer);
    // Gives a new layer the default name "Layer n" after the highest number still in use.
    void NameNewLayer(TBitmapEditorLayer* Layer);
    void DestroyLayer(int Index);
    void Notify(IBitmapEditorLayer* Layer, uint8_t Kind);

    IBitmapEditor* FBitmapEditor;
    std::vector<std::unique_ptr<TBitmapEditorLayer>> FLayers;
    TWeakInterfaceList<IBitmapEditorLayersNotification> FSubscriptions;
    int FUpdateCount = 0;
    bool FChanged = false;
};

// Tells every subscriber from the last registered to the first; subscribers may leave meanwhile.
template <typename T, typename F>
void NotifyLastToFirst(TWeakInterfaceList<T>& List, F&& Tell)
{
    for (int i = List.Count() - 1; i >= 0; --i) {
        if (i >= List.Count()) continue;
        Tell(List.Items(i));
    }
}
