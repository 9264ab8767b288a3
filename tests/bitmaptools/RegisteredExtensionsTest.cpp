// Every action and tool the program registers, walked through the registries as the editor frame builds its
// tool bar and menus from them: each shows a caption and a glyph of its own.
#include "DrawToolsTestSupport.h"

#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "bitmaptools/actions/koBitmapEditorActionBlur.h"
#include "bitmaptools/actions/koBitmapEditorActionClip.h"
#include "bitmaptools/actions/koBitmapEditorActionColor.h"
#include "bitmaptools/actions/koBitmapEditorActionColorInvert.h"
#include "bitmaptools/actions/koBitmapEditorActionColorThreshold.h"
#include "bitmaptools/actions/koBitmapEditorActionDistanceTransform.h"
#include "bitmaptools/actions/koBitmapEditorActionEmboss.h"
#include "bitmaptools/actions/koBitmapEditorActionFile.h"
#include "bitmaptools/actions/koBitmapEditorActionFilter.h"
#include "bitmaptools/actions/koBitmapEditorActionMorphology.h"
#include "bitmaptools/actions/koBitmapEditorActionPremultiply.h"
#include "bitmaptools/actions/koBitmapEditorActionSelect.h"
#include "bitmaptools/actions/koBitmapEditorActionTransform.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "bitmaptools/actions/koBitmapEditorActionView.h"
#include "bitmaptools/actions/koBitmapEditorActionZonePlate.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerGrid.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerHSL.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerHSV.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerHexagon.h"
#include "bitmaptools/tools/koBitmapEditorToolBrush.h"
#include "bitmaptools/tools/koBitmapEditorToolCircle.h"
#include "bitmaptools/tools/koBitmapEditorToolDropper.h"
#include "bitmaptools/tools/koBitmapEditorToolEraser.h"
#include "bitmaptools/tools/koBitmapEditorToolFloodFill.h"
#include "bitmaptools/tools/koBitmapEditorToolGradient.h"
#include "bitmaptools/tools/koBitmapEditorToolHotSpot.h"
#include "bitmaptools/tools/koBitmapEditorToolLine.h"
#include "bitmaptools/tools/koBitmapEditorToolMappedBrush.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "bitmaptools/tools/koBitmapEditorToolRect.h"
#include "bitmaptools/tools/koBitmapEditorToolSelect.h"
#include "bitmaptools/tools/koBitmapEditorToolSelectWand.h"
#include "bitmaptools/tools/koBitmapEditorToolZoom.h"

#include <QImage>

#include <cstdlib>

namespace registered_extensions_test {

using namespace draw_tools_test;

// Pairs the start and stop function of one unit, so the suite can start the units in table order
// and stop them in the reverse order.
struct TUnit {
    void (*Initialize)();
    void (*Finalize)();
};

// The action and tool units the program starts, in its order.
const TUnit Units[] = {
    {koBitmapEditorActionView_Initialize, koBitmapEditorActionView_Finalize},
    {koBitmapEditorActionUndo_Initialize, koBitmapEditorActionUndo_Finalize},
    {koBitmapEditorActionFile_Initialize, koBitmapEditorActionFile_Finalize},
    {koBitmapEditorActionClip_Initialize, koBitmapEditorActionClip_Finalize},
    {koBitmapEditorActionSelect_Initialize, koBitmapEditorActionSelect_Finalize},
    {koBitmapEditorActionFilter_Initialize, koBitmapEditorActionFilter_Finalize},
    {koBitmapEditorActionTransform_Initialize, koBitmapEditorActionTransform_Finalize},
    {koBitmapEditorActionColor_Initialize, koBitmapEditorActionColor_Finalize},
    {koBitmapEditorActionColorInvert_Initialize, koBitmapEditorActionColorInvert_Finalize},
    {koBitmapEditorActionPremultiply_Initialize, koBitmapEditorActionPremultiply_Finalize},
    {koBitmapEditorActionZonePlate_Initialize, koBitmapEditorActionZonePlate_Finalize},
    {koBitmapEditorToolPen_Initialize, koBitmapEditorToolPen_Finalize},
    {koBitmapEditorToolBrush_Initialize, koBitmapEditorToolBrush_Finalize},
    {koBitmapEditorToolMappedBrush_Initialize, koBitmapEditorToolMappedBrush_Finalize},
    {koBitmapEditorToolLine_Initialize, koBitmapEditorToolLine_Finalize},
    {koBitmapEditorToolRect_Initialize, koBitmapEditorToolRect_Finalize},
    {koBitmapEditorToolCircle_Initialize, koBitmapEditorToolCircle_Finalize},
    {koBitmapEditorToolDropper_Initialize, koBitmapEditorToolDropper_Finalize},
    {koBitmapEditorToolZoom_Initialize, koBitmapEditorToolZoom_Finalize},
    {koBitmapEditorToolHotSpot_Initialize, koBitmapEditorToolHotSpot_Finalize},
    {koBitmapEditorToolGradient_Initialize, koBitmapEditorToolGradient_Finalize},
    {koBitmapEditorToolEraser_Initialize, koBitmapEditorToolEraser_Finalize},
    {koBitmapEditorToolFloodFill_Initialize, koBitmapEditorToolFloodFill_Finalize},
    {koBitmapEditorToolSelect_Initialize, koBitmapEditorToolSelect_Finalize},
    {koBitmapEditorToolSelectWand_Initialize, koBitmapEditorToolSelectWand_Finalize},
    {koBitmapEditorActionBlur_Initialize, koBitmapEditorActionBlur_Finalize},
    {koBitmapEditorActionEmboss_Initialize, koBitmapEditorActionEmboss_Finalize},
    {koBitmapEditorActionMorphology_Initialize, koBitmapEditorActionMorphology_Finalize},
    {koBitmapEditorActionDistanceTransform_Initialize, koBitmapEditorActionDistanceTransform_Finalize},
    {koBitmapEditorActionColorThreshold_Initialize, koBitmapEditorActionColorThreshold_Finalize},
};

// Collects the ID of every extension the registry enumerates, in the enumerator's order. A
// registry with no extensions gives an empty list, and CheckEach fails on that.
QStringList IDs(IBitmapEditorExtensionService* Service)
{
    QStringList result;
    // Each GetCurrent comes after a MoveNext that returned true, so the enumerator is read exactly
    // once per extension.
    const auto e = Service->GetExtensions()->GetEnumerator();
    while (e->MoveNext()) result << e->GetCurrent();
    return result;
}

// Built on ToolFixture, so every test has an editor on a 16 by 12 white bitmap to pass to
// CreateExtension.
class RegisteredExtensions : public ToolFixture {
protected:
    static void SetUpTestSuite()
    {
        // The action registry starts before any unit in Units does.
        koBitmapEditorAction_Initialize();
        // The units start once for the whole suite, not once per test, in the same order the
        // program uses.
        for (const TUnit& unit : Units) unit.Initialize();
    }
    static void TearDownTestSuite()
    {
        // Stops the units in reverse order, so each unit stops before the units started ahead of
        // it. The tool and action registries stop after all the units.
        for (auto unit = std::rbegin(Units); unit != std::rend(Units); ++unit) unit->Finalize();
        koBitmapEditorTool_Finalize();
        koBitmapEditorAction_Finalize();
    }

    // Each extension of the registry: its caption is not empty, its hint neither, and its glyph is one of
    // its own (not the registry's stand-in) of the size the host draws it at. Those in Bare show none (a
    // button with its caption only).
    void CheckEach(IBitmapEditorExtensionService* Service, const char* Fallback, TGlyphSize Size, int Pixels,
                   const QStringList& Bare = {})
    {
        // The handle the glyph service gives for the registry's default name, at the same size and
        // state. An extension without a glyph of its own would show this one, so comparing handles
        // against it finds the default glyph.
        const TGlyphHandle fallback = BitmapEditorGlyphService()->LoadGlyph(QLatin1String(Fallback),
                                                                           QStringLiteral("default"), Size, gsNormal);
        const QStringList ids = IDs(Service);
        // Stops the check when the registry holds no extensions, so an empty registry cannot pass
        // with no checks run.
        ASSERT_FALSE(ids.isEmpty());
        for (const QString& id : ids) {
            // Adds the current ID to every failure reported inside this loop pass.
            SCOPED_TRACE(id.toStdString());
            const std::shared_ptr<IBitmapEditorExtension> extension = Service->CreateExtension(&Editor, id);
            // A null extension ends the whole of CheckEach, so the IDs after it are not checked in
            // that run.
            ASSERT_TRUE(extension);
            EXPECT_FALSE(extension->GetCaption().trimmed().isEmpty());
            EXPECT_FALSE(extension->GetHint().trimmed().isEmpty());
            const TGlyphHandle glyph = extension->GetGlyph(Size, gsNormal);
            // An ID listed in Bare must report no glyph (-1). Its image is then not checked.
            if (Bare.contains(id)) {
                EXPECT_EQ(glyph, -1);
                continue;
            }
            // Anything else must have a real glyph handle that differs from the default one.
            EXPECT_NE(glyph, -1);
            EXPECT_NE(glyph, fallback);
            QImage image;
            // Gets the image behind the handle and checks its size. For example, actions at
            // gsSmall must give 16 by 16, and tools at gsMedium must give 22 by 22.
            ASSERT_TRUE(BitmapEditorGlyphService()->GetGlyph(glyph, Size, image, gsNormal));
            EXPECT_EQ(image.size(), QSize(Pixels, Pixels));
        }
    }
};

TEST_F(RegisteredExtensions, EveryActionShowsACaptionAndAGlyphOfItsOwn)
{
    // Four actions are expected to show a caption with no glyph: selective blur, invert, dilate
    // and erode of the selection.
    CheckEach(BitmapEditorActionService(), "ACTION_DEFAULT16", gsSmall, 16, 
              {QStringLiteral("blur.selective"), QStringLiteral("select.invert"), QStringLiteral("select.dilate"),
               QStringLiteral("select.erode")});
}

TEST_F(RegisteredExtensions, EveryToolShowsACaptionAndAGlyphOfItsOwn)
{
    // No tool is listed as bare, so every tool must have a 22-pixel glyph of its own.
    CheckEach(BitmapEditorToolService(), "TOOL_DEFAULT22", gsMedium, 22);
}

// A process that ends without finalizing its units (Qt calls exit() when the display goes, under a modal
// dialog) runs the destructors of every static in no set order: the registered factories and colour pickers
// must go without touching registries already gone. The factories registered after their registries and
// before them both: the pickers start before the actions here, after them in the program.
TEST(ExitWithoutFinalizing, EndsCleanlyWithEveryFactoryRegistered)
{
    // Runs both orders of registration: pickers before the action registry and units, and pickers
    // after them.
    for (const bool pickersFirst : {true, false}) {
        SCOPED_TRACE(pickersFirst);
        // The block runs in a child process. It passes only when that process ends with exit code
        // 0, and the empty pattern accepts any error output. A crash while the static destructors
        // run fails the check.
        EXPECT_EXIT(
            {
                const auto pickers = [] {
                    // The four colour pickers register here. They are never finalized, so they are
                    // destroyed along with the other statics at exit.
                    koBitmapEditorColorPickerGrid_Initialize();
                    koBitmapEditorColorPickerHexagon_Initialize();
                    koBitmapEditorColorPickerHSL_Initialize();
                    koBitmapEditorColorPickerHSV_Initialize();
                };
                if (pickersFirst) pickers();
                koBitmapEditorAction_Initialize();
                for (const TUnit& unit : Units) unit.Initialize();
                if (!pickersFirst) pickers();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace registered_extensions_test
