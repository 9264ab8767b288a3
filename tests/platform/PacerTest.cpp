/*
 * Drives TPacer with a clock the test sets by hand, checking which calls to Due report true for a
 * 250-unit interval, with and without an immediate first report, and that Restart starts the
 * schedule over.
 */
#include "platform/Pacer.h"

#include <gtest/gtest.h>

// The pacer answers by the clock, not by how often it is asked.
TEST(Pacer, AnswersByTheClock)
{
    struct TCase {
        const char* Name;
        bool FirstAtOnce;
        std::vector<qint64> Times; // the clock at each question
        std::vector<bool> Due;
    };
    const TCase cases[] = {
        {"first at once, then once per interval", true, {0, 0, 100, 249, 250, 260, 499, 500}, {true, false, false, false, true, false, false, true}},
        {"first after one interval", false, {0, 249, 250, 251}, {false, false, true, false}},
        {"a long pause gives one report, not many", true, {0, 5000, 5001, 5100}, {true, true, false, false}},
        {"the interval counts from the last report", true, {0, 300, 500, 549, 550}, {true, true, false, false, true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        qint64 now = 0;
        // The lambda reads now by reference, so setting now before each Due call moves the pacer's
        // clock.
        TPacer pacer(250, c.FirstAtOnce, [&now] { return now; });
        std::vector<bool> due;
        for (qint64 t : c.Times) {
            now = t;
            due.push_back(pacer.Due());
        }
        EXPECT_EQ(due, c.Due);
    }
    // A new run starts over.
    qint64 now = 1000;
    TPacer pacer(250, true, [&now] { return now; });
    EXPECT_TRUE(pacer.Due());
    EXPECT_FALSE(pacer.Due());
    // At the same clock of 1000, Restart makes the next Due true again, though the previous call
    // just returned false.
    pacer.Restart();
    EXPECT_TRUE(pacer.Due());
}
