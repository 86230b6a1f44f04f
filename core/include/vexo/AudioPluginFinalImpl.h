// Member definitions of AudioPluginFinal; included by its header so other DSP classes can be wrapped.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
// Implements the traffic between the host and one DSP object. A running block takes the process
// lock, copies pending parameters into the DSP, sorts the queued MIDI events and then calls
// DSP::process, with denormals flushed where SSE is available; while suspended, the inputs are
// passed through instead. Changes to rate, block size or channel layout suspend a running plug-in,
// write the fields under the process lock and resume, which resets the DSP. Saving and loading
// first apply outstanding parameter changes.
#define VEXO_HAVE_MXCSR 1
#endif

namespace vexo {

// Virtual calls made here reach the DSP class and this class's overrides, since the bases are
// already built. The getters are called for the caches they fill, before init, and a layout that
// init has set is kept.
template <class DSP>
AudioPluginFinal<DSP>::AudioPluginFinal() {
    // Step 1 (MIDI queue, caches, position, flags) and 2-4 (mutexes, parameter records, host
    // state) are the member initialisers of the base and of this class.
    this->isSynth();
    this->getName();
    this->getInputCount();
    this->getOutputCount();
    this->getMidiInputCount();
    this->getLatency();

    this->init();

    if (configIn_ == -1) {
        int32_t n = this->inputCountCache_;
        // An odd count falls back to mono and an even one to stereo; 6 inputs give stereo, 0 gives
        // no speakers.
        configIn_ = n <= 0 ? 0 : (n & 1) ? kSpeakerMono : kSpeakerStereo;
    }
    if (configOut_ == -1) {
        int32_t n = this->outputCountCache_;
        configOut_ = n <= 0 ? 0 : (n & 1) ? kSpeakerMono : kSpeakerStereo;
    }
    if (configBuses_ == -1) {
        int32_t bits = speakerCount(configOut_);
        // Four outputs were given stereo above, so 4 / 2 makes 2 buses; 3 outputs are mono and
        // make 3. The zero test on bits prevents a division by zero.
        configBuses_ = (this->outputCountCache_ <= 0 || bits == 0) ? 0 : this->outputCountCache_ / bits;
    }
    if (this->synthCache_ == 1 && this->midiInputCache_ == 0) this->midiInputCache_ = 1;
    if (!this->name_) this->name_ = this->getInfo("name");
    if (!this->name_) this->name_ = "Audio Plugin";
}

template <class DSP>
AudioPluginFinal<DSP>::~AudioPluginFinal() {
    if (isResumed()) {
        LockGuard guard(processLock_);
        suspendLocked();
    }
    HostCallback fn;
    void* context;
    {
        LockGuard guard(callbackLock_);
        fn = callbacks_[CALLBACK_PLUGIN_DESTROYED];
        context = callbackContexts_[CALLBACK_PLUGIN_DESTROYED];
    }
    // Called without callbackLock_ and before any base is destroyed, so the host still gets a
    // whole object to query.
    if (fn) fn(this, context, this->name_, nullptr, 0, 0);
    // The mutex members are destroyed in reverse order of declaration.
}

template <class DSP>
bool AudioPluginFinal<DSP>::extension(const char* name, void* buffer, int32_t size, uint32_t flags) {
    LockGuard load(loadLock_, (flags & EXT_LOCK_LOAD) != 0);
    LockGuard proc(processLock_, (flags & EXT_LOCK_PROCESS) != 0);
    if (!(flags & (EXT_READ | EXT_WRITE)) && (buffer || size != 0)) {
        std::fprintf(
            stderr,
            "Warning: extension '%s' called with a non-empty buffer and no EXT_READ/WRITE flag hints.\n",
            name ? name : "<null>");
        // With neither direction flag the DSP sees an empty call: a 16-byte buffer with flags 0
        // arrives as null and 0.
        buffer = nullptr;
        size = 0;
    }
    return DSP::extension(name, buffer, size, flags);
}

template <class DSP>
int32_t AudioPluginFinal<DSP>::callbackSlot(int32_t index) const {
    if (index >= 0 && index < kCallbackBankSize) return index;
    if (index >= kSecondCallbackBankStart && index < kSecondCallbackBankStart + kCallbackBankSize)
        return index - kSecondCallbackBankStart + kCallbackBankSize;
    return -1;
}

template <class DSP>
void AudioPluginFinal<DSP>::setCallback(int32_t index, HostCallback fn, void* context) {
    int32_t slot = callbackSlot(index);
    if (slot < 0) return;
    LockGuard guard(callbackLock_);
    callbacks_[slot] = fn;
    callbackContexts_[slot] = context;
}

template <class DSP>
HostCallback AudioPluginFinal<DSP>::getCallback(int32_t index) {
    int32_t slot = callbackSlot(index);
    if (slot < 0) return nullptr;
    LockGuard guard(callbackLock_);
    return callbacks_[slot];
}

template <class DSP>
void* AudioPluginFinal<DSP>::getCallbackData(int32_t index) {
    int32_t slot = callbackSlot(index);
    if (slot < 0) return nullptr;
    LockGuard guard(callbackLock_);
    return callbackContexts_[slot];
}

template <class DSP>
int32_t AudioPluginFinal<DSP>::callCallback(int32_t index, const char* name, void* buffer, int32_t size,
                                            uint32_t flags) {
    int32_t slot = callbackSlot(index);
    if (slot < 0) return 0;
    HostCallback fn;
    void* context;
    {
        // Function and context are copied under one lock so they belong together, and the call is
        // made after its release so a slow callback does not block setCallback.
        LockGuard guard(callbackLock_);
        fn = callbacks_[slot];
        context = callbackContexts_[slot];
    }
    return fn ? fn(this, context, name, buffer, size, flags) : 0;
}

template <class DSP>
void AudioPluginFinal<DSP>::setSampleRate(float hertz) {
    if (std::isnan(hertz) || std::isnan(sampleRate_) || hertz == sampleRate_) return;
    const bool wasResumed = isResumed();
    if (wasResumed) suspend();
    {
        // A block that passed the resumed test before the suspend may still be waiting to run.
        LockGuard guard(processLock_);
        sampleRate_ = hertz;
    }
    // DSP::setSampleRate is not called; resume runs DSP::reset, where the new rate is available
    // from getSampleRate.
    if (wasResumed) resume();
}

template <class DSP>
void AudioPluginFinal<DSP>::setBlockSize(int32_t frames) {
    if (frames == blockSize_) return;
    const bool wasResumed = isResumed();
    if (wasResumed) suspend();
    {
        LockGuard guard(processLock_);
        blockSize_ = frames;
    }
    if (wasResumed) resume();
}

template <class DSP>
void AudioPluginFinal<DSP>::setTempo(double bpm) {
    if (!std::isnan(bpm) && bpm != tempo_) tempo_ = bpm;
}

template <class DSP>
void AudioPluginFinal<DSP>::setPlaying(bool playing) {
    uint8_t p = playing ? 1 : 0;
    if (p != playing_) playing_ = p;
}

template <class DSP>
void AudioPluginFinal<DSP>::reset() {
    LockGuard guard(processLock_);
    // Applied first so that DSP::reset starts from the current parameter values.
    applyParameterChanges();
    DSP::reset();
}

template <class DSP>
bool AudioPluginFinal<DSP>::resume() {
    if (isResumed()) return true;
    LockGuard guard(processLock_);
    applyParameterChanges();
    reset();
    resumed_.store(1, std::memory_order_release);
    // Changes that arrived during the first reset are picked up here, and the second DSP::reset
    // starts from them. A block that already sees resumed_ set waits on processLock_ until this is
    // done.
    applyParameterChanges();
    DSP::reset();
    return true;
}

template <class DSP>
void AudioPluginFinal<DSP>::suspendLocked() {
    resumed_.store(0, std::memory_order_release);
    applyParameterChanges();
    // Events queued for a block that will not run are dropped, or they would be played after the
    // next resume.
    this->midiCount_ = 0;
}

template <class DSP>
void AudioPluginFinal<DSP>::suspend() {
    if (!isResumed()) return;
    LockGuard guard(processLock_);
    suspendLocked();
}

template <class DSP>
void AudioPluginFinal<DSP>::passThrough(int64_t samplePosition, float** inputs, float** outputs,
                                        int32_t stride, int32_t frames) {
    // A negative position means continue: after 512 frames from 1000 the counter is 1512, and a
    // block passed with -1 starts there.
    if (samplePosition >= 0) this->samplePosition_ = samplePosition;
    this->processBypass(inputs, outputs, stride, frames);
    this->samplePosition_ += frames;
}

template <class DSP>
void AudioPluginFinal<DSP>::process(int64_t samplePosition, float** inputs, float** outputs, int32_t stride,
                                    int32_t frames) {
    if (!isResumed()) {
        passThrough(samplePosition, inputs, outputs, stride, frames);
        return;
    }
    // A state load (or an extension call holding the load lock) never holds the process lock for
    // long and touches the DSP only through applyParameterChanges, which it runs under that lock.
    // The block is processed on the current values then, so it keeps its delay and ceiling, and
    // the loaded values reach the DSP together at a later block rather than half of them now.
    TryLockGuard load(loadLock_);
    LockGuard proc(processLock_);
    if (load.owns()) applyParameterChanges();

    // Stable in-place sort of the MIDI queue by offset.
    MidiEvent* q = this->midiQueue_;
    // Only strictly smaller offsets move, so events at the same offset keep their arrival order.
    // Offsets 10, 5, 5 become 5, 10, 5 and then 5, 5, 10; after a swap i steps back to compare the
    // moved event with its new neighbour.
    for (int32_t i = 1; i < this->midiCount_;) {
        if (q[i].sampleOffset < q[i - 1].sampleOffset) {
            MidiEvent tmp = q[i];
            q[i] = q[i - 1];
            q[i - 1] = tmp;
            if (i > 1) --i;
        } else {
            ++i;
        }
    }

    if (samplePosition >= 0) this->samplePosition_ = samplePosition;
#ifdef VEXO_HAVE_MXCSR
    // The register belongs to the calling thread, so the host's rounding and exception settings
    // are kept and restored afterwards.
    const unsigned int savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040u);  // flush-to-zero and denormals-are-zero
#endif
    DSP::process(samplePosition, inputs, outputs, stride, frames);
#ifdef VEXO_HAVE_MXCSR
    _mm_setcsr(savedCsr);
#endif
    // Advanced after the DSP has run, so during the block samplePosition_ is the position of its
    // first frame.
    this->samplePosition_ += frames;
    this->midiCount_ = 0;
}

template <class DSP>
int32_t AudioPluginFinal<DSP>::saveState(void** out) {
    LockGuard save(saveLock_);
    LockGuard param(parameterLock_);
    {
        // The audio thread applies changes too; never both at once.
        LockGuard proc(processLock_);
        applyParameterChanges();
    }
    if (!out) return this->writeState(nullptr);
    *out = nullptr;
    // One pass measures and the next writes, so writeState must produce the same length both
    // times.
    int32_t size = this->writeState(nullptr);
    *out = allocateBuffer(size);
    try {
        return this->writeState(*out);
    } catch (...) {
        // The guards release the locks; the caller gets no half-written buffer.
        freeBuffer(*out);
        *out = nullptr;
        throw;
    }
}

template <class DSP>
void* AudioPluginFinal<DSP>::allocateBuffer(int32_t size) {
    // A size of 0 or less still yields one byte, so the result is a pointer that freeBuffer can
    // take.
    return new uint8_t[size > 0 ? static_cast<size_t>(size) : 1u];
}

template <class DSP>
void AudioPluginFinal<DSP>::freeBuffer(void* buffer) {
    delete[] static_cast<uint8_t*>(buffer);
}

template <class DSP>
bool AudioPluginFinal<DSP>::loadState(const void* data, int32_t size) {
    bool result;
    {
        // Held across the whole read: process fails its try-lock meanwhile and leaves pending
        // values alone.
        LockGuard load(loadLock_);
        LockGuard param(parameterLock_);
        {
            LockGuard proc(processLock_);
            applyParameterChanges();
        }
        result = DSP::loadState(data, size);
        LockGuard proc(processLock_);
        applyParameterChanges();
    }
    // Sent after this function has released its own locks, so a slow callback does not hold up
    // audio, and sent whatever the result was.
    callCallback(CALLBACK_STATE_LOADED, nullptr, nullptr, 0, EXT_NOTIFY);
    return result;
}

template <class DSP>
const char* AudioPluginFinal<DSP>::getParameterName(int32_t index) {
    return validIndex(index) ? params_[index].name : nullptr;
}

template <class DSP>
const char* AudioPluginFinal<DSP>::getParameterId(int32_t index) {
    return validIndex(index) ? params_[index].id : nullptr;
}

template <class DSP>
float AudioPluginFinal<DSP>::getParameterDefault(int32_t index) {
    if (!validIndex(index)) return 0.0f;
    const ParameterRecord& r = params_[index];
    // defaultPlain is in the parameter's own units: 2.5 on a linear range of 0 to 10 comes back as
    // 0.25.
    return r.toNorm(r.defaultPlain, r.min, r.max, r.shape);
}

template <class DSP>
float AudioPluginFinal<DSP>::getParameter(int32_t index) {
    return validIndex(index) ? params_[index].value.load(std::memory_order_relaxed) : 0.0f;
}

template <class DSP>
void AudioPluginFinal<DSP>::setParameter(int32_t index, float normalised) {
    // Infinite values are refused like NaN: no kind maps them to a usable plain value.
    if (!validIndex(index) || !std::isfinite(normalised)) return;
    ParameterRecord& r = params_[index];
    // Setting the same value again marks nothing pending and does not notify the host.
    if (normalised == r.value.load(std::memory_order_relaxed)) return;
    r.value.store(normalised, std::memory_order_relaxed);
    if (r.toPlain && r.plainOut)
        r.plainValue.store(r.toPlain(normalised, r.min, r.max, r.shape), std::memory_order_relaxed);
    // The release comes after both value stores, so a thread that claims pending with acquire sees
    // the new numbers.
    r.pending.store(1, std::memory_order_release);
    ParameterChange change{index, normalised};
    callCallback(CALLBACK_PARAMETER_CHANGED, nullptr, &change, sizeof(change), EXT_READ | EXT_NOTIFY);
    changed_.push(index);
}

template <class DSP>
void AudioPluginFinal<DSP>::getParameterText(int32_t index, float normalised, char* text) {
    if (!text) return;
    text[0] = '\0';
    if (!validIndex(index)) return;
    const ParameterRecord& r = params_[index];
    r.kind(&normalised, text, KIND_TEXT, r.min, r.max, r.shape);
}

template <class DSP>
void AudioPluginFinal<DSP>::getParameterEditText(int32_t index, float normalised, char* text) {
    if (!text) return;
    text[0] = '\0';
    if (!validIndex(index)) return;
    const ParameterRecord& r = params_[index];
    r.kind(&normalised, text, KIND_EDIT_TEXT, r.min, r.max, r.shape);
}

template <class DSP>
float AudioPluginFinal<DSP>::parseParameterText(int32_t index, const char* text) {
    if (!validIndex(index)) return -1.0f;
    const ParameterRecord& r = params_[index];
    float value = -1.0f;
    // -1 stands for failure, for a bad index as for text the kind rejects. The cast is needed
    // because kinds use the same argument for writing text.
    if (!r.kind(&value, const_cast<char*>(text), KIND_PARSE, r.min, r.max, r.shape)) return -1.0f;
    return value;
}

template <class DSP>
bool AudioPluginFinal<DSP>::isChannelConfigSupported(SpeakerMask in, SpeakerMask out, int32_t outputBuses) {
    // The active layout counts as supported without asking the DSP, since the toolkit default
    // answers false.
    if (in == configIn_ && out == configOut_ && outputBuses == configBuses_) return true;
    return DSP::isChannelConfigSupported(in, out, outputBuses);
}

template <class DSP>
void AudioPluginFinal<DSP>::setChannelConfig(SpeakerMask in, SpeakerMask out, int32_t outputBuses) {
    if (in == configIn_ && out == configOut_ && outputBuses == configBuses_) return;
    if (!isChannelConfigSupported(in, out, outputBuses)) return;
    const bool wasResumed = isResumed();
    if (wasResumed) suspend();
    {
        LockGuard guard(processLock_);
        configIn_ = in;
        configOut_ = out;
        configBuses_ = outputBuses;
        this->inputCountCache_ = speakerCount(in);
        this->outputCountCache_ = speakerCount(out) * outputBuses;
    }
    if (wasResumed) resume();
}

template <class DSP>
void AudioPluginFinal<DSP>::getChannelConfig(int32_t* in, int32_t* out, int32_t* outputBuses) {
    if (in) *in = configIn_;
    if (out) *out = configOut_;
    if (outputBuses) *outputBuses = configBuses_;
}

template <class DSP>
int32_t AudioPluginFinal<DSP>::findParameterByValuePointer(const float* variable) {
    for (int32_t i = 0; i < paramCount_; ++i)
        if (params_[i].variable == variable) return i;
    return -1;
}

template <class DSP>
int32_t AudioPluginFinal<DSP>::findParameterById(const char* id) {
    if (!id) return -1;
    for (int32_t i = 0; i < paramCount_; ++i)
        if (std::strcmp(params_[i].id, id) == 0) return i;
    return -1;
}

template <class DSP>
void AudioPluginFinal<DSP>::lockParameters(bool lock) {
    if (lock)
        parameterLock_.lock();
    else
        parameterLock_.unlock();
}

template <class DSP>
void AudioPluginFinal<DSP>::applyRecord(ParameterRecord& r) {
    // The caller has already claimed (cleared) pending, before the value is read here: a change
    // stored meanwhile sets it again and is applied by the next pass instead of being lost.
    const float value = r.value.load(std::memory_order_relaxed);
    const float plain = r.plainValue.load(std::memory_order_relaxed);
    // A plain binding compares the plain value, a normalised one the normalised value, and a split
    // one both. Without a difference nothing is written and the counter stays put.
    const bool changed =
        (r.variable != r.plainOut && *r.variable != value) || (r.plainOut && *r.plainOut != plain);
    if (!changed) return;
    *r.variable = value;
    // Must follow the write above: with plainOut equal to variable, 0.25 on a linear 0 to 10 range
    // is stored first and then replaced by 2.5.
    if (r.plainOut && r.toPlain) *r.plainOut = plain;
    if (r.counter) ++*r.counter;
}

template <class DSP>
void AudioPluginFinal<DSP>::applyParameterChanges() {
    for (int32_t i = 0; i < paramCount_; ++i) {
        ParameterRecord& r = params_[i];
        // A cheap load comes first, so idle parameters cost no atomic exchange on every block.
        if (!r.variable || !r.pending.load(std::memory_order_relaxed)) continue;
        if (r.pending.exchange(0, std::memory_order_acq_rel)) applyRecord(r);
    }
}

template <class DSP>
int32_t AudioPluginFinal<DSP>::addParameter(float* variable, const char* id, const char* name,
                                            ParameterKind kind, float min, float max, float shape) {
    if (paramCount_ >= kMaxParameters) return -1;
    const int32_t index = paramCount_;
    ParameterRecord& r = params_[index];
    r.id = id ? id : "";
    r.name = name ? name : "";
    r.idLength = static_cast<int32_t>(std::strlen(r.id));
    r.pending.store(0);
    r.variable = variable;
    r.counter = nullptr;
    r.plainOut = nullptr;
    r.kind = kind ? kind : linearParameterKind;
    r.toPlain = linearToPlain;
    r.toNorm = linearToNorm;
    float probe = 0.0f;
    ParameterConversion fn = nullptr;
    // The kind hands back its own conversion through fn; if it declines, the linear one stays.
    if (r.kind(&probe, &fn, KIND_TO_PLAIN, min, max, shape) && fn) r.toPlain = fn;
    fn = nullptr;
    if (r.kind(&probe, &fn, KIND_TO_NORM, min, max, shape) && fn) r.toNorm = fn;
    r.min = min;
    r.max = max;
    r.shape = shape;
    r.reserved = 0.0f;
    r.value.store(variable ? *variable : 0.0f);
    r.plainValue.store(0.0f);
    // The variable's value at registration becomes the default, so init must set it beforehand.
    r.defaultPlain = variable ? *variable : 0.0f;
    // Raised before binding, because bindParameter searches only below paramCount_.
    ++paramCount_;
    this->bindParameterPlain(variable);
    return index;
}

template <class DSP>
int32_t AudioPluginFinal<DSP>::bindParameter(float* variable, float* plainOut) {
    int32_t index = -1;
    // Newest first, so addParameter binds the record it just added even if the variable was
    // registered before.
    for (int32_t i = paramCount_ - 1; i >= 0; --i)
        if (params_[i].variable == variable) {
            index = i;
            break;
        }
    if (index < 0) return -1;
    ParameterRecord& r = params_[index];
    // An outstanding change is written out first, since the conversions below read *variable.
    if (variable && r.pending.exchange(0, std::memory_order_acq_rel)) applyRecord(r);
    // On leaving a plain binding the variable still holds plain units: 2.5 on a linear 0 to 10
    // range becomes 0.25.
    if (variable && r.plainOut == r.variable && plainOut != r.variable) {
        const float norm = r.toNorm(*variable, r.min, r.max, r.shape);
        r.value.store(norm);
        *variable = norm;
    }
    r.plainOut = plainOut;
    if (!plainOut) return index;
    // With a separate target the stored normalised value is the source. Otherwise the variable is,
    // which is how addParameter turns an initial 2.5 into a value of 0.25 on that range.
    if (plainOut != variable || !r.toNorm) {
        const float plain = r.toPlain(r.value.load(), r.min, r.max, r.shape);
        r.plainValue.store(plain);
        *plainOut = plain;
    } else {
        r.value.store(r.toNorm(*variable, r.min, r.max, r.shape));
        r.plainValue.store(*variable);
    }
    return index;
}

template <class DSP>
int32_t AudioPluginFinal<DSP>::bindParameterCounter(float* variable, int32_t* counter) {
    // Accepts the plain target as well as the bound variable, so a split binding is found by
    // either pointer.
    for (int32_t i = paramCount_ - 1; i >= 0; --i)
        if (params_[i].variable == variable || params_[i].plainOut == variable) {
            params_[i].counter = counter;
            return i;
        }
    return -1;
}

}  // namespace vexo
