// The data model of one plug-in instance: the interface the host calls, and the base class that
// keeps the parameters, their packets, the host's services and the data model's own state chunk.
#pragma once

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "aax/ACF.h"
#include "aax/HostInterfaces.h"
#include "aax/PacketDispatcher.h"
#include "aax/ParameterManager.h"
#include "aax/Strings.h"
#include "aax/Types.h"

// Holds the parameters of one plug-in instance and answers the host's questions about them.
// Initialize comes first, since it finds the host's services and runs the plug-in's EffectInit. An
// edit then travels in a loop: the plug-in asks the automation delegate, the host decides and
// calls UpdateParameterNormalizedValue, and GenerateCoefficients deals with the packets marked by
// that call. Saved state takes a separate path through the chunk methods. The base class keeps the
// parameter manager and packet dispatcher that subclasses fill, and its object count feeds the
// module's unload check.
class AAX_IEffectParameters {
public:
    virtual ~AAX_IEffectParameters() {}

    virtual AAX_Result Initialize(IACFUnknown* iController) = 0;
    virtual AAX_Result Uninitialize() = 0;
    // The data is untyped, so an implementation has to check both the notification type and the
    // size before it casts the pointer.
    virtual AAX_Result NotificationReceived(AAX_CTypeID inNotificationType, const void* inNotificationData,
                                            uint32_t inNotificationDataSize) = 0;

    virtual AAX_Result GetNumberOfParameters(int32_t* oNumControls) const = 0;
    virtual AAX_Result GetMasterBypassParameter(AAX_IString* oIDString) const = 0;
    virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID iParameterID,
                                                 AAX_CBoolean* oAutomatable) const = 0;
    virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID iParameterID, int32_t* oNumSteps) const = 0;
    virtual AAX_Result GetParameterName(AAX_CParamID iParameterID, AAX_IString* oName) const = 0;
    virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID iParameterID,
                                                          double* oValue) const = 0;
    virtual AAX_Result GetParameterType(AAX_CParamID iParameterID,
                                        AAX_EParameterType* oParameterType) const = 0;
    virtual AAX_Result GetParameterValueString(AAX_CParamID iParameterID, AAX_IString* oValueString,
                                               int32_t iMaxLength) const = 0;
    // The result is a double whatever the parameter's own type. In terms of the delegates, the
    // text goes through StringToValue and the real value through RealToNormalized.
    virtual AAX_Result GetParameterValueFromString(AAX_CParamID iParameterID, double* oValue,
                                                   const AAX_IString& iValueString) const = 0;
    // Formats a value the parameter need not have at the moment; being const, it leaves the
    // current value alone. A host can so label any point of an automation curve.
    virtual AAX_Result GetParameterStringFromValue(AAX_CParamID iParameterID, double iValue,
                                                   AAX_IString* oValueString, int32_t iMaxLength) const = 0;
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID iParameterID, double* oValuePtr) const = 0;
    // Distinct from UpdateParameterNormalizedValue, which carries the value the host has accepted.
    // Treating the two as one would bypass the host's decision on automation.
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID iParameterID, double iValue) = 0;
    // The inverse of GetParameterIDFromIndex: the two must agree for every index below the count
    // from GetNumberOfParameters, or the host would address the wrong parameter.
    virtual AAX_Result GetParameterIndex(AAX_CParamID iParameterID, int32_t* oControlIndex) const = 0;
    virtual AAX_Result GetParameterIDFromIndex(int32_t iControlIndex,
                                               AAX_IString* oParameterIDString) const = 0;
    // Touch and release mark the start and end of a gesture, so each touch needs its release. The
    // resulting state comes back through UpdateParameterTouch.
    virtual AAX_Result TouchParameter(AAX_CParamID iParameterID) = 0;
    virtual AAX_Result ReleaseParameter(AAX_CParamID iParameterID) = 0;
    virtual AAX_Result UpdateParameterTouch(AAX_CParamID iParameterID, AAX_CBoolean iTouchState) = 0;
    // The host's accepted value; marks the parameter's packets for the next GenerateCoefficients.
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID iParameterID, double iValue,
                                                      AAX_EUpdateSource iSource) = 0;
    // Comes after the updates, so several changes to one parameter can be settled in one pass over
    // the marked packets.
    virtual AAX_Result GenerateCoefficients() = 0;
    // Fills a private-data field of a new algorithm context.
    virtual AAX_Result ResetFieldData(AAX_CFieldIndex inFieldIndex, void* oData,
                                      uint32_t inDataSize) const = 0;

    // Saving goes step by step: the count, the identifier at each index, the size, and then the
    // data, which goes into memory the caller provides.
    virtual AAX_Result GetNumberOfChunks(int32_t* oNumChunks) const = 0;
    virtual AAX_Result GetChunkIDFromIndex(int32_t iIndex, AAX_CTypeID* oChunkID) const = 0;
    // The caller relies on this size when it provides memory for GetChunk, so both must describe
    // the same state.
    virtual AAX_Result GetChunkSize(AAX_CTypeID iChunkID, uint32_t* oSize) const = 0;
    virtual AAX_Result GetChunk(AAX_CTypeID iChunkID, AAX_SPlugInChunk* oChunk) const = 0;
    virtual AAX_Result SetChunk(AAX_CTypeID iChunkID, const AAX_SPlugInChunk* iChunk) = 0;
    // A running count rather than a flag: a host can compare it with the number it saw last to
    // tell whether the state has changed since.
    virtual AAX_Result GetNumberOfChanges(int32_t* oNumChanges) const = 0;
};

// The data model's own chunk: every parameter's normalised value by identifier.
inline constexpr AAX_CTypeID kAAX_DefaultChunkID = 0x656C636B;  // 'elck'

class AAX_CEffectParameters : public AAX_IEffectParameters {
public:
    AAX_CEffectParameters();
    ~AAX_CEffectParameters() override;
    // An instance is tied to its own host services, parameters and place in the live-object count,
    // so it cannot be copied. The atomic counter would rule out an implicit copy as well.
    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

    // Finds the host's controller, automation and transport, then runs EffectInit once.
    AAX_Result Initialize(IACFUnknown* iController) override;
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived(AAX_CTypeID inNotificationType, const void* inNotificationData,
                                    uint32_t inNotificationDataSize) override;

    AAX_Result GetNumberOfParameters(int32_t* oNumControls) const override;
    AAX_Result GetMasterBypassParameter(AAX_IString* oIDString) const override;
    AAX_Result GetParameterIsAutomatable(AAX_CParamID iParameterID,
                                         AAX_CBoolean* oAutomatable) const override;
    AAX_Result GetParameterNumberOfSteps(AAX_CParamID iParameterID, int32_t* oNumSteps) const override;
    AAX_Result GetParameterName(AAX_CParamID iParameterID, AAX_IString* oName) const override;
    AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID iParameterID, double* oValue) const override;
    AAX_Result GetParameterType(AAX_CParamID iParameterID, AAX_EParameterType* oParameterType) const override;
    AAX_Result GetParameterValueString(AAX_CParamID iParameterID, AAX_IString* oValueString,
                                       int32_t iMaxLength) const override;
    AAX_Result GetParameterValueFromString(AAX_CParamID iParameterID, double* oValue,
                                           const AAX_IString& iValueString) const override;
    AAX_Result GetParameterStringFromValue(AAX_CParamID iParameterID, double iValue,
                                           AAX_IString* oValueString, int32_t iMaxLength) const override;
    AAX_Result GetParameterNormalizedValue(AAX_CParamID iParameterID, double* oValuePtr) const override;
    AAX_Result SetParameterNormalizedValue(AAX_CParamID iParameterID, double iValue) override;
    AAX_Result GetParameterIndex(AAX_CParamID iParameterID, int32_t* oControlIndex) const override;
    AAX_Result GetParameterIDFromIndex(int32_t iControlIndex, AAX_IString* oParameterIDString) const override;
    AAX_Result TouchParameter(AAX_CParamID iParameterID) override;
    AAX_Result ReleaseParameter(AAX_CParamID iParameterID) override;
    AAX_Result UpdateParameterTouch(AAX_CParamID iParameterID, AAX_CBoolean iTouchState) override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID iParameterID, double iValue,
                                              AAX_EUpdateSource iSource) override;
    AAX_Result GenerateCoefficients() override;
    // Being const, it can write to oData but not change the data model. A subclass whose algorithm
    // has private data overrides it to set the field's starting contents.
    AAX_Result ResetFieldData(AAX_CFieldIndex inFieldIndex, void* oData, uint32_t inDataSize) const override;

    // A subclass that adds a chunk must extend this and the next four methods together and pass
    // kAAX_DefaultChunkID on to the base versions; otherwise the parameter values drop out of the
    // saved state.
    AAX_Result GetNumberOfChunks(int32_t* oNumChunks) const override;
    AAX_Result GetChunkIDFromIndex(int32_t iIndex, AAX_CTypeID* oChunkID) const override;
    AAX_Result GetChunkSize(AAX_CTypeID iChunkID, uint32_t* oSize) const override;
    AAX_Result GetChunk(AAX_CTypeID iChunkID, AAX_SPlugInChunk* oChunk) const override;
    AAX_Result SetChunk(AAX_CTypeID iChunkID, const AAX_SPlugInChunk* iChunk) override;
    AAX_Result GetNumberOfChanges(int32_t* oNumChanges) const override;

    // This pointer and the other two services are null before Initialize, and may stay null
    // afterwards if the host does not answer for that interface, so callers should test them.
    AAX_IController* Controller() { return mController; }
    // The const overloads give access only to the const calls of a service: a const method can
    // read the sample rate, but cannot call PostPacket or SetSignalLatency.
    const AAX_IController* Controller() const { return mController; }
    AAX_ITransport* Transport() { return mTransport; }
    const AAX_ITransport* Transport() const { return mTransport; }
    AAX_IAutomationDelegate* AutomationDelegate() { return mAutomationDelegate; }
    const AAX_IAutomationDelegate* AutomationDelegate() const { return mAutomationDelegate; }

    // Live data models and GUIs of the module, for ACFCanUnloadNow.
    static int32_t LiveObjectCount();

protected:
    // The plug-in's set-up: parameters and packets, channel configuration, sample rate.
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

    AAX_CParameterManager mParameterManager;
    // Declared after mParameterManager and therefore destroyed before it. Keep this order if
    // anything in the dispatcher refers to a parameter.
    AAX_CPacketDispatcher mPacketDispatcher;
    // Parameters the data model's own chunk leaves out (the master bypass).
    std::set<std::string> mFilteredParameters;

private:
    // Builds the bytes afresh and returns them by value. The class keeps no cached chunk that
    // would have to be refreshed when a parameter changes.
    std::vector<unsigned char> SerializeDefaultChunk() const;

    // Plain pointers to objects of the host, with no owning wrapper: destroying the members
    // releases nothing by itself.
    AAX_IController* mController = nullptr;
    AAX_ITransport* mTransport = nullptr;
    AAX_IAutomationDelegate* mAutomationDelegate = nullptr;
    // Remembers that set-up has been done, so that a repeated Initialize does not run EffectInit
    // again and add the same parameters twice.
    bool mInitialized = false;
    // Atomic, so one thread can raise the count while another reads it without a lock.
    std::atomic<int32_t> mNumPlugInChanges{0};
};

// The data-model factory a plug-in registers as procedure kAAX_ProcPtrID_Create_EffectParameters.
typedef AAX_CEffectParameters* (*AAX_CCreateEffectParametersProc)();

namespace aax_detail {
// Counts live data models and GUIs, so the module knows when it may be unloaded.
void objectCreated();
// Must be matched one to one with objectCreated. A missed call would keep AAXCanUnloadNow at
// ACF_FALSE for good, while an extra one could let the module be unloaded with an object still
// alive.
void objectDestroyed();
}  // namespace aax_detail
