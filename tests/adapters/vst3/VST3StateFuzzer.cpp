// Fuzzes the component's state reader with arbitrary streams, including short-reading ones.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VST3WrapperEffect.h"
#include "vst3host/HostObjects.h"

using namespace Steinberg;

// Loads the input as state, then saves and reloads the result, trapping if either step fails or
// the bypass flag changes. The first byte is control: its top bit turns on short reads, with the
// low four bits as argument, so 0x83 passes 3. The effect is static, so state carries over between
// inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vexo::vst3::VST3WrapperEffect* fx = [] {
        auto* effect = new vexo::vst3::VST3WrapperEffect();
        effect->initialize(nullptr);
        return effect;
    }();
    if (size == 0) return 0;
    vexo::vst3host::MemoryStream stream(std::vector<uint8_t>(data + 1, data + size));
    if (data[0] & 0x80) stream.setShortReads(data[0] & 0x0F);
    fx->componentSetState(static_cast<IBStream*>(&stream));

    // Whatever was loaded saves and loads again.
    vexo::vst3host::MemoryStream saved;
    if (fx->componentGetState(static_cast<IBStream*>(&saved)) != kResultOk) __builtin_trap();
    bool bypassed = fx->isBypassed();
    saved.rewind();
    if (fx->componentSetState(static_cast<IBStream*>(&saved)) != kResultOk) __builtin_trap();
    if (fx->isBypassed() != bypassed) __builtin_trap();
    return 0;
}
