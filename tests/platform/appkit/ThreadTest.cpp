// What the stand-in promises across threads: atomic reference counts, a run loop per thread that
// goes with its thread, and a test clock read while another thread advances it.
#include "Tracked.h"
#include "carbon/SystemClock.h"
#include "carbon/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class Target : public NSObject {
public:
    void tick(NSTimer*) { ++ticks; }
    int ticks = 0;
};

// Each thread follows its own retain with a release, so the count never falls below the creator's
// 1 and neither thread can free the object. An update lost among the 40000 pairs could leave a
// final count other than 1.
TEST(Threads, RetainAndReleaseFromTwoThreadsBalance) {
    int deallocs = 0;
    auto* o = new Tracked<NSObject>(&deallocs);
    auto churn = [o] {
        for (int i = 0; i < 20000; ++i) {
            o->retain();
            o->release();
        }
    };
    std::thread a(churn), b(churn);
    a.join();
    b.join();
    EXPECT_EQ(o->retainCount(), 1u);
    o->release();
    EXPECT_EQ(deallocs, 1);
}

TEST(Threads, ThreadRunLoopInvalidatesItsTimersWhenTheThreadEnds) {
    int deallocs = 0;
    auto* target = new Tracked<Target>(&deallocs);
    std::thread([target] {
        auto* pool = new NSAutoreleasePool();
        EXPECT_NE(NSRunLoop::currentRunLoop(), NSRunLoop::mainRunLoop());
        // The timer repeats and is never invalidated here, so only the end of the thread can take
        // it off the run loop and give back its reference to the target.
        NSTimer::scheduledTimerWithTimeInterval(0.01, target, &Target::tick, nullptr, YES);
        EXPECT_EQ(NSRunLoop::currentRunLoop()->standinTimerCount(), 1u);
        pool->release();
    }).join();
    EXPECT_EQ(NSRunLoop::mainRunLoop()->standinTimerCount(), 0u);
    EXPECT_EQ(target->retainCount(), 1u);
    target->release();
    EXPECT_EQ(deallocs, 1);
}

TEST(Threads, TestClockIsReadWhileAnotherThreadAdvancesIt) {
    standin::TestClock clock(0);
    std::atomic<bool> done{false};
    std::thread reader([&done] {
        std::uint64_t last = 0;
        while (!done.load()) {
            UnsignedWide w{};
            Microseconds(&w);
            // Both halves are joined before comparing, so a carry from lo into hi would not look
            // like time running backwards.
            const std::uint64_t now = (std::uint64_t{w.hi} << 32) | w.lo;
            EXPECT_GE(now, last);
            last = now;
        }
    });
    // 10000 steps of 7 microseconds make the 70000 expected at the end.
    for (int i = 0; i < 10000; ++i) clock.advanceMicroseconds(7);
    done.store(true);
    reader.join();
    EXPECT_EQ(clock.microseconds(), 70000u);
}

}  // namespace
