// The editor's cost: opening one (VM, libraries, drawing binding, natives, loading the script,
// init and the first paint), from source and from a compiled stream, and one idle tick with
// nothing to do. Allocations are counted by wrapping the C allocator, which the engine, cairo and
// operator new all use.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vexo/GuiScriptImage.h"
#include "vexo/LimiterPlugin.h"
#include "vexo/OSInterface.h"
#include "vexo/PluginGuiInterface.h"
#include "vexo/ScriptLoader.h"

extern "C" {
// glibc's own allocator entry points. The replacements below forward to these, since calling
// malloc by name from inside them would recurse.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

// Both have constant initialisers, so they are valid for allocations made before main, while other
// static objects are being constructed.
bool gCounting = false;
long gAllocations = 0;

}  // namespace

// Counts calls, not bytes; a call that fails counts as well.
extern "C" void* malloc(size_t n) {
    if (gCounting) ++gAllocations;
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
    if (gCounting) ++gAllocations;
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) {
    if (gCounting) ++gAllocations;
    return __libc_realloc(p, n);
}
// Not counted: the figure is how many allocations were requested, not how many blocks remain live.
extern "C" void free(void* p) { __libc_free(p); }

namespace {

class QuietWindow final : public vexo::OSInterface {};

// The fixture, its printing silenced so that the benchmark's report stays readable.
std::string fixtureSource() {
    std::ifstream in(VEXO_FIXTURE_SCRIPT, std::ios::binary);
    std::stringstream s;
    // The stub comes first so that prints in the script's main body already reach it.
    s << "function print(text) {}\n" << in.rdbuf();
    return s.str();
}

SQInteger appendBytes(SQUserPointer out, SQUserPointer data, SQInteger size) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(out);
    bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    // Squirrel takes a count other than size as a failed write and abandons the stream.
    return size;
}

std::vector<unsigned char> compiled(const std::string& source) {
    std::vector<unsigned char> stream;
    HSQUIRRELVM vm = sq_open(1024);
    // A loaded script is left as a closure on top of the stack, where sq_writeclosure reads it;
    // the closure is not called here. If loading fails, the stream stays empty.
    if (SQ_SUCCEEDED(vexo::loadScriptImage(vm, source.data(), static_cast<int32_t>(source.size()))))
        sq_writeclosure(vm, appendBytes, &stream);
    sq_close(vm);
    return stream;
}

void openEditor(benchmark::State& state, const vexo::ScriptImage& image) {
    vexo::PluginInterface* plugin = vexo::createPluginInstance();
    QuietWindow window;
    vexo::ScopedGuiScriptImage scoped(image);
    long allocations = 0;
    for (auto _ : state) {
        gAllocations = 0;
        // Counting spans creation and opening only; destroy is inside the timed loop but outside
        // the count.
        gCounting = true;
        vexo::PluginGuiInterface* gui = vexo::newPluginGui();
        gui->open(plugin, &window);
        gCounting = false;
        allocations += gAllocations;
        gui->destroy();
    }
    state.counters["allocations"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    plugin->destroy();
}

void BM_OpenEditorFromSource(benchmark::State& state) {
    const std::string source = fixtureSource();
    openEditor(state, {source.data(), static_cast<int32_t>(source.size())});
}

void BM_OpenEditorFromStream(benchmark::State& state) {
    // Compiled once before the loop, so each open reads bytecode instead of parsing source. The
    // vector must outlive the call, because the image is given a pointer into it.
    const std::vector<unsigned char> stream = compiled(fixtureSource());
    openEditor(state, {stream.data(), static_cast<int32_t>(stream.size())});
}

void BM_IdleTick(benchmark::State& state) {
    const std::string source = fixtureSource();
    vexo::PluginInterface* plugin = vexo::createPluginInstance();
    QuietWindow window;
    vexo::PluginGuiInterface* gui;
    {
        vexo::ScopedGuiScriptImage scoped({source.data(), static_cast<int32_t>(source.size())});
        gui = vexo::newPluginGui();
        gui->open(plugin, &window);
    }
    for (int i = 0; i < 100; ++i) gui->tick();  // the engine's stacks have grown to their size
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) gui->tick();
    gCounting = false;
    // Averaged over the ticks: one allocation every ten ticks would show as 0.1, so rare
    // allocations still appear.
    state.counters["allocations"] =
        benchmark::Counter(double(gAllocations), benchmark::Counter::kAvgIterations);
    gui->destroy();
    plugin->destroy();
}

BENCHMARK(BM_OpenEditorFromSource)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenEditorFromStream)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleTick)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come first: it reads the flags, such as the filter, that decide what the next call
    // runs.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
