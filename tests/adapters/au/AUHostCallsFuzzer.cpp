// Fuzzes the Audio Unit adapter with byte-driven host call sequences: stream formats, layouts,
// slice sizes, initialisation, renders of odd sizes, parameters with any values, the adapter's
// own properties with any sizes, text conversions, resets and class-info states whose plug-in
// chunk is arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AUTestUnit.h"
#include "FuzzBytes.h"
#include "corefoundation/CFHolder.h"

namespace {

using vexo::cf::Holder;
using vexo::test::FuzzBytes;

// The next `count` bytes of the input, or what is left.
std::vector<uint8_t> takeBytes(FuzzBytes& in, size_t count) {
    // The result is shorter than `count` when the input runs out, and empty when nothing is left,
    // so callers must use its size and not the count they asked for.
    std::vector<uint8_t> out;
    while (out.size() < count && in.n > 0) out.push_back(in.next());
    return out;
}

// Ordinary layouts of several sizes, plus two tags that do not name a fixed channel arrangement by
// themselves: the unknown one and the one that refers to a list of descriptions.
constexpr AudioChannelLayoutTag kTags[] = {kAudioChannelLayoutTag_Mono,
                                           kAudioChannelLayoutTag_Stereo,
                                           kAudioChannelLayoutTag_AC3_1_0_1,
                                           kAudioChannelLayoutTag_MPEG_5_1_D,
                                           kAudioChannelLayoutTag_MPEG_7_1_B,
                                           kAudioChannelLayoutTag_Unknown,
                                           kAudioChannelLayoutTag_UseChannelDescriptions};

// Some of these are normally only read by a host, such as the string conversion and the plug-in
// pointer. Trying to set them as well checks that a write to them is handled.
constexpr AudioUnitPropertyID kOwnProperties[] = {
    kAudioUnitProperty_BypassEffect, kAudioUnitProperty_OfflineRender, kAudioUnitProperty_CocoaUI,
    kAudioUnitProperty_ParameterStringFromValue, vexo::au::kAudioUnitProperty_PluginInterface};

}  // namespace

// The unit, the source and the sample time are all local, so each input starts from a new adapter
// and a crash can be replayed from its bytes alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vexo::testing;
    FuzzBytes in{data, size};
    AdapterUnit unit;
    if (unit.openResult() != noErr) return 0;
    Source source;
    // Eight channels of 16384 samples at a constant 0.5, attached before any step runs so that a
    // render has input whenever the bytes happen to ask for one.
    source.channels.assign(8, std::vector<float>(1 << 14, 0.5f));
    source.attach(unit.get());
    Float64 sampleTime = 0;

    // At most 48 host calls per input, which bounds the time one run can take. A shorter input
    // ends the sequence early.
    for (int step = 0; step < 48 && in.n > 0; ++step) {
        // One byte picks the call, and each case then takes its own arguments from the bytes that
        // follow. Results are mostly ignored, because a refused call is as valid a step as an
        // accepted one.
        switch (in.next() % 9) {
            case 0:
                // The rate is one of 0, 32000, 64000 or 96000 and the channel count runs from 0 to
                // 9, so zero rates and zero channels are tried along with usable formats.
                unit.setFormat(in.next() % 2 ? kAudioUnitScope_Input : kAudioUnitScope_Output, in.next() % 3,
                               (in.next() % 4) * 32000.0, in.next() % 10);
                break;
            case 1: {
                // Zeroed first, so the tag that refers to channel descriptions arrives with a
                // count of 0.
                AudioChannelLayout layout{};
                layout.mChannelLayoutTag = kTags[in.next() % std::size(kTags)];
                unit.set(kAudioUnitProperty_AudioChannelLayout, layout,
                         in.next() % 2 ? kAudioUnitScope_Input : kAudioUnitScope_Output, in.next() % 2);
                break;
            }
            // Gives 1 to 2041 frames in steps of 8, for example 81 for byte 10. The added 1 keeps
            // the maximum from being 0.
            case 2: unit.set(kAudioUnitProperty_MaximumFramesPerSlice, UInt32{in.next()} * 8 + 1); break;
            case 3:
                // About one byte in three uninitialises. Nothing tracks the current state, so
                // repeated calls in either direction occur too.
                if (in.next() % 3 == 0)
                    AudioUnitUninitialize(unit.get());
                else
                    AudioUnitInitialize(unit.get());
                break;
            case 4: {
                // From 0 to 1275 frames in steps of 5, chosen independently of the maximum slice.
                // After a maximum of 81, byte 200 asks for 1000 frames.
                const UInt32 frames = UInt32{in.next()} * 5;
                // Rewinds the source when this slice would run past its 16384 samples.
                if (source.position + frames > source.channels[0].size()) source.position = 0;
                // Zero to eight output channels. The buffers get room for at least one frame even
                // when the render asks for none.
                OutputList out(in.next() % 9, std::max<UInt32>(frames, 1));
                unit.render(out, frames, sampleTime);
                // Time moves on even if the render was refused.
                sampleTime += frames;
                break;
            }
            case 5: {
                // The value is taken as raw bits, so NaN, infinities and denormals turn up as well
                // as ordinary numbers. For example, the bits 0x7FC00000 are a NaN.
                const uint32_t bits = in.raw<uint32_t>();
                float value;
                std::memcpy(&value, &bits, sizeof value);
                AudioUnitSetParameter(unit.get(), in.next() % 6, in.next() % 3, 0, value, 0);
                break;
            }
            case 6: {
                // The adapter's own properties with any payload and size, from a buffer that holds it.
                std::vector<uint8_t> payload = takeBytes(in, in.next() % 32);
                // The buffer always holds 32 bytes and the size passed below is 0 to 32, so the
                // adapter may read all it is told of. When the size exceeds the bytes taken from
                // the input, the rest reads as zero.
                payload.resize(32);
                AudioUnitSetProperty(unit.get(), kOwnProperties[in.next() % std::size(kOwnProperties)],
                                     in.next() % 3, 0, payload.data(), in.next() % 33);
                break;
            }
            case 7: {
                std::vector<uint8_t> text = takeBytes(in, in.next() % 24);
                // Latin-1 gives every byte value a character, so any bytes make a string. UTF-8
                // would reject many of them before the adapter saw the text.
                Holder<CFStringRef> s(CFStringCreateWithBytes(nullptr, text.data(),
                                                              static_cast<CFIndex>(text.size()),
                                                              kCFStringEncodingISOLatin1, false));
                AudioUnitParameterValueFromString request{in.next() % 6u, s.get(), 0.0f};
                unit.get(kAudioUnitProperty_ParameterValueFromString, &request);
                // Copied to a local because the second request takes the value by pointer. The way
                // back runs even if the text was refused, with whatever outValue then holds.
                const float value = request.outValue;
                AudioUnitParameterStringFromValue back{in.next() % 6u, &value, nullptr};
                // The returned string belongs to the caller, so it is released here, but only when
                // the call succeeded and gave one. Otherwise a long run would leak.
                if (unit.get(kAudioUnitProperty_ParameterStringFromValue, &back) == noErr && back.outString)
                    CFRelease(back.outString);
                break;
            }
            case 8: {
                // About one byte in four resets the unit instead of loading a state. The break
                // leaves the switch, and the loop goes on with the next step.
                if (in.next() % 4 == 0) {
                    AudioUnitReset(unit.get(), kAudioUnitScope_Global, 0);
                    break;
                }
                // A class info of this unit whose plug-in state is the next bytes.
                CFPropertyListRef current = nullptr;
                if (unit.get(kAudioUnitProperty_ClassInfo, &current) != noErr) break;
                // The class info handed out by the unit belongs to the caller. The holder releases
                // it at the end of the case.
                Holder<CFPropertyListRef> owned(current);
                // The unit's own dictionary is copied so that the other keys stay as the unit
                // wrote them. The arbitrary bytes then replace only the plug-in's part, where an
                // invented dictionary might be refused before they were looked at.
                Holder<CFMutableDictionaryRef> dict(
                    CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(current)));
                // Up to 255 bytes, or none at all, which makes an empty chunk.
                std::vector<uint8_t> chunk = takeBytes(in, in.next());
                Holder<CFDataRef> bytes(
                    CFDataCreate(nullptr, chunk.data(), static_cast<CFIndex>(chunk.size())));
                CFDictionarySetValue(dict.get(), CFSTR("PluginState"), bytes.get());
                unit.set(kAudioUnitProperty_ClassInfo, static_cast<CFPropertyListRef>(dict.get()));
                break;
            }
        }
    }
    return 0;
}
