// Allocations of the Audio Unit adapter: an open that fails at any allocation answers memFullErr
// and leaves nothing behind, and rendering allocates nothing. Replaces the global allocator, so it
// is an executable of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "AUTestUnit.h"
#include "audiotoolbox/ComponentRequest.h"
#include "audiotoolbox/ToolboxControl.h"
#include "corefoundation/CFTesting.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// While counting, the allocation with number failAt fails; allocations and frees are counted.
std::atomic<long> failAt{-1};
std::atomic<long> allocationsSeen{0};
std::atomic<long> outstanding{0};
std::atomic<bool> counting{false};

void* allocate(std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) {
        if (allocationsSeen.fetch_add(1) == failAt.load()) throw std::bad_alloc();
        outstanding.fetch_add(1);
    }
    void* p = std::malloc(n != 0 ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void release(void* p) noexcept {
    if (p != nullptr && counting.load(std::memory_order_relaxed)) outstanding.fetch_sub(1);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace vexo::testing {
namespace {

using au::AUWrapper;
using components::Request;

TEST(AUAllocation, EveryFailedAllocationOfTheOpenGivesMemFullAndLeavesNothing) {
    { AdapterUnit warm; }  // process-wide things (constant strings, tables) are made once
    const CFIndex objects = cf::liveObjectCount();
    int failures = 0;
    for (long step = 0;; ++step) {
        ComponentInstance instance = toolbox::newComponentInstance(adapterComponent());
        ASSERT_NE(instance, nullptr);
        Request open(kComponentOpenSelect, instance, instance);
        allocationsSeen = 0;
        outstanding = 0;
        failAt = step;
        counting = true;
        const ComponentResult result = AUWrapper::entry(open.parameters(), nullptr, createPluginInstance);
        counting = false;
        auto* stored = reinterpret_cast<AUWrapper*>(GetComponentInstanceStorage(instance));
        if (result == noErr) {
            ASSERT_NE(stored, nullptr);
            Request close(kComponentCloseSelect, instance);
            EXPECT_EQ(AUWrapper::entry(close.parameters(), stored, createPluginInstance), noErr);
            toolbox::disposeComponentInstance(instance);
            break;
        }
        ++failures;
        EXPECT_EQ(result, memFullErr) << "allocation " << step;
        EXPECT_EQ(stored, nullptr) << "allocation " << step;
        EXPECT_EQ(outstanding.load(), 0) << "allocation " << step;
        EXPECT_EQ(cf::liveObjectCount(), objects) << "allocation " << step;
        toolbox::disposeComponentInstance(instance);
        ASSERT_LT(step, 100000);
    }
    EXPECT_GT(failures, 10);  // the plug-in, elements, configurations, names
}

TEST(AUAllocation, RenderingAllocatesNothing) {
    AdapterUnit unit;
    Source source;
    source.channels = {std::vector<float>(4096, 0.5f), std::vector<float>(4096, -0.5f)};
    source.ownPointers = true;
    ASSERT_EQ(unit.start(source, 2, 2, 48000, 512), noErr);
    OutputList full(2, 512), part(2, 100);  // the unit trims a list's sizes to its slice
    const UInt32 flag = 1;
    counting = true;
    allocationsSeen = 0;
    for (int slice = 0; slice < 6; ++slice) {
        // Bypass switched on and off between slices, as a host's button does.
        if (slice == 3)
            AudioUnitSetProperty(unit.get(), kAudioUnitProperty_BypassEffect, 0, 0, &flag, sizeof flag);
        ASSERT_EQ(
            slice % 2 == 0 ? unit.render(full, 512, slice * 512.0) : unit.render(part, 100, slice * 512.0),
            noErr);
    }
    counting = false;
    EXPECT_EQ(allocationsSeen.load(), 0);
}

}  // namespace
}  // namespace vexo::testing
