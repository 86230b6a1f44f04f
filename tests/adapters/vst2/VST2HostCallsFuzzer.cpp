// Fuzzes the VST2 adapter with byte-driven host call sequences through its AEffect record:
// arrangements, rates and block sizes, activation, blocks of odd sizes with missing or in-place
// channels, parameters with any values, texts, chunks (the plug-in's own buffer included), events
// and time records with any fields.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzBytes.h"
#include "VST2WrapperEffect.h"

namespace {

// The callback is a plain function without a context, so the time record it answers from has to be
// global. Step 11 fills it.
VstTimeInfo gTime{};
bool gTimeGiven = false;

VstIntPtr fuzzHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    switch (opcode) {
        case audioMasterVersion: return kVstVersion;
        case audioMasterGetTime: return gTimeGiven ? reinterpret_cast<VstIntPtr>(&gTime) : 0;
        // The low three bits give 0 to 7, so the adapter also meets process levels beyond those
        // VST2 defines.
        case audioMasterGetCurrentProcessLevel: return gTime.flags & 7;
        case audioMasterGetProductString:
            std::memcpy(ptr, "Fuzz Live", 10);  // the latency-timer host
            return 1;
        default: return 0;
    }
}

}  // namespace

// Each input gets a new adapter and is read as a list of steps: one byte picks the call, the bytes
// after it give the arguments. Values may be absurd, but every buffer is as large as the call
// claims, so a memory error points at the adapter and not at this host.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexo::test::FuzzBytes in{data, size};
    auto* fx = new vexo::vst2::VST2WrapperEffect(fuzzHost, vexo::createPluginInstance());
    AEffect* e = fx->getAeffect();
    auto dispatch = [&](VstInt32 op, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
        return e->dispatcher(e, op, index, value, ptr, opt);
    };
    constexpr int kFrames = 2048;
    std::vector<std::vector<float>> channels(4, std::vector<float>(kFrames, 0.25f));
    // Room for 12 speakers each, matching the largest count that step 0 writes into them.
    std::vector<unsigned char> arrangementBytes[2] = {std::vector<unsigned char>(vstArrangementBytes(12)),
                                                      std::vector<unsigned char>(vstArrangementBytes(12))};

    // Stops when the bytes run out, or after 64 steps so that a long input stays quick.
    for (int step = 0; step < 64 && in.n > 0; ++step) {
        switch (in.next() % 12) {
            case 0: {
                VstSpeakerArrangement* a[2];
                for (int k = 0; k < 2; ++k) {
                    a[k] = reinterpret_cast<VstSpeakerArrangement*>(arrangementBytes[k].data());
                    // The remainder keeps the sign, so types run from -31 to 31 and include
                    // negative and unknown ones.
                    a[k]->type = static_cast<int8_t>(in.next()) % 32;
                    a[k]->numChannels = in.next() % 13;
                }
                // About one time in five either pointer is null, independently of the other.
                dispatch(effSetSpeakerArrangement, 0, in.next() % 5 ? reinterpret_cast<VstIntPtr>(a[0]) : 0,
                         in.next() % 5 ? a[1] : nullptr, 0.0f);
                break;
            }
            // The bytes are taken as a float as they are, so NaN, infinities, zero and negative
            // rates all occur.
            case 1: dispatch(effSetSampleRate, 0, 0, nullptr, in.raw<float>()); break;
            case 2:
                // Gives -2048 to 2048: zero and negative sizes are sent too.
                dispatch(effSetBlockSize, 0, static_cast<VstIntPtr>(in.raw<int16_t>()) % (kFrames + 1),
                         nullptr, 0);
                break;
            case 3:
                dispatch(in.next() % 2 ? effMainsChanged : vexo::vst2::kEffIdle, 0, in.next() % 2, nullptr,
                         0.0f);
                break;
            case 4: {
                // A block: each channel the host's own, missing, or another channel's memory.
                float* ins[12] = {};
                float* outs[12] = {};
                for (int c = 0; c < 12; ++c) {
                    // Picks 4 and 5 leave the channel out. Inputs and outputs draw from the same
                    // four buffers, so equal picks make a block in place or let two outputs share
                    // memory.
                    const uint8_t pick = in.next() % 6;
                    ins[c] = pick < 4 ? channels[pick].data() : nullptr;
                    const uint8_t put = in.next() % 6;
                    outs[c] = put < 4 ? channels[put].data() : nullptr;
                }
                // At most 2048 frames, the length of each buffer, but possibly more than the block
                // size last announced.
                const VstInt32 frames = static_cast<VstInt32>(in.raw<uint16_t>() % (kFrames + 1));
                if (in.next() % 4 == 0)
                    e->process(e, ins, outs, frames);
                else
                    e->processReplacing(e, ins, outs, frames);
                break;
            }
            // Indices run from -5 to 5, past both ends of the parameter list.
            case 5: e->setParameter(e, static_cast<int8_t>(in.next()) % 6, in.raw<float>()); break;
            case 6: {
                static const VstInt32 texts[] = {
                    effGetProgramName, effGetParamLabel,   effGetParamDisplay,  effGetParamName,
                    effGetEffectName,  effGetVendorString, effGetProductString, effGetProgramNameIndexed};
                char buffer[512];
                // Filled with a nonzero byte, so a terminator found afterwards must have been
                // written by the adapter. It has to stand within the first 64 bytes, even for an
                // index that names nothing.
                std::memset(buffer, 0x7F, sizeof buffer);
                dispatch(texts[in.next() % 8], static_cast<int8_t>(in.next()) % 6, 0, buffer, 0.0f);
                if (std::memchr(buffer, 0, 64) == nullptr) __builtin_trap();  // always terminated
                break;
            }
            case 7: {
                const std::string text = in.text();
                dispatch(in.next() % 2 ? effString2Parameter : effCanDo, static_cast<int8_t>(in.next()) % 6,
                         0, const_cast<char*>(text.c_str()), 0.0f);
                break;
            }
            case 8: {
                void* chunk = nullptr;
                const VstIntPtr bytes = dispatch(effGetChunk, in.next() % 2, 0, &chunk, 0.0f);
                if (in.next() % 2) {
                    // Source and destination may be the same memory here, so the adapter must not
                    // overwrite or release the chunk before it has read it.
                    dispatch(effSetChunk, 0, bytes, chunk, 0.0f);  // the plug-in's own buffer back
                } else {
                    // Arbitrary bytes of arbitrary length, an empty chunk included.
                    std::vector<uint8_t> other(in.next());
                    for (auto& b : other) b = in.next();
                    dispatch(effSetChunk, 0, static_cast<VstIntPtr>(other.size()), other.data(), 0.0f);
                }
                break;
            }
            case 9: {
                VstMidiEvent midi{};
                midi.type = kVstMidiType;
                // Any 32-bit offset, so events also fall before the block or far behind its end.
                midi.deltaFrames = in.raw<int32_t>();
                for (char& b : midi.midiData) b = static_cast<char>(in.next());
                char dump[16] = {};
                VstMidiSysexEvent sysex{};
                sysex.type = in.next() % 2 ? kVstSysExType : 99;
                // 0 to 16, which never claims more than dump holds.
                sysex.dumpBytes = in.next() % 17;
                sysex.sysexDump = in.next() % 4 ? dump : nullptr;
                VstEvents list{};
                // 0 to 2, no more than the two pointers set below.
                list.numEvents = in.next() % 3;
                list.events[0] = reinterpret_cast<VstEvent*>(&midi);
                list.events[1] = reinterpret_cast<VstEvent*>(&sysex);
                dispatch(effProcessEvents, 0, 0, &list, 0.0f);
                break;
            }
            case 10: {
                VstPinProperties pin;
                dispatch(in.next() % 2 ? effGetInputProperties : effGetOutputProperties,
                         static_cast<int8_t>(in.next()) % 4, 0, &pin, 0.0f);
                break;
            }
            case 11: {
                // The plug-in asks for the time; the host answers with any record, or none.
                gTimeGiven = in.next() % 4 != 0;
                // Every field can hold any bit pattern, NaN positions included. The low bits of
                // flags also set the process level that fuzzHost reports from here on.
                gTime = in.raw<VstTimeInfo>();
                vexo::TimeInfo info{};
                // Either the full size or 0 to 111 bytes. The record behind it is whole in both
                // cases; only the size told to the adapter shrinks.
                const int32_t room = in.next() % 2 ? static_cast<int32_t>(sizeof info) : in.next() % 112;
                fx->getPlugin()->callCallback(vexo::CALLBACK_TIME_INFO, "", &info, room, vexo::EXT_WRITE);
                break;
            }
        }
    }
    // Frees the adapter created above, so this has to be the last use of e and fx.
    dispatch(effClose, 0, 0, nullptr, 0.0f);
    return 0;
}
