// The units a module needs to be read from and written to RC scripts and RES files, started in order by
// a fixture's SetUp and stopped in reverse by its TearDown.
#pragma once

#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesKinds.h"

inline void InitializeScriptUnits()
{
    koResourcesKinds_Initialize();
    koResourceItemSymbols_Initialize();
    InitializeResourceKinds();
    koResourceModuleRes_Initialize();
    koResourceModuleRC_Initialize();
    InitializeResourceKindWriters();
}

inline void FinalizeScriptUnits()
{
    FinalizeResourceKindWriters();
    koResourceModuleRC_Finalize();
    koResourceModuleRes_Finalize();
    FinalizeResourceKinds();
    koResourceItemSymbols_Finalize();
    koResourcesKinds_Finalize();
}
