#pragma once

#include <cstddef>

// Asks the system to back the whole 2 MiB pages of [Data, Data + Bytes) with huge pages when they are
// first touched. A big buffer written once into fresh memory (a big script's tokens, value places, text
// and compiled resources) takes a page fault every 4 KiB otherwise, which on a loaded machine costs more
// than writing it; room reserved but never written stays unbacked as before. Nothing happens where the
// system offers no such pages.
void AdviseHugePages(const void* Data, size_t Bytes);
