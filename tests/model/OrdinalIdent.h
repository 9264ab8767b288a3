// Ord(5) is the identifier #5. One definition for every test file: files compiled as one unit
// (tests/CMakeLists.txt) would clash over a copy in each.
#pragma once

#include "model/koResources.h"

#include <cstdint>

inline TResourceIdent Ord(uint16_t value) { return TResourceIdent::FromOrdinal(value); }
