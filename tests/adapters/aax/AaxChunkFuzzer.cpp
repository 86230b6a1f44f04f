// Fuzzes what an AAX host hands the plug-in as saved state: chunks of every identifier the data
// model reads (its own, the plug-in's and the older products'), and whole sessions as the
// command-line host reads them from a file. Nothing may crash, overrun or leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AaxModel.h"
#include "aaxhost/Session.h"

namespace {

vexo::testing::AaxModel& model() {
    static vexo::testing::AaxModel m;
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const AAX_CTypeID ids[] = {kAAX_DefaultChunkID, vexo::aax::kPluginChunkID, vexo::aax::kJuceChunkID,
                                      vexo::aax::kVslsChunkID};
    const std::vector<uint8_t> bytes(data + 1, data + size);
    vexo::testing::AaxModel& m = model();
    if (data[0] < 4) {
        m.setChunk(ids[data[0]], bytes);
    } else {
        // A session through the host side, onto a fresh instance.
        static aaxhost::Collection collection;
        static const bool described = vexo::aax::describeEffect(&collection) == AAX_SUCCESS;
        if (!described) return 0;
        std::string error;
        auto instance =
            aaxhost::Instance::open(*collection.effects()[0].second,
                                    *collection.effects()[0].second->components()[2], 44100.0f, &error);
        if (instance) aaxhost::loadSession(*instance, bytes, vexo::aax::kPluginChunkID, &error);
    }
    // Whatever was taken must save again.
    m.chunk(vexo::aax::kPluginChunkID);
    m.chunk(kAAX_DefaultChunkID);
    return 0;
}
