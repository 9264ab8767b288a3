#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// Requests to end the program from outside (SIGTERM, SIGINT) reach the event loop: the signal handler
// only writes a byte to a socket, and OnRequest runs in the loop. While OnRequest runs (a save prompt
// may be open) further requests wait; afterwards they are heard again, so a request the window refused
// (its save prompt cancelled) does not silence the next one. One object at a time: the handler needs
// the socket in a static place. The previous handlers come back when it is destroyed.
class TTerminateRequests : public QObject {
public:
    explicit TTerminateRequests(std::function<void()> OnRequest, QObject* Parent = nullptr);
    ~TTerminateRequests() override;

    // False when the socket could not be made: the signals keep their previous handlers.
    bool Installed() const { return FNotifier != nullptr; }

private:
    void Heard();

    std::function<void()> FOnRequest;
    std::unique_ptr<QSocketNotifier> FNotifier;
};
