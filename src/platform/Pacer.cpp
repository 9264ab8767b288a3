/*
 * Each run starts from the clock's current reading; Due() answers true once the interval has
 * passed since its last true answer, or at once for a run's first question when FirstAtOnce is
 * set.
 */
#include "Pacer.h"

#include <chrono>

qint64 SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TPacer::TPacer(int Interval, bool FirstAtOnce, TMillisecondClock Clock)
    : FInterval(Interval), FFirstAtOnce(FirstAtOnce), FClock(std::move(Clock))
{
    Restart();
}

void TPacer::SetClock(TMillisecondClock Clock)
{
    FClock = std::move(Clock);
    Restart();
}

void TPacer::Restart()
{
    FLast = Now();
    FFirst = FFirstAtOnce;
}

bool TPacer::Due()
{
    const qint64 now = Now();
    // Example: with interval 250 and the last true answer at 1000, a question at 1200 answers
    // false, and one at 1250 answers true and measures the next interval from 1250.
    if (FFirst || now - FLast >= FInterval) {
        FFirst = false;
        FLast = now;
        return true;
    }
    return false;
}
