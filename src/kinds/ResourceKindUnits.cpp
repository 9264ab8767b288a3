/*
 * Starts and ends the units of the item kinds and of their RC writers through four free functions.
 * Each Finalize function calls the matching ends in exactly the reverse of its Initialize
 * function's order, so a unit started after another is ended before it. A new unit therefore needs
 * a call in both lists, at mirrored places.
 */
#include "ResourceKindUnits.h"

#include "kinds/rcwriter/RcAcceleratorTokenWriter.h"
#include "kinds/rcwriter/RcMenuTokenWriter.h"
#include "kinds/rcwriter/RcToolbarTokenWriter.h"
#include "kinds/rcwriter/RcVersionTokenWriter.h"
#include "kinds/koIconEncoder.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemAnimatedIconCursor.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemDelphiStuff.h"
#include "kinds/koResourceItemDesignInfo.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/koResourceItemFont.h"
#include "kinds/koResourceItemGIF.h"
#include "kinds/koResourceItemHTML.h"
#include "kinds/koResourceItemHWB.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemImage.h"
#include "kinds/koResourceItemManifest.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemMessageTable.h"
#include "kinds/koResourceItemPE.h"
#include "kinds/koResourceItemPNG.h"
#include "kinds/koResourceItemRcData.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemToolbar.h"
#include "kinds/koResourceItemTypelib.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "kinds/rcwriter/koResourceModuleRCAcceleratorWriter.h"
#include "kinds/rcwriter/koResourceModuleRCDesignInfoWriter.h"
#include "kinds/rcwriter/RcDialogTokenWriter.h"
#include "kinds/rcwriter/koResourceModuleRCDialogWriter.h"
#include "kinds/rcwriter/koResourceModuleRCMenuWriter.h"
#include "kinds/rcwriter/koResourceModuleRCStringTableWriter.h"
#include "kinds/rcwriter/koResourceModuleRCToolbarWriter.h"
#include "kinds/rcwriter/koResourceModuleRCVersionInfoWriter.h"
#include "model/koResourceItemSymbols.h"

void InitializeResourceKinds()
{
    // The symbols unit starts first and FinalizeResourceKinds ends it last, so it is running while
    // every other kind unit starts and ends.
    koResourceItemSymbols_Initialize();
    koResourceItemImage_Initialize();
    koResourceItemBitmap_Initialize();
    // Registers DecodeIconImage as TIcon's picture decoder before the icon and cursor item units
    // start.
    koIconEncoder_Initialize();
    koResourceItemIconCursor_Initialize();
    koResourceItemAnimatedIconCursor_Initialize();
    koResourceItemPNG_Initialize();
    koResourceItemDialog_Initialize();
    koResourceItemDialogControls_Initialize();
    koResourceItemMenu_Initialize();
    koResourceItemAccelerator_Initialize();
    koResourceItemMessageTable_Initialize();
    koResourceItemVersionInfo_Initialize();
    koResourceItemRcData_Initialize();
    koResourceItemManifest_Initialize();
    koResourceItemHTML_Initialize();
    koResourceItemFont_Initialize();
    koResourceItemTypelib_Initialize();
    koResourceItemPE_Initialize();
    koResourceItemDelphiStuff_Initialize();
    koResourceItemToolbar_Initialize();
    koResourceItemGIF_Initialize();
    koResourceItemString_Initialize();
    koResourceItemDesignInfo_Initialize();
    koResourceItemHWB_Initialize();
}

// Ends the kind units in exactly the reverse of InitializeResourceKinds, from HWB back to symbols.
// A unit added there goes in the mirrored place here.
void FinalizeResourceKinds()
{
    koResourceItemHWB_Finalize();
    koResourceItemDesignInfo_Finalize();
    koResourceItemString_Finalize();
    koResourceItemGIF_Finalize();
    koResourceItemToolbar_Finalize();
    koResourceItemDelphiStuff_Finalize();
    koResourceItemPE_Finalize();
    koResourceItemTypelib_Finalize();
    koResourceItemFont_Finalize();
    koResourceItemHTML_Finalize();
    koResourceItemManifest_Finalize();
    koResourceItemRcData_Finalize();
    koResourceItemVersionInfo_Finalize();
    koResourceItemMessageTable_Finalize();
    koResourceItemAccelerator_Finalize();
    koResourceItemMenu_Finalize();
    koResourceItemDialogControls_Finalize();
    koResourceItemDialog_Finalize();
    koResourceItemPNG_Finalize();
    koResourceItemAnimatedIconCursor_Finalize();
    koResourceItemIconCursor_Finalize();
    // Clears TIcon's picture decoder, but only after the icon and cursor units that were started
    // after it have ended.
    koIconEncoder_Finalize();
    koResourceItemBitmap_Finalize();
    koResourceItemImage_Finalize();
    // Ended last, as it was started first.
    koResourceItemSymbols_Finalize();
}

// Each token writer is started right after the module RC writer of the same kind. The string table
// and design info writers have no token writer in this list.
void InitializeResourceKindWriters()
{
    koResourceModuleRCDialogWriter_Initialize();
    RcDialogTokenWriter_Initialize();
    koResourceModuleRCMenuWriter_Initialize();
    RcMenuTokenWriter_Initialize();
    koResourceModuleRCAcceleratorWriter_Initialize();
    RcAcceleratorTokenWriter_Initialize();
    koResourceModuleRCVersionInfoWriter_Initialize();
    RcVersionTokenWriter_Initialize();
    koResourceModuleRCStringTableWriter_Initialize();
    koResourceModuleRCDesignInfoWriter_Initialize();
    koResourceModuleRCToolbarWriter_Initialize();
    RcToolbarTokenWriter_Initialize();
}

// Runs exactly the reverse of InitializeResourceKindWriters, so each token writer ends before the
// module RC writer of its kind.
void FinalizeResourceKindWriters()
{
    RcToolbarTokenWriter_Finalize();
    koResourceModuleRCToolbarWriter_Finalize();
    koResourceModuleRCDesignInfoWriter_Finalize();
    koResourceModuleRCStringTableWriter_Finalize();
    RcVersionTokenWriter_Finalize();
    koResourceModuleRCVersionInfoWriter_Finalize();
    RcAcceleratorTokenWriter_Finalize();
    koResourceModuleRCAcceleratorWriter_Finalize();
    RcMenuTokenWriter_Finalize();
    koResourceModuleRCMenuWriter_Finalize();
    RcDialogTokenWriter_Finalize();
    koResourceModuleRCDialogWriter_Finalize();
}
