// Audio Unit event listeners: parameter changes, edit gestures and property changes sent to every
// interested listener. With no run loops here, each event is delivered at once on the thread that
// sends it; the run loop, interval and granularity arguments are accepted and ignored.
#pragma once

#include "audiotoolbox/AUComponent.h"
#include "corefoundation/CFRunLoop.h"

CF_EXTERN_C_BEGIN

typedef UInt32 AudioUnitEventType;
enum {
    kAudioUnitEvent_ParameterValueChange = 0,
    kAudioUnitEvent_BeginParameterChangeGesture = 1,
    kAudioUnitEvent_EndParameterChangeGesture = 2,
    kAudioUnitEvent_PropertyChange = 3,
};

// A listener's parameter id matching every parameter of its unit.
enum { kAUParameterListener_AnyParameter = 0xFFFFFFFFu };

typedef struct AudioUnitEvent {
    AudioUnitEventType mEventType;
    union {
        AudioUnitParameter mParameter;  // the three parameter events
        AudioUnitProperty mProperty;    // kAudioUnitEvent_PropertyChange
    } mArgument;
} AudioUnitEvent;

typedef struct AUListenerBase* AUEventListenerRef;
typedef AUEventListenerRef AUParameterListenerRef;

// inParameterValue is the parameter's value read from the unit for value-change events, else 0.
typedef void (*AUEventListenerProc)(void* inCallbackRefCon, void* inObject, const AudioUnitEvent* inEvent,
                                    UInt64 inEventHostTime, AudioUnitParameterValue inParameterValue);

CF_EXPORT OSStatus AUEventListenerCreate(AUEventListenerProc inProc, void* inCallbackRefCon,
                                         CFRunLoopRef inRunLoop, CFStringRef inRunLoopMode,
                                         Float32 inNotificationInterval, Float32 inValueChangeGranularity,
                                         AUEventListenerRef* outListener);
// Registers interest in one kind of event; inObject is handed back to the procedure.
CF_EXPORT OSStatus AUEventListenerAddEventType(AUEventListenerRef inListener, void* inObject,
                                               const AudioUnitEvent* inEvent);
CF_EXPORT OSStatus AUEventListenerRemoveEventType(AUEventListenerRef inListener, void* inObject,
                                                  const AudioUnitEvent* inEvent);
// Sends an event to every matching listener except the sending listener and listeners registered
// with the sending object (when it is not null). Returns once all have been called.
CF_EXPORT OSStatus AUEventListenerNotify(AUEventListenerRef inSendingListener, void* inSendingObject,
                                         const AudioUnitEvent* inEvent);
// After this returns, the listener's procedure is never called again.
CF_EXPORT OSStatus AUListenerDispose(AUParameterListenerRef inListener);

CF_EXTERN_C_END
