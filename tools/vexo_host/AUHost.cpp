// The host side of an Audio Unit: bundle lookup through Info.plist, registration, and a unit's
// formats, renders and class info.
#include "AUHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>

#include "bundle/BundleLayout.h"
#include "corefoundation/CFHolder.h"
#include "corefoundation/CFPropertyList.h"

namespace vexo::host {

namespace {

using vexo::cf::Holder;

constexpr std::streamsize kMaxInfoBytes = 1 << 20;  // an Info.plist is a few kilobytes

// The text of a string value, or "" when the value is absent or no string.
std::string stringValue(CFDictionaryRef dict, const char* key) {
    // The key string is created here and released by the holder, while the value is borrowed from
    // the dictionary. A property list value may be a number or an array, so its type is checked
    // before the cast.
    Holder<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingASCII));
    const void* v = CFDictionaryGetValue(dict, k.get());
    char text[256];
    if (v == nullptr || CFGetTypeID(v) != CFStringGetTypeID() ||
        !CFStringGetCString(static_cast<CFStringRef>(v), text, sizeof text, kCFStringEncodingUTF8))
        return {};
    return text;
}

// A four-character code such as "aufx"; false for anything else.
bool fourCharCode(const std::string& text, OSType* out) {
    // The first character ends up in the highest byte: "aufx" becomes 0x61756678. A missing key
    // arrives here as an empty string and fails on length. After a failure *out may be partly
    // built.
    if (text.size() != 4) return false;
    *out = 0;
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7E) return false;
        *out = *out << 8 | c;
    }
    return true;
}

// A plain file name: the bundle's own files only, never a path out of it.
bool plainName(const std::string& name) {
    // The dot test stops "..", which contains no slash.
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos;
}

// With non-interleaved samples the byte counts describe one channel's buffer, so stereo still has
// 4 bytes per frame and not 8.
AudioStreamBasicDescription floatFormat(double rate, int channels) {
    AudioStreamBasicDescription f{};
    f.mSampleRate = rate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved;
    f.mBytesPerPacket = f.mBytesPerFrame = sizeof(float);
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = static_cast<UInt32>(channels);
    f.mBitsPerChannel = 32;
    return f;
}

// The size passed is that of T, so the argument must have the property's exact type. That is why
// callers write Float64{rate} and UInt32{0}.
template <class T>
OSStatus setProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                     const T& value) {
    return AudioUnitSetProperty(unit, id, scope, element, &value, sizeof value);
}

// A scope that cannot be queried counts as having no elements, so loops over it do nothing.
UInt32 elementCount(AudioUnit unit, AudioUnitScope scope) {
    UInt32 count = 0, size = sizeof count;
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, scope, 0, &count, &size) != noErr)
        return 0;
    return count;
}

// The class info serialised as the XML property list hosts store.
OSStatus storedBytes(CFPropertyListRef plist, std::vector<uint8_t>* out) {
    // The bytes belong to the CFData and are copied before the holder releases it. On failure out
    // is left as it was.
    Holder<CFDataRef> data(
        CFPropertyListCreateData(nullptr, plist, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    if (!data) return kAudioUnitErr_InvalidPropertyValue;
    const UInt8* p = CFDataGetBytePtr(data.get());
    out->assign(p, p + CFDataGetLength(data.get()));
    return noErr;
}

}  // namespace

// The description is read and checked in full before any code from the bundle is loaded. Once the
// bundle object exists, an early return leaves the cleanup to its destructor.
std::unique_ptr<AUBundle> AUBundle::open(const std::string& path, std::string* error) {
    std::ifstream file(path + "/Contents/Info.plist", std::ios::binary);
    if (!file) {
        *error = "no Contents/Info.plist";
        return nullptr;
    }
    // One byte beyond the limit is requested so that an oversized file shows itself: 1048576 bytes
    // pass, 1048577 do not. A shorter file ends the read early, and gcount still gives the true
    // length.
    std::vector<char> bytes(static_cast<size_t>(kMaxInfoBytes) + 1);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (file.gcount() > kMaxInfoBytes) {
        *error = "Contents/Info.plist is too large";
        return nullptr;
    }
    Holder<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                        static_cast<CFIndex>(file.gcount())));
    Holder<CFPropertyListRef> info(CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
    // A property list may have an array or a string at its root, so parsing alone does not justify
    // the dictionary cast.
    if (!info || CFGetTypeID(info.get()) != CFDictionaryGetTypeID()) {
        *error = "Contents/Info.plist is not a property list";
        return nullptr;
    }
    auto dict = static_cast<CFDictionaryRef>(info.get());
    const void* list = CFDictionaryGetValue(dict, CFSTR("AudioComponents"));
    // The first entry of the array is used; further components in the bundle are ignored.
    const void* first = list != nullptr && CFGetTypeID(list) == CFArrayGetTypeID() &&
                                CFArrayGetCount(static_cast<CFArrayRef>(list)) > 0
                            ? CFArrayGetValueAtIndex(static_cast<CFArrayRef>(list), 0)
                            : nullptr;
    if (first == nullptr || CFGetTypeID(first) != CFDictionaryGetTypeID()) {
        *error = "the bundle describes no Audio Unit";
        return nullptr;
    }
    auto component = static_cast<CFDictionaryRef>(first);
    ComponentDescription description{};
    const std::string executable = stringValue(dict, "CFBundleExecutable");
    const std::string entry = stringValue(component, "factoryFunction");
    // Any missing or malformed code, executable or entry name ends the open here. The display name
    // is read later and may be empty.
    if (!fourCharCode(stringValue(component, "type"), &description.componentType) ||
        !fourCharCode(stringValue(component, "subtype"), &description.componentSubType) ||
        !fourCharCode(stringValue(component, "manufacturer"), &description.componentManufacturer) ||
        !plainName(executable) || entry.empty()) {
        *error = "the bundle's Audio Unit description is incomplete";
        return nullptr;
    }

    std::unique_ptr<AUBundle> bundle(new AUBundle);
    bundle->name_ = stringValue(component, "name");
    const std::string module = vexo::bundle::binaryPath(path, executable);
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a render. RTLD_LOCAL
    // keeps the plug-in's symbols from being used to resolve those of libraries loaded later.
    bundle->module_ = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (bundle->module_ == nullptr) {
        const char* why = dlerror();
        *error = why != nullptr ? why : "the executable does not load";
        return nullptr;
    }
    // The entry must be exported under exactly the name given in Info.plist.
    auto proc = reinterpret_cast<ComponentRoutineUPP>(bundle->symbol(entry.c_str()));
    if (proc == nullptr) {
        *error = "the executable has no entry point " + entry;
        return nullptr;
    }
    bundle->component_ = RegisterComponent(&description, proc, 0, nullptr, nullptr, nullptr);
    if (bundle->component_ == nullptr) {
        *error = "the component could not be registered";
        return nullptr;
    }
    return bundle;
}

// Also runs for bundles given up halfway through open, so either member may be null. Unregistering
// comes before dlclose because the registration points at code in the module.
AUBundle::~AUBundle() {
    // A unit still open keeps the code it runs.
    const bool unregistered = component_ == nullptr || UnregisterComponent(component_) == noErr;
    if (module_ != nullptr && unregistered) dlclose(module_);
}

void* AUBundle::symbol(const char* name) const { return module_ != nullptr ? dlsym(module_, name) : nullptr; }

// A null return can come with *result equal to noErr, when the call succeeds but yields no
// instance. Callers must test the pointer.
std::unique_ptr<AUHostUnit> AUHostUnit::open(Component component, OSStatus* result) {
    AudioComponentInstance unit = nullptr;
    *result = AudioComponentInstanceNew(component, &unit);
    if (*result != noErr || unit == nullptr) return nullptr;
    return std::unique_ptr<AUHostUnit>(new AUHostUnit(unit));
}

AUHostUnit::~AUHostUnit() { AudioComponentInstanceDispose(unit_); }

// Sets the channel count on every element of both scopes. The current format is read first so that
// its sample rate is kept; start sets the rate. An error returns at once and leaves the elements
// already changed as they are.
OSStatus AUHostUnit::setLayout(int inChannels, int outChannels) {
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        const int channels = scope == kAudioUnitScope_Input ? inChannels : outChannels;
        for (UInt32 e = 0; e < elementCount(unit_, scope); ++e) {
            AudioStreamBasicDescription current{};
            UInt32 size = sizeof current;
            OSStatus r =
                AudioUnitGetProperty(unit_, kAudioUnitProperty_StreamFormat, scope, e, &current, &size);
            if (r == noErr)
                r = setProperty(unit_, kAudioUnitProperty_StreamFormat, scope, e,
                                floatFormat(current.mSampleRate, channels));
            if (r != noErr) return r;
        }
    }
    return noErr;
}

// All properties are set before AudioUnitInitialize, since a unit prepares its resources there
// from the formats and the slice size. An error before that point leaves the object's own rate,
// slice size and position unchanged.
OSStatus AUHostUnit::start(double rate, int maxFrames) {
    if (maxFrames < 1) return kAudio_ParamError;
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
        for (UInt32 e = 0; e < elementCount(unit_, scope); ++e) {
            OSStatus r = setProperty(unit_, kAudioUnitProperty_SampleRate, scope, e, Float64{rate});
            // The output is rendered straight into the caller's buffers.
            if (r == noErr && scope == kAudioUnitScope_Output)
                r = setProperty(unit_, kAudioUnitProperty_ShouldAllocateBuffer, scope, e, UInt32{0});
            if (r != noErr) return r;
        }
    OSStatus r = setProperty(unit_, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                             static_cast<UInt32>(maxFrames));
    // A unit without inputs gets no callback. Otherwise element 0 is fed, and the unit keeps this
    // pointer, so the object must stay at its address while the unit can render.
    if (r == noErr && elementCount(unit_, kAudioUnitScope_Input) > 0)
        r = setProperty(unit_, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                        AURenderCallbackStruct{pull, this});
    if (r != noErr) return r;
    // One slice of zeros is enough, because render asks for at most maxFrames slices at a time.
    silence_.assign(static_cast<size_t>(maxFrames), 0.0f);
    rate_ = rate;
    maxFrames_ = maxFrames;
    // Each start begins the timeline again at sample 0.
    position_ = 0;
    return AudioUnitInitialize(unit_);
}

void AUHostUnit::stop() { AudioUnitUninitialize(unit_); }

// Runs inside AudioUnitRender and lends the caller's input by pointer instead of copying it.
// Buffers beyond the supplied channels get silence: with mono input and two buffers, buffer 0
// reads the input and buffer 1 reads silence_.
OSStatus AUHostUnit::pull(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                          UInt32 frames, AudioBufferList* data) {
    auto* self = static_cast<AUHostUnit*>(refCon);
    for (UInt32 b = 0; b < data->mNumberBuffers; ++b) {
        const float* channel = static_cast<int>(b) < self->inChannels_ ? self->inputs_[b] + self->offset_
                                                                       : self->silence_.data();
        data->mBuffers[b].mData = const_cast<float*>(channel);
        data->mBuffers[b].mDataByteSize = frames * sizeof(float);
    }
    return noErr;
}

// Splits the block into slices of at most maxFrames_. With 1000 frames and a limit of 512 it
// renders 512 at offset 0, then 488 at offset 512. An error ends the loop, with the earlier slices
// already written.
OSStatus AUHostUnit::render(const float* const* inputs, int inChannels, float* const* outputs,
                            int outChannels, int frames) {
    if (maxFrames_ < 1 || outChannels < 0 || frames < 0) return kAudioUnitErr_Uninitialized;
    // AudioBufferList declares a single buffer at its end, so room for more is allocated by hand.
    // The minimum of one covers a call with no output channels.
    std::vector<unsigned char> bytes(offsetof(AudioBufferList, mBuffers) +
                                     static_cast<size_t>(std::max(outChannels, 1)) * sizeof(AudioBuffer));
    auto* list = reinterpret_cast<AudioBufferList*>(bytes.data());
    // Borrowed for the duration of this call; pull reads them together with offset_.
    inputs_ = inputs;
    inChannels_ = inChannels;
    for (int done = 0; done < frames;) {
        const int n = std::min(maxFrames_, frames - done);
        offset_ = done;
        // The list is refilled for each slice because the unit may change its pointers and sizes,
        // and the output position moves on.
        list->mNumberBuffers = static_cast<UInt32>(outChannels);
        for (int c = 0; c < outChannels; ++c)
            list->mBuffers[c] = {1, static_cast<UInt32>(n * sizeof(float)), outputs[c] + done};
        AudioTimeStamp ts{};
        // position_ carries on across calls, so the unit sees one unbroken timeline. It advances
        // after a successful slice.
        ts.mSampleTime = static_cast<Float64>(position_);
        ts.mFlags = kAudioTimeStampSampleTimeValid;
        AudioUnitRenderActionFlags flags = 0;
        const OSStatus r = AudioUnitRender(unit_, &flags, &ts, 0, static_cast<UInt32>(n), list);
        if (r != noErr) return r;
        position_ += n;
        done += n;
    }
    return noErr;
}

int AUHostUnit::latencySamples() {
    Float64 seconds = 0.0;
    UInt32 size = sizeof seconds;
    if (AudioUnitGetProperty(unit_, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, &size) !=
        noErr)
        return 0;
    // Rounds because the product may fall just short of a whole number: 0.01 s at 48000 Hz is 480
    // samples, and a plain cast of 479.9999 would give 479.
    return static_cast<int>(std::lround(seconds * rate_));
}

OSStatus AUHostUnit::saveState(std::vector<uint8_t>* out) {
    CFPropertyListRef plist = nullptr;
    UInt32 size = sizeof plist;
    const OSStatus r =
        AudioUnitGetProperty(unit_, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &plist, &size);
    // The unit returns a reference that the caller owns, so it is held before the result is
    // tested.
    Holder<CFPropertyListRef> owned(plist);
    if (r != noErr) return r;
    return storedBytes(plist, out);
}

// Accepts two forms: a serialised property list, or the plug-in's bare state bytes. Bytes that do
// not parse as a property list are taken as the second form and wrapped by packState.
OSStatus AUHostUnit::loadState(const std::vector<uint8_t>& in) {
    Holder<CFDataRef> data(CFDataCreate(nullptr, in.data(), static_cast<CFIndex>(in.size())));
    Holder<CFPropertyListRef> plist(CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
    if (!plist) {
        std::vector<uint8_t> packed;
        const OSStatus r = packState(in, &packed);
        if (r != noErr) return r;
        Holder<CFDataRef> packedData(
            CFDataCreate(nullptr, packed.data(), static_cast<CFIndex>(packed.size())));
        // The wrapped form is parsed again, so both routes end in the same property call.
        plist.reset(CFPropertyListCreateWithData(nullptr, packedData.get(), 0, nullptr, nullptr));
        if (!plist) return kAudioUnitErr_InvalidPropertyValue;
    }
    // The property's value is the reference itself, so its address and pointer size are passed,
    // not the serialised bytes.
    return setProperty(unit_, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, plist.get());
}

// Uses the unit's current class info as a template, so the entries that identify the component are
// the unit's own, and puts the chunk in as the state.
OSStatus AUHostUnit::packState(const std::vector<uint8_t>& chunk, std::vector<uint8_t>* out) {
    CFPropertyListRef plist = nullptr;
    UInt32 size = sizeof plist;
    OSStatus r =
        AudioUnitGetProperty(unit_, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &plist, &size);
    Holder<CFPropertyListRef> current(plist);
    if (r != noErr) return r;
    if (CFGetTypeID(plist) != CFDictionaryGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
    // The copy is needed because the returned dictionary may be immutable. A capacity of 0 sets no
    // limit on its size.
    Holder<CFMutableDictionaryRef> dict(
        CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(plist)));
    Holder<CFDataRef> data(CFDataCreate(nullptr, chunk.data(), static_cast<CFIndex>(chunk.size())));
    // Replaces an existing entry or adds a missing one; the other keys stay as the unit gave them.
    CFDictionarySetValue(dict.get(), CFSTR("PluginState"), data.get());
    return storedBytes(dict.get(), out);
}

}  // namespace vexo::host
