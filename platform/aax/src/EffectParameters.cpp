// AAX_CEffectParameters: the data model's parameters, packets, host services and its own chunk.
#include "aax/EffectParameters.h"

#include <cstring>

#include "DefaultChunk.h"

namespace {

// Connects the host to a plug-in's parameters. Initialize fetches the host's services, hands them
// to the parameter manager and packet dispatcher, then runs EffectInit. A newly set value goes to
// its parameter, which may ask the host for it; an accepted value arrives through
// UpdateParameterNormalizedValue, which marks the packets dirty, and GenerateCoefficients sends
// them on to the algorithm. The chunk functions save and restore normalised values by identifier,
// leaving out the filtered parameters.
std::atomic<int32_t> gLiveObjects{0};

}  // namespace

namespace aax_detail {
// Relaxed order is enough, as the count stands alone and orders no other data. Each call needs its
// partner in the destructor, or the count drifts.
void objectCreated() { gLiveObjects.fetch_add(1, std::memory_order_relaxed); }
void objectDestroyed() { gLiveObjects.fetch_sub(1, std::memory_order_relaxed); }
}  // namespace aax_detail

int32_t AAX_CEffectParameters::LiveObjectCount() { return gLiveObjects.load(std::memory_order_relaxed); }

AAX_CEffectParameters::AAX_CEffectParameters() {
    aax_detail::objectCreated();
    // The host keeps the bypass state itself; a restored chunk must not switch it.
    mFilteredParameters.insert(cDefaultMasterBypassID);
}

AAX_CEffectParameters::~AAX_CEffectParameters() { aax_detail::objectDestroyed(); }

// A service the host does not offer is left null and is no error here. mInitialized is set before
// EffectInit, so a failed EffectInit cannot be retried on the same object.
AAX_Result AAX_CEffectParameters::Initialize(IACFUnknown* iController) {
    if (mInitialized) return AAX_ERROR_UNIMPLEMENTED;  // a data model is initialised once
    mController = AAX_QueryInterface<AAX_IController>(iController, IID_IAAXControllerV1);
    mTransport = AAX_QueryInterface<AAX_ITransport>(iController, IID_IAAXTransportV1);
    mAutomationDelegate =
        AAX_QueryInterface<AAX_IAutomationDelegate>(iController, IID_IAAXAutomationDelegateV1);
    // Both need the host's services before EffectInit, where a plug-in adds its parameters and
    // packets.
    mParameterManager.Initialize(mAutomationDelegate);
    mPacketDispatcher.Initialize(mController, &mParameterManager);
    mInitialized = true;
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize() {
    // The parameters go while the manager still has the automation delegate, so their removal can
    // still reach the host.
    mParameterManager.RemoveAllParameters();
    // Nothing may reach the host's services after it let the instance go.
    mPacketDispatcher.Initialize(nullptr, &mParameterManager);
    mParameterManager.Initialize(nullptr);
    mController = nullptr;
    mTransport = nullptr;
    mAutomationDelegate = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::NotificationReceived(AAX_CTypeID, const void*, uint32_t) {
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* oNumControls) const {
    if (oNumControls == nullptr) return AAX_ERROR_NULL_OBJECT;
    *oNumControls = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(AAX_IString* oIDString) const {
    if (oIDString == nullptr) return AAX_ERROR_NULL_OBJECT;
    oIDString->Set(cDefaultMasterBypassID);
    return AAX_SUCCESS;
}

namespace {

// Looks the parameter up and checks the out pointer before the query reads it.
template <class Out, class Query>
AAX_Result queryParameter(const AAX_CParameterManager& manager, AAX_CParamID id, Out* out, Query query) {
    // A wrong identifier is reported before a null pointer when both apply. The query gets
    // references, so it needs no checks of its own, and its result is returned unchanged.
    const AAX_IParameter* param = manager.GetParameterByID(id);
    if (param == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
    if (out == nullptr) return AAX_ERROR_NULL_OBJECT;
    return query(*param, *out);
}

}  // namespace

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID iParameterID,
                                                            AAX_CBoolean* oAutomatable) const {
    return queryParameter(mParameterManager, iParameterID, oAutomatable,
                          [](const AAX_IParameter& p, AAX_CBoolean& o) {
                              o = p.Automatable() ? 1 : 0;
                              return AAX_SUCCESS;
                          });
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID iParameterID,
                                                            int32_t* oNumSteps) const {
    return queryParameter(mParameterManager, iParameterID, oNumSteps,
                          [](const AAX_IParameter& p, int32_t& o) {
                              const uint32_t steps = p.GetNumberOfSteps();
                              // The host's type is signed: 3,000,000,000 steps would turn
                              // negative, so they are reported as 2147483647.
                              o = steps > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(steps);
                              return AAX_SUCCESS;
                          });
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID iParameterID, AAX_IString* oName) const {
    return queryParameter(mParameterManager, iParameterID, oName,
                          [](const AAX_IParameter& p, AAX_IString& o) {
                              o.Set(p.Name().Get());
                              return AAX_SUCCESS;
                          });
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID iParameterID,
                                                                     double* oValue) const {
    return queryParameter(mParameterManager, iParameterID, oValue, [](const AAX_IParameter& p, double& o) {
        o = p.GetNormalizedDefaultValue();
        return AAX_SUCCESS;
    });
}

AAX_Result AAX_CEffectParameters::GetParameterType(AAX_CParamID iParameterID,
                                                   AAX_EParameterType* oParameterType) const {
    return queryParameter(mParameterManager, iParameterID, oParameterType,
                          [](const AAX_IParameter& p, AAX_EParameterType& o) {
                              o = p.GetType();
                              return AAX_SUCCESS;
                          });
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID iParameterID,
                                                          AAX_IString* oValueString,
                                                          int32_t iMaxLength) const {
    return queryParameter(mParameterManager, iParameterID, oValueString,
                          [&](const AAX_IParameter& p, AAX_IString& o) {
                              // The text is built in a local string, so the host's string stays
                              // untouched when formatting fails.
                              AAX_CString text;
                              if (!p.GetValueString(iMaxLength, &text))
                                  return AAX_Result{AAX_ERROR_INVALID_STRING_CONVERSION};
                              o.Set(text.Get());
                              return AAX_Result{AAX_SUCCESS};
                          });
}

// Nothing is set: the caller gets the normalised value that the text stands for. The host's string
// is copied into the class the parameter expects.
AAX_Result AAX_CEffectParameters::GetParameterValueFromString(AAX_CParamID iParameterID, double* oValue,
                                                              const AAX_IString& iValueString) const {
    return queryParameter(mParameterManager, iParameterID, oValue, [&](const AAX_IParameter& p, double& o) {
        return p.GetNormalizedValueFromString(AAX_CString(iValueString), &o)
                   ? AAX_Result{AAX_SUCCESS}
                   : AAX_Result{AAX_ERROR_INVALID_STRING_CONVERSION};
    });
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID iParameterID, double iValue,
                                                              AAX_IString* oValueString,
                                                              int32_t iMaxLength) const {
    return queryParameter(mParameterManager, iParameterID, oValueString,
                          [&](const AAX_IParameter& p, AAX_IString& o) {
                              AAX_CString text;
                              if (!p.GetStringFromNormalizedValue(iValue, iMaxLength, text))
                                  return AAX_Result{AAX_ERROR_INVALID_STRING_CONVERSION};
                              o.Set(text.Get());
                              return AAX_Result{AAX_SUCCESS};
                          });
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID iParameterID,
                                                              double* oValuePtr) const {
    return queryParameter(mParameterManager, iParameterID, oValuePtr, [](const AAX_IParameter& p, double& o) {
        o = p.GetNormalizedValue();
        return AAX_SUCCESS;
    });
}

// A request, not always a change: with automation, the parameter keeps its old value until
// UpdateParameterNormalizedValue is called. The counter rises here and again on that update, so it
// tells that something changed, not how many times.
AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID iParameterID, double iValue) {
    AAX_IParameter* param = mParameterManager.GetParameterByID(iParameterID);
    if (param == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
    param->SetNormalizedValue(iValue);
    mNumPlugInChanges.fetch_add(1, std::memory_order_relaxed);
    return AAX_SUCCESS;
}

// An unknown identifier writes -1 as well as returning the error.
AAX_Result AAX_CEffectParameters::GetParameterIndex(AAX_CParamID iParameterID, int32_t* oControlIndex) const {
    if (oControlIndex == nullptr) return AAX_ERROR_NULL_OBJECT;
    *oControlIndex = mParameterManager.GetParameterIndex(iParameterID);
    return *oControlIndex >= 0 ? AAX_SUCCESS : AAX_ERROR_INVALID_PARAMETER_ID;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t iControlIndex,
                                                          AAX_IString* oParameterIDString) const {
    if (oParameterIDString == nullptr) return AAX_ERROR_NULL_OBJECT;
    const AAX_IParameter* param = mParameterManager.GetParameter(iControlIndex);
    if (param == nullptr) return AAX_ERROR_INVALID_PARAMETER_INDEX;
    oParameterIDString->Set(param->Identifier());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID iParameterID) {
    AAX_IParameter* param = mParameterManager.GetParameterByID(iParameterID);
    if (param == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
    param->Touch();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID iParameterID) {
    AAX_IParameter* param = mParameterManager.GetParameterByID(iParameterID);
    if (param == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
    param->Release();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterTouch(AAX_CParamID, AAX_CBoolean) { return AAX_SUCCESS; }

// The update source is not looked at, so parameter edits and chunk restores are handled alike.
AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID iParameterID, double iValue,
                                                                 AAX_EUpdateSource) {
    AAX_IParameter* param = mParameterManager.GetParameterByID(iParameterID);
    if (param == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
    param->UpdateNormalizedValue(iValue);
    // Comes after the store: were the packet marked first, a dispatch on another thread could send
    // the old value and clear the mark, and the new value would wait for the next change.
    mPacketDispatcher.SetDirty(iParameterID);
    mNumPlugInChanges.fetch_add(1, std::memory_order_relaxed);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GenerateCoefficients() { return mPacketDispatcher.Dispatch(); }

// The field is filled with zeros, whichever it is. A null pointer is accepted and skipped.
AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* oData, uint32_t inDataSize) const {
    if (oData != nullptr) std::memset(oData, 0, inDataSize);
    return AAX_SUCCESS;
}

// GetChunkSize and GetChunk both use this, so they agree on the layout. Records follow the
// manager's order, but SetChunk goes by identifier, so parameters can be reordered without losing
// saved values.
std::vector<unsigned char> AAX_CEffectParameters::SerializeDefaultChunk() const {
    aax_detail::ChunkValues values;
    for (int32_t i = 0; i < mParameterManager.NumParameters(); ++i) {
        const AAX_IParameter* p = mParameterManager.GetParameter(i);
        // Left out here and skipped again in SetChunk, in case a chunk holds one anyway.
        if (mFilteredParameters.count(p->Identifier()) == 0)
            values.emplace_back(p->Identifier(), p->GetNormalizedValue());
    }
    return aax_detail::writeDefaultChunk(values);
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* oNumChunks) const {
    if (oNumChunks == nullptr) return AAX_ERROR_NULL_OBJECT;
    *oNumChunks = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t iIndex, AAX_CTypeID* oChunkID) const {
    if (oChunkID == nullptr) return AAX_ERROR_NULL_OBJECT;
    if (iIndex != 0) return AAX_ERROR_INVALID_CHUNK_INDEX;
    *oChunkID = kAAX_DefaultChunkID;
    return AAX_SUCCESS;
}

// The size depends on the identifiers, not the values, as each value takes 8 bytes: Gain and Mix
// need 4 + (4 + 4 + 8) + (4 + 3 + 8) = 35. A size asked for earlier therefore still fits while the
// set of parameters is the same.
AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID iChunkID, uint32_t* oSize) const {
    if (oSize == nullptr) return AAX_ERROR_NULL_OBJECT;
    if (iChunkID != kAAX_DefaultChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
    *oSize = static_cast<uint32_t>(SerializeDefaultChunk().size());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID iChunkID, AAX_SPlugInChunk* oChunk) const {
    if (oChunk == nullptr) return AAX_ERROR_NULL_OBJECT;
    if (iChunkID != kAAX_DefaultChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
    const std::vector<unsigned char> bytes = SerializeDefaultChunk();
    // On entry fSize is the room, on return the bytes written. For 35 bytes of data, room for 40
    // comes back as 35, and room for 34 fails with the chunk untouched. The sign is tested first,
    // since a negative size would become huge as size_t.
    if (oChunk->fSize < 0 || static_cast<std::size_t>(oChunk->fSize) < bytes.size())
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    // fData is declared with one element; the rest lies in the room the host allocated behind it.
    std::memcpy(oChunk->fData, bytes.data(), bytes.size());
    oChunk->fSize = static_cast<int32_t>(bytes.size());
    oChunk->fChunkID = iChunkID;
    oChunk->fVersion = 1;
    return AAX_SUCCESS;
}

// The whole chunk is parsed before the first parameter changes, so a malformed one changes
// nothing.
AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID iChunkID, const AAX_SPlugInChunk* iChunk) {
    if (iChunk == nullptr) return AAX_ERROR_NULL_OBJECT;
    if (iChunkID != kAAX_DefaultChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
    aax_detail::ChunkValues values;
    if (iChunk->fSize < 0 ||
        !aax_detail::readDefaultChunk(iChunk->fData, static_cast<std::size_t>(iChunk->fSize), &values))
        return AAX_ERROR_MALFORMED_CHUNK;
    // Unknown identifiers are passed over, and parameters the chunk does not name keep their
    // values, so a chunk still loads after the parameter set has changed. Automatable parameters
    // ask the host for the restored value when there is automation.
    for (const auto& [id, value] : values)
        if (mFilteredParameters.count(id) == 0 && mParameterManager.GetParameterByID(id.c_str()) != nullptr)
            SetParameterNormalizedValue(id.c_str(), value);
    return AAX_SUCCESS;
}

// A caller can compare this with an earlier reading to see whether the plug-in's state may have
// changed.
AAX_Result AAX_CEffectParameters::GetNumberOfChanges(int32_t* oNumChanges) const {
    if (oNumChanges == nullptr) return AAX_ERROR_NULL_OBJECT;
    *oNumChanges = mNumPlugInChanges.load(std::memory_order_relaxed);
    return AAX_SUCCESS;
}
