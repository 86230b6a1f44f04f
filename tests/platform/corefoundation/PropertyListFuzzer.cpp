// Fuzzes the XML property-list reader: whatever it accepts must write back and read back equal,
// and nothing may leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "corefoundation/CFTesting.h"
#include "corefoundation/CoreFoundation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CFIndex before = vexo::cf::liveObjectCount();
    {
        CFDataRef input = CFDataCreate(nullptr, data, static_cast<CFIndex>(size));
        CFErrorRef error = nullptr;
        CFPropertyListRef plist =
            CFPropertyListCreateWithData(nullptr, input, kCFPropertyListMutableContainers, nullptr, &error);
        if (plist != nullptr) {
            CFDataRef xml =
                CFPropertyListCreateData(nullptr, plist, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
            if (xml == nullptr) abort();  // what was read must be writable
            CFPropertyListRef again = CFPropertyListCreateWithData(nullptr, xml, 0, nullptr, nullptr);
            if (again == nullptr || !CFEqual(again, plist)) abort();
            CFRelease(again);
            CFRelease(xml);
            CFRelease(plist);
        } else if (error == nullptr) {
            abort();  // a refusal always says why
        }
        CFRelease(error);
        CFRelease(input);
    }
    if (vexo::cf::liveObjectCount() != before) abort();
    return 0;
}
