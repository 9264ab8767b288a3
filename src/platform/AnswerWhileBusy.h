// Long work on the application's thread (a big module built after its compile, a save's checks) lets the
// window paint and run its timers between steps: the work calls AnswerWhileBusy() at each step, which a few
// times a second hands the thread to the events waiting. A person's input waits until the work ends, as it
// does while a compile runs on a worker, so nothing the work holds changes under it; a close the window
// system asks for goes through at once, so that the window can stop the work. Off the application's
// thread, without an application, or within events it is already handing over, it does nothing.
#pragma once

#include <QSemaphore>

#include <functional>

class QEvent;
class QObject;

void AnswerWhileBusy();

// Work that waits on the system (a big file's bytes copied to it and flushed to the disk) runs on a thread
// of its own while the application's thread answers as above, a person's input held until the work ends;
// what the work throws is thrown here. Off the application's thread, without an application, or within
// events already being handed over, it runs in place. Meanwhile, when given, runs on this thread a few
// times a second while the work runs on its worker (to hand over what the work has queued); once it
// throws it runs no more, and what it threw is thrown here when the work ends, before the work's own.
void RunAnswering(const std::function<void()>& Work, const std::function<void()>& Meanwhile = {});

// While one lives (the window's open or save, which a close the window system asks for waits for), a wait
// for a worker's result (WaitAnswering) hands the thread over as RunAnswering does; elsewhere (an editor's
// write in the middle of a choice) the wait blocks, as nothing there expects events meanwhile.
class TAnsweringWork {
public:
    TAnsweringWork();
    ~TAnsweringWork();
    TAnsweringWork(const TAnsweringWork&) = delete;
    TAnsweringWork& operator=(const TAnsweringWork&) = delete;
};
void WaitAnswering(const std::function<void()>& Wait);

// A result a worker hands to the window's thread: the worker releases Done once, when it is done.
struct TWorkerHandOver {
    QSemaphore Done;
    // A taker waits for it (events handed over meanwhile take nothing).
    bool Taking = false;
    // Whether the result may be taken now: the worker is done, or, with Wait, has been waited for
    // (WaitAnswering). False while another taker waits.
    bool Ready(bool Wait);
};

// The least time between two hand-overs, in milliseconds (0: at every step); returns the one before.
// Tests set 0 so that the hand-over does not depend on the machine's speed.
int SetAnswerWhileBusyInterval(int Milliseconds);

// While one lives, the events handed over at the event-loop level it names (the current one, or with
// Deeper 1 the loop its owner is about to run) keep a person's input (keys, clicks, the wheel) back; the
// last to end hands it back in order, to be taken once the thread is free again. Other events, a close
// among them, and the events of a dialog run meanwhile (a deeper loop) go through.
class TInputHold {
public:
    explicit TInputHold(int Deeper = 0);
    ~TInputHold();
    TInputHold(const TInputHold&) = delete;
    TInputHold& operator=(const TInputHold&) = delete;

private:
    int FPreviousLevel;
};

// What becomes of a person's input a hold would keep back, as a pass answers it: held as any other,
// delivered now (a click on the Cancel button the work watches), or dropped (dealt with by the pass
// itself: Esc standing for that button).
enum class THeldInput { Hold, Deliver, Drop };

// While one lives, input a hold would keep back is first offered to Offer, with the window it reached.
class TInputPass {
public:
    using TOffer = std::function<THeldInput(QObject* Window, QEvent* Event)>;
    explicit TInputPass(TOffer Offer);
    ~TInputPass();
    TInputPass(const TInputPass&) = delete;
    TInputPass& operator=(const TInputPass&) = delete;

private:
    TOffer FPrevious;
};
