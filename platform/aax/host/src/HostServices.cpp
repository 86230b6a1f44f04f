// The host's services: controller, automation, transport, MIDI nodes, view container, unknown.
#include "aaxhost/HostServices.h"

#include <cmath>

namespace aaxhost {

// --- Controller

AAX_Result Controller::GetEffectID(AAX_IString* outEffectID) const {
    if (outEffectID == nullptr) return AAX_ERROR_NULL_OBJECT;
    outEffectID->Set(effectID.c_str());
    return AAX_SUCCESS;
}

AAX_Result Controller::GetSampleRate(AAX_CSampleRate* outSampleRate) const {
    if (outSampleRate == nullptr) return AAX_ERROR_NULL_OBJECT;
    // The caller's variable keeps its old value when the service is set not to answer, as the
    // refusal comes before the write.
    if (!answersSampleRate) return AAX_ERROR_UNIMPLEMENTED;
    *outSampleRate = sampleRate;
    return AAX_SUCCESS;
}

AAX_Result Controller::GetInputStemFormat(AAX_EStemFormat* outStemFormat) const {
    if (outStemFormat == nullptr) return AAX_ERROR_NULL_OBJECT;
    // One flag governs both stem queries, so input and output formats are answered or refused
    // together.
    if (!answersStems) return AAX_ERROR_UNIMPLEMENTED;
    *outStemFormat = inputStem;
    return AAX_SUCCESS;
}

AAX_Result Controller::GetOutputStemFormat(AAX_EStemFormat* outStemFormat) const {
    if (outStemFormat == nullptr) return AAX_ERROR_NULL_OBJECT;
    if (!answersStems) return AAX_ERROR_UNIMPLEMENTED;
    *outStemFormat = outputStem;
    return AAX_SUCCESS;
}

AAX_Result Controller::GetSignalLatency(int32_t* outSamples) const {
    if (outSamples == nullptr) return AAX_ERROR_NULL_OBJECT;
    if (!answersLatency) return AAX_ERROR_UNIMPLEMENTED;
    *outSamples = mLatency.load();
    return AAX_SUCCESS;
}

AAX_Result Controller::SetSignalLatency(int32_t inNumSamples) {
    // The count matters apart from the value: Instance::hostLatency trusts the stored latency once
    // this count is above zero, so even a call that sets 0 overrides the component's declared
    // latency.
    mSetLatencyCalls.fetch_add(1);
    mLatency.store(inNumSamples);
    return AAX_SUCCESS;
}

AAX_Result Controller::GetHostName(AAX_IString* outHostNameString) const {
    if (outHostNameString == nullptr) return AAX_ERROR_NULL_OBJECT;
    outHostNameString->Set(hostName.c_str());
    return AAX_SUCCESS;
}

AAX_Result Controller::PostPacket(AAX_CFieldIndex inFieldIndex, const void* inPayloadP,
                                  uint32_t inPayloadSize) {
    // A null payload is accepted only for an empty packet. With a size above zero it is refused
    // before it is counted.
    if (inPayloadP == nullptr && inPayloadSize > 0) return AAX_ERROR_NULL_OBJECT;
    mPosted.fetch_add(1);
    // The sink runs inside this call. Instance::create binds it to Instance::deliver, which copies
    // the bytes into the port, so the payload need not outlive the call.
    if (packetSink) packetSink(inFieldIndex, inPayloadP, inPayloadSize);
    return AAX_SUCCESS;
}

// --- AutomationDelegate

void AutomationDelegate::apply(const std::string& id, double value) const {
    if (mEffect == nullptr) return;
    // The new value goes in before the coefficients are generated, so the packets made from them
    // reflect it. The ID is compared and passed as text, not by address.
    mEffect->UpdateParameterNormalizedValue(id.c_str(), value, AAX_eUpdateSource_Parameter);
    mEffect->GenerateCoefficients();
}

// Takes requests in the order they were posted, so the last value posted for a parameter wins. The
// lock covers only the removal of one request; apply runs without it, because the plug-in may post
// again from inside the update. In deferred mode such a request joins the queue and is handled by
// this same loop.
void AutomationDelegate::flush() {
    for (;;) {
        std::pair<std::string, double> request;
        {
            std::lock_guard<std::mutex> lock(mLock);
            if (mPending.empty()) return;
            request = std::move(mPending.front());
            mPending.pop_front();
        }
        apply(request.first, request.second);
    }
}

AAX_Result AutomationDelegate::RegisterParameter(AAX_CParamID iParameterID) {
    if (iParameterID == nullptr) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> lock(mLock);
    // Duplicates are kept: registering one ID twice needs two calls to UnregisterParameter to
    // remove it.
    mRegistered.emplace_back(iParameterID);
    return AAX_SUCCESS;
}

AAX_Result AutomationDelegate::UnregisterParameter(AAX_CParamID iParameterID) {
    if (iParameterID == nullptr) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> lock(mLock);
    for (auto it = mRegistered.begin(); it != mRegistered.end(); ++it)
        if (*it == iParameterID) {
            // Erasing invalidates the iterator, so the loop must stop here. An ID that was not
            // registered still gives success.
            mRegistered.erase(it);
            break;
        }
    return AAX_SUCCESS;
}

// Records the request in either mode, then queues it for flush in deferred mode or applies it
// before returning. Callers therefore see the new value at once only when the mode is not
// deferred.
AAX_Result AutomationDelegate::PostSetValueRequest(AAX_CParamID iParameterID, double normalizedValue) const {
    if (iParameterID == nullptr) return AAX_ERROR_NULL_OBJECT;
    {
        std::lock_guard<std::mutex> lock(mLock);
        // This record is separate from mPending: flush empties the queue but leaves the record,
        // and clearRecords does the opposite.
        mSetRequests.emplace_back(iParameterID, normalizedValue);
        if (mMode == Mode::Deferred) {
            mPending.emplace_back(iParameterID, normalizedValue);
            return AAX_SUCCESS;
        }
    }
    // Outside the lock: the update runs the plug-in's packet handlers, which may ask again.
    apply(iParameterID, normalizedValue);
    return AAX_SUCCESS;
}

AAX_Result AutomationDelegate::PostCurrentValue(AAX_CParamID iParameterID, double) const {
    // The value is ignored and nothing is recorded; only the ID is checked.
    return iParameterID != nullptr ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AutomationDelegate::PostTouchRequest(AAX_CParamID iParameterID) {
    if (iParameterID == nullptr) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> lock(mLock);
    mTouches.emplace_back(iParameterID);
    return AAX_SUCCESS;
}

AAX_Result AutomationDelegate::PostReleaseRequest(AAX_CParamID iParameterID) {
    if (iParameterID == nullptr) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> lock(mLock);
    mReleases.emplace_back(iParameterID);
    return AAX_SUCCESS;
}

AAX_Result AutomationDelegate::GetTouchState(AAX_CParamID iParameterID, AAX_CBoolean* outTouched) {
    if (iParameterID == nullptr || outTouched == nullptr) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> lock(mLock);
    // The state is worked out from the records: two touches and one release of an ID leave 2 - 1 =
    // 1, still touched, and a second release brings it to 0. Extra releases push the balance below
    // zero, which also reads as untouched.
    int balance = 0;
    for (const auto& t : mTouches) balance += t == iParameterID;
    for (const auto& r : mReleases) balance -= r == iParameterID;
    *outTouched = balance > 0;
    return AAX_SUCCESS;
}

std::vector<std::string> AutomationDelegate::registered() const {
    // The getters return copies made under the lock, so a caller can walk the result while other
    // threads keep posting.
    std::lock_guard<std::mutex> lock(mLock);
    return mRegistered;
}
std::vector<std::pair<std::string, double>> AutomationDelegate::setRequests() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mSetRequests;
}
std::vector<std::string> AutomationDelegate::touches() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mTouches;
}
std::vector<std::string> AutomationDelegate::releases() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mReleases;
}
// Registrations and queued requests survive. Since GetTouchState counts these records, a parameter
// that was held reads as untouched afterwards, and a later release alone drives its balance
// negative.
void AutomationDelegate::clearRecords() {
    std::lock_guard<std::mutex> lock(mLock);
    mSetRequests.clear();
    mTouches.clear();
    mReleases.clear();
}

// --- Transport

AAX_Result Transport::GetCurrentTempo(double* TempoBPM) const {
    if (TempoBPM == nullptr) return AAX_ERROR_NULL_OBJECT;
    *TempoBPM = tempo;
    return AAX_SUCCESS;
}

AAX_Result Transport::GetCurrentMeter(int32_t* MeterNumerator, int32_t* MeterDenominator) const {
    if (MeterNumerator == nullptr || MeterDenominator == nullptr) return AAX_ERROR_NULL_OBJECT;
    *MeterNumerator = meterNumerator;
    *MeterDenominator = meterDenominator;
    return AAX_SUCCESS;
}

AAX_Result Transport::IsTransportPlaying(bool* isPlaying) const {
    if (isPlaying == nullptr) return AAX_ERROR_NULL_OBJECT;
    *isPlaying = playing;
    return AAX_SUCCESS;
}

AAX_Result Transport::GetCurrentTickPosition(int64_t* TickPosition) const {
    // The null check is left to GetCustomTickPosition.
    return GetCustomTickPosition(TickPosition, sampleLocation);
}

AAX_Result Transport::GetCurrentLoopPosition(bool* bLooping, int64_t* LoopStartTick,
                                             int64_t* LoopEndTick) const {
    if (bLooping == nullptr || LoopStartTick == nullptr || LoopEndTick == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *bLooping = looping;
    *LoopStartTick = loopStartTick;
    *LoopEndTick = loopEndTick;
    return AAX_SUCCESS;
}

AAX_Result Transport::GetCurrentNativeSampleLocation(int64_t* SampleLocation) const {
    if (SampleLocation == nullptr) return AAX_ERROR_NULL_OBJECT;
    *SampleLocation = sampleLocation;
    return AAX_SUCCESS;
}

AAX_Result Transport::GetCustomTickPosition(int64_t* oTickPosition, int64_t iSampleLocation) const {
    if (oTickPosition == nullptr) return AAX_ERROR_NULL_OBJECT;
    // Samples become quarter notes through tempo and rate: 48000 samples at 120 BPM and 48000 Hz
    // give 48000 * 120 / 60 / 48000 = 2 quarters. A rate of zero yields position 0 rather than a
    // division by zero. The product with ticksPerQuarter is rounded to the nearest tick, so a
    // floating-point result just under a whole tick does not lose one.
    const double quarters =
        sampleRate > 0.0 ? static_cast<double>(iSampleLocation) * tempo / 60.0 / sampleRate : 0.0;
    *oTickPosition = static_cast<int64_t>(std::llround(quarters * ticksPerQuarter));
    return AAX_SUCCESS;
}

AAX_Result Transport::GetBarBeatPosition(int32_t* Bars, int32_t* Beats, int64_t* DisplayTicks,
                                         int64_t SampleLocation) const {
    if (Bars == nullptr || Beats == nullptr || DisplayTicks == nullptr) return AAX_ERROR_NULL_OBJECT;
    int64_t ticks = 0;
    // The result can be ignored, since a null output is the only failure and ticks is a local.
    GetCustomTickPosition(&ticks, SampleLocation);
    // A beat here is the meter's denominator note, not a quarter. With 960 ticks per quarter, a
    // meter of 6/8 gives 960 * 4 / 8 = 480 ticks. The cast widens before the multiplication.
    const int64_t ticksPerMeterBeat =
        meterDenominator > 0 ? static_cast<int64_t>(ticksPerQuarter) * 4 / meterDenominator : ticksPerQuarter;
    // Beats are counted from the start of the song, then split into bars. With 480 ticks per beat
    // in 6/8, tick 3400 is beat 7, so it shows as bar 7 / 6 + 1 = 2, beat 7 % 6 + 1 = 2, with 3400
    // % 480 = 40 ticks left. Bars and beats start at 1, ticks at 0.
    const int64_t beat = ticksPerMeterBeat > 0 ? ticks / ticksPerMeterBeat : 0;
    // A meter without a positive numerator counts as four beats to the bar, which also keeps the
    // divisor above zero.
    const int64_t perBar = meterNumerator > 0 ? meterNumerator : 4;
    *Bars = static_cast<int32_t>(beat / perBar + 1);
    *Beats = static_cast<int32_t>(beat % perBar + 1);
    *DisplayTicks = ticksPerMeterBeat > 0 ? ticks % ticksPerMeterBeat : 0;
    return AAX_SUCCESS;
}

AAX_Result Transport::GetTicksPerQuarter(uint32_t* ticks) const {
    if (ticks == nullptr) return AAX_ERROR_NULL_OBJECT;
    *ticks = ticksPerQuarter;
    return AAX_SUCCESS;
}

AAX_Result Transport::GetCurrentTicksPerBeat(uint32_t* ticks) const {
    // The answer comes from a field of its own. GetBarBeatPosition derives its beat length from
    // ticksPerQuarter and the denominator instead, so a change of meter does not alter this value.
    if (ticks == nullptr) return AAX_ERROR_NULL_OBJECT;
    *ticks = ticksPerBeat;
    return AAX_SUCCESS;
}

// --- MidiNode

AAX_CMidiStream* MidiNode::GetNodeBuffer() {
    // The stream is refreshed on each call and points straight into packets. Adding or removing
    // packets can move that memory, so the buffer must be fetched again after a change.
    mStream.mBufferSize = static_cast<uint32_t>(packets.size());
    mStream.mBuffer = packets.empty() ? nullptr : packets.data();
    return &mStream;
}

AAX_Result MidiNode::PostMIDIPacket(AAX_CMidiPacket* packet) {
    if (packet == nullptr) return AAX_ERROR_NULL_OBJECT;
    // Packets from the plug-in are copied into a list apart from the incoming packets, so they do
    // not come back through GetNodeBuffer.
    posted.push_back(*packet);
    return AAX_SUCCESS;
}

// --- ViewContainer

AAX_Result ViewContainer::GetModifiers(uint32_t* outModifiers) {
    if (outModifiers == nullptr) return AAX_ERROR_NULL_OBJECT;
    *outModifiers = modifiers;
    return AAX_SUCCESS;
}

AAX_Result ViewContainer::SetViewSize(AAX_Point& inSize) {
    lastSize = inSize;
    return AAX_SUCCESS;
}

AAX_Result ViewContainer::record(const char* kind, AAX_CParamID id, uint32_t mods) {
    // A null ID is stored as an empty string, because a std::string cannot be built from null.
    mouseCalls.push_back({kind, id != nullptr ? id : "", mods});
    // The callback runs after the call is stored, so it can already find it in mouseCalls. The
    // plug-in is still inside its mouse call at this point.
    if (onMouseCall) onMouseCall();
    return mouseResult;
}

AAX_Result ViewContainer::HandleParameterMouseDown(AAX_CParamID id, uint32_t mods) {
    return record("down", id, mods);
}
AAX_Result ViewContainer::HandleParameterMouseDrag(AAX_CParamID id, uint32_t mods) {
    return record("drag", id, mods);
}
AAX_Result ViewContainer::HandleParameterMouseUp(AAX_CParamID id, uint32_t mods) {
    return record("up", id, mods);
}

ACFRESULT ViewContainer::QueryInterface(const acfIID& iid, void** ppOut) {
    if (ppOut == nullptr) return ACF_E_POINTER;
    *ppOut = nullptr;
    // The cast to the interface must come before the conversion to void*, which would otherwise
    // lose any offset between this object and its interface base.
    if (!(iid == IID_IAAXViewContainerV1)) return ACF_E_NOINTERFACE;
    *ppOut = static_cast<AAX_IViewContainer*>(this);
    return ACF_OK;
}

// --- Host

ACFRESULT Host::QueryInterface(const acfIID& iid, void** ppOut) {
    if (ppOut == nullptr) return ACF_E_POINTER;
    *ppOut = nullptr;
    // Each pointer is converted to its interface type first, because the caller gets only a void*
    // and reads it as that interface.
    if (iid == IID_IAAXControllerV1)
        *ppOut = static_cast<AAX_IController*>(controller);
    else if (iid == IID_IAAXAutomationDelegateV1)
        *ppOut = static_cast<AAX_IAutomationDelegate*>(automation);
    else if (iid == IID_IAAXTransportV1)
        *ppOut = static_cast<AAX_ITransport*>(transport);
    else if (iid == IID_IAAXEffectParametersV1)
        *ppOut = effectParameters;
    else if (iid == IID_IAAXCollectionV1)
        *ppOut = collection;
    // The test is on the pointer, not the ID, so a known service that is not set is refused like
    // an unknown one. The collection is thus available only while Module::open registers the
    // plug-in, and the effect parameters only through the GUI's host.
    return *ppOut != nullptr ? ACF_OK : ACF_E_NOINTERFACE;
}

}  // namespace aaxhost
