// The class-info state: a dictionary with the unit's identity, its parameters as big-endian
// records, the preset name and element names. Restoring checks the whole dictionary first and
// applies it only when every part is sound.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audiounit/AUBase.h"
#include "corefoundation/CFHolder.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFString.h"

using vexo::cf::Holder;

namespace {

// Turns the unit's settings into a property-list dictionary and back. SaveState collects identity
// numbers, one data block to which the scopes append their parameters in turn, the preset name and
// any element names. RestoreState reads the same keys, first parsing the parameter block into a
// temporary list of SavedParameter so that damaged data is refused before a parameter changes.
// Only then does it set parameters, the preset and the names, in that order. Both directions cover
// the scopes from 0 up to and including the group scope.
constexpr SInt32 kCurrentSavedStateVersion = 0;

struct SavedParameter {
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID id;
    AudioUnitParameterValue value;
};

void addNumber(CFMutableDictionaryRef dict, CFStringRef key, SInt32 value) {
    // The holder gives up its own reference on return; the dictionary keeps the number alive
    // through its retaining value callbacks.
    Holder<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
    CFDictionarySetValue(dict, key, n.get());
}

// The number under the key, as the 32-bit word it was saved from.
bool wordValue(CFDictionaryRef dict, CFStringRef key, UInt32* out) {
    const void* v = CFDictionaryGetValue(dict, key);
    SInt64 wide = 0;
    if (CFGetTypeID(v) != CFNumberGetTypeID()) return false;
    // Reading 64 bits and keeping the low 32 makes signed and unsigned spellings equal. A code of
    // 0x80000001 is saved as -2147483647, and both that and 2147483649 come back as 0x80000001.
    CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt64Type, &wide);
    *out = static_cast<UInt32>(wide);
    return true;
}

UInt32 bigEndianAt(const UInt8* p) {
    // Assembling from single bytes works at any alignment and on any host byte order. Widening
    // before the shift matters: a first byte of 128 or more would otherwise be shifted into the
    // sign bit of an int. The bytes 0, 0, 1, 2 give 258.
    return (UInt32{p[0]} << 24) | (UInt32{p[1]} << 16) | (UInt32{p[2]} << 8) | UInt32{p[3]};
}

// Every record of the parameter data, or false when the data is damaged anywhere.
bool parseParameterData(CFDataRef data, std::vector<SavedParameter>* out) {
    const UInt8* p = CFDataGetBytePtr(data);
    const size_t size = static_cast<size_t>(CFDataGetLength(data));
    size_t at = 0;
    // A record is a 12-byte header of scope, element and count, then count pairs of 4-byte id and
    // 4-byte value. Two parameters therefore take 12 + 2 * 8 = 28 bytes. Empty data is valid and
    // yields no records.
    while (at < size) {
        // The loop condition keeps at below size, so this unsigned subtraction cannot wrap.
        if (size - at < 12) return false;
        const UInt32 scope = bigEndianAt(p + at);
        const UInt32 element = bigEndianAt(p + at + 4);
        const UInt32 count = bigEndianAt(p + at + 8);
        at += 12;
        // Dividing the remaining bytes avoids the overflow that count * 8 could have. With 16
        // bytes left, a count of 2 passes and 3 fails. The scope limit also keeps the later
        // GetScope calls within the range that SaveState writes.
        if (scope > kAudioUnitScope_Group || count > (size - at) / 8) return false;
        for (UInt32 i = 0; i < count; ++i, at += 8) {
            const UInt32 bits = bigEndianAt(p + at + 4);
            AudioUnitParameterValue value;
            // The word holds the float's bit pattern, so it is copied rather than converted:
            // 0x3F800000 becomes 1.0.
            std::memcpy(&value, &bits, sizeof value);
            out->push_back({scope, element, bigEndianAt(p + at), value});
        }
    }
    return true;
}

bool scopeNumber(CFTypeRef key, AudioUnitScope* out) {
    // Room for 15 characters and the terminator; a longer key makes the conversion fail and is
    // refused.
    char text[16];
    if (CFGetTypeID(key) != CFStringGetTypeID() ||
        !CFStringGetCString(static_cast<CFStringRef>(key), text, sizeof text, kCFStringEncodingASCII))
        return false;
    char* end = nullptr;
    const unsigned long n = std::strtoul(text, &end, 10);
    // The whole key must be a number in range: "2" gives 2, while "2x" stops early and an empty
    // key consumes nothing. The minus test is needed because strtoul accepts a sign and negates
    // the result as unsigned, so "-0" would pass as 0.
    if (end == text || *end != 0 || text[0] == '-' || n > kAudioUnitScope_Group) return false;
    *out = static_cast<AudioUnitScope>(n);
    return true;
}

}  // namespace

// On success the caller owns the dictionary and must release it. Until the final release() call
// the holder owns it, so an exception on the way frees it and leaves the output null.
OSStatus AUBase::SaveState(CFPropertyListRef* outData) {
    if (outData == nullptr) return kAudio_ParamError;
    *outData = nullptr;
    const AudioComponentDescription desc = GetComponentDescription();
    Holder<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                  &kCFTypeDictionaryValueCallBacks));
    addNumber(dict.get(), CFSTR("version"), kCurrentSavedStateVersion);
    addNumber(dict.get(), CFSTR("type"), static_cast<SInt32>(desc.componentType));
    addNumber(dict.get(), CFSTR("subtype"), static_cast<SInt32>(desc.componentSubType));
    addNumber(dict.get(), CFSTR("manufacturer"), static_cast<SInt32>(desc.componentManufacturer));

    Holder<CFMutableDataRef> data(CFDataCreateMutable(nullptr, 0));
    for (AudioUnitScope s = 0; s <= kAudioUnitScope_Group; ++s) GetScope(s).SaveState(data.get());
    CFDictionarySetValue(dict.get(), CFSTR("data"), data.get());
    CFDictionarySetValue(dict.get(), CFSTR("name"), mCurrentPreset.presetName);

    Holder<CFMutableDictionaryRef> names(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                   &kCFTypeDictionaryValueCallBacks));
    for (AudioUnitScope s = 0; s <= kAudioUnitScope_Group; ++s)
        GetScope(s).AddElementNamesToDict(names.get());
    // The key is left out when no element has a name; RestoreState accepts its absence.
    if (CFDictionaryGetCount(names.get()) > 0)
        CFDictionarySetValue(dict.get(), CFSTR("element-name"), names.get());

    *outData = dict.release();
    return noErr;
}

OSStatus AUBase::RestoreState(CFPropertyListRef inData) {
    if (CFGetTypeID(inData) != CFDictionaryGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
    CFDictionaryRef dict = static_cast<CFDictionaryRef>(inData);
    // A part's state is not the unit's global state.
    if (CFDictionaryContainsKey(dict, CFSTR("part"))) return kAudioUnitErr_InvalidPropertyValue;

    UInt32 version, subtype, manufacturer;
    const AudioComponentDescription desc = GetComponentDescription();
    // Version, subtype and manufacturer must all match before the rest is read, since parameter
    // ids have meaning only for the same unit.
    if (!wordValue(dict, CFSTR("version"), &version) || version != kCurrentSavedStateVersion)
        return kAudioUnitErr_InvalidPropertyValue;
    // The type is not compared: effect and offline versions of one unit share their state.
    if (!wordValue(dict, CFSTR("subtype"), &subtype) || subtype != desc.componentSubType ||
        !wordValue(dict, CFSTR("manufacturer"), &manufacturer) || manufacturer != desc.componentManufacturer)
        return kAudioUnitErr_InvalidPropertyValue;

    std::vector<SavedParameter> parameters;
    const void* data = CFDictionaryGetValue(dict, CFSTR("data"));
    // Missing data is accepted and leaves the parameters as they are; data of the wrong type or
    // shape rejects the whole state. Records parsed before the damage was found are dropped with
    // the local vector.
    if (data != nullptr && (CFGetTypeID(data) != CFDataGetTypeID() ||
                            !parseParameterData(static_cast<CFDataRef>(data), &parameters)))
        return kAudioUnitErr_InvalidPropertyValue;
    const void* names = CFDictionaryGetValue(dict, CFSTR("element-name"));
    if (names != nullptr && CFGetTypeID(names) != CFDictionaryGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;

    // Parameters of elements or ids the unit does not have (any more) are skipped.
    for (const SavedParameter& p : parameters) {
        AUElement* e = GetScope(p.scope).GetElement(p.element);
        if (e != nullptr && e->HasParameterID(p.id)) e->SetParameter(p.id, p.value, true);
    }

    const void* name = CFDictionaryGetValue(dict, CFSTR("name"));
    AUPreset preset{
        -1, CFGetTypeID(name) == CFStringGetTypeID() ? static_cast<CFStringRef>(name) : CFSTR("Untitled")};
    SetAFactoryPresetAsCurrent(preset);

    if (names != nullptr) {
        CFDictionaryRef byScope = static_cast<CFDictionaryRef>(names);
        const CFIndex n = CFDictionaryGetCount(byScope);
        // Keys and values are parallel arrays of borrowed references, valid as long as the
        // caller's dictionary is.
        std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
        CFDictionaryGetKeysAndValues(byScope, keys.data(), values.data());
        for (CFIndex i = 0; i < n; ++i) {
            AudioUnitScope scope;
            // The parameters are already applied at this point, so a bad scope key or value is
            // skipped instead of failing the restore.
            if (scopeNumber(keys[i], &scope) && CFGetTypeID(values[i]) == CFDictionaryGetTypeID())
                GetScope(scope).RestoreElementNames(static_cast<CFDictionaryRef>(values[i]));
        }
    }
    return noErr;
}
