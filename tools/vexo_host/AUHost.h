// The host side of an Audio Unit on the stand-ins: a component bundle found, loaded and
// registered from its Info.plist, and one unit driven as an Audio Unit host drives it (stream
// formats, slice size, a pull-input callback, renders in slices, class info as stored bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audiotoolbox/AudioToolbox.h"

namespace vexo::host {

// A "<name>.component" bundle: the first Audio Unit its Contents/Info.plist describes, with the
// bundle's executable loaded and the named entry registered with the Component Manager. The
// component is unregistered and the executable unloaded with the object.
class AUBundle {
public:
    static std::unique_ptr<AUBundle> open(const std::string& path, std::string* error);
    ~AUBundle();
    AUBundle(const AUBundle&) = delete;
    AUBundle& operator=(const AUBundle&) = delete;

    Component component() const { return component_; }
    const std::string& name() const { return name_; }  // "Vendor: Product", as the plist gives it
    void* symbol(const char* name) const;

private:
    AUBundle() = default;
    void* module_ = nullptr;
    Component component_ = nullptr;
    std::string name_;
};

// One open unit, disposed with the object. Channels are separate float buffers of the caller's.
class AUHostUnit {
public:
    // Null (with the open's result) when the component refuses to open.
    static std::unique_ptr<AUHostUnit> open(Component component, OSStatus* result);
    ~AUHostUnit();
    AUHostUnit(const AUHostUnit&) = delete;
    AUHostUnit& operator=(const AUHostUnit&) = delete;

    AudioUnit get() const { return unit_; }

    // Before start: `inChannels` and `outChannels` on every input and output element.
    OSStatus setLayout(int inChannels, int outChannels);
    // Every element at `rate`, slices of at most `maxFrames`, outputs rendered into the caller's
    // buffers, the pull-input callback on input 0; then the unit is initialised.
    OSStatus start(double rate, int maxFrames);
    void stop();
    // `frames` frames in slices of at most the slice size, from sample time position() on. Inputs
    // may be the outputs' memory (in place); with no input channels the unit reads silence.
    OSStatus render(const float* const* inputs, int inChannels, float* const* outputs, int outChannels,
                    int frames);
    int64_t position() const { return position_; }
    // The latency property, in samples at the rate start() set.
    int latencySamples();

    // The class info as a host stores it: an XML property list.
    OSStatus saveState(std::vector<uint8_t>* out);
    // A stored class info; bytes that are no property list are taken for a bare plug-in chunk and
    // loaded as the unit's own class info with that chunk (packState).
    OSStatus loadState(const std::vector<uint8_t>& in);
    // The unit's current class info with `chunk` as its plug-in state, as stored bytes.
    OSStatus packState(const std::vector<uint8_t>& chunk, std::vector<uint8_t>* out);

private:
    explicit AUHostUnit(AudioUnit unit) : unit_(unit) {}
    static OSStatus pull(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                         UInt32 bus, UInt32 frames, AudioBufferList* data);

    AudioUnit unit_;
    double rate_ = 0.0;
    int maxFrames_ = 0;
    int64_t position_ = 0;
    // The slice being rendered, for the pull-input callback.
    const float* const* inputs_ = nullptr;
    int inChannels_ = 0;
    int offset_ = 0;
    std::vector<float> silence_;
};

}  // namespace vexo::host
