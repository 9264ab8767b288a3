/*
 * Implements the magic wand tool. A left press clamps the click into the buffer and runs a seed
 * fill from that pixel to build a strength map: the region reached from the seed, or the whole
 * image, as the Contiguous option says. That map is fitted to the editor's mask size and combined
 * with the mask in the editor's selection mode, after a blur when Feather is positive. The mask
 * change sits inside a BeginSelection/EndSelection pair that a scope guard closes, even when an
 * exception leaves the block. The factory is created once by Initialize and released by Finalize.
 */
#include "koBitmapEditorToolSelectWand.h"

#include "koBitmapEditorToolSelectWandOptions.h"

#include "platform/Exceptions.h"
#include "shell/koCursorService.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Null until Initialize runs and again after Finalize, which lets Initialize be called more than
// once without making a second factory.
std::unique_ptr<TBitmapEditorToolFactory> WandFactory;

// The map laid on a mask of another size: what lies outside it is not selected.
const uint8_t* FitToMask(const TByteMap& Map, IBitmapEditorMask* Mask, TByteMap& Fitted)
{
    // When the sizes match, Map's own bits are returned and Fitted stays untouched, so the result
    // points into Map and lives only as long as Map does.
    if (Map.Width() == Mask->GetWidth() && Map.Height() == Mask->GetHeight()) return Map.Bits();
    Fitted.SetSize(Mask->GetWidth(), Mask->GetHeight());
    Fitted.Clear(0);
    // Otherwise the overlapping rectangle is copied row by row into a zeroed map of the mask's
    // size. For example, a 100×80 map on a 120×60 mask copies the first 100 bytes of the top 60
    // rows and leaves the rest 0, which is unselected.
    const int w = std::min(Map.Width(), Fitted.Width());
    for (int y = 0; y < std::min(Map.Height(), Fitted.Height()); ++y) std::memcpy(Fitted.ScanLine(y), Map.ScanLine(y), size_t(w));
    return Fitted.Bits();
}

} // namespace

void BuildToleranceMap(const TBitmap32& Bitmap, const QPoint& Seed, TColorDistanceProc DistanceProc, int Upper,
                       int Lower, TByteMap& Map)
{
    // An empty bitmap gets an empty map of its own size and no fill. Otherwise the fill's global
    // map is swapped into Map instead of being copied.
    TSeedFill fill(Bitmap);
    if (Bitmap.Empty()) {
        Map.SetSize(Bitmap.Width(), Bitmap.Height());
        return;
    }
    fill.SetFillPoint(Seed);
    fill.SetUpperLimit(Upper);
    fill.SetLowerLimit(Lower);
    fill.ComputeGlobalMap(DistanceProc);
    Map.Swap(fill.ToleranceMap());
}

const TBitmapEditorDescriptor TBitmapEditorToolSelectWand::Descriptor{
    .Caption = "Select fuzzy", .Glyph = "TOOL_WAND22", .GlyphIdent = "sel.wand"};

void TBitmapEditorToolSelectWand::Activate(bool& Continue)
{
    inherited::Activate(Continue);
    LoadCursors("TOOL_SELECT_WAND", "TOOL_SELECT_WAND_ADD", "TOOL_SELECT_WAND_SUB", "TOOL_SELECT_WAND_AND");
}

void TBitmapEditorToolSelectWand::CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options)
{
    Options = std::make_shared<TBitmapEditorToolSelectWandOptions>();
    Name = QStringLiteral("Select\\Fuzzy");
}

std::unique_ptr<IBitmapEditorToolOptionsPanel> TBitmapEditorToolSelectWand::CreateOptionsPanel()
{
    return std::make_unique<TFrameBitmapEditorToolSelectWandOptions>(this);
}

void TBitmapEditorToolSelectWand::BeginAction(TBitmap32* Buffer, TShiftState Shift, const QPoint& Pos,
                                              TToolActionResult& State)
{
    inherited::BeginAction(Buffer, Shift, Pos, State);
    // Only a left press on a non-empty buffer selects; any other press cancels.
    if (!Shift.Contains(ssLeft) || !Buffer || Buffer->Empty()) {
        State = tarCancel;
        return;
    }
    // A press outside the image is pulled to the nearest pixel: (-5, 300) on a 200×100 buffer
    // seeds at (0, 99).
    const QPoint seed(std::clamp(Pos.x(), 0, Buffer->Width() - 1), std::clamp(Pos.y(), 0, Buffer->Height() - 1));
    TSeedFill fill(*Buffer);
    fill.SetAnimate(false);
    fill.SetFillPoint(seed);
    TColorDistanceProc distance = nullptr;
    SetupSeedFill(GetOptions(), Shift, fill, distance);
    ISettingValues* values = OptionValues();
    // Contiguous keeps the region reached from the seed; otherwise every pixel is scored against
    // the seed's colour, connected or not.
    if (values->GetValue(QStringLiteral("Contiguous")).toBool())
        fill.ComputeToleranceMap(distance);
    else
        fill.ComputeGlobalMap(distance);

    IBitmapEditor* editor = BitmapEditor();
    editor->BeginSelection();
    {
        // The destructor runs EndSelection(soReplace) when the block ends, by return or by
        // exception, so each BeginSelection is matched.
        struct TCloseBatch {
            IBitmapEditor* Editor;
            ~TCloseBatch() { Editor->EndSelection(soReplace); }
        } close{editor};
        editor->Changed(GetCaption());
        IBitmapEditorMask* mask = editor->GetMask();
        TByteMap fitted;
        // fitted must outlive map, because map may point into it.
        const uint8_t* map = FitToMask(fill.ToleranceMap(), mask, fitted);
        const int feather = values->GetValue(QStringLiteral("Feather")).toInt();
        // With a feather, the map first replaces a scratch mask, that mask is blurred by the
        // feather radius, and only the softened result is combined with the real mask in the
        // editor's mode. A feather of 0 combines the hard map directly.
        if (feather > 0) {
            std::unique_ptr<IBitmapEditorMask> soft = mask->CreateMask(mask->GetWidth(), mask->GetHeight());
            soft->ApplyMask(map, soReplace);
            soft->Blur(float(feather));
            mask->ApplyMask(soft->GetBits(), editor->GetSelectMode());
        } else {
            mask->ApplyMask(map, editor->GetSelectMode());
        }
    }
    // Changed is reported once inside the batch before the mask changes and again after the batch
    // has closed.
    editor->Changed(GetCaption());
    State = tarDone;
}

void koBitmapEditorToolSelectWand_Initialize()
{
    // Later calls keep the first factory.
    if (WandFactory) return;
    WandFactory = std::make_unique<TBitmapEditorToolFactory>(TBitmapEditorToolSelectWand::ClassInfo(),
                                                             QStringLiteral("sel.wand"), QStringLiteral("select"), 0);
}

void koBitmapEditorToolSelectWand_Finalize()
{
    WandFactory.reset();
}
