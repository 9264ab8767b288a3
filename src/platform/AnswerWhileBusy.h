// Long work on the application's thread (a big module built after its compile, a save's checks) lets the
// window paint and run its timers between steps: the work calls AnswerWhileBusy() at each step, which a few
// times a second hands the thread to the events waiting. A person's input waits until the work ends, as it
// does while a compile runs on a worker, so nothing the work holds changes under it. Off the application's
// thread, without an application, or within events it is already handing over, it does nothing.
#pragma once

void AnswerWhileBusy();

// The least time between two hand-overs, in milliseconds (0: at every step); returns the one before.
// Tests set 0 so that the hand-over does not depend on the machine's speed.
int SetAnswerWhileBusyInterval(int Milliseconds);
