// The data model: plug-in ownership, parameters and bypass, callbacks, chunks and channel set-up.
#include "AaxWrapperParameters.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "AaxPluginFactory.h"
#include "common/EchoGuard.h"

namespace vexo::aax {
namespace {

// Used when there is no controller, when its sample rate query fails, and when the rate it gives
// is not finite or not above zero.
constexpr float kDefaultSampleRate = 44100.0f;

}  // namespace

// Any exception from construction becomes a null result here, so none unwinds into the host that
// calls the factory.
AAX_CEffectParameters* newAaxWrapperParameters() {
    try {
        return new AaxWrapperParameters();
    } catch (...) {
        return nullptr;
    }
}

// The host name goes to the plug-in before its events are connected. The size passed is sizeof, so
// the terminating zero counts as part of the string.
AaxWrapperParameters::AaxWrapperParameters() {
    plugin = makePlugin();
    if (plugin == nullptr) return;  // EffectInit refuses; the host drops the instance
    plugin->extension("hoststr", const_cast<char*>(kHostName), static_cast<int32_t>(sizeof kHostName),
                      EXT_READ);
    adapters::connectHostEvents(*plugin, *this);
}

// Teardown order matters: the cached chunk came from the plug-in's allocator and can only go back
// while the plug-in exists. The inner block ends the lock before the plug-in is suspended and then
// destroyed.
AaxWrapperParameters::~AaxWrapperParameters() {
    {
        std::lock_guard<std::mutex> lock(chunkLock);
        freeChunkCache();
    }
    if (plugin != nullptr) {
        plugin->suspend();
        destroyPlugin(plugin);
        plugin = nullptr;
    }
}

// Gives an empty string, not null, for an index outside the table, so callers such as the GUI can
// test the first character. The pointer refers into parameterIds and stays valid only while that
// table is unchanged.
const char* AaxWrapperParameters::parameterId(int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < parameterIds.size()
               ? parameterIds[static_cast<std::size_t>(index)].c_str()
               : "";
}

// --- Set-up

AAX_Result AaxWrapperParameters::EffectInit() {
    if (plugin == nullptr) return AAX_ERROR_NULL_OBJECT;
    // Both calls allocate. Without the catch a failed allocation would leave EffectInit as an
    // exception instead of an error code.
    try {
        addMasterBypass();
        addPluginParameters();
    } catch (...) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // Has to run before the prepare calls below: it sets inputChannels and the plug-in's channel
    // configuration, and it resumes the plug-in, after which the input count and latency are read.
    configureChannels();
    // The render's tables and the bypass delay, for blocks of the size given to the plug-in.
    if (!router.prepare(kMaxBlockFrames, plugin->getInputCount()) ||
        !bypassChannels.prepare(kMaxBlockFrames, inputChannels) ||
        !bypass.prepare(inputChannels, plugin->getLatency()))
        return AAX_ERROR_NULL_OBJECT;
    return AAX_SUCCESS;
}

// The bypass is a two-step switch, off by default. It is registered without a PacketHandler, so
// unlike the plug-in's own parameters it causes no setParameter call.
void AaxWrapperParameters::addMasterBypass() {
    auto* p = new AAX_CParameter<bool>(cDefaultMasterBypassID, AAX_CString("Master Bypass"), false,
                                       AAX_CBinaryTaperDelegate<bool>(),
                                       AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    p->SetNumberOfSteps(2);
    p->SetType(AAX_eParameterType_Discrete);
    mParameterManager.AddParameter(p);
    mPacketDispatcher.RegisterPacket(cDefaultMasterBypassID, kFieldBypass);
}

// Works in two passes. The first fills the whole identifier table, the second creates the host
// parameters from it, so parameterId() already answers for every published index when the first
// parameter is added.
void AaxWrapperParameters::addPluginParameters() {
    auto* ext = dynamic_cast<PluginInterfaceExt*>(plugin);
    // Parameters beyond kMaxParameterPorts are not published. Their indices fall outside
    // parameterIds, so parameterId() answers "" for them.
    const int32_t count = std::min(plugin->getParameterCount(), static_cast<int32_t>(kMaxParameterPorts));
    parameterIds.clear();
    for (int32_t i = 0; i < count; ++i) {
        const char* id = ext != nullptr ? ext->getParameterId(i) : nullptr;
        // A parameter without an id gets the name the state chunk gives it, so it stays addressable.
        char fallback[16];
        if (id == nullptr || *id == 0) {
            // Index 3 becomes "#3". The longest result, a hash sign, ten digits and the
            // terminator, takes 12 of the 16 bytes.
            std::snprintf(fallback, sizeof fallback, "#%d", i);
            id = fallback;
        }
        // The table stores its own copy, because fallback ends with this iteration and the
        // plug-in's pointer is not kept.
        parameterIds.emplace_back(id);
    }
    for (int32_t i = 0; i < count; ++i) {
        const char* name = plugin->getParameterName(i);
        auto* p = new AAX_CParameter<float>(
            parameterIds[static_cast<std::size_t>(i)].c_str(), AAX_CString(name != nullptr ? name : ""),
            plugin->getParameterDefault(i), AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
            DisplayDelegate(*plugin, i), true);
        // The largest int32_t value, so that the parameter behaves as continuous rather than
        // stepped.
        p->SetNumberOfSteps(0x7FFFFFFF);
        // The host's view starts from the plug-in's value, so the first packets change nothing.
        p->UpdateNormalizedValue(static_cast<double>(plugin->getParameter(i)));
        mParameterManager.AddParameter(p);
        // This object lives for one iteration only. A copy made through Clone() holds the same
        // references, so the parameter manager, the plug-in and hostSetDepth must outlive it.
        const PacketHandler handler(mParameterManager, *plugin, i, hostSetDepth);
        // The field index is the parameter index plus a fixed offset: parameter 0 uses
        // kFieldFirstParameter itself, parameter 5 the fifth field after it.
        mPacketDispatcher.RegisterPacket(parameterIds[static_cast<std::size_t>(i)].c_str(),
                                         kFieldFirstParameter + i, &handler);
    }
}

// Asks the host for its stems and rate, finds a configuration the plug-in accepts, then applies
// it. A query that fails leaves its default: no stem, which means mask 0 and no channels, or
// kDefaultSampleRate.
void AaxWrapperParameters::configureChannels() {
    AAX_EStemFormat inputStem = AAX_eStemFormat_None, outputStem = AAX_eStemFormat_None;
    float rate = kDefaultSampleRate;
    if (AAX_IController* controller = Controller()) {
        AAX_EStemFormat s = AAX_eStemFormat_None;
        if (controller->GetInputStemFormat(&s) == AAX_SUCCESS) inputStem = s;
        if (controller->GetOutputStemFormat(&s) == AAX_SUCCESS) outputStem = s;
        AAX_CSampleRate r = 0.0f;
        if (controller->GetSampleRate(&r) == AAX_SUCCESS && std::isfinite(r) && r > 0.0f) rate = r;
    }
    // A synth is configured without inputs whatever input stem the host reports; inputChannels
    // below still records the host's count.
    SpeakerMask in = plugin->isSynth() ? 0 : maskForStem(inputStem);
    SpeakerMask out = maskForStem(outputStem);
    int32_t buses = acceptedBusCount(*plugin, in, out);
    if (buses == 0) {
        // No accepted configuration (a mono-to-stereo component): the plug-in runs in stereo and
        // the render feeds it the host's one input on both channels.
        in = plugin->isSynth() ? 0 : kSpeakerStereo;
        out = kSpeakerStereo;
        buses = 1;
    }
    // Configuration, block size and rate are all set before resume(), so the plug-in starts
    // processing with its final values.
    plugin->setChannelConfig(in, out, buses);
    outputBuses = buses;
    plugin->setBlockSize(kMaxBlockFrames);
    plugin->setSampleRate(rate);
    plugin->resume();

    // These counts describe the host's stems, not the masks chosen above. With a mono input and
    // the stereo fallback, inputChannels is 1 while the plug-in has two inputs.
    inputChannels = stemChannels(inputStem);
    outputChannels = stemChannels(outputStem);
    // Copies all kChannelMapSize entries whatever the channel count, so channelOrderMap() must
    // point to a full table for every stem, None included.
    std::memcpy(inputChannelMap, channelOrderMap(inputStem), sizeof inputChannelMap);
    std::memcpy(outputChannelMap, channelOrderMap(outputStem), sizeof outputChannelMap);
}

// The two offline events are consumed here and do not reach the base class. Everything else does,
// as do these two when there is no plug-in.
AAX_Result AaxWrapperParameters::NotificationReceived(AAX_CTypeID inNotificationType,
                                                      const void* inNotificationData,
                                                      uint32_t inNotificationDataSize) {
    if (plugin != nullptr && inNotificationType == AAX_eNotificationEvent_EnteringOfflineMode) {
        plugin->setOffline(true);
        return AAX_SUCCESS;
    }
    if (plugin != nullptr && inNotificationType == AAX_eNotificationEvent_ExitingOfflineMode) {
        plugin->setOffline(false);
        return AAX_SUCCESS;
    }
    return AAX_CEffectParameters::NotificationReceived(inNotificationType, inNotificationData,
                                                       inNotificationDataSize);
}

AAX_Result AaxWrapperParameters::ResetFieldData(AAX_CFieldIndex inFieldIndex, void* oData,
                                                uint32_t inDataSize) const {
    if (inFieldIndex != kFieldOwner)
        return AAX_CEffectParameters::ResetFieldData(inFieldIndex, oData, inDataSize);
    // The render finds its instance through this field; a field too small for it stays empty.
    if (oData != nullptr && inDataSize >= sizeof(void*)) {
        // Stores the address as an AaxWrapperParameters pointer. The class has two bases, so
        // whoever reads the field must take it back as this same type before converting it to a
        // base.
        const AaxWrapperParameters* self = this;
        std::memcpy(oData, &self, sizeof self);
    }
    return AAX_SUCCESS;
}

// --- Host callbacks

void AaxWrapperParameters::parameterChanged(int32_t index, float value) {
    // A value the host itself just set (through the packet handler) is already the host's.
    if (!hostSetDepth.active()) SetParameterNormalizedValue(parameterId(index), static_cast<double>(value));
    // Set for the host's own changes too: they need no report back to the host, but the editor
    // still has to show them.
    guiDirty.store(true, std::memory_order_relaxed);
}

void AaxWrapperParameters::editBegan(int32_t index) { TouchParameter(parameterId(index)); }
void AaxWrapperParameters::editEnded(int32_t index) { ReleaseParameter(parameterId(index)); }
void AaxWrapperParameters::stateLoaded() { guiDirty.store(true, std::memory_order_relaxed); }
bool AaxWrapperParameters::timeRequested(TimeInfo& info) { return fillTimeInfo(*this, info); }

// Reads the value from the parameter manager by identifier and ignores the packet. An unknown
// identifier or a value not readable as float changes nothing and still counts as success.
AAX_Result AaxWrapperParameters::PacketHandler::Call(AAX_CParamID inParamID, AAX_CPacket&) const {
    const AAX_IParameter* param = manager.GetParameterByID(inParamID);
    float value = 0.0f;
    if (param != nullptr && param->GetValueAsFloat(&value)) {
        // If the plug-in answers setParameter with parameterChanged on this thread, the raised
        // depth stops that value from being sent to the host again. The guard ends with this
        // block.
        const adapters::EchoGuard guard(hostSetDepth);
        plugin.setParameter(index, value);
    }
    return AAX_SUCCESS;
}

// --- Display texts

bool AaxWrapperParameters::DisplayDelegate::ValueToString(float value, AAX_CString* valueString) const {
    // A negative length means no limit.
    return ValueToString(value, -1, valueString);
}

bool AaxWrapperParameters::DisplayDelegate::ValueToString(float value, int32_t maxNumChars,
                                                          AAX_CString* valueString) const {
    if (valueString == nullptr) return true;
    char text[kParameterTextSize] = "";
    plugin.getParameterEditText(index, value, text);
    // Ends the text even when the plug-in fills the whole buffer, before Set() reads it as a C
    // string.
    text[kParameterTextSize - 1] = 0;
    valueString->Set(text);
    // The text has at most kParameterTextSize - 1 characters, so a limit of that size or more
    // could cut nothing and is skipped.
    if (maxNumChars >= 0 && maxNumChars <= kParameterTextSize - 2)
        valueString->Truncate(static_cast<uint32_t>(maxNumChars));
    return true;
}

bool AaxWrapperParameters::DisplayDelegate::StringToValue(const AAX_CString& valueString,
                                                          float* value) const {
    if (value == nullptr) return true;
    const float v = plugin.parseParameterText(index, valueString.Get());
    if (!(v >= 0.0f)) return false;  // the text does not parse (NaN counts as not parsing)
    *value = v;
    return true;
}

// --- Chunks

void AaxWrapperParameters::freeChunkCache() const {
    // The caller must hold chunkLock. The buffer goes back to the plug-in that allocated it, and
    // clearing both fields makes a second call harmless.
    if (chunkCache != nullptr && plugin != nullptr) plugin->freeBuffer(chunkCache);
    chunkCache = nullptr;
    chunkCacheSize = 0;
}

AAX_Result AaxWrapperParameters::GetNumberOfChunks(int32_t* oNumChunks) const {
    const AAX_Result r = AAX_CEffectParameters::GetNumberOfChunks(oNumChunks);
    // The plug-in's chunk comes after those of the base class: if the base reports one, the total
    // is 2 and the plug-in's chunk has index 1.
    if (r == AAX_SUCCESS) ++*oNumChunks;
    return r;
}

AAX_Result AaxWrapperParameters::GetChunkIDFromIndex(int32_t iIndex, AAX_CTypeID* oChunkID) const {
    int32_t sdkChunks = 0;
    AAX_CEffectParameters::GetNumberOfChunks(&sdkChunks);
    if (iIndex != sdkChunks) return AAX_CEffectParameters::GetChunkIDFromIndex(iIndex, oChunkID);
    if (oChunkID == nullptr) return AAX_ERROR_NULL_OBJECT;
    *oChunkID = kPluginChunkID;
    return AAX_SUCCESS;
}

// Takes the state snapshot that GetChunk() later copies, so that the size reported and the bytes
// delivered belong to the same saveState() call.
AAX_Result AaxWrapperParameters::GetChunkSize(AAX_CTypeID iChunkID, uint32_t* oSize) const {
    if (iChunkID != kPluginChunkID) return AAX_CEffectParameters::GetChunkSize(iChunkID, oSize);
    if (oSize == nullptr) return AAX_ERROR_NULL_OBJECT;
    if (plugin == nullptr) return AAX_ERROR_NOT_INITIALIZED;
    std::lock_guard<std::mutex> lock(chunkLock);
    // Done before saving, so that if saveState() throws the cache is empty rather than holding an
    // older state.
    freeChunkCache();
    void* buffer = nullptr;
    int32_t size = 0;
    try {
        size = plugin->saveState(&buffer);
    } catch (...) {
        return AAX_ERROR_NULL_OBJECT;  // no room for the chunk
    }
    // The buffer is kept even when the size is not positive, so the next freeChunkCache() still
    // returns it.
    chunkCache = buffer;
    chunkCacheSize = size > 0 && buffer != nullptr ? size : 0;
    *oSize = static_cast<uint32_t>(chunkCacheSize);
    return AAX_SUCCESS;
}

// Delivers the cached snapshot without saving again. The lock keeps another thread's
// GetChunkSize() from freeing the buffer during the copy.
AAX_Result AaxWrapperParameters::GetChunk(AAX_CTypeID iChunkID, AAX_SPlugInChunk* oChunk) const {
    if (iChunkID != kPluginChunkID) return AAX_CEffectParameters::GetChunk(iChunkID, oChunk);
    if (oChunk == nullptr) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> lock(chunkLock);
    // fSize is the room the host made (the size GetChunkSize reported); a larger cache (a
    // second GetChunkSize in between) is refused rather than written past it.
    if (oChunk->fSize < chunkCacheSize) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    if (chunkCacheSize > 0) std::memcpy(oChunk->fData, chunkCache, static_cast<std::size_t>(chunkCacheSize));
    // Reports the bytes really written: room for 512 with a cache of 300 ends as 300.
    oChunk->fSize = chunkCacheSize;
    return AAX_SUCCESS;
}

AAX_Result AaxWrapperParameters::SetChunk(AAX_CTypeID iChunkID, const AAX_SPlugInChunk* iChunk) {
    // Three identifiers are accepted for loading, but only kPluginChunkID is offered when saving,
    // so state from the other two is next saved under the plug-in's own.
    if (iChunkID != kPluginChunkID && iChunkID != kVslsChunkID && iChunkID != kJuceChunkID)
        return AAX_CEffectParameters::SetChunk(iChunkID, iChunk);
    if (iChunk == nullptr) return AAX_ERROR_NULL_OBJECT;
    if (iChunk->fSize <= 0) return AAX_SUCCESS;  // nothing to load
    if (plugin == nullptr) return AAX_ERROR_NOT_INITIALIZED;
    // A chunk the plug-in cannot read must not pass for a restored state.
    return plugin->loadState(iChunk->fData, iChunk->fSize) ? AAX_SUCCESS
                                                           : AAX_Result{AAX_ERROR_MALFORMED_CHUNK};
}

}  // namespace vexo::aax
