// The turns of a station read that another program's lock can hold up: at once, at the
// next event while there is more, every quarter second while the lock holds; a new run
// or a cancel ends the turns before; one notice when the lock outlasts a short one.

#include "app/core/StationDatabase.h"
#include "app/core/StationLockRetry.h"
#include "tests/support/EventLoop.h"

#include <QElapsedTimer>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace lumaro::core;
using lumaro::test::spin;
using lumaro::test::waitUntil;

namespace {

// A step that answers from a script, the last answer over and over, and notes when each
// turn came. Its turn clock moves on by `msPerTurn` at each turn, as the clock of a
// machine whose turns come that far apart: a lock's length in it is counted in turns,
// however long the test machine takes for them.
struct ScriptedStep {
    explicit ScriptedStep(std::vector<StationStep> script, qint64 msPerTurn = kStationLockRetryMs)
        : answers(std::move(script)), msPerTurn(msPerTurn)
    {
    }
    std::vector<StationStep> answers;
    std::vector<qint64> turnsAt;
    QElapsedTimer clock;
    qint64 msPerTurn;
    qint64 turnClock = 0;

    StationLockRetry::Step step()
    {
        clock.start();
        return [this] {
            turnsAt.push_back(clock.elapsed());
            turnClock += msPerTurn;
            return answers[std::min(turnsAt.size(), answers.size()) - 1];
        };
    }
    StationLockRetry::Clock turnTime()
    {
        return [this] { return turnClock; };
    }
};

}  // namespace

TEST(StationLockRetry, TakesTurnsUntilTheStepIsDone)
{
    using S = StationStep;
    struct Case {
        const char *name;
        std::vector<StationStep> answers;
        std::size_t turns;
        qint64 leastMs;  // the waits the turns must have kept
    };
    const Case cases[] = {
        {"done at once", {S::Done}, 1, 0},
        {"more, then done", {S::More, S::More, S::More, S::Done}, 4, 0},
        {"locked twice", {S::Locked, S::Locked, S::Done}, 3, 2 * kStationLockRetryMs},
        {"a page, a lock, the rest", {S::More, S::Locked, S::More, S::Done}, 4, kStationLockRetryMs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StationLockRetry retry;
        ScriptedStep script(c.answers);
        retry.run(script.step());
        EXPECT_EQ(script.turnsAt.size(), 1u) << "the first turn is taken at once";
        EXPECT_EQ(retry.pending(), c.turns > 1);
        ASSERT_TRUE(waitUntil([&] { return !retry.pending(); }, 10000));
        spin(kStationLockRetryMs * 2);
        EXPECT_EQ(script.turnsAt.size(), c.turns) << "no turn after the last";
        EXPECT_GE(script.turnsAt.back(), c.leastMs);
        // The turn after a lock waits for the lock to end.
        for (std::size_t i = 0; i + 1 < script.turnsAt.size(); ++i) {
            if (c.answers[i] == S::Locked) {
                EXPECT_GE(script.turnsAt[i + 1] - script.turnsAt[i], kStationLockRetryMs) << "turn " << i;
            }
        }
    }
}

TEST(StationLockRetry, ANewRunACancelOrTheContextGoneEndsTheTurnsBefore)
{
    struct Case {
        const char *name;
        std::function<void(StationLockRetry &, std::unique_ptr<QObject> &)> end;
    };
    ScriptedStep next({StationStep::Done});
    const Case cases[] = {
        {"a new run", [&](StationLockRetry &retry, std::unique_ptr<QObject> &) { retry.run(next.step()); }},
        {"cancel", [](StationLockRetry &retry, std::unique_ptr<QObject> &) { retry.cancel(); }},
        {"context gone", [](StationLockRetry &, std::unique_ptr<QObject> &context) { context.reset(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto context = std::make_unique<QObject>();
        StationLockRetry retry(context.get());
        ScriptedStep locked({StationStep::Locked});
        retry.run(locked.step());
        ASSERT_TRUE(waitUntil([&] { return locked.turnsAt.size() >= 2; }, 5000)) << "the lock is tried again";
        c.end(retry, context);
        const std::size_t turns = locked.turnsAt.size();
        spin(kStationLockRetryMs * 3);
        EXPECT_EQ(locked.turnsAt.size(), turns);
        EXPECT_FALSE(retry.pending());
    }
}

TEST(StationLockRetry, ALastingLockIsToldOnce)
{
    using S = StationStep;
    // How long the lock holds the steps up, in turns of kStationLockRetryMs: a short one
    // spans three quarters of the patience, two of them more than all of it.
    const int lasting = kStationLockPatienceMs / kStationLockRetryMs + 3;
    const int shortLock = kStationLockPatienceMs / kStationLockRetryMs * 3 / 4;
    struct Case {
        const char *name;
        std::vector<StationStep> answers;
        qint64 msPerTurn;  // how far apart the turns come on the clock the lock is measured by
        int told;
    };
    auto locks = [](int n) { return std::vector<StationStep>(n, StationStep::Locked); };
    auto join = [](std::vector<std::vector<StationStep>> parts) {
        std::vector<StationStep> all;
        for (const auto &part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const qint64 onTime = kStationLockRetryMs;
    // Turns a busy machine holds up: the short lock's turns then span the whole patience,
    // and the lock has lasted as long as a lasting one.
    const qint64 heldUp = kStationLockPatienceMs / (shortLock - 1);
    const Case cases[] = {
        {"a short lock", join({locks(shortLock), {S::Done}}), onTime, 0},
        {"a lasting lock", join({locks(lasting), {S::Done}}), onTime, 1},
        {"a lasting lock over pages", join({{S::More}, locks(lasting), {S::More}, {S::Done}}), onTime, 1},
        {"two short locks with a page between", join({locks(shortLock), {S::More}, locks(shortLock), {S::Done}}), onTime,
         0},
        {"a short lock's turns held up as long as the patience", join({locks(shortLock), {S::Done}}), heldUp, 1},
        {"a lasting lock's turns held up", join({locks(lasting), {S::Done}}), heldUp, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StationLockRetry retry;
        int told = 0;
        retry.setLastingNotice([&] { ++told; });
        ScriptedStep script(c.answers, c.msPerTurn);
        retry.setClock(script.turnTime());
        retry.run(script.step());
        // The turns are the events waited for; the limit only keeps a broken retry from
        // hanging the test.
        ASSERT_TRUE(waitUntil([&] { return script.turnsAt.size() >= c.answers.size() && !retry.pending(); }, 60000))
            << script.turnsAt.size() << " turns";
        EXPECT_EQ(script.turnsAt.size(), c.answers.size());
        EXPECT_EQ(told, c.told);
    }
}
