// Bundle loading through the Linux module entry points, and a host-ordered plug-in instance.
#include "vst3host/Module.h"

#include <dlfcn.h>

#include <cstring>

#include "bundle/BundleLayout.h"
#include "vst3/Strings.h"

namespace vexo::vst3host {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::string libraryPathForBundle(const std::string& bundlePath) {
    return bundle::binaryPath(bundlePath, bundle::bundleStem(bundlePath, ".vst3"));
}

// Loads in steps and hands each gain to the Module at once, so a failure at a later step is undone
// by the destructor. The error text is optional.
std::unique_ptr<Module> Module::open(const std::string& bundlePath, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Module> {
        if (error != nullptr) *error = why;
        return nullptr;
    };
    std::string path = libraryPathForBundle(bundlePath);
    // RTLD_LOCAL keeps the bundle's symbols out of the lookup for libraries loaded later, so
    // plug-ins exporting the same names do not bind to each other.
    void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        // Read once into a variable because dlerror clears the message as it returns it.
        const char* why = dlerror();
        return fail(why != nullptr ? why : "cannot open " + path);
    }
    // The constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<Module> module(new Module());
    module->library = library;
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
    module->moduleExit = reinterpret_cast<bool (*)()>(dlsym(library, "ModuleExit"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(library, "GetPluginFactory"));
    if (entry == nullptr) return fail("ModuleEntry missing");
    if (module->moduleExit == nullptr) return fail("ModuleExit missing");
    if (getFactory == nullptr) return fail("GetPluginFactory missing");
    // The entry function receives the dlopen handle and has to succeed before the factory is
    // requested.
    if (!entry(library)) {
        // A module whose entry failed must not be exited, and the destructor calls whatever
        // pointer is left here.
        module->moduleExit = nullptr;
        return fail("ModuleEntry failed");
    }
    IPluginFactory* raw = getFactory();
    if (raw == nullptr) return fail("GetPluginFactory returned null");
    module->pluginFactory = queryInterfaceOf<IPluginFactory>(raw);
    // Gives back the reference from getFactory; the one gained by the query stays with the module
    // until its destructor.
    raw->release();
    if (module->pluginFactory == nullptr) return fail("the factory does not answer IPluginFactory");
    return module;
}

// The order matters: the factory's code lives in the library, so it is released before ModuleExit,
// and the library is unloaded last. Instances made from the factory must be gone by then for the
// same reason.
Module::~Module() {
    if (pluginFactory != nullptr) pluginFactory->release();
    if (moduleExit != nullptr) moduleExit();
    if (library != nullptr) dlclose(library);
}

void* Module::symbol(const char* name) const { return library != nullptr ? dlsym(library, name) : nullptr; }

bool Module::firstAudioClass(TUID cid) const {
    if (pluginFactory == nullptr) return false;
    for (int32 i = 0; i < pluginFactory->countClasses(); ++i) {
        PClassInfo info{};
        // A class that cannot be described is skipped, and the search goes on with the next.
        if (pluginFactory->getClassInfo(i, &info) != kResultOk) continue;
        // Bounded by the field size, so a category that fills the field without a terminator is
        // not read past its end.
        if (std::strncmp(info.category, kVstAudioEffectClass, sizeof info.category) == 0) {
            // cid is written only on a match; when the result is false it keeps its old contents.
            std::memcpy(cid, info.cid, sizeof(TUID));
            return true;
        }
    }
    return false;
}

// Creates the component, initializes it and then asks it for the other interfaces. Each pointer is
// stored in the instance as soon as it is obtained, so an early return lets the destructor release
// just what exists.
std::unique_ptr<PluginInstance> PluginInstance::create(IPluginFactory* factory, const TUID cid,
                                                       FUnknown* hostContext, std::string* error) {
    auto fail = [&](const char* why) -> std::unique_ptr<PluginInstance> {
        if (error != nullptr) *error = why;
        return nullptr;
    };
    if (factory == nullptr) return fail("no factory");
    std::unique_ptr<PluginInstance> p(new PluginInstance());
    void* obj = nullptr;
    if (factory->createInstance(cid, IComponent::iid, &obj) != kResultOk || obj == nullptr)
        return fail("createInstance failed");
    p->comp = static_cast<IComponent*>(obj);
    if (p->comp->initialize(hostContext) != kResultOk) return fail("initialize failed");
    // Set only after success, since the destructor uses it to decide whether terminate is due.
    p->initialized = true;
    p->proc = queryInterfaceOf<IAudioProcessor>(p->comp);
    if (p->proc == nullptr) return fail("no IAudioProcessor");
    // May be null without failing creation; the parameter lookups then return kNoParamId or an
    // empty string.
    p->ctrl = queryInterfaceOf<IEditController>(p->comp);  // single-component: the same object
    return p;
}

// Undoes creation in reverse: deactivate, drop the extra interfaces, terminate, and release the
// component last. It copes with a half-built instance, where later pointers are still null.
PluginInstance::~PluginInstance() {
    if (active) comp->setActive(false);
    if (ctrl != nullptr) ctrl->release();
    if (proc != nullptr) proc->release();
    if (comp != nullptr) {
        if (initialized) comp->terminate();
        comp->release();
    }
}

void PluginInstance::activateDefaultBuses() {
    // Covers audio inputs, audio outputs, event inputs and event outputs in that order.
    for (MediaType type : {kAudio, kEvent})
        for (BusDirection dir : {kInput, kOutput})
            for (int32 i = 0; i < comp->getBusCount(type, dir); ++i) {
                BusInfo info{};
                // The flags count only when getBusInfo succeeded; a bus that cannot be described
                // stays as it is.
                if (comp->getBusInfo(type, dir, i, &info) == kResultOk &&
                    (info.flags & BusInfo::kDefaultActive) != 0)
                    comp->activateBus(type, dir, i, 1);
            }
}

// VST3 expects this while the component is inactive, so call it before setActive(true). Samples
// are set to 32-bit, matching the buffers that process passes.
tresult PluginInstance::setupProcessing(double sampleRate, int32 maxBlock, int32 mode) {
    ProcessSetup setup{mode, kSample32, maxBlock, sampleRate};
    return proc->setupProcessing(&setup);
}

tresult PluginInstance::setActive(bool state) {
    tresult result = comp->setActive(state ? 1 : 0);
    // Follows the component only when it agreed. After a refused activation the flag stays false
    // and the destructor does not deactivate.
    if (result == kResultOk) active = state;
    return result;
}

// Wraps the caller's channel arrays in bus structures that live on the stack for this one call.
// Frames should not exceed the maxBlock given to setupProcessing.
tresult PluginInstance::process(float* const* inputs, int32 inChannels, float* const* outputs,
                                int32 outChannels, int32 frames, IParameterChanges* changes,
                                IEventList* events, ProcessContext* context) {
    AudioBusBuffers in{};
    in.numChannels = inChannels;
    // Only the constness of the pointer array is cast away, because the bus structure has no const
    // form.
    in.channelBuffers32 = const_cast<float**>(inputs);
    AudioBusBuffers out{};
    out.numChannels = outChannels;
    out.channelBuffers32 = const_cast<float**>(outputs);
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    // Zero channels means no bus at all, not an empty one. With 0 inputs and 2 outputs the plug-in
    // sees numInputs 0, a null inputs pointer and one output bus of two channels.
    data.numInputs = inChannels > 0 ? 1 : 0;
    data.numOutputs = outChannels > 0 ? 1 : 0;
    data.inputs = inChannels > 0 ? &in : nullptr;
    data.outputs = outChannels > 0 ? &out : nullptr;
    data.inputParameterChanges = changes;
    data.inputEvents = events;
    data.processContext = context;
    return proc->process(&data);
}

tresult PluginInstance::saveState(std::vector<std::uint8_t>& out) {
    MemoryStream stream;
    tresult result = comp->getState(&stream);
    // Copied whatever the result, so after a failure out holds what the component had written so
    // far, and its former contents are gone.
    out = stream.data();
    return result;
}

tresult PluginInstance::loadState(const std::vector<std::uint8_t>& bytes) {
    // The stream works on its own copy and starts at position 0, so the component reads from the
    // first byte and the caller's vector is untouched.
    MemoryStream stream(bytes);
    return comp->setState(&stream);
}

// Titles are narrowed before an exact, case-sensitive comparison. When several parameters share a
// title, the one with the lowest index wins.
ParamID PluginInstance::findParameter(const std::string& title) const {
    if (ctrl == nullptr) return kNoParamId;
    for (int32 i = 0; i < ctrl->getParameterCount(); ++i) {
        ParameterInfo info{};
        if (ctrl->getParameterInfo(i, &info) != kResultOk) continue;
        char text[128];
        narrowInto(text, sizeof text, info.title);
        if (title == text) return info.id;
    }
    return kNoParamId;
}

// Goes by the bypass flag instead of the title and returns the first parameter that carries it.
ParamID PluginInstance::bypassParameter() const {
    if (ctrl == nullptr) return kNoParamId;
    for (int32 i = 0; i < ctrl->getParameterCount(); ++i) {
        ParameterInfo info{};
        if (ctrl->getParameterInfo(i, &info) == kResultOk && (info.flags & ParameterInfo::kIsBypass) != 0)
            return info.id;
    }
    return kNoParamId;
}

// Lets the controller format the normalized value and narrows the result. An empty string can mean
// no controller, a refused conversion or a text that is itself empty.
std::string PluginInstance::parameterText(ParamID id, double normalized) const {
    if (ctrl == nullptr) return {};
    String128 wide{};
    if (ctrl->getParamStringByValue(id, normalized, wide) != kResultOk) return {};
    char text[128];
    narrowInto(text, sizeof text, wide);
    return text;
}

}  // namespace vexo::vst3host
