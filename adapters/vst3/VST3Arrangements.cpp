// Conversions between VST3 speaker arrangements and the plug-in's channel masks.
#include <cstdint>

#include "VST3WrapperEffect.h"

namespace vexo::vst3 {

namespace {
constexpr uint64_t kLowSpeakerBits = 0x7FFFF;  // VST3 bits 0..18 keep their place
}  // namespace

SpeakerMask toToolkitLayout(vst::SpeakerArrangement arrangement) {
    if (arrangement == vst::kSpeakerM) return kSpeakerMono;
    uint64_t mask = (arrangement & kLowSpeakerBits) | (((arrangement >> 20) & 0xFF) << 19);
    return static_cast<SpeakerMask>(mask);
}

vst::SpeakerArrangement toVst3Arrangement(SpeakerMask mask) {
    if (mask == kSpeakerMono) return vst::kSpeakerM;
    uint64_t bits = static_cast<uint32_t>(mask);
    return (bits & kLowSpeakerBits) | (((bits >> 19) & 0xFF) << 20);
}

}  // namespace vexo::vst3
