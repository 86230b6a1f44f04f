// The current process's serial number and name, with the overrides tests and tools set.
#include <errno.h>

#include <mutex>
#include <string>

#include "audiotoolbox/Processes.h"
#include "audiotoolbox/ToolboxControl.h"

namespace {

struct ProcessState {
    std::mutex lock;
    // Kept apart from the name so that an empty string can also serve as an override.
    bool overridden = false;
    std::string name;
    bool fails = false;
};

ProcessState& state() {
    static ProcessState* s = new ProcessState;
    return *s;
}

// Any number that is not one of the reserved ones; the platform's are opaque too.
constexpr UInt32 kOwnSerialLow = 0x1000;

}  // namespace

void vexo::toolbox::setProcessName(const char* name) {
    ProcessState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    // Null lifts the override, and CopyProcessName then reports the program's own short name
    // again.
    s.overridden = name != nullptr;
    s.name = name != nullptr ? name : "";
}

void vexo::toolbox::setCurrentProcessFails(bool fails) {
    ProcessState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    s.fails = fails;
}

OSErr GetCurrentProcess(ProcessSerialNumber* PSN) {
    if (PSN == nullptr) return paramErr;
    ProcessState& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    // The caller's serial number is left unwritten on failure. This switch affects only this call;
    // CopyProcessName does not consult it.
    if (s.fails) return procNotFound;
    PSN->highLongOfPSN = 0;
    PSN->lowLongOfPSN = kOwnSerialLow;
    return noErr;
}

OSStatus CopyProcessName(const ProcessSerialNumber* psn, CFStringRef* name) {
    if (psn == nullptr || name == nullptr) return paramErr;
    *name = nullptr;
    // Accepts either the current-process constant or the number GetCurrentProcess hands out, both
    // with a high half of zero.
    if (psn->highLongOfPSN != 0 ||
        (psn->lowLongOfPSN != kCurrentProcess && psn->lowLongOfPSN != kOwnSerialLow))
        return procNotFound;
    std::string text;
    {
        // The text is copied inside this short scope so that the string is created after the lock
        // is released.
        ProcessState& s = state();
        std::lock_guard<std::mutex> hold(s.lock);
        text = s.overridden ? s.name : program_invocation_short_name;
    }
    *name = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                    static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
    // Creation fails, for instance, when the name is not valid UTF-8. On success the caller owns
    // the string and must release it.
    return *name != nullptr ? OSStatus{noErr} : OSStatus{paramErr};
}
