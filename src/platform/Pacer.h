// Paces repeated work (progress reports, updates of a list) to a few times a second however often a loop
// asks: the loop calls Due() and does the work only when it answers true.
#pragma once

#include <QtGlobal>
#include <functional>

// Milliseconds of a steady clock; tests give their own.
using TMillisecondClock = std::function<qint64()>;
qint64 SteadyMilliseconds();

class TPacer {
public:
    // With FirstAtOnce the first question of a run is answered true at once, else only after one interval.
    explicit TPacer(int Interval, bool FirstAtOnce = false, TMillisecondClock Clock = {});
    // Starts a new run.
    void SetClock(TMillisecondClock Clock);
    void Restart();
    bool Due();
    int Interval() const { return FInterval; }

private:
    qint64 Now() const { return FClock ? FClock() : SteadyMilliseconds(); }

    int FInterval;
    bool FFirstAtOnce;
    TMillisecondClock FClock;
    qint64 FLast = 0;
    bool FFirst = false;
};
