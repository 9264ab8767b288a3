#include "koBitmapEditor.h"

#include "platform/Draw32.h"
#include "platform/Exceptions.h"
#include "platform/UpdateGuard.h"
#include "shell/koCursorService.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(lcBitmapEditor, "atelier.bitmapeditor")

namespace {

// BeginUpdate / EndUpdate(true) of the editor for a scope.
class TEditorUpdate {
public:
    explicit TEditorUpdate(TBitmapEditor* Editor) : FEditor(Editor), FExceptions(std::uncaught_exceptions())
    {
        FEditor->BeginUpdate();
    }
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

TBitmapEditor::TBitmapEditor(QWidget* AOwner) : QWidget(AOwner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);

    FImageBitmap.SetSize(64, 64);
    FImageBitmap.Clear(0x7FFFFFFF);
    FImageWidth = 64;
    FImageHeight = 64;
    FOverSize = std::max(2, 64 / 10);
    FImageBitmap.OnChange = [this](TBitmap32&) { ImageBitmapChanged(); };

    FLayers = std::make_unique<TBitmapEditorLayers>(this);
    FLayers->Subscribe(this);

    FFloatingSelectionLayer = std::make_unique<TFloatingSelectionLayer>(this);
    FFloatingSelectionLayer->SetInternal(true);
    FFloatingSelectionLayer->SetName(QStringLiteral("(Floating selection)"));

    CreateGridPatternMajor(0x55555555, 0xFF353535, 0xFFA0A0A0);
    CreateGridPatternMinor(0x55555555, 0xFFA0A0A0, 0xFFBFBFBF);

    SetBackgroundColor(bcMedium);

    FMask = std::make_shared<TBitmapEditorMask>(FImageBitmap.Width(), FImageBitmap.Height());
    // @@view-create@@
    FMask->Subscribe(this);
}

TBitmapEditor::~TBitmapEditor()
{
    FDestroying = true;
    LockUpdate();
    OnChange = nullptr;
    OnChanged = nullptr;
    try {
        // @@operation-destroy@@
        UnfloatSelection(false);
        FMask->Unsubscribe(this);
        NotifyEach(FSubscriptions, true, [this](IBitmapEditorNotification* Subscriber) {
            Subscriber->BitmapEditorNotification(this, enUnsubscribed);
        });
        SetLayer(nullptr);
        FLayers->Clear();
        FLayers->Unsubscribe(this);
        FMask->Clear(0);
    } catch (...) {
        HandleEventException();
    }
    // @@view-destroy@@
    FFloatingSelectionLayer.reset();
    FLayers.reset();
    FMask.reset();
    FToolStateList.clear();
}

void TBitmapEditor::Notify(uint8_t Kind)
{
    NotifyLastToFirst(FSubscriptions,
                      [this, Kind](IBitmapEditorNotification* Subscriber) { Subscriber->BitmapEditorNotification(this, Kind); });
}

void TBitmapEditor::Subscribe(IBitmapEditorNotification* Subscriber)
{
    FSubscriptions.Add(Subscriber);
    Subscriber->BitmapEditorNotification(this, enSubscribed);
}

void TBitmapEditor::Unsubscribe(IBitmapEditorNotification* Subscriber)
{
    if (FSubscriptions.Remove(Subscriber)) Subscriber->BitmapEditorNotification(this, enUnsubscribed);
}

// --- Update cycle ---

void TBitmapEditor::BeginUpdate()
{
    if (FUpdateCount == 0 && FBusyCount > 0)
        throw EAssertionFailed(QStringLiteral("TBitmapEditor.BeginUpdate while busy"));
    if (++FUpdateCount == 1) Notify(enBeginUpdate);
    if (FUpdateCount == 1 && FLockFloatCount == 0) {
        if (FLayer) FLayer->ApplyPosition();
        if (SelectionFloats()) UnfloatSelection(true);
    }
}

void TBitmapEditor::Changed(const QString& Action)
{
    if (FLockUpdateCount > 0) return;
    TEditorUpdate update(this);
    const bool first = !FChanged;
    FChanged = true;
    if (first || FChangeAction.isEmpty()) FChangeAction = Action;
    if (first && OnChange) OnChange(this);
}

void TBitmapEditor::EndUpdate(bool Commit)
{
    if (FUpdateCount <= 0) throw EAssertionFailed(QStringLiteral("Unpaired TBitmapEditor.EndUpdate"));
    TFinally leave([this] { --FUpdateCount; });
    if (FUpdateCount != 1) return;

    ResizeImage(FImageWidth, FImageHeight, 0, 0, raCenter);
    if (FChanged) {
        FChanged = false;
        if (Commit) {
            {
                LockUpdate();
                TFinally unlock([this] { UnlockUpdate(); });
                SaveBitmap();
            }
            Notify(enCommitted);
        } else {
            Notify(enUncommitted);
        }
        if (OnChanged) OnChanged(this);
    } else {
        Notify(enUnchanged);
    }
    if (FBusyCount > 0) {
        qCDebug(lcBitmapEditor) << "Missing EndBusy at end of BeginUpdate...EndUpdate";
        FBusyCount = 1;
        EndBusy();
    }
    update();
}

void TBitmapEditor::UnlockUpdate()
{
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
    if (!FLayer && FLayers->GetCount() > 0) SetLayer(FirstSelectedLayer());
    return FLayer;
}

void TBitmapEditor::SetLayer(IBitmapEditorLayer* Value)
{
    auto* layer = dynamic_cast<TBitmapEditorLayer*>(Value);
    if (layer == FLayer) return;
    if (FLayer) FLayer->ApplyPosition();
    if (SelectionFloats()) UnfloatSelection(true);
    if (FLayer) FLayer->Unsubscribe(this);
    FLayer = layer;
    if (FLayer) FLayer->Subscribe(this);
}

TBitmap32& TBitmapEditor::GetBuffer()
{
    IBitmapEditorLayer* layer = Layer();
    return layer ? layer->GetBitmap() : FImageBitmap;
}

void TBitmapEditor::LayersNotification(IBitmapEditorLayers*, IBitmapEditorLayer* Layer, uint8_t Kind)
{
    switch (Kind) {
    case lnUnsubscribed:
    case lnRemoved:
        if (Layer && Layer == FLayer) {
            // The layer is on its way out: nothing of it is worth baking in.
            FLayer->Unsubscribe(this);
            FLayer = nullptr;
            if (!FDestroying) SetLayer(FirstSelectedLayer());
        }
        break;
    case lnChanged:
        if (SelectionFloats()) UnfloatSelection(true);
        if (Layer) {
            if (Layer->GetSelected() && (!FLayer || FLayers->IndexOf(Layer) < FLayers->IndexOf(FLayer)))
                SetLayer(Layer);
            else if (Layer == FLayer && !Layer->GetSelected())
                SetLayer(FirstSelectedLayer());
        }
        break;
    case lnAdded:
        if (FLayers->GetCount() == 1 && Layer) {
            TBitmap32& pixels = Layer->GetBitmap();
            pixels.Assign(FImageBitmap);
            FImageBitmap.Clear(0);
            pixels.Changed();
        }
        break;
    default:
        break;
    }
}

void TBitmapEditor::MaskNotification(IBitmapEditorMask*, uint8_t Kind)
{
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
    update();
}

void TBitmapEditor::SetColorHotSpot(TColor32 Value)
{
    if (Value == FColorHotSpot) return;
    FColorHotSpot = Value;
    update();
}

void TBitmapEditor::SetBackgroundColor(TBackgroundColor Value)
{
    if (Value == FBackgroundColor) return;
    FBackgroundColor = Value;
    if (Value != bcCustom) {
        FCheckerColors = BackgroundCheckerColors(Value);
        update();
    }
}

void TBitmapEditor::SetCheckerColors(const TCheckerColors& Value)
{
    FCheckerColors = Value;
    FBackgroundColor = bcCustom;
    update();
}

void TBitmapEditor::SetGrid(bool Value)
{
    if (Value == FGrid) return;
    FGrid = Value;
    update();
}

std::vector<TColor32> TBitmapEditor::CreateGridPattern(uint32_t Pattern, TColor32 ColorOn, TColor32 ColorOff)
{
    std::vector<TColor32> stipple(32);
    for (int i = 0; i < 32; ++i) stipple[size_t(i)] = (Pattern >> (31 - i)) & 1 ? ColorOn : ColorOff;
    return stipple;
}

void TBitmapEditor::SetGridPatternMajor(const std::vector<TColor32>& Value)
{
    FGridStippleMajor = Value;
    if (FGrid) update();
}

void TBitmapEditor::SetGridPatternMinor(const std::vector<TColor32>& Value)
{
    FGridStippleMinor = Value;
    if (FGrid) update();
}

void TBitmapEditor::CreateGridPatternMajor(uint32_t Pattern, TColor32 ColorOn, TColor32 ColorOff)
{
    SetGridPatternMajor(CreateGridPattern(Pattern, ColorOn, ColorOff));
}

void TBitmapEditor::CreateGridPatternMinor(uint32_t Pattern, TColor32 ColorOn, TColor32 ColorOff)
{
    SetGridPatternMinor(CreateGridPattern(Pattern, ColorOn, ColorOff));
}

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
    TEditorUpdate update(this);
    {
        LockUpdate();
        TFinally unlock([this] { UnlockUpdate(); });
        FPixelFormat = Value.PixelFormat();
        FBitmap = Value;
    }
    ReloadBitmap();
}

void TBitmapEditor::BitmapChanged()
{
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

    FLayers->Clear();
    FMask->Clear(0);
    const int width = FBitmap.Width();
    const int height = FBitmap.Height();
    DoSetImageSize(width, height);

    {
        // The size and pixels arrive together; one change event follows.
        auto onChange = std::move(FImageBitmap.OnChange);
        TFinally rebind([&] { FImageBitmap.OnChange = std::move(onChange); });
        FImageBitmap.SetSize(width, height);
        if (FBitmap.PixelFormat() == pf32bit) {
            for (int y = 0; y < height; ++y)
                std::memcpy(FImageBitmap.ScanLine(y), FBitmap.ScanLine(y), size_t(width) * 4);
        } else if (width > 0 && height > 0) {
            // Palette images resolve through their colour table; nothing but 32 bits carries alpha.
            TBitmap opaque = FBitmap;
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

void TBitmapEditor::ImageBitmapChanged()
{
    DoSetImageSize(FImageBitmap.Width(), FImageBitmap.Height());
    if (FMask && (FMask->GetWidth() != FImageBitmap.Width() || FMask->GetHeight() != FImageBitmap.Height())) {
        FMask->LockUpdate();
        TFinally unlock([this] { FMask->UnlockUpdate(); });
        FMask->Resize(FImageWidth, FImageHeight, 0, 0);
    }
}

// --- Image size ---

bool TBitmapEditor::DoSetImageSize(int Width, int Height)
{
    if (Width == FImageWidth && Height == FImageHeight) return false;
    TEditorUpdate update(this);
    FImageWidth = Width;
    FImageHeight = Height;
    FOverSize = std::max(2, std::max(Width, Height) / 10);
    return true;
}

void TBitmapEditor::SetImageSize(const QPoint& Value)
{
    TEditorUpdate update(this);
    DoSetImageSize(Value.x(), Value.y());
}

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
    if (Bitmap.Width() == FImageWidth && Bitmap.Height() == FImageHeight) return false;
    TBitmap32 resized(FImageWidth, FImageHeight);
    CopyBitmap(resized, -Offset.x(), -Offset.y(), Bitmap);
    {
        auto onChange = std::move(Bitmap.OnChange);
        TFinally rebind([&] { Bitmap.OnChange = std::move(onChange); });
        Bitmap = std::move(resized);
    }
    Bitmap.Changed();
    return true;
}

void TBitmapEditor::ResizeImage(int NewWidth, int NewHeight, int OffsetX, int OffsetY, TResizeAlignment Alignment)
{
    TEditorUpdate update(this);
    bool effective = DoSetImageSize(NewWidth, NewHeight);
    auto offsetFor = [&](int oldWidth, int oldHeight) {
        return GetResizeOffset(oldWidth, oldHeight, FImageWidth, FImageHeight, OffsetX, OffsetY, Alignment);
    };
    if (FMask->GetWidth() != FImageWidth || FMask->GetHeight() != FImageHeight) {
        const QPoint offset = offsetFor(FMask->GetWidth(), FMask->GetHeight());
        // Locked, so the step is named after the resize and not after the selection it moves.
        FMask->LockUpdate();
        TFinally unlock([this] { FMask->UnlockUpdate(); });
        FMask->Resize(FImageWidth, FImageHeight, offset.x(), offset.y());
        effective = true;
    }
    if (FLayers->GetCount() == 0) {
        effective |= ResizeBitmap(FImageBitmap, offsetFor(FImageBitmap.Width(), FImageBitmap.Height()));
    } else {
        if (FImageBitmap.Width() != FImageWidth || FImageBitmap.Height() != FImageHeight) {
            auto onChange = std::move(FImageBitmap.OnChange);
            TFinally rebind([&] { FImageBitmap.OnChange = std::move(onChange); });
            FImageBitmap.SetSize(FImageWidth, FImageHeight);
            FImageBitmap.Clear(0);
            effective = true;
        }
        for (int i = 0; i < FLayers->GetCount(); ++i) {
            TBitmap32& pixels = FLayers->LayerAt(i)->GetBitmap();
            effective |= ResizeBitmap(pixels, offsetFor(pixels.Width(), pixels.Height()));
        }
    }
    if (effective) Changed(QStringLiteral("Change size"));
}

// --- Flattening ---

void TBitmapEditor::SaveToBitmap32(TBitmap32& Bitmap, bool Opaque)
{
    Bitmap.Assign(FImageBitmap);
    const bool floats = SelectionFloats();
    bool floatDrawn = false;
    for (int i = 0; i < FLayers->GetCount(); ++i) {
        TBitmapEditorLayer* layer = FLayers->LayerAt(i);
        if (layer->GetEnabled() && !layer->GetInternal()) layer->DrawTo(Bitmap);
        if (floats && !floatDrawn && layer->GetSelected()) {
            FFloatingSelectionLayer->DrawTo(Bitmap);
            floatDrawn = true;
        }
    }
    if (floats && !floatDrawn) FFloatingSelectionLayer->DrawTo(Bitmap);

    const int width = std::min(FImageWidth, Bitmap.Width());
    const int height = std::min(FImageHeight, Bitmap.Height());
    for (int y = 0; y < height; ++y) {
        TColor32* row = Bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            TColor32& pixel = row[x];
            if (Opaque) {
                const TColor32 alpha = pixel >> 24;
                if (alpha == 0) {
                    pixel = FColorOpaque;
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
}

void TBitmapEditor::SaveToBitmap(TBitmap& Bitmap)
{
    TBitmap32 flat;
    SaveToBitmap32(flat, FOpaque);
    Bitmap = TBitmap::FromQImage(flat.ToQImage());
}

void TBitmapEditor::SaveBitmap()
{
    SaveToBitmap(FBitmap);
}

bool TBitmapEditor::ReplaceColor(TColor32 OldColor, TColor32 NewColor)
{
    if ((OldColor & 0xFFFFFF) == (NewColor & 0xFFFFFF)) return false;
    TEditorUpdate update(this);
    bool changed = false;
    const TColor32 key = OldColor & 0xFFFFFF;
    const TColor32 replacement = NewColor & 0xFFFFFF;
    for (int y = 0; y < FImageBitmap.Height(); ++y) {
        TColor32* row = FImageBitmap.ScanLine(y);
        for (int x = 0; x < FImageBitmap.Width(); ++x) {
            if ((row[x] & 0xFFFFFF) == key) {
                row[x] = (row[x] & 0xFF000000u) | replacement;
                changed = true;
            }
        }
    }
    return changed;
}
