// Fuzzes the adapter with byte-driven host call sequences: arrangements, setups, activation,
// blocks of odd sizes and channel counts, parameter queues with any values, events.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzBytes.h"
#include "VST3WrapperEffect.h"
#include "vst3host/HostObjects.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

// Treats the input bytes as a script of at most 64 steps, where a byte modulo 7 picks the next
// call on one effect. The effect and its host live through the whole run, so each call meets
// whatever state the earlier ones left, in orders a normal host would not use. Results are not
// checked: a failure shows as a crash or a sanitizer report. Sample memory is set up before the
// loop and shared by all process steps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexo::test::FuzzBytes in{data, size};
    vexo::vst3host::HostApplication host("fuzz host");
    auto* fx = new vexo::vst3::VST3WrapperEffect();
    fx->initialize(&host);
    // Sized for the largest request below: a bus starts at channel 7 at most and has at most 4
    // channels, so it ends within 12. With a byte of 255, a block is 255 * 8 - 4 = 2036 samples,
    // under 2048.
    std::vector<std::vector<float>> channels(12, std::vector<float>(2048, 0.25f));
    std::vector<float*> ptrs(12);
    for (size_t i = 0; i < 12; ++i) ptrs[i] = channels[i].data();
    // One bit stands for one speaker, so these ask for 0, 1, 2, 6, 3, 3 and 64 channels.
    const SpeakerArrangement arrangements[] = {
        0, SpeakerArr::kMono, SpeakerArr::kStereo, 0x3F, 0x7, 0x80003, ~0ull};

    for (int step = 0; step < 64 && in.n > 0; ++step) {
        switch (in.next() % 7) {
            case 0: {
                SpeakerArrangement ins[2] = {arrangements[in.next() % 7], arrangements[in.next() % 7]};
                SpeakerArrangement outs[3] = {arrangements[in.next() % 7], arrangements[in.next() % 7],
                                              arrangements[in.next() % 7]};
                fx->setBusArrangements(ins, in.next() % 3, outs, in.next() % 4);
                break;
            }
            case 1: {
                ProcessSetup setup{in.next() % 3, in.next() % 2, static_cast<int32>(in.next()) * 16 - 8,
                                   in.value()};
                fx->setupProcessing(&setup);
                break;
            }
            case 2: fx->setActive(in.next() & 1); break;
            case 3: {
                AudioBusBuffers buses[3];
                for (auto& b : buses) {
                    b.numChannels = in.next() % 5;
                    b.silenceFlags = 0;
                    // A null channel array keeps its non-zero channel count, and buses may point
                    // at overlapping channels.
                    b.channelBuffers32 = (in.next() & 7) ? ptrs.data() + (in.next() % 8) : nullptr;
                }
                vexo::vst3host::ParameterChanges changes;
                for (int q = in.next() % 4; q > 0; --q) changes.add(in.next() % 8, in.next(), in.value());
                vexo::vst3host::EventList events;
                Event e{};
                e.type = in.next() % 4;
                e.noteOn.velocity = static_cast<float>(in.value());
                events.addEvent(&e);
                ProcessContext context{};
                context.state = in.next() << 8;
                context.tempo = in.value();
                ProcessData pd{};
                pd.symbolicSampleSize = in.next() % 2;
                // A zero byte gives -4, so negative block sizes are sent too.
                pd.numSamples = static_cast<int32>(in.next()) * 8 - 4;
                pd.numInputs = in.next() % 3;
                pd.numOutputs = in.next() % 4;
                pd.inputs = (in.next() & 3) ? buses : nullptr;
                pd.outputs = (in.next() & 3) ? buses + 1 : nullptr;
                // Outputs start at the second of three buses, which leaves room for two. That bus
                // is also the second input, so input and output can share it.
                if (pd.numOutputs > 2) pd.numOutputs = 2;
                pd.inputParameterChanges = (in.next() & 1) ? &changes : nullptr;
                pd.inputEvents = (in.next() & 1) ? &events : nullptr;
                pd.processContext = (in.next() & 1) ? &context : nullptr;
                fx->process(&pd);
                break;
            }
            case 4: fx->setParamNormalized(in.next() % 8, in.value()); break;
            case 5: {
                String128 text{};
                fx->getParamStringByValue(in.next() % 8, in.value(), text);
                ParamValue v = 0;
                // The text made for one parameter is parsed for another drawn separately, so the
                // two may not match.
                fx->getParamValueByString(in.next() % 8, text, &v);
                break;
            }
            case 6:
                fx->terminate();
                fx->initialize(in.next() & 1 ? &host : nullptr);
                break;
        }
    }
    fx->terminate();
    fx->release();
    return 0;
}
