// The protocol of an Audio Unit's Cocoa view factory: the class that kAudioUnitProperty_CocoaUI
// names, which a host makes by name (NSClassFromString) and asks for the view of one unit.
// Needs the AppKit stand-in (platform_appkit) besides the Audio Toolbox.
#pragma once

#include "appkit/AppKit.h"
#include "audiotoolbox/AUComponent.h"

// A protocol is an interface that a class adopts beside its NSObject base; a host that holds an
// instance finds it with dynamic_cast, as it would ask conformsToProtocol:.
class AUCocoaUIBase {
public:
    // The version of this protocol the factory implements: 0.
    virtual unsigned interfaceVersion() = 0;
    // The view of the unit, autoreleased, or NULL when there is none. The size is the host's
    // preference, which a view of fixed size may ignore.
    virtual NSView* uiViewForAudioUnit(AudioUnit inAudioUnit, NSSize inPreferredSize) = 0;
    // A name for the view that hosts may show in their choice of editors.
    virtual NSString description() = 0;

protected:
    // Instances are NSObjects, released, never deleted through the protocol.
    ~AUCocoaUIBase() = default;
};
