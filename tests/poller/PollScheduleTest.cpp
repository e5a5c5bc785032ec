/*
 * Drives the poll schedule through ScheduleClock, which fires the schedule's timers, records each
 * request with its timer, row and time in microseconds, and answers for the rows marked to answer.
 * Discovery walks the station rows in up to three passes and then switches on the idle counter.
 * Each counter expiry starts a cycle: a live-data pass and then a load-mode pass over the
 * answering rows. The tests check how many one-second ticks each stage takes and which rows are
 * asked in what order. They also check how a new discovery, a counter switched off, or a grid that
 * shrinks affects a pass already running.
 */
#include "tests/poller/ScheduleClock.h"

#include <gtest/gtest.h>

using lumaro::test::ScheduleClock;

namespace {

// Times are in microseconds, and spans are compared in whole seconds of this length.
constexpr std::int64_t kSecond = ScheduleClock::kSecond;

std::vector<int> rowsAsked(const ScheduleClock &clock, ScheduleClock::Timer timer)
{
    std::vector<int> rows;
    for (const auto &r : clock.requests)
        if (r.timer == timer)
            rows.push_back(r.row);
    return rows;
}

void startDiscovery(ScheduleClock &clock)
{
    // The walk is set back to row 0 before the discovery timer is switched on.
    clock.schedule.DiscoveryRow = 0;
    clock.setOn(ScheduleClock::Discovery, true);
}

// Whole seconds of a span that the handlers' microseconds have shifted a little.
long seconds(std::int64_t micros)
{
    // Rounds to the nearest second, so 3.0004 s and 2.9996 s both give 3.
    return static_cast<long>((micros + kSecond / 2) / kSecond);
}

struct DiscoveryCase {
    const char *what;
    std::vector<int> answersFrom;  // per station row: the pass it first answers in, 0 never
    int ticks;                     // (n + 1) + (u1 + 1) + (u2 + 1)
    std::vector<int> asked;
};

}  // namespace

TEST(PollSchedule, DiscoveryAsksInThreePassesAndSkipsAnsweredRowsWithoutSpendingATick)
{
    // Each pass spends one tick per row it asks plus one tick that ends it, and it skips rows
    // already answered. For {1, 0, 1, 1}, pass 1 asks four rows in 5 ticks, and passes 2 and 3
    // each ask only row 2 in 2 ticks, 9 in all.
    const DiscoveryCase cases[] = {
        {"every station answers in pass 1", {1, 1, 1, 1}, 4 + 3, {1, 2, 3, 4}},
        {"one station stays silent", {1, 0, 1, 1}, 5 + 2 + 2, {1, 2, 3, 4, 2, 2}},
        {"the last row answers in pass 2", {1, 1, 2}, 4 + 2 + 1, {1, 2, 3, 3}},
        {"a middle row answers in pass 3", {1, 3, 1}, 4 + 2 + 2, {1, 2, 3, 2, 2}},
        {"nobody answers", {0, 0}, 3 + 3 + 3, {1, 2, 1, 2, 1, 2}},
    };
    for (const DiscoveryCase &c : cases) {
        SCOPED_TRACE(c.what);
        ScheduleClock clock(static_cast<int>(c.answersFrom.size()));
        for (std::size_t i = 0; i < c.answersFrom.size(); ++i)
            clock.answersFrom[i + 1] = c.answersFrom[i];
        startDiscovery(clock);
        ASSERT_TRUE(clock.runUntil([&] { return !clock.discoveryCompletions.empty(); }, 60));

        EXPECT_EQ(seconds(clock.discoveryCompletions.front()), c.ticks);
        EXPECT_EQ(rowsAsked(clock, ScheduleClock::Discovery), c.asked);
        // Requests are never less than a second apart, even across a change of pass.
        for (std::size_t i = 1; i < clock.requests.size(); ++i)
            EXPECT_GE(clock.requests[i].atMicros - clock.requests[i - 1].atMicros, kSecond);
        // A row counts as answering if it answered in any of the three passes.
        for (std::size_t i = 0; i < c.answersFrom.size(); ++i)
            EXPECT_EQ(clock.answering[i + 1], c.answersFrom[i] != 0) << "row " << i + 1;
        // The end of discovery starts the idle counter and resets the walk.
        EXPECT_FALSE(clock.isOn(ScheduleClock::Discovery));
        EXPECT_TRUE(clock.isOn(ScheduleClock::Counter));
        EXPECT_EQ(clock.schedule.DiscoveryRow, 0);
        EXPECT_EQ(clock.schedule.discoveryPass(), 0);
    }
}

TEST(PollSchedule, DiscoveryOverAGridWithoutStationsEndsAtItsFirstTick)
{
    // With no rows, the first pass asks nothing, and its one ending tick ends discovery.
    ScheduleClock clock(0);
    startDiscovery(clock);
    ASSERT_TRUE(clock.runUntil([&] { return !clock.discoveryCompletions.empty(); }, 10));
    EXPECT_EQ(seconds(clock.discoveryCompletions.front()), 1);
    EXPECT_TRUE(clock.requests.empty());
    EXPECT_TRUE(clock.isOn(ScheduleClock::Counter));
    EXPECT_FALSE(clock.isOn(ScheduleClock::Discovery));
}

TEST(PollSchedule, ACycleLastsIdleCountPlusTwoPassesAndAsksEachAnsweringRowOncePerPass)
{
    struct CycleCase {
        int pollInterval;
        std::vector<bool> answering;  // station rows
    };
    // A cycle is the idle count of PollInterval + 1 ticks, then two passes that each ask the s
    // answering rows plus one ending tick. PollInterval 10 with three answering rows gives 11 + 4
    // + 4 = 19 seconds. Silent rows cost no tick.
    const CycleCase cases[] = {
        {10, {true, true, true}},                // 11 + 4 + 4 = 19 seconds
        {1, {true, false, true, false, true}},   // 2 + 4 + 4
        {0, {true, true}},                       // 1 + 3 + 3, passes still one after the other
        {0, {false, true, false}},
        {3, {true}},
        {2, {false, false}},                     // no answering station: 3 + 1 + 1
    };
    for (const CycleCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "PollInterval " << c.pollInterval << ", " << c.answering.size() << " rows");
        ScheduleClock clock(static_cast<int>(c.answering.size()));
        std::vector<int> answeringRows;
        for (std::size_t i = 0; i < c.answering.size(); ++i) {
            clock.answering[i + 1] = c.answering[i];
            if (c.answering[i])
                answeringRows.push_back(static_cast<int>(i) + 1);
        }
        const int s = static_cast<int>(answeringRows.size());
        clock.schedule.PollInterval = c.pollInterval;
        clock.setOn(ScheduleClock::Counter, true);
        ASSERT_TRUE(clock.runUntil([&] { return clock.cycleStarts.size() == 3; }, 200));

        const long expected = (c.pollInterval + 1) + 2 * (s + 1);
        // The first cycle starts PollInterval + 1 seconds after the counter is switched on.
        EXPECT_EQ(seconds(clock.cycleStarts[0]), c.pollInterval + 1);
        EXPECT_EQ(seconds(clock.cycleStarts[1] - clock.cycleStarts[0]), expected);
        EXPECT_EQ(seconds(clock.cycleStarts[2] - clock.cycleStarts[1]), expected);
        EXPECT_FALSE(clock.overlapSeen);

        // Within the first cycle: the live rows a second apart from one second after the
        // start, a tick that ends the pass, then the load-mode rows the same way.
        std::vector<ScheduleClock::Request> first;
        for (const auto &r : clock.requests)
            if (r.atMicros > clock.cycleStarts[0] && r.atMicros < clock.cycleStarts[1])
                first.push_back(r);
        // Only answering rows are asked, once by each pass, for 2 * s requests per cycle.
        ASSERT_EQ(first.size(), 2 * answeringRows.size());
        for (int i = 0; i < s; ++i) {
            EXPECT_EQ(first[i].timer, ScheduleClock::LiveData);
            EXPECT_EQ(first[i].row, answeringRows[i]);
            EXPECT_EQ(seconds(first[i].atMicros - clock.cycleStarts[0]), i + 1);
            EXPECT_EQ(first[s + i].timer, ScheduleClock::LoadMode);
            EXPECT_EQ(first[s + i].row, answeringRows[i]);
            // Live rows come at 1 to s seconds and the ending tick at s + 1, so load-mode row i
            // comes at s + 2 + i. With s = 3 that is 5, 6 and 7.
            EXPECT_EQ(seconds(first[s + i].atMicros - clock.cycleStarts[0]), s + 2 + i);
        }
    }
}

TEST(PollSchedule, SwitchingTheCounterOffLetsTheRunningPassesEndAndHoldsTheNextCycle)
{
    ScheduleClock clock(2);
    clock.answering = {false, true, true};
    clock.schedule.PollInterval = 2;
    clock.setOn(ScheduleClock::Counter, true);
    ASSERT_TRUE(clock.runUntil([&] { return clock.cycleStarts.size() == 1; }, 10));
    // Half a second after the first live request, the live pass has asked row 1 and is waiting to
    // ask row 2 when the counter goes off.
    clock.runUntil(clock.now() + kSecond + kSecond / 2);
    clock.setOn(ScheduleClock::Counter, false);

    clock.runUntil(clock.now() + 30 * kSecond);
    // Both passes of the running cycle still finish over rows 1 and 2, but no second cycle starts.
    EXPECT_EQ(rowsAsked(clock, ScheduleClock::LiveData), (std::vector<int>{1, 2}));
    EXPECT_EQ(rowsAsked(clock, ScheduleClock::LoadMode), (std::vector<int>{1, 2}));
    EXPECT_EQ(clock.cycleStarts.size(), 1u);
    EXPECT_FALSE(clock.isOn(ScheduleClock::LiveData));
    EXPECT_FALSE(clock.isOn(ScheduleClock::LoadMode));

    const std::int64_t resumed = clock.now();
    clock.setOn(ScheduleClock::Counter, true);
    ASSERT_TRUE(clock.runUntil([&] { return clock.cycleStarts.size() == 2; }, 10));
    // Switching the counter back on starts a full idle count again, so PollInterval 2 gives 3
    // seconds.
    EXPECT_EQ(seconds(clock.cycleStarts[1] - resumed), 3);
}

TEST(PollSchedule, ANewDiscoveryStopsTheRunningPassWhichThenResumesAfterItsRow)
{
    ScheduleClock clock(4);
    clock.answering = {false, true, true, true, true};
    clock.schedule.PollInterval = 1;
    clock.setOn(ScheduleClock::Counter, true);
    // Once two live rows have been asked, the pass stands at row 2.
    ASSERT_TRUE(clock.runUntil([&] { return rowsAsked(clock, ScheduleClock::LiveData).size() == 2; }, 10));
    ASSERT_EQ(clock.schedule.pollRow(), 2);

    // A station reload starts discovery while the live-data pass is at row 2.
    clock.requests.clear();
    startDiscovery(clock);
    ASSERT_TRUE(clock.runUntil([&] { return !clock.discoveryCompletions.empty(); }, 30));
    EXPECT_TRUE(rowsAsked(clock, ScheduleClock::LiveData).empty());
    EXPECT_TRUE(rowsAsked(clock, ScheduleClock::LoadMode).empty());
    EXPECT_EQ(rowsAsked(clock, ScheduleClock::Discovery), (std::vector<int>{1, 2, 3, 4}));
    // Discovery leaves the live pass's row where it was and the tick counter at 0.
    EXPECT_EQ(clock.schedule.pollRow(), 2);
    EXPECT_EQ(clock.schedule.tickCounter(), 0);

    ASSERT_TRUE(clock.runUntil([&] { return clock.cycleStarts.size() == 4; }, 60));
    // The first live-data pass after discovery goes on after row 2; the load-mode pass
    // that follows starts from the top again, and so does the next cycle.
    EXPECT_EQ(rowsAsked(clock, ScheduleClock::LiveData), (std::vector<int>{3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(rowsAsked(clock, ScheduleClock::LoadMode), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_FALSE(clock.overlapSeen);
}

TEST(PollSchedule, APassOverAGridThatShrankEndsAtItsNextTick)
{
    ScheduleClock clock(5);
    clock.answering = {false, true, true, true, true, true};
    clock.setOn(ScheduleClock::Counter, true);
    ASSERT_TRUE(clock.runUntil([&] { return rowsAsked(clock, ScheduleClock::LiveData).size() == 4; }, 10));
    // The grid shrinks to 3 rows while the live pass has already asked row 4, past the new end.
    clock.rows = 3;
    clock.answering.resize(3);
    const std::int64_t shrunk = clock.now();
    ASSERT_TRUE(clock.runUntil([&] { return !clock.isOn(ScheduleClock::LiveData); }, 5));
    // The pass notices at its next tick, one second later, asks nothing more, sets its row back to
    // 0 and hands on to the load-mode pass.
    EXPECT_EQ(seconds(clock.now() - shrunk), 1);
    EXPECT_EQ(rowsAsked(clock, ScheduleClock::LiveData).size(), 4u);
    EXPECT_FALSE(clock.isOn(ScheduleClock::LiveData));
    EXPECT_TRUE(clock.isOn(ScheduleClock::LoadMode));
    EXPECT_EQ(clock.schedule.pollRow(), 0);
}
