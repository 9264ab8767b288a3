// Work run on the picture workers beside the window, its result handed to the window's thread.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Runs Work on PictureWorkers (after YieldToTheWindow), then Done on Receiver's thread once Work has
// returned. Done never runs when Receiver is gone by then. Nothing waits: the window's thread is told by a
// queued signal and never blocks on the worker. Done runs inside GuardedCall.
void StartBesideTheWindow(QObject* Receiver, std::function<void()> Work, std::function<void()> Done);

// Work's result given to Take on Receiver's thread, unless Receiver is gone or Current (when given) was
// set false meanwhile: the page or text the work was started for is no longer the one shown. Work must
// touch nothing of Receiver.
template <typename R, typename TWork, typename TTake>
void HandOverBesideTheWindow(QObject* Receiver, std::shared_ptr<bool> Current, TWork Work, TTake Take)
{
    // Written by the worker before its future finishes, read only after: no lock, no wait.
    auto result = std::make_shared<std::optional<R>>();
    StartBesideTheWindow(
        Receiver, [result, work = std::move(Work)]() mutable { result->emplace(work()); },
        [result, current = std::move(Current), take = std::move(Take)]() mutable {
            if ((current && !*current) || !*result) return;
            take(std::move(**result));
        });
}
