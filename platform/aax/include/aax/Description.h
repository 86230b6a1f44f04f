// The description interfaces through which a plug-in tells the host what it offers: the collection,
// effect descriptors, component (algorithm) descriptors and property maps. The host implements them.
#pragma once

#include <cstddef>

#include "aax/Types.h"

// Carries a plug-in's description of itself to the host through pure interfaces that hold no
// state. The path runs inwards and back out: NewDescriptor on the collection,
// NewComponentDescriptor on the effect, fields and a process procedure on the component, then
// AddComponent and AddEffect to hand over what was filled in. Property maps can go along at three
// levels: the package, the effect and the process procedure. The calls that change a description
// report an AAX_Result, which the plug-in has to check itself, as nothing here throws or remembers
// an error.
class AAX_IPropertyMap {
public:
    virtual ~AAX_IPropertyMap() {}
    virtual AAX_CBoolean GetProperty(AAX_EProperty inProperty, AAX_CPropertyValue* outValue) const = 0;
    virtual AAX_Result AddProperty(AAX_EProperty inProperty, AAX_CPropertyValue inValue) = 0;
    virtual AAX_Result RemoveProperty(AAX_EProperty inProperty) = 0;
    virtual AAX_Result AddPropertyWithIDArray(AAX_EProperty inProperty,
                                              const AAX_SPlugInIdentifierTriad* inPluginIDs,
                                              uint32_t inNumPluginIDs) = 0;
    // Hands back a pointer to a constant array and its length, so the caller supplies two
    // variables rather than a buffer and may not change the entries.
    virtual AAX_CBoolean GetPropertyWithIDArray(AAX_EProperty inProperty,
                                                const AAX_SPlugInIdentifierTriad** outPluginIDs,
                                                uint32_t* outNumPluginIDs) const = 0;
};

// One algorithm: its context's fields in index order, its properties and its process procedure.
class AAX_IComponentDescriptor {
public:
    virtual ~AAX_IComponentDescriptor() {}
    virtual AAX_Result Clear() = 0;
    // The index given to this and the other field calls names a place in the algorithm's context,
    // so it must agree with the context structure that the process procedure reads.
    virtual AAX_Result AddAudioIn(AAX_CFieldIndex inFieldIndex) = 0;
    virtual AAX_Result AddAudioOut(AAX_CFieldIndex inFieldIndex) = 0;
    virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex inFieldIndex) = 0;
    virtual AAX_Result AddSampleRate(AAX_CFieldIndex inFieldIndex) = 0;
    virtual AAX_Result AddClock(AAX_CFieldIndex inFieldIndex) = 0;
    virtual AAX_Result AddSideChainIn(AAX_CFieldIndex inFieldIndex) = 0;
    virtual AAX_Result AddAuxOutputStem(AAX_CFieldIndex inFieldIndex, int32_t inStemFormat,
                                        const char inNameUTF8[]) = 0;
    // The index and size given here are what ResetFieldData on the data model later has to deal
    // with when it fills the field.
    virtual AAX_Result AddPrivateData(AAX_CFieldIndex inFieldIndex, int32_t inDataSize,
                                      uint32_t inOptions = AAX_ePrivateDataOptions_DefaultOptions) = 0;
    // Packets reach this port through AAX_IController::PostPacket with the same field index, so
    // the size posted there should match inPacketSize.
    virtual AAX_Result AddDataInPort(AAX_CFieldIndex inFieldIndex, uint32_t inPacketSize,
                                     AAX_EDataInPortType inPortType = AAX_eDataInPortType_Buffered) = 0;
    virtual AAX_Result AddMIDINode(AAX_CFieldIndex inFieldIndex, AAX_EMIDINodeType inNodeType,
                                   const char inNodeName[], uint32_t channelMask) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() const = 0;
    // Only the process procedure has to be given. C++ takes default arguments from the static type
    // of the call, so an override that declares different defaults would behave differently when
    // called through this interface.
    virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc inProcessProc,
                                             AAX_IPropertyMap* inProperties = nullptr,
                                             AAX_CInstanceInitProc inInstanceInitProc = nullptr,
                                             AAX_CBackgroundProc inBackgroundProc = nullptr,
                                             AAX_CSelector* outProcID = nullptr) = 0;
};

// One effect: names, category, factory procedures and components.
class AAX_IEffectDescriptor {
public:
    virtual ~AAX_IEffectDescriptor() {}
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() const = 0;
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* inComponentDescriptor) = 0;
    virtual AAX_Result AddName(const char* inPlugInName) = 0;
    virtual AAX_Result AddCategory(uint32_t inCategory) = 0;
    virtual AAX_Result AddCategoryBypassParameter(uint32_t inCategory, AAX_CParamID inParamID) = 0;
    // The pointer loses its type here, so inProcID alone tells the host what to cast it back to. A
    // factory registered under kAAX_ProcPtrID_Create_EffectParameters, for example, must have
    // exactly the type AAX_CCreateEffectParametersProc.
    virtual AAX_Result AddProcPtr(void* inProcPtr, AAX_CProcPtrID inProcID) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result SetProperties(AAX_IPropertyMap* inProperties) = 0;
};

// The package: its effects, manufacturer, names and version. Descriptors made by New* belong to
// the collection (or to the descriptor that made them) and die with it.
class AAX_ICollection {
public:
    virtual ~AAX_ICollection() {}
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    // The last step for an effect: the descriptor should come from NewDescriptor of this
    // collection, which owns it, so the plug-in must not delete it afterwards.
    virtual AAX_Result AddEffect(const char* inEffectID, AAX_IEffectDescriptor* inEffectDescriptor) = 0;
    virtual AAX_Result SetManufacturerName(const char* inPackageName) = 0;
    virtual AAX_Result AddPackageName(const char* inPackageName) = 0;
    virtual AAX_Result SetPackageVersion(uint32_t inVersion) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result SetProperties(AAX_IPropertyMap* inProperties) = 0;
};
