// The requests every component answers the same way.
#include "audiounit/ComponentBase.h"

#include "audiotoolbox/ComponentRequest.h"

// Answers the basic component requests, namely close, version and which selectors are supported,
// and looks up the description of an instance's component. Requests it does not know give
// badComponentSelector.
AudioComponentDescription ComponentBase::GetComponentDescription() const {
    AudioComponentDescription desc{};
    AudioComponent c = AudioComponentInstanceGetComponent(mComponentInstance);
    // Without a component the description stays all zeros.
    if (c != nullptr) AudioComponentGetDescription(c, &desc);
    return desc;
}

OSStatus ComponentBase::ComponentEntryDispatch(ComponentParameters* p, ComponentBase* This) {
    if (p == nullptr || This == nullptr) return kAudio_ParamError;
    switch (p->what) {
        case kComponentCloseSelect:
            // PreDestructor has to run while the whole object still exists. After the delete the
            // caller must not use This again.
            This->PreDestructor();
            delete This;
            return noErr;
        case kComponentVersionSelect: return This->Version();
        case kComponentCanDoSelect: {
            const SInt16 selector = vexo::components::argument<SInt16>(p, 0, 1);
            switch (selector) {
                case kComponentOpenSelect:
                case kComponentCloseSelect:
                case kComponentVersionSelect:
                case kComponentCanDoSelect: return 1;
                default: return 0;
            }
        }
        default: return badComponentSelector;
    }
}
