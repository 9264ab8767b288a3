#pragma once

// The bitmap editor's own glyph service, from which tools and actions take their button and menu
// images: tools the 22-pixel bitmaps "TOOL_" + name + "22", actions the 16-pixel "ACTION_" + name + "16",
// each under the extension's ID.

#include "shell/koGlyphService.h"

#include <memory>

// Created on first use; kept until koBitmapEditorGlyphs_Finalize.
std::shared_ptr<IGlyphService> BitmapEditorGlyphService();

void koBitmapEditorGlyphs_Finalize();
