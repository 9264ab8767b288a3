#include "platform/TerminateRequests.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>

namespace {

void MarkerHandler(int) {}

// Runs the event loop until Done or five seconds have passed.
template <typename TDone>
bool RunUntil(TDone Done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Done() && std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return Done();
}

// A request that arrives while the first is answered (a save prompt open, with its own event loop) waits
// for it and is then heard; a request after one the window refused is heard too; the handlers that were
// there before come back afterwards.
TEST(TerminateRequests, EveryRequestIsHeardOnceInTurnAndThePreviousHandlersComeBack)
{
    int argc = 1;
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);

    struct sigaction marker = {};
    marker.sa_handler = MarkerHandler;
    sigemptyset(&marker.sa_mask);
    struct sigaction before[2];
    ASSERT_EQ(sigaction(SIGTERM, &marker, &before[0]), 0);
    ASSERT_EQ(sigaction(SIGINT, &marker, &before[1]), 0);
    {
        int heard = 0, depth = 0, deepest = 0;
        TTerminateRequests requests([&] {
            ++heard;
            deepest = std::max(deepest, ++depth);
            if (heard == 1) {
                // The prompt's own loop runs while another request comes in.
                std::raise(SIGTERM);
                const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
                while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            --depth;
        });
        ASSERT_TRUE(requests.Installed());
        std::raise(SIGTERM);
        EXPECT_TRUE(RunUntil([&] { return heard == 2; })) << heard;
        EXPECT_EQ(deepest, 1);
        // Refused twice, asked again with the other signal: still heard.
        std::raise(SIGINT);
        EXPECT_TRUE(RunUntil([&] { return heard == 3; })) << heard;
    }
    struct sigaction after = {};
    for (int signal : {SIGTERM, SIGINT}) {
        ASSERT_EQ(sigaction(signal, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, &MarkerHandler) << signal;
    }
    sigaction(SIGTERM, &before[0], nullptr);
    sigaction(SIGINT, &before[1], nullptr);
}

} // namespace
