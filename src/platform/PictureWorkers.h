// The threads that read pictures in the background.
#pragma once

class QThreadPool;

// A pool of its own for readings that take seconds (a big picture decoded at the size shown): Qt's
// raster painting hands big fills to the global pool and waits for them, so a window thread painting
// while the global pool's threads decode would wait for the decoding.
QThreadPool* PictureWorkers();
// The cores this process may run on, at least 1.
int UsableCores();
// The pool's threads for that many cores: one fewer, so the window's thread keeps a core, but two of two.
int PictureWorkerCount(int Cores);
// How many steps of niceness work beside the window gives up (YieldToTheWindow).
inline constexpr int WorkerNiceness = 10;
// Called first by work run beside the window (a picture read, a copy, a save's writing): the calling thread
// takes a smaller share of a busy processor than the window's thread, so that the window answers while its
// own workers and other programs keep every core busy. Once per thread; the work still runs at full speed
// on an idle machine.
void YieldToTheWindow();
