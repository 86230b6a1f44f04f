// The component entry driven with hand-made Component Manager requests: the open stores the
// adapter, other requests get the SDK dispatcher's answer, every exception becomes a result, and
// the host's process name picks the host kind. Construction and destruction of the adapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "AUTestUnit.h"
#include "AUFakes.h"
#include "audiotoolbox/ComponentRequest.h"
#include "audiotoolbox/ToolboxControl.h"

namespace vexo::testing {
namespace {

using Made = Fakes<FakePlugin>;

using au::AUWrapper;
using components::Request;

// An instance of the adapter's component whose open is sent by hand, forgotten at the end.
struct RawInstance {
    // The instance exists from here on but holds no adapter yet, because no open request has been
    // sent. This lets each test choose the maker and see the raw result of the open.
    RawInstance() : instance(toolbox::newComponentInstance(adapterComponent())) {}
    // Cleanup follows what the open achieved. If an adapter was stored, a close request goes
    // through the entry with that adapter, and it must answer noErr. After a failed open the
    // storage is null, so no close is sent and only the instance is disposed of.
    ~RawInstance() {
        if (AUWrapper* w = stored()) {
            Request close(kComponentCloseSelect, instance);
            EXPECT_EQ(AUWrapper::entry(close.parameters(), w, Made::make), noErr);
        }
        // Disposal comes last because both the storage lookup and the close request above need the
        // instance.
        toolbox::disposeComponentInstance(instance);
    }
    // Sends the open as the Component Manager would. The instance appears twice, once as the
    // target of the request and once as its argument, and the adapter argument is null because
    // none exists before the open.
    ComponentResult open(au::PluginMaker make) {
        Request request(kComponentOpenSelect, instance, instance);
        return AUWrapper::entry(request.parameters(), nullptr, make);
    }
    // Null until an open has succeeded. The tests use that to tell a stored adapter from a failed
    // open.
    AUWrapper* stored() const { return reinterpret_cast<AUWrapper*>(GetComponentInstanceStorage(instance)); }
    ComponentInstance instance;
};

class AUEntry : public ::testing::Test {
protected:
    // The fake's configuration and last-made pointer are static, so without this a test would see
    // what the previous one left behind.
    void SetUp() override { Made::reset(); }
};

TEST_F(AUEntry, OpenStoresTheAdapterAndOtherRequestsGetTheDispatchersAnswer) {
    RawInstance raw;
    ASSERT_NE(raw.instance, nullptr);
    ASSERT_EQ(raw.open(Made::make), noErr);
    AUWrapper* w = raw.stored();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->plugin(), Made::last);
    EXPECT_EQ(w->GetComponentInstance(), raw.instance);

    // From here each request is built by hand and passed to the entry together with the stored
    // adapter, the way a host's call arrives after the open.
    Request version(kComponentVersionSelect, raw.instance);
    EXPECT_EQ(AUWrapper::entry(version.parameters(), w, Made::make), 0x00020000);
    // A selector that nothing handles must come back as the dispatcher's own error and not as
    // noErr.
    Request unknown(static_cast<SInt16>(0x7777), raw.instance);
    EXPECT_EQ(AUWrapper::entry(unknown.parameters(), w, Made::make), badComponentSelector);
    // The SDK throws kAudioUnitErr_InvalidElement for an element that does not exist.
    AudioStreamBasicDescription format{};
    UInt32 size = sizeof format;
    // The arguments after the instance follow the order of AudioUnitGetProperty: property, scope,
    // element, data, size. Element 7 does not exist, since the unit has a single input element, so
    // the lookup throws inside the entry and the exception must arrive here as a plain result.
    Request missing(
        kAudioUnitGetPropertySelect, raw.instance, AudioUnitPropertyID{kAudioUnitProperty_StreamFormat},
        AudioUnitScope{kAudioUnitScope_Input}, AudioUnitElement{7}, static_cast<void*>(&format), &size);
    EXPECT_EQ(AUWrapper::entry(missing.parameters(), w, Made::make), kAudioUnitErr_InvalidElement);
    // Null parameters are answered with an error code before anything is read from them.
    EXPECT_EQ(AUWrapper::entry(nullptr, w, Made::make), kAudio_ParamError);
}

// A plug-in maker that throws a value of type E. Each instantiation keeps only the throw that
// matches its type, so one template gives a plain function pointer per exception type for the
// table below.
template <class E>
PluginInterface* throwing() {
    if constexpr (std::is_same_v<E, OSStatus>) throw OSStatus{-10875};
    if constexpr (std::is_same_v<E, OSErr>) throw OSErr{-3};
    if constexpr (std::is_same_v<E, std::bad_alloc>) throw std::bad_alloc();
    if constexpr (std::is_same_v<E, std::runtime_error>) throw std::runtime_error("no");
    if constexpr (std::is_same_v<E, int64_t>) throw int64_t{5};
    // Never reached for the five types used below. It gives the function a return for a type that
    // matches none of the branches.
    return nullptr;
}

TEST_F(AUEntry, ExceptionsDuringTheOpenBecomeResultsAndStoreNothing) {
    // OSStatus and OSErr keep their own value, so OSErr -3 stays -3 when widened to
    // ComponentResult. Running out of memory and a maker that returns null share -108, and the two
    // remaining types, one a standard exception and one not, both end as -1.
    const struct {
        au::PluginMaker make;
        ComponentResult result;
    } cases[] = {
        {throwing<OSStatus>, -10875},
        {throwing<OSErr>, -3},  // an OSErr, sign-extended
        {throwing<std::bad_alloc>, -108},
        {throwing<std::runtime_error>, -1},
        {throwing<int64_t>, -1},
        {[]() -> PluginInterface* { return nullptr; }, -108},  // a factory that makes nothing
    };
    for (const auto& c : cases) {
        // A fresh instance for each case, so storage left by one case cannot hide a fault in the
        // next. As nothing is stored, its destructor sends no close.
        RawInstance raw;
        EXPECT_EQ(raw.open(c.make), c.result);
        EXPECT_EQ(raw.stored(), nullptr);
    }
}

TEST_F(AUEntry, ConstructionRegistersTheCallbacksAndSetsUpTheElements) {
    AdapterUnit unit(Made::make);
    ASSERT_EQ(unit.openResult(), noErr);
    // The fake records registrations in the order they arrive, so this checks the sequence as well
    // as the set of callbacks.
    EXPECT_EQ(Made::last->callbackOrder, (std::vector<int32_t>{5, 6, 1, 2, 8}));
    for (int32_t index : {5, 6, 1, 2, 8}) {
        EXPECT_NE(Made::last->getCallback(index), nullptr);
        EXPECT_EQ(Made::last->getCallbackData(index),
                  Made::last->getCallbackData(5));  // one context: the adapter
    }
    // Both counts start at 0, so a get that writes nothing cannot pass for one element.
    UInt32 inputs = 0, outputs = 0;
    unit.get(kAudioUnitProperty_ElementCount, &inputs, kAudioUnitScope_Input);
    unit.get(kAudioUnitProperty_ElementCount, &outputs, kAudioUnitScope_Output);
    EXPECT_EQ(inputs, 1u);
    EXPECT_EQ(outputs, 1u);
    UInt32 size = 0;
    Boolean writable = false;
    // Only the size of the list is asked for. The fake has three parameters, so the answer is
    // three IDs of 4 bytes, 12 in all.
    ASSERT_EQ(AudioUnitGetPropertyInfo(unit.get(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global,
                                       0, &size, &writable),
              noErr);
    EXPECT_EQ(size, 3 * sizeof(AudioUnitParameterID));
    // Starts at a value the parameter cannot have, so the check below proves that the call wrote
    // it.
    AudioUnitParameterValue v = -1;
    ASSERT_EQ(AudioUnitGetParameter(unit.get(), 2, kAudioUnitScope_Global, 0, &v), noErr);
    EXPECT_EQ(v, 0.25f);  // the plug-in's value, not the SDK element's
}

TEST_F(AUEntry, DestructionSuspendsAndDestroysThePlugin) {
    // The count is static and grows over all tests of the executable, so only the difference from
    // here means anything.
    const int destroyed = FakePlugin::destroyedCount();
    {
        AdapterUnit unit(Made::make);
        Source source;
        source.channels = {std::vector<float>(64), std::vector<float>(64)};
        ASSERT_EQ(unit.start(source), noErr);
        EXPECT_TRUE(Made::last->resumed);
    }
    // The unit went away at the end of the block and must have destroyed exactly one plug-in.
    // Made::last dangles from that point, so it is not read here.
    EXPECT_EQ(FakePlugin::destroyedCount(), destroyed + 1);
}

struct HostName {
    const char* name;  // null: GetCurrentProcess fails
    au::HostKind kind;
    const char* sent;  // the "hoststr" text, or null for none
};

class AUHostKind : public ::testing::TestWithParam<HostName> {
protected:
    void SetUp() override { Made::reset(); }
    // The process name and the failure switch belong to the whole process, so they are put back
    // for the tests that run afterwards.
    void TearDown() override {
        toolbox::setProcessName(nullptr);
        toolbox::setCurrentProcessFails(false);
    }
};

TEST_P(AUHostKind, ProcessNamePicksTheHostKind) {
    const HostName& h = GetParam();
    // Both settings must be in place before the unit is made, because the host kind and the text
    // sent to the plug-in are checked straight after the open.
    toolbox::setCurrentProcessFails(h.name == nullptr);
    toolbox::setProcessName(h.name);
    AdapterUnit unit(Made::make);
    ASSERT_EQ(unit.openResult(), noErr);
    EXPECT_EQ(unit.wrapper()->hostKind(), h.kind);
    // The extension list tells whether the text was sent at all, which an empty hostName alone
    // could not show. The text itself is compared only where one is expected.
    const bool sent = std::find(Made::last->extensions.begin(), Made::last->extensions.end(), "hoststr") !=
                      Made::last->extensions.end();
    EXPECT_EQ(sent, h.sent != nullptr);
    if (h.sent != nullptr) {
        EXPECT_EQ(Made::last->hostName, h.sent);
    }
}

// The search ignores case and finds the name anywhere in the text, so a version number after it
// does no harm. The first row contains both known names and must give DigitalPerformer, which
// fixes the precedence over Finale. The plug-in receives the name with its case unchanged, and an
// unknown host is still announced to it.
INSTANTIATE_TEST_SUITE_P(
    Names, AUHostKind,
    ::testing::Values(
        HostName{"Finale Digital Performer", au::HostKind::DigitalPerformer, "Finale Digital Performer"},
        HostName{"dIGITAL performer 11", au::HostKind::DigitalPerformer, "dIGITAL performer 11"},
        HostName{"FINALE 27", au::HostKind::Finale, "FINALE 27"},
        HostName{"Logic Pro", au::HostKind::Other, "Logic Pro"},
        // Not ASCII: no "hoststr", but the name is still searched.
        HostName{"Digital Performer \xC3\xA9", au::HostKind::DigitalPerformer, nullptr},
        HostName{nullptr, au::HostKind::Other, nullptr}));

}  // namespace
}  // namespace vexo::testing
