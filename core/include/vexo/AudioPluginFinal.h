// The final plug-in layer over a DSP class: host state, parameter table, locks, callbacks, state I/O.
#pragma once

#include <atomic>
#include <cstdint>

#include "vexo/AudioPluginBase.h"
#include "vexo/ChangedParameterQueue.h"
#include "vexo/PluginLocks.h"

namespace vexo {

// Sits below a DSP class in the hierarchy, so calls the DSP or the base makes on the operations
// overridden here land in this layer first, where host state and locking are added. Host changes
// and audio meet in two steps: setParameter stores a value and a pending mark without the process
// lock, and applyParameterChanges later moves it into the DSP variables. Where locks nest, load or
// save comes first, then parameters, then process; keep that order in new code, or two threads can
// deadlock.
template <class DSP>
class AudioPluginFinal final : public DSP {
public:
    AudioPluginFinal();
    ~AudioPluginFinal() override;

    // PluginInterface
    void destroy() override { delete this; }
    void setUserData(void* data) override { userData_ = data; }
    void* getUserData() override { return userData_; }
    int32_t getInterfaceVersion() override { return kPluginInterfaceVersion; }
    bool extension(const char* name, void* buffer, int32_t size, uint32_t flags) override;
    void setCallback(int32_t index, HostCallback fn, void* context) override;
    HostCallback getCallback(int32_t index) override;
    void* getCallbackData(int32_t index) override;
    int32_t callCallback(int32_t index, const char* name, void* buffer, int32_t size,
                         uint32_t flags) override;
    void setSampleRate(float hertz) override;
    void setBlockSize(int32_t frames) override;
    void setTempo(double bpm) override;
    void setPlaying(bool playing) override;
    float getSampleRate() override { return sampleRate_; }
    int32_t getBlockSize() override { return blockSize_; }
    double getTempo() override { return tempo_; }
    bool isPlaying() override { return playing_ != 0; }
    void reset() override;
    bool resume() override;
    // The acquire pairs with the release stores in resume and suspendLocked.
    bool isResumed() override { return resumed_.load(std::memory_order_acquire) != 0; }
    void suspend() override;
    void process(int64_t samplePosition, float** inputs, float** outputs, int32_t stride,
                 int32_t frames) override;
    // A buffer returned through out comes from allocateBuffer; the caller owns it and gives it
    // back through freeBuffer.
    int32_t saveState(void** out) override;
    void* allocateBuffer(int32_t size) override;
    void freeBuffer(void* buffer) override;
    bool loadState(const void* data, int32_t size) override;
    int32_t getParameterCount() override { return paramCount_; }
    const char* getParameterName(int32_t index) override;
    float getParameterDefault(int32_t index) override;
    float getParameter(int32_t index) override;
    void setParameter(int32_t index, float normalised) override;
    float reservedParameterQuery() override { return 0.0f; }
    void getParameterText(int32_t index, float normalised, char* text) override;
    void getParameterEditText(int32_t index, float normalised, char* text) override;
    float parseParameterText(int32_t index, const char* text) override;
    bool isChannelConfigSupported(SpeakerMask in, SpeakerMask out, int32_t outputBuses) override;
    void setChannelConfig(SpeakerMask in, SpeakerMask out, int32_t outputBuses) override;
    void getChannelConfig(int32_t* in, int32_t* out, int32_t* outputBuses) override;

    // PluginInterfaceExt
    int32_t findParameterByValuePointer(const float* variable) override;
    const char* getParameterId(int32_t index) override;
    int32_t findParameterById(const char* id) override;
    // saveState and loadState take the same lock, so both wait while another thread holds it;
    // setParameter does not. Each true needs a matching false from the same thread.
    void lockParameters(bool lock) override;
    void clearChangedParameters() override { changed_.clear(); }
    int32_t getChangedParameterCount() override { return changed_.count(); }
    const int32_t* getChangedParameters() override { return changed_.data(); }

    // AudioPluginBase
    void applyParameterChanges() override;
    int32_t addParameter(float* variable, const char* id, const char* name, ParameterKind kind, float min,
                         float max, float shape) override;
    int32_t bindParameterCounter(float* variable, int32_t* counter) override;
    int32_t bindParameter(float* variable, float* plainOut) override;

private:
    bool validIndex(int32_t index) const { return index >= 0 && index < paramCount_; }
    // Bank slot of a callback index, or null outside both banks.
    int32_t callbackSlot(int32_t index) const;
    void applyRecord(ParameterRecord& rec);
    void passThrough(int64_t samplePosition, float** inputs, float** outputs, int32_t stride, int32_t frames);
    // Needs processLock_ held by the caller, which keeps a block from running while the DSP is
    // stopped.
    void suspendLocked();

    void* userData_ = nullptr;
    std::atomic<uint8_t> resumed_{0};
    float sampleRate_ = 44100.0f;
    int32_t blockSize_ = 512;
    double tempo_ = 120.0;
    uint8_t playing_ = 0;
    // -1 means not chosen yet: the constructor derives the layout from the channel counts after
    // init, field by field, and leaves values already set alone.
    SpeakerMask configIn_ = -1;
    SpeakerMask configOut_ = -1;
    int32_t configBuses_ = -1;

    RecursiveMutex callbackLock_;
    // Recursive because resume holds it while calling reset, which takes it again.
    RecursiveMutex processLock_;
    RecursiveMutex loadLock_;
    RecursiveMutex saveLock_;
    RecursiveMutex parameterLock_;

    // Both banks lie end to end; callbackSlot maps a callback index to its place here.
    HostCallback callbacks_[2 * kCallbackBankSize] = {};
    void* callbackContexts_[2 * kCallbackBankSize] = {};

    // The first paramCount_ records are in use. None is removed, so an index stays valid for the
    // object's life.
    ParameterRecord params_[kMaxParameters];
    int32_t paramCount_ = 0;
    ChangedParameterQueue changed_;
};

}  // namespace vexo

#include "vexo/AudioPluginFinalImpl.h"
