#pragma once

#include <cstddef>

namespace rc {

// Asks the system to back the whole 2 MiB pages of [Data, Data + Bytes) with huge pages when they are
// first touched. A big script's lists (tokens, value places) are written once into fresh memory, and on
// a loaded machine the page fault taken every 4 KiB cost more than writing them; room reserved but never
// written stays unbacked as before. Nothing happens where the system offers no such pages.
void AdviseHugePages(const void* Data, size_t Bytes);

} // namespace rc
