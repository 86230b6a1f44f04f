// The audio path allocates nothing: global operator new is counted around process calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "TestSupport.h"

// This file replaces the global allocation functions with malloc and free underneath, which GCC
// takes for a new/free mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace vexo;
using namespace vexo::test;

TEST(AudioPath, ProcessAndParameterChangesAllocateNothing) {
    for (bool mono : {false, true})
        for (float adaptive : {0.0f, 1.0f}) {
            auto p = makePlugin();
            if (mono) p->setChannelConfig(kSpeakerMono, kSpeakerMono, 1);
            p->resume();
            std::vector<float> l = randomSignal(4096, 1.5f, 1), r = randomSignal(4096, 1.5f, 2), ol(4096),
                               orr(4096);
            float* in[2] = {l.data(), r.data()};
            float* out[2] = {ol.data(), orr.data()};
            const long before = gAllocations.load();
            for (int i = 0; i < 20; ++i) {
                p->setParameter(PARAM_THRESHOLD, 0.1f * (i % 10));
                p->setParameter(PARAM_ADAPTIVE_RELEASE, adaptive);
                p->process(i * 4096, in, out, 1, 4096);
                p->process(-1, in, out, 1, 1);
            }
            p->suspend();
            p->process(-1, in, out, 1, 64);  // pass-through path
            EXPECT_EQ(gAllocations.load() - before, 0) << "mono " << mono << " adaptive " << adaptive;
        }
}
