// The echo depth held per thread without thread-local storage: nesting, other threads and other
// owners unaffected, slots handed on between threads, and more guarding threads than slots.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/EchoGuard.h"

namespace vexo::adapters {
namespace {

TEST(EchoGuard, NestedGuardsMarkTheirOwnerUntilTheOutermostEnds) {
    EchoDepth depth, other;
    EXPECT_FALSE(depth.active());
    {
        const EchoGuard outer(depth);
        {
            const EchoGuard inner(depth);
            EXPECT_TRUE(depth.active());
        }
        EXPECT_TRUE(depth.active());  // the inner guard's end leaves the outer one standing
        EXPECT_FALSE(other.active());
    }
    EXPECT_FALSE(depth.active());
}

// Waits, spinning, until `stage` reaches `value`.
void await(const std::atomic<int>& stage, int value) {
    while (stage.load() < value) std::this_thread::yield();
}

TEST(EchoGuard, AGuardOnAnotherThreadHidesNothingHere) {
    EchoDepth depth;
    std::atomic<int> stage{0};
    bool activeThere = false;
    std::thread audio([&] {
        const EchoGuard guard(depth);
        activeThere = depth.active();
        stage = 1;
        await(stage, 2);
    });
    await(stage, 1);
    EXPECT_FALSE(depth.active());
    {
        const EchoGuard guard(depth);  // both threads guarded at once, each in its own slot
        EXPECT_TRUE(depth.active());
    }
    EXPECT_FALSE(depth.active());
    stage = 2;
    audio.join();
    EXPECT_TRUE(activeThere);
}

TEST(EchoGuard, SlotsAreHandedOnAsThreadsComeAndGo) {
    // Far more threads over time than slots, several at once: every one finds itself guarded
    // inside its guard and unguarded after it.
    EchoDepth depth;
    std::atomic<int> wrong{0};
    for (int round = 0; round < 8; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < EchoDepth::kSlots / 2; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 200; ++i) {
                    {
                        const EchoGuard outer(depth);
                        const EchoGuard inner(depth);
                        if (!depth.active()) ++wrong;
                    }
                    if (depth.active()) ++wrong;
                }
            });
        for (std::thread& t : threads) t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(EchoGuard, ThreadsBeyondTheSlotsAreLeftUnmarkedAndTheRestKeepTheirs) {
    EchoDepth depth;
    constexpr int kThreads = EchoDepth::kSlots + 3;
    std::atomic<int> guarded{0}, marked{0}, stage{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            const EchoGuard guard(depth);
            if (depth.active()) ++marked;
            ++guarded;
            await(stage, 1);
        });
    while (guarded.load() < kThreads) std::this_thread::yield();
    EXPECT_EQ(marked.load(), EchoDepth::kSlots);  // the extra threads' changes would be echoed
    EXPECT_FALSE(depth.active());                 // and no other thread is hidden by them
    stage = 1;
    for (std::thread& t : threads) t.join();
    // Every slot came back, the ones whose guards found none included.
    const EchoGuard guard(depth);
    EXPECT_TRUE(depth.active());
}

}  // namespace
}  // namespace vexo::adapters
