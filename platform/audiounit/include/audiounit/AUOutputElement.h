// An output element: always renders into buffers of its own or the caller's.
#pragma once

#include "audiounit/AUScopeElement.h"

class AUOutputElement : public AUIOElement {
public:
    explicit AUOutputElement(AUBase* audioUnit) : AUIOElement(audioUnit) {}

    OSStatus SetStreamFormat(const CAStreamBasicDescription& desc) override;
    bool NeedsBufferSpace() const override { return true; }
};
