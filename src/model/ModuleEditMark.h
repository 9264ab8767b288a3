// The edit mark of a module (kept by koResourcesModule.cpp): it moves on with every change the module
// hears of (an item's or its own, in a batch or not, marked or not), so what was worked out from the
// module at one mark holds while the mark stays.
#pragma once

#include <cstdint>

class TCustomResourceModule;

uint64_t ModuleEditMark(const TCustomResourceModule* Module);
