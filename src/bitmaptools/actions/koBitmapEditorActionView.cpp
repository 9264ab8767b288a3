#include "koBitmapEditorActionView.h"

#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "platform/Exceptions.h"

#include <memory>
#include <vector>

namespace {

const char* const SViewGrid = "Grid";
const char* const SViewGridHint = "Hide or display the pixel grid";
const char* const SViewChecker = "Background pattern";
const char* const SViewCheckerHint = "Change the intensity of the background pattern";

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> Factories;

IBitmapEditorInternal* Internal(IBitmapEditor* BitmapEditor)
{
    auto* result = dynamic_cast<IBitmapEditorInternal*>(BitmapEditor);
    ATELIER_ASSERT(result != nullptr);
    return result;
}

} // namespace

// --- TBitmapEditorActionViewGrid ---

QString TBitmapEditorActionViewGrid::GetCaption()
{
    return QString::fromLatin1(SViewGrid);
}

QString TBitmapEditorActionViewGrid::GetHint()
{
    return QString::fromLatin1(SViewGridHint);
}

TGlyphHandle TBitmapEditorActionViewGrid::GetGlyph(TGlyphSize, TGlyphState)
{
    return BitmapEditorGlyphService()->LoadGlyph(QStringLiteral("ACTION_VIEW_GRID16"), QStringLiteral("view.grid"),
                                                  gsSmall, gsNormal);
}

void TBitmapEditorActionViewGrid::Execute(TBitmap32&)
{
    IBitmapEditorInternal* editor = Internal(BitmapEditor());
    editor->SetGrid(!editor->GetGrid());
}

// --- TBitmapEditorActionViewCheckerPattern ---

QString TBitmapEditorActionViewCheckerPattern::GetCaption()
{
    return QString::fromLatin1(SViewChecker);
}

QString TBitmapEditorActionViewCheckerPattern::GetHint()
{
    return QString::fromLatin1(SViewCheckerHint);
}

TGlyphHandle TBitmapEditorActionViewCheckerPattern::GetGlyph(TGlyphSize, TGlyphState)
{
    return BitmapEditorGlyphService()->LoadGlyph(QStringLiteral("ACTION_VIEW_CHECKER16"),
                                                  QStringLiteral("view.checker"), gsSmall, gsNormal);
}

bool TBitmapEditorActionViewCheckerPattern::GetEnabled()
{
    return BitmapEditor()->GetPixelFormat() == pf32bit;
}

void TBitmapEditorActionViewCheckerPattern::Execute(TBitmap32&)
{
    IBitmapEditorInternal* editor = Internal(BitmapEditor());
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
    if (!Factories.empty()) return;
    Factories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionViewGrid::ClassInfo(), QStringLiteral("view"), QStringLiteral("view.grid"), 0, 0));
    Factories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionViewCheckerPattern::ClassInfo(), QStringLiteral("view"), QStringLiteral("view.checker"),
        16, 0));
}

void koBitmapEditorActionView_Finalize()
{
    // Newest first, as the units' finalizations run.
    while (!Factories.empty()) Factories.pop_back();
}
