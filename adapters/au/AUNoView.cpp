// The Audio Unit adapter's view seam while no Cocoa view layer is built: no editor view.
#include "AUViewSeam.h"

namespace vexo::au {

void viewsAdapterCreated() {}
void viewsAdapterDestroyed(AUWrapper&) {}
bool cocoaViewInfo(AudioUnitCocoaViewInfo*) { return false; }

}  // namespace vexo::au
