// Output elements.
#include "audiounit/AUOutputElement.h"

// Passes an output element's stream format unchanged to AUIOElement, which stores it.
OSStatus AUOutputElement::SetStreamFormat(const CAStreamBasicDescription& desc) {
    return AUIOElement::SetStreamFormat(desc);
}
