// The editor harness's events parser on arbitrary files: refused or parsed, never a crash, and
// every parsed event within the limits the parser promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "EditorEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<vexo::host::EditorEvent> events;
    std::string error;
    const std::string content(reinterpret_cast<const char*>(data), size);
    if (!vexo::host::parseEditorEvents("fuzz", content, &events, &error)) {
        if (error.rfind("fuzz:", 0) != 0) std::abort();
        return 0;
    }
    for (const auto& e : events) {
        if (e.count < 1 || e.count > 1000000 || e.x < -1000000 || e.x > 1000000 || e.y2 > 1000000)
            std::abort();
        if (e.kind == vexo::host::EditorEvent::Kind::Key && (e.key < 1 || e.key > 255)) std::abort();
        if (e.text.find('\0') != std::string::npos) std::abort();
    }
    return 0;
}
