#pragma once

// The faces of the bitmap editor that tools, actions, panels and the frame see: blend modes and their
// service, the selection mask, the editor, its layers and their notifications.

#include "platform/Bitmap32.h"
#include "platform/PixelCombine.h"

#include <QString>

#include "platform/Graphics.h"

#include <array>
#include <memory>

// --- Blend modes ---

// A layer's blend mode. Modes are immutable and shared by every layer that uses them.
class IBitmapEditorBlender
{
public:
    virtual ~IBitmapEditorBlender() = default;
    // Stored in layer records; compared without regard to case.
    virtual QString GetID() const = 0;
    virtual QString GetName() const = 0;
    // B := F blended onto B; M's low byte scales F's alpha, its second byte B's alpha.
    virtual void Blend(TColor32 F, TColor32& B, TColor32 M) const = 0;
    // Empty for the normal mode: the caller then merges with plain source-over.
    virtual void GetBlendFunc(TPixelCombineEvent& Func) const = 0;
};

class IBitmapEditorBlenderItem
{
public:
    virtual ~IBitmapEditorBlenderItem() = default;
    virtual std::shared_ptr<IBitmapEditorBlender> GetBlender() const = 0;
    virtual QString GetGroup() const = 0;
};

class IBitmapEditorBlendEnumerator
{
public:
    virtual ~IBitmapEditorBlendEnumerator() = default;
    virtual std::shared_ptr<IBitmapEditorBlenderItem> GetCurrent() const = 0;
    virtual bool MoveNext() = 0;
};

class IBitmapEditorBlendService
{
public:
    virtual ~IBitmapEditorBlendService() = default;
    virtual void Register(const std::shared_ptr<IBitmapEditorBlender>& Blender, const QString& Group,
                          int32_t Order) = 0;
    // Null when no mode has the identifier.
    virtual std::shared_ptr<IBitmapEditorBlender> BlenderByID(const QString& ID) const = 0;
    virtual std::shared_ptr<IBitmapEditorBlendEnumerator> GetEnumerator() const = 0;
};

// Keeps the registered modes sorted by group (the empty group first) and by order within a group,
// newest first among equal orders, in one process-wide list that lives from koBitmapEditorAPI_Initialize
// to koBitmapEditorAPI_Finalize.
class TBitmapEditorBlendService : public IBitmapEditorBlendService
{
public:
    struct TBlenderItem
    {
        QString Group;
        int32_t Order = 0;
        std::shared_ptr<IBitmapEditorBlender> Blender;
    };
    class TBitmapEditorBlenderItem;
    class TEnumerator;

    void Register(const std::shared_ptr<IBitmapEditorBlender>& Blender, const QString& Group,
                  int32_t Order) override;
    std::shared_ptr<IBitmapEditorBlender> BlenderByID(const QString& ID) const override;
    std::shared_ptr<IBitmapEditorBlendEnumerator> GetEnumerator() const override;
};

// Created on first use.
std::shared_ptr<IBitmapEditorBlendService> BitmapEditorBlendService();

// Creates the registry list (once); Finalize drops the service and frees the list.
void koBitmapEditorAPI_Initialize();
void koBitmapEditorAPI_Finalize();

// --- Selection mask ---

#include "platform/ByteMap.h"
#include "platform/PolygonCoverage.h"
#include "platform/Sets.h"
#include "platform/ShiftState.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class IBitmapEditorMask;

enum TSelectionOperation { soReplace, soInclude, soExclude, soIntersect };
enum TMaskOperation { moReplace, moInclude, moExclude, moAdd, moSubtract };
enum TMaskHitTest { mhMiss, mhHit, mhHidden };

// Outline flags of one mask cell; stored one byte per cell, element e as bit 1 << e.
enum TSelectionBorderElement : uint8_t { sbInside, sbLeft, sbRight, sbTop, sbBottom };
class TSelectionBorder {
public:
    constexpr TSelectionBorder() = default;
    constexpr TSelectionBorder(std::initializer_list<TSelectionBorderElement> values)
    {
        for (auto v : values) FBits |= uint8_t(1u << v);
    }
    static constexpr TSelectionBorder FromBits(uint8_t bits)
    {
        TSelectionBorder b;
        b.FBits = bits;
        return b;
    }
    constexpr bool Contains(TSelectionBorderElement value) const { return (FBits >> value) & 1u; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr uint8_t Bits() const { return FBits; }
    constexpr bool operator==(const TSelectionBorder&) const = default;

private:
    uint8_t FBits = 0;
};
static_assert(sizeof(TSelectionBorder) == 1);

// The outline: one element per mask byte, row-major. Copies share the cells (the mask hands out its
// cached outline and makes a new one after a change, so a copy a caller keeps never changes).
class TBorderArray {
public:
    TBorderArray() = default;
    explicit TBorderArray(std::shared_ptr<const std::vector<TSelectionBorder>> cells) : FCells(std::move(cells)) {}
    int Length() const { return FCells ? int(FCells->size()) : 0; }
    TSelectionBorder operator[](int index) const { return (*FCells)[size_t(index)]; }
    const TSelectionBorder* Data() const { return FCells ? FCells->data() : nullptr; }
    bool SameCells(const TBorderArray& other) const { return FCells == other.FCells; }

private:
    std::shared_ptr<const std::vector<TSelectionBorder>> FCells;
};

// Shift = include, Alt = exclude, both = intersect; Ctrl and the buttons do not count.
TSelectionOperation ShiftStateToSelectionOperation(TShiftState Shift);

// Called once per scanned cell: Pos in mask coordinates, Mask its byte, Pixel the bitmap's pixel at
// that place (a scratch cell without a bitmap); Param is the caller's value and a change is seen by
// the next call; setting Continue to false ends the scan. Bound to an object like a method pointer.
struct TMaskCallback {
    using TFunc = void (*)(void* Self, const QPoint& Pos, uint8_t Mask, TColor32& Pixel, uint8_t Tolerance,
                           void*& Param, bool& Continue);
    TFunc Func = nullptr;
    void* Self = nullptr;

    void operator()(const QPoint& Pos, uint8_t Mask, TColor32& Pixel, uint8_t Tolerance, void*& Param,
                    bool& Continue) const
    {
        Func(Self, Pos, Mask, Pixel, Tolerance, Param, Continue);
    }
    // Binds a callable object that outlives the scan.
    template <typename F>
    static TMaskCallback Bind(F& callable)
    {
        return {[](void* self, const QPoint& pos, uint8_t mask, TColor32& pixel, uint8_t tolerance, void*& param,
                   bool& cont) { (*static_cast<F*>(self))(pos, mask, pixel, tolerance, param, cont); },
                &callable};
    }
};

// Scans any byte mask. Rectangles are clipped to the mask as follows: a negative Left or Top becomes
// 0, a negative or too large right or bottom edge (x() + width(), y() + height()) reaches to the
// mask's edge. Each returns the final Continue.
class TByteMask {
public:
    static bool ScanMask(const uint8_t* Mask, int Width, int Height, TMaskCallback Callback, const QRect& SourceRect,
                         uint8_t Tolerance, void* Param);
    // The mask has the bitmap's width and height.
    static bool ScanMask(const uint8_t* Mask, TBitmap32& Bitmap, TMaskCallback Callback, const QRect& SourceRect,
                         uint8_t Tolerance, void* Param);
    static bool ScanMask(const uint8_t* Mask, TBitmap32& Bitmap, TMaskCallback Callback, uint8_t Tolerance,
                         void* Param);
    // The common routine: Bitmap may be null; when given it must be Width x Height ("Mask and Bitmap
    // dimension mismatch").
    static bool ScanMask(const uint8_t* Mask, int Width, int Height, TBitmap32* Bitmap, TMaskCallback Callback,
                         const QRect& SourceRect, uint8_t Tolerance, void* Param);
};

// Mask notification kinds.
enum : uint8_t {
    mnSubscribed = 0,
    mnUnsubscribed = 1,
    mnBeginUpdate = 2,
    mnChanged = 3,
    mnEndUpdate = 4,
};

class IBitmapEditorMaskNotification {
public:
    virtual ~IBitmapEditorMaskNotification() = default;
    // Mask is null for the subscribed and unsubscribed kinds (except when the mask is destroyed).
    virtual void MaskNotification(IBitmapEditorMask* Mask, uint8_t Kind) = 0;
};

// The selection: one byte per image pixel, 0 not selected, 255 fully selected. Owned by the editor;
// holders must not outlive it. Rectangles: right and bottom edges are x() + width() and y() + height().
class IBitmapEditorMask {
public:
    virtual ~IBitmapEditorMask() = default;
    virtual void Subscribe(IBitmapEditorMaskNotification* Subscriber) = 0;
    virtual void Unsubscribe(IBitmapEditorMaskNotification* Subscriber) = 0;
    // The new cell (x, y) takes the old cell (x + OffsetX, y + OffsetY).
    virtual void Resize(int AWidth, int AHeight, int OffsetX, int OffsetY) = 0;
    virtual void Crop(int ALeft, int ATop, int AWidth, int AHeight) = 0;
    virtual void ApplySelection(const TArrayOfFixedPoint& Selection, TSelectionOperation Operation) = 0;
    // Source holds GetCount() bytes.
    virtual void ApplyMask(const uint8_t* Source, TSelectionOperation Operation) = 0;
    virtual void Clone(IBitmapEditorMask& Source) = 0;
    virtual void Clear(uint8_t Value) = 0;
    // 255 stands for the mask's Tolerance. An empty selection gives an empty rectangle.
    virtual QRect GetBounds(uint8_t ATolerance) = 0;
    virtual bool MaskEmpty(uint8_t ATolerance) = 0;
    virtual void BeginUpdate() = 0;
    virtual void Changed() = 0;
    virtual void EndUpdate() = 0;
    virtual void LockUpdate() = 0;
    virtual void UnlockUpdate() = 0;
    virtual void MaskToAlpha(TBitmap32& Bitmap) = 0;
    virtual void AlphaToMask(const TBitmap32& Bitmap, TMaskOperation Operation) = 0;
    virtual void MoveMask(int DeltaX, int DeltaY) = 0;
    // Source (and Target of MaskedClear) must have the mask's size.
    virtual void MaskedCopy(const TBitmap32& Source, TBitmap32& Target) = 0;
    virtual void MaskedMove(TBitmap32& Source, TBitmap32& Target) = 0;
    virtual void MaskedClear(TBitmap32& Target, TColor32 Color) = 0;
    virtual void Blur(float Radius) = 0;
    virtual void Dilate(int Radius) = 0;
    virtual void Erode(int Radius) = 0;
    virtual TMaskHitTest HitTest(int X, int Y) = 0;
    // A new, independent mask owned by the caller.
    virtual std::unique_ptr<IBitmapEditorMask> CreateMask(int Width, int Height) = 0;
    virtual TByteMap& GetMask() = 0;
    virtual void SetMask(const TByteMap& Map) = 0;
    virtual bool GetHasMask() = 0;
    virtual int GetHeight() const = 0;
    virtual int GetWidth() const = 0;
    virtual TBorderArray GetBorderMask() = 0;
    virtual uint8_t* GetBits() = 0;
    virtual int GetCount() const = 0;
};

class IBitmapEditorMaskInternal : public IBitmapEditorMask {
public:
    virtual void SetSize(int AWidth, int AHeight) = 0;
};

// --- Layers ---

#include "platform/Sets.h"

#include <QPoint>

class IBitmapEditor;
class IBitmapEditorLayer;
class IBitmapEditorLayers;

struct TFloatPoint {
    float X = 0;
    float Y = 0;
    bool operator==(const TFloatPoint&) const = default;
};

// Stored as bits 0..2 in layer records.
enum TBitmapEditorLayerLock { llOpacity, llImage, llMove };
using TBitmapEditorLayerLocks = TSet<TBitmapEditorLayerLock>;

// Layer and stack notification kinds.
enum : uint8_t {
    lnSubscribed = 0,
    lnUnsubscribed = 1,
    lnBeginUpdate = 2,
    lnEndUpdate = 3,
    lnChanged = 4,
    lnAdded = 5,
    lnRemoved = 6,
    lnMoved = 7,
};

class IBitmapEditorLayerNotification {
public:
    virtual ~IBitmapEditorLayerNotification() = default;
    virtual void LayerNotification(IBitmapEditorLayer* Layer, uint8_t Kind) = 0;
};

class IBitmapEditorLayersNotification {
public:
    virtual ~IBitmapEditorLayersNotification() = default;
    // Layer is null for kinds about the whole stack.
    virtual void LayersNotification(IBitmapEditorLayers* Layers, IBitmapEditorLayer* Layer, uint8_t Kind) = 0;
};

class IBitmapEditorLayerEnumerator {
public:
    virtual ~IBitmapEditorLayerEnumerator() = default;
    virtual IBitmapEditorLayer* GetCurrent() = 0;
    virtual bool MoveNext() = 0;
};

// A list of layers that owns none of them.
class IBitmapEditorLayerList {
public:
    virtual ~IBitmapEditorLayerList() = default;
    virtual IBitmapEditorLayer* First() = 0;
    virtual IBitmapEditorLayer* Last() = 0;
    virtual std::unique_ptr<IBitmapEditorLayerEnumerator> GetEnumerator() = 0;
    virtual int GetCount() = 0;
    virtual bool Contains(IBitmapEditorLayer* Layer) = 0;
};

// Layers are owned by their stack (or by the editor); these pointers never own.
class IBitmapEditorLayer {
public:
    virtual ~IBitmapEditorLayer() = default;
    virtual TBitmapEditorLayerLocks GetLock() = 0;
    virtual void SetLock(TBitmapEditorLayerLocks Value) = 0;
    virtual uint8_t GetOpacity() = 0;
    virtual void SetOpacity(uint8_t Value) = 0;
    virtual bool GetEnabled() = 0;
    virtual void SetEnabled(bool Value) = 0;
    virtual bool GetSelected() = 0;
    virtual void SetSelected(bool Value) = 0;
    virtual bool GetInternal() = 0;
    virtual void SetInternal(bool Value) = 0;
    virtual QString GetName() = 0;
    virtual void SetName(const QString& Value) = 0;
    virtual TFloatPoint GetPosition() = 0;
    virtual void SetPosition(const TFloatPoint& Value) = 0;
    virtual int GetIndex() = 0;
    virtual void SetIndex(int Value) = 0;
    virtual bool GetLinked() = 0;
    virtual std::unique_ptr<IBitmapEditorLayerList> GetLinks() = 0;
    virtual QString GetBlendMode() = 0;
    virtual void SetBlendMode(const QString& Value) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void DrawTo(TBitmap32& Buffer) = 0;
    virtual void DrawToUnblended(TBitmap32& Buffer) = 0;
    virtual void Subscribe(IBitmapEditorLayerNotification* Subscriber) = 0;
    virtual void Unsubscribe(IBitmapEditorLayerNotification* Subscriber) = 0;
    virtual void Select(bool Exclusive) = 0;
    virtual IBitmapEditorLayer* Duplicate() = 0;
    // One layer record at the stream's position; reading leaves the stream after the record.
    virtual void SaveToStream(TStream& Stream) = 0;
    virtual void LoadFromStream(TStream& Stream) = 0;
    virtual void ApplyPosition() = 0;
    virtual void Link(IBitmapEditorLayer* Layer) = 0;
    virtual TBitmap32& GetBitmap() = 0;
};

// Marks layers that hold pixels.
class IBitmapEditorImageLayer : public IBitmapEditorLayer {
};

class IBitmapEditorLayers : public IBitmapEditorLayerList {
public:
    virtual IBitmapEditorLayer* Add() = 0;
    virtual void Delete(int Index) = 0;
    virtual void Move(int OldIndex, int NewIndex) = 0;
    virtual void Clear() = 0;
    virtual IBitmapEditorLayer* GetLayer(int Index) = 0;
    virtual std::unique_ptr<IBitmapEditorLayerList> GetSelected() = 0;
    virtual std::unique_ptr<IBitmapEditorLayerList> GetEnabled() = 0;
    virtual void Subscribe(IBitmapEditorLayersNotification* Subscriber) = 0;
    virtual void Unsubscribe(IBitmapEditorLayersNotification* Subscriber) = 0;
    virtual void Select(IBitmapEditorLayer* Layer, bool Exclusive) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Every layer with its pixels and settings; loading replaces the whole stack and rebuilds the link
    // rings, or, when the state is damaged, raises and leaves the stack as it was.
    virtual void SaveState(TStream& State) = 0;
    virtual void LoadState(TStream& State) = 0;
};

// --- Editor ---

// A counted object of any kind that a tool keeps in the editor between uses; holders cast it back.
class IInterface {
public:
    virtual ~IInterface() = default;
};

enum TResizeAlignment {
    raTopLeft, raTop, raTopRight, raRight, raBottomRight, raBottom, raBottomLeft, raLeft, raCenter
};

enum TBackgroundColor { bcCustom, bcNone, bcLight, bcMedium, bcDark };

// How a floating selection was made.
enum TFloatSelectionAction { faNone, faCutMove, faCopyMove, faMoveMask, faMoveLayer };

// Pixels (or only the mask) lifted off the image while the user moves them.
class IBitmapEditorFloatingSelection {
public:
    virtual ~IBitmapEditorFloatingSelection() = default;
    // The distance moved since floating; (0, 0) when nothing floats.
    virtual QPoint GetOffset() = 0;
    virtual void SetOffset(const QPoint& Value) = 0;
    // The rounded top-left corner of the floating pixels.
    virtual QPoint GetPosition() = 0;
    // Null when nothing floats.
    virtual TBitmap32* GetBitmap() = 0;
};

using TCheckerColors = std::array<TColor32, 2>;

// Editor notification kinds.
enum : uint8_t {
    enSubscribed = 0,
    enUnsubscribed = 1,
    enBeginUpdate = 2,
    enCommitted = 3,   // Bitmap already holds the new flattened image
    enUncommitted = 4, // Bitmap was not rewritten
    enUnchanged = 5,
};

class IBitmapEditorTool;

class IBitmapEditorNotification {
public:
    virtual ~IBitmapEditorNotification() = default;
    virtual void BitmapEditorNotification(IBitmapEditor* BitmapEditor, uint8_t Kind) = 0;
};

// The editor as tools, actions and panels see it. It is owned by its parent widget: holders must not
// outlive it.
class IBitmapEditor {
public:
    virtual ~IBitmapEditor() = default;
    virtual TColor32 GetColorPrimary() = 0;
    virtual void SetColorPrimary(TColor32 Value) = 0;
    virtual TColor32 GetColorSecondary() = 0;
    virtual void SetColorSecondary(TColor32 Value) = 0;
    virtual TColor32 GetColorTransparent() = 0;
    virtual TPixelFormat GetPixelFormat() = 0;
    virtual void SetHotSpot(const QPoint& Value) = 0;
    virtual QPoint GetHotSpot() = 0;
    virtual QString GetChangeAction() = 0;
    virtual IBitmapEditorMask* GetMask() = 0;
    virtual TSelectionOperation GetSelectMode() = 0;
    virtual void SetSelectMode(TSelectionOperation Value) = 0;
    virtual IBitmapEditorLayers* GetLayers() = 0;
    virtual QPoint GetImageSize() = 0;
    virtual void SetImageSize(const QPoint& Value) = 0;
    // The current layer's bitmap, or the base image when there is no current layer.
    virtual TBitmap32& GetBuffer() = 0;
    virtual TBitmap32& GetImageBitmap() = 0;
    virtual void BeginUpdate() = 0;
    virtual void Changed(const QString& Action) = 0;
    virtual void EndUpdate(bool Commit = true) = 0;
    virtual void BeginBusy(const QString& Msg) = 0;
    virtual void Progress(const QString& Msg, int AProgress, int AMaxProgress) = 0;
    virtual void EndBusy() = 0;
    virtual void Subscribe(IBitmapEditorNotification* Subscriber) = 0;
    virtual void Unsubscribe(IBitmapEditorNotification* Subscriber) = 0;
    virtual std::shared_ptr<IInterface> SetToolState(const QString& ID, std::shared_ptr<IInterface> State) = 0;
    virtual std::shared_ptr<IInterface> GetToolState(const QString& ID) = 0;
    virtual void SaveToBitmap32(TBitmap32& Bitmap, bool Opaque) = 0;
    virtual void ResizeImage(int NewWidth, int NewHeight, int OffsetX, int OffsetY,
                             TResizeAlignment Alignment) = 0;
    // The view's scale, negated while the view fits the image; 0 or below selects fit mode.
    virtual float GetMagnification() = 0;
    virtual void SetMagnification(float Value) = 0;
    // The screen cursor index (a TCursor) of a named cursor resource; the cross when there is none.
    virtual int RegisterCursor(const QString& Name) = 0;
    virtual void SetToolCursor(int NewCursor) = 0;
    // The brush outline drawn at the mouse: Polygon in image pixels around (HotspotX, HotspotY), filled
    // in Color unless it is transparent, outlined in OutlinePattern (one colour: solid, more: stippled).
    virtual void SetToolVectorCursor(const TArrayOfFixedPoint& Polygon, int HotspotX, int HotspotY, TColor32 Color,
                                     const std::vector<TColor32>& OutlinePattern) = 0;
    // Zooms keeping the image point Pivot where it is on screen.
    virtual void Zoom(float Magnification, const QPoint& Pivot) = 0;
    // The one-level tool stack: the pushed tool is current until its first real operation ends.
    virtual std::shared_ptr<IBitmapEditorTool> PushTool(std::shared_ptr<IBitmapEditorTool> NewTool) = 0;
    virtual std::shared_ptr<IBitmapEditorTool> PopTool() = 0;
    // Puts the operation buffer back as it was when the operation began (rubber-band drawing).
    virtual void RestoreBackup() = 0;
    // Press, drag and release of the current tool: one editor update from the press to the end.
    virtual void BeginOperation(TBitmap32& Buffer, TShiftState Shift, const QPoint& Pos) = 0;
    virtual void ContinueOperation(TShiftState Shift, const QPoint& Pos) = 0;
    virtual void EndOperation(bool Complete) = 0;
    // The selection polygon a selection tool is drawing.
    virtual const TArrayOfFixedPoint& GetSelection() = 0;
    virtual void SetSelection(const TArrayOfFixedPoint& Value) = 0;
    virtual bool GetSelectionCopy(TArrayOfFixedPoint& Selection) = 0;
    virtual void BeginSelection() = 0;
    virtual void EndSelection(TSelectionOperation Operation) = 0;
    virtual void ApplySelection(TSelectionOperation Operation) = 0;
    virtual IBitmapEditorFloatingSelection* FloatSelection(TFloatSelectionAction Action) = 0;
    virtual void UnfloatSelection(bool Apply) = 0;
    // Null when nothing floats.
    virtual IBitmapEditorFloatingSelection* GetFloatingSelection() = 0;
    virtual void LockFloat() = 0;
    virtual void UnlockFloat() = 0;
    // Pastes Bitmap as a floating selection moved by (X, Y).
    virtual void FloatBitmap(int X, int Y, const TBitmap32& Bitmap, bool ClearMask) = 0;
    // The editor's undo participants; the undo and redo actions save and restore their snapshots.
    virtual std::shared_ptr<class IUndoProviders> UndoProviders() = 0;
    // The layer file: the flattened picture as a BMP file, then the layers. Loading is all or nothing.
    virtual void SaveToStream(TStream& Stream) = 0;
    virtual void LoadFromStream(TStream& Stream) = 0;
};

// The view actions' face of the editor.
class IBitmapEditorInternal {
public:
    virtual ~IBitmapEditorInternal() = default;
    virtual void SetBackgroundColor(TBackgroundColor Value) = 0;
    virtual TBackgroundColor GetBackgroundColor() = 0;
    virtual void SetGrid(bool Value) = 0;
    virtual bool GetGrid() = 0;
    // Steps along the zoom-step table; 0 fits the image to the view.
    virtual void Zoom(int Steps) = 0;
};

// --- Extensions, tools, actions and colour pickers ---

#include "platform/ShortCuts.h"
#include "shell/koCursorService.h"
#include "shell/koGlyphService.h"

class ISettings;
class QWidget;

// A tool's answer to each step of a drag.
enum TToolActionResult : uint8_t {
    tarContinue = 0,
    tarCancel = 1, // the editor restores the layer from its backup and ends the operation
    tarDone = 2,   // the drawing is kept and the operation ends
};

// What tools and actions have in common. Extensions are counted (held by std::shared_ptr) and hold
// their editor by a plain pointer: the editor outlives them.
class IBitmapEditorExtension {
public:
    virtual ~IBitmapEditorExtension() = default;
    virtual bool GetAvailable() = 0;
    // Asked on every update of the host's actions.
    virtual bool GetEnabled() = 0;
    virtual QString GetCaption() = 0;
    // The host falls back to the caption when this is empty.
    virtual QString GetHint() = 0;
    virtual TShortCut GetShortCut() = 0;
    // A handle of BitmapEditorGlyphService(), -1 for none. Tools are asked for (gsMedium, gsNormal),
    // actions for (gsSmall, gsNormal).
    virtual TGlyphHandle GetGlyph(TGlyphSize Size, TGlyphState State) = 0;
    // Sent to every tool of an editor when the editor is destroyed.
    virtual void Shutdown() = 0;
    virtual void Reserved() = 0;
};

class IBitmapEditorExtensionFactory {
public:
    virtual ~IBitmapEditorExtensionFactory() = default;
    // A new extension bound to the editor on every call.
    virtual std::shared_ptr<IBitmapEditorExtension> CreateExtension(IBitmapEditor* BitmapEditor) = 0;
};

// Stays with its registration for as long as the registration lives, whatever is registered later.
using TBitmapEditorExtensionFactoryHandle = int;

// Read-only views of a registry; they read the live registry, so keep them no longer than a walk.
class IBitmapEditorExtensionEnumerator {
public:
    virtual ~IBitmapEditorExtensionEnumerator() = default;
    // The current entry's ID.
    virtual QString GetCurrent() = 0;
    virtual bool MoveNext() = 0;
};

class IBitmapEditorExtensions {
public:
    virtual ~IBitmapEditorExtensions() = default;
    // Searches the whole registry (without regard to case), also when the view is one category's.
    virtual bool Contains(const QString& ID) = 0;
    virtual std::shared_ptr<IBitmapEditorExtensionEnumerator> GetEnumerator() = 0;
};

class IBitmapEditorExtensionItems;

class IBitmapEditorExtensionItem {
public:
    virtual ~IBitmapEditorExtensionItem() = default;
    virtual QString GetID() = 0;
    // The entries attached to this one with SetParent, in the registry's entry order.
    virtual std::shared_ptr<IBitmapEditorExtensionItems> GetItems() = 0;
};

class IBitmapEditorExtensionItemEnumerator {
public:
    virtual ~IBitmapEditorExtensionItemEnumerator() = default;
    virtual std::shared_ptr<IBitmapEditorExtensionItem> GetCurrent() = 0;
    virtual bool MoveNext() = 0;
};

class IBitmapEditorExtensionItems {
public:
    virtual ~IBitmapEditorExtensionItems() = default;
    // Null when absent; compared without regard to case.
    virtual std::shared_ptr<IBitmapEditorExtensionItem> FindItem(const QString& ID) = 0;
    virtual std::shared_ptr<IBitmapEditorExtensionItemEnumerator> GetEnumerator() = 0;
};

class IBitmapEditorExtensionCategory {
public:
    virtual ~IBitmapEditorExtensionCategory() = default;
    virtual QString GetCategoryID() = 0;
    // The IDs of the category, in registry order.
    virtual std::shared_ptr<IBitmapEditorExtensions> GetExtensions() = 0;
    // The category's entries that have no parent.
    virtual std::shared_ptr<IBitmapEditorExtensionItems> GetItems() = 0;
};

class IBitmapEditorExtensionCategoriesEnumerator {
public:
    virtual ~IBitmapEditorExtensionCategoriesEnumerator() = default;
    virtual std::shared_ptr<IBitmapEditorExtensionCategory> GetCurrent() = 0;
    virtual bool MoveNext() = 0;
};

class IBitmapEditorExtensionCategories {
public:
    virtual ~IBitmapEditorExtensionCategories() = default;
    // Null when absent; compared without regard to case.
    virtual std::shared_ptr<IBitmapEditorExtensionCategory> FindCategory(const QString& CategoryID) = 0;
    virtual std::shared_ptr<IBitmapEditorExtensionCategoriesEnumerator> GetEnumerator() = 0;
};

// A registry of one extension kind. Registries are process-wide and not counted: they live until their
// unit's finalization, and factories are owned by whoever registered them (the registry keeps plain
// pointers; a factory unregisters itself before it dies).
class IBitmapEditorExtensionService {
public:
    virtual ~IBitmapEditorExtensionService() = default;
    // The same factory registered again gives its first handle and changes nothing.
    virtual TBitmapEditorExtensionFactoryHandle RegisterExtension(IBitmapEditorExtensionFactory* Factory,
                                                                  const QString& CategoryID, const QString& ID,
                                                                  int Order, int Priority) = 0;
    // "Invalid tool handle" for a handle the registry does not hold.
    virtual void UnregisterExtension(TBitmapEditorExtensionFactoryHandle Handle) = 0;
    virtual void RegisterCategory(const QString& CategoryID, int Order) = 0;
    // Makes ID an item of ParentID; the lowest priority wins. Returns the priority in force, 0 for an
    // unknown ID.
    virtual int SetParent(const QString& ID, const QString& ParentID, int Priority) = 0;
    // From the first entry whose ID matches without regard to case; null for an unknown ID.
    virtual std::shared_ptr<IBitmapEditorExtension> CreateExtension(IBitmapEditor* BitmapEditor,
                                                                    const QString& ID) = 0;
    virtual std::shared_ptr<IBitmapEditorExtensions> GetExtensions() = 0;
    virtual std::shared_ptr<IBitmapEditorExtensionCategories> GetCategories() = 0;
};

class IBitmapEditorToolOptionsPanel;

// Options-panel notification kinds.
enum : uint8_t {
    tonSubscribed = 0,
    tonUnsubscribed = 1, // also sent when the panel is destroyed
    tonChanged = 2,
};

class IBitmapEditorToolOptionsPanelNotification {
public:
    virtual ~IBitmapEditorToolOptionsPanelNotification() = default;
    virtual void ToolOptionsPanelNotification(IBitmapEditorToolOptionsPanel* Panel, uint8_t Kind) = 0;
};

// A tool's options panel: a widget that the host parents into its options dock. The host owns it and
// deletes it when the tool changes (before the dock goes).
class IBitmapEditorToolOptionsPanel {
public:
    virtual ~IBitmapEditorToolOptionsPanel() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // The option values into the controls.
    virtual void LoadOptions(ISettings* Options) = 0;
    // The controls into the options; the host calls it at the start of each editor update.
    virtual void SaveOptions(ISettings* Options) = 0;
    virtual void Subscribe(IBitmapEditorToolOptionsPanelNotification* Subscriber) = 0;
    virtual void Unsubscribe(IBitmapEditorToolOptionsPanelNotification* Subscriber) = 0;
    virtual QWidget* GetControl() = 0;
};

// A drawing or selection tool as the editor drives it. Positions are in bitmap coordinates; Key is a
// virtual-key code.
class IBitmapEditorTool : public IBitmapEditorExtension {
public:
    // On a tool change: Deactivate to the old tool, then Activate to the new one.
    virtual void Activate(bool& Continue) = 0;
    virtual void Deactivate() = 0;
    // The first call of an operation; Continue = false ends it at once.
    virtual void BeginOperation(bool& Continue) = 0;
    // The last call, after completion, cancellation or an exception.
    virtual void EndOperation() = 0;
    // Press, each move of the drag, release. Buffer is the layer bitmap or the floating selection's,
    // Pos relative to it; EndAction gets State as done or cancel and may change it.
    virtual void BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos, TToolActionResult& State) = 0;
    virtual void ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) = 0;
    virtual void EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) = 0;
    // Every event, with or without an operation.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, const QPoint& Pos) = 0;
    virtual void MouseMove(TShiftState Shift, const QPoint& Pos) = 0;
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, const QPoint& Pos) = 0;
    virtual void KeyDown(uint16_t& Key, TShiftState Shift) = 0;
    virtual void KeyUp(uint16_t& Key, TShiftState Shift) = 0;
    // False: the editor uses its own cursor.
    virtual bool GetCursor(TCursor& Cursor) = 0;
    // Null for a tool without a panel; the caller owns the panel.
    virtual std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() = 0;
    // True: the editor adds half a screen pixel to mouse positions so that they round to pixel corners.
    virtual bool GetSnapToGrid() = 0;
    // True: the editor floats the selection (cut and move) before an operation and gives the tool the
    // floating bitmap.
    virtual bool GetAutoFloat() = 0;
};

// The tool registry.
class IBitmapEditorToolService : public virtual IBitmapEditorExtensionService {
public:
    // CreateExtension as a tool; null for an unknown ID.
    virtual std::shared_ptr<IBitmapEditorTool> CreateTool(IBitmapEditor* BitmapEditor, const QString& ID) = 0;
};
