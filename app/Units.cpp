/*
 * Starts and stops every unit of the program in a fixed order, so each unit's registrations find
 * the units they rely on already in place. InitializeUnits goes in layers: published property
 * types, the model, the bitmap editor's base units, its actions, tools and color pickers, drag and
 * drop, the services, item kinds, module readers and writers, the configuration service, then
 * views and editors. FinalizeUnits runs the same layers backwards, so a unit is torn down only
 * after the units started after it. The program calls InitializeUnits once before its main window
 * exists and FinalizeUnits once after that window is destroyed. Its settings root is set only once
 * every unit is up.
 */
#include "Units.h"

#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModulePE.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesMessages.h"
#include "platform/PublishedProperties.h"
#include "bitmapeditor/koBitmapEditorAPI.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorColorPicker.h"
#include "bitmapeditor/koBitmapEditorExtension.h"
#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "bitmapeditor/koBitmapEditorTool.h"
#include "pixels/koGraphics32Color.h"
#include "bitmaptools/actions/koBitmapEditorActionColor.h"
#include "bitmaptools/actions/koBitmapEditorActionColorInvert.h"
#include "bitmaptools/actions/koBitmapEditorActionPremultiply.h"
#include "bitmaptools/actions/koBitmapEditorActionZonePlate.h"
#include "bitmaptools/actions/koBitmapEditorActionClip.h"
#include "bitmaptools/actions/koBitmapEditorActionFile.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "bitmaptools/actions/koBitmapEditorActionSelect.h"
#include "bitmaptools/actions/koBitmapEditorActionFilter.h"
#include "bitmaptools/actions/koBitmapEditorActionTransform.h"
#include "bitmaptools/actions/koBitmapEditorActionBlur.h"
#include "bitmaptools/actions/koBitmapEditorActionEmboss.h"
#include "bitmaptools/actions/koBitmapEditorActionMorphology.h"
#include "bitmaptools/actions/koBitmapEditorActionDistanceTransform.h"
#include "bitmaptools/actions/koBitmapEditorActionColorThreshold.h"
#include "bitmaptools/actions/koBitmapEditorActionView.h"
#include "bitmaptools/tools/koBitmapEditorToolEraser.h"
#include "bitmaptools/tools/koBitmapEditorToolFloodFill.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "bitmaptools/tools/koBitmapEditorToolBrush.h"
#include "bitmaptools/tools/koBitmapEditorToolMappedBrush.h"
#include "bitmaptools/tools/koBitmapEditorToolSelect.h"
#include "bitmaptools/tools/koBitmapEditorToolSelectWand.h"
#include "bitmaptools/tools/koBitmapEditorToolLine.h"
#include "bitmaptools/tools/koBitmapEditorToolRect.h"
#include "bitmaptools/tools/koBitmapEditorToolCircle.h"
#include "bitmaptools/tools/koBitmapEditorToolDropper.h"
#include "bitmaptools/tools/koBitmapEditorToolZoom.h"
#include "bitmaptools/tools/koBitmapEditorToolHotSpot.h"
#include "bitmaptools/tools/koBitmapEditorToolGradient.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerGrid.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerHexagon.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerHSL.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerHSV.h"
#include "dragdrop/DragDrop.h"
#include "dragdrop/DragDropFile.h"
#include "dragdrop/DragDropFormats.h"
#include "dragdrop/DragDropGraphics.h"
#include "dragdrop/DragDropInternet.h"
#include "dragdrop/DragDropPIDL.h"
#include "dragdrop/DragDropText.h"
#include "designer/koDesignObjectControl.h"
#include "shell/koAtelier.h"
#include "shell/koAtelierFramework.h"
#include "shell/koConfigurationService.h"
#include "shell/koCursorService.h"
#include "shell/koGlyphService.h"
#include "shell/koResourceView.h"
#include "editors/koAtelierBinary.h"
#include "editors/koAtelierBitmap.h"
#include "editors/koAtelierDialog.h"
#include "editors/koAtelierManifest.h"
#include "editors/koAtelierMenu.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierText.h"
#include "editors/koAtelierVersion.h"
#include "views/AtelierFrameObjectInspector.h"
#include "views/koResourceViewAccelerator.h"
#include "views/koResourceViewMenu.h"
#include "views/koResourceViewAnimatedCursor.h"
#include "views/koResourceViewCompressedBitmap.h"
#include "views/koResourceViewFont.h"
#include "views/koResourceViewDelphiForm.h"
#include "views/koResourceViewDelphiPackageDescription.h"
#include "views/koResourceViewDelphiPackageInfo.h"
#include "views/koResourceViewGeneric.h"
#include "views/koResourceViewXML.h"
#include "views/koResourceViewMedia.h"
#include "views/koResourceViewGraphics.h"
#include "views/koResourceViewToolbar.h"
#include "views/koResourceViewHtml.h"
#include "views/koResourceViewRCScript.h"
#include "views/koResourceViewString.h"
#include "views/koResourceViewText.h"
#include "views/koResourceViewTypelib.h"
#include "views/koResourceViewVersion.h"

// Called once, before any window is made, and balanced by one call to FinalizeUnits after the last
// window is gone. Moving a call above a unit it depends on breaks the registration of that unit,
// so keep each group in its place when adding a unit.
void InitializeUnits()
{
    // Value types of published properties first: registrations below may publish them.
    PublishedProperties_Initialize();
    // The resource model and its items come right after the property types and before anything
    // that edits or shows resources.
    koResources_Initialize();
    koResourcesItem_Initialize();
    koGraphics32Color_Initialize();
    // The bitmap editor's API, blend and action base units start before any action, tool or picker
    // below.
    koBitmapEditorAPI_Initialize();
    koBitmapEditorBlend_Initialize();
    koBitmapEditorAction_Initialize();
    // Tools and actions, in the order of their units.
    koBitmapEditorActionView_Initialize();
    // View, undo, file, clipboard and selection actions start in this order, ahead of the filter
    // and transform actions.
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorActionFile_Initialize();
    koBitmapEditorActionClip_Initialize();
    koBitmapEditorActionSelect_Initialize();
    koBitmapEditorActionFilter_Initialize();
    // Transform follows filter, and both precede the color actions, which the existing note ties
    // to the filter menu's groups.
    koBitmapEditorActionTransform_Initialize();
    // After the filter menu's groups: these attach to them by ID.
    koBitmapEditorActionColor_Initialize();
    koBitmapEditorActionColorInvert_Initialize();
    koBitmapEditorActionPremultiply_Initialize();
    koBitmapEditorActionZonePlate_Initialize();
    // The drawing tools start after every color action, pen first and the selection tools last.
    koBitmapEditorToolPen_Initialize();
    koBitmapEditorToolBrush_Initialize();
    koBitmapEditorToolMappedBrush_Initialize();
    koBitmapEditorToolLine_Initialize();
    koBitmapEditorToolRect_Initialize();
    koBitmapEditorToolCircle_Initialize();
    koBitmapEditorToolDropper_Initialize();
    koBitmapEditorToolZoom_Initialize();
    koBitmapEditorToolHotSpot_Initialize();
    koBitmapEditorToolGradient_Initialize();
    koBitmapEditorToolEraser_Initialize();
    koBitmapEditorToolFloodFill_Initialize();
    koBitmapEditorToolSelect_Initialize();
    koBitmapEditorToolSelectWand_Initialize();
    // Blur, emboss, morphology, distance transform and threshold actions also come after the
    // filter unit and after all tools.
    koBitmapEditorActionBlur_Initialize();
    koBitmapEditorActionEmboss_Initialize();
    koBitmapEditorActionMorphology_Initialize();
    koBitmapEditorActionDistanceTransform_Initialize();
    koBitmapEditorActionColorThreshold_Initialize();
    // The color pickers come after every action and tool: grid, hexagon, HSL, then HSV.
    koBitmapEditorColorPickerGrid_Initialize();
    koBitmapEditorColorPickerHexagon_Initialize();
    koBitmapEditorColorPickerHSL_Initialize();
    koBitmapEditorColorPickerHSV_Initialize();
    // The base drag and drop unit starts before each of its format units: text, formats, PIDL,
    // file, internet, graphics.
    DragDrop_Initialize();
    DragDropText_Initialize();
    DragDropFormats_Initialize();
    DragDropPIDL_Initialize();
    DragDropFile_Initialize();
    DragDropInternet_Initialize();
    DragDropGraphics_Initialize();
    // Glyph and cursor services, then the design object control, start after drag and drop and
    // before any item kind.
    koGlyphService_Initialize();
    koCursorService_Initialize();
    koDesignObjectControl_Initialize();
    // Item kinds: the catch-all generic kind, then the kinds in the order of their units.
    koResourcesKinds_Initialize();
    // The kinds listed by ResourceKindUnits, after the general kind registry above.
    InitializeResourceKinds();
    // Module readers and writers: RES, RC, then PE, so lookups meet PE first. The RC unit also registers
    // the general RC item writers; the writers of kinds follow.
    koResourceModuleRes_Initialize();
    koResourceModuleRC_Initialize();
    koResourceModulePE_Initialize();
    // The writers of the kinds need the three module units, RC's general item writers among them,
    // to be in place first.
    InitializeResourceKindWriters();
    // The configuration service starts after the modules and before every view; the root set at
    // the very end relies on it.
    koConfigurationService_Initialize();
    // Views and editors of resources.
    koResourceViewGeneric_Initialize();
    koResourceViewText_Initialize();
    koResourceViewRCScript_Initialize();
    koResourceViewString_Initialize();
    koResourceViewAccelerator_Initialize();
    koResourceViewVersion_Initialize();
    koResourceViewGraphics_Initialize();
    koResourceViewCompressedBitmap_Initialize();
    koResourceViewToolbar_Initialize();
    koResourceViewHtml_Initialize();
    koResourceViewTypelib_Initialize();
    koResourceViewFont_Initialize();
    koResourceViewMedia_Initialize();
    koResourceViewAnimatedCursor_Initialize();
    koResourceViewMenu_Initialize();
    koResourceViewDelphiPackageDescription_Initialize();
    koResourceViewDelphiPackageInfo_Initialize();
    koResourceViewDelphiForm_Initialize();
    koResourceViewXML_Initialize();
    // Editors start only once every resource view is registered.
    koAtelierBinary_Initialize();
    koAtelierText_Initialize();
    koAtelierDialog_Initialize();
    koAtelierMenu_Initialize();
    koAtelierStrings_Initialize();
    koAtelierVersion_Initialize();
    koAtelierSymbols_Initialize();
    koAtelierManifest_Initialize();
    koAtelierBitmap_Initialize();
    // The object inspector frame is the last unit to start, just before the settings root is set.
    AtelierFrameObjectInspector_Initialize();
    // Last: the settings of every unit live below the program's own key.
    SetConfigurationServiceRoot({}, ConfigurationServiceAtelierRoot);
}

// Called once, after the event loop has ended and the main window is destroyed. Units torn down
// here may still be used by one another, so a unit goes down before the units it was started
// after.
void FinalizeUnits()
{
    // The reverse of the start-up order.
    AtelierFrameObjectInspector_Finalize();
    // The bitmap editor frame ends first among the editors, mirroring its place as the last editor
    // started.
    koAtelierBitmap_Finalize();
    koAtelierManifest_Finalize();
    koAtelierSymbols_Finalize();
    koAtelierVersion_Finalize();
    koAtelierStrings_Finalize();
    koAtelierMenu_Finalize();
    koAtelierDialog_Finalize();
    koAtelierText_Finalize();
    koAtelierBinary_Finalize();
    // Views end after every editor, the XML view first and the generic view last.
    koResourceViewXML_Finalize();
    koResourceViewDelphiForm_Finalize();
    koResourceViewDelphiPackageInfo_Finalize();
    koResourceViewDelphiPackageDescription_Finalize();
    koResourceViewMenu_Finalize();
    koResourceViewAnimatedCursor_Finalize();
    koResourceViewMedia_Finalize();
    koResourceViewFont_Finalize();
    koResourceViewTypelib_Finalize();
    koResourceViewHtml_Finalize();
    koResourceViewToolbar_Finalize();
    koResourceViewCompressedBitmap_Finalize();
    koResourceViewGraphics_Finalize();
    koResourceViewVersion_Finalize();
    koResourceViewAccelerator_Finalize();
    koResourceViewString_Finalize();
    koResourceViewRCScript_Finalize();
    koResourceViewText_Finalize();
    koResourceViewGeneric_Finalize();
    // The configuration service ends after all views and editors, and before the shell, kind and
    // module units below.
    koConfigurationService_Finalize();
    // The framework, atelier and resource view units of the shell end here, between the
    // configuration service and the kind writers.
    koAtelierFramework_Finalize();
    koAtelier_Finalize();
    koResourceView_Finalize();
    // Kind writers end before the module units, which then end PE, RC, RES: the reverse of how
    // they were registered.
    FinalizeResourceKindWriters();
    koResourceModulePE_Finalize();
    koResourceModuleRC_Finalize();
    koResourceModuleRes_Finalize();
    // Kinds end after every module reader and writer that could look them up.
    FinalizeResourceKinds();
    koResourcesKinds_Finalize();
    // The filer and messages units of the model end after the kinds and before the design object
    // control.
    koResourcesFiler_Finalize();
    koResourcesMessages_Finalize();
    // The design object control and the cursor and glyph services end before drag and drop, as
    // they started after it.
    koDesignObjectControl_Finalize();
    koCursorService_Finalize();
    koGlyphService_Finalize();
    DragDropGraphics_Finalize();
    DragDropInternet_Finalize();
    DragDropFile_Finalize();
    DragDropPIDL_Finalize();
    DragDropFormats_Finalize();
    DragDropText_Finalize();
    // The base drag and drop unit ends after each of its format units.
    DragDrop_Finalize();
    // Pickers end before the filter-group actions and the tools, reversing their start.
    koBitmapEditorColorPickerHSV_Finalize();
    koBitmapEditorColorPickerHSL_Finalize();
    koBitmapEditorColorPickerHexagon_Finalize();
    koBitmapEditorColorPickerGrid_Finalize();
    koBitmapEditorActionColorThreshold_Finalize();
    koBitmapEditorActionDistanceTransform_Finalize();
    koBitmapEditorActionMorphology_Finalize();
    koBitmapEditorActionEmboss_Finalize();
    koBitmapEditorActionBlur_Finalize();
    koBitmapEditorToolSelectWand_Finalize();
    koBitmapEditorToolSelect_Finalize();
    koBitmapEditorToolFloodFill_Finalize();
    koBitmapEditorToolEraser_Finalize();
    koBitmapEditorToolGradient_Finalize();
    koBitmapEditorToolHotSpot_Finalize();
    koBitmapEditorToolZoom_Finalize();
    koBitmapEditorToolDropper_Finalize();
    koBitmapEditorToolCircle_Finalize();
    koBitmapEditorToolRect_Finalize();
    koBitmapEditorToolLine_Finalize();
    koBitmapEditorToolMappedBrush_Finalize();
    koBitmapEditorToolBrush_Finalize();
    koBitmapEditorToolPen_Finalize();
    koBitmapEditorActionZonePlate_Finalize();
    koBitmapEditorActionPremultiply_Finalize();
    koBitmapEditorActionColorInvert_Finalize();
    // The color actions end before transform and filter, the units they were started after.
    koBitmapEditorActionColor_Finalize();
    koBitmapEditorActionTransform_Finalize();
    koBitmapEditorActionFilter_Finalize();
    koBitmapEditorActionSelect_Finalize();
    koBitmapEditorActionClip_Finalize();
    koBitmapEditorActionFile_Finalize();
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorActionView_Finalize();
    // The bitmap editor's base units (picker, action, tool, extension, glyphs, blend, API) end
    // only after every picker, tool and action built on them.
    koBitmapEditorColorPicker_Finalize();
    koBitmapEditorAction_Finalize();
    koBitmapEditorTool_Finalize();
    koBitmapEditorExtension_Finalize();
    koBitmapEditorGlyphs_Finalize();
    koBitmapEditorBlend_Finalize();
    koBitmapEditorAPI_Finalize();
    // The color unit is the last to end: it started before every bitmap editor unit.
    koGraphics32Color_Finalize();
}
