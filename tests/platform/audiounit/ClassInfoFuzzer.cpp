// Fuzzes restoring class-info state: the input is read as an XML property list and, when that
// fails, used as the parameter data of an otherwise valid state. Nothing may crash or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "TestHost.h"
#include "corefoundation/CFHolder.h"
#include "corefoundation/CFTesting.h"
#include "corefoundation/CoreFoundation.h"

using vexo::cf::Holder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vexo::testing::Unit* unit = new vexo::testing::Unit;  // one unit for every input
    const CFIndex before = vexo::cf::liveObjectCount();
    {
        Holder<CFDataRef> input(CFDataCreate(nullptr, data, static_cast<CFIndex>(size)));
        Holder<CFPropertyListRef> plist(
            CFPropertyListCreateWithData(nullptr, input.get(), 0, nullptr, nullptr));
        if (!plist) {
            CFPropertyListRef saved = nullptr;
            unit->get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &saved);
            Holder<CFMutableDictionaryRef> state(
                CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(saved)));
            CFRelease(saved);
            CFDictionarySetValue(state.get(), CFSTR("data"), input.get());
            plist.reset(state.release());
        }
        const CFPropertyListRef ref = plist.get();
        const OSStatus result = unit->set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, ref);
        if (result != noErr && result != kAudioUnitErr_InvalidPropertyValue) abort();
    }
    if (vexo::cf::liveObjectCount() != before) abort();
    return 0;
}
