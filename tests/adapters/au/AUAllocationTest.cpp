// Allocations of the Audio Unit adapter: an open that fails at any allocation answers memFullErr
// and leaves nothing behind, and rendering allocates nothing. Replaces the global allocator, so it
// is an executable of its own.
#include <gtest/gtest.h>

#include "AUTestUnit.h"
#include "FailingAllocator.h"
#include "audiotoolbox/ComponentRequest.h"
#include "audiotoolbox/ToolboxControl.h"
#include "corefoundation/CFTesting.h"

namespace vexo::testing {
namespace {

using au::AUWrapper;
using components::Request;
using test::FailingAllocator;

TEST(AUAllocation, EveryFailedAllocationOfTheOpenGivesMemFullAndLeavesNothing) {
    { AdapterUnit warm; }  // process-wide things (constant strings, tables) are made once
    const CFIndex objects = cf::liveObjectCount();
    int failures = 0;
    for (long step = 0;; ++step) {
        ComponentInstance instance = toolbox::newComponentInstance(adapterComponent());
        ASSERT_NE(instance, nullptr);
        Request open(kComponentOpenSelect, instance, instance);
        FailingAllocator::arm(step);
        const ComponentResult result = AUWrapper::entry(open.parameters(), nullptr, createPluginInstance);
        FailingAllocator::disarm();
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
        EXPECT_EQ(FailingAllocator::outstanding(), 0) << "allocation " << step;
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
    FailingAllocator::arm(-1);  // counts, fails none
    for (int slice = 0; slice < 6; ++slice) {
        // Bypass switched on and off between slices, as a host's button does.
        if (slice == 3)
            AudioUnitSetProperty(unit.get(), kAudioUnitProperty_BypassEffect, 0, 0, &flag, sizeof flag);
        ASSERT_EQ(
            slice % 2 == 0 ? unit.render(full, 512, slice * 512.0) : unit.render(part, 100, slice * 512.0),
            noErr);
    }
    FailingAllocator::disarm();
    EXPECT_EQ(FailingAllocator::seen(), 0);
}

}  // namespace
}  // namespace vexo::testing
