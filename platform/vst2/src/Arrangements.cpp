// Speaker-arrangement records of variable length: allocation, copy and release.
#include <cstdlib>
#include <cstring>

#include "vst2/AudioEffectX.h"

namespace {

bool countUsable(VstInt32 channels) { return channels >= 0 && channels <= kVstMaxArrangementChannels; }

// Zeroed, so every speaker starts as type 0 with an empty name.
VstSpeakerArrangement* newArrangement(VstInt32 channels) {
    auto* arrangement = static_cast<VstSpeakerArrangement*>(std::calloc(1, vstArrangementBytes(channels)));
    if (arrangement != nullptr) arrangement->numChannels = channels;
    return arrangement;
}

}  // namespace

bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, VstInt32 channels) {
    if (arrangement == nullptr || !countUsable(channels)) return false;
    deallocateArrangement(arrangement);
    *arrangement = newArrangement(channels);
    return *arrangement != nullptr;
}

bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement) {
    if (arrangement == nullptr) return false;
    std::free(*arrangement);
    *arrangement = nullptr;
    return true;
}

bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from) {
    if (to == nullptr || from == nullptr || !countUsable(from->numChannels)) return false;
    if (*to == from) return true;
    // Build the copy before releasing the old record, so a failure leaves *to as it was. Only
    // the speakers the source declares are read: a host's record may be shorter than 904 bytes.
    VstSpeakerArrangement* copy = newArrangement(from->numChannels);
    if (copy == nullptr) return false;
    std::memcpy(copy, from,
                offsetof(VstSpeakerArrangement, speakers) +
                    sizeof(VstSpeakerProperties) * static_cast<std::size_t>(from->numChannels));
    std::free(*to);
    *to = copy;
    return true;
}
