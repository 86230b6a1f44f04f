// The raw host-callback trampolines behind HostEvents.
#include "common/HostEvents.h"

#include <cstring>

namespace vexo::adapters {

namespace {

// Turns the plug-in's untyped callbacks into calls on one HostEvents object. connectHostEvents
// registers a free function per callback id with the object's address as context; when the plug-in
// calls one, it checks the context and any buffer it needs, copies the record out and calls the
// matching handler. Nothing is queued or stored, so a handler runs on the thread of the callback,
// and the object must stay alive as long as the plug-in can call back.
HostEvents* target(void* context) { return static_cast<HostEvents*>(context); }

// The index travels as an int32 in a buffer of at least 4 bytes.
bool readIndex(const void* buffer, int32_t size, int32_t* index) {
    // The cast keeps the comparison signed: against a bare sizeof, a size of -1 would turn into a
    // huge unsigned value and pass.
    if (buffer == nullptr || size < static_cast<int32_t>(sizeof(int32_t))) return false;
    std::memcpy(index, buffer, sizeof(int32_t));
    return true;
}

int32_t onBeginEdit(PluginInterface*, void* context, const char*, void* buffer, int32_t size, uint32_t) {
    int32_t index = 0;
    if (context == nullptr || !readIndex(buffer, size, &index)) return 0;
    target(context)->editBegan(index);
    return 1;
}

int32_t onEndEdit(PluginInterface*, void* context, const char*, void* buffer, int32_t size, uint32_t) {
    int32_t index = 0;
    if (context == nullptr || !readIndex(buffer, size, &index)) return 0;
    target(context)->editEnded(index);
    return 1;
}

int32_t onParameterChanged(PluginInterface*, void* context, const char*, void* buffer, int32_t size,
                           uint32_t) {
    if (context == nullptr || buffer == nullptr || size < static_cast<int32_t>(sizeof(ParameterChange)))
        return 0;
    ParameterChange change;
    std::memcpy(&change, buffer, sizeof change);
    target(context)->parameterChanged(change.index, change.value);
    return 1;
}

int32_t onStateLoaded(PluginInterface*, void* context, const char*, void*, int32_t, uint32_t) {
    if (context == nullptr) return 0;
    target(context)->stateLoaded();
    return 1;
}

// Copied through a local record: the caller's buffer need not be aligned for TimeInfo.
int32_t onTimeInfo(PluginInterface*, void* context, const char*, void* buffer, int32_t size, uint32_t) {
    if (context == nullptr || buffer == nullptr || size < static_cast<int32_t>(sizeof(TimeInfo))) return 0;
    TimeInfo info;
    std::memcpy(&info, buffer, sizeof info);
    const bool filled = target(context)->timeRequested(info);
    std::memcpy(buffer, &info, sizeof info);
    return filled ? 1 : 0;
}

}  // namespace

void connectHostEvents(PluginInterface& plugin, HostEvents& events) {
    // Converted from HostEvents*, the very type target() casts back to. A void* made from an
    // adapter's own pointer could hold a different address when the adapter has several bases.
    void* context = &events;
    plugin.setCallback(CALLBACK_BEGIN_EDIT, onBeginEdit, context);
    plugin.setCallback(CALLBACK_END_EDIT, onEndEdit, context);
    plugin.setCallback(CALLBACK_PARAMETER_CHANGED, onParameterChanged, context);
    plugin.setCallback(CALLBACK_STATE_LOADED, onStateLoaded, context);
    plugin.setCallback(CALLBACK_TIME_INFO, onTimeInfo, context);
}

}  // namespace vexo::adapters
