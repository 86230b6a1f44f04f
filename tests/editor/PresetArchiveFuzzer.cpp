// Fuzzes the archive of factory presets: any bytes are opened as the archive, every entry name
// is listed and every entry read, as PluginPresets does with the archive a script hands it.
#include <cstddef>
#include <cstdint>

#include "vexo/presets/PresetArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexo::presets::PresetArchive archive(data, static_cast<int64_t>(size));
    if (!archive.isOpen()) return 0;
    for (const std::string& name : archive.names()) archive.read(name);
    archive.read("missing");
    return 0;
}
