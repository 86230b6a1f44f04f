// Where the Audio Unit adapter meets its Cocoa editor view. The bundle's entry gives each adapter
// the view layer (kCocoaViewLayer); an adapter without one offers no Cocoa UI, and the audio side
// never links the editor.
#pragma once

#include "audiotoolbox/AudioUnitProperties.h"

namespace vexo {
class PluginGuiInterface;
}

namespace vexo::au {

class AUWrapper;

struct AUViewLayer {
    // A new adapter exists: the application is readied (NSApplicationLoad) while no view of the
    // bundle is open. Main thread, from the adapter's constructor.
    void (*adapterCreated)();
    // The adapter is being destroyed: every open view of it closes its editor and stops using it
    // (wrapperDeleted:) while the plug-in still lives. Main thread, first thing in the destructor.
    void (*adapterDestroyed)(AUWrapper& adapter);
    // The kAudioUnitProperty_CocoaUI answer: the view bundle and factory class, owned by the
    // caller. False when there is none. A null `out` asks only whether there is one.
    bool (*cocoaViewInfo)(AudioUnitCocoaViewInfo* out);
    // Makes the editor each view shows (newPluginGui).
    PluginGuiInterface* (*makeGui)();
};

// The Cocoa view layer of AUCocoaView.cpp and AUCocoaViewFactory.cpp, with editors from
// newPluginGui; whatever refers to it links the editor.
extern const AUViewLayer kCocoaViewLayer;

}  // namespace vexo::au
