// The dispatcher's funnel for texts that go into host buffers of fixed, unstated size.
#pragma once

#include <cstddef>

#include "vst2/Records.h"
#include "vst2/Strings.h"

namespace vst2detail {

// Runs produce(scratch) on a zeroed scratch buffer, then copies at most hostBytes - 1
// characters and a NUL into the host's buffer. A null host buffer gets nothing and answers 0
// without running produce.
template <class Produce>
VstIntPtr writeHostText(void* hostBuffer, std::size_t hostBytes, Produce&& produce) {
    static_assert(kVstTextScratchBytes > 64);
    if (hostBuffer == nullptr || hostBytes == 0) return 0;
    char scratch[kVstTextScratchBytes] = {};
    const VstIntPtr result = produce(scratch);
    const std::size_t limit =
        hostBytes - 1 < kVstTextScratchBytes - 1 ? hostBytes - 1 : kVstTextScratchBytes - 1;
    vstCopyString(static_cast<char*>(hostBuffer), scratch, limit);
    return result;
}

}  // namespace vst2detail
