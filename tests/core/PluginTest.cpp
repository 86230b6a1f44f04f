// Plug-in object: factory, callbacks, extension calls, method lookup, channel configurations,
// lifecycle, the process wrapper, description table and MIDI queue.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <typeinfo>
#include <vector>

#include "TestSupport.h"

using namespace vexo;
using namespace vexo::test;

namespace {

// Counts calls through the context pointer and returns 7, a value distinct from the 0 that
// callCallback gives when nothing is registered, so the tests can see the handler's own result
// passed back.
int32_t countingCallback(PluginInterface*, void* ctx, const char*, void*, int32_t, uint32_t) {
    ++*static_cast<int*>(ctx);
    return 7;
}
int32_t otherCallback(PluginInterface*, void*, const char*, void*, int32_t, uint32_t) { return 9; }

}  // namespace

TEST(Plugin, FactoryAndFreshState) {
    PluginInterface* raw = createToolkitPlugin();
    ASSERT_NE(raw, nullptr);
    PluginInterface* other = createToolkitPlugin();
    EXPECT_NE(raw, other);
    destroyPlugin(other);
    // Destroying a null plug-in is accepted and does nothing the test can observe; raw is still
    // used below.
    destroyPlugin(nullptr);
    auto* p = static_cast<PluginInterfaceExt*>(raw);
    EXPECT_EQ(p->getInterfaceVersion(), 2);
    EXPECT_STREQ(p->getName(), "Vexo Limiter");
    EXPECT_EQ(p->getInputCount(), 2);
    EXPECT_EQ(p->getOutputCount(), 2);
    EXPECT_EQ(p->getLatency(), 64);
    EXPECT_EQ(p->getTail(), 0);
    EXPECT_FALSE(p->isSynth());
    EXPECT_FALSE(p->hasMidiInput());
    EXPECT_FALSE(p->isResumed());
    EXPECT_EQ(p->getSampleRate(), 44100.0f);
    EXPECT_EQ(p->getBlockSize(), 512);
    EXPECT_EQ(p->getTempo(), 120.0);
    EXPECT_EQ(p->getSideChainCount(), 0);
    EXPECT_EQ(p->getSideChainArrangement(), 4);
    EXPECT_TRUE(p->supportsMethodQuery());
    int32_t in = 0, out = 0, buses = 0;
    p->getChannelConfig(&in, &out, &buses);
    EXPECT_EQ(in, 3);
    EXPECT_EQ(out, 3);
    EXPECT_EQ(buses, 1);
    // Each output pointer may be null, for a caller that wants only some of the values.
    p->getChannelConfig(nullptr, nullptr, nullptr);
    int token = 0;
    p->setUserData(&token);
    EXPECT_EQ(p->getUserData(), &token);
    // The object ends its own life here, so raw and p must not be used or passed to destroyPlugin
    // afterwards.
    p->destroy();
}

TEST(Plugin, CallbackBanksAtTheirBoundaries) {
    auto p = makePlugin();
    int hits = 0, ctx2 = 0;
    // Valid numbers form two banks of 16, 0 to 15 and 10000 to 10015. These values sit just
    // outside the edges or far beyond them: setting one is ignored, reading gives null and calling
    // gives 0.
    for (int32_t bad : {-1, 16, 9999, 10016, 20000}) {
        p->setCallback(bad, &countingCallback, &hits);
        EXPECT_EQ(p->getCallback(bad), nullptr) << bad;
        EXPECT_EQ(p->getCallbackData(bad), nullptr) << bad;
        EXPECT_EQ(p->callCallback(bad, "", nullptr, 0, 0), 0) << bad;
    }
    EXPECT_EQ(hits, 0);
    for (int32_t good : {0, 15, 10000, 10015}) {
        p->setCallback(good, &countingCallback, &hits);
        EXPECT_EQ(p->getCallback(good), &countingCallback) << good;
        EXPECT_EQ(p->getCallbackData(good), &hits) << good;
        EXPECT_EQ(p->callCallback(good, "", nullptr, 0, 0), 7) << good;
    }
    EXPECT_EQ(hits, 4);
    // 3 and 10003 have the same offset within their banks. Registering both shows that the second
    // does not overwrite the first.
    p->setCallback(3, &countingCallback, &hits);
    p->setCallback(10003, &otherCallback, &ctx2);
    EXPECT_EQ(p->getCallback(3), &countingCallback);
    EXPECT_EQ(p->getCallback(10003), &otherCallback);
    EXPECT_EQ(p->getCallbackData(10003), &ctx2);
    EXPECT_EQ(p->callCallback(7, "", nullptr, 0, 0), 0);  // none registered
    EXPECT_FALSE(p->requestTimeInfo(nullptr));
    EXPECT_EQ(hits, 4);
    TimeInfo info{};
    // Without a time handler the request fails even with a valid buffer. Once one is registered
    // that returns non-zero, the same call succeeds.
    EXPECT_FALSE(p->requestTimeInfo(&info));
    p->setCallback(CALLBACK_TIME_INFO, &countingCallback, &hits);
    EXPECT_TRUE(p->requestTimeInfo(&info));
}

TEST(Plugin, ExtensionWritesOnlyIntoWritableRoom) {
    auto p = makePlugin();
    struct Case {
        const char* name;
        int32_t size;
        uint32_t flags;
        bool handled;
    };
    // A request is handled only with EXT_WRITE set and enough room. The id needs 4 bytes; the
    // vendor text has 11 characters plus a terminator, so 12 bytes pass and 11 fail. Further flags
    // beside EXT_WRITE do no harm, and a name that is not answered fails whatever its size.
    const Case cases[] = {
        {"vstuid", 4, EXT_WRITE, true},
        {"vstuid", 3, EXT_WRITE, false},
        {"vstuid", 4, EXT_READ, false},
        {"vstuid", 4, 0, false},
        {"vendor", 256, EXT_WRITE, true},
        {"vendor", 12, EXT_WRITE | EXT_READ, true},
        {"vendor", 11, EXT_WRITE, false},
        {"vendor", 256, EXT_READ, false},
        {"vendor", 256, EXT_WRITE | EXT_LOCK_LOAD | EXT_LOCK_PROCESS, true},
        {"hoststr", 8, EXT_READ, false},
        {"registerSquirrel", 8, 0x41, false},
        {nullptr, 4, EXT_WRITE, false},
    };
    for (const auto& c : cases) {
        uint8_t buf[256];
        // The 0xAB pattern reveals stray writes: an unhandled call must leave it complete, and the
        // vendor text must stop after byte 11 even when 256 bytes are offered.
        std::memset(buf, 0xAB, sizeof(buf));
        EXPECT_EQ(p->extension(c.name, buf, c.size, c.flags), c.handled)
            << (c.name ? c.name : "<null>") << c.size;
        if (!c.handled) {
            for (uint8_t b : buf) ASSERT_EQ(b, 0xAB) << "written although not handled";
        } else if (std::strcmp(c.name, "vstuid") == 0) {
            int32_t id;
            std::memcpy(&id, buf, 4);
            EXPECT_EQ(id, 0x42725678);  // 'BrVx'
        } else {
            EXPECT_STREQ(reinterpret_cast<char*>(buf), "Orlen Brask");
            EXPECT_EQ(buf[12], 0xAB);
        }
    }
    EXPECT_FALSE(p->extension("vstuid", nullptr, 4, EXT_WRITE));
    // Capturing starts after the table, because its row without flags would put a warning of its
    // own into the text. The two calls below therefore account for exactly the two expected lines,
    // with a null name printed as <null>.
    testing::internal::CaptureStderr();
    uint32_t word = 0;
    EXPECT_FALSE(p->extension("vstuid", &word, 4, 0));
    EXPECT_FALSE(p->extension(nullptr, &word, 4, 0));
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "Warning: extension 'vstuid' called with a non-empty buffer and no EXT_READ/WRITE flag hints.\n"
        "Warning: extension '<null>' called with a non-empty buffer and no EXT_READ/WRITE flag hints.\n");
    EXPECT_EQ(word, 0u);
}

TEST(Plugin, MethodTypeNames) {
    struct Case {
        const char* given;
        bool match;
    };
    // The names are Itanium-mangled member function types: M, the class with its length, then F,
    // the return type, the parameters and E. FvPvE returns void and takes void*, while FivE
    // returns int and takes nothing. The class may differ, but the signature has to match to its
    // last character, so a trailing x fails.
    const Case cases[] = {
        {"M15PluginInterfaceFvPvE", true},
        {"M9PluginDSPFvPvE", true},
        {"M15PluginInterfaceFSsvE", false},
        {"M15PluginInterfaceFivE", false},
        {"M15PluginInterfaceFvPvEx", false},
        {"", false},
        {"M6PluginFvPvE", true},  // a prefix of the class names is skipped on both sides
    };
    for (const auto& c : cases)
        EXPECT_EQ(methodTypeNameMatches(c.given, "M9PluginDSPFvPvE"), c.match) << c.given;
    EXPECT_FALSE(methodTypeNameMatches(nullptr, "M9PluginDSPFvPvE"));

    auto p = makePlugin();
    // A failed lookup must return a PluginMethod with no bit set anywhere, so the raw bytes are
    // inspected rather than just the result of empty().
    auto allZero = [](const PluginMethod& m) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&m);
        for (size_t i = 0; i < sizeof(m); ++i)
            if (b[i]) return false;
        return true;
    };
    EXPECT_FALSE(p->getMethod("registerSquirrel", "M15PluginInterfaceFvPvE").empty());
    EXPECT_TRUE(allZero(p->getMethod("registerSquirrel", "M15PluginInterfaceFSsvE")));
    EXPECT_TRUE(allZero(p->getMethod("openProductPage", "M15PluginInterfaceFvPvE")));
    EXPECT_TRUE(allZero(p->getMethod(nullptr, "M15PluginInterfaceFvPvE")));
    EXPECT_TRUE(allZero(p->getMethod("registerSquirrel", nullptr)));
}

namespace {

// Strips the namespace from an Itanium-mangled pointer-to-member type name: the handshake's type
// names are those of unqualified classes ("MN4vexo9PluginDSPEFvPvE" -> "M9PluginDSPFvPvE").
std::string unqualifiedMemberType(std::string_view mangled) {
    // A type without a nested name has no namespace to strip and is returned as it is.
    if (mangled.substr(0, 2) != "MN") return std::string(mangled);
    size_t pos = 2;
    std::string_view last;
    // Walks the length-prefixed parts up to the E that closes the nested name, keeping the latest.
    // In "MN4vexo9PluginDSPEFvPvE" it takes "4vexo", then "9PluginDSP", and stops at the E.
    // Skipping by length means that an E inside an identifier is not taken for the end.
    while (pos < mangled.size() && mangled[pos] != 'E') {
        size_t digits = pos;
        while (digits < mangled.size() && std::isdigit(static_cast<unsigned char>(mangled[digits]))) ++digits;
        // A part that does not begin with a digit leaves an empty string here, and stoul throws,
        // which fails the test instead of looping without progress.
        const size_t length = std::stoul(std::string(mangled.substr(pos, digits - pos)));
        last = mangled.substr(pos, digits - pos + length);
        pos = digits + length;
    }
    // Skips the closing E and joins the class to the rest, here "FvPvE".
    return "M" + std::string(last) + std::string(mangled.substr(pos + 1));
}

// Keeps copies of the functions in the order of installation, so that a test can compare names and
// call them after the scope has ended.
struct RecordingInstaller : ScriptFunctionInstaller {
    std::vector<ScriptFunction> installed;
    void install(const ScriptFunction& function) override { installed.push_back(function); }
};

}  // namespace

// The type of a pointer to member names the class that declares the method, so moving
// registerSquirrel into a base class would fail this test too.
TEST(Plugin, RegisterSquirrelTypeNameIsTheMethodsOwn) {
    // Renaming the class or changing the method's signature must fail here, not silently break
    // the editor's handshake.
    EXPECT_EQ(unqualifiedMemberType(typeid(&PluginDSP::registerSquirrel).name()),
              PluginDSP::kRegisterSquirrelType);
    // What the editor sends is the same signature on the contract class.
    EXPECT_EQ(unqualifiedMemberType(typeid(void(PluginInterface::*)(void*)).name()),
              "M15PluginInterfaceFvPvE");
}

TEST(Plugin, ScriptFunctionsGoOnlyToTheInstallerBoundToTheVM) {
    auto p = makePlugin();
    PluginMethod m = p->getMethod("registerSquirrel", "M15PluginInterfaceFvPvE");
    ASSERT_FALSE(m.empty());
    // The looked-up method is a pointer to a member of the contract class, so it is called through
    // a PluginInterface pointer.
    PluginInterface* base = p.get();
    int vm = 0, otherVm = 0;

    RecordingInstaller outer, inner;
    (base->*m.method)(&vm);  // no editor is building a VM: nothing to install into
    {
        // A scope ties one VM address to one installer for its lifetime. Another address, or null,
        // finds no installer, so the calls have no visible effect and outer stays empty.
        ScriptRegistrationScope scope(&vm, outer);
        (base->*m.method)(&otherVm);
        (base->*m.method)(nullptr);
        EXPECT_TRUE(outer.installed.empty());
        {
            // The nested scope shadows the outer one for the same VM, so inner gets the two
            // functions. When it ends the outer binding applies again and the next call fills
            // outer; both lists thus hold exactly two entries.
            ScriptRegistrationScope nested(&vm, inner);
            (base->*m.method)(&vm);
        }
        (base->*m.method)(&vm);
    }
    // Leaving the last scope removes the binding, so the address of a VM that is gone cannot still
    // lead to an installer.
    EXPECT_EQ(ScriptRegistrationScope::installerFor(&vm), nullptr);
    for (const RecordingInstaller* r : {&inner, &outer}) {
        ASSERT_EQ(r->installed.size(), 2u);
        EXPECT_STREQ(r->installed[0].name, "__fnf0543736bdab449c341461d96c98e726");
        EXPECT_STREQ(r->installed[1].name, "__fn45a6372516610969373ad8a0ef81a4c7");
        EXPECT_NE(r->installed[0].call, r->installed[1].call);
    }
    outer.installed[1].call(*p);  // the no-op function runs on the plug-in without effect
}

TEST(Plugin, ChannelConfigurations) {
    auto p = makePlugin();
    struct Case {
        SpeakerMask in, out;
        int32_t buses;
        bool ok;
    };
    // Each bit of a mask is one speaker, so 3 is two channels and 4, 1 or 2 is one. One bus with
    // one or two channels is accepted when both sides have the same count: 1 in and 2 out passes
    // as mono, 3 and 4 fails, and so do 0 and 7.
    const Case cases[] = {{3, 3, 1, true},  {4, 4, 1, true}, {3, 3, 2, false}, {0, 0, 1, false},
                          {3, 4, 1, false}, {1, 2, 1, true}, {7, 7, 1, false}, {4, 3, 1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(p->isChannelConfigSupported(c.in, c.out, c.buses), c.ok)
            << c.in << " " << c.out << " " << c.buses;

    p->setChannelConfig(3, 3, 2);  // unsupported: nothing changes
    EXPECT_EQ(p->getOutputCount(), 2);
    p->resume();
    std::vector<float> sig = randomSignal(200, 0.5f, 3);
    // Fills the delay line first; without a processed block the zero checks below would also pass
    // on state that was never cleared.
    runBlocks(*p, {sig, sig}, {200});
    p->setChannelConfig(4, 4, 1);
    EXPECT_TRUE(p->isResumed());
    EXPECT_EQ(p->getInputCount(), 1);
    EXPECT_EQ(p->getOutputCount(), 1);
    EXPECT_EQ(p->limiterState().position, 0);  // the state was cleared
    EXPECT_EQ(p->limiterState().delayLeft[5], 0.0);

    // Mono touches only channel 0.
    std::vector<float> in0 = sig, in1(200, 0.25f), out0(200), out1(200, 5.0f);
    float* ins[2] = {in0.data(), in1.data()};
    float* outs[2] = {out0.data(), out1.data()};
    p->process(-1, ins, outs, 1, 200);
    for (float x : out1) ASSERT_EQ(x, 5.0f);
    EXPECT_EQ(out0[64], sig[0]);
}

TEST(Plugin, PassThroughBeforeResumeOnly) {
    auto p = makePlugin();
    std::vector<float> l = randomSignal(100, 0.9f, 1), r = randomSignal(100, 0.9f, 2);
    std::vector<float> ol(100), orr(100, 3.0f);
    float* ins[2] = {l.data(), nullptr};
    float* outs[2] = {ol.data(), orr.data()};
    p->process(1000, ins, outs, 1, 100);
    // Before resume the input appears without the 64-sample delay.
    EXPECT_EQ(ol, l);
    for (float x : orr) ASSERT_EQ(x, 0.0f);  // a missing input is silence
    // An explicit position sets the counter, which then advances by the block length: 1000 + 100 =
    // 1100. A position of -1 continues from there, so 50 more samples give 1150.
    EXPECT_EQ(p->getSamplePosition(), 1100);
    p->process(-1, ins, outs, 1, 50);
    EXPECT_EQ(p->getSamplePosition(), 1150);
    p->process(-1, ins, nullptr, 1, 50);  // no outputs: nothing written

    // A block that arrives while a state load holds the load lock is processed, delayed, on the
    // values from before the load; the loaded ones apply together afterwards.
    p->resume();
    struct Ctx {
        LimiterPlugin* p;
        std::vector<float>* l;
        std::vector<float> out = std::vector<float>(100);
        float thresholdDuringLoad = 0.0f;
        int blocks = 0;
    } ctx{p.get(), &l};
    p->setCallback(
        CALLBACK_PARAMETER_CHANGED,
        [](PluginInterface*, void* c, const char*, void*, int32_t, uint32_t) {
            auto* x = static_cast<Ctx*>(c);
            // The load reports two changes, threshold and ceiling, since release and adaptive
            // release keep their values. The block runs only on the first report, while the load
            // is still under way.
            if (x->blocks++ > 0) return 1;
            std::vector<float> out2(100);
            float* in[2] = {x->l->data(), x->l->data()};
            float* o[2] = {x->out.data(), out2.data()};
            // The block needs its own thread, as in a host: a recursive lock would let the loading
            // thread straight back in. Joining at once keeps the captured locals alive and makes
            // it valid to read the results afterwards.
            std::thread audio([&] { x->p->process(-1, in, o, 1, 100); });
            audio.join();
            x->thresholdDuringLoad = x->p->threshold;
            return 1;
        },
        &ctx);
    auto src = makePlugin();
    src->setParameter(PARAM_THRESHOLD, 0.5f);
    src->setParameter(PARAM_CEILING, 0.25f);
    void* chunk = nullptr;
    int32_t size = src->saveState(&chunk);
    EXPECT_TRUE(p->loadState(chunk, size));
    src->freeBuffer(chunk);
    ASSERT_EQ(ctx.blocks, 2);
    // The delay starts empty after resume, so the first 64 outputs are 0 and output 64 is input 0.
    for (size_t t = 0; t < 100; ++t) ASSERT_EQ(ctx.out[t], t < 64 ? 0.0f : l[t - 64]) << t;
    EXPECT_EQ(ctx.thresholdDuringLoad, 1.0f);
    EXPECT_EQ(p->threshold, src->threshold);
    EXPECT_EQ(p->ceiling, src->ceiling);
}

TEST(Plugin, HostStateSetters) {
    auto p = makePlugin();
    p->resume();
    std::vector<float> sig = randomSignal(100, 0.5f, 3);
    // Moves the position away from its start, so that a reset becomes visible. Setting the current
    // rate or block size, or a NaN rate, must leave it alone; a real change clears it but keeps
    // the plug-in resumed.
    runBlocks(*p, {sig, sig}, {100});
    const int32_t t = p->limiterState().position;
    p->setSampleRate(44100.0f);
    p->setSampleRate(std::numeric_limits<float>::quiet_NaN());
    p->setBlockSize(512);
    EXPECT_EQ(p->limiterState().position, t);  // no reset
    EXPECT_EQ(p->getSampleRate(), 44100.0f);
    p->setSampleRate(48000.0f);
    EXPECT_EQ(p->getSampleRate(), 48000.0f);
    EXPECT_EQ(p->limiterState().position, 0);
    EXPECT_TRUE(p->isResumed());
    // The rate change has just reset the position, so another run is needed before the block size
    // change can show its own reset.
    runBlocks(*p, {sig, sig}, {100});
    p->setBlockSize(64);
    EXPECT_EQ(p->getBlockSize(), 64);
    EXPECT_EQ(p->limiterState().position, 0);
    p->setTempo(std::numeric_limits<double>::quiet_NaN());
    p->setTempo(90.0);
    EXPECT_EQ(p->getTempo(), 90.0);
    p->setPlaying(true);
    EXPECT_TRUE(p->isPlaying());
    p->setSideChainConnected(true);
    EXPECT_TRUE(p->isSideChainConnected());
    p->setOffline(true);
    EXPECT_TRUE(p->isOffline());
    p->suspend();
    EXPECT_FALSE(p->isResumed());
    p->suspend();
}

TEST(Plugin, DestroyingResumedPluginReportsItsName) {
    struct Seen {
        std::string name;
        int calls = 0;
    } seen;
    auto* p = createPluginInstance();
    p->resume();
    p->setCallback(
        CALLBACK_PLUGIN_DESTROYED,
        [](PluginInterface*, void* c, const char* name, void* buf, int32_t size, uint32_t flags) {
            auto* s = static_cast<Seen*>(c);
            // The name is copied into a string, because the checks run after the plug-in has been
            // destroyed.
            s->name = name;
            ++s->calls;
            EXPECT_EQ(buf, nullptr);
            EXPECT_EQ(size, 0);
            EXPECT_EQ(flags, 0u);
            return 1;
        },
        &seen);
    p->destroy();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.name, "Vexo Limiter");
}

// A DSP class whose description table a test chooses, with MIDI input, recording its queue.
const char* gTable = nullptr;
// process() copies the queue into these two lists, because the queue itself is already empty when
// the block returns. They are cleared at the start of each block.
std::vector<int32_t> gSeenOffsets;
std::vector<int32_t> gSeenPorts;

class TableDSP : public AudioPluginBase {
public:
    const char* getInfoTable(int32_t block) override { return block == 0 ? gTable : nullptr; }
    bool isChannelConfigSupported(SpeakerMask, SpeakerMask, int32_t) override { return true; }
    // The audio pointers are ignored, which is why the queue test can pass null for them.
    void process(int64_t, float**, float**, int32_t, int32_t) override {
        gSeenOffsets.clear();
        gSeenPorts.clear();
        for (int32_t i = 0; i < midiCount_; ++i) {
            gSeenOffsets.push_back(midiQueue_[i].sampleOffset);
            gSeenPorts.push_back(midiQueue_[i].port);
        }
    }
    int32_t queued() const { return midiCount_; }
};
// Explicit instantiation compiles the members of the wrapper for this class, including those that
// no test calls.
template class vexo::AudioPluginFinal<TableDSP>;
using TablePlugin = AudioPluginFinal<TableDSP>;

TEST(DescriptionTable, KeyForms) {
    struct Case {
        const char* table;
        int latency, inputs, outputs, midi;
        bool synth;
        const char* name;
    };
    // Entries are key, separator, value and a NUL; the literal's own NUL adds the empty entry at
    // the end. The separator is ^ or a colon, with blanks allowed around it, and the whole key
    // must match, so "latencyx" is passed over. "yes", "Y" and "1" turn synth on, "True" does not.
    // A synth defaults to no inputs and keeps one MIDI input even with midi^0, while inputs^2
    // overrides its 0. A count that is not a number leaves the default.
    const Case cases[] = {
        {"latency^64\0", 64, 2, 2, 0, false, "Audio Plugin"},
        {"latency ^64\0", 64, 2, 2, 0, false, "Audio Plugin"},
        {"latency : 64\0", 64, 2, 2, 0, false, "Audio Plugin"},
        {"latency^ 64\0", 64, 2, 2, 0, false, "Audio Plugin"},
        {"latencyx^5\0latency\t^7\0", 7, 2, 2, 0, false, "Audio Plugin"},
        {"synth^True\0", 0, 2, 2, 0, false, "Audio Plugin"},
        {"synth^yes\0", 0, 0, 2, 1, true, "Audio Plugin"},
        {"synth^Y\0midi^0\0", 0, 0, 2, 1, true, "Audio Plugin"},
        {"synth^1\0inputs^2\0", 0, 2, 2, 1, true, "Audio Plugin"},
        {"inputs^two\0outputs^1\0", 0, 2, 1, 0, false, "Audio Plugin"},
        {"names^x\0myname^y\0name^Real\0", 0, 2, 2, 0, false, "Real"},
        {nullptr, 0, 2, 2, 0, false, "Audio Plugin"},
    };
    for (const auto& c : cases) {
        // The table must be in place before the plug-in is constructed.
        gTable = c.table;
        TablePlugin p;
        const std::string label = c.table ? c.table : "<none>";
        EXPECT_EQ(p.getLatency(), c.latency) << label;
        EXPECT_EQ(p.getInputCount(), c.inputs) << label;
        EXPECT_EQ(p.getOutputCount(), c.outputs) << label;
        EXPECT_EQ(p.getMidiInputCount(), c.midi) << label;
        EXPECT_EQ(p.isSynth(), c.synth) << label;
        EXPECT_STREQ(p.getName(), c.name) << label;
    }
    auto lim = makePlugin();
    EXPECT_STREQ(lim->getInfo("name"), "Vexo Limiter");
    EXPECT_EQ(lim->getInfo("shortname"), nullptr);
    EXPECT_STREQ(lim->getInfo("shortername"), "VexoLimiter");
    EXPECT_STREQ(lim->getInfo("vstid"), "BrVx");
    EXPECT_STREQ(lim->getInfo("vst3subcat"), "Fx|Dynamics");
    EXPECT_EQ(lim->getInfo(nullptr), nullptr);
    EXPECT_EQ(lim->getInfoTable(1), nullptr);
}

TEST(MidiQueue, SortedStablyAndBounded) {
    gTable = "midi^1\0";
    TablePlugin p;
    ASSERT_TRUE(p.hasMidiInput());
    p.resume();
    MidiEvent ev[4] = {};
    // The port holds the order of arrival, 0 to 3. Sorting by offset gives 0, 3, 3, 5, and the two
    // events at 3 must keep ports 1 and 2 in that order, which an unstable sort would not
    // guarantee.
    const int32_t offsets[] = {5, 3, 3, 0};
    for (int i = 0; i < 4; ++i) {
        ev[i].sampleOffset = offsets[i];
        ev[i].port = i;
    }
    p.addMidiEvents(ev, 4);
    p.process(-1, nullptr, nullptr, 1, 16);
    EXPECT_EQ(gSeenOffsets, (std::vector<int32_t>{0, 3, 3, 5}));
    EXPECT_EQ(gSeenPorts, (std::vector<int32_t>{3, 1, 2, 0}));
    EXPECT_EQ(p.queued(), 0);  // emptied by the block

    std::vector<MidiEvent> many(2040);
    p.addMidiEvents(many.data(), 2040);
    std::vector<MidiEvent> more(20);
    // 2040 + 20 would be 2060, but the queue holds 2048, so the first 8 are taken and the other 12
    // dropped.
    p.addMidiEvents(more.data(), 20);
    EXPECT_EQ(p.queued(), 2048);
    p.addMidiEvents(nullptr, 5);
    EXPECT_EQ(p.queued(), 2048);

    // The limiter declares no MIDI input and queues nothing.
    auto lim = makePlugin();
    lim->addMidiEvents(ev, 4);
    EXPECT_FALSE(lim->hasMidiInput());
}

TEST(Locks, RecursivePriorityInheriting) {
    RecursiveMutex m;
    m.lock();
    EXPECT_TRUE(m.tryLock());  // recursive
    // Starts as true, so the check proves that the other thread ran and was refused. The two
    // unlocks then balance lock and tryLock.
    bool otherGot = true;
    std::thread([&] { otherGot = m.tryLock(); }).join();
    EXPECT_FALSE(otherGot);
    m.unlock();
    m.unlock();
#ifdef __GLIBC__
    // glibc records the protocol in the mutex kind: 0x20 priority inheritance, 1 recursive.
    EXPECT_EQ(m.native()->__data.__kind & 0x7F, 0x21);
#endif
}

// A DSP class whose custom state runs out of memory while the save holds its locks.
bool gThrowInSave = false;
class ThrowingDSP : public TableDSP {
public:
    // Throws only when a buffer is given. A call with null returns a size of 0, so a save can get
    // past measuring and fails while writing.
    int32_t writeCustomState(void* out) override {
        if (out && gThrowInSave) throw std::bad_alloc();
        return 0;
    }
};
template class vexo::AudioPluginFinal<ThrowingDSP>;

TEST(Locks, ExceptionInSaveLeavesNoLockHeld) {
    gTable = "name^Thrower\0";
    AudioPluginFinal<ThrowingDSP> p;
    gThrowInSave = true;
    void* chunk = nullptr;
    EXPECT_THROW(p.saveState(&chunk), std::bad_alloc);
    gThrowInSave = false;
    EXPECT_EQ(chunk, nullptr);
    // Another thread can take every lock that the save took.
    bool saved = false, loaded = false;
    // A separate thread is essential: with recursive locks, the thread that saw the exception
    // could take a leaked lock again and notice nothing. The 4 bytes are the whole saved state of
    // a plug-in with no custom data.
    std::thread([&] {
        void* c = nullptr;
        saved = p.saveState(&c) == 4;
        loaded = p.loadState(c, 4);
        p.freeBuffer(c);
        p.lockParameters(true);
        p.lockParameters(false);
    }).join();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(loaded);
}
