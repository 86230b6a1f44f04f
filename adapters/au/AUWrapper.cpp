// The Audio Unit adapter object: the component entry, construction and destruction, lifecycle,
// latency and tail, and the plug-in's host callbacks turned into Audio Unit events.
#include "AUWrapper.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "audiotoolbox/AudioUnitUtilities.h"
#include "audiotoolbox/ComponentRequest.h"
#include "audiotoolbox/Processes.h"
#include "common/EchoGuard.h"
#include "corefoundation/CFHolder.h"
#include "corefoundation/CFString.h"

namespace vexo::au {

namespace {

constexpr int32_t kMaxGestureIndex = 32;  // the open-gesture mask has a bit per parameter
constexpr int32_t kHostNameBytes = 128;

uint32_t gestureBit(int32_t index) { return uint32_t{1} << index; }

}  // namespace

void AUWrapper::DestroyPlugin::operator()(PluginInterface* p) const {
    p->suspend();
    p->destroy();
}

ComponentResult AUWrapper::entry(ComponentParameters* params, AUWrapper* storage, PluginMaker makePlugin,
                                 const AUViewLayer* views) {
    OSStatus result = noErr;
    try {
        if (params == nullptr) return kAudio_ParamError;
        if (params->what == kComponentOpenSelect) {
            auto instance = vexo::components::argument<ComponentInstance>(params, 0, 1);
            if (instance == nullptr) return kAudio_ParamError;
            // Owned until stored: a failure on the way deletes it, and nothing is stored.
            std::unique_ptr<AUWrapper> made(new AUWrapper(instance, makePlugin, views));
            made->PostConstructor();
            SetComponentInstanceStorage(instance, reinterpret_cast<Handle>(made.release()));
        } else {
            result = AUMIDIEffectBase::ComponentEntryDispatch(params, storage);
        }
    }
    COMPONENT_CATCH
    return result;
}

AUWrapper::AUWrapper(AudioComponentInstance instance, PluginMaker makePlugin, const AUViewLayer* views)
    : AUMIDIEffectBase(instance, false), views_(views) {
    if (views_ != nullptr) views_->adapterCreated();
    plugin_.reset(makePlugin());
    if (!plugin_) throw std::bad_alloc();
    readHostName();
    buildConfigurations();
    setUpElements();
    Globals()->UseIndexedParameters(plugin_->getParameterCount());
    adapters::connectHostEvents(*plugin_, *this);
}

AUWrapper::~AUWrapper() {
    // Open views close their editors and let go of this adapter before its plug-in is gone.
    if (views_ != nullptr) views_->adapterDestroyed(*this);
    plugin_.reset();
}

// The host's process name goes to the plug-in, and names the hosts the adapter adapts to.
void AUWrapper::readHostName() {
    ProcessSerialNumber process{};
    if (GetCurrentProcess(&process) != noErr) return;
    CFStringRef raw = nullptr;
    if (CopyProcessName(&process, &raw) != noErr || raw == nullptr) return;
    vexo::cf::Holder<CFStringRef> name(raw);
    char text[kHostNameBytes];
    if (CFStringGetCString(name.get(), text, sizeof text, kCFStringEncodingASCII))
        plugin_->extension("hoststr", text, static_cast<int32_t>(std::strlen(text) + 1), EXT_READ);
    auto contains = [&](CFStringRef what) {
        return CFStringFind(name.get(), what, kCFCompareCaseInsensitive).location != kCFNotFound;
    };
    if (contains(CFSTR("Digital Performer")))
        hostKind_ = HostKind::DigitalPerformer;
    else if (contains(CFSTR("Finale")))
        hostKind_ = HostKind::Finale;
}

// Lifecycle ----------------------------------------------------------------------------------

void AUWrapper::Cleanup() {
    AUMIDIEffectBase::Cleanup();
    plugin_->reset();
}

OSStatus AUWrapper::Reset(AudioUnitScope inScope, AudioUnitElement inElement) {
    plugin_->setSampleRate(static_cast<float>(outputSampleRate()));
    plugin_->setBlockSize(static_cast<int32_t>(GetMaxFramesPerSlice()));
    plugin_->resume();
    plugin_->reset();
    // A reset may come while rendering: the render thread clears the bypass delay itself.
    clearBypassDelay_.store(true, std::memory_order_release);
    checkLatency();
    return AUMIDIEffectBase::Reset(inScope, inElement);
}

Float64 AUWrapper::outputSampleRate() {
    AUElement* e = Outputs().GetElement(0);
    AUIOElement* io = e != nullptr ? e->AsIOElement() : nullptr;
    return io != nullptr ? io->GetStreamFormat().mSampleRate : 0.0;
}

void AUWrapper::checkLatency() {
    if (latency_.changed(*plugin_)) PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
}

Float64 AUWrapper::GetLatency() {
    const Float64 rate = outputSampleRate();
    return rate > 0.0 ? plugin_->getLatency() / rate : 0.0;
}

Float64 AUWrapper::GetTailTime() {
    const Float64 rate = outputSampleRate();
    return rate > 0.0 ? (static_cast<Float64>(plugin_->getLatency()) + plugin_->getTail()) / rate : 0.0;
}

bool AUWrapper::SupportsTail() { return int64_t{plugin_->getLatency()} + plugin_->getTail() > 0; }

bool AUWrapper::StreamFormatWritable(AudioUnitScope, AudioUnitElement) { return !IsInitialized(); }

OSStatus AUWrapper::GetPresets(CFArrayRef*) const { return kAudioUnitErr_InvalidProperty; }

// Host callbacks -----------------------------------------------------------------------------

void AUWrapper::sendParameterEvent(AudioUnitEventType type, int32_t index) {
    AudioUnitEvent event{};
    event.mEventType = type;
    event.mArgument.mParameter = {GetComponentInstance(), static_cast<AudioUnitParameterID>(index),
                                  kAudioUnitScope_Global, 0};
    AUEventListenerNotify(nullptr, nullptr, &event);
}

void AUWrapper::editBegan(int32_t index) {
    if (index < 0 || index >= kMaxGestureIndex) return;
    if ((openGestures_.fetch_or(gestureBit(index), std::memory_order_acq_rel) & gestureBit(index)) == 0)
        sendParameterEvent(kAudioUnitEvent_BeginParameterChangeGesture, index);
}

void AUWrapper::editEnded(int32_t index) {
    if (index < 0 || index >= kMaxGestureIndex) return;
    if ((openGestures_.fetch_and(~gestureBit(index), std::memory_order_acq_rel) & gestureBit(index)) != 0)
        sendParameterEvent(kAudioUnitEvent_EndParameterChangeGesture, index);
}

// Only a change inside an open gesture is the editor's: the host's own changes and state loads
// are not announced back to it, and neither are the ones it makes while a gesture is open.
void AUWrapper::parameterChanged(int32_t index, float) {
    if (index < 0) return;
    if (index < kMaxGestureIndex &&
        (openGestures_.load(std::memory_order_acquire) & gestureBit(index)) != 0 && !hostSetDepth_.active())
        sendParameterEvent(kAudioUnitEvent_ParameterValueChange, index);
    editorRefresh_.store(true, std::memory_order_release);
}

void AUWrapper::stateLoaded() { editorRefresh_.store(true, std::memory_order_release); }

}  // namespace vexo::au
