// A host's collection that records every description call: the effect's names, procedures and
// components with their fields, stems and properties. It can fail a chosen New* call, so tests
// see what a plug-in does when the host runs out of room.
#pragma once

#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "aax/Description.h"

namespace aaxhost {

// Keeps what a plug-in describes as a tree of owned objects that can be read back afterwards. A
// Collection makes effect descriptors, an effect makes component descriptors, and all three make
// property maps; the maker owns what it made. Making an object does not list it: AddEffect,
// AddComponent and AddProcessProc_Native do the linking, and refuse an object that the same parent
// did not make. Links are plain pointers, so whatever is added to an object after linking still
// shows. One counter is shared by reference down the tree, which numbers New* calls in the order
// they happen, whatever the level.
class PropertyMap : public AAX_IPropertyMap {
public:
    AAX_CBoolean GetProperty(AAX_EProperty inProperty, AAX_CPropertyValue* outValue) const override;
    AAX_Result AddProperty(AAX_EProperty inProperty, AAX_CPropertyValue inValue) override;
    AAX_Result RemoveProperty(AAX_EProperty inProperty) override;
    AAX_Result AddPropertyWithIDArray(AAX_EProperty inProperty, const AAX_SPlugInIdentifierTriad* inPluginIDs,
                                      uint32_t inNumPluginIDs) override;
    AAX_CBoolean GetPropertyWithIDArray(AAX_EProperty inProperty,
                                        const AAX_SPlugInIdentifierTriad** outPluginIDs,
                                        uint32_t* outNumPluginIDs) const override;

    bool has(AAX_EProperty property) const;
    // The value, or fallback when the property is absent.
    AAX_CPropertyValue value(AAX_EProperty property, AAX_CPropertyValue fallback = 0) const;
    // Property ids in the order they were added (id arrays included).
    const std::vector<AAX_EProperty>& order() const { return mOrder; }
    const std::vector<AAX_SPlugInIdentifierTriad>* idArray(AAX_EProperty property) const;

private:
    // Values and id arrays are stored apart, so one property may have both. GetProperty and
    // value() look here and do not see arrays.
    std::map<AAX_EProperty, AAX_CPropertyValue> mValues;
    std::map<AAX_EProperty, std::vector<AAX_SPlugInIdentifierTriad>> mIdArrays;
    // An id stands here once, at the place of its first addition. Setting it again does not move
    // it; removing and adding it again puts it last.
    std::vector<AAX_EProperty> mOrder;
};

enum class FieldKind {
    AudioIn,
    AudioOut,
    AudioBufferLength,
    SampleRate,
    Clock,
    SideChainIn,
    PrivateData,
    DataInPort,
    MidiNode,
};

// The kind says which of the other members carry information: options for private data, portType
// for data-in ports, and nodeType, name and channelMask for MIDI nodes. Elsewhere they keep the
// defaults below.
struct Field {
    AAX_CFieldIndex index = 0;
    FieldKind kind = FieldKind::PrivateData;
    int32_t size = 0;  // private data and data-in ports
    uint32_t options = 0;
    AAX_EDataInPortType portType = AAX_eDataInPortType_Buffered;
    AAX_EMIDINodeType nodeType = AAX_eMIDINodeType_LocalInput;
    std::string name;
    uint32_t channelMask = 0;
};

struct AuxOutputStem {
    AAX_CFieldIndex field;
    int32_t stemFormat;
    std::string name;
};

// Counts New* calls across a collection and everything it makes, failing the chosen one.
struct NewCallCounter {
    int calls = 0;
    int failAt = -1;  // 0-based index of the call that returns null; -1 fails none
    // The old count is compared, then raised: with failAt 1, three calls return true, false, true.
    // The failed call counts too, and an index already passed fails nothing.
    bool next() { return calls++ != failAt; }
};

class ComponentDescriptor : public AAX_IComponentDescriptor {
public:
    explicit ComponentDescriptor(NewCallCounter& counter) : mCounter(counter) {}

    AAX_Result Clear() override;
    AAX_Result AddAudioIn(AAX_CFieldIndex inFieldIndex) override;
    AAX_Result AddAudioOut(AAX_CFieldIndex inFieldIndex) override;
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex inFieldIndex) override;
    AAX_Result AddSampleRate(AAX_CFieldIndex inFieldIndex) override;
    AAX_Result AddClock(AAX_CFieldIndex inFieldIndex) override;
    AAX_Result AddSideChainIn(AAX_CFieldIndex inFieldIndex) override;
    AAX_Result AddAuxOutputStem(AAX_CFieldIndex inFieldIndex, int32_t inStemFormat,
                                const char inNameUTF8[]) override;
    AAX_Result AddPrivateData(AAX_CFieldIndex inFieldIndex, int32_t inDataSize, uint32_t inOptions) override;
    AAX_Result AddDataInPort(AAX_CFieldIndex inFieldIndex, uint32_t inPacketSize,
                             AAX_EDataInPortType inPortType) override;
    AAX_Result AddMIDINode(AAX_CFieldIndex inFieldIndex, AAX_EMIDINodeType inNodeType,
                           const char inNodeName[], uint32_t channelMask) override;
    AAX_IPropertyMap* NewPropertyMap() const override;
    AAX_Result AddProcessProc_Native(AAX_CProcessProc inProcessProc, AAX_IPropertyMap* inProperties,
                                     AAX_CInstanceInitProc inInstanceInitProc,
                                     AAX_CBackgroundProc inBackgroundProc, AAX_CSelector* outProcID) override;

    const std::vector<Field>& fields() const { return mFields; }
    // Searches mFields, not the auxiliary stems; null when nothing matches. The pointer goes into
    // the vector, so adding a field or calling Clear() can invalidate it.
    const Field* field(AAX_CFieldIndex index) const;
    const std::vector<AuxOutputStem>& auxOutputStems() const { return mAuxStems; }
    AAX_CProcessProc processProc() const { return mProcessProc; }
    // The property map given with the process procedure; null before it.
    const PropertyMap* properties() const { return mProperties; }
    // The highest index in mFields, or -1 when there is none. One more than this is the size of a
    // table with a slot per index: fields 0, 2 and 5 need 6 slots.
    AAX_CFieldIndex maxFieldIndex() const;

private:
    AAX_Result add(Field f);
    NewCallCounter& mCounter;
    std::vector<Field> mFields;
    // The indices in use by mFields, kept to refuse duplicates. The two must change together.
    std::set<AAX_CFieldIndex> mIndices;
    std::vector<AuxOutputStem> mAuxStems;
    AAX_CProcessProc mProcessProc = nullptr;
    const PropertyMap* mProperties = nullptr;
    // Mutable because NewPropertyMap is const. The unique_ptr keeps a map at its address when the
    // vector grows, so pointers already handed out, mProperties among them, stay valid.
    mutable std::vector<std::unique_ptr<PropertyMap>> mMaps;
};

class EffectDescriptor : public AAX_IEffectDescriptor {
public:
    explicit EffectDescriptor(NewCallCounter& counter) : mCounter(counter) {}

    AAX_IComponentDescriptor* NewComponentDescriptor() const override;
    AAX_Result AddComponent(AAX_IComponentDescriptor* inComponentDescriptor) override;
    AAX_Result AddName(const char* inPlugInName) override;
    AAX_Result AddCategory(uint32_t inCategory) override;
    AAX_Result AddCategoryBypassParameter(uint32_t inCategory, AAX_CParamID inParamID) override;
    AAX_Result AddProcPtr(void* inProcPtr, AAX_CProcPtrID inProcID) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result SetProperties(AAX_IPropertyMap* inProperties) override;

    const std::vector<std::string>& names() const { return mNames; }
    const std::vector<uint32_t>& categories() const { return mCategories; }
    void* procPtr(AAX_CProcPtrID id) const;
    const std::vector<const ComponentDescriptor*>& components() const { return mComponents; }

private:
    NewCallCounter& mCounter;
    std::vector<std::string> mNames;
    std::vector<uint32_t> mCategories;
    std::map<AAX_CProcPtrID, void*> mProcPtrs;
    // Entries in the order of AddComponent. A component that was made but not added is found in
    // mOwnedComponents alone.
    std::vector<const ComponentDescriptor*> mComponents;
    mutable std::vector<std::unique_ptr<ComponentDescriptor>> mOwnedComponents;
    std::vector<std::unique_ptr<PropertyMap>> mMaps;
};

class Collection : public AAX_ICollection {
public:
    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect(const char* inEffectID, AAX_IEffectDescriptor* inEffectDescriptor) override;
    AAX_Result SetManufacturerName(const char* inPackageName) override;
    AAX_Result AddPackageName(const char* inPackageName) override;
    AAX_Result SetPackageVersion(uint32_t inVersion) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result SetProperties(AAX_IPropertyMap* inProperties) override;

    // The index-th New* call (NewDescriptor, NewComponentDescriptor, NewPropertyMap, counted
    // together from 0) returns null.
    void failNewCall(int index) { mCounter.failAt = index; }
    // Failed calls are included. If a run without failures ends at 3, the indices to try with
    // failNewCall are 0, 1 and 2.
    int newCalls() const { return mCounter.calls; }

    const std::string& manufacturer() const { return mManufacturer; }
    const std::vector<std::string>& packageNames() const { return mPackageNames; }
    uint32_t packageVersion() const { return mVersion; }
    const std::vector<std::pair<std::string, const EffectDescriptor*>>& effects() const { return mEffects; }

private:
    // Declared first, so it is destroyed after the descriptors that refer to it. As they hold its
    // address, the Collection must stay in place while they are in use.
    NewCallCounter mCounter;
    std::string mManufacturer;
    std::vector<std::string> mPackageNames;
    uint32_t mVersion = 0;
    std::vector<std::pair<std::string, const EffectDescriptor*>> mEffects;
    std::vector<std::unique_ptr<EffectDescriptor>> mDescriptors;
    std::vector<std::unique_ptr<PropertyMap>> mMaps;
};

}  // namespace aaxhost
