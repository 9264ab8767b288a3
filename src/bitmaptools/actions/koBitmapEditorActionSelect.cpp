/*
 * Implements the Selection menu's actions on the editor's selection mask. The immediate actions
 * run through TCustomBitmapEditorActionSelect::Execute, which opens one editor update, records an
 * undo step named after the action, and then calls DoExecute on the editor's current buffer.
 * Feather, Grow and Shrink instead go through the prompting base: they read a radius from a
 * trackbar row and change only the mask inside MaskUpdate. Initialize fills a file-level list of
 * factories for the group and its items, and Finalize empties that list.
 */
#include "koBitmapEditorActionSelect.h"

#include "platform/Draw32.h"
#include "platform/Exceptions.h"
#include "platform/PolygonCoverage.h"
#include "platform/UpdateGuard.h"

#include <memory>
#include <vector>

namespace {

// Owns the factories for as long as the actions stay registered; a non-empty list means Initialize
// has already run.
std::vector<std::unique_ptr<TBitmapEditorActionFactory>> SelectFactories;

// The rectangle as the closed five-vertex polygon the selection tools make.
TArrayOfFixedPoint RectPolygon(int Left, int Top, int Right, int Bottom)
{
    // Right and Bottom are exclusive edges. Select All passes (0, 0)-(Width, Height), and Trim
    // passes one past its last opaque column and row.
    return {FixedPoint(Left, Top), FixedPoint(Right, Top), FixedPoint(Right, Bottom), FixedPoint(Left, Bottom),
            FixedPoint(Left, Top)};
}

bool MaskHasSelection(IBitmapEditor* Editor)
{
    // Returns false for a missing editor, for a missing mask, or for a mask that reports nothing
    // selected.
    return Editor && Editor->GetMask() && Editor->GetMask()->GetHasMask();
}

// A mask update that is closed also when the work raises.
template <class Work>
void MaskUpdate(IBitmapEditorMask* Mask, Work&& work)
{
    // EndUpdate runs on every exit, but Changed is reached only when the work returns normally,
    // and then still inside the open update.
    Mask->BeginUpdate();
    TFinally end([Mask] { Mask->EndUpdate(); });
    work();
    Mask->Changed();
}

// A radius row of the selection prompts; the dialog shows no preview, since only the mask changes.
TTrackBarItem* AddRadiusRow(TFormPromptValueTrackbar* Dialog, const QVariant& Min, const QVariant& Step,
                            float Radius, const char* LabelMin)
{
    // Only the preview option is removed; the dialog keeps the rest of the options it came with.
    TPromptValueOptions options = Dialog->Options();
    options.Exclude(pvoAllowPreview);
    Dialog->SetOptions(options);
    TTrackBarItem* row = Dialog->TrackBars()->Add();
    row->MinValue = Min;
    row->MaxValue = 100;
    row->Step = Step;
    // Min and Step come from the caller (0.1 for Feather, 1 for Grow and Shrink), while the
    // maximum is fixed at 100 and the default at 1.
    row->DefaultValue = 1;
    row->Value = double(Radius);
    row->LabelCaption = QStringLiteral("Radius: <pos>");
    row->LabelMin = QLatin1String(LabelMin);
    row->LabelMax = QStringLiteral("100");
    return row;
}

} // namespace

// --- TBitmapEditorActionSelectGroup ---

const TBitmapEditorDescriptor TBitmapEditorActionSelectGroup::Descriptor{
    .Caption = "Selection", .Glyph = "ACTION_SELECT16", .GlyphIdent = "select"};

// --- TCustomBitmapEditorActionSelect ---

void TCustomBitmapEditorActionSelect::Execute(TBitmap32&)
{
    IBitmapEditor* editor = BitmapEditor();
    editor->BeginUpdate();
    // EndUpdate(true) closes the update on every exit, also when DoExecute raises; the Buffer
    // argument is not used.
    TFinally end([editor] { editor->EndUpdate(true); });
    // First, so that the undo step carries the action's caption.
    editor->Changed(GetCaption());
    // The outermost update applied a floating selection: the buffer to work on may be another now.
    DoExecute(editor->GetBuffer());
}

bool TCustomBitmapEditorActionSelect::HasSelection() { return MaskHasSelection(BitmapEditor()); }

// --- Select All ---

const TBitmapEditorDescriptor TBitmapEditorActionSelectAll::Descriptor{
    .Caption = "Select All", .ShortCut = TShortCut(0x4041), .Glyph = "ACTION_SELECT_ALL16", .GlyphIdent = "select.all"};

bool TBitmapEditorActionSelectAll::GetEnabled() { return true; }

void TBitmapEditorActionSelectAll::DoExecute(TBitmap32& Buffer)
{
    // The rectangle follows the buffer's size, so everything in the current buffer is selected.
    BitmapEditor()->SetSelection(RectPolygon(0, 0, Buffer.Width(), Buffer.Height()));
}

// --- Clear ---

const TBitmapEditorDescriptor TBitmapEditorActionSelectClear::Descriptor{
    .Caption = "Clear", .Hint = "Clear selected area", .ShortCut = TShortCut(0x002E), .Glyph = "ACTION_SELECT_CLEAR16",
    .GlyphIdent = "select.clear"};

bool TBitmapEditorActionSelectClear::GetEnabled() { return HasSelection(); }

void TBitmapEditorActionSelectClear::DoExecute(TBitmap32& Buffer)
{
    // Fills the masked pixels of the given buffer with the editor's transparent colour.
    BitmapEditor()->GetMask()->MaskedClear(Buffer, BitmapEditor()->GetColorTransparent());
}

// --- Deselect ---

const TBitmapEditorDescriptor TBitmapEditorActionSelectRemove::Descriptor{
    .Caption = "Deselect", .Hint = "Remove current selection", .ShortCut = TShortCut(0x4044),
    .Glyph = "ACTION_SELECT_NONE16", .GlyphIdent = "select.remove"};

bool TBitmapEditorActionSelectRemove::GetEnabled() { return HasSelection(); }

void TBitmapEditorActionSelectRemove::DoExecute(TBitmap32&) { BitmapEditor()->GetMask()->Clear(0); }

// --- Crop ---

const TBitmapEditorDescriptor TBitmapEditorActionSelectCrop::Descriptor{
    .Caption = "Crop", .Hint = "Crop to selection", .Glyph = "ACTION_SELECT_CROP16", .GlyphIdent = "select.crop"};

bool TBitmapEditorActionSelectCrop::GetEnabled() { return HasSelection(); }

void TBitmapEditorActionSelectCrop::DoExecute(TBitmap32&)
{
    // Every byte above 0 counts, whatever the mask's own tolerance.
    const QRect bounds = BitmapEditor()->GetMask()->GetBounds(0);
    // With no mask byte above 0 there is nothing to crop to, and the image keeps its size.
    if (bounds.isEmpty()) return;
    // Passes the bounds' size as the new size and their top-left corner as the offset, with
    // top-left anchoring: a 40 x 40 bounds at (10, 20) gives a 40 x 40 image.
    BitmapEditor()->ResizeImage(bounds.width(), bounds.height(), bounds.left(), bounds.top(), raTopLeft);
}

// --- Trim ---

const TBitmapEditorDescriptor TBitmapEditorActionSelectTrim::Descriptor{
    .Caption = "Trim", .Hint = "Trim bitmap", .Glyph = "ACTION_SELECT_TRIM16", .GlyphIdent = "select.trim"};

bool TBitmapEditorActionSelectTrim::GetEnabled() { return true; }

void TBitmapEditorActionSelectTrim::DoExecute(TBitmap32&)
{
    IBitmapEditor* editor = BitmapEditor();
    // A floating selection is put down first, so the scan sees the pixels it held.
    editor->UnfloatSelection(true);
    TBitmap32& pixels = editor->GetBuffer();
    const int width = pixels.Width();
    const int height = pixels.Height();
    // Any first hit overrides these start values: top and left only shrink toward hits, and right
    // and bottom are exclusive ends that only grow. found separates an image with no hit from one
    // whose only hit is at the last corner.
    int left = width - 1, top = height - 1, right = 0, bottom = 0;
    bool found = false;
    for (int y = 0; y < height; ++y) {
        const TColor32* row = pixels.ScanLine(y);
        int x = 0;
        while (x < width) {
            if (AlphaComponent(row[x]) == 0) {
                ++x;
                continue;
            }
            found = true;
            top = std::min(top, y);
            // Rows are visited top to bottom, so the last row with a hit sets bottom.
            bottom = y + 1;
            // A hit inside the extent found so far cannot widen it, up to the extent's right end.
            if (x > left && x + 1 < right) {
                // With left 3 and right 8 from an earlier row, a hit at 5 moves x to 8, and pixels
                // 6 and 7 are not read.
                x = right;
                continue;
            }
            left = std::min(left, x);
            right = std::max(right, x + 1);
            ++x;
        }
    }
    // An image with no pixel whose alpha is above 0, or an image of no size, ends with nothing
    // selected.
    if (!found)
        editor->GetMask()->Clear(0);
    else
        editor->SetSelection(RectPolygon(left, top, right, bottom));
}

// --- Invert ---

const TBitmapEditorDescriptor TBitmapEditorActionSelectInvert::Descriptor{
    .Caption = "Invert", .Hint = "Invert selection", .ShortCut = TShortCut(0x6049)};

TGlyphHandle TBitmapEditorActionSelectInvert::GetGlyph(TGlyphSize, TGlyphState) { return -1; }
bool TBitmapEditorActionSelectInvert::GetEnabled() { return HasSelection(); }

void TBitmapEditorActionSelectInvert::DoExecute(TBitmap32&)
{
    IBitmapEditorMask* mask = BitmapEditor()->GetMask();
    MaskUpdate(mask, [mask] {
        // Works on the raw bytes while the update is open: 0 becomes 255, 255 becomes 0, and 64
        // becomes 191.
        uint8_t* bits = mask->GetBits();
        const int count = mask->GetCount();
        for (int i = 0; i < count; ++i) bits[i] = uint8_t(255 - bits[i]);
    });
}

// --- Feather ---

const TBitmapEditorDescriptor TBitmapEditorActionSelectFeather::Descriptor{
    .Caption = "Feather", .Hint = "Feather selection", .ShortCut = TShortCut(0xC044),
    .Glyph = "ACTION_SELECT_FEATHER16", .GlyphIdent = "select.feather"};

bool TBitmapEditorActionSelectFeather::GetEnabled() { return MaskHasSelection(BitmapEditor()); }

void TBitmapEditorActionSelectFeather::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    // A radius that was never set starts at 1, the row's default.
    if (FRadius == 0) FRadius = 1;
    AddRadiusRow(Dialog(), 0.1, 0.1, FRadius, "0");
}

void TBitmapEditorActionSelectFeather::ReadValues()
{
    // Row 0 is the radius row that SetupPrompt added.
    FRadius = Dialog()->TrackBars()->Items(0)->Value.toFloat();
    inherited::ReadValues();
}

void TBitmapEditorActionSelectFeather::DoApply(TBitmap32&, bool)
{
    IBitmapEditorMask* mask = BitmapEditor()->GetMask();
    // Buffer and Preview are not used; the same blur runs for a preview and for the final apply.
    MaskUpdate(mask, [this, mask] { mask->Blur(FRadius); });
}

// --- Grow and Shrink ---

const TBitmapEditorDescriptor TBitmapEditorActionSelectDilate::Descriptor{.Caption = "Grow", .Hint = "Grow selection"};

TGlyphHandle TBitmapEditorActionSelectDilate::GetGlyph(TGlyphSize, TGlyphState) { return -1; }
bool TBitmapEditorActionSelectDilate::GetEnabled() { return MaskHasSelection(BitmapEditor()); }

void TBitmapEditorActionSelectDilate::SetupPrompt(TBitmap32& Buffer)
{
    inherited::SetupPrompt(Buffer);
    if (FRadius == 0) FRadius = 1;
    AddRadiusRow(Dialog(), 1, 1, FRadius, "1");
}

void TBitmapEditorActionSelectDilate::ReadValues()
{
    FRadius = Dialog()->TrackBars()->Items(0)->Value.toFloat();
    inherited::ReadValues();
}

void TBitmapEditorActionSelectDilate::DoApply(TBitmap32&, bool)
{
    IBitmapEditorMask* mask = BitmapEditor()->GetMask();
    // A stored Radius may be fractional, and ties round to even: 2.5 gives 2 and 3.5 gives 4.
    const int radius = RoundHalfEven(FRadius);
    // Morph is virtual, so Shrink shares this prompt and rounding and overrides only Morph.
    MaskUpdate(mask, [this, mask, radius] { Morph(mask, radius); });
}

void TBitmapEditorActionSelectDilate::Morph(IBitmapEditorMask* Mask, int ARadius) { Mask->Dilate(ARadius); }

const TBitmapEditorDescriptor TBitmapEditorActionSelectErode::Descriptor{
    .Caption = "Shrink", .Hint = "Shrink selection"};

void TBitmapEditorActionSelectErode::Morph(IBitmapEditorMask* Mask, int ARadius) { Mask->Erode(ARadius); }

// --- Registration ---

void koBitmapEditorActionSelect_Initialize()
{
    // A second call adds nothing, so each action is registered once.
    if (!SelectFactories.empty()) return;
    const QString select = QStringLiteral("select");
    SelectFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(TBitmapEditorActionSelectGroup::ClassInfo(),
                                                                     select, select, 0, 0));
    auto add = [&](TBitmapEditorActionClass Class, const char* ID, int Order) {
        SelectFactories.push_back(
            std::make_unique<TBitmapEditorActionFactory>(select, Class, select, QLatin1String(ID), Order, 0));
    };
    // A group lists its items in the order they were attached: by order, then by ID.
    add(TBitmapEditorActionSelectAll::ClassInfo(), "select.all", 0);
    add(TBitmapEditorActionSelectClear::ClassInfo(), "select.clear", 1);
    add(TBitmapEditorActionSelectRemove::ClassInfo(), "select.remove", 2);
    add(TBitmapEditorActionSelectCrop::ClassInfo(), "select.crop", 3);
    // Crop, Invert and Trim share order 3, so their IDs list them in that order; Grow, Shrink and
    // Feather share order 4 in the same way.
    add(TBitmapEditorActionSelectInvert::ClassInfo(), "select.invert", 3);
    add(TBitmapEditorActionSelectTrim::ClassInfo(), "select.trim", 3);
    add(TBitmapEditorActionSelectDilate::ClassInfo(), "select.dilate", 4);
    add(TBitmapEditorActionSelectErode::ClassInfo(), "select.erode", 4);
    add(TBitmapEditorActionSelectFeather::ClassInfo(), "select.feather", 4);
}

// Factories are destroyed one at a time from the back, the reverse of registration, so the items
// go before the group they were attached to.
void koBitmapEditorActionSelect_Finalize()
{
    while (!SelectFactories.empty()) SelectFactories.pop_back();
}
