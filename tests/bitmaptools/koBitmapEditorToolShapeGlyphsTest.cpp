/*
 * Checks that seven drawing tools each come with a category, a caption, a glyph of their own and a
 * real cursor. The suite runs each tool's initializer once and its finalizer in reverse order,
 * then finalizes the tool base. Each case gets its tool from ToolFixture's Use and looks up its
 * category by name; that category's extension list must contain the tool's id. Every glyph is
 * compared with the handle of the default glyph, so a tool that fell back to the default glyph
 * fails.
 */
#include "DrawToolsTestSupport.h"

#include "bitmaptools/tools/koBitmapEditorToolCircle.h"
#include "bitmaptools/tools/koBitmapEditorToolDropper.h"
#include "bitmaptools/tools/koBitmapEditorToolGradient.h"
#include "bitmaptools/tools/koBitmapEditorToolHotSpot.h"
#include "bitmaptools/tools/koBitmapEditorToolLine.h"
#include "bitmaptools/tools/koBitmapEditorToolRect.h"
#include "bitmaptools/tools/koBitmapEditorToolZoom.h"

#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "shell/koCursorService.h"

namespace shape_glyphs_test {

using namespace draw_tools_test;

class ShapeToolCatalogue : public ToolFixture {
protected:
    static void SetUpTestSuite()
    {
        koBitmapEditorToolLine_Initialize();
        koBitmapEditorToolRect_Initialize();
        koBitmapEditorToolCircle_Initialize();
        koBitmapEditorToolDropper_Initialize();
        koBitmapEditorToolZoom_Initialize();
        koBitmapEditorToolHotSpot_Initialize();
        koBitmapEditorToolGradient_Initialize();
    }
    static void TearDownTestSuite()
    {
        koBitmapEditorToolGradient_Finalize();
        koBitmapEditorToolHotSpot_Finalize();
        koBitmapEditorToolZoom_Finalize();
        koBitmapEditorToolDropper_Finalize();
        koBitmapEditorToolCircle_Finalize();
        koBitmapEditorToolRect_Finalize();
        koBitmapEditorToolLine_Finalize();
        koBitmapEditorTool_Finalize();
    }
};

TEST_F(ShapeToolCatalogue, EachToolHasItsCategoryCaptionGlyphAndCursor)
{
    struct Case {
        const char *ID, *Category, *Caption;
    };
    // Dropper, zoom and hot spot must be listed in the category found under the empty name.
    const Case cases[] = {{"line", "shape", "Line"},       {"rect", "shape", "Rectangle"}, {"circle", "shape", "Circle"},
                          {"dropper", "", "Dropper"},      {"zoom", "", "Zoom"},           {"hotspot", "", "HotSpot"},
                          {"gradient", "xfill", "Gradient"}};
    // Loaded once so that each tool's glyph can be compared with the default one.
    const TGlyphHandle fallback = BitmapEditorGlyphService()->LoadGlyph(QStringLiteral("TOOL_DEFAULT22"),
                                                                       QStringLiteral("default"), gsMedium, gsNormal);
    for (const Case& c : cases) {
        auto tool = Use(QString::fromLatin1(c.ID));
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->GetCaption(), QString::fromLatin1(c.Caption));
        const auto category = BitmapEditorToolService()->GetCategories()->FindCategory(QString::fromLatin1(c.Category));
        ASSERT_TRUE(category) << c.ID;
        EXPECT_TRUE(category->GetExtensions()->Contains(QString::fromLatin1(c.ID)));
        const TGlyphHandle glyph = tool->GetGlyph(gsLarge, gsDisabled);
        EXPECT_NE(glyph, -1) << c.ID;
        EXPECT_NE(glyph, fallback) << c.ID;
        // One handle serves every size and state: the large disabled request and the small hot one
        // give the same handle, and the service draws it at 22x22 for the medium size.
        EXPECT_EQ(tool->GetGlyph(gsSmall, gsHot), glyph);
        QImage image;
        ASSERT_TRUE(BitmapEditorGlyphService()->GetGlyph(glyph, gsMedium, image, gsNormal));
        EXPECT_EQ(image.size(), QSize(22, 22));
        TCursor cursor = crDefault;
        EXPECT_TRUE(tool->GetCursor(cursor));
        EXPECT_NE(cursor, crCross) << c.ID << ": the cross stands for a missing cursor";
        EXPECT_NE(cursor, crDefault) << c.ID;
    }
}

} // namespace shape_glyphs_test
