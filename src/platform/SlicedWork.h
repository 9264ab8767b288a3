// Long work on the window's thread cut into slices of a few milliseconds, the event loop between them:
// the window paints, runs its timers and takes input between two slices, also when other programs leave
// its thread a fraction of a processor.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

// How long one slice runs steps back to back, in milliseconds of the clock on the wall: a thread that
// gets a quarter of a processor still answers within a twentieth of a second, and the window's painting
// between two slices stays a small part of the work.
inline constexpr int SliceMilliseconds = 8;

// Runs Step on Receiver's thread, from the next turn of its event loop on, while it answers that more is
// left: steps back to back for SliceMilliseconds (at least one), then the next slice on the turn after.
// Done runs once Step has answered false. Nothing more runs once Receiver is gone or Current (when given)
// was set false meanwhile. Step and Done run inside GuardedCall: one that throws ends the work.
void RunInSlices(QObject* Receiver, std::shared_ptr<bool> Current, std::function<bool()> Step,
                 std::function<void()> Done = {});
