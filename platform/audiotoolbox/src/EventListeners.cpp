// Audio Unit event listeners, delivered synchronously. One recursive lock guards the registry and
// is held while procedures run, so a disposed listener is never called afterwards and a procedure
// may itself send events, register interests or dispose listeners.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "audiotoolbox/AudioUnitUtilities.h"
#include "audiotoolbox/HostTime.h"

struct AUListenerBase {
    struct Interest {
        // Only compared and handed back to the procedure, never dereferenced here.
        void* object;
        AudioUnitEvent event;
    };

    AUEventListenerProc proc;
    void* refCon;
    std::vector<Interest> interests;
    // Tells a delivery in progress to stop, since its own reference keeps the listener alive after
    // it has left the registry.
    bool disposed = false;
};

namespace {

struct Registry {
    std::recursive_mutex lock;
    std::vector<std::shared_ptr<AUListenerBase>> listeners;
};

// Never freed, so code running at process exit can still dispose listeners and take the lock.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// Relies on the parameter events being numbered before the property change. The answer decides
// which member of the event's argument union may be read.
bool parameterEvent(AudioUnitEventType t) { return t <= kAudioUnitEvent_EndParameterChangeGesture; }

// Exact equality, used for removal: the any-parameter id is no wildcard here and equals only
// itself, with the same scope and element.
bool sameEvent(const AudioUnitEvent& a, const AudioUnitEvent& b) {
    if (a.mEventType != b.mEventType) return false;
    if (parameterEvent(a.mEventType)) {
        const AudioUnitParameter &x = a.mArgument.mParameter, &y = b.mArgument.mParameter;
        return x.mAudioUnit == y.mAudioUnit && x.mParameterID == y.mParameterID && x.mScope == y.mScope &&
               x.mElement == y.mElement;
    }
    const AudioUnitProperty &x = a.mArgument.mProperty, &y = b.mArgument.mProperty;
    return x.mAudioUnit == y.mAudioUnit && x.mPropertyID == y.mPropertyID && x.mScope == y.mScope &&
           x.mElement == y.mElement;
}

// Whether an interest covers a sent event; the any-parameter id covers every scope and element.
bool covers(const AudioUnitEvent& interest, const AudioUnitEvent& sent) {
    if (interest.mEventType != sent.mEventType) return false;
    if (parameterEvent(sent.mEventType)) {
        const AudioUnitParameter &want = interest.mArgument.mParameter, &got = sent.mArgument.mParameter;
        if (want.mAudioUnit != got.mAudioUnit) return false;
        // The unit has already been compared, so this wildcard spans the parameters of one unit
        // and not of others.
        if (want.mParameterID == kAUParameterListener_AnyParameter) return true;
        return want.mParameterID == got.mParameterID && want.mScope == got.mScope &&
               want.mElement == got.mElement;
    }
    return sameEvent(interest, sent);
}

// The caller must hold the registry lock. Only addresses are compared, so a reference that is
// already disposed gives null without being touched.
std::shared_ptr<AUListenerBase> find(Registry& r, AUEventListenerRef ref) {
    for (auto& l : r.listeners)
        if (l.get() == ref) return l;
    return nullptr;
}

// With larger types refused here, the code that follows can treat whatever is not a parameter
// event as a property change.
bool validEvent(const AudioUnitEvent* e) {
    return e != nullptr && e->mEventType <= kAudioUnitEvent_PropertyChange;
}

}  // namespace

// The run loop, mode and both intervals are ignored, as procedures run on the notifying thread.
// The registry owns the listener; the caller's pointer is good until AUListenerDispose.
OSStatus AUEventListenerCreate(AUEventListenerProc inProc, void* inCallbackRefCon, CFRunLoopRef, CFStringRef,
                               Float32, Float32, AUEventListenerRef* outListener) {
    if (outListener == nullptr) return paramErr;
    *outListener = nullptr;
    if (inProc == nullptr) return paramErr;
    auto l = std::make_shared<AUListenerBase>();
    l->proc = inProc;
    l->refCon = inCallbackRefCon;
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    r.listeners.push_back(l);
    *outListener = l.get();
    return noErr;
}

namespace {

// Runs a change of one listener's interests under the registry lock, once the arguments check out.
template <class Change>
OSStatus changeInterests(AUEventListenerRef inListener, const AudioUnitEvent* inEvent, Change change) {
    if (!validEvent(inEvent)) return paramErr;
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    auto l = find(r, inListener);
    if (l == nullptr) return paramErr;
    change(l->interests);
    return noErr;
}

}  // namespace

OSStatus AUEventListenerAddEventType(AUEventListenerRef inListener, void* inObject,
                                     const AudioUnitEvent* inEvent) {
    return changeInterests(inListener, inEvent, [&](std::vector<AUListenerBase::Interest>& interests) {
        // Duplicates are kept: an interest added twice makes the procedure run twice for each
        // matching event.
        interests.push_back({inObject, *inEvent});
    });
}

OSStatus AUEventListenerRemoveEventType(AUEventListenerRef inListener, void* inObject,
                                        const AudioUnitEvent* inEvent) {
    return changeInterests(inListener, inEvent, [&](std::vector<AUListenerBase::Interest>& interests) {
        // Removes every equal entry, duplicates included, and still succeeds when there was none.
        std::erase_if(interests, [&](const AUListenerBase::Interest& i) {
            return i.object == inObject && sameEvent(i.event, *inEvent);
        });
    });
}

OSStatus AUEventListenerNotify(AUEventListenerRef inSendingListener, void* inSendingObject,
                               const AudioUnitEvent* inEvent) {
    if (!validEvent(inEvent)) return paramErr;
    const AudioUnitEvent event = *inEvent;  // the sender's record may change under a procedure
    const UInt64 now = AudioGetCurrentHostTime();
    Registry& r = registry();
    // Held across the whole delivery, so sends from different threads run one after another, and a
    // procedure that waits for another thread needing this lock would deadlock.
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    // Index walks: a procedure may add or dispose listeners and interests while this runs.
    for (size_t li = 0; li < r.listeners.size(); ++li) {
        // Holds a reference of its own, because the procedure may dispose this very listener while
        // it runs.
        std::shared_ptr<AUListenerBase> l = r.listeners[li];
        if (l.get() == inSendingListener) continue;
        for (size_t ii = 0; ii < l->interests.size() && !l->disposed; ++ii) {
            // Copied because a procedure that adds an interest can make the vector reallocate,
            // which would leave a reference dangling.
            const AUListenerBase::Interest interest = l->interests[ii];
            if (!covers(interest.event, event)) continue;
            // Spares the object that made the change from hearing of it, while the listener's
            // other objects are still told. A null sending object excludes nobody.
            if (inSendingObject != nullptr && interest.object == inSendingObject) continue;
            // Stays 0 for gestures, property changes and failed reads. The parameter is read
            // afresh for each interest, so if one procedure changes it, later ones receive the new
            // value.
            AudioUnitParameterValue value = 0;
            if (event.mEventType == kAudioUnitEvent_ParameterValueChange) {
                const AudioUnitParameter& p = event.mArgument.mParameter;
                if (AudioUnitGetParameter(p.mAudioUnit, p.mParameterID, p.mScope, p.mElement, &value) !=
                    noErr)
                    value = 0;
            }
            l->proc(l->refCon, interest.object, &event, now, value);
        }
    }
    return noErr;
}

OSStatus AUListenerDispose(AUParameterListenerRef inListener) {
    Registry& r = registry();
    // From another thread this waits until a running delivery ends. Inside a procedure the same
    // thread already owns the lock and passes straight through.
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    auto l = find(r, inListener);
    if (l == nullptr) return paramErr;
    l->disposed = true;
    std::erase(r.listeners, l);
    return noErr;
}
