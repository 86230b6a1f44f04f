// The built VST3 bundle, loaded with dlopen as a host loads it, allocates nothing on a fresh
// audio thread, not even for its first parameter change. Every C-level allocation is counted,
// not only operator new: glibc's own allocations, such as a dlopen'ed module's thread-local
// storage on a thread's first touch, go to malloc directly.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "vst3host/HostObjects.h"
#include "vst3host/Module.h"

namespace {

// The executable's own thread-local storage is static: reading it allocates nothing.
thread_local bool tCounting = false;
std::atomic<long> gAllocations{0};

void count() {
    if (tCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// glibc's allocator under its internal names; the definitions below take the public names for
// the whole process, the bundle and glibc's dynamic loader included.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) noexcept {
    count();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    count();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    count();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vexo::vst3host::HostApplication;
using vexo::vst3host::Module;
using vexo::vst3host::ParameterChanges;
using vexo::vst3host::PluginInstance;

TEST(Vst3BundleAllocation, FirstParameterChangesOnAFreshAudioThreadAllocateNothing) {
    std::string error;
    auto module = Module::open(VEXO_VST3_BUNDLE, &error);
    ASSERT_NE(module, nullptr) << error;
    TUID cid;
    ASSERT_TRUE(module->firstAudioClass(cid));
    HostApplication host;
    auto plugin = PluginInstance::create(module->factory(), cid, &host, &error);
    ASSERT_NE(plugin, nullptr) << error;
    plugin->activateDefaultBuses();
    ASSERT_EQ(plugin->setupProcessing(48000.0, 512), kResultOk);
    ASSERT_EQ(plugin->setActive(true), kResultOk);

    std::vector<float> l(512, 0.5f), r(512, -0.5f), ol(512), orr(512);
    float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    ParameterChanges threshold, release, bypass;
    threshold.add(0, 0, 0.5);
    release.add(2, 0, 0.3);
    bypass.add(plugin->bypassParameter(), 0, 1.0);
    ParameterChanges* blocks[] = {&threshold, nullptr, &release, &bypass, &threshold};

    // Created after the bundle was loaded, as a host's audio threads are: its first block with a
    // parameter change is its first touch of the adapter's per-thread state.
    long allocations = -1;
    bool processed = true;
    std::thread audio([&] {
        tCounting = true;
        for (ParameterChanges* changes : blocks)
            processed = plugin->process(in, 2, out, 2, 512, changes) == kResultOk && processed;
        tCounting = false;
        allocations = gAllocations.load();
    });
    audio.join();
    EXPECT_TRUE(processed);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(plugin->setActive(false), kResultOk);
}

}  // namespace
