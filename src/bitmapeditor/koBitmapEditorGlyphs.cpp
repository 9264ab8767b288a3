/*
 * Holds the bitmap editor's single glyph service, created on the first BitmapEditorGlyphService
 * call and dropped by koBitmapEditorGlyphs_Finalize.
 */
#include "koBitmapEditorGlyphs.h"

namespace {

std::shared_ptr<IGlyphService>& GlyphServiceVariable()
{
    static std::shared_ptr<IGlyphService> service;
    return service;
}

} // namespace

std::shared_ptr<IGlyphService> BitmapEditorGlyphService()
{
    std::shared_ptr<IGlyphService>& service = GlyphServiceVariable();
    if (!service)
        service = CreateGlyphService();
    return service;
}

void koBitmapEditorGlyphs_Finalize()
{
    // A later BitmapEditorGlyphService call finds it empty and creates a new service.
    GlyphServiceVariable().reset();
}
