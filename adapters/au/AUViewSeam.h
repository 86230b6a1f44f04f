// Where the Audio Unit adapter meets its Cocoa editor view: the one place the native view layer
// plugs in. AUNoView.cpp stands in while no view layer is built: the unit then has no Cocoa UI.
#pragma once

#include "audiotoolbox/AudioUnitProperties.h"

namespace vexo::au {

class AUWrapper;

// A new adapter exists; the view layer readies the application (NSApplicationLoad) while no view
// of the bundle is open. Main thread, from the adapter's constructor.
void viewsAdapterCreated();

// The adapter is being destroyed: every open view of it stops using it (wrapperDeleted:) before
// the plug-in goes. Main thread, first thing in the adapter's destructor.
void viewsAdapterDestroyed(AUWrapper& adapter);

// The kAudioUnitProperty_CocoaUI answer: the view bundle and factory class, owned by the caller.
// False when the bundle has no view layer, and the property is then not offered. A null `out`
// asks only whether there is one.
bool cocoaViewInfo(AudioUnitCocoaViewInfo* out);

}  // namespace vexo::au
