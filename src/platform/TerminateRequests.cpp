/*
 * Carries SIGTERM and SIGINT into the Qt event loop through a socket pair. OnSignal writes a byte
 * to one end; a QSocketNotifier on the other end calls Heard, which reads one byte and runs the
 * callback. The constructor saves the old handlers in Previous, and the destructor restores them.
 */
#include "TerminateRequests.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int Signals[] = {SIGTERM, SIGINT};
int Sockets[2] = {-1, -1};
struct sigaction Previous[std::size(Signals)];

void OnSignal(int)
{
    // Only write is called, and errno is restored so the interrupted code sees its own value.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(Sockets[0], &byte, 1);
    errno = saved;
}

} // namespace

TTerminateRequests::TTerminateRequests(std::function<void()> OnRequest, QObject* Parent)
    : QObject(Parent), FOnRequest(std::move(OnRequest))
{
    // Does nothing when a socket pair already exists, so a second object stays uninstalled.
    if (Sockets[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Sockets) != 0) return;
    FNotifier = std::make_unique<QSocketNotifier>(Sockets[1], QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TTerminateRequests::Heard);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], &action, &Previous[i]);
}

TTerminateRequests::~TTerminateRequests()
{
    if (!FNotifier) return;
    for (size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], &Previous[i], nullptr);
    FNotifier.reset();
    ::close(Sockets[0]);
    ::close(Sockets[1]);
    // Resetting the statics lets a later object install again.
    Sockets[0] = Sockets[1] = -1;
}

void TTerminateRequests::Heard()
{
    // Requests that arrive while the owner answers this one (a save prompt open) wait for the next turn.
    FNotifier->setEnabled(false);
    char byte;
    [[maybe_unused]] const ssize_t got = ::read(Sockets[1], &byte, 1);
    if (FOnRequest) FOnRequest();
    FNotifier->setEnabled(true);
}
