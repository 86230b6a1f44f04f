// Typed forwarding of the plug-in's host callbacks to the adapter that owns the plug-in.
#pragma once

#include <cstdint>

#include "vexo/PluginInterface.h"

namespace vexo::adapters {

// What the plug-in tells its adapter through the host-callback table, as typed calls. An
// adapter implements this interface and connects it once after creating the plug-in; the
// trampolines check every buffer and size, so a handler only ever sees well-formed records.
class HostEvents {
public:
    // CALLBACK_PARAMETER_CHANGED: the plug-in stored a new normalised value. Any thread: the
    // host's automation (VST3: the audio thread), a state load, the editor.
    virtual void parameterChanged(int32_t index, float value) = 0;
    // CALLBACK_BEGIN_EDIT / CALLBACK_END_EDIT: the editor starts or ends a gesture on a
    // parameter. Main thread.
    virtual void editBegan(int32_t index) = 0;
    virtual void editEnded(int32_t index) = 0;
    // CALLBACK_STATE_LOADED: a loadState call ended (whether or not it was accepted).
    virtual void stateLoaded() = 0;
    // CALLBACK_TIME_INFO: fill `info` with the host's transport. It holds what the plug-in passed
    // in, so fields a format does not know stay as given. Returns whether it was filled; the
    // record is handed back either way. The thread of the plug-in's request.
    virtual bool timeRequested(TimeInfo& info) = 0;

protected:
    ~HostEvents() = default;
};

// Registers the host callbacks on `plugin` in the contract's order (begin edit, end edit,
// parameter changed, state loaded, time information), each with `events` as context. A call
// with a buffer too small for its record answers 0 and reaches no handler; every other call
// answers 1, except a time request that `events` did not fill.
void connectHostEvents(PluginInterface& plugin, HostEvents& events);

// A host's time as a double (sample positions, nanoseconds) cut toward zero; NaN and values that
// int64 cannot hold give `otherwise`. Any thread.
inline int64_t integerFromHost(double value, int64_t otherwise) {
    if (!(value > -9.2e18 && value < 9.2e18)) return otherwise;
    return static_cast<int64_t>(value);
}

}  // namespace vexo::adapters
