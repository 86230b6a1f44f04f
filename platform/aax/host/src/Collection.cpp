// The recording collection, effect and component descriptors and property maps.
#include "aaxhost/Collection.h"

#include <algorithm>

namespace aaxhost {
namespace {

// Turns the calls of a description into stored records. A New* call first asks the shared counter,
// then puts the object into its maker's owning list and returns a raw pointer. When such a pointer
// comes back through the interface, findOwned compares it with that list and yields the concrete
// object, or null for a stranger, so no foreign pointer is cast down. Component fields pass
// through one add() that guards their indices, while auxiliary stems go to a list of their own. A
// refused Add* call leaves the records as they were.
template <class Owned, class Interface>
Owned* findOwned(const std::vector<std::unique_ptr<Owned>>& owned, Interface* candidate) {
    // The owned pointers are not null, so a null candidate matches nothing and gives null, just as
    // a stranger does.
    for (const auto& o : owned)
        if (static_cast<Interface*>(o.get()) == candidate) return o.get();
    return nullptr;
}

// The size stays 0 for audio inputs, audio outputs and MIDI nodes, whose callers pass none.
Field makeField(AAX_CFieldIndex index, FieldKind kind, int32_t size = 0) {
    Field f;
    f.index = index;
    f.kind = kind;
    f.size = size;
    return f;
}

// The next New* call's property map, kept by `owner`; null when the counter fails the call.
AAX_IPropertyMap* newMap(NewCallCounter& counter, std::vector<std::unique_ptr<PropertyMap>>& owner) {
    // The call is counted before anything is stored, so a failed one leaves the owner's list
    // unchanged.
    if (!counter.next()) return nullptr;
    owner.push_back(std::make_unique<PropertyMap>());
    return owner.back().get();
}

}  // namespace

// --- PropertyMap

AAX_CBoolean PropertyMap::GetProperty(AAX_EProperty inProperty, AAX_CPropertyValue* outValue) const {
    auto it = mValues.find(inProperty);
    // A property held just as an id array answers 0 here. The caller's outValue is then left
    // untouched, so it must not be read without checking the result.
    if (it == mValues.end()) return 0;
    if (outValue != nullptr) *outValue = it->second;
    return 1;
}

AAX_Result PropertyMap::AddProperty(AAX_EProperty inProperty, AAX_CPropertyValue inValue) {
    // Both maps are checked, so a property with a value and an array enters mOrder once. The test
    // must come before the write below, after which the id would always be found.
    if (mValues.count(inProperty) == 0 && mIdArrays.count(inProperty) == 0) mOrder.push_back(inProperty);
    mValues[inProperty] = inValue;
    return AAX_SUCCESS;
}

AAX_Result PropertyMap::RemoveProperty(AAX_EProperty inProperty) {
    mValues.erase(inProperty);
    mIdArrays.erase(inProperty);
    // std::remove moves the kept ids forward and erase cuts off the rest. Removing an absent
    // property changes nothing and still succeeds.
    mOrder.erase(std::remove(mOrder.begin(), mOrder.end(), inProperty), mOrder.end());
    return AAX_SUCCESS;
}

AAX_Result PropertyMap::AddPropertyWithIDArray(AAX_EProperty inProperty,
                                               const AAX_SPlugInIdentifierTriad* inPluginIDs,
                                               uint32_t inNumPluginIDs) {
    // A null pointer is accepted with a count of 0: the property is then recorded with an empty
    // array, and has() is true for it.
    if (inPluginIDs == nullptr && inNumPluginIDs > 0) return AAX_ERROR_NULL_OBJECT;
    if (mValues.count(inProperty) == 0 && mIdArrays.count(inProperty) == 0) mOrder.push_back(inProperty);
    // The triads are copied, so the caller may drop its own array afterwards. An earlier array for
    // this property is replaced, not extended.
    mIdArrays[inProperty].assign(inPluginIDs, inPluginIDs + inNumPluginIDs);
    return AAX_SUCCESS;
}

AAX_CBoolean PropertyMap::GetPropertyWithIDArray(AAX_EProperty inProperty,
                                                 const AAX_SPlugInIdentifierTriad** outPluginIDs,
                                                 uint32_t* outNumPluginIDs) const {
    const auto* ids = idArray(inProperty);
    if (ids == nullptr) return 0;
    // This points into the stored vector, and holds until the array is set again or removed, or
    // the map is destroyed. For an empty array it may be null although the result is 1, so callers
    // should go by the count.
    if (outPluginIDs != nullptr) *outPluginIDs = ids->data();
    if (outNumPluginIDs != nullptr) *outNumPluginIDs = static_cast<uint32_t>(ids->size());
    return 1;
}

bool PropertyMap::has(AAX_EProperty property) const {
    return mValues.count(property) != 0 || mIdArrays.count(property) != 0;
}

AAX_CPropertyValue PropertyMap::value(AAX_EProperty property, AAX_CPropertyValue fallback) const {
    auto it = mValues.find(property);
    return it != mValues.end() ? it->second : fallback;
}

const std::vector<AAX_SPlugInIdentifierTriad>* PropertyMap::idArray(AAX_EProperty property) const {
    auto it = mIdArrays.find(property);
    return it != mIdArrays.end() ? &it->second : nullptr;
}

// --- ComponentDescriptor

AAX_Result ComponentDescriptor::add(Field f) {
    // One field per index.
    if (f.index < 0 || !mIndices.insert(f.index).second) return AAX_ERROR_INVALID_FIELD_INDEX;
    // The insert in the test above has already claimed the index. If index 3 is added twice, the
    // first field stays and the second is refused.
    mFields.push_back(std::move(f));
    return AAX_SUCCESS;
}

// The maps in mMaps are kept, so pointers from earlier NewPropertyMap calls remain usable and can
// be given to AddProcessProc_Native again. The shared call counter is not reset either.
AAX_Result ComponentDescriptor::Clear() {
    mFields.clear();
    mIndices.clear();
    mAuxStems.clear();
    mProcessProc = nullptr;
    mProperties = nullptr;
    return AAX_SUCCESS;
}

AAX_Result ComponentDescriptor::AddAudioIn(AAX_CFieldIndex i) {
    return add(makeField(i, FieldKind::AudioIn));
}
AAX_Result ComponentDescriptor::AddAudioOut(AAX_CFieldIndex i) {
    return add(makeField(i, FieldKind::AudioOut));
}
AAX_Result ComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex i) {
    return add(makeField(i, FieldKind::AudioBufferLength, 4));
}
AAX_Result ComponentDescriptor::AddSampleRate(AAX_CFieldIndex i) {
    return add(makeField(i, FieldKind::SampleRate, 4));
}
AAX_Result ComponentDescriptor::AddClock(AAX_CFieldIndex i) { return add(makeField(i, FieldKind::Clock, 8)); }
AAX_Result ComponentDescriptor::AddSideChainIn(AAX_CFieldIndex i) {
    return add(makeField(i, FieldKind::SideChainIn, 4));
}

AAX_Result ComponentDescriptor::AddAuxOutputStem(AAX_CFieldIndex inFieldIndex, int32_t inStemFormat,
                                                 const char inNameUTF8[]) {
    // Stored outside mFields and mIndices, so this call does not affect what field() and
    // maxFieldIndex() report. A null name becomes an empty string.
    mAuxStems.push_back({inFieldIndex, inStemFormat, inNameUTF8 != nullptr ? inNameUTF8 : ""});
    return AAX_SUCCESS;
}

AAX_Result ComponentDescriptor::AddPrivateData(AAX_CFieldIndex i, int32_t inDataSize, uint32_t inOptions) {
    // Tested before add(), so a refused size does not use up the index. A size of 0 is accepted.
    if (inDataSize < 0) return AAX_ERROR_INVALID_FIELD_INDEX;
    Field f = makeField(i, FieldKind::PrivateData, inDataSize);
    f.options = inOptions;
    return add(std::move(f));
}

AAX_Result ComponentDescriptor::AddDataInPort(AAX_CFieldIndex i, uint32_t inPacketSize,
                                              AAX_EDataInPortType inPortType) {
    // 65536 passes and 65537 is refused. The bound also keeps the cast to int32_t below in range.
    if (inPacketSize > 0x10000) return AAX_ERROR_INVALID_FIELD_INDEX;
    Field f = makeField(i, FieldKind::DataInPort, static_cast<int32_t>(inPacketSize));
    f.portType = inPortType;
    return add(std::move(f));
}

AAX_Result ComponentDescriptor::AddMIDINode(AAX_CFieldIndex i, AAX_EMIDINodeType inNodeType,
                                            const char inNodeName[], uint32_t channelMask) {
    Field f = makeField(i, FieldKind::MidiNode);
    f.nodeType = inNodeType;
    f.name = inNodeName != nullptr ? inNodeName : "";
    f.channelMask = channelMask;
    return add(std::move(f));
}

AAX_IPropertyMap* ComponentDescriptor::NewPropertyMap() const { return newMap(mCounter, mMaps); }

AAX_Result ComponentDescriptor::AddProcessProc_Native(AAX_CProcessProc inProcessProc,
                                                      AAX_IPropertyMap* inProperties, AAX_CInstanceInitProc,
                                                      AAX_CBackgroundProc, AAX_CSelector* outProcID) {
    if (inProcessProc == nullptr) return AAX_ERROR_NULL_OBJECT;
    // Searches this component's maps alone, so a map made by the effect or the collection counts
    // as foreign. Null properties are allowed and leave properties() null.
    const PropertyMap* map = findOwned(mMaps, inProperties);
    if (inProperties != nullptr && map == nullptr) return AAX_ERROR_NULL_OBJECT;  // not one of ours
    // Set after the checks, so a refused call keeps the former procedure and map. A later accepted
    // call replaces both.
    mProcessProc = inProcessProc;
    mProperties = map;
    if (outProcID != nullptr) *outProcID = 1;
    return AAX_SUCCESS;
}

const Field* ComponentDescriptor::field(AAX_CFieldIndex index) const {
    for (const Field& f : mFields)
        if (f.index == index) return &f;
    return nullptr;
}

AAX_CFieldIndex ComponentDescriptor::maxFieldIndex() const {
    AAX_CFieldIndex m = -1;
    for (const Field& f : mFields) m = std::max(m, f.index);
    return m;
}

// --- EffectDescriptor

AAX_IComponentDescriptor* EffectDescriptor::NewComponentDescriptor() const {
    if (!mCounter.next()) return nullptr;
    // The counter is passed on, so the component's NewPropertyMap calls are numbered along with
    // the rest.
    mOwnedComponents.push_back(std::make_unique<ComponentDescriptor>(mCounter));
    return mOwnedComponents.back().get();
}

AAX_Result EffectDescriptor::AddComponent(AAX_IComponentDescriptor* inComponentDescriptor) {
    const ComponentDescriptor* c = findOwned(mOwnedComponents, inComponentDescriptor);
    if (c == nullptr) return AAX_ERROR_NULL_OBJECT;
    // Repeats are not filtered: adding one component twice lists it twice.
    mComponents.push_back(c);
    return AAX_SUCCESS;
}

AAX_Result EffectDescriptor::AddName(const char* inPlugInName) {
    if (inPlugInName == nullptr) return AAX_ERROR_NULL_OBJECT;
    mNames.emplace_back(inPlugInName);
    return AAX_SUCCESS;
}

AAX_Result EffectDescriptor::AddCategory(uint32_t inCategory) {
    mCategories.push_back(inCategory);
    return AAX_SUCCESS;
}

AAX_Result EffectDescriptor::AddCategoryBypassParameter(uint32_t inCategory, AAX_CParamID) {
    // The parameter id is not recorded, so categories() shows the same entry as after a plain
    // AddCategory.
    return AddCategory(inCategory);
}

AAX_Result EffectDescriptor::AddProcPtr(void* inProcPtr, AAX_CProcPtrID inProcID) {
    if (inProcPtr == nullptr) return AAX_ERROR_NULL_OBJECT;
    // A later procedure under the same id replaces the earlier one.
    mProcPtrs[inProcID] = inProcPtr;
    return AAX_SUCCESS;
}

AAX_IPropertyMap* EffectDescriptor::NewPropertyMap() { return newMap(mCounter, mMaps); }

// Succeeds without recording the map, whether it is null, foreign or this effect's own.
AAX_Result EffectDescriptor::SetProperties(AAX_IPropertyMap*) { return AAX_SUCCESS; }

void* EffectDescriptor::procPtr(AAX_CProcPtrID id) const {
    auto it = mProcPtrs.find(id);
    return it != mProcPtrs.end() ? it->second : nullptr;
}

// --- Collection

AAX_IEffectDescriptor* Collection::NewDescriptor() {
    if (!mCounter.next()) return nullptr;
    mDescriptors.push_back(std::make_unique<EffectDescriptor>(mCounter));
    return mDescriptors.back().get();
}

AAX_Result Collection::AddEffect(const char* inEffectID, AAX_IEffectDescriptor* inEffectDescriptor) {
    const EffectDescriptor* d = findOwned(mDescriptors, inEffectDescriptor);
    if (inEffectID == nullptr || d == nullptr) return AAX_ERROR_NULL_OBJECT;
    // The id is copied into a string, and the descriptor stays owned by mDescriptors. Repeated ids
    // are kept as separate entries, in the order added.
    mEffects.emplace_back(inEffectID, d);
    return AAX_SUCCESS;
}

AAX_Result Collection::SetManufacturerName(const char* inPackageName) {
    if (inPackageName == nullptr) return AAX_ERROR_NULL_OBJECT;
    // The last name given wins, whereas AddPackageName below collects its names.
    mManufacturer = inPackageName;
    return AAX_SUCCESS;
}

AAX_Result Collection::AddPackageName(const char* inPackageName) {
    if (inPackageName == nullptr) return AAX_ERROR_NULL_OBJECT;
    mPackageNames.emplace_back(inPackageName);
    return AAX_SUCCESS;
}

AAX_Result Collection::SetPackageVersion(uint32_t inVersion) {
    mVersion = inVersion;
    return AAX_SUCCESS;
}

// Takes its number from the same count as the descriptors' maps: after one NewDescriptor as call
// 0, this is call 1.
AAX_IPropertyMap* Collection::NewPropertyMap() { return newMap(mCounter, mMaps); }

// As with an effect, the map is accepted but not linked; it can be read through the pointer
// NewPropertyMap returned.
AAX_Result Collection::SetProperties(AAX_IPropertyMap*) { return AAX_SUCCESS; }

}  // namespace aaxhost
