#include "koBitmapEditorUndo.h"

#include "koBitmapEditor.h"
#include "koBitmapEditorLayerFile.h"
#include "platform/Exceptions.h"
#include "platform/UpdateGuard.h"

#include <algorithm>
#include <limits>

// --- TBitmapEditorUndoProviders ---

void TBitmapEditorUndoProviders::RestoreState(TStream& Stream)
{
    FBitmapEditor->LockFloat();
    TFinally unlockFloat([this] { FBitmapEditor->UnlockFloat(); });
    FBitmapEditor->BeginUpdate();
    TFinally endUpdate([this] { FBitmapEditor->EndUpdate(true); });
    TUndoProviders::RestoreState(Stream);
    // A restored floating selection belongs to the restored layers, not to the bitmap it came from.
    if (FBitmapEditor->GetIsFloating()) FBitmapEditor->FloatingSelectionLayer()->SetSource(&FBitmapEditor->GetBuffer());
}

// --- Hot spot ---

void TBitmapEditorHotspotUndoProvider::SaveState(TStream& Stream)
{
    const QPoint hotSpot = FBitmapEditor->GetHotSpot();
    if (hotSpot.x() < 0) return;
    Stream.WriteDWord(uint32_t(hotSpot.x()));
    Stream.WriteDWord(uint32_t(hotSpot.y()));
}

void TBitmapEditorHotspotUndoProvider::RestoreState(TStream& Stream)
{
    // Images without a hot spot never get one from a snapshot.
    if (FBitmapEditor->GetHotSpot().x() < 0) return;
    const auto x = int32_t(Stream.ReadDWord());
    const auto y = int32_t(Stream.ReadDWord());
    FBitmapEditor->SetHotSpot({x, y});
}

// --- Base image ---

void TBitmapEditorBufferUndoProvider::SaveState(TStream& Stream)
{
    const QPoint size = FBitmapEditor->GetImageSize();
    const TBitmap32& buffer = FBitmapEditor->GetImageBitmap();
    const bool stored = !buffer.Empty() && FBitmapEditor->GetLayers()->GetCount() == 0;
    const int64_t pixels = int64_t(size.x()) * size.y();
    const int32_t marker = stored ? int32_t(std::clamp<int64_t>(pixels, 1, std::numeric_limits<int32_t>::max())) : 0;
    Stream.WriteDWord(uint32_t(marker));
    Stream.WriteDWord(uint32_t(size.x()));
    Stream.WriteDWord(uint32_t(size.y()));
    if (marker > 0) WritePixelBlock(Stream, buffer);
}

void TBitmapEditorBufferUndoProvider::RestoreState(TStream& Stream)
{
    TStreamReader reader(Stream);
    TBinaryReader& r = reader.Reader();
    const auto marker = int32_t(r.ReadU32("Base image state"));
    const auto width = int32_t(r.ReadU32("Base image state"));
    const auto height = int32_t(r.ReadU32("Base image state"));
    if (!ValidLayerSize(width, height))
        throw EBinaryReadError(QStringLiteral("The base image state has the size %1 x %2, which is not valid.")
                                   .arg(width).arg(height));
    TBitmap32 pixels;
    if (marker > 0)
        pixels = ReadPixelBlock(r, width, height, QStringLiteral("Base image state"));
    else
        pixels.SetSize(width, height);
    reader.Finish();

    FBitmapEditor->SetImageSize({width, height});
    TBitmap32& buffer = FBitmapEditor->GetImageBitmap();
    {
        // The size and the pixels arrive together: one change event.
        auto onChange = std::move(buffer.OnChange);
        TFinally rebind([&] { buffer.OnChange = std::move(onChange); });
        buffer = std::move(pixels);
    }
    buffer.Changed();
}

// --- Layers ---

void TBitmapEditorLayersUndoProvider::SaveState(TStream& Stream)
{
    FBitmapEditor->GetLayers()->SaveState(Stream);
}

void TBitmapEditorLayersUndoProvider::RestoreState(TStream& Stream)
{
    FBitmapEditor->GetLayers()->LoadState(Stream);
}

// --- The editor's provider set ---

void TBitmapEditor::CreateUndoProviders()
{
    ATELIER_ASSERT(FMask && FSelectionUndoProvider);
    auto providers = std::make_shared<TBitmapEditorUndoProviders>(this);
    providers->RegisterProvider(FMask);
    providers->RegisterProvider(std::make_shared<TBitmapEditorBufferUndoProvider>(this));
    providers->RegisterProvider(std::make_shared<TBitmapEditorLayersUndoProvider>(this));
    providers->RegisterProvider(FSelectionUndoProvider);
    providers->RegisterProvider(std::make_shared<TBitmapEditorHotspotUndoProvider>(this));
    FUndoProviders = std::move(providers);
}
