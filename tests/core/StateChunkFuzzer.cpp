// Fuzzer: arbitrary bytes as a state chunk (either format) and as parameter text; loading must
// stay inside the data, and the saved chunk must load back to the same bytes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vexo/LimiterPlugin.h"

using namespace vexo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<PluginInterface, void (*)(PluginInterface*)> own(createPluginInstance(), destroyPlugin),
        ownCopy(createPluginInstance(), destroyPlugin);
    PluginInterface* plugin = own.get();
    PluginInterface* copy = ownCopy.get();
    // A state the chunk may partly overwrite.
    plugin->setParameter(PARAM_CEILING, 0.5f);
    copy->setParameter(PARAM_RELEASE, 0.25f);
    // An exact-size copy, so reading one byte past the end is caught.
    std::vector<uint8_t> chunk(data, data + size);
    plugin->loadState(chunk.empty() ? nullptr : chunk.data(), static_cast<int32_t>(size));
    for (int i = 0; i < plugin->getParameterCount(); ++i) {
        const float v = plugin->getParameter(i);
        if (!(v >= 0.0f && v <= 1.0f)) __builtin_trap();  // chunk values are held to 0..1
    }
    void* saved = nullptr;
    const int32_t n = plugin->saveState(&saved);
    copy->loadState(saved, n);
    void* again = nullptr;
    const int32_t m = copy->saveState(&again);
    if (n != m || std::memcmp(saved, again, static_cast<size_t>(n)) != 0) __builtin_trap();
    plugin->freeBuffer(saved);
    copy->freeBuffer(again);

    const std::string text(reinterpret_cast<const char*>(data), size);
    char shown[256];
    for (int i = 0; i < plugin->getParameterCount(); ++i) {
        const float v = plugin->parseParameterText(i, text.c_str());
        if (v != -1.0f && !(v >= 0.0f && v <= 1.0f)) __builtin_trap();
        plugin->getParameterText(i, v, shown);
    }
    return 0;
}
