/*
 * Keeps the receiver, the cancel flag and both callbacks in one shared TSlices that each posted
 * slice carries along. A slice runs steps until its time is up, then posts the next one.
 */
#include "SlicedWork.h"

#include "Exceptions.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace {
struct TSlices {
    QPointer<QObject> Receiver;
    std::shared_ptr<bool> Current;
    std::function<bool()> Step;
    std::function<void()> Done;
};

void ScheduleSlice(std::shared_ptr<TSlices> Slices);

void RunSlice(const std::shared_ptr<TSlices>& Slices)
{
    // Checked at each slice because the receiver may be destroyed, or the work cancelled, between
    // two turns of the loop.
    if (!Slices->Receiver || (Slices->Current && !*Slices->Current)) return;
    bool more = true;
    bool failed = true;
    GuardedCall([&] {
        QElapsedTimer slice;
        slice.start();
        do more = Slices->Step();
        while (more && slice.elapsed() < SliceMilliseconds && (!Slices->Current || *Slices->Current));
        failed = false;
    });
    // failed is cleared only when Step did not throw, so an exception stops the work without
    // scheduling another slice or running Done.
    if (failed) return;
    if (more) ScheduleSlice(Slices);
    else if (Slices->Done && (!Slices->Current || *Slices->Current)) GuardedCall(Slices->Done);
}

void ScheduleSlice(std::shared_ptr<TSlices> Slices)
{
    // A posted call: the window's events that came meanwhile, its timers and its painting go first.
    QObject* receiver = Slices->Receiver.data();
    QTimer::singleShot(0, receiver, [slices = std::move(Slices)] { RunSlice(slices); });
}
} // namespace

void RunInSlices(QObject* Receiver, std::shared_ptr<bool> Current, std::function<bool()> Step, std::function<void()> Done)
{
    if (!Receiver || !Step) return;
    ScheduleSlice(std::make_shared<TSlices>(TSlices{Receiver, std::move(Current), std::move(Step), std::move(Done)}));
}
