#pragma once

#include <cstddef>

// Asks the system to back the whole 2 MiB pages of [Data, Data + Bytes) with huge pages when they are
// first touched. A big buffer written once into fresh memory (a big script's tokens, value places, text
// and compiled resources) takes a page fault every 4 KiB otherwise, which on a loaded machine costs more
// than writing it; room reserved but never written stays unbacked as before. Nothing happens where the
// system offers no such pages.
void AdviseHugePages(const void* Data, size_t Bytes);

// Starts this program again, once and before anything else runs, with the C library's heap asking for huge
// pages as it grows, where the system grants them only when asked. Opening a big script makes hundreds of
// thousands of small objects (symbols, strings, controls) in fresh heap memory, and a page fault every 4
// KiB of it cost a third of the open's time on a loaded machine. The person's own settings of the library
// are given back before the program goes on, so the programs it starts inherit them unchanged. Nothing
// happens where the system backs every page with huge pages anyway, never does, or the library cannot ask.
void RestartWithHugePageHeap(char** Argv);

// Keeps the allocations of every thread in one heap of the C library. A worker's memory lies otherwise in a
// heap of its own: what a script's compile freed (its tokens, its text) was never used again by the window's
// thread, which read the compiled resources into fresh pages, a page fault each, a fifth of the open's time.
// Call first, before any thread starts; a number of heaps the person set for the library stands.
void UseOneHeapForAllThreads();
