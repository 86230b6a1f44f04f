// The VST3 adapter driven in-process, over the limiter and over a recording fake plug-in.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <thread>

#include "FakePlugin.h"
#include "TestSupport.h"
#include "VST3WrapperEffect.h"
#include "vst3/Strings.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vexo::testing::FakeConfig;
using vexo::testing::FakePlugin;
using vexo::testing::FakeRunLoop;
using vexo::testing::HandlerCall;
using vexo::testing::RecordingHandler;
using vexo::vst3::VST3WrapperEffect;
using vexo::vst3host::EventList;
using vexo::vst3host::HostApplication;
using vexo::vst3host::MemoryStream;
using vexo::vst3host::ParameterChanges;

// The factory the adapter takes has no arguments, so the configuration travels through this
// variable. It has to be set before initialize(), because that is when the factory runs.
FakeConfig nextConfig;
// Points at the plug-in made last but does not own it. The adapter destroys the plug-in in
// terminate() or on its last release, and the pointer must not be used after that.
FakePlugin* lastFake = nullptr;

vexo::PluginInterface* makeFake() { return lastFake = new FakePlugin(nextConfig); }
// Stands in for a plug-in that cannot be built. The exception is thrown inside initialize(), which
// has to turn it into a result code.
vexo::PluginInterface* makeNothing() { throw std::bad_alloc(); }

std::string busName(IComponent* comp, MediaType type, BusDirection dir, int32 index) {
    BusInfo info{};
    if (comp->getBusInfo(type, dir, index, &info) != kResultOk) return "<none>";
    char text[128];
    narrowInto(text, sizeof text, info.name);
    return text;
}

// Gives an empty list when the adapter reports no buses, which is how tests state that a direction
// or media type has none.
std::vector<std::string> busNames(IComponent* comp, MediaType type, BusDirection dir) {
    std::vector<std::string> names;
    for (int32 i = 0; i < comp->getBusCount(type, dir); ++i) names.push_back(busName(comp, type, dir, i));
    return names;
}

std::string title(IEditController* ctrl, int32 index) {
    ParameterInfo info{};
    if (ctrl->getParameterInfo(index, &info) != kResultOk) return "<none>";
    char text[128];
    narrowInto(text, sizeof text, info.title);
    return text;
}

// One adapter object as a host holds it: created, initialised and given a handler.
struct Host {
    // The order of the steps matters. The configuration and the run loop must be in place before
    // initialize(), which builds the plug-in and looks at the host. The fake can be picked up only
    // afterwards.
    explicit Host(const FakeConfig& config = FakeConfig{}, const char* hostName = "TestHost",
                  vexo::vst3::PluginFactoryFunction make = makeFake, bool withHandler = true)
        : app(hostName) {
        nextConfig = config;
        // Cleared so that a factory that throws, or one that builds something other than the fake,
        // leaves `fake` null instead of pointing at a plug-in from an earlier test.
        lastFake = nullptr;
        fx = new VST3WrapperEffect(make);
        comp = static_cast<IComponent*>(fx);
        proc = static_cast<IAudioProcessor*>(fx);
        ctrl = static_cast<IEditController*>(fx);
        if (runLoop != nullptr) app.setRunLoop(runLoop);
        initResult = comp->initialize(&app);
        fake = lastFake;
        if (withHandler) ctrl->setComponentHandler(&handler);
    }
    // Runs after every outcome of the constructor and of the test, including a failed initialize()
    // and an earlier terminate(), so both calls must tolerate having nothing to do. The release
    // happens in the body, while `app` and `handler` still exist, because the adapter may hold
    // references to them.
    ~Host() {
        comp->setActive(false);
        comp->terminate();
        fx->release();
    }
    // Setup comes before activation, and the first failing step decides the result. If
    // setupProcessing() refuses, the component is left inactive.
    tresult start(int32 maxBlock = 256, double rate = 48000.0) {
        ProcessSetup setup{kRealtime, kSample32, maxBlock, rate};
        tresult r = proc->setupProcessing(&setup);
        if (r != kResultOk) return r;
        return comp->setActive(true);
    }
    // One block through one input and one output bus of `channels` channels each.
    tresult run(std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, int32 frames,
                IParameterChanges* changes = nullptr, IEventList* events = nullptr,
                ProcessContext* context = nullptr) {
        // Collects the channel pointers that the bus structures refer to, so these vectors have to
        // live until process() returns. Each channel must hold at least `frames` samples, as
        // nothing here checks it.
        std::vector<float*> ip, op;
        for (auto& c : in) ip.push_back(c.data());
        for (auto& c : out) op.push_back(c.data());
        AudioBusBuffers inBus{};
        inBus.numChannels = static_cast<int32>(ip.size());
        inBus.channelBuffers32 = ip.data();
        AudioBusBuffers outBus{};
        outBus.numChannels = static_cast<int32>(op.size());
        outBus.channelBuffers32 = op.data();
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.numSamples = frames;
        // An empty channel list means no bus at all, with a zero count and a null pointer, rather
        // than one bus with zero channels.
        data.numInputs = ip.empty() ? 0 : 1;
        data.numOutputs = op.empty() ? 0 : 1;
        data.inputs = ip.empty() ? nullptr : &inBus;
        data.outputs = op.empty() ? nullptr : &outBus;
        data.inputParameterChanges = changes;
        data.inputEvents = events;
        data.processContext = context;
        return proc->process(&data);
    }

    // Read once by each constructor. It is shared by all Host objects and is not reset here, so a
    // test that sets it must clear it again or later hosts would get a run loop that no longer
    // exists.
    static inline FakeRunLoop* runLoop = nullptr;
    HostApplication app;
    RecordingHandler handler;
    VST3WrapperEffect* fx;
    IComponent* comp;
    IAudioProcessor* proc;
    IEditController* ctrl;
    // Null unless the factory was makeFake. It is taken once, in the constructor, so it is stale
    // after terminate() and a later initialize() does not refresh it.
    FakePlugin* fake;
    tresult initResult;
};

// Builds a repeatable test signal that differs per channel. The remainder minus 50 lies between
// -50 and 50, so the default scale keeps samples within -0.5 and 0.5. Channel 0 starts at -50 *
// 0.01 = -0.5 and channel 1 at (13 - 50) * 0.01 = -0.37.
std::vector<std::vector<float>> signal(int channels, int frames, float scale = 0.01f) {
    std::vector<std::vector<float>> s(static_cast<size_t>(channels),
                                      std::vector<float>(static_cast<size_t>(frames)));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            s[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                scale * static_cast<float>((i * 7 + c * 13) % 101 - 50);
    return s;
}

// ---- lifecycle -------------------------------------------------------------------------

TEST(Vst3Lifecycle, CallsBeforeInitializeAndNullArgumentsAreRefused) {
    // Built without Host, because Host would initialise it at once. Here every call meets an
    // adapter that has no plug-in yet.
    auto* fx = new VST3WrapperEffect(makeFake);
    IComponent* comp = fx;
    IAudioProcessor* proc = fx;
    IEditController* ctrl = fx;
    MemoryStream stream;
    ProcessSetup setup{kRealtime, kSample32, 512, 44100.0};
    ProcessData data{};
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    EXPECT_EQ(comp->getState(&stream), kNotInitialized);
    EXPECT_EQ(comp->setState(&stream), kNotInitialized);
    EXPECT_EQ(comp->setActive(true), kNotInitialized);
    // Deactivating is the exception among the calls that change something: there is nothing to
    // switch off, so it succeeds. Host's destructor makes the same call after a failed
    // initialize().
    EXPECT_EQ(comp->setActive(false), kResultOk);
    EXPECT_EQ(proc->setupProcessing(&setup), kNotInitialized);
    EXPECT_EQ(proc->process(&data), kNotInitialized);
    EXPECT_EQ(proc->setBusArrangements(&stereo, 1, &stereo, 1), kNotInitialized);
    EXPECT_EQ(ctrl->setParamNormalized(0, 0.5), kNotInitialized);
    // Calls that return a value instead of a result code have no way to report an error, so they
    // answer with zero, an empty count or a null view.
    EXPECT_EQ(ctrl->getParamNormalized(0), 0.0);
    EXPECT_EQ(proc->getLatencySamples(), 0u);
    EXPECT_EQ(comp->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(ctrl->getParameterCount(), 0);
    EXPECT_EQ(ctrl->createView("editor"), nullptr);
    fx->release();

    Host h;
    ASSERT_EQ(h.initResult, kResultOk);
    // Starts as a non-null pointer so that the check below can tell that the refused query cleared
    // it, and did not merely leave a null in place.
    void* obj = &h;
    EXPECT_EQ(h.comp->queryInterface(IComponent::iid, nullptr), kInvalidArgument);
    EXPECT_EQ(h.comp->queryInterface(nullptr, &obj), kInvalidArgument);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(h.comp->getState(nullptr), kInvalidArgument);
    EXPECT_EQ(h.comp->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(h.proc->process(nullptr), kInvalidArgument);
    EXPECT_EQ(h.proc->setupProcessing(nullptr), kInvalidArgument);
    EXPECT_EQ(h.comp->getBusInfo(kAudio, kInput, 0, nullptr), kInvalidArgument);
    EXPECT_EQ(h.comp->getBusInfo(kAudio, kInput, 5, nullptr), kInvalidArgument);
    EXPECT_EQ(h.proc->setBusArrangements(nullptr, 1, nullptr, 1), kInvalidArgument);
    EXPECT_EQ(h.proc->getBusArrangement(kInput, 0, nullptr), kInvalidArgument);
    EXPECT_EQ(h.ctrl->getParamStringByValue(0, 0.5, nullptr), kInvalidArgument);
    ParamValue v = 0.0;
    EXPECT_EQ(h.ctrl->getParamValueByString(0, nullptr, &v), kInvalidArgument);
    EXPECT_EQ(h.ctrl->getParameterInfo(0, nullptr), kInvalidArgument);
    EXPECT_EQ(h.fx->getMidiControllerAssignment(0, 0, 0, nullptr), kInvalidArgument);
    // NaN fails every range comparison, so a plain clamp could let it through to the plug-in. It
    // has to be refused as an argument.
    EXPECT_EQ(h.ctrl->setParamNormalized(0, std::nan("")), kInvalidArgument);
}

TEST(Vst3Lifecycle, InitializeRegistersCallbacksInOrderAndSendsHostName) {
    Host h(FakeConfig{}, "Test Host 1.0");
    ASSERT_EQ(h.initResult, kResultOk);
    // The whole list is compared, so an additional, missing or reordered registration fails here,
    // not just a wrong one.
    EXPECT_EQ(h.fake->callbackOrder, (std::vector<int32_t>{5, 6, 1, 2, 8}));
    EXPECT_EQ(h.fake->hostName, "Test Host 1.0");
    EXPECT_FALSE(h.fx->usesLatencyTimer());
    EXPECT_EQ(h.proc->getLatencySamples(), 64u);
    // 64 of these 74 samples are the latency checked above, which leaves 10 for the tail proper.
    EXPECT_EQ(h.proc->getTailSamples(), 74u);  // latency and tail
}

TEST(Vst3Lifecycle, SecondInitializeIsRefusedAndTerminateThenInitializeRebuilds) {
    Host h;
    FakePlugin* first = h.fake;
    // A second initialize() must neither replace the plug-in nor report success. The pointer
    // comparison below shows that the first plug-in is still the one in use.
    EXPECT_EQ(h.comp->initialize(&h.app), kResultFalse);
    EXPECT_EQ(h.fx->getPlugin(), first);
    int32 params = h.ctrl->getParameterCount();
    int destroyed = FakePlugin::destroyedCount();
    // The host's own reference counts as one. Anything above that is held by the adapter and has
    // to be gone after terminate().
    EXPECT_GT(h.app.references(), 1u);
    EXPECT_GT(h.handler.references(), 1u);

    EXPECT_EQ(h.comp->terminate(), kResultOk);
    EXPECT_EQ(FakePlugin::destroyedCount(), destroyed + 1);
    EXPECT_EQ(h.app.references(), 1u);  // the context and the handler are given back
    EXPECT_EQ(h.handler.references(), 1u);
    EXPECT_EQ(h.comp->getBusCount(kAudio, kOutput), 0);

    // The adapter can be used again after terminate(), with a new plug-in and the same parameters
    // and buses. h.fake still points at the destroyed plug-in from here on, so the checks go
    // through the adapter.
    EXPECT_EQ(h.comp->initialize(&h.app), kResultOk);
    EXPECT_EQ(h.ctrl->getParameterCount(), params);
    EXPECT_EQ(h.comp->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(h.start(), kResultOk);
}

// A null context is accepted the first time, so the adapter cannot tell that it is already
// initialised from whether it holds a context. This case fails if it tries.
TEST(Vst3Lifecycle, SecondInitializeWithoutContextIsRefused) {
    nextConfig = FakeConfig{};
    auto* fx = new VST3WrapperEffect(makeFake);
    ASSERT_EQ(fx->initialize(nullptr), kResultOk);
    FakePlugin* first = lastFake;
    EXPECT_EQ(fx->initialize(nullptr), kResultFalse);
    EXPECT_EQ(fx->getPlugin(), first);
    EXPECT_EQ(fx->getBusCount(kAudio, kOutput), 1);
    fx->terminate();
    fx->release();
}

TEST(Vst3Lifecycle, FailingPluginCreationIsContained) {
    Host h(FakeConfig{}, "TestHost", makeNothing);
    EXPECT_EQ(h.initResult, kOutOfMemory);
    // The context must be given back on the failure path too, or the host application would keep a
    // reference that nobody drops.
    EXPECT_EQ(h.app.references(), 1u);
    // A failed initialize() leaves the adapter in the same state as one that was not initialised
    // at all.
    EXPECT_EQ(h.comp->setActive(true), kNotInitialized);
}

// A host may drop its last reference without calling terminate(). The release alone then has to
// destroy the plug-in and return the context.
TEST(Vst3Lifecycle, ReleaseWithoutTerminateDestroysThePlugin) {
    nextConfig = FakeConfig{};
    HostApplication app;
    auto* fx = new VST3WrapperEffect(makeFake);
    ASSERT_EQ(fx->initialize(&app), kResultOk);
    int destroyed = FakePlugin::destroyedCount();
    fx->release();
    EXPECT_EQ(FakePlugin::destroyedCount(), destroyed + 1);
    EXPECT_EQ(app.references(), 1u);
}

// ---- component handler ----------------------------------------------------------------

TEST(Vst3Handler, EditorGestureGivesBeginPerformEnd) {
    Host h;
    // Setting up the adapter may have raised the flag already. Clearing it ties the check at the
    // end to the change made below.
    h.fx->guiDirtyFlag() = false;
    h.fake->gestureBegin(1);
    h.fake->setParameter(1, 0.75f);
    h.fake->gestureEnd(1);
    // Nothing was taken from the handler beforehand, so this also shows that initialising and
    // attaching the handler report nothing. Only "perform" carries a value, and 0.75 is exact in a
    // float, so it can be compared as a double.
    EXPECT_EQ(h.handler.take(),
              (std::vector<HandlerCall>{{"begin", 1, 0.0}, {"perform", 1, 0.75}, {"end", 1, 0.0}}));
    EXPECT_TRUE(h.fx->guiDirtyFlag().load());
}

TEST(Vst3Handler, HostChangesAreNotEchoedBack) {
    Host h;
    ASSERT_EQ(h.start(), kResultOk);
    // Discards whatever start() reported, so that the count at the end covers the host's changes
    // alone.
    h.handler.take();
    h.fx->guiDirtyFlag() = false;
    // The value reaches the plug-in and the editor is told to refresh, but no "perform" may
    // result: the host would take its own change for a user edit.
    EXPECT_EQ(h.ctrl->setParamNormalized(2, 0.6), kResultOk);
    EXPECT_FLOAT_EQ(h.fake->values[2], 0.6f);
    EXPECT_TRUE(h.fx->guiDirtyFlag().load());

    ParameterChanges changes;
    changes.add(0, 0, 0.9);
    auto in = signal(2, 32), out = signal(2, 32);
    // The block runs on a thread of its own, as in a real host, so the echo suppression is tested
    // away from the thread that created the adapter. Joining before the checks makes reading the
    // fake's values free of races.
    std::thread audio([&] { EXPECT_EQ(h.run(in, out, 32, &changes), kResultOk); });
    audio.join();
    EXPECT_FLOAT_EQ(h.fake->values[0], 0.9f);
    EXPECT_EQ(h.handler.count("perform"), 0);
}

TEST(Vst3Handler, EchoGuardHidesOnlyItsOwnThread) {
    Host h;
    ASSERT_EQ(h.start(), kResultOk);
    h.handler.take();
    // Hand-over between the threads: 0 is the start, 1 means the other thread is inside the
    // plug-in, and 2 lets it go on.
    std::atomic<int> stage{0};
    // The host's call on the other thread is held inside the plug-in, under its echo guard.
    h.fake->beforeSetParameter = [&](int32_t index) {
        // This hook also sees the change to parameter 1 that the main thread makes. Without the
        // early return the main thread would wait here for stage 2, which only it can set, and the
        // test would hang.
        if (index != 2) return;
        stage = 1;
        while (stage != 2) std::this_thread::yield();
    };
    std::thread other([&] { EXPECT_EQ(h.ctrl->setParamNormalized(2, 0.6), kResultOk); });
    while (stage != 1) std::this_thread::yield();
    // At this moment both threads are inside a parameter change. A suppression flag shared by all
    // threads would swallow this edit, while one kept per thread lets it through.
    h.fake->setParameter(1, 0.4f);  // an editor change on this thread while the other thread is guarded
    stage = 2;
    other.join();
    EXPECT_FLOAT_EQ(h.fake->values[2], 0.6f);
    // Only the editor's change is listed, not the host's 0.6. The expected value goes through
    // float first, because 0.4f widened to double is not equal to the double 0.4.
    EXPECT_EQ(h.handler.take(), (std::vector<HandlerCall>{{"perform", 1, static_cast<double>(0.4f)}}));
}

TEST(Vst3Handler, NoHandlerIsHarmless) {
    Host h(FakeConfig{}, "TestHost", makeFake, false);
    ASSERT_EQ(h.start(), kResultOk);
    h.fake->gestureBegin(0);
    h.fake->setParameter(0, 0.3f);
    h.fake->gestureEnd(0);
    auto in = signal(2, 16), out = signal(2, 16);
    EXPECT_EQ(h.run(in, out, 16), kResultOk);
    // With no handler attached there is nobody to tell, and the call says so with kResultFalse
    // instead of claiming success.
    EXPECT_EQ(h.fx->beginEdit(0), kResultFalse);
}

// The host's name decides who announces a latency change. With the timer, process() stays silent
// and the announcement is left to a tick. Otherwise process() itself asks for the restart.
TEST(Vst3Handler, HostNameSelectsTheLatencyTimer) {
    struct Case {
        const char* name;
        bool timer;
    } cases[] = {{"Cubase 13", true}, {"Bitwig Studio", false}, {"", false}};
    for (const Case& c : cases) {
        Host h(FakeConfig{}, c.name);
        EXPECT_EQ(h.fx->usesLatencyTimer(), c.timer) << c.name;
        ASSERT_EQ(h.start(), kResultOk);
        h.handler.take();
        // Alters the latency behind the adapter's back, from the 64 samples of the default
        // configuration to 10, so that the next block has a change to notice.
        h.fake->config.latency = 10;
        auto in = signal(2, 16), out = signal(2, 16);
        ASSERT_EQ(h.run(in, out, 16), kResultOk);
        EXPECT_EQ(h.handler.count("restart"), c.timer ? 0 : 1) << c.name;
    }
}

TEST(Vst3Handler, LatencyTimerRunsOnTheHostRunLoop) {
    FakeRunLoop loop;
    Host::runLoop = &loop;
    {
        // The constructor has taken the run loop by now, so the shared pointer is cleared on the
        // next line. A failed ASSERT leaves the test early and would otherwise hand later hosts a
        // dangling pointer.
        Host h(FakeConfig{}, "Cubase");
        Host::runLoop = nullptr;
        ASSERT_NE(loop.timer, nullptr);
        EXPECT_EQ(loop.interval, 100u);
        ASSERT_EQ(h.start(), kResultOk);
        auto in = signal(2, 16), out = signal(2, 16);
        ASSERT_EQ(h.run(in, out, 16), kResultOk);
        EXPECT_EQ(h.handler.count("restart"), 0);
        // Two ticks but one restart: the first reports the latency and the second finds nothing
        // new. Repeating the report on each tick would make the host restart over and over.
        loop.timer->onTimer();
        loop.timer->onTimer();
        EXPECT_EQ(h.handler.take(), (std::vector<HandlerCall>{{"restart", kLatencyChanged, 0.0}}));
        // Terminating must unregister the timer and return the reference to the run loop. Host's
        // destructor then terminates a second time, which has to be harmless.
        h.comp->terminate();
        EXPECT_EQ(loop.timer, nullptr);
        EXPECT_EQ(loop.references(), 1u);
    }
    // Released without terminate while the timer runs: the effect still goes, and so does the timer.
    HostApplication app("Cubase");
    app.setRunLoop(&loop);
    nextConfig = FakeConfig{};
    auto* fx = new VST3WrapperEffect(makeFake);
    ASSERT_EQ(fx->initialize(&app), kResultOk);
    ASSERT_NE(loop.timer, nullptr);
    // A counted reference from the timer back to the effect would keep the effect alive after
    // release(). The count rising by one shows that there is no such cycle.
    int destroyed = FakePlugin::destroyedCount();
    fx->release();
    EXPECT_EQ(FakePlugin::destroyedCount(), destroyed + 1);
    EXPECT_EQ(loop.timer, nullptr);
    EXPECT_EQ(loop.references(), 1u);
    EXPECT_EQ(app.references(), 1u);
    Host::runLoop = nullptr;
}

// ---- processing ------------------------------------------------------------------------

TEST(Vst3Processing, OnlyTheLastPointOfAQueueCounts) {
    Host h;
    ASSERT_EQ(h.start(), kResultOk);
    h.handler.take();
    ParameterChanges changes;
    // Three points for parameter 1 within one block lead to a single call with 0.9. The values 0.1
    // and 0.2 at offsets 0 and 10 are dropped, since a parameter is set once per block and not per
    // sample.
    changes.add(1, 0, 0.1);
    changes.add(1, 10, 0.2);
    changes.add(1, 20, 0.9);
    changes.add(777777, 0, 0.5);  // unknown ids are ignored
    auto in = signal(2, 32), out = signal(2, 32);
    ASSERT_EQ(h.run(in, out, 32, &changes), kResultOk);
    EXPECT_EQ(h.fake->setCalls, (std::vector<std::pair<int32_t, float>>{{1, 0.9f}}));
    EXPECT_EQ(h.handler.count("perform"), 0);
}

TEST(Vst3Processing, TooManyChannelsAnd64BitAreRefused) {
    Host h;
    ASSERT_EQ(h.start(), kResultOk);
    EXPECT_EQ(h.proc->canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(h.proc->canProcessSampleSize(kSample32), kResultTrue);
    // Remembered to prove that the refused 64-bit setup, which asks for 4096 frames, is turned
    // down before any of it reaches the plug-in.
    int32 block = h.fake->blockSize;
    ProcessSetup setup64{kRealtime, kSample64, 4096, 96000.0};
    EXPECT_EQ(h.proc->setupProcessing(&setup64), kResultFalse);
    EXPECT_EQ(h.fake->blockSize, block);  // a refused setup leaves the plug-in alone

    // The buffers are real and the pointers valid, so the channel count is the only reason for
    // refusal. The output must come back untouched and the plug-in must not be called.
    std::vector<std::vector<float>> many(1025, std::vector<float>(8, 0.25f));
    auto out = signal(2, 8);
    auto before = out;
    EXPECT_EQ(h.run(many, out, 8), kResultFalse);
    EXPECT_EQ(out, before);
    EXPECT_TRUE(h.fake->processCalls.empty());

    std::vector<double> d0(8), d1(8);
    std::vector<double*> dp = {d0.data(), d1.data()};
    AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers64 = dp.data();
    ProcessData data{};
    // Everything else in this block is well formed, so the refusal rests on the sample size alone.
    // Handled as 32-bit, the doubles would be read as floats.
    data.symbolicSampleSize = kSample64;
    data.numSamples = 8;
    data.numInputs = data.numOutputs = 1;
    data.inputs = data.outputs = &bus;
    EXPECT_EQ(h.proc->process(&data), kResultFalse);
    EXPECT_TRUE(h.fake->processCalls.empty());
}

TEST(Vst3Processing, ChannelCountsThatOverflowWhenSummedAreRefused) {
    Host h;
    ASSERT_EQ(h.start(), kResultOk);
    std::vector<float> a(8, 0.5f), b(8, 0.5f);
    float* channels[] = {a.data(), b.data()};
    // Each bus alone claims more than any host has; their sum does not fit in 32 bits.
    for (int32 claimed : {INT32_MAX, INT32_MAX / 2 + 1}) {
        AudioBusBuffers buses[2] = {};
        for (AudioBusBuffers& bus : buses) {
            bus.numChannels = claimed;
            // Only two pointers stand behind the claimed count, so the refusal has to come before
            // the adapter walks the channel list.
            bus.channelBuffers32 = channels;
        }
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.numSamples = 8;
        data.numInputs = 2;
        data.inputs = buses;
        EXPECT_EQ(h.proc->process(&data), kResultFalse) << claimed;
        // The inputs are removed so that the output side is refused on its own account. One check
        // on the inputs would not be enough.
        data.numInputs = 0;
        data.inputs = nullptr;
        data.numOutputs = 2;
        data.outputs = buses;
        EXPECT_EQ(h.proc->process(&data), kResultFalse) << claimed;
    }
    EXPECT_TRUE(h.fake->processCalls.empty());
}

TEST(Vst3Processing, ZeroFrameFlushAppliesParametersWithoutAudio) {
    Host h;
    ASSERT_EQ(h.start(), kResultOk);
    ParameterChanges changes;
    ParamID id0 = 0;
    // Such a queue has no last point to read, so it must be skipped. Parameter 2, queued after it,
    // still has to be applied.
    changes.addParameterData(&id0, nullptr);  // a queue without points
    changes.add(2, 0, 0.8);
    ProcessData data{};
    data.inputParameterChanges = &changes;
    EXPECT_EQ(h.proc->process(&data), kResultOk);
    EXPECT_FLOAT_EQ(h.fake->values[2], 0.8f);
    EXPECT_TRUE(h.fake->processCalls.empty());
    AudioBusBuffers empty{};
    // Some hosts flush with buses that are present but have no channels, as well as with no buses
    // at all. Both forms are accepted, while a negative frame count is an error.
    data.inputs = data.outputs = &empty;
    data.numInputs = data.numOutputs = 1;
    EXPECT_EQ(h.proc->process(&data), kResultOk);
    data.numSamples = -4;
    EXPECT_EQ(h.proc->process(&data), kInvalidArgument);
}

TEST(Vst3Processing, TransportReachesThePluginAndTimeInfo) {
    FakeConfig config;
    config.requestTimeInfo = true;
    Host h(config);
    ASSERT_EQ(h.start(), kResultOk);
    auto in = signal(2, 16), out = signal(2, 16);
    ASSERT_EQ(h.run(in, out, 16), kResultOk);
    // Without a process context there is no position to pass on, and the plug-in is given -1. Zero
    // would claim the start of the project.
    EXPECT_EQ(h.fake->processCalls.back().samplePosition, -1);
    EXPECT_EQ(h.fake->lastTimeResult, 1);
    EXPECT_EQ(h.fake->lastTime.state, 0u);  // all zero before the first context

    ProcessContext context{};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid;
    context.sampleRate = 48000.0;
    context.projectTimeSamples = 123456;
    context.tempo = 140.0;
    context.timeSigNumerator = 7;
    context.samplesToNextClock = 11;
    ASSERT_EQ(h.run(in, out, 16, nullptr, nullptr, &context), kResultOk);
    EXPECT_EQ(h.fake->processCalls.back().samplePosition, 123456);
    EXPECT_EQ(h.fake->tempo, 140.0);
    EXPECT_TRUE(h.fake->playing);
    // The bytes of the whole structure are compared, so fields whose validity flag is not set,
    // such as the 7 in the time signature, must arrive unfiltered too.
    EXPECT_EQ(std::memcmp(&h.fake->lastTime, &context, sizeof context), 0);

    // The tempo counts only while its flag is set. The 60 given here is ignored and the plug-in
    // keeps 140, whereas the cleared playing flag takes effect at once.
    context.state = 0;  // tempo not valid, stopped
    context.tempo = 60.0;
    ASSERT_EQ(h.run(in, out, 16, nullptr, nullptr, &context), kResultOk);
    EXPECT_EQ(h.fake->tempo, 140.0);
    EXPECT_FALSE(h.fake->playing);

    unsigned char small[112];
    std::memset(small, 0xAB, sizeof small);
    // A buffer stated as 100 bytes is too small for the time information. The call answers 0, and
    // the untouched 0xAB shows that it did not write a partial copy.
    EXPECT_EQ(h.fake->callCallback(vexo::CALLBACK_TIME_INFO, "", small, 100, vexo::EXT_WRITE), 0);
    EXPECT_EQ(small[0], 0xAB);
}

std::vector<uint8_t> bytesOf(const vexo::MidiEvent& e) { return {e.data[0], e.data[1], e.data[2]}; }

// Controller parameters sit behind the plug-in's own and are turned into MIDI. Unlike ordinary
// parameters, every point of a queue becomes an event of its own with its own sample offset.
TEST(Vst3Processing, ControllerParametersBecomeMidiEvents) {
    FakeConfig config;
    config.midiInputs = 2;
    Host h(config);
    ASSERT_EQ(h.start(), kResultOk);
    // The fake has three parameters, so controller ids start at 3. Each port takes 16 channels of
    // 130 controllers, 2080 ids in all, and the id is 3 + port * 2080 + channel * 130 +
    // controller. The first case, 3 + 2080 + 130 + 7, is therefore port 1, channel 1, controller
    // 7, sent as 0xB1 7.
    const ParamID n = 3;
    // Controller 129 is pitch bend, split into two 7-bit halves with the low one first: 0.5
    // becomes 8192, sent as 0 and 64, and 1.0 becomes 16383, sent as 127 and 127. Controller 128
    // is channel pressure, with a single data byte. The last case shows the limits: 2.0 is clamped
    // to 127, while -1.0 and NaN give 0.
    struct Case {
        ParamID id;
        std::vector<std::pair<int32, double>> points;
        std::vector<std::vector<uint8_t>> bytes;
        std::vector<int32> offsets;
        int32 port;
    } cases[] = {
        {n + 2080 + 130 + 7, {{0, 0.0}, {64, 1.0}}, {{0xB1, 7, 0}, {0xB1, 7, 127}}, {0, 64}, 1},
        {n + 129,
         {{0, 0.5}, {1, 1.0}, {2, 0.0}},
         {{0xE0, 0, 64}, {0xE0, 127, 127}, {0xE0, 0, 0}},
         {0, 1, 2},
         0},
        {n + 15 * 130 + 128, {{3, 0.5}}, {{0xDF, 64, 0}}, {3}, 0},
        {n + 1,
         {{0, 2.0}, {0, -1.0}, {0, std::nan("")}},
         {{0xB0, 1, 127}, {0xB0, 1, 0}, {0xB0, 1, 0}},
         {0, 0, 0},
         0},
    };
    for (const Case& c : cases) {
        h.fake->midi.clear();
        ParameterChanges changes;
        for (auto [offset, value] : c.points) changes.add(c.id, offset, value);
        auto in = signal(2, 128), out = signal(2, 128);
        ASSERT_EQ(h.run(in, out, 128, &changes), kResultOk);
        // Stops the test on a wrong number of events, because the loop below indexes both lists by
        // the expected size.
        ASSERT_EQ(h.fake->midi.size(), c.bytes.size()) << c.id;
        for (size_t i = 0; i < c.bytes.size(); ++i) {
            EXPECT_EQ(bytesOf(h.fake->midi[i]), c.bytes[i]) << c.id << " point " << i;
            EXPECT_EQ(h.fake->midi[i].sampleOffset, c.offsets[i]);
            EXPECT_EQ(h.fake->midi[i].port, c.port);
        }
    }
    EXPECT_TRUE(h.fake->setCalls.empty());  // controllers never reach the plug-in's parameters
}

TEST(Vst3Processing, EventsBecomeMidiAndSysEx) {
    FakeConfig config;
    config.midiInputs = 1;
    Host h(config);
    ASSERT_EQ(h.start(), kResultOk);
    EventList events;
    // Fills the member that matches the type, as note-on and note-off keep their channel, pitch
    // and velocity in separate structures.
    auto note = [](uint16 type, int16 channel, int16 pitch, float velocity, int32 offset) {
        Event e{};
        e.type = type;
        e.sampleOffset = offset;
        if (type == Event::kNoteOnEvent) {
            e.noteOn.channel = channel;
            e.noteOn.pitch = pitch;
            e.noteOn.velocity = velocity;
        } else {
            e.noteOff.channel = channel;
            e.noteOff.pitch = pitch;
            e.noteOff.velocity = velocity;
        }
        return e;
    };
    // The edge cases are channel 17, of which the low four bits leave 1 and so status 0x91, and
    // velocity 7.0, which is clamped to 127. Ordinary velocities are scaled by 127 and cut off:
    // 0.5 gives 63.5 and is sent as 63, 0.25 gives 31.75 and is sent as 31.
    Event list[] = {note(Event::kNoteOnEvent, 0, 60, 0.5f, 1), note(Event::kNoteOnEvent, 17, 61, 1.0f, 2),
                    note(Event::kNoteOffEvent, 3, 62, 0.25f, 3), note(Event::kNoteOnEvent, 0, 63, 7.0f, 4)};
    for (Event& e : list) events.addEvent(&e);
    const uint8 sysex[] = {0xF0, 0x7E, 0x01, 0xF7};
    Event data{};
    data.type = Event::kDataEvent;
    data.data.size = sizeof sysex;
    data.data.bytes = sysex;
    events.addEvent(&data);
    Event poly{};
    poly.type = Event::kPolyPressureEvent;
    events.addEvent(&poly);
    auto in = signal(2, 16), out = signal(2, 16);
    ASSERT_EQ(h.run(in, out, 16, nullptr, &events), kResultOk);
    // Six events go in. Four are notes, the data event arrives separately as SysEx with its bytes
    // unchanged, and the poly pressure event is dropped.
    ASSERT_EQ(h.fake->midi.size(), 4u);
    EXPECT_EQ(bytesOf(h.fake->midi[0]), (std::vector<uint8_t>{0x90, 60, 63}));
    EXPECT_EQ(bytesOf(h.fake->midi[1]), (std::vector<uint8_t>{0x91, 61, 127}));
    EXPECT_EQ(bytesOf(h.fake->midi[2]), (std::vector<uint8_t>{0x83, 62, 31}));
    EXPECT_EQ(bytesOf(h.fake->midi[3]), (std::vector<uint8_t>{0x90, 63, 127}));
    EXPECT_EQ(h.fake->midi[2].sampleOffset, 3);
    ASSERT_EQ(h.fake->sysex.size(), 1u);
    EXPECT_EQ(h.fake->sysex[0], (std::vector<uint8_t>(sysex, sysex + 4)));
}

TEST(Vst3Processing, SideChainConnectionFollowsTheSecondInputBus) {
    FakeConfig config;
    config.sideChains = 1;
    Host h(config);
    EXPECT_EQ(busNames(h.comp, kAudio, kInput), (std::vector<std::string>{"In 1/2", "S/C 1 (Mono)"}));
    BusInfo info{};
    ASSERT_EQ(h.comp->getBusInfo(kAudio, kInput, 1, &info), kResultOk);
    EXPECT_EQ(info.busType, kAux);
    EXPECT_EQ(info.channelCount, 1);
    ASSERT_EQ(h.start(), kResultOk);

    std::vector<float> l(16, 0.1f), r(16, 0.2f), sc(16, 0.3f), o0(16), o1(16);
    float* mainCh[] = {l.data(), r.data()};
    float* scCh[] = {sc.data()};
    float* outCh[] = {o0.data(), o1.data()};
    // The main bus has two channels and the side chain one. The same buffers serve all blocks
    // below, so only the activation and the number of buses passed vary.
    AudioBusBuffers ins[2] = {{2, 0, {mainCh}}, {1, 0, {scCh}}};
    AudioBusBuffers outs[1] = {{2, 0, {outCh}}};
    ProcessData data{};
    data.numSamples = 16;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = ins;
    data.outputs = outs;
    ASSERT_EQ(h.proc->process(&data), kResultOk);
    // The three blocks cover the two conditions for a connected side chain. The first passes the
    // bus while it is inactive, the second passes it after activation, and the third leaves it
    // active but hands over only one input bus.
    ASSERT_EQ(h.comp->activateBus(kAudio, kInput, 1, true), kResultOk);
    ASSERT_EQ(h.proc->process(&data), kResultOk);
    data.numInputs = 1;
    ASSERT_EQ(h.proc->process(&data), kResultOk);
    EXPECT_EQ(h.fake->sideChainConnected, (std::vector<bool>{false, true, false}));

    // Rearranging keeps the side chain's activation.
    h.fake->config.acceptAnyConfig = true;
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    ASSERT_EQ(h.proc->setBusArrangements(&stereo, 1, &stereo, 1), kResultOk);
    data.numInputs = 2;
    ASSERT_EQ(h.proc->process(&data), kResultOk);
    EXPECT_TRUE(h.fake->sideChainConnected.back());
}

TEST(Vst3Buses, OutputBusNamesFollowTheChannelCount) {
    // The name follows from the number of bits in the mask, and the numbering runs on from bus to
    // bus. One channel gives "Out 1", two give "Out 1/2", and more give a range: 0x3F has six
    // bits, so the second bus is "Out 7-12". An empty mask gives no bus, even when one is asked
    // for.
    struct Case {
        vexo::SpeakerMask out;
        int32_t buses;
        std::vector<std::string> names;
    } cases[] = {{3, 3, {"Out 1/2", "Out 3/4", "Out 5/6"}},
                 {0x3F, 2, {"Out 1-6", "Out 7-12"}},
                 {4, 2, {"Out 1", "Out 2"}},
                 {0, 1, {}}};
    for (const Case& c : cases) {
        FakeConfig config;
        config.in = c.out == 0 ? 0 : c.out;
        config.out = c.out;
        config.outputBuses = c.buses;
        Host h(config);
        EXPECT_EQ(busNames(h.comp, kAudio, kOutput), c.names);
    }
    FakeConfig wide;
    wide.in = 0x3F;
    wide.out = 0x3F;
    wide.sideChains = 2;
    // The label in brackets follows the arrangement of the side chain: 3 reads as stereo, while
    // the default used in the test above reads as mono. Side chains are counted from 1, apart from
    // the main input.
    wide.sideChainArrangement = 3;
    Host h(wide);
    EXPECT_EQ(busNames(h.comp, kAudio, kInput),
              (std::vector<std::string>{"In 1-6", "S/C 1 (Stereo)", "S/C 2 (Stereo)"}));
    SpeakerArrangement arr = 0;
    ASSERT_EQ(h.proc->getBusArrangement(kInput, 0, &arr), kResultOk);
    EXPECT_EQ(arr, 0x3Fu);
}

TEST(Vst3Parameters, ControllerParametersMappingAndBypass) {
    // Bypass comes last, behind all controller parameters, so its id is 3 + ports * 2080. Titles
    // count channels from 1 but controllers from 0: offset 2079 is 15 * 130 + 129 and reads
    // "16-129". With two ports the port number is put in front, so 2080 + 131 reads "2-2-1".
    struct Case {
        int32_t midi;
        ParamID bypass;
        std::vector<std::pair<int32, std::string>> titles;
        std::vector<std::string> eventBuses;
    } cases[] = {
        {0, 3, {{0, "Alpha"}, {3, "Bypass"}}, {}},
        {1, 3 + 2080, {{3, "Dummy 1-0"}, {3 + 2079, "Dummy 16-129"}, {3 + 2080, "Bypass"}}, {"MIDI In"}},
        {2, 3 + 4160, {{3, "Dummy 1-1-0"}, {3 + 2080 + 131, "Dummy 2-2-1"}}, {"MIDI In 1", "MIDI In 2"}},
    };
    for (const Case& c : cases) {
        FakeConfig config;
        config.midiInputs = c.midi;
        Host h(config);
        EXPECT_EQ(h.fx->getBypassParamId(), c.bypass);
        EXPECT_EQ(h.ctrl->getParameterCount(), static_cast<int32>(c.bypass) + 1);
        for (auto& [index, name] : c.titles) EXPECT_EQ(title(h.ctrl, index), name) << index;
        EXPECT_EQ(busNames(h.comp, kEvent, kInput), c.eventBuses);
        ParameterInfo info{};
        ASSERT_EQ(h.ctrl->getParameterInfo(static_cast<int32>(c.bypass), &info), kResultOk);
        EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass);
        ParamID id = 0;
        EXPECT_EQ(h.fx->getMidiControllerAssignment(0, 1, 7, &id), c.midi > 0 ? kResultOk : kResultFalse);
        if (c.midi > 0) {
            // Channel 1 and controller 7 give 130 + 7 = 137, added to the three parameters of the
            // plug-in.
            EXPECT_EQ(id, 3u + 137u);
        }
    }
    FakeConfig config;
    config.midiInputs = 1;
    Host h(config);
    ParamID id = 0;
    // Each entry goes just outside one limit: one port means bus 0 only, channels end at 15 and
    // controllers at 129. Negative values need a check of their own, or they would land on ids of
    // other parameters.
    for (auto [bus, channel, ctl] :
         {std::tuple{1, 0, 0}, {-1, 0, 0}, {0, 16, 0}, {0, -1, 0}, {0, 0, 130}, {0, 0, -1}})
        EXPECT_EQ(
            h.fx->getMidiControllerAssignment(bus, static_cast<int16>(channel), static_cast<int16>(ctl), &id),
            kResultFalse);
}

TEST(Vst3Parameters, TextsAndValues) {
    Host h;
    ParamID bypass = h.fx->getBypassParamId();
    String128 text{};
    // Reads the shared `text` buffer, so it shows the result of the latest conversion and has to
    // be called before the next one.
    auto str = [&] {
        char s[128];
        narrowInto(s, sizeof s, text);
        return std::string(s);
    };
    ASSERT_EQ(h.ctrl->getParamStringByValue(bypass, 1.0, text), kResultOk);
    EXPECT_EQ(str(), "On");
    ASSERT_EQ(h.ctrl->getParamStringByValue(bypass, 0.0, text), kResultOk);
    EXPECT_EQ(str(), "Off");
    ASSERT_EQ(h.ctrl->getParamStringByValue(1, 0.5, text), kResultOk);
    EXPECT_EQ(str(), "Beta=0.50");
    EXPECT_EQ(h.ctrl->getParamStringByValue(99999, 0.5, text), kResultFalse);

    struct Case {
        ParamID id;
        const char* text;
        tresult result;
        double value;
    } cases[] = {
        {bypass, "on", kResultOk, 1.0},  {bypass, "On", kResultOk, 1.0},  {bypass, "1", kResultOk, 1.0},
        {bypass, "Off", kResultOk, 0.0}, {bypass, "0", kResultOk, 0.0},   {bypass, "yes", kResultFalse, -7.0},
        {0, "0.25", kResultOk, 0.25},    {0, "junk", kResultFalse, -7.0}, {99999, "1", kResultFalse, -7.0}};
    for (const Case& c : cases) {
        String128 wide{};
        widenInto(wide, c.text);
        // A value no parameter can have. The failing cases expect it back unchanged, which shows
        // that a refused conversion does not write to the output.
        ParamValue v = -7.0;
        EXPECT_EQ(h.ctrl->getParamValueByString(c.id, wide, &v), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(h.ctrl->setParamNormalized(99999, 0.5), kResultFalse);
    // An unknown id cannot be told from a parameter at zero by this call, whereas setting it does
    // report the failure.
    EXPECT_EQ(h.ctrl->getParamNormalized(99999), 0.0);
    EXPECT_EQ(h.ctrl->setParamNormalized(1, 0.3), kResultOk);
    EXPECT_FLOAT_EQ(static_cast<float>(h.ctrl->getParamNormalized(1)), 0.3f);
}

// ---- state stream ----------------------------------------------------------------------

std::vector<uint8_t> framed(const std::vector<uint8_t>& chunk, int32_t stated,
                            const std::vector<uint8_t>& tail = {}) {
    // Builds the layout the adapter reads and writes: the tag, the length as four bytes with the
    // lowest first, the chunk, and optional data behind it. The length is passed separately so
    // that a test can state one that differs from the chunk. A stated 3 is stored as 3, 0, 0, 0.
    std::vector<uint8_t> b = {'S', 'i', 'z', 'e'};
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(stated) >> (8 * i)));
    b.insert(b.end(), chunk.begin(), chunk.end());
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// The trailing record for bypass: a tag, then 4 for the number of bytes that follow, then the
// value 1, with the numbers stored lowest byte first as in framed().
const std::vector<uint8_t> kBypassOn = {'B', 'y', 'p', 's', 4, 0, 0, 0, 1, 0, 0, 0};

// Host streams may answer success for a short read; the count is what tells.
TEST(Vst3State, ShortReadsAreRefused) {
    Host h;
    // Switched on beforehand so that a load that fails halfway would be noticed if it reset the
    // bypass. A refused state must change neither the plug-in nor the adapter.
    h.ctrl->setParamNormalized(h.fx->getBypassParamId(), 1.0);
    MemoryStream stream(framed({'a', 'b', 'c'}, 3));
    stream.setShortReads(2);
    EXPECT_EQ(h.comp->setState(&stream), kResultFalse);
    EXPECT_TRUE(h.fake->loaded.empty());
    EXPECT_TRUE(h.fx->isBypassed());
}

TEST(Vst3State, RoundTripCarriesChunkAndBypassAtTheStreamCursor) {
    FakeConfig config;
    config.state = {9, 8, 7, 6, 5, 4};
    Host a(config);
    a.ctrl->setParamNormalized(a.fx->getBypassParamId(), 1.0);
    MemoryStream stream(std::vector<uint8_t>{0xEE, 0xEE, 0xEE});
    stream.seek(0, kIBSeekEnd, nullptr);  // hosts write after their own header
    ASSERT_EQ(a.comp->getState(&stream), kResultOk);
    // The three header bytes must survive, followed by 4 + 4 + 6 bytes for the framed chunk and 12
    // for the bypass record, 29 bytes in total.
    std::vector<uint8_t> expected = {0xEE, 0xEE, 0xEE};
    auto body = framed(config.state, 6, kBypassOn);
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(stream.data(), expected);

    Host b;
    // The state begins behind the host's header, so loading must start at the cursor. An adapter
    // that rewound the stream first would meet 0xEE where the tag belongs.
    stream.seek(3, kIBSeekSet, nullptr);
    ASSERT_EQ(b.comp->setState(&stream), kResultOk);
    EXPECT_EQ(b.fake->loaded, (std::vector<std::vector<uint8_t>>{config.state}));
    EXPECT_TRUE(b.fx->isBypassed());
    EXPECT_EQ(b.ctrl->getParamNormalized(b.fx->getBypassParamId()), 1.0);
    EXPECT_TRUE(b.fx->guiDirtyFlag().load());
}

// Refuses each write but is otherwise an ordinary stream, so getState() can fail for no other
// reason than the result of its writes.
class FailingStream : public MemoryStream {
public:
    Steinberg::tresult write(void*, Steinberg::int32, Steinberg::int32*) override { return kResultFalse; }
};

TEST(Vst3State, FailedWritesAreReported) {
    Host h;
    FailingStream stream;
    EXPECT_EQ(h.comp->getState(&stream), kResultFalse);
}

// The values a host's state load restores are its own: reported back they would pass for edits
// (the project marked modified, undo steps, automation written). A preset the editor loads
// through its loadState native, which calls the plug-in directly, is reported.
TEST(Vst3State, HostLoadsAreNotReportedBackButEditorLoadsAre) {
    // Uses the real plug-in, because what is tested are the parameter changes that it makes by
    // itself while loading a state. `fake` is null in these hosts.
    Host saved(FakeConfig{}, "TestHost", vexo::createPluginInstance);
    saved.ctrl->setParamNormalized(0, 0.25);
    saved.ctrl->setParamNormalized(2, 0.75);
    MemoryStream stream;
    ASSERT_EQ(saved.comp->getState(&stream), kResultOk);
    void* chunk = nullptr;
    const int32_t size = saved.fx->getPlugin()->saveState(&chunk);
    ASSERT_GT(size, 0);
    // Copied before the buffer goes back to the plug-in that allocated it, as the preset is needed
    // after the free.
    const std::vector<uint8_t> preset(static_cast<uint8_t*>(chunk), static_cast<uint8_t*>(chunk) + size);
    saved.fx->getPlugin()->freeBuffer(chunk);

    Host project(FakeConfig{}, "TestHost", vexo::createPluginInstance);
    ASSERT_EQ(project.start(), kResultOk);
    project.handler.take();
    project.fx->guiDirtyFlag() = false;
    // Saving left the cursor at the end, and setState() reads from wherever the cursor stands.
    stream.rewind();
    ASSERT_EQ(project.comp->setState(&stream), kResultOk);
    EXPECT_FLOAT_EQ(static_cast<float>(project.ctrl->getParamNormalized(0)), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(project.ctrl->getParamNormalized(2)), 0.75f);
    EXPECT_EQ(project.handler.take(), std::vector<HandlerCall>{});
    EXPECT_TRUE(project.fx->guiDirtyFlag().load());  // the editor still follows

    Host editor(FakeConfig{}, "TestHost", vexo::createPluginInstance);
    editor.handler.take();
    // Goes straight to the plug-in, past the adapter's setState(), so nothing marks the resulting
    // changes as the host's. Both changed parameters are then reported as edits.
    ASSERT_TRUE(editor.fx->getPlugin()->loadState(preset.data(), size));
    EXPECT_EQ(editor.handler.take(), (std::vector<HandlerCall>{{"perform", 0, 0.25}, {"perform", 2, 0.75}}));
}

// ---- bus arrangements over the limiter --------------------------------------------------

std::vector<std::vector<uint8_t>> busRecords(IComponent* comp) {
    std::vector<std::vector<uint8_t>> records;
    for (BusDirection dir : {kInput, kOutput})
        for (int32 i = 0; i < comp->getBusCount(kAudio, dir); ++i) {
            BusInfo info;
            // Fills the padding and whatever getBusInfo() leaves unwritten with a fixed pattern.
            // Without it two snapshots of the same buses could differ in bytes that mean nothing.
            std::memset(&info, 0x5A, sizeof info);
            comp->getBusInfo(kAudio, dir, i, &info);
            auto* p = reinterpret_cast<uint8_t*>(&info);
            records.emplace_back(p, p + sizeof info);
        }
    return records;
}

TEST(Vst3Buses, ArrangementsOverTheLimiter) {
    const SpeakerArrangement mono = SpeakerArr::kMono, stereo = SpeakerArr::kStereo, five1 = 0x3F;
    // An accepted arrangement changes the buses, and a refused one must leave the stereo default.
    // In "mono into stereo" the host sees a mono input bus while the plug-in still runs with two
    // inputs, so bus width and plug-in width are listed separately.
    struct Case {
        const char* name;
        std::vector<SpeakerArrangement> ins, outs;
        tresult result;
        std::vector<std::string> inNames, outNames;
        int32_t pluginIn, pluginOut;
    } cases[] = {
        {"mono", {mono}, {mono}, kResultOk, {"In 1"}, {"Out 1"}, 1, 1},
        {"stereo", {stereo}, {stereo}, kResultOk, {"In 1/2"}, {"Out 1/2"}, 2, 2},
        {"mono into stereo", {mono}, {stereo}, kResultOk, {"In 1"}, {"Out 1/2"}, 2, 2},
        {"5.1", {five1}, {five1}, kResultFalse, {"In 1/2"}, {"Out 1/2"}, 2, 2},
        {"two inputs", {stereo, stereo}, {stereo}, kResultFalse, {"In 1/2"}, {"Out 1/2"}, 2, 2},
        {"different outputs", {stereo}, {stereo, mono}, kResultFalse, {"In 1/2"}, {"Out 1/2"}, 2, 2},
        {"stereo into mono", {stereo}, {mono}, kResultFalse, {"In 1/2"}, {"Out 1/2"}, 2, 2},
    };
    for (const Case& c : cases) {
        HostApplication app;
        // Each case gets a new adapter, so an arrangement accepted in one case cannot become the
        // starting point of the next.
        auto* fx = new VST3WrapperEffect();
        ASSERT_EQ(fx->initialize(&app), kResultOk);
        auto before = busRecords(fx);
        // The call takes pointers to non-const arrangements, while the case is const, so it works
        // on copies.
        auto ins = c.ins, outs = c.outs;
        EXPECT_EQ(fx->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                         static_cast<int32>(outs.size())),
                  c.result)
            << c.name;
        EXPECT_EQ(busNames(fx, kAudio, kInput), c.inNames) << c.name;
        EXPECT_EQ(busNames(fx, kAudio, kOutput), c.outNames) << c.name;
        EXPECT_EQ(fx->getPlugin()->getInputCount(), c.pluginIn) << c.name;
        EXPECT_EQ(fx->getPlugin()->getOutputCount(), c.pluginOut) << c.name;
        if (c.result != kResultOk) {
            // Compares the full records, not just the names, so a refused arrangement that changed
            // a type, flag or channel count would be caught as well.
            EXPECT_EQ(busRecords(fx), before) << c.name;
        }
        if (c.result == kResultOk) {
            SpeakerArrangement arr = 0;
            ASSERT_EQ(fx->getBusArrangement(kInput, 0, &arr), kResultOk);
            EXPECT_EQ(arr, c.ins[0]);
            BusInfo info{};
            ASSERT_EQ(fx->getBusInfo(kAudio, kOutput, 0, &info), kResultOk);
            EXPECT_EQ(info.channelCount, vexo::vst3::arrangementChannels(c.outs[0]));
        }
        // A negative count is a malformed call and not an unsupported arrangement, hence
        // kInvalidArgument where the refused cases above give kResultFalse.
        EXPECT_EQ(fx->setBusArrangements(ins.data(), -1, outs.data(), 1), kInvalidArgument);
        fx->terminate();
        fx->release();
    }
}

}  // namespace
