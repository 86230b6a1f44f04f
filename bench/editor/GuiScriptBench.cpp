// The embedded GUI script's cost: inflating it, opening an editor on it (load, main body, init
// and first paint, with the fonts already registered by an earlier editor), one idle tick, a
// full repaint of the 478 x 235 frame, and the frames of a user at work (a slider drag, typing
// into an edit box); and the heap an open editor holds. The idle tick also counts its C-level
// allocations, which should be none.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "CountedMalloc.h"
#include "vexo/AudioPluginEditor.h"
#include "vexo/GuiScript.h"
#include "vexo/LimiterPlugin.h"
#include "vexo/OSInterface.h"
#include "vexo/PluginGuiInterface.h"

namespace {

class QuietWindow final : public vexo::OSInterface {};

size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The inflate that the bundle's static initialiser does once per process.
void BM_UnpackGuiScript(benchmark::State& state) {
    const vexo::PackedScript& embedded = vexo::embeddedGuiScriptBlob();
    std::vector<unsigned char> destination(static_cast<size_t>(embedded.inflatedLength));
    for (auto _ : state) {
        int32_t packed = 1;
        vexo::unpackScript(vexo::PackedScript{embedded.compressed, embedded.compressedLength,
                                              destination.data(), embedded.inflatedLength, &packed});
        benchmark::DoNotOptimize(destination.data());
    }
    state.counters["inflated_kb"] = embedded.inflatedLength / 1024.0;
    state.counters["compressed_kb"] = embedded.compressedLength / 1024.0;
}

// Opening editors after the first (which registered the fonts); heap_kb is what one open editor
// holds on the heap (its VM, the script's objects, the decoded images and the screen).
void BM_OpenEmbeddedEditor(benchmark::State& state) {
    vexo::PluginInterface* plugin = vexo::createPluginInstance();
    QuietWindow window;
    vexo::PluginGuiInterface* first = vexo::newPluginGui();
    first->open(plugin, &window);
    first->destroy();
    double heap = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        vexo::PluginGuiInterface* gui = vexo::newPluginGui();
        gui->open(plugin, &window);
        state.PauseTiming();
        heap += double(heapInUse()) - double(before);
        gui->destroy();
        state.ResumeTiming();
    }
    state.counters["heap_kb"] = benchmark::Counter(heap / 1024.0, benchmark::Counter::kAvgIterations);
    plugin->destroy();
}

// An editor on the embedded script, opened on its own plug-in.
struct OpenEditor {
    OpenEditor() : plugin(vexo::createPluginInstance()), editor(plugin) {
        editor.setOSInterface(&window);
        editor.initScript();
        for (int i = 0; i < 100; ++i) editor.tick();  // the engine's stacks have grown to their size
    }
    ~OpenEditor() {
        editor.closeVM();
        plugin->destroy();
    }
    vexo::PluginInterface* plugin;
    QuietWindow window;
    vexo::AudioPluginEditor editor;
};

void BM_EmbeddedIdleTick(benchmark::State& state) {
    OpenEditor open;
    const long before = vexo::testing::countedAllocations();
    vexo::testing::countAllocationsOnThisThread(true);
    for (auto _ : state) open.editor.tick();
    vexo::testing::countAllocationsOnThisThread(false);
    state.counters["allocations"] = benchmark::Counter(double(vexo::testing::countedAllocations() - before),
                                                       benchmark::Counter::kAvgIterations);
}

// Every widget marked and the whole panel in the damage, then the script's paint.
void BM_EmbeddedFullRepaint(benchmark::State& state) {
    OpenEditor open;
    std::string ignored;
    open.editor.evaluate(
        "::benchDamageAll := function() { mainWidget.updateRecursive(); updateRegion(0, 0, 478, 235); }",
        &ignored);
    for (auto _ : state) {
        open.editor.callScript("benchDamageAll");
        open.editor.paint();
    }
}

// One frame of a Release drag as a view runs it: a mouse move of a pixel (the value changes
// every time), the idle tick, and the repaint of what that damaged (the slider and its box).
void BM_EmbeddedSliderDragFrame(benchmark::State& state) {
    OpenEditor open;
    open.editor.mouseMove(246, 150);
    open.editor.mouseDown(246, 150, 1);  // on the Release handle
    int32_t x = 246, step = 1;
    for (auto _ : state) {
        if (x >= 300 || x <= 160) step = -step;
        x += step;
        open.editor.mouseMove(x, 150);
        open.editor.tick();
        open.editor.paint();
    }
    open.editor.mouseUp(x, 150, 1);
}

// One frame of typing into the Threshold box: a character, the tick and the repaint; the box is
// emptied again every 8 characters.
void BM_EmbeddedTypingFrame(benchmark::State& state) {
    OpenEditor open;
    open.editor.mouseDown(280, 84, 1);
    open.editor.mouseUp(280, 84, 1);
    int typed = 0;
    for (auto _ : state) {
        if (++typed % 8 == 0) {
            open.editor.setModifiers(8);
            open.editor.keyDown('A');  // select all, then backspace over it
            open.editor.setModifiers(0);
            open.editor.keyDown(8);
        }
        open.editor.textInput("5");
        open.editor.tick();
        open.editor.paint();
    }
    open.editor.keyDown(27);
}

BENCHMARK(BM_UnpackGuiScript)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenEmbeddedEditor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmbeddedIdleTick)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_EmbeddedFullRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmbeddedSliderDragFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmbeddedTypingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The very first editor of the process also registers the fonts: timed once, here.
    {
        vexo::PluginInterface* plugin = vexo::createPluginInstance();
        QuietWindow window;
        const auto start = std::chrono::steady_clock::now();
        vexo::PluginGuiInterface* gui = vexo::newPluginGui();
        gui->open(plugin, &window);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        gui->destroy();
        plugin->destroy();
        std::printf("first editor of the process: %.0f us\n",
                    std::chrono::duration<double, std::micro>(elapsed).count());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
