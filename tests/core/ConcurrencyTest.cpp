// Threads: parameter changes made while the audio thread processes are never lost, the
// changed-parameter queue never drops an index, and state loads while playing keep the audio
// delayed and limited; run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

namespace {

struct Chunk {
    std::vector<uint8_t> bytes;
    float ceiling;  // plain
};

// The state chunk of a plug-in whose parameters were set to the given normalised values.
Chunk chunkWith(const std::vector<std::pair<int32_t, float>>& values) {
    auto src = makePlugin();
    for (const auto& [index, value] : values) src->setParameter(index, value);
    void* chunk = nullptr;
    const int32_t size = src->saveState(&chunk);  // applies the changes, so the plain values are set
    Chunk c{
        std::vector<uint8_t>(static_cast<const uint8_t*>(chunk), static_cast<const uint8_t*>(chunk) + size),
        src->ceiling};
    src->freeBuffer(chunk);
    return c;
}

struct LoadCase {
    const char* name;
    std::function<float(int)> signal;  // stereo: the right channel is the left negated
    std::vector<std::pair<int32_t, float>> first, second;
    std::function<void(const std::vector<float>& in, const std::vector<float>& out, float ceiling)> check;
};

}  // namespace

// An audio thread plays a signal in small blocks while the main thread loads two states in turn;
// every load lets blocks through while it holds the load lock. Those blocks are still delayed and
// limited: below the threshold the output is the input 64 samples late, sample for sample (each
// sample names its position), and a loud input never passes the ceiling.
TEST(Concurrency, StateLoadsWhilePlayingKeepDelayAndCeiling) {
    const int frames = 48000, block = 32;
    const LoadCase cases[] = {
        {"below the threshold",
         [](int t) { return static_cast<float>(t % 8000 + 1) / 16384.0f * (t % 2 != 0 ? -1.0f : 1.0f); },
         {{PARAM_RELEASE, 0.1f}, {PARAM_ADAPTIVE_RELEASE, 0.0f}},
         {{PARAM_RELEASE, 0.9f}, {PARAM_ADAPTIVE_RELEASE, 1.0f}},
         [](const std::vector<float>& in, const std::vector<float>& out, float) {
             for (size_t t = 0; t < out.size(); ++t)
                 ASSERT_EQ(out[t], t < 64 ? 0.0f : in[t - 64]) << "frame " << t;
         }},
        {"loud",
         [](int t) {
             return static_cast<float>(0.7 * std::sin(0.05 * t) +
                                       ((t % 500) < 40 ? 1.9 * std::sin(0.9 * t) : 0.0));
         },
         {{PARAM_CEILING, 0.5f}, {PARAM_THRESHOLD, 0.8f}},
         {{PARAM_CEILING, 0.7f}, {PARAM_THRESHOLD, 0.6f}},
         [](const std::vector<float>&, const std::vector<float>& out, float ceiling) {
             for (size_t t = 0; t < out.size(); ++t) ASSERT_LE(std::fabs(out[t]), ceiling) << "frame " << t;
         }},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Chunk chunks[2] = {chunkWith(c.first), chunkWith(c.second)};
        const float ceiling = std::max(chunks[0].ceiling, chunks[1].ceiling);
        auto p = makePlugin();
        ASSERT_TRUE(p->loadState(chunks[0].bytes.data(), static_cast<int32_t>(chunks[0].bytes.size())));
        p->resume();
        std::vector<float> in(frames), left(frames), right(frames);
        for (int t = 0; t < frames; ++t) in[t] = c.signal(t);
        std::vector<float> negated(frames);
        for (int t = 0; t < frames; ++t) negated[t] = -in[t];

        // The audio thread runs the blocks it is granted: one before each load and, inside the
        // load (the load lock held), two for every parameter the load changes.
        const int total = frames / block;
        struct Shared {
            std::atomic<int> blocks{0}, granted{0}, blocksDuringLoads{0};
            int total = 0;
            // Grants n more blocks and waits until they have run (or the signal has ended).
            void run(int n) {
                const int target = granted.fetch_add(n, std::memory_order_acq_rel) + n;
                while (blocks.load(std::memory_order_acquire) < std::min(target, total))
                    std::this_thread::yield();
            }
        } shared;
        shared.total = total;
        p->setCallback(
            CALLBACK_PARAMETER_CHANGED,
            [](PluginInterface*, void* context, const char*, void*, int32_t, uint32_t) {
                auto* x = static_cast<Shared*>(context);
                const int before = x->blocks.load(std::memory_order_acquire);
                x->run(2);
                x->blocksDuringLoads.fetch_add(x->blocks.load(std::memory_order_acquire) - before);
                return 1;
            },
            &shared);
        std::thread audio([&] {
            for (int b = 0; b < total; ++b) {
                while (b >= shared.granted.load(std::memory_order_acquire)) std::this_thread::yield();
                float* ins[2] = {in.data() + b * block, negated.data() + b * block};
                float* outs[2] = {left.data() + b * block, right.data() + b * block};
                p->process(-1, ins, outs, 1, block);
                shared.blocks.fetch_add(1, std::memory_order_release);
            }
        });
        for (int i = 1; shared.blocks.load(std::memory_order_acquire) < total; ++i) {
            shared.run(1);
            const std::vector<uint8_t>& chunk = chunks[i % 2].bytes;
            EXPECT_TRUE(p->loadState(chunk.data(), static_cast<int32_t>(chunk.size())));
        }
        audio.join();
        EXPECT_GT(shared.blocksDuringLoads.load(), total / 2);
        c.check(in, left, ceiling);
        c.check(negated, right, ceiling);
    }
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
