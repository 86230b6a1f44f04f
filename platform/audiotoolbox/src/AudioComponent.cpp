// The Audio Component calls over the Component Manager's registry.
#include "ComponentRegistry.h"
#include "audiotoolbox/AudioComponent.h"
#include "audiotoolbox/ComponentRequest.h"

using namespace vexo::toolbox;

// Puts the Audio Component calls on the Component Manager's registry and instances, so both
// interfaces see the same components. Finding, counting, opening and closing go to the shared
// registry functions; calls that read a component's record first check that it is registered. Only
// the can-do query builds a request here and asks the component itself.
AudioComponent AudioComponentFindNext(AudioComponent inComponent, const AudioComponentDescription* inDesc) {
    return findComponent(inComponent, inDesc);
}

UInt32 AudioComponentCount(const AudioComponentDescription* inDesc) {
    UInt32 n = 0;
    // Null starts at the beginning, and each match becomes the starting point of the next search.
    for (AudioComponent c = findComponent(nullptr, inDesc); c != nullptr; c = findComponent(c, inDesc)) ++n;
    return n;
}

OSStatus AudioComponentGetDescription(AudioComponent inComponent, AudioComponentDescription* outDesc) {
    if (outDesc == nullptr) return paramErr;
    // Must come before the dereference below, since the caller's pointer may name an unregistered
    // component.
    if (!isRegistered(inComponent)) return invalidComponentID;
    *outDesc = inComponent->description;
    return noErr;
}

OSStatus AudioComponentCopyName(AudioComponent inComponent, CFStringRef* outName) {
    if (outName == nullptr) return paramErr;
    *outName = nullptr;
    // The output is already null here, so a failed call leaves no stale string to release.
    if (!isRegistered(inComponent)) return invalidComponentID;
    *outName =
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(inComponent->name.data()),
                                static_cast<CFIndex>(inComponent->name.size()), kCFStringEncodingUTF8, false);
    // Bytes that are not valid UTF-8 fail the first conversion; Latin-1 has a character for every
    // byte value.
    if (*outName == nullptr)  // a name registered in another encoding
        *outName = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(inComponent->name.data()),
                                           static_cast<CFIndex>(inComponent->name.size()),
                                           kCFStringEncodingISOLatin1, false);
    return noErr;
}

OSStatus AudioComponentInstanceNew(AudioComponent inComponent, AudioComponentInstance* outInstance) {
    return openInstance(inComponent, outInstance);
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance) {
    return closeInstance(inInstance);
}

AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance inInstance) {
    InstanceView v;
    return lookUpInstance(inInstance, &v) ? v.component : nullptr;
}

Boolean AudioComponentInstanceCanDo(AudioComponentInstance inInstance, SInt16 inSelectorID) {
    vexo::components::Request r(kComponentCanDoSelect, inInstance, inSelectorID);
    // Error codes such as badComponentInstance are not 1, so a closed instance reads as "can't
    // do".
    return CallComponentDispatch(r.parameters()) == 1;
}
