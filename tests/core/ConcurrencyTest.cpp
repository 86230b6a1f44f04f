// Threads: parameter changes made while the audio thread processes are never lost, and the
// changed-parameter queue never drops an index; run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestSupport.h"

using namespace vexo;
using namespace vexo::test;

namespace {

// Processes one-frame blocks until stopped, counting finished blocks.
class AudioThread {
public:
    explicit AudioThread(PluginInterface& p) : p_(p), thread_([this] { run(); }) {}
    ~AudioThread() {
        stop_.store(true);
        thread_.join();
    }
    // Waits until n more blocks have finished; false on timeout.
    bool waitBlocks(int n) {
        const int64_t target = blocks_.load(std::memory_order_acquire) + n;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (blocks_.load(std::memory_order_acquire) < target)
            if (std::chrono::steady_clock::now() > deadline) return false;
        return true;
    }

private:
    void run() {
        float l[4] = {}, r[4] = {}, ol[4], orr[4];
        float* in[2] = {l, r};
        float* out[2] = {ol, orr};
        while (!stop_.load()) {
            p_.process(-1, in, out, 1, 1);
            blocks_.fetch_add(1, std::memory_order_release);
        }
    }
    PluginInterface& p_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> blocks_{0};
    std::thread thread_;
};

}  // namespace

TEST(Concurrency, ChangesMadeWhileProcessingAreApplied) {
    auto p = makePlugin();
    p->resume();
    AudioThread audio(*p);
    for (int round = 1; round <= 3000; ++round) {
        // A burst of changes lands while the audio thread applies earlier ones; the last must win.
        float norm = 0.0f;
        for (int j = 0; j < 16; ++j) {
            norm = static_cast<float>((round * 16 + j) % 1000) / 1000.0f + 0.0005f;
            p->setParameter(PARAM_THRESHOLD, norm);
            p->setParameter(PARAM_RELEASE, 1.0f - norm);
        }
        // Two finished blocks: at least one began after the last change.
        ASSERT_TRUE(audio.waitBlocks(2));
        ASSERT_EQ(p->threshold, decibelToPlain(norm, kLevelMin, 1.0f, 1.0f)) << round;
        ASSERT_EQ(p->release, timeToPlain(1.0f - norm, kReleaseMin, kReleaseMax, 1.0f)) << round;
    }
}

TEST(Concurrency, SaveWhileProcessingAgreesWithParameters) {
    auto p = makePlugin();
    p->resume();
    AudioThread audio(*p);
    for (int i = 0; i < 300; ++i) {
        p->setParameter(PARAM_CEILING, (i % 100) / 100.0f);
        void* chunk = nullptr;
        const int32_t size = p->saveState(&chunk);
        ASSERT_EQ(size, 76);
        float stored;
        std::memcpy(&stored, static_cast<uint8_t*>(chunk) + 16 + 12, 4);
        EXPECT_EQ(stored, (i % 100) / 100.0f);
        p->freeBuffer(chunk);
    }
}

TEST(Concurrency, ChangedQueueLosesNoIndex) {
    auto p = makePlugin();
    p->resume();
    AudioThread audio(*p);
    std::atomic<int> seen[4] = {};
    std::atomic<bool> done{false};
    // The views' timer: look at the queue, note what it shows, clear.
    std::thread viewer([&] {
        while (!done.load()) {
            const int32_t n = p->getChangedParameterCount();
            const int32_t* q = p->getChangedParameters();
            for (int32_t i = 0; i < n; ++i) seen[q[i]].fetch_add(1);
            p->clearChangedParameters();
        }
    });
    auto setter = [&](int index) {
        for (int i = 1; i <= 2000; ++i) {
            const int before = seen[index].load();
            p->setParameter(index, static_cast<float>(i % 2) * 0.5f + 0.25f);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (seen[index].load() <= before) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ADD_FAILURE() << "index " << index << " lost at change " << i;
                    return;
                }
                std::this_thread::yield();
            }
        }
    };
    std::thread a(setter, 0), b(setter, 1), c(setter, 3);
    a.join();
    b.join();
    c.join();
    done.store(true);
    viewer.join();
    // Never more entries than parameters.
    EXPECT_LE(p->getChangedParameterCount(), 4);
}

TEST(ChangedQueue, ClearKeepsEntriesQueuedAfterTheLook) {
    ChangedParameterQueue q;
    q.push(2);
    q.push(2);
    q.push(5);
    ASSERT_EQ(q.count(), 2);
    q.push(7);  // after the look
    q.push(2);  // seen already: queued again
    q.clear();
    ASSERT_EQ(q.count(), 2);
    EXPECT_EQ(q.data()[0], 7);
    EXPECT_EQ(q.data()[1], 2);
    q.push(9);
    q.clear();  // no look since the last clear... it did look: 9 was not shown
    ASSERT_EQ(q.count(), 1);
    EXPECT_EQ(q.data()[0], 9);
    q.clear();
    EXPECT_EQ(q.count(), 0);
    q.push(1);
    q.clear();  // a clear without a look empties
    q.clear();
    EXPECT_EQ(q.count(), 0);
    for (int round = 0; round < 5; ++round) {  // more pushes than slots over time
        for (int i = 0; i < 32; ++i) q.push(i);
        ASSERT_EQ(q.count(), 32);
        q.clear();
    }
    EXPECT_EQ(q.count(), 0);
}
