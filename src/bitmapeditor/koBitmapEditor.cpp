/*
 * Implements a layered bitmap editing widget: a base picture (FImageBitmap) with optional layers,
 * a selection mask, a floating selection and a stack of overlay layers drawn by an image view.
 * Edits run inside BeginUpdate/EndUpdate pairs; only the outermost EndUpdate fits everything to
 * the image size, marks changes for the history, flattens or releases the committed bitmap and
 * notifies subscribers. Tools drive operations through BeginOperation, ContinueOperation and
 * EndOperation, each bracketed by one editor update and a pixel backup that a cancel restores. The
 * flattened TBitmap is made lazily: FBitmapStale marks it out of date and Bitmap() rebuilds it
 * from the base, the layers and any floating pixels on demand.
 */
#include "koBitmapEditor.h"
#include "koBitmapEditorLayerFile.h"
#include "koBitmapEditorUndo.h"

#include "platform/Draw32.h"
#include "platform/Exceptions.h"
#include "platform/UpdateGuard.h"
#include "shell/koCursorService.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>

// Debug output of the editor, such as a BeginUpdate/EndUpdate pair left with a busy count still
// open.
Q_LOGGING_CATEGORY(lcBitmapEditor, "atelier.bitmapeditor")

namespace {

// BeginUpdate / EndUpdate(true) of the editor for a scope.
class TEditorUpdate {
public:
    // The count of exceptions in flight is recorded at construction, so the destructor can tell
    // whether it runs during stack unwinding started inside the scope.
    explicit TEditorUpdate(TBitmapEditor* Editor) : FEditor(Editor), FExceptions(std::uncaught_exceptions())
    {
        FEditor->BeginUpdate();
    }
    // Throwing from a destructor during unwinding would call std::terminate, so the EndUpdate
    // error is swallowed then; in a normal exit it propagates to the caller.
    ~TEditorUpdate() noexcept(false)
    {
        if (std::uncaught_exceptions() > FExceptions) {
            try {
                FEditor->EndUpdate(true);
            } catch (...) {
            }
        } else {
            FEditor->EndUpdate(true);
        }
    }

private:
    TBitmapEditor* FEditor;
    int FExceptions;
};

} // namespace

// bcCustom, and any value outside the switch, fall back to the same pair as bcMedium;
// SetBackgroundColor never calls this for bcCustom.
TCheckerColors TBitmapEditor::BackgroundCheckerColors(TBackgroundColor Value)
{
    switch (Value) {
    case bcNone: return {0xFFFFFFFF, 0xFFFFFFFF};
    case bcLight: return {0xFFFFFFFF, 0xFFEBEBEB};
    case bcMedium: return {0xFFFFFFFF, 0xFFD0D0D0};
    case bcDark: return {0xFFFFFFFF, 0xFFB0B0B0};
    case bcCustom: break;
    }
    return {0xFFFFFFFF, 0xFFD0D0D0};
}

// The view, its overlay layers and the undo providers are built only after the base picture, the
// mask and the layer list exist, because each of them reads or subscribes to those objects.
TBitmapEditor::TBitmapEditor(QWidget* AOwner) : QWidget(AOwner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);

    FImageBitmap.SetSize(64, 64);
    FImageBitmap.Clear(0x7FFFFFFF);
    FImageWidth = 64;
    FImageHeight = 64;
    // The margin around the picture is a tenth of its larger side but at least 2: for 64 pixels it
    // is 6, and for 16 pixels it is 2; DoSetImageSize keeps to the same rule.
    FOverSize = std::max(2, 64 / 10);
    // Every change to the base picture goes through ImageBitmapChanged, which reports the picture
    // as changed and keeps the image size and the mask in step with it.
    FImageBitmap.OnChange = [this](TBitmap32&) { ImageBitmapChanged(); };

    FLayers = std::make_unique<TBitmapEditorLayers>(this);
    FLayers->Subscribe(this);

    FFloatingSelectionLayer = std::make_unique<TFloatingSelectionLayer>(this);
    // Internal layers are left out of flattening by SaveToBitmap32 and SaveRowsToBitmap32; the
    // floating pixels are drawn there separately, at the first selected layer.
    FFloatingSelectionLayer->SetInternal(true);
    FFloatingSelectionLayer->SetName(QStringLiteral("(Floating selection)"));

    CreateGridPatternMajor(0x55555555, 0xFF353535, 0xFFA0A0A0);
    CreateGridPatternMinor(0x55555555, 0xFFA0A0A0, 0xFFBFBFBF);

    SetBackgroundColor(bcMedium);

    FMask = std::make_shared<TBitmapEditorMask>(FImageBitmap.Width(), FImageBitmap.Height());
    FImage = new TImgView32Ex(this);
    FImage->setGeometry(rect());
    FImage->SetBitmap(&FImageBitmap);
    FImage->SetImageSize(FImageWidth, FImageHeight);
    FImage->SetOverSize(FOverSize);
    FImage->SetScale(1);
    FImage->OnPaintStage = [this](TBitmap32& Buffer, const QRect& Clip, int StageNum) {
        ImagePaintStage(Buffer, Clip, StageNum);
    };
    FImage->OnMouseDown = [this](TMouseButton Button, TShiftState Shift, int X, int Y) {
        ImageMouseDown(Button, Shift, X, Y);
    };
    FImage->OnMouseMove = [this](TShiftState Shift, int X, int Y) { ImageMouseMove(Shift, X, Y); };
    FImage->OnMouseUp = [this](TMouseButton Button, TShiftState Shift, int X, int Y) {
        ImageMouseUp(Button, Shift, X, Y);
    };
    FImage->OnKeyDown = [this](QKeyEvent* Event) { ImageKeyDown(Event); };
    FImage->OnKeyUp = [this](QKeyEvent* Event) { ImageKeyUp(Event); };
    FImage->OnMouseWheel = [this](const QPoint& Pos, int Delta) { ImageMouseWheel(Pos, Delta); };
    // The overlay layers are kept as raw pointers; the view owns them, which is why the destructor
    // nulls these pointers before ClearLayers.
    FGridLayer = FImage->AddLayer(std::make_unique<TGridLayer>(this));
    FMaskLayer = FImage->AddLayer(std::make_unique<TMaskLayer>(this));
    FMaskLayer->SetFloatingSelectionLayer(FFloatingSelectionLayer.get());
    FSelectionLayer = FImage->AddLayer(std::make_unique<TSelectionLayer>(this));
    FHotSpotLayer = FImage->AddLayer(std::make_unique<THotSpotLayer>(this));
    // The selection's undo works on the mask layer, so it is made only once that layer exists.
    FSelectionUndoProvider = std::make_shared<TBitmapEditorSelectionUndoProvider>(FMaskLayer);
    FLayersWatcher.Editor = this;
    FLayers->Subscribe(&FLayersWatcher);
    CreateUndoProviders();
    FMask->Subscribe(this);
}

// FDestroying is set first so that LayersNotification does not pick a new current layer while the
// layers are removed, and LockUpdate makes every Changed call from the teardown a no-op.
TBitmapEditor::~TBitmapEditor()
{
    FDestroying = true;
    LockUpdate();
    OnChange = nullptr;
    OnChanged = nullptr;
    // Ending the tool, dropping the floating pixels without applying them and unsubscribing can
    // reach outside code; a failure here goes to HandleEventException so the rest of the teardown
    // still runs.
    try {
        ChangeCurrentTool(nullptr, true);
        UnfloatSelection(false);
        FMask->Unsubscribe(this);
        NotifyEach(FSubscriptions, true, [this](IBitmapEditorNotification* Subscriber) {
            Subscriber->BitmapEditorNotification(this, enUnsubscribed);
        });
        for (const auto& entry : FTools) entry.first->Shutdown();
        FToolStack.reset();
        SetLayer(nullptr);
        FLayers->Clear();
        FLayers->Unsubscribe(this);
        FMask->Clear(0);
    } catch (...) {
        HandleEventException();
    }
    if (FResizeTimer) FResizeTimer->stop();
    FLayers->Unsubscribe(&FLayersWatcher);
    FDebugForm.reset();
    FSelectionUndoProvider.reset();
    FCursorLayer = nullptr;
    FHotSpotLayer = nullptr;
    FSelectionLayer = nullptr;
    FMaskLayer = nullptr;
    FGridLayer = nullptr;
    // The view's layers go before the view itself, and the floating layer, layers and mask are
    // reset only after the view is gone.
    FImage->ClearLayers();
    delete FImage;
    FImage = nullptr;
    FFloatingSelectionLayer.reset();
    FLayers.reset();
    FMask.reset();
    FTools.clear();
    FToolStateList.clear();
}

void TBitmapEditor::Notify(uint8_t Kind)
{
    // Subscribers hear notifications from the last added to the first.
    NotifyLastToFirst(FSubscriptions,
                      [this, Kind](IBitmapEditorNotification* Subscriber) { Subscriber->BitmapEditorNotification(this, Kind); });
}

void TBitmapEditor::Subscribe(IBitmapEditorNotification* Subscriber)
{
    // The new subscriber is told enSubscribed at once, before any other notification reaches it.
    FSubscriptions.Add(Subscriber);
    Subscriber->BitmapEditorNotification(this, enSubscribed);
}

void TBitmapEditor::Unsubscribe(IBitmapEditorNotification* Subscriber)
{
    // Removing a subscriber that is not listed does nothing and sends no enUnsubscribed.
    if (FSubscriptions.Remove(Subscriber)) Subscriber->BitmapEditorNotification(this, enUnsubscribed);
}

// --- Update cycle ---

void TBitmapEditor::BeginUpdate()
{
    // Only an outermost update is refused while busy; nested updates started inside a busy section
    // pass.
    if (FUpdateCount == 0 && FBusyCount > 0)
        throw EAssertionFailed(QStringLiteral("TBitmapEditor.BeginUpdate while busy"));
    // What the update reports of the picture is counted from its start.
    if (FUpdateCount == 0) FPictureNoted = false;
    if (++FUpdateCount == 1) Notify(enBeginUpdate);
    // At the start of an outermost update, unless floating is locked, a pending layer position is
    // baked in and floating pixels are dropped into their layer, so the update starts from settled
    // pixels. UnfloatSelection takes the float lock, so its own nested update does not come back
    // here.
    if (FUpdateCount == 1 && FLockFloatCount == 0) {
        if (FLayer) FLayer->ApplyPosition();
        // Floating pixels dropped into their layer change it in no rows reported.
        if (GetIsFloating()) PictureChanged();
        if (GetIsFloating()) UnfloatSelection(true);
    }
}

// Ignored under LockUpdate. The method opens its own update, so a Changed outside any update
// commits at once when that update ends.
void TBitmapEditor::Changed(const QString& Action)
{
    if (FLockUpdateCount > 0) return;
    TEditorUpdate update(this);
    const bool first = !FChanged;
    FChanged = true;
    // The step is named by the first change of the update unless NameChange named it first; an
    // empty name is replaced by any later one, so ("", "Draw") ends as "Draw".
    if ((first && !FChangeNamed) || FChangeAction.isEmpty()) FChangeAction = Action;
    // OnChange fires once per update, on its first change.
    if (first && OnChange) OnChange(this);
}

void TBitmapEditor::NameChange(const QString& Action)
{
    // A name is taken only inside an update, before its first change and only once; later calls
    // keep the first name.
    if (FLockUpdateCount > 0 || FUpdateCount == 0 || FChanged || FChangeNamed) return;
    FChangeAction = Action;
    FChangeNamed = true;
}

void TBitmapEditor::EndUpdate(bool Commit)
{
    // The count is decremented by the finally even if the work below throws, so a failed commit
    // still closes the update.
    if (FUpdateCount <= 0) throw EAssertionFailed(QStringLiteral("Unpaired TBitmapEditor.EndUpdate"));
    TFinally leave([this] { --FUpdateCount; });
    // Nested ends only decrement; all of the following work happens at the outermost end, while
    // the count is still 1.
    if (FUpdateCount != 1) return;
    FChangeNamed = false;

    // Resizing to the current size fits the mask, the base picture and every layer to the image
    // size; it runs nested inside this update and may itself call Changed.
    ResizeImage(FImageWidth, FImageHeight, 0, 0, raCenter);
    if (FChanged && (!FPictureNoted || GetIsFloating())) {
        // Pixels changed unannounced, or floating ones: anything may have, for the history too.
        PictureChanged();
        for (int i = 0; i < FLayers->GetCount(); ++i) FLayers->LayerAt(i)->StripMemo().Changed();
    }
    FPictureNoted = false;
    // A committed change either flattens the picture now (FKeepBitmap) or drops the flattened copy
    // and marks it stale for Bitmap() to rebuild.
    if (FChanged) {
        FChanged = false;
        if (Commit) {
            if (FKeepBitmap)
                SaveBitmap();
            else
                ReleaseBitmap();
            Notify(enCommitted);
        } else {
            Notify(enUncommitted);
        }
        if (OnChanged) OnChanged(this);
    } else {
        Notify(enUnchanged);
    }
    // A busy section left open by the update is closed here: the count is forced to 1 so one
    // EndBusy brings it to zero and restores the cursor.
    if (FBusyCount > 0) {
        qCDebug(lcBitmapEditor) << "Missing EndBusy at end of BeginUpdate...EndUpdate";
        FBusyCount = 1;
        EndBusy();
    }
    Invalidate();
}

void TBitmapEditor::UnlockUpdate()
{
    // Each unlock must pair with an earlier lock; an extra one throws rather than letting the
    // count go negative.
    if (FLockUpdateCount <= 0) throw EAssertionFailed(QStringLiteral("Unpaired TBitmapEditor.UnlockUpdate"));
    --FLockUpdateCount;
}

void TBitmapEditor::UnlockFloat()
{
    if (FLockFloatCount <= 0) throw EAssertionFailed(QStringLiteral("Unpaired TBitmapEditor.UnlockFloat"));
    --FLockFloatCount;
}

void TBitmapEditor::BeginBusy(const QString&)
{
    // The hourglass shows from the first BeginBusy, and the saved cursor comes back when the count
    // falls to zero in EndBusy.
    if (++FBusyCount == 1) FCursorRecall = SaveCursor(crHourGlass);
}

void TBitmapEditor::EndBusy()
{
    if (FBusyCount <= 0) throw EAssertionFailed(QStringLiteral("Unpaired TBitmapEditor.EndBusy"));
    if (--FBusyCount == 0) FCursorRecall.reset();
}

// --- Layers and mask ---

IBitmapEditorLayers* TBitmapEditor::GetLayers()
{
    return FLayers.get();
}

IBitmapEditorMask* TBitmapEditor::GetMask()
{
    return FMask.get();
}

IBitmapEditorLayer* TBitmapEditor::FirstSelectedLayer()
{
    return FLayers->GetSelected()->First();
}

IBitmapEditorLayer* TBitmapEditor::Layer()
{
    // The current layer is chosen lazily: with no current layer and at least one layer, the first
    // selected one becomes current.
    if (!FLayer && FLayers->GetCount() > 0) SetLayer(FirstSelectedLayer());
    return FLayer;
}

void TBitmapEditor::SetLayer(IBitmapEditorLayer* Value)
{
    // A value that is not a TBitmapEditorLayer gives null, which leaves the editor with no current
    // layer and drawing into the base picture.
    auto* layer = dynamic_cast<TBitmapEditorLayer*>(Value);
    if (layer == FLayer) return;
    // The old layer's position is applied and floating pixels are dropped before FLayer changes,
    // because UnfloatSelection writes them into the buffer of the current layer.
    if (FLayer) FLayer->ApplyPosition();
    if (GetIsFloating()) UnfloatSelection(true);
    if (FLayer) FLayer->Unsubscribe(this);
    FLayer = layer;
    if (FLayer) FLayer->Subscribe(this);
}

TBitmap32& TBitmapEditor::GetBuffer()
{
    IBitmapEditorLayer* layer = Layer();
    // With no layers, tools draw into the base picture itself.
    return layer ? layer->GetBitmap() : FImageBitmap;
}

void TBitmapEditor::LayersNotification(IBitmapEditorLayers*, IBitmapEditorLayer* Layer, uint8_t Kind)
{
    switch (Kind) {
    case lnUnsubscribed:
    case lnRemoved:
        // A removed current layer is dropped without ApplyPosition; outside the destructor the
        // first selected layer takes its place.
        if (Layer && Layer == FLayer) {
            // The layer is on its way out: nothing of it is worth baking in.
            FLayer->Unsubscribe(this);
            FLayer = nullptr;
            if (!FDestroying) SetLayer(FirstSelectedLayer());
        }
        break;
    case lnChanged:
        // Any change of a layer drops floating pixels first, so they land in the layer they were
        // lifted from.
        if (GetIsFloating()) UnfloatSelection(true);
        if (Layer) {
            // A selected layer becomes current when there is none or it lies below the current one
            // in the list; a current layer that loses its selection gives way to the first
            // selected layer.
            if (Layer->GetSelected() && (!FLayer || FLayers->IndexOf(Layer) < FLayers->IndexOf(FLayer)))
                SetLayer(Layer);
            else if (Layer == FLayer && !Layer->GetSelected())
                SetLayer(FirstSelectedLayer());
        }
        break;
    case lnAdded:
        // Only the first layer added takes over the base picture's pixels by move; the base keeps
        // its size, and pixels.Changed reports the new content of the layer.
        if (FLayers->GetCount() == 1 && Layer) {
            // The layer takes the picture's memory; the base image starts again empty, which costs
            // nothing until something is drawn on it.
            TBitmap32& pixels = Layer->GetBitmap();
            const int width = FImageBitmap.Width(), height = FImageBitmap.Height();
            pixels = std::move(FImageBitmap);
            FImageBitmap.SetSize(width, height);
            pixels.Changed();
        }
        break;
    default:
        break;
    }
}

void TBitmapEditor::MaskNotification(IBitmapEditorMask*, uint8_t Kind)
{
    // The mask's notifications of kinds 2 and 4 bracket an editor update, and kind 3 inside it is
    // recorded as a "Change selection" step.
    switch (Kind) {
    case 2: BeginUpdate(); break;
    case 3: Changed(QStringLiteral("Change selection")); break;
    case 4: EndUpdate(true); break;
    default: break;
    }
}

// --- Colours, hot spot, grid, tool states ---

void TBitmapEditor::SetColorPrimary(TColor32 Value)
{
    // Each setter here returns early on an equal value, so its event or repaint fires only on a
    // real change.
    if (Value == FColorPrimary) return;
    FColorPrimary = Value;
    if (OnColorChanged) OnColorChanged(this);
}

void TBitmapEditor::SetColorSecondary(TColor32 Value)
{
    if (Value == FColorSecondary) return;
    FColorSecondary = Value;
    if (OnColorChanged) OnColorChanged(this);
}

void TBitmapEditor::SetHotSpot(const QPoint& Value)
{
    if (Value == FHotSpot) return;
    FHotSpot = Value;
    // Setting a hot spot makes its overlay visible, even when it was hidden.
    if (FHotSpotLayer) FHotSpotLayer->SetVisible(true);
    Invalidate();
}

void TBitmapEditor::SetColorHotSpot(TColor32 Value)
{
    if (Value == FColorHotSpot) return;
    FColorHotSpot = Value;
    Invalidate();
}

void TBitmapEditor::SetBackgroundColor(TBackgroundColor Value)
{
    if (Value == FBackgroundColor) return;
    FBackgroundColor = Value;
    // bcCustom keeps the checker colours already set; SetCheckerColors is the way to give custom
    // ones, and it switches the mode to bcCustom itself.
    if (Value != bcCustom) {
        FCheckerColors = BackgroundCheckerColors(Value);
        Invalidate();
    }
}

void TBitmapEditor::SetCheckerColors(const TCheckerColors& Value)
{
    FCheckerColors = Value;
    FBackgroundColor = bcCustom;
    Invalidate();
}

void TBitmapEditor::SetGrid(bool Value)
{
    if (Value == FGrid) return;
    FGrid = Value;
    if (FGridLayer) FGridLayer->SetVisible(Value);
    Invalidate();
}

std::vector<TColor32> TBitmapEditor::CreateGridPattern(uint32_t Pattern, TColor32 ColorOn, TColor32 ColorOff)
{
    // Bit 31 of Pattern gives entry 0 and bit 0 gives entry 31; a set bit takes ColorOn and a
    // clear bit ColorOff.
    std::vector<TColor32> stipple(32);
    for (int i = 0; i < 32; ++i) stipple[size_t(i)] = (Pattern >> (31 - i)) & 1 ? ColorOn : ColorOff;
    return stipple;
}

void TBitmapEditor::SetGridPatternMajor(const std::vector<TColor32>& Value)
{
    FGridStippleMajor = Value;
    if (FGrid) Invalidate();
}

void TBitmapEditor::SetGridPatternMinor(const std::vector<TColor32>& Value)
{
    FGridStippleMinor = Value;
    if (FGrid) Invalidate();
}

void TBitmapEditor::CreateGridPatternMajor(uint32_t Pattern, TColor32 ColorOn, TColor32 ColorOff)
{
    SetGridPatternMajor(CreateGridPattern(Pattern, ColorOn, ColorOff));
}

void TBitmapEditor::CreateGridPatternMinor(uint32_t Pattern, TColor32 ColorOn, TColor32 ColorOff)
{
    SetGridPatternMinor(CreateGridPattern(Pattern, ColorOn, ColorOff));
}

// IDs match without regard to case. An existing entry is removed first, so at most one entry per
// ID remains; a null State only removes it. The state passed in is returned.
std::shared_ptr<IInterface> TBitmapEditor::SetToolState(const QString& ID, std::shared_ptr<IInterface> State)
{
    auto found = std::find_if(FToolStateList.begin(), FToolStateList.end(),
                              [&](const auto& entry) { return entry.first.compare(ID, Qt::CaseInsensitive) == 0; });
    if (found != FToolStateList.end()) FToolStateList.erase(found);
    if (State) FToolStateList.emplace_back(ID, State);
    return State;
}

std::shared_ptr<IInterface> TBitmapEditor::GetToolState(const QString& ID)
{
    for (const auto& entry : FToolStateList)
        if (entry.first.compare(ID, Qt::CaseInsensitive) == 0) return entry.second;
    return nullptr;
}

// --- Loading the image ---

void TBitmapEditor::SetBitmap(const TBitmap& Value)
{
    // The assignments run under LockUpdate so they record no change of their own; the reload after
    // them runs in the same outer update.
    TEditorUpdate update(this);
    {
        LockUpdate();
        TFinally unlock([this] { UnlockUpdate(); });
        FPixelFormat = Value.PixelFormat();
        FBitmap = Value;
        FBitmapStale = false;
    }
    ReloadBitmap();
}

void TBitmapEditor::TakePixels(TBitmap32&& Pixels, TPixelFormat Format)
{
    TEditorUpdate update(this);
    {
        LockUpdate();
        TFinally unlock([this] { UnlockUpdate(); });
        FPixelFormat = Format;
        // The flattened copy is emptied and later marked stale, so Bitmap() rebuilds it from the
        // new pixels when first asked.
        FBitmap = TBitmap();
    }
    FMask->LockUpdate();
    TFinally unlockMask([this] { FMask->UnlockUpdate(); });
    TUpdateGuard<TBitmapEditorLayers> stackUpdate(FLayers.get());
    FLayers->Clear();
    FMask->Clear(0);
    const int width = Pixels.Width();
    const int height = Pixels.Height();
    DoSetImageSize(width, height);
    {
        // The size and pixels arrive together; one change event follows.
        auto onChange = std::move(FImageBitmap.OnChange);
        TFinally rebind([&] { FImageBitmap.OnChange = std::move(onChange); });
        FImageBitmap = std::move(Pixels);
    }
    FImageBitmap.Changed();
    // Flattened from what is loaded when someone asks.
    FBitmapStale = true;
    // A zero-sized picture gives the mask no pixels instead of a size of zero by SetSize.
    if (width > 0 && height > 0)
        FMask->SetSize(width, height);
    else
        FMask->Resize(0, 0, 0, 0);
}

void TBitmapEditor::BitmapChanged()
{
    // Under LockUpdate the call is ignored; the reload itself runs locked, so its own changes are
    // not recorded as an edit.
    if (FLockUpdateCount > 0) return;
    LockUpdate();
    TFinally unlock([this] { UnlockUpdate(); });
    ReloadBitmap();
}

void TBitmapEditor::ReloadBitmap()
{
    TEditorUpdate update(this);
    FMask->LockUpdate();
    TFinally unlockMask([this] { FMask->UnlockUpdate(); });
    TUpdateGuard<TBitmapEditorLayers> stackUpdate(FLayers.get());

    // A commit's flattened picture, should nobody have asked for it yet, before the layers go.
    const TBitmap& bitmap = Bitmap();
    FLayers->Clear();
    FMask->Clear(0);
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    DoSetImageSize(width, height);

    {
        // The size and pixels arrive together; one change event follows.
        auto onChange = std::move(FImageBitmap.OnChange);
        TFinally rebind([&] { FImageBitmap.OnChange = std::move(onChange); });
        FImageBitmap.SetSize(width, height);
        // 32-bit pictures are copied row by row with their alpha; any other format is converted
        // through QImage and each pixel's alpha forced to 255.
        if (bitmap.PixelFormat() == pf32bit) {
            for (int y = 0; y < height; ++y)
                std::memcpy(FImageBitmap.ScanLine(y), bitmap.ScanLine(y), size_t(width) * 4);
        } else if (width > 0 && height > 0) {
            // Palette images resolve through their colour table; nothing but 32 bits carries alpha.
            TBitmap opaque = bitmap;
            opaque.SetTransparent(false);
            const QImage pixels = opaque.ToQImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < height; ++y) {
                const auto* src = reinterpret_cast<const TColor32*>(pixels.constScanLine(y));
                TColor32* dst = FImageBitmap.ScanLine(y);
                for (int x = 0; x < width; ++x) dst[x] = src[x] | 0xFF000000u;
            }
        }
    }
    FImageBitmap.Changed();

    if (width > 0 && height > 0)
        FMask->SetSize(width, height);
    else
        FMask->Resize(0, 0, 0, 0);
}

bool TBitmapEditor::TakePictureChanges(int& Top, int& Bottom)
{
    // The rows are reliable only when no change was reported for the whole picture and nothing
    // floats. The area is clipped to the image and the record is cleared, so each change is taken
    // once.
    const bool known = !FPictureChangedAll && !GetIsFloating();
    const QRect area = FPictureChanged & QRect(0, 0, FImageWidth, FImageHeight);
    FPictureChanged = QRect();
    FPictureChangedAll = false;
    // Bottom is exclusive: a change over rows 5 to 9 gives Top 5 and Bottom 10, and no change
    // gives 0 and 0.
    Top = area.isEmpty() ? 0 : area.top();
    Bottom = area.isEmpty() ? 0 : area.bottom() + 1;
    return known;
}

void TBitmapEditor::ImageBitmapChanged()
{
    PictureChanged();
    DoSetImageSize(FImageBitmap.Width(), FImageBitmap.Height());
    // The mask follows the base picture's size, resized under its own lock so that no selection
    // step is recorded for it.
    if (FMask && (FMask->GetWidth() != FImageBitmap.Width() || FMask->GetHeight() != FImageBitmap.Height())) {
        FMask->LockUpdate();
        TFinally unlock([this] { FMask->UnlockUpdate(); });
        FMask->Resize(FImageWidth, FImageHeight, 0, 0);
    }
}

// --- Image size ---

bool TBitmapEditor::DoSetImageSize(int Width, int Height)
{
    // An equal size returns false without opening an update, and ResizeImage uses that result to
    // decide whether a step is recorded.
    if (Width == FImageWidth && Height == FImageHeight) return false;
    TEditorUpdate update(this);
    FImageWidth = Width;
    FImageHeight = Height;
    FOverSize = std::max(2, std::max(Width, Height) / 10);
    if (FImage) {
        FImage->SetImageSize(Width, Height);
        FImage->SetOverSize(FOverSize);
        if (FAutoScale) ZoomTo(false, 0);
    }
    return true;
}

void TBitmapEditor::SetImageSize(const QPoint& Value)
{
    TEditorUpdate update(this);
    DoSetImageSize(Value.x(), Value.y());
}

// The returned offset says where the new area's origin lies in the old picture. Example: 10x10 to
// 14x12 with raCenter and no offset gives dW 4 and dH 2, so sx 2, sy 1 and the result (-2, -1);
// ResizeBitmap then copies the old pixels at (2, 1), centred.
QPoint TBitmapEditor::GetResizeOffset(int OldWidth, int OldHeight, int NewWidth, int NewHeight, int OffsetX,
                                      int OffsetY, TResizeAlignment Alignment) const
{
    const int dW = NewWidth - OldWidth;
    const int dH = NewHeight - OldHeight;
    int sx = 0, sy = 0;
    switch (Alignment) {
    case raTopLeft: break;
    case raTop: sx = dW / 2; break;
    case raTopRight: sx = dW; break;
    case raRight: sx = dW; sy = dH / 2; break;
    case raBottomRight: sx = dW; sy = dH; break;
    case raBottom: sx = dW / 2; sy = dH; break;
    case raBottomLeft: sy = dH; break;
    case raLeft: sy = dH / 2; break;
    case raCenter: sx = dW / 2; sy = dH / 2; break;
    }
    return {OffsetX - sx, OffsetY - sy};
}

bool TBitmapEditor::ResizeBitmap(TBitmap32& Bitmap, const QPoint& Offset)
{
    // A bitmap already at the image size is left alone and returns false.
    if (Bitmap.Width() == FImageWidth && Bitmap.Height() == FImageHeight) return false;
    TBitmap32 resized(FImageWidth, FImageHeight);
    // The old pixels are copied at the negated offset; parts of the new size they do not cover
    // keep the value the new bitmap starts with.
    CopyBitmap(resized, -Offset.x(), -Offset.y(), Bitmap);
    {
        // OnChange is kept across the move so the bitmap's owner still hears the Changed that
        // follows.
        auto onChange = std::move(Bitmap.OnChange);
        TFinally rebind([&] { Bitmap.OnChange = std::move(onChange); });
        Bitmap = std::move(resized);
    }
    Bitmap.Changed();
    return true;
}

void TBitmapEditor::ResizeImage(int NewWidth, int NewHeight, int OffsetX, int OffsetY, TResizeAlignment Alignment)
{
    // A new size is a step of its own; the committing update fits the layers to the size they have.
    if (NewWidth != FImageWidth || NewHeight != FImageHeight)
        CheckPicturePixels(NewWidth, NewHeight, FLayers->GetCount());
    TEditorUpdate update(this);
    bool effective = DoSetImageSize(NewWidth, NewHeight);
    auto offsetFor = [&](int oldWidth, int oldHeight) {
        return GetResizeOffset(oldWidth, oldHeight, FImageWidth, FImageHeight, OffsetX, OffsetY, Alignment);
    };
    // The mask is fitted at its own old size, which may differ from the picture's.
    if (FMask->GetWidth() != FImageWidth || FMask->GetHeight() != FImageHeight) {
        const QPoint offset = offsetFor(FMask->GetWidth(), FMask->GetHeight());
        // Locked, so the step is named after the resize and not after the selection it moves.
        FMask->LockUpdate();
        TFinally unlock([this] { FMask->UnlockUpdate(); });
        FMask->Resize(FImageWidth, FImageHeight, offset.x(), offset.y());
        effective = true;
    }
    // With no layers, the base picture keeps its content and is moved like a layer; with layers,
    // the base is only reset to the new size and each layer is fitted with its own offset.
    if (FLayers->GetCount() == 0) {
        effective |= ResizeBitmap(FImageBitmap, offsetFor(FImageBitmap.Width(), FImageBitmap.Height()));
    } else {
        if (FImageBitmap.Width() != FImageWidth || FImageBitmap.Height() != FImageHeight) {
            auto onChange = std::move(FImageBitmap.OnChange);
            TFinally rebind([&] { FImageBitmap.OnChange = std::move(onChange); });
            // A new size starts with every pixel 0.
            FImageBitmap.SetSize(FImageWidth, FImageHeight);
            effective = true;
        }
        for (int i = 0; i < FLayers->GetCount(); ++i) {
            TBitmap32& pixels = FLayers->LayerAt(i)->GetBitmap();
            effective |= ResizeBitmap(pixels, offsetFor(pixels.Width(), pixels.Height()));
        }
    }
    // "Change size" is recorded only when the image, the mask or a bitmap actually changed.
    if (effective) Changed(QStringLiteral("Change size"));
}

// --- Flattening ---

void TBitmapEditor::SaveToBitmap32(TBitmap32& Bitmap, bool Opaque)
{
    // Flattening starts from the base picture, then draws each enabled, non-internal layer from
    // first to last.
    Bitmap.Assign(FImageBitmap);
    const bool floats = GetIsFloating();
    bool floatDrawn = false;
    for (int i = 0; i < FLayers->GetCount(); ++i) {
        TBitmapEditorLayer* layer = FLayers->LayerAt(i);
        if (layer->GetEnabled() && !layer->GetInternal()) layer->DrawTo(Bitmap);
        // Floating pixels are drawn right after the first selected layer, or over everything when
        // no layer is selected.
        if (floats && !floatDrawn && layer->GetSelected()) {
            FFloatingSelectionLayer->DrawTo(Bitmap);
            floatDrawn = true;
        }
    }
    if (floats && !floatDrawn) FFloatingSelectionLayer->DrawTo(Bitmap);

    // Only the part inside the image size is finished, in case the target is larger.
    const int width = std::min(FImageWidth, Bitmap.Width());
    const int height = std::min(FImageHeight, Bitmap.Height());
    for (int y = 0; y < height; ++y) FinishFlatRow(Bitmap.ScanLine(y), width, Opaque);
}

void TBitmapEditor::FinishFlatRow(TColor32* Row, int Width, bool Opaque) const
{
    FinishFlatRow(Row, Width, Opaque, FColorOpaque);
}

void TBitmapEditor::FinishFlatRow(TColor32* Row, int Width, bool Opaque, TColor32 ColorOpaque)
{
    for (int x = 0; x < Width; ++x) {
        TColor32& pixel = Row[x];
        // For opaque output a fully transparent pixel takes ColorOpaque, and a partly transparent
        // one is merged with white by MergePixel and the result kept.
        if (Opaque) {
            const TColor32 alpha = pixel >> 24;
            if (alpha == 0) {
                pixel = ColorOpaque;
            } else if (alpha < 255) {
                TColor32 white = 0xFFFFFFFF;
                MergePixel(pixel, white);
                pixel = white;
            }
        } else if (pixel == 0) {
            pixel = 0x00FFFFFF;
        }
    }
}

void TBitmapEditor::SaveRowsToBitmap32(int Top, int Count, TBitmap32& Rows, bool Held)
{
    const int width = FImageBitmap.Width();
    // Count is clamped to the rows left below Top: on a 200-row picture, Top 192 and Count 64 give
    // 8 rows, and a Top past the end gives 0.
    Count = std::clamp(Count, 0, std::max(0, FImageBitmap.Height() - Top));
    if (Rows.Width() != width || Rows.Height() != Count) Rows.SetSize(width, Count);
    // The base image is read as it is, not asked for writable; blank under layers, it is not read at all.
    const TBitmap32& base = FImageBitmap;
    for (int y = 0; y < Count; ++y) {
        // A base known to be blank is written as zeros rather than read.
        if (base.KnownBlank())
            std::memset(Rows.ScanLine(y), 0, size_t(width) * 4);
        else
            std::memcpy(Rows.ScanLine(y), base.ScanLine(Top + y), size_t(width) * 4);
    }
    const bool floats = GetIsFloating();
    bool floatDrawn = false;
    for (int i = 0; i < FLayers->GetCount(); ++i) {
        TBitmapEditorLayer* layer = FLayers->LayerAt(i);
        if (layer->GetEnabled() && !layer->GetInternal()) layer->DrawRowsTo(Rows, Top);
        if (floats && !floatDrawn && layer->GetSelected()) {
            FFloatingSelectionLayer->DrawRowsTo(Rows, Top);
            floatDrawn = true;
        }
    }
    if (floats && !floatDrawn) FFloatingSelectionLayer->DrawRowsTo(Rows, Top);
    // Held output on a transparent picture returns without FinishFlatRow, so the colours copied
    // from the layers are not replaced.
    if (Held && !FOpaque) {
        // Blending leaves a pixel transparent in every layer transparent black: it takes the colour the topmost
        // layer holds there instead, so a picture opened as its layer keeps the colours under its untouched
        // transparent pixels.
        for (int i = 0; i < FLayers->GetCount(); ++i) {
            TBitmapEditorLayer* layer = FLayers->LayerAt(i);
            if (!layer->GetEnabled() || layer->GetInternal()) continue;
            const QRect place = layer->LayerRect();
            const TBitmap32& pixels = layer->GetBitmap();
            const int from = std::max(0, place.left()), to = std::min(width, place.left() + pixels.Width());
            for (int y = 0; y < Count; ++y) {
                // line is the row of the layer's own bitmap for this output row; rows outside the
                // layer, or a layer with no columns inside the picture, are skipped.
                const int line = Top + y - place.top();
                if (line < 0 || line >= pixels.Height() || from >= to) continue;
                TColor32* row = Rows.ScanLine(y);
                const TColor32* held = pixels.ScanLine(line);
                for (int x = from; x < to; ++x) {
                    const TColor32 pixel = held[x - place.left()];
                    // A pixel is taken only where both the flattened result and the layer are
                    // fully transparent; each later layer can overwrite it, so the topmost such
                    // layer wins.
                    if ((row[x] >> 24) == 0 && (pixel >> 24) == 0) row[x] = pixel;
                }
            }
        }
        return;
    }
    const int finished = std::min(FImageWidth, width);
    for (int y = 0; y < Count && Top + y < FImageHeight; ++y) FinishFlatRow(Rows.ScanLine(y), finished, FOpaque);
}

void TBitmapEditor::SaveToBitmap(TBitmap& Bitmap, bool Held)
{
    // The old picture goes before the new one is made, and the pixels go straight into the platform
    // bitmap a band of rows at a time: a big picture is held once more, not twice.
    Bitmap = TBitmap();
    if (FImageBitmap.Empty()) return;
    TBitmap result(FImageBitmap.Width(), FImageBitmap.Height(), pf32bit);
    // A 200-row picture is done in bands starting at rows 0, 64, 128 and 192, the last one 8 rows
    // high after the clamp in SaveRowsToBitmap32.
    constexpr int Band = 64;
    TBitmap32 rows;
    const size_t rowBytes = size_t(FImageBitmap.Width()) * 4;
    for (int top = 0; top < FImageBitmap.Height(); top += Band) {
        SaveRowsToBitmap32(top, Band, rows, Held);
        for (int y = 0; y < rows.Height(); ++y) std::memcpy(result.ScanLine(top + y), rows.ScanLine(y), rowBytes);
    }
    // The result is marked as carrying defined alpha, as every pixel came from the 32-bit
    // flattening.
    result.SetAlphaFormat(afDefined);
    Bitmap = std::move(result);
}

void TBitmapEditor::SaveBitmap()
{
    // Flattening runs under LockUpdate so any change it triggers is not recorded as an edit.
    LockUpdate();
    TFinally unlock([this] { UnlockUpdate(); });
    SaveToBitmap(FBitmap);
    FBitmapStale = false;
}

void TBitmapEditor::ReleaseBitmap()
{
    FBitmap = TBitmap();
    FBitmapStale = true;
}

const TBitmap& TBitmapEditor::Bitmap() const
{
    // Flattening reads the layers and changes nothing the user sees.
    if (FBitmapStale) const_cast<TBitmapEditor*>(this)->SaveBitmap();
    return FBitmap;
}

TBitmap& TBitmapEditor::BitmapForUpdate()
{
    // The caller gets the flattened copy itself to change, rebuilt first when stale.
    if (FBitmapStale) SaveBitmap();
    return FBitmap;
}

bool TBitmapEditor::ReplaceColor(TColor32 OldColor, TColor32 NewColor)
{
    // Colours are compared without alpha, so two colours that differ only in alpha change nothing
    // and return false; a replaced pixel keeps its alpha.
    if ((OldColor & 0xFFFFFF) == (NewColor & 0xFFFFFF)) return false;
    TEditorUpdate update(this);
    const TColor32 key = OldColor & 0xFFFFFF;
    const TColor32 replacement = NewColor & 0xFFFFFF;
    auto replace = [&](TBitmap32& Bitmap) {
        bool changed = false;
        for (int y = 0; y < Bitmap.Height(); ++y) {
            TColor32* row = Bitmap.ScanLine(y);
            for (int x = 0; x < Bitmap.Width(); ++x) {
                if ((row[x] & 0xFFFFFF) == key) {
                    row[x] = (row[x] & 0xFF000000u) | replacement;
                    changed = true;
                }
            }
        }
        return changed;
    };
    // What is shown is what is saved: the base image, every layer and the floating pixels all take the
    // new colour. The floating pixels go first, as a layer's change drops them into their layer.
    bool changed = false;
    if (GetIsFloating() && FFloatingSelectionLayer && replace(FFloatingSelectionLayer->GetBitmap())) changed = true;
    changed = replace(FImageBitmap) || changed;
    for (int i = 0; i < FLayers->GetCount(); ++i) {
        TBitmap32& pixels = FLayers->LayerAt(i)->GetBitmap();
        if (!replace(pixels)) continue;
        changed = true;
        pixels.Changed();
    }
    // Nothing is reported when no pixel anywhere matched.
    if (changed) LayersChanged();
    return changed;
}

// --- Tools ---

void TBitmapEditor::AddTool(std::shared_ptr<IBitmapEditorTool> NewTool, const QString& Ident)
{
    // Duplicates are not checked; ToolByIdent finds the first entry whose ident matches without
    // regard to case.
    FTools.emplace_back(std::move(NewTool), Ident);
}

std::shared_ptr<IBitmapEditorTool> TBitmapEditor::ToolByIdent(const QString& Ident) const
{
    for (const auto& entry : FTools)
        if (entry.second.compare(Ident, Qt::CaseInsensitive) == 0) return entry.first;
    return nullptr;
}

QString TBitmapEditor::IdentByTool(const IBitmapEditorTool* Tool) const
{
    for (const auto& entry : FTools)
        if (entry.first.get() == Tool) return entry.second;
    return {};
}

void TBitmapEditor::SetTool(std::shared_ptr<IBitmapEditorTool> Value)
{
    if (Value != FTool) ChangeCurrentTool(std::move(Value), false);
}

bool TBitmapEditor::ChangeCurrentTool(std::shared_ptr<IBitmapEditorTool> NewTool, bool ForceChange)
{
    bool result = true;
    if (NewTool == FTool) return result;
    // OnToolChange may veto the change by clearing result. Without ForceChange a veto returns
    // false; with it the change goes ahead and false is still returned.
    if (OnToolChange) {
        OnToolChange(this, FTool.get(), NewTool.get(), result);
        if (!result && !ForceChange) return false;
    }
    // A running operation is completed with the old tool before it is deactivated; the new tool's
    // Activate gets the same result flag.
    EndOperation(true);
    SetCursorActive(false);
    std::shared_ptr<IBitmapEditorTool> old = FTool;
    if (old) old->Deactivate();
    if (NewTool) NewTool->Activate(result);
    FTool = std::move(NewTool);
    if (OnToolChanged) OnToolChanged(this, old.get(), FTool.get());
    UpdateToolCursor();
    return result;
}

std::shared_ptr<IBitmapEditorTool> TBitmapEditor::PushTool(std::shared_ptr<IBitmapEditorTool> NewTool)
{
    std::shared_ptr<IBitmapEditorTool> previous = FTool;
    ChangeCurrentTool(std::move(NewTool), false);
    // The stack holds a single tool: a second push replaces the one saved before.
    FToolStack = previous;
    return previous;
}

std::shared_ptr<IBitmapEditorTool> TBitmapEditor::PopTool()
{
    // The pushed tool becomes current again, or no tool if none was pushed, and the tool that was
    // current is returned.
    std::shared_ptr<IBitmapEditorTool> pushed = std::move(FToolStack);
    FToolStack.reset();
    std::shared_ptr<IBitmapEditorTool> current = FTool;
    ChangeCurrentTool(std::move(pushed), false);
    return current;
}

void TBitmapEditor::SetActiveTool(std::shared_ptr<IBitmapEditorTool> Tool)
{
    if (Tool == FActiveTool) return;
    FActiveTool = std::move(Tool);
    // Clearing the active tool ends an operation, and at that point a pushed tool is popped, so a
    // pushed tool lasts for the operation that follows it.
    if (!FActiveTool && FToolStack) PopTool();
}

// --- Backup of the operation buffer ---

void TBitmapEditor::BeginBackup(TBitmap32& Buffer)
{
    ATELIER_ASSERT(!FBackup.Pending());
    // A layer's bands the history wrote at the update's start stand for its pixels before the operation.
    TLayerStripMemo* memo = nullptr;
    // A buffer that belongs to no layer, such as the base picture or the floating pixels, is
    // backed up without a strip memo.
    for (int i = 0; i < FLayers->GetCount() && !memo; ++i)
        if (&FLayers->LayerAt(i)->GetBitmap() == &Buffer) memo = &FLayers->LayerAt(i)->StripMemo();
    FBackup.Begin(Buffer, FLayersUndoProvider && memo ? &FLayersUndoProvider->Store() : nullptr, memo);
}

void TBitmapEditor::RestoreBackup()
{
    ATELIER_ASSERT(FBackup.Pending());
    // Pixels changed with none reported in this update may lie in any row.
    FBackup.Restore(FChanged && !FPictureNoted);
}

void TBitmapEditor::CancelBackup()
{
    RestoreBackup();
    CommitBackup();
}

void TBitmapEditor::CommitBackup()
{
    ATELIER_ASSERT(FBackup.Pending());
    FBackup.End();
}

// --- Operations ---

void TBitmapEditor::FinishOperation(TToolActionResult State)
{
    // A cancel puts the backed-up pixels back before the update ends; any other result keeps them.
    if (FBackup.Pending()) {
        if (State == tarCancel)
            CancelBackup();
        else
            CommitBackup();
    }
    std::shared_ptr<IBitmapEditorTool> tool = FActiveTool ? FActiveTool : FTool;
    // The float lock taken by BeginOperation is released before EndUpdate, so the next outermost
    // update can drop floating pixels again.
    if (FToolFloatLocked) {
        FToolFloatLocked = false;
        UnlockFloat();
    }
    // The operation ends also when its commit is refused (the item cannot take the picture): a tool left
    // active would take the next press for a continuation and end an update that was never begun.
    TFinally ended([this, tool] {
        if (tool) tool->EndOperation();
        FToolBuffer = nullptr;
        FToolOffset = {};
        SetActiveTool(nullptr);
        FMouseShift = {};
    });
    EndUpdate(true);
}

void TBitmapEditor::BeginOperation(TBitmap32& Buffer, TShiftState Shift, const QPoint& Pos)
{
    std::shared_ptr<IBitmapEditorTool> tool = FTool;
    if (!tool) return;
    bool proceed = true;
    tool->BeginOperation(proceed);
    // A tool that refuses the operation is ended at once, with no update opened and no backup
    // taken.
    if (!proceed) {
        tool->EndOperation();
        FToolBuffer = nullptr;
        FMouseShift = {};
        return;
    }
    FToolBuffer = &Buffer;
    FToolOffset = {};
    const bool running = FActiveTool != nullptr;
    bool tookLock = false;
    if (tool->GetAutoFloat()) {
        // One lock per operation: a further press into a running operation takes no second one.
        if (!FToolFloatLocked) {
            LockFloat();
            FToolFloatLocked = true;
            tookLock = true;
        }
    }
    // The selection is lifted inside the operation's update, so that undoing the operation gives back the
    // picture as it was before; the lift leaves the step to be named by the tool.
    if (!running) BeginUpdate();
    if (tool->GetAutoFloat()) {
        try {
            IBitmapEditorFloatingSelection* floating = GetFloatingSelection();
            if (!floating) {
                // Lifting the selection names the step "Move selection"; a name set only by this
                // lift is cleared so the tool can name the step.
                const bool named = FChangeNamed;
                floating = FloatSelection(faCutMove);
                if (!named && FChangeNamed) {
                    FChangeNamed = false;
                    FChangeAction.clear();
                }
            }
            // With floating pixels, the tool draws into their bitmap, and positions are passed
            // relative to where they float.
            if (floating) {
                FToolBuffer = floating->GetBitmap();
                FToolOffset = floating->GetPosition();
            }
        } catch (...) {
            // A failed lift undoes only what this call took: its float lock and, when it opened
            // one, its update.
            if (tookLock) {
                FToolFloatLocked = false;
                UnlockFloat();
            }
            if (!running) EndUpdate(true);
            FToolBuffer = nullptr;
            tool->EndOperation();
            throw;
        }
    }
    // The backup is taken once, at the start of an operation, of the buffer the tool draws into.
    if (!running) BeginBackup(*FToolBuffer);
    TToolActionResult state = tarContinue;
    try {
        tool->BeginAction(FToolBuffer, Shift, Pos - FToolOffset, state);
    } catch (...) {
        // A failing tool ends its operation as a cancellation that keeps what it drew.
        FinishOperation(tarDone);
        throw;
    }
    // tarContinue keeps the operation and its update open for ContinueOperation and EndOperation;
    // any other result finishes it now.
    if (state == tarContinue) {
        FLastToolPos = Pos;
        FLastToolShift = Shift;
        // The update stays open until the operation ends. Set directly: an operation that ends
        // inside this call never ran and must not pop a pushed tool.
        FActiveTool = tool;
    } else {
        FinishOperation(state);
    }
    Invalidate();
}

void TBitmapEditor::ContinueOperation(TShiftState Shift, const QPoint& Pos)
{
    // Called with no operation running, it throws instead of passing the move to a tool.
    if (!FActiveTool) throw EInvalidOperation(QStringLiteral("Operation is not in progress"));
    std::shared_ptr<IBitmapEditorTool> tool = FActiveTool;
    TToolActionResult state = tarContinue;
    try {
        // FMouseShift is added to the shift state the caller passes.
        tool->ContinueAction(FMouseShift + Shift, Pos - FToolOffset, state);
    } catch (...) {
        if (FActiveTool == tool) FinishOperation(tarDone);
        throw;
    }
    // The tool may have ended the operation itself during the call.
    if (FActiveTool != tool) return;
    FLastToolPos = Pos;
    FLastToolShift = Shift;
    if (state != tarContinue) FinishOperation(state);
    InvalidateChanges();
}

void TBitmapEditor::EndOperation(bool Complete)
{
    if (!FActiveTool) return;
    std::shared_ptr<IBitmapEditorTool> tool = FActiveTool;
    // Complete asks the tool to finish with tarDone, otherwise tarCancel; a tool that answers
    // tarContinue keeps the operation running.
    TToolActionResult state = Complete ? tarDone : tarCancel;
    try {
        tool->EndAction(FMouseShift + FLastToolShift, FLastToolPos - FToolOffset, state);
    } catch (...) {
        if (FActiveTool == tool) FinishOperation(tarDone);
        throw;
    }
    if (FActiveTool != tool) return;
    if (state != tarContinue) FinishOperation(state);
    Invalidate();
}

// --- Selection polygon ---

void TBitmapEditor::BeginSelection()
{
    // Floating pixels are dropped and the polygon cleared only when the selection layer's
    // BeginSelection returns 1.
    if (FSelectionLayer->BeginSelection() == 1) {
        UnfloatSelection(true);
        FSelection.clear();
        FSelectionLayer->UpdateSelection();
    }
}

void TBitmapEditor::EndSelection(TSelectionOperation Operation)
{
    // Only an EndSelection that returns 0 applies; the polygon is swapped out, so it is applied
    // once and FSelection is left empty.
    if (FSelectionLayer->EndSelection() != 0) return;
    if (!FSelection.empty()) {
        TArrayOfFixedPoint polygon;
        polygon.swap(FSelection);
        FMask->ApplySelection(polygon, Operation);
    }
    FSelectionLayer->UpdateSelection();
}

void TBitmapEditor::SetSelection(const TArrayOfFixedPoint& Value)
{
    BeginSelection();
    FSelection = Value;
    EndSelection(soReplace);
}

// The current polygon is applied with the given operation; FSelection is then empty, so the
// soReplace of EndSelection applies nothing more.
void TBitmapEditor::ApplySelection(TSelectionOperation Operation)
{
    BeginSelection();
    TArrayOfFixedPoint polygon;
    polygon.swap(FSelection);
    FMask->ApplySelection(polygon, Operation);
    EndSelection(soReplace);
}

void TBitmapEditor::ClearSelection()
{
    BeginSelection();
    FSelection.clear();
    FMask->Clear(0);
    EndSelection(soReplace);
}

// The polygon is copied out; true when it has points.
bool TBitmapEditor::GetSelectionCopy(TArrayOfFixedPoint& Selection)
{
    Selection = FSelection;
    return !Selection.empty();
}

// --- Floating selection ---

bool TBitmapEditor::GetIsFloating() const
{
    return FMaskLayer && FMaskLayer->Floating();
}

IBitmapEditorFloatingSelection* TBitmapEditor::GetFloatingSelection()
{
    return GetIsFloating() ? FMaskLayer : nullptr;
}

IBitmapEditorFloatingSelection* TBitmapEditor::FloatSelection(TFloatSelectionAction Action)
{
    // Floating pixels stay when no action is asked (faNone) or the same kind of move is asked
    // again. A copy-move always lifts afresh, and so does a switch between moving pixels and
    // moving the mask or layer, or between faMoveMask and faMoveLayer; the old float is dropped
    // into its layer first.
    if (GetIsFloating()) {
        const TFloatSelectionAction floating = FFloatingSelectionLayer->FloatingSelectionAction();
        auto movesMask = [](TFloatSelectionAction a) { return a == faMoveMask || a == faMoveLayer; };
        const bool drop = Action != faNone &&
                          (Action == faCopyMove || movesMask(Action) != movesMask(floating) ||
                           (movesMask(Action) && movesMask(floating) && Action != floating));
        if (!drop) return GetFloatingSelection();
        UnfloatSelection(true);
    }
    // Without a mask there is nothing to lift, and null is returned.
    if (!FMask->GetHasMask()) return nullptr;
    TEditorUpdate update(this);
    NameChange(QStringLiteral("Move selection"));
    TBitmap32& buffer = GetBuffer();
    TBitmap32& floating = FloatingBitmap();
    switch (Action) {
    case faCutMove: FMask->MaskedMove(buffer, floating); break;
    case faCopyMove: FMask->MaskedCopy(buffer, floating); break;
    case faMoveMask:
    // A move of the mask or layer lifts no pixels, so the floating bitmap is emptied.
    case faMoveLayer: floating.SetSize(0, 0); break;
    case faNone: break;
    }
    // The floating pixels start at the top-left of the part of the mask at level 255.
    const QRect bounds = FMask->GetBounds(255);
    FFloatingSelectionLayer->SetPosition({float(bounds.left()), float(bounds.top())});
    FMaskLayer->FloatMask();
    // faNone is recorded as faCutMove, so a later request for a cut-move keeps this float.
    FFloatingSelectionLayer->SetFloatingSelectionAction(Action == faNone ? faCutMove : Action);
    FFloatingSelectionLayer->SetSource(&buffer);
    return GetFloatingSelection();
}

void TBitmapEditor::UnfloatSelection(bool Apply)
{
    // Held so that this update does not drop the selection it is dropping.
    LockFloat();
    TFinally unlock([this] { UnlockFloat(); });
    TEditorUpdate update(this);
    TBitmapEditorLayer* layer = FLayer;
    if (layer) layer->BeginUpdate();
    TFinally endLayer([layer] {
        if (layer) layer->EndUpdate();
    });
    // The layer's position is applied, or with Apply false reset to (0, 0), even when nothing
    // floats.
    if (layer) {
        if (Apply)
            layer->ApplyPosition();
        else
            layer->SetPosition({0, 0});
    }
    if (!GetIsFloating()) return;
    TUpdateGuard<IBitmapEditorMask> maskUpdate(FMask.get());
    if (Apply) {
        const QPoint offset = FMaskLayer->GetOffset();
        // A moved mask records a "Move selection" step and follows the offset of the mask layer.
        if (!offset.isNull()) {
            Changed(QStringLiteral("Move selection"));
            FMask->MoveMask(offset.x(), offset.y());
        }
        TBitmap32* source = FFloatingSelectionLayer->Source();
        ATELIER_ASSERT(source == &GetBuffer());
        const TBitmap32& pixels = FloatingBitmap();
        const TFloatPoint at = FFloatingSelectionLayer->GetPosition();
        // The position is rounded half to even: 2.5 gives 2 and 3.5 gives 4.
        const QRect target(RoundHalfEven(at.X), RoundHalfEven(at.Y), pixels.Width(), pixels.Height());
        StretchNearest(*source, target, QRect(0, 0, source->Width(), source->Height()), pixels,
                       TColor32(FFloatingSelectionLayer->GetOpacity()) | 0xFF00u, {});
        source->Changed();
    }
    // With Apply false the floating pixels are not written back, and only the mask layer is
    // unfloated.
    FMaskLayer->UnfloatMask();
}

void TBitmapEditor::FloatBitmap(int X, int Y, const TBitmap32& Bitmap, bool ClearMask)
{
    TEditorUpdate update(this);
    Changed(QStringLiteral("Change selection"));
    // With ClearMask, or when no mask exists, the mask is replaced by a rectangle of the bitmap's
    // size at the top-left, clipped to the image; otherwise the existing mask is used and X and Y
    // are ignored.
    if (ClearMask || !FMask->GetHasMask()) {
        TUpdateGuard<IBitmapEditorMask> maskUpdate(FMask.get());
        FMask->Clear(0);
        TBitmap32 shape(FImageWidth, FImageHeight);
        const int w = std::min(Bitmap.Width(), FImageWidth), h = std::min(Bitmap.Height(), FImageHeight);
        for (int y = 0; y < h; ++y) std::fill_n(shape.ScanLine(y), w, 0xFFFFFFFFu);
        FMask->AlphaToMask(shape, moReplace);
    } else {
        X = 0;
        Y = 0;
    }
    ATELIER_ASSERT(FMask->GetWidth() == FImageWidth && FMask->GetHeight() == FImageHeight);
    // An empty mask floats nothing, though the "Change selection" step above is already recorded.
    if (FMask->MaskEmpty(255)) return;
    // Checked before anything floats: a failed paste must leave no stale pixels to drop later.
    const QRect bounds = FMask->GetBounds(255);
    // Example: a 100x80 bitmap on a 64x64 image gives a clipped mask of 64x64, which differs from
    // 100x80 and throws.
    if (bounds.width() != Bitmap.Width() || bounds.height() != Bitmap.Height())
        throw EInvalidOperation(QStringLiteral("Floating bitmap size must equal mask rect"));
    FloatingBitmap().Assign(Bitmap);
    FloatSelection(faNone);
    // The offset is set only after the pixels float at the mask bounds, so the float is moved from
    // there by (X, Y).
    if (X != 0 || Y != 0) FMaskLayer->SetOffset({X, Y});
}

void CheckIncomingPictureSize(IBitmapEditor* Editor, int64_t Width, int64_t Height, const QString& What)
{
    // Editors of another class, or without the handler, accept any size unchecked.
    auto* editor = dynamic_cast<TBitmapEditor*>(Editor);
    if (editor && editor->OnCheckPictureSize) editor->OnCheckPictureSize(Width, Height, What);
}

void CheckIncomingPictureColors(IBitmapEditor* Editor, TBitmap32& Picture)
{
    auto* editor = dynamic_cast<TBitmapEditor*>(Editor);
    if (editor && editor->OnCheckPictureColors) editor->OnCheckPictureColors(Picture);
}

bool ReadIncomingPicture(IBitmapEditor* Editor, TBitmapEditor::TIncomingRead Read, std::function<void()> Done)
{
    auto* editor = dynamic_cast<TBitmapEditor*>(Editor);
    // False when the editor is not a TBitmapEditor or has no handler; otherwise the handler's
    // answer.
    return editor && editor->OnReadIncoming && editor->OnReadIncoming(std::move(Read), std::move(Done));
}
