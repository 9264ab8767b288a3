/*
 * Carries out the two view actions through the editor's internal interface. Each Execute reads one
 * display setting and writes the next value back, without touching any pixels. Internal casts the
 * editor to that interface and asserts that the cast worked. Initialize builds the factories and
 * Finalize releases them.
 */
#include "koBitmapEditorActionView.h"

#include "platform/Exceptions.h"

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> ViewFactories;

IBitmapEditorInternal* Internal(IBitmapEditor* BitmapEditor)
{
    auto* result = dynamic_cast<IBitmapEditorInternal*>(BitmapEditor);
    ATELIER_ASSERT(result != nullptr);
    return result;
}

} // namespace

// --- TBitmapEditorActionViewGrid ---

const TBitmapEditorDescriptor TBitmapEditorActionViewGrid::Descriptor{
    .Caption = "Grid", .Hint = "Hide or display the pixel grid", .Glyph = "ACTION_VIEW_GRID16",
    .GlyphIdent = "view.grid"};

void TBitmapEditorActionViewGrid::Execute(TBitmap32&)
{
    IBitmapEditorInternal* editor = Internal(BitmapEditor());
    // The new value comes from the editor's current state, so two runs in a row leave the grid as
    // it was.
    editor->SetGrid(!editor->GetGrid());
}

// --- TBitmapEditorActionViewCheckerPattern ---

const TBitmapEditorDescriptor TBitmapEditorActionViewCheckerPattern::Descriptor{
    .Caption = "Background pattern", .Hint = "Change the intensity of the background pattern",
    .Glyph = "ACTION_VIEW_CHECKER16", .GlyphIdent = "view.checker"};

bool TBitmapEditorActionViewCheckerPattern::GetEnabled()
{
    return BitmapEditor()->GetPixelFormat() == pf32bit;
}

void TBitmapEditorActionViewCheckerPattern::Execute(TBitmap32&)
{
    IBitmapEditorInternal* editor = Internal(BitmapEditor());
    // bcNone is only the starting value: any setting not listed below also ends at none.
    TBackgroundColor next = bcNone;
    switch (editor->GetBackgroundColor()) {
    case bcNone: next = bcLight; break;
    case bcLight: next = bcMedium; break;
    case bcMedium: next = bcDark; break;
    case bcDark:
    case bcCustom: next = bcNone; break;
    }
    editor->SetBackgroundColor(next);
}

void koBitmapEditorActionView_Initialize()
{
    // Returns at once when the factories already exist, so repeated calls register nothing twice.
    if (!ViewFactories.empty()) return;
    ViewFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionViewGrid::ClassInfo(), QStringLiteral("view"), QStringLiteral("view.grid"), 0, 0));
    ViewFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionViewCheckerPattern::ClassInfo(), QStringLiteral("view"), QStringLiteral("view.checker"),
        16, 0));
}

void koBitmapEditorActionView_Finalize()
{
    // Newest first, as the units' finalizations run.
    while (!ViewFactories.empty()) ViewFactories.pop_back();
}
