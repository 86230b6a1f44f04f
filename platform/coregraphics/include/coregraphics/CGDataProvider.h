// Data providers over caller memory: the bytes are read in place, never copied.
#pragma once

#include "coregraphics/CGBase.h"

using CGDataProviderRef = struct CGDataProvider*;

// Called once, when the provider's last reference goes.
using CGDataProviderReleaseDataCallback = void (*)(void* info, const void* data, std::size_t size);

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, std::size_t size,
                                               CGDataProviderReleaseDataCallback releaseData);
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider);
void CGDataProviderRelease(CGDataProviderRef provider);
